#include "Nrv_geodatum.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace cartaris {

// Defined in the generated Nrv_datumtable.cpp; internal to the unit.
extern const std::array<TDatumData, DatumCount> DatumData;

namespace {

constexpr double DegToRad = std::numbers::pi / 180;
constexpr double RadToDeg = 180 / std::numbers::pi;
constexpr double ArcSecToRad = std::numbers::pi / 180 / 3600;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct TShape {
    double a;  // semi-major axis
    double e2; // first eccentricity squared
    double f;  // flattening; 0 for the spheres
};

// An ordinal outside the enumeration (a corrupt record) must not read past the
// table: it yields NaN and so NaN results.
TShape ShapeOf(TGeoEllipsoid Ellipsoid) noexcept {
    if (Ellipsoid >= GeoEllipsoidCount)
        return {NaN, NaN, NaN};
    const double rf = RecipFlattening(Ellipsoid);
    return {GeoEllipsoidData[Ellipsoid].a, GeoEllEccSquared(Ellipsoid), rf == 0 ? 0 : 1 / rf};
}

void ToCartesian(double Latitude, double Longitude, double Height, const TShape& s, double& X,
                 double& Y, double& Z) noexcept {
    // Longitudes beyond ±90° are taken from the opposite meridian: that
    // subtraction is exact, and the smaller angle keeps the rounding of the
    // conversion to radians below a nanometre near ±180°.
    double lon = Longitude;
    double side = 1;
    if (std::fabs(lon) > 90) {
        lon -= std::copysign(180.0, lon);
        side = -1;
    }
    const double phi = Latitude * DegToRad;
    const double lam = lon * DegToRad;
    const double sphi = std::sin(phi);
    const double cphi = std::cos(phi);
    const double n = s.a / std::sqrt(1 - s.e2 * sphi * sphi);
    const double r = side * (n + Height) * cphi;
    X = r * std::cos(lam);
    Y = r * std::sin(lam);
    Z = ((1 - s.e2) * n + Height) * sphi;
}

void ToGeo(double X, double Y, double Z, const TShape& s, double& Latitude, double& Longitude,
           double& Height) noexcept {
    const double p = std::sqrt(X * X + Y * Y);
    const double r = std::sqrt(p * p + Z * Z);
    if (r == 0) { // the centre: no direction to measure from
        Latitude = 0;
        Longitude = 0;
        Height = -s.a;
        return;
    }
    const double ea = s.e2 * s.a;
    const double g = 1 - s.f;
    // The auxiliary angle mu = arctan((Z/p)·(g + e²a/r)) is needed only through
    // its sine and cosine, which follow from the tangent's two parts; the
    // two-argument forms keep the pole (p = 0) defined.
    const double u = Z * (g + ea / r);
    const double w = std::sqrt(u * u + p * p);
    const double smu = u / w;
    const double cmu = p / w;
    const double num = Z * g + ea * smu * smu * smu;
    const double den = g * (p - ea * cmu * cmu * cmu);
    const double t = std::sqrt(num * num + den * den);
    const double sphi = num / t;
    const double cphi = den / t;
    Latitude = std::atan2(num, den) * RadToDeg;
    Longitude = std::atan2(Y, X) * RadToDeg;
    Height = p * cphi + Z * sphi - s.a * std::sqrt(1 - s.e2 * sphi * sphi);
}

} // namespace

const TDatumData* DatumDataRow(int32_t Number) noexcept {
    if (Number < 1 || Number > DatumCount)
        return nullptr;
    return &DatumData[static_cast<std::size_t>(Number - 1)];
}

void GeoToCartesian(double Latitude, double Longitude, double Height, TGeoEllipsoid Ellipsoid,
                    double& X, double& Y, double& Z) noexcept {
    ToCartesian(Latitude, Longitude, Height, ShapeOf(Ellipsoid), X, Y, Z);
}

void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Latitude,
                    double& Longitude, double& Height) noexcept {
    ToGeo(X, Y, Z, ShapeOf(Ellipsoid), Latitude, Longitude, Height);
}

int32_t HelmertTransform(int32_t SourceDatum, double Latitude, double Longitude, double Height,
                         int32_t TargetDatum, double& OutLatitude, double& OutLongitude,
                         double& OutHeight) noexcept {
    int32_t code = 0;
    const TDatumData* src = DatumDataRow(SourceDatum);
    const TDatumData* dst = DatumDataRow(TargetDatum);
    if (src == nullptr)
        code = -1;
    if (dst == nullptr)
        code = -2;
    if (!(Latitude >= -90 && Latitude <= 90))
        code = -3;
    if (!(Longitude >= -180 && Longitude <= 180))
        code = -4;
    if (src == nullptr || dst == nullptr) {
        // Leaving the outputs as they were would let a caller that ignores the
        // code go on with a position that was never shifted.
        OutLatitude = OutLongitude = OutHeight = NaN;
        return code;
    }

    double x, y, z;
    ToCartesian(Latitude, Longitude, Height, ShapeOf(src->Ellipsoid), x, y, z);

    // Into WGS 84.
    double k = 1 + src->Scale * 1e-6;
    double rx = src->RotX * ArcSecToRad;
    double ry = src->RotY * ArcSecToRad;
    double rz = src->RotZ * ArcSecToRad;
    const double x1 = k * (x - rz * y + ry * z) + src->DeltaX;
    const double y1 = k * (rz * x + y - rx * z) + src->DeltaY;
    const double z1 = k * (-ry * x + rx * y + z) + src->DeltaZ;

    // Out of WGS 84: the target's parameters with their signs reversed.
    k = 1 - dst->Scale * 1e-6;
    rx = dst->RotX * ArcSecToRad;
    ry = dst->RotY * ArcSecToRad;
    rz = dst->RotZ * ArcSecToRad;
    const double x2 = k * (x1 + rz * y1 - ry * z1) - dst->DeltaX;
    const double y2 = k * (-rz * x1 + y1 + rx * z1) - dst->DeltaY;
    const double z2 = k * (ry * x1 - rx * y1 + z1) - dst->DeltaZ;

    ToGeo(x2, y2, z2, ShapeOf(dst->Ellipsoid), OutLatitude, OutLongitude, OutHeight);
    return code;
}

} // namespace cartaris
