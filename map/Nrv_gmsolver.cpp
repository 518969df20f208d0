#include "Nrv_gmsolver.h"

#include "Nrv_nrvbase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cartaris {

namespace {

// Dense row-major block with 1-based (row, column) access, so the
// decomposition below reads in the usual textbook order.
class TDense {
public:
    TDense(int32_t Rows, int32_t Cols)
        : FCols(Cols), FData(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols), 0.0) {
    }
    double& operator()(int32_t Row, int32_t Col) noexcept {
        return FData[static_cast<std::size_t>(Row - 1) * static_cast<std::size_t>(FCols) +
                     static_cast<std::size_t>(Col - 1)];
    }

private:
    int32_t FCols;
    std::vector<double> FData;
};

double Sign(double a, double b) noexcept {
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// sqrt(a² + b²), scaled by the larger magnitude so that entries near the top of
// the double range do not overflow into infinity.
double Pythag(double a, double b) noexcept {
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa > absb) {
        const double r = absb / absa;
        return absa * std::sqrt(1.0 + r * r);
    }
    if (absb == 0.0)
        return 0.0;
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
}

// Golub–Reinsch decomposition of the Rows x Cols block a (Rows >= Cols) into
// U·diag(w)·Vᵀ; U replaces a. Returns false when aborted (at once) or when a
// singular value did not converge (after finishing the remaining ones).
bool Decompose(TDense& a, int32_t m, int32_t n, std::vector<double>& w, TDense& v) {
    std::vector<double> rv1(static_cast<std::size_t>(n) + 1, 0.0);
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int32_t l = 1;

    // Householder reduction to bidiagonal form.
    for (int32_t i = 1; i <= n; ++i) {
        if (!MathFeedbackStep())
            return false;
        l = i + 1;
        rv1[i] = scale * g;
        g = scale = 0.0;
        double s = 0.0;
        for (int32_t k = i; k <= m; ++k)
            scale += std::fabs(a(k, i));
        if (scale != 0.0) {
            for (int32_t k = i; k <= m; ++k) {
                a(k, i) /= scale;
                s += a(k, i) * a(k, i);
            }
            const double f = a(i, i);
            g = -Sign(std::sqrt(s), f);
            const double h = f * g - s;
            a(i, i) = f - g;
            for (int32_t j = l; j <= n; ++j) {
                double sum = 0.0;
                for (int32_t k = i; k <= m; ++k)
                    sum += a(k, i) * a(k, j);
                const double fac = sum / h;
                for (int32_t k = i; k <= m; ++k)
                    a(k, j) += fac * a(k, i);
            }
            for (int32_t k = i; k <= m; ++k)
                a(k, i) *= scale;
        }
        w[i] = scale * g;
        g = scale = s = 0.0;
        if (i != n) {
            for (int32_t k = l; k <= n; ++k)
                scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int32_t k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -Sign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int32_t k = l; k <= n; ++k)
                    rv1[k] = a(i, k) / h;
                for (int32_t j = l; j <= m; ++j) {
                    double sum = 0.0;
                    for (int32_t k = l; k <= n; ++k)
                        sum += a(j, k) * a(i, k);
                    for (int32_t k = l; k <= n; ++k)
                        a(j, k) += sum * rv1[k];
                }
                for (int32_t k = l; k <= n; ++k)
                    a(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int32_t i = n; i >= 1; --i) {
        if (!MathFeedbackStep())
            return false;
        if (i < n) {
            if (g != 0.0) {
                // Two divisions instead of one product, against underflow.
                for (int32_t j = l; j <= n; ++j)
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int32_t j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int32_t k = l; k <= n; ++k)
                        s += a(i, k) * v(k, j);
                    for (int32_t k = l; k <= n; ++k)
                        v(k, j) += s * v(k, i);
                }
            }
            for (int32_t j = l; j <= n; ++j)
                v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int32_t i = n; i >= 1; --i) {
        if (!MathFeedbackStep())
            return false;
        l = i + 1;
        g = w[i];
        for (int32_t j = l; j <= n; ++j)
            a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int32_t j = l; j <= n; ++j) {
                double s = 0.0;
                for (int32_t k = l; k <= m; ++k)
                    s += a(k, i) * a(k, j);
                const double f = (s / a(i, i)) * g;
                for (int32_t k = i; k <= m; ++k)
                    a(k, j) += f * a(k, i);
            }
            for (int32_t j = i; j <= m; ++j)
                a(j, i) *= g;
        } else {
            for (int32_t j = i; j <= m; ++j)
                a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicitly shifted QR steps.
    bool converged = true;
    const auto negligible = [anorm](double x) { return std::fabs(x) + anorm == anorm; };
    for (int32_t k = n; k >= 1; --k) {
        if (!MathFeedbackStep())
            return false;
        for (int32_t its = 1; its <= 30; ++its) {
            // Find the top l of the unreduced block ending at k. rv1[1] is
            // always 0, so the search ends at l = 1 at the latest.
            bool cancel = true;
            int32_t nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (l == 1 || negligible(rv1[l])) {
                    cancel = false;
                    break;
                }
                if (negligible(w[nm]))
                    break;
            }
            if (cancel) {
                // w[nm] is negligible: chase rv1[l] out with rotations.
                double c = 0.0, s = 1.0;
                for (int32_t i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (negligible(f))
                        break;
                    g = w[i];
                    double h = Pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int32_t j = 1; j <= m; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int32_t j = 1; j <= n; ++j)
                        v(j, k) = -v(j, k);
                }
                break;
            }
            if (its == 30)
                converged = false;
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            // Next QR transformation.
            double c = 1.0, s = 1.0;
            for (int32_t j = l; j <= nm; ++j) {
                const int32_t i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv1[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                } else {
                    c = 1.0;
                    s = 0.0;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int32_t jj = 1; jj <= n; ++jj) {
                    const double xv = v(jj, j);
                    const double zv = v(jj, i);
                    v(jj, j) = xv * c + zv * s;
                    v(jj, i) = zv * c - xv * s;
                }
                z = Pythag(f, h);
                w[j] = z;
                // A zero z leaves the rotation arbitrary; keep the last one.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int32_t jj = 1; jj <= m; ++jj) {
                    const double ya = a(jj, j);
                    const double za = a(jj, i);
                    a(jj, j) = ya * c + za * s;
                    a(jj, i) = za * c - ya * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return converged;
}

} // namespace

bool SvdLeastSquares(TMatrix& A, const TVector& b, TVector& c) {
    const int32_t n = A.NrOfColumns(); // unknowns
    const int32_t rows = A.NrOfRows(); // observations
    c.SetVecSize(n);
    if (n <= 0)
        return false;

    // With fewer observations than unknowns the decomposition needs a square
    // block: the missing rows are zero rows in a private copy, so A itself is
    // never addressed beyond its size and the result is the smallest-norm one.
    const int32_t m = std::max(rows, n);
    TDense u(m, n);
    for (int32_t j = 1; j <= rows; ++j)
        for (int32_t i = 1; i <= n; ++i) {
            const double x = A.GetVal(i, j);
            if (!std::isfinite(x))
                return false;
            u(j, i) = x;
        }
    for (int32_t j = 1; j <= rows; ++j)
        if (!std::isfinite(b.GetVal(j)))
            return false;

    std::vector<double> w(static_cast<std::size_t>(n) + 1, 0.0);
    TDense v(n, n);
    const bool ok = Decompose(u, m, n, w, v);
    for (int32_t j = 1; j <= rows; ++j)
        for (int32_t i = 1; i <= n; ++i)
            A.SetVal(i, j, u(j, i));
    if (!ok)
        return false;

    double wmax = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        wmax = std::max(wmax, w[i]);
    const double threshold = wmax * 1.0e-14;
    for (int32_t i = 1; i <= n; ++i)
        if (w[i] < threshold)
            w[i] = 0.0;

    // c = V·diag(1/w)·Uᵀ·b over the retained singular values.
    std::vector<double> t(static_cast<std::size_t>(n) + 1, 0.0);
    for (int32_t i = 1; i <= n; ++i) {
        if (w[i] == 0.0)
            continue;
        double s = 0.0;
        for (int32_t j = 1; j <= rows; ++j)
            s += u(j, i) * b.GetVal(j);
        t[i] = s / w[i];
    }
    for (int32_t j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int32_t k = 1; k <= n; ++k)
            s += v(j, k) * t[k];
        if (!std::isfinite(s)) {
            c.SetVecSize(n);
            return false;
        }
        c.SetVal(j, s);
    }
    return true;
}

} // namespace cartaris
