// Graticule and grid of TGeoMap: the options that steer them, and the layer
// itself. The tracing is free functions over a TCanvas in control pixels; the
// control only decides what is shown and hands them its calibration and view.
#include "Nrv_geotm.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmmodels.h"
#include "Nrv_math1.h"
#include "Nrv_sline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------------------
// Spacing

double GratLineFactor(double Extent, double LineDist) noexcept {
    if (LineDist > 0)
        return 1.0 / LineDist;
    // Multiplying a zero extent by ten never reaches 1: no spacing, no lines.
    double e = std::fabs(Extent);
    if (!(e > 0) || !std::isfinite(e))
        return 0.0;
    double B = 1.0;
    while (e < 1) {
        B *= 10;
        e *= 10;
    }
    return std::isfinite(B) ? B : 0.0;
}

double UTMGridFactor(double NorthingExtent, int32_t GridDist) noexcept {
    if (GridDist > 0)
        return 1.0 / GridDist;
    // Round125 gives 0 for an empty or undefined extent: no grid rather than
    // one line a metre over the whole map.
    const double s = Round125(std::fabs(NorthingExtent) / 10);
    if (!(s > 0))
        return 0.0;
    return std::min(1.0 / s, 1.0);
}

TGratLineRun GratLineRun(double Lo, double Hi, double B) noexcept {
    const double first = Lo * B;
    if (!(B > 0) || !std::isfinite(B) || !std::isfinite(first) || !std::isfinite(Hi) ||
        std::fabs(first) >= 0x1p62)
        return {};
    // Each value from its index rather than by adding 1/B again and again,
    // which would drift across a long run.
    TGratLineRun run{static_cast<int64_t>(first), 0, B};
    while (run.Value(run.Count) < Hi) {
        if (run.Count == MaxGratLines)
            return {};
        ++run.Count;
    }
    return run;
}

// ---------------------------------------------------------------------------
// Tracing

namespace {

TPoint Shifted(TPoint P, int32_t dx, int32_t dy) noexcept {
    // A marker at a saturated pixel must not overflow; it is off the canvas anyway.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return TPoint{static_cast<int32_t>(std::clamp<int64_t>(int64_t{P.X} + dx, lo, hi)),
                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{P.Y} + dy, lo, hi))};
}

void DrawDiamond(TCanvas& Canvas, TPoint P, int32_t r) {
    Canvas.Polyline({Shifted(P, -r, 0), Shifted(P, 0, -r), Shifted(P, r, 0), Shifted(P, 0, r),
                     Shifted(P, -r, 0)});
}

// A polyline built point by point and drawn as one chain. A point that
// cannot be placed breaks the chain; the next one starts a new chain, so
// nothing is joined to a pixel the calibration made up.
//
// Two things leave the pixels as they are and save strokes: a point equal
// to the last one is dropped (a zero-length segment paints nothing), and a
// unit step (horizontal, vertical or diagonal) in the direction of the
// segment before it extends that segment, whose pixels are then exactly
// those of the steps. A calibration line, one point a map-image pixel, is
// mostly such steps.
class TChain {
public:
    TChain(TCanvas& Canvas, std::vector<TPoint>& Buffer) : FCanvas(Canvas), FPoints(Buffer) {
        FPoints.clear();
    }
    void Add(TPoint P) {
        const std::size_t n = FPoints.size();
        if (n > 0) {
            const TPoint last = FPoints[n - 1];
            if (last == P)
                return;
            const int64_t dx = int64_t{P.X} - last.X, dy = int64_t{P.Y} - last.Y;
            if (n > 1 && std::abs(dx) <= 1 && std::abs(dy) <= 1) {
                const int64_t ex = int64_t{last.X} - FPoints[n - 2].X;
                const int64_t ey = int64_t{last.Y} - FPoints[n - 2].Y;
                if (ex * dy == ey * dx && ex * dx + ey * dy > 0) {
                    FPoints[n - 1] = P;
                    return;
                }
            }
        }
        FPoints.push_back(P);
    }
    /// Draws the chain so far and starts a new one.
    void Break() {
        if (FPoints.size() > 1)
            FCanvas.Polyline(FPoints);
        FPoints.clear();
    }

private:
    TCanvas& FCanvas;
    std::vector<TPoint>& FPoints;
};

// Graticule of the quad models: parallels, then meridians, each traced from
// its low end to its high end with n segments (meridians as one straight
// segment when StraightMeridians, as the conic model's are). At(Lat, Long,
// P) gives a position's control pixel P, false where the calibration cannot
// place it.
template <class GeoToControl>
void TraceGraticule(TCanvas& Canvas, const TCornerArray& K, double LineDist, int32_t n,
                    bool StraightMeridians, GeoToControl&& At, std::vector<TPoint>& Buffer) {
    const double latMin = std::min(K[gcoBottomLeft].Latit, K[gcoBottomRight].Latit);
    const double latMax = std::max(K[gcoTopLeft].Latit, K[gcoTopRight].Latit);
    const double longMin = std::min(K[gcoTopLeft].Longit, K[gcoBottomLeft].Longit);
    const double longMax = std::max(K[gcoTopRight].Longit, K[gcoBottomRight].Longit);
    // std::min and max would let a NaN corner slip through as the other one.
    for (const TCoords& c : K)
        if (!std::isfinite(c.Latit) || !std::isfinite(c.Longit))
            return;
    TChain chain(Canvas, Buffer);
    auto add = [&](double Lat, double Long) {
        TPoint p;
        if (At(Lat, Long, p))
            chain.Add(p);
        else
            chain.Break();
    };
    const TGratLineRun parallels =
        GratLineRun(latMin, latMax, GratLineFactor(latMax - latMin, LineDist));
    for (int32_t k = 0; k < parallels.Count; ++k) {
        const double lat = parallels.Value(k);
        for (int32_t i = 0; i <= n; ++i)
            add(lat, longMin + i * (longMax - longMin) / n);
        chain.Break();
    }
    const TGratLineRun meridians =
        GratLineRun(longMin, longMax, GratLineFactor(longMax - longMin, LineDist));
    for (int32_t k = 0; k < meridians.Count; ++k) {
        const double lon = meridians.Value(k);
        if (StraightMeridians) {
            add(latMin, lon);
            add(latMax, lon);
        } else {
            for (int32_t i = 0; i <= n; ++i)
                add(latMin + i * (latMax - latMin) / n, lon);
        }
        chain.Break();
    }
}

// The parabola fitted to a calibration line, over Extent map-image columns
// (a parallel) or rows (a meridian) from Start, one segment per pixel. A
// line without points has nothing to fit; with one or two the fit falls
// back to a constant or a straight line through them.
template <class ImageToControl>
void TraceCalibLine(TCanvas& Canvas, const TCalibLine& L, int32_t Start, double Extent,
                    ImageToControl&& ToControl, std::vector<TPoint>& Buffer) {
    if (std::clamp(L.NumPoints, 0, gmMaxLinePoints) == 0)
        return;
    const bool parallel = L.LineType == gtlParallel;
    const auto [k0, k1, k2] = FitCalibLine(L);
    // The segments run while the pixel is left of (above) the view's far
    // edge; pixels beyond the int32 range cannot be addressed.
    const double steps = Extent > 0 ? std::ceil(Extent) : 0.0;
    const int64_t count =
        static_cast<int64_t>(std::min(steps, double(std::numeric_limits<int32_t>::max()) - Start));
    const int64_t stride =
        std::max<int64_t>(1, (count + MaxCalibLineSteps - 1) / MaxCalibLineSteps);
    TChain chain(Canvas, Buffer);
    for (int64_t i = 0;; i += stride) {
        const int64_t s = std::min(i, count);
        const int32_t u = static_cast<int32_t>(Start + s);
        const double du = u;
        const int32_t v = Rnd(k0 + k1 * du + k2 * (du * du));
        chain.Add(ToControl(parallel ? TPoint{u, v} : TPoint{v, u}));
        if (s == count)
            break;
    }
    chain.Break();
}

// The UTM grid of an image W x H pixels: northing lines from the bottom-left
// to one step past the top-left corner's northing, easting lines from the
// bottom-left to the bottom-right corner's easting, B lines a metre, each
// the straight line through its crossings of the image's edges (SPPL, the
// affine grid-to-pixel block) clipped to Box, the image in control pixels.
template <class ImageToControl>
void TraceUTMGrid(TCanvas& Canvas, const TCalibData& Cal, int32_t GridDist,
                  const TEquRectPars& SPPL, int32_t W, int32_t H, const TRectDouble& Box,
                  ImageToControl&& ToControl) {
    // A calibration without a zone has no grid; the lines' range comes from
    // the corners in the map's own zone, as the calibration's grid: a corner
    // across a zone border must not shift it into another zone's grid.
    if (Cal.UTMZone < 1 || Cal.UTMZone > 60)
        return;
    auto toUTM = [&Cal](const TCoords& C) {
        double E = 0, N = 0;
        LatLongToUTMInZone(C.Latit, C.Longit, Cal.UTMZone, Cal.UTMSouth, Cal.Ellipsoid, E, N);
        return std::pair{E, N};
    };
    const auto [eBL, nBL] = toUTM(Cal.Corners[gcoBottomLeft]);
    const double eBR = toUTM(Cal.Corners[gcoBottomRight]).first;
    const double nTL = toUTM(Cal.Corners[gcoTopLeft]).second;
    const double B = UTMGridFactor(nTL - nBL, GridDist);
    TSLine line;
    auto drawClipped = [&](TPoint P0, TPoint P1) {
        line.LineFrom2Points(P0.X, P0.Y, P1.X, P1.Y);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (line.ClipBox(Box.Left, Box.Top, Box.Right, Box.Bottom, x1, y1, x2, y2)) {
            Canvas.MoveTo(Rnd(x1), Rnd(y1));
            Canvas.LineTo(Rnd(x2), Rnd(y2));
        }
    };
    // A calibration that cannot tell where a line crosses an edge (a grid
    // turned a quarter) has no line to draw.
    const TGratLineRun northings = B > 0 ? GratLineRun(nBL, nTL + 1 / B, B) : TGratLineRun{};
    for (int32_t k = 0; k < northings.Count; ++k) {
        int32_t y0 = 0, y1 = 0;
        if (UTMRowFromNorthing(SPPL, northings.Value(k), 0, y0) &&
            UTMRowFromNorthing(SPPL, northings.Value(k), W, y1))
            drawClipped(ToControl(TPoint{0, y0}), ToControl(TPoint{W, y1}));
    }
    const TGratLineRun eastings = GratLineRun(eBL, eBR, B);
    for (int32_t k = 0; k < eastings.Count; ++k) {
        int32_t x0 = 0, x1 = 0;
        if (UTMColumnFromEasting(SPPL, eastings.Value(k), 0, x0) &&
            UTMColumnFromEasting(SPPL, eastings.Value(k), H, x1))
            drawClipped(ToControl(TPoint{x0, 0}), ToControl(TPoint{x1, H}));
    }
}

} // namespace

void DrawCalibPointMarker(TCanvas& Canvas, TPoint P, TColor Color) {
    TPen& pen = Canvas.Pen();
    pen.SetColor(Color);
    Canvas.MoveTo(Shifted(P, -8, 0).X, P.Y);
    Canvas.LineTo(Shifted(P, 8, 0).X, P.Y);
    Canvas.MoveTo(P.X, Shifted(P, 0, -8).Y);
    Canvas.LineTo(P.X, Shifted(P, 0, 8).Y);
    DrawDiamond(Canvas, P, 8);
    pen.SetColor(0xFFFFFF);
    DrawDiamond(Canvas, P, 9);
    pen.SetColor(Color);
    DrawDiamond(Canvas, P, 10);
}

// ---------------------------------------------------------------------------
// The layer

namespace {

struct TLayerParts {
    bool Lines = false;
    bool Grid = false;
    bool Markers = false;
};

// What ShowGraticule draws under Model; nothing while the model lacks the
// points its fit needs.
TLayerParts LayerParts(TShowGrat Show, TCalibModel Model, int32_t NumQuads) noexcept {
    const bool utm = Model == cmUTM;
    TLayerParts p;
    switch (Show) {
    case sgPoints:
        p.Markers = true;
        break;
    case sgLines:
        p.Lines = true;
        break;
    case sgPointsAndLines:
        p.Lines = p.Markers = true;
        break;
    case sgUTMGrid:
        p.Grid = utm;
        break;
    case sgPointsAndUTMGrid:
        p.Grid = p.Markers = utm;
        break;
    default:
        break;
    }
    switch (Model) {
    case cmParabolicIp:
        return p;
    case cmBiquadraticPn:
        return NumQuads >= 6 ? p : TLayerParts{};
    case cmConicConformal:
    case cmMillerCylindrical:
    case cmEquiRect:
    case cmUTM:
        return NumQuads >= 3 ? p : TLayerParts{};
    default:
        return {};
    }
}

// Segments per graticule line of a quad model.
int32_t GratSegments(TCalibModel Model) noexcept {
    return Model == cmEquiRect || Model == cmUTM ? 10 : 100;
}

} // namespace

void TGeoMap::DrawGraticuleLayer(TCanvas& Canvas, int32_t ViewWidth, int32_t ViewHeight) const {
    const TCalibData& cal = FCalib.FCalibData;
    const TCalibModel model = FCalib.FCalibModel;
    const int32_t numQuads = std::clamp(cal.NumCalQuads, 0, gmMaxCalQuads);
    const TLayerParts parts = LayerParts(FDrawing.FShowGrat, model, numQuads);
    if (!parts.Lines && !parts.Grid && !parts.Markers)
        return;
    // The hook just before this layer may have left any pen on the canvas.
    TPen& pen = Canvas.Pen();
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    pen.SetWidth(1);
    const TColor lineColor = FDrawing.FColorGratLine;
    const TColor markColor = FDrawing.FColorGratPoints;
    const auto imageToControl = [this](TPoint P) { return MapImageToControl(P); };
    std::vector<TPoint> buffer;

    if (model == cmParabolicIp) {
        const TPoint& tl = FView.FTopLeft;
        const int32_t lines = std::clamp(cal.NumCalLines, 0, gmMaxCalLines);
        for (int32_t q = 1; q <= lines; ++q) {
            const TCalibLine& line = cal.CalLines[q];
            if (parts.Lines) {
                pen.SetColor(lineColor);
                const bool parallel = line.LineType == gtlParallel;
                TraceCalibLine(Canvas, line, parallel ? tl.X : tl.Y,
                               (parallel ? ViewWidth : ViewHeight) / FView.FMagnify, imageToControl,
                               buffer);
            }
            if (parts.Markers)
                for (int32_t p = 1; p <= std::clamp(line.NumPoints, 0, gmMaxLinePoints); ++p)
                    DrawCalibPointMarker(Canvas, MapImageToControl(line.CalPoints[p]), markColor);
        }
        return;
    }

    if (parts.Lines) {
        pen.SetColor(lineColor);
        TraceGraticule(
            Canvas, cal.Corners, FDrawing.FGratLineDist, GratSegments(model),
            model == cmConicConformal,
            [this](double Lat, double Long, TPoint& P) {
                int32_t x = 0, y = 0;
                if (!CalcPixelCoords(Lat, Long, x, y))
                    return false;
                P = MapImageToControl(TPoint{x, y});
                return true;
            },
            buffer);
    }

    if (parts.Grid) {
        pen.SetColor(lineColor);
        // The map image in control pixels: grid lines end at its edges
        // wherever the view is scrolled.
        const double m = FView.FMagnify;
        const double tx = FView.FTopLeft.X, ty = FView.FTopLeft.Y;
        const int32_t w = FImage.FMapImgWidth, h = FImage.FMapImgHeight;
        TraceUTMGrid(Canvas, cal, FDrawing.FUTMGridDist, FCalib.FEquRectSPPL, w, h,
                     TRectDouble{-tx * m, -ty * m, (w - tx) * m, (h - ty) * m}, imageToControl);
    }

    if (parts.Markers)
        for (int32_t i = 1; i <= numQuads; ++i)
            DrawCalibPointMarker(
                Canvas, MapImageToControl(TPoint{cal.CalQuads[i].MapX, cal.CalQuads[i].MapY}),
                markColor);
}

} // namespace cartaris
