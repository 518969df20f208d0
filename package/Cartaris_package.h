// Entry points of the run-time package cartaris_rt, exported with C linkage
// so that a host can also find them with dlsym after dlopen.
//
// A host calls Initialize once after loading the package and Finalize before
// unloading it. Initialize runs the unit initializations in dependency order:
// the platform units, the base and math libraries, then Nrv_geobasics,
// Nrv_geodb, Nrv_geomap and Nrv_geoatlas; Finalize runs the finalizations in
// the reverse order. Calls nest: only the first Initialize and the matching
// last Finalize do the work. Both belong to the user-interface thread.
#pragma once

#include "Plt_export.h"

#include <cstdint>

extern "C" {

/// Kinds of entries in the package information table.
enum TPackageUnitFlags : uint8_t {
    pufContained = 1, ///< a unit of this package
    pufRequired = 2,  ///< a package this one requires
};

struct TPackageUnitInfo {
    const char* Name;
    uint8_t Flags; ///< TPackageUnitFlags
};

/// What the package holds and needs. Entries are in initialization order:
/// required packages first, then the contained units.
struct TPackageInfoTable {
    const char* PackageName;
    const char* Version;
    int32_t Count;
    const TPackageUnitInfo* Units;
};

CARTARIS_API void Initialize(void);
CARTARIS_API void Finalize(void);
/// The table is static: valid for as long as the package is loaded.
CARTARIS_API const TPackageInfoTable* GetPackageInfoTable(void);
}

namespace cartaris {

/// Number of Initialize calls not yet matched by Finalize.
CARTARIS_API int32_t PackageInitCount() noexcept;

} // namespace cartaris
