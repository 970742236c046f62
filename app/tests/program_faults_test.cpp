// The real program under faults. Without a display it will not start; when
// the X server goes away under it, it stops its audio, saves its choices,
// says why and ends, never hangs; asked to end by a signal (an interrupt, a
// termination, its terminal hanging up) it closes its window as its close
// button would, and either request ends it as well while it starts; a
// capture device whose open never returns costs it a bounded wait, after
// which its window is up and says why; so does a preferences file it
// cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/program_harness.h"
#include "app/tests/x_cut.h"
#include "platform/inifiles.h"
#include "platform/tests/sweeps.h"
#include "platform/tests/wait_until.h"
#include "platform/tests/wave_alsa_test.h"
#include "platform/tests/x_display.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using namespace apptest;

// Races are reported under ThreadSanitizer: there a race test runs its
// whole sweep, as in Release.
#ifdef TAVREL_TSAN
constexpr bool kWholeSweeps = true;
#else
constexpr bool kWholeSweeps = test::kFullSweeps;
#endif

// The program in a folder of its own (its preferences go beside it), on
// the tests' ALSA devices (files unless told otherwise).
class ProgramFolder {
 public:
  explicit ProgramFolder(wavetest::AlsaRoutes routes = wavetest::AlsaRoutes::Files)
      : alsa_({.routes = routes}), dir_(alsa_.OutputPath().parent_path() / "program") {
    fs::create_directories(dir_);
    fs::copy_file(kProgram, dir_ / "tavrel");
  }
  std::string Program() const { return (dir_ / "tavrel").string(); }
  fs::path Dir() const { return dir_; }
  wavetest::AlsaTestConfig& Alsa() { return alsa_; }
  fs::path Ini() const { return dir_ / "tavrel.ini"; }
  fs::path Log() const { return dir_ / "output.txt"; }

 private:
  wavetest::AlsaTestConfig alsa_;
  fs::path dir_;
};

// True once the window of that title is on the screen: the window exists,
// hidden, from the start of its creation.
bool WindowMapped(const std::string& display, const std::string& title) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XWindowAttributes a{};
  const std::optional<Window> w = WindowNamed(d, title);
  // A window gone meanwhile is not on the screen; the default handler would end the test.
  XErrorHandler before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const bool mapped = w && XGetWindowAttributes(d, *w, &a) && a.map_state == IsViewable;
  XSetErrorHandler(before);
  XCloseDisplay(d);
  return mapped;
}

TEST(ProgramDisplay, WithoutADisplayItSaysSoAndEnds) {
  if (!*kProgram) GTEST_SKIP() << "the program is not built in this tree";
  struct Case {
    const char* name;
    std::optional<std::string> display;
  } cases[] = {{"unset", std::nullopt}, {"nowhere", ":9999"}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    ProgramRun run(folder.Program(), folder.Log(), {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited(); })) << "still running without a display";
    EXPECT_EQ(run.ExitCode(), 1);
    const std::string out = ReadText(folder.Log());
    EXPECT_EQ(out.rfind("Tavrel: no display", 0), 0u) << out;
    EXPECT_FALSE(fs::exists(folder.Ini())) << "nothing ran, so nothing is saved";
  }
}

// A display that goes while the program starts, wherever in its start: it
// says so, as when the display goes later, never with Xlib's own message
// and end. The connection breaks as the program sends a chosen request, so
// where does not depend on time. Through this display SDL's video makes
// about 125 requests as it starts (on two connections, the second one
// short-lived in its use), the last ones for a hidden window it makes to
// learn its connection; then the main window is made (from request 128)
// and shown (its map is about the 180th).
TEST(ProgramDisplay, ADisplayLostWhileItStartsIsSaid) {
  if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
  test::TestDisplay x;
  if (std::string why = x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
  const std::string server = std::getenv("DISPLAY");
  const struct {
    const char* what;
    XConnectionCut::Where where;
  } cases[] = {
      {"the video's connection, once open", {1, 0}},
      {"the video's connection, at its first request", {1, 1}},
      {"as the video starts", {1, 40}},
      {"the second connection, once open", {2, 0}},
      {"the second connection, at a request", {2, 3}},
      {"as the video's hidden window is made", {1, 100}},
      {"as the main window is made", {1, 150}},
      {"once the main window is shown", {1, 200}},
  };
  struct Run {
    std::unique_ptr<XConnectionCut> cut;
    ProgramFolder folder;
    std::optional<ProgramRun> program;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const auto& c : cases) {
    auto r = std::make_unique<Run>();
    r->cut = std::make_unique<XConnectionCut>(server, c.where);
    if (!r->cut->Ready()) GTEST_SKIP() << "no port to stand in front of the display";
    r->program.emplace(r->folder.Program(), r->folder.Log(),
                       std::map<std::string, std::optional<std::string>>{{"DISPLAY", r->cut->Display()}});
    ASSERT_TRUE(r->program->Started());
    runs.push_back(std::move(r));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    Run& r = *runs[i];
    ASSERT_TRUE(test::WaitUntil([&] { return r.program->Exited(); })) << "still running without its display\n"
                                                                      << ReadText(r.folder.Log());
    const std::string out = ReadText(r.folder.Log());
    EXPECT_TRUE(r.cut->Done()) << out;
    EXPECT_EQ(r.program->ExitCode(), 1) << out;
    EXPECT_NE(out.find("Tavrel: the display was lost\n"), std::string::npos) << out;
  }
}

TEST(ProgramDisplay, ALostDisplayEndsItInOrder) {
  if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
  // When the server went, Xlib used to end the process from the GUI thread
  // and from the capture thread at once, which deadlocked in exit about once
  // in 35 tries. Each program here loses its own server at a different
  // moment: in its start sequence, or with the audio running.
  // The whole sweep meets the deadlock's odds; other builds keep two rounds.
  const int kRounds = kWholeSweeps ? 9 : 2, kAtOnce = 4;
  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> delayMs(0, 400);
  struct Run {
    test::TestDisplay x;
    std::string display;
    ProgramFolder folder;
    std::optional<ProgramRun> program;
    int delay = 0;
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Run>> runs;
    for (int i = 0; i < kAtOnce; ++i) {
      auto r = std::make_unique<Run>();
      if (std::string why = r->x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
      r->display = std::getenv("DISPLAY");
      r->program.emplace(r->folder.Program(), r->folder.Log(),
                         std::map<std::string, std::optional<std::string>>{{"DISPLAY", r->display}});
      ASSERT_TRUE(r->program->Started());
      r->delay = delayMs(random);
      runs.push_back(std::move(r));
    }
    for (auto& r : runs)
      ASSERT_TRUE(test::WaitUntil([&] { return r->program->Exited() || WindowShows(r->display, "Tavrel"); }))
          << "no window\n"
          << ReadText(r->folder.Log());
    // Each server ends its own time after its window showed.
    std::vector<Run*> byDelay;
    for (auto& r : runs) byDelay.push_back(r.get());
    std::sort(byDelay.begin(), byDelay.end(), [](Run* a, Run* b) { return a->delay < b->delay; });
    int slept = 0;
    for (Run* r : byDelay) {
      ASSERT_FALSE(r->program->Exited()) << ReadText(r->folder.Log());
      std::this_thread::sleep_for(std::chrono::milliseconds(r->delay - slept));
      slept = r->delay;
      // Every connection drops, as when the session ends.
      r->x.End(SIGTERM);
    }
    for (auto& r : runs) {
      // Any wait at all would be a hang: the bound is the test's hang guard.
      ASSERT_TRUE(test::WaitUntil([&] { return r->program->Exited(); })) << "still running without its display\n"
                                                                         << ReadText(r->folder.Log());
      const std::string out = ReadText(r->folder.Log());
      EXPECT_EQ(r->program->ExitCode(), 1) << out;
      EXPECT_NE(out.find("Tavrel: the display was lost\n"), std::string::npos) << out;
      // The window's close ran: the choices are saved.
      TIniFile saved(r->folder.Ini().string());
      EXPECT_EQ(saved.ReadString("AudioDevices", "OutDevice", "?"), "Default") << out;
    }
    // Last made, first gone: each server's DISPLAY setting unwinds to the one before.
    while (!runs.empty()) runs.pop_back();
  }
}

TEST(ProgramSignals, EachEndSignalClosesTheWindowInOrder) {
  if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
  test::TestDisplay x;
  if (std::string why = x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
  const std::string display = std::getenv("DISPLAY");
  const struct {
    const char* what;
    int signal;
  } cases[] = {{"interrupt", SIGINT}, {"termination", SIGTERM}, {"hang-up", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    ProgramRun run(folder.Program(), folder.Log(), {{"DISPLAY", display}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited() || WindowShows(display, "Tavrel"); }))
        << ReadText(folder.Log());
    ASSERT_FALSE(run.Exited()) << ReadText(folder.Log());
    ASSERT_EQ(::kill(run.Pid(), c.signal), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited(); })) << "still running\n" << ReadText(folder.Log());
    // Ended by its own close, which saved the choices: nothing to say.
    EXPECT_EQ(run.ExitCode(), 0) << ReadText(folder.Log());
    EXPECT_EQ(ReadText(folder.Log()).find("Tavrel:"), std::string::npos) << ReadText(folder.Log());
    TIniFile saved(folder.Ini().string());
    EXPECT_EQ(saved.ReadString("AudioDevices", "InDevice", "?"), "Default");
    EXPECT_EQ(saved.ReadString("AudioDevices", "OutDevice", "?"), "Default");
  }
}

// Its window exists, hidden, from the start of its creation, and a session
// manager (or wmctrl -c) may close it then; an end signal may come as early.
// Either ends the program as a close once the window is up does: the
// window's close saves the choices once, those the start restored, and the
// program ends (the close used to hide the window half-way through its
// start, which then went on and showed it with the audio running).
//
// Early here means in the start: the capture the start opens reads a pipe
// whose writer comes only once the request is out. The outcome asked for
// is the same wherever the request lands, so nothing here depends on when.
TEST(ProgramStart, AnEarlyCloseEndsItAsALaterOneDoes) {
  if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
  test::TestDisplay x;
  if (std::string why = x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
  const std::string display = std::getenv("DISPLAY");
  auto closeButton = [&](ProgramRun&) { return CloseWindowNamed(display, "Tavrel"); };
  auto endSignal = [&](ProgramRun& run) { return WindowShows(display, "Tavrel") && ::kill(run.Pid(), SIGTERM) == 0; };
  const struct {
    const char* what;
    bool early;
    std::function<bool(ProgramRun&)> request;  // false: not yet made
  } cases[] = {
      {"its close button, as soon as the window exists", true, closeButton},
      {"an end signal, as soon as the window exists", true, endSignal},
      {"its close button, once the window is up", false, closeButton},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder(wavetest::AlsaRoutes::FifoNoWriter);
    // Neither name is the first of its list: only the end of the start selects them.
    std::ofstream(folder.Ini()) << "[AudioDevices]\nInDevice=Tavrel Capture\nInDeviceLine=\nOutDevice=Tavrel Route\n";
    if (!c.early) folder.Alsa().OpenFifoWriter();
    RenameWatch saves(folder.Dir());
    ASSERT_TRUE(saves.Ready());
    ProgramRun run(folder.Program(), folder.Log(), {{"DISPLAY", display}});
    ASSERT_TRUE(run.Started());
    if (!c.early) {
      ASSERT_TRUE(test::WaitUntil([&] { return run.Exited() || WindowMapped(display, "Tavrel"); }))
          << ReadText(folder.Log());
    }
    bool asked = false;
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited() || (asked = c.request(run)); })) << ReadText(folder.Log());
    ASSERT_TRUE(asked) << "it ended before it was asked to\n" << ReadText(folder.Log());
    if (c.early) folder.Alsa().OpenFifoWriter();
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited(); })) << "still running\n" << ReadText(folder.Log());
    EXPECT_EQ(run.ExitCode(), 0) << ReadText(folder.Log());
    // One close, one save: each of its three entries replaces the file.
    EXPECT_EQ(saves.Count("tavrel.ini"), 3) << ReadText(folder.Log());
    TIniFile saved(folder.Ini().string());
    EXPECT_EQ(saved.ReadString("AudioDevices", "InDevice", "?"), "Tavrel Capture");
    EXPECT_EQ(saved.ReadString("AudioDevices", "InDeviceLine", "?"), "");
    EXPECT_EQ(saved.ReadString("AudioDevices", "OutDevice", "?"), "Tavrel Route");
  }
}

// The program on a display of its own, beside a preferences file the
// test makes.
class ProgramPrefs : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
    if (std::string why = x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
    display = std::getenv("DISPLAY");
  }
  test::TestDisplay x;
  std::string display;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type type;  // of what is there after the close
  };
};

// A preferences file that never ends (it took all memory before the window
// showed) or that never answers (it held the start for good): the window
// comes up all the same, says why the file was not read, and leaves it as
// it is when it closes.
TEST_F(ProgramPrefs, AFileItCannotReadIsSaidAndLeftAsItIs) {
  const Case cases[] = {
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, fs::file_type::symlink},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, fs::file_type::fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    c.make(folder.Ini());
    ProgramRun run(folder.Program(), folder.Log(), {{"DISPLAY", display}});
    ASSERT_TRUE(run.Started());
    // Mapped once its start has ended: a close asked of the window before
    // then is not what this is about.
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited() || WindowMapped(display, "Tavrel"); }))
        << ReadText(folder.Log());
    ASSERT_FALSE(run.Exited()) << ReadText(folder.Log());
    ASSERT_TRUE(CloseWindowNamed(display, "Tavrel"));
    ASSERT_TRUE(test::WaitUntil([&] { return run.Exited(); })) << "still running\n" << ReadText(folder.Log());
    EXPECT_EQ(run.ExitCode(), 0) << ReadText(folder.Log());
    const std::string ini = folder.Ini().string(), out = ReadText(folder.Log());
    EXPECT_NE(out.find("Tavrel: Cannot read the INI file " + ini +
                       ": not a regular file; the preferences start on their defaults\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Tavrel: Cannot read the INI file " + ini +
                       ": not a regular file (left as it is, nothing saved); the choices of this run are not kept\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(fs::symlink_status(folder.Ini()).type(), c.type);
  }
}

TEST(ProgramDevices, ACaptureThatNeverOpensLeavesTheWindowUpAndSaysWhy) {
  if (const std::string why = ProgramWindowMissing(); !why.empty()) GTEST_SKIP() << why;
  test::TestDisplay x;
  if (std::string why = x.Open(/*ownServer=*/true); !why.empty()) GTEST_SKIP() << why;
  const std::string display = std::getenv("DISPLAY");
  // The default capture reads a pipe that nobody ever opens for writing.
  ProgramFolder folder(wavetest::AlsaRoutes::FifoNoWriter);
  ProgramRun run(folder.Program(), folder.Log(), {{"DISPLAY", display}});
  ASSERT_TRUE(run.Started());
  const std::string said =
      "Tavrel: input \"Default\": Can't open audio device. - 1 - 1 (the device did not open within 2 s)\n";
  ASSERT_TRUE(test::WaitUntil([&] { return run.Exited() || ReadText(folder.Log()) == said; }))
      << ReadText(folder.Log());
  ASSERT_FALSE(run.Exited()) << ReadText(folder.Log());
  ASSERT_TRUE(test::WaitUntil([&] { return WindowShows(display, "Tavrel"); }));
  // The window answers: its close button ends the program as always.
  ASSERT_TRUE(CloseWindowNamed(display, "Tavrel"));
  ASSERT_TRUE(test::WaitUntil([&] { return run.Exited(); })) << ReadText(folder.Log());
  EXPECT_EQ(run.ExitCode(), 0) << ReadText(folder.Log());
}

}  // namespace
}  // namespace tavrel
