// Calibrations in the Ozi ".map" text format, read into a calibration record
// and written from one.
//
// A .map file is a text file in Windows-1252 with a fixed head and keyword
// lines (the layout the format's public description gives):
//
//   OziExplorer Map Data File Version 2.2
//   TITLE
//   IMAGE FILE
//   1 ,Map Code,
//   WGS 84,WGS 84,   0.0000,   0.0000,WGS 84          (the datum: its first field)
//   Reserved 1
//   Reserved 2
//   Magnetic Variation,,,E
//   Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No
//   Point01,xy,  120,  340,in, deg,  48, 7.5,N,  11, 34.5,E, grid,   ,     ,      ,N
//   ...                                                (up to Point30)
//   Point02,xy,  900,  340,in, deg,    ,   ,N,    ,    ,E, grid, 32, 691607.2, 5334716.9,N
//   Projection Setup,,,,,,,,,,
//   ...
//   MMPXY,1,0,0               (corner pixels, 1..4)
//   MMPLL,1,  11.500000,  48.200000   (their positions: longitude first)
//   MM1B,4.5                  (metres per pixel)
//   IWH,Map Image Width/Height,1000,800
//
// A point gives its position in degrees and minutes with a hemisphere
// letter, or as UTM grid coordinates (zone, easting, northing, hemisphere),
// or both. Positions are in the map's datum.
#pragma once

#include "Cartaris_calrank.h"
#include "Nrv_gmtypes.h"
#include "Plt_export.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

/// A .map file that cannot be read or a calibration that cannot be written
/// as one. Messages of the reader name the file and the line.
class CARTARIS_API EOziMapError : public ENRVError {
public:
    using ENRVError::ENRVError;
};

/// A datum of the .map format and the row of the datum table it stands for.
struct TOziDatum {
    std::string_view Name; ///< as the .map file spells it
    int32_t Datum;         ///< number in the datum table (DatumDataRow)
};

/// The datums the reader knows by their .map names. Any other name is also
/// looked up among the names of the datum table (upper case, first row of
/// that name), so "WORLD GEODETIC SYSTEM 1984" reads as well.
CARTARIS_API std::span<const TOziDatum> OziDatums() noexcept;

/// What reading a .map file gave.
struct TOziMapImport {
    /// The calibration: model, quads (or lines), corners, resolution, and
    /// for cmUTM zone, hemisphere and the ellipsoid of the map's datum.
    /// MapFName is the image's file name without its folder (the file names
    /// it with a path of the machine that made it); Caption is the title.
    TCalibData Cal;
    TCalibModel Model = cmUndefined;
    std::string Projection; ///< as the file names it
    bool PolyCal = false;   ///< the file asks for a polynomial calibration
    std::string DatumName;  ///< as the file names it
    int32_t Datum = 0;      ///< number in the datum table
    /// The control points in the order of the file. Lat and Long are WGS 84
    /// degrees, except under cmUTM, where they are in the map's datum, as its
    /// grid is; Northing and Easting are the grid coordinates under cmUTM
    /// (0 under the other models).
    std::vector<TControlPoint> Points;
    std::vector<int32_t> PointLines; ///< 1-based line of each point in the file
    /// How the model was chosen: the projection's own model, or a ranking.
    std::string Choice;
    /// The candidates the model was chosen from, best first (one entry when
    /// the projection decided).
    std::vector<TModelScore> Scores;
    /// Each point's residual under the chosen calibration.
    std::vector<TPointResidual> Residuals;
    int32_t ImgWidth = 0, ImgHeight = 0; ///< from the file; 0 when it does not say
};

/// Reads the .map text Text (Windows-1252 bytes; LF, CR LF or CR line ends)
/// and chooses the calibration model:
///
/// - "Latitude/Longitude": cmEquiRect; "(UTM) Universal Transverse
///   Mercator": cmUTM in the zone of its first grid point (else of the
///   points' mean position);
/// - "Mercator": cmMillerCylindrical when Miller's fit to the points lies
///   within half a pixel of the Mercator fit to them everywhere in the
///   map's latitude range (a map spanning little latitude);
/// - any other projection, a Mercator map that Miller does not match, and a
///   polynomial calibration (PolyCal Yes): every model that takes degrees
///   (biquadratic, conic, Miller, equirectangular, parabolic) is fitted and
///   the one with the smallest leave-one-out error wins (RankCalibModels);
///   errors within a hundredth of a pixel of the smallest count as equal,
///   and the earlier of the models in that order wins.
///
/// Positions in another datum are shifted to WGS 84 with HelmertTransform,
/// except under cmUTM, whose grid stays that of the map's datum (the record
/// carries its ellipsoid). Corners come from the MMPLL lines (placed by their
/// MMPXY pixels), otherwise from the calibration at the image's corners when
/// the file gives the image size and the calibration gives positions there
/// (else they stay 0); the resolution is computed from the
/// calibration as the map control does when the size is known, else taken
/// from MM1B. Name is used in messages.
///
/// Throws EOziMapError "Name: line N: what is wrong" for a malformed line, a
/// datum it does not know, a point without a position, a point of a UTM map
/// beyond the grid of the map's zone (more than a neighbouring zone away),
/// and
/// "Name: ..." when the points cannot determine the model.
CARTARIS_API TOziMapImport ReadOziMap(std::string_view Text, const std::string& Name);

/// As ReadOziMap on the file's bytes. Throws EInOutError when it cannot be
/// read.
CARTARIS_API TOziMapImport ReadOziMapFile(const std::string& FileName);

/// The .map text (Windows-1252, CR LF) of the calibration Cal under Model,
/// for an image of ImgWidth x ImgHeight pixels named ImageFile (0 x 0 when
/// unknown: the corner lines are then left out).
///
/// - cmEquiRect: projection "Latitude/Longitude"; cmUTM: "(UTM) Universal
///   Transverse Mercator" with each point in both notations; the other
///   models, which the format has no projection for: "Latitude/Longitude"
///   with a polynomial calibration (PolyCal Yes).
/// - Points: the quads; for cmParabolicIp the points of its lines, at the
///   positions the calibration gives them. At most 30 (the format's limit):
///   of more, the 30 spread widest over the image are written.
/// - Datum "WGS 84"; under cmUTM the first datum of OziDatums() on the
///   calibration's ellipsoid.
/// - Corners MMPLL from Cal.Corners (unless all four are equal or one is no
///   latitude and longitude), resolution MM1B from Cal.Resolution.
///
/// Throws EOziMapError for cmUndefined, a calibration without points, a UTM
/// calibration without a zone, on an ellipsoid no datum of the format uses,
/// or with a point beyond its zone's grid (which a reader cannot take).
CARTARIS_API std::string OziMapText(const TCalibData& Cal, TCalibModel Model,
                                    const std::string& ImageFile, int32_t ImgWidth,
                                    int32_t ImgHeight);

/// Writes OziMapText into FileName whole or not at all (a new file in its
/// folder renamed over it). Throws EOziMapError as OziMapText, EInOutError
/// when the file cannot be written.
CARTARIS_API void WriteOziMapFile(const std::string& FileName, const TCalibData& Cal,
                                  TCalibModel Model, const std::string& ImageFile, int32_t ImgWidth,
                                  int32_t ImgHeight);

} // namespace cartaris
