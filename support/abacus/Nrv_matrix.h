// Dense matrix of doubles with 1-based, bounds-tolerant access.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <vector>

namespace cartaris {

/// A matrix of NrOfColumns() x NrOfRows() doubles; a plain copyable value.
///
/// Indexing is (I, J) = (column, row), both 1-based: GetVal(3, 2) is column 3
/// of row 2. Indices outside the matrix are tolerated on purpose: GetVal
/// returns 0 and SetVal does nothing. A least-squares solver that walks more
/// rows than were filled therefore sees zero rows, which is what yields the
/// smallest-norm solution for an underdetermined system.
class CARTARIS_API TMatrix {
public:
    TMatrix() = default;
    /// Same as Resize(NrCols, NrRows).
    TMatrix(int32_t NrCols, int32_t NrRows) { Resize(NrCols, NrRows); }

    /// Sets the size and sets every element to 0 (old values are not kept).
    /// A count <= 0 in either direction gives the empty 0 x 0 matrix. Throws
    /// std::bad_alloc (or std::length_error) when the memory is not there.
    void Resize(int32_t NrCols, int32_t NrRows);

    /// Sets every element to V.
    void Fill(double V) noexcept;

    /// Element in column I, row J; 0 outside 1..NrOfColumns() x 1..NrOfRows().
    double GetVal(int32_t I, int32_t J) const noexcept {
        return InRange(I, J) ? FData[Index(I, J)] : 0.0;
    }

    /// Sets the element in column I, row J; ignored outside the matrix.
    void SetVal(int32_t I, int32_t J, double V) noexcept {
        if (InRange(I, J))
            FData[Index(I, J)] = V;
    }

    /// Makes this matrix a copy of M (size and values). Clone and Assign are
    /// the same operation under the two names callers use.
    void Clone(const TMatrix& M) { *this = M; }
    void Assign(const TMatrix& M) { *this = M; }

    int32_t NrOfColumns() const noexcept { return FCols; }
    int32_t NrOfRows() const noexcept { return FRows; }

    friend bool operator==(const TMatrix&, const TMatrix&) = default;

private:
    bool InRange(int32_t I, int32_t J) const noexcept {
        return I >= 1 && I <= FCols && J >= 1 && J <= FRows;
    }
    std::size_t Index(int32_t I, int32_t J) const noexcept {
        return static_cast<std::size_t>(J - 1) * static_cast<std::size_t>(FCols) +
               static_cast<std::size_t>(I - 1);
    }

    int32_t FCols = 0;
    int32_t FRows = 0;
    std::vector<double> FData; // row-major
};

} // namespace cartaris
