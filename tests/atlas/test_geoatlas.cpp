// The atlas: its register, the zoom choices, the buttons, the selector, the
// handlers on its map control and the outlines of the other maps.
#include "Nrv_geoatlas.h"

#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_host.h"

#include "../common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cartaris {

namespace {

using testing::TempDir;

// A box of latitudes and longitudes as image corners (TCorners order).
TCornerArray Box(double Top, double Left, double Bottom, double Right) {
    return {TCoords{Top, Left}, TCoords{Bottom, Left}, TCoords{Bottom, Right}, TCoords{Top, Right}};
}

struct MapFile {
    std::string File; // calibration file, relative to the folder
    std::string Caption;
    double Resolution;
    double Top, Left, Bottom, Right;
    int32_t Width = 200, Height = 100; // image pixels
};

// Writes an equirectangular calibration of the box and, beside it, a plain
// BMP image that the calibration names in lower case (as files written on
// case-insensitive systems do) while the file on disk keeps its case.
std::string WriteMap(const TempDir& Dir, const MapFile& M) {
    const std::string cal = Dir / M.File;
    std::filesystem::create_directories(std::filesystem::path(cal).parent_path());
    const std::string image = std::filesystem::path(M.File).stem().string() + ".BMP";
    TBitmap bmp(M.Width, M.Height);
    bmp.Canvas().Brush().SetColor(0x808080);
    bmp.Canvas().FillRect(Rect(0, 0, M.Width, M.Height));
    bmp.SaveToFile(ExtractFilePath(cal) + image);
    auto f = [](double v) { return std::to_string(v); };
    const std::string tl = f(M.Top) + "," + f(M.Left), bl = f(M.Bottom) + "," + f(M.Left);
    const std::string br = f(M.Bottom) + "," + f(M.Right), tr = f(M.Top) + "," + f(M.Right);
    const std::string w = std::to_string(M.Width), h = std::to_string(M.Height);
    Dir.write(M.File, "<?xml version=\"1.0\"?>\r\n\r\n"
                      "<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"m\" model=\"equirect\" map=\"" +
                          LowerCase(image) + "\" caption=\"" + M.Caption + "\">\r\n<corners>\r\n[" +
                          tl + "] [" + bl + "] [" + br + "] [" + tr +
                          "] \r\n</corners>\r\n<resolution>" + f(M.Resolution) +
                          "</resolution>\r\n<calquads npoints=\"4\">\r\n[" + tl + ",0,0] [" + bl +
                          ",0," + h + "] [" + br + "," + w + "," + h + "] [" + tr + "," + w +
                          ",0] \r\n</calquads>\r\n</geomap>\r\n");
    return cal;
}

// An atlas with a folder of maps, all around (45, 10): a world map of 1000 m
// per pixel (0.1 degree per image pixel), and finer maps of 500 and 100.
class AtlasWithMaps : public ::testing::Test {
protected:
    void SetUp() override {
        for (const MapFile& m : Sheets)
            Files.push_back(WriteMap(Dir, m));
        for (const std::string& f : Files)
            ASSERT_TRUE(Atlas.RegisterMap(f));
    }

    TempDir Dir;
    std::vector<MapFile> Sheets{{"Maps/World.xml", "World", 1000, 50, 0, 40, 20},
                                {"Maps/Region.xml", "Region", 500, 46, 8, 44, 12, 800, 400},
                                {"Maps/Local.xml", "", 100, 45.5, 9, 44.5, 11, 40, 20}};
    std::vector<std::string> Files;
    TGeoAtlas Atlas{nullptr};
};

TEST(GeoAtlas, ConstructionGeometryAndChildren) {
    TGeoAtlas atlas(nullptr);
    EXPECT_EQ(atlas.BoundsRect(), Rect(100, 50, 580, 370));
    EXPECT_FALSE(atlas.ControlStyle().Contains(csAcceptsControls));
    EXPECT_FALSE(atlas.ControlStyle().Contains(csSetCaption));
    EXPECT_TRUE(atlas.ControlStyle().Contains(csFramed));
    EXPECT_TRUE(atlas.ControlStyle().Contains(csOpaque));
    EXPECT_EQ(atlas.MapOutlineColor(), 0xFF0000u);
    EXPECT_TRUE(atlas.MapOutlineVisible());
    EXPECT_EQ(atlas.MinResDiff(), 10.0);
    EXPECT_EQ(atlas.NumRegMaps(), 0);
    EXPECT_EQ(atlas.CurrentMapIndex(), 0);

    EXPECT_EQ(atlas.CmdPanel().BoundsRect(), Rect(0, 0, 480, 33));
    EXPECT_EQ(atlas.CmdPanel().Align(), alTop);
    EXPECT_EQ(atlas.CurrentMap().BoundsRect(), Rect(0, 33, 480, 320));
    EXPECT_EQ(atlas.CurrentMap().Align(), alClient);
    EXPECT_EQ(atlas.CurrentMap().Parent(), &atlas);

    TSpeedButton& p = atlas.PointerButton();
    TSpeedButton& z = atlas.ZoomButton();
    EXPECT_EQ(p.BoundsRect(), Rect(3, 3, 29, 29));
    EXPECT_EQ(z.BoundsRect(), Rect(32, 3, 58, 29));
    for (TSpeedButton* b : {&p, &z}) {
        EXPECT_EQ(b->Parent(), &atlas.CmdPanel());
        EXPECT_TRUE(b->Flat());
        EXPECT_EQ(b->GroupIndex(), 999);
        EXPECT_EQ(b->NumGlyphs(), 2);
        EXPECT_EQ(b->Glyph().Width(), 40);
        EXPECT_EQ(b->Glyph().Height(), 20);
    }
    EXPECT_TRUE(p.Down());
    EXPECT_FALSE(z.Down());
    EXPECT_NE(p.Glyph().ScanLine(10)[5], z.Glyph().ScanLine(10)[5]); // different pictures

    TComboBox& s = atlas.MapSelector();
    EXPECT_EQ(s.Parent(), &atlas.CmdPanel());
    EXPECT_EQ(s.Left(), 68);
    EXPECT_EQ(s.Top(), 5);
    EXPECT_EQ(s.Width(), 300);
    EXPECT_EQ(s.Style(), csDropDownList);

    EXPECT_EQ(Screen().Cursors(crGeoZoom).HotSpot, Point(6, 6));
    EXPECT_EQ(Screen().Cursors(crGeoHand).HotSpot, Point(0, 0));
    EXPECT_EQ(Screen().Cursors(crGeoZoom).Image.Width, 32);

    // The empty message comes with the window.
    EXPECT_NE(atlas.CurrentMap().EmptyMsg(), "TGeoAtlas: Empty");
    atlas.HandleNeeded();
    EXPECT_EQ(atlas.CurrentMap().EmptyMsg(), "TGeoAtlas: Empty");

    atlas.SetCPnlVis(false);
    EXPECT_FALSE(atlas.GetCPnlVis());
    EXPECT_EQ(atlas.CurrentMap().BoundsRect(), Rect(0, 0, 480, 320));
}

TEST(GeoAtlas, OwnedByAnOwnerAndFreedWithIt) {
    TComponent owner(nullptr);
    auto* atlas = new TGeoAtlas(&owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(atlas->ComponentCount(), 5); // panel, two buttons, selector, map
}

// --- Register ------------------------------------------------------------------

TEST_F(AtlasWithMaps, RegisterStoresLowerCaseNamesAndListsCaptions) {
    ASSERT_EQ(Atlas.NumRegMaps(), 3);
    const TMapDefinition world = Atlas.GetMapDef(1);
    EXPECT_EQ(world.MapFName, LowerCase(Files[0]));
    EXPECT_EQ(world.Caption, "World");
    EXPECT_EQ(world.Resolution, 1000);
    EXPECT_EQ(world.Corners, Box(50, 0, 40, 20));
    EXPECT_EQ(Atlas.Maps(2).Caption, "Region");

    const TComboBox& s = Atlas.MapSelector();
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"World", "Region", LowerCase(Files[2])}));
    EXPECT_EQ(s.ItemIndex(), -1);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 0);
    EXPECT_TRUE(Atlas.CurrentMap().MapImgFile().empty()); // registering loads nothing
}

TEST_F(AtlasWithMaps, SameFileInAnotherCaseUpdatesItsEntry) {
    Atlas.SelectMap(2);
    WriteMap(Dir, {"Maps/World.xml", "World, revised", 900, 50, 0, 40, 20});
    std::string shouted = Files[0];
    shouted.replace(shouted.size() - 14, 14, "MAPS/WORLD.XML");
    ASSERT_TRUE(Atlas.RegisterMap(shouted));
    EXPECT_EQ(Atlas.NumRegMaps(), 3);
    EXPECT_EQ(Atlas.GetMapDef(1).Caption, "World, revised");
    EXPECT_EQ(Atlas.GetMapDef(1).Resolution, 900);
    EXPECT_EQ(Atlas.MapSelector().Items()[0], "World, revised");
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), -1); // the list is rebuilt without a choice
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2);
}

TEST_F(AtlasWithMaps, UnreadableFilesAreRefusedWithoutChange) {
    const TMapDefinition before = Atlas.GetMapDef(1);
    EXPECT_FALSE(Atlas.RegisterMap(Dir / "maps/none.xml"));
    EXPECT_FALSE(Atlas.RegisterMap(Dir.write("empty.xml", "<geomap id=\"x\">\r\n")));
    EXPECT_FALSE(Atlas.RegisterMap(""));
    EXPECT_EQ(Atlas.NumRegMaps(), 3);
    EXPECT_EQ(Atlas.GetMapDef(1), before);
    EXPECT_EQ(Atlas.MapSelector().Items().size(), 3u);
}

TEST(GeoAtlas, RegisterHoldsTwoHundredMapsAndRefusesTheNext) {
    TempDir dir;
    TGeoAtlas atlas(nullptr);
    for (int i = 1; i <= TGeoAtlas::MaxRegMaps; ++i)
        ASSERT_TRUE(atlas.RegisterMap(
            WriteMap(dir, {"m" + std::to_string(i) + ".xml", "", 10.0 * i, 50, 0, 40, 20, 4, 2})));
    const std::string extra = WriteMap(dir, {"extra.xml", "Extra", 5, 50, 0, 40, 20, 4, 2});
    EXPECT_FALSE(atlas.RegisterMap(extra));
    EXPECT_EQ(atlas.NumRegMaps(), 200);
    EXPECT_EQ(atlas.MapSelector().Items().size(), 200u);
    EXPECT_EQ(atlas.GetMapDef(200).Resolution, 2000);
    // A file already registered is still updated.
    WriteMap(dir, {"m7.xml", "Seven", 70, 50, 0, 40, 20, 4, 2});
    EXPECT_TRUE(atlas.RegisterMap(dir / "m7.xml"));
    EXPECT_EQ(atlas.GetMapDef(7).Caption, "Seven");

    EXPECT_EQ(atlas.GetMapDef(201), TMapDefinition{});
    EXPECT_EQ(atlas.GetMapDef(0), TMapDefinition{});
    EXPECT_EQ(atlas.GetMapDef(-5), TMapDefinition{});
}

TEST_F(AtlasWithMaps, UnregisterShiftsEntriesAndKeepsTheSelection) {
    // Outside 1..NumRegMaps nothing happens.
    for (int32_t ix : {0, 4, -1}) {
        Atlas.UnregisterMap(ix);
        EXPECT_EQ(Atlas.NumRegMaps(), 3);
    }

    // Removing an entry before the selected one: the selection and the
    // current map index follow their map.
    ASSERT_TRUE(Atlas.SelectMap(3));
    Atlas.UnregisterMap(1);
    EXPECT_EQ(Atlas.NumRegMaps(), 2);
    EXPECT_EQ(Atlas.GetMapDef(1).Caption, "Region");
    EXPECT_EQ(Atlas.GetMapDef(3).Caption, ""); // the former last slot keeps its content
    EXPECT_EQ(Atlas.GetMapDef(3).MapFName, LowerCase(Files[2]));
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), 1);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2);

    // Removing the selected entry selects the one that moved into its place.
    ASSERT_TRUE(Atlas.SelectMap(1));
    Atlas.UnregisterMap(1);
    EXPECT_EQ(Atlas.NumRegMaps(), 1);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), 0);
    EXPECT_EQ(Atlas.CurrentMap().CalibData().Resolution, 100);

    // Removing the selected last entry leaves nothing to select.
    Atlas.UnregisterMap(1);
    EXPECT_EQ(Atlas.NumRegMaps(), 0);
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), -1);
    EXPECT_TRUE(Atlas.MapSelector().Items().empty());
}

TEST_F(AtlasWithMaps, SelectMapLoadsQuadCalibrationsAndChoosesThem) {
    EXPECT_TRUE(Atlas.SelectMap(2));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2);
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), 1);
    EXPECT_EQ(Atlas.CurrentMap().CalibData().Caption, "Region");
    EXPECT_EQ(Atlas.CurrentMap().CalibModel(), cmEquiRect);
    // The image named in lower case was found beside the calibration file.
    EXPECT_EQ(Atlas.CurrentMap().MapImgWidth(), 800);

    EXPECT_FALSE(Atlas.SelectMap(0));
    EXPECT_FALSE(Atlas.SelectMap(4));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2);

    // A file gone since registration: false, but it is the current index.
    std::filesystem::remove(Files[0]);
    EXPECT_FALSE(Atlas.SelectMap(1));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), 1);
}

// --- Zoom choices --------------------------------------------------------------

TEST(GeoAtlasZoomChoice, PicksByResolutionAmongMapsAtThePosition) {
    const TCornerArray around = Box(50, 0, 40, 20);
    const std::vector<TMapDefinition> maps{{"a", "", 100, around},
                                           {"b", "", 50, around},
                                           {"c", "", 20, around},
                                           {"d", "", 5, around},
                                           {"e", "", 50, around}, // equal: the first wins
                                           {"f", "", 60, Box(30, 0, 20, 20)}};
    struct Case {
        bool In;
        double Current, MinResDiff;
        int32_t Expected;
    };
    const Case cases[] = {
        {true, 100, 10, 2},  // 50 is 50 % finer
        {true, 100, 60, 3},  // 50 is not 60 % finer: 20
        {true, 100, 94, 4},  // only 5 is 94 % finer
        {true, 100, 95, 0},  //   and no map is more than 95 % finer
        {true, 55, 10, 3},   // 50 is less than 10 % finer
        {true, 5, 10, 0},    // nothing finer than the finest
        {true, 0, 10, 0},    // without a resolution of its own
        {false, 20, 10, 2},  // zoom out from 20: 50
        {false, 50, 10, 1},  // from 50: 100, not the equal 50
        {false, 100, 10, 0}, // nothing coarser than the coarsest
        {false, 0, 10, 4},   // from nothing: the finest
    };
    for (const Case& c : cases) {
        const int32_t got = c.In ? ZoomInChoice(maps, 45, 10, c.Current, c.MinResDiff)
                                 : ZoomOutChoice(maps, 45, 10, c.Current);
        EXPECT_EQ(got, c.Expected)
            << (c.In ? "in" : "out") << " from " << c.Current << " with " << c.MinResDiff;
    }
    // Outside every map, and on an edge (not strictly inside).
    EXPECT_EQ(ZoomInChoice(maps, 10, 10, 100, 10), 0);
    EXPECT_EQ(ZoomOutChoice(maps, 10, 10, 5), 0);
    EXPECT_EQ(ZoomInChoice(maps, 50, 10, 100, 10), 0);
    // Map f alone covers (25, 10).
    EXPECT_EQ(ZoomInChoice(maps, 25, 10, 100, 10), 6);
    EXPECT_EQ(ZoomInChoice({}, 45, 10, 100, 10), 0);
}

TEST_F(AtlasWithMaps, ZoomInAndOutSwitchMapsAndCentreThePosition) {
    ASSERT_TRUE(Atlas.SelectMap(1));
    EXPECT_TRUE(Atlas.ZoomIn(45, 10, 1000));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2); // 500 is the coarsest finer map
    EXPECT_EQ(Atlas.MapSelector().ItemIndex(), 1);
    TGeoMap& map = Atlas.CurrentMap();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(map.CalcPixelCoords(45, 10, x, y));
    const TPoint c = map.MapImageToControl(Point(x, y));
    EXPECT_NEAR(c.X, map.Width() / 2, 1);
    EXPECT_NEAR(c.Y, map.Height() / 2, 1);

    EXPECT_TRUE(Atlas.ZoomOut(45, 10, 500));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);

    // Outside every map nothing changes.
    EXPECT_FALSE(Atlas.ZoomIn(10, 10, 1000));
    EXPECT_FALSE(Atlas.ZoomOut(10, 10, 100));
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);
    EXPECT_EQ(map.CalibData().Caption, "World");
}

// --- Buttons and mouse ---------------------------------------------------------

TEST(GeoAtlas, ButtonsAreExclusiveAndSetCursorAndPanning) {
    TGeoAtlas atlas(nullptr);
    int zoomClicks = 0, pointerClicks = 0, atlasClicks = 0;
    atlas.OnZoomButClick = [&](TObject* s) { zoomClicks += s == &atlas; };
    atlas.OnPointerButClick = [&](TObject* s) { pointerClicks += s == &atlas; };
    atlas.OnClick = [&](TObject*) { ++atlasClicks; };

    // The zoom button clicked with the mouse.
    atlas.ZoomButton().HostMouseDown(mbLeft, {}, 5, 5);
    atlas.ZoomButton().HostMouseUp(mbLeft, {}, 5, 5);
    EXPECT_TRUE(atlas.ZoomButton().Down());
    EXPECT_FALSE(atlas.PointerButton().Down());
    EXPECT_EQ(atlas.Cursor(), crGeoZoom);
    EXPECT_FALSE(atlas.CurrentMap().GetAllowPan());
    EXPECT_EQ(atlas.CurrentMap().MouseAction(), maNone);
    EXPECT_EQ(zoomClicks, 1);
    EXPECT_EQ(atlasClicks, 1);

    // The pointer button clicked through the host's widget.
    atlas.PointerButton().UserClick();
    EXPECT_TRUE(atlas.PointerButton().Down());
    EXPECT_FALSE(atlas.ZoomButton().Down());
    EXPECT_EQ(atlas.Cursor(), crHandPoint);
    EXPECT_EQ(atlas.CurrentMap().MouseAction(), maPan);
    EXPECT_EQ(pointerClicks, 1);
    EXPECT_EQ(atlasClicks, 2);

    // A click on the button already down stays down and reports again.
    atlas.PointerButton().UserClick();
    EXPECT_TRUE(atlas.PointerButton().Down());
    EXPECT_EQ(pointerClicks, 2);
    EXPECT_EQ(zoomClicks, 1);
}

TEST_F(AtlasWithMaps, ZoomButtonDownMakesClicksSwitchMaps) {
    ASSERT_TRUE(Atlas.SelectMap(1));
    std::vector<TPoint> downs;
    std::vector<int32_t> mapAtDown; // the atlas reports the press before it zooms
    int ups = 0, moves = 0, clicks = 0, dblClicks = 0;
    Atlas.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
        downs.push_back(Point(X, Y));
        mapAtDown.push_back(Atlas.CurrentMapIndex());
    };
    Atlas.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++ups; };
    Atlas.OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++moves; };
    Atlas.OnClick = [&](TObject*) { ++clicks; };
    Atlas.OnDblClick = [&](TObject*) { ++dblClicks; };
    TGeoMap& map = Atlas.CurrentMap();

    // With the pointer button down a press only reports.
    map.HostMouseDown(mbLeft, {}, 10, 10);
    map.HostMouseUp(mbLeft, {}, 10, 10);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);
    EXPECT_EQ(downs, std::vector<TPoint>{Point(10, 10)});
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);
    downs.clear();
    mapAtDown.clear();
    ups = clicks = 0;

    Atlas.ZoomButton().UserClick();
    clicks = 0;
    auto controlPixel = [&](double Lat, double Long) {
        int32_t x = 0, y = 0;
        EXPECT_TRUE(map.CalcPixelCoords(Lat, Long, x, y));
        return map.MapImageToControl(Point(x, y));
    };
    const TPoint p = controlPixel(45, 10);
    map.HostMouseDown(mbLeft, {}, p.X, p.Y);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2); // 1000 -> 500
    map.HostMouseMove({}, p.X, p.Y);
    map.HostMouseUp(mbLeft, {}, p.X, p.Y);
    EXPECT_EQ(downs, std::vector<TPoint>{p});
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(clicks, 1);

    // A middle (or right) press zooms out.
    const TPoint q = controlPixel(45, 10);
    map.HostMouseDown(mbMiddle, {}, q.X, q.Y);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 1);
    EXPECT_EQ(mapAtDown, (std::vector<int32_t>{1, 2}));
    map.HostMouseUp(mbMiddle, {}, q.X, q.Y);
    map.HostDblClick(mbLeft, {}, 1, 1);
    EXPECT_EQ(dblClicks, 1);
}

// --- Selector ----------------------------------------------------------------------

TEST_F(AtlasWithMaps, SelectorChoiceLoadsTheMapAndReports) {
    int changes = 0;
    Atlas.OnCBoxMapsChange = [&](TObject* s) { changes += s == &Atlas; };
    ASSERT_TRUE(Atlas.MapSelector().UserSelect(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 2);
    EXPECT_EQ(Atlas.CurrentMap().CalibData().Caption, "Region");

    // Reported also when the map cannot be loaded.
    std::filesystem::remove(Files[2]);
    ASSERT_TRUE(Atlas.MapSelector().UserSelect(2));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 3);
    EXPECT_EQ(Atlas.CurrentMap().CalibData().Caption, "Region");

    // Choosing by program is no user choice.
    Atlas.MapSelector().SetItemIndex(0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Atlas.CurrentMapIndex(), 3);
}

// --- Map image request ---------------------------------------------------------------

TEST_F(AtlasWithMaps, ImagesAreLookedForBesideTheCalibrationFile) {
    std::string name = "/elsewhere/pics/world.bmp";
    Atlas.CurrentMap().OnMapImageRequest(&Atlas.CurrentMap(), name);
    EXPECT_EQ(name, "/elsewhere/pics/world.bmp"); // no map selected yet: unchanged

    Atlas.SelectMap(1);
    name = "/elsewhere/pics/world.bmp";
    Atlas.CurrentMap().OnMapImageRequest(&Atlas.CurrentMap(), name);
    EXPECT_EQ(name, ExtractFilePath(Files[0]) + "world.bmp"); // the folder as spelt on disk
}

// --- Outlines ----------------------------------------------------------------------

TColor PixelAt(TGeoMap& Map, int32_t X, int32_t Y) {
    return PixelToColor(Map.Surface().ScanLine(Y)[X]);
}

TEST_F(AtlasWithMaps, OutlinesOfTheOtherMapsAtTheirCorners) {
    ASSERT_TRUE(Atlas.SelectMap(1));
    TGeoMap& map = Atlas.CurrentMap();
    map.Repaint();
    // Region (46..44 N, 8..12 E) lies at image pixels (80, 40)-(120, 60) of the
    // world map, which is shown from its top-left pixel at magnification 1.
    ASSERT_EQ(map.TopLeft(), Point(0, 0));
    ASSERT_EQ(map.Magnification(), 1.0);
    for (TPoint p : {Point(100, 40), Point(80, 50), Point(100, 60), Point(120, 50)})
        EXPECT_EQ(PixelAt(map, p.X, p.Y), 0xFF0000u) << p.X << "," << p.Y;
    // Local (45.5..44.5 N, 9..11 E): (90, 45)-(110, 55).
    for (TPoint p : {Point(100, 45), Point(90, 50), Point(100, 55), Point(110, 50)})
        EXPECT_EQ(PixelAt(map, p.X, p.Y), 0xFF0000u) << p.X << "," << p.Y;
    EXPECT_EQ(PixelAt(map, 100, 50), 0x808080u); // inside: the image
    EXPECT_EQ(PixelAt(map, 199, 50), 0x808080u); // the current map has no outline

    Atlas.SetMapOLColor(0x0000FF);
    EXPECT_EQ(PixelAt(map, 100, 40), 0x0000FFu);
    Atlas.SetMapOLVisible(false);
    EXPECT_EQ(PixelAt(map, 100, 40), 0x808080u);
}

TEST_F(AtlasWithMaps, OutlineStartsAtTheFirstCornerThatConverts) {
    // A map whose top-right corner no pixel of the world map can show (the
    // pixel would not be finite): its outline starts at the top-left corner
    // instead of joining the pen's last position, the end of the previous
    // outline (Local's top-right corner, (110, 45)).
    const std::string odd = WriteMap(Dir, {"odd.xml", "Odd", 700, 44, 2, 42, 6});
    std::string text = TempDir::read(odd);
    const std::string tr = "44.000000,6.000000] \r\n</corners>";
    text.replace(text.find(tr), tr.size(), "1e308,6] \r\n</corners>");
    Dir.write("odd.xml", text);
    ASSERT_TRUE(Atlas.RegisterMap(odd));
    ASSERT_TRUE(Atlas.SelectMap(1));
    TGeoMap& map = Atlas.CurrentMap();
    map.Repaint();
    // Odd lies at (20, 60)-(60, 80): left and bottom edges drawn, top edge not.
    EXPECT_EQ(PixelAt(map, 20, 70), 0xFF0000u);
    EXPECT_EQ(PixelAt(map, 40, 80), 0xFF0000u);
    EXPECT_EQ(PixelAt(map, 40, 60), 0x808080u);
    for (int32_t y : {52, 53})
        EXPECT_EQ(PixelAt(map, 65, y), 0x808080u) << y;
}

} // namespace

} // namespace cartaris
