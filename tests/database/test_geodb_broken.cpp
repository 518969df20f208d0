// Broken and interrupted databases: what a dead writer or a damaged disk
// leaves must open without crashing or reading out of bounds, with the
// indexes rebuilt; plus the maintenance operations (index rebuilding,
// garbage collection and its recovery, the debug dump).
#include "GeoDBTest.h"

#include "Plt_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>

namespace cartaris {
namespace {

using testing::DBExts;
using testing::I32At;
using testing::PutF32;
using testing::PutI32;
using testing::TempDir;
using testing::TestDB;

// Every index holds each entry once, in key order, with the record's key;
// the files hold as many records as the tables.
void ExpectConsistent(TestDB& t) {
    // Summary records take 120 bytes and index entries 8; index 0 is keyed by ItemID, and indexes
    // 1 to 4 by LatLow, LatHigh, LongLow and LongHigh.
    TGeoDB& db = t.DB;
    const int32_t n = db.NumEntries();
    EXPECT_EQ(t.Bytes(".nrvgds").size(), static_cast<std::size_t>(n) * 120);
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t.Bytes(DBExts[2 + k]).size(), static_cast<std::size_t>(n) * 8);
        std::set<int32_t> seen;
        // A start below any finite key lets the first entry pass the order check.
        double prev = -1e300;
        for (int32_t i = 1; i <= n; ++i) {
            int32_t entry = 0;
            double key = 0;
            double recKey = 0;
            if (k == 0) {
                const TIxItemIDRec r = db.IxItemID(i);
                entry = r.index;
                key = r.ItemID;
                recKey = db.Data(entry).ItemId;
            } else {
                const TIxLLRec r = k == 1   ? db.IxLatLow(i)
                                   : k == 2 ? db.IxLatHigh(i)
                                   : k == 3 ? db.IxLongLow(i)
                                            : db.IxLongHigh(i);
                entry = r.index;
                key = r.LLValue;
                const TgdbData d = db.Data(entry);
                recKey = k == 1 ? d.LatLow : k == 2 ? d.LatHigh : k == 3 ? d.LongLow : d.LongHigh;
            }
            EXPECT_TRUE(entry >= 1 && entry <= n);
            // A record named by two entries of one index fails here.
            EXPECT_TRUE(seen.insert(entry).second);
            // NaN keys are equal to each other and sort above every number.
            if (!(std::isnan(key) && std::isnan(recKey))) {
                EXPECT_EQ(key, recKey);
            }
            // Once a NaN key is seen, prev is NaN, so any later number fails; NaNs must therefore
            // come last.
            EXPECT_TRUE(std::isnan(key) || (!std::isnan(prev) && prev <= key));
            prev = key;
        }
    }
}

// Three towns, a river and a BLOB.
void Fill(TestDB& t) {
    // Entries 1 to 5 in this order, with HighestID 5; the BLOB's box edges are passed as 5, 6, 7
    // and 8.
    t.Town("a", 30, 3);
    t.Town("b", 10, 1);
    t.River("r", {{20, 2}, {21, 4}, {22, 5}});
    t.DB.AddBLOB(TgdbName("blob"), 0, 0, 5, 6, 7, 8, 0, 0, 0, TMetaInfo{}, "bytes", 5);
    t.Town("c", 20, 2);
}

TEST(GeoDBBroken, DamagedFilesOpenAndAreRepaired) {
    struct Case {
        const char* what;
        std::function<void(TestDB&)> damage;
        int32_t entries;
    };
    auto edit = [](TestDB& t, const char* ext, const std::function<void(std::string&)>& f) {
        std::string s = t.Bytes(ext);
        f(s);
        t.Put(ext, s);
    };
    const Case cases[] = {
        {"summary cut in a record",
         [&](TestDB& t) { edit(t, ".nrvgds", [](std::string& s) { s.resize(4 * 120 + 50); }); }, 4},
        {"index of another length",
         [&](TestDB& t) { edit(t, ".nrvgi2", [](std::string& s) { s.resize(16); }); }, 5},
        {"index cut in an entry",
         [&](TestDB& t) { edit(t, ".nrvgi0", [](std::string& s) { s += "abc"; }); }, 5},
        {"index missing", [](TestDB& t) { std::filesystem::remove(t.File(".nrvgi4")); }, 5},
        {"index out of order",
         [&](TestDB& t) {
             // The first and third 8-byte entries of the LatLow index swap places.
             edit(t, ".nrvgi1", [](std::string& s) { std::swap_ranges(&s[0], &s[8], &s[16]); });
         },
         5},
        {"index pointing outside",
         [&](TestDB& t) { edit(t, ".nrvgi3", [](std::string& s) { PutI32(s, 12, 99); }); }, 5},
        {"index pointing below",
         [&](TestDB& t) { edit(t, ".nrvgi3", [](std::string& s) { PutI32(s, 4, -1); }); }, 5},
        {"index naming a record twice",
         [&](TestDB& t) { edit(t, ".nrvgi0", [](std::string& s) { PutI32(s, 12, I32At(s, 4)); }); },
         5},
        {"index key that is not the record's",
         [&](TestDB& t) { edit(t, ".nrvgi4", [](std::string& s) { PutF32(s, 32, 99.0f); }); }, 5},
        {"NaN keys in records and index",
         [&](TestDB& t) {
             // Offset 92 is LatLow in the first record, made NaN in the summary alone.
             edit(t, ".nrvgds",
                  [](std::string& s) { PutF32(s, 92, std::numeric_limits<float>::quiet_NaN()); });
         },
         5},
        {"delete cut short after copying the last record",
         [&](TestDB& t) {
             // Record 2 is overwritten with a copy of record 5, and the file keeps five records;
             // opening drops the duplicate, leaving four.
             edit(t, ".nrvgds", [](std::string& s) { s.replace(120, 120, s.substr(480, 120)); });
         },
         4},
        {"HighestID below the identifiers in use",
         [&](TestDB& t) { edit(t, ".nrvgdd", [](std::string& s) { PutI32(s, 0, 1); }); }, 5},
        {"data file cut inside the header",
         [&](TestDB& t) { edit(t, ".nrvgdd", [](std::string& s) { s.resize(100); }); }, 5},
        {"garbage lengths and identifiers in records",
         [&](TestDB& t) {
             edit(t, ".nrvgds", [](std::string& s) {
                 // The edits hit record 3's count, record 4's size and record 5's name-length
                 // byte.
                 PutI32(s, 2 * 120 + 112, -7);            // river NumPoints
                 PutI32(s, 3 * 120 + 112, 0x7FFFFFFF);    // BLOB Size
                 s[4 * 120 + 4] = static_cast<char>(200); // name length above 59
             });
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDB t;
        Fill(t);
        // The damage is applied to closed files, which opening then reads as it would at a fresh
        // start.
        t.DB.SetDBName("");
        c.damage(t);
        ASSERT_NO_THROW(t.DB.SetDBName(t.Base()));
        EXPECT_EQ(t.DB.NumEntries(), c.entries);
        ExpectConsistent(t);
        // Whatever the damage, every accessor can be walked, and the next
        // identifier is fresh.
        std::set<int32_t> ids;
        for (int32_t e = 1; e <= t.DB.NumEntries(); ++e) {
            TgdbPolygon p;
            TMetaInfo m;
            TMemoryStream s;
            // Whether a block survived the damage varies by case; reading
            // must not crash either way.
            (void)t.DB.RetrievePolygon(e, p);
            (void)t.DB.RetrieveBLOB(e, m, s);
            ids.insert(t.DB.Data(e).ItemId);
            EXPECT_EQ(t.DB.Data(e).Name.Length() <= 59, true);
        }
        // The new town's identifier lies above every surviving one, even when the header's counter
        // was lowered.
        const int32_t added = t.Town("new", 0, 0);
        EXPECT_GT(t.DB.Data(added).ItemId, *ids.rbegin());
        ExpectConsistent(t);
        EXPECT_GE(ReadSystemInformation(t.Base()).HighestID, t.DB.Data(added).ItemId);
    }
}

// A damaged header with a negative identifier counter and no records: the
// next item still gets a positive identifier.
TEST(GeoDBBroken, NegativeHighestIDRestartsAtOne) {
    TestDB t;
    t.DB.SetDBName("");
    std::string header = t.Bytes(".nrvgdd");
    // HighestID is the int32_t at offset 0 of the data file.
    PutI32(header, 0, -5);
    t.Put(".nrvgdd", header);
    t.DB.SetDBName(t.Base());
    const int32_t added = t.Town("first", 0, 0);
    EXPECT_EQ(t.DB.Data(added).ItemId, 1);
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 1);
}

// A block that the data file does not hold whole is never read.
TEST(GeoDBBroken, BlocksOutsideTheDataFile) {
    TestDB t;
    Fill(t);
    const auto size = static_cast<int32_t>(t.Bytes(".nrvgdd").size());
    t.DB.SetDBName("");
    std::string s = t.Bytes(".nrvgds");
    // Three points need 24 bytes, so a block 16 bytes before the end reaches 8 bytes past it.
    PutI32(s, 2 * 120 + 76, size - 16); // river: 24 bytes from 16 before the end
    PutI32(s, 3 * 120 + 112, 6);        // BLOB: one byte more than stored
    t.Put(".nrvgds", s);
    t.DB.SetDBName(t.Base());
    TgdbPolygon p{{1, 1}};
    t.Reports.clear();
    EXPECT_FALSE(t.DB.RetrievePolygon(3, p));
    // A failed read leaves the polygon as it was but still reports 0 and 100.
    EXPECT_EQ(p, (TgdbPolygon{{1, 1}}));
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 100}));
    TMetaInfo m;
    TMemoryStream out;
    char buf[16];
    EXPECT_FALSE(t.DB.RetrieveBLOB(4, m, out));
    EXPECT_EQ(out.Size(), 0);
    EXPECT_FALSE(t.DB.RetrieveBLOB(4, m, buf, 16));
    EXPECT_FALSE(t.DB.RetrieveBLOB(4, t.Dir / "x.bin", m));
    EXPECT_FALSE(FileExists(t.Dir / "x.bin"));
    EXPECT_FALSE(t.DB.GetMetaInfo(4, m));
    EXPECT_FALSE(t.DB.UpdateMetaInfo(4, m));

    // Inside the header is not a block either.
    t.DB.SetDBName("");
    // Offset 100 lies inside the 260-byte header.
    PutI32(s, 2 * 120 + 76, 100);
    t.Put(".nrvgds", s);
    t.DB.SetDBName(t.Base());
    EXPECT_FALSE(t.DB.RetrievePolygon(3, p));
}

// Random bytes in every file: opening and walking never crash.
TEST(GeoDBBroken, RandomBytes) {
    // A fixed seed makes every round repeat.
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        TestDB t(false);
        for (const char* ext : DBExts) {
            std::string s(rng() % 400, '\0');
            for (char& c : s)
                c = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 3);
            t.Put(ext, s);
        }
        ASSERT_NO_THROW(t.DB.SetDBName(t.Base()));
        ExpectConsistent(t);
        // Walking from 0 to NumEntries() + 1 also tries one entry below the valid range and one
        // above it.
        for (int32_t e = 0; e <= t.DB.NumEntries() + 1; ++e) {
            TgdbPolygon p;
            TMetaInfo m;
            TMemoryStream s;
            char buf[64];
            // Random bytes: any result will do, as long as reading ends
            // without a crash or a read out of bounds.
            (void)t.DB.RetrievePolygon(e, p);
            (void)t.DB.RetrieveBLOB(e, m, s);
            try {
                (void)t.DB.RetrieveBLOB(e, m, buf, sizeof buf);
            } catch (const ENRVGeoDBError&) {
                // larger than the buffer
            }
            (void)t.DB.GetMetaInfo(e, m);
        }
        // A NaN lookup must not crash.
        t.DB.GetClosestLatLowIx(std::numeric_limits<double>::quiet_NaN());
        const double inf = std::numeric_limits<double>::infinity();
        // The index search must agree with a scan of every record for the whole world, infinite
        // edges, a tiny box near 0, and a box with LongLo 1 above LongHi -1, which crosses the
        // 180th meridian.
        for (const bool within : {false, true})
            for (const auto& b :
                 {std::array<double, 4>{-90, 90, -180, 180},
                  std::array<double, 4>{-inf, inf, -inf, inf},
                  std::array<double, 4>{0, 1e-38, 0, 1e-38}, std::array<double, 4>{0, 0, 1, -1}})
                EXPECT_EQ(testing::FoundInBox(t.DB, b[0], b[1], b[2], b[3], within),
                          testing::BoxesMeeting(t.DB, b[0], b[1], b[2], b[3], within));
        // Collecting garbage either refuses, changing nothing (the opening
        // repaired the files, or they still break an invariant), or works.
        std::vector<std::string> files;
        for (const char* ext : DBExts)
            files.push_back(t.Bytes(ext));
        try {
            t.DB.GarbageCollection(false);
        } catch (const ENRVGeoDBError&) {
            // A refused collection must leave all seven files byte for byte as they were.
            for (std::size_t k = 0; k < files.size(); ++k)
                EXPECT_EQ(t.Bytes(DBExts[k]), files[k]) << DBExts[k];
        }
        t.Reopen();
        ExpectConsistent(t);
    }
}

TEST(GeoDBBroken, LeftoverTemporaryFilesAreRemoved) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    // Leftover temporary files without a .gcok commit file are deleted on opening and not applied.
    t.Put(".nrvgi2.tmp", "partial");
    t.Put(".nrvgdd.gctmp", "partial");
    t.Put(".nrvgds.gctmp", "partial");
    std::vector<std::string> before;
    for (const char* ext : DBExts)
        before.push_back(t.Bytes(ext));
    t.DB.SetDBName(t.Base());
    for (const char* tmp : {".nrvgi2.tmp", ".nrvgdd.gctmp", ".nrvgds.gctmp"})
        EXPECT_FALSE(std::filesystem::exists(t.File(tmp))) << tmp;
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(t.Bytes(DBExts[i]), before[i]) << DBExts[i];
}

// ---------------------------------------------------------------------------
// Maintenance

TEST(GeoDBMaint, GarbageCollection) {
    // Replacing the river and the BLOB leaves their old blocks behind, and entry 6 leaves its
    // block when deleted.
    TestDB t;
    Fill(t);
    t.DB.ReplaceRiver(3, TgdbName("r2"), {{1, 1}, {2, 2}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    t.DB.ReplaceBLOB(4, TgdbName("blob2"), 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, "BYTES!", 6);
    t.River("gone", {{5, 5}});
    t.DB.DeleteData(6);
    const std::string indexes = t.Bytes(".nrvgi0") + t.Bytes(".nrvgi1");
    t.Reports.clear();
    t.DB.GarbageCollection();
    EXPECT_EQ(t.Reports.front(), 0);
    EXPECT_EQ(t.Reports.back(), 100);
    // Only live blocks remain: the 260-byte header, two points of 8 bytes, and the BLOB's 1024 + 6
    // bytes.
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), 260u + 16 + 1024 + 6);
    // Blocks are packed in entry order right after the header, so the BLOB starts at 260 + 16 =
    // 276.
    EXPECT_EQ(t.DB.Data(3).BlobOffset, 260);
    EXPECT_EQ(t.DB.Data(4).BlobOffset, 276);
    // The ItemID and LatLow indexes come out byte for byte as they were.
    EXPECT_EQ(t.Bytes(".nrvgi0") + t.Bytes(".nrvgi1"), indexes);
    for (int pass = 0; pass < 2; ++pass) {
        TgdbPolygon p;
        ASSERT_TRUE(t.DB.RetrievePolygon(3, p));
        EXPECT_EQ(p, (TgdbPolygon{{1, 1}, {2, 2}}));
        TMetaInfo m;
        TMemoryStream s;
        ASSERT_TRUE(t.DB.RetrieveBLOB(4, m, s));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 6), "BYTES!");
        t.Reopen();
    }
    // The deleted entry's identifier 6 stays counted, so it is not handed out again.
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 6);
    for (const char* tmp : {".nrvgdd.gctmp", ".nrvgds.gctmp", ".nrvgds.gcok"})
        EXPECT_FALSE(std::filesystem::exists(t.File(tmp))) << tmp;

    // A record whose block is not in the file (a polygon, then a BLOB):
    // the collection refuses and every byte stays.
    for (const std::size_t field : {2 * 120 + 112, 3 * 120 + 112}) {
        t.DB.SetDBName("");
        std::string s = t.Bytes(".nrvgds");
        PutI32(s, field, 1000);
        t.Put(".nrvgds", s);
        const std::string data = t.Bytes(".nrvgdd");
        t.DB.SetDBName(t.Base());
        EXPECT_THROW(t.DB.GarbageCollection(), ENRVGeoDBError);
        EXPECT_EQ(t.Bytes(".nrvgds"), s);
        EXPECT_EQ(t.Bytes(".nrvgdd"), data);
        // Opening kept the bad count, so the refusal did not come from a repair.
        EXPECT_EQ(t.DB.Data(field == 2 * 120 + 112 ? 3 : 4).NumPoints, 1000);
    }
}

// A collection that died after its commit is finished on opening; one that
// died before it leaves the database as it was.
TEST(GeoDBMaint, InterruptedGarbageCollection) {
    // done ends up holding the files after a collection, and before the same files just ahead of
    // it.
    TestDB done;
    Fill(done);
    done.DB.ReplaceRiver(3, TgdbName("r2"), {{1, 1}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    done.DB.SetDBName("");
    TestDB before(false);
    for (const char* ext : DBExts)
        before.Put(ext, done.Bytes(ext));
    done.DB.SetDBName(done.Base());
    done.DB.GarbageCollection();
    done.DB.SetDBName("");

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // name -> from done's file
        bool finished;
    };
    for (const Case& c :
         {Case{"new files written, no commit",
               {{".nrvgdd.gctmp", ".nrvgdd"}, {".nrvgds.gctmp", ".nrvgds"}},
               false},
          {"committed", {{".nrvgdd.gctmp", ".nrvgdd"}, {".nrvgds.gcok", ".nrvgds"}}, true},
          {"committed, data file in place", {{".nrvgds.gcok", ".nrvgds"}}, true}}) {
        SCOPED_TRACE(c.what);
        TestDB t(false);
        for (const char* ext : DBExts)
            t.Put(ext, before.Bytes(ext));
        for (const auto& [name, from] : c.files)
            t.Put(name, done.Bytes(from));
        // Here only the commit file is given, and the data file in place is already the collected
        // one.
        if (c.files.size() == 1)
            t.Put(".nrvgdd", done.Bytes(".nrvgdd"));
        t.DB.SetDBName(t.Base());
        // Committed cases must end as after a collection; uncommitted ones as before it.
        const TestDB& want = c.finished ? done : before;
        for (const char* ext : {".nrvgds", ".nrvgdd"})
            EXPECT_EQ(t.Bytes(ext), want.Bytes(ext)) << ext;
        TgdbPolygon p;
        EXPECT_TRUE(t.DB.RetrievePolygon(3, p));
        EXPECT_EQ(p, (TgdbPolygon{{1, 1}}));
        ExpectConsistent(t);
    }
}

TEST(GeoDBMaint, RecalcIndexes) {
    TestDB t;
    Fill(t);
    // An empty LatLow index and a garbage ItemID index are rebuilt from the records.
    t.Put(".nrvgi1", "");
    t.Put(".nrvgi0", "garbage!");
    t.DB.RecalcIndexes();
    ExpectConsistent(t);
    const std::string i0 = t.Bytes(".nrvgi0");
    t.Reopen();
    // Reopening finds nothing left to rebuild.
    EXPECT_EQ(t.Bytes(".nrvgi0"), i0);
}

TEST(GeoDBMaint, ExportDataDebug) {
    TestDB t;
    t.DB.SetDescription("dump me");
    t.Town("Basel", 47.5f, 7.5f);
    t.River("Rhine", {{1, 2}});
    t.DB.ExportDataDebug(t.Dir / "dump.txt");
    const std::string dump = TempDir::read(t.Dir / "dump.txt");
    for (const char* line :
         {"Header: HighestID=2 DBVersion=4 Revision=0 Description=\"dump me\"\n", "Entries: 2\n",
          "[1] ItemId=1 Kind=Town Name=\"Basel\"", "[2] ItemId=2 Kind=River Name=\"Rhine\"",
          " BlobOffset=260 LatLow=1 LatHigh=1 LongLow=2 LongHigh=2 NumPoints=1 Closed=0\n",
          "Index 1 LatLow:\n  1: 1 -> [2]\n  2: 47.5 -> [1]\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin\n" << dump;
}

} // namespace
} // namespace cartaris
