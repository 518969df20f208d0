// The six calibration models as plain functions: agreement with GDAL's
// polynomial GCP transformer, PROJ's Miller projection and GeographicLib's UTM
// (committed tables, see tools/geodata/make_map_fixtures.sh), synthetic maps
// made from the parabolic and conic definitions, and the degenerate inputs
// every conversion must survive without NaN or overflowing pixels.
#include "Nrv_gmmodels.h"

#include "Nrv_gmcontrol.h"
#include "Nrv_math2.h"
#include "Nrv_nrvbase.h"

#include "../common/FixtureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Row = cartaris::testing::FixtureRow;

std::vector<Row> ReadFixture(const std::string& name) {
    return cartaris::testing::ReadFixtureTable("map/" + name, /*Tagged=*/true);
}

void AddQuad(TCalibData& cal, double lat, double lon, int32_t x, int32_t y) {
    ASSERT_LT(cal.NumCalQuads, gmMaxCalQuads);
    cal.CalQuads[++cal.NumCalQuads] = {lat, lon, x, y};
}

void AddLine(TCalibData& cal, TGratLineKind kind, double value, std::vector<TPoint> pts) {
    TCalibLine& l = cal.CalLines[++cal.NumCalLines];
    l.LineType = kind;
    l.LineValue = value;
    l.NumPoints = static_cast<int32_t>(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k)
        l.CalPoints[static_cast<std::ptrdiff_t>(k + 1)] = pts[k];
}

// Reference pixels near a half would make the rounded comparison a coin toss.
bool ClearOfHalf(double v) {
    return std::fabs(std::fabs(v - std::floor(v)) - 0.5) > 1e-6;
}

// A parameterised case named after its fixture file, without the extension.
const auto FixtureStem = [](const auto& I) {
    const std::string name = I.param.file;
    return name.substr(0, name.find('.'));
};

// ---------------------------------------------------------------------------
// GDAL: biquadratic = -order 2, equirectangular = -order 1, same GCPs.

struct GdalCase {
    const char* file;
    bool biquadratic;
    friend void PrintTo(const GdalCase& c, std::ostream* os) { *os << c.file; }
};

class GdalReference : public ::testing::TestWithParam<GdalCase> {};

TEST_P(GdalReference, BothDirectionsAgree) {
    const auto rows = ReadFixture(GetParam().file);
    TCalibData cal;
    for (const Row& r : rows)
        if (r.tag == "gcp")
            AddQuad(cal, r.d(3), r.d(2), r.i(0), r.i(1));
    ASSERT_GE(cal.NumCalQuads, 10);

    TBiquadPars bPLSP, bSPPL;
    TEquRectPars aPLSP, aSPPL;
    if (GetParam().biquadratic)
        FitBiquadratic(cal, bPLSP, bSPPL);
    else
        FitEquiRect(cal, aPLSP, aSPPL);

    int checked = 0;
    for (const Row& r : rows) {
        if (r.tag == "fwd") {
            const int32_t x = r.i(0), y = r.i(1);
            const double lat =
                GetParam().biquadratic ? BiquadLatitude(bPLSP, x, y) : AffineG1(aPLSP, x, y);
            const double lon =
                GetParam().biquadratic ? BiquadLongitude(bPLSP, x, y) : AffineG2(aPLSP, x, y);
            EXPECT_NEAR(lon, r.d(2), 1e-9) << x << ' ' << y;
            EXPECT_NEAR(lat, r.d(3), 1e-9) << x << ' ' << y;
            ++checked;
        } else if (r.tag == "inv") {
            const double px = r.d(2), ln = r.d(3);
            ASSERT_TRUE(ClearOfHalf(px) && ClearOfHalf(ln));
            int32_t x = -1, y = -1;
            if (GetParam().biquadratic)
                EXPECT_TRUE(BiquadPixel(bSPPL, r.d(1), r.d(0), x, y));
            else
                EXPECT_TRUE(AffinePixel(aSPPL, r.d(1), r.d(0), x, y));
            EXPECT_EQ(x, Rnd(px)) << r.f[0] << ' ' << r.f[1];
            EXPECT_EQ(y, Rnd(ln)) << r.f[0] << ' ' << r.f[1];
            ++checked;
        }
    }
    EXPECT_GE(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Models, GdalReference,
                         ::testing::Values(GdalCase{"biquad_gdal.txt", true},
                                           GdalCase{"equirect_gdal.txt", false}),
                         FixtureStem);

// ---------------------------------------------------------------------------
// PROJ +proj=mill with an axis-aligned pixel mapping.

TEST(MillerModel, AgreesWithProj) {
    const auto rows = ReadFixture("miller_proj.txt");
    TCalibData cal;
    for (const Row& r : rows)
        if (r.tag == "quad")
            AddQuad(cal, r.d(3), r.d(2), r.i(0), r.i(1));
    TMillerPars par{};
    FitMillerCyl(cal, par);
    for (const Row& r : rows) {
        bool vLat = false, vLon = false;
        if (r.tag == "fwd") {
            EXPECT_NEAR(MillerLongitude(par, r.i(0), vLon), r.d(2), 1e-9);
            EXPECT_NEAR(MillerLatitude(par, r.i(1), vLat), r.d(3), 1e-9);
            EXPECT_TRUE(vLat && vLon);
        } else if (r.tag == "inv") {
            ASSERT_TRUE(ClearOfHalf(r.d(2)) && ClearOfHalf(r.d(3)));
            int32_t x = -1, y = -1;
            EXPECT_TRUE(MillerPixel(par, r.d(1), r.d(0), x, y));
            EXPECT_EQ(x, Rnd(r.d(2)));
            EXPECT_EQ(y, Rnd(r.d(3)));
        }
    }
}

TEST(MillerModel, FewQuadsKeepParametersAndDegenerateCasesFail) {
    TCalibData cal;
    AddQuad(cal, 50, 10, 100, 200);
    AddQuad(cal, 40, 20, 300, 500);
    TMillerPars par{};
    par[1] = 7; // stands for an earlier, larger calibration
    const TMillerPars before = par;
    FitMillerCyl(cal, par);
    EXPECT_EQ(par, before);

    TMillerPars zero{};
    bool valid = true;
    EXPECT_EQ(MillerLatitude(zero, 10, valid), 0.0);
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_EQ(MillerLongitude(zero, 10, valid), 0.0);
    EXPECT_FALSE(valid);

    TMillerPars p{};
    p[1] = -1000;
    p[2] = 800;
    p[3] = 500;
    p[4] = 1000;
    // Beyond ±112.5° the ordinate has no logarithm; NaN has no position.
    for (double lat : {120.0, -113.0, -150.0, kNaN, kInf}) {
        int32_t x = 11, y = 22;
        EXPECT_FALSE(MillerPixel(p, lat, 10, x, y)) << lat;
        EXPECT_EQ(x, 11);
        EXPECT_EQ(y, 22);
    }
}

// ---------------------------------------------------------------------------
// UTM against GeoConvert; the map reaches into zone 33, whose positions it
// places by its own zone's grid.

TEST(UTMModel, AgreesWithGeographicLibIncludingTheNeighbouringZone) {
    const auto rows = ReadFixture("utm_geoconvert.txt");
    TCalibData cal;
    for (const Row& r : rows)
        if (r.tag == "quad")
            AddQuad(cal, r.d(2), r.d(3), r.i(0), r.i(1));
    TEquRectPars PLSP, SPPL;
    FitEquiRect(cal, PLSP, SPPL);
    int zone33 = 0;
    for (const Row& r : rows) {
        if (r.tag == "fwd") {
            double lat = 0, lon = 0;
            bool valid = false;
            UTMPixelToLatLong(PLSP, r.i(0), r.i(1), 32, false, gelWGS84, lat, lon, valid);
            EXPECT_TRUE(valid);
            EXPECT_NEAR(lat, r.d(2), 1e-9);
            EXPECT_NEAR(lon, r.d(3), 1e-9);
        } else if (r.tag == "inv") {
            const double px = r.d(5), ln = r.d(6);
            ASSERT_TRUE(ClearOfHalf(px) && ClearOfHalf(ln));
            int32_t x = 0, y = 0;
            EXPECT_TRUE(UTMLatLongToPixel(SPPL, r.d(0), r.d(1), 32, false, gelWGS84, x, y));
            EXPECT_EQ(x, Rnd(px)) << r.f[0] << ' ' << r.f[1];
            EXPECT_EQ(y, Rnd(ln)) << r.f[0] << ' ' << r.f[1];
            if (r.d(1) > 12) {
                // Zone 33 by its own rule, yet on the map's east edge, and
                // back to the same pixel.
                EXPECT_GT(x, 1900);
                double lat = 0, lon = 0;
                bool valid = false;
                UTMPixelToLatLong(PLSP, x, y, 32, false, gelWGS84, lat, lon, valid);
                int32_t x2 = 0, y2 = 0;
                EXPECT_TRUE(valid &&
                            UTMLatLongToPixel(SPPL, lat, lon, 32, false, gelWGS84, x2, y2));
                EXPECT_EQ(x2, x);
                EXPECT_EQ(y2, y);
                ++zone33;
            }
        }
    }
    EXPECT_EQ(zone33, 4);
}

// Maps of 2000 x 1500 pixels, 100 m a pixel, north up, each with a position
// outside its zone (GeoConvert -u -z ZONE -p 9 for easting and northing).
TEST(UTMModel, HemisphereAndAntimeridianOfTheMap) {
    const struct {
        const char* what;
        int32_t zone;
        bool south;
        double n0, e0; // grid at pixel (0, 0)
        double lat, lon, e, n;
    } cases[] = {
        {"34s, a position of zone 35", 34, true, 6350000, 700000, -33.70, 24.80, 852250.548481209,
         6264619.715251472},
        {"60s, across the antimeridian", 60, true, 8200000, 800000, -17.0, -179.2, 904731.990879484,
         8116516.788616670},
        {"60s, the same as 180.8", 60, true, 8200000, 800000, -17.0, 180.8, 904731.990879484,
         8116516.788616670},
        {"32n reaching south of the equator", 32, false, 100000, 450000, -0.3, 9.4,
         544509.743128049, -33159.830389142},
    };
    for (const auto& c : cases) {
        TCalibData cal;
        for (auto [x, y] : {std::pair{0, 0}, {2000, 0}, {0, 1500}, {2000, 1500}})
            AddQuad(cal, c.n0 - 100.0 * y, c.e0 + 100.0 * x, x, y);
        TEquRectPars PLSP, SPPL;
        FitEquiRect(cal, PLSP, SPPL);
        const double px = (c.e - c.e0) / 100, ln = (c.n0 - c.n) / 100;
        ASSERT_TRUE(ClearOfHalf(px) && ClearOfHalf(ln)) << c.what;
        double fx = 0, fy = 0;
        ASSERT_TRUE(UTMLatLongToSubPixel(SPPL, c.lat, c.lon, c.zone, c.south, gelWGS84, fx, fy));
        EXPECT_NEAR(fx, px, 1e-6) << c.what;
        EXPECT_NEAR(fy, ln, 1e-6) << c.what;
        int32_t x = 0, y = 0;
        ASSERT_TRUE(UTMLatLongToPixel(SPPL, c.lat, c.lon, c.zone, c.south, gelWGS84, x, y));
        double lat = 0, lon = 0;
        bool valid = false;
        UTMPixelToLatLong(PLSP, x, y, c.zone, c.south, gelWGS84, lat, lon, valid);
        int32_t x2 = 0, y2 = 0;
        EXPECT_TRUE(valid && UTMLatLongToPixel(SPPL, lat, lon, c.zone, c.south, gelWGS84, x2, y2));
        EXPECT_EQ(x2, x) << c.what;
        EXPECT_EQ(y2, y) << c.what;
    }
}

// Where the zone's grid has no place for a position, there is no pixel.
TEST(UTMModel, NoPixelOffTheZonesHalfOfTheGlobe) {
    TCalibData cal;
    for (auto [x, y] : {std::pair{0, 0}, {2000, 0}, {0, 1500}})
        AddQuad(cal, 5600000.0 - 100.0 * y, 450000.0 + 100.0 * x, x, y);
    TEquRectPars PLSP, SPPL;
    FitEquiRect(cal, PLSP, SPPL);
    const struct {
        double lat, lon;
        int32_t zone;
    } none[] = {
        {50, 99, 32},   // 90° from the meridian 9°
        {50, -81, 32},  //
        {50, 189, 32},  // opposite
        {91, 9, 32},    // beyond the pole
        {50, 9, -1},    // no zone, as the calibration before one is set
        {50, 9, 61},    //
        {kNaN, 9, 32},  //
        {50, kInf, 32}, //
    };
    for (const auto& c : none) {
        int32_t x = 5, y = 6;
        double fx = 7, fy = 8;
        EXPECT_FALSE(UTMLatLongToPixel(SPPL, c.lat, c.lon, c.zone, false, gelWGS84, x, y))
            << c.lat << ' ' << c.lon << ' ' << c.zone;
        EXPECT_FALSE(UTMLatLongToSubPixel(SPPL, c.lat, c.lon, c.zone, false, gelWGS84, fx, fy));
        EXPECT_EQ(std::pair(x, y), std::pair(5, 6));
        EXPECT_EQ(std::pair(fx, fy), std::pair(7.0, 8.0));
    }
    // Just inside the half; and 12° from the meridian, still within 10 cm
    // (TransverseMercatorProj -k 0.9996 -l 9 -p 6: x 858875.973973 m,
    // y 5607994.600566 m at 50° N 21° E).
    int32_t x = 0, y = 0;
    EXPECT_TRUE(UTMLatLongToPixel(SPPL, 50, 98.9, 32, false, gelWGS84, x, y));
    double fx = 0, fy = 0;
    ASSERT_TRUE(UTMLatLongToSubPixel(SPPL, 50, 21, 32, false, gelWGS84, fx, fy));
    EXPECT_NEAR(fx, (500000 + 858875.973973 - 450000) / 100, 0.001);
    EXPECT_NEAR(fy, (5600000 - 5607994.600566) / 100, 0.001);
}

TEST(UTMModel, GridLinesAndUnusableBlocks) {
    // northing = 5600000 - 80·y + 4·x, easting = 560000 + 80·x + 4·y
    TCalibData cal;
    for (auto [x, y] : {std::pair{0, 0}, {2000, 0}, {0, 1500}, {2000, 1500}})
        AddQuad(cal, 5600000.0 - 80 * y + 4 * x, 560000.0 + 80 * x + 4 * y, x, y);
    TEquRectPars PLSP, SPPL;
    FitEquiRect(cal, PLSP, SPPL);
    // The line of northing 5560000 crosses column 0 at row 500 and column
    // 2000 at row 600: the two ends of a grid line.
    int32_t row = -1, col = -1;
    ASSERT_TRUE(UTMRowFromNorthing(SPPL, 5560000, 0, row));
    EXPECT_EQ(row, 500);
    ASSERT_TRUE(UTMRowFromNorthing(SPPL, 5560000, 2000, row));
    EXPECT_EQ(row, 600);
    // Easting 600000 crosses row 0 at column 500 and row 1500 at column 425.
    ASSERT_TRUE(UTMColumnFromEasting(SPPL, 600000, 0, col));
    EXPECT_EQ(col, 500);
    ASSERT_TRUE(UTMColumnFromEasting(SPPL, 600000, 1500, col));
    EXPECT_EQ(col, 425);

    // Before any quad the block is zero: no row or column, nothing written.
    const TEquRectPars none{};
    row = col = 77;
    EXPECT_FALSE(UTMRowFromNorthing(none, 5560000, 0, row));
    EXPECT_FALSE(UTMColumnFromEasting(none, 600000, 0, col));
    EXPECT_EQ(row, 77);
    EXPECT_EQ(col, 77);

    // An unset zone cannot be inverted.
    double lat = 1, lon = 1;
    bool valid = true;
    UTMPixelToLatLong(PLSP, 10, 10, -1, false, gelWGS84, lat, lon, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
}

// ---------------------------------------------------------------------------
// Sub-pixel conversions against the references' unrounded pixels; the integer
// conversions are the same pixels rounded.

struct SubPixelCase {
    const char* file;
    TCalibModel model;
    friend void PrintTo(const SubPixelCase& c, std::ostream* os) { *os << c.file; }
};

class SubPixelReference : public ::testing::TestWithParam<SubPixelCase> {};

TEST_P(SubPixelReference, MatchesToAMillionthOfAPixel) {
    const TCalibModel model = GetParam().model;
    const auto rows = ReadFixture(GetParam().file);
    TCalibData cal;
    for (const Row& r : rows)
        if (r.tag == "gcp" || r.tag == "quad") // GDAL and PROJ: longitude first
            AddQuad(cal, model == cmUTM ? r.d(2) : r.d(3), model == cmUTM ? r.d(3) : r.d(2), r.i(0),
                    r.i(1));
    TBiquadPars bP, bS;
    TEquRectPars aP, aS;
    TMillerPars mp{};
    FitBiquadratic(cal, bP, bS);
    FitEquiRect(cal, aP, aS);
    FitMillerCyl(cal, mp);
    const auto convert = [&](double lat, double lon, double& fx, double& fy, int32_t& x,
                             int32_t& y) {
        switch (model) {
        case cmBiquadraticPn:
            return std::pair{BiquadSubPixel(bS, lat, lon, fx, fy), BiquadPixel(bS, lat, lon, x, y)};
        case cmMillerCylindrical:
            return std::pair{MillerSubPixel(mp, lat, lon, fx, fy), MillerPixel(mp, lat, lon, x, y)};
        case cmUTM:
            return std::pair{UTMLatLongToSubPixel(aS, lat, lon, 32, false, gelWGS84, fx, fy),
                             UTMLatLongToPixel(aS, lat, lon, 32, false, gelWGS84, x, y)};
        default:
            return std::pair{AffineSubPixel(aS, lat, lon, fx, fy), AffinePixel(aS, lat, lon, x, y)};
        }
    };
    int checked = 0;
    for (const Row& r : rows) {
        if (r.tag != "inv")
            continue;
        // GDAL and PROJ: longitude latitude pixel line; GeoConvert: latitude
        // longitude zone easting northing pixel line.
        const bool utm = model == cmUTM;
        const double lat = utm ? r.d(0) : r.d(1), lon = utm ? r.d(1) : r.d(0);
        const double px = utm ? r.d(5) : r.d(2), ln = utm ? r.d(6) : r.d(3);
        double fx = 0, fy = 0;
        int32_t x = 0, y = 0;
        EXPECT_EQ(convert(lat, lon, fx, fy, x, y), std::pair(true, true));
        EXPECT_NEAR(fx, px, 1e-6) << r.f[0] << ' ' << r.f[1];
        EXPECT_NEAR(fy, ln, 1e-6) << r.f[0] << ' ' << r.f[1];
        EXPECT_EQ(x, Rnd(fx));
        EXPECT_EQ(y, Rnd(fy));
        ++checked;
    }
    EXPECT_GE(checked, 10);
    // Where the integer conversion fails, so does the sub-pixel one, and
    // neither touches its outputs.
    double fx = 0.5, fy = 0.5;
    int32_t x = 3, y = 4;
    EXPECT_EQ(convert(kNaN, 10, fx, fy, x, y), std::pair(false, false));
    EXPECT_EQ(fx, 0.5);
    EXPECT_EQ(fy, 0.5);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

INSTANTIATE_TEST_SUITE_P(Models, SubPixelReference,
                         ::testing::Values(SubPixelCase{"biquad_gdal.txt", cmBiquadraticPn},
                                           SubPixelCase{"equirect_gdal.txt", cmEquiRect},
                                           SubPixelCase{"miller_proj.txt", cmMillerCylindrical},
                                           SubPixelCase{"utm_geoconvert.txt", cmUTM}),
                         FixtureStem);

// ---------------------------------------------------------------------------
// Biquadratic and affine edge cases

TEST(BiquadraticModel, SixQuadsReproduceExactly) {
    TCalibData cal;
    const int32_t px[6][2] = {{0, 0},       {1800, 40}, {60, 1400},
                              {1900, 1500}, {900, 700}, {300, 1000}};
    for (int k = 0; k < 6; ++k)
        AddQuad(cal, 50.0 - 0.0021 * px[k][1] + 1e-7 * px[k][0] * px[k][0] + 0.001 * k,
                8.0 + 0.003 * px[k][0] - 2e-7 * px[k][0] * px[k][1] - 0.002 * k, px[k][0],
                px[k][1]);
    TBiquadPars PLSP, SPPL;
    FitBiquadratic(cal, PLSP, SPPL);
    for (int32_t k = 1; k <= 6; ++k) {
        const TCalQuad& q = cal.CalQuads[k];
        EXPECT_NEAR(BiquadLatitude(PLSP, q.MapX, q.MapY), q.Latitude, 1e-11);
        EXPECT_NEAR(BiquadLongitude(PLSP, q.MapX, q.MapY), q.Longitude, 1e-11);
        int32_t x = -1, y = -1;
        EXPECT_TRUE(BiquadPixel(SPPL, q.Latitude, q.Longitude, x, y));
        EXPECT_EQ(x, q.MapX);
        EXPECT_EQ(y, q.MapY);
    }
}

TEST(BiquadraticModel, AbortLeavesZerosAndFeedbackCountsEverySolve) {
    TCalibData cal;
    for (int k = 0; k < 8; ++k)
        AddQuad(cal, 50 - k * 0.1, 10 + (k % 3) * 0.2, 100 * k, 50 * (k % 3));
    TBiquadPars PLSP, SPPL;

    const double before = ProcStat;
    FitBiquadratic(cal, PLSP, SPPL);
    EXPECT_EQ(ProcStat - before, 4 * 4 * 6); // four solves of six unknowns
    EXPECT_NE(PLSP, TBiquadPars{});

    AbortMathProc = true;
    FitBiquadratic(cal, PLSP, SPPL);
    TEquRectPars aPLSP, aSPPL;
    aPLSP[1] = aSPPL[1] = 5;
    FitEquiRect(cal, aPLSP, aSPPL);
    AbortMathProc = false;
    EXPECT_EQ(PLSP, TBiquadPars{});
    EXPECT_EQ(SPPL, TBiquadPars{});
    EXPECT_EQ(aPLSP, TEquRectPars{});
    EXPECT_EQ(aSPPL, TEquRectPars{});
    EXPECT_EQ(BiquadLatitude(PLSP, 100, 100), 0.0);
    int32_t x = 9, y = 9;
    EXPECT_TRUE(BiquadPixel(SPPL, 50, 10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(BiquadraticModel, FewQuadsGiveTheSmallestNormFitInCentredCoordinates) {
    // One quad: every pixel gets its position, and its position its pixel.
    TCalibData one;
    AddQuad(one, 48.5, 11.25, 1200, 800);
    TBiquadPars PLSP, SPPL;
    FitBiquadratic(one, PLSP, SPPL);
    EXPECT_NEAR(BiquadLatitude(PLSP, 0, 0), 48.5, 1e-12);
    EXPECT_NEAR(BiquadLongitude(PLSP, 2000, 1500), 11.25, 1e-12);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(BiquadPixel(SPPL, 48.5, 11.25, x, y));
    EXPECT_EQ(x, 1200);
    EXPECT_EQ(y, 800);

    // Three quads still pass through their own positions.
    TCalibData three = one;
    AddQuad(three, 48.0, 11.0, 200, 1400);
    AddQuad(three, 49.0, 12.0, 1900, 100);
    FitBiquadratic(three, PLSP, SPPL);
    for (int32_t k = 1; k <= 3; ++k) {
        const TCalQuad& q = three.CalQuads[k];
        EXPECT_NEAR(BiquadLatitude(PLSP, q.MapX, q.MapY), q.Latitude, 1e-9);
        EXPECT_TRUE(BiquadPixel(SPPL, q.Latitude, q.Longitude, x, y));
        EXPECT_EQ(x, q.MapX);
        EXPECT_EQ(y, q.MapY);
    }

    TCalibData none;
    PLSP[1] = SPPL[1] = 3;
    FitBiquadratic(none, PLSP, SPPL);
    EXPECT_EQ(PLSP, TBiquadPars{});
    EXPECT_EQ(SPPL, TBiquadPars{});
}

TEST(EquiRectModel, ThreeQuadExample) {
    TCalibData cal;
    AddQuad(cal, 50, 10, 0, 0);
    AddQuad(cal, 50, 11, 1000, 0);
    AddQuad(cal, 49, 10, 0, 1000);
    TEquRectPars PLSP, SPPL;
    FitEquiRect(cal, PLSP, SPPL);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(AffinePixel(SPPL, 49.5, 10.5, x, y));
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 500);
    EXPECT_NEAR(AffineG1(PLSP, 500, 500), 49.5, 1e-13);
    EXPECT_NEAR(AffineG2(PLSP, 500, 500), 10.5, 1e-13);
}

// ---------------------------------------------------------------------------
// Parabolic interpolation

// Straight lines: parallels y = k0 + k1·x, meridians x = k0 + k1·y, each
// traced by three points.
TCalibData StraightGraticule() {
    TCalibData cal;
    const auto parallel = [&](double value, double k0, double k1) {
        std::vector<TPoint> pts;
        for (int32_t x : {0, 1000, 2000})
            pts.push_back({x, Rnd(k0 + k1 * x)});
        AddLine(cal, gtlParallel, value, pts);
    };
    const auto meridian = [&](double value, double k0, double k1) {
        std::vector<TPoint> pts;
        for (int32_t y : {0, 750, 1500})
            pts.push_back({Rnd(k0 + k1 * y), y});
        AddLine(cal, gtlMeridian, value, pts);
    };
    parallel(20, 0, 0.01);
    meridian(5, 100, -0.02);
    parallel(10, 300, 0.01);
    meridian(6, 1100, -0.02);
    parallel(0, 600, 0.01);
    meridian(7, 2100, -0.02);
    return cal;
}

TEST(ParabolicModel, FitAndUsability) {
    TCalibData cal = StraightGraticule();
    TMatrix g;
    ASSERT_TRUE(FitGratMat(cal, g));
    ASSERT_EQ(g.NrOfRows(), 6);
    EXPECT_EQ(g.GetVal(1, 1), 1.0);
    EXPECT_EQ(g.GetVal(2, 2), 5.0);
    EXPECT_NEAR(g.GetVal(3, 3), 300, 1e-9);
    EXPECT_NEAR(g.GetVal(4, 3), 0.01, 1e-12);
    EXPECT_NEAR(g.GetVal(5, 3), 0.0, 1e-15);

    // One meridian with only two points leaves a single usable meridian.
    TCalibData few;
    AddLine(few, gtlParallel, 20, {{0, 0}, {1000, 0}, {2000, 0}});
    AddLine(few, gtlParallel, 10, {{0, 300}, {1000, 300}, {2000, 300}});
    AddLine(few, gtlMeridian, 5, {{100, 0}, {100, 750}, {100, 1500}});
    AddLine(few, gtlMeridian, 6, {{1100, 0}, {1100, 1500}});
    EXPECT_FALSE(FitGratMat(few, g));
    EXPECT_EQ(g, TMatrix(5, 1));
    bool valid = true;
    EXPECT_EQ(ParabolicLatitude(g, 500, 100, valid), 0.0);
    EXPECT_FALSE(valid);
    // With three points it becomes usable; the two-point line keeps its row.
    few.CalLines[4].CalPoints[3] = {1100, 750};
    few.CalLines[4].NumPoints = 3;
    EXPECT_TRUE(FitGratMat(few, g));

    // Counts beyond the record's capacity are read only as far as it goes.
    few.NumCalLines = 1000;
    few.CalLines[1].NumPoints = 99;
    EXPECT_TRUE(FitGratMat(few, g));
    EXPECT_EQ(g.NrOfRows(), gmMaxCalLines);
}

TEST(ParabolicModel, InterpolatesAndExtrapolates) {
    TCalibData cal;
    AddLine(cal, gtlParallel, 10, {{0, 300}, {1000, 300}, {2000, 300}});
    AddLine(cal, gtlParallel, 20, {{0, 0}, {1000, 0}, {2000, 0}});
    AddLine(cal, gtlMeridian, 5, {{0, 0}, {0, 500}, {0, 1000}});
    AddLine(cal, gtlMeridian, 15, {{1000, 0}, {1000, 500}, {1000, 1000}});
    TMatrix g;
    ASSERT_TRUE(FitGratMat(cal, g));
    struct {
        int32_t x, y;
        double lat, lon;
    } cases[] = {
        {500, 200, 10 + 10.0 / 3, 10}, // a third of the way from 10° to 20°
        {1500, -150, 25, 20},          // beyond the 20° line and the 15° meridian
        {-250, 450, 5, 2.5},           // beyond the 10° line and the 5° meridian
        {0, 300, 10, 5},               // on a crossing
    };
    for (const auto& c : cases) {
        bool vLat = false, vLon = false;
        EXPECT_NEAR(ParabolicLatitude(g, c.x, c.y, vLat), c.lat, 1e-12) << c.x << ' ' << c.y;
        EXPECT_NEAR(ParabolicLongitude(g, c.x, c.y, vLon), c.lon, 1e-12) << c.x << ' ' << c.y;
        EXPECT_TRUE(vLat && vLon);
    }
}

TEST(ParabolicModel, PixelOfACrossingIsWhereTheLinesCross) {
    TCalibData cal = StraightGraticule();
    TMatrix g;
    ASSERT_TRUE(FitGratMat(cal, g));
    // Parallel 10°: y = 300 + 0.01·x; meridian 6°: x = 1100 - 0.02·y.
    const double cx = (1100 - 0.02 * 300) / (1 + 0.02 * 0.01);
    const double cy = 300 + 0.01 * cx;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ParabolicPixel(g, 10, 6, x, y));
    EXPECT_EQ(x, Rnd(cx));
    EXPECT_EQ(y, Rnd(cy));
    // And back: the pixel lies on both lines.
    bool valid = false;
    EXPECT_NEAR(ParabolicLatitude(g, x, y, valid), 10, 10.0 / 300);
    EXPECT_NEAR(ParabolicLongitude(g, x, y, valid), 6, 0.001);
}

TEST(ParabolicModel, SubPixelIsTheCrossingUnrounded) {
    TCalibData cal = StraightGraticule();
    TMatrix g;
    ASSERT_TRUE(FitGratMat(cal, g));
    const double cx = (1100 - 0.02 * 300) / (1 + 0.02 * 0.01);
    double fx = 0, fy = 0;
    ASSERT_TRUE(ParabolicSubPixel(g, 10, 6, fx, fy));
    EXPECT_NEAR(fx, cx, 1e-9);
    EXPECT_NEAR(fy, 300 + 0.01 * cx, 1e-9);
    // Between the lines, too: the integer pixel is the sub-pixel rounded.
    for (double lat : {3.3, 12.71, 18.5})
        for (double lon : {5.2, 6.55, 6.99}) {
            int32_t x = 0, y = 0;
            ASSERT_TRUE(ParabolicPixel(g, lat, lon, x, y));
            ASSERT_TRUE(ParabolicSubPixel(g, lat, lon, fx, fy));
            EXPECT_EQ(x, Rnd(fx));
            EXPECT_EQ(y, Rnd(fy));
        }
    // A diverged iteration gives the integer conversion its last iterates
    // (and false); the sub-pixel one gives nothing.
    for (int32_t r = 1; r <= 4; ++r)
        g.SetVal(5, r, 1.0);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(ParabolicPixel(g, 12, 6.5, x, y));
    EXPECT_NE(x, 0);
    fx = fy = 0.25;
    EXPECT_FALSE(ParabolicSubPixel(g, 12, 6.5, fx, fy));
    EXPECT_EQ(fx, 0.25);
    EXPECT_EQ(fy, 0.25);
}

TEST(ParabolicModel, FailuresReportInsteadOfDividingByZero) {
    // Parallels that cross at x = 200: no interpolation between them there.
    TMatrix g(5, 4);
    const double rows[4][5] = {
        {1, 10, 100, 0.5, 0}, {1, 20, 300, -0.5, 0}, {0, 5, 0, 0, 0}, {0, 15, 1000, 0, 0}};
    for (int32_t r = 1; r <= 4; ++r)
        for (int32_t c = 1; c <= 5; ++c)
            g.SetVal(c, r, rows[r - 1][c - 1]);
    bool valid = true;
    EXPECT_EQ(ParabolicLatitude(g, 200, 250, valid), 0.0);
    EXPECT_FALSE(valid);
    EXPECT_TRUE((ParabolicLatitude(g, 100, 250, valid), valid));

    // Two parallels with one value: no interpolated parallel.
    TMatrix same = g;
    same.SetVal(2, 2, 10);
    int32_t x = 3, y = 4;
    EXPECT_FALSE(ParabolicPixel(same, 12, 8, x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    // Fewer than four rows.
    EXPECT_FALSE(ParabolicPixel(TMatrix(5, 1), 12, 8, x, y));
    EXPECT_EQ(x, 3);

    // Steep parabolas throw the iteration past ±50000 in both coordinates.
    TMatrix steep = g;
    steep.SetVal(5, 1, 1.0);
    steep.SetVal(5, 2, 1.0);
    steep.SetVal(5, 3, 1.0);
    steep.SetVal(5, 4, 1.0);
    EXPECT_FALSE(ParabolicPixel(steep, 12, 8, x, y));

    // Iterates that overflow to infinity and NaN are no pixel either.
    TMatrix wild = g;
    wild.SetVal(5, 1, 1e306);
    wild.SetVal(5, 2, 1e306);
    wild.SetVal(3, 3, -1e300);
    wild.SetVal(3, 4, 1e300);
    x = 3;
    y = 4;
    EXPECT_FALSE(ParabolicPixel(wild, 15, 12, x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_FALSE(ParabolicPixel(g, kNaN, 8, x, y));
}

// ---------------------------------------------------------------------------
// Conic conformal: maps drawn from the model's own definition.

struct ConicMap {
    double ax, ay, kr, dr, kt, dt;
    double Lat(double x, double y) const { return kr * std::hypot(x - ax, y - ay) + dr; }
    double Lon(double x, double y) const { return kt * std::atan((x - ax) / (y - ay)) + dt; }
};

TCalibData ConicQuads(const ConicMap& m) {
    TCalibData cal;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            const int32_t x = 100 + 600 * i + 37 * j, y = 80 + 650 * j + 23 * i;
            AddQuad(cal, m.Lat(x, y), m.Lon(x, y), x, y);
        }
    return cal;
}

TEST(ConicModel, RecoversTheApexOfNorthernAndSouthernMaps) {
    // North up: apex above the map, latitude falling away from it. South:
    // apex below the map, latitude rising away from it.
    const ConicMap maps[] = {{1000, -4000, -0.004, 75, -0.7, 12},
                             {1000, 5600, 0.003, -80, -0.6, 140}};
    for (const ConicMap& m : maps) {
        const TCalibData cal = ConicQuads(m);
        TConicPars par{};
        FitConic(cal, 2000, 1500, par);
        EXPECT_EQ(par[1], m.ax);
        EXPECT_EQ(par[2], m.ay);
        EXPECT_NEAR(par[3], m.kr, 1e-12);
        EXPECT_NEAR(par[4], m.dr, 1e-9);
        EXPECT_NEAR(par[5], m.kt, 1e-12);
        EXPECT_NEAR(par[6], m.dt, 1e-9);
        for (int32_t k = 1; k <= cal.NumCalQuads; ++k) {
            const TCalQuad& q = cal.CalQuads[k];
            bool vLat = false, vLon = false;
            EXPECT_NEAR(ConicLatitude(par, q.MapX, q.MapY, vLat), q.Latitude, 1e-9);
            EXPECT_NEAR(ConicLongitude(par, q.MapX, q.MapY, vLon), q.Longitude, 1e-9);
            EXPECT_TRUE(vLat && vLon);
            int32_t x = 0, y = 0;
            EXPECT_TRUE(ConicPixel(par, q.Latitude, q.Longitude, x, y));
            EXPECT_EQ(x, q.MapX);
            EXPECT_EQ(y, q.MapY);
        }
    }
}

// The apex search as its definition reads, with a TCurveFit per line fit, to
// hold the running-sum fits of FitConic to the same choices.
TConicPars LiteralConicSearch(const TCalibData& c, int32_t w, int32_t h) {
    const int32_t n = c.NumCalQuads;
    int32_t minX = w, minY = h, maxX = 0, maxY = 0;
    for (int32_t k = 1; k <= n; ++k) {
        minX = std::min(minX, c.CalQuads[k].MapX);
        minY = std::min(minY, c.CalQuads[k].MapY);
        maxX = std::max(maxX, c.CalQuads[k].MapX);
        maxY = std::max(maxY, c.CalQuads[k].MapY);
    }
    int32_t cx = (maxX + minX) / 2, cy = (maxY + minY) / 2;
    double best = 1e10;
    TConicPars kept{};
    TCurveFit f;
    for (int32_t step = 1000000; step > 0; step /= 2) {
        for (int32_t i = -2; i <= 2; ++i)
            for (int32_t j = -2; j <= 2; ++j) {
                const double ax = i * step + cx, ay = j * step + cy;
                const auto r = [&](const TCalQuad& q) {
                    return std::hypot(q.MapX - ax, q.MapY - ay);
                };
                const auto th = [&](const TCalQuad& q) {
                    return std::atan((q.MapX - ax) / (q.MapY - ay));
                };
                double kr, dr, kt, dt, unused, s1 = 0, s2 = 0;
                f.Init();
                for (int32_t k = 1; k <= n; ++k)
                    f.EnterStatValue(r(c.CalQuads[k]), c.CalQuads[k].Latitude);
                f.CalcLinFit(kr, dr, unused);
                for (int32_t k = 1; k <= n; ++k)
                    s1 += std::pow(c.CalQuads[k].Latitude - kr * r(c.CalQuads[k]) - dr, 2);
                f.Init();
                for (int32_t k = 1; k <= n; ++k)
                    if (c.CalQuads[k].MapY != ay)
                        f.EnterStatValue(th(c.CalQuads[k]), c.CalQuads[k].Longitude);
                f.CalcLinFit(kt, dt, unused);
                for (int32_t k = 1; k <= n; ++k)
                    if (c.CalQuads[k].MapY != ay)
                        s2 += std::pow(c.CalQuads[k].Longitude - kt * th(c.CalQuads[k]) - dt, 2);
                const double err = s1 / n + s2 / n;
                if (err < best) {
                    best = err;
                    kept = {{ax, ay, kr, dr, kt, dt}};
                }
            }
        cx = Rnd(kept[1]);
        cy = Rnd(kept[2]);
    }
    return kept;
}

TEST(ConicModel, SearchMakesTheChoicesOfItsDefinition) {
    // Maps where the search stops short of the true apex, and one with quads
    // on the centre row of the quads, the row of the first round's middle
    // candidates, which their angle fits must leave out.
    const ConicMap maps[] = {{900, 5500, 0.003, -80, -0.6, 140},
                             {1100, 6000, 0.0035, -85, 0.65, 140},
                             {1000, -4000, -0.004, 75, -0.7, 12}};
    for (std::size_t k = 0; k < std::size(maps); ++k) {
        const ConicMap& m = maps[k];
        TCalibData cal = ConicQuads(m);
        if (k == 2) {
            AddQuad(cal, m.Lat(500, 764), 12.5, 500, 764); // centre row: (80 + 1449) / 2
            AddQuad(cal, m.Lat(1500, 764), 11.5, 1500, 764);
        }
        TConicPars par{};
        FitConic(cal, 2000, 1500, par);
        const TConicPars ref = LiteralConicSearch(cal, 2000, 1500);
        EXPECT_EQ(par[1], ref[1]) << k;
        EXPECT_EQ(par[2], ref[2]) << k;
        for (int32_t i = 3; i <= 6; ++i)
            EXPECT_NEAR(par[i], ref[i], 1e-12 * std::max(1.0, std::fabs(ref[i]))) << k << ' ' << i;
        // Whatever the apex, it lies on the pole's side of the map.
        EXPECT_TRUE(m.ay < 0 ? par[2] < 0 && par[3] < 0 : par[2] > 1500 && par[3] > 0) << k;
    }
}

TEST(ConicModel, DegenerateCases) {
    TCalibData two;
    AddQuad(two, 50, 10, 100, 100);
    AddQuad(two, 49, 11, 900, 700);
    TConicPars par;
    par[1] = 5;
    FitConic(two, 2000, 1500, par);
    EXPECT_EQ(par, TConicPars{});
    int32_t x = 7, y = 7;
    EXPECT_FALSE(ConicPixel(par, 50, 10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    const TConicPars p = {{1000, -4000, -0.004, 75, -0.7, 12}};
    bool valid = true;
    EXPECT_EQ(ConicLongitude(p, 1500, -4000, valid), 0.0); // on the apex row
    EXPECT_FALSE(valid);
    EXPECT_TRUE((ConicLongitude(p, 1500, -3999, valid), valid));
    x = y = 7;
    EXPECT_FALSE(ConicPixel(p, kNaN, 10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Far outside the cone the pixel saturates rather than overflowing.
    EXPECT_TRUE(ConicPixel(p, 75 - 0.004 * 1e12, 12, x, y));
    EXPECT_EQ(y, std::numeric_limits<int32_t>::max());
}

TEST(ConicModel, SubPixelIsThePixelUnrounded) {
    const ConicMap m{1000, -4000, -0.004, 75, -0.7, 12};
    const TConicPars par = {{m.ax, m.ay, m.kr, m.dr, m.kt, m.dt}};
    for (auto [px, py] : {std::pair{700.25, 900.75}, {1999.5, 0.5}, {10.125, 1499.875}}) {
        const double lat = m.Lat(px, py), lon = m.Lon(px, py);
        double fx = 0, fy = 0;
        ASSERT_TRUE(ConicSubPixel(par, lat, lon, fx, fy));
        EXPECT_NEAR(fx, px, 1e-6);
        EXPECT_NEAR(fy, py, 1e-6);
        // The integer pixel rounds the row first and takes the column along
        // the meridian from there: within half a pixel and a little more.
        int32_t x = 0, y = 0;
        ASSERT_TRUE(ConicPixel(par, lat, lon, x, y));
        EXPECT_EQ(y, Rnd(fy));
        EXPECT_LE(std::fabs(x - fx), 1.0);
    }
}

// Positions no pixel of the model has: a latitude beyond the apex's (the
// distance from the apex would be negative) and a longitude whose angle lies
// outside the ±90° of the forward arctangent (the tangent would fold it onto
// a pixel of another longitude).
TEST(ConicModel, PositionsWithoutAPixel) {
    const TConicPars north = {{1000, -4000, -0.004, 75, -0.7, 12}};
    const TConicPars south = {{1000, 5600, 0.003, -80, -0.6, 140}};
    const struct {
        const TConicPars& par;
        double lat, lon;
    } cases[] = {
        {north, 75.5, 12},              // north of the apex latitude 75
        {south, -80.5, 140},            // south of the apex latitude -80
        {north, 60, 12 - 0.7 * 1.5708}, // angle just beyond 90°
        {north, 60, 12 + 0.7 * 1.6},    // angle -1.6 rad
        {south, -60, 140 - 0.6 * 2.0},  // angle 2 rad
    };
    for (const auto& c : cases) {
        int32_t x = 7, y = 7;
        EXPECT_FALSE(ConicPixel(c.par, c.lat, c.lon, x, y)) << c.lat << ' ' << c.lon;
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        double fx = 7, fy = 7;
        EXPECT_FALSE(ConicSubPixel(c.par, c.lat, c.lon, fx, fy));
        EXPECT_EQ(fx, 7);
    }
    // The apex itself has a pixel.
    int32_t x = 0, y = 0;
    EXPECT_TRUE(ConicPixel(north, 75, 12, x, y));
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, -4000);
}

// Pixel -> position -> pixel comes back to within one pixel wherever both
// forward conversions are valid, and on the map image the inverse always
// answers. A plain equirectangular map (latitude 60 - y/100, longitude x/100)
// fitted with the conic model gets a far apex, above the map or, for some
// sets of points, below it with a positive kr; the inverse used to put every
// pixel of the latter on the far side of the apex, millions of rows away.
TEST(ConicModel, ForwardAndInverseAgree) {
    const auto flat = [](std::initializer_list<std::pair<int32_t, int32_t>> pixels) {
        TCalibData cal;
        for (auto [x, y] : pixels)
            AddQuad(cal, 60 - y / 100.0, x / 100.0, x, y);
        return cal;
    };
    const struct {
        const char* what;
        TCalibData cal;
        bool apexBelow;
    } cases[] = {
        {"flat map, apex above", flat({{100, 100}, {900, 100}, {100, 700}, {900, 700}, {500, 400}}),
         false},
        {"flat map, apex below", flat({{900, 100}, {100, 700}, {900, 700}, {500, 400}}), true},
        {"northern conic map", ConicQuads({1000, -4000, -0.004, 75, -0.7, 12}), false},
        {"southern conic map", ConicQuads({1000, 5600, 0.003, -80, -0.6, 140}), true},
    };
    for (const auto& c : cases) {
        TConicPars par{};
        FitConic(c.cal, 2000, 1500, par);
        ASSERT_EQ(par[2] > 1500, c.apexBelow) << c.what << ": apex row " << par[2];
        int answered = 0;
        for (int32_t y = -2500; y <= 4000; y += 53)
            for (int32_t x = -2000; x <= 4000; x += 61) {
                bool vLat = false, vLon = false;
                const double lat = ConicLatitude(par, x, y, vLat);
                const double lon = ConicLongitude(par, x, y, vLon);
                if (!vLat || !vLon)
                    continue;
                int32_t px = 0, py = 0;
                double fx = 0, fy = 0;
                const bool back = ConicPixel(par, lat, lon, px, py);
                EXPECT_EQ(ConicSubPixel(par, lat, lon, fx, fy), back) << c.what;
                const bool onImage = x >= 0 && x <= 2000 && y >= 0 && y <= 1500;
                EXPECT_TRUE(back || !onImage) << c.what << ": " << x << ' ' << y;
                if (!back)
                    continue;
                ++answered;
                EXPECT_LE(std::abs(px - x), 1) << c.what << ": " << x << ' ' << y;
                EXPECT_LE(std::abs(py - y), 1) << c.what << ": " << x << ' ' << y;
                EXPECT_NEAR(fx, x, 1e-6 * std::max(1.0, std::fabs(par[2])));
                EXPECT_NEAR(fy, y, 1e-6 * std::max(1.0, std::fabs(par[2])));
            }
        EXPECT_GT(answered, 1000) << c.what;
        // Mirrored through the apex a pixel would give its mirror image's
        // position; the model describes one side only.
        const int32_t mirrorY = Rnd(2 * par[2] - 700);
        bool valid = true;
        ConicLatitude(par, 1000, mirrorY, valid);
        EXPECT_FALSE(valid) << c.what;
        valid = true;
        ConicLongitude(par, 1000, mirrorY, valid);
        EXPECT_FALSE(valid) << c.what;
    }
}

// ---------------------------------------------------------------------------
// What keeps a model from being fitted

TEST(CalibDataShortfall, NamesWhatKeepsAModelFromBeingFitted) {
    using Q = std::array<double, 4>; // latitude, longitude, x, y
    const auto quads = [](std::initializer_list<Q> list) {
        TCalibData cal;
        for (const Q& q : list)
            AddQuad(cal, q[0], q[1], int32_t(q[2]), int32_t(q[3]));
        return cal;
    };
    // A 3 x 3 grid, slightly skewed: every quad model can be fitted.
    TCalibData grid;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            AddQuad(grid, 50 - j * 0.5 + i * 0.01, 10 + i * 0.5, 100 + 800 * i,
                    100 + 600 * j + 7 * i);
    // The 3 x 2 grid of its first two rows: fine for three unknowns, but six
    // points on two rows leave the biquadratic model's y² undetermined.
    TCalibData rows;
    for (int32_t k = 1; k <= 9; ++k)
        if (grid.CalQuads[k].MapY < 800)
            AddQuad(rows, grid.CalQuads[k].Latitude, grid.CalQuads[k].Longitude,
                    grid.CalQuads[k].MapX, grid.CalQuads[k].MapY);
    ASSERT_EQ(rows.NumCalQuads, 6);
    // Six pixels on a circle of radius 500 around (1000, 800).
    TCalibData circle;
    int32_t k = 0;
    for (auto [x, y] :
         {std::pair{1500, 800}, {1300, 1200}, {700, 1200}, {500, 800}, {700, 400}, {1300, 400}}) {
        AddQuad(circle, 50 + 0.1 * k * k, 10 + 0.3 * k, x, y);
        ++k;
    }
    const std::string line = "the control points' pixels lie on one straight line";
    const struct {
        const char* what;
        TCalibData cal;
        TCalibModel model;
        std::string shortfall;
    } cases[] = {
        {"grid", grid, cmEquiRect, ""},
        {"grid", grid, cmBiquadraticPn, ""},
        {"grid", grid, cmMillerCylindrical, ""},
        {"grid", grid, cmConicConformal, ""},
        {"four identical points",
         quads({{50, 10, 5, 5}, {50, 10, 5, 5}, {50, 10, 5, 5}, {50, 10, 5, 5}}), cmEquiRect,
         "needs at least 3 distinct control points (different pixels and different positions), "
         "has 1"},
        {"four identical points",
         quads({{50, 10, 5, 5}, {50, 10, 5, 5}, {50, 10, 5, 5}, {50, 10, 5, 5}}), cmBiquadraticPn,
         "needs at least 6 distinct control points (different pixels and different positions), "
         "has 1"},
        {"two points", quads({{50, 10, 0, 0}, {49, 11, 900, 700}}), cmConicConformal,
         "needs at least 3 distinct control points (different pixels and different positions), "
         "has 2"},
        {"one pixel, three positions", quads({{50, 10, 5, 5}, {49, 10, 5, 5}, {50, 11, 5, 5}}),
         cmMillerCylindrical,
         "needs at least 3 distinct control points (different pixels and different positions), "
         "has 1"},
        {"pixels on a diagonal", quads({{50, 10, 0, 0}, {49, 11, 100, 100}, {48, 11, 200, 200}}),
         cmEquiRect, line},
        {"pixels on a diagonal", quads({{50, 10, 0, 0}, {49, 11, 100, 100}, {48, 11, 200, 200}}),
         cmConicConformal, line},
        // Rounding of the decimal positions must not hide their being on a line.
        {"positions on a line",
         quads({{50.1, 10.1, 0, 0}, {50.2, 10.2, 100, 0}, {50.3, 10.3, 0, 100}}), cmUTM,
         "the control points' positions lie on one straight line"},
        {"positions on a line",
         quads({{50.1, 10.1, 0, 0}, {50.2, 10.2, 100, 0}, {50.3, 10.3, 0, 100}}), cmConicConformal,
         ""},
        {"two rows", rows, cmEquiRect, ""},
        {"two rows", rows, cmBiquadraticPn,
         "the control points' pixels lie on one conic curve (such as two rows, two columns or a "
         "circle)"},
        {"a circle", circle, cmBiquadraticPn,
         "the control points' pixels lie on one conic curve (such as two rows, two columns or a "
         "circle)"},
        {"one latitude", quads({{50, 10, 0, 0}, {50, 11, 100, 10}, {50, 12, 200, 0}}),
         cmMillerCylindrical, "all control points have the same latitude"},
        {"one longitude", quads({{50, 10, 0, 0}, {49, 10, 100, 10}, {48, 10, 200, 0}}),
         cmConicConformal, "all control points have the same longitude"},
        {"one row", quads({{50, 10, 0, 0}, {49, 11, 100, 0}, {48, 12, 200, 0}}),
         cmMillerCylindrical, "all control points lie on the same pixel row"},
        {"not finite", quads({{50, 10, 0, 0}, {kNaN, 11, 100, 0}, {48, 12, 200, 0}}), cmEquiRect,
         "control point 2 is not a finite position"},
        {"no model", grid, cmUndefined, "no calibration model is selected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibDataShortfall(c.cal, c.model), c.shortfall)
            << c.what << ", " << CalibModelNames[c.model];

    // The parabolic model counts lines with three points at three columns
    // (parallels) or rows (meridians).
    TCalibData lines = StraightGraticule();
    EXPECT_EQ(CalibDataShortfall(lines, cmParabolicIp), "");
    lines.CalLines[2].CalPoints[3] = lines.CalLines[2].CalPoints[1]; // meridian 5: two rows left
    lines.CalLines[6].NumPoints = 2;                                 // meridian 7: two points
    EXPECT_EQ(CalibDataShortfall(lines, cmParabolicIp),
              "needs two parallels and two meridians with three points each (at three different "
              "columns on a parallel, rows on a meridian), has 3 and 1");
}

// ---------------------------------------------------------------------------
// The control's entry points: each model reaches its own functions with its
// own parameter block, and the failure rules of the dispatch hold.

TEST(GeoMapConversions, EveryModelDispatchesToItsFunctions) {
    const ConicMap m{1000, -4000, -0.004, 75, -0.7, 12};
    TGeoMap map(nullptr);
    map.SetMapBitMap(TBitmap(2000, 1500));
    map.SetCalibData(ConicQuads(m));
    const TCalibData& cal = map.CalibData();
    const double lat = 55.2, lon = 11.7;
    for (TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect}) {
        map.SetCalibModel(model);
        TBiquadPars bP, bS;
        TEquRectPars aP, aS;
        TMillerPars mp{};
        TConicPars cp{};
        FitBiquadratic(cal, bP, bS);
        FitEquiRect(cal, aP, aS);
        FitMillerCyl(cal, mp);
        FitConic(cal, 2000, 1500, cp);
        double eLat = 0, eLon = 0;
        int32_t ex = 0, ey = 0;
        bool ev = true;
        switch (model) {
        case cmBiquadraticPn:
            eLat = BiquadLatitude(bP, 700, 900);
            eLon = BiquadLongitude(bP, 700, 900);
            EXPECT_TRUE(BiquadPixel(bS, lat, lon, ex, ey));
            break;
        case cmConicConformal:
            eLat = ConicLatitude(cp, 700, 900, ev);
            eLon = ConicLongitude(cp, 700, 900, ev);
            EXPECT_TRUE(ConicPixel(cp, lat, lon, ex, ey));
            break;
        case cmMillerCylindrical:
            eLat = MillerLatitude(mp, 900, ev);
            eLon = MillerLongitude(mp, 700, ev);
            EXPECT_TRUE(MillerPixel(mp, lat, lon, ex, ey));
            break;
        default:
            eLat = AffineG1(aP, 700, 900);
            eLon = AffineG2(aP, 700, 900);
            EXPECT_TRUE(AffinePixel(aS, lat, lon, ex, ey));
            break;
        }
        bool vLat = false, vLon = false;
        EXPECT_EQ(map.CalcLatitude(700, 900, vLat), eLat) << int(model);
        EXPECT_EQ(map.CalcLongitude(TPoint{700, 900}, vLon), eLon) << int(model);
        EXPECT_TRUE(vLat && vLon);
        int32_t x = 0, y = 0;
        EXPECT_TRUE(map.CalcPixelCoords(lat, lon, x, y));
        EXPECT_EQ(x, ex) << int(model);
        EXPECT_EQ(y, ey) << int(model);
        // Only the UTM model has grid pixels.
        x = y = 5;
        EXPECT_FALSE(map.CalcPixelCoordsUTM(5.6e6, 5.6e5, x, y));
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }

    map.SetCalibModel(cmUndefined);
    bool valid = true;
    EXPECT_EQ(map.CalcLatitude(700, 900, valid), 0.0);
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_EQ(map.CalcLongitude(700, 900, valid), 0.0);
    EXPECT_FALSE(valid);
    int32_t x = 5, y = 6;
    EXPECT_FALSE(map.CalcPixelCoords(lat, lon, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(GeoMapConversions, UTMEntryPoints) {
    TGeoMap map(nullptr);
    map.SetMapBitMap(TBitmap(2000, 1500));
    // Before any UTM quad the grid rows and columns cannot be told: 0.
    EXPECT_EQ(map.CalcUTMyFromNorthingX(5560000, 0), 0);
    EXPECT_EQ(map.CalcUTMxFromEastingY(600000, 0), 0);

    map.SetCalibModel(cmUTM);
    map.SetUTMZone(32);
    for (auto [x, y] : {std::pair{0, 0}, {2000, 0}, {0, 1500}, {2000, 1500}})
        map.AddCalibPoint(5600000.0 - 80 * y + 4 * x, 560000.0 + 80 * x + 4 * y, 32, hemiNorth, x,
                          y);
    EXPECT_EQ(map.CalcUTMyFromNorthingX(5560000, 2000), 600);
    EXPECT_EQ(map.CalcUTMxFromEastingY(600000, 1500), 425);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(map.CalcPixelCoordsUTM(5560000 + 4 * 1000, 560000 + 80 * 1000 + 4 * 500, x, y));
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 500);

    double eLat = 0, eLon = 0;
    bool ev = false, valid = false;
    TEquRectPars P, S;
    FitEquiRect(map.CalibData(), P, S);
    UTMPixelToLatLong(P, 1000, 500, 32, false, gelWGS84, eLat, eLon, ev);
    EXPECT_EQ(map.CalcLatitude(1000, 500, valid), eLat);
    EXPECT_EQ(map.CalcLongitude(1000, 500, valid), eLon);
    EXPECT_TRUE(valid);
    ASSERT_TRUE(map.CalcPixelCoords(eLat, eLon, x, y));
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 500);
    // The southern hemisphere moves the same grid by the false northing.
    map.SetUTMHemisphere(hemiSouth);
    EXPECT_LT(map.CalcLatitude(1000, 500, valid), -30);
}

TEST(GeoMapConversions, SubPixelEntryPointsDispatchLikeTheIntegerOnes) {
    const ConicMap m{1000, -4000, -0.004, 75, -0.7, 12};
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    map.SetMapBitMap(TBitmap(2000, 1500));
    map.SetCalibData(ConicQuads(m));
    const double lat = 55.2, lon = 11.7;
    for (TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect}) {
        map.SetCalibModel(model);
        const TCalibData& cal = map.CalibData();
        double ex = 0, ey = 0;
        switch (model) {
        case cmBiquadraticPn: {
            TBiquadPars P, S;
            FitBiquadratic(cal, P, S);
            ASSERT_TRUE(BiquadSubPixel(S, lat, lon, ex, ey));
            break;
        }
        case cmConicConformal: {
            TConicPars P{};
            FitConic(cal, 2000, 1500, P);
            ASSERT_TRUE(ConicSubPixel(P, lat, lon, ex, ey));
            break;
        }
        case cmMillerCylindrical: {
            TMillerPars P{};
            FitMillerCyl(cal, P);
            ASSERT_TRUE(MillerSubPixel(P, lat, lon, ex, ey));
            break;
        }
        default: {
            TEquRectPars P, S;
            FitEquiRect(cal, P, S);
            ASSERT_TRUE(AffineSubPixel(S, lat, lon, ex, ey));
            break;
        }
        }
        double x = 0, y = 0;
        EXPECT_TRUE(map.CalcSubPixelCoords(lat, lon, x, y));
        EXPECT_EQ(x, ex) << int(model);
        EXPECT_EQ(y, ey) << int(model);
        x = y = 5;
        EXPECT_FALSE(map.CalcSubPixelCoordsUTM(5.6e6, 5.6e5, x, y));
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
    }
    map.SetCalibModel(cmUndefined);
    double x = 5, y = 6;
    EXPECT_FALSE(map.CalcSubPixelCoords(lat, lon, x, y));
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 6.0);

    // UTM: grid pixels of the calibration's zone, and positions in any zone.
    TGeoMap utm(nullptr);
    utm.SetSuppressPaint(true);
    utm.SetCalibModel(cmUTM);
    utm.SetUTMZone(32);
    for (auto [px, py] : {std::pair{0, 0}, {2000, 0}, {0, 1500}, {2000, 1500}})
        utm.AddCalibPoint(5600000.0 - 80 * py + 4 * px, 560000.0 + 80 * px + 4 * py, 32, hemiNorth,
                          px, py);
    // Northing and easting of pixel (1000.5, 500.25).
    ASSERT_TRUE(utm.CalcSubPixelCoordsUTM(5600000.0 - 80 * 500.25 + 4 * 1000.5,
                                          560000.0 + 80 * 1000.5 + 4 * 500.25, x, y));
    EXPECT_NEAR(x, 1000.5, 1e-6);
    EXPECT_NEAR(y, 500.25, 1e-6);
    bool valid = false;
    const double pLat = utm.CalcLatitude(1000, 500, valid);
    const double pLon = utm.CalcLongitude(1000, 500, valid);
    ASSERT_TRUE(utm.CalcSubPixelCoords(pLat, pLon, x, y));
    EXPECT_NEAR(x, 1000, 1e-6);
    EXPECT_NEAR(y, 500, 1e-6);
}

// A quad near the double range (a file may hold one) makes the polynomial
// and affine models overflow; that must read as a failure, never as a valid
// infinity. A NaN position has no pixel either.
TEST(GeoMapConversions, NonFiniteResultsAreFailures) {
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    TCalibData cal;
    cal.NumCalQuads = 2;
    cal.CalQuads[1] = {1.7e308, 0, 0, 0};
    cal.CalQuads[2] = {0, 0, 1, 1};
    map.SetCalibData(cal);
    for (TCalibModel m : {cmBiquadraticPn, cmEquiRect}) {
        map.SetCalibModel(m);
        int invalid = 0;
        for (auto [x, y] : {std::pair{0, 0}, {250, 200}, {4000, 3000}, {-4000, 9000}}) {
            bool valid = true;
            const double lat = map.CalcLatitude(x, y, valid);
            EXPECT_TRUE(valid ? std::isfinite(lat) : lat == 0.0) << int(m) << ' ' << x;
            invalid += !valid;
        }
        EXPECT_GT(invalid, 0) << int(m);
        int32_t x = 7, y = 8;
        EXPECT_FALSE(map.CalcPixelCoords(NAN, 10.0, x, y)) << int(m);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    }
}

} // namespace
