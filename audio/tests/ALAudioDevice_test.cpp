/*
 * Tests how the capture and playback device objects turn names into device IDs, list device names
 * and pick names for new alternatives. The fake wave backend offers three devices in each
 * direction. Failures injected into the fake's capabilities query check that unreadable devices
 * are skipped or end the list. They also check that each skip is reported once, through the
 * warning callback or the owning component's OnWarning.
 */
#include "audio/ALAudioDevice.h"

#include <gtest/gtest.h>

#include "audio/ALAudioIn.h"
#include "audio/ALAudioOut.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

struct Warning {
  std::string text;
  MMRESULT code;
};

// Three capture and three playback devices on the fake backend; the
// device objects report their warnings into `warnings`.
struct DeviceFixture : testing::Test {
  std::shared_ptr<FakeWaveBackend> fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
  Ref<ILPLock> lock{new TLPLock()};
  std::vector<Warning> warnings;
  // Every device made in a test gets this callback, so warnings collects all of that test's
  // reports.
  TALDeviceWarning onWarning = [this](const std::string& text, MMRESULT code) { warnings.push_back({text, code}); };

  DeviceFixture() {
    fake->SetDevices(WaveDirection::In, {{"Mic A", "a", 0}, {"Mic B", "b", 1}, {"Line C", "c", 2}});
    fake->SetDevices(WaveDirection::Out, {{"Out A", "a", 0}, {"Out B", "b", 1}, {"Out C", "c", 2}});
  }
};

TEST_F(DeviceFixture, DeviceIdFollowsNameThenAlternatives) {
  struct Case {
    const char* name;
    std::vector<std::string> alternatives;
    uint32_t expected;
  };
  // "Default" matches in any case and gives WAVE_MAPPER. Other names match only exactly, and then
  // each alternative is tried in order. An alternative named Default ends the search at
  // WAVE_MAPPER even when a later alternative exists.
  const Case cases[] = {
      {"Default", {"Mic A"}, WAVE_MAPPER},
      {"default", {}, WAVE_MAPPER},
      {"DEFAULT", {}, WAVE_MAPPER},
      {"Line C", {}, 2},
      {"line c", {}, WAVE_MAPPER},  // exact match only
      {"line c", {"Mic B"}, 1},     // so the alternative decides
      {"Gone", {"Also gone", "Mic A", "Mic B"}, 0},
      {"Gone", {"Default", "Mic B"}, WAVE_MAPPER},  // the search ends at "Default"
      {"Gone", {"Also gone"}, WAVE_MAPPER},
      {"", {}, WAVE_MAPPER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALAudioCaptureDevice device(nullptr, lock, onWarning);
    device.SetDeviceName(c.name);
    for (const std::string& a : c.alternatives) device.AlternativeDevices()->Add()->SetDeviceName(a);
    EXPECT_EQ(device.GetDeviceID(), c.expected);
  }
  // None of these lookups hits an unreadable device, so nothing is reported.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(DeviceFixture, PlaybackFamilyReadsThePlaybackDevices) {
  TALAudioOutDevice device(nullptr, lock, onWarning);
  EXPECT_EQ(device.DeviceName(), "Default");
  device.SetDeviceName("Out B");
  EXPECT_EQ(device.GetDeviceID(), 1u);
  device.SetDeviceName("Mic B");
  // A capture name is not searched for among the playback devices.
  EXPECT_EQ(device.GetDeviceID(), WAVE_MAPPER);
  std::vector<std::string> names;
  device.GetDeviceList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Out A", "Out B", "Out C"}));
  EXPECT_STREQ(device.AlternativeDevices()->Add()->ClassName().c_str(), "TALAudioOutDeviceItem");
}

TEST_F(DeviceFixture, UnreadableDeviceIsSkippedWithAWarning) {
  fake->FailCall("waveInGetDevCapsW", MMSYSERR_NODRIVER, -1, 0);
  TALAudioCaptureDevice device(nullptr, lock, onWarning);
  device.SetDeviceName("Mic B");
  // Mic B is still found at ID 1 past the unreadable device, with one warning for the skip.
  EXPECT_EQ(device.GetDeviceID(), 1u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "Can't get device capabilities.");
  EXPECT_EQ(warnings[0].code, MMSYSERR_NODRIVER);
  // Device 0 is never chosen for a name it might not have.
  device.SetDeviceName("Mic A");
  EXPECT_EQ(device.GetDeviceID(), WAVE_MAPPER);
}

// The device object of a capture or playback component says what it skips
// through its component's OnWarning, with the component as the sender.
TEST_F(DeviceFixture, WarningsReachTheOwningComponentsEvent) {
  ComponentPtr<TALAudioIn> in = TComponent::CreateUnowned<TALAudioIn>();
  ComponentPtr<TALAudioOut> out = TComponent::CreateUnowned<TALAudioOut>();
  struct Case {
    const char* caps;
    TObject* component;
    TALAudioDeviceBasic* device;
    TSLWarningEvent* onWarning;
    const char* name;
  };
  const Case cases[] = {
      {"waveInGetDevCapsW", in.get(), in->Device(), &in->OnWarning, "Mic B"},
      {"waveOutGetDevCapsW", out.get(), out->Device(), &out->OnWarning, "Out B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    std::vector<std::pair<TObject*, Warning>> said;
    *c.onWarning = TSLWarningEvent([&](TObject* sender, const std::string& text, int32_t code) {
      said.push_back({sender, {text, MMRESULT(code)}});
    });
    // Each case fails its own family's capabilities call, so each component's warning is provoked
    // once.
    fake->FailCall(c.caps, MMSYSERR_NODRIVER, 1, 0);
    c.device->SetDeviceName(c.name);
    EXPECT_EQ(c.device->GetDeviceID(), 1u);
    ASSERT_EQ(said.size(), 1u);
    // The sender is the component, not the device object whose lookup failed.
    EXPECT_EQ(said[0].first, c.component);
    EXPECT_EQ(said[0].second.text, "Can't get device capabilities.");
    EXPECT_EQ(said[0].second.code, MMSYSERR_NODRIVER);
  }
}

TEST_F(DeviceFixture, DeviceListEndsAtAnUnreadableDevice) {
  fake->FailCall("waveInGetDevCapsW", MMSYSERR_NODRIVER, -1, 1);
  TALAudioCaptureDevice device(nullptr, lock, onWarning);
  std::vector<std::string> names{"kept"};
  // Names are appended after what the vector already holds. The listing stops at the first
  // unreadable device, keeps Mic A and reports once.
  device.GetDeviceList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Mic A"}));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(DeviceFixture, NewAlternativeTakesTheFirstLeastNamedDevice) {
  TALAudioCaptureDevice device(nullptr, lock, onWarning);
  auto* items = device.AlternativeDevices();
  EXPECT_EQ(items->GetOwnerProperty(), &device) << "the list knows its device, whose names it reads";
  // Each Add takes the first device, in device order, among those named by the fewest
  // alternatives.
  EXPECT_EQ(items->Add()->DeviceName(), "Mic A");
  EXPECT_EQ(items->Add()->DeviceName(), "Mic B");
  EXPECT_EQ(items->Add()->DeviceName(), "Line C");
  EXPECT_EQ(items->Add()->DeviceName(), "Mic A");  // every device named once
  items->Items(1)->SetDeviceName("Line C");        // Mic A twice, Mic B never, Line C twice
  EXPECT_EQ(items->Add()->DeviceName(), "Mic B");
  // An item's display name is its device name.
  EXPECT_EQ(items->Items(1)->GetDisplayName(), "Line C");
}

TEST_F(DeviceFixture, WithoutDevicesANewAlternativeIsDefault) {
  fake->SetDevices(WaveDirection::In, {});
  TALAudioCaptureDevice device(nullptr, lock, onWarning);
  // With no devices to name, Add falls back to Default, and any name resolves to WAVE_MAPPER.
  EXPECT_EQ(device.AlternativeDevices()->Add()->DeviceName(), "Default");
  device.SetDeviceName("Mic A");
  EXPECT_EQ(device.GetDeviceID(), WAVE_MAPPER);
}

TEST_F(DeviceFixture, NamesMatchTheLayersCutAndUniqueNames) {
  std::string longName(40, 'x');
  fake->SetDevices(WaveDirection::In,
                   {{longName, "a", 0}, {longName, "b", 1}, {"H\xC3\xA9las \xF0\x9D\x84\x9E", "c", 2}});
  TALAudioCaptureDevice device(nullptr, lock, onWarning);
  std::vector<std::string> names;
  device.GetDeviceList(names);
  ASSERT_EQ(names.size(), 3u);
  // Two identical 40-character names come back distinct and no longer than 31 bytes, and each
  // listed name resolves back to its own index.
  EXPECT_NE(names[0], names[1]);
  EXPECT_LE(names[0].size(), 31u);
  EXPECT_EQ(names[2], "H\xC3\xA9las \xF0\x9D\x84\x9E");  // a surrogate pair survives
  for (uint32_t i = 0; i < names.size(); ++i) {
    device.SetDeviceName(names[i]);
    EXPECT_EQ(device.GetDeviceID(), i);
  }
}

TEST(DevicePname, StopsAtZeroOrAfterThirtyTwoUnits) {
  char16_t full[32];
  for (auto& c : full) c = u'a';
  // All 32 units are read when no terminator appears, and reading stops there.
  EXPECT_EQ(DevicePnameToString(full), std::string(32, 'a'));
  char16_t shortName[32] = u"ab";
  EXPECT_EQ(DevicePnameToString(shortName), "ab");
  char16_t lone[32] = {0xD800, u'z'};
  // A lone surrogate is replaced rather than dropped, and the unit after it is kept.
  EXPECT_EQ(DevicePnameToString(lone), "\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace tavrel
