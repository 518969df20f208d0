// The stretch copy against the peers that scale pictures for a living: pixman
// (nearest for COLORONCOLOR; a box-by-box separable convolution, which is area
// averaging, and its bilinear GOOD filter for HALFTONE) and stb_image_resize
// (box filter; it has no nearest mode, so no COLORONCOLOR cases). The cases and
// the source picture are those of bench_graphics_stretch.cpp, so the names
// pair in the table. Each peer writes into the same kind of buffer we do; the
// counter max_diff is its largest channel difference from our result.
#include "Plt_graphics.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

// Static, so its entry points stay in this file; those we do not call are unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

using namespace cartaris;

constexpr int32_t SrcW = 2000, SrcH = 1500;

// The same picture as the stretch benchmark's (same generator and seed).
const TBitmap& Source() {
    static TBitmap bmp(SrcW, SrcH);
    static const bool filled = [] {
        std::mt19937 rng(1);
        for (int y = 0; y < SrcH; ++y) {
            uint32_t* row = bmp.ScanLine(y);
            for (int x = 0; x < SrcW; ++x)
                row[x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                         uint32_t((y * 5) & 0xFF) << 8 | (rng() & 0x3F);
        }
        return true;
    }();
    (void)filled;
    return bmp;
}

struct Case {
    int32_t Mode;
    TRect Src; // within the 2000 x 1500 source
    int32_t Dw, Dh;
};

// The first pixel of the source rectangle; peers see the rectangle as a
// picture of its own with the source's row stride, so none reads past it.
const uint32_t* SourceOrigin(const Case& c) {
    return Source().Bits() + std::ptrdiff_t(c.Src.Top) * SrcW + c.Src.Left;
}

// Largest difference of any colour channel between the peer's result and ours.
int MaxDiffFromOurs(const TBitmap& peer, const Case& c) {
    TBitmap ours(c.Dw, c.Dh);
    StretchBlt(ours, Rect(0, 0, c.Dw, c.Dh), Source(), c.Src, c.Mode);
    int worst = 0;
    const std::size_t n = std::size_t(c.Dw) * std::size_t(c.Dh);
    for (std::size_t i = 0; i < n; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int(ours.Bits()[i] >> shift & 0xFF);
            const int b = int(peer.Bits()[i] >> shift & 0xFF);
            worst = std::max(worst, a > b ? a - b : b - a);
        }
    return worst;
}

enum PixmanFilter : uint8_t { pxNearest, pxBox, pxGood };

void Stretch_pixman(benchmark::State& state, Case c, PixmanFilter filter) {
    const int32_t sw = c.Src.Width(), sh = c.Src.Height();
    TBitmap dst(c.Dw, c.Dh);
    // pixman never writes its source; its API just takes no const pointer.
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, sw, sh, const_cast<uint32_t*>(SourceOrigin(c)), SrcW * 4);
    pixman_image_t* out =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, c.Dw, c.Dh, dst.Bits(), c.Dw * 4);
    if (!src || !out)
        throw std::runtime_error("pixman_image_create_bits failed");

    // The transform maps destination to source coordinates.
    const double sx = double(sw) / c.Dw, sy = double(sh) / c.Dh;
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    // pixman's nearest gives a centre on a pixel border to the left pixel,
    // ours to the right one; nudging by its smallest step picks the same pixels.
    if (filter == pxNearest)
        t.matrix[0][2] = t.matrix[1][2] = pixman_fixed_e;
    pixman_image_set_transform(src, &t);
    // Filters reaching past the border take the edge pixel, as ours does.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    if (filter == pxBox) {
        // Box reconstruction sampled by a box of the destination pixel's size:
        // each destination pixel is the mean of the source area it covers.
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        std::free(params);
    } else {
        pixman_image_set_filter(
            src, filter == pxNearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_GOOD, nullptr, 0);
    }

    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, out, 0, 0, 0, 0, 0, 0, c.Dw, c.Dh);
        benchmark::DoNotOptimize(dst.Bits());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(out);
    pixman_image_unref(src);
    state.counters["max_diff"] = MaxDiffFromOurs(dst, c);
}

void Stretch_stb(benchmark::State& state, Case c) {
    TBitmap dst(c.Dw, c.Dh);
    const auto* in = reinterpret_cast<const unsigned char*>(SourceOrigin(c));
    auto* out = reinterpret_cast<unsigned char*>(dst.Bits());
    for (auto _ : state) {
        // Alpha is constant, so no channel is treated as alpha; linear
        // colour space, as ours averages the stored values.
        const int ok =
            stbir_resize_uint8_generic(in, c.Src.Width(), c.Src.Height(), SrcW * 4, out, c.Dw, c.Dh,
                                       c.Dw * 4, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                       STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
        if (!ok)
            throw std::runtime_error("stbir_resize_uint8_generic failed");
        benchmark::DoNotOptimize(dst.Bits());
        benchmark::ClobberMemory();
    }
    state.counters["max_diff"] = MaxDiffFromOurs(dst, c);
}

// A 1920 x 1080 view at 4x zoom shows 480 x 270 source pixels.
const TRect Zoom4 = Rect(700, 500, 700 + 480, 500 + 270);
const TRect Whole = Rect(0, 0, SrcW, SrcH);

#define CARTARIS_PEER_CASE(Id, Func, Impl, ...)                                                    \
    BENCHMARK_CAPTURE(Func, Id##_##Impl, __VA_ARGS__)                                              \
        ->Name("Stretch" #Id "/" #Impl)                                                            \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();

#define CARTARIS_COLORONCOLOR_PEERS(Id, ...)                                                       \
    CARTARIS_PEER_CASE(Id, Stretch_pixman, pixman, Case{COLORONCOLOR, __VA_ARGS__}, pxNearest)

#define CARTARIS_HALFTONE_PEERS(Id, ...)                                                           \
    CARTARIS_PEER_CASE(Id, Stretch_pixman, pixman, Case{HALFTONE, __VA_ARGS__}, pxBox)             \
    CARTARIS_PEER_CASE(Id, Stretch_pixman, pixman_good, Case{HALFTONE, __VA_ARGS__}, pxGood)       \
    CARTARIS_PEER_CASE(Id, Stretch_stb, stb, Case{HALFTONE, __VA_ARGS__})

CARTARIS_COLORONCOLOR_PEERS(ColorOnColor_1920x1080, Whole, 1920, 1080)
CARTARIS_COLORONCOLOR_PEERS(ColorOnColor_960x540, Whole, 960, 540)
CARTARIS_HALFTONE_PEERS(Halftone_960x540, Whole, 960, 540)
CARTARIS_COLORONCOLOR_PEERS(ColorOnColor_1000x750, Whole, 1000, 750)
CARTARIS_COLORONCOLOR_PEERS(ColorOnColor_500x375, Whole, 500, 375)
CARTARIS_COLORONCOLOR_PEERS(ColorOnColor_Zoom4_1920x1080, Zoom4, 1920, 1080)
CARTARIS_HALFTONE_PEERS(Halftone_1000x750, Whole, 1000, 750)
CARTARIS_HALFTONE_PEERS(Halftone_500x375, Whole, 500, 375)
CARTARIS_HALFTONE_PEERS(Halftone_Zoom4_1920x1080, Zoom4, 1920, 1080)
CARTARIS_HALFTONE_PEERS(Halftone_1333x1000, Whole, 1333, 1000)
CARTARIS_HALFTONE_PEERS(Halftone_Zoom2_5_1920x1080, Rect(700, 500, 700 + 768, 500 + 432), 1920,
                        1080)

} // namespace
