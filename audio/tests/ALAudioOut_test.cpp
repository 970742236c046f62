#include "platform/wave/wave.h"

#include "audio/ALAudioOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "audio/tests/reset_failures.h"
#include "audio/tests/wave_calls.h"
#include "framework/tests/pins_testing.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/messages.h"
#include "platform/tests/wait_until.h"
#include "platform/wave/fake_backend.h"
#include "signal/ALStreamOperations.h"
#include "signal/SLBufferStore.h"

namespace tavrel {
namespace {

using testing_pins::TClockSink;

using devicetest::CountOf;
using devicetest::Eventually;

TALWaveFormatExtensible Stereo16(uint32_t rate) {
  TALWaveFormatExtensible f{};
  f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.nChannels = 2;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = rate * 4;
  f.wBitsPerSample = 16;
  f.cbSize = 22;
  f.wValidBitsPerSample = 16;
  f.dwChannelMask = 3;
  std::memcpy(f.SubFormat, kPCMSubFormat, 16);
  return f;
}

// A source pin standing in for the filter upstream of the playback.
struct PlaybackFixture : testing::Test {
  std::shared_ptr<FakeWaveBackend> fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
  ComponentPtr<TComponent> sourceOwner = TComponent::CreateUnowned<TComponent>();
  ComponentPtr<TComponent> clockOwner = TComponent::CreateUnowned<TComponent>();
  std::unique_ptr<TALOWAudioSourcePin> source;
  ComponentPtr<TALAudioOut> out;
  std::vector<std::string> errors;
  std::vector<uint8_t> sent;  // every byte sent, in order
  uint32_t rate = 44100;
  uint64_t byteCounter = 0;
  std::atomic<int> pumps{0};  // master pumps that came back up to the source

  PlaybackFixture() {
    fake->SetDevices(WaveDirection::Out, {{"Out A", "a", 0}, {"Out B", "b", 1}});
    out = TComponent::CreateUnowned<TALAudioOut>();
    out->SetName("ALAudioOut1");
    source = std::make_unique<TALOWAudioSourcePin>(
        sourceOwner.get(), nullptr, nullptr,
        TSLOperationEvent([this](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
          if (dynamic_cast<TOWMasterPumpOperation*>(op->Instance())) ++pumps;
          return TOWNotifyResult{};
        }));
    source->Connect(out->InputPin());
  }
  ~PlaybackFixture() override {
    out.reset();
    source.reset();
  }
  void HandleErrors() {
    out->OnError = TSLErrorEvent([this](TObject*, const std::string& text, int32_t code, bool& handled) {
      errors.push_back(FormatSLError(text, code));
      handled = true;
    });
  }
  void Start(uint32_t r) {
    rate = r;
    TALWaveFormatExtensible f = Stereo16(r);
    Ref<IOWNotifyOperation> start = MakeRef<TOWStartWaveOperation>(&f, false);
    source->Notify(start.get());
  }
  void Buffer(uint32_t frames) {
    std::vector<uint8_t> data(size_t(frames) * 4);
    for (auto& b : data) b = uint8_t(byteCounter++ * 13 + 5);
    sent.insert(sent.end(), data.begin(), data.end());
    Ref<TALAudioBuffer> b = TALAudioBuffer::CreateData(data.data(), rate, 16, 2, frames);
    source->SubmitBuffer(*b);
  }
  // Master pumping on, at priority 5: the playback claims the source's
  // pump request.
  void ClaimThePump() {
    SetProp(*out->MasterPumping(), "Enabled", true);
    SetProp(*out->MasterPumping(), "Priority", int64_t(5));
    auto request = TOWPumpRequestOperation::CreateEx(sourceOwner.get(), TOWPumpType::ptHardware, TOWPumpPriority{0},
                                                     TOWDesiredRate{1.0f});
    source->Notify(request.get());
    ASSERT_EQ(request->Pump, out.get());
  }
  // A sink on the clock pin that calls AOnTick for every tick (on the wave
  // thread), connected.
  std::unique_ptr<TClockSink> ConnectClockSink(std::function<void()> AOnTick) {
    auto sink = std::make_unique<TClockSink>(
        clockOwner.get(), TOWPinDispatchEvent([onTick = std::move(AOnTick)](const TDataTypeID&, IOWNotifyOperation* op,
                                                                            TOWNotifyState, bool&) {
          if (dynamic_cast<TOWClockOperation*>(op->Instance())) onTick();
          return TOWNotifyResult{};
        }));
    EXPECT_TRUE(sink->Connect(out->ClockOutputPin()));
    return sink;
  }
  // Advances the clock until everything sent has been played.
  bool PlayOut() {
    return Eventually([&] {
      if (fake->Played().size() >= sent.size()) return true;
      fake->Advance(256);
      return false;
    });
  }
};

TEST_F(PlaybackFixture, StartOpensTheDevicePaused) {
  out->Device()->SetDeviceName("Out B");
  Start(44100);
  std::vector<WaveCall> calls;
  for (auto& c : fake->Calls())
    if (std::string(c.function).rfind("waveOutGetDevCaps", 0) != 0) calls.push_back(c);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_STREQ(calls[0].function, "waveOutOpen");
  EXPECT_EQ(calls[0].device, 1u);
  EXPECT_EQ(calls[0].flags, 0x30006u);
  EXPECT_EQ(calls[0].format.rate, 44100u);
  EXPECT_STREQ(calls[1].function, "waveOutPause");
  EXPECT_EQ(fake->OpenStreams(), 1);
  out->Close();
  EXPECT_EQ(fake->OpenStreams(), 0);
}

TEST_F(PlaybackFixture, PlaybackRestartsOnceMoreThanThePrefillIsQueued) {
  struct Case {
    uint32_t frames, rate;
    size_t restartAt;  // the buffer whose write restarts the device
  };
  // 26 x 512 = 13312 > 13230 frames; 414 x 32 = 13248 > 13230; one long buffer.
  for (const Case& c : {Case{512, 44100, 26}, Case{32, 44100, 414}, Case{13231, 44100, 1}, Case{480, 48000, 31}}) {
    SCOPED_TRACE(c.frames);
    fake->ClearCalls();
    Start(c.rate);
    size_t restartAt = 0;
    for (size_t i = 1; i <= c.restartAt + 2 && !restartAt; ++i) {
      Buffer(c.frames);
      if (CountOf(fake->Calls(), "waveOutRestart") > 0) restartAt = i;
    }
    EXPECT_EQ(restartAt, c.restartAt);
    out->Close();
    sent.clear();
  }
}

TEST_F(PlaybackFixture, EverySentByteIsPlayedInOrder) {
  Start(44100);
  for (int i = 0; i < 60; ++i) {
    Buffer(512);
    if (i > 30) fake->Advance(512);
  }
  source->Stop();
  ASSERT_TRUE(PlayOut());
  auto playedChars = fake->Played();
  std::vector<uint8_t> played(playedChars.begin(), playedChars.end());
  ASSERT_GE(played.size(), sent.size());
  auto diff = std::mismatch(sent.begin(), sent.end(), played.begin());
  EXPECT_EQ(diff.first - sent.begin(), sent.end() - sent.begin()) << played.size() << " " << sent.size();
}

TEST_F(PlaybackFixture, StreamShorterThanThePrefillPlaysAtItsStop) {
  Start(44100);
  for (int i = 0; i < 3; ++i) Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 0u);
  source->EndStop();
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  ASSERT_TRUE(PlayOut());
  auto playedChars = fake->Played();
  std::vector<uint8_t> played(playedChars.begin(), playedChars.end());
  ASSERT_GE(played.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), played.begin()));
}

TEST_F(PlaybackFixture, RateChangeWhileRunningReopensWithTheNewRate) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  // The capture stops and restarts at another rate; playback was enabled
  // throughout and is toggled as the application does.
  source->EndStop();
  out->SetEnabled(false);
  out->SetEnabled(true);
  fake->ClearCalls();
  Start(22050);
  auto formats = fake->OpenedFormats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().rate, 22050u);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutOpen"), 1u);
  // The same start again while running changes nothing.
  fake->ClearCalls();
  Start(22050);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutOpen"), 0u);
  // What follows plays unchanged (nothing of the first stream was played).
  sent.clear();
  for (int i = 0; i < 40; ++i) Buffer(256);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  auto playedChars = fake->Played();
  std::vector<uint8_t> played(playedChars.begin(), playedChars.end());
  ASSERT_GE(played.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), played.begin()));
}

TEST_F(PlaybackFixture, DisabledStartOnlyRemembersTheFormat) {
  out->SetEnabled(false);
  Start(48000);
  Buffer(512);
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_TRUE(out->WaveFormat().has_value());
  out->SetEnabled(true);
  ASSERT_EQ(fake->OpenStreams(), 1);
  EXPECT_EQ(fake->OpenedFormats().back().rate, 48000u);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutPause"), 1u);
  // A stop while disabled forgets it; enabled again with none, the device
  // still open is paused, not reopened.
  out->SetEnabled(false);
  source->Stop();
  EXPECT_FALSE(out->WaveFormat().has_value());
  fake->ClearCalls();
  out->SetEnabled(true);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutPause"), 1u);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutOpen"), 0u);
  EXPECT_EQ(fake->OpenStreams(), 1);
}

// Disabled and enabled again while a stream plays: the device reopens
// paused, what waited here goes with what the driver held, and the prefill
// is counted anew from the buffers that follow, which alone are written.
TEST_F(PlaybackFixture, EnabledAgainMidStreamPlaysOnlyWhatFollows) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  out->SetEnabled(false);
  out->SetEnabled(true);
  ASSERT_EQ(fake->OpenStreams(), 1);
  fake->ClearCalls();
  for (int i = 0; i < 25; ++i) Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 0u) << "paused until the prefill";
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 25u);
  Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  out->Close();
}

// A stream that follows a stopped one reopens the device paused as soon as
// its start arrives, buffers of the first still on the driver, and plays
// as the first did.
TEST_F(PlaybackFixture, AStartAfterAStopReopensAtOnce) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  source->EndStop();
  fake->ClearCalls();
  Start(44100);
  std::vector<std::string> calls;
  for (const WaveCall& c : fake->Calls())
    if (std::string(c.function) == "waveOutOpen" || std::string(c.function) == "waveOutPause")
      calls.push_back(c.function);
  EXPECT_EQ(calls, (std::vector<std::string>{"waveOutOpen", "waveOutPause"}));
  // The stop and start are no longer pending: once playing, buffers wait
  // here for played ones again.
  fake->ClearCalls();
  for (int i = 0; i < 30; ++i) Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 26u);
  out->Close();
}

// Open opens the device with the remembered format, running rather than
// paused; with the device open already, or no format remembered, it does
// nothing; a device that cannot open is reported.
TEST_F(PlaybackFixture, OpenUsesTheRememberedFormat) {
  HandleErrors();
  struct Case {
    const char* what;
    std::function<void()> before;
    bool opened;
    int openAfter;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a format remembered while disabled", [&] { Start(48000); }, true, 1, {}},
      {"no format remembered", [] {}, false, 0, {}},
      {"the device open already",
       [&] {
         out->SetEnabled(true);
         Start(44100);
       },
       false,
       1,
       {}},
      {"a device that cannot open",
       [&] {
         Start(22050);
         fake->FailOpen(MMSYSERR_ALLOCATED);
       },
       false,
       0,
       {"Can't open audio device. - 4 - 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Disabled, closed, nothing remembered.
    out->SetEnabled(false);
    source->Stop();
    out->Close();
    c.before();
    errors.clear();
    fake->ClearCalls();
    EXPECT_EQ(out->Open(), c.opened);
    EXPECT_EQ(errors, c.said);
    const std::vector<WaveCall> calls = fake->Calls();
    EXPECT_EQ(CountOf(calls, "waveOutOpen"), c.opened || !c.said.empty() ? 1u : 0u);
    EXPECT_EQ(CountOf(calls, "waveOutPause"), 0u) << "opened running";
    if (c.opened) {
      ASSERT_FALSE(fake->OpenedFormats().empty());
      EXPECT_EQ(fake->OpenedFormats().back().rate, 48000u);
    }
    EXPECT_EQ(fake->OpenStreams(), c.openAfter);
  }
}

// What waited here when the device closed goes to the driver as soon as
// Open opens it again, and plays in order.
TEST_F(PlaybackFixture, OpenWritesWhatWaitsHere) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  out->Close();
  fake->ClearCalls();
  ASSERT_TRUE(out->Open());
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 4u);
  ASSERT_TRUE(Eventually([&] {
    fake->Advance(512);
    return fake->Played().size() >= 4 * 2048;
  }));
  const std::vector<char> played = fake->Played();
  EXPECT_TRUE(
      std::equal(sent.end() - 4 * 2048, sent.end(), played.begin(), [](uint8_t a, char b) { return a == uint8_t(b); }));
  out->Close();
}

// Updating the input pin's agreed type, to the audio type or any other,
// leaves it on the audio type: what comes still plays.
TEST_F(PlaybackFixture, AnUpdatedInputTypeStillPlays) {
  for (const Guid& id : {IID_ALAudioBuffer, Guid{}}) {
    SCOPED_TRACE(FormatGUIDText(id));
    out->InputPin()->UpdateConnectedID(id);
    EXPECT_EQ(out->InputPin()->GetPrimaryConnectionID(), IID_ALAudioBuffer);
  }
  Start(44100);
  for (int i = 0; i < 4; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  const std::vector<char> played = fake->Played();
  EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.end()), sent);
}

TEST_F(PlaybackFixture, FailedOpenIsReportedAndLeavesNothingOpen) {
  HandleErrors();
  fake->FailOpen(MMSYSERR_ALLOCATED);
  Start(44100);
  for (int i = 0; i < 5; ++i) Buffer(512);
  EXPECT_EQ(errors, (std::vector<std::string>{"Can't open audio device. - 4 - 4"}));
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 0u);
  // Without a handler the error is raised to the sender, naming the side
  // and the device opened, and why.
  fake->FailOpen(MMSYSERR_ALLOCATED, "Device or resource busy");
  out->Device()->SetDeviceName("Out B");
  out->OnError = {};
  EXPECT_THROW(
      {
        try {
          out->SetEnabled(false);
          out->SetEnabled(true);
        } catch (const ESLException& e) {
          EXPECT_STREQ(e.what(), "output \"Out B\": Can't open audio device. - 4 - 4 (Device or resource busy)");
          throw;
        }
      },
      ESLException);
}

// Close resets the device, frees every buffer on the driver and closes
// it, each call succeeding.
TEST_F(PlaybackFixture, CloseResetsFreesEveryBufferAndCloses) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  fake->ClearCalls();
  out->Close();
  std::vector<std::string> expected(1 + 26 + 1, "waveOutUnprepareHeader");
  expected.front() = "waveOutReset";
  expected.back() = "waveOutClose";
  std::vector<std::string> calls;
  for (const WaveCall& c : fake->Calls()) {
    calls.push_back(c.function);
    EXPECT_EQ(c.result, MMSYSERR_NOERROR) << c.function;
  }
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(fake->OpenStreams(), 0);
}

// A close whose reset fails is reported; one that finds the device gone says
// the device failed.
TEST_F(PlaybackFixture, AFailedResetOnCloseIsReported) {
  HandleErrors();
  for (const devicetest::ResetFailure& c : devicetest::kResetFailures) {
    SCOPED_TRACE(c.error);
    errors.clear();
    Start(44100);
    fake->FailCall("waveOutReset", c.result);
    out->Close();
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_EQ(fake->OpenStreams(), 0);
  }
}

// The device is still open when the playback is destroyed (disabling does
// not close it): a close that fails then has no one left to take its error.
// It is said on standard error, once, naming the device, even with an
// error event set.
TEST_F(PlaybackFixture, AFailedCloseAtDestructionIsSaid) {
  const struct {
    const char* call;
    MMRESULT result;
    const char* said;
  } cases[] = {
      {"waveOutClose", MMSYSERR_ERROR, "Tavrel: output \"Out B\": Can't close audio device. - 1 - 1\n"},
      {"waveOutReset", MMSYSERR_ERROR, "Tavrel: output \"Out B\": Can't restart audio device. - 1 - 1\n"},
      {"waveOutReset", MMSYSERR_NODRIVER, "Tavrel: output \"Out B\": Audio device failed. - 6 - 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const int left = fake->OpenStreams();  // the handles whose close failed stay the fake's
    out = TComponent::CreateUnowned<TALAudioOut>();
    out->Device()->SetDeviceName("Out B");
    HandleErrors();
    source->Connect(out->InputPin());
    Start(44100);
    for (int i = 0; i < 4; ++i) Buffer(512);
    out->SetEnabled(false);
    ASSERT_EQ(fake->OpenStreams(), left + 1);
    fake->FailCall(c.call, c.result);
    testing::internal::CaptureStderr();
    out.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  EXPECT_TRUE(errors.empty());
}

// A pause or a restart the driver refuses is reported with its own text:
// at the open, when the prefill is queued, and at a flush.
TEST_F(PlaybackFixture, FailedPauseAndRestartAreReported) {
  HandleErrors();
  const struct {
    const char* what;
    std::function<void()> meet;
    const char* error;
  } cases[] = {
      {"pause at the open",
       [&] {
         fake->FailCall("waveOutPause", MMSYSERR_ERROR);
         Start(44100);
       },
       "Can't pause audio device. - 1 - 1"},
      {"restart after the prefill",
       [&] {
         Start(44100);
         fake->FailCall("waveOutRestart", MMSYSERR_ERROR);
         for (int i = 0; i < 26; ++i) Buffer(512);
       },
       "Can't restart audio device. - 1 - 1"},
      {"pause at a flush",
       [&] {
         Start(44100);
         fake->FailCall("waveOutPause", MMSYSERR_ERROR);
         out->Flush();
       },
       "Can't pause audio device. - 1 - 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    c.meet();
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    out->Close();
    EXPECT_EQ(fake->OpenStreams(), 0);
  }
}

// Disabled while buffers wait here for played ones: as the played ones come
// back, the waiting ones are dropped, never written.
TEST_F(PlaybackFixture, DisabledPlaybackWritesNoneOfWhatWaits) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  ASSERT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 26u);
  out->SetEnabled(false);
  // A header comes back once the device has taken its audio, which it
  // plays a little later.
  ASSERT_TRUE(Eventually([&] {
    fake->Advance(512);
    return CountOf(fake->Calls(), "waveOutUnprepareHeader") == 26u && fake->Played().size() >= 26 * 2048;
  }));
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 26u);
  const std::vector<char> played = fake->Played();
  EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 26 * 2048, played.begin(),
                         [](uint8_t a, char b) { return a == uint8_t(b); }));
  out->Close();
}

TEST_F(PlaybackFixture, QueueEmptyIsToldOnTheGuiThread) {
  std::thread::id where;
  int calls = 0;
  out->SetOnQueueEmpty(TNotifyEvent([&](TObject*) {
    where = std::this_thread::get_id();
    ++calls;
  }));
  Start(44100);
  for (int i = 0; i < 4; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  ASSERT_TRUE(Eventually([&] { return calls > 0; }, true));
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(PlaybackFixture, XrunAndLostDevice) {
  HandleErrors();
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  fake->InjectXrun();
  fake->Advance(2048);
  ASSERT_TRUE(Eventually([&] { return fake->Recoveries() >= 1 && !fake->Reports().empty(); }));
  ProcessMessages();
  EXPECT_TRUE(errors.empty()) << "an xrun is recovered, not an error";
  EXPECT_EQ(fake->Reports(), std::vector<std::string>{"output \"Default\": 1 underrun recovered"});
  fake->LoseDevices();
  fake->Advance(512);
  for (int i = 0; i < 5; ++i) Buffer(512);  // each refused; said once
  ASSERT_TRUE(Eventually([&] { return !errors.empty(); }, true));
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(out->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  for (int i = 0; i < 5; ++i) Buffer(512);  // dropped while disabled
  ProcessMessages();
  EXPECT_EQ(errors.size(), 1u);
}

// Lost while it plays out what it holds, with nothing more coming: still
// said once, and the component stops with its device closed.
TEST_F(PlaybackFixture, ALostDeviceIsReportedWhileItPlaysWithNoMoreAudioComing) {
  HandleErrors();
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  ASSERT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u) << "playing";
  fake->Advance(1024);
  fake->LoseDevices();
  ASSERT_TRUE(Eventually([&] { return !errors.empty(); }, true));
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(out->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(errors.size(), 1u);
  // Enabled again, a new stream plays on a new handle.
  out->SetEnabled(true);
  sent.clear();
  Start(44100);
  for (int i = 0; i < 4; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  EXPECT_EQ(errors.size(), 1u);
}

// The blocks of the process's buffer pool in use now.
int64_t PoolBlocksInUse() {
  TSLSmartBufferManager& pool = GlobalBufferManager();
  int64_t free = 0;
  for (uint32_t size : pool.ListSizes()) free += int64_t(pool.FreeBlocks(size));
  return pool.LiveBlocks() - free;
}

// An output that takes nothing while audio keeps coming holds no more than
// its bounds (the prefill waiting here, a second on the driver): the
// memory in use stays flat, the rest is dropped and said so. Once it has
// taken nothing for the bound of the backend's clock it is reported as a
// lost device, once, and everything it held is given back.
TEST_F(PlaybackFixture, AnOutputThatTakesNothingHoldsLittleAndIsReportedOnce) {
  HandleErrors();
  const int64_t before = PoolBlocksInUse();
  fake->MoveFrames(WaveDirection::Out, false);
  Start(44100);
  // A tenth of a second more than the driver's bound and the prefill, in
  // blocks of 512 frames, and what is in flight.
  const int64_t bounded = (44100 * (kWavePlaybackQueueLimit.count() + out->PrefillInterval() + 100) / 1000) / 512;
  for (int i = 0; i < 4 * bounded; ++i) Buffer(512);
  ASSERT_TRUE(Eventually([&] { return PoolBlocksInUse() - before <= bounded; }))
      << PoolBlocksInUse() - before << " blocks in use after " << 4 * bounded << " buffers";
  EXPECT_TRUE(fake->Played().empty());
  EXPECT_TRUE(out->Enabled()) << "the clock has not moved: nothing to tell yet";
  ASSERT_TRUE(Eventually([&] { return !fake->Reports().empty(); })) << "what was dropped, at once";

  fake->AdvanceTime(kWavePlaybackStallLimit);
  ASSERT_TRUE(Eventually([&] { return !errors.empty(); }, true));
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(out->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  // Said at once, and what was left when the stream ended.
  const std::vector<std::string> reports = fake->Reports();
  EXPECT_LE(reports.size(), 2u);
  size_t dropped = 0;
  for (const std::string& said : reports) {
    const std::string where = "output \"Default\": ";
    ASSERT_EQ(said.rfind(where, 0), 0u) << said;
    const size_t frames = std::stoul(said.substr(where.size()));
    EXPECT_EQ(said, where + std::to_string(frames) + " frames dropped");
    dropped += frames;
  }
  EXPECT_GT(dropped, 0u);
  EXPECT_EQ(dropped % 512, 0u) << "whole buffers";
  EXPECT_TRUE(Eventually([&] { return PoolBlocksInUse() <= before; })) << "all given back";
}

// What the wave thread's work raises (here a clock sink) does not end the
// thread unseen: it reaches OnError on the GUI thread, once, and playback
// stops cleanly.
TEST_F(PlaybackFixture, AnExceptionOnTheWaveThreadReachesOnError) {
  HandleErrors();
  auto clockSink = ConnectClockSink([] { throw std::runtime_error("clock broke"); });
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  ASSERT_TRUE(Eventually(
      [&] {
        fake->Advance(256);
        return !errors.empty();
      },
      true));
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. clock broke - 1 - 1"}));
  EXPECT_FALSE(out->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  clockSink->Disconnect();
}

// Close from this thread while the wave thread frees played buffers and
// feeds the queue. Run under the sanitizers.
TEST_F(PlaybackFixture, StartPlayCloseLoops) {
  HandleErrors();
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) {
      fake->Advance(128);
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 20; ++round) {
    Start(round % 2 ? 22050 : 44100);
    for (int i = 0; i < 40; ++i) Buffer(256);
    if (round % 3 == 0) source->Stop();
    out->Close();
    ProcessMessages();
  }
  done = true;
  clock.join();
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(PlaybackFixture, OlderPumpingPropertiesAreReadIntoMasterPumping) {
  ReadRootComponent(*out, ObjectTextToBinary(R"(object ALAudioOut1: TALAudioOut
  PumpPriority = 7
  EnableMasterPumping = True
  PreFillEnabled = False
  PrefillInterval = 200
end
)"));
  EXPECT_TRUE(out->MasterPumping()->Enabled());
  EXPECT_EQ(out->MasterPumping()->Priority(), 7);
  EXPECT_EQ(out->PrefillInterval(), 200u);
  std::vector<uint8_t> written = WriteRootComponent(*out);
  std::string text(written.begin(), written.end());
  for (const char* legacy : {"PumpPriority", "EnableMasterPumping", "PreFillEnabled"})
    EXPECT_EQ(text.find(legacy), std::string::npos) << legacy;
}

TEST_F(PlaybackFixture, PauseStopsFeedingAndResumeRestarts) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  ASSERT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  Ref<IOWNotifyOperation> pause = MakeRef<TOWSLPauseOperation>();
  source->Notify(pause.get());
  // The pause waits in the queue behind the waiting buffers: it reaches
  // the driver once a played buffer comes back.
  ASSERT_TRUE(Eventually([&] {
    fake->Advance(64);
    return CountOf(fake->Calls(), "waveOutPause") == 2;
  }));
  Ref<IOWNotifyOperation> resume = MakeRef<TOWSLResumeOperation>();
  source->Notify(resume.get());
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 2u);
  source->EndStop();
  EXPECT_TRUE(PlayOut());
}

// As the graph's pump, every buffer played while the device is paused is a
// pump owed upstream: each is sent once the device runs again.
TEST_F(PlaybackFixture, BuffersPlayedWhilePausedArePumpedAtTheResume) {
  ClaimThePump();
  Start(44100);
  for (int i = 0; i < 3; ++i) Buffer(512);
  EXPECT_EQ(pumps, 3) << "one per buffer while the prefill runs";
  out->Flush();  // the three come back, played, while the device is paused
  ASSERT_TRUE(Eventually([&] { return pumps == 6; }));
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 0u);

  Ref<IOWNotifyOperation> resume = MakeRef<TOWSLResumeOperation>();
  source->Notify(resume.get());
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  EXPECT_EQ(pumps, 9) << "the three owed";
  source->Notify(resume.get());
  EXPECT_EQ(pumps, 9) << "and only once";
  out->Close();
}

// A sink of the clock pin that restarts the stream from the wave thread (a
// stop and a start sent there): the device is reopened from the GUI thread,
// never from its own wave thread, which the close waits for, and the new
// stream plays.
TEST_F(PlaybackFixture, AStreamRestartedFromTheWaveThreadReopensOnTheGuiThread) {
  HandleErrors();
  std::atomic<int> ticks{0};
  auto clockSink = ConnectClockSink([&] {
    if (++ticks > 1) return;
    source->EndStop();
    Start(44100);
  });
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  ASSERT_TRUE(Eventually(
      [&] {
        fake->Advance(256);
        return CountOf(fake->Calls(), "waveOutOpen") == 2u;
      },
      true));
  clockSink->Disconnect();
  sent.clear();
  for (int i = 0; i < 30; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  EXPECT_TRUE(errors.empty());
  out->Close();
}

// A start the wave thread handed to the GUI thread, which finds playback
// disabled by the time it runs: a disabled component opens no device (the
// one it has stays open, as disabling leaves it).
TEST_F(PlaybackFixture, AStartHandedOverOpensNothingOnceDisabled) {
  HandleErrors();
  std::atomic<bool> ticked{false}, handedOver{false};
  auto clockSink = ConnectClockSink([&] {
    if (ticked.exchange(true)) return;
    source->EndStop();
    Start(44100);  // met on the wave thread: waits for the GUI thread
    handedOver = true;
  });
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  // No messages pumped meanwhile: the reopen waits for this thread.
  ASSERT_TRUE(Eventually([&] {
    if (handedOver) return true;
    fake->Advance(256);
    return false;
  }));
  out->SetEnabled(false);
  fake->ClearCalls();
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutOpen"), 0u);
  EXPECT_EQ(fake->OpenStreams(), 1);
  EXPECT_TRUE(errors.empty());
  clockSink->Disconnect();
  out->Close();
}

TEST_F(PlaybackFixture, ClockTicksOncePerPlayedBuffer) {
  std::atomic<int> ticks{0};
  auto clockSink = ConnectClockSink([&] { ++ticks; });
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  EXPECT_TRUE(Eventually([&] { return ticks.load() == 30; }));
  out->Close();
  clockSink->Disconnect();
}

TEST_F(PlaybackFixture, PumpRequestIsClaimedOnlyWhenMasterPumpingAllowsIt) {
  struct Case {
    bool enabled;
    int32_t priority;
    TOWPumpType type;
    int32_t requestPriority;
    bool failProbe;
    bool claimed;
  };
  const Case cases[] = {
      {false, 5, TOWPumpType::ptHardware, 0, false, false}, {true, 5, TOWPumpType::ptHardware, 0, false, true},
      {true, 5, TOWPumpType::ptHardware, 5, false, false},  {true, 5, TOWPumpType::ptSlave, 9, false, true},
      {true, 5, TOWPumpType::ptHardware, 0, true, false},
  };
  for (const Case& c : cases) {
    SetProp(*out->MasterPumping(), "Enabled", c.enabled);
    SetProp(*out->MasterPumping(), "Priority", int64_t(c.priority));
    if (c.failProbe) fake->FailOpen(MMSYSERR_ALLOCATED);
    fake->ClearCalls();
    auto request = TOWPumpRequestOperation::CreateEx(sourceOwner.get(), c.type, TOWPumpPriority{c.requestPriority},
                                                     TOWDesiredRate{1.0f});
    source->Notify(request.get());
    EXPECT_EQ(request->Pump == out.get(), c.claimed);
    if (c.claimed) {
      EXPECT_EQ(request->PumpPriority, c.priority);
      EXPECT_EQ(request->PumpType, TOWPumpType::ptHardware);
    }
    EXPECT_EQ(fake->OpenStreams(), 0);  // the probe never stays open
    // The probe: mono, 11025 per second, 16 bits, on the chosen device.
    for (const WaveCall& call : fake->Calls()) {
      if (std::string(call.function) != "waveOutOpen") continue;
      EXPECT_EQ(call.device, WAVE_MAPPER);
      EXPECT_EQ(call.flags, 0x30002u);
      EXPECT_EQ(call.format.rate, 11025u);
      EXPECT_EQ(call.format.channels, 1);
      EXPECT_EQ(call.format.containerBits, 16);
      EXPECT_EQ(call.format.validBits, 16);
    }
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A resume restarts only a paused device of an enabled component: one
// opened playing and never paused, one playing past its prefill, or one
// paused in its prefill and then disabled, is left alone.
TEST_F(PlaybackFixture, AResumeRestartsOnlyAPausedDevice) {
  struct Case {
    const char* what;
    std::function<void()> play;
  };
  const Case cases[] = {
      // First: a component no start has reached yet.
      {"opened playing, never paused",
       [&] {
         out->SetWaveFormat(Stereo16(44100));
         ASSERT_TRUE(out->Open());
       }},
      {"playing past the prefill",
       [&] {
         Start(44100);
         for (int i = 0; i < 30; ++i) Buffer(512);
         ASSERT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
       }},
      {"paused in the prefill, then disabled",
       [&] {
         Start(44100);
         for (int i = 0; i < 3; ++i) Buffer(512);
         out->SetEnabled(false);
         ASSERT_EQ(fake->OpenStreams(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake->ClearCalls();
    c.play();
    const size_t restarts = CountOf(fake->Calls(), "waveOutRestart");
    Ref<IOWNotifyOperation> resume = MakeRef<TOWSLResumeOperation>();
    source->Notify(resume.get());
    EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), restarts);
    out->Close();
  }
}

// A resume met while the prefill runs plays at once, and until the prefill
// is queued every buffer goes to the driver as it comes, none waiting here
// for a played one.
TEST_F(PlaybackFixture, AResumeDuringThePrefillPlaysAndWritesBuffersAsTheyCome) {
  Start(44100);
  for (int i = 0; i < 3; ++i) Buffer(512);
  Ref<IOWNotifyOperation> resume = MakeRef<TOWSLResumeOperation>();
  source->Notify(resume.get());
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  for (int i = 0; i < 10; ++i) Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 13u);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  const std::vector<char> playedChars = fake->Played();
  const std::vector<uint8_t> played(playedChars.begin(), playedChars.end());
  ASSERT_GE(played.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), played.begin()));
}

// What waited here when the device failed goes with it: enabled again, the
// device plays only the stream that comes after.
TEST_F(PlaybackFixture, WhatWaitedForAFailedDeviceIsNotPlayedAfterIt) {
  HandleErrors();
  Start(44100);
  // Beyond the prefill, with nothing played: the last ones wait here.
  for (int i = 0; i < 30; ++i) Buffer(512);
  // As the capture thread meets it, where raising would reach nobody.
  std::thread([&] { out->DoError("Audio device failed.", MMSYSERR_NODRIVER); }).join();
  ASSERT_TRUE(Eventually([&] { return !errors.empty(); }, true));
  ASSERT_FALSE(out->Enabled());

  const size_t before = fake->Played().size();
  out->SetEnabled(true);
  sent.clear();
  ++byteCounter;  // buffers of whole 256-byte periods repeat: set the new stream's bytes apart
  Start(44100);
  for (int i = 0; i < 4; ++i) Buffer(512);
  source->EndStop();
  ASSERT_TRUE(Eventually([&] {
    if (fake->Played().size() >= before + sent.size()) return true;
    fake->Advance(256);
    return false;
  }));
  const std::vector<char> played = fake->Played();
  EXPECT_EQ(std::vector<uint8_t>(played.begin() + ptrdiff_t(before), played.begin() + ptrdiff_t(before + sent.size())),
            sent);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A value arriving on the enable pin switches playback as the setter does:
// disabled, a start only remembers its format; enabled again, the device
// opens paused with it. The setter's value shows on the pin.
TEST_F(PlaybackFixture, TheEnablePinSwitchesPlaybackAndShowsEnabled) {
  const auto arrive = [&](bool v) {
    out->EnablePin()->DispatchData(IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(v).get(), {});
  };
  arrive(false);
  EXPECT_FALSE(out->Enabled());
  Start(48000);
  EXPECT_EQ(fake->OpenStreams(), 0);
  arrive(true);
  EXPECT_TRUE(out->Enabled());
  ASSERT_EQ(fake->OpenStreams(), 1);
  EXPECT_EQ(fake->OpenedFormats().back().rate, 48000u);
  out->SetEnabled(false);
  EXPECT_FALSE(out->EnablePin()->Value());
  out->SetEnabled(true);
  EXPECT_TRUE(out->EnablePin()->Value());
  out->Close();
}

// Flush drops what waits here and what the driver holds and pauses the
// device; the stream then counts its prefill anew and plays only what
// comes after.
TEST_F(PlaybackFixture, FlushDropsEverythingQueuedAndPrefillsAgain) {
  Start(44100);
  for (int i = 0; i < 30; ++i) Buffer(512);  // 26 on the driver, 4 waiting here
  ASSERT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  ASSERT_EQ(CountOf(fake->Calls(), "waveOutWrite"), 26u);
  fake->ClearCalls();
  out->Flush();
  // The reset hands the 26 headers back, and the wave thread frees them
  // once Flush lets go of the device-state lock: after the pause.
  ASSERT_TRUE(Eventually([&] { return CountOf(fake->Calls(), "waveOutUnprepareHeader") == 26u; }));
  std::vector<std::string> calls;
  for (const WaveCall& c : fake->Calls()) calls.push_back(c.function);
  std::vector<std::string> expected(2 + 26, "waveOutUnprepareHeader");
  expected[0] = "waveOutReset";
  expected[1] = "waveOutPause";
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(fake->Played().empty());

  sent.clear();
  for (int i = 0; i < 25; ++i) Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 0u) << "paused until the prefill";
  Buffer(512);
  EXPECT_EQ(CountOf(fake->Calls(), "waveOutRestart"), 1u);
  source->EndStop();
  ASSERT_TRUE(PlayOut());
  const std::vector<char> played = fake->Played();
  ASSERT_GE(played.size(), sent.size());
  EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + ptrdiff_t(sent.size())), sent);
}

// Closed, the component is no longer the graph's pump: a stream played
// after it pumps only while its prefill runs, none per played buffer.
TEST_F(PlaybackFixture, AClosedDeviceIsNoLongerThePump) {
  ClaimThePump();
  int emptied = 0;
  out->SetOnQueueEmpty(TNotifyEvent([&](TObject*) { ++emptied; }));
  // One stream of 30 buffers, played out: a pump for each of the 25 written
  // while the prefill is still short (the 26th fills it), and for each
  // played buffer while it is the pump.
  const auto stream = [&] {
    Start(44100);
    for (int i = 0; i < 30; ++i) Buffer(512);
    source->EndStop();
    const int before = emptied;
    return Eventually(
        [&] {
          fake->Advance(512);
          return emptied > before;
        },
        true);
  };
  ASSERT_TRUE(stream());
  EXPECT_EQ(pumps, 25 + 30);
  out->Close();
  pumps = 0;
  ASSERT_TRUE(stream());
  EXPECT_EQ(pumps, 25) << "no pump per played buffer";
  out->Close();
}

}  // namespace
}  // namespace tavrel
