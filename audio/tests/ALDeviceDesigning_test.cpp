// The capture and playback components on a form being designed: no thread
// of theirs runs, and capture never opens its device.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/ALAudioIn.h"
#include "audio/ALAudioOut.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

// The threads of this process now, the test's own included.
size_t ThreadsOfThisProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Made outside the designer, capture keeps a wave thread and playback its
// notification thread from their constructors on; made on a form being
// designed, neither starts one. Enabled set there starts no capture.
TEST(DeviceComponentsDesigned, StartNoThreadAndOpenNoDevice) {
  auto fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
  fake->SetDevices(WaveDirection::In, {{"Mic A", "a", 0}});
  for (bool designing : {false, true}) {
    SCOPED_TRACE(designing ? "designed" : "at run time");
    auto form = TComponent::CreateUnowned<TComponent>();
    form->SetDesigning(designing);
    size_t before = ThreadsOfThisProcess();
    TComponent::Create<TALAudioOut>(form.get());
    EXPECT_EQ(ThreadsOfThisProcess(), before + (designing ? 0 : 1)) << "playback";
    before = ThreadsOfThisProcess();
    auto* in = TComponent::Create<TALAudioIn>(form.get());
    EXPECT_EQ(ThreadsOfThisProcess(), before + (designing ? 0 : 1)) << "capture";
    in->SetEnabled(false);
    in->SetEnabled(true);
    EXPECT_TRUE(in->Enabled());
    EXPECT_EQ(fake->OpenStreams(), designing ? 0 : 1);
    form.reset();
    EXPECT_EQ(fake->OpenStreams(), 0);
  }
}

}  // namespace
}  // namespace tavrel
