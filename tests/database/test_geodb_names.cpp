// Name patterns for hosts: '*' and '?' anywhere, case ignored as the name
// search ignores it. Names and patterns are single-byte characters.
#include "Nrv_geodb.h"

#include <gtest/gtest.h>

namespace cartaris {
namespace {

TEST(GeoDBNames, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    for (const Case& c : {Case{"", "", true},
                          {"", "a", false},
                          {"*", "", true},
                          {"*", "Lake Constance", true},
                          {"l*e c*", "Lake Constance", true},
                          {"*CE", "Lake Constance", true},
                          {"*ce*", "Lake Constance", true},
                          {"*ce", "Lake Constance!", false},
                          {"?", "", false},
                          {"?ern", "Bern", true},
                          {"?ern", "Berne", false},
                          {"b??n*", "BERNE", true},
                          {"*a*b", "xaxbxb", true}, // the first '*' gives back characters
                          {"*a*b", "xaxbxa", false},
                          {"a**", "a", true},
                          {"\xfc*",
                           "\xdc"
                           "berlingen",
                           true}, // Windows-1252 letters fold too
                          {"be*", "Bern", true},
                          {"be", "Bern", false}})
        EXPECT_EQ(GdbNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

} // namespace
} // namespace cartaris
