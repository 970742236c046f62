/*
 * Sets the calling thread's scheduling level and name, and runs a named body on a std::thread of
 * its own. SetCurrentThreadPriority maps each level to a nice value; the top two first try
 * round-robin real time and fall back to a nice value, and every nice path leaves real time first.
 * A Thread's constructor starts the thread, whose Run names it, applies the priority, records its
 * id and only then sets started_, so ThreadID and Applied block until those fields are written.
 * The destructor joins.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/say.h"

namespace tavrel {
namespace {

bool TryNice(int nice) {
  // On Linux, PRIO_PROCESS with a thread id from gettid changes this one thread's nice value, not
  // the whole process's.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, tid, nice) == 0;
}

// A thread that left real-time scheduling takes its nice value into
// account again; false when it stays real-time.
bool LeaveRealTime() {
  int policy = SCHED_OTHER;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return false;
  // A thread not under SCHED_RR or SCHED_FIFO has nothing to leave, which counts as success.
  if (policy != SCHED_RR && policy != SCHED_FIFO) return true;
  // SCHED_OTHER takes only priority 0; any other value is refused.
  param.sched_priority = 0;
  return pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) == 0;
}

// A nice value after leaving real time; Unchanged when either is refused.
PriorityApplied Nice(int nice) {
  // The && short-circuits: when leaving real time is refused, setpriority is never called.
  return LeaveRealTime() && TryNice(nice) ? PriorityApplied::NiceValue : PriorityApplied::Unchanged;
}

// The program's own level, the main thread's nice value (a thread inherits
// its creator's, which may be another level).
PriorityApplied BackToNormal() {
  if (!LeaveRealTime()) return PriorityApplied::Unchanged;
  // getpriority may legitimately return -1, so only errno can show that it failed.
  errno = 0;
  // With the process id as target, this reads the main thread's nice value, whose thread id equals
  // the pid.
  const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  if (errno != 0 || normal == own) return PriorityApplied::Unchanged;
  return TryNice(normal) ? PriorityApplied::NiceValue : PriorityApplied::Unchanged;
}

bool TryRealTime(int policy, int level) {
  sched_param param{};
  const int low = sched_get_priority_min(policy);
  const int high = sched_get_priority_max(policy);
  // sched_get_priority_min returns -1 on an unknown policy.
  if (low < 0 || high < low) return false;
  // Where SCHED_RR spans 1 to 99, level 1 asks for 2 and level 2 asks for 3; std::min keeps the
  // result inside a narrower range.
  param.sched_priority = std::min(low + level, high);
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

}  // namespace

PriorityApplied SetCurrentThreadPriority(ThreadPriority priority) {
  switch (priority) {
    // 19 is the weakest nice value; negative values, below, usually need privilege and otherwise
    // give Unchanged.
    case ThreadPriority::Idle: return Nice(19);
    case ThreadPriority::Lowest: return Nice(10);
    case ThreadPriority::Lower: return Nice(5);
    case ThreadPriority::Normal: return BackToNormal();
    case ThreadPriority::Higher: return Nice(-5);
    case ThreadPriority::Highest:
      // Round-robin so that equal real-time threads still share the CPU.
      if (TryRealTime(SCHED_RR, 1)) return PriorityApplied::RealTime;
      return Nice(-10);
    case ThreadPriority::TimeCritical:
      if (TryRealTime(SCHED_RR, 2)) return PriorityApplied::RealTime;
      return Nice(-15);
  }
  // Reached only for a value outside the enum.
  return PriorityApplied::Unchanged;
}

// pthread_setname_np takes at most 16 bytes with the terminator and fails on anything longer, so
// the name is cut to 15 bytes.
void SetCurrentThreadName(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

Thread::Thread(std::string name, ThreadPriority priority, Body body) : name_(std::move(name)), body_(std::move(body)) {
  // The lambda captures this; name_ and body_ are already built by the member initializers when
  // Run starts.
  thread_ = std::thread([this, priority] { Run(priority); });
}

Thread::~Thread() { Join(); }

void Thread::Run(ThreadPriority priority) {
  SetCurrentThreadName(name_);
  applied_ = SetCurrentThreadPriority(priority);
  id_ = GetCurrentThreadId();
  // Set after id_ and applied_ are written, so a waiter in ThreadID or Applied sees their final
  // values.
  started_.Set();
  try {
    // The body gets *this so it can poll Terminated.
    if (body_) body_(*this);
  } catch (...) {
    // fatal_ is written on this thread; FatalException reads it after Join has synchronized with
    // the thread's end.
    fatal_ = std::current_exception();
    Say({"thread ", name_, " ended: ", ExceptionText(fatal_)});
  }
}

uint32_t Thread::ThreadID() {
  started_.WaitFor(INFINITE);
  return id_;
}

PriorityApplied Thread::Applied() {
  started_.WaitFor(INFINITE);
  return applied_;
}

void Thread::Join() {
  // Joining from the thread itself would throw, so that case returns at once; a second call finds
  // the thread no longer joinable.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace tavrel
