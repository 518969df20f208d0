// The fuzz harnesses: one run of the code under test on arbitrary bytes each,
// shared by the libFuzzer targets (fuzz_*.cpp, built by the fuzz preset) and
// the corpus replay test (tests/fuzz), which runs them in every build.
//
// A harness returns 0 when the code kept every promise on the input, having
// either accepted it or refused it with its documented exception. A broken
// promise (an invariant the harness checks) is printed to standard error and
// returned as non-zero, never aborted on, so the replay test can report it.
// Any other exception, a crash or a sanitizer report is a finding as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cartaris::fuzz {

/// A database on files framed from the input (framing: GeoDBHarness.h),
/// opened, walked through every accessor and, if the input says so, changed
/// and opened again. ENRVGeoDBError and EInOutError are its refusals.
int FuzzGeoDBOne(const uint8_t* Data, std::size_t Size);

/// The BMP and JPEG decoders, and the BMP writer on what they decoded.
/// EInOutError is their refusal.
int FuzzImagesOne(const uint8_t* Data, std::size_t Size);

/// The calibration-section readers, the model fits of a headless map
/// control, and the section writer on what the free reader accepted.
/// ENRVGeoMapError is their refusal.
int FuzzCalFileOne(const uint8_t* Data, std::size_t Size);

/// The landmark-file reader of a headless map control, the writer on what
/// it read (which must read back the same), and the list operations. The
/// reader refuses nothing.
int FuzzLandmarksOne(const uint8_t* Data, std::size_t Size);
/// The symbol-repository reader, every symbol it read drawn on a small
/// clipped bitmap, and the writer on what the reader accepted. The reader
/// refuses nothing; any exception is a finding.
int FuzzSymRepoOne(const uint8_t* Data, std::size_t Size);

/// The .map reader (interchange library), and the writer on what it
/// accepted, read back. EOziMapError is their refusal.
int FuzzOziMapOne(const uint8_t* Data, std::size_t Size);

/// Collects the first broken promise of one harness run.
class Checker {
public:
    void Expect(bool Condition, const char* What) {
        if (!Condition && FFailure.empty())
            FFailure = What;
    }
    void Expect(bool Condition, const std::string& What) { Expect(Condition, What.c_str()); }

    bool Ok() const { return FFailure.empty(); }

    /// 0 when every promise held; otherwise prints "Harness: what broke" to
    /// standard error and returns 1.
    int Result(const char* Harness) const {
        if (FFailure.empty())
            return 0;
        std::fprintf(stderr, "%s: broken promise: %s\n", Harness, FFailure.c_str());
        return 1;
    }

private:
    std::string FFailure;
};

} // namespace cartaris::fuzz
