// Universal constants of the plinth library.
#pragma once

#include <limits>

namespace cartaris {

/// Largest finite double.
inline constexpr double uc_MaxDouble = std::numeric_limits<double>::max();
/// Smallest positive normal double.
inline constexpr double uc_MinDouble = std::numeric_limits<double>::min();

} // namespace cartaris
