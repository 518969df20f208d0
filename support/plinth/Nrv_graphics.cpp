/*
 * Draws control frames as nested one-pixel rings. DrawFrame saves the pen and its position, forces
 * a solid one-pixel copy pen, and draws rings at growing insets, each only if the previous one
 * fitted. It then restores everything it saved. Ring computes in 64 bits so that insets and
 * one-past ends cannot overflow int32.
 */
#include "Nrv_graphics.h"

#include <algorithm>

namespace cartaris {

namespace {

// One ring at inset d: TopLeft colour on the top row (but its last pixel)
// and left column (but its last pixel), BottomRight on the bottom row and
// right column. Returns false when the ring does not fit.
bool Ring(TCanvas& C, int64_t L, int64_t T, int64_t R, int64_t B, int64_t d, TColor TopLeft,
          TColor BottomRight) {
    L += d;
    T += d;
    R -= d;
    B -= d;
    // An inset that crosses over means the rectangle is too small for this ring: for a
    // 3-pixel-wide box, inset 2 gives L = 2 and R = 0.
    if (R < L || B < T)
        return false;
    const auto x = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    TPen& pen = C.Pen();
    // A degenerate ring is a single line, drawn to one past its far end so that last pixel is
    // included.
    if (R == L || B == T) { // a single row or column
        pen.SetColor(BottomRight);
        C.MoveTo(x(L), x(T));
        if (R == L)
            C.LineTo(x(L), x(B + 1));
        else
            C.LineTo(x(R + 1), x(T));
        return true;
    }
    pen.SetColor(TopLeft);
    C.MoveTo(x(L), x(B - 1));
    C.LineTo(x(L), x(T));
    C.LineTo(x(R), x(T));
    pen.SetColor(BottomRight);
    C.MoveTo(x(R), x(T));
    C.LineTo(x(R), x(B));
    // Ending at L - 1 makes the bottom row reach column L, which the top-left part left to this
    // colour.
    C.LineTo(x(L - 1), x(B));
    return true;
}

} // namespace

void DrawFrame(TCanvas& Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right,
               int32_t Bottom, TColor ColWhite, TColor ColLightGray, TColor ColGray,
               TColor ColBlack, TColor ColFrame) {
    if (Style == frsNone || Right < Left || Bottom < Top)
        return;
    TPen& pen = Canvas.Pen();
    const TColor color = pen.Color();
    const int32_t width = pen.Width();
    const TPenStyle style = pen.Style();
    const TPenMode mode = pen.Mode();
    const TPoint pos = Canvas.PenPos();
    pen.SetWidth(1);
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    switch (Style) {
    case frsSunken:
        if (Ring(Canvas, Left, Top, Right, Bottom, 0, ColGray, ColWhite))
            Ring(Canvas, Left, Top, Right, Bottom, 1, ColBlack, ColLightGray);
        break;
    case frsRaised:
        if (Ring(Canvas, Left, Top, Right, Bottom, 0, ColLightGray, ColBlack))
            Ring(Canvas, Left, Top, Right, Bottom, 1, ColWhite, ColGray);
        break;
    case frsFlat:
        Ring(Canvas, Left, Top, Right, Bottom, 0, ColFrame, ColFrame);
        break;
    case frsDouble:
        // Inset 2 leaves a one-pixel gap between the two rings.
        if (Ring(Canvas, Left, Top, Right, Bottom, 0, ColFrame, ColFrame))
            Ring(Canvas, Left, Top, Right, Bottom, 2, ColFrame, ColFrame);
        break;
    default:
        break;
    }
    pen.SetColor(color);
    pen.SetWidth(width);
    pen.SetStyle(style);
    pen.SetMode(mode);
    Canvas.MoveTo(pos.X, pos.Y);
}

} // namespace cartaris
