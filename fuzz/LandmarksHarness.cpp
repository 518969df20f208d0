// The landmark-file harness: the input is a landmark file, read by a
// headless map control into a list that held one landmark before; what was
// read is written and read back, which must give every
// landmark again exactly; then the list operations run over what was read.
// The reader refuses nothing (bad tags read as what they hold), so any
// exception is a finding.
#include "FuzzHarness.h"

#include "Nrv_gmcontrol.h"
#include "Nrv_gmtypes.h"
#include "Plt_rtl.h"
#include "Plt_textfile.h"

#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace cartaris::fuzz {

namespace {

// Files of this process in the temporary folder, removed when it ends.
struct TLmFuzzFiles {
    std::string Input, Copy;
    TLmFuzzFiles() {
        const std::string base = (std::filesystem::temp_directory_path() /
                                  ("cartaris-fuzz-lm-" + std::to_string(::getpid())))
                                     .string();
        Input = base + "-in.xml";
        Copy = base + "-copy.xml";
    }
    ~TLmFuzzFiles() {
        std::error_code ec;
        std::filesystem::remove(Input, ec);
        std::filesystem::remove(Copy, ec);
    }
};

std::size_t CountOccurrences(std::string_view Text, std::string_view Word) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Word); at != std::string_view::npos;
         at = Text.find(Word, at + 1))
        ++n;
    return n;
}

bool Identical(const TLandMark& A, const TLandMark& B, bool CompareFontName) {
    const auto same = [](double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    TLandMark a = A;
    a.Caption.FontName = CompareFontName ? A.Caption.FontName : B.Caption.FontName;
    return same(A.Latitude, B.Latitude) && same(A.Longitude, B.Longitude) &&
           same(A.Altitude, B.Altitude) && same(A.Time, B.Time) && a == B;
}

// A headless control kept from run to run (making one costs more than a
// small input's whole run), emptied for each.
TGeoMap& LmFuzzMap(int Which) {
    static std::unique_ptr<TGeoMap> maps[2];
    if (!maps[Which]) {
        maps[Which] = std::make_unique<TGeoMap>(nullptr);
        maps[Which]->SetSuppressPaint(true);
        maps[Which]->SetBounds(0, 0, 8, 8);
    }
    maps[Which]->RemoveAllLandMarks();
    return *maps[Which];
}

} // namespace

int FuzzLandmarksOne(const uint8_t* Data, std::size_t Size) {
    static const TLmFuzzFiles files;
    Checker c;
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    std::ofstream(files.Input, std::ios::binary | std::ios::trunc) << bytes;
    const std::string lower = LowerCase(bytes);

    TGeoMap* map = &LmFuzzMap(0);
    map->AddLandMark(1, 2, 3, "before", 0);
    const TLandMark before = map->GetLandMarkData(1);
    const bool found = map->LoadLandMarks(files.Input, "");
    if (!found) {
        c.Expect(map->NumLandMarks() == 1 && map->GetLandMarkData(1) == before,
                 "no set read, but the list changed");
        return c.Result("landmarks");
    }
    c.Expect(lower.find("<gmlandmarks") != std::string::npos &&
                 lower.find("korvellum") != std::string::npos,
             "a set read without a header line");
    const int32_t n = map->NumLandMarks();
    c.Expect(n >= 0 && static_cast<std::size_t>(n) <= CountOccurrences(lower, "<landmark"),
             "more landmarks than landmark tags");

    // Written and read back: the same landmarks. A file that starts with a
    // UTF-8 byte-order mark is read as UTF-8, and a font name from invalid
    // UTF-8 comes back with replacement characters.
    {
        // The open-file writer: SaveLandmarks adds only the renaming (and a
        // sync to disk that would slow the fuzzer down).
        TTextFile out;
        out.Assign(files.Copy);
        out.Rewrite();
        map->WriteLandMarksToOpenXMLFile(out, true, "fuzz");
        out.Close();
    }
    TGeoMap* back = &LmFuzzMap(1);
    c.Expect(back->LoadLandMarks(files.Copy, "FUZZ"), "the writer's set is not found");
    c.Expect(back->NumLandMarks() == n, "a different count after writing and reading");
    const bool fontNames = !bytes.starts_with("\xEF\xBB\xBF");
    for (int32_t i = 1; i <= n && i <= back->NumLandMarks(); ++i)
        c.Expect(Identical(back->GetLandMarkData(i), map->GetLandMarkData(i), fontNames),
                 "landmark " + std::to_string(i) + " differs after writing and reading");

    // The list operations on what was read.
    const int32_t k = map->FindLandMark(0, 0, -1);
    c.Expect(k >= 0 && k <= n, "FindLandMark out of range");
    if (n > 0) {
        const TLandMark first = map->GetLandMarkData(1);
        const int32_t removed = map->RemoveLandMark(first.Latitude, first.Longitude, -1, 1.0);
        c.Expect(removed >= 0 && map->NumLandMarks() == n - removed, "removal by radius miscounts");
        map->RemoveLandMark(TRectDouble{-180, 90, 180, -90}, first.ClassFlag);
        map->RemoveAllLandMarks(first.ClassFlag);
        for (int32_t i = 1; i <= map->NumLandMarks(); ++i)
            c.Expect(map->GetLandMarkData(i).ClassFlag != first.ClassFlag,
                     "a landmark of the removed class is left");
    }
    return c.Result("landmarks");
}

} // namespace cartaris::fuzz
