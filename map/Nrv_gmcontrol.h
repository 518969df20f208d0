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
#include "Plt_export.h"
#include "Plt_graphics.h"
#include "Plt_rtl.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

class TMemoryStream;
class TStream;
class TTextFile;

/// Is (Lat, Long) strictly inside the quadrilateral of the four corners,
/// taken as plane coordinates in TCorners order? A position on an edge, or on
/// the line through the first and last corner, is outside; so is every
/// position when all corners coincide.
CARTARIS_API bool PositionInMap(double Lat, double Long, const TCornerArray& Corners) noexcept;

/// A landmark's time stamp as landmark files hold it: "yyyymmddHHMMSS", to
/// the nearest second; '' for a time that is not finite or lies outside the
/// years 1 to 9999. Before 1899-12-30 the fraction counts backwards, as in
/// TDateTime (-1.25 is 1899-12-29 06:00).
CARTARIS_API std::string FormatLandMarkTime(TDateTime Time);

// --- Rendering: landmark captions --------------------------------------------

/// Where TextOut must put a caption's text so that its anchor, the control
/// pixel APoint moved by (Caption.dx, Caption.dy), sits as the alignments
/// ask: left, centre or right of the text (HAlignment) and its top, middle
/// or bottom (VAlignment), for text turned Caption.Direction degrees
/// counter-clockwise about its origin. TextWidth and TextHeight are the
/// unturned text's size in pixels; the shifts are their halves, rounded
/// down. False, with Origin unchanged, for a VAlignment outside
/// vaTop..vaBottom or an origin outside the int32 range.
CARTARIS_API bool CaptionTextOrigin(const TPoint& APoint, const TLMTextProperties& Caption,
                                    int32_t TextWidth, int32_t TextHeight, TPoint& Origin) noexcept;

/// Writes a landmark's caption for the landmark at control pixel APoint:
/// the font (name, size, styles, colour, rotation) and brush (background
/// colour, clear when Transparent) come from Caption and stay on the canvas.
/// An empty text or an origin CaptionTextOrigin refuses writes nothing.
CARTARIS_API void DrawLandMarkCaption(TCanvas& Canvas, const TPoint& APoint,
                                      const TLMTextProperties& Caption);

/// The calibrated map control.
class CARTARIS_API TGeoMap : public TCustomControl {
public:
    /// A 500 x 400 control without image or calibration (model cmUndefined),
    /// magnification 1, panning with the mouse, one zoom-history entry
    /// (0, 0, 1.0). Throws ENRVGeoMapError when the landmark array cannot be
    /// allocated.
    explicit TGeoMap(TComponent* AOwner);
    ~TGeoMap() override;

    /// Copies image, calibration, view, landmarks, mouse state and options
    /// from another TGeoMap; events, the mouse trace and the control's
    /// placement are not copied, and nothing is repainted. Other sources go
    /// to the base. Throws ENRVGeoMapError when memory runs out, leaving this
    /// control as it was.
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

    bool GetAllowPan() const noexcept { return FMouse.FMouseAction == maPan; }
    /// maPan for true, maNone for false; no repaint.
    void SetAllowPan(bool Value) noexcept;
    bool AntiAlias() const noexcept { return FDrawing.FAntiAlias; }
    void SetAntiAlias(bool Value);
    double CacheMagLimit() const noexcept { return FImage.FCacheMagLimit; }
    TColor ColorBackGnd() const noexcept { return FDrawing.FColorBakGnd; }
    void SetColorBakGnd(TColor Value);
    TColor ColorGraticule() const noexcept { return FDrawing.FColorGratLine; }
    void SetColorGratLine(TColor Value);
    TColor ColorCalibPoints() const noexcept { return FDrawing.FColorGratPoints; }
    void SetColorGratPoints(TColor Value);
    TColor ColorFrame() const noexcept { return FDrawing.FFrameColor; }
    void SetColorFrame(TColor Value);
    const std::string& EmptyMsg() const noexcept { return FDrawing.FEmptyMsg; }
    void SetEmptyMsg(const std::string& Value);
    TFrameStyle FrameStyle() const noexcept { return FDrawing.FFrameStyle; }
    /// Repaints only when the style changes.
    void SetFrameStyle(TFrameStyle Value);
    double GratLineDist() const noexcept { return FDrawing.FGratLineDist; }
    /// Graticule spacing in degrees, clamped to 0..60 (0: automatic).
    void SetGratLineDist(double Value);
    int32_t UTMGridDist() const noexcept { return FDrawing.FUTMGridDist; }
    /// UTM grid spacing in metres, clamped to 0..10000000 (0: automatic).
    void SetUTMGridDist(int32_t Value);
    TShowGrat ShowGraticule() const noexcept { return FDrawing.FShowGrat; }
    /// Repaints only when the value changes.
    void SetShowGrat(TShowGrat Value);
    TMouseActMode MouseAction() const noexcept { return FMouse.FMouseAction; }
    void SetMouseAction(TMouseActMode Value) noexcept { FMouse.FMouseAction = Value; }
    TColor MouseTraceColor() const noexcept { return FTrace.FColorMTrace; }
    void SetMouseTraceColor(TColor Value) noexcept { FTrace.FColorMTrace = Value; }
    bool MouseTraceInvert() const noexcept { return FTrace.FMTraceInvert; }
    void SetMouseTraceInvert(bool Value) noexcept { FTrace.FMTraceInvert = Value; }
    bool SuppressPaint() const noexcept { return FDrawing.FSuppressPaint; }
    /// Repaints when painting is switched back on.
    void SetSuppressPaint(bool Value);
    /// Caption of the calibration; no repaint.
    const std::string& GetMapCaption() const noexcept { return FCalib.FCalibData.Caption; }
    void SetMapCaption(const std::string& Value);
    /// Visibility of landmark class Index.
    bool GetClassVisibility(uint8_t Index) const noexcept { return FMarks.FLMClassVisible[Index]; }
    void SetClassVisibility(uint8_t Index, bool Value);
    const TLandMark& LandMarkDefault() const noexcept { return FMarks.FDefaultLM; }
    void SetLandMarkDefault(const TLandMark& Value) { FMarks.FDefaultLM = Value; }

    int32_t MapImgWidth() const noexcept { return FImage.FMapImgWidth; }
    int32_t MapImgHeight() const noexcept { return FImage.FMapImgHeight; }
    int32_t NumLandMarks() const noexcept { return FMarks.FNumLandMarks; }
    int32_t NumMTracePoints() const noexcept { return FTrace.FNumMTrace; }
    TZoomState ZoomState() const noexcept { return FMouse.FZoomState; }

    // --- Map image ---------------------------------------------------------

    /// Largest accepted map image, in pixels (width x height).
    static constexpr int64_t MaxMapImgPixels = 3000000;

    /// File name of the map image as the host gave it; "$unknown$" for an
    /// image set from memory, '' when there is none.
    const std::string& MapImgFile() const noexcept { return FImage.FMapImgName; }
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
    /// Whether SetMapImgName loads a file of this name, judged by its
    /// extension in any case: .jpg and .jpeg (JPEG) and .bmp (BMP).
    static bool CanLoadMapImg(const std::string& FileName);
    /// The map image at full resolution.
    const TBitmap& MapBitmap() const noexcept { return *FImage.GrafBmp; }
    /// Takes a copy of Value as the map image, named "$unknown$"; the same
    /// size limit and error as SetMapImgName.
    void SetMapBitMap(const TBitmap& Value);

    // --- Map images: saving, renaming, generated maps (Nrv_gmimages.cpp) ----
    //
    // Every file is written whole to a new file in its folder that is then
    // renamed over the old one, so a failure leaves the old file as it was.
    // A generated map shows the box LatLow..LatHigh, LongLow..LongHigh
    // linearly on the pixels (30, 30)..(Wid - 30, Hgt - 30), north up:
    //   x = 30 + (Long - LongLow) / (LongHigh - LongLow) * (Wid - 60)
    //   y = Hgt - 30 - (Lat - LatLow) / (LatHigh - LatLow) * (Hgt - 60)
    // Before anything is drawn the box is corrected: swapped edges are put in
    // order, a step that is not positive and finite, or that would draw more
    // lines than the image has rows (parallels) or columns (meridians),
    // becomes 1 degree, and sizes below 100 become 100. A box that is empty
    // or not finite, or a size above MaxMapImgPixels, throws ENRVGeoMapError
    // before anything is drawn or written.

    /// Identifier of the calibration section CreateAndLoadEmptyMap writes.
    static constexpr const char* GeneratedMapDataID = "NRV_geomap_caldata";

    /// Writes the calibration as the only section DataID of
    /// StripExtension(FileName) + ".xml" and the map image as a JPEG beside
    /// it; MapImgFile becomes the bare image name (file name + ".jpg", no
    /// folder), which the section names. Both files are made in memory
    /// first; on a failure the platform's error propagates and MapImgFile
    /// keeps its old value.
    void SaveMap(const std::string& FileName, const std::string& DataID);
    /// Renames the image file MapImgFile to Name reduced to the characters of
    /// short file names, without folder and extension, in the old folder and
    /// with the old extension. False, with nothing changed, when there is no
    /// such file, when nothing of Name is left, and when the rename fails
    /// (a file of the new name is never replaced); true when the file already
    /// has that name. The calibration's map name follows at the next save.
    bool RenameMapImg(const std::string& Name);
    /// Writes a generated map of the box, Wid x Hgt pixels at 4 bits per
    /// pixel, as StripExtension(FName) + ".bmp": the frame, a dotted frame 4
    /// pixels outside it, dashed silver parallels every dLat and meridians
    /// every dLong degrees labelled on both sides, then what OnDrawMapData
    /// draws (called with the corrected box and size). Beside it goes
    /// StripExtension(FName) + ".xml", a biquadratic calibration of nine
    /// points (the box's corners, edge midpoints and centre) under the
    /// identifier GeneratedMapDataID, which is then loaded with its image.
    void CreateAndLoadEmptyMap(const std::string& FName, double LatLow, double LongLow,
                               double LatHigh, double LongHigh, double dLat, double dLong,
                               int32_t Wid, int32_t Hgt, const TOnDrawMapDataEvent& OnDrawMapData);
    /// Makes a 24-bit generated map the map image ("$unknown$"), with frame
    /// and graticule only when ShowGrid (without it the box fills the whole
    /// image), and calibrates it equirectangularly on nine points; corners
    /// and resolution are recomputed from the fit. OnDrawMapData is called
    /// either way.
    void CreateEmptyMapInMemory(double LatLow, double LongLow, double LatHigh, double LongHigh,
                                double dLat, double dLong, int32_t Wid, int32_t Hgt, bool ShowGrid,
                                const TOnDrawMapDataEvent& OnDrawMapData);

    // --- Calibration data and points ----------------------------------------

    TCalibModel CalibModel() const noexcept { return FCalib.FCalibModel; }
    /// Selects the model and recalculates (which repaints).
    void SetCalibModel(TCalibModel Value);
    /// The calibration record. Writing it does not recalculate: call
    /// RecalcCalibration afterwards. Counts outside the record's capacities
    /// are clamped on writing.
    const TCalibData& CalibData() const noexcept { return FCalib.FCalibData; }
    void SetCalibData(const TCalibData& Value);
    int32_t GetUTMZone() const noexcept { return FCalib.FCalibData.UTMZone; }
    /// Stores a zone of 1..60 and ignores other values; no recalculation.
    void SetUTMZone(int32_t Value) noexcept;
    THemisphere GetUTMHemisphere() const noexcept {
        return FCalib.FCalibData.UTMSouth ? hemiSouth : hemiNorth;
    }
    void SetUTMHemisphere(THemisphere Value) noexcept {
        FCalib.FCalibData.UTMSouth = Value == hemiSouth;
    }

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
    [[nodiscard]] bool CalcPixelCoords(double Lat, double Long, int32_t& x,
                                       int32_t& y) const noexcept;
    /// Pixel of a UTM grid position of the calibration's zone; false with
    /// (0, 0) under any model but cmUTM.
    [[nodiscard]] bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x,
                                          int32_t& y) const noexcept;
    /// The continuous pixel of a position: CalcPixelCoords without rounding
    /// (an addition beside the integer conversion, for residuals and for
    /// placing things finer than a pixel). False, with x and y unchanged,
    /// wherever CalcPixelCoords is false.
    [[nodiscard]] bool CalcSubPixelCoords(double Lat, double Long, double& x,
                                          double& y) const noexcept;
    /// CalcPixelCoordsUTM without rounding; false with (0, 0) under any model
    /// but cmUTM and when the pixel would not be finite.
    [[nodiscard]] bool CalcSubPixelCoordsUTM(double Northing, double Easting, double& x,
                                             double& y) const noexcept;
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

    // --- Graticule layer (Nrv_gmgraticule.cpp) ------------------------------

    /// Draws the graticule layer onto Canvas in control pixels, as the
    /// composition does: graticule lines, the UTM grid and calibration-point
    /// markers, as ShowGraticule selects them for the calibration model. A
    /// quad model with too few points for its fit (biquadratic 6, the others
    /// 3) and cmUndefined draw nothing. Positions the calibration cannot
    /// place break a line instead of being joined to it, and a family of
    /// lines denser than MaxGratLines is left out. ViewWidth and ViewHeight
    /// are the extent of the picture in control pixels (an export can be
    /// larger than the control); the first form takes the control's size.
    void DrawGraticuleLayer(TCanvas& Canvas) const {
        DrawGraticuleLayer(Canvas, Width(), Height());
    }
    void DrawGraticuleLayer(TCanvas& Canvas, int32_t ViewWidth, int32_t ViewHeight) const;

    // --- Calibration files ---------------------------------------------------

    /// Name of the calibration file last loaded through SetCalDatName.
    const std::string& CalibDataFile() const noexcept { return FCalib.FCalDatName; }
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
    /// Writes the calibration as section DataID into FileName, replacing the
    /// section of that identifier or appending one and keeping the rest of
    /// the file byte for byte (WriteRawCalDataIntoXMLFile); corners,
    /// resolution and map name as SaveCalDataAsXML. Throws EInOutError.
    void SaveCalDataIntoXML(const std::string& FileName, const std::string& DataID);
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
    double Magnification() const noexcept { return FView.FMagnify; }
    /// Sets the magnification and repaints; TopLeft stays. Values that are
    /// not finite and positive are ignored.
    void SetMagnification(double Value);
    /// Map-image pixel at the control's top-left corner.
    const TPoint& TopLeft() const noexcept { return FView.FTopLeft; }
    /// Sets the top-left pixel (not confined) and repaints.
    void SetTopLeft(const TPoint& APoint);
    bool ConfinePanToMapImage() const noexcept { return FView.FConfinePan; }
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
    /// Number of views the zoom history keeps.
    static constexpr int32_t ZoomRingSize = 16;
    /// Records the current view in the zoom history.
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

    // --- Landmarks (Nrv_gmlandmarks.cpp, files: Nrv_gmlmfile.cpp) ------------
    //
    // Landmarks are numbered 1..NumLandMarks. Distances are squared distances
    // in degrees, (Latitude - Lat)^2 + (Longitude - Long)^2. A ClassFlag of
    // type int32_t selects the class 0..255, any other value all classes.
    // Every addition and every single removal is first offered to
    // OnLandMarkAction, which may veto it; the handler must not change the
    // list itself (a change from inside it throws ENRVGeoMapError and leaves
    // the list alone). A removal on a non-empty list first sets
    // HighLightLandMark to 0 and repaints at the end. The storage grows in
    // blocks of 1000 landmarks; out of memory throws ENRVGeoMapError
    // "Component \"<Name>\": insufficient memory" with the list unchanged.

    /// Adds a landmark at (Lat, Long) with Altitude; every other field from
    /// LandMarkDefault. Repaints unless vetoed.
    void AddLandMark(double Lat, double Long, double Altitude);
    /// As above, with an identifier (UTF-8, cut to 15 characters) and a time.
    void AddLandMark(double Lat, double Long, double Altitude, std::string_view Identifier,
                     TDateTime Time);
    /// As the first, with the caption's text (UTF-8, converted to
    /// Windows-1252 and cut to 80 characters), size and colour.
    void AddLandMark(double Lat, double Long, double Altitude, std::string_view CaptionText,
                     int32_t CaptionSize, TColor CaptionColor);
    /// Identifier, time and caption text, size and colour together.
    void AddLandMark(double Lat, double Long, double Altitude, std::string_view Identifier,
                     TDateTime Time, std::string_view CaptionText, int32_t CaptionSize,
                     TColor CaptionColor);
    /// Every field but the caption, which comes from LandMarkDefault.
    void AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element,
                     uint8_t ClassFlag, std::string_view Identifier, TDateTime Time, int32_t Tag,
                     TColor ColorFG, TColor ColorBG, int32_t Size, bool Transparent,
                     int32_t Direction, int32_t Length);

    /// Removes every landmark of the class with a distance below Radius^2
    /// whose removal the host allows; returns the number removed. The kept
    /// landmarks fill the gaps from the end, so their order changes.
    int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius);
    /// Removes every allowed landmark of the class strictly inside Rect
    /// (Left/Right: west/east longitude, Top/Bottom: north/south latitude);
    /// returns the number removed.
    int32_t RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag);
    /// Removes the landmark of the class nearest to (Lat, Long), as
    /// FindLandMark finds it, if the host allows; the last landmark takes its
    /// place. Returns the index it had, 0 when nothing was removed.
    int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag);
    /// Removes landmark LmIndex if it exists and the host allows; the last
    /// landmark takes its place. Returns LmIndex when removed, else 0.
    int32_t RemoveLandMark(int32_t LmIndex);
    /// Removes the last landmark if the host allows; repaints in any case.
    void RemoveLastLandMark();
    /// Removes every allowed landmark of exactly class ClassFlag, as the
    /// removal by radius does; repaints in any case.
    void RemoveAllLandMarks(uint8_t ClassFlag);
    /// Empties the list without asking the host; HighLightLandMark stays.
    /// Repaints. Never throws.
    void RemoveAllLandMarks();

    /// Index of the landmark of the class nearest to (Lat, Long) with a
    /// distance below 1e10, the lowest index among equals; 0 when there is
    /// none. Allocates nothing.
    int32_t FindLandMark(double Lat, double Long, int32_t ClassFlag) const noexcept;

    /// A copy of landmark i; for i outside 1..NumLandMarks an empty landmark
    /// (TLandMark{}: every number 0, every text empty).
    TLandMark GetLandMarkData(int32_t i) const;
    /// Replaces landmark i and repaints; does nothing for i outside
    /// 1..NumLandMarks. No event.
    void SetLandMarkData(int32_t i, const TLandMark& LandMark);

    /// Reads the landmark set DataID (compared without regard to ASCII case
    /// and to blanks around the file's id; '' takes the first set) from the
    /// file's position. The header is the first line holding "<gmlandmarks"
    /// and "korvellum" with that id; every landmark tag after it, up to
    /// "</geomap>" or the end of the file, becomes a landmark, also those of
    /// further sets. On success the list is replaced and the result is true;
    /// without such a header the result is false and the list stays. No
    /// events, no repaint, HighLightLandMark unchanged. The file's own
    /// errors (EInOutError) and running out of memory leave the list as it
    /// was. Attribute values decode the entities the writer produces.
    bool ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& DataID);
    /// Opens FName and reads the set DataID from it, then repaints; false
    /// (list unchanged, no repaint) when the file cannot be opened.
    bool LoadLandMarks(const std::string& FName, const std::string& DataID);
    /// Writes all landmarks as the set DataID into F, open for writing; the
    /// file stays open. With WriteHeader the XML declaration comes first; a
    /// comment line introduces the set either way, so several sets (and
    /// calibration sections) can follow one another in one file, the first
    /// written with WriteHeader. Throws EInOutError when F cannot be written.
    void WriteLandMarksToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID);
    /// Creates or replaces FileName with one set (XML declaration included).
    /// The text goes to a new file in the same folder that is then renamed
    /// over FileName, so it holds the old or the new content whatever
    /// happens; through a symbolic link the file it points to is replaced.
    /// Throws EInOutError.
    void SaveLandmarks(const std::string& FileName, const std::string& DataID);

    // --- Rendering (Nrv_gmrender.cpp) -----------------------------------------

    /// Composes the whole view into the off-screen bitmap: background, map
    /// image, OnBeforeRenderData, graticule, landmarks, OnDataRendered, the
    /// highlighted landmark, mouse trace and frame. Without a map image name
    /// (or while designing) the background shows EmptyMsg in ColorFrame
    /// instead of the map layers; for an invisible control only the trace
    /// and the frame are drawn. Paint composes the same straight into the
    /// control's picture; CopyToClipboard copies from this bitmap.
    void ConstructInternalMapImg();
    /// Draws the recorded mouse trace onto Bitmap, in control pixels: a line
    /// from each point to the next unless the first ends a stroke, XOR for
    /// points marked inverted. Pen colour, width, style and brush style are
    /// restored afterwards.
    void DrawMouseTrace(TBitmap& Bitmap);
    /// Forgets the recorded mouse trace and repaints.
    void ClearMouseTrace();
    /// Puts the view on the clipboard: Width x Height, composed afresh into
    /// the off-screen bitmap (ConstructInternalMapImg, so without what the
    /// mouse has drawn on the control since; the control is not repainted),
    /// but for a black outline one pixel inside the edge and an outermost
    /// ring left white.
    void CopyToClipboard();
    /// Trace point Idx (1..NumMTracePoints) with X the longitude and Y the
    /// latitude in degrees of its pixel; Flags cpInvalid (position without
    /// meaning) for another Idx or a pixel the calibration cannot convert.
    TColoredPoint GetMTracePoint(int32_t Idx) const noexcept;
    /// Limit below which the scaled map image is cached, clamped to 0..2/3
    /// (NaN is ignored). Repaints while the magnification is below 2/3.
    void SetCacheMagLimit(double Value);
    /// Number of visible landmarks above which landmarks are thinned out at
    /// random, so that about this many are drawn.
    int32_t LMRandomDisplayThreshold() const noexcept { return FMarks.FLMRandSampleLimit; }
    /// Accepts values above 1000 and repaints on a change; others are ignored.
    void SetRandSampleLimit(int32_t Value);
    /// 1-based index of the highlighted landmark; 0: none.
    int32_t HighLightLandMark() const noexcept { return FMarks.FHighLM; }
    /// Indices outside 0..NumLandMarks become 0; repaints on a change.
    void SetHighLM(int32_t Value);
    /// Symbol colours and transparency of the highlighted landmark; repaints.
    void SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent);

    // --- Export and printing (Nrv_gmexport.cpp) ------------------------------
    //
    // Every export composes the map afresh for a view of its own (a top-left
    // map-image pixel, a magnification and a size in target pixels), with
    // the layers of the control's view: background, map image,
    // OnBeforeRenderData, graticule, landmarks, OnDataRendered, highlight and
    // mouse trace. The frame is left out: it belongs to the control on the
    // screen, not to the map. An export neither rebuilds nor changes the
    // control's scaled-image cache and does not repaint the control. Hooks
    // called during an export draw on the export's canvas, and meanwhile
    // TopLeft, Magnification and the conversions (MapImageToControl, ...)
    // are the export's; Width and Height stay the control's.
    //
    // Printing scale: Scale (an integer) is a percentage, printer pixels per
    // 100 map-image pixels (100: one map-image pixel per printer pixel;
    // 50 at 300 dpi: the map image printed as if at 150 dpi); ScaleF (a
    // real) is printer pixels per control pixel of the current view. An open
    // printer is Printer() between BeginDoc and EndDoc; the CopyToOpenPrinter
    // overloads throw EPrinter "Printer is not currently printing" outside a
    // job. Scales that are not positive and magnifications at which one
    // map-image pixel is larger than the page throw std::invalid_argument.

    /// Draws the map window of Width x Height pixels at magnification
    /// MagFact whose top-left corner is map-image pixel TopLeft into DestBmp
    /// with its top-left corner at (PosHoriz, PosVert); DestBmp grows to hold
    /// it. Parts of the window beyond the map image show the background.
    /// Throws std::invalid_argument for a size below 1, a negative position,
    /// a magnification that is not finite and positive or a picture beyond
    /// the int32 range.
    void CopyToBMP(TBitmap& DestBmp, const TPoint& TopLeft, double MagFact, int32_t PosHoriz,
                   int32_t PosVert, int32_t Width, int32_t Height);
    /// The size in printer pixels that MapWindow takes when printed at Scale
    /// percent: Rnd(side * Scale / 100), at least 1 for a non-empty window,
    /// 0 for an empty one. Throws std::invalid_argument for Scale < 1.
    static void CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width,
                                   int32_t& Height);
    /// Prints the current view, ScaleF printer pixels per control pixel (0 or
    /// less: as large as fits the page right and below of (x, y), keeping
    /// its proportions), with its top-left corner at page pixel (x, y). On
    /// return (x, y) is the pixel just beyond the picture's bottom-right
    /// corner, where a caller may go on.
    void CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF);
    /// Prints MapWindow at Scale percent with its top-left corner at page
    /// pixel (PosHoriz, PosVert); see CalcExtentsOfPrint for its size.
    void CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz,
                           int32_t PosVert);
    /// Prints the window from map-image pixel TopLeft at Scale percent as a
    /// picture of Width x Height printer pixels at (PosHoriz, PosVert).
    void CopyToOpenPrinter(const TPoint& TopLeft, int32_t Scale, int32_t PosHoriz, int32_t PosVert,
                           int32_t Width, int32_t Height);
    /// Prints a job of one page: the current view, ScaleF printer pixels per
    /// control pixel (0 or less: fitted to the page), centred on the page
    /// (cut at the page's edges when larger). A failure aborts the job
    /// (through the PDF printer: no file is written) and is thrown.
    void PrintIt(double ScaleF);
    /// Puts the whole map image at magnification 1 with its layers on the
    /// clipboard (MapImgWidth x MapImgHeight). Does nothing while no map
    /// image is loaded.
    void CopyEntireMapToClipboard();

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

    // --- Mouse interaction (Nrv_gmmouse.cpp) --------------------------------
    //
    // MouseAction chooses what dragging with the left button does: pan (also
    // horizontally or vertically only), rubber-band lines, a zoom window, a
    // continuous zoom drag, a selection rectangle or a recorded mouse trace.
    // Shapes that follow the mouse are XORed straight onto the control's
    // canvas, so drawing one twice removes it; a repaint wipes what is left.
    // The host's OnMouseDown and OnMouseMove fire after the control's own
    // handling, OnMouseUp before it. A rubber rectangle ends where the mouse
    // is released, held inside the control as the moves hold its corner.

    /// Range of the magnifications a zoom window or zoom drag sets: from 1/1024
    /// (a 3-megapixel image shrinks to a few pixels) to 1024 (one map-image
    /// pixel a square of 1024 control pixels). A zoom that would go beyond
    /// stops at the bound; a magnification already beyond it (set by the
    /// program) is not pulled back, only never pushed further out.
    static constexpr double MinMouseMagnification = 1.0 / 1024;
    static constexpr double MaxMouseMagnification = 1024.0;

    /// Map-image pixel of the last button press.
    int32_t LastClickPosX() const noexcept { return FMouse.FLastMClickPosX; }
    int32_t LastClickPosY() const noexcept { return FMouse.FLastMClickPosY; }
    /// Map-image pixel of the last mouse move.
    int32_t LastMousePosX() const noexcept { return FMouse.FLastMMousePosX; }
    int32_t LastMousePosY() const noexcept { return FMouse.FLastMMousePosY; }
    /// Latitude and longitude of the last press; 0 when the calibration
    /// cannot convert that pixel.
    double GetLastMClickLatitude() const noexcept;
    double GetLastMClickLongitude() const noexcept;

    /// Lets the user drag a rectangle and waits for it, running the
    /// application's message pump (Application().HandleMessage) meanwhile;
    /// MouseAction is maNone during the wait and restored afterwards. True
    /// when a press, drag and release made a box: (xLo, yLo)-(xHi, yHi) is
    /// it in control pixels, corners in order. False, with the four
    /// variables untouched, when the box is cancelled (right button,
    /// MouseBoxAbort) and whenever the wait cannot go on: the application is
    /// terminated or has no pump (headless: false at once), the control is
    /// hidden or loses its parent (its window closed), or another MouseBox
    /// is already waiting on this control. When a handler inside the pump
    /// destroys the control, the wait returns false without touching it.
    bool MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi);
    /// Cancels a waiting MouseBox (removing its rectangle from the canvas).
    void MouseBoxAbort();
    /// Calls OnSelectRect when it is set. Kind 1: (x1, y1) and (x2, y2) are
    /// longitude and latitude of the two corners; 0: their map-image pixels.
    void DoSelectRectEvent(int32_t Kind, double x1, double y1, double x2, double y2);

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    /// The magnification a mouse zoom to Wanted from Current sets.
    static double MouseMagnification(double Wanted, double Current) noexcept;
    /// XOR drawing in white with a clear brush (dotted or solid), the pen
    /// set back to copy and the brush to solid afterwards.
    void XorRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Dotted);
    void XorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    /// Moves the XORed rectangle from Anchor to the old corner so that it
    /// ends at (X, Y), which becomes the old corner.
    void MoveRubberRect(int32_t AnchorX, int32_t AnchorY, int32_t X, int32_t Y, bool Dotted);
    void PanTo(int32_t X, int32_t Y);
    void ZoomDragTo(int32_t X, int32_t Y);
    void RecordTracePoint(int32_t X, int32_t Y);
    void SelectRectUp(int32_t X, int32_t Y);
    void ZoomWindowUp(TMouseButton Button, int32_t X, int32_t Y);
    /// Expires when the control is destroyed: a MouseBox wait checks it
    /// after every message it lets through.
    std::shared_ptr<const bool> FAliveToken = std::make_shared<const bool>(true);

protected:
    /// Composes the view (as ConstructInternalMapImg does) into the control's
    /// picture in one go; nothing happens while SuppressPaint.
    void Paint() override;

private:
    /// Test access to the state groups; defined only by the tests.
    friend struct TGeoMapInspector;

    /// Reads the tags of a calibration section into a record, with the
    /// prefix of its error messages.
    using TCalBodyReader = std::function<void(TCalibData&, const std::string&)>;
    /// The part of reading a section that follows a matching header: clear,
    /// read the body, rebuild the graticule matrix, load the image, fit.
    bool ReadCalSectionBody(const TCalBodyReader& ReadBody);
    /// The model fit of the recalculation sequence, for the current model.
    void FitCalibModel();
    /// What every writer does first: current corners and resolution, and
    /// the map name from MapImgFile.
    void PrepareCalDataForWriting();
    /// "Component \"<Name>\": " + Text, the form of every error message.
    std::string ComponentMessage(const std::string& Text) const;
    /// Copies the image into GrafBmp after the size check, then takes over
    /// its size (shared by SetMapImgName and SetMapBitMap).
    void AdoptMapImage(const std::string& Name);
    /// Removes point Pt of line Ln (last point into its slot; an emptied line
    /// is replaced by the last line).
    void RemoveLinePoint(int32_t Ln, int32_t Pt);

    /// Test access to the landmark storage; defined only by the tests.
    friend struct TLandMarkInspector;

    /// Length of the landmark array for N landmarks: whole blocks of
    /// LandMarkBlock, at least one.
    static std::size_t LandMarkCapacity(int32_t N);
    /// Makes the array long enough for N landmarks (LandMarkCapacity(N),
    /// never shorter), reserving room geometrically underneath so that
    /// adding landmarks one by one costs amortised constant time. Throws
    /// "insufficient memory" with the array unchanged.
    void ReserveLandMarks(int32_t N);
    /// Sets the array back to one block and gives back the memory beyond it.
    void ResetLandMarkStorage() noexcept;
    /// Stores LM as landmark k (1-based, within the count), with its key.
    void PutLandMark(int32_t k, const TLandMark& LM);
    /// Exchanges landmarks j and k (1-based), with their keys.
    void SwapLandMarks(int32_t j, int32_t k) noexcept;
    /// Offers LM to OnLandMarkAction for Action; true when allowed.
    bool LandMarkActionAllowed(TLandMarkAction Action, const TLandMark& LM);
    /// Throws when called from inside OnLandMarkAction.
    void RequireLandMarksUnlocked() const;
    /// Offers LM for adding and appends it when allowed.
    void AppendLandMark(const TLandMark& LM);
    /// The removal of one landmark k (1-based): the last one takes its place.
    void DropLandMark(int32_t k) noexcept;
    /// Marks every landmark Selected accepts and the host allows, then
    /// closes the gaps; returns the number removed. Selected: (const TLandMark&) -> bool.
    template <class Pred> int32_t RemoveMarkedLandMarks(Pred Selected);
    /// What every removal but the parameterless RemoveAllLandMarks does first on a
    /// non-empty list.
    void BeginLandMarkRemoval() noexcept { FMarks.FHighLM = 0; }

    // Map images (Nrv_gmimages.cpp, Nrv_gmcontrol.cpp).
    /// The text of the error for a map image of W x H pixels; empty when the
    /// size is within MaxMapImgPixels.
    static std::string MapImageSizeError(int64_t W, int64_t H);

    // Composition passes (Nrv_gmrender.cpp), each drawing one layer onto
    // Target, the off-screen bitmap. The map layers run only while a map
    // image is shown, the empty message only while none is.
    /// The view a composition draws: map-image pixel TopLeft at the target's
    /// top-left corner, Magnify target pixels per map-image pixel, Width x
    /// Height target pixels. Own: the control's own view, which alone keeps
    /// the scaled-image cache and has a frame.
    struct TMapView {
        TPoint TopLeft;
        double Magnify;
        int32_t Width;
        int32_t Height;
        bool Own;
    };
    /// The control's own view.
    TMapView OwnView() const noexcept;
    /// Composes View onto Target, whose top-left corner is the view's.
    void ComposeMap(TBitmap& Target, const TMapView& View);
    bool ShowsEmptyMap() const noexcept;
    void PaintEmptyMap(TBitmap& Target, const TMapView& View);
    void PaintBackground(TBitmap& Target, const TMapView& View);
    void PaintMapImage(TBitmap& Target, const TMapView& View);
    void PaintBeforeRenderHook(TBitmap& Target, const TMapView& View);
    void PaintGraticule(TBitmap& Target, const TMapView& View);
    void PaintLandMarks(TBitmap& Target, const TMapView& View);
    void PaintDataRenderedHook(TBitmap& Target, const TMapView& View);
    void PaintHighlight(TBitmap& Target, const TMapView& View);
    void PaintMouseTrace(TBitmap& Target, const TMapView& View);
    void PaintFrame(TBitmap& Target, const TMapView& View);
    /// The fraction of the landmarks to draw: 1, or the threshold over the
    /// number of visible landmarks inside the view when there are more.
    double LandMarkSampleFraction(const TMapView& View) const noexcept;
    /// Offers landmark LM at view pixel P to OnDrawLandmark; true when the
    /// control is to draw it (not handled, strictly inside the view).
    bool OfferLandMark(TCanvas& Canvas, const TPoint& P, const TLandMark& LM, const TMapView& View);

    // --- State, grouped by topic; each field starts at its documented default.

    static constexpr int32_t LandMarkBlock = 1000;
    static constexpr int32_t MouseTraceCapacity = 5000;
    /// 2/3 as the control has always stored it: the double 0x3FE5555555555555.
    static constexpr double DefaultCacheMagLimit = 2.0 / 3.0;

    /// A bitmap held as a value, so that the image group copies and compares
    /// like the others: copies are deep, equality compares size, declared
    /// format and pixels, and a holder is never without its bitmap.
    class TBitmapValue {
    public:
        TBitmapValue() = default;
        explicit TBitmapValue(TPixelFormat Format) { FBitmap->SetPixelFormat(Format); }
        TBitmapValue(const TBitmapValue& Other) { FBitmap->Assign(*Other.FBitmap); }
        TBitmapValue& operator=(const TBitmapValue& Other) {
            if (this != &Other)
                FBitmap->Assign(*Other.FBitmap);
            return *this;
        }
        /// Exchanges the bitmaps: cannot fail, and leaves Other a bitmap.
        TBitmapValue& operator=(TBitmapValue&& Other) noexcept {
            FBitmap.swap(Other.FBitmap);
            return *this;
        }

        TBitmap& operator*() noexcept { return *FBitmap; }
        const TBitmap& operator*() const noexcept { return *FBitmap; }
        TBitmap* operator->() noexcept { return FBitmap.get(); }
        const TBitmap* operator->() const noexcept { return FBitmap.get(); }

        friend bool operator==(const TBitmapValue& A, const TBitmapValue& B) noexcept {
            const TBitmap& a = *A.FBitmap;
            const TBitmap& b = *B.FBitmap;
            if (a.Width() != b.Width() || a.Height() != b.Height() ||
                a.PixelFormat() != b.PixelFormat())
                return false;
            const std::size_t n = static_cast<std::size_t>(a.Width()) * a.Height();
            return n == 0 || std::equal(a.Bits(), a.Bits() + n, b.Bits());
        }

    private:
        std::unique_ptr<TBitmap> FBitmap = std::make_unique<TBitmap>();
    };

    /// Map image, its name and size, the composition bitmap and the scaled-image cache.
    struct TImageState {
        TBitmapValue GrafBmp;
        std::string FMapImgName;
        int32_t FMapImgWidth = 0;
        int32_t FMapImgHeight = 0;
        TBitmapValue AuxBmp{pf15bit};
        TBitmapValue FImgCache{pf15bit};
        double FCacheMag = 0.0; ///< 0: no usable cache
        bool FCacheAA = true;   ///< as AntiAlias
        double FCacheMagLimit = DefaultCacheMagLimit;
        friend bool operator==(const TImageState&, const TImageState&) = default;
    };

    /// Landmarks, their template, class visibility, display threshold and highlight.
    struct TLandMarkState {
        int32_t FNumLandMarks = 0;
        /// Landmark k at element k-1; the constructor gives it its first block.
        std::vector<TLandMark> FLandMarks;
        TLandMark FDefaultLM{.SymbolProps = {.Kind = lmCross,
                                             .Size = 7,
                                             .FGColor = 0xFF0000,
                                             .BGColor = 0xFFFFFF,
                                             .Transparent = false,
                                             .Direction = 0,
                                             .Length = 10},
                             .Caption = {.Size = 8,
                                         .FontName = "MS Sans Serif",
                                         .FGColor = 0x000000,
                                         .BGColor = 0xFFFFFF,
                                         .Transparent = true,
                                         .dx = 0,
                                         .dy = 8,
                                         .Direction = 0,
                                         .HAlignment = taCenter,
                                         .VAlignment = vaTop}};
        std::array<bool, 256> FLMClassVisible = [] {
            std::array<bool, 256> all{};
            all.fill(true);
            return all;
        }();
        int32_t FLMRandSampleLimit = 20000;
        int32_t FHighLM = 0; ///< 1-based; 0: none
        TColor FHighLMColFG = 0xFF0000;
        TColor FHighLMColBG = 0x00FFFF;
        bool FHighLMTrans = false;
        friend bool operator==(const TLandMarkState&, const TLandMarkState&) = default;
    };

    /// Colours, frame, empty message, graticule options, scaling and the paint switch.
    struct TDrawingOptions {
        TColor FColorBakGnd = 0xC0C0C0;
        TFrameStyle FFrameStyle = frsSunken;
        TColor FFrameColor = 0x000000;
        TColor FColorGratLine = 0xFF0000;
        TColor FColorGratPoints = 0x0000FF;
        TColor FColBlackLine = 0x000000;
        TColor FColGrayLine = 0x808080;
        TColor FColWhiteLine = 0xFFFFFF;
        std::string FEmptyMsg = "GeoMap: empty";
        TShowGrat FShowGrat = sgNone;
        double FGratLineDist = 0.0; ///< degrees; 0: automatic
        int32_t FUTMGridDist = 0;   ///< metres; 0: automatic
        bool FAntiAlias = true;
        bool FSuppressPaint = false;
        friend bool operator==(const TDrawingOptions&, const TDrawingOptions&) = default;
    };

    /// Mouse mode, drag anchors, zoom window, rubber band, mouse box and last
    /// positions (control pixels, except the last click and move: map-image pixels).
    struct TMouseState {
        TMouseActMode FMouseAction = maPan;
        bool FLButtonWasDown = false;
        TZoomState FZoomState = zsIdle;
        TMouseBoxState FMouseBoxState = mbsIdle;
        int32_t FMouseBoxX1 = 0;
        int32_t FMouseBoxX2 = 0;
        int32_t FMouseBoxY1 = 0;
        int32_t FMouseBoxY2 = 0;
        int32_t FWindOldCornerX = 0;
        int32_t FWindOldCornerY = 0;
        int32_t FWindAnchorX = 0;
        int32_t FWindAnchorY = 0;
        bool FRubberBandOn = false;
        bool FSelectRectOn = false;
        int32_t FRubberBAnchorX = 0;
        int32_t FRubberBAnchorY = 0;
        int32_t FRubberBandOldX = 0;
        int32_t FRubberBandOldY = 0;
        int32_t FTopLeftXAnchor = 0;
        int32_t FTopLeftYAnchor = 0;
        int32_t MouseAnchorX = 0;
        int32_t MouseAnchorY = 0;
        int32_t FLastMClickPosX = 0;
        int32_t FLastMClickPosY = 0;
        int32_t FLastMMousePosX = 0;
        int32_t FLastMMousePosY = 0;
        friend bool operator==(const TMouseState&, const TMouseState&) = default;
    };

    /// The recorded mouse trace and how new points look; Assign leaves it alone.
    struct TTraceState {
        std::vector<TColoredPoint> FMTrace = std::vector<TColoredPoint>(MouseTraceCapacity);
        int32_t FNumMTrace = 0;
        TColor FColorMTrace = 0xFFFFFF;
        bool FMTraceInvert = true;
        friend bool operator==(const TTraceState&, const TTraceState&) = default;
    };

    /// Magnification, scroll position and the ring of the last views.
    struct TViewState {
        double FMagnify = 1.0;
        TPoint FTopLeft{};
        bool FConfinePan = true;
        TArray1<TgmZoomStackEntry, ZoomRingSize> FZoomStack{};
        int32_t FZStackPoi = 1; ///< ring slot of the next view, 1..16
        friend bool operator==(const TViewState&, const TViewState&) = default;
    };

    /// Model, calibration record, fitted parameters, the last removed point
    /// and the calibration file.
    struct TCalibState {
        TCalibModel FCalibModel = cmUndefined;
        TCalibData FCalibData{};
        TMatrix FGratMat{5, 1}; ///< 5 columns per fitted line; 5 x 1 of zeros when none
        TEquRectPars FEquRectSPPL{};
        TEquRectPars FEquRectPLSP{};
        TBiquadPars FCalParsPLSP{};
        TBiquadPars FCalParsSPPL{};
        TMillerPars FMillercylPar{};
        TConicPars FConicPars{};
        TCalQuad FBiQuadOops{};
        TCalibLine FParaIpOops{};
        bool FRestoreBiQuadOK = false;
        bool FRestoreParaIpOK = false;
        std::string FCalDatName;
        friend bool operator==(const TCalibState&, const TCalibState&) = default;
    };

    TImageState FImage;
    TLandMarkState FMarks;
    /// Latitude, longitude and class of landmark k at element k-1 of three
    /// arrays, FNumLandMarks long, kept beside the records: the
    /// nearest-landmark search reads these 17 bytes a landmark rather than
    /// whole records. Derived from FMarks, so Assign rebuilds them.
    class TLandMarkKeys {
    public:
        TLandMarkKeys() = default;
        /// The keys of the first N landmarks of List.
        TLandMarkKeys(const std::vector<TLandMark>& List, int32_t N);
        /// Room for N keys, the capacity doubling; throws std::bad_alloc.
        void Reserve(std::size_t N);
        /// Appends LM's key; within the reserved room it cannot fail.
        void Push(const TLandMark& LM) noexcept;
        void Set(std::size_t i, const TLandMark& LM) noexcept;
        void Swap(std::size_t i, std::size_t j) noexcept;
        /// Keeps the first N keys (N no larger than now).
        void Shrink(std::size_t N) noexcept;
        /// No keys, and the memory given back.
        void Clear() noexcept;
        std::size_t Size() const noexcept { return FLat.size(); }
        const double* Lat() const noexcept { return FLat.data(); }
        const double* Long() const noexcept { return FLong.data(); }
        const uint8_t* Class() const noexcept { return FClass.data(); }

    private:
        std::vector<double> FLat, FLong;
        std::vector<uint8_t> FClass;
    };
    TLandMarkKeys FLandMarkKeys;
    /// Set while OnLandMarkAction runs, when the list must not change; not
    /// part of the state Assign copies.
    bool FLandMarksLocked = false;
    TDrawingOptions FDrawing;
    TMouseState FMouse;
    TTraceState FTrace; // not copied by Assign
    TViewState FView;
    TCalibState FCalib;
};

// ---------------------------------------------------------------------------
// Graticule layer (Nrv_gmgraticule.cpp): the spacing of graticule and grid
// lines, and the calibration-point marker.

/// The most lines one family (parallels, meridians, northing lines or
/// easting lines) draws in one paint. A family that would need more is left
/// out whole: its lines would lie too close to be told apart, and a part of
/// it would look like a complete graticule. With four families and at most
/// 101 conversions a line this bounds a paint's work.
inline constexpr int32_t MaxGratLines = 10000;

/// The most points a calibration line's parabola is evaluated at: one per
/// visible map-image column (parallels) or row (meridians) up to this
/// number, an even stride through them beyond it (views zoomed out below
/// about Width / 65536).
inline constexpr int32_t MaxCalibLineSteps = 65536;

/// Factor B of the graticule spacing 1/B degrees for lines across Extent
/// degrees: 1 / LineDist when LineDist > 0; otherwise the power of ten that
/// makes 1/B the largest of 1°, 0.1°, 0.01°, ... not above |Extent| (1 for
/// extents of a degree and more). 0, meaning no lines, for an automatic
/// spacing of an extent that is 0, not finite, or too small for a factor.
CARTARIS_API double GratLineFactor(double Extent, double LineDist) noexcept;

/// Factor B of the UTM grid spacing 1/B metres: 1 / GridDist when GridDist > 0;
/// otherwise 1 / Round125(|NorthingExtent| / 10), at most 1 (lines at least
/// a metre apart). 0, meaning no grid, when the automatic spacing has no
/// value (an extent that is 0 or not finite).
CARTARIS_API double UTMGridFactor(double NorthingExtent, int32_t GridDist) noexcept;

/// The values of one family of lines: (First + k) / B for k = 0 .. Count - 1.
struct TGratLineRun {
    int64_t First = 0;
    int32_t Count = 0;
    double B = 0.0;
    double Value(int32_t k) const noexcept { return static_cast<double>(First + k) / B; }
};

/// The lines from Trunc(Lo·B) / B in steps of 1/B while below Hi. Trunc
/// rounds toward zero, so the first line lies at or below Lo when Lo is
/// positive and at or above it when Lo is negative. Count is 0 when B is not
/// finite and positive, a bound is not finite, Lo·B lies beyond ±2^62, or
/// more than MaxGratLines lines would be needed.
CARTARIS_API TGratLineRun GratLineRun(double Lo, double Hi, double B) noexcept;

/// The calibration-point marker centred on P: a cross and a diamond of
/// half-diagonal 8 in Color, a diamond of 9 in white and one of 10 in Color,
/// so it covers P ± 10 in both directions. Leaves the pen in Color.
CARTARIS_API void DrawCalibPointMarker(TCanvas& Canvas, TPoint P, TColor Color);

} // namespace cartaris
