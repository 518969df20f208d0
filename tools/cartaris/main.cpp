// cartaris: the command-line host of the library. Each subcommand is one job
// a host program would do with the package; `cartaris <command> --help` tells
// its arguments.
#include "commands.h"

#include "Cartaris_package.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The first word of the command line that names no command at its level
// (CLI11 reports such a word as a missing command), or nullptr.
const char* UnknownCommand(const CLI::App& app, int argc, char** argv) {
    const CLI::App* level = &app;
    for (int i = 1; i < argc && argv[i][0] != '-'; ++i) {
        const auto subs = level->get_subcommands({});
        if (subs.empty())
            return nullptr;
        const CLI::App* next = nullptr;
        for (const CLI::App* sub : subs)
            if (sub->check_name(argv[i]))
                next = sub;
        if (next == nullptr)
            return argv[i];
        level = next;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"cartaris: geodesy, geographic database and calibrated maps", "cartaris"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("cartaris ") + GetPackageInfoTable()->Version);

    int exitCode = 0;
    cartaris::cli::AddInfoCommand(app, exitCode);
    cartaris::cli::AddGeoCommands(app, exitCode);
    cartaris::cli::AddDbCommands(app, exitCode);
    cartaris::cli::AddCalibCommands(app, exitCode);
    cartaris::cli::AddLmCommands(app, exitCode);
    cartaris::cli::AddRenderCommand(app, exitCode);
    cartaris::cli::AddMapCommands(app, exitCode);

    if (const char* word = UnknownCommand(app, argc, argv)) {
        std::fprintf(stderr, "cartaris: unknown command '%s' (see cartaris --help)\n", word);
        return 2;
    }
    try {
        app.parse(argc, argv); // the chosen command runs in its callback
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "cartaris: %s (see cartaris --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cartaris: %s\n", e.what());
        return 1;
    }
    return exitCode;
}
