// Least-squares curve fitting and descriptive statistics of (X, Y) pairs.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cartaris {

/// Collects (abscissa, ordinate) pairs and fits a line or a parabola to them
/// by least squares. A plain value class: copying copies the pairs.
///
/// The fits centre and scale the abscissae before solving (by Householder QR
/// on the scaled Vandermonde columns), so data far from the origin (X around
/// 1e6, say) fits as well as data near it. The coefficients are then
/// expressed in the original X, which is as precise as that representation
/// allows.
///
/// Degenerate data never yields NaN or infinity. A fit that needs more
/// distinct abscissae than there are falls back to the highest degree the data
/// supports (parabola -> line -> constant = mean of Y) and reports false;
/// with no pairs every output is 0. Abscissae closer together than about
/// 1e-10 of their spread count as equal. A result that would overflow (data
/// near the double range) reads 0, and the fit then reports false.
class CARTARIS_API TCurveFit {
public:
    /// Removes all pairs.
    void Init() noexcept { FData.clear(); }

    /// Adds one pair. Pairs with a NaN or infinite member are ignored, so one
    /// bad value cannot spoil every later result. Throws std::bad_alloc only
    /// when memory runs out.
    void EnterStatValue(double X, double Y);

    /// Number of pairs entered (and kept).
    int32_t NumData() const noexcept { return static_cast<int32_t>(FData.size()); }

    /// Least-squares line Y = K*X + D. Q: residual standard deviation of Y
    /// about the line, sum of squared residuals / (n - 2); 0 for n <= 2.
    /// Returns false (K = 0, D = mean of Y, Q = 0) unless at least two
    /// distinct abscissae were entered.
    bool CalcLinFit(double& K, double& D, double& Q) const noexcept;

    /// Least-squares parabola Y = C0 + C1*X + C2*X^2. Q: residual standard
    /// deviation, sum of squared residuals / (n - 3); 0 for n <= 3. Returns
    /// false unless at least three distinct abscissae were entered; then C2 (and
    /// with a single abscissa also C1) is 0 and the rest is the lower-degree
    /// fit, Q being 0.
    bool CalcParabolFit(double& C0, double& C1, double& C2, double& Q) const noexcept;

    /// Statistics of the pairs; the seven doubles in order (0 where undefined):
    /// 1. MeanX, 2. MeanY: arithmetic means (0 for N = 0);
    /// 3. SdX, 4. SdY: sample standard deviations, divisor N - 1 (0 for N < 2);
    /// 5. R: Pearson correlation of X and Y in -1..1; 0 when SdX or SdY is 0;
    /// 6. ResidSdY: residual standard deviation of Y about the least-squares
    ///    line, sqrt(sum of squared residuals / (N - 2)); 0 for N < 3. This is
    ///    the figure used as calibration quality. When all X are equal the line
    ///    degenerates to Y = MeanY and the residuals are taken about that;
    /// 7. MaxResidY: largest absolute residual of Y about that same line (0 for
    ///    N < 3).
    void CalcStatistics(int32_t& N, double& MeanX, double& MeanY, double& SdX, double& SdY,
                        double& R, double& ResidSdY, double& MaxResidY) const noexcept;

private:
    std::vector<std::pair<double, double>> FData;
};

} // namespace cartaris
