// View geometry of TGeoMap: magnification, scroll position, conversion
// between control and map-image pixels, fitting and centring, and the ring
// of the last 16 views.
#include "Nrv_gmcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cartaris {

namespace {

int32_t Sat32(int64_t v) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Rnd(Scaled) + Base without int32 overflow. Scaled is bounded first: beyond
// 2^33 the sum saturates whatever Base is, and the int64 addition stays safe.
int32_t RndPlus(double Scaled, int32_t Base) noexcept {
    constexpr int64_t Bound = int64_t{1} << 33;
    const int64_t r = std::clamp<int64_t>(Rnd64(Scaled), -Bound, Bound);
    return Sat32(r + Base);
}

} // namespace

void TGeoMap::SetMagnification(double Value) {
    if (!std::isfinite(Value) || !(Value > 0.0))
        return;
    FView.FMagnify = Value;
    Repaint();
}

void TGeoMap::SetTopLeft(const TPoint& APoint) {
    FView.FTopLeft = APoint;
    Repaint();
}

void TGeoMap::SetConfinePan(bool Value) {
    FView.FConfinePan = Value;
    if (Value)
        PanMapToFillWindow();
}

TPoint TGeoMap::ControlToMapImage(const TPoint& APoint) const noexcept {
    return TPoint{RndPlus(APoint.X / FView.FMagnify, FView.FTopLeft.X),
                  RndPlus(APoint.Y / FView.FMagnify, FView.FTopLeft.Y)};
}

TPoint TGeoMap::MapImageToControl(const TPoint& APoint) const noexcept {
    // The differences are exact in double; Rnd saturates the product.
    const double dx = static_cast<double>(APoint.X) - FView.FTopLeft.X;
    const double dy = static_cast<double>(APoint.Y) - FView.FTopLeft.Y;
    return TPoint{Rnd(dx * FView.FMagnify), Rnd(dy * FView.FMagnify)};
}

void TGeoMap::ZoomFitPage() {
    if (FImage.FMapImgWidth <= 0 || FImage.FMapImgHeight <= 0)
        return;
    const double a = static_cast<double>(Height()) / FImage.FMapImgHeight;
    const double b = static_cast<double>(Width()) / FImage.FMapImgWidth;
    const double m = a >= b ? b : a;
    // A control without area would give magnification 0, which no later
    // conversion could divide by.
    if (!(m > 0.0))
        return;
    FView.FMagnify = m;
    SetTopLeft(TPoint{0, 0});
}

void TGeoMap::PanMapToFillWindow() {
    const double limX = FImage.FMapImgWidth - Width() / FView.FMagnify;
    if (FView.FTopLeft.X > limX)
        FView.FTopLeft.X = Rnd(limX);
    const double limY = FImage.FMapImgHeight - Height() / FView.FMagnify;
    if (FView.FTopLeft.Y > limY)
        FView.FTopLeft.Y = Rnd(limY);
    if (FView.FTopLeft.X < 0)
        FView.FTopLeft.X = 0;
    if (FView.FTopLeft.Y < 0)
        FView.FTopLeft.Y = 0;
}

void TGeoMap::BringMapPixelToCenter(const TPoint& APoint) {
    FView.FTopLeft.X = Sat32(int64_t{APoint.X} - Rnd(Width() / FView.FMagnify / 2));
    FView.FTopLeft.Y = Sat32(int64_t{APoint.Y} - Rnd(Height() / FView.FMagnify / 2));
    PanMapToFillWindow();
    Repaint();
}

void TGeoMap::BringLocationToCenter(double Latitude, double Longitude) {
    int32_t x = 0, y = 0;
    if (!CalcPixelCoords(Latitude, Longitude, x, y))
        return;
    const int64_t a = Rnd(Width() / FView.FMagnify / 2);
    const int64_t b = Rnd(Height() / FView.FMagnify / 2);
    int64_t cx = x - a;
    if (cx > FImage.GrafBmp->Width() - 2 * a)
        cx = FImage.GrafBmp->Width() - 2 * a;
    int64_t cy = y - b;
    if (cy > FImage.GrafBmp->Height() - 2 * b)
        cy = FImage.GrafBmp->Height() - 2 * b;
    FView.FTopLeft = TPoint{Sat32(std::max<int64_t>(cx, 0)), Sat32(std::max<int64_t>(cy, 0))};
    Repaint();
}

// ---------------------------------------------------------------------------
// Zoom ring: FZStackPoi is the slot the next view goes to.

namespace {
// Slot of relative index i (-15..0): 0 is the view written last.
int32_t RingSlot(int32_t Poi, int32_t i) noexcept {
    int32_t s = Poi + i - 1;
    if (s < 1)
        s += TGeoMap::ZoomRingSize;
    return s;
}
} // namespace

void TGeoMap::ZoomStateOnStack() {
    if (ComponentState().Contains(csLoading))
        return;
    if (FView.FZStackPoi < 1 || FView.FZStackPoi > ZoomRingSize)
        FView.FZStackPoi = 1;
    FView.FZoomStack[FView.FZStackPoi] =
        TgmZoomStackEntry{FView.FTopLeft.X, FView.FTopLeft.Y, FView.FMagnify};
    FView.FZStackPoi = FView.FZStackPoi % ZoomRingSize + 1;
}

void TGeoMap::ClearZoomHistory() {
    for (TgmZoomStackEntry& e : FView.FZoomStack)
        e = TgmZoomStackEntry{};
    FView.FZStackPoi = 1;
    ZoomStateOnStack();
}

void TGeoMap::ZoomHistory(int32_t Index) {
    if (Index < -(ZoomRingSize - 1) || Index > 0)
        return;
    const TgmZoomStackEntry e = GetZoomStackEntry(Index);
    if (e.IsEmpty())
        return;
    FView.FTopLeft = TPoint{e.Left, e.Top};
    FView.FMagnify = e.MagF;
    Repaint();
}

TgmZoomStackEntry TGeoMap::GetZoomStackEntry(int32_t StackIx) const noexcept {
    if (StackIx < -(ZoomRingSize - 1) || StackIx > 0 || FView.FZStackPoi < 1 ||
        FView.FZStackPoi > ZoomRingSize)
        return TgmZoomStackEntry{};
    return FView.FZoomStack[RingSlot(FView.FZStackPoi, StackIx)];
}

void TGeoMap::DoZoomPanEvent() {
    if (OnZoomPan)
        OnZoomPan(this);
}

} // namespace cartaris
