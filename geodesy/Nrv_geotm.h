// Transverse Mercator, UTM and UPS conversions on the reference ellipsoids.
//
// The Transverse Mercator mapping uses fixed series: the meridian arc and the
// footpoint latitude to fifth order in the third flattening n, and the
// projection itself to eighth order in the longitude difference l = λ - λ0.
// Against GeographicLib and PROJ they agree within 20 µm within 3° of the
// central meridian (the whole UTM zone) and within 1 mm out to 6°, but degrade
// quickly beyond that: forward about 2 mm at 7°, 8 cm at 12° and 4 m at 20°;
// the inverse about 0.2 m at 12° and 25 m at 20°. Use them within a zone, not
// across a continent.
// UPS is closed-form (forward) and Newton iteration (inverse): nanometres.
//
// All functions are pure, thread-safe and never throw. Angles are decimal
// degrees, except in ArcLengthOfMeridian, UTMCentralMeridian, LatLongToTM and
// TMToLatLong, which work in radians; lengths are metres.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Plt_export.h"

#include <cstdint>
#include <string>

namespace cartaris {

/// UTM scale factor on the central meridian.
inline constexpr double UTMScaleFactor = 0.9996;
/// UTM false easting, and false northing on the southern hemisphere (m).
inline constexpr double UTMFalseEasting = 500000.0;
inline constexpr double UTMFalseNorthingSouth = 10000000.0;
/// UPS scale factor at the pole and false easting/northing (m).
inline constexpr double UPSScaleFactor = 0.994;
inline constexpr double UPSFalseOrigin = 2000000.0;

/// Length of the meridian arc from the equator to latitude Phi (radians,
/// negative south), in metres.
CARTARIS_API double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid) noexcept;

/// Central meridian of a UTM zone in radians: (6·Zone - 183)° for zones 1 to
/// 60, 0 for any other zone.
CARTARIS_API double UTMCentralMeridian(int32_t Zone) noexcept;

/// Transverse Mercator (scale 1, no false origin) of latitude Phi and
/// longitude Lambda about the central meridian Lambda0, all in radians.
/// x, y in metres from the intersection of Lambda0 and the equator.
CARTARIS_API void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid,
                              double& x, double& y) noexcept;

/// Inverse of LatLongToTM: x, y (metres, scale 1) about Lambda0 (radians) to
/// latitude Phi and longitude Lambda in radians.
CARTARIS_API void TMToLatLong(double x, double y, double Lambda0, TGeoEllipsoid Ellipsoid,
                              double& Phi, double& Lambda) noexcept;

/// UTM zone (1 to 60) and latitude band letter (C to X without I and O) of a
/// position in degrees, including the Norway (32V) and Svalbard (31X, 33X,
/// 35X, 37X) exceptions. Outside latitudes -80 to 84 or longitudes -180 up to
/// (not including) 180, and for NaN, Zone is 0 and ZoneLetter a space.
CARTARIS_API void GeoToUTMZone(double Latitude, double Longitude, int32_t& Zone,
                               char& ZoneLetter) noexcept;

/// The zone as text, number without leading zeros then letter ("32U"); empty
/// when the position has no zone.
CARTARIS_API std::string GeoToUTMZone(double Latitude, double Longitude);

/// Latitude/longitude (degrees) to UTM. Zone is the one GeoToUTMZone gives;
/// when that is 0, the coordinates are computed about the meridian 0. The
/// hemisphere is not returned: northings of southern latitudes carry the false
/// northing 10000000 m, and a northing of exactly 0 stays 0.
CARTARIS_API void LatLongToUTM(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid,
                               int32_t& Zone, double& Easting, double& Northing) noexcept;

/// UTM (metres) to latitude/longitude in degrees. South removes the false
/// northing. Zones outside 1 to 60 are taken about the meridian 0.
CARTARIS_API void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool South,
                               TGeoEllipsoid Ellipsoid, double& Latitude,
                               double& Longitude) noexcept;

/// Latitude/longitude (degrees) to Universal Polar Stereographic (metres,
/// false origin 2000000 m). Any latitude is accepted; its sign chooses the pole.
CARTARIS_API void LatLongToUPS(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid,
                               double& Easting, double& Northing) noexcept;

/// UPS (metres) to latitude/longitude in degrees, about the south pole when
/// South is set. Longitudes are in -180 to 180.
CARTARIS_API void UPSToLatLong(double Easting, double Northing, bool South, TGeoEllipsoid Ellipsoid,
                               double& Latitude, double& Longitude) noexcept;

} // namespace cartaris
