// The adapter on a high-density screen. These cases need a device pixel
// ratio above 1 (CTest runs them with QT_SCALE_FACTOR=2) and skip otherwise.
#include "Plt_graphics.h"
#include "Qt_controlhost.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace cartaris;

namespace {

// A 2-pixel checker of red and blue with a green pixel at (3, 4); records
// the last press.
class TChecker : public TCustomControl {
public:
    explicit TChecker(TComponent* AOwner) : TCustomControl(AOwner) {
        OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
            Last = Point(x, y);
        };
    }
    TPoint Last{-1, -1};

protected:
    void Paint() override {
        TCanvas& c = Canvas();
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                c.SetPixels(x, y, ((x + y) & 1) != 0 ? clBlue : clRed);
        c.SetPixels(3, 4, clLime);
    }
};

class QtHiDpi : public ::testing::Test {
protected:
    void SetUp() override {
        if (qApp->devicePixelRatio() <= 1.0)
            GTEST_SKIP() << "needs a device pixel ratio above 1 (QT_SCALE_FACTOR=2)";
        Ratio = qApp->devicePixelRatio();
        Control = std::make_unique<TChecker>(nullptr);
        Control->SetBounds(0, 0, 40, 30);
    }
    void Show(TQtPixelMode Mode) {
        Host = std::make_unique<TQtControlHost>(*Control, nullptr, Mode);
        Host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
    }
    void TearDown() override {
        Host.reset();
        Control.reset();
    }

    double Ratio = 1;
    std::unique_ptr<TChecker> Control;
    std::unique_ptr<TQtControlHost> Host;
};

} // namespace

TEST_F(QtHiDpi, LogicalModeKeepsTheSizeAndDoublesPixels) {
    if (Ratio != 2.0)
        GTEST_SKIP() << "the pixel checks assume a ratio of 2";
    Show(qpmLogical);
    EXPECT_EQ(Host->size(), QSize(40, 30));
    EXPECT_EQ(Control->Width(), 40);
    const QImage img = Host->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(80, 60));
    // Control pixel (x, y) covers device pixels 2x..2x+1, 2y..2y+1, unblended.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(img.pixel(6 + dx, 8 + dy), 0xFF00FF00u);
            EXPECT_EQ(img.pixel(0 + dx, 0 + dy), 0xFFFF0000u);
            EXPECT_EQ(img.pixel(2 + dx, 0 + dy), 0xFF0000FFu);
        }
    QTest::mousePress(Host->windowHandle(), Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseRelease(Host->windowHandle(), Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(Control->Last, Point(10, 12));
}

TEST_F(QtHiDpi, DeviceModeShowsControlPixelsOneToOne) {
    Show(qpmDevice);
    const QSize device = Host->ControlSizeFor(Host->size());
    EXPECT_EQ(Control->Width(), device.width());
    EXPECT_EQ(Control->Height(), device.height());
    EXPECT_GT(Control->Width(), Host->width());

    const QImage img = Host->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), device);
    const TBitmap& surface = Control->Surface();
    int wrong = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != surface.ScanLine(y)[x])
                ++wrong;
    EXPECT_EQ(wrong, 0);

    // Mouse positions arrive in control (device) pixels.
    QTest::mousePress(Host->windowHandle(), Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseRelease(Host->windowHandle(), Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(Control->Last,
              Point(static_cast<int32_t>(10 * Ratio), static_cast<int32_t>(12 * Ratio)));

    // Back to logical: the control shrinks to the widget's size.
    Host->SetPixelMode(qpmLogical);
    EXPECT_EQ(Control->Width(), Host->width());
}
