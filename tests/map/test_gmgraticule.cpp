// The graticule layer of the map control: line spacing, which elements each
// ShowGraticule value draws, the pixels of graticule lines, calibration
// lines and UTM grid lines, the markers, and maps the layer cannot trace.
#include "Nrv_geomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace cartaris {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr TColor kBack = 0x404040, kLine = 0x00FF00, kMark = 0x0000FF;
constexpr int32_t W = 400, H = 300;

// A picture of the control's size: the graticule layer alone on kBack.
struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<TColor> Px;
    TColor At(int32_t x, int32_t y) const { return Px[static_cast<std::size_t>(y) * Width + x]; }
    std::set<std::pair<int32_t, int32_t>> Pixels(TColor C) const {
        std::set<std::pair<int32_t, int32_t>> s;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                if (At(x, y) == C)
                    s.emplace(x, y);
        return s;
    }
};

TPicture Picture(TBitmap& Bmp) {
    TPicture p{Bmp.Width(), Bmp.Height(), {}};
    for (int32_t y = 0; y < Bmp.Height(); ++y)
        for (int32_t x = 0; x < Bmp.Width(); ++x)
            p.Px.push_back(PixelToColor(Bmp.ScanLine(y)[x]));
    return p;
}

TPicture Layer(const TGeoMap& Map) {
    TBitmap bmp(Map.Width(), Map.Height());
    bmp.Canvas().Brush().SetColor(kBack);
    bmp.Canvas().FillRect(TRect{0, 0, bmp.Width(), bmp.Height()});
    Map.DrawGraticuleLayer(bmp.Canvas());
    return Picture(bmp);
}

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

// Rows Ys over columns [X0, X1) and columns Xs over rows [Y0, Y1), within W x H.
TPixelSet Lines(std::vector<int32_t> Ys, int32_t X0, int32_t X1, std::vector<int32_t> Xs,
                int32_t Y0, int32_t Y1) {
    TPixelSet s;
    for (int32_t y : Ys)
        for (int32_t x = std::max(X0, 0); x < std::min(X1, W); ++x)
            if (y >= 0 && y < H)
                s.emplace(x, y);
    for (int32_t x : Xs)
        for (int32_t y = std::max(Y0, 0); y < std::min(Y1, H); ++y)
            if (x >= 0 && x < W)
                s.emplace(x, y);
    return s;
}

// A 400 x 300 control showing a 400 x 300 image, painting suppressed: the
// tests draw the layer themselves.
std::unique_ptr<TGeoMap> NewMap() {
    auto m = std::make_unique<TGeoMap>(nullptr);
    m->SetSuppressPaint(true);
    m->SetBounds(0, 0, W, H);
    m->SetMapBitMap(TBitmap(W, H));
    m->SetColorGratLine(kLine);
    m->SetColorGratPoints(kMark);
    return m;
}

// Quads on a 3 x 3 grid of pixels, ordered so that any first six determine
// a biquadratic fit (no conic passes through them).
const TPoint kQuadPixels[] = {{40, 30},  {360, 30}, {40, 270},  {360, 270}, {200, 150},
                              {200, 30}, {40, 150}, {360, 150}, {200, 270}};

// Latitude/longitude of a pixel: 1/1000 degree a pixel, 50.05°N 10.05°E at the top left.
double LinLat(TPoint P) {
    return 50.05 - P.Y / 1000.0;
}
double LinLong(TPoint P) {
    return 10.05 + P.X / 1000.0;
}
// A conic map, apex far above the image (north up).
double ConicLat(TPoint P) {
    return -0.0025 * std::hypot(P.X - 1000.0, P.Y + 6000.0) + 66.5;
}
double ConicLong(TPoint P) {
    return 8.0 * std::atan((P.X - 1000.0) / (P.Y + 6000.0)) + 10.0;
}

// Calibrates Map with the first N quads of Model (parabolic: two
// calibration lines, a parallel and a meridian, of three points each; UTM:
// zone 32 north with easting Easting0 at the top left).
void Calibrate(TGeoMap& Map, TCalibModel Model, int32_t N = 9, double Easting0 = 400050.0) {
    Map.SetCalibModel(Model);
    if (Model == cmParabolicIp) {
        // y = 100 + x(400 - x)/2000 and x = 100 + y(300 - y)/1125.
        for (TPoint p : {TPoint{0, 100}, TPoint{200, 120}, TPoint{400, 100}})
            Map.AddCalibPoint(gtlParallel, 50.0, p.X, p.Y);
        for (TPoint p : {TPoint{100, 0}, TPoint{120, 150}, TPoint{100, 300}})
            Map.AddCalibPoint(gtlMeridian, 10.0, p.X, p.Y);
        return;
    }
    if (Model == cmUTM) {
        Map.SetUTMZone(32);
        for (int32_t i = 0; i < N; ++i) {
            const TPoint p = kQuadPixels[i];
            // 10 m a pixel, north up: 1000 m lines at rows 5, 105, 205 and
            // columns 95, 195, 295, 395.
            Map.AddCalibPoint(5400050.0 - 10.0 * p.Y, Easting0 + 10.0 * p.X, 32, hemiNorth, p.X,
                              p.Y);
        }
        return;
    }
    for (int32_t i = 0; i < N; ++i) {
        const TPoint p = kQuadPixels[i];
        if (Model == cmConicConformal)
            Map.AddCalibPoint(ConicLat(p), ConicLong(p), p.X, p.Y);
        else
            Map.AddCalibPoint(LinLat(p), LinLong(p), p.X, p.Y);
    }
}

// Replaces the corners (the fitted model stays).
void SetCorners(TGeoMap& Map, TCoords TL, TCoords BL, TCoords BR, TCoords TR) {
    TCalibData c = Map.CalibData();
    c.Corners = {TL, BL, BR, TR};
    Map.SetCalibData(c);
}

// --- Spacing -----------------------------------------------------------------

TEST(GmGraticule, SpacingFactors) {
    const struct {
        double Extent, Dist, B;
    } grat[] = {
        {0.35, 0, 10},  {3.2, 0, 1},    {0.35, 0.25, 4}, {3.2, 0.25, 4}, {-0.35, 0, 10},
        {0.05, 0, 100}, {0.999, 0, 10}, {1.0, 0, 1},     {360.0, 0, 1},  {0.0, 0.5, 2},
        {0.0, 0, 0},    {kNaN, 0, 0},   {kInf, 0, 0},    {1e-320, 0, 0}, // B would overflow
    };
    for (const auto& c : grat)
        EXPECT_EQ(GratLineFactor(c.Extent, c.Dist), c.B) << c.Extent << " " << c.Dist;

    const struct {
        double Extent;
        int32_t Dist;
        double B;
    } utm[] = {
        {20000, 0, 1 / 2000.0},                               // 20 km high: Round125(2000) m
        {-20000, 0, 1 / 2000.0}, {1e7, 0, 1e-6},   {5, 0, 1}, // 0.5 m apart: at least 1 m
        {20000, 1000, 0.001},    {0, 1000, 0.001}, {0, 0, 0}, {kNaN, 0, 0},
    };
    for (const auto& c : utm)
        EXPECT_EQ(UTMGridFactor(c.Extent, c.Dist), c.B) << c.Extent << " " << c.Dist;
}

TEST(GmGraticule, LineRunsStartAtTruncAndStayBounded) {
    const struct {
        double Lo, Hi, B;
        std::vector<double> Values; // every value, or none
    } cases[] = {
        {-5.5, -3.0, 1, {-5, -4}},                    // Trunc rounds up: inside the map
        {5.5, 7.0, 1, {5, 6}},                        // Trunc rounds down: below the map
        {47.12, 47.47, 10, {47.1, 47.2, 47.3, 47.4}}, // 0.35° of latitude
        {8.4, 11.6, 1, {8, 9, 10, 11}},               // 3.2° of longitude
        {47.12, 47.47, 4, {47.0, 47.25}},             // every 0.25°
        {5412345, 5413345 + 1000, 0.001, {5412000, 5413000, 5414000}},
        {5, 3, 1, {}},
        {kNaN, 1, 1, {}},
        {0, kNaN, 1, {}},
        {0, kInf, 1, {}},
        {1e300, 2e300, 1, {}},
        {0, 1, 0, {}},
        {0, 1, kInf, {}},
        {0, 360, 1000, {}}, // 360000 lines
    };
    for (const auto& c : cases) {
        const TGratLineRun run = GratLineRun(c.Lo, c.Hi, c.B);
        ASSERT_EQ(run.Count, static_cast<int32_t>(c.Values.size())) << c.Lo << " " << c.Hi;
        for (int32_t k = 0; k < run.Count; ++k)
            EXPECT_DOUBLE_EQ(run.Value(k), c.Values[k]) << c.Lo << " " << k;
    }
    EXPECT_EQ(GratLineRun(0, MaxGratLines, 1).Count, MaxGratLines);
    EXPECT_EQ(GratLineRun(0, MaxGratLines + 0.5, 1).Count, 0);
}

// --- Markers -----------------------------------------------------------------

TEST(GmGraticule, MarkerPixels) {
    for (TPoint c : {TPoint{100, 100}, TPoint{3, 195}, TPoint{kMax, kMin}}) {
        TBitmap bmp(200, 200);
        bmp.Canvas().Brush().SetColor(kBack);
        bmp.Canvas().FillRect(TRect{0, 0, 200, 200});
        DrawCalibPointMarker(bmp.Canvas(), c, kMark);
        const TPicture pic = Picture(bmp);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const int64_t dx = std::abs(int64_t{x} - c.X), dy = std::abs(int64_t{y} - c.Y);
                const int64_t d = dx + dy;
                TColor want = kBack;
                if (d == 10 || d == 8 || ((dx == 0 || dy == 0) && d < 8))
                    want = kMark;
                else if (d == 9)
                    want = 0xFFFFFF;
                ASSERT_EQ(pic.At(x, y), want) << c.X << "," << c.Y << " at " << x << "," << y;
            }
    }
}

// --- What is drawn -------------------------------------------------------------

struct TParts {
    bool Lines, Marks, Grid;
};

// Lines: graticule-coloured pixels off the UTM test grid's rows and columns;
// Grid: the grid's row 105 drawn across the image.
TParts PartsOf(const TPicture& P) {
    TParts parts{false, false, true};
    for (int32_t y = 0; y < P.Height; ++y)
        for (int32_t x = 0; x < P.Width; ++x) {
            parts.Marks |= P.At(x, y) == kMark;
            parts.Lines |= P.At(x, y) == kLine && y % 100 != 5 && x % 100 != 95;
        }
    for (int32_t x = 0; x < P.Width; ++x)
        parts.Grid &= P.At(x, 105) == kLine;
    return parts;
}

TEST(GmGraticule, WhatEachShowValueDrawsUnderEachModel) {
    const struct {
        TShowGrat Show;
        TParts Other, UTM;
    } table[] = {
        {sgNone, {false, false, false}, {false, false, false}},
        {sgPoints, {false, true, false}, {false, true, false}},
        {sgLines, {true, false, false}, {true, false, false}},
        {sgPointsAndLines, {true, true, false}, {true, true, false}},
        {sgUTMGrid, {false, false, false}, {false, false, true}},
        {sgPointsAndUTMGrid, {false, false, false}, {false, true, true}},
    };
    for (TCalibModel model : {cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical,
                              cmEquiRect, cmUTM}) {
        auto map = NewMap();
        Calibrate(*map, model);
        map->SetUTMGridDist(1000);
        for (const auto& row : table) {
            map->SetShowGrat(row.Show);
            const TParts want = model == cmUTM ? row.UTM : row.Other;
            const TParts got = PartsOf(Layer(*map));
            EXPECT_EQ(got.Lines, want.Lines) << int(model) << " " << int(row.Show);
            EXPECT_EQ(got.Marks, want.Marks) << int(model) << " " << int(row.Show);
            EXPECT_EQ(got.Grid, want.Grid) << int(model) << " " << int(row.Show);
        }
    }
}

TEST(GmGraticule, ModelsWithTooFewPointsDrawNothing) {
    const struct {
        TCalibModel Model;
        int32_t Quads;
        bool Drawn;
    } cases[] = {
        {cmBiquadraticPn, 5, false},
        {cmBiquadraticPn, 6, true},
        {cmConicConformal, 2, false},
        {cmConicConformal, 3, true},
        {cmMillerCylindrical, 2, false},
        {cmMillerCylindrical, 3, true},
        {cmEquiRect, 2, false},
        {cmEquiRect, 3, true},
        {cmUTM, 2, false},
        {cmUTM, 3, true},
    };
    for (const auto& c : cases) {
        auto map = NewMap();
        Calibrate(*map, c.Model, c.Quads);
        map->SetShowGrat(sgPointsAndLines);
        const TParts got = PartsOf(Layer(*map));
        EXPECT_EQ(got.Lines, c.Drawn) << int(c.Model) << " " << c.Quads;
        EXPECT_EQ(got.Marks, c.Drawn) << int(c.Model) << " " << c.Quads;
    }
    auto map = NewMap();
    Calibrate(*map, cmEquiRect);
    map->SetCalibModel(cmUndefined);
    map->SetShowGrat(sgPointsAndLines);
    EXPECT_EQ(Layer(*map).Pixels(kBack).size(), std::size_t{W * H});
}

// --- Pixels of the lines ---------------------------------------------------------

// Equirectangular: a parallel is the pixel row (50.05 - lat) * 1000 and a
// meridian the column (long - 10.05) * 1000, in image pixels.
TEST(GmGraticule, EquirectangularLinesArePixelRowsAndColumns) {
    const struct {
        double Mag;
        TPoint TopLeft;
        double Dist;
        TPixelSet Want;
    } cases[] = {
        // Parallels 49.8, 49.9, 50.0; meridians 10.1 to 10.4, traced upwards
        // to row 0, which the end point leaves out.
        {1, {0, 0}, 0, Lines({50, 150, 250}, 0, W, {50, 150, 250, 350}, 1, H)},
        {1, {0, 0}, 0.25, Lines({50}, 0, W, {200}, 1, H)},
        // Image rows 50 and 150, columns 150 and 250 at twice the size.
        {2, {100, 50}, 0, Lines({0, 200}, 0, W, {100, 300}, 0, H)},
        // Magnified 10^7: every point but the parallel through the top-left
        // pixel lies near the int32 limits, far outside the bitmap.
        {1e7, {200, 150}, 0, Lines({0}, 0, W, {}, 0, 0)},
    };
    for (const auto& c : cases) {
        auto map = NewMap();
        map->SetConfinePan(false);
        Calibrate(*map, cmEquiRect);
        map->SetMagnification(c.Mag);
        map->SetTopLeft(c.TopLeft);
        map->SetGratLineDist(c.Dist);
        map->SetShowGrat(sgLines);
        const TPicture pic = Layer(*map);
        EXPECT_EQ(pic.Pixels(kLine), c.Want) << c.Mag << " " << c.Dist;
        EXPECT_EQ(pic.Pixels(kLine).size() + pic.Pixels(kBack).size(), std::size_t{W * H});
    }
}

// The parabolas through the calibration lines' points, one map-image column
// (row) a segment across the view: with slopes below 1 each segment paints
// its start pixel.
TEST(GmGraticule, CalibrationLinesFollowTheirParabolas) {
    auto map = NewMap();
    Calibrate(*map, cmParabolicIp);
    map->SetShowGrat(sgLines);
    TPixelSet want;
    for (int32_t x = 0; x < W; ++x)
        want.emplace(x, Rnd(100 + x * (400.0 - x) / 2000));
    for (int32_t y = 0; y < H; ++y)
        want.emplace(Rnd(100 + y * (300.0 - y) / 1125), y);
    EXPECT_EQ(Layer(*map).Pixels(kLine), want);

    // Twice the size from (50, 20): image column 50 + i lands on control
    // column 2i, the parabola's row r on control row 2(r - 20).
    map->SetMagnification(2);
    map->SetTopLeft(TPoint{50, 20});
    const TPicture pic = Layer(*map);
    for (int32_t i = 0; 2 * i < W; ++i) {
        const int32_t x = 50 + i;
        ASSERT_EQ(pic.At(2 * i, 2 * (Rnd(100 + x * (400.0 - x) / 2000) - 20)), kLine) << i;
    }

    // Markers at the lines' points, after each line.
    map->SetMagnification(1);
    map->SetTopLeft(TPoint{0, 0});
    map->SetShowGrat(sgPointsAndLines);
    const TPicture marked = Layer(*map);
    EXPECT_EQ(marked.At(200 - 10, 120), kMark);
    EXPECT_EQ(marked.At(120, 150 - 9), 0xFFFFFFu);
    EXPECT_EQ(marked.At(300, Rnd(100 + 300 * 100.0 / 2000)), kLine);
}

// Northing lines every 1000 m at image rows 5, 105, 205; easting lines at
// columns 95, 195, 295, 395; each ends at the map image's edges.
TEST(GmGraticule, UTMGridIsClippedToTheMapImage) {
    const struct {
        double Mag;
        TPoint TopLeft;
        TPixelSet Want;
    } cases[] = {
        {1, {0, 0}, Lines({5, 105, 205}, 0, W, {95, 195, 295, 395}, 0, H)},
        // Scrolled: the image covers control columns -100..299 and rows
        // -50..249, and the lines stop there.
        {1, {100, 50}, Lines({55, 155}, 0, 300, {95, 195, 295}, 0, 250)},
        {2, {0, 0}, Lines({10, 210}, 0, W, {190, 390}, 0, H)},
    };
    for (const auto& c : cases) {
        auto map = NewMap();
        map->SetConfinePan(false);
        Calibrate(*map, cmUTM);
        map->SetMagnification(c.Mag);
        map->SetTopLeft(c.TopLeft);
        map->SetUTMGridDist(1000);
        map->SetShowGrat(sgUTMGrid);
        EXPECT_EQ(Layer(*map).Pixels(kLine), c.Want) << c.Mag << " " << c.TopLeft.X;
    }
}

// A map of zone 32 that reaches west across 6° E: its western corners lie in
// zone 31, yet the grid is the map's own, easting lines included.
TEST(GmGraticule, UTMGridOfAMapAcrossAZoneBorder) {
    auto map = NewMap();
    Calibrate(*map, cmUTM, 9, 278050.0);
    ASSERT_LT(map->CalibData().Corners[gcoBottomLeft].Longit, 6.0);
    ASSERT_GT(map->CalibData().Corners[gcoBottomRight].Longit, 6.0);
    map->SetUTMGridDist(1000);
    map->SetShowGrat(sgUTMGrid);
    EXPECT_EQ(Layer(*map).Pixels(kLine), Lines({5, 105, 205}, 0, W, {95, 195, 295, 395}, 0, H));
}

// --- Maps the layer cannot trace ---------------------------------------------------

TEST(GmGraticule, DegenerateMapsFinishAndDrawNothingWrong) {
    const TCoords nan{kNaN, kNaN};
    const struct {
        const char* Name;
        TCalibModel Model;
        TShowGrat Show;
        std::function<void(TGeoMap&)> Setup;
    } nothing[] = {
        {"corners coincide", cmEquiRect, sgLines,
         [](TGeoMap& m) {
             SetCorners(m, {50, 10}, {50, 10}, {50, 10}, {50, 10});
         }},
        {"NaN corners", cmEquiRect, sgLines,
         [&](TGeoMap& m) { SetCorners(m, nan, nan, nan, nan); }},
        {"NaN corners, grid", cmUTM, sgUTMGrid,
         [&](TGeoMap& m) {
             m.SetUTMGridDist(1000);
             SetCorners(m, nan, nan, nan, nan);
         }},
        {"spacing tiny against the map", cmEquiRect, sgLines,
         [](TGeoMap& m) { m.SetGratLineDist(1e-6); }},
        {"whole globe, 0.01°", cmEquiRect, sgLines,
         [](TGeoMap& m) {
             m.SetGratLineDist(0.01);
             SetCorners(m, {90, -180}, {-90, -180}, {-90, 180}, {90, 180});
         }},
        {"equal northings", cmUTM, sgUTMGrid,
         [](TGeoMap& m) {
             const TCoords c = m.CalibData().Corners[gcoBottomLeft];
             SetCorners(m, c, c, m.CalibData().Corners[gcoBottomRight], c);
         }},
        {"1 m grid over a degree", cmUTM, sgUTMGrid,
         [](TGeoMap& m) {
             m.SetUTMGridDist(1);
             SetCorners(m, {49, 7}, {48, 7}, {48, 8}, {49, 8});
         }},
    };
    for (const auto& c : nothing) {
        auto map = NewMap();
        Calibrate(*map, c.Model);
        c.Setup(*map);
        map->SetShowGrat(c.Show);
        EXPECT_EQ(Layer(*map).Pixels(kBack).size(), std::size_t{W * H}) << c.Name;
    }

    // The whole globe with automatic spacing: a line a degree, of which
    // only the parallel 50° crosses this image.
    auto globe = NewMap();
    Calibrate(*globe, cmEquiRect);
    SetCorners(*globe, {90, -180}, {-90, -180}, {-90, 180}, {90, 180});
    globe->SetShowGrat(sgLines);
    EXPECT_EQ(Layer(*globe).Pixels(kLine), Lines({50}, 0, W, {}, 0, 0));
}

// Positions beyond the apex of a conic map have no pixel: the lines stop
// there instead of running to the image's origin.
TEST(GmGraticule, UnplaceablePositionsBreakTheLine) {
    auto map = NewMap();
    Calibrate(*map, cmConicConformal);
    SetCorners(*map, {80, 8.5}, {50.5, 8.5}, {50.5, 9.5}, {80, 9.5});
    map->SetShowGrat(sgLines);
    const TPicture pic = Layer(*map);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(pic.At(x, y), kBack) << x << "," << y;
    // Parallel 51° crosses column 0 near row 119, 6200 pixels from the apex.
    int32_t onColumn0 = 0;
    for (int32_t y = 110; y < 130; ++y)
        onColumn0 += pic.At(0, y) == kLine;
    EXPECT_GT(onColumn0, 0);
}

TEST(GmGraticule, CalibrationLinesOfFewPointsAndFarZoom) {
    auto map = NewMap();
    map->SetCalibModel(cmParabolicIp);
    map->AddCalibPoint(gtlParallel, 50.0, 30, 77); // one point: a constant row
    map->SetShowGrat(sgLines);
    EXPECT_EQ(Layer(*map).Pixels(kLine), Lines({77}, 0, W, {}, 0, 0));

    TCalibData c = map->CalibData();
    c.CalLines[1].NumPoints = 0; // nothing to fit: nothing drawn
    map->SetCalibData(c);
    EXPECT_EQ(Layer(*map).Pixels(kBack).size(), std::size_t{W * H});

    // Zoomed out to 10^-9 the view spans 4e11 columns: sampled, and finished.
    auto far = NewMap();
    Calibrate(*far, cmParabolicIp);
    far->SetMagnification(1e-9);
    far->SetShowGrat(sgLines);
    EXPECT_EQ(Layer(*far).At(0, 0), kLine);
}

// The canvas clips lines analytically, whatever their ends.
TEST(GmGraticule, CanvasClipsLinesEndingNearTheInt32Limits) {
    const struct {
        TPoint A, B;
        TPixelSet Want;
    } cases[] = {
        {{kMin, 10}, {kMax, 10}, Lines({10}, 0, W, {}, 0, 0)},
        {{5, kMax}, {5, kMin}, Lines({}, 0, 0, {5}, 0, H)},
        {{kMin + 1, kMin + 1},
         {kMax, kMax},
         [] {
             TPixelSet s;
             for (int32_t i = 0; i < H; ++i)
                 s.emplace(i, i);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        TBitmap bmp(W, H);
        bmp.Canvas().Pen().SetColor(kLine);
        bmp.Canvas().MoveTo(c.A.X, c.A.Y);
        bmp.Canvas().LineTo(c.B.X, c.B.Y);
        EXPECT_EQ(Picture(bmp).Pixels(kLine), c.Want) << c.A.X << "," << c.A.Y;
    }
}

TEST(GmGraticule, TheCompositionDrawsTheLayer) {
    TGeoMap map(nullptr);
    map.SetBounds(0, 0, W, H);
    map.SetMapBitMap(TBitmap(W, H));
    Calibrate(map, cmEquiRect);
    map.SetColorGratLine(kLine);
    map.SetShowGrat(sgLines);
    EXPECT_EQ(PixelToColor(map.Surface().ScanLine(150)[200]), kLine);
    EXPECT_EQ(PixelToColor(map.Surface().ScanLine(100)[200]), 0xFFFFFFu);
}

} // namespace
} // namespace cartaris
