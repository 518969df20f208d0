// Replaces the program's global operator new and delete, to count its
// allocations and to make large ones fail on demand (the "insufficient
// memory" paths). Include it in exactly one source file of a program: it
// defines the replaceable allocation functions, which a program has once (a
// second inclusion fails to link). Arrays and the nothrow forms go through
// these by the standard library's defaults.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace cartaris::testing {

/// Calls of operator new so far.
inline std::size_t AllocationCount = 0;

/// While not 0, operator new throws std::bad_alloc for more bytes than this.
inline std::size_t FailAllocationsAbove = 0;

} // namespace cartaris::testing

[[gnu::noinline]] void* operator new(std::size_t Size) {
    using namespace cartaris::testing;
    ++AllocationCount;
    if (FailAllocationsAbove != 0 && Size > FailAllocationsAbove)
        throw std::bad_alloc();
    if (void* p = std::malloc(Size == 0 ? 1 : Size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* P) noexcept {
    std::free(P);
}
[[gnu::noinline]] void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}
