#include "Nrv_sline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace cartaris {

void TSLine::LineFrom2Points(double X1, double Y1, double X2, double Y2) noexcept {
    FX = X1;
    FY = Y1;
    // Halving first keeps the difference finite for any finite points; the
    // direction is then scaled so its larger component is exactly +-1, which
    // keeps the clipping parameters finite for very short defining segments.
    FDX = X2 * 0.5 - X1 * 0.5;
    FDY = Y2 * 0.5 - Y1 * 0.5;
    const double M = std::max(std::fabs(FDX), std::fabs(FDY));
    if (M > 0 && std::isfinite(M)) {
        FDX /= M;
        FDY /= M;
    }
}

bool TSLine::ClipBox(double XLo, double YLo, double XHi, double YHi, double& X1, double& Y1,
                     double& X2, double& Y2) const noexcept {
    for (double V : {XLo, YLo, XHi, YHi, FX, FY, FDX, FDY})
        if (!std::isfinite(V))
            return false;
    if (XLo > XHi)
        std::swap(XLo, XHi);
    if (YLo > YHi)
        std::swap(YLo, YHi);
    if (IsDegenerate()) {
        if (FX < XLo || FX > XHi || FY < YLo || FY > YHi)
            return false;
        X1 = X2 = FX;
        Y1 = Y2 = FY;
        return true;
    }

    // Liang-Barsky on the parameter t of P + t*D, unbounded at both ends.
    // Each end remembers which box edge bounded it, so that coordinate can be
    // set exactly to the edge instead of being recomputed with rounding.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double TMin = -kInf, TMax = kInf;
    int MinAxis = -1, MaxAxis = -1;
    double MinEdge = 0, MaxEdge = 0;
    const double P[2] = {FX, FY};
    const double D[2] = {FDX, FDY};
    const double Lo[2] = {XLo, YLo};
    const double Hi[2] = {XHi, YHi};
    for (int A = 0; A < 2; ++A) {
        if (D[A] == 0) {
            if (P[A] < Lo[A] || P[A] > Hi[A])
                return false;
            continue;
        }
        double TA = (Lo[A] - P[A]) / D[A];
        double TB = (Hi[A] - P[A]) / D[A];
        double EA = Lo[A], EB = Hi[A];
        if (TA > TB) {
            std::swap(TA, TB);
            std::swap(EA, EB);
        }
        if (TA > TMin) {
            TMin = TA;
            MinAxis = A;
            MinEdge = EA;
        }
        if (TB < TMax) {
            TMax = TB;
            MaxAxis = A;
            MaxEdge = EB;
        }
    }
    if (TMin > TMax)
        return false;
    const auto End = [&](double T, int Axis, double Edge, double& X, double& Y) {
        double C[2] = {P[0] + T * D[0], P[1] + T * D[1]};
        for (int A = 0; A < 2; ++A)
            C[A] = D[A] == 0 ? P[A] : std::clamp(C[A], Lo[A], Hi[A]);
        if (Axis >= 0) // always set unless an edge distance overflowed
            C[Axis] = Edge;
        X = C[0];
        Y = C[1];
    };
    End(TMin, MinAxis, MinEdge, X1, Y1);
    End(TMax, MaxAxis, MaxEdge, X2, Y2);
    return true;
}

} // namespace cartaris
