#include "lm_commands.h"

namespace cartaris::cli {

void AddLmShowCommand(CLI::App&, int&) {}

} // namespace cartaris::cli
