// Start-up binding of the five resize names.
#include <dlfcn.h>

#include "resample/resize_binding.h"
#include "resample/tests/reference.h"

namespace tavrel::testing_resize {
namespace {

// Resets all five dispatcher pointers to null, so a test can tell which ones the binding step
// assigned. SetUp and TearDown both call it, so no test sees bindings left by the one before.
void ClearVariables() {
  ResizeDispatcher::ippiResize_8u_C3R = nullptr;
  ResizeDispatcher::ippiResize_8u_C4R = nullptr;
  ResizeDispatcher::ippiResize_8u_C1R = nullptr;
  ResizeDispatcher::ippiResize_16u_C1R = nullptr;
  ResizeDispatcher::ippiResizeCenter_8u_C4R = nullptr;
}

// Loads the stand-in in place of the image library named `as` ("" for none).
void Libraries(const std::string& as) {
  // Only a request for the file named `as` opens the library built at TAVREL_IPPI_STUB. Every
  // other name gets nullptr, as if that library were absent.
  BindingHooks hooks;
  hooks.load = [as](const std::string& file) -> LibraryHandle {
    return file == as ? dlopen(TAVREL_IPPI_STUB, RTLD_NOW | RTLD_LOCAL) : nullptr;
  };
  // Release reports success only when dlclose returns 0.
  hooks.release = [](LibraryHandle h) { return dlclose(h) == 0; };
  // These hooks stay installed until ResetBindingHooks runs in TearDown.
  SetBindingHooks(hooks);
}

class ResizeBinding : public ::testing::Test {
 protected:
  void SetUp() override { ClearVariables(); }
  void TearDown() override {
    ResetBindingHooks();
    ClearVariables();
  }
};

TEST_F(ResizeBinding, StepRunsBetweenTheLoadersAndLibC) {
  std::vector<std::string> names;
  for (const auto& step : MathModuleSteps(ResampleModuleSteps())) names.push_back(step.name);
  // Gives a name's index in the step list. A name that is missing gives names.size().
  const auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  // Makes sure the binding step is present at all; otherwise the two ordering checks below would
  // compare against the "not found" index.
  ASSERT_LT(at("ResizeBinding"), static_cast<long>(names.size()));
  EXPECT_LT(at("LPIPPILoader"), at("ResizeBinding"));
  EXPECT_LT(at("ResizeBinding"), at("LibCDispatcher"));
}

// Installed at start-up, and kept after exit.
TEST_F(ResizeBinding, WithoutTheLibraryOurRoutinesAreInstalled) {
  Libraries("");
  { ModuleRun run(MathModuleSteps(ResampleModuleSteps())); }
  // The run's scope has already closed here, so these pointers show the binding outlives the
  // ModuleRun.
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C3R, &kernels::ippiResize_8u_C3R);
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C4R, &kernels::ippiResize_8u_C4R);
  EXPECT_EQ(ResizeDispatcher::ippiResize_16u_C1R, &kernels::ippiResize_16u_C1R);
  EXPECT_EQ(ResizeDispatcher::ippiResizeCenter_8u_C4R, &kernels::ippiResizeCenter_8u_C4R);
  ASSERT_EQ(ResizeDispatcher::ippiResize_8u_C1R, &kernels::ippiResize_8u_C1R);
  const Ipp8u px[4] = {1, 2, 3, 4};
  Ipp8u out = 0;
  // One output pixel from a 2 by 2 source at factor 0.5 averages all four pixels: (1 + 2 + 3 + 4)
  // / 4 = 2.5, which is stored as 3.
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C1R(px, {2, 2}, 2, {0, 0, 2, 2}, &out, 1, {1, 1}, 0.5, 0.5,
                                                IPPI_INTER_SUPER),
            ippStsNoErr);
  EXPECT_EQ(out, 3);
}

// The stand-in exports every name but ippiResize_8u_C3R, each answering
// its own code; it is found in whichever image library it stands for.
TEST_F(ResizeBinding, EachNameTakesTheLibrarysRoutineOfThatName) {
  // Each pass offers the exports under a different library file name, so binding must find them
  // whichever of the three files is present.
  for (const char* library : {"ippi-7.0.dll", "ippcc-7.0.dll", "ippcv-7.0.dll"}) {
    SCOPED_TRACE(library);
    // The previous pass left the pointers bound, so they are cleared before binding again.
    ClearVariables();
    Libraries(library);
    ModuleRun run(MathModuleSteps(ResampleModuleSteps()));
    using namespace ResizeDispatcher;
    // The loaded library lacks this export, so the name keeps the routine's own kernel.
    EXPECT_EQ(ippiResize_8u_C3R, &kernels::ippiResize_8u_C3R);
    ASSERT_NE(ippiResize_8u_C4R, &kernels::ippiResize_8u_C4R);
    ASSERT_NE(ippiResize_8u_C1R, &kernels::ippiResize_8u_C1R);
    ASSERT_NE(ippiResize_16u_C1R, &kernels::ippiResize_16u_C1R);
    ASSERT_NE(ippiResizeCenter_8u_C4R, &kernels::ippiResizeCenter_8u_C4R);
    // Each export answers a distinct code, so these four checks show every name was bound to the
    // export of that same name and none were swapped.
    EXPECT_EQ(ippiResize_8u_C4R(nullptr, {0, 0}, 0, {0, 0, 0, 0}, nullptr, 0, {0, 0}, 0, 0, 0), 12344);
    EXPECT_EQ(ippiResize_8u_C1R(nullptr, {0, 0}, 0, {0, 0, 0, 0}, nullptr, 0, {0, 0}, 0, 0, 0), 12345);
    EXPECT_EQ(ippiResize_16u_C1R(nullptr, {0, 0}, 0, {0, 0, 0, 0}, nullptr, 0, {0, 0}, 0, 0, 0), 12346);
    EXPECT_EQ(ippiResizeCenter_8u_C4R(nullptr, {0, 0}, 0, {0, 0, 0, 0}, nullptr, 0, {0, 0}, 0, 0, 0, 0, 0), 12347);
  }
}

TEST_F(ResizeBinding, ASecondRunChangesNothing) {
  Libraries("ippi-7.0.dll");
  { ModuleRun run(MathModuleSteps(ResampleModuleSteps())); }
  const auto bound = ResizeDispatcher::ippiResize_8u_C1R;
  ASSERT_NE(bound, &kernels::ippiResize_8u_C1R);
  Libraries("");
  // Starting the binding again with no library available leaves the first binding in place. The
  // bound name keeps its export, and the unexported name keeps the own kernel.
  StartResizeBinding();
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C1R, bound);
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C3R, &kernels::ippiResize_8u_C3R);
}

}  // namespace
}  // namespace tavrel::testing_resize
