// The map control's lifecycle, its general options and the map image.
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

constexpr const char* kUnknownImage = "$unknown$";

} // namespace

std::string TGeoMap::MapImageSizeError(int64_t W, int64_t H) {
    if (W * H <= MaxMapImgPixels)
        return {};
    return "Cannot use map image, maximum of " + std::to_string(MaxMapImgPixels) +
           " pixels exceeded (size of map is " + std::to_string(W) + " x " + std::to_string(H) +
           ")";
}

std::string TGeoMap::ComponentMessage(const std::string& Text) const {
    std::string msg = "Component \"";
    msg += Name();
    msg += "\": ";
    msg += Text;
    return msg;
}

// Every field has its default as a member initialiser. What is left here
// needs the constructed base, reports a failure of its own, or follows from
// other fields (the zoom ring's first entry is the initial view).
TGeoMap::TGeoMap(TComponent* AOwner) : TCustomControl(AOwner) {
    SetHeight(400);
    SetWidth(500);
    try {
        FMarks.FLandMarks.resize(LandMarkBlock);
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
    ClearZoomHistory();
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
    RequireLandMarksUnlocked();

    // Everything but the events, the mouse trace and the base control's
    // placement. The copies are made first, so that a failing allocation
    // leaves this control as it was.
    try {
        TImageState image = src->FImage;
        TLandMarkState marks = src->FMarks;
        // The storage a list of that length has, whatever the source's grew to.
        marks.FLandMarks.resize(LandMarkCapacity(marks.FNumLandMarks));
        TLandMarkKeys keys(marks.FLandMarks, marks.FNumLandMarks);
        TDrawingOptions drawing = src->FDrawing;
        TViewState view = src->FView;
        TCalibState calib = src->FCalib;

        FImage = std::move(image);
        FMarks = std::move(marks);
        FLandMarkKeys = std::move(keys);
        FDrawing = std::move(drawing);
        FMouse = src->FMouse;
        FView = std::move(view);
        FCalib = std::move(calib);
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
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
    FCalib.FCalibModel = cmUndefined;
    FCalib.FCalibData.MapFName.clear();
    FCalib.FCalibData.Caption.clear();
    FTrace.FNumMTrace = 0;
    FImage.FMapImgName.clear();
    FImage.FMapImgWidth = 0;
    FImage.FMapImgHeight = 0;
    Repaint();
}

void TGeoMap::ResizeMap(double Magnification) {
    const double f = Magnification;
    const double w0 = FImage.GrafBmp->Width();
    const double h0 = FImage.GrafBmp->Height();
    constexpr double kMaxEdge = std::numeric_limits<int32_t>::max();
    if (!(f > 0) || !std::isfinite(f) || w0 * f >= kMaxEdge || h0 * f >= kMaxEdge)
        return;

    FImage.FCacheMag = 0;
    const int32_t w1 = Rnd(w0 * f);
    const int32_t h1 = Rnd(f * h0);
    {
        TBitmap scaled(w1, h1);
        StretchBlt(scaled, TRect{0, 0, w1, h1}, *FImage.GrafBmp,
                   TRect{0, 0, FImage.GrafBmp->Width(), FImage.GrafBmp->Height()},
                   FDrawing.FAntiAlias ? HALFTONE : COLORONCOLOR, SRCCOPY);
        FImage.GrafBmp->Assign(scaled);
    }

    for (int32_t i = 1; i <= FCalib.FCalibData.NumCalLines; ++i) {
        TCalibLine& line = FCalib.FCalibData.CalLines[i];
        for (int32_t k = 1; k <= line.NumPoints; ++k) {
            line.CalPoints[k].X = Rnd(f * line.CalPoints[k].X);
            line.CalPoints[k].Y = Rnd(f * line.CalPoints[k].Y);
        }
    }
    for (int32_t i = 1; i <= FCalib.FCalibData.NumCalQuads; ++i) {
        TCalQuad& quad = FCalib.FCalibData.CalQuads[i];
        quad.MapX = Rnd(f * quad.MapX);
        quad.MapY = Rnd(f * quad.MapY);
    }
    RecalcCalibration();

    FImage.FMapImgWidth = FImage.GrafBmp->Width();
    FImage.FMapImgHeight = FImage.GrafBmp->Height();
    FImage.AuxBmp->SetSize(FImage.FMapImgWidth, FImage.FMapImgHeight);
    FView.FTopLeft = TPoint{0, 0};
    Repaint();
}

void TGeoMap::ResizeMap(int32_t LongerEdgeLength) {
    const int32_t longer = std::max(FImage.FMapImgWidth, FImage.FMapImgHeight);
    if (longer <= 0)
        return; // no image: there is no edge to scale
    ResizeMap(static_cast<double>(LongerEdgeLength) / longer);
}

// --- Options -------------------------------------------------------------

void TGeoMap::SetAntiAlias(bool Value) {
    FDrawing.FAntiAlias = Value;
    Repaint();
}

void TGeoMap::SetColorBakGnd(TColor Value) {
    FDrawing.FColorBakGnd = Value;
    Repaint();
}

void TGeoMap::SetColorFrame(TColor Value) {
    FDrawing.FFrameColor = Value;
    Repaint();
}

void TGeoMap::SetEmptyMsg(const std::string& Value) {
    FDrawing.FEmptyMsg = Value;
    Repaint();
}

void TGeoMap::SetFrameStyle(TFrameStyle Value) {
    if (Value == FDrawing.FFrameStyle)
        return;
    FDrawing.FFrameStyle = Value;
    Repaint();
}

void TGeoMap::SetSuppressPaint(bool Value) {
    if (Value == FDrawing.FSuppressPaint)
        return;
    FDrawing.FSuppressPaint = Value;
    if (!Value)
        Repaint();
}

void TGeoMap::SetMapCaption(const std::string& Value) {
    FCalib.FCalibData.Caption = Value;
}

// --- Map image -----------------------------------------------------------

void TGeoMap::AdoptMapImage(const std::string& Name) {
    if (const std::string e = MapImageSizeError(FImage.GrafBmp->Width(), FImage.GrafBmp->Height());
        !e.empty())
        throw ENRVGeoMapError(ComponentMessage(e));
    FImage.FMapImgName = Name;
    FImage.FMapImgWidth = FImage.GrafBmp->Width();
    FImage.FMapImgHeight = FImage.GrafBmp->Height();
    FImage.AuxBmp->SetSize(FImage.FMapImgWidth, FImage.FMapImgHeight);
    FView.FTopLeft = TPoint{0, 0};
}

namespace {

enum class TMapImgType { None, Jpeg, Bmp };

TMapImgType MapImgType(const std::string& FileName) {
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    if (ext == ".jpg" || ext == ".jpeg")
        return TMapImgType::Jpeg;
    return ext == ".bmp" ? TMapImgType::Bmp : TMapImgType::None;
}

} // namespace

bool TGeoMap::CanLoadMapImg(const std::string& FileName) {
    return MapImgType(FileName) != TMapImgType::None;
}

void TGeoMap::SetMapImgName(const std::string& Value) {
    std::string fileName = Value;
    if (OnMapImageRequest)
        OnMapImageRequest(this, fileName);
    FImage.FCacheMag = 0;

    // Calibration files hold map names in lower case, as written for
    // case-insensitive file systems; find the file however it is spelt.
    fileName = FindFileIgnoringCase(fileName);
    if (fileName.empty()) {
        FImage.FMapImgName.clear();
        FImage.FMapImgWidth = 0;
        FImage.FMapImgHeight = 0;
        Repaint();
        return;
    }

    const TMapImgType type = MapImgType(fileName);
    if (type == TMapImgType::Jpeg) {
        TJPEGImage jpeg;
        jpeg.OnProgress = OnDataLoading;
        jpeg.LoadFromFile(fileName);
        // The header gives the size: an image above the limit is refused before
        // it is decoded (a small file may declare a huge picture), and the
        // bitmap keeps its picture.
        if (const std::string e = MapImageSizeError(jpeg.Width(), jpeg.Height()); !e.empty())
            throw ENRVGeoMapError(ComponentMessage(e));
        FImage.GrafBmp->Assign(jpeg); // decoded into a new picture that replaces the old one
    } else if (type == TMapImgType::Bmp) {
        FImage.GrafBmp->OnProgress = OnDataLoading;
        try {
            FImage.GrafBmp->LoadFromFile(fileName);
        } catch (...) {
            FImage.GrafBmp->OnProgress = nullptr;
            throw;
        }
        FImage.GrafBmp->OnProgress = nullptr;
    }

    AdoptMapImage(Value);
    Repaint();
}

void TGeoMap::SetMapBitMap(const TBitmap& Value) {
    FImage.FCacheMag = 0;
    if (&Value != &*FImage.GrafBmp)
        FImage.GrafBmp->Assign(Value);
    AdoptMapImage(kUnknownImage);
    Repaint();
}

} // namespace cartaris
