// Cartesian conversions and datum shifts against PROJ (proj_trans on +proj=cart
// and on a cart/helmert/helmert/cart pipeline) and GeographicLib (Geocentric),
// each over the same 200,000 points.
#include "Nrv_geodatum.h"

#include <GeographicLib/Geocentric.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace cartaris;

// Every benchmark walks all 200,000 points per iteration. SetItemsProcessed multiplies the
// iteration count by this number, so the reported rates are points per second.
constexpr std::size_t PointCount = 200000;
// Datum shift measured: Amersfoort (RD) to OSGB 1936, both seven-parameter rows.
constexpr int32_t ShiftSource = 13;
constexpr int32_t ShiftTarget = 183;

// Geodetic input in degrees and metres, in the lat, lon order that GeoToCartesian and
// GeographicLib take. PROJ wants longitude first, so its benchmarks swap the two.
struct Point {
    double lat, lon, h;
};
// Cartesian coordinates, filled by GeoToCartesian for the inverse benchmarks.
struct Xyz {
    double x, y, z;
};

// Deterministic spread over the globe and from −1000 m to 10000 m.
const std::vector<Point>& Points() {
    // Built once, on the first call, through C++ static initialisation. Each benchmark calls
    // Points() before its timed loop, so generating the points is never timed.
    static const std::vector<Point> pts = [] {
        std::vector<Point> v(PointCount);
        uint64_t s = 0x9E3779B97F4A7C15u;
        // A xorshift step on the 64-bit state. The top 53 bits, scaled by 2^-53, give a uniform
        // double in [0, 1), so every run produces the same points.
        auto next = [&s] {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            return double(s >> 11) * 0x1.0p-53;
        };
        // Each point draws lat, lon and h in that order. A draw of 0.5 maps to latitude 0,
        // longitude 0 and height 4500 m. Latitude stays within ±89.9, short of the poles.
        for (Point& p : v)
            p = {next() * 179.8 - 89.9, next() * 360 - 180, next() * 11000 - 1000};
        return v;
    }();
    return pts;
}

const std::vector<Xyz>& Cartesian() {
    // Computed with our own forward conversion on WGS 84, so all three inverse benchmarks start
    // from the same Cartesian points.
    static const std::vector<Xyz> xyz = [] {
        std::vector<Xyz> v;
        v.reserve(PointCount);
        for (const Point& p : Points()) {
            Xyz c;
            GeoToCartesian(p.lat, p.lon, p.h, gelWGS84, c.x, c.y, c.z);
            v.push_back(c);
        }
        return v;
    }();
    return xyz;
}

std::string Axes(TGeoEllipsoid e) {
    char buf[96];
    // %.17g prints each axis with enough digits for the double to read back unchanged, so PROJ
    // gets exactly the ellipsoid held in GeoEllipsoidData.
    std::snprintf(buf, sizeof buf, "+a=%.17g +b=%.17g", GeoEllipsoidData[e].a,
                  GeoEllipsoidData[e].b);
    return buf;
}

// sign multiplies all seven parameters, scale included. The pipeline passes 1 for the source row
// and -1 for the target row. position_vector fixes how PROJ reads the signs of the rotations.
std::string HelmertStep(const TDatumData& d, double sign) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "+step +proj=helmert +x=%.17g +y=%.17g +z=%.17g +s=%.17g +rx=%.17g "
                  "+ry=%.17g +rz=%.17g +convention=position_vector",
                  sign * d.DeltaX, sign * d.DeltaY, sign * d.DeltaZ, sign * d.Scale, sign * d.RotX,
                  sign * d.RotY, sign * d.RotZ);
    return buf;
}

PJ* Create(const std::string& definition) {
    PJ* p = proj_create(PJ_DEFAULT_CTX, definition.c_str());
    // When PROJ rejects a definition, the definition is printed and nullptr is returned. Every
    // caller then marks its benchmark as skipped.
    if (p == nullptr)
        std::fprintf(stderr, "PROJ rejected: %s\n", definition.c_str());
    return p;
}

void GeoToCartesian_cartaris(benchmark::State& state) {
    const auto& pts = Points();
    for (auto _ : state)
        for (const Point& p : pts) {
            double x, y, z;
            GeoToCartesian(p.lat, p.lon, p.h, gelWGS84, x, y, z);
            // Each output goes through DoNotOptimize, so the compiler cannot drop a conversion
            // whose results are never used.
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(z);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

void GeoToCartesian_proj(benchmark::State& state) {
    PJ* p = Create("+proj=cart " + Axes(gelWGS84));
    if (p == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& pts = Points();
    for (auto _ : state)
        for (const Point& q : pts) {
            // +proj=cart takes longitude first and in radians. The degree-to-radian conversion
            // therefore happens inside the timed loop and counts toward PROJ's time.
            PJ_COORD c = proj_coord(proj_torad(q.lon), proj_torad(q.lat), q.h, 0);
            benchmark::DoNotOptimize(proj_trans(p, PJ_FWD, c));
        }
    // Destroyed after the loop, outside the timing. The early return above has nothing to free.
    proj_destroy(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

void GeoToCartesian_geographiclib(benchmark::State& state) {
    // GeographicLib takes the semi-major axis and the flattening. Here f = 1 - b/a comes from the
    // same table row, so all three libraries use one ellipsoid.
    const GeographicLib::Geocentric g(GeoEllipsoidData[gelWGS84].a,
                                      1 - GeoEllipsoidData[gelWGS84].b /
                                              GeoEllipsoidData[gelWGS84].a);
    const auto& pts = Points();
    for (auto _ : state)
        for (const Point& p : pts) {
            double x, y, z;
            g.Forward(p.lat, p.lon, p.h, x, y, z);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(z);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

void CartesianToGeo_cartaris(benchmark::State& state) {
    const auto& xyz = Cartesian();
    for (auto _ : state)
        for (const Xyz& c : xyz) {
            double lat, lon, h;
            CartesianToGeo(c.x, c.y, c.z, gelWGS84, lat, lon, h);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
            benchmark::DoNotOptimize(h);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xyz.size()));
}

void CartesianToGeo_proj(benchmark::State& state) {
    PJ* p = Create("+proj=cart " + Axes(gelWGS84));
    if (p == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& xyz = Cartesian();
    for (auto _ : state)
        for (const Xyz& c : xyz)
            benchmark::DoNotOptimize(proj_trans(p, PJ_INV, proj_coord(c.x, c.y, c.z, 0)));
    proj_destroy(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xyz.size()));
}

void CartesianToGeo_geographiclib(benchmark::State& state) {
    const GeographicLib::Geocentric g(GeoEllipsoidData[gelWGS84].a,
                                      1 - GeoEllipsoidData[gelWGS84].b /
                                              GeoEllipsoidData[gelWGS84].a);
    const auto& xyz = Cartesian();
    for (auto _ : state)
        for (const Xyz& c : xyz) {
            double lat, lon, h;
            g.Reverse(c.x, c.y, c.z, lat, lon, h);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
            benchmark::DoNotOptimize(h);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xyz.size()));
}

void HelmertTransform_cartaris(benchmark::State& state) {
    const auto& pts = Points();
    for (auto _ : state)
        for (const Point& p : pts) {
            double lat, lon, h;
            // The return value is kept as well, so the call is timed whatever HelmertTransform
            // reports.
            benchmark::DoNotOptimize(
                HelmertTransform(ShiftSource, p.lat, p.lon, p.h, ShiftTarget, lat, lon, h));
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
            benchmark::DoNotOptimize(h);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

// The same two rows' parameters as one PROJ pipeline: into WGS 84 with the
// source row, out of it with the target row's signs reversed.
void HelmertTransform_proj(benchmark::State& state) {
    const TDatumData& s = *DatumDataRow(ShiftSource);
    const TDatumData& t = *DatumDataRow(ShiftTarget);
    // Each cart step uses its own row's ellipsoid: the source ellipsoid going in, and the target
    // ellipsoid coming out through +inv.
    PJ* p =
        Create("+proj=pipeline +step +proj=cart " + Axes(s.Ellipsoid) + " " + HelmertStep(s, 1) +
               " " + HelmertStep(t, -1) + " +step +inv +proj=cart " + Axes(t.Ellipsoid));
    if (p == nullptr) {
        state.SkipWithError("PROJ");
        return;
    }
    const auto& pts = Points();
    for (auto _ : state)
        for (const Point& q : pts) {
            PJ_COORD c = proj_coord(proj_torad(q.lon), proj_torad(q.lat), q.h, 0);
            benchmark::DoNotOptimize(proj_trans(p, PJ_FWD, c));
        }
    proj_destroy(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

} // namespace

// Names take the form operation/library, so the rows for one operation sit together in the results
// table.
BENCHMARK(GeoToCartesian_cartaris)->Name("GeoToCartesian/cartaris")->Unit(benchmark::kMillisecond);
BENCHMARK(GeoToCartesian_proj)->Name("GeoToCartesian/proj")->Unit(benchmark::kMillisecond);
BENCHMARK(GeoToCartesian_geographiclib)
    ->Name("GeoToCartesian/geographiclib")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CartesianToGeo_cartaris)->Name("CartesianToGeo/cartaris")->Unit(benchmark::kMillisecond);
BENCHMARK(CartesianToGeo_proj)->Name("CartesianToGeo/proj")->Unit(benchmark::kMillisecond);
BENCHMARK(CartesianToGeo_geographiclib)
    ->Name("CartesianToGeo/geographiclib")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HelmertTransform_cartaris)
    ->Name("HelmertTransform/cartaris")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HelmertTransform_proj)->Name("HelmertTransform/proj")->Unit(benchmark::kMillisecond);
