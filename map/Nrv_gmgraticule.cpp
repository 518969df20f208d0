// Graticule and grid of TGeoMap: the options that steer them. Tracing the
// lines through the calibration follows as free functions over a TCanvas,
// called by the graticule pass of the composition.
#include "Nrv_gmcontrol.h"

#include <algorithm>
#include <cmath>

namespace cartaris {

void TGeoMap::SetColorGratLine(TColor Value) {
    FDrawing.FColorGratLine = Value;
    Repaint();
}

void TGeoMap::SetColorGratPoints(TColor Value) {
    FDrawing.FColorGratPoints = Value;
    Repaint();
}

void TGeoMap::SetGratLineDist(double Value) {
    // NaN fails both comparisons; it must not slip through as a spacing.
    FDrawing.FGratLineDist = std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, 60.0);
    Repaint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
    FDrawing.FUTMGridDist = std::clamp(Value, 0, 10000000);
    Repaint();
}

void TGeoMap::SetShowGrat(TShowGrat Value) {
    if (Value == FDrawing.FShowGrat)
        return;
    FDrawing.FShowGrat = Value;
    Repaint();
}

} // namespace cartaris
