// The viewer's status bar: the position under the cursor in every notation
// the field uses, the map-image pixel, the view's magnification and
// resolution, and the measurement of a rubber band.
#pragma once

#include <QStatusBar>

#include <array>

class QLabel;

namespace cartaris::viewer {

class ViewerStatusBar : public QStatusBar {
    Q_OBJECT

public:
    /// The fields, left to right.
    enum Field { Decimal, Dms, Grid, Mgrs, Pixel, Magnification, Resolution, Measure, FieldCount };

    explicit ViewerStatusBar(QWidget* Parent = nullptr);

    QString text(Field F) const;

    /// The position at map-image pixel (X, Y).
    void showPosition(double Lat, double Long, int X, int Y);
    /// Magnification (control pixels per map-image pixel) and the map's
    /// resolution in metres per map-image pixel (0: unknown).
    void showView(double Magnify, double MetresPerImagePixel);
    void showMeasure(const QString& Text);

private:
    std::array<QLabel*, FieldCount> FLabels{};
};

} // namespace cartaris::viewer
