// Benchmarks of the graticule layer alone (TGeoMap::DrawGraticuleLayer) on a
// 1920 x 1080 control showing a 2000 x 1500 map image fitted into it
// (magnification 0.72), graticule lines and markers (sgPointsAndLines), one
// case per calibration model, plus the UTM grid with markers:
// - ParabolicIp: 25 calibration lines of 10 points (12 parallels, 13
//   meridians), the record's capacity: 25 x ~2800 parabola evaluations;
// - the quad models: 25 quads on a conic map of 1.5° x 2° with lines every
//   0.1° (16 parallels, 21 meridians), 101 or 11 conversions a line;
// - UTM: 25 quads, 10 m a pixel, automatic spacing (graticule every 0.01°,
//   grid every 2000 m).
// No peer draws a graticule through these calibrations; the figures stand
// against the 2 ms goal of the parabolic layer.
// Named <case>/<implementation> for scripts/bench.sh.
#include "Nrv_gmcontrol.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using namespace cartaris;

constexpr int32_t ImgW = 2000, ImgH = 1500;

// A conic map of 1.5° x 2°, apex above the image (north up).
double ConicLat(double x, double y) {
    return -0.001 * std::hypot(x - 1000, y + 6000) + 57.0;
}
double ConicLong(double x, double y) {
    return 6.0 * std::atan((x - 1000) / (y + 6000)) + 10.0;
}

std::unique_ptr<TGeoMap> MapFor(TCalibModel Model, TShowGrat Show) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, 1920, 1080);
    map->SetMapBitMap(TBitmap(ImgW, ImgH));
    map->SetCalibModel(Model);
    if (Model == cmParabolicIp) {
        for (int32_t q = 0; q < 12; ++q)
            for (int32_t p = 0; p < 10; ++p) {
                const int32_t x = p * 222, y = 60 + 120 * q + (x - 1000) * (x - 1000) / 50000;
                map->AddCalibPoint(gtlParallel, 51.0 + 0.1 * q, x, y);
            }
        for (int32_t q = 0; q < 13; ++q)
            for (int32_t p = 0; p < 10; ++p) {
                const int32_t y = p * 166, x = 80 + 150 * q + (y - 750) * (y - 750) / 50000;
                map->AddCalibPoint(gtlMeridian, 9.0 + 0.1 * q, x, y);
            }
    } else {
        if (Model == cmUTM)
            map->SetUTMZone(32);
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 5; ++j) {
                const int32_t x = 100 + 450 * i, y = 80 + 330 * j;
                if (Model == cmUTM)
                    map->AddCalibPoint(5500000.0 - 10.0 * y, 450000.0 + 10.0 * x, 32, hemiNorth, x,
                                       y);
                else
                    map->AddCalibPoint(ConicLat(x, y), ConicLong(x, y), x, y);
            }
        if (Model != cmUTM)
            map->SetGratLineDist(0.1);
    }
    map->ZoomFitPage();
    map->SetShowGrat(Show);
    return map;
}

void Layer(benchmark::State& State, TCalibModel Model, TShowGrat Show) {
    const auto map = MapFor(Model, Show);
    TBitmap target(map->Width(), map->Height());
    for (auto _ : State) {
        map->DrawGraticuleLayer(target.Canvas());
        benchmark::DoNotOptimize(target.Bits());
    }
}

} // namespace

BENCHMARK_CAPTURE(Layer, ParabolicIp, cmParabolicIp, sgPointsAndLines)
    ->Name("GraticuleParabolicIp/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, BiquadraticPn, cmBiquadraticPn, sgPointsAndLines)
    ->Name("GraticuleBiquadraticPn/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, ConicConformal, cmConicConformal, sgPointsAndLines)
    ->Name("GraticuleConicConformal/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, MillerCylindrical, cmMillerCylindrical, sgPointsAndLines)
    ->Name("GraticuleMillerCylindrical/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, EquiRect, cmEquiRect, sgPointsAndLines)
    ->Name("GraticuleEquiRect/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, UTM, cmUTM, sgPointsAndLines)
    ->Name("GraticuleUTM/cartaris")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layer, UTMGrid, cmUTM, sgPointsAndUTMGrid)
    ->Name("GraticuleUTMGrid/cartaris")
    ->Unit(benchmark::kMicrosecond);
