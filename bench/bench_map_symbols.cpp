// Landmark symbols per second, every element at size 7 (opaque: halo or
// fill), on a 1920 x 1080 picture, against the same shapes drawn by Qt's
// QPainter (QtSymbolShapes.h) on a QImage of the same size. Both change pen
// and brush per symbol, as a map drawing its landmarks does.
// Names: Symbol<Element>/cartaris and Symbol<Element>/qt.
#include "Nrv_gmsymbols.h"
#include "QtSymbolShapes.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

using namespace cartaris;

constexpr int32_t W = 1920, H = 1080;
constexpr int32_t S = 7, Dir = 30, Len = 20;
constexpr TColor FG = clBlack, BG = clRed;

// Landmark positions spread over the picture (a fixed sequence, away from the edges).
const std::array<QPoint, 4096>& Places() {
    static const auto places = [] {
        std::array<QPoint, 4096> p{};
        uint32_t r = 12345;
        for (QPoint& q : p) {
            r = r * 1664525u + 1013904223u;
            const int x = 40 + int((r >> 8) % uint32_t(W - 80));
            r = r * 1664525u + 1013904223u;
            const int y = 40 + int((r >> 8) % uint32_t(H - 80));
            q = QPoint(x, y);
        }
        return p;
    }();
    return places;
}

void Ours(benchmark::State& State, TLandMarkElement Kind) {
    TBitmap bmp(W, H);
    TCanvas& c = bmp.Canvas();
    const auto& places = Places();
    std::size_t k = 0;
    for (auto _ : State) {
        const QPoint p = places[k++ & (places.size() - 1)];
        DrawLandMarkSymbolOnCanvas(c, p.x(), p.y(), Kind, FG, BG, S, Dir, Len, false);
    }
    benchmark::DoNotOptimize(bmp.Bits());
    State.SetItemsProcessed(State.iterations());
}

void Peer(benchmark::State& State, TLandMarkElement Kind) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const TSymbolProperties sym{Kind, S, FG, BG, false, Dir, Len};
    const auto& places = Places();
    std::size_t k = 0;
    for (auto _ : State) {
        const QPoint q = places[k++ & (places.size() - 1)];
        bench::DrawQtSymbol(p, q.x(), q.y(), sym);
    }
    p.end();
    benchmark::DoNotOptimize(img.constBits());
    State.SetItemsProcessed(State.iterations());
}

#define SYMBOL_CASE(E, Kind)                                                                       \
    BENCHMARK_CAPTURE(Ours, E, Kind)->Name("Symbol" #E "/cartaris");                               \
    BENCHMARK_CAPTURE(Peer, E, Kind)->Name("Symbol" #E "/qt")

SYMBOL_CASE(Plus, lmPlus);
SYMBOL_CASE(Cross, lmCross);
SYMBOL_CASE(Square, lmSquare);
SYMBOL_CASE(CrossBox, lmCrossBox);
SYMBOL_CASE(Triangle, lmTriangle);
SYMBOL_CASE(Circle, lmCircle);
SYMBOL_CASE(ArrowFrom, lmArrowFrom);
SYMBOL_CASE(ArrowTo, lmArrowTo);
SYMBOL_CASE(Spade, lmSpade);

} // namespace
