// The atlas as a Qt widget: its buttons and selector are native widgets in
// step with the platform controls both ways, clicks with the zoom button
// down switch between the sample maps, and the cursor follows the mode.
#include "Nrv_geoatlas.h"
#include "Qt_geoatlaswidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace cartaris;

namespace {

const std::string Maps = std::string(CARTARIS_DATA) + "/maps/";

// An atlas widget of 700 x 500 with the world, Europe and the Alps
// registered, in that order, shown.
class GeoAtlasWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Widget = std::make_unique<GeoAtlasWidget>();
        Atlas = Widget->Atlas();
        ASSERT_NE(Atlas, nullptr);
        for (const char* name : {"world.xml", "europe.xml", "alps.xml"})
            ASSERT_TRUE(Atlas->RegisterMap(Maps + name));
        Widget->resize(700, 500);
        Widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
        Win = Widget->windowHandle();
        ASSERT_NE(Win, nullptr);
        QObject::connect(Widget.get(), &GeoAtlasWidget::zoomButtonClicked,
                         [this] { Log.push_back("zoom"); });
        QObject::connect(Widget.get(), &GeoAtlasWidget::pointerButtonClicked,
                         [this] { Log.push_back("pointer"); });
        QObject::connect(Widget.get(), &GeoAtlasWidget::mapSelectorChanged,
                         [this] { Log.push_back("selector"); });
    }
    void TearDown() override { Widget.reset(); }

    // A left click on a native child, through the window.
    void ClickOn(QWidget* Child, Qt::MouseButton Button = Qt::LeftButton) {
        ASSERT_NE(Child, nullptr);
        const QPoint at = Child->mapTo(Widget.get(), Child->rect().center());
        QTest::mouseClick(Win, Button, {}, at);
    }

    // Where the map widget shows (Lat, Long), in the atlas widget.
    QPoint WindowPointOf(double Lat, double Long) {
        TGeoMap& map = Atlas->CurrentMap();
        int32_t x = 0, y = 0;
        EXPECT_TRUE(map.CalcPixelCoords(Lat, Long, x, y));
        const TPoint c = map.MapImageToControl(Point(x, y));
        return Widget->mapWidget()->mapTo(Widget.get(), QPoint(c.X, c.Y));
    }

    std::unique_ptr<GeoAtlasWidget> Widget;
    TGeoAtlas* Atlas = nullptr;
    QWindow* Win = nullptr;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(GeoAtlasWidgetTest, ChildrenAreNativeWidgetsAtTheirControlsPlaces) {
    QToolButton* pointer = Widget->pointerButton();
    QToolButton* zoom = Widget->zoomButton();
    QComboBox* selector = Widget->mapSelector();
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(selector, nullptr);

    const TSpeedButton& pb = Atlas->PointerButton();
    EXPECT_EQ(pointer->geometry(), QRect(pb.Left(), pb.Top(), pb.Width(), pb.Height()));
    const QWidget* panel = pointer->parentWidget();
    ASSERT_NE(qobject_cast<const QFrame*>(panel), nullptr);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 700, 33));
    EXPECT_EQ(Widget->mapWidget()->geometry(), QRect(0, 33, 700, 467));
    EXPECT_EQ(Atlas->CurrentMap().Width(), 700);
    EXPECT_EQ(Atlas->CurrentMap().Height(), 467);

    EXPECT_TRUE(pointer->isChecked());
    EXPECT_FALSE(zoom->isChecked());
    EXPECT_TRUE(pointer->autoRaise());
    ASSERT_NE(pointer->group(), nullptr);
    EXPECT_EQ(pointer->group(), zoom->group());
    EXPECT_TRUE(pointer->group()->exclusive());

    // The glyph's cells: normal and disabled, the corner colour see-through.
    const QImage normal = zoom->icon().pixmap(20, 20, QIcon::Normal).toImage();
    const QImage disabled = zoom->icon().pixmap(20, 20, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(normal.pixel(0, 19)), 0);
    EXPECT_NE(normal, disabled);

    EXPECT_FALSE(selector->isEditable());
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(1).toStdString(), "Sample: Europe, Miller cylindrical");
    EXPECT_EQ(selector->currentIndex(), -1);
}

TEST_F(GeoAtlasWidgetTest, ZoomButtonClicksSwitchMapsAtTheClickedPlace) {
    // The world map through the selector, as the user chooses it.
    QComboBox* selector = Widget->mapSelector();
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    EXPECT_EQ(Atlas->CurrentMapIndex(), 1);
    EXPECT_EQ(Log, std::vector<std::string>{"selector"});
    EXPECT_EQ(Atlas->CurrentMap().CalibData().Resolution, 35110.735);

    // With the pointer down a click into the map only pans.
    Atlas->CurrentMap().BringLocationToCenter(46.5, 9.0);
    QTest::mouseClick(Win, Qt::LeftButton, {}, WindowPointOf(46.5, 9.0));
    EXPECT_EQ(Atlas->CurrentMapIndex(), 1);

    // The zoom button by a click on its tool button.
    Log.clear();
    ClickOn(Widget->zoomButton());
    EXPECT_EQ(Log, std::vector<std::string>{"zoom"});
    EXPECT_TRUE(Atlas->ZoomButton().Down());
    EXPECT_FALSE(Atlas->PointerButton().Down());
    EXPECT_TRUE(Widget->zoomButton()->isChecked());
    EXPECT_FALSE(Widget->pointerButton()->isChecked());
    EXPECT_FALSE(Atlas->CurrentMap().GetAllowPan());
    EXPECT_EQ(Atlas->Cursor(), crGeoZoom);
    // The package's cursor, which the map widget shows as its parent's.
    EXPECT_EQ(Widget->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(Widget->mapWidget()->testAttribute(Qt::WA_SetCursor));

    // Clicking the down button again keeps it down, as the control decides.
    ClickOn(Widget->zoomButton());
    EXPECT_TRUE(Widget->zoomButton()->isChecked());
    EXPECT_TRUE(Atlas->ZoomButton().Down());

    // Left clicks zoom in (world -> Europe -> the Alps), others out.
    struct Click {
        Qt::MouseButton Button;
        int32_t Map;
    };
    const Click clicks[] = {{Qt::LeftButton, 2},
                            {Qt::LeftButton, 3},
                            {Qt::LeftButton, 3},
                            {Qt::MiddleButton, 2},
                            {Qt::RightButton, 1}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.Map);
        QTest::mouseClick(Win, c.Button, {}, WindowPointOf(46.5, 9.0));
        EXPECT_EQ(Atlas->CurrentMapIndex(), c.Map);
        EXPECT_EQ(Widget->mapSelector()->currentIndex(), c.Map - 1);
    }

    // The pointer button brings panning back.
    Log.clear();
    ClickOn(Widget->pointerButton());
    EXPECT_EQ(Log, std::vector<std::string>{"pointer"});
    EXPECT_TRUE(Atlas->CurrentMap().GetAllowPan());
    EXPECT_EQ(Widget->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(GeoAtlasWidgetTest, PlatformChangesShowInTheNativeWidgets) {
    Atlas->PointerButton().SetAllowAllUp(true);
    Atlas->PointerButton().SetDown(false); // the exclusive group lets it go
    EXPECT_FALSE(Widget->pointerButton()->isChecked());
    Atlas->ZoomButton().SetDown(true);
    EXPECT_TRUE(Widget->zoomButton()->isChecked());
    Atlas->PointerButton().SetDown(true);
    EXPECT_TRUE(Widget->pointerButton()->isChecked());
    EXPECT_FALSE(Widget->zoomButton()->isChecked());

    Atlas->ZoomButton().SetEnabled(false);
    EXPECT_FALSE(Widget->zoomButton()->isEnabled());
    ClickOn(Widget->zoomButton()); // a disabled widget takes no click
    EXPECT_FALSE(Atlas->ZoomButton().Down());

    // Selecting by program chooses in the list and reports no user choice.
    ASSERT_TRUE(Atlas->SelectMap(2));
    EXPECT_EQ(Widget->mapSelector()->currentIndex(), 1);
    Atlas->UnregisterMap(3);
    EXPECT_EQ(Widget->mapSelector()->count(), 2);
    ASSERT_TRUE(Atlas->RegisterMap(Maps + "warped.xml"));
    EXPECT_EQ(Widget->mapSelector()->count(), 3);
    EXPECT_EQ(Widget->mapSelector()->itemText(2).toStdString(),
              "Sample: central Europe, scanned with a warp");
    EXPECT_TRUE(Log.empty());

    // Without the panel the map takes the whole widget.
    Atlas->SetCPnlVis(false);
    EXPECT_FALSE(Widget->zoomButton()->parentWidget()->isVisible());
    EXPECT_EQ(Widget->mapWidget()->geometry(), QRect(0, 0, 700, 500));
    Atlas->SetCPnlVis(true);
    EXPECT_EQ(Widget->mapWidget()->geometry(), QRect(0, 33, 700, 467));

    Atlas->CmdPanel().SetColor(0x0000FF);
    EXPECT_EQ(Widget->zoomButton()->parentWidget()->palette().color(QPalette::Window),
              QColor(255, 0, 0));
}

TEST(GeoAtlasWidgetLifetime, EitherMayGoFirst) {
    // The atlas goes first: the widget and its children forget it.
    auto atlas = std::make_unique<TGeoAtlas>(nullptr);
    int programClicks = 0;
    atlas->OnZoomButClick = [&](TObject*) { ++programClicks; };
    auto widget = std::make_unique<GeoAtlasWidget>(*atlas);
    QToolButton* zoom = widget->zoomButton();
    atlas->ZoomButton().UserClick();
    EXPECT_EQ(programClicks, 1);
    atlas.reset();
    EXPECT_EQ(widget->Atlas(), nullptr);
    EXPECT_EQ(widget->mapWidget()->Map(), nullptr);
    zoom->click();
    widget.reset();

    // The widget goes first: the atlas keeps working headless with the
    // program's handler.
    atlas = std::make_unique<TGeoAtlas>(nullptr);
    atlas->OnZoomButClick = [&](TObject*) { ++programClicks; };
    widget = std::make_unique<GeoAtlasWidget>(*atlas);
    widget.reset();
    EXPECT_EQ(atlas->ZoomButton().Observer(), nullptr);
    EXPECT_EQ(atlas->CurrentMap().Host(), nullptr);
    atlas->ZoomButton().UserClick();
    EXPECT_EQ(programClicks, 2);
}
