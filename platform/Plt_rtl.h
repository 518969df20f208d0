// Run-time helpers shared by the whole code base: rounding, 1-based arrays,
// short strings, the single-byte code page and the small text conversions.
#pragma once

#include "Plt_export.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cartaris {

// ---------------------------------------------------------------------------
// Rounding. Every real-to-integer conversion of the library goes through these
// two, never through std::round (which rounds halves away from zero).

// The slow paths of the inline Rnd and Trunc below: exported, because the
// inline code that calls them is compiled into every user of this header.
namespace detail {
CARTARIS_API int32_t RndSlow(double v) noexcept;
CARTARIS_API int32_t TruncSlow(double v) noexcept;
} // namespace detail

/// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Values beyond the int32 range saturate to its bounds; NaN gives 0, so a
/// degenerate computation can never produce undefined behaviour downstream.
/// Inline because it runs once per pixel coordinate.
inline int32_t Rnd(double v) noexcept {
    // lrint rounds in the floating-point unit's mode, round-to-nearest-even,
    // which the library never changes; out of range and NaN take the slow path.
    if (v > -2147483648.5 && v < 2147483647.5)
        return static_cast<int32_t>(std::lrint(v));
    return detail::RndSlow(v);
}

/// As Rnd, for the int64 range.
CARTARIS_API int64_t Rnd64(double v) noexcept;

/// Truncation toward zero, saturating like Rnd; NaN gives 0.
inline int32_t Trunc(double v) noexcept {
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<int32_t>(v);
    return detail::TruncSlow(v);
}

/// Truncation toward zero of a real, as a real (the framework's Int).
CARTARIS_API double Int(double v) noexcept;

// ---------------------------------------------------------------------------
// 1-based fixed-capacity array: a[1] .. a[N], checked in debug builds.

template <class T, std::size_t N> struct TArray1 {
    std::array<T, N> Items{};

    static constexpr std::size_t size() noexcept { return N; }
    constexpr T& operator[](std::ptrdiff_t i) noexcept {
        assert(i >= 1 && i <= static_cast<std::ptrdiff_t>(N));
        return Items[static_cast<std::size_t>(i - 1)];
    }
    constexpr const T& operator[](std::ptrdiff_t i) const noexcept {
        assert(i >= 1 && i <= static_cast<std::ptrdiff_t>(N));
        return Items[static_cast<std::size_t>(i - 1)];
    }
    constexpr T* data() noexcept { return Items.data(); }
    constexpr const T* data() const noexcept { return Items.data(); }
    constexpr auto begin() noexcept { return Items.begin(); }
    constexpr auto end() noexcept { return Items.end(); }
    constexpr auto begin() const noexcept { return Items.begin(); }
    constexpr auto end() const noexcept { return Items.end(); }
    friend constexpr bool operator==(const TArray1&, const TArray1&) = default;
};

// ---------------------------------------------------------------------------
// Single-byte code page. Short strings and the text files of the map unit are
// Windows-1252; everything host-facing is UTF-8. Conversion happens here only.

/// Windows-1252 bytes to UTF-8. The five undefined bytes (0x81, 0x8D, 0x8F,
/// 0x90, 0x9D) map to the C1 controls of the same value, so no byte is lost.
CARTARIS_API std::string Win1252ToUtf8(std::string_view bytes);

/// UTF-8 to Windows-1252. Characters without a Windows-1252 form, and bytes
/// that are not valid UTF-8, become '?'. Never reads past the input.
CARTARIS_API std::string Utf8ToWin1252(std::string_view utf8);

/// Appends the UTF-8 form of the code point c.
CARTARIS_API void AppendUtf8(std::string& out, char32_t c);

/// True when every byte is below 0x80 (the same text in both encodings).
CARTARIS_API bool IsAscii(std::string_view s) noexcept;

/// Bytes taken as the characters U+0000..U+00FF, as UTF-8.
CARTARIS_API std::string Latin1ToUtf8(std::string_view bytes);

/// Number of characters (code points) in a UTF-8 text; invalid bytes count one each.
CARTARIS_API std::size_t Utf8Length(std::string_view utf8) noexcept;

namespace detail {

// Unicode code points of the bytes 0x80..0x9F in Windows-1252; the five bytes
// the code page leaves undefined keep their C1 control value.
inline constexpr char32_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// Decodes the UTF-8 sequence at s[i] and advances i. Invalid input (also a
/// sequence cut off by the end) yields U+FFFD and consumes one byte.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

/// The Windows-1252 byte of a code point, '?' when it has none.
constexpr char ToWin1252(char32_t c) noexcept {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kWin1252High[k] == c)
            return static_cast<char>(0x80 + k);
    return '?';
}

} // namespace detail

// ---------------------------------------------------------------------------
// Short string of capacity N: a length byte and N single-byte characters.

template <std::size_t N> class TShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds at most 255 characters");

public:
    constexpr TShortString() = default;
    /// UTF-8 text, converted to the single-byte code page and cut to N
    /// characters. A constant expression, so tables of records with short
    /// strings are built at compile time.
    constexpr TShortString(std::string_view utf8) { assign(utf8); } // NOLINT: implicit by design
    constexpr TShortString& operator=(std::string_view utf8) {
        assign(utf8);
        return *this;
    }

    /// The text as UTF-8.
    std::string str() const { return Win1252ToUtf8(bytes()); }
    /// Number of single-byte characters held.
    constexpr uint8_t Length() const noexcept { return Len; }
    static constexpr std::size_t Capacity() noexcept { return N; }

    /// The stored single-byte characters (for file formats).
    constexpr std::string_view bytes() const noexcept { return {Chars.data(), Len}; }
    /// Takes single-byte characters as they stand, cut to N (for file formats).
    constexpr void SetBytes(std::string_view raw) noexcept {
        Len = static_cast<uint8_t>(raw.size() < N ? raw.size() : N);
        for (std::size_t i = 0; i < N; ++i)
            Chars[i] = i < Len ? raw[i] : '\0';
    }

    friend bool operator==(const TShortString& a, const TShortString& b) noexcept {
        return a.bytes() == b.bytes();
    }

private:
    constexpr void assign(std::string_view utf8) noexcept {
        std::size_t n = 0;
        for (std::size_t i = 0; i < utf8.size() && n < N;)
            Chars[n++] = detail::ToWin1252(detail::DecodeUtf8(utf8, i));
        Len = static_cast<uint8_t>(n);
        for (std::size_t k = n; k < N; ++k)
            Chars[k] = '\0';
    }

    uint8_t Len = 0;
    std::array<char, N> Chars{};
};

// ---------------------------------------------------------------------------
// Text conversions of the framework.

/// ASCII letters to lower / upper case; other bytes (UTF-8 included) unchanged.
CARTARIS_API std::string LowerCase(std::string_view s);
CARTARIS_API std::string UpperCase(std::string_view s);

CARTARIS_API std::string IntToStr(int64_t v);

/// The framework's general text form of a real: up to 15 significant digits,
/// no trailing zeros, exponent form ("1.5E-7") outside 1e-5 .. 1e15, '.' as
/// the decimal separator. Infinities and NaN read "INF", "-INF" and "NAN".
CARTARIS_API std::string FloatToStr(double v);

} // namespace cartaris
