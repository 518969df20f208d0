// Text helpers below the tag level of the map unit's XML-like files
// (calibrations, landmarks, symbol repositories): scanning numbers at a moving
// position, reading attributes, finding substrings, trimming, reading stream
// lines and formatting numbers and Booleans for writing.
//
// The files depend on how these behave on malformed input, so the rules below
// are exact. Common to all:
// - Texts are std::string; a position is a 1-based index of a byte. The
//   places these routines look at (numbers, separators, quotes, '=',
//   attribute names, tag names) are ASCII, so byte positions are character
//   positions there; other bytes are carried through untouched.
// - A blank is ' ' only; tabs and line breaks are not blanks.
// - Case folding is ASCII only, so it never changes a byte position.
// - Nothing is thrown (except what a stream's own Read throws), and no
//   position outside the text is ever read: a routine sees a position outside
//   1..length as "no character there".
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cartaris {

class TStream;

/// Reads an optionally signed decimal integer at Pos. Blanks before it are
/// skipped (never the last character of Text). Pos is left on the first
/// character that is not a digit, or one past the end. No digits give 0.
/// An empty Text, or a Pos outside 1..length, gives 0 with Pos unchanged.
/// Values beyond the int32 range saturate to INT32_MIN/INT32_MAX (the
/// remaining digits are still consumed), so an oversized count in a file can
/// never wrap around to a plausible small one.
CARTARIS_API int32_t ScanInteger(std::string_view Text, int32_t& Pos);

/// Reads a decimal real number at Pos. DecSepMode selects the decimal
/// separators: 1 '.', 2 ',', 3 both, anything else none. With AllowExp an
/// exponent ('E' or 'e', optional sign, digits) is read too; without it the
/// 'E' ends the number. Leading blanks are skipped. Pos is left on the
/// character that ended the number, or on the offending character when the
/// text is not a number, in which case the result is 0. The result is
/// clamped to +-uc_MaxDouble (overflow gives the bound; underflow gives 0).
/// A dangling exponent mark ("7E", "7E+") counts as no exponent: 7.
CARTARIS_API double ScanReal(std::string_view Text, bool AllowExp, int32_t DecSepMode,
                             int32_t& Pos);

/// Reads one attribute pair (name '=' value, the value in double quotes or
/// bare up to the next blank) from Pos and advances Pos past it. AttrName is
/// trimmed of blanks; AttrValue is kept as read. A Pos below 1 counts as 1.
/// Returns 0 for a pair read, 4 when Pos is past the end (nothing left), and
/// for a syntax error 1 (a '"' in the name), 2 ('=' right after '=') or
/// 3 ('=' in a bare value). A quote left open runs to the end of Tag.
CARTARIS_API int32_t NextAttribute(std::string_view Tag, int32_t& Pos, std::string& AttrName,
                                   std::string& AttrValue);

/// The value of the first attribute called Name (compared without regard to
/// ASCII case) in Tag, case kept; '' when absent or when a syntax error comes
/// first.
CARTARIS_API std::string GetAttributeValue(std::string_view Tag, std::string_view Name);

/// 1-based position in Text of the N-th non-overlapping occurrence of Sub at
/// or after StartPos (below 1 counts as 1); 0 when there are fewer than N,
/// when N <= 0 or when Sub is empty. IgnoreCase folds ASCII letters.
CARTARIS_API int32_t FindNthSubstring(std::string_view Sub, std::string_view Text, int32_t StartPos,
                                      bool IgnoreCase, int32_t N);

/// Text without leading and trailing blanks; inner blanks stay.
CARTARIS_API std::string TrimBlanks(std::string_view Text);

/// Reads bytes from Stream up to the end of a line. EolMode: 0 LF, 1 CR,
/// 2 either, 3 CR directly after LF, 4 LF directly after CR; any other mode
/// never ends a line. Up to two trailing CR/LF characters are removed from a
/// line that ended. EndOfStream is true when the stream ran out (the line
/// then holds what was read). Line holds the bytes exactly as read, one char
/// per byte; decoding them (Windows-1252 for the map unit's files) is the
/// caller's business.
CARTARIS_API void ReadStreamLine(TStream& Stream, bool& EndOfStream, int32_t EolMode,
                                 std::string& Line);

/// Fixed-point text with exactly Decimals digits (negative counts as 0) after
/// a '.', whatever the locale, a '-' for values below zero, right-aligned with
/// blanks in at least Width characters. -7.5 with (1, 5) gives "-7.50000".
/// NaN and infinities give "NAN", "INF" and "-INF".
CARTARIS_API std::string FormatReal(double Value, int32_t Width, int32_t Decimals);

/// A Boolean as text in one of eight styles: 0 TRUE/FALSE, 1 T/F, 2 .T./.F.,
/// 3 1/0, 4 -1/0, 5 FF/00, 6 YES/NO, 7 GOOD/BAD; any other style as 0.
CARTARIS_API std::string BoolToText(bool Value, int32_t Style);

} // namespace cartaris
