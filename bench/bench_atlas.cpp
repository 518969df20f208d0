// The atlas's zoom choice: which of 200 registered maps a click switches to
// (ZoomInChoice, ZoomOutChoice), without loading it; one item = one choice.
// Peer: the same choice with Qt's point-in-polygon test (QPolygonF,
// odd-even rule) in place of PositionInMap.
// Named <case>/<implementation> for scripts/bench.sh.
#include "Nrv_geoatlas.h"

#include <QPolygonF>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace cartaris;

double Uniform(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) * 0x1.0p-53;
}

// 200 maps over Europe (35..70 N, 10 W..40 E): sheets of every size from a
// continent to a town, slightly skewed as projected sheets are, with
// resolutions growing with their size.
struct Register {
    std::vector<TMapDefinition> Maps;
    std::vector<QPolygonF> Polygons;
    std::vector<TCoords> Clicks;
};

const Register& Sample() {
    static const Register r = [] {
        Register g;
        uint64_t s = 0x9E3779B97F4A7C15u;
        for (int i = 0; i < TGeoAtlas::MaxRegMaps; ++i) {
            const double h = 0.2 + 20.0 * Uniform(s) * Uniform(s), w = 1.4 * h;
            const double top = 35 + h + (35 - h) * Uniform(s), left = -10 + (50 - w) * Uniform(s);
            const double skew = 0.05 * w * (Uniform(s) - 0.5);
            TMapDefinition m;
            m.Resolution = h * 250.0;
            m.Corners = {TCoords{top, left + skew}, TCoords{top - h, left},
                         TCoords{top - h, left + w}, TCoords{top, left + w + skew}};
            QPolygonF p;
            for (const TCoords& c : m.Corners)
                p << QPointF(c.Latit, c.Longit);
            g.Maps.push_back(m);
            g.Polygons.push_back(p);
        }
        for (int i = 0; i < 256; ++i)
            g.Clicks.push_back({35 + 35 * Uniform(s), -10 + 50 * Uniform(s)});
        return g;
    }();
    return r;
}

constexpr double Current = 1000.0, MinResDiff = 10.0;

void ZoomIn_cartaris(benchmark::State& state) {
    const Register& g = Sample();
    std::size_t k = 0;
    for (auto _ : state) {
        const TCoords& c = g.Clicks[k++ & 255];
        benchmark::DoNotOptimize(ZoomInChoice(g.Maps, c.Latit, c.Longit, Current, MinResDiff));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ZoomIn_cartaris)->Name("ZoomInChoice/cartaris");

void ZoomIn_qt(benchmark::State& state) {
    const Register& g = Sample();
    std::size_t k = 0;
    for (auto _ : state) {
        const TCoords& c = g.Clicks[k++ & 255];
        const QPointF p(c.Latit, c.Longit);
        double best = 0.0;
        int32_t pick = 0;
        for (std::size_t i = 0; i < g.Maps.size(); ++i) {
            const double r = g.Maps[i].Resolution;
            if (r > best && (Current - r) / Current > MinResDiff / 100 &&
                g.Polygons[i].containsPoint(p, Qt::OddEvenFill)) {
                best = r;
                pick = int32_t(i) + 1;
            }
        }
        benchmark::DoNotOptimize(pick);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ZoomIn_qt)->Name("ZoomInChoice/qt");

void ZoomOut_cartaris(benchmark::State& state) {
    const Register& g = Sample();
    std::size_t k = 0;
    for (auto _ : state) {
        const TCoords& c = g.Clicks[k++ & 255];
        benchmark::DoNotOptimize(ZoomOutChoice(g.Maps, c.Latit, c.Longit, Current));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ZoomOut_cartaris)->Name("ZoomOutChoice/cartaris");

void ZoomOut_qt(benchmark::State& state) {
    const Register& g = Sample();
    std::size_t k = 0;
    for (auto _ : state) {
        const TCoords& c = g.Clicks[k++ & 255];
        const QPointF p(c.Latit, c.Longit);
        double best = 1e10;
        int32_t pick = 0;
        for (std::size_t i = 0; i < g.Maps.size(); ++i) {
            const double r = g.Maps[i].Resolution;
            if (r > Current && r < best && g.Polygons[i].containsPoint(p, Qt::OddEvenFill)) {
                best = r;
                pick = int32_t(i) + 1;
            }
        }
        benchmark::DoNotOptimize(pick);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ZoomOut_qt)->Name("ZoomOutChoice/qt");

} // namespace
