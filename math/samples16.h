#pragma once
// 16-bit PCM samples in and out of the FIR block path (math/fir.h): one
// channel's samples as window values, and the levels decided for them
// written back as samples. The samples are signed, little-endian, `step`
// bytes apart (2 for mono, 4 for stereo with `in` at the channel's first
// sample; any even step is served, the vector passes take 2 and 4).
//
//   ReadSamples16(data, frames, step, w + history);   // w[history + i] = sample i
//   ... FIRWindowSumsNear, FIRNearLevels into level ...
//   if (WriteLevels16(data, frames, step, level))     // some level undecided
//     for (uint32_t i = NextUndecided(level, 0, frames); i < frames; i = NextUndecided(level, i + 1, frames))
//       ... write frame i's exact output ...
//
// One sample at a time, the transfers between integer and double registers
// cost as much as the block's fast sums, so the samples go several per pass
// in vector registers: with AVX2, passes of 16 mono or 8 stereo frames go
// first, then SSE2 (always there on x86-64) passes of half as many take
// their leftovers, then the plain code the rest. A stereo pass loads and
// stores whole frames, so it touches the other channel's two bytes after
// each sample (which it writes back as it read them), the last of them in
// the frame after the pass: a stereo pass runs only where one follows, and
// nothing is read or written past the last sample.
#include <cstdint>

#include "math/processor.h"
#include "math/types.h"

namespace tavrel::kernels {

// w[i] = sample i, i < frames.
void ReadSamples16(const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w);
// Stores sample i = level[i] saturated to 16 bits, i < frames, and tells
// whether some level[i] was kFIRLevelUndecided (stored as -32768, for the
// caller to replace).
bool WriteLevels16(Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level);
// The first i' >= i with level[i'] == kFIRLevelUndecided, or frames; four
// levels per step, as they are rare.
std::uint32_t NextUndecided(const Ipp32s* level, std::uint32_t i, std::uint32_t frames);

// The variants behind ReadSamples16 and WriteLevels16, picked at run time
// (math/processor.h); the forms that name a level are for the tests and
// run the variant kSamples16Variants.Runnable gives. Plain goes a sample at
// a time; SSE2 and AVX2 run their passes, then leave the rest to it. All
// write the same values and bytes.
inline constexpr KernelVariants kSamples16Variants{"16-bit samples", {KernelLevel::Sse2, KernelLevel::Avx2}};
void ReadSamples16(const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w, KernelLevel variant);
bool WriteLevels16(Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level, KernelLevel variant);

}  // namespace tavrel::kernels
