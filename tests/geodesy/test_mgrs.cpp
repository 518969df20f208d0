// MGRS references against GeographicLib's GeoConvert (a committed table, see
// tools/geodata/make_mgrs_fixtures.sh), the accepted spellings, and the
// references that must be refused.
#include "Nrv_geomgrs.h"

#include "../common/FixtureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using namespace cartaris;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
using Row = cartaris::testing::FixtureRow;

std::vector<Row> Table() {
    return cartaris::testing::ReadFixtureTable("geodesy/mgrs_geoconvert.txt", true);
}

// Distance in metres on a sphere of radius a (within 1% of the ellipsoid's),
// also across a pole.
double GroundError(double lat1, double lon1, double lat2, double lon2) {
    const double s1 = std::sin((lat1 - lat2) * kRad / 2), s2 = std::sin((lon1 - lon2) * kRad / 2);
    const double h = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
    return 2 * 6378137.0 * std::asin(std::sqrt(h));
}

// GeoConvert writes UTM zones with two digits; ours have no leading zero.
std::string WithoutLeadingZero(const std::string& ref) {
    return ref[0] == '0' ? ref.substr(1) : ref;
}

} // namespace

// Every position at every precision: ordinary ones in both hemispheres, zone
// edges, the equator and the antimeridian, Norway and Svalbard, bands C and
// X, and all four polar zones.
TEST(MGRS, ForwardMatchesGeoConvertAtEveryPrecision) {
    int rows = 0;
    for (const Row& r : Table()) {
        if (r.tag != "fwd")
            continue;
        ++rows;
        const double lat = r.d(0), lon = r.d(1);
        for (int32_t p = 0; p <= MGRSMaxPrecision; ++p)
            EXPECT_EQ(LatLongToMGRS(lat, lon, p),
                      WithoutLeadingZero(r.f.at(2 + static_cast<std::size_t>(p))))
                << lat << " " << lon << " precision " << p;
    }
    EXPECT_GT(rows, 100);
}

// The centre and the south-west corner of each square, and the references
// GeoConvert refuses.
TEST(MGRS, ReverseMatchesGeoConvertCentreAndCorner) {
    int rows = 0;
    for (const Row& r : Table()) {
        if (r.tag != "rev")
            continue;
        ++rows;
        const std::string& ref = r.f.at(0);
        double lat, lon;
        int32_t prec = -1;
        if (r.f.at(1) == "refused") {
            EXPECT_FALSE(MGRSToLatLong(ref, true, lat, lon, prec)) << ref;
            continue;
        }
        for (const bool centre : {true, false}) {
            const std::size_t at = centre ? 1 : 3;
            ASSERT_TRUE(MGRSToLatLong(ref, centre, lat, lon, prec)) << ref;
            // 1 mm, but the corner of a 100 km square that straddles the 6°
            // of the series may lie beyond them, where they lose a little.
            const double tolerance = std::max(1e-3, 1e-7 * std::pow(10.0, 5 - prec));
            EXPECT_LE(GroundError(lat, lon, r.d(at), r.d(at + 1)), tolerance)
                << ref << (centre ? " centre" : " corner");
            EXPECT_LE(std::fabs(lon), 180.0);
        }
    }
    EXPECT_GT(rows, 30);
}

// Forward then back lands within the square: its centre is half a diagonal
// away at most, and reads as the same reference unless it lies across a zone
// edge.
TEST(MGRS, RoundTrips) {
    for (const Row& r : Table()) {
        if (r.tag != "fwd")
            continue;
        const double lat = r.d(0), lon = r.d(1);
        for (int32_t p = 0; p <= MGRSMaxPrecision; ++p) {
            const std::string ref = LatLongToMGRS(lat, lon, p);
            double la, lo;
            int32_t prec = -1;
            ASSERT_TRUE(MGRSToLatLong(ref, true, la, lo, prec)) << ref;
            EXPECT_EQ(prec, p);
            // Grid lengths are at most 0.6% (the UPS scale 0.994) short of
            // the ground's, and the sphere is within 1%.
            const double halfDiagonal = std::pow(10.0, 5 - p) * std::numbers::sqrt2 / 2;
            EXPECT_LE(GroundError(la, lo, lat, lon), halfDiagonal * 1.02) << ref;
            const std::string back = LatLongToMGRS(la, lo, p);
            const std::size_t zone = ref.find_first_not_of("0123456789") + 1;
            if (back.compare(0, zone, ref, 0, zone) == 0) {
                EXPECT_EQ(back, ref);
            }
        }
    }
}

TEST(MGRS, AcceptedSpellings) {
    double lat0, lon0, lat, lon;
    int32_t prec;
    ASSERT_TRUE(MGRSToLatLong("32UPU9123456789", true, lat0, lon0, prec));
    for (const char* ref : {"32upu9123456789", "32U PU 91234 56789", "  32UPU 91234  56789 ",
                            "32U  pu9123456789", "32UPU  9123456789"}) {
        ASSERT_TRUE(MGRSToLatLong(ref, true, lat, lon, prec)) << ref;
        EXPECT_EQ(lat, lat0) << ref;
        EXPECT_EQ(lon, lon0) << ref;
        EXPECT_EQ(prec, 5);
    }
    ASSERT_TRUE(MGRSToLatLong("4QFJ1234", true, lat0, lon0, prec));
    ASSERT_TRUE(MGRSToLatLong("04Q FJ 12 34", true, lat, lon, prec));
    EXPECT_EQ(lat, lat0);
    EXPECT_EQ(prec, 2);
    ASSERT_TRUE(MGRSToLatLong("zah", false, lat, lon, prec));
    EXPECT_EQ(lat, 90.0);
    EXPECT_EQ(prec, 0);
}

TEST(MGRS, MalformedReferencesAreRefused) {
    for (const char* ref : {
             "",
             " ",
             "32",
             "32U",
             "32UP",
             "U",
             "ZA", // too short
             "032UPU",
             "123UPU",
             "0UPU",
             "61UPU", // zones
             "32IPU",
             "32OPU",
             "32YPU",
             "32APU", // bands (A, B, Y, Z are UPS)
             "32UIU",
             "33UPU",
             "31UPU", // column not in the zone's set
             "32UPW",
             "32UPO", // row beyond V, or O
             "32UPA1",
             "32UPU123",
             "32UPU123456789012",
             "32UPU12345 6789",
             "32UPU1234x",
             "32UPU-12345",
             "32UPU12 34 56", // digits
             "3 2UPU",
             "32 UPU",
             "32UP U",
             "32\tUPU", // spaces inside a group
             "CPU",
             "ZDH",
             "YAH",
             "ZZH",
             "ZAQ",
             "AHN",
             "BSN",
             "AAA", // UPS letters
             "32UPU\n",
             "32UPU1234567\x80",
         }) {
        double lat, lon;
        int32_t prec;
        EXPECT_FALSE(MGRSToLatLong(ref, true, lat, lon, prec)) << '"' << ref << '"';
    }
}

// A row letter names one square in a band (the letters repeat every 2000
// km); squares that miss the band are refused.
TEST(MGRS, RowsMustMeetTheBand) {
    double lat, lon;
    int32_t prec;
    // Zone 32 (rows start at F): row U is 5300-5400 km north, in band U.
    ASSERT_TRUE(MGRSToLatLong("32UPU", true, lat, lon, prec));
    EXPECT_NEAR(lat, 48.29, 0.01);
    // It touches band T (5316 km) too, but lies 2000 km from any band-S
    // square.
    ASSERT_TRUE(MGRSToLatLong("32TPU", true, lat, lon, prec));
    EXPECT_NEAR(lat, 48.29, 0.01);
    EXPECT_FALSE(MGRSToLatLong("32SPU", true, lat, lon, prec));
    // A square across the equator belongs to both bands N and M.
    ASSERT_TRUE(MGRSToLatLong("31NEA", false, lat, lon, prec));
    EXPECT_EQ(lat, 0.0);
    ASSERT_TRUE(MGRSToLatLong("31MEV", true, lat, lon, prec));
    EXPECT_LT(lat, 0.0);
    EXPECT_FALSE(MGRSToLatLong("31NEV", true, lat, lon, prec));
    EXPECT_FALSE(MGRSToLatLong("31MEA", true, lat, lon, prec));
}

TEST(MGRS, ForwardRefusesBadInputAndReducesLongitudes) {
    const double nan = NAN, inf = INFINITY;
    EXPECT_EQ(LatLongToMGRS(90.0000001, 0, 3), "");
    EXPECT_EQ(LatLongToMGRS(-91, 0, 3), "");
    EXPECT_EQ(LatLongToMGRS(nan, 0, 3), "");
    EXPECT_EQ(LatLongToMGRS(0, nan, 3), "");
    EXPECT_EQ(LatLongToMGRS(0, inf, 3), "");
    EXPECT_EQ(LatLongToMGRS(48, 11, -1), "");
    EXPECT_EQ(LatLongToMGRS(48, 11, 6), "");
    EXPECT_EQ(LatLongToMGRS(48, 371, 5), LatLongToMGRS(48, 11, 5));
    EXPECT_EQ(LatLongToMGRS(48, -349, 5), LatLongToMGRS(48, 11, 5));
    EXPECT_EQ(LatLongToMGRS(0.5, 180, 5), LatLongToMGRS(0.5, -180, 5));
    EXPECT_EQ(LatLongToMGRS(-85, 540, 5), LatLongToMGRS(-85, 180, 5));
}
