/*
 * Tests the framework's dynamic-library loaders and graphics start-up on Linux. The program's
 * built-in loaders find nothing, while a loader pointed at a test library built beside this
 * program binds its whole entry table. The graphics module starts once and shuts down once.
 * GraphicsStartup loads that library itself and reads its call counters through two exported
 * fixture functions. One test runs a separate probe program in a watched temporary folder to show
 * that start-up opens no library file there. The last test checks the order of the framework
 * modules.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "framework/DirectXLoaders.h"
#include "framework/GDIPlusStartup.h"
#include "framework/modules.h"
#include "platform/dynlib.h"
#include "platform/tests/child_process.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The stand-in libraries are built next to this test program.
std::string StandIn(const std::string& file) { return ProgramFolder() + file; }

// The loaders of the program: the test environment ran their start-up.
TEST(DirectXLoaders, NoneIsFoundOnLinuxAndEachBindsNothing) {
  const struct {
    LibraryLoader& loader;
    size_t entries;
  } cases[] = {{VLDirect3D9(), 1}, {VLDirectSound(), 13}, {VLDirectDraw(), 9}};
  // Captures stderr so the test can require that failed loads print nothing.
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loader.FileName());
    EXPECT_FALSE(c.loader.Loaded());
    EXPECT_FALSE(c.loader.Load());
    EXPECT_FALSE(c.loader.Loaded());
    ASSERT_EQ(c.loader.EntryCount(), c.entries);
    for (size_t i = 0; i < c.entries; ++i) EXPECT_EQ(c.loader.Entry(i), nullptr);
    // Unload succeeds even though nothing was ever loaded.
    EXPECT_TRUE(c.loader.Unload());  // never loaded
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DirectXLoaders, ALibraryWithItsKeyEntryBindsTheWholeTable) {
  // With this library and entry index 6, Load succeeds and every entry in the table resolves.
  LibraryLoader loader("ddraw.dll", StandIn("libtavrel_ddraw.so"), DirectDrawEntryNames(), 6);
  ASSERT_TRUE(loader.Load());
  EXPECT_TRUE(loader.Loaded());
  EXPECT_TRUE(loader.Load());  // already loaded
  for (size_t i = 0; i < loader.EntryCount(); ++i) EXPECT_NE(loader.Entry(i), nullptr) << i;
  EXPECT_EQ(loader.EntryName(6), "DirectDrawCreate");
  EXPECT_EQ(reinterpret_cast<int (*)()>(loader.Entry(6))(), 5);
  EXPECT_EQ(loader.Entry(1), loader.Entry(2));  // one name, two variables
  EXPECT_TRUE(loader.Unload());
  EXPECT_FALSE(loader.Loaded());
  // Unloading clears every entry back to null.
  for (size_t i = 0; i < loader.EntryCount(); ++i) EXPECT_EQ(loader.Entry(i), nullptr) << i;
}

TEST(DirectXLoaders, ALibraryWithoutItsKeyEntryIsUnloadedAtOnce) {
  // When Load fails, the table keeps its full size, but every entry stays null.
  LibraryLoader loader("dsound.dll", StandIn("libtavrel_dsound_nokey.so"), DirectSoundEntryNames(), 0);
  EXPECT_FALSE(loader.Load());
  EXPECT_FALSE(loader.Loaded());
  ASSERT_EQ(loader.EntryCount(), 13u);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(loader.Entry(i), nullptr) << i;
}

// What the graphics library stand-in saw, in the order of FixtureCounts.
struct GdiplusCalls {
  // Field order matches the seven ints that FixtureCounts writes, and Calls copies them in that
  // order.
  int startups, shutdowns, hooks, unhooks, shutdownToken, unhookToken, inputAsExpected;
};

class GraphicsStartup : public testing::Test {
 protected:
  void SetUp() override {
    // The module under test loads the same file, so both see the same counters.
    library_ = LoadLibrary(StandIn("libtavrel_gdiplus.so"));  // keeps the counters alive
    ASSERT_NE(library_, nullptr);
    // Sets the status that the library's start-up call returns, which lets a test make Start fail.
    setStatus_ = reinterpret_cast<void (*)(int32_t)>(GetProcAddress(library_, "FixtureSetStartupStatus"));
    counts_ = reinterpret_cast<void (*)(int*)>(GetProcAddress(library_, "FixtureCounts"));
  }
  void TearDown() override { FreeLibrary(library_); }
  GdiplusCalls Calls() {
    std::array<int, 7> v{};
    counts_(v.data());
    // The ints are unpacked by index into the struct's fields in declaration order.
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  }

  LibraryHandle library_ = nullptr;
  void (*setStatus_)(int32_t) = nullptr;
  void (*counts_)(int*) = nullptr;
};

TEST_F(GraphicsStartup, StartsOnceAndShutsDownOnceWithTheTokens) {
  GDIPlusModule gdi(StandIn("libtavrel_gdiplus.so"));
  EXPECT_TRUE(gdi.Start());
  // A second Start reports success but does not call the library's start-up again.
  EXPECT_TRUE(gdi.Start());
  EXPECT_TRUE(gdi.Started());
  GdiplusCalls c = Calls();
  EXPECT_EQ(c.startups, 1);
  EXPECT_EQ(c.hooks, 1);
  EXPECT_EQ(c.inputAsExpected, 1);
  gdi.Shutdown();
  gdi.Shutdown();
  EXPECT_FALSE(gdi.Started());
  c = Calls();
  EXPECT_EQ(c.shutdowns, 1);
  EXPECT_EQ(c.unhooks, 1);
  // The shutdown and unhook calls receive the tokens that the library handed out when it started.
  EXPECT_EQ(c.unhookToken, 77);  // the token the hook handed out
  EXPECT_EQ(c.shutdownToken, 1234);
}

TEST_F(GraphicsStartup, AFailedStartIsNotMarkedStartedAndNeverShutDown) {
  // A non-zero status makes the library's start-up call fail.
  setStatus_(2);
  {
    GDIPlusModule gdi(StandIn("libtavrel_gdiplus.so"));
    EXPECT_FALSE(gdi.Start());
    EXPECT_FALSE(gdi.Started());
    // Shutdown after a failed start calls nothing in the library, and neither does the module's
    // destructor at the end of the block.
    gdi.Shutdown();
  }
  const GdiplusCalls c = Calls();
  EXPECT_EQ(c.startups, 1);
  EXPECT_EQ(c.hooks, 0);
  EXPECT_EQ(c.shutdowns, 0);
  EXPECT_EQ(c.unhooks, 0);
}

TEST(GraphicsStartupOnLinux, TheGraphicsLibraryIsAbsentSoNothingIsStarted) {
  EXPECT_FALSE(GDIPlus().Started());
  StartGDIPlus();
  EXPECT_FALSE(GDIPlus().Started());
  ShutdownGDIPlus();
}

// The program's start-up in a folder where every name these libraries go by
// lies ready, as the working folder and on the library path: a library
// that binds (the graphics stand-in) under each name. Nothing is loaded,
// and no file there is even opened.
TEST(GraphicsStartupOnLinux, TheProgramsLoadersTouchNoFile) {
  // The process id keeps the folder name unique between concurrent runs.
  const fs::path dir = fs::temp_directory_path() / ("tavrel-loaders-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(StandIn("tavrel_loaders_probe"), dir / "probe");
  for (const std::string stem : {"gdiplus", "ddraw", "dsound", "d3d9"})
    for (const std::string& file : {stem + ".dll", "lib" + stem + ".so"})
      fs::copy_file(StandIn("libtavrel_gdiplus.so"), dir / file);
  // Non-blocking, so the drain loop below ends as soon as no events are queued.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Watches only open events on files inside the folder.
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN), 0);

  // The probe runs with the folder as both its working folder and its library path, so every file
  // name placed there is reachable.
  const test::ChildRun run = test::RunChild(dir / "probe", {}, {{"LD_LIBRARY_PATH", dir.string()}}, dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "graphics absent\nddraw.dll absent\ndsound.dll absent\nd3d9.dll absent\n");
  std::vector<std::string> opened;
  alignas(inotify_event) char buf[4096];
  // Each read can return several variable-length events; a step moves over the fixed header plus
  // the name length.
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      if (auto* e = reinterpret_cast<inotify_event*>(p); e->len && std::string(e->name) != "probe")
        opened.push_back(e->name);
  EXPECT_EQ(opened, std::vector<std::string>{});
  ::close(watch);
  fs::remove_all(dir);
}

// Module start-up order: pins, graphics, standard types, then the three loaders and one more.
TEST(FrameworkModules, PinsFirstThenGraphicsThenTheLoadersInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& step : FrameworkModules()) names.push_back(step.name);
  const std::vector<std::string> want{"OWPins",        "GDIPlus",     "OWStdTypes",  "VLDirectDraw",
                                      "VLDirectSound", "VLDirect3D9", "VLDirectShow"};
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace tavrel
