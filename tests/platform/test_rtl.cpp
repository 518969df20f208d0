#include "Plt_rtl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cartaris {
namespace {

TEST(Rounding, RndHalvesToEvenAndSaturates) {
    struct Case {
        double v;
        int32_t want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0.5, 0},
                          {1.5, 2},
                          {2.5, 2},
                          {3.5, 4},
                          {-0.5, 0},
                          {-1.5, -2},
                          {-2.5, -2},
                          {2.4999999, 2},
                          {2.5000001, 3},
                          {-7.6, -8},
                          {1e10, INT32_MAX},
                          {-1e10, INT32_MIN},
                          {inf, INT32_MAX},
                          {-inf, INT32_MIN},
                          {nan, 0}})
        EXPECT_EQ(Rnd(c.v), c.want) << c.v;
    EXPECT_EQ(Rnd64(4503599627370495.5), 4503599627370496); // 2^52 - 0.5: a half, to even
    EXPECT_EQ(Rnd64(1e300), INT64_MAX);
}

TEST(Rounding, TruncTowardZero) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(3e9), INT32_MAX);
    EXPECT_EQ(Trunc(std::nan("")), 0);
    EXPECT_EQ(Int(-7.9), -7.0);
}

TEST(Array1, IndexesFromOne) {
    TArray1<int, 3> a{};
    a[1] = 10;
    a[3] = 30;
    EXPECT_EQ(a.Items[0], 10);
    EXPECT_EQ(a.Items[2], 30);
    int sum = 0;
    for (int v : a)
        sum += v;
    EXPECT_EQ(sum, 40);
    EXPECT_EQ(a.size(), 3U);
}

TEST(CodePage, Win1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Win1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWin1252(utf8), all);
    EXPECT_EQ(Win1252ToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(Win1252ToUtf8("\xE9"), "\u00E9");
}

TEST(CodePage, Utf8WithoutSingleByteFormBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToWin1252("a\u4E2Db"), "a?b");
    // Malformed input: a lone continuation byte, an overlong form, a
    // sequence cut off at the end (must not read past the input).
    EXPECT_EQ(Utf8ToWin1252("\x80x"), "?x");
    EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");
    EXPECT_EQ(Utf8ToWin1252(std::string_view("x\xE2\x82", 3)), "x??");
    EXPECT_EQ(Utf8Length("a\u00E9\u20AC"), 3U);
}

TEST(ShortString, ConvertsAndCutsByCharacters) {
    TShortString<4> s("Zürich");
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.str(), "Züri");
    EXPECT_EQ(s.bytes(), std::string_view("Z\xFCri", 4));
    s = "";
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.str(), "");
    TShortString<4> raw;
    raw.SetBytes("abcdef");
    EXPECT_EQ(raw.str(), "abcd");
    EXPECT_EQ(raw, TShortString<4>("abcd"));
}

TEST(TextConversion, FloatToStrGeneralForm) {
    struct Case {
        double v;
        const char* want;
    };
    for (const Case& c : {Case{0, "0"},
                          {12.5, "12.5"},
                          {-7, "-7"},
                          {0.1, "0.1"},
                          {1.0 / 3, "0.333333333333333"},
                          {123456789012345.0, "123456789012345"},
                          {1e15, "1E15"},
                          {1.5e-7, "1.5E-7"},
                          {0.00001, "0.00001"},
                          {47.123456789, "47.123456789"}})
        EXPECT_EQ(FloatToStr(c.v), c.want) << c.v;
    EXPECT_EQ(LowerCase("GeoMAP Ä"), "geomap Ä");
    EXPECT_EQ(UpperCase("utm"), "UTM");
    EXPECT_EQ(IntToStr(-42), "-42");
}

} // namespace
} // namespace cartaris
