// The viewer end to end on Qt's offscreen platform: the sample maps opened,
// the mouse moved, dragged and clicked through the window system's path, and
// what the status bar, the view and the atlas show checked against the
// calibration.
#include "CalSections.h"
#include "GeoText.h"
#include "Nrv_geoatlas.h"
#include "Nrv_geomap.h"
#include "Nrv_geomgrs.h"
#include "Nrv_math1.h"
#include "Qt_geoatlaswidget.h"
#include "Qt_geomapwidget.h"
#include "ViewerActions.h"
#include "ViewerStatusBar.h"
#include "ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace cartaris;
using namespace cartaris::viewer;

namespace {

QString Sample(const char* Name) {
    return QStringLiteral(CARTARIS_DATA "/maps/") + QString::fromLatin1(Name);
}

struct TCapital {
    const char* Name;
    double Lat;
    double Long;
};
// As the sample landmark file has them.
constexpr TCapital Paris{"Paris", 48.86669158935547, 2.3333353996276855};
constexpr TCapital Berlin{"Berlin", 52.521820068359375, 13.401548385620117};
constexpr TCapital Warsaw{"Warsaw", 52.25, 21};

// A shown window with settings of its own.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Window = MakeWindow();
        Win = Window->windowHandle();
        ASSERT_NE(Win, nullptr);
    }
    void TearDown() override { Window.reset(); }

    std::unique_ptr<ViewerWindow> MakeWindow() {
        auto w = std::make_unique<ViewerWindow>(Dir.filePath("viewer.ini"));
        w->resize(900, 650);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    TGeoMap& Map() const {
        TGeoMap* m = Window->map();
        EXPECT_NE(m, nullptr);
        return *m;
    }

    // Where the window shows map-image pixel P.
    QPoint At(TPoint P) const {
        const TPoint c = Map().MapImageToControl(P);
        return Window->mapWidget()->mapTo(Window.get(), QPoint(c.X, c.Y));
    }
    QPoint At(const TCapital& C) const {
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(Map().CalcPixelCoords(C.Lat, C.Long, x, y)) << C.Name;
        return At(Point(x, y));
    }
    // The map-image pixel under window point P.
    TPoint PixelAt(QPoint P) const {
        const QPoint c = Window->mapWidget()->mapFrom(Window.get(), P);
        return Map().ControlToMapImage(Point(c.x(), c.y()));
    }

    void Click(QPoint P, Qt::KeyboardModifiers Keys = {}, Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mouseMove(Win, P);
        QTest::mouseClick(Win, Button, Keys, P);
    }
    void Drag(QPoint From, QPoint To) {
        QTest::mousePress(Win, Qt::LeftButton, {}, From);
        QTest::mouseMove(Win, From + QPoint(1, 0));
        QTest::mouseMove(Win, To);
        QTest::mouseRelease(Win, Qt::LeftButton, {}, To);
    }

    TgmZoomStackEntry View() const {
        return {Map().TopLeft().X, Map().TopLeft().Y, Map().Magnification()};
    }

    QString Status(ViewerStatusBar::Field F) const { return Window->viewerStatusBar()->text(F); }

    QTemporaryDir Dir;
    std::unique_ptr<ViewerWindow> Window;
    QWindow* Win = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Texts

TEST(ViewerText, ParsePositionReadsDecimalAndSexagesimalPositions) {
    struct Case {
        const char* Text;
        std::optional<TLatLong> Want;
    };
    const Case cases[] = {
        {"48.1372 11.5753", TLatLong{48.1372, 11.5753}},
        {"48.1372, -11.5753", TLatLong{48.1372, -11.5753}},
        {"48\xC2\xB0"
         "08'13.92\"N 11\xC2\xB0"
         "34'31.08\"E",
         TLatLong{48.1372, 11.5753}},
        {"48d08m13.92\" 11:34:31.08", TLatLong{48.1372, 11.5753}},
        {"S33.8568 E151.2153", TLatLong{-33.8568, 151.2153}},
        {"151.2153E 33.8568S", TLatLong{-33.8568, 151.2153}}, // letters give the order
        {"52:30.5W 0", TLatLong{0, -52.508333333333333}},     // W marks the longitude
        {"48.1372", std::nullopt},
        {"48.1372 11.5753 3", std::nullopt},
        {"91 0", std::nullopt},
        {"0 180.5", std::nullopt},
        {"48:60 11", std::nullopt},
        {"48.5:30 11", std::nullopt}, // only the last part has decimals
        {"N48 N11", std::nullopt},
        {"-48S 11", std::nullopt},
        {"abc def", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TLatLong> got = ParsePosition(c.Text);
        ASSERT_EQ(got.has_value(), c.Want.has_value());
        if (got) {
            EXPECT_NEAR(got->Lat, c.Want->Lat, 1e-9);
            EXPECT_NEAR(got->Long, c.Want->Long, 1e-9);
        }
    }
}

TEST(ViewerText, GridTextsNameZoneBandAndPolarCaps) {
    EXPECT_EQ(GridText(48.1372, 11.5753).rfind("UTM 32U 6915", 0), 0u)
        << GridText(48.1372, 11.5753);
    EXPECT_EQ(GridText(85, 10).rfind("UPS N ", 0), 0u);
    EXPECT_EQ(GridText(-85, 10).rfind("UPS S ", 0), 0u);
    EXPECT_EQ(GridText(91, 0), "");
    for (const TCapital& c : {Paris, Berlin, Warsaw}) {
        std::string mgrs = MgrsText(c.Lat, c.Long);
        std::erase(mgrs, ' ');
        EXPECT_EQ(mgrs, LatLongToMGRS(c.Lat, c.Long, MGRSMaxPrecision)) << c.Name;
    }
    EXPECT_EQ(QString::fromStdString(MgrsText(89, 0)).split(' ').size(), 4); // a polar zone
}

// ---------------------------------------------------------------------------
// One map

TEST_F(ViewerTest, StatusBarShowsThePositionUnderTheCursor) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml"))) << Window->lastError().toStdString();
    const QPoint at = At(Point(700, 420));
    QTest::mouseMove(Win, at);
    const TPoint pixel = PixelAt(at);
    bool okLat = false;
    bool okLong = false;
    const double lat = Map().CalcLatitude(pixel, okLat);
    const double lon = Map().CalcLongitude(pixel, okLong);
    ASSERT_TRUE(okLat && okLong);

    const QStringList decimal = Status(ViewerStatusBar::Decimal).split(QStringLiteral(", "));
    ASSERT_EQ(decimal.size(), 2);
    EXPECT_NEAR(decimal[0].toDouble(), lat, 1e-5);
    EXPECT_NEAR(decimal[1].toDouble(), lon, 1e-5);
    EXPECT_EQ(Status(ViewerStatusBar::Dms).toStdString(), DmsText(lat, lon));
    EXPECT_EQ(Status(ViewerStatusBar::Grid).toStdString(), GridText(lat, lon));
    EXPECT_EQ(Status(ViewerStatusBar::Mgrs).toStdString(), MgrsText(lat, lon));
    EXPECT_EQ(Status(ViewerStatusBar::Pixel),
              QStringLiteral("px %1, %2").arg(pixel.X).arg(pixel.Y));
    const double res = Map().CalibData().Resolution / Map().Magnification();
    EXPECT_EQ(Status(ViewerStatusBar::Resolution), QStringLiteral("%1 m/px").arg(res, 0, 'f', 1));

    // A click's position goes to the clipboard.
    EXPECT_FALSE(Window->copyLastClick());
    Click(at);
    ASSERT_TRUE(Window->copyLastClick());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), DecimalText(lat, lon));
}

TEST_F(ViewerTest, PanZoomWindowAndTheHistoryBackAndForth) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    const TgmZoomStackEntry fitted = View();
    EXPECT_FALSE(Window->canGoBack());
    EXPECT_FALSE(Window->canGoForward());

    const QPoint centre =
        Window->mapWidget()->mapTo(Window.get(), Window->mapWidget()->rect().center());
    // A window of 100 x 50 screen pixels fills the view's width.
    Window->setMouseMode(maZoomWindow);
    Drag(centre, centre + QPoint(100, 50));
    const TgmZoomStackEntry zoomed = View();
    EXPECT_NEAR(zoomed.MagF, fitted.MagF * Window->mapWidget()->width() / 100.0, 0.05);
    EXPECT_EQ(Status(ViewerStatusBar::Magnification),
              QStringLiteral("\u00D7%1").arg(zoomed.MagF, 0, 'g', 4));

    Window->setMouseMode(maPan);
    Drag(centre, centre - QPoint(40, 30));
    const TgmZoomStackEntry panned = View();
    EXPECT_GT(panned.Left, zoomed.Left);
    EXPECT_GT(panned.Top, zoomed.Top);
    EXPECT_EQ(panned.MagF, zoomed.MagF);

    Window->actualSize();
    const TgmZoomStackEntry actual = View();
    EXPECT_EQ(actual.MagF, 1.0);

    for (const TgmZoomStackEntry& want : {panned, zoomed, fitted}) {
        ASSERT_TRUE(Window->canGoBack());
        Window->goBack();
        EXPECT_EQ(View(), want);
    }
    EXPECT_FALSE(Window->canGoBack());
    for (const TgmZoomStackEntry& want : {zoomed, panned, actual}) {
        ASSERT_TRUE(Window->canGoForward());
        Window->goForward();
        EXPECT_EQ(View(), want);
    }
    EXPECT_FALSE(Window->canGoForward());

    Window->fitPage();
    EXPECT_EQ(View(), fitted);
    Window->goBack();
    EXPECT_EQ(View(), actual);
}

TEST_F(ViewerTest, RubberBandMeasuresAlongTheGreatCircle) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    Window->setMouseMode(maRubberBand);
    // A click is off by at most half a screen pixel, in map-image pixels.
    const double slack = (1 / Map().Magnification() + 1) * Map().CalibData().Resolution;

    Click(At(Paris));
    QTest::mouseMove(Win, At(Berlin)); // the band follows the mouse
    const double parisBerlin =
        SphereGreatCircleDist(EarthRadius, Paris.Lat, Paris.Long, Berlin.Lat, Berlin.Long);
    EXPECT_NEAR(Window->measure().Total(), parisBerlin, 2 * slack);
    Click(At(Berlin), Qt::ControlModifier); // on to a new point
    Click(At(Warsaw));                      // the last point
    EXPECT_FALSE(Window->measure().Open());
    const double berlinWarsaw =
        SphereGreatCircleDist(EarthRadius, Berlin.Lat, Berlin.Long, Warsaw.Lat, Warsaw.Long);
    EXPECT_NEAR(Window->measure().LastSegment(), berlinWarsaw, 2 * slack);
    EXPECT_NEAR(Window->measure().Total(), parisBerlin + berlinWarsaw, 4 * slack);
    EXPECT_EQ(Status(ViewerStatusBar::Measure).toStdString(), Window->measure().Text());
    EXPECT_NE(Window->measure().Text().find("bearing 9"), std::string::npos)
        << Window->measure().Text(); // nearly due east

    // Another mode ends the measurement.
    Window->setMouseMode(maPan);
    EXPECT_EQ(Window->measure().Total(), 0);
    EXPECT_TRUE(Status(ViewerStatusBar::Measure).isEmpty());
}

TEST_F(ViewerTest, SelectedRectangleIsShownAsPositions) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    Window->setMouseMode(maSelectRect);
    QTest::mousePress(Win, Qt::LeftButton, {}, At(Paris));
    QTest::mouseMove(Win, At(Berlin));
    QTest::mouseRelease(Win, Qt::LeftButton, {}, At(Berlin));
    const QStringList parts = Window->viewerStatusBar()->currentMessage().split(' ');
    ASSERT_EQ(parts.size(), 6) << Window->viewerStatusBar()->currentMessage().toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("Selected"));
    EXPECT_NEAR(parts[1].chopped(1).toDouble(), Paris.Lat, 0.2);
    EXPECT_NEAR(parts[2].toDouble(), Paris.Long, 0.2);
    EXPECT_NEAR(parts[4].chopped(1).toDouble(), Berlin.Lat, 0.2);
    EXPECT_NEAR(parts[5].toDouble(), Berlin.Long, 0.2);
}

TEST_F(ViewerTest, GoToCentresATypedPosition) {
    EXPECT_FALSE(Window->goTo(QStringLiteral("52.5 13.4")));
    EXPECT_FALSE(Window->lastError().isEmpty());
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    Map().SetMagnification(2); // room to move the view either way
    ASSERT_TRUE(Window->goTo(QStringLiteral("52\u00B031'18.6\"N 13\u00B024'05.6\"E")))
        << Window->lastError().toStdString();
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(Map().CalcPixelCoords(Berlin.Lat, Berlin.Long, x, y));
    const TPoint centre = Map().ControlToMapImage(Point(Map().Width() / 2, Map().Height() / 2));
    EXPECT_NEAR(centre.X, x, 1);
    EXPECT_NEAR(centre.Y, y, 1);
    EXPECT_TRUE(Window->canGoBack());

    const TgmZoomStackEntry before = View();
    EXPECT_FALSE(Window->goTo(QStringLiteral("north of here")));
    EXPECT_FALSE(Window->goTo(QStringLiteral("-60 100")));
    EXPECT_NE(Window->lastError().indexOf(QStringLiteral("outside")), -1);
    EXPECT_EQ(View(), before);
}

TEST_F(ViewerTest, ErrorsLeaveTheWindowWorking) {
    EXPECT_EQ(Window->map(), nullptr);
    EXPECT_FALSE(Window->openCalibration(Dir.filePath("missing.xml")));
    EXPECT_FALSE(Window->openCalibration(Sample("europe-capitals.xml")));
    EXPECT_NE(Window->lastError().indexOf(QStringLiteral("no calibration")), -1);
    EXPECT_FALSE(Window->openCalibration(Sample("europe.xml"), QStringLiteral("nowhere")));
    EXPECT_FALSE(Window->openLandmarks(Sample("europe-capitals.xml")));
    EXPECT_FALSE(Window->openAtlasFolder(Dir.path())); // nothing calibrated there

    // A calibration whose image is missing.
    QFile::copy(Sample("europe.xml"), Dir.filePath("europe.xml"));
    EXPECT_FALSE(Window->openCalibration(Dir.filePath("europe.xml")));
    EXPECT_NE(Window->lastError().indexOf(QStringLiteral("europe.jpg")), -1);

    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    EXPECT_FALSE(Window->openLandmarks(Sample("europe.xml"), QStringLiteral("none")));
    ASSERT_TRUE(Window->openLandmarks(Sample("europe-capitals.xml")));
    EXPECT_GT(Map().NumLandMarks(), 40);
    EXPECT_FALSE(Window->exportPicture(Dir.filePath("no/such/folder/view.png"), false, 1));
    EXPECT_FALSE(Window->lastError().isEmpty());
    EXPECT_FALSE(Window->exportPicture(Dir.filePath("huge.png"), true, 100));
}

TEST_F(ViewerTest, SectionsOfAFileAreListedAndChosen) {
    // Two maps in one file, their images beside it.
    QFile out(Dir.filePath("two.xml"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const char* name : {"europe.xml", "alps.xml"}) {
        QFile in(Sample(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        out.write(in.readAll());
    }
    out.close();
    for (const char* name : {"europe.jpg", "alps.jpg"})
        ASSERT_TRUE(QFile::copy(Sample(name), Dir.filePath(name)));

    const QVector<TCalSection> sections = ListCalSections(Dir.filePath("two.xml"));
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].Id, QStringLiteral("europe"));
    EXPECT_EQ(sections[0].Caption, QStringLiteral("Sample: Europe, Miller cylindrical"));
    EXPECT_EQ(sections[1].Id, QStringLiteral("alps"));
    EXPECT_TRUE(ListCalSections(Sample("europe-capitals.xml")).isEmpty());

    ASSERT_TRUE(Window->openCalibration(Dir.filePath("two.xml"), sections[1].Id))
        << Window->lastError().toStdString();
    EXPECT_EQ(Map().CalibData().MapFName, "alps.jpg");
}

TEST_F(ViewerTest, ExportsAndPrintsTheView) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    ASSERT_TRUE(Window->exportPicture(Dir.filePath("view.png"), false, 1.0))
        << Window->lastError().toStdString();
    const QImage view(Dir.filePath("view.png"));
    EXPECT_EQ(view.width(), std::lround(Map().Width() / Map().Magnification()));
    EXPECT_EQ(view.height(), std::lround(Map().Height() / Map().Magnification()));

    ASSERT_TRUE(Window->exportPicture(Dir.filePath("map.jpg"), true, 0.25));
    const QImage whole(Dir.filePath("map.jpg"));
    EXPECT_EQ(whole.width(), std::lround(Map().MapImgWidth() * 0.25));
    EXPECT_EQ(whole.height(), std::lround(Map().MapImgHeight() * 0.25));
    // The picture is the map, not the empty background.
    EXPECT_NE(whole.pixel(whole.width() / 2, whole.height() / 2),
              whole.pixel(whole.width() / 2 + 1, whole.height() / 2 + 3));

    ASSERT_TRUE(Window->printToPdf(Dir.filePath("view.pdf"))) << Window->lastError().toStdString();
    QFile pdf(Dir.filePath("view.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(ViewerTest, OptionsAndRecentFilesAreRemembered) {
    ASSERT_TRUE(Window->openCalibration(Sample("europe.xml")));
    TViewOptions o = Window->options();
    o.Grid = TGridKind::UTMGrid;
    o.CalibPoints = true;
    o.UTMGridDist = 100000;
    o.AntiAlias = false;
    Window->setOptions(o);
    Window->setMouseMode(maZoomDrag);
    EXPECT_EQ(Map().ShowGraticule(), sgPointsAndUTMGrid);
    EXPECT_EQ(Map().UTMGridDist(), 100000);
    EXPECT_FALSE(Map().AntiAlias());
    EXPECT_EQ(Map().MouseAction(), maZoomDrag);
    Window->close();

    Window = MakeWindow();
    const TViewOptions again = Window->options();
    EXPECT_EQ(again.Grid, TGridKind::UTMGrid);
    EXPECT_TRUE(again.CalibPoints);
    EXPECT_EQ(again.UTMGridDist, 100000);
    EXPECT_FALSE(again.AntiAlias);
    EXPECT_EQ(again.MouseMode, maZoomDrag);
    const QList<QAction*> recent = Window->actions().RecentMenu->actions();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first()->text(), QFileInfo(Sample("europe.xml")).absoluteFilePath());
    ASSERT_TRUE(Window->openCalibration(Sample("alps.xml")));
    EXPECT_EQ(Map().ShowGraticule(), sgPointsAndUTMGrid);
}

// ---------------------------------------------------------------------------
// A folder as an atlas

TEST_F(ViewerTest, FolderOpensAsAnAtlasZoomedByClicks) {
    ASSERT_TRUE(Window->openAtlasFolder(QStringLiteral(CARTARIS_DATA "/maps")))
        << Window->lastError().toStdString();
    GeoAtlasWidget* atlasWidget = Window->atlasWidget();
    ASSERT_NE(atlasWidget, nullptr);
    TGeoAtlas& atlas = *atlasWidget->Atlas();
    EXPECT_EQ(atlas.NumRegMaps(), 6); // the calibrations, not the landmark files
    auto current = [&] {
        return QFileInfo(QString::fromStdString(atlas.Maps(atlas.CurrentMapIndex()).MapFName))
            .fileName()
            .toStdString();
    };
    EXPECT_EQ(current(), "world.xml"); // the overview first
    EXPECT_EQ(Window->map(), &atlas.CurrentMap());

    QToolButton* zoom = atlasWidget->zoomButton();
    ASSERT_NE(zoom, nullptr);
    QTest::mouseClick(Win, Qt::LeftButton, {}, zoom->mapTo(Window.get(), zoom->rect().center()));
    ASSERT_TRUE(zoom->isChecked());

    const TCapital bern{"Bern", 46.916683197021484, 7.466975688934326};
    struct Step {
        Qt::MouseButton Button;
        const char* Map;
    };
    // Each step goes to the next finer (left) or coarser (right) map.
    const Step steps[] = {{Qt::LeftButton, "europe.xml"},  {Qt::LeftButton, "warped.xml"},
                          {Qt::LeftButton, "alps.xml"},    {Qt::RightButton, "warped.xml"},
                          {Qt::RightButton, "europe.xml"}, {Qt::RightButton, "world.xml"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Map);
        const QString before = Status(ViewerStatusBar::Resolution);
        Click(At(bern), {}, s.Button);
        EXPECT_EQ(current(), s.Map);
        EXPECT_NE(Status(ViewerStatusBar::Resolution), before);
        EXPECT_FALSE(Window->canGoBack()); // a new map starts a new history
        // The position under the cursor comes from the map now shown.
        QTest::mouseMove(Win, At(bern) + QPoint(1, 0));
        const QStringList decimal = Status(ViewerStatusBar::Decimal).split(QStringLiteral(", "));
        ASSERT_EQ(decimal.size(), 2);
        EXPECT_NEAR(decimal[0].toDouble(), bern.Lat, 1.0);
        EXPECT_NEAR(decimal[1].toDouble(), bern.Long, 1.0);
    }

    // The chosen mouse mode waits while the zoom button is down.
    const TMouseActMode zooming = Map().MouseAction();
    Window->setMouseMode(maRubberBand);
    EXPECT_EQ(Map().MouseAction(), zooming);
    QToolButton* pointer = atlasWidget->pointerButton();
    QTest::mouseClick(Win, Qt::LeftButton, {},
                      pointer->mapTo(Window.get(), pointer->rect().center()));
    EXPECT_EQ(Map().MouseAction(), maRubberBand);
}
