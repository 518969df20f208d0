// Position texts of the viewer: what the status bar shows for a position
// and how a typed position is read back. No widgets here, so the window,
// the status bar and the tests share one formatting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cartaris::viewer {

/// Radius of the sphere distances are measured on (the mean Earth radius,
/// metres).
inline constexpr double EarthRadius = 6371000.0;

/// "48.13720, 11.57530": latitude and longitude with five decimals.
std::string DecimalText(double Lat, double Long);
/// "48°08'13.9\"N 11°34'31.1\"E".
std::string DmsText(double Lat, double Long);
/// "UTM 32U 691587 5334760" (zone, band, easting, northing in metres) or,
/// in the polar caps, "UPS N 2000000 1800000"; empty for an invalid
/// latitude.
std::string GridText(double Lat, double Long);
/// The 1 m MGRS reference split as it is usually written: "32U PU 91587 34760".
std::string MgrsText(double Lat, double Long);

/// A latitude/longitude typed by the user: two angles separated by blanks
/// or a comma, each decimal ("48.1372", "-11.5") or in degrees, minutes and
/// seconds ("48°08'14\"", "48d08m14\"", "48:08:14"; not "48 08 14":
/// blanks separate the two angles), with an optional hemisphere
/// letter before or after (N, S, E, W; S and W negate). Letters may also
/// put the longitude first ("E11.5 N48.1"). Nothing when the text is not
/// such a position or lies outside ±90 / ±180.
struct TLatLong {
    double Lat = 0;
    double Long = 0;
};
std::optional<TLatLong> ParsePosition(std::string_view Text);

/// Initial bearing of the great circle from the first to the second
/// position, degrees clockwise from north in 0..360.
double InitialBearing(double Lat1, double Long1, double Lat2, double Long2);

/// "1234 m" below 10 km, "12.35 km" above.
std::string DistanceText(double Metres);

} // namespace cartaris::viewer
