/*
 * Blends, copies and stretches rectangles of 32-bit pixels whose alpha is the top byte, with row
 * code chosen for the processor. Over, OverAsSdlModulates and Copy walk a rectangle and call a row
 * function from the table in Active(); a vector row does its whole groups and passes the rest to
 * narrower code, ending in the scalar loops. LinearStretch builds column and row tables first,
 * then Row blends two source rows into a cache and mixes neighbouring columns from it. The kernels
 * share their rounding, so arithmetic changed in one has to change in its counterparts. The chosen
 * table is shared state that UseKernel replaces.
 */
#include "platform/render/Blend.h"

#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORNEL_BLEND_X86 1
#else
#define VORNEL_BLEND_X86 0
#endif

namespace vornel::blend {

namespace {

// ---- Scalar: the reference, and the pixels after a row's last whole vector ----

inline std::uint32_t Div255(std::uint32_t x) {
    return x / 255u;
}

// Scales the four channels separately and rounds down: 200 with a factor of 128 gives 25600 / 255
// = 100. Alpha is scaled like the colours, but the colours are not multiplied by it here.
inline std::uint32_t Modulate(std::uint32_t p, Modulation m) {
    return Div255((p >> 24u) * m.a) << 24u | Div255(((p >> 16u) & 255u) * m.r) << 16u |
           Div255(((p >> 8u) & 255u) * m.g) << 8u | Div255((p & 255u) * m.b);
}

// Divides by 256 instead of 255 and truncates both products. For alpha 128, a source channel of
// 200 over 100 gives (200 * 128 >> 8) + (100 * 127 >> 8) = 100 + 49 = 149.
inline std::uint32_t OverPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24u;
    // The two early returns matter for the result as well as for speed: through the formula, a
    // solid 200 would come out as 200 * 255 >> 8 = 199, and so would a 200 under a clear pixel.
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t k = 255u - a;
    const auto channel = [&](unsigned shift, std::uint32_t factor) {
        return (((s >> shift) & 255u) * factor >> 8u) + (((d >> shift) & 255u) * k >> 8u);
    };
    // The alpha channel takes 255 as its source factor where the colours take a, so alpha is not
    // multiplied by itself. No sum passes 254, so no channel spills into the next.
    return channel(24, 255) << 24u | channel(16, a) << 16u | channel(8, a) << 8u | channel(0, a);
}

void OverScalar(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    // The test sits outside the loops so that unmodulated rows skip four divisions a pixel. An n
    // of 0 does nothing, which the vector rows rely on when no pixels are left over.
    if (m.none()) {
        for (int i = 0; i < n; ++i) dst[i] = OverPixel(src[i], dst[i]);
    } else {
        for (int i = 0; i < n; ++i) dst[i] = OverPixel(Modulate(src[i], m), dst[i]);
    }
}

void CopyScalar(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    for (int i = 0; i < n; ++i) dst[i] = Modulate(src[i], m);
}

// Unlike OverPixel this divides by 255 exactly and adds the source alpha whole, so an opaque
// destination stays opaque: 128 + 255 * 127 / 255 = 255. Alpha 0 gives back the destination and
// alpha 255 the source without special cases.
void SdlModulatedScalar(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = Modulate(src[i], m), d = dst[i];
        const std::uint32_t a = s >> 24u, k = 255u - a;
        const auto channel = [&](unsigned shift) {
            return Div255(((s >> shift) & 255u) * a) + Div255(((d >> shift) & 255u) * k);
        };
        dst[i] = (a + Div255((d >> 24u) * k)) << 24u | channel(16) << 16u | channel(8) << 8u |
                 channel(0);
    }
}

// ---- Portable vectors (GCC and Clang vector extensions), four pixels a step ----
//
// x / 255 for 0 <= x <= 255 * 255 is (x + 1 + (x >> 8)) >> 8 exactly, with no
// intermediate past 16 bits: what every vector kernel divides by.

using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));

// Whether every lane of a comparison's result is true.
inline bool All(U32x4 mask) {
    // A true lane is all ones and a false one all zeros, so the AND of the two 64-bit halves is
    // all ones just when the four lanes are true.
    const auto halves = reinterpret_cast<U64x2>(mask);
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

inline U32x4 Load4(const std::uint32_t* p) {
    U32x4 v;
    // memcpy allows a row that is not aligned to 16 bytes, as a rectangle may begin at any pixel;
    // Store4 does the same for writing.
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store4(std::uint32_t* p, U32x4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Two pixels' bytes as 16-bit lanes (B, G, R, A, B, G, R, A), and back (the
// values are at most 255 there).
inline U16x8 WidenLow(U32x4 v) {
    const auto b = reinterpret_cast<U8x16>(v);
    return __builtin_convertvector(__builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
}
inline U16x8 WidenHigh(U32x4 v) {
    const auto b = reinterpret_cast<U8x16>(v);
    return __builtin_convertvector(__builtin_shufflevector(b, b, 8, 9, 10, 11, 12, 13, 14, 15),
                                   U16x8);
}
inline U32x4 Narrow(U16x8 low, U16x8 high) {
    // The conversion keeps the low byte and does not saturate: a lane of 256 would become 0, so
    // callers must have brought the lanes down to 255 first.
    const U8x8 l = __builtin_convertvector(low, U8x8), h = __builtin_convertvector(high, U8x8);
    return reinterpret_cast<U32x4>(
        __builtin_shufflevector(l, h, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}
inline U16x8 Div255(U16x8 x) {
    // For 25600 this is (25600 + 1 + 100) >> 8 = 100. The largest product, 65025, reaches 65280
    // before the last shift and gives 255, still inside 16 bits.
    return (x + 1 + (x >> 8)) >> 8;
}

inline U32x4 ModulateVector(U32x4 s, U16x8 m) {
    return Narrow(Div255(WidenLow(s) * m), Div255(WidenHigh(s) * m));
}

inline U16x8 OverLanes(U16x8 s, U16x8 d) {
    // Spreads each pixel's alpha, lanes 3 and 7, over its own four lanes.
    const U16x8 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    // The source's alpha lane is multiplied by 255, its colours by a.
    const U16x8 onAlpha = {0, 0, 0, 0xffff, 0, 0, 0, 0xffff};
    // Takes a in the colour lanes and 255 in the alpha lanes, the same factors OverPixel passes to
    // its channel helper. The products stay at or below 255 * 255 and so fit an unsigned 16-bit
    // lane.
    const U16x8 sf = (a & ~onAlpha) | (onAlpha & 255);
    return ((s * sf) >> 8) + ((d * (255 - a)) >> 8);
}

template <bool kModulate>
void OverVector(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    // Factors in the order the widened bytes have, blue first and alpha last, once for each of the
    // two pixels in a vector.
    const U16x8 mod = {m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        U32x4 s = Load4(src + i);
        if constexpr (kModulate) s = ModulateVector(s, mod);
        const U32x4 alpha = s >> 24;
        const U32x4 clear = reinterpret_cast<U32x4>(alpha == 0);
        const U32x4 solid = reinterpret_cast<U32x4>(alpha == 255);
        // Tested after modulation, so pixels faded to nothing count as clear as well. A wholly
        // clear group leaves the destination neither read nor written.
        if (All(clear)) continue;
        if (All(solid)) {
            Store4(dst + i, s);
            continue;
        }
        const U32x4 d = Load4(dst + i);
        const U32x4 blended =
            Narrow(OverLanes(WidenLow(s), WidenLow(d)), OverLanes(WidenHigh(s), WidenHigh(d)));
        // In a mixed group the masks pick for each pixel: the source where solid, the destination
        // where clear, the blend elsewhere. This repeats OverPixel's early returns; without it
        // those pixels would lose one step to the division by 256.
        Store4(dst + i, (blended & ~(clear | solid)) | (s & solid) | (d & clear));
    }
    // The last 0 to 3 pixels: for n = 10 two groups cover 8 and this does 2. It starts again from
    // the unmodulated source, so it needs m as well.
    OverScalar(src + i, dst + i, n - i, m);
}

void OverVectorRow(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    if (m.none()) {
        OverVector<false>(src, dst, n, m);
    } else {
        OverVector<true>(src, dst, n, m);
    }
}

void CopyVectorRow(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const U16x8 mod = {m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a};
    int i = 0;
    for (; i + 4 <= n; i += 4) Store4(dst + i, ModulateVector(Load4(src + i), mod));
    CopyScalar(src + i, dst + i, n - i, m);
}

#if VORNEL_BLEND_X86

// ---- SSE2, four pixels a step ----

inline __m128i Div255Sse2(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    // The shifts must be logical: products above 32767 have the top bit set, and an arithmetic
    // shift would bring in ones.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

inline __m128i ModulateSse2(__m128i s, __m128i mod) {
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero widens bytes to 16 bits, and the low half of the product is the whole
    // product because it is at most 65025. Div255Sse2 brings the lanes down to 255, so the
    // saturating pack changes nothing.
    const __m128i lo = Div255Sse2(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), mod));
    const __m128i hi = Div255Sse2(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), mod));
    return _mm_packus_epi16(lo, hi);
}

// Two pixels in 16-bit lanes.
inline __m128i OverLanesSse2(__m128i s, __m128i d) {
    // _mm_set_epi16 lists the highest lane first, so each 255 here falls on an alpha lane and each
    // 0 in `colours` does too.
    const __m128i onAlpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // The selector 0xff copies lane 3 of each half, the pixel's alpha, into that half's four
    // lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i sf = _mm_or_si128(_mm_and_si128(a, colours), onAlpha);
    // For values from 0 to 255 the XOR with 255 equals 255 - a, for example 128 ^ 255 = 127.
    const __m128i df = _mm_xor_si128(a, _mm_set1_epi16(255));
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, sf), 8),
                         _mm_srli_epi16(_mm_mullo_epi16(d, df), 8));
}

template <bool kModulate>
void OverSse2(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if constexpr (kModulate) s = ModulateSse2(s, mod);
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const __m128i solid = _mm_cmpeq_epi32(alpha, opaque);
        // The mask has one bit a byte, so 0xffff means that the four pixels are all clear.
        if (_mm_movemask_epi8(clear) == 0xffff) continue;
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(solid) == 0xffff) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        const __m128i lo = OverLanesSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = OverLanesSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // _mm_andnot_si128 inverts its first argument: the blend is kept just where a pixel is
        // neither clear nor solid, and the next line fills in the others.
        __m128i r = _mm_andnot_si128(_mm_or_si128(clear, solid), _mm_packus_epi16(lo, hi));
        r = _mm_or_si128(r, _mm_or_si128(_mm_and_si128(s, solid), _mm_and_si128(d, clear)));
        _mm_storeu_si128(out, r);
    }
    OverScalar(src + i, dst + i, n - i, m);
}

void OverSse2Row(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    if (m.none()) {
        OverSse2<false>(src, dst, n, m);
    } else {
        OverSse2<true>(src, dst, n, m);
    }
}

// Two pixels in 16-bit lanes, SDL's modulated blend of the modulated source.
inline __m128i SdlModulatedLanesSse2(__m128i s, __m128i d) {
    const __m128i onAlpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    // Colours premultiplied by a (a * 255 / 255 keeps the alpha lane).
    const __m128i sf = _mm_or_si128(_mm_and_si128(a, colours), onAlpha);
    const __m128i k = _mm_xor_si128(a, _mm_set1_epi16(255));
    // One expression serves both kinds of lane. In the alpha lane sf is 255, so the first term is
    // the source alpha itself and the sum is a + d * k / 255, as in SdlModulatedScalar.
    return _mm_add_epi16(Div255Sse2(_mm_mullo_epi16(s, sf)), Div255Sse2(_mm_mullo_epi16(d, k)));
}

void SdlModulatedSse2Row(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // No clear or solid shortcut is needed for correct pixels here, because the exact division
    // already returns the destination for alpha 0 and the source for alpha 255.
    for (; i + 4 <= n; i += 4) {
        const __m128i s =
            ModulateSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), mod);
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d = _mm_loadu_si128(out);
        const __m128i lo =
            SdlModulatedLanesSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi =
            SdlModulatedLanesSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(out, _mm_packus_epi16(lo, hi));
    }
    SdlModulatedScalar(src + i, dst + i, n - i, m);
}

void CopySse2Row(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), ModulateSse2(s, mod));
    }
    CopyScalar(src + i, dst + i, n - i, m);
}

// ---- AVX2, eight pixels a step (each 128-bit half as SSE2 does four) ----

#define VORNEL_AVX2 __attribute__((target("avx2")))

// The target attribute lets these functions use AVX2 while the rest of the file is built for the
// baseline processor. They may run only where HasAvx2() is true, which AvailableKernels checks
// before it offers them.
VORNEL_AVX2 inline __m256i Div255Avx2(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)),
                             8);
}

VORNEL_AVX2 inline __m256i ModulateAvx2(__m256i s, __m256i mod) {
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both work inside each 128-bit half, so the pixels come back in their
    // own order and need no permutation.
    const __m256i lo = Div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), mod));
    const __m256i hi = Div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), mod));
    return _mm256_packus_epi16(lo, hi);
}

VORNEL_AVX2 inline __m256i OverLanesAvx2(__m256i s, __m256i d) {
    const __m256i onAlpha =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i colours =
        _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    const __m256i sf = _mm256_or_si256(_mm256_and_si256(a, colours), onAlpha);
    const __m256i df = _mm256_xor_si256(a, _mm256_set1_epi16(255));
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, sf), 8),
                            _mm256_srli_epi16(_mm256_mullo_epi16(d, df), 8));
}

template <bool kModulate>
VORNEL_AVX2 void OverAvx2(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const __m256i mod = _mm256_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b,
                                         m.a, m.r, m.g, m.b);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if constexpr (kModulate) s = ModulateAvx2(s, mod);
        const __m256i alpha = _mm256_srli_epi32(s, 24);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        const __m256i solid = _mm256_cmpeq_epi32(alpha, opaque);
        // The 32 mask bits come back as an int, so all of them set reads as -1.
        if (_mm256_movemask_epi8(clear) == -1) continue;
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        if (_mm256_movemask_epi8(solid) == -1) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo =
            OverLanesAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i hi =
            OverLanesAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        __m256i r = _mm256_andnot_si256(_mm256_or_si256(clear, solid), _mm256_packus_epi16(lo, hi));
        r = _mm256_or_si256(
            r, _mm256_or_si256(_mm256_and_si256(s, solid), _mm256_and_si256(d, clear)));
        _mm256_storeu_si256(out, r);
    }
    // At most 7 pixels are left, and SSE2 passes its own rest on to the scalar loop: 15 pixels go
    // as 8, 4 and 3. kModulate is handed on because src is still unmodulated.
    OverSse2<kModulate>(src + i, dst + i, n - i, m);
}

VORNEL_AVX2 void OverAvx2Row(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    if (m.none()) {
        OverAvx2<false>(src, dst, n, m);
    } else {
        OverAvx2<true>(src, dst, n, m);
    }
}

VORNEL_AVX2 void CopyAvx2Row(const std::uint32_t* src, std::uint32_t* dst, int n, Modulation m) {
    const __m256i mod = _mm256_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b,
                                         m.a, m.r, m.g, m.b);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), ModulateAvx2(s, mod));
    }
    CopySse2Row(src + i, dst + i, n - i, m);
}

#undef VORNEL_AVX2

bool HasAvx2() {
    // Fills in the processor data that __builtin_cpu_supports reads, so it has to come first;
    // calling it again does no harm.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif  // VORNEL_BLEND_X86

using Row = void (*)(const std::uint32_t*, std::uint32_t*, int, Modulation);
// The row functions are swapped as one set. `kernel` is kept beside them because LinearStretch has
// no entry here and picks its code by that value.
struct Kernels {
    Kernel kernel;
    Row over;
    Row copy;
    Row sdlModulated;  // texts and the like: SSE2 where there is more
};

Kernels For(Kernel k) {
    switch (k) {
#if VORNEL_BLEND_X86
        case Kernel::kSse2:
            return {k, OverSse2Row, CopySse2Row, SdlModulatedSse2Row};
        case Kernel::kAvx2:
            return {k, OverAvx2Row, CopyAvx2Row, SdlModulatedSse2Row};
#endif
        case Kernel::kVector:
            // The portable kernel has no vector version of SDL's modulated blend and uses the
            // scalar one.
            return {k, OverVectorRow, CopyVectorRow, SdlModulatedScalar};
        default:
            // A kernel this build does not have ends up here, and the table then names itself
            // kScalar, so ActiveKernel reports what really runs.
            return {Kernel::kScalar, OverScalar, CopyScalar, SdlModulatedScalar};
    }
}

// Chosen once, the fastest this processor runs; a test may choose another.
Kernels& Active() {
    // Built on the first call. It takes the last entry, so it depends on AvailableKernels listing
    // the kernels from slowest to fastest. The reference lets UseKernel replace the table, which
    // nothing guards against a blend running at the same time.
    static Kernels active = For(AvailableKernels().back());
    return active;
}

// The pitch counts bytes, not pixels, hence the detour through a byte pointer; the alias keeps a
// const row const.
template <typename P>
P* Advance(P* row, std::ptrdiff_t pitch) {
    using Byte = std::conditional_t<std::is_const_v<P>, const unsigned char, unsigned char>;
    return reinterpret_cast<P*>(reinterpret_cast<Byte*>(row) + pitch);
}

}  // namespace

// ---- Bilinear stretch ----

namespace {

// One axis of SDL's stretch: the first centre, the step, and how many pixels
// of the result fall before the first source centre and after the last two.
struct Axis {
    std::int64_t start = 0;
    int step = 0, before = 0, after = 0;
};

// Positions are 16.16 fixed point. From 2 pixels to 4 the step is 32768, half a pixel, and the
// first centre lies at 16384 - 32768 = -16384, a quarter pixel before the first source centre. The
// four positions are -16384, 16384, 49152 and 81920, so one falls before, two between and one
// after.
Axis Scale(int from, int to) {
    Axis a;
    a.step = static_cast<int>((static_cast<std::uint32_t>(from) << 16u) /
                              static_cast<std::uint32_t>(to));
    const std::int64_t half = (static_cast<std::int64_t>(a.step) * 0x8000 + 0x8000) >> 16;
    a.start = half - 0x8000;
    std::int64_t at = a.start;
    for (int i = 0; i < to; ++i, at += a.step) {
        if (at < 0) {
            ++a.before;
        } else if (static_cast<int>(static_cast<std::uint32_t>(at) >> 16u) > from - 2) {
            ++a.after;
        }
    }
    return a;
}

// The whole part of a 16.16 position. It needs a position of 0 or more; the constructor handles
// those before the first centre separately.
inline int Index(std::int64_t at) {
    return static_cast<int>(static_cast<std::uint32_t>(at) >> 16u);
}
inline std::uint8_t Frac(std::int64_t at) {
    // Keeps the top 7 of the 16 fraction bits, a weight out of 128: 49152, three quarters, gives
    // 96.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(at >> 9) & 127u);
}

// Leaves the sums scaled by 128, so nothing is rounded before the horizontal step: 100 over 200
// with fy = 32 gives 100 * 96 + 200 * 32 = 16000, which is 125 * 128. The largest sum, 255 * 128 =
// 32640, also fits a signed 16-bit lane, and _mm_madd_epi16 later depends on that.
void VerticalScalar(const std::uint32_t* top, const std::uint32_t* bottom, int n, int fy,
                    std::uint16_t* k) {
    const int wt = 128 - fy;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            k[4 * i + c] = static_cast<std::uint16_t>(((top[i] >> (8 * c)) & 255u) * wt +
                                                      ((bottom[i] >> (8 * c)) & 255u) * fy);
        }
    }
}

// A column's weights as one word: the right pixel's in the high half.
inline std::uint32_t Weights(std::uint8_t fx) {
    // The two halves add up to 128, and fx may be 128 itself, which takes the right pixel alone.
    // The order matches the (left, right) pairs the vector code multiplies.
    return std::uint32_t{fx} << 16u | (128u - fx);
}

inline std::uint32_t HorizontalPixel(const std::uint16_t* k, std::uint32_t weights) {
    const std::uint32_t fx = weights >> 16u;
    std::uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
        // Shifting by 14 removes both factors of 128 at once and rounds down. A left value of
        // 16000 and a right one of 25600 with fx = 32 give 2355200 >> 14 = 143.
        const std::uint32_t v =
            (std::uint32_t{k[c]} * (128u - fx) + std::uint32_t{k[4 + c]} * fx) >> 14u;
        p |= v << (8 * c);
    }
    return p;
}

#if VORNEL_BLEND_X86

void VerticalSse2(const std::uint32_t* top, const std::uint32_t* bottom, int n, int fy,
                  std::uint16_t* k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wt = _mm_set1_epi16(static_cast<short>(128 - fy));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(fy));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k + 4 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k + 4 * i + 8), hi);
    }
    // The cache holds four values a pixel, so its offset is 4 * i where the source's is i.
    VerticalScalar(top + i, bottom + i, n - i, fy, k + 4 * i);
}

// Pixel j of the result from the two vertical blends at k + 4 * index[j].
inline __m128i HorizontalSse2(const std::uint16_t* k, std::uint32_t weights) {
    // Eight values are two neighbouring columns, so column index + 1 must be in the cache too.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
    // (left, right) pairs of each channel, weighted (128 - fx, fx).
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    const __m128i w = _mm_set1_epi32(static_cast<int>(weights));
    // _mm_madd_epi16 multiplies signed lanes and adds each pair into 32 bits, one sum a channel;
    // the shift is the one in HorizontalPixel.
    return _mm_srli_epi32(_mm_madd_epi16(pairs, w), 14);
}

void HorizontalRowSse2(const std::uint16_t* k, const std::int32_t* index,
                       const std::uint32_t* weights, int n, std::uint32_t* out) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i p0 = HorizontalSse2(k + 4 * index[j], weights[j]);
        const __m128i p1 = HorizontalSse2(k + 4 * index[j + 1], weights[j + 1]);
        const __m128i p2 = HorizontalSse2(k + 4 * index[j + 2], weights[j + 2]);
        const __m128i p3 = HorizontalSse2(k + 4 * index[j + 3], weights[j + 3]);
        // Two packs take the 32-bit sums to bytes. Both saturate, but the values are at most 255
        // already and pass unchanged.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), packed);
    }
    for (; j < n; ++j) out[j] = HorizontalPixel(k + 4 * index[j], weights[j]);
}

#define VORNEL_AVX2 __attribute__((target("avx2")))

VORNEL_AVX2 void VerticalAvx2(const std::uint32_t* top, const std::uint32_t* bottom, int n, int fy,
                              std::uint16_t* k) {
    const __m256i wt = _mm256_set1_epi16(static_cast<short>(128 - fy));
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(fy));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // The widening conversion keeps the 16 bytes in order across the whole register, so one
        // store writes the cache in its plain layout. Unpacking would split them by halves. That
        // is why a step here takes four pixels, not eight.
        const __m256i t =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
        const __m256i b =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(k + 4 * i),
                            _mm256_add_epi16(_mm256_mullo_epi16(t, wt), _mm256_mullo_epi16(b, wb)));
    }
    VerticalScalar(top + i, bottom + i, n - i, fy, k + 4 * i);
}

// Pixels a and a + 1 of eight, as SSE2 does one, in the two 128-bit halves.
VORNEL_AVX2 inline __m256i HorizontalPairAvx2(const std::uint16_t* k, const std::int32_t* index,
                                              __m256i weights, int a) {
    // The two pixels may start at unrelated source columns, so each half is loaded from its own
    // index.
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * index[a]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * index[a + 1])), 1);
    const __m256i pairs = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
    // Repeats weight a through the lower half and weight a + 1 through the upper one.
    const __m256i w = _mm256_permutevar8x32_epi32(
        weights, _mm256_setr_epi32(a, a, a, a, a + 1, a + 1, a + 1, a + 1));
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, w), 14);
}

VORNEL_AVX2 void HorizontalRowAvx2(const std::uint16_t* k, const std::int32_t* index,
                                   const std::uint32_t* weights, int n, std::uint32_t* out) {
    // Packed as (0, 2, 4, 6 | 1, 3, 5, 7), put back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + j));
        const __m256i p01 = HorizontalPairAvx2(k, index + j, w, 0);
        const __m256i p23 = HorizontalPairAvx2(k, index + j, w, 2);
        const __m256i p45 = HorizontalPairAvx2(k, index + j, w, 4);
        const __m256i p67 = HorizontalPairAvx2(k, index + j, w, 6);
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_packs_epi32(p45, p67));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            _mm256_permutevar8x32_epi32(packed, order));
    }
    HorizontalRowSse2(k, index + j, weights + j, n - j, out + j);
}

#undef VORNEL_AVX2

#endif

}  // namespace

LinearStretch::LinearStretch(ConstPixels src, int srcW, int srcH, int dstW, int dstH)
    : src_(src), srcW_(srcW), srcH_(srcH) {
    // Two source pixels a side are needed because a column always reads a pair, and the result's
    // sides are divisors in Scale. The limit of 65535 keeps a size shifted left by 16 within 32
    // unsigned bits.
    valid_ = srcW >= 2 && srcH >= 2 && dstW >= 1 && dstH >= 1 && srcW <= 65535 && srcH <= 65535 &&
             dstW <= 65535 && dstH <= 65535;
    if (!valid_) return;
    const Axis cols = Scale(srcW, dstW), rows = Scale(srcH, dstH);
    colIndex_.resize(dstW);
    colWeights_.resize(dstW);
    // Starts at the first column that falls between two centres; `at` then advances only in that
    // branch of the loop.
    std::int64_t at = cols.start + static_cast<std::int64_t>(cols.before) * cols.step;
    for (int x = 0; x < dstW; ++x) {
        if (x < cols.before) {
            colIndex_[x] = 0;
            colWeights_[x] = Weights(0);
        } else if (x >= dstW - cols.after) {
            // Columns past the last centre use the last pair with its whole weight on the right
            // pixel, since starting at srcW - 1 would read beyond the row. Stretching 2 columns to
            // 4 gives index 0 four times, with weights 0, 32, 96 and 128 for the right pixel.
            colIndex_[x] = srcW - 2;
            colWeights_[x] = Weights(128);
        } else {
            colIndex_[x] = Index(at);
            colWeights_[x] = Weights(Frac(at));
            at += cols.step;
        }
    }
    rowIndex_.resize(dstH);
    rowNext_.resize(dstH);
    rowFrac_.resize(dstH);
    at = rows.start;
    for (int y = 0; y < dstH; ++y, at += rows.step) {
        // Edge rows name the same source row twice with a fraction of 0, which repeats it
        // unchanged. Here `at` advances on every row, edges included, so it starts at rows.start.
        const bool edge = y < rows.before || y > dstH - 1 - rows.after;
        rowIndex_[y] = edge ? (y < rows.before ? 0 : srcH - 1) : Index(at);
        rowNext_[y] = edge ? rowIndex_[y] : rowIndex_[y] + 1;
        rowFrac_[y] = edge ? 0 : Frac(at);
    }
}

// Needs y and the span x to x + n - 1 to lie inside the result, as nothing here checks them.
// Source pixels are read at this point, not in the constructor, so they must still be there. The
// call rewrites the cache members, so one object cannot serve two threads at once.
void LinearStretch::Row(int y, int x, int n, std::uint32_t* out) {
    if (!valid_ || n <= 0) return;
    // The source columns these pixels read, their vertical blend made once
    // for the row.
    const int from = colIndex_[x], to = colIndex_[x + n - 1] + 2;
    // A further span of the same row reuses the blend if its columns lie within the cached ones;
    // otherwise the cache is made anew for this span alone.
    if (kRow_ != y || from < kFrom_ || to > kTo_) {
        kRow_ = y;
        kFrom_ = from;
        kTo_ = to;
        k_.resize(static_cast<std::size_t>(to - from) * 4);
        const auto row = [&](int r) {
            return reinterpret_cast<const std::uint32_t*>(
                       reinterpret_cast<const unsigned char*>(src_.first) + r * src_.pitch) +
                   from;
        };
        const std::uint32_t* top = row(rowIndex_[y]);
        const std::uint32_t* bottom = row(rowNext_[y]);
        const Kernel kernel = ActiveKernel();
#if VORNEL_BLEND_X86
        if (kernel == Kernel::kAvx2) {
            VerticalAvx2(top, bottom, to - from, rowFrac_[y], k_.data());
        } else if (kernel == Kernel::kSse2) {
            VerticalSse2(top, bottom, to - from, rowFrac_[y], k_.data());
        } else
#endif
        {
            VerticalScalar(top, bottom, to - from, rowFrac_[y], k_.data());
        }
    }
    // k_ begins at source column kFrom_, so the base is moved back to let colIndex_ be used as it
    // stands: with kFrom_ = 10, index 12 reads k_ from element 8.
    const std::uint16_t* k = k_.data() - 4 * static_cast<std::ptrdiff_t>(kFrom_);
    const std::int32_t* index = colIndex_.data() + x;
    const std::uint32_t* weights = colWeights_.data() + x;
    const Kernel kernel = ActiveKernel();
#if VORNEL_BLEND_X86
    if (kernel == Kernel::kAvx2) {
        HorizontalRowAvx2(k, index, weights, n, out);
        return;
    }
    if (kernel == Kernel::kSse2) {
        HorizontalRowSse2(k, index, weights, n, out);
        return;
    }
#endif
    // Runs for the portable kernel too, which has no stretch code of its own.
    for (int j = 0; j < n; ++j) out[j] = HorizontalPixel(k + 4 * index[j], weights[j]);
}

bool StretchLinear(ConstPixels src, int srcW, int srcH, Pixels dst, int dstW, int dstH) {
    LinearStretch stretch(src, srcW, srcH, dstW, dstH);
    // Sizes the stretch does not take leave the destination untouched.
    if (!stretch.valid()) return false;
    for (int y = 0; y < dstH; ++y) {
        stretch.Row(y, 0, dstW,
                    reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(dst.first) +
                                                     y * dst.pitch));
    }
    return true;
}

const char* Name(Kernel kernel) {
    switch (kernel) {
        case Kernel::kScalar:
            return "scalar";
        case Kernel::kVector:
            return "portable vectors";
        case Kernel::kSse2:
            return "SSE2";
        case Kernel::kAvx2:
            return "AVX2";
    }
    return "?";
}

std::vector<Kernel> AvailableKernels() {
    // The order matters: Active() takes the last entry as the fastest. The first two are always
    // present, so the list is never empty.
    std::vector<Kernel> kernels{Kernel::kScalar, Kernel::kVector};
#if VORNEL_BLEND_X86
    kernels.push_back(Kernel::kSse2);
    if (HasAvx2()) kernels.push_back(Kernel::kAvx2);
#endif
    return kernels;
}

Kernel ActiveKernel() {
    return Active().kernel;
}

// Accepts just the kernels from AvailableKernels, so AVX2 code cannot be chosen on a processor
// without it. On a refusal the current table stays.
bool UseKernel(Kernel kernel) {
    for (Kernel k : AvailableKernels()) {
        if (k == kernel) {
            Active() = For(k);
            return true;
        }
    }
    return false;
}

void Over(ConstPixels src, Pixels dst, int w, int h, Modulation m) {
    if (w <= 0) return;
    const Row row = Active().over;
    for (int y = 0; y < h; ++y) {
        row(src.first, dst.first, w, m);
        src.first = Advance(src.first, src.pitch);
        dst.first = Advance(dst.first, dst.pitch);
    }
}

void OverAsSdlModulates(ConstPixels src, Pixels dst, int w, int h, Modulation m) {
    if (w <= 0) return;
    // Without modulation this blends exactly as Over does. With it the exact division by 255
    // applies, so a pixel of alpha 128 leaves an opaque destination at 255, where Over leaves 253.
    const Row row = m.none() ? Active().over : Active().sdlModulated;
    for (int y = 0; y < h; ++y) {
        row(src.first, dst.first, w, m);
        src.first = Advance(src.first, src.pitch);
        dst.first = Advance(dst.first, dst.pitch);
    }
}

void Copy(ConstPixels src, Pixels dst, int w, int h, Modulation m) {
    // An unmodulated copy onto itself would change nothing, and memcpy does not allow its two
    // ranges to overlap. A modulated one still runs in place, since each group is read before it
    // is stored.
    if (w <= 0 || (m.none() && src.first == dst.first)) return;
    const Row row = m.none() ? nullptr : Active().copy;
    for (int y = 0; y < h; ++y) {
        if (row == nullptr) {
            std::memcpy(dst.first, src.first, static_cast<std::size_t>(w) * 4u);
        } else {
            row(src.first, dst.first, w, m);
        }
        src.first = Advance(src.first, src.pitch);
        dst.first = Advance(dst.first, dst.pitch);
    }
}

}  // namespace vornel::blend
