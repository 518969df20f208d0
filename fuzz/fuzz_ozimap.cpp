// libFuzzer target of the .map reader and writer: the harness is
// OziMapHarness.cpp; fuzz/CMakeLists.txt tells how to run it.
#include "FuzzHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    if (cartaris::fuzz::FuzzOziMapOne(Data, Size) != 0)
        std::abort(); // a broken promise, printed by the harness
    return 0;
}
