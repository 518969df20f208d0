// Bitmaps (size, rows, assignment, BMP streams) and the control's surface.
#include "Plt_controls.h"
#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_streams.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace cartaris;

TEST(Colors, OneConversionBothWays) {
    const std::pair<TColor, uint32_t> cases[] = {{clRed, 0xFFFF0000u},   {clLime, 0xFF00FF00u},
                                                 {clBlue, 0xFF0000FFu},  {0x123456, 0xFF563412u},
                                                 {clBlack, 0xFF000000u}, {clWhite, 0xFFFFFFFFu}};
    for (auto [c, p] : cases) {
        EXPECT_EQ(ColorToPixel(c), p);
        EXPECT_EQ(PixelToColor(p), c);
    }
    EXPECT_EQ(ColorToPixel(0x80123456u), 0xFF563412u); // only the colour bits count
}

// Growing from 3x2 to 5x4 keeps pixel (2,1) and fills the new area with white 0xFFFFFFFF.
// Shrinking to 2x2 drops that pixel for good. A negative width empties the bitmap but keeps the
// height that was asked for.
TEST(Bitmap, SizeKeepsTopLeftAndRowsAreChecked) {
    TBitmap b(3, 2);
    b.ScanLine(1)[2] = 0xFF123456u;
    b.SetSize(5, 4);
    EXPECT_EQ(b.ScanLine(1)[2], 0xFF123456u);
    EXPECT_EQ(b.ScanLine(3)[4], 0xFFFFFFFFu);
    b.SetSize(2, 2);
    EXPECT_EQ(b.ScanLine(1)[1], 0xFFFFFFFFu);
    b.SetWidth(3);
    EXPECT_EQ(b.ScanLine(1)[2], 0xFFFFFFFFu); // cut off pixels do not come back
    EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
    b.SetSize(-4, 7);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 7);
    // 100000 x 100000 is 10^10 four-byte pixels, so the allocation is expected to fail with
    // std::bad_alloc instead of returning a bitmap.
    EXPECT_THROW(b.SetSize(100000, 100000), std::bad_alloc);
    b.Canvas().Rectangle(0, 0, 5, 5); // drawing on an empty bitmap does nothing
}

// Swap exchanges size, pixel format and the pixel buffer: b ends up with a's old Bits pointer.
// Each bitmap keeps its own canvas, so drawing through a's canvas afterwards lands in a's new 5x4
// pixels.
TEST(Bitmap, SizeForOverwriteAndSwap) {
    TBitmap a(3, 2), b(5, 4);
    a.SetPixelFormat(pf4bit);
    a.ScanLine(1)[2] = 0xFF123456u;
    TCanvas* canvas = &a.Canvas();
    const uint32_t* pixels = a.Bits();
    a.Swap(b); // the pictures change places, not their memory
    EXPECT_EQ(a.Width(), 5);
    EXPECT_EQ(a.PixelFormat(), pf24bit);
    EXPECT_EQ(b.Bits(), pixels);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), pf4bit);
    EXPECT_EQ(b.ScanLine(1)[2], 0xFF123456u);
    EXPECT_EQ(&a.Canvas(), canvas); // canvases stay with their bitmaps
    a.Canvas().SetPixels(4, 3, clRed);
    EXPECT_EQ(a.ScanLine(3)[4], 0xFFFF0000u);

    // The same number of pixels keeps the memory; another one replaces it.
    b.SetSizeForOverwrite(2, 3);
    // 3x2 and 2x3 are both six pixels, so the buffer pointer must not change, though the rows are
    // now read as 2 wide and 3 high.
    EXPECT_EQ(b.Bits(), pixels);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_NO_THROW(b.ScanLine(2));
    b.SetSizeForOverwrite(-1, 8);
    EXPECT_TRUE(b.Empty());
    EXPECT_THROW(b.SetSizeForOverwrite(100000, 100000), std::bad_alloc);
    // The failed resize leaves the size set by the -1 x 8 call before it.
    EXPECT_EQ(b.Height(), 8); // unchanged after the failure
}

// Assign makes a full copy of size, format and pixels, so later drawing on a leaves b alone.
// Assigning from an object that is not a bitmap, here a TPen, throws EConvertError.
TEST(Bitmap, AssignCopiesPixelsAndFormat) {
    TBitmap a(4, 4), b;
    a.SetPixelFormat(pf4bit);
    a.Canvas().SetPixels(1, 2, clRed);
    b.Assign(a);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.PixelFormat(), pf4bit);
    EXPECT_EQ(b.Canvas().Pixels(1, 2), clRed);
    a.Canvas().SetPixels(1, 2, clBlue);
    EXPECT_EQ(b.Canvas().Pixels(1, 2), clRed); // deep copy
    TPen pen;
    EXPECT_THROW(b.Assign(pen), EConvertError);
}

TEST(Bitmap, BmpStreamRoundTripAndDamagedFile) {
    TBitmap a(7, 3);
    // The pixel values depend on both x and y, so a flipped or transposed row order in the BMP
    // writer or reader would fail the comparison below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            a.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 30 + y * 70) << 8 | uint32_t(y * 90);
    TMemoryStream m;
    a.SaveToStream(m);
    // Rewind so LoadFromStream reads from the first byte SaveToStream wrote.
    m.SetPosition(0);
    TBitmap b;
    int progress = 0;
    // Each progress call must name b as its sender, and the load must report progress at least
    // once.
    b.OnProgress = [&](TObject* Sender, TProgressStage, uint8_t, bool, const TRect&,
                       const std::string&) {
        EXPECT_EQ(Sender, &b);
        ++progress;
    };
    b.LoadFromStream(m);
    ASSERT_EQ(b.Width(), 7);
    // 7 x 3 = 21 pixels are compared one by one.
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + 21, b.Bits()));
    EXPECT_GT(progress, 0);

    cartaris::testing::TempDir dir;
    const std::string path = dir / "cut.bmp";
    TMemoryStream cut;
    // The stream is cut to its first 40 bytes, far short of the saved image. Loading it must throw
    // EInOutError with the file name in its message and must leave b's earlier 7-pixel width
    // untouched.
    cut.WriteBuffer(m.Memory(), 40); // header only
    cut.SaveToFile(path);
    try {
        b.LoadFromFile(path);
        FAIL() << "a truncated file loaded";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("cut.bmp"), std::string::npos);
    }
    EXPECT_EQ(b.Width(), 7); // unchanged
    EXPECT_THROW(b.LoadFromFile(dir / "missing.bmp"), EInOutError);
}

namespace {

// Counts Paint calls and fills the whole client rect blue, so a test can see how often Repaint
// paints and where the pixels land.
class TPainted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        Canvas().Brush().SetColor(clBlue);
        Canvas().FillRect(ClientRect());
    }
};

// Counts each invalidation notice the control sends to its host.
class THost : public THostSurface {
public:
    int Shown = 0;
    void Invalidated(TCustomControl&) override { ++Shown; }
};

} // namespace

// After Repaint the surface is sized to the control's 20x10 bounds, and its bottom-right pixel
// (19,9) is blue 0xFF0000FF. Resizing the control to 30x12 resizes the canvas's bitmap too.
TEST(ControlSurface, PaintsIntoABitmapOfTheControlsSize) {
    TPainted c(nullptr);
    c.SetBounds(0, 0, 20, 10);
    c.Repaint();
    EXPECT_EQ(c.Paints, 1);
    EXPECT_EQ(c.Surface().Width(), 20);
    EXPECT_EQ(c.Surface().Height(), 10);
    EXPECT_EQ(c.Surface().ScanLine(9)[19], 0xFF0000FFu);
    c.SetBounds(0, 0, 30, 12);
    EXPECT_EQ(c.Canvas().Bitmap().Width(), 30);

    // One notice per paint; drawing outside Paint is shown at once.
    THost host;
    c.AttachHost(&host);
    // Counting from here ignores any notices sent while attaching.
    const int shown = host.Shown;
    c.Repaint();
    EXPECT_EQ(host.Shown, shown + 1);
    c.Canvas().Pen().SetMode(pmXor);
    c.Canvas().MoveTo(0, 0);
    c.Canvas().LineTo(10, 10);
    EXPECT_EQ(host.Shown, shown + 2);
    // host is destroyed before c, so the control is detached from it first.
    c.AttachHost(nullptr);
}
