// The calibrated map shared by the commands: loading it into a headless
// control, and the names of its graticule layers.
#include "cli_map.h"

#include "Nrv_gmcalfile.h"
#include "Plt_files.h"

#include <array>
#include <string_view>
#include <utility>

namespace cartaris::cli {

// Builds the control with no owner and with painting suppressed, and sets an image-request hook
// that can redirect the image name to the folder of BesideFile.
std::unique_ptr<TGeoMap> MakeMap(const std::string& BesideFile) {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    const std::string folder = ExtractFilePath(BesideFile);
    // The folder is captured by value, so the hook does not depend on BesideFile afterwards. A
    // name that is empty, starts with '/', or exists as given is left alone; only a relative name
    // found in that folder and not as given is rewritten.
    map->OnMapImageRequest = [folder](TObject*, std::string& FileName) {
        if (!FileName.empty() && FileName[0] != '/' && !FileExists(FileName) &&
            FileExists(folder + FileName))
            FileName = folder + FileName;
    };
    return map;
}

std::string LoadCalibration(TGeoMap& Map, const std::string& File, const std::string& Id) {
    if (!FileExists(File))
        return "cannot open '" + File + "'";
    // Parsing into a throwaway probe first means a missing file section is reported as text before
    // Map is touched; the probe and model are not used afterwards.
    TCalibData probe;
    TCalibModel model = cmUndefined;
    if (!ParseCalibData(File, Id, probe, model))
        return Id.empty() ? "no calibration in '" + File + "'"
                          : "no calibration '" + Id + "' in '" + File + "'";
    Map.LoadCalDataFromXML(File, Id);
    return {};
}

std::string LoadCalibratedMap(TGeoMap& Map, const std::string& File, const std::string& Id) {
    if (std::string err = LoadCalibration(Map, File, Id); !err.empty())
        return err;
    // An image width of zero or less after loading is taken to mean the image file was not found.
    // The name reported is the one the calibration holds.
    if (Map.MapImgWidth() <= 0)
        return "map image '" + Map.CalibData().MapFName + "' of '" + File + "' not found";
    return {};
}

const char* const kGraticuleNames = "none, points, lines, all, utm, points-utm";

std::optional<TShowGrat> ParseGraticule(const std::string& Name) {
    static constexpr std::array<std::pair<std::string_view, TShowGrat>, 6> names = {{
        {"none", sgNone},
        {"points", sgPoints},
        {"lines", sgLines},
        {"all", sgPointsAndLines},
        {"utm", sgUTMGrid},
        {"points-utm", sgPointsAndUTMGrid},
    }};
    // Linear search with exact, case-sensitive comparison, so "Lines" or "LINES" give nothing.
    for (const auto& [name, value] : names)
        if (name == Name)
            return value;
    return std::nullopt;
}

} // namespace cartaris::cli
