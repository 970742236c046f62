// The program's output followed through its input on file devices, paced
// as the program paces them: every captured frame carries its own number,
// every filter is off, so the played file must count up from 0 without a
// gap or a repeat, at every rate and buffer size the window offers; and an
// overrun, the one way frames may be lost, is counted, reported and is
// exactly the frames that are missing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/audio_control.h"
#include "audio/tests/engine_test_support.h"
#include "platform/tests/sweeps.h"
#include "platform/tests/wave_alsa_test.h"

namespace tavrel {
namespace {

using namespace enginetest;

// Frame n holds first + n: its low 16 bits on the left, its high ones on the right.
std::vector<char> NumberedFrames(size_t frames, uint32_t first = 0) {
  std::vector<int16_t> samples(frames * 2);
  for (size_t n = 0; n < frames; ++n) {
    const uint32_t number = first + uint32_t(n);
    samples[2 * n] = int16_t(uint16_t(number));
    samples[2 * n + 1] = int16_t(uint16_t(number >> 16));
  }
  return Bytes(samples);
}

// The numbers of the played frames, and where they do not count up by one.
struct Followed {
  std::vector<uint32_t> numbers;
  size_t lost = 0;            // frames skipped by forward jumps
  size_t repeated = 0;        // frames whose number did not grow
  std::vector<size_t> jumps;  // where each forward jump lands, in frames played
};

// The first `frames` played, counted from frame number `first`.
Followed Follow(const std::vector<char>& played, size_t frames, uint32_t first = 0) {
  Followed f;
  std::vector<uint16_t> s(std::min(frames, played.size() / 4) * 2);
  std::memcpy(s.data(), played.data(), s.size() * 2);
  for (size_t i = 0; i < s.size() / 2; ++i) f.numbers.push_back(uint32_t(s[2 * i]) | uint32_t(s[2 * i + 1]) << 16);
  uint32_t next = first;
  for (size_t i = 0; i < f.numbers.size(); ++i) {
    const uint32_t n = f.numbers[i];
    if (n < next) {
      ++f.repeated;
      continue;
    }
    if (n > next) {
      f.lost += n - next;
      f.jumps.push_back(i);
    }
    next = n + 1;
  }
  return f;
}

// The stored graph with every filter off, over the test's ALSA files.
struct FramesThrough {
  FramesThrough(uint32_t rate, uint32_t bufferFrames, size_t inputFrames, TStoredGraphForm::TapHandler tap = {})
      : alsa({.input = NumberedFrames(inputFrames), .routes = wavetest::AlsaRoutes::Files}),
        audio(std::make_unique<AudioControl>(taps)) {
    TStoredGraphForm* g = audio->g.get();
    if (tap) g->TapData = std::move(tap);
    errors.Watch(g->ALAudioIn1(), g->ALAudioOut1());
    SetProp(*g->ALLowPass1(), "Enabled", false);
    g->ALAudioIn1()->AudioFormat()->SetSampleRate(rate);
    g->ALAudioIn1()->AudioFormat()->SetBufferSize(bufferFrames);
  }

  // Whether the output file holds `frames` frames at least.
  bool Holds(size_t frames) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(alsa.OutputPath(), ec);
    return !ec && size >= frames * 4;
  }

  // Runs the audio until `frames` frames have been played, then stops it
  // and closes both devices; what was played.
  std::vector<char> Play(size_t frames) {
    audio->StartAudio();
    const bool played = WaitUntil([&] { return Holds(frames); });
    audio->StopAudio();
    audio.reset();  // closes the playback device, which flushes the file
    EXPECT_TRUE(played) << "played " << alsa.Output().size() / 4 << " of " << frames << " frames";
    return alsa.Output();
  }

  wavetest::AlsaTestConfig alsa;
  std::shared_ptr<wavetest::ReportingAlsaBackend> backend = std::make_shared<wavetest::ReportingAlsaBackend>();
  WaveBackendScope use{backend};
  TapLog taps;
  DeviceErrors errors;
  std::unique_ptr<AudioControl> audio;
};

TEST(FramesThroughTheProgram, EveryFrameIsPlayedOnceAtEveryRateAndBufferSize) {
  struct Case {
    uint32_t rate, frames;
  };
  std::vector<Case> cases;
  for (uint32_t rate : test::Sweep<uint32_t>({8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000}, {}))
    for (uint32_t frames : {32u, 64u, 512u, 8192u}) cases.push_back({rate, frames});
  // Under the sanitizers the graph runs a few times slower than the
  // program: the smallest buffers at a usual rate, the highest rate, the
  // largest buffers.
  if (!test::kFullSweeps) cases = {{44100, 32}, {192000, 512}, {22050, 8192}};
  // The table of what was followed, for the run's log.
  std::printf("%8s %8s %8s %8s %8s\n", "rate", "buffer", "played", "lost", "repeated");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " per second, buffers of " + std::to_string(c.frames) + " frames");
    // Half a second, and three buffers at least, so that every header
    // boundary is crossed.
    const size_t check = std::max<size_t>(c.rate / 2, 3 * c.frames);
    FramesThrough run(c.rate, c.frames, 3 * check);
    const Followed f = Follow(run.Play(check), check);
    std::printf("%8u %8u %8zu %8zu %8zu\n", c.rate, c.frames, f.numbers.size(), f.lost, f.repeated);
    std::fflush(stdout);
    ASSERT_EQ(f.numbers.size(), check);
    EXPECT_EQ(f.numbers.front(), 0u) << "played from the first frame recorded";
    EXPECT_EQ(f.lost, 0u) << "at " << f.jumps.size() << " places";
    EXPECT_EQ(f.repeated, 0u);
    EXPECT_EQ(run.backend->Reports(), std::vector<std::string>{});
    EXPECT_EQ(run.errors.All(), std::vector<std::string>{});
  }
}

// A capture wave thread held up far beyond what the device's ring holds
// (a graph too slow for a while) overruns the device: that overrun is
// recovered, said at once with the frames it threw away, and those are
// exactly the frames missing from what is played. A machine too busy to
// catch up afterwards (the sanitizers on two shared cores) may overrun
// again: those are said too, several in one line when they come closer
// than the reports' pace, and account for every other gap, in turn. The
// audio stops once enough is played, while what was captured last is still
// queued: an overrun said then left its gap in frames never played, so the
// last overruns said may show no gap.
TEST(FramesThroughTheProgram, AnOverrunIsCountedReportedAndIsTheOnlyLoss) {
  constexpr uint32_t kRate = 44100, kFrames = 512;
  // Longer than the queued headers and the device's ring together hold.
  constexpr auto kHeldUp = std::chrono::seconds(2);
  std::mutex mutex;
  std::condition_variable changed;
  bool holdUp = false, heldUp = false;
  const size_t check = 3 * kRate;
  FramesThrough run(kRate, kFrames, 2 * check, [&](TObject*, const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&) {
    std::unique_lock lock(mutex);
    if (!holdUp || heldUp) return;
    heldUp = true;
    changed.notify_all();
    lock.unlock();
    std::this_thread::sleep_for(kHeldUp);
  });
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some audio first
    std::lock_guard lock(mutex);
    holdUp = true;
  });
  const std::vector<char> played = run.Play(check);
  const Followed f = Follow(played, played.size() / 4);
  release.join();
  ASSERT_TRUE(heldUp);
  const std::vector<std::string> reports = run.backend->Reports();
  std::printf("held up %lld s: %s; %zu frames missing at %zu places\n", (long long)kHeldUp.count(),
              testing::PrintToString(reports).c_str(), f.lost, f.jumps.size());
  ASSERT_FALSE(reports.empty());
  ASSERT_FALSE(f.jumps.empty());
  const std::regex said(R"(input "Default": (\d+) overruns? recovered, (\d+) frames dropped)");
  // The gaps in turn, as many for each line as the overruns it says, and as
  // large together as the frames it says were dropped; once a line finds
  // fewer gaps than it says, the rest of its overruns and every later one
  // lie beyond the last frame played.
  const auto gapAt = [&](size_t jump) {
    const size_t at = f.jumps[jump];
    return size_t(f.numbers[at] - f.numbers[at - 1] - 1);
  };
  ASSERT_GT(f.jumps[0], 0u) << "played from the first frame recorded";
  size_t jump = 0, shown = 0;
  for (size_t k = 0; k < reports.size(); ++k) {
    SCOPED_TRACE(reports[k]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(reports[k], m, said));
    const size_t n = std::stoul(m[1]), frames = std::stoul(m[2]);
    if (k == 0) {
      // Nothing was said before it, so the hold-up's overrun is said alone.
      EXPECT_EQ(n, 1u);
      EXPECT_GT(frames, size_t(kRate) / 2) << "more than the ring held";
      EXPECT_EQ(gapAt(0), frames) << "the gap at frame " << f.jumps[0];
    }
    size_t gaps = 0, gapFrames = 0;
    for (; gaps < n && jump < f.jumps.size(); ++gaps) gapFrames += gapAt(jump++);
    shown += gapFrames;
    if (gaps == n)
      EXPECT_EQ(gapFrames, frames) << "the gaps of the overruns said";
    else
      EXPECT_LE(gapFrames, frames) << "the gaps played of the overruns said";
  }
  EXPECT_EQ(jump, f.jumps.size()) << "every gap an overrun said";
  EXPECT_EQ(f.lost, shown);
  EXPECT_EQ(f.repeated, 0u);
  EXPECT_EQ(run.errors.All(), std::vector<std::string>{});
}

// "Activer" unchecked, then checked again: every frame recorded before the
// stop is played before the start, and none after it; what plays after the
// start begins with the first frame recorded since. The output played
// before the start is moved aside first, the device writing on into it, so
// that what it gains later would show.
TEST(FramesThroughTheProgram, AfterAStopAndAStartOnlyNewAudioIsPlayed) {
  constexpr uint32_t kRate = 44100, kFrames = 512;
  constexpr uint32_t kSecondTake = 1u << 24;  // the numbers the input holds after the stop
  FramesThrough run(kRate, kFrames, 3 * kRate);
  run.audio->StartAudio();
  ASSERT_TRUE(WaitUntil([&] { return run.Holds(kRate / 2); }));
  run.audio->StopAudio();
  const std::vector<uint32_t> sizes = run.taps.Sizes();
  const size_t recorded = std::accumulate(sizes.begin(), sizes.end(), size_t(0));
  ASSERT_TRUE(WaitUntil([&] { return run.Holds(recorded); }))
      << "played " << run.alsa.Output().size() / 4 << " of the " << recorded << " frames recorded before the stop";
  const std::filesystem::path first = run.alsa.OutputPath().parent_path() / "first.raw";
  std::filesystem::rename(run.alsa.OutputPath(), first);
  run.alsa.ReplaceInput(NumberedFrames(3 * kRate, kSecondTake));

  run.audio->StartAudio();
  ASSERT_TRUE(WaitUntil([&] { return run.Holds(kRate / 2); }));
  run.audio->StopAudio();
  run.audio.reset();

  std::ifstream in(first, std::ios::binary);
  const std::vector<char> before((std::istreambuf_iterator<char>(in)), {});
  const Followed b = Follow(before, before.size() / 4);
  EXPECT_EQ(b.numbers.size(), recorded) << "the output before the start gained frames after it";
  EXPECT_EQ(b.lost, 0u);
  EXPECT_EQ(b.repeated, 0u);
  const std::vector<char> after = run.alsa.Output();
  const Followed a = Follow(after, after.size() / 4, kSecondTake);
  ASSERT_FALSE(a.numbers.empty());
  EXPECT_EQ(a.numbers.front(), kSecondTake) << "the first frame played after the start";
  EXPECT_EQ(a.lost, 0u);
  EXPECT_EQ(a.repeated, 0u) << "frames recorded before the stop";
  EXPECT_EQ(run.backend->Reports(), std::vector<std::string>{});
  EXPECT_EQ(run.errors.All(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrel
