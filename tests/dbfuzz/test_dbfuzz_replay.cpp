// Every file of the fuzz corpus opens (or is refused with a documented error)
// without a crash, and the database keeps its promises on it.
#include "GeoDBHarness.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cartaris::testing::TempDir;

TEST(GeoDBFuzzCorpus, EveryInputRunsClean) {
    const fs::path corpus = fs::path(CARTARIS_FIXTURES) / "database" / "fuzz-corpus";
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.is_regular_file())
            inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no corpus in " << corpus;

    TempDir dir;
    for (const fs::path& p : inputs) {
        const std::string bytes = TempDir::read(p.string());
        SCOPED_TRACE(p.filename().string());
        EXPECT_EQ(cartaris::fuzz::RunGeoDB(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           bytes.size(), dir.path()),
                  "");
    }
}

} // namespace
