#pragma once
// The wave format records: what a wave device is opened with and what an
// audio buffer carries before its samples, so that the stream layers read
// them without the device layer (platform/wave/wave.h).
//
//   WAVEFORMATEXTENSIBLE fmt{};
//   fmt.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
//   fmt.Format.cbSize = 22;                  // the bytes after WAVEFORMATEX
//   fmt.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
#include <cstdint>

#include "platform/guid.h"

namespace tavrel {

// Format records keep their packed sizes (18 and 40 bytes).
#pragma pack(push, 1)
struct WAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;  // container bits: 8, 16, 24 or 32
  std::uint16_t cbSize;
};

struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  std::uint16_t wValidBitsPerSample;
  std::uint32_t dwChannelMask;
  Guid SubFormat;
};
#pragma pack(pop)

enum : std::uint16_t { WAVE_FORMAT_PCM = 1, WAVE_FORMAT_EXTENSIBLE = 0xFFFE };
inline constexpr Guid KSDATAFORMAT_SUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

}  // namespace tavrel
