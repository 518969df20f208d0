/*
 * Scans and formats text for the map unit's XML-like files, one byte at a time through 1-based
 * positions. Position checks go through TextLength and CharAt, which cap a text at the int32 range
 * and read '\0' outside it, so the scanners stop there instead of indexing past the text. ScanReal
 * collects accepted characters with a state table and hands them to ConvertNumber, which converts
 * with std::from_chars and asks TooLarge which bound an out-of-range result takes.
 * GetAttributeValue calls NextAttribute repeatedly from position 1 until a name matches or a
 * non-zero status ends the walk.
 */
#include "Nrv_gmtags.h"

#include "Nrv_univconst.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace cartaris {

namespace {

// Positions are int32 throughout; a longer text is looked at only as far as
// a position can reach.
int64_t TextLength(std::string_view s) noexcept {
    return std::min<int64_t>(static_cast<int64_t>(s.size()), std::numeric_limits<int32_t>::max());
}

// The byte at 1-based position p, or 0 where there is none.
char CharAt(std::string_view s, int64_t p) noexcept {
    // '\0' is no digit, sign, blank or quote, so the scanning loops end on it.
    return p >= 1 && p <= TextLength(s) ? s[static_cast<std::size_t>(p - 1)] : '\0';
}

bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

char ToUpperAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Decides the direction of a conversion that left the double range, from the
// decimal exponent of the number's first significant digit: text is
// [sign] digits [. digits] [E [sign] digits].
bool TooLarge(std::string_view t) {
    // Example: "0.001E-400" has two zeros after the point before its first significant digit, so
    // magnitude is -2 (0.001 is 1E-3, plus one). Since -2 - 400 is not above 0, the value
    // underflowed to 0. "12.5E400" gives 2 + 400 > 0, an overflow.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    int64_t magnitude = 0; // decimal exponent of the first significant digit, plus one
    bool significant = false;
    bool fraction = false;
    for (; i < t.size() && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            fraction = true;
        } else if (!significant && t[i] == '0') {
            if (fraction)
                --magnitude;
        } else {
            significant = true;
            if (!fraction)
                ++magnitude;
        }
    }
    int64_t exponent = 0;
    bool negative = false;
    if (i < t.size()) {
        ++i; // 'E'
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            negative = t[i++] == '-';
        for (; i < t.size(); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (t[i] - '0'), 1000000);
    }
    return magnitude + (negative ? -exponent : exponent) > 0;
}

// The number text the scanner collected, converted. The text holds only
// blanks, signs, digits, '.' and 'E'.
double ConvertNumber(std::string t) {
    // ScanReal appends the blanks it skips at the start, so they are removed here first.
    const auto first = t.find_first_not_of(' ');
    t.erase(0, first == std::string::npos ? t.size() : first);
    // A dangling exponent mark carries no exponent.
    if (!t.empty() && (t.back() == '+' || t.back() == '-') && t.size() >= 2 &&
        t[t.size() - 2] == 'E')
        t.pop_back();
    // Together with the step above, "7E+" loses '+' and then 'E' and converts as 7.
    if (!t.empty() && t.back() == 'E')
        t.pop_back();
    std::string_view v = t;
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1); // from_chars takes no '+'
    double value = 0.0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        const bool negative = !v.empty() && v.front() == '-';
        value = TooLarge(v) ? uc_MaxDouble : 0.0;
        if (negative)
            value = -value;
    } else if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
        value = 0.0; // not a number after all ("-", "E5"): the scanner's failure value
    }
    return std::clamp(value, -uc_MaxDouble, uc_MaxDouble);
}

} // namespace

// Example: "  -42x" from Pos 1 skips the blanks to 3, takes the sign, reads 4 and 2, and leaves
// Pos 6 on 'x' with -42. Blanks are skipped only inside 1..len-1, and a sign without digits still
// moves Pos and gives 0.
int32_t ScanInteger(std::string_view Text, int32_t& Pos) {
    const int64_t len = TextLength(Text);
    if (len == 0)
        return 0;
    int64_t p = Pos;
    while (p >= 1 && p < len && CharAt(Text, p) == ' ')
        ++p;
    bool negative = false;
    if (CharAt(Text, p) == '-') {
        negative = true;
        ++p;
    } else if (CharAt(Text, p) == '+') {
        ++p;
    }
    // The magnitude stops growing at 2^31, which is enough to saturate both ways.
    constexpr int64_t cap = int64_t{1} << 31;
    int64_t value = 0;
    bool digits = false;
    while (IsDigit(CharAt(Text, p))) {
        value = std::min(value * 10 + (CharAt(Text, p) - '0'), cap);
        digits = true;
        ++p;
    }
    // Pos outside the text reads no character; leave it where it was.
    if (p >= 1 && p <= len + 1)
        Pos = static_cast<int32_t>(p);
    if (!digits)
        return 0;
    // "-9999999999" stops growing at 2^31 and gives exactly INT32_MIN; a positive value at the cap
    // is cut to 2^31 - 1.
    return static_cast<int32_t>(negative ? -value : std::min(value, cap - 1));
}

// Trace with AllowExp and DecSepMode 1 on "1.5E3 ": states 1, 3 ('1'), 4 ('.'), 5 ('5'), 6 ('E'),
// 8 ('3'), then the blank ends the number (9) with the text "1.5E3" and Pos on the blank. Without
// AllowExp the 'E' ends it in state 5, giving 1.5 with Pos on the 'E'.
double ScanReal(std::string_view Text, bool AllowExp, int32_t DecSepMode, int32_t& Pos) {
    enum Class { cSep, cBlank, cSign, cDigit, cExp, cOther };
    // Transitions: rows are states 1..8, columns the classes above; -1 is
    // failure, 9 the end of a number, and 0 an 'E' whose target depends on
    // AllowExp.
    static constexpr int8_t next[8][6] = {
        {4, 1, 2, 3, -1, -1},   // 1 start
        {4, -1, -1, 3, -1, -1}, // 2 after sign
        {4, 9, 9, 3, 0, 9},     // 3 integer digits
        {-1, 9, 9, 5, 0, 9},    // 4 after separator
        {-1, 9, 9, 5, 0, 9},    // 5 fraction digits
        {-1, -1, 7, 8, -1, 9},  // 6 after 'E'
        {-1, -1, -1, 8, -1, 9}, // 7 after exponent sign
        {9, 9, 9, 8, 9, 9},     // 8 exponent digits
    };
    // Mode 0 accepts neither separator: "1.5" reads as 1 with Pos on the '.'.
    const bool dot = DecSepMode == 1 || DecSepMode == 3;
    const bool comma = DecSepMode == 2 || DecSepMode == 3;
    const int64_t len = TextLength(Text);

    std::string number;
    int64_t exponent = 0; // exponent digits read so far, saturated
    int64_t p = Pos;
    int state = 1;
    while (state != 9 && state != -1) {
        // Past the text the character is 'Z', of class cOther. It ends a number in states 3 to 8
        // and fails in states 1 and 2, so an empty or all-blank text gives 0.
        const char c = p >= 1 && p <= len ? ToUpperAscii(CharAt(Text, p)) : 'Z';
        ++p;
        Class cls = cOther;
        if ((c == '.' && dot) || (c == ',' && comma))
            cls = cSep;
        else if (c == ' ')
            cls = cBlank;
        else if (c == '+' || c == '-')
            cls = cSign;
        else if (IsDigit(c))
            cls = cDigit;
        else if (c == 'E')
            cls = cExp;
        int target = next[state - 1][cls];
        if (cls == cExp && target == 0)
            target = AllowExp ? 6 : 9;
        if (target != 9 && target != -1) {
            // Past 4200 the exponent already over- or underflows; dropping
            // further digits keeps the text within what the conversion holds.
            if (exponent <= 4200)
                number += c == ',' ? '.' : c;
            if (target == 8)
                exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1000000);
        }
        state = target;
    }
    // The loop moved one past the character that ended it; stepping back leaves Pos on that
    // character, or on length + 1 at the end of the text.
    --p;
    if (p >= 1 && p <= len + 1)
        Pos = static_cast<int32_t>(p);
    if (state == -1)
        return 0.0;
    if (!number.empty() && number.back() == '.')
        number += '0';
    return ConvertNumber(std::move(number));
}

// Example: for the tag text a="1 2" b=3 from Pos 1, the first call returns 0 with "a", "1 2" and
// Pos 8 on the blank after the quote. The second returns "b", "3" and Pos 12, and the third
// returns 4.
int32_t NextAttribute(std::string_view Tag, int32_t& Pos, std::string& AttrName,
                      std::string& AttrValue) {
    AttrName.clear();
    AttrValue.clear();
    const int64_t len = TextLength(Tag);
    int64_t p = std::max<int64_t>(Pos, 1);
    if (p > len)
        return 4;
    enum State { sName, sAfterEq, sQuoted, sBare, sDone, sError };
    int32_t result = 0;
    State state = sName;
    while (state != sDone && state != sError) {
        const char c = CharAt(Tag, p);
        switch (state) {
        case sName:
            if (c == '"') {
                result = 1;
                state = sError;
            } else if (c == '=') {
                state = sAfterEq;
            } else {
                AttrName += c;
            }
            break;
        case sAfterEq:
            if (c == '"') {
                state = sQuoted;
            } else if (c == '=') {
                result = 2;
                state = sError;
            } else if (c != ' ') {
                AttrValue += c;
                state = sBare;
            }
            break;
        case sQuoted:
            if (c == '"')
                state = sDone;
            else
                AttrValue += c;
            break;
        case sBare:
            if (c == ' ' || c == '"') {
                state = sDone;
            } else if (c == '=') {
                result = 3;
                state = sError;
            } else {
                AttrValue += c;
            }
            break;
        default:
            break;
        }
        ++p;
        // Running out of text before a value is closed still returns 0. A name with no '=' comes
        // back with an empty value, and the next call then returns 4.
        if (p > len && state != sError)
            state = sDone;
    }
    Pos = static_cast<int32_t>(p);
    AttrName = TrimBlanks(AttrName);
    return result;
}

// The first matching pair wins, and a matched attribute with an empty value returns the same '' as
// an absent one.
std::string GetAttributeValue(std::string_view Tag, std::string_view Name) {
    const std::string name = LowerCase(Name);
    int32_t pos = 1;
    std::string attrName;
    std::string attrValue;
    // Every call consumes at least one character, so this ends.
    while (NextAttribute(Tag, pos, attrName, attrValue) == 0)
        if (LowerCase(attrName) == name)
            return attrValue;
    return {};
}

// Matches do not overlap, because the search resumes after each match's end. For "aa" in "aaaa", N
// = 2 gives 3 and N = 3 gives 0.
int32_t FindNthSubstring(std::string_view Sub, std::string_view Text, int32_t StartPos,
                         bool IgnoreCase, int32_t N) {
    if (N <= 0 || Sub.empty())
        return 0;
    std::string sub(Sub);
    std::string text(Text.substr(0, static_cast<std::size_t>(TextLength(Text))));
    if (IgnoreCase) {
        sub = LowerCase(sub);
        text = LowerCase(text);
    }
    std::size_t from = static_cast<std::size_t>(std::max(StartPos, 1) - 1);
    for (int32_t k = 1;; ++k) {
        if (from > text.size())
            return 0;
        const std::size_t at = text.find(sub, from);
        if (at == std::string::npos)
            return 0;
        if (k == N)
            return static_cast<int32_t>(at + 1);
        from = at + sub.size();
    }
}

std::string TrimBlanks(std::string_view Text) {
    const auto first = Text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = Text.find_last_not_of(' ');
    return std::string(Text.substr(first, last - first + 1));
}

// Example: EolMode 2 on CR LF text ends each line at the CR, so the next call meets the LF alone
// and returns an empty line. When the stream ends right after a line end, the next call returns an
// empty line with EndOfStream true.
void ReadStreamLine(TStream& Stream, bool& EndOfStream, int32_t EolMode, std::string& Line) {
    Line.clear();
    EndOfStream = false;
    for (;;) {
        char c = 0;
        if (Stream.Read(&c, 1) != 1) {
            EndOfStream = true;
            return;
        }
        const char before = Line.empty() ? '\0' : Line.back();
        Line += c;
        bool eol = false;
        switch (EolMode) {
        case 0:
            eol = c == '\n';
            break;
        case 1:
            eol = c == '\r';
            break;
        case 2:
            eol = c == '\n' || c == '\r';
            break;
        case 3:
            eol = c == '\r' && before == '\n';
            break;
        case 4:
            eol = c == '\n' && before == '\r';
            break;
        default:
            break;
        }
        if (eol) {
            for (int k = 0; k < 2 && !Line.empty() && (Line.back() == '\r' || Line.back() == '\n');
                 ++k)
                Line.pop_back();
            return;
        }
    }
}

// Example: (3.14159, 8, 2) gives "    3.14", and a longer text is never cut. The sign is added
// after formatting the magnitude, so -0.001 with 1 decimal gives "-0.0", while -0.0 itself gives
// "0.0".
std::string FormatReal(double Value, int32_t Width, int32_t Decimals) {
    std::string text;
    if (std::isnan(Value)) {
        text = "NAN";
    } else if (std::isinf(Value)) {
        text = Value < 0 ? "-INF" : "INF";
    } else {
        const int decimals = std::max(Decimals, 0);
        // 309 integer digits at most, the point and the decimals.
        std::string buf(static_cast<std::size_t>(decimals) + 320, '\0');
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(Value),
                                     std::chars_format::fixed, decimals);
        buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
        text = Value < 0 ? "-" + buf : buf;
    }
    if (Width > 0 && text.size() < static_cast<std::size_t>(Width))
        text.insert(0, static_cast<std::size_t>(Width) - text.size(), ' ');
    return text;
}

std::string BoolToText(bool Value, int32_t Style) {
    switch (Style) {
    case 1:
        return Value ? "T" : "F";
    case 2:
        return Value ? ".T." : ".F.";
    case 3:
        return Value ? "1" : "0";
    case 4:
        return Value ? "-1" : "0";
    case 5:
        return Value ? "FF" : "00";
    case 6:
        return Value ? "YES" : "NO";
    case 7:
        return Value ? "GOOD" : "BAD";
    default:
        return Value ? "TRUE" : "FALSE";
    }
}

} // namespace cartaris
