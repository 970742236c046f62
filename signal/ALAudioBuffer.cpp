/*
 * Creates and maintains audio buffers whose container starts with an extensible wave format
 * header, followed by interleaved sample frames. `MakeAudio` checks the sizes, allocates the
 * container and writes the header, and the factory methods choose the speaker mask and optionally
 * copy samples in. Constructors and `Assign` accept a container only if `IsSoundAudioHeader`
 * passes, then `UpdateDataPtr` caches the channel count, widths, block align and the data pointer
 * from that header. These cached fields must be refreshed whenever the container or header
 * changes, as `Resize` does. `CopyRange` pairs channels by speaker bit and converts widths through
 * `ConvertSampleWidth`, filling unmatched target channels with silence.
 */
#include "signal/ALAudioBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "math/routines.h"

namespace tavrel {

namespace {

// Rounds up to whole bytes: 12 gives 16, 24 stays 24.
uint32_t ContainerBits(uint32_t bits) { return bits % 8 == 0 ? bits : (bits / 8 + 1) * 8; }

// 2^n - 1 cut to 32 bits; n of 32 or more gives every bit.
TALSpeakers DefaultMask(uint32_t channels) {
  // The shift is done in 64 bits so 31 channels still work; for example, 2 channels give 0b11.
  return channels >= 32 ? 0xFFFFFFFFu : uint32_t((uint64_t{1} << channels) - 1);
}

// Keeps the lowest `channels` set bits among positions 0 to 16. For mask 0b1011 with 2 channels,
// bits 0 and 1 are counted, then at p = 2 the result is 0b1011 & 0b11 = 0b11. Zero channels give
// 0. If the scan ends first, the whole mask comes back unchanged.
TALSpeakers CutMask(TALSpeakers mask, uint32_t channels) {
  int64_t n = channels;
  TALSpeakers keep = 0;
  for (int p = 0; p <= 16; ++p) {
    if (n <= 0) return mask & keep;
    if (mask & (1u << p)) --n;
    keep |= 1u << p;
  }
  return mask;
}

// A new audio container with its header written; samples not cleared.
Ref<TALAudioBuffer> MakeAudio(uint32_t rate, uint32_t bits, uint32_t channels, uint32_t frames, TALSpeakers mask,
                              TSLSmartBufferManager& pool) {
  // Bytes per frame: 24-bit stereo gives 3 * 2 = 6; 12-bit mono gives a 16-bit container, so 2.
  const uint32_t c = ContainerBits(bits);
  const uint64_t blockAlign = uint64_t(c / 8) * channels;
  // The header keeps these in 16 bits.
  if (channels > 0xFFFF || blockAlign > 0xFFFF || bits > 0xFFFF) throw ERangeError(FormatRange("Channel", channels));
  // Computed in 64 bits: 65535 bytes per frame times 2^32 frames cannot overflow. 44100 frames of
  // 16-bit stereo take 176400 bytes plus the header.
  const uint64_t bytes = blockAlign * frames + kWaveHeaderSize;
  if (bytes > kMaxBufferSize) throw EOutOfMemory();
  Ref<TSLSmartBuffer> container = TSLSmartBuffer::Create(bytes, TSLContainerKind::Audio, pool);
  TALWaveFormatExtensible h{};
  h.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  h.nChannels = uint16_t(channels);
  h.nSamplesPerSec = rate;
  h.nBlockAlign = uint16_t(blockAlign);
  // The byte rate is cut to 32 bits.
  h.nAvgBytesPerSec = uint32_t(blockAlign * rate);
  // The container width is stored here, and the requested bit depth goes in `wValidBitsPerSample`.
  h.wBitsPerSample = uint16_t(c);
  // `UpdateDataPtr` adds 18 to this, so the samples of buffers built here start at byte 40.
  h.cbSize = 22;
  h.wValidBitsPerSample = uint16_t(bits);
  h.dwChannelMask = mask;
  std::memcpy(h.SubFormat, kPCMSubFormat, sizeof h.SubFormat);
  std::memcpy(container->RawData(), &h, sizeof h);
  // The size passed on is the whole container, header included.
  return MakeRef<TALAudioBuffer>(nullptr, container, uint32_t(bytes));
}

// Clamps in 64 bits first, so the narrowing to 32 bits never wraps for the ranges used below.
int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return int32_t(std::clamp(v, lo, hi)); }

// The 8-bit full scale about the zero line (bytes 0 and 254).
constexpr int64_t kMax8 = 127;
constexpr int64_t kMax24 = 8388607, kMin24 = -8388608;
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max(), kMin32 = std::numeric_limits<int32_t>::min();

}  // namespace

// Accepts only audio containers at least a header long whose header has `cbSize` 22, a whole-byte
// container width, and a block align of exactly channels times bytes per sample (2 channels of 16
// bits need 4).
bool IsSoundAudioHeader(const TSLSmartBuffer& container, uint32_t charSize) {
  if (container.Kind() != TSLContainerKind::Audio || charSize < kWaveHeaderSize ||
      container.AllocatedSize() < kWaveHeaderSize)
    return false;
  TALWaveFormatExtensible h;
  // Copied out rather than cast, so the raw bytes need no alignment.
  std::memcpy(&h, container.RawData(), sizeof h);
  return h.cbSize == 22 && h.wBitsPerSample % 8 == 0 && h.nBlockAlign == uint32_t(h.nChannels) * (h.wBitsPerSample / 8);
}

// Converts `count` samples of one channel, each spaced by its own step. The key joins both widths,
// so 16 to 24 bits is case 1624. Pairs that are not listed write nothing.
void ConvertSampleWidth(const uint8_t* src, uint32_t srcBits, uint32_t srcStep, uint32_t count, uint32_t dstStep,
                        uint32_t dstBits, uint8_t* dst) {
  // A one-wide, `count`-tall image lets the image scaling routines walk one sample per row, with
  // the steps as row strides.
  const IppiSize column{1, int(count)};
  const int ss = int(srcStep), ds = int(dstStep);
  auto each = [&](auto convert) {
    for (uint32_t i = 0; i < count; ++i) convert(src + uint64_t(i) * srcStep, dst + uint64_t(i) * dstStep);
  };
  // Returns before the scaling routines can be called with a zero height.
  if (count == 0) return;
  switch (srcBits * 100 + dstBits) {
    case 808: return each([](const uint8_t* s, uint8_t* d) { *d = *s; });
    case 1616: return each([](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 2); });
    case 2424: return each([](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 3); });
    case 3232: return each([](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
    case 816: MLSimpleMediaBuffer::ippiScale_8u16s_C1R(src, ss, reinterpret_cast<Ipp16s*>(dst), ds, column); return;
    case 832: MLSimpleMediaBuffer::ippiScale_8u32s_C1R(src, ss, reinterpret_cast<Ipp32s*>(dst), ds, column); return;
    case 1608:
      MLSimpleMediaBuffer::ippiScale_16s8u_C1R(reinterpret_cast<const Ipp16s*>(src), ss, dst, ds, column,
                                               ippAlgHintFast);
      return;
    case 3208:
      MLSimpleMediaBuffer::ippiScale_32s8u_C1R(reinterpret_cast<const Ipp32s*>(src), ss, dst, ds, column,
                                               ippAlgHintFast);
      return;
    case 824:
      return each([](const uint8_t* s, uint8_t* d) {
        // Unsigned 8-bit is centred on `kSample8Zero` before scaling by kMax24 / kMax8, so a byte
        // at `kSample8Zero` + 127 maps to 8388607.
        WriteSample24(d, Clamp((int64_t(LoadSampleOf<1>(s)) - kSample8Zero) * kMax24 / kMax8, kMin24, kMax24));
      });
    case 1624:
      return each([](const uint8_t* s, uint8_t* d) {
        // Division truncates toward zero. 32767 maps to 8388607, while -32768 gives -8388863,
        // which the clamp lifts to -8388608.
        WriteSample24(d, Clamp(int64_t(LoadSampleOf<2>(s)) * kMax24 / 32767, kMin24, kMax24));
      });
    case 1632:
      return each([](const uint8_t* s, uint8_t* d) {
        // The product reaches about 7e13, hence the 64-bit arithmetic.
        StoreSampleOf<4>(d, Clamp(int64_t(LoadSampleOf<2>(s)) * kMax32 / 32767, kMin32, kMax32));
      });
    case 2408:
      return each([](const uint8_t* s, uint8_t* d) {
        // The zero line is added back after scaling, and the result is clamped to the byte range.
        StoreSampleOf<1>(d, Clamp(int64_t(ReadSample24(s)) * kMax8 / kMax24 + kSample8Zero, 0, 255));
      });
    case 2416:
      return each([](const uint8_t* s, uint8_t* d) {
        StoreSampleOf<2>(d, Clamp(int64_t(ReadSample24(s)) * 32767 / kMax24, -32768, 32767));
      });
    case 2432:
      return each([](const uint8_t* s, uint8_t* d) {
        StoreSampleOf<4>(d, Clamp(int64_t(ReadSample24(s)) * kMax32 / kMax24, kMin32, kMax32));
      });
    case 3216:
      return each([](const uint8_t* s, uint8_t* d) {
        StoreSampleOf<2>(d, Clamp(int64_t(LoadSampleOf<4>(s)) * 32767 / kMax32, -32768, 32767));
      });
    case 3224:
      return each([](const uint8_t* s, uint8_t* d) {
        WriteSample24(d, Clamp(int64_t(LoadSampleOf<4>(s)) * kMax24 / kMax32, kMin24, kMax24));
      });
    default: return;
  }
}

// ---------------------------------------------------------------------------

TALAudioBuffer::TALAudioBuffer(const TSLData* AOther, const Ref<TSLSmartBuffer>& AContainer, uint32_t ASize)
    : TMLMediaBuffer(AOther, AContainer, ASize) {
  // Containers without a valid audio header are rejected before any field is cached.
  if (!IsSoundAudioHeader(DataContainer(), ASize)) throw EIntfCastError(kInterfaceNotSupported);
  UpdateDataPtr();
}

// The cached fields are re-read from the shared container's header.
TALAudioBuffer::TALAudioBuffer(const TALAudioBuffer& Other) : TMLMediaBuffer(Other) { UpdateDataPtr(); }

// 11025 Hz, 8-bit, mono, zero frames, front speaker bit only.
Ref<TALAudioBuffer> TALAudioBuffer::Create(TSLSmartBufferManager& pool) { return MakeAudio(11025, 8, 1, 0, 1, pool); }

Ref<TALAudioBuffer> TALAudioBuffer::CreateSize(uint32_t ARate, uint32_t ABitsPerSample, uint32_t AChannels,
                                               uint32_t ASize, TSLSmartBufferManager& pool) {
  return MakeAudio(ARate, ABitsPerSample, AChannels, ASize, DefaultMask(AChannels), pool);
}

Ref<TALAudioBuffer> TALAudioBuffer::CreateSizeEx(uint32_t ARate, uint32_t ABitsPerSample, uint32_t AChannels,
                                                 uint32_t ASize, TALSpeakers ASpeakerMask,
                                                 TSLSmartBufferManager& pool) {
  // A nonzero mask is cut to the channel count, so 0x3F for 2 channels becomes 0x3; zero falls
  // back to the lowest `AChannels` bits.
  const TALSpeakers mask = ASpeakerMask ? CutMask(ASpeakerMask, AChannels) : DefaultMask(AChannels);
  return MakeAudio(ARate, ABitsPerSample, AChannels, ASize, mask, pool);
}

Ref<TALAudioBuffer> TALAudioBuffer::CreateData(const void* AData, uint32_t ARate, uint32_t ABitsPerSample,
                                               uint32_t AChannels, uint32_t ASize, TSLSmartBufferManager& pool) {
  Ref<TALAudioBuffer> b = CreateSize(ARate, ABitsPerSample, AChannels, ASize, pool);
  // Copies only when there is data and room. `AData` must hold the full sample byte size.
  if (AData && b->GetByteSize()) std::memcpy(b->Write(), AData, b->GetByteSize());
  return b;
}

Ref<TALAudioBuffer> TALAudioBuffer::CreateDataEx(const void* AData, uint32_t ARate, uint32_t ABitsPerSample,
                                                 uint32_t AChannels, uint32_t ASize, TALSpeakers ASpeakerMask,
                                                 TSLSmartBufferManager& pool) {
  // Unlike `CreateSizeEx`, the mask is stored exactly as given, zero included.
  Ref<TALAudioBuffer> b = MakeAudio(ARate, ABitsPerSample, AChannels, ASize, ASpeakerMask, pool);
  if (AData && b->GetByteSize()) std::memcpy(b->Write(), AData, b->GetByteSize());
  return b;
}

Ref<TALAudioBuffer> TALAudioBuffer::CreateWaveFormat(const TALWaveFormatExtensible& AWaveFormat, uint32_t ASize,
                                                     TSLSmartBufferManager& pool) {
  // The valid bit depth is passed on, so the container width is recomputed by `ContainerBits`, and
  // the mask goes through `CreateSizeEx`'s cut-or-default rule.
  return CreateSizeEx(AWaveFormat.nSamplesPerSec, AWaveFormat.wValidBitsPerSample, AWaveFormat.nChannels, ASize,
                      AWaveFormat.dwChannelMask, pool);
}

Ref<TALAudioBuffer> TALAudioBuffer::CreateEx(const TALAudioBuffer& Other) { return MakeRef<TALAudioBuffer>(Other); }

Ref<TALAudioBuffer> TALAudioBuffer::CreateUniversal(const TSLData& Other) {
  return CreateEx(BufferAs<const TALAudioBuffer>(Other));
}

Ref<TSLData> TALAudioBuffer::MakeCopy() const { return MakeRef<TALAudioBuffer>(*this); }

void TALAudioBuffer::Assign(const TSLData& OtherBuffer) {
  // Only generic buffers carry a container whose header can be checked.
  const auto* other = dynamic_cast<const TSLGenericBuffer*>(&OtherBuffer);
  // A container taken as audio must describe its samples.
  if (!other || !IsSoundAudioHeader(other->DataContainer(), other->TSLGenericBuffer::GetByteSize())) {
    // Rejected buffers are still handed to `AssignData` before the exception is thrown.
    AssignData(&OtherBuffer);
    throw EIntfCastError(kInterfaceNotSupported);
  }
  TSLGenericBuffer::Assign(OtherBuffer);
  // The assigned header may differ, so the cached layout must be re-read.
  UpdateDataPtr();
}

void TALAudioBuffer::UpdateDataPtr() {
  // Every cached field comes from the current container's header, so this must run after any
  // container change.
  const TALWaveFormatExtensible& h = WaveFormat();
  FChannels = h.nChannels;
  FBitsPerSample = h.wValidBitsPerSample;
  FChannelMask = h.dwChannelMask;
  FSampleBitWidth = h.wBitsPerSample;
  FDataStep = h.nBlockAlign;
  FDataOffset = uint32_t(h.cbSize) + 18;
  FDataPtr = DataContainer().RawData() + FDataOffset;
}

// Frames are sample bytes divided by block align; a zero block align yields 0 instead of dividing
// by zero.
uint32_t TALAudioBuffer::GetSize() const { return FDataStep ? GetByteSize() / FDataStep : 0; }

// `Size` counts frames, and zero leaves the buffer as it is. Shrinking, or growing within a solely
// owned container's allocation, only changes the byte size. Anything else moves to a new container
// from the same pool.
void TALAudioBuffer::Resize(uint64_t Size, bool PreserveData) {
  if (Size == 0) return;
  const uint64_t bytes = Size * FDataStep + kWaveHeaderSize;
  if (bytes > kMaxBufferSize) throw EOutOfMemory();
  if (Size <= GetSize() || (DataContainer().SingleOwner() && bytes <= DataContainer().AllocatedSize())) {
    FCharSize = uint32_t(bytes);
    UpdateDataPtr();
    return;
  }
  // The header is captured first, because `WaveFormat` reads from the container about to be
  // replaced.
  TALWaveFormatExtensible header = WaveFormat();
  Ref<TSLSmartBuffer> fresh = TSLSmartBuffer::Create(bytes, TSLContainerKind::Audio, DataContainer().Pool());
  if (PreserveData) fresh->CopyFrom(DataContainer());
  // The header is written after `CopyFrom`, so it is present whether or not the old data was kept.
  std::memcpy(fresh->RawData(), &header, sizeof header);
  ReplaceContainer(fresh);
  FCharSize = uint32_t(bytes);
  UpdateDataPtr();
}

// Targets that are not audio buffers fall back to the generic byte copy. Offsets and `count` are
// in frames.
void TALAudioBuffer::CopyRange(uint32_t offset, TSLGenericBuffer& target, uint32_t targetOffset, uint32_t count) const {
  auto* to = dynamic_cast<TALAudioBuffer*>(&target);
  if (!to) return TSLGenericBuffer::CopyRange(offset, target, targetOffset, count);
  // The sum is taken in 64 bits so a huge offset cannot wrap past the check.
  if (uint64_t(offset) + count > GetSize()) throw ERangeError(FormatRange("Index", offset));
  if (uint64_t(targetOffset) + count > to->GetSize()) throw ERangeError(FormatRange("Index", targetOffset));
  if (count == 0) return;

  // Pair the channels by speaker; a channel index never passes its
  // buffer's channel count, whatever the mask says.
  struct Pair {
    uint32_t source, target;
  };
  std::vector<Pair> pairs;
  std::vector<uint32_t> fills;
  uint32_t si = 0, ti = 0;
  // `si` and `ti` count the set bits seen so far, which is each speaker's channel index in its
  // buffer. With source mask 0b011 and target mask 0b110, bit 1 pairs source 1 with target 0, and
  // bit 2 becomes fill for target channel 1.
  for (int p = 0; p < kSpeakerCount; ++p) {
    const bool inS = (FChannelMask >> p) & 1, inT = (to->FChannelMask >> p) & 1;
    const bool sOk = inS && si < FChannels, tOk = inT && ti < to->FChannels;
    if (sOk && tOk) {
      pairs.push_back({si, ti});
      // Once the pairs reach both channel counts, no later bit can add a pair.
      if (pairs.size() >= FChannels && pairs.size() >= to->FChannels) break;
    } else if (tOk) {
      fills.push_back(ti);
    }
    si += inS;
    ti += inT;
  }

  uint8_t* dst = to->Modify();
  const uint8_t* src = Read();  // after Modify: the target may be this buffer
  // Container bytes per target sample, used for the silent fill.
  const uint32_t tBytes = to->FSampleBitWidth / 8;
  for (uint32_t channel : fills) {
    uint8_t* d = to->SampleAt(dst, targetOffset, channel);
    for (uint32_t i = 0; i < count; ++i, d += to->FDataStep) {
      // Silence of the width: the zero line for 8-bit, zero bytes otherwise.
      std::memset(d, SampleZero(tBytes * 8), tBytes);
    }
  }
  // Converts between container widths. A width pair outside `ConvertSampleWidth`'s table leaves
  // that target channel as it was.
  for (const Pair& pair : pairs)
    ConvertSampleWidth(SampleAt(src, offset, pair.source), FSampleBitWidth, FDataStep, count, to->FDataStep,
                       to->FSampleBitWidth, to->SampleAt(dst, targetOffset, pair.target));
}

}  // namespace tavrel
