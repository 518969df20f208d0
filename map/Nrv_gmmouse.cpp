// Mouse interaction of TGeoMap: what pressing, dragging and releasing do in
// each MouseAction, the shapes that follow the mouse and the modal mouse box.
#include "Nrv_gmcontrol.h"
#include "Plt_host.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace cartaris {

namespace {

// The XOR pen of shapes that follow the mouse, and the copy pen again after.
class TXorPen {
public:
    TXorPen(TCanvas& Canvas, bool Dotted) : FCanvas(Canvas), FDotted(Dotted) {
        TPen& pen = FCanvas.Pen();
        pen.SetMode(pmXor);
        pen.SetColor(0xFFFFFF);
        if (FDotted)
            pen.SetStyle(psDot);
        FCanvas.Brush().SetStyle(bsClear);
    }
    ~TXorPen() {
        TPen& pen = FCanvas.Pen();
        pen.SetMode(pmCopy);
        if (FDotted)
            pen.SetStyle(psSolid);
        FCanvas.Brush().SetStyle(bsSolid);
    }
    TXorPen(const TXorPen&) = delete;
    TXorPen& operator=(const TXorPen&) = delete;

private:
    TCanvas& FCanvas;
    bool FDotted;
};

// Base + Rnd(Delta) as a real: exact where it matters, and Rnd of it
// saturates instead of overflowing near the int32 limits.
double PlusRnd(double Base, double Delta) noexcept {
    return Base + static_cast<double>(Rnd64(Delta));
}

// V held within Lo..Hi; Lo when the range is empty (a control without area).
int32_t Hold(int32_t V, int32_t Lo, int32_t Hi) noexcept {
    return std::max(Lo, std::min(V, Hi));
}

} // namespace

void TGeoMap::SetAllowPan(bool Value) noexcept {
    FMouse.FMouseAction = Value ? maPan : maNone;
}

double TGeoMap::MouseMagnification(double Wanted, double Current) noexcept {
    const double lo = std::min(MinMouseMagnification, Current);
    const double hi = std::max(MaxMouseMagnification, Current);
    // NaN and factors at or below 0 (a zoom drag far below its start) go to
    // the lower bound, where a factor approaching 0 leads.
    if (!(Wanted > lo))
        return lo;
    return std::min(Wanted, hi);
}

void TGeoMap::XorRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Dotted) {
    TCanvas& canvas = Canvas();
    TXorPen pen(canvas, Dotted);
    canvas.Rectangle(X1, Y1, X2, Y2);
}

void TGeoMap::XorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    TCanvas& canvas = Canvas();
    TXorPen pen(canvas, false);
    canvas.MoveTo(X1, Y1);
    canvas.LineTo(X2, Y2);
}

void TGeoMap::MoveRubberRect(int32_t AnchorX, int32_t AnchorY, int32_t X, int32_t Y, bool Dotted) {
    TMouseState& m = FMouse;
    TCanvas& canvas = Canvas();
    {
        TXorPen pen(canvas, Dotted);
        canvas.Rectangle(AnchorX, AnchorY, m.FWindOldCornerX, m.FWindOldCornerY);
        canvas.Rectangle(AnchorX, AnchorY, X, Y);
    }
    m.FWindOldCornerX = X;
    m.FWindOldCornerY = Y;
}

// ---------------------------------------------------------------------------

void TGeoMap::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TMouseState& m = FMouse;
    TPoint p = ControlToMapImage(TPoint{X, Y});
    m.FLastMClickPosX = p.X;
    m.FLastMClickPosY = p.Y;

    if (m.FMouseBoxState == mbsArmed) {
        if (Button == mbRight) {
            m.FMouseBoxState = mbsIdle;
        } else {
            m.FMouseBoxX1 = X;
            m.FMouseBoxY1 = Y;
            m.FWindOldCornerX = X;
            m.FWindOldCornerY = Y;
            m.FMouseBoxState = mbsDragging;
        }
    }

    const bool left = Button == mbLeft;
    switch (m.FMouseAction) {
    case maZoomWindow:
        if (m.FZoomState == zsIdle && left && X >= 0 && X <= Width() && Y >= 0 && Y <= Height()) {
            m.FZoomState = zsZoomWindow;
            m.FWindAnchorX = m.FWindOldCornerX = X;
            m.FWindAnchorY = m.FWindOldCornerY = Y;
        }
        break;
    case maSelectRect:
        if (left) {
            m.FWindAnchorX = m.FWindOldCornerX = X;
            m.FWindAnchorY = m.FWindOldCornerY = Y;
            m.FSelectRectOn = true;
            if (OnBeginRubberBand)
                OnBeginRubberBand(this, p);
        }
        break;
    case maRubberBand:
        if (!left)
            break;
        if (Shift.Contains(ssCtrl) && m.FRubberBandOn) {
            // The segment drawn so far stays; the next one starts here.
            if (OnContinueRubberBand)
                OnContinueRubberBand(this, p);
            m.FRubberBAnchorX = X;
            m.FRubberBAnchorY = Y;
        } else {
            m.FRubberBandOn = !m.FRubberBandOn;
            if (m.FRubberBandOn) {
                if (OnBeginRubberBand)
                    OnBeginRubberBand(this, p);
                m.FRubberBAnchorX = m.FRubberBandOldX = X;
                m.FRubberBAnchorY = m.FRubberBandOldY = Y;
            } else {
                XorLine(m.FRubberBAnchorX, m.FRubberBAnchorY, m.FRubberBandOldX, m.FRubberBandOldY);
                if (OnEndRubberBand)
                    OnEndRubberBand(this, p);
            }
        }
        break;
    default:
        break;
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TGeoMap::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TMouseState& m = FMouse;
    const TPoint p = ControlToMapImage(TPoint{X, Y});
    m.FLastMMousePosX = p.X;
    m.FLastMMousePosY = p.Y;

    // The box and the rubber rectangles keep their corner inside the
    // control, and the host's OnMouseMove sees the position held so.
    if (m.FMouseBoxState == mbsDragging) {
        X = Hold(X, 1, Width());
        Y = Hold(Y, 1, Height());
        MoveRubberRect(m.FMouseBoxX1, m.FMouseBoxY1, X, Y, false);
    }

    const bool leftHeld = Shift.Contains(ssLeft);
    const bool inside = X >= 0 && X <= Width() && Y >= 0 && Y <= Height();
    switch (m.FMouseAction) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maZoomDrag:
        if (!leftHeld) {
            m.FLButtonWasDown = false;
            break;
        }
        if (!m.FLButtonWasDown) {
            // The drag begins at its first move with the button held.
            m.MouseAnchorX = X;
            m.MouseAnchorY = Y;
            m.FTopLeftXAnchor = FView.FTopLeft.X;
            m.FTopLeftYAnchor = FView.FTopLeft.Y;
        } else if (inside) {
            if (m.FMouseAction == maZoomDrag)
                ZoomDragTo(X, Y);
            else
                PanTo(X, Y);
            Repaint();
            DoZoomPanEvent();
        }
        m.FLButtonWasDown = true;
        break;
    case maZoomWindow:
        if (m.FZoomState == zsZoomWindow) {
            X = Hold(X, 0, Width());
            Y = Hold(Y, 0, Height());
            MoveRubberRect(m.FWindAnchorX, m.FWindAnchorY, X, Y, false);
        }
        break;
    case maSelectRect:
        if (m.FSelectRectOn && leftHeld) {
            X = Hold(X, 0, Width());
            Y = Hold(Y, 0, Height());
            MoveRubberRect(m.FWindAnchorX, m.FWindAnchorY, X, Y, true);
        }
        break;
    case maRubberBand:
        if (m.FRubberBandOn) {
            XorLine(m.FRubberBAnchorX, m.FRubberBAnchorY, m.FRubberBandOldX, m.FRubberBandOldY);
            XorLine(m.FRubberBAnchorX, m.FRubberBAnchorY, X, Y);
            m.FRubberBandOldX = X;
            m.FRubberBandOldY = Y;
        }
        break;
    case maMouseTrace:
        if (m.FZoomState == zsIdle && leftHeld) {
            X = Hold(X, 0, Width());
            Y = Hold(Y, 0, Height());
            RecordTracePoint(X, Y);
        }
        break;
    default:
        break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TGeoMap::PanTo(int32_t X, int32_t Y) {
    const TMouseState& m = FMouse;
    const double mag = FView.FMagnify;
    if (m.FMouseAction != maPanVert)
        FView.FTopLeft.X =
            Rnd(PlusRnd(m.FTopLeftXAnchor, (static_cast<double>(m.MouseAnchorX) - X) / mag));
    if (m.FMouseAction != maPanHoriz)
        FView.FTopLeft.Y =
            Rnd(PlusRnd(m.FTopLeftYAnchor, (static_cast<double>(m.MouseAnchorY) - Y) / mag));
    if (FView.FConfinePan)
        PanMapToFillWindow();
}

// Each move applies the factor again, from the drag's start: above the
// start keeps zooming in, below it zooming out, both about the centre.
void TGeoMap::ZoomDragTo(int32_t X, int32_t Y) {
    const TMouseState& m = FMouse;
    const double w = Width(), h = Height();
    // Without area there is no centre to zoom about, and the factor would
    // divide by 0.
    if (!(w > 0 && h > 0))
        return;
    const double mag = FView.FMagnify;
    const double cx = PlusRnd(FView.FTopLeft.X, w / mag / 2);
    const double cy = PlusRnd(FView.FTopLeft.Y, h / mag / 2);
    const double factor = 1.0 - 0.05 * (static_cast<double>(m.MouseAnchorX) - X) / w +
                          (static_cast<double>(m.MouseAnchorY) - Y) / h;
    const double next = MouseMagnification(factor * mag, mag);
    FView.FMagnify = next;
    FView.FTopLeft = TPoint{Rnd(PlusRnd(cx, -(w / next / 2))), Rnd(PlusRnd(cy, -(h / next / 2)))};
}

void TGeoMap::RecordTracePoint(int32_t X, int32_t Y) {
    TTraceState& t = FTrace;
    if (t.FNumMTrace >= MouseTraceCapacity)
        return; // further points are dropped
    const TPoint q = ControlToMapImage(TPoint{X, Y});
    TColoredPoint& pt = t.FMTrace[t.FNumMTrace++];
    pt = TColoredPoint{static_cast<double>(q.X), static_cast<double>(q.Y),
                       t.FMTraceInvert ? TColoredPoint::cpInverted : uint16_t{0}, t.FColorMTrace};
    if (t.FNumMTrace < 2)
        return;
    const TColoredPoint& prev = t.FMTrace[t.FNumMTrace - 2];
    if (prev.Flags & TColoredPoint::cpEndOfStroke)
        return;
    const TPoint a = MapImageToControl(TPoint{Rnd(prev.X), Rnd(prev.Y)});
    const TPoint b = MapImageToControl(TPoint{Rnd(pt.X), Rnd(pt.Y)});
    TCanvas& canvas = Canvas();
    TPen& pen = canvas.Pen();
    pen.SetColor(t.FColorMTrace);
    pen.SetMode(t.FMTraceInvert ? pmXor : pmCopy);
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
    pen.SetMode(pmCopy);
}

void TGeoMap::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // The host sees the view as it was before a zoom.
    TCustomControl::MouseUp(Button, Shift, X, Y);
    TMouseState& m = FMouse;
    if (m.FMouseBoxState == mbsDragging) {
        XorRect(m.FMouseBoxX1, m.FMouseBoxY1, m.FWindOldCornerX, m.FWindOldCornerY, false);
        if (Button == mbRight) {
            m.FMouseBoxState = mbsIdle;
        } else {
            m.FMouseBoxX2 = Hold(X, 1, Width());
            m.FMouseBoxY2 = Hold(Y, 1, Height());
            m.FMouseBoxState = mbsDone;
        }
    }
    const TMouseActMode mode = m.FMouseAction;
    if (mode == maSelectRect && Button == mbLeft && m.FSelectRectOn)
        SelectRectUp(Hold(X, 0, Width()), Hold(Y, 0, Height()));
    if (mode == maZoomWindow && m.FZoomState == zsZoomWindow)
        ZoomWindowUp(Button, Hold(X, 0, Width()), Hold(Y, 0, Height()));
    if (mode == maPan || mode == maPanHoriz || mode == maPanVert || mode == maZoomDrag) {
        // A new press begins a new drag, even without a move in between.
        if (Button == mbLeft)
            m.FLButtonWasDown = false;
        ZoomStateOnStack();
    }
    if (mode == maMouseTrace && FTrace.FNumMTrace > 0)
        FTrace.FMTrace[FTrace.FNumMTrace - 1].Flags |= TColoredPoint::cpEndOfStroke;
}

void TGeoMap::SelectRectUp(int32_t X, int32_t Y) {
    TMouseState& m = FMouse;
    m.FSelectRectOn = false;
    XorRect(m.FWindAnchorX, m.FWindAnchorY, m.FWindOldCornerX, m.FWindOldCornerY, true);
    const TPoint p1 = ControlToMapImage(TPoint{m.FWindAnchorX, m.FWindAnchorY});
    const TPoint p2 = ControlToMapImage(TPoint{X, Y});
    bool valid = false;
    const double long1 = CalcLongitude(p1, valid);
    double lat1 = 0, long2 = 0, lat2 = 0;
    if (valid)
        lat1 = CalcLatitude(p1, valid);
    if (valid)
        long2 = CalcLongitude(p2, valid);
    if (valid)
        lat2 = CalcLatitude(p2, valid);
    if (valid)
        DoSelectRectEvent(1, long1, lat1, long2, lat2);
    else
        DoSelectRectEvent(0, p1.X, p1.Y, p2.X, p2.Y);
}

void TGeoMap::ZoomWindowUp(TMouseButton Button, int32_t X, int32_t Y) {
    TMouseState& m = FMouse;
    if (Button != mbLeft && Button != mbRight)
        return; // the zoom window stays active
    // Also when no zoom follows, and a suppressed repaint would leave it.
    XorRect(m.FWindAnchorX, m.FWindAnchorY, m.FWindOldCornerX, m.FWindOldCornerY, false);
    m.FZoomState = zsIdle;
    if (Button == mbRight || m.FWindAnchorX == m.FWindOldCornerX ||
        m.FWindAnchorY == m.FWindOldCornerY)
        return;
    if (X < m.FWindAnchorX)
        std::swap(X, m.FWindAnchorX);
    if (Y < m.FWindAnchorY)
        std::swap(Y, m.FWindAnchorY);
    const TPoint p1 = ControlToMapImage(TPoint{m.FWindAnchorX, m.FWindAnchorY});
    const TPoint p2 = ControlToMapImage(TPoint{X, Y});
    if (p1.X == p2.X || p1.Y == p2.Y)
        return;
    const double dx = std::abs(static_cast<double>(p2.X) - p1.X);
    const double dy = std::abs(static_cast<double>(p2.Y) - p1.Y);
    const double w = Width(), h = Height();
    const double mag = MouseMagnification(dy < dx ? w / dx : h / dy, FView.FMagnify);
    FView.FMagnify = mag;
    FView.FTopLeft = TPoint{Rnd(PlusRnd(p1.X, ((static_cast<double>(p2.X) - p1.X) - w / mag) / 2)),
                            Rnd(PlusRnd(p1.Y, ((static_cast<double>(p2.Y) - p1.Y) - h / mag) / 2))};
    Repaint();
    DoZoomPanEvent();
}

// ---------------------------------------------------------------------------

bool TGeoMap::MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi) {
    TMouseState& m = FMouse;
    if (m.FMouseBoxState != mbsIdle)
        return false; // a box is already being waited for
    const TMouseActMode saved = m.FMouseAction;
    m.FMouseAction = maNone;
    m.FMouseBoxState = mbsArmed;
    const std::weak_ptr<const bool> alive = FAliveToken;
    const bool hadParent = Parent() != nullptr;
    TApplication& app = Application();
    while (m.FMouseBoxState == mbsArmed || m.FMouseBoxState == mbsDragging) {
        if (app.Terminated() || !Visible() || (hadParent && Parent() == nullptr)) {
            MouseBoxAbort();
            break;
        }
        app.HandleMessage();
        if (alive.expired())
            return false; // destroyed by a handler: nothing of it may be touched
    }
    const bool done = m.FMouseBoxState == mbsDone;
    if (done) {
        xLo = std::min(m.FMouseBoxX1, m.FMouseBoxX2);
        xHi = std::max(m.FMouseBoxX1, m.FMouseBoxX2);
        yLo = std::min(m.FMouseBoxY1, m.FMouseBoxY2);
        yHi = std::max(m.FMouseBoxY1, m.FMouseBoxY2);
    }
    m.FMouseBoxState = mbsIdle;
    m.FMouseAction = saved;
    return done;
}

void TGeoMap::MouseBoxAbort() {
    TMouseState& m = FMouse;
    if (m.FMouseBoxState == mbsDragging)
        XorRect(m.FMouseBoxX1, m.FMouseBoxY1, m.FWindOldCornerX, m.FWindOldCornerY, false);
    m.FMouseBoxState = mbsIdle;
}

void TGeoMap::DoSelectRectEvent(int32_t Kind, double x1, double y1, double x2, double y2) {
    if (OnSelectRect)
        OnSelectRect(this, Kind, x1, y1, x2, y2);
}

double TGeoMap::GetLastMClickLatitude() const noexcept {
    bool valid = false;
    const double v = CalcLatitude(FMouse.FLastMClickPosX, FMouse.FLastMClickPosY, valid);
    return valid ? v : 0.0;
}

double TGeoMap::GetLastMClickLongitude() const noexcept {
    bool valid = false;
    const double v = CalcLongitude(FMouse.FLastMClickPosX, FMouse.FLastMClickPosY, valid);
    return valid ? v : 0.0;
}

} // namespace cartaris
