// UTM and UPS conversions against PROJ (proj_trans on +proj=utm, with and
// without +approx, and on +proj=ups) and GeographicLib (UTMUPS), and MGRS
// references against GeographicLib (UTMUPS with MGRS), each over the same
// 200,000 points. Named <case>/<implementation> for scripts/bench.sh.
#include "Nrv_geomgrs.h"
#include "Nrv_geotm.h"

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace cartaris;

constexpr std::size_t PointCount = 200000;
constexpr int32_t Zone = 32; // every UTM point lies in it, so each peer needs one operation

struct Geo {
    double lat, lon;
};
struct Grid {
    double e, n;
    bool south;
};

double Uniform(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) * 0x1.0p-53;
}

// Zone 32 from 80° S to 72° N, within 3° of its central meridian, clear of the
// Svalbard exception so that every implementation picks zone 32.
const std::vector<Geo>& UTMPoints() {
    static const std::vector<Geo> pts = [] {
        std::vector<Geo> v(PointCount);
        uint64_t s = 0x2545F4914F6CDD1Du;
        for (Geo& p : v) {
            p.lat = Uniform(s) * 151.99 - 80.0; // -80 .. 71.99
            p.lon = 6.0 + Uniform(s) * 5.999;
        }
        return v;
    }();
    return pts;
}

const std::vector<Geo>& UPSPoints() {
    static const std::vector<Geo> pts = [] {
        std::vector<Geo> v(PointCount);
        uint64_t s = 0x9E3779B97F4A7C15u;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double lat = 84.0 + Uniform(s) * 6.0;
            v[i] = {i % 2 ? -lat + 4.0 : lat, Uniform(s) * 360.0 - 180.0};
        }
        return v;
    }();
    return pts;
}

template <class Fwd> std::vector<Grid> Project(const std::vector<Geo>& pts, Fwd fwd) {
    std::vector<Grid> g(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        fwd(pts[i], g[i].e, g[i].n);
        g[i].south = pts[i].lat < 0;
    }
    return g;
}

const std::vector<Grid>& UTMGrid() {
    static const std::vector<Grid> g = Project(UTMPoints(), [](const Geo& p, double& e, double& n) {
        int32_t z;
        LatLongToUTM(p.lat, p.lon, gelWGS84, z, e, n);
    });
    return g;
}

const std::vector<Grid>& UPSGrid() {
    static const std::vector<Grid> g = Project(UPSPoints(), [](const Geo& p, double& e, double& n) {
        LatLongToUPS(p.lat, p.lon, gelWGS84, e, n);
    });
    return g;
}

std::string Axes() {
    char buf[96];
    std::snprintf(buf, sizeof buf, "+a=%.17g +b=%.17g", GeoEllipsoidData[gelWGS84].a,
                  GeoEllipsoidData[gelWGS84].b);
    return buf;
}

PJ* Create(const std::string& definition) {
    PJ* p = proj_create(PJ_DEFAULT_CTX, definition.c_str());
    if (p == nullptr)
        std::fprintf(stderr, "PROJ rejected: %s\n", definition.c_str());
    return p;
}

void Done(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PointCount));
}

// ---------------------------------------------------------------- UTM forward

void LatLongToUTM_cartaris(benchmark::State& state) {
    const auto& pts = UTMPoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            int32_t z;
            double e, n;
            LatLongToUTM(p.lat, p.lon, gelWGS84, z, e, n);
            benchmark::DoNotOptimize(z);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(n);
        }
    Done(state);
}

void UTMForwardProj(benchmark::State& state, const char* extra) {
    // Southern points come out with negative northings; the cost is the same.
    PJ* pj = Create("+proj=utm +zone=" + std::to_string(Zone) + " " + Axes() + extra);
    if (pj == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& pts = UTMPoints();
    for (auto _ : state)
        for (const Geo& p : pts)
            benchmark::DoNotOptimize(
                proj_trans(pj, PJ_FWD, proj_coord(proj_torad(p.lon), proj_torad(p.lat), 0, 0)));
    proj_destroy(pj);
    Done(state);
}
void LatLongToUTM_proj(benchmark::State& state) {
    UTMForwardProj(state, "");
}
void LatLongToUTM_proj_approx(benchmark::State& state) {
    UTMForwardProj(state, " +approx");
}

void LatLongToUTM_geographiclib(benchmark::State& state) {
    const auto& pts = UTMPoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            int z;
            bool northp;
            double e, n;
            GeographicLib::UTMUPS::Forward(p.lat, p.lon, z, northp, e, n);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(n);
        }
    Done(state);
}

// ---------------------------------------------------------------- UTM reverse

void UTMToLatLong_cartaris(benchmark::State& state) {
    const auto& g = UTMGrid();
    for (auto _ : state)
        for (const Grid& q : g) {
            double lat, lon;
            UTMToLatLong(q.e, q.n, Zone, q.south, gelWGS84, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

void UTMReverseProj(benchmark::State& state, const char* extra) {
    const std::string base = "+proj=utm +zone=" + std::to_string(Zone) + " " + Axes() + extra;
    PJ* north = Create(base);
    PJ* south = Create(base + " +south");
    if (north == nullptr || south == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& g = UTMGrid();
    for (auto _ : state)
        for (const Grid& q : g)
            benchmark::DoNotOptimize(
                proj_trans(q.south ? south : north, PJ_INV, proj_coord(q.e, q.n, 0, 0)));
    proj_destroy(north);
    proj_destroy(south);
    Done(state);
}
void UTMToLatLong_proj(benchmark::State& state) {
    UTMReverseProj(state, "");
}
void UTMToLatLong_proj_approx(benchmark::State& state) {
    UTMReverseProj(state, " +approx");
}

void UTMToLatLong_geographiclib(benchmark::State& state) {
    const auto& g = UTMGrid();
    for (auto _ : state)
        for (const Grid& q : g) {
            double lat, lon;
            GeographicLib::UTMUPS::Reverse(Zone, !q.south, q.e, q.n, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

// ---------------------------------------------------------------- UPS

void LatLongToUPS_cartaris(benchmark::State& state) {
    const auto& pts = UPSPoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            double e, n;
            LatLongToUPS(p.lat, p.lon, gelWGS84, e, n);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(n);
        }
    Done(state);
}

void LatLongToUPS_proj(benchmark::State& state) {
    PJ* north = Create("+proj=ups " + Axes());
    PJ* south = Create("+proj=ups +south " + Axes());
    if (north == nullptr || south == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& pts = UPSPoints();
    for (auto _ : state)
        for (const Geo& p : pts)
            benchmark::DoNotOptimize(
                proj_trans(p.lat < 0 ? south : north, PJ_FWD,
                           proj_coord(proj_torad(p.lon), proj_torad(p.lat), 0, 0)));
    proj_destroy(north);
    proj_destroy(south);
    Done(state);
}

void LatLongToUPS_geographiclib(benchmark::State& state) {
    const auto& pts = UPSPoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            int z;
            bool northp;
            double e, n;
            GeographicLib::UTMUPS::Forward(p.lat, p.lon, z, northp, e, n,
                                           GeographicLib::UTMUPS::UPS);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(n);
        }
    Done(state);
}

void UPSToLatLong_cartaris(benchmark::State& state) {
    const auto& g = UPSGrid();
    for (auto _ : state)
        for (const Grid& q : g) {
            double lat, lon;
            UPSToLatLong(q.e, q.n, q.south, gelWGS84, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

void UPSToLatLong_proj(benchmark::State& state) {
    PJ* north = Create("+proj=ups " + Axes());
    PJ* south = Create("+proj=ups +south " + Axes());
    if (north == nullptr || south == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& g = UPSGrid();
    for (auto _ : state)
        for (const Grid& q : g)
            benchmark::DoNotOptimize(
                proj_trans(q.south ? south : north, PJ_INV, proj_coord(q.e, q.n, 0, 0)));
    proj_destroy(north);
    proj_destroy(south);
    Done(state);
}

void UPSToLatLong_geographiclib(benchmark::State& state) {
    const auto& g = UPSGrid();
    for (auto _ : state)
        for (const Grid& q : g) {
            double lat, lon;
            GeographicLib::UTMUPS::Reverse(GeographicLib::UTMUPS::UPS, !q.south, q.e, q.n, lat,
                                           lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

// ---------------------------------------------------------------------- MGRS

// The whole globe, caps included (8% of the points), in every zone.
const std::vector<Geo>& GlobePoints() {
    static const std::vector<Geo> pts = [] {
        std::vector<Geo> v(PointCount);
        uint64_t s = 0xD1B54A32D192ED03u;
        for (Geo& p : v) {
            p.lat = std::asin(Uniform(s) * 2.0 - 1.0) * (180.0 / std::numbers::pi);
            p.lon = Uniform(s) * 360.0 - 180.0;
        }
        return v;
    }();
    return pts;
}

// 1 m references of those points.
const std::vector<std::string>& References() {
    static const std::vector<std::string> refs = [] {
        std::vector<std::string> v;
        v.reserve(PointCount);
        for (const Geo& p : GlobePoints())
            v.push_back(LatLongToMGRS(p.lat, p.lon, MGRSMaxPrecision));
        return v;
    }();
    return refs;
}

void LatLongToMGRS_cartaris(benchmark::State& state) {
    const auto& pts = GlobePoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            std::string ref = LatLongToMGRS(p.lat, p.lon, MGRSMaxPrecision);
            benchmark::DoNotOptimize(ref);
        }
    Done(state);
}

// Geographic to grid, then the grid to its reference, as GeoConvert does.
void LatLongToMGRS_geographiclib(benchmark::State& state) {
    const auto& pts = GlobePoints();
    for (auto _ : state)
        for (const Geo& p : pts) {
            int z;
            bool northp;
            double e, n;
            std::string ref;
            GeographicLib::UTMUPS::Forward(p.lat, p.lon, z, northp, e, n);
            GeographicLib::MGRS::Forward(z, northp, e, n, p.lat, MGRSMaxPrecision, ref);
            benchmark::DoNotOptimize(ref);
        }
    Done(state);
}

void MGRSToLatLong_cartaris(benchmark::State& state) {
    const auto& refs = References();
    for (auto _ : state)
        for (const std::string& ref : refs) {
            double lat, lon;
            int32_t prec;
            benchmark::DoNotOptimize(MGRSToLatLong(ref, true, lat, lon, prec));
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

void MGRSToLatLong_geographiclib(benchmark::State& state) {
    const auto& refs = References();
    for (auto _ : state)
        for (const std::string& ref : refs) {
            int z, prec;
            bool northp;
            double e, n, lat, lon;
            GeographicLib::MGRS::Reverse(ref, z, northp, e, n, prec, true);
            GeographicLib::UTMUPS::Reverse(z, northp, e, n, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    Done(state);
}

#define CARTARIS_BENCH(fn, name) BENCHMARK(fn)->Name(name)->Unit(benchmark::kMillisecond)

CARTARIS_BENCH(LatLongToUTM_cartaris, "LatLongToUTM/cartaris");
CARTARIS_BENCH(LatLongToUTM_proj, "LatLongToUTM/proj");
CARTARIS_BENCH(LatLongToUTM_proj_approx, "LatLongToUTM/proj_approx");
CARTARIS_BENCH(LatLongToUTM_geographiclib, "LatLongToUTM/geographiclib");
CARTARIS_BENCH(UTMToLatLong_cartaris, "UTMToLatLong/cartaris");
CARTARIS_BENCH(UTMToLatLong_proj, "UTMToLatLong/proj");
CARTARIS_BENCH(UTMToLatLong_proj_approx, "UTMToLatLong/proj_approx");
CARTARIS_BENCH(UTMToLatLong_geographiclib, "UTMToLatLong/geographiclib");
CARTARIS_BENCH(LatLongToUPS_cartaris, "LatLongToUPS/cartaris");
CARTARIS_BENCH(LatLongToUPS_proj, "LatLongToUPS/proj");
CARTARIS_BENCH(LatLongToUPS_geographiclib, "LatLongToUPS/geographiclib");
CARTARIS_BENCH(UPSToLatLong_cartaris, "UPSToLatLong/cartaris");
CARTARIS_BENCH(UPSToLatLong_proj, "UPSToLatLong/proj");
CARTARIS_BENCH(UPSToLatLong_geographiclib, "UPSToLatLong/geographiclib");
CARTARIS_BENCH(LatLongToMGRS_cartaris, "LatLongToMGRS/cartaris");
CARTARIS_BENCH(LatLongToMGRS_geographiclib, "LatLongToMGRS/geographiclib");
CARTARIS_BENCH(MGRSToLatLong_cartaris, "MGRSToLatLong/cartaris");
CARTARIS_BENCH(MGRSToLatLong_geographiclib, "MGRSToLatLong/geographiclib");

} // namespace
