// The wide build's Lanczos passes. Horizontal: eight one-element columns
// (their six taps transposed out of one load per column) or two 8-bit
// pixels (taps shuffled out of two 16-byte windows per pixel) at a time.
// Vertical: the six rows in vectors, rounded as the plain pass rounds.
// Both sum the six products left to right with no fused multiply-add, as
// the plain passes do.
#include <cstdint>
#include <immintrin.h>

#include "resample/resize_wide.h"
#include "resample/resize_wide_floats.h"

namespace tavrel {
namespace {

using std::ptrdiff_t;
using wide::Float;

// Elements read from a column's first tap: eight values, or the 24 bytes
// of two 16-byte windows eight bytes apart.
template <class T, int C>
constexpr ptrdiff_t kReach = C == 1 ? 8 : 24;

// w0 t0 + w1 t1 + ... + w5 t5, left to right.
[[gnu::target("avx2")]] inline __m256 Sum6(const __m256 (&t)[6], const __m256 (&w)[6]) {
  __m256 v = _mm256_mul_ps(w[0], t[0]);
  for (int m = 1; m < 6; ++m) v = _mm256_add_ps(v, _mm256_mul_ps(w[m], t[m]));
  return v;
}

// The six taps of the eight one-channel columns whose first taps are at
// p[0] .. p[7], each tap as eight floats in column order.
[[gnu::target("avx2")]] inline void TapsC1(const Ipp8u* const (&p)[8], __m256 (&t)[6]) {
  __m128i x[8];
  for (int m = 0; m < 8; ++m) x[m] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[m]));
  // Bytes of columns side by side, then pairs of columns, then fours.
  const __m128i a0 = _mm_unpacklo_epi8(x[0], x[1]), a1 = _mm_unpacklo_epi8(x[2], x[3]);
  const __m128i a2 = _mm_unpacklo_epi8(x[4], x[5]), a3 = _mm_unpacklo_epi8(x[6], x[7]);
  const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
  const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
  // Taps 0 and 1, 2 and 3, 4 and 5: eight bytes each.
  const __m128i c[3] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3)};
  for (int m = 0; m < 3; ++m) {
    t[2 * m] = Float(_mm256_cvtepu8_epi32(c[m]));
    t[2 * m + 1] = Float(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(c[m], c[m])));
  }
}

[[gnu::target("avx2")]] inline void TapsC1(const Ipp16u* const (&p)[8], __m256 (&t)[6]) {
  __m128i x[8];
  for (int m = 0; m < 8; ++m) x[m] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[m]));
  const __m128i a0 = _mm_unpacklo_epi16(x[0], x[1]), a1 = _mm_unpacklo_epi16(x[2], x[3]);
  const __m128i a2 = _mm_unpacklo_epi16(x[4], x[5]), a3 = _mm_unpacklo_epi16(x[6], x[7]);
  const __m128i e0 = _mm_unpackhi_epi16(x[0], x[1]), e1 = _mm_unpackhi_epi16(x[2], x[3]);
  const __m128i e2 = _mm_unpackhi_epi16(x[4], x[5]), e3 = _mm_unpackhi_epi16(x[6], x[7]);
  // Two taps of four columns each.
  const __m128i lo[3] = {_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1), _mm_unpacklo_epi32(e0, e1)};
  const __m128i hi[3] = {_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3), _mm_unpacklo_epi32(e2, e3)};
  for (int m = 0; m < 3; ++m) {
    t[2 * m] = Float(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(lo[m], hi[m])));
    t[2 * m + 1] = Float(_mm256_cvtepu16_epi32(_mm_unpackhi_epi64(lo[m], hi[m])));
  }
}

// The vertical sum of eight elements from e.
[[gnu::target("avx2")]] inline __m256 RowsSum(const float* const (&r)[6], const __m256 (&w)[6], ptrdiff_t e) {
  __m256 t[6];
  for (int m = 0; m < 6; ++m) t[m] = _mm256_loadu_ps(r[m] + e);
  return Sum6(t, w);
}

}  // namespace

template <class T, int C>
LanczosSpan LanczosSpanWide(const ResizeKernelArgs& a) {
  const std::ptrdiff_t* off = a.colOffset;
  auto consecutive = [off](ptrdiff_t k) { return off[6 * k + 5] - off[6 * k] == 5 * C; };
  // Columns whose taps meet the image's left edge come first; the reach
  // covers the six taps, so those meeting its right edge end the span.
  ptrdiff_t begin = 0;
  while (begin < a.width && !consecutive(begin)) ++begin;
  ptrdiff_t end = begin;
  while (end < a.width && off[6 * end] + kReach<T, C> <= a.rowElements) ++end;
  return {begin, end};
}

template <class T, int C>
[[gnu::target("avx2")]] std::ptrdiff_t LanczosRowWide(const T* s, float* out, const ResizeKernelArgs& a,
                                                      LanczosSpan span, std::ptrdiff_t ahead) {
  const auto* lw = static_cast<const float*>(a.colWeights);
  const ptrdiff_t w = a.width;
  const std::ptrdiff_t* off = a.colOffset;
  ptrdiff_t k = span.begin;
  if constexpr (C == 1) {
    for (; k + 8 <= span.end; k += 8) {
      const T* p[8];
      for (int m = 0; m < 8; ++m) p[m] = s + off[6 * (k + m)];
      if (ahead) {
        __builtin_prefetch(p[0] + ahead);
        __builtin_prefetch(p[7] + 5 + ahead);
      }
      __m256 t[6], wt[6];
      TapsC1(p, t);
      for (int m = 0; m < 6; ++m) wt[m] = _mm256_loadu_ps(lw + m * w + k);
      _mm256_storeu_ps(out + k, Sum6(t, wt));
    }
  } else if constexpr (sizeof(T) == 1) {
    for (; k + 2 <= span.end; k += 2) {
      const Ipp8u* p = s + off[6 * k];
      const Ipp8u* q = s + off[6 * k + 6];
      if (ahead) __builtin_prefetch(q + 6 * C - 1 + ahead);
      // Taps 0 to 3 (and 4 for three channels) from the first window, the
      // rest from the second, eight bytes on.
      const __m256i first =
          _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q), reinterpret_cast<const __m128i*>(p));
      const __m256i second =
          _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q + 8), reinterpret_cast<const __m128i*>(p + 8));
      __m256 t[6], wt[6];
      for (int m = 0; m < 6; ++m) {
        t[m] = C * m + C <= 16 ? wide::TapOfTwo<C>(first, C * m) : wide::TapOfTwo<C>(second, C * m - 8);
        wt[m] = wide::PairOf(lw + m * w + k);
      }
      // Three channels: the value past the pair lands in the next pixel, or
      // the buffer's spare.
      wide::StorePixels<C>(out + C * k, Sum6(t, wt));
    }
  }
  return k;
}

template <class T>
[[gnu::target("avx2")]] std::ptrdiff_t LanczosColumnWide(void* const (&rows)[6], T* d, std::ptrdiff_t n,
                                                         const float* weights) {
  const float* r[6];
  __m256 w[6];
  for (int m = 0; m < 6; ++m) {
    r[m] = static_cast<const float*>(rows[m]);
    w[m] = _mm256_set1_ps(weights[m]);
  }
  ptrdiff_t e = 0;
  if constexpr (sizeof(T) == 4) {
    for (; e + 8 <= n; e += 8) _mm256_storeu_ps(reinterpret_cast<float*>(d + e), RowsSum(r, w, e));
  } else {
    for (; e + 16 <= n; e += 16) wide::StoreRounded16(d + e, RowsSum(r, w, e), RowsSum(r, w, e + 8));
  }
  return e;
}

#define TAVREL_LANCZOS_WIDE(T, C)                                      \
  template LanczosSpan LanczosSpanWide<T, C>(const ResizeKernelArgs&); \
  template ptrdiff_t LanczosRowWide<T, C>(const T*, float*, const ResizeKernelArgs&, LanczosSpan, ptrdiff_t);
TAVREL_LANCZOS_WIDE(Ipp8u, 1)
TAVREL_LANCZOS_WIDE(Ipp8u, 3)
TAVREL_LANCZOS_WIDE(Ipp8u, 4)
TAVREL_LANCZOS_WIDE(Ipp16u, 1)
#undef TAVREL_LANCZOS_WIDE
template ptrdiff_t LanczosColumnWide<Ipp8u>(void* const (&)[6], Ipp8u*, ptrdiff_t, const float*);
template ptrdiff_t LanczosColumnWide<Ipp16u>(void* const (&)[6], Ipp16u*, ptrdiff_t, const float*);
template ptrdiff_t LanczosColumnWide<Ipp32f>(void* const (&)[6], Ipp32f*, ptrdiff_t, const float*);

}  // namespace tavrel
