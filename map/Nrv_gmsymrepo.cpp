// The symbol repository: entries, backup and the repository file.
#include "Nrv_gmsymbols.h"
#include "Nrv_gmtags.h"
#include "Nrv_math1.h"
#include "Nrv_streams.h"
#include "Plt_files.h"
#include "Plt_textfile.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace cartaris {

namespace {

// Reserved by the constructor and by each read as capacity only; it sets no count, and a longer
// list still grows past it.
constexpr std::size_t kInitialStorage = 1000;

// Indices of the tag reader's answers in TagNames.
constexpr int32_t tixGeoMapEnd = 1;
constexpr int32_t tixSymbol = 11;
constexpr int32_t tixHigh = 15; // "invalidtag": also the end of the file

// The result is the first LMTypeNames index whose entry equals Name once both are lower-cased. An
// empty or unmatched name falls through to lmCross, and so does the '' that StoreOnFile writes for
// an out-of-range Kind.
TLandMarkElement ElementFromName(std::string_view Name) {
    const std::string name = LowerCase(Name);
    for (std::size_t k = 0; k < LMTypeNames.size(); ++k)
        if (LowerCase(LMTypeNames[k]) == name)
            return static_cast<TLandMarkElement>(k);
    return lmCross;
}

// Every field of the default record is overwritten, so an absent attribute reads as '' and
// therefore as 0 or lmCross, not as size 8. Transparent is true when the lower-cased value
// contains "true", so the TRUE and FALSE that StoreOnFile writes read back as written.
TSymbol SymbolFromTag(std::string_view Attrs) {
    const auto value = [Attrs](std::string_view Name) { return GetAttributeValue(Attrs, Name); };
    const auto integer = [&value](std::string_view Name) {
        int32_t pos = 1;
        return ScanInteger(value(Name), pos);
    };
    const auto hex = [&value](std::string_view Name) {
        int32_t pos = 1;
        return ScanHex(value(Name), pos);
    };
    TSymbol s = DefaultSymbolRecord();
    s.Category = integer("category");
    s.Name = value("name");
    s.Properties.FGColor = hex("colorfg");
    s.Properties.BGColor = hex("colorbg");
    s.Properties.Size = integer("size");
    s.Properties.Transparent = LowerCase(value("transp")).find("true") != std::string::npos;
    s.Properties.Direction = integer("dir");
    s.Properties.Length = integer("leng");
    s.Properties.Kind = ElementFromName(value("element"));
    return s;
}

// The identifier of a header line (lower case): the text after id=" up to
// the next quote, trimmed; '' when the line has none.
std::string HeaderId(std::string_view Line) {
    // For id="ab" with the i at 5, the quotes sit at 8 and 11; from is the 0-based 8 ('a'), and
    // the length 11 - 1 - 8 = 2 gives "ab". Counting from at, the second quote closes the value,
    // because the first is the one right after '='.
    const int32_t at = FindNthSubstring("id=\"", Line, 1, false, 1);
    if (at == 0)
        return {};
    const int32_t close = FindNthSubstring("\"", Line, at, false, 2);
    if (close == 0)
        return {};
    const auto from = static_cast<std::size_t>(at) + 3; // 0-based, just past the quote
    return TrimBlanks(Line.substr(from, static_cast<std::size_t>(close) - 1 - from));
}

} // namespace

TSymbol DefaultSymbolRecord() {
    TSymbol s;
    s.Properties = TSymbolProperties{lmCross, 8, 0x000000, 0x0000FF, false, 90, 40};
    return s;
}

// Reserves capacity only: NumEntries stays 0 and the backup stays empty, so a Restore before any
// Backup empties the repository.
TSymbolRepository::TSymbolRepository(TComponent* AOwner) : TComponent(AOwner) {
    FSymbols.reserve(kInitialStorage);
}

// resize value-initialises added entries to zeros, not to DefaultSymbolRecord(). Shrinking drops
// the entries above a, and the backup is not touched.
void TSymbolRepository::SetNEntries(int32_t a) {
    if (a >= 0)
        FSymbols.resize(static_cast<std::size_t>(a));
}

// A default record returned for an invalid index cannot be told apart from a stored default.
TSymbol TSymbolRepository::GetValues(int32_t ix) const {
    return ix >= 1 && ix <= NumEntries() ? FSymbols[static_cast<std::size_t>(ix) - 1]
                                         : DefaultSymbolRecord();
}

void TSymbolRepository::SetValues(int32_t ix, const TSymbol& v) {
    if (ix >= 1 && ix <= NumEntries())
        FSymbols[static_cast<std::size_t>(ix) - 1] = v;
}

// Unlike growing with SetNEntries, this writes the default record, not zeros, into each slot.
void TSymbolRepository::Clear() {
    std::fill(FSymbols.begin(), FSymbols.end(), DefaultSymbolRecord());
}

void TSymbolRepository::Backup() {
    FSymbolsBak = FSymbols;
}

void TSymbolRepository::Restore() {
    FSymbols = FSymbolsBak;
}

void TSymbolRepository::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TSymbolRepository*>(&Source)) {
        FSymbols = src->FSymbols;
        FSymbolsBak = src->FSymbolsBak;
        return;
    }
    TComponent::Assign(Source);
}

void TSymbolRepository::AssignTo(TPersistent& Dest) const {
    if (auto* dest = dynamic_cast<TSymbolRepository*>(&Dest)) {
        dest->Assign(*this);
        return;
    }
    TComponent::AssignTo(Dest);
}

// The whole text is built in memory and written by one ReplaceFileContents call. No count is
// written; the reader takes the number of symbol tags as the count. Only DataID is converted to
// Windows-1252.
void TSymbolRepository::StoreOnFile(const std::string& FName, const std::string& DataID) const {
    std::string text;
    const auto line = [&text](std::string_view Bytes) {
        text += Bytes;
        text += "\r\n";
    };
    line("<?xml version=\"1.0\"?>");
    line("");
    line("<!-- TGeoMap Landmark Repository / Korvellum -->");
    line("<lmsymbols sig=\"Korvellum\" vers=\"1.0\" id=\"" + Utf8ToWin1252(DataID) + "\">");
    for (const TSymbol& s : FSymbols) {
        const TSymbolProperties& p = s.Properties;
        // A value outside the enumeration has no name; the reader takes it as lmCross.
        const std::string_view element = p.Kind < LMTypeNames.size() ? LMTypeNames[p.Kind] : "";
        line("<symbol element=\"" + std::string(element) + "\" name=\"" +
             std::string(s.Name.bytes()) + "\" category=\"" + std::to_string(s.Category) +
             "\" colorfg=\"" + Hex(p.FGColor, 8) + "\" colorbg=\"" + Hex(p.BGColor, 8) +
             "\" size=\"" + std::to_string(p.Size) + "\" transp=\"" + BoolToText(p.Transparent, 0) +
             "\" dir=\"" + std::to_string(p.Direction) + "\" leng=\"" + std::to_string(p.Length) +
             "\" />");
    }
    line("</lmsymbols>");
    ReplaceFileContents(FName, text);
}

// Header lines are matched lower-cased and must hold both "<lmsymbols" and "korvellum"; a header
// with another id is passed over and the search goes on. Running out of lines returns false with F
// read to its end. After a match only symbol tags are kept, and the count becomes how many were
// met before the geomap end tag or the file end.
bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
    const std::string id = LowerCase(DataID);
    std::string line;
    for (;;) {
        if (F.Eof())
            return false;
        F.ReadLn(line);
        line = LowerCase(line);
        if (line.find("<lmsymbols") == std::string::npos ||
            line.find("korvellum") == std::string::npos)
            continue;
        if (id.empty() || HeaderId(line) == id)
            break;
    }
    // Built aside, so that a failing read leaves the repository as it was.
    std::vector<TSymbol> symbols;
    symbols.reserve(kInitialStorage);
    std::string text, attrs;
    for (;;) {
        const int32_t tag = ReadNextTagInTextFile(F, TagNames, tixHigh, text, attrs);
        if (tag == tixGeoMapEnd || tag == tixHigh)
            break;
        if (tag == tixSymbol)
            symbols.push_back(SymbolFromTag(attrs));
    }
    FSymbols = std::move(symbols);
    return true;
}

// A file that opens but holds no matching header also gives false.
bool TSymbolRepository::LoadFromFile(const std::string& FName, const std::string& DataID) {
    TTextFile f;
    f.Assign(FName);
    if (!f.TryReset())
        return false;
    const bool found = ReadFromOpenXMLFile(f, DataID);
    f.Close();
    return found;
}

} // namespace cartaris
