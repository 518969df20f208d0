// Cartesian coordinates and datum shifts, checked against GeographicLib
// (CartConvert) and PROJ (cct Helmert pipelines built from the rows' own
// parameters); the fixtures carry the commands that made them.
#include "Nrv_geodatum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

constexpr double MetresPerDegree = 111320; // on the equator; an upper bound elsewhere
// The closed-form inverse carries a latitude error of up to 1.55 µm near the
// surface (the longitude and the height are far better).
constexpr double LatTolerance = 2e-6 / MetresPerDegree;

std::vector<std::vector<double>> ReadFixture(const std::string& name, std::size_t columns) {
    std::ifstream in(std::string(CARTARIS_FIXTURES) + "/geodesy/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<double> row(columns);
        for (double& v : row)
            fields >> v;
        EXPECT_TRUE(fields) << line;
        rows.push_back(row);
    }
    return rows;
}

// Longitudes compared on the circle, so that 180 and -180 agree.
double LonDiff(double a, double b) {
    return std::remainder(a - b, 360.0);
}

} // namespace

TEST(GeoToCartesian, MatchesGeographicLib) {
    const auto rows = ReadFixture("cart_geographiclib.txt", 7);
    ASSERT_GT(rows.size(), 100u);
    for (const auto& r : rows) {
        double x, y, z;
        GeoToCartesian(r[1], r[2], r[3], static_cast<TGeoEllipsoid>(r[0]), x, y, z);
        SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
        EXPECT_NEAR(x, r[4], 2e-9);
        EXPECT_NEAR(y, r[5], 2e-9);
        EXPECT_NEAR(z, r[6], 2e-9);
    }
}

TEST(CartesianToGeo, MatchesGeographicLib) {
    for (const auto& r : ReadFixture("cart_geographiclib.txt", 7)) {
        double lat, lon, h;
        CartesianToGeo(r[4], r[5], r[6], static_cast<TGeoEllipsoid>(r[0]), lat, lon, h);
        SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
        EXPECT_NEAR(lat, r[1], LatTolerance);
        if (std::fabs(r[1]) < 90) { // on the axis the longitude is 0 by convention
            EXPECT_NEAR(LonDiff(lon, r[2]) * std::cos(r[1] * M_PI / 180), 0,
                        1e-6 / MetresPerDegree);
        }
        EXPECT_NEAR(h, r[3], 1e-6);
    }
}

TEST(GeoToCartesian, AxesOfWGS84) {
    double x, y, z;
    GeoToCartesian(0, 0, 0, gelWGS84, x, y, z);
    EXPECT_EQ(x, 6378137.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    GeoToCartesian(90, 0, 0, gelWGS84, x, y, z);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(z, 6356752.314245, 1e-8);
}

TEST(CartesianToGeo, RoundTripAllQuadrantsAndEllipsoids) {
    for (int e = 0; e < GeoEllipsoidCount; ++e) {
        const auto ell = static_cast<TGeoEllipsoid>(e);
        for (double lat : {-89.99, -60.0, -1.5, 0.0, 30.0, 75.0, 89.99})
            for (double lon : {-179.9, -150.0, -30.0, 0.0, 45.0, 120.0, 180.0})
                for (double h : {-1000.0, 0.0, 10000.0}) {
                    double x, y, z, lat2, lon2, h2;
                    GeoToCartesian(lat, lon, h, ell, x, y, z);
                    CartesianToGeo(x, y, z, ell, lat2, lon2, h2);
                    SCOPED_TRACE(testing::Message() << e << " " << lat << " " << lon << " " << h);
                    EXPECT_NEAR(lat2, lat, 1e-9);
                    EXPECT_NEAR(LonDiff(lon2, lon), 0, 1e-9);
                    EXPECT_NEAR(h2, h, 1e-3);
                }
    }
}

TEST(CartesianToGeo, PolarAxisCentreAndBadEllipsoid) {
    double lat, lon, h;
    CartesianToGeo(0, 0, 6356852.314245, gelWGS84, lat, lon, h);
    EXPECT_EQ(lat, 90);
    EXPECT_EQ(lon, 0);
    EXPECT_NEAR(h, 100, 1e-8);
    CartesianToGeo(0, 0, -6356752.314245, gelWGS84, lat, lon, h);
    EXPECT_EQ(lat, -90);
    EXPECT_NEAR(h, 0, 1e-8);
    CartesianToGeo(0, 0, 0, gelWGS84, lat, lon, h);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(h, -6378137.0);
    // A sphere has no flattening: the geocentric latitude is the latitude.
    CartesianToGeo(1e6, 1e6, 1e6, gelSphere, lat, lon, h);
    EXPECT_NEAR(lat, std::atan(1 / std::sqrt(2.0)) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(h, std::sqrt(3e12) - 6370997.0, 1e-8);
    // A corrupt ordinal reads nothing outside the table.
    CartesianToGeo(1e6, 1e6, 1e6, static_cast<TGeoEllipsoid>(200), lat, lon, h);
    EXPECT_TRUE(std::isnan(lat));
    double x, y, z;
    GeoToCartesian(10, 10, 0, static_cast<TGeoEllipsoid>(61), x, y, z);
    EXPECT_TRUE(std::isnan(x));
}

TEST(HelmertTransform, MatchesProjPipelines) {
    const auto rows = ReadFixture("helmert_proj.txt", 8);
    ASSERT_GT(rows.size(), 50u);
    for (const auto& r : rows) {
        double lat, lon, h;
        const int32_t code =
            HelmertTransform(int32_t(r[0]), r[2], r[3], r[4], int32_t(r[1]), lat, lon, h);
        SCOPED_TRACE(testing::Message() << r[0] << " -> " << r[1] << " at " << r[2] << " " << r[3]);
        EXPECT_EQ(code, 0);
        EXPECT_NEAR(lat, r[5], LatTolerance);
        EXPECT_NEAR(LonDiff(lon, r[6]) * std::cos(r[5] * M_PI / 180), 0, 1e-6 / MetresPerDegree);
        EXPECT_NEAR(h, r[7], 1e-6);
    }
}

TEST(HelmertTransform, IdentityAndRoundTrips) {
    double lat, lon, h;
    EXPECT_EQ(HelmertTransform(269, 47.5, -122.25, 123.4, 269, lat, lon, h), 0);
    EXPECT_NEAR(lat, 47.5, LatTolerance);
    EXPECT_NEAR(lon, -122.25, 1e-12);
    EXPECT_NEAR(h, 123.4, 1e-6);

    // European Datum 1950 to WGS 84: about 89 m south, 81 m west, 39 m up.
    ASSERT_EQ(HelmertTransform(59, 50, 10, 0, 269, lat, lon, h), 0);
    EXPECT_NEAR((lat - 50) * 111229, -89, 1.5);
    EXPECT_NEAR((lon - 10) * 71696, -81, 1.5);
    EXPECT_NEAR(h, 39, 1);
    double lat2, lon2, h2;
    ASSERT_EQ(HelmertTransform(269, lat, lon, h, 59, lat2, lon2, h2), 0);
    EXPECT_NEAR(lat2, 50, 1e-3 / MetresPerDegree);
    EXPECT_NEAR(lon2, 10, 1e-3 / MetresPerDegree);
    EXPECT_NEAR(h2, 0, 1e-3);

    // The way back uses reversed signs, not the inverse: with a large scale
    // and rotation (row 52) a datum to itself moves by centimetres.
    ASSERT_EQ(HelmertTransform(52, 35, 33, 0, 52, lat, lon, h), 0);
    const double moved = std::hypot((lat - 35) * 110950, (lon - 33) * 91290, h);
    EXPECT_GT(moved, 0.001);
    EXPECT_LT(moved, 0.05);
}

TEST(HelmertTransform, ResultCodes) {
    struct Case {
        int32_t src;
        double lat, lon;
        int32_t dst;
        int32_t code;
    };
    const Case cases[] = {
        {0, 10, 10, 269, -1},       {272, 10, 10, 269, -1},     {269, 10, 10, 0, -2},
        {269, 10, 10, 272, -2},     {0, 10, 10, 272, -2},       {269, 90.0001, 10, 269, -3},
        {269, -90.0001, 10, 1, -3}, {269, 90, 10, 269, 0},      {269, -90, 180, 269, 0},
        {269, 10, -180, 269, 0},    {269, 10, -180.5, 269, -4}, {269, 10, 180.5, 269, -4},
        {1, 95, -180.5, 1, -4},     {269, 10, -181, 300, -4},   {0, 95, 10, 269, -3},
        {269, NAN, 10, 269, -3},    {269, 10, NAN, 269, -4},
    };
    for (const Case& c : cases) {
        double lat = 1, lon = 1, h = 1;
        EXPECT_EQ(HelmertTransform(c.src, c.lat, c.lon, 0, c.dst, lat, lon, h), c.code)
            << c.src << " " << c.lat << " " << c.lon << " " << c.dst;
        // Only a bad datum number stops the shift; then the outputs are NaN.
        const bool shifted = DatumDataRow(c.src) && DatumDataRow(c.dst);
        if (!std::isnan(c.lat) && !std::isnan(c.lon)) {
            EXPECT_EQ(std::isnan(h), !shifted);
        }
    }
}

TEST(DatumDataRow, TableShape) {
    EXPECT_EQ(DatumDataRow(0), nullptr);
    EXPECT_EQ(DatumDataRow(272), nullptr);
    EXPECT_EQ(DatumDataRow(-5), nullptr);

    const TDatumData* w = DatumDataRow(DatumWGS84);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Name.str(), "WORLD GEODETIC SYSTEM 1984");
    EXPECT_EQ(w->Ellipsoid, gelWGS84);
    EXPECT_EQ(DatumDataRow(1)->Name.str(), "ACCRA");
    EXPECT_EQ(DatumDataRow(271)->Region.str(), "Suriname");
    EXPECT_EQ(DatumDataRow(216)->Name.str(), "QORNOQ ");
    EXPECT_EQ(DatumDataRow(132)->Name.str(), "LISBON (Castelo di Sao Jorge), D7");
    EXPECT_EQ(DatumDataRow(160)->Region.str(), "Canada-Alberta/British Columbia");
    const TDatumData* osgb = DatumDataRow(183);
    EXPECT_EQ(osgb->Ellipsoid, gelAiry30);
    EXPECT_EQ(osgb->DeltaX, 446.448);
    EXPECT_EQ(osgb->Scale, -20.49);
    EXPECT_EQ(osgb->RotZ, 0.8421);

    const std::set<int32_t> seven = {13,  23,  24,  31,  33,  37,  44,  45,  51,  52,  62,  66,
                                     67,  68,  75,  76,  77,  80,  83,  87,  92,  99,  101, 102,
                                     108, 112, 119, 123, 124, 127, 130, 132, 134, 143, 144, 145,
                                     179, 181, 183, 207, 211, 212, 214, 215, 217, 219, 235, 237,
                                     238, 239, 250, 255, 257, 258, 259, 260, 261, 268};
    const std::set<int32_t> zero = {86, 91, 98, 111, 126, 133, 152, 154, 155, 157, 243, 269};
    for (int32_t n = 1; n <= DatumCount; ++n) {
        const TDatumData& d = *DatumDataRow(n);
        SCOPED_TRACE(n);
        EXPECT_LT(d.Ellipsoid, GeoEllipsoidCount);
        EXPECT_GT(d.Name.Length(), 0);
        if (!seven.count(n)) {
            EXPECT_TRUE(d.Scale == 0 && d.RotX == 0 && d.RotY == 0 && d.RotZ == 0);
        }
        if (zero.count(n)) {
            EXPECT_TRUE(d.DeltaX == 0 && d.DeltaY == 0 && d.DeltaZ == 0 && d.Scale == 0);
        } else { // every other datum really is shifted, with plausible values
            EXPECT_GT(std::fabs(d.DeltaX) + std::fabs(d.DeltaY) + std::fabs(d.DeltaZ), 0.5);
        }
        EXPECT_LT(std::fabs(d.DeltaX) + std::fabs(d.DeltaY) + std::fabs(d.DeltaZ), 3600);
        EXPECT_LT(std::fabs(d.Scale), 61);
    }
}
