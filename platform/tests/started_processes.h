#pragma once
// Processes a test starts through a shell command and must see end.
//
//   AdoptingOrphans adopting;                    // what a shell leaves comes to us
//   std::vector<int> pids = ReadPids(dir / "pids");  // the command wrote them, one a line
//   StartedProcesses leftOver(pids);             // killed at the end of the scope if still running
//   EXPECT_TRUE(WaitUntil([&] { return ::waitpid(pids[1], nullptr, WNOHANG) == pids[1]; }));
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::wavetest {

// While one lives, what a process of ours leaves behind when it ends comes
// to this process, rather than to the system's first one, to be waited for.
class AdoptingOrphans {
 public:
  AdoptingOrphans() : adopting_(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {}
  ~AdoptingOrphans() {
    if (adopting_) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  AdoptingOrphans(const AdoptingOrphans&) = delete;
  AdoptingOrphans& operator=(const AdoptingOrphans&) = delete;
  bool Adopting() const { return adopting_; }

 private:
  bool adopting_;
};

// The numbers a command wrote to `file`, one a line.
inline std::vector<int> ReadPids(const std::filesystem::path& file) {
  std::vector<int> pids;
  std::ifstream in(file);
  for (int pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// When the process `pid` started, in ticks since boot; 0 when it is gone.
inline unsigned long long ProcessStart(int pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  for (int n = 3; n < 22 && fields >> field; ++n) {
  }
  unsigned long long start = 0;
  fields >> start;
  return start;
}

// Whether the process `pid` has ended (or is gone).
inline bool Ended(int pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' || stat[name + 2] == 'X';
}

// Processes a test started, the first a shell and the others what it
// started: whatever of them still runs when this goes (a failed test) is
// killed, the last started first, and waited for where it is ours. A number
// the system has given to a later process since is left alone.
class StartedProcesses {
 public:
  explicit StartedProcesses(std::vector<int> pids) {
    for (int pid : pids) started_.emplace_back(pid, ProcessStart(pid));
  }
  ~StartedProcesses() {
    for (auto it = started_.rbegin(); it != started_.rend(); ++it)
      if (it->second && ProcessStart(it->first) == it->second) {
        ::kill(it->first, SIGKILL);
        ::waitpid(it->first, nullptr, 0);  // at once when it is not ours
      }
  }
  StartedProcesses(const StartedProcesses&) = delete;
  StartedProcesses& operator=(const StartedProcesses&) = delete;

 private:
  std::vector<std::pair<int, unsigned long long>> started_;  // number, start
};

}  // namespace tavrel::wavetest
