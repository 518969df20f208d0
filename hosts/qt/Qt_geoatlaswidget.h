// The atlas control as a Qt widget: the atlas and its map control painted
// headless as always, the command panel's controls shown as native Qt
// widgets kept in step with the platform objects.
#pragma once

#include "Nrv_geoatlas.h"
#include "Plt_export.h"
#include "Qt_controlhost.h"
#include "Qt_geomapwidget.h"

#include <QObject>

#include <memory>
#include <vector>

class QComboBox;
class QToolButton;

namespace cartaris {

/// A TGeoAtlas in a QWidget, made with the widget or wrapping one the
/// program owns (either may go first).
///
/// The widget presents the atlas through TQtControlHost (its size becomes
/// the atlas's bounds, its cursor the atlas's: the magnifying glass while
/// the zoom button is down) and its children as they are when the widget is
/// made: the map control through a GeoMapWidget (mapWidget(), with its
/// signals, wheel zoom and arrow keys), a TPanel as a QFrame, a TSpeedButton
/// as a checkable QToolButton (buttons of one group index in an exclusive
/// QButtonGroup, the glyph's two cells as the icon's normal and disabled
/// pictures), a TComboBox as a QComboBox. Each native widget follows its
/// control through the control's observer (bounds, visibility, enabling,
/// state); the user's click or choice goes to the control's UserClick or
/// UserSelect, the same path as headless input, and the widget then shows
/// what the control decided. The widget is each child's observer while it
/// lives.
///
/// One control pixel is one device-independent pixel (qpmLogical): the
/// panel's layout is the library's, in the units Qt lays native widgets out
/// in; on a high-density screen the map's picture is scaled up.
///
/// The widget sets the atlas's OnZoomButClick, OnPointerButClick and
/// OnCBoxMapsChange, calling the handlers they held before, and puts those
/// back when it goes.
class CARTARIS_API GeoAtlasWidget : public TQtControlHost {
    Q_OBJECT

public:
    /// A widget with a TGeoAtlas of its own (480 x 320, as the atlas is made).
    explicit GeoAtlasWidget(QWidget* Parent = nullptr);
    /// A widget showing Atlas, which the program owns.
    explicit GeoAtlasWidget(TGeoAtlas& Atlas, QWidget* Parent = nullptr);
    ~GeoAtlasWidget() override;

    /// The atlas shown, or nullptr once a wrapped atlas has gone.
    TGeoAtlas* Atlas() const noexcept;
    /// The widget showing the atlas's map control.
    GeoMapWidget* mapWidget() const noexcept { return FMapWidget; }
    /// The native widgets of the atlas's buttons and selector (nullptr when
    /// the atlas's child was not there when the widget was made).
    QToolButton* pointerButton() const noexcept;
    QToolButton* zoomButton() const noexcept;
    QComboBox* mapSelector() const noexcept;

signals:
    /// The zoom button, the pointer button was clicked (OnZoomButClick,
    /// OnPointerButClick).
    void zoomButtonClicked();
    void pointerButtonClicked();
    /// The user chose a map in the selector (OnCBoxMapsChange), whether it
    /// loaded or not.
    void mapSelectorChanged();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    GeoAtlasWidget(std::unique_ptr<TGeoAtlas> Owned, QWidget* Parent);
    void Build(TGeoAtlas& Atlas);
    /// Native widgets for Parent's children, inside ParentWidget.
    void Present(TWinControl& Parent, QWidget* ParentWidget);
    /// Puts the map widget where the atlas laid its map control out.
    void PlaceMap();
    /// Shows every button's Down again.
    void SyncButtons();
    QWidget* NativeOf(const TControl* Control) const noexcept;

    class TBinding; // one native widget following one observed control
    friend class TBinding;
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
    std::vector<std::unique_ptr<TBinding>> FBindings;
    GeoMapWidget* FMapWidget = nullptr; // a child widget, deleted by Qt
    std::unique_ptr<TGeoAtlas> FOwned;
};

} // namespace cartaris
