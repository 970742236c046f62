/*
 * Tests a filter that runs an OnProcessData handler on each audio buffer passing from a capture
 * source to a sink, using a FilterGraph fixture that supplies the capture, the sink, the list of
 * received buffers and a log of operations. Watch installs a handler that records each input
 * buffer's time range, frame count and whether it ran on the main thread, then runs optional
 * per-test behaviour. Buffers are submitted from the test thread or a worker thread. In queued
 * modes, neither the handler nor delivery to the sink happens until the main thread's messages are
 * pumped. The tests cover the synchronize modes, error routing, send suppression, stop and queue
 * clearing, extra output, and whether commands go up or down depending on the input link.
 */
#include "audio/ALGenericFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/wait_until.h"
#include "platform/thread.h"
#include "signal/ALStreamOperations.h"
#include "signal/tests/filter_graph.h"

namespace tavrel {
namespace {

using namespace testing_streams;
using ST = TSLSynchronizeType;

// One record per handler call: the input's time range (in hundreds of nanoseconds, per the
// arithmetic in the first test), its frame count, and whether the handler ran on the main thread.
struct Seen {
  int64_t begin, end;
  uint32_t frames;
  bool onMain;
};

// Copies the bytes out, so contents can be compared after the buffer changes; comparing ByteRead
// pointers instead tells sharing from copying.
std::vector<uint8_t> Bytes(const TALAudioBuffer& b) { return {b.ByteRead(), b.ByteRead() + b.GetByteSize()}; }

// SetUp hands Link a new filter owned by the base's form and routes its errors into `errors`.
class GenericFilterGraph : public FilterGraph<TALGenericFilter> {
 protected:
  std::vector<Seen> seen;
  std::vector<std::string> errors;
  // Seed for Buffer's byte pattern; it is incremented per buffer so that consecutive buffers
  // differ.
  uint8_t fill = 1;

  void SetUp() override {
    Link(TComponent::Create<TALGenericFilter>(form.get()));
    // Only errors sent by the filter keep their text; any other sender is recorded as "?" so that
    // a wrong source fails the comparison.
    filter->OnError = TSLErrorEvent(
        [this](TObject* s, const std::string& text, int32_t, bool&) { errors.push_back(s == filter ? text : "?"); });
  }
  // Calling Watch again replaces the previous handler; `also` runs after recording and gets the
  // same out buffer and send flag, so a test can change or suppress the output.
  void Watch(std::function<void(const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&)> also = {}) {
    filter->OnProcessData = TALProcessAudioNotify(
        [this, also](TObject*, const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>& out, bool& send) {
          TMLTimeStamp s = in->GetTimeStamp();
          EXPECT_TRUE(s.Available());
          seen.push_back({s.BeginTime(), s.EndTime(), in->GetSize(), GetCurrentThreadId() == MainThreadID()});
          if (also) also(in, out, send);
        });
  }
  // Distinct bytes per buffer, so that a lost or swapped buffer shows.
  Ref<TALAudioBuffer> Buffer(uint32_t frames = 512, uint32_t rate = 44100) {
    Ref<TALAudioBuffer> b = TALAudioBuffer::CreateSize(rate, 16, 2, frames);
    uint8_t* p = b->Write();
    // With fill 1 the bytes run 31, 32, 33 and so on, wrapping at 256; each next fill shifts every
    // byte by 31, so consecutive buffers differ at every position.
    for (uint32_t i = 0; i < b->GetByteSize(); ++i) p[i] = uint8_t(fill * 31 + i);
    ++fill;
    return b;
  }
  void PumpUntil(size_t n) {
    // ProcessMessages is handed to WaitUntil so that posted buffers get delivered while it polls;
    // a false result fails the test.
    EXPECT_TRUE(test::WaitUntil([&] { return received.size() >= n; }, ProcessMessages));
  }
};

TEST_F(GenericFilterGraph, HandlerSeesEveryBufferStampedOnDeliveringThread) {
  Watch();
  StartWave(48000);
  std::vector<std::vector<uint8_t>> sent;
  for (uint32_t frames : {480u, 1u, 333u}) {
    Ref<TALAudioBuffer> b = Buffer(frames, 48000);
    sent.push_back(Bytes(*b));
    capture.SubmitBuffer(*b);
  }
  // 333 frames at 48 kHz: 6,937,500 hundreds of ns, exact; 1 frame: 208.33 truncated.
  ASSERT_EQ(seen.size(), 3u);
  // 480 frames at 48 kHz are 10 ms, which is 100000 units; each begin must equal the previous end,
  // so the truncation of the 1-frame buffer carries forward.
  const int64_t ends[] = {100000, 100208, 100208 + 69375};
  int64_t begin = 0;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].begin, begin) << i;
    EXPECT_EQ(seen[i].end, ends[i]) << i;
    EXPECT_TRUE(seen[i].onMain);  // the delivering thread here is the test's
    begin = ends[i];
  }
  ASSERT_EQ(received.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(*received[i]), sent[i]) << i;
}

TEST_F(GenericFilterGraph, WithoutHandlerEveryModePassesBuffersUnchangedAtOnce) {
  // No handler is ever set in this test, so all three modes must deliver synchronously within
  // SubmitBuffer.
  for (ST mode : {ST::stNone, ST::stSingleBuffer, ST::stQueue}) {
    received.clear();
    filter->SetSynchronizeType(mode);
    StartWave();
    Ref<TALAudioBuffer> b = Buffer();
    const auto bytes = Bytes(*b);
    capture.SubmitBuffer(*b);
    ASSERT_EQ(received.size(), 1u) << int(mode);
    EXPECT_EQ(Bytes(*received[0]), bytes) << int(mode);
    // Shared, not copied.
    EXPECT_EQ(received[0]->ByteRead(), b->ByteRead()) << int(mode);
  }
}

TEST_F(GenericFilterGraph, QueuedHandlerRunsOnGuiThreadInOrder) {
  constexpr int kBuffers = 20;
  for (ST mode : {ST::stQueue, ST::stSingleBuffer}) {
    received.clear();
    seen.clear();
    filter->SetSynchronizeType(mode);
    // Watch replaces the previous round's handler, and the `seen` list is cleared above.
    Watch([](const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>& out, bool&) {
      // A handler that writes: its change reaches the sink, the input stays.
      out->SetSample(0, 0, 7);
      EXPECT_NE(in->GetSample(0, 0), 7);
    });
    StartWave();
    std::vector<Ref<TALAudioBuffer>> sent;
    for (int i = 0; i < kBuffers; ++i) sent.push_back(Buffer(441));
    // A worker thread is the delivering thread here, so the queued modes must post the work to the
    // main thread instead of running the handler inline.
    std::thread delivering([&] {
      for (auto& b : sent) capture.SubmitBuffer(*b);
    });
    // Joining before any pumping means the 20 submissions must not block on the main thread; the
    // next test covers more buffers than the queue holds.
    delivering.join();
    // Nothing leaves from the delivering thread.
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(seen.empty());
    if (mode == ST::stQueue) {
      PumpUntil(kBuffers);
      ASSERT_EQ(seen.size(), size_t(kBuffers));
      for (int i = 0; i < kBuffers; ++i) {
        EXPECT_TRUE(seen[i].onMain) << i;
        // 441 frames at 44.1 kHz are 10 ms, so buffer i spans from i*100000 to (i+1)*100000.
        EXPECT_EQ(seen[i].begin, int64_t(i) * 100000) << i;
        EXPECT_EQ(seen[i].end, int64_t(i + 1) * 100000) << i;
        auto expected = Bytes(*sent[i]);
        // The handler's 7 at sample 0, channel 0 occupies the first two bytes, as 07 00.
        expected[0] = 7;
        expected[1] = 0;
        EXPECT_EQ(Bytes(*received[i]), expected) << i;
      }
    } else {
      // One waiting buffer at most: newer ones are dropped while one waits.
      PumpUntil(1);
      ProcessMessages();
      ASSERT_GE(seen.size(), 1u);
      // How many buffers survive depends on thread timing, so only the bounds are checked.
      EXPECT_LE(seen.size(), size_t(kBuffers));
      for (auto& s : seen) EXPECT_TRUE(s.onMain);
      // The first buffer always gets through, so the first recorded buffer begins at 0.
      EXPECT_EQ(seen[0].begin, 0);
      EXPECT_EQ(received.size(), seen.size());
    }
  }
}

TEST_F(GenericFilterGraph, MoreBuffersThanQueueHoldsAllArrive) {
  // More than the queue holds: the delivering thread waits for the GUI thread and nothing is lost.
  const int kBuffers = TSLMainThreadBufferQueue::kMaxOutstanding + 50;
  filter->SetSynchronizeType(ST::stQueue);
  Watch();
  StartWave();
  std::vector<Ref<TALAudioBuffer>> sent;
  for (int i = 0; i < kBuffers; ++i) sent.push_back(Buffer(32));
  std::atomic<bool> done{false};
  std::thread delivering([&] {
    for (auto& b : sent) capture.SubmitBuffer(*b);
    done.store(true);
  });
  // Pumping must start before the join: the worker waits once the queue is full, and only handling
  // on the main thread frees room.
  PumpUntil(kBuffers);
  delivering.join();
  EXPECT_TRUE(done.load());
  ASSERT_EQ(received.size(), size_t(kBuffers));
  // Every 97th buffer is spot-checked, which is enough to catch a shift in order or content.
  for (int i = 0; i < kBuffers; i += 97) EXPECT_EQ(Bytes(*received[i]), Bytes(*sent[i])) << i;
}

TEST_F(GenericFilterGraph, RaisingHandlerGoesToOnErrorAndBufferGoesOnUnchanged) {
  struct Case {
    ST mode;
    bool replace;  // the handler swaps in a buffer of its own before raising
  };
  for (Case c : {Case{ST::stNone, false}, Case{ST::stNone, true}, Case{ST::stQueue, false}, Case{ST::stQueue, true}}) {
    received.clear();
    errors.clear();
    filter->SetSynchronizeType(c.mode);
    filter->OnProcessData =
        TALProcessAudioNotify([&](TObject*, const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>& out, bool& send) {
          // The replacement has 3 frames; in both cases the sink must still get the original
          // bytes, so the replacement and the write to it are both dropped.
          if (c.replace) out = TALAudioBuffer::CreateSize(44100, 16, 2, 3);
          out->SetSample(0, 0, 999);
          send = false;
          throw std::runtime_error("handler failed");
        });
    StartWave();
    Ref<TALAudioBuffer> b = Buffer();
    const auto bytes = Bytes(*b);
    capture.SubmitBuffer(*b);
    if (c.mode == ST::stQueue) PumpUntil(1);
    ASSERT_EQ(received.size(), 1u) << int(c.mode) << c.replace;
    EXPECT_EQ(Bytes(*received[0]), bytes) << int(c.mode) << c.replace;
    // The submitted buffer is also unchanged, so the non-replacing handler's write went to a copy.
    EXPECT_EQ(Bytes(*b), bytes);
    EXPECT_EQ(errors, std::vector<std::string>{"handler failed"}) << int(c.mode) << c.replace;
  }
}

// Without an OnError, a handler that raises on every buffer is said once on
// standard error, naming the filter, and counted; the buffers go on. With
// one, the event takes every failure and nothing is said.
TEST_F(GenericFilterGraph, ARaisingHandlerWithoutOnErrorIsSaidOnce) {
  constexpr int kFailing = 20;
  // The name appears in the standard-error message checked below.
  filter->SetName("ALGenericFilter1");
  for (const bool event : {false, true}) {
    SCOPED_TRACE(event ? "with OnError" : "without OnError");
    errors.clear();
    filter->OnError =
        event ? TSLErrorEvent([this](TObject*, const std::string& t, int32_t, bool&) { errors.push_back(t); })
              : TSLErrorEvent{};
    filter->OnProcessData = TALProcessAudioNotify(
        [](TObject*, const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&) { throw std::runtime_error("no scan"); });
    StartWave();
    received.clear();
    testing::internal::CaptureStderr();
    for (int i = 0; i < kFailing; ++i) capture.SubmitBuffer(*Buffer());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              event ? "" : "Tavrel: ALGenericFilter1: OnProcessData failed: no scan\n");
    EXPECT_EQ(received.size(), size_t(kFailing));
    // The counter is never reset, and it rises only in the round without OnError, so it still
    // reads 20 after the second round.
    EXPECT_EQ(filter->UnreportedErrors(), uint64_t(kFailing)) << "only those without an OnError";
    EXPECT_EQ(errors.size(), event ? size_t(kFailing) : 0u);
  }
}

TEST_F(GenericFilterGraph, ClearingSendSuppressesThatBufferOnly) {
  int n = 0;
  // `n` counts handler calls; only the second call clears send, so the second buffer is the one
  // missing.
  Watch([&](const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool& send) { send = (n++ != 1); });
  StartWave();
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < 3; ++i) {
    Ref<TALAudioBuffer> b = Buffer();
    sent.push_back(Bytes(*b));
    capture.SubmitBuffer(*b);
  }
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(Bytes(*received[0]), sent[0]);
  EXPECT_EQ(Bytes(*received[1]), sent[2]);
}

TEST_F(GenericFilterGraph, HandlerRunsWithUnlinkedOutput) {
  Watch();
  // With the sink disconnected, the output goes nowhere, but the handler must still run.
  sink.Disconnect();
  StartWave();
  capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(GenericFilterGraph, NotStartedOrSwitchedOffPassesThroughWithoutHandler) {
  Watch();
  capture.SubmitBuffer(*Buffer());  // no start yet
  StartWave();
  // This buffer and the one sent before the start both count toward the two received, neither of
  // them handled.
  filter->SetEnabled(false);
  Ref<TALAudioBuffer> b = Buffer();
  capture.SubmitBuffer(*b);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(Bytes(*received[1]), Bytes(*b));
}

TEST_F(GenericFilterGraph, StopEmptiesQueueBeforeOnStop) {
  Watch();
  filter->SetSynchronizeType(ST::stQueue);
  std::vector<std::string> order;
  filter->OnStart = TNotifyEvent([&](TObject*) { order.push_back("start"); });
  filter->OnStop = TNotifyEvent([&](TObject*) {
    // Anything still queued would be delivered here.
    ProcessMessages();
    order.push_back("stop, handled " + std::to_string(seen.size()));
  });
  StartWave();
  for (int i = 0; i < 5; ++i) capture.SubmitBuffer(*Buffer());  // posted, not yet delivered
  // Stop arrives while five buffers are still posted; they are dropped before OnStop, so pumping
  // inside OnStop finds none and the count stays 0.
  capture.Notify(MakeRef<TOWStopOperation>().get());
  ProcessMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"start", "stop, handled 0"}));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(received.empty());
  // The sink sees only the start and the stop, and none of the five buffers.
  EXPECT_EQ(Only(log, "sink:"), (std::vector<std::string>{"sink:wave", "sink:stop"}));
  filter->OnStop = {};  // `order` goes before the filter
}

TEST_F(GenericFilterGraph, ClearQueueDropsTheWaitingBuffersOnly) {
  Watch();
  filter->SetSynchronizeType(ST::stQueue);
  StartWave();
  for (int i = 0; i < 3; ++i) capture.SubmitBuffer(*Buffer());  // posted, not yet delivered
  // This drops the three posted buffers without stopping the stream.
  filter->ClearQueue();
  ProcessMessages();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(received.empty());
  Ref<TALAudioBuffer> next = Buffer();
  capture.SubmitBuffer(*next);
  PumpUntil(1);
  ASSERT_EQ(received.size(), 1u) << "the queue goes on taking buffers";
  EXPECT_EQ(Bytes(*received[0]), Bytes(*next));
}

// A handler that produces extra output sends it before the buffer it was given.
TEST_F(GenericFilterGraph, SendDataSubmitsExtraOutputOnTheOutputPin) {
  Ref<TALAudioBuffer> extra = Buffer(7);
  // The extra buffer goes out during the handler, so it reaches the sink before the handled
  // buffer.
  Watch([&](const Ref<TALAudioBuffer>&, Ref<TALAudioBuffer>&, bool&) { filter->SendData(*extra); });
  StartWave();
  Ref<TALAudioBuffer> b = Buffer();
  capture.SubmitBuffer(*b);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(Bytes(*received[0]), Bytes(*extra));
  EXPECT_EQ(Bytes(*received[1]), Bytes(*b));
  filter->OnProcessData = {};
  filter->SendData(*extra);  // from outside a handler too
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(Bytes(*received[2]), Bytes(*extra));
  EXPECT_EQ(Only(log, "sink:").size(), 4u) << "the start and three buffers";
}

TEST_F(GenericFilterGraph, StartCommandBuildsFormatAndGoesUpWhenInputLinked) {
  struct Case {
    int bits, channels;
    double rate;
    uint16_t align;
    uint32_t mask, rateOut, bytesPerSec;
  };
  // Bytes per second are the rate times the block alignment, for example 22050 * 3 = 66150; the
  // mask is 3 for stereo, 1 for mono and 0 for 32 channels.
  const Case cases[] = {{16, 2, 44100.0, 4, 3, 44100, 176400},
                        {24, 1, 22050.5, 3, 1, 22050, 66150},  // half to even
                        {8, 32, 8000.0, 32, 0, 8000, 256000},
                        {12, 1, 8000.0, 1, 1, 8000, 8000}};  // 12 bits: one whole byte
  for (const Case& c : cases) {
    log = {};
    // With the input linked, the start goes up to the capture side, and the sink sees nothing.
    filter->SendStartCommand(c.bits, c.channels, c.rate);
    ASSERT_EQ(Only(log, "capture:"), std::vector<std::string>{"capture:wave"});
    EXPECT_TRUE(Only(log, "sink:").empty());
    // The last logged operation is the start just sent.
    auto& op = dynamic_cast<TOWStartWaveOperation&>(*log.ops.back()->Instance());
    const TALWaveFormatExtensible& f = op.WaveFormat;
    // 0xFFFE is WAVE_FORMAT_EXTENSIBLE, and 22 is that structure's extension size.
    EXPECT_EQ(f.wFormatTag, 0xFFFE);
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    EXPECT_EQ(f.wValidBitsPerSample, c.bits);
    EXPECT_EQ(f.nBlockAlign, c.align);
    EXPECT_EQ(f.nSamplesPerSec, c.rateOut);
    EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSec);
    EXPECT_EQ(f.cbSize, 22);
    EXPECT_EQ(f.dwChannelMask, c.mask);
    EXPECT_EQ(std::memcmp(f.SubFormat, kPCMSubFormat, 16), 0);
  }
}

TEST_F(GenericFilterGraph, CommandsGoUpOrDownByInputLink) {
  // Even with the input linked, stop and end-stop go up while pause and resume go down to the
  // sink.
  filter->SendStopCommand();
  filter->SendEndStopCommand();
  filter->SendPauseCommand();
  filter->SendResumeCommand();
  EXPECT_EQ(Only(log, "capture:"), (std::vector<std::string>{"capture:stop", "capture:endstop"}));
  EXPECT_EQ(Only(log, "sink:"), (std::vector<std::string>{"sink:pause", "sink:resume"}));
  // Once the input is unlinked, every command goes down to the sink instead.
  filter->InputPin()->Disconnect();
  log = {};
  filter->SendStartCommand(16, 2, 44100.0);
  filter->SendEndStopCommand();
  filter->SendStopCommand();
  EXPECT_TRUE(Only(log, "capture:").empty());
  EXPECT_EQ(Only(log, "sink:"), (std::vector<std::string>{"sink:wave", "sink:endstop", "sink:stop"}));
}

TEST(GenericFilterClass, ReadFromFormWithSynchronizeType) {
  auto form = TComponent::CreateUnowned<TComponent>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(object Form1: TComponent
  object ALGenericFilter1: TALGenericFilter
    SynchronizeType = stQueue
  end
end
)"));
  auto* g = dynamic_cast<TALGenericFilter*>(form->FindComponent("ALGenericFilter1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->SynchronizeType(), ST::stQueue);
  // A filter created in code defaults to stNone, which shows that stQueue above came from the form
  // text.
  EXPECT_EQ(TComponent::Create<TALGenericFilter>(form.get())->SynchronizeType(), ST::stNone);
}

}  // namespace
}  // namespace tavrel
