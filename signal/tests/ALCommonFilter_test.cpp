#include "signal/ALCommonFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/OWLock.h"
#include "math/buffer_helpers.h"
#include "signal/ALStreamOperations.h"
#include "signal/tests/filter_graph.h"

namespace tavrel {
namespace {

using namespace testing_streams;
using Lines = std::vector<std::string>;

// Records what the frame asks of it and writes one sample when allowed.
class TRecordingFilter : public TALCommonFilter {
 public:
  using TALCommonFilter::TALCommonFilter;
  std::vector<bool> allowed;
  int audioRuns = 0;
  std::vector<int32_t> inputAfterWrite;  // the input's first sample once the output is written
  bool needsUnique = false;
  bool inPlace = false;
  int outHolders = 0;          // buffer objects holding the output's data when ProcessAudio began
  bool inputIsOutput = false;  // ProcessAudio was given one object as both
  // The generic forms of the road, as a subclass may call them.
  TOWNotifyResult Generic(const Ref<TSLGenericBuffer>& in) { return ProcessBuffer(in); }
  TOWNotifyResult GenericPair(const Ref<TSLGenericBuffer>& in, const Ref<TSLGenericBuffer>& out) {
    return ProcessBufferPair(in, out);
  }

 protected:
  void ProcessData(const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>& out, bool Allowed, bool& send) override {
    allowed.push_back(Allowed);
    TALCommonFilter::ProcessData(in, out, Allowed, send);
  }
  bool NeedsUniqueOutput() override { return needsUnique; }
  bool HandsInputOn() const override { return inPlace; }
  void ProcessAudio(const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>& out, bool&) override {
    ++audioRuns;
    outHolders = out->DataContainer().CountTransports();
    inputIsOutput = in.get() == out.get();
    out->SetSample(0, 0, 1234);
    inputAfterWrite.push_back(in->GetSample(0, 0));
  }
};

struct Stamp {
  int64_t begin, end;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

class ALCommonFilterGraph : public FilterGraph<TRecordingFilter> {
 protected:
  void SetUp() override { Link(TComponent::Create<TRecordingFilter>(form.get())); }
  Ref<TALAudioBuffer> Buffer(uint32_t frames = 512, uint32_t rate = 44100) {
    Ref<TALAudioBuffer> b = TALAudioBuffer::CreateSize(rate, 16, 2, frames);
    std::memset(b->Write(), 0, b->GetByteSize());
    return b;
  }
  Stamp StampOf(const Ref<TALAudioBuffer>& b) {
    TMLTimeStamp s = b->GetTimeStamp();
    EXPECT_TRUE(s.Available());
    return {s.BeginTime(), s.EndTime()};
  }
};

TEST_F(ALCommonFilterGraph, StampsRunningTimeInHundredsOfNanoseconds) {
  StartWave();
  capture.SubmitBuffer(*Buffer());
  capture.SubmitBuffer(*Buffer());
  Ref<TALAudioBuffer> stamped = Buffer();
  stamped->GetTimeStamp().SetAvailable(true);
  stamped->GetTimeStamp().SetBeginTime(900000);
  stamped->GetTimeStamp().SetEndTime(1000000);
  capture.SubmitBuffer(*stamped);
  capture.SubmitBuffer(*Buffer());
  StartWave();  // the time restarts
  capture.SubmitBuffer(*Buffer(441));
  ASSERT_EQ(received.size(), 5u);
  const Stamp want[] = {{0, 116099}, {116099, 232198}, {900000, 1000000}, {1000000, 1116099}, {0, 100000}};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(StampOf(received[i]), want[i]) << i;
  EXPECT_EQ(filter->audioRuns, 5);
  EXPECT_EQ(received[0]->GetSample(0, 0), 1234);
  // The output is an object of its own: writing it leaves the input as it came.
  EXPECT_EQ(filter->inputAfterWrite, std::vector<int32_t>(5, 0));
}

TEST_F(ALCommonFilterGraph, TheGenericFormsTakeTheBuffersRoad) {
  StartWave();
  Ref<TALAudioBuffer> in = Buffer();
  in->SetSample(1, 1, 5);
  filter->Generic(Ref<TSLGenericBuffer>(in.get()));
  Ref<TALAudioBuffer> out = TALAudioBuffer::CreateEx(*in);
  filter->GenericPair(Ref<TSLGenericBuffer>(in.get()), Ref<TSLGenericBuffer>(out.get()));
  ASSERT_EQ(received.size(), 2u);
  for (const auto& r : received) {
    EXPECT_EQ(r->GetSample(0, 0), 1234);
    EXPECT_EQ(r->GetSample(1, 1), 5);
  }
  EXPECT_EQ(in->GetSample(0, 0), 0) << "the input buffer is not written";
  EXPECT_EQ(filter->inputAfterWrite, (std::vector<int32_t>{0, 0}));
  // Something that is not an audio buffer is refused, as on the road.
  Ref<TSLGenericBuffer> bytes = TSLMemoryBuffer::CreateSize(16);
  EXPECT_THROW(filter->Generic(bytes), EIntfCastError);
  EXPECT_THROW(filter->GenericPair(bytes, Ref<TSLGenericBuffer>(out.get())), EIntfCastError);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(ALCommonFilterGraph, TheStartGoesOnAsTheSameObjectAndALateSinkGetsItToo) {
  TALWaveFormatExtensible f = DefaultWaveFormat();
  f.nSamplesPerSec = 48000;
  Ref<IOWNotifyOperation> start = MakeRef<TOWStartWaveOperation>(&f, false);
  capture.Notify(start.get());
  EXPECT_EQ(log.lines, (Lines{"sink:wave"}));
  EXPECT_EQ(log.ops[0], start);
  EXPECT_EQ(filter->GetWaveFormat()->nSamplesPerSec, 48000u);
  EXPECT_TRUE(filter->Running());
  capture.Stop();
  EXPECT_EQ(filter->GetWaveFormat()->nSamplesPerSec, 48000u) << "kept while idle";
  capture.Notify(start.get());
  TLog lateLog;
  TALOWAudioSinkPin late(form.get(), nullptr, Logging(lateLog, "late"));
  late.Connect(filter->OutputPin());
  EXPECT_EQ(lateLog.lines, (Lines{"late:wave"}));
  EXPECT_EQ(lateLog.ops[0], start);
}

TEST_F(ALCommonFilterGraph, StopAndEndStopReachTheSinkAndStopTheFilter) {
  StartWave();
  capture.SubmitBuffer(*Buffer());
  capture.Stop();
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(filter->CurrentTime(), 0);
  StartWave();
  capture.EndStop();
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(log.lines, (Lines{"sink:wave", "sink:buffer", "sink:stop", "sink:wave", "sink:endstop"}));
}

TEST_F(ALCommonFilterGraph, SwitchedOffOrNotStartedPassesTheSameDataThrough) {
  for (bool started : {true, false}) {
    received.clear();
    filter->allowed.clear();
    if (started) {
      StartWave();
      filter->SetEnabled(false);
    } else {
      filter->SetEnabled(true);
      capture.Stop();
    }
    Ref<TALAudioBuffer> in = Buffer();
    in->SetSample(0, 0, 7);
    capture.SubmitBuffer(*in);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(&received[0]->DataContainer(), &in->DataContainer()) << "no copy";
    EXPECT_EQ(received[0]->GetSample(0, 0), 7);
    EXPECT_TRUE(filter->allowed.empty()) << "ProcessData must not run";
  }
}

// The last receiver of a buffer that answers NeedsUniqueOutput gets an
// output whose data no other object holds, whether it works in place (its
// input is then that output) or not, and also when it is switched off and
// passes the data on. Otherwise the output shares the data it came with.
TEST_F(ALCommonFilterGraph, TheLastReceiverAskingGetsAnOutputOfItsOwn) {
  StartWave();
  const struct {
    const char* what;
    bool needsUnique, last, inPlace, enabled;
    bool own;
  } cases[] = {
      {"asks, last receiver", true, true, false, true, true},
      {"asks, last receiver, works in place", true, true, true, true, true},
      {"asks, last receiver, switched off", true, true, false, false, true},
      {"asks, another receiver follows", true, false, false, true, false},
      {"asks, another receiver follows, works in place", true, false, true, true, false},
      {"does not ask, last receiver", false, true, false, true, false},
      {"does not ask, last receiver, works in place", false, true, true, true, false},
      {"does not ask, last receiver, switched off", false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearReceived();
    filter->needsUnique = c.needsUnique;
    filter->inPlace = c.inPlace;
    filter->SetEnabled(c.enabled);
    filter->outHolders = 0;
    Ref<TALAudioBuffer> sent = Buffer();
    sent->SetSample(1, 1, 5);
    const TOWNotifyState state = c.last ? TOWNotifyState{nsLastIteration} : TOWNotifyState{};
    filter->InputOperation(nullptr, IID_ALAudioBuffer, MakeRef<TOWSuppliedBufferOperation>(*sent).get(), state);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->GetSample(1, 1), 5);
    EXPECT_EQ(sent->GetSample(0, 0), 0) << "the data as sent is never written";
    if (c.enabled) {
      EXPECT_EQ(received[0]->GetSample(0, 0), 1234);
      EXPECT_EQ(filter->inputIsOutput, c.inPlace);
      if (c.own)
        EXPECT_EQ(filter->outHolders, 1);
      else
        EXPECT_GT(filter->outHolders, 1);
    } else {
      EXPECT_EQ(&received[0]->DataContainer() == &sent->DataContainer(), !c.own);
    }
  }
  // A pin's only sink is its last receiver.
  filter->needsUnique = true;
  filter->SetEnabled(true);
  filter->outHolders = 0;
  capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(filter->outHolders, 1);
}

// While another thread holds one of the filter's locks in stop mode (as a
// destructor does), what needs that lock is dropped with the result [].
TEST_F(ALCommonFilterGraph, WhatNeedsAStoppedLockIsDropped) {
  StartWave();
  const struct {
    const char* lock;
    Ref<ILPLock> held;
    bool input;
  } cases[] = {{"input", filter->InputLock(), true}, {"output", filter->OutputLock(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    log = {};
    Event stopped{true, false}, done{true, false};
    std::thread stopper([&] {
      Ref<IOWLockSection> stop = c.held->StopLock();
      stopped.Set();
      done.WaitFor(INFINITE);
    });
    stopped.WaitFor(INFINITE);
    Ref<TALAudioBuffer> b = Buffer();
    filter->InputOperation(nullptr, IID_ALAudioBuffer, MakeRef<TOWSuppliedBufferOperation>(*b).get(), {});
    if (c.input) {
      EXPECT_FALSE(b->GetTimeStamp().Available()) << "stamped under a stopped input lock";
      capture.Notify(MakeRef<TOWSLPauseOperation>().get());
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(filter->audioRuns, 0);
    done.Set();
    stopper.join();
  }
  capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(filter->audioRuns, 1);
}

TEST_F(ALCommonFilterGraph, UnlinkedOutputIsNotProcessedButStillSubmitted) {
  StartWave();
  sink.Disconnect();
  capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(filter->allowed, std::vector<bool>{false});
  EXPECT_EQ(filter->audioRuns, 0);
}

// What is neither a wave start, a stop nor a buffer goes on downstream as
// the same object and starts nothing.
TEST_F(ALCommonFilterGraph, OtherOperationsFromUpstreamPassThrough) {
  const struct {
    Ref<IOWNotifyOperation> op;
    const char* line;
  } cases[] = {
      {MakeRef<TOWStartSampleRateOperation>(44100.0), "sink:start"},
      {MakeRef<TOWSLPauseOperation>(), "sink:pause"},
      {MakeRef<TOWSLResumeOperation>(), "sink:resume"},
      {TOWPumpRequestOperation::CreateEx(form.get(), TOWPumpType::ptMaster, TOWPumpPriority{1}, TOWDesiredRate{1.0f}),
       "sink:pumprequest"},
      {MakeRef<TOWFileEndNoStopOperation>(), "sink:other"},
      {MakeRef<TOWClockOperation>(), "sink:other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log = {};
    capture.Notify(c.op.get());
    EXPECT_EQ(log.lines, (Lines{c.line}));
    ASSERT_EQ(log.ops.size(), 1u);
    EXPECT_EQ(log.ops[0], c.op);
    EXPECT_FALSE(filter->Running());
  }
}

TEST_F(ALCommonFilterGraph, OperationsFromDownstream) {
  // A master pump goes upstream to the capture.
  sink.MasterPump(nullptr);
  EXPECT_EQ(log.lines, (Lines{"capture:masterpump"}));
  // With nothing upstream, a stop from downstream stops the filter and comes back down.
  filter->InputPin()->Disconnect();
  filter->InputOperation(nullptr, IID_ALAudioBuffer, MakeRef<TOWStartWaveOperation>(nullptr, false).get(), {});
  ASSERT_TRUE(filter->Running());
  log = {};
  sink.Notify(MakeRef<TOWStopOperation>().get());
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(log.lines, (Lines{"sink:stop"}));
}

// With the input linked, whatever comes from downstream goes up through
// it with none of the filter's locks held, and is not handled here.
TEST_F(ALCommonFilterGraph, OperationsFromDownstreamGoUpWithTheFiltersLocksGivenUp) {
  std::vector<uint32_t> owners;  // of the input and output locks, as the operation went up
  TALOWAudioSourcePin upstream{form.get(), nullptr, nullptr, Logging(log, "up", [&](IOWNotifyOperation*) {
                                 for (const Ref<ILPLock>& l : {filter->InputLock(), filter->OutputLock()})
                                   owners.push_back(l->Instance()->GetCounts().owningThread);
                               })};
  ASSERT_TRUE(filter->InputPin()->Connect(&upstream));
  upstream.Notify(MakeRef<TOWStartWaveOperation>(nullptr, false).get());
  const struct {
    const char* line;
    std::function<void()> send;
  } cases[] = {
      {"up:masterpump", [&] { sink.MasterPump(nullptr); }},
      {"up:stop", [&] { sink.Notify(MakeRef<TOWStopOperation>().get()); }},
      {"up:pause", [&] { sink.Notify(MakeRef<TOWSLPauseOperation>().get()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log = {};
    owners.clear();
    c.send();
    EXPECT_EQ(log.lines, (Lines{c.line}));
    EXPECT_EQ(owners, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(filter->Running());
  }
  // Also from a sink that answers a buffer while the filter delivers it
  // under its own locks.
  TALOWAudioSinkPin answering{
      form.get(), nullptr,
      TSLOperationEvent([&](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        if (KindOf(op) == "buffer") {
          answering.MasterPump(nullptr);
          answering.Notify(MakeRef<TOWSLPauseOperation>().get());
        }
        return TOWNotifyResult{};
      })};
  ASSERT_TRUE(answering.Connect(filter->OutputPin()));
  log = {};
  owners.clear();
  upstream.SubmitBuffer(*Buffer());
  EXPECT_EQ(Only(log, "up:"), (Lines{"up:masterpump", "up:pause"}));
  EXPECT_EQ(owners, (std::vector<uint32_t>(4, 0)));
  answering.Disconnect();
  filter->InputPin()->Disconnect();
}

// The output's data type follows the input's: the output depends on the
// input, so the input cannot be linked to it.
TEST_F(ALCommonFilterGraph, TheOutputFollowsTheInput) {
  EXPECT_TRUE(filter->OutputPin()->DependsOn(filter->InputPin()));
  auto* other = TComponent::Create<TRecordingFilter>(form.get());
  EXPECT_FALSE(other->InputPin()->Connect(other->OutputPin()));
}

TEST_F(ALCommonFilterGraph, RateZeroRaisesDivisionByZeroAndLeavesTheBufferUnstamped) {
  StartWave();
  TALWaveFormatExtensible f = DefaultWaveFormat();
  f.nSamplesPerSec = 0;
  Ref<TALAudioBuffer> bad = TALAudioBuffer::CreateWaveFormat(f, 16);
  Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedBufferOperation>(*bad);
  EXPECT_THROW(filter->InputOperation(nullptr, IID_ALAudioBuffer, op.get(), {}), EDivByZero);
  EXPECT_FALSE(bad->GetTimeStamp().Available());
  // Through the graph the capture's submit contains it and goes on.
  capture.SubmitBuffer(*bad);
  EXPECT_EQ(capture.SubmitErrorCount(), 1);
  capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(ALCommonFilterGraph, ARaisingSinkDoesNotStarveItsSibling) {
  TALOWAudioSinkPin raising(
      form.get(), nullptr,
      TSLOperationEvent([](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        if (KindOf(op) == "buffer") throw ERangeError("Channel out of range = 1");
        return TOWNotifyResult{};
      }));
  raising.Connect(filter->OutputPin());
  StartWave();
  for (int i = 0; i < 3; ++i) capture.SubmitBuffer(*Buffer());
  EXPECT_EQ(received.size(), 3u);
  EXPECT_EQ(filter->OutputPin()->SubmitErrorCount(), 3);
}

TEST_F(ALCommonFilterGraph, OnAWorkerInBothQueueModes) {
  for (TSLQueueFullMode mode : {fmBlock, fmDropData}) {
    received.clear();
    filter->Threading()->SetEnabled(true);
    filter->Threading()->Queue()->SetFullMode(mode);
    filter->Threading()->Queue()->SetSize(64);  // room for all: nothing dropped
    StartWave();
    std::shared_ptr<TSLFilterThread> worker = filter->FilterThread();
    ASSERT_NE(worker, nullptr);
    for (int i = 0; i < 5; ++i) capture.SubmitBuffer(*Buffer());
    worker->GetQueueEvent().WaitFor(INFINITE);
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(StampOf(received[4]), (Stamp{4 * 116099, 5 * 116099}));
    EXPECT_EQ(received[4]->GetSample(0, 0), 1234);
    capture.Stop();
    EXPECT_EQ(filter->FilterThread(), nullptr);
  }
}

}  // namespace
}  // namespace tavrel
