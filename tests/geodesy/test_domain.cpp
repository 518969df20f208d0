// Where the Transverse Mercator, UTM and UPS conversions are defined
// (against GeographicLib: committed tables, see tools/geodata/make_tm_fixtures.sh),
// and the zone designators that name UTM and UPS zones.
#include "Nrv_geotm.h"

#include "../common/FixtureTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace cartaris;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
using Row = cartaris::testing::FixtureRow;

// Distance in metres between two positions close to each other.
double GroundError(double lat1, double lon1, double lat2, double lon2) {
    const double dlon = std::remainder(lon1 - lon2, 360.0);
    return 111320.0 * std::hypot(lat1 - lat2, dlon * std::cos(lat2 * kRad));
}

} // namespace

// Inside 6° both directions hold 1 mm and both domain tests accept; outside
// (6.001° already) both refuse, so no input beyond the accuracy gets through.
TEST(TMDomain, SixDegreesFromTheCentralMeridianAgainstTheExactMapping) {
    for (const Row& r : cartaris::testing::ReadFixtureTable("geodesy/tm_domain_wgs84.txt")) {
        const double lat = r.d(0), lon = r.d(1), xe = r.d(2), ye = r.d(3);
        const bool inside = std::fabs(lon) < 6;
        EXPECT_EQ(TMInDomain(lat * kRad, lon * kRad, 0), inside) << lat << " " << lon;
        // The central meridian does not matter, only the difference.
        EXPECT_EQ(TMInDomain(lat * kRad, (lon + 100) * kRad, 100 * kRad), inside);
        EXPECT_EQ(TMGridInDomain(xe, ye, gelWGS84), inside) << lat << " " << lon;
        if (!inside)
            continue;
        double x, y, phi, lambda;
        LatLongToTM(lat * kRad, lon * kRad, 0, gelWGS84, x, y);
        EXPECT_LE(std::hypot(x - xe, y - ye), 1e-3) << lat << " " << lon;
        TMToLatLong(xe, ye, 0, gelWGS84, phi, lambda);
        EXPECT_LE(GroundError(phi / kRad, lambda / kRad, lat, lon), 1e-3) << lat << " " << lon;
    }
}

TEST(TMDomain, EdgesPolesAndInputsWithoutPreimage) {
    constexpr double L = TMMaxLongitudeOffset, nan = NAN;
    // The forward test takes the difference as it is: 354° is not -6°.
    EXPECT_TRUE(TMInDomain(0, L, 0));
    EXPECT_TRUE(TMInDomain(0, 6 * (std::numbers::pi / 180), 0)); // one ulp above L
    EXPECT_FALSE(TMInDomain(0, L + 1e-9, 0));
    EXPECT_TRUE(TMInDomain(-std::numbers::pi / 2, 0.5, 0.5 - L));
    EXPECT_FALSE(TMInDomain(0, 354 * kRad, 0));
    EXPECT_FALSE(TMInDomain(std::nextafter(std::numbers::pi / 2, 4.0), 0, 0));
    EXPECT_FALSE(TMInDomain(nan, 0, 0));
    EXPECT_FALSE(TMInDomain(0, nan, 0));

    // The images of the strip's edge, on every ellipsoid, spheres included:
    // accepted at 6° (to the 1 mm the series may be off), refused just beyond.
    for (int g = 0; g < GeoEllipsoidCount; ++g) {
        const auto e = static_cast<TGeoEllipsoid>(g);
        for (double lat : {0.0, 25.0, -50.0, 75.0, -89.0, 90.0}) {
            double x, y;
            LatLongToTM(lat * kRad, L, 0, e, x, y);
            EXPECT_TRUE(TMGridInDomain(x, y, e)) << g << " " << lat;
            EXPECT_TRUE(TMGridInDomain(-x, y, e)) << g << " " << lat;
            if (std::fabs(lat) < 89) { // a metre and more beyond the edge
                LatLongToTM(lat * kRad, L + 2e-5, 0, e, x, y);
                EXPECT_FALSE(TMGridInDomain(x, y, e)) << g << " " << lat;
            }
        }
    }
    // Grid positions that no point within 6° maps to: beyond the poles, off
    // the strip, and two where the inverse series alone give a latitude and a
    // longitude within the strip (-85.7°, -2.6° and -82.6°, -0.03°) that
    // project back half a thousand kilometres away.
    const double quadrant = ArcLengthOfMeridian(std::numbers::pi / 2, gelWGS84);
    struct XY {
        double x, y;
    };
    for (const XY p : {XY{0, quadrant + 1}, XY{0, -quadrant - 50e3}, XY{100e3, quadrant - 1e3},
                       XY{700e3, 0}, XY{-1e7, 5e6}, XY{0, 1e300}, XY{500e3, -9.65e6},
                       XY{850e3, -9.4e6}, XY{nan, 0}, XY{0, nan}})
        EXPECT_FALSE(TMGridInDomain(p.x, p.y, gelWGS84)) << p.x << " " << p.y;
    EXPECT_TRUE(TMGridInDomain(0, quadrant, gelWGS84));
    EXPECT_FALSE(TMGridInDomain(0, 0, static_cast<TGeoEllipsoid>(77)));
}

// GeographicLib's limits, and the 6° of the series where they are wider: near
// the poles a UTM easting range reaches far beyond the zone's meridians.
TEST(UTMUPSDomain, LimitsOfGeographicLibAndTheSeries) {
    for (const Row& r : cartaris::testing::ReadFixtureTable("geodesy/utmups_limits.txt")) {
        int32_t zone = -1;
        bool south = false;
        char band = '?';
        ASSERT_TRUE(DecodeUTMZone(r.f[0], zone, south, band)) << r.f[0];
        const double e = r.d(1), n = r.d(2);
        const bool refused = r.f[3] == "refused";
        const std::string where = r.f[0] + " " + r.f[1] + " " + r.f[2];
        if (zone == 0) {
            EXPECT_EQ(UPSInDomain(e, n, south), !refused) << where;
            if (!refused) {
                double lat, lon;
                UPSToLatLong(e, n, south, gelWGS84, lat, lon);
                EXPECT_LE(GroundError(lat, lon, r.d(3), r.d(4)), 1e-6) << where;
            }
            continue;
        }
        if (refused) {
            EXPECT_FALSE(UTMInDomain(e, n, south, gelWGS84)) << where;
            continue;
        }
        const double offset = std::fabs(std::remainder(r.d(4) - (6.0 * zone - 183), 360.0));
        EXPECT_EQ(UTMInDomain(e, n, south, gelWGS84), offset < 6) << where;
        if (offset < 6) {
            double lat, lon;
            UTMToLatLong(e, n, zone, south, gelWGS84, lat, lon);
            EXPECT_LE(GroundError(lat, lon, r.d(3), r.d(4)), 1e-3) << where;
        }
    }
    EXPECT_FALSE(UTMInDomain(NAN, 0, false, gelWGS84));
    EXPECT_FALSE(UPSInDomain(2e6, NAN, true));
    // The limits as the tool quotes them.
    EXPECT_EQ(UTMLimits(true).MinNorthing, 900e3);
    EXPECT_EQ(UPSLimits(false).MaxEasting, 2800e3);
}

TEST(UTMZone, DesignatorsReadAsTheFieldWritesThem) {
    struct Case {
        const char* text;
        int32_t zone;
        bool south;
        char band;
    };
    const Case good[] = {
        {"32n", 32, false, ' '},  {"32N", 32, false, ' '}, {"33s", 33, true, ' '},
        {"33S", 33, true, ' '},   {"2s", 2, true, ' '},    {"02s", 2, true, ' '},
        {"60n", 60, false, ' '},  {"1n", 1, false, ' '},   {"38north", 38, false, ' '},
        {"3SOUTH", 3, true, ' '}, {"n", 0, false, ' '},    {"S", 0, true, ' '},
        {"south", 0, true, ' '},  {"32U", 32, false, 'U'}, {"32u", 32, false, 'U'},
        {"56H", 56, true, 'H'},   {"31C", 31, true, 'C'},  {"31M", 31, true, 'M'},
        {"31P", 31, false, 'P'},  {"33X", 33, false, 'X'},
    };
    for (const Case& c : good) {
        int32_t zone = -1;
        bool south = !c.south;
        char band = '?';
        ASSERT_TRUE(DecodeUTMZone(c.text, zone, south, band)) << c.text;
        EXPECT_EQ(zone, c.zone) << c.text;
        EXPECT_EQ(south, c.south) << c.text;
        EXPECT_EQ(band, c.band) << c.text;
    }
    for (const char* bad : {"", "0n", "001s", "+3n", "61n", "32", "32I", "32O", "32A", "32Y", "32Z",
                            "U", "A", "32nn", "3 2n", " 32n", "n32", "32no", "32-n"}) {
        int32_t zone;
        bool south;
        char band;
        EXPECT_FALSE(DecodeUTMZone(bad, zone, south, band)) << '"' << bad << '"';
    }
    // Written with two digits and the hemisphere in lower case, and read back.
    EXPECT_EQ(EncodeUTMZone(32, false), "32n");
    EXPECT_EQ(EncodeUTMZone(7, true), "07s");
    EXPECT_EQ(EncodeUTMZone(0, true), "s");
    EXPECT_EQ(EncodeUTMZone(61, false), "");
    EXPECT_EQ(EncodeUTMZone(-1, false), "");
    for (int32_t z = 0; z <= 60; ++z) {
        for (bool s : {false, true}) {
            int32_t zone;
            bool south;
            char band;
            ASSERT_TRUE(DecodeUTMZone(EncodeUTMZone(z, s), zone, south, band));
            EXPECT_EQ(zone, z);
            EXPECT_EQ(south, s);
            EXPECT_EQ(band, ' ');
        }
    }
}

TEST(UTMZone, BandLettersAgainstLatitudes) {
    // Every latitude of the UTM area lies in the band GeoToUTMZone gives it,
    // and away from the band's edges in no other.
    for (double lat = -80; lat <= 84; lat += 0.25) {
        int32_t zone;
        char band;
        GeoToUTMZone(lat, 0, zone, band);
        for (char b = 'C'; b <= 'X'; ++b) {
            const bool nearEdge = std::fabs(std::remainder(lat + 80, 8.0)) < 0.02;
            if (b == band) {
                EXPECT_TRUE(UTMBandContains(b, lat)) << b << " " << lat;
            } else if (!nearEdge) {
                EXPECT_FALSE(UTMBandContains(b, lat)) << b << " " << lat;
            }
        }
    }
    struct Case {
        char band;
        double lat;
        bool in;
    };
    const double tol = UTMBandTolerance;
    const Case cases[] = {
        {'C', -80 - tol, true},
        {'C', -80 - 2 * tol, false},
        {'C', -72 + tol, true},
        {'C', -72 + 2 * tol, false},
        {'D', -72, true},
        {'X', 84 + tol, true},
        {'X', 84 + 2 * tol, false},
        {'X', 72, true},
        {'W', 72, true},
        {'N', 0, true},
        {'M', 0, true},
        {'M', 0.5, false},
        {'U', 48, true},
        {'U', 56, true},
        {'U', 47.9, false},
        {'I', 0, false},
        {'O', 0, false},
        {'Y', 85, false},
        {'u', 50, false},
        {'U', NAN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTMBandContains(c.band, c.lat), c.in) << c.band << " " << c.lat;
}
