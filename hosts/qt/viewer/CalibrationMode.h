// The viewer's calibration mode: a dock where the user calibrates a map
// image by clicking control points on it and typing their positions. From
// three points on, every model is ranked by its leave-one-out error and the
// chosen one is fitted to the map shown, so its markers and residuals follow
// each change; the result is saved as a calibration section.
//
// Every operation works without dialogs (lastError() tells why one failed);
// only a double-click into the map asks for the position.
#pragma once

#include "Cartaris_calrank.h"

#include <QDockWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QTableWidget;

namespace cartaris {
class GeoMapWidget;
}

namespace cartaris::viewer {

class CalibrationDock : public QDockWidget {
    Q_OBJECT

public:
    /// Calibrates the map of Widget; clicks into it add and drag points while
    /// the dock is shown.
    explicit CalibrationDock(GeoMapWidget& Widget, QWidget* Parent = nullptr);

    /// Shows the image (JPEG or BMP) uncalibrated, without points.
    bool openImage(const QString& FileName);
    /// Drops the points and the calibration of the map shown, keeping its image.
    void startAnew();
    // The points belong to the image they were clicked on: once the window
    // shows another map, the first operation starts from no points.

    /// Adds a control point at map-image pixel (X, Y). Position is a
    /// latitude/longitude as ParsePosition reads it, or a UTM position
    /// "zone hemisphere easting northing" ("32N 691587 5334760", metres);
    /// UTM points must share one zone.
    bool addPoint(int X, int Y, const QString& Position);
    /// Moves point Index to another pixel.
    bool movePoint(int Index, int X, int Y);
    bool removePoint(int Index);
    /// Puts the point removed last back at its place.
    bool restorePoint();

    const std::vector<TControlPoint>& points() const { return FPoints; }
    /// How far the calibration shown misses each point (empty below three points).
    std::vector<TPointResidual> residuals() const;
    /// Every model, best first (empty below three points).
    const std::vector<TModelScore>& ranking() const { return FRanking; }
    /// The model fitted; cmUndefined below three points.
    TCalibModel model() const;
    /// Fits Model from now on instead of the best ranked one.
    bool setModel(TCalibModel Model);
    /// Writes the calibration as section SectionId of FileName, replacing
    /// that section or appending it.
    bool save(const QString& FileName, const QString& SectionId);
    QString lastError() const { return FLastError; }

signals:
    void calibrationChanged();

protected:
    /// Clicks into the map: a press near a point drags it, a double-click
    /// asks for the position of a new point there.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Fail(const QString& Message);
    /// Forgets the points when the map shows another image than theirs,
    /// leaving that map's calibration alone.
    void FollowMap();
    /// Ranks the models, fits the chosen one and refreshes the panel.
    void Refit();
    void ShowPoints();
    TCalibZone Zone() const;
    /// The map-image pixel under widget position Pos.
    QPoint ImagePixel(QPointF Pos) const;
    /// The point within a few screen pixels of image pixel P, or -1.
    int PointNear(QPoint P) const;
    void AskOpenImage();
    void AskSave();

    GeoMapWidget& FWidget;
    std::vector<TControlPoint> FPoints;
    std::string FImage; // the image FPoints were clicked on
    /// The UTM zone of points typed as UTM positions, if any.
    std::optional<TCalibZone> FTypedZone;
    struct TRemoved {
        std::size_t Index;
        TControlPoint Point;
    };
    std::optional<TRemoved> FRemoved;
    std::vector<TModelScore> FRanking;
    TCalibModel FPicked = cmUndefined; // cmUndefined: the best ranked
    int FDragged = -1;
    QString FLastError;
    QTableWidget* FTable = nullptr;
    QComboBox* FModels = nullptr;
    QLabel* FInfo = nullptr;
};

} // namespace cartaris::viewer
