// Calibration models of the map control as plain functions over plain data:
// each fit reads a calibration record and writes a parameter block, each
// conversion reads a parameter block. The control (TGeoMap) owns the blocks
// and decides when to fit; hosts and tools may call these directly, for
// example to compare models on one set of control points.
//
// Pixel coordinates are full-resolution map-image pixels (column x, row y,
// origin top left); latitudes and longitudes are degrees. Pixel results are
// rounded to the nearest integer, halves to even, and saturate at the int32
// range. The conversions allocate nothing and never produce NaN or infinite
// results: where a model cannot answer they report failure instead.
//
// Beside each integer position-to-pixel conversion there is a sub-pixel one
// (…SubPixel) giving the model's continuous pixel, for residuals and for
// hosts that place things finer than a pixel. These are additions to the
// integer conversions; each integer conversion is its sub-pixel one rounded,
// except where its documentation says otherwise.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Nrv_gmtypes.h"
#include "Nrv_matrix.h"
#include "Plt_export.h"
#include "Plt_rtl.h"

#include <cstdint>
#include <string>

namespace cartaris {

/// Affine parameters, numbered from 1: G1 = P1 + P2·x + P3·y, G2 = P4 + P5·x + P6·y
/// (pixel to geographic), or x = S1 + S2·G1 + S3·G2, y = S4 + S5·G1 + S6·G2.
/// G1, G2 are latitude and longitude in degrees, or northing and easting in
/// metres for a UTM calibration.
using TEquRectPars = TArray1<double, 6>;
/// Biquadratic parameters, numbered from 1: terms 1..6 give the first output
/// from (1, u, v, u², u·v, v²), terms 7..12 the second.
using TBiquadPars = TArray1<double, 12>;
/// Miller cylindrical parameters: [1] ky, [2] dy, [3] kx, [4] dx.
using TMillerPars = TArray1<double, 4>;
/// Conic parameters: [1] ax, [2] ay (apex, pixels), [3] kr, [4] dr, [5] kθ, [6] dθ.
using TConicPars = TArray1<double, 6>;

// ---------------------------------------------------------------------------
// Fits. Each reads the first NumCalLines lines or NumCalQuads quads of Cal
// (counts outside their capacity are clamped to it).

/// The least-squares parabola through a calibration line's points (at most
/// gmMaxLinePoints of them): pixel row as K0 + K1·x + K2·x² of the column x
/// for a parallel, column of the row for a meridian. With one or two points
/// the fit falls back to a constant or a straight line; without points all
/// three are 0.
struct TLineParabola {
    double K0 = 0, K1 = 0, K2 = 0;
};
CARTARIS_API TLineParabola FitCalibLine(const TCalibLine& Line);

/// Fits one parabola per calibration line into GratMat: 5 columns (kind 0/1,
/// value, k0, k1, k2), one row per line. A line with fewer than three points
/// keeps its kind and value but zero coefficients, and still takes part in
/// the nearest-line searches. Returns true when at least two meridians and two
/// parallels have three or more points; otherwise GratMat becomes 5 x 1 of
/// zeros and the result is false. Throws only std::bad_alloc.
CARTARIS_API bool FitGratMat(const TCalibData& Cal, TMatrix& GratMat);

/// Least-squares biquadratic fits in both directions. PLSP maps pixels to
/// latitude (1..6) and longitude (7..12); SPPL maps latitude/longitude to
/// x (1..6) and y (7..12). A solve that fails (abort, no convergence) leaves
/// its six parameters at 0; no quads leave all 24 at 0.
///
/// The solves run in centred coordinates scaled by a power of two (raw pixel
/// squares would cost the decomposition seven digits) and the coefficients
/// are then expanded to the raw form above. With fewer than six quads, or
/// otherwise rank-deficient data, the result is the smallest-norm solution in
/// those centred coordinates: a single quad gives a constant, for example.
/// Four solves, 24 feedback steps each (SvdLeastSquares). Throws only
/// std::bad_alloc.
CARTARIS_API void FitBiquadratic(const TCalibData& Cal, TBiquadPars& PLSP, TBiquadPars& SPPL);

/// Least-squares affine fits in both directions (equirectangular and UTM
/// models), centred and scaled as FitBiquadratic. A failed solve leaves its
/// three parameters at 0; no quads leave all 12 at 0. Throws only std::bad_alloc.
CARTARIS_API void FitEquiRect(const TCalibData& Cal, TEquRectPars& PLSP, TEquRectPars& SPPL);

/// Straight-line fits (TCurveFit::CalcLinFit) of x against the longitude in
/// radians and of y against the Miller ordinate ln(tan(0.4·φ + π/4)). With
/// fewer than 3 quads Par is left unchanged. Throws only std::bad_alloc.
CARTARIS_API void FitMillerCyl(const TCalibData& Cal, TMillerPars& Par);

/// Why Model cannot be fitted to the calibration data of Cal, as one sentence
/// for a user ("all control points have the same latitude"); '' when it can.
/// The fits themselves fit whatever they are given (fewer points than
/// unknowns give the smallest-norm solution, which reproduces the points but
/// predicts nothing); hosts that take points from users ask this first.
///
/// A quad model needs as many distinct control points as it has unknowns in
/// one direction, counted as the smaller of the numbers of distinct pixels
/// and of distinct positions, spread so that they determine the unknowns:
///
/// - cmEquiRect, cmUTM: 3; pixels and positions not on one straight line.
/// - cmBiquadraticPn: 6; pixels and positions not on one conic curve (two
///   rows, two parallels, a circle, a line...).
/// - cmMillerCylindrical: 3; two latitudes, two longitudes, two pixel rows
///   and two pixel columns.
/// - cmConicConformal: 3; pixels not on one straight line, two latitudes and
///   two longitudes.
///
/// cmParabolicIp needs two parallels and two meridians with three points
/// each, at three different columns on a parallel and rows on a meridian.
/// cmUndefined can never be fitted. Lines and curves are judged in the
/// centred coordinates scaled to the points' spread that the fits use, with
/// a relative tolerance of 1e-9: far below the spread of integer pixels or
/// of positions given to five decimals, far above rounding. Throws only
/// std::bad_alloc.
CARTARIS_API std::string CalibDataShortfall(const TCalibData& Cal, TCalibModel Model);

/// Apex search on a shrinking 5 x 5 grid (20 rounds, 500 apex fits) from the
/// centre of the quads' bounding box, which starts from (ImgW, ImgH, 0, 0).
/// With fewer than 3 quads no candidate can be judged and Par becomes all
/// zeros, which ConicPixel reports as unusable (latitude and longitude then
/// read 0, as the model's formulas give with zero parameters). Each apex fit
/// is two least-squares lines over running sums (no allocation): latitude
/// against the distance from the apex, longitude against the angle, quads on
/// the apex row left out of the angle fit but counted in its error.
CARTARIS_API void FitConic(const TCalibData& Cal, int32_t ImgW, int32_t ImgH, TConicPars& Par);

// ---------------------------------------------------------------------------
// Conversions. "valid"/the result is false where the model cannot answer.

/// Parabolic interpolation between the two nearest parallels (latitude) or
/// meridians (longitude). Invalid with fewer than two lines of the kind, or
/// when the two nearest lines meet at the pixel (the interpolation would
/// divide by zero).
CARTARIS_API double ParabolicLatitude(const TMatrix& GratMat, int32_t x, int32_t y,
                                      bool& valid) noexcept;
CARTARIS_API double ParabolicLongitude(const TMatrix& GratMat, int32_t x, int32_t y,
                                       bool& valid) noexcept;
/// Intersection of the interpolated parallel and meridian by 15 rounds of
/// fixed-point iteration from (500, 0), without a convergence test. False,
/// with x and y unchanged, when the matrix has fewer than 4 rows or fewer
/// than two lines of a kind, when the two nearest lines of a kind carry the
/// same value, or when the iterates stop being finite numbers. When both
/// iterates pass ±50000 the iteration stops as diverged: x and y then get the
/// last iterates, rounded and saturated at the int32 range, and the result is
/// false.
[[nodiscard]] CARTARIS_API bool ParabolicPixel(const TMatrix& GratMat, double Lat, double Long,
                                               int32_t& x, int32_t& y) noexcept;
/// The same intersection without rounding; false, with x and y unchanged,
/// wherever ParabolicPixel is false (also when it diverged).
[[nodiscard]] CARTARIS_API bool ParabolicSubPixel(const TMatrix& GratMat, double Lat, double Long,
                                                  double& x, double& y) noexcept;

CARTARIS_API double BiquadLatitude(const TBiquadPars& PLSP, int32_t x, int32_t y) noexcept;
CARTARIS_API double BiquadLongitude(const TBiquadPars& PLSP, int32_t x, int32_t y) noexcept;
/// False, with x and y unchanged, when the pixel is not a finite number (a
/// NaN position, or a fit from absurd quads).
[[nodiscard]] CARTARIS_API bool BiquadPixel(const TBiquadPars& SPPL, double Lat, double Long,
                                            int32_t& x, int32_t& y) noexcept;
[[nodiscard]] CARTARIS_API bool BiquadSubPixel(const TBiquadPars& SPPL, double Lat, double Long,
                                               double& x, double& y) noexcept;

/// Affine conversions: G1/G2 from a pixel, a pixel from (G1, G2).
CARTARIS_API double AffineG1(const TEquRectPars& PLSP, int32_t x, int32_t y) noexcept;
CARTARIS_API double AffineG2(const TEquRectPars& PLSP, int32_t x, int32_t y) noexcept;
/// False, with x and y unchanged, when the pixel is not a finite number.
[[nodiscard]] CARTARIS_API bool AffinePixel(const TEquRectPars& SPPL, double G1, double G2,
                                            int32_t& x, int32_t& y) noexcept;
[[nodiscard]] CARTARIS_API bool AffineSubPixel(const TEquRectPars& SPPL, double G1, double G2,
                                               double& x, double& y) noexcept;

/// Miller: invalid when the slope of the direction is 0.
CARTARIS_API double MillerLatitude(const TMillerPars& Par, int32_t y, bool& valid) noexcept;
CARTARIS_API double MillerLongitude(const TMillerPars& Par, int32_t x, bool& valid) noexcept;
/// False, with x and y unchanged, for a position the projection cannot
/// place (beyond ±112.5° the ordinate has no logarithm) or when the pixel
/// would not be finite. A never-fitted block (all 0) gives (0, 0) and true.
[[nodiscard]] CARTARIS_API bool MillerPixel(const TMillerPars& Par, double Lat, double Long,
                                            int32_t& x, int32_t& y) noexcept;
[[nodiscard]] CARTARIS_API bool MillerSubPixel(const TMillerPars& Par, double Lat, double Long,
                                               double& x, double& y) noexcept;

/// Conic: latitude from the distance to the apex, longitude from the angle.
///
/// The formulas give the same position at two pixels, mirrored through the
/// apex, so the model describes one side of the apex row only: the side
/// where latitude runs the way a north-up map has it, below the apex when kr
/// is negative (latitude falls away from the apex: a northern map), above it
/// when kr is positive. On the other side both conversions are invalid, and
/// longitude is invalid on the apex row as well (the angle is undefined
/// there). A flat map can be fitted with its apex on either side; the side
/// follows the fit, so both directions agree whichever it found.
CARTARIS_API double ConicLatitude(const TConicPars& Par, int32_t x, int32_t y,
                                  bool& valid) noexcept;
CARTARIS_API double ConicLongitude(const TConicPars& Par, int32_t x, int32_t y,
                                   bool& valid) noexcept;
/// The pixel on the model's side of the apex (see ConicLatitude): y from
/// the distance to the apex, then x from the angle with the already rounded
/// y. False with (0, 0) when kr or kθ is 0, for a position no pixel has (a
/// latitude beyond the apex's, or a longitude whose angle lies outside
/// ±90°), or when the pixel would not be finite. A round trip pixel ->
/// position -> pixel comes back to within one pixel wherever the forward
/// conversions are valid.
[[nodiscard]] CARTARIS_API bool ConicPixel(const TConicPars& Par, double Lat, double Long,
                                           int32_t& x, int32_t& y) noexcept;
/// The same pixel without rounding (x from the unrounded y); false, with x
/// and y unchanged, wherever ConicPixel is false.
[[nodiscard]] CARTARIS_API bool ConicSubPixel(const TConicPars& Par, double Lat, double Long,
                                              double& x, double& y) noexcept;

/// UTM model: grid coordinates from the affine block, then the UTM inverse
/// in the given zone. Invalid, with Lat = Long = 0, for a zone outside 1..60
/// (an unset zone is -1).
CARTARIS_API void UTMPixelToLatLong(const TEquRectPars& PLSP, int32_t x, int32_t y, int32_t Zone,
                                    bool South, TGeoEllipsoid Ellipsoid, double& Lat, double& Long,
                                    bool& valid) noexcept;
/// The pixel of a position through the UTM grid of the map's zone and
/// hemisphere (as UTMPixelToLatLong inverts it), also for a position in a
/// neighbouring zone: a map's grid does not jump at a zone border. Beyond
/// 6° from the zone's meridian the grid coordinates lose accuracy as the
/// distance grows (on the equator 2 mm at 7°, 8 cm at 12°, 4 m at 20°,
/// kilometres at 45°; see Nrv_geotm.h): below a pixel of a map that shows
/// such positions, and enough for lines that run off the map towards them.
/// A longitude more than 180° from the meridian is taken modulo 360°.
/// False, x and y unchanged, on the far half of the globe (90° or more from
/// the meridian, where the mapping folds over and no map of the zone
/// reaches), for a latitude beyond ±90°, for a zone outside 1..60 (as
/// UTMPixelToLatLong) and where the pixel would not be finite (a NaN
/// position, for example).
[[nodiscard]] CARTARIS_API bool UTMLatLongToPixel(const TEquRectPars& SPPL, double Lat, double Long,
                                                  int32_t Zone, bool South, TGeoEllipsoid Ellipsoid,
                                                  int32_t& x, int32_t& y) noexcept;
[[nodiscard]] CARTARIS_API bool UTMLatLongToSubPixel(const TEquRectPars& SPPL, double Lat,
                                                     double Long, int32_t Zone, bool South,
                                                     TGeoEllipsoid Ellipsoid, double& x,
                                                     double& y) noexcept;
/// Row where the line of constant northing crosses column x, and column where
/// the line of constant easting crosses row y. False when the affine block
/// cannot answer (the coefficient divided by, S3 or S5, is 0, as before any
/// quad exists), Row or Column then unchanged.
[[nodiscard]] CARTARIS_API bool UTMRowFromNorthing(const TEquRectPars& SPPL, double Northing,
                                                   int32_t x, int32_t& Row) noexcept;
[[nodiscard]] CARTARIS_API bool UTMColumnFromEasting(const TEquRectPars& SPPL, double Easting,
                                                     int32_t y, int32_t& Column) noexcept;

} // namespace cartaris
