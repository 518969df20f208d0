// Ellipsoid tables and the flattening/eccentricity functions.
#include "Nrv_geoellipsoid.h"

#include <cmath>

namespace cartaris {

constexpr std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidId = {
    "gelWGS84",        "gelWGS72",         "gelWGS66",       "gelWGS60",     "gelClrk80RGS",
    "gelClrk66",       "gelBess41",        "gelBess41Jap",   "gelBess41Nam", "gelNewInt67",
    "gelInt24",        "gelEver69",        "gelEver56",      "gelEver48",    "gelEver30Ind",
    "gelEverPak",      "gelEverest",       "gelGRS80",       "gelAiry30",    "gelModifAiry",
    "gelFish68",       "gelFish60",        "gelModifFish60", "gelAuNat65",   "gelKrass40",
    "gelHough60",      "gelSphere",        "gelIndo74",      "gelHelm06",    "gelSGS85",
    "gelSAm69",        "gelATS77",         "gelAuthSph",     "gelBesselMod", "gelCGCS2000",
    "gelClrk58",       "gelClrk66Mich",    "gelClrk80",      "gelClrk80Arc", "gelClrk80Benoit",
    "gelClrk80IGN",    "gelClrk80intfoot", "gelClrk80SGA22", "gelDan76",     "gelEver30",
    "gelEver75",       "gelGEM10C",        "gelGRS67",       "gelGRS67Mod",  "gelHughes80",
    "gelIAG75",        "gelInt24AuthSph",  "gelOSU86F",      "gelOSU91A",    "gelPlessis17",
    "gelPopVisSphere", "gelPZ90",          "gelStruve60",    "gelWarOffice", "gelHongKong63",
    "gelNahrwan29",
};

constexpr std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidName = {
    "WGS 1984",
    "WGS 1972",
    "WGS 1966",
    "WGS 1960",
    "Clarke 1880 RGS",
    "Clarke 1866",
    "Bessel 1841",
    "Bessel 1841 (Japan)",
    "Bessel 1841 (Namibia)",
    "New International 1967",
    "International 1924",
    "Everest 1969 (Malaysia)",
    "Everest 1956 (India)",
    "Everest 1948",
    "Everest 1830 (India 1937 adj.)",
    "Everest (Pakistan)",
    "Everest (1967 Definition)",
    "GRS 1980",
    "Airy 1830",
    "Modified Airy",
    "Fisher 1968",
    "Fisher 1960",
    "Modified Fisher 1960",
    "Australian Nat 1965",
    "Krassovsky 1940",
    "Hough 1960",
    "Normal Sphere",
    "Indonesian 1974",
    "Helmert 1906",
    "SGS 1985",
    "South American 1969",
    "ATS77",
    "Authalic Sphere",
    "Bessel Modified",
    "CGCS2000",
    "Clarke 1858",
    "Clarke 1866 Michigan",
    "Clarke 1880",
    "Clarke 1880 (Arc)",
    "Clarke 1880 (Benoit)",
    "Clarke 1880 (IGN)",
    "Clarke 1880 (international foot)",
    "Clarke 1880 (SGA 1922)",
    "Danish 1876",
    "Everest (1830 Definition)",
    "Everest 1830 (1975 Definition)",
    "GEM 10C",
    "GRS 1967",
    "GRS 1967 Modified",
    "Hughes 1980",
    "IAG 1975",
    "International 1924 Authalic Sphere",
    "OSU86F",
    "OSU91A",
    "Plessis 1817",
    "Popular Visualisation Sphere",
    "PZ-90",
    "Struve 1860",
    "War Office",
    "Hong Kong 1963",
    "Nahrwan 1929",
};

namespace {
// An ordinal outside the enumeration (a corrupt record) must not read past the
// table; it gives NaN axes and so NaN results.
TGeoEllipsoidAxes AxesOf(TGeoEllipsoid Ellipsoid) noexcept {
    if (Ellipsoid < GeoEllipsoidCount)
        return GeoEllipsoidData[Ellipsoid];
    return {std::nan(""), std::nan("")};
}
} // namespace

double RecipFlattening(TGeoEllipsoid Ellipsoid) noexcept {
    const TGeoEllipsoidAxes e = AxesOf(Ellipsoid);
    return RecipFlattening(e.a, e.b);
}

double RecipFlattening(double SemiMajor, double SemiMinor) noexcept {
    if (SemiMajor == SemiMinor)
        return 0;
    return 1 / (1 - SemiMinor / SemiMajor);
}

double RecipFlattening(double EccSquared) {
    if (EccSquared < 0 || EccSquared > 1)
        throw ENRVGeoBasicsError("invalid eccentricity");
    if (EccSquared == 0)
        return 0;
    return 1 / (1 - std::sqrt(1 - EccSquared));
}

double GeoEllEccSquared(TGeoEllipsoid Ellipsoid) noexcept {
    const TGeoEllipsoidAxes e = AxesOf(Ellipsoid);
    return GeoEllEccSquared(e.a, e.b);
}

double GeoEllEccSquared(double Axis1, double Axis2) noexcept {
    if (Axis1 == Axis2)
        return 0;
    const double q = Axis1 > Axis2 ? Axis2 / Axis1 : Axis1 / Axis2;
    return 1 - q * q;
}

double GeoEllEccSquared(double RecipFlat) noexcept {
    if (RecipFlat == 0)
        return 0;
    const double f = 1 / RecipFlat;
    return 2 * f - f * f;
}

double EllipsoidMinAxFlat(double SemiMajor, double RecipFlat) {
    if (RecipFlat < 0)
        throw ENRVGeoBasicsError("invalid reciprocal flattening");
    if (RecipFlat == 0)
        return SemiMajor;
    return SemiMajor * (1 - 1 / RecipFlat);
}

double EllipsoidMinAxEcc(double SemiMajor, double EccSquared) {
    if (EccSquared < 0)
        throw ENRVGeoBasicsError("invalid eccentricity");
    return SemiMajor * std::sqrt(1 - EccSquared);
}

} // namespace cartaris
