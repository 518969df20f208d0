#include "Nrv_geotrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace cartaris {
namespace {

// |a - b| in units in the last place of b.
double ulps(double a, double b) {
    const double ulp = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

TEST(FastSinCos, WithinOneUlpOfTheStandardLibrary) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> any(-M_PI / 2, M_PI / 2);
    double worstS = 0, worstC = 0;
    auto check = [&](double x) {
        double s, c;
        detail::SinCos(x, s, c);
        worstS = std::max(worstS, ulps(s, std::sin(x)));
        worstC = std::max(worstC, ulps(c, std::cos(x)));
    };
    for (int i = 0; i < 200000; ++i)
        check(any(rng));
    // The seams of the reduction and the ends of the range.
    for (double x : {0.0, 1e-300, 1e-8, M_PI / 4, std::nextafter(M_PI / 4, 1.0), M_PI / 2,
                     1.5707963267341256, 1.5707963267341258, -M_PI / 2, -1.0})
        check(x);
    EXPECT_LE(worstS, 1.0);
    EXPECT_LE(worstC, 1.0);
}

TEST(FastSinCos, OutsideTheFastRangeAndNaN) {
    double s, c;
    detail::SinCos(3.0, s, c);
    EXPECT_EQ(s, std::sin(3.0));
    EXPECT_EQ(c, std::cos(3.0));
    detail::SinCos(NAN, s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

} // namespace
} // namespace cartaris
