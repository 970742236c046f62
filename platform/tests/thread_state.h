#pragma once
// What the system says a thread of this process is doing, for tests that
// wait until another thread has gone to sleep where they expect it to.
//
//   const pid_t me = CurrentTid();
//   ...                                  // on another thread:
//   WaitUntil([&] { return ThreadStateOf(me) == 'S'; });
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tavrel::test {

inline pid_t CurrentTid() { return pid_t(::syscall(SYS_gettid)); }

// 'R' running or ready to run, 'S' asleep, 'D' waiting on a device, ...;
// '?' for a thread that has gone.
inline char ThreadStateOf(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t end = text.rfind(')');  // the name may hold anything
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

}  // namespace tavrel::test
