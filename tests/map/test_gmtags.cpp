/*
 * Tests the text helpers behind the tag readers: number scanners, attribute splitting and lookup,
 * substring search, trimming, stream line reading and value formatting. Each table-driven test
 * copies a 1-based starting position, calls the function, and checks both the result and where the
 * position was left. A scanner that reads something moves the position just past what it consumed;
 * one that reads nothing leaves it where it was. A seeded random test adds a check that the
 * scanners never report a position outside their text.
 */
#include "Nrv_gmtags.h"

#include "Nrv_univconst.h"
#include "Plt_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace cartaris;

namespace {

// Saturation bounds: integers beyond int32 come back as these values instead of wrapping.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

} // namespace

// Example: "  -42x" from 1 skips two blanks, reads the sign and both digits, and stops on the 'x'
// at position 6.
TEST(GmTags, ScanInteger) {
    struct Case {
        std::string text;
        int32_t pos;
        int32_t value;
        int32_t posAfter;
    };
    // Starting positions below 1 or past the last character read nothing and leave pos as given. A
    // sign is consumed even when no digit follows, so pos still moves past it while the value
    // stays 0.
    const Case cases[] = {
        {"  -42x", 1, -42, 6},
        {"", 5, 0, 5},    // empty text: Pos untouched
        {"   ", 1, 0, 3}, // the last character is never skipped
        {"abc", 1, 0, 1},
        {"+17", 1, 17, 4},
        {"12 34", 3, 34, 6},
        {"-", 1, 0, 2},   // a sign alone is consumed
        {"- 5", 1, 0, 2}, // no blank between sign and digits
        {"007,", 1, 7, 4},
        {"5", 0, 0, 0}, // before the text: nothing read
        {"5", -7, 0, -7},
        {"5", 9, 0, 9}, // past the end
        {"5", 2, 0, 2},
        // Beyond int32 the value saturates while the digits are consumed.
        {"2147483647", 1, kMaxInt, 11},
        {"2147483648", 1, kMaxInt, 11},
        {"-2147483648", 1, kMinInt, 12},
        {"-2147483649", 1, kMinInt, 12},
        {"99999999999999999999999]", 1, kMaxInt, 24},
        {"4294967299", 1, kMaxInt, 11}, // would wrap to 3 in 32 bits
    };
    for (const auto& c : cases) {
        // The scanner writes pos back, so each case works on its own copy.
        int32_t pos = c.pos;
        EXPECT_EQ(ScanInteger(c.text, pos), c.value) << '"' << c.text << "\" from " << c.pos;
        EXPECT_EQ(pos, c.posAfter) << '"' << c.text << "\" from " << c.pos;
    }
}

// The mode picks the decimal separator. Mode 0 takes none, mode 1 takes '.', mode 2 stops at '.',
// and mode 3 takes either '.' or ',' but only once. When the exponent is not allowed, an 'E' ends
// the number.
TEST(GmTags, ScanReal) {
    struct Case {
        std::string text;
        bool allowExp;
        int32_t mode;
        int32_t pos;
        double value;
        int32_t posAfter;
    };
    // Mantissas of 400 digits reach beyond what a double can hold, which tests saturation and the
    // balancing of a huge mantissa against its exponent.
    const std::string zeros(400, '0');
    const std::string nines(400, '9');
    // Overflow saturates to plus or minus uc_MaxDouble and underflow gives 0. Example: "1" plus
    // 400 zeros plus "e-395" is 1e400 times 1e-395, which is 1e5. The text is 406 characters long,
    // so pos ends at 407.
    const Case cases[] = {
        {"48,75]", false, 3, 1, 48.75, 6},
        {"48,75]", false, 1, 1, 48.0, 3},
        {"12.5", true, 3, 1, 12.5, 5},
        {"12,5", true, 3, 1, 12.5, 5},
        {"12,5", true, 0, 1, 12.0, 3}, // mode 0 knows no separator
        {"12.5", true, 2, 1, 12.0, 3},
        {"1.5,2.5", true, 3, 1, 0.0, 4}, // the second separator fails
        {"1.5,2.5", true, 1, 1, 1.5, 4},
        {"3.", true, 1, 1, 3.0, 3},
        {".5", true, 1, 1, 0.5, 3},
        {"  -0.25 x", true, 1, 1, -0.25, 8},
        {"+4", true, 1, 1, 4.0, 3},
        {"7E2", true, 1, 1, 700.0, 4},
        {"7e2", false, 1, 1, 7.0, 2}, // the 'E' ends the number
        {"7E-2]", true, 1, 1, 0.07, 5},
        {"1E5,5", true, 3, 1, 1e5, 4},
        {"1e+0000000000000000002", true, 1, 1, 100.0, 23}, // leading exponent zeros count nothing
        {"7E", true, 1, 1, 7.0, 3},                        // dangling exponent mark
        {"7E+]", true, 1, 1, 7.0, 4},
        {"1e5000", true, 1, 1, uc_MaxDouble, 7},
        {"-1e5000", true, 1, 1, -uc_MaxDouble, 8},
        {"1e-5000", true, 1, 1, 0.0, 8},
        {"2E4000000000", true, 1, 1, uc_MaxDouble, 13}, // exponent digits past 4200 are dropped
        {nines, true, 1, 1, uc_MaxDouble, 401},
        {"0." + zeros + "1", true, 1, 1, 0.0, 404},
        {"1" + zeros + "e-395", true, 1, 1, 1e5, 407}, // in range despite both extremes
        {"1" + zeros + "e-10", true, 1, 1, uc_MaxDouble, 406},
        {"abc", true, 3, 1, 0.0, 1},
        {"-x", true, 3, 1, 0.0, 2},
        {"- 1", true, 1, 1, 0.0, 2},
        {"+-1", true, 1, 1, 0.0, 2},
        {"E5", true, 1, 1, 0.0, 1},
        {"\t1", true, 1, 1, 0.0, 1}, // a tab is not a blank
        {"1\t", true, 1, 1, 1.0, 2},
        {"", true, 1, 1, 0.0, 1},
        {"5", true, 1, 0, 0.0, 0}, // positions outside the text read nothing
        {"5", true, 1, 9, 0.0, 9},
        {"a,b,-2.5e1]", true, 1, 5, -25.0, 11},
    };
    for (const auto& c : cases) {
        const std::string what = '"' + c.text.substr(0, 20) + "\" from " + std::to_string(c.pos);
        int32_t pos = c.pos;
        const double v = ScanReal(c.text, c.allowExp, c.mode, pos);
        // Finite expectations get a relative tolerance of 1e-15, which is exact for 0. Saturated
        // values are compared exactly.
        if (std::fabs(c.value) < 1e300)
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15) << what;
        else
            EXPECT_EQ(v, c.value) << what;
        EXPECT_EQ(pos, c.posAfter) << what;
    }
}

// Random texts over the scanners' alphabet: every result is finite and every
// position stays within the text (or one past it). ASan sees any stray read.
TEST(GmTags, ScannersStayInsideTheirText) {
    // Digits, signs, separators, exponent marks, blanks, brackets, quotes and '=' drive the
    // scanners' branches; 'x' and the tab are characters they do not accept.
    const std::string alphabet = "0123456789+-.,eE []\"=x\t";
    // A fixed seed makes any failing text reproducible.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text(rng() % 12, ' ');
        for (char& ch : text)
            ch = alphabet[rng() % alphabet.size()];
        const auto len = static_cast<int32_t>(text.size());
        // Starts run from 0 to len+1, so positions before the text and one past its end are
        // covered too.
        const int32_t start = static_cast<int32_t>(rng() % (text.size() + 2));

        int32_t pos = start;
        const double r = ScanReal(text, rng() % 2 == 0, static_cast<int32_t>(rng() % 5), pos);
        ASSERT_TRUE(std::isfinite(r)) << text;
        // The position is either unchanged or lands somewhere from 1 to len+1.
        ASSERT_TRUE(pos == start || (pos >= 1 && pos <= len + 1)) << text;

        pos = start;
        ScanInteger(text, pos);
        ASSERT_TRUE(pos == start || (pos >= 1 && pos <= len + 1)) << text;

        pos = start;
        std::string name, value;
        // The guard caps the loop at len+2 calls, in case NextAttribute keeps returning 0 without
        // moving on.
        for (int guard = 0; guard <= len + 1 && NextAttribute(text, pos, name, value) == 0; ++guard)
            ASSERT_LE(pos, len + 1) << text;
    }
}

// Result codes seen here: 0 means a pair was read and 4 means nothing is left. 1 is a quote inside
// a name, 2 is a second '=' where the value should start, and 3 is an '=' after a bare value.
// Example: from 1, " lat=\"48.1\"" ends with pos 12, just past the closing quote.
TEST(GmTags, NextAttribute) {
    struct Case {
        std::string tag;
        int32_t pos;
        int32_t result;
        std::string name;
        std::string value;
        int32_t posAfter;
    };
    const Case cases[] = {
        {" lat=\"48.1\" LONG=\"11.5\"", 1, 0, "lat", "48.1", 12},
        {" lat=\"48.1\" LONG=\"11.5\"", 12, 0, "LONG", "11.5", 24},
        {" lat=\"48.1\" LONG=\"11.5\"", 24, 4, "", "", 24},
        {"", 1, 4, "", "", 1},
        {"size=8 transp=\"TRUE\"", 1, 0, "size", "8", 8},
        {"x=  \" a b \"", 1, 0, "x", " a b ", 12},       // blanks after '=' skipped, inside kept
        {"cap=\"open end", 1, 0, "cap", "open end", 14}, // open quote runs to the end
        {"a=b\"c", 1, 0, "a", "b", 5},                   // a quote ends a bare value
        {"name", 1, 0, "name", "", 5},                   // no '=' at all
        {"k=v", 0, 0, "k", "v", 4},                      // below 1 counts as 1
        {" a\"b=\"1\"", 1, 1, "a", "", 4},
        {"a==1", 1, 2, "a", "", 4},
        {"a=1=2", 1, 3, "a", "1", 5},
    };
    for (const auto& c : cases) {
        int32_t pos = c.pos;
        // Both outputs start as "stale", which shows that every outcome overwrites name and value,
        // even a failure.
        std::string name = "stale", value = "stale";
        EXPECT_EQ(NextAttribute(c.tag, pos, name, value), c.result) << c.tag;
        EXPECT_EQ(name, c.name) << c.tag;
        EXPECT_EQ(value, c.value) << c.tag;
        EXPECT_EQ(pos, c.posAfter) << c.tag;
    }
}

// The name is matched without regard to case and the first match wins. Any malformed pair ends the
// search with "", and the value's bytes come back unchanged.
TEST(GmTags, GetAttributeValue) {
    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {{" lat=\"48.1\" LONG=\"11.5\"", "long"}, "11.5"},
        {{" a\"b=\"1\" lat=\"2\"", "lat"}, ""}, // the quote in the first name ends the search
        {{" size=8 transp=\"TRUE\"", "transp"}, "TRUE"},
        {{" size=8 transp=\"TRUE\"", "SIZE"}, "8"},
        {{" lat=\"1\" lat=\"2\"", "lat"}, "1"},
        {{"id=\"AbC\"", "ID"}, "AbC"},
        {{" a=\"1\"", "b"}, ""},
        {{"", "a"}, ""},
        {{"a=1=2 b=\"x\"", "b"}, ""},
        {{"caption=\"Caf\xC3\xA9 \xE2\x82\xAC\"", "caption"}, "Caf\xC3\xA9 \xE2\x82\xAC"},
        {{" x=\"unterminated", "x"}, "unterminated"},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(GetAttributeValue(in.first, in.second), expected) << in.first;
}

// The result is the 1-based position of the n-th occurrence, and the search resumes after each
// match, so matches never overlap. For "aa" in "aaaa", matches sit at 1 and 3. A start below 1
// counts as 1. The result is 0 for n below 1, an empty pattern, a start past the text, or too few
// matches.
TEST(GmTags, FindNthSubstring) {
    struct Case {
        std::string sub, text;
        int32_t start;
        bool ignoreCase;
        int32_t n;
        int32_t result;
    };
    const Case cases[] = {
        {"\"", "id=\"abc\" x", 1, false, 2, 8},
        {"\"", "id=\"abc\" x", 1, false, 3, 0},
        {"\"", "id=\"abc\" x", 1, false, 0, 0},
        {"\"", "id=\"abc\" x", 1, false, -1, 0},
        {"aa", "aaaa", 1, false, 2, 3}, // occurrences do not overlap
        {"aa", "aaaa", 1, false, 3, 0},
        {"aa", "aaaa", 2, false, 1, 2},
        {"AB", "xxab", 1, true, 1, 3},
        {"AB", "xxab", 1, false, 1, 0},
        {"b", "abcb", -5, false, 1, 2},
        {"b", "abcb", 3, false, 1, 4},
        {"b", "abcb", 5, false, 1, 0},
        {"b", "abcb", 99, false, 1, 0},
        {"", "abc", 1, false, 1, 0},
        {"abcd", "abc", 1, false, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNthSubstring(c.sub, c.text, c.start, c.ignoreCase, c.n), c.result)
            << c.sub << " in " << c.text << " from " << c.start << " n " << c.n;
}

TEST(GmTags, TrimBlanks) {
    // Only spaces are blanks here; tabs and newlines stay.
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("\ta\n "), "\ta\n"); // only blanks are trimmed
}

// eos is seeded opposite to the expected value, so each call must set it. Mode 0 ends a line at LF
// and drops one CR before it. Mode 1 ends at CR. Mode 2 ends at either CR or LF, so CRLF yields an
// extra empty line. Mode 3 needs LF followed by CR, mode 4 needs CR followed by LF, and mode 7
// never ends a line. Bytes above 0x7F and NUL are kept.
TEST(GmTags, ReadStreamLine) {
    struct Line {
        std::string text;
        bool eos;
    };
    struct Case {
        std::string bytes;
        int32_t mode;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"ab\r\ncd", 0, {{"ab", false}, {"cd", true}}},
        {"\n", 0, {{"", false}, {"", true}}},
        {"", 0, {{"", true}}},
        {"x\r\r\n", 0, {{"x\r", false}, {"", true}}}, // at most two end characters go
        {"ab\rcd\r", 1, {{"ab", false}, {"cd", false}, {"", true}}},
        {"a\r\nb", 2, {{"a", false}, {"", false}, {"b", true}}},
        {"a\n\rb", 3, {{"a", false}, {"b", true}}},
        {"a\nb\r", 3, {{"a\nb\r", true}}},
        {"a\r\nb\nc", 4, {{"a", false}, {"b\nc", true}}},
        {"a\nb", 7, {{"a\nb", true}}},
        {std::string("\xE9\x80\x00z\n", 5), 0, {{std::string("\xE9\x80\x00z", 4), false}}},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        s.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        // Rewind so the reads start at the first written byte.
        s.SetPosition(0);
        for (const auto& expected : c.lines) {
            bool eos = !expected.eos;
            std::string line = "stale";
            ReadStreamLine(s, eos, c.mode, line);
            EXPECT_EQ(line, expected.text) << "mode " << c.mode;
            EXPECT_EQ(eos, expected.eos) << "mode " << c.mode;
        }
    }
}

// Width is a minimum field, padded with blanks on the left. Decimals are always written in fixed
// form, never as an exponent. Negative zero loses its sign, negative decimals give none, and NaN
// and infinities come out as NAN and INF.
TEST(GmTags, FormatReal) {
    struct Case {
        double value;
        int32_t width, decimals;
        std::string text;
    };
    const Case cases[] = {
        {-7.5, 1, 5, "-7.50000"},
        {48.1, 1, 5, "48.10000"},
        {12.3456, 1, 3, "12.346"},
        {5.0, 8, 2, "    5.00"},
        {-5.0, 3, 2, "-5.00"},
        {0.0, 1, 3, "0.000"},
        {-0.0, 1, 2, "0.00"},
        {5300000.123456, 1, 5, "5300000.12346"}, // UTM northings keep their decimals
        {1e20, 1, 1, "100000000000000000000.0"},
        {2.0, 1, -3, "2"},
        {std::nan(""), 1, 5, "NAN"},
        {-HUGE_VAL, 6, 5, "  -INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.text) << c.value;

    // One sign, 309 integer digits, the point and five decimals make 316 characters.
    const std::string big = FormatReal(-uc_MaxDouble, 1, 5); // the longest there is
    EXPECT_EQ(big.size(), 1u + 309u + 6u);
    EXPECT_EQ(big.substr(0, 4), "-179");
    EXPECT_EQ(big.substr(big.size() - 6), ".00000");
}

TEST(GmTags, BoolToText) {
    const std::pair<const char*, const char*> styles[] = {
        {"TRUE", "FALSE"}, {"T", "F"},   {".T.", ".F."}, {"1", "0"},
        {"-1", "0"},       {"FF", "00"}, {"YES", "NO"},  {"GOOD", "BAD"},
    };
    for (int32_t style = 0; style < 8; ++style) {
        EXPECT_EQ(BoolToText(true, style), styles[style].first) << style;
        EXPECT_EQ(BoolToText(false, style), styles[style].second) << style;
    }
    // Styles outside 0 to 7 fall back to TRUE and FALSE.
    EXPECT_EQ(BoolToText(true, 8), "TRUE");
    EXPECT_EQ(BoolToText(false, -1), "FALSE");
}
