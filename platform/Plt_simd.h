// Code chosen for the processor at run time. Internal to the libraries: not
// installed, not part of the interface.
//
// CARTARIS_CLONES gives a function written in plain C++ a second build for
// x86-64-v3 processors (AVX2, FMA), chosen once when the library loads.
// Kernels written with AVX2 intrinsics are marked CARTARIS_TARGET_AVX2 and
// called only where HasAvx2() is true; the tests switch them off with
// SetAvx2Kernels(false), so the portable kernels are checked on any machine.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define CARTARIS_X86_64 1
#define CARTARIS_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#define CARTARIS_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define CARTARIS_X86_64 0
#define CARTARIS_CLONES
#endif

namespace cartaris::detail {

/// True when the processor (and the system) runs AVX2, unless the kernels
/// were switched off.
bool HasAvx2() noexcept;
/// Switches the AVX2 kernels off (or back on, where the processor has them).
void SetAvx2Kernels(bool On) noexcept;

} // namespace cartaris::detail
