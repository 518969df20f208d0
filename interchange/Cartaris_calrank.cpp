#include "Cartaris_calrank.h"

#include "Nrv_geotm.h"
#include "Nrv_gmmodels.h"
#include "Nrv_math1.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cartaris {

namespace {

// The radius the map control measures distances with.
constexpr double kEarthRadius = 6378000.0;

} // namespace

TCalibZone ZoneOfPoints(std::span<const TControlPoint> Points) {
    if (Points.empty())
        return {};
    double lat = 0, lon = 0;
    for (const TControlPoint& p : Points) {
        lat += p.Lat;
        lon += p.Long;
    }
    lat /= static_cast<double>(Points.size());
    lon /= static_cast<double>(Points.size());
    int32_t zone = 0;
    char band = ' ';
    GeoToUTMZone(lat, lon, zone, band);
    return TCalibZone{zone == 0 ? 31 : zone, lat < 0};
}

TCalibData CalibrationOfPoints(const TCalibData& Base, TCalibModel Model,
                               std::span<const TControlPoint> Points, const TCalibZone& Zone,
                               std::ptrdiff_t Skip) {
    TCalibData cal = Base;
    cal.NumCalLines = 0;
    cal.NumCalQuads = 0;
    cal.UTMZone = Model == cmUTM ? Zone.Zone : -1;
    cal.UTMSouth = Model == cmUTM && Zone.South;
    auto addToLine = [&cal](TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
        int32_t ln = 1;
        while (ln <= cal.NumCalLines &&
               !(cal.CalLines[ln].LineType == Kind && cal.CalLines[ln].LineValue == Value))
            ++ln;
        if (ln > cal.NumCalLines) {
            if (cal.NumCalLines == gmMaxCalLines)
                return;
            cal.CalLines[++cal.NumCalLines] = TCalibLine{Kind, Value, 0, {}};
        }
        TCalibLine& line = cal.CalLines[ln];
        if (line.NumPoints < gmMaxLinePoints)
            line.CalPoints[++line.NumPoints] = TPoint{X, Y};
    };
    for (std::size_t i = 0; i < Points.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) == Skip)
            continue;
        const TControlPoint& p = Points[i];
        if (Model == cmParabolicIp) {
            addToLine(gtlParallel, p.Lat, p.X, p.Y);
            addToLine(gtlMeridian, p.Long, p.X, p.Y);
        } else if (cal.NumCalQuads < gmMaxCalQuads) {
            const bool utm = Model == cmUTM;
            cal.CalQuads[++cal.NumCalQuads] =
                TCalQuad{utm ? p.Northing : p.Lat, utm ? p.Easting : p.Long, p.X, p.Y};
        }
    }
    return cal;
}

namespace {

void Calibrate(TGeoMap& Map, TCalibModel Model, const TCalibData& Cal) {
    Map.SetCalibData(Cal);
    Map.SetCalibModel(Model); // recalculates
}

} // namespace

void CalibrateFromPoints(TGeoMap& Map, TCalibModel Model, std::span<const TControlPoint> Points,
                         const TCalibZone& Zone) {
    Calibrate(Map, Model, CalibrationOfPoints(Map.CalibData(), Model, Points, Zone, -1));
}

TPointResidual ResidualOfPoint(const TGeoMap& Map, const TControlPoint& P) {
    TPointResidual r;
    double x = 0, y = 0;
    bool v1 = false, v2 = false;
    // The models are continuous: a residual below a pixel is not rounded away.
    const bool toPixel = Map.CalibModel() == cmUTM
                             ? Map.CalcSubPixelCoordsUTM(P.Northing, P.Easting, x, y)
                             : Map.CalcSubPixelCoords(P.Lat, P.Long, x, y);
    const double lat = Map.CalcLatitude(P.X, P.Y, v1);
    const double lon = Map.CalcLongitude(P.X, P.Y, v2);
    if (!toPixel || !v1 || !v2)
        return r;
    r.Pixels = std::hypot(x - P.X, y - P.Y);
    r.Metres = SphereGreatCircleDist(kEarthRadius, P.Lat, P.Long, lat, lon);
    r.Valid = std::isfinite(r.Pixels) && std::isfinite(r.Metres);
    return r;
}

TModelScore ScoreCalibModel(TGeoMap& Map, TCalibModel Model, std::span<const TControlPoint> Points,
                            const TCalibZone& Zone) {
    TModelScore s;
    s.Model = Model;
    const double n = static_cast<double>(Points.size());
    const TCalibData base = Map.CalibData();
    const TCalibData all = CalibrationOfPoints(base, Model, Points, Zone, -1);
    if (s.LeftOut = CalibDataShortfall(all, Model); !s.LeftOut.empty())
        return s;
    Calibrate(Map, Model, all);
    s.Valid = true;
    for (const TControlPoint& p : Points) {
        const TPointResidual r = ResidualOfPoint(Map, p);
        s.Valid = s.Valid && r.Valid;
        s.RmsPixels += r.Pixels * r.Pixels / n;
        s.RmsMetres += r.Metres * r.Metres / n;
    }
    s.LooValid = true;
    for (std::size_t i = 0; i < Points.size() && s.LooValid; ++i) {
        const TCalibData others =
            CalibrationOfPoints(base, Model, Points, Zone, static_cast<std::ptrdiff_t>(i));
        if (const std::string why = CalibDataShortfall(others, Model); !why.empty()) {
            s.NoLoo = "without point " + std::to_string(i + 1) + " the rest " + why;
            s.LooValid = false;
            break;
        }
        Calibrate(Map, Model, others);
        const TPointResidual r = ResidualOfPoint(Map, Points[i]);
        s.LooValid = r.Valid;
        s.LooPixels += r.Pixels * r.Pixels / n;
        s.LooMetres += r.Metres * r.Metres / n;
    }
    s.RmsPixels = std::sqrt(s.RmsPixels);
    s.RmsMetres = std::sqrt(s.RmsMetres);
    s.LooPixels = std::sqrt(s.LooPixels);
    s.LooMetres = std::sqrt(s.LooMetres);
    return s;
}

std::vector<TModelScore> RankCalibModels(TGeoMap& Map, std::span<const TCalibModel> Candidates,
                                         std::span<const TControlPoint> Points,
                                         const TCalibZone& Zone) {
    std::vector<TModelScore> scores;
    for (TCalibModel m : Candidates)
        scores.push_back(ScoreCalibModel(Map, m, Points, Zone));
    constexpr double kLast = std::numeric_limits<double>::infinity();
    std::stable_sort(scores.begin(), scores.end(), [](const TModelScore& a, const TModelScore& b) {
        if (a.LeftOut.empty() != b.LeftOut.empty())
            return a.LeftOut.empty();
        const double ka = a.LooValid ? a.LooPixels : kLast;
        const double kb = b.LooValid ? b.LooPixels : kLast;
        if (ka != kb)
            return ka < kb;
        return (a.Valid ? a.RmsPixels : kLast) < (b.Valid ? b.RmsPixels : kLast);
    });
    return scores;
}

} // namespace cartaris
