// What the viewer remembers between runs: the window's layout, the display
// options and the files opened last.
#pragma once

#include "Nrv_nrvbase.h"

#include <QSettings>
#include <QStringList>

#include <memory>

class QMainWindow;

namespace cartaris::viewer {

/// The lines drawn over the map; the control draws graticule lines or the
/// UTM grid, not both.
enum class TGridKind { None, Graticule, UTMGrid };

/// The display options the window applies to every map it shows.
struct TViewOptions {
    TGridKind Grid = TGridKind::Graticule;
    bool CalibPoints = false;
    double GratLineDist = 0; ///< degrees, 0: automatic
    int UTMGridDist = 0;     ///< metres, 0: automatic
    bool AntiAlias = true;
    TMouseActMode MouseMode = maPan;
};

class ViewerSettings {
public:
    /// The user's settings of the application; with a FileName, that INI
    /// file instead (tests, portable use).
    explicit ViewerSettings(const QString& FileName = {});

    static constexpr int MaxRecentFiles = 8;
    QStringList recentFiles() const;
    /// Puts Path first in the recent files.
    void addRecentFile(const QString& Path);

    TViewOptions options() const;
    void setOptions(const TViewOptions& Options);

    void restoreWindow(QMainWindow& Window) const;
    void saveWindow(const QMainWindow& Window);

private:
    std::unique_ptr<QSettings> FSettings;
};

} // namespace cartaris::viewer
