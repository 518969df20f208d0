// The Qt adapter under the offscreen platform: input reaches the control in
// order with the right positions, buttons and keys; the widget shows the
// control's pixels; cursors, capture, the message pump and the clipboard go
// through Qt.
#include "Plt_graphics.h"
#include "Plt_host.h"
#include "Qt_controlhost.h"
#include "Qt_hooks.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

std::string ShiftText(TShiftState s) {
    std::string t;
    const char* names = "SACLRMD"; // ssShift .. ssDouble
    for (int i = ssShift; i <= ssDouble; ++i)
        if (s.Contains(static_cast<TShiftStateItem>(i)))
            t += names[i];
    return t;
}

const char* ButtonText(TMouseButton b) {
    return b == mbLeft ? "L" : b == mbRight ? "R" : "M";
}

// Paints a known picture: left half red, right half blue, one green pixel at
// (3, 4), and logs every input it gets.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent* AOwner) : TCustomControl(AOwner) {
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
            Log.push_back(std::string("down ") + ButtonText(b) + " " + ShiftText(s) + " " +
                          std::to_string(x) + "," + std::to_string(y));
        };
        OnMouseMove = [this](TObject*, TShiftState s, int32_t x, int32_t y) {
            Log.push_back("move " + ShiftText(s) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
            Log.push_back(std::string("up ") + ButtonText(b) + " " + ShiftText(s) + " " +
                          std::to_string(x) + "," + std::to_string(y));
        };
        OnClick = [this](TObject*) { Log.push_back("click"); };
        OnDblClick = [this](TObject*) { Log.push_back("dblclick"); };
        OnMouseWheel = [this](TObject*, TShiftState s, int32_t d, TPoint p, bool& handled) {
            Log.push_back("wheel " + ShiftText(s) + " " + std::to_string(d) + " " +
                          std::to_string(p.X) + "," + std::to_string(p.Y));
            handled = true;
        };
    }

    std::vector<std::string> Log;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TCanvas& c = Canvas();
        const int32_t w = Width();
        const int32_t h = Height();
        c.Brush().SetColor(clRed);
        c.FillRect(Rect(0, 0, w / 2, h));
        c.Brush().SetColor(clBlue);
        c.FillRect(Rect(w / 2, 0, w, h));
        c.SetPixels(3, 4, clLime);
    }
};

// Counts the presents, to see that a change in the control schedules one.
class TCountingHost : public TQtControlHost {
public:
    using TQtControlHost::TQtControlHost;
    int Presents = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++Presents;
        TQtControlHost::paintEvent(e);
    }
};

class QtHost : public ::testing::Test {
protected:
    void SetUp() override {
        Control = std::make_unique<TProbe>(nullptr);
        Control->SetBounds(0, 0, 64, 48);
        Host = std::make_unique<TCountingHost>(*Control);
        Host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
        Control->Log.clear();
    }
    void TearDown() override {
        Host.reset();
        Control.reset();
    }

    std::unique_ptr<TProbe> Control;
    std::unique_ptr<TCountingHost> Host;
};

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// ---------------------------------------------------------------------------
// Input

TEST_F(QtHost, PressDragReleaseReachTheControlInOrder) {
    // Through the window system's path, as a real mouse would come. The
    // mouse hovers first (moves without buttons reach the control too).
    QWindow* win = Host->windowHandle();
    ASSERT_NE(win, nullptr);
    QTest::mouseMove(win, QPoint(10, 12));
    ASSERT_EQ(Control->Log, std::vector<std::string>{"move  10,12"});
    Control->Log.clear();

    QTest::mousePress(win, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 12));
    EXPECT_EQ(QWidget::mouseGrabber(), Host.get()) << "a left press captures the mouse";
    QTest::mouseMove(win, QPoint(30, 40));
    QTest::mouseMove(win, QPoint(31, 41));
    QTest::mouseRelease(win, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 41));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the release ends the capture";
    EXPECT_FALSE(Control->MouseCapture());

    const std::vector<std::string> want{"down L SL 10,12", "move L 30,40", "move L 31,41", "click",
                                        "up L S 31,41"};
    EXPECT_EQ(Control->Log, want);
}

TEST_F(QtHost, ButtonsAndKeysAreMapped) {
    struct Case {
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Keys;
        const char* Down;
        const char* Up;
    };
    const Case cases[] = {
        {Qt::RightButton, Qt::ControlModifier, "down R CR 5,6", "up R C 5,6"},
        {Qt::MiddleButton, Qt::AltModifier, "down M AM 5,6", "up M A 5,6"},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
         "down L SACL 5,6", "up L SAC 5,6"},
    };
    for (const Case& c : cases) {
        Control->Log.clear();
        QTest::mousePress(Host.get(), c.Button, c.Keys, QPoint(5, 6));
        QTest::mouseRelease(Host.get(), c.Button, c.Keys, QPoint(5, 6));
        ASSERT_GE(Control->Log.size(), 2u) << c.Down;
        EXPECT_EQ(Control->Log.front(), c.Down);
        EXPECT_EQ(Control->Log.back(), c.Up);
    }
    // A button the library does not know goes to the parent instead.
    Control->Log.clear();
    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), Qt::BackButton,
                     Qt::BackButton, Qt::NoModifier);
    QApplication::sendEvent(Host.get(), &back);
    EXPECT_FALSE(back.isAccepted());
    EXPECT_TRUE(Control->Log.empty());
}

TEST_F(QtHost, DoubleClickAndWheel) {
    QTest::mousePress(Host.get(), Qt::LeftButton, {}, QPoint(7, 8));
    QTest::mouseRelease(Host.get(), Qt::LeftButton, {}, QPoint(7, 8));
    QTest::mouseDClick(Host.get(), Qt::LeftButton, {}, QPoint(7, 8));
    const std::vector<std::string> want{"down L L 7,8", "click", "up L  7,8", "dblclick",
                                        "down L LD 7,8"};
    EXPECT_EQ(Control->Log, want);
    QTest::mouseRelease(Host.get(), Qt::LeftButton, {}, QPoint(7, 8));

    Control->Log.clear();
    QWheelEvent wheel(QPointF(20, 21), Host->mapToGlobal(QPointF(20, 21)), QPoint(0, 0),
                      QPoint(0, -240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Host.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    ASSERT_EQ(Control->Log.size(), 1u);
    EXPECT_EQ(Control->Log[0], "wheel C -240 20,21");
}

TEST_F(QtHost, DisabledOrGoneControlTakesNoInput) {
    Control->SetEnabled(false);
    QTest::mouseClick(Host.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Control->Log.empty());

    // The control goes first: the widget forgets it and keeps working.
    Control.reset();
    EXPECT_EQ(Host->Control(), nullptr);
    QTest::mouseClick(Host.get(), Qt::LeftButton, {}, QPoint(5, 5));
    const QImage img = Grab(*Host);
    EXPECT_EQ(img.pixel(3, 4), Host->palette().window().color().rgb());
}

// ---------------------------------------------------------------------------
// Presenting

TEST_F(QtHost, PaintShowsTheControlsPixels) {
    const QImage img = Grab(*Host);
    ASSERT_EQ(img.size(), QSize(64, 48));
    const TBitmap& surface = Control->Surface();
    ASSERT_EQ(surface.Width(), 64);
    ASSERT_EQ(surface.Height(), 48);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (img.pixel(x, y) != surface.ScanLine(y)[x])
                ++wrong;
    EXPECT_EQ(wrong, 0) << "every pixel opaque and equal to the surface";
    EXPECT_EQ(img.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(63, 47), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(3, 4), 0xFF00FF00u);
}

TEST_F(QtHost, ResizeReachesTheControlAndDrawingSchedulesAPresent) {
    Host->resize(100, 30);
    EXPECT_EQ(Control->Width(), 100);
    EXPECT_EQ(Control->Height(), 30);
    QImage img = Grab(*Host);
    EXPECT_EQ(img.pixel(49, 10), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(50, 10), 0xFF0000FFu);

    // Drawing outside Paint (a shape following the mouse) is shown too.
    QTest::qWait(0);
    Host->Presents = 0;
    Control->Canvas().SetPixels(60, 20, clYellow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Host->Presents > 0; }));
    img = Grab(*Host);
    EXPECT_EQ(img.pixel(60, 20), 0xFFFFFF00u);

    // A control that refuses to grow keeps its picture; the rest is background.
    Control->OnCanResize = [](TObject*, int32_t& w, int32_t&, bool&) { w = std::min(w, 80); };
    Host->resize(120, 30);
    EXPECT_EQ(Control->Width(), 80);
    img = Grab(*Host);
    EXPECT_EQ(img.pixel(79, 10), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(100, 10), Host->palette().window().color().rgb());
}

// ---------------------------------------------------------------------------
// Cursors and capture

TEST_F(QtHost, CursorsFollowTheControl) {
    struct Case {
        TCursor Cursor;
        Qt::CursorShape Shape;
    };
    const Case cases[] = {{crCross, Qt::CrossCursor},
                          {crHandPoint, Qt::PointingHandCursor},
                          {crNone, Qt::BlankCursor},
                          {crSizeWE, Qt::SizeHorCursor},
                          {crHourGlass, Qt::WaitCursor},
                          {crIBeam, Qt::IBeamCursor},
                          {static_cast<TCursor>(-99), Qt::ArrowCursor},
                          {static_cast<TCursor>(77), Qt::ArrowCursor}};
    for (const Case& c : cases) {
        Control->SetCursor(c.Cursor);
        EXPECT_TRUE(Host->testAttribute(Qt::WA_SetCursor)) << c.Cursor;
        EXPECT_EQ(Host->cursor().shape(), c.Shape) << c.Cursor;
    }
    Control->SetCursor(crDefault);
    EXPECT_EQ(Host->cursor().shape(), Qt::ArrowCursor);

    // A cursor from the screen's table: its picture and hot spot.
    THostCursor pic;
    pic.Image.Width = 8;
    pic.Image.Height = 6;
    pic.Image.Pixels.assign(48, 0x00000000u);
    pic.Image.Pixels[2 * 8 + 5] = 0xFF000000u;
    pic.HotSpot = Point(5, 2);
    Screen().SetCursors(12, pic);
    Control->SetCursor(12);
    const QCursor qc = Host->cursor();
    EXPECT_EQ(qc.shape(), Qt::BitmapCursor);
    EXPECT_EQ(qc.hotSpot(), QPoint(5, 2));
    const QImage ci = qc.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ci.size(), QSize(8, 6));
    EXPECT_EQ(ci.pixel(5, 2), 0xFF000000u);
    EXPECT_EQ(qAlpha(ci.pixel(0, 0)), 0);
}

TEST(QtHostInParent, DefaultCursorIsTheParents) {
    QWidget parent;
    parent.setCursor(Qt::OpenHandCursor);
    TProbe control(nullptr);
    control.SetCursor(crHandPoint);
    auto* host = new TQtControlHost(control, &parent); // owned by parent
    EXPECT_EQ(host->cursor().shape(), Qt::PointingHandCursor) << "taken over when attached";
    control.SetCursor(crDefault);
    EXPECT_FALSE(host->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(host->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(QtHost, CaptureFollowsTheControl) {
    Control->SetMouseCapture(true);
    EXPECT_EQ(QWidget::mouseGrabber(), Host.get());
    Control->SetMouseCapture(false);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Hiding the window ends a capture: no release would ever come.
    Control->SetMouseCapture(true);
    Host->hide();
    EXPECT_FALSE(Control->MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// ---------------------------------------------------------------------------
// Hooks

TEST(QtHooks, PumpRunsQtEventsAndEndsWhenQtQuits) {
    TQtHostHooks hooks;
    EXPECT_FALSE(Application().Terminated());

    // A modal wait sees a timer fire.
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    while (!done && !Application().Terminated())
        Application().HandleMessage();
    EXPECT_TRUE(done);
    EXPECT_FALSE(Application().Terminated());

    // A modal wait inside the main loop ends when the program quits.
    bool waited = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        while (!Application().Terminated())
            Application().HandleMessage();
        waited = true;
    });
    QCoreApplication::exec();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(hooks.QuitSeen());
    EXPECT_TRUE(Application().Terminated());
}

TEST(QtHooks, SecondHooksRefused) {
    TQtHostHooks hooks;
    EXPECT_THROW(TQtHostHooks(), std::logic_error);
}

TEST(QtHooks, HooksGoAwayWithTheObject) {
    {
        TQtHostHooks hooks;
        EXPECT_TRUE(Application().HasMessagePump());
    }
    EXPECT_FALSE(Application().HasMessagePump());
    Clipboard().SetAsText("headless");
    EXPECT_NE(QGuiApplication::clipboard()->text(), QString("headless"));
    Clipboard().Clear();
}

TEST(QtHooks, ClipboardCarriesTextAndPictures) {
    TQtHostHooks hooks;
    QClipboard* qclip = QGuiApplication::clipboard();

    Clipboard().SetAsText("Zürich 47°22′N");
    EXPECT_EQ(qclip->text(), QString::fromUtf8("Zürich 47°22′N"));
    qclip->setText(QString::fromUtf8("Genève"));
    EXPECT_EQ(Clipboard().AsText(), "Genève");
    EXPECT_FALSE(Clipboard().HasFormat(cfBitmap));

    // A canvas picture keeps its pixels and stays opaque.
    TBitmap bmp(5, 3);
    bmp.Canvas().SetPixels(1, 2, clRed);
    Clipboard().SetImage(BitmapToHostImage(bmp));
    const QImage got = qclip->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), QSize(5, 3));
    EXPECT_EQ(got.pixel(1, 2), 0xFFFF0000u);
    EXPECT_EQ(got.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(Clipboard().HasFormat(cfBitmap));
    EXPECT_FALSE(Clipboard().HasFormat(cfText)) << "putting a picture replaced the text";

    // A picture another program put there.
    QImage theirs(2, 2, QImage::Format_RGB32);
    theirs.fill(QColor(10, 20, 30));
    qclip->setImage(theirs);
    const std::optional<THostImage> mine = Clipboard().Image();
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(mine->Width, 2);
    EXPECT_EQ(mine->Pixels, std::vector<uint32_t>(4, 0xFF0A141Eu));

    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasFormat(cfText));
    EXPECT_FALSE(Clipboard().HasFormat(cfBitmap));
}

TEST(QtHooks, PicturesConvertBothWaysAndBadOnesAreNull) {
    THostImage p{3, 2, {0xFF112233u, 0x80FFFFFFu, 0x00000000u, 1u, 2u, 3u}};
    EXPECT_EQ(FromQImage(ToQImage(p)), p);
    EXPECT_TRUE(ToQImage(THostImage{3, 2, {1u, 2u}}).isNull());
    EXPECT_TRUE(ToQImage(THostImage{-1, 2, {}}).isNull());
    EXPECT_EQ(FromQImage(QImage()), THostImage{});
}
