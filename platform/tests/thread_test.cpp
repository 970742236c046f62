/*
 * Tests of a thread wrapper that runs a body on a new thread under a name cut to the system limit,
 * gives its id, joins on Join or when destroyed, keeps and says the exception that ended the body,
 * and maps priority levels onto a nice value or real-time scheduling. Each body writes into the
 * test's locals, which are read only after a join, since the join is what makes those writes
 * visible. Priority tests read the thread's own nice value and policy from inside the body.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace tavrel {
namespace {

std::string CurrentThreadName() {
  // A Linux thread name holds at most 15 characters plus its terminator, so 16 bytes takes any
  // name.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(Thread, RunsItsBodyUnderItsNameAndId) {
  std::string seenName;
  uint32_t seenId = 0;
  {
    Thread t("Pool.Trimmer", ThreadPriority::Normal, [&](Thread&) {
      seenName = CurrentThreadName();
      seenId = GetCurrentThreadId();
    });
    EXPECT_NE(t.ThreadID(), GetCurrentThreadId());
    t.Join();
    EXPECT_EQ(seenId, t.ThreadID());
  }
  EXPECT_EQ(seenName, "Pool.Trimmer");
}

TEST(Thread, LongNamesAreCutToTheSystemLimit) {
  std::string seen;
  // The temporary is destroyed, and so joined, at the end of this statement, so `seen` is already
  // set. Of the 26 characters, the first 15, "ALLowPass1.TSLF", are kept.
  Thread("ALLowPass1.TSLFilterThread", ThreadPriority::Normal, [&](Thread&) { seen = CurrentThreadName(); });
  EXPECT_EQ(seen, "ALLowPass1.TSLF");
}

TEST(Thread, TerminateEndsTheLoopAndTheDestructorJoins) {
  std::atomic<int> rounds{0};
  bool finished = false;
  {
    Thread t("Worker", ThreadPriority::Normal, [&](Thread& self) {
      while (!self.Terminated()) {
        ++rounds;
        Sleep(0);
      }
      finished = true;
    });
    while (rounds == 0) Sleep(0);
    t.Terminate();
  }
  EXPECT_TRUE(finished);  // joined: the body's last write is visible
}

// Kept for whoever joins, and said, since nobody may look.
TEST(Thread, KeepsAndSaysTheExceptionThatEndedTheBody) {
  testing::internal::CaptureStderr();
  Thread t("Thrower", ThreadPriority::Normal, [](Thread&) { throw std::runtime_error("lost"); });
  t.Join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: thread Thrower ended: lost\n");
  ASSERT_TRUE(t.FatalException());
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(Thread, LowerPrioritiesSetTheNiceValue) {
  const struct {
    ThreadPriority priority;
    int nice;
  } cases[] = {{ThreadPriority::Idle, 19}, {ThreadPriority::Lowest, 10}, {ThreadPriority::Lower, 5}};
  for (const auto& c : cases) {
    int seen = -100;
    Thread t("Low", c.priority,
             [&](Thread&) { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); });
    t.Join();
    EXPECT_EQ(t.Applied(), PriorityApplied::NiceValue);
    EXPECT_EQ(seen, c.nice);
  }
}

TEST(Thread, HigherPrioritiesAreBestEffortAndNeverFail) {
  for (auto p : {ThreadPriority::Higher, ThreadPriority::Highest, ThreadPriority::TimeCritical}) {
    int policy = -1;
    bool ran = false;
    Thread t("High", p, [&](Thread&) {
      sched_param param{};
      pthread_getschedparam(pthread_self(), &policy, &param);
      ran = true;
    });
    t.Join();
    EXPECT_TRUE(ran);
    // Real time may be refused without privilege, so either outcome passes, as long as the policy
    // agrees with what Applied reports.
    EXPECT_EQ(policy == SCHED_RR, t.Applied() == PriorityApplied::RealTime);
  }
}

// Whether the system lets a thread move its nice value from `from` to `to`
// (an unprivileged one may only raise it).
bool NiceMayMove(int from, int to) {
  bool moved = false;
  std::thread([&] {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // A fresh thread leaves the test thread's nice value untouched. Going to `from` first stands
    // in for the starting level; the second call then succeeds only if the system allows that
    // move.
    moved = setpriority(PRIO_PROCESS, tid, from) == 0 && setpriority(PRIO_PROCESS, tid, to) == 0;
  }).join();
  return moved;
}

// A running thread that changes its level ends at the new one, real time
// included; the program's own nice value is "normal".
TEST(Thread, ALaterLevelReplacesTheEarlierOne) {
  const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const struct {
    const char* what;
    ThreadPriority first, then;
    int nice;  // where the system lets the thread go
    int otherwise;
  } cases[] = {
      {"lowest, then idle", ThreadPriority::Lowest, ThreadPriority::Idle, 19, 19},
      {"idle, then lower", ThreadPriority::Idle, ThreadPriority::Lower, 5, 19},
      {"lowest, then normal", ThreadPriority::Lowest, ThreadPriority::Normal, own, 10},
      {"highest, then lower", ThreadPriority::Highest, ThreadPriority::Lower, 5, 5},
      {"time-critical, then normal", ThreadPriority::TimeCritical, ThreadPriority::Normal, own, own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int nice = -100, policy = -1;
    Thread t("Levels", c.first, [&](Thread&) {
      SetCurrentThreadPriority(c.then);
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
      sched_param param{};
      pthread_getschedparam(pthread_self(), &policy, &param);
    });
    t.Join();
    // The starting nice value: 19 for Idle, 10 for Lowest, and `own` otherwise. For "idle, then
    // lower", 19 to 5 is a lowering; where that is refused, the thread stays at 19.
    const int before = c.first == ThreadPriority::Idle ? 19 : c.first == ThreadPriority::Lowest ? 10 : own;
    EXPECT_EQ(nice, NiceMayMove(before, c.nice) ? c.nice : c.otherwise);
    // Every case, time-critical included, must end under the ordinary policy, so the later level
    // has dropped real time.
    EXPECT_EQ(policy, SCHED_OTHER);
  }
}

}  // namespace
}  // namespace tavrel
