// Landmark symbols per second, every element at size 7 (opaque: halo or
// fill), on a 1920 x 1080 picture, against the same shapes drawn by Qt's
// QPainter (raster engine, no antialiasing) on a QImage of the same size,
// with its batch calls where it has them (drawLines for the halos). Both
// change pen and brush per symbol, as a map drawing its landmarks does.
// Names: Symbol<Element>/cartaris and Symbol<Element>/qt.
#include "Nrv_gmsymbols.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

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

QColor Q(TColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// The same strokes and fills with QPainter's primitives.
void DrawQt(QPainter& P, TLandMarkElement Kind, int x, int y) {
    const QColor fg = Q(FG), bg = Q(BG);
    const double t = Dir * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
    const auto at = [](double v) { return int(std::lrint(v)); };
    const auto halo = [&](auto Line) {
        std::array<QLine, 18> l;
        int n = 0;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                l[n++] = Line(0, i, j);
                l[n++] = Line(1, i, j);
            }
        P.setPen(bg);
        P.drawLines(l.data(), n);
        P.setPen(fg);
        const QLine f[2] = {Line(0, 0, 0), Line(1, 0, 0)};
        P.drawLines(f, 2);
    };
    const auto boxed = [&] {
        P.setPen(bg);
        const QPoint sq[5] = {
            {x - S, y - S}, {x - S, y + S}, {x + S, y + S}, {x + S, y - S}, {x - S, y - S}};
        P.drawPolyline(sq, 5);
        P.setPen(fg);
        P.setBrush(bg);
        P.drawRect(QRect(x - S + 1, y - S + 1, 2 * S - 1, 2 * S - 1));
    };
    switch (Kind) {
    case lmPlus:
        halo([&](int k, int i, int j) {
            return k == 0 ? QLine(x + i, y - S + j, x + i, y + S + j)
                          : QLine(x - S + i, y + j, x + S + i, y + j);
        });
        break;
    case lmCross:
        halo([&](int k, int i, int j) {
            return k == 0 ? QLine(x + S + i, y - S + j, x - S + i, y + S + j)
                          : QLine(x - S + i, y - S + j, x + S + i, y + S + j);
        });
        break;
    case lmSquare:
        boxed();
        break;
    case lmCrossBox:
        boxed();
        P.drawLine(x - S + 1, y + S - 1, x + S - 1, y - S + 1);
        P.drawLine(x + S - 1, y + S - 1, x - S + 1, y - S + 1);
        break;
    case lmTriangle: {
        const auto v = [&](double a) {
            return QPoint(at(x + S * std::sin(a)), at(y - S * std::cos(a)));
        };
        const QPoint tri[3] = {v(t), v(t + 2 * std::numbers::pi / 3),
                               v(t - 2 * std::numbers::pi / 3)};
        P.setPen(fg);
        P.setBrush(bg);
        P.drawPolygon(tri, 3);
        break;
    }
    case lmCircle:
        P.setPen(fg);
        P.setBrush(bg);
        P.drawEllipse(QRect(x - S, y - S, 2 * S - 1, 2 * S - 1));
        break;
    case lmArrowFrom:
    case lmArrowTo: {
        const QPoint c(x, y), tip(at(x + Len * std::sin(t)), at(y - Len * std::cos(t)));
        const bool from = Kind == lmArrowFrom;
        const QPoint head = from ? tip : c;
        const int sg = from ? -1 : 1;
        const auto barb = [&](double a) {
            return QPoint(head.x() + sg * at(S * std::sin(a)), head.y() - sg * at(S * std::cos(a)));
        };
        P.setPen(fg);
        P.setBrush(bg);
        P.drawLine(from ? c : tip, head);
        const QPoint h[3] = {head, barb(t + b), barb(t - b)};
        P.drawPolygon(h, 3);
        break;
    }
    case lmSpade: {
        const QPoint d[4] = {{x + S, y}, {x, y + S}, {x - S, y}, {x, y - S}};
        P.setPen(fg);
        P.setBrush(bg);
        P.drawPolygon(d, 4);
        break;
    }
    default:
        break;
    }
}

void Peer(benchmark::State& State, TLandMarkElement Kind) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const auto& places = Places();
    std::size_t k = 0;
    for (auto _ : State) {
        const QPoint q = places[k++ & (places.size() - 1)];
        DrawQt(p, Kind, q.x(), q.y());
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
