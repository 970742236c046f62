#include "platform/wave/commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace tavrel {
namespace {

// How often the watch looks at the commands while they may still end by themselves.
constexpr std::chrono::milliseconds kCommandLookEvery{10};

std::string ChildrenFile() { return "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/children"; }

std::vector<int> ListedChildren() {
  std::vector<int> pids;
  std::ifstream list(ChildrenFile());
  for (int pid; list >> pid;) pids.push_back(pid);
  return pids;
}

// One process as /proc shows it. Its start (in ticks since boot) tells it
// from a later process given the same number.
struct ProcessEntry {
  int pid = 0;
  int parent = 0;
  unsigned long long start = 0;
  bool ended = false;  // a zombie: ended, and not yet waited for

  bool Same(const ProcessEntry& other) const { return pid == other.pid && start == other.start; }
};

// /proc/<pid>/stat; false when there is no such process.
bool ReadProcess(int pid, ProcessEntry& entry) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return false;
  // The name, in parentheses, may hold anything: the fields follow its last ')'.
  const std::size_t name = text.rfind(')');
  if (name == std::string::npos) return false;
  std::istringstream fields(text.substr(name + 1));
  char state = 0;
  fields >> state >> entry.parent;
  std::string skipped;
  for (int field = 5; field < 22 && fields >> skipped; ++field) {
  }
  if (!(fields >> entry.start)) return false;
  entry.pid = pid;
  entry.ended = state == 'Z' || state == 'X';
  return true;
}

std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> all;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry entry;
    if (ReadProcess(std::stoi(name), entry)) all.push_back(entry);
  }
  return all;
}

// What the symbolic link at `path` names; "" when it is not there.
std::string LinkText(const std::string& path) {
  char text[256];
  const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

// Whether the descriptor `fd` of process `pid` was opened for reading only
// (a pipe's end the command reads, not the one written to it).
bool ReadOnly(int pid, const std::string& fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  std::string key;
  for (std::string value; info >> key >> value;)
    if (key == "flags:") return (std::stoul(value, nullptr, 8) & O_ACCMODE) == O_RDONLY;
  return false;
}

// Whether process `pid` reads from one of `inputs`.
bool ReadsOneOf(int pid, const std::vector<std::string>& inputs) {
  std::error_code error;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (std::find(inputs.begin(), inputs.end(), LinkText(it->path().string())) != inputs.end() &&
        ReadOnly(pid, it->path().filename().string()))
      return true;
  return false;
}

// Commands and every process they started or handed their input to, each
// kept as it was first seen, so that a number the system gives to a later
// process is never taken for one of them: a process started by one that
// ended since stays a member, though it now has another parent.
class CommandTree {
 public:
  explicit CommandTree(const std::vector<StartedCommand>& commands) {
    for (const StartedCommand& c : commands) {
      if (c.pid == ::getpid()) continue;
      members_.push_back({c.pid, 0, c.start, false});
      if (!c.input.empty()) inputs_.push_back(c.input);
    }
    Grow(true);
  }

  // Takes in what the running members started since the last look and,
  // with `holders`, the processes that read from a command's input; true
  // when there was any.
  bool Grow(bool holders) {
    const std::vector<ProcessEntry> all = AllProcesses();
    bool grew = false;
    auto take = [&](const ProcessEntry& p) {
      members_.push_back(p);
      grew = true;
    };
    for (const ProcessEntry& p : all)
      if (holders && !inputs_.empty() && Outside(p) && ReadsOneOf(p.pid, inputs_)) take(p);
    for (bool more = true; more;) {  // and what those started, from the same look
      more = false;
      for (const ProcessEntry& p : all)
        if (Outside(p) && RunningParent(p, all)) {
          take(p);
          more = true;
        }
    }
    return grew;
  }

  bool Running() const {
    return std::any_of(members_.begin(), members_.end(), [](const ProcessEntry& m) { return StillRuns(m); });
  }

  // Stopped, a process starts nothing more: what runs is stopped until no
  // new process comes, then all of it is killed.
  void End() {
    do Signal(SIGSTOP);
    while (Grow(true));
    Signal(SIGKILL);
  }

 private:
  static bool StillRuns(const ProcessEntry& member) {
    ProcessEntry now;
    return ReadProcess(member.pid, now) && now.Same(member) && !now.ended;
  }

  // A running process that is no member yet, nor this one.
  bool Outside(const ProcessEntry& p) const {
    return !p.ended && p.pid != ::getpid() &&
           std::none_of(members_.begin(), members_.end(), [&](const ProcessEntry& m) { return m.Same(p); });
  }

  // Whether `p`'s parent, as the same look saw it, is a member that runs.
  bool RunningParent(const ProcessEntry& p, const std::vector<ProcessEntry>& all) const {
    auto parent = std::find_if(all.begin(), all.end(), [&](const ProcessEntry& q) { return q.pid == p.parent; });
    return parent != all.end() && !parent->ended &&
           std::any_of(members_.begin(), members_.end(), [&](const ProcessEntry& m) { return m.Same(*parent); });
  }

  void Signal(int signal) const {
    for (const ProcessEntry& m : members_)
      if (StillRuns(m)) ::kill(m.pid, signal);
  }

  std::vector<ProcessEntry> members_;
  std::vector<std::string> inputs_;  // the commands' standard inputs
};

}  // namespace

ThreadChildren::ThreadChildren() : before_(ListedChildren()) { std::sort(before_.begin(), before_.end()); }

std::vector<StartedCommand> ThreadChildren::Started() const {
  std::vector<StartedCommand> started;
  for (int pid : ListedChildren()) {
    if (std::binary_search(before_.begin(), before_.end(), pid)) continue;
    ProcessEntry entry;
    if (!ReadProcess(pid, entry)) continue;
    std::string input = LinkText("/proc/" + std::to_string(pid) + "/fd/0");
    if (input.rfind("pipe:", 0) != 0) input.clear();  // a file or a terminal is no command's own
    started.push_back({pid, entry.start, std::move(input)});
  }
  return started;
}

bool ThreadChildren::Listed() {
  std::error_code error;
  return std::filesystem::exists(ChildrenFile(), error);
}

std::chrono::milliseconds SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void CloseEndingCommands(const std::vector<StartedCommand>& commands, const std::function<void()>& close,
                         const CommandClock& clock) {
  if (commands.empty()) {
    close();
    return;
  }
  const std::chrono::milliseconds deadline = clock() + kCommandEndWait;
  // Seen before the close begins: a shell that ends at once is waited for
  // by the close, and what it started could no longer be told by its parent.
  std::shared_ptr<CommandTree> tree;
  std::thread watch;
  try {
    tree = std::make_shared<CommandTree>(commands);
    watch = std::thread([tree, deadline, &clock] {
      try {
        while (tree->Running() && clock() < deadline) {
          std::this_thread::sleep_for(kCommandLookEvery);
          tree->Grow(false);
        }
        if (tree->Running()) tree->End();
      } catch (...) {
        // Out of memory while looking: the close goes on waiting as ALSA's would.
      }
    });
  } catch (...) {
    // No thread to watch with: ended now, so that the commands cannot hold
    // the close; without the memory to find them, the close waits as ALSA's.
    try {
      if (tree) tree->End();
    } catch (...) {  // as said above: the close then waits for them as ALSA's does
    }
  }
  close();
  if (watch.joinable()) watch.join();
}

}  // namespace tavrel
