// A calibrated map in a headless map control, as the commands that read a
// calibration (calib, render, map print) load it.
#pragma once

#include "Nrv_geomap.h"

#include <memory>
#include <optional>
#include <string>

namespace cartaris::cli {

/// A headless control that paints nothing and finds a calibration's image
/// beside BesideFile when the name the calibration holds is relative.
std::unique_ptr<TGeoMap> MakeMap(const std::string& BesideFile);

/// Loads section Id ('' for the first) of File into Map; an error text on failure.
std::string LoadCalibration(TGeoMap& Map, const std::string& File, const std::string& Id);

/// As LoadCalibration, and an error text when the map image was not found.
std::string LoadCalibratedMap(TGeoMap& Map, const std::string& File, const std::string& Id);

/// The graticule option's names: none, points, lines, all, utm, points-utm.
extern const char* const kGraticuleNames;
/// The graticule layer of one of kGraticuleNames; nothing for another name.
std::optional<TShowGrat> ParseGraticule(const std::string& Name);

} // namespace cartaris::cli
