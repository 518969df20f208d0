// The viewer's calibration mode: a sample map image calibrated anew from the
// pixels its own calibration gives for six capitals, driven through the
// dock's functions and checked against the sample's calibration.

#include "CalSections.h"
#include "CalibrationMode.h"
#include "Nrv_geomap.h"
#include "Nrv_geotm.h"
#include "Nrv_gmcalfile.h"
#include "Qt_geomapwidget.h"
#include "ViewerActions.h"
#include "ViewerWindow.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cartaris;
using namespace cartaris::viewer;

namespace {

QString Sample(const char* Name) {
    return QStringLiteral(CARTARIS_DATA "/maps/") + QString::fromLatin1(Name);
}

struct TPlace {
    double Lat;
    double Long;
    int X = 0; // the pixel the sample's calibration gives
    int Y = 0;
};

class ViewerCalibTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Reference.SetSuppressPaint(true);
        Reference.LoadCalDataFromXML(Sample("europe.xml").toStdString(), "");
        ASSERT_EQ(Reference.CalibModel(), cmMillerCylindrical);
        for (TPlace& p : Places)
            ASSERT_TRUE(Reference.CalcPixelCoords(p.Lat, p.Long, p.X, p.Y));
        Window = std::make_unique<ViewerWindow>(Dir.filePath("viewer.ini"));
        Window->resize(1100, 700);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->actions().Calibrate->trigger();
        Dock = Window->calibrationDock();
        ASSERT_NE(Dock, nullptr);
        ASSERT_TRUE(Dock->isVisible());
        ASSERT_TRUE(Dock->openImage(Sample("europe.jpg"))) << Dock->lastError().toStdString();
    }

    // Types the places' positions, the first as DMS and the second in UTM.
    void AddPlaces(std::size_t Count) {
        for (std::size_t i = 0; i < Count; ++i) {
            const TPlace& p = Places[i];
            QString text = QStringLiteral("%1, %2").arg(p.Lat, 0, 'f', 7).arg(p.Long, 0, 'f', 7);
            if (i == 0)
                text = QStringLiteral("48°52'00\"N 2°20'00\"E"); // Paris
            if (i == 1) {
                double e = 0, n = 0;
                LatLongToUTMInZone(p.Lat, p.Long, 33, false, gelWGS84, e, n);
                text = QStringLiteral("33N %1 %2").arg(e, 0, 'f', 2).arg(n, 0, 'f', 2);
            }
            ASSERT_TRUE(Dock->addPoint(p.X, p.Y, text)) << Dock->lastError().toStdString();
        }
    }

    QTemporaryDir Dir;
    TGeoMap Reference{nullptr};
    // Paris, Berlin, Warsaw, Madrid, Athens, Stockholm.
    TPlace Places[6] = {{48 + 52.0 / 60, 2 + 20.0 / 60},
                        {52.52182, 13.40155},
                        {52.25, 21.0},
                        {40.4168, -3.7038},
                        {37.9838, 23.7275},
                        {59.3293, 18.0686}};
    std::unique_ptr<ViewerWindow> Window;
    CalibrationDock* Dock = nullptr;
};

TEST_F(ViewerCalibTest, SixCapitalsGiveBackTheSampleCalibration) {
    AddPlaces(2);
    EXPECT_TRUE(Dock->ranking().empty());
    EXPECT_EQ(Dock->model(), cmUndefined);
    EXPECT_FALSE(Dock->setModel(cmEquiRect));
    EXPECT_FALSE(Dock->save(Dir.filePath("early.xml"), QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(Dir.filePath("early.xml")));

    Dock->startAnew();
    AddPlaces(6);
    ASSERT_EQ(Dock->points().size(), 6u);
    // The typed UTM point is the place within a metre.
    EXPECT_NEAR(Dock->points()[1].Lat, Places[1].Lat, 1e-5);
    EXPECT_NEAR(Dock->points()[1].Long, Places[1].Long, 1e-5);

    const std::vector<TModelScore>& ranking = Dock->ranking();
    ASSERT_EQ(ranking.size(), 6u);
    EXPECT_EQ(Dock->model(), ranking.front().Model);
    for (std::size_t i = 1; i < ranking.size(); ++i) {
        if (ranking[i].LooValid && ranking[i - 1].LooValid) {
            EXPECT_LE(ranking[i - 1].LooPixels, ranking[i].LooPixels);
        }
    }

    ASSERT_TRUE(Dock->setModel(cmMillerCylindrical)) << Dock->lastError().toStdString();
    EXPECT_EQ(Dock->model(), cmMillerCylindrical);
    const std::vector<TPointResidual> res = Dock->residuals();
    ASSERT_EQ(res.size(), 6u);
    for (const TPointResidual& r : res) {
        EXPECT_TRUE(r.Valid);
        EXPECT_LT(r.Pixels, 1.5); // the pixels were rounded
        EXPECT_LT(r.Metres, 6000.0);
    }
    EXPECT_EQ(Window->mapWidget()->Map()->ShowGraticule(), sgPoints);

    // Saved beside the sample's own section, which stays.
    const QString file = Dir.filePath("europe.xml");
    ASSERT_TRUE(QFile::copy(Sample("europe.xml"), file));
    ASSERT_TRUE(Dock->save(file, QStringLiteral("again"))) << Dock->lastError().toStdString();
    ASSERT_TRUE(Dock->save(file, QStringLiteral("again"))) << Dock->lastError().toStdString();
    const QVector<TCalSection> sections = ListCalSections(file);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].Id, QStringLiteral("europe"));
    EXPECT_EQ(sections[1].Id, QStringLiteral("again"));

    TCalibData cal;
    TCalibModel model = cmUndefined;
    ASSERT_TRUE(ParseCalibData(file.toStdString(), "again", cal, model));
    EXPECT_EQ(model, cmMillerCylindrical);
    EXPECT_EQ(QString::fromStdString(cal.MapFName), Sample("europe.jpg"));
    for (std::size_t i = 0; i < cal.Corners.size(); ++i) {
        EXPECT_NEAR(cal.Corners[i].Latit, Reference.CalibData().Corners[i].Latit, 0.05) << i;
        EXPECT_NEAR(cal.Corners[i].Longit, Reference.CalibData().Corners[i].Longit, 0.05) << i;
    }

    // The saved file shows the map as the sample's calibration does.
    ASSERT_TRUE(Window->openCalibration(file, QStringLiteral("again")))
        << Window->lastError().toStdString();
    int x = 0, y = 0;
    ASSERT_TRUE(Window->map()->CalcPixelCoords(Places[4].Lat, Places[4].Long, x, y));
    EXPECT_LE(std::abs(x - Places[4].X), 1);
    EXPECT_LE(std::abs(y - Places[4].Y), 1);
}

TEST_F(ViewerCalibTest, PointsAreMovedRemovedAndRestored) {
    AddPlaces(6);
    ASSERT_TRUE(Dock->setModel(cmMillerCylindrical));
    const TControlPoint athens = Dock->points()[4];

    // A wrong pixel shows in its residual and the leave-one-out errors.
    const double looBefore = Dock->ranking().front().LooPixels;
    ASSERT_TRUE(Dock->movePoint(4, athens.X + 40, athens.Y - 30));
    EXPECT_GT(Dock->residuals()[4].Pixels, 10.0);
    EXPECT_GT(Dock->ranking().front().LooPixels, looBefore);

    // Dragged back with the mouse.
    GeoMapWidget& w = *Window->mapWidget();
    const TGeoMap& m = *w.Map();
    const double scale = double(m.Width()) / w.width();
    const auto onScreen = [&](int X, int Y) {
        const TPoint c = m.MapImageToControl({X, Y});
        return QPoint(static_cast<int>(c.X / scale), static_cast<int>(c.Y / scale));
    };
    const QPoint from = onScreen(athens.X + 40, athens.Y - 30);
    const QPoint to = onScreen(athens.X, athens.Y);
    QTest::mousePress(&w, Qt::LeftButton, {}, from);
    QTest::mouseMove(&w, to);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, to);
    const TPointResidual back = Dock->residuals()[4];
    EXPECT_LT(back.Pixels, 1.5 + 1 / m.Magnification());

    ASSERT_TRUE(Dock->removePoint(0));
    EXPECT_EQ(Dock->points().size(), 5u);
    ASSERT_TRUE(Dock->restorePoint());
    ASSERT_EQ(Dock->points().size(), 6u);
    EXPECT_EQ(Dock->points()[0].X, Places[0].X);
    EXPECT_FALSE(Dock->restorePoint());

    // Down to two points the calibration goes; three bring it back.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Dock->removePoint(0));
    EXPECT_EQ(Dock->model(), cmUndefined);
    EXPECT_TRUE(Dock->residuals().empty());
    ASSERT_TRUE(Dock->restorePoint());
    EXPECT_NE(Dock->model(), cmUndefined);
    EXPECT_EQ(Dock->residuals().size(), 3u);

    // Another map opened in the window: its calibration stays until a point
    // is clicked on it, which starts from no points.
    ASSERT_TRUE(Window->openCalibration(Sample("alps.xml")));
    const TCalibModel alps = Window->map()->CalibModel();
    EXPECT_FALSE(Dock->save(Dir.filePath("alps.xml"), QStringLiteral("x")));
    EXPECT_EQ(Window->map()->CalibModel(), alps);
    EXPECT_TRUE(Dock->points().empty());
    ASSERT_TRUE(Dock->addPoint(100, 100, QStringLiteral("47, 11")));
    EXPECT_EQ(Dock->points().size(), 1u);
}

TEST_F(ViewerCalibTest, BadInputIsRefused) {
    AddPlaces(2); // the second typed in zone 33N
    const struct {
        const char* Text;
    } cases[] = {{"somewhere"}, {"95, 10"}, {"61N 500000 5000000"}, {"32N 500000 5000000"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(Dock->addPoint(10, 10, QString::fromUtf8(c.Text))) << c.Text;
        EXPECT_FALSE(Dock->lastError().isEmpty());
    }
    EXPECT_EQ(Dock->points().size(), 2u);
    EXPECT_FALSE(Dock->removePoint(2));
    EXPECT_FALSE(Dock->movePoint(-1, 0, 0));
    EXPECT_FALSE(Dock->openImage(Sample("preview.png")));
    EXPECT_FALSE(Dock->openImage(Dir.filePath("missing.jpg")));
}

} // namespace
