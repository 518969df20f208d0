// Image files: BMP fixtures of every depth made with ImageMagick (see
// tests/fixtures/graphics/make.sh), hand-made RLE and top-down files, BMP
// round trips, JPEG against libjpeg-turbo's own decode, PNG, TJPEGImage, and
// damaged files.
#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace cartaris;
using cartaris::testing::TempDir;
using namespace std::string_literals;

namespace {

std::string Fixture(const std::string& Name) {
    return std::string(CARTARIS_FIXTURES) + "/graphics/" + Name;
}

std::string Bytes(const std::string& Name) {
    return TempDir::read(Fixture(Name));
}

uint32_t Rgb(uint32_t R, uint32_t G, uint32_t B) {
    return 0xFF000000u | (R << 16) | (G << 8) | B;
}

// The patterns of make.sh, 13 x 7, as pixel words.
uint32_t PatternA(int x, int y) {
    return 0xFF000000u | Vga16Palette[(x + 3 * y) % 16];
}
uint32_t PatternB(int x, int y) {
    return y % 2 == 0 ? Rgb(20 * x, 40 * y, 100) : Rgb(60 * (x / 5), 40 * y, 200);
}
uint32_t PatternC(int x, int y) {
    return (x * x + 3 * y) % 5 < 2 ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
}

int ChannelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d,
                     std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
    return d;
}

// Worst channel difference against a pattern; also demands the opaque top byte.
int WorstDiff(const TBitmap& Bmp, const std::function<uint32_t(int, int)>& Pattern) {
    int worst = 0;
    for (int y = 0; y < Bmp.Height(); ++y)
        for (int x = 0; x < Bmp.Width(); ++x) {
            const uint32_t px = Bmp.ScanLine(y)[x];
            if ((px >> 24) != 0xFF)
                return 1000;
            worst = std::max(worst, ChannelDiff(px, Pattern(x, y)));
        }
    return worst;
}

std::unique_ptr<TBitmap> Decode(const std::string& Data) {
    auto b = std::make_unique<TBitmap>();
    detail::DecodeBmp(reinterpret_cast<const uint8_t*>(Data.data()), Data.size(), "mem.bmp", *b, {},
                      nullptr);
    return b;
}

void Le32(std::string& S, std::size_t At, uint32_t V) {
    const char bytes[4] = {static_cast<char>(V), static_cast<char>(V >> 8),
                           static_cast<char>(V >> 16), static_cast<char>(V >> 24)};
    S.replace(At, 4, bytes, 4);
}
uint32_t Le32(const std::string& S, std::size_t At) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(S[At + i]);
    return v;
}

// A Windows BMP with a 40-byte header, the 16-colour palette and the given
// pixel bytes.
std::string MakeBmp(int32_t W, int32_t H, uint16_t Bpp, uint32_t Compression,
                    const std::string& Pixels) {
    std::string f(14 + 40 + 64, '\0');
    f[0] = 'B';
    f[1] = 'M';
    Le32(f, 10, static_cast<uint32_t>(f.size()));
    Le32(f, 14, 40);
    Le32(f, 18, static_cast<uint32_t>(W));
    Le32(f, 22, static_cast<uint32_t>(H));
    f[26] = 1;
    f[28] = static_cast<char>(Bpp);
    Le32(f, 30, Compression);
    Le32(f, 46, 16);
    for (int i = 0; i < 16; ++i)
        Le32(f, 54 + 4 * i, Vga16Palette[i]);
    f += Pixels;
    Le32(f, 2, static_cast<uint32_t>(f.size()));
    return f;
}

uint32_t Vga(int Index) {
    return 0xFF000000u | Vga16Palette[Index];
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

TEST(BmpRead, FixturesOfEveryDepth) {
    struct Case {
        const char* File;
        uint32_t (*Pattern)(int, int);
        int Tolerance; // 16-bit channels keep 5 or 6 bits
        TPixelFormat Format;
    };
    const Case cases[] = {
        {"bmp1.bmp", PatternC, 0, pf1bit},
        {"bmp4.bmp", PatternA, 0, pf4bit},
        {"bmp4_os2.bmp", PatternA, 0, pf4bit},
        {"bmp8.bmp", PatternB, 0, pf8bit},
        {"bmp8_rle.bmp", PatternB, 0, pf8bit},
        {"bmp16_555.bmp", PatternA, 8, pf15bit},
        {"bmp16_565.bmp", PatternA, 8, pf16bit},
        {"bmp24.bmp", PatternA, 0, pf24bit},
        {"bmp24_os2.bmp", PatternA, 0, pf24bit},
        {"bmp32.bmp", PatternA, 0, pf32bit},
        {"bmp32_bitfields.bmp", PatternA, 0, pf32bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TBitmap b;
        b.LoadFromFile(Fixture(c.File));
        ASSERT_EQ(b.Width(), 13);
        ASSERT_EQ(b.Height(), 7);
        EXPECT_LE(WorstDiff(b, c.Pattern), c.Tolerance);
        EXPECT_EQ(b.PixelFormat(), c.Format);
    }
}

TEST(BmpRead, SixteenBitChannelsAreScaledWithRounding) {
    // 5-5-5 without bitfields: red 16, green 31, blue 1.
    const uint16_t px = (16 << 10) | (31 << 5) | 1;
    std::string row = {static_cast<char>(px & 255), static_cast<char>(px >> 8), 0, 0};
    EXPECT_EQ(Decode(MakeBmp(1, 1, 16, 0, row))->ScanLine(0)[0], Rgb(132, 255, 8));
}

// Top-down files (negative height) carry the same rows in the other order.
TEST(BmpRead, TopDownRows) {
    for (const char* file : {"bmp4.bmp", "bmp24.bmp", "bmp32.bmp"}) {
        SCOPED_TRACE(file);
        std::string f = Bytes(file);
        const uint32_t off = Le32(f, 10);
        const int32_t w = static_cast<int32_t>(Le32(f, 18)), h = static_cast<int32_t>(Le32(f, 22));
        const int bpp = static_cast<uint8_t>(f[28]);
        const std::size_t stride = (static_cast<std::size_t>(w) * bpp + 31) / 32 * 4;
        std::string flipped = f.substr(0, off);
        for (int y = h - 1; y >= 0; --y)
            flipped += f.substr(off + stride * static_cast<std::size_t>(y), stride);
        Le32(flipped, 22, static_cast<uint32_t>(-h));
        EXPECT_EQ(WorstDiff(*Decode(flipped), PatternA), 0);
    }
}

// RLE files with every code: runs, absolute runs with and without padding,
// end of line, delta, end of bitmap, runs past the row's end (clipped).
// Skipped pixels take palette entry 0 (black here).
TEST(BmpRead, RunLengthEncoded) {
    struct Case {
        const char* Name;
        uint16_t Bpp;
        uint32_t Compression;
        int W, H;
        std::string Data;
        std::vector<int> Expected; // palette indices, top row first
    };
    const Case cases[] = {
        {"RLE4",
         4,
         2,
         6,
         4,
         "\x05\x12\x00\x00"         // bottom row: 1 2 1 2 1, EOL
         "\x00\x03\x34\x50"         // row 1: absolute 3 4 5
         "\x00\x02\x02\x01"         // delta to x 5 of row 2
         "\x01\xF0\x00\x00"         // 15, EOL
         "\x00\x05\x67\x89\xA0\x00" // absolute 6..10, padded
         "\x03\xBB\x00\x01"s,       // run clipped at the edge, EOB
         {6, 7, 8, 9, 10, 11,       //
          0, 0, 0, 0, 0,  15,       //
          3, 4, 5, 0, 0,  0,        //
          1, 2, 1, 2, 1,  0}},
        {"RLE8",
         8,
         1,
         5,
         3,
         "\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00" // 7 7 7, absolute 1 2 (3 clipped), EOL
         "\x00\x02\x02\x00\x01\x09\x00\x01"s,       // delta 2 right, 9, EOB
         {0, 0, 0, 0, 0,                            //
          0, 0, 9, 0, 0,                            //
          7, 7, 7, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto p = Decode(MakeBmp(c.W, c.H, c.Bpp, c.Compression, c.Data));
        const TBitmap& b = *p;
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                EXPECT_EQ(b.ScanLine(y)[x], Vga(c.Expected[static_cast<std::size_t>(y * c.W + x)]))
                    << "at " << x << "," << y;
    }
}

TEST(BmpRead, ProgressFromStartToEnd) {
    TBitmap b;
    std::vector<int> stages, percents;
    b.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool, const TRect&,
                       const std::string&) {
        EXPECT_EQ(Sender, &b);
        stages.push_back(Stage);
        percents.push_back(Percent);
    };
    b.LoadFromFile(Fixture("bmp24.bmp"));
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages.front(), psStarting);
    EXPECT_EQ(stages.back(), psEnding);
    EXPECT_EQ(stages[1], psRunning);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// The stream is left after the image, so a BMP can be embedded in other data.
TEST(BmpRead, StreamPositionAfterTheImage) {
    const std::string f = Bytes("bmp24.bmp");
    TMemoryStream m;
    m.WriteBuffer("xy", 2);
    m.WriteBuffer(f.data(), static_cast<int64_t>(f.size()));
    m.WriteBuffer("tail", 4);
    m.SetPosition(2);
    TBitmap b;
    ReadBmp(m, b);
    EXPECT_EQ(m.Position(), static_cast<int64_t>(2 + f.size()));
    EXPECT_EQ(WorstDiff(b, PatternA), 0);
}

// ---------------------------------------------------------------------------
// Damaged files

TEST(BmpRead, DamagedFilesRaiseInOutErrorWithPathAndReason) {
    const std::string b24 = Bytes("bmp24.bmp");
    auto patched = [](std::string s, std::size_t at, uint32_t v) {
        Le32(s, at, v);
        return s;
    };
    auto bpp = [](std::string s, char v) {
        s[28] = v;
        return s;
    };
    struct Case {
        const char* Name;
        std::string Data;
        const char* Reason;
    };
    const Case cases[] = {
        {"empty", "", "not a BMP"},
        {"other format", "GIF89a......................................", "not a BMP"},
        {"header cut", b24.substr(0, 30), "truncated BMP header"},
        {"pixels cut", b24.substr(0, b24.size() - 40), "truncated"},
        {"RLE without its end", Bytes("bmp8_rle.bmp").substr(0, 1100), "truncated"},
        {"palette cut", Bytes("bmp8.bmp").substr(0, 200), "truncated BMP palette"},
        {"depth 7", bpp(b24, 7), "unsupported BMP depth 7"},
        {"embedded JPEG", patched(b24, 30, 4), "unsupported BMP compression 4"},
        {"header size 200 of a small file", patched(b24, 14, 400), "truncated BMP header"},
        {"header size 5", patched(b24, 14, 5), "unsupported BMP header size"},
        {"negative width", patched(b24, 18, 0xFFFFFFF0u), "invalid BMP width"},
        {"huge width", patched(b24, 18, 70000), "image too large (70000 x 7 pixels)"},
        {"huge area", patched(patched(b24, 18, 60000), 22, 60000), "image too large"},
        {"height INT32_MIN", patched(b24, 22, 0x80000000u), "image too large"},
        {"offset past the end", patched(b24, 10, 100000), "truncated"},
        {"offset near 2^32", patched(b24, 10, 0xFFFFFFF0u), "truncated"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.write("damaged.bmp", c.Data);
        TBitmap b(3, 2);
        try {
            b.LoadFromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(BmpWrite, TwentyFourBitRoundTripsExactly) {
    std::mt19937 rng(5);
    for (int w : {0, 1, 2, 3, 4, 5, 17}) {
        SCOPED_TRACE(w);
        TBitmap src(w, w == 0 ? 0 : 3);
        src.SetPixelFormat(pf24bit);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < w; ++x)
                src.ScanLine(y)[x] = 0xFF000000u | (rng() & 0xFFFFFF);
        TMemoryStream m;
        src.SaveToStream(m);
        const uint64_t stride = (uint64_t(w) * 24 + 31) / 32 * 4;
        EXPECT_EQ(m.Size(), static_cast<int64_t>(54 + stride * src.Height()));
        m.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(m);
        ASSERT_EQ(back.Width(), src.Width());
        ASSERT_EQ(back.Height(), src.Height());
        EXPECT_EQ(back.PixelFormat(), pf24bit);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(back.ScanLine(y)[x], src.ScanLine(y)[x]);
    }
}

// 4-bit files keep the 16 palette colours exactly and map other colours to
// the nearest of them; the formats that have no file of their own save as 24 bit.
TEST(BmpWrite, FourBitUsesTheNearestPaletteColour) {
    TBitmap src(21, 2);
    src.SetPixelFormat(pf4bit);
    for (int i = 0; i < 16; ++i)
        src.ScanLine(0)[i] = 0xFF000000u | Vga16Palette[i];
    const uint32_t odd[] = {0x7F7F7F, 0xA0A0A0, 0xFFA000, 0x100000, 0xE0E0F0};
    const int nearest[] = {8, 7, 11, 0,
                           15}; // 0xA0A0A0 is as far from grey as from silver: the lower index
    for (int i = 0; i < 5; ++i)
        src.ScanLine(1)[i] = 0xFF000000u | odd[i];
    TMemoryStream m;
    src.SaveToStream(m);
    EXPECT_EQ(m.Memory()[28], 4);
    EXPECT_EQ(m.Size(), 14 + 40 + 64 + 12 * 2);
    m.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(m);
    EXPECT_EQ(back.PixelFormat(), pf4bit);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back.ScanLine(0)[i], src.ScanLine(0)[i]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.ScanLine(1)[i], Vga(nearest[i])) << i;
        EXPECT_EQ(detail::NearestVga16(odd[i]), nearest[i]) << i;
    }
    for (TPixelFormat f : {pfDevice, pf1bit, pf8bit, pf15bit, pf32bit}) {
        src.SetPixelFormat(f);
        TMemoryStream m2;
        src.SaveToStream(m2);
        EXPECT_EQ(m2.Memory()[28], 24);
    }
}

// ---------------------------------------------------------------------------
// JPEG

TEST(Jpeg, DecodesAsLibjpegTurboDoes) {
    for (const char* name : {"photo", "gray"}) {
        SCOPED_TRACE(name);
        const std::string ppm = Bytes(std::string(name) + ".ppm");
        ASSERT_EQ(ppm.substr(0, 11), "P6\n48 32\n25");
        const std::size_t off = ppm.size() - 48 * 32 * 3;
        TFileStream f(Fixture(std::string(name) + ".jpg"), fmOpenRead);
        TBitmap b;
        ReadJpeg(f, b);
        ASSERT_EQ(b.Width(), 48);
        ASSERT_EQ(b.Height(), 32);
        EXPECT_EQ(b.PixelFormat(), pf24bit);
        EXPECT_EQ(WorstDiff(b,
                            [&](int x, int y) {
                                const auto* p = reinterpret_cast<const uint8_t*>(ppm.data()) + off +
                                                (static_cast<std::size_t>(y) * 48 + x) * 3;
                                return Rgb(p[0], p[1], p[2]);
                            }),
                  0);
    }
}

TEST(Jpeg, CmykIsConverted) {
    TFileStream f(Fixture("cmyk.jpg"), fmOpenRead);
    TBitmap b;
    ReadJpeg(f, b);
    ASSERT_EQ(b.Width(), 16);
    EXPECT_LE(WorstDiff(b, [](int, int) { return Rgb(0x30, 0x60, 0xC0); }), 6);
}

// Round trip error of a smooth picture crossed by red lines one pixel wide
// (the worst case of a map): at the default quality 90 (4:4:4) every channel
// stays within 40 of the original (the ringing next to the lines; 35 measured)
// with a mean below 2.5 (2.13); at quality 100 within 4 (3) and below 1 (0.83).
TEST(Jpeg, RoundTripWithinTheDocumentedError) {
    TBitmap src(67, 45);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            src.ScanLine(y)[x] = x == 20 || y == 30 ? Rgb(255, 0, 0) : Rgb(3 * x, 5 * y, 128);
    struct Case {
        int Quality, Max;
        double Mean;
    };
    for (const Case c : {Case{kDefaultJpegQuality, 40, 2.5}, Case{100, 4, 1.0}}) {
        SCOPED_TRACE(c.Quality);
        TMemoryStream m;
        WriteJpeg(m, src, c.Quality);
        m.SetPosition(0);
        TBitmap back;
        ReadJpeg(m, back);
        ASSERT_EQ(back.Width(), 67);
        ASSERT_EQ(back.Height(), 45);
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 67; ++x) {
                ASSERT_EQ(back.ScanLine(y)[x] >> 24, 0xFFu);
                const int d = ChannelDiff(back.ScanLine(y)[x], src.ScanLine(y)[x]);
                worst = std::max(worst, d);
                sum += d;
            }
        EXPECT_LE(worst, c.Max);
        EXPECT_LT(sum / (67 * 45), c.Mean);
    }
}

TEST(Jpeg, DamagedFilesRaiseInOutError) {
    const std::string jpg = Bytes("photo.jpg");
    std::string flipped = jpg;
    for (std::size_t i = flipped.size() / 2; i < flipped.size() - 2; i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    std::string huge = jpg;
    // The SOF0 frame's height and width fields.
    const std::size_t sof = huge.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 7] = '\xEA'; // 60000 x 60000: 3.6 gigapixels
    huge[sof + 6] = huge[sof + 8] = '\x60';
    struct Case {
        const char* Name;
        std::string Data;
        const char* Reason;
    };
    const Case cases[] = {
        {"empty", "", "not a JPEG"},
        {"a BMP", Bytes("bmp24.bmp"), "not a JPEG"},
        {"header only", jpg.substr(0, 20), "damaged JPEG"},
        {"cut in the scan", jpg.substr(0, jpg.size() - 100), "damaged JPEG"},
        {"bytes flipped", flipped, "damaged JPEG"},
        {"60000 x 60000", huge, "image too large"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.write("damaged.jpg", c.Data);
        try {
            TFileStream f(path, fmOpenRead);
            TBitmap b;
            ReadJpeg(f, b);
            ADD_FAILURE() << "no exception";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
    }
}

namespace {

// A small JPEG of a smooth picture.
std::string SmallJpeg(int W, int H, int Quality) {
    TBitmap src(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            src.ScanLine(y)[x] = Rgb(4 * x, 5 * y, 128);
    TMemoryStream m;
    WriteJpeg(m, src, Quality);
    return std::string(reinterpret_cast<const char*>(m.Memory()),
                       static_cast<std::size_t>(m.Size()));
}

} // namespace

TEST(Jpeg, ExtraneousBytesBeforeAMarkerAreHarmless) {
    const std::string jpg = SmallJpeg(40, 24, 90);
    TMemoryStream m;
    m.WriteBuffer(jpg.data(), static_cast<int64_t>(jpg.size()));
    m.SetPosition(0);
    TBitmap want;
    ReadJpeg(m, want);
    // Junk between the scan and the end marker: the decoder warns, the picture is whole.
    const std::string junk = jpg.substr(0, jpg.size() - 2) + std::string(40, '\x11') + "\xFF\xD9";
    TMemoryStream j;
    j.WriteBuffer(junk.data(), static_cast<int64_t>(junk.size()));
    j.SetPosition(0);
    TBitmap got;
    ReadJpeg(j, got);
    ASSERT_EQ(got.Width(), 40);
    EXPECT_TRUE(std::equal(want.Bits(), want.Bits() + 40 * 24, got.Bits()));
}

// Decoding stops at the first sign of damage, so a forged header costs no
// more memory than the rows the file holds (the limit of 2^27 pixels alone
// would let these bytes demand 460 MiB).
TEST(Jpeg, AFewBytesThatDeclareAHugePicture) {
    std::string huge = SmallJpeg(64, 48, 20);
    const std::size_t sof = huge.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 7] = '\x2A'; // 11000 x 11000
    huge[sof + 6] = huge[sof + 8] = '\xF8';
    ASSERT_LT(huge.size(), 1000u);
    TMemoryStream m;
    m.WriteBuffer(huge.data(), static_cast<int64_t>(huge.size()));

    m.SetPosition(0);
    TJPEGImage jpg;
    jpg.LoadFromStream(m); // the header is fine
    EXPECT_EQ(jpg.Width(), 11000);
    EXPECT_EQ(jpg.Height(), 11000);
    TBitmap b(3, 2);
    EXPECT_THROW(b.Assign(jpg), EInOutError);
    EXPECT_EQ(b.Width(), 3); // decoded aside: the destination keeps its picture

    // Straight into a bitmap: refused, and the bitmap is left empty rather
    // than holding pixels nobody wrote.
    m.SetPosition(0);
    try {
        ReadJpeg(m, b);
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged JPEG"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(b.Empty());
}

TEST(Decoders, FailureAfterTheHeaderLeavesAnEmptyBitmap) {
    const std::string jpg = SmallJpeg(64, 48, 90);
    const std::string rle = Bytes("bmp8_rle.bmp");
    const std::pair<std::string, std::function<void(TStream&, TBitmap&)>> cases[] = {
        {jpg.substr(0, jpg.size() - 100), [](TStream& S, TBitmap& B) { ReadJpeg(S, B); }},
        {rle.substr(0, 1100), [](TStream& S, TBitmap& B) { ReadBmp(S, B); }},
    };
    for (const auto& [data, read] : cases) {
        TMemoryStream m;
        m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        m.SetPosition(0);
        TBitmap b(3, 2);
        EXPECT_THROW(read(m, b), EInOutError);
        EXPECT_TRUE(b.Empty());
    }
}

TEST(JPEGImage, BitmapToFileAndBack) {
    TBitmap src(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            src.ScanLine(y)[x] = Rgb(6 * x, 8 * y, 90);
    TempDir dir;
    const std::string path = dir / "map.jpg";
    TJPEGImage jpg;
    EXPECT_EQ(jpg.CompressionQuality(), kDefaultJpegQuality);
    jpg.Assign(src);
    EXPECT_EQ(jpg.Width(), 40);
    EXPECT_EQ(jpg.Height(), 30);
    std::vector<int> stages;
    jpg.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t, bool, const TRect&,
                         const std::string&) {
        EXPECT_EQ(Sender, &jpg);
        stages.push_back(Stage);
    };
    jpg.SaveToFile(path);
    EXPECT_EQ(stages, (std::vector<int>{psStarting, psEnding}));

    TJPEGImage loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Width(), 40);
    EXPECT_EQ(loaded.Height(), 30);
    TBitmap back;
    back.Assign(loaded); // through TJPEGImage::AssignTo
    ASSERT_EQ(back.Width(), 40);
    EXPECT_EQ(back.PixelFormat(), pf24bit);
    EXPECT_LE(WorstDiff(back, [&](int x, int y) { return src.ScanLine(y)[x]; }), 8);

    // A loaded file is saved byte for byte; a new quality compresses anew.
    loaded.SaveToFile(dir / "copy.jpg");
    EXPECT_EQ(TempDir::read(dir / "copy.jpg"), TempDir::read(path));
    loaded.SetCompressionQuality(20);
    loaded.SaveToFile(dir / "q20.jpg");
    EXPECT_LT(TempDir::read(dir / "q20.jpg").size(), TempDir::read(path).size());

    TJPEGImage copy;
    copy.Assign(loaded);
    EXPECT_EQ(copy.Width(), 40);
    EXPECT_EQ(copy.CompressionQuality(), 20);
}

TEST(JPEGImage, ErrorsCarryThePath) {
    TempDir dir;
    TJPEGImage jpg;
    EXPECT_TRUE(jpg.Empty());
    EXPECT_THROW(jpg.SaveToFile(dir / "empty.jpg"), EInOutError);
    EXPECT_THROW(jpg.LoadFromFile(dir / "missing.jpg"), EInOutError);
    const std::string garbage = dir.write("garbage.jpg", "not a picture at all");
    EXPECT_THROW(jpg.LoadFromFile(garbage), EInOutError);

    // The header is whole, the scan is not: the damage shows when decoding.
    TBitmap big(64, 64);
    TMemoryStream m;
    WriteJpeg(m, big);
    const std::string photo(reinterpret_cast<const char*>(m.Memory()),
                            static_cast<std::size_t>(m.Size()));
    const std::string cut = dir.write("cut.jpg", photo.substr(0, photo.size() - 40));
    jpg.LoadFromFile(cut);
    EXPECT_EQ(jpg.Width(), 64);
    TBitmap b(3, 2);
    try {
        b.Assign(jpg);
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Path(), cut);
    }
    EXPECT_EQ(b.Width(), 3); // the destination keeps its picture
    EXPECT_EQ(b.ScanLine(1)[2], 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// PNG

namespace {

// Reads a PNG with libpng's simplified interface into 0xFFRRGGBB words.
std::vector<uint32_t> ReadPng(const std::string& Data, int& W, int& H) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, Data.data(), Data.size()))
        return {};
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> px(static_cast<std::size_t>(img.width) * img.height);
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr))
        return {};
    W = static_cast<int>(img.width);
    H = static_cast<int>(img.height);
    return px;
}

} // namespace

TEST(Png, WritesTheExactPixels) {
    TBitmap src(7, 5);
    std::mt19937 rng(7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            src.ScanLine(y)[x] = 0xFF000000u | (rng() & 0xFFFFFF);
    for (int level : {0, 1, 3, 9}) { // clamped to 1..3
        SCOPED_TRACE(level);
        TMemoryStream m;
        WritePng(m, src, level);
        const std::string data(reinterpret_cast<const char*>(m.Memory()),
                               static_cast<std::size_t>(m.Size()));
        int w = 0, h = 0;
        const std::vector<uint32_t> px = ReadPng(data, w, h);
        ASSERT_EQ(w, 7);
        ASSERT_EQ(h, 5);
        EXPECT_EQ(data[25], 2); // colour type RGB: no alpha channel
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(px[static_cast<std::size_t>(y * 7 + x)], src.ScanLine(y)[x]);
    }
    TBitmap empty;
    TMemoryStream m;
    EXPECT_THROW(WritePng(m, empty), EInOutError);
    TempDir dir;
    SavePngToFile(dir / "a.png", src);
    EXPECT_EQ(TempDir::read(dir / "a.png").substr(1, 3), "PNG");
}
