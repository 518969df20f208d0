// The map control as a Qt widget: TQtControlHost presents a TGeoMap and
// feeds it the mouse; this widget adds what a Qt program expects of a map
// view on top (signals for the control's events, wheel zoom, arrow keys).
#pragma once

#include "Nrv_geomap.h"
#include "Plt_export.h"
#include "Qt_controlhost.h"

#include <QObject>
#include <QPoint>

#include <memory>

namespace cartaris {

/// A TGeoMap in a QWidget, made with the widget or wrapping one the program
/// owns. Mouse, double clicks and capture go to the control as
/// TQtControlHost passes them (so MouseAction decides what dragging does),
/// and so do HiDPI and cursors.
///
/// Added by the widget, as choices of this host:
/// - the wheel zooms about the map-image point under the cursor, by
///   WheelZoomFactor per notch (120 units of angle; finer wheels in
///   proportion), within the control's mouse magnification range, once the
///   control's own wheel handling (OnMouseWheel, OnMouseWheelUp/Down) has
///   left the turn unhandled; it repaints and fires OnZoomPan, and records
///   nothing in the zoom history;
/// - the arrow keys, while the widget has the focus, pan the view by
///   ArrowStepPercent of its width or height (kept inside the image when
///   ConfinePanToMapImage), then repaint and fire OnZoomPan; the widget
///   takes the focus on a click or Tab.
///
/// The widget sets the control's OnZoomPan, OnSelectRect, OnBeginRubberBand,
/// OnContinueRubberBand, OnEndRubberBand and OnLandMarkAction. Each calls the
/// handler the event held before, then emits the signal; the widget puts the
/// earlier handlers back when it goes (while the control is still there). A
/// program sets those events before making the widget, or connects to the
/// signals; every other event of the control stays the program's.
/// mouseMovedGeo is emitted from the widget's mouse moves, after the control
/// (and its OnMouseMove) has seen them.
class CARTARIS_API GeoMapWidget : public TQtControlHost {
    Q_OBJECT

public:
    /// Factor of magnification per wheel notch.
    static constexpr double WheelZoomFactor = 1.25;
    /// Pan step of an arrow key, percent of the view's width or height.
    static constexpr int ArrowStepPercent = 10;

    /// A widget with a TGeoMap of its own (500 x 400, as the control is made).
    explicit GeoMapWidget(QWidget* Parent = nullptr, TQtPixelMode Mode = qpmLogical);
    /// A widget showing Map, which the program owns. Either may go first.
    explicit GeoMapWidget(TGeoMap& Map, QWidget* Parent = nullptr, TQtPixelMode Mode = qpmLogical);
    ~GeoMapWidget() override;

    /// The control shown, or nullptr once a wrapped map has gone.
    TGeoMap* Map() const noexcept;

    /// Zooms by Factor (> 0) about control pixel (X, Y), as the wheel does.
    /// Nothing happens while no map image is loaded.
    void ZoomAbout(double Factor, int32_t X, int32_t Y);
    /// Pans by (Dx, Dy) map-image pixels, as the arrow keys do.
    void PanBy(int32_t Dx, int32_t Dy);

signals:
    /// The view was panned or zoomed (OnZoomPan).
    void zoomPanned();
    /// A selection rectangle was released (OnSelectRect): kind 1 gives the
    /// corners as (longitude, latitude), kind 0 as map-image pixels.
    void selectRect(int kind, double x1, double y1, double x2, double y2);
    /// A rubber band began, went on to a new point, ended (map-image pixel
    /// of the press).
    void rubberBandBegun(QPoint pos);
    void rubberBandContinued(QPoint pos);
    void rubberBandEnded(QPoint pos);
    /// A landmark is about to be added or removed; a slot connected directly
    /// may veto it by setting *allowed to false.
    void landmarkAction(cartaris::TLandMarkAction action, const cartaris::TLandMark& landmark,
                        bool* allowed);
    /// The mouse moved over a point the calibration can convert (from
    /// LastMousePosX/Y), in degrees.
    void mouseMovedGeo(double lat, double lon);

protected:
    void mouseMoveEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    GeoMapWidget(std::unique_ptr<TGeoMap> Owned, QWidget* Parent, TQtPixelMode Mode);
    void InstallHandlers(TGeoMap& Map);
    /// The view changed by the widget: one repaint, then OnZoomPan.
    void ShowView(TGeoMap& Map, double Magnify, TPoint TopLeft);

    struct TSaved; // the control's handlers found at construction
    std::unique_ptr<TSaved> FSaved;
    std::unique_ptr<TGeoMap> FOwned;
};

} // namespace cartaris
