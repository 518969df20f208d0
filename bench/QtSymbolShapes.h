// The landmark symbols of DrawLandMarkSymbolOnCanvas drawn with QPainter's
// primitives, the peer of the map benchmarks (raster engine, no
// antialiasing): the opaque forms, halo or fill, with QPainter's batch calls
// where it has them (drawLines for the halos). Pen and brush are set per
// symbol, as a map drawing its landmarks does.
#pragma once

#include "Nrv_gmtypes.h"

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <array>
#include <cmath>
#include <numbers>

namespace cartaris::bench {

/// A colour ($BBGGRR) as Qt takes it.
inline QColor QtColor(TColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

/// The nearest whole pixel, halves to even, as ours rounds.
inline int Nearest(double V) {
    return int(std::lrint(V));
}

/// The corners of the triangle symbol Sym at (X, Y), the first where it points.
inline std::array<QPoint, 3> TriangleCorners(int X, int Y, const TSymbolProperties& Sym) {
    const double t = Sym.Direction * std::numbers::pi / 180;
    const auto v = [&](double a) {
        return QPoint(Nearest(X + Sym.Size * std::sin(a)), Nearest(Y - Sym.Size * std::cos(a)));
    };
    return {v(t), v(t + 2 * std::numbers::pi / 3), v(t - 2 * std::numbers::pi / 3)};
}

/// An arrow symbol: its shaft from Tail to Head[0], the head's point, and
/// the head's corners, the barbs pointing back along the shaft.
struct TArrowPoints {
    QPoint Tail;
    std::array<QPoint, 3> Head;
};

/// The points of the arrow symbol Sym (lmArrowFrom or lmArrowTo) at (X, Y).
inline TArrowPoints ArrowPoints(int X, int Y, const TSymbolProperties& Sym) {
    const double t = Sym.Direction * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
    const QPoint c(X, Y),
        tip(Nearest(X + Sym.Length * std::sin(t)), Nearest(Y - Sym.Length * std::cos(t)));
    // The head at the tip of an arrow from the landmark, at the landmark of one to it.
    const bool from = Sym.Kind == lmArrowFrom;
    const QPoint head = from ? tip : c;
    const int sg = from ? -1 : 1;
    const auto barb = [&](double a) {
        return QPoint(head.x() + sg * Nearest(Sym.Size * std::sin(a)),
                      head.y() - sg * Nearest(Sym.Size * std::cos(a)));
    };
    return {from ? c : tip, {head, barb(t + b), barb(t - b)}};
}

/// Draws the symbol Sym at (X, Y): the same strokes and fills as ours draws
/// for it (Sym.Transparent is not looked at).
inline void DrawQtSymbol(QPainter& P, int X, int Y, const TSymbolProperties& Sym) {
    const int x = X, y = Y, S = Sym.Size;
    const QColor fg = QtColor(Sym.FGColor), bg = QtColor(Sym.BGColor);
    // Two strokes, each with a ring of eight offset copies in the fill colour.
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
    switch (Sym.Kind) {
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
        const std::array<QPoint, 3> tri = TriangleCorners(x, y, Sym);
        P.setPen(fg);
        P.setBrush(bg);
        P.drawPolygon(tri.data(), 3);
        break;
    }
    case lmCircle:
        P.setPen(fg);
        P.setBrush(bg);
        P.drawEllipse(QRect(x - S, y - S, 2 * S - 1, 2 * S - 1));
        break;
    case lmArrowFrom:
    case lmArrowTo: {
        const TArrowPoints a = ArrowPoints(x, y, Sym);
        P.setPen(fg);
        P.setBrush(bg);
        P.drawLine(a.Tail, a.Head[0]);
        P.drawPolygon(a.Head.data(), 3);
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

} // namespace cartaris::bench
