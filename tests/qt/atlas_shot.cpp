// qt_atlas_shot: the atlas widget in a real window for scripts/atlas-shot.sh.
//
//   qt_atlas_shot FOLDER READY_FILE PLACES_FILE
//
// Registers the calibrations in FOLDER and shows the coarsest map. Once the
// window shows it, READY_FILE names (in screen pixels) where to click: the
// zoom button ("zoom X Y") and a place on the map ("map X Y", 50 N 10 E).
// When a click has switched the map, PLACES_FILE lists what the screen must
// show, one "X Y RRGGBB RADIUS" a line: a colour found within RADIUS pixels
// of (X, Y). Outlines of the other maps are blue lines through their top
// edges' midpoints; the map's own pixels are the control's picture where it
// draws something. The program ends after 30 seconds, or earlier when killed.
#include "Nrv_geoatlas.h"
#include "Plt_graphics.h"
#include "Qt_geoatlaswidget.h"
#include "Qt_hooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using namespace cartaris;

namespace {

bool WriteFile(const QString& Path, const QByteArray& Text) {
    // Whole or not at all: the script reads it as soon as it appears.
    QFile f(Path + ".part");
    if (!f.open(QIODevice::WriteOnly) || f.write(Text) != Text.size())
        return false;
    f.close();
    return QFile::rename(Path + ".part", Path);
}

QByteArray Line(QPoint P, const char* Text) {
    return QByteArray(Text) + " " + QByteArray::number(P.x()) + " " + QByteArray::number(P.y()) +
           "\n";
}

// The places to check on the screen, in screen pixels.
QByteArray Places(GeoAtlasWidget& Widget, TGeoAtlas& Atlas) {
    TGeoMap& map = Atlas.CurrentMap();
    QWidget& shown = *Widget.mapWidget();
    const TBitmap& surface = map.Surface();
    QByteArray text;
    const auto add = [&](TPoint C, TColor Rgb, int Radius) {
        const QPoint g = shown.mapToGlobal(QPoint(C.X, C.Y));
        char line[64];
        std::snprintf(line, sizeof line, "%d %d %06X %d\n", g.x(), g.y(),
                      static_cast<unsigned>(Rgb & 0xFFFFFF), Radius);
        text += line;
    };
    const int32_t w = map.Width();
    const int32_t h = map.Height();
    const auto inside = [&](TPoint P) {
        return P.X >= 3 && P.Y >= 3 && P.X < w - 3 && P.Y < h - 3;
    };
    // Outlines: the middle of each other map's top edge, where the line
    // from its top-left to its top-right corner passes.
    const int32_t current = Atlas.MapSelector().ItemIndex() + 1;
    for (int32_t i = 1; i <= Atlas.NumRegMaps(); ++i) {
        if (i == current)
            continue;
        const TMapDefinition def = Atlas.GetMapDef(i);
        const TCoords& tl = def.Corners[gcoTopLeft];
        const TCoords& tr = def.Corners[gcoTopRight];
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!map.CalcPixelCoords(tl.Latit, tl.Longit, x1, y1) ||
            !map.CalcPixelCoords(tr.Latit, tr.Longit, x2, y2))
            continue;
        const TPoint a = map.MapImageToControl(Point(x1, y1));
        const TPoint b = map.MapImageToControl(Point(x2, y2));
        const TPoint mid = Point((a.X + b.X) / 2, (a.Y + b.Y) / 2);
        if (inside(a) && inside(b))
            add(mid, 0x0000FF, 2); // Atlas.MapOutlineColor() $FF0000 as RGB
    }
    // The map's own picture: from a few places rightwards, the first pixel
    // of the drawing (well away from the white ground, not an outline).
    for (const TPoint seed : {Point(w / 4, h / 4), Point(w / 2, h / 3), Point(3 * w / 4, 2 * h / 3),
                              Point(w / 5, 4 * h / 5)}) {
        const uint32_t* row = surface.Bits() + static_cast<std::size_t>(seed.Y) * surface.Width();
        for (int32_t x = seed.X; x < w - 3; ++x) {
            const uint32_t rgb = row[x] & 0xFFFFFF; // 0xFFRRGGBB
            const bool ink = (rgb >> 16) < 160 || ((rgb >> 8) & 0xFF) < 160 || (rgb & 0xFF) < 160;
            if (ink && rgb != 0x0000FF) {
                add(Point(x, seed.Y), rgb, 0);
                break;
            }
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qt_atlas_shot FOLDER READY_FILE PLACES_FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    TQtHostHooks hooks;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString readyFile = QString::fromLocal8Bit(argv[2]);
    const QString placesFile = QString::fromLocal8Bit(argv[3]);

    GeoAtlasWidget widget;
    TGeoAtlas& atlas = *widget.Atlas();
    int32_t coarsest = 0;
    for (const QString& name : QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        if (!atlas.RegisterMap(QDir(folder).filePath(name).toStdString()))
            continue; // landmark files hold no calibration
        const int32_t n = atlas.NumRegMaps();
        if (coarsest == 0 || atlas.GetMapDef(n).Resolution > atlas.GetMapDef(coarsest).Resolution)
            coarsest = n;
    }
    if (coarsest == 0 || !atlas.SelectMap(coarsest)) {
        std::fprintf(stderr, "qt_atlas_shot: no calibrated map in %s\n", argv[1]);
        return 1;
    }
    widget.setWindowTitle("cartaris atlas");
    widget.resize(760, 480);
    widget.move(0, 0);
    widget.show();

    // Clicks reach the window only once the X server shows it.
    if (!QTest::qWaitForWindowExposed(&widget)) {
        std::fprintf(stderr, "qt_atlas_shot: the window was not shown\n");
        return 1;
    }
    QTimer::singleShot(0, [&] {
        widget.repaint();
        TGeoMap& map = atlas.CurrentMap();
        int32_t x = 0, y = 0;
        if (!map.CalcPixelCoords(50.0, 10.0, x, y)) {
            std::fprintf(stderr, "qt_atlas_shot: 50 N 10 E is not on the first map\n");
            QCoreApplication::exit(1);
            return;
        }
        const TPoint c = map.MapImageToControl(Point(x, y));
        QToolButton* zoom = widget.zoomButton();
        WriteFile(readyFile, Line(zoom->mapToGlobal(zoom->rect().center()), "zoom") +
                                 Line(widget.mapWidget()->mapToGlobal(QPoint(c.X, c.Y)), "map"));
    });
    // Waits for the click that switches maps.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (atlas.CurrentMapIndex() == coarsest)
            return;
        poll.stop();
        widget.mapWidget()->repaint(); // on the screen before the places are told
        WriteFile(placesFile, Places(widget, atlas));
    });
    poll.start(50);
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
