// A Qt user's program: shows a small control of its own in the adapter's
// widget, lets it paint once and reports the colour it painted; then shows a
// map in the map widget, pans it and reports the map's colour and the
// widget's signal.
#include <cartaris/Plt_controls.h>
#include <cartaris/Plt_graphics.h>
#include <cartaris/Qt_controlhost.h>
#include <cartaris/Qt_geomapwidget.h>
#include <cartaris/Qt_hooks.h>

#include <QApplication>

#include <cstdio>

namespace {

class TSwatch : public cartaris::TCustomControl {
public:
    TSwatch() : cartaris::TCustomControl(nullptr) { SetBounds(0, 0, 40, 30); }

protected:
    void Paint() override {
        Canvas().Brush().SetColor(cartaris::clRed);
        Canvas().FillRect(cartaris::Rect(0, 0, Width(), Height()));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    cartaris::TQtHostHooks hooks;
    TSwatch swatch;
    cartaris::TQtControlHost host(swatch);
    host.show();
    QApplication::processEvents();
    const QImage shown = host.grab().toImage();
    std::printf("%dx%d %06x\n", host.width(), host.height(),
                static_cast<unsigned>(shown.pixel(5, 5) & 0xFFFFFF));

    cartaris::GeoMapWidget mapWidget;
    mapWidget.resize(120, 80);
    cartaris::TBitmap image(200, 100);
    image.Canvas().Brush().SetColor(cartaris::clLime);
    image.Canvas().FillRect(cartaris::Rect(0, 0, 200, 100));
    mapWidget.Map()->SetMapBitMap(image);
    int pans = 0;
    QObject::connect(&mapWidget, &cartaris::GeoMapWidget::zoomPanned, [&] { ++pans; });
    mapWidget.show();
    mapWidget.PanBy(10, 0);
    QApplication::processEvents();
    const QImage map = mapWidget.grab().toImage();
    std::printf("map %dx%d %06x left %d pans %d\n", mapWidget.Map()->Width(),
                mapWidget.Map()->Height(), static_cast<unsigned>(map.pixel(60, 40) & 0xFFFFFF),
                mapWidget.Map()->TopLeft().X, pans);
    return 0;
}
