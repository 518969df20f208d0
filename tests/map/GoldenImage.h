// Golden pictures of the map control: comparison of a composed view with a
// PNG in tests/fixtures/map/render/. Run the tests with
// CARTARIS_UPDATE_GOLDEN=1 to write the pictures anew, then look at them.
#pragma once

#include "Plt_graphics.h"
#include "Plt_imagefiles.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cartaris::golden {

/// The pixels of a PNG file as opaque 0xAARRGGBB values; empty (W and H
/// untouched) when the file cannot be read.
inline std::vector<uint32_t> ReadPng(const std::string& File, int32_t& W, int32_t& H) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, File.c_str()))
        return {};
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> px(static_cast<std::size_t>(img.width) * img.height);
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr))
        return {};
    W = static_cast<int32_t>(img.width);
    H = static_cast<int32_t>(img.height);
    for (uint32_t& p : px)
        p |= 0xFF000000u;
    return px;
}

/// Pixels of a W-wide picture that text touches, row by row.
struct TTextMask {
    int32_t Width = 0, Height = 0;
    std::vector<bool> Bits;

    TTextMask(int32_t W, int32_t H)
        : Width(W), Height(H), Bits(static_cast<std::size_t>(W) * H, false) {}
    bool At(int32_t X, int32_t Y) const { return Bits[static_cast<std::size_t>(Y) * Width + X]; }
    /// Marks the rectangle R, one pixel around it included, within the picture.
    void Add(const TRect& R) {
        for (int32_t y = std::max(0, R.Top - 1); y <= std::min(Height - 1, R.Bottom); ++y)
            for (int32_t x = std::max(0, R.Left - 1); x <= std::min(Width - 1, R.Right); ++x)
                Bits[static_cast<std::size_t>(y) * Width + x] = true;
    }
};

/// The text of Actual: where it differs from Plain, the same scene drawn
/// without text.
inline TTextMask TextOf(const TBitmap& Actual, const TBitmap& Plain) {
    TTextMask m(Actual.Width(), Actual.Height());
    for (int32_t y = 0; y < m.Height; ++y)
        for (int32_t x = 0; x < m.Width; ++x)
            if (Actual.ScanLine(y)[x] != Plain.ScanLine(y)[x])
                m.Add(TRect{x, y, x + 1, y + 1});
    return m;
}

inline int ChannelDiff(uint32_t A, uint32_t B) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)));
    return d;
}

/// Compares Actual with the golden picture Name. Text pixels may differ as
/// font rendering does; every other pixel must be exact. On failure the
/// actual picture and a difference picture (red: wrong, yellow: text beyond
/// the tolerance) are written into the test's folder.
inline void ExpectGolden(const std::string& Name, const TBitmap& Actual, const TTextMask& Text) {
    const std::string golden = std::string(CARTARIS_FIXTURES) + "/map/render/" + Name + ".png";
    if (std::getenv("CARTARIS_UPDATE_GOLDEN")) {
        SavePngToFile(golden, Actual, 9);
        return;
    }
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> want = ReadPng(golden, w, h);
    ASSERT_EQ(w, Actual.Width()) << golden;
    ASSERT_EQ(h, Actual.Height()) << golden;
    ASSERT_EQ(w, Text.Width) << golden;
    ASSERT_EQ(h, Text.Height) << golden;
    TBitmap diff(w, h);
    int wrong = 0, textPixels = 0, textOff = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t got = Actual.ScanLine(y)[x];
            const uint32_t expected = want[static_cast<std::size_t>(y) * w + x];
            uint32_t mark = 0xFF000000u;
            if (Text.At(x, y)) {
                ++textPixels;
                if (ChannelDiff(got, expected) > 64) {
                    ++textOff;
                    mark = 0xFFFFFF00u;
                }
            } else if (got != expected) {
                ++wrong;
                mark = 0xFFFF0000u;
            }
            diff.ScanLine(y)[x] = mark;
        }
    const bool ok = wrong == 0 && textOff <= std::max(12, textPixels / 20);
    EXPECT_TRUE(ok) << Name << ": " << wrong << " pixels differ outside text, " << textOff << " of "
                    << textPixels << " text pixels";
    if (!ok) {
        SavePngToFile(Name + ".actual.png", Actual);
        SavePngToFile(Name + ".diff.png", diff);
    }
}

/// ExpectGolden with the text found by the scene's text-free twin Plain.
inline void ExpectGolden(const std::string& Name, const TBitmap& Actual, const TBitmap& Plain) {
    ExpectGolden(Name, Actual, TextOf(Actual, Plain));
}

} // namespace cartaris::golden
