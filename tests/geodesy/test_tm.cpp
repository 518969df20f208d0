// Transverse Mercator, UTM and UPS: the zone rules, the edge cases, agreement
// with GeographicLib and PROJ (committed tables, see
// tools/geodata/make_tm_fixtures.sh) and with a term-by-term evaluation of
// the series.
#include "Nrv_geotm.h"

#include "../common/FixtureTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr double kMetrePerDeg = 111320.0; // ample for turning angle errors into lengths

using Row = cartaris::testing::FixtureRow;

std::vector<Row> ReadFixture(const std::string& name) {
    return cartaris::testing::ReadFixtureTable("geodesy/" + name);
}

// Distance in metres between two positions close to each other.
double GroundError(double lat1, double lon1, double lat2, double lon2) {
    double dlon = std::remainder(lon1 - lon2, 360.0);
    return kMetrePerDeg * std::hypot(lat1 - lat2, dlon * std::cos(lat2 * kRad));
}

// ---------------------------------------------------------------------------
// Term-by-term evaluation of the series, as they are written down, in T
// or in long T (as a stand-in for the exact value of the formulas).
namespace literal {

template <class T> struct E { T a, b, n, ep2, alpha; };
template <class T> E<T> Of(TGeoEllipsoid g) {
    const T a = GeoEllipsoidData[g].a, b = GeoEllipsoidData[g].b;
    const T n = (a - b) / (a + b);
    return {a, b, n, (a * a - b * b) / (b * b),
            ((a + b) / 2.0) * (1.0 + n * n / 4.0 + n * n * n * n / 64.0)};
}

template <class T> T Arc(T phi, const E<T>& e) {
    const T n = e.n;
    const T beta = -3.0 * n / 2.0 + 9.0 * n * n * n / 16.0 - 3.0 * std::pow(n, 5) / 32.0;
    const T gamma = 15.0 * n * n / 16.0 - 15.0 * std::pow(n, 4) / 32.0;
    const T delta = -35.0 * n * n * n / 48.0 + 105.0 * std::pow(n, 5) / 256.0;
    const T eps = 315.0 * std::pow(n, 4) / 512.0;
    return e.alpha * (phi + beta * std::sin(2 * phi) + gamma * std::sin(4 * phi) +
                      delta * std::sin(6 * phi) + eps * std::sin(8 * phi));
}

template <class T> T Footpoint(T y, const E<T>& e) {
    const T n = e.n;
    const T yp = y / e.alpha;
    const T beta = 3.0 * n / 2.0 - 27.0 * n * n * n / 32.0 + 269.0 * std::pow(n, 5) / 512.0;
    const T gamma = 21.0 * n * n / 16.0 - 55.0 * std::pow(n, 4) / 32.0;
    const T delta = 151.0 * n * n * n / 96.0 - 417.0 * std::pow(n, 5) / 128.0;
    const T eps = 1097.0 * std::pow(n, 4) / 512.0;
    return yp + beta * std::sin(2 * yp) + gamma * std::sin(4 * yp) + delta * std::sin(6 * yp) +
           eps * std::sin(8 * yp);
}

template <class T> void Forward(T phi, T lambda, T lambda0, const E<T>& e, T& x, T& y) {
    const T c = std::cos(phi);
    const T nu2 = e.ep2 * c * c;
    const T N = e.a * e.a / (e.b * std::sqrt(1 + nu2));
    const T t = std::tan(phi), t2 = t * t;
    const T l = lambda - lambda0;
    x = N * c * l + (N / 6) * std::pow(c, 3) * (1 - t2 + nu2) * std::pow(l, 3) +
        (N / 120) * std::pow(c, 5) * (5 - 18 * t2 + t2 * t2 + 14 * nu2 - 58 * t2 * nu2) *
            std::pow(l, 5) +
        (N / 5040) * std::pow(c, 7) * (61 - 479 * t2 + 179 * t2 * t2 - t2 * t2 * t2) *
            std::pow(l, 7);
    y = Arc(phi, e) + (t / 2) * N * c * c * l * l +
        (t / 24) * N * std::pow(c, 4) * (5 - t2 + 9 * nu2 + 4 * nu2 * nu2) * std::pow(l, 4) +
        (t / 720) * N * std::pow(c, 6) * (61 - 58 * t2 + t2 * t2 + 270 * nu2 - 330 * t2 * nu2) *
            std::pow(l, 6) +
        (t / 40320) * N * std::pow(c, 8) * (1385 - 3111 * t2 + 543 * t2 * t2 - t2 * t2 * t2) *
            std::pow(l, 8);
}

template <class T> void Inverse(T x, T y, T lambda0, const E<T>& e, T& phi, T& lambda) {
    const T pf = Footpoint(y, e);
    const T cf = std::cos(pf);
    const T nf2 = e.ep2 * cf * cf;
    const T Nf = e.a * e.a / (e.b * std::sqrt(1 + nf2));
    const T tf = std::tan(pf), tf2 = tf * tf, tf4 = tf2 * tf2, tf6 = tf4 * tf2;
    const T x1 = 1 / (Nf * cf), x2 = tf / (2 * Nf * Nf), x3 = 1 / (6 * std::pow(Nf, 3) * cf),
            x4 = tf / (24 * std::pow(Nf, 4)), x5 = 1 / (120 * std::pow(Nf, 5) * cf),
            x6 = tf / (720 * std::pow(Nf, 6)), x7 = 1 / (5040 * std::pow(Nf, 7) * cf),
            x8 = tf / (40320 * std::pow(Nf, 8));
    const T p2 = -1 - nf2, p3 = -1 - 2 * tf2 - nf2,
            p4 = 5 + 3 * tf2 + 6 * nf2 - 6 * tf2 * nf2 - 3 * nf2 * nf2 - 9 * tf2 * nf2 * nf2,
            p5 = 5 + 28 * tf2 + 24 * tf4 + 6 * nf2 + 8 * tf2 * nf2,
            p6 = -61 - 90 * tf2 - 45 * tf4 - 107 * nf2 + 162 * tf2 * nf2,
            p7 = -61 - 662 * tf2 - 1320 * tf4 - 720 * tf6,
            p8 = 1385 + 3633 * tf2 + 4095 * tf4 + 1575 * tf6;
    phi = pf + x2 * p2 * x * x + x4 * p4 * std::pow(x, 4) + x6 * p6 * std::pow(x, 6) +
          x8 * p8 * std::pow(x, 8);
    lambda = lambda0 + x1 * x + x3 * p3 * std::pow(x, 3) + x5 * p5 * std::pow(x, 5) +
             x7 * p7 * std::pow(x, 7);
}

} // namespace literal

// 1e-9 m, widened by three units in the last place of the value: at 10000 km
// doubles are 1.9e-9 m apart, and the term-by-term double evaluation itself
// strays up to 7.5e-9 m from the exact value of the formulas.
double Tol(long double value) {
    const double v = std::fabs(static_cast<double>(value));
    return 1e-9 + 3 * (std::nextafter(v, INFINITY) - v);
}

} // namespace

TEST(TM, FastSeriesAgreeWithTheFormulasTermByTerm) {
    // Each result is compared with the long double evaluation; over the whole
    // grid ours must also be no farther from it than the double evaluation.
    double oursMax = 0, literalMax = 0;
    // Angles are checked on the ground (times a), against the spacing of
    // doubles at a quarter meridian: the inverse series cancel large terms at
    // high latitudes, in either evaluation.
    auto track = [&](double ours, double lit, long double exact, double scale = 0) {
        const double s = scale == 0 ? 1 : scale;
        oursMax = std::max(oursMax, static_cast<double>(std::fabs(ours - exact) * s));
        literalMax = std::max(literalMax, static_cast<double>(std::fabs(lit - exact) * s));
        return std::fabs(ours - exact) * s <= Tol(scale == 0 ? exact : scale * kPi / 2);
    };
    using LD = long double;
    for (TGeoEllipsoid g : {gelWGS84, gelClrk66, gelAiry30, gelSphere, gelEverest}) {
        const auto e = literal::Of<double>(g);
        const auto eL = literal::Of<LD>(g);
        const LD lam0 = 3 * kRad;
        for (double lat = -84; lat <= 84; lat += 0.73) {
            const double phi = lat * kRad;
            const double arc = ArcLengthOfMeridian(phi, g);
            ASSERT_TRUE(track(arc, literal::Arc(phi, e), literal::Arc<LD>(phi, eL))) << lat;
            for (double dl = -6; dl <= 6; dl += 0.37) {
                const double lam = (3 + dl) * kRad;
                double x, y, xd, yd;
                LD xL, yL;
                LatLongToTM(phi, lam, 3 * kRad, g, x, y);
                literal::Forward(phi, lam, 3 * kRad, e, xd, yd);
                literal::Forward<LD>(phi, lam, lam0, eL, xL, yL);
                ASSERT_TRUE(track(x, xd, xL)) << g << " " << lat << " " << dl << " x";
                ASSERT_TRUE(track(y, yd, yL)) << g << " " << lat << " " << dl << " y";
                // The inverse on the ground: angles times a.
                double p, l, pd, ld;
                LD pL, lL;
                TMToLatLong(xd, yd, 3 * kRad, g, p, l);
                literal::Inverse(xd, yd, 3 * kRad, e, pd, ld);
                literal::Inverse<LD>(xd, yd, lam0, eL, pL, lL);
                ASSERT_TRUE(track(p, pd, pL, e.a)) << g << " " << lat << " " << dl << " phi";
                ASSERT_TRUE(track(l, ld, lL, e.a)) << g << " " << lat << " " << dl << " lambda";
            }
        }
    }
    EXPECT_LE(oursMax, literalMax);
}

TEST(TM, MatchesGeographicLibAndPROJWithinTheDocumentedAccuracy) {
    struct Table {
        const char* file;
        TGeoEllipsoid g;
    };
    for (const Table& t : {Table{"tm_wgs84.txt", gelWGS84}, Table{"tm_clrk66.txt", gelClrk66},
                           Table{"tm_sphere.txt", gelSphere}}) {
        for (const Row& r : ReadFixture(t.file)) {
            const double lat = r.d(0), lon = r.d(1), xe = r.d(2), ye = r.d(3);
            // 1 mm to 6° from the central meridian, then the documented
            // degradation, which is worse for the inverse.
            const double dl = std::fabs(lon);
            const double tol = dl <= 6 ? 1e-3 : dl <= 7 ? 3e-3 : dl <= 12 ? 0.1 : 5.0;
            const double tolInv = dl <= 6 ? 1e-3 : dl <= 7 ? 6e-3 : dl <= 12 ? 0.25 : 30.0;
            double x, y;
            LatLongToTM(lat * kRad, lon * kRad, 0, t.g, x, y);
            EXPECT_NEAR(x, xe, tol) << t.file << " " << lat << " " << lon;
            EXPECT_NEAR(y, ye, tol) << t.file << " " << lat << " " << lon;
            double phi, lambda;
            TMToLatLong(xe, ye, 0, t.g, phi, lambda);
            EXPECT_LE(GroundError(phi / kRad, lambda / kRad, lat, lon), tolInv)
                << t.file << " " << lat << " " << lon;
        }
    }
}

TEST(UTM, MatchesGeographicLibZonesBandsAndCoordinates) {
    for (const Row& r : ReadFixture("utm_wgs84.txt")) {
        const double lat = r.d(0), lon = r.d(1), ee = r.d(3), ne = r.d(4);
        const int zoneE = std::stoi(r.f[2]);
        const bool south = r.f[2].back() == 's';
        int32_t zone;
        char letter;
        GeoToUTMZone(lat, lon, zone, letter);
        EXPECT_EQ(zone, zoneE) << lat << " " << lon;
        EXPECT_EQ(letter, r.f[5][2]) << lat << " " << lon;

        double e, n;
        LatLongToUTM(lat, lon, gelWGS84, zone, e, n);
        ASSERT_EQ(zone, zoneE);
        // 20 µm in the zone proper; border points of the Norway and Svalbard
        // zones lie up to 6° out, where the series are good to 1 mm.
        const double dl = std::fabs(std::remainder(lon - (6.0 * zone - 183.0), 360.0));
        const double tol = dl <= 3 ? 20e-6 : 1e-3;
        EXPECT_NEAR(e, ee, tol) << lat << " " << lon;
        EXPECT_NEAR(n, ne, tol) << lat << " " << lon;

        double lat2, lon2;
        UTMToLatLong(ee, ne, zoneE, south, gelWGS84, lat2, lon2);
        EXPECT_LE(GroundError(lat2, lon2, lat, lon), tol) << lat << " " << lon;
    }
}

TEST(UTM, MatchesPROJOnAnotherEllipsoidInTheSouth) {
    for (const Row& r : ReadFixture("utm_intl_south_cct.txt")) {
        const double lon = r.d(0), lat = r.d(1), ee = r.d(2), ne = r.d(3);
        double e, n;
        int32_t zone;
        LatLongToUTM(lat, lon, gelInt24, zone, e, n);
        if (zone == 33) { // the rest lies in a neighbouring zone of its own
            EXPECT_NEAR(e, ee, 20e-6) << lat << " " << lon;
            EXPECT_NEAR(n, ne, 20e-6) << lat << " " << lon;
        }
        double lat2, lon2;
        UTMToLatLong(ee, ne, 33, true, gelInt24, lat2, lon2);
        EXPECT_LE(GroundError(lat2, lon2, lat, lon), 20e-6) << lat << " " << lon;
    }
}

// A map of one zone converts every position in that zone and hemisphere.
// GeoConvert -u -z ZONE -p 9, and where GeoConvert refuses (beyond 1000 km
// easting) TransverseMercatorProj -k 0.9996 -l MERIDIAN -p 6 plus 500 km.
TEST(UTM, InAGivenZoneAndHemisphere) {
    const struct {
        double lat, lon;
        int32_t zone;
        bool south;
        double e, n, tol;
    } cases[] = {
        {50.035906831, 12.074481765, 32, false, 720156.560657740, 5547152.228998550, 1e-3},
        {-33.70, 24.80, 34, true, 852250.548481209, 6264619.715251472, 1e-3},
        {-17.0, -179.2, 60, true, 904731.990879484, 8116516.788616670, 1e-3},
        {-17.0, 180.8, 60, true, 904731.990879484, 8116516.788616670, 1e-3},
        {-0.3, 9.4, 32, false, 544509.743128049, -33159.830389142, 20e-6},
        {-0.3, 9.4, 32, true, 544509.743128049, 9966840.169610858, 20e-6},
        {0.3, 9.4, 32, true, 544509.743128049, 10033159.830389142, 20e-6},
        {48.2082, 16.3738, 32, false, 1047664.498245, 5365785.188356, 1e-2}, // 7.4° out
    };
    for (const auto& c : cases) {
        double e = 0, n = 0;
        LatLongToUTMInZone(c.lat, c.lon, c.zone, c.south, gelWGS84, e, n);
        EXPECT_NEAR(e, c.e, c.tol) << c.lat << " " << c.lon << " " << c.zone;
        EXPECT_NEAR(n, c.n, c.tol) << c.lat << " " << c.lon << " " << c.zone;
    }
    // In the position's own zone it is LatLongToUTM (up to the rounding of
    // fused multiply-adds, which the two builds may place differently).
    for (auto [lat, lon] : {std::pair{47.3, 8.5},
                            {-33.9, 18.4},
                            {0.0, 3.0},
                            {-1e-9, 3.0},
                            {78.2, 15.6},
                            {61.0, 4.0}}) {
        int32_t zone = 0;
        double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
        LatLongToUTM(lat, lon, gelInt24, zone, e1, n1);
        LatLongToUTMInZone(lat, lon, zone, lat < 0, gelInt24, e2, n2);
        EXPECT_NEAR(e1, e2, 1e-9) << lat << " " << lon;
        EXPECT_NEAR(n1, n2, 1e-9) << lat << " " << lon;
    }
}

TEST(UTM, ZoneAndBandRules) {
    struct Case {
        double lat, lon;
        int zone;
        char letter;
        const char* text;
    };
    const Case cases[] = {
        {60, 5, 32, 'V', "32V"},
        {60, 2, 31, 'V', "31V"},
        {60, 3, 32, 'V', "32V"},
        {60, 12, 33, 'V', "33V"},
        {56, 3, 32, 'V', "32V"},
        {55.99, 3, 31, 'U', "31U"},
        {64, 3, 31, 'W', "31W"},
        {72, 8, 31, 'X', "31X"},
        {72, 9, 33, 'X', "33X"},
        {72, 20, 33, 'X', "33X"},
        {72, 21, 35, 'X', "35X"},
        {72, 40, 37, 'X', "37X"},
        {72, 42, 38, 'X', "38X"},
        {72, -10, 29, 'X', "29X"},
        {-80, 0, 31, 'C', "31C"},
        {71.9, 0, 31, 'W', "31W"},
        {84, 0, 31, 'X', "31X"},
        {-72.5, 0, 31, 'C', "31C"},
        {-72, 0, 31, 'D', "31D"},
        {0, 0, 31, 'N', "31N"},
        {-0.1, 0, 31, 'M', "31M"},
        {8, 0, 31, 'P', "31P"},
        {-24, 0, 31, 'K', "31K"},
        {-32, 0, 31, 'J', "31J"},
        {-33, 0, 31, 'H', "31H"},
        {0, -180, 1, 'N', "1N"},
        {0, 179.999, 60, 'N', "60N"},
        {84.1, 0, 0, ' ', ""},
        {-80.1, 0, 0, ' ', ""},
        {0, 180, 0, ' ', ""},
        {0, -180.1, 0, ' ', ""},
        {NAN, 0, 0, ' ', ""},
        {0, NAN, 0, ' ', ""},
        // So close to 180 that (lon + 180) / 6 rounds to 60.
        {0, std::nextafter(180.0, 0.0), 60, 'N', "60N"},
    };
    for (const Case& c : cases) {
        int32_t zone = -1;
        char letter = '?';
        GeoToUTMZone(c.lat, c.lon, zone, letter);
        EXPECT_EQ(zone, c.zone) << c.lat << " " << c.lon;
        EXPECT_EQ(letter, c.letter) << c.lat << " " << c.lon;
        EXPECT_EQ(GeoToUTMZone(c.lat, c.lon), c.text) << c.lat << " " << c.lon;
    }
}

TEST(UTM, CentralMeridianAndEdgeCases) {
    EXPECT_DOUBLE_EQ(UTMCentralMeridian(31), 3 * kRad);
    EXPECT_DOUBLE_EQ(UTMCentralMeridian(1), -177 * kRad);
    EXPECT_DOUBLE_EQ(UTMCentralMeridian(60), 177 * kRad);
    EXPECT_EQ(UTMCentralMeridian(0), 0.0);
    EXPECT_EQ(UTMCentralMeridian(61), 0.0);
    EXPECT_EQ(UTMCentralMeridian(-5), 0.0);

    int32_t zone;
    double e, n;
    LatLongToUTM(0, 3, gelWGS84, zone, e, n);
    EXPECT_EQ(zone, 31);
    EXPECT_NEAR(e, 500000, 1e-9);
    EXPECT_EQ(n, 0.0); // no false northing at the equator itself
    LatLongToUTM(-1e-9, 3, gelWGS84, zone, e, n);
    EXPECT_LT(n, 10000000.0);
    EXPECT_GT(n, 10000000.0 - 1e-3);
    // On the central meridian the easting is exact, not a rounding below 500
    // km (which would truncate into the next 100 km square of the west).
    for (double la : {-72.0000001, -33.3, 48.0, 71.9}) {
        for (double lo : {-177.0, -33.0, 9.0, 177.0}) {
            LatLongToUTM(la, lo, gelWGS84, zone, e, n);
            EXPECT_EQ(e, 500000.0) << la << " " << lo;
            LatLongToUTMInZone(la, lo, zone, la < 0, gelWGS84, e, n);
            EXPECT_EQ(e, 500000.0) << la << " " << lo;
        }
    }

    double lat, lon;
    UTMToLatLong(500000, 0, 31, false, gelWGS84, lat, lon);
    EXPECT_NEAR(lat, 0, 1e-15);
    EXPECT_NEAR(lon, 3, 1e-13);

    // Outside the UTM area the zone is 0 and the grid is taken about meridian 0.
    LatLongToUTM(85, 10, gelWGS84, zone, e, n);
    EXPECT_EQ(zone, 0);
    double x, y;
    LatLongToTM(85 * kRad, 10 * kRad, 0, gelWGS84, x, y);
    EXPECT_NEAR(e, 0.9996 * x + 500000, 1e-6);
    EXPECT_NEAR(n, 0.9996 * y, 1e-6);
    UTMToLatLong(e, n, 0, false, gelWGS84, lat, lon);
    EXPECT_NEAR(lat, 85, 1e-6);
    EXPECT_NEAR(lon, 10, 1e-5);
    double lat61, lon61;
    UTMToLatLong(e, n, 61, false, gelWGS84, lat61, lon61);
    EXPECT_EQ(lat61, lat);
    EXPECT_EQ(lon61, lon);

    // Round trip on every ellipsoid, spheres included.
    for (int g = 0; g < GeoEllipsoidCount; ++g) {
        for (double la : {-79.5, -33.3, -1e-7, 0.0, 45.0, 83.9}) {
            const double lo = 13.7;
            LatLongToUTM(la, lo, TGeoEllipsoid(g), zone, e, n);
            UTMToLatLong(e, n, zone, la < 0, TGeoEllipsoid(g), lat, lon);
            EXPECT_LE(GroundError(lat, lon, la, lo), 1e-6) << g << " " << la;
        }
    }
}

TEST(UPS, MatchesGeographicLibInBothCaps) {
    for (const Row& r : ReadFixture("ups_wgs84.txt")) {
        const double lat = r.d(0), lon = r.d(1), ee = r.d(3), ne = r.d(4);
        const bool south = r.f[2] == "s";
        double e, n;
        LatLongToUPS(lat, lon, gelWGS84, e, n);
        EXPECT_NEAR(e, ee, 5e-9) << lat << " " << lon;
        EXPECT_NEAR(n, ne, 5e-9) << lat << " " << lon;
        double lat2, lon2;
        UPSToLatLong(ee, ne, south, gelWGS84, lat2, lon2);
        EXPECT_LE(GroundError(lat2, lon2, lat, lon), 5e-9) << lat << " " << lon;
    }
}

TEST(UPS, PolesAndSphere) {
    for (double lat : {90.0, -90.0}) {
        for (double lon : {-180.0, -90.0, 0.0, 45.0, 179.0, 180.0, 270.0}) {
            double e, n;
            LatLongToUPS(lat, lon, gelWGS84, e, n);
            EXPECT_EQ(e, 2000000.0) << lat << " " << lon;
            EXPECT_EQ(n, 2000000.0) << lat << " " << lon;
        }
        double la, lo;
        UPSToLatLong(2000000, 2000000, lat < 0, gelWGS84, la, lo);
        EXPECT_EQ(la, lat);
        EXPECT_GE(lo, -180.0);
        EXPECT_LE(lo, 180.0);
    }
    // Longitudes beyond ±180 wrap once; the axes come out exact.
    double e1, n1, e2, n2;
    LatLongToUPS(85, 90, gelWGS84, e1, n1);
    EXPECT_EQ(n1, 2000000.0);
    EXPECT_GT(e1, 2000000.0);
    LatLongToUPS(85, -180, gelWGS84, e2, n2);
    EXPECT_EQ(e2, 2000000.0);
    LatLongToUPS(85, 180, gelWGS84, e1, n1);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(n1, n2);
    // On a sphere e is 0: the closed-form spherical stereographic projection.
    const double R = GeoEllipsoidData[gelSphere].a;
    double e, n, la, lo;
    LatLongToUPS(-85, 30, gelSphere, e, n);
    const double rho = 0.994 * 2 * R * std::tan(5 * kRad / 2);
    EXPECT_NEAR(e - 2000000, rho * std::sin(30 * kRad), 1e-8);
    EXPECT_NEAR(n - 2000000, rho * std::cos(30 * kRad), 1e-8);
    UPSToLatLong(e, n, true, gelSphere, la, lo);
    EXPECT_NEAR(la, -85, 1e-12);
    EXPECT_NEAR(lo, 30, 1e-12);
}

TEST(Geodesy, CorruptOrdinalGivesNaNNotACrash) {
    const auto bad = static_cast<TGeoEllipsoid>(77);
    double e, n, la, lo;
    int32_t zone;
    LatLongToUTM(10, 10, bad, zone, e, n);
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
    UTMToLatLong(500000, 0, 31, false, bad, la, lo);
    EXPECT_TRUE(std::isnan(la));
    LatLongToUPS(88, 10, bad, e, n);
    EXPECT_TRUE(std::isnan(e));
    EXPECT_TRUE(std::isnan(ArcLengthOfMeridian(1, bad)));
}
