#include "Cartaris_ozimap.h"

#include "Nrv_geodatum.h"
#include "Nrv_geotm.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_math1.h"
#include "Plt_files.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

namespace cartaris {

namespace {

// The .map names of the datums most maps use, with their rows of the datum
// table. Where a name covers several regional rows, the row of its widest
// area stands for it.
constexpr std::array<TOziDatum, 37> kOziDatums = {{
    {"WGS 84", 269},
    {"WGS 72", 268},
    {"European 1950", 59},
    {"European 1979", 84},
    {"NAD83", 155},
    {"NAD27 CONUS", 167},
    {"NAD27 Alaska", 158},
    {"NAD27 Bahamas", 163},
    {"NAD27 Canada", 159},
    {"NAD27 Canal Zone", 164},
    {"NAD27 Caribbean", 165},
    {"NAD27 Central", 166},
    {"NAD27 Cuba", 168},
    {"NAD27 Greenland", 171},
    {"NAD27 Mexico", 173},
    {"NAD27 San Salvador", 175},
    {"Ord Srvy Grt Britn", 183},
    {"Potsdam Rauenberg DHDN", 217},
    {"Rijksdriehoeksmeting", 13},
    {"CH-1903", 37},
    {"Tokyo", 262},
    {"Pulkovo 1942 (1)", 210},
    {"Pulkovo 1942 (2)", 210},
    {"Australian Geodetic 1966", 30},
    {"Australian Geodetic 1984", 31},
    {"Australian Geocentric 1994 (GDA94)", 91},
    {"Geodetic Datum 1949", 92},
    {"Finland Hayford", 127},
    {"RT 90", 219},
    {"Rome 1940", 143},
    {"Hermannskogel", 102},
    {"South American 1969", 231},
    {"Prov S American 1956", 205},
    {"Arc 1950", 15},
    {"Hartebeesthoek94", 98},
    {"ETRF89", 86},
    {"Korean Geodetic System 1995", 126},
}};

constexpr std::string_view kProjLatLong = "Latitude/Longitude";
constexpr std::string_view kProjMercator = "Mercator";
constexpr std::string_view kProjUTM = "(UTM) Universal Transverse Mercator";
constexpr int32_t kMaxPoints = 30;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

std::vector<std::string_view> SplitFields(std::string_view Line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = Line.find(',');
        fields.push_back(Trim(Line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        Line.remove_prefix(comma + 1);
    }
}

// A finite decimal number filling the whole text (a leading '+' allowed).
std::optional<double> Number(std::string_view Text) {
    if (!Text.empty() && Text.front() == '+')
        Text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    if (Text.empty() || r.ec != std::errc() || r.ptr != Text.data() + Text.size() ||
        !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Where the reader is, for messages.
struct TWhere {
    const std::string& Name;
    int32_t Line = 0;
    [[noreturn]] void Fail(const std::string& What) const {
        throw EOziMapError(Name + ": line " + std::to_string(Line) + ": " + What);
    }
};

int32_t PixelField(std::string_view Text, const char* What, const TWhere& W) {
    const std::optional<double> v = Number(Text);
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9)
        W.Fail(std::string(What) + " '" + std::string(Text) + "' is not a whole number");
    return static_cast<int32_t>(*v);
}

// Degrees and minutes with a hemisphere letter: "48", "7.5", "N".
double AngleFields(std::string_view Deg, std::string_view Min, std::string_view Hemi, bool Latitude,
                   const TWhere& W) {
    const char* what = Latitude ? "latitude" : "longitude";
    const std::optional<double> d = Number(Deg);
    const std::optional<double> m = Min.empty() ? std::optional<double>(0.0) : Number(Min);
    const double limit = Latitude ? 90 : 180;
    if (!d || !m || *d < 0 || *m < 0 || *m >= 60 || *d + *m / 60 > limit)
        W.Fail(std::string(what) + " '" + std::string(Deg) + "," + std::string(Min) +
               "' is not degrees and minutes within " + (Latitude ? "0..90" : "0..180"));
    const std::string h = LowerCase(Hemi);
    if (h != (Latitude ? "n" : "e") && h != (Latitude ? "s" : "w"))
        W.Fail(std::string(what) + " hemisphere '" + std::string(Hemi) + "' is not " +
               (Latitude ? "N or S" : "E or W"));
    const double v = *d + *m / 60;
    return h == "s" || h == "w" ? -v : v;
}

std::optional<int32_t> DatumByName(std::string_view Name) {
    for (const TOziDatum& d : kOziDatums)
        if (EqualNoCase(d.Name, Name))
            return d.Datum;
    const std::string upper = UpperCase(Name);
    for (int32_t n = 1; n <= DatumCount; ++n)
        if (DatumDataRow(n)->Name.str() == upper)
            return n;
    return std::nullopt;
}

// One point line as read, in the map's datum.
struct TRawPoint {
    int32_t X = 0, Y = 0;
    bool HasDeg = false;
    double Lat = 0, Long = 0;
    bool HasGrid = false;
    int32_t Zone = 0;
    bool South = false;
    double Easting = 0, Northing = 0;
    int32_t Line = 0;
};

// Fields: PointNN, xy, x, y, in, deg, latdeg, latmin, N|S, longdeg, longmin,
// E|W, grid, zone, easting, northing, N|S. Returns nothing for an unused
// point (no pixel).
std::optional<TRawPoint> ReadPoint(const std::vector<std::string_view>& F, TGeoEllipsoid Ellipsoid,
                                   const TWhere& W) {
    if (F.size() < 4)
        W.Fail("a point line needs its pixel (PointNN,xy,X,Y,...)");
    if (F[2].empty() && F[3].empty())
        return std::nullopt;
    TRawPoint p;
    p.Line = W.Line;
    p.X = PixelField(F[2], "pixel x", W);
    p.Y = PixelField(F[3], "pixel y", W);
    const auto field = [&F](std::size_t i) { return i < F.size() ? F[i] : std::string_view(); };
    if (!field(6).empty() || !field(9).empty()) {
        if (F.size() < 12)
            W.Fail("a point in degrees needs 12 fields (..., in, deg, D, M, N, D, M, E)");
        p.Lat = AngleFields(F[6], F[7], F[8], true, W);
        p.Long = AngleFields(F[9], F[10], F[11], false, W);
        p.HasDeg = true;
    }
    if (!field(14).empty() || !field(15).empty()) {
        if (F.size() < 16)
            W.Fail("a grid point needs 17 fields (..., grid, ZONE, EASTING, NORTHING, N)");
        const std::optional<double> zone = Number(F[13]);
        if (!zone || *zone != std::floor(*zone) || *zone < 1 || *zone > 60)
            W.Fail("grid zone '" + std::string(F[13]) +
                   "' is not a UTM zone 1..60 (other grids are not read; give the point "
                   "in degrees)");
        const std::optional<double> e = Number(F[14]);
        const std::optional<double> n = Number(F[15]);
        if (!e || !n)
            W.Fail("grid easting '" + std::string(F[14]) + "' or northing '" + std::string(F[15]) +
                   "' is not a number");
        const std::string h = LowerCase(field(16));
        if (!h.empty() && h != "n" && h != "s")
            W.Fail("grid hemisphere '" + std::string(F[16]) + "' is not N or S");
        if (!UTMInDomain(*e, *n, h == "s", Ellipsoid))
            W.Fail("grid position " + std::string(F[14]) + " " + std::string(F[15]) +
                   " lies outside the UTM zone's domain");
        p.HasGrid = true;
        p.Zone = static_cast<int32_t>(*zone);
        p.South = h == "s";
        p.Easting = *e;
        p.Northing = *n;
    }
    if (!p.HasDeg && !p.HasGrid)
        W.Fail("the point has a pixel but no position");
    return p;
}

// Everything of the file the calibration is made from.
struct TParsed {
    std::string Title, Image, Projection, DatumName;
    bool PolyCal = false;
    int32_t Datum = 0;
    std::vector<TRawPoint> Points;
    std::array<std::optional<TPoint>, 4> CornerXY;
    std::array<std::optional<TCoords>, 4> CornerLL; // map datum
    std::optional<double> Resolution;
    int32_t ImgW = 0, ImgH = 0;
};

std::vector<std::string> SplitLines(std::string_view Bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < Bytes.size()) {
        const std::size_t stop = Bytes.find_first_of("\r\n", from);
        if (stop == std::string_view::npos) {
            lines.push_back(Win1252ToUtf8(Bytes.substr(from)));
            break;
        }
        lines.push_back(Win1252ToUtf8(Bytes.substr(from, stop - from)));
        from = stop + 1;
        if (Bytes[stop] == '\r' && from < Bytes.size() && Bytes[from] == '\n')
            ++from;
    }
    return lines;
}

// The number of an MMPXY/MMPLL line, 1..4.
std::size_t CornerIndex(const std::vector<std::string_view>& F, const TWhere& W) {
    const std::optional<double> n = F.size() >= 4 ? Number(F[1]) : std::nullopt;
    if (!n || (*n != 1 && *n != 2 && *n != 3 && *n != 4))
        W.Fail("a corner line needs its number 1..4 and two values (" + std::string(F[0]) +
               ",N,A,B)");
    return static_cast<std::size_t>(*n) - 1;
}

TParsed Parse(std::string_view Text, const std::string& Name) {
    const std::vector<std::string> lines = SplitLines(Text);
    TWhere w{Name, 1};
    if (lines.empty() || !LowerCase(lines[0]).starts_with("oziexplorer map data file"))
        w.Fail("not a .map file (one starts with \"OziExplorer Map Data File\")");
    if (lines.size() < 5) {
        w.Line = static_cast<int32_t>(lines.size());
        w.Fail("the file ends before its datum line (line 5)");
    }
    TParsed p;
    p.Title = std::string(Trim(lines[1]));
    std::string_view image = Trim(lines[2]);
    if (const std::size_t slash = image.find_last_of("\\/"); slash != std::string_view::npos)
        image.remove_prefix(slash + 1);
    p.Image = std::string(image);

    w.Line = 5;
    p.DatumName = std::string(SplitFields(lines[4])[0]);
    const std::optional<int32_t> datum = DatumByName(p.DatumName);
    if (!datum)
        w.Fail("unknown datum '" + p.DatumName + "'");
    p.Datum = *datum;

    bool haveProjection = false;
    for (std::size_t i = 5; i < lines.size(); ++i) {
        w.Line = static_cast<int32_t>(i + 1);
        const std::vector<std::string_view> f = SplitFields(lines[i]);
        const std::string key = LowerCase(f[0]);
        if (key == "map projection") {
            if (f.size() < 2 || f[1].empty())
                w.Fail("the projection line names no projection");
            p.Projection = std::string(f[1]);
            for (std::size_t k = 2; k + 1 < f.size(); ++k)
                if (EqualNoCase(f[k], "PolyCal"))
                    p.PolyCal = EqualNoCase(f[k + 1], "Yes");
            haveProjection = true;
        } else if (key.size() == 7 && key.starts_with("point") && key[5] >= '0' && key[5] <= '9' &&
                   key[6] >= '0' && key[6] <= '9') {
            if (std::optional<TRawPoint> pt = ReadPoint(f, DatumDataRow(p.Datum)->Ellipsoid, w)) {
                if (p.Points.size() == gmMaxCalQuads)
                    w.Fail("more points than a calibration holds (" +
                           std::to_string(gmMaxCalQuads) + ")");
                p.Points.push_back(*pt);
            }
        } else if (key == "mmpxy") {
            const std::size_t k = CornerIndex(f, w);
            p.CornerXY[k] =
                TPoint{PixelField(f[2], "corner x", w), PixelField(f[3], "corner y", w)};
        } else if (key == "mmpll") {
            const std::size_t k = CornerIndex(f, w);
            const std::optional<double> lon = Number(f[2]);
            const std::optional<double> lat = Number(f[3]);
            if (!lon || !lat || std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
                w.Fail("corner position '" + std::string(f[2]) + "," + std::string(f[3]) +
                       "' is not a longitude and latitude in degrees");
            p.CornerLL[k] = TCoords{*lat, *lon};
        } else if (key == "mm1b") {
            const std::optional<double> r = f.size() >= 2 ? Number(f[1]) : std::nullopt;
            if (!r || *r < 0)
                w.Fail("the resolution (MM1B) is not a number of metres per pixel");
            p.Resolution = *r;
        } else if (key == "iwh") {
            if (f.size() < 4)
                w.Fail("the image size line needs width and height (IWH,Map Image "
                       "Width/Height,W,H)");
            p.ImgW = PixelField(f[2], "image width", w);
            p.ImgH = PixelField(f[3], "image height", w);
            if (p.ImgW < 0 || p.ImgH < 0)
                w.Fail("the image size is negative");
        }
    }
    if (!haveProjection) {
        w.Line = static_cast<int32_t>(lines.size());
        w.Fail("the file has no \"Map Projection\" line");
    }
    if (p.Points.empty())
        throw EOziMapError(Name + ": the file has no calibration points");
    if (p.ImgW == 0 && p.ImgH == 0)
        for (const auto& c : p.CornerXY)
            if (c) {
                p.ImgW = std::max(p.ImgW, c->X);
                p.ImgH = std::max(p.ImgH, c->Y);
            }
    return p;
}

// Is C a latitude and longitude?
bool IsPosition(const TCoords& C) {
    return std::fabs(C.Latit) <= 90 && std::fabs(C.Longit) <= 180;
}

// WGS 84 from the map's datum.
TCoords ToWGS84(int32_t Datum, TCoords C) {
    if (Datum == DatumWGS84)
        return C;
    double lat = 0, lon = 0, h = 0;
    (void)HelmertTransform(Datum, C.Latit, C.Longit, 0.0, DatumWGS84, lat, lon, h);
    return TCoords{lat, lon};
}

// Does Miller's fit to the points follow the Mercator fit to them within
// half a pixel across the map's latitudes? Both are straight in longitude,
// so only the rows are compared.
bool MillerMatchesMercator(TGeoMap& Map, std::span<const TControlPoint> Points, double LatLow,
                           double LatHigh, std::string& Why) {
    const auto mercator = [](double lat) {
        return std::log(std::tan(std::numbers::pi / 4 + lat * std::numbers::pi / 360));
    };
    // Rows against the Mercator ordinate, least squares.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(Points.size());
    for (const TControlPoint& p : Points) {
        const double m = mercator(p.Lat);
        sx += m;
        sy += p.Y;
        sxx += m * m;
        sxy += m * p.Y;
    }
    const double det = n * sxx - sx * sx;
    if (!CalibDataShortfall(
             CalibrationOfPoints(Map.CalibData(), cmMillerCylindrical, Points, {}, -1),
             cmMillerCylindrical)
             .empty() ||
        det == 0) {
        Why = "the points do not determine a Miller calibration";
        return false;
    }
    const double slope = (n * sxy - sx * sy) / det;
    const double icept = (sy - slope * sx) / n;
    CalibrateFromPoints(Map, cmMillerCylindrical, Points, {});
    double worst = 0;
    constexpr int kSamples = 64;
    for (int k = 0; k <= kSamples; ++k) {
        const double lat = LatLow + (LatHigh - LatLow) * k / kSamples;
        double x = 0, y = 0;
        if (!Map.CalcSubPixelCoords(lat, Points[0].Long, x, y)) {
            worst = std::numeric_limits<double>::infinity();
            break;
        }
        worst = std::max(worst, std::fabs(y - (slope * mercator(lat) + icept)));
    }
    char text[120];
    std::snprintf(text, sizeof text, "Miller follows Mercator within %.3f px", worst);
    Why = text;
    return worst <= 0.5;
}

} // namespace

std::span<const TOziDatum> OziDatums() noexcept {
    return kOziDatums;
}

TOziMapImport ReadOziMap(std::string_view Text, const std::string& Name) {
    const TParsed p = Parse(Text, Name);
    TOziMapImport r;
    r.Projection = p.Projection;
    r.PolyCal = p.PolyCal;
    r.DatumName = p.DatumName;
    r.Datum = p.Datum;
    r.ImgWidth = p.ImgW;
    r.ImgHeight = p.ImgH;
    const TGeoEllipsoid ellipsoid = DatumDataRow(p.Datum)->Ellipsoid;

    const bool utm = EqualNoCase(p.Projection, kProjUTM) && !p.PolyCal;
    // Positions in the map's datum; grid points give theirs through the grid.
    std::vector<TCoords> datumPos;
    for (const TRawPoint& q : p.Points) {
        TCoords c{q.Lat, q.Long};
        if (q.HasGrid && (utm || !q.HasDeg))
            UTMToLatLong(q.Easting, q.Northing, q.Zone, q.South, ellipsoid, c.Latit, c.Longit);
        datumPos.push_back(c);
    }
    TCalibZone zone;
    for (const TRawPoint& q : p.Points)
        if (q.HasGrid) {
            zone = TCalibZone{q.Zone, q.South};
            break;
        }
    for (std::size_t i = 0; i < p.Points.size(); ++i) {
        const TRawPoint& q = p.Points[i];
        TControlPoint c;
        c.X = q.X;
        c.Y = q.Y;
        const TCoords pos = utm ? datumPos[i] : ToWGS84(p.Datum, datumPos[i]);
        c.Lat = pos.Latit;
        c.Long = pos.Longit;
        r.Points.push_back(c);
        r.PointLines.push_back(q.Line);
    }
    if (utm && std::none_of(p.Points.begin(), p.Points.end(),
                            [](const TRawPoint& q) { return q.HasGrid; }))
        zone = ZoneOfPoints(r.Points);
    for (std::size_t i = 0; utm && i < p.Points.size(); ++i) {
        const TRawPoint& q = p.Points[i];
        TControlPoint& c = r.Points[i];
        if (q.HasGrid && q.Zone == zone.Zone && q.South == zone.South) {
            c.Easting = q.Easting;
            c.Northing = q.Northing;
            continue;
        }
        LatLongToUTMInZone(c.Lat, c.Long, zone.Zone, zone.South, ellipsoid, c.Easting, c.Northing);
        // A UTM map's grid reaches a neighbouring zone, not further.
        if (!UTMInDomain(c.Easting, c.Northing, zone.South, ellipsoid))
            TWhere{Name, q.Line}.Fail("the point lies outside the grid of the map's zone " +
                                      EncodeUTMZone(zone.Zone, zone.South));
    }

    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    TCalibData base;
    base.MapFName = p.Image;
    base.Caption = p.Title;
    base.Ellipsoid = utm ? ellipsoid : gelWGS84;
    map.SetCalibData(base);

    // The latitudes the map spans: its points and corners.
    double latLow = r.Points[0].Lat, latHigh = latLow;
    for (const TControlPoint& c : r.Points) {
        latLow = std::min(latLow, c.Lat);
        latHigh = std::max(latHigh, c.Lat);
    }
    for (const auto& c : p.CornerLL)
        if (c) {
            const TCoords w = ToWGS84(p.Datum, *c);
            latLow = std::min(latLow, w.Latit);
            latHigh = std::max(latHigh, w.Latit);
        }

    std::optional<TCalibModel> exact;
    if (utm) {
        exact = cmUTM;
        r.Choice = "the projection's own model";
    } else if (EqualNoCase(p.Projection, kProjLatLong) && !p.PolyCal) {
        exact = cmEquiRect;
        r.Choice = "the projection's own model";
    } else if (EqualNoCase(p.Projection, kProjMercator) && !p.PolyCal) {
        std::string why;
        if (MillerMatchesMercator(map, r.Points, latLow, latHigh, why)) {
            exact = cmMillerCylindrical;
            r.Choice = why;
        } else {
            r.Choice = why + "; ranked by leave-one-out error";
        }
        map.SetCalibData(base);
    } else {
        r.Choice = p.PolyCal ? "polynomial calibration; ranked by leave-one-out error"
                             : "projection without a model of its own; ranked by leave-one-out "
                               "error";
    }

    if (exact) {
        r.Scores.push_back(ScoreCalibModel(map, *exact, r.Points, zone));
        if (!r.Scores[0].LeftOut.empty())
            throw EOziMapError(Name + ": the " + std::string(CalibModelNames[*exact]) +
                               " model cannot be fitted: " + r.Scores[0].LeftOut);
    } else {
        static constexpr std::array<TCalibModel, 5> candidates = {
            cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmParabolicIp};
        r.Scores = RankCalibModels(map, candidates, r.Points, zone);
        // Errors within a hundredth of a pixel do not tell models apart:
        // of those, the earlier candidate wins (on a grid of points the
        // interpolation is as exact as the projection that made them).
        const auto preferred = [&](const TModelScore& s) {
            return std::find(candidates.begin(), candidates.end(), s.Model) - candidates.begin();
        };
        if (r.Scores[0].LooValid) {
            auto best = r.Scores.begin();
            for (auto s = r.Scores.begin(); s != r.Scores.end(); ++s)
                if (s->LeftOut.empty() && s->LooValid &&
                    s->LooPixels <= r.Scores[0].LooPixels + 0.01 &&
                    preferred(*s) < preferred(*best))
                    best = s;
            std::rotate(r.Scores.begin(), best, best + 1);
        }
        if (!r.Scores[0].LeftOut.empty())
            throw EOziMapError(Name + ": no calibration model can be fitted to the " +
                               std::to_string(r.Points.size()) + " points");
    }
    r.Model = r.Scores[0].Model;
    map.SetCalibData(base);
    CalibrateFromPoints(map, r.Model, r.Points, zone);
    for (const TControlPoint& c : r.Points)
        r.Residuals.push_back(ResidualOfPoint(map, c));
    r.Cal = map.CalibData();

    // Corners: the file's, placed by their pixels (the corner nearest the
    // image's top left is the top left, and so on), else the calibration's.
    const bool allLL = std::all_of(p.CornerLL.begin(), p.CornerLL.end(),
                                   [](const auto& c) { return c.has_value(); });
    const int32_t W = p.ImgW, H = p.ImgH;
    const std::array<TPoint, 4> cornerPixels = {TPoint{0, 0}, TPoint{0, H}, TPoint{W, H},
                                                TPoint{W, 0}}; // in TCorners order
    if (allLL) {
        // MMPXY's usual order: top left, top right, bottom right, bottom left.
        constexpr std::array<TCorners, 4> usual = {gcoTopLeft, gcoTopRight, gcoBottomRight,
                                                   gcoBottomLeft};
        const bool allXY = std::all_of(p.CornerXY.begin(), p.CornerXY.end(),
                                       [](const auto& c) { return c.has_value(); });
        for (std::size_t k = 0; k < 4; ++k) {
            TCorners slot = usual[k];
            if (allXY) {
                const TPoint xy = *p.CornerXY[k];
                const bool right = 2 * static_cast<int64_t>(xy.X) > W;
                const bool bottom = 2 * static_cast<int64_t>(xy.Y) > H;
                slot = bottom ? (right ? gcoBottomRight : gcoBottomLeft)
                              : (right ? gcoTopRight : gcoTopLeft);
            }
            r.Cal.Corners[slot] = utm ? *p.CornerLL[k] : ToWGS84(p.Datum, *p.CornerLL[k]);
        }
    } else if (W > 0 && H > 0) {
        TCornerArray corners{};
        for (std::size_t k = 0; k < 4; ++k) {
            bool v = false;
            corners[k] = TCoords{map.CalcLatitude(cornerPixels[k].X, cornerPixels[k].Y, v),
                                 map.CalcLongitude(cornerPixels[k].X, cornerPixels[k].Y, v)};
        }
        // A model that runs past the pole at the image's edge gives no corners.
        if (std::all_of(corners.begin(), corners.end(), IsPosition))
            r.Cal.Corners = corners;
    }
    // Resolution as the map control measures it: along the middle row.
    if (W > 0) {
        bool v = false;
        const double latL = map.CalcLatitude(0, H / 2, v), lonL = map.CalcLongitude(0, H / 2, v);
        const double latR = map.CalcLatitude(W, H / 2, v), lonR = map.CalcLongitude(W, H / 2, v);
        r.Cal.Resolution = SphereGreatCircleDist(6378000.0, latL, lonL, latR, lonR) / W;
    } else if (p.Resolution) {
        r.Cal.Resolution = *p.Resolution;
    }
    return r;
}

TOziMapImport ReadOziMapFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead);
    std::string bytes(static_cast<std::size_t>(f.Size()), '\0');
    f.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return ReadOziMap(bytes, FileName);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// "  48, 7.50000000,N": whole degrees, minutes with eight decimals (1e-10°).
std::string DegMin(double V, bool Latitude) {
    const auto units = static_cast<int64_t>(std::llround(std::fabs(V) * 60 * 1e8));
    const int64_t deg = units / 6'000'000'000;
    const int64_t rest = units % 6'000'000'000;
    char text[64];
    std::snprintf(text, sizeof text, "%4lld,%3lld.%08lld,%c", static_cast<long long>(deg),
                  static_cast<long long>(rest / 100'000'000),
                  static_cast<long long>(rest % 100'000'000),
                  Latitude ? (V < 0 ? 'S' : 'N') : (V < 0 ? 'W' : 'E'));
    return text;
}

std::string Fixed(double V, int Decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", Decimals, V);
    return text;
}

struct TMapPoint {
    int32_t X = 0, Y = 0;
    double Lat = 0, Long = 0;
    double Northing = 0, Easting = 0; // cmUTM only
};

// Of more than the format holds, the points spread widest: each next one
// is the farthest from those already taken (the first one first).
std::vector<TMapPoint> Spread(std::vector<TMapPoint> All) {
    if (All.size() <= static_cast<std::size_t>(kMaxPoints))
        return All;
    std::vector<TMapPoint> taken{All[0]};
    std::vector<double> nearest(All.size(), std::numeric_limits<double>::infinity());
    while (taken.size() < static_cast<std::size_t>(kMaxPoints)) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < All.size(); ++i) {
            const double dx = All[i].X - taken.back().X, dy = All[i].Y - taken.back().Y;
            nearest[i] = std::min(nearest[i], dx * dx + dy * dy);
            if (nearest[i] > nearest[best])
                best = i;
        }
        taken.push_back(All[best]);
    }
    return taken;
}

} // namespace

std::string OziMapText(const TCalibData& Cal, TCalibModel Model, const std::string& ImageFile,
                       int32_t ImgWidth, int32_t ImgHeight) {
    if (Model >= cmUndefined)
        throw EOziMapError("cannot write a calibration without a model as a .map file");
    const bool utm = Model == cmUTM;
    if (utm && !(Cal.UTMZone >= 1 && Cal.UTMZone <= 60))
        throw EOziMapError("cannot write a UTM calibration without its zone as a .map file");
    std::string_view datum = "WGS 84";
    if (utm && Cal.Ellipsoid != gelWGS84) {
        const auto d = std::find_if(kOziDatums.begin(), kOziDatums.end(), [&](const TOziDatum& d) {
            return DatumDataRow(d.Datum)->Ellipsoid == Cal.Ellipsoid;
        });
        if (d == kOziDatums.end())
            throw EOziMapError("no datum of the .map format is on the ellipsoid " +
                               std::string(GeoEllipsoidId[Cal.Ellipsoid]) +
                               " of the UTM calibration");
        datum = d->Name;
    }

    std::vector<TMapPoint> points;
    if (Model == cmParabolicIp) {
        TGeoMap map(nullptr);
        map.SetSuppressPaint(true);
        map.SetCalibData(Cal);
        map.SetCalibModel(cmParabolicIp);
        for (int32_t i = 1; i <= std::clamp(Cal.NumCalLines, 0, gmMaxCalLines); ++i)
            for (int32_t k = 1; k <= std::clamp(Cal.CalLines[i].NumPoints, 0, gmMaxLinePoints);
                 ++k) {
                const TPoint px = Cal.CalLines[i].CalPoints[k];
                bool v1 = false, v2 = false;
                const double lat = map.CalcLatitude(px, v1), lon = map.CalcLongitude(px, v2);
                if (v1 && v2 && std::fabs(lat) <= 90 && std::fabs(lon) <= 180)
                    points.push_back(TMapPoint{px.X, px.Y, lat, lon});
            }
    } else {
        for (int32_t i = 1; i <= std::clamp(Cal.NumCalQuads, 0, gmMaxCalQuads); ++i) {
            const TCalQuad& q = Cal.CalQuads[i];
            TMapPoint p{q.MapX, q.MapY, q.Latitude, q.Longitude};
            if (utm) {
                if (!UTMInDomain(q.Longitude, q.Latitude, Cal.UTMSouth, Cal.Ellipsoid))
                    throw EOziMapError("the UTM point at pixel " + std::to_string(q.MapX) + " " +
                                       std::to_string(q.MapY) +
                                       " lies outside its zone's grid; the .map format cannot "
                                       "carry it");
                p.Northing = q.Latitude;
                p.Easting = q.Longitude;
                UTMToLatLong(q.Longitude, q.Latitude, Cal.UTMZone, Cal.UTMSouth, Cal.Ellipsoid,
                             p.Lat, p.Long);
            }
            if (std::isfinite(p.Lat) && std::isfinite(p.Long) && std::fabs(p.Lat) <= 90 &&
                std::fabs(p.Long) <= 180)
                points.push_back(p);
        }
    }
    if (points.empty())
        throw EOziMapError("the calibration has no points to write as a .map file");
    points = Spread(std::move(points));

    std::string t;
    const auto line = [&t](std::string_view s) {
        t += Utf8ToWin1252(s);
        t += "\r\n";
    };
    line("OziExplorer Map Data File Version 2.2");
    line(Cal.Caption.empty() ? ImageFile : Cal.Caption);
    line(ImageFile);
    line("1 ,Map Code,");
    line(std::string(datum) + "," + std::string(datum) + ",   0.0000,   0.0000," +
         std::string(datum));
    line("Reserved 1");
    line("Reserved 2");
    line("Magnetic Variation,,,E");
    const std::string_view projection = utm ? kProjUTM : kProjLatLong;
    const bool polyCal = !utm && Model != cmEquiRect;
    line("Map Projection," + std::string(projection) + ",PolyCal," + (polyCal ? "Yes" : "No") +
         ",AutoCalOnly,No,BSBUseWPX,No");
    for (int32_t k = 1; k <= kMaxPoints; ++k) {
        char head[32];
        std::snprintf(head, sizeof head, "Point%02d,xy,", k);
        if (static_cast<std::size_t>(k) > points.size()) {
            line(std::string(head) +
                 "     ,     ,in, deg,    ,        ,N,    ,        ,W, grid,   ,           ,"
                 "           ,N");
            continue;
        }
        const TMapPoint& p = points[static_cast<std::size_t>(k) - 1];
        char pixel[48];
        std::snprintf(pixel, sizeof pixel, "%5d,%5d,in, deg,", p.X, p.Y);
        std::string grid = " grid,   ,           ,           ,N";
        if (utm)
            grid = " grid," + std::to_string(Cal.UTMZone) + "," + Fixed(p.Easting, 3) + "," +
                   Fixed(p.Northing, 3) + "," + (Cal.UTMSouth ? "S" : "N");
        line(std::string(head) + pixel + DegMin(p.Lat, true) + "," + DegMin(p.Long, false) + "," +
             grid);
    }
    line("Projection Setup,,,,,,,,,,");
    line("Map Feature = MF ; Map Comment = MC     These follow if they exist");
    line("Track File = TF      These follow if they exist");
    line("Moving Map Parameters = MM?    These follow if they exist");
    const auto& c = Cal.Corners;
    const bool corners = !(c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) &&
                         std::all_of(c.begin(), c.end(), IsPosition);
    if (ImgWidth > 0 && ImgHeight > 0 && corners) {
        line("MM0,Yes");
        line("MMPNUM,4");
        // Top left, top right, bottom right, bottom left.
        const std::array<TPoint, 4> xy = {TPoint{0, 0}, TPoint{ImgWidth, 0},
                                          TPoint{ImgWidth, ImgHeight}, TPoint{0, ImgHeight}};
        const std::array<TCorners, 4> which = {gcoTopLeft, gcoTopRight, gcoBottomRight,
                                               gcoBottomLeft};
        for (std::size_t k = 0; k < 4; ++k)
            line("MMPXY," + std::to_string(k + 1) + "," + std::to_string(xy[k].X) + "," +
                 std::to_string(xy[k].Y));
        for (std::size_t k = 0; k < 4; ++k)
            line("MMPLL," + std::to_string(k + 1) + "," + Fixed(c[which[k]].Longit, 8) + "," +
                 Fixed(c[which[k]].Latit, 8));
    }
    if (Cal.Resolution > 0)
        line("MM1B," + Fixed(Cal.Resolution, 6));
    if (ImgWidth > 0 && ImgHeight > 0)
        line("IWH,Map Image Width/Height," + std::to_string(ImgWidth) + "," +
             std::to_string(ImgHeight));
    return t;
}

void WriteOziMapFile(const std::string& FileName, const TCalibData& Cal, TCalibModel Model,
                     const std::string& ImageFile, int32_t ImgWidth, int32_t ImgHeight) {
    ReplaceFileContents(FileName, OziMapText(Cal, Model, ImageFile, ImgWidth, ImgHeight));
}

} // namespace cartaris
