// Sample access and arithmetic of the audio buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "math/routines.h"
#include "signal/ALAudioBuffer.h"
#include "signal/ALAudioSamples.h"
#include "signal/SLIntegerBuffer.h"
#include "signal/SLRealBuffer.h"

namespace tavrel {

namespace {

using Op = TALAudioBuffer::Op;

// Inclusive bounds of a stored sample at one width; every result is clamped into them before it is
// stored.
struct Range {
  int64_t lo, hi;
};
// The 8-bit range is the stored unsigned byte, not the range around the zero line. Any width other
// than 8, 16 or 24 gets the full int32 range, so 32-bit results saturate at INT32_MIN and
// INT32_MAX.
Range RangeOf(uint32_t width) {
  switch (width) {
    case 8: return {0, 255};
    case 16: return {-32768, 32767};
    case 24: return {-8388608, 8388607};
    default: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  }
}

// d op s, saturated. Division truncates, or (roundHalfEven) rounds as the
// library's scaled routines do; the divisor is never 0 here.
int64_t Compute(Op op, int64_t d, int64_t s, Range r, bool roundHalfEven = false) {
  // Works in int64. Operands of int32 size cannot overflow: the largest product is 2^62, and
  // INT_MIN / -1 gives 2147483648, which the clamp turns into 2147483647.
  int64_t v = 0;
  switch (op) {
    case Op::Add: v = d + s; break;
    case Op::Subtract: v = d - s; break;
    case Op::Multiply: v = d * s; break;
    // nearbyint under the default rounding mode rounds halves to even. 5 / 2 = 2.5 gives 2 and 7 /
    // 2 = 3.5 gives 4, where the truncating branch gives 2 and 3; -7 / 2 truncates to -3.
    case Op::Divide: v = roundHalfEven ? int64_t(std::nearbyint(static_cast<long double>(d) / s)) : d / s; break;
  }
  // Example: at 16 bits, 30000 + 5000 = 35000 is stored as 32767, not wrapped to a negative
  // sample.
  return std::clamp(v, r.lo, r.hi);
}

// Whether the library's constant routine for this width can take value as its constant: an
// unsigned byte at 8 bits, a signed short at 16. A divisor of 0 never fits. For wider widths the
// caller decides.
bool FitsValue(uint32_t width, Op op, int32_t value) {
  if (op == Op::Divide && value == 0) return false;
  if (width == 8) return value >= 0 && value <= 255;
  if (width == 16) return value >= -32768 && value <= 32767;
  return true;
}

// The strided own loop: count samples from src to dst, each step bytes apart.
void ConstantLoop(const uint8_t* src, uint8_t* dst, uint32_t count, uint32_t step, uint32_t width, Op op,
                  int32_t value) {
  const Range r = RangeOf(width);
  // The 8- and 16-bit routines round their quotients; the wider paths truncate.
  const bool round = width <= 16;
  for (uint32_t i = 0; i < count; ++i) {
    // The offset is 64-bit so that i * step cannot wrap for large buffers.
    const uint64_t at = uint64_t(i) * step;
    // The 8-bit sample is the raw stored byte, so constant arithmetic at 8 bits works on the byte,
    // not around the zero line.
    StoreSample(dst + at, width, int32_t(Compute(op, LoadSample(src + at, width), value, r, round)));
  }
}

// Whole-buffer constant through the library (8/16 bits with a value the
// routine takes, 32 bits except division), else the own loop.
void ConstantRun(const uint8_t* src, uint8_t* dst, uint32_t count, uint32_t width, Op op, int32_t value) {
  const int n = int(count);
  // ComputeInto passes the same pointer for a single owner, which selects the in-place (I)
  // routine. Otherwise the out-of-place form reads the shared data and writes the fresh block.
  const bool inPlace = src == dst;
  if (width == 8 && FitsValue(8, op, value)) {
    const Ipp8u v = Ipp8u(value);
    switch (op) {
      case Op::Add:
        inPlace ? MLSimpleMediaBuffer::ippsAddC_8u_ISfs(v, dst, n, 0)
                : MLSimpleMediaBuffer::ippsAddC_8u_Sfs(src, v, dst, n, 0);
        return;
      case Op::Subtract:
        inPlace ? MLSimpleMediaBuffer::ippsSubC_8u_ISfs(v, dst, n, 0)
                : MLSimpleMediaBuffer::ippsSubC_8u_Sfs(src, v, dst, n, 0);
        return;
      case Op::Multiply:
        inPlace ? MLSimpleMediaBuffer::ippsMulC_8u_ISfs(v, dst, n, 0)
                : MLSimpleMediaBuffer::ippsMulC_8u_Sfs(src, v, dst, n, 0);
        return;
      case Op::Divide:
        MLSimpleMediaBuffer::ippsDivC_8u_Sfs(src, v, dst, n, 0);  // also in place
        return;
    }
  }
  if (width == 16 && FitsValue(16, op, value)) {
    const Ipp16s v = Ipp16s(value);
    auto* d = reinterpret_cast<Ipp16s*>(dst);
    const auto* s = reinterpret_cast<const Ipp16s*>(src);
    switch (op) {
      case Op::Add:
        inPlace ? MLSimpleMediaBuffer::ippsAddC_16s_ISfs(v, d, n, 0)
                : MLSimpleMediaBuffer::ippsAddC_16s_Sfs(s, v, d, n, 0);
        return;
      case Op::Subtract:
        inPlace ? MLSimpleMediaBuffer::ippsSubC_16s_ISfs(v, d, n, 0)
                : MLSimpleMediaBuffer::ippsSubC_16s_Sfs(s, v, d, n, 0);
        return;
      case Op::Multiply:
        inPlace ? MLSimpleMediaBuffer::ippsMulC_16s_ISfs(v, d, n, 0)
                : MLSimpleMediaBuffer::ippsMulC_16s_Sfs(s, v, d, n, 0);
        return;
      case Op::Divide:
        inPlace ? MLSimpleMediaBuffer::ippsDivC_16s_ISfs(v, d, n, 0)
                : MLSimpleMediaBuffer::ippsDivC_16s_Sfs(s, v, d, n, 0);
        return;
    }
  }
  // At 32 bits, division by 0 never reaches this point, because RefusedDivisor has already raised.
  if (width == 32) {
    auto* d = reinterpret_cast<Ipp32s*>(dst);
    const auto* s = reinterpret_cast<const Ipp32s*>(src);
    switch (op) {
      case Op::Add:
        inPlace ? SLDispatcher::ippsAddC_32s_ISfs(value, d, n, 0) : SLDispatcher::ippsAddC_32s_Sfs(s, value, d, n, 0);
        return;
      case Op::Subtract:
        inPlace ? SLDispatcher::ippsSubC_32s_ISfs(value, d, n, 0) : SLDispatcher::ippsSubC_32s_Sfs(s, value, d, n, 0);
        return;
      case Op::Multiply:
        inPlace ? SLDispatcher::ippsMulC_32s_ISfs(value, d, n, 0) : SLDispatcher::ippsMulC_32s_Sfs(s, value, d, n, 0);
        return;
      case Op::Divide: inPlace ? DivConstInt32InPlace(value, d, n) : DivConstInt32(s, value, d, n); return;
    }
  }
  // Step is one sample, so all channels are treated as one contiguous run of count samples. This
  // covers 24 bits, and 8/16 bits with an unfitting value: for example, 8-bit AddValue(300) on
  // byte 200 stores 255.
  ConstantLoop(src, dst, count, width / 8, width, op, value);
}

// One channel in place, strided: the library for 8/16 bits, else the own loop.
void ChannelRun(uint8_t* p, uint32_t frames, uint32_t step, uint32_t width, Op op, int32_t value) {
  // A one-sample-wide image of frames rows whose row step is the frame size. The 2-D routine
  // therefore walks down a single channel, leaving the others untouched.
  const IppiSize column{1, int(frames)};
  const int st = int(step);
  if (width == 8 && FitsValue(8, op, value)) {
    const Ipp8u v = Ipp8u(value);
    switch (op) {
      case Op::Add: MLSimpleMediaBuffer::ippiAddC_8u_C1IRSfs(v, p, st, column, 0); return;
      case Op::Subtract: MLSimpleMediaBuffer::ippiSubC_8u_C1IRSfs(v, p, st, column, 0); return;
      case Op::Multiply: MLSimpleMediaBuffer::ippiMulC_8u_C1IRSfs(v, p, st, column, 0); return;
      case Op::Divide: MLSimpleMediaBuffer::ippiDivC_8u_C1IRSfs(v, p, st, column, 0); return;
    }
  }
  if (width == 16 && FitsValue(16, op, value)) {
    const Ipp16s v = Ipp16s(value);
    auto* d = reinterpret_cast<Ipp16s*>(p);
    switch (op) {
      case Op::Add: MLSimpleMediaBuffer::ippiAddC_16s_C1IRSfs(v, d, st, column, 0); return;
      case Op::Subtract: MLSimpleMediaBuffer::ippiSubC_16s_C1IRSfs(v, d, st, column, 0); return;
      case Op::Multiply: MLSimpleMediaBuffer::ippiMulC_16s_C1IRSfs(v, d, st, column, 0); return;
      case Op::Divide: MLSimpleMediaBuffer::ippiDivC_16s_C1IRSfs(v, d, st, column, 0); return;
    }
  }
  // Reached for 24 and 32 bits, and for 8/16-bit values the routines cannot take. It works in
  // place with the frame step.
  ConstantLoop(p, p, frames, step, width, op, value);
}

// A constant division by 0: the 8- and 16-bit routines refuse it and
// change nothing; the wider paths divide themselves and raise.
bool RefusedDivisor(uint32_t width, Op op, int32_t value) {
  // Returns true (the caller then does nothing) only for a divisor of 0 at 8/16 bits. At 24/32
  // bits it raises, and in both cases this happens before the buffer is separated or touched.
  if (op != Op::Divide || value != 0) return false;
  if (width == 24 || width == 32) throw EDivByZero();
  return true;
}

// Speaker pairs (this channel, other channel), indexes bounded by the counts.
std::vector<std::pair<uint32_t, uint32_t>> PairChannels(TALSpeakers mask, uint32_t channels, TALSpeakers otherMask,
                                                        uint32_t otherChannels) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  // A mono other pairs its only channel with every channel of this buffer, whatever the masks.
  if (otherChannels == 1) {
    for (uint32_t c = 0; c < channels; ++c) pairs.push_back({c, 0});
    return pairs;
  }
  // ti and oi count the set bits seen so far, which is the channel index of the current speaker in
  // each buffer. Example: this mask has bits 0, 1, 3 and the other has bits 0, 1, 2; the pairs are
  // (0,0) and (1,1), and neither bit 3 nor bit 2 is paired.
  uint32_t ti = 0, oi = 0;
  for (int p = 0; p < kSpeakerCount; ++p) {
    const bool inT = (mask >> p) & 1, inO = (otherMask >> p) & 1;
    // A zero mask on either side yields no pairs unless the other is mono. Bits beyond a buffer's
    // channel count are skipped.
    if (inT && inO && ti < channels && oi < otherChannels) pairs.push_back({ti, oi});
    ti += inT;
    oi += inO;
  }
  return pairs;
}

}  // namespace

void TALAudioBuffer::CheckChannel(uint32_t channel) const {
  if (channel >= FChannels) throw ERangeError(FormatRange("Channel", channel));
}

void TALAudioBuffer::CheckSample(uint32_t index, uint32_t channel) const {
  CheckChannel(channel);
  if (index >= GetSize()) throw ERangeError(FormatRange("Index", index));
}

int32_t TALAudioBuffer::GetSample(uint32_t index, uint32_t channel) const {
  // The test of CheckSample without a division per sample: index < bytes /
  // step exactly when (index + 1) * step <= bytes. Out of range, CheckSample
  // raises what it raises.
  if (channel >= FChannels || FDataStep == 0 || (uint64_t(index) + 1) * FDataStep > GetByteSize())
    CheckSample(index, channel);
  return LoadSample(SampleAt(Read(), index, channel), SampleWidth());
}

void TALAudioBuffer::SetSample(uint32_t index, uint32_t channel, int32_t value) {
  uint8_t* data = Modify();
  CheckSample(index, channel);
  StoreSample(SampleAt(data, index, channel), SampleWidth(), value);
}

bool TALAudioBuffer::IsEqualToValue(int32_t value) const {
  // Frame 0 first, so an empty buffer raises as a single sample would.
  if (GetSample(0, 0) != value) return false;
  // Goes through GetSample, so each read is bounds-checked. At 8 bits it compares stored bytes, so
  // silence matches kSample8Zero rather than 0.
  for (uint32_t i = 0; i < GetSize(); ++i)
    for (uint32_t c = 0; c < FChannels; ++c)
      if (GetSample(i, c) != value) return false;
  return true;
}

// An out-of-range channel or an empty buffer raises on the frame-0 read.
bool TALAudioBuffer::IsChannelEqualToValue(uint32_t channel, int32_t value) const {
  if (GetSample(0, channel) != value) return false;
  for (uint32_t i = 1; i < GetSize(); ++i)
    if (GetSample(i, channel) != value) return false;
  return true;
}

void TALAudioBuffer::Add(const TALAudioBuffer& other) { Combine(other, Op::Add); }
void TALAudioBuffer::Subtract(const TALAudioBuffer& other) { Combine(other, Op::Subtract); }
void TALAudioBuffer::Multiply(const TALAudioBuffer& other) { Combine(other, Op::Multiply); }
void TALAudioBuffer::Divide(const TALAudioBuffer& other) { Combine(other, Op::Divide); }

// The full container widths are compared as well as SampleWidth. Two buffers of different
// unsupported widths therefore raise, while equal unsupported widths return quietly at the next
// test.
void TALAudioBuffer::Combine(const TALAudioBuffer& other, Op op) {
  const uint32_t width = SampleWidth();
  // Reading the other at another width would run past its samples.
  if (other.SampleWidth() != width || other.FSampleBitWidth != FSampleBitWidth)
    throw EIntfCastError(kInterfaceNotSupported);
  if (width == 0) return;
  const uint32_t n = std::min(GetSize(), other.GetSize());
  const auto pairs = PairChannels(FChannelMask, FChannels, other.FChannelMask, other.FChannels);
  // With nothing to combine it returns before Modify, so a shared buffer stays shared.
  if (n == 0 || pairs.empty()) return;

  // At 24/32 bits every paired divisor is scanned before Modify, so EDivByZero leaves this buffer
  // untouched. At 8 bits a divisor at the zero line gives silence instead of raising.
  if (op == Op::Divide && width > 16) {
    const uint8_t* s = other.Read();
    for (const auto& pair : pairs)
      for (uint32_t i = 0; i < n; ++i)
        if (LoadSample(other.SampleAt(s, i, pair.second), width) == 0) throw EDivByZero();
  }

  uint8_t* dst = Modify();
  const uint8_t* src = other.Read();  // after Modify: other may be this buffer
  const Range r = RangeOf(width);
  // Each pair starts at frame 0 of its channel and advances by its own buffer's frame size, since
  // the channel counts may differ.
  for (const auto& [tc, oc] : pairs) {
    uint8_t* d = SampleAt(dst, 0, tc);
    const uint8_t* s = other.SampleAt(src, 0, oc);
    if (width == 16) {
      const IppiSize column{1, int(n)};
      auto* dd = reinterpret_cast<Ipp16s*>(d);
      const auto* ss = reinterpret_cast<const Ipp16s*>(s);
      const int ds = int(FDataStep), sst = int(other.FDataStep);
      switch (op) {
        case Op::Add: MLSimpleMediaBuffer::ippiAdd_16s_C1IRSfs(ss, sst, dd, ds, column, 0); break;
        case Op::Subtract: MLSimpleMediaBuffer::ippiSub_16s_C1IRSfs(ss, sst, dd, ds, column, 0); break;
        case Op::Multiply: MLSimpleMediaBuffer::ippiMul_16s_C1IRSfs(ss, sst, dd, ds, column, 0); break;
        case Op::Divide: MLSimpleMediaBuffer::ippiDiv_16s_C1IRSfs(ss, sst, dd, ds, column, 0); break;
      }
      continue;
    }
    for (uint32_t i = 0; i < n; ++i, d += FDataStep, s += other.FDataStep) {
      int64_t a = LoadSample(d, width), b = LoadSample(s, width);
      int64_t v;
      // Shifted by z = kSample8Zero: (a - z) + (b - z) + z = a + b - z. For example, a = z + 10
      // and b = z + 5 give z + 15. Multiply and divide use the offsets in a wide range, then every
      // result is clamped to the byte.
      if (width == 8) {
        // Around the zero line; a divisor at the zero line gives silence.
        constexpr int64_t zero = kSample8Zero;
        if (op == Op::Divide && b == zero)
          v = zero;
        else if (op == Op::Add)
          v = a + b - zero;
        else if (op == Op::Subtract)
          v = a - b + zero;
        else
          v = Compute(op, a - zero, b - zero, {INT64_MIN / 2, INT64_MAX / 2}) + zero;
        v = std::clamp<int64_t>(v, 0, 255);
      } else {
        // 16 bits never gets here; 24/32 saturate at their range and truncate quotients.
        v = Compute(op, a, b, r);
      }
      StoreSample(d, width, int32_t(v));
    }
  }
}

template <class F>
void TALAudioBuffer::ComputeInto(F fn) {
  // The shared data stays alive until the fresh block replaces it.
  const uint8_t* src = FDataPtr;
  // src is taken before WriteFrom runs, so fn reads the old samples while dst is the block being
  // written. With a single owner the two are the same pointer.
  WriteFrom({}, [&](uint8_t* dst) {
    fn(src, dst);
    return 0;
  });
}

void TALAudioBuffer::ApplyValue(Op op, int32_t value) {
  const uint32_t width = SampleWidth();
  // Both refusals come before ComputeInto, so a refused or empty operation does not separate a
  // shared buffer.
  if (width == 0 || RefusedDivisor(width, op, value)) return;
  // Counts samples across all channels. For example, 512 stereo 16-bit frames are 2048 bytes,
  // giving 1024 samples.
  const uint32_t count = GetByteSize() / (width / 8);
  if (count == 0) return;
  ComputeInto([&](const uint8_t* src, uint8_t* dst) { ConstantRun(src, dst, count, width, op, value); });
}

void TALAudioBuffer::AddValue(int32_t value) { ApplyValue(Op::Add, value); }
void TALAudioBuffer::SubtractValue(int32_t value) { ApplyValue(Op::Subtract, value); }
void TALAudioBuffer::MultiplyValue(int32_t value) { ApplyValue(Op::Multiply, value); }
void TALAudioBuffer::DivideValue(int32_t value) { ApplyValue(Op::Divide, value); }

void TALAudioBuffer::ApplyChannelValue(uint32_t channel, Op op, int32_t value) {
  // The channel is checked first, so a bad channel raises even for a refused divisor or an empty
  // buffer.
  CheckChannel(channel);
  const uint32_t width = SampleWidth();
  if (width == 0 || RefusedDivisor(width, op, value) || GetSize() == 0) return;
  // Modify rather than ComputeInto: only one channel changes, so the other channels' samples must
  // already be in the private copy.
  uint8_t* data = Modify();
  ChannelRun(SampleAt(data, 0, channel), GetSize(), FDataStep, width, op, value);
}

void TALAudioBuffer::AddChannelValue(uint32_t channel, int32_t value) { ApplyChannelValue(channel, Op::Add, value); }
void TALAudioBuffer::SubtractChannelValue(uint32_t channel, int32_t value) {
  ApplyChannelValue(channel, Op::Subtract, value);
}
void TALAudioBuffer::MultiplyChannelValue(uint32_t channel, int32_t value) {
  ApplyChannelValue(channel, Op::Multiply, value);
}
void TALAudioBuffer::DivideChannelValue(uint32_t channel, int32_t value) {
  ApplyChannelValue(channel, Op::Divide, value);
}

void TALAudioBuffer::SetValue(int32_t value) {
  const uint32_t width = SampleWidth();
  if (width == 0 || GetByteSize() == 0) return;
  const uint32_t bytes = width / 8, count = GetByteSize() / bytes;
  if (width == 8) value = int32_t(uint32_t(value) + kSample8Zero);  // modulo 256
  // Write is enough because every sample is overwritten. A value of -1 at 8 bits stores the low
  // byte of kSample8Zero - 1.
  uint8_t* d = Write();
  for (uint32_t i = 0; i < count; ++i) StoreSample(d + uint64_t(i) * bytes, width, value);
}

void TALAudioBuffer::SetChannelValue(uint32_t channel, int32_t value) {
  CheckChannel(channel);
  const uint32_t width = SampleWidth();
  if (width == 0 || GetSize() == 0) return;
  // Modify keeps the other channels' samples when a shared buffer is separated.
  uint8_t* d = SampleAt(Modify(), 0, channel);
  for (uint32_t i = 0; i < GetSize(); ++i, d += FDataStep) StoreSample(d, width, value);
}

void TALAudioBuffer::Zero() {
  const uint32_t width = SampleWidth();
  if (width == 8) return SetValue(0);
  if (width == 0 || GetByteSize() == 0) return;
  // All-zero bytes are silence in the signed encodings. 8-bit silence took the SetValue path
  // above.
  std::memset(Write(), 0, GetByteSize());
}

void TALAudioBuffer::MultiplyByReal(double factor) {
  // A factor of 1 returns before ComputeInto, leaving a shared buffer shared.
  if (factor == 1.0) return;
  const uint32_t width = SampleWidth();
  if (width == 0 || GetByteSize() == 0) return;
  const uint32_t bytes = width / 8, count = GetByteSize() / bytes;
  const Range r = RangeOf(width);
  ComputeInto([&](const uint8_t* src, uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = uint64_t(i) * bytes;
      // Ties go to even: 3 * 0.5 = 1.5 gives 2 and 5 * 0.5 = 2.5 gives 2.
      const double v = std::nearbyint(factor * LoadSample(src + at, width));  // ties to even
      // Limits are compared as doubles before converting, so a huge or infinite product saturates
      // (16-bit 20000 * 2.5 = 50000 stores 32767). NaN stores 0.
      const int64_t q = std::isnan(v) ? 0 : v <= double(r.lo) ? r.lo : v >= double(r.hi) ? r.hi : int64_t(v);
      StoreSample(dst + at, width, int32_t(q));
    }
  });
}

Ref<TSLIntegerBuffer> TALAudioBuffer::GetChannelInt(uint32_t channel) const {
  const uint32_t width = SampleWidth();
  // An unsupported width gives nil before the channel is checked.
  if (width == 0) return nullptr;
  auto& pool = DataContainer().Pool();
  // A zero frame step, as with no channels, gives an empty buffer without checking the channel.
  if (FDataStep == 0) return TSLIntegerBuffer::CreateSize(0, pool);
  CheckChannel(channel);
  const uint32_t n = GetByteSize() / FDataStep;
  Ref<TSLIntegerBuffer> out = TSLIntegerBuffer::CreateSize(n, pool);
  int32_t* d = out->Write();
  // n counts frames, and the result comes from this buffer's pool. SampleZero moves 8-bit bytes to
  // be centred on 0.
  for (uint32_t i = 0; i < n; ++i) d[i] = LoadSample(SampleAt(Read(), i, channel), width) - SampleZero(width);
  return out;
}

Ref<TSLRealBuffer> TALAudioBuffer::GetChannelReal(uint32_t channel) const {
  const uint32_t width = SampleWidth();
  if (width == 0) return nullptr;
  auto& pool = DataContainer().Pool();
  if (FDataStep == 0) return TSLRealBuffer::CreateSize(0, pool);
  CheckChannel(channel);
  const uint32_t n = GetByteSize() / FDataStep;
  Ref<TSLRealBuffer> out = TSLRealBuffer::CreateSize(n, pool);
  double* d = out->Write();
  // The same values as GetChannelInt as doubles, unscaled: a 16-bit sample of 1000 reads 1000.0.
  for (uint32_t i = 0; i < n; ++i) d[i] = LoadSample(SampleAt(Read(), i, channel), width) - SampleZero(width);
  return out;
}

}  // namespace tavrel
