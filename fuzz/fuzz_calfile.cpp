// libFuzzer target of the calibration-section readers and the stream writer.
// Run e.g.
//   fuzz_calfile -max_len=2048 /tmp/corpus tests/fixtures/map/fuzz-corpus \
//       tests/fixtures/map/calfiles
// and add small inputs that found a fault to tests/fixtures/map/fuzz-corpus:
// tests/map/test_gmcalfuzz.cpp replays it in every build.
#include "fuzz_calfile_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    return cartaris::fuzz::FuzzCalFileOne(Data, Size);
}
