// The stretch copy: nearest neighbour through an index table, and area
// averaging as a separable filter (per destination row, a vertical sum of
// the source rows it covers, then a horizontal pass over that one row).
//
// Fixed point of the averaging: weights are fractions of 2^14 (they sum to
// exactly 2^14 per destination pixel); the vertical sum keeps 7 fraction
// bits, so its results (at most 255 * 128) and the weights fit the signed
// 16-bit multiply-add of SSE2, and the horizontal sums stay below 2^30. Each
// channel ends within 1 of the exact mean; means of halves round up.
//
// The inner loops come twice: portable (SSE2 and plain C++) and with AVX2
// intrinsics, chosen at run time. Both compute the same integers, so the
// pixels do not depend on the processor.
#include "Plt_graphics.h"
#include "Plt_simd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define CARTARIS_SSE2 1
#endif
#if CARTARIS_X86_64
#include <immintrin.h>
#endif

namespace cartaris::detail {

namespace {
#if CARTARIS_X86_64
bool gAvx2 = __builtin_cpu_supports("avx2");
#else
bool gAvx2 = false;
#endif
} // namespace

bool HasAvx2() noexcept {
    return gAvx2;
}

void SetAvx2Kernels(bool On) noexcept {
#if CARTARIS_X86_64
    gAvx2 = On && __builtin_cpu_supports("avx2");
#else
    (void)On;
#endif
}

} // namespace cartaris::detail

namespace cartaris {

namespace {

__extension__ typedef __int128 i128;

constexpr int32_t WBits = 14;
constexpr int32_t WOne = 1 << WBits;
constexpr int32_t HFrac = 7; // fraction bits kept by the horizontal pass

// Raster operations of the copy on 24 colour bits (S source, D destination).
inline uint32_t Rop3(TCopyMode Rop, uint32_t S, uint32_t D) noexcept {
    uint32_t r;
    switch (Rop) {
    case cmBlackness:
        r = 0;
        break;
    case cmDstInvert:
        r = ~D;
        break;
    case cmMergePaint:
        r = ~S | D;
        break;
    case cmNotSrcCopy:
        r = ~S;
        break;
    case cmNotSrcErase:
        r = ~(S | D);
        break;
    case cmSrcAnd:
        r = S & D;
        break;
    case cmSrcErase:
        r = S & ~D;
        break;
    case cmSrcInvert:
        r = S ^ D;
        break;
    case cmSrcPaint:
        r = S | D;
        break;
    case cmWhiteness:
        r = ~0u;
        break;
    default:
        r = S;
        break;
    }
    return r | 0xFF000000u;
}

void CombineRow(uint32_t* Dest, const uint32_t* Row, int32_t N, TCopyMode Rop) {
    if (Rop == cmSrcCopy) {
        std::memcpy(Dest, Row, std::size_t(N) * 4);
        return;
    }
    for (int32_t k = 0; k < N; ++k)
        Dest[k] = Rop3(Rop, Row[k], Dest[k]);
}

// Source index under destination pixel j's centre: floor((2j+1) * s / (2d)).
int64_t NearestIndex(int64_t j, int64_t s, int64_t d) {
    return static_cast<int64_t>((i128{2} * j + 1) * s / (i128{2} * d));
}

// NearestIndex(j, s, d) for j = From, From + 1, ..., one addition each
// (the numerator grows by 2s per step: quotient and remainder are carried).
class TNearestWalk {
public:
    TNearestWalk(int64_t From, int64_t S, int64_t D)
        : FDen(2 * D), FStepQ(S / D), FStepR(2 * (S % D)) {
        const i128 n = (i128{2} * From + 1) * S;
        FQ = static_cast<int64_t>(n / FDen);
        FR = static_cast<int64_t>(n % FDen);
    }
    int64_t Next() noexcept {
        const int64_t q = FQ;
        FQ += FStepQ;
        FR += FStepR;
        if (FR >= FDen) {
            FR -= FDen;
            ++FQ;
        }
        return q;
    }

private:
    int64_t FDen, FStepQ, FStepR, FQ = 0, FR = 0;
};

// The destination span [a, b) (relative to the destination rectangle) that
// is inside Window (offset Origin) and whose nearest source lies in [0, Limit).
void VisibleRange(int64_t Origin, int64_t DLen, int64_t WinLo, int64_t WinHi, int64_t SOrigin,
                  int64_t SLen, int64_t Limit, int64_t& a, int64_t& b) {
    a = std::max<int64_t>(0, WinLo - Origin);
    b = std::min<int64_t>(DLen, WinHi - Origin);
    if (a >= b)
        return;
    // The source index grows with j, so both ends move inward by search.
    int64_t lo = a, hi = b;
    while (lo < hi) { // first j with source >= 0
        const int64_t m = lo + (hi - lo) / 2;
        if (SOrigin + NearestIndex(m, SLen, DLen) >= 0)
            hi = m;
        else
            lo = m + 1;
    }
    a = lo;
    lo = a, hi = b;
    while (lo < hi) { // first j with source >= Limit
        const int64_t m = lo + (hi - lo) / 2;
        if (SOrigin + NearestIndex(m, SLen, DLen) >= Limit)
            hi = m;
        else
            lo = m + 1;
    }
    b = lo;
}

// Area weights of destination pixels [a, b) of a span of d pixels over s
// source pixels starting at SOrigin, source indices clamped to [0, Limit).
// Taps of a pixel are consecutive; their count is padded to an even number
// (a zero weight) where the source allows, so SSE2 can load pixels in pairs.
struct TTaps {
    std::vector<int32_t> First;  // first source index per pixel
    std::vector<int32_t> Count;  // taps per pixel
    std::vector<int32_t> Offset; // start in W per pixel
    std::vector<int16_t> W;
    int32_t MaxCount = 0;
    // Whole-factor reductions: every pixel has the same even count and
    // weights, and First grows by Step (the horizontal pass then needs no table).
    bool Uniform = false;
    int32_t Step = 0;
};

TTaps AreaTaps(int64_t a, int64_t b, int64_t s, int64_t d, int64_t SOrigin, int64_t Limit) {
    TTaps t;
    const std::size_t n = std::size_t(b - a);
    t.First.resize(n);
    t.Count.resize(n);
    t.Offset.resize(n);
    std::vector<int64_t> idx, ov;
    for (int64_t j = a; j < b; ++j) {
        idx.clear();
        ov.clear();
        const int64_t lo = j * s, hi = (j + 1) * s; // in units of 1/d source pixel
        for (int64_t k = lo / d; k * d < hi; ++k) {
            const int64_t o = std::min((k + 1) * d, hi) - std::max(k * d, lo);
            if (o <= 0)
                continue;
            const int64_t src = std::clamp<int64_t>(SOrigin + k, 0, Limit - 1);
            if (!idx.empty() && idx.back() == src)
                ov.back() += o;
            else {
                idx.push_back(src);
                ov.push_back(o);
            }
        }
        // Weights of 2^14 in all: rounded, the rest given to the largest.
        std::vector<int32_t> w(idx.size());
        int32_t sum = 0;
        std::size_t big = 0;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            w[k] = static_cast<int32_t>((i128{ov[k]} * WOne * 2 + s) / (i128{2} * s));
            sum += w[k];
            if (ov[k] > ov[big])
                big = k;
        }
        w[big] += WOne - sum;
        int64_t first = idx.front();
        if (idx.size() % 2 == 1) { // pad inside the source, or stay odd (scalar path)
            if (idx.back() + 1 < Limit) {
                w.push_back(0);
            } else if (first > 0) {
                w.insert(w.begin(), 0);
                --first;
            }
        }
        const std::size_t r = std::size_t(j - a);
        t.First[r] = static_cast<int32_t>(first);
        t.Count[r] = static_cast<int32_t>(w.size());
        t.Offset[r] = static_cast<int32_t>(t.W.size());
        t.MaxCount = std::max(t.MaxCount, t.Count[r]);
        for (int32_t v : w)
            t.W.push_back(static_cast<int16_t>(v));
    }
    const int32_t c = n > 0 ? t.Count[0] : 0;
    t.Uniform = n > 1 && c % 2 == 0 && c <= 16;
    t.Step = t.Uniform ? t.First[1] - t.First[0] : 0;
    for (std::size_t r = 1; t.Uniform && r < n; ++r)
        t.Uniform = t.Count[r] == c && t.First[r] - t.First[r - 1] == t.Step &&
                    std::equal(t.W.begin(), t.W.begin() + c, t.W.begin() + t.Offset[r]);
    return t;
}

// Vertical pass: the weighted sum of Count source rows over source columns
// [0, N) of the given pointers, 4 channels x 16 bits per pixel, 7 fraction
// bits. VerticalPixels does columns [From, N) one by one (the ends of the
// vector loops).
void VerticalPixels(const uint32_t* const* Rows, const int16_t* W, int32_t Count, int32_t From,
                    int32_t N, uint16_t* Out) {
    constexpr int32_t shift = WBits - HFrac;
    for (int32_t x = From; x < N; ++x)
        for (int32_t ch = 0; ch < 4; ++ch) {
            int32_t sum = 0;
            for (int32_t k = 0; k < Count; ++k)
                sum += int32_t((Rows[k][x] >> (8 * ch)) & 0xFF) * W[k];
            Out[4 * x + ch] = uint16_t((sum + (1 << (shift - 1))) >> shift);
        }
}

void VerticalPass(const uint32_t* const* Rows, const int16_t* W, int32_t Count, int32_t N,
                  uint16_t* Out) {
    int32_t x = 0;
#if CARTARIS_SSE2
    constexpr int32_t shift = WBits - HFrac;
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    for (; x + 4 <= N; x += 4) { // 4 pixels = 16 values per step
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int32_t k = 0; k < Count; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + x));
            const __m128i b =
                k + 1 < Count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k + 1] + x))
                              : zero;
            const int32_t wb = k + 1 < Count ? W[k + 1] : 0;
            const __m128i ww = _mm_set1_epi32(int32_t(uint16_t(W[k])) | (wb << 16));
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), ww));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), ww));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), ww));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), ww));
        }
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, round), shift);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, round), shift);
        s2 = _mm_srai_epi32(_mm_add_epi32(s2, round), shift);
        s3 = _mm_srai_epi32(_mm_add_epi32(s3, round), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * x), _mm_packs_epi32(s0, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * x + 8), _mm_packs_epi32(s2, s3));
    }
#endif
    VerticalPixels(Rows, W, Count, x, N, Out);
}

#if CARTARIS_X86_64
// The vertical pass 8 pixels per step: the SSE2 arithmetic on both 128-bit
// lanes (pixels 0-3 in the low lane, 4-7 in the high one). PairW[k / 2]
// holds the weights of rows k and k + 1 as one word (0 past the last row).
// Fixed > 0 is Count known when compiling (the loop over the rows unrolls);
// returns the first column left for VerticalPixels. The AheadCount rows at
// Ahead, those the next destination row adds, are fetched into the cache
// meanwhile, which saves waiting for memory at every row start.
template <int32_t Fixed>
CARTARIS_TARGET_AVX2 int32_t VerticalStepsAvx2(const uint32_t* const* Rows, const int32_t* PairW,
                                               int32_t Count, int32_t N,
                                               const uint32_t* const* Ahead, int32_t AheadCount,
                                               uint16_t* Out) {
    constexpr int32_t shift = WBits - HFrac;
    const int32_t count = Fixed > 0 ? Fixed : Count;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    int32_t x = 0;
    for (; x + 8 <= N; x += 8) {
        if (x % 16 == 0) // one cache line of every row ahead
            for (int32_t k = 0; k < AheadCount; ++k)
                _mm_prefetch(reinterpret_cast<const char*>(Ahead[k] + x), _MM_HINT_T0);
        __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int32_t k = 0; k < count; k += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k] + x));
            const __m256i b =
                k + 1 < count
                    ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k + 1] + x))
                    : zero;
            const __m256i ww = _mm256_set1_epi32(PairW[k / 2]);
            const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
            const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), ww));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), ww));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), ww));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), ww));
        }
        s0 = _mm256_srai_epi32(_mm256_add_epi32(s0, round), shift);
        s1 = _mm256_srai_epi32(_mm256_add_epi32(s1, round), shift);
        s2 = _mm256_srai_epi32(_mm256_add_epi32(s2, round), shift);
        s3 = _mm256_srai_epi32(_mm256_add_epi32(s3, round), shift);
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7: the lanes put back in order.
        const __m256i p01 = _mm256_packs_epi32(s0, s1), p23 = _mm256_packs_epi32(s2, s3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 4 * x),
                            _mm256_permute2x128_si256(p01, p23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 4 * x + 16),
                            _mm256_permute2x128_si256(p01, p23, 0x31));
    }
    return x;
}

// The vertical pass up to the returned column; VerticalPixels does the rest.
CARTARIS_TARGET_AVX2 int32_t VerticalPassAvx2(const uint32_t* const* Rows, const int32_t* PairW,
                                              int32_t Count, int32_t N,
                                              const uint32_t* const* Ahead, int32_t AheadCount,
                                              uint16_t* Out) {
    int32_t x = 0;
    switch (Count) { // the counts of reductions by factors up to about 3
    case 1:
        x = VerticalStepsAvx2<1>(Rows, PairW, Count, N, Ahead, AheadCount, Out);
        break;
    case 2:
        x = VerticalStepsAvx2<2>(Rows, PairW, Count, N, Ahead, AheadCount, Out);
        break;
    case 3:
        x = VerticalStepsAvx2<3>(Rows, PairW, Count, N, Ahead, AheadCount, Out);
        break;
    case 4:
        x = VerticalStepsAvx2<4>(Rows, PairW, Count, N, Ahead, AheadCount, Out);
        break;
    default:
        x = VerticalStepsAvx2<0>(Rows, PairW, Count, N, Ahead, AheadCount, Out);
        break;
    }
    return x;
}
#endif

// Horizontal pass over one vertically summed row (V starts at source column
// Base): the destination pixels. HorizontalPixels does pixels [From, n) one
// by one.
void HorizontalPixels(const uint16_t* V, int32_t Base, const TTaps& T, std::size_t From,
                      uint32_t* Out) {
    constexpr int32_t shift = HFrac + WBits;
    for (std::size_t j = From; j < T.First.size(); ++j) {
        const uint16_t* p = V + 4 * (T.First[j] - Base);
        const int16_t* w = T.W.data() + T.Offset[j];
        const int32_t c = T.Count[j];
#if CARTARIS_SSE2
        if (c % 2 == 0) {
            __m128i acc = _mm_setzero_si128();
            for (int32_t k = 0; k < c; k += 2) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
                // c0 of both pixels, c1 of both, ... against w0 w1 repeated.
                const __m128i y = _mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
                const __m128i ww =
                    _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(y, ww));
            }
            acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (shift - 1))), shift);
            const __m128i px = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
            Out[j] = uint32_t(_mm_cvtsi128_si32(px)) | 0xFF000000u;
            continue;
        }
#endif
        uint32_t px = 0xFF000000u;
        for (int32_t ch = 0; ch < 3; ++ch) {
            int32_t sum = 0;
            for (int32_t k = 0; k < c; ++k)
                sum += int32_t(p[4 * k + ch]) * w[k];
            px |= uint32_t(std::clamp((sum + (1 << (shift - 1))) >> shift, 0, 255)) << (8 * ch);
        }
        Out[j] = px;
    }
}

void HorizontalPass(const uint16_t* V, int32_t Base, const TTaps& T, uint32_t* Out) {
#if CARTARIS_SSE2
    if (T.Uniform) {
        constexpr int32_t shift = HFrac + WBits;
        const std::size_t n = T.First.size();
        __m128i ww[8];
        const int32_t c = T.Count[0];
        for (int32_t k = 0; k < c; k += 2)
            ww[k / 2] = _mm_set1_epi32(int32_t(uint16_t(T.W[std::size_t(k)])) |
                                       (int32_t(T.W[std::size_t(k) + 1]) << 16));
        const __m128i round = _mm_set1_epi32(1 << (shift - 1));
        const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
        const uint16_t* p = V + 4 * (T.First[0] - Base);
        const std::ptrdiff_t step = 4 * std::ptrdiff_t(T.Step);
        std::size_t j = 0;
        for (; j + 2 <= n; j += 2, p += 2 * step) { // two pixels per step
            __m128i a0 = _mm_setzero_si128(), a1 = _mm_setzero_si128();
            for (int32_t k = 0; k < c; k += 2) {
                const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
                const __m128i x1 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + step + 4 * k));
                a0 = _mm_add_epi32(
                    a0, _mm_madd_epi16(_mm_unpacklo_epi16(x0, _mm_srli_si128(x0, 8)), ww[k / 2]));
                a1 = _mm_add_epi32(
                    a1, _mm_madd_epi16(_mm_unpacklo_epi16(x1, _mm_srli_si128(x1, 8)), ww[k / 2]));
            }
            a0 = _mm_srai_epi32(_mm_add_epi32(a0, round), shift);
            a1 = _mm_srai_epi32(_mm_add_epi32(a1, round), shift);
            const __m128i px = _mm_packus_epi16(_mm_packs_epi32(a0, a1), a0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + j), _mm_or_si128(px, alpha));
        }
        HorizontalPixels(V, Base, T, j, Out);
        return;
    }
#endif
    HorizontalPixels(V, Base, T, 0, Out);
}

// The horizontal weights laid out for the AVX2 pass: blocks of 8 pixels,
// every pixel padded with zero weights to Pairs pairs of taps. For block q,
// pair p and s = 0..3, eight words hold the pair's two weights (as one word)
// of pixel 8q + s four times, then those of pixel 8q + 4 + s four times.
struct THorizontalBlocks {
    int32_t Pairs = 0;
    std::size_t Blocks = 0;
    std::vector<int32_t> Start; // per pixel: its first tap's index in V (4 values a pixel)
    std::vector<int32_t> W;
};

THorizontalBlocks HorizontalBlocks(const TTaps& T, int32_t Base) {
    THorizontalBlocks h;
    h.Pairs = (T.MaxCount + 1) / 2;
    h.Blocks = T.First.size() / 8;
    h.Start.resize(8 * h.Blocks);
    h.W.resize(h.Blocks * std::size_t(h.Pairs) * 32);
    for (std::size_t j = 0; j < 8 * h.Blocks; ++j) {
        h.Start[j] = 4 * (T.First[j] - Base);
        const int16_t* w = T.W.data() + T.Offset[j];
        const std::size_t q = j / 8, lane = j % 8 / 4, s = j % 4;
        for (int32_t p = 0; p < h.Pairs; ++p) {
            const int32_t k = 2 * p;
            const int32_t w0 = k < T.Count[j] ? w[k] : 0, w1 = k + 1 < T.Count[j] ? w[k + 1] : 0;
            int32_t* at =
                h.W.data() + ((q * std::size_t(h.Pairs) + std::size_t(p)) * 4 + s) * 8 + 4 * lane;
            std::fill_n(at, 4, int32_t(uint16_t(w0)) | (w1 << 16));
        }
    }
    return h;
}

#if CARTARIS_X86_64
// The horizontal pass 8 pixels per step: pixel 8q + s in the low lane and
// 8q + 4 + s in the high one, so packing the four sums leaves the pixels in
// order. V must hold 2 x Pairs pixels from every pixel's first tap on
// (zeros will do past the source).
// Fixed > 0 is H.Pairs known when compiling (the loop over the taps unrolls).
template <int32_t Fixed>
CARTARIS_TARGET_AVX2 void HorizontalBlocksAvx2(const uint16_t* V, const THorizontalBlocks& H,
                                               uint32_t* Out) {
    constexpr int32_t shift = HFrac + WBits;
    const int32_t pairs = Fixed > 0 ? Fixed : H.Pairs;
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    const auto* w = reinterpret_cast<const __m256i*>(H.W.data());
    const int32_t* start = H.Start.data();
    for (std::size_t q = 0; q < H.Blocks; ++q, start += 8) {
        __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256()};
        for (int32_t p = 0; p < pairs; ++p, w += 4)
            for (int32_t s = 0; s < 4; ++s) {
                const __m128i lo =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(V + start[s] + 8 * p));
                const __m128i hi =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(V + start[s + 4] + 8 * p));
                const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
                const __m256i y = _mm256_unpacklo_epi16(x, _mm256_srli_si256(x, 8));
                acc[s] = _mm256_add_epi32(acc[s], _mm256_madd_epi16(y, _mm256_loadu_si256(w + s)));
            }
        for (__m256i& a : acc)
            a = _mm256_srai_epi32(_mm256_add_epi32(a, round), shift);
        const __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(acc[0], acc[1]),
                                               _mm256_packs_epi32(acc[2], acc[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 8 * q), _mm256_or_si256(px, alpha));
    }
}

// The blocks of the horizontal pass; HorizontalPixels does the rest. (The
// portable code is called from portable code only: the compiler does not
// always clear the upper halves of the vector registers before a tail call,
// and legacy SSE code after AVX code with dirty upper halves runs slowly.)
CARTARIS_TARGET_AVX2 void HorizontalPassAvx2(const uint16_t* V, const THorizontalBlocks& H,
                                             uint32_t* Out) {
    switch (H.Pairs) { // the counts of reductions by factors up to about 5
    case 1:
        HorizontalBlocksAvx2<1>(V, H, Out);
        break;
    case 2:
        HorizontalBlocksAvx2<2>(V, H, Out);
        break;
    case 3:
        HorizontalBlocksAvx2<3>(V, H, Out);
        break;
    default:
        HorizontalBlocksAvx2<0>(V, H, Out);
        break;
    }
}
#endif

// Blend of two pixels per channel, B weighted Wb / 2^14.
inline uint32_t Blend(uint32_t A, uint32_t B, int32_t Wb) noexcept {
    const int32_t wa = WOne - Wb;
    uint32_t r = 0xFF000000u;
    for (int32_t s = 0; s < 24; s += 8) {
        const int32_t v =
            (int32_t((A >> s) & 0xFF) * wa + int32_t((B >> s) & 0xFF) * Wb + WOne / 2) >> WBits;
        r |= uint32_t(v) << s;
    }
    return r;
}

struct TGeometry {
    // Destination pixels [x0, x1) x [y0, y1) relative to the destination
    // rectangle's corner; DX, DY that corner.
    int64_t x0, x1, y0, y1, DX, DY;
    int64_t dw, dh, sw, sh, SX, SY;
};

// The source columns of a nearest-neighbour row. For the AVX2 copy, the
// leading blocks of 8 destination pixels whose sources lie within the 16
// source pixels from Base[q] (inside the row; at the row's right end Base
// moves back), which covers every block of a reduction up to a factor of
// about 2.2 and of every magnification: Plain marks blocks that copy the 8
// pixels from Base[q] (most of them when the factor is near 1), Picks holds
// the 8 offsets from Base[q] of the others, those of 8 and more as offset
// - 16 (the low 3 bits choose the pixel of a load, the sign bit the second
// load).
struct TColumns {
    std::vector<int32_t> Index; // source column of each destination pixel
    std::vector<int32_t> Base;
    std::vector<uint8_t> Plain;
    std::vector<int32_t> Picks;
};

TColumns NearestColumns(const TGeometry& g, int32_t SrcWidth) {
    TColumns c;
    const std::size_t n = std::size_t(g.x1 - g.x0);
    c.Index.resize(n);
    TNearestWalk walk(g.x0, g.sw, g.dw);
    for (int32_t& x : c.Index)
        x = static_cast<int32_t>(g.SX + walk.Next());
    if (!detail::HasAvx2())
        return c;
    c.Base.reserve(n / 8);
    c.Plain.reserve(n / 8);
    c.Picks.reserve(n);
    for (std::size_t k = 0; k + 8 <= n; k += 8) {
        const int32_t base = std::min(c.Index[k], SrcWidth - 16);
        if (base < 0 || c.Index[k + 7] - base > 15)
            break;
        c.Base.push_back(base);
        // The indices never fall: 8 of them within 7 are consecutive.
        c.Plain.push_back(c.Index[k] == base && c.Index[k + 7] - base == 7);
        for (std::size_t i = 0; i < 8; ++i) {
            const int32_t d = c.Index[k + i] - base;
            c.Picks.push_back(d < 8 ? d : d - 16);
        }
    }
    return c;
}

#if CARTARIS_X86_64
// Eight destination pixels per step, each block copied or picked from two
// loads of 8 source pixels by two permutes and a blend (a gather is slower).
// Next, when not null, is the source row of the next destination row:
// fetching it into the cache meanwhile saves waiting for memory at every
// row start.
CARTARIS_TARGET_AVX2 void NearestBlocksAvx2(uint32_t* Out, const uint32_t* Row,
                                            const uint32_t* Next, const TColumns& C) {
    // Locals: the stores through Out could alias the tables' vectors.
    const int32_t* base = C.Base.data();
    const uint8_t* plain = C.Plain.data();
    const int32_t* picks = C.Picks.data();
    const std::size_t blocks = C.Base.size();
    for (std::size_t q = 0; q < blocks; ++q) {
        const uint32_t* p = Row + base[q];
        if (Next != nullptr)
            _mm_prefetch(reinterpret_cast<const char*>(Next + base[q]), _MM_HINT_T0);
        auto* out = reinterpret_cast<__m256i*>(Out + 8 * q);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (plain[q]) {
            _mm256_storeu_si256(out, a);
            continue;
        }
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 8 * q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
        const __m256 lo = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(a, idx));
        const __m256 hi = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(b, idx));
        _mm256_storeu_si256(
            out, _mm256_castps_si256(_mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(idx))));
    }
}
#endif

void NearestRow(uint32_t* Out, const uint32_t* Row, const uint32_t* Next, const TColumns& C) {
    const std::size_t n = C.Index.size();
    const int32_t* xi = C.Index.data();
    std::size_t k = 0;
#if CARTARIS_X86_64
    if (!C.Base.empty()) {
        NearestBlocksAvx2(Out, Row, Next, C);
        k = 8 * C.Base.size();
    }
#else
    (void)Next;
#endif
    for (; k + 4 <= n; k += 4) { // four independent loads before the stores
        const uint32_t a = Row[xi[k]], b = Row[xi[k + 1]], c = Row[xi[k + 2]], d = Row[xi[k + 3]];
        Out[k] = a;
        Out[k + 1] = b;
        Out[k + 2] = c;
        Out[k + 3] = d;
    }
    for (; k < n; ++k)
        Out[k] = Row[xi[k]];
}

void StretchNearest(TBitmap& Dest, const TBitmap& Src, const TGeometry& g, TCopyMode Rop) {
    const std::size_t n = std::size_t(g.x1 - g.x0);
    const bool identity = g.sw == g.dw;
    const TColumns columns = identity ? TColumns{} : NearestColumns(g, Src.Width());
    std::vector<uint32_t> row(Rop == cmSrcCopy ? 0 : n);
    TNearestWalk rows(g.y0, g.sh, g.dh);
    int64_t lastSy = -1, nextSy = g.SY + rows.Next();
    uint32_t* lastOut = nullptr;
    for (int64_t i = g.y0; i < g.y1; ++i) {
        const int64_t sy = nextSy;
        nextSy = i + 1 < g.y1 ? g.SY + rows.Next() : sy;
        uint32_t* out = Dest.ScanLine(static_cast<int32_t>(g.DY + i)) + (g.DX + g.x0);
        if (Rop == cmSrcCopy && sy == lastSy) { // rows repeat when magnifying
            std::memcpy(out, lastOut, n * 4);
            continue;
        }
        const uint32_t* src = Src.ScanLine(static_cast<int32_t>(sy));
        uint32_t* target = Rop == cmSrcCopy ? out : row.data();
        if (identity)
            std::memcpy(target, src + g.SX + g.x0, n * 4);
        else
            NearestRow(target, src,
                       nextSy != sy ? Src.ScanLine(static_cast<int32_t>(nextSy)) : nullptr,
                       columns);
        if (Rop != cmSrcCopy)
            CombineRow(out, row.data(), static_cast<int32_t>(n), Rop);
        lastSy = sy;
        lastOut = out;
    }
}

// Magnifying in both directions: a destination pixel covers at most two
// source pixels per axis, so it is that pixel (as nearest neighbour) or a
// blend of two. Rows resampled horizontally are kept per source row.
void StretchMagnify(TBitmap& Dest, const TBitmap& Src, const TGeometry& g, TCopyMode Rop) {
    const TTaps tx = AreaTaps(g.x0, g.x1, g.sw, g.dw, g.SX, Src.Width());
    const TTaps ty = AreaTaps(g.y0, g.y1, g.sh, g.dh, g.SY, Src.Height());
    const int32_t n = static_cast<int32_t>(g.x1 - g.x0);
    // Per column: source index and the weight of the next pixel (0: pure).
    std::vector<int32_t> idx(static_cast<std::size_t>(n)), wnext(static_cast<std::size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        const int16_t* w = tx.W.data() + tx.Offset[std::size_t(j)];
        const int32_t c = tx.Count[std::size_t(j)], f = tx.First[std::size_t(j)];
        int32_t k = 0; // skip the padding weight in front
        while (k + 1 < c && w[k] == 0)
            ++k;
        idx[std::size_t(j)] = f + k;
        wnext[std::size_t(j)] = (k + 1 < c) ? w[k + 1] : 0;
        if (wnext[std::size_t(j)] == WOne) { // all on the next pixel
            ++idx[std::size_t(j)];
            wnext[std::size_t(j)] = 0;
        }
    }
    std::vector<uint32_t> cache[2] = {std::vector<uint32_t>(std::size_t(n)),
                                      std::vector<uint32_t>(std::size_t(n))};
    int64_t cached[2] = {-1, -1};
    int32_t victim = 0;
    auto resampled = [&](int64_t sy) -> const uint32_t* {
        for (int32_t s = 0; s < 2; ++s)
            if (cached[s] == sy) {
                victim = 1 - s;
                return cache[s].data();
            }
        const int32_t s = victim;
        victim = 1 - s;
        cached[s] = sy;
        const uint32_t* src = Src.ScanLine(static_cast<int32_t>(sy));
        uint32_t* o = cache[s].data();
        for (int32_t j = 0; j < n; ++j) {
            const int32_t i = idx[std::size_t(j)], w = wnext[std::size_t(j)];
            o[j] = w == 0 ? src[i] : Blend(src[i], src[i + 1], w);
        }
        return o;
    };
    std::vector<uint32_t> row(static_cast<std::size_t>(n));
    for (int64_t i = g.y0; i < g.y1; ++i) {
        const std::size_t r = std::size_t(i - g.y0);
        const int16_t* w = ty.W.data() + ty.Offset[r];
        const int32_t c = ty.Count[r], f = ty.First[r];
        int32_t k = 0;
        while (k + 1 < c && w[k] == 0)
            ++k;
        int32_t wb = (k + 1 < c) ? w[k + 1] : 0;
        int64_t sy = f + k;
        if (wb == WOne) {
            ++sy;
            wb = 0;
        }
        uint32_t* out = Dest.ScanLine(static_cast<int32_t>(g.DY + i)) + (g.DX + g.x0);
        if (wb == 0) {
            CombineRow(out, resampled(sy), n, Rop);
            continue;
        }
        const uint32_t* a = resampled(sy);
        const uint32_t* b = resampled(sy + 1);
        for (int32_t j = 0; j < n; ++j)
            row[std::size_t(j)] = Blend(a[j], b[j], wb);
        CombineRow(out, row.data(), n, Rop);
    }
}

// Reducing: each destination row sums its source rows first (contiguous,
// vectorised), then filters that one row horizontally, so the costlier
// horizontal pass runs once per destination row, not per source row.
void StretchAverage(TBitmap& Dest, const TBitmap& Src, const TGeometry& g, TCopyMode Rop) {
    const TTaps tx = AreaTaps(g.x0, g.x1, g.sw, g.dw, g.SX, Src.Width());
    const TTaps ty = AreaTaps(g.y0, g.y1, g.sh, g.dh, g.SY, Src.Height());
    const int32_t n = static_cast<int32_t>(g.x1 - g.x0);
    int32_t base = INT32_MAX, end = 0;
    for (std::size_t j = 0; j < tx.First.size(); ++j) {
        base = std::min(base, tx.First[j]);
        end = std::max(end, tx.First[j] + tx.Count[j]);
    }
    const bool avx2 = detail::HasAvx2();
    const THorizontalBlocks blocks = avx2 ? HorizontalBlocks(tx, base) : THorizontalBlocks{};
    // Room for the padded taps of the last pixels; never written, so zero.
    std::vector<uint16_t> v(std::size_t(end - base + 2 * blocks.Pairs) * 4 + 8);
    std::vector<uint32_t> row(static_cast<std::size_t>(n));
    std::vector<const uint32_t*> rows(std::size_t(ty.MaxCount));
    std::vector<int16_t> weights(std::size_t(ty.MaxCount));
    std::vector<int32_t> pairs(std::size_t(ty.MaxCount + 1) / 2);
    std::vector<const uint32_t*> ahead(std::size_t(ty.MaxCount));
    for (int64_t i = g.y0; i < g.y1; ++i) {
        const std::size_t r = std::size_t(i - g.y0);
        const int16_t* w = ty.W.data() + ty.Offset[r];
        const int32_t c = ty.Count[r], f = ty.First[r];
        int32_t m = 0; // padding taps of weight 0 are left out
        for (int32_t k = 0; k < c; ++k)
            if (w[k] != 0) {
                rows[std::size_t(m)] = Src.ScanLine(f + k) + base;
                weights[std::size_t(m++)] = w[k];
            }
        int32_t a = 0; // rows of the next destination row past this one's
        if (r + 1 < ty.First.size())
            for (int32_t y = std::max(f + c, ty.First[r + 1]);
                 y < ty.First[r + 1] + ty.Count[r + 1]; ++y)
                ahead[std::size_t(a++)] = Src.ScanLine(y) + base;
        uint32_t* out = Dest.ScanLine(static_cast<int32_t>(g.DY + i)) + (g.DX + g.x0);
        uint32_t* target = Rop == cmSrcCopy ? out : row.data();
#if CARTARIS_X86_64
        if (avx2) {
            for (int32_t k = 0; k < m; k += 2)
                pairs[std::size_t(k / 2)] = int32_t(uint16_t(weights[std::size_t(k)])) |
                                            (k + 1 < m ? weights[std::size_t(k + 1)] << 16 : 0);
            const int32_t x = VerticalPassAvx2(rows.data(), pairs.data(), m, end - base,
                                               ahead.data(), a, v.data());
            VerticalPixels(rows.data(), weights.data(), m, x, end - base, v.data());
            HorizontalPassAvx2(v.data(), blocks, target);
            HorizontalPixels(v.data(), base, tx, 8 * blocks.Blocks, target);
        } else
#endif
        {
            VerticalPass(rows.data(), weights.data(), m, end - base, v.data());
            HorizontalPass(v.data(), base, tx, target);
        }
        if (Rop != cmSrcCopy)
            CombineRow(out, row.data(), n, Rop);
    }
}

} // namespace

void StretchBlt(TBitmap& Dest, const TRect& DestRect, const TBitmap& Src, const TRect& SrcRect,
                int32_t Mode, TCopyMode Rop, const TRect* Clip) {
    TGeometry g{};
    g.dw = int64_t{DestRect.Right} - DestRect.Left;
    g.dh = int64_t{DestRect.Bottom} - DestRect.Top;
    g.sw = int64_t{SrcRect.Right} - SrcRect.Left;
    g.sh = int64_t{SrcRect.Bottom} - SrcRect.Top;
    if (g.dw <= 0 || g.dh <= 0 || g.sw <= 0 || g.sh <= 0 || Src.Empty() || Dest.Empty())
        return;
    g.DX = DestRect.Left;
    g.DY = DestRect.Top;
    g.SX = SrcRect.Left;
    g.SY = SrcRect.Top;
    TRect win = Rect(0, 0, Dest.Width(), Dest.Height());
    if (Clip != nullptr)
        win = TRect{std::max(win.Left, Clip->Left), std::max(win.Top, Clip->Top),
                    std::min(win.Right, Clip->Right), std::min(win.Bottom, Clip->Bottom)};
    VisibleRange(g.DX, g.dw, win.Left, win.Right, g.SX, g.sw, Src.Width(), g.x0, g.x1);
    VisibleRange(g.DY, g.dh, win.Top, win.Bottom, g.SY, g.sh, Src.Height(), g.y0, g.y1);
    if (g.x0 >= g.x1 || g.y0 >= g.y1)
        return;

    // Copying within one bitmap reads from a snapshot, so overlapping
    // rectangles give the same result as two bitmaps.
    TBitmap snapshot;
    const TBitmap* src = &Src;
    if (&Src == &Dest) {
        snapshot.Assign(Src);
        src = &snapshot;
    }
    if (Rop == cmBlackness || Rop == cmWhiteness || Rop == cmDstInvert) {
        // No source needed; any mapping gives the same pixels.
        for (int64_t i = g.y0; i < g.y1; ++i) {
            uint32_t* out = Dest.ScanLine(static_cast<int32_t>(g.DY + i)) + (g.DX + g.x0);
            for (int64_t k = 0; k < g.x1 - g.x0; ++k)
                out[k] = Rop3(Rop, 0, out[k]);
        }
        return;
    }
    if (Mode != HALFTONE || (g.sw == g.dw && g.sh == g.dh))
        StretchNearest(Dest, *src, g, Rop);
    else if (g.dw >= g.sw && g.dh >= g.sh)
        StretchMagnify(Dest, *src, g, Rop);
    else
        StretchAverage(Dest, *src, g, Rop);
}

} // namespace cartaris
