#include "Nrv_matrix.h"

#include <algorithm>

namespace cartaris {

void TMatrix::Resize(int32_t NrCols, int32_t NrRows) {
    if (NrCols <= 0 || NrRows <= 0)
        NrCols = NrRows = 0;
    // Allocate first so a failure leaves the matrix as it was.
    std::vector<double> Data(static_cast<std::size_t>(NrCols) * static_cast<std::size_t>(NrRows),
                             0.0);
    FData.swap(Data);
    FCols = NrCols;
    FRows = NrRows;
}

void TMatrix::Fill(double V) noexcept {
    std::fill(FData.begin(), FData.end(), V);
}

} // namespace cartaris
