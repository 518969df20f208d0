#include "Plt_stdctrls.h"

#include <algorithm>
#include <cstddef>

namespace cartaris {

namespace {

constexpr TColor kFace = 0xF0F0F0;   // faces of panels and buttons
constexpr TColor kLight = clWhite;   // lit edge of a bevel
constexpr TColor kShadow = 0xA0A0A0; // shaded edge of a bevel, greyed arrows and text
constexpr TColor kFrame = 0x7A7A7A;  // frame of an input field

void Fill(TCanvas& Canvas, const TRect& R, TColor Color) {
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(Color);
    Canvas.FillRect(R);
}

// A one-pixel edge around R: TopLeft on the top and left sides, BottomRight
// on the bottom and right ones (which win at the two corners they share with
// the first).
void Bevel(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight) {
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    Fill(Canvas, Rect(R.Left, R.Top, R.Right, R.Top + 1), TopLeft);
    Fill(Canvas, Rect(R.Left, R.Top, R.Left + 1, R.Bottom), TopLeft);
    Fill(Canvas, Rect(R.Left, R.Bottom - 1, R.Right, R.Bottom), BottomRight);
    Fill(Canvas, Rect(R.Right - 1, R.Top, R.Right, R.Bottom), BottomRight);
}

} // namespace

// ---------------------------------------------------------------------------
// TObservedControl

TObservedControl::TObservedControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TObservedControl::~TObservedControl() {
    Destroying();
    if (FObserver != nullptr) {
        TControlObserver* o = FObserver;
        FObserver = nullptr;
        o->Detached(*this);
    }
}

void TObservedControl::SetObserver(TControlObserver* Observer) {
    if (Observer == FObserver)
        return;
    TControlObserver* old = FObserver;
    FObserver = Observer;
    if (old != nullptr)
        old->Detached(*this);
}

void TObservedControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    const TRect before = BoundsRect();
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (BoundsRect() != before && FObserver != nullptr)
        FObserver->Changed(*this, ccBounds);
}

void TObservedControl::SetVisible(bool Value) {
    if (Value == Visible())
        return;
    TCustomControl::SetVisible(Value);
    if (FObserver != nullptr)
        FObserver->Changed(*this, ccVisible);
}

void TObservedControl::SetEnabled(bool Value) {
    if (Value == Enabled())
        return;
    TCustomControl::SetEnabled(Value);
    Changed(ccEnabled);
}

void TObservedControl::Changed(TControlChange What) {
    Invalidate();
    if (FObserver != nullptr)
        FObserver->Changed(*this, What);
}

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TObservedControl(AOwner), FColor(kFace) {
    SetBounds(Left(), Top(), 185, 41);
}

void TPanel::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    Changed(ccAppearance);
}

void TPanel::SetBevelOuter(TPanelBevel Value) {
    if (Value == FBevelOuter)
        return;
    FBevelOuter = Value;
    Changed(ccAppearance);
}

void TPanel::Paint() {
    TCanvas& c = Canvas();
    Fill(c, ClientRect(), FColor);
    if (FBevelOuter == bvRaised)
        Bevel(c, ClientRect(), kLight, kShadow);
    else if (FBevelOuter == bvLowered)
        Bevel(c, ClientRect(), kShadow, kLight);
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TObservedControl(AOwner) {
    SetBounds(Left(), Top(), 23, 22);
}

void TSpeedButton::SetFlat(bool Value) {
    if (Value == FFlat)
        return;
    FFlat = Value;
    Changed(ccAppearance);
}

void TSpeedButton::SetGroupIndex(int32_t Value) {
    if (Value == FGroupIndex)
        return;
    FGroupIndex = Value;
    if (FGroupIndex == 0 && FDown) {
        FDown = false;
        Changed(ccDown);
    } else if (FDown) {
        PressInGroup();
    }
}

void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown || (FDown && !FAllowAllUp))
        return;
    if (Value) {
        PressInGroup();
    } else {
        FDown = false;
        Changed(ccDown);
    }
}

void TSpeedButton::PressInGroup() {
    if (!FDown) {
        FDown = true;
        Changed(ccDown);
    }
    TWinControl* parent = Parent();
    if (parent == nullptr)
        return;
    for (int32_t i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        if (other != nullptr && other != this && other->FGroupIndex == FGroupIndex &&
            other->FDown) {
            other->FDown = false;
            other->Changed(ccDown);
        }
    }
}

void TSpeedButton::SetGlyph(const TBitmap& Value) {
    FGlyph.Assign(Value);
    Changed(ccGlyph);
}

void TSpeedButton::SetNumGlyphs(int32_t Value) {
    if (Value < 1 || Value > 4)
        Value = 1;
    if (Value == FNumGlyphs)
        return;
    FNumGlyphs = Value;
    Changed(ccAppearance);
}

void TSpeedButton::UserClick() {
    if (Enabled())
        Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft && !FHeld) {
        FHeld = true;
        Invalidate();
    }
    TObservedControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft && FHeld) {
        FHeld = false;
        Invalidate();
    }
    TObservedControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Click() {
    if (FGroupIndex != 0) {
        if (!FDown)
            PressInGroup();
        else if (FAllowAllUp)
            SetDown(false);
    }
    TObservedControl::Click();
}

void TSpeedButton::Paint() {
    TCanvas& c = Canvas();
    const bool pushed = FDown || FHeld;
    Fill(c, ClientRect(), kFace);
    if (pushed)
        Bevel(c, ClientRect(), kShadow, kLight);
    else if (!FFlat)
        Bevel(c, ClientRect(), kLight, kShadow);

    const int32_t cellWidth = FGlyph.Width() / FNumGlyphs;
    const int32_t h = FGlyph.Height();
    if (cellWidth <= 0 || h <= 0)
        return;
    int32_t cell = 0;
    if (!Enabled())
        cell = FNumGlyphs > 1 ? 1 : 0;
    else if (FHeld && FNumGlyphs > 2)
        cell = 2;
    else if (FDown && FNumGlyphs > 3)
        cell = 3;
    const int32_t x0 = (Width() - cellWidth) / 2 + (pushed ? 1 : 0);
    const int32_t y0 = (Height() - h) / 2 + (pushed ? 1 : 0);
    const uint32_t transparent = FGlyph.ScanLine(h - 1)[0];
    TBitmap& surface = c.Bitmap();
    for (int32_t y = std::max(0, -y0); y < h && y0 + y < surface.Height(); ++y) {
        const uint32_t* src = FGlyph.ScanLine(y) + cell * cellWidth;
        uint32_t* dst = surface.ScanLine(y0 + y);
        for (int32_t x = std::max(0, -x0); x < cellWidth && x0 + x < surface.Width(); ++x)
            if (src[x] != transparent)
                dst[x0 + x] = src[x];
    }
}

// ---------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TObservedControl(AOwner) {
    SetBounds(Left(), Top(), 145, 21);
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed(ccAppearance);
}

int32_t TComboBox::AddItem(const std::string& Text) {
    FItems.push_back(Text);
    Changed(ccItems);
    return static_cast<int32_t>(FItems.size()) - 1;
}

void TComboBox::ClearItems() {
    if (FItems.empty())
        return;
    FItems.clear();
    Changed(ccItems);
    SetItemIndex(-1);
}

void TComboBox::SetItemIndex(int32_t Value) {
    if (Value < 0 || static_cast<std::size_t>(Value) >= FItems.size())
        Value = -1;
    if (Value == FItemIndex)
        return;
    FItemIndex = Value;
    Changed(ccItemIndex);
}

std::string TComboBox::Text() const {
    return FItemIndex < 0 ? std::string() : FItems[static_cast<std::size_t>(FItemIndex)];
}

bool TComboBox::UserSelect(int32_t Index) {
    if (!Enabled() || Index < 0 || static_cast<std::size_t>(Index) >= FItems.size())
        return false;
    SetItemIndex(Index);
    Change();
    return true;
}

void TComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

void TComboBox::Paint() {
    TCanvas& c = Canvas();
    const int32_t w = Width(), h = Height();
    Fill(c, ClientRect(), Enabled() ? clWhite : kFace);
    c.Brush().SetColor(kFrame);
    c.FrameRect(ClientRect());

    // The arrow button inside the frame at the right edge.
    constexpr int32_t ButtonWidth = 17;
    const TRect button = Rect(std::max(1, w - 1 - ButtonWidth), 1, w - 1, h - 1);
    Fill(c, button, kFace);
    const TColor arrow = Enabled() ? clBlack : kShadow;
    const int32_t cx = (button.Left + button.Right) / 2, cy = h / 2;
    for (int32_t i = 0; i < 4; ++i)
        Fill(c, Rect(cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i), arrow);

    if (FItemIndex >= 0) {
        c.SetClipRect(Rect(2, 1, button.Left, h - 1));
        c.Brush().SetStyle(bsClear);
        c.Font().SetColor(Enabled() ? clBlack : kShadow);
        const std::string text = Text();
        c.TextOut(4, (h - c.TextHeight(text)) / 2, text);
        c.ResetClipRect();
    }
}

} // namespace cartaris
