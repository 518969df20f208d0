#include "CalibrationMode.h"

#include "GeoText.h"
#include "Nrv_geotm.h"
#include "Qt_geomapwidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace cartaris::viewer {

namespace {

constexpr std::array<TCalibModel, 6> Candidates = {
    cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM};

QString ModelText(TCalibModel Model) {
    const std::string_view name = CalibModelNames[static_cast<std::size_t>(Model)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A UTM position "32N 691587 5334760" (zone with hemisphere, easting,
// northing in metres).
struct TUtmText {
    TCalibZone Zone;
    double Easting = 0;
    double Northing = 0;
};
std::optional<TUtmText> ParseUtm(const QString& Text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})\\s*([NS])\\s+(-?\\d+(?:\\.\\d*)?)[\\s,]+"
                       "(-?\\d+(?:\\.\\d*)?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    const int zone = m.captured(1).toInt();
    if (zone < 1 || zone > 60)
        return std::nullopt;
    return TUtmText{{zone, m.captured(2).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0},
                    m.captured(3).toDouble(),
                    m.captured(4).toDouble()};
}

} // namespace

CalibrationDock::CalibrationDock(GeoMapWidget& Widget, QWidget* Parent)
    : QDockWidget(tr("Calibration"), Parent), FWidget(Widget) {
    setObjectName(QStringLiteral("calibrationDock"));
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(tr("Open image..."), panel);
    auto* anew = new QPushButton(tr("Anew"), panel);
    auto* remove = new QPushButton(tr("Remove"), panel);
    auto* restore = new QPushButton(tr("Restore"), panel);
    auto* save = new QPushButton(tr("Save..."), panel);
    for (QPushButton* b : {open, anew, remove, restore, save})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    FTable = new QTableWidget(0, 5, panel);
    FTable->setHorizontalHeaderLabels(
        {tr("X"), tr("Y"), tr("Position"), tr("Error px"), tr("Error m")});
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(FTable);
    FModels = new QComboBox(panel);
    layout->addWidget(FModels);
    FInfo = new QLabel(tr("Click a point of the map and type its position."), panel);
    FInfo->setWordWrap(true);
    layout->addWidget(FInfo);
    setWidget(panel);

    connect(open, &QPushButton::clicked, this, &CalibrationDock::AskOpenImage);
    connect(anew, &QPushButton::clicked, this, &CalibrationDock::startAnew);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (FTable->currentRow() >= 0)
            removePoint(FTable->currentRow());
    });
    connect(restore, &QPushButton::clicked, this, &CalibrationDock::restorePoint);
    connect(save, &QPushButton::clicked, this, &CalibrationDock::AskSave);
    connect(FModels, &QComboBox::activated, this, [this](int Row) {
        setModel(static_cast<TCalibModel>(FModels->itemData(Row).toInt()));
    });
    FWidget.installEventFilter(this);
}

bool CalibrationDock::Fail(const QString& Message) {
    FLastError = Message;
    return false;
}

bool CalibrationDock::openImage(const QString& FileName) {
    if (!TGeoMap::CanLoadMapImg(FileName.toStdString()))
        return Fail(tr("'%1' is no JPEG or BMP image.").arg(FileName));
    if (!QFileInfo(FileName).isFile())
        return Fail(tr("Cannot open '%1'.").arg(FileName));
    try {
        TGeoMap& m = *FWidget.Map();
        m.ClearCalibData();
        m.SetMapImgName(FileName.toStdString());
        if (m.MapImgWidth() <= 0)
            return Fail(tr("Cannot load the image '%1'.").arg(FileName));
    } catch (const std::exception& e) {
        return Fail(QString::fromStdString(e.what()));
    }
    startAnew();
    return true;
}

void CalibrationDock::FollowMap() {
    const std::string& image = FWidget.Map()->MapImgFile();
    if (image == FImage)
        return;
    FImage = image;
    FPoints.clear();
    FTypedZone.reset();
    FRemoved.reset();
    FRanking.clear();
    FPicked = cmUndefined;
    ShowPoints();
}

void CalibrationDock::startAnew() {
    FImage = FWidget.Map()->MapImgFile();
    FPoints.clear();
    FTypedZone.reset();
    FRemoved.reset();
    FPicked = cmUndefined;
    Refit();
}

bool CalibrationDock::addPoint(int X, int Y, const QString& Position) {
    FollowMap();
    TControlPoint p;
    p.X = X;
    p.Y = Y;
    if (const std::optional<TLatLong> ll = ParsePosition(Position.toStdString())) {
        p.Lat = ll->Lat;
        p.Long = ll->Long;
    } else if (const std::optional<TUtmText> utm = ParseUtm(Position)) {
        if (FTypedZone &&
            (FTypedZone->Zone != utm->Zone.Zone || FTypedZone->South != utm->Zone.South))
            return Fail(tr("The UTM points of a calibration share one zone (%1%2).")
                            .arg(FTypedZone->Zone)
                            .arg(FTypedZone->South ? 'S' : 'N'));
        UTMToLatLong(utm->Easting, utm->Northing, utm->Zone.Zone, utm->Zone.South, gelWGS84, p.Lat,
                     p.Long);
        if (!std::isfinite(p.Lat) || !std::isfinite(p.Long) || std::abs(p.Lat) > 90)
            return Fail(tr("'%1' is no position in its UTM zone.").arg(Position));
        FTypedZone = utm->Zone;
    } else {
        return Fail(tr("Cannot read the position '%1' (degrees, degrees-minutes-seconds or "
                       "UTM as '32N 691587 5334760').")
                        .arg(Position));
    }
    if (FPoints.size() >= static_cast<std::size_t>(gmMaxCalQuads))
        return Fail(tr("A calibration holds at most %1 points.").arg(gmMaxCalQuads));
    FPoints.push_back(p);
    Refit();
    return true;
}

bool CalibrationDock::movePoint(int Index, int X, int Y) {
    FollowMap();
    if (Index < 0 || static_cast<std::size_t>(Index) >= FPoints.size())
        return Fail(tr("There is no point %1.").arg(Index + 1));
    FPoints[static_cast<std::size_t>(Index)].X = X;
    FPoints[static_cast<std::size_t>(Index)].Y = Y;
    Refit();
    return true;
}

bool CalibrationDock::removePoint(int Index) {
    FollowMap();
    if (Index < 0 || static_cast<std::size_t>(Index) >= FPoints.size())
        return Fail(tr("There is no point %1.").arg(Index + 1));
    const auto at = FPoints.begin() + Index;
    FRemoved = TRemoved{static_cast<std::size_t>(Index), *at};
    FPoints.erase(at);
    Refit();
    return true;
}

bool CalibrationDock::restorePoint() {
    FollowMap();
    if (!FRemoved)
        return Fail(tr("No point was removed."));
    const std::size_t at = std::min(FRemoved->Index, FPoints.size());
    FPoints.insert(FPoints.begin() + static_cast<std::ptrdiff_t>(at), FRemoved->Point);
    FRemoved.reset();
    Refit();
    return true;
}

TCalibZone CalibrationDock::Zone() const {
    return FTypedZone.value_or(ZoneOfPoints(FPoints));
}

TCalibModel CalibrationDock::model() const {
    return FRanking.empty() ? cmUndefined : FWidget.Map()->CalibModel();
}

bool CalibrationDock::setModel(TCalibModel Model) {
    FollowMap();
    for (const TModelScore& s : FRanking)
        if (s.Model == Model) {
            if (!s.LeftOut.empty())
                return Fail(tr("The points cannot determine the %1 model: %2")
                                .arg(ModelText(Model), QString::fromStdString(s.LeftOut)));
            FPicked = Model;
            Refit();
            return true;
        }
    return Fail(tr("Three points are needed before a model can be chosen."));
}

std::vector<TPointResidual> CalibrationDock::residuals() const {
    std::vector<TPointResidual> out;
    if (FRanking.empty())
        return out;
    for (const TControlPoint& p : FPoints)
        out.push_back(ResidualOfPoint(*FWidget.Map(), p));
    return out;
}

void CalibrationDock::Refit() {
    TGeoMap& m = *FWidget.Map();
    FRanking.clear();
    if (FPoints.size() < 3) {
        m.ClearCalibData();
    } else {
        const TCalibZone zone = Zone();
        for (TControlPoint& p : FPoints)
            LatLongToUTMInZone(p.Lat, p.Long, zone.Zone, zone.South, gelWGS84, p.Easting,
                               p.Northing);
        // The ranking tries every model on the map itself: no paint meanwhile.
        const bool suppressed = m.SuppressPaint();
        m.SetSuppressPaint(true);
        try {
            FRanking = RankCalibModels(m, Candidates, FPoints, zone);
            TCalibModel chosen =
                FRanking.front().LeftOut.empty() ? FRanking.front().Model : cmUndefined;
            for (const TModelScore& s : FRanking)
                if (s.Model == FPicked && s.LeftOut.empty())
                    chosen = FPicked;
            if (chosen == cmUndefined)
                m.ClearCalibData();
            else
                CalibrateFromPoints(m, chosen, FPoints, zone);
        } catch (const std::exception& e) {
            FRanking.clear();
            m.ClearCalibData();
            FInfo->setText(QString::fromStdString(e.what()));
        }
        m.SetSuppressPaint(suppressed);
    }
    m.SetShowGrat(sgPoints);
    FWidget.update();
    ShowPoints();
    emit calibrationChanged();
}

void CalibrationDock::ShowPoints() {
    const std::vector<TPointResidual> res = residuals();
    FTable->setRowCount(static_cast<int>(FPoints.size()));
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        const TControlPoint& p = FPoints[i];
        const int row = static_cast<int>(i);
        const auto set = [&](int Column, const QString& Text) {
            FTable->setItem(row, Column, new QTableWidgetItem(Text));
        };
        set(0, QString::number(p.X));
        set(1, QString::number(p.Y));
        set(2, QString::fromStdString(DecimalText(p.Lat, p.Long)));
        const bool valid = i < res.size() && res[i].Valid;
        set(3, valid ? QString::number(res[i].Pixels, 'f', 2) : QString());
        set(4, valid ? QString::number(res[i].Metres, 'f', 1) : QString());
    }
    FModels->clear();
    const TCalibModel fitted = model();
    for (const TModelScore& s : FRanking) {
        QString text = ModelText(s.Model);
        if (!s.LeftOut.empty())
            text += tr(": left out (%1)").arg(QString::fromStdString(s.LeftOut));
        else if (s.LooValid)
            text += tr(": leave-one-out %1 px, %2 m")
                        .arg(s.LooPixels, 0, 'f', 2)
                        .arg(s.LooMetres, 0, 'f', 1);
        else
            text += tr(": no leave-one-out figures");
        FModels->addItem(text, static_cast<int>(s.Model));
        if (s.Model == fitted)
            FModels->setCurrentIndex(FModels->count() - 1);
    }
    if (FPoints.size() < 3)
        FInfo->setText(
            tr("%n more point(s) needed.", nullptr, 3 - static_cast<int>(FPoints.size())));
    else if (fitted != cmUndefined)
        FInfo->setText(tr("Fitted: %1.").arg(ModelText(fitted)));
}

bool CalibrationDock::save(const QString& FileName, const QString& SectionId) {
    FollowMap();
    if (model() == cmUndefined)
        return Fail(tr("There is no calibration to save yet."));
    try {
        FWidget.Map()->SaveCalDataIntoXML(FileName.toStdString(), SectionId.toStdString());
    } catch (const std::exception& e) {
        return Fail(QString::fromStdString(e.what()));
    }
    return true;
}

QPoint CalibrationDock::ImagePixel(QPointF Pos) const {
    const TGeoMap& m = *FWidget.Map();
    // The control may count device pixels.
    const double scale = FWidget.width() > 0 ? double(m.Width()) / FWidget.width() : 1.0;
    const TPoint p = m.ControlToMapImage({static_cast<int32_t>(std::floor(Pos.x() * scale)),
                                          static_cast<int32_t>(std::floor(Pos.y() * scale))});
    return {p.X, p.Y};
}

int CalibrationDock::PointNear(QPoint P) const {
    const double reach = 6 / std::max(FWidget.Map()->Magnification(), 1e-6);
    int best = -1;
    double bestDist = reach;
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        const double d = std::hypot(FPoints[i].X - P.x(), FPoints[i].Y - P.y());
        if (d <= bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool CalibrationDock::eventFilter(QObject* Watched, QEvent* Event) {
    const auto* mouse = dynamic_cast<const QMouseEvent*>(Event);
    if (Watched != &FWidget || mouse == nullptr || !isVisible() ||
        FWidget.Map()->MapImgWidth() <= 0)
        return QDockWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            break;
        FollowMap();
        FDragged = PointNear(ImagePixel(mouse->position()));
        return FDragged >= 0;
    case QEvent::MouseMove:
        return FDragged >= 0;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || FDragged < 0)
            break;
        {
            const QPoint to = ImagePixel(mouse->position());
            const int index = FDragged;
            FDragged = -1;
            movePoint(index, to.x(), to.y());
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton)
            break;
        {
            const QPoint at = ImagePixel(mouse->position());
            const QString text = QInputDialog::getText(
                this, tr("Control point"),
                tr("Position of pixel %1, %2 (degrees, DMS or UTM as '32N 691587 5334760'):")
                    .arg(at.x())
                    .arg(at.y()));
            if (!text.isEmpty() && !addPoint(at.x(), at.y(), text))
                QMessageBox::warning(this, windowTitle(), FLastError);
        }
        return true;
    default:
        break;
    }
    return QDockWidget::eventFilter(Watched, Event);
}

void CalibrationDock::AskOpenImage() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Map image to calibrate"), {},
                                                      tr("Map images (*.jpg *.jpeg *.bmp)"));
    if (!file.isEmpty() && !openImage(file))
        QMessageBox::warning(this, windowTitle(), FLastError);
}

void CalibrationDock::AskSave() {
    const QString file = QFileDialog::getSaveFileName(this, tr("Save the calibration"), {},
                                                      tr("Calibration files (*.xml)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    bool ok = false;
    const QString id = QInputDialog::getText(this, tr("Save the calibration"),
                                             tr("Section identifier (replaced when present):"),
                                             QLineEdit::Normal, QStringLiteral("calibration"), &ok);
    if (ok && !save(file, id))
        QMessageBox::warning(this, windowTitle(), FLastError);
}

} // namespace cartaris::viewer
