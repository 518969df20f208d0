// The stretch copy: nearest-neighbour rounding, exact integer factors, area
// averages against an exact reference, and what stays untouched.
#include "Plt_graphics.h"
#include "Plt_simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

using namespace cartaris;

namespace {

// The ctest entry StretchPortableKernels runs these tests once more with the
// AVX2 kernels switched off, so the portable ones are checked on any machine.
[[maybe_unused]] const bool kPortableRun = [] {
    const bool portable = std::getenv("CARTARIS_TEST_PORTABLE_KERNELS") != nullptr;
    if (portable)
        detail::SetAvx2Kernels(false);
    return portable;
}();

// Distinct pixels that show which source pixel arrived where.
void Numbered(TBitmap& B) {
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            B.ScanLine(y)[x] = 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

int SrcX(uint32_t Pixel) {
    return int(Pixel & 0xFF);
}
int SrcY(uint32_t Pixel) {
    return int((Pixel >> 8) & 0xFF);
}

void Checkerboard(TBitmap& B, int Cell) {
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            B.ScanLine(y)[x] = ((x / Cell + y / Cell) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
}

// Exact area average of channel Ch over the source footprint of (x, y).
double ExactMean(const TBitmap& S, int sw, int sh, int dw, int dh, int x, int y, int Ch) {
    const double x0 = double(x) * sw / dw, x1 = double(x + 1) * sw / dw;
    const double y0 = double(y) * sh / dh, y1 = double(y + 1) * sh / dh;
    double sum = 0;
    for (int sy = int(y0); sy < sh && sy < y1; ++sy)
        for (int sx = int(x0); sx < sw && sx < x1; ++sx) {
            const double wx = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
            const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
            if (wx > 0 && wy > 0)
                sum += wx * wy * double((S.ScanLine(sy)[sx] >> (8 * Ch)) & 0xFF);
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace

TEST(StretchNearest, RoundingRuleOfTheSourcePixel) {
    // Destination pixel j of Dw takes source floor((2j + 1) * Sw / (2 Dw)):
    // the pixel under its centre, a centre on a border taking the right one.
    struct Case {
        int Sw, Dw;
        std::vector<int> Src;
    };
    const Case cases[] = {
        {3, 2, {0, 2}},       {2, 3, {0, 1, 1}},
        {8, 4, {1, 3, 5, 7}}, {4, 12, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {5, 3, {0, 2, 4}},    {3, 5, {0, 0, 1, 2, 2}},
        {7, 1, {3}},          {1, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TBitmap s(c.Sw, 1), d(c.Dw, 1);
        Numbered(s);
        StretchBlt(d, Rect(0, 0, c.Dw, 1), s, Rect(0, 0, c.Sw, 1), COLORONCOLOR);
        for (int j = 0; j < c.Dw; ++j)
            EXPECT_EQ(SrcX(d.ScanLine(0)[j]), c.Src[size_t(j)])
                << c.Sw << "->" << c.Dw << " j=" << j;
    }
}

TEST(StretchNearest, RuleHoldsOnLongRowsAtAnyOffset) {
    // Rows long enough for the vector paths and their ends, every factor
    // from 1/3 to 4, source rectangles that start anywhere and a clip.
    TBitmap s(307, 9);
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            s.ScanLine(y)[x] = 0xFF000000u | uint32_t(y << 12) | uint32_t(x);
    struct Case {
        int Sx, Sw, Dw;
    };
    const Case cases[] = {{0, 300, 288}, {5, 300, 144}, {3, 301, 299}, {0, 307, 307},
                          {7, 299, 139}, {1, 250, 77},  {2, 300, 95},  {0, 80, 240},
                          {9, 33, 131},  {0, 307, 921}, {4, 300, 17},  {0, 16, 16}};
    for (const Case& c : cases) {
        for (const bool clipped : {false, true}) {
            TBitmap d(c.Dw + 6, 5);
            const TRect clip{5, 0, c.Dw - 3, 5};
            StretchBlt(d, Rect(3, 0, 3 + c.Dw, 5), s, Rect(c.Sx, 2, c.Sx + c.Sw, 7), COLORONCOLOR,
                       cmSrcCopy, clipped ? &clip : nullptr);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < d.Width(); ++x) {
                    const uint32_t px = d.ScanLine(y)[x];
                    const int j = x - 3;
                    const bool in = j >= 0 && j < c.Dw && (!clipped || (x >= 5 && x < c.Dw - 3));
                    if (!in) {
                        ASSERT_EQ(px, 0xFFFFFFFFu) << c.Sw << "->" << c.Dw << " x=" << x;
                        continue;
                    }
                    const int want = c.Sx + int((2 * int64_t{j} + 1) * c.Sw / (2 * int64_t{c.Dw}));
                    ASSERT_EQ(int(px & 0xFFF), want) << c.Sw << "->" << c.Dw << " x=" << x;
                    ASSERT_EQ(int(px >> 12 & 0xFFF), 2 + y);
                }
        }
    }
}

TEST(StretchNearest, IntegerFactorsAreExact) {
    TBitmap s(8, 6);
    Numbered(s);
    for (int f : {1, 2, 3, 4}) {
        TBitmap d(8 * f, 6 * f);
        StretchBlt(d, Rect(0, 0, 8 * f, 6 * f), s, Rect(0, 0, 8, 6), COLORONCOLOR);
        for (int y = 0; y < 6 * f; ++y)
            for (int x = 0; x < 8 * f; ++x) {
                ASSERT_EQ(SrcX(d.ScanLine(y)[x]), x / f);
                ASSERT_EQ(SrcY(d.ScanLine(y)[x]), y / f);
            }
        // HALFTONE magnifying by a whole factor straddles nothing: the same picture.
        TBitmap h(8 * f, 6 * f);
        StretchBlt(h, Rect(0, 0, 8 * f, 6 * f), s, Rect(0, 0, 8, 6), HALFTONE);
        EXPECT_TRUE(std::equal(h.Bits(), h.Bits() + 48 * f * f, d.Bits())) << f;
    }
    TBitmap half(4, 3);
    StretchBlt(half, Rect(0, 0, 4, 3), s, Rect(0, 0, 8, 6), COLORONCOLOR);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(half.ScanLine(y)[x], s.ScanLine(2 * y + 1)[2 * x + 1]);
}

TEST(StretchHalftone, CheckerboardAverages) {
    struct Case {
        int Cell, Factor;
        uint32_t Want; // every pixel, when not 0
    };
    const Case cases[] = {{1, 2, 0xFF808080u}, {1, 4, 0xFF808080u}, {2, 4, 0xFF808080u}, {2, 2, 0}};
    for (const Case& c : cases) {
        TBitmap s(16, 16), d(16 / c.Factor, 16 / c.Factor);
        Checkerboard(s, c.Cell);
        StretchBlt(d, Rect(0, 0, d.Width(), d.Height()), s, Rect(0, 0, 16, 16), HALFTONE);
        for (int y = 0; y < d.Height(); ++y)
            for (int x = 0; x < d.Width(); ++x) {
                // 127.5 rounds up; blocks the size of the factor stay black and white.
                const uint32_t want = c.Want != 0 ? c.Want : s.ScanLine(y * c.Factor)[x * c.Factor];
                ASSERT_EQ(d.ScanLine(y)[x], want)
                    << c.Cell << "/" << c.Factor << " " << x << "," << y;
            }
    }
}

TEST(StretchHalftone, WithinOneOfTheExactAreaMean) {
    std::mt19937 rng(7);
    struct Case {
        int Sw, Sh;
        std::vector<std::pair<int, int>> Sizes;
    };
    // The long rows reach the vector paths and their ends, also where one
    // axis keeps its size or is magnified while the other is reduced.
    const Case cases[] = {
        {37,
         23,
         {{18, 11}, {5, 4}, {36, 22}, {1, 1}, {37, 7}, {74, 23}, {90, 50}, {50, 9}, {12, 60}}},
        {203, 17, {{100, 8}, {64, 5}, {97, 16}, {33, 3}, {150, 17}, {203, 6}, {406, 5}}},
    };
    for (const Case& c : cases) {
        TBitmap s(c.Sw, c.Sh);
        for (int y = 0; y < c.Sh; ++y)
            for (int x = 0; x < c.Sw; ++x)
                s.ScanLine(y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
        for (const auto& [dw, dh] : c.Sizes) {
            TBitmap d(dw, dh);
            StretchBlt(d, Rect(0, 0, dw, dh), s, Rect(0, 0, c.Sw, c.Sh), HALFTONE);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const double want = ExactMean(s, c.Sw, c.Sh, dw, dh, x, y, ch);
                        const int got = int((d.ScanLine(y)[x] >> (8 * ch)) & 0xFF);
                        ASSERT_LE(std::abs(got - want), 1.0) << c.Sw << "x" << c.Sh << "->" << dw
                                                             << "x" << dh << " " << x << "," << y;
                    }
            for (int k = 0; k < dw * dh; ++k)
                ASSERT_EQ(d.Bits()[k] >> 24, 0xFFu);
        }
    }
}

TEST(Stretch, UntouchedOutsideSourceClipAndDestination) {
    TBitmap s(4, 4);
    Numbered(s);
    for (int32_t mode : {COLORONCOLOR, HALFTONE}) {
        TBitmap d(10, 10);
        // Source rectangle half outside the source: those pixels keep their colour.
        StretchBlt(d, Rect(0, 0, 8, 8), s, Rect(2, 2, 6, 6), mode);
        EXPECT_EQ(d.ScanLine(0)[0], s.ScanLine(2)[2]);
        EXPECT_EQ(d.ScanLine(3)[3], s.ScanLine(3)[3]);
        EXPECT_EQ(d.ScanLine(4)[4], 0xFFFFFFFFu);
        EXPECT_EQ(d.ScanLine(0)[5], 0xFFFFFFFFu);
        EXPECT_EQ(d.ScanLine(9)[9], 0xFFFFFFFFu);
        // A clip and a destination hanging over the edges.
        TBitmap e(6, 6);
        const TRect clip{1, 1, 4, 4};
        StretchBlt(e, Rect(-3, -3, 9, 9), s, Rect(0, 0, 4, 4), mode, cmSrcCopy, &clip);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool in = x >= 1 && x < 4 && y >= 1 && y < 4;
                if (!in) {
                    ASSERT_EQ(e.ScanLine(y)[x], 0xFFFFFFFFu);
                } else if (mode == COLORONCOLOR) {
                    ASSERT_EQ(e.ScanLine(y)[x], s.ScanLine((y + 3) / 3)[(x + 3) / 3]);
                }
            }
    }
    // Empty and negative rectangles copy nothing.
    TBitmap d(4, 4);
    StretchBlt(d, Rect(0, 0, 0, 4), s, Rect(0, 0, 4, 4), COLORONCOLOR);
    StretchBlt(d, Rect(4, 4, 0, 0), s, Rect(0, 0, 4, 4), HALFTONE);
    StretchBlt(d, Rect(0, 0, 4, 4), s, Rect(0, 0, 4, -1), HALFTONE);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(d.Bits()[k], 0xFFFFFFFFu);
}

TEST(Stretch, CopyRectModesAndOverlap) {
    TBitmap a(8, 8), b(8, 8);
    Checkerboard(a, 1);
    Numbered(b);
    std::vector<uint32_t> before(b.Bits(), b.Bits() + 64);
    // Invert-copy twice restores.
    b.Canvas().SetCopyMode(cmSrcInvert);
    b.Canvas().CopyRect(Rect(1, 1, 7, 7), a.Canvas(), Rect(0, 0, 6, 6));
    EXPECT_NE(b.ScanLine(1)[2], before[10]); // from a white source pixel
    b.Canvas().CopyRect(Rect(1, 1, 7, 7), a.Canvas(), Rect(0, 0, 6, 6));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), b.Bits()));

    // A copy within one bitmap reads the picture as it was before.
    b.Canvas().SetCopyMode(cmSrcCopy);
    b.Canvas().CopyRect(Rect(1, 0, 8, 8), b.Canvas(), Rect(0, 0, 7, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            ASSERT_EQ(b.ScanLine(y)[x], before[size_t(y * 8 + x - 1)]);

    // Stretching through the canvas follows its stretch mode.
    TBitmap c(4, 4), s(8, 8);
    Checkerboard(s, 1);
    c.Canvas().SetStretchMode(HALFTONE);
    c.Canvas().StretchDraw(Rect(0, 0, 4, 4), s);
    EXPECT_EQ(c.ScanLine(2)[2], 0xFF808080u);
    c.Canvas().SetStretchMode(COLORONCOLOR);
    c.Canvas().StretchDraw(Rect(0, 0, 4, 4), s);
    EXPECT_EQ(c.ScanLine(2)[2], s.ScanLine(5)[5]);
}
