// Atlas unit: the register of calibrated maps and the control that switches
// between them at a clicked position (TGeoAtlas). It builds on the map unit.
#pragma once

#include "Nrv_geomap.h"
#include "Plt_controls.h"
#include "Plt_export.h"
#include "Plt_rtl.h"
#include "Plt_stdctrls.h"

#include <cstdint>
#include <span>
#include <string>

namespace cartaris {

/// One registered map: its calibration file (the name in lower case), the
/// caption, the resolution in metres per map-image pixel and the geographic
/// positions of the image's corners, all as the file's first calibration
/// section gives them.
struct TMapDefinition {
    std::string MapFName;
    std::string Caption;
    double Resolution = 0.0;
    TCornerArray Corners{};
    friend bool operator==(const TMapDefinition&, const TMapDefinition&) = default;
};

/// The cursor numbers the atlas registers in the screen's cursor table: the
/// magnifying glass shown while the zoom button is down, and a hand.
inline constexpr TCursor crGeoZoom = 1000;
inline constexpr TCursor crGeoHand = 1001;

/// The map ZoomIn picks among Maps (the register's entries in order): the
/// coarsest of the maps that contain (Lat, Long) (PositionInMap) and whose
/// resolution R is finer than CurrentResolution by more than MinResDiff
/// percent, (CurrentResolution - R) / CurrentResolution > MinResDiff / 100;
/// the first of equal resolution. Returns its 1-based index, 0 when no map
/// qualifies (always for a CurrentResolution of 0). Loads nothing.
CARTARIS_API int32_t ZoomInChoice(std::span<const TMapDefinition> Maps, double Lat, double Long,
                                  double CurrentResolution, double MinResDiff) noexcept;

/// The map ZoomOut picks: the finest of the maps that contain (Lat, Long)
/// and are coarser than CurrentResolution (R > CurrentResolution, and below
/// 1e10 m per pixel); the first of equal resolution. 1-based, 0 for none.
CARTARIS_API int32_t ZoomOutChoice(std::span<const TMapDefinition> Maps, double Lat, double Long,
                                   double CurrentResolution) noexcept;

/// A map control under a command panel that keeps a register of up to 200
/// calibrated maps. The user picks a map in the selector, or, with the zoom
/// button down, clicks into the map to switch to the next finer (left
/// button) or coarser (other buttons) registered map at that position.
/// Outlines of the other registered maps are drawn over the current one.
///
/// The atlas owns its children and installs handlers on the map control's
/// OnMouseDown, OnMouseUp, OnMouseMove, OnClick, OnDblClick, OnDataRendered
/// and OnMapImageRequest, and on the buttons' OnClick and the selector's
/// OnChange; a host must not reassign those. The atlas's own mouse and
/// click events report the map control's, in map-control pixels.
///
/// While a map is selected (CurrentMapIndex not 0) every map image the map
/// control loads is looked for in the folder of that entry's calibration
/// file; before any selection the image name is left as it is. The outlines
/// are drawn in the map control's OnDataRendered for every entry but the one
/// chosen in the selector, from the first corner the current calibration
/// can place (top right, top left, bottom left, bottom right, top right),
/// skipping corners it cannot.
///
/// Calibration files are registered under their name in lower case, and
/// found whatever the case of their name on disk (FindFileIgnoringCase)
/// when they are read and loaded; a name that matches two files in one
/// folder but for case finds none.
class CARTARIS_API TGeoAtlas : public TCustomControl {
public:
    /// Capacity of the register.
    static constexpr int32_t MaxRegMaps = 200;

    /// A 480 x 320 control at (100, 50): a 33-pixel command panel at the top
    /// holding the pointer button (down), the zoom button and the map
    /// selector (a drop-down list), and below it the map control filling the
    /// rest. Registers the package's cursors "CURGEOZOOM" as crGeoZoom and
    /// "CURGEOHAND" as crGeoHand in the screen's cursor table.
    explicit TGeoAtlas(TComponent* AOwner);
    /// Frees the children before the atlas goes.
    ~TGeoAtlas() override;

    // --- Register -------------------------------------------------------------

    /// Reads the first calibration section of MapFName (ParseCalibData) and
    /// adds an entry for it, or updates the entry of the same name (compared
    /// in lower case), then lists every entry in the selector (its caption,
    /// or its file name when the caption is empty) with none chosen. Nothing
    /// is loaded. False, changing nothing, when the file cannot be found or
    /// holds no calibration section, and when it is a new file while the
    /// register already holds MaxRegMaps entries. Throws ENRVGeoMapError
    /// for a malformed section (see ParseCalibData).
    bool RegisterMap(const std::string& MapFName);
    /// Removes entry index (1..NumRegMaps; others do nothing); the entries
    /// after it move down. When it was the map chosen in the selector, the
    /// entry now in its place is selected (SelectMap); otherwise the selector
    /// and the current map index keep to the entry they named, and the map
    /// control repaints. The map control keeps showing a removed map until
    /// another is loaded.
    void UnregisterMap(int32_t index);
    /// Loads entry Index (1..NumRegMaps) into the map control and chooses it
    /// in the selector. Returns whether the calibration section was loaded:
    /// false for another Index, a file that is gone or holds no section.
    /// An Index in range becomes the current map index even when its map
    /// fails to load.
    bool SelectMap(int32_t Index);
    /// A copy of register slot ix (1..MaxRegMaps, also beyond NumRegMaps,
    /// where a slot keeps what it last held); an empty definition (names "",
    /// resolution 0, every corner (0, 0)) for any other ix.
    TMapDefinition GetMapDef(int32_t ix) const;
    TMapDefinition Maps(int32_t ix) const { return GetMapDef(ix); }
    int32_t NumRegMaps() const noexcept { return FNumRegMaps; }
    /// Register index of the map last selected (SelectMap, the selector or
    /// a zoom); 0 before any.
    int32_t CurrentMapIndex() const noexcept { return FCurrentMapIdx; }

    /// Switches to ZoomInChoice's map at (CurrentLat, CurrentLong) with
    /// MinResDiff: SelectMap, then centres the position. False, changing
    /// nothing, when no registered map qualifies.
    bool ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution);
    /// As ZoomIn with ZoomOutChoice's map.
    bool ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution);

    // --- Properties -------------------------------------------------------------

    bool GetCPnlVis() const noexcept { return FCPanel->Visible(); }
    void SetCPnlVis(bool Value) { FCPanel->SetVisible(Value); }
    /// Colour of the other maps' outlines (initially $FF0000, blue);
    /// setting repaints the map control.
    TColor MapOutlineColor() const noexcept { return FMapOLColor; }
    void SetMapOLColor(TColor Value);
    /// Whether the outlines are drawn (initially true); setting repaints.
    bool MapOutlineVisible() const noexcept { return FMapOLVisible; }
    void SetMapOLVisible(bool Value);
    /// Percent by which ZoomIn's map must be finer than the current one
    /// (initially 10).
    double MinResDiff() const noexcept { return FMinResDiff; }
    void SetMinResDiff(double Value) noexcept { FMinResDiff = Value; }

    // The children. Setting one makes the atlas use that control in its
    // place (no handlers are moved to it); the atlas frees only what it owns.
    TPanel& CmdPanel() const noexcept { return *FCPanel; }
    void SetCmdPanel(TPanel& Value) noexcept { FCPanel = &Value; }
    TGeoMap& CurrentMap() const noexcept { return *FGeoMap; }
    void SetCurrentMap(TGeoMap& Value) noexcept { FGeoMap = &Value; }
    TComboBox& MapSelector() const noexcept { return *FCboxMaps; }
    void SetMapSelector(TComboBox& Value) noexcept { FCboxMaps = &Value; }
    TSpeedButton& PointerButton() const noexcept { return *FSBPoint; }
    void SetPointerButton(TSpeedButton& Value) noexcept { FSBPoint = &Value; }
    TSpeedButton& ZoomButton() const noexcept { return *FSBZoom; }
    void SetZoomButton(TSpeedButton& Value) noexcept { FSBZoom = &Value; }

    // --- Events -------------------------------------------------------------------

    /// After a click on the zoom button, the pointer button, or a choice in
    /// the selector (whether its map loaded or not).
    TNotifyEvent OnZoomButClick;
    TNotifyEvent OnPointerButClick;
    TNotifyEvent OnCBoxMapsChange;

protected:
    /// The window, then the map control's empty message "TGeoAtlas: Empty".
    void CreateWnd() override;

private:
    std::span<const TMapDefinition> Register() const noexcept {
        return {FRegMaps.data(), static_cast<std::size_t>(FNumRegMaps)};
    }
    /// Lists the entries in the selector, none chosen.
    void FillSelector();
    /// Loads entry Index into the map control; true when its file held a
    /// calibration section.
    bool LoadEntry(int32_t Index);
    /// Cursor and mouse action for the buttons' state.
    void ApplyButtonMode();

    // Handlers on the map control and the children.
    void FGeoMapMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void FGeoMapDataRendered(TCanvas& Canvas);
    void FGeoMapImgRequest(std::string& FileName) const;
    void FSBPointClick();
    void FSBZoomClick();
    void CBoxMapsChange();

    TGeoMap* FGeoMap = nullptr;
    TPanel* FCPanel = nullptr;
    TSpeedButton* FSBZoom = nullptr;
    TSpeedButton* FSBPoint = nullptr;
    TComboBox* FCboxMaps = nullptr;
    TColor FMapOLColor = 0xFF0000;
    bool FMapOLVisible = true;
    double FMinResDiff = 10.0;
    int32_t FNumRegMaps = 0;
    TArray1<TMapDefinition, MaxRegMaps> FRegMaps;
    int32_t FCurrentMapIdx = 0;
};

} // namespace cartaris
