#pragma once
// Samples as an audio buffer's frames hold them, little-endian, by the
// container width:
//   8 bits   one unsigned byte, 0..255, around the zero line kSample8Zero
//   16 bits  signed two's complement
//   24 bits  packed signed: three bytes of two's complement
//   32 bits  signed two's complement
// Loading gives the stored value (an 8-bit sample is its byte: the zero
// line stays in); storing keeps the value's low bits. Every reader and
// writer of samples goes through here: the buffer's sample access and
// arithmetic, the width conversions and the FIR filters.
//
//   int32_t s = LoadSample(p, 24);                            // a width known at run time
//   StoreSample(p, 16, -2);                                   // FE FF
//   double x = LoadSampleOf<1>(p) - kSampleZeroOf<1>;         // fixed width: inner loops
//   std::memset(silence, SampleZero(bits), bytes);            // 127 or 0
#include <cstdint>
#include <cstring>

namespace tavrel {

// The 8-bit zero line: 127, not the 128 of the WAVE format. The buffer
// arithmetic, the conversions to and from 24 bits, the channel extraction,
// the FIR filters and every silent fill take this one value, so that
// silence stays silence through every stage; moving it in one place alone
// would shift each silent buffer by a step at the next. About it, bytes 0
// and 254 are -127 and +127, which the 24-bit conversions map onto
// -8388607 and +8388607.
inline constexpr int32_t kSample8Zero = 127;

// The zero line, silence, of a container width: kSample8Zero for 8 bits, 0
// otherwise.
constexpr int32_t SampleZero(uint32_t bits) { return bits == 8 ? kSample8Zero : 0; }
template <uint32_t Bytes>
inline constexpr int32_t kSampleZeroOf = SampleZero(8 * Bytes);

// Packed 24-bit samples. Writing keeps the low 24 bits and sets the sign
// bit of a negative value.
inline int32_t ReadSample24(const uint8_t* p) {
  const uint32_t v = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
  return (v & 0x800000u) ? int32_t(v | 0xFF000000u) : int32_t(v);
}
inline void WriteSample24(uint8_t* p, int32_t value) {
  const uint32_t v = uint32_t(value);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16) | (value < 0 ? 0x80 : 0);
}

// A sample of Bytes bytes (1 to 4).
template <uint32_t Bytes>
inline int32_t LoadSampleOf(const uint8_t* p) {
  static_assert(Bytes >= 1 && Bytes <= 4);
  if constexpr (Bytes == 1) {
    return p[0];
  } else if constexpr (Bytes == 2) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (Bytes == 3) {
    return ReadSample24(p);
  } else {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}
template <uint32_t Bytes>
inline void StoreSampleOf(uint8_t* p, int32_t value) {
  static_assert(Bytes >= 1 && Bytes <= 4);
  if constexpr (Bytes == 1) {
    p[0] = uint8_t(value);
  } else if constexpr (Bytes == 2) {
    const int16_t v = int16_t(value);
    std::memcpy(p, &v, 2);
  } else if constexpr (Bytes == 3) {
    WriteSample24(p, value);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// A sample of a container width of 8, 16, 24 or 32 bits; any other width
// loads 0 and stores nothing.
inline int32_t LoadSample(const uint8_t* p, uint32_t bits) {
  switch (bits) {
    case 8: return LoadSampleOf<1>(p);
    case 16: return LoadSampleOf<2>(p);
    case 24: return LoadSampleOf<3>(p);
    case 32: return LoadSampleOf<4>(p);
    default: return 0;
  }
}
inline void StoreSample(uint8_t* p, uint32_t bits, int32_t value) {
  switch (bits) {
    case 8: return StoreSampleOf<1>(p, value);
    case 16: return StoreSampleOf<2>(p, value);
    case 24: return StoreSampleOf<3>(p, value);
    case 32: return StoreSampleOf<4>(p, value);
    default: return;
  }
}

}  // namespace tavrel
