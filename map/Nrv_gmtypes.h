// Records, enumerations, constant tables and event types shared by the map
// control and the atlas. Records are plain aggregates; their fixed-capacity
// arrays are 1-based and only the leading elements a count field names carry
// meaning. Enumerations are one byte wide, as they are stored.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Nrv_nrvbase.h"
#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_graphics.h"
#include "Plt_rtl.h"
#include "Plt_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cartaris {

/// Errors raised by the map unit: the control's messages name the component,
/// the free functions' messages name the function.
class CARTARIS_API ENRVGeoMapError : public ENRVError {
public:
    using ENRVError::ENRVError;
};

// ---------------------------------------------------------------------------
// Calibration

/// How map-image pixels are tied to geographic coordinates.
enum TCalibModel : uint8_t {
    cmParabolicIp = 0,       ///< parabolic interpolation along graticule lines
    cmBiquadraticPn = 1,     ///< biquadratic least-squares polynomial
    cmConicConformal = 2,    ///< conic conformal projection
    cmMillerCylindrical = 3, ///< Miller cylindrical projection
    cmEquiRect = 4,          ///< equirectangular projection
    cmUTM = 5,               ///< UTM grid; quads hold northing/easting
    cmUndefined = 6,
};

/// Kind of a calibration line: a meridian (constant longitude) or a parallel
/// (constant latitude).
enum TGratLineKind : uint8_t { gtlMeridian = 0, gtlParallel = 1 };

/// The four corners of a map image, in the order the calibration file lists them.
enum TCorners : uint8_t {
    gcoTopLeft = 0,
    gcoBottomLeft = 1,
    gcoBottomRight = 2,
    gcoTopRight = 3,
};

/// Capacities of a calibration record. Readers must never store beyond them.
inline constexpr int32_t gmMaxCalLines = 25;
inline constexpr int32_t gmMaxLinePoints = 10;
inline constexpr int32_t gmMaxCalQuads = 200;
inline constexpr int32_t gmNumCorners = 4;

/// A geographic position in degrees (latitude north positive, longitude east positive).
struct TCoords {
    double Latit = 0.0;
    double Longit = 0.0;
    friend bool operator==(const TCoords&, const TCoords&) = default;
};

/// Corner positions, indexed by TCorners (0-based, like the enumeration).
using TCornerArray = std::array<TCoords, gmNumCorners>;

/// One control point of a quad-based calibration. MapX/MapY are pixels of the
/// full-resolution image. Under cmUTM, Latitude is the northing and Longitude
/// the easting, both in metres; under every other model both are degrees.
struct TCalQuad {
    double Latitude = 0.0;
    double Longitude = 0.0;
    int32_t MapX = 0;
    int32_t MapY = 0;
    friend bool operator==(const TCalQuad&, const TCalQuad&) = default;
};

/// A graticule line traced through image pixels. LineValue is the longitude of
/// a meridian or the latitude of a parallel, in degrees. NumPoints is 0..10.
struct TCalibLine {
    TGratLineKind LineType = gtlMeridian;
    double LineValue = 0.0;
    int32_t NumPoints = 0;
    TArray1<TPoint, gmMaxLinePoints> CalPoints{};
    friend bool operator==(const TCalibLine&, const TCalibLine&) = default;
};

/// A complete calibration. A default-constructed record is the cleared state:
/// no lines, no quads, corners and resolution 0, zone unset (-1), northern
/// hemisphere, WGS 84. Resolution is in metres per image pixel.
struct TCalibData {
    std::string MapFName;    ///< map image named by the calibration file
    std::string Caption;     ///< free text
    TCornerArray Corners{};  ///< degrees
    double Resolution = 0.0; ///< metres per image pixel
    int32_t NumCalLines = 0; ///< 0..25
    TArray1<TCalibLine, gmMaxCalLines> CalLines{};
    int32_t NumCalQuads = 0; ///< 0..200
    TArray1<TCalQuad, gmMaxCalQuads> CalQuads{};
    int32_t UTMZone = -1;  ///< -1 when unset, otherwise 1..60
    bool UTMSouth = false; ///< true for the southern hemisphere
    TGeoEllipsoid Ellipsoid = gelWGS84;
    friend bool operator==(const TCalibData&, const TCalibData&) = default;
};

/// Names of the calibration models as the calibration file writes them,
/// indexed by TCalibModel.
inline constexpr std::array<std::string_view, 7> CalibModelNames = {
    "parabolicip", "biquadraticpn", "conicconformal", "millercylindrical",
    "equirect",    "utm",           "undefined"};

/// Tag names the map unit's file readers hand to the tag reader; the index in
/// this table is what the tag reader reports. "invalidtag" (15) doubles as
/// the end-of-input answer.
inline constexpr std::array<std::string_view, 16> TagNames = {
    "geomap",       "/geomap",  "calline",   "corners",   "resolution", "gmlandmarks",
    "/gmlandmarks", "landmark", "calquads",  "lmsymbols", "/lmsymbols", "symbol",
    "utmzone",      "utmsouth", "ellipsoid", "invalidtag"};

// ---------------------------------------------------------------------------
// Landmarks

/// Shape of a landmark symbol.
enum TLandMarkElement : uint8_t {
    lmPlus = 0,
    lmSquare = 1,
    lmTriangle = 2,
    lmCircle = 3,
    lmArrowFrom = 4,
    lmArrowTo = 5,
    lmCrossBox = 6,
    lmSpade = 7,
    lmCross = 8,
    lmUserDef = 9,
};

/// Element names of the landmark and symbol repository files, indexed by
/// TLandMarkElement.
inline constexpr std::array<std::string_view, 10> LMTypeNames = {
    "Plus",    "Square",   "Triangle", "Circle", "ArrowFrom",
    "ArrowTo", "CrossBox", "Spade",    "Cross",  "User-Defined"};

/// What is about to happen to a landmark (OnLandMarkAction).
enum TLandMarkAction : uint8_t { lmaAdd = 0, lmaRemove = 1 };

/// Landmark identifier: at most 15 single-byte characters.
using TLMIdentifier = TShortString<15>;
/// Landmark caption text: at most 80 single-byte characters.
using TLMText = TShortString<80>;

/// Look of a landmark symbol; also the core of a repository symbol.
struct TSymbolProperties {
    TLandMarkElement Kind = lmPlus;
    int32_t Size = 0;         ///< half-extent in pixels
    TColor FGColor = 0;       ///< line colour
    TColor BGColor = 0;       ///< fill colour and halo of plus and cross symbols
    bool Transparent = false; ///< no fill and no halo
    int32_t Direction = 0;    ///< degrees clockwise from up (arrows, triangle)
    int32_t Length = 0;       ///< arrow shaft length in pixels
    friend bool operator==(const TSymbolProperties&, const TSymbolProperties&) = default;
};

/// Caption of a landmark. An empty Text means no caption.
struct TLMTextProperties {
    TLMText Text{};
    int32_t Size = 0; ///< points
    TFontName FontName;
    TFontStyles FontStyles{};
    TColor FGColor = 0;
    TColor BGColor = 0;
    bool Transparent = false; ///< no text background
    int32_t dx = 0;           ///< anchor offset from the landmark, pixels
    int32_t dy = 0;           ///< anchor offset, pixels, downwards positive
    int32_t Direction = 0;    ///< degrees counter-clockwise; 0 is horizontal
    TAlignment HAlignment = taLeftJustify;
    TVerticalAlignment VAlignment = vaTop;
    friend bool operator==(const TLMTextProperties&, const TLMTextProperties&) = default;
};

/// A landmark: a position with a symbol and a caption.
struct TLandMark {
    double Latitude = 0.0;  ///< degrees, north positive
    double Longitude = 0.0; ///< degrees, east positive
    double Altitude = 0.0;  ///< carried as given; no unit applied
    uint8_t ClassFlag = 0;  ///< class 0..255 for visibility and removal by class
    int32_t Tag = 0;        ///< free value for the host
    TSymbolProperties SymbolProps{};
    TLMTextProperties Caption{};
    TLMIdentifier Identifier{};
    TDateTime Time = 0.0;
    friend bool operator==(const TLandMark&, const TLandMark&) = default;
};

// ---------------------------------------------------------------------------
// Display and view

/// What the graticule drawing shows.
enum TShowGrat : uint8_t {
    sgNone = 0,
    sgPoints = 1,
    sgLines = 2,
    sgPointsAndLines = 3,
    sgUTMGrid = 4,
    sgPointsAndUTMGrid = 5,
};

/// One recorded view of the zoom history: its top left (map-image pixels) and
/// magnification. The all-zero entry marks an unused slot.
struct TgmZoomStackEntry {
    int32_t Left = 0;
    int32_t Top = 0;
    double MagF = 0.0;
    /// True for an unused slot (0, 0, 0).
    constexpr bool IsEmpty() const noexcept { return Left == 0 && Top == 0 && MagF == 0.0; }
    friend bool operator==(const TgmZoomStackEntry&, const TgmZoomStackEntry&) = default;
};

// ---------------------------------------------------------------------------
// Events of the map control. Each is called synchronously, only when set.

/// OnBeforeRenderData, OnDataRendered: draw on the composed view.
using TRenderEvent = std::function<void(TObject* Sender, TCanvas& Canvas)>;

/// OnDrawLandmark: set Handled to draw the landmark at APoint (control pixels) yourself.
using TDrawLandMarkEvent = std::function<void(TObject* Sender, bool& Handled, TCanvas& Canvas,
                                              TPoint APoint, const TLandMark& LandMarkData)>;

/// OnLandMarkAction: clear Allowed to veto adding or removing the landmark.
using TLandMarkActionEvent = std::function<void(
    TObject* Sender, bool& Allowed, TLandMarkAction Action, const TLandMark& LandMarkData)>;

/// OnMapImageRequest: may replace the image file name about to be loaded.
using TMapImgRequestEvent = std::function<void(TObject* Sender, std::string& FileName)>;

/// Draws the host's data on a generated map covering LatLow..LatHigh and
/// LongLow..LongHigh (degrees) in an image of Wid x Hgt pixels. A plain
/// callable, not tied to a control; Sender may be nullptr.
using TOnDrawMapDataEvent =
    std::function<void(TObject* Sender, TCanvas& MapCanvas, double LatLow, double LongLow,
                       double LatHigh, double LongHigh, int32_t Wid, int32_t Hgt)>;

} // namespace cartaris
