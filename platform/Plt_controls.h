// Controls of the host framework: bounds, alignment, parents, visibility,
// cursors, the mouse protocol, and the custom control that paints itself and
// is shown by a host surface.
#pragma once

#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cartaris {

/// Where a control sits in its parent's client area. Aligned controls are
/// laid out top, bottom, left, right, then client, each taking its edge of
/// what the earlier ones left. Controls on one edge keep the order of their
/// current positions (a control joining at the same place as another comes
/// after it), so moving one past another reorders them.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

/// Cursor number: negative numbers are the host's standard cursors, positive
/// numbers are entries of the screen's cursor table (Plt_host.h).
using TCursor = int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
/// Keys and mouse buttons held during an input event; ssDouble marks the
/// press of a double click.
using TShiftState = TSet<TShiftStateItem>;

enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

/// Traits of a control class. Only csCaptureMouse, csClickEvents and
/// csDoubleClicks change what the platform does; the others are kept for
/// the controls that read them.
enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks
};
using TControlStyle = TSet<TControlStyleItem>;

enum TStyleElement : uint8_t { seFont, seClient, seBorder };
using TStyleElements = TSet<TStyleElement>;

// Events. Sender is the control; X, Y and MousePos are control pixels.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
/// Set Resize to false to refuse the change, or change NewWidth/NewHeight.
using TCanResizeEvent =
    std::function<void(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize)>;
// Drag-and-drop events, declared so hosts can store handlers; the platform
// itself starts no drag operation.
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y,
                                          TDragState State, bool& Accept)>;

/// An operation that the control's current state does not allow.
class CARTARIS_API EInvalidOperation : public std::runtime_error {
public:
    explicit EInvalidOperation(const std::string& Msg) : std::runtime_error(Msg) {}
};

class TWinControl;
class TBitmap;
class TCanvas;

// ---------------------------------------------------------------------------

/// A rectangle in its parent's client area that takes mouse input.
///
/// The parent relation is for layout only: a parent never deletes its
/// children (ownership is the owner's alone). A parent that goes away first
/// leaves its children without parent.
class CARTARIS_API TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Bounds, in the parent's client pixels. Sizes below 0 become 0.
    int32_t Left() const noexcept { return FLeft; }
    int32_t Top() const noexcept { return FTop; }
    int32_t Width() const noexcept { return FWidth; }
    int32_t Height() const noexcept { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    /// Moves and sizes in one step. A size change is first offered to
    /// CanResize (OnCanResize), which may alter it or refuse the whole
    /// change, move included. Then the parent realigns; after a size change
    /// the control's own children are laid out, Resize (OnResize) fires
    /// unless loading, and the control is invalidated.
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    /// (Left, Top, Left + Width, Top + Height) in the parent.
    TRect BoundsRect() const noexcept;
    /// (0, 0, ClientWidth, ClientHeight); a control has no border, so the
    /// client area is the whole control.
    TRect ClientRect() const noexcept { return Rect(0, 0, FWidth, FHeight); }
    int32_t ClientWidth() const noexcept { return FWidth; }
    int32_t ClientHeight() const noexcept { return FHeight; }

    TAlign Align() const noexcept { return FAlign; }
    void SetAlign(TAlign Value);

    TWinControl* Parent() const noexcept { return FParent; }
    /// Moves the control into AParent's list of children (last), or out of
    /// any parent with nullptr. Throws EInvalidOperation "A control cannot
    /// have itself as its parent" when AParent is this control or inside it.
    void SetParent(TWinControl* AParent);

    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);
    /// A disabled control ignores the host's mouse input.
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);

    TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(TCursor Value);
    TCursor DragCursor() const noexcept { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    TDragMode DragMode() const noexcept { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }

    TControlStyle ControlStyle() const noexcept { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

    const std::string& Hint() const noexcept { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const noexcept { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool ParentShowHint() const noexcept { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    TStyleElements StyleElements() const noexcept { return FStyleElements; }
    void SetStyleElements(TStyleElements Value) { FStyleElements = Value; }

    /// The control wants every mouse event until released, even outside it.
    bool MouseCapture() const noexcept { return FMouseCapture; }
    void SetMouseCapture(bool Value);

    /// Asks for a fresh picture. A control without a surface of its own
    /// passes the request to its parent.
    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // Input from the host (or a test). Shift is the state the host reports;
    // the pressed button is added to it on a press and the released one
    // removed on a release, so handlers see the state after the change. A
    // disabled control ignores all of them.

    /// Press: capture (left button, csCaptureMouse), then MouseDown.
    void HostMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void HostMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    /// Release: end of capture; after a left press with csClickEvents, Click
    /// when (X, Y) is inside the client rectangle; then MouseUp.
    void HostMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    /// Second press of a double click: DblClick (left button, csClickEvents),
    /// then MouseDown with ssDouble. Without csDoubleClicks it is an ordinary press.
    void HostDblClick(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    /// Wheel turned by WheelDelta (120 per notch, positive away from the
    /// user). Returns whether a handler took it.
    bool HostMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);

    // Events, called only when set.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TStartDragEvent OnStartDrag;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TDragOverEvent OnDragOver;

protected:
    // Overridable handlers; the defaults fire the matching event.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void Click();
    virtual void DblClick();
    /// OnMouseWheel first; when it does not handle the turn, every full
    /// notch gathered so far goes to DoMouseWheelUp or DoMouseWheelDown.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

    /// Fires OnResize; called after the size really changed.
    virtual void Resize();
    /// Asks OnCanResize; true lets the new size stand.
    virtual bool CanResize(int32_t& NewWidth, int32_t& NewHeight);
    /// Called when the size changed, before Resize: lays out what depends on it.
    virtual void SizeChanged() {}

    // Hooks for a control that is shown by a host.
    virtual void CursorChanged() {}
    virtual void CaptureChanged() {}

    /// Asks the parent to lay out its aligned children again.
    void RequestAlign();

private:
    friend class TWinControl;

    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TAlign FAlign = alNone;
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TCursor FCursor = crDefault;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = dmManual;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TStyleElements FStyleElements{seFont, seClient, seBorder};
    bool FMouseCapture = false;
    bool FClicked = false;         // left press seen that may end in a click
    int64_t FWheelAccumulator = 0; // wheel turn not yet reported as a notch
};

// ---------------------------------------------------------------------------

/// A control that holds child controls and has a surface ("handle") of its own.
class CARTARIS_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    /// Leaves the children without parent; it does not delete them.
    ~TWinControl() override;

    /// Child controls, 0-based in the order they were given this parent;
    /// Controls returns nullptr outside 0..ControlCount-1.
    int32_t ControlCount() const noexcept { return static_cast<int32_t>(FControls.size()); }
    TControl* Controls(int32_t i) const noexcept;

    /// Lays out the visible aligned children in the client rectangle. Does
    /// nothing while loading (Loaded catches up) or destroying.
    void Realign();

    /// Whether the surface exists, i.e. CreateWnd has run.
    bool HandleAllocated() const noexcept { return FHandleAllocated; }
    /// Creates the surface once: the parent's first, then CreateWnd. Does
    /// nothing while destroying.
    void HandleNeeded();

protected:
    /// Creates the surface; runs once, from HandleNeeded. Overrides call the
    /// base first and may then set up what needs the surface.
    virtual void CreateWnd();
    void SizeChanged() override { Realign(); }
    void Loaded() override;

private:
    friend class TControl;

    std::vector<TControl*> FControls;
    bool FAligning = false;
    bool FHandleAllocated = false;
    bool FCreatingWnd = false;
};

// ---------------------------------------------------------------------------

class TCustomControl;

/// What a host (a window of a real toolkit) learns from a control it shows.
/// The control's picture lives in the control; the host only shows it, takes
/// mouse capture and sets the cursor. Every notice has an empty default, so
/// a host overrides what it needs. A host must stay alive while attached.
class CARTARIS_API THostSurface {
public:
    virtual ~THostSurface() = default;
    /// The control has a new picture: show it again (schedule a redraw).
    virtual void Invalidated(TCustomControl& /*Control*/) {}
    /// The control took (true) or released (false) the mouse.
    virtual void CaptureChanged(TCustomControl& /*Control*/, bool /*Captured*/) {}
    /// The control's cursor changed; look it up with Screen().Cursors.
    virtual void CursorChanged(TCustomControl& /*Control*/, TCursor /*Cursor*/) {}
    /// The control no longer uses this host (another host was attached, or
    /// it is being destroyed): forget it.
    virtual void Detached(TCustomControl& /*Control*/) {}
};

/// A control that draws its own picture in Paint.
///
/// Headless, Repaint runs Paint at once. With a host attached, it also tells
/// the host to show the new picture. Invalidate does the same once the
/// surface exists, and nothing before (as the framework, where there is
/// nothing to invalidate without a window). Nothing paints while loading or
/// destroying, and a repaint asked for inside Paint is dropped.
///
/// The picture lives in an owned TBitmap (Surface) that Canvas brings to
/// Width x Height; Paint draws into it, and a host reads its pixels when told
/// Invalidated. Drawing outside Paint (shapes that follow the mouse) reports
/// through the canvas's change notice to Invalidated.
class CARTARIS_API TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    /// Tells the host Detached.
    ~TCustomControl() override;

    /// Shows the control through Host (nullptr: headless again). The old
    /// host is told Detached; the new one gets the surface created and a
    /// first picture at once.
    void AttachHost(THostSurface* Host);
    THostSurface* Host() const noexcept { return FHost; }

    void Invalidate() override;
    void Repaint() override;

    /// The canvas of the surface, brought to Width x Height first (kept
    /// pixels stay, new ones are white). Drawing on it outside Paint tells
    /// the host Invalidated after each operation.
    TCanvas& Canvas();
    /// The picture a host shows: a bitmap of the control's size (after
    /// Canvas or a paint), 0xFFRRGGBB words, rows top-down without padding.
    TBitmap& Surface();

protected:
    /// Draws the control's picture; the base draws nothing.
    virtual void Paint() {}
    void Loaded() override;
    void CursorChanged() override;
    void CaptureChanged() override;

private:
    void PaintNow();

    THostSurface* FHost = nullptr;
    bool FPainting = false;
    std::unique_ptr<TBitmap> FSurface; // made on first use
};

} // namespace cartaris
