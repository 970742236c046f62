// The commands a file device writes to, as ALSA runs one: a shell reading a
// pipe this process writes, found among what the thread that set the
// device up started, and ended at the close once its time to end by itself
// has passed on a clock the test moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/started_processes.h"
#include "platform/tests/wait_until.h"
#include "platform/wave/commands.h"

extern char** environ;

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// `sh -c command` reading a pipe this process writes. Closing it, as ALSA's
// close does, ends its input and waits for the shell.
class CommandOnAPipe {
 public:
  explicit CommandOnAPipe(const std::string& command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    std::string sh = "sh", c = "-c", text = command;
    char* argv[] = {sh.data(), c.data(), text.data(), nullptr};
    if (::posix_spawnp(&pid_, "sh", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    input_ = fds[1];
  }
  ~CommandOnAPipe() {
    if (input_ >= 0) ::close(input_);
  }
  CommandOnAPipe(const CommandOnAPipe&) = delete;
  CommandOnAPipe& operator=(const CommandOnAPipe&) = delete;

  int Pid() const { return pid_; }
  // Starts a process that holds the command's input for writing, as one the
  // program started besides would: its number, or -1.
  int StartWriter() const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_, 3);
    std::string sleep = "sleep", seconds = "1000";
    char* argv[] = {sleep.data(), seconds.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "sleep", &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  bool Write(const std::string& text) { return ::write(input_, text.data(), text.size()) == ssize_t(text.size()); }
  void Close() {
    ::close(input_);
    input_ = -1;
    ::waitpid(pid_, &status_, 0);
  }
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

// A clock that stands still until the test moves it, and counts the looks
// at it.
class StillClock {
 public:
  CommandClock Function() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++looks_;
      return now_;
    };
  }
  int Looks() {
    std::lock_guard lock(mutex_);
    return looks_;
  }
  // Until the clock has been looked at `more` times from now; false when it
  // never is.
  bool LookedAtAgain(int more) {
    const int looks = Looks();
    return test::WaitUntil([&] { return Looks() >= looks + more; });
  }
  void Move(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }

 private:
  std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  int looks_ = 0;
};

class WaveCommands : public testing::Test {
 protected:
  void SetUp() override {
    if (!ThreadChildren::Listed())
      GTEST_SKIP() << "this kernel does not list a thread's children (/proc/self/task/<id>/children), "
                      "so no command is told from what other threads start";
    ASSERT_TRUE(adopting.Adopting());
    std::string made = (fs::temp_directory_path() / "tavrel-commands-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    dir = made;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string At(const char* name) const { return (dir / name).string(); }
  // A named pipe a command waits on (`read x < gate`) until the test opens it.
  std::string Gate(const char* name) {
    const std::string gate = At(name);
    EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    return gate;
  }
  // Lets a command waiting on `gate` go; false when none comes to wait.
  static bool Open(const std::string& gate) {
    int fd = -1;
    if (!test::WaitUntil([&] { return (fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }))
      return false;
    ::close(fd);
    return true;
  }
  static bool KilledWith(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

  wavetest::AdoptingOrphans adopting;
  fs::path dir;
  StillClock clock;
};

// What a thread started is told from what another thread starts meanwhile,
// with the pipe its input comes from.
TEST_F(WaveCommands, AThreadsCommandsAreThoseItStarted) {
  CommandOnAPipe others("exec cat > /dev/null");  // this thread's, running meanwhile
  std::thread([&] {
    const ThreadChildren before;
    CommandOnAPipe mine("exec cat > /dev/null");
    const std::vector<StartedCommand> started = before.Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].pid, mine.Pid());
    EXPECT_EQ(started[0].start, wavetest::ProcessStart(mine.Pid()));
    char link[64] = {};
    ASSERT_GT(::readlink(("/proc/" + std::to_string(mine.Pid()) + "/fd/0").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(started[0].input, link);
    EXPECT_EQ(started[0].input.rfind("pipe:", 0), 0u);
    mine.Close();
    EXPECT_TRUE(before.Started().empty()) << "a command waited for is no longer the thread's";
  }).join();
  others.Close();
}

// A command that ends once its input ends is let be while it does: it
// still runs after its input ended and the watch looked again, and then
// ends by itself, all of its input read.
TEST_F(WaveCommands, ACommandThatEndsWithItsInputIsLetBe) {
  const std::string heard = At("heard"), eof = At("eof"), ended = At("ended"), gate = Gate("gate");
  const ThreadChildren before;
  CommandOnAPipe command("cat > " + heard + "; echo > " + eof + "; read x < " + gate + "; echo > " + ended);
  const std::vector<StartedCommand> started = before.Started();
  ASSERT_EQ(started.size(), 1u);
  const wavetest::StartedProcesses leftOver({command.Pid()});
  const std::string played = "what the device played\n";
  ASSERT_TRUE(command.Write(played));
  std::atomic<bool> ranPastItsInput{false};
  std::thread user([&] {
    if (test::WaitUntil([&] { return fs::exists(eof); }) && clock.LookedAtAgain(2))
      ranPastItsInput = ::kill(command.Pid(), 0) == 0;
    Open(gate);
  });
  CloseEndingCommands(
      started, [&] { command.Close(); }, clock.Function());
  user.join();
  EXPECT_TRUE(ranPastItsInput) << "ended before its time was up";
  EXPECT_TRUE(WIFEXITED(command.Status()) && WEXITSTATUS(command.Status()) == 0) << command.Status();
  EXPECT_TRUE(fs::exists(ended));
  std::ifstream in(heard);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), played);
}

// What still runs when the command's time is up is ended: the shell that
// never reads and what it started, what a shell that ended before the close
// left reading its input, and what it started while the watch waited and
// then left. Until then all of it runs; a process that only writes to the
// command is none of its own and is let be.
TEST_F(WaveCommands, WhatStillRunsWhenTheTimeIsUpIsEnded) {
  const std::string pids = At("pids"), late = At("late"), leave = At("leave");
  // A process of the shell's that reads its input: the shell hands
  // background processes none of their own.
  const std::string reading = "sleep 1000 <&3 3<&- & echo $! >> " + pids;
  const std::string other = "sleep 1000 & echo $! >> " + pids;
  struct Case {
    const char* what;
    std::string command;    // writes the numbers of what it starts to `pids`
    std::size_t startedBy;  // the processes it starts before the close
    bool startsLate;        // it starts one more once the watch waits, at `late`
    bool leaves;            // the shell ends once told, at `leave`
    bool leavesFirst;       // ... before the close
  };
  const Case cases[] = {
      {"never reads", other + "; wait", 1, false, false, false},
      {"left processes reading its input", "exec 3<&0; " + reading + "; " + reading + "; read x < " + leave, 2, false,
       true, true},
      {"starts a process while the watch waits, then leaves it",
       "read x < " + late + "; " + other + "; read x < " + leave, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pids);
    for (const std::string& gate : {late, leave}) {
      fs::remove(gate);
      ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    }
    const ThreadChildren before;
    CommandOnAPipe command(c.command);
    const std::vector<StartedCommand> started = before.Started();
    ASSERT_EQ(started.size(), 1u);
    const wavetest::StartedProcesses leftOver({command.Pid()});
    // Writes to the command, as a process the program started besides may.
    const int writer = command.StartWriter();
    ASSERT_GT(writer, 0);
    const wavetest::StartedProcesses writerLeftOver({writer});
    ASSERT_TRUE(test::WaitUntil([&] { return wavetest::ReadPids(pids).size() == c.startedBy; }));
    if (c.leavesFirst) {
      ASSERT_TRUE(Open(leave));
      ASSERT_TRUE(test::WaitUntil([&] { return wavetest::Ended(command.Pid()); }));
    }
    std::atomic<bool> ranUntilTheTimeWasUp{false};
    std::thread user([&] {
      const std::size_t all = c.startedBy + c.startsLate;
      const bool ready =
          clock.LookedAtAgain(2) &&
          (!c.startsLate || (Open(late) && test::WaitUntil([&] { return wavetest::ReadPids(pids).size() == all; }) &&
                             clock.LookedAtAgain(2))) &&
          (!c.leaves || c.leavesFirst ||
           (Open(leave) && test::WaitUntil([&] { return wavetest::Ended(command.Pid()); }) && clock.LookedAtAgain(2)));
      bool running = ready && (c.leaves || !wavetest::Ended(command.Pid()));
      for (int child : wavetest::ReadPids(pids)) running = running && !wavetest::Ended(child);
      ranUntilTheTimeWasUp = running;
      clock.Move(kCommandEndWait);
    });
    CloseEndingCommands(
        started, [&] { command.Close(); }, clock.Function());
    user.join();
    const std::vector<int> children = wavetest::ReadPids(pids);
    const wavetest::StartedProcesses childrenLeftOver(children);
    EXPECT_TRUE(ranUntilTheTimeWasUp) << "ended before its time was up";
    EXPECT_EQ(children.size(), c.startedBy + c.startsLate);
    if (c.leaves)
      EXPECT_TRUE(WIFEXITED(command.Status())) << command.Status();
    else
      EXPECT_TRUE(KilledWith(command.Status(), SIGKILL)) << command.Status();
    // Each came to this process as the shell ended.
    for (int child : children) {
      int status = 0;
      EXPECT_TRUE(test::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }))
          << "process " << child << " still runs";
      EXPECT_TRUE(KilledWith(status, SIGKILL)) << child << ": " << status;
    }
    EXPECT_FALSE(wavetest::Ended(writer)) << "a process that writes to the command was ended";
  }
}

}  // namespace
}  // namespace tavrel
