#include "ViewerActions.h"

#include "ViewerSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace cartaris::viewer {

namespace {

QAction* Make(QObject* Parent, const QString& Text, const QKeySequence& Keys = {},
              const QString& ObjectName = {}) {
    auto* a = new QAction(Text, Parent);
    a->setShortcut(Keys);
    a->setObjectName(ObjectName);
    return a;
}

} // namespace

ViewerActions::ViewerActions(QMainWindow& W) {
    QMenuBar* bar = W.menuBar();

    QMenu* file = bar->addMenu(QObject::tr("&File"));
    OpenFile = file->addAction(QObject::tr("&Open calibration..."));
    OpenFile->setShortcut(QKeySequence::Open);
    OpenFolder = file->addAction(QObject::tr("Open folder as &atlas..."));
    OpenFolder->setShortcut(QKeySequence(QObject::tr("Ctrl+Shift+O")));
    RecentMenu = file->addMenu(QObject::tr("&Recent"));
    file->addSeparator();
    OpenLandmarks = file->addAction(QObject::tr("Open &landmarks..."));
    SaveLandmarks = file->addAction(QObject::tr("&Save landmarks as..."));
    file->addSeparator();
    ExportView = file->addAction(QObject::tr("&Export view as picture..."));
    ExportMap = file->addAction(QObject::tr("Export &whole map as picture..."));
    Print = file->addAction(QObject::tr("&Print..."));
    Print->setShortcut(QKeySequence::Print);
    PrintPdf = file->addAction(QObject::tr("Print to P&DF..."));
    file->addSeparator();
    Quit = file->addAction(QObject::tr("&Quit"));
    Quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    CopyPosition = edit->addAction(QObject::tr("&Copy clicked position"));
    CopyPosition->setShortcut(QKeySequence::Copy);

    QMenu* nav = bar->addMenu(QObject::tr("&Navigate"));
    Back = Make(&W, QObject::tr("&Back"), QKeySequence::Back, "back");
    Forward = Make(&W, QObject::tr("&Forward"), QKeySequence::Forward, "forward");
    FitPage = Make(&W, QObject::tr("Fit &page"), QKeySequence(QObject::tr("Ctrl+0")), "fitPage");
    ActualSize = Make(&W, QObject::tr("&1:1"), QKeySequence(QObject::tr("Ctrl+1")), "actualSize");
    GoTo = Make(&W, QObject::tr("&Go to position..."), QKeySequence(QObject::tr("Ctrl+G")));
    nav->addActions({Back, Forward, FitPage, ActualSize, GoTo});
    nav->addSeparator();

    Modes = new QActionGroup(&W);
    struct Mode {
        TMouseActMode Value;
        const char* Text;
        const char* Key;
    };
    static constexpr Mode modes[] = {{maPan, "Pa&n", "P"},
                                     {maZoomWindow, "&Zoom window", "Z"},
                                     {maZoomDrag, "Zoom &drag", "D"},
                                     {maSelectRect, "&Select rectangle", "S"},
                                     {maRubberBand, "&Rubber band (measure)", "M"},
                                     {maMouseTrace, "Mouse &trace", "T"}};
    QToolBar* tools = W.addToolBar(QObject::tr("Navigation"));
    tools->setObjectName("navigation");
    tools->addActions({Back, Forward, FitPage, ActualSize});
    tools->addSeparator();
    for (const Mode& m : modes) {
        QAction* a = Make(Modes, QObject::tr(m.Text), QKeySequence(QString::fromLatin1(m.Key)));
        a->setCheckable(true);
        a->setData(static_cast<int>(m.Value));
        ModeActions[m.Value] = a;
        nav->addAction(a);
        tools->addAction(a);
    }

    QMenu* view = bar->addMenu(QObject::tr("&View"));
    Grids = new QActionGroup(&W);
    GridNone = Make(Grids, QObject::tr("&No grid"));
    Graticule = Make(Grids, QObject::tr("&Graticule"));
    UTMGrid = Make(Grids, QObject::tr("&UTM grid"));
    const std::pair<QAction*, TGridKind> grids[] = {{GridNone, TGridKind::None},
                                                    {Graticule, TGridKind::Graticule},
                                                    {UTMGrid, TGridKind::UTMGrid}};
    for (auto [a, kind] : grids) {
        a->setCheckable(true);
        a->setData(static_cast<int>(kind));
        view->addAction(a);
    }
    CalibPoints = view->addAction(QObject::tr("&Calibration points"));
    CalibPoints->setCheckable(true);
    GridSpacing = view->addAction(QObject::tr("Grid &spacing..."));
    view->addSeparator();
    AntiAlias = view->addAction(QObject::tr("&Antialiased scaling"));
    AntiAlias->setCheckable(true);
    view->addSeparator();
    Calibrate = view->addAction(QObject::tr("Calibration &mode"));
    Calibrate->setCheckable(true);
    QToolBar* show = W.addToolBar(QObject::tr("Display"));
    show->setObjectName("display");
    show->addActions({Graticule, UTMGrid, CalibPoints});

    DataMenu = bar->addMenu(QObject::tr("&Data"));
    OpenDatabase = DataMenu->addAction(QObject::tr("Open &database..."));
    ShowDatabase = DataMenu->addAction(QObject::tr("&Show database"));
    ShowDatabase->setCheckable(true);
    ShowDatabase->setChecked(true);
    NewMap = DataMenu->addAction(QObject::tr("&New map of a box..."));
    DataMenu->addSeparator();

    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    About = help->addAction(QObject::tr("&About"));
}

} // namespace cartaris::viewer
