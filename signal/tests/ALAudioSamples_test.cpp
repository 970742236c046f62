/*
 * Tests the sample codec and TALAudioBuffer's sample-level operations. Hand-written byte rows
 * check LoadSample and StoreSample at run-time widths and the LoadSampleOf and StoreSampleOf
 * templates at fixed widths. The fixture's Make builds a buffer from frame-ordered samples, and
 * Samples reads them back in the same order. Then come per-sample access, arithmetic between two
 * buffers, constants over a buffer or one channel, MultiplyByReal and channel extraction. Many
 * cases add a sharer through CreateEx to check that a write separates the target and leaves the
 * sharer's data untouched.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "math/buffer_helpers.h"
#include "signal/ALAudioBuffer.h"
#include "signal/ALAudioSamples.h"
#include "signal/SLIntegerBuffer.h"
#include "signal/SLRealBuffer.h"

namespace tavrel {
namespace {

// --- the encodings, written out by hand -----------------------------------

// A sample's bytes as stored, and its value.
struct Encoded {
  std::vector<uint8_t> bytes;
  int32_t value;
};

// Loading by the width at run time and by the width fixed when compiling.
template <uint32_t Bytes>
void ExpectLoads(std::initializer_list<Encoded> rows) {
  for (const Encoded& row : rows) {
    SCOPED_TRACE(testing::Message() << 8 * Bytes << " bits, value " << row.value);
    // A row of the wrong length stops the case before a loader reads past it.
    ASSERT_EQ(row.bytes.size(), Bytes);
    EXPECT_EQ(LoadSample(row.bytes.data(), 8 * Bytes), row.value);
    EXPECT_EQ(LoadSampleOf<Bytes>(row.bytes.data()), row.value);
  }
}

TEST(SampleEncoding, LoadsTheStoredValueOfEachWidth) {
  // The byte itself: the zero line stays in.
  ExpectLoads<1>({{{0x00}, 0}, {{0x01}, 1}, {{0x7F}, 127}, {{0x80}, 128}, {{0xFF}, 255}});
  // Little-endian and signed, e.g. high byte 0x80 gives -32768.
  ExpectLoads<2>({{{0x00, 0x00}, 0},
                  {{0x01, 0x00}, 1},
                  {{0x00, 0x01}, 256},
                  {{0x34, 0x12}, 0x1234},
                  {{0xFF, 0x7F}, 32767},
                  {{0x00, 0x80}, -32768},
                  {{0x01, 0x80}, -32767},
                  {{0xFF, 0xFF}, -1}});
  // Sign taken from the top byte, e.g. FE FF FF reads as -2.
  ExpectLoads<3>({{{0x00, 0x00, 0x00}, 0},
                  {{0x00, 0x00, 0x01}, 65536},
                  {{0x56, 0x34, 0x12}, 0x123456},
                  {{0xFF, 0xFF, 0x7F}, 8388607},
                  {{0x00, 0x00, 0x80}, -8388608},
                  {{0x01, 0x00, 0x80}, -8388607},
                  {{0xFE, 0xFF, 0xFF}, -2},
                  {{0xFF, 0xFF, 0xFF}, -1}});
  ExpectLoads<4>({{{0x00, 0x00, 0x00, 0x00}, 0},
                  {{0x00, 0x00, 0x00, 0x01}, 16777216},
                  {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
                  {{0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
                  {{0x00, 0x00, 0x00, 0x80}, INT32_MIN},
                  {{0xFF, 0xFF, 0xFF, 0xFF}, -1}});
}

// A value stored, the bytes it leaves (and none after them), and what they
// read back as: the low bits, and for 24 bits the sign bit of a negative
// value set as well.
struct Stored {
  int32_t value;
  std::vector<uint8_t> bytes;
  int32_t readBack;
};

template <uint32_t Bytes>
void ExpectStores(std::initializer_list<Stored> rows) {
  for (const Stored& row : rows) {
    SCOPED_TRACE(testing::Message() << 8 * Bytes << " bits, value " << row.value);
    ASSERT_EQ(row.bytes.size(), Bytes);
    // The buffers are one byte longer than the width, filled with 0x5A. The expected bytes end in
    // 0x5A too, so a store that writes past its width fails the comparison.
    std::vector<uint8_t> want = row.bytes, byWidth(Bytes + 1, 0x5A), byType(Bytes + 1, 0x5A);
    want.push_back(0x5A);
    StoreSample(byWidth.data(), 8 * Bytes, row.value);
    StoreSampleOf<Bytes>(byType.data(), row.value);
    EXPECT_EQ(byWidth, want);
    EXPECT_EQ(byType, want);
    EXPECT_EQ(LoadSample(byWidth.data(), 8 * Bytes), row.readBack);
  }
}

TEST(SampleEncoding, StoresTheLowBitsOfEachWidth) {
  // At 8 bits -1 stores FF and loads as 255, because the byte loads unsigned.
  ExpectStores<1>({{0, {0x00}, 0}, {127, {0x7F}, 127}, {255, {0xFF}, 255}, {256, {0x00}, 0}, {-1, {0xFF}, 255}});
  // 65541 is 0x10005: only 05 00 is kept, reading back 5.
  ExpectStores<2>({{0x1234, {0x34, 0x12}, 0x1234},
                   {32767, {0xFF, 0x7F}, 32767},
                   {-32768, {0x00, 0x80}, -32768},
                   {-2, {0xFE, 0xFF}, -2},
                   {32768, {0x00, 0x80}, -32768},
                   {65541, {0x05, 0x00}, 5}});
  // 0x12345678 keeps 78 56 34, read back as 0x345678, and -8388609 keeps FF FF FF, read back as
  // -1.
  ExpectStores<3>({{0, {0x00, 0x00, 0x00}, 0},
                   {0x123456, {0x56, 0x34, 0x12}, 0x123456},
                   {8388607, {0xFF, 0xFF, 0x7F}, 8388607},
                   {-8388608, {0x00, 0x00, 0x80}, -8388608},
                   {-8388607, {0x01, 0x00, 0x80}, -8388607},
                   {-1, {0xFF, 0xFF, 0xFF}, -1},
                   {-2, {0xFE, 0xFF, 0xFF}, -2},
                   {8388608, {0x00, 0x00, 0x80}, -8388608},
                   {0x12345678, {0x78, 0x56, 0x34}, 0x345678},
                   {-8388609, {0xFF, 0xFF, 0xFF}, -1}});
  ExpectStores<4>({{0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
                   {INT32_MIN, {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
                   {-1, {0xFF, 0xFF, 0xFF, 0xFF}, -1}});
}

// A width the buffers never hold loads 0 and stores nothing.
TEST(SampleEncoding, OtherWidthsLoadZeroAndStoreNothing) {
  // None of these is 8, 16, 24 or 32 bits.
  for (uint32_t bits : {0u, 1u, 12u, 20u, 40u, 64u}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes(8, 0x5A);
    StoreSample(bytes.data(), bits, -1);
    EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0x5A));
    EXPECT_EQ(LoadSample(bytes.data(), bits), 0);
  }
}

class AudioSamplesTest : public testing::Test {
 protected:
  // A buffer of frames x channels with the given samples, frame by frame.
  Ref<TALAudioBuffer> Make(uint32_t bits, uint32_t channels, std::vector<int32_t> samples, TALSpeakers mask = 0) {
    // Zero channels give zero frames rather than a division by zero.
    const uint32_t frames = channels ? uint32_t(samples.size()) / channels : 0;
    auto b = TALAudioBuffer::CreateSizeEx(8000, bits, channels, frames, mask, pool_);
    for (uint32_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < channels; ++c) b->SetSample(i, c, samples[i * channels + c]);
    return b;
  }
  static std::vector<int32_t> Samples(const TALAudioBuffer& b) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < b.GetSize(); ++i)
      for (uint32_t c = 0; c < b.GetChannels(); ++c) out.push_back(b.GetSample(i, c));
    return out;
  }
  TSLSmartBufferManager pool_;
};

using V = std::vector<int32_t>;

TEST_F(AudioSamplesTest, GetSampleTestsTheChannelFirst) {
  auto b = Make(16, 2, {1, 2, 3, 4});
  try {
    // Both the channel and the frame are out of range; the channel error is the one raised.
    b->GetSample(5, 2);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), "Channel out of range = 2");
  }
  try {
    b->GetSample(2, 1);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), "Index out of range = 2");
  }
}

// GetSample takes every sample within the channels and the whole frames
// and refuses every other, at each width and channel count, also when the
// sample bytes end in part of a frame.
TEST_F(AudioSamplesTest, GetSampleTakesExactlyTheWholeFrames) {
  for (uint32_t bits : {8u, 16u, 24u, 32u})
    for (uint32_t channels : {1u, 2u, 3u})
      for (uint32_t frames : {0u, 1u, 5u}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " +
                     std::to_string(frames) + " frames");
        V samples(size_t(frames) * channels);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = int32_t(i) + 3;
        auto whole = Make(bits, channels, samples);
        // The same data with the last frame cut short by one byte.
        const uint32_t step = whole->GetDataStep(), bytes = whole->GetByteSize();
        // A second buffer over the same container, ending one byte early. With no sample bytes,
        // cut is whole itself.
        Ref<TALAudioBuffer> cut = bytes ? MakeRef<TALAudioBuffer>(nullptr, Ref<TSLSmartBuffer>(&whole->DataContainer()),
                                                                  whole->GetDataOffset() + bytes - 1)
                                        : whole;
        for (const Ref<TALAudioBuffer>& b : {whole, cut}) {
          // The cut buffer loses its partial last frame, e.g. 5 frames become 4.
          const uint32_t kept = bytes && b == cut ? frames - 1 : frames;
          ASSERT_EQ(b->GetSize(), kept) << step;
          // The loops run one past the last frame and channel, so both edges are probed.
          for (uint32_t i = 0; i <= frames + 1; ++i)
            for (uint32_t c = 0; c <= channels; ++c) {
              if (c < channels && i < kept)
                EXPECT_EQ(b->GetSample(i, c), samples[i * channels + c]) << i << "," << c;
              else
                EXPECT_THROW(b->GetSample(i, c), ERangeError) << i << "," << c;
            }
        }
      }
}

TEST_F(AudioSamplesTest, SetSampleStoresTheLowBitsAndHasDetachedWhenItRaises) {
  // Values are cut to the width's low bits: 300 − 256 = 44 at 8 bits, 70000 − 65536 = 4464 at 16.
  const struct {
    uint32_t bits;
    int32_t value, readBack;
  } cases[] = {{8, 300, 44}, {16, 70000, 4464}, {24, -2, -2}, {24, 8388608, -8388608}, {32, INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    auto b = Make(c.bits, 1, {0, 0});
    b->SetSample(1, 0, c.value);
    EXPECT_EQ(b->GetSample(1, 0), c.readBack);
  }
  auto b = Make(24, 1, {0});
  b->SetSample(0, 0, -2);
  EXPECT_EQ(b->Read()[0], 0xFE);
  EXPECT_EQ(b->Read()[1], 0xFF);
  EXPECT_EQ(b->Read()[2], 0xFF);
  auto sharer = TALAudioBuffer::CreateEx(*b);
  // The frame is out of range, yet b has already left the sharer's container.
  EXPECT_THROW(b->SetSample(1, 0, 5), ERangeError);
  EXPECT_NE(&b->DataContainer(), &sharer->DataContainer());
}

TEST_F(AudioSamplesTest, IsEqualToValue) {
  auto b = Make(16, 2, {5, 5, 5, 6});
  EXPECT_FALSE(b->IsEqualToValue(5));
  EXPECT_TRUE(b->IsChannelEqualToValue(0, 5));
  EXPECT_FALSE(b->IsChannelEqualToValue(1, 5));
  EXPECT_TRUE(Make(16, 2, {5, 5})->IsEqualToValue(5));
  // Empty buffers raise as the first sample would.
  auto empty = TALAudioBuffer::CreateSize(8000, 16, 2, 0, pool_);
  EXPECT_THROW(empty->IsEqualToValue(0), ERangeError);
  auto none = TALAudioBuffer::CreateSize(8000, 16, 0, 4, pool_);
  try {
    none->IsEqualToValue(0);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), "Channel out of range = 0");
  }
  EXPECT_THROW(b->IsChannelEqualToValue(2, 5), ERangeError);
}

// --- two-buffer arithmetic ----------------------------------------------

TEST_F(AudioSamplesTest, ArithmeticPerWidth) {
  using Op = void (TALAudioBuffer::*)(const TALAudioBuffer&);
  // Two-buffer operations on 8-bit samples work around 127. For example, 129 × 130 is 2 × 3 = 6,
  // stored as 133, and 120 / 129 is -7 / 2 = -3, stored as 124. Results saturate at each width's
  // limits; INT_MIN / -1 gives INT_MAX.
  const Op add = &TALAudioBuffer::Add, sub = &TALAudioBuffer::Subtract, mul = &TALAudioBuffer::Multiply,
           div = &TALAudioBuffer::Divide;
  const struct {
    const char* name;
    uint32_t bits;
    Op op;
    V d, s, expect;
  } cases[] = {
      {"8 silence + silence", 8, add, {127, 127}, {127, 127}, {127, 127}},
      {"8 add saturates", 8, add, {200, 10}, {200, 10}, {255, 0}},
      {"8 subtract", 8, sub, {130, 0}, {120, 255}, {137, 0}},
      {"8 multiply", 8, mul, {129, 137}, {130, 117}, {133, 27}},
      {"8 divide by silence", 8, div, {0, 255}, {127, 127}, {127, 127}},
      {"8 divide truncates", 8, div, {134, 120}, {129, 129}, {130, 124}},
      {"16 add saturates", 16, add, {30000, -30000}, {10000, -10000}, {32767, -32768}},
      {"16 subtract", 16, sub, {5, -30000}, {7, 10000}, {-2, -32768}},
      {"16 multiply saturates", 16, mul, {300, -3}, {300, 4}, {32767, -12}},
      {"16 divide", 16, div, {10, -9}, {2, 3}, {5, -3}},
      {"24 add saturates", 24, add, {8000000, -8000000}, {800000, -800000}, {8388607, -8388608}},
      {"24 multiply", 24, mul, {-3, 4000}, {7, 4000}, {-21, 8388607}},
      {"24 divide truncates", 24, div, {-7, -8388608}, {2, -1}, {-3, 8388607}},
      {"32 add saturates", 32, add, {INT_MAX, INT_MIN}, {1, -1}, {INT_MAX, INT_MIN}},
      {"32 subtract", 32, sub, {INT_MIN, 5}, {1, 7}, {INT_MIN, -2}},
      {"32 multiply saturates", 32, mul, {65536, -65536}, {65536, 65536}, {INT_MAX, INT_MIN}},
      {"32 INT_MIN / -1", 32, div, {INT_MIN, 7}, {-1, -2}, {INT_MAX, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make(c.bits, 1, c.d);
    auto s = Make(c.bits, 1, c.s);
    ((*d).*c.op)(*s);
    EXPECT_EQ(Samples(*d), c.expect);
    // The source buffer is never changed.
    EXPECT_EQ(Samples(*s), c.s);
  }
}

TEST_F(AudioSamplesTest, DivisionByAZeroSampleRaisesBeforeAnythingChanges) {
  // At 24 and 32 bits the zero divisor sits in the last sample, yet no sample is divided and d
  // still shares with the sharer.
  for (uint32_t bits : {24u, 32u}) {
    SCOPED_TRACE(bits);
    auto d = Make(bits, 1, {10, 20, 30});
    auto sharer = TALAudioBuffer::CreateEx(*d);
    auto s = Make(bits, 1, {2, 5, 0});
    EXPECT_THROW(d->Divide(*s), EDivByZero);
    EXPECT_EQ(Samples(*d), (V{10, 20, 30}));
    EXPECT_EQ(&d->DataContainer(), &sharer->DataContainer());
  }
  // 16-bit: the library's rule (saturate by the dividend's sign).
  auto d = Make(16, 1, {10, -10, 0});
  // 16-bit division by zero saturates by the dividend's sign, and 0 / 0 gives 0.
  d->Divide(*Make(16, 1, {0, 0, 0}));
  EXPECT_EQ(Samples(*d), (V{32767, -32768, 0}));
}

TEST_F(AudioSamplesTest, TheShorterBufferBoundsTheFrames) {
  auto d = Make(16, 1, {1, 2, 3, 4});
  d->Add(*Make(16, 1, {10, 10}));
  EXPECT_EQ(Samples(*d), (V{11, 12, 3, 4}));
  auto e = Make(16, 1, {1, 2});
  e->Add(*Make(16, 1, {10, 10, 10, 10}));
  EXPECT_EQ(Samples(*e), (V{11, 12}));
}

TEST_F(AudioSamplesTest, ChannelsPairBySpeaker) {
  // Mono onto stereo: both channels.
  auto st = Make(16, 2, {1, 2, 3, 4});
  // A mono source is added to both stereo channels: 1 + 100 and 2 + 100.
  st->Add(*Make(16, 1, {100, 200}));
  EXPECT_EQ(Samples(*st), (V{101, 102, 203, 204}));
  // Mask 3 (FL FR) onto mask 6 (FR FC): the other's FR into our channel 0.
  auto d = Make(16, 2, {1, 2, 3, 4}, 0x6);
  // Our channel 0 (FR) takes the source's FR, its channel 1: 1 + 20 = 21 and 3 + 40 = 43. Our FC
  // has no partner and stays.
  d->Add(*Make(16, 2, {10, 20, 30, 40}, 0x3));
  EXPECT_EQ(Samples(*d), (V{21, 2, 43, 4}));
  // A mask with more speakers than channels pairs nothing past the last channel.
  auto wide = Make(16, 1, {1, 1}, 0);
  auto many = TALAudioBuffer::CreateDataEx(nullptr, 8000, 16, 2, 2, 0xFF, pool_);
  many->SetValue(5);
  auto narrow = Make(16, 2, {0, 0, 0, 0}, 0xFF);
  // Both masks claim eight speakers for two channels. Only the two real channels pair, each
  // gaining 5.
  narrow->Add(*many);
  EXPECT_EQ(Samples(*narrow), (V{5, 5, 5, 5}));
  (void)wide;
}

TEST_F(AudioSamplesTest, DifferentWidthsAreRefused) {
  auto d = Make(16, 1, {1, 2});
  // Different widths raise before d is touched.
  EXPECT_THROW(d->Add(*Make(8, 1, {1, 2})), EIntfCastError);
  EXPECT_THROW(d->Add(*Make(32, 1, {1, 2})), EIntfCastError);
  EXPECT_EQ(Samples(*d), (V{1, 2}));
}

TEST_F(AudioSamplesTest, ASharedTargetIsSeparatedAndItsSharerKeepsTheOldData) {
  auto d = Make(8, 1, {130, 140});
  auto sharer = TALAudioBuffer::CreateEx(*d);
  // At 8 bits 128 is one above 127, so 130 becomes 131.
  d->Add(*Make(8, 1, {128, 128}));
  EXPECT_EQ(Samples(*d), (V{131, 141}));
  EXPECT_EQ(Samples(*sharer), (V{130, 140}));
}

// --- constants ----------------------------------------------------------

TEST_F(AudioSamplesTest, WholeBufferConstantsPerWidth) {
  using Op = void (TALAudioBuffer::*)(int32_t);
  // Constants on 8-bit buffers act on the stored byte clamped to 0..255, not around 127. For
  // example, 100 × 2 = 200, 200 × 2 clamps to 255, and 100 × -1 clamps to 0. Dividing by 0 at 8
  // and 16 bits leaves the samples alone. Other widths saturate, e.g. -8388608 / -1 gives 8388607.
  const Op add = &TALAudioBuffer::AddValue, sub = &TALAudioBuffer::SubtractValue, mul = &TALAudioBuffer::MultiplyValue,
           div = &TALAudioBuffer::DivideValue;
  const struct {
    const char* name;
    uint32_t bits;
    Op op;
    int32_t value;
    V in, expect;
  } cases[] = {
      {"8 add saturates", 8, add, 100, {100, 200}, {200, 255}},
      {"8 add negative", 8, add, -50, {100, 20}, {50, 0}},
      {"8 subtract", 8, sub, 27, {127, 10}, {100, 0}},
      {"8 multiply", 8, mul, 2, {100, 200}, {200, 255}},
      {"8 multiply negative", 8, mul, -1, {100, 0}, {0, 0}},
      {"8 divide", 8, div, 127, {254, 127}, {2, 1}},
      {"8 divide by 0: nothing", 8, div, 0, {9, 8}, {9, 8}},
      {"16 add saturates", 16, add, 1000, {32000, -5}, {32767, 995}},
      {"16 add beyond the type", 16, add, 40000, {-30000, 5}, {10000, 32767}},
      {"16 subtract", 16, sub, -3, {-32768, 1}, {-32765, 4}},
      {"16 multiply", 16, mul, -2, {20000, 3}, {-32768, -6}},
      {"16 divide by 0: nothing", 16, div, 0, {9, -8}, {9, -8}},
      {"24 add saturates", 24, add, 10, {8388600, 0}, {8388607, 10}},
      {"24 multiply saturates", 24, mul, -3, {3000000, 5}, {-8388608, -15}},
      {"24 divide truncates", 24, div, -2, {7, -8388608}, {-3, 4194304}},
      {"24 -8388608 / -1", 24, div, -1, {-8388608, 1}, {8388607, -1}},
      {"32 add saturates", 32, add, 1, {INT_MAX, -1}, {INT_MAX, 0}},
      {"32 subtract saturates", 32, sub, 1, {INT_MIN, 0}, {INT_MIN, -1}},
      {"32 multiply saturates", 32, mul, 3, {INT_MAX / 2, -5}, {INT_MAX, -15}},
      {"32 divide", 32, div, 2, {-7, 7}, {-3, 3}},
      {"32 INT_MIN / -1", 32, div, -1, {INT_MIN, 1}, {INT_MAX, -1}},
  };
  for (const auto& c : cases) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (shared ? " shared" : ""));
      auto b = Make(c.bits, 1, c.in);
      auto sharer = shared ? TALAudioBuffer::CreateEx(*b) : nullptr;
      ((*b).*c.op)(c.value);
      EXPECT_EQ(Samples(*b), c.expect);
      // Only the rows whose output equals their input are the refused divisions by 0.
      if (sharer) {
        EXPECT_EQ(Samples(*sharer), c.in);
        // A refused division leaves the sharers together.
        EXPECT_EQ(&b->DataContainer() == &sharer->DataContainer(), c.expect == c.in);
      }
    }
  }
}

TEST_F(AudioSamplesTest, ZeroDivisorInTheWidePathsRaisesWithTheBufferUnchanged) {
  for (uint32_t bits : {24u, 32u}) {
    SCOPED_TRACE(bits);
    auto b = Make(bits, 2, {4, 5, 6, 7});
    auto sharer = TALAudioBuffer::CreateEx(*b);
    // At 24 and 32 bits a zero constant raises, both for the whole buffer and for one channel.
    EXPECT_THROW(b->DivideValue(0), EDivByZero);
    EXPECT_THROW(b->DivideChannelValue(1, 0), EDivByZero);
    EXPECT_EQ(Samples(*b), (V{4, 5, 6, 7}));
    EXPECT_EQ(&b->DataContainer(), &sharer->DataContainer());
  }
}

TEST_F(AudioSamplesTest, ChannelConstantsTouchOnlyTheirChannel) {
  using Op = void (TALAudioBuffer::*)(uint32_t, int32_t);
  // The operations work on channel 1 of two, frames in order, so only the 2nd and 4th samples
  // change. SetChannelValue(1, 0) stores the byte 0 at 8 bits.
  const struct {
    const char* name;
    uint32_t bits;
    Op op;
    int32_t value;
    V in, expect;
  } cases[] = {
      {"8 add", 8, &TALAudioBuffer::AddChannelValue, 10, {1, 250, 2, 3}, {1, 255, 2, 13}},
      {"8 divide", 8, &TALAudioBuffer::DivideChannelValue, 2, {9, 9, 9, 9}, {9, 4, 9, 4}},
      {"8 divide by 0: nothing", 8, &TALAudioBuffer::DivideChannelValue, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
      {"16 add", 16, &TALAudioBuffer::AddChannelValue, 10, {1, 2, 3, 32760}, {1, 12, 3, 32767}},
      {"16 subtract", 16, &TALAudioBuffer::SubtractChannelValue, 10, {1, 2, 3, 4}, {1, -8, 3, -6}},
      {"24 multiply saturates",
       24,
       &TALAudioBuffer::MultiplyChannelValue,
       1000,
       {1, 9000, 3, -9000},
       {1, 8388607, 3, -8388608}},
      {"32 add saturates", 32, &TALAudioBuffer::AddChannelValue, 1, {1, INT_MAX, 3, 4}, {1, INT_MAX, 3, 5}},
      {"32 INT_MIN / -1", 32, &TALAudioBuffer::DivideChannelValue, -1, {1, INT_MIN, 3, 4}, {1, INT_MAX, 3, -4}},
      {"set 8-bit: the byte as given", 8, &TALAudioBuffer::SetChannelValue, 0, {5, 5, 5, 5}, {5, 0, 5, 0}},
      {"set 24-bit", 24, &TALAudioBuffer::SetChannelValue, -2, {5, 5, 5, 5}, {5, -2, 5, -2}},
  };
  for (const auto& c : cases) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (shared ? " shared" : ""));
      auto b = Make(c.bits, 2, c.in);
      auto sharer = shared ? TALAudioBuffer::CreateEx(*b) : nullptr;
      ((*b).*c.op)(1, c.value);
      EXPECT_EQ(Samples(*b), c.expect);
      if (sharer) {
        EXPECT_EQ(Samples(*sharer), c.in);
      }
      // Channel 2 is out of range for every operation.
      EXPECT_THROW(((*b).*c.op)(2, c.value), ERangeError);
    }
  }
}

// Every constant operation gives the same samples on a shared buffer as on
// an unshared one (the shared path computes into a fresh, uncleared block).
TEST_F(AudioSamplesTest, SharedAndUnsharedConstantsAgree) {
  using Op = void (TALAudioBuffer::*)(int32_t);
  const Op ops[] = {&TALAudioBuffer::AddValue, &TALAudioBuffer::SubtractValue, &TALAudioBuffer::MultiplyValue,
                    &TALAudioBuffer::DivideValue, &TALAudioBuffer::SetValue};
  const int32_t values[] = {0, 1, -1, 3, 127, -200, 70000, INT_MAX, INT_MIN};
  for (uint32_t bits : {8u, 16u, 24u, 32u}) {
    const V in = {0, 1, -1, 100, -100, 255, 126, 127, 128, 30000, -30000};
    for (Op op : ops) {
      for (int32_t value : values) {
        // Zero divisors at 24 and 32 bits raise, a case tested above.
        if (op == &TALAudioBuffer::DivideValue && value == 0 && bits > 16) continue;
        SCOPED_TRACE(testing::Message() << bits << " value " << value);
        auto plain = Make(bits, 1, in);
        auto shared = Make(bits, 1, in);
        // A same-sized buffer of 77s is made and released here, so pooled memory holds stale bytes
        // before the operations run.
        auto sharer = TALAudioBuffer::CreateEx(*shared);
        // Stale bytes in the block the shared path will get.
        Make(bits, 1, V(in.size(), 77)).reset();
        ((*plain).*op)(value);
        ((*shared).*op)(value);
        EXPECT_EQ(Samples(*shared), Samples(*plain));
        // The sharer still reads as a fresh buffer of the input.
        EXPECT_EQ(Samples(*sharer), Samples(*Make(bits, 1, in)));
      }
    }
    auto plain = Make(bits, 1, in);
    auto shared = Make(bits, 1, in);
    auto sharer = TALAudioBuffer::CreateEx(*shared);
    // The same comparison for a real factor.
    plain->MultiplyByReal(-0.37);
    shared->MultiplyByReal(-0.37);
    EXPECT_EQ(Samples(*shared), Samples(*plain));
  }
}

TEST_F(AudioSamplesTest, SetValueAndZero) {
  // SetValue(0) on an 8-bit buffer leaves 127 in every sample, the same as Zero.
  EXPECT_EQ(Samples(*[&] {
              auto b = Make(8, 2, {1, 2, 3, 4});
              b->SetValue(0);
              return b;
            }()),
            V(4, 127));
  EXPECT_EQ(Samples(*[&] {
              auto b = Make(8, 2, {1, 2, 3, 4});
              b->Zero();
              return b;
            }()),
            V(4, 127));
  EXPECT_EQ(Samples(*[&] {
              auto b = Make(24, 1, {1, 2});
              b->Zero();
              return b;
            }()),
            V(2, 0));
  EXPECT_EQ(Samples(*[&] {
              // 70000 is stored by its low 16 bits, reading back 4464.
              auto b = Make(16, 1, {1, 2});
              b->SetValue(70000);
              return b;
            }()),
            V(2, 4464));

  // SetValue(-2) on 5 mono 24-bit frames writes FE FF FF five times, nothing more.
  auto b = TALAudioBuffer::CreateSize(8000, 24, 1, 5, pool_);
  // 40 header bytes plus 5 frames × 3 bytes: the byte just past the samples.
  uint8_t* after = b->DataContainer().RawData() + 40 + 15;
  after[0] = 0x33;
  b->SetValue(-2);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(b->Read()[i], i % 3 == 0 ? 0xFE : 0xFF) << i;
  EXPECT_EQ(after[0], 0x33);
}

TEST_F(AudioSamplesTest, MultiplyByReal) {
  // Products are rounded ties to even: 0.5 × 5 = 2.5 gives 2. At 8 bits the stored byte is scaled,
  // e.g. 255 × 0.5 = 127.5 gives 128. Results saturate at the width's limits, and NaN gives 0.
  const struct {
    uint32_t bits;
    double factor;
    V in, expect;
  } cases[] = {
      {16, 0.5, {3, 5, -3, -5}, {2, 2, -2, -2}},  // ties to even
      {16, 2.0, {20000, -20000, 7, 0}, {32767, -32768, 14, 0}},
      {8, 0.5, {255, 3, 127, 0}, {128, 2, 64, 0}},  // the stored byte
      {8, 3.0, {100, 1, 2, 3}, {255, 3, 6, 9}},
      {24, -1.0, {-8388608, 5, 0, 1}, {8388607, -5, 0, -1}},
      {32, 1e10, {1, -1, 0, 2}, {INT_MAX, INT_MIN, 0, INT_MAX}},
      {16, std::nan(""), {1, 2, 3, 4}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " x " << c.factor);
    auto b = Make(c.bits, 1, c.in);
    b->MultiplyByReal(c.factor);
    EXPECT_EQ(Samples(*b), c.expect);
  }
  auto b = Make(16, 1, {1, 2});
  auto sharer = TALAudioBuffer::CreateEx(*b);
  b->MultiplyByReal(1.0);
  // A factor of 1.0 leaves the buffer sharing with its sharer.
  EXPECT_EQ(&b->DataContainer(), &sharer->DataContainer());
}

TEST_F(AudioSamplesTest, ChannelExtraction) {
  const struct {
    uint32_t bits;
    V in;
    V channel1;
  } cases[] = {
      {8, {0, 127, 0, 255}, {0, 128}},
      {16, {0, -32768, 0, 32767}, {-32768, 32767}},
      {24, {0, -8388608, 0, 8388607}, {-8388608, 8388607}},
      {32, {0, INT_MIN, 0, INT_MAX}, {INT_MIN, INT_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    auto b = Make(c.bits, 2, c.in);
    auto ints = b->GetChannelInt(1);
    auto reals = b->GetChannelReal(1);
    ASSERT_EQ(ints->GetSize(), 2u);
    ASSERT_EQ(reals->GetSize(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(ints->Read()[i], c.channel1[i]);
      EXPECT_EQ(reals->Read()[i], double(c.channel1[i]));
    }
    EXPECT_THROW(b->GetChannelInt(2), ERangeError);
    EXPECT_THROW(b->GetChannelReal(2), ERangeError);
  }
  auto none = TALAudioBuffer::CreateSize(8000, 16, 0, 3, pool_);
  // With zero channels, extracting channel 0 gives an empty buffer rather than raising.
  EXPECT_EQ(none->GetChannelInt(0)->GetSize(), 0u);
  EXPECT_EQ(none->GetChannelReal(0)->GetSize(), 0u);
}

}  // namespace
}  // namespace tavrel
