#include "audio/ALWaveThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/SLNotifyThread.h"
#include "platform/tests/wait_until.h"
#include "platform/thread.h"

namespace tavrel {
namespace {

struct Handled {
  uint32_t msg;
  uint64_t handle;
  WAVEHDR* header;
  std::thread::id thread;
};

// Collects what the wave thread hands over; the handler can be held at a
// gate. Waits are guards against a hang, never measured times.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Handled> handled;
  bool gateClosed = false;
  bool insideHandler = false;

  TALWaveProcessMessage Handler() {
    return [this](uint32_t msg, uint64_t h, WAVEHDR* hdr) {
      std::unique_lock lock(mutex);
      insideHandler = true;
      changed.notify_all();
      changed.wait(lock, [&] { return !gateClosed; });
      handled.push_back({msg, h, hdr, std::this_thread::get_id()});
      insideHandler = false;
      changed.notify_all();
    };
  }
  bool WaitCount(size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return handled.size() >= n; });
  }
  bool WaitInside() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return insideHandler; });
  }
  void SetGate(bool closed) {
    std::lock_guard lock(mutex);
    gateClosed = closed;
    changed.notify_all();
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return handled.size();
  }
};

// Holds the thread's handler at the gate, inside the record AHandle.
void HoldInside(Recorder& rec, TALWaveThread& thread, uint64_t AHandle) {
  rec.SetGate(true);
  thread.PushRecord(WIM_DATA, AHandle, nullptr);
  ASSERT_TRUE(rec.WaitInside());
}

TEST(ALWaveThread, RecordsReachTheHandlerInPushOrderOnTheWaveThread) {
  Recorder rec;
  WAVEHDR headers[3];
  TALWaveThread thread(nullptr, rec.Handler());
  EXPECT_EQ(thread.Name(), ".TALWaveThread");
  thread.PushRecord(WIM_DATA, 7, &headers[0]);
  thread.PushRecord(WIM_CLOSE, 8, &headers[1]);
  thread.PushRecord(WOM_DONE, 9, &headers[2]);
  ASSERT_TRUE(rec.WaitCount(3));
  const uint32_t msgs[] = {WIM_DATA, WIM_CLOSE, WOM_DONE};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.handled[i].msg, msgs[i]);
    EXPECT_EQ(rec.handled[i].handle, uint64_t(7 + i));
    EXPECT_EQ(rec.handled[i].header, &headers[i]);
    EXPECT_NE(rec.handled[i].thread, std::this_thread::get_id());
  }
}

TEST(ALWaveThread, ThreadIsNamedAfterItsComponent) {
  auto owner = TComponent::CreateUnowned<TComponent>();
  owner->SetName("ALAudioIn1");
  TALWaveThread named(owner.get(), {});
  EXPECT_EQ(named.Name(), "ALAudioIn1.TALWaveThread");
  auto unnamed = TComponent::CreateUnowned<TComponent>();
  TALWaveThread byClass(unnamed.get(), {});
  EXPECT_EQ(byClass.Name(), "TComponent.TALWaveThread");
  TSLNotifyThread notifier(owner.get(), TNotifyEvent{});
  EXPECT_EQ(notifier.Name(), "ALAudioIn1.TSLNotifyThread");
  TSLNotifyThread notifierByClass(unnamed.get(), TNotifyEvent{});
  EXPECT_EQ(notifierByClass.Name(), "TComponent.TSLNotifyThread");
}

// How the system schedules the calling thread.
struct Scheduling {
  int policy = -1, priority = -1, nice = 0;
  bool operator==(const Scheduling&) const = default;
};
Scheduling OfThisThread() {
  Scheduling s;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &s.policy, &param);
  s.priority = param.sched_priority;
  s.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  return s;
}
Scheduling OfAThreadAt(ThreadPriority APriority) {
  Scheduling s;
  Thread t("Probe", APriority, [&](Thread&) { s = OfThisThread(); });
  t.Join();
  return s;
}

// Both run at the highest level the system grants, above a normal thread
// where it grants any.
TEST(ALWaveThread, WaveAndNotifyThreadsRunAtTheHighestPriority) {
  const Scheduling highest = OfAThreadAt(ThreadPriority::Highest);
  if (highest == OfAThreadAt(ThreadPriority::Normal))
    GTEST_SKIP() << "this system grants no thread more than a normal one";
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Scheduling> seen;
  auto note = [&] {
    std::lock_guard lock(mutex);
    seen.push_back(OfThisThread());
    changed.notify_all();
  };
  TALWaveThread thread(nullptr, [&](uint32_t, uint64_t, WAVEHDR*) { note(); });
  TSLNotifyThread notifier(nullptr, TNotifyEvent([&](TObject*) { note(); }));
  thread.PushRecord(WIM_DATA, 1, nullptr);
  notifier.Notify();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0], highest);
  EXPECT_EQ(seen[1], highest);
}

TEST(ALWaveThread, ClearedRecordsAreNeverHandled) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  HoldInside(rec, thread, 1);
  thread.PushRecord(WIM_DATA, 2, nullptr);
  thread.PushRecord(WIM_DATA, 3, nullptr);
  thread.ClearRecords();
  rec.SetGate(false);
  // The two wake-ups left find nothing; the next record is the next handled.
  thread.PushRecord(WIM_DATA, 4, nullptr);
  ASSERT_TRUE(rec.WaitCount(2));
  thread.Terminate();
  ASSERT_EQ(rec.handled.size(), 2u);
  EXPECT_EQ(rec.handled[0].handle, 1u);
  EXPECT_EQ(rec.handled[1].handle, 4u);
}

// While the queue's lock is held the thread takes no record: whatever is
// pushed and cleared meanwhile is never handled. The lock is re-entrant,
// and left as often as taken it lets the thread go on.
TEST(ALWaveThread, TheQueueLockKeepsTheThreadFromTheRecords) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  thread.Lock();
  thread.Lock();
  // Each record wakes the thread; the pauses only give a lock that let it
  // through the time to take one. Nothing is measured.
  for (int i = 0; i < 100; ++i) {
    thread.PushRecord(WIM_DATA, 1, nullptr);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(rec.Count(), 0u);
  thread.ClearRecords();
  thread.Unlock();
  thread.PushRecord(WIM_DATA, 2, nullptr);
  thread.Unlock();
  ASSERT_TRUE(rec.WaitCount(1));
  thread.Terminate();
  ASSERT_EQ(rec.handled.size(), 1u);
  EXPECT_EQ(rec.handled[0].handle, 2u);
}

// A thread woken for a record that meets the termination while it waits
// for the queue's lock leaves the record unhandled. The pause only gives
// the thread the time to wake and wait; nothing is measured.
TEST(ALWaveThread, ATerminationMetAtTheQueueLockLeavesTheRecord) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  thread.Lock();
  thread.PushRecord(WIM_DATA, 1, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  thread.TLPThread::Terminate();  // the flag alone, as Terminate sets it
  thread.Unlock();
  thread.Terminate();
  EXPECT_EQ(rec.Count(), 0u);
}

// More records than the semaphore counts wake-ups for, while the handler
// is held: each is still handled once it goes on, none left behind.
TEST(ALWaveThread, RecordsBeyondTheWakeUpLimitAreAllHandled) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  HoldInside(rec, thread, 0);
  constexpr size_t kRecords = TALWaveThread::kMaxWakeUps + 3;
  for (size_t i = 1; i <= kRecords; ++i) thread.PushRecord(WIM_DATA, i, nullptr);
  rec.SetGate(false);
  ASSERT_TRUE(rec.WaitCount(kRecords + 1));
  thread.Terminate();
  for (size_t i = 0; i <= kRecords; ++i) ASSERT_EQ(rec.handled[i].handle, i);
}

TEST(ALWaveThread, PushAfterTerminateIsDropped) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  thread.Terminate();  // the thread was blocked on its semaphore
  thread.PushRecord(WIM_DATA, 1, nullptr);
  thread.Terminate();  // a second call is harmless
  EXPECT_EQ(rec.Count(), 0u);
}

TEST(ALWaveThread, TerminateWaitsForTheRunningHandlerAndDropsTheRest) {
  Recorder rec;
  TALWaveThread thread(nullptr, rec.Handler());
  HoldInside(rec, thread, 1);
  thread.PushRecord(WIM_DATA, 2, nullptr);
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    thread.Terminate();
    returned = true;
  });
  // Terminate can only return once the handler has left.
  EXPECT_TRUE(test::WaitUntil([&] { return thread.Terminated(); }));
  EXPECT_FALSE(returned.load());
  rec.SetGate(false);
  stopper.join();
  EXPECT_TRUE(returned.load());
  ASSERT_EQ(rec.handled.size(), 1u);
  EXPECT_EQ(rec.handled[0].handle, 1u);
}

struct ListedBuffer : TALQueuedWaveBuffer {};

// SetIsOpen is one step for a stream with no handle: it opens a closed
// stream and closes an open one at once; a closing one it leaves closing.
TEST(TALAudioParams, SetIsOpenMovesTheStreamInOneStep) {
  const struct {
    TALStreamState before;
    bool value;
    TALStreamState after;
  } cases[] = {
      {TALStreamState::Closed, true, TALStreamState::Open},
      {TALStreamState::Closed, false, TALStreamState::Closed},
      {TALStreamState::Open, true, TALStreamState::Open},
      {TALStreamState::Open, false, TALStreamState::Closed},
      {TALStreamState::Closing, true, TALStreamState::Closing},
      {TALStreamState::Closing, false, TALStreamState::Closing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " := " << c.value);
    Ref<TALAudioParams> params(new TALAudioParams);
    std::lock_guard lock(*params);
    if (c.before != TALStreamState::Closed) {
      ASSERT_TRUE(params->Step(TALStreamEvent::Open));
    }
    if (c.before == TALStreamState::Closing) {
      ASSERT_TRUE(params->Step(TALStreamEvent::Close));
    }
    params->SetIsOpen(c.value);
    EXPECT_EQ(params->State(), c.after);
    EXPECT_EQ(params->GetIsOpen(), c.after == TALStreamState::Open);
  }
  EXPECT_EQ(FormatGUIDText(IID_IALAudioParams), "{EDF390D0-01DA-47DE-BE7D-8ECEB497AE7D}");
}

// A close's Closed or an open's OpenFailed that the table refuses (a fault
// of the caller or of the table) leaves the stream Closed, the truth once
// the handle is closed or was never made, so that the next open is taken
// rather than meeting a close still under way; the stream says the first
// refusal, and counts every one.
TEST(TALAudioParams, ARefusedSureStepIsSaidOnceAndTheNextOpenIsTaken) {
  using V = TALStreamEvent;
  const struct {
    std::vector<V> before;  // from Open
    V refused;
  } cases[] = {
      {{}, V::Closed},
      {{V::Close}, V::OpenFailed},
      {{V::Close, V::Closed}, V::Closed},
      {{V::OpenFailed}, V::OpenFailed},
  };
  Ref<TALAudioParams> params(new TALAudioParams);
  std::lock_guard lock(*params);
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    ASSERT_TRUE(params->Step(V::Open));
    for (V e : c.before) ASSERT_TRUE(params->Step(e));
    params->Surely(c.refused, {"output", "Out A"});
    EXPECT_EQ(params->State(), TALStreamState::Closed) << int(c.refused);
    EXPECT_FALSE(params->GetIsOpen());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tavrel: output \"Out A\": a sure step was refused: Closed in state Open; the stream is left Closed\n");
  EXPECT_EQ(params->Refusals(), 4u);
  EXPECT_TRUE(params->Step(V::Open));
}

// A "driver" thread pushes while the handler and the owner both work under
// the device-state lock; run under ThreadSanitizer.
TEST(ALWaveThread, DriverPushesWhileHandlerTakesTheDeviceStateLock) {
  Ref<IALAudioParams> params(new TALAudioParams);
  params->SetIsOpen(true);
  std::atomic<int> handled{0};
  TALWaveThread thread(nullptr, [&](uint32_t, uint64_t h, WAVEHDR*) {
    std::lock_guard lock(*params);
    auto& list = params->GetList();
    if (params->GetIsOpen() && h % 3 != 0) list.push_back(std::make_unique<ListedBuffer>());
    if (list.size() > 4) list.erase(list.begin());
    handled.fetch_add(1);
  });
  constexpr int kBursts = 50, kPerBurst = 100;
  std::thread driver([&] {
    for (int b = 0; b < kBursts; ++b) {
      for (int i = 0; i < kPerBurst; ++i) thread.PushRecord(WIM_DATA, uint64_t(b * kPerBurst + i), nullptr);
      if (!test::WaitUntil([&] { return handled.load() >= (b + 1) * kPerBurst; })) return;
    }
  });
  for (int i = 0; i < 1000; ++i) {
    std::lock_guard lock(*params);
    params->SetIsOpen(i % 2 == 0);
    EXPECT_LE(params->GetList().size(), 4u);
  }
  driver.join();
  thread.Terminate();
  EXPECT_EQ(handled.load(), kBursts * kPerBurst);
}

// What a handler raises goes to the owner's error handler, on the thread
// that met it, and the thread takes the next record as before; for the
// notify thread likewise.
TEST(ALWaveThread, AHandlerThatRaisesNeitherEndsTheThreadNorGoesUnseen) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> errors;
  std::vector<uint32_t> handled;
  auto onError = [&](std::exception_ptr e) {
    std::lock_guard lock(mutex);
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
    changed.notify_all();
  };
  auto waitFor = [&](size_t nErrors, size_t nHandled) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20),
                            [&] { return errors.size() >= nErrors && handled.size() >= nHandled; });
  };
  {
    TALWaveThread thread(
        nullptr,
        [&](uint32_t msg, uint64_t, WAVEHDR*) {
          if (msg == 2) throw std::runtime_error("record 2");
          std::lock_guard lock(mutex);
          handled.push_back(msg);
          changed.notify_all();
        },
        onError);
    for (uint32_t msg : {1u, 2u, 3u}) thread.PushRecord(msg, 7, nullptr);
    ASSERT_TRUE(waitFor(1, 2));
    thread.Terminate();
  }
  EXPECT_EQ(errors, std::vector<std::string>{"record 2"});
  EXPECT_EQ(handled, (std::vector<uint32_t>{1, 3}));

  errors.clear();
  int calls = 0;
  {
    TSLNotifyThread notifier(nullptr, TNotifyEvent([&](TObject*) {
                               std::lock_guard lock(mutex);
                               if (++calls == 1) throw std::runtime_error("first notify");
                               handled.push_back(99);
                               changed.notify_all();
                             }),
                             onError);
    notifier.Notify();
    notifier.Notify();
    ASSERT_TRUE(waitFor(1, 3));
    notifier.Terminate();
  }
  EXPECT_EQ(errors, std::vector<std::string>{"first notify"});
  EXPECT_EQ(calls, 2);
}

// What no error handler takes (there is none, or it raises itself) is said
// on standard error, the first of the thread's, naming the thread; every one
// is counted, so that a failure on every record does not flood it. For the
// notify thread likewise.
TEST(ALWaveThread, AnErrorNoHandlerTakesIsSaidOnceNamingTheThread) {
  constexpr uint64_t kFailing = 50;
  ComponentPtr<TComponent> owner = TComponent::CreateUnowned<TComponent>();
  owner->SetName("ALAudioOut1");
  const struct {
    const char* why;
    TLPThreadError onError;
  } cases[] = {
      {"no error handler", {}},
      {"its error handler failed", [](std::exception_ptr) { throw std::runtime_error("handler broke"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testing::internal::CaptureStderr();
    uint64_t waveUnreported = 0, notifyUnreported = 0;
    {
      TALWaveThread thread(
          owner.get(), [](uint32_t, uint64_t, WAVEHDR*) { throw std::runtime_error("record failed"); }, c.onError,
          kFailing);
      for (uint64_t i = 0; i < kFailing; ++i) thread.PushRecord(WIM_DATA, i, nullptr);
      EXPECT_TRUE(test::WaitUntil([&] { return thread.UnreportedErrors() == kFailing; }));
      thread.Terminate();
      waveUnreported = thread.UnreportedErrors();
    }
    {
      TSLNotifyThread notifier(owner.get(), TNotifyEvent([](TObject*) { throw std::runtime_error("notify failed"); }),
                               c.onError);
      for (uint64_t i = 0; i < kFailing; ++i) notifier.Notify();
      EXPECT_TRUE(test::WaitUntil([&] { return notifier.UnreportedErrors() == kFailing; }));
      notifier.Terminate();
      notifyUnreported = notifier.UnreportedErrors();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Tavrel: ALAudioOut1.TALWaveThread: record failed (") + c.why +
                  ")\nTavrel: ALAudioOut1.TSLNotifyThread: notify failed (" + c.why + ")\n");
    EXPECT_EQ(waveUnreported, kFailing);
    EXPECT_EQ(notifyUnreported, kFailing);
  }
}

TEST(SLNotifyThread, EveryNotifyGivesOneCallOnTheNotifyThread) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TObject*> senders;
  std::thread::id callThread;
  TSLNotifyThread notifier(nullptr, TNotifyEvent([&](TObject* sender) {
                             std::lock_guard lock(mutex);
                             senders.push_back(sender);
                             callThread = std::this_thread::get_id();
                             changed.notify_all();
                           }));
  EXPECT_EQ(notifier.Name(), ".TSLNotifyThread");
  for (int i = 0; i < 5; ++i) notifier.Notify();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return senders.size() >= 5; }));
  }
  notifier.Terminate();
  notifier.Notify();  // after the end: nobody calls
  EXPECT_EQ(senders.size(), 5u);
  for (TObject* s : senders) EXPECT_EQ(s, static_cast<TObject*>(&notifier));
  EXPECT_NE(callThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace tavrel
