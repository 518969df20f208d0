// The tag reader of the library's XML-like text files, and the line writer
// whose output it reads back.
#pragma once

#include "Plt_export.h"
#include "Plt_streams.h"
#include "Plt_textfile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cartaris {

/// Reads on from the current position to the next tag whose name is one of
/// TagNames[0..HighIx] and returns its 0-based index.
///
/// - A tag is '<', its name, then its attributes up to '>'. Names compare
///   without regard to ASCII case; a closing tag's name keeps its '/'
///   ("/geomap"). Unlisted tags, the "<?xml ...?>" line and comments
///   ("<!-- ... -->") are skipped.
/// - Attributes receives the text between the name and the '>' as written
///   (with its leading blank), without the '/' of an empty-element tag. A '>'
///   inside a double-quoted value does not end the tag; a quote left open
///   ends at the line end, and a '<' outside quotes ends a tag that lacks its
///   '>', so one broken tag never swallows the rest of the file.
/// - Text receives everything after the tag up to the next '<' (line ends
///   included); that '<' is not consumed.
/// - At the end of the input, also within an unfinished tag, the result is
///   HighIx, with Text and Attributes empty.
/// Text and attributes arrive as UTF-8 in the file's encoding. Never reads
/// past the end of the input. Throws only what reading F throws
/// (EInOutError when the system fails a read).
CARTARIS_API int32_t ReadNextTagInTextFile(TTextFile& F, std::span<const std::string_view> TagNames,
                                           int32_t HighIx, std::string& Text,
                                           std::string& Attributes);

/// As ReadNextTagInTextFile, from a stream in Windows-1252 (as WriteLnStream
/// writes it). The stream is left just after the last byte consumed (a
/// stream that cannot seek back is left at its end). Throws what S.Read
/// throws: EInOutError from a file stream whose read fails; never from a
/// memory stream.
CARTARIS_API int32_t ReadNextTagInStream(TStream& S, std::span<const std::string_view> TagNames,
                                         int32_t HighIx, std::string& Text,
                                         std::string& Attributes);

/// Writes Text (UTF-8) as one Windows-1252 line ended by CR LF at the
/// stream's position; characters without a Windows-1252 form become '?'.
/// Throws EStreamError when the stream takes fewer bytes, and what S.Write
/// throws (EInOutError from a file stream whose write fails).
CARTARIS_API void WriteLnStream(TStream& S, std::string_view Text);

} // namespace cartaris
