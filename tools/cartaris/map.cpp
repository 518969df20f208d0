// `cartaris map`: generated maps and printing. `map new` writes an empty
// calibrated map of a latitude/longitude box, as the map control generates
// it, and draws the borders, rivers, lakes and towns of a geographic database
// on it. `map print` prints a calibrated map with its layers to a PDF file
// through the headless printer.
#include "commands.h"

#include "cli_input.h"
#include "cli_map.h"
#include "db_common.h"
#include "geodb_drawing.h"

#include "Nrv_filesys.h"
#include "Nrv_geomap.h"
#include "Nrv_math1.h"
#include "Plt_files.h"
#include "Plt_printer.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cartaris::cli {

namespace {

constexpr const char* kCmd = "cartaris map new: ";

struct MapNewOptions {
    std::string Out;
    std::string Box;
    std::string Step;
    std::string Size = "800x600";
    std::string Db;
};

// A failure of bad input; printed as one line.
struct MapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string> SplitCommas(const std::string& Text) {
    std::vector<std::string> parts(1);
    for (const char c : Text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

tools::TGeoBox ParseBox(const std::string& Text) {
    const std::vector<std::string> f = SplitCommas(Text);
    if (f.size() != 4)
        throw MapError("--box needs LATLO,LONLO,LATHI,LONHI, not \"" + Text + "\"");
    const auto angle = [&](int i, AngleKind Kind, double Limit) {
        const std::optional<double> v = ParseAngle(f[i], Kind);
        if (!v || std::fabs(*v) > Limit)
            throw MapError("--box: \"" + f[i] + "\" is not a " +
                           (Kind == AngleKind::Latitude ? "latitude" : "longitude") + " within ±" +
                           std::to_string(int(Limit)));
        return *v;
    };
    const tools::TGeoBox b{angle(0, AngleKind::Latitude, 90), angle(1, AngleKind::Longitude, 180),
                           angle(2, AngleKind::Latitude, 90), angle(3, AngleKind::Longitude, 180)};
    if (b.LatLow == b.LatHigh || b.LongLow == b.LongHigh)
        throw MapError("--box \"" + Text + "\" is empty");
    return b;
}

// The grid steps: given, or a 1-2-5 value near a fifth of each extent.
std::pair<double, double> ParseStep(const std::string& Text, const tools::TGeoBox& B) {
    if (Text.empty())
        return {Round125(std::fabs(B.LatHigh - B.LatLow) / 5),
                Round125(std::fabs(B.LongHigh - B.LongLow) / 5)};
    const std::vector<std::string> f = SplitCommas(Text);
    std::optional<double> lat, lon;
    if (f.size() == 2) {
        lat = ParseNumber(f[0]);
        lon = ParseNumber(f[1]);
    }
    if (!lat || !lon || !(*lat > 0) || !(*lon > 0) || !std::isfinite(*lat) || !std::isfinite(*lon))
        throw MapError("--step needs two positive numbers of degrees DLAT,DLON, not \"" + Text +
                       "\"");
    return {*lat, *lon};
}

std::pair<int32_t, int32_t> ParseSize(const std::string& Text) {
    const std::size_t x = Text.find_first_of("xX");
    const auto side = [](const std::string& S) -> std::optional<int32_t> {
        const std::optional<double> v = ParseNumber(S);
        if (!v || *v != std::floor(*v) || *v < 100 || *v > 100000)
            return std::nullopt;
        return static_cast<int32_t>(*v);
    };
    const std::optional<int32_t> w =
        x == std::string::npos ? std::nullopt : side(Text.substr(0, x));
    const std::optional<int32_t> h =
        x == std::string::npos ? std::nullopt : side(Text.substr(x + 1));
    if (!w || !h)
        throw MapError("--size needs WIDTHxHEIGHT, each a whole number of at least 100 pixels, "
                       "not \"" +
                       Text + "\"");
    if (int64_t{*w} * *h > TGeoMap::MaxMapImgPixels)
        throw MapError("--size " + Text + " has more than " +
                       std::to_string(TGeoMap::MaxMapImgPixels) + " pixels");
    return {*w, *h};
}

// Draws the database's items that reach into the box, placed by the
// generated map's layout and kept inside its frame.
void DrawDatabase(TGeoDB& DB, TCanvas& C, const tools::TGeoBox& B, int32_t Wid, int32_t Hgt) {
    constexpr int32_t frame = tools::kGeneratedMapFrame;
    const auto pixel = [&](double Lat, double Long) {
        const tools::TPixelD p = tools::GeneratedMapPixel(B, Wid, Hgt, Lat, Long);
        return TPoint{Rnd(p.X), Rnd(p.Y)};
    };
    C.SetClipRect(TRect{frame + 1, frame + 1, Wid - frame, Hgt - frame});
    C.Pen().SetStyle(psSolid);
    C.Brush().SetStyle(bsClear);

    struct Mark {
        TPoint At;
        std::string Name;
        bool Capital;
    };
    std::vector<Mark> marks;
    // Rivers and lakes blue ($BBGGRR), one of the 16 colours of the map file.
    tools::DrawDatabaseLines(
        DB, C, B, [&](double Lat, double Long) { return std::optional(pixel(Lat, Long)); },
        0xFF0000,
        [&](const TgdbData& D) {
            marks.push_back(
                {pixel(D.LatLow, D.LongLow), tools::ItemName(D), D.ItemKind == gitTown});
        });

    // Towns last, so that no line crosses their names.
    C.Pen().SetColor(0x000000);
    for (const Mark& m : marks) {
        const int32_t r = m.Capital ? 3 : 2;
        C.Brush().SetStyle(bsSolid);
        C.Brush().SetColor(m.Capital ? 0x0000FF : 0x000000);
        C.Rectangle(m.At.X - r, m.At.Y - r, m.At.X + r + 1, m.At.Y + r + 1);
        C.Brush().SetStyle(bsClear);
        // The name right of the mark, or left of it where it would run out of the frame.
        const int32_t w = C.TextWidth(m.Name);
        const int32_t x = m.At.X + r + 3 + w < Wid - frame ? m.At.X + r + 3 : m.At.X - r - 3 - w;
        C.TextOut(x, m.At.Y - C.TextHeight(m.Name) / 2, m.Name);
    }
    C.ResetClipRect();
}

int RunMapNew(const MapNewOptions& O) {
    try {
        const tools::TGeoBox box = ParseBox(O.Box);
        const auto [dLat, dLong] = ParseStep(O.Step, box);
        const auto [wid, hgt] = ParseSize(O.Size);
        if (StripPath(StripExtension(O.Out)).empty())
            throw MapError("\"" + O.Out + "\" names no file");
        if (const std::string folder = ExtractFilePath(O.Out);
            !folder.empty() && !DirectoryExists(folder))
            throw MapError("folder \"" + folder + "\" does not exist");

        std::unique_ptr<TGeoDB> db;
        if (!O.Db.empty())
            db = gdb::OpenExisting(gdb::BaseOf(O.Db));
        TOnDrawMapDataEvent draw;
        if (db)
            draw = [&db](TObject*, TCanvas& C, double LatLow, double LongLow, double LatHigh,
                         double LongHigh, int32_t Wid, int32_t Hgt) {
                DrawDatabase(*db, C, {LatLow, LongLow, LatHigh, LongHigh}, Wid, Hgt);
            };

        TGeoMap map(nullptr);
        map.SetName("map");
        map.CreateAndLoadEmptyMap(O.Out, box.LatLow, box.LongLow, box.LatHigh, box.LongHigh, dLat,
                                  dLong, wid, hgt, draw);
        std::cout << StripExtension(O.Out) << ".bmp  " << map.MapImgWidth() << " x "
                  << map.MapImgHeight() << '\n'
                  << StripExtension(O.Out) << ".xml  section " << TGeoMap::GeneratedMapDataID
                  << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << kCmd << e.what() << '\n';
    }
    return 1;
}

struct MapPrintOptions {
    std::string Calib;
    std::string Id;
    std::string Pdf;
    std::string Scale = "fit";
    std::string Paper = "A4";
    bool Landscape = false;
    int64_t Dpi = 300;
    std::string Graticule = "none";
    std::string Landmarks;
};

struct Paper {
    const char* Name;
    double WidthMM, HeightMM;
};
constexpr std::array<Paper, 3> kPapers = {{
    {"A4", 210, 297},
    {"A3", 297, 420},
    {"letter", 215.9, 279.4},
}};

// The scale's percentage (printer pixels per 100 map-image pixels); 0 for "fit".
int32_t ParseScale(const std::string& Text) {
    if (Text == "fit")
        return 0;
    const std::optional<double> v = ParseNumber(Text);
    if (!v || *v != std::floor(*v) || *v < 1 || *v > 100000)
        throw MapError("--scale \"" + Text + "\" is neither fit nor a percentage 1..100000");
    return static_cast<int32_t>(*v);
}

int RunMapPrint(const MapPrintOptions& O) {
    constexpr const char* cmd = "cartaris map print: ";
    TPdfPrinter& printer = DefaultPrinter();
    try {
        const int32_t scale = ParseScale(O.Scale);
        const Paper* paper = nullptr;
        for (const Paper& p : kPapers)
            if (LowerCase(p.Name) == LowerCase(O.Paper))
                paper = &p;
        if (paper == nullptr)
            throw MapError("--paper \"" + O.Paper + "\" is not A4, A3 or letter");
        if (O.Dpi < 1 || O.Dpi > 9600)
            throw MapError("--dpi " + std::to_string(O.Dpi) + " is outside 1..9600");
        const std::optional<TShowGrat> graticule = ParseGraticule(O.Graticule);
        if (!graticule)
            throw MapError("--graticule \"" + O.Graticule + "\" is not one of " + kGraticuleNames);

        auto map = MakeMap(O.Calib);
        if (const std::string err = LoadCalibratedMap(*map, O.Calib, O.Id); !err.empty())
            throw MapError(err);
        // The control is the whole map at magnification 1: a print scale
        // per control pixel is one per map-image pixel.
        map->SetBounds(0, 0, map->MapImgWidth(), map->MapImgHeight());
        map->SetShowGrat(*graticule);
        if (!O.Landmarks.empty()) {
            if (!FileExists(O.Landmarks))
                throw MapError("cannot open '" + O.Landmarks + "'");
            if (!map->LoadLandMarks(O.Landmarks, ""))
                throw MapError("no landmark set in '" + O.Landmarks + "'");
        }

        printer.SetFileName(O.Pdf);
        printer.SetPaperSizeMM(paper->WidthMM, paper->HeightMM);
        printer.SetOrientation(O.Landscape ? poLandscape : poPortrait);
        printer.SetResolution(static_cast<int32_t>(O.Dpi));
        printer.SetTitle(StripPath(StripExtension(O.Calib)));
        const double f =
            scale > 0 ? scale / 100.0
                      : std::min(static_cast<double>(printer.PageWidth()) / map->MapImgWidth(),
                                 static_cast<double>(printer.PageHeight()) / map->MapImgHeight());
        map->PrintIt(f);
        std::cout << O.Pdf << "  1 page " << paper->Name << (O.Landscape ? " landscape" : "")
                  << ", " << printer.PageWidth() << " x " << printer.PageHeight() << " at " << O.Dpi
                  << " dpi; map " << map->MapImgWidth() << " x " << map->MapImgHeight() << " at "
                  << Fixed(100 * f, 1) << "%\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << cmd << e.what() << '\n';
    }
    return 1;
}

} // namespace

void AddMapCommands(CLI::App& App, int& ExitCode) {
    auto* group = App.add_subcommand("map", "Generated maps and printing");
    group->require_subcommand(1);
    auto o = std::make_shared<MapNewOptions>();

    auto* create = group->add_subcommand(
        "new", "Write an empty calibrated map of a latitude/longitude box: OUT's extension is "
               "replaced by .bmp for the image (4 bit, a frame and a labelled graticule) and by "
               ".xml for its calibration (section " +
                   std::string(TGeoMap::GeneratedMapDataID) +
                   ", nine points); both files are replaced when they exist");
    create->add_option("out", o->Out, "Base name of the two files (e.g. maps/alps.bmp)")
        ->required();
    create
        ->add_option("--box", o->Box,
                     "LATLO,LONLO,LATHI,LONHI in degrees (decimal or 47d30' forms, N/S/E/W "
                     "letters allowed)")
        ->required();
    create->add_option("--step", o->Step,
                       "Graticule spacing DLAT,DLON in degrees (default: a 1-2-5 value near a "
                       "fifth of the box)");
    create->add_option("--size", o->Size, "Image size WIDTHxHEIGHT in pixels, at least 100 each")
        ->default_str("800x600");
    create->add_option("--db", o->Db,
                       "Draw the borders, rivers, lakes, towns and cities of this database "
                       "(base path, e.g. data/database/world)");
    create->callback([o, &ExitCode] { ExitCode = RunMapNew(*o); });

    auto p = std::make_shared<MapPrintOptions>();
    auto* print = group->add_subcommand(
        "print", "Print a calibrated map with its layers on one page of a PDF file, centred; "
                 "a failure leaves no file (and an existing one as it was)");
    print->add_option("calib", p->Calib, "Calibration file (its map image beside it)")->required();
    print->add_option("--id", p->Id, "Calibration section (default: the first)");
    print->add_option("--pdf", p->Pdf, "PDF file to write (replaced when it exists)")->required();
    print->add_option("--scale", p->Scale,
                      "fit (the whole map as large as the page allows) or a percentage: "
                      "printer pixels per 100 map-image pixels (default fit)");
    print->add_option("--paper", p->Paper, "A4, A3 or letter (default A4)");
    print->add_flag("--landscape", p->Landscape, "Turn the paper");
    print->add_option("--dpi", p->Dpi, "Printer resolution, 1..9600 (default 300)");
    print->add_option("--graticule", p->Graticule,
                      std::string(kGraticuleNames) + " (default none)");
    print->add_option("--landmarks", p->Landmarks, "Landmark file (its first set)");
    print->callback([p, &ExitCode] { ExitCode = RunMapPrint(*p); });
}

} // namespace cartaris::cli
