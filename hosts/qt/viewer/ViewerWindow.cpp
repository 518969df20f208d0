#include "ViewerWindow.h"

#include "CalSections.h"
#include "CalibrationMode.h"
#include "DbOverlay.h"
#include "LandmarkDocks.h"
#include "Nrv_geoatlas.h"
#include "Nrv_geomap.h"
#include "Qt_geoatlaswidget.h"
#include "Qt_geomapwidget.h"
#include "ViewerActions.h"
#include "ViewerExport.h"
#include "ViewerStatusBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace cartaris::viewer {

namespace {

const QString AppTitle = QStringLiteral("cartaris viewer");

TShowGrat ShowGratOf(const TViewOptions& O) {
    switch (O.Grid) {
    case TGridKind::Graticule:
        return O.CalibPoints ? sgPointsAndLines : sgLines;
    case TGridKind::UTMGrid:
        return O.CalibPoints ? sgPointsAndUTMGrid : sgUTMGrid;
    case TGridKind::None:
        break;
    }
    return O.CalibPoints ? sgPoints : sgNone;
}

TgmZoomStackEntry ViewOf(const TGeoMap& M) {
    return {M.TopLeft().X, M.TopLeft().Y, M.Magnification()};
}

std::string Local(const QString& Path) {
    return QFileInfo(Path).absoluteFilePath().toStdString();
}

} // namespace

ViewerWindow::ViewerWindow(const QString& SettingsFile, QWidget* Parent)
    : QMainWindow(Parent), FSettings(SettingsFile), FOptions(FSettings.options()) {
    setWindowTitle(AppTitle);
    FActions = std::make_unique<ViewerActions>(*this);
    FStatus = new ViewerStatusBar(this);
    setStatusBar(FStatus);
    FStack = new QStackedWidget(this);
    setCentralWidget(FStack);
    FMapWidget = new GeoMapWidget(FStack);
    FStack->addWidget(FMapWidget);
    TGeoMap& m = *FMapWidget->Map();
    m.SetEmptyMsg("Open a calibration file or a folder of maps");
    // Map images are named relative to their calibration file.
    m.OnMapImageRequest = [this](TObject*, std::string& FileName) {
        const QString name = QString::fromStdString(FileName);
        if (!FileName.empty() && QFileInfo(name).isRelative() && !QFileInfo::exists(name)) {
            const QString beside = QDir(FMapFolder).filePath(name);
            if (QFileInfo::exists(beside))
                FileName = beside.toStdString();
        }
    };
    FDb = std::make_unique<DbOverlay>();
    FDb->attach(m);
    FDocks = new LandmarkDocks(*this);
    ConnectMapWidget(*FMapWidget);
    FCalibration = new CalibrationDock(*FMapWidget, this);
    addDockWidget(Qt::RightDockWidgetArea, FCalibration);
    FCalibration->hide();
    connect(FActions->Calibrate, &QAction::toggled, FCalibration, &QWidget::setVisible);
    connect(FCalibration->toggleViewAction(), &QAction::toggled, FActions->Calibrate,
            &QAction::setChecked);
    ConnectActions();
    ConnectDataActions();
    SyncOptionActions();
    FillRecentMenu();
    ApplyOptions();
    UpdateNavigation();
    resize(960, 680);
    FSettings.restoreWindow(*this);
}

ViewerWindow::~ViewerWindow() = default;

// ---------------------------------------------------------------------------
// Errors

bool ViewerWindow::Attempt(const std::function<bool()>& Work) {
    try {
        return Work();
    } catch (const std::exception& e) {
        return Fail(QString::fromStdString(e.what()));
    }
}

bool ViewerWindow::Fail(const QString& Message) {
    FLastError = Message;
    return false;
}

void ViewerWindow::ShowError() {
    QMessageBox::warning(this, AppTitle, FLastError);
}

// ---------------------------------------------------------------------------
// The parts

TGeoMap* ViewerWindow::map() const {
    if (FAtlasShown)
        return &FAtlas->Atlas()->CurrentMap();
    TGeoMap* m = FMapWidget->Map();
    return m->MapImgWidth() > 0 ? m : nullptr;
}

GeoMapWidget* ViewerWindow::mapWidget() const {
    return FAtlasShown ? FAtlas->mapWidget() : FMapWidget;
}

void ViewerWindow::ConnectMapWidget(GeoMapWidget& W) {
    connect(&W, &GeoMapWidget::zoomPanned, this, &ViewerWindow::ViewChanged);
    connect(&W, &GeoMapWidget::mouseMovedGeo, this, &ViewerWindow::MouseMovedGeo);
    connect(&W, &GeoMapWidget::rubberBandBegun, this, [this](QPoint P) { RubberBand(P, 0); });
    connect(&W, &GeoMapWidget::rubberBandContinued, this, [this](QPoint P) { RubberBand(P, 1); });
    connect(&W, &GeoMapWidget::rubberBandEnded, this, [this](QPoint P) { RubberBand(P, 2); });
    connect(&W, &GeoMapWidget::selectRect, this,
            [this](int Kind, double X1, double Y1, double X2, double Y2) {
                // Kind 1 gives the corners as longitude, latitude.
                if (Kind == 1)
                    FStatus->showMessage(tr("Selected %1 to %2")
                                             .arg(QString::fromStdString(DecimalText(Y1, X1)),
                                                  QString::fromStdString(DecimalText(Y2, X2))));
            });
    W.installEventFilter(this);
    FDocks->watch(W);
}

bool ViewerWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == mapWidget()) {
        if (Event->type() == QEvent::MouseButtonPress)
            FClicked = true;
        // The atlas switches maps on a press; look once the press is handled.
        if (FAtlasShown && Event->type() == QEvent::MouseButtonRelease)
            CheckAtlasMap();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Opening

bool ViewerWindow::openCalibration(const QString& FileName, const QString& SectionId) {
    if (!QFileInfo(FileName).isFile())
        return Fail(tr("Cannot open '%1'.").arg(FileName));
    return Attempt([&] {
        const std::string file = Local(FileName);
        const std::string id = SectionId.toStdString();
        TCalibData probe;
        TCalibModel model = cmUndefined;
        if (!ParseCalibData(file, id, probe, model))
            return Fail(SectionId.isEmpty()
                            ? tr("'%1' holds no calibration.").arg(FileName)
                            : tr("'%1' holds no calibration '%2'.").arg(FileName, SectionId));
        FAtlasShown = false;
        FStack->setCurrentWidget(FMapWidget);
        FMapFolder = QFileInfo(FileName).absolutePath();
        TGeoMap& m = *FMapWidget->Map();
        m.LoadCalDataFromXML(file, id);
        if (m.MapImgWidth() <= 0)
            return Fail(tr("The map image '%1' of '%2' was not found.")
                            .arg(QString::fromStdString(m.CalibData().MapFName), FileName));
        MapLoaded(FileName);
        return true;
    });
}

bool ViewerWindow::openAtlasFolder(const QString& Folder) {
    const QDir dir(Folder);
    if (!dir.exists())
        return Fail(tr("Cannot open the folder '%1'.").arg(Folder));
    auto* atlas = new GeoAtlasWidget(FStack);
    TGeoAtlas& a = *atlas->Atlas();
    QStringList skipped;
    // Name filters ignore case: europe.XML is found too.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& f : files) {
        if (ListCalSections(f.absoluteFilePath()).isEmpty())
            continue; // landmarks, symbols, other files
        const bool ok = Attempt([&] { return a.RegisterMap(Local(f.filePath())); });
        if (!ok)
            skipped << f.fileName();
    }
    if (a.NumRegMaps() == 0) {
        delete atlas;
        return Fail(tr("The folder '%1' holds no calibration files.").arg(Folder));
    }
    // Start with the coarsest map, the overview.
    int32_t coarsest = 1;
    for (int32_t i = 2; i <= a.NumRegMaps(); ++i)
        if (a.Maps(i).Resolution > a.Maps(coarsest).Resolution)
            coarsest = i;
    if (FAtlas) {
        FStack->removeWidget(FAtlas);
        FAtlas->deleteLater();
    }
    FAtlas = atlas;
    FDb->attach(a.CurrentMap());
    FStack->addWidget(atlas);
    FStack->setCurrentWidget(atlas);
    FAtlasShown = true;
    ConnectMapWidget(*atlas->mapWidget());
    connect(atlas, &GeoAtlasWidget::mapSelectorChanged, this, &ViewerWindow::CheckAtlasMap);
    connect(atlas, &GeoAtlasWidget::pointerButtonClicked, this, &ViewerWindow::ApplyMouseMode);
    const bool loaded = Attempt([&] { return a.SelectMap(coarsest); });
    FAtlasIndex = a.CurrentMapIndex();
    MapLoaded(Folder);
    if (!loaded)
        return Fail(tr("The map '%1' could not be loaded.")
                        .arg(QString::fromStdString(a.Maps(coarsest).MapFName)));
    if (!skipped.isEmpty())
        FStatus->showMessage(tr("Not registered: %1").arg(skipped.join(QStringLiteral(", "))),
                             10000);
    return true;
}

void ViewerWindow::CheckAtlasMap() {
    if (!FAtlasShown || FAtlas->Atlas()->CurrentMapIndex() == FAtlasIndex)
        return;
    FAtlasIndex = FAtlas->Atlas()->CurrentMapIndex();
    TGeoMap& m = *map();
    ApplyOptions();
    m.ClearZoomHistory(); // the old views belong to another image
    FHistoryPos = 0;
    FMeasure.Clear();
    FClicked = false;
    FStatus->showMeasure({});
    FStatus->showMessage(QString::fromStdString(FAtlas->Atlas()->Maps(FAtlasIndex).Caption));
    FDocks->setMap(&m);
    UpdateViewStatus();
    UpdateNavigation();
}

void ViewerWindow::MapLoaded(const QString& Path) {
    TGeoMap& m = *map();
    ApplyOptions();
    m.ZoomFitPage();
    m.ClearZoomHistory();
    FHistoryPos = 0;
    FMeasure.Clear();
    FClicked = false;
    FStatus->showMeasure({});
    FDocks->setMap(&m);
    if (!Path.isEmpty()) { // not a map made in memory
        FStatus->showMessage(tr("Opened %1").arg(QFileInfo(Path).fileName()), 5000);
        FSettings.addRecentFile(Path);
        FillRecentMenu();
    }
    UpdateViewStatus();
    UpdateNavigation();
}

bool ViewerWindow::openLandmarks(const QString& FileName, const QString& SetId) {
    TGeoMap* m = map();
    if (m == nullptr)
        return Fail(tr("Open a map first."));
    return Attempt([&] {
        if (!m->LoadLandMarks(Local(FileName), SetId.toStdString()))
            return Fail(tr("'%1' holds no landmarks%2.")
                            .arg(FileName, SetId.isEmpty() ? QString() : " '" + SetId + "'"));
        FStatus->showMessage(tr("%n landmark(s) loaded", nullptr, m->NumLandMarks()), 5000);
        FDocks->refresh();
        return true;
    });
}

bool ViewerWindow::saveLandmarks(const QString& FileName, const QString& SetId) {
    TGeoMap* m = map();
    if (m == nullptr)
        return Fail(tr("Open a map first."));
    return Attempt([&] {
        m->SaveLandmarks(Local(FileName), SetId.toStdString());
        return true;
    });
}

// ---------------------------------------------------------------------------
// Navigation

void ViewerWindow::setMouseMode(TMouseActMode Mode) {
    FOptions.MouseMode = Mode;
    ApplyMouseMode();
    if (Mode != maRubberBand) {
        FMeasure.Clear();
        FStatus->showMeasure({});
    }
    SyncOptionActions();
    FSettings.setOptions(FOptions);
}

void ViewerWindow::ApplyMouseMode() {
    FMapWidget->Map()->SetMouseAction(FOptions.MouseMode);
    // While the atlas's zoom button is down, its clicks switch maps.
    if (FAtlasShown && !FAtlas->Atlas()->ZoomButton().Down())
        FAtlas->Atlas()->CurrentMap().SetMouseAction(FOptions.MouseMode);
}

void ViewerWindow::AnnounceView() {
    if (TGeoMap* m = map())
        m->DoZoomPanEvent();
}

void ViewerWindow::ViewChanged() {
    CheckAtlasMap();
    TGeoMap* m = map();
    if (m == nullptr)
        return;
    // A drag records its view when the button is released.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        if (m->GetZoomStackEntry(0) != ViewOf(*m))
            m->ZoomStateOnStack();
        FHistoryPos = 0;
    }
    UpdateViewStatus();
    UpdateNavigation();
}

int ViewerWindow::HistoryPos() const {
    const TGeoMap* m = map();
    if (m == nullptr)
        return 0;
    const TgmZoomStackEntry now = ViewOf(*m);
    if (m->GetZoomStackEntry(FHistoryPos) == now)
        return FHistoryPos;
    for (int i = 0; i > -TGeoMap::ZoomRingSize; --i)
        if (m->GetZoomStackEntry(i) == now)
            return i;
    return 0;
}

bool ViewerWindow::canGoBack() const {
    const TGeoMap* m = map();
    if (m == nullptr)
        return false;
    const TgmZoomStackEntry now = ViewOf(*m);
    for (int i = HistoryPos() - 1; i > -TGeoMap::ZoomRingSize; --i) {
        const TgmZoomStackEntry e = m->GetZoomStackEntry(i);
        if (!e.IsEmpty() && e != now)
            return true;
    }
    return false;
}

bool ViewerWindow::canGoForward() const {
    const TGeoMap* m = map();
    if (m == nullptr)
        return false;
    const TgmZoomStackEntry now = ViewOf(*m);
    for (int i = HistoryPos() + 1; i <= 0; ++i)
        if (m->GetZoomStackEntry(i) != now)
            return true;
    return false;
}

void ViewerWindow::goBack() {
    TGeoMap* m = map();
    if (m == nullptr)
        return;
    const TgmZoomStackEntry now = ViewOf(*m);
    for (int i = HistoryPos() - 1; i > -TGeoMap::ZoomRingSize; --i) {
        const TgmZoomStackEntry e = m->GetZoomStackEntry(i);
        if (!e.IsEmpty() && e != now) {
            m->ZoomHistory(i);
            FHistoryPos = i;
            break;
        }
    }
    UpdateViewStatus();
    UpdateNavigation();
}

void ViewerWindow::goForward() {
    TGeoMap* m = map();
    if (m == nullptr)
        return;
    const TgmZoomStackEntry now = ViewOf(*m);
    for (int i = HistoryPos() + 1; i <= 0; ++i)
        if (m->GetZoomStackEntry(i) != now) {
            m->ZoomHistory(i);
            FHistoryPos = i;
            break;
        }
    UpdateViewStatus();
    UpdateNavigation();
}

void ViewerWindow::fitPage() {
    if (TGeoMap* m = map()) {
        m->ZoomFitPage();
        AnnounceView();
    }
}

void ViewerWindow::actualSize() {
    if (TGeoMap* m = map()) {
        const TPoint centre = m->ControlToMapImage(Point(m->Width() / 2, m->Height() / 2));
        m->SetMagnification(1.0);
        m->BringMapPixelToCenter(centre);
        AnnounceView();
    }
}

bool ViewerWindow::goTo(const QString& Position) {
    const std::optional<TLatLong> p = ParsePosition(Position.toStdString());
    if (!p)
        return Fail(tr("'%1' is not a position: give latitude and longitude, e.g. "
                       "48.1372 11.5753 or 48°08'14\"N 11°34'31\"E.")
                        .arg(Position));
    TGeoMap* m = map();
    if (m == nullptr)
        return Fail(tr("Open a map first."));
    if (!m->IsPositionWithinMap(p->Lat, p->Long))
        return Fail(
            tr("%1 lies outside the map.").arg(QString::fromStdString(DmsText(p->Lat, p->Long))));
    m->BringLocationToCenter(p->Lat, p->Long);
    AnnounceView();
    return true;
}

void ViewerWindow::UpdateNavigation() {
    const bool open = map() != nullptr;
    FActions->Back->setEnabled(canGoBack());
    FActions->Forward->setEnabled(canGoForward());
    for (QAction* a :
         {FActions->FitPage, FActions->ActualSize, FActions->GoTo, FActions->CopyPosition,
          FActions->OpenLandmarks, FActions->SaveLandmarks, FActions->ExportView,
          FActions->ExportMap, FActions->Print, FActions->PrintPdf})
        a->setEnabled(open);
}

// ---------------------------------------------------------------------------
// Reading positions

std::optional<TLatLong> ViewerWindow::PixelPosition(int X, int Y) const {
    const TGeoMap* m = map();
    if (m == nullptr)
        return std::nullopt;
    bool okLat = false;
    bool okLong = false;
    const double lat = m->CalcLatitude(X, Y, okLat);
    const double lon = m->CalcLongitude(X, Y, okLong);
    if (!okLat || !okLong)
        return std::nullopt;
    return TLatLong{lat, lon};
}

void ViewerWindow::UpdateViewStatus() {
    const TGeoMap* m = map();
    if (m == nullptr)
        return;
    FStatus->showView(m->Magnification(), m->CalibData().Resolution);
}

void ViewerWindow::MouseMovedGeo(double Lat, double Long) {
    const TGeoMap* m = map();
    if (m == nullptr)
        return;
    FStatus->showPosition(Lat, Long, m->LastMousePosX(), m->LastMousePosY());
    if (FMeasure.Open()) {
        FMeasure.Hover({Lat, Long});
        FStatus->showMeasure(QString::fromStdString(FMeasure.Text()));
    }
}

void ViewerWindow::RubberBand(QPoint Pixel, int Stage) {
    const std::optional<TLatLong> p = PixelPosition(Pixel.x(), Pixel.y());
    if (!p) {
        FMeasure.Clear();
        FStatus->showMeasure(tr("outside the calibration"));
        return;
    }
    if (Stage == 0)
        FMeasure.Begin(*p);
    else
        FMeasure.Add(*p, Stage == 2);
    FStatus->showMeasure(QString::fromStdString(FMeasure.Text()));
}

QString ViewerWindow::lastClickText() const {
    const TGeoMap* m = map();
    if (m == nullptr || !FClicked)
        return {};
    const std::optional<TLatLong> p = PixelPosition(m->LastClickPosX(), m->LastClickPosY());
    return p ? QString::fromStdString(DecimalText(p->Lat, p->Long)) : QString();
}

bool ViewerWindow::copyLastClick() {
    const QString text = lastClickText();
    if (text.isEmpty())
        return Fail(tr("Click into the map first."));
    QGuiApplication::clipboard()->setText(text);
    FStatus->showMessage(tr("Copied %1").arg(text), 5000);
    return true;
}

// ---------------------------------------------------------------------------
// Display

void ViewerWindow::setOptions(const TViewOptions& Options) {
    FOptions = Options;
    ApplyOptions();
    SyncOptionActions();
    FSettings.setOptions(FOptions);
}

void ViewerWindow::ApplyOptions() {
    std::vector<TGeoMap*> maps{FMapWidget->Map()};
    if (FAtlasShown)
        maps.push_back(map());
    for (TGeoMap* m : maps) {
        m->SetSuppressPaint(true); // one repaint for all options
        m->SetShowGrat(ShowGratOf(FOptions));
        m->SetGratLineDist(FOptions.GratLineDist);
        m->SetUTMGridDist(FOptions.UTMGridDist);
        m->SetAntiAlias(FOptions.AntiAlias);
        m->SetSuppressPaint(false); // repaints
    }
    ApplyMouseMode();
}

void ViewerWindow::SyncOptionActions() {
    const ViewerActions& a = *FActions;
    if (auto it = a.ModeActions.find(FOptions.MouseMode); it != a.ModeActions.end())
        it->second->setChecked(true);
    a.GridNone->setChecked(FOptions.Grid == TGridKind::None);
    a.Graticule->setChecked(FOptions.Grid == TGridKind::Graticule);
    a.UTMGrid->setChecked(FOptions.Grid == TGridKind::UTMGrid);
    a.CalibPoints->setChecked(FOptions.CalibPoints);
    a.AntiAlias->setChecked(FOptions.AntiAlias);
}

// ---------------------------------------------------------------------------
// Export and printing

bool ViewerWindow::exportPicture(const QString& FileName, bool WholeMap, double Magnify) {
    TGeoMap* m = map();
    if (m == nullptr)
        return Fail(tr("Open a map first."));
    return Attempt([&] {
        ExportPicture(*m, FileName, WholeMap, Magnify);
        return true;
    });
}

bool ViewerWindow::printToPdf(const QString& FileName) {
    TGeoMap* m = map();
    if (m == nullptr)
        return Fail(tr("Open a map first."));
    return Attempt([&] {
        PrintToPdf(*m, FileName);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Actions: the dialogs live here only

void ViewerWindow::ConnectActions() {
    ViewerActions& a = *FActions;
    connect(a.OpenFile, &QAction::triggered, this, &ViewerWindow::AskOpenFile);
    connect(a.OpenFolder, &QAction::triggered, this, &ViewerWindow::AskOpenFolder);
    connect(a.OpenLandmarks, &QAction::triggered, this, &ViewerWindow::AskOpenLandmarks);
    connect(a.SaveLandmarks, &QAction::triggered, this, &ViewerWindow::AskSaveLandmarks);
    connect(a.ExportView, &QAction::triggered, this, [this] { AskExport(false); });
    connect(a.ExportMap, &QAction::triggered, this, [this] { AskExport(true); });
    connect(a.Print, &QAction::triggered, this, &ViewerWindow::AskPrint);
    connect(a.PrintPdf, &QAction::triggered, this, &ViewerWindow::AskPrintPdf);
    connect(a.Quit, &QAction::triggered, this, &QWidget::close);
    connect(a.CopyPosition, &QAction::triggered, this, [this] {
        if (!copyLastClick())
            ShowError();
    });
    connect(a.Back, &QAction::triggered, this, &ViewerWindow::goBack);
    connect(a.Forward, &QAction::triggered, this, &ViewerWindow::goForward);
    connect(a.FitPage, &QAction::triggered, this, &ViewerWindow::fitPage);
    connect(a.ActualSize, &QAction::triggered, this, &ViewerWindow::actualSize);
    connect(a.GoTo, &QAction::triggered, this, &ViewerWindow::AskGoTo);
    connect(a.Modes, &QActionGroup::triggered, this, [this](QAction* Mode) {
        setMouseMode(static_cast<TMouseActMode>(Mode->data().toInt()));
    });
    connect(a.Grids, &QActionGroup::triggered, this, [this](QAction* Grid) {
        TViewOptions o = FOptions;
        o.Grid = static_cast<TGridKind>(Grid->data().toInt());
        setOptions(o);
    });
    connect(a.CalibPoints, &QAction::toggled, this, [this](bool On) {
        TViewOptions o = FOptions;
        o.CalibPoints = On;
        setOptions(o);
    });
    connect(a.AntiAlias, &QAction::toggled, this, [this](bool On) {
        TViewOptions o = FOptions;
        o.AntiAlias = On;
        setOptions(o);
    });
    connect(a.GridSpacing, &QAction::triggered, this, &ViewerWindow::AskGridSpacing);
    connect(a.About, &QAction::triggered, this, [this] {
        QMessageBox::about(this, AppTitle,
                           tr("Shows calibrated scanned maps: positions under the cursor, "
                              "distances, grids, landmarks, export and printing."));
    });
}

void ViewerWindow::FillRecentMenu() {
    QMenu* menu = FActions->RecentMenu;
    menu->clear();
    const QStringList files = FSettings.recentFiles();
    for (const QString& f : files)
        connect(menu->addAction(f), &QAction::triggered, this, [this, f] { openPath(f); });
    menu->setEnabled(!files.isEmpty());
}

void ViewerWindow::openPath(const QString& Path) {
    const QFileInfo info(Path);
    if (info.isDir()) {
        if (!openAtlasFolder(Path))
            ShowError();
        return;
    }
    const QVector<TCalSection> sections = ListCalSections(Path);
    QString id;
    if (sections.size() > 1) {
        QStringList items;
        for (const TCalSection& s : sections)
            items << (s.Caption.isEmpty() ? s.Id : s.Id + QStringLiteral(" \u2014 ") + s.Caption);
        bool ok = false;
        const QString item = QInputDialog::getItem(
            this, AppTitle, tr("'%1' holds several maps:").arg(info.fileName()), items, 0, false,
            &ok);
        if (!ok)
            return;
        id = sections[items.indexOf(item)].Id;
    }
    if (!openCalibration(Path, id))
        ShowError();
}

void ViewerWindow::AskOpenFile() {
    const QString f = QFileDialog::getOpenFileName(this, tr("Open calibration"), {},
                                                   tr("Calibrations (*.xml);;All files (*)"));
    if (!f.isEmpty())
        openPath(f);
}

void ViewerWindow::AskOpenFolder() {
    const QString d = QFileDialog::getExistingDirectory(this, tr("Open folder of maps"));
    if (!d.isEmpty())
        openPath(d);
}

void ViewerWindow::AskOpenLandmarks() {
    const QString f = QFileDialog::getOpenFileName(this, tr("Open landmarks"), FMapFolder,
                                                   tr("Landmarks (*.xml);;All files (*)"));
    if (!f.isEmpty() && !openLandmarks(f))
        ShowError();
}

void ViewerWindow::AskSaveLandmarks() {
    const QString f = QFileDialog::getSaveFileName(this, tr("Save landmarks"), FMapFolder,
                                                   tr("Landmarks (*.xml)"));
    if (f.isEmpty())
        return;
    bool ok = false;
    const QString id = QInputDialog::getText(this, AppTitle, tr("Identifier of the set:"),
                                             QLineEdit::Normal, QFileInfo(f).baseName(), &ok);
    if (ok && !saveLandmarks(f, id))
        ShowError();
}

void ViewerWindow::AskExport(bool WholeMap) {
    const TGeoMap* m = map();
    if (m == nullptr)
        return;
    bool ok = false;
    const double mag = QInputDialog::getDouble(
        this, AppTitle, tr("Magnification (screen pixels per map-image pixel):"),
        WholeMap ? 1.0 : m->Magnification(), 1.0 / 64, 64, 3, &ok);
    if (!ok)
        return;
    const QString f = QFileDialog::getSaveFileName(this, tr("Export picture"), {},
                                                   tr("PNG (*.png);;JPEG (*.jpg *.jpeg)"));
    if (!f.isEmpty() && !exportPicture(f, WholeMap, mag))
        ShowError();
}

void ViewerWindow::AskPrint() {
    TGeoMap* m = map();
    const bool ok = m == nullptr || Attempt([&] {
                        PrintWithDialog(*m, this); // false: the user cancelled
                        return true;
                    });
    if (!ok)
        ShowError();
}

void ViewerWindow::AskPrintPdf() {
    const QString f = QFileDialog::getSaveFileName(this, tr("Print to PDF"), {}, tr("PDF (*.pdf)"));
    if (!f.isEmpty() && !printToPdf(f))
        ShowError();
}

void ViewerWindow::AskGoTo() {
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, AppTitle,
        tr("Latitude and longitude (decimal degrees or degrees, minutes, seconds):"),
        QLineEdit::Normal, {}, &ok);
    if (ok && !goTo(text))
        ShowError();
}

void ViewerWindow::AskGridSpacing() {
    bool ok = false;
    TViewOptions o = FOptions;
    o.GratLineDist =
        QInputDialog::getDouble(this, AppTitle, tr("Graticule spacing in degrees (0: automatic):"),
                                o.GratLineDist, 0, 60, 4, &ok);
    if (!ok)
        return;
    o.UTMGridDist =
        QInputDialog::getInt(this, AppTitle, tr("UTM grid spacing in metres (0: automatic):"),
                             o.UTMGridDist, 0, 10000000, 1000, &ok);
    if (ok)
        setOptions(o);
}

// ---------------------------------------------------------------------------
// Database and landmarks

bool ViewerWindow::openDatabase(const QString& Base) {
    QString error;
    if (!FDb->open(Base, error))
        return Fail(error);
    setDatabaseShown(true);
    return true;
}

void ViewerWindow::setDatabaseShown(bool Shown) {
    FDb->setShown(Shown);
    FActions->ShowDatabase->setChecked(Shown);
    if (TGeoMap* m = map())
        m->Repaint();
}

bool ViewerWindow::createMap(double LatLow, double LongLow, double LatHigh, double LongHigh,
                             bool WithDatabase) {
    if (!(LatLow < LatHigh && LongLow < LongHigh && LatLow >= -90 && LatHigh <= 90))
        return Fail(tr("The box needs its south below its north, its west below its east and "
                       "its latitudes within -90..90."));
    // About a pixel per 1/200 of the larger side, square in the middle.
    const double height = LatHigh - LatLow;
    const double width =
        (LongHigh - LongLow) * std::cos((LatLow + LatHigh) / 2 * std::numbers::pi / 180);
    const double scale = 1200 / std::max({height, width, 1e-9});
    const auto side = [&](double Degrees) {
        return static_cast<int32_t>(std::clamp(Degrees * scale, 200.0, 1200.0)) + 60;
    };
    // Graticule steps of 1, 2 or 5 times a power of ten, some six a side.
    const double raw = std::max(LatHigh - LatLow, LongHigh - LongLow) / 6;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw <= decade       ? decade
                        : raw <= 2 * decade ? 2 * decade
                        : raw <= 5 * decade ? 5 * decade
                                            : 10 * decade;
    return Attempt([&] {
        FAtlasShown = false;
        FStack->setCurrentWidget(FMapWidget);
        FMapWidget->Map()->CreateEmptyMapInMemory(
            LatLow, LongLow, LatHigh, LongHigh, step, step, side(width), side(height), true,
            WithDatabase ? FDb->generatedMapDrawing() : TOnDrawMapDataEvent{});
        MapLoaded({});
        return true;
    });
}

void ViewerWindow::ConnectDataActions() {
    ViewerActions& a = *FActions;
    connect(a.OpenDatabase, &QAction::triggered, this, &ViewerWindow::AskOpenDatabase);
    connect(a.ShowDatabase, &QAction::toggled, this, &ViewerWindow::setDatabaseShown);
    connect(a.NewMap, &QAction::triggered, this, &ViewerWindow::AskNewMap);
    a.DataMenu->addAction(FDocks->classDock()->toggleViewAction());
    a.DataMenu->addAction(FDocks->listDock()->toggleViewAction());
}

void ViewerWindow::AskOpenDatabase() {
    const QString f = QFileDialog::getOpenFileName(this, tr("Open geographic database"), {},
                                                   tr("Databases (*.nrvgdd);;All files (*)"));
    if (!f.isEmpty() && !openDatabase(f))
        ShowError();
}

void ViewerWindow::AskNewMap() {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, AppTitle, tr("Box as south, west, north, east in degrees:"),
                              QLineEdit::Normal, QStringLiteral("44, 5, 49, 17"), &ok);
    if (!ok)
        return;
    const QStringList parts = text.split(',');
    double v[4] = {};
    ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i)
        v[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok) {
        Fail(tr("'%1' is not a box: give four numbers separated by commas.").arg(text));
        ShowError();
        return;
    }
    const bool withDb =
        FDb->isOpen() &&
        QMessageBox::question(this, AppTitle, tr("Draw the database on it?")) == QMessageBox::Yes;
    if (!createMap(v[0], v[1], v[2], v[3], withDb))
        ShowError();
}

void ViewerWindow::closeEvent(QCloseEvent* Event) {
    FSettings.saveWindow(*this);
    FSettings.setOptions(FOptions);
    Event->accept();
}

} // namespace cartaris::viewer
