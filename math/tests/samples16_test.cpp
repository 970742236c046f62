#include "math/samples16.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "math/fir.h"
#include "math/tests/kernel_levels.h"

namespace tavrel::kernels {
namespace {

// Mono passes take 16 frames (AVX2) and 8 (SSE2), stereo ones 8 and 4 and
// need one frame more after them: counts on both sides of every pass end,
// and a whole block.
constexpr std::uint32_t kFrames[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  12, 13, 15, 16, 17,
                                     20, 23, 24, 25, 31, 32, 33, 40, 41, 47, 48, 49, 512};

// Interleaved frames of `channels` samples, the kernels run on `channel`:
// mono; both channels of stereo (the second one's last sample ends the
// buffer); a step the vector passes leave alone.
struct Interleaving {
  std::uint32_t channels, channel;
};
constexpr Interleaving kInterleavings[] = {{1, 0}, {2, 0}, {2, 1}, {3, 2}};

// Where one undecided level goes, if anywhere: first (inside the first
// vector pass), middle, last (the plain rest).
enum class Undecided { None, First, Middle, Last };
constexpr Undecided kUndecided[] = {Undecided::None, Undecided::First, Undecided::Middle, Undecided::Last};

// Levels the caller never gives, to show they are saturated the same way
// everywhere, and the sample range's ends.
constexpr std::int32_t kExtremes[] = {-32768, 32767,     -32767,        32768, -32769, 65535,
                                      -65536, INT32_MAX, INT32_MIN + 1, 0,     -1,     1};
constexpr std::int16_t kExtremeSamples[] = {-32768, 32767, -32767, 0, -1, 1};

// Bytes after the buffer's end that no variant may touch: compared after
// each call, and poisoned during it, so that under AddressSanitizer a read
// there fails too.
constexpr std::size_t kGuard = 32;
constexpr std::uint8_t kGuardByte = 0xA5;

// A variant, or (none) the dispatched one.
using Variant = std::optional<KernelLevel>;
const char* Name(Variant v) { return v ? KernelLevelName(*v) : "dispatched"; }

std::int16_t Saturated(std::int32_t v) { return std::int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The buffer's frames, then the guard.
struct Frames {
  std::vector<std::uint8_t> bytes;
  std::size_t size;  // of the frames
};

Frames RandomFrames(std::size_t size, std::mt19937& rng) {
  Frames f{std::vector<std::uint8_t>(size + kGuard, kGuardByte), size};
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t k = 0; k < size; ++k) f.bytes[k] = std::uint8_t(byte(rng));
  return f;
}

// Runs call with the guard poisoned.
template <class Call>
void Guarded(Frames& f, Call call) {
  ASAN_POISON_MEMORY_REGION(f.bytes.data() + f.size, kGuard);
  call();
  ASAN_UNPOISON_MEMORY_REGION(f.bytes.data() + f.size, kGuard);
}

class Samples16Variants : public ::testing::TestWithParam<Variant> {};

// Each variant against the plain result, worked out here: samples read
// into doubles, levels written back saturated, the other channels' bytes
// as they were, the undecided flag and where NextUndecided finds it, and
// nothing read or written past the buffer's end or the arrays' counts.
TEST_P(Samples16Variants, MatchThePlainOne) {
  const Variant variant = GetParam();
  if (variant && !kSamples16Variants.Runs(*variant)) GTEST_SKIP() << test::WhyNotRun(kSamples16Variants, *variant);
  auto read = [&](const Ipp8u* in, std::uint32_t frames, std::uint32_t step, Ipp64f* w) {
    variant ? ReadSamples16(in, frames, step, w, *variant) : ReadSamples16(in, frames, step, w);
  };
  auto write = [&](Ipp8u* out, std::uint32_t frames, std::uint32_t step, const Ipp32s* level) {
    return variant ? WriteLevels16(out, frames, step, level, *variant) : WriteLevels16(out, frames, step, level);
  };
  std::mt19937 rng(1601);
  std::uniform_int_distribution<std::int32_t> anyLevel(-32767, 32767);
  for (const Interleaving& layout : kInterleavings)
    for (std::uint32_t frames : kFrames)
      for (Undecided undecided : kUndecided) {
        if (frames == 0 && undecided != Undecided::None) continue;
        SCOPED_TRACE(std::string(Name(variant)) + ": " + std::to_string(frames) + " frames, channel " +
                     std::to_string(layout.channel) + " of " + std::to_string(layout.channels) + ", undecided " +
                     std::to_string(int(undecided)));
        const std::uint32_t step = 2 * layout.channels;
        const std::size_t size = std::size_t(frames) * step;
        Frames buffer = RandomFrames(size, rng);
        std::uint8_t* const first = buffer.bytes.data() + 2 * layout.channel;
        auto at = [&](std::uint32_t i) { return first + std::size_t(i) * step; };
        // The sample range's ends, from the front and from the back.
        for (std::uint32_t k = 0; k < frames && k < std::size(kExtremeSamples); ++k) {
          std::memcpy(at(k), &kExtremeSamples[k], 2);
          std::memcpy(at(frames - 1 - k), &kExtremeSamples[k], 2);
        }

        // Read: a NaN past the count shows a stray store.
        std::vector<double> w(frames + 8, std::nan(""));
        Guarded(buffer, [&] { read(first, frames, step, w.data()); });
        for (std::uint32_t i = 0; i < frames; ++i) {
          std::int16_t s;
          std::memcpy(&s, at(i), 2);
          ASSERT_EQ(w[i], double(s)) << "sample " << i;
        }
        for (std::uint32_t i = frames; i < w.size(); ++i)
          ASSERT_TRUE(std::isnan(w[i])) << "stored past the count at " << i;

        // Write: levels within the range, the extremes at both ends, and the
        // undecided one; levels past the count must not be looked at.
        std::vector<std::int32_t> level(frames + 8, kFIRLevelUndecided);
        for (std::uint32_t i = 0; i < frames; ++i) level[i] = anyLevel(rng);
        for (std::uint32_t k = 0; k < frames && k < std::size(kExtremes); ++k) {
          level[k] = kExtremes[k];
          level[frames - 1 - k] = kExtremes[std::size(kExtremes) - 1 - k];
        }
        std::uint32_t hole = frames;
        switch (undecided) {
          case Undecided::First: hole = 0; break;
          case Undecided::Middle: hole = frames / 2; break;
          case Undecided::Last: hole = frames - 1; break;
          default: break;
        }
        if (hole < frames) level[hole] = kFIRLevelUndecided;
        std::vector<std::uint8_t> want = buffer.bytes;
        for (std::uint32_t i = 0; i < frames; ++i) {
          const std::int16_t s = Saturated(level[i]);
          std::memcpy(want.data() + 2 * layout.channel + std::size_t(i) * step, &s, 2);
        }
        bool open = false;
        Guarded(buffer, [&] { open = write(first, frames, step, level.data()); });
        EXPECT_EQ(open, hole < frames);
        for (std::size_t k = 0; k < buffer.bytes.size(); ++k)
          ASSERT_EQ(int(buffer.bytes[k]), int(want[k])) << "byte " << k
                                                        << (k >= size                        ? " (past the end)"
                                                            : k % step / 2 == layout.channel ? ""
                                                                                             : " (another channel)");

        EXPECT_EQ(NextUndecided(level.data(), 0, frames), hole);
        if (hole < frames) {
          EXPECT_EQ(NextUndecided(level.data(), hole + 1, frames), frames);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(, Samples16Variants,
                         ::testing::Values(Variant(KernelLevel::Plain), Variant(KernelLevel::Sse2),
                                           Variant(KernelLevel::Avx2), Variant()),
                         [](const ::testing::TestParamInfo<Variant>& info) { return Name(info.param); });

}  // namespace
}  // namespace tavrel::kernels
