// Ordering, bisection, checking and building of the five indexes. Internal
// to the database unit; not installed.
#pragma once

#include "Nrv_geodb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace cartaris::gdbindex {

/// Key order of the edge indexes: numeric, with NaN above every number (and
/// all NaNs equal), so that sorting and bisection stay well-defined for any
/// bytes a file may hold. For numbers it is the plain < of the values.
inline bool KeyLess(double a, double b) noexcept {
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}
inline bool KeyLess(int32_t a, int32_t b) noexcept {
    return a < b;
}

/// The bisection of the index operations: zero-based insertion position of v
/// among n sorted keys (KeyAt(i) gives key i). With equal keys it is the
/// position of the equal key that the search meets first.
template <class KeyAt, class V> std::size_t Bisect(std::size_t n, KeyAt keyAt, V v) {
    std::size_t p = 0;
    if (n == 0)
        return 0;
    std::ptrdiff_t lo = 0;
    auto hi = static_cast<std::ptrdiff_t>(n) - 1;
    bool found = false;
    while (hi >= lo && !found) {
        p = static_cast<std::size_t>((lo + hi) / 2);
        const auto k = keyAt(p);
        if (KeyLess(k, v))
            lo = static_cast<std::ptrdiff_t>(p) + 1;
        else if (KeyLess(v, k))
            hi = static_cast<std::ptrdiff_t>(p) - 1;
        else
            found = true;
    }
    if (KeyLess(keyAt(p), v))
        ++p;
    return p;
}

/// The key of edge index k (1 southern, 2 northern, 3 western, 4 eastern).
inline float EdgeKey(int k, const TgdbData& d) noexcept {
    switch (k) {
    case 1:
        return d.LatLow;
    case 2:
        return d.LatHigh;
    case 3:
        return d.LongLow;
    default:
        return d.LongHigh;
    }
}

inline double KeyOf(const TIxLLRec& r) noexcept {
    return static_cast<double>(r.LLValue);
}
inline int32_t KeyOf(const TIxItemIDRec& r) noexcept {
    return r.ItemID;
}

template <class Rec> bool EntryLess(const Rec& a, const Rec& b) noexcept {
    return KeyLess(KeyOf(a), KeyOf(b));
}

/// Orders the entries from Mid on (ties by record number, so the result does
/// not depend on the sort) and merges them into the ordered entries before.
template <class Rec> void MergeTail(std::vector<Rec>& Ix, std::ptrdiff_t Mid) {
    const auto mid = Ix.begin() + Mid;
    std::sort(mid, Ix.end(), [](const Rec& a, const Rec& b) {
        if (EntryLess(a, b))
            return true;
        return !EntryLess(b, a) && a.index < b.index;
    });
    std::inplace_merge(Ix.begin(), mid, Ix.end(), EntryLess<Rec>);
}

/// Index k (0: item identifiers) of the records, built afresh.
template <class Rec>
void BuildIndex(std::vector<Rec>& Ix, const std::vector<TgdbData>& Recs, int k = 0) {
    Ix.resize(Recs.size());
    for (std::size_t i = 0; i < Recs.size(); ++i) {
        if constexpr (std::is_same_v<Rec, TIxItemIDRec>)
            Ix[i] = TIxItemIDRec{Recs[i].ItemId, static_cast<int32_t>(i)};
        else
            Ix[i] = TIxLLRec{EdgeKey(k, Recs[i]), static_cast<int32_t>(i)};
    }
    MergeTail(Ix, 0);
}

/// Walks index k (0: item identifiers) against the records, which must be as
/// many as its entries, calling Fault(F, i, r) for each fault F of entry i
/// (zero-based) naming record r: gftIndexRange (the entry's other checks are
/// then skipped), gftIndexTwice, gftIndexKey (compared bit for bit),
/// gftIndexOrder (against entry i - 1). Stops when Fault returns false, and
/// returns whether it went through.
template <class Rec, class OnFault>
bool WalkIndex(const std::vector<Rec>& Ix, const std::vector<TgdbData>& Recs, int k,
               OnFault Fault) {
    constexpr bool ids = std::is_same_v<Rec, TIxItemIDRec>;
    const std::size_t n = Recs.size();
    // The keys in record order first, read sequentially: the walk then looks
    // them up in index order in an array of 4-byte keys, not of records.
    std::vector<uint32_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (ids)
            keys[i] = static_cast<uint32_t>(Recs[i].ItemId);
        else
            keys[i] = std::bit_cast<uint32_t>(EdgeKey(k, Recs[i]));
    }
    std::vector<bool> seen(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t r = Ix[i].index;
        if (r < 0 || static_cast<std::size_t>(r) >= n) {
            if (!Fault(gftIndexRange, i, r))
                return false;
            continue;
        }
        const auto u = static_cast<std::size_t>(r);
        if (seen[u] && !Fault(gftIndexTwice, i, r))
            return false;
        seen[u] = true;
        uint32_t key = 0;
        if constexpr (ids)
            key = static_cast<uint32_t>(Ix[i].ItemID);
        else
            key = std::bit_cast<uint32_t>(Ix[i].LLValue);
        if (key != keys[u] && !Fault(gftIndexKey, i, r))
            return false;
        if (i > 0 && EntryLess(Ix[i], Ix[i - 1]) && !Fault(gftIndexOrder, i, r))
            return false;
    }
    return true;
}

/// Whether index k holds exactly one entry per record, in key order, each
/// with the key its record carries now (compared bit for bit).
template <class Rec>
bool IndexAgrees(const std::vector<Rec>& Ix, const std::vector<TgdbData>& Recs, int k = 0) {
    return Ix.size() == Recs.size() &&
           WalkIndex(Ix, Recs, k, [](TgdbFault, std::size_t, int32_t) { return false; });
}

} // namespace cartaris::gdbindex
