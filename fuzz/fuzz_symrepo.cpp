// libFuzzer target of the symbol-repository reader, writer and symbol
// drawing: the harness is SymRepoHarness.cpp; fuzz/CMakeLists.txt tells how
// to run it.
#include "FuzzHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    if (cartaris::fuzz::FuzzSymRepoOne(Data, Size) != 0)
        std::abort(); // a broken promise, printed by the harness
    return 0;
}
