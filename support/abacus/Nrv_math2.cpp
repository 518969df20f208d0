#include "Nrv_math2.h"

#include <algorithm>
#include <cmath>

namespace cartaris {

namespace {

using TPairs = std::vector<std::pair<double, double>>;

// A polynomial fit in the scaled abscissa u = (x - M) / S.
struct TScaledFit {
    int Deg = -1; // -1: no data
    double A[3] = {0, 0, 0};
    double M = 0;
    double S = 1;
    double SSR = 0; // sum of squared residuals
};

double Finite0(double V) noexcept {
    return std::isfinite(V) ? V : 0.0;
}

// Householder QR of the n x (Deg+1) matrix [1, u, u^2]. Columns are left in
// their natural order, so a column that lies (numerically) in the span of the
// previous ones means the data supports only a lower degree.
bool SolveScaled(const TPairs& D, int Deg, TScaledFit& Fit) noexcept {
    constexpr int kMaxP = 3;
    const std::size_t N = D.size();
    const int P = Deg + 1;
    // Small fixed column count; the rows live on the heap.
    std::vector<double> A;
    std::vector<double> B;
    try {
        A.resize(N * static_cast<std::size_t>(P));
        B.resize(N);
    } catch (...) {
        return false;
    }
    double ColNorm[kMaxP] = {0, 0, 0};
    for (std::size_t I = 0; I < N; ++I) {
        const double U = (D[I].first - Fit.M) / Fit.S;
        double Pw = 1;
        for (int J = 0; J < P; ++J) {
            A[static_cast<std::size_t>(J) * N + I] = Pw;
            ColNorm[J] += Pw * Pw;
            Pw *= U;
        }
        B[I] = D[I].second;
    }
    double R[kMaxP][kMaxP] = {};
    for (int K = 0; K < P; ++K) {
        double* Col = &A[static_cast<std::size_t>(K) * N];
        double Norm2 = 0;
        for (std::size_t I = static_cast<std::size_t>(K); I < N; ++I)
            Norm2 += Col[I] * Col[I];
        const double Norm = std::sqrt(Norm2);
        if (!(Norm > 1e-10 * std::sqrt(ColNorm[K])))
            return false;
        const double Alpha = Col[K] > 0 ? -Norm : Norm;
        // v = x - Alpha e1, stored in place of the column.
        Col[K] -= Alpha;
        const double VNorm2 = Norm2 - 2 * Alpha * (Col[K] + Alpha) + Alpha * Alpha;
        const auto Reflect = [&](double* Y) {
            double Dot = 0;
            for (std::size_t I = static_cast<std::size_t>(K); I < N; ++I)
                Dot += Col[I] * Y[I];
            const double F = 2 * Dot / VNorm2;
            for (std::size_t I = static_cast<std::size_t>(K); I < N; ++I)
                Y[I] -= F * Col[I];
        };
        for (int J = K + 1; J < P; ++J) {
            double* Other = &A[static_cast<std::size_t>(J) * N];
            Reflect(Other);
            R[K][J] = Other[K];
        }
        Reflect(B.data());
        R[K][K] = Alpha;
    }
    for (int K = P - 1; K >= 0; --K) {
        double V = B[static_cast<std::size_t>(K)];
        for (int J = K + 1; J < P; ++J)
            V -= R[K][J] * Fit.A[J];
        Fit.A[K] = V / R[K][K];
    }
    Fit.SSR = 0;
    for (std::size_t I = static_cast<std::size_t>(P); I < N; ++I)
        Fit.SSR += B[I] * B[I];
    Fit.Deg = Deg;
    return true;
}

double Mean(const TPairs& D, bool OfX) noexcept {
    // Summing v / n cannot overflow where the plain sum could.
    double S = 0;
    const double N = static_cast<double>(D.size());
    for (const auto& [X, Y] : D)
        S += (OfX ? X : Y) / N;
    return S;
}

TScaledFit FitPoly(const TPairs& D, int MaxDeg) noexcept {
    TScaledFit Fit;
    if (D.empty())
        return Fit;
    Fit.M = Mean(D, true);
    double Spread = 0;
    for (const auto& Pt : D)
        Spread = std::max(Spread, std::fabs(Pt.first - Fit.M));
    if (Spread > 0 && std::isfinite(Spread))
        Fit.S = Spread;
    else
        MaxDeg = 0;
    MaxDeg = std::min<int>(MaxDeg, static_cast<int>(std::min<std::size_t>(D.size() - 1, 2)));
    for (int Deg = MaxDeg; Deg >= 0; --Deg) {
        Fit.A[0] = Fit.A[1] = Fit.A[2] = 0;
        if (SolveScaled(D, Deg, Fit))
            return Fit;
    }
    return TScaledFit{};
}

// Coefficients of the scaled fit in powers of the original x.
void ToRaw(const TScaledFit& Fit, double C[3]) noexcept {
    const double T = 1 / Fit.S;
    const double M = Fit.M;
    C[2] = Fit.A[2] * T * T;
    C[1] = Fit.A[1] * T - 2 * C[2] * M;
    C[0] = Fit.A[0] - Fit.A[1] * T * M + C[2] * M * M;
}

} // namespace

void TCurveFit::EnterStatValue(double X, double Y) {
    if (std::isfinite(X) && std::isfinite(Y))
        FData.emplace_back(X, Y);
}

bool TCurveFit::CalcLinFit(double& K, double& D, double& Q) const noexcept {
    const TScaledFit Fit = FitPoly(FData, 1);
    double C[3];
    ToRaw(Fit, C);
    const std::size_t N = FData.size();
    K = Finite0(C[1]);
    D = Finite0(C[0]);
    Q = Fit.Deg == 1 && N > 2 ? Finite0(std::sqrt(Fit.SSR / static_cast<double>(N - 2))) : 0.0;
    const bool Ok = Fit.Deg == 1 && K == C[1] && D == C[0];
    if (!Ok)
        K = 0;
    return Ok;
}

bool TCurveFit::CalcParabolFit(double& C0, double& C1, double& C2, double& Q) const noexcept {
    const TScaledFit Fit = FitPoly(FData, 2);
    double C[3];
    ToRaw(Fit, C);
    const std::size_t N = FData.size();
    C0 = Finite0(C[0]);
    C1 = Finite0(C[1]);
    C2 = Finite0(C[2]);
    Q = Fit.Deg == 2 && N > 3 ? Finite0(std::sqrt(Fit.SSR / static_cast<double>(N - 3))) : 0.0;
    return Fit.Deg == 2 && C0 == C[0] && C1 == C[1] && C2 == C[2];
}

void TCurveFit::CalcStatistics(int32_t& N, double& MeanX, double& MeanY, double& SdX, double& SdY,
                               double& R, double& ResidSdY, double& MaxResidY) const noexcept {
    N = NumData();
    MeanX = MeanY = SdX = SdY = R = ResidSdY = MaxResidY = 0;
    if (N == 0)
        return;
    const double Mx = Mean(FData, true);
    const double My = Mean(FData, false);
    double Sxx = 0, Syy = 0, Sxy = 0;
    for (const auto& [X, Y] : FData) {
        Sxx += (X - Mx) * (X - Mx);
        Syy += (Y - My) * (Y - My);
        Sxy += (X - Mx) * (Y - My);
    }
    MeanX = Finite0(Mx);
    MeanY = Finite0(My);
    if (N >= 2) {
        SdX = Finite0(std::sqrt(Sxx / (N - 1)));
        SdY = Finite0(std::sqrt(Syy / (N - 1)));
    }
    if (Sxx > 0 && Syy > 0)
        R = std::clamp(Finite0(Sxy / (std::sqrt(Sxx) * std::sqrt(Syy))), -1.0, 1.0);
    if (N < 3)
        return;
    // Residuals in the scaled abscissa of the same fit CalcLinFit makes, so
    // both agree on what counts as "all X equal".
    const TScaledFit Fit = FitPoly(FData, 1);
    double Ssr = 0, MaxAbs = 0;
    for (const auto& [X, Y] : FData) {
        const double U = (X - Fit.M) / Fit.S;
        const double Res = Y - (Fit.A[0] + Fit.A[1] * U);
        Ssr += Res * Res;
        MaxAbs = std::max(MaxAbs, std::fabs(Res));
    }
    ResidSdY = Finite0(std::sqrt(Ssr / (N - 2)));
    MaxResidY = Finite0(MaxAbs);
}

} // namespace cartaris
