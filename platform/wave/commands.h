#pragma once
// The commands an ALSA file device writes to ("|command" in place of its
// file name). ALSA starts the command through the shell when the device is
// set up, on the thread that sets it up, and its close closes the pipe and
// then waits for the shell to end: a command that never reads, or that
// started a process that does not end, would hold the close and outlive the
// program.
//
//   const ThreadChildren before;                      // what this thread started so far
//   snd_pcm_hw_params(pcm, hw);                       // may start the command
//   std::vector<StartedCommand> commands = before.Started();  // the device's
//   ...
//   CloseEndingCommands(commands, [&] { snd_pcm_close(pcm); });
//
// The children of one thread are read from /proc/self/task/<id>/children;
// where the system does not list them, no command is known and the close
// waits for the command as ALSA's does.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// How long a command may take to end once its device begins to close, as
// one that reads to the end of its input and then ends does; kept well
// within the time a closing handle waits for its driver thread.
inline constexpr std::chrono::milliseconds kCommandEndWait{1000};

// A process a thread started, as it was when first seen.
struct StartedCommand {
  int pid = 0;
  // When it started, in ticks since boot: tells it from a later process
  // given the same number.
  unsigned long long start = 0;
  // Its standard input as the system names it ("pipe:[4711]"), or "": a
  // process that holds the same pipe has it from the command, whoever its
  // parent is by now.
  std::string input;
};

// The processes the calling thread had started when this was made, so
// that those it starts later can be told apart.
class ThreadChildren {
 public:
  ThreadChildren();
  // Children the calling thread (the one that made this) started since, and
  // that have not been waited for.
  std::vector<StartedCommand> Started() const;
  // Whether the system lists the children of a thread.
  static bool Listed();

 private:
  std::vector<int> before_;
};

// The time the wait for a command is measured on.
using CommandClock = std::function<std::chrono::milliseconds()>;
std::chrono::milliseconds SteadyMilliseconds();

// Runs `close`, which waits for the `commands` to end. Each command, with
// every process it started and every process that holds its input, gets
// kCommandEndWait of `clock` from now to end; what still runs then is ended
// (stopped first, so that it starts nothing more, then killed), so that
// `close` returns and nothing of the commands outlives it. Returns once
// `close` has and the watch is over. The watch looks at the clock from a
// thread of its own.
void CloseEndingCommands(const std::vector<StartedCommand>& commands, const std::function<void()>& close,
                         const CommandClock& clock = SteadyMilliseconds);

}  // namespace tavrel
