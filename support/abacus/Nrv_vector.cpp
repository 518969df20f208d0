/*
 * Resizing builds zero-filled storage first and swaps it in, so a failed allocation leaves the
 * vector unchanged.
 */
#include "Nrv_vector.h"

#include <algorithm>

namespace cartaris {

void TVector::SetVecSize(int32_t N) {
    std::vector<double> Data(N > 0 ? static_cast<std::size_t>(N) : 0, 0.0);
    FData.swap(Data);
}

void TVector::Fill(double V) noexcept {
    std::fill(FData.begin(), FData.end(), V);
}

} // namespace cartaris
