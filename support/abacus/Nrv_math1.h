// Scalar helpers of the abacus library: angle text, date and hexadecimal
// scanning, hexadecimal text, swapping, the 1-2-5 series, random draws and
// great-circle distances.
#pragma once

#include "Nrv_nrvbase.h"
#include "Plt_export.h"
#include "Plt_types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cartaris {

/// Angle as UTF-8 text: dfDeg "47.50°", dfDegMin "47°05.50'", dfDegMinSec
/// "47°05'30.00\"". Decimals (clamped to 0..9) apply to the last part only;
/// minutes and seconds have two integer digits. The value is rounded once, in
/// units of the last part (halves to even), so carries propagate: 59.9999'
/// with two decimals reads as the next degree with 00.00', never 60'. A
/// negative angle gets a leading '-' unless it rounds to zero. The decimal
/// separator is always '.'. Non-finite angles give an empty string. Callers
/// append a hemisphere letter themselves.
CARTARIS_API std::string DegreeToStr(double Angle, TDegreeFormat Fmt, int32_t Decimals);

/// Reads a date and time from Text at the 1-based position Pos, laid out by
/// Format. Format tokens: "yyyy" (4 digits), "mm" month, "dd" day, "HH" hour,
/// "MM" minute, "SS" second (2 digits each, case matters); every other format
/// character must appear literally in Text. Missing date tokens default to
/// 1899-12-30, missing time tokens to 0. Language is accepted for month and
/// day names; the numeric tokens do not use it.
///
/// Result: days since 1899-12-30 (proleptic Gregorian, years 1..9999) with
/// the time of day as fraction; before that day the fraction is subtracted
/// (-1.25 is 1899-12-29 06:00), as with the framework's date type. On success
/// Pos is just past the text read. On failure the result is 0 (which is also
/// the value of 1899-12-30 00:00:00): a character that does not fit the
/// format leaves Pos on that character; a field out of range (month 13,
/// 30 February, hour 24, ...) leaves Pos past all fields read; a Pos outside
/// 1..length+1 or an empty format leaves Pos unchanged.
CARTARIS_API TDateTime ScanDateTime(std::string_view Text, std::string_view Format,
                                    TLanguage Language, int32_t& Pos) noexcept;

/// Reads the hexadecimal number at the 1-based position Pos: leading blanks
/// (space, tab) are skipped, then an optional "$" or "0x"/"0X" prefix, then
/// digits of either case. Pos ends just past the last digit. Values wider than
/// 32 bits wrap (the low 32 bits are kept, like the last 8 digits), so a long
/// run of digits is never undefined. No digits (or Pos outside
/// 1..length+1): result 0 and Pos unchanged.
CARTARIS_API uint32_t ScanHex(std::string_view Text, int32_t& Pos) noexcept;

/// Exactly Digits uppercase hexadecimal digits of Value: higher digits are
/// dropped, missing ones are zeros. Digits is clamped to 0..16. Negative
/// integers passed in show their two's-complement digits (Hex(-1, 8) is
/// "FFFFFFFF").
CARTARIS_API std::string Hex(uint64_t Value, int32_t Digits);

/// Swaps the two values.
CARTARIS_API void ExChange(int32_t& A, int32_t& B) noexcept;
CARTARIS_API void ExChange(double& A, double& B) noexcept;

/// The value of the series 1, 2, 5, 10, 20, 50, ... (times any power of ten)
/// nearest to V on a logarithmic scale: the boundaries lie at sqrt(2),
/// sqrt(10) and sqrt(50) times a power of ten. V <= 0, NaN or infinite
/// give 0; values whose nearest member would overflow give 1e308.
CARTARIS_API double Round125(double V) noexcept;

/// True with probability P: P >= 1 always, P <= 0 (or NaN) never, otherwise a
/// uniform draw in [0, 1) below P. The draws come from a Mersenne-Twister
/// engine kept per thread and seeded with a fixed value, so a program (or
/// test) makes the same sequence every run unless it reseeds.
CARTARIS_API bool BRandom(double P) noexcept;

/// Reseeds the calling thread's engine used by BRandom.
CARTARIS_API void RandomizeSeed(uint64_t Seed) noexcept;

/// Great-circle distance, in the unit of R, between two points given in
/// degrees on a sphere of radius R. Uses the atan2 form of the central angle,
/// which is accurate for tiny distances and exact for antipodes; whole
/// quadrants of the angles are reduced exactly, so 90 and 180 degrees carry
/// no rounding. NaN input gives NaN.
CARTARIS_API double SphereGreatCircleDist(double R, double Lat1, double Long1, double Lat2,
                                          double Long2) noexcept;

} // namespace cartaris
