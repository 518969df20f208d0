// Mouse interaction of the map control: panning, zoom window, zoom drag,
// rubber bands, selection rectangles, traces and the modal mouse box,
// driven through the host's input entry points.
#include "GeoMapInspector.h"
#include "Nrv_geomap.h"
#include "Plt_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cartaris {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t W = 200, H = 100;

enum TAct : uint8_t { Down, Move, Up };

// One input event as the host delivers it; Shift is what the host reports
// (a press adds its button, a release removes it).
struct TEv {
    TAct Act;
    TMouseButton Button;
    TShiftState Shift;
    int32_t X, Y;
};

const TShiftState L{ssLeft};
const TShiftState None{};

TEv Press(int32_t X, int32_t Y, TShiftState S = None) {
    return {Down, mbLeft, S, X, Y};
}
TEv Drag(int32_t X, int32_t Y) {
    return {Move, mbLeft, L, X, Y};
}
TEv Hover(int32_t X, int32_t Y) {
    return {Move, mbLeft, None, X, Y};
}
TEv Release(int32_t X, int32_t Y, TMouseButton B = mbLeft) {
    return {Up, B, B == mbLeft ? L : None, X, Y};
}

void Send(TGeoMap& Map, const TEv& E) {
    switch (E.Act) {
    case Down:
        Map.HostMouseDown(E.Button, E.Shift, E.X, E.Y);
        break;
    case Move:
        Map.HostMouseMove(E.Shift, E.X, E.Y);
        break;
    case Up:
        Map.HostMouseUp(E.Button, E.Shift, E.X, E.Y);
        break;
    }
}

void Play(TGeoMap& Map, const std::vector<TEv>& Events) {
    for (const TEv& e : Events)
        Send(Map, e);
}

// A map image whose pixels all differ from their neighbours, so that any
// stray XOR shows.
const TBitmap& Image() {
    static TBitmap image(400, 300);
    static const bool painted = [] {
        uint32_t* px = image.Bits();
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 400; ++x)
                px[std::size_t(y) * 400 + x] = 0xFF000000u | uint32_t(x * 0x10305 + y * 0x3070B);
        return true;
    }();
    (void)painted;
    return image;
}

// A W x H control showing Image at magnification 1 from the top left.
std::unique_ptr<TGeoMap> MakeMap(int32_t Width = W, int32_t Height = H) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetBounds(0, 0, Width, Height);
    map->SetMapBitMap(Image());
    return map;
}

// lat = 50 - y / 100, long = 10 + x / 100 on the image's pixels.
void Calibrate(TGeoMap& Map) {
    TCalibData cal;
    for (const auto& [x, y] : {std::pair{0, 0}, {400, 0}, {0, 300}, {400, 300}})
        cal.CalQuads[++cal.NumCalQuads] = {50.0 - y / 100.0, 10.0 + x / 100.0, x, y};
    Map.SetCalibData(cal);
    Map.SetCalibModel(cmEquiRect);
}

std::vector<uint32_t> Pixels(TGeoMap& Map) {
    const TBitmap& s = Map.Surface();
    return {s.Bits(), s.Bits() + std::size_t(s.Width()) * s.Height()};
}

// The canvas is left as every other drawing expects it.
void ExpectPenRestored(TGeoMap& Map) {
    TCanvas& c = Map.Canvas();
    EXPECT_EQ(c.Pen().Mode(), pmCopy);
    EXPECT_EQ(c.Pen().Style(), psSolid);
    EXPECT_EQ(c.Brush().Style(), bsSolid);
}

// Records the events a map fires, in order.
struct TLog {
    std::vector<std::string> Lines;
    void Attach(TGeoMap& Map) {
        Map.OnMouseDown = [this, &Map](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
            Add("down " + Pt(X, Y) + " click " + Pt(Map.LastClickPosX(), Map.LastClickPosY()));
        };
        Map.OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) {
            Add("move " + Pt(X, Y));
        };
        Map.OnMouseUp = [this, &Map](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
            Add("up " + Pt(X, Y) + " mag " + std::to_string(Map.Magnification()));
        };
        Map.OnZoomPan = [this, &Map](TObject*) {
            Add("zoompan " + Pt(Map.TopLeft().X, Map.TopLeft().Y));
        };
        Map.OnBeginRubberBand = [this](TObject*, TPoint& P) { Add("begin " + Pt(P.X, P.Y)); };
        Map.OnContinueRubberBand = [this](TObject*, TPoint& P) { Add("continue " + Pt(P.X, P.Y)); };
        Map.OnEndRubberBand = [this](TObject*, TPoint& P) { Add("end " + Pt(P.X, P.Y)); };
        Map.OnSelectRect = [this](TObject*, int32_t Kind, double x1, double y1, double x2,
                                  double y2) {
            char s[128];
            std::snprintf(s, sizeof s, "select %d %.4f %.4f %.4f %.4f", Kind, x1, y1, x2, y2);
            Add(s);
        };
    }
    void Add(std::string S) { Lines.push_back(std::move(S)); }
    static std::string Pt(int32_t X, int32_t Y) {
        return std::to_string(X) + "," + std::to_string(Y);
    }
    // Only the lines that start with one of the given words.
    std::vector<std::string> Only(std::initializer_list<std::string> Words) const {
        std::vector<std::string> r;
        for (const std::string& l : Lines)
            for (const std::string& w : Words)
                if (l.rfind(w + " ", 0) == 0)
                    r.push_back(l);
        return r;
    }
};

using S = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Panning

TEST(GmMouse, PanModesMoveTheViewFromTheSecondMove) {
    struct Case {
        const char* Name;
        TMouseActMode Mode;
        double Mag;
        bool Confine;
        std::vector<TEv> Events;
        TPoint TopLeft;
        int ZoomPans;
    };
    // Start: TopLeft (100, 100). The first move with the button held anchors;
    // later ones move by (anchor - mouse) / magnification, halves to even.
    const Case cases[] = {
        {"pan", maPan, 1.0, true, {Press(50, 50), Drag(60, 40), Drag(30, 70)}, {130, 70}, 1},
        {"first move only anchors", maPan, 1.0, true, {Press(50, 50), Drag(0, 0)}, {100, 100}, 0},
        {"magnified", maPan, 4.0, false, {Press(0, 0), Drag(50, 50), Drag(40, 60)}, {102, 98}, 1},
        {"halves to even",
         maPan,
         4.0,
         false,
         {Press(0, 0), Drag(50, 50), Drag(36, 64)},
         {104, 96},
         1},
        {"horizontal",
         maPanHoriz,
         1.0,
         true,
         {Press(9, 9), Drag(60, 40), Drag(30, 70)},
         {130, 100},
         1},
        {"vertical", maPanVert, 1.0, true, {Press(9, 9), Drag(60, 40), Drag(30, 70)}, {100, 70}, 1},
        {"outside the control nothing moves",
         maPan,
         1.0,
         true,
         {Press(9, 9), Drag(60, 40), Drag(W + 1, 40), Drag(60, -1)},
         {100, 100},
         0},
        {"confined to the image",
         maPan,
         1.0,
         true,
         {Press(9, 9), Drag(0, 0), Drag(W, H)},
         {0, 0},
         1},
        {"confined at the far edge",
         maPan,
         1.0,
         true,
         {Press(9, 9), Drag(W, H), Drag(0, 0)},
         {200, 200},
         1},
        {"not confined", maPan, 1.0, false, {Press(9, 9), Drag(0, 0), Drag(W, H)}, {-100, 0}, 1},
        {"a move without button ends the drag",
         maPan,
         1.0,
         true,
         {Press(9, 9), Drag(60, 40), Hover(60, 40), Drag(30, 70), Drag(30, 70)},
         {100, 100},
         1},
        {"other modes ignore dragging",
         maNone,
         1.0,
         true,
         {Press(9, 9), Drag(60, 40), Drag(30, 70)},
         {100, 100},
         0},
        {"values without a name act as none",
         TMouseActMode(4),
         1.0,
         true,
         {Press(9, 9), Drag(60, 40), Drag(30, 70)},
         {100, 100},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto map = MakeMap();
        map->SetMagnification(c.Mag);
        map->SetTopLeft(TPoint{100, 100});
        map->SetConfinePan(c.Confine);
        map->SetMouseAction(c.Mode);
        int zoomPans = 0;
        map->OnZoomPan = [&](TObject*) { ++zoomPans; };
        Play(*map, c.Events);
        EXPECT_EQ(map->TopLeft(), c.TopLeft);
        EXPECT_EQ(zoomPans, c.ZoomPans);
        EXPECT_EQ(map->Magnification(), c.Mag);
    }
}

TEST(GmMouse, PanShowsTheNewViewBeforeOnZoomPan) {
    auto map = MakeMap();
    auto reference = MakeMap();
    reference->SetTopLeft(TPoint{30, 20});
    std::vector<uint32_t> seen;
    map->OnZoomPan = [&](TObject*) { seen = Pixels(*map); };
    Play(*map, {Press(50, 50), Drag(50, 50), Drag(20, 30)});
    EXPECT_EQ(map->TopLeft(), (TPoint{30, 20}));
    EXPECT_TRUE(seen == Pixels(*reference));
}

TEST(GmMouse, EveryReleaseInPanAndZoomDragRecordsTheView) {
    for (TMouseActMode mode : {maPan, maPanHoriz, maPanVert, maZoomDrag}) {
        auto map = MakeMap();
        map->SetTopLeft(TPoint{7, 8});
        map->SetMouseAction(mode);
        // A click, a right click and a drag: three recordings.
        Play(*map, {Press(5, 5),
                    Release(5, 5),
                    {Down, mbRight, None, 5, 5},
                    Release(5, 5, mbRight),
                    Press(50, 50),
                    Drag(50, 50),
                    Drag(40, 45),
                    Release(40, 45)});
        const TgmZoomStackEntry click = map->GetZoomStackEntry(-2);
        EXPECT_EQ(click.Left, 7);
        EXPECT_EQ(click.Top, 8);
        EXPECT_EQ(click.MagF, 1.0);
        EXPECT_FALSE(map->GetZoomStackEntry(-1).IsEmpty());
        const TgmZoomStackEntry last = map->GetZoomStackEntry(0);
        EXPECT_EQ(last.Left, map->TopLeft().X);
        EXPECT_EQ(last.Top, map->TopLeft().Y);
        EXPECT_EQ(last.MagF, map->Magnification());
        EXPECT_EQ(map->GetZoomStackEntry(-3).MagF, 1.0) << "the constructor's entry";
        EXPECT_TRUE(map->GetZoomStackEntry(-4).IsEmpty());
    }
    // Other modes record nothing.
    auto map = MakeMap();
    map->SetMouseAction(maZoomWindow);
    Play(*map, {Press(5, 5), Release(5, 5)});
    EXPECT_TRUE(map->GetZoomStackEntry(-1).IsEmpty());
}

// Without a move between release and the next press (a touch screen), the
// new drag still starts where it is pressed, not at the old anchor.
TEST(GmMouse, ANewPressStartsANewDrag) {
    auto map = MakeMap();
    map->SetTopLeft(TPoint{100, 100});
    Play(*map, {Press(50, 50), Drag(50, 50), Drag(40, 50), Release(40, 50)});
    EXPECT_EQ(map->TopLeft(), (TPoint{110, 100}));
    Play(*map, {Press(150, 20), Drag(150, 20)});
    EXPECT_EQ(map->TopLeft(), (TPoint{110, 100}));
    Play(*map, {Drag(140, 20)});
    EXPECT_EQ(map->TopLeft(), (TPoint{120, 100}));
}

TEST(GmMouse, PanSaturatesAtTheInt32Limits) {
    auto map = MakeMap();
    map->SetConfinePan(false);
    map->SetTopLeft(TPoint{kMax - 5, kMin + 5});
    Play(*map, {Press(0, 0), Drag(100, 50), Drag(0, 100)});
    EXPECT_EQ(map->TopLeft(), (TPoint{kMax, kMin}));
    // Positions far outside convert without overflow and move nothing.
    Play(*map, {Drag(kMax, kMin), Press(kMin, kMax), Release(kMax, kMax)});
    EXPECT_EQ(map->TopLeft(), (TPoint{kMax, kMin}));
    EXPECT_EQ(map->LastClickPosX(), -1); // kMin + kMax
    EXPECT_EQ(map->LastClickPosY(), -1);
    EXPECT_EQ(map->LastMousePosX(), kMax);
    EXPECT_EQ(map->LastMousePosY(), kMin);
}

// ---------------------------------------------------------------------------
// Zoom window

TEST(GmMouse, ZoomWindowZoomsIntoTheDraggedRectangle) {
    struct Case {
        const char* Name;
        std::vector<TEv> Events;
        double Mag;
        TPoint TopLeft;
    };
    // 200 x 100 control at magnification 1, TopLeft (0, 0). The longer side
    // of the rectangle (relative to the control) fills the control; the
    // rectangle is centred.
    const Case cases[] = {
        {"wide", {Press(20, 10), Drag(120, 60), Release(120, 60)}, 2.0, {20, 10}},
        {"dragged backwards", {Press(120, 60), Drag(20, 10), Release(20, 10)}, 2.0, {20, 10}},
        {"from top right", {Press(120, 10), Drag(20, 60), Release(20, 60)}, 2.0, {20, 10}},
        {"square", {Press(0, 0), Drag(50, 50), Release(50, 50)}, 2.0, {-25, 0}},
        {"tall", {Press(10, 10), Drag(30, 30), Release(30, 30)}, 5.0, {0, 10}},
        {"released outside: held to the control",
         {Press(100, 50), Drag(250, 150), Release(250, 150)},
         2.0,
         {100, 50}},
        {"released where it began",
         {Press(20, 10), Drag(120, 60), Drag(20, 10), Release(20, 10)},
         1.0,
         {0, 0}},
        {"no width", {Press(20, 10), Drag(20, 60), Release(20, 60)}, 1.0, {0, 0}},
        {"no height", {Press(20, 10), Drag(90, 10), Release(90, 10)}, 1.0, {0, 0}},
        {"press outside starts nothing",
         {Press(-1, 10), Drag(120, 60), Release(120, 60)},
         1.0,
         {0, 0}},
        {"right button cancels",
         {Press(20, 10), Drag(120, 60), {Up, mbRight, L, 120, 60}, Release(120, 60)},
         1.0,
         {0, 0}},
        {"middle button keeps it",
         {Press(20, 10), Drag(120, 60), {Up, mbMiddle, L, 120, 60}, Release(120, 60)},
         2.0,
         {20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto map = MakeMap();
        map->SetMouseAction(maZoomWindow);
        const std::vector<uint32_t> before = Pixels(*map);
        Play(*map, c.Events);
        EXPECT_EQ(map->Magnification(), c.Mag);
        EXPECT_EQ(map->TopLeft(), c.TopLeft);
        EXPECT_EQ(map->ZoomState(), zsIdle);
        if (c.Mag == 1.0) {
            EXPECT_TRUE(Pixels(*map) == before) << "the rectangle is gone";
        }
        ExpectPenRestored(*map);
    }
}

TEST(GmMouse, ZoomWindowDrawsItsRectangleWithXor) {
    auto map = MakeMap();
    map->SetMouseAction(maZoomWindow);
    const std::vector<uint32_t> before = Pixels(*map);
    Play(*map, {Press(20, 10), Drag(120, 60)});
    EXPECT_EQ(map->ZoomState(), zsZoomWindow);
    const std::vector<uint32_t> shown = Pixels(*map);
    // Exactly the outline (20..119) x (10..59) is inverted.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool edge = (x == 20 || x == 119) && y >= 10 && y <= 59;
            const bool side = (y == 10 || y == 59) && x >= 20 && x <= 119;
            const std::size_t i = std::size_t(y) * W + x;
            ASSERT_EQ(shown[i], (edge || side) ? (before[i] ^ 0xFFFFFFu) : before[i])
                << x << "," << y;
        }
    ExpectPenRestored(*map);
    Play(*map, {Drag(150, 90), Drag(-50, -50), Drag(40, 30)});
    Play(*map, {Drag(20, 10)});
    EXPECT_TRUE(Pixels(*map) == before);
}

TEST(GmMouse, ZoomWindowStopsAtTheMagnificationBounds) {
    auto map = MakeMap(3000, 2000);
    map->SetMouseAction(maZoomWindow);
    // One map-image pixel would fill 2000 control pixels.
    Play(*map, {Press(10, 10), Drag(11, 11), Release(11, 11)});
    EXPECT_EQ(map->Magnification(), TGeoMap::MaxMouseMagnification);
    // Centred on the pixel: 10 + Rnd((1 - 3000 / 1024) / 2), 10 + Rnd((1 - 2000 / 1024) / 2).
    EXPECT_EQ(map->TopLeft(), (TPoint{9, 10}));
}

TEST(GmMouse, OnMouseUpSeesTheViewBeforeTheZoom) {
    auto map = MakeMap();
    map->SetMouseAction(maZoomWindow);
    TLog log;
    log.Attach(*map);
    Play(*map, {Press(20, 10), Drag(120, 60), Release(120, 60)});
    EXPECT_EQ(log.Only({"up", "zoompan"}), (S{"up 120,60 mag 1.000000", "zoompan 20,10"}));
}

// ---------------------------------------------------------------------------
// Zoom drag

TEST(GmMouse, ZoomDragAppliesItsFactorOnEveryMove) {
    struct Case {
        const char* Name;
        double Mag;
        TPoint Anchor;
        std::vector<TEv> Events;
        double Expected;
    };
    // Factor 1 - 0.05 (anchor.x - x) / W + (anchor.y - y) / H.
    const Case cases[] = {
        {"10% right: 1.005 a move", 1.0, {100, 50}, {Drag(120, 50), Drag(120, 50)}, 1.005 * 1.005},
        {"10% left", 1.0, {100, 50}, {Drag(80, 50)}, 0.995},
        {"up zooms in", 1.0, {100, 50}, {Drag(100, 25)}, 1.25},
        {"down zooms out", 2.0, {100, 50}, {Drag(100, 75)}, 1.5},
        {"outside the control nothing", 1.0, {100, 50}, {Drag(100, H + 1), Drag(-1, 0)}, 1.0},
        {"factor 0 stops at the lower bound",
         1.0,
         {100, 0},
         {Drag(100, H), Drag(100, H)},
         TGeoMap::MinMouseMagnification},
        {"factor below 0 too", 1.0, {W, 0}, {Drag(0, H)}, TGeoMap::MinMouseMagnification},
        {"the upper bound holds",
         1.0,
         {100, H},
         std::vector<TEv>(12, Drag(100, 0)),
         TGeoMap::MaxMouseMagnification},
        {"beyond the bound already: not pulled back", 1e-4, {100, 0}, {Drag(100, H)}, 1e-4},
        {"beyond the bound already: zooming in works", 1e-4, {100, 50}, {Drag(100, 25)}, 1.25e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto map = MakeMap();
        map->SetMagnification(c.Mag);
        map->SetMouseAction(maZoomDrag);
        int zoomPans = 0;
        map->OnZoomPan = [&](TObject*) { ++zoomPans; };
        Play(*map, {Press(c.Anchor.X, c.Anchor.Y), Drag(c.Anchor.X, c.Anchor.Y)});
        EXPECT_EQ(map->Magnification(), c.Mag) << "the first move anchors";
        Play(*map, c.Events);
        EXPECT_NEAR(map->Magnification(), c.Expected, c.Expected * 1e-12);
        EXPECT_TRUE(std::isfinite(map->Magnification()));
    }
}

TEST(GmMouse, ZoomDragKeepsTheCentre) {
    auto map = MakeMap();
    map->SetConfinePan(false);
    map->SetTopLeft(TPoint{100, 100});
    map->SetMouseAction(maZoomDrag);
    // Centre (200, 150); magnification 2 shows 100 x 50 pixels about it.
    Play(*map, {Press(100, H), Drag(100, H), Drag(100, 0)});
    EXPECT_EQ(map->Magnification(), 2.0);
    EXPECT_EQ(map->TopLeft(), (TPoint{150, 125}));
    // Zoomed out to the lower bound: the view is 204800 x 102400 pixels.
    Play(*map, {Release(100, 0), Press(W, 0), Drag(W, 0), Drag(0, H)});
    EXPECT_EQ(map->Magnification(), TGeoMap::MinMouseMagnification);
    EXPECT_EQ(map->TopLeft(), (TPoint{200 - 102400, 150 - 51200}));
}

TEST(GmMouse, ZoomDragWithoutAreaChangesNothing) {
    for (const auto& [w, h] : {std::pair{0, 0}, {W, 0}, {0, H}}) {
        auto map = MakeMap(w, h);
        map->SetMouseAction(maZoomDrag);
        map->SetTopLeft(TPoint{5, 6});
        Play(*map, {Press(0, 0), Drag(0, 0), Drag(0, 0), Drag(0, 0)});
        EXPECT_EQ(map->Magnification(), 1.0);
        EXPECT_EQ(map->TopLeft(), (TPoint{5, 6}));
    }
}

// ---------------------------------------------------------------------------
// Rubber band and selection rectangle

TEST(GmMouse, RubberBandBeginsContinuesAndEnds) {
    auto map = MakeMap();
    map->SetTopLeft(TPoint{100, 100});
    map->SetMouseAction(maRubberBand);
    TLog log;
    log.Attach(*map);
    const std::vector<uint32_t> before = Pixels(*map);
    Play(*map, {Press(10, 10), Release(10, 10), Hover(30, 20), Hover(50, 40),
                Press(50, 40, TShiftState{ssCtrl}), Release(50, 40), Hover(70, 30), Hover(80, 20),
                Press(80, 20), Release(80, 20)});
    EXPECT_EQ(log.Only({"begin", "continue", "end"}),
              (S{"begin 110,110", "continue 150,140", "end 180,120"}));
    // The first segment stays; the second is removed when the band ends.
    TBitmap expected(W, H);
    std::copy(before.begin(), before.end(), expected.Bits());
    TCanvas& c = expected.Canvas();
    c.Pen().SetMode(pmXor);
    c.Pen().SetColor(0xFFFFFF);
    c.MoveTo(10, 10);
    c.LineTo(50, 40);
    EXPECT_TRUE(Pixels(*map) ==
                std::vector<uint32_t>(expected.Bits(), expected.Bits() + std::size_t(W) * H));
    ExpectPenRestored(*map);
    // Only the left button takes part.
    Play(*map, {{Down, mbRight, None, 5, 5}, {Down, mbMiddle, None, 5, 5}});
    EXPECT_EQ(log.Only({"begin", "continue", "end"}).size(), 3u);
}

TEST(GmMouse, SelectRectReportsDegreesOrPixels) {
    for (bool calibrated : {true, false}) {
        SCOPED_TRACE(calibrated);
        auto map = MakeMap();
        if (calibrated)
            Calibrate(*map);
        map->SetMagnification(2.0);
        map->SetTopLeft(TPoint{100, 100});
        map->SetMouseAction(maSelectRect);
        TLog log;
        log.Attach(*map);
        const std::vector<uint32_t> before = Pixels(*map);
        Play(*map, {Press(20, 40), Drag(90, 60)});
        EXPECT_FALSE(Pixels(*map) == before);
        ExpectPenRestored(*map);
        // Released outside: the corner is held to the control, (200, 60).
        Play(*map, {Release(300, 60)});
        EXPECT_TRUE(Pixels(*map) == before);
        // Map-image pixels (110, 120) and (200, 130).
        const std::string select = calibrated ? "select 1 11.1000 48.8000 12.0000 48.7000"
                                              : "select 0 110.0000 120.0000 200.0000 130.0000";
        EXPECT_EQ(
            log.Only({"begin", "down", "up", "select"}),
            (S{"begin 110,120", "down 20,40 click 110,120", "up 300,60 mag 2.000000", select}));
    }
}

TEST(GmMouse, SelectRectIsDottedAndNeedsItsPress) {
    auto map = MakeMap();
    const std::vector<uint32_t> before = Pixels(*map);
    // The press happened in another mode: the release reports nothing.
    Play(*map, {Press(20, 40)});
    map->SetMouseAction(maSelectRect);
    TLog log;
    log.Attach(*map);
    Play(*map, {Drag(90, 60), Release(90, 60)});
    EXPECT_TRUE(log.Only({"select"}).empty());
    EXPECT_TRUE(Pixels(*map) == before);
    // The dotted outline: three on, three off along the top edge.
    Play(*map, {Press(20, 40), Drag(90, 60)});
    const std::vector<uint32_t> shown = Pixels(*map);
    int inverted = 0;
    for (int32_t x = 20; x < 32; ++x) {
        const std::size_t i = std::size_t(40) * W + x;
        inverted += shown[i] != before[i];
    }
    EXPECT_EQ(inverted, 6);
}

// ---------------------------------------------------------------------------
// Mouse trace

TEST(GmMouse, TraceRecordsStrokesAndDrawsThemAsARepaintWould) {
    for (bool invert : {true, false}) {
        SCOPED_TRACE(invert);
        auto map = MakeMap();
        map->SetMagnification(2.0);
        map->SetTopLeft(TPoint{10, 20});
        map->SetMouseAction(maMouseTrace);
        map->SetMouseTraceInvert(invert);
        map->SetMouseTraceColor(0x00FF00);
        Play(*map, {Press(5, 5), Drag(5, 5), Drag(60, 30), Drag(W + 50, -7), Release(0, 0),
                    Hover(0, 50), Press(10, 80), Drag(10, 80), Drag(120, 90)});
        ASSERT_EQ(map->NumMTracePoints(), 5);
        auto& trace = TGeoMapInspector::TraceOf(*map).FMTrace;
        const uint16_t inv = invert ? TColoredPoint::cpInverted : 0;
        // Control pixels held to the control, then to map-image pixels.
        const TColoredPoint expected[] = {
            {12, 22, inv, 0x00FF00},
            {40, 35, inv, 0x00FF00},
            {110, 20, uint16_t(inv | TColoredPoint::cpEndOfStroke), 0x00FF00},
            {15, 60, inv, 0x00FF00},
            {70, 65, inv, 0x00FF00},
        };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(trace[i], expected[i]) << i;
        // The frame, two pixels wide, is composed over the trace.
        const auto inside = [&map] {
            std::vector<uint32_t> px = Pixels(*map), r;
            for (int32_t y = 2; y < H - 2; ++y)
                r.insert(r.end(), px.begin() + y * W + 2, px.begin() + y * W + W - 2);
            return r;
        };
        const std::vector<uint32_t> live = inside();
        map->Repaint();
        EXPECT_TRUE(inside() == live);
        ExpectPenRestored(*map);
    }
}

TEST(GmMouse, TraceKeepsAtMost5000Points) {
    auto map = MakeMap();
    map->SetMouseAction(maMouseTrace);
    Send(*map, Press(0, 0));
    for (int32_t i = 0; i < 5001; ++i)
        Send(*map, Drag(i % W, i / W % H));
    EXPECT_EQ(map->NumMTracePoints(), 5000);
    EXPECT_EQ(TGeoMapInspector::TraceOf(*map).FMTrace.size(), 5000u);
    // Nothing is recorded while a zoom window is active.
    auto other = MakeMap();
    other->SetMouseAction(maZoomWindow);
    Play(*other, {Press(5, 5)});
    other->SetMouseAction(maMouseTrace);
    Play(*other, {Drag(6, 6), Drag(7, 7)});
    EXPECT_EQ(other->NumMTracePoints(), 0);
}

// ---------------------------------------------------------------------------
// Last click

TEST(GmMouse, LastClickIsKnownToOnMouseDown) {
    auto map = MakeMap();
    Calibrate(*map);
    map->SetMagnification(4.0);
    map->SetTopLeft(TPoint{100, 50});
    double lat = 0, lon = 0;
    map->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        lat = map->GetLastMClickLatitude();
        lon = map->GetLastMClickLongitude();
    };
    Play(*map, {Press(10, 10), Hover(14, 22)});
    EXPECT_EQ(map->LastClickPosX(), 102); // 10 / 4 = 2.5 -> 2
    EXPECT_EQ(map->LastClickPosY(), 52);
    EXPECT_EQ(map->LastMousePosX(), 104);
    EXPECT_EQ(map->LastMousePosY(), 56); // 5.5 -> 6
    EXPECT_NEAR(lat, 50 - 0.52, 1e-9);
    EXPECT_NEAR(lon, 10 + 1.02, 1e-9);
    // Without a calibration the position has no latitude: 0.
    map->SetCalibModel(cmUndefined);
    EXPECT_EQ(map->GetLastMClickLatitude(), 0.0);
    EXPECT_EQ(map->GetLastMClickLongitude(), 0.0);
}

// ---------------------------------------------------------------------------
// Mouse box

// A message pump that delivers queued actions, one a message; it reports
// its end when the queue runs dry. Removed again when the test ends.
struct TTestPump {
    std::deque<std::function<void()>> Queue;
    int Calls = 0;
    TTestPump() {
        Application().SetMessagePump([this](bool) {
            ++Calls;
            if (Queue.empty())
                return false;
            auto next = std::move(Queue.front());
            Queue.pop_front();
            next();
            return true;
        });
    }
    ~TTestPump() { Application().SetMessagePump(nullptr); }
    TTestPump(const TTestPump&) = delete;
    TTestPump& operator=(const TTestPump&) = delete;
    void Events(TGeoMap& Map, const std::vector<TEv>& Evs) {
        for (const TEv& e : Evs)
            Queue.push_back([&Map, e] { Send(Map, e); });
    }
};

struct TBox {
    int32_t xLo = -7, yLo = -7, xHi = -7, yHi = -7;
    bool Untouched() const { return xLo == -7 && yLo == -7 && xHi == -7 && yHi == -7; }
};

TEST(GmMouse, MouseBoxWaitsForADraggedBox) {
    auto map = MakeMap();
    map->SetMouseAction(maZoomDrag);
    const std::vector<uint32_t> before = Pixels(*map);
    TTestPump pump;
    TLog log;
    log.Attach(*map);
    std::vector<uint32_t> shown;
    pump.Events(*map, {Press(30, 20), Drag(250, -5)});
    pump.Queue.push_back([&] { shown = Pixels(*map); });
    pump.Events(*map, {Drag(120, 50), Release(10, 80)});
    TBox b;
    EXPECT_TRUE(map->MouseBox(b.xLo, b.yLo, b.xHi, b.yHi));
    EXPECT_EQ(b.xLo, 10);
    EXPECT_EQ(b.yLo, 20);
    EXPECT_EQ(b.xHi, 30);
    EXPECT_EQ(b.yHi, 80);
    EXPECT_TRUE(pump.Queue.empty());
    // The host saw the move held to 1..Width, 1..Height; the mode was off
    // meanwhile (no zoom) and is back afterwards.
    EXPECT_EQ(log.Only({"move"}), (S{"move 200,1", "move 120,50"}));
    EXPECT_EQ(map->Magnification(), 1.0);
    EXPECT_EQ(map->MouseAction(), maZoomDrag);
    EXPECT_FALSE(shown == before);
    EXPECT_TRUE(Pixels(*map) == before);
    ExpectPenRestored(*map);
}

TEST(GmMouse, MouseBoxEndsWithoutABox) {
    struct Case {
        const char* Name;
        // Queued into the pump; Map is alive when each runs.
        std::function<void(TTestPump&, TGeoMap&)> Queue;
    };
    const Case cases[] = {
        {"right press",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {{Down, mbRight, None, 30, 20}});
         }},
        {"right release",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {Press(30, 20), Drag(60, 40), {Up, mbRight, L, 60, 40}});
         }},
        {"abort while armed",
         [](TTestPump& P, TGeoMap& M) { P.Queue.push_back([&M] { M.MouseBoxAbort(); }); }},
        {"abort while dragging",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {Press(30, 20), Drag(60, 40)});
             P.Queue.push_back([&M] { M.MouseBoxAbort(); });
         }},
        {"the pump ends",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {Press(30, 20), Drag(60, 40)});
         }},
        {"terminated",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {Press(30, 20), Drag(60, 40)});
             P.Queue.push_back([] { Application().Terminate(); });
             P.Events(M, {Release(60, 40)});
         }},
        {"hidden",
         [](TTestPump& P, TGeoMap& M) {
             P.Events(M, {Press(30, 20)});
             P.Queue.push_back([&M] { M.SetVisible(false); });
             P.Events(M, {Release(60, 40)});
         }},
        {"a nested box fails at once",
         [](TTestPump& P, TGeoMap& M) {
             P.Queue.push_back([&M] {
                 int32_t a = 0, b = 0, c = 0, d = 0;
                 EXPECT_FALSE(M.MouseBox(a, b, c, d));
                 M.MouseBoxAbort();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto map = MakeMap();
        map->SetMouseAction(maSelectRect);
        const std::vector<uint32_t> before = Pixels(*map);
        TTestPump pump;
        c.Queue(pump, *map);
        TBox b;
        EXPECT_FALSE(map->MouseBox(b.xLo, b.yLo, b.xHi, b.yHi));
        EXPECT_TRUE(b.Untouched());
        EXPECT_EQ(map->MouseAction(), maSelectRect);
        EXPECT_TRUE(Pixels(*map) == before);
        EXPECT_EQ(TGeoMapInspector::MouseOf(*map).FMouseBoxState, mbsIdle);
    }
}

TEST(GmMouse, MouseBoxEndsWhenTheControlLosesItsParent) {
    TCustomControl form(nullptr);
    auto map = MakeMap();
    map->SetParent(&form);
    TTestPump pump;
    pump.Events(*map, {Press(30, 20)});
    pump.Queue.push_back([&] { map->SetParent(nullptr); });
    pump.Events(*map, {Release(60, 40)});
    TBox b;
    EXPECT_FALSE(map->MouseBox(b.xLo, b.yLo, b.xHi, b.yHi));
    EXPECT_TRUE(b.Untouched());
    EXPECT_EQ(pump.Queue.size(), 1u) << "the release was never needed";
}

TEST(GmMouse, MouseBoxWithoutPumpEndsAtOnce) {
    Application().SetMessagePump(nullptr);
    auto map = MakeMap();
    TBox b;
    EXPECT_FALSE(map->MouseBox(b.xLo, b.yLo, b.xHi, b.yHi));
    EXPECT_TRUE(b.Untouched());
    EXPECT_EQ(map->MouseAction(), maPan);
    // Nothing is left armed: a press afterwards starts no box.
    Play(*map, {Press(30, 20), Drag(60, 40), Release(60, 40)});
    EXPECT_EQ(TGeoMapInspector::MouseOf(*map).FMouseBoxState, mbsIdle);
}

TEST(GmMouse, MouseBoxSurvivesTheControlsDestructionInsideThePump) {
    auto map = MakeMap();
    TGeoMap* raw = map.get();
    TTestPump pump;
    pump.Events(*raw, {Press(30, 20), Drag(60, 40)});
    pump.Queue.push_back([&] { map.reset(); });
    pump.Queue.push_back([] { ADD_FAILURE() << "the wait went on after the destruction"; });
    TBox b;
    EXPECT_FALSE(raw->MouseBox(b.xLo, b.yLo, b.xHi, b.yHi));
    EXPECT_TRUE(b.Untouched());
    EXPECT_EQ(map, nullptr);
}

} // namespace
} // namespace cartaris
