#include <cartaris/Cartaris_package.h>
#include <cartaris/Nrv_streams.h>

#include <cstdio>

int main() {
    Initialize();
    cartaris::TMemoryStream m;
    cartaris::WriteLnStream(m, "<geomap>");
    std::printf("%s %lld\n", GetPackageInfoTable()->PackageName, static_cast<long long>(m.Size()));
    Finalize();
    return 0;
}
