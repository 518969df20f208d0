// Landmark symbols: drawing one symbol on a canvas.
#include "Nrv_gmsymbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <span>
#include <vector>

namespace cartaris {

namespace {

// A point of symbol geometry. 64 bits, because a centre plus or minus a size
// near 2^31 leaves the int32 range of the canvas.
struct TPt {
    int64_t X = 0, Y = 0;
};

struct TPtD {
    double X = 0.0, Y = 0.0;
};

bool Fits(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}
bool Fits(TPt p) {
    return Fits(p.X) && Fits(p.Y);
}
bool Fit(std::initializer_list<TPt> Pts) {
    return std::all_of(Pts.begin(), Pts.end(), [](TPt p) { return Fits(p); });
}
TPoint ToPoint(TPt p) {
    return TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)};
}

// Draws through the canvas: exactly as given where the points fit its int32
// coordinates, and otherwise clipped first to a window around the canvas's
// clip rectangle that the pen cannot reach across (so the cut edges never
// show).
class TPainter {
public:
    explicit TPainter(TCanvas& Canvas) : FC(Canvas) {
        const TRect clip = Canvas.ClipRect();
        const double m = double(Canvas.Pen().Width()) + 2.0;
        FL = std::max<double>(clip.Left - m, INT32_MIN);
        FT = std::max<double>(clip.Top - m, INT32_MIN);
        FR = std::min<double>(clip.Right + m, INT32_MAX);
        FB = std::min<double>(clip.Bottom + m, INT32_MAX);
    }

    // MoveTo the first point, LineTo the others.
    void Chain(std::initializer_list<TPt> Pts) {
        if (Fit(Pts)) {
            auto p = Pts.begin();
            FC.MoveTo(static_cast<int32_t>(p->X), static_cast<int32_t>(p->Y));
            for (++p; p != Pts.end(); ++p)
                FC.LineTo(static_cast<int32_t>(p->X), static_cast<int32_t>(p->Y));
            return;
        }
        for (auto p = Pts.begin(); p + 1 != Pts.end(); ++p)
            ClippedStroke(p[0], p[1]);
    }

    void Polygon(std::initializer_list<TPt> Pts) {
        if (Fit(Pts)) {
            TPoint pts[4];
            std::size_t n = 0;
            for (TPt p : Pts)
                pts[n++] = ToPoint(p);
            FC.Polygon(std::span<const TPoint>(pts, n));
            return;
        }
        std::vector<TPtD> ring;
        for (TPt p : Pts)
            ring.push_back(TPtD{double(p.X), double(p.Y)});
        ClippedPolygon(std::move(ring));
    }

    // Rectangle (A.X, A.Y) to (B.X, B.Y); clamping to the window is exact.
    void Rectangle(TPt A, TPt B) {
        FC.Rectangle(ClampX(A.X), ClampY(A.Y), ClampX(B.X), ClampY(B.Y));
    }

    // The ellipse in the box (x - r, y - r) to (x + r, y + r).
    void Circle(int64_t x, int64_t y, int64_t r) {
        const TPt a{x - r, y - r}, b{x + r, y + r};
        if (Fits(a) && Fits(b)) {
            FC.Ellipse(ToPoint(a).X, ToPoint(a).Y, ToPoint(b).X, ToPoint(b).Y);
            return;
        }
        HugeCircle(double(x), double(y), std::abs(double(r)));
    }

private:
    int32_t ClampX(int64_t v) const {
        return static_cast<int32_t>(std::clamp<int64_t>(v, int64_t(FL), int64_t(FR)));
    }
    int32_t ClampY(int64_t v) const {
        return static_cast<int32_t>(std::clamp<int64_t>(v, int64_t(FT), int64_t(FB)));
    }

    // A -> B (B excluded) through the part inside the window (Liang-Barsky).
    void ClippedStroke(TPt A, TPt B) {
        if (Fits(A) && Fits(B)) {
            FC.MoveTo(ToPoint(A).X, ToPoint(A).Y);
            FC.LineTo(ToPoint(B).X, ToPoint(B).Y);
            return;
        }
        const double ax = double(A.X), ay = double(A.Y);
        const double dx = double(B.X) - ax, dy = double(B.Y) - ay;
        double t0 = 0.0, t1 = 1.0;
        const auto edge = [&](double p, double q) { // keeps p * t <= q
            if (p == 0.0)
                return q >= 0.0;
            const double r = q / p;
            if (p < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            return t0 <= t1;
        };
        if (!(edge(-dx, ax - FL) && edge(dx, FR - ax) && edge(-dy, ay - FT) && edge(dy, FB - ay)))
            return;
        const TPt p0 = t0 == 0.0 ? A : TPt{std::llround(ax + t0 * dx), std::llround(ay + t0 * dy)};
        const TPt p1 = t1 == 1.0 ? B : TPt{std::llround(ax + t1 * dx), std::llround(ay + t1 * dy)};
        FC.MoveTo(ToPoint(p0).X, ToPoint(p0).Y);
        FC.LineTo(ToPoint(p1).X, ToPoint(p1).Y);
    }

    // Sutherland-Hodgman against the window, then the canvas's polygon.
    void ClippedPolygon(std::vector<TPtD> Ring) {
        const auto cut = [&Ring](auto Inside, auto Cross) {
            std::vector<TPtD> out;
            for (std::size_t k = 0; k < Ring.size(); ++k) {
                const TPtD a = Ring[k], b = Ring[(k + 1) % Ring.size()];
                if (Inside(a))
                    out.push_back(a);
                if (Inside(a) != Inside(b))
                    out.push_back(Cross(a, b));
            }
            Ring = std::move(out);
        };
        const auto atX = [](double x) {
            return [x](TPtD a, TPtD b) {
                return TPtD{x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)};
            };
        };
        const auto atY = [](double y) {
            return [y](TPtD a, TPtD b) {
                return TPtD{a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y};
            };
        };
        cut([this](TPtD p) { return p.X >= FL; }, atX(FL));
        cut([this](TPtD p) { return p.X <= FR; }, atX(FR));
        cut([this](TPtD p) { return p.Y >= FT; }, atY(FT));
        cut([this](TPtD p) { return p.Y <= FB; }, atY(FB));
        std::vector<TPoint> pts;
        pts.reserve(Ring.size());
        for (TPtD p : Ring)
            pts.push_back(TPoint{static_cast<int32_t>(std::lrint(std::clamp(p.X, FL, FR))),
                                 static_cast<int32_t>(std::lrint(std::clamp(p.Y, FT, FB)))});
        FC.Polygon(pts);
    }

    // A circle whose box leaves the int32 range: a polygon that follows the
    // arc within 1/8 pixel where it faces the window, and runs outside the
    // circle elsewhere. The ellipse takes pixel centres, the polygon pixel
    // corners, hence the half-pixel shift.
    void HugeCircle(double cx, double cy, double r) {
        cx -= 0.5;
        cy -= 0.5;
        const auto dist = [&](double x, double y) { return std::hypot(x - cx, y - cy); };
        const double dmin = dist(std::clamp(cx, FL, FR), std::clamp(cy, FT, FB));
        if (dmin > r + 1.0)
            return; // the window lies outside the circle
        const double corners[4][2] = {{FL, FT}, {FR, FT}, {FR, FB}, {FL, FB}};
        double dmax = 0.0;
        for (const auto& c : corners)
            dmax = std::max(dmax, dist(c[0], c[1]));
        std::vector<TPtD> ring;
        if (dmax < r - 1.0) { // the window lies inside the circle
            for (const auto& c : corners)
                ring.push_back(TPtD{c[0], c[1]});
            ClippedPolygon(std::move(ring));
            return;
        }
        constexpr double pi = std::numbers::pi;
        double a0 = 0.0, a1 = 2 * pi; // the angles under which the window is seen
        if (dmin > 0.0) {
            const double mid = std::atan2((FT + FB) / 2 - cy, (FL + FR) / 2 - cx);
            a0 = a1 = mid;
            for (const auto& c : corners) {
                const double a =
                    mid + std::remainder(std::atan2(c[1] - cy, c[0] - cx) - mid, 2 * pi);
                a0 = std::min(a0, a);
                a1 = std::max(a1, a);
            }
        }
        const double step = std::min(0.1, 1.0 / std::sqrt(r));
        const auto n = std::max<int64_t>(1, static_cast<int64_t>(std::ceil((a1 - a0) / step)));
        for (int64_t k = 0; k <= n; ++k) {
            const double a = a0 + (a1 - a0) * double(k) / double(n);
            ring.push_back(TPtD{cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        if (dmin > 0.0) { // round the rest of the circle on its tangents
            constexpr int kOuter = 8;
            const double rest = (2 * pi - (a1 - a0)) / kOuter;
            const double ro = r / std::cos(rest / 2);
            for (int k = 0; k < kOuter; ++k) {
                const double a = a1 + rest * (k + 0.5);
                ring.push_back(TPtD{cx + ro * std::cos(a), cy + ro * std::sin(a)});
            }
        }
        ClippedPolygon(std::move(ring));
    }

    TCanvas& FC;
    double FL, FT, FR, FB; // the window, inclusive
};

} // namespace

void DrawLandMarkSymbolOnCanvas(TCanvas& Canvas, int32_t X, int32_t Y, TLandMarkElement Element,
                                TColor ColorFG, TColor ColorBG, int32_t Size, int32_t Direction,
                                int32_t Length, bool Transparent) {
    if (Element == lmUserDef)
        return;
    TPainter p(Canvas);
    TPen& pen = Canvas.Pen();
    // The brush takes the fill colour; its style only where a shape is filled
    // (a solid brush also paints the gaps of a patterned pen).
    const auto brush = [&Canvas, ColorBG] { Canvas.Brush().SetColor(ColorBG); };
    const auto fill = [&Canvas, ColorBG](TBrushStyle Style) {
        Canvas.Brush().SetColor(ColorBG);
        Canvas.Brush().SetStyle(Style);
    };
    const int64_t x = X, y = Y, s = Size;
    // Whole turns taken off in integers keep large directions exact.
    const double t = double(Direction % 360) * std::numbers::pi / 180.0;
    const double barb = 20.0 * std::numbers::pi / 180.0;
    const auto at = [](int64_t c, double v) { return Rnd64(double(c) + v); };

    // Square outline at +-S, and the inner rectangle of the opaque forms.
    const auto outline = [&] {
        p.Chain({{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}});
    };
    const auto inner = [&] {
        pen.SetColor(ColorFG);
        fill(bsSolid);
        p.Rectangle({x - s + 1, y - s + 1}, {x + s, y + s});
    };

    switch (Element) {
    case lmPlus:
        if (!Transparent) {
            pen.SetColor(ColorBG);
            for (int64_t i = -1; i <= 1; ++i)
                for (int64_t j = -1; j <= 1; ++j) {
                    p.Chain({{x + i, y - s + j}, {x + i, y + s + 1 + j}});
                    p.Chain({{x - s + i, y + j}, {x + s + 1 + i, y + j}});
                }
        }
        pen.SetColor(ColorFG);
        p.Chain({{x, y - s}, {x, y + s + 1}});
        p.Chain({{x - s, y}, {x + s + 1, y}});
        break;
    case lmCross:
        if (!Transparent) {
            pen.SetColor(ColorBG);
            for (int64_t i = -1; i <= 1; ++i)
                for (int64_t j = -1; j <= 1; ++j) {
                    p.Chain({{x + s + i, y - s + j}, {x - s - 1 + i, y + s + 1 + j}});
                    p.Chain({{x - s + i, y - s + j}, {x + s + 1 + i, y + s + 1 + j}});
                }
        }
        pen.SetColor(ColorFG);
        p.Chain({{x - s, y - s}, {x + s + 1, y + s + 1}});
        p.Chain({{x - s, y + s}, {x + s + 1, y - s - 1}});
        break;
    case lmSquare:
        pen.SetColor(Transparent ? ColorFG : ColorBG);
        outline();
        if (!Transparent)
            inner();
        break;
    case lmCrossBox:
        if (Transparent) {
            pen.SetColor(ColorFG);
            p.Chain({{x - s, y - s},
                     {x - s, y + s},
                     {x + s, y + s},
                     {x + s, y - s},
                     {x - s, y - s},
                     {x + s, y + s}});
            p.Chain({{x - s, y + s}, {x + s, y - s}});
        } else {
            pen.SetColor(ColorBG);
            outline();
            inner();
            p.Chain({{x - s + 1, y + s - 1}, {x + s, y - s}});
            p.Chain({{x + s - 1, y + s - 1}, {x - s, y - s}});
        }
        break;
    case lmTriangle: {
        const double d = double(s);
        const auto vertex = [&](double a) {
            return TPt{at(x, d * std::sin(a)), at(y, -d * std::cos(a))};
        };
        const TPt p1 = vertex(t), p2 = vertex(t + 2 * std::numbers::pi / 3),
                  p3 = vertex(t - 2 * std::numbers::pi / 3);
        pen.SetColor(ColorFG);
        if (Transparent) {
            brush();
            p.Chain({p1, p2, p3, p1});
        } else {
            fill(bsSolid);
            p.Polygon({p1, p2, p3});
        }
        break;
    }
    case lmCircle:
        pen.SetColor(ColorFG);
        fill(Transparent ? bsClear : bsSolid);
        p.Circle(x, y, s);
        break;
    case lmArrowFrom:
    case lmArrowTo: {
        const double d = double(s), len = double(Length);
        const TPt c{x, y}, tip{at(x, len * std::sin(t)), at(y, -len * std::cos(t))};
        // The head sits at the tip of an arrow from the landmark, at the
        // landmark of an arrow to it, its barbs pointing back along the shaft.
        const bool from = Element == lmArrowFrom;
        const TPt head = from ? tip : c;
        const int64_t sign = from ? -1 : 1;
        const auto barbAt = [&](double a) {
            return TPt{head.X + sign * Rnd64(d * std::sin(a)),
                       head.Y - sign * Rnd64(d * std::cos(a))};
        };
        const TPt bPlus = barbAt(t + barb), bMinus = barbAt(t - barb);
        pen.SetColor(ColorFG);
        const TPt tail = from ? c : tip;
        if (Transparent) {
            brush();
            p.Chain({tail, head, bPlus});
            p.Chain({head, bMinus});
        } else {
            fill(bsSolid);
            p.Chain({tail, head});
            p.Polygon({head, bPlus, bMinus});
        }
        break;
    }
    case lmSpade:
        pen.SetColor(ColorFG);
        if (Transparent) {
            brush();
            p.Chain({{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}});
        } else {
            fill(bsSolid);
            p.Polygon({{x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}});
        }
        break;
    default:
        pen.SetColor(ColorFG);
        p.Chain({{x - 4, y}, {x + 5, y}});
        p.Chain({{x, y - 4}, {x, y + 5}});
        break;
    }
}

} // namespace cartaris
