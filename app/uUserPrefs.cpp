/*
 * Keeps the user's device names and the history's fill flag in an INI file through TIniFile, and
 * puts saved names back into the window's lists. LoadPrefs reads each key with its default.
 * SavePrefs writes only the three device names and turns any std::exception into false and a
 * message. ApplyPrefs selects each saved name by exact match and runs that list's OnChange, input
 * device before input line, so the line list is searched only after the device's OnChange has run.
 */
#include "app/uUserPrefs.h"

#include "platform/exceptions.h"
#include "platform/inifiles.h"

namespace tavrel {

namespace {

constexpr const char* kSectionDevices = "AudioDevices";
constexpr const char* kKeyInDevice = "InDevice";
constexpr const char* kKeyInDeviceLine = "InDeviceLine";
constexpr const char* kKeyOutDevice = "OutDevice";
constexpr const char* kSectionMisc = "Misc";
constexpr const char* kKeyWaveFormFill = "WaveFormFill";

// Returns -1 when no item equals the name exactly; SelectSaved hands that -1 straight to
// SetItemIndex.
int IndexOfName(TCustomComboBox& list, const std::string& name) {
  TStrings& items = list.Items();
  for (int i = 0; i < items.Count(); ++i)
    if (items[i] == name) return i;
  return -1;
}

void SelectSaved(TCustomComboBox* list, const std::string& name) {
  if (!list) return;
  list->SetItemIndex(IndexOfName(*list, name));
  // Setting the index from code raises no OnChange, so it is called here by hand, and it is called
  // even when the name was missing and the index is -1.
  if (list->OnChange) list->OnChange(list);
}

}  // namespace

TUserPrefs LoadPrefs(const std::string& FileName, std::string* error) {
  TIniFile ini(FileName);
  // The keys are still read after a failed load, so a file that was not read yields the defaults
  // below.
  if (error) *error = ini.LoadError().empty() ? "" : ini.LoadError() + "; the preferences start on their defaults";
  TUserPrefs p;
  p.InDevice = ini.ReadString(kSectionDevices, kKeyInDevice, "");
  p.InDeviceLine = ini.ReadString(kSectionDevices, kKeyInDeviceLine, "");
  p.OutDevice = ini.ReadString(kSectionDevices, kKeyOutDevice, "");
  // The default of 1 makes a missing key read as true; any non-zero integer is also true.
  p.WaveFormFill = ini.ReadInteger(kSectionMisc, kKeyWaveFormFill, 1) != 0;
  return p;
}

bool SavePrefs(const TUserPrefs& Prefs, const std::string& FileName, std::string* error) {
  try {
    TIniFile ini(FileName);
    ini.WriteString(kSectionDevices, kKeyInDevice, Prefs.InDevice);
    ini.WriteString(kSectionDevices, kKeyInDeviceLine, Prefs.InDeviceLine);
    ini.WriteString(kSectionDevices, kKeyOutDevice, Prefs.OutDevice);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = std::string(e.what()) + "; the choices of this run are not kept";
    return false;
  }
}

void ApplyPrefs(const TUserPrefs& Saved, const TPrefsLists& Lists, TInputHistory& History) {
  SelectSaved(Lists.InDevices, Saved.InDevice);
  SelectSaved(Lists.InDeviceLines, Saved.InDeviceLine);
  SelectSaved(Lists.OutDevices, Saved.OutDevice);
  History.SetWaveFormFill(Saved.WaveFormFill);
}

}  // namespace tavrel
