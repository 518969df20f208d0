#include "Nrv_gmmodels.h"

#include "Nrv_geotm.h"
#include "Nrv_gmsolver.h"
#include "Nrv_math2.h"
#include "Nrv_vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace cartaris {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;

int32_t ClampCount(int32_t n, int32_t capacity) noexcept {
    return std::clamp(n, int32_t{0}, capacity);
}

// A pixel as a model computes it, before rounding.
struct TSubPixel {
    double X = 0.0, Y = 0.0;
};

// Stores a computed pixel into x, y, rounded for integer pixels; false,
// leaving them alone, when it is not a finite number (a NaN position, or
// parameters fitted to absurd data). The conversions of both kinds share
// their formulas through these, inside the unit, where they inline.
bool StorePixel(TSubPixel p, double& x, double& y) noexcept {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y))
        return false;
    x = p.X;
    y = p.Y;
    return true;
}

bool StorePixel(TSubPixel p, int32_t& x, int32_t& y) noexcept {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y))
        return false;
    x = Rnd(p.X);
    y = Rnd(p.Y);
    return true;
}

// ---------------------------------------------------------------------------
// Centring and scaling of a fit's inputs.
//
// A design matrix in raw pixels (x² around 1e7) or raw northings (5e6) is so
// badly scaled that the decomposition loses seven digits. The fits therefore
// solve in u = (v - Mean)·Alpha with Alpha a power of two near 1/spread, and
// expand the coefficients back to the raw form afterwards. Alpha being a power
// of two keeps u and the expansion free of scaling error.

struct TAxisScale {
    double Mean = 0.0;
    double Alpha = 1.0; // 1 / scale, a power of two
    double Beta = 0.0;  // -Mean·Alpha, so u = Alpha·v + Beta
    double operator()(double v) const noexcept { return (v - Mean) * Alpha; }
};

template <class Get> TAxisScale MakeScale(int32_t n, Get get) noexcept {
    TAxisScale s;
    if (n <= 0)
        return s;
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        sum += get(i) / n; // v / n cannot overflow where the plain sum could
    double spread = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        spread = std::max(spread, std::fabs(get(i) - sum));
    if (!std::isfinite(sum) || !std::isfinite(spread))
        return s; // the solver rejects the non-finite input itself
    s.Mean = sum;
    if (spread > 0.0) {
        int e = 0;
        std::frexp(spread, &e); // spread = f·2^e, 0.5 <= f < 1
        s.Alpha = std::ldexp(1.0, -e);
    }
    s.Beta = -s.Mean * s.Alpha;
    return s;
}

// One least-squares solve of m unknowns into coef (zeros on failure).
bool Solve(TMatrix& A, const TVector& b, std::array<double, 6>& coef, int32_t m) {
    TVector c;
    coef.fill(0.0);
    if (!SvdLeastSquares(A, b, c))
        return false;
    for (int32_t i = 1; i <= m; ++i)
        coef[static_cast<std::size_t>(i - 1)] = c.GetVal(i);
    return true;
}

// Coefficients of a0 + a1·u + a2·v + a3·u² + a4·u·v + a5·v² in powers of the
// raw inputs, with u = α·x + β and v = γ·y + δ.
std::array<double, 6> ExpandQuadratic(const std::array<double, 6>& a, const TAxisScale& su,
                                      const TAxisScale& sv) noexcept {
    const double al = su.Alpha, be = su.Beta, ga = sv.Alpha, de = sv.Beta;
    std::array<double, 6> c{};
    c[0] = a[0] + a[1] * be + a[2] * de + a[3] * be * be + a[4] * be * de + a[5] * de * de;
    c[1] = a[1] * al + 2.0 * a[3] * al * be + a[4] * al * de;
    c[2] = a[2] * ga + a[4] * be * ga + 2.0 * a[5] * ga * de;
    c[3] = a[3] * al * al;
    c[4] = a[4] * al * ga;
    c[5] = a[5] * ga * ga;
    return c;
}

std::array<double, 6> ExpandLinear(const std::array<double, 6>& a, const TAxisScale& su,
                                   const TAxisScale& sv) noexcept {
    return {a[0] + a[1] * su.Beta + a[2] * sv.Beta, a[1] * su.Alpha, a[2] * sv.Alpha, 0, 0, 0};
}

// Fits two outputs over one design in scaled coordinates (rows from In1, In2),
// first output into Out[Base1..], second into Out[Base2..]. Degree 2 gives the
// six biquadratic terms, degree 1 the three affine ones. A solve that fails
// leaves its terms at 0 (the caller zeroed them).
template <class Pars, class In1, class In2, class Obs1, class Obs2>
void FitPair(int32_t n, int32_t degree, In1 in1, In2 in2, Obs1 obs1, Obs2 obs2, Pars& Out,
             int32_t Base1, int32_t Base2) {
    const int32_t m = degree == 2 ? 6 : 3;
    const TAxisScale su = MakeScale(n, in1);
    const TAxisScale sv = MakeScale(n, in2);
    TMatrix A(m, n);
    for (int32_t i = 1; i <= n; ++i) {
        const double u = su(in1(i)), v = sv(in2(i));
        A.SetVal(1, i, 1.0);
        A.SetVal(2, i, u);
        A.SetVal(3, i, v);
        if (degree == 2) {
            A.SetVal(4, i, u * u);
            A.SetVal(5, i, u * v);
            A.SetVal(6, i, v * v);
        }
    }
    TMatrix A2 = A;
    TVector b1(n), b2(n);
    for (int32_t i = 1; i <= n; ++i) {
        b1.SetVal(i, obs1(i));
        b2.SetVal(i, obs2(i));
    }
    std::array<double, 6> a{};
    const auto store = [&](int32_t base) {
        const std::array<double, 6> c =
            degree == 2 ? ExpandQuadratic(a, su, sv) : ExpandLinear(a, su, sv);
        // Inputs near the double range can overflow in the expansion; such a
        // fit counts as failed rather than handing infinities to the conversions.
        for (double v : c)
            if (!std::isfinite(v))
                return;
        for (int32_t k = 0; k < m; ++k)
            Out[base + k] = c[static_cast<std::size_t>(k)];
    };
    if (Solve(A, b1, a, m))
        store(Base1);
    if (Solve(A2, b2, a, m))
        store(Base2);
}

// ---------------------------------------------------------------------------
// Parabolic model helpers

struct TNearest {
    int32_t Best = 0, Second = 0;
    double DBest = 1e20, DSecond = 1e20;
    // Strict comparisons: an earlier row keeps its place on a tie.
    void Offer(int32_t row, double d) noexcept {
        if (d < DBest) {
            Second = Best;
            DSecond = DBest;
            Best = row;
            DBest = d;
        } else if (d < DSecond) {
            Second = row;
            DSecond = d;
        }
    }
    bool Found() const noexcept { return Best != 0 && Second != 0; }
};

double LineAt(const TMatrix& G, int32_t row, double t) noexcept {
    return G.GetVal(3, row) + G.GetVal(4, row) * t + G.GetVal(5, row) * t * t;
}

// Shared by latitude (Kind 1, lines give rows over columns) and longitude
// (Kind 0, lines give columns over rows): Along is the argument of the line's
// parabola, Across the coordinate it is compared with.
double ParabolicValue(const TMatrix& G, double Kind, double Along, double Across,
                      bool& valid) noexcept {
    valid = false;
    const int32_t rows = G.NrOfRows();
    int32_t parallels = 0, meridians = 0;
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t k = Rnd(G.GetVal(1, r));
        parallels += k == 1;
        meridians += k == 0;
    }
    if (parallels < 2 || meridians < 2)
        return 0.0;
    TNearest n;
    for (int32_t r = 1; r <= rows; ++r)
        if (G.GetVal(1, r) == Kind)
            n.Offer(r, std::fabs(Across - LineAt(G, r, Along)));
    if (!n.Found())
        return 0.0;
    const double pB = LineAt(G, n.Best, Along);
    const double pS = LineAt(G, n.Second, Along);
    const double vB = G.GetVal(2, n.Best);
    const double vS = G.GetVal(2, n.Second);
    const double denom = pB - pS;
    if (denom == 0.0)
        return 0.0; // the two lines meet here: no interpolation possible
    const double v = vS + (vB - vS) * (Across - pS) / denom;
    if (!std::isfinite(v))
        return 0.0;
    valid = true;
    return v;
}

// ---------------------------------------------------------------------------
// Conic helpers

// Least-squares line through (X[k], Y[k]), k < n, as TCurveFit::CalcLinFit
// gives it: non-finite pairs are skipped, and with fewer than two distinct
// abscissae the slope is 0 and the intercept the mean ordinate (0 without
// pairs). Centred sums keep it accurate for abscissae far from 0 (an apex
// a million pixels away).
void LineFit(const double* X, const double* Y, int32_t n, double& K, double& D) noexcept {
    int32_t m = 0;
    double mx = 0.0, my = 0.0;
    for (int32_t k = 0; k < n; ++k)
        if (std::isfinite(X[k]) && std::isfinite(Y[k])) {
            mx += X[k];
            my += Y[k];
            ++m;
        }
    K = 0.0;
    D = 0.0;
    if (m == 0)
        return;
    mx /= m;
    my /= m;
    double sxx = 0.0, sxy = 0.0;
    for (int32_t k = 0; k < n; ++k)
        if (std::isfinite(X[k]) && std::isfinite(Y[k])) {
            const double dx = X[k] - mx;
            sxx += dx * dx;
            sxy += dx * (Y[k] - my);
        }
    D = my;
    if (!(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy))
        return;
    const double k = sxy / sxx;
    const double d = my - k * mx;
    if (std::isfinite(k) && std::isfinite(d)) {
        K = k;
        D = d;
    }
}

struct TConicQuads {
    int32_t N = 0;
    std::array<double, gmMaxCalQuads> X{}, Y{}, Lat{}, Lon{};
};

struct TApexFit {
    double Kr = 0, Dr = 0, Kt = 0, Dt = 0, EPhi = 0, ELam = 0;
};

TApexFit FitApex(const TConicQuads& q, double ax, double ay) noexcept {
    TApexFit f;
    std::array<double, gmMaxCalQuads> r, th, lon;
    for (int32_t k = 0; k < q.N; ++k) {
        const double dx = q.X[k] - ax, dy = q.Y[k] - ay;
        r[k] = std::sqrt(dx * dx + dy * dy);
    }
    LineFit(r.data(), q.Lat.data(), q.N, f.Kr, f.Dr);
    double s = 0.0;
    for (int32_t k = 0; k < q.N; ++k) {
        const double e = q.Lat[k] - f.Kr * r[k] - f.Dr;
        s += e * e;
    }
    f.EPhi = std::sqrt(s / q.N);
    // Quads on the apex row have no angle; they still count in the divisor.
    int32_t m = 0;
    for (int32_t k = 0; k < q.N; ++k)
        if (q.Y[k] != ay) {
            th[m] = std::atan((q.X[k] - ax) / (q.Y[k] - ay));
            lon[m] = q.Lon[k];
            ++m;
        }
    LineFit(th.data(), lon.data(), m, f.Kt, f.Dt);
    s = 0.0;
    for (int32_t k = 0; k < m; ++k) {
        const double e = lon[k] - f.Kt * th[k] - f.Dt;
        s += e * e;
    }
    f.ELam = std::sqrt(s / q.N);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------
// Fits

TLineParabola FitCalibLine(const TCalibLine& Line) {
    const int32_t points = ClampCount(Line.NumPoints, gmMaxLinePoints);
    TLineParabola k;
    if (points == 0)
        return k;
    const bool parallel = Line.LineType == gtlParallel;
    TCurveFit fit;
    for (int32_t p = 1; p <= points; ++p) {
        const TPoint& pt = Line.CalPoints[p];
        if (parallel)
            fit.EnterStatValue(pt.X, pt.Y);
        else
            fit.EnterStatValue(pt.Y, pt.X);
    }
    double q = 0;
    fit.CalcParabolFit(k.K0, k.K1, k.K2, q);
    return k;
}

bool FitGratMat(const TCalibData& Cal, TMatrix& GratMat) {
    const int32_t lines = ClampCount(Cal.NumCalLines, gmMaxCalLines);
    GratMat.Resize(5, lines);
    int32_t parallels = 0, meridians = 0;
    for (int32_t r = 1; r <= lines; ++r) {
        const TCalibLine& line = Cal.CalLines[r];
        const bool parallel = line.LineType == gtlParallel;
        GratMat.SetVal(1, r, parallel ? 1.0 : 0.0);
        GratMat.SetVal(2, r, line.LineValue);
        if (ClampCount(line.NumPoints, gmMaxLinePoints) < 3)
            continue;
        const TLineParabola k = FitCalibLine(line);
        GratMat.SetVal(3, r, k.K0);
        GratMat.SetVal(4, r, k.K1);
        GratMat.SetVal(5, r, k.K2);
        ++(parallel ? parallels : meridians);
    }
    if (parallels >= 2 && meridians >= 2)
        return true;
    GratMat.Resize(5, 1);
    GratMat.Fill(0.0);
    return false;
}

namespace {

// Both directions of a polynomial fit of the quads, each fitted on its own:
// pixels to (G1, G2) into PLSP, (G1, G2) to pixels into SPPL. Degree 2 gives
// the biquadratic blocks, degree 1 the affine ones.
template <int32_t Degree, class Pars>
void FitBothWays(const TCalibData& Cal, Pars& PLSP, Pars& SPPL) {
    PLSP = {};
    SPPL = {};
    const int32_t n = ClampCount(Cal.NumCalQuads, gmMaxCalQuads);
    if (n == 0)
        return;
    const auto& q = Cal.CalQuads;
    const auto px = [&q](int32_t i) { return double(q[i].MapX); };
    const auto py = [&q](int32_t i) { return double(q[i].MapY); };
    const auto g1 = [&q](int32_t i) { return q[i].Latitude; };
    const auto g2 = [&q](int32_t i) { return q[i].Longitude; };
    constexpr int32_t secondBase = Degree == 2 ? 7 : 4;
    FitPair(n, Degree, px, py, g1, g2, PLSP, 1, secondBase);
    FitPair(n, Degree, g1, g2, px, py, SPPL, 1, secondBase);
}

} // namespace

void FitBiquadratic(const TCalibData& Cal, TBiquadPars& PLSP, TBiquadPars& SPPL) {
    FitBothWays<2>(Cal, PLSP, SPPL);
}

void FitEquiRect(const TCalibData& Cal, TEquRectPars& PLSP, TEquRectPars& SPPL) {
    FitBothWays<1>(Cal, PLSP, SPPL);
}

void FitMillerCyl(const TCalibData& Cal, TMillerPars& Par) {
    const int32_t n = ClampCount(Cal.NumCalQuads, gmMaxCalQuads);
    if (n < 3)
        return;
    TCurveFit fit;
    double k = 0, d = 0, q = 0;
    fit.Init();
    for (int32_t i = 1; i <= n; ++i)
        fit.EnterStatValue(Cal.CalQuads[i].Longitude * kDegToRad, Cal.CalQuads[i].MapX);
    fit.CalcLinFit(k, d, q);
    Par[3] = k;
    Par[4] = d;
    fit.Init();
    for (int32_t i = 1; i <= n; ++i)
        fit.EnterStatValue(std::log(std::tan(0.4 * Cal.CalQuads[i].Latitude * kDegToRad + kPi / 4)),
                           Cal.CalQuads[i].MapY);
    fit.CalcLinFit(k, d, q);
    Par[1] = k;
    Par[2] = d;
}

namespace {

// Rank of the design matrix of an affine (Degree 1: 1, u, v) or biquadratic
// (Degree 2: also u², u·v, v²) fit over n points, in the centred and scaled
// coordinates the fits solve in, where every entry lies within ±1: Gaussian
// elimination with complete pivoting, pivots below 1e-9 counting as zero.
template <class In1, class In2> int32_t DesignRank(int32_t n, int32_t Degree, In1 in1, In2 in2) {
    const int32_t m = Degree == 2 ? 6 : 3;
    const TAxisScale su = MakeScale(n, in1);
    const TAxisScale sv = MakeScale(n, in2);
    std::vector<std::array<double, 6>> a(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double u = su(in1(i + 1)), v = sv(in2(i + 1));
        a[static_cast<std::size_t>(i)] = {1.0, u, v, u * u, u * v, v * v};
    }
    int32_t rank = 0;
    for (int32_t k = 0; k < m && k < n; ++k) {
        std::size_t pr = 0, pc = 0;
        double pivot = 0.0;
        for (std::size_t r = static_cast<std::size_t>(k); r < a.size(); ++r)
            for (std::size_t c = static_cast<std::size_t>(k); c < static_cast<std::size_t>(m); ++c)
                if (std::fabs(a[r][c]) > pivot) {
                    pivot = std::fabs(a[r][c]);
                    pr = r;
                    pc = c;
                }
        if (!(pivot > 1e-9))
            break;
        const auto kk = static_cast<std::size_t>(k);
        std::swap(a[kk], a[pr]);
        for (auto& row : a)
            std::swap(row[kk], row[pc]);
        for (std::size_t r = kk + 1; r < a.size(); ++r) {
            const double f = a[r][kk] / a[kk][kk];
            for (std::size_t c = kk; c < static_cast<std::size_t>(m); ++c)
                a[r][c] -= f * a[kk][c];
        }
        ++rank;
    }
    return rank;
}

// How many of the n points differ from every point before them.
template <class Same> int32_t CountDistinct(int32_t n, Same same) {
    int32_t count = 0;
    for (int32_t i = 1; i <= n; ++i) {
        bool seen = false;
        for (int32_t j = 1; j < i && !seen; ++j)
            seen = same(i, j);
        count += !seen;
    }
    return count;
}

template <class Get> bool AllEqual(int32_t n, Get get) {
    for (int32_t i = 2; i <= n; ++i)
        if (get(i) != get(1))
            return false;
    return true;
}

std::string ParabolicShortfall(const TCalibData& Cal) {
    int32_t parallels = 0, meridians = 0;
    for (int32_t r = 1; r <= ClampCount(Cal.NumCalLines, gmMaxCalLines); ++r) {
        const TCalibLine& line = Cal.CalLines[r];
        const bool parallel = line.LineType == gtlParallel;
        // A parabola through points of one column (one row for a meridian)
        // is not determined.
        const int32_t distinct =
            CountDistinct(ClampCount(line.NumPoints, gmMaxLinePoints), [&](int32_t i, int32_t j) {
                const TPoint &p = line.CalPoints[i], &q = line.CalPoints[j];
                return parallel ? p.X == q.X : p.Y == q.Y;
            });
        if (distinct >= 3)
            ++(parallel ? parallels : meridians);
    }
    if (parallels >= 2 && meridians >= 2)
        return {};
    return "needs two parallels and two meridians with three points each (at three different "
           "columns on a parallel, rows on a meridian), has " +
           std::to_string(parallels) + " and " + std::to_string(meridians);
}

} // namespace

std::string CalibDataShortfall(const TCalibData& Cal, TCalibModel Model) {
    if (Model == cmParabolicIp)
        return ParabolicShortfall(Cal);
    if (Model > cmUTM)
        return "no calibration model is selected";
    const int32_t n = ClampCount(Cal.NumCalQuads, gmMaxCalQuads);
    const auto& q = Cal.CalQuads;
    for (int32_t i = 1; i <= n; ++i)
        if (!std::isfinite(q[i].Latitude) || !std::isfinite(q[i].Longitude))
            return "control point " + std::to_string(i) + " is not a finite position";

    const int32_t needed = Model == cmBiquadraticPn ? 6 : 3;
    const int32_t distinct =
        std::min(CountDistinct(n,
                               [&q](int32_t i, int32_t j) {
                                   return q[i].MapX == q[j].MapX && q[i].MapY == q[j].MapY;
                               }),
                 CountDistinct(n, [&q](int32_t i, int32_t j) {
                     return q[i].Latitude == q[j].Latitude && q[i].Longitude == q[j].Longitude;
                 }));
    if (distinct < needed)
        return "needs at least " + std::to_string(needed) + " distinct control points (different " +
               "pixels and different positions), has " + std::to_string(distinct);

    const auto px = [&q](int32_t i) { return double(q[i].MapX); };
    const auto py = [&q](int32_t i) { return double(q[i].MapY); };
    const auto g1 = [&q](int32_t i) { return q[i].Latitude; };
    const auto g2 = [&q](int32_t i) { return q[i].Longitude; };
    const bool pixelsOnALine = DesignRank(n, 1, px, py) < 3;
    const bool positionsOnALine = DesignRank(n, 1, g1, g2) < 3;
    switch (Model) {
    case cmMillerCylindrical:
        if (AllEqual(n, g1))
            return "all control points have the same latitude";
        if (AllEqual(n, g2))
            return "all control points have the same longitude";
        if (AllEqual(n, py))
            return "all control points lie on the same pixel row";
        if (AllEqual(n, px))
            return "all control points lie on the same pixel column";
        return {};
    case cmConicConformal:
        if (pixelsOnALine)
            return "the control points' pixels lie on one straight line";
        if (AllEqual(n, g1))
            return "all control points have the same latitude";
        if (AllEqual(n, g2))
            return "all control points have the same longitude";
        return {};
    default:
        break;
    }
    if (pixelsOnALine)
        return "the control points' pixels lie on one straight line";
    if (positionsOnALine)
        return "the control points' positions lie on one straight line";
    if (Model == cmBiquadraticPn) {
        if (DesignRank(n, 2, px, py) < 6)
            return "the control points' pixels lie on one conic curve (such as two rows, two "
                   "columns or a circle)";
        if (DesignRank(n, 2, g1, g2) < 6)
            return "the control points' positions lie on one conic curve (such as two parallels, "
                   "two meridians or a circle)";
    }
    return {};
}

void FitConic(const TCalibData& Cal, int32_t ImgW, int32_t ImgH, TConicPars& Par) {
    TConicQuads q;
    q.N = ClampCount(Cal.NumCalQuads, gmMaxCalQuads);
    if (q.N < 3) {
        Par = {};
        return;
    }
    int64_t minX = ImgW, minY = ImgH, maxX = 0, maxY = 0;
    for (int32_t k = 0; k < q.N; ++k) {
        const TCalQuad& c = Cal.CalQuads[k + 1];
        q.X[k] = c.MapX;
        q.Y[k] = c.MapY;
        q.Lat[k] = c.Latitude;
        q.Lon[k] = c.Longitude;
        minX = std::min<int64_t>(minX, c.MapX);
        minY = std::min<int64_t>(minY, c.MapY);
        maxX = std::max<int64_t>(maxX, c.MapX);
        maxY = std::max<int64_t>(maxY, c.MapY);
    }
    // 64-bit sums: two int32 pixel coordinates cannot overflow; / truncates
    // toward zero like the integer division the search is defined with.
    int32_t cx = static_cast<int32_t>((maxX + minX) / 2);
    int32_t cy = static_cast<int32_t>((maxY + minY) / 2);
    double best = 1e10;
    std::array<double, 6> kept = {double(cx), double(cy), 0, 0, 0, 0};
    for (int32_t step = 1000000; step > 0; step /= 2) {
        for (int32_t i = -2; i <= 2; ++i)
            for (int32_t j = -2; j <= 2; ++j) {
                const double ax = double(i) * step + cx;
                const double ay = double(j) * step + cy;
                const TApexFit f = FitApex(q, ax, ay);
                const double err = f.EPhi * f.EPhi + f.ELam * f.ELam;
                if (err < best) {
                    best = err;
                    kept = {ax, ay, f.Kr, f.Dr, f.Kt, f.Dt};
                }
            }
        cx = Rnd(kept[0]);
        cy = Rnd(kept[1]);
    }
    for (int32_t k = 1; k <= 6; ++k)
        Par[k] = kept[static_cast<std::size_t>(k - 1)];
}

// ---------------------------------------------------------------------------
// Conversions

double ParabolicLatitude(const TMatrix& GratMat, int32_t x, int32_t y, bool& valid) noexcept {
    return ParabolicValue(GratMat, 1.0, x, y, valid);
}

double ParabolicLongitude(const TMatrix& GratMat, int32_t x, int32_t y, bool& valid) noexcept {
    return ParabolicValue(GratMat, 0.0, y, x, valid);
}

namespace {

enum class TIteration { None, Diverged, Done };

// The parabolic model's intersection of the interpolated parallel and
// meridian, as ParabolicPixel documents it; fx, fy are set unless None.
TIteration ParabolicIntersection(const TMatrix& G, double Lat, double Long, double& fx,
                                 double& fy) noexcept {
    const int32_t rows = G.NrOfRows();
    if (rows < 4)
        return TIteration::None;
    TNearest mer, par;
    for (int32_t r = 1; r <= rows; ++r) {
        const double kind = G.GetVal(1, r);
        if (kind == 0.0)
            mer.Offer(r, std::fabs(Long - G.GetVal(2, r)));
        else if (kind == 1.0)
            par.Offer(r, std::fabs(Lat - G.GetVal(2, r)));
    }
    if (!mer.Found() || !par.Found())
        return TIteration::None;
    const auto interpolate = [&G](const TNearest& n, double value, double out[3]) {
        const double vB = G.GetVal(2, n.Best), vS = G.GetVal(2, n.Second);
        if (vB == vS)
            return false;
        for (int32_t k = 3; k <= 5; ++k) {
            const double gB = G.GetVal(k, n.Best), gS = G.GetVal(k, n.Second);
            out[k - 3] = (gB - gS) * (value - vS) / (vB - vS) + gS;
        }
        return true;
    };
    double p[3], m[3];
    if (!interpolate(par, Lat, p) || !interpolate(mer, Long, m))
        return TIteration::None;
    double x = 500.0, y = 0.0;
    bool diverged = false;
    for (int32_t round = 1; round <= 15; ++round) {
        y = p[0] + p[1] * x + p[2] * x * x;
        x = m[0] + m[1] * y + m[2] * y * y;
        if (std::fabs(x) > 50000.0 && std::fabs(y) > 50000.0) {
            diverged = true;
            break;
        }
    }
    // NaN escapes the divergence test above; such an iteration has no pixel.
    if (!std::isfinite(x) || !std::isfinite(y))
        return TIteration::None;
    fx = x;
    fy = y;
    return diverged ? TIteration::Diverged : TIteration::Done;
}

} // namespace

bool ParabolicPixel(const TMatrix& GratMat, double Lat, double Long, int32_t& x,
                    int32_t& y) noexcept {
    double fx = 0.0, fy = 0.0;
    const TIteration it = ParabolicIntersection(GratMat, Lat, Long, fx, fy);
    if (it == TIteration::None)
        return false;
    x = Rnd(fx);
    y = Rnd(fy);
    return it == TIteration::Done;
}

bool ParabolicSubPixel(const TMatrix& GratMat, double Lat, double Long, double& x,
                       double& y) noexcept {
    double fx = 0.0, fy = 0.0;
    if (ParabolicIntersection(GratMat, Lat, Long, fx, fy) != TIteration::Done)
        return false;
    x = fx;
    y = fy;
    return true;
}

double BiquadLatitude(const TBiquadPars& PLSP, int32_t x, int32_t y) noexcept {
    const double X = x, Y = y;
    return PLSP[1] + PLSP[2] * X + PLSP[3] * Y + PLSP[4] * X * X + PLSP[5] * X * Y +
           PLSP[6] * Y * Y;
}

double BiquadLongitude(const TBiquadPars& PLSP, int32_t x, int32_t y) noexcept {
    const double X = x, Y = y;
    return PLSP[7] + PLSP[8] * X + PLSP[9] * Y + PLSP[10] * X * X + PLSP[11] * X * Y +
           PLSP[12] * Y * Y;
}

namespace {

TSubPixel BiquadAt(const TBiquadPars& SPPL, double Lat, double Long) noexcept {
    const double f = Lat, l = Long;
    return {SPPL[1] + SPPL[2] * f + SPPL[3] * l + SPPL[4] * f * f + SPPL[5] * f * l +
                SPPL[6] * l * l,
            SPPL[7] + SPPL[8] * f + SPPL[9] * l + SPPL[10] * f * f + SPPL[11] * f * l +
                SPPL[12] * l * l};
}

TSubPixel AffineAt(const TEquRectPars& SPPL, double G1, double G2) noexcept {
    return {SPPL[1] + SPPL[2] * G1 + SPPL[3] * G2, SPPL[4] + SPPL[5] * G1 + SPPL[6] * G2};
}

TSubPixel MillerAt(const TMillerPars& Par, double Lat, double Long) noexcept {
    return {Long / 180.0 * kPi * Par[3] + Par[4],
            std::log(std::tan(Lat / 180.0 * kPi * 0.4 + kPi / 4)) * Par[1] + Par[2]};
}

// In the map's zone and hemisphere (see UTMLatLongToPixel); NaN, which
// StorePixel refuses, where there is no pixel.
TSubPixel UTMAt(const TEquRectPars& SPPL, double Lat, double Long, int32_t Zone, bool South,
                TGeoEllipsoid Ellipsoid) noexcept {
    double l = Long - UTMCentralMeridian(Zone) / kDegToRad;
    if (std::fabs(l) > 180.0)
        l = std::remainder(l, 360.0);
    if (Zone < 1 || Zone > 60 || !(std::fabs(Lat) <= 90.0 && std::fabs(l) < 90.0)) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    double e = 0.0, n = 0.0;
    LatLongToUTMInZone(Lat, Long, Zone, South, Ellipsoid, e, n);
    return AffineAt(SPPL, n, e);
}

} // namespace

bool BiquadPixel(const TBiquadPars& SPPL, double Lat, double Long, int32_t& x,
                 int32_t& y) noexcept {
    return StorePixel(BiquadAt(SPPL, Lat, Long), x, y);
}

bool BiquadSubPixel(const TBiquadPars& SPPL, double Lat, double Long, double& x,
                    double& y) noexcept {
    return StorePixel(BiquadAt(SPPL, Lat, Long), x, y);
}

double AffineG1(const TEquRectPars& PLSP, int32_t x, int32_t y) noexcept {
    return PLSP[1] + PLSP[2] * x + PLSP[3] * y;
}

double AffineG2(const TEquRectPars& PLSP, int32_t x, int32_t y) noexcept {
    return PLSP[4] + PLSP[5] * x + PLSP[6] * y;
}

bool AffinePixel(const TEquRectPars& SPPL, double G1, double G2, int32_t& x, int32_t& y) noexcept {
    return StorePixel(AffineAt(SPPL, G1, G2), x, y);
}

bool AffineSubPixel(const TEquRectPars& SPPL, double G1, double G2, double& x, double& y) noexcept {
    return StorePixel(AffineAt(SPPL, G1, G2), x, y);
}

double MillerLatitude(const TMillerPars& Par, int32_t y, bool& valid) noexcept {
    valid = false;
    if (Par[1] == 0.0)
        return 0.0;
    const double lat = (std::atan(std::exp((y - Par[2]) / Par[1])) - kPi / 4) * (450.0 / kPi);
    if (!std::isfinite(lat))
        return 0.0;
    valid = true;
    return lat;
}

double MillerLongitude(const TMillerPars& Par, int32_t x, bool& valid) noexcept {
    valid = false;
    if (Par[3] == 0.0)
        return 0.0;
    const double lon = ((x - Par[4]) / Par[3]) / kPi * 180.0;
    if (!std::isfinite(lon))
        return 0.0;
    valid = true;
    return lon;
}

bool MillerPixel(const TMillerPars& Par, double Lat, double Long, int32_t& x, int32_t& y) noexcept {
    return StorePixel(MillerAt(Par, Lat, Long), x, y);
}

bool MillerSubPixel(const TMillerPars& Par, double Lat, double Long, double& x,
                    double& y) noexcept {
    return StorePixel(MillerAt(Par, Lat, Long), x, y);
}

namespace {

// Whether a pixel dy rows from the apex lies on the side the conic model
// describes (see ConicLatitude): below the apex when kr < 0, above it when
// kr > 0. Strictly the other side is excluded; the apex row itself is not.
bool ConicFarSide(const TConicPars& Par, double dy) noexcept {
    return Par[3] < 0.0 ? dy < 0.0 : Par[3] > 0.0 && dy > 0.0;
}

// The inverse of the conic model up to the choice of x: the tangent t of the
// angle and the unrounded row fy of the position; false where no pixel has
// the position. x is then t·(y - ay) + ax, with y rounded or not.
bool ConicRowAndSlope(const TConicPars& Par, double Lat, double Long, double& t,
                      double& fy) noexcept {
    if (Par[3] == 0.0 || Par[5] == 0.0)
        return false;
    // The forward angle is an arctangent: its range is the open ±90°. The
    // tangent would fold any other angle into it, onto a pixel with another
    // longitude.
    const double theta = (Long - Par[6]) / Par[5];
    if (!(std::fabs(theta) < kPi / 2))
        return false;
    // A distance from the apex is never negative: a latitude beyond the
    // apex's would land on the far side, where the forward formulas give
    // other positions.
    const double r = (Lat - Par[4]) / Par[3];
    if (!(r >= 0.0))
        return false;
    t = std::tan(theta);
    const double s = std::sqrt(t * t + 1.0);
    fy = Par[3] < 0.0 ? Par[2] + r / s : Par[2] - r / s;
    return std::isfinite(fy);
}

} // namespace

double ConicLatitude(const TConicPars& Par, int32_t x, int32_t y, bool& valid) noexcept {
    valid = false;
    const double dx = x - Par[1], dy = y - Par[2];
    if (ConicFarSide(Par, dy))
        return 0.0;
    const double lat = Par[3] * std::sqrt(dx * dx + dy * dy) + Par[4];
    valid = std::isfinite(lat);
    return valid ? lat : 0.0;
}

double ConicLongitude(const TConicPars& Par, int32_t x, int32_t y, bool& valid) noexcept {
    valid = false;
    const double dy = y - Par[2];
    if (dy == 0.0 || ConicFarSide(Par, dy))
        return 0.0; // the apex row: the angle is undefined
    const double lon = Par[5] * std::atan((x - Par[1]) / dy) + Par[6];
    if (!std::isfinite(lon))
        return 0.0;
    valid = true;
    return lon;
}

bool ConicPixel(const TConicPars& Par, double Lat, double Long, int32_t& x, int32_t& y) noexcept {
    x = 0;
    y = 0;
    double t = 0.0, fy = 0.0;
    if (!ConicRowAndSlope(Par, Lat, Long, t, fy))
        return false;
    const int32_t ry = Rnd(fy);
    const double fx = t * (ry - Par[2]) + Par[1];
    if (!std::isfinite(fx))
        return false;
    y = ry;
    x = Rnd(fx);
    return true;
}

bool ConicSubPixel(const TConicPars& Par, double Lat, double Long, double& x, double& y) noexcept {
    double t = 0.0, fy = 0.0;
    return ConicRowAndSlope(Par, Lat, Long, t, fy) &&
           StorePixel({t * (fy - Par[2]) + Par[1], fy}, x, y);
}

void UTMPixelToLatLong(const TEquRectPars& PLSP, int32_t x, int32_t y, int32_t Zone, bool South,
                       TGeoEllipsoid Ellipsoid, double& Lat, double& Long, bool& valid) noexcept {
    Lat = 0.0;
    Long = 0.0;
    valid = false;
    if (Zone < 1 || Zone > 60)
        return;
    const double n = AffineG1(PLSP, x, y);
    const double e = AffineG2(PLSP, x, y);
    if (!std::isfinite(n) || !std::isfinite(e))
        return;
    double lat = 0.0, lon = 0.0;
    UTMToLatLong(e, n, Zone, South, Ellipsoid, lat, lon);
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return;
    Lat = lat;
    Long = lon;
    valid = true;
}

bool UTMLatLongToPixel(const TEquRectPars& SPPL, double Lat, double Long, int32_t Zone, bool South,
                       TGeoEllipsoid Ellipsoid, int32_t& x, int32_t& y) noexcept {
    return StorePixel(UTMAt(SPPL, Lat, Long, Zone, South, Ellipsoid), x, y);
}

bool UTMLatLongToSubPixel(const TEquRectPars& SPPL, double Lat, double Long, int32_t Zone,
                          bool South, TGeoEllipsoid Ellipsoid, double& x, double& y) noexcept {
    return StorePixel(UTMAt(SPPL, Lat, Long, Zone, South, Ellipsoid), x, y);
}

bool UTMRowFromNorthing(const TEquRectPars& SPPL, double Northing, int32_t x,
                        int32_t& Row) noexcept {
    if (SPPL[3] == 0.0)
        return false;
    const double e = (x - SPPL[1] - SPPL[2] * Northing) / SPPL[3];
    const double row = SPPL[4] + SPPL[5] * Northing + SPPL[6] * e;
    if (!std::isfinite(row))
        return false;
    Row = Rnd(row);
    return true;
}

bool UTMColumnFromEasting(const TEquRectPars& SPPL, double Easting, int32_t y,
                          int32_t& Column) noexcept {
    if (SPPL[5] == 0.0)
        return false;
    const double n = (y - SPPL[4] - SPPL[6] * Easting) / SPPL[5];
    const double col = SPPL[1] + SPPL[2] * n + SPPL[3] * Easting;
    if (!std::isfinite(col))
        return false;
    Column = Rnd(col);
    return true;
}

} // namespace cartaris
