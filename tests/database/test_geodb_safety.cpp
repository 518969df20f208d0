// What keeps a user's data: repairs and garbage collection that never
// discard what they cannot account for, backups of what a collection
// replaces, and the lock that keeps a second writer out.
#include "GeoDBTest.h"

#include "Plt_files.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace cartaris {
namespace {

using testing::DBExts;
using testing::PutI32;
using testing::TempDir;
using testing::TestDB;
namespace fs = std::filesystem;

// Two towns, a river and a BLOB; then the river is replaced, so that the
// data file holds 24 unreferenced bytes.
void Fill(TestDB& t) {
    t.Town("a", 30, 3);
    t.Town("b", 10, 1);
    t.River("r", {{20, 2}, {21, 4}, {22, 5}});
    t.DB.AddBLOB(TgdbName("blob"), 0, 0, 5, 6, 7, 8, 0, 0, 0, TMetaInfo{}, "bytes", 5);
    t.DB.ReplaceRiver(3, TgdbName("r2"), {{1, 1}, {2, 2}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

std::map<std::string, std::string> FilesOf(const std::string& Folder, const std::string& Name) {
    std::map<std::string, std::string> m;
    for (const char* ext : DBExts)
        if (fs::exists(Folder + "/" + Name + ext))
            m[ext] = TempDir::read(Folder + "/" + Name + ext);
    return m;
}

std::string Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const ENRVGeoDBError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// ---------------------------------------------------------------------------
// Repairs and garbage collection

// The reported case: an emptied summary file must never cost the blocks.
TEST(GeoDBSafety, EmptiedSummaryFileKeepsItsBlocks) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    const std::string data = t.Bytes(".nrvgdd");
    t.Put(".nrvgds", "");

    t.DB.SetDBName(t.Base());
    EXPECT_EQ(t.DB.NumEntries(), 0);
    // Opening names every item it drops, and leaves the data file alone.
    const std::vector<std::string>& r = t.DB.Repairs();
    for (const char* line : {"dropped id 1: index file 0 names it (entry 1), no record holds it",
                             "dropped id 4: index file 0 names it (entry 4), no record holds it"})
        EXPECT_NE(std::find(r.begin(), r.end(), line), r.end()) << line;
    EXPECT_EQ(std::count_if(r.begin(), r.end(),
                            [](const std::string& l) { return l.rfind("dropped id", 0) == 0; }),
              4);
    EXPECT_EQ(t.Bytes(".nrvgdd"), data);

    // The collection refuses after a repairing opening...
    EXPECT_EQ(Message([&] { t.DB.GarbageCollection(); }),
              "Component \"DB\": GarbageCollection: the database was repaired when it was "
              "opened; open it again to collect garbage.");
    EXPECT_EQ(t.Bytes(".nrvgdd"), data);
    // ...and, once the repaired database opens sound, keeps the old data file.
    t.Reopen();
    EXPECT_TRUE(t.DB.Repairs().empty());
    const std::string kept = t.DB.GarbageCollection(true);
    EXPECT_EQ(kept, t.Base() + ".gc-backup");
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), 260u);
    EXPECT_EQ(TempDir::read(kept + "/world.nrvgdd"), data);
}

TEST(GeoDBSafety, CollectionKeepsTheOldFiles) {
    TestDB t;
    Fill(t);
    const auto before = FilesOf(t.Dir.path(), "world");
    EXPECT_EQ(t.DB.GarbageCollection(true), t.Base() + ".gc-backup");
    // The backup is the database as it was, whole, under its own names.
    EXPECT_EQ(FilesOf(t.Base() + ".gc-backup", "world"), before);
    EXPECT_TRUE(CheckGeoDB(t.Base() + ".gc-backup/world").Sound());
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), before.at(".nrvgdd").size() - 24);

    // Nothing left to collect: no rewriting, no backup.
    EXPECT_EQ(t.DB.GarbageCollection(true), "");
    EXPECT_FALSE(fs::exists(t.Base() + ".gc-backup-2"));
    // A second collection never replaces the first backup.
    t.DB.DeleteData(3);
    EXPECT_EQ(t.DB.GarbageCollection(true), t.Base() + ".gc-backup-2");
    EXPECT_EQ(FilesOf(t.Base() + ".gc-backup", "world"), before);
    // Told not to, it keeps nothing.
    t.DB.DeleteData(3);
    EXPECT_EQ(t.DB.GarbageCollection(false), "");
    EXPECT_FALSE(fs::exists(t.Base() + ".gc-backup-3"));
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), 260u);
    for (const auto& e : fs::directory_iterator(t.Dir.path()))
        EXPECT_EQ(e.path().string().find("gctmp"), std::string::npos) << e.path();
}

// Files that disagree under an open database: refused, nothing changed.
TEST(GeoDBSafety, CollectionRefusesFilesThatDisagree) {
    TestDB t;
    Fill(t);
    t.Put(".nrvgi2", t.Bytes(".nrvgi2").substr(8));
    const auto before = FilesOf(t.Dir.path(), "world");
    EXPECT_EQ(Message([&] { t.DB.GarbageCollection(); }),
              "Component \"DB\": GarbageCollection: the database files disagree (" + t.Base() +
                  ".nrvgi2: 3 entries for 4 records).");
    EXPECT_EQ(FilesOf(t.Dir.path(), "world"), before);
    EXPECT_FALSE(fs::exists(t.Base() + ".gc-backup"));
}

// A collection cut short with a backup asked for, at each moment: the
// opening completes it with the backup whole, or discards it and its copies.
TEST(GeoDBSafety, InterruptedCollectionKeepsItsBackup) {
    TestDB done;
    Fill(done);
    const auto before = FilesOf(done.Dir.path(), "world");
    done.DB.GarbageCollection(true);
    done.DB.SetDBName("");
    const auto after = FilesOf(done.Dir.path(), "world");
    const std::string stage = "/world.gc-backup.tmp";

    struct Case {
        const char* what;
        // File names relative to the folder -> the old (false) or new (true)
        // database's file of that extension.
        std::vector<std::tuple<std::string, const char*, bool>> files;
        bool finished;
    };
    const Case cases[] = {
        {"copies made, no commit",
         {{stage + "/world.nrvgi0", ".nrvgi0", false},
          {"/world.nrvgdd.gctmp", ".nrvgdd", true},
          {"/world.nrvgds.gctmp", ".nrvgds", true}},
         false},
        {"committed",
         {{stage + "/world.nrvgi0", ".nrvgi0", false},
          {"/world.nrvgdd.gctmp", ".nrvgdd", true},
          {"/world.nrvgds.gcok", ".nrvgds", true}},
         true},
        {"committed, old data file moved",
         {{stage + "/world.nrvgdd", ".nrvgdd", false},
          {"/world.nrvgdd.gctmp", ".nrvgdd", true},
          {"/world.nrvgds.gcok", ".nrvgds", true}},
         true},
        {"in place, folder not named yet",
         {{stage + "/world.nrvgdd", ".nrvgdd", false}, {stage + "/world.nrvgds", ".nrvgds", false}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDB t(false);
        fs::create_directory(t.Dir / "world.gc-backup.tmp");
        for (const char* ext : DBExts)
            t.Put(ext, before.at(ext));
        for (const auto& [name, ext, isNew] : c.files) {
            if (name.rfind(stage, 0) == 0 && name.find(".nrvgi") == std::string::npos)
                fs::remove(t.Dir.path() + name.substr(stage.size())); // moved, not copied
            t.Dir.write(name.substr(1), (isNew ? after : before).at(ext));
        }
        if (c.what == std::string("in place, folder not named yet"))
            for (const char* ext : {".nrvgds", ".nrvgdd"})
                t.Put(ext, after.at(ext));

        // Checking first: the collection is named, and only it.
        if (c.finished && c.what != std::string("in place, folder not named yet")) {
            const TgdbCheckReport r = CheckGeoDB(t.Base());
            ASSERT_EQ(r.Problems.size(), 1u);
            EXPECT_EQ(r.Problems[0].Fault, gftPendingCollection);
        }
        t.DB.SetDBName(t.Base());
        EXPECT_TRUE(t.DB.Repairs().empty());
        t.DB.SetDBName("");
        EXPECT_EQ(FilesOf(t.Dir.path(), "world"), c.finished ? after : before);
        EXPECT_FALSE(fs::exists(t.Dir / "world.gc-backup.tmp"));
        if (c.finished) {
            // The old summary and data files at least: the copies of the
            // index files are there when the collection made them.
            const auto kept = FilesOf(t.Dir / "world.gc-backup", "world");
            for (const char* ext : {".nrvgds", ".nrvgdd"})
                EXPECT_EQ(kept.at(ext), before.at(ext)) << ext;
        } else {
            EXPECT_FALSE(fs::exists(t.Dir / "world.gc-backup"));
        }
    }
}

TEST(GeoDBSafety, OpeningNamesWhatItMends) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    std::string s = t.Bytes(".nrvgds");
    s += s.substr(120, 120); // a delete cut short after copying entry 2
    s += s.substr(0, 50);    // and an add cut short in its record
    t.Put(".nrvgds", s);
    std::string h = t.Bytes(".nrvgdd");
    PutI32(h, 0, 3);
    t.Put(".nrvgdd", h);
    const std::string data = h;

    t.DB.SetDBName(t.Base());
    const std::vector<std::string> want = {
        "dropped entry 6 (id 1): a partial record of 50 bytes at the end of the summary file",
        "dropped entry 5: a copy of entry 2 (id 2, Town \"b\") left by a delete cut short",
        "raised HighestID from 3 to 4",
    };
    EXPECT_EQ(t.DB.Repairs(), want);
    EXPECT_EQ(t.DB.NumEntries(), 4);
    // The data file keeps every byte: only its header's counter changed.
    std::string now = t.Bytes(".nrvgdd");
    EXPECT_EQ(now.size(), data.size());
    PutI32(now, 0, 3);
    EXPECT_EQ(now, data);
    t.Reopen();
    EXPECT_TRUE(t.DB.Repairs().empty());
}

// ---------------------------------------------------------------------------
// Readers

TEST(GeoDBSafety, ReadOnlyOpeningWritesNothing) {
    TestDB t;
    Fill(t);
    t.DB.SetDBName("");
    t.Put(".nrvgds", t.Bytes(".nrvgds") + "partial");
    fs::remove(t.File(".nrvgi3"));
    const auto before = FilesOf(t.Dir.path(), "world");

    t.DB.SetReadOnly(true);
    t.DB.SetDBName(t.Base());
    EXPECT_EQ(t.DB.NumEntries(), 4);
    EXPECT_EQ(t.DB.IxLongLow(4).index, 4); // index 3 built in memory
    EXPECT_EQ(t.DB.Repairs().size(), 2u);
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"AddData", [&] { t.Town("x", 0, 0); }},
        {"ReplaceData", [&] { t.DB.ReplaceTown(1, TgdbName("x"), 0, 0, TSCoords{}, 0, 0, 0); }},
        {"DeleteData", [&] { t.DB.DeleteData(1); }},
        {"UpdateBasicData", [&] { t.DB.UpdateBasicData(1, t.DB.Data(1)); }},
        {"UpdateMetaInfo", [&] { t.DB.UpdateMetaInfo(4, TMetaInfo{}); }},
        {"SetDescription", [&] { t.DB.SetDescription("x"); }},
        {"SetRevision", [&] { t.DB.SetRevision(2); }},
        {"RecalcIndexes", [&] { t.DB.RecalcIndexes(); }},
        {"GarbageCollection", [&] { t.DB.GarbageCollection(); }},
    };
    for (const auto& [op, call] : writes)
        EXPECT_EQ(Message(call), std::string("Component \"DB\": ") + op +
                                     ": database is opened for reading only.");
    t.DB.SetDBName("");
    EXPECT_EQ(FilesOf(t.Dir.path(), "world"), before);

    // Missing files are not made up for a reader.
    TestDB none(false);
    none.DB.SetReadOnly(true);
    EXPECT_THROW(none.DB.SetDBName(none.Base()), EInOutError);
    EXPECT_TRUE(fs::is_empty(none.Dir.path()));
}

// ---------------------------------------------------------------------------
// One writer at a time

TEST(GeoDBSafety, SecondWriterInTheSameProcessIsRefused) {
    TestDB t;
    t.Town("a", 1, 1);
    EXPECT_TRUE(fs::exists(t.File(".nrvglock")));
    TGeoDB second(nullptr);
    second.SetName("Second");
    EXPECT_EQ(Message([&] { second.SetDBName(t.Base()); }),
              "Component \"Second\": SetDBName: database is in use by another process.");
    EXPECT_EQ(second.DBName(), "");
    // A reader is welcome, and reopening one's own database works.
    second.SetReadOnly(true);
    second.SetDBName(t.Base());
    EXPECT_EQ(second.NumEntries(), 1);
    t.Reopen();
    EXPECT_EQ(t.Town("b", 2, 2), 2);
    // Closing lets go and removes the lock file.
    t.DB.SetDBName("");
    EXPECT_FALSE(fs::exists(t.File(".nrvglock")));
    second.SetDBName("");
    second.SetReadOnly(false);
    second.SetDBName(t.Base());
    EXPECT_EQ(second.NumEntries(), 2);
}

// A writer in another process holds the lock until it dies; its lock dies
// with it.
TEST(GeoDBSafety, WriterInAnotherProcessHoldsTheLock) {
    TestDB t;
    t.Town("a", 1, 1);
    t.DB.SetDBName("");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        TGeoDB db(nullptr);
        db.SetDBName(t.Base());
        db.AddTown(TgdbName("child"), 0, 0, TSCoords{2, 2}, 0, 0, 0);
        const char ok = 'k';
        (void)::write(ready[1], &ok, 1);
        for (;;)
            ::pause(); // killed by the parent
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(Message([&] { t.DB.SetDBName(t.Base()); }),
              "Component \"DB\": SetDBName: database is in use by another process.");
    t.DB.SetReadOnly(true);
    t.DB.SetDBName(t.Base());
    EXPECT_EQ(t.DB.NumEntries(), 2);
    t.DB.SetDBName("");

    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::exists(t.File(".nrvglock"))); // left by the dead writer
    t.DB.SetReadOnly(false);
    t.DB.SetDBName(t.Base());
    EXPECT_EQ(t.Town("c", 3, 3), 3);
    EXPECT_EQ(t.DB.Data(3).ItemId, 3);
    t.DB.SetDBName("");
    EXPECT_FALSE(fs::exists(t.File(".nrvglock")));
}

} // namespace
} // namespace cartaris
