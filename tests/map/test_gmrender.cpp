// The composition of the map control's view: image cache, landmark layer
// (thinning, events, captions), highlight, mouse trace, frame, the clipboard
// copy, and golden pictures of whole scenes.
//
// The golden pictures scene_*.png in tests/fixtures/map/render/ are made by
// this test: run it with CARTARIS_UPDATE_GOLDEN=1 to write them anew, then
// look at them.
#include "GeoMapInspector.h"
#include "GoldenImage.h"
#include "MapTestImage.h"
#include "Nrv_geomap.h"
#include "Nrv_math1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cartaris {

namespace {

using Inspect = TGeoMapInspector;

constexpr int32_t kW = 200; // the control
constexpr int32_t kH = 150;

TColor Pix(const TBitmap& B, int32_t X, int32_t Y) {
    return PixelToColor(B.ScanLine(Y)[X]);
}

// A kW x kH control over a W x H image of 20°W..20°E, 15°N..15°S
// (equirectangular, 10 pixels a degree for 400 x 300), at magnification 1.
std::unique_ptr<TGeoMap> MakeMap(int32_t W = 400, int32_t H = 300) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, kW, kH);
    map->SetMapBitMap(*TestImage(W, H));
    map->SetCalibModel(cmEquiRect);
    map->AddCalibPoint(15.0, -20.0, 0, 0);
    map->AddCalibPoint(15.0, 20.0, W, 0);
    map->AddCalibPoint(-15.0, -20.0, 0, H);
    return map;
}

// Adds LM at (Lat, Long) with all its fields; painting is left as it is.
void AddMark(TGeoMap& Map, double Lat, double Long, TLandMark LM) {
    Map.AddLandMark(Lat, Long, 0.0);
    LM.Latitude = Lat;
    LM.Longitude = Long;
    Map.SetLandMarkData(Map.NumLandMarks(), LM);
}

TLandMark Mark(TLandMarkElement Kind, int32_t Tag, TColor FG = 0x0000FF, TColor BG = 0xFFFF00) {
    TLandMark lm;
    lm.Tag = Tag;
    lm.SymbolProps = {.Kind = Kind,
                      .Size = 5,
                      .FGColor = FG,
                      .BGColor = BG,
                      .Transparent = false,
                      .Direction = 30,
                      .Length = 12};
    return lm;
}

void SetTrace(TGeoMap& Map, const std::vector<TColoredPoint>& Points) {
    Inspect::Trace& t = Inspect::TraceOf(Map);
    std::copy(Points.begin(), Points.end(), t.FMTrace.begin());
    t.FNumMTrace = static_cast<int32_t>(Points.size());
}

// ---------------------------------------------------------------------------
// Image cache

TEST(RenderImageCache, BuiltAtTheRoundedScaledSizeAndKeptWhilePanning) {
    auto map = MakeMap(401, 303);
    map->SetMagnification(0.5);
    map->SetTopLeft(TPoint{40, 20});
    map->SetSuppressPaint(false);
    const Inspect::Image& img = Inspect::ImageOf(*map);
    TBitmap& cache = *Inspect::ImageOf(*map).FImgCache;
    // Halves to even: 200.5 -> 200, 151.5 -> 152.
    EXPECT_EQ(img.FCacheMag, 0.5);
    EXPECT_EQ(cache.Width(), 200);
    EXPECT_EQ(cache.Height(), 152);
    EXPECT_TRUE(img.FCacheAA);
    // A 1:1 copy from the cache at (Rnd(40 * 0.5), Rnd(20 * 0.5)).
    EXPECT_EQ(Pix(map->Surface(), 50, 60), Pix(cache, 70, 70));
    EXPECT_EQ(Pix(map->Surface(), 150, 100), Pix(cache, 170, 110));
    // Panning copies again from the same cache: a mark put into it shows.
    cache.Canvas().SetPixels(120, 60, 0xFF00FF);
    map->SetTopLeft(TPoint{60, 30});
    EXPECT_EQ(Pix(map->Surface(), 120 - 30, 60 - 15), 0xFF00FFu);
    // Another scaling mode rebuilds it.
    map->SetAntiAlias(false);
    EXPECT_FALSE(img.FCacheAA);
    EXPECT_NE(Pix(map->Surface(), 90, 45), 0xFF00FFu);
    // So does another magnification below the limit.
    map->SetMagnification(0.25);
    EXPECT_EQ(img.FCacheMag, 0.25);
    EXPECT_EQ(cache.Width(), 100); // Rnd(100.25)
    EXPECT_EQ(cache.Height(), 76); // Rnd(75.75)
}

TEST(RenderImageCache, AtOrAboveTheLimitTheVisiblePartIsScaledDirectly) {
    auto map = MakeMap();
    map->SetAntiAlias(false);
    map->SetTopLeft(TPoint{30, 40});
    map->SetSuppressPaint(false);
    const Inspect::Image& img = Inspect::ImageOf(*map);
    EXPECT_EQ(img.FCacheMag, 0.0);
    EXPECT_TRUE(img.FImgCache->Empty());
    const TBitmap& image = map->MapBitmap();
    for (const TPoint p : {TPoint{2, 2}, TPoint{100, 70}, TPoint{197, 147}})
        EXPECT_EQ(Pix(map->Surface(), p.X, p.Y), Pix(image, p.X + 30, p.Y + 40));
    // A limit lowered to 0.4 leaves 0.5 to direct scaling of the image's
    // (30, 40) to (Rnd(200 / 0.5 + 30), Rnd(150 / 0.5 + 40)).
    map->SetCacheMagLimit(0.4);
    map->SetMagnification(0.5);
    EXPECT_EQ(img.FCacheMag, 0.0);
    TBitmap want(kW, kH);
    want.Canvas().Brush().SetColor(map->ColorBackGnd());
    want.Canvas().FillRect(TRect{0, 0, kW, kH});
    StretchBlt(want, TRect{0, 0, kW, kH}, image, TRect{30, 40, 430, 340}, COLORONCOLOR);
    for (int32_t y = 2; y < kH - 2; ++y)
        for (int32_t x = 2; x < kW - 2; ++x)
            ASSERT_EQ(Pix(map->Surface(), x, y), Pix(want, x, y)) << x << ',' << y;
}

TEST(RenderImageCache, AuxBitmapGrowsAndNeverShrinks) {
    auto map = MakeMap();
    map->SetSuppressPaint(false);
    map->SetBounds(0, 0, 900, 700);
    map->ConstructInternalMapImg();
    map->SetBounds(0, 0, 120, 80);
    map->ConstructInternalMapImg();
    const TBitmap& aux = *Inspect::ImageOf(*map).AuxBmp;
    EXPECT_GE(aux.Width(), 900);
    EXPECT_GE(aux.Height(), 700);
    EXPECT_EQ(map->Surface().Width(), 120);
}

// The background is filled only around the image: whatever the view, no
// pixel of the previous composition may survive (poisoned here).
TEST(RenderImageCache, EveryPixelIsImageOrBackground) {
    constexpr uint32_t poison = 0xFF12AB34u; // not a colour of the test image
    const struct {
        double Mag, Limit;
        TPoint TopLeft;
    } views[] = {
        {1.0, 1.0, {-37, -23}},   {1.0, 1.0, {250, 170}},    {0.5, 1.0, {-90, -11}},
        {0.5, 1.0, {500, 330}},   {0.5, 0.4, {150, 100}},    {3.7, 1.0, {370, 280}},
        {3.7, 1.0, {-20, -13}},   {0.013, 1.0, {-100, -50}}, {0.26, 0.2, {-333, -111}},
        {1.0, 1.0, {5000, 5000}}, {2.0, 1.0, {-5000, 3}},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.Mag);
        SCOPED_TRACE(v.TopLeft.X);
        auto map = MakeMap(401, 303);
        map->SetConfinePan(false);
        map->SetCacheMagLimit(v.Limit);
        map->SetMagnification(v.Mag);
        map->SetTopLeft(v.TopLeft);
        TBitmap& surface = map->Canvas().Bitmap();
        for (int32_t y = 0; y < kH; ++y)
            std::fill_n(surface.ScanLine(y), kW, poison);
        map->SetSuppressPaint(false);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                ASSERT_NE(map->Surface().ScanLine(y)[x], poison) << x << ',' << y;
    }
}

// ---------------------------------------------------------------------------
// Properties that steer drawing

TEST(RenderProperties, SettersClampOrIgnore) {
    auto map = MakeMap();
    map->SetSuppressPaint(false);
    const struct {
        double In, Out;
    } limits[] = {{-1.0, 0.0}, {0.5, 0.5}, {0.9, 2.0 / 3.0}, {NAN, 2.0 / 3.0}};
    for (const auto& c : limits) {
        map->SetCacheMagLimit(c.In);
        EXPECT_EQ(map->CacheMagLimit(), c.Out) << c.In;
    }
    const struct {
        int32_t In, Out;
    } thresholds[] = {{1000, 20000}, {-5, 20000}, {1001, 1001}, {50000, 50000}};
    for (const auto& c : thresholds) {
        map->SetRandSampleLimit(c.In);
        EXPECT_EQ(map->LMRandomDisplayThreshold(), c.Out) << c.In;
    }
    AddMark(*map, 0, 0, Mark(lmPlus, 1));
    AddMark(*map, 1, 1, Mark(lmPlus, 2));
    const struct { int32_t In, Out; } highlights[] = {{2, 2}, {3, 0}, {1, 1}, {-1, 0}};
    for (const auto& c : highlights) {
        map->SetHighLM(c.In);
        EXPECT_EQ(map->HighLightLandMark(), c.Out) << c.In;
    }
}

// ---------------------------------------------------------------------------
// Landmark layer

// Counts, per landmark tag, the landmarks offered inside the control; the
// handler draws nothing itself, so the count is that of drawn symbols.
struct OfferLog {
    std::vector<int> Drawn;
    int Inside = 0;
    void Attach(TGeoMap& Map, std::size_t Tags) {
        Drawn.assign(Tags, 0);
        Inside = 0;
        Map.OnDrawLandmark = [this](TObject*, bool& Handled, TCanvas&, TPoint P,
                                    const TLandMark& LM) {
            Handled = true;
            if (P.X > 0 && P.X < kW && P.Y > 0 && P.Y < kH) {
                ++Inside;
                ++Drawn[static_cast<std::size_t>(LM.Tag)];
            }
        };
    }
};

TEST(RenderLandMarks, DenseSetsAreThinnedToTheThresholdAndDoNotFlicker) {
    auto map = MakeMap();
    map->SetTopLeft(TPoint{100, 75}); // 10°W..10°E, 7.5°N..7.5°S
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> inner(-2.0, 2.0), outer(12.0, 18.0);
    constexpr int kEach = 30000;
    for (int i = 0; i < kEach; ++i)
        AddMark(*map, inner(rng), inner(rng), Mark(lmPlus, i));
    // As many again outside the view: they do not count.
    for (int i = 0; i < kEach; ++i)
        AddMark(*map, inner(rng), outer(rng), Mark(lmPlus, kEach + i));
    OfferLog log;
    log.Attach(*map, 2 * kEach);
    map->SetSuppressPaint(false);
    // Each of the 30000 visible ones with probability 20000 / 30000:
    // mean 20000, standard deviation 81.6.
    EXPECT_NEAR(log.Inside, 20000, 5 * 81.6);
    // A pan that keeps every landmark in view keeps showing the same ones.
    const std::vector<int> first = log.Drawn;
    log.Attach(*map, 2 * kEach);
    map->SetTopLeft(TPoint{104, 71});
    EXPECT_EQ(log.Drawn, first);
    // Below the threshold every landmark is drawn.
    log.Attach(*map, 2 * kEach);
    map->SetRandSampleLimit(30000);
    EXPECT_EQ(log.Inside, kEach);
}

TEST(RenderLandMarks, OnlyStrictlyInsideTheControlButOfferedEverywhere) {
    // The landmark's control pixel for each case; (1, 1) and (199, 149) are
    // inside, the others on an edge or beyond.
    const struct {
        int32_t X, Y;
        bool Drawn;
    } cases[] = {{0, 70, false},  {kW, 70, false}, {100, 0, false},       {100, kH, false},
                 {-3, 70, false}, {1, 1, true},    {kW - 1, kH - 1, true}};
    for (const auto& c : cases) {
        auto map = MakeMap();
        map->SetFrameStyle(frsNone);
        map->SetTopLeft(TPoint{100, 100});
        map->SetSuppressPaint(false);
        TBitmap before;
        before.Assign(map->Surface());
        map->SetSuppressPaint(true);
        // The position of map-image pixel (100 + X, 100 + Y).
        const double lon = -20.0 + (100 + c.X) / 10.0;
        const double lat = 15.0 - (100 + c.Y) / 10.0;
        std::vector<TPoint> offered;
        map->OnDrawLandmark = [&](TObject*, bool&, TCanvas&, TPoint P, const TLandMark&) {
            offered.push_back(P);
        };
        AddMark(*map, lat, lon, Mark(lmSquare, 0));
        map->SetSuppressPaint(false);
        ASSERT_EQ(offered.size(), 1u) << c.X << ',' << c.Y;
        EXPECT_EQ(offered[0], (TPoint{c.X, c.Y}));
        const TBitmap& after = map->Surface();
        const bool same = std::equal(after.Bits(), after.Bits() + kW * kH, before.Bits());
        EXPECT_EQ(!same, c.Drawn) << c.X << ',' << c.Y;
    }
}

TEST(RenderLandMarks, EventsInOrderAndHighlightOfAnInvisibleClass) {
    auto map = MakeMap();
    map->SetTopLeft(TPoint{100, 75});
    AddMark(*map, 1.0, -1.0, Mark(lmCircle, 1));
    TLandMark hidden = Mark(lmCircle, 2);
    hidden.ClassFlag = 7;
    AddMark(*map, -1.0, 1.0, hidden);
    AddMark(*map, 2.0, 2.0, Mark(lmCircle, 3));
    map->SetHighLM(1);
    map->SetClassVisibility(7, false);
    std::vector<std::string> calls;
    map->OnBeforeRenderData = [&](TObject*, TCanvas&) { calls.push_back("before"); };
    map->OnDataRendered = [&](TObject*, TCanvas&) { calls.push_back("rendered"); };
    map->OnDrawLandmark = [&](TObject*, bool&, TCanvas&, TPoint, const TLandMark& LM) {
        calls.push_back("lm" + std::to_string(LM.Tag));
    };
    map->SetSuppressPaint(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "lm1", "lm3", "rendered", "lm1"}));
    calls.clear();
    map->SetClassVisibility(0, false); // the highlighted landmark's class too
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "rendered"}));
}

TEST(RenderLandMarks, HighlightDrawsInItsOwnColoursAndNotForAnInvisibleClass) {
    auto map = MakeMap();
    map->SetTopLeft(TPoint{100, 75});
    TLandMark lm = Mark(lmSquare, 1);
    lm.ClassFlag = 3;
    AddMark(*map, 0.0, 0.0, lm); // control pixel (100, 75)
    map->SetHighLightProperties(0x00FF00, 0xFF00FF, false);
    map->SetSuppressPaint(false);
    // An opaque square: the outer ring in the fill colour, the next in the line colour.
    EXPECT_EQ(Pix(map->Surface(), 100 - 5, 75), 0xFFFF00u);
    EXPECT_EQ(Pix(map->Surface(), 100 - 4, 75), 0x0000FFu);
    map->SetHighLM(1);
    EXPECT_EQ(Pix(map->Surface(), 100 - 5, 75), 0xFF00FFu);
    EXPECT_EQ(Pix(map->Surface(), 100 - 4, 75), 0x00FF00u);
    map->SetClassVisibility(3, false);
    map->SetHighLM(0);
    TBitmap none;
    none.Assign(map->Surface());
    map->SetHighLM(1);
    EXPECT_TRUE(std::equal(none.Bits(), none.Bits() + kW * kH, map->Surface().Bits()));
}

// ---------------------------------------------------------------------------
// Captions

TEST(RenderCaptions, OriginForEveryAlignmentAndSomeDirections) {
    // Text 41 x 13: hw 20, hh 6. Anchor (100, 50) moved by (3, -4) to (103, 46).
    const struct {
        int32_t Direction;
        TAlignment H;
        TVerticalAlignment V;
        int32_t X, Y;
    } cases[] = {
        {0, taLeftJustify, vaTop, 103, 46},
        {0, taCenter, vaTop, 83, 46},
        {0, taRightJustify, vaTop, 63, 46},
        {0, taLeftJustify, vaCenter, 103, 40},
        {0, taCenter, vaBottom, 83, 34},
        {0, taRightJustify, vaBottom, 63, 34},
        {90, taLeftJustify, vaTop, 103, 46},
        {90, taCenter, vaCenter, 97, 66},
        {90, taRightJustify, vaBottom, 91, 86},
        {180, taCenter, vaBottom, 123, 58},
        {-90, taCenter, vaCenter, 109, 26},
        {450, taCenter, vaCenter, 97, 66},
        // 30°: cos 0.866, sin 0.5
        {30, taCenter, vaCenter, 83, 51},
        {30, taRightJustify, vaBottom, 62, 56},
    };
    for (const auto& c : cases) {
        TLMTextProperties cap;
        cap.dx = 3;
        cap.dy = -4;
        cap.Direction = c.Direction;
        cap.HAlignment = c.H;
        cap.VAlignment = c.V;
        TPoint o{-1, -1};
        ASSERT_TRUE(CaptionTextOrigin(TPoint{100, 50}, cap, 41, 13, o)) << c.Direction;
        EXPECT_EQ(o, (TPoint{c.X, c.Y})) << c.Direction << ' ' << int(c.H) << ' ' << int(c.V);
    }
    TLMTextProperties bad;
    bad.VAlignment = static_cast<TVerticalAlignment>(3);
    TPoint o{-1, -1};
    EXPECT_FALSE(CaptionTextOrigin(TPoint{100, 50}, bad, 41, 13, o));
    TLMTextProperties far;
    far.dx = 2147483600;
    EXPECT_FALSE(CaptionTextOrigin(TPoint{100, 50}, far, 41, 13, o));
    EXPECT_EQ(o, (TPoint{-1, -1}));
}

TEST(RenderCaptions, AHorizontalCaptionAfterARotatedOneIsHorizontal) {
    TLMTextProperties turned;
    turned.Text = "Turned";
    turned.Size = 10;
    turned.FontName = "DejaVu Sans";
    turned.Transparent = true;
    turned.Direction = 90;
    TLMTextProperties level = turned;
    level.Text = "Level";
    level.Direction = 0;
    TBitmap a(200, 100), b(200, 100);
    DrawLandMarkCaption(a.Canvas(), TPoint{20, 90}, turned);
    DrawLandMarkCaption(a.Canvas(), TPoint{80, 30}, level);
    DrawLandMarkCaption(b.Canvas(), TPoint{80, 30}, level);
    DrawLandMarkCaption(b.Canvas(), TPoint{20, 90}, turned);
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + 200 * 100, b.Bits()));
    // And the level text is wider than high.
    int32_t left = 200, right = -1, top = 100, bottom = -1;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 60; x < 200; ++x)
            if (Pix(b, x, y) != clWhite) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(right - left, 2 * (bottom - top));
}

// ---------------------------------------------------------------------------
// Mouse trace, empty map, frame, clipboard

TEST(RenderMouseTrace, StrokeEndsBreakTheLineAndXorRestores) {
    auto map = MakeMap();
    map->SetSuppressPaint(false);
    constexpr uint16_t end = TColoredPoint::cpEndOfStroke, inv = TColoredPoint::cpInverted;
    SetTrace(*map, {{10, 10, 0, 0x0000FF},
                    {60, 10, 0, 0x00FF00},
                    {60, 40, end, 0xFF0000},
                    {120, 40, 0, 0x00FFFF},
                    {120, 90, inv, 0xFFFFFF},
                    {150, 90, 0, 0x000000}});
    TBitmap bmp(kW, kH);
    bmp.Canvas().Pen().SetColor(0x123456);
    bmp.Canvas().Pen().SetWidth(3);
    bmp.Canvas().Pen().SetStyle(psDot);
    bmp.Canvas().Brush().SetStyle(bsClear);
    map->DrawMouseTrace(bmp);
    EXPECT_EQ(Pix(bmp, 30, 10), 0x00FF00u); // in the colour of the later point
    EXPECT_EQ(Pix(bmp, 60, 25), 0xFF0000u);
    EXPECT_EQ(Pix(bmp, 90, 40), clWhite);    // point 3 ends a stroke
    EXPECT_EQ(Pix(bmp, 120, 60), 0x000000u); // white XOR white
    EXPECT_EQ(Pix(bmp, 130, 90), 0x000000u);
    EXPECT_EQ(bmp.Canvas().Pen().Color(), 0x123456u);
    EXPECT_EQ(bmp.Canvas().Pen().Width(), 3);
    EXPECT_EQ(bmp.Canvas().Pen().Style(), psDot);
    EXPECT_EQ(bmp.Canvas().Pen().Mode(), pmCopy);
    EXPECT_EQ(bmp.Canvas().Brush().Style(), bsClear);
    // Only XOR segments: drawing twice gives the picture back.
    SetTrace(*map, {{10, 10, inv, 0x0000FF}, {100, 70, inv, 0x00FF77}, {30, 120, inv, 0xFF00FF}});
    TBitmap pic;
    pic.Assign(*TestImage(kW, kH));
    map->DrawMouseTrace(pic);
    EXPECT_FALSE(std::equal(pic.Bits(), pic.Bits() + kW * kH, TestImage(kW, kH)->Bits()));
    map->DrawMouseTrace(pic);
    EXPECT_TRUE(std::equal(pic.Bits(), pic.Bits() + kW * kH, TestImage(kW, kH)->Bits()));
    // Points far beyond the picture: the line is clipped, not walked.
    SetTrace(*map, {{-2e9, -2e9, 0, 0x00FF00}, {2e9, 2e9, 0, 0x0000FF}});
    TBitmap far(kW, kH);
    map->DrawMouseTrace(far);
    EXPECT_EQ(Pix(far, 50, 50), 0x0000FFu);
    EXPECT_EQ(Pix(far, 51, 50), clWhite);
    SetTrace(*map, {{10, 10, inv, 0x0000FF}, {100, 70, inv, 0x00FF77}, {30, 120, inv, 0xFF00FF}});
    // Positions come back as longitude and latitude.
    const TColoredPoint p = map->GetMTracePoint(2);
    EXPECT_NEAR(p.X, -20.0 + 10.0, 1e-9);
    EXPECT_NEAR(p.Y, 15.0 - 7.0, 1e-9);
    EXPECT_EQ(p.Flags, inv);
    EXPECT_EQ(p.Color, 0x00FF77u);
    EXPECT_EQ(map->GetMTracePoint(0).Flags, TColoredPoint::cpInvalid);
    EXPECT_EQ(map->GetMTracePoint(4).Flags, TColoredPoint::cpInvalid);
    map->SetCalibModel(cmUndefined);
    EXPECT_EQ(map->GetMTracePoint(1).Flags, TColoredPoint::cpInvalid);
    map->ClearMouseTrace();
    EXPECT_EQ(map->NumMTracePoints(), 0);
}

TEST(RenderEmptyMap, BackgroundMessageTraceAndFrame) {
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    map.SetBounds(0, 0, 120, 50);
    map.SetColorBakGnd(0x336699);
    map.SetColorFrame(0x0000C0);
    map.OnBeforeRenderData = [](TObject*, TCanvas&) { ADD_FAILURE() << "no map layers"; };
    SetTrace(map, {{30, 40, 0, 0xFF00FF}, {90, 40, 0, 0xFF00FF}});
    map.SetSuppressPaint(false);
    const TBitmap& s = map.Surface();
    EXPECT_EQ(Pix(s, 5, 5), 0x336699u);
    EXPECT_EQ(Pix(s, 60, 40), 0xFF00FFu);
    // The message in ColorFrame, starting at (10, 10).
    const TSize ext = map.Canvas().TextExtent("GeoMap: empty");
    int32_t inMsg = 0, outside = 0, full = 0;
    for (int32_t y = 2; y < 48; ++y)
        for (int32_t x = 2; x < 118; ++x)
            if (y != 40 && Pix(s, x, y) != 0x336699u) {
                // A glyph may reach one pixel past its advance.
                (x >= 10 && x <= 10 + ext.cx && y >= 10 && y < 10 + ext.cy ? inMsg : outside)++;
                full += Pix(s, x, y) == 0x0000C0u;
            }
    EXPECT_GT(inMsg, 40);
    EXPECT_GT(full, 0);
    EXPECT_EQ(outside, 0);
    // The sunken frame: grey and black above and left, white and silver below and right.
    EXPECT_EQ(Pix(s, 0, 20), clGray);
    EXPECT_EQ(Pix(s, 1, 20), clBlack);
    EXPECT_EQ(Pix(s, 119, 20), clWhite);
    EXPECT_EQ(Pix(s, 118, 20), clSilver);
    map.SetFrameStyle(frsRaised);
    EXPECT_EQ(Pix(s, 0, 20), clSilver);
    EXPECT_EQ(Pix(s, 1, 20), clWhite);
    EXPECT_EQ(Pix(s, 119, 20), clBlack);
    EXPECT_EQ(Pix(s, 118, 20), clGray);
    map.SetFrameStyle(frsFlat); // black, whatever ColorFrame
    EXPECT_EQ(Pix(s, 0, 20), clBlack);
    EXPECT_EQ(Pix(s, 119, 20), clBlack);
    // An invisible control with a map: only the trace and the frame are drawn.
    map.OnBeforeRenderData = nullptr;
    map.SetVisible(false);
    map.SetMapBitMap(*TestImage(400, 300));
    map.ConstructInternalMapImg();
    const TBitmap& aux = *Inspect::ImageOf(map).AuxBmp;
    EXPECT_EQ(Pix(aux, 60, 40), 0xFF00FFu);
}

TEST(RenderClipboard, CopiesTheInsideWithABlackOutlineAndAnUntouchedRing) {
    auto map = MakeMap();
    map->SetSuppressPaint(false);
    const auto pixels = [](const TBitmap& B) {
        return std::vector<uint32_t>(B.ScanLine(0), B.ScanLine(0) + std::size_t(kW) * kH);
    };
    const std::vector<uint32_t> composed = pixels(map->Surface());
    // What the mouse draws on the control since the last paint (an
    // inverted rectangle) stays out of the copy, and the control keeps it.
    TCanvas& c = map->Canvas();
    c.Pen().SetMode(pmXor);
    c.Pen().SetColor(clWhite);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(20, 20, 120, 90);
    const std::vector<uint32_t> shown = pixels(map->Surface());
    ASSERT_NE(shown, composed);
    map->CopyToClipboard();
    EXPECT_EQ(pixels(map->Surface()), shown);
    const std::optional<THostImage> img = Clipboard().Image();
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->Width, kW);
    ASSERT_EQ(img->Height, kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t got = img->Pixels[static_cast<std::size_t>(y) * kW + x];
            const bool ring = x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
            const bool outline = !ring && (x == 1 || y == 1 || x == kW - 2 || y == kH - 2);
            const uint32_t want = ring      ? 0xFFFFFFFFu
                                  : outline ? 0xFF000000u
                                            : composed[static_cast<std::size_t>(y) * kW + x];
            ASSERT_EQ(got, want) << x << ',' << y;
        }
}

// ---------------------------------------------------------------------------
// Golden scenes

// One scene: a landmark of every element, each with a caption of its own
// alignment and direction, a highlight and a mouse trace with a stroke end
// and inverted segments. Captions are left out for the text-free twin.
std::unique_ptr<TGeoMap> Scene(double Mag, TPoint TopLeft, bool AntiAlias, TFrameStyle Frame,
                               bool Captions) {
    auto map = MakeMap();
    map->SetMagnification(Mag);
    map->SetTopLeft(TopLeft);
    map->SetAntiAlias(AntiAlias);
    map->SetFrameStyle(Frame);
    const TAlignment hs[] = {taLeftJustify, taCenter, taRightJustify};
    for (int k = 0; k < 9; ++k) {
        TLandMark lm = Mark(static_cast<TLandMarkElement>(k), k, 0x000080 + 0x1F0000 * k,
                            0x40E0FF - 0x100010 * k);
        lm.SymbolProps.Transparent = k % 3 == 2;
        lm.SymbolProps.Direction = 40 * k;
        if (Captions) {
            TLMTextProperties& cap = lm.Caption;
            cap.Text = "Mk" + std::to_string(k);
            cap.Size = 7 + k % 3;
            cap.FontName = "DejaVu Sans";
            if (k % 2)
                cap.FontStyles.Include(fsBold);
            cap.FGColor = 0x101010 * (k % 4);
            cap.BGColor = 0xE0FFFF;
            cap.Transparent = k % 2 == 0;
            cap.dy = 7;
            cap.Direction = k % 4 == 1 ? 90 : k % 4 == 3 ? 30 : 0;
            cap.HAlignment = hs[k % 3];
            cap.VAlignment = static_cast<TVerticalAlignment>(k / 3);
        }
        // A 3 x 3 grid of positions, 5° apart, centred on 2°E 1°N.
        AddMark(*map, 1.0 + 5.0 * (1 - k / 3), 2.0 + 5.0 * (k % 3 - 1), lm);
    }
    map->SetHighLM(5);
    map->SetHighLightProperties(0x00FF00, 0xFF00FF, false);
    constexpr uint16_t end = TColoredPoint::cpEndOfStroke, inv = TColoredPoint::cpInverted;
    SetTrace(*map, {{150, 140, 0, 0x0000FF},
                    {190, 120, 0, 0x0000FF},
                    {230, 160, end, 0x0000FF},
                    {160, 200, 0, 0xFFFFFF},
                    {260, 180, inv, 0xFFFFFF},
                    {280, 110, inv, 0xFFFF00}});
    map->SetSuppressPaint(false);
    return map;
}

TEST(RenderGolden, Scenes) {
    const struct {
        const char* Name;
        double Mag;
        TPoint TopLeft;
        bool AntiAlias;
        TFrameStyle Frame;
    } scenes[] = {
        {"scene_mag1", 1.0, {120, 80}, false, frsSunken},
        {"scene_cached", 0.5, {60, 20}, true, frsRaised},
        {"scene_zoom", 1.5, {160, 110}, false, frsDouble},
    };
    for (const auto& c : scenes) {
        auto plain = Scene(c.Mag, c.TopLeft, c.AntiAlias, c.Frame, false);
        auto map = Scene(c.Mag, c.TopLeft, c.AntiAlias, c.Frame, true);
        golden::ExpectGolden(c.Name, map->Surface(), plain->Surface());
    }
}

} // namespace
} // namespace cartaris
