// The viewer's data on Qt's offscreen platform: the sample database drawn
// over the sample map, maps made for a box, and the landmark docks driven
// through their widgets and the window system's clicks.
#include "DbOverlay.h"
#include "LandmarkDocks.h"
#include "Nrv_geomap.h"
#include "Qt_geomapwidget.h"
#include "ViewerWindow.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cartaris;
using namespace cartaris::viewer;

namespace {

QString Data(const char* Name) {
    return QStringLiteral(CARTARIS_DATA "/") + QString::fromLatin1(Name);
}

// As the sample database and landmark file have them.
constexpr double ParisLat = 48.86669158935547, ParisLong = 2.3333353996276855;
constexpr double BerlinLat = 52.521820068359375, BerlinLong = 13.401548385620117;

QColor ColorOf(TColor C) {
    return QColor(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                  static_cast<int>((C >> 16) & 0xFF));
}

int CountPixels(const QImage& Image, TColor C) {
    const QRgb want = ColorOf(C).rgb();
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += Image.pixel(x, y) == want;
    return n;
}

// A shown window with the sample map of Europe.
class ViewerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Window = std::make_unique<ViewerWindow>(Dir.filePath("viewer.ini"));
        Window->resize(1100, 700);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->landmarkDocks().classDock()->show();
        Window->landmarkDocks().listDock()->show();
        ASSERT_TRUE(Window->openCalibration(Data("maps/europe.xml")))
            << Window->lastError().toStdString();
    }

    TGeoMap& Map() const { return *Window->map(); }
    LandmarkDocks& Docks() const { return Window->landmarkDocks(); }

    // The control pixel showing a position.
    QPoint ControlAt(double Lat, double Long) const {
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(Map().CalcPixelCoords(Lat, Long, x, y));
        const TPoint c = Map().MapImageToControl(Point(x, y));
        return {c.X, c.Y};
    }
    QImage Shot() const { return Window->mapWidget()->grab().toImage(); }

    QTemporaryDir Dir;
    std::unique_ptr<ViewerWindow> Window;
};

} // namespace

// ---------------------------------------------------------------------------
// The database overlay

TEST_F(ViewerDataTest, OverlayDrawsTheDatabaseInItsColoursAndHidingRemovesIt) {
    const QImage plain = Shot();
    ASSERT_TRUE(Window->openDatabase(Data("database/world"))) << Window->lastError().toStdString();
    EXPECT_TRUE(Window->dbOverlay().isOpen());
    const QImage shown = Shot();
    const QPoint paris = ControlAt(ParisLat, ParisLong);
    const QPoint berlin = ControlAt(BerlinLat, BerlinLong);
    for (const QPoint p : {paris, berlin}) {
        EXPECT_EQ(shown.pixelColor(p), ColorOf(kDbPlaceColor)) << p.x() << ',' << p.y();
        EXPECT_NE(plain.pixelColor(p), ColorOf(kDbPlaceColor));
    }
    // Borders and rivers of a whole continent: many pixels of each colour.
    EXPECT_GT(CountPixels(shown, kDbBorderColor), 2000);
    EXPECT_GT(CountPixels(shown, kDbWaterColor), 500);

    Window->setDatabaseShown(false);
    const QImage hidden = Shot();
    EXPECT_EQ(hidden, plain);
    Window->setDatabaseShown(true);
    EXPECT_EQ(Shot(), shown);
}

TEST_F(ViewerDataTest, OverlayDrawsOnlyWhatMeetsTheViewAfterZooming) {
    ASSERT_TRUE(Window->openDatabase(Data("database/world")));
    // Zoomed onto Paris: the town is drawn at its new place.
    Map().SetMagnification(4);
    ASSERT_TRUE(Window->goTo(QStringLiteral("48.8667 2.3333")));
    const QPoint paris = ControlAt(ParisLat, ParisLong);
    EXPECT_EQ(Shot().pixelColor(paris), ColorOf(kDbPlaceColor));
}

TEST_F(ViewerDataTest, OverlayDrawsOnTheAtlasMapsToo) {
    ASSERT_TRUE(Window->openAtlasFolder(Data("maps")));
    ASSERT_TRUE(Window->openDatabase(Data("database/world")));
    EXPECT_EQ(Shot().pixelColor(ControlAt(ParisLat, ParisLong)), ColorOf(kDbPlaceColor));
    EXPECT_GT(CountPixels(Shot(), kDbBorderColor), 1000);
}

TEST_F(ViewerDataTest, OpeningWhatIsNoDatabaseFailsAndCreatesNothing) {
    const QString base = Dir.filePath("nothing");
    EXPECT_FALSE(Window->openDatabase(base));
    EXPECT_FALSE(Window->lastError().isEmpty());
    EXPECT_FALSE(Window->dbOverlay().isOpen());
    EXPECT_TRUE(QDir(Dir.path()).entryList({QStringLiteral("nothing*")}).isEmpty());
    // A database open stays open after a failed opening.
    ASSERT_TRUE(Window->openDatabase(Data("database/world.nrvgdd")));
    EXPECT_FALSE(Window->openDatabase(base));
    EXPECT_TRUE(Window->dbOverlay().isOpen());
}

// ---------------------------------------------------------------------------
// New maps

TEST_F(ViewerDataTest, CreatedMapHasTheBoxCornersInsideItsFrame) {
    ASSERT_TRUE(Window->openDatabase(Data("database/world")));
    ASSERT_TRUE(Window->createMap(44, 5, 49, 17, true)) << Window->lastError().toStdString();
    TGeoMap& m = Map();
    ASSERT_GT(m.MapImgWidth(), 60);
    struct Corner {
        double Lat, Long;
        int32_t X, Y;
    };
    const Corner corners[] = {{49, 5, 30, 30},
                              {49, 17, m.MapImgWidth() - 30, 30},
                              {44, 5, 30, m.MapImgHeight() - 30},
                              {44, 17, m.MapImgWidth() - 30, m.MapImgHeight() - 30}};
    for (const Corner& c : corners) {
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(m.CalcPixelCoords(c.Lat, c.Long, x, y));
        EXPECT_NEAR(x, c.X, 1) << c.Lat << ' ' << c.Long;
        EXPECT_NEAR(y, c.Y, 1) << c.Lat << ' ' << c.Long;
    }
    // Drawn into the image and over it: hiding the overlay keeps the borders.
    Window->setDatabaseShown(false);
    Window->actualSize(); // the image's own pixels
    EXPECT_GT(CountPixels(Shot(), kDbBorderColor), 100);

    ASSERT_TRUE(Window->createMap(44, 5, 49, 17, false));
    Window->actualSize();
    EXPECT_EQ(CountPixels(Shot(), kDbBorderColor), 0);
    EXPECT_FALSE(Window->createMap(49, 5, 44, 17, false));
    EXPECT_FALSE(Window->createMap(44, 5, 44, 17, false));
    EXPECT_FALSE(Window->createMap(44, 5, 95, 17, false));
    // A failed box leaves the map that was made.
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(Map().CalcPixelCoords(49, 5, x, y));
    EXPECT_NEAR(x, 30, 1);
    EXPECT_NEAR(y, 30, 1);
}

// ---------------------------------------------------------------------------
// Landmark docks

TEST_F(ViewerDataTest, ClassDockCountsTheClassesAndSwitchesTheirVisibility) {
    ASSERT_TRUE(Window->openLandmarks(Data("maps/europe-capitals.xml")));
    QTreeWidget* classes = Docks().classTable();
    ASSERT_EQ(classes->topLevelItemCount(), 2);
    QTreeWidgetItem* one = classes->topLevelItem(0);
    EXPECT_EQ(one->text(0), "1");
    EXPECT_EQ(one->text(1), "49");
    EXPECT_EQ(classes->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(classes->topLevelItem(1)->text(1), "1");
    EXPECT_EQ(one->checkState(0), Qt::Checked);

    // Paris's symbol is drawn; unticking class 1 takes it off the map.
    const QPoint paris = ControlAt(ParisLat, ParisLong);
    const QColor before = Shot().pixelColor(paris);
    one->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(Map().GetClassVisibility(1));
    EXPECT_TRUE(Map().GetClassVisibility(2));
    EXPECT_NE(Shot().pixelColor(paris), before);
    Docks().setClassVisible(1, true);
    EXPECT_TRUE(Map().GetClassVisibility(1));
    EXPECT_EQ(Docks().classTable()->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_F(ViewerDataTest, ClickingAListedLandmarkCentresAndHighlightsIt) {
    ASSERT_TRUE(Window->openLandmarks(Data("maps/europe-capitals.xml")));
    Map().SetMagnification(2);
    QListWidget* list = Docks().landmarkList();
    ASSERT_EQ(list->count(), Map().NumLandMarks());
    for (const int row : {3, 17}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        EXPECT_EQ(Map().HighLightLandMark(), row + 1);
        const TLandMark l = Map().GetLandMarkData(row + 1);
        const QPoint at = ControlAt(l.Latitude, l.Longitude);
        EXPECT_NEAR(at.x(), Map().Width() / 2, 1);
        EXPECT_NEAR(at.y(), Map().Height() / 2, 1);
        EXPECT_TRUE(list->item(row)->text().contains(QString::fromStdString(l.Caption.Text.str())));
    }
    // The window records the centred view.
    EXPECT_TRUE(Window->canGoBack());
}

TEST_F(ViewerDataTest, LandmarksAreAddedWithSymbolAndCaptionAndRemoved) {
    QString error;
    EXPECT_FALSE(Docks().loadSymbols(Data("symbols/basic.xml"), "nosuch", error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(Docks().loadSymbols(Data("symbols/basic.xml"), {}, error));
    ASSERT_EQ(Docks().symbolChooser()->count(), 1 + Docks().symbols().NumEntries());

    // Symbol 3 of the repository: the summit triangle of category 1.
    ASSERT_TRUE(Docks().addLandmark(ParisLat, ParisLong, "Here", 3));
    TLandMark l = Map().GetLandMarkData(1);
    EXPECT_EQ(l.Caption.Text.str(), "Here");
    EXPECT_EQ(l.SymbolProps, Docks().symbols().GetValues(3).Properties);
    EXPECT_EQ(l.ClassFlag, 1);
    // The default landmark is the control's again.
    EXPECT_EQ(Map().LandMarkDefault().Caption.Text.str(), "");

    // By a click into the map with the add tool.
    Docks().setClickTool(LandmarkDocks::TClickTool::Add);
    Docks().captionEdit()->setText("Clicked");
    Docks().symbolChooser()->setCurrentIndex(0);
    QWindow* win = Window->windowHandle();
    const auto at = [&](double Lat, double Long) {
        return Window->mapWidget()->mapTo(Window.get(), ControlAt(Lat, Long));
    };
    QTest::mouseClick(win, Qt::LeftButton, {}, at(BerlinLat, BerlinLong));
    ASSERT_EQ(Map().NumLandMarks(), 2);
    l = Map().GetLandMarkData(2);
    EXPECT_EQ(l.Caption.Text.str(), "Clicked");
    EXPECT_NEAR(l.Latitude, BerlinLat, 0.1);
    EXPECT_NEAR(l.Longitude, BerlinLong, 0.1);
    EXPECT_EQ(Docks().landmarkList()->count(), 2);

    // The remove tool takes the nearest one.
    ASSERT_TRUE(Docks().addLandmark(40, -3, "Madrid", 0));
    Docks().setClickTool(LandmarkDocks::TClickTool::Remove);
    QTest::mouseClick(win, Qt::LeftButton, {}, at(BerlinLat + 0.3, BerlinLong));
    ASSERT_EQ(Map().NumLandMarks(), 2);
    for (int32_t i = 1; i <= 2; ++i)
        EXPECT_NE(Map().GetLandMarkData(i).Caption.Text.str(), "Clicked");

    // And those inside a rectangle selected with the mouse.
    ASSERT_TRUE(Docks().addLandmark(BerlinLat, BerlinLong, "Berlin", 0));
    Window->setMouseMode(maSelectRect);
    const QPoint from = at(55, 0);
    const QPoint to = at(45, 15);
    QTest::mousePress(win, Qt::LeftButton, {}, from);
    QTest::mouseMove(win, from + QPoint(1, 0));
    QTest::mouseMove(win, to);
    QTest::mouseRelease(win, Qt::LeftButton, {}, to);
    ASSERT_EQ(Map().NumLandMarks(), 1);
    EXPECT_EQ(Map().GetLandMarkData(1).Caption.Text.str(), "Madrid");
    EXPECT_EQ(Docks().removeNearest(0, 0), 1);
    EXPECT_EQ(Docks().removeNearest(0, 0), 0);
    EXPECT_EQ(Docks().landmarkList()->count(), 0);
}
