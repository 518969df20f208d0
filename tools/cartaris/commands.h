// The command groups of the command-line host. Each adds its subcommands to
// the application; their callbacks store the process exit code.
#pragma once

namespace CLI {
class App;
}

namespace cartaris::cli {

void AddInfoCommand(CLI::App& App, int& ExitCode);
void AddGeoCommands(CLI::App& App, int& ExitCode);
void AddDbCommands(CLI::App& App, int& ExitCode);
void AddCalibCommands(CLI::App& App, int& ExitCode);
void AddLmCommands(CLI::App& App, int& ExitCode);
void AddRenderCommand(CLI::App& App, int& ExitCode);
void AddMapCommands(CLI::App& App, int& ExitCode);

} // namespace cartaris::cli
