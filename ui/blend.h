#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zp {

// dst = dst * (1 - a) + src * a per channel, a = cover[rank] / 255; opaque result.
// (x + (x >> 8)) >> 8 with x = v * 255 + 128 is exactly v, so a of 0 and 255 give the two
// pictures unchanged. For x below 65536 it equals (x * 257) >> 16, which the vector paths
// take in one high-half multiply.
inline uint32_t blendPixel(uint32_t dst, uint32_t src, uint32_t a) {
    const uint32_t na = 255 - a;
    uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * na + 0x800080;
    uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * na + 0x008000;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

// How a coverage table divides the ranks: cover[r] is 255 for r <= full, 0 for r >= none and
// partial between (a transition's coverage falls as the rank grows). When the whole table
// is cover[r] = clamp(unitStart - r, 0, 255), as an effect whose soft ramp spans as many
// coverage steps as there are ranks has it, unitStart is set and coverage needs no lookup.
struct CoverSplit {
    int full = -1;   // -1: no rank is complete yet
    int none = 256;  // 256: every rank has begun
    int unitStart = -1;
    // Ranks outside [movedLow, movedHigh] show what the row already holds (their coverage
    // has not moved since the row was last blended from the same pictures): left as they are.
    int movedLow = 0, movedHigh = 255;
};

inline CoverSplit splitCover(const uint8_t cover[256]) {
    CoverSplit s;
    while (s.full < 255 && cover[s.full + 1] == 255) ++s.full;
    while (s.none > 0 && cover[s.none - 1] == 0) --s.none;
    if (s.none - s.full > 1) {
        const int start = cover[s.full + 1] + s.full + 1;
        bool unit = true;
        for (int r = 0; r < 256 && unit; ++r) unit = cover[r] == std::clamp(start - r, 0, 255);
        if (unit) s.unitStart = start;
    }
    return s;
}

#if defined(__SSE2__)
// blendPixel for four pixels at once, channel by channel in 16 bits; the same results.
// `a` holds each pixel's coverage in all four of its bytes.
inline __m128i blend4(__m128i under, __m128i src, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    auto mix = [&](__m128i s, __m128i u, __m128i w) {
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(s, w), _mm_mullo_epi16(u, _mm_sub_epi16(full, w)));
        return _mm_mulhi_epu16(_mm_add_epi16(x, half), _mm_set1_epi16(257));
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi8(a, zero));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Sixteen pixels, `a` holding their coverage byte by byte.
inline void blend16(uint32_t* dst, const uint32_t* under, const uint32_t* src, __m128i a) {
    const __m128i lo = _mm_unpacklo_epi8(a, a), hi = _mm_unpackhi_epi8(a, a);
    const __m128i quads[4] = {_mm_unpacklo_epi8(lo, lo), _mm_unpackhi_epi8(lo, lo), _mm_unpacklo_epi8(hi, hi),
                              _mm_unpackhi_epi8(hi, hi)};
    for (int q = 0; q < 4; ++q) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + 4 * q));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * q), blend4(u, s, quads[q]));
    }
}

// blend16 eight pixels to an instruction, for processors that have them; the same results.
#define ZP_WIDE_BLEND 1
__attribute__((target("avx2"))) inline __m256i mixWide(__m256i s, __m256i u, __m256i w) {
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(s, w), _mm256_mullo_epi16(u, _mm256_sub_epi16(full, w)));
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, half), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline void blend16Wide(uint32_t* dst, const uint32_t* under, const uint32_t* src,
                                                        __m128i a) {
    const __m256i zero = _mm256_setzero_si256();
    // Each pixel's coverage in all four of its bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8,
                                            8, 8, 8, 12, 12, 12, 12);
    for (int h = 0; h < 2; ++h) {
        const __m256i w = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(h ? _mm_srli_si128(a, 8) : a), spread);
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + 8 * h));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * h));
        const __m256i lo = mixWide(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(u, zero), _mm256_unpacklo_epi8(w, zero));
        const __m256i hi = mixWide(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(u, zero), _mm256_unpackhi_epi8(w, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * h),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
    }
}
#endif

// One row of a transition: dst = under blended with src by cover[rank]. `under` may be
// dst itself. Runs of pixels that are fully the new picture or still fully the old one
// are plain copies, told apart by their ranks alone; that is most of a row at most
// moments of most effects.
template <bool Wide>
inline void blendRowWith(uint32_t* dst, const uint32_t* under, const uint32_t* src, const uint8_t* rank,
                         const uint8_t cover[256], const CoverSplit& split, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi8(static_cast<char>(std::max(split.full, 0)));
    const __m128i none = _mm_set1_epi8(static_cast<char>(std::min(split.none, 255)));
    // clamp(unitStart - r, 0, 255) = (min(unitStart, 255) - (r - max(unitStart - 255, 0))), saturated
    const __m128i unitTop = _mm_set1_epi8(static_cast<char>(std::clamp(split.unitStart, 0, 255)));
    const __m128i unitShift = _mm_set1_epi8(static_cast<char>(std::clamp(split.unitStart - 255, 0, 255)));
    // r - movedLow, wrapped, is past movedHigh - movedLow exactly for the ranks that did not move.
    const bool skips = split.movedLow > 0 || split.movedHigh < 255;
    const __m128i movedLow = _mm_set1_epi8(static_cast<char>(split.movedLow));
    const __m128i pastMoved = _mm_set1_epi8(static_cast<char>(std::min(split.movedHigh - split.movedLow + 1, 255)));
    for (; i + 16 <= n; i += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + i));
        if (skips) {
            const __m128i d = _mm_sub_epi8(r, movedLow);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, pastMoved), d)) == 0xFFFF) continue;
        }
        if (split.full >= 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(r, full), zero)) == 0xFFFF) {
            std::memcpy(dst + i, src + i, 16 * sizeof(uint32_t));
            continue;
        }
        if (split.none <= 255 && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(none, r), zero)) == 0xFFFF) {
            if (under != dst) std::memcpy(dst + i, under + i, 16 * sizeof(uint32_t));
            continue;
        }
        __m128i a;
        if (split.unitStart >= 0) {
            a = _mm_subs_epu8(unitTop, _mm_subs_epu8(r, unitShift));
        } else {
            alignas(16) uint8_t alpha[16];
            for (int k = 0; k < 16; ++k) alpha[k] = cover[rank[i + k]];
            a = _mm_load_si128(reinterpret_cast<const __m128i*>(alpha));
        }
#if defined(ZP_WIDE_BLEND)
        if constexpr (Wide) {
            blend16Wide(dst + i, under + i, src + i, a);
            continue;
        }
#endif
        blend16(dst + i, under + i, src + i, a);
    }
#endif
    for (; i < n; ++i) {
        if (rank[i] < split.movedLow || rank[i] > split.movedHigh) continue;
        const uint32_t a = cover[rank[i]];
        dst[i] = a == 255 ? src[i] : a == 0 ? under[i] : blendPixel(under[i], src[i], a);
    }
}

#if defined(ZP_WIDE_BLEND)
__attribute__((target("avx2"))) inline void blendRowWide(uint32_t* dst, const uint32_t* under, const uint32_t* src,
                                                         const uint8_t* rank, const uint8_t cover[256],
                                                         const CoverSplit& split, int n) {
    blendRowWith<true>(dst, under, src, rank, cover, split, n);
}
#endif

// The row blend for this processor: the same pixels either way.
inline void blendRow(uint32_t* dst, const uint32_t* under, const uint32_t* src, const uint8_t* rank,
                     const uint8_t cover[256], const CoverSplit& split, int n) {
#if defined(ZP_WIDE_BLEND)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return blendRowWide(dst, under, src, rank, cover, split, n);
#endif
    blendRowWith<false>(dst, under, src, rank, cover, split, n);
}

}  // namespace zp
