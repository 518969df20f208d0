// TGeoMap's conversions and model fits: each dispatches on the calibration
// model to the plain functions of Nrv_gmmodels with the control's parameter
// blocks.
#include "Nrv_gmcontrol.h"
#include "Nrv_gmmodels.h"

#include <cmath>

namespace cartaris {

namespace {
// A fit from absurd quads can overflow at distant pixels.
double Finite(double v, bool& valid) noexcept {
    valid = std::isfinite(v);
    return valid ? v : 0.0;
}
} // namespace

double TGeoMap::CalcLatitude(int32_t x, int32_t y, bool& valid) const noexcept {
    valid = false;
    switch (FCalibModel) {
    case cmParabolicIp:
        return ParabolicLatitude(FGratMat, x, y, valid);
    case cmBiquadraticPn:
        return Finite(BiquadLatitude(FCalParsPLSP, x, y), valid);
    case cmConicConformal:
        return ConicLatitude(FConicPars, x, y, valid);
    case cmMillerCylindrical:
        return MillerLatitude(FMillercylPar, y, valid);
    case cmEquiRect:
        return Finite(AffineG1(FEquRectPLSP, x, y), valid);
    case cmUTM: {
        double lat = 0.0, lon = 0.0;
        UTMPixelToLatLong(FEquRectPLSP, x, y, FCalibData.UTMZone, FCalibData.UTMSouth,
                          FCalibData.Ellipsoid, lat, lon, valid);
        return lat;
    }
    default:
        return 0.0;
    }
}

double TGeoMap::CalcLongitude(int32_t x, int32_t y, bool& valid) const noexcept {
    valid = false;
    switch (FCalibModel) {
    case cmParabolicIp:
        return ParabolicLongitude(FGratMat, x, y, valid);
    case cmBiquadraticPn:
        return Finite(BiquadLongitude(FCalParsPLSP, x, y), valid);
    case cmConicConformal:
        return ConicLongitude(FConicPars, x, y, valid);
    case cmMillerCylindrical:
        return MillerLongitude(FMillercylPar, x, valid);
    case cmEquiRect:
        return Finite(AffineG2(FEquRectPLSP, x, y), valid);
    case cmUTM: {
        double lat = 0.0, lon = 0.0;
        UTMPixelToLatLong(FEquRectPLSP, x, y, FCalibData.UTMZone, FCalibData.UTMSouth,
                          FCalibData.Ellipsoid, lat, lon, valid);
        return lon;
    }
    default:
        return 0.0;
    }
}

bool TGeoMap::CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const noexcept {
    switch (FCalibModel) {
    case cmParabolicIp:
        return ParabolicPixel(FGratMat, Lat, Long, x, y);
    case cmBiquadraticPn:
        return BiquadPixel(FCalParsSPPL, Lat, Long, x, y);
    case cmConicConformal:
        return ConicPixel(FConicPars, Lat, Long, x, y);
    case cmMillerCylindrical:
        return MillerPixel(FMillercylPar, Lat, Long, x, y);
    case cmEquiRect:
        return AffinePixel(FEquRectSPPL, Lat, Long, x, y);
    case cmUTM:
        return UTMLatLongToPixel(FEquRectSPPL, Lat, Long, FCalibData.Ellipsoid, x, y);
    default:
        return false;
    }
}

bool TGeoMap::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x,
                                 int32_t& y) const noexcept {
    x = 0;
    y = 0;
    if (FCalibModel != cmUTM)
        return false;
    return AffinePixel(FEquRectSPPL, Northing, Easting, x, y);
}

int32_t TGeoMap::CalcUTMyFromNorthingX(double Northing, int32_t x) const noexcept {
    int32_t row = 0;
    UTMRowFromNorthing(FEquRectSPPL, Northing, x, row);
    return row;
}

int32_t TGeoMap::CalcUTMxFromEastingY(double Easting, int32_t y) const noexcept {
    int32_t column = 0;
    UTMColumnFromEasting(FEquRectSPPL, Easting, y, column);
    return column;
}

bool TGeoMap::RecalcGratMat() {
    return FitGratMat(FCalibData, FGratMat);
}

void TGeoMap::CalcBiquadraticCalibration() {
    FitBiquadratic(FCalibData, FCalParsPLSP, FCalParsSPPL);
}

void TGeoMap::CalcEquiRectCalibration() {
    FitEquiRect(FCalibData, FEquRectPLSP, FEquRectSPPL);
}

void TGeoMap::CalcMillerCylCalibration() {
    FitMillerCyl(FCalibData, FMillercylPar);
}

void TGeoMap::CalcConicCalibration() {
    FitConic(FCalibData, FMapImgWidth, FMapImgHeight, FConicPars);
}

} // namespace cartaris
