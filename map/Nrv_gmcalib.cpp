// Calibration data of TGeoMap: selecting the model, adding, removing and
// restoring calibration points, the recalculation sequence, corners,
// resolution and the quality figure.
#include "Nrv_gmcontrol.h"

#include "Nrv_math1.h"
#include "Nrv_math2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cartaris {

namespace {

constexpr double kEarthRadius = 6378000.0;
constexpr double kFullCircumference = 40074155.889191404; // 2·π·kEarthRadius
constexpr double kHalfCircumference = 20037077.944595702;

// Counts as the loops may use them: a record written by a host or a reader
// must never make a loop run past the fixed arrays.
int32_t Clamped(int32_t n, int32_t cap) noexcept {
    return std::clamp(n, 0, cap);
}

bool IsQuadModel(TCalibModel m) noexcept {
    return m >= cmBiquadraticPn && m <= cmUTM;
}

bool TakesLatLongQuads(TCalibModel m) noexcept {
    return m >= cmBiquadraticPn && m <= cmEquiRect;
}

// Squared pixel distance, exact for any pair of int32 points: each square
// fits in 64 bits unsigned, their sum needs one bit more, which is carried.
struct TSqDist {
    uint64_t Hi = std::numeric_limits<uint64_t>::max();
    uint64_t Lo = std::numeric_limits<uint64_t>::max();
    friend bool operator<(const TSqDist& a, const TSqDist& b) noexcept {
        return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo;
    }
};

uint64_t AbsDiff(int32_t a, int32_t b) noexcept {
    const int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<uint64_t>(d < 0 ? -d : d);
}

TSqDist SqDist(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
    const uint64_t dx = AbsDiff(x1, x2);
    const uint64_t dy = AbsDiff(y1, y2);
    TSqDist d;
    d.Lo = dx * dx + dy * dy;
    d.Hi = d.Lo < dx * dx ? 1 : 0;
    return d;
}

} // namespace

// ---------------------------------------------------------------------------

bool PositionInMap(double Lat, double Long, const TCornerArray& Corners) noexcept {
    // Signed area spanned by the edge P->Q and the position.
    auto s = [Lat, Long](const TCoords& P, const TCoords& Q) {
        return (P.Longit - Long) * (Q.Latit - P.Latit) + (Q.Longit - P.Longit) * (Lat - P.Latit);
    };
    const double R = s(Corners[gcoTopLeft], Corners[gcoTopRight]);
    // Written as "not strictly positive" so that a NaN position is outside.
    if (!(s(Corners[gcoBottomLeft], Corners[gcoTopLeft]) * R > 0))
        return false;
    if (!(s(Corners[gcoBottomRight], Corners[gcoBottomLeft]) * R > 0))
        return false;
    if (!(s(Corners[gcoTopRight], Corners[gcoBottomRight]) * R > 0))
        return false;
    return true;
}

bool TGeoMap::IsPositionWithinMap(double Latit, double Longit) const noexcept {
    return PositionInMap(Latit, Longit, FCalib.FCalibData.Corners);
}

// ---------------------------------------------------------------------------

void TGeoMap::SetCalibModel(TCalibModel Value) {
    // An ordinal outside the enumeration cannot convert anything.
    FCalib.FCalibModel = Value <= cmUndefined ? Value : cmUndefined;
    RecalcCalibration();
}

void TGeoMap::SetCalibData(const TCalibData& Value) {
    FCalib.FCalibData = Value;
    FCalib.FCalibData.NumCalLines = Clamped(FCalib.FCalibData.NumCalLines, gmMaxCalLines);
    for (TCalibLine& L : FCalib.FCalibData.CalLines)
        L.NumPoints = Clamped(L.NumPoints, gmMaxLinePoints);
    FCalib.FCalibData.NumCalQuads = Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads);
}

void TGeoMap::SetUTMZone(int32_t Value) noexcept {
    if (Value >= 1 && Value <= 60)
        FCalib.FCalibData.UTMZone = Value;
}

// ---------------------------------------------------------------------------

void TGeoMap::FitCalibModel() {
    switch (FCalib.FCalibModel) {
    case cmBiquadraticPn:
        CalcBiquadraticCalibration();
        break;
    case cmConicConformal:
        CalcConicCalibration();
        break;
    case cmMillerCylindrical:
        CalcMillerCylCalibration();
        break;
    case cmEquiRect:
    case cmUTM:
        CalcEquiRectCalibration();
        break;
    default:
        break;
    }
}

void TGeoMap::RecalcCalibration() {
    RecalcGratMat();
    FitCalibModel();
    CalcExtentsAndResolution();
    Repaint();
}

// ---------------------------------------------------------------------------

bool TGeoMap::AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                            int32_t PixPosY) {
    if (FCalib.FCalibModel != cmParabolicIp)
        throw ENRVGeoMapError(
            ComponentMessage("current calibration model does not support this version of "
                             "AddCalibPoint"));
    TCalibData& C = FCalib.FCalibData;
    C.NumCalLines = Clamped(C.NumCalLines, gmMaxCalLines);
    int32_t Ln = 0;
    for (int32_t i = 1; i <= C.NumCalLines; ++i)
        if (C.CalLines[i].LineType == GratLineKind && C.CalLines[i].LineValue == LineValue) {
            Ln = i;
            break;
        }
    if (Ln == 0 && C.NumCalLines < gmMaxCalLines) {
        Ln = ++C.NumCalLines;
        C.CalLines[Ln].LineType = GratLineKind;
        C.CalLines[Ln].LineValue = LineValue;
        C.CalLines[Ln].NumPoints = 0;
    }
    bool Stored = false;
    if (Ln != 0) {
        TCalibLine& L = C.CalLines[Ln];
        L.NumPoints = Clamped(L.NumPoints, gmMaxLinePoints);
        if (L.NumPoints < gmMaxLinePoints) {
            L.CalPoints[++L.NumPoints] = TPoint{PixPosX, PixPosY};
            Stored = true;
        }
    }
    RecalcCalibration();
    return Stored;
}

bool TGeoMap::AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY) {
    if (!TakesLatLongQuads(FCalib.FCalibModel))
        throw ENRVGeoMapError(
            ComponentMessage("current calibration model does not support this version of "
                             "AddCalibPoint"));
    bool Stored = false;
    if (Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads) < gmMaxCalQuads) {
        FCalib.FCalibData.NumCalQuads = Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads) + 1;
        FCalib.FCalibData.CalQuads[FCalib.FCalibData.NumCalQuads] =
            TCalQuad{Latit, Longit, PixPosX, PixPosY};
        FitCalibModel();
        CalcExtentsAndResolution();
        Stored = true;
    }
    Repaint();
    return Stored;
}

bool TGeoMap::AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                            int32_t PixPosX, int32_t PixPosY) {
    if (FCalib.FCalibModel != cmUTM)
        throw ENRVGeoMapError(
            ComponentMessage("current calibration model does not support this version of "
                             "AddCalibPoint"));
    // A calibration without a zone of its own accepts no grid coordinates:
    // they would mean nothing.
    const int32_t CalZone = FCalib.FCalibData.UTMZone;
    if (CalZone < 1 || CalZone > 60 || Zone != CalZone ||
        (Hemisphere == hemiSouth) != FCalib.FCalibData.UTMSouth)
        throw ENRVGeoMapError(ComponentMessage("UTM zone parameter changed"));
    bool Stored = false;
    if (Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads) < gmMaxCalQuads) {
        FCalib.FCalibData.NumCalQuads = Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads) + 1;
        FCalib.FCalibData.CalQuads[FCalib.FCalibData.NumCalQuads] =
            TCalQuad{Northing, Easting, PixPosX, PixPosY};
        FitCalibModel();
        CalcExtentsAndResolution();
        Stored = true;
    }
    Repaint();
    return Stored;
}

// ---------------------------------------------------------------------------

void TGeoMap::RemoveLinePoint(int32_t Ln, int32_t Pt) {
    TCalibData& C = FCalib.FCalibData;
    TCalibLine& L = C.CalLines[Ln];
    L.CalPoints[Pt] = L.CalPoints[L.NumPoints];
    --L.NumPoints;
    if (L.NumPoints == 0) {
        C.CalLines[Ln] = C.CalLines[C.NumCalLines];
        --C.NumCalLines;
    }
}

bool TGeoMap::RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                               int32_t PixPosY) {
    if (FCalib.FCalibModel != cmParabolicIp)
        throw ENRVGeoMapError(
            ComponentMessage("current calibration model does not support this version of "
                             "RemoveCalibPoint"));
    TCalibData& C = FCalib.FCalibData;
    C.NumCalLines = Clamped(C.NumCalLines, gmMaxCalLines);
    bool Removed = false;
    for (int32_t i = 1; i <= C.NumCalLines; ++i) {
        TCalibLine& L = C.CalLines[i];
        if (L.LineType != GratLineKind || L.LineValue != LineValue)
            continue;
        L.NumPoints = Clamped(L.NumPoints, gmMaxLinePoints);
        for (int32_t p = 1; p <= L.NumPoints; ++p)
            if (L.CalPoints[p].X == PixPosX && L.CalPoints[p].Y == PixPosY) {
                RemoveLinePoint(i, p);
                Removed = true;
                break;
            }
        break;
    }
    RecalcCalibration();
    return Removed;
}

bool TGeoMap::RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY) {
    TCalibData& C = FCalib.FCalibData;
    bool Removed = false;
    if (FCalib.FCalibModel == cmParabolicIp) {
        C.NumCalLines = Clamped(C.NumCalLines, gmMaxCalLines);
        TSqDist Best;
        int32_t BestLn = 0, BestPt = 0;
        for (int32_t i = 1; i <= C.NumCalLines; ++i) {
            TCalibLine& L = C.CalLines[i];
            L.NumPoints = Clamped(L.NumPoints, gmMaxLinePoints);
            for (int32_t p = 1; p <= L.NumPoints; ++p) {
                const TSqDist d = SqDist(L.CalPoints[p].X, L.CalPoints[p].Y, PixPosX, PixPosY);
                if (BestLn == 0 || d < Best) {
                    Best = d;
                    BestLn = i;
                    BestPt = p;
                }
            }
        }
        if (BestLn != 0) {
            const TCalibLine& L = C.CalLines[BestLn];
            FCalib.FParaIpOops.LineType = L.LineType;
            FCalib.FParaIpOops.LineValue = L.LineValue;
            FCalib.FParaIpOops.CalPoints[1] = L.CalPoints[BestPt];
            FCalib.FRestoreParaIpOK = true;
            RemoveLinePoint(BestLn, BestPt);
            Removed = true;
        }
    } else if (IsQuadModel(FCalib.FCalibModel)) {
        C.NumCalQuads = Clamped(C.NumCalQuads, gmMaxCalQuads);
        TSqDist Best;
        int32_t BestQ = 0;
        for (int32_t i = 1; i <= C.NumCalQuads; ++i) {
            const TSqDist d = SqDist(C.CalQuads[i].MapX, C.CalQuads[i].MapY, PixPosX, PixPosY);
            if (BestQ == 0 || d < Best) {
                Best = d;
                BestQ = i;
            }
        }
        if (BestQ != 0) {
            FCalib.FBiQuadOops = C.CalQuads[BestQ];
            FCalib.FRestoreBiQuadOK = true;
            C.CalQuads[BestQ] = C.CalQuads[C.NumCalQuads];
            --C.NumCalQuads;
            Removed = true;
        }
    }
    RecalcCalibration();
    return Removed;
}

void TGeoMap::RestoreLastDeletedCalPoint() {
    if (FCalib.FCalibModel == cmParabolicIp) {
        if (FCalib.FRestoreParaIpOK) {
            AddCalibPoint(FCalib.FParaIpOops.LineType, FCalib.FParaIpOops.LineValue,
                          FCalib.FParaIpOops.CalPoints[1].X, FCalib.FParaIpOops.CalPoints[1].Y);
            FCalib.FRestoreParaIpOK = false;
        }
    } else if (FCalib.FCalibModel == cmUTM) {
        // The quad holds northing/easting of this calibration's own grid, so
        // it goes back through the UTM form with the calibration's zone.
        if (FCalib.FRestoreBiQuadOK) {
            AddCalibPoint(FCalib.FBiQuadOops.Latitude, FCalib.FBiQuadOops.Longitude,
                          FCalib.FCalibData.UTMZone, GetUTMHemisphere(), FCalib.FBiQuadOops.MapX,
                          FCalib.FBiQuadOops.MapY);
            FCalib.FRestoreBiQuadOK = false;
        }
    } else if (IsQuadModel(FCalib.FCalibModel)) {
        if (FCalib.FRestoreBiQuadOK) {
            AddCalibPoint(FCalib.FBiQuadOops.Latitude, FCalib.FBiQuadOops.Longitude,
                          FCalib.FBiQuadOops.MapX, FCalib.FBiQuadOops.MapY);
            FCalib.FRestoreBiQuadOK = false;
        }
    }
}

// ---------------------------------------------------------------------------

void TGeoMap::ClearCalibData() {
    TCalibData& C = FCalib.FCalibData;
    C.NumCalLines = 0;
    for (TCalibLine& L : C.CalLines)
        L.NumPoints = 0;
    C.Corners = TCornerArray{};
    C.Resolution = 0.0;
    C.UTMZone = -1;
    C.UTMSouth = false;
    C.Ellipsoid = gelWGS84;
    FCalib.FGratMat.Resize(5, 1);
    FCalib.FGratMat.Fill(0.0);
    for (TCalQuad& Q : C.CalQuads)
        Q = TCalQuad{};
    C.NumCalQuads = 0;
    FCalib.FEquRectSPPL = TEquRectPars{};
    FCalib.FEquRectPLSP = TEquRectPars{};
    FCalib.FCalParsPLSP = TBiquadPars{};
    FCalib.FCalParsSPPL = TBiquadPars{};
    Repaint();
}

// ---------------------------------------------------------------------------

void TGeoMap::CalcExtentsAndResolution() {
    const int32_t W = FImage.GrafBmp->Width();
    const int32_t H = FImage.GrafBmp->Height();
    bool v = false;
    auto At = [this, &v](int32_t x, int32_t y) {
        return TCoords{CalcLatitude(x, y, v), CalcLongitude(x, y, v)};
    };
    TCornerArray& K = FCalib.FCalibData.Corners;
    K[gcoTopLeft] = At(0, 0);
    K[gcoBottomLeft] = At(0, H);
    K[gcoBottomRight] = At(W, H);
    K[gcoTopRight] = At(W, 0);
    const TCoords L = At(0, H / 2);
    const TCoords R = At(W, H / 2);
    if (W < 1) {
        FCalib.FCalibData.Resolution = 0.0;
        return;
    }
    double D = SphereGreatCircleDist(kEarthRadius, L.Latit, L.Longit, R.Latit, R.Longit);
    // The great circle takes the short way; a map whose middle row spans more
    // than half the globe goes the long way round.
    if (R.Longit - L.Longit > 360.0)
        D += kFullCircumference;
    else if (R.Longit - L.Longit > 180.0)
        D += kHalfCircumference;
    FCalib.FCalibData.Resolution = D / W;
}

void TGeoMap::CalibQuality(double& QualX, double& QualY) const {
    TCurveFit FitX;
    TCurveFit FitY;
    FitX.Init();
    FitY.Init();
    if (IsQuadModel(FCalib.FCalibModel)) {
        const int32_t n = Clamped(FCalib.FCalibData.NumCalQuads, gmMaxCalQuads);
        for (int32_t i = 1; i <= n; ++i) {
            const TCalQuad& Q = FCalib.FCalibData.CalQuads[i];
            // A quad the calibration cannot place enters as the pixel (0, 0):
            // a large residual, as the calibration deserves.
            int32_t x = 0, y = 0;
            if (FCalib.FCalibModel == cmUTM)
                (void)CalcPixelCoordsUTM(Q.Latitude, Q.Longitude, x, y);
            else
                (void)CalcPixelCoords(Q.Latitude, Q.Longitude, x, y);
            FitX.EnterStatValue(Q.MapX, x);
            FitY.EnterStatValue(Q.MapY, y);
        }
    }
    int32_t N = 0;
    double MeanX = 0, MeanY = 0, SdX = 0, SdY = 0, R = 0, MaxResid = 0;
    FitX.CalcStatistics(N, MeanX, MeanY, SdX, SdY, R, QualX, MaxResid);
    FitY.CalcStatistics(N, MeanX, MeanY, SdX, SdY, R, QualY, MaxResid);
}

} // namespace cartaris
