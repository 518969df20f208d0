// The subcommands of `cartaris lm`, one file each: landmark sets, and symbol
// repositories with their picture sheet.
#pragma once

namespace CLI {
class App;
}

namespace cartaris::cli {

void AddLmShowCommand(CLI::App& Lm, int& ExitCode);
void AddLmSymbolCommands(CLI::App& Lm, int& ExitCode);

} // namespace cartaris::cli
