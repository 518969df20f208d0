// The standard controls the atlas puts on its command panel: a panel, flat
// speed buttons with glyphs and a drop-down list. Each draws a plain picture
// of its own headless and takes headless mouse input; a host that shows them
// as native widgets (a tool button, a combo box) keeps the widget in step
// through a TControlObserver and passes the user's actions back through the
// User... entry points, which run the same code as headless input.
//
// How a host presents them (one widget per control, placed at its bounds in
// its parent's widget, shown while Visible, enabled while Enabled):
// - TPanel: a plain frame filled with Color.
// - TSpeedButton: a checkable tool button; checked = Down, auto-raise =
//   Flat, icon = the first glyph cell with the second as its disabled form
//   (the glyph's bottom-left colour made transparent). The widget's click
//   goes to UserClick, and its checked state is then set from Down again:
//   the control, not the widget, decides (a down button of a group stays
//   down).
// - TComboBox: a combo box, editable unless csDropDownList; items = Items,
//   current index = ItemIndex (set with the widget's signals blocked). A
//   choice from the widget's list (its "activated" signal) goes to
//   UserSelect.
// Each ccXxx notice says which of these to read again.
#pragma once

#include "Plt_controls.h"
#include "Plt_export.h"
#include "Plt_graphics.h"
#include "Plt_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cartaris {

/// What changed on an observed control.
enum TControlChange : uint8_t {
    ccBounds,     ///< Left, Top, Width or Height
    ccVisible,    ///< Visible
    ccEnabled,    ///< Enabled
    ccAppearance, ///< how it looks: panel colour and bevel, Flat, NumGlyphs, combo-box Style
    ccDown,       ///< a speed button's Down
    ccGlyph,      ///< a speed button's Glyph
    ccItems,      ///< a combo box's Items (ItemIndex is reported on its own)
    ccItemIndex   ///< a combo box's ItemIndex
};

class TObservedControl;

/// A host that shows a control as a native widget. Changed comes after every
/// change of the control's state, whoever made it (program, headless input
/// or the host itself through a User... entry point), so the widget can be
/// set from the control's getters. An observer must not delete the control
/// from inside a notice.
class CARTARIS_API TControlObserver {
public:
    virtual ~TControlObserver() = default;
    virtual void Changed(TObservedControl& Control, TControlChange What) = 0;
    /// The control is being destroyed or another observer was set: forget it.
    virtual void Detached(TObservedControl& /*Control*/) {}
};

/// A custom control that reports its state changes to one observer.
///
/// Visibility and enabling are reported only when they are changed through
/// this class (or a class derived from it), not through a TControl pointer.
class CARTARIS_API TObservedControl : public TCustomControl {
public:
    explicit TObservedControl(TComponent* AOwner);
    /// Tells the observer Detached.
    ~TObservedControl() override;

    /// Sets the observer (nullptr: none); the old one is told Detached. The
    /// observer must stay alive while set.
    void SetObserver(TControlObserver* Observer);
    TControlObserver* Observer() const noexcept { return FObserver; }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    /// As TControl's, then ccVisible; the parent shows the change.
    void SetVisible(bool Value);
    /// As TControl's, then a new picture and ccEnabled.
    void SetEnabled(bool Value);

protected:
    /// A new picture, then the observer's notice.
    void Changed(TControlChange What);

private:
    TControlObserver* FObserver = nullptr;
};

// ---------------------------------------------------------------------------

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };

/// A plain container: a flat fill in Color inside a one-pixel bevel.
/// 185 x 41 when made.
class CARTARIS_API TPanel : public TObservedControl {
public:
    explicit TPanel(TComponent* AOwner);

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    /// bvRaised: light top and left edges, dark bottom and right; bvLowered
    /// the other way round; bvNone no edge.
    TPanelBevel BevelOuter() const noexcept { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);

protected:
    void Paint() override;

private:
    TColor FColor;
    TPanelBevel FBevelOuter = bvRaised;
};

// ---------------------------------------------------------------------------

/// A button with a glyph that can stay pressed. 23 x 22 when made.
///
/// Buttons with the same GroupIndex (not 0) and the same parent form a
/// group: pressing one (setting Down, or a click) raises the others. Down
/// needs a GroupIndex; the down button of a group cannot be raised, by a
/// click or by SetDown(false), unless AllowAllUp. A click is a left press
/// released inside the button (HostMouseDown/HostMouseUp) or UserClick: it
/// first puts a grouped button down (or, with AllowAllUp, up again when it
/// was down), then fires OnClick.
///
/// The glyph holds NumGlyphs (1..4) pictures of equal width side by side:
/// normal, disabled, clicked, down; a state without its picture shows the
/// normal one. The colour of the glyph's bottom-left pixel is transparent.
/// Drawn centred on the button's face colour; a flat button has no frame
/// while up, every button a sunken frame and the glyph one pixel lower right
/// while down or held.
class CARTARIS_API TSpeedButton : public TObservedControl {
public:
    explicit TSpeedButton(TComponent* AOwner);

    bool Flat() const noexcept { return FFlat; }
    void SetFlat(bool Value);
    int32_t GroupIndex() const noexcept { return FGroupIndex; }
    /// A new group index of a down button raises the others of that group;
    /// 0 raises the button itself.
    void SetGroupIndex(int32_t Value);
    bool AllowAllUp() const noexcept { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) noexcept { FAllowAllUp = Value; }
    bool Down() const noexcept { return FDown; }
    /// See the class comment; a change is reported as ccDown, also for the
    /// buttons of the group that it raises.
    void SetDown(bool Value);

    const TBitmap& Glyph() const noexcept { return FGlyph; }
    /// Copies Value (size, pixels, format).
    void SetGlyph(const TBitmap& Value);
    int32_t NumGlyphs() const noexcept { return FNumGlyphs; }
    /// Values outside 1..4 become 1.
    void SetNumGlyphs(int32_t Value);

    /// The user clicked the host's widget: the same as a headless click.
    /// Nothing happens while disabled.
    void UserClick();

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    /// Toggles Down as the class comment says, then OnClick.
    void Click() override;

private:
    /// Puts this button down and raises the others of its group.
    void PressInGroup();

    bool FFlat = false;
    int32_t FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FDown = false;
    bool FHeld = false; // left button pressed on it and not yet released
    TBitmap FGlyph;
    int32_t FNumGlyphs = 1;
};

// ---------------------------------------------------------------------------

enum TComboBoxStyle : uint8_t { csDropDown, csDropDownList };

/// A drop-down list of texts. 145 x 21 when made, style csDropDown.
///
/// ItemIndex is the chosen item (0-based) or -1. OnChange reports the
/// user's choice only, as the usual toolkits do: it fires after every
/// UserSelect, also when the user chooses the item already shown, and never
/// when the program sets ItemIndex or the items. Headless, the list is not
/// opened by the mouse; a test chooses through UserSelect as the user would.
/// Typing a text (csDropDown) is left to a host's native widget.
///
/// Drawn as a white field framed in grey with the chosen item's text, and a
/// button with a small arrow at the right edge; greyed while disabled.
class CARTARIS_API TComboBox : public TObservedControl {
public:
    explicit TComboBox(TComponent* AOwner);

    TComboBoxStyle Style() const noexcept { return FStyle; }
    void SetStyle(TComboBoxStyle Value);

    const std::vector<std::string>& Items() const noexcept { return FItems; }
    /// Appends Text and returns its index. The chosen item stays.
    int32_t AddItem(const std::string& Text);
    /// Removes every item; ItemIndex becomes -1.
    void ClearItems();

    int32_t ItemIndex() const noexcept { return FItemIndex; }
    /// Chooses item Value; any value outside 0..Items().size()-1 gives -1.
    /// No OnChange.
    void SetItemIndex(int32_t Value);
    /// The chosen item's text, "" when none is chosen.
    std::string Text() const;

    /// The user chose item Index in the host's list: ItemIndex := Index,
    /// then OnChange. Returns false, changing nothing, for an index outside
    /// the items or while disabled.
    bool UserSelect(int32_t Index);

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    /// Fires OnChange.
    virtual void Change();

private:
    TComboBoxStyle FStyle = csDropDown;
    std::vector<std::string> FItems;
    int32_t FItemIndex = -1;
};

} // namespace cartaris
