#include "Plt_files.h"
#include "Plt_textfile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace cartaris {
namespace {

using testing::TempDir;

std::vector<std::string> readAllLines(const std::string& path) {
    TTextFile f;
    f.Assign(path);
    f.Reset();
    std::vector<std::string> lines;
    while (!f.Eof())
        lines.push_back(f.ReadLn());
    f.Close();
    return lines;
}

TEST(TextFile, WritesWindows1252WithCrLf) {
    TempDir dir;
    TTextFile f;
    f.Assign(dir / "out.txt");
    f.Rewrite();
    f.Write("Zürich ");
    f.Write("12 €");
    f.WriteLn();
    f.WriteLn("中");
    f.Close();
    EXPECT_EQ(TempDir::read(dir / "out.txt"), "Z\xFCrich 12 \x80\r\n?\r\n");
    EXPECT_EQ(readAllLines(dir / "out.txt"), (std::vector<std::string>{"Zürich 12 €", "?"}));
}

TEST(TextFile, AcceptsEveryLineEnd) {
    TempDir dir;
    const auto p = dir.write("in.txt", "a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(readAllLines(p), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(readAllLines(dir.write("empty.txt", "")), std::vector<std::string>{});
}

TEST(TextFile, LinesLongerThanTheBufferAndCrLfAcrossIt) {
    TempDir dir;
    std::string big(70000, 'x');
    big[65535] = '\r'; // the CR ends one buffer fill, its LF starts the next
    big[65536] = '\n';
    const auto lines = readAllLines(dir.write("big.txt", big));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].size(), 65535U);
    EXPECT_EQ(lines[1].size(), 70000U - 65537U);
}

TEST(TextFile, Utf8ByteOrderMarkSelectsUtf8) {
    TempDir dir;
    EXPECT_EQ(readAllLines(dir.write("bom.txt", "\xEF\xBB\xBFZ\xC3\xBCrich\n")),
              std::vector<std::string>{"Zürich"});
}

TEST(TextFile, ByteLevelReadingSharesThePosition) {
    TempDir dir;
    TTextFile f;
    f.Assign(dir.write("in.txt", "ab\ncd"));
    f.Reset();
    EXPECT_EQ(f.PeekByte(), 'a');
    EXPECT_EQ(f.ReadByte(), 'a');
    EXPECT_EQ(f.ReadLn(), "b");
    EXPECT_EQ(f.ReadByte(), 'c');
    EXPECT_EQ(f.ReadLn(), "d");
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.ReadByte(), -1);
    EXPECT_EQ(f.PeekByte(), -1);
    EXPECT_EQ(f.ReadLn(), "");
}

TEST(TextFile, ErrorsNameThePath) {
    TempDir dir;
    TTextFile f;
    f.Assign(dir / "missing.txt");
    EXPECT_FALSE(f.TryReset());
    try {
        f.Reset();
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Path(), dir / "missing.txt");
    }
    f.Assign(dir / "no/folder/x.txt");
    EXPECT_THROW(f.Rewrite(), EInOutError);
    EXPECT_THROW(f.Write("x"), EInOutError); // not open for output
    EXPECT_TRUE(f.Eof());                    // not open for input
    f.Close();                               // closing a closed file is harmless
}

} // namespace
} // namespace cartaris
