// mkmaps: makes the sample maps of data/maps from the sample database, one
// calibrated map per calibration model, each with its capitals as landmarks.
// The projected maps are drawn with PROJ and calibrated by the map control
// from control points PROJ places, as a user would calibrate a scanned map;
// the fits' residuals are printed. Same input, same bytes.
//
//   mkmaps DATABASE OUTDIR      e.g. mkmaps data/database/world data/maps
#include "geodb_drawing.h"

#include "Nrv_geodb.h"
#include "Nrv_geomap.h"
#include "Plt_graphics.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cartaris;
using namespace cartaris::tools;

namespace {

// Pixel (or projected metres) of a position; nothing where it has none.
using PixelOf = std::function<std::optional<TPixelD>(double Lat, double Long)>;

// A PROJ projection of geographic positions (degrees) to metres.
class Projection {
public:
    explicit Projection(const char* Definition)
        : FCtx(proj_context_create()), FPj(proj_create(FCtx, Definition)) {
        if (FPj == nullptr)
            throw std::runtime_error(std::string("PROJ cannot make ") + Definition);
    }
    ~Projection() {
        proj_destroy(FPj);
        proj_context_destroy(FCtx);
    }
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    std::optional<TPixelD> Forward(double Lat, double Long) const {
        const PJ_COORD r =
            proj_trans(FPj, PJ_FWD, proj_coord(proj_torad(Long), proj_torad(Lat), 0, 0));
        if (!std::isfinite(r.xy.x) || !std::isfinite(r.xy.y))
            return std::nullopt;
        return TPixelD{r.xy.x, r.xy.y};
    }

private:
    PJ_CONTEXT* FCtx;
    PJ* FPj;
};

// Scales projected metres onto an image Wid pixels wide that shows the whole
// box with a margin, north up; Hgt follows from the box's shape.
struct Fitting {
    double X0, Y0, Scale;
    int32_t Wid, Hgt;
};

constexpr int32_t kMargin = 16;

Fitting FitBox(const PixelOf& Metres, const TGeoBox& B, int32_t Wid) {
    double xl = HUGE_VAL, xh = -HUGE_VAL, yl = HUGE_VAL, yh = -HUGE_VAL;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            if (const auto m = Metres(B.LatLow + (B.LatHigh - B.LatLow) * i / 40,
                                      B.LongLow + (B.LongHigh - B.LongLow) * j / 40)) {
                xl = std::min(xl, m->X);
                xh = std::max(xh, m->X);
                yl = std::min(yl, m->Y);
                yh = std::max(yh, m->Y);
            }
    const double scale = (Wid - 2 * kMargin) / (xh - xl);
    return {xl, yh, scale, Wid, static_cast<int32_t>(std::ceil((yh - yl) * scale)) + 2 * kMargin};
}

PixelOf Through(const Projection& P, const Fitting& F) {
    return [&P, F](double Lat, double Long) -> std::optional<TPixelD> {
        const auto m = P.Forward(Lat, Long);
        if (!m)
            return std::nullopt;
        return TPixelD{kMargin + (m->X - F.X0) * F.Scale, kMargin + (F.Y0 - m->Y) * F.Scale};
    };
}

TPoint Round(const TPixelD& P) {
    return TPoint{static_cast<int32_t>(std::lround(P.X)), static_cast<int32_t>(std::lround(P.Y))};
}

// The rounded pixel of a position.
std::optional<TPoint> Rounded(const PixelOf& Pixel, double Lat, double Long) {
    if (const auto p = Pixel(Lat, Long))
        return Round(*p);
    return std::nullopt;
}

// A line through positions, broken where a position has no pixel.
void Trace(TCanvas& C, const PixelOf& Pixel, const std::vector<std::pair<double, double>>& Line) {
    std::vector<std::optional<TPoint>> pixels;
    for (const auto& [lat, lon] : Line)
        pixels.push_back(Rounded(Pixel, lat, lon));
    PolylineRuns(C, pixels);
}

// Graticule lines every Step degrees across the box, drawn before the data.
void DrawGraticule(TCanvas& C, const PixelOf& Pixel, const TGeoBox& B, double Step) {
    C.Pen().SetColor(0xC8C8C8);
    std::vector<std::pair<double, double>> line;
    for (double lat = std::ceil(B.LatLow / Step) * Step; lat <= B.LatHigh; lat += Step) {
        line.clear();
        for (double lon = B.LongLow; lon <= B.LongHigh + 1e-9; lon += 0.25)
            line.emplace_back(lat, lon);
        Trace(C, Pixel, line);
    }
    for (double lon = std::ceil(B.LongLow / Step) * Step; lon <= B.LongHigh; lon += Step) {
        line.clear();
        for (double lat = B.LatLow; lat <= B.LatHigh + 1e-9; lat += 0.25)
            line.emplace_back(lat, lon);
        Trace(C, Pixel, line);
    }
}

// Borders, lakes and rivers of the database that reach into the box, and
// its capitals as small red squares (their names come with the landmarks).
void DrawDatabase(TGeoDB& DB, TCanvas& C, const PixelOf& Pixel, const TGeoBox& B) {
    C.Brush().SetStyle(bsClear);
    C.Pen().SetStyle(psSolid);
    const TPixelOf rounded = [&](double Lat, double Long) { return Rounded(Pixel, Lat, Long); };
    std::vector<TPoint> capitals;
    DrawDatabaseLines(DB, C, B, rounded, 0xE08000, [&](const TgdbData& D) {
        if (D.ItemKind == gitTown)
            if (const auto p = rounded(D.LatLow, D.LongLow))
                capitals.push_back(*p);
    });
    C.Pen().SetColor(clBlack);
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(clRed);
    for (const TPoint& p : capitals)
        C.Rectangle(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
}

// A white image of the fitting's size with its graticule and the database.
void DrawMap(TBitmap& Bmp, TGeoDB& DB, const PixelOf& Pixel, const TGeoBox& B, double Step,
             const std::function<void(TCanvas&)>& Grid = {}) {
    TCanvas& c = Bmp.Canvas();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    c.FillRect(TRect{0, 0, Bmp.Width(), Bmp.Height()});
    if (Grid)
        Grid(c);
    else
        DrawGraticule(c, Pixel, B, Step);
    DrawDatabase(DB, c, Pixel, B);
}

// The capitals of the database drawn inside the image, as landmarks with
// their names.
void AddCapitals(TGeoMap& Map, TGeoDB& DB, const PixelOf& Drawn) {
    for (int32_t e = 1; e <= DB.NumEntries(); ++e) {
        const TgdbData d = DB.Data(e);
        if (d.ItemKind != gitTown)
            continue;
        const auto p = Drawn(d.LatLow, d.LongLow);
        if (!p || p->X < 4 || p->Y < 4 || p->X > Map.MapImgWidth() - 4 ||
            p->Y > Map.MapImgHeight() - 4)
            continue;
        Map.AddLandMark(d.LatLow, d.LongLow, d.Altitude, std::to_string(d.ItemId), d.Date,
                        ItemName(d), 8, clBlack);
        TLandMark lm = Map.GetLandMarkData(Map.NumLandMarks());
        lm.ClassFlag = d.ClassFlag;
        lm.Tag = d.Tag;
        lm.SymbolProps.Kind = d.ClassFlag == 1 ? lmSquare : lmCircle;
        lm.SymbolProps.Size = 4;
        lm.SymbolProps.FGColor = clBlack;
        lm.SymbolProps.BGColor = clYellow;
        // The name right of the symbol, on a white ground that keeps it readable.
        lm.Caption.Transparent = false;
        lm.Caption.BGColor = clWhite;
        lm.Caption.HAlignment = taLeftJustify;
        lm.Caption.VAlignment = vaCenter;
        lm.Caption.dx = 5;
        lm.Caption.dy = 0;
        Map.SetLandMarkData(Map.NumLandMarks(), lm);
    }
}

// Prints how far the calibration puts the capitals in the map from where
// they were drawn, and the fit's own residuals where the model has them.
void Report(const std::string& Name, const TGeoMap& Map, TGeoDB& DB, const PixelOf& Drawn) {
    double worst = 0, sum2 = 0;
    int32_t n = 0;
    for (int32_t e = 1; e <= DB.NumEntries(); ++e) {
        const TgdbData d = DB.Data(e);
        double x = 0, y = 0;
        const auto p = d.ItemKind == gitTown ? Drawn(d.LatLow, d.LongLow) : std::nullopt;
        if (!p || p->X < 0 || p->Y < 0 || p->X > Map.MapImgWidth() || p->Y > Map.MapImgHeight() ||
            !Map.CalcSubPixelCoords(d.LatLow, d.LongLow, x, y))
            continue;
        const double dist = std::hypot(x - p->X, y - p->Y);
        worst = std::max(worst, dist);
        sum2 += dist * dist;
        ++n;
    }
    double qx = 0, qy = 0;
    Map.CalibQuality(qx, qy);
    std::printf("%-18s %4d x %-4d  fit residual sd x %.2f y %.2f px; %3d capitals: rms %.2f px, "
                "max %.2f px\n",
                Name.c_str(), Map.MapImgWidth(), Map.MapImgHeight(), qx, qy, n,
                n ? std::sqrt(sum2 / n) : 0.0, worst);
}

void SetCaption(TGeoMap& Map, const std::string& Caption) {
    TCalibData cal = Map.CalibData();
    cal.Caption = Caption;
    Map.SetCalibData(cal);
}

// Landmarks and the calibration with its JPEG image under Name.
void Save(TGeoMap& Map, TGeoDB& DB, const std::string& Name, const std::string& Caption,
          const PixelOf& Drawn) {
    SetCaption(Map, Caption);
    Map.SaveMap(Name + ".xml", Name);
    AddCapitals(Map, DB, Drawn);
    Map.SaveLandmarks(Name + "-capitals.xml", Name + "-capitals");
    Report(Name, Map, DB, Drawn);
}

// Control points on a regular grid of the box, where the drawing places them.
void AddGridPoints(TGeoMap& Map, const PixelOf& Pixel, const TGeoBox& B, int N) {
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const double lat = B.LatLow + (B.LatHigh - B.LatLow) * i / N;
            const double lon = B.LongLow + (B.LongHigh - B.LongLow) * j / N;
            if (const auto p = Pixel(lat, lon)) {
                const TPoint q = Round(*p);
                Map.AddCalibPoint(lat, lon, q.X, q.Y);
            }
        }
}

// The world, equirectangular: the control's generated map with the database
// drawn into it, then calibrated as equirectangular on its nine points.
void MakeWorld(TGeoDB& DB) {
    const TGeoBox b{-60, -180, 85, 180};
    constexpr int32_t wid = 1200, hgt = 520;
    const PixelOf pixel = [&](double Lat, double Long) {
        return std::optional(GeneratedMapPixel(b, wid, hgt, Lat, Long));
    };
    TGeoMap map(nullptr);
    map.SetName("world");
    const std::string bmp = (std::filesystem::temp_directory_path() / "mkmaps-world.bmp").string();
    map.CreateAndLoadEmptyMap(bmp, b.LatLow, b.LongLow, b.LatHigh, b.LongHigh, 15, 30, wid, hgt,
                              [&](TObject*, TCanvas& C, double, double, double, double, int32_t,
                                  int32_t) { DrawDatabase(DB, C, pixel, b); });
    std::filesystem::remove(bmp);
    std::filesystem::remove(std::filesystem::path(bmp).replace_extension(".xml"));
    map.SetCalibModel(cmEquiRect);
    Save(map, DB, "world", "Sample: the world, equirectangular", pixel);
}

// A projected map: drawn through PROJ, calibrated by the model from a grid of
// control points.
void MakeProjected(TGeoDB& DB, const std::string& Name, const std::string& Caption,
                   const char* Definition, const TGeoBox& B, int32_t Wid, double Step,
                   TCalibModel Model) {
    const Projection proj(Definition);
    const Fitting fit =
        FitBox([&](double Lat, double Long) { return proj.Forward(Lat, Long); }, B, Wid);
    const PixelOf pixel = Through(proj, fit);
    TBitmap bmp(fit.Wid, fit.Hgt);
    DrawMap(bmp, DB, pixel, B, Step);
    TGeoMap map(nullptr);
    map.SetName(Name);
    map.SetMapBitMap(bmp);
    map.SetCalibModel(Model);
    AddGridPoints(map, pixel, B, 5);
    Save(map, DB, Name, Caption, pixel);
}

// The Alps in UTM zone 32 with the 50 km grid drawn; calibrated on grid
// crossings.
void MakeUTM(TGeoDB& DB) {
    const TGeoBox b{43.6, 6.3, 48.3, 11.7};
    const Projection proj("+proj=utm +zone=32 +ellps=WGS84");
    const Fitting fit =
        FitBox([&](double Lat, double Long) { return proj.Forward(Lat, Long); }, b, 640);
    const PixelOf pixel = Through(proj, fit);
    const auto gridPixel = [&](double N, double E) {
        return TPixelD{kMargin + (E - fit.X0) * fit.Scale, kMargin + (fit.Y0 - N) * fit.Scale};
    };
    constexpr double step = 50000;
    const double eLow = std::ceil(fit.X0 / step) * step;
    const double eHigh = fit.X0 + (fit.Wid - 2 * kMargin) / fit.Scale;
    const double nHigh = std::floor(fit.Y0 / step) * step;
    const double nLow = fit.Y0 - (fit.Hgt - 2 * kMargin) / fit.Scale;
    TBitmap bmp(fit.Wid, fit.Hgt);
    DrawMap(bmp, DB, pixel, b, 1, [&](TCanvas& C) {
        C.Pen().SetColor(0xC8C8C8);
        for (double e = eLow; e <= eHigh; e += step)
            C.Polyline({Round(gridPixel(nLow, e)), Round(gridPixel(fit.Y0, e))});
        for (double n = nHigh; n >= nLow; n -= step)
            C.Polyline({Round(gridPixel(n, fit.X0)), Round(gridPixel(n, eHigh))});
    });
    TGeoMap map(nullptr);
    map.SetName("alps");
    map.SetMapBitMap(bmp);
    map.SetUTMZone(32);
    map.SetUTMHemisphere(hemiNorth);
    map.SetCalibModel(cmUTM);
    for (double e = eLow; e <= eHigh; e += 2 * step)
        for (double n = nHigh; n >= nLow; n -= 2 * step) {
            const TPoint q = Round(gridPixel(n, e));
            map.AddCalibPoint(n, e, 32, hemiNorth, q.X, q.Y);
        }
    Save(map, DB, "alps", "Sample: the Alps, UTM zone 32N", pixel);
}

// Central Europe as a scanner warps an equirectangular map: every pixel
// moved by a smooth quadratic; calibrated biquadratically from points.
void MakeWarped(TGeoDB& DB) {
    const TGeoBox b{42, -2, 56, 24};
    constexpr int32_t wid = 900, hgt = 620;
    const PixelOf pixel = [&](double Lat, double Long) -> std::optional<TPixelD> {
        const double u = (Long - b.LongLow) / (b.LongHigh - b.LongLow);
        const double v = (b.LatHigh - Lat) / (b.LatHigh - b.LatLow);
        const double x = kMargin + u * (wid - 2 * kMargin - 40);
        const double y = kMargin + v * (hgt - 2 * kMargin - 40);
        return TPixelD{x + 40 * u * v - 25 * v * v + 30, y + 35 * u * u + 20 * u * v};
    };
    TBitmap bmp(wid, hgt);
    DrawMap(bmp, DB, pixel, b, 2);
    TGeoMap map(nullptr);
    map.SetName("warped");
    map.SetMapBitMap(bmp);
    map.SetCalibModel(cmBiquadraticPn);
    AddGridPoints(map, pixel, b, 5);
    Save(map, DB, "warped", "Sample: central Europe, scanned with a warp", pixel);
}

// The conic map of North America again, calibrated on its parallels and
// meridians as a user traces them: up to ten points on each line.
void MakeTraced(TGeoDB& DB, const char* Definition, const TGeoBox& B, int32_t Wid) {
    const Projection proj(Definition);
    const Fitting fit =
        FitBox([&](double Lat, double Long) { return proj.Forward(Lat, Long); }, B, Wid);
    const PixelOf pixel = Through(proj, fit);
    TGeoMap map(nullptr);
    map.SetName("northamerica-lines");
    map.SetMapImgName("northamerica.jpg");
    map.SetCalibModel(cmParabolicIp);
    const auto inside = [&](const TPixelD& P) {
        return P.X >= 0 && P.Y >= 0 && P.X < fit.Wid && P.Y < fit.Hgt;
    };
    // A line with fewer than three points in the image gives no parabola.
    const auto trace = [&](TGratLineKind Kind, double Value, double From, double To) {
        std::vector<TPoint> points;
        for (int i = 0; i <= 9; ++i) {
            const double t = From + (To - From) * i / 9;
            const auto p = Kind == gtlParallel ? pixel(Value, t) : pixel(t, Value);
            if (p && inside(*p))
                points.push_back(Round(*p));
        }
        if (points.size() >= 3)
            for (const TPoint& p : points)
                map.AddCalibPoint(Kind, Value, p.X, p.Y);
    };
    for (double lat = 20; lat <= 70; lat += 10)
        trace(gtlParallel, lat, B.LongLow, B.LongHigh);
    for (double lon = -150; lon <= -50; lon += 10)
        trace(gtlMeridian, lon, B.LatLow, B.LatHigh);
    SetCaption(map, "Sample: North America, traced parallels and meridians");
    map.SaveCalDataAsXML("northamerica-lines.xml", "northamerica-lines");
    AddCapitals(map, DB, pixel);
    map.SaveLandmarks("northamerica-lines-capitals.xml", "northamerica-lines-capitals");
    Report("northamerica-lines", map, DB, pixel);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr
            << "usage: mkmaps DATABASE OUTDIR   (e.g. mkmaps data/database/world data/maps)\n";
        return 2;
    }
    try {
        TGeoDB db(nullptr);
        db.SetReadOnly(true);
        db.SetDBName(std::filesystem::absolute(argv[1]).string());
        // The calibrations name their images without a folder.
        std::filesystem::current_path(argv[2]);

        constexpr const char* conic =
            "+proj=eqdc +lat_1=33 +lat_2=45 +lat_0=40 +lon_0=-96 +R=6371000";
        const TGeoBox northAmerica{15, -130, 60, -60};
        MakeWorld(db);
        MakeProjected(db, "europe", "Sample: Europe, Miller cylindrical",
                      "+proj=mill +lon_0=10 +R=6371000", TGeoBox{34, -12, 66, 35}, 900, 5,
                      cmMillerCylindrical);
        MakeProjected(db, "northamerica", "Sample: North America, equidistant conic", conic,
                      northAmerica, 1000, 10, cmConicConformal);
        MakeUTM(db);
        MakeWarped(db);
        MakeTraced(db, conic, northAmerica, 1000);
    } catch (const std::exception& e) {
        std::cerr << "mkmaps: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
