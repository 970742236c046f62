/*
 * Defines how a LibraryLoader loads and unloads, and sets up the program's three loaders with
 * their entry-point tables. Load binds the library from FPath and fills FEntries slot by slot from
 * FEntryNames. It keeps the binding only when the key slot resolved. Unload frees the library and
 * nulls every slot. Each accessor builds its loader once, as a function-local static, from the
 * table its table function returns.
 */
#include "framework/DirectXLoaders.h"

#include <algorithm>

namespace tavrel {

// The initializer list moves FEntryNames in before FEntries is sized from it, because members are
// initialized in declaration order and FEntryNames is declared first.
LibraryLoader::LibraryLoader(std::string fileName, std::string path, std::vector<std::string> entryNames,
                             size_t keyEntry)
    : FFileName(std::move(fileName)),
      FPath(std::move(path)),
      FEntryNames(std::move(entryNames)),
      FKeyEntry(keyEntry),
      FEntries(FEntryNames.size(), nullptr) {}

// Destruction unloads, so a static loader frees its library at program exit.
LibraryLoader::~LibraryLoader() { Unload(); }

bool LibraryLoader::Load() {
  if (Loaded()) return true;
  if (FPath.empty()) return false;
  FLibrary = LoadLibrary(FPath);
  if (!FLibrary) return false;
  // Each slot is looked up on its own; a missing name leaves only its slot null and does not by
  // itself fail the load.
  for (size_t i = 0; i < FEntryNames.size(); ++i) FEntries[i] = GetProcAddress(FLibrary, FEntryNames[i].c_str());
  // A key index past the end of the table counts as a missing key. For example, key 6 with 9 names
  // checks FEntries[6].
  if (FKeyEntry < FEntries.size() && FEntries[FKeyEntry]) return true;
  // Unload clears the slots just filled, so a failed load leaves no stale pointers.
  Unload();
  return false;
}

bool LibraryLoader::Unload() {
  if (!Loaded()) return true;
  const bool freed = FreeLibrary(FLibrary);
  // FLibrary and the slots are cleared even when freeing fails, so Loaded() is false afterwards
  // either way.
  FLibrary = nullptr;
  std::fill(FEntries.begin(), FEntries.end(), nullptr);
  return freed;
}

namespace {
// The path of a library that only Windows has: none.
constexpr const char* kWindowsOnly = "";
}  // namespace

const std::vector<std::string>& Direct3D9EntryNames() {
  static const std::vector<std::string> names{"Direct3DCreate9"};
  return names;
}

const std::vector<std::string>& DirectSoundEntryNames() {
  static const std::vector<std::string> names{"DirectSoundCreate",
                                              "DirectSoundEnumerateW",
                                              "DirectSoundEnumerateA",
                                              "DirectSoundEnumerateW",
                                              "DirectSoundCaptureCreate",
                                              "DirectSoundCaptureEnumerateW",
                                              "DirectSoundCaptureEnumerateA",
                                              "DirectSoundCaptureEnumerateW",
                                              "DirectSoundCreate8",
                                              "DirectSoundCaptureCreate8",
                                              "DirectSoundFullDuplexCreate",
                                              "DirectSoundFullDuplexCreate",
                                              "GetDeviceID"};
  return names;
}

const std::vector<std::string>& DirectDrawEntryNames() {
  static const std::vector<std::string> names{"DirectDrawEnumerateA",   "DirectDrawEnumerateW",
                                              "DirectDrawEnumerateW",   "DirectDrawEnumerateExA",
                                              "DirectDrawEnumerateExW", "DirectDrawEnumerateExW",
                                              "DirectDrawCreate",       "DirectDrawCreateEx",
                                              "DirectDrawCreateClipper"};
  return names;
}

LibraryLoader& VLDirect3D9() {
  static LibraryLoader loader("d3d9.dll", kWindowsOnly, Direct3D9EntryNames(), 0);
  return loader;
}

LibraryLoader& VLDirectSound() {
  static LibraryLoader loader("dsound.dll", kWindowsOnly, DirectSoundEntryNames(), 0);
  return loader;
}

LibraryLoader& VLDirectDraw() {
  // Key 6 is "DirectDrawCreate", the seventh name in table order; the repeated enumerate names
  // each take a slot and count toward that index.
  static LibraryLoader loader("ddraw.dll", kWindowsOnly, DirectDrawEntryNames(), 6);
  return loader;
}

}  // namespace tavrel
