// Drawing helpers of the base library: the 3D frame drawn round a control.
#pragma once

#include "Nrv_nrvbase.h"
#include "Plt_export.h"
#include "Plt_graphics.h"

#include <cstdint>

namespace cartaris {

/// Draws a frame on the rectangle Left..Right x Top..Bottom (all four edges
/// inclusive, so a control passes 0, 0, Width - 1, Height - 1). The colours
/// are, in order: the highlight (ColWhite), the light face (ColLightGray),
/// the shadow (ColGray), the dark shadow (ColBlack) and the line colour of
/// the flat styles (ColFrame).
///
/// - frsNone: nothing.
/// - frsSunken: a well two pixels deep. Outer ring: shadow on the top and
///   left edges, highlight on the bottom and right; inner ring: dark shadow
///   top and left, light face bottom and right.
/// - frsRaised: a button two pixels high. Outer ring: light face top and
///   left, dark shadow bottom and right; inner ring: highlight top and left,
///   shadow bottom and right.
/// - frsFlat: one ring in ColFrame.
/// - frsDouble: two rings in ColFrame, the second two pixels inside the
///   first (one pixel apart).
/// In each ring the top-left colour takes the top row but its right end and
/// the left column but its bottom end; the bottom-right colour takes the
/// rest (a ring of one row or column is all bottom-right). Rings that no longer fit in
/// the rectangle are left out; a rectangle with Right < Left or Bottom < Top
/// draws nothing. The pen (colour, width, style, mode) and pen position are
/// restored afterwards; any other style value draws nothing.
CARTARIS_API void DrawFrame(TCanvas& Canvas, TFrameStyle Style, int32_t Left, int32_t Top,
                            int32_t Right, int32_t Bottom, TColor ColWhite, TColor ColLightGray,
                            TColor ColGray, TColor ColBlack, TColor ColFrame);

} // namespace cartaris
