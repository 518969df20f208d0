// The calibrated raster-map control: one object holding a map image, the
// calibration that ties its pixels to latitude/longitude, the view onto it
// (magnification and scroll position), the landmarks, the mouse state and the
// drawing options.
//
// Pixel coordinates called "map-image pixels" are full-resolution image
// pixels (column, row; origin top left); "control pixels" are pixels of the
// control's client area. Latitudes and longitudes are degrees, north and east
// positive. Every operation that changes what is shown repaints at once
// (headless too), unless SuppressPaint is set.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Nrv_gmmodels.h"
#include "Nrv_gmtypes.h"
#include "Nrv_matrix.h"
#include "Nrv_nrvbase.h"
#include "Plt_controls.h"
#include "Plt_graphics.h"
#include "Plt_rtl.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cartaris {

class TMemoryStream;
class TStream;
class TTextFile;

/// Is (Lat, Long) strictly inside the quadrilateral of the four corners,
/// taken as plane coordinates in TCorners order? A position on an edge, or on
/// the line through the first and last corner, is outside; so is every
/// position when all corners coincide.
bool PositionInMap(double Lat, double Long, const TCornerArray& Corners) noexcept;

/// The calibrated map control.
class TGeoMap : public TCustomControl {
public:
    /// A 500 x 400 control without image or calibration (model cmUndefined),
    /// magnification 1, panning with the mouse, one zoom-history entry
    /// (0, 0, 1.0). Throws ENRVGeoMapError when the landmark array cannot be
    /// allocated.
    explicit TGeoMap(TComponent* AOwner);
    ~TGeoMap() override;

    /// Copies image, calibration, view, landmarks and options from another
    /// TGeoMap; events, the mouse trace and the control's placement are not
    /// copied, and nothing is repainted. Other sources go to the base.
    void Assign(const TPersistent& Source) override;
    void AssignTo(TPersistent& Dest) const override;

    /// Clears the calibration, the model, the map and image names and the
    /// mouse trace, then repaints. Landmarks, image bitmap, view and zoom
    /// history stay.
    void Clear();

    /// Scales the map image and every calibration pixel by Magnification,
    /// recalculates, resets the view to the top left and repaints. Does
    /// nothing for a factor that is not finite and positive, or that would
    /// make an edge of the image longer than the int32 range.
    void ResizeMap(double Magnification);
    /// Scales so that the longer edge becomes LongerEdgeLength pixels. Does
    /// nothing while no image is loaded.
    void ResizeMap(int32_t LongerEdgeLength);

    // --- Options (each setter repaints unless noted) ----------------------

    bool GetAllowPan() const noexcept { return FMouseAction == maPan; }
    /// maPan for true, maNone for false; no repaint.
    void SetAllowPan(bool Value) noexcept;
    bool AntiAlias() const noexcept { return FAntiAlias; }
    void SetAntiAlias(bool Value);
    double CacheMagLimit() const noexcept { return FCacheMagLimit; }
    TColor ColorBackGnd() const noexcept { return FColorBakGnd; }
    void SetColorBakGnd(TColor Value);
    TColor ColorGraticule() const noexcept { return FColorGratLine; }
    void SetColorGratLine(TColor Value);
    TColor ColorCalibPoints() const noexcept { return FColorGratPoints; }
    void SetColorGratPoints(TColor Value);
    TColor ColorFrame() const noexcept { return FFrameColor; }
    void SetColorFrame(TColor Value);
    const std::string& EmptyMsg() const noexcept { return FEmptyMsg; }
    void SetEmptyMsg(const std::string& Value);
    TFrameStyle FrameStyle() const noexcept { return FFrameStyle; }
    /// Repaints only when the style changes.
    void SetFrameStyle(TFrameStyle Value);
    double GratLineDist() const noexcept { return FGratLineDist; }
    /// Graticule spacing in degrees, clamped to 0..60 (0: automatic).
    void SetGratLineDist(double Value);
    int32_t UTMGridDist() const noexcept { return FUTMGridDist; }
    /// UTM grid spacing in metres, clamped to 0..10000000 (0: automatic).
    void SetUTMGridDist(int32_t Value);
    TShowGrat ShowGraticule() const noexcept { return FShowGrat; }
    /// Repaints only when the value changes.
    void SetShowGrat(TShowGrat Value);
    TMouseActMode MouseAction() const noexcept { return FMouseAction; }
    void SetMouseAction(TMouseActMode Value) noexcept { FMouseAction = Value; }
    TColor MouseTraceColor() const noexcept { return FColorMTrace; }
    void SetMouseTraceColor(TColor Value) noexcept { FColorMTrace = Value; }
    bool MouseTraceInvert() const noexcept { return FMTraceInvert; }
    void SetMouseTraceInvert(bool Value) noexcept { FMTraceInvert = Value; }
    bool SuppressPaint() const noexcept { return FSuppressPaint; }
    /// Repaints when painting is switched back on.
    void SetSuppressPaint(bool Value);
    /// Caption of the calibration; no repaint.
    const std::string& GetMapCaption() const noexcept { return FCalibData.Caption; }
    void SetMapCaption(const std::string& Value);
    /// Visibility of landmark class Index.
    bool GetClassVisibility(uint8_t Index) const noexcept { return FLMClassVisible[Index]; }
    void SetClassVisibility(uint8_t Index, bool Value);
    const TLandMark& LandMarkDefault() const noexcept { return FDefaultLM; }
    void SetLandMarkDefault(const TLandMark& Value) { FDefaultLM = Value; }

    int32_t MapImgWidth() const noexcept { return FMapImgWidth; }
    int32_t MapImgHeight() const noexcept { return FMapImgHeight; }
    int32_t NumLandMarks() const noexcept { return FNumLandMarks; }
    int32_t NumMTracePoints() const noexcept { return FNumMTrace; }
    TZoomState ZoomState() const noexcept { return FZoomState; }

    // --- Map image ---------------------------------------------------------

    /// Largest accepted map image, in pixels (width x height).
    static constexpr int64_t MaxMapImgPixels = 3000000;

    /// File name of the map image as the host gave it; "$unknown$" for an
    /// image set from memory, '' when there is none.
    const std::string& MapImgFile() const noexcept { return FMapImgName; }
    /// Loads a JPEG (.jpg, .jpeg) or BMP (.bmp) file, after OnMapImageRequest
    /// had the chance to change the name. A file whose name differs only in
    /// the case of its letters counts as found. A missing file drops the image name
    /// and size (the bitmap keeps its content); another extension loads
    /// nothing but keeps the new name. Resets the view to the top left and
    /// repaints. Throws ENRVGeoMapError for an image above MaxMapImgPixels:
    /// name, size and view keep their old values; a BMP is then held by the
    /// bitmap, a JPEG is refused from its header before it is decoded (the
    /// bitmap keeps its picture). Throws the platform's file and image errors
    /// for unreadable files.
    void SetMapImgName(const std::string& Value);
    /// The map image at full resolution.
    const TBitmap& MapBitmap() const noexcept { return *GrafBmp; }
    /// Takes a copy of Value as the map image, named "$unknown$"; the same
    /// size limit and error as SetMapImgName.
    void SetMapBitMap(const TBitmap& Value);

    // --- Calibration data and points ----------------------------------------

    TCalibModel CalibModel() const noexcept { return FCalibModel; }
    /// Selects the model and recalculates (which repaints).
    void SetCalibModel(TCalibModel Value);
    /// The calibration record. Writing it does not recalculate: call
    /// RecalcCalibration afterwards. Counts outside the record's capacities
    /// are clamped on writing.
    const TCalibData& CalibData() const noexcept { return FCalibData; }
    void SetCalibData(const TCalibData& Value);
    int32_t GetUTMZone() const noexcept { return FCalibData.UTMZone; }
    /// Stores a zone of 1..60 and ignores other values; no recalculation.
    void SetUTMZone(int32_t Value) noexcept;
    THemisphere GetUTMHemisphere() const noexcept {
        return FCalibData.UTMSouth ? hemiSouth : hemiNorth;
    }
    void SetUTMHemisphere(THemisphere Value) noexcept { FCalibData.UTMSouth = Value == hemiSouth; }

    /// Adds a pixel to the calibration line of that kind and value (created
    /// when missing), under cmParabolicIp only; recalculates in any case.
    /// False when 25 lines or 10 points on the line are already present.
    /// Throws ENRVGeoMapError under another model.
    bool AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                       int32_t PixPosY);
    /// Adds a latitude/longitude control point under cmBiquadraticPn,
    /// cmConicConformal, cmMillerCylindrical and cmEquiRect; refits and
    /// repaints. False (nothing refitted) when 200 quads are present. Throws
    /// ENRVGeoMapError under another model.
    bool AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY);
    /// Adds a UTM control point (metres) under cmUTM; Zone and Hemisphere must
    /// be the calibration's. Throws ENRVGeoMapError under another model or
    /// for another zone or hemisphere.
    bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                       int32_t PixPosX, int32_t PixPosY);
    /// Removes the point at exactly that pixel from that line (cmParabolicIp
    /// only, else ENRVGeoMapError); recalculates in any case.
    bool RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                          int32_t PixPosY);
    /// Removes the calibration point or quad nearest to the pixel and
    /// remembers it for RestoreLastDeletedCalPoint; recalculates in any case.
    /// False when there was nothing to remove.
    bool RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY);
    /// Adds back the point removed last by the nearest-point removal (once).
    void RestoreLastDeletedCalPoint();
    /// Empties lines and quads, corners and resolution, unsets the UTM zone,
    /// resets the affine and biquadratic parameters and repaints. Model, map
    /// name and caption stay; nothing is recalculated.
    void ClearCalibData();
    /// Refits the current model, recomputes corners and resolution, repaints.
    void RecalcCalibration();
    /// Recomputes Corners (from the image's corner pixels) and Resolution
    /// (metres per pixel along the middle row; 0 without an image).
    void CalcExtentsAndResolution();
    /// Residual standard deviations, in pixels, of the quads' pixels about the
    /// pixels the calibration gives for their positions (x and y separately).
    /// 0 under cmParabolicIp and cmUndefined.
    void CalibQuality(double& QualX, double& QualY) const;
    /// PositionInMap with the calibration's corners.
    bool IsPositionWithinMap(double Latit, double Longit) const noexcept;

    // --- Conversions (allocate nothing, change nothing) ----------------------

    /// Latitude of a map-image pixel; valid is false (result 0) when the
    /// calibration cannot convert.
    double CalcLatitude(int32_t x, int32_t y, bool& valid) const noexcept;
    double CalcLatitude(const TPoint& APoint, bool& valid) const noexcept {
        return CalcLatitude(APoint.X, APoint.Y, valid);
    }
    /// Longitude of a map-image pixel; as CalcLatitude.
    double CalcLongitude(int32_t x, int32_t y, bool& valid) const noexcept;
    double CalcLongitude(const TPoint& APoint, bool& valid) const noexcept {
        return CalcLongitude(APoint.X, APoint.Y, valid);
    }
    /// Map-image pixel of a position, rounded (halves to even). False when
    /// the calibration cannot convert; x and y are then unchanged or 0 as the
    /// model's rules say.
    bool CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const noexcept;
    /// Pixel of a UTM grid position of the calibration's zone; false with
    /// (0, 0) under any model but cmUTM.
    bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x, int32_t& y) const noexcept;
    /// Image row where the line of constant northing crosses column x (0 when
    /// the calibration cannot tell). Does not look at the model.
    int32_t CalcUTMyFromNorthingX(double Northing, int32_t x) const noexcept;
    /// Image column where the line of constant easting crosses row y (0 when
    /// the calibration cannot tell). Does not look at the model.
    int32_t CalcUTMxFromEastingY(double Easting, int32_t y) const noexcept;

    /// Rebuilds the graticule matrix from the calibration lines; true when it
    /// holds at least two usable meridians and two usable parallels.
    bool RecalcGratMat();
    void CalcBiquadraticCalibration();
    void CalcEquiRectCalibration();
    void CalcMillerCylCalibration();
    void CalcConicCalibration();

    // --- Calibration files ---------------------------------------------------

    /// Name of the calibration file last loaded through SetCalDatName.
    const std::string& CalibDataFile() const noexcept { return FCalDatName; }
    /// Loads the first calibration section of an existing file; for a missing
    /// file drops the map image name and size instead. Repaints.
    void SetCalDatName(const std::string& Value);
    /// Writes the calibration as a section into an open text file, after
    /// recomputing corners and resolution and taking the map name from
    /// MapImgFile.
    void WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID);
    /// Creates or overwrites FileName with one section. Throws EInOutError.
    void SaveCalDataAsXML(const std::string& FileName, const std::string& DataID);
    /// Writes one section at the stream's position.
    void SaveCalDataAsXML(TStream& OutStream, const std::string& DataID);
    /// Reads the section DataID ('' for the first) from the file's position.
    /// False when no such section exists; otherwise the result of
    /// RecalcGratMat (true only for a usable parabolic calibration). Throws
    /// ENRVGeoMapError for malformed calibration lines or point counts.
    bool ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& DataID);
    /// As ReadCalDataFromOpenXMLFile from a named file; false when it cannot
    /// be opened.
    bool LoadCalDataFromXML(const std::string& FName, const std::string& DataID);
    /// As ReadCalDataFromOpenXMLFile from the stream's position; false for nullptr.
    bool LoadCalDataFromXML(TMemoryStream* InStream, const std::string& DataID);

    // --- View ----------------------------------------------------------------

    /// Control pixels per map-image pixel.
    double Magnification() const noexcept { return FMagnify; }
    /// Sets the magnification and repaints; TopLeft stays. Values that are
    /// not finite and positive are ignored.
    void SetMagnification(double Value);
    /// Map-image pixel at the control's top-left corner.
    const TPoint& TopLeft() const noexcept { return FTopLeft; }
    /// Sets the top-left pixel (not confined) and repaints.
    void SetTopLeft(const TPoint& APoint);
    bool ConfinePanToMapImage() const noexcept { return FConfinePan; }
    /// Stores; switching on confines the view at once (no repaint).
    void SetConfinePan(bool Value);
    TPoint ControlToMapImage(const TPoint& APoint) const noexcept;
    TPoint MapImageToControl(const TPoint& APoint) const noexcept;
    /// Fits the whole image into the control and shows it from the top left.
    /// Does nothing while no image is loaded.
    void ZoomFitPage();
    /// Keeps the view inside the image where the image is large enough; no repaint.
    void PanMapToFillWindow();
    /// Centres a map-image pixel (confined to the image) and repaints.
    void BringMapPixelToCenter(const TPoint& APoint);
    /// Centres a geographic position; nothing happens when the calibration
    /// cannot convert it.
    void BringLocationToCenter(double Latitude, double Longitude);
    /// Records the current view in the 16-entry zoom history.
    void ZoomStateOnStack();
    /// Empties the zoom history, then records the current view.
    void ClearZoomHistory();
    /// Returns to the recorded view Index (0 the latest, -15 the oldest);
    /// nothing happens outside that range or for an empty entry.
    void ZoomHistory(int32_t Index);
    /// The recorded view StackIx (-15..0); an empty entry outside that range.
    TgmZoomStackEntry GetZoomStackEntry(int32_t StackIx) const noexcept;
    /// Calls OnZoomPan when it is set.
    void DoZoomPanEvent();

    // --- Events ----------------------------------------------------------------

    TProgressEvent OnDataLoading;
    TRenderEvent OnBeforeRenderData;
    TRenderEvent OnDataRendered;
    TDrawLandMarkEvent OnDrawLandmark;
    TMapImgRequestEvent OnMapImageRequest;
    TLandMarkActionEvent OnLandMarkAction;
    TZoomPanEvent OnZoomPan;
    TOnRubberBandActionEvent OnBeginRubberBand;
    TOnRubberBandActionEvent OnContinueRubberBand;
    TOnRubberBandActionEvent OnEndRubberBand;
    TSelectRectEvent OnSelectRect;

protected:
    void Paint() override;

private:
    /// Reads the tags of a calibration section into a record, with the
    /// prefix of its error messages.
    using TCalBodyReader = std::function<void(TCalibData&, const std::string&)>;
    /// The part of reading a section that follows a matching header: clear,
    /// read the body, rebuild the graticule matrix, load the image, fit.
    bool ReadCalSectionBody(const TCalBodyReader& ReadBody);
    /// The model fit of the recalculation sequence, for the current model.
    void FitCalibModel();
    /// "Component \"<Name>\": " + Text, the form of every error message.
    std::string ComponentMessage(const std::string& Text) const;
    /// Copies the image into GrafBmp after the size check, then takes over
    /// its size (shared by SetMapImgName and SetMapBitMap).
    void AdoptMapImage(const std::string& Name);
    /// Removes point Pt of line Ln (last point into its slot; an emptied line
    /// is replaced by the last line).
    void RemoveLinePoint(int32_t Ln, int32_t Pt);

    // The bitmaps exist from the start, so that nothing the base class does
    // while the constructor runs can meet a missing one.
    std::unique_ptr<TBitmap> AuxBmp = std::make_unique<TBitmap>();
    std::unique_ptr<TBitmap> FImgCache = std::make_unique<TBitmap>();
    double FCacheMag = 0.0;
    bool FCacheAA = false;
    double FCacheMagLimit = 0.0;
    int32_t FNumLandMarks = 0;
    std::vector<TLandMark> FLandMarks;
    TLandMark FDefaultLM{};
    TColor FColorBakGnd = 0;
    TFrameStyle FFrameStyle = frsNone;
    TColor FFrameColor = 0;
    TColor FColorGratLine = 0;
    TColor FColorGratPoints = 0;
    TColor FColBlackLine = 0;
    TColor FColGrayLine = 0;
    TColor FColWhiteLine = 0;
    std::string FEmptyMsg;
    bool FLButtonWasDown = false;
    std::array<bool, 256> FLMClassVisible{};
    int32_t FLMRandSampleLimit = 0;
    std::string FMapImgName;
    int32_t FMapImgWidth = 0;
    int32_t FMapImgHeight = 0;
    double FMagnify = 0.0;
    TZoomState FZoomState = zsIdle;
    TMouseBoxState FMouseBoxState = mbsIdle;
    int32_t FMouseBoxX1 = 0;
    int32_t FMouseBoxX2 = 0;
    int32_t FMouseBoxY1 = 0;
    int32_t FMouseBoxY2 = 0;
    std::vector<TColoredPoint> FMTrace;
    int32_t FNumMTrace = 0;
    TColor FColorMTrace = 0;
    bool FMTraceInvert = false;
    int32_t FWindOldCornerX = 0;
    int32_t FWindOldCornerY = 0;
    int32_t FWindAnchorX = 0;
    int32_t FWindAnchorY = 0;
    TShowGrat FShowGrat = sgNone;
    TPoint FTopLeft{};
    TCalibModel FCalibModel = cmUndefined;
    TCalQuad FBiQuadOops{};
    TCalibLine FParaIpOops{};
    bool FRestoreBiQuadOK = false;
    bool FRestoreParaIpOK = false;
    bool FSuppressPaint = false;
    bool FConfinePan = false;
    TMouseActMode FMouseAction = maNone;
    bool FRubberBandOn = false;
    bool FSelectRectOn = false;
    int32_t FRubberBAnchorX = 0;
    int32_t FRubberBAnchorY = 0;
    int32_t FRubberBandOldX = 0;
    int32_t FRubberBandOldY = 0;
    bool FAntiAlias = false;
    double FGratLineDist = 0.0;
    int32_t FUTMGridDist = 0;
    TCalibData FCalibData{};
    TMatrix FGratMat;
    TEquRectPars FEquRectSPPL{};
    TEquRectPars FEquRectPLSP{};
    TBiquadPars FCalParsPLSP{};
    TBiquadPars FCalParsSPPL{};
    TMillerPars FMillercylPar{};
    TConicPars FConicPars{};
    int32_t FHighLM = 0;
    TColor FHighLMColFG = 0;
    TColor FHighLMColBG = 0;
    bool FHighLMTrans = false;
    int32_t FTopLeftXAnchor = 0;
    int32_t FTopLeftYAnchor = 0;
    TArray1<TgmZoomStackEntry, 16> FZoomStack{};
    int32_t FZStackPoi = 1;
    std::string FCalDatName;
    int32_t MouseAnchorX = 0;
    int32_t MouseAnchorY = 0;
    int32_t FLastMClickPosX = 0;
    int32_t FLastMClickPosY = 0;
    int32_t FLastMMousePosX = 0;
    int32_t FLastMMousePosY = 0;
    std::unique_ptr<TBitmap> GrafBmp = std::make_unique<TBitmap>();
};

} // namespace cartaris
