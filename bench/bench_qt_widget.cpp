// Panning through the map widget: one mouse move of a pan drag delivered as
// a real Qt mouse event (QTest, offscreen platform) to a GeoMapWidget, the
// control's pan and repaint, and the widget's present of the new picture
// (the paint into the window's backing store that the event processing after
// the move runs; the case checks there is one per move). Beside it, on
// the same MapScene.h view (1920 x 1080, graticule, 20000 landmarks): the
// headless move (HostMouseMove on the control), the composition alone
// (ConstructInternalMapImg) and the present alone (the widget repainting an
// unchanged picture). The drag alternates between two views 8 x 6 pixels
// apart. Named <case>/<implementation> for scripts/bench.sh.
#include "MapScene.h"
#include "Qt_geomapwidget.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace cartaris;
using namespace cartaris::bench::scene;

constexpr TPoint Anchor{W / 2, H / 2};
constexpr TPoint Views[2] = {ViewTopLeft, {ViewTopLeft.X - 8, ViewTopLeft.Y - 6}};

// The mouse position that shows view k once the drag is anchored at Anchor
// with the view at Views[0].
QPoint MouseFor(int k) {
    return QPoint(Anchor.X + Views[0].X - Views[k].X, Anchor.Y + Views[0].Y - Views[k].Y);
}

// The scene's map in a shown widget of its size, counting its presents.
class TCountingWidget : public GeoMapWidget {
public:
    using GeoMapWidget::GeoMapWidget;
    int64_t Presents = 0;

protected:
    void paintEvent(QPaintEvent* Event) override {
        ++Presents;
        GeoMapWidget::paintEvent(Event);
    }
};

// Made after the QApplication and gone before it (main).
std::unique_ptr<TCountingWidget> TheWidget;

TCountingWidget& Widget() {
    if (!TheWidget) {
        TheWidget = std::make_unique<TCountingWidget>(*Scene().Map);
        TheWidget->resize(W, H);
        TheWidget->show();
        if (!QTest::qWaitForWindowExposed(TheWidget.get()))
            std::fprintf(stderr, "bench_qt: the widget was not shown\n");
    }
    return *TheWidget;
}

void WidgetPan_cartaris(benchmark::State& State) {
    TCountingWidget& widget = Widget();
    TGeoMap& map = *widget.Map();
    QWindow* win = widget.windowHandle();
    map.SetTopLeft(Views[0]);
    // Press beside the anchor, then the move that anchors the drag there
    // (Qt delivers only moves that change the position).
    QTest::mousePress(win, Qt::LeftButton, {}, QPoint(Anchor.X - 1, Anchor.Y));
    QTest::mouseMove(win, MouseFor(0));
    const int64_t presentsBefore = widget.Presents;
    int k = 1;
    for (auto _ : State) {
        // The move, and the present that QTest's event processing runs.
        QTest::mouseMove(win, MouseFor(k));
        k ^= 1;
    }
    const bool panned = map.TopLeft() == Views[k ^ 1];
    const bool shown = widget.Presents - presentsBefore == State.iterations();
    QTest::mouseRelease(win, Qt::LeftButton, {}, MouseFor(k ^ 1));
    map.SetTopLeft(ViewTopLeft);
    if (!panned)
        State.SkipWithError("the drag did not pan");
    else if (!shown)
        State.SkipWithError("not one present per move");
}

void WidgetPan_headless(benchmark::State& State) {
    TGeoMap& map = *Scene().Map;
    map.SetTopLeft(Views[0]);
    map.HostMouseDown(mbLeft, {}, Anchor.X, Anchor.Y);
    map.HostMouseMove(TShiftState{ssLeft}, Anchor.X, Anchor.Y);
    int k = 1;
    for (auto _ : State) {
        const QPoint to = MouseFor(k);
        map.HostMouseMove(TShiftState{ssLeft}, to.x(), to.y());
        k ^= 1;
        benchmark::ClobberMemory();
    }
    map.HostMouseUp(mbLeft, TShiftState{ssLeft}, Anchor.X, Anchor.Y);
    map.SetTopLeft(ViewTopLeft);
}

void WidgetPan_compose(benchmark::State& State) {
    TGeoMap& map = *Scene().Map;
    map.SetSuppressPaint(true);
    int k = 1;
    for (auto _ : State) {
        map.SetTopLeft(Views[k]);
        map.ConstructInternalMapImg();
        k ^= 1;
        benchmark::ClobberMemory();
    }
    map.SetTopLeft(ViewTopLeft);
    map.SetSuppressPaint(false);
}

void WidgetPan_present(benchmark::State& State) {
    TCountingWidget& widget = Widget();
    for (auto _ : State)
        widget.repaint();
}

} // namespace

#define WIDGET_BENCH(Fn, Label) BENCHMARK(Fn)->Name(Label)->Unit(benchmark::kMillisecond)
WIDGET_BENCH(WidgetPan_cartaris, "WidgetPan/cartaris");
WIDGET_BENCH(WidgetPan_headless, "WidgetPan/headless");
WIDGET_BENCH(WidgetPan_compose, "WidgetPan/compose");
WIDGET_BENCH(WidgetPan_present, "WidgetPan/present");

// Qt needs its application object before any widget; the offscreen platform
// needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheWidget.reset();
    return 0;
}
