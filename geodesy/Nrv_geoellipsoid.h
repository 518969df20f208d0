// Reference ellipsoids of the geodesy unit: the ellipsoid enumeration and its
// three exported tables, the hemisphere type, the flattening and eccentricity
// functions, and the unit's error class.
#pragma once

#include "Nrv_nrvbase.h"
#include "Plt_export.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cartaris {

/// The 61 reference ellipsoids. The ordinals are stored in files and records
/// and the datum table refers to them, so their order never changes.
enum TGeoEllipsoid : uint8_t {
    gelWGS84,
    gelWGS72,
    gelWGS66,
    gelWGS60,
    gelClrk80RGS,
    gelClrk66,
    gelBess41,
    gelBess41Jap,
    gelBess41Nam,
    gelNewInt67,
    gelInt24,
    gelEver69,
    gelEver56,
    gelEver48,
    gelEver30Ind,
    gelEverPak,
    gelEverest,
    gelGRS80,
    gelAiry30,
    gelModifAiry,
    gelFish68,
    gelFish60,
    gelModifFish60,
    gelAuNat65,
    gelKrass40,
    gelHough60,
    gelSphere,
    gelIndo74,
    gelHelm06,
    gelSGS85,
    gelSAm69,
    gelATS77,
    gelAuthSph,
    gelBesselMod,
    gelCGCS2000,
    gelClrk58,
    gelClrk66Mich,
    gelClrk80,
    gelClrk80Arc,
    gelClrk80Benoit,
    gelClrk80IGN,
    gelClrk80intfoot,
    gelClrk80SGA22,
    gelDan76,
    gelEver30,
    gelEver75,
    gelGEM10C,
    gelGRS67,
    gelGRS67Mod,
    gelHughes80,
    gelIAG75,
    gelInt24AuthSph,
    gelOSU86F,
    gelOSU91A,
    gelPlessis17,
    gelPopVisSphere,
    gelPZ90,
    gelStruve60,
    gelWarOffice,
    gelHongKong63,
    gelNahrwan29,
};

/// Number of ellipsoids; valid ordinals are 0 .. GeoEllipsoidCount - 1.
inline constexpr int32_t GeoEllipsoidCount = 61;
inline constexpr TGeoEllipsoid gelFirst = gelWGS84;
inline constexpr TGeoEllipsoid gelLast = gelNahrwan29;

/// Hemisphere of a UTM calibration as the map control keeps it. The geodesy
/// functions themselves take a Boolean "south" flag.
enum THemisphere : uint8_t { hemiNorth = 0, hemiSouth = 1 };

/// The two axes of an ellipsoid in metres: semi-major a, then semi-minor b.
/// For the four spheres a equals b.
struct TGeoEllipsoidAxes {
    double a;
    double b;
};

/// Identifier of each ellipsoid, spelled as its enumeration value ("gelWGS84").
extern CARTARIS_API const std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidId;
/// Display name of each ellipsoid ("WGS 1984").
extern CARTARIS_API const std::array<std::string_view, GeoEllipsoidCount> GeoEllipsoidName;
/// Axes of each ellipsoid. The semi-minor axes are tabled values, not derived
/// from a flattening. A constant expression so that the projection code
/// derives its series coefficients at compile time.
inline constexpr std::array<TGeoEllipsoidAxes, GeoEllipsoidCount> GeoEllipsoidData = {{
    {6378137.0, 6356752.314245},    // gelWGS84
    {6378135.0, 6356750.519915},    // gelWGS72
    {6378145.0, 6356759.769356},    // gelWGS66
    {6378165.0, 6356783.286959},    // gelWGS60
    {6378249.145, 6356514.86955},   // gelClrk80RGS
    {6378206.4, 6356583.8},         // gelClrk66
    {6377397.155, 6356078.96284},   // gelBess41
    {6377397.155, 6356078.963},     // gelBess41Jap
    {6377483.865, 6356165.382966},  // gelBess41Nam
    {6378157.5, 6356772.2},         // gelNewInt67
    {6378388.0, 6356911.94613},     // gelInt24
    {6377295.664, 6356094.667915},  // gelEver69
    {6377301.243, 6356100.228368},  // gelEver56
    {6377304.063, 6356103.039},     // gelEver48
    {6377276.3452, 6356075.4133},   // gelEver30Ind
    {6377309.613, 6356108.570542},  // gelEverPak
    {6377298.556, 6356097.550301},  // gelEverest
    {6378137.0, 6356752.31414},     // gelGRS80
    {6377563.396, 6356256.91},      // gelAiry30
    {6377340.189, 6356034.448},     // gelModifAiry
    {6378150.0, 6356768.337303},    // gelFish68
    {6378166.0, 6356784.283666},    // gelFish60
    {6378155.0, 6356773.3205},      // gelModifFish60
    {6378160.0, 6356774.719},       // gelAuNat65
    {6378245.0, 6356863.0188},      // gelKrass40
    {6378270.0, 6356794.343479},    // gelHough60
    {6370997.0, 6370997.0},         // gelSphere
    {6378160.0, 6356774.504086},    // gelIndo74
    {6378200.0, 6356818.169628},    // gelHelm06
    {6378136.0, 6356751.301569},    // gelSGS85
    {6378160.0, 6356774.719},       // gelSAm69
    {6378135.0, 6356750.304922},    // gelATS77
    {6371000.0, 6371000.0},         // gelAuthSph
    {6377492.018, 6356173.508713},  // gelBesselMod
    {6378137.0, 6356752.31414},     // gelCGCS2000
    {6378293.6452, 6356617.987671}, // gelClrk58
    {6378450.0475, 6356826.62144},  // gelClrk66Mich
    {6378249.1448, 6356514.966196}, // gelClrk80
    {6378249.145, 6356514.966399},  // gelClrk80Arc
    {6378300.789, 6356566.435},     // gelClrk80Benoit
    {6378249.2, 6356515.0},         // gelClrk80IGN
    {6378306.3696, 6356571.996},    // gelClrk80intfoot
    {6378249.2, 6356514.996942},    // gelClrk80SGA22
    {6377019.2567, 6355762.525844}, // gelDan76
    {6377299.3656, 6356098.35901},  // gelEver30
    {6377299.151, 6356098.14512},   // gelEver75
    {6378137.0, 6356752.314245},    // gelGEM10C
    {6378160.0, 6356774.516091},    // gelGRS67
    {6378160.0, 6356774.719195},    // gelGRS67Mod
    {6378273.0, 6356889.449},       // gelHughes80
    {6378140.0, 6356755.288158},    // gelIAG75
    {6371228.0, 6371228.0},         // gelInt24AuthSph
    {6378136.2, 6356751.516927},    // gelOSU86F
    {6378136.3, 6356751.616592},    // gelOSU91A
    {6376523.0, 6355862.933256},    // gelPlessis17
    {6378137.0, 6378137.0},         // gelPopVisSphere
    {6378136.0, 6356751.361746},    // gelPZ90
    {6378298.3, 6356657.14267},     // gelStruve60
    {6378300.0, 6356751.689189},    // gelWarOffice
    {6378235.6, 6356560.13971},     // gelHongKong63
    {6378300.782, 6356566.42744},   // gelNahrwan29
}};

/// Error of the geodesy unit. The messages are bare texts such as
/// "invalid eccentricity", without a component prefix.
class CARTARIS_API ENRVGeoBasicsError : public ENRVError {
public:
    using ENRVError::ENRVError;
};

// Flattening and eccentricity. Comparisons with the special value 0 (a sphere)
// are exact, not tolerance tests. Only the functions that document a throw
// check their input.

/// Reciprocal flattening 1 / (1 - b/a) of a tabled ellipsoid; 0 for a sphere.
CARTARIS_API double RecipFlattening(TGeoEllipsoid Ellipsoid) noexcept;
/// Reciprocal flattening 1 / (1 - SemiMinor/SemiMajor); 0 when both are equal.
/// The axes are not sorted: a semi-major axis smaller than the semi-minor one
/// gives a negative value.
CARTARIS_API double RecipFlattening(double SemiMajor, double SemiMinor) noexcept;
/// Reciprocal flattening 1 / (1 - sqrt(1 - e²)) from the first eccentricity
/// squared; 0 for e² = 0 and 1 for e² = 1.
/// @throws ENRVGeoBasicsError "invalid eccentricity" when e² < 0 or e² > 1.
CARTARIS_API double RecipFlattening(double EccSquared);

/// First eccentricity squared 1 - b²/a² of a tabled ellipsoid; 0 for a sphere.
CARTARIS_API double GeoEllEccSquared(TGeoEllipsoid Ellipsoid) noexcept;
/// First eccentricity squared 1 - (smaller/larger)² of two axes in either order;
/// 0 when they are equal.
CARTARIS_API double GeoEllEccSquared(double Axis1, double Axis2) noexcept;
/// First eccentricity squared 2f - f² with f = 1/RecipFlat; 0 when RecipFlat = 0.
CARTARIS_API double GeoEllEccSquared(double RecipFlat) noexcept;

/// Semi-minor axis a·(1 - 1/RecipFlat); SemiMajor itself when RecipFlat = 0.
/// @throws ENRVGeoBasicsError "invalid reciprocal flattening" when RecipFlat < 0.
CARTARIS_API double EllipsoidMinAxFlat(double SemiMajor, double RecipFlat);
/// Semi-minor axis a·sqrt(1 - e²). For e² > 1 the result is NaN.
/// @throws ENRVGeoBasicsError "invalid eccentricity" when e² < 0.
CARTARIS_API double EllipsoidMinAxEcc(double SemiMajor, double EccSquared);

} // namespace cartaris
