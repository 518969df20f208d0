// Input and output helpers of the command-line host: lines of points from
// arguments, standard input or a file, read as GeographicLib's GeoConvert
// reads them (angles in decimal or degree-minute-second form, hemisphere
// letters before or after, fields split by white space or commas, '#'
// comments); UTM zones in the field's notation; per-line results that keep
// a batch's output aligned with its input.
#pragma once

#include "Nrv_geotm.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris::cli {

/// Which hemisphere letters an angle may carry.
enum class AngleKind { Latitude, Longitude };

/// An angle in degrees, and what kind its hemisphere letter made it (none
/// without a letter).
struct Angle {
    double Degrees = 0;
    std::optional<AngleKind> Kind;
};

/// Reads an angle in degrees: "48.125", "-48.125", "48.125N", "N48.125",
/// "48°07'30\"N", "48d07'30\"", "48d07.5", "48:07:30", "-48:07.5". A hemisphere
/// letter (N, E, S, W in either case) may stand before or after the number;
/// S and W make it negative and cannot be combined with a sign. The mark of
/// the last component may be left out; minutes and seconds must be below 60,
/// and only the last component may have decimals. No exponents. Returns
/// nothing when the text is not an angle.
std::optional<Angle> ParseAngle(std::string_view Text);

/// As above, but also nothing when the letter is of the other kind (E for a
/// latitude).
std::optional<double> ParseAngle(std::string_view Text, AngleKind Kind);

/// Reads a plain decimal number (an exponent is allowed); nothing when the
/// whole text is not one or it is not finite.
std::optional<double> ParseNumber(std::string_view Text);

/// A finite longitude in degrees reduced into -180..180: values within that
/// range are kept as they are, others are reduced modulo 360.
double ReduceLongitude(double Degrees);

/// One line of input with its 1-based number for messages.
struct InputLine {
    int64_t Number = 0;
    std::vector<std::string> Fields;
    std::string Comment; // from '#' to the end of the line; empty when none
};

/// Splits one line of text: a UTF-8 byte-order mark and a carriage return at
/// the end are dropped, '#' starts a comment, and fields are separated by
/// white space or commas ("48.1372, 11.5753" has two).
InputLine SplitLine(int64_t Number, std::string_view Text);

/// Reads the fields of one input line, keeping the first error: each reader
/// returns its value (0 on failure) and leaves the message in Error.
struct LineFields {
    const InputLine& Line;
    std::string Error;

    /// False (with "expected <Shape>") unless the line has N fields.
    bool Count(std::size_t N, const char* Shape);
    /// Field I as a plain number; What names it in the message.
    double Number(std::size_t I, const char* What);
    /// Fields I and I+1 as latitude and longitude, in that order unless
    /// their hemisphere letters say otherwise ("E11.5753 N48.1372"). The
    /// latitude must lie within ±90°; the longitude is reduced into
    /// -180..180 (ReduceLongitude).
    bool LatLong(std::size_t I, double& Lat, double& Long);
    /// A line of exactly LATITUDE LONGITUDE, read by LatLong.
    bool Position(double& Lat, double& Long);
};

/// Runs Work on every input line: the command-line arguments as one line
/// when there are any, otherwise each line of standard input (streamed, so
/// large batches need no memory). Work returns "" with its result in Out, or
/// an error text. Each input line gives one output line, so that output line
/// N belongs to input line N: the result, followed by the line's comment if
/// it had one; "ERROR: <error>" for a failed line, which standard error also
/// gets as "cartaris <command>: line N: <error>"; a blank or comment-only
/// line as it came. A batch from standard input with failures ends with
/// "cartaris <command>: F of M lines failed" on standard error (M counts the
/// lines that held fields). Returns the exit code: 0 when every line
/// succeeded, 1 otherwise.
int ForEachLine(const std::string& Command, const std::vector<std::string>& Args,
                const std::function<std::string(const InputLine&, std::string& Out)>& Work);

/// Fixed-point text of a value with Decimals digits after the point; never
/// "-0.000".
std::string Fixed(double Value, int Decimals);

/// A UTM zone as a designator names it (DecodeUTMZone): zone 1 to 60, the
/// hemisphere, and the band letter when the designator gave one (else ' ').
struct UtmZone {
    int32_t Zone = 0;
    bool South = false;
    char Band = ' ';
};

/// Reads a UTM zone designator ("32n", "33S", "32U"); nothing for anything
/// else, UPS designators included.
std::optional<UtmZone> ParseUtmZone(std::string_view Text);

/// How the notation reads, for help texts and messages.
inline constexpr const char* ZoneNotation =
    "zone 1-60 and hemisphere n or s in either case (32n, 33S); a band letter "
    "C-X other than N and S (32U) gives the hemisphere and is checked against the northing";

/// UTM Easting, Northing (metres) in zone Z to latitude and longitude in
/// degrees (the longitude within -180..180). Returns "" or why the position
/// cannot be converted: outside UTMInDomain, or not in the designator's band.
std::string UtmToGeo(const UtmZone& Z, double Easting, double Northing, TGeoEllipsoid Ellipsoid,
                     double& Lat, double& Long);

} // namespace cartaris::cli
