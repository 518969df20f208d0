// The package's cursors and glyphs as the atlas takes them.
#include "Cartaris_resources.h"

#include "Plt_graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cartaris {

namespace {

TEST(PackageResources, CursorsAreMonochromeWithTheirHotSpots) {
    struct Case {
        const char* Name;
        TPoint HotSpot;
    };
    for (const Case& c : {Case{"CURGEOZOOM", {6, 6}}, Case{"CURGEOHAND", {0, 0}}}) {
        const THostCursor cur = LoadCursorResource(PackageResources(), c.Name);
        EXPECT_EQ(cur.Image.Width, 32) << c.Name;
        EXPECT_EQ(cur.Image.Height, 32) << c.Name;
        EXPECT_EQ(cur.HotSpot, c.HotSpot) << c.Name;
        const std::set<uint32_t> colours(cur.Image.Pixels.begin(), cur.Image.Pixels.end());
        EXPECT_EQ(colours, (std::set<uint32_t>{0x00000000u, 0xFF000000u, 0xFFFFFFFFu})) << c.Name;
    }
    // The zoom cursor points with the centre of its lens.
    const THostCursor zoom = LoadCursorResource(PackageResources(), "CURGEOZOOM");
    EXPECT_EQ(zoom.Image.Pixels[6 * 32 + 6], 0xFF000000u);
}

TEST(PackageResources, GlyphsHoldANormalAndADisabledHalf) {
    for (const char* name : {"POINTR", "ZOOMIN", "ZOOM11"}) {
        TBitmap bmp;
        LoadBitmapResource(PackageResources(), name, bmp);
        ASSERT_EQ(bmp.Width(), 40) << name;
        ASSERT_EQ(bmp.Height(), 20) << name;
        EXPECT_EQ(bmp.PixelFormat(), pf8bit) << name;
        // The bottom-left pixel of each half is the transparent colour, and
        // the disabled half is drawn in greys only.
        const uint32_t key = bmp.ScanLine(19)[0];
        EXPECT_EQ(bmp.ScanLine(19)[20], key) << name;
        std::set<uint32_t> normal, disabled;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                (x < 20 ? normal : disabled).insert(bmp.ScanLine(y)[x]);
        disabled.erase(key);
        EXPECT_EQ(disabled, (std::set<uint32_t>{0xFF808080u, 0xFFFFFFFFu})) << name;
        EXPECT_GT(normal.size(), 2u) << name;
    }
}

TEST(PackageResources, UnknownNamesFail) {
    TBitmap bmp;
    EXPECT_THROW(LoadBitmapResource(PackageResources(), "ZOOMOUT", bmp), EResNotFound);
    EXPECT_THROW(LoadCursorResource(PackageResources(), "POINTR"), EResNotFound);
}

} // namespace

} // namespace cartaris
