// cartaris: the command-line host of the library. Each subcommand is one job
// a host program would do with the package; `cartaris <command> --help` tells
// its arguments.
#include "Cartaris_package.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Prints the package information table: what the package contains and
// which packages it requires, in initialization order.
int runInfo() {
    Initialize();
    const TPackageInfoTable* t = GetPackageInfoTable();
    std::printf("package  %s %s\n", t->PackageName, t->Version);
    std::printf("%-9s%s\n", "order", "unit");
    for (int32_t i = 0; i < t->Count; ++i) {
        const TPackageUnitInfo& u = t->Units[i];
        const char* kind = (u.Flags & pufRequired) != 0 ? "requires" : "contains";
        std::printf("%-9d%-20s%s\n", i + 1, u.Name, kind);
    }
    Finalize();
    return 0;
}

bool isCommand(const CLI::App& app, const char* name) {
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->check_name(name))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"cartaris: geodesy, geographic database and calibrated maps", "cartaris"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("cartaris ") + GetPackageInfoTable()->Version);

    auto* info = app.add_subcommand("info", "List the units of the package and what it requires");

    // CLI11 reports a mistyped command as a missing one; name it instead.
    if (argc > 1 && argv[1][0] != '-' && !isCommand(app, argv[1])) {
        std::fprintf(stderr, "cartaris: unknown command '%s' (see cartaris --help)\n", argv[1]);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "cartaris: %s (see cartaris --help)\n", e.what());
        return 2;
    }

    try {
        if (info->parsed())
            return runInfo();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cartaris: %s\n", e.what());
        return 1;
    }
    return 0;
}
