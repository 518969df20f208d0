/*
 * Tests TCurveFit's least-squares line and parabola fits and its summary statistics. It covers
 * exact recovery, accuracy far from the origin, the residual figure Q, fallbacks for degenerate
 * point sets, ignoring of non-finite pairs, and statistics checked by hand. FitOf builds a fit
 * from a list of pairs, and StatsOf gathers CalcStatistics' outputs into one struct.
 */
#include "Nrv_math2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cartaris;

namespace {

// Enters the pairs in order and returns the filled fit by value.
TCurveFit FitOf(std::initializer_list<std::pair<double, double>> Pairs) {
    TCurveFit F;
    for (const auto& [X, Y] : Pairs)
        F.EnterStatValue(X, Y);
    return F;
}

TEST(TCurveFit, RecoversAnExactLine) {
    TCurveFit F;
    for (int I = 0; I < 10; ++I)
        F.EnterStatValue(I, 2.5 * I - 7);
    // Q starts at -1 so the check shows CalcLinFit actually wrote it.
    double K = 0, D = 0, Q = -1;
    EXPECT_TRUE(F.CalcLinFit(K, D, Q));
    EXPECT_NEAR(K, 2.5, 1e-13);
    EXPECT_NEAR(D, -7, 1e-13);
    EXPECT_NEAR(Q, 0, 1e-13);
}

TEST(TCurveFit, RecoversAnExactParabola) {
    TCurveFit F;
    // Six unevenly spaced abscissae on the exact parabola 3 - 2x + 0.5x².
    for (double X : {-3.0, -1.0, 0.0, 2.0, 5.0, 8.0})
        F.EnterStatValue(X, 3 - 2 * X + 0.5 * X * X);
    double C0, C1, C2, Q = -1;
    EXPECT_TRUE(F.CalcParabolFit(C0, C1, C2, Q));
    EXPECT_NEAR(C0, 3, 1e-12);
    EXPECT_NEAR(C1, -2, 1e-12);
    EXPECT_NEAR(C2, 0.5, 1e-13);
    EXPECT_NEAR(Q, 0, 1e-12);
}

// Map pixel rows around 1e6: naive normal equations in raw X (sums of X^4 near
// 1e26) lose every digit here; the fit must not.
TEST(TCurveFit, ParabolaFarFromTheOrigin) {
    const double X0 = 1e6;
    const auto True = [&](double X) {
        const double T = X - X0;
        return 5 + 0.5 * T + 0.01 * T * T;
    };
    TCurveFit F;
    // 21 points, K = -50 to 50 in steps of 5, around X0.
    for (int K = -50; K <= 50; K += 5)
        F.EnterStatValue(X0 + K, True(X0 + K));
    double C0, C1, C2, Q;
    ASSERT_TRUE(F.CalcParabolFit(C0, C1, C2, Q));
    // Raw coefficients of 5 + 0.5 (x - X0) + 0.01 (x - X0)^2.
    EXPECT_NEAR(C2, 0.01, 1e-12);
    // Tolerances scale with each coefficient's size. C1 is about -19999.5, so 1e-9 relative gives
    // 2e-5. C0 is about 9.9995e9, giving an absolute tolerance of 10.
    EXPECT_NEAR(C1, 0.5 - 2 * 0.01 * X0, 1e-9 * 2e4);
    EXPECT_NEAR(C0, 5 - 0.5 * X0 + 0.01 * X0 * X0, 1e-9 * 1e10);
    for (int K = -50; K <= 50; K += 10) {
        const double X = X0 + K;
        // Evaluating the raw polynomial near 1e6 cancels terms near 1e10, hence the loose 1e-3
        // bound on values.
        EXPECT_NEAR(C0 + C1 * X + C2 * X * X, True(X), 1e-3) << K;
    }
    EXPECT_LT(Q, 1e-6);
}

TEST(TCurveFit, ResidualFigureWithNoise) {
    // y = 1 + x with residuals +1, -1, -1, +1 at x = 0..3: LS line is y = 1 + x.
    const TCurveFit F = FitOf({{0, 2}, {1, 1}, {2, 2}, {3, 5}});
    double K, D, Q;
    EXPECT_TRUE(F.CalcLinFit(K, D, Q));
    EXPECT_NEAR(K, 1, 1e-14);
    EXPECT_NEAR(D, 1, 1e-14);
    // The squared residuals sum to 4 over 4 points. The expected Q is sqrt(4 / (4 - 2)).
    EXPECT_NEAR(Q, std::sqrt(4.0 / 2), 1e-14);
}

TEST(TCurveFit, DegenerateDataFallsBackWithoutNaN) {
    double K, D, Q, C0, C1, C2, Q2;

    // An empty fit makes both calls report false with all outputs zero.
    const TCurveFit Empty;
    EXPECT_FALSE(Empty.CalcLinFit(K, D, Q));
    EXPECT_EQ(K, 0);
    EXPECT_EQ(D, 0);
    EXPECT_EQ(Q, 0);
    EXPECT_FALSE(Empty.CalcParabolFit(C0, C1, C2, Q2));
    EXPECT_EQ(C0, 0);
    EXPECT_EQ(C1, 0);
    EXPECT_EQ(C2, 0);

    // With a single point, the parabola falls back to the constant 9.
    const TCurveFit One = FitOf({{4, 9}});
    EXPECT_FALSE(One.CalcParabolFit(C0, C1, C2, Q2));
    EXPECT_EQ(C0, 9);
    EXPECT_EQ(C1, 0);
    EXPECT_EQ(C2, 0);

    // Two points: a parabola is not determined, the line through them is.
    const TCurveFit Two = FitOf({{1, 3}, {3, 7}});
    EXPECT_FALSE(Two.CalcParabolFit(C0, C1, C2, Q2));
    // The line through (1, 3) and (3, 7) is 1 + 2x.
    EXPECT_NEAR(C0, 1, 1e-14);
    EXPECT_NEAR(C1, 2, 1e-14);
    EXPECT_EQ(C2, 0);
    EXPECT_TRUE(Two.CalcLinFit(K, D, Q));
    // With two points, the line fit succeeds and Q is exactly 0.
    EXPECT_EQ(Q, 0);

    // Three points on two abscissae: likewise the line.
    const TCurveFit TwoX = FitOf({{1, 3}, {1, 5}, {3, 8}});
    EXPECT_FALSE(TwoX.CalcParabolFit(C0, C1, C2, Q2));
    EXPECT_NEAR(C1, 2, 1e-14); // through (1, 4) and (3, 8)
    EXPECT_NEAR(C0, 2, 1e-14);
    EXPECT_EQ(C2, 0);

    // All abscissae equal: no slope; the mean of Y.
    const TCurveFit SameX = FitOf({{2, 1}, {2, 2}, {2, 6}});
    EXPECT_FALSE(SameX.CalcLinFit(K, D, Q));
    EXPECT_EQ(K, 0);
    EXPECT_NEAR(D, 3, 1e-14);
    EXPECT_FALSE(SameX.CalcParabolFit(C0, C1, C2, Q2));
    EXPECT_NEAR(C0, 3, 1e-14);
    EXPECT_EQ(C1, 0);
    EXPECT_EQ(C2, 0);
}

TEST(TCurveFit, NonFinitePairsAreIgnoredAndInitClears) {
    TCurveFit F = FitOf({{0, 1}, {1, 3}});
    F.EnterStatValue(std::numeric_limits<double>::quiet_NaN(), 5);
    F.EnterStatValue(2, std::numeric_limits<double>::infinity());
    // The NaN abscissa and the infinite ordinate are both dropped, so only the first two points
    // count. Their slope is (3 - 1) / 1 = 2.
    EXPECT_EQ(F.NumData(), 2);
    double K, D, Q;
    EXPECT_TRUE(F.CalcLinFit(K, D, Q));
    EXPECT_NEAR(K, 2, 1e-14);
    F.Init();
    EXPECT_EQ(F.NumData(), 0);
    EXPECT_FALSE(F.CalcLinFit(K, D, Q));
}

struct TStats {
    int32_t N;
    double MeanX, MeanY, SdX, SdY, R, ResidSd, MaxResid;
};

TStats StatsOf(const TCurveFit& F) {
    // Zero-initialised, so any field CalcStatistics leaves untouched reads as 0.
    TStats S{};
    F.CalcStatistics(S.N, S.MeanX, S.MeanY, S.SdX, S.SdY, S.R, S.ResidSd, S.MaxResid);
    return S;
}

TEST(TCurveFit, StatisticsOfAHandCheckedSet) {
    // Sxx = 10, Syy = 6, Sxy = 6; line y = 0.6 x + 2.2; residuals
    // -0.8, 0.6, 1.0, -0.6, -0.2 (sum of squares 2.4).
    const TStats S = StatsOf(FitOf({{1, 2}, {2, 4}, {3, 5}, {4, 4}, {5, 5}}));
    EXPECT_EQ(S.N, 5);
    EXPECT_NEAR(S.MeanX, 3, 1e-14);
    EXPECT_NEAR(S.MeanY, 4, 1e-14);
    // SdX and SdY divide by n - 1 = 4. R is Sxy / sqrt(Sxx·Syy) = 6 / sqrt(60).
    EXPECT_NEAR(S.SdX, std::sqrt(10.0 / 4), 1e-14);
    EXPECT_NEAR(S.SdY, std::sqrt(6.0 / 4), 1e-14);
    EXPECT_NEAR(S.R, 6 / std::sqrt(60.0), 1e-14);
    // ResidSd divides the squared residuals by n - 2 = 3. MaxResid is the largest absolute
    // residual, 1.0 at x = 3.
    EXPECT_NEAR(S.ResidSd, std::sqrt(2.4 / 3), 1e-14);
    EXPECT_NEAR(S.MaxResid, 1.0, 1e-14);
}

TEST(TCurveFit, StatisticsOfSmallAndDegenerateSets) {
    const TStats Empty = StatsOf(TCurveFit{});
    EXPECT_EQ(Empty.N, 0);
    EXPECT_EQ(Empty.MeanX, 0);
    EXPECT_EQ(Empty.ResidSd, 0);

    const TStats Two = StatsOf(FitOf({{0, 0}, {2, 1}}));
    EXPECT_EQ(Two.N, 2);
    // Two points lie exactly on their line, so R is 1 and every residual is 0.
    EXPECT_NEAR(Two.R, 1, 1e-15);
    EXPECT_EQ(Two.ResidSd, 0);
    EXPECT_EQ(Two.MaxResid, 0);

    // All X equal: correlation undefined (0), residuals about the mean of Y.
    const TStats SameX = StatsOf(FitOf({{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(SameX.SdX, 0);
    EXPECT_EQ(SameX.R, 0);
    // Residuals about the mean 2 are -1, 0 and 1. Their squares sum to 2, and 2 / (3 - 2) gives
    // sqrt(2).
    EXPECT_NEAR(SameX.ResidSd, std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(SameX.MaxResid, 1, 1e-14);

    // Y constant: a perfect (horizontal) fit, correlation undefined (0).
    const TStats SameY = StatsOf(FitOf({{1, 4}, {2, 4}, {7, 4}}));
    // SdY is 0, so R is reported as 0 instead of dividing by zero.
    EXPECT_EQ(SameY.R, 0);
    EXPECT_NEAR(SameY.ResidSd, 0, 1e-14);
}

} // namespace
