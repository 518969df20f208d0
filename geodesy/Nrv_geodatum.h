// Earth-centred Cartesian coordinates and datum shifts: conversion between
// geodetic and Cartesian coordinates on any ellipsoid of the unit, and the
// seven-parameter similarity transformation between the 271 built-in datums.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Plt_export.h"
#include "Plt_rtl.h"

#include <array>
#include <cstdint>

namespace cartaris {

/// One datum of the built-in table. The parameters shift coordinates of this
/// datum into WGS 84 by the position-vector rule (see HelmertTransform).
struct TDatumData {
    TShortString<33> Name;   ///< datum name, upper case
    TShortString<35> Region; ///< area of use of this parameter set
    TGeoEllipsoid Ellipsoid; ///< ellipsoid of the datum
    double DeltaX;           ///< translation to WGS 84, metres
    double DeltaY;
    double DeltaZ;
    double Scale; ///< scale difference, parts per million
    double RotX;  ///< rotations about X, Y, Z, arc seconds
    double RotY;
    double RotZ;
};

/// Number of built-in datums; valid datum numbers are 1 .. DatumCount. The
/// numbering is part of the interface: callers choose a datum by its number.
inline constexpr int32_t DatumCount = 271;
/// Number of the datum "WORLD GEODETIC SYSTEM 1984" (all parameters 0).
inline constexpr int32_t DatumWGS84 = 269;

/// Read access to the datum table for hosts and tools (listing, choosing a
/// datum by name). Returns the row numbered Number (1 .. DatumCount), or
/// nullptr for any other number. The row lives as long as the program.
CARTARIS_API const TDatumData* DatumDataRow(int32_t Number) noexcept;

/// Geodetic to earth-centred Cartesian coordinates. Latitude and Longitude in
/// degrees (north and east positive), Height above the ellipsoid in metres;
/// X towards 0°/0°, Y towards 0°/90° E, Z towards the north pole, metres.
/// Any finite input is accepted; no range check. An ordinal outside the
/// enumeration gives NaN.
CARTARIS_API void GeoToCartesian(double Latitude, double Longitude, double Height,
                                 TGeoEllipsoid Ellipsoid, double& X, double& Y, double& Z) noexcept;

/// Earth-centred Cartesian to geodetic coordinates in closed form (one
/// auxiliary angle, no iteration). Results: latitude and longitude in degrees
/// (longitude −180 .. 180), height in metres.
/// Accuracy against an exact solution, from the depths of the oceans to
/// aircraft heights: latitude within 1.6 µm (1.4e-11°), longitude and height
/// within 1 µm; the error is largest at the surface and falls with height.
/// On a sphere the result is exact.
/// On the polar axis (X = Y = 0) the latitude is ±90°, the longitude 0 and the
/// height |Z| − b; at the centre (0, 0, 0) the result is 0°, 0°, −a.
CARTARIS_API void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid,
                                 double& Latitude, double& Longitude, double& Height) noexcept;

/// Shifts a position from datum SourceDatum to datum TargetDatum through
/// WGS 84 by a seven-parameter similarity transformation (position-vector
/// rule, small-angle rotation matrix). The step out of WGS 84 applies the
/// target's parameters with reversed signs, which is not the exact inverse: a
/// shift from a datum to itself returns the input only to within a few
/// centimetres for the rows with large scale or rotation.
/// Latitude and Longitude in degrees, Height in metres; results likewise.
/// Result code, the last failing check in this order:
///   0 all inputs valid; −1 SourceDatum outside 1 .. DatumCount;
///   −2 TargetDatum outside 1 .. DatumCount; −3 Latitude outside −90 .. 90;
///   −4 Longitude outside −180 .. 180 (bounds valid; NaN counts as outside).
/// With both datum numbers valid the shift is carried out and the outputs are
/// written even when a coordinate check failed. With a datum number invalid
/// no table row is read and the outputs are NaN. Never throws.
[[nodiscard]] CARTARIS_API int32_t HelmertTransform(int32_t SourceDatum, double Latitude,
                                                    double Longitude, double Height,
                                                    int32_t TargetDatum, double& OutLatitude,
                                                    double& OutLongitude,
                                                    double& OutHeight) noexcept;

} // namespace cartaris
