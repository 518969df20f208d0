// Transverse Mercator, UTM and UPS conversions.
//
// The series are the fixed eighth-order expansions; they are evaluated in an
// equivalent but cheaper form: the sin 2kφ sums by Clenshaw summation from one
// sine/cosine pair, the powers of cos φ and l² by Horner's scheme, and the
// per-ellipsoid coefficients once, at compile time. The results agree with
// the term-by-term evaluation to the last bit or two.
#include "Nrv_geotm.h"

#include "Nrv_geotrig.h"
#include "Nrv_univconst.h"
#include "Plt_simd.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

// The public conversions get a second build for CPUs with FMA and AVX2
// (CARTARIS_CLONES); the two builds agree to the last bit or two (fused
// multiply-adds round once where the plain build rounds twice).

namespace cartaris {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
// Reciprocals of the series' factorials: multiplying is several times cheaper
// than dividing and changes only the last bit of terms far below the result.
constexpr double r6 = 1.0 / 6.0, r24 = 1.0 / 24.0, r120 = 1.0 / 120.0, r720 = 1.0 / 720.0,
                 r5040 = 1.0 / 5040.0, r40320 = 1.0 / 40320.0;
constexpr double kDeg = 180.0 / std::numbers::pi;

// Everything the series need of one ellipsoid.
struct TTMCoeffs {
    double a, b;
    double ep2;     // second eccentricity squared e'²
    double a2b;     // a²/b: N = a2b / sqrt(1 + ν²)
    double ba2;     // b/a²: 1/N
    double alpha;   // rectifying radius
    double arc[4];  // meridian arc: β, γ, δ, ε
    double foot[4]; // footpoint latitude: β', γ', δ', ε'
};

constexpr TTMCoeffs MakeCoeffs(double a, double b) {
    TTMCoeffs k{};
    k.a = a;
    k.b = b;
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    k.ep2 = (a * a - b * b) / (b * b);
    k.a2b = a * a / b;
    k.ba2 = b / (a * a);
    k.alpha = ((a + b) / 2.0) * (1.0 + n2 / 4.0 + n4 / 64.0);
    k.arc[0] = -3.0 * n / 2.0 + 9.0 * n3 / 16.0 - 3.0 * n5 / 32.0;
    k.arc[1] = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
    k.arc[2] = -35.0 * n3 / 48.0 + 105.0 * n5 / 256.0;
    k.arc[3] = 315.0 * n4 / 512.0;
    k.foot[0] = 3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0;
    k.foot[1] = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
    k.foot[2] = 151.0 * n3 / 96.0 - 417.0 * n5 / 128.0;
    k.foot[3] = 1097.0 * n4 / 512.0;
    return k;
}

// One entry per ellipsoid plus a NaN entry that a corrupt ordinal maps to, so
// no input reads past the table.
constexpr auto MakeCoeffTable() {
    std::array<TTMCoeffs, GeoEllipsoidCount + 1> t{};
    for (int32_t i = 0; i < GeoEllipsoidCount; ++i)
        t[i] = MakeCoeffs(GeoEllipsoidData[i].a, GeoEllipsoidData[i].b);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    t[GeoEllipsoidCount] =
        TTMCoeffs{nan, nan, nan, nan, nan, nan, {nan, nan, nan, nan}, {nan, nan, nan, nan}};
    return t;
}

constexpr std::array<TTMCoeffs, GeoEllipsoidCount + 1> kCoeffs = MakeCoeffTable();

inline const TTMCoeffs& CoeffsOf(TGeoEllipsoid e) noexcept {
    return kCoeffs[e < GeoEllipsoidCount ? e : GeoEllipsoidCount];
}

// c1·sin θ + c2·sin 2θ + c3·sin 3θ + c4·sin 4θ by Clenshaw's recurrence.
inline double SinSeries(const double (&c)[4], double sinT, double cosT) noexcept {
    const double x = 2.0 * cosT;
    const double b4 = c[3];
    const double b3 = c[2] + x * b4;
    const double b2 = c[1] + x * b3 - b4;
    const double b1 = c[0] + x * b2 - b3;
    return b1 * sinT;
}

inline double ArcFromSinCos(const TTMCoeffs& k, double phi, double s, double c) noexcept {
    // sin 2φ and cos 2φ from sin φ, cos φ; (c - s)(c + s) keeps cos 2φ
    // accurate near 45°.
    return k.alpha * (phi + SinSeries(k.arc, 2.0 * s * c, (c - s) * (c + s)));
}

// The series in tan φ, multiplied out by the powers of cos φ that come with
// each power of l (u = cos²φ·l²): tᵏ·cosᵏφ = sinᵏφ, so no term needs
// tan φ and the forward mapping needs no division but the one for N.
[[gnu::always_inline]] inline void TMForward(const TTMCoeffs& k, double phi, double l, double& x,
                                             double& y) noexcept {
    double s, c;
    detail::SinCos(phi, s, c);
    const double c2 = c * c, s2 = s * s;
    const double c4 = c2 * c2, s4 = s2 * s2, s2c2 = s2 * c2;
    const double nu2 = k.ep2 * c2;
    const double N = k.a2b / std::sqrt(1.0 + nu2);
    const double L = l * l;

    // u·a3, u²·a5, u³·a7 of the easting series, without the powers of l.
    const double a3 = c2 - s2 + nu2 * c2;
    const double a5 = 5.0 * c4 - 18.0 * s2c2 + s4 + nu2 * (14.0 * c4 - 58.0 * s2c2);
    const double a7 = 61.0 * c4 * c2 - 479.0 * s2c2 * c2 + 179.0 * s4 * c2 - s4 * s2;
    x = N * c * l * (1.0 + L * (a3 * r6 + L * (a5 * r120 + L * (a7 * r5040))));

    const double b4 = c2 * (5.0 + 9.0 * nu2 + 4.0 * nu2 * nu2) - s2;
    const double b6 = 61.0 * c4 - 58.0 * s2c2 + s4 + nu2 * (270.0 * c4 - 330.0 * s2c2);
    const double b8 = 1385.0 * c4 * c2 - 3111.0 * s2c2 * c2 + 543.0 * s4 * c2 - s4 * s2;
    y = ArcFromSinCos(k, phi, s, c) +
        N * s * c * L * (0.5 + L * (b4 * r24 + L * (b6 * r720 + L * (b8 * r40320))));
}

[[gnu::always_inline]] inline void TMInverse(const TTMCoeffs& k, double x, double y, double lambda0,
                                             double& phi, double& lambda) noexcept {
    const double yp = y / k.alpha;
    const double phif = yp + SinSeries(k.foot, std::sin(2.0 * yp), std::cos(2.0 * yp));
    double sf, cf;
    detail::SinCos(phif, sf, cf);
    const double icf = 1.0 / cf;
    const double tf = sf * icf;
    const double tf2 = tf * tf, tf4 = tf2 * tf2, tf6 = tf4 * tf2;
    const double nuf2 = k.ep2 * cf * cf;
    const double nuf4 = nuf2 * nuf2;
    const double xn = x * std::sqrt(1.0 + nuf2) * k.ba2; // x / Nf
    const double u = xn * xn;

    const double p2 = -1.0 - nuf2;
    const double p3 = -1.0 - 2.0 * tf2 - nuf2;
    const double p4 =
        5.0 + 3.0 * tf2 + 6.0 * nuf2 - 6.0 * tf2 * nuf2 - 3.0 * nuf4 - 9.0 * tf2 * nuf4;
    const double p5 = 5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * nuf2 + 8.0 * tf2 * nuf2;
    const double p6 = -61.0 - 90.0 * tf2 - 45.0 * tf4 - 107.0 * nuf2 + 162.0 * tf2 * nuf2;
    const double p7 = -61.0 - 662.0 * tf2 - 1320.0 * tf4 - 720.0 * tf6;
    const double p8 = 1385.0 + 3633.0 * tf2 + 4095.0 * tf4 + 1575.0 * tf6;

    phi = phif + tf * u * (p2 * 0.5 + u * (p4 * r24 + u * (p6 * r720 + u * (p8 * r40320))));
    lambda = lambda0 + xn * icf * (1.0 + u * (p3 * r6 + u * (p5 * r120 + u * (p7 * r5040))));
}

// Zone and band of a position; zone 0 and a space outside the UTM area.
inline void UTMZone(double lat, double lon, int32_t& zone, char& letter) noexcept {
    zone = 0;
    letter = ' ';
    // Written so that NaN fails the test too.
    if (!(lat >= -80.0 && lat <= 84.0 && lon >= -180.0 && lon < 180.0))
        return;
    int32_t band = static_cast<int32_t>(lat + 80.0) / 8; // lat + 80 >= 0: truncation is floor
    if (band >= 6)
        ++band;
    if (band >= 12)
        ++band;
    if (band > 21)
        band = 21;
    letter = static_cast<char>('C' + band);
    // floor((lon + 180) / 6) without a division: the product with the rounded
    // reciprocal is off by at most one, and the exact test z·6 > w corrects it.
    const double w = lon + 180.0;
    zone = static_cast<int32_t>(w * (1.0 / 6.0));
    if (zone * 6.0 > w)
        --zone;
    ++zone;
    // A longitude a hair below 180 can round up to w = 360 exactly.
    if (zone > 60)
        zone = 60;
    if (letter == 'V' && lon >= 3.0 && lon < 12.0)
        zone = 32;
    else if (letter == 'X' && lon >= 0.0 && lon < 42.0)
        zone = static_cast<int32_t>((lon + 3.0) / 12.0) * 2 + 31;
}

inline double CentralMeridianDegrees(int32_t zone) noexcept {
    return zone >= 1 && zone <= 60 ? 6.0 * zone - 183.0 : 0.0;
}

inline double CentralMeridian(int32_t zone) noexcept {
    return CentralMeridianDegrees(zone) * kRad;
}

// UTM of latitude lat (degrees) and the longitude difference l (radians)
// from the zone's meridian, without the false northing.
[[gnu::always_inline]] inline void UTMForward(const TTMCoeffs& k, double lat, double l,
                                              double& easting, double& northing) noexcept {
    double x, y;
    TMForward(k, lat * kRad, l, x, y);
    easting = UTMScaleFactor * x + UTMFalseEasting;
    northing = UTMScaleFactor * y;
}

// Per-ellipsoid constants of the polar stereographic mapping.
struct TUPSConsts {
    double e2, e, k; // k = 0.994·a / (sqrt(1 - e²)·exp(e·artanh e))
};

TUPSConsts MakeUPSConsts(const TTMCoeffs& g) noexcept {
    const double q = g.b / g.a;
    TUPSConsts u;
    u.e2 = 1.0 - q * q;
    u.e = std::sqrt(std::fabs(u.e2));
    u.k = UPSScaleFactor * g.a / (std::sqrt(1.0 - u.e2) * std::exp(u.e * std::atanh(u.e)));
    return u;
}

// exp and artanh are not constant expressions, so this table is filled on
// first use (thread-safe static initialisation, no allocation).
const TUPSConsts& UPSConstsOf(TGeoEllipsoid ellipsoid) noexcept {
    static const std::array<TUPSConsts, GeoEllipsoidCount + 1> table = [] {
        std::array<TUPSConsts, GeoEllipsoidCount + 1> t{};
        for (int32_t i = 0; i <= GeoEllipsoidCount; ++i)
            t[i] = MakeUPSConsts(kCoeffs[i]);
        return t;
    }();
    return table[ellipsoid < GeoEllipsoidCount ? ellipsoid : GeoEllipsoidCount];
}

} // namespace

double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid) noexcept {
    return ArcFromSinCos(CoeffsOf(Ellipsoid), Phi, std::sin(Phi), std::cos(Phi));
}

double UTMCentralMeridian(int32_t Zone) noexcept {
    return CentralMeridian(Zone);
}

CARTARIS_CLONES void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid,
                                 double& x, double& y) noexcept {
    TMForward(CoeffsOf(Ellipsoid), Phi, Lambda - Lambda0, x, y);
}

CARTARIS_CLONES void TMToLatLong(double x, double y, double Lambda0, TGeoEllipsoid Ellipsoid,
                                 double& Phi, double& Lambda) noexcept {
    TMInverse(CoeffsOf(Ellipsoid), x, y, Lambda0, Phi, Lambda);
}

void GeoToUTMZone(double Latitude, double Longitude, int32_t& Zone, char& ZoneLetter) noexcept {
    UTMZone(Latitude, Longitude, Zone, ZoneLetter);
}

std::string GeoToUTMZone(double Latitude, double Longitude) {
    int32_t zone;
    char letter;
    UTMZone(Latitude, Longitude, zone, letter);
    if (zone == 0)
        return {};
    return std::to_string(zone) + letter;
}

CARTARIS_CLONES void LatLongToUTMInZone(double Latitude, double Longitude, int32_t Zone, bool South,
                                        TGeoEllipsoid Ellipsoid, double& Easting,
                                        double& Northing) noexcept {
    // The difference in degrees is exact near the meridian (0 on it, so that
    // the easting is exactly 500 km there), which the difference of two
    // rounded radians is not.
    double dl = Longitude - CentralMeridianDegrees(Zone);
    // A zone-60 map's neighbour across the antimeridian lies at 3°, not -357°.
    if (std::fabs(dl) > 180.0)
        dl = std::remainder(dl, 360.0);
    UTMForward(CoeffsOf(Ellipsoid), Latitude, dl * kRad, Easting, Northing);
    if (South)
        Northing += UTMFalseNorthingSouth;
}

CARTARIS_CLONES void LatLongToUTM(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid,
                                  int32_t& Zone, double& Easting, double& Northing) noexcept {
    char letter;
    UTMZone(Latitude, Longitude, Zone, letter);
    UTMForward(CoeffsOf(Ellipsoid), Latitude, (Longitude - CentralMeridianDegrees(Zone)) * kRad,
               Easting, Northing);
    if (Northing < 0.0)
        Northing += UTMFalseNorthingSouth;
}

CARTARIS_CLONES void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool South,
                                  TGeoEllipsoid Ellipsoid, double& Latitude,
                                  double& Longitude) noexcept {
    const double x = (Easting - UTMFalseEasting) / UTMScaleFactor;
    const double y = (South ? Northing - UTMFalseNorthingSouth : Northing) / UTMScaleFactor;
    double phi, lambda;
    TMInverse(CoeffsOf(Ellipsoid), x, y, CentralMeridian(Zone), phi, lambda);
    Latitude = phi * kDeg;
    Longitude = lambda * kDeg;
}

void LatLongToUPS(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid, double& Easting,
                  double& Northing) noexcept {
    const TUPSConsts& k = UPSConstsOf(Ellipsoid);
    const double c = (Latitude < 0.0 ? 90.0 + Latitude : 90.0 - Latitude) * kRad;
    const double T = 2.0 * std::tan(c / 2.0) * std::exp(k.e * std::atanh(k.e * std::cos(c)));
    const double rho = k.k * T;
    if (Longitude >= 180.0)
        Longitude -= 360.0;
    else if (Longitude < -180.0)
        Longitude += 360.0;
    const double lambda = Longitude * kRad;
    // The exact zeros keep the axes free of the sine/cosine residue of π.
    Easting = Longitude == -180.0 ? 0.0 : rho * std::sin(lambda);
    Northing = std::fabs(Longitude) == 90.0 ? 0.0 : rho * std::cos(lambda);
    if (Latitude >= 0.0)
        Northing = -Northing;
    Easting += UPSFalseOrigin;
    Northing += UPSFalseOrigin;
}

void UPSToLatLong(double Easting, double Northing, bool South, TGeoEllipsoid Ellipsoid,
                  double& Latitude, double& Longitude) noexcept {
    const double x = Easting - UPSFalseOrigin;
    const double y = Northing - UPSFalseOrigin;
    const TUPSConsts& k = UPSConstsOf(Ellipsoid);
    const double rho = std::sqrt(x * x + y * y);
    const double T = rho / k.k;
    double c = 2.0 * std::atan(T / 2.0);
    // Newton on 2·tan(c/2)·exp(e·artanh(e·cos c)) = T; converges in a few steps.
    const double tol = 0.1 * std::sqrt(uc_MinDouble);
    for (int i = 0; i < 6; ++i) {
        // cos c, cos(c/2) and tan(c/2) from one sine/cosine pair of c/2.
        const double sh = std::sin(c / 2.0), ch = std::cos(c / 2.0);
        const double cc = (ch - sh) * (ch + sh);
        const double E = std::exp(k.e * std::atanh(k.e * cc));
        const double F = 2.0 * (sh / ch) * E - T;
        const double dF = (1.0 - k.e2) * E / (ch * ch * (1.0 - k.e2 * cc * cc));
        const double d = -F / dF;
        c += d;
        if (std::fabs(d) < tol)
            break;
    }
    Latitude = 90.0 - c * kDeg;
    if (South)
        Latitude = -Latitude;
    Longitude = (South ? std::atan2(x, y) : std::atan2(x, -y)) * kDeg;
}

bool TMInDomain(double Phi, double Lambda, double Lambda0) noexcept {
    // The slack (6 µm on the equator) lets 6° pass however it was turned into
    // radians.
    return std::fabs(Phi) <= kPi / 2.0 &&
           std::fabs(Lambda - Lambda0) <= TMMaxLongitudeOffset + 1e-12;
}

bool TMGridInDomain(double x, double y, TGeoEllipsoid Ellipsoid) noexcept {
    const TTMCoeffs& k = CoeffsOf(Ellipsoid);
    // Generous bounds of the strip's image (its widest point, on the equator,
    // is a·artanh(sin 6°) from the meridian); they keep the series away from
    // arguments where they mean nothing.
    if (!(std::fabs(x) <= 2.0 * k.a * TMMaxLongitudeOffset && std::fabs(y) <= k.a * kPi / 2.0))
        return false;
    double phi, lambda;
    TMInverse(k, x, y, 0.0, phi, lambda);
    // Within the pole and the offset up to the 1 mm that the series may be
    // off (at the pole itself they overshoot by a rounding), measured along
    // the meridian and the parallel (a bounds their radii from above).
    if (!((std::fabs(phi) - kPi / 2.0) * k.a <= 1e-3))
        return false;
    if ((std::fabs(lambda) - TMMaxLongitudeOffset) * k.a * std::cos(phi) > 1e-3)
        return false;
    // Far outside, the inverse series can land anywhere, also within the
    // strip; projecting back exposes that.
    double x2, y2;
    TMForward(k, phi, lambda, x2, y2);
    return std::hypot(x2 - x, y2 - y) <= 2e-3;
}

namespace {

bool Within(const TGridLimits& l, double e, double n) noexcept {
    return e >= l.MinEasting && e <= l.MaxEasting && n >= l.MinNorthing && n <= l.MaxNorthing;
}

// Index of a band letter, 0 for C to 19 for X; -1 for anything else.
int BandIndex(char band) noexcept {
    if (band < 'C' || band > 'X' || band == 'I' || band == 'O')
        return -1;
    return band - 'C' - (band > 'I' ? 1 : 0) - (band > 'O' ? 1 : 0);
}

char Upper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "n", "s", "north", "south" in any case: the hemisphere, south when true.
std::optional<bool> Hemisphere(std::string_view t) noexcept {
    auto is = [t](std::string_view word) {
        if (t.size() != word.size())
            return false;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (Upper(t[i]) != word[i])
                return false;
        return true;
    };
    if (is("N") || is("NORTH"))
        return false;
    if (is("S") || is("SOUTH"))
        return true;
    return std::nullopt;
}

} // namespace

bool UTMInDomain(double Easting, double Northing, bool South, TGeoEllipsoid Ellipsoid) noexcept {
    if (!Within(UTMLimits(South), Easting, Northing))
        return false;
    const double y = South ? Northing - UTMFalseNorthingSouth : Northing;
    return TMGridInDomain((Easting - UTMFalseEasting) / UTMScaleFactor, y / UTMScaleFactor,
                          Ellipsoid);
}

bool UPSInDomain(double Easting, double Northing, bool South) noexcept {
    return Within(UPSLimits(South), Easting, Northing);
}

bool DecodeUTMZone(std::string_view Text, int32_t& Zone, bool& South, char& Band) noexcept {
    std::size_t digits = 0;
    while (digits < Text.size() && digits < 3 && Text[digits] >= '0' && Text[digits] <= '9')
        ++digits;
    if (digits > 2)
        return false;
    Zone = 0;
    for (std::size_t i = 0; i < digits; ++i)
        Zone = Zone * 10 + (Text[i] - '0');
    if (digits > 0 && (Zone < 1 || Zone > 60))
        return false;
    const std::string_view rest = Text.substr(digits);
    Band = ' ';
    if (const auto south = Hemisphere(rest)) {
        South = *south;
        return true;
    }
    // A band letter, which needs a zone: UPS has bands of its own (A, B, Y, Z).
    if (digits == 0 || rest.size() != 1 || BandIndex(Upper(rest[0])) < 0)
        return false;
    Band = Upper(rest[0]);
    South = Band < 'N';
    return true;
}

std::string EncodeUTMZone(int32_t Zone, bool South) {
    if (Zone < 0 || Zone > 60)
        return {};
    std::string s;
    if (Zone > 0) {
        s += static_cast<char>('0' + Zone / 10);
        s += static_cast<char>('0' + Zone % 10);
    }
    s += South ? 's' : 'n';
    return s;
}

bool UTMBandContains(char Band, double Latitude) noexcept {
    const int i = BandIndex(Band);
    if (i < 0)
        return false;
    const double south = -80.0 + 8.0 * i;
    const double north = i == 19 ? 84.0 : south + 8.0;
    return Latitude >= south - UTMBandTolerance && Latitude <= north + UTMBandTolerance;
}

} // namespace cartaris
