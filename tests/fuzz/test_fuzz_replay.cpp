// Replays every fuzz harness (fuzz/FuzzHarness.h) over its committed corpus,
// and over damaged copies of it, so that every build, the sanitizer build
// above all, checks the code under fuzz without a fuzzer. A harness promises
// to keep its invariants on any input, so a damaged input that breaks one
// fails as much as a corpus file does.
#include "FuzzHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cartaris::fuzz::FuzzCalFileOne;
using cartaris::fuzz::FuzzGeoDBOne;
using cartaris::fuzz::FuzzImagesOne;
using cartaris::fuzz::FuzzLandmarksOne;
#ifdef CARTARIS_WITH_INTERCHANGE
using cartaris::fuzz::FuzzOziMapOne;
#endif
using cartaris::fuzz::FuzzSymRepoOne;

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// Each of the first FirstBytes bytes of an input, set in turn to PerByte of
// Values (the choice moving on with the position when PerByte is fewer).
struct TByteChanges {
    std::vector<std::string> Folders; // the inputs changed; none: no changes
    std::size_t FirstBytes = 0;
    std::vector<uint8_t> Values;
    std::size_t PerByte = 0;
};

struct TReplay {
    const char* Name;
    int (*Harness)(const uint8_t* Data, std::size_t Size);
    std::vector<std::string> Corpus; // folders of tests/fixtures, replayed as they are
    std::size_t MinInputs;           // fewer means a folder went missing
    std::size_t PrefixMaxLen;        // every prefix of the corpus inputs up to this long
    TByteChanges Changes;
};

// A run costs up to a few milliseconds under the sanitizers; the damage is
// dealt out so that each replay stays within seconds there.
const std::vector<TReplay> kReplays = {
    // Damaged databases take long to run (seven files written and walked);
    // the corpus holds the damage the fuzzer found telling.
    {"geodb", FuzzGeoDBOne, {"database/fuzz-corpus"}, 1, 0, {}},
    // Each byte of the headers and palettes (the first 200) set to values
    // that make sizes, offsets and indices extreme.
    {"images",
     FuzzImagesOne,
     {"graphics/fuzz-corpus", "graphics"},
     7,
     kAll,
     {{"graphics/fuzz-corpus", "graphics"}, 200, {0x00, 0x01, 0x7F, 0x80, 0xFF}, 5}},
    // Cuts inside a tag, an attribute, a number and a group, but not of the
    // one seed longer than 1200 bytes, whose repeated elements would add
    // seconds, not cases. Each byte of the hand-written sections replaced by
    // characters that mean something to the format: a quote ends a value,
    // '<' starts a tag, '[' opens a group, '9' makes numbers long, a line
    // feed splits a header line, 0xFF is no ASCII at all. Two of them at each
    // byte, in turn, keep it affordable.
    {"calfile",
     FuzzCalFileOne,
     {"map/fuzz-corpus", "map/calfiles"},
     30,
     1200,
     {{"map/calfiles"}, 1200, {'"', '<', '[', '9', '\n', 0xFF}, 2}},
    // The fuzzer's corpus as it is (its inputs already cut tags,
    // attributes, entities and numbers everywhere); each byte of the
    // hand-written seeds replaced by what means something to the format: a
    // quote ends a value, '<' starts a tag, '&' an entity, '9' makes numbers
    // long, '=' breaks an attribute, a line feed splits a header line.
    {"landmarks",
     FuzzLandmarksOne,
     {"map/lm-fuzz-corpus", "map/lm-fuzz-corpus/seeds"},
     100,
     0,
     {{"map/lm-fuzz-corpus/seeds"}, 600, {'"', '<', '&', '9', '=', '\n'}, 1}},
    // Symbol repositories: the fuzzer's finds and the hand-written seeds,
    // every cut of the short ones, and each byte of the seeds set to a quote,
    // a tag start, a digit that makes numbers overflow, a sign, a line feed
    // or a byte that is no ASCII, two of them at each byte.
    {"symrepo",
     FuzzSymRepoOne,
     {"map/symrepo-fuzz-corpus", "map/symbols"},
     50,
     300,
     {{"map/symbols"}, kAll, {'"', '<', '9', '-', '\n', 0xFF}, 2}},
#ifdef CARTARIS_WITH_INTERCHANGE
    // .map files: the fuzzer's finds and two short hand-written seeds, every
    // cut of the inputs within their head (the first 400 bytes: up to the
    // projection and the first points), and each byte of the seeds
    // set to a field separator, a line end, a digit that makes numbers
    // long, a sign or a byte that is no ASCII, one of them at each byte.
    {"ozimap",
     FuzzOziMapOne,
     {"interchange/fuzz-corpus", "interchange/fuzz-corpus/seeds"},
     100,
     400,
     {{"interchange/fuzz-corpus/seeds"}, kAll, {',', '\n', '9', '-', 0xFF}, 1}},
#endif
};

// The inputs of the folders, in a fixed order; notes and scripts beside them
// are not inputs.
std::vector<fs::path> Inputs(const std::vector<std::string>& Folders) {
    std::vector<fs::path> files;
    for (const std::string& folder : Folders)
        for (const auto& e : fs::directory_iterator(fs::path(CARTARIS_FIXTURES) / folder))
            if (e.is_regular_file() && e.path().extension() != ".md" &&
                e.path().extension() != ".sh")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Read(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Replay(const TReplay& R, const std::vector<uint8_t>& D, std::size_t N) {
    // A copy of exactly N bytes, so the sanitizer sees any read past the end.
    const std::vector<uint8_t> copy(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(N));
    return R.Harness(copy.data(), copy.size());
}

enum TStage { rsCorpus, rsPrefixes, rsByteChanges };

struct TCase {
    const TReplay* Replay;
    TStage Stage;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    for (const TReplay& r : kReplays) {
        cases.push_back({&r, rsCorpus});
        if (r.PrefixMaxLen > 0)
            cases.push_back({&r, rsPrefixes});
        if (!r.Changes.Folders.empty())
            cases.push_back({&r, rsByteChanges});
    }
    return cases;
}

// The name of a case in test names (CTest shows it in place of its number).
void PrintTo(const TCase& Case, std::ostream* Out) {
    static const char* const stages[] = {"corpus", "every_prefix", "byte_changes"};
    *Out << Case.Replay->Name << '_' << stages[Case.Stage];
}

class FuzzReplay : public ::testing::TestWithParam<TCase> {};

TEST_P(FuzzReplay, KeepsItsPromises) {
    const TReplay& r = *GetParam().Replay;
    switch (GetParam().Stage) {
    case rsCorpus: {
        const auto files = Inputs(r.Corpus);
        ASSERT_GE(files.size(), r.MinInputs);
        for (const fs::path& f : files) {
            const std::vector<uint8_t> d = Read(f);
            EXPECT_EQ(Replay(r, d, d.size()), 0) << f;
        }
        break;
    }
    case rsPrefixes:
        for (const fs::path& f : Inputs(r.Corpus)) {
            const std::vector<uint8_t> d = Read(f);
            if (d.size() > r.PrefixMaxLen)
                continue;
            for (std::size_t n = 0; n < d.size(); ++n)
                if (Replay(r, d, n) != 0) {
                    ADD_FAILURE() << f << " cut to " << n << " bytes";
                    break;
                }
        }
        break;
    case rsByteChanges: {
        const TByteChanges& c = r.Changes;
        const std::size_t step = c.Values.size() / c.PerByte;
        for (const fs::path& f : Inputs(c.Folders)) {
            std::vector<uint8_t> d = Read(f);
            bool broken = false;
            for (std::size_t i = 0; i < std::min(d.size(), c.FirstBytes) && !broken; ++i) {
                const uint8_t keep = d[i];
                for (std::size_t k = 0; k < c.PerByte && !broken; ++k) {
                    d[i] = c.Values[(i + k * step) % c.Values.size()];
                    broken = Replay(r, d, d.size()) != 0;
                    if (broken)
                        ADD_FAILURE() << f << " with byte " << i << " set to " << int{d[i]};
                }
                d[i] = keep;
            }
        }
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Harness, FuzzReplay, ::testing::ValuesIn(Cases()));

} // namespace
