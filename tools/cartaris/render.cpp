// `cartaris render`: the view of a calibrated map as the map control composes
// it (image, graticule, landmarks, highlight, frame), written as a PNG. The
// control runs headless; its picture is the file.
#include "commands.h"

#include "cli_input.h"
#include "cli_map.h"

#include "Nrv_geomap.h"
#include "Plt_files.h"
#include "Plt_imagefiles.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cartaris::cli {

namespace {

struct RenderOptions {
    std::string Calib;
    std::string Id;
    std::string Out;
    std::string Size = "500x400";
    std::string Center;
    std::string TopLeft;
    std::string Mag;
    bool Fit = false;
    std::string Graticule = "none";
    std::string GratDist;
    std::string UTMDist;
    std::string Landmarks;
    std::string LmId;
    int64_t Highlight = 0;
    bool AntiAlias = false;
    std::optional<int64_t> Threshold;
    std::string Frame = "sunken";
};

constexpr std::array<std::pair<std::string_view, TFrameStyle>, 5> kFrames = {{
    {"none", frsNone},
    {"sunken", frsSunken},
    {"raised", frsRaised},
    {"flat", frsFlat},
    {"double", frsDouble},
}};

template <class T, std::size_t N>
std::optional<T> Lookup(const std::array<std::pair<std::string_view, T>, N>& Names,
                        const std::string& Name) {
    for (const auto& [name, value] : Names)
        if (name == Name)
            return value;
    return std::nullopt;
}

// Two numbers separated by Sep ("640x480", "48.1,11.5"); nothing otherwise.
std::optional<std::pair<double, double>> ParsePair(const std::string& Text, char Sep) {
    const std::size_t at = Text.find(Sep);
    if (at == std::string::npos)
        return std::nullopt;
    const auto a = ParseNumber(std::string_view(Text).substr(0, at));
    const auto b = ParseNumber(std::string_view(Text).substr(at + 1));
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

bool IsInt32(double V, double Low) {
    return V == std::floor(V) && V >= Low && V <= 2147483647.0;
}

// Sets up the map as the options say; an error text when they cannot be met.
std::string Compose(TGeoMap& Map, const RenderOptions& o) {
    const auto size = ParsePair(o.Size, 'x');
    // A picture of up to 2^28 pixels (16384 x 16384) is a sensible limit for a file.
    if (!size || !IsInt32(size->first, 1) || !IsInt32(size->second, 1) ||
        size->first * size->second > 268435456.0)
        return "bad size '" + o.Size + "' (WIDTHxHEIGHT, at most 268435456 pixels)";
    const auto graticule = ParseGraticule(o.Graticule);
    if (!graticule)
        return "bad graticule '" + o.Graticule + "' (" + kGraticuleNames + ")";
    // Spacings of 0 or less leave the control's automatic spacing.
    double gratDist = 0;
    if (!o.GratDist.empty()) {
        const auto v = ParseNumber(o.GratDist);
        if (!v || *v > 60)
            return "bad graticule spacing '" + o.GratDist +
                   "' (degrees up to 60; 0 or less: automatic)";
        gratDist = std::max(*v, 0.0);
    }
    int32_t utmDist = 0;
    if (!o.UTMDist.empty()) {
        const auto v = ParseNumber(o.UTMDist);
        if (!v || *v != std::floor(*v) || *v > 10000000)
            return "bad UTM grid spacing '" + o.UTMDist +
                   "' (whole metres up to 10000000; 0 or less: automatic)";
        utmDist = static_cast<int32_t>(std::max(*v, 0.0));
    }
    const auto frame = Lookup(kFrames, o.Frame);
    if (!frame)
        return "bad frame '" + o.Frame + "' (none, sunken, raised, flat, double)";
    if (o.Threshold && (*o.Threshold <= 1000 || *o.Threshold > 2147483647))
        return "bad threshold " + std::to_string(*o.Threshold) + " (above 1000)";
    std::optional<double> mag;
    if (!o.Mag.empty()) {
        mag = ParseNumber(o.Mag);
        if (!mag || !(*mag > 0))
            return "bad magnification '" + o.Mag + "' (a positive number)";
    }
    std::optional<std::pair<double, double>> center, topLeft;
    if (!o.Center.empty()) {
        center = ParsePair(o.Center, ',');
        if (!center || std::abs(center->first) > 90)
            return "bad center '" + o.Center + "' (LAT,LON in degrees)";
    }
    if (!o.TopLeft.empty()) {
        topLeft = ParsePair(o.TopLeft, ',');
        if (!topLeft || !IsInt32(topLeft->first, -2147483648.0) ||
            !IsInt32(topLeft->second, -2147483648.0))
            return "bad top left '" + o.TopLeft + "' (X,Y in map-image pixels)";
    }

    Map.SetBounds(0, 0, static_cast<int32_t>(size->first), static_cast<int32_t>(size->second));
    if (std::string err = LoadCalibratedMap(Map, o.Calib, o.Id); !err.empty())
        return err;

    if (o.Fit)
        Map.ZoomFitPage();
    else if (mag)
        Map.SetMagnification(*mag);
    if (center) {
        int32_t x = 0, y = 0;
        if (!Map.CalcPixelCoords(center->first, center->second, x, y))
            return "the calibration cannot place " + o.Center;
        Map.BringMapPixelToCenter(TPoint{x, y});
    } else if (topLeft) {
        Map.SetTopLeft(
            TPoint{static_cast<int32_t>(topLeft->first), static_cast<int32_t>(topLeft->second)});
    }
    Map.SetShowGrat(*graticule);
    Map.SetGratLineDist(gratDist);
    Map.SetUTMGridDist(utmDist);
    Map.SetFrameStyle(*frame);
    Map.SetAntiAlias(o.AntiAlias);
    if (o.Threshold)
        Map.SetRandSampleLimit(static_cast<int32_t>(*o.Threshold));

    if (!o.Landmarks.empty()) {
        if (!FileExists(o.Landmarks))
            return "cannot open '" + o.Landmarks + "'";
        if (!Map.LoadLandMarks(o.Landmarks, o.LmId))
            return o.LmId.empty() ? "no landmark set in '" + o.Landmarks + "'"
                                  : "no landmark set '" + o.LmId + "' in '" + o.Landmarks + "'";
    }
    if (o.Highlight != 0) {
        if (o.Highlight < 1 || o.Highlight > Map.NumLandMarks())
            return "no landmark " + std::to_string(o.Highlight) + " to highlight (" +
                   std::to_string(Map.NumLandMarks()) + " loaded)";
        Map.SetHighLM(static_cast<int32_t>(o.Highlight));
    }
    return {};
}

int RunRender(const RenderOptions& o) {
    const std::string cmd = "cartaris render: ";
    try {
        // Painting waits until everything is set: one composition, as the control shows it.
        auto map = MakeMap(o.Calib);
        if (const std::string err = Compose(*map, o); !err.empty()) {
            std::cerr << cmd << err << '\n';
            return 1;
        }
        map->SetSuppressPaint(false);
        // Written beside the target and renamed over it: a failure leaves no
        // partial picture behind.
        const std::string part = o.Out + ".part";
        try {
            SavePngToFile(part, map->Surface());
        } catch (const std::exception& e) {
            std::remove(part.c_str());
            // The system's reason, without the temporary name.
            const std::string what = e.what();
            const std::size_t colon = what.rfind(": ");
            std::cerr << cmd << "cannot write '" << o.Out << "'"
                      << (colon == std::string::npos ? "" : what.substr(colon)) << '\n';
            return 1;
        }
        if (std::rename(part.c_str(), o.Out.c_str()) != 0) {
            const int err = errno;
            std::remove(part.c_str());
            std::cerr << cmd << "cannot write '" << o.Out << "': " << std::strerror(err) << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << cmd << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

void AddRenderCommand(CLI::App& App, int& ExitCode) {
    auto o = std::make_shared<RenderOptions>();
    auto* render = App.add_subcommand(
        "render", "Draw the view of a calibrated map as the map control shows it, as a PNG");
    render->add_option("calib", o->Calib, "Calibration file (its map image beside it)")->required();
    render->add_option("--id", o->Id, "Calibration section (default: the first)");
    render->add_option("--out", o->Out, "PNG file to write")->required();
    render->add_option("--size", o->Size, "Picture size WIDTHxHEIGHT (default 500x400)");
    auto* center = render->add_option("--center", o->Center, "Centre on LAT,LON (degrees)");
    auto* topLeft =
        render->add_option("--topleft", o->TopLeft, "Map-image pixel X,Y at the top left");
    center->excludes(topLeft);
    auto* mag = render->add_option("--mag", o->Mag, "Magnification (default 1)");
    auto* fit = render->add_flag("--fit", o->Fit, "Fit the whole map into the picture");
    mag->excludes(fit);
    render->add_option("--graticule", o->Graticule,
                       "none, points, lines, all, utm or points-utm (default none)");
    render->add_option("--grat-dist", o->GratDist,
                       "Graticule line spacing in degrees (default, or 0 or less: automatic)");
    render->add_option("--utm-dist", o->UTMDist,
                       "UTM grid spacing in metres (default, or 0 or less: automatic)");
    auto* landmarks = render->add_option("--landmarks", o->Landmarks, "Landmark file");
    render->add_option("--lm-id", o->LmId, "Landmark set (default: the first)")->needs(landmarks);
    render->add_option("--highlight", o->Highlight, "Highlight landmark N (1-based)")
        ->needs(landmarks);
    render->add_flag("--antialias", o->AntiAlias, "Smooth scaling of the map image");
    render->add_option("--threshold", o->Threshold,
                       "Thin out landmarks at random above this many in view (default 20000)");
    render->add_option("--frame", o->Frame,
                       "none, sunken, raised, flat or double (default sunken)");
    render->callback([o, &ExitCode] { ExitCode = RunRender(*o); });
}

} // namespace cartaris::cli
