// libFuzzer target of the BMP and JPEG readers. Run e.g.
//   fuzz_images -max_len=4096 tests/fixtures/graphics/fuzz-corpus
// and add small inputs that found a fault to that corpus: tests/imgfuzz
// replays it in every build.
#include "fuzz_images_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    return cartaris::fuzz::FuzzImagesOne(Data, Size);
}
