// Vector of doubles with 1-based, bounds-tolerant access.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <vector>

namespace cartaris {

/// A vector of NrOfElem() doubles, indices 1..NrOfElem(); a plain copyable
/// value. As with TMatrix, GetVal outside the range returns 0 and SetVal
/// outside it does nothing.
class CARTARIS_API TVector {
public:
    TVector() = default;
    /// Same as SetVecSize(N).
    explicit TVector(int32_t N) { SetVecSize(N); }

    /// Sets the size and every element to 0 (old values are not kept); N <= 0
    /// gives the empty vector. Throws std::bad_alloc when the memory is not
    /// there, leaving the vector as it was.
    void SetVecSize(int32_t N);

    /// Sets every element to V.
    void Fill(double V) noexcept;

    double GetVal(int32_t I) const noexcept {
        return I >= 1 && I <= NrOfElem() ? FData[static_cast<std::size_t>(I - 1)] : 0.0;
    }
    void SetVal(int32_t I, double V) noexcept {
        if (I >= 1 && I <= NrOfElem())
            FData[static_cast<std::size_t>(I - 1)] = V;
    }

    int32_t NrOfElem() const noexcept { return static_cast<int32_t>(FData.size()); }

    friend bool operator==(const TVector&, const TVector&) = default;

private:
    std::vector<double> FData;
};

} // namespace cartaris
