// `cartaris lm symbols` and `cartaris lm sheet`: the entries of a symbol
// repository as a table, and a picture of its symbols (or of every element)
// as a PNG.
//
// The repository reader forgives everything (a broken attribute reads as
// empty); the tool does not: before it shows a set it checks every symbol tag
// of it and names the first line that would not read back as written.
#include "lm_commands.h"

#include "Nrv_geomap.h"
#include "Nrv_math1.h"
#include "Plt_files.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"
#include "Plt_textfile.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cartaris::cli {

namespace {

// One instance is bound to both `symbols` and `sheet`. Out is set only by `sheet`, and an empty
// File makes `sheet` draw every element instead of a repository.
struct SymOptions {
    std::string File;
    std::string Id;
    std::string Out;
};

// Carries a finished message. Loading, checking, drawing and writing throw it; RunSymbols and
// RunSheet print it after the command name and return 1.
struct SymError {
    std::string Text;
};

// True for an optional sign followed by decimal digits whose value fits an int32_t. "-2147483648"
// gives n = 2147483648 and -n >= INT32_MIN, so it passes; "2147483648" fails.
bool IsInteger(std::string_view v) {
    std::size_t i = v.size() > 0 && (v[0] == '-' || v[0] == '+') ? 1 : 0;
    // Empty or sign-only text fails here, which also guarantees v[0] exists at the return. The cap
    // of 11 digits keeps n far inside long long.
    if (i == v.size() || v.size() - i > 11)
        return false;
    long long n = 0;
    for (std::size_t k = i; k < v.size(); ++k) {
        if (v[k] < '0' || v[k] > '9')
            return false;
        n = n * 10 + (v[k] - '0');
    }
    return v[0] == '-' ? -n >= INT32_MIN : n <= INT32_MAX;
}

// An optional "$", "0x" or "0X" prefix, then 1 to 8 hexadecimal digits. "$FF00FF" passes; "0x"
// (nothing left) and "123456789" (nine digits) fail.
bool IsColour(std::string_view v) {
    if (v.starts_with('$'))
        v.remove_prefix(1);
    else if (v.starts_with("0x") || v.starts_with("0X"))
        v.remove_prefix(2);
    return !v.empty() && v.size() <= 8 &&
           v.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Why the attributes of a symbol tag would not read back as written; '' when they would.
std::string CheckSymbolTag(std::string_view Attrs) {
    // Scanning starts at position 1, as TagProblem in lm_show.cpp does.
    int32_t pos = 1;
    std::string name, value;
    for (;;) {
        // The loop takes 0 as another name/value pair and 4 as the end of the attributes. Any
        // other code means the syntax broke. Attributes with other names are accepted unchecked,
        // and a repeated attribute is checked each time.
        const int32_t r = NextAttribute(Attrs, pos, name, value);
        if (r == 4)
            return {};
        if (r != 0)
            return "broken attribute syntax";
        const std::string key = LowerCase(name);
        const std::string quoted = " \"" + value + "\"";
        // Element names match LMTypeNames without regard to case.
        if (key == "element") {
            const std::string v = LowerCase(value);
            if (std::none_of(LMTypeNames.begin(), LMTypeNames.end(),
                             [&v](std::string_view n) { return LowerCase(n) == v; }))
                return "unknown element" + quoted;
        } else if (key == "size" || key == "dir" || key == "leng" || key == "category") {
            if (!IsInteger(value))
                return key + quoted + " is not a whole number of 32 bits";
        } else if (key == "colorfg" || key == "colorbg") {
            if (!IsColour(value))
                return key + quoted + " is not a colour of up to 8 hexadecimal digits";
        } else if (key == "transp") {
            if (LowerCase(value) != "true" && LowerCase(value) != "false")
                return "transp" + quoted + " is neither TRUE nor FALSE";
        }
    }
}

// The identifier of a repository header line (lower case), as the reader takes it.
std::string HeaderId(std::string_view LowerLine) {
    // Positions are 1-based with 0 for not found. In `<lmsymbols id="a">`, "id=" is at 12, and the
    // second quote from there is at 17. So from = 15 (zero-based, the 'a') and the length is 17 -
    // 1 - 15 = 1, giving "a".
    const int32_t at = FindNthSubstring("id=\"", LowerLine, 1, false, 1);
    const int32_t close = at > 0 ? FindNthSubstring("\"", LowerLine, at, false, 2) : 0;
    if (close == 0)
        return {};
    const auto from = static_cast<std::size_t>(at) + 3;
    return TrimBlanks(LowerLine.substr(from, static_cast<std::size_t>(close) - 1 - from));
}

// Throws SymError naming the first line of set Id in F whose symbol tag would
// not read back as written.
void CheckSet(TTextFile& F, const std::string& File, const std::string& Id) {
    // The set begins after the first line holding both "<lmsymbols" and "korvellum" in any case
    // whose id matches; any id matches when Id is empty. The header line itself is not scanned for
    // symbol tags. The set ends at the first line containing "</geomap". If no header matches, the
    // file is read to its end and the call returns without error.
    std::string line;
    bool inSet = false;
    const std::string id = LowerCase(Id);
    for (int64_t number = 1; !F.Eof(); ++number) {
        F.ReadLn(line);
        const std::string lower = LowerCase(line);
        if (!inSet) {
            inSet = lower.find("<lmsymbols") != std::string::npos &&
                    lower.find("korvellum") != std::string::npos &&
                    (id.empty() || HeaderId(lower) == id);
            continue;
        }
        if (lower.find("</geomap") != std::string::npos)
            return;
        // A line may hold several symbol tags, so every occurrence is examined.
        for (std::size_t at = lower.find("<symbol"); at != std::string::npos;
             at = lower.find("<symbol", at + 1)) {
            // 7 is the length of "<symbol".
            const std::size_t from = at + 7;
            // Skips longer tag names such as "<symbols". A "<symbol" ending the line counts as a
            // tag and is reported below as lacking its '>'.
            if (from < lower.size() && lower[from] != ' ' && lower[from] != '/' &&
                lower[from] != '>')
                continue; // another tag
            std::size_t end = from;
            bool quoted = false;
            // Quotes toggle so a '>' inside a value does not end the tag. If the line runs out,
            // quoted tells whether a value was left open.
            for (; end < line.size() && (quoted || line[end] != '>'); ++end)
                quoted ^= line[end] == '"';
            std::string why;
            if (end >= line.size()) {
                why = quoted ? "a quote left open in a symbol tag" : "symbol tag without its '>'";
            } else {
                std::string_view attrs = std::string_view(line).substr(from, end - from);
                // A self-closing tag's '/' is not an attribute.
                if (attrs.ends_with('/'))
                    attrs.remove_suffix(1);
                why = CheckSymbolTag(attrs);
            }
            if (!why.empty())
                throw SymError{File + ":" + std::to_string(number) + ": " + why};
        }
    }
}

// Reads set Id of File, after checking its symbol tags; throws SymError.
std::unique_ptr<TSymbolRepository> LoadSet(const std::string& File, const std::string& Id) {
    // The repository is read first, so a missing set is reported before any tag check. The file is
    // then read again for CheckSet. EInOutError from either pass becomes a SymError.
    auto repo = std::make_unique<TSymbolRepository>(nullptr);
    try {
        if (!FileExists(File))
            throw SymError{"cannot open '" + File + "'"};
        if (!repo->LoadFromFile(File, Id))
            throw SymError{Id.empty() ? "no symbol set in '" + File + "'"
                                      : "no symbol set '" + Id + "' in '" + File + "'"};
        // The same lines again, as the reader sees them, to find the first
        // symbol tag that reads wrongly.
        TTextFile f;
        f.Assign(File);
        f.Reset();
        CheckSet(f, File, Id);
    } catch (const EInOutError& e) {
        throw SymError{e.what()};
    }
    return repo;
}

// The shapes whose drawing depends on Direction. The sheet shows these turned rather than resized.
bool Directional(TLandMarkElement Kind) {
    return Kind == lmTriangle || Kind == lmArrowFrom || Kind == lmArrowTo;
}

int RunSymbols(const SymOptions& o) {
    std::unique_ptr<TSymbolRepository> repo;
    try {
        repo = LoadSet(o.File, o.Id);
    } catch (const SymError& e) {
        std::cerr << "cartaris lm symbols: " << e.Text << '\n';
        return 1;
    }
    // Columns as wide as their widest value; numbers to the right.
    std::vector<std::vector<std::string>> rows = {{"#", "element", "size", "dir", "leng", "transp",
                                                   "colorfg", "colorbg", "category", "name"}};
    // Entries are numbered from 1, and the same numbers appear in the # column.
    for (int32_t i = 1; i <= repo->NumEntries(); ++i) {
        const TSymbol s = repo->GetValues(i);
        const TSymbolProperties& p = s.Properties;
        rows.push_back({std::to_string(i), std::string(LMTypeNames[p.Kind]), std::to_string(p.Size),
                        std::to_string(p.Direction), std::to_string(p.Length),
                        BoolToText(p.Transparent, 0), Hex(p.FGColor, 8), Hex(p.BGColor, 8),
                        std::to_string(s.Category), s.Name.str()});
    }
    // One flag per column of the header row. #, size, dir, leng and category are right-aligned.
    constexpr bool right[] = {true, false, true, true, true, false, false, false, true, false};
    // Widths are measured in bytes of each cell's text.
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k)
            width[k] = std::max(width[k], row[k].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const std::string pad(width[k] - row[k].size(), ' ');
            if (k > 0)
                line += "  ";
            // The last column, if left-aligned, gets no padding, so rows carry no trailing blanks.
            line += right[k] ? pad + row[k] : k + 1 < row.size() ? row[k] + pad : row[k];
        }
        std::cout << line << '\n';
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The sheet

struct SheetItem {
    TSymbolProperties Props;
    std::string Title, Detail; // two lines under the symbol
};

// Each element from lmPlus to lmCross gets five cells. The colours come from the default symbol
// record and the length is fixed at 20. Detail reads, for example, "size 8, 200°" for lmArrowTo
// with variant {8, 200, false}, or "size 12, transp." for a transparent non-directional shape.
std::vector<SheetItem> EveryElement() {
    struct Variant {
        int32_t Size, Direction;
        bool Transparent;
    };
    // Shapes that turn show their directions, the others their sizes.
    using Variants = std::array<Variant, 5>;
    // Sizes 4, 8 and 12, with transparent variants of 8 and 12.
    const Variants sizes = {
        {{4, 0, false}, {8, 0, false}, {8, 0, true}, {12, 0, false}, {12, 0, true}}};
    // All at size 8: plain, transparent, then turned 90, 200 and -30.
    const Variants turns = {
        {{8, 0, false}, {8, 0, true}, {8, 90, false}, {8, 200, false}, {8, -30, false}}};
    const TSymbol d = DefaultSymbolRecord();
    std::vector<SheetItem> items;
    for (int k = lmPlus; k <= lmCross; ++k) {
        const auto kind = static_cast<TLandMarkElement>(k);
        for (const Variant& v : Directional(kind) ? turns : sizes) {
            TSymbolProperties p{
                kind,        v.Size, d.Properties.FGColor, d.Properties.BGColor, v.Transparent,
                v.Direction, 20};
            std::string detail = "size " + std::to_string(v.Size);
            if (Directional(kind))
                detail += ", " + std::to_string(v.Direction) + "\xC2\xB0";
            if (v.Transparent)
                detail += ", transp.";
            items.push_back({p, std::string(LMTypeNames[kind]), detail});
        }
    }
    return items;
}

// An unnamed entry is titled by its number, e.g. "#3". The detail line holds element, size and,
// for directional shapes, direction.
std::vector<SheetItem> ItemsOf(const TSymbolRepository& Repo) {
    std::vector<SheetItem> items;
    for (int32_t i = 1; i <= Repo.NumEntries(); ++i) {
        const TSymbol s = Repo.GetValues(i);
        const TSymbolProperties& p = s.Properties;
        std::string detail = std::string(LMTypeNames[p.Kind]) + " " + std::to_string(p.Size);
        if (Directional(p.Kind))
            detail += ", " + std::to_string(p.Direction) + "\xC2\xB0";
        const std::string name = s.Name.str();
        items.push_back({p, name.empty() ? "#" + std::to_string(i) : name, detail});
    }
    return items;
}

// How far a symbol reaches from its centre, in pixels (capped: a cell shows
// at most that much, the rest is clipped).
int64_t Reach(const TSymbolProperties& p) {
    // An arrow of size 6 and length 20 reaches 6 + 2 + 20 = 28. Size -100 reaches 102, capped to
    // 90. Negative values count by their magnitude.
    int64_t r = std::abs(int64_t{p.Size}) + 2;
    if (p.Kind == lmArrowFrom || p.Kind == lmArrowTo)
        r += std::abs(int64_t{p.Length});
    return std::min<int64_t>(r, 90);
}

// The ground of each cell's symbol field.
constexpr TColor kField = 0xDCE8EE;

// The sheet: cells in rows of Columns, each the symbol on a white field and
// its two lines of text beneath.
void DrawSheet(TBitmap& Bmp, const std::vector<SheetItem>& Items, int32_t Columns) {
    // Text must be measured before the sheet's size is known, so a 1×1 bitmap with the same font
    // serves as the measuring canvas.
    TBitmap probe(1, 1);
    TCanvas& pc = probe.Canvas();
    pc.Font().SetName("Arial");
    pc.Font().SetSize(9);
    // Starting at 8 keeps the field at least 2 × 8 + 12 = 28 pixels high.
    int64_t reach = 8;
    int32_t textW = 0;
    for (const SheetItem& it : Items) {
        reach = std::max(reach, Reach(it.Props));
        textW = std::max({textW, pc.TextWidth(it.Title), pc.TextWidth(it.Detail)});
    }
    const int32_t lineH = pc.TextHeight("Ag");
    // A reach of 28 gives a field 68 pixels high, with the symbol drawn at its centre.
    const int32_t fieldH = static_cast<int32_t>(2 * reach + 12);
    // Cells are 80 to 220 pixels wide. Text wider than the cell is cut off by the clip rectangle
    // set before the text is drawn.
    const int32_t cellW = std::clamp<int32_t>(std::max(textW + 12, fieldH), 80, 220);
    const int32_t cellH = fieldH + 2 * lineH + 10;
    const auto n = static_cast<int32_t>(Items.size());
    // Rounds up: 12 items in 5 columns take 3 rows.
    const int32_t rows = (n + Columns - 1) / Columns;
    const int64_t pixels = int64_t{Columns} * cellW * rows * cellH;
    // Caps the sheet at 50 million pixels before any memory is allocated for it.
    if (pixels > 50'000'000)
        throw SymError{"too many symbols for one sheet (" + std::to_string(n) + ")"};
    // The extra pixel holds the right and bottom frame lines. Each frame reaches one pixel into
    // its neighbour, so adjacent cells share border lines.
    Bmp.SetSize(Columns * cellW + 1, rows * cellH + 1);
    TCanvas& c = Bmp.Canvas();
    c.Font().SetName("Arial");
    c.Font().SetSize(9);
    for (int32_t k = 0; k < n; ++k) {
        const SheetItem& it = Items[static_cast<std::size_t>(k)];
        const int32_t left = (k % Columns) * cellW, top = (k / Columns) * cellH;
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(kField); // a pale ground, on which white halos show
        c.FillRect(Rect(left, top, left + cellW, top + fieldH));
        c.Brush().SetColor(0xF2F2F2);
        c.FillRect(Rect(left, top + fieldH, left + cellW, top + cellH));
        c.Brush().SetColor(clSilver);
        c.FrameRect(Rect(left, top, left + cellW + 1, top + cellH + 1));
        // Confines the symbol to its own field, so a large symbol cannot spill into other cells or
        // its text.
        c.SetClipRect(Rect(left + 1, top + 1, left + cellW, top + fieldH));
        c.Pen().SetWidth(1);
        c.Pen().SetMode(pmCopy);
        c.Pen().SetStyle(psSolid);
        DrawLandMarkSymbolOnCanvas(c, left + cellW / 2, top + fieldH / 2, it.Props.Kind,
                                   it.Props.FGColor, it.Props.BGColor, it.Props.Size,
                                   it.Props.Direction, it.Props.Length, it.Props.Transparent);
        c.SetClipRect(Rect(left + 1, top + fieldH, left + cellW, top + cellH));
        c.Brush().SetStyle(bsClear);
        c.Font().SetColor(clBlack);
        c.TextOut(left + (cellW - c.TextWidth(it.Title)) / 2, top + fieldH + 3, it.Title);
        c.Font().SetColor(clGray);
        c.TextOut(left + (cellW - c.TextWidth(it.Detail)) / 2, top + fieldH + 3 + lineH, it.Detail);
        // Cleared so the next cell's fills are not clipped to this cell.
        c.ResetClipRect();
    }
}

// Writes Bytes as Path through a new file beside it, so that a failure leaves
// no half file (and an older file as it was).
void WriteWhole(const std::string& Path, TMemoryStream& Bytes) {
    // The temporary name carries the process id, so concurrent runs writing the same path do not
    // share a temporary file.
    const std::string tmp = Path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int err = fd < 0 ? errno : 0;
    const auto* data = reinterpret_cast<const char*>(Bytes.Memory());
    const auto size = static_cast<std::size_t>(Bytes.Size());
    // write may store fewer bytes than asked, so the loop continues from done. EINTR is retried;
    // any other error stops the loop.
    for (std::size_t done = 0; err == 0 && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            err = errno;
    }
    // An error reported by close counts as a write failure. Only the first error is kept.
    if (fd >= 0 && ::close(fd) != 0 && err == 0)
        err = errno;
    // rename replaces Path only after every byte was written and the file closed.
    if (err == 0 && std::rename(tmp.c_str(), Path.c_str()) != 0)
        err = errno;
    // On any failure the temporary file is removed and Path is left untouched.
    if (err != 0) {
        std::remove(tmp.c_str());
        throw SymError{"cannot write '" + Path + "': " + std::strerror(err)};
    }
}

int RunSheet(const SymOptions& o) {
    try {
        std::vector<SheetItem> items;
        // Five columns match the five variants, so each element of the full sheet fills one row.
        int32_t columns = 5;
        if (o.File.empty()) {
            items = EveryElement();
        } else {
            // The repository returned by LoadSet lives until the end of this statement, after
            // ItemsOf has copied what it needs.
            items = ItemsOf(*LoadSet(o.File, o.Id));
            if (items.empty())
                throw SymError{"the symbol set in '" + o.File + "' is empty"};
            // Up to 8 columns; a set of 3 symbols gives a single row of 3 cells.
            columns = std::min<int32_t>(static_cast<int32_t>(items.size()), 8);
        }
        TBitmap sheet;
        DrawSheet(sheet, items, columns);
        TMemoryStream png;
        WritePng(png, sheet);
        WriteWhole(o.Out, png);
    } catch (const SymError& e) {
        std::cerr << "cartaris lm sheet: " << e.Text << '\n';
        return 1;
    } catch (const EInOutError& e) {
        std::cerr << "cartaris lm sheet: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

void AddLmSymbolCommands(CLI::App& Lm, int& ExitCode) {
    // Shared by both callbacks, which keeps the options alive after this function returns.
    auto o = std::make_shared<SymOptions>();
    auto* symbols = Lm.add_subcommand("symbols", "List the symbols of a symbol repository");
    symbols->add_option("file", o->File, "Symbol repository file")->required();
    symbols->add_option("--id", o->Id, "Identifier of the symbol set (default: the first)");
    symbols->callback([o, &ExitCode] { ExitCode = RunSymbols(*o); });

    auto* sheet = Lm.add_subcommand(
        "sheet", "Draw the symbols of a repository (or every element) into a PNG picture");
    sheet->add_option("file", o->File, "Symbol repository file (default: every element)");
    sheet->add_option("--id", o->Id, "Identifier of the symbol set (default: the first)");
    sheet->add_option("--out", o->Out, "PNG file to write")->required();
    sheet->callback([o, &ExitCode] { ExitCode = RunSheet(*o); });
}

} // namespace cartaris::cli
