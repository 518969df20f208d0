#include "Nrv_gmcalfile.h"

#include "Nrv_geoellipsoid.h"
#include "Nrv_gmtags.h"
#include "Nrv_gmtypes.h"
#include "Nrv_streams.h"
#include "Nrv_stringl.h"
#include "Plt_files.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"
#include "Plt_textfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

namespace cartaris {

namespace {

// Indices in TagNames of the tags a calibration body holds.
constexpr int32_t tixEndGeoMap = 1;
constexpr int32_t tixCalLine = 2;
constexpr int32_t tixCorners = 3;
constexpr int32_t tixResolution = 4;
constexpr int32_t tixCalQuads = 8;
constexpr int32_t tixUTMZone = 12;
constexpr int32_t tixUTMSouth = 13;
constexpr int32_t tixEllipsoid = 14;
constexpr int32_t tixHigh = 15; // also the tag reader's end-of-input answer

const std::span<const std::string_view> kTagNames{TagNames};

// ---------------------------------------------------------------------------
// Writing

// A line's value in the general text form when that reads back to the same
// Double; otherwise the shortest text that does, so a line keeps its identity
// (lines are told apart by exact equality of their values).
std::string LineValueText(double v) {
    std::string text = FloatToStr(v);
    int32_t pos = 1;
    if (!std::isfinite(v) || ScanReal(text, true, 3, pos) == v)
        return text;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    text.assign(buf, r.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

// The lines before a section's header line: the XML declaration (at the top
// of a file only), an empty line and the comment naming the section.
template <class WriteLine> void WritePreamble(WriteLine&& writeLn, bool WriteHeader) {
    if (WriteHeader)
        writeLn("<?xml version=\"1.0\"?>");
    writeLn("");
    writeLn("<!-- TGeoMap Calibration / Korvellum -->");
}

// The section itself, from its header line to "</geomap>".
template <class WriteLine>
void WriteBody(WriteLine&& writeLn, bool StreamForm, const std::string& DataID,
               const TCalibData& Cal, TCalibModel Model) {
    const std::string_view modelName =
        Model <= cmUndefined ? CalibModelNames[Model] : CalibModelNames[cmUndefined];
    writeLn("<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"" + DataID + "\" model=\"" +
            std::string(modelName) + "\" map=\"" + Cal.MapFName + "\" caption=\"" + Cal.Caption +
            "\">");

    writeLn("<corners>");
    std::string groups;
    for (const TCoords& c : Cal.Corners)
        groups += "[" + FormatReal(c.Latit, 1, 5) + "," + FormatReal(c.Longit, 1, 5) + "] ";
    writeLn(groups);
    writeLn("</corners>");

    if (StreamForm || Cal.Resolution > 0)
        writeLn("<resolution>" + FormatReal(Cal.Resolution, 1, 3) + "</resolution>");
    if (Cal.UTMZone >= 1 && Cal.UTMZone <= 60) {
        writeLn("<utmzone>" + IntToStr(Cal.UTMZone) + "</utmzone>");
        writeLn("<utmsouth>" + BoolToText(Cal.UTMSouth, 0) + "</utmsouth>");
    }
    // An identifier out of range (only a bad cast makes one) is written
    // empty, which a reader ignores.
    const std::string_view ellipsoid =
        Cal.Ellipsoid < GeoEllipsoidCount ? GeoEllipsoidId[Cal.Ellipsoid] : std::string_view();
    writeLn("<ellipsoid>" + std::string(ellipsoid) + "</ellipsoid>");

    const int32_t numLines = std::clamp(Cal.NumCalLines, 0, gmMaxCalLines);
    for (int32_t i = 1; i <= numLines; ++i) {
        const TCalibLine& line = Cal.CalLines[i];
        const int32_t numPoints = std::clamp(line.NumPoints, 0, gmMaxLinePoints);
        writeLn(std::string("<calline type=\"") +
                (line.LineType == gtlParallel ? "parallel" : "meridian") + "\" value=\"" +
                LineValueText(line.LineValue) + "\" npoints=\"" + IntToStr(numPoints) + "\">");
        groups.clear();
        for (int32_t k = 1; k <= numPoints; ++k)
            groups +=
                "[" + IntToStr(line.CalPoints[k].X) + "," + IntToStr(line.CalPoints[k].Y) + "] ";
        writeLn(groups);
        writeLn("</calline>");
    }

    const int32_t numQuads = std::clamp(Cal.NumCalQuads, 0, gmMaxCalQuads);
    if (StreamForm || numQuads > 0) {
        writeLn("<calquads npoints=\"" + IntToStr(numQuads) + "\">");
        groups.clear();
        for (int32_t k = 1; k <= numQuads; ++k) {
            const TCalQuad& q = Cal.CalQuads[k];
            groups += "[" + FormatReal(q.Latitude, 1, 5) + "," + FormatReal(q.Longitude, 1, 5) +
                      "," + IntToStr(q.MapX) + "," + IntToStr(q.MapY) + "] ";
        }
        writeLn(groups);
        writeLn("</calquads>");
    }
    writeLn("</geomap>");
}

// ---------------------------------------------------------------------------
// Reading

// Calls f for the text of every group from a '[' to the next ']'; stops at
// the first '[' that is missing or has no ']' after it. Returns the number
// of groups.
template <class F> int32_t ForEachGroup(std::string_view Text, F&& f) {
    int32_t count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = Text.find('[', from);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = Text.find(']', open + 1);
        if (close == std::string_view::npos)
            break;
        ++count;
        f(Text.substr(open + 1, close - open - 1));
        from = close + 1;
    }
    return count;
}

// 1-based position where the value of a calline or calquads attribute
// starts: just after Pattern (name, '=' and the opening quote). A missing
// attribute counts as found at position 0, so its value "starts" at the
// pattern's length; the file format has always been read this way.
int32_t AttrValueStart(std::string_view Attrs, std::string_view Pattern) {
    return FindNthSubstring(Pattern, Attrs, 1, true, 1) + static_cast<int32_t>(Pattern.size());
}

// The text from Start up to the next double quote (or the end).
std::string QuotedFrom(std::string_view Attrs, int32_t Start) {
    if (Start < 1 || static_cast<std::size_t>(Start) > Attrs.size())
        return {};
    const int32_t close = FindNthSubstring("\"", Attrs, Start, false, 1);
    const std::size_t from = static_cast<std::size_t>(Start - 1);
    return std::string(close > 0 ? Attrs.substr(from, static_cast<std::size_t>(close - Start))
                                 : Attrs.substr(from));
}

[[noreturn]] void CountError(const std::string& Prefix) {
    throw ENRVGeoMapError(
        Prefix + "specified number of calibration points and actual number does not match");
}

void ReadCalLine(const std::string& Text, const std::string& Attrs, TCalibData& Cal,
                 const std::string& Prefix, bool DropShort) {
    // The line is counted before it is checked, so a failing line is part of
    // the record. A line beyond the capacity is read and checked like any
    // other, but lands in a scratch record.
    TCalibLine scratch{};
    const bool stored = Cal.NumCalLines < gmMaxCalLines;
    TCalibLine& line = stored ? Cal.CalLines[++Cal.NumCalLines] : scratch;
    line = TCalibLine{};

    const std::string type = LowerCase(QuotedFrom(Attrs, AttrValueStart(Attrs, "type=\"")));
    if (type == "parallel")
        line.LineType = gtlParallel;
    else if (type == "meridian")
        line.LineType = gtlMeridian;
    else
        throw ENRVGeoMapError(Prefix + "invalid type of graticule line: type=\"" + type + "\"");

    int32_t pos = AttrValueStart(Attrs, "value=\"");
    line.LineValue = ScanReal(Attrs, true, 3, pos);
    pos = AttrValueStart(Attrs, "npoints=\"");
    const int32_t npoints = ScanInteger(Attrs, pos);

    const int32_t groups = ForEachGroup(Text, [&](std::string_view g) {
        if (line.NumPoints >= gmMaxLinePoints)
            return;
        TPoint& pt = line.CalPoints[++line.NumPoints];
        int32_t p = 1;
        pt.X = ScanInteger(g, p);
        const std::size_t comma = g.find(',');
        pt.Y = 0; // a group without ',' gives no Y
        if (comma != std::string_view::npos) {
            p = static_cast<int32_t>(comma) + 2;
            pt.Y = ScanInteger(g, p);
        }
    });
    if (groups != npoints)
        CountError(Prefix);
    if (DropShort && stored && npoints < 3)
        --Cal.NumCalLines;
}

void ReadCorners(std::string_view Text, TCalibData& Cal) {
    std::size_t k = 0;
    ForEachGroup(Text, [&](std::string_view g) {
        if (k >= Cal.Corners.size())
            return; // a record has four corners; further groups are ignored
        TCoords& c = Cal.Corners[k++];
        const std::size_t comma = g.find(',');
        int32_t p = 1;
        c.Latit = ScanReal(g.substr(0, comma), true, 3, p);
        c.Longit = 0.0; // a group without ',' gives no longitude
        if (comma != std::string_view::npos) {
            p = static_cast<int32_t>(comma) + 2;
            c.Longit = ScanReal(g, true, 3, p);
        }
    });
}

void ReadQuads(const std::string& Text, const std::string& Attrs, TCalibData& Cal,
               const std::string& Prefix) {
    int32_t pos = AttrValueStart(Attrs, "npoints=\"");
    const int32_t npoints = ScanInteger(Attrs, pos);
    Cal.NumCalQuads = std::clamp(npoints, 0, gmMaxCalQuads);
    int32_t stored = 0;
    const int32_t groups = ForEachGroup(Text, [&](std::string_view g) {
        if (stored >= gmMaxCalQuads)
            return;
        TCalQuad& q = Cal.CalQuads[++stored];
        int32_t p = 1;
        q.Latitude = ScanReal(g, false, 1, p);
        ++p;
        q.Longitude = ScanReal(g, false, 1, p);
        ++p;
        q.MapX = ScanInteger(g, p);
        ++p;
        q.MapY = ScanInteger(g, p);
    });
    if (groups != npoints)
        CountError(Prefix);
}

template <class NextTag>
void ReadBody(NextTag&& nextTag, TCalibData& Cal, const std::string& Prefix, bool DropShort) {
    Cal.NumCalLines = std::clamp(Cal.NumCalLines, 0, gmMaxCalLines);
    std::string text;
    std::string attrs;
    for (;;) {
        const int32_t ix = nextTag(text, attrs);
        if (ix == tixEndGeoMap || ix == tixHigh)
            return;
        int32_t pos = 1;
        switch (ix) {
        case tixCalLine:
            ReadCalLine(text, attrs, Cal, Prefix, DropShort);
            break;
        case tixCorners:
            ReadCorners(text, Cal);
            break;
        case tixResolution:
            Cal.Resolution = ScanReal(text, true, 3, pos);
            break;
        case tixCalQuads:
            ReadQuads(text, attrs, Cal, Prefix);
            break;
        case tixUTMZone:
            Cal.UTMZone = ScanInteger(text, pos);
            break;
        case tixUTMSouth:
            Cal.UTMSouth = LowerCase(text) == "true";
            break;
        case tixEllipsoid: {
            // An unknown name leaves the ellipsoid as it was.
            const int32_t e = StringIx(text, GeoEllipsoidId, GeoEllipsoidCount - 1);
            if (e >= 1)
                Cal.Ellipsoid = static_cast<TGeoEllipsoid>(e - 1);
            break;
        }
        default:
            break;
        }
    }
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// Where the header sink puts what ParseCalibData takes from a header line.
detail::TCalHeaderSink ParseCalibDataSink(TCalibData& CalData, TCalibModel& CalModel) {
    return [&CalData, &CalModel](const detail::TCalHeader& h) {
        CalData.MapFName = h.MapFName;
        CalData.Caption = h.Caption;
        CalModel = h.HasModel ? detail::CalibModelFromName(h.Model) : cmBiquadraticPn;
    };
}

} // namespace

void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID,
                                  const TCalibData& CalData, TCalibModel CalModel) {
    const auto writeLn = [&F](std::string_view s) { F.WriteLn(s); };
    WritePreamble(writeLn, WriteHeader);
    WriteBody(writeLn, false, DataID, CalData, CalModel);
}

void WriteRawCalDataToStream(TStream& OutStream, const std::string& DataID,
                             const TCalibData& CalData, TCalibModel CalModel) {
    const auto writeLn = [&OutStream](std::string_view s) { WriteLnStream(OutStream, s); };
    WritePreamble(writeLn, true);
    WriteBody(writeLn, true, DataID, CalData, CalModel);
}

namespace {

// Where a line of a text file begins and ends (LF, CR LF or a lone CR, as
// the text files read them), in bytes.
struct TLineSpan {
    std::size_t Begin = 0, End = 0, Next = 0; // End: before its line end
};

TLineSpan LineAt(std::string_view Bytes, std::size_t Begin) {
    TLineSpan l{Begin, Begin, Begin};
    const std::size_t stop = Bytes.find_first_of("\r\n", Begin);
    if (stop == std::string_view::npos) {
        l.End = l.Next = Bytes.size();
        return l;
    }
    l.End = stop;
    l.Next = stop + 1;
    if (Bytes[stop] == '\r' && l.Next < Bytes.size() && Bytes[l.Next] == '\n')
        ++l.Next;
    return l;
}

// Position of the ASCII text Needle (lower case) in Bytes from From on,
// regardless of ASCII case; npos when it is not there.
std::size_t FindNoCase(std::string_view Bytes, std::string_view Needle, std::size_t From) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = From; i + Needle.size() <= Bytes.size(); ++i) {
        std::size_t k = 0;
        while (k < Needle.size() && lower(Bytes[i + k]) == Needle[k])
            ++k;
        if (k == Needle.size())
            return i;
    }
    return std::string_view::npos;
}

std::string ReadWholeFile(const std::string& Path) {
    TFileStream f(Path, fmOpenRead);
    std::string bytes(static_cast<std::size_t>(f.Size()), '\0');
    f.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

} // namespace

namespace detail {} // namespace detail

void WriteRawCalDataIntoXMLFile(const std::string& FName, const std::string& DataID,
                                const TCalibData& CalData, TCalibModel CalModel) {
    const std::string path = ResolvedFilePath(FName);
    const std::string old = FileExists(path) ? ReadWholeFile(path) : std::string();
    if (old.find('\0') != std::string::npos)
        throw EInOutError("cannot write a calibration into", FName, "it is not a text file");

    // The new text in the file's own encoding and line ends.
    const bool utf8 = old.starts_with("\xEF\xBB\xBF");
    std::string eol = "\r\n";
    if (const TLineSpan first = LineAt(old, 0); first.Next > first.End)
        eol = old.substr(first.End, first.Next - first.End);
    std::string text;
    const auto writeLn = [&](std::string_view line) {
        text += utf8 ? std::string(line) : Utf8ToWin1252(line);
        text += eol;
    };

    if (old.empty()) {
        WritePreamble(writeLn, true);
        WriteBody(writeLn, false, DataID, CalData, CalModel);
        ReplaceFileContents(path, text);
        return;
    }

    // The section a reader finds under this identifier: its header line, as
    // FindCalHeader matches it, but with the identifier compared exactly (''
    // names only a section without one).
    const std::string id = LowerCase(TrimBlanks(DataID));
    for (TLineSpan l = LineAt(old, utf8 ? 3 : 0); l.Begin < old.size(); l = LineAt(old, l.Next)) {
        const std::string_view raw = std::string_view(old).substr(l.Begin, l.End - l.Begin);
        detail::TCalHeader header;
        if (!detail::ParseCalHeaderLine(utf8 ? std::string(raw) : Win1252ToUtf8(raw), header) ||
            header.Id != id)
            continue;
        // Replace from "<geomap" to the end of "</geomap>": whatever stands
        // around the two tags on their lines, and the line end, stays. An end
        // that only comes after the start of another section is not this
        // section's: replacing up to it would take that section along.
        const std::size_t from = l.Begin + FindNoCase(raw, "<geomap", 0);
        const std::size_t endTag = FindNoCase(old, "</geomap>", from);
        std::size_t next = std::string::npos;
        for (std::string_view start : {"<geomap", "<gmlandmarks", "<lmsymbols"})
            next = std::min(next, FindNoCase(old, start, from + 1));
        if (endTag == std::string::npos || next < endTag)
            throw EInOutError("cannot write a calibration into", FName,
                              "its section \"" + DataID + "\" has no </geomap>");
        WriteBody(writeLn, false, DataID, CalData, CalModel);
        text.resize(text.size() - eol.size());
        const std::size_t to = endTag + std::string_view("</geomap>").size();
        ReplaceFileContents(path, old.substr(0, from) + text + old.substr(to));
        return;
    }

    // No such section: append one, after a line end the file may lack.
    std::string joined = old;
    if (joined.back() != '\n' && joined.back() != '\r')
        joined += eol;
    WritePreamble(writeLn, false);
    WriteBody(writeLn, false, DataID, CalData, CalModel);
    ReplaceFileContents(path, joined + text);
}

bool ParseCalibData(const std::string& FName, const std::string& DataID, TCalibData& CalData,
                    TCalibModel& CalModel) {
    TTextFile f;
    f.Assign(FName);
    if (!f.TryReset())
        return false;
    if (!detail::FindCalHeader(f, DataID, ParseCalibDataSink(CalData, CalModel)))
        return false;
    CalData.NumCalLines = 0;
    detail::ReadCalBody(f, CalData, "ParseCalibData: ", false);
    f.Close();
    return true;
}

bool ParseCalibData(TMemoryStream* InStream, const std::string& DataID, TCalibData& CalData,
                    TCalibModel& CalModel) {
    if (InStream == nullptr)
        return false;
    if (!detail::FindCalHeader(*InStream, DataID, ParseCalibDataSink(CalData, CalModel)))
        return false;
    CalData.NumCalLines = 0;
    detail::ReadCalBody(*InStream, CalData, "ParseCalibData: ", false);
    return true;
}

std::vector<TCalSectionInfo> ListCalSections(const std::string& FName) {
    std::vector<TCalSectionInfo> sections;
    TTextFile f;
    f.Assign(FName);
    if (!f.TryReset())
        return sections;
    const auto note = [&sections](const detail::TCalHeader& h) {
        sections.push_back({h.Id, h.Caption, h.MapFName,
                            h.HasModel ? detail::CalibModelFromName(h.Model) : cmBiquadraticPn});
    };
    // Each search stops after the header it reports; the next goes on from there.
    while (detail::FindCalHeader(f, "", note)) {
    }
    f.Close();
    return sections;
}

namespace detail {

bool ParseCalHeaderLine(std::string_view Line, TCalHeader& Header) {
    const std::string lower = LowerCase(Line);
    const std::size_t tag = lower.find("<geomap");
    if (tag == std::string::npos || lower.find("korvellum") == std::string::npos)
        return false;
    Header = TCalHeader{};

    // Attribute pairs from after "<geomap" up to the '>' that closes the tag;
    // quoted values may hold blanks, '=' and '>'. ASCII lower-casing keeps
    // every byte in place, so a span found in `lower` is the same span of Line.
    bool haveId = false;
    bool haveMap = false;
    bool haveCaption = false;
    const std::size_t n = lower.size();
    std::size_t i = tag + 7;
    while (i < n && lower[i] != '>') {
        if (lower[i] == '"') { // stray quoted text: skip it whole
            const std::size_t close = lower.find('"', i + 1);
            i = close == std::string::npos ? n : close + 1;
            continue;
        }
        if (!IsNameChar(lower[i]) || (i > 0 && IsNameChar(lower[i - 1]))) {
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < n && IsNameChar(lower[i]))
            ++i;
        const std::string_view name = std::string_view(lower).substr(nameStart, i - nameStart);
        std::size_t j = i;
        while (j < n && lower[j] == ' ')
            ++j;
        if (j >= n || lower[j] != '=')
            continue; // a name without a value
        ++j;
        while (j < n && lower[j] == ' ')
            ++j;
        std::size_t from = j;
        std::size_t to = j;
        if (j < n && lower[j] == '"') {
            from = j + 1;
            const std::size_t close = lower.find('"', from);
            to = close == std::string::npos ? n : close;
            i = close == std::string::npos ? n : close + 1;
        } else { // a bare value runs to a blank or the tag's end
            while (to < n && lower[to] != ' ' && lower[to] != '>' && lower[to] != '"')
                ++to;
            i = to;
        }
        const std::string_view lowerValue = std::string_view(lower).substr(from, to - from);
        // The first attribute of a name counts.
        if (name == "id" && !haveId) {
            haveId = true;
            Header.Id = TrimBlanks(lowerValue);
        } else if (name == "model" && !Header.HasModel) {
            Header.HasModel = true;
            Header.Model = TrimBlanks(lowerValue);
        } else if (name == "map" && !haveMap) {
            haveMap = true;
            Header.MapFName = TrimBlanks(lowerValue);
        } else if (name == "caption" && !haveCaption) {
            haveCaption = true;
            Header.Caption = TrimBlanks(Line.substr(from, to - from));
        }
    }
    return true;
}

namespace {

// The header search over any source of lines: NextLine(Line) reads one line
// and returns false once the input is used up (after its last line).
template <class NextLineFn>
bool FindCalHeaderIn(NextLineFn&& NextLine, std::string_view DataID, const TCalHeaderSink& Sink) {
    const std::string id = LowerCase(DataID);
    std::string line;
    TCalHeader header;
    bool more = true;
    while (more) {
        more = NextLine(line);
        if (!ParseCalHeaderLine(line, header))
            continue;
        if (Sink)
            Sink(header);
        if (id.empty() || id == header.Id)
            return true;
    }
    return false;
}

} // namespace

bool FindCalHeader(TTextFile& F, std::string_view DataID, const TCalHeaderSink& Sink) {
    if (F.Eof())
        return false;
    return FindCalHeaderIn(
        [&F](std::string& Line) {
            F.ReadLn(Line);
            return !F.Eof();
        },
        DataID, Sink);
}

bool FindCalHeader(TStream& S, std::string_view DataID, const TCalHeaderSink& Sink) {
    std::string raw;
    return FindCalHeaderIn(
        [&S, &raw](std::string& Line) {
            // LF ends a line; ReadStreamLine drops a CR before it as well.
            bool endOfStream = false;
            ReadStreamLine(S, endOfStream, 0, raw);
            Line = Win1252ToUtf8(raw);
            return !endOfStream;
        },
        DataID, Sink);
}

TCalibModel CalibModelFromName(std::string_view Name) noexcept {
    const int32_t ix = StringIx(Name, CalibModelNames, cmUndefined);
    return ix >= 1 ? static_cast<TCalibModel>(ix - 1) : cmUndefined;
}

void ReadCalBody(TTextFile& F, TCalibData& CalData, const std::string& ErrorPrefix,
                 bool DropShortLines) {
    ReadBody(
        [&F](std::string& text, std::string& attrs) {
            return ReadNextTagInTextFile(F, kTagNames, tixHigh, text, attrs);
        },
        CalData, ErrorPrefix, DropShortLines);
}

void ReadCalBody(TStream& S, TCalibData& CalData, const std::string& ErrorPrefix,
                 bool DropShortLines) {
    ReadBody(
        [&S](std::string& text, std::string& attrs) {
            return ReadNextTagInStream(S, kTagNames, tixHigh, text, attrs);
        },
        CalData, ErrorPrefix, DropShortLines);
}

} // namespace detail

} // namespace cartaris
