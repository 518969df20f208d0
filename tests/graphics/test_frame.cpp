// DrawFrame's styles, pixel by pixel.
#include "Nrv_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cartaris;

namespace {

// Letters for the five colours; '.' is the background.
constexpr TColor White = 0xFFFFFF, Light = 0xC0C0C0, Gray = 0x808080, Black = 0x000000,
                 Frame = 0x0000FF, Back = 0x00FF00;

std::vector<std::string> Frame6x5(TFrameStyle Style, int W = 6, int H = 5) {
    TBitmap b(W, H);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(Back);
    c.FillRect(Rect(0, 0, W, H));
    c.Pen().SetColor(0x123456);
    c.Pen().SetStyle(psDot);
    c.MoveTo(3, 3);
    DrawFrame(c, Style, 0, 0, W - 1, H - 1, White, Light, Gray, Black, Frame);
    EXPECT_EQ(c.Pen().Color(), TColor(0x123456)); // the pen is restored
    EXPECT_EQ(c.Pen().Style(), psDot);
    EXPECT_EQ(c.PenPos(), (TPoint{3, 3}));
    std::vector<std::string> rows;
    for (int y = 0; y < H; ++y) {
        std::string r;
        for (int x = 0; x < W; ++x)
            switch (c.Pixels(x, y)) {
            case White:
                r += 'W';
                break;
            case Light:
                r += 'L';
                break;
            case Gray:
                r += 'G';
                break;
            case Black:
                r += 'B';
                break;
            case Frame:
                r += 'F';
                break;
            default:
                r += '.';
                break;
            }
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(DrawFrame, Styles) {
    using R = std::vector<std::string>;
    EXPECT_EQ(Frame6x5(frsNone), (R{"......", "......", "......", "......", "......"}));
    EXPECT_EQ(Frame6x5(frsSunken), (R{"GGGGGW", "GBBBLW", "GB..LW", "GLLLLW", "WWWWWW"}));
    EXPECT_EQ(Frame6x5(frsRaised), (R{"LLLLLB", "LWWWGB", "LW..GB", "LGGGGB", "BBBBBB"}));
    EXPECT_EQ(Frame6x5(frsFlat), (R{"FFFFFF", "F....F", "F....F", "F....F", "FFFFFF"}));
    EXPECT_EQ(Frame6x5(frsDouble, 7, 7),
              (R{"FFFFFFF", "F.....F", "F.FFF.F", "F.F.F.F", "F.FFF.F", "F.....F", "FFFFFFF"}));
    EXPECT_EQ(Frame6x5(TFrameStyle(9)), (R{"......", "......", "......", "......", "......"}));
}

TEST(DrawFrame, SmallAndEmptyRectangles) {
    using R = std::vector<std::string>;
    EXPECT_EQ(Frame6x5(frsSunken, 1, 1), (R{"W"}));
    EXPECT_EQ(Frame6x5(frsSunken, 3, 2), (R{"GGW", "WWW"}));
    EXPECT_EQ(Frame6x5(frsDouble, 4, 3), (R{"FFFF", "F..F", "FFFF"}));
    TBitmap b(4, 4);
    DrawFrame(b.Canvas(), frsFlat, 3, 0, 1, 3, White, Light, Gray, Black, Frame);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(b.Bits()[k], 0xFFFFFFFFu);
}
