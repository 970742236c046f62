// The 16-bit sample passes of the FIR block path: plain, SSE2 and AVX2.
// Each vector pass returns the frames it did; the next variant down takes
// over from there.
#include "math/samples16.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "math/fir.h"
#include "math/processor.h"

namespace tavrel::kernels {
namespace {

// Converts every frame from index i onward. The 16-bit sample at the start of the frame is read
// byte-wise and stored in w as a double.
void ReadPlain(const Ipp8u* in, std::uint32_t i, std::uint32_t frames, std::uint32_t step, Ipp64f* w) {
  for (; i < frames; ++i) {
    Ipp16s v;
    std::memcpy(&v, in + std::size_t(i) * step, 2);
    w[i] = v;
  }
}

std::uint32_t ReadSse2(const Ipp8u* in, std::uint32_t i, std::uint32_t frames, std::uint32_t step, Ipp64f* w) {
  // Only step 2 (packed samples) and step 4 (a 16-bit sample in each 32-bit frame) have vector
  // paths. Any other step returns i unchanged, leaving those frames to the plain loop.
  if (step == 2) {
    for (; i + 8 <= frames; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
      // Unpacking a word with itself puts it in the upper half of a 32-bit lane, and the
      // arithmetic shift by 16 brings it back down sign-extended.
      const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16),
                    hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
      _mm_storeu_pd(w + i, _mm_cvtepi32_pd(lo));
      // cvtepi32_pd converts only the low two lanes, so the high pair is moved down first.
      _mm_storeu_pd(w + i + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(lo, lo)));
      _mm_storeu_pd(w + i + 4, _mm_cvtepi32_pd(hi));
      _mm_storeu_pd(w + i + 6, _mm_cvtepi32_pd(_mm_unpackhi_epi64(hi, hi)));
    }
  } else if (step == 4) {
    // The test is i + 5 rather than i + 4. The 16-byte load covers four whole frames, and keeping
    // one more frame after them stops the load from reading past the last frame's two sample
    // bytes.
    for (; i + 5 <= frames; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
      // Shifting left and then arithmetically right by 16 keeps the low word of each 32-bit frame,
      // sign-extended, which is the frame's 16-bit sample.
      const __m128i s = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
      _mm_storeu_pd(w + i, _mm_cvtepi32_pd(s));
      _mm_storeu_pd(w + i + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(s, s)));
    }
  }
  return i;
}

// Not inlined into its caller: the return leaves the wide registers' upper
// halves clean (vzeroupper) before the SSE2 passes.
__attribute__((target("avx2"))) std::uint32_t ReadAvx2(const Ipp8u* in, std::uint32_t frames, std::uint32_t step,
                                                       Ipp64f* w) {
  std::uint32_t i = 0;
  if (step == 2) {
    for (; i + 16 <= frames; i += 16)
      for (std::uint32_t h = i; h < i + 16; h += 8) {
        const __m256i s = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * h)));
        _mm256_storeu_pd(w + h, _mm256_cvtepi32_pd(_mm256_castsi256_si128(s)));
        _mm256_storeu_pd(w + h + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)));
      }
  } else if (step == 4) {
    // Uses i + 9 for the same reason as the SSE2 pass: the 32-byte load must not reach past the
    // last frame's sample.
    for (; i + 9 <= frames; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
      const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
      _mm256_storeu_pd(w + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(s)));
      _mm256_storeu_pd(w + i + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)));
    }
  }
  return i;
}

bool WritePlain(Ipp8u* out, std::uint32_t i, std::uint32_t frames, std::uint32_t step, const Ipp32s* level) {
  bool open = false;
  for (; i < frames; ++i) {
    const Ipp32s v = level[i];
    // open records whether any level equals kFIRLevelUndecided. Such a level is still written,
    // saturated like the rest.
    open = open || v == kFIRLevelUndecided;
    // Levels saturate to the 16-bit range. For example, 40000 gives 32767 and −40000 gives −32768.
    const Ipp16s s = Ipp16s(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    std::memcpy(out + std::size_t(i) * step, &s, 2);
  }
  return open;
}

// The stereo passes keep the other channel's half of each 32-bit frame and
// put the saturated level in their own.
std::uint32_t WriteSse2(Ipp8u* out, std::uint32_t i, std::uint32_t frames, std::uint32_t step, const Ipp32s* level,
                        bool& open) {
  const __m128i undecided = _mm_set1_epi32(kFIRLevelUndecided);
  __m128i seen = _mm_setzero_si128();
  auto load = [&](std::uint32_t k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(level + k));
    seen = _mm_or_si128(seen, _mm_cmpeq_epi32(v, undecided));
    return v;
  };
  if (step == 2) {
    for (; i + 8 <= frames; i += 8) {
      const __m128i a = load(i), b = load(i + 4);
      // packs_epi32 saturates the eight 32-bit levels to 16 bits in order, the same clamp that
      // WritePlain applies.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
  } else if (step == 4) {
    const __m128i other = _mm_set1_epi32(int32_t(0xFFFF0000u)), zero = _mm_setzero_si128();
    for (; i + 5 <= frames; i += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(out + 4 * i);
      // Using i + 5 keeps the 16-byte read-modify-write inside the frames that come before the
      // last one.
      const __m128i v = load(i), own = _mm_unpacklo_epi16(_mm_packs_epi32(v, v), zero);
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), other), own));
    }
  }
  // movemask is non-zero if any compared lane matched, so one test after the loop covers every
  // level this pass read.
  open = open || _mm_movemask_epi8(seen) != 0;
  return i;
}

__attribute__((target("avx2"))) std::uint32_t WriteAvx2(Ipp8u* out, std::uint32_t frames, std::uint32_t step,
                                                        const Ipp32s* level, bool& open) {
  const __m256i undecided = _mm256_set1_epi32(kFIRLevelUndecided);
  __m256i seen = _mm256_setzero_si256();
  auto load = [&](std::uint32_t k) __attribute__((target("avx2"))) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + k));
    seen = _mm256_or_si256(seen, _mm256_cmpeq_epi32(v, undecided));
    return v;
  };
  std::uint32_t i = 0;
  if (step == 2) {
    for (; i + 16 <= frames; i += 16) {
      // The packing works per 128-bit half; the permutation puts the halves in order.
      const __m256i packed = _mm256_packs_epi32(load(i), load(i + 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
  } else if (step == 4) {
    const __m256i other = _mm256_set1_epi32(int32_t(0xFFFF0000u)), zero = _mm256_setzero_si256();
    for (; i + 9 <= frames; i += 8) {
      __m256i* p = reinterpret_cast<__m256i*>(out + 4 * i);
      // Per 128-bit half too: four levels packed, then widened again in order.
      const __m256i v = load(i), own = _mm256_unpacklo_epi16(_mm256_packs_epi32(v, v), zero);
      _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), other), own));
    }
  }
  // Sets open outright rather than combining it. Write runs this pass before any other, while open
  // is still false.
  open = !_mm256_testz_si256(seen, seen);
  return i;
}

void Read(KernelLevel variant, const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w) {
  std::uint32_t i = 0;
  switch (variant) {
    // The AVX2 pass returns where it stopped, the SSE2 pass continues from there, and ReadPlain
    // finishes the tail. Other levels leave i at 0, so ReadPlain converts every frame.
    case KernelLevel::Avx2: i = ReadSse2(in, ReadAvx2(in, frames, step, w), frames, step, w); break;
    case KernelLevel::Sse2: i = ReadSse2(in, 0, frames, step, w); break;
    default: break;
  }
  ReadPlain(in, i, frames, step, w);
}

bool Write(KernelLevel variant, Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level) {
  bool open = false;
  std::uint32_t i = 0;
  switch (variant) {
    case KernelLevel::Avx2:
      i = WriteSse2(out, WriteAvx2(out, frames, step, level, open), frames, step, level, open);
      break;
    case KernelLevel::Sse2: i = WriteSse2(out, 0, frames, step, level, open); break;
    default: break;
  }
  // open gathers what the vector passes found, and WritePlain adds what the tail holds. WritePlain
  // sits on the left of ||, so it always runs.
  return WritePlain(out, i, frames, step, level) || open;
}

}  // namespace

void ReadSamples16(const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w, KernelLevel variant) {
  // Runnable clamps the named level to the processor's level. A test can therefore ask for any
  // variant without running instructions the processor lacks.
  Read(kSamples16Variants.Runnable(variant), in, frames, step, w);
}

void ReadSamples16(const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w) {
  Read(kSamples16Variants.Dispatched(), in, frames, step, w);
}

bool WriteLevels16(Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level, KernelLevel variant) {
  return Write(kSamples16Variants.Runnable(variant), out, frames, step, level);
}

bool WriteLevels16(Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level) {
  return Write(kSamples16Variants.Dispatched(), out, frames, step, level);
}

std::uint32_t NextUndecided(const Ipp32s* level, std::uint32_t i, std::uint32_t frames) {
  const __m128i undecided = _mm_set1_epi32(kFIRLevelUndecided);
  // Scans four levels at a time for kFIRLevelUndecided, then steps one level at a time from the
  // start of the group that matched, or through the last few frames. The result is the first
  // undecided index at or after i, or frames if there is none.
  for (; i + 4 <= frames; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(level + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, undecided)) != 0) break;
  }
  while (i < frames && level[i] != kFIRLevelUndecided) ++i;
  return i;
}

}  // namespace tavrel::kernels
