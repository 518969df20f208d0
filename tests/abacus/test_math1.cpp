/*
 * Tests the numeric helpers: degree formatting with rounding carries, date-time scanning into day
 * numbers, hex scanning and formatting, swapping, rounding to the 1-2-5 series, seeded random
 * draws and great-circle distances. Most tests are case tables. Scanning functions take a 1-based
 * position by reference, and each case checks both the result and where the position ends up.
 */
#include "Nrv_math1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace cartaris;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TDegCase {
    double Angle;
    TDegreeFormat Fmt;
    int32_t Decimals;
    const char* Expected;
};

// Rounding carries upward through the fields. 47.99999999 gives 59.9999994', which rounds to
// 60.00' and becomes 48°00.00'. 59°59'59.6" at 0 decimals rounds to 60", carries twice and gives
// 60°00'00". Decimals above 9 are clamped to 9, and negative decimals act as 0.
TEST(DegreeToStr, FormatsRoundsAndCarries) {
    const TDegCase Cases[] = {
        {47 + 5.5 / 60, dfDegMin, 2, "47°05.50'"},
        {47.99999999, dfDegMin, 2, "48°00.00'"},
        {10 + 59.9999 / 60, dfDegMin, 2, "11°00.00'"},
        {10 + 59.9999 / 60, dfDegMin, 4, "10°59.9999'"},
        {29.99999999, dfDegMinSec, 2, "30°00'00.00\""},
        {59 + 59.0 / 60 + 59.6 / 3600, dfDegMinSec, 0, "60°00'00\""},
        {47.5 + 30.5 / 3600, dfDegMinSec, 1, "47°30'30.5\""},
        {180, dfDegMinSec, 0, "180°00'00\""},
        {0, dfDegMinSec, 0, "0°00'00\""},
        {1.0 / 3, dfDeg, 4, "0.3333°"},
        {12.5, dfDeg, 0, "12°"}, // halves to even, as everywhere else
        {-12.5, dfDegMin, 1, "-12°30.0'"},
        {-0.0000001, dfDegMin, 2, "0°00.00'"}, // no "-0"
        {1.0, dfDeg, 20, "1.000000000°"},      // decimals clamped to 9
        {1.26, dfDeg, -3, "1°"},
        {123456789.5, dfDeg, 1, "123456789.5°"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DegreeToStr(C.Angle, C.Fmt, C.Decimals), C.Expected)
            << C.Angle << " fmt " << int(C.Fmt) << " dec " << C.Decimals;
}

TEST(DegreeToStr, NonFiniteGivesEmptyText) {
    EXPECT_EQ(DegreeToStr(kNaN, dfDegMin, 2), "");
    EXPECT_EQ(DegreeToStr(kInf, dfDeg, 0), "");
    EXPECT_EQ(DegreeToStr(1e300, dfDegMinSec, 9), ""); // overflows in seconds
}

struct TDateCase {
    const char* Text;
    const char* Format;
    int32_t StartPos;
    double Expected;
    int32_t EndPos;
};

// Results are day numbers with 1899-12-30 as 0 and 2000-01-01 as 36526; the time of day is the
// fraction. At -1.25, day -1 with 06:00 adds 0.25 away from zero. Pos ends just past the last
// character read: 14 characters from 1 give 15, and from 4 give 18. 06:30:00 is 6.5 / 24 =
// 0.2708333.
TEST(ScanDateTime, ReadsValidDates) {
    const TDateCase Cases[] = {
        {"20000101000000", "yyyymmddHHMMSS", 1, 36526, 15},
        {"19991231235959", "yyyymmddHHMMSS", 1, 36525 + 86399.0 / 86400, 15},
        {"20240229120000", "yyyymmddHHMMSS", 1, 45351.5, 15},
        {"16000301000000", "yyyymmddHHMMSS", 1, -109511, 15},
        {"00010101000000", "yyyymmddHHMMSS", 1, -693593, 15},
        {"99991231000000", "yyyymmddHHMMSS", 1, 2958465, 15},
        {"18991230000000", "yyyymmddHHMMSS", 1, 0, 15},
        {"18991229060000", "yyyymmddHHMMSS", 1, -1.25, 15}, // time counts away from zero
        {"at 20000101000000 rest", "yyyymmddHHMMSS", 4, 36526, 18},
        {"2000-01-01T12:00:00", "yyyy-mm-ddTHH:MM:SS", 1, 36526.5, 20},
        {"063000", "HHMMSS", 1, 0.2708333333333333, 7},
    };
    for (const auto& C : Cases) {
        int32_t Pos = C.StartPos;
        // EXPECT_DOUBLE_EQ allows a few ulps on the fractional day.
        EXPECT_DOUBLE_EQ(ScanDateTime(C.Text, C.Format, lgEnglish, Pos), C.Expected) << C.Text;
        EXPECT_EQ(Pos, C.EndPos) << C.Text;
    }
}

// Each rejection returns 0. A date that is read fully but is invalid (month 13, hour 24) still
// advances Pos to 15. A bad character stops Pos on it: 'a' is the 11th character, and '/' is the
// 5th. Empty text, an empty format, or a start outside the text leaves Pos unchanged.
TEST(ScanDateTime, RejectsMalformedAndOutOfRange) {
    const TDateCase Cases[] = {
        {"20001301000000", "yyyymmddHHMMSS", 1, 0, 15}, // month 13
        {"20000001000000", "yyyymmddHHMMSS", 1, 0, 15}, // month 0
        {"20000230000000", "yyyymmddHHMMSS", 1, 0, 15}, // 30 February
        {"19000229000000", "yyyymmddHHMMSS", 1, 0, 15}, // 1900 is no leap year
        {"20000100000000", "yyyymmddHHMMSS", 1, 0, 15}, // day 0
        {"20000101240000", "yyyymmddHHMMSS", 1, 0, 15}, // hour 24
        {"20000101006000", "yyyymmddHHMMSS", 1, 0, 15}, // minute 60
        {"20000101000060", "yyyymmddHHMMSS", 1, 0, 15}, // second 60
        {"00000101000000", "yyyymmddHHMMSS", 1, 0, 15}, // year 0
        {"2000010112a000", "yyyymmddHHMMSS", 1, 0, 11}, // stops on the bad character
        {"2000", "yyyymmddHHMMSS", 1, 0, 5},            // text ends early
        {"-2000010100000", "yyyymmddHHMMSS", 1, 0, 1},
        {"2000/01/01", "yyyy-mm-dd", 1, 0, 5}, // literal does not match
        {"20000101000000", "", 1, 0, 1},       // nothing to read
        {"20000101000000", "yyyymmddHHMMSS", 0, 0, 0},
        {"20000101000000", "yyyymmddHHMMSS", 16, 0, 16},
        {"", "yyyymmddHHMMSS", 1, 0, 1},
    };
    for (const auto& C : Cases) {
        int32_t Pos = C.StartPos;
        EXPECT_EQ(ScanDateTime(C.Text, C.Format, lgEnglish, Pos), 0.0) << C.Text;
        EXPECT_EQ(Pos, C.EndPos) << C.Text;
    }
}

TEST(ScanHex, ReadsNumbersAndAdvances) {
    struct TCase {
        const char* Text;
        int32_t StartPos;
        uint32_t Expected;
        int32_t EndPos;
    };
    // Accepts leading blanks and a "$", "0x" or "0X" prefix, then stops at the first non-hex
    // character. "0xZ" reads only "0", so Pos is 2. Nine digits keep the low 32 bits: 0x123456789
    // becomes 0x23456789, and twenty Fs give all ones. Without any digit, Pos stays put even after
    // skipping blanks or "$".
    const TCase Cases[] = {
        {"FF00FF", 1, 0xFF00FF, 7},
        {"00ff00ff\"", 1, 0x00FF00FF, 9},
        {"$1A", 1, 0x1A, 4},
        {"0x1a", 1, 0x1A, 5},
        {"0X1A", 1, 0x1A, 5},
        {"  7fZ", 1, 0x7F, 5},
        {"ABCD", 3, 0xCD, 5},
        {"0xZ", 1, 0, 2},                 // "0" read, "xZ" left
        {"123456789", 1, 0x23456789, 10}, // wraps to the low 32 bits
        {"FFFFFFFFFFFFFFFFFFFF", 1, 0xFFFFFFFF, 21},
        // No digits: 0 and the position stays.
        {"xyz", 1, 0, 1},
        {"", 1, 0, 1},
        {"$", 1, 0, 1},
        {"  ", 1, 0, 1},
        {"FF", 0, 0, 0},
        {"FF", 4, 0, 4},
        {"FF", -7, 0, -7},
    };
    for (const auto& C : Cases) {
        int32_t Pos = C.StartPos;
        EXPECT_EQ(ScanHex(C.Text, Pos), C.Expected) << C.Text;
        EXPECT_EQ(Pos, C.EndPos) << C.Text;
    }
}

TEST(Hex, KeepsTheLowDigitsAndRoundTrips) {
    // Exactly the requested count of uppercase digits is kept from the low end ("5678" from
    // 0x12345678). A count of 0 or less gives "", and the count is capped at 16.
    EXPECT_EQ(Hex(0xFF00FF, 8), "00FF00FF");
    EXPECT_EQ(Hex(0xabcdef, 6), "ABCDEF");
    EXPECT_EQ(Hex(0x12345678, 4), "5678");
    EXPECT_EQ(Hex(0, 0), "");
    EXPECT_EQ(Hex(5, -2), "");
    EXPECT_EQ(Hex(static_cast<uint64_t>(int64_t{-1}), 8), "FFFFFFFF");
    EXPECT_EQ(Hex(0xF, 40), "000000000000000F"); // at most 16 digits
    // Eight digits read back give the same value with Pos at 9, including the top bit and all
    // ones.
    for (uint32_t V : {0u, 1u, 0x00FF00FFu, 0x80000000u, 0xFFFFFFFFu, 0x0BADF00Du}) {
        int32_t Pos = 1;
        EXPECT_EQ(ScanHex(Hex(V, 8), Pos), V);
        EXPECT_EQ(Pos, 9);
    }
}

TEST(ExChange, SwapsIntegersAndDoubles) {
    int32_t A = 3, B = -7;
    ExChange(A, B);
    EXPECT_EQ(A, -7);
    EXPECT_EQ(B, 3);
    double X = 1.5, Y = -0.25;
    ExChange(X, Y);
    EXPECT_EQ(X, -0.25);
    EXPECT_EQ(Y, 1.5);
}

TEST(Round125, NearestMemberOnALogScale) {
    // Boundaries are geometric means: sqrt(2) ≈ 1.414, sqrt(10) ≈ 3.162 and sqrt(50) ≈ 7.071, and
    // the cases straddle each one. 1.7e308 lies above the 1-2 boundary yet gives 1e308, since
    // 2e308 is not a finite double.
    const std::pair<double, double> Cases[] = {
        {1, 1},      {1.41, 1},      {1.42, 2},      {2, 2},         {3.16, 2},    {3.17, 5},
        {7.07, 5},   {7.08, 10},     {9.99, 10},     {999, 1000},    {2000, 2000}, {12345, 1e4},
        {0.15, 0.2}, {0.0003, 2e-4}, {0.001, 0.001}, {4.5e-7, 5e-7}, {6e22, 5e22}, {1.7e308, 1e308},
    };
    for (const auto& [V, Expected] : Cases)
        EXPECT_DOUBLE_EQ(Round125(V), Expected) << V;
    // Zero, negatives, infinities and NaN all give 0.
    for (double Bad : {0.0, -5.0, -kInf, kInf, kNaN})
        EXPECT_EQ(Round125(Bad), 0.0) << Bad;
}

// A probability of 1 or more always yields true; 0, negatives and NaN always yield false, checked
// over 1000 draws.
TEST(BRandom, ExtremesAreCertain) {
    RandomizeSeed(1);
    for (int I = 0; I < 1000; ++I) {
        EXPECT_TRUE(BRandom(1.0));
        EXPECT_TRUE(BRandom(2.0));
        EXPECT_FALSE(BRandom(0.0));
        EXPECT_FALSE(BRandom(-1.0));
        EXPECT_FALSE(BRandom(kNaN));
    }
}

TEST(BRandom, FrequencyFollowsPAndSeedRepeats) {
    RandomizeSeed(42);
    int Hits = 0;
    constexpr int kDraws = 100000;
    bool First[64];
    for (int I = 0; I < kDraws; ++I) {
        const bool B = BRandom(0.3);
        if (I < 64)
            First[I] = B;
        Hits += B;
    }
    // The standard deviation of the hit rate is sqrt(0.3·0.7 / 100000) ≈ 0.00145, so 0.01 is about
    // 7 of them.
    EXPECT_NEAR(Hits / double(kDraws), 0.3, 0.01); // about 7 standard deviations
    // Reseeding with the same value must replay the same first 64 draws.
    RandomizeSeed(42);
    for (int I = 0; I < 64; ++I)
        EXPECT_EQ(BRandom(0.3), First[I]) << I;
}

TEST(SphereGreatCircleDist, KnownDistances) {
    const double R = 6378000;
    const double Pi = std::numbers::pi;
    struct TCase {
        double Lat1, Long1, Lat2, Long2, Expected;
    };
    // Expected distances are central angle times R. The date-line case spans 1° and the tiny case
    // 1e-9°, which checks accuracy at small angles.
    const TCase Cases[] = {
        {0, 0, 0, 180, Pi * R},               // antipodes on the equator
        {90, 0, -90, 0, Pi * R},              // pole to pole
        {10, 20, -10, -160, Pi * R},          // antipodes elsewhere
        {0, 0, 90, 0, Pi / 2 * R},            // quarter meridian
        {0, 0, 0, 90, Pi / 2 * R},            // quarter equator
        {0, 0, 45, 45, Pi / 3 * R},           // cos c = cos45 cos45 = 1/2
        {0, 179.5, 0, -179.5, Pi / 180 * R},  // across the date line
        {0, 0, 0, 1e-9, 1e-9 * Pi / 180 * R}, // tiny
        {45, 10, 45, 10, 0},
    };
    for (const auto& C : Cases)
        EXPECT_NEAR(SphereGreatCircleDist(R, C.Lat1, C.Long1, C.Lat2, C.Long2), C.Expected,
                    C.Expected == 0 ? 1e-9 : 1e-13 * C.Expected)
            << C.Lat1 << "," << C.Long1 << " -> " << C.Lat2 << "," << C.Long2;
    EXPECT_DOUBLE_EQ(SphereGreatCircleDist(R, 0, 0, 0, 180), Pi * R);
    // A NaN coordinate propagates to a NaN distance.
    EXPECT_TRUE(std::isnan(SphereGreatCircleDist(R, kNaN, 0, 0, 0)));
}

} // namespace
