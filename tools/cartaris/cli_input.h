// Input and output helpers of the command-line host: points from arguments
// or standard input, angles in decimal or degree-minute-second form, and
// per-line error reports that let a batch go on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris::cli {

/// Which hemisphere letters an angle may carry.
enum class AngleKind { Latitude, Longitude };

/// Reads an angle in degrees: "48.125", "-48.125", "48.125N", "48°07'30\"N",
/// "48d07'30\"", "48 07 30" is not one token and so not accepted. A trailing
/// S or W (or a leading '-') makes it negative; N and E keep it positive; a
/// letter of the other kind (E for a latitude) is an error. Minutes and
/// seconds must be below 60. Returns nothing when the text is not an angle.
std::optional<double> ParseAngle(std::string_view Text, AngleKind Kind);

/// Reads a plain decimal number (an exponent is allowed); nothing when the
/// whole text is not one.
std::optional<double> ParseNumber(std::string_view Text);

/// One line of numbers to convert, with its 1-based number for messages.
struct InputLine {
    int64_t Number = 0;
    std::vector<std::string> Fields;
};

/// Reads the fields of one input line, keeping the first error: each reader
/// returns its value (0 on failure) and leaves the message in Error.
struct LineFields {
    const InputLine& Line;
    std::string Error;

    /// False (with "expected <Shape>") unless the line has N fields.
    bool Count(std::size_t N, const char* Shape);
    /// Field I as an angle (ParseAngle) of the given kind.
    double Angle(std::size_t I, AngleKind Kind);
    /// Field I as a plain number; What names it in the message.
    double Number(std::size_t I, const char* What);
    /// False (with a message naming field I) when |Lat| exceeds 90 degrees.
    bool LatitudeInRange(std::size_t I, double Lat);
    /// A line of exactly LATITUDE LONGITUDE (the latitude within ±90 degrees);
    /// false with the message otherwise.
    bool Position(double& Lat, double& Long);
};

/// Calls Work for every input line: the command-line arguments as one line
/// when there are any, otherwise each non-empty line of standard input
/// (streamed, so large batches need no memory). Work returns an error text
/// or "" on success; errors go to standard error as
/// "cartaris <command>: line N: <error>" and the batch goes on. Returns the
/// process exit code: 0 when every line succeeded, 1 otherwise.
int ForEachLine(const std::string& Command, const std::vector<std::string>& Args,
                const std::function<std::string(const InputLine&)>& Work);

/// Fixed-point text of a value with Decimals digits after the point.
std::string Fixed(double Value, int Decimals);

} // namespace cartaris::cli
