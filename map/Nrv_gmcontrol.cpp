// The map control's lifecycle, options and map image.
#include "Nrv_gmcontrol.h"

#include "Plt_files.h"
#include "Plt_imagefiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace cartaris {

namespace {

constexpr int32_t kLandMarkBlock = 1000;
constexpr int32_t kMouseTraceCapacity = 5000;
constexpr const char* kUnknownImage = "$unknown$";

// The text of the error for a map image of W x H pixels, empty when the size
// is within the limit.
std::string MapImageSizeError(int64_t W, int64_t H) {
    if (W * H <= TGeoMap::MaxMapImgPixels)
        return {};
    return "Cannot use map image, maximum of " + std::to_string(TGeoMap::MaxMapImgPixels) +
           " pixels exceeded (size of map is " + std::to_string(W) + " x " + std::to_string(H) +
           ")";
}

// 2/3 as the control has always stored it: the double 0x3FE5555555555555.
constexpr double kDefaultCacheMagLimit = 2.0 / 3.0;

TLandMark DefaultLandMark() {
    TLandMark lm;
    lm.SymbolProps.Kind = lmCross;
    lm.SymbolProps.Size = 7;
    lm.SymbolProps.FGColor = 0xFF0000;
    lm.SymbolProps.BGColor = 0xFFFFFF;
    lm.SymbolProps.Transparent = false;
    lm.SymbolProps.Direction = 0;
    lm.SymbolProps.Length = 10;
    lm.Caption.Size = 8;
    lm.Caption.FontName = "MS Sans Serif";
    lm.Caption.FGColor = 0x000000;
    lm.Caption.BGColor = 0xFFFFFF;
    lm.Caption.Transparent = true;
    lm.Caption.dx = 0;
    lm.Caption.dy = 8;
    lm.Caption.Direction = 0;
    lm.Caption.HAlignment = taCenter;
    lm.Caption.VAlignment = vaTop;
    return lm;
}

// Length of the landmark array for N landmarks: whole blocks of 1000, at least one.
std::size_t LandMarkCapacity(int32_t N) {
    return static_cast<std::size_t>((std::max(N, 1) - 1) / kLandMarkBlock + 1) * kLandMarkBlock;
}

} // namespace

std::string TGeoMap::ComponentMessage(const std::string& Text) const {
    std::string msg = "Component \"";
    msg += Name();
    msg += "\": ";
    msg += Text;
    return msg;
}

TGeoMap::TGeoMap(TComponent* AOwner) : TCustomControl(AOwner) {
    SetHeight(400);
    SetWidth(500);

    FTopLeft = TPoint{0, 0};
    FConfinePan = true;
    FGratLineDist = 0;
    FShowGrat = sgNone;
    FSuppressPaint = false;
    FAntiAlias = true;
    FMagnify = 1.0;
    FEmptyMsg = "GeoMap: empty";
    FNumLandMarks = 0;
    FLMRandSampleLimit = 20000;
    try {
        FLandMarks.resize(kLandMarkBlock);
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
    FLMClassVisible.fill(true);

    FColorGratLine = 0xFF0000;
    FColorGratPoints = 0x0000FF;
    FColorBakGnd = 0xC0C0C0;
    FColBlackLine = 0x000000;
    FColGrayLine = 0x808080;
    FColWhiteLine = 0xFFFFFF;
    FFrameStyle = frsSunken;
    FFrameColor = 0x000000;

    FColorMTrace = 0xFFFFFF;
    FMTraceInvert = true;
    FMTrace.resize(kMouseTraceCapacity);

    FMouseBoxState = mbsIdle;
    FZoomState = zsIdle;
    FMouseAction = maPan;
    FDefaultLM = DefaultLandMark();
    FHighLMColFG = 0xFF0000;
    FHighLMColBG = 0x00FFFF;
    FHighLMTrans = false;

    ClearZoomHistory();

    AuxBmp->SetPixelFormat(pf15bit);
    FImgCache->SetPixelFormat(pf15bit);
    FCacheMag = 0;
    FCacheAA = FAntiAlias;
    FCacheMagLimit = kDefaultCacheMagLimit;

    FGratMat.Resize(5, 1);
    FCalibModel = cmUndefined;
}

TGeoMap::~TGeoMap() = default;

void TGeoMap::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TGeoMap*>(&Source);
    if (src == nullptr) {
        TCustomControl::Assign(Source);
        return;
    }
    if (src == this)
        return;

    AuxBmp->Assign(*src->AuxBmp);
    FImgCache->Assign(*src->FImgCache);
    FCacheMag = src->FCacheMag;
    FCacheAA = src->FCacheAA;
    FCacheMagLimit = src->FCacheMagLimit;

    try {
        std::vector<TLandMark> lms(LandMarkCapacity(src->FNumLandMarks));
        std::copy_n(src->FLandMarks.begin(), src->FNumLandMarks, lms.begin());
        FLandMarks = std::move(lms);
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
    FNumLandMarks = src->FNumLandMarks;

    FDefaultLM = src->FDefaultLM;
    FColorBakGnd = src->FColorBakGnd;
    FFrameStyle = src->FFrameStyle;
    FFrameColor = src->FFrameColor;
    FColorGratLine = src->FColorGratLine;
    FColorGratPoints = src->FColorGratPoints;
    FColBlackLine = src->FColBlackLine;
    FColGrayLine = src->FColGrayLine;
    FColWhiteLine = src->FColWhiteLine;
    FEmptyMsg = src->FEmptyMsg;
    FLButtonWasDown = src->FLButtonWasDown;
    FLMClassVisible = src->FLMClassVisible;
    FLMRandSampleLimit = src->FLMRandSampleLimit;
    FMapImgName = src->FMapImgName;
    FMapImgWidth = src->FMapImgWidth;
    FMapImgHeight = src->FMapImgHeight;
    FMagnify = src->FMagnify;
    FZoomState = src->FZoomState;
    FMouseBoxState = src->FMouseBoxState;
    FMouseBoxX1 = src->FMouseBoxX1;
    FMouseBoxX2 = src->FMouseBoxX2;
    FMouseBoxY1 = src->FMouseBoxY1;
    FMouseBoxY2 = src->FMouseBoxY2;
    FWindOldCornerX = src->FWindOldCornerX;
    FWindOldCornerY = src->FWindOldCornerY;
    FWindAnchorX = src->FWindAnchorX;
    FWindAnchorY = src->FWindAnchorY;
    FShowGrat = src->FShowGrat;
    FTopLeft = src->FTopLeft;
    FCalibModel = src->FCalibModel;
    FBiQuadOops = src->FBiQuadOops;
    FParaIpOops = src->FParaIpOops;
    FRestoreBiQuadOK = src->FRestoreBiQuadOK;
    FRestoreParaIpOK = src->FRestoreParaIpOK;
    FSuppressPaint = src->FSuppressPaint;
    FConfinePan = src->FConfinePan;
    FMouseAction = src->FMouseAction;
    FRubberBandOn = src->FRubberBandOn;
    FSelectRectOn = src->FSelectRectOn;
    FRubberBAnchorX = src->FRubberBAnchorX;
    FRubberBAnchorY = src->FRubberBAnchorY;
    FRubberBandOldX = src->FRubberBandOldX;
    FRubberBandOldY = src->FRubberBandOldY;
    FAntiAlias = src->FAntiAlias;
    FGratLineDist = src->FGratLineDist;
    FUTMGridDist = src->FUTMGridDist;
    FCalibData = src->FCalibData;

    FGratMat = src->FGratMat;
    FEquRectSPPL = src->FEquRectSPPL;
    FEquRectPLSP = src->FEquRectPLSP;
    FCalParsPLSP = src->FCalParsPLSP;
    FCalParsSPPL = src->FCalParsSPPL;
    FMillercylPar = src->FMillercylPar;
    FConicPars = src->FConicPars;

    FHighLM = src->FHighLM;
    FHighLMColFG = src->FHighLMColFG;
    FHighLMColBG = src->FHighLMColBG;
    FHighLMTrans = src->FHighLMTrans;
    FTopLeftXAnchor = src->FTopLeftXAnchor;
    FTopLeftYAnchor = src->FTopLeftYAnchor;
    FZoomStack = src->FZoomStack;
    FZStackPoi = src->FZStackPoi;
    FCalDatName = src->FCalDatName;
    MouseAnchorX = src->MouseAnchorX;
    MouseAnchorY = src->MouseAnchorY;
    FLastMClickPosX = src->FLastMClickPosX;
    FLastMClickPosY = src->FLastMClickPosY;
    FLastMMousePosX = src->FLastMMousePosX;
    FLastMMousePosY = src->FLastMMousePosY;

    GrafBmp->Assign(*src->GrafBmp);
}

void TGeoMap::AssignTo(TPersistent& Dest) const {
    if (auto* dest = dynamic_cast<TGeoMap*>(&Dest)) {
        dest->Assign(*this);
        return;
    }
    TCustomControl::AssignTo(Dest);
}

void TGeoMap::Clear() {
    ClearCalibData();
    FCalibModel = cmUndefined;
    FCalibData.MapFName.clear();
    FCalibData.Caption.clear();
    FNumMTrace = 0;
    FMapImgName.clear();
    FMapImgWidth = 0;
    FMapImgHeight = 0;
    Repaint();
}

void TGeoMap::ResizeMap(double Magnification) {
    const double f = Magnification;
    const double w0 = GrafBmp->Width();
    const double h0 = GrafBmp->Height();
    constexpr double kMaxEdge = std::numeric_limits<int32_t>::max();
    if (!(f > 0) || !std::isfinite(f) || w0 * f >= kMaxEdge || h0 * f >= kMaxEdge)
        return;

    FCacheMag = 0;
    const int32_t w1 = Rnd(w0 * f);
    const int32_t h1 = Rnd(f * h0);
    {
        TBitmap scaled(w1, h1);
        StretchBlt(scaled, TRect{0, 0, w1, h1}, *GrafBmp,
                   TRect{0, 0, GrafBmp->Width(), GrafBmp->Height()},
                   FAntiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
        GrafBmp->Assign(scaled);
    }

    for (int32_t i = 1; i <= FCalibData.NumCalLines; ++i) {
        TCalibLine& line = FCalibData.CalLines[i];
        for (int32_t k = 1; k <= line.NumPoints; ++k) {
            line.CalPoints[k].X = Rnd(f * line.CalPoints[k].X);
            line.CalPoints[k].Y = Rnd(f * line.CalPoints[k].Y);
        }
    }
    for (int32_t i = 1; i <= FCalibData.NumCalQuads; ++i) {
        TCalQuad& quad = FCalibData.CalQuads[i];
        quad.MapX = Rnd(f * quad.MapX);
        quad.MapY = Rnd(f * quad.MapY);
    }
    RecalcCalibration();

    FMapImgWidth = GrafBmp->Width();
    FMapImgHeight = GrafBmp->Height();
    AuxBmp->SetSize(FMapImgWidth, FMapImgHeight);
    FTopLeft = TPoint{0, 0};
    Repaint();
}

void TGeoMap::ResizeMap(int32_t LongerEdgeLength) {
    const int32_t longer = std::max(FMapImgWidth, FMapImgHeight);
    if (longer <= 0)
        return; // no image: there is no edge to scale
    ResizeMap(static_cast<double>(LongerEdgeLength) / longer);
}

// --- Options -------------------------------------------------------------

void TGeoMap::SetAllowPan(bool Value) noexcept {
    FMouseAction = Value ? maPan : maNone;
}

void TGeoMap::SetAntiAlias(bool Value) {
    FAntiAlias = Value;
    Repaint();
}

void TGeoMap::SetColorBakGnd(TColor Value) {
    FColorBakGnd = Value;
    Repaint();
}

void TGeoMap::SetColorGratLine(TColor Value) {
    FColorGratLine = Value;
    Repaint();
}

void TGeoMap::SetColorGratPoints(TColor Value) {
    FColorGratPoints = Value;
    Repaint();
}

void TGeoMap::SetColorFrame(TColor Value) {
    FFrameColor = Value;
    Repaint();
}

void TGeoMap::SetEmptyMsg(const std::string& Value) {
    FEmptyMsg = Value;
    Repaint();
}

void TGeoMap::SetFrameStyle(TFrameStyle Value) {
    if (Value == FFrameStyle)
        return;
    FFrameStyle = Value;
    Repaint();
}

void TGeoMap::SetGratLineDist(double Value) {
    // NaN fails both comparisons; it must not slip through as a spacing.
    FGratLineDist = std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, 60.0);
    Repaint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
    FUTMGridDist = std::clamp(Value, 0, 10000000);
    Repaint();
}

void TGeoMap::SetShowGrat(TShowGrat Value) {
    if (Value == FShowGrat)
        return;
    FShowGrat = Value;
    Repaint();
}

void TGeoMap::SetSuppressPaint(bool Value) {
    if (Value == FSuppressPaint)
        return;
    FSuppressPaint = Value;
    if (!Value)
        Repaint();
}

void TGeoMap::SetMapCaption(const std::string& Value) {
    FCalibData.Caption = Value;
}

void TGeoMap::SetClassVisibility(uint8_t Index, bool Value) {
    FLMClassVisible[Index] = Value;
    Repaint();
}

// --- Map image -----------------------------------------------------------

void TGeoMap::AdoptMapImage(const std::string& Name) {
    if (const std::string e = MapImageSizeError(GrafBmp->Width(), GrafBmp->Height()); !e.empty())
        throw ENRVGeoMapError(ComponentMessage(e));
    FMapImgName = Name;
    FMapImgWidth = GrafBmp->Width();
    FMapImgHeight = GrafBmp->Height();
    AuxBmp->SetSize(FMapImgWidth, FMapImgHeight);
    FTopLeft = TPoint{0, 0};
}

void TGeoMap::SetMapImgName(const std::string& Value) {
    std::string fileName = Value;
    if (OnMapImageRequest)
        OnMapImageRequest(this, fileName);
    FCacheMag = 0;

    // Calibration files hold map names in lower case, as written for
    // case-insensitive file systems; find the file however it is spelt.
    fileName = FindFileIgnoringCase(fileName);
    if (fileName.empty()) {
        FMapImgName.clear();
        FMapImgWidth = 0;
        FMapImgHeight = 0;
        Repaint();
        return;
    }

    const std::string ext = LowerCase(ExtractFileExt(fileName));
    if (ext == ".jpg" || ext == ".jpeg") {
        TJPEGImage jpeg;
        jpeg.OnProgress = OnDataLoading;
        jpeg.LoadFromFile(fileName);
        // The header gives the size: an image above the limit is refused before
        // it is decoded (a small file may declare a huge picture), and the
        // bitmap keeps its picture.
        if (const std::string e = MapImageSizeError(jpeg.Width(), jpeg.Height()); !e.empty())
            throw ENRVGeoMapError(ComponentMessage(e));
        GrafBmp->Assign(jpeg); // decoded into a new picture that replaces the old one
    } else if (ext == ".bmp") {
        GrafBmp->OnProgress = OnDataLoading;
        try {
            GrafBmp->LoadFromFile(fileName);
        } catch (...) {
            GrafBmp->OnProgress = nullptr;
            throw;
        }
        GrafBmp->OnProgress = nullptr;
    }

    AdoptMapImage(Value);
    Repaint();
}

void TGeoMap::SetMapBitMap(const TBitmap& Value) {
    FCacheMag = 0;
    if (&Value != GrafBmp.get())
        GrafBmp->Assign(Value);
    AdoptMapImage(kUnknownImage);
    Repaint();
}

// --- Painting --------------------------------------------------------------

// The view as far as this unit draws it: background, then the visible part of
// the map image at the current magnification, or the empty message.
void TGeoMap::Paint() {
    if (FSuppressPaint)
        return;
    TCanvas& canvas = Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(FColorBakGnd);
    canvas.FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});

    if (FMapImgWidth <= 0 || FMapImgHeight <= 0 || GrafBmp->Empty()) {
        canvas.TextOut((ClientWidth() - canvas.TextWidth(FEmptyMsg)) / 2,
                       (ClientHeight() - canvas.TextHeight(FEmptyMsg)) / 2, FEmptyMsg);
        return;
    }
    // The whole image mapped through the view; StretchBlt clips to the surface.
    const TPoint topLeft = MapImageToControl(TPoint{0, 0});
    const TPoint bottomRight = MapImageToControl(TPoint{GrafBmp->Width(), GrafBmp->Height()});
    StretchBlt(Surface(), TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y}, *GrafBmp,
               TRect{0, 0, GrafBmp->Width(), GrafBmp->Height()},
               FAntiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
}

} // namespace cartaris
