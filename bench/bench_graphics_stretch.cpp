// The stretch copy against the machine's memory bandwidth. Each case also
// runs "<case>/memcpy", a copy of the larger of the two streams the stretch
// must move: for a reduction, a memcpy of the rows it reads (each source row
// the stretch reads, row by row from the same picture; for HALFTONE, which
// reads every row, the whole source); for a magnification, a memcpy of the
// destination's size. No stretch can be faster than copying its larger side.
// The counter x_bound is our time as a multiple of one contiguous memcpy of
// as many bytes at the rate of a 64 MiB copy (beyond the caches), which
// leaves out the cost of jumping between rows.
#include "Plt_graphics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace cartaris;

// A map-like picture: smooth areas, edges and noise, so nothing is trivially uniform.
const TBitmap& Source() {
    static TBitmap bmp(2000, 1500);
    static const bool filled = [] {
        std::mt19937 rng(1);
        for (int y = 0; y < 1500; ++y) {
            uint32_t* row = bmp.ScanLine(y);
            for (int x = 0; x < 2000; ++x)
                row[x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                         uint32_t((y * 5) & 0xFF) << 8 | (rng() & 0x3F);
        }
        return true;
    }();
    (void)filled;
    return bmp;
}

// Bytes touched per second by memcpy of large buffers (read + write), best of a few runs.
double MemcpyBytesPerSecond() {
    static const double rate = [] {
        const std::size_t n = std::size_t(64) << 20;
        std::vector<char> a(n, 1), b(n, 2);
        double best = 1e30;
        for (int k = 0; k < 8; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            std::memcpy(b.data(), a.data(), n);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::min(best, s);
        }
        return 2.0 * double(n) / best;
    }();
    return rate;
}

struct Case {
    int32_t Mode;
    TRect Src; // within the 2000 x 1500 source
    int32_t Dw, Dh;
};

// The source rows the stretch reads: every row for HALFTONE, the row under
// each destination row's centre for COLORONCOLOR.
std::vector<int32_t> RowsRead(const Case& c) {
    std::vector<int32_t> rows;
    const int64_t sh = c.Src.Height(), n = c.Mode == HALFTONE ? sh : c.Dh;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t y = c.Mode == HALFTONE ? i : (2 * i + 1) * sh / (2 * int64_t{c.Dh});
        if (rows.empty() || rows.back() != c.Src.Top + y)
            rows.push_back(int32_t(c.Src.Top + y));
    }
    return rows;
}

// Source rows read times the source width (all cache lines of a read row are
// touched at these steps).
double BytesRead(const Case& c) {
    return 4.0 * double(RowsRead(c).size()) * c.Src.Width();
}
double BytesWritten(const Case& c) {
    return 4.0 * double(c.Dw) * c.Dh;
}
// The size of the bounding memcpy.
std::size_t BoundBytes(const Case& c) {
    return std::size_t(std::max(BytesRead(c), BytesWritten(c)));
}

void Stretch_cartaris(benchmark::State& state, Case c) {
    const TBitmap& src = Source();
    TBitmap dst(c.Dw, c.Dh);
    for (auto _ : state) {
        StretchBlt(dst, Rect(0, 0, c.Dw, c.Dh), src, c.Src, c.Mode);
        benchmark::DoNotOptimize(dst.Bits());
        benchmark::ClobberMemory();
    }
    // A memcpy of n bytes touches 2n.
    const double boundSeconds = 2.0 * double(BoundBytes(c)) / MemcpyBytesPerSecond();
    // elapsed / (bound * iterations): the multiple of the contiguous copy.
    state.counters["x_bound"] =
        benchmark::Counter(boundSeconds * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(BytesRead(c) + BytesWritten(c)) * state.iterations());
}

void Stretch_memcpy(benchmark::State& state, Case c) {
    const std::size_t n = BoundBytes(c);
    if (BytesRead(c) >= BytesWritten(c)) {
        const std::vector<int32_t> rows = RowsRead(c);
        const std::size_t w = std::size_t(c.Src.Width());
        std::vector<uint32_t> out(rows.size() * w);
        for (auto _ : state) {
            for (std::size_t k = 0; k < rows.size(); ++k)
                std::memcpy(out.data() + k * w, Source().ScanLine(rows[k]) + c.Src.Left, w * 4);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    } else {
        std::vector<char> a(n, 1), b(n, 2);
        for (auto _ : state) {
            std::memcpy(b.data(), a.data(), n);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(2 * n) * state.iterations());
}

// A 1920 x 1080 view at 4x zoom shows 480 x 270 source pixels.
const TRect Zoom4 = Rect(700, 500, 700 + 480, 500 + 270);

#define CARTARIS_STRETCH_CASE(Id, ...)                                                             \
    BENCHMARK_CAPTURE(Stretch_cartaris, Id, Case{__VA_ARGS__})                                     \
        ->Name("Stretch" #Id "/cartaris")                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(Stretch_memcpy, Id, Case{__VA_ARGS__})                                       \
        ->Name("Stretch" #Id "/memcpy")                                                            \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();

// The map's zoomed views at magnifications from 1/2 to 1 (a 1920 x 1080 and
// a 960 x 540 view of a whole 2000 x 1500 map).
CARTARIS_STRETCH_CASE(ColorOnColor_1920x1080, COLORONCOLOR, Rect(0, 0, 2000, 1500), 1920, 1080)
CARTARIS_STRETCH_CASE(ColorOnColor_960x540, COLORONCOLOR, Rect(0, 0, 2000, 1500), 960, 540)
CARTARIS_STRETCH_CASE(Halftone_960x540, HALFTONE, Rect(0, 0, 2000, 1500), 960, 540)
CARTARIS_STRETCH_CASE(ColorOnColor_1000x750, COLORONCOLOR, Rect(0, 0, 2000, 1500), 1000, 750)
CARTARIS_STRETCH_CASE(ColorOnColor_500x375, COLORONCOLOR, Rect(0, 0, 2000, 1500), 500, 375)
CARTARIS_STRETCH_CASE(ColorOnColor_Zoom4_1920x1080, COLORONCOLOR, Zoom4, 1920, 1080)
CARTARIS_STRETCH_CASE(Halftone_1000x750, HALFTONE, Rect(0, 0, 2000, 1500), 1000, 750)
CARTARIS_STRETCH_CASE(Halftone_500x375, HALFTONE, Rect(0, 0, 2000, 1500), 500, 375)
CARTARIS_STRETCH_CASE(Halftone_Zoom4_1920x1080, HALFTONE, Zoom4, 1920, 1080)
// Not whole factors: every row and column straddles.
CARTARIS_STRETCH_CASE(Halftone_1333x1000, HALFTONE, Rect(0, 0, 2000, 1500), 1333, 1000)
CARTARIS_STRETCH_CASE(Halftone_Zoom2_5_1920x1080, HALFTONE, Rect(700, 500, 700 + 768, 500 + 432),
                      1920, 1080)

} // namespace
