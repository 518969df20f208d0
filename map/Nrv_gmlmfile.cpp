// Landmark files: reading and writing sets of landmarks.
//
// A set looks like this (Windows-1252, CR LF line ends):
//
//   <?xml version="1.0" encoding="windows-1252"?>    (on request)
//
//   <!-- TGeoMap Landmarks / Korvellum -->
//   <gmlandmarks sig="Korvellum" vers="1.0" id="ID">
//   <landmark lat="48.1" long="11.5" alti="0" class="0" usertag="0" element="Cross"
//             size="7" colorfg="00FF0000" colorbg="00FFFFFF" transp="FALSE" dir="0"
//             leng="10" id="" date="20261213072513" captext="" capsize="8"
//             capfnm="MS Sans Serif" capfst="0000" capfgcol="00000000"
//             capbgcol="00FFFFFF" captransp="TRUE" capdir="0" capdx="0" capdy="8"
//             caphal="2" capval="0"/>                    (one line per landmark)
//   </gmlandmarks>
//
// Numbers are written in the shortest form that reads back to the same
// double; colours as 8 hexadecimal digits; capfst as four flags (bold,
// italic, underline, strike-out). Texts escape '&', '<', '>' and '"' as the
// entities &amp; &lt; &gt; &quot;, and control characters and characters the
// code page lacks as &#N;, so a text never ends its attribute early and the
// file stays well-formed XML. The reader decodes these entities (and &apos;
// and &#xH;) in every text; other '&' stand as they are.
#include "Nrv_gmcontrol.h"
#include "Nrv_gmtags.h"
#include "Nrv_math1.h"
#include "Nrv_streams.h"
#include "Plt_files.h"
#include "Plt_rtl.h"
#include "Plt_textfile.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <span>

namespace cartaris {

namespace {

// Indices in TagNames of the tags a landmark set holds.
constexpr int32_t tixEndGeoMap = 1;
constexpr int32_t tixLandMark = 7;
constexpr int32_t tixHigh = 15; // also the tag reader's end-of-input answer

// TDateTime counts days from 1899-12-30, the civil calendar from 1970-01-01.
constexpr int64_t kUnixDayOffset = 25569;

// --- Writing -----------------------------------------------------------------

void AppendNumericRef(std::string& Out, char32_t c) {
    Out += "&#";
    Out += std::to_string(static_cast<uint32_t>(c));
    Out += ';';
}

// Text (UTF-8) as an attribute value: see the file's header comment.
void AppendEscaped(std::string& Out, std::string_view Text) {
    for (std::size_t i = 0; i < Text.size();) {
        const std::size_t from = i;
        const char32_t c = detail::DecodeUtf8(Text, i);
        switch (c) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        default:
            if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x80 && detail::ToWin1252(c) == '?'))
                AppendNumericRef(Out, c);
            else
                Out.append(Text.substr(from, i - from));
        }
    }
}

// The shortest text that reads back to the same double. Infinities become
// the largest finite value of their sign, which is what the reader's clamp
// makes of them anyway; NaN has no number form and reads back as 0.
std::string RealText(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        v = v > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

class TAttrWriter {
public:
    explicit TAttrWriter(std::string& Line) : FLine(Line) {}
    TAttrWriter& Raw(std::string_view Name, std::string_view Value) {
        FLine += ' ';
        FLine += Name;
        FLine += "=\"";
        FLine += Value;
        FLine += '"';
        return *this;
    }
    TAttrWriter& Text(std::string_view Name, std::string_view Utf8) {
        FLine += ' ';
        FLine += Name;
        FLine += "=\"";
        AppendEscaped(FLine, Utf8);
        FLine += '"';
        return *this;
    }
    TAttrWriter& Int(std::string_view Name, int64_t v) { return Raw(Name, std::to_string(v)); }
    TAttrWriter& Real(std::string_view Name, double v) { return Raw(Name, RealText(v)); }
    TAttrWriter& Color(std::string_view Name, TColor c) { return Raw(Name, Hex(c, 8)); }
    TAttrWriter& Bool(std::string_view Name, bool b) { return Raw(Name, BoolToText(b, 0)); }

private:
    std::string& FLine;
};

std::string FontStyleFlags(TFontStyles Styles) {
    std::string flags;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        flags += Styles.Contains(s) ? '1' : '0';
    return flags;
}

// One landmark tag, as UTF-8.
void LandMarkLine(std::string& Line, const TLandMark& LM) {
    const TSymbolProperties& sym = LM.SymbolProps;
    const TLMTextProperties& cap = LM.Caption;
    const std::string_view element =
        sym.Kind <= lmUserDef ? LMTypeNames[sym.Kind] : LMTypeNames[lmCross];
    Line = "<landmark";
    TAttrWriter(Line)
        .Real("lat", LM.Latitude)
        .Real("long", LM.Longitude)
        .Real("alti", LM.Altitude)
        .Int("class", LM.ClassFlag)
        .Int("usertag", LM.Tag)
        .Raw("element", element)
        .Int("size", sym.Size)
        .Color("colorfg", sym.FGColor)
        .Color("colorbg", sym.BGColor)
        .Bool("transp", sym.Transparent)
        .Int("dir", sym.Direction)
        .Int("leng", sym.Length)
        .Text("id", LM.Identifier.str())
        .Raw("date", FormatLandMarkTime(LM.Time))
        .Text("captext", cap.Text.str())
        .Int("capsize", cap.Size)
        .Text("capfnm", cap.FontName)
        .Raw("capfst", FontStyleFlags(cap.FontStyles))
        .Color("capfgcol", cap.FGColor)
        .Color("capbgcol", cap.BGColor)
        .Bool("captransp", cap.Transparent)
        .Int("capdir", cap.Direction)
        .Int("capdx", cap.dx)
        .Int("capdy", cap.dy)
        .Int("caphal", cap.HAlignment)
        .Int("capval", cap.VAlignment);
    Line += "/>";
}

// The whole set, line by line, through WriteLine(std::string_view utf8).
template <class WriteLine>
void WriteLandMarkSet(WriteLine&& writeLn, bool WriteHeader, const std::string& DataID,
                      std::span<const TLandMark> Marks) {
    if (WriteHeader)
        writeLn("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    writeLn("");
    writeLn("<!-- TGeoMap Landmarks / Korvellum -->");
    std::string line = "<gmlandmarks sig=\"Korvellum\" vers=\"1.0\" id=\"";
    AppendEscaped(line, DataID);
    line += "\">";
    writeLn(line);
    for (const TLandMark& lm : Marks) {
        LandMarkLine(line, lm);
        writeLn(line);
    }
    writeLn("</gmlandmarks>");
}

// --- Reading -------------------------------------------------------------------

// The character an entity at Text[i] ('&') stands for, with its length;
// false when no entity of the writer's kinds starts there.
bool DecodeEntityAt(std::string_view Text, std::size_t i, char32_t& c, std::size_t& Len) {
    const std::size_t semi = Text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12)
        return false;
    const std::string_view name = Text.substr(i + 1, semi - i - 1);
    Len = semi - i + 1;
    static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kNamed = {
        {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    for (const auto& [n, ch] : kNamed)
        if (name == n) {
            c = ch;
            return true;
        }
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
        v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    c = v;
    return true;
}

// Text with the entities decoded; a text without '&' is returned as it is.
std::string DecodeEntities(std::string_view Text) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t i = Text.find('&'); i != std::string_view::npos; i = Text.find('&', i)) {
        char32_t c = 0;
        std::size_t len = 0;
        if (!DecodeEntityAt(Text, i, c, len)) {
            ++i;
            continue;
        }
        out.append(Text.substr(done, i - done));
        AppendUtf8(out, c);
        i += len;
        done = i;
    }
    out.append(Text.substr(done));
    return out;
}

// The landmark tag's attributes the reader takes, in the order of kAttrNames.
enum TAttr : uint8_t {
    atLat,
    atLong,
    atAlti,
    atClass,
    atUserTag,
    atColorFG,
    atColorBG,
    atSize,
    atTransp,
    atDir,
    atLeng,
    atElement,
    atId,
    atDate,
    atCapText,
    atCapSize,
    atCapFnm,
    atCapFGCol,
    atCapBGCol,
    atCapTransp,
    atCapDir,
    atCapDx,
    atCapDy,
    atCapHAl,
    atCapVAl,
    atCapFst,
    atCount
};

constexpr std::array<std::string_view, atCount> kAttrNames = {
    "lat",     "long",    "alti",   "class",    "usertag",  "colorfg",   "colorbg",
    "size",    "transp",  "dir",    "leng",     "element",  "id",        "date",
    "captext", "capsize", "capfnm", "capfgcol", "capbgcol", "captransp", "capdir",
    "capdx",   "capdy",   "caphal", "capval",   "capfst"};

int FindAttr(std::string_view LowerName) noexcept {
    for (int k = 0; k < atCount; ++k)
        if (kAttrNames[static_cast<std::size_t>(k)] == LowerName)
            return k;
    return -1;
}

// Reads landmark tags into records. One pass over the attributes gives what
// GetAttributeValue would give for each name: the first pair of a name
// counts, and a syntax error ends the attributes (the names after it read
// as absent).
class TLandMarkTagReader {
public:
    void Read(std::string_view Attrs, TLandMark& LM) {
        for (std::string& v : FValues)
            v.clear();
        std::array<bool, atCount> seen{};
        int32_t pos = 1;
        while (NextAttribute(Attrs, pos, FName, FValue) == 0) {
            for (char& ch : FName)
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            const int k = FindAttr(FName);
            if (k >= 0 && !seen[static_cast<std::size_t>(k)]) {
                seen[static_cast<std::size_t>(k)] = true;
                FValues[static_cast<std::size_t>(k)].swap(FValue);
            }
        }

        LM.Latitude = Real(atLat);
        LM.Longitude = Real(atLong);
        LM.Altitude = Real(atAlti);
        LM.ClassFlag = static_cast<uint8_t>(Int(atClass));
        LM.Tag = Int(atUserTag);
        TSymbolProperties& sym = LM.SymbolProps;
        sym.FGColor = HexValue(atColorFG);
        sym.BGColor = HexValue(atColorBG);
        sym.Size = Int(atSize);
        sym.Transparent = Flag(atTransp);
        sym.Direction = Int(atDir);
        sym.Length = Int(atLeng);
        sym.Kind = Element(Value(atElement));
        LM.Identifier = DecodeEntities(Value(atId));
        int32_t p = 1;
        LM.Time = ScanDateTime(Value(atDate), "yyyymmddHHMMSS", lgEnglish, p);
        TLMTextProperties& cap = LM.Caption;
        cap.Text = DecodeEntities(Value(atCapText));
        cap.Size = Int(atCapSize);
        cap.FontName = DecodeEntities(Value(atCapFnm));
        cap.FGColor = HexValue(atCapFGCol);
        cap.BGColor = HexValue(atCapBGCol);
        cap.Transparent = Flag(atCapTransp);
        cap.Direction = Int(atCapDir);
        cap.dx = Int(atCapDx);
        cap.dy = Int(atCapDy);
        cap.HAlignment = static_cast<TAlignment>(static_cast<uint8_t>(Int(atCapHAl)));
        cap.VAlignment = static_cast<TVerticalAlignment>(static_cast<uint8_t>(Int(atCapVAl)));
        cap.FontStyles = FontStyles(Value(atCapFst));
    }

private:
    const std::string& Value(TAttr a) const { return FValues[a]; }
    double Real(TAttr a) const {
        int32_t p = 1;
        return ScanReal(Value(a), true, 3, p);
    }
    int32_t Int(TAttr a) const {
        int32_t p = 1;
        return ScanInteger(Value(a), p);
    }
    uint32_t HexValue(TAttr a) const {
        int32_t p = 1;
        return ScanHex(Value(a), p);
    }
    bool Flag(TAttr a) const { return LowerCase(Value(a)).find("true") != std::string::npos; }

    static TLandMarkElement Element(std::string_view Name) {
        const std::string lower = LowerCase(Name);
        for (std::size_t k = 0; k < LMTypeNames.size(); ++k)
            if (lower == LowerCase(LMTypeNames[k]))
                return static_cast<TLandMarkElement>(k);
        return lmCross;
    }

    static TFontStyles FontStyles(std::string_view Flags) {
        TFontStyles styles;
        const TFontStyle order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
        for (std::size_t k = 0; k < 4 && k < Flags.size(); ++k)
            if (Flags[k] == '1')
                styles.Include(order[k]);
        return styles;
    }

    std::array<std::string, atCount> FValues;
    std::string FName;
    std::string FValue;
};

// Reads lines until the header of the set DataID (lower case; '' any set).
bool FindLandMarkHeader(TTextFile& F, const std::string& DataID) {
    std::string line;
    while (!F.Eof()) {
        F.ReadLn(line);
        const std::string lower = LowerCase(line);
        if (lower.find("<gmlandmarks") == std::string::npos ||
            lower.find("korvellum") == std::string::npos)
            continue;
        if (DataID.empty())
            return true;
        std::string id;
        if (const int32_t at = FindNthSubstring("id=\"", lower, 1, false, 1); at > 0) {
            const std::size_t from = static_cast<std::size_t>(at) + 3;
            const std::size_t close = lower.find('"', from);
            id = lower.substr(from, close == std::string::npos ? std::string::npos : close - from);
        }
        if (DecodeEntities(TrimBlanks(id)) == DataID)
            return true;
    }
    return false;
}

} // namespace

std::string FormatLandMarkTime(TDateTime Time) {
    using namespace std::chrono;
    if (!std::isfinite(Time) || std::fabs(Time) > 3e6)
        return {};
    double day = std::trunc(Time);
    int64_t secs = std::llround(std::fabs(Time - day) * 86400.0);
    if (secs == 86400) { // rounds up into the next day, away from 1899-12-30
        secs = 0;
        day += Time < 0 ? -1 : 1;
    }
    const year_month_day ymd{sys_days{days{static_cast<int64_t>(day) - kUnixDayOffset}}};
    const int y = static_cast<int>(ymd.year());
    if (y < 1 || y > 9999)
        return {};
    char buf[16];
    const auto n = std::snprintf(buf, sizeof buf, "%04d%02u%02u%02d%02d%02d", y,
                                 static_cast<unsigned>(ymd.month()),
                                 static_cast<unsigned>(ymd.day()), static_cast<int>(secs / 3600),
                                 static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return std::string(buf, static_cast<std::size_t>(n));
}

void TGeoMap::WriteLandMarksToOpenXMLFile(TTextFile& F, bool WriteHeader,
                                          const std::string& DataID) {
    WriteLandMarkSet(
        [&F](std::string_view s) { F.WriteLn(s); }, WriteHeader, DataID,
        std::span(FMarks.FLandMarks).first(static_cast<std::size_t>(FMarks.FNumLandMarks)));
}

void TGeoMap::SaveLandmarks(const std::string& FileName, const std::string& DataID) {
    std::string text;
    WriteLandMarkSet(
        [&text](std::string_view s) {
            text += Utf8ToWin1252(s);
            text += "\r\n";
        },
        true, DataID,
        std::span(FMarks.FLandMarks).first(static_cast<std::size_t>(FMarks.FNumLandMarks)));
    ReplaceFileContents(FileName, text);
}

bool TGeoMap::ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
    RequireLandMarksUnlocked();
    if (!FindLandMarkHeader(F, LowerCase(DataID)))
        return false;
    // The new list is built aside, so that a failing read leaves the old one.
    std::vector<TLandMark> list;
    try {
        TLandMarkTagReader reader;
        std::string text;
        std::string attrs;
        for (;;) {
            const int32_t ix = ReadNextTagInTextFile(F, std::span<const std::string_view>(TagNames),
                                                     tixHigh, text, attrs);
            if (ix == tixEndGeoMap || ix == tixHigh)
                break;
            if (ix != tixLandMark)
                continue;
            if (list.size() == static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
                throw std::bad_alloc();
            reader.Read(attrs, list.emplace_back());
        }
        const auto n = static_cast<int32_t>(list.size());
        TLandMarkKeys keys(list, n);
        list.resize(LandMarkCapacity(n));
        FMarks.FLandMarks.swap(list);
        FLandMarkKeys = std::move(keys);
        FMarks.FNumLandMarks = n;
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    } catch (const std::length_error&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
    return true;
}

bool TGeoMap::LoadLandMarks(const std::string& FName, const std::string& DataID) {
    RequireLandMarksUnlocked();
    TTextFile f;
    f.Assign(FName);
    if (!f.TryReset())
        return false;
    const bool result = ReadLandMarksFromOpenXMLFile(f, DataID);
    f.Close();
    Repaint();
    return result;
}

} // namespace cartaris
