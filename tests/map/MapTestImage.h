// A synthetic map image for the composition tests.
#pragma once

#include "Plt_graphics.h"

#include <cstdint>
#include <memory>

namespace cartaris {

// A smooth picture with a dark grid every 50 pixels: every pixel tells where
// it came from.
inline std::unique_ptr<TBitmap> TestImage(int32_t W, int32_t H) {
    auto bmp = std::make_unique<TBitmap>(W, H);
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* row = bmp->ScanLine(y);
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t r = x * 255 / W, g = y * 255 / H, b = (x + y) % 2 ? 200 : 120;
            row[x] = x % 50 == 0 || y % 50 == 0 ? 0xFF202020u : 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return bmp;
}

} // namespace cartaris
