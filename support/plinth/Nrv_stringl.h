// String-list helpers of the base library.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace cartaris {

/// 1-based position of the first element of Strings[0..HighIx] equal to Text
/// (case-sensitive), or 0 when there is none. Strings is any range of things
/// convertible to std::string_view; elements past its end are not looked at.
template <class Range>
int32_t StringIx(std::string_view Text, const Range& Strings, int32_t HighIx) {
    int32_t ix = 0;
    for (const auto& s : Strings) {
        if (ix > HighIx)
            break;
        ++ix;
        if (std::string_view(s) == Text)
            return ix;
    }
    return 0;
}

} // namespace cartaris
