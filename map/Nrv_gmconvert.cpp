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
    switch (FCalib.FCalibModel) {
    case cmParabolicIp:
        return ParabolicLatitude(FCalib.FGratMat, x, y, valid);
    case cmBiquadraticPn:
        return Finite(BiquadLatitude(FCalib.FCalParsPLSP, x, y), valid);
    case cmConicConformal:
        return ConicLatitude(FCalib.FConicPars, x, y, valid);
    case cmMillerCylindrical:
        return MillerLatitude(FCalib.FMillercylPar, y, valid);
    case cmEquiRect:
        return Finite(AffineG1(FCalib.FEquRectPLSP, x, y), valid);
    case cmUTM: {
        double lat = 0.0, lon = 0.0;
        UTMPixelToLatLong(FCalib.FEquRectPLSP, x, y, FCalib.FCalibData.UTMZone,
                          FCalib.FCalibData.UTMSouth, FCalib.FCalibData.Ellipsoid, lat, lon, valid);
        return lat;
    }
    default:
        return 0.0;
    }
}

double TGeoMap::CalcLongitude(int32_t x, int32_t y, bool& valid) const noexcept {
    valid = false;
    switch (FCalib.FCalibModel) {
    case cmParabolicIp:
        return ParabolicLongitude(FCalib.FGratMat, x, y, valid);
    case cmBiquadraticPn:
        return Finite(BiquadLongitude(FCalib.FCalParsPLSP, x, y), valid);
    case cmConicConformal:
        return ConicLongitude(FCalib.FConicPars, x, y, valid);
    case cmMillerCylindrical:
        return MillerLongitude(FCalib.FMillercylPar, x, valid);
    case cmEquiRect:
        return Finite(AffineG2(FCalib.FEquRectPLSP, x, y), valid);
    case cmUTM: {
        double lat = 0.0, lon = 0.0;
        UTMPixelToLatLong(FCalib.FEquRectPLSP, x, y, FCalib.FCalibData.UTMZone,
                          FCalib.FCalibData.UTMSouth, FCalib.FCalibData.Ellipsoid, lat, lon, valid);
        return lon;
    }
    default:
        return 0.0;
    }
}

bool TGeoMap::CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const noexcept {
    switch (FCalib.FCalibModel) {
    case cmParabolicIp:
        return ParabolicPixel(FCalib.FGratMat, Lat, Long, x, y);
    case cmBiquadraticPn:
        return BiquadPixel(FCalib.FCalParsSPPL, Lat, Long, x, y);
    case cmConicConformal:
        return ConicPixel(FCalib.FConicPars, Lat, Long, x, y);
    case cmMillerCylindrical:
        return MillerPixel(FCalib.FMillercylPar, Lat, Long, x, y);
    case cmEquiRect:
        return AffinePixel(FCalib.FEquRectSPPL, Lat, Long, x, y);
    case cmUTM:
        return UTMLatLongToPixel(FCalib.FEquRectSPPL, Lat, Long, FCalib.FCalibData.UTMZone,
                                 FCalib.FCalibData.UTMSouth, FCalib.FCalibData.Ellipsoid, x, y);
    default:
        return false;
    }
}

bool TGeoMap::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x,
                                 int32_t& y) const noexcept {
    x = 0;
    y = 0;
    if (FCalib.FCalibModel != cmUTM)
        return false;
    return AffinePixel(FCalib.FEquRectSPPL, Northing, Easting, x, y);
}

bool TGeoMap::CalcSubPixelCoords(double Lat, double Long, double& x, double& y) const noexcept {
    switch (FCalib.FCalibModel) {
    case cmParabolicIp:
        return ParabolicSubPixel(FCalib.FGratMat, Lat, Long, x, y);
    case cmBiquadraticPn:
        return BiquadSubPixel(FCalib.FCalParsSPPL, Lat, Long, x, y);
    case cmConicConformal:
        return ConicSubPixel(FCalib.FConicPars, Lat, Long, x, y);
    case cmMillerCylindrical:
        return MillerSubPixel(FCalib.FMillercylPar, Lat, Long, x, y);
    case cmEquiRect:
        return AffineSubPixel(FCalib.FEquRectSPPL, Lat, Long, x, y);
    case cmUTM:
        return UTMLatLongToSubPixel(FCalib.FEquRectSPPL, Lat, Long, FCalib.FCalibData.UTMZone,
                                    FCalib.FCalibData.UTMSouth, FCalib.FCalibData.Ellipsoid, x, y);
    default:
        return false;
    }
}

bool TGeoMap::CalcSubPixelCoordsUTM(double Northing, double Easting, double& x,
                                    double& y) const noexcept {
    x = 0.0;
    y = 0.0;
    if (FCalib.FCalibModel != cmUTM)
        return false;
    return AffineSubPixel(FCalib.FEquRectSPPL, Northing, Easting, x, y);
}

int32_t TGeoMap::CalcUTMyFromNorthingX(double Northing, int32_t x) const noexcept {
    int32_t row = 0; // stays 0 when the calibration cannot tell
    (void)UTMRowFromNorthing(FCalib.FEquRectSPPL, Northing, x, row);
    return row;
}

int32_t TGeoMap::CalcUTMxFromEastingY(double Easting, int32_t y) const noexcept {
    int32_t column = 0; // stays 0 when the calibration cannot tell
    (void)UTMColumnFromEasting(FCalib.FEquRectSPPL, Easting, y, column);
    return column;
}

bool TGeoMap::RecalcGratMat() {
    return FitGratMat(FCalib.FCalibData, FCalib.FGratMat);
}

void TGeoMap::CalcBiquadraticCalibration() {
    FitBiquadratic(FCalib.FCalibData, FCalib.FCalParsPLSP, FCalib.FCalParsSPPL);
}

void TGeoMap::CalcEquiRectCalibration() {
    FitEquiRect(FCalib.FCalibData, FCalib.FEquRectPLSP, FCalib.FEquRectSPPL);
}

void TGeoMap::CalcMillerCylCalibration() {
    FitMillerCyl(FCalib.FCalibData, FCalib.FMillercylPar);
}

void TGeoMap::CalcConicCalibration() {
    FitConic(FCalib.FCalibData, FImage.FMapImgWidth, FImage.FMapImgHeight, FCalib.FConicPars);
}

} // namespace cartaris
