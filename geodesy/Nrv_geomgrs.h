// MGRS grid references on WGS 1984, built on the UTM and UPS conversions of
// Nrv_geotm.h.
//
// A reference names a square of the grid: the grid zone ("32U", a UTM zone
// and its latitude band; A, B, Y or Z alone in the polar caps), the 100 km
// square (a column and a row letter, "PU"), then 0 to 5 digits of easting
// and as many of northing within the square ("9123456789": 1 m). Positions
// from latitude -80 up to (not including) 84 are in UTM, with the Norway and
// Svalbard zones of GeoToUTMZone; the caps beyond are in UPS. The lettering is
// the current one (AA): UTM columns cycle through three sets of eight letters
// by zone, UTM rows repeat every 2000 km and start five letters later in even
// zones; UPS has its own columns and rows in each of A, B (south) and Y, Z
// (north). The older lettering of some local datums is not supported.
//
// Accuracy is that of the UTM and UPS conversions (1 mm, see Nrv_geotm.h);
// references truncate, they do not round, so a position always lies in the
// square its reference names, as GeographicLib does it.
//
// All functions are pure, thread-safe and never throw; bad input gives the
// failure value each documents. Angles are decimal degrees.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cartaris {

/// Largest precision of a reference: five digits per coordinate, 1 m.
inline constexpr int32_t MGRSMaxPrecision = 5;

/// The reference of the square of side 10^(5 - Precision) m that holds
/// latitude/longitude (degrees, WGS 1984), in the compact form: zone without
/// leading zero, band, square letters and 2·Precision digits, all upper case
/// ("32UPU9123456789", "4QFJ1267"; "ZAH00000000" for the north pole).
/// Precision runs from 0 (the 100 km square only, "32UPU") to
/// MGRSMaxPrecision. Latitudes lie within ±90; any finite longitude is
/// reduced into -180 up to 180. Empty for a latitude outside ±90, a longitude
/// that is not finite, NaN, or a precision outside 0 to 5.
CARTARIS_API std::string LatLongToMGRS(double Latitude, double Longitude, int32_t Precision);

/// Reads a reference and gives its position in degrees (WGS 1984): the
/// centre of the square it names when Centre is set (as GeographicLib's
/// GeoConvert reads a reference by default: a stable round trip), else its
/// south-west corner (GeoConvert -n). Letters may be in either case; the UTM
/// zone may have a leading zero ("04QFJ"); spaces may stand before and after
/// the reference, after the grid zone, after the square letters and between
/// easting and northing digits ("32U PU 91234 56789"), nowhere else.
/// Precision gets the digits per coordinate (0 to 5). Longitudes are in -180
/// to 180. Returns false, leaving the outputs unspecified, for a malformed
/// reference: a zone outside 1 to 60 or of more than two digits, a letter
/// outside the set of its place (I and O are never letters; UPS columns
/// leave out D, E, M, N, V and W as well), a 100 km square that does not
/// meet its latitude band within the widest zone of the band (3° either side
/// of the central meridian, 6° in bands V and X; band C reaching south to
/// the northing 1000 km and X north to 9500 km, into the caps, as the UTM
/// grid overlaps UPS there), an odd number of digits or
/// more than ten, and for a UTM square that lies wholly more than 6° from
/// its zone's central meridian, where the conversion loses its accuracy
/// (UTMInDomain), such as those of the outer columns near the poles. A square
/// that straddles that limit is read; its centre may then lie beyond it,
/// with the error of the series there (Nrv_geotm.h), small against the
/// square. Zones that GeoToUTMZone never gives in a band (32X, 34X, 36X)
/// are read as the grids they name.
CARTARIS_API bool MGRSToLatLong(std::string_view Reference, bool Centre, double& Latitude,
                                double& Longitude, int32_t& Precision) noexcept;

} // namespace cartaris
