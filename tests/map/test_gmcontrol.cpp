// The map control's lifecycle, options, Assign/Clear, ResizeMap and the map image.
#include "GeoMapInspector.h"
#include "Nrv_geomap.h"
#include "Plt_files.h"
#include "Plt_imagefiles.h"

#include "../common/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace cartaris {

namespace {

using testing::TempDir;
using I = TGeoMapInspector;

// Counts the pictures the control draws.
class CountingMap : public TGeoMap {
public:
    using TGeoMap::TGeoMap;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TGeoMap::Paint();
    }
};

// A plain image of one colour (TBitmap is not copyable, hence the pointer).
std::unique_ptr<TBitmap> MakeImage(int32_t W, int32_t H, TColor Color = 0x336699) {
    auto bmp = std::make_unique<TBitmap>(W, H);
    bmp->Canvas().Brush().SetColor(Color);
    bmp->Canvas().FillRect(TRect{0, 0, W, H});
    return bmp;
}

TColor PixelAt(const TBitmap& Bmp, int32_t X, int32_t Y) {
    return PixelToColor(Bmp.ScanLine(Y)[X]);
}

TEST(GeoMapControl, NewControlDefaults) {
    TGeoMap map(nullptr);
    EXPECT_EQ(map.Width(), 500);
    EXPECT_EQ(map.Height(), 400);
    EXPECT_EQ(map.EmptyMsg(), "GeoMap: empty");
    EXPECT_EQ(map.Magnification(), 1.0);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.MouseAction(), maPan);
    EXPECT_TRUE(map.GetAllowPan());
    EXPECT_TRUE(map.AntiAlias());
    EXPECT_TRUE(map.ConfinePanToMapImage());
    EXPECT_EQ(map.CalibModel(), cmUndefined);
    EXPECT_EQ(map.GetUTMZone(), -1);
    EXPECT_EQ(map.FrameStyle(), frsSunken);
    EXPECT_EQ(map.ColorBackGnd(), 0xC0C0C0u);
    EXPECT_EQ(map.ColorGraticule(), 0xFF0000u);
    EXPECT_EQ(map.ColorCalibPoints(), 0x0000FFu);
    EXPECT_EQ(map.MouseTraceColor(), 0xFFFFFFu);
    EXPECT_TRUE(map.MouseTraceInvert());
    EXPECT_EQ(map.ShowGraticule(), sgNone);
    EXPECT_EQ(std::bit_cast<uint64_t>(map.CacheMagLimit()), 0x3FE5555555555555u);
    EXPECT_EQ(map.MapImgFile(), "");
    EXPECT_EQ(map.MapImgWidth(), 0);
    EXPECT_TRUE(map.GetClassVisibility(0));
    EXPECT_TRUE(map.GetClassVisibility(255));

    const TLandMark& lm = map.LandMarkDefault();
    EXPECT_EQ(lm.SymbolProps.Kind, lmCross);
    EXPECT_EQ(lm.SymbolProps.Size, 7);
    EXPECT_EQ(lm.SymbolProps.FGColor, 0xFF0000u);
    EXPECT_EQ(lm.SymbolProps.Length, 10);
    EXPECT_EQ(lm.Caption.FontName, "MS Sans Serif");
    EXPECT_EQ(lm.Caption.Size, 8);
    EXPECT_TRUE(lm.Caption.Transparent);
    EXPECT_EQ(lm.Caption.dy, 8);
    EXPECT_EQ(lm.Caption.HAlignment, taCenter);

    // One recorded view: the initial one.
    EXPECT_EQ(map.GetZoomStackEntry(0), (TgmZoomStackEntry{0, 0, 1.0}));
    EXPECT_TRUE(map.GetZoomStackEntry(-1).IsEmpty());
}

std::array<bool, 256> AllClasses(bool Visible) {
    std::array<bool, 256> a{};
    a.fill(Visible);
    return a;
}

I::Bitmap Picture(int32_t W, int32_t H, TColor Color, TPixelFormat Format) {
    I::Bitmap b(Format);
    b->Assign(*MakeImage(W, H, Color));
    b->SetPixelFormat(Format);
    return b;
}

// Every group as the documented defaults give it, each field written out.
TEST(GeoMapState, NewControlHoldsTheDocumentedDefaults) {
    TGeoMap map(nullptr);

    const I::Image image{.GrafBmp = {},
                         .FMapImgName = "",
                         .FMapImgWidth = 0,
                         .FMapImgHeight = 0,
                         .AuxBmp = I::Bitmap(pf15bit),
                         .FImgCache = I::Bitmap(pf15bit),
                         .FCacheMag = 0.0,
                         .FCacheAA = true,
                         .FCacheMagLimit = std::bit_cast<double>(0x3FE5555555555555u)};
    EXPECT_TRUE(I::ImageOf(map) == image);

    const TLandMark defaultLM{.Latitude = 0,
                              .Longitude = 0,
                              .Altitude = 0,
                              .ClassFlag = 0,
                              .Tag = 0,
                              .SymbolProps = {.Kind = lmCross,
                                              .Size = 7,
                                              .FGColor = 0xFF0000,
                                              .BGColor = 0xFFFFFF,
                                              .Transparent = false,
                                              .Direction = 0,
                                              .Length = 10},
                              .Caption = {.Text = {},
                                          .Size = 8,
                                          .FontName = "MS Sans Serif",
                                          .FontStyles = {},
                                          .FGColor = 0x000000,
                                          .BGColor = 0xFFFFFF,
                                          .Transparent = true,
                                          .dx = 0,
                                          .dy = 8,
                                          .Direction = 0,
                                          .HAlignment = taCenter,
                                          .VAlignment = vaTop},
                              .Identifier = {},
                              .Time = 0};
    const I::Marks marks{.FNumLandMarks = 0,
                         .FLandMarks = std::vector<TLandMark>(1000),
                         .FDefaultLM = defaultLM,
                         .FLMClassVisible = AllClasses(true),
                         .FLMRandSampleLimit = 20000,
                         .FHighLM = 0,
                         .FHighLMColFG = 0xFF0000,
                         .FHighLMColBG = 0x00FFFF,
                         .FHighLMTrans = false};
    EXPECT_TRUE(I::MarksOf(map) == marks);

    const I::Drawing drawing{.FColorBakGnd = 0xC0C0C0,
                             .FFrameStyle = frsSunken,
                             .FFrameColor = 0x000000,
                             .FColorGratLine = 0xFF0000,
                             .FColorGratPoints = 0x0000FF,
                             .FColBlackLine = 0x000000,
                             .FColGrayLine = 0x808080,
                             .FColWhiteLine = 0xFFFFFF,
                             .FEmptyMsg = "GeoMap: empty",
                             .FShowGrat = sgNone,
                             .FGratLineDist = 0,
                             .FUTMGridDist = 0,
                             .FAntiAlias = true,
                             .FSuppressPaint = false};
    EXPECT_TRUE(I::DrawingOf(map) == drawing);

    const I::Mouse mouse{.FMouseAction = maPan,
                         .FLButtonWasDown = false,
                         .FZoomState = zsIdle,
                         .FMouseBoxState = mbsIdle,
                         .FMouseBoxX1 = 0,
                         .FMouseBoxX2 = 0,
                         .FMouseBoxY1 = 0,
                         .FMouseBoxY2 = 0,
                         .FWindOldCornerX = 0,
                         .FWindOldCornerY = 0,
                         .FWindAnchorX = 0,
                         .FWindAnchorY = 0,
                         .FRubberBandOn = false,
                         .FSelectRectOn = false,
                         .FRubberBAnchorX = 0,
                         .FRubberBAnchorY = 0,
                         .FRubberBandOldX = 0,
                         .FRubberBandOldY = 0,
                         .FTopLeftXAnchor = 0,
                         .FTopLeftYAnchor = 0,
                         .MouseAnchorX = 0,
                         .MouseAnchorY = 0,
                         .FLastMClickPosX = 0,
                         .FLastMClickPosY = 0,
                         .FLastMMousePosX = 0,
                         .FLastMMousePosY = 0};
    EXPECT_TRUE(I::MouseOf(map) == mouse);

    const I::Trace trace{.FMTrace = std::vector<TColoredPoint>(5000),
                         .FNumMTrace = 0,
                         .FColorMTrace = 0xFFFFFF,
                         .FMTraceInvert = true};
    EXPECT_TRUE(I::TraceOf(map) == trace);

    // The ring holds the initial view; the next view goes to slot 2.
    I::View view{.FMagnify = 1.0,
                 .FTopLeft = {0, 0},
                 .FConfinePan = true,
                 .FZoomStack = {},
                 .FZStackPoi = 2};
    view.FZoomStack[1] = TgmZoomStackEntry{0, 0, 1.0};
    EXPECT_TRUE(I::ViewOf(map) == view);

    const I::Calib calib{.FCalibModel = cmUndefined,
                         .FCalibData = TCalibData{},
                         .FGratMat = TMatrix(5, 1),
                         .FEquRectSPPL = {},
                         .FEquRectPLSP = {},
                         .FCalParsPLSP = {},
                         .FCalParsSPPL = {},
                         .FMillercylPar = {},
                         .FConicPars = {},
                         .FBiQuadOops = {},
                         .FParaIpOops = {},
                         .FRestoreBiQuadOK = false,
                         .FRestoreParaIpOK = false,
                         .FCalDatName = ""};
    EXPECT_TRUE(I::CalibOf(map) == calib);
}

// Assign copies whole groups, so every field of a copied group arrives; the
// mouse trace is the one group it leaves alone.
TEST(GeoMapState, AssignCopiesEveryGroupButTheMouseTrace) {
    TGeoMap src(nullptr);
    I::ImageOf(src) = I::Image{.GrafBmp = Picture(12, 9, 0x00AA00, pf24bit),
                               .FMapImgName = "alps.jpg",
                               .FMapImgWidth = 12,
                               .FMapImgHeight = 9,
                               .AuxBmp = Picture(20, 10, 0x123456, pf15bit),
                               .FImgCache = Picture(6, 5, 0x654321, pf16bit),
                               .FCacheMag = 0.5,
                               .FCacheAA = false,
                               .FCacheMagLimit = 0.25};

    TLandMark lm{.Latitude = 47.5, .Longitude = 8.25, .Altitude = 400, .ClassFlag = 3, .Tag = 9};
    lm.SymbolProps.Kind = lmSpade;
    lm.Caption.Text = "Hut";
    lm.Identifier = "H1";
    lm.Time = 45000.5;
    I::Marks marks{.FNumLandMarks = 2,
                   .FLandMarks = std::vector<TLandMark>(1000),
                   .FDefaultLM = lm,
                   .FLMClassVisible = AllClasses(false),
                   .FLMRandSampleLimit = 5000,
                   .FHighLM = 2,
                   .FHighLMColFG = 0x010101,
                   .FHighLMColBG = 0x020202,
                   .FHighLMTrans = true};
    marks.FLandMarks[0] = lm;
    marks.FLandMarks[1].Tag = 77;
    I::MarksOf(src) = marks;

    I::DrawingOf(src) = I::Drawing{.FColorBakGnd = 1,
                                   .FFrameStyle = frsDouble,
                                   .FFrameColor = 2,
                                   .FColorGratLine = 3,
                                   .FColorGratPoints = 4,
                                   .FColBlackLine = 5,
                                   .FColGrayLine = 6,
                                   .FColWhiteLine = 7,
                                   .FEmptyMsg = "nothing",
                                   .FShowGrat = sgPointsAndUTMGrid,
                                   .FGratLineDist = 2.5,
                                   .FUTMGridDist = 1000,
                                   .FAntiAlias = false,
                                   .FSuppressPaint = true};

    I::MouseOf(src) = I::Mouse{.FMouseAction = maRubberBand,
                               .FLButtonWasDown = true,
                               .FZoomState = zsZoomWindow,
                               .FMouseBoxState = mbsDragging,
                               .FMouseBoxX1 = 1,
                               .FMouseBoxX2 = 2,
                               .FMouseBoxY1 = 3,
                               .FMouseBoxY2 = 4,
                               .FWindOldCornerX = 5,
                               .FWindOldCornerY = 6,
                               .FWindAnchorX = 7,
                               .FWindAnchorY = 8,
                               .FRubberBandOn = true,
                               .FSelectRectOn = true,
                               .FRubberBAnchorX = 9,
                               .FRubberBAnchorY = 10,
                               .FRubberBandOldX = 11,
                               .FRubberBandOldY = 12,
                               .FTopLeftXAnchor = 13,
                               .FTopLeftYAnchor = 14,
                               .MouseAnchorX = 15,
                               .MouseAnchorY = 16,
                               .FLastMClickPosX = 17,
                               .FLastMClickPosY = 18,
                               .FLastMMousePosX = 19,
                               .FLastMMousePosY = 20};

    I::View view{.FMagnify = 2.5,
                 .FTopLeft = {7, 8},
                 .FConfinePan = false,
                 .FZoomStack = {},
                 .FZStackPoi = 5};
    for (int32_t i = 1; i <= 16; ++i)
        view.FZoomStack[i] = TgmZoomStackEntry{i, -i, 0.5 * i};
    I::ViewOf(src) = view;

    I::Calib calib{.FCalibModel = cmUTM,
                   .FCalibData = {},
                   .FGratMat = TMatrix(5, 2),
                   .FEquRectSPPL = {},
                   .FEquRectPLSP = {},
                   .FCalParsPLSP = {},
                   .FCalParsSPPL = {},
                   .FMillercylPar = {},
                   .FConicPars = {},
                   .FBiQuadOops = {1, 2, 3, 4},
                   .FParaIpOops = {gtlParallel, 45.0, 1, {}},
                   .FRestoreBiQuadOK = true,
                   .FRestoreParaIpOK = true,
                   .FCalDatName = "alps.cal"};
    calib.FCalibData.Caption = "Alps";
    calib.FCalibData.NumCalQuads = 1;
    calib.FCalibData.CalQuads[200] = TCalQuad{5, 6, 7, 8}; // beyond the count: copied too
    calib.FCalibData.UTMZone = 32;
    calib.FGratMat.SetVal(3, 2, 1.5);
    calib.FEquRectSPPL[1] = 1;
    calib.FEquRectPLSP[6] = 2;
    calib.FCalParsPLSP[12] = 3;
    calib.FCalParsSPPL[7] = 4;
    calib.FMillercylPar[4] = 5;
    calib.FConicPars[3] = 6;
    I::CalibOf(src) = calib;

    I::TraceOf(src).FNumMTrace = 1;
    I::TraceOf(src).FMTrace[0] = TColoredPoint{1, 2, 0, 0x00FF00};
    TGeoMap dst(nullptr);
    I::TraceOf(dst).FNumMTrace = 2;
    I::TraceOf(dst).FColorMTrace = 0x0000FF;
    I::TraceOf(dst).FMTraceInvert = false;
    const I::Trace dstTrace = I::TraceOf(dst);

    dst.Assign(src);
    EXPECT_TRUE(I::ImageOf(dst) == I::ImageOf(src));
    EXPECT_TRUE(I::MarksOf(dst) == I::MarksOf(src));
    EXPECT_TRUE(I::DrawingOf(dst) == I::DrawingOf(src));
    EXPECT_TRUE(I::MouseOf(dst) == I::MouseOf(src));
    EXPECT_TRUE(I::ViewOf(dst) == I::ViewOf(src));
    EXPECT_TRUE(I::CalibOf(dst) == I::CalibOf(src));
    EXPECT_TRUE(I::TraceOf(dst) == dstTrace);

    // The bitmaps are copies, not shared: a change to the source's stays its own.
    I::ImageOf(src).GrafBmp->Canvas().SetPixels(0, 0, 0x0000FF);
    EXPECT_FALSE(I::ImageOf(dst) == I::ImageOf(src));
    EXPECT_EQ(PixelAt(dst.MapBitmap(), 0, 0), 0x00AA00u);
}

// The target's landmark storage is that of a list of the source's length,
// however far the source's storage grew.
TEST(GeoMapState, AssignSizesTheLandmarkStorageByTheCount) {
    const std::pair<int32_t, std::size_t> cases[] = {
        {0, 1000}, {1, 1000}, {1000, 1000}, {1001, 2000}, {2500, 3000}};
    for (auto [count, length] : cases) {
        TGeoMap src(nullptr);
        I::Marks& marks = I::MarksOf(src);
        marks.FLandMarks.resize(3000);
        for (int32_t k = 0; k < count; ++k)
            marks.FLandMarks[k].Tag = k + 1;
        marks.FNumLandMarks = count;

        TGeoMap dst(nullptr);
        dst.Assign(src);
        const I::Marks& copied = I::MarksOf(dst);
        EXPECT_EQ(copied.FNumLandMarks, count);
        ASSERT_EQ(copied.FLandMarks.size(), length) << count;
        EXPECT_TRUE(std::equal(marks.FLandMarks.begin(), marks.FLandMarks.begin() + count,
                               copied.FLandMarks.begin()))
            << count;
    }
}

TEST(GeoMapControl, SettersClampAndRepaintAsDocumented) {
    CountingMap map(nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
        int paints;
    };
    const Case cases[] = {
        {"colour, unchanged value", [&] { map.SetColorBakGnd(map.ColorBackGnd()); }, 1},
        {"frame colour", [&] { map.SetColorFrame(0x123456); }, 1},
        {"anti-alias", [&] { map.SetAntiAlias(true); }, 1},
        {"empty message", [&] { map.SetEmptyMsg("none"); }, 1},
        {"frame style unchanged", [&] { map.SetFrameStyle(frsSunken); }, 0},
        {"frame style changed", [&] { map.SetFrameStyle(frsFlat); }, 1},
        {"graticule unchanged", [&] { map.SetShowGrat(sgNone); }, 0},
        {"graticule changed", [&] { map.SetShowGrat(sgLines); }, 1},
        {"allow pan", [&] { map.SetAllowPan(false); }, 0},
        {"caption", [&] { map.SetMapCaption("Alps"); }, 0},
        {"class visibility", [&] { map.SetClassVisibility(7, false); }, 1},
        {"suppress on", [&] { map.SetSuppressPaint(true); }, 0},
        {"suppressed colour", [&] { map.SetColorGratLine(1); }, 1}, // Paint runs, draws nothing
        {"suppress off", [&] { map.SetSuppressPaint(false); }, 1},
        {"suppress off again", [&] { map.SetSuppressPaint(false); }, 0},
    };
    for (const Case& c : cases) {
        const int before = map.Paints;
        c.act();
        EXPECT_EQ(map.Paints - before, c.paints) << c.what;
    }
    EXPECT_EQ(map.GetMapCaption(), "Alps");
    EXPECT_FALSE(map.GetClassVisibility(7));

    const std::pair<double, double> dists[] = {{75, 60}, {-1, 0}, {2.5, 2.5}, {NAN, 0}};
    for (auto [in, out] : dists) {
        map.SetGratLineDist(in);
        EXPECT_EQ(map.GratLineDist(), out) << in;
    }
    const std::pair<int32_t, int32_t> grids[] = {{20000000, 10000000}, {-5, 0}, {1000, 1000}};
    for (auto [in, out] : grids) {
        map.SetUTMGridDist(in);
        EXPECT_EQ(map.UTMGridDist(), out) << in;
    }
}

TEST(GeoMapControl, AllowPanFollowsMouseAction) {
    TGeoMap map(nullptr);
    map.SetAllowPan(false);
    EXPECT_EQ(map.MouseAction(), maNone);
    EXPECT_FALSE(map.GetAllowPan());
    for (TMouseActMode m : {maPanHoriz, maZoomWindow, maRubberBand, maMouseTrace}) {
        map.SetMouseAction(m);
        EXPECT_FALSE(map.GetAllowPan()) << int(m);
    }
    map.SetAllowPan(true);
    EXPECT_EQ(map.MouseAction(), maPan);
}

TEST(GeoMapControl, ErrorsNameTheComponent) {
    TGeoMap map(nullptr);
    map.SetName("Map1");
    try {
        map.SetMapBitMap(*MakeImage(2000, 1501));
        FAIL() << "no error";
    } catch (const ENRVGeoMapError& e) {
        EXPECT_STREQ(e.what(), "Component \"Map1\": Cannot use map image, maximum of 3000000 "
                               "pixels exceeded (size of map is 2000 x 1501)");
    }
}

TEST(GeoMapControl, MapBitmapSizeLimit) {
    CountingMap map(nullptr);
    map.SetMapBitMap(*MakeImage(2000, 1500));
    EXPECT_EQ(map.MapImgFile(), "$unknown$");
    EXPECT_EQ(map.MapImgWidth(), 2000);
    EXPECT_EQ(map.MapImgHeight(), 1500);

    map.SetTopLeft(TPoint{40, 30});
    const int paints = map.Paints;
    EXPECT_THROW(map.SetMapBitMap(*MakeImage(2000, 1501)), ENRVGeoMapError);
    // The bitmap holds the refused image; name, size and view stay; no repaint.
    EXPECT_EQ(map.MapBitmap().Height(), 1501);
    EXPECT_EQ(map.MapImgHeight(), 1500);
    EXPECT_EQ(map.MapImgFile(), "$unknown$");
    EXPECT_EQ(map.TopLeft(), (TPoint{40, 30}));
    EXPECT_EQ(map.Paints, paints);

    // Handing the control its own bitmap is safe, and still refused.
    EXPECT_THROW(map.SetMapBitMap(map.MapBitmap()), ENRVGeoMapError);
    EXPECT_EQ(map.Paints, paints);
}

TEST(GeoMapControl, CanLoadMapImgNamesTheTypesSetMapImgNameLoads) {
    for (const char* name : {"a.jpg", "maps/A.JPEG", "x.Bmp", "/tmp/y.jpeg"})
        EXPECT_TRUE(TGeoMap::CanLoadMapImg(name)) << name;
    for (const char* name : {"map.png", "map.tif", "jpg", "maps.jpg/readme", "", "a.jpg.gz"})
        EXPECT_FALSE(TGeoMap::CanLoadMapImg(name)) << name;
}

TEST(GeoMapControl, MapImageFiles) {
    TempDir dir;
    MakeImage(30, 20, 0x0000FF)->SaveToFile(dir / "red.bmp");
    {
        TJPEGImage jpeg;
        jpeg.Assign(*MakeImage(64, 48, 0x00FF00));
        jpeg.SaveToFile(dir / "green.JPG");
    }
    dir.write("notes.txt", "no image");

    CountingMap map(nullptr);
    std::vector<TProgressStage> stages;
    map.OnDataLoading = [&](TObject*, TProgressStage s, uint8_t, bool, const TRect&,
                            const std::string&) { stages.push_back(s); };

    map.SetMapImgName(dir / "red.bmp");
    EXPECT_EQ(map.MapImgFile(), dir / "red.bmp");
    EXPECT_EQ(map.MapImgWidth(), 30);
    EXPECT_EQ(PixelAt(map.MapBitmap(), 5, 5), 0x0000FFu);
    EXPECT_FALSE(stages.empty());

    map.SetTopLeft(TPoint{3, 4});
    map.SetMapImgName(dir / "green.JPG"); // extension compared in lower case
    EXPECT_EQ(map.MapImgWidth(), 64);
    EXPECT_EQ(map.MapImgHeight(), 48);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));

    // Another extension loads nothing but takes the name.
    map.SetMapImgName(dir / "notes.txt");
    EXPECT_EQ(map.MapImgFile(), dir / "notes.txt");
    EXPECT_EQ(map.MapImgWidth(), 64);

    // A missing file drops name and size, the bitmap keeps its picture.
    const int paints = map.Paints;
    map.SetMapImgName(dir / "missing.jpg");
    EXPECT_EQ(map.MapImgFile(), "");
    EXPECT_EQ(map.MapImgWidth(), 0);
    EXPECT_EQ(map.MapBitmap().Width(), 64);
    EXPECT_EQ(map.Paints, paints + 1);

    // The request handler may point elsewhere; the control keeps the requested name.
    std::string asked;
    map.OnMapImageRequest = [&](TObject* Sender, std::string& FileName) {
        EXPECT_EQ(Sender, &map);
        asked = FileName;
        FileName = dir / "red.bmp";
    };
    map.SetMapImgName("map.bmp");
    EXPECT_EQ(asked, "map.bmp");
    EXPECT_EQ(map.MapImgFile(), "map.bmp");
    EXPECT_EQ(map.MapImgWidth(), 30);

    // A damaged file is the platform's error, and nothing changes.
    map.OnMapImageRequest = nullptr;
    const std::string bad = dir.write("bad.bmp", "BM not really");
    EXPECT_THROW(map.SetMapImgName(bad), EInOutError);
    EXPECT_EQ(map.MapImgFile(), "map.bmp");
}

// A JPEG above the limit is refused from its header, before it costs memory:
// a file of a few hundred bytes may declare 11000 x 11000 pixels.
TEST(GeoMapControl, OversizedJpegRefusedFromItsHeader) {
    TempDir dir;
    TMemoryStream small;
    {
        TJPEGImage jpeg;
        jpeg.Assign(*MakeImage(64, 48));
        jpeg.SaveToStream(small);
    }
    std::string bytes(reinterpret_cast<const char*>(small.Memory()),
                      static_cast<std::size_t>(small.Size()));
    const std::size_t sof = bytes.find("\xFF\xC0", 2); // the frame's height, then width
    ASSERT_NE(sof, std::string::npos);

    CountingMap map(nullptr);
    map.SetName("Map1");
    map.SetMapBitMap(*MakeImage(1000, 800, 0x0000FF));
    map.SetTopLeft(TPoint{40, 30});
    const int paints = map.Paints;
    for (const auto& [w, h] : {std::pair{2000, 1501}, std::pair{11000, 11000}}) {
        bytes[sof + 5] = static_cast<char>(h >> 8);
        bytes[sof + 6] = static_cast<char>(h);
        bytes[sof + 7] = static_cast<char>(w >> 8);
        bytes[sof + 8] = static_cast<char>(w);
        const std::string path = dir.write("big.jpg", bytes);
        try {
            map.SetMapImgName(path);
            ADD_FAILURE() << "no error";
        } catch (const ENRVGeoMapError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Component \"Map1\": Cannot use map image, maximum of 3000000 pixels "
                      "exceeded (size of map is " +
                          std::to_string(w) + " x " + std::to_string(h) + ")");
        }
        // Nothing changes: bitmap, name, size, view; no repaint.
        EXPECT_EQ(map.MapBitmap().Width(), 1000);
        EXPECT_EQ(PixelAt(map.MapBitmap(), 5, 5), 0x0000FFu);
        EXPECT_EQ(map.MapImgFile(), "$unknown$");
        EXPECT_EQ(map.MapImgWidth(), 1000);
        EXPECT_EQ(map.TopLeft(), (TPoint{40, 30}));
        EXPECT_EQ(map.Paints, paints);
    }
}

TEST(GeoMapControl, ClearKeepsImageAndView) {
    TGeoMap map(nullptr);
    map.SetMapBitMap(*MakeImage(100, 80));
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(50.0, 10.0, 0, 0);
    map.SetMapCaption("caption");
    map.SetTopLeft(TPoint{5, 6});
    map.Clear();
    EXPECT_EQ(map.CalibModel(), cmUndefined);
    EXPECT_EQ(map.CalibData().NumCalQuads, 0);
    EXPECT_EQ(map.GetMapCaption(), "");
    EXPECT_EQ(map.MapImgFile(), "");
    EXPECT_EQ(map.MapImgWidth(), 0);
    EXPECT_EQ(map.MapBitmap().Width(), 100);
    EXPECT_EQ(map.NumLandMarks(), 0);
    EXPECT_EQ(map.TopLeft(), (TPoint{5, 6}));
}

TEST(GeoMapControl, AssignCopiesStateButNotEventsOrTrace) {
    TGeoMap src(nullptr);
    src.SetMapBitMap(*MakeImage(120, 90, 0x00AA00));
    src.SetCalibModel(cmEquiRect);
    src.AddCalibPoint(50.0, 10.0, 0, 0);
    src.AddCalibPoint(50.0, 11.0, 100, 0);
    src.AddCalibPoint(49.0, 10.0, 0, 100);
    src.SetMapCaption("source");
    src.SetMagnification(2.0);
    src.SetTopLeft(TPoint{7, 8});
    src.SetColorBakGnd(0x010203);
    src.SetMouseTraceColor(0x00FF00);

    TGeoMap dst(nullptr);
    bool zoomed = false;
    dst.OnZoomPan = [&](TObject*) { zoomed = true; };
    dst.SetMouseTraceColor(0x0000FF);
    dst.SetBounds(1, 2, 300, 200);
    dst.Assign(src);

    EXPECT_EQ(dst.CalibModel(), cmEquiRect);
    EXPECT_EQ(dst.CalibData(), src.CalibData());
    EXPECT_EQ(dst.GetMapCaption(), "source");
    EXPECT_EQ(dst.Magnification(), 2.0);
    EXPECT_EQ(dst.TopLeft(), (TPoint{7, 8}));
    EXPECT_EQ(dst.ColorBackGnd(), 0x010203u);
    EXPECT_EQ(dst.MapImgFile(), "$unknown$");
    EXPECT_EQ(dst.MapBitmap().Width(), 120);
    EXPECT_EQ(PixelAt(dst.MapBitmap(), 3, 3), 0x00AA00u);
    for (int i = -15; i <= 0; ++i)
        EXPECT_EQ(dst.GetZoomStackEntry(i), src.GetZoomStackEntry(i));
    // The fitted parameters came along: conversions agree without a refit.
    bool v1 = false, v2 = false;
    EXPECT_DOUBLE_EQ(dst.CalcLatitude(50, 50, v1), src.CalcLatitude(50, 50, v2));
    EXPECT_TRUE(v1);

    // Not copied: events, mouse trace settings, placement.
    EXPECT_TRUE(static_cast<bool>(dst.OnZoomPan));
    EXPECT_EQ(dst.MouseTraceColor(), 0x0000FFu);
    EXPECT_EQ(dst.Width(), 300);
    EXPECT_FALSE(zoomed);

    // AssignTo gives the same; a foreign source is the framework's error.
    TGeoMap dst2(nullptr);
    src.AssignTo(dst2);
    EXPECT_EQ(dst2.CalibData(), src.CalibData());
    TBitmap notAMap;
    EXPECT_THROW(dst2.Assign(notAMap), EConvertError);
}

TEST(GeoMapControl, ResizeMapScalesImageAndCalibration) {
    TGeoMap map(nullptr);
    map.SetMapBitMap(*MakeImage(1001, 600));
    map.SetCalibModel(cmBiquadraticPn);
    const std::pair<int32_t, int32_t> pix[] = {{5, 7}, {1001, 600}, {3, 0},
                                               {0, 9}, {501, 301},  {999, 1}};
    double lat = 45;
    for (auto [x, y] : pix)
        map.AddCalibPoint(lat += 0.1, 7.0 + x / 1000.0, x, y);
    map.SetTopLeft(TPoint{50, 60});

    map.ResizeMap(0.5);
    EXPECT_EQ(map.MapBitmap().Width(), 500); // 500.5 halves to even
    EXPECT_EQ(map.MapBitmap().Height(), 300);
    EXPECT_EQ(map.MapImgWidth(), 500);
    EXPECT_EQ(map.MapImgHeight(), 300);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    const TCalibData& cal = map.CalibData();
    const std::pair<int32_t, int32_t> halved[] = {{2, 4}, {500, 300}, {2, 0},
                                                  {0, 4}, {250, 150}, {500, 0}};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(cal.CalQuads[i].MapX, halved[i - 1].first) << i;
        EXPECT_EQ(cal.CalQuads[i].MapY, halved[i - 1].second) << i;
    }

    // Factors that cannot make an image change nothing.
    for (double f : std::array<double, 5>{0.0, -1.0, NAN, INFINITY, 1e12}) {
        map.ResizeMap(f);
        EXPECT_EQ(map.MapImgWidth(), 500) << f;
    }
    map.ResizeMap(int32_t{1000}); // longer edge 500 -> 1000
    EXPECT_EQ(map.MapImgWidth(), 1000);
    EXPECT_EQ(map.MapImgHeight(), 600);

    TGeoMap empty(nullptr);
    empty.ResizeMap(int32_t{800}); // no image: nothing to scale
    EXPECT_EQ(empty.MapBitmap().Width(), 0);
}

// The host's hooks come between the map layers, and only over a map image.
TEST(GeoMapControl, PaintCallsTheRenderHooksOverAMapImage) {
    TGeoMap map(nullptr);
    map.SetBounds(0, 0, 60, 40);
    std::vector<std::string> calls;
    map.OnBeforeRenderData = [&](TObject* Sender, TCanvas& Canvas) {
        EXPECT_EQ(Sender, &map);
        // The image is drawn already.
        EXPECT_EQ(Canvas.Pixels(5, 5), 0x0000FFu);
        calls.push_back("before");
    };
    map.OnDataRendered = [&](TObject* Sender, TCanvas& Canvas) {
        EXPECT_EQ(Sender, &map);
        // Composed straight into the control's picture.
        EXPECT_EQ(&Canvas, &map.Canvas());
        calls.push_back("rendered");
    };
    map.Repaint();
    EXPECT_TRUE(calls.empty());

    map.SetMapBitMap(*MakeImage(20, 10, 0x0000FF));
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "rendered"}));
}

TEST(GeoMapControl, PaintShowsImageOrEmptyMessage) {
    TGeoMap map(nullptr);
    map.SetBounds(0, 0, 60, 40);
    map.SetColorBakGnd(0x808080);
    EXPECT_EQ(PixelAt(map.Surface(), 0, 0), 0x808080u);
    map.SetMapBitMap(*MakeImage(20, 10, 0x0000FF));
    map.SetMagnification(2.0);
    EXPECT_EQ(PixelAt(map.Surface(), 39, 19), 0x0000FFu);
    EXPECT_EQ(PixelAt(map.Surface(), 41, 21), 0x808080u);
}

} // namespace
} // namespace cartaris
