// Basic value types of the host framework: points, rectangles, colours, dates.
#pragma once

#include <cstdint>

namespace cartaris {

/// Colour value 0x00BBGGRR: 0xFF0000 is blue, 0x0000FF red.
using TColor = uint32_t;

/// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

/// Rectangle in pixels; Right and Bottom are exclusive wherever it is filled.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline constexpr TPoint Point(int32_t X, int32_t Y) {
    return TPoint{X, Y};
}
inline constexpr TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return TRect{Left, Top, Right, Bottom};
}

} // namespace cartaris
