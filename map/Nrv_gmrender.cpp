// Rendering of TGeoMap: the view is composed off screen by an ordered list
// of passes, each drawing one layer, and then copied to the control in one go.
#include "Nrv_gmcontrol.h"
#include "Nrv_gmsymbols.h"
#include "Nrv_graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cartaris {

namespace {

// A draw that keeps landmark Index with probability Fraction and always
// gives the same answer for the same landmark, so that panning at one
// magnification never makes thinned-out landmarks flicker: a SplitMix64
// hash of the index taken as a uniform number in [0, 1).
bool KeepLandMark(int32_t Index, double Fraction) noexcept {
    if (Fraction >= 1.0)
        return true;
    uint64_t z = static_cast<uint64_t>(Index) * 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53 < Fraction;
}

// Background fill of the whole control. The brush is made solid: a
// transparent caption of the last composition may have left it clear.
void FillBackground(TCanvas& Canvas, TColor Color, int32_t W, int32_t H) {
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(Color);
    Canvas.Pen().SetColor(Color);
    Canvas.Rectangle(0, 0, W, H);
}

} // namespace

TGeoMap::TMapView TGeoMap::OwnView() const noexcept {
    return TMapView{FView.FTopLeft, FView.FMagnify, Width(), Height(), true};
}

// Composed straight into the control's picture: the same pixels as
// composing off screen and copying, without a second pass over the picture
// on every pan. The composition writes every pixel, so nothing drawn on the
// control since (the mouse's inverted figures) survives it.
void TGeoMap::Paint() {
    if (FDrawing.FSuppressPaint)
        return;
    ComposeMap(Canvas().Bitmap(), OwnView());
}

void TGeoMap::ConstructInternalMapImg() {
    TBitmap& target = *FImage.AuxBmp;
    // Grown to the control, never shrunk: resizing back and forth costs nothing.
    if (target.Height() < Height())
        target.SetHeight(Height());
    if (target.Width() < Width())
        target.SetWidth(Width());
    ComposeMap(target, OwnView());
}

void TGeoMap::ComposeMap(TBitmap& Target, const TMapView& View) {
    // Which compositions a pass belongs to.
    enum TLayer : uint8_t {
        lyEmpty,     // only while no map is shown
        lyMap,       // only while the map is shown
        lyGraticule, // as lyMap, and only with a graticule element chosen
        lyAlways,
        lyControl, // only in the control's own view
    };
    struct TPass {
        void (TGeoMap::*Draw)(TBitmap&, const TMapView&);
        TLayer Layer;
    };
    static constexpr TPass Passes[] = {
        {&TGeoMap::PaintEmptyMap, lyEmpty},       {&TGeoMap::PaintBackground, lyMap},
        {&TGeoMap::PaintMapImage, lyMap},         {&TGeoMap::PaintBeforeRenderHook, lyMap},
        {&TGeoMap::PaintGraticule, lyGraticule},  {&TGeoMap::PaintLandMarks, lyMap},
        {&TGeoMap::PaintDataRenderedHook, lyMap}, {&TGeoMap::PaintHighlight, lyMap},
        {&TGeoMap::PaintMouseTrace, lyAlways},    {&TGeoMap::PaintFrame, lyControl},
    };
    // The graticule layer, the landmarks' positions and the hooks convert
    // through the control's view: during another view's composition it is
    // that view's, and the control's own afterwards whatever happens.
    struct TViewSwap {
        TViewState& State;
        TPoint TopLeft;
        double Magnify;
        ~TViewSwap() {
            State.FTopLeft = TopLeft;
            State.FMagnify = Magnify;
        }
    } restore{FView, FView.FTopLeft, FView.FMagnify};
    FView.FTopLeft = View.TopLeft;
    FView.FMagnify = View.Magnify;
    TPen& pen = Target.Canvas().Pen();
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    const bool empty = ShowsEmptyMap();
    const bool map = !empty && Visible();
    for (const TPass& pass : Passes) {
        const bool runs = pass.Layer == lyAlways || (pass.Layer == lyControl && View.Own) ||
                          (pass.Layer == lyEmpty && empty) || (pass.Layer == lyMap && map) ||
                          (pass.Layer == lyGraticule && map && FDrawing.FShowGrat != sgNone);
        if (runs)
            (this->*pass.Draw)(Target, View);
    }
}

bool TGeoMap::ShowsEmptyMap() const noexcept {
    return ComponentState().Contains(csDesigning) || FImage.FMapImgName.empty();
}

void TGeoMap::PaintEmptyMap(TBitmap& Target, const TMapView& View) {
    TCanvas& canvas = Target.Canvas();
    FillBackground(canvas, FDrawing.FColorBakGnd, View.Width, View.Height);
    TFont& font = canvas.Font();
    font.SetColor(FDrawing.FFrameColor);
    if (font.Orientation() != 0)
        font.SetOrientation(0); // a rotated caption may have left it turned
    canvas.TextOut(10, 10, FDrawing.FEmptyMsg);
}

// The background only where the map image leaves the view uncovered: a
// full fill would write the whole view twice on every pan. The image is
// taken two pixels inside its edges, where the scaling certainly writes
// (in the cache or straight from the image, the edges agree within a pixel).
void TGeoMap::PaintBackground(TBitmap& Target, const TMapView& View) {
    const double mag = View.Magnify;
    const TBitmap& image = *FImage.GrafBmp;
    const auto inner = [mag](int32_t From, int32_t To, int32_t Size, bool Lo) -> int64_t {
        const double v = (static_cast<double>(Lo ? 0 : Size) - From) * mag;
        const double e = Lo ? std::ceil(v) + 2.0 : std::floor(v) - 2.0;
        return static_cast<int64_t>(std::clamp(e, 0.0, static_cast<double>(To)));
    };
    int64_t l = 0, t = 0, r = 0, b = 0;
    if (mag > 0.0 && image.Width() > 0 && image.Height() > 0) {
        l = inner(View.TopLeft.X, View.Width, image.Width(), true);
        r = inner(View.TopLeft.X, View.Width, image.Width(), false);
        t = inner(View.TopLeft.Y, View.Height, image.Height(), true);
        b = inner(View.TopLeft.Y, View.Height, image.Height(), false);
    }
    TCanvas& canvas = Target.Canvas();
    if (l >= r || t >= b) {
        FillBackground(canvas, FDrawing.FColorBakGnd, View.Width, View.Height);
        return;
    }
    FillBackground(canvas, FDrawing.FColorBakGnd, View.Width, static_cast<int32_t>(t));
    const auto fill = [&canvas](int64_t L, int64_t T, int64_t R, int64_t B) {
        if (L < R && T < B)
            canvas.Rectangle(static_cast<int32_t>(L), static_cast<int32_t>(T),
                             static_cast<int32_t>(R), static_cast<int32_t>(B));
    };
    fill(0, b, View.Width, View.Height);
    fill(0, t, l, b);
    fill(r, t, View.Width, b);
}

// The visible part of the map image. Below CacheMagLimit the whole image is
// kept scaled to the magnification, so that panning is a 1:1 copy; above it
// the visible part is scaled on every paint. Only the control's own view
// builds the cache; other views use it when it holds their magnification.
void TGeoMap::PaintMapImage(TBitmap& Target, const TMapView& View) {
    const TBitmap& image = *FImage.GrafBmp;
    TBitmap& cache = *FImage.FImgCache;
    const double mag = View.Magnify;
    const TPoint& tl = View.TopLeft;
    const bool antiAlias = FDrawing.FAntiAlias;
    const int32_t w = View.Width;
    const int32_t h = View.Height;
    if (View.Own && (FImage.FCacheMag != mag || FImage.FCacheAA != antiAlias) &&
        mag < FImage.FCacheMagLimit) {
        const int32_t cw = Rnd(image.Width() * mag);
        const int32_t ch = Rnd(image.Height() * mag);
        cache.SetSizeForOverwrite(cw, ch); // the stretch writes every pixel
        StretchBlt(cache, TRect{0, 0, cw, ch}, image, TRect{0, 0, image.Width(), image.Height()},
                   antiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
        FImage.FCacheMag = mag;
        FImage.FCacheAA = antiAlias;
    }
    if (FImage.FCacheMag == mag && FImage.FCacheAA == antiAlias) {
        const int64_t sx = Rnd(tl.X * mag);
        const int64_t sy = Rnd(tl.Y * mag);
        // A source beyond the int32 range lies beyond the cache: nothing to copy.
        constexpr int64_t hi = std::numeric_limits<int32_t>::max();
        if (sx + w <= hi && sy + h <= hi)
            StretchBlt(Target, TRect{0, 0, w, h}, cache,
                       TRect{static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                             static_cast<int32_t>(sx + w), static_cast<int32_t>(sy + h)},
                       COLORONCOLOR, SRCCOPY);
        return;
    }
    StretchBlt(Target, TRect{0, 0, w, h}, image,
               TRect{tl.X, tl.Y, Rnd(w / mag + tl.X), Rnd(h / mag + tl.Y)},
               antiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
}

void TGeoMap::PaintBeforeRenderHook(TBitmap& Target, const TMapView&) {
    if (OnBeforeRenderData)
        OnBeforeRenderData(this, Target.Canvas());
}

void TGeoMap::PaintGraticule(TBitmap& Target, const TMapView& View) {
    DrawGraticuleLayer(Target.Canvas(), View.Width, View.Height);
}

double TGeoMap::LandMarkSampleFraction(const TMapView& View) const noexcept {
    const int32_t limit = FMarks.FLMRandSampleLimit;
    if (limit >= FMarks.FNumLandMarks)
        return 1.0;
    const int32_t w = View.Width;
    const int32_t h = View.Height;
    const TPoint controlCorners[gmNumCorners] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    TCornerArray corners;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const TPoint px = ControlToMapImage(controlCorners[k]);
        bool valid = false;
        corners[k].Latit = CalcLatitude(px, valid);
        corners[k].Longit = CalcLongitude(px, valid);
    }
    const double* lat = FLandMarkKeys.Lat();
    const double* lon = FLandMarkKeys.Long();
    const uint8_t* cls = FLandMarkKeys.Class();
    int32_t count = 0;
    for (int32_t i = 0; i < FMarks.FNumLandMarks; ++i)
        if (FMarks.FLMClassVisible[cls[i]] && PositionInMap(lat[i], lon[i], corners))
            ++count;
    return count > limit ? static_cast<double>(limit) / count : 1.0;
}

bool TGeoMap::OfferLandMark(TCanvas& Canvas, const TPoint& P, const TLandMark& LM,
                            const TMapView& View) {
    bool handled = false;
    if (OnDrawLandmark)
        OnDrawLandmark(this, handled, Canvas, P, LM);
    return !handled && P.X > 0 && P.X < View.Width && P.Y > 0 && P.Y < View.Height;
}

void TGeoMap::PaintLandMarks(TBitmap& Target, const TMapView& View) {
    TCanvas& canvas = Target.Canvas();
    canvas.Pen().SetColor(clLime);
    const double fraction = LandMarkSampleFraction(View);
    // The count is read on every round: OnDrawLandmark may change the list.
    for (int32_t i = 1; i <= FMarks.FNumLandMarks; ++i) {
        const TLandMark& offered = FMarks.FLandMarks[i - 1];
        int32_t x = 0;
        int32_t y = 0;
        if (!FMarks.FLMClassVisible[offered.ClassFlag] || !KeepLandMark(i, fraction) ||
            !CalcPixelCoords(offered.Latitude, offered.Longitude, x, y))
            continue;
        const TPoint p = MapImageToControl(TPoint{x, y});
        if (!OfferLandMark(canvas, p, offered, View) || i > FMarks.FNumLandMarks)
            continue;
        const TLandMark& lm = FMarks.FLandMarks[i - 1];
        const TSymbolProperties& s = lm.SymbolProps;
        DrawLandMarkSymbolOnCanvas(canvas, p.X, p.Y, s.Kind, s.FGColor, s.BGColor, s.Size,
                                   s.Direction, s.Length, s.Transparent);
        DrawLandMarkCaption(canvas, p, lm.Caption);
    }
}

void TGeoMap::PaintDataRenderedHook(TBitmap& Target, const TMapView&) {
    if (OnDataRendered)
        OnDataRendered(this, Target.Canvas());
}

// The highlighted landmark's symbol in the highlight colours, over
// everything and whatever the thinning drew; no caption.
void TGeoMap::PaintHighlight(TBitmap& Target, const TMapView& View) {
    const int32_t k = FMarks.FHighLM;
    if (k < 1 || k > FMarks.FNumLandMarks)
        return;
    const TLandMark& offered = FMarks.FLandMarks[k - 1];
    int32_t x = 0;
    int32_t y = 0;
    if (!FMarks.FLMClassVisible[offered.ClassFlag] ||
        !CalcPixelCoords(offered.Latitude, offered.Longitude, x, y))
        return;
    const TPoint p = MapImageToControl(TPoint{x, y});
    TCanvas& canvas = Target.Canvas();
    if (!OfferLandMark(canvas, p, offered, View) || k > FMarks.FNumLandMarks)
        return;
    const TSymbolProperties& s = FMarks.FLandMarks[k - 1].SymbolProps;
    DrawLandMarkSymbolOnCanvas(canvas, p.X, p.Y, s.Kind, FMarks.FHighLMColFG, FMarks.FHighLMColBG,
                               s.Size, s.Direction, s.Length, FMarks.FHighLMTrans);
}

void TGeoMap::PaintMouseTrace(TBitmap& Target, const TMapView&) {
    DrawMouseTrace(Target);
}

void TGeoMap::PaintFrame(TBitmap& Target, const TMapView& View) {
    DrawFrame(Target.Canvas(), FDrawing.FFrameStyle, 0, 0, View.Width - 1, View.Height - 1,
              FDrawing.FColWhiteLine, clSilver, FDrawing.FColGrayLine, FDrawing.FColBlackLine,
              clBlack);
}

void TGeoMap::DrawMouseTrace(TBitmap& Bitmap) {
    const int32_t n = std::min<int32_t>(FTrace.FNumMTrace, MouseTraceCapacity);
    if (n < 1)
        return;
    TCanvas& canvas = Bitmap.Canvas();
    TPen& pen = canvas.Pen();
    const TColor color = pen.Color();
    const int32_t width = pen.Width();
    const TPenStyle style = pen.Style();
    const TBrushStyle brushStyle = canvas.Brush().Style();
    const auto controlPixel = [this](const TColoredPoint& Pt) {
        return MapImageToControl(TPoint{Rnd(Pt.X), Rnd(Pt.Y)});
    };
    for (int32_t i = 1; i < n; ++i) {
        const TColoredPoint& from = FTrace.FMTrace[i - 1];
        const TColoredPoint& to = FTrace.FMTrace[i];
        if (from.Flags & TColoredPoint::cpEndOfStroke)
            continue;
        pen.SetColor(to.Color);
        pen.SetMode(to.Flags & TColoredPoint::cpInverted ? pmXor : pmCopy);
        const TPoint a = controlPixel(from);
        const TPoint b = controlPixel(to);
        canvas.MoveTo(a.X, a.Y);
        canvas.LineTo(b.X, b.Y);
        pen.SetMode(pmCopy);
    }
    pen.SetColor(color);
    pen.SetWidth(width);
    pen.SetStyle(style);
    canvas.Brush().SetStyle(brushStyle);
}

void TGeoMap::ClearMouseTrace() {
    FTrace.FNumMTrace = 0;
    Repaint();
}

void TGeoMap::CopyToClipboard() {
    // The view composed afresh, without what the mouse has drawn on the
    // control since the last paint.
    ConstructInternalMapImg();
    const int32_t w = Width();
    const int32_t h = Height();
    TBitmap picture(w, h);
    TCanvas& canvas = picture.Canvas();
    if (w > 4 && h > 4) { // smaller controls have no inside to copy
        const TRect inside{2, 2, w - 2, h - 2};
        canvas.SetCopyMode(cmSrcCopy);
        canvas.CopyRect(inside, FImage.AuxBmp->Canvas(), inside);
    }
    canvas.Pen().SetColor(clBlack);
    canvas.Polyline({{1, 1}, {w - 2, 1}, {w - 2, h - 2}, {1, h - 2}, {1, 1}});
    Clipboard().SetImage(BitmapToHostImage(picture));
}

TColoredPoint TGeoMap::GetMTracePoint(int32_t Idx) const noexcept {
    TColoredPoint result{};
    result.Flags = TColoredPoint::cpInvalid;
    if (Idx < 1 || Idx > std::min<int32_t>(FTrace.FNumMTrace, MouseTraceCapacity))
        return result;
    result = FTrace.FMTrace[Idx - 1];
    const TPoint px{Rnd(result.X), Rnd(result.Y)};
    bool validLong = false;
    bool validLat = false;
    result.X = CalcLongitude(px, validLong);
    result.Y = CalcLatitude(px, validLat);
    if (!validLong || !validLat)
        result.Flags = TColoredPoint::cpInvalid;
    return result;
}

void TGeoMap::SetCacheMagLimit(double Value) {
    if (std::isnan(Value))
        return;
    FImage.FCacheMagLimit = std::clamp(Value, 0.0, DefaultCacheMagLimit);
    if (FView.FMagnify < DefaultCacheMagLimit)
        Repaint();
}

void TGeoMap::SetRandSampleLimit(int32_t Value) {
    if (Value <= 1000 || Value == FMarks.FLMRandSampleLimit)
        return;
    FMarks.FLMRandSampleLimit = Value;
    Repaint();
}

void TGeoMap::SetHighLM(int32_t Value) {
    if (Value < 0 || Value > FMarks.FNumLandMarks)
        Value = 0;
    if (Value == FMarks.FHighLM)
        return;
    FMarks.FHighLM = Value;
    Repaint();
}

void TGeoMap::SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent) {
    FMarks.FHighLMColFG = ColorFG;
    FMarks.FHighLMColBG = ColorBG;
    FMarks.FHighLMTrans = Transparent;
    Repaint();
}

} // namespace cartaris
