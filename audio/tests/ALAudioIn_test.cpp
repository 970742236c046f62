#include "platform/wave/wave.h"

#include "audio/ALAudioIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "audio/tests/reset_failures.h"
#include "audio/tests/sink_log.h"
#include "audio/tests/wave_calls.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/messages.h"
#include "platform/tests/thread_state.h"
#include "platform/tests/wait_until.h"
#include "platform/wave/fake_backend.h"
#include "signal/ALStreamOperations.h"

namespace tavrel {
namespace {

std::vector<std::string> Functions(const std::vector<WaveCall>& calls) {
  std::vector<std::string> out;
  for (auto& c : calls) out.push_back(c.function);
  return out;
}

using devicetest::CountOf;
using devicetest::Eventually;

struct CaptureFixture : testing::Test {
  std::shared_ptr<FakeWaveBackend> fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
  SinkLog log;
  ComponentPtr<TComponent> sinkOwner = TComponent::CreateUnowned<TComponent>();
  ComponentPtr<TALAudioIn> in;
  std::unique_ptr<TALOWAudioSinkPin> sink;
  std::vector<std::string> errors;

  CaptureFixture() {
    fake->SetDevices(WaveDirection::In, {{"Mic A", "a", 0}, {"Mic B", "b", 1}, {"Line C", "c", 2}});
    in = TComponent::CreateUnowned<TALAudioIn>();
    in->SetName("ALAudioIn1");
    in->AudioFormat()->SetSampleRate(44100);
    in->AudioFormat()->SetBufferSize(512);
    sink = std::make_unique<TALOWAudioSinkPin>(sinkOwner.get(), nullptr, log.Event());
    in->OutputPin()->Connect(sink.get());
  }
  ~CaptureFixture() override {
    in.reset();
    sink.reset();
  }
  void HandleErrors() {
    in->OnError = TSLErrorEvent([this](TObject*, const std::string& text, int32_t code, bool& handled) {
      errors.push_back(FormatSLError(text, code));
      handled = true;
    });
  }
  // The stream the last start started.
  HWAVEIN StartedStream() {
    uint64_t h = 0;
    for (auto& c : fake->Calls())
      if (std::string(c.function) == "waveInStart") h = c.handle;
    return HWAVEIN{h};
  }
  std::vector<uint8_t> Expected(uint64_t firstByte, size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = FakeWaveBackend::CaptureByte(firstByte + i);
    return v;
  }
};

TEST_F(CaptureFixture, ComponentMadeInCodeStaysStopped) {
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_TRUE(fake->Calls().empty());
}

TEST_F(CaptureFixture, StartOpensTheDeviceAndQueuesFortyBuffers) {
  struct Case {
    const char* name;
    uint32_t device, flags;
  };
  for (const Case& c : {Case{"Default", WAVE_MAPPER, 0x30002u}, Case{"Line C", 2, 0x30006u}}) {
    SCOPED_TRACE(c.name);
    fake->ClearCalls();
    in->Device()->SetDeviceName(c.name);
    in->SetEnabled(true);
    auto calls = fake->Calls();
    std::vector<WaveCall> opens, adds;
    for (auto& call : calls) {
      if (std::string(call.function) == "waveInOpen") opens.push_back(call);
      if (std::string(call.function) == "waveInAddBuffer") adds.push_back(call);
    }
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].device, c.device);
    EXPECT_EQ(opens[0].flags, c.flags);
    EXPECT_EQ(opens[0].format.rate, 44100u);
    EXPECT_EQ(opens[0].format.channels, 2);
    EXPECT_EQ(CountOf(calls, "waveInStart"), 1u);
    EXPECT_EQ(CountOf(calls, "waveInPrepareHeader"), 40u);
    ASSERT_EQ(adds.size(), 40u);
    for (auto& a : adds) {
      EXPECT_EQ(a.header->dwBufferLength, 2048u);
      EXPECT_EQ(a.result, MMSYSERR_NOERROR);
      EXPECT_TRUE(a.headerFlags & WHDR_INQUEUE);
    }
    // The format went downstream before any buffer.
    ASSERT_GE(log.kinds.size(), 2u) << testing::PrintToString(log.kinds);
    EXPECT_EQ(log.kinds[0], "pumprequest");
    EXPECT_EQ(log.kinds[1], "wave");
    EXPECT_EQ(log.formats.back().nSamplesPerSec, 44100u);
    EXPECT_EQ(log.paused.back(), false);
    in->Start();  // running: nothing more
    in->SetEnabled(true);
    EXPECT_EQ(CountOf(fake->Calls(), "waveInOpen"), 1u);
    in->SetEnabled(false);
    EXPECT_EQ(fake->OpenStreams(), 0);
    log.kinds.clear();
  }
}

TEST_F(CaptureFixture, FilledBuffersGoDownInFillOrderAndAreReplaced) {
  in->SetEnabled(true);
  fake->ClearCalls();
  constexpr int kBuffers = 100;  // more than the 40 in flight
  for (int i = 0; i < kBuffers; ++i) {
    fake->Advance(512);
    ASSERT_TRUE(log.WaitBuffers(size_t(i + 1)));
  }
  for (int i = 0; i < kBuffers; ++i) EXPECT_EQ(log.buffers[i], Expected(uint64_t(i) * 2048, 2048)) << i;
  // The last replacement follows the last delivery.
  ASSERT_TRUE(Eventually([&] { return CountOf(fake->Calls(), "waveInAddBuffer") == size_t(kBuffers); }));
  auto calls = fake->Calls();
  EXPECT_EQ(CountOf(calls, "waveInAddBuffer"), size_t(kBuffers));
  EXPECT_EQ(CountOf(calls, "waveInUnprepareHeader"), size_t(kBuffers));
  // Every filled buffer is replaced before the next is handled: 40 stay queued.
  int queued = 40;
  for (auto& c : calls) {
    std::string f = c.function;
    if (f == "waveInUnprepareHeader") --queued;
    if (f == "waveInAddBuffer") ++queued;
    EXPECT_GE(queued, 39);
  }
  EXPECT_EQ(queued, 40);
}

TEST_F(CaptureFixture, StopResetsFreesClosesAndSendsAnEndStop) {
  in->SetEnabled(true);
  fake->Advance(512 * 3);
  ASSERT_TRUE(log.WaitBuffers(3));
  ASSERT_TRUE(Eventually([&] { return CountOf(fake->Calls(), "waveInAddBuffer") == 43; }));
  fake->ClearCalls();
  in->SetEnabled(false);
  std::vector<std::string> expected(1 + 40 + 2, "waveInUnprepareHeader");
  expected.front() = "waveInReset";
  expected.end()[-2] = "waveInReset";
  expected.back() = "waveInClose";
  EXPECT_EQ(Functions(fake->Calls()), expected);
  for (auto& c : fake->Calls()) EXPECT_EQ(c.result, MMSYSERR_NOERROR) << c.function;
  EXPECT_EQ(log.kinds.back(), "endstop");
  EXPECT_EQ(fake->OpenStreams(), 0);
  fake->ClearCalls();
  const std::vector<std::string> before = log.Kinds();
  in->Stop();  // stopped: nothing
  EXPECT_TRUE(fake->Calls().empty());
  EXPECT_EQ(log.Kinds(), before) << "no second end-stop";
}

// Start runs a stopped capture as Enabled does, but leaves the enable pin
// alone; Stop stops what Start started.
TEST_F(CaptureFixture, StartAndStopRunCaptureWithoutTheEnablePin) {
  in->Start();
  EXPECT_TRUE(in->Enabled());
  EXPECT_FALSE(in->EnablePin()->Value());
  EXPECT_EQ(fake->OpenStreams(), 1);
  EXPECT_EQ(CountOf(fake->Calls(), "waveInAddBuffer"), 40u);
  in->Start();
  EXPECT_EQ(CountOf(fake->Calls(), "waveInOpen"), 1u) << "running: nothing more";
  in->Stop();
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_EQ(log.Kinds().back(), "endstop");
}

// A value arriving on the enable pin switches capture as the setter does;
// the setter's value shows on the pin.
TEST_F(CaptureFixture, TheEnablePinSwitchesCaptureAndShowsEnabled) {
  const auto arrive = [&](bool v) {
    in->EnablePin()->DispatchData(IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(v).get(), {});
  };
  arrive(true);
  EXPECT_TRUE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 1);
  arrive(false);
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  in->SetEnabled(true);
  EXPECT_TRUE(in->EnablePin()->Value());
  in->SetEnabled(false);
  EXPECT_FALSE(in->EnablePin()->Value());
}

// Destroying a running capture stops it as Stop does: the device closed
// and an end-stop sent downstream.
TEST_F(CaptureFixture, DestroyingARunningCaptureStopsIt) {
  in->SetEnabled(true);
  in.reset();
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_EQ(log.Kinds().back(), "endstop");
}

// A stop that fails while the capture is destroyed has no one left to take
// its error: it is said on standard error, once, naming the device. So is
// the close of a device a start from downstream opened without running it.
TEST_F(CaptureFixture, AFailedStopAtDestructionIsSaid) {
  const TALWaveFormatExtensible format = DefaultWaveFormat();
  const std::function<void()> running = [&] { in->SetEnabled(true); };
  const std::function<void()> openedFromDownstream = [&] {
    sink->Notify(MakeRef<TOWStartWaveOperation>(&format, false).get());
  };
  const struct {
    const std::function<void()>& open;
    const char* call;
    MMRESULT result;
    const char* said;
  } cases[] = {
      {running, "waveInReset", MMSYSERR_ERROR, "Tavrel: input \"Mic B\": Can't restart audio device. - 1 - 1\n"},
      {running, "waveInReset", MMSYSERR_NODRIVER, "Tavrel: input \"Mic B\": Audio device failed. - 6 - 6\n"},
      {running, "waveInClose", MMSYSERR_ERROR, "Tavrel: input \"Mic B\": Can't close audio device. - 1 - 1\n"},
      {openedFromDownstream, "waveInClose", MMSYSERR_ERROR,
       "Tavrel: input \"Mic B\": Can't close audio device. - 1 - 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    in = TComponent::CreateUnowned<TALAudioIn>();
    in->Device()->SetDeviceName("Mic B");
    in->OutputPin()->Connect(sink.get());
    const int open = fake->OpenStreams();
    c.open();
    ASSERT_EQ(fake->OpenStreams(), open + 1);
    fake->FailCall(c.call, c.result);
    testing::internal::CaptureStderr();
    in.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
}

// The pump request carries this component, the hardware pump type, its
// PumpPriority and a rate of 1. Unclaimed, capture is the pump and queues
// its 40 buffers; claimed by a sink, the device is opened and started with
// none queued, so nothing is recorded into the graph.
TEST_F(CaptureFixture, ThePumpRequestCarriesThePriorityAndASinkMayClaimThePump) {
  struct Request {
    TObject* pump;
    TOWPumpType type;
    int32_t priority;
    float rate;
  };
  std::vector<Request> requests;
  bool claim = false;
  ComponentPtr<TComponent> claimer = TComponent::CreateUnowned<TComponent>();
  TALOWAudioSinkPin claiming(
      claimer.get(), nullptr,
      TSLOperationEvent([&](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        if (auto* r = dynamic_cast<TOWPumpRequestOperation*>(op->Instance())) {
          requests.push_back({r->Pump, r->PumpType, r->PumpPriority, r->DesiredRate});
          if (claim) r->Pump = claimer.get();
        }
        return TOWNotifyResult{};
      }));
  in->OutputPin()->Connect(&claiming);
  const struct {
    int32_t priority;
    bool claimed;
    size_t queued;
  } cases[] = {{0, false, 40}, {7, false, 40}, {-3, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.priority << (c.claimed ? " claimed" : ""));
    in->SetPumpPriority(c.priority);
    claim = c.claimed;
    requests.clear();
    fake->ClearCalls();
    in->SetEnabled(true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].pump, static_cast<TObject*>(in.get())) << "as sent";
    EXPECT_EQ(requests[0].type, TOWPumpType::ptHardware);
    EXPECT_EQ(requests[0].priority, c.priority);
    EXPECT_EQ(requests[0].rate, 1.0f);
    EXPECT_TRUE(in->Enabled());
    EXPECT_EQ(CountOf(fake->Calls(), "waveInOpen"), 1u);
    EXPECT_EQ(CountOf(fake->Calls(), "waveInStart"), 1u);
    EXPECT_EQ(CountOf(fake->Calls(), "waveInAddBuffer"), c.queued);
    in->SetEnabled(false);
  }
  in->OutputPin()->DisconnectFrom(&claiming);
}

// What a sink sends up the output pin: a start opens the device with its
// format and goes down to every sink; a stop stops the capture and goes
// down after its end-stop; a master pump is swallowed; anything else goes
// down as it came.
TEST_F(CaptureFixture, OperationsFromDownstreamAreHandledAndPassedOn) {
  TALWaveFormatExtensible mono = DefaultWaveFormat();
  mono.nChannels = 1;
  mono.nSamplesPerSec = 22050;
  mono.nBlockAlign = 2;
  mono.nAvgBytesPerSec = 44100;
  mono.dwChannelMask = 4;
  struct Case {
    const char* what;
    bool running;  // before
    std::function<void()> sendUp;
    std::vector<std::string> down;
    bool runningAfter;
    int openAfter;
  };
  const Case cases[] = {
      {"a start", false, [&] { sink->Notify(MakeRef<TOWStartWaveOperation>(&mono, false).get()); }, {"wave"}, false, 1},
      {"a stop", true, [&] { sink->Notify(MakeRef<TOWStopOperation>().get()); }, {"endstop", "stop"}, false, 0},
      {"a master pump", true, [&] { sink->MasterPump(sinkOwner.get()); }, {}, true, 1},
      {"a pump request",
       true,
       [&] {
         sink->Notify(TOWPumpRequestOperation::CreateEx(sinkOwner.get(), TOWPumpType::ptMaster, TOWPumpPriority{1},
                                                        TOWDesiredRate{1.0f})
                          .get());
       },
       {"pumprequest"},
       true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    in->SetEnabled(c.running);
    log.Clear();
    fake->ClearCalls();
    c.sendUp();
    EXPECT_EQ(log.Kinds(), c.down);
    EXPECT_EQ(in->Enabled(), c.runningAfter);
    EXPECT_EQ(fake->OpenStreams(), c.openAfter);
    in->SetEnabled(false);
  }
  // The start opened the device with the format it carried.
  const std::vector<WavePcmFormat> opened = fake->OpenedFormats();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front().rate, 22050u);
  EXPECT_EQ(opened.front().channels, 1u);
}

// Renegotiating the output pin's links, to the audio type or any other,
// keeps the sink on the audio type: what is recorded still reaches it.
TEST_F(CaptureFixture, RenegotiatedLinksStillCarryTheAudio) {
  in->SetEnabled(true);
  size_t delivered = 0;
  for (const Guid& id : {IID_ALAudioBuffer, Guid{}}) {
    SCOPED_TRACE(FormatGUIDText(id));
    in->OutputPin()->RenegotiateLinks(id);
    EXPECT_EQ(sink->GetPrimaryConnectionID(), IID_ALAudioBuffer);
    fake->Advance(512);
    ASSERT_TRUE(log.WaitBuffers(++delivered));
    EXPECT_EQ(log.Buffers().back(), Expected(uint64_t(delivered - 1) * 2048, 2048));
  }
}

// Unhandled, a failed open says which side failed, on which device (the
// one the start chose) and why, around the text and codes.
TEST_F(CaptureFixture, FailedOpenReportsOnceAndLeavesNothingOpen) {
  struct Case {
    const char* device;
    const char* reason;
    const char* message;
  };
  const Case cases[] = {
      {"Default", "No such file or directory",
       "input \"Default\": Can't open audio device. - 2 - 2 (No such file or directory)"},
      {"Line C", "", "input \"Line C\": Can't open audio device. - 2 - 2"},
      {"Mic Z", "Device or resource busy",  // not there: the mapper opens
       "input \"Default\": Can't open audio device. - 2 - 2 (Device or resource busy)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    in->Device()->SetDeviceName(c.device);
    fake->FailOpen(MMSYSERR_BADDEVICEID, c.reason);
    try {
      in->SetEnabled(true);
      ADD_FAILURE() << "started";
    } catch (const ESLException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(in->Enabled());
    EXPECT_EQ(CountOf(fake->Calls(), "waveInAddBuffer"), 0u);
  }
  in->Device()->SetDeviceName("Default");

  HandleErrors();
  fake->FailOpen(MMSYSERR_ALLOCATED);
  in->SetEnabled(true);
  EXPECT_EQ(errors, (std::vector<std::string>{"Can't open audio device. - 4 - 4"}));
  EXPECT_EQ(fake->OpenStreams(), 0);
  // The next start opens normally.
  in->SetEnabled(false);
  in->SetEnabled(true);
  EXPECT_EQ(fake->OpenStreams(), 1);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CaptureFixture, FailedStartClosesTheDevice) {
  HandleErrors();
  fake->FailCall("waveInStart", MMSYSERR_ERROR);
  in->SetEnabled(true);
  EXPECT_EQ(errors, (std::vector<std::string>{"Can't start audio device. - 1 - 1"}));
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_EQ(CountOf(fake->Calls(), "waveInAddBuffer"), 0u);
}

// A reset that finds the device gone says the device failed; the stop's
// second reset is said as its first is.
TEST_F(CaptureFixture, FailedResetStillFreesAndCloses) {
  HandleErrors();
  for (const bool second : {false, true}) {
    for (const devicetest::ResetFailure& c : devicetest::kResetFailures) {
      SCOPED_TRACE(testing::Message() << c.error << (second ? " (second reset)" : " (first reset)"));
      errors.clear();
      fake->ClearCalls();
      in->SetEnabled(true);
      if (second) fake->FailCall("waveInReset", MMSYSERR_NOERROR);  // the first passes
      fake->FailCall("waveInReset", c.result);
      in->SetEnabled(false);
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(CountOf(fake->Calls(), "waveInClose"), 1u);
      EXPECT_EQ(CountOf(fake->Calls(), "waveInUnprepareHeader"), 40u);
      EXPECT_EQ(fake->OpenStreams(), 0);
    }
  }
}

// An xrun is no error: the capture runs on, and the layer says it.
TEST_F(CaptureFixture, XrunIsRecoveredAndSaidButNoError) {
  HandleErrors();
  in->SetEnabled(true);
  fake->Advance(512);
  ASSERT_TRUE(log.WaitBuffers(1));
  fake->InjectXrun();
  fake->Advance(512 * 2);
  ASSERT_TRUE(log.WaitBuffers(2));
  EXPECT_GE(fake->Recoveries(), 1);
  ProcessMessages();
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(in->Enabled());
  EXPECT_TRUE(Eventually([&] { return !fake->Reports().empty(); }));
  EXPECT_EQ(fake->Reports(), std::vector<std::string>{"input \"Default\": 1 overrun recovered"});
}

// The device goes away while capture runs: the queued buffers come back,
// one part filled and the rest empty. Only the recorded frames go down
// (nothing of what the pool held before), the loss is reported once while
// capture runs, and capture stops with nothing left open.
TEST_F(CaptureFixture, ALostDeviceIsReportedOnceWhileRunningAndOnlyRecordedFramesGoDown) {
  HandleErrors();
  in->SetEnabled(true);
  fake->Advance(512);
  ASSERT_TRUE(log.WaitBuffers(1));
  const uint64_t transfers = fake->Transfers();
  fake->Advance(128);  // two periods into the second buffer
  ASSERT_TRUE(Eventually([&] { return fake->Transfers() >= transfers + 2; }));
  fake->LoseDevices();
  ASSERT_TRUE(Eventually([&] {
    ProcessMessages();  // the report comes on the GUI thread
    return !errors.empty();
  }));
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(in->Enabled());
  EXPECT_FALSE(in->EnablePin()->Value());
  EXPECT_EQ(fake->OpenStreams(), 0);
  {
    std::lock_guard lock(log.mutex);
    // The part-filled buffer may come back after an empty one, whose refused
    // replacement already stopped capture: then it is dropped with the rest.
    ASSERT_GE(log.buffers.size(), 1u);
    ASSERT_LE(log.buffers.size(), 2u) << "the 39 empty buffers never go down";
    EXPECT_EQ(log.buffers[0], Expected(0, 2048));
    if (log.buffers.size() == 2) {
      EXPECT_EQ(log.buffers[1], Expected(2048, 128 * 4)) << "only the recorded frames";
    }
    EXPECT_EQ(log.kinds.back(), "endstop");
  }

  // Once: the stop ended it all.
  for (int i = 0; i < 5; ++i) {
    fake->Advance(512);
    ProcessMessages();
  }
  in->SetEnabled(false);
  EXPECT_EQ(errors.size(), 1u);
  // A start finds the device again.
  const size_t before = log.BufferCount();
  in->SetEnabled(true);
  fake->Advance(512);
  ASSERT_TRUE(log.WaitBuffers(before + 1));
  in->SetEnabled(false);
  EXPECT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
}

// A failure the wave thread meets counts only against the stream it met it
// on: one met on a stream a stop has closed is not charged to the stream a
// later start opened, which goes on; one met on the open stream stops it.
TEST_F(CaptureFixture, AWaveThreadFailureCountsOnlyAgainstItsOwnStream) {
  HandleErrors();
  in->SetEnabled(true);
  const HWAVEIN first = StartedStream();
  in->SetEnabled(false);
  in->SetEnabled(true);
  const HWAVEIN second = StartedStream();
  ASSERT_NE(first, second);
  const auto failFromWaveThread = [&](HWAVEIN stream) {
    std::thread([&] { in->DeviceFailure("Audio device failed.", MMSYSERR_NODRIVER, stream); }).join();
    for (int i = 0; i < 5; ++i) ProcessMessages();
  };

  failFromWaveThread(first);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_TRUE(in->Enabled());
  fake->Advance(512);
  ASSERT_TRUE(log.WaitBuffers(1)) << "the new stream runs on";

  failFromWaveThread(second);
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
}

// Failures met on the wave thread before the GUI thread has handled the
// first: the first is the one said, once, and a stop that reported it
// leaves the late hand-over nothing to stop, not even the next run.
TEST_F(CaptureFixture, AHandedOverFailureIsTheFirstMetAndStopsOnlyItsOwnRun) {
  HandleErrors();
  const auto failFromWaveThread = [&](const char* text, MMRESULT code) {
    const HWAVEIN stream = StartedStream();
    std::thread([&] { in->DeviceFailure(text, code, stream); }).join();
  };

  in->SetEnabled(true);
  failFromWaveThread("Audio device failed.", MMSYSERR_NODRIVER);
  failFromWaveThread("Unexpected device error.", MMSYSERR_ERROR);
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  EXPECT_FALSE(in->Enabled());

  errors.clear();
  in->SetEnabled(true);
  failFromWaveThread("Audio device failed.", MMSYSERR_NODRIVER);
  in->SetEnabled(false);  // its close takes the failure and says it
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 6 - 6"}));
  in->SetEnabled(true);
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_TRUE(in->Enabled()) << "the late hand-over stopped the next run";
  EXPECT_EQ(errors.size(), 1u);
  fake->Advance(512);
  EXPECT_TRUE(log.WaitBuffers(1));
}

// When the user stops first, the stop reports the loss, and only once.
TEST_F(CaptureFixture, ALostDeviceStoppedBeforeItsReportArrivesIsReportedOnce) {
  HandleErrors();
  in->SetEnabled(true);
  fake->LoseDevices();
  fake->Advance(64);
  ASSERT_TRUE(Eventually([&] {
    for (auto& c : fake->Calls())
      if (std::string(c.function) == "waveInAddBuffer" && c.result == MMSYSERR_NODRIVER) return true;
    return false;
  }));
  // The wave thread may still be between the refused call and its report:
  // the stop then meets the loss itself (its reset finds the device gone),
  // and the late report is dropped. Either way the loss is said once, as a
  // device that failed.
  in->SetEnabled(false);
  EXPECT_EQ(fake->OpenStreams(), 0);
  ASSERT_TRUE(Eventually([&] {
    ProcessMessages();
    return !errors.empty();
  }));
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(errors, std::vector<std::string>{"Audio device failed. - 6 - 6"});
}

// A capture that stays open and records nothing is reported as a lost
// device once the bound has passed on the backend's clock: capture stops,
// nothing stays open, and the message says why.
TEST_F(CaptureFixture, ACaptureThatRecordsNothingIsReportedLikeALostDevice) {
  std::vector<std::string> messages;
  in->OnError = TSLErrorEvent([&](TObject*, const std::string& text, int32_t code, bool& handled) {
    errors.push_back(FormatSLError(text, code));
    handled = false;  // raised: the message a user reads
  });
  in->SetEnabled(true);
  fake->Advance(512);
  ASSERT_TRUE(log.WaitBuffers(1));
  ASSERT_TRUE(Eventually([&] { return fake->TransfersWaiting() == 1; }));
  fake->AdvanceTime(kWaveCaptureSilenceLimit);
  ASSERT_TRUE(Eventually([&] {
    try {
      ProcessMessages();  // the report comes on the GUI thread
    } catch (const ESLException& e) {
      messages.push_back(e.what());
    }
    return !errors.empty();
  }));
  EXPECT_EQ(errors, std::vector<std::string>{"Audio device failed. - 6 - 6"});
  EXPECT_EQ(messages,
            std::vector<std::string>{"input \"Default\": Audio device failed. - 6 - 6 (nothing recorded for 2 s)"});
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  EXPECT_EQ(log.kinds.back(), "endstop");
}

// Every queued buffer the driver refuses is said: at the start (nothing
// stays open) and while capture runs (it stops).
TEST_F(CaptureFixture, RefusedBuffersAreReported) {
  HandleErrors();
  fake->FailCall("waveInAddBuffer", MMSYSERR_NOMEM, 1);
  fake->FailCall("waveInPrepareHeader", MMSYSERR_INVALPARAM, 1);
  // Each buffer is prepared, then added: the prepare fails first.
  for (const char* expected : {"Can't start audio device. - 11 - b", "Can't start audio device. - 7 - 7"}) {
    errors.clear();
    in->SetEnabled(true);
    EXPECT_EQ(errors, std::vector<std::string>{expected});
    EXPECT_EQ(fake->OpenStreams(), 0);
    in->SetEnabled(false);
  }

  in->SetEnabled(true);
  errors.clear();
  fake->FailCall("waveInAddBuffer", MMSYSERR_NOMEM, 1);
  fake->Advance(512);
  ASSERT_TRUE(Eventually([&] {
    ProcessMessages();
    return !errors.empty();
  }));
  EXPECT_EQ(errors, (std::vector<std::string>{"Audio device failed. - 7 - 7"}));
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
}

// Rates and buffer sizes no device takes (and whose buffers could take the
// machine's memory) are refused before anything is sent, opened or
// allocated; values that came from stored form data included.
TEST_F(CaptureFixture, ImpossibleSizesAreRefusedBeforeAnythingOpens) {
  struct Case {
    uint32_t rate, frames;
    const char* error;
  };
  const Case cases[] = {
      {4000000000u, 512, "Sample rate out of range: 4000000000 per second, at most 384000. - 32 - 20"},
      {384001, 512, "Sample rate out of range: 384001 per second, at most 384000. - 32 - 20"},
      {0, 512, "Sample rate out of range: 0 per second, at most 384000. - 32 - 20"},
      {44100, 0xFFFFFFFFu, "Buffer size out of range: 4294967295 frames, at most 44100. - 11 - b"},
      {44100, 44101, "Buffer size out of range: 44101 frames, at most 44100. - 11 - b"},
      {8000, 8193, "Buffer size out of range: 8193 frames, at most 8192. - 11 - b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " / " + std::to_string(c.frames));
    in->AudioFormat()->SetSampleRate(c.rate);
    in->AudioFormat()->SetBufferSize(c.frames);
    log.kinds.clear();
    fake->ClearCalls();
    try {
      in->SetEnabled(true);
      ADD_FAILURE() << "started";
    } catch (const ESLException& e) {
      EXPECT_EQ(e.what(), "input \"Default\": " + std::string(c.error));
    }
    EXPECT_TRUE(fake->Calls().empty());
    EXPECT_TRUE(log.kinds.empty()) << "nothing sent downstream";
    EXPECT_EQ(fake->OpenStreams(), 0);
    EXPECT_FALSE(in->Enabled());
  }
  // The largest that may: a second of audio, or 8192 frames at low rates.
  HandleErrors();
  for (auto [rate, frames] : {std::pair{384000u, 384000u}, std::pair{8000u, 8192u}}) {
    in->AudioFormat()->SetSampleRate(rate);
    in->AudioFormat()->SetBufferSize(frames);
    in->SetEnabled(true);
    EXPECT_EQ(fake->OpenStreams(), 1);
    in->SetEnabled(false);
  }
  EXPECT_TRUE(errors.empty());
}

// What a sink raises on the way (out of memory, say) leaves the Enabled
// setter only as this component's error, with nothing open.
TEST_F(CaptureFixture, AStartThatMeetsAnExceptionClosesAndReportsIt) {
  ComponentPtr<TComponent> owner = TComponent::CreateUnowned<TComponent>();
  TALOWAudioSinkPin failing(
      owner.get(), nullptr,
      TSLOperationEvent([](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        if (dynamic_cast<TOWStartWaveOperation*>(op->Instance())) throw std::bad_alloc();
        return TOWNotifyResult{};
      }));
  in->OutputPin()->Connect(&failing);
  try {
    in->SetEnabled(true);
    ADD_FAILURE() << "started";
  } catch (const ESLException& e) {
    EXPECT_STREQ(e.what(), "input \"Default\": Can't start audio device. Out of memory - 7 - 7");
  }
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(fake->OpenStreams(), 0);
  HandleErrors();
  in->SetEnabled(true);
  EXPECT_EQ(errors, (std::vector<std::string>{"Can't start audio device. Out of memory - 7 - 7"}));
  EXPECT_EQ(fake->OpenStreams(), 0);
  in->OutputPin()->DisconnectFrom(&failing);
}

// A quick stop and start while records of the first run may still be
// queued; and stops while buffers arrive. Run under the sanitizers.
TEST_F(CaptureFixture, StopStartLoopsWhileBuffersArrive) {
  HandleErrors();
  std::atomic<bool> done{false};
  std::thread driver([&] {
    while (!done) {
      fake->Advance(512);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 30; ++i) {
    in->SetEnabled(true);
    if (i % 3 == 0) in->AudioFormat()->SetSampleRate(i % 2 ? 22050 : 44100);
    in->SetEnabled(false);
  }
  in->SetEnabled(true);
  size_t before = log.BufferCount();
  ASSERT_TRUE(log.WaitBuffers(before + 5));
  done = true;
  driver.join();
  in->SetEnabled(false);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(fake->OpenStreams(), 0);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(CaptureFixture, ComponentReadFromFormDataStartsOnceLoaded) {
  auto form = TComponent::CreateUnowned<TComponent>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(object Form1: TComponent
  object ALAudioIn2: TALAudioIn
    Device.DeviceName = 'Line C'
    AudioFormat.Bits = 24
    AudioFormat.Channels = 1
  end
end
)"));
  std::vector<WaveCall> opens, adds;
  for (auto& c : fake->Calls()) {
    if (std::string(c.function) == "waveInOpen") opens.push_back(c);
    if (std::string(c.function) == "waveInAddBuffer") adds.push_back(c);
  }
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].device, 2u);
  EXPECT_EQ(opens[0].flags, 0x30006u);
  EXPECT_EQ(opens[0].format.channels, 1);
  EXPECT_EQ(opens[0].format.containerBits, 24);
  ASSERT_EQ(adds.size(), 40u);
  EXPECT_EQ(adds[0].header->dwBufferLength, 1024u * 3);
  form.reset();  // destroys the capture, which stops it
  EXPECT_EQ(fake->OpenStreams(), 0);
}

// Enabled read while loading waits for the rest: capture starts once,
// when loading is done, with what was read after it.
TEST_F(CaptureFixture, EnabledReadFromFormDataStartsOnlyOnceLoaded) {
  ReadRootComponent(*in, ObjectTextToBinary(R"(object ALAudioIn1: TALAudioIn
  Enabled = True
  AudioFormat.SampleRate = 22050
end
)"));
  EXPECT_TRUE(in->Enabled());
  const std::vector<WavePcmFormat> opened = fake->OpenedFormats();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rate, 22050u);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Each stop frees its own run's buffers, all of them and no more: a run
// after a stop starts from an empty list.
// A stop that comes while a buffer goes through the graph waits for it: the
// wave thread holds the capture's device-state lock across the whole
// delivery, so the end-stop follows the buffer and nothing follows the
// end-stop. The sink's own lock stands for those of the components
// downstream; under ThreadSanitizer both threads' locks are checked for
// their order (the device-state lock first, then the sink's).
TEST_F(CaptureFixture, AStopThatComesDuringADeliveryWaitsForIt) {
  const pid_t stopper = test::CurrentTid();
  std::mutex sinkLock, turns;
  std::condition_variable turned;
  bool delivering = false, stopping = false;
  std::vector<std::string> seen;  // under sinkLock
  ComponentPtr<TComponent> owner = TComponent::CreateUnowned<TComponent>();
  TALOWAudioSinkPin slow(
      owner.get(), nullptr,
      TSLOperationEvent([&](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        TOWNotifyOperation* o = op->Instance();
        const bool data = dynamic_cast<TOWSuppliedBufferOperation*>(o);
        if (data) {
          std::unique_lock lock(turns);
          if (!delivering) {
            delivering = true;
            turned.notify_all();
            // Until the stop has begun and waits for this delivery.
            turned.wait(lock, [&] { return stopping; });
            lock.unlock();
            EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadStateOf(stopper) == 'S'; }));
          }
        }
        std::lock_guard hold(sinkLock);
        seen.push_back(data                                      ? "data"
                       : dynamic_cast<TOWEndStopOperation*>(o)   ? "endstop"
                       : dynamic_cast<TOWStartWaveOperation*>(o) ? "wave"
                                                                 : "other");
        return TOWNotifyResult{};
      }));
  in->OutputPin()->Connect(&slow);
  in->SetEnabled(true);
  fake->Advance(512 * 3);
  {
    std::unique_lock lock(turns);
    ASSERT_TRUE(turned.wait_for(lock, test::kHangGuard, [&] { return delivering; }));
    stopping = true;
    turned.notify_all();
  }
  in->SetEnabled(false);
  EXPECT_EQ(fake->OpenStreams(), 0);
  std::vector<std::string> kinds;
  {
    std::lock_guard hold(sinkLock);
    kinds = seen;
  }
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), "endstop") << testing::PrintToString(kinds);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "endstop"), 1);
  EXPECT_GE(std::count(kinds.begin(), kinds.end(), "data"), 1) << "the buffer under way went on";
  in->OutputPin()->DisconnectFrom(&slow);
}

TEST_F(CaptureFixture, EveryStopFreesItsOwnRunsBuffers) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    in->SetEnabled(true);
    ASSERT_EQ(CountOf(fake->Calls(), "waveInAddBuffer"), 40u);
    fake->ClearCalls();
    in->SetEnabled(false);
    EXPECT_EQ(CountOf(fake->Calls(), "waveInUnprepareHeader"), 40u);
    EXPECT_EQ(fake->OpenStreams(), 0);
    fake->ClearCalls();
  }
}

// An error met off the GUI thread while capture itself is not enabled (a
// downstream start opened the device) is still said, once: there is no
// stop to say it.
TEST_F(CaptureFixture, AnErrorMetElsewhereWhileNotEnabledIsStillReported) {
  HandleErrors();
  TALWaveFormatExtensible format = DefaultWaveFormat();
  sink->Notify(MakeRef<TOWStartWaveOperation>(&format, false).get());
  ASSERT_FALSE(in->Enabled());
  ASSERT_EQ(fake->OpenStreams(), 1);
  std::thread([&] { in->DoError("Audio device failed.", MMSYSERR_NODRIVER); }).join();
  ASSERT_TRUE(Eventually([&] {
    ProcessMessages();
    return !errors.empty();
  }));
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(errors, std::vector<std::string>{"Audio device failed. - 6 - 6"});
}

}  // namespace
}  // namespace tavrel
