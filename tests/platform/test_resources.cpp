// Pictures looked up by name in a module of compiled-in resources.
#include "Plt_graphics.h"
#include "Plt_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cartaris {

namespace {

constexpr uint32_t kBitmapPalette[] = {0xFF0000FFu, 0x80FF0000u}; // alpha ignored for bitmaps
constexpr uint8_t kBitmapPixels[] = {0, 1, 1, 0, 0, 1};           // 3 x 2
constexpr uint32_t kCursorPalette[] = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu};
constexpr uint8_t kCursorPixels[] = {0, 1, 2, 1}; // 2 x 2
constexpr uint8_t kBadIndex[] = {0, 5, 0, 0};

constexpr TResourceEntry kModule[] = {
    {"BLOCK", rkBitmap, 3, 2, {}, kBitmapPalette, kBitmapPixels},
    {"ARROW", rkCursor, 2, 2, {1, 0}, kCursorPalette, kCursorPixels},
    {"SHORT", rkBitmap, 3, 3, {}, kBitmapPalette, kBitmapPixels},
    {"BADINDEX", rkCursor, 2, 2, {0, 0}, kCursorPalette, kBadIndex},
    {"BADHOTSPOT", rkCursor, 2, 2, {2, 0}, kCursorPalette, kCursorPixels},
};

TEST(Resources, BitmapByNameWithItsPaletteAndDepth) {
    TBitmap bmp(7, 7);
    LoadBitmapResource(kModule, "block", bmp); // names compare without case
    ASSERT_EQ(bmp.Width(), 3);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.PixelFormat(), pf8bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0xFF0000FFu);
    EXPECT_EQ(bmp.ScanLine(0)[1], 0xFFFF0000u);
    EXPECT_EQ(bmp.ScanLine(1)[2], 0xFFFF0000u);
}

TEST(Resources, CursorByNameWithItsHotSpotAndTransparency) {
    const THostCursor c = LoadCursorResource(kModule, "Arrow");
    EXPECT_EQ(c.HotSpot, Point(1, 0));
    EXPECT_EQ(c.Image.Width, 2);
    EXPECT_EQ(c.Image.Height, 2);
    EXPECT_EQ(c.Image.Pixels,
              (std::vector<uint32_t>{0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}));
}

TEST(Resources, MissingAndMalformedEntriesFailClearly) {
    TBitmap bmp(7, 7);
    try {
        LoadBitmapResource(kModule, "NOSUCH", bmp);
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOSUCH not found");
    }
    EXPECT_THROW(LoadBitmapResource(kModule, "ARROW", bmp), EResNotFound); // not a bitmap
    EXPECT_THROW(LoadCursorResource(kModule, "BLOCK"), EResNotFound);      // not a cursor
    EXPECT_THROW(LoadCursorResource({}, "ARROW"), EResNotFound);
    EXPECT_THROW(LoadBitmapResource(kModule, "SHORT", bmp), std::invalid_argument);
    EXPECT_THROW(LoadCursorResource(kModule, "BADINDEX"), std::invalid_argument);
    EXPECT_THROW(LoadCursorResource(kModule, "BADHOTSPOT"), std::invalid_argument);
    EXPECT_EQ(bmp.Width(), 7); // unchanged by the failures
}

} // namespace

} // namespace cartaris
