#include "Nrv_dstruct.h"

#include <bit>

namespace cartaris {

void TBitFld::SetSize(int32_t N) {
    FSize = N < 0 ? 0 : N;
    // Rounds up to whole words: N = 65 needs two.
    FWords.assign((static_cast<std::size_t>(FSize) + 63) / 64, 0);
}

void TBitFld::Clear() noexcept {
    for (auto& w : FWords)
        w = 0;
}

void TBitFld::SetBit(int32_t I, bool B) noexcept {
    if (I < 1 || I > FSize)
        return;
    const auto k = static_cast<uint32_t>(I - 1);
    const uint64_t mask = uint64_t{1} << (k % 64);
    if (B)
        FWords[k / 64] |= mask;
    else
        FWords[k / 64] &= ~mask;
}

bool TBitFld::GetBit(int32_t I) const noexcept {
    if (I < 1 || I > FSize)
        return false;
    const auto k = static_cast<uint32_t>(I - 1);
    return (FWords[k / 64] >> (k % 64)) & 1U;
}

// SetBit never sets bits past FSize, so summing every word's popcount counts only the field.
int32_t TBitFld::Count() const noexcept {
    int32_t n = 0;
    for (const auto w : FWords)
        n += std::popcount(w);
    return n;
}

} // namespace cartaris
