// Replays the calibration-file fuzz harness over the committed corpus and the
// hand-written calibration files, and over prefixes and single-byte changes
// of them, so that every build (the sanitizer build above all) checks the
// readers, the model fits and the writer on damaged sections without a
// fuzzer. A run costs about a millisecond under the sanitizers; the damage is
// dealt out so that the whole replay stays a few seconds there.
#include "fuzz_calfile_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kMapFixtures = std::filesystem::path(CARTARIS_FIXTURES) / "map";

std::vector<std::filesystem::path> Files(const std::filesystem::path& Dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        if (e.is_regular_file() && e.path().extension() != ".md")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The corpus and the hand-written sections.
std::vector<std::filesystem::path> Inputs() {
    std::vector<std::filesystem::path> files = Files(kMapFixtures / "fuzz-corpus");
    for (const auto& f : Files(kMapFixtures / "calfiles"))
        files.push_back(f);
    return files;
}

// Only the seed with more lines and points than a record holds is longer: cut
// or changed, its repeated elements would add seconds, not cases.
constexpr std::size_t kDamageMaxLen = 1200;

std::vector<uint8_t> Read(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Replay(const std::vector<uint8_t>& D, std::size_t N) {
    // A copy of exactly N bytes, so the sanitizer sees any read past the end.
    std::vector<uint8_t> copy(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(N));
    return cartaris::fuzz::FuzzCalFileOne(copy.data(), copy.size());
}

} // namespace

TEST(CalFileFuzzReplay, CorpusAndFixtures) {
    const auto files = Inputs();
    ASSERT_GE(files.size(), 30u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> d = Read(f);
        EXPECT_EQ(Replay(d, d.size()), 0);
    }
}

// Cuts inside a tag, an attribute, a number and a group.
TEST(CalFileFuzzReplay, EveryPrefix) {
    for (const auto& f : Inputs()) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> d = Read(f);
        if (d.size() > kDamageMaxLen)
            continue;
        for (std::size_t n = 0; n < d.size(); ++n)
            Replay(d, n);
    }
}

// Each byte of the hand-written sections replaced by characters that mean
// something to the format: a quote ends a value, '<' starts a tag, '[' opens
// a group, '9' makes numbers long, a line feed splits a header line, 0xFF is
// no ASCII at all. Two of them at each byte, in turn, keep it affordable.
TEST(CalFileFuzzReplay, SingleByteChanges) {
    constexpr uint8_t kValues[] = {'"', '<', '[', '9', '\n', 0xFF};
    for (const auto& f : Files(kMapFixtures / "calfiles")) {
        SCOPED_TRACE(f.string());
        std::vector<uint8_t> d = Read(f);
        ASSERT_LE(d.size(), kDamageMaxLen);
        for (std::size_t i = 0; i < d.size(); ++i) {
            const uint8_t keep = d[i];
            for (std::size_t j : {0u, 3u}) {
                d[i] = kValues[(i + j) % std::size(kValues)];
                Replay(d, d.size());
            }
            d[i] = keep;
        }
    }
}
