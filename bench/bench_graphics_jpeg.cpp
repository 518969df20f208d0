// JPEG decoding into a TBitmap against TurboJPEG decoding into a plain buffer
// (the same library, flags and pixel layout): the difference is what our
// wrapper adds. The picture is a 2000 x 1500 map-like image, 4:2:0 at quality
// 90 as scanners and cameras write them.
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using namespace cartaris;

constexpr int kW = 2000, kH = 1500;

// Smooth shading, grain and a grid of thin dark lines, encoded once.
const std::vector<uint8_t>& SampleJpeg() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> px(std::size_t(kW) * kH * 4);
        std::mt19937 rng(42);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &px[(std::size_t(y) * kW + x) * 4];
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
        if (tjCompress2(tj, px.data(), kW, kW * 4, kH, TJPF_BGRX, &out, &size, TJSAMP_420, 90, 0) !=
            0)
            throw std::runtime_error(tjGetErrorStr2(tj));
        std::vector<uint8_t> jpeg(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return jpeg;
    }();
    return data;
}

void JpegDecode_cartaris(benchmark::State& state) {
    TMemoryStream m;
    m.WriteBuffer(SampleJpeg().data(), static_cast<int64_t>(SampleJpeg().size()));
    TBitmap bmp;
    for (auto _ : state) {
        m.SetPosition(0);
        ReadJpeg(m, bmp);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(JpegDecode_cartaris)->Name("JpegDecode/cartaris")->Unit(benchmark::kMillisecond);

void JpegDecode_turbojpeg(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = SampleJpeg();
    std::vector<uint8_t> px(std::size_t(kW) * kH * 4);
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), px.data(), kW,
                          kW * 4, kH, TJPF_BGRX, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(tj));
        benchmark::DoNotOptimize(px.data());
    }
    tjDestroy(tj);
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(JpegDecode_turbojpeg)->Name("JpegDecode/turbojpeg")->Unit(benchmark::kMillisecond);

} // namespace
