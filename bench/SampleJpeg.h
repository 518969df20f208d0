// The benchmarks' JPEG: a 2000 x 1500 map-like picture (smooth shading,
// grain and a grid of thin dark lines), 4:2:0 at quality 90 as scanners and
// cameras write them, encoded once with TurboJPEG.
#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace cartaris::bench {

inline constexpr int kSampleW = 2000, kSampleH = 1500;

inline const std::vector<uint8_t>& SampleJpeg() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> px(std::size_t(kSampleW) * kSampleH * 4);
        std::mt19937 rng(42);
        for (int y = 0; y < kSampleH; ++y)
            for (int x = 0; x < kSampleW; ++x) {
                uint8_t* p = &px[(std::size_t(y) * kSampleW + x) * 4];
                const int grain = static_cast<int>(rng() % 17) - 8;
                const bool line = x % 97 == 0 || y % 83 == 0;
                const double s = 0.5 + 0.5 * std::sin(x * 0.004) * std::cos(y * 0.005);
                p[0] =
                    static_cast<uint8_t>(std::clamp(line ? 40 : int(120 + 90 * s) + grain, 0, 255));
                p[1] =
                    static_cast<uint8_t>(std::clamp(line ? 40 : int(170 + 60 * s) + grain, 0, 255));
                p[2] =
                    static_cast<uint8_t>(std::clamp(line ? 60 : int(200 - 80 * s) + grain, 0, 255));
                p[3] = 0xFF;
            }
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(tj, px.data(), kSampleW, kSampleW * 4, kSampleH, TJPF_BGRX, &out, &size,
                        TJSAMP_420, 90, 0) != 0)
            throw std::runtime_error(tjGetErrorStr2(tj));
        std::vector<uint8_t> jpeg(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return jpeg;
    }();
    return data;
}

} // namespace cartaris::bench
