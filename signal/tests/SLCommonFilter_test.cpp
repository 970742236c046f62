#include "signal/SLCommonFilter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "signal/SLRealBuffer.h"
#include "signal/SLStreamOperations.h"
#include "signal/tests/stream_fixtures.h"

namespace tavrel {
namespace {

using namespace testing_streams;
using Lines = std::vector<std::string>;

// The scheduler's nice value of the calling thread (Linux keeps one per thread).
int NiceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// A common filter whose processing can be held at its first buffer; it
// forwards to an output pin that a recording sink listens to.
class THeldFilter : public TSLBasicCommonFilter {
 public:
  explicit THeldFilter(TComponent* owner) : TSLBasicCommonFilter(owner) {}
  ~THeldFilter() override {
    EXPECT_EQ(FFilterThread, nullptr) << "the worker ends before the filter's own parts go";
    Release();
  }

  std::atomic<int> processed{0};
  std::atomic<uint32_t> lastThread{0};
  std::atomic<bool> hold{false};
  std::atomic<int> holdLater{0};  // after the held one, hold again at this buffer
  std::atomic<bool> raiseFirst{false};
  std::atomic<int> lastNice{-100};
  Event entered{true, false};
  Event released{true, false};
  Event laterReleased{true, false};
  Event pushing{true, false};  // a buffer reached the queueing step
  std::unique_ptr<TSLOWSourcePin> out;

  void Release() {
    released.Set();
    laterReleased.Set();
  }
  TOWNotifyResult Send(const Ref<IOWNotifyOperation>& op) {
    return InputOperation(nullptr, IID_SLUniversalBuffer, op.get(), {nsLastIteration});
  }
  TOWNotifyResult SendBuffer() { return Send(MakeRef<TOWSuppliedBufferOperation>(*TSLRealBuffer::CreateSize(4))); }

 protected:
  TOWPin* GetOutputPin() override { return out.get(); }
  // Held here, on the worker before it takes the output lock, so that a
  // stop can reach the filter meanwhile.
  void ProcessQueuedOperation(IOWNotifyOperation* op) override {
    if (hold.exchange(false)) {
      entered.Set();
      released.WaitFor(INFINITE);
    } else if (holdLater > 0 && --holdLater == 0) {
      laterReleased.WaitFor(INFINITE);
    }
    TSLBasicCommonFilter::ProcessQueuedOperation(op);
  }
  TOWNotifyResult QueueOperation(IOWNotifyOperation* op, TOWNotifyState state) override {
    pushing.Set();
    return TSLBasicCommonFilter::QueueOperation(op, state);
  }
  TOWNotifyResult ProcessBufferPair(const Ref<TSLGenericBuffer>& in, const Ref<TSLGenericBuffer>& o) override {
    EXPECT_NE(in.get(), o.get());
    EXPECT_EQ(&in->DataContainer(), &o->DataContainer());
    lastThread = GetCurrentThreadId();
    lastNice = NiceOfThisThread();
    if (raiseFirst.exchange(false)) throw ERangeError("first");
    ++processed;
    return {};
  }
};

class SLThreadedFilter : public ::testing::Test {
 protected:
  TLog log;
  // The sink's own owner outlives it; the form goes in TearDown.
  ComponentPtr<TComponent> sinkOwner = Owner("Sinks");
  ComponentPtr<TComponent> form = Owner("Form");
  THeldFilter* filter = TComponent::Create<THeldFilter>(form.get());
  TSLOWSinkPin sink{sinkOwner.get(), nullptr, Logging(log, "sink")};

  void SetUp() override {
    filter->SetName("ALLowPass1");
    filter->out =
        std::make_unique<TSLOWSourcePin>(filter, filter->OutputLock(), filter->InputLock(), TSLOperationEvent{});
    sink.Connect(filter->out.get());
  }
  void TearDown() override {
    sink.Disconnect();
    filter->Release();
    form.reset();
  }
  void StartWorker(TSLQueueFullMode mode) {
    filter->Threading()->SetEnabled(true);
    filter->Threading()->Queue()->SetFullMode(mode);
    filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
    ASSERT_NE(filter->FilterThread(), nullptr);
  }
  // One buffer taken by the worker and held there.
  void HoldWorker() {
    filter->hold = true;
    filter->SendBuffer();
    filter->entered.WaitFor(INFINITE);
  }
  void Drain() {
    filter->Release();
    filter->FilterThread()->GetQueueEvent().WaitFor(INFINITE);
  }
  int Queued() { return filter->FilterThread()->QueuedCount(); }
  // Pushes one buffer from another thread and returns once that push is
  // waiting: it holds the input lock until it returns or gives the lock up
  // to wait, and with the worker held it can only be waiting.
  std::thread PushWaiting(std::atomic<int>& processedWhenAccepted) {
    filter->pushing.Reset();
    std::thread pusher([&] {
      filter->SendBuffer();
      processedWhenAccepted = filter->processed.load();
    });
    filter->pushing.WaitFor(INFINITE);
    Ref<IOWLockSection> hold = filter->InputLock()->WriteLock();
    EXPECT_EQ(Queued(), 16);
    EXPECT_EQ(processedWhenAccepted.load(), -1) << "the push came back while the queue was full";
    return pusher;
  }
  // With the worker held and 16 waiting: pushes one more, checks that it
  // waits, lets the held buffer go, and returns how many operations the
  // worker had handled when the push came back.
  int PushThatWaits() {
    std::atomic<int> processedWhenAccepted{-1};
    std::thread pusher = PushWaiting(processedWhenAccepted);
    filter->released.Set();
    pusher.join();
    return processedWhenAccepted.load();
  }
};

TEST_F(SLThreadedFilter, WithoutThreadingBuffersAreProcessedInTheDeliveringCall) {
  filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
  EXPECT_TRUE(filter->Running());
  EXPECT_EQ(filter->FilterThread(), nullptr);
  filter->SendBuffer();
  EXPECT_EQ(filter->processed.load(), 1);
  EXPECT_EQ(filter->lastThread.load(), GetCurrentThreadId());
  // Routing: the start and a stop are forwarded, the buffer is not.
  filter->Send(MakeRef<TOWStopOperation>());
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(log.lines, (Lines{"sink:start", "sink:stop"}));
}

TEST_F(SLThreadedFilter, DropModeQueuesSixteenWhileTheWorkerIsHeld) {
  filter->Threading()->Queue()->SetSize(15);
  StartWorker(fmDropData);
  HoldWorker();
  for (int i = 0; i < 20; ++i) filter->SendBuffer();
  EXPECT_EQ(filter->FilterThread()->QueuedCount(), 16);
  Drain();
  EXPECT_EQ(filter->processed.load(), 1 + 16);
  EXPECT_NE(filter->lastThread.load(), GetCurrentThreadId());
}

TEST_F(SLThreadedFilter, BlockModeWaitsUntilTheWorkerTookOne) {
  StartWorker(fmBlock);
  HoldWorker();
  for (int i = 0; i < 16; ++i) filter->SendBuffer();
  // The worker handles the held buffer and the first it takes from the
  // queue, then stops at the second: the 17th push is accepted once 15
  // wait, while the worker holds that second one.
  filter->holdLater = 2;
  EXPECT_EQ(PushThatWaits(), 2);
  Drain();
  EXPECT_EQ(filter->processed.load(), 18);
}

// The queue's settings are read at every push, so a change made while the
// worker runs holds from the next push on.
TEST_F(SLThreadedFilter, SizeChangedWhileRunningHoldsFromTheNextPush) {
  filter->Threading()->Queue()->SetSize(15);
  StartWorker(fmDropData);
  HoldWorker();
  for (int i = 0; i < 5; ++i) filter->SendBuffer();
  ASSERT_EQ(Queued(), 5);
  filter->Threading()->Queue()->SetSize(3);
  for (int i = 0; i < 3; ++i) filter->SendBuffer();
  EXPECT_EQ(Queued(), 5) << "more than 3 wait: each push is dropped";
  filter->Threading()->Queue()->SetSize(20);
  for (int i = 0; i < 20; ++i) filter->SendBuffer();
  EXPECT_EQ(Queued(), 21) << "accepted while at most 20 wait";
  Drain();
  EXPECT_EQ(filter->processed.load(), 1 + 21);
}

TEST_F(SLThreadedFilter, FullModeChangedWhileRunningHoldsFromTheNextPush) {
  StartWorker(fmDropData);
  HoldWorker();
  for (int i = 0; i < 20; ++i) filter->SendBuffer();
  ASSERT_EQ(Queued(), 16);
  filter->Threading()->Queue()->SetFullMode(fmBlock);
  EXPECT_GE(PushThatWaits(), 1) << "dropped instead of waiting";
  Drain();
  EXPECT_EQ(filter->processed.load(), 1 + 17);
}

// Linux lets an unprivileged process lower its threads' priority (raise
// their nice value) but never raise it again, so the levels below normal
// are what shows everywhere: each runs the worker at its nice value from
// its first operation, and a change reaches a running worker before its
// next one. A normal worker runs as the thread that started it.
TEST_F(SLThreadedFilter, TheWorkerRunsAtTheThreadingPriority) {
  const int own = NiceOfThisThread();
  if (own > 5) GTEST_SKIP() << "the tests run at nice " << own << ", above the levels tried here";
  filter->Threading()->SetEnabled(true);
  auto processOne = [&] {
    filter->SendBuffer();
    filter->FilterThread()->GetQueueEvent().WaitFor(INFINITE);
    return filter->lastNice.load();
  };
  const struct {
    ThreadPriority priority;
    int nice;
  } cases[] = {{ThreadPriority::Normal, own},
               {ThreadPriority::Lower, 5},
               {ThreadPriority::Lowest, 10},
               {ThreadPriority::Idle, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(TThreadPriorityInfo().NameOf(int64_t(c.priority)));
    filter->Threading()->SetPriority(c.priority);
    filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
    EXPECT_EQ(processOne(), c.nice);
    filter->Send(MakeRef<TOWStopOperation>());
  }
  filter->Threading()->SetPriority(ThreadPriority::Lower);
  filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
  EXPECT_EQ(processOne(), 5);
  filter->Threading()->SetPriority(ThreadPriority::Idle);
  EXPECT_EQ(processOne(), 19) << "changed while running";
  EXPECT_EQ(NiceOfThisThread(), own) << "the delivering thread keeps its own";
}

// The worker takes nothing more once a stop has marked it: the stop itself
// lets a push that waits for room go.
TEST_F(SLThreadedFilter, AStopWhileAPushIsBlockedDoesNotHang) {
  StartWorker(fmBlock);
  HoldWorker();
  for (int i = 0; i < 16; ++i) filter->SendBuffer();
  std::atomic<int> processedWhenAccepted{-1};
  std::thread pusher = PushWaiting(processedWhenAccepted);
  std::shared_ptr<TSLFilterThread> worker = filter->FilterThread();
  std::thread stopper([&] { filter->Send(MakeRef<TOWStopOperation>()); });
  while (!worker->Terminated()) std::this_thread::yield();
  filter->Release();
  stopper.join();
  pusher.join();
  EXPECT_EQ(filter->processed.load(), 1);
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(filter->FilterThread(), nullptr);
  EXPECT_EQ(Only(log, "sink:stop"), Lines{"sink:stop"});
}

// A second start keeps the running worker, and a change of
// Threading.Enabled holds from the next start on.
TEST_F(SLThreadedFilter, ThreadingSwitchesAtTheNextStart) {
  StartWorker(fmBlock);
  std::shared_ptr<TSLFilterThread> worker = filter->FilterThread();
  EXPECT_EQ(worker->Name(), "ALLowPass1.TSLFilterThread");
  filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
  EXPECT_EQ(filter->FilterThread(), worker);
  filter->Threading()->SetEnabled(false);
  filter->SendBuffer();
  worker->GetQueueEvent().WaitFor(INFINITE);
  EXPECT_NE(filter->lastThread.load(), GetCurrentThreadId());
  filter->Send(MakeRef<TOWStopOperation>());
  EXPECT_EQ(filter->FilterThread(), nullptr);
  filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
  EXPECT_EQ(filter->FilterThread(), nullptr);
  filter->SendBuffer();
  EXPECT_EQ(filter->lastThread.load(), GetCurrentThreadId());
  filter->Threading()->SetEnabled(true);
  filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
  EXPECT_NE(filter->FilterThread(), nullptr);
  EXPECT_EQ(filter->processed.load(), 2);
}

// While another thread holds one of the filter's locks in stop mode (as a
// destructor does), what needs that lock is dropped with the result [].
TEST_F(SLThreadedFilter, WhatNeedsAStoppedLockIsDropped) {
  const struct {
    const char* what;
    bool worker;
    bool input;  // the input lock stopped, else the output lock
  } cases[] = {{"input", false, true}, {"output", false, false}, {"output, on a worker", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    filter->Threading()->SetEnabled(c.worker);
    filter->Send(MakeRef<TOWStartSampleRateOperation>(44100.0));
    log = {};
    Event stopped{true, false}, done{true, false};
    std::thread stopper([&] {
      Ref<IOWLockSection> stop = (c.input ? filter->InputLock() : filter->OutputLock())->StopLock();
      stopped.Set();
      done.WaitFor(INFINITE);
    });
    stopped.WaitFor(INFINITE);
    filter->SendBuffer();
    if (c.worker) filter->FilterThread()->GetQueueEvent().WaitFor(INFINITE);
    EXPECT_EQ(filter->processed.load(), 0);
    if (c.input) {
      EXPECT_TRUE(filter->Send(MakeRef<TOWSLPauseOperation>()).Empty());
      EXPECT_TRUE(log.lines.empty()) << "forwarded under a stopped input lock";
    }
    done.Set();
    stopper.join();
    filter->Send(MakeRef<TOWStopOperation>());
  }
  filter->Threading()->SetEnabled(false);
  filter->SendBuffer();
  EXPECT_EQ(filter->processed.load(), 1);
}

TEST_F(SLThreadedFilter, AFailingOperationDoesNotEndTheWorker) {
  StartWorker(fmBlock);
  filter->raiseFirst = true;
  filter->SendBuffer();
  filter->SendBuffer();
  Drain();
  EXPECT_EQ(filter->processed.load(), 1);
}

// No one is told of a worker's failures but standard error: the first of
// the worker's is said, naming it, and every one counted.
TEST_F(SLThreadedFilter, AWorkersFailuresAreSaidOnceAndCounted) {
  constexpr int kFailing = 5;
  StartWorker(fmBlock);
  testing::internal::CaptureStderr();
  for (int i = 0; i < kFailing; ++i) {
    filter->raiseFirst = true;
    filter->SendBuffer();
    Drain();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: ALLowPass1.TSLFilterThread: first (no error handler)\n");
  EXPECT_EQ(filter->FilterThread()->UnreportedErrors(), uint64_t(kFailing));
  EXPECT_EQ(filter->processed.load(), 0);
}

// Records what the pair road gives it and writes its output.
class TUniqueOutputFilter : public TSLBasicCommonFilter {
 public:
  using TSLBasicCommonFilter::TSLBasicCommonFilter;
  bool needsUnique = false;
  bool sameData = false;  // the output's data was the input's container
  int outHolders = 0;     // buffer objects holding the output's data
  bool writtenInPlace = false;
  double inputAfterWrite = 0;

 protected:
  bool NeedsUniqueOutput() override { return needsUnique; }
  TOWNotifyResult ProcessBufferPair(const Ref<TSLGenericBuffer>& in, const Ref<TSLGenericBuffer>& out) override {
    auto& i = dynamic_cast<TSLRealBuffer&>(*in);
    auto& o = dynamic_cast<TSLRealBuffer&>(*out);
    sameData = &i.DataContainer() == &o.DataContainer();
    outHolders = o.DataContainer().CountTransports();
    EXPECT_EQ(o.GetItem(1), 5.0) << "the output starts with the input's data";
    const TSLSmartBuffer* before = &o.DataContainer();
    o.SetItem(0, 1234);
    writtenInPlace = &o.DataContainer() == before;
    inputAfterWrite = i.GetItem(0);
    return {};
  }
};

// The last receiver of a buffer that answers NeedsUniqueOutput gets an
// output whose data no other object holds: it writes it in place and
// nobody sees the write. Anyone else's output shares the input's data.
TEST(SLCommonFilterOutput, TheLastReceiverAskingGetsAnOutputOfItsOwn) {
  auto form = Owner("Form");
  auto* filter = TComponent::Create<TUniqueOutputFilter>(form.get());
  const struct {
    bool needsUnique;
    TOWNotifyState state;
    bool own;
  } cases[] = {
      {true, {nsLastIteration}, true},
      {true, {}, false},
      {false, {nsLastIteration}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "asks " << c.needsUnique << ", last " << c.state.Contains(nsLastIteration));
    filter->needsUnique = c.needsUnique;
    Ref<TSLRealBuffer> sent = TSLRealBuffer::CreateSize(4);
    sent->SetValue(0);
    sent->SetItem(1, 5);
    filter->InputOperation(nullptr, IID_SLUniversalBuffer, MakeRef<TOWSuppliedBufferOperation>(*sent).get(), c.state);
    EXPECT_EQ(filter->sameData, !c.own);
    if (c.own) {
      EXPECT_EQ(filter->outHolders, 1);
      EXPECT_TRUE(filter->writtenInPlace);
    } else {
      EXPECT_FALSE(filter->writtenInPlace) << "a shared output copies at its first write";
    }
    EXPECT_EQ(filter->inputAfterWrite, 0.0);
    EXPECT_EQ(sent->GetItem(0), 0.0);
  }
}

// The base filter (not the common one) tests IsEnabled itself.
class TSwitchableFilter : public TSLBasicThreadedEnableFilter {
 public:
  explicit TSwitchableFilter(TComponent* owner) : TSLBasicThreadedEnableFilter(owner) {}
  int buffers = 0;
  std::vector<std::string> changes;
  std::unique_ptr<TSLOWSourcePin> out;

 protected:
  TOWPin* GetOutputPin() override { return out.get(); }
  TOWNotifyResult ProcessBuffer(const Ref<TSLGenericBuffer>&) override {
    ++buffers;
    return {nrDataChanged};
  }
  void EnabledChanged() override { changes.push_back("EnabledChanged " + std::to_string(Enabled())); }
  void PropertyChanged() override { changes.push_back("PropertyChanged"); }
};

// Each change of Enabled, set or arriving on EnablePin, runs the hook and
// then the component's change notification; an equal value runs neither.
TEST(SLThreadedEnableFilter, AChangeOfEnabledRunsTheHookThenTheChangeNotification) {
  auto form = Owner("Form");
  auto* filter = TComponent::Create<TSwitchableFilter>(form.get());
  auto arrive = [&](bool v) {
    filter->EnablePin()->DispatchData(IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(v).get(), {});
  };
  filter->SetEnabled(true);
  EXPECT_TRUE(filter->changes.empty());
  filter->SetEnabled(false);
  arrive(false);
  arrive(true);
  EXPECT_EQ(filter->changes, (Lines{"EnabledChanged 0", "PropertyChanged", "EnabledChanged 1", "PropertyChanged"}));
  EXPECT_TRUE(filter->Enabled());
}

TEST(SLThreadedEnableFilter, SwitchedOffDropsBuffersButForwardsEverythingElse) {
  TLog log;
  auto form = Owner("Form");
  auto* filter = TComponent::Create<TSwitchableFilter>(form.get());
  filter->out =
      std::make_unique<TSLOWSourcePin>(filter, filter->OutputLock(), filter->InputLock(), TSLOperationEvent{});
  TSLOWSinkPin sink(form.get(), nullptr, Logging(log, "sink"));
  sink.Connect(filter->out.get());
  auto send = [&](Ref<IOWNotifyOperation> op) { return filter->InputOperation(nullptr, {}, op.get(), {}); };
  EXPECT_EQ(send(MakeRef<TOWSuppliedBufferOperation>(*TSLRealBuffer::CreateSize(1))), TOWNotifyResult{nrDataChanged});
  filter->SetEnabled(false);
  send(MakeRef<TOWStartSampleRateOperation>(8000.0));
  EXPECT_TRUE(send(MakeRef<TOWSuppliedBufferOperation>(*TSLRealBuffer::CreateSize(1))).Empty());
  send(MakeRef<TOWSLPauseOperation>());
  send(MakeRef<TOWStopOperation>());
  EXPECT_EQ(filter->buffers, 1);
  EXPECT_FALSE(filter->Running());
  EXPECT_EQ(log.lines, (Lines{"sink:start", "sink:pause", "sink:stop"}));
  EXPECT_FALSE(filter->Enabled());
  sink.Disconnect();
}

TEST(SLThreadingSettings, DefaultsAndCopy) {
  auto form = Owner("Form");
  auto* a = TComponent::Create<TSwitchableFilter>(form.get());
  auto* b = TComponent::Create<TSwitchableFilter>(form.get());
  EXPECT_FALSE(a->Threading()->Enabled());
  EXPECT_EQ(a->Threading()->Queue()->Size(), 15u);
  EXPECT_EQ(a->Threading()->Queue()->FullMode(), fmBlock);
  EXPECT_EQ(a->Threading()->Priority(), ThreadPriority::Normal);
  a->Threading()->Queue()->SetSize(30);
  a->Threading()->Queue()->SetFullMode(fmDropData);
  a->Threading()->SetEnabled(true);
  a->Threading()->SetPriority(ThreadPriority::Lowest);
  b->SetThreading(a->Threading());
  EXPECT_TRUE(b->Threading()->Enabled());
  EXPECT_EQ(b->Threading()->Priority(), ThreadPriority::Lowest);
  EXPECT_EQ(b->Threading()->Queue()->Size(), 30u);
  EXPECT_EQ(b->Threading()->Queue()->FullMode(), fmDropData);
}

}  // namespace
}  // namespace tavrel

#include <algorithm>
#include <mutex>

#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {
namespace {

class TQueueForm : public TComponent {
  TAVREL_CLASS_INFO
 public:
  using TComponent::TComponent;
};
const ClassInfo& TQueueForm::Class() {
  static const ClassInfo ci = ClassBuilder<TQueueForm>("TQueueForm", TComponent::Class()).formRoot().build();
  return ci;
}

class TQueueFilter : public TSLBasicCommonFilter {
  TAVREL_CLASS_INFO
 public:
  using TSLBasicCommonFilter::TSLBasicCommonFilter;
};
const ClassInfo& TQueueFilter::Class() {
  static const ClassInfo ci = ClassBuilder<TQueueFilter>("TQueueFilter", TSLBasicCommonFilter::Class()).build();
  return ci;
}

std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> r(1 + s.size());
  r[0] = uint8_t(s.size());
  std::copy(s.begin(), s.end(), r.begin() + 1);
  return r;
}

void RegisterQueueClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass(TQueueForm::Class());
    RegisterClass(TQueueFilter::Class());
  });
}

// Every setting read from form text, written back as the same bytes: a
// value at its default is not written.
TEST(SLThreadingSettings, FormTextReadsAndWritesBackEachSetting) {
  RegisterQueueClasses();
  const struct {
    const char* lines;
    bool enabled;
    ThreadPriority priority;
    uint32_t size;
    TSLQueueFullMode mode;
  } cases[] = {
      {"", false, ThreadPriority::Normal, 15, fmBlock},
      {"    Threading.Enabled = True\n"
       "    Threading.Priority = tpLowest\n"
       "    Threading.Queue.Size = 30\n"
       "    Threading.Queue.FullMode = fmDropData\n",
       true, ThreadPriority::Lowest, 30, fmDropData},
      {"    Threading.Priority = tpIdle\n", false, ThreadPriority::Idle, 15, fmBlock},
      {"    Threading.Priority = tpLower\n", false, ThreadPriority::Lower, 15, fmBlock},
      {"    Threading.Priority = tpHigher\n", false, ThreadPriority::Higher, 15, fmBlock},
      {"    Threading.Priority = tpHighest\n", false, ThreadPriority::Highest, 15, fmBlock},
      {"    Threading.Priority = tpTimeCritical\n", false, ThreadPriority::TimeCritical, 15, fmBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::vector<uint8_t> stored = ObjectTextToBinary(
        std::string("object Form1: TQueueForm\n  object F1: TQueueFilter\n") + c.lines + "  end\nend\n");
    auto form = TComponent::CreateUnowned<TQueueForm>();
    ReadRootComponent(*form, stored);
    auto* f = dynamic_cast<TQueueFilter*>(form->FindComponent("F1"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Threading()->Enabled(), c.enabled);
    EXPECT_EQ(f->Threading()->Priority(), c.priority);
    EXPECT_EQ(f->Threading()->Queue()->Size(), c.size);
    EXPECT_EQ(f->Threading()->Queue()->FullMode(), c.mode);
    EXPECT_TRUE(WriteRootComponent(*form) == stored);
  }
}

TEST(SLThreadingSettings, TheOlderQueueSizeIsReadButNeverWritten) {
  RegisterQueueClasses();
  auto form = TComponent::CreateUnowned<TQueueForm>();
  form->SetName("Form1");
  auto* f = TComponent::Create<TQueueFilter>(form.get());
  f->SetName("F1");
  f->Threading()->Queue()->SetSize(20);
  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  const std::vector<uint8_t> written = Str("Threading.Queue.Size"), older = Str("Threading.QueueSize");
  auto at = std::search(bytes.begin(), bytes.end(), written.begin(), written.end());
  ASSERT_NE(at, bytes.end());
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), older.begin(), older.end()), bytes.end());

  // The same value stored under the older name.
  at = bytes.erase(at, at + long(written.size()));
  bytes.insert(at, older.begin(), older.end());
  auto copy = TComponent::CreateUnowned<TQueueForm>();
  ReadRootComponent(*copy, bytes);
  auto* r = dynamic_cast<TQueueFilter*>(copy->FindComponent("F1"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Threading()->Queue()->Size(), 20u);
}

}  // namespace
}  // namespace tavrel
