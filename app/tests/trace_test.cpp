// The buffer trace on the real road of a buffer: the window's stored graph
// on the fake wave backend, from the capture device through every sink to
// the playback device, with the trace switched by TAVREL_TRACE as the
// program reads it (set inside the test program, never taken from the
// machine's environment); and what the threads on that road allocate, the
// GUI thread's push and picture of each column included. This program's
// one file that counts allocations (thread_allocations.h).
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/audio_control.h"
#include "app/tests/history_fixture.h"
#include "audio/tests/engine_test_support.h"
#include "audio/tests/thread_allocations.h"
#include "framework/tests/pins_testing.h"
#include "platform/recycle.h"
#include "platform/tests/trace_switch.h"
#include "platform/tests/wait_until.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

using enginetest::AudioControl;
using enginetest::TapLog;
using test::ThreadAllocations;
using test::TraceSwitch;

constexpr uint32_t kFrames = 512;  // the stored buffer size
// What a line's from= names, when not the operation of an earlier line.
constexpr int kNothing = -2, kCaptureHeader = -1;

// The fake backend without its call log, whose growth would allocate on the
// audio threads that make the calls; it counts what the tests wait for.
class QuietFake : public FakeWaveBackend {
 public:
  void Trace(const WaveCall& call) override {
    if (!std::strcmp(call.function, "waveInAddBuffer")) captureAdds.fetch_add(1);
    if (!std::strcmp(call.function, "waveOutUnprepareHeader")) playbackDone.fetch_add(1);
    if (!std::strcmp(call.function, "waveOutRestart")) restarts.fetch_add(1);
  }
  std::atomic<uint64_t> captureAdds{0}, playbackDone{0}, restarts{0};
};

// What the program writes on standard error while it lives; given back
// even when a test ends early.
class CapturedStderr {
 public:
  CapturedStderr() { testing::internal::CaptureStderr(); }
  ~CapturedStderr() { Take(); }
  std::string Take() {
    if (!taken_) text_ = testing::internal::GetCapturedStderr();
    taken_ = true;
    return text_;
  }

 private:
  std::string text_;
  bool taken_ = false;
};

// One line of the trace, taken apart.
struct TracedLine {
  double time = 0;
  std::string module, thread, handOver;
  std::map<std::string, std::string> fields;
  std::string text;

  std::string Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

std::vector<TracedLine> TracedLines(const std::string& text) {
  static const std::regex kLine(R"(trace ([0-9]+\.[0-9]{6}) (\w+) \[(.*) #[0-9]+\] ([a-z ]+):(.*))");
  std::vector<TracedLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    TracedLine t{std::stod(m[1]), m[2], m[3], m[4], {}, line};
    std::istringstream fields(m[5].str());
    for (std::string field; fields >> field;) {
      const size_t eq = field.find('=');
      if (eq != std::string::npos) t.fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    lines.push_back(std::move(t));
  }
  return lines;
}

// The stored graph, started as the window starts it, with no analysis
// handler of the test's that would allocate on the capture thread.
struct TraceOnFake : testing::Test {
  std::shared_ptr<QuietFake> fake = std::make_shared<QuietFake>();
  WaveBackendScope use{fake};
  TapLog unused;  // the window's control wants one; the handler below takes its place
  std::unique_ptr<AudioControl> audio = std::make_unique<AudioControl>(unused);
  std::atomic<uint64_t> tapped{0};

  TraceOnFake() {
    audio->g->TapData = [this](TObject*, const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&) {
      tapped.fetch_add(1);
    };
  }
  ~TraceOnFake() override { audio->StopAudio(); }

  // One buffer's worth of the clock, a device period at a time, each
  // step waiting until the capture has read it and a running playback has
  // written as much, so that playback drains as fast as capture fills;
  // true once the capture has taken the filled buffer through the graph
  // and queued its replacement. No message of the GUI thread runs
  // meanwhile.
  bool Buffer() {
    const uint64_t adds = fake->captureAdds.load() + 1;
    for (uint32_t step = 0; step < kFrames; step += FakeWaveBackend::kPeriodFrames) {
      const uint64_t moves = fake->Transfers() + (fake->restarts.load() > 0 ? 2 : 1);
      fake->Advance(FakeWaveBackend::kPeriodFrames);
      if (!test::WaitUntil([&] { return fake->Transfers() >= moves; })) return false;
    }
    return test::WaitUntil([&] { return fake->captureAdds.load() >= adds; });
  }

  // One buffer from the capture device to the played-out end, and
  // nothing else captured; what the program wrote on standard error
  // meanwhile.
  std::string OneBufferPlayed() {
    CapturedStderr stderrText;
    if (!Buffer()) return "the buffer was not captured";
    fake->MoveFrames(WaveDirection::In, false);  // the next captures nothing
    const bool played = test::WaitUntil([&] {
      fake->Advance(FakeWaveBackend::kPeriodFrames);
      return fake->playbackDone.load() >= 1;
    });
    if (!played) return "the buffer was not played";
    return stderrText.Take();
  }

  // The names of the components a pin's links reach, in the order it
  // calls them next.
  static std::vector<std::string> SinksInOrder(TOWSourcePin* pin) {
    std::vector<std::string> names;
    for (int i = 0; i < pin->SinkCount(); ++i) names.push_back(pin->GetSinkPin(i)->Owner()->Name());
    return names;
  }
};

// One buffer's hand-overs, read from the trace in order: read from the
// capture device into its header, queued for the capture's wave thread,
// sent into the graph by that thread, handed to each sink in the order its
// pin calls them (every filter's sends nested in its own call), queued on
// the playback device and played. Each line is followed from the one
// before by what it names: the capture header, the operations that carry
// the buffer and its copies, and the playback header.
TEST_F(TraceOnFake, OneBufferIsFollowedFromCaptureThroughEverySinkToPlayed) {
  audio->g->ALAudioOut1()->SetPrefillInterval(0);  // one buffer plays at once
  audio->StartAudio();
  // The order the pins will call their sinks in, for the next buffer.
  const std::vector<std::string> fromCapture = SinksInOrder(audio->g->ALAudioIn1()->OutputPin());
  const std::vector<std::string> fromLowPass = SinksInOrder(audio->g->ALLowPass1()->OutputPin());
  ASSERT_EQ(fromCapture.size(), 2u);
  ASSERT_EQ(fromLowPass.size(), 2u);

  std::string text;
  {
    TraceSwitch on("all");
    text = OneBufferPlayed();
  }
  const std::vector<TracedLine> lines = TracedLines(text);
  ASSERT_FALSE(lines.empty()) << text;

  // The expected hand-overs, pin by pin; a filter passes its buffer on
  // inside its own call, where the thread carries the operation it got.
  struct Expected {
    const char* module;
    const char* handOver;
    std::string pin, sink;
    int from;  // the line whose operation the thread carries, or one of the above
  };
  std::vector<Expected> expected;
  auto hand = [&](const char* module, const char* handOver, int from = kNothing) {
    expected.push_back({module, handOver, "", "", from});
    return int(expected.size()) - 1;
  };
  auto sink = [&](const std::string& pin, const std::string& to, int from) {
    expected.push_back({"framework", "sink called", pin, to, from});
    return int(expected.size()) - 1;
  };
  hand("wave", "capture read");
  hand("audio", "record queued");
  hand("audio", "graph entered");
  for (const std::string& first : fromCapture) {
    const int toFirst = sink("ALAudioIn1", first, kCaptureHeader);
    if (first != "ALLowPass1") continue;
    for (const std::string& second : fromLowPass) {
      const int toSecond = sink("ALLowPass1", second, toFirst);
      if (second == "ALAudioOut1") hand("wave", "playback queued", toSecond);
      if (second != "ALBandStop1") continue;
      const int toBandPass = sink("ALBandStop1", "ALBandPass1", toSecond);
      sink("ALBandPass1", "ALHighPass1", toBandPass);  // whose output has no link
    }
  }
  hand("wave", "played");
  hand("audio", "record queued");  // the played header, for the playback's wave thread

  // Follows the buffer: what it is known by grows as it is handed on.
  const auto capture =
      std::find_if(lines.begin(), lines.end(), [](const TracedLine& l) { return l.handOver == "capture read"; });
  ASSERT_NE(capture, lines.end()) << text;
  const std::string captureHeader = capture->Field("hdr");
  std::string playbackHeader;
  std::vector<std::string> carriers = {"hdr:" + captureHeader};  // what the graph's lines come from
  auto carried = [&](const std::string& from) {
    return std::find(carriers.begin(), carriers.end(), from) != carriers.end();
  };
  std::vector<const TracedLine*> road;
  for (auto it = capture; it != lines.end(); ++it) {
    const TracedLine& l = *it;
    const std::string header = l.Field("hdr");
    bool ours = false;
    if (l.handOver == "sink called" && carried(l.Field("from"))) {
      ours = true;
      carriers.push_back("op:" + l.Field("op"));
    } else if (l.handOver == "playback queued" && carried(l.Field("from"))) {
      ours = true;
      playbackHeader = header;
    } else if (l.handOver == "capture read" || l.handOver == "graph entered") {
      ours = header == captureHeader && road.size() < 3;
    } else if (l.handOver == "record queued") {
      ours = (header == captureHeader && road.size() < 3) ||
             (header == playbackHeader && !road.empty() && road.back()->handOver == "played");
    } else if (l.handOver == "played") {
      ours = !playbackHeader.empty() && header == playbackHeader;
    }
    if (ours) road.push_back(&l);
  }

  std::string seen;
  for (const TracedLine* l : road) seen += l->text + "\n";
  ASSERT_EQ(road.size(), expected.size()) << "the buffer's lines:\n" << seen << "all lines:\n" << text;
  std::map<std::string, std::string> operationOfPin;  // each pin sends the buffer once
  for (size_t i = 0; i < road.size(); ++i) {
    const TracedLine& l = *road[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(l.text);
    EXPECT_EQ(l.module, e.module);
    EXPECT_EQ(l.handOver, e.handOver);
    EXPECT_EQ(l.Field("pin"), e.pin);
    EXPECT_EQ(l.Field("sink"), e.sink);
    EXPECT_EQ(l.Field("kind"), e.pin.empty() ? "" : "data");
    EXPECT_EQ(l.Field("from"), e.from == kNothing         ? ""
                               : e.from == kCaptureHeader ? "hdr:" + captureHeader
                                                          : "op:" + road[size_t(e.from)]->Field("op"));
    if (!e.pin.empty()) {
      EXPECT_FALSE(l.Field("op").empty());
      EXPECT_EQ(operationOfPin.emplace(e.pin, l.Field("op")).first->second, l.Field("op"));
    }
    const bool framed = l.module == "wave" || l.handOver == "graph entered";
    EXPECT_EQ(l.Field("frames"), framed ? std::to_string(kFrames) : "");
    EXPECT_GE(l.time, i > 0 ? road[i - 1]->time : 0.0) << "the monotonic time went back";
  }
  // Where each hand-over happens: the capture device's thread reads and
  // queues the record, the capture's wave thread takes the buffer through
  // the graph to the playback device, whose thread plays it.
  ASSERT_EQ(road.size(), expected.size());
  EXPECT_EQ(road[0]->thread.rfind("waveIn ", 0), 0u) << road[0]->thread;
  EXPECT_EQ(road[1]->thread, road[0]->thread);
  EXPECT_EQ(road[1]->Field("msg"), "WIM_DATA");
  const std::string graphThread = road[2]->thread;
  EXPECT_NE(graphThread, road[0]->thread);
  for (size_t i = 2; i + 2 < road.size(); ++i) EXPECT_EQ(road[i]->thread, graphThread) << road[i]->text;
  EXPECT_EQ(road[road.size() - 2]->thread.rfind("waveOut ", 0), 0u) << road[road.size() - 2]->thread;
  EXPECT_EQ(road.back()->thread, road[road.size() - 2]->thread);
  EXPECT_EQ(road.back()->Field("msg"), "WOM_DONE");
  EXPECT_NE(playbackHeader, captureHeader);
}

// Once playback runs, a buffer handed to the playback component waits in
// its queue until a played one comes back, and the playback's wave thread
// writes it to the device: that line names the operation the buffer came
// in, so the wait is followed too. Every buffer is queued once, and only
// after it was handed over.
TEST_F(TraceOnFake, ABufferThatWaitsForThePlaybackIsFollowedAcrossTheWait) {
  audio->StartAudio();
  std::string text;
  {
    TraceSwitch on("all");
    CapturedStderr written;
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Buffer());  // through the prefill
    text = written.Take();
  }
  std::map<std::string, std::string> handedOver;  // "op:<id>" handed to the playback, and by which thread
  size_t queued = 0, waited = 0;
  for (const TracedLine& l : TracedLines(text)) {
    if (l.handOver == "sink called" && l.Field("sink") == "ALAudioOut1" && l.Field("kind") == "data")
      handedOver["op:" + l.Field("op")] = l.thread;
    if (l.handOver != "playback queued") continue;
    SCOPED_TRACE(l.text);
    ++queued;
    const auto it = handedOver.find(l.Field("from"));
    ASSERT_NE(it, handedOver.end()) << "queued before it was handed over, or not named";
    if (l.thread != it->second) ++waited;
    handedOver.erase(it);
  }
  EXPECT_GT(queued, 40u);
  EXPECT_GT(waited, 0u) << "no buffer waited for the playback";
}

// Off (the variable empty, as when unset), the same road writes nothing.
TEST_F(TraceOnFake, OffItWritesNothing) {
  audio->g->ALAudioOut1()->SetPrefillInterval(0);
  audio->StartAudio();
  std::string text;
  {
    TraceSwitch off("");
    text = OneBufferPlayed();
  }
  EXPECT_EQ(tapped.load(), 1u);
  EXPECT_EQ(text, "");
}

// Puts plenty of free blocks in the shared lists of every size, so that
// the audio threads, which take their operations and buffer objects from
// those lists, never need the heap for them in the window measured (the
// blocks a buffer takes on one thread and drops on another move between
// the threads' own lists through those).
void StockRecycledBlocks() {
  constexpr size_t kPerSize = 512;
  std::vector<void*> blocks;
  for (size_t bytes = 1; bytes <= kRecycledMaxBytes; ++bytes) {
    for (size_t i = 0; i < kPerSize; ++i) blocks.push_back(RecycledAllocate(bytes));
    for (void* b : blocks) RecycledFree(b, bytes);
    blocks.clear();
  }
}

// From the start on, neither device's driver thread allocates, even when a
// wave thread falls behind: each wave thread's record queue was sized for
// every buffer its device can hand back at once. The capture wave thread is
// held in the graph while every queued buffer fills; later the playback's,
// in its clock tick, while the buffers it had queued play.
TEST_F(TraceOnFake, NoDriverThreadAllocatesFromTheStartOnWhileAWaveThreadLags) {
  if (!ThreadAllocations::Counting())
    GTEST_SKIP() << "under a sanitizer, whose run-time owns operator new, nothing is counted";
  std::mutex mutex;
  std::condition_variable released;
  bool holdCapture = false, holdPlayback = false;
  const auto hold = [&](bool& gate) {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return !gate; });
  };
  const auto release = [&](bool& gate) {
    std::lock_guard lock(mutex);
    gate = false;
    released.notify_all();
  };
  audio->g->TapData = [&](TObject*, const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&) {
    tapped.fetch_add(1);
    hold(holdCapture);
  };
  auto clockOwner = TComponent::CreateUnowned<TComponent>();
  testing_pins::TClockSink ticks(
      clockOwner.get(), TOWPinDispatchEvent([&](const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState, bool&) {
        hold(holdPlayback);
        return TOWNotifyResult{};
      }));
  ASSERT_TRUE(ticks.Connect(audio->g->ALAudioOut1()->ClockOutputPin()));
  StockRecycledBlocks();
  holdCapture = true;
  audio->StartAudio();
  std::map<std::string, uint64_t> made;
  {
    ThreadAllocations count;
    const uint64_t adds = fake->captureAdds.load();
    // Playback waits for its prefill, so only the capture moves.
    for (uint32_t frames = 0; frames < TALAudioIn::kQueuedBuffers * kFrames; frames += FakeWaveBackend::kPeriodFrames) {
      const uint64_t moves = fake->Transfers() + 1;
      fake->Advance(FakeWaveBackend::kPeriodFrames);
      ASSERT_TRUE(test::WaitUntil([&] { return fake->Transfers() >= moves; }));
    }
    release(holdCapture);
    ASSERT_TRUE(test::WaitUntil([&] { return fake->captureAdds.load() >= adds + TALAudioIn::kQueuedBuffers; }));
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Buffer());  // past the prefill: played buffers come back
    {
      std::lock_guard lock(mutex);
      holdPlayback = true;
    }
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Buffer());  // fewer than the prefill queued
    release(holdPlayback);
    made = count.ByThread();
  }
  std::map<std::string, uint64_t> drivers;
  for (const auto& [thread, allocations] : made)
    if (thread.rfind("waveIn ", 0) == 0 || thread.rfind("waveOut ", 0) == 0) drivers[thread] = allocations;
  EXPECT_EQ(drivers, (std::map<std::string, uint64_t>{}));
  audio->StopAudio();
  ticks.Disconnect();
}

// In steady playback every thread on the buffer's road (the capture and
// playback devices' threads and the two wave threads) allocates nothing,
// with the trace off and with every module traced.
TEST_F(TraceOnFake, NoThreadOnTheRoadAllocatesWithTheTraceOnOrOff) {
  if (!ThreadAllocations::Counting())
    GTEST_SKIP() << "under a sanitizer, whose run-time owns operator new, nothing is counted";
  audio->StartAudio();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(Buffer());  // past the prefill: played buffers come back
  StockRecycledBlocks();
  for (const char* value : {"", "all"}) {
    SCOPED_TRACE(std::string("TAVREL_TRACE=\"") + value + "\"");
    TraceSwitch trace(value);
    CapturedStderr lines;  // where the lines go, not into the test's output
    const uint64_t tappedBefore = tapped.load(), playedBefore = fake->playbackDone.load();
    std::map<std::string, uint64_t> made;
    {
      ThreadAllocations count;
      for (int i = 0; i < 40; ++i) ASSERT_TRUE(Buffer());
      made = count.ByThread();
    }
    // The window saw the whole road: buffers captured, tapped and played.
    EXPECT_EQ(tapped.load() - tappedBefore, 40u);
    EXPECT_GT(fake->playbackDone.load(), playedBefore);
    EXPECT_EQ(TracedLines(lines.Take()).empty(), *value == '\0');

    // The test's own thread (the GUI thread here) and the wave layer's
    // watch, which is on no buffer's road, are left out.
    made.erase(ThreadAllocations::NameOfThread(pid_t(::syscall(SYS_gettid))));
    made.erase("waveWatch");
    EXPECT_EQ(made, (std::map<std::string, uint64_t>{}));
  }
}

// The GUI thread's end of the road: a buffer's column taken from the
// queue, pushed into the histories and the input series, and painted at
// the display's refresh. In steady state neither it nor the analysis
// handler that queues the column allocates, whether buffers come faster
// than the display (collected at its refresh) or slower (each shown as it
// comes), in either drawing mode. The display is the offscreen backend at
// 60 pictures a second on a fake clock; the test's thread stands in for
// both the capture thread and the GUI thread.
class HistoryAllocations : public apptest::HistoryFixture {
 protected:
  void SetUp() override {
    SetMessageClock(clock);
    backend->refresh_rate = 60;
    HistoryFixture::SetUp();
    form->Show();
    app->ProcessMessages();
    window = OffscreenWindowOf(*form);
    flags.Active = true;
  }
  void TearDown() override {
    HistoryFixture::TearDown();
    SetMessageClock(nullptr);
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  OffscreenWindow* window = nullptr;
};

TEST_F(HistoryAllocations, APushAndItsPictureAllocateNothingInSteadyState) {
  if (!ThreadAllocations::Counting())
    GTEST_SKIP() << "under a sanitizer, whose run-time owns operator new, nothing is counted";
  // Made before the count: two buffers of different extremes, taken in turn.
  std::vector<Ref<TALAudioBuffer>> buffers;
  for (int32_t peak : {1000, 30000}) {
    auto b = TALAudioBuffer::CreateSize(44100, 16, 2, 512);
    for (uint32_t i = 0; i < 512; ++i)
      for (uint32_t c = 0; c < 2; ++c) b->SetSample(i, c, (i & 1) ? peak : -peak);
    buffers.push_back(b);
  }
  const struct {
    const char* name;
    bool fill;
    int perPicture;      // buffers between two pictures
    uint32_t advanceMs;  // the clock between them
  } cases[] = {
      {"faster than the display, bars", true, 5, 17},
      {"faster than the display, lines", false, 5, 17},
      {"slower than the display, bars", true, 1, 186},
      {"slower than the display, lines", false, 1, 186},
  };
  const std::string self = ThreadAllocations::NameOfThread(pid_t(::syscall(SYS_gettid)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    history->SetWaveFormFill(c.fill);
    size_t next = 0;
    auto picture = [&] {
      for (int i = 0; i < c.perPicture; ++i) {
        Tap(buffers[next++ % buffers.size()]);
        app->ProcessMessages();
      }
      clock->Advance(c.advanceMs);
      app->ProcessMessages();
    };
    for (int i = 0; i < 8; ++i) picture();  // the steady state: every list and cache at its size
    const int presents = window->presents;
    std::map<std::string, uint64_t> made;
    {
      ThreadAllocations count;
      for (int i = 0; i < 50; ++i) picture();
      made = count.ByThread();
    }
    EXPECT_EQ(window->presents, presents + 50) << "one picture per refresh";
    EXPECT_EQ(history->Queue().Count(), 0);
    EXPECT_EQ(made[self], 0u);
  }
}

}  // namespace
}  // namespace tavrel
