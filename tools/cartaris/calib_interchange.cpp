// `cartaris calib import` and `calib export`: calibrations in the Ozi .map
// format, through the interchange library.
#include "calib_common.h"

#include "cli_input.h"
#include "cli_map.h"

#include "Cartaris_ozimap.h"
#include "Nrv_geobasics.h"
#include "Nrv_gmcalfile.h"
#include "Plt_files.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

namespace cartaris::cli {

namespace {

struct InterchangeOptions {
    std::string File;
    std::string Id;
    std::string Out;
    std::string To;
    std::string Target;
};

void PrintImport(const TOziMapImport& R) {
    const TCalibData& cal = R.Cal;
    std::cout << "map         " << cal.MapFName << '\n';
    std::cout << "caption     " << cal.Caption << '\n';
    std::cout << "datum       " << R.DatumName << '\n';
    std::cout << "projection  " << R.Projection << (R.PolyCal ? " (polynomial)" : "") << '\n';
    std::cout << "model       " << ModelName(R.Model) << " (" << R.Choice << ")\n";
    if (R.Model == cmUTM)
        std::cout << "utm zone    " << EncodeUTMZone(cal.UTMZone, cal.UTMSouth) << " ("
                  << GeoEllipsoidId[cal.Ellipsoid] << ")\n";
    if (R.Scores.size() > 1)
        PrintModelScores(R.Scores);
    std::cout << "point  line        x        y   res px    res m\n";
    for (std::size_t i = 0; i < R.Points.size(); ++i) {
        const TPointResidual& r = R.Residuals[i];
        char line[160];
        std::snprintf(line, sizeof line, "%5zu %5d %8d %8d %8s %8s\n", i + 1, R.PointLines[i],
                      R.Points[i].X, R.Points[i].Y, Figure(r.Valid, r.Pixels, 2).c_str(),
                      Figure(r.Valid, r.Metres, 1).c_str());
        std::cout << line;
    }
    const TModelScore& s = R.Scores.front();
    std::cout << "rms                          " << Figure(s.Valid, s.RmsPixels, 2) << ' '
              << Figure(s.Valid, s.RmsMetres, 1) << '\n';
    std::cout << "loo                          " << Figure(s.LooValid, s.LooPixels, 2) << ' '
              << Figure(s.LooValid, s.LooMetres, 1) << '\n';
    const auto& c = cal.Corners;
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) {
        std::cout << "corners     unknown (the file gives neither corners nor image size)\n";
    } else {
        const char* names[] = {"top left", "bottom left", "bottom right", "top right"};
        for (std::size_t i = 0; i < c.size(); ++i)
            std::cout << (i == 0 ? "corners     " : "            ") << names[i] << ": "
                      << Fixed(c[i].Latit, 5) << ' ' << Fixed(c[i].Longit, 5) << '\n';
    }
    std::cout << "resolution  " << Fixed(cal.Resolution, 3) << " m/pixel\n";
}

// Runs Work and reports what stops it, a fault of the file or of writing,
// in one line: exit code 1.
template <class TWork> int Reported(const char* Cmd, TWork&& Work) {
    try {
        Work();
    } catch (const EOziMapError& e) {
        std::cerr << Cmd << e.what() << '\n';
        return 1;
    } catch (const EInOutError& e) {
        std::cerr << Cmd << e.what() << '\n';
        return 1;
    }
    return 0;
}

int RunImport(const InterchangeOptions& o) {
    const char* cmd = "cartaris calib import: ";
    return Reported(cmd, [&o] {
        const TOziMapImport r = ReadOziMapFile(o.File);
        PrintImport(r);
        if (!o.Out.empty())
            WriteRawCalDataIntoXMLFile(o.Out, o.Id, r.Cal, r.Model);
    });
}

int RunExport(const InterchangeOptions& o) {
    const char* cmd = "cartaris calib export: ";
    if (o.To == "geotiff") {
        std::cerr << cmd << "--to geotiff is not available yet\n";
        return 2;
    }
    if (o.To != "map") {
        std::cerr << cmd << "unknown format '" << o.To << "' (map)\n";
        return 2;
    }
    auto map = MakeMap(o.File);
    if (const std::string err = LoadCalibration(*map, o.File, o.Id); !err.empty()) {
        std::cerr << cmd << err << '\n';
        return 1;
    }
    return Reported(cmd, [&o, &map] {
        WriteOziMapFile(o.Target, map->CalibData(), map->CalibModel(), map->CalibData().MapFName,
                        map->MapImgWidth(), map->MapImgHeight());
    });
}

} // namespace

void AddCalibInterchangeCommands(CLI::App& Calib, int& ExitCode) {
    auto o = std::make_shared<InterchangeOptions>();

    auto* import = Calib.add_subcommand(
        "import", "Read an Ozi .map calibration: model, points with residuals, corners; "
                  "--out writes it as a calibration file");
    import->add_option("file", o->File, "The .map file")->required();
    import->add_option("--out", o->Out,
                       "Write the calibration into this file: the section of that identifier is "
                       "replaced, or a section is appended; the rest of the file stays as it is");
    import->add_option("--id", o->Id, "Section identifier of the written calibration");
    import->callback([o, &ExitCode] { ExitCode = RunImport(*o);
});

auto* exp = Calib.add_subcommand("export", "Write a calibration as an Ozi .map file");
exp->add_option("file", o->File, "Calibration file")->required();
exp->add_option("--id", o->Id, "Section identifier (default: the first section)");
exp->add_option("--to", o->To, "Format: map")->required();
exp->add_option("out", o->Target, "The file to write")->required();
exp->callback([o, &ExitCode] { ExitCode = RunExport(*o); });
} // namespace cartaris::cli

} // namespace cartaris::cli
