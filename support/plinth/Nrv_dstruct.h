// Data structures of the base library.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <vector>

namespace cartaris {

/// A field of N bits addressed 1..N. A plain value class: constructing
/// replaces Create(nil). Indices outside 1..N read false and are not written.
class CARTARIS_API TBitFld {
public:
    TBitFld() = default;
    explicit TBitFld(int32_t N) { SetSize(N); }

    /// N bits, all false; N below 0 counts as 0.
    void SetSize(int32_t N);
    int32_t Size() const noexcept { return FSize; }
    /// All bits false.
    void Clear() noexcept;
    void SetBit(int32_t I, bool B) noexcept;
    bool GetBit(int32_t I) const noexcept;
    /// Number of bits set.
    int32_t Count() const noexcept;

private:
    std::vector<uint64_t> FWords;
    int32_t FSize = 0;
};

} // namespace cartaris
