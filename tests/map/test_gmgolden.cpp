// Golden pictures of the graticule layer under every calibration model, with
// markers, UTM grid and captioned landmarks, and of generated maps shown
// through the control.
//
// The calibrations come from the tests' own projections, at positions where
// lines of the scene cross (on the UTM scenes, lines of the 5 km grid), so a
// marker off its crossing shows a fault at a glance. The pictures are in
// tests/fixtures/map/render/; run with CARTARIS_UPDATE_GOLDEN=1 to write them
// anew, then look at them.
#include "GoldenImage.h"
#include "MapTestImage.h"
#include "Nrv_geomap.h"
#include "Nrv_math1.h"

#include "../common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace cartaris {
namespace {

using golden::ExpectGolden;
using golden::TextOf;

// A 200 x 150 control showing a 360 x 270 image at half size from its top
// left: the image ends inside the control, and what the layer draws beyond
// its edges shows.
constexpr int32_t kW = 200, kH = 150;
constexpr int32_t kImgW = 360, kImgH = 270;
constexpr double kMag = 0.5;

struct TPixel {
    double X, Y;
};

// Image pixel of a position under each scene's projection. Warped,
// Equirectangular and Conic show about 47.8..51.1°N, 9.8..14.3°E at 80
// pixels a degree.

// Parallels arched (their ends lower) and meridians bent (their ends further
// east): both coordinates quadratic in latitude and longitude, as the
// biquadratic model and the calibration lines' parabolas describe them
// exactly.
TPixel Warped(double Lat, double Long) {
    return {80 * (Long - 9.8) + 10 * (Lat - 49.5) * (Lat - 49.5),
            80 * (51.1 - Lat) + 5 * (Long - 12) * (Long - 12)};
}

TPixel Equirectangular(double Lat, double Long) {
    return {80 * (Long - 9.8), 80 * (51.1 - Lat)};
}

// Apex 700 pixels above the image's top centre; latitude falls 1° every 80
// pixels away from it, and a degree of longitude turns 0.06 radians about it.
TPixel Conic(double Lat, double Long) {
    const double r = 700 + 80 * (51.2 - Lat), theta = 0.06 * (Long - 12);
    return {180 + r * std::sin(theta), -700 + r * std::cos(theta)};
}

// 35..72°N, 20°W..40°E: Miller's ordinate stretches the north.
double MillerOrdinate(double Lat) {
    return std::log(std::tan(0.4 * Lat * std::numbers::pi / 180 + std::numbers::pi / 4));
}
TPixel Miller(double Lat, double Long) {
    const double ky = kImgH / (MillerOrdinate(72) - MillerOrdinate(35));
    return {6 * (Long + 20), ky * (MillerOrdinate(72) - MillerOrdinate(Lat))};
}

// Zone 32, 100 m a pixel, north up, from easting 623 km and northing
// 5371.5 km at the top left: around Augsburg, well inside the zone.
TPixel UTMGrid(double Northing, double Easting) {
    return {(Easting - 623000) / 100, (5371500 - Northing) / 100};
}

struct TTown {
    const char* Name;
    double Lat, Long;
    TLandMarkElement Kind;
};

const std::vector<TTown> kBavaria = {{"Nuernberg", 49.45, 11.08, lmSquare},
                                     {"Regensburg", 49.02, 12.10, lmCircle},
                                     {"Pilsen", 49.75, 13.38, lmTriangle}};
const std::vector<TTown> kEurope = {{"Madrid", 40.42, -3.70, lmSquare},
                                    {"Rome", 41.90, 12.50, lmCircle},
                                    {"Oslo", 59.91, 10.75, lmTriangle}};
const std::vector<TTown> kAugsburg = {{"Augsburg", 48.366, 10.898, lmSquare},
                                      {"Gersthofen", 48.424, 10.873, lmCircle},
                                      {"Koenigsbrunn", 48.270, 10.890, lmTriangle}};

// A landmark with a small symbol and, unless left out for the text-free
// twin, a caption to its right.
void AddTown(TGeoMap& Map, const TTown& T, bool Caption) {
    TLandMark lm;
    lm.Latitude = T.Lat;
    lm.Longitude = T.Long;
    lm.SymbolProps = {.Kind = T.Kind,
                      .Size = 4,
                      .FGColor = 0x000080,
                      .BGColor = 0x00FFFF,
                      .Transparent = false,
                      .Direction = 0,
                      .Length = 0};
    if (Caption) {
        TLMTextProperties& cap = lm.Caption;
        cap.Text = T.Name;
        cap.Size = 7;
        cap.FontName = "DejaVu Sans";
        cap.FGColor = 0x000000;
        cap.BGColor = 0xE0FFFF;
        cap.dx = 6;
        cap.VAlignment = vaCenter;
    }
    Map.AddLandMark(T.Lat, T.Long, 0.0);
    Map.SetLandMarkData(Map.NumLandMarks(), lm);
}

// Calibration points: every latitude with every longitude at its pixel
// under Project (northings and eastings in metres on the UTM scenes, as the
// model's quads hold them). The parabolic model takes each latitude as a
// parallel and each longitude as a meridian, with their crossings as the
// lines' points.
struct TCalibPoints {
    TPixel (*Project)(double Lat, double Long);
    std::vector<double> Lats, Longs;
};

const TCalibPoints kWarpedPoints{Warped, {48, 49, 51}, {10, 12, 14}};
const TCalibPoints kConicPoints{Conic, {48, 50}, {10, 14}};
const TCalibPoints kMillerPoints{Miller, {50, 60}, {0, 30}};
const TCalibPoints kEquirectPoints{Equirectangular, {48, 50}, {10, 14}};
const TCalibPoints kUTMPoints{UTMGrid, {5350000, 5365000}, {630000, 655000}};

struct TScene {
    const char* Name;
    TCalibModel Model;
    const TCalibPoints& Points;
    TShowGrat Show;
    double LineDist;  // degrees; 0: automatic
    int32_t GridDist; // metres
    const std::vector<TTown>& Towns;
};

void Calibrate(TGeoMap& Map, const TScene& S) {
    Map.SetCalibModel(S.Model);
    if (S.Model == cmUTM)
        Map.SetUTMZone(32);
    for (double lat : S.Points.Lats)
        for (double lon : S.Points.Longs) {
            const TPixel p = S.Points.Project(lat, lon);
            const int32_t x = Rnd(p.X), y = Rnd(p.Y);
            if (S.Model == cmParabolicIp) {
                Map.AddCalibPoint(gtlParallel, lat, x, y);
                Map.AddCalibPoint(gtlMeridian, lon, x, y);
            } else if (S.Model == cmUTM) {
                Map.AddCalibPoint(lat, lon, 32, hemiNorth, x, y);
            } else {
                Map.AddCalibPoint(lat, lon, x, y);
            }
        }
}

std::unique_ptr<TGeoMap> CalibratedScene(const TScene& S, bool Captions) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, kW, kH);
    map->SetMapBitMap(*TestImage(kImgW, kImgH));
    map->SetMagnification(kMag);
    // Fast scaling takes every other pixel of the image and none of its dark
    // grid lines: the lines in the picture are the layer's.
    map->SetAntiAlias(false);
    map->SetTopLeft(TPoint{0, 0});
    Calibrate(*map, S);
    map->SetShowGrat(S.Show);
    map->SetGratLineDist(S.LineDist);
    map->SetUTMGridDist(S.GridDist);
    for (const TTown& t : S.Towns)
        AddTown(*map, t, Captions);
    map->SetSuppressPaint(false);
    return map;
}

TEST(GraticuleGolden, EveryCalibrationModel) {
    const TScene scenes[] = {
        {"grat_parabolic", cmParabolicIp, kWarpedPoints, sgPointsAndLines, 0, 0, kBavaria},
        {"grat_biquadratic", cmBiquadraticPn, kWarpedPoints, sgPointsAndLines, 0, 0, kBavaria},
        {"grat_conic", cmConicConformal, kConicPoints, sgPointsAndLines, 0, 0, kBavaria},
        {"grat_miller", cmMillerCylindrical, kMillerPoints, sgPointsAndLines, 10, 0, kEurope},
        {"grat_equirect", cmEquiRect, kEquirectPoints, sgPointsAndLines, 0, 0, kBavaria},
        {"grat_utm_grid", cmUTM, kUTMPoints, sgPointsAndUTMGrid, 0, 5000, kAugsburg},
        {"grat_utm_lines", cmUTM, kUTMPoints, sgPointsAndLines, 0, 5000, kAugsburg},
    };
    for (const TScene& s : scenes) {
        SCOPED_TRACE(s.Name);
        auto plain = CalibratedScene(s, false);
        auto map = CalibratedScene(s, true);
        ExpectGolden(s.Name, map->Surface(), plain->Surface());
    }
}

// ---------------------------------------------------------------------------
// Generated maps

// A 300 x 220 generated map in a control of its size.
constexpr int32_t kGenW = 300, kGenH = 220;
constexpr int32_t kFrame = 30; // the box's distance from the image's edges
// Labels of parallels stand this far inside the frame's sides, those of
// meridians this far outside its top and bottom.
constexpr int32_t kLabelInset = 6;

struct TGenerated {
    const char* Name;
    bool OnDisk; // CreateAndLoadEmptyMap; else CreateEmptyMapInMemory with grid
    double LatLow, LongLow, LatHigh, LongHigh, dLat, dLong;
    TDegreeFormat LatFormat, LongFormat; // of the labels
    double LineDist;                     // of the control's graticule
    const TTown& Town;                   // drawn by the host, and a landmark there
};

const TTown kHere{"Here", 48.125, 10.15, lmCircle};
const TTown kThere{"There", -33.5, -57.5, lmCircle};

// The layout's pixel of a position: the box maps linearly onto the frame.
TPoint LayoutPixel(const TGenerated& G, double Lat, double Long) {
    return {Rnd(kFrame + (Long - G.LongLow) / (G.LongHigh - G.LongLow) * (kGenW - 2 * kFrame)),
            Rnd(kGenH - kFrame - (Lat - G.LatLow) / (G.LatHigh - G.LatLow) * (kGenH - 2 * kFrame))};
}

// The generated map of G in the control, with graticule and markers, and
// the town: a green cross the host draws with the layout's formulas, and
// the landmark the calibration places on it.
std::unique_ptr<TGeoMap> GeneratedScene(const TGenerated& G, const testing::TempDir& Dir,
                                        bool Captions) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, kGenW, kGenH);
    const auto host = [&G](TObject*, TCanvas& C, double, double, double, double, int32_t, int32_t) {
        const TPoint p = LayoutPixel(G, G.Town.Lat, G.Town.Long);
        C.Pen().SetStyle(psSolid);
        C.Pen().SetColor(0x00A000);
        C.Polyline({{p.X - 12, p.Y}, {p.X + 13, p.Y}});
        C.Polyline({{p.X, p.Y - 12}, {p.X, p.Y + 13}});
    };
    if (G.OnDisk)
        map->CreateAndLoadEmptyMap(Dir / "gen.bmp", G.LatLow, G.LongLow, G.LatHigh, G.LongHigh,
                                   G.dLat, G.dLong, kGenW, kGenH, host);
    else
        map->CreateEmptyMapInMemory(G.LatLow, G.LongLow, G.LatHigh, G.LongHigh, G.dLat, G.dLong,
                                    kGenW, kGenH, true, host);
    map->SetShowGrat(sgPointsAndLines);
    map->SetGratLineDist(G.LineDist);
    AddTown(*map, G.Town, Captions);
    map->SetSuppressPaint(false);
    return map;
}

// Adds the cells of the generated map's labels to Mask: both ends of each
// parallel and meridian inside the frame, as the layout writes them.
void AddLabelCells(golden::TTextMask& Mask, const TGenerated& G) {
    TBitmap scratch(1, 1);
    TCanvas& c = scratch.Canvas();
    const auto label = [](double V, TDegreeFormat F, const char* Neg, const char* Pos) {
        return " " + DegreeToStr(std::fabs(V), F, 0) + (V < 0 ? Neg : Pos);
    };
    for (double phi = Int(G.LatLow / G.dLat) * G.dLat; phi < G.LatHigh; phi += G.dLat) {
        const int32_t y = LayoutPixel(G, phi, G.LongLow).Y;
        if (y <= kFrame || y >= kGenH - kFrame)
            continue;
        const TSize s = c.TextExtent(label(phi, G.LatFormat, " S ", " N "));
        const int32_t top = y - s.cy / 2;
        const int32_t left = kFrame + kLabelInset, right = kGenW - kFrame - kLabelInset;
        Mask.Add({left, top, left + s.cx, top + s.cy});
        Mask.Add({right - s.cx, top, right, top + s.cy});
    }
    for (double lambda = Int(G.LongLow / G.dLong) * G.dLong; lambda < G.LongHigh;
         lambda += G.dLong) {
        const int32_t x = LayoutPixel(G, G.LatLow, lambda).X;
        if (x <= kFrame || x >= kGenW - kFrame)
            continue;
        const TSize s = c.TextExtent(label(lambda, G.LongFormat, " W ", " E "));
        const int32_t left = x - s.cx / 2;
        const int32_t above = kFrame - kLabelInset, below = kGenH - kFrame + kLabelInset;
        Mask.Add({left, above - s.cy, left + s.cx, above});
        Mask.Add({left, below, left + s.cx, below + s.cy});
    }
}

TEST(GeneratedMapGolden, ShownThroughTheControl) {
    const TGenerated maps[] = {
        // A 4-bit file calibrated biquadratically: labels with seconds on
        // the parallels, with minutes on the meridians; the control's lines
        // every 0.1° lie on every other dashed parallel and every meridian.
        {"generated_file", true, 48.0, 10.0, 48.2, 10.3, 0.05, 0.1, dfDegMinSec, dfDegMin, 0.1,
         kHere},
        // In memory, south and west, whole degrees; the control's lines
        // every 2° on every other dashed line.
        {"generated_memory", false, -35, -60, -31, -55, 1, 1, dfDeg, dfDeg, 2, kThere},
    };
    for (const TGenerated& g : maps) {
        SCOPED_TRACE(g.Name);
        testing::TempDir dir;
        auto plain = GeneratedScene(g, dir, false);
        auto map = GeneratedScene(g, dir, true);
        golden::TTextMask text = TextOf(map->Surface(), plain->Surface());
        AddLabelCells(text, g);
        ExpectGolden(g.Name, map->Surface(), text);
    }
}

} // namespace
} // namespace cartaris
