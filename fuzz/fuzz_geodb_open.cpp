// libFuzzer target: a database made of fuzzed bytes, opened and walked
// through every accessor (framing: GeoDBHarness.h).
#include "GeoDBHarness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// A folder of our own, on tmpfs when there is one: every input writes and
// flushes seven files.
std::string MakeFolder() {
    for (const char* root : {"/dev/shm", "/tmp"}) {
        std::string tmpl = std::string(root) + "/cartaris-fuzz-XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr)
            return tmpl;
    }
    std::perror("mkdtemp");
    std::abort();
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = MakeFolder();
        std::atexit([] { ::rmdir(Folder().c_str()); });
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string failure = cartaris::fuzz::RunGeoDB(Data, Size, Folder());
    if (!failure.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
