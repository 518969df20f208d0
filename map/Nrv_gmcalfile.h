// Calibration sections of the map unit's XML-like files: the two writers, the
// free reader ParseCalibData, and the pieces the map control's own reader
// shares with it (header search and body reader, in namespace detail).
//
// A section looks like this (one item per line, CR LF line ends,
// Windows-1252):
//
//   <?xml version="1.0"?>                      (text writer: on request; stream: always)
//
//   <!-- TGeoMap Calibration / Korvellum -->
//   <geomap sig="Korvellum" vers="1.0" id="ID" model="NAME" map="FILE" caption="TEXT">
//   <corners>
//   [lat,long] [lat,long] [lat,long] [lat,long]   (top left, bottom left, bottom right, top right)
//   </corners>
//   <resolution>1.234</resolution>              (metres per pixel)
//   <utmzone>32</utmzone>                       (zone and hemisphere only for zones 1..60)
//   <utmsouth>FALSE</utmsouth>
//   <ellipsoid>gelWGS84</ellipsoid>
//   <calline type="meridian" value="10.5" npoints="3">   (one element per line)
//   [x,y] [x,y] [x,y]
//   </calline>
//   <calquads npoints="2">
//   [lat,long,x,y] [lat,long,x,y]                (UTM: northing and easting in metres)
//   </calquads>
//   </geomap>
//
// One file may hold several sections, told apart by their id, besides
// landmark and symbol sections. Readers accept LF and CR LF line ends.
#pragma once

#include "Nrv_gmtypes.h"
#include "Plt_export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

class TMemoryStream;
class TStream;
class TTextFile;

/// Writes one calibration section for CalData under CalModel into F, which
/// must be open for writing (Rewrite); the file stays open. The XML
/// declaration comes first only when WriteHeader is set. The resolution
/// element is written only when Resolution > 0, the UTM elements only for a
/// zone of 1..60, the quads element only when there are quads. Corner and
/// quad coordinates carry five decimals, so they come back to within 5e-6.
/// Counts beyond the record's capacities are written as the capacities.
/// Throws EInOutError when F is not open for writing or cannot be written.
CARTARIS_API void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader,
                                               const std::string& DataID, const TCalibData& CalData,
                                               TCalibModel CalModel);

/// Writes the same section at the stream's position, line by line through
/// WriteLnStream, with these differences: the XML declaration is always
/// written, the resolution element always (also 0.000), and the quads element
/// always (for no quads with an empty line between its tags). Throws what
/// the stream throws (EStreamError when it cannot take the bytes).
CARTARIS_API void WriteRawCalDataToStream(TStream& OutStream, const std::string& DataID,
                                          const TCalibData& CalData, TCalibModel CalModel);

/// Writes the calibration section DataID for CalData under CalModel into the
/// file FName and keeps every other byte of it: the section whose header
/// carries that identifier (compared as the readers do, but exactly: ''
/// names only a section without one; the first of several) is replaced from
/// "<geomap" to "</geomap>", or, when there is none, a section is appended.
/// The new text takes the file's line ends (those of its first line) and
/// encoding (UTF-8 after a byte-order mark, else Windows-1252) and the text
/// writer's layout; a missing or empty file gets what
/// WriteRawCalDataToOpenXMLFile writes with the XML declaration. The file is
/// written as a new file in its folder that is then renamed over it (through
/// a symbolic link, over the file it points to), so it holds the old or the
/// new text whatever happens; its permissions carry over.
///
/// Throws EInOutError when the file cannot be read or written, is not a text
/// file (it holds NUL bytes), or holds the section without its "</geomap>";
/// the file is then unchanged.
CARTARIS_API void WriteRawCalDataIntoXMLFile(const std::string& FName, const std::string& DataID,
                                             const TCalibData& CalData, TCalibModel CalModel);

/// Reads the calibration section DataID (compared without regard to ASCII
/// case; '' takes the first section) of the file FName into CalData and
/// CalModel, touching no control.
///
/// - Every header line met on the way, matching or not, sets MapFName
///   (lower-cased), Caption (case kept) and CalModel: cmBiquadraticPn when the
///   header has no model attribute, cmUndefined for a name that is not one of
///   CalibModelNames.
/// - For the matching section NumCalLines starts at 0 and the elements found
///   are read in; fields whose element is missing keep the caller's values.
///   Lines with fewer than 3 points are kept. Entries beyond the record's
///   capacities (25 lines, 10 points a line, 200 quads, 4 corners) are
///   ignored; an ellipsoid name that is not known leaves Ellipsoid alone.
///
/// Returns false when the file cannot be opened or holds no such section.
/// Throws ENRVGeoMapError ("ParseCalibData: invalid type of graticule
/// line: type=\"...\"" or "ParseCalibData: specified number of calibration
/// points and actual number does not match") for a malformed section, whose
/// record is then left partly filled.
CARTARIS_API bool ParseCalibData(const std::string& FName, const std::string& DataID,
                                 TCalibData& CalData, TCalibModel& CalModel);

/// As ParseCalibData on a file, from the stream's position (Windows-1252);
/// the stream is left after the last tag read. False for nullptr.
CARTARIS_API bool ParseCalibData(TMemoryStream* InStream, const std::string& DataID,
                                 TCalibData& CalData, TCalibModel& CalModel);

/// One calibration section of a file as its header line names it.
struct TCalSectionInfo {
    std::string Id;       ///< lower-case, as the readers compare it; '' when absent
    std::string Caption;  ///< case kept; '' when absent
    std::string MapFName; ///< lower-case; '' when absent
    /// What ParseCalibData reads for it: cmBiquadraticPn without a model
    /// attribute, cmUndefined for a name that is not a model's.
    TCalibModel Model = cmUndefined;
};

/// The calibration sections of FName in file order, found as the readers
/// find them; empty when the file cannot be opened or holds none.
CARTARIS_API std::vector<TCalSectionInfo> ListCalSections(const std::string& FName);

namespace detail {

/// The attributes of one calibration header line. Id and MapFName are
/// lower-case (they are taken from the lower-cased line); all are trimmed of
/// blanks and '' when the attribute is absent.
struct TCalHeader {
    std::string Id;
    bool HasModel = false; ///< whether the line has a model attribute at all
    std::string Model;     ///< lower-case
    std::string MapFName;
    std::string Caption; ///< case kept
};

/// Told about every header line the search meets, matching or not, before
/// the search decides whether it matches.
using TCalHeaderSink = std::function<void(const TCalHeader& Header)>;

/// Is Line (UTF-8) a calibration header line, i.e. does it hold "<geomap"
/// and the signature "korvellum" (without regard to ASCII case)? If so,
/// Header receives its attributes. An attribute is its name (preceded by a
/// character that cannot belong to a name), optional blanks, '=', optional
/// blanks and a value in double quotes; a quote left open runs to the end of
/// the line.
bool ParseCalHeaderLine(std::string_view Line, TCalHeader& Header);

/// Reads whole lines from the file's position until a header line whose id
/// equals the lower-cased DataID ('' matches any id). Sink (when set) is told
/// about every header line met. True when one matched; the file is then
/// positioned on the line after it, else at its end.
bool FindCalHeader(TTextFile& F, std::string_view DataID, const TCalHeaderSink& Sink);

/// As the text-file form, on a stream whose lines end with LF (a CR before
/// it is dropped) and whose bytes are Windows-1252.
bool FindCalHeader(TStream& S, std::string_view DataID, const TCalHeaderSink& Sink);

/// The model a header's model text names: its position in CalibModelNames;
/// cmUndefined when it is not there.
TCalibModel CalibModelFromName(std::string_view Name) noexcept;

/// Reads the elements of a section body into CalData, up to "</geomap>" or
/// the end of the file. Nothing is cleared first: each calibration line is
/// appended after the first NumCalLines, the other elements overwrite their
/// fields. Entries beyond the record's capacities are ignored (but still
/// counted for the point-count check). DropShortLines drops lines whose
/// npoints is below 3 again after reading them.
///
/// Throws ENRVGeoMapError with ErrorPrefix followed by "invalid type of
/// graticule line: type=\"...\"" or "specified number of calibration points
/// and actual number does not match". ErrorPrefix is "Component \"<Name>\": "
/// for the control and "ParseCalibData: " for the free reader.
void ReadCalBody(TTextFile& F, TCalibData& CalData, const std::string& ErrorPrefix,
                 bool DropShortLines);

/// As the text-file form, from the stream's position (Windows-1252); the
/// stream is left after the last tag read.
void ReadCalBody(TStream& S, TCalibData& CalData, const std::string& ErrorPrefix,
                 bool DropShortLines);

} // namespace detail

} // namespace cartaris
