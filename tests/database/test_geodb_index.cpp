// The indexes: lookups, accessors, insertion with equal keys, deleting, and
// lazy writing (deferred files, deferred ordering, same results).
#include "GeoDBTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

namespace cartaris {
namespace {

using testing::BoxesMeeting;
using testing::FoundInBox;
using testing::I32At;
using testing::TestDB;

// An empty database still answers every lookup: each GetClosest…Ix gives 1, the place a first key
// would go, SearchForItemID gives 0 for no entry, and Data and IxLatLow at entry 1 give zeroed
// records with the item kind gitUndefined.
TEST(GeoDBIndex, EmptyDatabase) {
    TestDB t;
    EXPECT_EQ(t.DB.GetClosestItemIDIx(5), 1);
    EXPECT_EQ(t.DB.GetClosestLatLowIx(5), 1);
    EXPECT_EQ(t.DB.GetClosestLatHighIx(5), 1);
    EXPECT_EQ(t.DB.GetClosestLongLowIx(5), 1);
    EXPECT_EQ(t.DB.GetClosestLongHighIx(5), 1);
    EXPECT_EQ(t.DB.SearchForItemID(1), 0);
    EXPECT_EQ(t.DB.Data(1).ItemId, 0);
    EXPECT_EQ(t.DB.Data(1).ItemKind, gitUndefined);
    EXPECT_EQ(t.DB.IxLatLow(1), (TIxLLRec{0, 0}));
}

TEST(GeoDBIndex, LookupsAndAccessors) {
    TestDB t;
    // Entries 1, 2 and 3 have latitudes 20, 30 and 10, so the latitude index reads 10→3, 20→1,
    // 30→2, and a lookup gives the 1-based place where the value would be inserted: 25 goes at 3,
    // 5 at 1, 35 at 4 (past the end), and 20 finds its equal key at 2.
    t.Town("a", 20, 0);
    t.Town("b", 30, 0);
    t.Town("c", 10, 0);
    for (auto [v, want] : {std::pair{25.0, 3}, {5.0, 1}, {35.0, 4}, {20.0, 2}})
        EXPECT_EQ(t.DB.GetClosestLatLowIx(v), want) << v;
    // A double that is not a single-precision value finds no equal key.
    EXPECT_EQ(t.DB.GetClosestLatHighIx(20.000000001), 3);
    // Positions below 1 are read as 1 and positions past the end as the last one; Data clamps its
    // entry number the same way, so Data(0) is "a" and Data(10) is "c".
    EXPECT_EQ(t.DB.IxLatLow(1), (TIxLLRec{10, 3}));
    EXPECT_EQ(t.DB.IxLatLow(0), (TIxLLRec{10, 3}));
    EXPECT_EQ(t.DB.IxLatLow(99), (TIxLLRec{30, 2}));
    EXPECT_EQ(t.DB.Data(0).Name.str(), "a");
    EXPECT_EQ(t.DB.Data(3 + 7).Name.str(), "c");
    EXPECT_EQ(t.DB.IxItemID(2), (TIxItemIDRec{2, 2}));
}

TEST(GeoDBIndex, SearchForItemID) {
    TestDB t;
    // Nine towns get item IDs 1 to 9, and deleting six of them leaves 3, 5 and 9.
    for (int i = 1; i <= 9; ++i)
        t.Town("x", 0, 0);
    for (int32_t id : {1, 2, 4, 6, 7, 8})
        t.DB.DeleteData(t.DB.SearchForItemID(id));
    std::vector<int32_t> ids;
    for (int32_t e = 1; e <= t.DB.NumEntries(); ++e)
        ids.push_back(t.DB.Data(e).ItemId);
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids, (std::vector<int32_t>{3, 5, 9}));
    EXPECT_EQ(t.DB.Data(t.DB.SearchForItemID(5)).ItemId, 5);
    EXPECT_EQ(t.DB.SearchForItemID(4), 0);
    EXPECT_EQ(t.DB.SearchForItemID(10), 0);
    // In the item-ID index [3, 5, 9] a deleted ID 4 gives 0 from SearchForItemID, while
    // GetClosestItemIDIx places it at 2, between 3 and 5.
    EXPECT_EQ(t.DB.GetClosestItemIDIx(4), 2);
}

// A key equal to an existing one goes before the equal entry the bisection
// meets; the files show the same order.
TEST(GeoDBIndex, EqualKeyInsertedBeforeMetEntry) {
    TestDB t;
    t.Town("first", 10, 5);
    t.Town("second", 10, 6);
    // Both towns have latitude 10; "second" is inserted before "first", so index position 1 points
    // to entry 2.
    EXPECT_EQ(t.DB.IxLatLow(1).index, 2);
    EXPECT_EQ(t.DB.IxLatLow(2).index, 1);
    const std::string ix1 = t.Bytes(".nrvgi1");
    // Index records are 8 bytes, a key followed by a record number; the file holds zero-based
    // record numbers (1, then 0) where the accessor reports entries 2 and 1.
    EXPECT_EQ(I32At(ix1, 4), 1);
    EXPECT_EQ(I32At(ix1, 12), 0);
    EXPECT_EQ(t.DB.GetClosestLatLowIx(10), 1);
}

TEST(GeoDBIndex, DeleteMovesLastEntry) {
    TestDB t;
    for (const char* name : {"t1", "t2", "t3", "t4", "t5"})
        t.Town(name, static_cast<float>(name[1] - '0'), 0);
    // Deleting entry 2 (t2) moves the last entry, t5, into place 2, and the summary file and the
    // item-ID index each shrink by one record.
    t.DB.DeleteData(2);
    ASSERT_EQ(t.DB.NumEntries(), 4);
    EXPECT_EQ(t.DB.Data(2).Name.str(), "t5");
    EXPECT_EQ(t.DB.SearchForItemID(5), 2);
    // Latitudes left are 1, 3, 4 and 5, so the fourth position holds key 5, now pointing to entry
    // 2.
    EXPECT_EQ(t.DB.IxLatLow(4), (TIxLLRec{5, 2}));
    EXPECT_EQ(t.Bytes(".nrvgds").size(), 4u * 120);
    EXPECT_EQ(t.Bytes(".nrvgi0").size(), 4u * 8);
    t.DB.DeleteData(4); // the last one
    // With three entries left, entry 0 and entry 4 are out of range and delete nothing, as the
    // count of 3 shows.
    t.DB.DeleteData(0);
    t.DB.DeleteData(4);
    ASSERT_EQ(t.DB.NumEntries(), 3);
    t.Reopen();
    EXPECT_EQ(t.DB.Data(2).Name.str(), "t5");
    EXPECT_EQ(t.DB.IxLatLow(3), (TIxLLRec{5, 2}));

    t.DB.DeleteData(1);
    t.DB.DeleteData(1);
    t.DB.DeleteData(1);
    EXPECT_EQ(t.DB.NumEntries(), 0);
    EXPECT_EQ(t.Town("new", 0, 0), 1);
    // Item IDs are not reused: after items 1 to 5 have all been deleted, the next town still gets
    // ID 6.
    EXPECT_EQ(t.DB.Data(1).ItemId, 6);
}

TEST(GeoDBIndex, LazyWritingDefersIndexFiles) {
    TestDB t;
    t.Town("a", 1, 1);
    const std::string before = t.Bytes(".nrvgi0");
    t.DB.SetLazyWrite(true);
    t.Town("b", 2, 2);
    t.Town("c", 0, 3);
    EXPECT_EQ(t.Bytes(".nrvgi0"), before);
    // Three records of 120 bytes reach the summary file at once, while the index file stays as it
    // was before lazy writing began.
    EXPECT_EQ(t.Bytes(".nrvgds").size(), 360u); // records are written at once
    // Lookups see every item while the files lag behind.
    EXPECT_EQ(t.DB.SearchForItemID(3), 3);
    // Town "c" at latitude 0 is the lowest key, and "d" at -1 later takes its place, so the
    // in-memory indexes are kept current.
    EXPECT_EQ(t.DB.IxLatLow(1).index, 3);
    t.Town("d", -1, 4);
    EXPECT_EQ(t.DB.IxLatLow(1).index, 4);
    t.DB.SetLazyWrite(false);
    EXPECT_EQ(t.Bytes(".nrvgi0").size(), 32u);
    // Turning lazy writing off writes four 8-byte records; record 0 of the latitude index names
    // record 3, the zero-based record of "d".
    EXPECT_EQ(I32At(t.Bytes(".nrvgi1"), 4), 3);

    // Opening another database while lazy brings the first one's files up to
    // date; closing resets lazy writing.
    t.DB.SetLazyWrite(true);
    t.Town("e", 5, 5);
    t.DB.SetDBName(t.Dir / "other");
    EXPECT_TRUE(t.DB.LazyWrite());
    // Switching to another database writes the five entries of the first one (5 × 8 = 40 bytes)
    // but keeps the lazy flag on.
    EXPECT_EQ(t.Bytes(".nrvgi3").size(), 40u);
    t.DB.SetDBName("");
    EXPECT_FALSE(t.DB.LazyWrite());

    // Destruction saves too.
    {
        TGeoDB db(nullptr);
        db.SetDBName(t.Base());
        db.SetLazyWrite(true);
        db.AddTown(TgdbName("f"), 0, 0, TSCoords{6, 6}, 0, 0, 0);
        EXPECT_EQ(t.Bytes(".nrvgi4").size(), 40u);
    }
    // Before the database object is destroyed the file still holds five records; after it is
    // destroyed it holds six.
    EXPECT_EQ(t.Bytes(".nrvgi4").size(), 48u);
}

// The same operations with and without lazy writing give the same summary
// and data files, and indexes that hold the same entries in key order
// (equal keys may stand in another order).
TEST(GeoDBIndex, LazyAndNonLazyAgree) {
    TestDB plain;
    TestDB lazy;
    lazy.DB.SetLazyWrite(true);
    // Each step draws its arguments once and applies them to both databases, so the two stay in
    // step; the entry count comes from plain because both counts are equal.
    std::mt19937 rng(7);
    auto small = [&](int n) { return static_cast<float>(static_cast<int>(rng() % n)); };
    for (int step = 0; step < 400; ++step) {
        const unsigned op = rng() % 10;
        const int32_t n = plain.DB.NumEntries();
        if (op < 6 || n == 0) {
            const float lat = small(8);
            const float lon = small(8);
            if (op % 2) {
                TgdbPolygon p{{lat, lon}, {small(8), small(8)}};
                plain.River("r", p);
                lazy.River("r", p);
            } else {
                plain.Town("t", lat, lon);
                lazy.Town("t", lat, lon);
            }
        } else if (op < 8) {
            const auto e = static_cast<int32_t>(rng() % static_cast<unsigned>(n)) + 1;
            const TSCoords c{small(8), small(8)};
            plain.DB.ReplaceTown(e, TgdbName("u"), 1, 1, c, 0, 0, 0);
            lazy.DB.ReplaceTown(e, TgdbName("u"), 1, 1, c, 0, 0, 0);
        } else {
            const auto e = static_cast<int32_t>(rng() % static_cast<unsigned>(n)) + 1;
            plain.DB.DeleteData(e);
            lazy.DB.DeleteData(e);
        }
        if (step % 37 == 0) { // lookups in the middle of a lazy run
            const double v = small(8);
            // Keys are whole numbers from small(8), so v + 0.5 never equals a key and the place
            // found does not depend on how equal keys are ordered.
            ASSERT_EQ(lazy.DB.GetClosestLatLowIx(v + 0.5), plain.DB.GetClosestLatLowIx(v + 0.5));
            ASSERT_EQ(lazy.DB.SearchForItemID(step / 2), plain.DB.SearchForItemID(step / 2));
        }
    }
    lazy.DB.SetLazyWrite(false);
    EXPECT_EQ(lazy.Bytes(".nrvgds"), plain.Bytes(".nrvgds"));
    EXPECT_EQ(lazy.Bytes(".nrvgdd"), plain.Bytes(".nrvgdd"));
    const int32_t n = plain.DB.NumEntries();
    // Reads index k in position order, checks that keys never decrease, then sorts the (key,
    // entry) pairs, so that a different order among equal keys counts as the same content.
    auto entries = [&](TGeoDB& db, int k) {
        std::vector<std::pair<float, int32_t>> v;
        for (int32_t i = 1; i <= n; ++i) {
            const TIxLLRec r = k == 1   ? db.IxLatLow(i)
                               : k == 2 ? db.IxLatHigh(i)
                               : k == 3 ? db.IxLongLow(i)
                                        : db.IxLongHigh(i);
            if (i > 1) {
                EXPECT_LE(v.back().first, r.LLValue);
            }
            v.emplace_back(r.LLValue, r.index);
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(entries(lazy.DB, k), entries(plain.DB, k)) << k;
    // Item IDs are unique, so that index must match position by position.
    for (int32_t i = 1; i <= n; ++i)
        EXPECT_EQ(lazy.DB.IxItemID(i), plain.DB.IxItemID(i));
    // The lazily written index files pass the opening check unchanged.
    std::vector<std::string> files;
    for (const char* ext : testing::DBExts)
        files.push_back(lazy.Bytes(ext));
    // Reopening checks the files, and the comparison below shows it rewrote none of them.
    lazy.Reopen();
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(lazy.Bytes(testing::DBExts[i]), files[i]) << testing::DBExts[i];
}

// The box search against a look at every record, while items are added,
// replaced and deleted, with and without lazy writing, and after reopening.
TEST(GeoDBIndex, FindInBoxMatchesBruteForce) {
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy);
        TestDB t;
        t.DB.SetLazyWrite(lazy);
        std::mt19937 rng(lazy ? 5 : 3);
        // A coarse grid, so that edges often coincide, with a share of the
        // longitudes next to the 180th meridian.
        auto lat = [&] { return static_cast<float>(static_cast<int>(rng() % 17) - 8); };
        auto lon = [&] {
            const int v = static_cast<int>(rng() % 17) - 8;
            // One draw in four moves the longitude near the 180th meridian: for v = 3 it gives
            // 177, and for v = -7, where -7 % 5 is -2 in C++, it gives -178.
            return static_cast<float>(rng() % 4 != 0 ? v : v >= 0 ? 180 - v % 5 : -180 - v % 5);
        };
        auto polygon = [&] {
            TgdbPolygon p(rng() % 5); // no points: an inverted box
            for (TSCoords& c : p)
                c = TSCoords{lat(), lon()};
            if (rng() % 10 == 0) // now and then a wide one
                p.push_back(TSCoords{lat() * 5, -lon()});
            return p;
        };
        auto check = [&](const char* When, int Queries) {
            SCOPED_TRACE(When);
            for (int q = 0; q < Queries; ++q) {
                const double half = rng() % 3 == 0 ? 0.5 : 0.0;
                double latLo = lat() - half;
                // Half-degree offsets keep query edges off the grid, and subtracting 9 now and
                // then makes latHi lower than latLo.
                double latHi = latLo + static_cast<double>(rng() % 8) - (rng() % 10 == 0 ? 9 : 0);
                const double longLo = lon() - half;
                // An independently drawn longHi can fall below longLo, which gives a box across
                // the 180th meridian.
                const double longHi = rng() % 5 == 0 ? lon() : longLo + rng() % 12;
                for (const bool within : {false, true}) {
                    const auto want = BoxesMeeting(t.DB, latLo, latHi, longLo, longHi, within);
                    ASSERT_EQ(FoundInBox(t.DB, latLo, latHi, longLo, longHi, within), want)
                        << latLo << " " << latHi << " " << longLo << " " << longHi << " " << within;
                }
            }
        };
        for (int step = 0; step < 300; ++step) {
            const unsigned op = rng() % 10;
            const int32_t n = t.DB.NumEntries();
            // With no entries the step always adds an item, so e = 0 is never used.
            const auto e = n > 0 ? static_cast<int32_t>(rng() % static_cast<unsigned>(n)) + 1 : 0;
            if (op < 6 || n == 0) {
                if (op % 2)
                    t.River("r", polygon());
                else
                    t.Town("t", lat(), lon());
            } else if (op < 7) {
                t.DB.ReplaceTown(e, TgdbName("u"), 1, 1, TSCoords{lat(), lon()}, 0, 0, 0);
            } else if (op < 8) {
                t.DB.ReplaceRiver(e, TgdbName("v"), polygon(), 1, 1, 0, 0, 0, 0, 0, 0, 0);
            } else {
                t.DB.DeleteData(e);
            }
            check("after a change", 3); // each change shows in the next search
        }
        t.Reopen();
        check("reopened", 30);
    }
}

TEST(GeoDBIndex, FindInBoxCases) {
    TestDB t;
    std::vector<int32_t> found{1, 2};
    // An empty database returns 0 and empties the vector passed in, so results from earlier calls
    // do not remain.
    EXPECT_EQ(t.DB.FindInBox(-90, 90, -180, 180, found), 0);
    EXPECT_TRUE(found.empty());

    t.Town("a", 10, 20);                                                // 1
    t.River("r", {{0, 0}, {5, 5}});                                     // 2
    // A lake with no points has an inverted box and matches no search.
    t.DB.AddLake(TgdbName("no points"), {}, 0, 0, 0, 0, 0, 0, 0, 0, 0); // 3
    t.Town("east", 0, 180);                                             // 4
    t.Town("west", 0, -180);                                            // 5
    t.River("wide", {{0, -179}, {1, 179}});                             // 6
    // Searches with infinite bounds find every item, and NaN bounds find none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double LatLo, LatHi, LongLo, LongHi;
        bool Within;
        std::vector<int32_t> Want;
    };
    const Case cases[] = {
        {-90, 90, -180, 180, false, {1, 2, 4, 5, 6}}, // never the inverted box
        {-90, 90, -180, 180, true, {1, 2, 4, 5, 6}},
        {-inf, inf, -inf, inf, false, {1, 2, 4, 5, 6}},
        {5, 6, 5, 6, false, {2}}, // touching counts
        {5, 6, 5, 6, true, {}},
        {0, 5, 0, 5, true, {2}},
        {0, 5, 0, 4.9, true, {}},
        {10, 10, 20, 20, true, {1}},         // a point box holds a point
        {0, 0, 170, -170, false, {4, 5, 6}}, // across 180: "wide" once
        {0, 0, 170, -170, true, {4, 5}},
        {5, 4, -180, 180, false, {}}, // inverted latitudes
        {nan, 90, -180, 180, false, {}},
        {-90, 90, -180, nan, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoundInBox(t.DB, c.LatLo, c.LatHi, c.LongLo, c.LongHi, c.Within), c.Want)
            << c.LatLo << " " << c.LatHi << " " << c.LongLo << " " << c.LongHi << " " << c.Within;
}

} // namespace
} // namespace cartaris
