// What the calibration commands share: model names, figures, the ranking
// table, and the commands of the interchange library.
#pragma once

#include "Cartaris_calrank.h"
#include "Nrv_gmtypes.h"

#include <span>
#include <string>

namespace CLI {
class App;
}

namespace cartaris::cli {

/// The model's name as calibration files write it.
std::string ModelName(TCalibModel Model);

/// V with Decimals decimals, or "-" when not Valid.
std::string Figure(bool Valid, double V, int Decimals);

/// The ranking table of models (rank, model, fit and leave-one-out errors),
/// then why each model that has no figures has none.
void PrintModelScores(std::span<const TModelScore> Scores);

/// `calib import` and `calib export` (only where the interchange library is built).
void AddCalibInterchangeCommands(CLI::App& Calib, int& ExitCode);

} // namespace cartaris::cli
