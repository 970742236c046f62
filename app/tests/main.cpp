#include <gtest/gtest.h>

#include "app/program.h"
#include "app/tests/started_modules.h"
#include "platform/tests/hang_watch.h"
#include "platform/tests/wave_alsa_test.h"

namespace tavrel::apptest {
namespace {
std::vector<std::string> gStarted;
}
const std::vector<std::string>& StartedModules() { return gStarted; }
}  // namespace tavrel::apptest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new tavrel::test::HangWatch);
  // Nothing of the machine's ALSA set-up reaches the tests.
  testing::AddGlobalTestEnvironment(new tavrel::wavetest::PrivateAlsaEnvironment);
  // Listing the tests runs none of them.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Every test runs in the program's own run, in place of its window: among
  // the modules the program starts, started as it starts them.
  return tavrel::RunProgram(
      {.OpenDisplay = nullptr,
       .Run = [](const std::shared_ptr<tavrel::SdlBackend>&, const std::vector<std::string>& started) {
         tavrel::apptest::gStarted = started;
         return RUN_ALL_TESTS();
       }});
}
