#include "commands.h"

namespace cartaris::cli {

void AddRenderCommand(CLI::App&, int&) {}

} // namespace cartaris::cli
