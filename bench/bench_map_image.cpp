// Loading a map image: TGeoMap::SetMapImgName on a 2000 x 1500 JPEG file
// against the least a program can do with TurboJPEG alone: read the file and
// decode it into a pixel buffer (the buffers and the decoder handle kept
// between loads). Both read the same file in a temporary folder; after the
// first round it comes from the page cache. Named <case>/<implementation>.
#include "Nrv_gmcontrol.h"
#include "SampleJpeg.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace cartaris;

// The sample JPEG as a file, removed at exit.
const std::string& SampleFile() {
    static const testing::TempDir dir;
    static const std::string path = [] {
        const std::vector<uint8_t>& jpeg = bench::SampleJpeg();
        const std::string p = dir / "map.jpg";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return p;
    }();
    return path;
}

void MapImageLoad_cartaris(benchmark::State& state) {
    const std::string& path = SampleFile();
    TGeoMap map(nullptr);
    map.SetMapImgName(path); // a control that shows a map already
    for (auto _ : state) {
        map.SetMapImgName(path);
        benchmark::DoNotOptimize(map.MapBitmap().Bits());
    }
    if (map.MapImgWidth() != bench::kSampleW || map.MapImgHeight() != bench::kSampleH)
        state.SkipWithError("the image was not loaded");
    state.SetItemsProcessed(state.iterations() * bench::kSampleW * bench::kSampleH);
}

void MapImageLoad_turbojpeg(benchmark::State& state) {
    const std::string& path = SampleFile();
    std::vector<uint8_t> file, px;
    tjhandle tj = tjInitDecompress();
    auto load = [&]() -> const char* {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return "cannot open the sample file";
        std::fseek(f, 0, SEEK_END);
        file.resize(std::size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        const std::size_t got = std::fread(file.data(), 1, file.size(), f);
        std::fclose(f);
        int w = 0, h = 0, subsamp = 0, cs = 0;
        if (got != file.size() ||
            tjDecompressHeader3(tj, file.data(), static_cast<unsigned long>(file.size()), &w, &h,
                                &subsamp, &cs) != 0)
            return "cannot read the sample file";
        px.resize(std::size_t(w) * std::size_t(h) * 4);
        if (tjDecompress2(tj, file.data(), static_cast<unsigned long>(file.size()), px.data(), w,
                          w * 4, h, TJPF_BGRX, 0) != 0)
            return "cannot decode the sample file";
        return nullptr;
    };
    const char* error = load(); // the buffers exist, as the control's bitmap does
    for (auto _ : state) {
        if (error != nullptr)
            break;
        error = load();
        benchmark::DoNotOptimize(px.data());
    }
    if (error != nullptr)
        state.SkipWithError(error);
    tjDestroy(tj);
    state.SetItemsProcessed(state.iterations() * bench::kSampleW * bench::kSampleH);
}

BENCHMARK(MapImageLoad_cartaris)->Name("MapImageLoad/cartaris")->Unit(benchmark::kMillisecond);
BENCHMARK(MapImageLoad_turbojpeg)->Name("MapImageLoad/turbojpeg")->Unit(benchmark::kMillisecond);

} // namespace
