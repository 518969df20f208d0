#include "lm_commands.h"

namespace cartaris::cli {

void AddLmSymbolCommands(CLI::App&, int&) {}

} // namespace cartaris::cli
