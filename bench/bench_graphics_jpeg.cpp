// JPEG decoding into a TBitmap against TurboJPEG decoding into a plain buffer
// (the same library, flags and pixel layout): the difference is what our
// wrapper adds. The picture is the map-like sample of SampleJpeg.h.
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"
#include "SampleJpeg.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <vector>

namespace {

using namespace cartaris;
using bench::kSampleH;
using bench::kSampleW;
using bench::SampleJpeg;

void JpegDecode_cartaris(benchmark::State& state) {
    TMemoryStream m;
    m.WriteBuffer(SampleJpeg().data(), static_cast<int64_t>(SampleJpeg().size()));
    TBitmap bmp;
    for (auto _ : state) {
        m.SetPosition(0);
        ReadJpeg(m, bmp);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kSampleW * kSampleH);
}
BENCHMARK(JpegDecode_cartaris)->Name("JpegDecode/cartaris")->Unit(benchmark::kMillisecond);

void JpegDecode_turbojpeg(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = SampleJpeg();
    std::vector<uint8_t> px(std::size_t(kSampleW) * kSampleH * 4);
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), px.data(),
                          kSampleW, kSampleW * 4, kSampleH, TJPF_BGRX, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(tj));
        benchmark::DoNotOptimize(px.data());
    }
    tjDestroy(tj);
    state.SetItemsProcessed(state.iterations() * kSampleW * kSampleH);
}
BENCHMARK(JpegDecode_turbojpeg)->Name("JpegDecode/turbojpeg")->Unit(benchmark::kMillisecond);

} // namespace
