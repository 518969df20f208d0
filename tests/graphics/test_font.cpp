// Fonts and text: face resolution, sizes and extents, where text lands
// (horizontal and rotated), brush and style effects, the glyph cache and the
// font handle's logical description.
#include "Plt_font.h"
#include "Plt_graphics.h"
#include "Plt_rtl.h"
#include "Plt_simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace cartaris;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A white bitmap with a black 8 pt Arial font and a clear brush.
struct TextFixture {
    TBitmap Bmp{240, 240};
    TCanvas& C = Bmp.Canvas();
    TextFixture() {
        C.Font().SetName("Arial");
        C.Font().SetSize(8);
        C.Brush().SetStyle(bsClear);
    }
    uint32_t Px(int32_t x, int32_t y) const { return Bmp.ScanLine(y)[x]; }
};

// Pixel (x, y)'s centre lies in the cell of a text drawn at (x0, y0), width w,
// height h, turned by esc tenths of a degree, grown by tol pixels on each side.
bool InRotatedBox(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t esc,
                  double tol) {
    const double a = esc * std::numbers::pi / 1800.0;
    const double px = x + 0.5 - x0, py = y + 0.5 - y0;
    const double along = px * std::cos(a) - py * std::sin(a);
    const double down = px * std::sin(a) + py * std::cos(a);
    return along >= -tol && along <= w + tol && down >= -tol && down <= h + tol;
}

} // namespace

TEST(FontResolution, AliasesAndFallback) {
    struct Case {
        const char* Face;
        const char* Family;
        bool Aliased, FellBack;
    };
    const Case cases[] = {
        {"MS Sans Serif", "Liberation Sans", true, false},
        {"Tahoma", "Liberation Sans", true, false},
        {"arial", "Liberation Sans", true, false},
        {" Arial ", "Liberation Sans", true, false},
        {"", "Liberation Sans", true, false},
        {"Times New Roman", "Liberation Serif", true, false},
        {"Courier New", "Liberation Mono", true, false},
        {"Liberation Serif", "Liberation Serif", false, false},
        {"DejaVu Sans", "DejaVu Sans", false, false},
        // Unknown faces must not become fontconfig's default (DejaVu Sans).
        {"No Such Face 4711", "Liberation Sans", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Face);
        const auto r = detail::ResolveFace(c.Face, false, false);
        EXPECT_EQ(r.Family, c.Family);
        EXPECT_EQ(r.Aliased, c.Aliased);
        EXPECT_EQ(r.FellBack, c.FellBack);
        EXPECT_FALSE(r.File.empty());
    }
    // A fixed-pitch request for an unknown face falls back to the mono face.
    EXPECT_EQ(detail::ResolveFace("No Such Face 4711", false, false, true).Family,
              "Liberation Mono");
    // Styles pick the family's own style files.
    EXPECT_NE(detail::ResolveFace("Arial", true, false).File.find("Bold"), std::string::npos);
    EXPECT_NE(detail::ResolveFace("Arial", false, true).File.find("Italic"), std::string::npos);
}

TEST(FontSize, PointsAndHeight) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Height(), -11);
    // em = round(size * 96 / 72); Size reads back through the same rule.
    const int32_t table[][2] = {{6, -8}, {8, -11}, {9, -12}, {10, -13}, {12, -16}, {72, -96}};
    for (const auto& [size, height] : table) {
        f.SetSize(size);
        EXPECT_EQ(f.Height(), height) << size;
        EXPECT_EQ(f.Size(), size) << size;
    }
    f.SetSize(0); // keeps the size
    EXPECT_EQ(f.Size(), 72);
}

TEST(FontExtent, WidthsAndHeights) {
    TextFixture t;
    TCanvas& c = t.C;
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_EQ(c.TextExtent("Ag").cx, c.TextWidth("Ag"));
    // Negative height is the em: the cell (ascent + descent) is larger.
    const int32_t h8 = c.TextHeight("x");
    EXPECT_GT(h8, 11);
    EXPECT_LE(h8, 14);
    EXPECT_EQ(c.TextHeight(""), h8); // the cell does not depend on the text
    // Positive height is the cell height itself; 0 the default (8 pt).
    c.Font().SetHeight(20);
    EXPECT_EQ(c.TextHeight("x"), 20);
    c.Font().SetHeight(0);
    EXPECT_EQ(c.TextHeight("x"), h8);
    c.Font().SetHeight(-11);

    // Widths add up (fractional advances: within one pixel) and grow with size.
    const int32_t a = c.TextWidth("Caption"), b = c.TextWidth(" text 10");
    EXPECT_NEAR(c.TextWidth("Caption text 10"), a + b, 1);
    c.Font().SetHeight(-22);
    EXPECT_NEAR(c.TextWidth("Caption"), 2 * a, 1);
    EXPECT_GT(c.TextHeight("x"), h8);
    c.Font().SetSize(8);

    // The aliases share widths; the mono face has one advance for all.
    c.Font().SetName("MS Sans Serif");
    EXPECT_EQ(c.TextWidth("Caption text"), a + c.TextWidth(" text"));
    c.Font().SetName("Courier New");
    EXPECT_EQ(c.TextWidth("iiiiiiiiii"), c.TextWidth("MMMMMMMMMM"));
    // Bold is wider; rotation does not change the advance.
    c.Font().SetName("Arial");
    c.Font().SetStyle({fsBold});
    EXPECT_GT(c.TextWidth("Caption"), a);
    c.Font().SetStyle({});
    c.Font().SetOrientation(450);
    EXPECT_EQ(c.TextWidth("Caption"), a);
}

TEST(FontDraw, HorizontalTextInsideItsCell) {
    TextFixture t;
    const int32_t x0 = 20, y0 = 30;
    const int32_t w = t.C.TextWidth("Tgjy Caption"), h = t.C.TextHeight("Tgjy Caption");
    t.C.TextOut(x0, y0, "Tgjy Caption");
    EXPECT_EQ(t.C.PenPos(), Point(x0 + w, y0));
    int ink = 0;
    for (int32_t y = 0; y < t.Bmp.Height(); ++y)
        for (int32_t x = 0; x < t.Bmp.Width(); ++x)
            if (t.Px(x, y) != kWhite) {
                ++ink;
                EXPECT_TRUE(x >= x0 && x < x0 + w + 1 && y >= y0 && y < y0 + h)
                    << "ink at " << x << "," << y;
            }
    EXPECT_GT(ink, 40);
    // Something reaches into the descent (g, j, y) and the cap height (T).
    bool below = false, top = false;
    const int32_t asc = detail::Metrics(*detail::AcquireFont({"Arial", -11})).Ascent;
    for (int32_t x = x0; x < x0 + w; ++x) {
        below |= t.Px(x, y0 + asc + 1) != kWhite;
        top |= t.Px(x, y0 + 2) != kWhite;
    }
    EXPECT_TRUE(below);
    EXPECT_TRUE(top);
}

TEST(FontDraw, RotatedTextInsideItsRotatedCell) {
    for (int32_t esc : {0, 300, 450, 900, 1350, 1800, 2250, 2700, 3300, -450, 4500}) {
        SCOPED_TRACE(esc);
        TextFixture t;
        t.C.Font().SetSize(10);
        t.C.Font().SetOrientation(esc);
        t.C.Brush().SetStyle(bsSolid);
        t.C.Brush().SetColor(clYellow);
        const std::string text = "Rotated Wgjy";
        const int32_t w = t.C.TextWidth(text), h = t.C.TextHeight(text);
        const int32_t x0 = 120, y0 = 120;
        t.C.TextOut(x0, y0, text);
        int ink = 0;
        for (int32_t y = 0; y < t.Bmp.Height(); ++y)
            for (int32_t x = 0; x < t.Bmp.Width(); ++x) {
                const uint32_t p = t.Px(x, y);
                if (p == kWhite)
                    continue;
                // Glyph edges may spill half a pixel when antialiased.
                EXPECT_TRUE(InRotatedBox(x, y, x0, y0, w, h, esc, 1.0))
                    << "pixel at " << x << "," << y;
                if ((p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40) // dark: text
                    ++ink;
            }
        EXPECT_GT(ink, 30);
        // The opaque cell covers the middle of the rotated box.
        const double a = ((esc % 3600) + 3600) % 3600 * std::numbers::pi / 1800.0;
        const double mx = x0 + w / 2.0 * std::cos(a) + h / 2.0 * std::sin(a);
        const double my = y0 - w / 2.0 * std::sin(a) + h / 2.0 * std::cos(a);
        EXPECT_NE(t.Px(Rnd(mx), Rnd(my)), kWhite);
    }
}

TEST(FontDraw, BrushDecidesTheBackground) {
    TextFixture t;
    const int32_t w = t.C.TextWidth("Mm"), h = t.C.TextHeight("Mm");
    t.C.Brush().SetStyle(bsSolid);
    t.C.Brush().SetColor(clBlue);
    t.C.TextOut(10, 10, "Mm");
    // Exactly the cell: corners filled, one pixel beyond untouched.
    EXPECT_EQ(t.Px(10, 10), ColorToPixel(clBlue));
    EXPECT_EQ(t.Px(10 + w - 1, 10 + h - 1), ColorToPixel(clBlue));
    EXPECT_EQ(t.Px(9, 10), kWhite);
    EXPECT_EQ(t.Px(10 + w, 10), kWhite);
    EXPECT_EQ(t.Px(10, 10 + h), kWhite);
    // Clear brush: only glyph pixels change.
    t.C.Brush().SetStyle(bsClear);
    t.C.TextOut(10, 60, "Mm");
    EXPECT_EQ(t.Px(10, 60), kWhite);
    EXPECT_EQ(t.Px(10 + w - 1, 60 + h - 1), kWhite);
}

TEST(FontDraw, AntialiasedInTheTextColour) {
    TextFixture t;
    t.C.Font().SetColor(clRed);
    t.C.Font().SetSize(12);
    t.C.TextOut(5, 5, "Sow a 10");
    int partial = 0, full = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const uint32_t p = t.Px(x, y);
            EXPECT_EQ(p >> 24, 0xFFu);
            if (p == kWhite)
                continue;
            // Between white and red: red stays full, green and blue fall together.
            EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);
            EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
            (p == ColorToPixel(clRed) ? full : partial)++;
        }
    EXPECT_GT(partial, 10);
    EXPECT_GT(full, 0);
}

TEST(FontDraw, UnderlineAndStrikeOut) {
    TextFixture t;
    const int32_t w = t.C.TextWidth("    "), h = t.C.TextHeight("x");
    const auto m = detail::Metrics(*detail::AcquireFont({"Arial", -11}));
    t.C.Font().SetStyle({fsUnderline, fsStrikeOut});
    t.C.TextOut(10, 10, "    "); // spaces: only the lines show
    const auto fullRow = [&](int32_t y) {
        for (int32_t x = 10; x < 10 + w; ++x)
            if (t.Px(x, y) != 0xFF000000)
                return false;
        return t.Px(9, y) == kWhite && t.Px(10 + w, y) == kWhite;
    };
    EXPECT_TRUE(fullRow(10 + m.Ascent + m.UnderlinePos));
    EXPECT_TRUE(fullRow(10 + m.Ascent + m.StrikeOutPos));
    EXPECT_GE(m.UnderlinePos, 0);
    EXPECT_LT(m.Ascent + m.UnderlinePos, h);
    EXPECT_LT(m.StrikeOutPos, 0);
}

TEST(FontDraw, Utf8AndBadInput) {
    TextFixture t;
    // "é" arrives as UTF-8; the Windows-1252 byte converted first is the same text.
    EXPECT_EQ(t.C.TextWidth("\xC3\xA9"), t.C.TextWidth(Win1252ToUtf8("\xE9")));
    EXPECT_GT(t.C.TextWidth("\xC3\xA9"), 0);
    // Broken sequences are drawn as replacement characters, never read past.
    const std::string bad[] = {"\xC3", "\xE2\x82", "\xFF\xFE", std::string("a\0b", 3)};
    for (const std::string& s : bad) {
        EXPECT_GT(t.C.TextWidth(s), 0);
        t.C.TextOut(5, 5, s);
    }
    // Far outside, half outside, extreme coordinates and sizes: clipped, no fault.
    for (int32_t esc : {0, 450}) {
        t.C.Font().SetOrientation(esc);
        t.C.TextOut(-30, -5, "Clipped text");
        t.C.TextOut(230, 235, "Clipped text");
        t.C.TextOut(std::numeric_limits<int32_t>::max() - 3, 5, "Far");
        t.C.TextOut(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                    "Far");
    }
    t.C.Font().SetOrientation(0);
    t.C.Font().SetHeight(std::numeric_limits<int32_t>::min());
    EXPECT_GT(t.C.TextWidth("W"), 1000); // drawn at the largest em, not overflowing
    // An empty bitmap draws nothing.
    TBitmap empty;
    empty.Canvas().TextOut(0, 0, "nothing");
}

TEST(FontDraw, CanvasClipRectIsHonoured) {
    TextFixture t;
    t.C.Brush().SetStyle(bsSolid);
    t.C.Brush().SetColor(clBlack);
    t.C.SetClipRect(Rect(20, 20, 40, 40));
    t.C.TextOut(10, 10, "WWWWWWWW");
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const bool inside = x >= 20 && x < 40 && y >= 20 && y < 40;
            if (!inside) {
                EXPECT_EQ(t.Px(x, y), kWhite) << x << "," << y;
            }
        }
    EXPECT_NE(t.Px(25, 20), kWhite);
}

// The AVX2 blending and the portable one give the same bits: texts of every
// width over a coloured background, running off the bitmap's right edge and
// cut by a clip rectangle, turned and level.
TEST(FontDraw, BlendingKernelsAgree) {
    const bool was = detail::HasAvx2();
    const auto draw = [was](bool Avx2) {
        detail::SetAvx2Kernels(Avx2 && was);
        TBitmap bmp(97, 80);
        for (int32_t y = 0; y < bmp.Height(); ++y)
            for (int32_t x = 0; x < bmp.Width(); ++x)
                bmp.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 0x020301 + y * 0x010205);
        TCanvas& c = bmp.Canvas();
        c.Brush().SetStyle(bsClear);
        c.Font().SetName("DejaVu Sans");
        c.Font().SetColor(0x3080F0);
        for (int32_t k = 0; k < 12; ++k) {
            c.Font().SetSize(6 + 3 * k);
            c.Font().SetOrientation(k % 3 == 2 ? 300 : 0);
            if (k == 6)
                c.SetClipRect(Rect(10, 5, 83, 71));
            c.TextOut(60 - 9 * k, 6 * k - 10, "Wgj|Caption");
        }
        detail::SetAvx2Kernels(was);
        return std::vector<uint32_t>(bmp.ScanLine(0), bmp.ScanLine(0) + 97 * 80);
    };
    EXPECT_EQ(draw(false), draw(true));
}

TEST(FontCache, GlyphsAreRenderedOnce) {
    TextFixture t;
    t.C.TextOut(0, 0, "warm"); // the instance exists before counting
    detail::ClearGlyphCache();
    t.C.TextOut(10, 10, "abcabc");
    const auto first = detail::GlyphCacheStats();
    // Three letters, each at most at two subpixel phases here.
    EXPECT_GE(first.Misses, 3u);
    EXPECT_LE(first.Misses, 6u);
    t.C.TextOut(10, 50, "abcabc"); // same x: the same phases
    const auto second = detail::GlyphCacheStats();
    EXPECT_EQ(second.Misses, first.Misses);
    EXPECT_EQ(second.Hits, first.Hits + 6);
    // The key holds the rotation, size and style: each change renders anew.
    for (auto change : {+[](TFont& f) { f.SetOrientation(900); }, +[](TFont& f) { f.SetSize(9); },
                        +[](TFont& f) { f.SetStyle({fsItalic}); }}) {
        const auto before = detail::GlyphCacheStats().Misses;
        change(t.C.Font());
        t.C.TextOut(10, 90, "abc");
        EXPECT_GE(detail::GlyphCacheStats().Misses, before + 3);
    }
    // The colour is no part of the key.
    const auto before = detail::GlyphCacheStats().Misses;
    t.C.Font().SetColor(clRed);
    t.C.TextOut(10, 90, "abc");
    EXPECT_EQ(detail::GlyphCacheStats().Misses, before);
}

TEST(FontHandle, LogicalDescriptionRoundTrip) {
    TFont f;
    f.SetName("Arial");
    f.SetSize(10);
    f.SetStyle({fsBold, fsItalic, fsUnderline});
    f.SetColor(clRed);
    TLogFont lf;
    ASSERT_TRUE(GetObject(f.Handle(), lf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");

    // The caption path: edit the description, create a font, adopt it.
    lf.lfEscapement = lf.lfOrientation = 900;
    lf.lfCharSet = 1;
    lf.lfQuality = 4;
    lf.lfPitchAndFamily = 0;
    const HFONT h = CreateFontIndirect(lf);
    f.SetHandle(h);
    EXPECT_EQ(f.Handle(), h);
    EXPECT_EQ(f.Orientation(), 900);
    EXPECT_EQ(f.Name(), "Arial");
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
    EXPECT_EQ(f.Color(), clRed);

    // The adopted description is what gets drawn: the text runs upwards.
    TBitmap bmp(100, 200);
    TCanvas& c = bmp.Canvas();
    c.Font().Assign(f);
    c.Brush().SetStyle(bsClear);
    const int32_t w = c.TextWidth("Upwards"), hh = c.TextHeight("Upwards");
    c.TextOut(40, 150, "Upwards");
    for (int32_t y = 0; y < bmp.Height(); ++y)
        for (int32_t x = 0; x < bmp.Width(); ++x)
            if (bmp.ScanLine(y)[x] != kWhite) {
                EXPECT_TRUE(InRotatedBox(x, y, 40, 150, w, hh, 900, 1.0)) << x << "," << y;
            }

    // A property change replaces the adopted handle by the properties' own.
    f.SetSize(12);
    ASSERT_TRUE(GetObject(f.Handle(), lf));
    EXPECT_NE(f.Handle(), h);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfEscapement, 900);
    f.SetHandle(nullptr); // an empty handle keeps the properties
    EXPECT_EQ(f.Size(), 12);
    EXPECT_FALSE(GetObject(HFONT{}, lf));
}

TEST(FontHandle, FaceNamesInUtf16) {
    TFont f;
    TLogFont lf;
    // Non-ASCII and a character beyond the BMP survive the trip.
    f.SetName("Gr\xC3\xB6\xC3\x9F"
              "e \xF0\x9F\x97\xBA");
    ASSERT_TRUE(GetObject(f.Handle(), lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Gr\u00F6\u00DFe \U0001F5FA");
    TFont g;
    g.SetHandle(f.Handle());
    EXPECT_EQ(g.Name(), f.Name());
    // Long names are cut to 31 units, leaving the terminator.
    f.SetName(std::string(40, 'x'));
    ASSERT_TRUE(GetObject(f.Handle(), lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName).size(), 31u);
    // A description whose name fills all 32 units is read without overrun.
    for (char16_t& ch : lf.lfFaceName)
        ch = u'y';
    g.SetHandle(CreateFontIndirect(lf));
    EXPECT_EQ(g.Name(), std::string(32, 'y'));
    // An unknown face still draws, in the fallback face.
    TBitmap bmp(50, 20);
    bmp.Canvas().Font().Assign(g);
    EXPECT_GT(bmp.Canvas().TextWidth("abc"), 0);
}
