// The map control as a Qt widget: real mouse, wheel and key events on the
// widget drive the control's mouse modes, and the control's events come
// out as signals; the wheel zooms about the cursor and the arrows pan.
#include "Nrv_geomap.h"
#include "Plt_graphics.h"
#include "Qt_geomapwidget.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

// The calibration of the test map: 0.05 degree per map-image pixel, north up.
double LatAt(double y) {
    return 60.0 - y * 0.05;
}
double LongAt(double x) {
    return -10.0 + x * 0.05;
}

// Loads a 1000 x 800 image with a linear calibration on a 4 x 4 grid of
// points (the biquadratic fit reproduces it exactly).
void LoadTestMap(TGeoMap& Map) {
    TBitmap image(1000, 800);
    image.Canvas().Brush().SetColor(0x80C0A0);
    image.Canvas().FillRect(Rect(0, 0, 1000, 800));
    Map.SetMapBitMap(image);
    TCalibData cal;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t x = 100 + i * 250, y = 50 + j * 230;
            cal.CalQuads[++cal.NumCalQuads] = {LatAt(y), LongAt(x), x, y};
        }
    Map.SetCalibData(cal);
    Map.SetCalibModel(cmBiquadraticPn);
    Map.SetMagnification(1.0);
    Map.SetTopLeft(Point(0, 0));
}

std::string PointText(QPoint p) {
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

std::string Fixed(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", v);
    return s;
}

// A 400 x 300 widget with its own map, shown, its signals logged.
class GeoMapWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Widget = std::make_unique<GeoMapWidget>();
        Widget->resize(400, 300);
        Widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
        Map = Widget->Map();
        ASSERT_NE(Map, nullptr);
        ASSERT_EQ(Map->Width(), 400);
        LoadTestMap(*Map);
        Win = Widget->windowHandle();
        ASSERT_NE(Win, nullptr);
        QObject::connect(Widget.get(), &GeoMapWidget::zoomPanned,
                         [this] { Log.push_back("zoomPanned"); });
        QObject::connect(Widget.get(), &GeoMapWidget::selectRect,
                         [this](int k, double x1, double y1, double x2, double y2) {
                             Log.push_back("select " + std::to_string(k) + " " + Fixed(x1) + " " +
                                           Fixed(y1) + " " + Fixed(x2) + " " + Fixed(y2));
                         });
        QObject::connect(Widget.get(), &GeoMapWidget::rubberBandBegun,
                         [this](QPoint p) { Log.push_back("begun " + PointText(p)); });
        QObject::connect(Widget.get(), &GeoMapWidget::rubberBandContinued,
                         [this](QPoint p) { Log.push_back("continued " + PointText(p)); });
        QObject::connect(Widget.get(), &GeoMapWidget::rubberBandEnded,
                         [this](QPoint p) { Log.push_back("ended " + PointText(p)); });
    }
    void TearDown() override { Widget.reset(); }

    std::unique_ptr<GeoMapWidget> Widget;
    TGeoMap* Map = nullptr;
    QWindow* Win = nullptr;
    std::vector<std::string> Log;
};

// One step of a mouse sequence, through the window system's path.
struct Step {
    enum Kind { Press, Move, Release } What;
    QPoint At;
    Qt::MouseButton Button = Qt::LeftButton;
    Qt::KeyboardModifiers Keys = {};
};

void Play(QWindow* Win, const std::vector<Step>& Steps) {
    for (const Step& s : Steps) {
        switch (s.What) {
        case Step::Press:
            QTest::mousePress(Win, s.Button, s.Keys, s.At);
            break;
        case Step::Move:
            QTest::mouseMove(Win, s.At);
            break;
        case Step::Release:
            QTest::mouseRelease(Win, s.Button, s.Keys, s.At);
            break;
        }
    }
}

void SendWheel(QWidget& W, QPointF At, int Delta) {
    QWheelEvent wheel(At, W.mapToGlobal(At), QPoint(0, 0), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&W, &wheel);
}

} // namespace

// ---------------------------------------------------------------------------
// Mouse modes

TEST_F(GeoMapWidgetTest, MouseSequencesDriveTheModesAndEmitSignals) {
    using S = Step;
    struct Case {
        const char* Name;
        TMouseActMode Mode;
        std::vector<Step> Steps;
        std::vector<std::string> Signals;
        TPoint TopLeft;
        double Magnification;
        int32_t TracePoints;
    };
    const Case cases[] = {
        // The first move with the button held anchors, the next pans.
        {"pan drag",
         maPan,
         {{S::Press, {100, 100}},
          {S::Move, {101, 100}},
          {S::Move, {61, 70}},
          {S::Release, {61, 70}}},
         {"zoomPanned"},
         {40, 30},
         1.0,
         0},
        {"horizontal pan",
         maPanHoriz,
         {{S::Press, {100, 100}},
          {S::Move, {101, 100}},
          {S::Move, {61, 70}},
          {S::Release, {61, 70}}},
         {"zoomPanned"},
         {40, 0},
         1.0,
         0},
        // 100 x 50 pixels: the wider side fills the 400 pixels.
        {"zoom window",
         maZoomWindow,
         {{S::Press, {100, 100}},
          {S::Move, {150, 120}},
          {S::Move, {200, 150}},
          {S::Release, {200, 150}}},
         {"zoomPanned"},
         {100, 88},
         4.0,
         0},
        {"zoom window dragged backwards",
         maZoomWindow,
         {{S::Press, {200, 150}}, {S::Move, {100, 100}}, {S::Release, {100, 100}}},
         {"zoomPanned"},
         {100, 88},
         4.0,
         0},
        {"zoom window cancelled by the right button",
         maZoomWindow,
         {{S::Press, {100, 100}}, {S::Move, {200, 150}}, {S::Release, {200, 150}, Qt::RightButton}},
         {},
         {0, 0},
         1.0,
         0},
        {"select rectangle",
         maSelectRect,
         {{S::Press, {100, 100}}, {S::Move, {200, 150}}, {S::Release, {200, 150}}},
         {"begun 100,100", "select 1 -5.000 55.000 0.000 52.500"},
         {0, 0},
         1.0,
         0},
        // Clicks toggle the band; a Ctrl click goes on to a new point. Moves
        // need no button.
        {"rubber band",
         maRubberBand,
         {{S::Press, {50, 60}},
          {S::Release, {50, 60}},
          {S::Move, {80, 90}},
          {S::Press, {80, 90}, Qt::LeftButton, Qt::ControlModifier},
          {S::Release, {80, 90}, Qt::LeftButton, Qt::ControlModifier},
          {S::Move, {120, 100}},
          {S::Press, {120, 100}},
          {S::Release, {120, 100}}},
         {"begun 50,60", "continued 80,90", "ended 120,100"},
         {0, 0},
         1.0,
         0},
        // Every move with the button held is a point; hovering adds none.
        {"mouse trace",
         maMouseTrace,
         {{S::Move, {5, 5}},
          {S::Press, {10, 10}},
          {S::Move, {20, 20}},
          {S::Move, {30, 25}},
          {S::Move, {40, 25}},
          {S::Release, {40, 25}},
          {S::Move, {60, 60}}},
         {},
         {0, 0},
         1.0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Map->SetMagnification(1.0);
        Map->SetTopLeft(Point(0, 0));
        Map->ClearMouseTrace();
        Map->SetMouseAction(c.Mode);
        Log.clear();
        Play(Win, c.Steps);
        EXPECT_EQ(Log, c.Signals);
        EXPECT_EQ(Map->TopLeft(), c.TopLeft);
        EXPECT_DOUBLE_EQ(Map->Magnification(), c.Magnification);
        EXPECT_EQ(Map->NumMTracePoints(), c.TracePoints);
        EXPECT_EQ(Map->ZoomState(), zsIdle);
    }
}

TEST_F(GeoMapWidgetTest, MouseMovesReportTheGeographicPosition) {
    std::vector<std::pair<double, double>> seen;
    QObject::connect(Widget.get(), &GeoMapWidget::mouseMovedGeo,
                     [&](double lat, double lon) { seen.emplace_back(lat, lon); });
    int hostMoves = 0; // the host's own handler keeps working
    Map->OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++hostMoves; };
    Map->SetTopLeft(Point(200, 100));
    QTest::mouseMove(Win, QPoint(40, 100));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].first, LatAt(200), 1e-9);
    EXPECT_NEAR(seen[0].second, LongAt(240), 1e-9);
    EXPECT_EQ(hostMoves, 1);

    // A disabled control takes no move; without a calibration there is
    // nothing to report.
    Map->SetEnabled(false);
    QTest::mouseMove(Win, QPoint(42, 100));
    EXPECT_EQ(seen.size(), 1u);
    Map->SetEnabled(true);
    Map->SetCalibModel(cmUndefined);
    QTest::mouseMove(Win, QPoint(41, 100));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(hostMoves, 2);
}

// ---------------------------------------------------------------------------
// Wheel and keys

TEST_F(GeoMapWidgetTest, WheelZoomsAboutTheCursor) {
    Map->SetTopLeft(Point(200, 100));
    const TPoint under = Map->ControlToMapImage(Point(100, 50));
    ASSERT_EQ(under, Point(300, 150));

    struct Turn {
        int Delta;
        double Magnification;
    };
    const Turn turns[] = {
        {120, 1.25}, {120, 1.5625}, {-240, 1.0}, {-120, 0.8}, {60, 0.8 * 1.118033988749895}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.Delta);
        Log.clear();
        SendWheel(*Widget, QPointF(100.4, 50.7), t.Delta);
        EXPECT_NEAR(Map->Magnification(), t.Magnification, 1e-12);
        // The point under the cursor stays within the rounding of TopLeft.
        const TPoint p = Map->ControlToMapImage(Point(100, 50));
        EXPECT_LE(std::abs(p.X - under.X), 1);
        EXPECT_LE(std::abs(p.Y - under.Y), 1);
        EXPECT_EQ(Log, std::vector<std::string>{"zoomPanned"});
    }

    // A host that handles the wheel itself keeps it.
    Map->OnMouseWheel = [](TObject*, TShiftState, int32_t, TPoint, bool& Handled) {
        Handled = true;
    };
    const double before = Map->Magnification();
    SendWheel(*Widget, QPointF(100, 50), 120);
    EXPECT_EQ(Map->Magnification(), before);
}

TEST_F(GeoMapWidgetTest, WheelStopsAtTheMouseMagnificationRange) {
    Map->SetMagnification(TGeoMap::MaxMouseMagnification / 1.1);
    SendWheel(*Widget, QPointF(10, 10), 120);
    EXPECT_DOUBLE_EQ(Map->Magnification(), TGeoMap::MaxMouseMagnification);
    Log.clear();
    SendWheel(*Widget, QPointF(10, 10), 120);
    EXPECT_DOUBLE_EQ(Map->Magnification(), TGeoMap::MaxMouseMagnification);
    EXPECT_TRUE(Log.empty()) << "no change, no report";
}

TEST_F(GeoMapWidgetTest, ArrowKeysPanByAShareOfTheView) {
    Map->SetTopLeft(Point(200, 100));
    Widget->setFocus();
    struct Key {
        Qt::Key K;
        TPoint TopLeft;
    };
    // 10 % of 400 x 300 control pixels at magnification 1, then 2.
    const Key keys[] = {{Qt::Key_Left, {160, 100}},
                        {Qt::Key_Up, {160, 70}},
                        {Qt::Key_Right, {200, 70}},
                        {Qt::Key_Down, {200, 100}}};
    for (const Key& k : keys) {
        QTest::keyClick(Widget.get(), k.K);
        EXPECT_EQ(Map->TopLeft(), k.TopLeft);
    }
    EXPECT_EQ(Log.size(), 4u);
    Map->SetMagnification(2.0);
    QTest::keyClick(Widget.get(), Qt::Key_Right);
    EXPECT_EQ(Map->TopLeft(), Point(220, 100));

    // At the image's edge the view stays inside (ConfinePanToMapImage).
    Map->SetTopLeft(Point(0, 0));
    Log.clear();
    QTest::keyClick(Widget.get(), Qt::Key_Left);
    EXPECT_EQ(Map->TopLeft(), Point(0, 0));
    EXPECT_TRUE(Log.empty());
}

// ---------------------------------------------------------------------------
// Handlers the widget shares with the program

TEST(GeoMapWidgetHandlers, EarlierHandlersAreChainedAndPutBack) {
    TGeoMap map(nullptr);
    LoadTestMap(map);
    int programZooms = 0;
    map.OnZoomPan = [&](TObject*) { ++programZooms; };
    int vetoes = 0;
    {
        GeoMapWidget widget(map);
        int signals_ = 0;
        QObject::connect(&widget, &GeoMapWidget::zoomPanned, [&] { ++signals_; });
        QObject::connect(&widget, &GeoMapWidget::landmarkAction,
                         [&](TLandMarkAction Action, const TLandMark&, bool* Allowed) {
                             if (Action == lmaAdd) {
                                 *Allowed = false;
                                 ++vetoes;
                             }
                         });
        widget.PanBy(10, 0);
        EXPECT_EQ(programZooms, 1);
        EXPECT_EQ(signals_, 1);
        map.AddLandMark(50.0, 5.0, 0.0);
        EXPECT_EQ(vetoes, 1);
        EXPECT_EQ(map.NumLandMarks(), 0);
    }
    // The widget is gone: the program's handler alone, nothing vetoed.
    map.DoZoomPanEvent();
    EXPECT_EQ(programZooms, 2);
    EXPECT_FALSE(map.OnLandMarkAction);
    map.AddLandMark(50.0, 5.0, 0.0);
    EXPECT_EQ(map.NumLandMarks(), 1);
}

TEST(GeoMapWidgetHandlers, TheMapMayGoFirst) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    GeoMapWidget widget(*map);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    map.reset();
    EXPECT_EQ(widget.Map(), nullptr);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    SendWheel(widget, QPointF(5, 5), 120);
    QTest::keyClick(&widget, Qt::Key_Left);
}

// One control pixel per device pixel: the wheel's position is scaled too.
TEST(QtHiDpiGeoMap, WheelZoomsAboutTheCursorInDevicePixels) {
    if (qApp->devicePixelRatio() <= 1.0)
        GTEST_SKIP() << "needs a device pixel ratio above 1 (QT_SCALE_FACTOR=2)";
    const double ratio = qApp->devicePixelRatio();
    GeoMapWidget widget(nullptr, qpmDevice);
    widget.resize(200, 150);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    TGeoMap& map = *widget.Map();
    ASSERT_EQ(map.Width(), static_cast<int32_t>(200 * ratio));
    LoadTestMap(map);
    map.SetTopLeft(Point(200, 100));
    const TPoint at = Point(static_cast<int32_t>(50 * ratio), static_cast<int32_t>(25 * ratio));
    const TPoint under = map.ControlToMapImage(at);
    SendWheel(widget, QPointF(50, 25), 240);
    EXPECT_DOUBLE_EQ(map.Magnification(), 1.5625);
    const TPoint p = map.ControlToMapImage(at);
    EXPECT_LE(std::abs(p.X - under.X), 1);
    EXPECT_LE(std::abs(p.Y - under.Y), 1);
}
