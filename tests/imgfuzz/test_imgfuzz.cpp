// Replays the image fuzz harness over the committed corpus and the graphics
// fixtures, and over every prefix and single-byte change of them, so that the
// sanitizer build checks the decoders on damaged input without a fuzzer.
#include "fuzz_images_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> Inputs() {
    const std::filesystem::path base = std::filesystem::path(CARTARIS_FIXTURES) / "graphics";
    std::vector<std::filesystem::path> files;
    for (const auto& dir : {base / "fuzz-corpus", base})
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() != ".sh")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Read(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Replay(const std::vector<uint8_t>& D, std::size_t N) {
    // A copy of exactly N bytes, so the sanitizer sees any read past the end.
    std::vector<uint8_t> copy(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(N));
    return cartaris::fuzz::FuzzImagesOne(copy.data(), copy.size());
}

} // namespace

TEST(ImageFuzzReplay, CorpusAndFixtures) {
    const auto files = Inputs();
    ASSERT_GE(files.size(), 7u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> d = Read(f);
        EXPECT_EQ(Replay(d, d.size()), 0);
    }
}

TEST(ImageFuzzReplay, EveryPrefix) {
    for (const auto& f : Inputs()) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> d = Read(f);
        for (std::size_t n = 0; n < d.size(); ++n)
            Replay(d, n);
    }
}

// Each byte of the headers and palettes (the first 200) set to values that
// make sizes, offsets and indices extreme.
TEST(ImageFuzzReplay, SingleByteChanges) {
    for (const auto& f : Inputs()) {
        SCOPED_TRACE(f.string());
        std::vector<uint8_t> d = Read(f);
        for (std::size_t i = 0; i < std::min<std::size_t>(d.size(), 200); ++i) {
            const uint8_t keep = d[i];
            for (uint8_t v :
                 {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                d[i] = v;
                Replay(d, d.size());
            }
            d[i] = keep;
        }
    }
}
