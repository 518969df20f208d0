// cartaris_viewer: shows calibrated scanned maps.
#include "Qt_hooks.h"
#include "ViewerWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace cartaris;

namespace {

void Usage(std::FILE* To) {
    std::fprintf(
        To, "usage: cartaris_viewer [--size WxH] [--demo] [--ready-file PATH] [FILE|FOLDER...]\n"
            "\n"
            "Shows calibrated scanned maps: the position under the cursor (degrees, UTM/UPS,\n"
            "MGRS), distances along the great circle, grids, landmarks, export and printing.\n"
            "\n"
            "  FILE          a calibration file (.xml) with its map image; when it holds\n"
            "                several maps, the viewer asks which\n"
            "  FOLDER        every calibration file in it, shown as an atlas\n"
            "  --size WxH    size of the window in pixels\n"
            "  --demo        the sample map of Europe with its capitals and the graticule\n"
            "  --ready-file PATH\n"
            "                write PATH once the window shows its first picture\n"
            "  --help, -h    this text\n");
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
    QApplication::setOrganizationName(QStringLiteral("cartaris"));
    QApplication::setApplicationName(QStringLiteral("viewer"));
    TQtHostHooks hooks;

    QSize size;
    bool demo = false;
    QString readyFile;
    QStringList paths;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--demo") {
            demo = true;
        } else if (a == "--size" && i + 1 < args.size()) {
            const QStringList wh = args[++i].split('x');
            bool okW = false;
            bool okH = false;
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
            if (!okW || !okH || size.width() < 1 || size.height() < 1 || size.width() > 10000 ||
                size.height() > 10000) {
                Usage(stderr);
                return 2;
            }
        } else if (a == "--ready-file" && i + 1 < args.size()) {
            readyFile = args[++i];
        } else if (a.startsWith("-")) {
            Usage(stderr);
            return 2;
        } else {
            paths << a;
        }
    }

    // The demonstration leaves the user's settings alone.
    const QTemporaryDir demoSettings;
    viewer::ViewerWindow window(demo ? demoSettings.filePath("viewer.ini") : QString());
    if (size.isValid())
        window.resize(size);
    window.show();

    // After the first layout, so the map fits the window's final size.
    QTimer::singleShot(0, [&] {
        if (demo) {
            const QDir maps(QStringLiteral(CARTARIS_DATA "/maps"));
            viewer::TViewOptions o = window.options();
            o.Grid = viewer::TGridKind::Graticule;
            o.GratLineDist = 5;
            window.setOptions(o);
            if (!window.openCalibration(maps.filePath("europe.xml")) ||
                !window.openLandmarks(maps.filePath("europe-capitals.xml")))
                std::fprintf(stderr, "cartaris_viewer: %s\n", qPrintable(window.lastError()));
        }
        for (const QString& p : paths)
            window.openPath(p);
        window.repaint(); // present now, before announcing the picture
        if (!readyFile.isEmpty()) {
            QFile f(readyFile);
            if (f.open(QIODevice::WriteOnly))
                f.write("ready\n");
        }
    });
    return QApplication::exec();
}
