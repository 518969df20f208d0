/*
 * The path helpers defer to the platform's ExtractFileName and ExtractFileExt; the 8.3 filter
 * keeps only characters from a fixed ASCII set.
 */
#include "Nrv_filesys.h"

#include "Plt_files.h"

namespace cartaris {

std::string StripPath(std::string_view Path) {
    return ExtractFileName(Path);
}

std::string StripExtension(std::string_view Path) {
    // Removes as many trailing characters as the extension returned by ExtractFileExt has.
    return std::string(Path.substr(0, Path.size() - ExtractFileExt(Path).size()));
}

std::string ReduceStringToFN83CompliantChars(std::string_view Text) {
    constexpr std::string_view kPunct = ".!#$%&'()-@^_`{}~";
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        // Explicit ranges keep locale-dependent and non-ASCII bytes out.
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum || kPunct.find(c) != std::string_view::npos)
            out += c;
    }
    return out;
}

} // namespace cartaris
