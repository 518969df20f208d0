#include "commands.h"

namespace cartaris::cli {

void AddMapCommands(CLI::App&, int&) {}

} // namespace cartaris::cli
