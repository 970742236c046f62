/*
 * Tests the synchronisation wrappers: events with automatic or manual reset, recursive mutexes
 * including abandoned and initially owned ones, counting semaphores with a maximum, and a
 * reentrant critical section usable with std::lock_guard. OnOtherThread runs a check on a fresh
 * thread and joins it, which is how the tests see what another thread may acquire or wait on. A
 * timeout of 0 polls, and INFINITE waits.
 */
#include "framework/OWSync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrel {
namespace {

// The thread is joined before result is read, so writing result from that thread needs no further
// synchronisation.
template <class Fn>
bool OnOtherThread(Fn fn) {
  bool result = false;
  std::thread([&] { result = fn(); }).join();
  return result;
}

TEST(TOWEvent, PollingWaitAndWhatItLeaves) {
  // An auto-reset event is consumed by the wait that sees it, so the second poll fails. A
  // manual-reset event stays signalled until Reset.
  const struct {
    bool manualReset, initialState, waitResult, stillSignalled;
  } cases[] = {
      {false, false, false, false},
      {false, true, true, false},
      {true, false, false, false},
      {true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual=" << c.manualReset << " initial=" << c.initialState);
    TOWEvent e(c.manualReset, c.initialState);
    EXPECT_EQ(e.WaitFor(0), c.waitResult);
    EXPECT_EQ(e.WaitFor(0), c.stillSignalled);
    e.Signal();
    // Signalled just before, the event lets the other thread's unbounded wait return at once.
    EXPECT_TRUE(OnOtherThread([&] { return e.WaitFor(INFINITE); }));
    e.Signal();
    e.Reset();
    EXPECT_FALSE(e.WaitFor(0));
  }
}

TEST(TOWMutex, RecursiveAcquireHoldsOffOtherThreadsUntilTheSecondRelease) {
  TOWMutex m(false);
  // Acquire(0) and Release on a second thread show whether the mutex is free to others.
  auto otherGetsIt = [&] { return OnOtherThread([&] { return m.Acquire(0) && m.Release(); }); };
  ASSERT_TRUE(m.Acquire(INFINITE));
  ASSERT_TRUE(m.Acquire(0));
  EXPECT_FALSE(otherGetsIt());
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(otherGetsIt());
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(otherGetsIt());
  // This thread now holds nothing, so Release fails.
  EXPECT_FALSE(m.Release());
}

TEST(TOWMutex, AbandonedByItsEndedOwnerCountsAsObtained) {
  TOWMutex m(false);
  // The thread ends still holding the mutex, and the next Acquire succeeds and takes it over.
  std::thread([&] { m.Acquire(INFINITE); }).join();
  EXPECT_TRUE(m.Acquire(0));
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(OnOtherThread([&] { return m.Acquire(0) && m.Release(); }));  // free again
}

TEST(TOWMutex, InitialOwnerIsHonoured) {
  TOWMutex owned(true);
  EXPECT_FALSE(OnOtherThread([&] { return owned.Acquire(0); }));
  EXPECT_TRUE(owned.Release());
  TOWMutex free(false);
  EXPECT_TRUE(OnOtherThread([&] { return free.Acquire(0) && free.Release(); }));
}

TEST(TOWSemaphore, IncrementPastTheMaximumIsRefusedWithTheCountUnchanged) {
  TOWSemaphore s(1, 3);
  // From count 1, adding 3 would reach 4, past the maximum of 3, and is refused. Adding 2 reaches
  // 3 exactly, after which even 1 is too many, so three decrements succeed.
  EXPECT_FALSE(s.Increment(3));
  EXPECT_TRUE(s.Increment(2));
  EXPECT_FALSE(s.Increment(1));
  int taken = 0;
  while (s.Decrement(0)) ++taken;
  EXPECT_EQ(taken, 3);
}

// The handle is the object itself, for code that waits on it directly:
// what one side does the other sees, from another thread too.
TEST(TOWSyncHandles, AHandleIsTheObjectsOwnPlatformObject) {
  TOWEvent e(true, false);
  e.Signal();
  EXPECT_TRUE(OnOtherThread([&] { return e.GetHandle().WaitFor(0); }));
  e.GetHandle().Reset();
  EXPECT_FALSE(e.WaitFor(0));
  e.GetHandle().Set();
  EXPECT_TRUE(e.WaitFor(0));

  TOWSemaphore s(0, 2);
  EXPECT_TRUE(s.Increment(2));
  EXPECT_FALSE(s.GetHandle().Increment(1));  // the same count, at its maximum
  EXPECT_TRUE(OnOtherThread([&] { return s.GetHandle().Decrement(0); }));
  EXPECT_TRUE(s.GetHandle().Decrement(0));
  EXPECT_FALSE(s.Decrement(0));
  EXPECT_TRUE(s.GetHandle().Increment(1));
  EXPECT_TRUE(s.Decrement(0));
}

TEST(TOWCriticalSection, ReentersAndExcludesOtherThreads) {
  TOWCriticalSection cs;
  int shared = 0;
  cs.Enter();
  cs.Enter();
  std::thread other([&] {
    std::lock_guard hold(cs);
    shared = 2;  // only after both leaves below
  });
  shared = 1;
  cs.Leave();
  // After one Leave the section is still held, so the other thread has not written yet.
  EXPECT_EQ(shared, 1);
  cs.Leave();
  other.join();
  EXPECT_EQ(shared, 2);
}

// Increments of a plain counter under the section from several threads lose
// none (and a sanitizer sees no race).
TEST(TOWCriticalSection, ThreadsIncrementingUnderItLoseNoStep) {
  TOWCriticalSection cs;
  constexpr int kThreads = 4, kSteps = 20000;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kSteps; ++i) {
        std::lock_guard hold(cs);
        // Reading and writing apart means any lost update would show in the total.
        long seen = counter;
        counter = seen + 1;
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads of 20000 steps must give exactly 80000.
  EXPECT_EQ(counter, long{kThreads} * kSteps);
}

}  // namespace
}  // namespace tavrel
