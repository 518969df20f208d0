// Choosing a calibration model for a set of control points: each candidate
// model is fitted to the points and judged by how well it reproduces them,
// above all by its leave-one-out error (each point predicted by the
// calibration made from all the others), which tells a model that follows
// the map from one that merely passes through the points.
//
// The fits run in a headless map control the caller provides, so that the
// figures are those of the calibration the control will use.
#pragma once

#include "Nrv_gmcontrol.h"
#include "Nrv_gmtypes.h"
#include "Plt_export.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cartaris {

/// One control point: a map-image pixel and its position. Lat and Long are
/// degrees; Northing and Easting the UTM grid coordinates of the position
/// (metres) in the zone a UTM calibration of these points uses.
struct TControlPoint {
    int32_t X = 0;
    int32_t Y = 0;
    double Lat = 0;
    double Long = 0;
    double Northing = 0;
    double Easting = 0;
};

/// The UTM zone a UTM calibration of the points uses (1..60).
struct TCalibZone {
    int32_t Zone = 31;
    bool South = false;
};

/// The UTM zone of the points' mean position (zone 31 when there is none),
/// in the hemisphere of that mean latitude.
CARTARIS_API TCalibZone ZoneOfPoints(std::span<const TControlPoint> Points);

/// The calibration record for Model from Points, leaving out the point with
/// index Skip (-1: none); the other fields come from Base. Each point is a
/// quad (under cmUTM holding its northing and easting, with Zone as the
/// record's zone and the Ellipsoid of Base); for cmParabolicIp each point is
/// a point of the parallel of its latitude and of the meridian of its
/// longitude, as far as the record has room. At most gmMaxCalQuads points
/// are taken.
CARTARIS_API TCalibData CalibrationOfPoints(const TCalibData& Base, TCalibModel Model,
                                            std::span<const TControlPoint> Points,
                                            const TCalibZone& Zone, std::ptrdiff_t Skip);

/// How far the calibration of Map misses one point: Pixels from the point's
/// pixel to the (unrounded) pixel of its position, Metres from its position
/// to the position of its pixel (on the map control's sphere). Not Valid
/// when the calibration cannot convert the point either way.
struct TPointResidual {
    bool Valid = false;
    double Pixels = 0;
    double Metres = 0;
};
CARTARIS_API TPointResidual ResidualOfPoint(const TGeoMap& Map, const TControlPoint& P);

/// A model's figures on a set of points (root mean squares over the points).
struct TModelScore {
    TCalibModel Model = cmUndefined;
    std::string LeftOut; ///< why the points cannot determine the model; '' when they can
    bool Valid = false;  ///< every point converts under the fit of all points
    double RmsPixels = 0, RmsMetres = 0;
    std::string NoLoo;     ///< why there are no leave-one-out figures; '' when there are
    bool LooValid = false; ///< leave-one-out figures exist for every point
    double LooPixels = 0, LooMetres = 0;
};

/// Fits Model to Points in Map (through CalibrationOfPoints with Map's own
/// record as the base) and measures its residuals and leave-one-out
/// residuals. Leaves Map holding the calibration of the last fit it made.
CARTARIS_API TModelScore ScoreCalibModel(TGeoMap& Map, TCalibModel Model,
                                         std::span<const TControlPoint> Points,
                                         const TCalibZone& Zone);

/// Scores every model of Candidates and sorts them best first: models the
/// points determine before the others, then by leave-one-out error in
/// pixels (models without leave-one-out figures after those with), then by
/// the fit's own error; candidates that tie keep their order.
CARTARIS_API std::vector<TModelScore> RankCalibModels(TGeoMap& Map,
                                                      std::span<const TCalibModel> Candidates,
                                                      std::span<const TControlPoint> Points,
                                                      const TCalibZone& Zone);

/// Puts the calibration of Model from all of Points into Map (and fits it).
CARTARIS_API void CalibrateFromPoints(TGeoMap& Map, TCalibModel Model,
                                      std::span<const TControlPoint> Points,
                                      const TCalibZone& Zone);

} // namespace cartaris
