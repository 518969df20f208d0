#include "ViewerSettings.h"

#include <QFileInfo>
#include <QMainWindow>

namespace cartaris::viewer {

namespace {

bool KnownMouseMode(int Mode) {
    switch (Mode) {
    case maPan:
    case maZoomWindow:
    case maZoomDrag:
    case maSelectRect:
    case maRubberBand:
    case maMouseTrace:
        return true;
    default:
        return false;
    }
}

} // namespace

ViewerSettings::ViewerSettings(const QString& FileName)
    : FSettings(FileName.isEmpty() ? std::make_unique<QSettings>()
                                   : std::make_unique<QSettings>(FileName, QSettings::IniFormat)) {}

QStringList ViewerSettings::recentFiles() const {
    return FSettings->value("recentFiles").toStringList();
}

void ViewerSettings::addRecentFile(const QString& Path) {
    const QString path = QFileInfo(Path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    FSettings->setValue("recentFiles", files);
}

TViewOptions ViewerSettings::options() const {
    TViewOptions o;
    const QSettings& s = *FSettings;
    const int grid = s.value("view/grid", static_cast<int>(o.Grid)).toInt();
    if (grid >= 0 && grid <= static_cast<int>(TGridKind::UTMGrid))
        o.Grid = static_cast<TGridKind>(grid);
    o.CalibPoints = s.value("view/calibPoints", o.CalibPoints).toBool();
    o.GratLineDist = s.value("view/gratLineDist", o.GratLineDist).toDouble();
    o.UTMGridDist = s.value("view/utmGridDist", o.UTMGridDist).toInt();
    o.AntiAlias = s.value("view/antiAlias", o.AntiAlias).toBool();
    const int mode = s.value("view/mouseMode", static_cast<int>(o.MouseMode)).toInt();
    if (KnownMouseMode(mode))
        o.MouseMode = static_cast<TMouseActMode>(mode);
    return o;
}

void ViewerSettings::setOptions(const TViewOptions& Options) {
    QSettings& s = *FSettings;
    s.setValue("view/grid", static_cast<int>(Options.Grid));
    s.setValue("view/calibPoints", Options.CalibPoints);
    s.setValue("view/gratLineDist", Options.GratLineDist);
    s.setValue("view/utmGridDist", Options.UTMGridDist);
    s.setValue("view/antiAlias", Options.AntiAlias);
    s.setValue("view/mouseMode", static_cast<int>(Options.MouseMode));
}

void ViewerSettings::restoreWindow(QMainWindow& Window) const {
    Window.restoreGeometry(FSettings->value("window/geometry").toByteArray());
    Window.restoreState(FSettings->value("window/state").toByteArray());
}

void ViewerSettings::saveWindow(const QMainWindow& Window) {
    FSettings->setValue("window/geometry", Window.saveGeometry());
    FSettings->setValue("window/state", Window.saveState());
}

} // namespace cartaris::viewer
