#include "audio/ALFIRChannels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/fir.h"
#include "math/routines.h"
#include "math/samples16.h"
#include "signal/ALAudioSamples.h"

namespace tavrel {
namespace {

// Ties to even whatever the rounding mode; v is within the 32-bit range.
// Branch-free: truncation, then one step by the exact remainder.
int32_t RoundHalfEven(double v) {
  int64_t t = static_cast<int64_t>(v);
  const double d = v - static_cast<double>(t);
  const int64_t odd = t & 1;
  t += int64_t(d > 0.5) - int64_t(d < -0.5) + (int64_t(d == 0.5) & odd) - (int64_t(d == -0.5) & odd);
  return static_cast<int32_t>(t);
}

int32_t Bound(double v, double lo, double hi, int32_t nanValue) {
  if (std::isnan(v)) return nanValue;
  return RoundHalfEven(v < lo ? lo : (v > hi ? hi : v));
}

// Per width: the largest magnitude a filter input can have, the output's
// bounds, and the stored level of a filter output (monotonic in the output,
// which the block path relies on). An input is the sample less its zero
// line; the output is stored on that line.
template <uint32_t Bytes>
struct Sample;

template <>
struct Sample<1> {
  static constexpr double kLow = 0.0, kHigh = 255.0, kLargestInput = 255.0 - kSample8Zero;
};
template <>
struct Sample<2> {
  static constexpr double kLow = -32767.0, kHigh = 32767.0, kLargestInput = 32768.0;
};
template <>
struct Sample<3> {
  static constexpr double kLow = -8388607.0, kHigh = 8388607.0, kLargestInput = 8388608.0;
};
template <>
struct Sample<4> {
  static constexpr double kLow = -2147483647.0, kHigh = 2147483647.0, kLargestInput = 2147483648.0;
};

template <uint32_t Bytes>
double Input(const uint8_t* p) {
  return double(LoadSampleOf<Bytes>(p) - kSampleZeroOf<Bytes>);
}

// A result that is not a number is stored as the zero line.
template <uint32_t Bytes>
int32_t Level(double y) {
  using S = Sample<Bytes>;
  return Bound(y + kSampleZeroOf<Bytes>, S::kLow, S::kHigh, kSampleZeroOf<Bytes>);
}

template <uint32_t Bytes>
void FilterChannel(uint8_t* data, uint32_t frames, uint32_t step, kernels::FIRState* state) {
  for (uint32_t i = 0; i < frames; ++i, data += step) {
    double y = 0.0;
    ALDispatcher::ippsFIROne_64f(Input<Bytes>(data), &y, state);
    StoreSampleOf<Bytes>(data, Level<Bytes>(y));
  }
}

template <uint32_t Bytes>
void FeedChannel(const uint8_t* data, uint32_t frames, uint32_t step, kernels::FIRState* state) {
  for (uint32_t i = 0; i < frames; ++i, data += step) {
    double dropped = 0.0;
    ALDispatcher::ippsFIROne_64f(Input<Bytes>(data), &dropped, state);
  }
}

// The block path's work arrays and the error bound of its fast sums on
// samples of the opened width.
struct BlockScratch {
  double* Window;  // taps - 1 recent inputs, then the block's
  double* Near;    // the block's fast sums
  int32_t* Level;  // and the levels they decide
  double Bound;
};

// A block's samples in and its levels out: through the vector passes where
// the width has them (math/samples16.h), else one by one. An undecided
// level's frame gets exact(i).
template <uint32_t Bytes>
void ReadSamples(const uint8_t* in, uint32_t frames, uint32_t step, double* w) {
  if constexpr (Bytes == 2) {
    kernels::ReadSamples16(in, frames, step, w);
  } else {
    for (uint32_t i = 0; i < frames; ++i) w[i] = Input<Bytes>(in + size_t(i) * step);
  }
}
template <uint32_t Bytes, class Exact>
void WriteLevels(uint8_t* out, uint32_t frames, uint32_t step, const int32_t* level, Exact exact) {
  if constexpr (Bytes == 2) {
    if (kernels::WriteLevels16(out, frames, step, level))
      for (uint32_t i = kernels::NextUndecided(level, 0, frames); i < frames;
           i = kernels::NextUndecided(level, i + 1, frames))
        StoreSampleOf<Bytes>(out + size_t(i) * step, exact(i));
  } else {
    for (uint32_t i = 0; i < frames; ++i)
      StoreSampleOf<Bytes>(out + size_t(i) * step, level[i] != kernels::kFIRLevelUndecided ? level[i] : exact(i));
  }
}

// Up to kBlockFrames frames of one channel at once. The outputs come from
// the fast sums wherever both ends of their error bound give the same stored
// level, which the exact output, lying between them, then gives too;
// elsewhere from the exact sum. The state ends as after one single step per
// frame.
template <uint32_t Bytes>
void FilterChannelBlock(uint8_t* data, uint32_t frames, uint32_t step, kernels::FIRState* state,
                        const BlockScratch& scratch) {
  using S = Sample<Bytes>;
  const uint32_t history = uint32_t(state->tapsLen) - 1;
  double* w = scratch.Window;
  kernels::FIRRecentInputs(state, w);
  ReadSamples<Bytes>(data, frames, step, w + history);
  kernels::FIRWindowSumsNear(state, w, scratch.Near, frames);
  int32_t* level = scratch.Level;
  kernels::FIRNearLevels(scratch.Near, frames, scratch.Bound, {kSampleZeroOf<Bytes>, S::kLow, S::kHigh}, level);
  WriteLevels<Bytes>(data, frames, step, level,
                     [&](uint32_t i) { return Level<Bytes>(kernels::FIRWindowSum(state, w + i)); });
  kernels::FIRAdvance(state, w, frames);
}

// The ring's frames of one channel into the state, outputs dropped.
template <uint32_t Bytes>
void FeedChannelBlock(const uint8_t* data, uint32_t frames, uint32_t step, kernels::FIRState* state,
                      std::vector<double>& window) {
  double* w = window.data();
  kernels::FIRRecentInputs(state, w);
  const uint32_t history = uint32_t(state->tapsLen) - 1;
  for (uint32_t i = 0; i < frames; ++i, data += step) w[history + i] = Input<Bytes>(data);
  kernels::FIRAdvance(state, w, frames);
}

// Runs Fn<Bytes>::Run for the sample width; false for a width without samples.
template <template <uint32_t> class Fn, class... Args>
bool ByWidth(uint32_t bytes, Args&&... args) {
  switch (bytes) {
    case 1: Fn<1>::Run(args...); return true;
    case 2: Fn<2>::Run(args...); return true;
    case 3: Fn<3>::Run(args...); return true;
    case 4: Fn<4>::Run(args...); return true;
    default: return false;
  }
}
template <uint32_t Bytes>
struct Filter {
  static void Run(uint8_t* d, uint32_t n, uint32_t s, kernels::FIRState* st) { FilterChannel<Bytes>(d, n, s, st); }
};
template <uint32_t Bytes>
struct Feed {
  static void Run(const uint8_t* d, uint32_t n, uint32_t s, kernels::FIRState* st) { FeedChannel<Bytes>(d, n, s, st); }
};
template <uint32_t Bytes>
struct FilterBlock {
  static void Run(uint8_t* d, uint32_t n, uint32_t s, kernels::FIRState* st, const BlockScratch& b) {
    FilterChannelBlock<Bytes>(d, n, s, st, b);
  }
};
template <uint32_t Bytes>
struct LargestInput {
  static void Run(double& largest) { largest = Sample<Bytes>::kLargestInput; }
};
template <uint32_t Bytes>
struct FeedBlock {
  static void Run(const uint8_t* d, uint32_t n, uint32_t s, kernels::FIRState* st, std::vector<double>& w) {
    FeedChannelBlock<Bytes>(d, n, s, st, w);
  }
};

bool HasSamples(uint32_t bytes) { return bytes >= 1 && bytes <= 4; }

}  // namespace

void TALFIRChannels::StateFree::operator()(kernels::FIRState* state) const { ALDispatcher::ippsFIRFree_64f(state); }

TALFIRChannels::~TALFIRChannels() { Close(); }

std::vector<TALFIRChannels::Failure> TALFIRChannels::CreateStates(const TSLAReal& Taps) {
  std::vector<Failure> failures;
  FStates.clear();
  FStates.resize(FChannels);
  for (uint32_t ch = 0; ch < FChannels; ++ch) {
    kernels::FIRState* state = nullptr;
    const IppStatus status =
        ALDispatcher::ippsFIRInitAlloc_64f(&state, Taps.data(), static_cast<int>(Taps.size()), nullptr);
    if (status < 0 || state == nullptr) {
      // A failed call may still have handed a state back; it is not used.
      if (state != nullptr) ALDispatcher::ippsFIRFree_64f(state);
      failures.push_back({ch, status < 0 ? status : ippStsNullPtrErr});
      continue;
    }
    FStates[ch].reset(state);
  }
  // The block path works on the kernels' own state record, so only where
  // the three routines are the own kernels (a library's states are stepped
  // through its routine, one sample at a time).
  FBlockPath = ALDispatcher::ippsFIRInitAlloc_64f == &kernels::ippsFIRInitAlloc_64f &&
               ALDispatcher::ippsFIROne_64f == &kernels::ippsFIROne_64f &&
               ALDispatcher::ippsFIRFree_64f == &kernels::ippsFIRFree_64f && !Taps.empty();
  if (FBlockPath) {
    // Sized here, so that filtering allocates nothing.
    FWindow.assign(Taps.size() - 1 + std::max<size_t>(kBlockFrames, FDelayFrames), 0.0);
    FNear.assign(kBlockFrames, 0.0);
    FLevel.assign(kBlockFrames, 0);
    // Every window value is a sample of the width, so its largest magnitude
    // bounds them all; the channels share their taps.
    double largest = 0.0;
    ByWidth<LargestInput>(FSampleBytes, largest);
    for (const State& state : FStates)
      if (state != nullptr) {
        FNearBound = kernels::FIRNearBound(state.get(), largest);
        break;
      }
  }
  FOpened = true;
  return failures;
}

std::vector<TALFIRChannels::Failure> TALFIRChannels::Open(const TALWaveFormatExtensible& Format, const TSLAReal& Taps) {
  Close();
  FChannels = Format.nChannels;
  FSampleBytes = Format.wBitsPerSample % 8 == 0 ? Format.wBitsPerSample / 8u : 0u;
  FFrameBytes = FChannels * FSampleBytes;
  FDelayFrames = static_cast<uint32_t>(Taps.size() / 2);
  std::vector<Failure> failures = CreateStates(Taps);
  // Silence: every sample on its zero line.
  FDelayBuffer.assign(size_t(FDelayFrames) * FFrameBytes, uint8_t(SampleZero(FSampleBytes * 8)));
  FDelayPosition = 0;
  return failures;
}

std::vector<TALFIRChannels::Failure> TALFIRChannels::Redesign(const TSLAReal& Taps) {
  if (!FOpened) return {};
  Close();
  std::vector<Failure> failures = CreateStates(Taps);
  Prime();
  return failures;
}

void TALFIRChannels::Close() {
  FOpened = false;
  FStates.clear();
}

void TALFIRChannels::Prime() {
  if (!HasSamples(FSampleBytes) || FDelayFrames == 0) return;
  // Oldest first: positions P..D-1, then 0..P-1.
  const uint8_t* ring = FDelayBuffer.data();
  const uint32_t p = FDelayPosition;
  for (uint32_t ch = 0; ch < FChannels; ++ch) {
    kernels::FIRState* state = FStates[ch].get();
    if (state == nullptr) continue;
    const uint8_t* older = ring + size_t(p) * FFrameBytes + ch * FSampleBytes;
    const uint8_t* newer = ring + ch * FSampleBytes;
    if (FBlockPath) {
      if (p < FDelayFrames) ByWidth<FeedBlock>(FSampleBytes, older, FDelayFrames - p, FFrameBytes, state, FWindow);
      if (p > 0) ByWidth<FeedBlock>(FSampleBytes, newer, p, FFrameBytes, state, FWindow);
    } else {
      ByWidth<Feed>(FSampleBytes, older, FDelayFrames - p, FFrameBytes, state);
      ByWidth<Feed>(FSampleBytes, newer, p, FFrameBytes, state);
    }
  }
}

void TALFIRChannels::Record(const uint8_t* Data, uint32_t Frames) {
  const uint32_t d = FDelayFrames;
  uint8_t* ring = FDelayBuffer.data();
  const size_t fb = FFrameBytes;
  if (d == 0 || Frames == 0) return;
  if (Frames > d) {
    std::memcpy(ring, Data + (Frames - d) * fb, d * fb);
    FDelayPosition = d;
  } else if (FDelayPosition + Frames <= d) {
    std::memcpy(ring + FDelayPosition * fb, Data, Frames * fb);
    FDelayPosition += Frames;
  } else {
    const uint32_t head = d - FDelayPosition;
    std::memcpy(ring + FDelayPosition * fb, Data, head * fb);
    std::memcpy(ring, Data + head * fb, (Frames - head) * fb);
    FDelayPosition = Frames - head;
  }
}

void TALFIRChannels::ProcessFrames(uint8_t* Data, uint32_t Frames) {
  if (!FOpened || !HasSamples(FSampleBytes) || Data == nullptr) return;
  Record(Data, Frames);
  for (uint32_t ch = 0; ch < FChannels; ++ch) {
    kernels::FIRState* state = FStates[ch].get();
    if (state == nullptr) continue;  // passes through unfiltered
    uint8_t* first = Data + ch * FSampleBytes;
    if (!FBlockPath) {
      ByWidth<Filter>(FSampleBytes, first, Frames, FFrameBytes, state);
      continue;
    }
    const BlockScratch scratch{FWindow.data(), FNear.data(), FLevel.data(), FNearBound};
    for (uint32_t done = 0; done < Frames; done += kBlockFrames) {
      const uint32_t n = std::min(kBlockFrames, Frames - done);
      ByWidth<FilterBlock>(FSampleBytes, first + size_t(done) * FFrameBytes, n, FFrameBytes, state, scratch);
    }
  }
}

void TALFIRChannels::Process(TALAudioBuffer& Buffer) {
  if (!FOpened || !HasSamples(FSampleBytes) || FFrameBytes == 0) return;
  // Frames of the opened format that the buffer really holds, so a buffer
  // of another layout is never read or written past its end.
  const uint32_t frames = Buffer.GetByteSize() / FFrameBytes;
  if (frames == 0) return;
  ProcessFrames(Buffer.Modify(), frames);
}

}  // namespace tavrel
