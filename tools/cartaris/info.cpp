// `cartaris info`: the package information table.
#include "commands.h"

#include "Cartaris_package.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace cartaris::cli {

namespace {

// What the package contains and which packages it requires, in
// initialization order.
int RunInfo() {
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

} // namespace

void AddInfoCommand(CLI::App& App, int& ExitCode) {
    App.add_subcommand("info", "List the units of the package and what it requires")
        ->callback([&ExitCode] { ExitCode = RunInfo(); });
}

} // namespace cartaris::cli
