// The viewer's main window: one calibrated map, or a folder of them as an
// atlas, with the position under the cursor, navigation, measuring, display
// options, export and printing.
//
// Every operation is a function that returns whether it worked and leaves
// the reason in lastError(); only the action handlers ask the user
// (file choosers, input) and show errors in a message box, so the window
// can be driven without dialogs.
#pragma once

#include "GeoText.h"
#include "Measure.h"
#include "ViewerSettings.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace cartaris {
class GeoAtlasWidget;
class GeoMapWidget;
class TGeoMap;
} // namespace cartaris

namespace cartaris::viewer {

class DbOverlay;
class LandmarkDocks;
struct ViewerActions;
class CalibrationDock;
class ViewerStatusBar;

class ViewerWindow : public QMainWindow {
    Q_OBJECT

public:
    /// SettingsFile: see ViewerSettings.
    explicit ViewerWindow(const QString& SettingsFile = {}, QWidget* Parent = nullptr);
    ~ViewerWindow() override;

    // --- Opening -----------------------------------------------------------
    /// Shows section SectionId ('' the first) of a calibration file with its
    /// map image, fitted to the window.
    bool openCalibration(const QString& FileName, const QString& SectionId = {});
    /// Registers every calibration file (*.xml holding a calibration) of
    /// Folder in a new atlas and shows its coarsest map.
    bool openAtlasFolder(const QString& Folder);
    /// Loads the landmark set SetId ('' the first) of FileName onto the map.
    bool openLandmarks(const QString& FileName, const QString& SetId = {});
    bool saveLandmarks(const QString& FileName, const QString& SetId);
    QString lastError() const { return FLastError; }
    /// Opens a folder as an atlas or a calibration file, asking which
    /// section when it holds several; errors go to a message box.
    void openPath(const QString& Path);

    // --- Navigation ------------------------------------------------------------
    void setMouseMode(TMouseActMode Mode);
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void fitPage();
    void actualSize();
    /// Centres a position typed as ParsePosition reads it.
    bool goTo(const QString& Position);

    // --- Reading positions -------------------------------------------------
    /// The last click's position as "lat, long" in decimal degrees, '' when
    /// there is none the calibration can convert.
    QString lastClickText() const;
    bool copyLastClick();
    const TMeasure& measure() const { return FMeasure; }

    // --- Display -----------------------------------------------------------
    const TViewOptions& options() const { return FOptions; }
    void setOptions(const TViewOptions& Options);

    // --- Export and printing -----------------------------------------------
    bool exportPicture(const QString& FileName, bool WholeMap, double Magnify);
    bool printToPdf(const QString& FileName);

    // --- Database and landmarks ---------------------------------------------
    /// Opens a geographic database (its base path) and draws it over the maps.
    bool openDatabase(const QString& Base);
    void setDatabaseShown(bool Shown);
    const DbOverlay& dbOverlay() const { return *FDb; }
    /// Shows a new calibrated map of the box, with the open database drawn
    /// on it when WithDatabase.
    bool createMap(double LatLow, double LongLow, double LatHigh, double LongHigh,
                   bool WithDatabase);
    LandmarkDocks& landmarkDocks() const { return *FDocks; }

    // --- Parts, for hosts and tests ----------------------------------------
    /// The map shown; nullptr before anything is open.
    TGeoMap* map() const;
    /// The widget showing map().
    GeoMapWidget* mapWidget() const;
    /// The atlas widget while a folder is open, else nullptr.
    GeoAtlasWidget* atlasWidget() const { return FAtlasShown ? FAtlas : nullptr; }
    ViewerStatusBar* viewerStatusBar() const { return FStatus; }
    ViewerActions& actions() const { return *FActions; }
    CalibrationDock* calibrationDock() const { return FCalibration; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    /// Notes clicks into the map and the atlas's switches between maps.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    /// Runs Work, turning the library's exceptions into lastError().
    bool Attempt(const std::function<bool()>& Work);
    bool Fail(const QString& Message);
    void ShowError();
    void ConnectMapWidget(GeoMapWidget& Widget);
    void ConnectActions();
    /// After a map was loaded: options, fitted view, fresh history.
    void MapLoaded(const QString& Path);
    void ApplyOptions();
    /// The chosen mouse mode on the maps (not while the atlas zooms).
    void ApplyMouseMode();
    void SyncOptionActions();
    void FillRecentMenu();
    /// The view changed: recorded in the history (unless a drag goes on),
    /// status bar updated.
    void ViewChanged();
    /// The atlas shows another of its maps since the last look.
    void CheckAtlasMap();
    /// Index of the position in the zoom history that the view is at.
    int HistoryPos() const;
    /// Fires the control's zoom-pan event after the window changed the view.
    void AnnounceView();
    void UpdateViewStatus();
    void UpdateNavigation();
    void MouseMovedGeo(double Lat, double Long);
    void RubberBand(QPoint Pixel, int Stage);
    std::optional<TLatLong> PixelPosition(int X, int Y) const;

    // Action handlers: they ask and report.
    void AskOpenFile();
    void AskOpenFolder();
    void AskOpenLandmarks();
    void AskSaveLandmarks();
    void AskExport(bool WholeMap);
    void AskPrint();
    void AskPrintPdf();
    void AskGoTo();
    void AskGridSpacing();
    void ConnectDataActions();
    void AskOpenDatabase();
    void AskNewMap();

    ViewerSettings FSettings;
    TViewOptions FOptions;
    std::unique_ptr<ViewerActions> FActions;
    ViewerStatusBar* FStatus = nullptr;
    QStackedWidget* FStack = nullptr;
    GeoMapWidget* FMapWidget = nullptr;
    GeoAtlasWidget* FAtlas = nullptr; // replaced for every folder
    bool FAtlasShown = false;
    int FAtlasIndex = 0; // the atlas map the window set up last
    QString FMapFolder;  // where the single map's image is looked for
    TMeasure FMeasure;
    bool FClicked = false; // a click into the map since it was loaded
    /// Position in the zoom history: 0 the latest view, -1 the one before.
    int FHistoryPos = 0;
    QString FLastError;
    std::unique_ptr<DbOverlay> FDb;
    LandmarkDocks* FDocks = nullptr;
    CalibrationDock* FCalibration = nullptr;
};

} // namespace cartaris::viewer
