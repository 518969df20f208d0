// The symbol-repository harness: the input is read as a repository file into
// a repository filled beforehand; what it accepted is drawn, symbol by
// symbol, on a small clipped bitmap, then written and read back. The reader
// refuses nothing (bad values read as empty), so every input must come
// through without an exception.
#include "FuzzHarness.h"

#include "Nrv_gmsymbols.h"
#include "Plt_graphics.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace cartaris::fuzz {

namespace {

// The reader takes a file: one folder per process holds the input and what
// the writer makes of it, in memory where the system offers it (the writer
// syncs every file it makes, which on a disk costs milliseconds).
class TScratch {
public:
    TScratch() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        FDir = base / ("cartaris-fuzz-symrepo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
    }
    ~TScratch() {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    std::string Path(const char* Name) const { return (FDir / Name).string(); }

private:
    std::filesystem::path FDir;
};

const TScratch& Scratch() {
    static const TScratch scratch;
    return scratch;
}

TSymbol Marker(int32_t k) {
    TSymbol s;
    s.Properties = TSymbolProperties{lmTriangle, 77 + k, 0x123456, 0x654321, true, -7, 99};
    s.Name = "prefilled";
    s.Category = -k;
    return s;
}

// A name the file's syntax cannot carry whole: a quote ends the value, a line
// end ends the tag.
bool Carried(const TSymbol& S) {
    return S.Name.bytes().find_first_of("\"\r\n") == std::string_view::npos;
}

// Every symbol (up to a bound) centred at its category and size: nothing may
// be painted outside the clip rectangle.
void DrawAll(const TSymbolRepository& Repo, Checker& C) {
    TBitmap bmp(24, 16);
    TCanvas& cv = bmp.Canvas();
    const TRect clip{4, 3, 20, 13};
    const int32_t n = std::min(Repo.NumEntries(), 16);
    for (int32_t i = 1; i <= n; ++i) {
        const TSymbol s = Repo.GetValues(i);
        const TSymbolProperties& p = s.Properties;
        cv.SetClipRect(clip);
        DrawLandMarkSymbolOnCanvas(cv, s.Category, p.Size % 32, p.Kind, p.FGColor, p.BGColor,
                                   p.Size, p.Direction, p.Length, p.Transparent);
    }
    for (int32_t y = 0; y < bmp.Height(); ++y)
        for (int32_t x = 0; x < bmp.Width(); ++x)
            if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom)
                C.Expect(cv.Pixels(x, y) == clWhite, "a symbol painted outside the clip rectangle");
}

} // namespace

int FuzzSymRepoOne(const uint8_t* Data, std::size_t Size) {
    Checker c;
    const std::string in = Scratch().Path("in.xml"), out = Scratch().Path("out.xml");
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    TSymbolRepository repo(nullptr);
    repo.SetNEntries(2);
    repo.SetValues(1, Marker(1));
    repo.SetValues(2, Marker(2));
    repo.Backup();
    repo.SetValues(2, Marker(3));

    if (!repo.LoadFromFile(in, "")) {
        c.Expect(repo.NumEntries() == 2 && repo.GetValues(1) == Marker(1) &&
                     repo.GetValues(2) == Marker(3),
                 "no repository found, but the entries changed");
        return c.Result("symrepo");
    }
    for (int32_t i = 1; i <= repo.NumEntries(); ++i) {
        const TSymbol s = repo.GetValues(i);
        c.Expect(s.Properties.Kind <= lmUserDef, "an element out of range");
        c.Expect(s.Name.Length() <= 40, "a name longer than 40 characters");
    }
    DrawAll(repo, c);

    // What the writer makes of it reads back entry for entry.
    repo.StoreOnFile(out, "fuzz");
    TSymbolRepository back(nullptr);
    c.Expect(back.LoadFromFile(out, "FUZZ"), "the reader does not find what the writer made");
    c.Expect(back.NumEntries() == repo.NumEntries(), "the count differs after writing and reading");
    for (int32_t i = 1; i <= std::min(back.NumEntries(), repo.NumEntries()); ++i)
        if (Carried(repo.GetValues(i)))
            c.Expect(back.GetValues(i) == repo.GetValues(i),
                     "entry " + std::to_string(i) + " differs after writing and reading");

    // The backup is the reader's to leave alone.
    repo.Restore();
    c.Expect(repo.NumEntries() == 2 && repo.GetValues(2) == Marker(2),
             "reading changed the backup");
    return c.Result("symrepo");
}

} // namespace cartaris::fuzz
