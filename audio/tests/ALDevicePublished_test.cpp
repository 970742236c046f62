// The capture and playback components' published names and defaults, and
// their object properties, which copy into the objects they own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/ALAudioIn.h"
#include "audio/ALAudioOut.h"
#include "platform/classinfo.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

using Names = std::vector<std::string>;

// Each class's published properties are walked through AllProps and must come out in exactly this
// order; TALAudioOut's list is TALBasicAudioOut's six names followed by five of its own.
TEST(DevicePublishedNames, EachClassListsItsOwnAndItsBasesNamesInOrder) {
  const Names basicOut{"Name", "Enabled", "MasterPumping", "InputPin", "EnablePin", "ClockOutputPin"};
  Names out = basicOut;
  out.insert(out.end(), {"PrefillInterval", "Device", "OnError", "OnWarning", "OnQueueEmpty"});
  // ClassInfo is held by reference, so each case names the class's own descriptor returned by
  // Class().
  const struct {
    const ClassInfo& ci;
    Names names;
  } cases[] = {
      {TALAudioIn::Class(),
       {"Name", "Enabled", "PumpPriority", "Device", "AudioFormat", "OnError", "OnWarning", "OutputPin", "EnablePin"}},
      {TALBasicAudioOut::Class(), basicOut},
      {TALAudioOut::Class(), out},
      {TLPMasterPumping::Class(), {"Enabled", "Priority"}},
  };
  for (const auto& c : cases) {
    Names names;
    // Only names are compared, so a changed type or default does not show here; comparing whole
    // vectors fails on a missing, extra or reordered name alike.
    for (const PropInfo* p : AllProps(c.ci)) names.push_back(p->name);
    EXPECT_EQ(names, c.names) << c.ci.name;
  }
}

// What form data leaves out: Enabled true, PumpPriority 0, PrefillInterval
// 300, and master pumping off at priority 0; a new playback holds the same.
TEST(DevicePublishedNames, DefaultsAreTheValuesFormDataLeavesOut) {
  const struct {
    const ClassInfo& ci;
    const char* name;
    int64_t value;
  } cases[] = {
      {TALAudioIn::Class(), "Enabled", 1},       {TALAudioIn::Class(), "PumpPriority", 0},
      {TALAudioOut::Class(), "Enabled", 1},      {TALAudioOut::Class(), "PrefillInterval", 300},
      {TLPMasterPumping::Class(), "Enabled", 0}, {TLPMasterPumping::Class(), "Priority", 0},
  };
  for (const auto& c : cases) {
    // Any failure below is tagged with class and property, for example
    // "TALAudioOut.PrefillInterval".
    SCOPED_TRACE(std::string(c.ci.name) + "." + c.name);
    const PropInfo* prop = FindProp(c.ci, c.name);
    ASSERT_NE(prop, nullptr);
    // A property without a stored default stops here; booleans also go through ValueToInt64, so
    // Enabled true is expected as 1 and master pumping's false as 0.
    ASSERT_TRUE(prop->defaultValue.has_value());
    EXPECT_EQ(ValueToInt64(*prop->defaultValue), c.value);
  }
  // The same values are then read from a live instance, so the published defaults and what a new
  // component holds must agree.
  ComponentPtr<TALAudioOut> out = TComponent::CreateUnowned<TALAudioOut>();
  EXPECT_TRUE(out->Enabled());
  EXPECT_EQ(out->PrefillInterval(), 300u);
  EXPECT_FALSE(out->MasterPumping()->Enabled());
  EXPECT_EQ(out->MasterPumping()->Priority(), 0);
}

// Setting Device, AudioFormat or MasterPumping copies the given object's
// values into the component's own, which stays.
TEST(DevicePublishedNames, ObjectPropertiesCopyIntoTheOwnedObjects) {
  // The fake backend and its scope are declared before the components, so the components are
  // destroyed while the scope is still in place.
  auto fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
  ComponentPtr<TALAudioIn> in = TComponent::CreateUnowned<TALAudioIn>();
  ComponentPtr<TALAudioIn> otherIn = TComponent::CreateUnowned<TALAudioIn>();
  otherIn->Device()->SetDeviceName("Mic B");
  otherIn->AudioFormat()->SetSampleRate(48000);
  otherIn->AudioFormat()->SetBufferSize(256);
  // The pointers are taken before the setters so that the identity checks below show the setters
  // copy into these same objects rather than replacing them with otherIn's.
  TALAudioCaptureDevice* device = in->Device();
  TALAudioFormat* format = in->AudioFormat();
  in->SetDevice(otherIn->Device());
  in->SetAudioFormat(otherIn->AudioFormat());
  EXPECT_EQ(in->Device(), device);
  EXPECT_EQ(in->AudioFormat(), format);
  EXPECT_EQ(device->DeviceName(), "Mic B");
  EXPECT_EQ(format->SampleRate(), 48000u);
  EXPECT_EQ(format->BufferSize(), 256u);

  ComponentPtr<TALAudioOut> out = TComponent::CreateUnowned<TALAudioOut>();
  ComponentPtr<TALAudioOut> otherOut = TComponent::CreateUnowned<TALAudioOut>();
  otherOut->Device()->SetDeviceName("Out B");
  // SetProp writes by published name, the same route form data takes, rather than through a typed
  // setter.
  SetProp(*otherOut->MasterPumping(), "Enabled", true);
  SetProp(*otherOut->MasterPumping(), "Priority", int64_t(4));
  TALAudioOutDevice* outDevice = out->Device();
  TLPMasterPumping* pumping = out->MasterPumping();
  out->SetDevice(otherOut->Device());
  out->SetMasterPumping(otherOut->MasterPumping());
  // As on the capture side, the playback component keeps its own device and pumping objects after
  // both setters, now holding otherOut's values.
  EXPECT_EQ(out->Device(), outDevice);
  EXPECT_EQ(out->MasterPumping(), pumping);
  EXPECT_EQ(outDevice->DeviceName(), "Out B");
  EXPECT_TRUE(pumping->Enabled());
  EXPECT_EQ(pumping->Priority(), 4);
}

}  // namespace
}  // namespace tavrel
