// Symbol geometry against an independent model: each symbol's strokes,
// fills and outlines, rasterised here by the canvas's rules, must give
// exactly the pixels drawn.
#include "Nrv_geomap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace cartaris;

namespace {

using TPix = std::pair<int64_t, int64_t>; // (x, y)
using TPixSet = std::set<TPix>;

constexpr TColor FG = clRed, BG = clBlue, Paper = clWhite;

int64_t Near(double v) { // nearest, halves to even
    return static_cast<int64_t>(std::nearbyint(v));
}

// The expected picture: later paint covers earlier.
struct TModel {
    std::map<TPix, TColor> Px;

    // Pixel i = 0..n-1 of A -> B lies at major offset i and minor offset
    // i * dminor / n, halves toward the smaller coordinate; B is excluded.
    void Stroke(TPix A, TPix B, TColor C) {
        const int64_t dx = B.first - A.first, dy = B.second - A.second;
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int64_t n = xMajor ? std::abs(dx) : std::abs(dy);
        const int64_t dir = (xMajor ? dx : dy) < 0 ? -1 : 1, dm = xMajor ? dy : dx;
        for (int64_t i = 0; i < n; ++i) {
            int64_t q = i * dm / n, r = i * dm % n;
            if (r < 0) {
                --q;
                r += n;
            }
            if (2 * r > n)
                ++q;
            Px[xMajor ? TPix{A.first + dir * i, A.second + q}
                      : TPix{A.first + q, A.second + dir * i}] = C;
        }
    }
    void Chain(std::vector<TPix> P, TColor C) {
        for (std::size_t k = 0; k + 1 < P.size(); ++k)
            Stroke(P[k], P[k + 1], C);
    }
    // A convex polygon: the lattice points strictly inside take the fill, then
    // the closed outline is stroked. (Lattice points on an edge always lie on
    // its stroke, so the fill's rule for them never shows.)
    void Polygon(std::vector<TPix> P, TColor Pen, TColor Fill) {
        int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
        for (auto [x, y] : P) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                int pos = 0, neg = 0;
                for (std::size_t k = 0; k < P.size(); ++k) {
                    const TPix a = P[k], b = P[(k + 1) % P.size()];
                    const int64_t cr = (b.first - a.first) * (y - a.second) -
                                       (b.second - a.second) * (x - a.first);
                    pos += cr > 0;
                    neg += cr < 0;
                }
                if (pos == int(P.size()) || neg == int(P.size()))
                    Px[{x, y}] = Fill;
            }
        P.push_back(P.front());
        Chain(P, Pen);
    }
    // x1..x2-1 by y1..y2-1: the outer ring in Pen, the rest in Fill.
    void Rectangle(int64_t x1, int64_t y1, int64_t x2, int64_t y2, TColor Pen, TColor Fill) {
        for (int64_t y = y1; y < y2; ++y)
            for (int64_t x = x1; x < x2; ++x)
                Px[{x, y}] = x == x1 || y == y1 || x == x2 - 1 || y == y2 - 1 ? Pen : Fill;
    }
    // The pixels whose centres lie within r of the corner point (cx, cy);
    // those with a 4-neighbour outside take the pen.
    void Circle(int64_t cx, int64_t cy, int64_t r, TColor Pen, std::optional<TColor> Fill) {
        const auto in = [&](int64_t x, int64_t y) {
            const int64_t u = 2 * (x - cx) + 1, v = 2 * (y - cy) + 1;
            return u * u + v * v <= 4 * r * r;
        };
        for (int64_t y = cy - r; y < cy + r; ++y)
            for (int64_t x = cx - r; x < cx + r; ++x) {
                if (!in(x, y))
                    continue;
                if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1))
                    Px[{x, y}] = Pen;
                else if (Fill)
                    Px[{x, y}] = *Fill;
            }
    }
    TPixSet Of(TColor C) const {
        TPixSet s;
        for (auto [p, c] : Px)
            if (c == C)
                s.insert(p);
        return s;
    }
};

struct TCase {
    TLandMarkElement Kind;
    bool Transparent;
    int64_t Size, Direction, Length;
};

// The symbol at (x, y), step by step as the drawing rules give it.
TModel Expect(const TCase& c, int64_t x, int64_t y) {
    TModel m;
    const int64_t s = c.Size;
    const double pi = std::numbers::pi, t = double(c.Direction) * pi / 180.0, d = double(s);
    const auto square = [&](TColor C) {
        m.Chain({{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}},
                C);
    };
    switch (c.Kind) {
    case lmPlus:
        if (!c.Transparent)
            for (int64_t i = -1; i <= 1; ++i)
                for (int64_t j = -1; j <= 1; ++j) {
                    m.Stroke({x + i, y - s + j}, {x + i, y + s + 1 + j}, BG);
                    m.Stroke({x - s + i, y + j}, {x + s + 1 + i, y + j}, BG);
                }
        m.Stroke({x, y - s}, {x, y + s + 1}, FG);
        m.Stroke({x - s, y}, {x + s + 1, y}, FG);
        break;
    case lmCross:
        if (!c.Transparent)
            for (int64_t i = -1; i <= 1; ++i)
                for (int64_t j = -1; j <= 1; ++j) {
                    m.Stroke({x + s + i, y - s + j}, {x - s - 1 + i, y + s + 1 + j}, BG);
                    m.Stroke({x - s + i, y - s + j}, {x + s + 1 + i, y + s + 1 + j}, BG);
                }
        m.Stroke({x - s, y - s}, {x + s + 1, y + s + 1}, FG);
        m.Stroke({x - s, y + s}, {x + s + 1, y - s - 1}, FG);
        break;
    case lmSquare:
        square(c.Transparent ? FG : BG);
        if (!c.Transparent)
            m.Rectangle(x - s + 1, y - s + 1, x + s, y + s, FG, BG);
        break;
    case lmCrossBox:
        if (c.Transparent) {
            m.Chain({{x - s, y - s},
                     {x - s, y + s},
                     {x + s, y + s},
                     {x + s, y - s},
                     {x - s, y - s},
                     {x + s, y + s}},
                    FG);
            m.Stroke({x - s, y + s}, {x + s, y - s}, FG);
        } else {
            square(BG);
            m.Rectangle(x - s + 1, y - s + 1, x + s, y + s, FG, BG);
            m.Stroke({x - s + 1, y + s - 1}, {x + s, y - s}, FG);
            m.Stroke({x + s - 1, y + s - 1}, {x - s, y - s}, FG);
        }
        break;
    case lmTriangle: {
        const auto v = [&](double a) {
            return TPix{Near(x + d * std::sin(a)), Near(y - d * std::cos(a))};
        };
        const TPix p1 = v(t), p2 = v(t + 2 * pi / 3), p3 = v(t - 2 * pi / 3);
        if (c.Transparent)
            m.Chain({p1, p2, p3, p1}, FG);
        else
            m.Polygon({p1, p2, p3}, FG, BG);
        break;
    }
    case lmCircle:
        m.Circle(x, y, s, FG, c.Transparent ? std::nullopt : std::optional(BG));
        break;
    case lmArrowFrom:
    case lmArrowTo: {
        const double l = double(c.Length), b = 20.0 * pi / 180.0;
        const TPix tip{Near(x + l * std::sin(t)), Near(y - l * std::cos(t))}, ctr{x, y};
        if (c.Kind == lmArrowFrom) {
            const auto barb = [&](double a) {
                return TPix{tip.first - Near(d * std::sin(a)), tip.second + Near(d * std::cos(a))};
            };
            if (c.Transparent) {
                m.Chain({ctr, tip, barb(t + b)}, FG);
                m.Stroke(tip, barb(t - b), FG);
            } else {
                m.Stroke(ctr, tip, FG);
                m.Polygon({tip, barb(t + b), barb(t - b)}, FG, BG);
            }
        } else {
            const auto barb = [&](double a) {
                return TPix{x + Near(d * std::sin(a)), y - Near(d * std::cos(a))};
            };
            if (c.Transparent) {
                m.Chain({tip, ctr, barb(t + b)}, FG);
                m.Stroke(ctr, barb(t - b), FG);
            } else {
                m.Stroke(tip, ctr, FG);
                m.Polygon({ctr, barb(t + b), barb(t - b)}, FG, BG);
            }
        }
        break;
    }
    case lmSpade:
        if (c.Transparent)
            m.Chain({{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}}, FG);
        else
            m.Polygon({{x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}}, FG, BG);
        break;
    default:
        m.Stroke({x - 4, y}, {x + 5, y}, FG);
        m.Stroke({x, y - 4}, {x, y + 5}, FG);
        break;
    }
    return m;
}

TPixSet PixelsOf(TBitmap& Bmp, TColor C) {
    TPixSet s;
    for (int32_t y = 0; y < Bmp.Height(); ++y)
        for (int32_t x = 0; x < Bmp.Width(); ++x)
            if (Bmp.Canvas().Pixels(x, y) == C)
                s.insert({x, y});
    return s;
}

void Draw(TBitmap& Bmp, int32_t X, int32_t Y, const TCase& c) {
    DrawLandMarkSymbolOnCanvas(Bmp.Canvas(), X, Y, c.Kind, FG, BG, int32_t(c.Size),
                               int32_t(c.Direction), int32_t(c.Length), c.Transparent);
}

// Shapes that name the brush: the filled ones, and those filled unless transparent.
bool Fills(const TCase& c) {
    switch (c.Kind) {
    case lmSquare:
    case lmCrossBox:
        return !c.Transparent;
    case lmTriangle:
    case lmCircle:
    case lmArrowFrom:
    case lmArrowTo:
    case lmSpade:
        return true;
    default:
        return false;
    }
}

// Every element in both states, at a few sizes and directions; the arrows
// also pointing along their shaft's length. The centre has an odd x, so that
// Rnd of a coordinate (halves to even) differs from adding a rounded offset.
TEST(DrawLandMarkSymbol, EveryElementMatchesItsStrokes) {
    const int32_t X = 41, Y = 40;
    const TLandMarkElement kinds[] = {
        lmPlus,    lmSquare,   lmTriangle, lmCircle, lmArrowFrom,
        lmArrowTo, lmCrossBox, lmSpade,    lmCross,  static_cast<TLandMarkElement>(42)};
    for (TLandMarkElement kind : kinds)
        for (bool transparent : {false, true})
            for (int64_t size : {1, 4, 9})
                for (int64_t dir : {0, 45, 90, 200, -30}) {
                    const TCase c{kind, transparent, size, dir, 23};
                    SCOPED_TRACE(::testing::Message()
                                 << "element " << int(kind) << " transparent " << transparent
                                 << " size " << size << " direction " << dir);
                    TBitmap bmp(82, 80);
                    TCanvas& cv = bmp.Canvas();
                    cv.Brush().SetColor(clLime);
                    cv.Brush().SetStyle(bsClear);
                    Draw(bmp, X, Y, c);
                    const TModel m = Expect(c, X, Y);
                    for (auto [p, col] : m.Px)
                        ASSERT_TRUE(p.first >= 0 && p.first < 82 && p.second >= 0 && p.second < 80);
                    EXPECT_EQ(PixelsOf(bmp, FG), m.Of(FG));
                    EXPECT_EQ(PixelsOf(bmp, BG), m.Of(BG));
                    EXPECT_EQ(PixelsOf(bmp, FG).size() + PixelsOf(bmp, BG).size() +
                                  PixelsOf(bmp, Paper).size(),
                              std::size_t(82 * 80));
                    // Tools left as drawn with: pen FG; the brush BG where it names it.
                    EXPECT_EQ(cv.Pen().Color(), FG);
                    EXPECT_EQ(cv.Brush().Color(), Fills(c) ? BG : clLime);
                    EXPECT_EQ(cv.Brush().Style(), Fills(c) && !transparent ? bsSolid : bsClear);
                }
}

TEST(DrawLandMarkSymbol, PlusOfSizeThreeAndItsHalo) {
    TBitmap bmp(21, 21);
    DrawLandMarkSymbolOnCanvas(bmp.Canvas(), 10, 10, lmPlus, FG, BG, 3, 0, 0, true);
    TPixSet plus;
    for (int64_t k = 7; k <= 13; ++k)
        plus.insert({10, k}), plus.insert({k, 10});
    EXPECT_EQ(PixelsOf(bmp, FG), plus);
    EXPECT_TRUE(PixelsOf(bmp, BG).empty());

    TBitmap opaque(21, 21);
    DrawLandMarkSymbolOnCanvas(opaque.Canvas(), 10, 10, lmPlus, FG, BG, 3, 0, 0, false);
    TPixSet halo;
    for (int64_t a = 6; a <= 14; ++a)
        for (int64_t b = 9; b <= 11; ++b)
            for (TPix p : {TPix{a, b}, TPix{b, a}})
                if (!plus.count(p))
                    halo.insert(p);
    EXPECT_EQ(PixelsOf(opaque, FG), plus);
    EXPECT_EQ(PixelsOf(opaque, BG), halo);
}

TEST(DrawLandMarkSymbol, ArrowFromPointsRightAlongItsLength) {
    TBitmap bmp(100, 100);
    DrawLandMarkSymbolOnCanvas(bmp.Canvas(), 50, 50, lmArrowFrom, FG, BG, 8, 90, 20, true);
    const TPixSet fg = PixelsOf(bmp, FG);
    for (int64_t x = 50; x <= 70; ++x)
        EXPECT_TRUE(fg.count({x, 50})) << x;
    EXPECT_FALSE(fg.count({71, 50}));
    // Barbs end at (70 - Rnd(8 sin 110deg), 50 + Rnd(8 cos 110deg)) and the
    // same with 70deg; end points are excluded, so their last pixels sit one short.
    EXPECT_FALSE(fg.count({62, 47}));
    EXPECT_TRUE(fg.count({63, 47}));
    EXPECT_FALSE(fg.count({62, 53}));
    EXPECT_TRUE(fg.count({63, 53}));
    EXPECT_TRUE(PixelsOf(bmp, BG).empty());
}

TEST(DrawLandMarkSymbol, UserDefinedDrawsNothingAndChangesNothing) {
    TBitmap bmp(20, 20);
    TCanvas& cv = bmp.Canvas();
    cv.Pen().SetColor(clGreen);
    cv.Brush().SetColor(clYellow);
    cv.Brush().SetStyle(bsClear);
    cv.MoveTo(3, 4);
    int changes = 0;
    cv.Pen().OnChange = [&changes](TObject*) { ++changes; };
    cv.Brush().OnChange = [&changes](TObject*) { ++changes; };
    cv.OnChange = [&changes](TObject*) { ++changes; };
    DrawLandMarkSymbolOnCanvas(cv, 10, 10, lmUserDef, FG, BG, 5, 0, 10, false);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(PixelsOf(bmp, Paper).size(), 400u);
    EXPECT_EQ(cv.Pen().Color(), clGreen);
    EXPECT_EQ(cv.Brush().Color(), clYellow);
    EXPECT_EQ(cv.Brush().Style(), bsClear);
    EXPECT_EQ(cv.PenPos(), Point(3, 4));
}

// The pen's mode applies to every pixel: in XOR mode a second drawing
// restores the picture, whatever the overlaps within one symbol.
TEST(DrawLandMarkSymbol, UsesThePenModeAndWidth) {
    for (int k = 0; k <= 8; ++k)
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "element " << k << " transparent " << transparent);
            TBitmap bmp(60, 60);
            TCanvas& cv = bmp.Canvas();
            cv.Pen().SetMode(pmXor);
            cv.Pen().SetWidth(2);
            const auto kind = static_cast<TLandMarkElement>(k);
            DrawLandMarkSymbolOnCanvas(cv, 30, 30, kind, FG, BG, 7, 30, 20, transparent);
            EXPECT_LT(PixelsOf(bmp, Paper).size(), 3600u - 20);
            DrawLandMarkSymbolOnCanvas(cv, 30, 30, kind, FG, BG, 7, 30, 20, transparent);
            EXPECT_EQ(PixelsOf(bmp, Paper).size(), 3600u);
        }
}

// Sizes and lengths up to the int32 limits, any direction, centres anywhere:
// nothing is painted outside the clip rectangle, and the work is bounded by
// the visible pixels (a fault would run for hours or wrap around).
TEST(DrawLandMarkSymbol, ExtremeNumbersStayInsideTheClip) {
    const int32_t centres[] = {30, INT32_MAX, INT32_MIN};
    const int32_t sizes[] = {INT32_MAX, INT32_MIN, -5};
    const int32_t dirs[] = {INT32_MIN, INT32_MAX, 0, 45};
    const int32_t lengths[] = {INT32_MAX, INT32_MIN};
    const TRect clip{8, 8, 56, 40};
    for (int k = 0; k <= 9; ++k)
        for (bool transparent : {false, true})
            for (int32_t cx : centres)
                for (int32_t s : sizes)
                    for (int32_t d : dirs)
                        for (int32_t l : lengths) {
                            TBitmap bmp(64, 48);
                            TCanvas& cv = bmp.Canvas();
                            cv.SetClipRect(clip);
                            DrawLandMarkSymbolOnCanvas(cv, cx, 24, static_cast<TLandMarkElement>(k),
                                                       FG, BG, s, d, l, transparent);
                            for (int32_t y = 0; y < 48; ++y)
                                for (int32_t x = 0; x < 64; ++x)
                                    if (x < clip.Left || x >= clip.Right || y < clip.Top ||
                                        y >= clip.Bottom) {
                                        ASSERT_EQ(cv.Pixels(x, y), Paper)
                                            << k << " " << cx << " " << s << " " << d << " " << l;
                                    }
                        }
}

// Where the corners leave the int32 range, straight and diagonal lines stay
// exact, and a huge circle keeps its shape to the pixel away from its edge.
TEST(DrawLandMarkSymbol, HugeSymbolsKeepTheirShape) {
    const int32_t big = INT32_MAX;
    for (auto kind : {lmPlus, lmCross}) {
        SCOPED_TRACE(int(kind));
        TBitmap bmp(64, 48);
        DrawLandMarkSymbolOnCanvas(bmp.Canvas(), 20, 21, kind, FG, BG, big, 0, 0, true);
        TPixSet want;
        for (int64_t y = 0; y < 48; ++y)
            for (int64_t x = 0; x < 64; ++x)
                if (kind == lmPlus ? x == 20 || y == 21 : x - y == -1 || x + y == 41)
                    want.insert({x, y});
        EXPECT_EQ(PixelsOf(bmp, FG), want);
    }
    // A circle centred far right whose edge runs through the bitmap near x = 30.
    TBitmap bmp(64, 48);
    const int64_t cx = big, cy = 24, r = big - 30;
    DrawLandMarkSymbolOnCanvas(bmp.Canvas(), int32_t(cx), int32_t(cy), lmCircle, FG, BG, int32_t(r),
                               0, 0, false);
    for (int64_t y = 0; y < 48; ++y)
        for (int64_t x = 0; x < 64; ++x) {
            const double dist =
                std::hypot(double(x) + 0.5 - double(cx), double(y) + 0.5 - double(cy)) - double(r);
            if (std::abs(dist) > 2.0) {
                EXPECT_EQ(bmp.Canvas().Pixels(int32_t(x), int32_t(y)), dist < 0 ? BG : Paper)
                    << x << "," << y;
            }
        }
    EXPECT_FALSE(PixelsOf(bmp, FG).empty());
    // All of the bitmap inside a circle: all fill.
    TBitmap inside(64, 48);
    DrawLandMarkSymbolOnCanvas(inside.Canvas(), 30, 20, lmCircle, FG, BG, big, 0, 0, false);
    EXPECT_EQ(PixelsOf(inside, BG).size(), 64u * 48u);
}

} // namespace
