#include "ViewerStatusBar.h"

#include "GeoText.h"

#include <QLabel>

namespace cartaris::viewer {

ViewerStatusBar::ViewerStatusBar(QWidget* Parent) : QStatusBar(Parent) {
    static constexpr const char* tips[FieldCount] = {
        "Latitude, longitude in decimal degrees",
        "Latitude, longitude in degrees, minutes and seconds",
        "UTM zone, band, easting and northing (UPS in the polar caps), WGS 84",
        "MGRS reference, 1 m",
        "Map-image pixel (column, row)",
        "Magnification: screen pixels per map-image pixel",
        "Ground resolution of the view: metres per screen pixel",
        "Rubber band: last segment, total length along the great circle, bearing"};
    for (int i = 0; i < FieldCount; ++i) {
        auto* label = new QLabel(this);
        label->setToolTip(QString::fromLatin1(tips[i]));
        label->setObjectName(QStringLiteral("status%1").arg(i));
        addPermanentWidget(label, i == Measure ? 2 : 0);
        FLabels[i] = label;
    }
}

QString ViewerStatusBar::text(Field F) const {
    return FLabels[F]->text();
}

void ViewerStatusBar::showPosition(double Lat, double Long, int X, int Y) {
    FLabels[Decimal]->setText(QString::fromStdString(DecimalText(Lat, Long)));
    FLabels[Dms]->setText(QString::fromStdString(DmsText(Lat, Long)));
    FLabels[Grid]->setText(QString::fromStdString(GridText(Lat, Long)));
    FLabels[Mgrs]->setText(QString::fromStdString(MgrsText(Lat, Long)));
    FLabels[Pixel]->setText(QStringLiteral("px %1, %2").arg(X).arg(Y));
}

void ViewerStatusBar::showView(double Magnify, double MetresPerImagePixel) {
    FLabels[Magnification]->setText(QStringLiteral("\u00D7%1").arg(Magnify, 0, 'g', 4));
    if (MetresPerImagePixel > 0 && Magnify > 0)
        FLabels[Resolution]->setText(
            QStringLiteral("%1 m/px").arg(MetresPerImagePixel / Magnify, 0, 'f', 1));
    else
        FLabels[Resolution]->clear();
}

void ViewerStatusBar::showMeasure(const QString& Text) {
    FLabels[Measure]->setText(Text);
}

} // namespace cartaris::viewer
