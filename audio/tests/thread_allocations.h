#pragma once
// Counts, thread by thread, the heap allocations (operator new) a test
// program makes while a count is open, so that a test can say which of the
// audio threads allocated. Include it in exactly one file of the program:
// it replaces the program's global operator new, which passes every request
// on to the C library's allocator, as the library's own does.
//
//   ThreadAllocations count;             // counting from here
//   ...;
//   for (auto& [thread, made] : count.ByThread()) ...   // system names ("waveIn 3") and counts
//
// Under a sanitizer, whose run-time owns operator new, nothing is replaced
// and Counting() is false. A thread claims one of a fixed set of counters at
// its first allocation while a count is open (claiming one allocates
// nothing); once the program has used them all, what threads make is
// listed under kUnplaced. Allocations the C library makes with malloc
// itself are not counted. One count at a time.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>

#include "platform/sanitizers.h"

namespace tavrel::test {

namespace allocations {

// Slots are never reused, so that a thread still counting into the last
// count's slot cannot count into a thread's of this one.
struct Slot {
  std::atomic<pid_t> tid{0};
  std::atomic<uint32_t> run{0};
  std::atomic<uint64_t> count{0};
};
inline Slot gSlots[4096];
inline std::atomic<size_t> gUsed{0};
inline std::atomic<uint64_t> gUnplaced{0};
inline std::atomic<uint32_t> gRun{0};   // the open count's number, 0 while none is
inline thread_local uint32_t tRun = 0;  // the count this thread's slot belongs to
inline thread_local Slot* tSlot = nullptr;

inline void Count() {
  const uint32_t run = gRun.load(std::memory_order_acquire);
  if (run == 0) return;
  if (tRun != run) {
    tRun = run;
    const size_t i = gUsed.fetch_add(1);
    tSlot = i < std::size(gSlots) ? &gSlots[i] : nullptr;
    if (tSlot) {
      tSlot->tid.store(pid_t(::syscall(SYS_gettid)), std::memory_order_relaxed);
      tSlot->run.store(run, std::memory_order_release);
    }
  }
  if (tSlot)
    tSlot->count.fetch_add(1, std::memory_order_relaxed);
  else
    gUnplaced.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace allocations

class ThreadAllocations {
 public:
  ThreadAllocations() : run_(++runs_), first_(allocations::gUsed.load()) {
    allocations::gRun.store(run_, std::memory_order_release);
  }
  ~ThreadAllocations() { allocations::gRun.store(0, std::memory_order_release); }
  ThreadAllocations(const ThreadAllocations&) = delete;
  ThreadAllocations& operator=(const ThreadAllocations&) = delete;

  static constexpr bool Counting() {
#if defined(TAVREL_ASAN) || defined(TAVREL_TSAN)
    return false;
#else
    return true;
#endif
  }

  static constexpr const char* kUnplaced = "threads past the counters";

  // What each thread that allocated has made so far, by its system name
  // (threads of one name summed); a thread that has ended is named by its id.
  std::map<std::string, uint64_t> ByThread() const {
    std::map<std::string, uint64_t> made;
    if (const uint64_t unplaced = allocations::gUnplaced.load() - unplaced_) made[kUnplaced] = unplaced;
    const size_t used = std::min(allocations::gUsed.load(), std::size(allocations::gSlots));
    for (size_t i = first_; i < used; ++i) {
      const allocations::Slot& s = allocations::gSlots[i];
      if (s.run.load(std::memory_order_acquire) != run_) continue;
      made[NameOfThread(s.tid.load(std::memory_order_relaxed))] += s.count.load(std::memory_order_relaxed);
    }
    return made;
  }
  // A thread's system name, by its kernel id.
  static std::string NameOfThread(pid_t tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    if (std::getline(comm, name)) return name;
    return "thread " + std::to_string(tid);
  }

 private:
  static inline uint32_t runs_ = 0;
  const uint32_t run_;
  const size_t first_;
  const uint64_t unplaced_ = allocations::gUnplaced.load();
};

}  // namespace tavrel::test

#if !defined(TAVREL_ASAN) && !defined(TAVREL_TSAN)
// The C library's own entry points (glibc), which the optimiser does not
// take for a mismatch with operator new.
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
}

void* operator new(std::size_t n) {
  tavrel::test::allocations::Count();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
#endif
