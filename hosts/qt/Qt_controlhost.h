// A Qt widget that shows one TCustomControl in a real window. The control
// keeps painting headless into its surface bitmap; this widget only presents
// that bitmap and feeds the control its input, so the same control runs in
// tests, in the command-line host and here unchanged.
#pragma once

#include "Plt_controls.h"
#include "Plt_export.h"

#include <QWidget>

namespace cartaris {

/// How control pixels relate to the widget on a high-density screen
/// (devicePixelRatio > 1).
enum TQtPixelMode : uint8_t {
    /// One control pixel per device-independent pixel (the library's 96 dpi
    /// model: fonts, symbols and line widths keep their intended size). The
    /// picture is scaled up by the ratio: pixel-doubled for whole ratios,
    /// smoothed for fractional ones.
    qpmLogical,
    /// One control pixel per device pixel: the control is devicePixelRatio
    /// times larger, shown 1:1 and sharp, and mouse positions are scaled to
    /// match; text and symbols look smaller by that ratio.
    qpmDevice
};

/// Presents a TCustomControl: attaches itself as the control's host, shows
/// its surface bitmap (wrapped without copying as QImage::Format_RGB32),
/// passes its size on as the control's bounds (Left and Top stay), forwards
/// mouse presses, moves (also without buttons held), releases, double clicks
/// and the wheel with button and shift state, follows the control's cursor
/// and mouse capture.
///
/// The control and the widget may be destroyed in either order: a control
/// that goes first detaches itself and the widget shows its background; a
/// widget that goes first detaches from the control.
class CARTARIS_API TQtControlHost : public QWidget, private THostSurface {
public:
    /// Shows Control (not owned) with the size the control has, or 200 x 150
    /// when it has none yet.
    explicit TQtControlHost(TCustomControl& Control, QWidget* Parent = nullptr,
                            TQtPixelMode Mode = qpmLogical);
    ~TQtControlHost() override;

    /// The control shown, or nullptr once it has gone.
    TCustomControl* Control() const noexcept { return FControl; }

    TQtPixelMode PixelMode() const noexcept { return FMode; }
    /// Switches the mode; the control is resized to match.
    void SetPixelMode(TQtPixelMode Mode);

    /// Control pixels per widget (device-independent) pixel: 1 in qpmLogical,
    /// devicePixelRatio in qpmDevice.
    double ControlScale() const;

    /// The control's size for a widget size, by the pixel mode.
    QSize ControlSizeFor(const QSize& WidgetSize) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    // THostSurface
    void Invalidated(TCustomControl& Control) override;
    void CaptureChanged(TCustomControl& Control, bool Captured) override;
    void CursorChanged(TCustomControl& Control, TCursor Cursor) override;
    void Detached(TCustomControl& Control) override;

    void SyncBounds();
    void ApplyCursor(TCursor Cursor);
    QPoint ToControl(const QPointF& WidgetPos) const;

    TCustomControl* FControl;
    TQtPixelMode FMode;
    QSize FShownForSize; // control size the last bounds sync asked for
};

} // namespace cartaris
