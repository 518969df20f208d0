// File-name helpers of the base library.
#pragma once

#include "Plt_export.h"

#include <string>
#include <string_view>

namespace cartaris {

/// The file name without its folder: "/maps/alps.jpg" -> "alps.jpg".
CARTARIS_API std::string StripPath(std::string_view Path);

/// The path without the extension of its file name: "/maps/alps.v2.jpg" ->
/// "/maps/alps.v2"; a dot in a folder name is not an extension.
CARTARIS_API std::string StripExtension(std::string_view Path);

/// Keeps only the characters that short (8.3) file names allow: ASCII
/// letters and digits, '.', and ! # $ % & ' ( ) - @ ^ _ ` { } ~. Blanks,
/// folder delimiters, other punctuation and non-ASCII characters are dropped,
/// so the result can never leave the folder it is put in. Length and the
/// number of dots are not limited.
CARTARIS_API std::string ReduceStringToFN83CompliantChars(std::string_view Text);

} // namespace cartaris
