// Transverse Mercator, UTM and UPS conversions on the reference ellipsoids.
//
// The Transverse Mercator mapping uses fixed series: the meridian arc and the
// footpoint latitude to fifth order in the third flattening n, and the
// projection itself to eighth order in the longitude difference l = λ - λ0.
// Against GeographicLib and PROJ they agree within 20 µm within 3° of the
// central meridian (the whole UTM zone) and within 1 mm out to 6°, but degrade
// quickly beyond that: forward about 2 mm at 7°, 8 cm at 12° and 4 m at 20°;
// the inverse about 0.2 m at 12° and 25 m at 20°. Use them within a zone, not
// across a continent: TMInDomain and TMGridInDomain tell whether an input lies
// within TMMaxLongitudeOffset (6°), where the 1 mm holds.
// UPS is closed-form (forward) and Newton iteration (inverse): nanometres.
//
// The conversions themselves check nothing; UTMInDomain and UPSInDomain hold
// grid coordinates to the limits GeographicLib's UTMUPS enforces (and UTM to
// the 6° of the series). Zones are written as the field writes them, with the
// hemisphere (EncodeUTMZone, DecodeUTMZone): "32n", "33s", and "n" or "s" for
// UPS.
//
// All functions are pure, thread-safe and never throw. Angles are decimal
// degrees, except in ArcLengthOfMeridian, UTMCentralMeridian, LatLongToTM and
// TMToLatLong, which work in radians; lengths are metres.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Plt_export.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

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
/// when the position has no zone. This is the MGRS grid zone, not a zone
/// designator: its letter is a band, and bands N and S would read back as
/// hemispheres; write zones with EncodeUTMZone.
CARTARIS_API std::string GeoToUTMZone(double Latitude, double Longitude);

/// Latitude/longitude (degrees) to UTM. Zone is the one GeoToUTMZone gives;
/// when that is 0, the coordinates are computed about the meridian 0. The
/// hemisphere is not returned: northings of southern latitudes carry the false
/// northing 10000000 m, and a northing of exactly 0 stays 0.
CARTARIS_API void LatLongToUTM(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid,
                               int32_t& Zone, double& Easting, double& Northing) noexcept;

/// Latitude/longitude (degrees) to UTM in a given zone and hemisphere, as a
/// map of that zone gives a position in a neighbouring one. Zones outside 1
/// to 60 are taken about the meridian 0. South adds the false northing
/// 10000000 m whatever the latitude; without it, positions south of the
/// equator get negative northings. The longitude is taken modulo 360°
/// (within 180° of the zone's meridian: -179° lies 3° east of zone 60);
/// its distance from the meridian sets the accuracy (see the notes at the
/// top) and nothing is checked: 90° or more away the result means nothing.
CARTARIS_API void LatLongToUTMInZone(double Latitude, double Longitude, int32_t Zone, bool South,
                                     TGeoEllipsoid Ellipsoid, double& Easting,
                                     double& Northing) noexcept;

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

// --- Domains ---------------------------------------------------------------

/// Largest difference from the central meridian (radians) within which
/// LatLongToTM and TMToLatLong keep their 1 mm accuracy: 6°. Every UTM zone
/// lies within it, the widened Norway and Svalbard zones included.
inline constexpr double TMMaxLongitudeOffset = 6.0 * std::numbers::pi / 180.0;

/// True when LatLongToTM keeps its accuracy at latitude Phi, longitude Lambda
/// about Lambda0 (radians): |Phi| <= π/2 and |Lambda - Lambda0| <=
/// TMMaxLongitudeOffset (give or take a rounding of 6° into radians), the
/// difference taken as it is (LatLongToTM does not reduce it modulo 2π
/// either). False for NaN.
CARTARIS_API bool TMInDomain(double Phi, double Lambda, double Lambda0) noexcept;

/// True when x, y (metres, scale 1) is the Transverse Mercator image of a
/// point within TMMaxLongitudeOffset of the central meridian (to 1 mm), so
/// that TMToLatLong keeps its accuracy there; its latitude then lies within
/// ±π/2 up to that 1 mm (at the pole itself the series overshoot by a
/// rounding: clamp before printing). The test inverts and projects back (it
/// fails where the inverse series do not reproduce x, y to 2 mm); it does
/// not depend on the central meridian. False for NaN.
CARTARIS_API bool TMGridInDomain(double x, double y, TGeoEllipsoid Ellipsoid) noexcept;

/// Inclusive limits of grid coordinates (metres).
struct TGridLimits {
    double MinEasting, MaxEasting, MinNorthing, MaxNorthing;
};

/// UTM coordinates accepted for a hemisphere: eastings 0 to 1000 km;
/// northings -9100 to 9600 km in the north and 900 to 19600 km in the south.
/// These are GeographicLib's UTMUPS limits: the standard ranges widened by
/// 100 km for the overlap of zones, with northings continued across the
/// equator.
constexpr TGridLimits UTMLimits(bool South) noexcept {
    return South ? TGridLimits{0.0, 1000e3, 900e3, 19600e3}
                 : TGridLimits{0.0, 1000e3, -9100e3, 9600e3};
}

/// UPS coordinates accepted about a pole: eastings and northings 1200 to
/// 2800 km about the north pole, 700 to 3300 km about the south pole
/// (GeographicLib's UTMUPS limits, 100 km wider than those of MGRS).
constexpr TGridLimits UPSLimits(bool South) noexcept {
    return South ? TGridLimits{700e3, 3300e3, 700e3, 3300e3}
                 : TGridLimits{1200e3, 2800e3, 1200e3, 2800e3};
}

/// True when UTMToLatLong is defined and accurate at Easting, Northing
/// (metres) in the given hemisphere: within UTMLimits(South), and the grid
/// position within TMMaxLongitudeOffset of the zone's central meridian
/// (TMGridInDomain). Near the poles the second test is the narrower: 6° of
/// longitude span only 70 km at 84°. False for NaN.
CARTARIS_API bool UTMInDomain(double Easting, double Northing, bool South,
                              TGeoEllipsoid Ellipsoid) noexcept;

/// True when Easting, Northing (metres) lie within UPSLimits(South). False
/// for NaN.
CARTARIS_API bool UPSInDomain(double Easting, double Northing, bool South) noexcept;

// --- Zone designators ---------------------------------------------------------

/// How far (degrees) a latitude may lie outside a band and still match its
/// letter: about 1.1 km, so that a grid reference rounded or truncated to the
/// kilometre keeps its band.
inline constexpr double UTMBandTolerance = 0.01;

/// Reads a zone designator: a UTM zone 1 to 60 (one or two digits, "02s" and
/// "2s" alike) followed by its hemisphere, n or s in either case or spelt out
/// ("north", "south"); the hemisphere alone for UPS (Zone 0). Band gets a
/// space. N and S are always hemispheres, never bands: "33S" is zone 33
/// south. A zone may instead carry a latitude band letter C to X (either
/// case, not I, O, N or S), as the MGRS grid zone "32U" does: South then
/// follows the band (C to M lie south) and Band gets the letter in upper
/// case, for the caller to check against the position (UTMBandContains).
/// Returns false, leaving the outputs unspecified, for anything else.
CARTARIS_API bool DecodeUTMZone(std::string_view Text, int32_t& Zone, bool& South,
                                char& Band) noexcept;

/// The designator of a zone: two digits and the hemisphere in lower case
/// ("32n", "07s"), or only the hemisphere for Zone 0 (UPS); empty for zones
/// outside 0 to 60.
CARTARIS_API std::string EncodeUTMZone(int32_t Zone, bool South);

/// True when Latitude (degrees) lies in latitude band Band (C to X without I
/// and O, upper case; 8° each from -80°, X from 72° to 84°), widened by
/// UTMBandTolerance on both sides. False for other letters and NaN.
CARTARIS_API bool UTMBandContains(char Band, double Latitude) noexcept;

} // namespace cartaris
