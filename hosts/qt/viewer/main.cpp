// cartaris_viewer: shows a demonstration control in a Qt window.
//
//   cartaris_viewer [--size WxH] [--demo] [--device-pixels] [--ready-file PATH]
//
// --demo draws a sample stroke through the same input path the mouse uses;
// --device-pixels gives the control one pixel per device pixel on a
// high-density screen; --ready-file writes PATH once the window shows its
// first picture (scripts/screenshot.sh waits for it).
#include "Plt_graphics.h"
#include "Plt_host.h"
#include "Qt_controlhost.h"
#include "Qt_hooks.h"
#include "SketchPad.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace cartaris;

namespace {

// A stroke that loops across the sheet, fed as a press, drags and a release.
void DrawDemoStroke(TSketchPad& Pad) {
    const int32_t w = Pad.Width();
    const int32_t h = Pad.Height();
    const int32_t x0 = w / 8;
    const int32_t y0 = h / 2;
    Pad.HostMouseDown(mbLeft, {}, x0, y0);
    const int steps = 120;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double x = x0 + t * (w * 0.55);
        const double y = y0 + std::sin(t * 2 * 3.14159265358979) * h * 0.18 -
                         std::sin(t * 6 * 3.14159265358979) * h * 0.05;
        Pad.HostMouseMove({ssLeft}, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    Pad.HostMouseUp(mbLeft, {}, static_cast<int32_t>(x0 + w * 0.55), y0);
}

void Usage(std::FILE* To) {
    std::fprintf(To, "usage: cartaris_viewer [--size WxH] [--demo] [--device-pixels] "
                     "[--ready-file PATH]\n");
}

} // namespace

int main(int argc, char** argv) {
    // Before QApplication, which needs a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
    QApplication app(argc, argv);
    TQtHostHooks hooks;

    int width = 640;
    int height = 420;
    bool demo = false;
    TQtPixelMode mode = qpmLogical;
    QString readyFile;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--demo") {
            demo = true;
        } else if (a == "--device-pixels") {
            mode = qpmDevice;
        } else if (a == "--size" && i + 1 < args.size()) {
            const QStringList wh = args[++i].split('x');
            bool okW = false;
            bool okH = false;
            if (wh.size() == 2) {
                width = wh[0].toInt(&okW);
                height = wh[1].toInt(&okH);
            }
            if (!okW || !okH || width < 1 || height < 1 || width > 10000 || height > 10000) {
                Usage(stderr);
                return 2;
            }
        } else if (a == "--ready-file" && i + 1 < args.size()) {
            readyFile = args[++i];
        } else {
            Usage(stderr);
            return 2;
        }
    }

    TSketchPad pad(nullptr);
    pad.SetBounds(0, 0, width, height); // the host starts at the control's size
    QMainWindow window;
    window.setWindowTitle("cartaris viewer");
    auto* host = new TQtControlHost(pad, &window, mode); // owned by the window
    window.setCentralWidget(host);

    QMenu* file = window.menuBar()->addMenu("&File");
    QAction* quit = file->addAction("&Quit");
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, &app, &QCoreApplication::quit);
    QMenu* edit = window.menuBar()->addMenu("&Edit");
    QAction* copy = edit->addAction("&Copy picture");
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, [&] {
        Clipboard().SetImage(BitmapToHostImage(pad.Surface()));
        window.statusBar()->showMessage("Picture copied", 3000);
    });
    QAction* wipe = edit->addAction("&Wipe");
    QObject::connect(wipe, &QAction::triggered, [&] { pad.Clear(); });

    window.resize(window.sizeHint()); // adjustSize would cap it at 2/3 of the screen
    window.show();

    if (demo || !readyFile.isEmpty()) {
        // After the first layout, so the control has its final size.
        QTimer::singleShot(0, [&] {
            if (demo)
                DrawDemoStroke(pad);
            host->repaint(); // present now, before announcing the picture
            if (!readyFile.isEmpty()) {
                QFile f(readyFile);
                if (f.open(QIODevice::WriteOnly))
                    f.write("ready\n");
            }
        });
    }
    return QApplication::exec();
}
