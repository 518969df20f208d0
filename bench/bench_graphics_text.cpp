// Map captions: 10-character texts at 8 pt written onto a map-sized bitmap,
// horizontal and rotated, with the glyph cache warm. There is no peer; the
// figures are absolute rates (items_per_second = captions per second).
#include "Plt_font.h"
#include "Plt_graphics.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using namespace cartaris;

constexpr int32_t kW = 1024, kH = 768;

// 64 captions of 10 characters, like landmark names.
const std::array<std::string, 64>& Captions() {
    static const auto list = [] {
        std::array<std::string, 64> a;
        const char* stems[] = {"Hilltop ", "Bridge  ", "Chapel  ", "Well    ",
                               "Summit  ", "Ferry   ", "Mill    ", "Quarry  "};
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = stems[i % 8] + std::to_string(10 + i);
        return a;
    }();
    return list;
}

void SetupFont(TCanvas& c, int32_t orientation) {
    c.Font().SetName("Arial");
    c.Font().SetSize(8);
    c.Font().SetColor(clBlack);
    c.Font().SetOrientation(orientation);
}

// Writes captions on a grid of anchors; the first pass (not timed) warms the cache.
void RunCaptions(benchmark::State& state, int32_t orientation, bool opaque) {
    TBitmap bmp(kW, kH);
    TCanvas& c = bmp.Canvas();
    SetupFont(c, orientation);
    c.Brush().SetColor(clYellow);
    c.Brush().SetStyle(opaque ? bsSolid : bsClear);
    const auto& caps = Captions();
    for (int i = 0; i < 4096; ++i)
        c.TextOut(100 + (i * 37) % 800, 100 + (i * 53) % 560, caps[i % caps.size()]);
    std::size_t i = 0;
    for (auto _ : state) {
        c.TextOut(100 + static_cast<int32_t>(i * 37 % 800),
                  100 + static_cast<int32_t>(i * 53 % 560), caps[i % caps.size()]);
        ++i;
    }
    benchmark::DoNotOptimize(bmp.Bits());
    state.SetItemsProcessed(state.iterations());
    const auto s = detail::GlyphCacheStats();
    state.counters["hit_rate"] =
        static_cast<double>(s.Hits) / static_cast<double>(s.Hits + s.Misses + 1);
}

void Captions_cartaris(benchmark::State& state) {
    RunCaptions(state, 0, false);
}
BENCHMARK(Captions_cartaris)->Name("Captions/cartaris");

void CaptionsRotated_cartaris(benchmark::State& state) {
    RunCaptions(state, 300, false);
}
BENCHMARK(CaptionsRotated_cartaris)->Name("CaptionsRotated/cartaris");

void CaptionsOpaque_cartaris(benchmark::State& state) {
    RunCaptions(state, 0, true);
}
BENCHMARK(CaptionsOpaque_cartaris)->Name("CaptionsOpaque/cartaris");

// The map's caption path: every caption sets colour, size, style and name,
// and rotated ones go through the font's logical description, then measure
// and write the text.
void CaptionsMapPath_cartaris(benchmark::State& state) {
    TBitmap bmp(kW, kH);
    TCanvas& c = bmp.Canvas();
    const auto& caps = Captions();
    std::size_t i = 0;
    for (auto _ : state) {
        const int32_t direction = (i & 1) ? 30 : 0;
        c.Brush().SetStyle(bsClear);
        c.Font().SetColor(clBlack);
        c.Font().SetSize(8);
        c.Font().SetStyle({});
        c.Font().SetName("Arial");
        c.Font().SetOrientation(0);
        if (direction != 0) {
            TLogFont lf;
            GetObject(c.Font().Handle(), lf);
            lf.lfEscapement = lf.lfOrientation = direction * 10;
            lf.lfQuality = 4;
            c.Font().SetHandle(CreateFontIndirect(lf));
        }
        const std::string& text = caps[i % caps.size()];
        const int32_t hw = c.TextWidth(text) / 2, hh = c.TextHeight(text) / 2;
        c.TextOut(100 + static_cast<int32_t>(i * 37 % 800) - hw,
                  100 + static_cast<int32_t>(i * 53 % 560) - hh, text);
        ++i;
    }
    benchmark::DoNotOptimize(bmp.Bits());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CaptionsMapPath_cartaris)->Name("CaptionsMapPath/cartaris");

} // namespace
