#include "Nrv_streams.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace cartaris {
namespace {

using testing::TempDir;

constexpr std::array<std::string_view, 6> kTags{"geomap",  "/geomap",  "calline",
                                                "utmzone", "landmark", "invalidtag"};
constexpr int32_t kHigh = 5;

struct Tag {
    int32_t ix;
    std::string text;
    std::string attrs;
    friend bool operator==(const Tag&, const Tag&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Tag& t) {
        return os << t.ix << " text=[" << t.text << "] attrs=[" << t.attrs << "]";
    }
};

// Every tag up to and including the end marker, as one reader call gives them.
template <class Read> std::vector<Tag> readAll(Read read) {
    std::vector<Tag> out;
    for (int guard = 0; guard < 1000; ++guard) {
        Tag t;
        t.ix = read(t.text, t.attrs);
        out.push_back(t);
        if (t.ix == kHigh)
            break;
    }
    return out;
}

std::vector<Tag> tagsOfStream(std::string_view bytes) {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SetPosition(0);
    return readAll([&](std::string& text, std::string& attrs) {
        return ReadNextTagInStream(m, kTags, kHigh, text, attrs);
    });
}

std::vector<Tag> tagsOfFile(std::string_view bytes) {
    TempDir dir;
    TTextFile f;
    f.Assign(dir.write("in.xml", bytes));
    f.Reset();
    return readAll([&](std::string& text, std::string& attrs) {
        return ReadNextTagInTextFile(f, kTags, kHigh, text, attrs);
    });
}

TEST(TagReader, ListedTagsWithAttributesAndFollowingText) {
    const std::string_view file = "<?xml version=\"1.0\"?>\r\n"
                                  "\r\n"
                                  "<!-- TGeoMap Calibration / <calline> in a comment -->\r\n"
                                  "<GeoMap sig=\"Korvellum\" id=\"a\">\r\n"
                                  "<corners>\r\n[1,2] </corners>\r\n"
                                  "<calline type=\"meridian\" value=\"12,5\" npoints=\"2\">\r\n"
                                  "[10,20] [30,40] \r\n"
                                  "</calline>\r\n"
                                  "<utmzone>60</utmzone>\r\n"
                                  "<landmark lat=\"1\" text=\"a > b\" />\r\n"
                                  "</geomap>\r\n";
    const std::vector<Tag> want{
        {0, "\r\n", " sig=\"Korvellum\" id=\"a\""},
        {2, "\r\n[10,20] [30,40] \r\n", " type=\"meridian\" value=\"12,5\" npoints=\"2\""},
        {3, "60", ""},
        {4, "\r\n", " lat=\"1\" text=\"a > b\" "},
        {1, "\r\n", ""},
        {kHigh, "", ""},
    };
    EXPECT_EQ(tagsOfStream(file), want);
    EXPECT_EQ(tagsOfFile(file), want);
}

TEST(TagReader, MalformedAndTruncatedInput) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::vector<Tag> want;
    };
    const std::vector<Case> cases{
        {"empty", "", {{kHigh, "", ""}}},
        {"no tags", "just text\r\n", {{kHigh, "", ""}}},
        {"lone <", "<", {{kHigh, "", ""}}},
        {"cut in name", "<utmz", {{kHigh, "", ""}}},
        {"cut in attributes", "<calline type=\"mer", {{kHigh, "", ""}}},
        {"cut in comment", "<!-- <utmzone>1</utmzone>", {{kHigh, "", ""}}},
        {"comment then tag", "<!---->x<utmzone>7", {{3, "7", ""}, {kHigh, "", ""}}},
        {"'<!' is a name", "<!x><utmzone>", {{3, "", ""}, {kHigh, "", ""}}},
        {"unclosed tag ends at next <",
         "<calline a=1 <utmzone>9",
         {{2, "", " a=1 "}, {3, "9", ""}, {kHigh, "", ""}}},
        {"open quote ends at line end",
         "<calline t=\"x\n<utmzone>5",
         {{2, "", " t=\"x\n"}, {3, "5", ""}, {kHigh, "", ""}}},
        {"names are whole words", "<callines><utmzone/>", {{3, "", ""}, {kHigh, "", ""}}},
        {"text without end", "<utmzone>60", {{3, "60", ""}, {kHigh, "", ""}}},
        {"nul bytes",
         std::string_view("<utmzone>\0<x\0>", 14),
         {{3, std::string(1, '\0'), ""}, {kHigh, "", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tagsOfStream(c.bytes), c.want) << c.name;
        EXPECT_EQ(tagsOfFile(c.bytes), c.want) << c.name;
    }
}

TEST(TagReader, StreamIsLeftJustAfterTheTag) {
    TMemoryStream m;
    const std::string_view bytes = "<utmzone>33</utmzone><landmark/>rest";
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SetPosition(0);
    std::string text, attrs;
    ASSERT_EQ(ReadNextTagInStream(m, kTags, kHigh, text, attrs), 3);
    EXPECT_EQ(m.Position(), 11); // on the '<' of "</utmzone>"
    ASSERT_EQ(ReadNextTagInStream(m, kTags, kHigh, text, attrs), 4);
    EXPECT_EQ(text, "rest");
    EXPECT_EQ(m.Position(), static_cast<int64_t>(bytes.size()));
}

TEST(TagReader, HighestIndexLimitsTheList) {
    TMemoryStream m;
    m.WriteBuffer("<landmark><utmzone>", 19);
    m.SetPosition(0);
    std::string text, attrs;
    // With 3 as highest index, "landmark" (4) is not listed and 3 means the end.
    EXPECT_EQ(ReadNextTagInStream(m, kTags, 3, text, attrs), 3);
    EXPECT_EQ(ReadNextTagInStream(m, kTags, 3, text, attrs), 3);
}

TEST(TagReader, WriteLnStreamReadsBack) {
    TMemoryStream m;
    WriteLnStream(m, "<landmark text=\"Zürich €\">");
    WriteLnStream(m, "</geomap>");
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())),
        "<landmark text=\"Z\xFCrich \x80\">\r\n</geomap>\r\n");
    m.SetPosition(0);
    std::string text, attrs;
    EXPECT_EQ(ReadNextTagInStream(m, kTags, kHigh, text, attrs), 4);
    EXPECT_EQ(attrs, " text=\"Zürich €\"");
    EXPECT_EQ(ReadNextTagInStream(m, kTags, kHigh, text, attrs), 1);
}

// Random bytes built from the characters that matter to the reader: whatever
// comes, it ends with the highest index and stays inside its input (the
// sanitizer build checks the latter).
TEST(TagReader, SurvivesGarbage) {
    constexpr std::string_view alphabet = "<>/!-\"= \r\nutmzonelandmarkx\0";
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(rng() % 200, ' ');
        for (char& c : bytes)
            c = alphabet[rng() % alphabet.size()];
        const auto tags = tagsOfStream(bytes);
        ASSERT_LT(tags.size(), 1000U);
        EXPECT_EQ(tags.back().ix, kHigh);
        for (const Tag& t : tags)
            EXPECT_TRUE(t.ix >= 0 && t.ix <= kHigh);
    }
}

} // namespace
} // namespace cartaris
