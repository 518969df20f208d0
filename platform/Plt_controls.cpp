/*
 * Implements controls, their containers and custom-drawn controls. TControl turns host mouse input
 * into click, double-click and per-notch wheel events, and tells its parent when position, size,
 * alignment or visibility change. TWinControl lays out its aligned children in Realign and creates
 * handles up the parent chain in HandleNeeded. TCustomControl paints into an off-screen bitmap and
 * tells an attached THostSurface when the picture, cursor or capture changes. TFlagGuard holds
 * FAligning, FCreatingWnd or FPainting so these paths cannot re-enter themselves, and csLoading or
 * csDestroying suspends layout and painting.
 */
#include "Plt_controls.h"

#include "Plt_graphics.h"

#include <algorithm>
#include <cstdint>

namespace cartaris {

namespace {

// DoMouseWheel fires one up or down event for each whole multiple of this amount of delta.
constexpr int32_t WheelDelta = 120; // one notch of a standard wheel

// Any button other than right or middle counts as the left button.
TShiftStateItem ButtonShift(TMouseButton Button) {
    switch (Button) {
    case mbRight:
        return ssRight;
    case mbMiddle:
        return ssMiddle;
    default:
        return ssLeft;
    }
}

// Coordinates are summed in 64 bits and saturated, so extreme bounds cannot
// overflow.
int32_t Sat(int64_t v) {
    // E.g. INT32_MAX plus 10 yields INT32_MAX rather than wrapping to a negative value.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Sets a flag for the lifetime of a scope, also when an event handler throws.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) : F(Flag) { F = true; }
    // The flag is set to false on exit, not restored to its old value. The callers return early
    // when the flag is already set, so guards on one flag never nest.
    ~TFlagGuard() { F = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& F;
};

} // namespace

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// The control leaves its parent's list so the parent keeps no dangling pointer. Deleting it
// remains the owner's job, which is separate from the parent.
TControl::~TControl() {
    Destroying();
    if (FParent != nullptr) {
        TWinControl* p = FParent;
        auto& list = p->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent = nullptr;
        // Only an aligned, visible control took space in the parent's layout, so only then must
        // its siblings move.
        if (FAlign != alNone && FVisible)
            p->Realign();
    }
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    // Negative sizes become 0, both before and after CanResize, because OnCanResize may rewrite
    // them through its references.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth != FWidth || AHeight != FHeight) {
        // CanResize is asked only when the size really changes. A refusal drops the whole call,
        // including the move.
        if (!CanResize(AWidth, AHeight))
            return;
        AWidth = std::max(AWidth, 0);
        AHeight = std::max(AHeight, 0);
    }
    // resized is judged after the handler's edits, which may turn a change into no change.
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    if (!resized && ALeft == FLeft && ATop == FTop)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // When Realign itself calls this through a child's SetBounds, its FAligning flag stops the
    // nested realign.
    RequestAlign();
    if (resized) {
        SizeChanged();
        // Only OnResize is skipped while loading; SizeChanged and Invalidate still run.
        if (!ComponentState().Contains(csLoading))
            Resize();
        Invalidate();
    }
}

TRect TControl::BoundsRect() const noexcept {
    // E.g. a left of INT32_MAX-5 with a width of 10 gives a right of INT32_MAX.
    return Rect(FLeft, FTop, Sat(int64_t{FLeft} + FWidth), Sat(int64_t{FTop} + FHeight));
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign)
        return;
    FAlign = Value;
    if (FParent != nullptr && FVisible)
        FParent->Realign();
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent)
        return;
    // Walks up from the new parent. Meeting this control means the move would create a cycle, so
    // it throws before anything changes.
    for (const TControl* a = AParent; a != nullptr; a = a->FParent)
        if (a == this)
            throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent != nullptr) {
        TWinControl* old = FParent;
        auto& list = old->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent = nullptr;
        if (FAlign != alNone && FVisible)
            old->Realign();
    }
    if (AParent != nullptr) {
        // Joining at the end of the list sets the tie-break order that Realign uses.
        AParent->FControls.push_back(this);
        FParent = AParent;
        RequestAlign();
    }
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    FVisible = Value;
    // Showing or hiding matters to the layout only for an aligned control.
    if (FParent != nullptr && FAlign != alNone)
        FParent->Realign();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (!FEnabled) {
        // A disabled control cannot finish a click or keep the mouse.
        FClicked = false;
        // Releasing capture runs CaptureChanged, which TCustomControl reports to its host.
        SetMouseCapture(false);
    }
}

void TControl::SetCursor(TCursor Value) {
    if (Value == FCursor)
        return;
    FCursor = Value;
    CursorChanged();
}

void TControl::SetMouseCapture(bool Value) {
    // Same-value calls return before CaptureChanged, so the hook sees only real changes.
    if (Value == FMouseCapture)
        return;
    FMouseCapture = Value;
    CaptureChanged();
}

void TControl::Invalidate() {
    // A plain control has no surface of its own, so it asks its parent to redraw.
    if (FParent != nullptr)
        FParent->Invalidate();
}

void TControl::Repaint() {
    if (FParent != nullptr)
        FParent->Repaint();
}

void TControl::RequestAlign() {
    if (FParent != nullptr && FAlign != alNone && FVisible)
        FParent->Realign();
}

// Input from the host -------------------------------------------------------

void TControl::HostMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // A disabled control drops host input, so none of its handlers run.
    if (!FEnabled)
        return;
    Shift.Include(ButtonShift(Button));
    if (Button == mbLeft) {
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        // FClicked arms a click only for controls with csClickEvents; the matching left-button
        // release fires it.
        FClicked = FControlStyle.Contains(csClickEvents);
    }
    MouseDown(Button, Shift, X, Y);
}

void TControl::HostMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (!FEnabled)
        return;
    MouseMove(Shift, X, Y);
}

void TControl::HostMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!FEnabled)
        return;
    Shift.Exclude(ButtonShift(Button));
    if (Button == mbLeft) {
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (FClicked) {
            FClicked = false;
            // Click fires only when the release lands inside the client area; e.g. with a client
            // width of 100, X=100 falls outside.
            if (X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
                Click();
        }
    }
    MouseUp(Button, Shift, X, Y);
}

void TControl::HostDblClick(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!FEnabled)
        return;
    // Without csDoubleClicks, the second press acts as an ordinary press and can arm a click.
    if (!FControlStyle.Contains(csDoubleClicks)) {
        HostMouseDown(Button, Shift, X, Y);
        return;
    }
    Shift.Include(ButtonShift(Button));
    Shift.Include(ssDouble);
    if (Button == mbLeft) {
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        // DblClick fires on the second press itself. FClicked is not armed here, so the following
        // release gives no Click.
        if (FControlStyle.Contains(csClickEvents))
            DblClick();
    }
    MouseDown(Button, Shift, X, Y);
}

bool TControl::HostMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    if (!FEnabled)
        return false;
    return DoMouseWheel(Shift, WheelDelta, MousePos);
}

// Handlers ------------------------------------------------------------------

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, Delta, MousePos, handled);
    // A handler that sets handled consumes the whole delta and leaves the accumulator untouched.
    if (handled)
        return true;
    // Fine-grained wheels deliver fractions of a notch; the up/down events
    // come per whole notch, so the remainder is kept for the next turn.
    FWheelAccumulator += Delta;
    // E.g. three deltas of 50: the third call brings the sum to 150, fires one up event and keeps
    // 30. A sum of -240 fires two down events.
    while (FWheelAccumulator >= WheelDelta || FWheelAccumulator <= -WheelDelta) {
        if (FWheelAccumulator < 0) {
            FWheelAccumulator += WheelDelta;
            handled = DoMouseWheelDown(Shift, MousePos);
        } else {
            FWheelAccumulator -= WheelDelta;
            handled = DoMouseWheelUp(Shift, MousePos);
        }
    }
    // Returns what the last per-notch event reported, or false when no whole notch was reached.
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

bool TControl::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
    bool ok = true;
    // OnCanResize may rewrite NewWidth and NewHeight through the references, and it vetoes by
    // clearing ok.
    if (OnCanResize)
        OnCanResize(this, NewWidth, NewHeight, ok);
    return ok;
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    Destroying();
    // Children are only unlinked, not deleted. Clearing their FParent keeps their own destructors
    // from touching this list.
    for (TControl* c : FControls)
        c->FParent = nullptr;
    FControls.clear();
}

TControl* TWinControl::Controls(int32_t i) const noexcept {
    if (i < 0 || i >= ControlCount())
        return nullptr;
    return FControls[static_cast<std::size_t>(i)];
}

void TWinControl::Realign() {
    const TComponentState state = ComponentState();
    // Skipped while loading, because Loaded realigns afterwards, and while destroying. Also
    // skipped on re-entry, when a child's SetBounds calls back in.
    if (FAligning || state.Contains(csLoading) || state.Contains(csDestroying))
        return;
    TFlagGuard guard(FAligning);

    // What the aligned controls placed so far have left.
    int64_t left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    // Top and bottom controls are placed first and take the full width. Left and right controls
    // then fit between them, and client controls get what remains.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->FVisible && c->FAlign == a)
                list.push_back(c);
        // Controls keep their order along the edge they stick to; equal
        // positions keep the order in which they joined.
        auto key = [a](const TControl* c) -> int64_t {
            switch (a) {
            case alTop:
                return c->FTop;
            case alBottom:
                // The bottom edge is negated so the control with the lowest bottom edge sorts
                // first and is placed lowest.
                return -(int64_t{c->FTop} + c->FHeight);
            case alLeft:
                return c->FLeft;
            case alRight:
                return -(int64_t{c->FLeft} + c->FWidth);
            default:
                return 0;
            }
        };
        std::stable_sort(list.begin(), list.end(),
                         [&key](const TControl* x, const TControl* y) { return key(x) < key(y); });

        for (TControl* c : list) {
            // w and h are the space left now. Each control spans it along its edge and keeps its
            // own thickness across it.
            const int32_t w = Sat(right - left), h = Sat(bottom - top);
            switch (a) {
            case alTop:
                c->SetBounds(Sat(left), Sat(top), w, c->FHeight);
                // FHeight is read after SetBounds, so the space used is the height the control
                // actually accepted.
                top += c->FHeight;
                break;
            case alBottom:
                // E.g. with a client height of 300, a bottom control 40 high goes to top 260, and
                // bottom becomes 260.
                c->SetBounds(Sat(left), Sat(bottom - c->FHeight), w, c->FHeight);
                bottom -= c->FHeight;
                break;
            case alLeft:
                c->SetBounds(Sat(left), Sat(top), c->FWidth, h);
                left += c->FWidth;
                break;
            case alRight:
                c->SetBounds(Sat(right - c->FWidth), Sat(top), c->FWidth, h);
                right -= c->FWidth;
                break;
            default:
                // The remaining rectangle does not shrink, so every alClient control gets the same
                // rectangle and they overlap.
                c->SetBounds(Sat(left), Sat(top), w, h);
                break;
            }
        }
    }
}

void TWinControl::HandleNeeded() {
    if (FHandleAllocated || FCreatingWnd || ComponentState().Contains(csDestroying))
        return;
    TFlagGuard guard(FCreatingWnd);
    // The parents get their handles first, up the chain.
    if (Parent() != nullptr)
        Parent()->HandleNeeded();
    if (FHandleAllocated) // the parent's CreateWnd may have asked for ours
        return;
    CreateWnd();
    // Set here as well in case an override of CreateWnd does not call the base.
    FHandleAllocated = true;
}

void TWinControl::CreateWnd() {
    FHandleAllocated = true;
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Runs the layout that was skipped while csLoading was set.
    Realign();
}

// ---------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() {
    Destroying();
    if (FHost != nullptr) {
        THostSurface* h = FHost;
        // FHost is cleared before Detached, so a callback into this control during Detached sees
        // no host.
        FHost = nullptr;
        h->Detached(*this);
    }
}

void TCustomControl::AttachHost(THostSurface* Host) {
    if (Host == FHost)
        return;
    if (FHost != nullptr) {
        THostSurface* old = FHost;
        FHost = nullptr;
        old->Detached(*this);
    }
    FHost = Host;
    if (FHost != nullptr) {
        // A new host gets a handle and a first paint.
        HandleNeeded();
        Invalidate();
    }
}

void TCustomControl::Invalidate() {
    // Before HandleNeeded has run, Invalidate does nothing; Repaint creates the handle first.
    if (HandleAllocated())
        PaintNow();
}

void TCustomControl::Repaint() {
    const TComponentState state = ComponentState();
    if (state.Contains(csLoading) || state.Contains(csDestroying))
        return;
    HandleNeeded();
    PaintNow();
}

TBitmap& TCustomControl::Surface() {
    if (!FSurface)
        FSurface = std::make_unique<TBitmap>();
    return *FSurface;
}

TCanvas& TCustomControl::Canvas() {
    TBitmap& surface = Surface();
    // The bitmap is resized to the control on every Canvas call.
    surface.SetSize(Width(), Height());
    TCanvas& canvas = surface.Canvas();
    if (!canvas.OnChange)
        // Drawing outside Paint is shown at once; a paint is shown when it ends.
        canvas.OnChange = [this](TObject*) {
            // Changes made during Paint are not forwarded; PaintNow reports once when the paint
            // ends.
            if (!FPainting && FHost != nullptr)
                FHost->Invalidated(*this);
        };
    return canvas;
}

void TCustomControl::PaintNow() {
    const TComponentState state = ComponentState();
    if (FPainting || state.Contains(csLoading) || state.Contains(csDestroying))
        return;
    Surface().SetSize(Width(), Height());
    {
        // FPainting is cleared even when Paint throws; the host is then not told.
        TFlagGuard guard(FPainting);
        Paint();
    }
    if (FHost != nullptr)
        FHost->Invalidated(*this);
}

void TCustomControl::Loaded() {
    TWinControl::Loaded();
    // Paints only if a handle already exists, since Invalidate does nothing before HandleNeeded.
    Invalidate();
}

void TCustomControl::CursorChanged() {
    if (FHost != nullptr)
        FHost->CursorChanged(*this, Cursor());
}

void TCustomControl::CaptureChanged() {
    if (FHost != nullptr)
        FHost->CaptureChanged(*this, MouseCapture());
}

} // namespace cartaris
