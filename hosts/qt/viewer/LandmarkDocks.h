// Two docks on the map's landmarks: their classes with counts and
// visibility switches, and the list of landmarks (a click centres and
// highlights one), with the tools that add a landmark where the map is
// clicked, with a caption and a symbol of a symbol repository, and remove
// the nearest one or those in a selected rectangle.
//
// Every operation is callable without the docks' widgets.
#pragma once

#include "Nrv_gmsymbols.h"

#include <QObject>
#include <QPoint>

class QAction;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QTreeWidget;

namespace cartaris {
class GeoMapWidget;
class TGeoMap;
} // namespace cartaris

namespace cartaris::viewer {

class LandmarkDocks : public QObject {
    Q_OBJECT

public:
    /// What a click into the map does.
    enum class TClickTool { None, Add, Remove };

    /// Makes the docks and adds them, hidden, to Window's right side.
    explicit LandmarkDocks(QMainWindow& Window);
    ~LandmarkDocks() override;

    /// The map worked on (nullptr: none); lists its landmarks.
    void setMap(TGeoMap* Map);
    /// Lists the landmarks again after they changed elsewhere.
    void refresh();
    /// Watches Widget for clicks and selected rectangles (the tools).
    void watch(GeoMapWidget& Widget);

    /// Reads the symbols of repository Id ('' the first) of FileName; false,
    /// with Error set and the old symbols kept, when it holds none.
    bool loadSymbols(const QString& FileName, const QString& Id, QString& Error);
    const TSymbolRepository& symbols() const { return FSymbols; }

    void setClassVisible(uint8_t Class, bool Visible);
    /// Centres landmark Index (1..NumLandMarks) and highlights it.
    void showLandmark(int32_t Index);
    /// Adds a landmark with Caption and symbol Symbol (1..symbols' count;
    /// 0: the map's default symbol), in the symbol's category as its class.
    /// False when there is no map or the host vetoed it.
    bool addLandmark(double Lat, double Long, const QString& Caption, int32_t Symbol);
    /// Removes the landmark nearest to the position; returns the index it
    /// had, 0 when none was removed.
    int32_t removeNearest(double Lat, double Long);
    /// Removes the landmarks inside the box; returns how many.
    int32_t removeInside(double LatLow, double LongLow, double LatHigh, double LongHigh);

    TClickTool clickTool() const { return FTool; }
    void setClickTool(TClickTool Tool);

    // The widgets, for the window and tests.
    QDockWidget* classDock() const { return FClassDock; }
    QDockWidget* listDock() const { return FListDock; }
    QTreeWidget* classTable() const { return FClasses; }
    QListWidget* landmarkList() const { return FList; }
    QLineEdit* captionEdit() const { return FCaption; }
    QComboBox* symbolChooser() const { return FSymbolBox; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FillSymbolChooser();
    void ApplyTool(int32_t ImageX, int32_t ImageY);
    void AskLoadSymbols();

    QMainWindow& FWindow;
    TGeoMap* FMap = nullptr;
    TSymbolRepository FSymbols{nullptr};
    TClickTool FTool = TClickTool::None;
    QPoint FPressedAt;
    QDockWidget* FClassDock;
    QDockWidget* FListDock;
    QTreeWidget* FClasses;
    QListWidget* FList;
    QLineEdit* FCaption;
    QComboBox* FSymbolBox;
    QAction* FAddTool;
    QAction* FRemoveTool;
    bool FFilling = false; // the widgets are refilled: no reactions
};

} // namespace cartaris::viewer
