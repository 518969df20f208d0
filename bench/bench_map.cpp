// Calibration models of the map control: the conversions that run for every
// landmark, graticule point and mouse move (CalcLatitude + CalcLongitude and
// CalcPixelCoords of a TGeoMap, 4096 points per iteration, one item = one
// point with both coordinates; CalcSubPixelCoords beside CalcPixelCoords as
// <Model>ToSubPixel), the model fits alone, and RecalcCalibration
// with full calibrations (200 quads, 25 lines of 10 points). Peers where one
// does the same job: PROJ's +proj=mill behind the same axis-aligned pixel
// mapping, and GeographicLib's UTMUPS behind the same affine grid mapping.
// Named <case>/<implementation> for scripts/bench.sh.
#include "Nrv_geotm.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmmodels.h"

#include <GeographicLib/UTMUPS.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace cartaris;

constexpr std::size_t PointCount = 4096;
constexpr int32_t ImgW = 2000, ImgH = 1500;
constexpr double kPi = std::numbers::pi;

double Uniform(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) * 0x1.0p-53;
}

struct Pix {
    int32_t x, y;
};
struct Geo {
    double lat, lon;
};

const std::vector<Pix>& Pixels() {
    static const std::vector<Pix> v = [] {
        std::vector<Pix> p(PointCount);
        uint64_t s = 0x2545F4914F6CDD1Du;
        for (Pix& q : p)
            q = {int32_t(Uniform(s) * ImgW), int32_t(Uniform(s) * ImgH)};
        return p;
    }();
    return v;
}

// A conic map of central Europe, apex above the image (north up).
constexpr double Ax = 1000, Ay = -6000, Kr = -0.0025, Dr = 66.5, Kt = -0.8, Dt = 10.0;
Geo ConicGeo(double x, double y) {
    return {Kr * std::hypot(x - Ax, y - Ay) + Dr, Kt * std::atan((x - Ax) / (y - Ay)) + Dt};
}

const std::vector<Geo>& Positions() {
    static const std::vector<Geo> v = [] {
        std::vector<Geo> g;
        for (const Pix& p : Pixels())
            g.push_back(ConicGeo(p.x, p.y));
        return g;
    }();
    return v;
}

// 200 quads on a 20 x 10 grid of the conic map.
const TCalibData& Quads() {
    static const TCalibData cal = [] {
        TCalibData c;
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 10; ++j) {
                const int32_t x = 50 + i * 100 + (j * 7) % 13, y = 40 + j * 150 + (i * 5) % 11;
                const Geo g = ConicGeo(x, y);
                c.CalQuads[++c.NumCalQuads] = {g.lat, g.lon, x, y};
            }
        return c;
    }();
    return cal;
}

// 25 slightly curved graticule lines of 10 points: 13 meridians, 12 parallels.
const TCalibData& Lines() {
    static const TCalibData cal = [] {
        TCalibData c;
        for (int32_t k = 0; k < 25; ++k) {
            TCalibLine& l = c.CalLines[++c.NumCalLines];
            const bool parallel = k % 2 == 1;
            l.LineType = parallel ? gtlParallel : gtlMeridian;
            l.LineValue = parallel ? 55.0 - k / 2 * 0.5 : 5.0 + k / 2 * 1.0;
            l.NumPoints = 10;
            for (int32_t p = 1; p <= 10; ++p) {
                const double t = (p - 1) / 9.0;
                if (parallel) {
                    const double x = t * ImgW;
                    l.CalPoints[p] = {Rnd(x), Rnd(k / 2 * 125.0 + 1e-4 * (x - 1000) * (x - 1000))};
                } else {
                    const double y = t * ImgH;
                    l.CalPoints[p] = {Rnd(k / 2 * 170.0 + 0.05 * (y - 750)), Rnd(y)};
                }
            }
        }
        return c;
    }();
    return cal;
}

void Done(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PointCount));
}

template <class F> void ToGeo(benchmark::State& state, F f) {
    for (auto _ : state)
        for (const Pix& p : Pixels()) {
            double lat, lon;
            f(p.x, p.y, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

// A headless control over a blank image of the benchmark's size, calibrated
// with Cal under Model (the fit runs once here).
std::unique_ptr<TGeoMap> MapWith(TCalibModel Model, const TCalibData& Cal) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetMapBitMap(TBitmap(ImgW, ImgH));
    map->SetCalibData(Cal);
    map->SetCalibModel(Model);
    return map;
}

void ControlToGeo(benchmark::State& state, const TGeoMap& map) {
    ToGeo(state, [&map](int32_t x, int32_t y, double& lat, double& lon) {
        bool v;
        lat = map.CalcLatitude(x, y, v);
        lon = map.CalcLongitude(x, y, v);
    });
}

void ControlToPixel(benchmark::State& state, const TGeoMap& map, const std::vector<Geo>& at) {
    for (auto _ : state)
        for (const Geo& g : at) {
            int32_t x = 0, y = 0;
            benchmark::DoNotOptimize(map.CalcPixelCoords(g.lat, g.lon, x, y));
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    Done(state);
}

void ControlToSubPixel(benchmark::State& state, const TGeoMap& map, const std::vector<Geo>& at) {
    for (auto _ : state)
        for (const Geo& g : at) {
            double x = 0, y = 0;
            benchmark::DoNotOptimize(map.CalcSubPixelCoords(g.lat, g.lon, x, y));
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    Done(state);
}

void Recalc(benchmark::State& state, TGeoMap& map) {
    for (auto _ : state)
        map.RecalcCalibration();
}

// ---------------------------------------------------------------- parabolic

// Positions inside the graticule of Lines(), taken from the pixels.
const std::vector<Geo>& GraticulePositions() {
    static const std::vector<Geo> v = [] {
        std::vector<Geo> g;
        for (const Pix& p : Pixels())
            g.push_back({55.0 - p.y / 250.0, 5.0 + p.x / 170.0});
        return g;
    }();
    return v;
}

void ParabolicToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmParabolicIp, Lines()));
}

void ParabolicToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmParabolicIp, Lines()), GraticulePositions());
}

void ParabolicToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmParabolicIp, Lines()), GraticulePositions());
}

void ParabolicRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmParabolicIp, Lines()));
}

// ---------------------------------------------------------------- biquadratic, equirect, conic

void BiquadToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmBiquadraticPn, Quads()));
}

void BiquadToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmBiquadraticPn, Quads()), Positions());
}

void BiquadToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmBiquadraticPn, Quads()), Positions());
}

void BiquadRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmBiquadraticPn, Quads()));
}

void EquiRectToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmEquiRect, Quads()));
}

void EquiRectToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmEquiRect, Quads()), Positions());
}

void EquiRectToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmEquiRect, Quads()), Positions());
}

void EquiRectRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmEquiRect, Quads()));
}

void ConicToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmConicConformal, Quads()));
}

void ConicToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmConicConformal, Quads()), Positions());
}

void ConicToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmConicConformal, Quads()), Positions());
}

void ConicRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmConicConformal, Quads()));
}

// ---------------------------------------------------------------- Miller

// The same map as a Miller projection: X = X0 + Res·x, Y = Y0 - Res·y.
constexpr double MR = 6378137, X0 = 0.0, Y0 = 8.0e6, Res = 1000.0;

Geo MillerGeo(double x, double y) {
    return {(std::atan(std::exp((Y0 - Res * y) / MR / 1.25)) - kPi / 4) * 2.5 * 180 / kPi,
            (X0 + Res * x) / MR * 180 / kPi};
}

// 200 quads of the Miller map, and positions on it from its own pixels.
const TCalibData& MillerQuads() {
    static const TCalibData cal = [] {
        TCalibData c;
        for (const Pix& p : Pixels()) {
            if (c.NumCalQuads == 200)
                break;
            const Geo g = MillerGeo(p.x, p.y);
            c.CalQuads[++c.NumCalQuads] = {g.lat, g.lon, p.x, p.y};
        }
        return c;
    }();
    return cal;
}

const std::vector<Geo>& MillerPositions() {
    static const std::vector<Geo> v = [] {
        std::vector<Geo> g;
        for (const Pix& p : Pixels())
            g.push_back(MillerGeo(p.x, p.y));
        return g;
    }();
    return v;
}

void MillerToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmMillerCylindrical, MillerQuads()));
}

void MillerToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmMillerCylindrical, MillerQuads()), MillerPositions());
}

void MillerToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmMillerCylindrical, MillerQuads()), MillerPositions());
}

void MillerRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmMillerCylindrical, MillerQuads()));
}

PJ* Mill() {
    return proj_create(PJ_DEFAULT_CTX, "+proj=mill +R=6378137");
}

void MillerToGeo_proj(benchmark::State& state) {
    PJ* pj = Mill();
    if (pj == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    ToGeo(state, [pj](int32_t x, int32_t y, double& lat, double& lon) {
        const PJ_COORD c = proj_trans(pj, PJ_INV, proj_coord(X0 + Res * x, Y0 - Res * y, 0, 0));
        lat = proj_todeg(c.lp.phi);
        lon = proj_todeg(c.lp.lam);
    });
    proj_destroy(pj);
}

void MillerToPixel_proj(benchmark::State& state) {
    PJ* pj = Mill();
    if (pj == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    for (auto _ : state)
        for (const Geo& g : MillerPositions()) {
            const PJ_COORD c =
                proj_trans(pj, PJ_FWD, proj_coord(proj_torad(g.lon), proj_torad(g.lat), 0, 0));
            benchmark::DoNotOptimize(Rnd((c.xy.x - X0) / Res));
            benchmark::DoNotOptimize(Rnd((Y0 - c.xy.y) / Res));
        }
    Done(state);
    proj_destroy(pj);
}

// ---------------------------------------------------------------- UTM

// Zone 32 north: northing = 5600000 - 80·y + 4·x, easting = 560000 + 80·x + 4·y.
double UTMNorthing(double x, double y) {
    return 5600000.0 - 80 * y + 4 * x;
}
double UTMEasting(double x, double y) {
    return 560000.0 + 80 * x + 4 * y;
}

const TCalibData& UTMQuads() {
    static const TCalibData cal = [] {
        TCalibData c;
        c.UTMZone = 32;
        for (const Pix& p : Pixels()) {
            if (c.NumCalQuads == 200)
                break;
            c.CalQuads[++c.NumCalQuads] = {UTMNorthing(p.x, p.y), UTMEasting(p.x, p.y), p.x, p.y};
        }
        return c;
    }();
    return cal;
}

// Positions on the UTM map, from its own pixels.
const std::vector<Geo>& UTMPositions() {
    static const std::vector<Geo> v = [] {
        std::vector<Geo> g;
        for (const Pix& p : Pixels()) {
            double lat, lon;
            UTMToLatLong(UTMEasting(p.x, p.y), UTMNorthing(p.x, p.y), 32, false, gelWGS84, lat,
                         lon);
            g.push_back({lat, lon});
        }
        return g;
    }();
    return v;
}

void UTMToGeo_cartaris(benchmark::State& state) {
    ControlToGeo(state, *MapWith(cmUTM, UTMQuads()));
}

void UTMToGeo_geographiclib(benchmark::State& state) {
    ToGeo(state, [](int32_t x, int32_t y, double& lat, double& lon) {
        GeographicLib::UTMUPS::Reverse(32, true, UTMEasting(x, y), UTMNorthing(x, y), lat, lon);
    });
}

void UTMToPixel_cartaris(benchmark::State& state) {
    ControlToPixel(state, *MapWith(cmUTM, UTMQuads()), UTMPositions());
}

void UTMToSubPixel_cartaris(benchmark::State& state) {
    ControlToSubPixel(state, *MapWith(cmUTM, UTMQuads()), UTMPositions());
}

void UTMToPixel_geographiclib(benchmark::State& state) {
    const auto map = MapWith(cmUTM, UTMQuads());
    for (auto _ : state)
        for (const Geo& g : UTMPositions()) {
            int zone;
            bool northp;
            double e, n, gamma, k;
            // In the map's zone, as the calibration converts.
            GeographicLib::UTMUPS::Forward(g.lat, g.lon, zone, northp, e, n, gamma, k, 32);
            int32_t x = 0, y = 0;
            benchmark::DoNotOptimize(map->CalcPixelCoordsUTM(n, e, x, y));
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    Done(state);
}

void UTMRecalc_cartaris(benchmark::State& state) {
    Recalc(state, *MapWith(cmUTM, UTMQuads()));
}

// ---------------------------------------------------------------- fits

void FitGratMat_cartaris(benchmark::State& state) {
    TMatrix g;
    for (auto _ : state)
        benchmark::DoNotOptimize(FitGratMat(Lines(), g));
}

void FitBiquadratic_cartaris(benchmark::State& state) {
    TBiquadPars P, S;
    for (auto _ : state) {
        FitBiquadratic(Quads(), P, S);
        benchmark::DoNotOptimize(P);
    }
}

void FitEquiRect_cartaris(benchmark::State& state) {
    TEquRectPars P, S;
    for (auto _ : state) {
        FitEquiRect(Quads(), P, S);
        benchmark::DoNotOptimize(P);
    }
}

void FitMillerCyl_cartaris(benchmark::State& state) {
    TMillerPars P{};
    for (auto _ : state) {
        FitMillerCyl(Quads(), P);
        benchmark::DoNotOptimize(P);
    }
}

void FitConic_cartaris(benchmark::State& state) {
    TConicPars P{};
    for (auto _ : state) {
        FitConic(Quads(), ImgW, ImgH, P);
        benchmark::DoNotOptimize(P);
    }
}

#define CARTARIS_BENCH(fn, name) BENCHMARK(fn)->Name(name)->Unit(benchmark::kMicrosecond)

CARTARIS_BENCH(ParabolicToGeo_cartaris, "ParabolicToGeo/cartaris");
CARTARIS_BENCH(ParabolicToPixel_cartaris, "ParabolicToPixel/cartaris");
CARTARIS_BENCH(ParabolicToSubPixel_cartaris, "ParabolicToSubPixel/cartaris");
CARTARIS_BENCH(BiquadToGeo_cartaris, "BiquadToGeo/cartaris");
CARTARIS_BENCH(BiquadToPixel_cartaris, "BiquadToPixel/cartaris");
CARTARIS_BENCH(BiquadToSubPixel_cartaris, "BiquadToSubPixel/cartaris");
CARTARIS_BENCH(EquiRectToGeo_cartaris, "EquiRectToGeo/cartaris");
CARTARIS_BENCH(EquiRectToPixel_cartaris, "EquiRectToPixel/cartaris");
CARTARIS_BENCH(EquiRectToSubPixel_cartaris, "EquiRectToSubPixel/cartaris");
CARTARIS_BENCH(ConicToGeo_cartaris, "ConicToGeo/cartaris");
CARTARIS_BENCH(ConicToPixel_cartaris, "ConicToPixel/cartaris");
CARTARIS_BENCH(ConicToSubPixel_cartaris, "ConicToSubPixel/cartaris");
CARTARIS_BENCH(MillerToGeo_cartaris, "MillerToGeo/cartaris");
CARTARIS_BENCH(MillerToGeo_proj, "MillerToGeo/proj");
CARTARIS_BENCH(MillerToPixel_cartaris, "MillerToPixel/cartaris");
CARTARIS_BENCH(MillerToSubPixel_cartaris, "MillerToSubPixel/cartaris");
CARTARIS_BENCH(MillerToPixel_proj, "MillerToPixel/proj");
CARTARIS_BENCH(UTMToGeo_cartaris, "UTMToGeo/cartaris");
CARTARIS_BENCH(UTMToGeo_geographiclib, "UTMToGeo/geographiclib");
CARTARIS_BENCH(UTMToPixel_cartaris, "UTMToPixel/cartaris");
CARTARIS_BENCH(UTMToSubPixel_cartaris, "UTMToSubPixel/cartaris");
CARTARIS_BENCH(UTMToPixel_geographiclib, "UTMToPixel/geographiclib");
CARTARIS_BENCH(FitGratMat_cartaris, "FitGratMat/cartaris");
CARTARIS_BENCH(FitBiquadratic_cartaris, "FitBiquadratic/cartaris");
CARTARIS_BENCH(FitEquiRect_cartaris, "FitEquiRect/cartaris");
CARTARIS_BENCH(FitMillerCyl_cartaris, "FitMillerCyl/cartaris");
CARTARIS_BENCH(FitConic_cartaris, "FitConic/cartaris");
CARTARIS_BENCH(ParabolicRecalc_cartaris, "ParabolicRecalc/cartaris");
CARTARIS_BENCH(BiquadRecalc_cartaris, "BiquadRecalc/cartaris");
CARTARIS_BENCH(EquiRectRecalc_cartaris, "EquiRectRecalc/cartaris");
CARTARIS_BENCH(ConicRecalc_cartaris, "ConicRecalc/cartaris");
CARTARIS_BENCH(MillerRecalc_cartaris, "MillerRecalc/cartaris");
CARTARIS_BENCH(UTMRecalc_cartaris, "UTMRecalc/cartaris");

} // namespace
