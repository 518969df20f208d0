// `cartaris lm`: landmark files and symbol repositories.
#include "commands.h"
#include "lm_commands.h"

#include <CLI/CLI.hpp>

namespace cartaris::cli {

void AddLmCommands(CLI::App& App, int& ExitCode) {
    CLI::App* lm = App.add_subcommand("lm", "Landmark files and symbol repositories");
    lm->require_subcommand(1);
    AddLmShowCommand(*lm, ExitCode);
    AddLmSymbolCommands(*lm, ExitCode);
}

} // namespace cartaris::cli
