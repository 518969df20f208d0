#include "Plt_files.h"
#include "Plt_streams.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cartaris {
namespace {

using testing::TempDir;

TEST(MemoryStream, ReadWriteSeekAndGaps) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);

    char buf[8] = {};
    m.SetPosition(4);
    EXPECT_EQ(m.Read(buf, 8), 2); // short read at the end
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(m.Read(buf, 8), 0);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EStreamError);

    // Writing past the end fills the gap with zeros.
    m.Seek(2, soEnd);
    m.WriteBuffer("X", 1);
    ASSERT_EQ(m.Size(), 9);
    EXPECT_EQ(std::memcmp(m.Memory() + 6, "\0\0X", 3), 0);

    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 3), "abc");
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
}

TEST(FileStream, CreateReopenAndErrors) {
    TempDir dir;
    const std::string p = dir / "data.bin";
    {
        TFileStream f(p, fmCreate);
        f.WriteBuffer("0123456789", 10);
        f.SetSize(8);
        EXPECT_EQ(f.Position(), 8);
    }
    EXPECT_EQ(TempDir::read(p), "01234567");
    {
        TFileStream f(p, fmOpenReadWrite);
        f.Seek(-2, soEnd);
        char two[2];
        f.ReadBuffer(two, 2);
        EXPECT_EQ(std::string(two, 2), "67");
        f.SetPosition(0);
        f.WriteBuffer("AB", 2);
        EXPECT_EQ(f.Size(), 8);
    }
    EXPECT_EQ(TempDir::read(p), "AB234567");

    try {
        TFileStream f(dir / "missing.bin", fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Path(), dir / "missing.bin");
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
    EXPECT_THROW(TFileStream(dir / "no/such/folder.bin", fmCreate), EInOutError);
}

TEST(MemoryStream, FileAndStreamTransfers) {
    TempDir dir;
    TMemoryStream m;
    m.LoadFromFile(dir.write("in.bin", std::string("a\0b", 3)));
    EXPECT_EQ(m.Size(), 3);
    EXPECT_EQ(m.Position(), 0);
    m.SaveToFile(dir / "out.bin");
    EXPECT_EQ(TempDir::read(dir / "out.bin"), std::string("a\0b", 3));

    TMemoryStream copy;
    copy.WriteBuffer("zz", 2);
    m.SetPosition(1);
    EXPECT_EQ(copy.CopyFrom(m, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Memory()), 4),
              std::string("zz\0b", 4));
    EXPECT_EQ(copy.CopyFrom(m, 0), 3); // 0: all of the source
    EXPECT_EQ(copy.Size(), 7);
    EXPECT_THROW(copy.CopyFrom(m, 5), EStreamError); // source too short
    EXPECT_THROW(m.LoadFromFile(dir / "missing"), EInOutError);
}

} // namespace
} // namespace cartaris
