#include "Plt_rtl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace cartaris {

namespace {

template <class I> I saturate(double v) noexcept {
    if (std::isnan(v))
        return 0;
    // The bounds are exact in double for int32; for int64 the upper bound
    // 2^63 is exact and itself out of range, hence >=.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v <= lo)
        return std::numeric_limits<I>::min();
    if (v >= hi)
        return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

double roundHalfEven(double v) noexcept {
    double r = std::round(v); // halves away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    return r;
}

} // namespace

bool IsAscii(std::string_view s) noexcept {
    unsigned char any = 0;
    for (const char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int32_t detail::RndSlow(double v) noexcept {
    return saturate<int32_t>(roundHalfEven(v));
}
int64_t Rnd64(double v) noexcept {
    return saturate<int64_t>(roundHalfEven(v));
}
int32_t detail::TruncSlow(double v) noexcept {
    return saturate<int32_t>(std::trunc(v));
}
double Int(double v) noexcept {
    return std::trunc(v);
}

std::string Win1252ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) // the common case, and the same bytes in both encodings
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? detail::kWin1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string Utf8ToWin1252(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        out += detail::ToWin1252(detail::DecodeUtf8(utf8, i));
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::size_t Utf8Length(std::string_view utf8) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n)
        detail::DecodeUtf8(utf8, i);
    return n;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string IntToStr(int64_t v) {
    return std::to_string(v);
}

std::string FloatToStr(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    if (v == 0)
        return "0";
    // 15 significant digits, as the framework's general format: the digits
    // and the decimal exponent of "%.14e", laid out by hand.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v)); // d.dddddddddddddde[+-]x
    const char* e = std::strchr(buf, 'e');
    const int exp10 = std::atoi(e + 1);
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, static_cast<std::size_t>(e - (buf + 2)));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (v < 0)
        out += '-';
    if (exp10 < -5 || exp10 >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exp10);
    } else if (exp10 < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp10 - 1), '0');
        out += digits;
    } else {
        const auto intLen = static_cast<std::size_t>(exp10) + 1;
        out.append(digits, 0, intLen);
        if (digits.size() < intLen)
            out.append(intLen - digits.size(), '0');
        if (digits.size() > intLen) {
            out += '.';
            out.append(digits, intLen);
        }
    }
    return out;
}

} // namespace cartaris
