// Country reference table of the geodesy unit: English name, FIPS 10 and
// ISO 3166-1 codes, a centre point and the capital of 231 countries and
// territories. Data for hosts (labelling, centring a map); no function of the
// library reads it.
#pragma once

#include "Plt_export.h"
#include "Plt_rtl.h"

#include <cstdint>

namespace cartaris {

/// One country or territory. All texts are ASCII; codes are lower case.
/// Positions are WGS 84 degrees, latitude north positive in -90 .. 90,
/// longitude east positive in -180 .. 180.
struct TCountryData {
    /// English short name; alternative names are joined with ';'
    /// ("Burma;Myanmar").
    TShortString<40> Name;
    /// FIPS 10-4 code ("uk" for the United Kingdom).
    TShortString<2> Fips10;
    /// ISO 3166-1 alpha-2 code ("gb").
    TShortString<2> ISO3166_2;
    /// ISO 3166-1 alpha-3 code ("gbr").
    TShortString<3> ISO3166_3;
    /// A representative centre point: for most rows the area-weighted centre
    /// of the territory, which for scattered island states can lie at sea.
    double CLat;
    double CLong;
    /// Name of the capital; empty only for Antarctica.
    TShortString<31> Capital;
    double CapLat;
    double CapLong;
    /// Terrain altitude at the capital's point, metres above sea level.
    int32_t CapAlt;
};

/// Number of rows of CountryData.
inline constexpr int32_t CountryCount = 231;

/// The country table, indexed from 1 to CountryCount and ordered
/// alphabetically by Name without regard to case; the order never changes.
/// There is no lookup function: search the table by code or name.
/// Built at compile time: readable from any thread and from the
/// constructors of static objects.
extern CARTARIS_API const TArray1<TCountryData, CountryCount> CountryData;

} // namespace cartaris
