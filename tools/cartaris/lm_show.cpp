// `cartaris lm show`: the landmarks of one set of a landmark file, as a
// table or as their number. The set is read by the map control's own reader;
// before that the file's landmark tags are checked line by line, since the
// reader takes what it can from a broken tag and the user should hear of it.
#include "lm_commands.h"

#include "cli_input.h"

#include "Nrv_gdbcheck.h"
#include "Nrv_geodb.h"
#include "Nrv_geomap.h"
#include "Plt_textfile.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace cartaris::cli {

namespace {

struct LmShowOptions {
    std::string File;
    std::string Id;
    bool Count = false;
};

// Text padded with blanks to Width characters (UTF-8 counted by characters).
std::string Pad(const std::string& Text, std::size_t Width, bool Right = false) {
    const std::size_t n = Utf8Length(Text);
    const std::string fill(n < Width ? Width - n : 0, ' ');
    return Right ? fill + Text : Text + fill;
}

// "2026-12-13T07:25:13", or "-" for no time (0) or one the file cannot hold.
std::string IsoTime(TDateTime Time) {
    const std::string t = FormatLandMarkTime(Time);
    if (Time == 0 || t.size() != 14)
        return "-";
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2) +
           ":" + t.substr(10, 2) + ":" + t.substr(12, 2);
}

// Why the landmark tag starting at Line[From] ("<landmark") is malformed, or
// nothing. A tag must close on its line, its attributes must be name="value"
// pairs, and lat and long must be numbers.
std::optional<std::string> TagProblem(const std::string& Line, std::size_t From) {
    const std::size_t start = From + std::string_view("<landmark").size();
    std::size_t end = start;
    for (bool quoted = false; end < Line.size() && (quoted || Line[end] != '>'); ++end)
        if (Line[end] == '"')
            quoted = !quoted;
    if (end >= Line.size())
        return "the tag does not close on its line";
    std::string attrs = Line.substr(start, end - start);
    if (!attrs.empty() && attrs.back() == '/')
        attrs.pop_back();
    int32_t pos = 1;
    std::string name, value;
    int32_t r = 0;
    while ((r = NextAttribute(attrs, pos, name, value)) == 0) {
        const std::string lower = LowerCase(name);
        if (lower != "lat" && lower != "long")
            continue;
        int32_t p = 1;
        ScanReal(value, true, 3, p);
        if (value.empty() || static_cast<std::size_t>(p) != value.size() + 1)
            return lower + " \"" + EscapeControls(value) + "\" is not a number";
    }
    if (r != 4)
        return "the attributes are not name=\"value\" pairs";
    return std::nullopt;
}

// The first malformed landmark tag of the file: "LINE: why", or "".
std::string FirstMalformedTag(const std::string& File) {
    TTextFile f;
    f.Assign(File);
    f.Reset();
    std::string line;
    for (int64_t number = 1; !f.Eof(); ++number) {
        f.ReadLn(line);
        const std::string lower = LowerCase(line);
        for (std::size_t at = lower.find("<landmark"); at != std::string::npos;
             at = lower.find("<landmark", at + 1)) {
            const char next = at + 9 < lower.size() ? lower[at + 9] : ' ';
            if (next != ' ' && next != '/' && next != '>')
                continue; // another tag's name
            if (const auto why = TagProblem(line, at))
                return std::to_string(number) + ": malformed landmark tag: " + *why;
        }
    }
    return {};
}

void PrintTable(const TGeoMap& Map) {
    const int32_t n = Map.NumLandMarks();
    const std::size_t w = std::to_string(n).size();
    std::cout << Pad("#", w, true) << "  class  " << Pad("element", 12) << "  "
              << Pad("latitude", 11, true) << "  " << Pad("longitude", 12, true) << "  "
              << Pad("latitude", 14) << "  " << Pad("longitude", 15) << "  " << Pad("time", 19)
              << "  " << Pad("identifier", 15) << "  caption\n";
    std::string row;
    for (int32_t i = 1; i <= n; ++i) {
        const TLandMark lm = Map.GetLandMarkData(i);
        const TLandMarkElement kind = lm.SymbolProps.Kind;
        row = Pad(std::to_string(i), w, true) + "  " + Pad(std::to_string(lm.ClassFlag), 5, true) +
              "  " + Pad(std::string(kind <= lmUserDef ? LMTypeNames[kind] : "?"), 12) + "  " +
              Pad(Fixed(lm.Latitude, 6), 11, true) + "  " + Pad(Fixed(lm.Longitude, 6), 12, true) +
              "  " + Pad(GeoLatitude(lm.Latitude, dfDegMinSec, 1), 14) + "  " +
              Pad(GeoLongitude(lm.Longitude, dfDegMinSec, 1), 15) + "  " +
              Pad(IsoTime(lm.Time), 19) + "  " + Pad(EscapeControls(lm.Identifier.str()), 15) +
              "  " + EscapeControls(lm.Caption.Text.str());
        // No padding at the end of a row without caption (or identifier).
        row.erase(row.find_last_not_of(' ') + 1);
        std::cout << row << '\n';
    }
}

int RunShow(const LmShowOptions& o) {
    const std::string cmd = "cartaris lm show: ";
    try {
        TTextFile f;
        f.Assign(o.File);
        if (!f.TryReset()) {
            std::cerr << cmd << "cannot open '" << o.File << "'\n";
            return 1;
        }
        if (const std::string bad = FirstMalformedTag(o.File); !bad.empty()) {
            std::cerr << cmd << o.File << ':' << bad << '\n';
            return 1;
        }
        TGeoMap map(nullptr);
        map.SetSuppressPaint(true);
        if (!map.ReadLandMarksFromOpenXMLFile(f, o.Id)) {
            std::cerr << cmd
                      << (o.Id.empty() ? "no landmark set in '" + o.File + "'"
                                       : "no landmark set '" + o.Id + "' in '" + o.File + "'")
                      << '\n';
            return 1;
        }
        if (o.Count)
            std::cout << map.NumLandMarks() << '\n';
        else
            PrintTable(map);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << cmd << e.what() << '\n';
        return 1;
    }
}

} // namespace

void AddLmShowCommand(CLI::App& Lm, int& ExitCode) {
    auto o = std::make_shared<LmShowOptions>();
    auto* show = Lm.add_subcommand(
        "show", "The landmarks of a set: index, class, element, position in degrees and "
                "degrees-minutes-seconds, time (ISO 8601), identifier, caption");
    show->add_option("file", o->File, "Landmark file")->required();
    show->add_option("--id", o->Id, "Identifier of the set (default: the first set)");
    show->add_flag("--count", o->Count, "Print the number of landmarks only");
    show->callback([o, &ExitCode] { ExitCode = RunShow(*o); });
}

} // namespace cartaris::cli
