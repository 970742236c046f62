#pragma once
// AVX2 pieces the single-precision wide passes (cubic and Lanczos) share:
// taps of two 8-bit pixels, per-pixel weights, and the rounding and
// packing of results. Only for functions built for AVX2.
#include <cstddef>
#include <immintrin.h>

namespace tavrel::wide {

[[gnu::target("avx2")]] inline __m256 Float(__m256i v) { return _mm256_cvtepi32_ps(v); }

// One tap of two 8-bit pixels of C channels: its channels in the first C
// lanes of each half (for three channels the fourth lane is zero), from
// 16-byte windows, one per half, whose byte `at` is the tap's first.
template <int C>
[[gnu::target("avx2")]] inline __m256 TapOfTwo(__m256i windows, int at) {
  const char z = -1, b = static_cast<char>(at), l = C == 4 ? static_cast<char>(b + 3) : z;
  const __m256i order = _mm256_setr_epi8(b, z, z, z, b + 1, z, z, z, b + 2, z, z, z, l, z, z, z,  //
                                         b, z, z, z, b + 1, z, z, z, b + 2, z, z, z, l, z, z, z);
  return Float(_mm256_shuffle_epi8(windows, order));
}

// The weights w[0] and w[1] of two pixels, each across its half.
[[gnu::target("avx2")]] inline __m256 PairOf(const float* w) {
  const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)));
  return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
}

// Two pixels' values, each in its half, stored at out for C channels. For
// three the first pixel's fourth value is written over by the second's
// first, and the second's lands one value past the pair.
template <int C>
[[gnu::target("avx2")]] inline void StorePixels(float* out, __m256 v) {
  if constexpr (C == 4) {
    _mm256_storeu_ps(out, v);
  } else {
    _mm_storeu_ps(out, _mm256_castps256_ps128(v));
    _mm_storeu_ps(out + 3, _mm256_extractf128_ps(v, 1));
  }
}

// trunc(v + 0.5000001) clamped to [0, top], NaN to 0, as the plain passes
// round.
[[gnu::target("avx2")]] inline __m256i Rounded(__m256 v, float top) {
  const __m256 r = _mm256_add_ps(v, _mm256_set1_ps(0.5000001f));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(r, _mm256_setzero_ps()), _mm256_set1_ps(top)));
}

// Sixteen rounded values (from the eight in each of lo and hi) stored at d
// as T (8u or 16u).
template <class T>
[[gnu::target("avx2")]] inline void StoreRounded16(T* d, __m256 lo, __m256 hi) {
  constexpr float top = sizeof(T) == 1 ? 255.0f : 65535.0f;
  // packus works within halves: the permute puts the halves in order.
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(Rounded(lo, top), Rounded(hi, top)), 0xD8);
  if constexpr (sizeof(T) == 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), words);
  } else {
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bytes);
  }
}

}  // namespace tavrel::wide
