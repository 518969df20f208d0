/*
 * Both the package information table and the per-unit set-up hooks come from one constant list of
 * units in initialization order. Initialize walks the hooks forward and Finalize walks them in
 * reverse, and a shared counter makes only the first and the matching last call do that walk.
 */
#include "Cartaris_package.h"

#include <array>

namespace cartaris {

namespace {

// One entry per unit in initialization order. A unit that has set-up or
// tear-down work (beyond its constant tables) puts its functions here.
struct TUnitEntry {
    TPackageUnitInfo Info;
    void (*Init)();
    void (*Fini)();
};

constexpr std::array<TUnitEntry, 7> kUnits{{
    {{"cartaris_platform", pufRequired}, nullptr, nullptr},
    {{"plinth_rt", pufRequired}, nullptr, nullptr},
    {{"abacus_rt", pufRequired}, nullptr, nullptr},
    {{"Nrv_geobasics", pufContained}, nullptr, nullptr},
    {{"Nrv_geodb", pufContained}, nullptr, nullptr},
    {{"Nrv_geomap", pufContained}, nullptr, nullptr},
    {{"Nrv_geoatlas", pufContained}, nullptr, nullptr},
}};

// Copies each entry's Info into a contiguous array at compile time, because the table's Units
// pointer needs plain TPackageUnitInfo elements.
constexpr auto kInfos = [] {
    std::array<TPackageUnitInfo, kUnits.size()> infos{};
    for (std::size_t i = 0; i < kUnits.size(); ++i)
        infos[i] = kUnits[i].Info;
    return infos;
}();

constexpr TPackageInfoTable kTable{"cartaris_rt", CARTARIS_VERSION,
                                   static_cast<int32_t>(kInfos.size()), kInfos.data()};

int32_t initCount = 0;

} // namespace

int32_t PackageInitCount() noexcept {
    return initCount;
}

} // namespace cartaris

extern "C" {

void Initialize(void) {
    using namespace cartaris;
    // Post-increment: a count of 0 becomes 1 and runs the initializations, while 1 becomes 2 and
    // returns.
    if (initCount++ > 0)
        return;
    for (const auto& u : kUnits)
        if (u.Init)
            u.Init();
}

void Finalize(void) {
    using namespace cartaris;
    // An unmatched Finalize at 0 returns without going negative. A count of 2 drops to 1 and
    // returns; only 1 to 0 runs the finalizations.
    if (initCount == 0 || --initCount > 0)
        return;
    for (auto u = kUnits.rbegin(); u != kUnits.rend(); ++u)
        if (u->Fini)
            u->Fini();
}

const TPackageInfoTable* GetPackageInfoTable(void) {
    return &cartaris::kTable;
}
}
