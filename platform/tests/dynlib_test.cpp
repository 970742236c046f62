#include "platform/dynlib.h"

#include <fenv.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/child_process.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The fixture libraries are built next to this test program, and loaded
// by their paths.
std::string Fixture(const std::string& file) { return ProgramFolder() + file; }

TEST(Dynlib, LoadsALibraryByItsPath) {
  LibraryHandle h = LoadLibrary(Fixture("libtavrel_fixture.so"));
  ASSERT_NE(h, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(h, "FixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "fixtureanswer"), nullptr);  // a name matches case and all
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Dynlib, AMissingLibraryGivesNullAndPrintsNothing) {
  const fs::path notALibrary = fs::temp_directory_path() / ("tavrel-dynlib-text-" + std::to_string(::getpid()) + ".so");
  std::ofstream(notALibrary) << "not a library\n";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadLibrary(notALibrary.string()), nullptr);  // one that fails to load
  EXPECT_EQ(LoadLibrary("tavrel_no_such_library.dll"), nullptr);
  EXPECT_EQ(LoadLibrary("d3d9.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "FixtureAnswer"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  fs::remove(notALibrary);
}

TEST(Dynlib, LoadingKeepsTheFloatingPointEnvironment) {
  const int rounding = fegetround();
  const int traps = fegetexcept();
  LibraryHandle h = LoadLibrary(Fixture("libtavrel_fpfixture.so"));
  ASSERT_NE(h, nullptr);
  auto seen = reinterpret_cast<int (*)()>(GetProcAddress(h, "RoundingSetByConstructor"));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen(), FE_UPWARD);       // the constructor did change it...
  EXPECT_EQ(fegetround(), rounding);  // ...and the load put it back
  EXPECT_EQ(fegetexcept(), traps);
  FreeLibrary(h);
}

TEST(Dynlib, ProgramFolderHoldsThisProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(folder + "platform_tests"));
}

// A program in a folder of its own loads by name, with a working folder and
// a library path of the test's. Copies of a library lie beside it and in
// the working folder under every name it looks up, as anyone who can write
// there could plant them: none is ever loaded. The library path, where the
// system's loader looks, still finds a library by its Windows name.
TEST(Dynlib, NamesAreLookedUpWhereTheSystemLooksNeverBesideTheProgram) {
  const fs::path top = fs::temp_directory_path() / ("tavrel-dynlib-" + std::to_string(::getpid()));
  const fs::path program = top / "program", work = top / "work", libs = top / "libs";
  fs::remove_all(top);  // a folder an earlier process of this id left
  for (const fs::path& dir : {program, work, libs}) fs::create_directories(dir);
  fs::copy_file(Fixture("tavrel_dynlib_probe"), program / "probe");
  // The names the program itself looks up, and one no system has.
  const std::vector<std::string> stems{"tavrel_planted", "gdiplus",     "ddraw",    "dsound",    "d3d9",
                                       "ipps-7.0",       "ippcore-7.0", "ippi-7.0", "ippcc-7.0", "ippcv-7.0"};
  for (const fs::path& dir : {program, work})
    for (const std::string& stem : stems)
      for (const std::string& file : {stem + ".dll", "lib" + stem + ".so"})
        fs::copy_file(Fixture("libtavrel_fixture.so"), dir / file);
  fs::copy_file(Fixture("libtavrel_fixture.so"), libs / "libtavrel_planted.so");
  const std::string onPath = (libs / "libtavrel_planted.so").string();
  const std::string beside = (program / "libtavrel_planted.so").string();

  // One run of the program per library path, each loading every name of its cases.
  struct Case {
    const char* what;
    std::string name;
    std::string bound;  // "": anything but a planted copy
  };
  const struct {
    std::optional<std::string> libraryPath;
    std::vector<Case> cases;
  } runs[] = {
      {std::nullopt,
       {{"a Windows name", "tavrel_planted.dll", "absent"},
        {"a Linux name", "libtavrel_planted.so", "absent"},
        {"a path", beside, beside}}},
      {libs.string(),
       {{"a Windows name on the library path", "tavrel_planted.dll", onPath},
        {"a Linux name on the library path", "libtavrel_planted.so", onPath}}},
  };
  for (const auto& r : runs) {
    std::vector<Case> cases = r.cases;
    // The program's own names: a machine may have some of them, never the planted copies.
    for (const std::string& stem : stems) cases.push_back({"a name the program looks up", stem + ".dll", ""});
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    const test::ChildRun run = test::RunChild(program / "probe", names, {{"LD_LIBRARY_PATH", r.libraryPath}}, work);
    ASSERT_EQ(run.exitCode, 0);
    std::istringstream lines(run.output);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ": " + c.name);
      std::string bound;
      ASSERT_TRUE(std::getline(lines, bound));
      if (c.bound.empty()) {
        EXPECT_NE(bound.rfind(program.string(), 0), 0u) << bound;
        EXPECT_NE(bound.rfind(work.string(), 0), 0u) << bound;
      } else {
        EXPECT_EQ(bound, c.bound);
      }
    }
  }
  fs::remove_all(top);
}

TEST(Dynlib, EnvironmentVariablesRoundTrip) {
  EXPECT_TRUE(SetEnvironmentVariable("TAVREL_DYNLIB_TEST", "disabled"));
  EXPECT_EQ(GetEnvironmentVariable("TAVREL_DYNLIB_TEST"), "disabled");
  EXPECT_EQ(GetEnvironmentVariable("TAVREL_DYNLIB_TEST_UNSET"), "");
}

}  // namespace
}  // namespace tavrel
