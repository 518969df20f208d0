/*
 * Checks the runtime package's exported entry points: the info table that names the package and
 * flags each unit, the nesting counter kept by Initialize and Finalize, and that all three
 * functions can be found by their unmangled names in the loaded shared library.
 */
#include "Cartaris_package.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace cartaris {
namespace {

TEST(Package, InfoTableListsRequiredPackagesThenUnitsInStartOrder) {
    const TPackageInfoTable* t = GetPackageInfoTable();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->PackageName, "cartaris_rt");
    std::vector<std::string> required, contained;
    for (int32_t i = 0; i < t->Count; ++i)
        ((t->Units[i].Flags & pufRequired) ? required : contained).push_back(t->Units[i].Name);
    EXPECT_EQ(required, (std::vector<std::string>{"cartaris_platform", "plinth_rt", "abacus_rt"}));
    EXPECT_EQ(contained, (std::vector<std::string>{"Nrv_geobasics", "Nrv_geodb", "Nrv_geomap",
                                                   "Nrv_geoatlas"}));
    EXPECT_EQ(t->Units[0].Flags, pufRequired); // required packages come first
}

TEST(Package, InitializeAndFinalizeNest) {
    // The count must start at zero, so nothing earlier in this process may leave the package
    // initialized.
    ASSERT_EQ(PackageInitCount(), 0);
    Initialize();
    Initialize();
    EXPECT_EQ(PackageInitCount(), 2);
    Finalize();
    Finalize();
    EXPECT_EQ(PackageInitCount(), 0);
    Finalize(); // an unmatched Finalize does nothing
    EXPECT_EQ(PackageInitCount(), 0);
}

TEST(Package, EntryPointsHaveCLinkage) {
    // RTLD_NOLOAD returns a handle only if the library is already mapped into the process, so this
    // finds the copy the test binary links against instead of loading another.
    void* lib = ::dlopen(CARTARIS_RT_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using InfoFn = const TPackageInfoTable* (*)();
    auto info = reinterpret_cast<InfoFn>(::dlsym(lib, "GetPackageInfoTable"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info(), GetPackageInfoTable());
    EXPECT_NE(::dlsym(lib, "Initialize"), nullptr);
    EXPECT_NE(::dlsym(lib, "Finalize"), nullptr);
    ::dlclose(lib);
}

} // namespace
} // namespace cartaris
