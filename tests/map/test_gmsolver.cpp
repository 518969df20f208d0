#include "Nrv_gmsolver.h"

#include "Nrv_nrvbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace cartaris;

namespace {

// Plain row-major matrix for the reference computations; deliberately not
// TMatrix, so the references share no code with the solver's input path.
using Mat = std::vector<std::vector<long double>>;
using Vec = std::vector<long double>;

Mat Transpose(const Mat& a) {
    Mat t(a[0].size(), Vec(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[0].size(); ++j)
            t[j][i] = a[i][j];
    return t;
}

Mat Mul(const Mat& a, const Mat& b) {
    Mat p(a.size(), Vec(b[0].size(), 0.0L));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            for (std::size_t j = 0; j < b[0].size(); ++j)
                p[i][j] += a[i][k] * b[k][j];
    return p;
}

Vec Mul(const Mat& a, const Vec& x) {
    Vec y(a.size(), 0.0L);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < x.size(); ++j)
            y[i] += a[i][j] * x[j];
    return y;
}

// Solves the square system s·x = r by Gaussian elimination with partial pivoting.
Vec SolveSquare(Mat s, Vec r) {
    const std::size_t n = s.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(s[i][k]) > std::fabs(s[p][k]))
                p = i;
        std::swap(s[k], s[p]);
        std::swap(r[k], r[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const long double f = s[i][k] / s[k][k];
            for (std::size_t j = k; j < n; ++j)
                s[i][j] -= f * s[k][j];
            r[i] -= f * r[k];
        }
    }
    Vec x(n);
    for (std::size_t k = n; k-- > 0;) {
        long double t = r[k];
        for (std::size_t j = k + 1; j < n; ++j)
            t -= s[k][j] * x[j];
        x[k] = t / s[k][k];
    }
    return x;
}

// Least squares of a full-column-rank system by Householder QR in long double.
Vec QrLeastSquares(Mat a, Vec b) {
    const std::size_t m = a.size(), n = a[0].size();
    for (std::size_t k = 0; k < n; ++k) {
        long double norm = 0.0L;
        for (std::size_t i = k; i < m; ++i)
            norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        const long double alpha = a[k][k] > 0 ? -norm : norm;
        Vec v(m, 0.0L);
        for (std::size_t i = k; i < m; ++i)
            v[i] = a[i][k];
        v[k] -= alpha;
        long double vv = 0.0L;
        for (std::size_t i = k; i < m; ++i)
            vv += v[i] * v[i];
        for (std::size_t j = k; j < n; ++j) {
            long double d = 0.0L;
            for (std::size_t i = k; i < m; ++i)
                d += v[i] * a[i][j];
            for (std::size_t i = k; i < m; ++i)
                a[i][j] -= 2.0L * d / vv * v[i];
        }
        long double d = 0.0L;
        for (std::size_t i = k; i < m; ++i)
            d += v[i] * b[i];
        for (std::size_t i = k; i < m; ++i)
            b[i] -= 2.0L * d / vv * v[i];
    }
    Vec x(n);
    for (std::size_t k = n; k-- > 0;) {
        long double t = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            t -= a[k][j] * x[j];
        x[k] = t / a[k][k];
    }
    return x;
}

TMatrix ToTMatrix(const Mat& a) {
    TMatrix m(static_cast<int32_t>(a[0].size()), static_cast<int32_t>(a.size()));
    for (std::size_t j = 0; j < a.size(); ++j)
        for (std::size_t i = 0; i < a[0].size(); ++i)
            m.SetVal(static_cast<int32_t>(i + 1), static_cast<int32_t>(j + 1),
                     static_cast<double>(a[j][i]));
    return m;
}

TVector ToTVector(const Vec& b) {
    TVector v(static_cast<int32_t>(b.size()));
    for (std::size_t i = 0; i < b.size(); ++i)
        v.SetVal(static_cast<int32_t>(i + 1), static_cast<double>(b[i]));
    return v;
}

Mat RandomMat(std::size_t rows, std::size_t cols, std::mt19937& rng) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    Mat a(rows, Vec(cols));
    for (auto& row : a)
        for (auto& x : row)
            x = d(rng);
    return a;
}

Vec BiquadRow(double x, double y) {
    return {1.0L, x, y, x * x, x * y, y * y};
}

// Solves with SvdLeastSquares and checks success and the size of c.
Vec Solve(const Mat& a, const Vec& b) {
    TMatrix A = ToTMatrix(a);
    const TVector B = ToTVector(b);
    TVector c;
    EXPECT_TRUE(SvdLeastSquares(A, B, c));
    EXPECT_EQ(c.NrOfElem(), static_cast<int32_t>(a[0].size()));
    Vec x(a[0].size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = c.GetVal(static_cast<int32_t>(i + 1));
    return x;
}

// Resets the feedback globals around every test, so a failing test cannot
// leave an abort request behind for the next one.
class GmSolver : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ProcStat = 0.0;
        MathFeedBackProc = nullptr;
        AbortMathProc = false;
    }
};

} // namespace

TEST_F(GmSolver, RecoversExactBiquadraticFromSixPoints) {
    // Six well-spread pixels of a 4000 x 3000 image and a known polynomial
    // of latitude; the fit must pass through all six observations. The pixel
    // columns span seven orders of magnitude (1 to 1.6e7), a condition number
    // near 1e9 that costs the coefficients about eight digits.
    const double coef[6] = {47.5, -2.1e-4, -3.3e-4, 1.2e-9, -4.0e-9, 2.5e-9};
    const double px[6][2] = {{0, 0},       {4000, 0},    {0, 3000},
                             {4000, 3000}, {2000, 1500}, {1000, 2500}};
    Mat a;
    Vec b;
    for (const auto& p : px) {
        a.push_back(BiquadRow(p[0], p[1]));
        long double v = 0.0L;
        for (int k = 0; k < 6; ++k)
            v += coef[k] * a.back()[static_cast<std::size_t>(k)];
        b.push_back(v);
    }
    const Vec x = Solve(a, b);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(static_cast<double>(x[static_cast<std::size_t>(k)]), coef[k],
                    1e-6 * std::fabs(coef[k]))
            << "term " << k + 1;
    const Vec fitted = Mul(a, x);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR(static_cast<double>(fitted[i]), static_cast<double>(b[i]), 1e-9);
}

TEST_F(GmSolver, OverdeterminedNoisyFitMatchesQr) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::uniform_real_distribution<double> pix(0.0, 5000.0);

    // A well-scaled random system: coefficients agree within 1e-10.
    {
        const Mat a = RandomMat(40, 5, rng);
        Vec b(40);
        for (auto& v : b)
            v = noise(rng) * 100.0;
        const Vec x = Solve(a, b);
        const Vec ref = QrLeastSquares(a, b);
        for (std::size_t k = 0; k < x.size(); ++k)
            EXPECT_NEAR(static_cast<double>(x[k]), static_cast<double>(ref[k]), 1e-10);
    }
    // A calibration-like system (200 quads in pixels of a 5000 x 5000 image,
    // noisy latitudes). Unlike QR, the decomposition's error grows with the
    // unscaled condition number (about 1e9 here), so the fitted values agree
    // to some 1e-7 degrees only.
    {
        Mat a;
        Vec b;
        for (int i = 0; i < 200; ++i) {
            const double x = pix(rng), y = pix(rng);
            a.push_back(BiquadRow(x, y));
            b.push_back(52.0 - 1e-4 * y + 2e-5 * x + 3e-10 * x * y + noise(rng));
        }
        TMatrix A = ToTMatrix(a);
        TVector c;
        ASSERT_TRUE(SvdLeastSquares(A, ToTVector(b), c));
        Vec x(6);
        for (std::size_t k = 0; k < 6; ++k)
            x[k] = c.GetVal(static_cast<int32_t>(k + 1));
        const Vec ref = QrLeastSquares(a, b);
        const Vec fx = Mul(a, x), fr = Mul(a, ref);
        for (std::size_t i = 0; i < fx.size(); ++i)
            EXPECT_NEAR(static_cast<double>(fx[i]), static_cast<double>(fr[i]), 5e-7);

        // A now holds U: its columns are orthonormal for a full-rank system.
        for (int32_t p = 1; p <= 6; ++p)
            for (int32_t q = 1; q <= 6; ++q) {
                double s = 0.0;
                for (int32_t j = 1; j <= 200; ++j)
                    s += A.GetVal(p, j) * A.GetVal(q, j);
                EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12) << p << "," << q;
            }
        EXPECT_EQ(A.NrOfRows(), 200);
    }
}

TEST_F(GmSolver, RankDeficientAndUnderdeterminedGiveMinimumNorm) {
    // A = B·C with B (rows x r) and C (r x cols) of full rank r; its
    // pseudo-inverse is Cᵀ(CCᵀ)⁻¹(BᵀB)⁻¹Bᵀ, computed here by solving the two
    // r x r normal systems.
    struct Case {
        std::size_t rows, cols, rank;
    };
    const Case cases[] = {{12, 6, 4}, {6, 6, 5}, {6, 6, 1}, {3, 6, 3}, {1, 6, 1}, {5, 3, 2}};
    std::mt19937 rng(11);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << k.rows << " rows, " << k.cols << " unknowns, rank " << k.rank);
        const Mat B = RandomMat(k.rows, k.rank, rng);
        const Mat C = RandomMat(k.rank, k.cols, rng);
        const Mat a = Mul(B, C);
        Vec b(k.rows);
        for (auto& v : b)
            v = std::uniform_real_distribution<double>(-3.0, 3.0)(rng);

        const Mat Bt = Transpose(B), Ct = Transpose(C);
        const Vec y = SolveSquare(Mul(Bt, B), Mul(Bt, b));
        const Vec z = SolveSquare(Mul(C, Ct), y);
        const Vec ref = Mul(Ct, z);

        const Vec x = Solve(a, b);
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(static_cast<double>(x[i]), static_cast<double>(ref[i]), 1e-10)
                << "unknown " << i + 1;
    }

    // Quads repeated at four distinct pixels: a biquadratic fit through them
    // is underdetermined, yet must reproduce the four values and be finite.
    {
        Mat a;
        Vec b;
        const double px[4][2] = {{10, 20}, {900, 40}, {30, 700}, {880, 650}};
        for (int rep = 0; rep < 3; ++rep)
            for (const auto& p : px) {
                a.push_back(BiquadRow(p[0], p[1]));
                b.push_back(40.0 + 0.001 * p[0] - 0.002 * p[1]);
            }
        const Vec x = Solve(a, b);
        const Vec f = Mul(a, x);
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_NEAR(static_cast<double>(f[i]), static_cast<double>(b[i]), 1e-9);
    }
}

TEST_F(GmSolver, UnderdeterminedLeavesInputSizesAlone) {
    // Two observations of six unknowns: A keeps its 6 x 2 shape (the solver
    // must not grow or address it past row 2), c gets six entries.
    TMatrix A(6, 2);
    for (int32_t i = 1; i <= 6; ++i) {
        A.SetVal(i, 1, static_cast<double>(i));
    }
    A.SetVal(1, 2, 6.0);
    A.SetVal(6, 2, -1.0);
    TVector b(2);
    b.SetVal(1, 21.0);
    b.SetVal(2, 0.0);
    TVector c;
    ASSERT_TRUE(SvdLeastSquares(A, b, c));
    EXPECT_EQ(A.NrOfColumns(), 6);
    EXPECT_EQ(A.NrOfRows(), 2);
    ASSERT_EQ(c.NrOfElem(), 6);
    // Row 1 and row 2 are orthogonal, so the minimum-norm solution is
    // 21·r1/|r1|² = 21/91·(1..6).
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_NEAR(c.GetVal(i), 21.0 / 91.0 * i, 1e-13);
}

TEST_F(GmSolver, FeedbackStepsAndAbort) {
    // Four phases, one step per unknown in each.
    std::mt19937 rng(3);
    const Mat a = RandomMat(9, 5, rng);
    const Vec b(9, 1.0L);
    std::vector<double> seen;
    ProcStat = 100.0;
    MathFeedBackProc = [&seen](double s) { seen.push_back(s); };
    {
        TMatrix A = ToTMatrix(a);
        TVector c;
        EXPECT_TRUE(SvdLeastSquares(A, ToTVector(b), c));
    }
    EXPECT_EQ(ProcStat, 120.0);
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 101.0 + static_cast<double>(i));

    // An abort request already pending stops at the first step.
    seen.clear();
    AbortMathProc = true;
    {
        TMatrix A = ToTMatrix(a);
        TVector c;
        c.SetVecSize(2);
        c.SetVal(1, 9.0);
        EXPECT_FALSE(SvdLeastSquares(A, ToTVector(b), c));
        ASSERT_EQ(c.NrOfElem(), 5);
        for (int32_t i = 1; i <= 5; ++i)
            EXPECT_EQ(c.GetVal(i), 0.0);
    }
    EXPECT_EQ(seen.size(), 1u);
    AbortMathProc = false;

    // A request made from the feedback in any phase stops the solver at once.
    for (int stopAt : {1, 5, 6, 12, 16, 20}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        MathFeedBackProc = [&calls, stopAt](double) {
            if (++calls == stopAt)
                AbortMathProc = true;
        };
        TMatrix A = ToTMatrix(a);
        TVector c;
        EXPECT_FALSE(SvdLeastSquares(A, ToTVector(b), c));
        EXPECT_EQ(calls, stopAt);
        for (int32_t i = 1; i <= 5; ++i)
            EXPECT_EQ(c.GetVal(i), 0.0);
        AbortMathProc = false;
    }

    // After the reset the same system solves again.
    MathFeedBackProc = nullptr;
    TMatrix A = ToTMatrix(a);
    TVector c;
    EXPECT_TRUE(SvdLeastSquares(A, ToTVector(b), c));
}

TEST_F(GmSolver, DegenerateInputGivesNoNaN) {
    // All-zero matrix: every singular value is zero, so the smallest-norm
    // solution is zero — a success, not a division by zero.
    for (int32_t rows : {1, 3, 6, 10}) {
        TMatrix A(6, rows);
        TVector b(rows);
        b.Fill(5.0);
        TVector c;
        EXPECT_TRUE(SvdLeastSquares(A, b, c)) << rows;
        ASSERT_EQ(c.NrOfElem(), 6);
        for (int32_t i = 1; i <= 6; ++i)
            EXPECT_EQ(c.GetVal(i), 0.0);
    }
    // No unknowns, or no observations at all.
    {
        TMatrix A;
        TVector b(3), c;
        EXPECT_FALSE(SvdLeastSquares(A, b, c));
        EXPECT_EQ(c.NrOfElem(), 0);
        TMatrix B(4, 0);
        EXPECT_FALSE(SvdLeastSquares(B, b, c));
    }
    {
        TMatrix Z(3, 1);
        TVector b, c;
        EXPECT_TRUE(SvdLeastSquares(Z, b, c)); // observations missing from b count as 0
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(c.GetVal(i), 0.0);
    }
    // Non-finite input is refused rather than spread into the result.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        TMatrix A(2, 3);
        A.Fill(1.0);
        A.SetVal(1, 1, 2.0);
        TVector b(3);
        b.Fill(1.0);
        TMatrix A2 = A;
        A2.SetVal(2, 3, v);
        TVector c;
        EXPECT_FALSE(SvdLeastSquares(A2, b, c)) << v;
        EXPECT_EQ(c.GetVal(1), 0.0);
        EXPECT_EQ(c.GetVal(2), 0.0);
        TVector b2 = b;
        b2.SetVal(2, v);
        EXPECT_FALSE(SvdLeastSquares(A, b2, c)) << v;
        EXPECT_EQ(c.GetVal(1), 0.0);
    }
    // Badly scaled entries: moderate extremes solve like the scaled system;
    // at the ends of the double range the solver may give up, but it must
    // then say so and leave no NaN or infinity in c.
    {
        std::mt19937 rng(5);
        const Mat a = RandomMat(8, 4, rng);
        Vec b(8);
        for (auto& v : b)
            v = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
        const Vec x = Solve(a, b);
        const std::pair<long double, bool> scales[] = {
            {1e150L, true}, {1e-150L, true}, {1e300L, false}, {1e-300L, false}};
        for (const auto& [scale, mustSolve] : scales) {
            SCOPED_TRACE(static_cast<double>(scale));
            Mat big = a;
            for (auto& row : big)
                for (auto& e : row)
                    e *= scale;
            TMatrix A = ToTMatrix(big);
            TVector c;
            const bool ok = SvdLeastSquares(A, ToTVector(b), c);
            if (mustSolve) {
                EXPECT_TRUE(ok);
            }
            for (int32_t i = 1; i <= 4; ++i) {
                ASSERT_TRUE(std::isfinite(c.GetVal(i)));
                if (ok)
                    EXPECT_NEAR(c.GetVal(i) * static_cast<double>(scale),
                                static_cast<double>(x[static_cast<std::size_t>(i - 1)]), 1e-9);
                else
                    EXPECT_EQ(c.GetVal(i), 0.0);
            }
        }
    }
}
