// The viewer's actions with their menus and tool bars. The window connects
// them to what they do; this file only lays them out.
#pragma once

#include "Nrv_nrvbase.h"

#include <QObject>

#include <map>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

namespace cartaris::viewer {

struct ViewerActions {
    /// Makes the actions and puts them into Window's menu bar and tool bars.
    explicit ViewerActions(QMainWindow& Window);

    // File
    QAction* OpenFile;
    QAction* OpenFolder;
    QMenu* RecentMenu;
    QAction* OpenLandmarks;
    QAction* SaveLandmarks;
    QAction* ExportView;
    QAction* ExportMap;
    QAction* Print;
    QAction* PrintPdf;
    QAction* Quit;
    // Edit
    QAction* CopyPosition;
    // Navigate
    QAction* Back;
    QAction* Forward;
    QAction* FitPage;
    QAction* ActualSize;
    QAction* GoTo;
    /// The mouse modes, exclusive; each action's data is its TMouseActMode.
    QActionGroup* Modes;
    std::map<TMouseActMode, QAction*> ModeActions;
    // View
    QActionGroup* Grids; ///< data: TGridKind
    QAction* GridNone;
    QAction* Graticule;
    QAction* UTMGrid;
    QAction* CalibPoints;
    QAction* GridSpacing;
    QAction* AntiAlias;
    // Data: the database overlay, new maps, the landmark docks
    QMenu* DataMenu;
    QAction* OpenDatabase;
    QAction* ShowDatabase;
    QAction* NewMap;
    QAction* Calibrate; ///< shows the calibration dock
    // Help
    QAction* About;
};

} // namespace cartaris::viewer
