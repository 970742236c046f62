/*
 * Gives each wave device a display name that fits in 31 UTF-16 units and differs under SameText
 * from every name given before it, adding a numbered suffix on a clash. It also holds the UTF-8 to
 * UTF-16 conversion and the unit-counting cut that the naming uses.
 */
#include "platform/text.h"
#include "platform/utf8codec.h"
#include "platform/wave/wave_backend.h"

namespace tavrel {

// Code points above 0xFFFF count as two units, since they become a surrogate pair. The cut stops
// before any character that would overflow, so a pair is never split: with units 3, "ab" followed
// by an emoji keeps only "ab", because 2 + 2 > 3.
std::string CutToUtf16Units(const std::string& utf8, std::size_t units) {
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextUTF8(utf8, i);
    std::size_t width = c > 0xFFFF ? 2 : 1;
    if (used + width > units) break;
    used += width;
    AppendUTF8(out, c);
  }
  return out;
}

std::u16string ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextUTF8(utf8, i);
    // Worked case: U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D and
    // the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (c > 0xFFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::vector<WaveDeviceEntry> NameDevices(const std::vector<WaveDevice>& devices) {
  constexpr std::size_t kUnits = 31;
  std::vector<WaveDeviceEntry> named;
  auto taken = [&](const std::string& name) {
    for (const auto& e : named)
      if (SameText(e.name, name)) return true;
    return false;
  };
  for (const auto& device : devices) {
    // A device with no description is named by its pcm name.
    std::string base = CutToUtf16Units(device.description.empty() ? device.pcm : device.description, kUnits);
    std::string name = base;
    // The suffix is ASCII, so its byte size equals its unit count, and the stem is recut so that
    // stem plus suffix still fits in 31 units. Trailing spaces are trimmed so no name reads "Mic
    // (2)". Two devices named "Mic" become "Mic" and "Mic (2)".
    for (int k = 2; taken(name); ++k) {
      std::string suffix = " (" + std::to_string(k) + ")";
      std::string stem = CutToUtf16Units(base, kUnits - suffix.size());
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      name = stem + suffix;
    }
    named.push_back({name, device});
  }
  return named;
}

}  // namespace tavrel
