#include "Nrv_geoatlas.h"

#include "Cartaris_resources.h"
#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_host.h"

#include <array>
#include <memory>

namespace cartaris {

// ---------------------------------------------------------------------------
// The zoom choices

int32_t ZoomInChoice(std::span<const TMapDefinition> Maps, double Lat, double Long,
                     double CurrentResolution, double MinResDiff) noexcept {
    double best = 0.0;
    int32_t pick = 0;
    const double step = MinResDiff / 100.0;
    for (std::size_t i = 0; i < Maps.size(); ++i) {
        const TMapDefinition& m = Maps[i];
        if (m.Resolution > best && (CurrentResolution - m.Resolution) / CurrentResolution > step &&
            PositionInMap(Lat, Long, m.Corners)) {
            best = m.Resolution;
            pick = static_cast<int32_t>(i) + 1;
        }
    }
    return pick;
}

int32_t ZoomOutChoice(std::span<const TMapDefinition> Maps, double Lat, double Long,
                      double CurrentResolution) noexcept {
    double best = 1e10;
    int32_t pick = 0;
    for (std::size_t i = 0; i < Maps.size(); ++i) {
        const TMapDefinition& m = Maps[i];
        if (m.Resolution > CurrentResolution && m.Resolution < best &&
            PositionInMap(Lat, Long, m.Corners)) {
            best = m.Resolution;
            pick = static_cast<int32_t>(i) + 1;
        }
    }
    return pick;
}

// ---------------------------------------------------------------------------
// TGeoAtlas

namespace {

std::unique_ptr<TBitmap> Glyph(const char* Name) {
    auto bmp = std::make_unique<TBitmap>();
    LoadBitmapResource(PackageResources(), Name, *bmp);
    return bmp;
}

} // namespace

TGeoAtlas::TGeoAtlas(TComponent* AOwner) : TCustomControl(AOwner) {
    TControlStyle style = ControlStyle();
    style.Exclude(csAcceptsControls);
    style.Exclude(csSetCaption);
    style.Include(csFramed);
    style.Include(csOpaque);
    SetControlStyle(style);
    SetBounds(100, 50, 480, 320);

    FCPanel = new TPanel(this);
    FCPanel->SetParent(this);
    FCPanel->SetHeight(33);
    FCPanel->SetAlign(alTop);

    FSBPoint = new TSpeedButton(this);
    FSBPoint->SetParent(FCPanel);
    FSBPoint->SetBounds(3, 3, 26, 26);
    FSBPoint->SetFlat(true);
    FSBPoint->SetGroupIndex(999);
    FSBPoint->SetNumGlyphs(2);
    FSBPoint->SetGlyph(*Glyph("POINTR"));
    FSBPoint->SetDown(true);
    FSBPoint->OnClick = [this](TObject*) { FSBPointClick(); };

    FSBZoom = new TSpeedButton(this);
    FSBZoom->SetParent(FCPanel);
    FSBZoom->SetBounds(FSBPoint->Left() + FSBPoint->Width() + 3, 3, 26, 26);
    FSBZoom->SetFlat(true);
    FSBZoom->SetGroupIndex(999);
    FSBZoom->SetNumGlyphs(2);
    FSBZoom->SetGlyph(*Glyph("ZOOMIN"));
    FSBZoom->OnClick = [this](TObject*) { FSBZoomClick(); };

    FCboxMaps = new TComboBox(this);
    FCboxMaps->SetParent(FCPanel);
    FCboxMaps->SetBounds(FSBZoom->Left() + FSBZoom->Width() + 10, 5, 300, FCboxMaps->Height());
    FCboxMaps->SetStyle(csDropDownList);
    FCboxMaps->OnChange = [this](TObject*) { CBoxMapsChange(); };

    FGeoMap = new TGeoMap(this);
    FGeoMap->SetParent(this);
    FGeoMap->SetAlign(alClient);
    FGeoMap->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X,
                                  int32_t Y) { FGeoMapMouseDown(Button, Shift, X, Y); };
    FGeoMap->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X,
                                int32_t Y) { MouseUp(Button, Shift, X, Y); };
    FGeoMap->OnMouseMove = [this](TObject*, TShiftState Shift, int32_t X, int32_t Y) {
        MouseMove(Shift, X, Y);
    };
    FGeoMap->OnClick = [this](TObject*) { Click(); };
    FGeoMap->OnDblClick = [this](TObject*) { DblClick(); };
    FGeoMap->OnDataRendered = [this](TObject*, TCanvas& Canvas) { FGeoMapDataRendered(Canvas); };
    FGeoMap->OnMapImageRequest = [this](TObject*, std::string& FileName) {
        FGeoMapImgRequest(FileName);
    };

    Screen().SetCursors(crGeoZoom, LoadCursorResource(PackageResources(), "CURGEOZOOM"));
    Screen().SetCursors(crGeoHand, LoadCursorResource(PackageResources(), "CURGEOHAND"));
}

TGeoAtlas::~TGeoAtlas() {
    // The children's handlers call into the atlas: they go while it is whole.
    Destroying();
    DestroyComponents();
}

void TGeoAtlas::CreateWnd() {
    TCustomControl::CreateWnd();
    FGeoMap->SetEmptyMsg("TGeoAtlas: Empty");
}

// Register ------------------------------------------------------------------

bool TGeoAtlas::RegisterMap(const std::string& MapFName) {
    const std::string name = LowerCase(MapFName);
    const std::string path = FindFileIgnoringCase(name);
    TCalibData data;
    TCalibModel model = cmUndefined;
    if (path.empty() || !ParseCalibData(path, "", data, model))
        return false;

    int32_t ix = 1;
    while (ix <= FNumRegMaps && FRegMaps[ix].MapFName != name)
        ++ix;
    if (ix > MaxRegMaps)
        return false;
    if (ix > FNumRegMaps)
        FNumRegMaps = ix;
    FRegMaps[ix] = TMapDefinition{name, data.Caption, data.Resolution, data.Corners};
    FillSelector();
    return true;
}

void TGeoAtlas::UnregisterMap(int32_t index) {
    if (index < 1 || index > FNumRegMaps)
        return;
    for (int32_t i = index; i < FNumRegMaps; ++i)
        FRegMaps[i] = FRegMaps[i + 1];
    --FNumRegMaps;

    const int32_t sel = FCboxMaps->ItemIndex() + 1;
    FillSelector();
    if (sel == index) {
        SelectMap(index);
        return;
    }
    // The selection and the current map keep to their entries, which may
    // have moved down by one.
    FCboxMaps->SetItemIndex(sel > index ? sel - 2 : sel - 1);
    if (FCurrentMapIdx > index)
        --FCurrentMapIdx;
    FGeoMap->Refresh();
}

bool TGeoAtlas::SelectMap(int32_t Index) {
    if (Index < 1 || Index > FNumRegMaps)
        return false;
    FCurrentMapIdx = Index;
    const bool ok = LoadEntry(Index);
    if (ok)
        FCboxMaps->SetItemIndex(Index - 1);
    return ok;
}

bool TGeoAtlas::LoadEntry(int32_t Index) {
    const std::string& name = FRegMaps[Index].MapFName;
    const std::string path = FindFileIgnoringCase(name);
    if (path.empty())
        return FGeoMap->LoadCalDataFromXML(name, "");
    // The control's reader reports only whether the lines make a usable
    // parabolic calibration, false for every quad-based map it loaded; the
    // section's presence is what tells whether a map was loaded.
    TCalibData probe;
    TCalibModel model = cmUndefined;
    const bool present = ParseCalibData(path, "", probe, model);
    FGeoMap->LoadCalDataFromXML(path, "");
    return present;
}

TMapDefinition TGeoAtlas::GetMapDef(int32_t ix) const {
    if (ix < 1 || ix > MaxRegMaps)
        return {};
    return FRegMaps[ix];
}

void TGeoAtlas::FillSelector() {
    FCboxMaps->ClearItems();
    for (const TMapDefinition& m : Register())
        FCboxMaps->AddItem(m.Caption.empty() ? m.MapFName : m.Caption);
}

// Zooming -------------------------------------------------------------------

bool TGeoAtlas::ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution) {
    const int32_t pick =
        ZoomInChoice(Register(), CurrentLat, CurrentLong, CurrentResolution, FMinResDiff);
    if (pick == 0)
        return false;
    SelectMap(pick);
    FGeoMap->BringLocationToCenter(CurrentLat, CurrentLong);
    return true;
}

bool TGeoAtlas::ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution) {
    const int32_t pick = ZoomOutChoice(Register(), CurrentLat, CurrentLong, CurrentResolution);
    if (pick == 0)
        return false;
    SelectMap(pick);
    FGeoMap->BringLocationToCenter(CurrentLat, CurrentLong);
    return true;
}

// Properties ----------------------------------------------------------------

void TGeoAtlas::SetMapOLColor(TColor Value) {
    FMapOLColor = Value;
    FGeoMap->Refresh();
}

void TGeoAtlas::SetMapOLVisible(bool Value) {
    FMapOLVisible = Value;
    FGeoMap->Refresh();
}

// Handlers ------------------------------------------------------------------

void TGeoAtlas::ApplyButtonMode() {
    const bool zoom = FSBZoom->Down();
    SetCursor(zoom ? crGeoZoom : crHandPoint);
    FGeoMap->SetAllowPan(!zoom);
}

void TGeoAtlas::FSBPointClick() {
    ApplyButtonMode();
    Click();
    if (OnPointerButClick)
        OnPointerButClick(this);
}

void TGeoAtlas::FSBZoomClick() {
    ApplyButtonMode();
    Click();
    if (OnZoomButClick)
        OnZoomButClick(this);
}

void TGeoAtlas::CBoxMapsChange() {
    FCurrentMapIdx = FCboxMaps->ItemIndex() + 1;
    if (FCurrentMapIdx >= 1 && FCurrentMapIdx <= FNumRegMaps)
        LoadEntry(FCurrentMapIdx);
    if (OnCBoxMapsChange)
        OnCBoxMapsChange(this);
}

void TGeoAtlas::FGeoMapMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    MouseDown(Button, Shift, X, Y);
    if (!FSBZoom->Down())
        return;
    // The map recorded this press before firing OnMouseDown.
    const double lat = FGeoMap->GetLastMClickLatitude();
    const double lon = FGeoMap->GetLastMClickLongitude();
    const double resolution = FGeoMap->CalibData().Resolution;
    if (Button == mbLeft)
        ZoomIn(lat, lon, resolution);
    else
        ZoomOut(lat, lon, resolution);
}

void TGeoAtlas::FGeoMapImgRequest(std::string& FileName) const {
    if (FCurrentMapIdx < 1 || FCurrentMapIdx > MaxRegMaps)
        return;
    const std::string& cal = FRegMaps[FCurrentMapIdx].MapFName;
    const std::string found = FindFileIgnoringCase(cal);
    FileName = ExtractFilePath(found.empty() ? cal : found) + ExtractFileName(FileName);
}

void TGeoAtlas::FGeoMapDataRendered(TCanvas& Canvas) {
    if (!FMapOLVisible)
        return;
    Canvas.Pen().SetColor(FMapOLColor);
    const int32_t selected = FCboxMaps->ItemIndex() + 1;
    static constexpr std::array<TCorners, 5> kRing{gcoTopRight, gcoTopLeft, gcoBottomLeft,
                                                   gcoBottomRight, gcoTopRight};
    for (int32_t i = 1; i <= FNumRegMaps; ++i) {
        if (i == selected)
            continue;
        // The outline starts at the first corner that converts, so a corner
        // the calibration cannot place never joins the pen's last position.
        bool started = false;
        for (TCorners k : kRing) {
            const TCoords& c = FRegMaps[i].Corners[k];
            TPoint p;
            if (!FGeoMap->CalcPixelCoords(c.Latit, c.Longit, p.X, p.Y))
                continue;
            p = FGeoMap->MapImageToControl(p);
            if (started)
                Canvas.LineTo(p.X, p.Y);
            else
                Canvas.MoveTo(p.X, p.Y);
            started = true;
        }
    }
}

} // namespace cartaris
