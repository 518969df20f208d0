// `cartaris calib`: calibrations of map images, through a headless map
// control: show a calibration file, convert points with it, and fit one (or
// every) calibration model to a list of control points, with residuals and a
// leave-one-out comparison of the models.
#include "commands.h"

#include "cli_input.h"
#include "cli_map.h"

#include "calib_common.h"

#include "Nrv_geobasics.h"
#include "Nrv_geomap.h"
#include "Nrv_math1.h"
#include "Plt_files.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace cartaris::cli {

std::string ModelName(TCalibModel Model) {
    return std::string(CalibModelNames[static_cast<std::size_t>(Model)]);
}

std::string Figure(bool Valid, double V, int Decimals) {
    return Valid ? Fixed(V, Decimals) : std::string("-");
}

namespace {

struct CalibOptions {
    std::string File;
    std::string Id;
    bool ToGeo = false;
    bool ToPixel = false;
    std::vector<std::string> Args;
    std::string Model;
    std::string Points;
    std::string Image;
    std::string Out;
    std::string Utm;
    int Precision = -1; // decimals of converted output; -1: the defaults
};

std::optional<TCalibModel> FindModel(const std::string& Name) {
    const std::string lower = LowerCase(Name);
    for (std::size_t i = 0; i < CalibModelNames.size(); ++i)
        if (CalibModelNames[i] == lower && i != cmUndefined)
            return static_cast<TCalibModel>(i);
    return std::nullopt;
}

std::string Coords(double Lat, double Long) {
    return Fixed(Lat, 5) + " " + Fixed(Long, 5);
}

int RunShow(const CalibOptions& o) {
    auto map = MakeMap(o.File);
    if (const std::string err = LoadCalibration(*map, o.File, o.Id); !err.empty()) {
        std::cerr << "cartaris calib show: " << err << '\n';
        return 1;
    }
    const TCalibData& cal = map->CalibData();
    std::cout << "model       " << ModelName(map->CalibModel()) << '\n';
    std::cout << "caption     " << cal.Caption << '\n';
    std::cout << "map         " << cal.MapFName;
    if (map->MapImgWidth() > 0)
        std::cout << " (" << map->MapImgWidth() << " x " << map->MapImgHeight() << ")";
    else if (!cal.MapFName.empty())
        std::cout << " (not found)";
    std::cout << '\n';
    // Corners come from the image's outline; a calibration saved without its
    // image has all four at the position of pixel (0, 0).
    const auto& c = cal.Corners;
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) {
        std::cout << "corners     unknown (calibrated without its image)\n";
    } else {
        const char* cornerNames[] = {"top left", "bottom left", "bottom right", "top right"};
        for (std::size_t i = 0; i < c.size(); ++i)
            std::cout << (i == 0 ? "corners     " : "            ") << cornerNames[i] << ": "
                      << Coords(c[i].Latit, c[i].Longit) << '\n';
    }
    std::cout << "resolution  " << Fixed(cal.Resolution, 3) << " m/pixel\n";
    if (cal.UTMZone >= 1 && cal.UTMZone <= 60)
        std::cout << "utm zone    " << EncodeUTMZone(cal.UTMZone, cal.UTMSouth) << '\n';
    std::cout << "ellipsoid   " << GeoEllipsoidId[cal.Ellipsoid] << '\n';
    std::cout << "lines       " << cal.NumCalLines << '\n';
    for (int32_t i = 1; i <= cal.NumCalLines; ++i) {
        const TCalibLine& line = cal.CalLines[i];
        std::cout << "  " << (line.LineType == gtlMeridian ? "meridian " : "parallel ")
                  << FloatToStr(line.LineValue) << ':';
        for (int32_t k = 1; k <= line.NumPoints; ++k)
            std::cout << " [" << line.CalPoints[k].X << ',' << line.CalPoints[k].Y << ']';
        std::cout << '\n';
    }
    std::cout << "quads       " << cal.NumCalQuads << '\n';
    const int decimals = map->CalibModel() == cmUTM ? 3 : 7;
    for (int32_t i = 1; i <= cal.NumCalQuads; ++i) {
        const TCalQuad& q = cal.CalQuads[i];
        std::cout << "  " << Fixed(q.Latitude, decimals) << ' ' << Fixed(q.Longitude, decimals)
                  << " -> " << q.MapX << ' ' << q.MapY << '\n';
    }
    double qx = 0, qy = 0;
    map->CalibQuality(qx, qy);
    std::cout << "quality     x " << Fixed(qx, 3) << " px, y " << Fixed(qy, 3) << " px\n";
    return 0;
}

// The pixels --to-geo converts: the map image and as much again on every
// side, where models that fit the map reasonably still extrapolate. Without
// the image, the box of the calibration's points stands in for it (as much
// again as its larger side where it is flat). No limit without any point.
struct PixelDomain {
    bool Limited = false;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

PixelDomain PixelDomainOf(const TGeoMap& Map) {
    PixelDomain d;
    double x0 = 0, y0 = 0, x1 = Map.MapImgWidth(), y1 = Map.MapImgHeight();
    if (Map.MapImgWidth() <= 0) {
        const TCalibData& cal = Map.CalibData();
        bool any = false;
        const auto widen = [&](double x, double y) {
            x0 = any ? std::min(x0, x) : x;
            x1 = any ? std::max(x1, x) : x;
            y0 = any ? std::min(y0, y) : y;
            y1 = any ? std::max(y1, y) : y;
            any = true;
        };
        for (int32_t i = 1; i <= cal.NumCalQuads; ++i)
            widen(cal.CalQuads[i].MapX, cal.CalQuads[i].MapY);
        for (int32_t i = 1; i <= cal.NumCalLines; ++i)
            for (int32_t k = 1; k <= cal.CalLines[i].NumPoints; ++k)
                widen(cal.CalLines[i].CalPoints[k].X, cal.CalLines[i].CalPoints[k].Y);
        if (!any)
            return d;
    }
    const double flat = std::max(x1 - x0, y1 - y0);
    const double w = x1 > x0 ? x1 - x0 : flat, h = y1 > y0 ? y1 - y0 : flat;
    return PixelDomain{true, x0 - w, y0 - h, x1 + w, y1 + h};
}

// The result of converting one point: its text, or why there is none.
struct Converted {
    std::string Text;
    std::string Error;
};

Converted ToGeo(const TGeoMap& Map, const PixelDomain& Domain, double X, double Y, int Decimals) {
    if (Domain.Limited && !(X >= Domain.X0 && X <= Domain.X1 && Y >= Domain.Y0 && Y <= Domain.Y1))
        return {{},
                "pixel " + FloatToStr(X) + " " + FloatToStr(Y) +
                    " lies further outside the map than the map's own size (x " +
                    FloatToStr(Domain.X0) + ".." + FloatToStr(Domain.X1) + ", y " +
                    FloatToStr(Domain.Y0) + ".." + FloatToStr(Domain.Y1) + ")"};
    bool v1 = false, v2 = false;
    const int32_t px = Rnd(X), py = Rnd(Y);
    const double lat = Map.CalcLatitude(px, py, v1);
    const double lon = Map.CalcLongitude(px, py, v2);
    if (!v1 || !v2)
        return {{},
                "the calibration cannot convert pixel " + std::to_string(px) + " " +
                    std::to_string(py)};
    // A model extrapolates past the pole without noticing; no place lies there.
    if (std::fabs(lat) > 90)
        return {{},
                "pixel " + std::to_string(px) + " " + std::to_string(py) +
                    " lies beyond the pole (latitude " + Fixed(lat, 3) + ")"};
    return {Fixed(lat, Decimals) + ' ' + Fixed(lon, Decimals), {}};
}

// Decimals < 0: the integer pixel of the specified conversion; otherwise
// the model's continuous pixel with that many decimals. Typed: the
// latitude and longitude as the input gave them, for messages.
Converted ToPixel(const TGeoMap& Map, double Lat, double Long, const InputLine& Typed,
                  int Decimals) {
    const std::string none =
        "the calibration cannot convert " + Typed.Fields[0] + " " + Typed.Fields[1];
    if (Decimals >= 0) {
        double x = 0, y = 0;
        if (!Map.CalcSubPixelCoords(Lat, Long, x, y))
            return {{}, none};
        return {Fixed(x, Decimals) + ' ' + Fixed(y, Decimals), {}};
    }
    int32_t x = 0, y = 0;
    if (!Map.CalcPixelCoords(Lat, Long, x, y))
        return {{}, none};
    return {std::to_string(x) + ' ' + std::to_string(y), {}};
}

int RunConvert(const CalibOptions& o) {
    auto map = MakeMap(o.File);
    if (const std::string err = LoadCalibration(*map, o.File, o.Id); !err.empty()) {
        std::cerr << "cartaris calib convert: " << err << '\n';
        return 1;
    }
    const PixelDomain domain = PixelDomainOf(*map);
    const auto convert = [&](const InputLine& line, std::string& out) -> std::string {
        LineFields f{line, {}};
        Converted c;
        if (o.ToGeo) {
            if (!f.Count(2, "X Y"))
                return f.Error;
            const double x = f.Number(0, "pixel x"), y = f.Number(1, "pixel y");
            if (!f.Error.empty())
                return f.Error;
            c = ToGeo(*map, domain, x, y, o.Precision >= 0 ? o.Precision : 7);
        } else {
            double lat = 0, lon = 0;
            if (!f.Position(lat, lon))
                return f.Error;
            c = ToPixel(*map, lat, lon, line, o.Precision);
        }
        out = c.Text;
        return c.Error;
    };
    return ForEachLine("calib convert", o.Args, convert);
}

// --- fit ---------------------------------------------------------------------

// Reads "X Y LATITUDE LONGITUDE" (or "X Y NORTHING EASTING" in Zone) per line;
// '#' starts a comment.
std::string ReadPoints(const std::string& File, const std::optional<UtmZone>& Zone,
                       std::vector<TControlPoint>& Points) {
    std::ifstream in(File);
    if (!in)
        return "cannot open '" + File + "'";
    std::string text;
    for (int64_t number = 1; std::getline(in, text); ++number) {
        const InputLine input = SplitLine(number, text);
        if (input.Fields.empty())
            continue;
        const std::string where = File + ": line " + std::to_string(number) + ": ";
        LineFields fields{input, {}};
        if (!fields.Count(4, Zone ? "X Y NORTHING EASTING" : "X Y LATITUDE LONGITUDE"))
            return where + fields.Error;
        const double x = fields.Number(0, "pixel x"), y = fields.Number(1, "pixel y");
        if (!fields.Error.empty())
            return where + fields.Error;
        if (x != std::floor(x) || y != std::floor(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9)
            return where + "pixel coordinates must be integers";
        TControlPoint p;
        p.X = static_cast<int32_t>(x);
        p.Y = static_cast<int32_t>(y);
        if (Zone) {
            p.Northing = fields.Number(2, "northing");
            p.Easting = fields.Number(3, "easting");
            if (fields.Error.empty())
                fields.Error = UtmToGeo(*Zone, p.Easting, p.Northing, gelWGS84, p.Lat, p.Long);
        } else {
            fields.LatLong(2, p.Lat, p.Long);
        }
        if (!fields.Error.empty())
            return where + fields.Error;
        Points.push_back(p);
    }
    if (Points.empty())
        return "no control points in '" + File + "'";
    if (Points.size() > static_cast<std::size_t>(gmMaxCalQuads))
        return "at most " + std::to_string(gmMaxCalQuads) + " control points fit a calibration";
    return {};
}

} // namespace

void PrintModelScores(std::span<const TModelScore> Scores) {
    std::cout << "rank  model              rms px    rms m   loo px    loo m\n";
    int rank = 0;
    for (const TModelScore& s : Scores) {
        // A model left out has no place in the ranking.
        const std::string place = s.LeftOut.empty() ? std::to_string(++rank) : "-";
        char line[160];
        std::snprintf(line, sizeof line, "%4s  %-17s %8s %8s %8s %8s\n", place.c_str(),
                      ModelName(s.Model).c_str(), Figure(s.Valid, s.RmsPixels, 2).c_str(),
                      Figure(s.Valid, s.RmsMetres, 1).c_str(),
                      Figure(s.LooValid, s.LooPixels, 2).c_str(),
                      Figure(s.LooValid, s.LooMetres, 1).c_str());
        std::cout << line;
    }
    for (const TModelScore& s : Scores) {
        if (!s.LeftOut.empty())
            std::cout << ModelName(s.Model) << ": left out: " << s.LeftOut << '\n';
        else if (!s.Valid)
            std::cout << ModelName(s.Model) << ": cannot convert every control point\n";
        else if (!s.NoLoo.empty())
            std::cout << ModelName(s.Model) << ": no leave-one-out figures: " << s.NoLoo << '\n';
    }
}

namespace {

// Ranks every model by how well it predicts points it was not fitted to
// and prints the ranking; returns the best model, cmUndefined when none can
// be fitted.
TCalibModel RankModels(TGeoMap& Map, const std::vector<TControlPoint>& Points,
                       const TCalibZone& Zone) {
    static constexpr std::array<TCalibModel, 6> models = {
        cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM};
    const std::vector<TModelScore> scores = RankCalibModels(Map, models, Points, Zone);
    PrintModelScores(scores);
    return scores.front().LeftOut.empty() ? scores.front().Model : cmUndefined;
}

// Prints each point's residual under the calibration Map holds.
void PrintResiduals(const TGeoMap& Map, const std::vector<TControlPoint>& Points, const char* Cmd) {
    std::cout << "point        x        y   res px    res m\n";
    double sumPx = 0, sumM = 0;
    bool valid = true;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        const TPointResidual r = ResidualOfPoint(Map, Points[i]);
        valid = valid && r.Valid;
        sumPx += r.Pixels * r.Pixels;
        sumM += r.Metres * r.Metres;
        char line[160];
        std::snprintf(line, sizeof line, "%5zu %8d %8d %8s %8s\n", i + 1, Points[i].X, Points[i].Y,
                      Figure(r.Valid, r.Pixels, 2).c_str(), Figure(r.Valid, r.Metres, 1).c_str());
        std::cout << line;
    }
    const double n = static_cast<double>(Points.size());
    std::cout << "rms                     " << Figure(valid, std::sqrt(sumPx / n), 2) << ' '
              << Figure(valid, std::sqrt(sumM / n), 1) << '\n';
    if (!valid)
        std::cerr << Cmd << "the " << ModelName(Map.CalibModel())
                  << " calibration cannot convert every control point\n";
}

int RunFit(const CalibOptions& o) {
    const char* cmd = "cartaris calib fit: ";
    std::optional<UtmZone> givenZone;
    if (!o.Utm.empty() && !(givenZone = ParseUtmZone(o.Utm))) {
        std::cerr << cmd << "cannot read --utm zone '" << o.Utm << "' (" << ZoneNotation << ")\n";
        return 2;
    }
    const bool all = LowerCase(o.Model) == "all";
    const std::optional<TCalibModel> model = all ? std::nullopt : FindModel(o.Model);
    if (!all && !model) {
        std::cerr << cmd << "unknown model '" << o.Model
                  << "' (parabolicip, biquadraticpn, conicconformal, millercylindrical, "
                     "equirect, utm, all)\n";
        return 2;
    }
    if (!o.Image.empty() && !TGeoMap::CanLoadMapImg(o.Image)) {
        std::cerr << cmd << "cannot use '" << o.Image
                  << "' as the map image: the map control loads JPEG (.jpg, .jpeg) and BMP "
                     "(.bmp) images\n";
        return 2;
    }
    std::vector<TControlPoint> points;
    if (const std::string err = ReadPoints(o.Points, givenZone, points); !err.empty()) {
        std::cerr << cmd << err << '\n';
        return 1;
    }
    const TCalibZone zone =
        givenZone ? TCalibZone{givenZone->Zone, givenZone->South} : ZoneOfPoints(points);
    if (!givenZone)
        for (TControlPoint& p : points)
            LatLongToUTMInZone(p.Lat, p.Long, zone.Zone, zone.South, gelWGS84, p.Easting,
                               p.Northing);

    auto map = MakeMap(o.Points);
    if (!o.Image.empty()) {
        if (!FileExists(o.Image)) {
            std::cerr << cmd << "cannot open '" << o.Image << "'\n";
            return 1;
        }
        map->SetMapImgName(o.Image);
    }

    TCalibModel chosen = model.value_or(cmUndefined);
    if (all) {
        chosen = RankModels(*map, points, zone);
        if (chosen == cmUndefined) {
            std::cerr << cmd << "no model can be fitted to these points\n";
            return 1;
        }
        if (!o.Out.empty())
            std::cout << "writing the best model, " << ModelName(chosen) << '\n';
    }
    const TCalibData cal = CalibrationOfPoints(map->CalibData(), chosen, points, zone, -1);
    if (const std::string why = CalibDataShortfall(cal, chosen); !why.empty()) {
        std::cerr << cmd << "cannot fit the " << ModelName(chosen) << " model: " << why << '\n';
        return 1;
    }
    CalibrateFromPoints(*map, chosen, points, zone);
    if (!all)
        PrintResiduals(*map, points, cmd);
    if (!o.Out.empty()) {
        try {
            map->SaveCalDataIntoXML(o.Out, o.Id);
        } catch (const EInOutError& e) {
            std::cerr << cmd << e.what() << '\n';
            return 1;
        }
    }
    return 0;
}

} // namespace

void AddCalibCommands(CLI::App& App, int& ExitCode) {
    auto* calib = App.add_subcommand(
        "calib", "Map calibrations: show a calibration file, convert points, fit models");
    calib->require_subcommand(1);
    auto o = std::make_shared<CalibOptions>();

    auto* show = calib->add_subcommand(
        "show", "Model, corners, resolution, calibration lines and quads, quality");
    show->add_option("file", o->File, "Calibration file")->required();
    show->add_option("--id", o->Id, "Section identifier (default: the first section)");
    show->callback([o, &ExitCode] { ExitCode = RunShow(*o); });

    auto* convert = calib->add_subcommand(
        "convert", "Convert points with a calibration: pixels X Y to latitude and longitude "
                   "(--to-geo) or back (--to-pixel); one point per line on standard input");
    convert->add_option("file", o->File, "Calibration file")->required();
    convert->add_option("point", o->Args, "The point; without it, standard input");
    convert->add_option("--id", o->Id, "Section identifier (default: the first section)");
    auto* toGeo = convert->add_flag("--to-geo", o->ToGeo, "Pixel X Y to latitude longitude");
    auto* toPixel = convert->add_flag("--to-pixel", o->ToPixel, "Latitude longitude to pixel X Y");
    toGeo->excludes(toPixel);
    convert
        ->add_option("--precision", o->Precision,
                     "Decimals of the output: pixels from the continuous model with this many "
                     "decimals (default: whole pixels), degrees (default: 7)")
        ->check(CLI::Range(0, 12));
    convert->callback([o, &ExitCode] {
        if (!o->ToGeo && !o->ToPixel)
            throw CLI::RequiredError("--to-geo or --to-pixel");
        ExitCode = RunConvert(*o);
    });

    auto* fit = calib->add_subcommand(
        "fit", "Calibrate from control points (lines X Y LATITUDE LONGITUDE, or X Y NORTHING "
               "EASTING with --utm) and print each point's residual; --model all ranks every "
               "model by leave-one-out error");
    fit->add_option("--model", o->Model,
                    "parabolicip, biquadraticpn, conicconformal, millercylindrical, equirect, "
                    "utm or all")
        ->required();
    fit->add_option("points", o->Points, "Control-point file")->required();
    fit->add_option("--image", o->Image, "Map image (JPEG or BMP) for corners and resolution");
    fit->add_option("--out", o->Out,
                    "Write the calibration into this file: the section of that identifier is "
                    "replaced, or a section is appended; the rest of the file stays as it is");
    fit->add_option("--id", o->Id, "Section identifier of the written calibration");
    fit->add_option("--utm", o->Utm,
                    std::string("Points are UTM northing/easting in this zone, e.g. 32n; ") +
                        ZoneNotation);
    fit->callback([o, &ExitCode] { ExitCode = RunFit(*o); });
#ifdef CARTARIS_WITH_INTERCHANGE
    AddCalibInterchangeCommands(*calib, ExitCode);
#endif
}

} // namespace cartaris::cli
