/*
 * Maps a stored device name, and then its list of alternatives, to a wave device ID by asking the
 * driver for each device's name. ALWaveInDevices and ALWaveOutDevices bind the count and
 * capabilities calls for each direction, and GetPname turns szPname into UTF-8. GetDeviceID tries
 * the main name first, then each alternative in order; a "Default" in any case stops the search at
 * WAVE_MAPPER. When an alternative is added, ItemAdded names it through DefaultItemDeviceName,
 * which picks the device that the existing alternatives name least often.
 */
#include "audio/ALAudioDevice.h"

#include "platform/utf8codec.h"

namespace tavrel {

namespace {

// AName is assigned only when the capabilities call succeeds; on failure it keeps whatever it held
// and the driver's code is returned.
template <class Caps, MMRESULT (*GetCaps)(std::uintptr_t, Caps*, std::uint32_t)>
MMRESULT GetPname(uint32_t ADeviceID, std::string& AName) {
  Caps caps{};
  MMRESULT result = GetCaps(ADeviceID, &caps, sizeof caps);
  if (result == MMSYSERR_NOERROR) AName = DevicePnameToString(caps.szPname);
  return result;
}

// Folds only ASCII a–z to upper case, so "default" and "Default" both match, and the length must
// be exactly 7.
bool IsDefaultName(const std::string& AName) {
  static constexpr char kDefault[] = "DEFAULT";
  if (AName.size() != sizeof kDefault - 1) return false;
  for (size_t i = 0; i < AName.size(); ++i) {
    char c = AName[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kDefault[i]) return false;
  }
  return true;
}

}  // namespace

const TALWaveDevices ALWaveInDevices{&waveInGetNumDevs, &GetPname<WAVEINCAPSW, &waveInGetDevCapsW>};
const TALWaveDevices ALWaveOutDevices{&waveOutGetNumDevs, &GetPname<WAVEOUTCAPSW, &waveOutGetDevCapsW>};

std::string DevicePnameToString(const char16_t (&APname)[32]) {
  std::string out;
  for (size_t i = 0; i < 32 && APname[i] != 0; ++i) {
    char32_t c = APname[i];
    // A high surrogate (D800–DBFF) followed by a low one (DC00–DFFF) is combined: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 1 < 32 check keeps the read inside the
    // array, so a high surrogate in the last slot stays alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < 32 && APname[i + 1] >= 0xDC00 && APname[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (APname[i + 1] - 0xDC00);
      ++i;
    }
    AppendUTF8(out, c);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

const ClassInfo& TALAudioDeviceItem::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALAudioDeviceItem>("TALAudioDeviceItem", TLPCollectionItem::Class())
          .prop("DeviceName", &TALAudioDeviceItem::DeviceName, &TALAudioDeviceItem::SetDeviceName)
          .stored(false)
          .build();
  return ci;
}

const ClassInfo& TALAudioDeviceItems::Class() {
  static const ClassInfo ci = ClassBuilder<TALAudioDeviceItems>("TALAudioDeviceItems", TLPCollection::Class()).build();
  return ci;
}

const ClassInfo& TALAudioDeviceBasic::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALAudioDeviceBasic>("TALAudioDeviceBasic", TLPPersistent::Class())
          .prop("AlternativeDevices", &TALAudioDeviceBasic::AlternativeDevices,
                &TALAudioDeviceBasic::SetAlternativeDevices)
          .prop("DeviceName", &TALAudioDeviceBasic::DeviceName, &TALAudioDeviceBasic::SetDeviceName)
          .stored(true)
          .build();
  return ci;
}

// Registers each family class under its parent's class info and adds no properties of its own.
#define TAVREL_DEVICE_CLASS(Name, Parent)                                           \
  const ClassInfo& Name::Class() {                                                  \
    static const ClassInfo ci = ClassBuilder<Name>(#Name, Parent::Class()).build(); \
    return ci;                                                                      \
  }
TAVREL_DEVICE_CLASS(TALAudioCaptureDeviceItem, TALAudioDeviceItem)
TAVREL_DEVICE_CLASS(TALAudioCaptureDeviceItems, TALAudioDeviceItems)
TAVREL_DEVICE_CLASS(TALAudioCaptureDevice, TALAudioDeviceBasic)
TAVREL_DEVICE_CLASS(TALAudioOutDeviceItem, TALAudioDeviceItem)
TAVREL_DEVICE_CLASS(TALAudioOutDeviceItems, TALAudioDeviceItems)
TAVREL_DEVICE_CLASS(TALAudioOutDevice, TALAudioDeviceBasic)
#undef TAVREL_DEVICE_CLASS

TALAudioDeviceItems::TALAudioDeviceItems(TALAudioDeviceBasic* AOwnerProperty, TCollectionItemClass AItemClass)
    : TLPCollection(AOwnerProperty, std::move(AItemClass)), FOwnerProperty(AOwnerProperty) {}

void TALAudioDeviceItems::ItemAdded(TCollectionItem* Item) {
  // Each added item is named at once, which means every Add queries the driver's device list.
  static_cast<TALAudioDeviceItem*>(Item)->SetDeviceName(FOwnerProperty->DefaultItemDeviceName());
}

TALAudioDeviceBasic::TALAudioDeviceBasic(TPersistent* AOwnerProperty, const Ref<ILPLock>& ALock,
                                         const TALWaveDevices& ADevices, TALDeviceWarning AOnWarning,
                                         std::unique_ptr<TALAudioDeviceItems> (*AMakeItems)(TALAudioDeviceBasic*))
    : TLPPersistent(AOwnerProperty, ALock), FDevices(ADevices), FOnWarning(std::move(AOnWarning)) {
  // The factory lets each subclass choose its own item class; it receives this while the base is
  // still being constructed.
  FAlternativeDevices = AMakeItems(this);
}

// Appends to AValues without clearing it. After a warning, the devices that come after the
// unreadable one are not listed at all.
void TALAudioDeviceBasic::GetDeviceList(std::vector<std::string>& AValues) const {
  uint32_t count = FDevices.GetNumDevs();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    MMRESULT result = FDevices.GetName(i, name);
    if (result != MMSYSERR_NOERROR) {
      if (FOnWarning) FOnWarning(ALDeviceCapsWarning, result);
      return;
    }
    AValues.push_back(std::move(name));
  }
}

uint32_t TALAudioDeviceBasic::FindDeviceID(const std::string& AName) const {
  uint32_t count = FDevices.GetNumDevs();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    MMRESULT result = FDevices.GetName(i, name);
    if (result != MMSYSERR_NOERROR) {
      // Opening a device nobody named would be worse than skipping it.
      if (FOnWarning) FOnWarning(ALDeviceCapsWarning, result);
      // Unlike GetDeviceList, the search goes on past an unreadable device, so a name found later
      // can still match.
      continue;
    }
    if (name == AName) return i;
  }
  // WAVE_MAPPER serves as the not-found value, which callers cannot tell apart from a real choice
  // of the mapper.
  return WAVE_MAPPER;
}

uint32_t TALAudioDeviceBasic::GetDeviceID() const {
  std::string name;
  return GetDeviceID(name);
}

uint32_t TALAudioDeviceBasic::GetDeviceID(std::string& AName) const {
  // Set first so that every return of WAVE_MAPPER below reports "Default".
  AName = "Default";
  std::string name = DeviceName();
  // A "Default" main name returns the mapper without looking at any alternative.
  if (IsDefaultName(name)) return WAVE_MAPPER;
  uint32_t id = FindDeviceID(name);
  if (id != WAVE_MAPPER) {
    AName = name;
    return id;
  }
  for (int i = 0; i < FAlternativeDevices->Count(); ++i) {
    std::string alternative = FAlternativeDevices->Items(i)->DeviceName();
    // An alternative of "Default" ends the search there, and the alternatives after it are never
    // tried.
    if (IsDefaultName(alternative)) return WAVE_MAPPER;
    id = FindDeviceID(alternative);
    if (id != WAVE_MAPPER) {
      AName = alternative;
      return id;
    }
  }
  return WAVE_MAPPER;
}

int TALAudioDeviceBasic::CountItemDeviceName(const std::string& AName) const {
  int count = 0;
  for (int i = 0; i < FAlternativeDevices->Count(); ++i)
    if (FAlternativeDevices->Items(i)->DeviceName() == AName) ++count;
  return count;
}

// Take devices A, B and C with alternatives A, B and A: the counts are 2, 1 and 0, so C is chosen.
// Because the test is strict, ties go to the earlier device. Empty names are skipped, and when no
// device has a name the result is "Default".
std::string TALAudioDeviceBasic::DefaultItemDeviceName() const {
  std::vector<std::string> names;
  GetDeviceList(names);
  std::string result;
  int minimum = 22000;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    int count = CountItemDeviceName(name);
    if (count < minimum) {
      minimum = count;
      result = name;
    }
  }
  return result.empty() ? std::string("Default") : result;
}

TALAudioCaptureDeviceItems::TALAudioCaptureDeviceItems(TALAudioDeviceBasic* AOwnerProperty)
    : TALAudioDeviceItems(AOwnerProperty, ItemClassOf<TALAudioCaptureDeviceItem>()) {}

TALAudioOutDeviceItems::TALAudioOutDeviceItems(TALAudioDeviceBasic* AOwnerProperty)
    : TALAudioDeviceItems(AOwnerProperty, ItemClassOf<TALAudioOutDeviceItem>()) {}

TALAudioCaptureDevice::TALAudioCaptureDevice(TPersistent* AOwnerProperty, const Ref<ILPLock>& ALock,
                                             TALDeviceWarning AOnWarning)
    : TALAudioDeviceBasic(AOwnerProperty, ALock, ALWaveInDevices, std::move(AOnWarning),
                          [](TALAudioDeviceBasic* self) -> std::unique_ptr<TALAudioDeviceItems> {
                            return std::make_unique<TALAudioCaptureDeviceItems>(self);
                          }) {}

TALAudioOutDevice::TALAudioOutDevice(TPersistent* AOwnerProperty, const Ref<ILPLock>& ALock,
                                     TALDeviceWarning AOnWarning)
    : TALAudioDeviceBasic(AOwnerProperty, ALock, ALWaveOutDevices, std::move(AOnWarning),
                          [](TALAudioDeviceBasic* self) -> std::unique_ptr<TALAudioDeviceItems> {
                            return std::make_unique<TALAudioOutDeviceItems>(self);
                          }) {}

}  // namespace tavrel
