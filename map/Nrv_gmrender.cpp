// Rendering of TGeoMap: the view is composed by an ordered list of passes,
// each drawing one layer onto the control's picture.
#include "Nrv_gmcontrol.h"

namespace cartaris {

void TGeoMap::Paint() {
    if (FDrawing.FSuppressPaint)
        return;
    struct TPass {
        void (TGeoMap::*Draw)(TBitmap&);
        bool MapLayer; // drawn only while a map image is shown
    };
    static constexpr TPass Passes[] = {
        {&TGeoMap::PaintBackground, false},      {&TGeoMap::PaintMapImage, true},
        {&TGeoMap::PaintBeforeRenderHook, true}, {&TGeoMap::PaintGraticule, true},
        {&TGeoMap::PaintLandMarks, true},        {&TGeoMap::PaintDataRenderedHook, true},
        {&TGeoMap::PaintHighlight, true},        {&TGeoMap::PaintMouseTrace, false},
        {&TGeoMap::PaintFrame, false},
    };
    const bool showMap = ShowsMapImage();
    TBitmap& target = Surface();
    for (const TPass& pass : Passes)
        if (showMap || !pass.MapLayer)
            (this->*pass.Draw)(target);
}

bool TGeoMap::ShowsMapImage() const noexcept {
    return FImage.FMapImgWidth > 0 && FImage.FMapImgHeight > 0 && !FImage.GrafBmp->Empty();
}

// The background colour, with the empty message centred on it while no map
// image is shown.
void TGeoMap::PaintBackground(TBitmap& Target) {
    TCanvas& canvas = Target.Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(FDrawing.FColorBakGnd);
    canvas.FillRect(TRect{0, 0, Target.Width(), Target.Height()});
    if (ShowsMapImage())
        return;
    const std::string& msg = FDrawing.FEmptyMsg;
    canvas.TextOut((Target.Width() - canvas.TextWidth(msg)) / 2,
                   (Target.Height() - canvas.TextHeight(msg)) / 2, msg);
}

// The whole image mapped through the view; StretchBlt clips to the target.
void TGeoMap::PaintMapImage(TBitmap& Target) {
    const TBitmap& image = *FImage.GrafBmp;
    const TPoint topLeft = MapImageToControl(TPoint{0, 0});
    const TPoint bottomRight = MapImageToControl(TPoint{image.Width(), image.Height()});
    StretchBlt(Target, TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y}, image,
               TRect{0, 0, image.Width(), image.Height()},
               FDrawing.FAntiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
}

void TGeoMap::PaintBeforeRenderHook(TBitmap& Target) {
    if (OnBeforeRenderData)
        OnBeforeRenderData(this, Target.Canvas());
}

void TGeoMap::PaintGraticule(TBitmap& Target) {
    DrawGraticuleLayer(Target.Canvas());
}

void TGeoMap::PaintLandMarks(TBitmap& /*Target*/) {
    // Draws nothing yet: landmark symbols and captions are to come.
}

void TGeoMap::PaintDataRenderedHook(TBitmap& Target) {
    if (OnDataRendered)
        OnDataRendered(this, Target.Canvas());
}

void TGeoMap::PaintHighlight(TBitmap& /*Target*/) {
    // Draws nothing yet: the highlighted landmark's symbol is to come.
}

void TGeoMap::PaintMouseTrace(TBitmap& /*Target*/) {
    // Draws nothing yet: no trace is recorded so far.
}

void TGeoMap::PaintFrame(TBitmap& /*Target*/) {
    // Draws nothing yet: the 3D frame in FrameStyle is to come.
}

} // namespace cartaris
