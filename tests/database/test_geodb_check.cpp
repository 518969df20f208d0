// CheckGeoDB: each damage a database can suffer is named as the fault it
// is, nothing is written while checking, and opening repairs every fault of
// the kinds OpeningRepairs names.
#include "GeoDBTest.h"

#include "Plt_files.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>

namespace cartaris {
namespace {

using testing::DBExts;
using testing::I32At;
using testing::PutF32;
using testing::PutI32;
using testing::TestDB;

// Byte offsets in a summary record.
constexpr std::size_t Rec = 120, Id = 0, NameLen = 4, Class = 68, Offset = 76, LatLo = 92,
                      LatHi = 96, LongHi = 104, Kind = 108, Count = 112, Closed = 116;

// Entries: 1 town a, 2 town b, 3 river r (3 points at 260), 4 BLOB (5 bytes
// at 284), 5 town c; the data file is 260 + 24 + 1029 = 1313 bytes.
void Fill(TestDB& t) {
    t.Town("a", 30, 3);
    t.Town("b", 10, 1);
    t.River("r", {{20, 2}, {21, 4}, {22, 5}});
    (void)t.DB.AddBLOB(TgdbName("blob"), 0, 0, 5, 6, 7, 8, 0, 0, 0, TMetaInfo{}, "bytes", 5);
    t.Town("c", 20, 2);
}

// Reads a whole file, lets f change it, and writes it back; callers close the database first.
void Edit(TestDB& t, const char* Ext, const std::function<void(std::string&)>& f) {
    std::string s = t.Bytes(Ext);
    f(s);
    t.Put(Ext, s);
}

using FaultCounts = std::map<TgdbFault, int64_t>;

// Only nonzero counts are kept, so a map literal naming the expected faults compares equal.
FaultCounts CountsOf(const TgdbCheckReport& r) {
    FaultCounts m;
    for (std::size_t f = 0; f < GDB_FAULTCOUNT; ++f)
        if (r.Faults[f] != 0)
            m[static_cast<TgdbFault>(f)] = r.Faults[f];
    return m;
}

TEST(GeoDBCheck, SoundDatabases) {
    TestDB t;
    TgdbCheckReport r = CheckGeoDB(t.Base());
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(r.Records, 0);
    // An empty database's data file is its 260-byte header.
    EXPECT_EQ(r.DataSize, 260);
    EXPECT_EQ(r.UnreferencedBytes, 0);

    Fill(t);
    r = CheckGeoDB(t.Base());
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(CountsOf(r), FaultCounts{});
    EXPECT_EQ(r.Records, 5);
    EXPECT_EQ(r.HighestID, 5);
    EXPECT_EQ(r.DataSize, 1313);
    // The river's 3 points take 24 bytes; the BLOB takes 1024 + 5 = 1029.
    EXPECT_EQ(r.BlockBytes, 24 + 1029);
    EXPECT_EQ(r.UnreferencedBytes, 0);

    // A replaced block stays behind, unreferenced; a polygon without points
    // owns a block of no bytes at the end of the file.
    t.DB.ReplaceRiver(3, TgdbName("r"), {{1, 1}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    t.River("empty", {});
    r = CheckGeoDB(t.Base());
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(r.BlockBytes, 8 + 1029);
    // The river's old 24-byte block is still in the file but no longer referenced.
    EXPECT_EQ(r.UnreferencedBytes, 24);

    // Two records that share a block count its bytes once (no fault).
    t.DB.SetDBName("");
    Edit(t, ".nrvgds", [](std::string& s) {
        // The empty river: 100 points inside the BLOB's block.
        s.replace(5 * Rec + Offset, 4, s.substr(3 * Rec + Offset, 4));
        PutI32(s, 5 * Rec + Count, 100);
    });
    r = CheckGeoDB(t.Base());
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(r.BlockBytes, 8 + 1029);
}

TEST(GeoDBCheck, EachDamageIsNamed) {
    struct Case {
        const char* what;
        std::function<void(TestDB&)> damage;
        FaultCounts faults;
        const char* line; // one problem's line, after the folder; "" to skip
    };
    const Case cases[] = {
        {"summary cut in a record",
         [](TestDB& t) { Edit(t, ".nrvgds", [](std::string& s) { s.resize(4 * Rec + 50); }); },
         {{gftPartialRecord, 1}, {gftIndexLength, 5}},
         "world.nrvgds: ends in a partial record (50 bytes)"},
        {"summary missing",
         [](TestDB& t) { std::filesystem::remove(t.File(".nrvgds")); },
         {{gftUnreadable, 1}, {gftIndexLength, 5}},
         "world.nrvgi3: 5 entries for 0 records"},
        {"data file missing",
         [](TestDB& t) { std::filesystem::remove(t.File(".nrvgdd")); },
         {{gftUnreadable, 1}, {gftShortHeader, 1}, {gftIdAboveHighest, 5}, {gftBlockOutside, 2}},
         "world.nrvgdd: missing or unreadable"},
        {"data file cut inside the header",
         [](TestDB& t) { Edit(t, ".nrvgdd", [](std::string& s) { s.resize(100); }); },
         {{gftShortHeader, 1}, {gftBlockOutside, 2}},
         "world.nrvgdd: shorter than the 260-byte header (100 bytes)"},
        {"index of another length",
         [](TestDB& t) { Edit(t, ".nrvgi2", [](std::string& s) { s.resize(16); }); },
         {{gftIndexLength, 1}},
         "world.nrvgi2: 2 entries for 5 records"},
        {"index cut in an entry",
         [](TestDB& t) { Edit(t, ".nrvgi0", [](std::string& s) { s += "abc"; }); },
         {{gftPartialIndexEntry, 1}},
         "world.nrvgi0: ends in a partial entry"},
        {"index missing",
         [](TestDB& t) { std::filesystem::remove(t.File(".nrvgi4")); },
         {{gftUnreadable, 1}},
         "world.nrvgi4: missing or unreadable"},
        {"index out of order",
         [](TestDB& t) {
             // Swapping entries 1 and 3 breaks the order at two neighbouring pairs.
             Edit(t, ".nrvgi1", [](std::string& s) { std::swap_ranges(&s[0], &s[8], &s[16]); });
         },
         {{gftIndexOrder, 2}},
         "world.nrvgi1: entries 2 and 3 out of order"},
        {"index naming a record outside",
         [](TestDB& t) { Edit(t, ".nrvgi3", [](std::string& s) { PutI32(s, 12, 99); }); },
         {{gftIndexRange, 1}},
         "world.nrvgi3: entry 2 points to record 99, outside 0..4"},
        {"index naming a record twice",
         [](TestDB& t) { Edit(t, ".nrvgi0", [](std::string& s) { PutI32(s, 12, I32At(s, 4)); }); },
         {{gftIndexTwice, 1}, {gftIndexKey, 1}},
         "world.nrvgi0: record 0 listed twice"},
        {"index key that is not the record's",
         [](TestDB& t) { Edit(t, ".nrvgi4", [](std::string& s) { PutF32(s, 32, 99.0f); }); },
         {{gftIndexKey, 1}},
         "world.nrvgi4: entry 5 holds another key than record 3"},
        {"identifier not positive",
         [](TestDB& t) { Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, Id, 0); }); },
         {{gftIdNotPositive, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 1: identifier 0 not positive"},
        {"identifier used twice",
         [](TestDB& t) { Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, Rec + Id, 1); }); },
         {{gftIdTwice, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 2: identifier 1 also used by entry 1"},
        {"HighestID below the identifiers in use",
         [](TestDB& t) { Edit(t, ".nrvgdd", [](std::string& s) { PutI32(s, 0, 2); }); },
         {{gftIdAboveHighest, 3}},
         "world.nrvgds: entry 5: identifier 5 above the highest handed out (2)"},
        {"name length above 59",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) { s[4 * Rec + NameLen] = char(200); });
         },
         {{gftNameTooLong, 1}},
         "world.nrvgds: entry 5: name length 200 above 59"},
        {"negative point count",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 2 * Rec + Count, -7); });
         },
         {{gftNegativeCount, 1}},
         "world.nrvgds: entry 3: negative point count -7"},
        {"negative BLOB size",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 3 * Rec + Count, -1); });
         },
         {{gftNegativeCount, 1}},
         "world.nrvgds: entry 4: negative BLOB size -1"},
        {"BLOB without an offset",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 3 * Rec + Offset, -1); });
         },
         {{gftNoBlock, 1}},
         "world.nrvgds: entry 4: has no block for its 1029 bytes"},
        {"block beyond the end of the data file",
         [](TestDB& t) {
             // 1313 - 16 = 1297; the 24-byte block would end at 1321, past 1313.
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 2 * Rec + Offset, 1313 - 16); });
         },
         {{gftBlockOutside, 1}},
         "world.nrvgds: entry 3: its block (24 bytes at 1297) lies outside the data file (1313 "
         "bytes)"},
        {"block inside the header",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 2 * Rec + Offset, 100); });
         },
         {{gftBlockOutside, 1}},
         ""},
        {"BLOB one byte longer than the file holds",
         [](TestDB& t) {
             // At 284, a block of 1024 + 6 bytes ends at 1314, one byte past the 1313-byte file.
             Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 3 * Rec + Count, 6); });
         },
         {{gftBlockOutside, 1}},
         ""},
        // The field domains. A box edge changed in the record alone leaves
        // its index holding another key.
        {"corrupt record: kind 85, class 84, box of 1e-26",
         [](TestDB& t) {
             // All four box edges change in the record alone, hence four index-key faults; kind 85
             // is unknown, and class 84 raises no fault.
             Edit(t, ".nrvgds", [](std::string& s) {
                 s[2 * Rec + Kind] = char(85);
                 s[2 * Rec + Class] = char(84);
                 for (std::size_t e = LatLo; e <= LongHi; e += 4)
                     PutF32(s, 2 * Rec + e, 1e-26f);
             });
         },
         {{gftUnknownKind, 1}, {gftIndexKey, 4}},
         "world.nrvgds: entry 3 (\"r\"): kind 85 unknown"},
        {"name with control characters, in a message",
         [](TestDB& t) {
             Edit(t, ".nrvgds", [](std::string& s) {
                 // The first byte written is the name's length, 3; the three characters after it
                 // come back escaped in the message.
                 s.replace(Rec + NameLen, 4, "\x03\x01\t\\");
                 s[Rec + Kind] = char(9);
             });
         },
         {{gftUnknownKind, 1}},
         "world.nrvgds: entry 2 (\"\\x01\\t\\\\\"): kind 9 unknown"},
        {"box edge not finite",
         [](TestDB& t) {
             // The first record's southern edge becomes NaN.
             Edit(t, ".nrvgds", [](std::string& s) { PutF32(s, LatLo, std::nanf("")); });
         },
         {{gftBadBox, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 1 (\"a\"): box (south nan, north 30, west 3, east 3) not finite"},
        {"box beyond 180 degrees of longitude",
         [](TestDB& t) {
             // Record 3's eastern edge becomes 200.
             Edit(t, ".nrvgds", [](std::string& s) { PutF32(s, 2 * Rec + LongHi, 200); });
         },
         {{gftBadBox, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 3 (\"r\"): box (south 20, north 22, west 2, east 200) beyond 90 "
         "degrees of latitude or 180 of longitude"},
        {"box with the south north of the north",
         [](TestDB& t) {
             // The BLOB's south becomes 7, north of its north at 6.
             Edit(t, ".nrvgds", [](std::string& s) { PutF32(s, 3 * Rec + LatLo, 7); });
         },
         {{gftBadBox, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 4 (\"blob\"): box (south 7, north 6, west 7, east 8) its southern "
         "edge lies north of its northern edge"},
        {"town box that is no point",
         [](TestDB& t) {
             // Town c's north becomes 21, so its box is no longer one point.
             Edit(t, ".nrvgds", [](std::string& s) { PutF32(s, 4 * Rec + LatHi, 21); });
         },
         {{gftBadBox, 1}, {gftIndexKey, 1}},
         "world.nrvgds: entry 5 (\"c\"): box (south 20, north 21, west 2, east 2) not one "
         "point, as a town's is"},
        {"closed flag neither 0 nor 1",
         [](TestDB& t) { Edit(t, ".nrvgds", [](std::string& s) { s[2 * Rec + Closed] = 85; }); },
         {{gftBadClosedFlag, 1}},
         "world.nrvgds: entry 3 (\"r\"): closed flag 85, not 0 or 1"},
        {"delete cut short after copying the last record",
         [](TestDB& t) {
             // Record 2 becomes a copy of record 5: one identifier is used twice, and every index
             // has one key that is not its record's.
             Edit(t, ".nrvgds",
                  [](std::string& s) { s.replace(Rec, Rec, s.substr(4 * Rec, Rec)); });
         },
         {{gftIdTwice, 1}, {gftIndexKey, 5}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDB t;
        Fill(t);
        t.DB.SetDBName("");
        c.damage(t);
        const TgdbCheckReport r = CheckGeoDB(t.Base());
        EXPECT_FALSE(r.Sound());
        // The expected map must match exactly, so an extra fault of any kind fails the case.
        EXPECT_EQ(CountsOf(r), c.faults);
        // Fewer than six faults in each index: every fault is listed once.
        EXPECT_EQ(static_cast<int64_t>(r.Problems.size()),
                  std::accumulate(r.Faults.begin(), r.Faults.end(), int64_t{0}));
        if (*c.line != '\0') {
            std::vector<std::string> lines;
            for (const TgdbProblem& p : r.Problems)
                lines.push_back(p.Line().substr(t.Dir.path().size() + 1));
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
                << ::testing::PrintToString(lines);
        }

        // Opening mends what it promises to; the checker then finds the rest.
        t.DB.SetDBName(t.Base());
        t.DB.SetDBName("");
        for (const auto& [fault, n] : CountsOf(CheckGeoDB(t.Base())))
            EXPECT_FALSE(OpeningRepairs(fault)) << int(fault) << " x" << n << " after opening";
    }
}

TEST(GeoDBCheck, EscapeControls) {
    const std::pair<const char*, const char*> cases[] = {
        {"Z\xc3\xbcrich", "Z\xc3\xbcrich"},    // UTF-8 stands
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},       // the usual three by letter
        {"\x01\x7f\x1f", "\\x01\\x7f\\x1f"},   // the rest by number
        {"\xc2\x81\xc2\xa0", "\\x81\xc2\xa0"}, // C1 controls, not the no-break space
        {"back\\slash", "back\\\\slash"},      // unambiguous
        {"\xc2", "\xc2"},                      // a cut sequence is left alone
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeControls(in), out) << in;
    // A NUL byte inside the view is escaped too, so the input is not cut at the first NUL.
    EXPECT_EQ(EscapeControls(std::string_view("a\0b", 3)), "a\\x00b");
}

// A problem names the file, the entry and the index entry it is about.
TEST(GeoDBCheck, ProblemsNameTheirPlace) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    Edit(t, ".nrvgds", [](std::string& s) { PutI32(s, 2 * Rec + Offset, 100); });
    Edit(t, ".nrvgi0", [](std::string& s) { PutI32(s, 12, I32At(s, 4)); });
    const TgdbCheckReport r = CheckGeoDB(t.Base());
    ASSERT_EQ(r.Problems.size(), 3u);
    // Summary problems come before index problems; IndexEntry is 0 for a fault that belongs to no
    // index entry.
    const TgdbProblem& block = r.Problems[0];
    EXPECT_EQ(block.Fault, gftBlockOutside);
    EXPECT_EQ(block.File, gfiSummary);
    EXPECT_EQ(block.Entry, 3);
    EXPECT_EQ(block.IndexEntry, 0);
    EXPECT_EQ(block.Text, "entry 3: its block (24 bytes at 100) lies outside the data file (1313 "
                          "bytes)");
    const TgdbProblem& twice = r.Problems[1];
    EXPECT_EQ(twice.Fault, gftIndexTwice);
    EXPECT_EQ(twice.File, gfiIndex0);
    // Entry is 1 for the record the text calls record 0; IndexEntry is the second index entry.
    EXPECT_EQ(twice.Entry, 1);
    EXPECT_EQ(twice.IndexEntry, 2);
    EXPECT_EQ(r.Problems[2].Fault, gftIndexKey);
}

// Past five faults an index file's listing stops; the count goes on.
TEST(GeoDBCheck, ManyFaultsOfOneIndexAreCounted) {
    TestDB t;
    for (int i = 0; i < 12; ++i)
        t.Town("t", static_cast<float>(i), static_cast<float>(i));
    t.DB.SetDBName("");
    // Towns at 0..11 give 12 LongLow entries; reversed, all 11 neighbouring pairs are out of
    // order.
    Edit(t, ".nrvgi3", [](std::string& s) {
        std::string reversed;
        for (std::size_t at = s.size(); at > 0; at -= 8)
            reversed += s.substr(at - 8, 8);
        s = reversed;
    });
    const TgdbCheckReport r = CheckGeoDB(t.Base());
    EXPECT_EQ(r.Count(gftIndexOrder), 11);
    ASSERT_EQ(r.Problems.size(), 6u);
    EXPECT_EQ(r.Problems[4].Text, "entries 5 and 6 out of order");
    // After five listed faults comes one line for the remaining 11 - 5 = 6, and that line is not
    // itself counted as a fault.
    EXPECT_EQ(r.Problems[5].Fault, gftMoreIndexFaults);
    EXPECT_EQ(r.Problems[5].Text, "6 more faults");
    EXPECT_EQ(r.Count(gftMoreIndexFaults), 0);
}

// The bytes, times and names of the files stay as they were, even for a
// database that opening would repair at once.
TEST(GeoDBCheck, WritesNothing) {
    namespace fs = std::filesystem;
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    Edit(t, ".nrvgds", [](std::string& s) { s.resize(4 * Rec + 50); });
    Edit(t, ".nrvgdd", [](std::string& s) { s.resize(200); });
    fs::remove(t.File(".nrvgi2"));
    // Times far enough back that a write could not keep them by chance.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
    for (const auto& e : fs::directory_iterator(t.Dir.path())) {
        // Every file gets the same old time, so a check that wrote anything would change a time or
        // the bytes.
        fs::last_write_time(e.path(), past);
        before[e.path().string()] = {testing::TempDir::read(e.path()), past};
    }
    auto now = [&] {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> m;
        for (const auto& e : fs::directory_iterator(t.Dir.path()))
            m[e.path().string()] = {testing::TempDir::read(e.path()),
                                    fs::last_write_time(e.path())};
        return m;
    };
    EXPECT_EQ(CheckGeoDB(t.Base()).Count(gftPartialRecord), 1);
    EXPECT_TRUE(now() == before);
    // Opening the same files changes them: the check above was not idle.
    t.DB.SetDBName(t.Base());
    t.DB.SetDBName("");
    // Opening does change them, so the check above had repairable damage to work on.
    EXPECT_FALSE(now() == before);
}

// A folder where a file should be is unreadable, not a file of endless size.
TEST(GeoDBCheck, FolderInPlaceOfAFile) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    for (const char* ext : {".nrvgdd", ".nrvgi1"}) {
        // Folders replace the data file and the LatLow index.
        std::filesystem::remove(t.File(ext));
        std::filesystem::create_directory(t.File(ext));
    }
    const TgdbCheckReport r = CheckGeoDB(t.Base());
    EXPECT_EQ(r.Count(gftUnreadable), 2);
    // The data folder counts as unreadable, with size 0; opening the database throws instead.
    EXPECT_EQ(r.DataSize, 0);
    EXPECT_THROW(t.DB.SetDBName(t.Base()), EInOutError);
}

// Random bytes in random files: the check ends, its counts add up, and after
// opening only the faults opening leaves alone remain.
TEST(GeoDBCheck, RandomDamage) {
    // A sound five-entry database is captured once, and every round starts from a copy of it.
    std::array<std::string, 7> sound;
    {
        TestDB t;
        Fill(t);
        t.DB.SetDBName("");
        for (std::size_t k = 0; k < sound.size(); ++k)
            sound[k] = t.Bytes(DBExts[k]);
    }
    std::mt19937 rng(20240301);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        TestDB t(false);
        for (std::size_t k = 0; k < sound.size(); ++k)
            t.Put(DBExts[k], sound[k]);
        // Each round makes one to four edits, each on one of the seven files chosen at random.
        for (int n = static_cast<int>(rng() % 4) + 1; n > 0; --n) {
            const char* ext = DBExts[rng() % 7];
            Edit(t, ext, [&](std::string& s) {
                if (rng() % 5 == 0)
                    s.resize(rng() % (s.size() + 9));
                // Up to five random bytes are then overwritten, unless the file is empty.
                for (int k = static_cast<int>(rng() % 6); k > 0 && !s.empty(); --k)
                    s[rng() % s.size()] = static_cast<char>(rng());
            });
        }
        const TgdbCheckReport r = CheckGeoDB(t.Base());
        std::array<int64_t, GDB_FAULTCOUNT> listed{};
        for (const TgdbProblem& p : r.Problems) {
            // Every problem's path is the base name plus the extension of the file it names.
            EXPECT_EQ(p.Path, t.Base() + std::string(GDB_FILEEXTS[p.File]));
            // The "more faults" line is not counted, and listings stop after five per index, so
            // listed counts may fall below the totals but never exceed them.
            if (p.Fault != gftMoreIndexFaults)
                ++listed[p.Fault];
        }
        for (std::size_t f = 0; f < GDB_FAULTCOUNT; ++f)
            EXPECT_LE(listed[f], r.Faults[f]) << f;
        // Open and close, then check again: only faults that opening does not repair may remain.
        t.DB.SetDBName(t.Base());
        t.DB.SetDBName("");
        for (const auto& [fault, n] : CountsOf(CheckGeoDB(t.Base())))
            EXPECT_FALSE(OpeningRepairs(fault)) << int(fault) << " x" << n << " after opening";
    }
}

} // namespace
} // namespace cartaris
