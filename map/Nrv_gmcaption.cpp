// Landmark captions: where a caption's text goes for its alignments and
// direction, and writing it with the caption's font.
#include "Nrv_gmcontrol.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace cartaris {

bool CaptionTextOrigin(const TPoint& APoint, const TLMTextProperties& Caption, int32_t TextWidth,
                       int32_t TextHeight, TPoint& Origin) noexcept {
    if (Caption.VAlignment > vaBottom)
        return false;
    const int32_t hw = TextWidth / 2;
    const int32_t hh = TextHeight / 2;
    const double sh = Caption.HAlignment == taRightJustify ? 2.0 * hw
                      : Caption.HAlignment == taCenter     ? hw
                                                           : 0.0;
    const double sv = static_cast<double>(Caption.VAlignment) * hh;
    // The shift is that of the unturned text's anchor, turned with the text
    // about its origin.
    const int32_t degrees = Caption.Direction % 360;
    const double phi = degrees * std::numbers::pi / 180.0;
    const double c = degrees == 0 ? 1.0 : std::cos(phi); // most captions are level
    const double s = degrees == 0 ? 0.0 : std::sin(phi);
    const int64_t x = int64_t{APoint.X} + Caption.dx + Rnd(-sh * c - sv * s);
    const int64_t y = int64_t{APoint.Y} + Caption.dy + Rnd(sh * s - sv * c);
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    Origin = TPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

void DrawLandMarkCaption(TCanvas& Canvas, const TPoint& APoint, const TLMTextProperties& Caption) {
    if (Caption.Text.Length() == 0)
        return;
    // Each property is set only when it differs: a change drops the font's
    // loaded face, and neighbouring captions mostly share their font.
    TFont& font = Canvas.Font();
    Canvas.Brush().SetColor(Caption.BGColor);
    font.SetColor(Caption.FGColor);
    if (font.Size() != Caption.Size)
        font.SetSize(Caption.Size);
    if (font.Style() != Caption.FontStyles)
        font.SetStyle(Caption.FontStyles);
    if (font.Name() != Caption.FontName)
        font.SetName(Caption.FontName);
    Canvas.Brush().SetStyle(Caption.Transparent ? bsClear : bsSolid);
    // Tenths of a degree, counter-clockwise; the angle is taken modulo a
    // full turn so that no direction overflows.
    const int32_t tenths = Caption.Direction % 360 * 10;
    if (tenths != font.Orientation()) {
        if (tenths == 0) {
            // The font keeps a rotation it was given through its handle;
            // a caption without direction must not inherit it.
            font.SetOrientation(0);
        } else {
            TLogFont lf;
            GetObject(font.Handle(), lf);
            lf.lfEscapement = tenths;
            lf.lfOrientation = tenths;
            lf.lfCharSet = 1;
            lf.lfOutPrecision = 0;
            lf.lfClipPrecision = 0;
            lf.lfQuality = 4;
            lf.lfPitchAndFamily = 0;
            font.SetHandle(CreateFontIndirect(lf));
        }
    }
    const std::string text = Caption.Text.str();
    TPoint origin;
    const TSize extent = Canvas.TextExtent(text);
    if (CaptionTextOrigin(APoint, Caption, extent.cx, extent.cy, origin))
        Canvas.TextOut(origin.X, origin.Y, text);
}

} // namespace cartaris
