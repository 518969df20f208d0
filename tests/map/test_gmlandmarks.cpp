// The landmark list of the map control: adding, the host's veto, removing and
// the order it leaves, finding, access, the storage rule and Assign.
#include "Nrv_geomap.h"

#include "CountingNew.h" // this program's operator new: large allocations fail on demand

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cartaris {

// Reaches the landmark storage; TGeoMap names it a friend.
struct TLandMarkInspector {
    static std::size_t StorageLength(const TGeoMap& M) { return M.FMarks.FLandMarks.size(); }
    static const TLandMark* Storage(const TGeoMap& M) { return M.FMarks.FLandMarks.data(); }
    static int32_t& HighLight(TGeoMap& M) { return M.FMarks.FHighLM; }
    // The search keys beside the records say what the records say.
    static bool KeysAgree(const TGeoMap& M) {
        const auto& keys = M.FLandMarkKeys;
        if (keys.Size() != static_cast<std::size_t>(M.NumLandMarks()))
            return false;
        for (int32_t k = 1; k <= M.NumLandMarks(); ++k) {
            const TLandMark lm = M.GetLandMarkData(k);
            const auto i = static_cast<std::size_t>(k - 1);
            if (keys.Lat()[i] != lm.Latitude || keys.Long()[i] != lm.Longitude ||
                keys.Class()[i] != lm.ClassFlag)
                return false;
        }
        return true;
    }
};

namespace {

using I = TLandMarkInspector;

// Counts the pictures the control draws.
class CountingMap : public TGeoMap {
public:
    CountingMap() : TGeoMap(nullptr) {}
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TGeoMap::Paint();
    }
};

// Landmarks named by their identifier, at (Lat, Long) = (k, 0) for the k-th
// name unless given otherwise.
void AddNamed(TGeoMap& M, const std::string& Names, uint8_t Class = 0) {
    for (char c : Names) {
        const double k = c - 'A' + 1;
        M.AddLandMark(k, 0, 0, lmCross, Class, std::string(1, c), 0, 0, 0, 0, 7, false, 0, 10);
    }
}

std::string Names(const TGeoMap& M) {
    std::string s;
    for (int32_t i = 1; i <= M.NumLandMarks(); ++i)
        s += M.GetLandMarkData(i).Identifier.str();
    return s;
}

// The OnLandMarkAction calls: action and identifier; Veto names the
// identifiers the host refuses.
struct Recorder {
    std::vector<std::pair<TLandMarkAction, std::string>> Calls;
    std::string Veto;
    void Attach(TGeoMap& M) {
        M.OnLandMarkAction = [this](TObject*, bool& Allowed, TLandMarkAction A,
                                    const TLandMark& LM) {
            const std::string id = LM.Identifier.str();
            Calls.emplace_back(A, id);
            if (!id.empty() && Veto.find(id) != std::string::npos)
                Allowed = false;
        };
    }
    std::string Removed() const {
        std::string s;
        for (const auto& [a, id] : Calls)
            if (a == lmaRemove)
                s += id;
        return s;
    }
};

TEST(LandMarkAdd, EachOverloadTakesItsFieldsAndTheRestFromTheDefault) {
    CountingMap m;
    TLandMark def = m.LandMarkDefault();
    def.Tag = 77;
    def.Caption.Text = "default caption";
    def.Identifier = "defid";
    m.SetLandMarkDefault(def);

    const std::string longId = "ABCDEFGHIJKLMNOPQRS";                    // 19 characters
    const std::string longCaption = std::string(79, 'x') + "\xC3\xA9yz"; // é is one character

    m.AddLandMark(1, 2, 3);
    m.AddLandMark(1, 2, 3, longId, 45000.5);
    m.AddLandMark(1, 2, 3, longCaption, 12, 0x00FF00);
    m.AddLandMark(1, 2, 3, "id4", 45001.25, "cap4", 14, 0x0000FF);
    m.AddLandMark(1, 2, 3, lmArrowTo, 9, "id5", 45002, -5, 0x111111, 0x222222, 11, true, 90, 30);
    ASSERT_EQ(m.NumLandMarks(), 5);
    EXPECT_EQ(m.Paints, 5);

    TLandMark e = def;
    e.Latitude = 1;
    e.Longitude = 2;
    e.Altitude = 3;
    EXPECT_EQ(m.GetLandMarkData(1), e);

    TLandMark e2 = e;
    e2.Identifier = "ABCDEFGHIJKLMNO";
    e2.Time = 45000.5;
    EXPECT_EQ(m.GetLandMarkData(2), e2);

    TLandMark e3 = e;
    e3.Caption.Text = std::string(79, 'x') + "\xC3\xA9";
    e3.Caption.Size = 12;
    e3.Caption.FGColor = 0x00FF00;
    EXPECT_EQ(m.GetLandMarkData(3), e3);
    EXPECT_EQ(m.GetLandMarkData(3).Caption.Text.Length(), 80);

    TLandMark e4 = e;
    e4.Identifier = "id4";
    e4.Time = 45001.25;
    e4.Caption.Text = "cap4";
    e4.Caption.Size = 14;
    e4.Caption.FGColor = 0x0000FF;
    EXPECT_EQ(m.GetLandMarkData(4), e4);

    TLandMark e5 = e;
    e5.ClassFlag = 9;
    e5.Tag = -5;
    e5.SymbolProps = {lmArrowTo, 11, 0x111111, 0x222222, true, 90, 30};
    e5.Identifier = "id5";
    e5.Time = 45002;
    EXPECT_EQ(m.GetLandMarkData(5), e5);
}

TEST(LandMarkAdd, TheHostSeesEveryAdditionAndAVetoDropsItWithoutRepaint) {
    CountingMap m;
    Recorder r;
    r.Veto = "B";
    r.Attach(m);
    AddNamed(m, "ABC");
    EXPECT_EQ(Names(m), "AC");
    EXPECT_EQ(m.Paints, 2);
    ASSERT_EQ(r.Calls.size(), 3u);
    EXPECT_EQ(r.Calls[1], std::make_pair(lmaAdd, std::string("B")));
}

TEST(LandMarkStorage, GrowsByBlocksOnTheCountAndFallsBackToOneBlockWhenEmpty) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    EXPECT_EQ(I::StorageLength(m), 1000u);
    for (int k = 0; k < 1000; ++k)
        m.AddLandMark(k, 0, 0);
    EXPECT_EQ(I::StorageLength(m), 1000u);
    m.AddLandMark(0, 0, 0);
    EXPECT_EQ(I::StorageLength(m), 2000u);
    // Removing does not shrink it until the list is empty.
    m.RemoveLandMark(1);
    EXPECT_EQ(I::StorageLength(m), 2000u);
    while (m.NumLandMarks() > 0)
        m.RemoveLandMark(m.NumLandMarks());
    EXPECT_EQ(I::StorageLength(m), 1000u);
}

TEST(LandMarkStorage, AddingManyMovesTheListOnlyLogarithmicallyOften) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    std::set<const TLandMark*> places{I::Storage(m)};
    for (int k = 0; k < 100000; ++k) {
        m.AddLandMark(k, 0, 0);
        places.insert(I::Storage(m));
    }
    EXPECT_EQ(I::StorageLength(m), 100000u);
    EXPECT_LE(places.size(), 10u); // one move per block would be 100
    EXPECT_EQ(m.GetLandMarkData(99999).Latitude, 99998);
}

TEST(LandMarkStorage, RunningOutOfMemoryLeavesTheListAsItWas) {
    TGeoMap m(nullptr);
    m.SetName("Map1");
    m.SetSuppressPaint(true);
    for (int k = 0; k < 1000; ++k)
        m.AddLandMark(k, 0, 0);
    cartaris::testing::FailAllocationsAbove = 100000;
    try {
        m.AddLandMark(5000, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const ENRVGeoMapError& e) {
        EXPECT_STREQ(e.what(), "Component \"Map1\": insufficient memory");
    }
    cartaris::testing::FailAllocationsAbove = 0;
    EXPECT_EQ(m.NumLandMarks(), 1000);
    EXPECT_EQ(I::StorageLength(m), 1000u);
    EXPECT_EQ(m.GetLandMarkData(1000).Latitude, 999);
    m.AddLandMark(5000, 0, 0);
    EXPECT_EQ(m.GetLandMarkData(1001).Latitude, 5000);
}

TEST(LandMarkRemove, ByIndexPutsTheLastInTheGapAndResetsTheHighlight) {
    CountingMap m;
    AddNamed(m, "ABCD");
    I::HighLight(m) = 3;
    m.Paints = 0;
    EXPECT_EQ(m.RemoveLandMark(2), 2);
    EXPECT_EQ(Names(m), "ADC");
    EXPECT_EQ(I::HighLight(m), 0);
    EXPECT_EQ(m.Paints, 1);

    // Outside the range: nothing removed, but the highlight still goes and
    // the control repaints.
    for (int32_t ix : {0, 4, -1}) {
        I::HighLight(m) = 1;
        EXPECT_EQ(m.RemoveLandMark(ix), 0);
        EXPECT_EQ(I::HighLight(m), 0);
    }
    EXPECT_EQ(m.Paints, 4);
    EXPECT_EQ(Names(m), "ADC");

    EXPECT_EQ(m.RemoveLandMark(3), 3); // the last one: nothing moves
    EXPECT_EQ(Names(m), "AD");
    EXPECT_TRUE(I::KeysAgree(m));
}

TEST(LandMarkRemove, OnAnEmptyListTheRemovalsDoNothingButTheLastAndAllRepaint) {
    CountingMap m;
    I::HighLight(m) = 5;
    m.Paints = 0;
    EXPECT_EQ(m.RemoveLandMark(1), 0);
    EXPECT_EQ(m.RemoveLandMark(0, 0, -1), 0);
    EXPECT_EQ(m.RemoveLandMark(0, 0, -1, 10), 0);
    EXPECT_EQ(m.RemoveLandMark(TRectDouble{-10, 10, 10, -10}, -1), 0);
    EXPECT_EQ(m.Paints, 0);
    EXPECT_EQ(I::HighLight(m), 5);
    m.RemoveLastLandMark();
    m.RemoveAllLandMarks(uint8_t{0});
    m.RemoveAllLandMarks();
    EXPECT_EQ(m.Paints, 3);
    EXPECT_EQ(I::HighLight(m), 5);
}

TEST(LandMarkRemove, SeveralAtOnceAskOncePerCandidateInOrderAndFillGapsFromTheEnd) {
    CountingMap m;
    Recorder r;
    AddNamed(m, "ABCDE");
    r.Attach(m);
    // B at latitude 2 and D at 4: a radius just over 1 around 3 takes B, C
    // and D; the host keeps C.
    r.Veto = "C";
    EXPECT_EQ(m.RemoveLandMark(3, 0, -1, 1.0001), 2);
    EXPECT_EQ(r.Removed(), "BCD");
    EXPECT_EQ(Names(m), "AEC");
}

TEST(LandMarkRemove, CompactionOrderForEveryPatternOfFive) {
    // Against a straightforward model of the gap filling.
    for (int mask = 0; mask < 32; ++mask) {
        TGeoMap m(nullptr);
        m.SetSuppressPaint(true);
        AddNamed(m, "ABCDE");
        std::string model = "ABCDE";
        std::string removed;
        for (int k = 0; k < 5; ++k)
            if (mask & (1 << k))
                removed += static_cast<char>('A' + k);
        m.OnLandMarkAction = [&](TObject*, bool& Allowed, TLandMarkAction, const TLandMark& LM) {
            Allowed = removed.find(LM.Identifier.str()) != std::string::npos;
        };
        EXPECT_EQ(m.RemoveLandMark(0, 0, -1, 100), static_cast<int32_t>(removed.size()));
        // Model: the lowest gap takes the highest kept landmark.
        std::string keep = model;
        for (;;) {
            std::size_t lo = keep.find_first_of(removed);
            std::size_t hi = keep.find_last_not_of(removed);
            if (lo == std::string::npos || hi == std::string::npos || lo > hi) {
                keep.resize(hi == std::string::npos ? 0 : hi + 1);
                break;
            }
            keep[lo] = keep[hi];
            keep.resize(hi);
        }
        EXPECT_EQ(Names(m), keep) << "removed " << removed;
        EXPECT_TRUE(I::KeysAgree(m));
    }
}

TEST(LandMarkRemove, BordersAndClassSelection) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    // Exactly at the radius: kept.
    AddNamed(m, "AB");
    EXPECT_EQ(m.RemoveLandMark(0, 0, -1, 2.0), 1); // A at distance 1, B at 2
    EXPECT_EQ(Names(m), "B");

    // On the rectangle's border: kept. B is at latitude 2, longitude 0.
    EXPECT_EQ(m.RemoveLandMark(TRectDouble{0, 3, 1, 1}, -1), 0);  // west edge at 0
    EXPECT_EQ(m.RemoveLandMark(TRectDouble{-1, 2, 1, 1}, -1), 0); // north edge at 2
    EXPECT_EQ(m.RemoveLandMark(TRectDouble{-1, 3, 1, 1}, -1), 1);

    // Class selection: -5 and 256 mean all classes, 0..255 one.
    struct Case {
        int32_t ClassFlag;
        std::string Left;
    };
    for (const Case& c : {Case{-5, ""}, Case{256, ""}, Case{-1, ""}, Case{7, "A"}, Case{3, "B"}}) {
        m.RemoveAllLandMarks();
        AddNamed(m, "A", 3);
        AddNamed(m, "B", 7);
        m.RemoveLandMark(0, 0, c.ClassFlag, 100);
        EXPECT_EQ(Names(m), c.Left) << c.ClassFlag;
    }
    m.RemoveAllLandMarks();
    AddNamed(m, "ABC", 3);
    AddNamed(m, "D", 4);
    m.RemoveAllLandMarks(uint8_t{3});
    EXPECT_EQ(Names(m), "D");
}

TEST(LandMarkRemove, NearestReturnsTheIndexItHadAndHonoursTheVeto) {
    CountingMap m;
    Recorder r;
    AddNamed(m, "ABCD");
    r.Attach(m);
    EXPECT_EQ(m.RemoveLandMark(2.2, 0, -1), 2);
    EXPECT_EQ(Names(m), "ADC");
    r.Veto = "C";
    EXPECT_EQ(m.RemoveLandMark(3, 0, -1), 0);
    EXPECT_EQ(Names(m), "ADC");
    EXPECT_EQ(m.RemoveLandMark(3, 0, 99), 0); // no landmark of class 99
    EXPECT_EQ(r.Removed(), "BC");
}

TEST(LandMarkRemove, LastAndAll) {
    CountingMap m;
    Recorder r;
    AddNamed(m, "ABC");
    r.Attach(m);
    r.Veto = "C";
    I::HighLight(m) = 2;
    m.RemoveLastLandMark();
    EXPECT_EQ(Names(m), "ABC");
    EXPECT_EQ(I::HighLight(m), 0);
    r.Veto.clear();
    m.RemoveLastLandMark();
    EXPECT_EQ(Names(m), "AB");

    // The parameterless form asks nobody and keeps the highlight.
    I::HighLight(m) = 2;
    r.Calls.clear();
    m.RemoveAllLandMarks();
    EXPECT_EQ(m.NumLandMarks(), 0);
    EXPECT_TRUE(r.Calls.empty());
    EXPECT_EQ(I::HighLight(m), 2);
}

TEST(LandMarkFind, NearestOfTheClassLowestIndexOnTies) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    EXPECT_EQ(m.FindLandMark(0, 0, -1), 0);
    m.AddLandMark(1, 0, 0, lmCross, 1, "A", 0, 0, 0, 0, 7, false, 0, 10);
    m.AddLandMark(-1, 0, 0, lmCross, 2, "B", 0, 0, 0, 0, 7, false, 0, 10);
    m.AddLandMark(0, 1, 0, lmCross, 2, "C", 0, 0, 0, 0, 7, false, 0, 10);
    m.AddLandMark(1e6, 0, 0, lmCross, 5, "D", 0, 0, 0, 0, 7, false, 0, 10);
    EXPECT_EQ(m.FindLandMark(0, 0, -1), 1);
    EXPECT_EQ(m.FindLandMark(0, 0, 2), 2);
    EXPECT_EQ(m.FindLandMark(0.1, 0.9, 2), 3);
    EXPECT_EQ(m.FindLandMark(0, 0, 3), 0);
    EXPECT_EQ(m.FindLandMark(0, 0, 5), 0); // 1e12 away: too far
    EXPECT_EQ(m.FindLandMark(1e6, 0, 5), 4);
    EXPECT_EQ(m.FindLandMark(std::nan(""), 0, -1), 0);
}

TEST(LandMarkData, ReadsCopiesWritesInRangeAndAnswersEmptyOutside) {
    CountingMap m;
    Recorder r;
    AddNamed(m, "AB");
    r.Attach(m);
    m.Paints = 0;
    TLandMark x = m.GetLandMarkData(1);
    x.Identifier = "X";
    x.Latitude = -33;
    x.ClassFlag = 200;
    m.SetLandMarkData(2, x);
    EXPECT_TRUE(I::KeysAgree(m));
    EXPECT_EQ(m.FindLandMark(-33, 0, 200), 2);
    EXPECT_EQ(Names(m), "AX");
    EXPECT_EQ(m.Paints, 1);
    m.SetLandMarkData(3, x);
    m.SetLandMarkData(0, x);
    EXPECT_EQ(m.Paints, 1);
    EXPECT_TRUE(r.Calls.empty());
    for (int32_t ix : {0, 3, -7, 1000})
        EXPECT_EQ(m.GetLandMarkData(ix), TLandMark{}) << ix;
}

TEST(LandMarkClasses, VisibilityIsStoredAndAlwaysRepaints) {
    CountingMap m;
    EXPECT_TRUE(m.GetClassVisibility(255));
    m.Paints = 0;
    m.SetClassVisibility(255, false);
    m.SetClassVisibility(255, false);
    EXPECT_FALSE(m.GetClassVisibility(255));
    EXPECT_TRUE(m.GetClassVisibility(254));
    EXPECT_EQ(m.Paints, 2);
}

TEST(LandMarkEvents, AHandlerCannotChangeTheListItIsAskedAbout) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    AddNamed(m, "ABCD");
    int refused = 0;
    m.OnLandMarkAction = [&](TObject*, bool&, TLandMarkAction, const TLandMark&) {
        try {
            m.RemoveAllLandMarks();
        } catch (const ENRVGeoMapError&) {
            ++refused;
        }
    };
    EXPECT_EQ(m.RemoveLandMark(0, 0, -1, 100), 4);
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(m.NumLandMarks(), 0);

    // A handler that throws leaves the list as it was, and the lock open.
    AddNamed(m, "AB");
    m.OnLandMarkAction = [](TObject*, bool&, TLandMarkAction, const TLandMark&) {
        throw std::runtime_error("host");
    };
    EXPECT_THROW(m.RemoveLandMark(0, 0, -1, 100), std::runtime_error);
    EXPECT_EQ(m.NumLandMarks(), 2);
    m.OnLandMarkAction = nullptr;
    m.AddLandMark(0, 0, 0);
    EXPECT_EQ(m.NumLandMarks(), 3);
}

TEST(LandMarkAssign, CopiesTheListWithTheStorageItsLengthNeeds) {
    for (int32_t n : {1, 1000, 1001}) {
        TGeoMap src(nullptr);
        src.SetSuppressPaint(true);
        for (int32_t k = 1; k <= n; ++k)
            src.AddLandMark(k, -k, 0, std::to_string(k), k);
        TGeoMap dst(nullptr);
        AddNamed(dst, "XYZ");
        dst.Assign(src);
        ASSERT_EQ(dst.NumLandMarks(), n);
        EXPECT_EQ(I::StorageLength(dst), n <= 1000 ? 1000u : 2000u);
        for (int32_t k : {1, n / 2 + 1, n})
            EXPECT_EQ(dst.GetLandMarkData(k), src.GetLandMarkData(k)) << n << " " << k;
        EXPECT_TRUE(I::KeysAgree(dst));
    }
    // A list that shrank keeps its storage; the copy gets what its count needs.
    TGeoMap src(nullptr);
    src.SetSuppressPaint(true);
    for (int32_t k = 0; k < 1500; ++k)
        src.AddLandMark(k, 0, 0);
    src.RemoveLandMark(TRectDouble{-180, 1e6, 180, 899.5}, -1);
    ASSERT_EQ(src.NumLandMarks(), 900);
    TGeoMap dst(nullptr);
    dst.Assign(src);
    EXPECT_EQ(I::StorageLength(src), 2000u);
    EXPECT_EQ(I::StorageLength(dst), 1000u);
    EXPECT_EQ(dst.NumLandMarks(), 900);
}

} // namespace
} // namespace cartaris
