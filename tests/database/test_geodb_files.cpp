// The database files byte for byte: whole-file fixtures written from the
// documented layouts by tools/dbfixtures/make_fixtures.py, the header
// properties, and reading a header from outside.
#include "GeoDBTest.h"

#include "Plt_files.h"

namespace cartaris {
namespace {

using testing::DBExts;
using testing::Fixture;
using testing::I32At;
using testing::TempDir;
using testing::TestDB;

void ExpectFilesEqualFixture(const TestDB& t, const std::string& Folder) {
    for (const char* ext : DBExts) {
        SCOPED_TRACE(ext);
        ASSERT_TRUE(FileExists(t.File(ext)));
        const std::string want = Fixture(Folder + "/world" + ext);
        const std::string got = t.Bytes(ext);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(static_cast<uint8_t>(got[i]), static_cast<uint8_t>(want[i]))
                << "first difference at byte " << i;
    }
}

TEST(GeoDBFiles, NewDatabaseMatchesFixture) {
    TestDB t(false);
    t.DB.SetDBName(t.Dir / "world.db");
    EXPECT_EQ(t.DB.DBName(), t.Base());
    EXPECT_EQ(t.DB.NumEntries(), 0);
    EXPECT_EQ(t.DB.DBVersion(), 4);
    ExpectFilesEqualFixture(t, "new");
}

// AddTown "Basel", then AddRiver "Rhine": 240-byte summary, 284-byte data
// file with the river's block at 260, HighestID 2, indexes of 16 bytes with
// the first item at record 0 and the river placed before the town in the
// western-edge index, where their keys are equal.
TEST(GeoDBFiles, FirstItemsMatchFixture) {
    TestDB t;
    EXPECT_EQ(
        t.DB.AddTown(TgdbName("Basel"), 45000.5, 3, TSCoords{47.5625f, 7.5625f}, 260.0f, 2, 77), 1);
    EXPECT_EQ(t.DB.AddRiver(TgdbName("Rhine"), {{47.5f, 7.5625f}, {46.75f, 8.0f}, {47.0f, 7.75f}},
                            45001.25, -1, 0, 0, 0, 0, 250.5f, 4, -5),
              2);
    ExpectFilesEqualFixture(t, "first");

    const std::string sum = t.Bytes(".nrvgds");
    EXPECT_EQ(sum.substr(4, 60), "\x05"
                                 "Basel" +
                                     std::string(54, ' '));
    EXPECT_EQ(I32At(sum, 76), -1);
    EXPECT_EQ(I32At(sum, 120 + 76), 260);
}

TEST(GeoDBFiles, BlobHeaderAndEmptyLakeMatchFixture) {
    TestDB t;
    t.DB.SetDescription("Fixture database");
    t.DB.SetRevision(7);
    TMetaInfo m;
    m.Keywords = "alpha beta";
    m.Caption = "Notes";
    m.Descriptor = "text/plain";
    m.Comment = "fixture";
    EXPECT_EQ(t.DB.AddBLOB(TgdbName("notes.txt"), 45100.0, 1, 10.5f, 11.5f, 20.25f, 21.75f, 0.0f, 9,
                           123, m, "hello", 5),
              1);
    EXPECT_EQ(t.DB.AddLake(TgdbName("Pond"), {}, 45100.5, 0, 1, 2, 3, 4, 12.0f, 0, 0), 2);
    ExpectFilesEqualFixture(t, "blob");
}

// Opening a consistent database reads every field back and writes nothing.
TEST(GeoDBFiles, OpeningFixtureReadsItBackUntouched) {
    TestDB t(false);
    for (const char* ext : DBExts)
        t.Put(ext, Fixture(std::string("first/world") + ext));
    t.DB.SetDBName(t.Base());
    ASSERT_EQ(t.DB.NumEntries(), 2);
    const TgdbData town = t.DB.Data(1);
    EXPECT_EQ(town.ItemId, 1);
    EXPECT_EQ(town.Name.str(), "Basel");
    EXPECT_EQ(town.ItemKind, gitTown);
    EXPECT_EQ(town.Date, 45000.5);
    EXPECT_EQ(town.StateFlag, 3);
    EXPECT_EQ(town.Altitude, 260.0f);
    EXPECT_EQ(town.ClassFlag, 2);
    EXPECT_EQ(town.Tag, 77);
    EXPECT_EQ(ExtractLocation(town), (TSCoords{47.5625f, 7.5625f}));
    const TgdbData river = t.DB.Data(2);
    EXPECT_EQ(river.NumPoints, 3);
    EXPECT_FALSE(river.Closed);
    EXPECT_EQ(river.LatLow, 46.75f);
    EXPECT_EQ(river.LongHigh, 8.0f);
    TgdbPolygon p;
    ASSERT_TRUE(t.DB.RetrievePolygon(2, p));
    EXPECT_EQ(p, (TgdbPolygon{{47.5f, 7.5625f}, {46.75f, 8.0f}, {47.0f, 7.75f}}));
    t.DB.SetDBName("");
    for (const char* ext : DBExts)
        EXPECT_EQ(t.Bytes(ext), Fixture(std::string("first/world") + ext)) << ext;
}

TEST(GeoDBFiles, DescriptionAndRevision) {
    TestDB t;
    t.DB.SetDescription(std::string(80, 'x'));
    EXPECT_EQ(t.DB.Description(), std::string(60, 'x'));
    t.DB.SetRevision(12);
    const TgdbSystemData h = ReadSystemInformation(t.Dir / "world.anything");
    EXPECT_EQ(h.Description.str(), std::string(60, 'x'));
    EXPECT_EQ(h.Revision, 12);
    EXPECT_EQ(h.DBVersion, 4);

    t.DB.SetDBName("");
    t.DB.SetDescription("dropped");
    t.DB.SetRevision(99);
    EXPECT_EQ(t.DB.Description(), "");
    EXPECT_EQ(t.DB.Revision(), 0);
    EXPECT_EQ(ReadSystemInformation(t.Base()).Revision, 12);

    // The header cannot be rewritten: the messages of the header writers.
    t.DB.SetDBName(t.Base());
    std::filesystem::remove(t.File(".nrvgdd"));
    std::filesystem::create_directory(t.File(".nrvgdd"));
    EXPECT_THROW(
        try { t.DB.SetRevision(5); } catch (const ENRVGeoDBError& e) {
            EXPECT_STREQ(e.what(), "Component \"DB\": SetRevision: cannot open database.");
            throw;
        },
        ENRVGeoDBError);
    EXPECT_EQ(t.DB.Revision(), 5);
    EXPECT_THROW(
        try { t.DB.SetDescription("d"); } catch (const ENRVGeoDBError& e) {
            EXPECT_STREQ(e.what(), "Component \"DB\": SetDescription: cannot open database.");
            throw;
        },
        ENRVGeoDBError);
    EXPECT_THROW(
        try { t.Town("T", 1, 1); } catch (const ENRVGeoDBError& e) {
            EXPECT_STREQ(e.what(), "Component \"DB\": AddData: cannot open database.");
            throw;
        },
        ENRVGeoDBError);
}

TEST(GeoDBFiles, ReadSystemInformationErrors) {
    TempDir dir;
    EXPECT_THROW(ReadSystemInformation(dir / "missing"), EInOutError);
    dir.write("short.nrvgdd", std::string(259, '\0'));
    EXPECT_THROW(ReadSystemInformation(dir / "short"), EInOutError);
}

// Missing files are created; files that exist are never recreated, even
// when they cannot be read.
TEST(GeoDBFiles, OpeningCreatesOnlyMissingFiles) {
    TestDB t;
    t.Town("A", 1, 1);
    t.DB.SetDBName("");
    std::filesystem::remove(t.File(".nrvgi2"));
    t.DB.SetDBName(t.Base());
    EXPECT_EQ(t.Bytes(".nrvgi2").size(), 8u); // recreated and rebuilt

    // A data file missing beside an existing summary file gets the header in
    // memory, with HighestID raised to the identifiers in use.
    t.DB.SetDBName("");
    std::filesystem::remove(t.File(".nrvgdd"));
    t.DB.SetDBName(t.Base());
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 1);
    EXPECT_EQ(t.Town("B", 2, 2), 2);
    EXPECT_EQ(t.DB.Data(2).ItemId, 2);

    t.DB.SetDBName("");
    std::filesystem::remove(t.File(".nrvgds"));
    std::filesystem::create_directory(t.File(".nrvgds"));
    EXPECT_THROW(t.DB.SetDBName(t.Base()), EInOutError);
    EXPECT_EQ(t.DB.DBName(), "");
    EXPECT_EQ(t.DB.NumEntries(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(t.File(".nrvgds")));
}

} // namespace
} // namespace cartaris
