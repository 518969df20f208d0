// Sine and cosine together for |x| <= π/2, inline: the projections evaluate
// one pair per point, and a library call costs a third of a UTM conversion.
// Internal to the geodesy unit (not installed).
//
// The kernels are the minimax polynomials of the freely distributable fdlibm
// (k_sin.c, k_cos.c); arguments beyond π/4 are reduced exactly by the
// two-part π/2 of its e_rem_pio2.c. Error within 1 ulp of the true values.
#pragma once

#include <cmath>

namespace cartaris::detail {

inline double KernelSin(double x, double y) noexcept {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    const double z = x * x, w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

inline double KernelCos(double x, double y) noexcept {
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const double z = x * x, w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z, v = 1.0 - hz;
    return v + (((1.0 - v) - hz) + (z * r - x * y));
}

/// s = sin x, c = cos x. Exact to 1 ulp for |x| <= π/2; other arguments
/// (and NaN) go to the standard library.
inline void SinCos(double x, double& s, double& c) noexcept {
    constexpr double pio4 = 7.85398163397448278999e-01;
    constexpr double pio2_1 = 1.57079632673412561417e+00;  // first 33 bits of π/2
    constexpr double pio2_1t = 6.07710050650619224932e-11; // π/2 - pio2_1
    const double ax = std::fabs(x);
    if (ax <= pio4) {
        s = KernelSin(x, 0.0);
        c = KernelCos(x, 0.0);
    } else if (ax <= pio2_1) {
        // π/2 - |x| as hi + lo; the first difference is exact (Sterbenz).
        const double z = pio2_1 - ax;
        const double hi = z + pio2_1t;
        const double lo = (z - hi) + pio2_1t;
        const double sa = KernelCos(hi, lo);
        s = x < 0 ? -sa : sa;
        c = KernelSin(hi, lo);
    } else {
        s = std::sin(x);
        c = std::cos(x);
    }
}

} // namespace cartaris::detail
