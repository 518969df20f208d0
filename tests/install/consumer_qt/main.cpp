// A Qt user's program: shows a small control of its own in the adapter's
// widget, lets it paint once and reports the colour it painted.
#include <cartaris/Plt_controls.h>
#include <cartaris/Plt_graphics.h>
#include <cartaris/Qt_controlhost.h>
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
    return 0;
}
