// A user's program: the package entry points, a stream and the tag writer of
// the lower libraries, a UTM conversion, and an exception thrown inside
// cartaris_rt caught by its base class from plinth_rt (type information
// shared across the libraries).
#include <cartaris/Cartaris_package.h>
#include <cartaris/Nrv_geobasics.h>
#include <cartaris/Nrv_streams.h>

#include <cstdio>

int main() {
    Initialize();
    cartaris::TMemoryStream m;
    cartaris::WriteLnStream(m, "<geomap>");
    std::printf("%s %lld\n", GetPackageInfoTable()->PackageName, static_cast<long long>(m.Size()));

    int32_t zone = 0;
    double easting = 0, northing = 0;
    cartaris::LatLongToUTM(48, 11, cartaris::gelWGS84, zone, easting, northing);
    std::printf("%d %.3f %.3f\n", zone, easting, northing);

    try {
        cartaris::EllipsoidMinAxFlat(6378137, -1);
    } catch (const cartaris::ENRVError& e) {
        std::printf("caught: %s\n", e.what());
    }
    Finalize();
    return 0;
}
