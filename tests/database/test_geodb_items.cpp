// Items: adding, replacing, deleting, polygons, basic data, name search and
// the record and coordinate functions.
#include "GeoDBTest.h"

#include "Nrv_math1.h"

namespace cartaris {
namespace {

using testing::I32At;
using testing::TestDB;

// The box is the minimum and maximum over the points: latitudes 10, 12 and 11 give 10..12, and
// longitudes 20, 18 and 25 give 18..25.
TEST(GeoDBItems, PolygonBoxComesFromThePoints) {
    TestDB t;
    const TgdbPolygon p{{10, 20}, {12, 18}, {11, 25}};
    ASSERT_EQ(t.DB.AddBorder(TgdbName("b"), p, true, 1, 2, 0, 0, 0, 0, 3, 4, 5), 1);
    TgdbData d = t.DB.Data(1);
    EXPECT_EQ(d.LatLow, 10);
    EXPECT_EQ(d.LatHigh, 12);
    EXPECT_EQ(d.LongLow, 18);
    EXPECT_EQ(d.LongHigh, 25);
    EXPECT_TRUE(d.Closed);
    EXPECT_EQ(d.ItemKind, gitBorder);

    // No points: inverted box and a block of nothing at the end of the file.
    const auto size = static_cast<int32_t>(t.Bytes(".nrvgdd").size());
    // With no points the box is inverted (90/-90, 180/-180). BlobOffset equals the data file's
    // size taken before the add, so the empty block sits at the end.
    ASSERT_EQ(t.DB.AddCity(TgdbName("c"), {}, false, 1, 2, 5, 6, 7, 8, 3, 4, 5), 2);
    d = t.DB.Data(2);
    EXPECT_EQ(d.NumPoints, 0);
    EXPECT_EQ(d.BlobOffset, size);
    EXPECT_EQ(d.LatLow, 90);
    EXPECT_EQ(d.LatHigh, -90);
    EXPECT_EQ(d.LongLow, 180);
    EXPECT_EQ(d.LongHigh, -180);
    // got starts with one point, so this shows that RetrievePolygon empties it and returns true
    // for a zero-point item.
    TgdbPolygon got{{1, 1}};
    EXPECT_TRUE(t.DB.RetrievePolygon(2, got));
    EXPECT_TRUE(got.empty());
}

TEST(GeoDBItems, KindsAndClosedFlag) {
    TestDB t;
    const TgdbPolygon p{{1, 1}, {2, 2}};
    struct Case {
        int32_t entry;
        TgdbItem kind;
        bool closed;
    };
    // The Add calls run in order, so they fill entries 1 to 5. Lakes come back closed and rivers,
    // roads and routes open, while AddCity takes the flag as an argument.
    const Case cases[] = {
        {t.DB.AddLake(TgdbName("l"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitLake, true},
        {t.DB.AddRiver(TgdbName("r"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRiver, false},
        {t.DB.AddRoad(TgdbName("d"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoad, false},
        {t.DB.AddRoute(TgdbName("u"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoute, false},
        {t.DB.AddCity(TgdbName("c"), p, true, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitCity, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.DB.Data(c.entry).ItemKind, c.kind);
        EXPECT_EQ(t.DB.Data(c.entry).Closed, c.closed);
    }
    // Entry 2 was a river and entry 1 a lake. After the swap, kind and Closed follow the new kind,
    // not the old record.
    t.DB.ReplaceLake(2, TgdbName("l2"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    t.DB.ReplaceRiver(1, TgdbName("r2"), p, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(t.DB.Data(2).ItemKind, gitLake);
    EXPECT_TRUE(t.DB.Data(2).Closed);
    EXPECT_EQ(t.DB.Data(1).ItemKind, gitRiver);
    EXPECT_FALSE(t.DB.Data(1).Closed);
}

TEST(GeoDBItems, ReplaceKeepsIdentifierAndOldBlock) {
    TestDB t;
    t.Town("a", 1, 1);
    t.River("r", {{1, 2}, {3, 4}, {5, 6}});
    const std::string data = t.Bytes(".nrvgdd");
    // A town carries no polygon, so BlobOffset becomes -1 and RetrievePolygon fails. The river's
    // block stays in the data file, unreferenced.
    t.DB.ReplaceTown(2, TgdbName("now a town"), 7, 8, TSCoords{9, 10}, 11, 12, 13);
    const TgdbData d = t.DB.Data(2);
    EXPECT_EQ(d.ItemId, 2);
    EXPECT_EQ(d.ItemKind, gitTown);
    EXPECT_EQ(d.BlobOffset, -1);
    EXPECT_EQ(ExtractLocation(d), (TSCoords{9, 10}));
    EXPECT_EQ(t.Bytes(".nrvgdd"), data); // the river's points stay
    EXPECT_EQ(t.DB.IxLatHigh(2), (TIxLLRec{9, 2}));
    TgdbPolygon p;
    EXPECT_FALSE(t.DB.RetrievePolygon(2, p));

    // The new polygon goes to a new block at the end of the data file, at the size saved before,
    // rather than into the old one.
    t.DB.ReplaceRoad(1, TgdbName("road"), {{0, 0}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(t.DB.Data(1).ItemId, 1);
    EXPECT_EQ(t.DB.Data(1).BlobOffset, static_cast<int32_t>(data.size()));
    t.Reports.clear();
    // Entry 3 does not exist and 0 is not a valid target, so both calls are ignored: there are no
    // reports and entry 1 keeps its name.
    t.DB.ReplaceTown(3, TgdbName("x"), 0, 0, TSCoords{}, 0, 0, 0); // out of range
    t.DB.ReplaceTown(0, TgdbName("x"), 0, 0, TSCoords{}, 0, 0, 0);
    EXPECT_TRUE(t.Reports.empty());
    EXPECT_EQ(t.DB.Data(1).Name.str(), "road");
}

TEST(GeoDBItems, RetrievePolygonEntriesAndProgress) {
    TestDB t;
    TgdbPolygon p;
    for (int i = 0; i < 250; ++i)
        p.push_back(TSCoords{static_cast<float>(i) / 4, static_cast<float>(-i)});
    t.Reports.clear();
    t.River("long", p);
    // Each report is the share of points written, rounded with Rnd: 1 of 250 gives 0.4 and so 0,
    // and 249 gives 99.6 and so 100.
    ASSERT_EQ(t.Reports.size(), 252u); // 0, one per point, 100
    EXPECT_EQ(t.Reports[1], 0);
    EXPECT_EQ(t.Reports[2], 0);     // point 1 of 250: 0.4
    EXPECT_EQ(t.Reports[250], 100); // point 249: 99.6
    t.Town("town", 0, 0);

    t.Reports.clear();
    TgdbPolygon got;
    ASSERT_TRUE(t.DB.RetrievePolygon(0, got)); // entry 0 reads entry 1
    EXPECT_EQ(got, p);
    // Reading reports less often than adding: 0, then every third point from 3 to 249 (83 values),
    // then 100. For example, 3·100/250 = 1.2 gives 1, 6 gives 2.4 and so 2, 9 gives 3.6 and so 4,
    // and 12 gives 4.8 and so 5.
    std::vector<int32_t> want{0};
    for (int i = 3; i <= 249; i += 3)
        want.push_back(Rnd(i * 100.0 / 250));
    want.push_back(100);
    EXPECT_EQ(std::vector<int32_t>(want.begin(), want.begin() + 5),
              (std::vector<int32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(t.Reports, want);

    // Entry 2 is a town and has no polygon; entry 3 is past the end. Both return false, leave the
    // vector as it was, and still report 0 and 100.
    TgdbPolygon keep{{7, 7}};
    for (int32_t e : {2, 3}) {
        t.Reports.clear();
        EXPECT_FALSE(t.DB.RetrievePolygon(e, keep)) << e;
        EXPECT_EQ(keep, (TgdbPolygon{{7, 7}}));
        EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 100}));
    }
}

// With no database open, adds return -1, other calls return false or 0, no progress is reported,
// and the debug export writes no file.
TEST(GeoDBItems, NothingWithoutDatabase) {
    TestDB t(false);
    EXPECT_EQ(t.Town("a", 1, 1), -1);
    EXPECT_EQ(t.River("r", {{1, 1}}), -1);
    TgdbPolygon p;
    EXPECT_FALSE(t.DB.RetrievePolygon(1, p));
    t.DB.DeleteData(1);
    t.DB.ReplaceTown(1, TgdbName("x"), 0, 0, TSCoords{}, 0, 0, 0);
    EXPECT_FALSE(t.DB.UpdateBasicData(1, TgdbData{}));
    EXPECT_TRUE(t.Reports.empty());
    EXPECT_EQ(t.DB.SearchData(TgdbName("*")), 0);
    t.DB.RecalcIndexes();
    t.DB.GarbageCollection();
    t.DB.ExportDataDebug(t.Dir / "dump.txt");
    EXPECT_FALSE(std::filesystem::exists(t.Dir / "dump.txt"));
}

// Deleting frees entry 1, so the next add takes entry 1 again. The item id does not return: it
// comes from HighestID, which only grows, so the new town gets id 2.
TEST(GeoDBItems, IdentifiersAreNeverReused) {
    TestDB t;
    EXPECT_EQ(t.Town("a", 1, 1), 1);
    EXPECT_EQ(t.DB.Data(1).ItemId, 1);
    t.DB.DeleteData(1);
    EXPECT_EQ(t.Town("b", 1, 1), 1);
    EXPECT_EQ(t.DB.Data(1).ItemId, 2);
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 2);
}

TEST(GeoDBItems, UpdateBasicDataKeepsGeometry) {
    TestDB t;
    t.River("old", {{1, 2}, {3, 4}});
    t.Town("other", 5, 5);
    // Index files 1 and 0 are saved before the update to show that UpdateBasicData rewrites no
    // index.
    const std::string indexes = t.Bytes(".nrvgi1") + t.Bytes(".nrvgi0");
    TgdbData u = t.DB.Data(2); // everything of another entry...
    u.Name = "renamed";
    u.Date = 44000.25;
    u.StateFlag = 9;
    u.Altitude = 123.5f;
    u.ClassFlag = 7;
    u.Tag = -3;
    ASSERT_TRUE(t.DB.UpdateBasicData(1, u));
    // Reopening shows the changes reached the files and were not only held in memory.
    t.Reopen();
    const TgdbData d = t.DB.Data(1);
    EXPECT_EQ(d.Name.str(), "renamed");
    EXPECT_EQ(d.Date, 44000.25);
    EXPECT_EQ(d.StateFlag, 9);
    EXPECT_EQ(d.Altitude, 123.5f);
    EXPECT_EQ(d.ClassFlag, 7);
    EXPECT_EQ(d.Tag, -3);
    // ...but only the basic fields are taken.
    EXPECT_EQ(d.ItemId, 1);
    EXPECT_EQ(d.ItemKind, gitRiver);
    EXPECT_EQ(d.LatHigh, 3);
    EXPECT_EQ(d.NumPoints, 2);
    EXPECT_EQ(t.Bytes(".nrvgi1") + t.Bytes(".nrvgi0"), indexes);
    // Entry 3 does not exist and entry 0 is not a valid target here, so both return false.
    EXPECT_FALSE(t.DB.UpdateBasicData(3, u));
    EXPECT_FALSE(t.DB.UpdateBasicData(0, u));
}

TEST(GeoDBItems, SearchData) {
    TestDB t;
    t.Town("Bern", 0, 0);                                      // 1
    t.River("Berner Aare", {{0, 0}});                          // 2
    t.DB.AddTown(TgdbName("BERN"), 0, 0, TSCoords{}, 0, 5, 0); // 3
    t.DB.AddTown(TgdbName("\xc3\x9c"
                          "berlingen"),
                 0, 0, TSCoords{}, 0, 0, 0); // 4 (Ü)
    t.Town("Be*", 0, 0);                     // 5
    struct Case {
        const char* name;
        TgdbItem kind;
        int32_t start;
        uint8_t cls;
        int32_t want;
    };
    // Matching ignores case, including the two-byte Ü and ü, and start is the first entry looked
    // at. A result of 0 means no match. "bern" from 2 skips entry 1 and finds "BERN" at 3, while
    // from 4 nothing follows. Class 5 finds entry 3, the only one added with 5, even from start
    // -5. "be**" finds only entry 5, "Be*", so a doubled star does not act as a wildcard there.
    for (const Case& c : {Case{"bern", gitUndefined, 1, 0, 1},
                          {"bern", gitUndefined, 2, 0, 3},
                          {"bern", gitUndefined, 4, 0, 0},
                          {"bern", gitTown, -5, 5, 3},
                          {"ber*", gitRiver, 1, 0, 2},
                          {"ber*", gitUndefined, 4, 0, 0},
                          {"\xc3\xbc"
                           "BERLINGEN",
                           gitTown, 1, 0, 4},
                          {"\xc3\xbc*", gitUndefined, 1, 0, 4},
                          {"*", gitUndefined, 3, 0, 3},
                          {"Be*", gitUndefined, 1, 0, 1},
                          {"be**", gitUndefined, 1, 0, 5},
                          {"", gitUndefined, 1, 0, 0},
                          {"bern", gitCity, 1, 0, 0}})
        EXPECT_EQ(t.DB.SearchData(TgdbName(c.name), c.kind, c.start, c.cls), c.want)
            << c.name << " from " << c.start;
    // With no kind and no start, the whole name matches across its space, ignoring case.
    EXPECT_EQ(t.DB.SearchData(TgdbName("berner aare")), 2);
}

TEST(GeoDBItems, RecordFunctions) {
    TgdbData d;
    d.Name = "x";
    d.ItemId = 5;
    d.NumPoints = 17;
    d.ItemKind = gitLake;
    ClearGdbData(d);
    // ClearGdbData resets the name, id, kind and BlobOffset (to -1) and sets Date to the current
    // time, but NumPoints keeps its 17.
    EXPECT_EQ(d.Name.Length(), 0);
    EXPECT_EQ(d.ItemId, 0);
    EXPECT_EQ(d.BlobOffset, -1);
    EXPECT_EQ(d.ItemKind, gitUndefined);
    EXPECT_EQ(d.NumPoints, 17);
    EXPECT_GT(d.Date, 45000.0); // now: after 2023
    TMetaInfo m;
    m.Comment = "c";
    ClearMetaInfo(m);
    EXPECT_EQ(m, TMetaInfo{});
    EXPECT_EQ(GDB_ITEMNAMES[gitBLOB], "BLOB");
}

TEST(GeoDBItems, CoordinateText) {
    // Negative values take S or W and positive or zero take N or E. The number is DegreeToStr of
    // the absolute value, capped at 90 or 180, so 95 prints as 90 and -200 as 180 W.
    EXPECT_EQ(GeoLatitude(-33.5, dfDeg, 1), DegreeToStr(33.5, dfDeg, 1) + " S");
    EXPECT_EQ(GeoLatitude(95, dfDegMin, 0), DegreeToStr(90, dfDegMin, 0) + " N");
    EXPECT_EQ(GeoLongitude(0, dfDeg, 2), DegreeToStr(0, dfDeg, 2) + " E");
    EXPECT_EQ(GeoLongitude(-200, dfDegMinSec, 0), DegreeToStr(180, dfDegMinSec, 0) + " W");
}

} // namespace
} // namespace cartaris
