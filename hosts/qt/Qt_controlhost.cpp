#include "Qt_controlhost.h"

#include "Plt_graphics.h"
#include "Plt_rtl.h"
#include "Qt_hooks.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

namespace cartaris {

namespace {

bool IsWhole(double Ratio) {
    return std::abs(Ratio - Rnd(Ratio)) < 1e-9;
}

} // namespace

TQtControlHost::TQtControlHost(TCustomControl& Control, QWidget* Parent, TQtPixelMode Mode)
    : QWidget(Parent), FControl(&Control), FMode(Mode) {
    // Every pixel is painted here: no background fill by Qt first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover moves matter to controls that give feedback under the mouse.
    setMouseTracking(true);
    const double scale = ControlScale();
    if (Control.Width() > 0 && Control.Height() > 0)
        resize(Rnd(Control.Width() / scale), Rnd(Control.Height() / scale));
    else
        resize(200, 150);
    SyncBounds();
    if (Control.Cursor() != crDefault)
        ApplyCursor(Control.Cursor());
    Control.AttachHost(this);
}

TQtControlHost::~TQtControlHost() {
    if (FControl != nullptr)
        FControl->AttachHost(nullptr); // calls Detached, which forgets it
}

void TQtControlHost::SetPixelMode(TQtPixelMode Mode) {
    if (Mode == FMode)
        return;
    FMode = Mode;
    SyncBounds();
    update();
}

double TQtControlHost::ControlScale() const {
    return FMode == qpmDevice ? devicePixelRatioF() : 1.0;
}

QSize TQtControlHost::ControlSizeFor(const QSize& WidgetSize) const {
    const double scale = ControlScale();
    return QSize(Rnd(WidgetSize.width() * scale), Rnd(WidgetSize.height() * scale));
}

QSize TQtControlHost::sizeHint() const {
    if (FControl == nullptr || FControl->Width() <= 0 || FControl->Height() <= 0)
        return QSize(200, 150);
    const double scale = ControlScale();
    return QSize(Rnd(FControl->Width() / scale), Rnd(FControl->Height() / scale));
}

void TQtControlHost::SyncBounds() {
    if (FControl == nullptr)
        return;
    const QSize want = ControlSizeFor(size());
    if (want == FShownForSize && FControl->Width() == want.width() &&
        FControl->Height() == want.height())
        return;
    FShownForSize = want;
    // The control may refuse or alter the size (OnCanResize); the picture
    // then keeps its own size and the rest shows the background.
    FControl->SetBounds(FControl->Left(), FControl->Top(), want.width(), want.height());
}

// ---------------------------------------------------------------------------
// Presenting

void TQtControlHost::paintEvent(QPaintEvent* Event) {
    // The ratio changes when the window moves to another screen.
    if (FMode == qpmDevice && ControlSizeFor(size()) != FShownForSize)
        SyncBounds();

    QPainter painter(this);
    QRegion rest(Event->rect());
    if (FControl != nullptr) {
        const TBitmap& surface = FControl->Surface();
        const int w = surface.Width();
        const int h = surface.Height();
        if (w > 0 && h > 0) {
            // Zero copy: the surface already is Format_RGB32 (0xFFRRGGBB rows
            // without padding), so the image only borrows its memory for this paint.
            QImage image(reinterpret_cast<const uchar*>(surface.Bits()), w, h,
                         static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);
            const double scale = ControlScale();
            const QRectF target(0, 0, w / scale, h / scale);
            if (FMode == qpmDevice) {
                image.setDevicePixelRatio(scale);
                painter.drawImage(QPointF(0, 0), image);
            } else {
                // Whole ratios double pixels exactly; fractional ones would
                // make uneven pixel widths, so they are smoothed.
                painter.setRenderHint(QPainter::SmoothPixmapTransform,
                                      !IsWhole(painter.device()->devicePixelRatioF()));
                painter.drawImage(target, image);
            }
            rest -= target.toAlignedRect();
        }
    }
    for (const QRect& r : rest)
        painter.fillRect(r, palette().window());
}

void TQtControlHost::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    SyncBounds();
}

void TQtControlHost::Invalidated(TCustomControl& /*Control*/) {
    update();
}

// ---------------------------------------------------------------------------
// Input

QPoint TQtControlHost::ToControl(const QPointF& WidgetPos) const {
    const double scale = ControlScale();
    return QPoint(static_cast<int>(std::floor(WidgetPos.x() * scale)),
                  static_cast<int>(std::floor(WidgetPos.y() * scale)));
}

void TQtControlHost::mousePressEvent(QMouseEvent* Event) {
    const auto button = QtMouseButton(Event->button());
    if (FControl == nullptr || !button) {
        Event->ignore();
        return;
    }
    const QPoint p = ToControl(Event->position());
    FControl->HostMouseDown(*button, QtShiftState(Event->modifiers(), Event->buttons()), p.x(),
                            p.y());
    Event->accept();
}

void TQtControlHost::mouseMoveEvent(QMouseEvent* Event) {
    if (FControl == nullptr) {
        Event->ignore();
        return;
    }
    const QPoint p = ToControl(Event->position());
    FControl->HostMouseMove(QtShiftState(Event->modifiers(), Event->buttons()), p.x(), p.y());
    Event->accept();
}

void TQtControlHost::mouseReleaseEvent(QMouseEvent* Event) {
    const auto button = QtMouseButton(Event->button());
    if (FControl == nullptr || !button) {
        Event->ignore();
        return;
    }
    const QPoint p = ToControl(Event->position());
    FControl->HostMouseUp(*button, QtShiftState(Event->modifiers(), Event->buttons()), p.x(),
                          p.y());
    Event->accept();
}

void TQtControlHost::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends this in place of the second press, as the framework does.
    const auto button = QtMouseButton(Event->button());
    if (FControl == nullptr || !button) {
        Event->ignore();
        return;
    }
    const QPoint p = ToControl(Event->position());
    FControl->HostDblClick(*button, QtShiftState(Event->modifiers(), Event->buttons()), p.x(),
                           p.y());
    Event->accept();
}

void TQtControlHost::wheelEvent(QWheelEvent* Event) {
    const int delta = Event->angleDelta().y();
    if (FControl == nullptr || delta == 0) {
        Event->ignore();
        return;
    }
    const QPoint p = ToControl(Event->position());
    const bool handled = FControl->HostMouseWheel(
        QtShiftState(Event->modifiers(), Event->buttons()), delta, Point(p.x(), p.y()));
    // An unhandled turn goes on to the parent (a scroll area, say).
    Event->setAccepted(handled);
}

void TQtControlHost::hideEvent(QHideEvent* Event) {
    // A hidden window gets no release: end a capture the control holds.
    if (FControl != nullptr && FControl->MouseCapture())
        FControl->SetMouseCapture(false);
    QWidget::hideEvent(Event);
}

// ---------------------------------------------------------------------------
// Notices from the control

void TQtControlHost::CaptureChanged(TCustomControl& /*Control*/, bool Captured) {
    if (Captured) {
        if (isVisible())
            grabMouse();
    } else if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
}

void TQtControlHost::CursorChanged(TCustomControl& /*Control*/, TCursor Cursor) {
    ApplyCursor(Cursor);
}

void TQtControlHost::ApplyCursor(TCursor Cursor) {
    // crDefault: whatever the parent widget shows.
    if (Cursor == crDefault)
        unsetCursor();
    else
        setCursor(QtCursor(Cursor));
}

void TQtControlHost::Detached(TCustomControl& /*Control*/) {
    FControl = nullptr;
    FShownForSize = QSize();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    unsetCursor();
    update();
}

} // namespace cartaris
