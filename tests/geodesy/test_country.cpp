// Country reference table: shape and order, rows with published values, and
// sanity of every generated row (codes, ranges, capital near its country).
#include "Nrv_geocountry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

using namespace cartaris;

namespace {

const TCountryData* FindByName(const std::string& name) {
    for (const auto& c : CountryData)
        if (c.Name.str() == name)
            return &c;
    return nullptr;
}

// Great-circle distance on a 6371 km sphere.
double DistanceKm(double lat1, double lon1, double lat2, double lon2) {
    const double r = std::numbers::pi / 180.0;
    const double s = std::sin((lat2 - lat1) * r / 2);
    const double t = std::sin((lon2 - lon1) * r / 2);
    const double h = s * s + std::cos(lat1 * r) * std::cos(lat2 * r) * t * t;
    return 2 * 6371.0 * std::asin(std::sqrt(std::fmin(1.0, h)));
}

bool IsLowerCode(const std::string& s, std::size_t len) {
    if (s.size() != len)
        return false;
    for (char ch : s)
        if (ch < 'a' || ch > 'z')
            return false;
    return true;
}

} // namespace

TEST(CountryData, HoldsAllRowsOneBasedInCaseInsensitiveOrder) {
    ASSERT_EQ(CountryData.size(), 231u);
    EXPECT_EQ(CountryData[1].Name.str(), "Afghanistan");
    EXPECT_EQ(CountryData[CountryCount].Name.str(), "Zimbabwe");
    for (int32_t i = 2; i <= CountryCount; ++i)
        EXPECT_LT(LowerCase(CountryData[i - 1].Name.str()), LowerCase(CountryData[i].Name.str()))
            << "row " << i;
}

TEST(CountryData, RowsWithPublishedValuesAreExact) {
    struct Row {
        int32_t No;
        const char *Name, *Fips, *Iso2, *Iso3;
        double CLat, CLong;
        const char* Capital;
        double CapLat, CapLong;
        int32_t CapAlt;
    };
    const Row rows[] = {
        {1, "Afghanistan", "af", "af", "afg", 33, 65, "Kabul", 34.5309, 69.1368, 1807},
        {8, "Antarctica", "ay", "aq", "ata", -90, 0, "", -90, 0, 0},
        {34, "Burma;Myanmar", "bm", "mm", "mmr", 22, 98, "Rangoon", 19.7361, 96.2089, 77},
        {105, "Japan", "ja", "jp", "jpn", 36, 138, "Tokyo", 35.6831, 139.809, 17},
        {141, "Montenegro", "mj", "me", "mne", 42.5, 19.3, "Podgorica", 42.4459, 19.2641, 61},
        {185, "Serbia and Montenegro", "yi", "rs", "srb", 44, 21, "Belgrade", 44.8024, 20.4656,
         116},
        {198, "Svalbard", "sv", "sj", "sjm", 78, 20, "Longyearbyen", 78.2186, 15.6488, 199},
        {218, "United Kingdom", "uk", "gb", "gbr", 54, -2, "London", 51.5275, -0.119, 14},
        {219, "United States", "us", "us", "usa", 38, -97, "Washington, DC", 38.9051, -77.0162, 2},
        {231, "Zimbabwe", "zi", "zw", "zwe", -20, 30, "Harare", -17.8292, 31.054, 1480},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const TCountryData& c = CountryData[r.No];
        EXPECT_EQ(c.Name.str(), r.Name);
        EXPECT_EQ(c.Fips10.str(), r.Fips);
        EXPECT_EQ(c.ISO3166_2.str(), r.Iso2);
        EXPECT_EQ(c.ISO3166_3.str(), r.Iso3);
        EXPECT_EQ(c.CLat, r.CLat);
        EXPECT_EQ(c.CLong, r.CLong);
        EXPECT_EQ(c.Capital.str(), r.Capital);
        EXPECT_EQ(c.CapLat, r.CapLat);
        EXPECT_EQ(c.CapLong, r.CapLong);
        EXPECT_EQ(c.CapAlt, r.CapAlt);
    }
}

TEST(CountryData, TextsThatHostsSearchForAreKeptVerbatim) {
    // FIPS and ISO codes differ for many countries; a mix-up shows here.
    const TCountryData* de = FindByName("Germany");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->Fips10.str(), "gm");
    EXPECT_EQ(de->ISO3166_2.str(), "de");
    EXPECT_EQ(de->ISO3166_3.str(), "deu");

    for (const char* name : {"East Timor;Timor Lestre", "Falkland Islands; Malvinas",
                             "Congo, Democratic Republic of the", "Cote d'Ivoire"})
        EXPECT_NE(FindByName(name), nullptr) << name;
    const TCountryData* longest = FindByName("Congo, Democratic Republic of the");
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->Name.Length(), 33);

    // The capital once printed for Paraguay was Pitcairn's.
    const TCountryData* py = FindByName("Paraguay");
    ASSERT_NE(py, nullptr);
    EXPECT_EQ(py->Capital.str(), "Asuncion");
}

TEST(CountryData, EveryRowIsWellFormed) {
    std::set<std::string> iso2, iso3, fips;
    for (const TCountryData& c : CountryData) {
        const std::string name = c.Name.str();
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(IsLowerCode(c.Fips10.str(), 2));
        EXPECT_TRUE(IsLowerCode(c.ISO3166_2.str(), 2));
        EXPECT_TRUE(IsLowerCode(c.ISO3166_3.str(), 3));
        EXPECT_TRUE(iso2.insert(c.ISO3166_2.str()).second) << "duplicate ISO alpha-2";
        EXPECT_TRUE(iso3.insert(c.ISO3166_3.str()).second) << "duplicate ISO alpha-3";
        EXPECT_TRUE(fips.insert(c.Fips10.str()).second) << "duplicate FIPS";

        EXPECT_EQ(c.Capital.Length() == 0, name == "Antarctica");
        for (double lat : {c.CLat, c.CapLat})
            EXPECT_TRUE(lat >= -90 && lat <= 90) << lat;
        for (double lon : {c.CLong, c.CapLong})
            EXPECT_TRUE(lon >= -180 && lon <= 180) << lon;
        EXPECT_TRUE(c.CapAlt >= -100 && c.CapAlt <= 4000) << c.CapAlt;

        // A swapped latitude and longitude, or a capital taken from a
        // namesake abroad, lands far from the country; the most spread-out
        // rows (Russia, Kiribati) stay within about 3,500 km.
        EXPECT_LT(DistanceKm(c.CLat, c.CLong, c.CapLat, c.CapLong), 4000.0);
    }
}
