// BLOB items: adding from files, memory and streams, the three retrievals,
// replacing, and the meta information.
#include "GeoDBTest.h"

#include "Plt_files.h"

#include <fstream>
#include <unistd.h>

namespace cartaris {
namespace {

using testing::TestDB;

// Bytes that vary with their index, so a shifted or cut copy shows up; i / 251 adds a slow drift,
// e.g. i = 37 gives 259 & 0xFF = 3, while i = 251 gives 1757 + 1 = 1758 & 0xFF = 222.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Tests tell the meta blocks of different BLOBs apart by this caption.
TMetaInfo Meta(const char* Caption) {
    TMetaInfo m;
    m.Caption = Caption;
    m.Keywords = "k";
    return m;
}

TEST(GeoDBBlob, AddFromFile) {
    TestDB t;
    const std::string bytes = Pattern(40000);
    const std::string path = t.Dir.write("photo.jpg", bytes);
    TSearchRec sr;
    ASSERT_TRUE(FindFile(path, sr));
    // The data file's size is taken first so its growth can be checked: a 1024-byte block is
    // appended ahead of the 40000 content bytes.
    const std::size_t before = t.Bytes(".nrvgdd").size();
    t.Reports.clear();
    ASSERT_EQ(t.DB.AddBLOB(path, 1.0, 2, 3, 4, 5, 6, 7, 8, 9, Meta("cap")), 1);
    // Progress goes 0, then steps of 41, then 100; adding from a file reports one more
    // intermediate step (123) than adding the same 40000 bytes from memory does.
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 41, 82, 123, 100}));
    const TgdbData d = t.DB.Data(1);
    EXPECT_EQ(d.Name.str(), "photo.jpg");
    EXPECT_EQ(d.ItemKind, gitBLOB);
    EXPECT_EQ(d.Size(), 40000);
    // The record's date comes from the file's time as FindFile reports it, not from an argument.
    EXPECT_EQ(d.Date, sr.Time);
    // LatLow and LongHigh were passed as 3 and 6, between the date and the other edges, and come
    // back unchanged.
    EXPECT_EQ(d.LatLow, 3); // the box is stored as given
    EXPECT_EQ(d.LongHigh, 6);
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), before + 1024 + 40000);

    TMetaInfo m;
    TMemoryStream s;
    ASSERT_TRUE(t.DB.RetrieveBLOB(1, m, s));
    EXPECT_EQ(m.FilePath.str(), path);
    EXPECT_EQ(m.Caption.str(), "cap");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 40000), bytes);
    // Retrieval leaves the stream positioned after the bytes it wrote.
    EXPECT_EQ(s.Position(), 40000);

    // Named after FNameInDB; FilePath replaced by OrgFilePath.
    ASSERT_EQ(t.DB.AddBLOB(path, "/x/y/stored.bin", "/original/place.jpg", 0, 0, 0, 0, 0, 0, 0, 0,
                           0, Meta("second")),
              2);
    // The record's name is the last component of FNameInDB, not of the source path it was read
    // from.
    EXPECT_EQ(t.DB.Data(2).Name.str(), "stored.bin");
    ASSERT_TRUE(t.DB.GetMetaInfo(2, m));
    EXPECT_EQ(m.FilePath.str(), "/original/place.jpg");
    EXPECT_EQ(m.Caption.str(), "second");
}

TEST(GeoDBBlob, AddFromMemoryAndStream) {
    TestDB t;
    const std::string bytes = Pattern(40000);
    t.Reports.clear();
    ASSERT_EQ(
        t.DB.AddBLOB(TgdbName("mem"), 5, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), bytes.data(), 40000),
        1);
    // Memory input reports 0, 41, 82, 100: one intermediate step fewer than file input.
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 41, 82, 100}));
    // The date argument (5) is stored as given.
    EXPECT_EQ(t.DB.Data(1).Date, 5);

    TMemoryStream in;
    in.WriteBuffer(bytes.data(), 1000);
    // The BLOB read back below is all 1000 bytes, not the 700 after position 300.
    in.SetPosition(300); // the whole content is taken, whatever the position
    ASSERT_EQ(t.DB.AddBLOB(TgdbName("stream"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("s"), in), 2);
    std::string out(1000, 'x');
    TMetaInfo m;
    // A buffer of exactly the BLOB's size is accepted.
    ASSERT_TRUE(t.DB.RetrieveBLOB(2, m, out.data(), 1000));
    EXPECT_EQ(out, bytes.substr(0, 1000));
    EXPECT_EQ(m.Caption.str(), "s");

    EXPECT_THROW(t.DB.AddBLOB(TgdbName("bad"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta(""), nullptr, 5),
                 ENRVGeoDBError);
    EXPECT_THROW(t.DB.AddBLOB(TgdbName("bad"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta(""), "a", -1),
                 ENRVGeoDBError);
    // Neither rejected call added a record, and the header's counter stayed at 2, so no identifier
    // was used up.
    EXPECT_EQ(t.DB.NumEntries(), 2);
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 2);
}

TEST(GeoDBBlob, EmptyBlob) {
    TestDB t;
    const std::size_t before = t.Bytes(".nrvgdd").size();
    // A null pointer with size 0 is accepted as an empty BLOB; only the 1024-byte meta block is
    // appended.
    ASSERT_EQ(t.DB.AddBLOB(TgdbName("empty"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("e"), nullptr, 0), 1);
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), before + 1024);
    EXPECT_EQ(t.DB.Data(1).Size(), 0);
    t.Reports.clear();
    TMetaInfo m;
    ASSERT_TRUE(t.DB.RetrieveBLOB(1, t.Dir / "out.bin", m));
    EXPECT_TRUE(FileExists(t.Dir / "out.bin"));
    EXPECT_EQ(testing::TempDir::read(t.Dir / "out.bin"), "");
    // Even an empty retrieval reports the start and the end.
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 100}));
}

TEST(GeoDBBlob, RetrieveIntoFolder) {
    TestDB t;
    t.DB.AddBLOB(TgdbName("My Photo?.jpg"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta(""), "abc", 3);
    // A target ending in either separator is taken as a folder; the file is named after the record
    // with the space and '?' dropped, giving "MyPhoto.jpg".
    std::filesystem::create_directory(t.Dir / "out");
    TMetaInfo m;
    for (const char* tail : {"\\", "/"}) {
        // Removing the previous pass's output makes each pass prove its own write.
        std::filesystem::remove(t.Dir / "out/MyPhoto.jpg");
        ASSERT_TRUE(t.DB.RetrieveBLOB(1, t.Dir / "out" + tail, m)) << tail;
        EXPECT_EQ(testing::TempDir::read(t.Dir / "out/MyPhoto.jpg"), "abc") << tail;
    }

    // A name without a single 8.3 character leaves the path empty.
    t.DB.AddBLOB(TgdbName("\xc3\xa4\xc3\xb6"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta(""), "abc", 3);
    // The handler checks the message and rethrows, so EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        try {
            (void)t.DB.RetrieveBLOB(2, "", m); // throws
        } catch (const ENRVGeoDBError& e) {
            // The message is prefixed with the component name "DB" that TestDB sets.
            EXPECT_STREQ(e.what(), "Component \"DB\": RetrieveBLOB: invalid filename.");
            throw;
        },
        ENRVGeoDBError);
}

TEST(GeoDBBlob, RetrieveIntoTooSmallBuffer) {
    TestDB t;
    t.DB.AddBLOB(TgdbName("b"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("meta"), "12345", 5);
    std::string buf(4, '-');
    TMetaInfo m;
    EXPECT_THROW(
        try {
            (void)t.DB.RetrieveBLOB(1, m, buf.data(), 4); // throws
        } catch (const ENRVGeoDBError& e) {
            EXPECT_STREQ(e.what(), "Component \"DB\": RetrieveBLOB: BLOB to be retrieved is "
                                   "larger than SizeOfBlobData.");
            throw;
        },
        ENRVGeoDBError);
    // The buffer stays untouched because the size is checked before any byte is copied.
    EXPECT_EQ(buf, "----");
    // The meta information is filled in before the size check throws.
    EXPECT_EQ(m.Caption.str(), "meta");
}

TEST(GeoDBBlob, OtherKindsAreNotBlobs) {
    TestDB t;
    t.River("r", {{1, 1}});
    TMetaInfo m = Meta("unchanged");
    const TMetaInfo keep = m;
    std::string buf(8, '-');
    TMemoryStream s;
    s.WriteBuffer("xyz", 3);
    t.Reports.clear();
    // Retrieval into a file fails before any progress report and creates no file.
    EXPECT_FALSE(t.DB.RetrieveBLOB(1, t.Dir / "out.bin", m));
    EXPECT_TRUE(t.Reports.empty());
    EXPECT_FALSE(FileExists(t.Dir / "out.bin"));
    EXPECT_FALSE(t.DB.RetrieveBLOB(1, m, buf.data(), 8));
    // The buffer retrieval still reports 0 and 100 although it fails.
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 100}));
    t.Reports.clear();
    EXPECT_FALSE(t.DB.RetrieveBLOB(1, m, s));
    // The stream retrieval reports 0 twice and neither truncates nor moves the stream.
    EXPECT_EQ(t.Reports, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_FALSE(t.DB.GetMetaInfo(1, m));
    EXPECT_FALSE(t.DB.UpdateMetaInfo(1, m));
    EXPECT_FALSE(t.DB.GetMetaInfo(2, m));
    // Every failed call left the meta information as it was, including the lookup of entry 2,
    // which does not exist.
    EXPECT_EQ(m, keep);
    EXPECT_EQ(buf, "--------");
}

// A path longer than 127 characters is cut before the file is opened: the
// file is not found. The meta block is appended by then; no record is added.
TEST(GeoDBBlob, FileErrors) {
    TestDB t;
    const std::string dir = t.Dir / std::string(120, 'd');
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/file.bin";
    { std::ofstream(path) << "data"; }
    const std::size_t before = t.Bytes(".nrvgdd").size();
    EXPECT_THROW(t.DB.AddBLOB(path, 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("")), EInOutError);
    EXPECT_EQ(t.DB.NumEntries(), 0);
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), before + 1024);
    // An identifier was used up (HighestID 1) although no record was added.
    EXPECT_EQ(ReadSystemInformation(t.Base()).HighestID, 1);

    // 2 GiB or more do not fit the record's Size (a sparse file costs nothing).
    const std::string big = t.Dir / "big.bin";
    { std::ofstream(big) << ""; }
    // Truncating to 2^31 bytes makes a sparse file one byte above the largest int32_t.
    ASSERT_EQ(::truncate(big.c_str(), int64_t{1} << 31), 0);
    EXPECT_THROW(t.DB.AddBLOB(big, 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("")), ENRVGeoDBError);
    EXPECT_EQ(t.DB.NumEntries(), 0);
}

TEST(GeoDBBlob, ReplaceAndMetaInfo) {
    TestDB t;
    t.Town("t", 1, 1);
    t.DB.AddBLOB(TgdbName("b"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("one"), "first", 5);
    const std::size_t before = t.Bytes(".nrvgdd").size();
    const std::string src = t.Dir.write("new.txt", "second version");
    t.DB.ReplaceBLOB(2, src, 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("two"));
    EXPECT_EQ(t.DB.Data(2).ItemId, 2);
    EXPECT_EQ(t.DB.Data(2).Name.str(), "new.txt");
    // "second version" is 14 bytes; the 1024-byte meta block is appended again.
    EXPECT_EQ(t.Bytes(".nrvgdd").size(), before + 1024 + 14);
    EXPECT_NE(t.Bytes(".nrvgdd").find("first"), std::string::npos); // the old block stays

    TMemoryStream s;
    s.WriteBuffer("third", 5);
    // Replacing a town with a BLOB turns entry 1 into a BLOB and keeps its identifier.
    t.DB.ReplaceBLOB(1, TgdbName("was a town"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("three"), s);
    // Replacing entry 9, which does not exist, must not throw.
    t.DB.ReplaceBLOB(9, TgdbName("x"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta(""), "x", 1);
    EXPECT_EQ(t.DB.Data(1).ItemId, 1);
    EXPECT_EQ(t.DB.Data(1).ItemKind, gitBLOB);

    TMetaInfo m = Meta("updated");
    m.Comment = "c";
    ASSERT_TRUE(t.DB.UpdateMetaInfo(1, m));
    // Reopening shows that the updated meta information was written to the files.
    t.Reopen();
    TMetaInfo got;
    ASSERT_TRUE(t.DB.GetMetaInfo(1, got));
    EXPECT_EQ(got, m);
    TMemoryStream out;
    ASSERT_TRUE(t.DB.RetrieveBLOB(1, got, out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 5), "third");
    // Entries 0 and 3 lie outside 1..2.
    EXPECT_FALSE(t.DB.GetMetaInfo(0, got));
    EXPECT_FALSE(t.DB.GetMetaInfo(3, got));
}

TEST(GeoDBBlob, NothingWithoutDatabase) {
    TestDB t(false);
    TMetaInfo m;
    TMemoryStream s;
    // With no database open, the adds return -1, the reads return false, and nothing reports
    // progress.
    EXPECT_EQ(t.DB.AddBLOB(TgdbName("b"), 0, 0, 0, 0, 0, 0, 0, 0, 0, m, "x", 1), -1);
    EXPECT_EQ(t.DB.AddBLOB(TgdbName("b"), 0, 0, 0, 0, 0, 0, 0, 0, 0, m, s), -1);
    EXPECT_FALSE(t.DB.RetrieveBLOB(1, t.Dir / "x", m));
    EXPECT_FALSE(t.DB.RetrieveBLOB(1, m, s));
    EXPECT_FALSE(t.DB.GetMetaInfo(1, m));
    EXPECT_TRUE(t.Reports.empty());
}

} // namespace
} // namespace cartaris
