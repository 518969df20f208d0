// The canvas's drawing rules: exact pixel sets of lines, shapes and pens,
// XOR, and clipping.
#include "Plt_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

using namespace cartaris;

namespace {

using Pixels = std::vector<std::pair<int, int>>; // (x, y)

// Pixels of Bitmap that differ from Background, in row-major order.
Pixels Painted(const TBitmap& B, TColor Background = clWhite) {
    // Compares every pixel against ColorToPixel(Background), row by row and left to right. The
    // result is therefore already in the (y, x) order that Sorted produces.
    Pixels r;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.ScanLine(y)[x] != ColorToPixel(Background))
                r.push_back({x, y});
    return r;
}

// Orders by row, then column, matching Painted, so expected lists in the tests can be written in
// any order.
Pixels Sorted(Pixels p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return p;
}

// Draws one line with the default pen on a fresh white W x H bitmap and returns every pixel that
// changed.
Pixels LinePixels(TPoint A, TPoint B, int W = 32, int H = 32) {
    TBitmap bmp(W, H);
    bmp.Canvas().MoveTo(A.X, A.Y);
    bmp.Canvas().LineTo(B.X, B.Y);
    return Painted(bmp);
}

// The documented rule, independent of the canvas's clipped walk.
__extension__ typedef __int128 i128;
// C++ integer division truncates toward zero. For a negative dividend with a remainder, q is
// lowered by one to get the floor: -3 / 2 gives -1, with remainder -1, so q becomes -2. Callers
// always pass a positive divisor 2n. The 128-bit type keeps 2*i*d exact when both ends are near
// the int32 limits, where the product passes 2^64.
int64_t FloorDiv(i128 a, i128 b) {
    i128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return static_cast<int64_t>(q);
}
// For step i in [0, n) along the major axis, the minor offset is floor((2*i*d + n - 1) / (2n)).
// That is i*d/n rounded to nearest, with exact halves going to the smaller coordinate in either
// direction. For (0,0) to (2,1): n = 2, i = 1, floor(3/4) = 0, giving pixel (1,0). The reverse,
// (2,1) to (0,0), gives floor(-1/4) = -1 and offset 1 - 1 = 0, giving the same pixel (1,0). Step 0
// is the start pixel A; B at step n is never drawn.
Pixels RulePixels(TPoint A, TPoint B, int W, int H) {
    const int64_t dx = int64_t{B.X} - A.X, dy = int64_t{B.Y} - A.Y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    Pixels r;
    // Only the pixels inside the bitmap: walk the major coordinates that are.
    for (int64_t c = 0; c < (xMajor ? W : H); ++c) {
        // c is mapped back to its step from A: i = c - A.X when the major delta is positive, A.X -
        // c when it is negative.
        const int64_t i =
            (xMajor ? dx : dy) > 0 ? c - (xMajor ? A.X : A.Y) : (xMajor ? A.X : A.Y) - c;
        // Steps before A or at and beyond B are not part of the segment.
        if (i < 0 || i >= n)
            continue;
        const int64_t off = FloorDiv(i128{2} * i * (xMajor ? dy : dx) + n - 1, i128{2} * n);
        const int64_t m = (xMajor ? A.Y : A.X) + off;
        // Rows or columns off the bitmap are skipped here rather than clamped, as clipping must
        // do.
        if (m < 0 || m >= (xMajor ? H : W))
            continue;
        r.push_back(xMajor ? std::pair<int, int>(int(c), int(m))
                           : std::pair<int, int>(int(m), int(c)));
    }
    return Sorted(r);
}

} // namespace

// A segment whose major length is n paints n pixels, from A up to but not including B. The tie
// cases show that both directions pick the same pixel at a half step.
TEST(CanvasLine, ExactPixelSets) {
    struct Case {
        TPoint A, B;
        Pixels Expected;
    };
    const Case cases[] = {
        {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},         // horizontal
        {{6, 5}, {2, 5}, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},         // leftwards
        {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},                 // vertical
        {{3, 4}, {3, 1}, {{3, 2}, {3, 3}, {3, 4}}},                 // upwards
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},                 // diagonal
        {{1, 4}, {4, 1}, {{3, 2}, {2, 3}, {1, 4}}},                 // rising diagonal
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},                 // steep
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}, // shallow
        {{0, 0}, {2, 1}, {{0, 0}, {1, 0}}},                         // tie: smaller y
        {{2, 1}, {0, 0}, {{1, 0}, {2, 1}}},                         // reverse: same tie pixel
        {{5, 5}, {5, 5}, {}},                                       // empty
        {{10, 7}, {10, 14}, {{10, 7}, {10, 8}, {10, 9}, {10, 10}, {10, 11}, {10, 12}, {10, 13}}},
        {{7, 13}, {14, 6}, {{13, 7}, {12, 8}, {11, 9}, {10, 10}, {9, 11}, {8, 12}, {7, 13}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinePixels(c.A, c.B), Sorted(c.Expected))
            << "(" << c.A.X << "," << c.A.Y << ")->(" << c.B.X << "," << c.B.Y << ")";
}

// Each of the 19 x 19 end points round (16,16) is checked against RulePixels, the pixel count, and
// the rule that the start is drawn once and the end never.
TEST(CanvasLine, AllOctantsFollowTheRule) {
    // Every direction round a centre, lengths that exercise all tie cases.
    const TPoint c{16, 16};
    for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -9; dy <= 9; ++dy) {
            const TPoint b{c.X + dx, c.Y + dy};
            const Pixels got = LinePixels(c, b);
            ASSERT_EQ(got, RulePixels(c, b, 32, 32)) << dx << "," << dy;
            ASSERT_EQ(got.size(), size_t(std::max(std::abs(dx), std::abs(dy))));
            if (!got.empty()) {
                EXPECT_TRUE(std::count(got.begin(), got.end(), std::pair(c.X, c.Y)) == 1);
                EXPECT_TRUE(std::count(got.begin(), got.end(), std::pair(b.X, b.Y)) == 0);
            }
            // A line and its reverse differ only in their end pixels.
            std::set<std::pair<int, int>> f(got.begin(), got.end());
            const Pixels back = LinePixels(b, c);
            std::set<std::pair<int, int>> r(back.begin(), back.end());
            // The forward line holds c but not b, and the reverse holds b but not c. After each
            // start pixel is erased, both sets exclude both ends, so equality means the inner
            // pixels agree.
            f.erase({c.X, c.Y});
            r.erase({b.X, b.Y});
            EXPECT_EQ(f, r) << dx << "," << dy;
        }
}

// Ends far off the bitmap, out to INT32_MIN and INT32_MAX, must light exactly the pixels the rule
// puts inside 32x32. Deltas there reach 2^32 - 1, which RulePixels handles with 64-bit deltas and
// 128-bit products.
TEST(CanvasLine, ClippedAtEveryEdgeAsUnclipped) {
    const TPoint ends[][2] = {
        {{-40, 3}, {50, 9}},
        {{3, -40}, {9, 50}},
        {{50, 20}, {-7, -3}},
        {{-5, -5}, {40, 40}},
        {{31, -1}, {-1, 31}},
        {{-100, 200}, {200, -100}},
        {{INT32_MIN, 5}, {INT32_MAX, 17}},
        {{7, INT32_MAX}, {12, INT32_MIN}},
        {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
        {{-1000000000, 3}, {2000000000, 20}},
    };
    for (const auto& e : ends)
        EXPECT_EQ(LinePixels(e[0], e[1]), RulePixels(e[0], e[1], 32, 32))
            << e[0].X << "," << e[0].Y << " -> " << e[1].X << "," << e[1].Y;
}

TEST(CanvasLine, ChainPaintsEveryJointOnceAndXorTwiceRestores) {
    TBitmap bmp(40, 40);
    TCanvas& c = bmp.Canvas();
    // The filled rectangle gives non-white pixels below, so XOR restoring is checked over colours
    // other than white as well.
    c.Brush().SetColor(0x336699);
    c.Rectangle(5, 5, 30, 25); // something below to restore
    std::vector<uint32_t> before(bmp.Bits(), bmp.Bits() + 1600);
    const std::vector<TPoint> chain = {{2, 2}, {37, 9}, {20, 38}, {3, 30}, {2, 2}};
    c.Pen().SetMode(pmXor);
    c.Pen().SetColor(clWhite);
    c.Polyline(chain);
    // A pixel painted twice would be back to its old value: count the changes.
    size_t changed = 0;
    for (int k = 0; k < 1600; ++k)
        changed += bmp.Bits()[k] != before[size_t(k)];
    // Each segment skips its end pixel, so each joint is painted once, by the segment starting
    // there. The expected count is 35 + 29 + 17 + 28 = 109.
    size_t expected = 0;
    for (size_t k = 0; k + 1 < chain.size(); ++k)
        expected += size_t(
            std::max(std::abs(chain[k + 1].X - chain[k].X), std::abs(chain[k + 1].Y - chain[k].Y)));
    EXPECT_EQ(changed, expected);
    // The same chain in XOR mode again must undo every change.
    c.Polyline(chain);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bmp.Bits()));

    // Shapes in XOR mode, twice.
    for (int pass = 0; pass < 2; ++pass) {
        c.Rectangle(1, 1, 20, 12);
        c.Ellipse(8, 3, 35, 33);
        c.Polygon({{0, 0}, {39, 10}, {5, 39}, {30, 30}});
        c.Pen().SetWidth(3);
        c.MoveTo(0, 20);
        c.LineTo(39, 25);
        c.Pen().SetWidth(1);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bmp.Bits()));
}

TEST(CanvasPen, DotAndDashPatterns) {
    struct Case {
        TPenStyle Style;
        int Period;
        std::vector<int> OnRuns; // on, off, on, off...
    };
    // Runs alternate on and off and sum to the period: 3+3 = 6, 18+6 = 24, 9+6+3+6 = 24, and
    // 9+3+3+3+3+3 = 24.
    const Case cases[] = {{psDot, 6, {3, 3}},
                          {psDash, 24, {18, 6}},
                          {psDashDot, 24, {9, 6, 3, 6}},
                          {psDashDotDot, 24, {9, 3, 3, 3, 3, 3}}};
    for (const Case& k : cases) {
        std::vector<bool> on;
        bool state = true;
        for (int run : k.OnRuns) {
            for (int j = 0; j < run; ++j)
                on.push_back(state);
            state = !state;
        }
        // Gaps take the brush colour under a solid brush and stay white under a clear one.
        for (bool solidBrush : {false, true}) {
            TBitmap bmp(100, 3);
            TCanvas& c = bmp.Canvas();
            c.Pen().SetStyle(k.Style);
            c.Pen().SetColor(clRed);
            c.Brush().SetColor(clBlue);
            c.Brush().SetStyle(solidBrush ? bsSolid : bsClear);
            // A chain of two segments: the pattern runs on across the joint.
            c.MoveTo(0, 1);
            c.LineTo(37, 1);
            c.LineTo(90, 1);
            // x % Period runs straight across x = 37, so the pattern must carry on through the
            // LineTo joint. The end pixel x = 90 is never drawn.
            for (int x = 0; x < 90; ++x) {
                const TColor want =
                    on[size_t(x % k.Period)] ? clRed : (solidBrush ? clBlue : clWhite);
                ASSERT_EQ(c.Pixels(x, 1), want) << int(k.Style) << " x=" << x;
            }
            // MoveTo starts the pattern again.
            c.MoveTo(0, 2);
            c.LineTo(10, 2);
            // The new line's first pixel is on again, as the pattern restarts at its first run.
            EXPECT_EQ(c.Pixels(0, 2), clRed);
        }
    }
}

TEST(CanvasShapes, RectangleExtents) {
    TBitmap bmp(12, 12);
    TCanvas& c = bmp.Canvas();
    c.Pen().SetColor(clRed);
    c.Brush().SetColor(clBlue);
    // The corners are sorted into [2,7) x [3,9); right and bottom are exclusive, and the pen takes
    // the outermost ring.
    c.Rectangle(7, 9, 2, 3); // corners in any order
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool in = x >= 2 && x < 7 && y >= 3 && y < 9;
            const bool edge = in && (x == 2 || x == 6 || y == 3 || y == 8);
            ASSERT_EQ(c.Pixels(x, y), edge ? clRed : in ? clBlue : clWhite) << x << "," << y;
        }

    // A wide pen takes the outer pixels; a clear pen leaves all to the brush;
    // a dotted outline runs round the ring.
    TBitmap w(12, 12);
    w.Canvas().Pen().SetWidth(2);
    w.Canvas().Brush().SetColor(clBlue);
    // A 2-wide pen fills the two outer rings inside [1,9) x [1,8), so 8 x 7 = 56 pixels change and
    // nothing spills outside the box.
    w.Canvas().Rectangle(1, 1, 9, 8);
    EXPECT_EQ(w.Canvas().Pixels(2, 2), clBlack);
    EXPECT_EQ(w.Canvas().Pixels(3, 3), clBlue);
    EXPECT_EQ(w.Canvas().Pixels(7, 6), clBlack);
    EXPECT_EQ(w.Canvas().Pixels(6, 5), clBlue);
    EXPECT_EQ(Painted(w).size(), 8u * 7u);
    w.Canvas().Pen().SetStyle(psClear);
    w.Canvas().Brush().SetColor(clLime);
    w.Canvas().Rectangle(1, 1, 9, 8);
    // With a clear pen the lime brush covers the whole 8x7 box, pen ring included, leaving only
    // the 88 white pixels outside.
    EXPECT_EQ(Painted(w, clLime).size(), 12u * 12u - 8u * 7u);

    TBitmap d(20, 20);
    d.Canvas().Pen().SetStyle(psDot);
    d.Canvas().Brush().SetStyle(bsClear);
    d.Canvas().Rectangle(0, 0, 10, 10); // 36 ring pixels, 3 on 3 off
    // 36 is six whole 6-pixel periods, so exactly half the ring is lit.
    EXPECT_EQ(Painted(d).size(), 18u);
}

TEST(CanvasShapes, EllipseStaysInItsBoxAndTouchesEverySide) {
    const TRect boxes[] = {{0, 0, 10, 10}, {3, 2, 5, 30},  {1, 1, 2, 2}, {0, 0, 7, 4},
                           {2, 5, 31, 8},  {0, 0, 32, 32}, {4, 4, 5, 20}};
    // For pen widths 1 and 2, the painted extent must equal the box exactly, even for
    // one-pixel-wide boxes such as (4,4,5,20) and the single pixel (1,1,2,2).
    for (const TRect& r : boxes)
        for (int w : {1, 2}) {
            TBitmap bmp(34, 34);
            TCanvas& c = bmp.Canvas();
            c.Pen().SetColor(clRed);
            c.Pen().SetWidth(w);
            c.Brush().SetColor(clBlue);
            c.Ellipse(r);
            // The sentinels lie beyond the 34-pixel bitmap, so any painted pixel replaces them.
            int minX = 99, minY = 99, maxX = -1, maxY = -1;
            for (auto [x, y] : Painted(bmp)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            EXPECT_EQ((TRect{minX, minY, maxX + 1, maxY + 1}), r)
                << r.Left << "," << r.Top << " w" << w;
            for (int y = r.Top; y < r.Bottom; ++y) {
                // Each row is one run: pen at both ends, brush inside; mirror symmetric.
                int first = -1, last = -1;
                for (int x = 0; x < 34; ++x)
                    if (c.Pixels(x, y) != clWhite) {
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                ASSERT_GE(first, 0);
                for (int x = first; x <= last; ++x)
                    ASSERT_NE(c.Pixels(x, y), clWhite);
                EXPECT_EQ(c.Pixels(first, y), clRed);
                // Equal left and right margins make each row mirror-symmetric about the box's
                // vertical centre line.
                EXPECT_EQ(first - r.Left, r.Right - 1 - last);
                // yy is row y mirrored top to bottom. The same first pixel must be pen there too,
                // with white, or the 0xFFFFFFFF off-bitmap value at x = -1, just left of it.
                const int yy = r.Top + r.Bottom - 1 - y;
                EXPECT_EQ(c.Pixels(first, yy), clRed);
                EXPECT_EQ(c.Pixels(first - 1, yy), first > 0 ? clWhite : TColor(0xFFFFFFFF));
            }
        }
    // A circle's middle is brush, its outline closed: no brush pixel touches white.
    TBitmap bmp(20, 20);
    bmp.Canvas().Brush().SetColor(clBlue);
    bmp.Canvas().Ellipse(1, 1, 19, 19);
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 19; ++x)
            if (bmp.Canvas().Pixels(x, y) == clBlue) {
                // Blue pixels never touch white in the four-neighbour sense, so the outline has no
                // gap a fill could leak through.
                for (auto [dx, dy] : {std::pair(1, 0), {-1, 0}, {0, 1}, {0, -1}}) {
                    EXPECT_NE(bmp.Canvas().Pixels(x + dx, y + dy), clWhite) << x << "," << y;
                }
            }
    EXPECT_EQ(bmp.Canvas().Pixels(10, 10), clBlue);
}

TEST(CanvasShapes, PolygonAlternateFill) {
    TBitmap bmp(12, 12);
    TCanvas& c = bmp.Canvas();
    c.Pen().SetStyle(psClear);
    c.Brush().SetColor(clBlue);
    // An outer square and an inner one in one outline: the inner is a hole.
    c.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool outer = x < 10 && y < 10;
            const bool hole = x >= 3 && x < 7 && y >= 3 && y < 7;
            ASSERT_EQ(c.Pixels(x, y), outer && !hole ? clBlue : clWhite) << x << "," << y;
        }

    // More edges than the polygon keeps crossings for on the stack: a
    // square with a vertex at every pixel of two sides fills as the plain one.
    std::vector<TPoint> ring;
    for (int32_t k = 0; k <= 10; ++k)
        ring.push_back({10, k});
    for (int32_t k = 10; k > 0; --k)
        ring.push_back({0, k});
    // The ring runs (10,0) to (10,10), then down the left side to (0,0). Polygon closes it back to
    // (10,0), and the collinear extra vertices must not change the fill.
    ring.push_back({0, 0});
    TBitmap many(12, 12), plain(12, 12);
    for (TBitmap* b : {&many, &plain}) {
        b->Canvas().Pen().SetStyle(psClear);
        b->Canvas().Brush().SetColor(clBlue);
    }
    many.Canvas().Polygon(ring);
    plain.Canvas().Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(many.Canvas().Pixels(x, y), plain.Canvas().Pixels(x, y)) << x << "," << y;

    // A bow tie: the two triangles filled, the outline as LineTo draws it.
    TBitmap t(12, 12);
    t.Canvas().Brush().SetColor(clBlue);
    t.Canvas().Pen().SetColor(clRed);
    t.Canvas().Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    // The fill covers the left and right triangles, and the top wedge stays empty. Every vertex
    // pixel is pen because each edge starts at one.
    EXPECT_EQ(t.Canvas().Pixels(5, 5), clRed);  // the crossing is on the outline
    EXPECT_EQ(t.Canvas().Pixels(2, 5), clBlue); // left triangle
    EXPECT_EQ(t.Canvas().Pixels(5, 2), clWhite);
    EXPECT_EQ(t.Canvas().Pixels(10, 0), clRed);
    EXPECT_EQ(t.Canvas().Pixels(10, 10), clRed);
    EXPECT_EQ(t.Canvas().Pixels(11, 5), clWhite);
    EXPECT_EQ(t.Canvas().PenPos(), (TPoint{0, 0})); // the pen does not move

    // Degenerate input draws nothing or a line, never crashes.
    t.Canvas().Polygon({});
    // Coordinates at the int32 limits must not overflow into a crash.
    t.Canvas().Polygon({{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}});
}

TEST(CanvasShapes, PolygonSamplesIntegerPoints) {
    // Pixel (x, y) is filled when the point (x, y) is inside: x + y < 8 here
    // (the hypotenuse is a right edge). Sampling the centres would leave out
    // the diagonal x + y = 7.
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    c.Pen().SetStyle(psClear);
    c.Brush().SetColor(clBlue);
    // Example: (7,0) is blue since 7 < 8, while (8,0) on the right edge stays white.
    c.Polygon({{0, 0}, {8, 0}, {0, 8}});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(c.Pixels(x, y), x + y < 8 ? clBlue : clWhite) << x << "," << y;
}

TEST(CanvasShapes, FillsFollowThePenMode) {
    const std::function<void(TCanvas&)> shapes[] = {
        [](TCanvas& c) { c.Rectangle(2, 2, 14, 14); },
        [](TCanvas& c) {
            c.Polygon({{2, 2}, {14, 2}, {14, 14}, {2, 14}});
        },
        [](TCanvas& c) { c.Ellipse(2, 2, 14, 14); },
    };
    for (std::size_t k = 0; k < std::size(shapes); ++k) {
        TBitmap bmp(16, 16);
        TCanvas& c = bmp.Canvas();
        c.Brush().SetColor(0x0F0F0F);
        c.FillRect(TRect{0, 0, 16, 16});
        c.Brush().SetColor(0x3C3C3C);
        c.Pen().SetMode(pmXor);
        shapes[k](c);
        // A fill in XOR mode combines with what is below: 0x0F0F0F ^ 0x3C3C3C = 0x333333 at the
        // centre of every shape.
        EXPECT_EQ(c.Pixels(8, 8), 0x0F0F0F ^ 0x3C3C3Cu) << k;
    }
}

TEST(CanvasClipping, EveryPrimitiveAsCroppedFromALargerBitmap) {
    // The small bitmap sees the big one's window [24, 40) x [24, 40).
    using Draw = void (*)(TCanvas&, int);
    // Every primitive is drawn on the 64x64 bitmap, and again shifted by -24 on the 16x16 one.
    // Clipping must then change nothing: dash phase, ellipse steps, wide pens and polygon edges
    // all have to match the big bitmap's window.
    const Draw draws[] = {
        [](TCanvas& c, int o) { c.Rectangle(20 - o, 30 - o, 45 - o, 50 - o); },
        [](TCanvas& c, int o) { c.Rectangle(30 - o, 10 - o, 60 - o, 35 - o); },
        [](TCanvas& c, int o) { c.Ellipse(10 - o, 18 - o, 44 - o, 37 - o); },
        [](TCanvas& c, int o) { c.Ellipse(27 - o, 26 - o, 64 - o, 60 - o); },
        [](TCanvas& c, int o) {
            c.Polygon({{22 - o, 3 - o}, {60 - o, 33 - o}, {25 - o, 63 - o}});
        },
        [](TCanvas& c, int o) {
            c.Pen().SetStyle(psDashDot);
            c.MoveTo(0 - o, 28 - o);
            c.LineTo(63 - o, 33 - o);
            c.LineTo(29 - o, 0 - o);
        },
        [](TCanvas& c, int o) {
            c.Pen().SetWidth(3);
            c.MoveTo(20 - o, 63 - o);
            c.LineTo(42 - o, 22 - o);
        },
        [](TCanvas& c, int o) {
            c.Pen().SetWidth(4);
            c.Ellipse(22 - o, 22 - o, 42 - o, 41 - o);
        },
        [](TCanvas& c, int o) {
            c.FillRect(TRect{23 - o, 39 - o, 50 - o, 45 - o});
        },
    };
    for (size_t k = 0; k < std::size(draws); ++k) {
        TBitmap big(64, 64), small(16, 16);
        for (TCanvas* c : {&big.Canvas(), &small.Canvas()}) {
            c->Pen().SetColor(clRed);
            c->Brush().SetColor(clBlue);
        }
        draws[k](big.Canvas(), 0);
        draws[k](small.Canvas(), 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(small.ScanLine(y)[x], big.ScanLine(y + 24)[x + 24])
                    << "draw " << k << " at " << x << "," << y;
    }
}

TEST(CanvasClipping, ClipRectAndPixels) {
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    c.SetClipRect(TRect{2, 2, 5, 5});
    c.Brush().SetColor(clBlue);
    c.Rectangle(0, 0, 10, 10);
    // The 3x3 clip window lets only 9 pixels of the full-bitmap rectangle through.
    EXPECT_EQ(Painted(bmp).size(), 9u);
    c.ResetClipRect();
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 10, 10}));
    // Reads off the bitmap return 0xFFFFFFFF, and writes off it are dropped.
    EXPECT_EQ(c.Pixels(-1, 0), TColor(0xFFFFFFFF));
    EXPECT_EQ(c.Pixels(0, 10), TColor(0xFFFFFFFF));
    c.SetPixels(10, 3, clRed); // ignored
    c.SetPixels(9, 3, clRed);
    EXPECT_EQ(c.Pixels(9, 3), clRed);
    // Writes through SetPixels keep each pixel's top byte at 0xFF.
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(bmp.Bits()[k] >> 24, 0xFFu); // the top byte stays 0xFF
}
