#pragma once
// The start of every audio test program: ALSA pointed at a private
// configuration, a watch on tests that hang, and the modules the filters and
// devices need (every routine variable bound, the buffer pool, their classes
// known to the form reader), with a program's own steps between the signal
// stack's and the audio's.
//
//   int main(int argc, char** argv) { return tavrel::test::RunAudioTests(argc, argv, UiModuleSteps); }
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "audio/modules.h"
#include "platform/tests/hang_watch.h"
#include "platform/tests/modules_environment.h"
#include "platform/tests/wave_alsa_test.h"
#include "signal/modules.h"

namespace tavrel::test {

inline int RunAudioTests(int argc, char** argv, std::vector<ModuleStep> (*more)() = nullptr) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new HangWatch);
  testing::AddGlobalTestEnvironment(new wavetest::PrivateAlsaEnvironment);
  testing::AddGlobalTestEnvironment(new ModulesEnvironment([more] {
    std::vector<ModuleStep> steps = SignalStackModules();
    if (more)
      for (auto& step : more()) steps.push_back(std::move(step));
    for (auto& step : AudioModules()) steps.push_back(std::move(step));
    return steps;
  }));
  return RUN_ALL_TESTS();
}

}  // namespace tavrel::test
