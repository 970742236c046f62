// The program's module start-up list: the steps the program's run starts
// (this test program runs inside that run, as the window does), each module
// after those it uses, and what the run leaves registered and bound.
#include "app/modules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/started_modules.h"
#include "framework/OWTypes.h"
#include "resample/resize_binding.h"

namespace tavrel {
namespace {

TEST(ProgramModules, EachModuleStartsAfterThoseItUsesAndStopsInReverse) {
  const std::vector<std::string> order{"Trace",
                                       // The pins, the component collection (GDI+), the stream-type registry.
                                       "OWPins", "GDIPlus", "OWStdTypes",
                                       // The library handles and the first bindings: resize, then the run-time
                                       // support, then the signal binding (which sets KMP_AFFINITY first).
                                       "LPIPPSLoader", "LPIPPILoader", "ResizeBinding", "LibCDispatcher",
                                       "SLDispatcher",
                                       // The GUI thread, the buffer pool and the buffer stream types.
                                       "SLClockGen", "SLInternalStore", "SLStreamTypes",
                                       // The multimedia loaders.
                                       "VLDirectDraw", "VLDirectSound", "VLDirect3D9", "VLDirectShow",
                                       // The remaining bindings, then the audio stream type over them.
                                       "MLSimpleMediaBuffer", "SLNormDispatcher", "ALStreamTypes",
                                       // The theme bindings, the window layer with the chart classes, the
                                       // controls with their cursor.
                                       "BtnXPVS", "ACXPVS", "ASXPVS", "ui classes", "font families", "colour names",
                                       "cursor names", "system image list", "controls resources", "controls cursor",
                                       "controls classes",
                                       // The audio routine binding, then the audio classes the form names.
                                       "ALDispatcher", "ALComponents"};
  // What the program's run started, main's as this one's.
  EXPECT_EQ(apptest::StartedModules(), order);

  // Run as the program runs them, each step standing in for its module:
  // finished in reverse when the run ends.
  std::vector<std::string> started, finished;
  std::vector<ModuleStep> logged;
  for (const std::string& name : order)
    logged.push_back(
        {name, [&started, name] { started.push_back(name); }, [&finished, name] { finished.push_back(name); }});
  { ModuleRun run(std::move(logged)); }
  EXPECT_EQ(started, order);
  EXPECT_EQ(finished, std::vector<std::string>(order.rbegin(), order.rend()));
}

// Every display name the program's run registered, in the order its steps
// registered them: the standard types (the data stream, whose entry holds
// only its send function, has none), the buffer types, the audio type.
TEST(ProgramModules, RegisterTheStreamTypesByTheirNames) {
  std::vector<std::string> names;
  for (const TOWStreamTypeEntry& e : StreamTypeRegistry()) names.push_back(e.Name);
  EXPECT_THAT(names, testing::ElementsAre("Clock", "32 bit Integer", "64 bit Integer", "Float", "Real", "Real Complex",
                                          "Boolean", "Character", "Sting", "Ranged 32 bit Integer",
                                          "Ranged 64 bit Integer", "Ranged Real", "Date/Time", "", "SL binary buffer",
                                          "SL real buffer", "SL integer buffer", "SL complex buffer",
                                          "SL Universal buffer", "SL Generic buffer", "SL Paired Buffers", "SL String",
                                          "SL Real Matrix", "User control", "AL Audio buffer"));
}

// No image library here: the program's run bound the five resize names to
// its own routines, and disabled the math library's thread affinity.
TEST(ProgramModules, BindTheResizeNamesAndSetKmpAffinity) {
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C3R, &kernels::ippiResize_8u_C3R);
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C4R, &kernels::ippiResize_8u_C4R);
  EXPECT_EQ(ResizeDispatcher::ippiResize_8u_C1R, &kernels::ippiResize_8u_C1R);
  EXPECT_EQ(ResizeDispatcher::ippiResize_16u_C1R, &kernels::ippiResize_16u_C1R);
  EXPECT_EQ(ResizeDispatcher::ippiResizeCenter_8u_C4R, &kernels::ippiResizeCenter_8u_C4R);
  const char* affinity = std::getenv("KMP_AFFINITY");
  ASSERT_NE(affinity, nullptr);
  EXPECT_STREQ(affinity, "disabled");
}

}  // namespace
}  // namespace tavrel
