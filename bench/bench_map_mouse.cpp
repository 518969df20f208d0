// Panning with the mouse, headless: the time of one mouse move of a pan
// drag (the new view worked out, composed and copied into the control's
// surface) beside the same views painted without the mouse: Repaint after
// SetTopLeft (composition and copy) and ConstructInternalMapImg alone (the
// composition). Two scenes: MapScene.h with 20000 landmarks and graticule
// (MousePan), and the bare map image (MousePanImage), where the handler's own
// share shows most. The drag alternates between two views 8 x 6 pixels apart.
// Named <case>/<implementation> for scripts/bench.sh.
#include "MapScene.h"
#include "Nrv_gmcontrol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using namespace cartaris;
using namespace cartaris::bench::scene;

// Where the drag is anchored, and the two views it moves between.
constexpr TPoint Anchor{W / 2, H / 2};
constexpr TPoint Views[2] = {ViewTopLeft, {ViewTopLeft.X - 8, ViewTopLeft.Y - 6}};

TGeoMap& ImageOnly() {
    static const auto map = [] {
        auto m = std::make_unique<TGeoMap>(nullptr);
        m->SetBounds(0, 0, W, H);
        m->SetMapBitMap(MapImage());
        m->SetTopLeft(ViewTopLeft);
        return m;
    }();
    return *map;
}

TGeoMap& FullScene() {
    return *Scene().Map;
}

// A map on which a pan drag is under way, anchored at Anchor with the view at
// Views[0]; the drag ends and the view returns when it goes out of scope,
// since the scene is shared with the other map benchmarks.
class TPanDrag {
public:
    explicit TPanDrag(TGeoMap& Map) : FMap(Map) {
        FMap.SetTopLeft(Views[0]);
        FMap.HostMouseDown(mbLeft, {}, Anchor.X, Anchor.Y);
        FMap.HostMouseMove(TShiftState{ssLeft}, Anchor.X, Anchor.Y);
    }
    ~TPanDrag() {
        FMap.HostMouseUp(mbLeft, TShiftState{ssLeft}, Anchor.X, Anchor.Y);
        FMap.SetTopLeft(ViewTopLeft);
    }
    TPanDrag(const TPanDrag&) = delete;
    TPanDrag& operator=(const TPanDrag&) = delete;

    // The mouse position that shows view k.
    static TPoint MouseFor(int k) {
        return {Anchor.X + Views[0].X - Views[k].X, Anchor.Y + Views[0].Y - Views[k].Y};
    }

private:
    TGeoMap& FMap;
};

void MouseMoves(benchmark::State& State, TGeoMap& Map) {
    TPanDrag drag(Map);
    const TPoint to[2] = {TPanDrag::MouseFor(0), TPanDrag::MouseFor(1)};
    int k = 1;
    for (auto _ : State) {
        Map.HostMouseMove(TShiftState{ssLeft}, to[k].X, to[k].Y);
        k ^= 1;
        benchmark::ClobberMemory();
    }
    if (Map.TopLeft() != Views[k ^ 1])
        State.SkipWithError("the drag did not pan");
}

void Repaints(benchmark::State& State, TGeoMap& Map) {
    int k = 1;
    for (auto _ : State) {
        Map.SetTopLeft(Views[k]); // repaints
        k ^= 1;
        benchmark::ClobberMemory();
    }
    Map.SetTopLeft(ViewTopLeft);
}

void Compositions(benchmark::State& State, TGeoMap& Map) {
    Map.SetSuppressPaint(true);
    int k = 1;
    for (auto _ : State) {
        Map.SetTopLeft(Views[k]);
        Map.ConstructInternalMapImg();
        k ^= 1;
        benchmark::ClobberMemory();
    }
    Map.SetTopLeft(ViewTopLeft);
    Map.SetSuppressPaint(false);
}

void MousePan_cartaris(benchmark::State& State) {
    MouseMoves(State, FullScene());
}
void MousePan_repaint(benchmark::State& State) {
    Repaints(State, FullScene());
}
void MousePan_compose(benchmark::State& State) {
    Compositions(State, FullScene());
}
void MousePanImage_cartaris(benchmark::State& State) {
    MouseMoves(State, ImageOnly());
}
void MousePanImage_repaint(benchmark::State& State) {
    Repaints(State, ImageOnly());
}
void MousePanImage_compose(benchmark::State& State) {
    Compositions(State, ImageOnly());
}

} // namespace

#define MOUSE_BENCH(Fn, Label) BENCHMARK(Fn)->Name(Label)->Unit(benchmark::kMillisecond)
MOUSE_BENCH(MousePan_cartaris, "MousePan/cartaris");
MOUSE_BENCH(MousePan_repaint, "MousePan/repaint");
MOUSE_BENCH(MousePan_compose, "MousePan/compose");
MOUSE_BENCH(MousePanImage_cartaris, "MousePanImage/cartaris");
MOUSE_BENCH(MousePanImage_repaint, "MousePanImage/repaint");
MOUSE_BENCH(MousePanImage_compose, "MousePanImage/compose");
