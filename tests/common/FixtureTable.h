// Reference tables made with the field's tools (GeographicLib, PROJ, GDAL):
// lines starting with '#' carry the command that made the table, every other
// non-empty line is one row of words separated by blanks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cartaris::testing {

struct FixtureRow {
    std::string tag;            ///< first word, for tables whose rows are tagged
    std::vector<std::string> f; ///< the (other) words
    double d(std::size_t i) const { return std::stod(f.at(i)); }
    int32_t i(std::size_t k) const { return std::stoi(f.at(k)); }
};

/// Rows of tests/fixtures/<RelPath>. With Tagged, each row's first word goes
/// to tag. A missing or empty table fails the calling test.
inline std::vector<FixtureRow> ReadFixtureTable(const std::string& RelPath, bool Tagged = false) {
    std::ifstream in(std::string(CARTARIS_FIXTURES) + "/" + RelPath);
    EXPECT_TRUE(in) << RelPath;
    std::vector<FixtureRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        FixtureRow r;
        if (Tagged)
            words >> r.tag;
        for (std::string w; words >> w;)
            r.f.push_back(w);
        rows.push_back(std::move(r));
    }
    EXPECT_FALSE(rows.empty()) << RelPath;
    return rows;
}

} // namespace cartaris::testing
