// Ellipsoid tables, flattening and eccentricity functions.
#include "Nrv_geoellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace cartaris;

TEST(Ellipsoid, TablesAreConsistent) {
    EXPECT_EQ(GeoEllipsoidId[gelClrk80intfoot], "gelClrk80intfoot");
    EXPECT_EQ(GeoEllipsoidName[gelPZ90], "PZ-90");
    EXPECT_EQ(GeoEllipsoidId[gelWGS84], "gelWGS84");
    EXPECT_EQ(GeoEllipsoidId[gelNahrwan29], "gelNahrwan29");
    EXPECT_EQ(GeoEllipsoidName[gelNahrwan29], "Nahrwan 1929");
    EXPECT_EQ(static_cast<int>(gelLast), GeoEllipsoidCount - 1);

    // A shifted row would show as a duplicate or a prefix mismatch somewhere.
    std::set<std::string_view> ids(GeoEllipsoidId.begin(), GeoEllipsoidId.end());
    std::set<std::string_view> names(GeoEllipsoidName.begin(), GeoEllipsoidName.end());
    EXPECT_EQ(ids.size(), 61u);
    EXPECT_EQ(names.size(), 61u);
    int spheres = 0;
    for (int i = 0; i < GeoEllipsoidCount; ++i) {
        const auto& e = GeoEllipsoidData[i];
        EXPECT_TRUE(GeoEllipsoidId[i].starts_with("gel")) << i;
        EXPECT_GT(e.a, 6370000.0) << i;
        EXPECT_LT(e.a, 6380000.0) << i;
        EXPECT_GE(e.a, e.b) << i;
        EXPECT_LT(e.a - e.b, 22500.0) << i;
        spheres += e.a == e.b;
    }
    EXPECT_EQ(spheres, 4);
    for (TGeoEllipsoid s : {gelSphere, gelAuthSph, gelInt24AuthSph, gelPopVisSphere}) {
        EXPECT_EQ(GeoEllipsoidData[s].a, GeoEllipsoidData[s].b);
        EXPECT_EQ(RecipFlattening(s), 0.0);
        EXPECT_EQ(GeoEllEccSquared(s), 0.0);
    }
    // Rows that differ only in the last decimals stay distinct.
    EXPECT_NE(GeoEllipsoidData[gelWGS84].b, GeoEllipsoidData[gelGRS80].b);
    EXPECT_NE(GeoEllipsoidData[gelBess41].b, GeoEllipsoidData[gelBess41Jap].b);
    EXPECT_EQ(GeoEllipsoidData[gelSAm69].b, GeoEllipsoidData[gelAuNat65].b);
    EXPECT_EQ(GeoEllipsoidData[gelClrk80intfoot].a, 6378306.3696);
    EXPECT_EQ(GeoEllipsoidData[gelHongKong63].b, 6356560.13971);
}

TEST(Ellipsoid, FlatteningAndEccentricity) {
    const double a = GeoEllipsoidData[gelWGS84].a, b = GeoEllipsoidData[gelWGS84].b;
    const double rf = RecipFlattening(gelWGS84);
    EXPECT_NEAR(rf, 298.257223563, 1e-6);
    EXPECT_NEAR(GeoEllEccSquared(gelWGS84), 0.00669437999, 1e-11);
    EXPECT_NEAR(GeoEllEccSquared(rf), GeoEllEccSquared(gelWGS84), 1e-15);
    EXPECT_NEAR(RecipFlattening(GeoEllEccSquared(gelWGS84)), rf, 1e-7);

    EXPECT_EQ(RecipFlattening(a, a), 0.0);
    EXPECT_EQ(EllipsoidMinAxFlat(a, 0), a);
    for (int i = 0; i < GeoEllipsoidCount; ++i) {
        const auto& e = GeoEllipsoidData[i];
        if (e.a != e.b) {
            EXPECT_NEAR(EllipsoidMinAxFlat(e.a, RecipFlattening(e.a, e.b)), e.b, 1e-8) << i;
        }
        EXPECT_NEAR(EllipsoidMinAxEcc(e.a, GeoEllEccSquared(e.a, e.b)), e.b, 1e-8) << i;
    }
    // Two axes: GeoEllEccSquared sorts them, RecipFlattening does not.
    EXPECT_EQ(GeoEllEccSquared(b, a), GeoEllEccSquared(a, b));
    EXPECT_EQ(GeoEllEccSquared(a, a), 0.0);
    EXPECT_LT(RecipFlattening(b, a), 0.0);

    EXPECT_EQ(RecipFlattening(0.0), 0.0);
    EXPECT_EQ(RecipFlattening(1.0), 1.0);
    EXPECT_EQ(GeoEllEccSquared(0.0), 0.0);
}

TEST(Ellipsoid, InvalidArgumentsRaiseWithTheirMessage) {
    struct Case {
        double (*f)(double);
        double arg;
        const char* msg;
    };
    const double a = 6378137.0;
    const Case cases[] = {
        {[](double v) { return RecipFlattening(v); }, 1.5, "invalid eccentricity"},
        {[](double v) { return RecipFlattening(v); }, -0.1, "invalid eccentricity"},
        {[](double v) { return EllipsoidMinAxFlat(6378137.0, v); }, -1,
         "invalid reciprocal flattening"},
        {[](double v) { return EllipsoidMinAxEcc(6378137.0, v); }, -0.01, "invalid eccentricity"},
    };
    for (const Case& c : cases) {
        try {
            c.f(c.arg);
            ADD_FAILURE() << "no error for " << c.arg;
        } catch (const ENRVGeoBasicsError& e) {
            EXPECT_STREQ(e.what(), c.msg);
        }
    }
    // The class sits below the library's base error.
    EXPECT_THROW(EllipsoidMinAxFlat(a, -1), ENRVError);
    EXPECT_NO_THROW(EllipsoidMinAxEcc(a, 0));
    EXPECT_TRUE(std::isnan(EllipsoidMinAxEcc(a, 2.0)));
}

TEST(Ellipsoid, CorruptOrdinalGivesNaNNotACrash) {
    const auto bad = static_cast<TGeoEllipsoid>(200);
    EXPECT_TRUE(std::isnan(RecipFlattening(bad)));
    EXPECT_TRUE(std::isnan(GeoEllEccSquared(bad)));
}
