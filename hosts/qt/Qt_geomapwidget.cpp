#include "Qt_geomapwidget.h"

#include "Plt_rtl.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace cartaris {

struct GeoMapWidget::TSaved {
    TZoomPanEvent OnZoomPan;
    TSelectRectEvent OnSelectRect;
    TOnRubberBandActionEvent OnBeginRubberBand;
    TOnRubberBandActionEvent OnContinueRubberBand;
    TOnRubberBandActionEvent OnEndRubberBand;
    TLandMarkActionEvent OnLandMarkAction;
};

GeoMapWidget::GeoMapWidget(QWidget* Parent, TQtPixelMode Mode)
    : GeoMapWidget(std::make_unique<TGeoMap>(nullptr), Parent, Mode) {}

// The base is made with the map before the member takes it over: the
// parameter lives until the constructor is done.
GeoMapWidget::GeoMapWidget(std::unique_ptr<TGeoMap> Owned, QWidget* Parent, TQtPixelMode Mode)
    : TQtControlHost(*Owned, Parent, Mode), FOwned(std::move(Owned)) {
    InstallHandlers(*FOwned);
}

GeoMapWidget::GeoMapWidget(TGeoMap& Map, QWidget* Parent, TQtPixelMode Mode)
    : TQtControlHost(Map, Parent, Mode) {
    InstallHandlers(Map);
}

GeoMapWidget::~GeoMapWidget() {
    if (TGeoMap* map = Map()) {
        map->OnZoomPan = std::move(FSaved->OnZoomPan);
        map->OnSelectRect = std::move(FSaved->OnSelectRect);
        map->OnBeginRubberBand = std::move(FSaved->OnBeginRubberBand);
        map->OnContinueRubberBand = std::move(FSaved->OnContinueRubberBand);
        map->OnEndRubberBand = std::move(FSaved->OnEndRubberBand);
        map->OnLandMarkAction = std::move(FSaved->OnLandMarkAction);
    }
    // An owned map goes with FOwned and detaches itself from the base.
}

TGeoMap* GeoMapWidget::Map() const noexcept {
    return static_cast<TGeoMap*>(Control());
}

void GeoMapWidget::InstallHandlers(TGeoMap& Map) {
    FSaved = std::make_unique<TSaved>(TSaved{Map.OnZoomPan, Map.OnSelectRect, Map.OnBeginRubberBand,
                                             Map.OnContinueRubberBand, Map.OnEndRubberBand,
                                             Map.OnLandMarkAction});
    TSaved* saved = FSaved.get();
    Map.OnZoomPan = [this, saved](TObject* Sender) {
        if (saved->OnZoomPan)
            saved->OnZoomPan(Sender);
        emit zoomPanned();
    };
    Map.OnSelectRect = [this, saved](TObject* Sender, int32_t Kind, double x1, double y1, double x2,
                                     double y2) {
        if (saved->OnSelectRect)
            saved->OnSelectRect(Sender, Kind, x1, y1, x2, y2);
        emit selectRect(Kind, x1, y1, x2, y2);
    };
    const auto band = [this](const TOnRubberBandActionEvent& Earlier,
                             void (GeoMapWidget::*Signal)(QPoint)) {
        return [this, &Earlier, Signal](TObject* Sender, TPoint& Pos) {
            if (Earlier)
                Earlier(Sender, Pos);
            emit(this->*Signal)(QPoint(Pos.X, Pos.Y));
        };
    };
    Map.OnBeginRubberBand = band(saved->OnBeginRubberBand, &GeoMapWidget::rubberBandBegun);
    Map.OnContinueRubberBand =
        band(saved->OnContinueRubberBand, &GeoMapWidget::rubberBandContinued);
    Map.OnEndRubberBand = band(saved->OnEndRubberBand, &GeoMapWidget::rubberBandEnded);
    Map.OnLandMarkAction = [this, saved](TObject* Sender, bool& Allowed, TLandMarkAction Action,
                                         const TLandMark& LandMarkData) {
        if (saved->OnLandMarkAction)
            saved->OnLandMarkAction(Sender, Allowed, Action, LandMarkData);
        emit landmarkAction(Action, LandMarkData, &Allowed);
    };
    setFocusPolicy(Qt::StrongFocus);
}

// ---------------------------------------------------------------------------
// Input

void GeoMapWidget::mouseMoveEvent(QMouseEvent* Event) {
    TQtControlHost::mouseMoveEvent(Event);
    // Two conversions per move are spared while nobody listens; a disabled
    // control did not take the move.
    const TGeoMap* map = Map();
    if (map == nullptr || !map->Enabled() ||
        !isSignalConnected(QMetaMethod::fromSignal(&GeoMapWidget::mouseMovedGeo)))
        return;
    bool okLat = false;
    bool okLon = false;
    const double lat = map->CalcLatitude(map->LastMousePosX(), map->LastMousePosY(), okLat);
    const double lon = map->CalcLongitude(map->LastMousePosX(), map->LastMousePosY(), okLon);
    if (okLat && okLon)
        emit mouseMovedGeo(lat, lon);
}

void GeoMapWidget::wheelEvent(QWheelEvent* Event) {
    TQtControlHost::wheelEvent(Event);
    TGeoMap* map = Map();
    const int delta = Event->angleDelta().y();
    if (Event->isAccepted() || map == nullptr || delta == 0 || !map->Enabled())
        return;
    const double scale = ControlScale();
    ZoomAbout(std::pow(WheelZoomFactor, delta / 120.0),
              static_cast<int32_t>(std::floor(Event->position().x() * scale)),
              static_cast<int32_t>(std::floor(Event->position().y() * scale)));
    Event->accept();
}

void GeoMapWidget::keyPressEvent(QKeyEvent* Event) {
    TGeoMap* map = Map();
    if (map == nullptr || !map->Enabled() || map->MapImgWidth() <= 0) {
        TQtControlHost::keyPressEvent(Event);
        return;
    }
    // The step is a share of what is seen, so it feels the same at any zoom.
    const double mag = map->Magnification();
    const int32_t dx = std::max(1, Rnd(map->Width() * ArrowStepPercent / 100.0 / mag));
    const int32_t dy = std::max(1, Rnd(map->Height() * ArrowStepPercent / 100.0 / mag));
    switch (Event->key()) {
    case Qt::Key_Left:
        PanBy(-dx, 0);
        break;
    case Qt::Key_Right:
        PanBy(dx, 0);
        break;
    case Qt::Key_Up:
        PanBy(0, -dy);
        break;
    case Qt::Key_Down:
        PanBy(0, dy);
        break;
    default:
        TQtControlHost::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

// ---------------------------------------------------------------------------
// View

void GeoMapWidget::ZoomAbout(double Factor, int32_t X, int32_t Y) {
    TGeoMap* map = Map();
    if (map == nullptr || map->MapImgWidth() <= 0 || !std::isfinite(Factor) || !(Factor > 0.0))
        return;
    const double mag = map->Magnification();
    // Within the mouse zooms' range; a magnification the program set beyond
    // it is not pulled back, only never pushed further out.
    double wanted = mag * Factor;
    if (Factor > 1.0)
        wanted = std::max(mag, std::min(wanted, TGeoMap::MaxMouseMagnification));
    else
        wanted = std::min(mag, std::max(wanted, TGeoMap::MinMouseMagnification));
    if (wanted == mag)
        return;
    // The map-image point under (X, Y) stays there.
    const TPoint& tl = map->TopLeft();
    const double px = tl.X + X / mag;
    const double py = tl.Y + Y / mag;
    ShowView(*map, wanted, TPoint{Rnd(px - X / wanted), Rnd(py - Y / wanted)});
}

void GeoMapWidget::PanBy(int32_t Dx, int32_t Dy) {
    TGeoMap* map = Map();
    if (map == nullptr || map->MapImgWidth() <= 0)
        return;
    const TPoint& tl = map->TopLeft();
    ShowView(*map, map->Magnification(), TPoint{tl.X + Dx, tl.Y + Dy});
}

void GeoMapWidget::ShowView(TGeoMap& Map, double Magnify, TPoint TopLeft) {
    const double oldMagnify = Map.Magnification();
    const TPoint oldTopLeft = Map.TopLeft();
    const bool suppressed = Map.SuppressPaint();
    Map.SetSuppressPaint(true);
    Map.SetMagnification(Magnify);
    Map.SetTopLeft(TopLeft);
    if (Map.ConfinePanToMapImage())
        Map.PanMapToFillWindow();
    // An edge or a bound may have stopped it: then there is nothing to report.
    const bool moved = Map.Magnification() != oldMagnify || Map.TopLeft() != oldTopLeft;
    Map.SetSuppressPaint(suppressed); // one repaint, unless the program holds painting
    if (moved)
        Map.DoZoomPanEvent();
}

} // namespace cartaris
