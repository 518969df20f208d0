// The whole map view: the scene of MapScene.h with 20000 visible
// landmarks. Ours goes through TGeoMap::Paint; the
// peers draw the same scene into a picture of the control's size: Qt's
// QPainter on a QImage (raster engine, no antialiasing) and cairo on an
// image surface (antialiasing off), with the same image copy, the same
// graticule polylines (taken from the calibration), the same symbol shapes,
// caption texts, positions and rotations.
// Cases: Render (full composition), Captions, Symbols (the landmark layers
// alone), Render100k (100000 landmarks, the default threshold drawing 20000
// of them) and Pan (magnification 0.5, the image cache built, no landmarks
// nor graticule) against a memcpy of the view's bytes.
// Named <case>/<implementation> for scripts/bench.sh.
#include "MapScene.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmsymbols.h"
#include "QtSymbolShapes.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QString>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace cartaris;
using namespace cartaris::bench::scene;
using bench::ArrowPoints;
using bench::DrawQtSymbol;
using bench::QtColor;
using bench::TArrowPoints;
using bench::TriangleCorners;

constexpr int32_t FontPx = 11; // 8 pt at 96 dpi
constexpr double kPi = std::numbers::pi;

void Counters(benchmark::State& State, std::size_t Marks) {
    State.counters["landmarks"] = double(Marks);
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Marks));
}

// ------------------------------------------------------------------- ours

void RenderOurs(benchmark::State& State, TScene& Sc) {
    for (auto _ : State) {
        Sc.Map->Repaint();
        benchmark::ClobberMemory();
    }
    Counters(State, Sc.Marks.size());
}

void Render_cartaris(benchmark::State& State) {
    RenderOurs(State, Scene());
}

void Render100k_cartaris(benchmark::State& State) {
    static const auto scene = MakeScene(100000);
    RenderOurs(State, *scene);
}

void Captions_cartaris(benchmark::State& State) {
    const TScene& sc = Scene();
    TBitmap bmp(W, H);
    TCanvas& c = bmp.Canvas();
    for (auto _ : State) {
        for (const TMark& m : sc.Marks)
            DrawLandMarkCaption(c, m.P, m.Caption);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    Counters(State, sc.Marks.size());
}

void Symbols_cartaris(benchmark::State& State) {
    const TScene& sc = Scene();
    TBitmap bmp(W, H);
    TCanvas& c = bmp.Canvas();
    for (auto _ : State) {
        for (const TMark& m : sc.Marks) {
            const TSymbolProperties& s = m.Symbol;
            DrawLandMarkSymbolOnCanvas(c, m.P.X, m.P.Y, s.Kind, s.FGColor, s.BGColor, s.Size,
                                       s.Direction, s.Length, s.Transparent);
        }
        benchmark::DoNotOptimize(bmp.Bits());
    }
    Counters(State, sc.Marks.size());
}

// Panning at magnification 0.5: the scaled image is cached, so a paint is
// one copy of the view; the pan alternates between two positions.
void Pan_cartaris(benchmark::State& State) {
    TGeoMap map(nullptr);
    map.SetBounds(0, 0, W, H);
    map.SetMapBitMap(MapImage());
    map.SetMagnification(0.5);
    map.SetConfinePan(false);
    int32_t k = 0;
    for (auto _ : State) {
        map.SetTopLeft(TPoint{(k & 1) * 8, (k & 1) * 6}); // repaints
        ++k;
        benchmark::ClobberMemory();
    }
}

void Pan_memcpy(benchmark::State& State) {
    std::vector<uint32_t> from(std::size_t(W) * H, 0x123456u), to(from.size());
    for (auto _ : State) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// ----------------------------------------------------------------- QPainter

// The symbols of QtSymbolShapes.h, but the square as one outlined rectangle
// without the ring in the fill colour round it, as this scene has always
// drawn it (so that its figures stay comparable).
void SymbolQt(QPainter& P, const TMark& M) {
    const TSymbolProperties& sp = M.Symbol;
    if (sp.Kind != lmSquare) {
        DrawQtSymbol(P, M.P.X, M.P.Y, sp);
        return;
    }
    const int x = M.P.X, y = M.P.Y, S = sp.Size;
    P.setPen(QtColor(sp.FGColor));
    P.setBrush(QtColor(sp.BGColor));
    P.drawRect(QRect(x - S, y - S, 2 * S, 2 * S));
}

// Qt's fonts need an application; it runs on the offscreen platform.
void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "bench_map";
    static char* argv[] = {name, nullptr};
    static const auto app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

QFont CaptionFontQt() {
    EnsureQtApp();
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(FontPx);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Each caption as ours sets it: its own colour and turn.
void CaptionsQt(QPainter& P, const TScene& Sc, const std::vector<QString>& Texts) {
    const int ascent = P.fontMetrics().ascent();
    for (std::size_t i = 0; i < Sc.Marks.size(); ++i) {
        const TMark& m = Sc.Marks[i];
        P.setPen(QtColor(m.Caption.FGColor));
        const int x = m.P.X + m.Caption.dx, y = m.P.Y + m.Caption.dy;
        if (m.Caption.Direction == 0) {
            P.drawText(x, y + ascent, Texts[i]);
        } else {
            P.save();
            P.translate(x, y);
            P.rotate(-m.Caption.Direction);
            P.drawText(0, ascent, Texts[i]);
            P.restore();
        }
    }
}

std::vector<QString> QtTexts(const TScene& Sc) {
    std::vector<QString> t;
    for (const TMark& m : Sc.Marks)
        t.push_back(QString::fromLatin1(m.Text.c_str()));
    return t;
}

QPainter& BeginQt(QPainter& P, QImage& Img) {
    P.begin(&Img);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setRenderHint(QPainter::TextAntialiasing, false);
    P.setFont(CaptionFontQt());
    return P;
}

void Render_qt(benchmark::State& State) {
    const TScene& sc = Scene();
    const auto texts = QtTexts(sc);
    QImage img(W, H, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter p;
        BeginQt(p, img);
        p.drawImage(QPoint(0, 0), sc.Image, QRect(ViewTopLeft.X, ViewTopLeft.Y, W, H));
        p.setPen(QtColor(0xFF0000));
        for (const auto& line : sc.GratLines)
            p.drawPolyline(line.data(), int(line.size()));
        for (const QPoint& q : sc.GratMarks) {
            p.drawLine(q.x() - 3, q.y(), q.x() + 3, q.y());
            p.drawLine(q.x(), q.y() - 3, q.x(), q.y() + 3);
        }
        for (const TMark& m : sc.Marks)
            SymbolQt(p, m);
        CaptionsQt(p, sc, texts);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    Counters(State, sc.Marks.size());
}

void Captions_qt(benchmark::State& State) {
    const TScene& sc = Scene();
    const auto texts = QtTexts(sc);
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p;
    BeginQt(p, img);
    for (auto _ : State)
        CaptionsQt(p, sc, texts);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
    Counters(State, sc.Marks.size());
}

void Symbols_qt(benchmark::State& State) {
    const TScene& sc = Scene();
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p;
    BeginQt(p, img);
    for (auto _ : State)
        for (const TMark& m : sc.Marks)
            SymbolQt(p, m);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
    Counters(State, sc.Marks.size());
}

// -------------------------------------------------------------------- cairo

void Rgb(cairo_t* Cr, TColor C) {
    cairo_set_source_rgb(Cr, (C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0,
                         ((C >> 16) & 0xFF) / 255.0);
}

void Poly(cairo_t* Cr, const QPoint* P, int N) {
    cairo_move_to(Cr, P[0].x() + 0.5, P[0].y() + 0.5);
    for (int i = 1; i < N; ++i)
        cairo_line_to(Cr, P[i].x() + 0.5, P[i].y() + 0.5);
}

void FillStroke(cairo_t* Cr, const TSymbolProperties& S) {
    Rgb(Cr, S.BGColor);
    cairo_fill_preserve(Cr);
    Rgb(Cr, S.FGColor);
    cairo_stroke(Cr);
}

void SymbolCairo(cairo_t* Cr, const TMark& M) {
    const TSymbolProperties& sp = M.Symbol;
    const int x = M.P.X, y = M.P.Y, S = sp.Size;
    switch (sp.Kind) {
    case lmCross:
        Rgb(Cr, sp.BGColor);
        cairo_set_line_width(Cr, 3);
        cairo_move_to(Cr, x + S + 0.5, y - S + 0.5);
        cairo_line_to(Cr, x - S + 0.5, y + S + 0.5);
        cairo_move_to(Cr, x - S + 0.5, y - S + 0.5);
        cairo_line_to(Cr, x + S + 0.5, y + S + 0.5);
        cairo_stroke_preserve(Cr);
        cairo_set_line_width(Cr, 1);
        Rgb(Cr, sp.FGColor);
        cairo_stroke(Cr);
        break;
    case lmSquare:
        cairo_rectangle(Cr, x - S + 0.5, y - S + 0.5, 2 * S, 2 * S);
        FillStroke(Cr, sp);
        break;
    case lmTriangle:
        Poly(Cr, TriangleCorners(x, y, sp).data(), 3);
        cairo_close_path(Cr);
        FillStroke(Cr, sp);
        break;
    case lmCircle:
        cairo_new_sub_path(Cr);
        cairo_arc(Cr, x, y, S - 0.5, 0, 2 * kPi);
        FillStroke(Cr, sp);
        break;
    default: { // lmArrowTo
        const TArrowPoints a = ArrowPoints(x, y, sp);
        const QPoint shaft[2] = {a.Tail, a.Head[0]};
        Rgb(Cr, sp.FGColor);
        Poly(Cr, shaft, 2);
        cairo_stroke(Cr);
        Poly(Cr, a.Head.data(), 3);
        cairo_close_path(Cr);
        FillStroke(Cr, sp);
        break;
    }
    }
}

void CaptionsCairo(cairo_t* Cr, const TScene& Sc) {
    cairo_font_extents_t fe;
    cairo_font_extents(Cr, &fe);
    for (const TMark& m : Sc.Marks) {
        Rgb(Cr, m.Caption.FGColor);
        const double x = m.P.X + m.Caption.dx, y = m.P.Y + m.Caption.dy;
        if (m.Caption.Direction == 0) {
            cairo_move_to(Cr, x, y + fe.ascent);
            cairo_show_text(Cr, m.Text.c_str());
        } else {
            cairo_save(Cr);
            cairo_translate(Cr, x, y);
            cairo_rotate(Cr, -m.Caption.Direction * kPi / 180);
            cairo_move_to(Cr, 0, fe.ascent);
            cairo_show_text(Cr, m.Text.c_str());
            cairo_restore(Cr);
        }
    }
}

struct TCairo {
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* Cr = cairo_create(Surface);
    cairo_font_options_t* Options = cairo_font_options_create();
    TCairo() {
        cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(Cr, 1);
        cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(Cr, Options);
        cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(Cr, FontPx);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_paint(Cr);
    }
    ~TCairo() {
        cairo_font_options_destroy(Options);
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    TCairo(const TCairo&) = delete;
    TCairo& operator=(const TCairo&) = delete;
};

void Render_cairo(benchmark::State& State) {
    const TScene& sc = Scene();
    TCairo c;
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        const_cast<uchar*>(sc.Image.constBits()), CAIRO_FORMAT_RGB24, ImgW, ImgH, ImgW * 4);
    cairo_t* cr = c.Cr;
    for (auto _ : State) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, -ViewTopLeft.X, -ViewTopLeft.Y);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        Rgb(cr, 0xFF0000);
        for (const auto& line : sc.GratLines)
            if (!line.empty())
                Poly(cr, line.data(), int(line.size()));
        for (const QPoint& q : sc.GratMarks) {
            cairo_move_to(cr, q.x() - 3, q.y() + 0.5);
            cairo_line_to(cr, q.x() + 4, q.y() + 0.5);
            cairo_move_to(cr, q.x() + 0.5, q.y() - 3);
            cairo_line_to(cr, q.x() + 0.5, q.y() + 4);
        }
        cairo_stroke(cr);
        for (const TMark& m : sc.Marks)
            SymbolCairo(cr, m);
        CaptionsCairo(cr, sc);
        cairo_surface_flush(c.Surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.Surface));
    }
    cairo_surface_destroy(image);
    Counters(State, sc.Marks.size());
}

void Captions_cairo(benchmark::State& State) {
    const TScene& sc = Scene();
    TCairo c;
    for (auto _ : State) {
        CaptionsCairo(c.Cr, sc);
        cairo_surface_flush(c.Surface);
    }
    Counters(State, sc.Marks.size());
}

void Symbols_cairo(benchmark::State& State) {
    const TScene& sc = Scene();
    TCairo c;
    for (auto _ : State) {
        for (const TMark& m : sc.Marks)
            SymbolCairo(c.Cr, m);
        cairo_surface_flush(c.Surface);
    }
    Counters(State, sc.Marks.size());
}

} // namespace

#define RENDER_BENCH(Fn, Label) BENCHMARK(Fn)->Name(Label)->Unit(benchmark::kMillisecond)
RENDER_BENCH(Render_cartaris, "Render/cartaris");
RENDER_BENCH(Render_qt, "Render/qt");
RENDER_BENCH(Render_cairo, "Render/cairo");
RENDER_BENCH(Captions_cartaris, "Captions/cartaris");
RENDER_BENCH(Captions_qt, "Captions/qt");
RENDER_BENCH(Captions_cairo, "Captions/cairo");
RENDER_BENCH(Symbols_cartaris, "Symbols/cartaris");
RENDER_BENCH(Symbols_qt, "Symbols/qt");
RENDER_BENCH(Symbols_cairo, "Symbols/cairo");
RENDER_BENCH(Render100k_cartaris, "Render100k/cartaris");
RENDER_BENCH(Render_cartaris, "Render20k/cartaris");
RENDER_BENCH(Pan_cartaris, "Pan/cartaris");
RENDER_BENCH(Pan_memcpy, "Pan/memcpy");
