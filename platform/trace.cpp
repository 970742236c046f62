/*
 * Turns TAVREL_TRACE into the global word of module bits and builds trace lines. StartTrace splits
 * the value at commas and matches each trimmed name against kModules without regard to case. It
 * reports each unknown name, then stores the bits; StopTrace clears them. A TraceLine formats into
 * its own fixed buffer: the constructor writes the time, module, thread name, id and hand-over,
 * the chained methods add fields, and the destructor adds what the thread carries and writes the
 * line in one call.
 */
#include "platform/trace.h"

#include <sys/prctl.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/dynlib.h"
#include "platform/say.h"
#include "platform/sync.h"

namespace tavrel {
namespace {

struct NamedModule {
  std::string_view name;
  uint32_t bits;
};
// "all" is the union of the three bits, so naming it switches every module on.
constexpr NamedModule kModules[] = {
    {"wave", uint32_t(TraceModule::Wave)},
    {"audio", uint32_t(TraceModule::Audio)},
    {"framework", uint32_t(TraceModule::Framework)},
    {"all", uint32_t(TraceModule::Wave) | uint32_t(TraceModule::Audio) | uint32_t(TraceModule::Framework)},
};

// Only a single module's bits, or exactly all three, have a name; any other mix gives "?".
std::string_view ModuleName(TraceModule module) {
  for (const NamedModule& m : kModules)
    if (m.bits == uint32_t(module)) return m.name;
  return "?";
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Only spaces and tabs are trimmed.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The modules a value of TAVREL_TRACE names, as TraceModule bits; each
// name it does not know goes to `unknown`.
uint32_t ParseTraceModules(std::string_view value, std::vector<std::string_view>& unknown) {
  uint32_t bits = 0;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view name = Trimmed(value.substr(0, comma));
    // A missing comma ends the loop after this name. In "wave,,audio" the empty middle name is
    // skipped. Example: " Wave , ALL" gives Wave, then all three bits, so 7.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    if (name.empty()) continue;
    bool known = false;
    // There is no break after a match, and a repeated name just ORs the same bits again.
    for (const NamedModule& m : kModules)
      if (SameName(m.name, name)) {
        bits |= m.bits;
        known = true;
      }
    // The views point into `value`, so they are valid only as long as the caller's string lives.
    if (!known) unknown.push_back(name);
  }
  return bits;
}

}  // namespace

void StartTrace() {
  const std::string value = GetEnvironmentVariable("TAVREL_TRACE");
  std::vector<std::string_view> unknown;
  const uint32_t bits = ParseTraceModules(value, unknown);
  for (std::string_view name : unknown)
    Say({"TAVREL_TRACE names no module \"", name, "\" (wave, audio, framework or all)"});
  // Relaxed order is enough because the word only gates tracing; no other data is published with
  // it.
  tracestate::gModules.store(bits, std::memory_order_relaxed);
}

void StopTrace() { tracestate::gModules.store(0, std::memory_order_relaxed); }

std::vector<ModuleStep> TraceModuleSteps() { return {{"Trace", StartTrace, StopTrace}}; }

// ------------------------------------------------------------------- lines

TraceLine::TraceLine(TraceModule module, const char* handOver) {
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  Append("trace ");
  // Example: now = 8412067321 µs gives 8412 seconds and 67321 µs.
  AppendUnsigned(uint64_t(now) / 1000000);
  const uint64_t micro = uint64_t(now) % 1000000;
  Append(".");
  // The fraction is padded to six digits. For 67321, place 100000 adds one "0" and the loop stops
  // at 10000. For 5, it adds five zeros. For 0, it adds five zeros and AppendUnsigned adds the
  // sixth.
  for (uint64_t place = 100000; place > 1 && micro < place; place /= 10) Append("0");
  AppendUnsigned(micro);
  Append(" ");
  Append(ModuleName(module));
  // The system's own name of the thread (at most 15 bytes), no allocation.
  char name[17] = {};
  // PR_GET_NAME writes at most 16 bytes including the terminator; on failure the name is left
  // empty.
  if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0) name[0] = '\0';
  Append(" [");
  Append(name);
  Append(" #");
  AppendUnsigned(GetCurrentThreadId());
  Append("] ");
  Append(handOver);
  Append(":");
}

TraceLine::~TraceLine() {
  // tCarried is thread-local, and the destructor runs on the thread that made the line, so from=
  // names that thread's carry.
  const TraceCarried& carried = tracestate::tCarried;
  if (carried.kind == TraceCarried::kHeader) {
    Append(" from=hdr:");
    AppendHex(carried.value);
  } else if (carried.kind == TraceCarried::kOperation) {
    Append(" from=op:");
    AppendUnsigned(carried.value);
  }
  // The newline always fits: Append keeps its byte.
  text_[size_++] = '\n';
  // One write per line keeps lines from several threads whole.
  WriteStandardError(std::string_view(text_, size_));
}

TraceLine& TraceLine::Header(const void* header) {
  Append(" hdr=");
  AppendHex(reinterpret_cast<uintptr_t>(header));
  return *this;
}

TraceLine& TraceLine::Frames(uint64_t frames) {
  Append(" frames=");
  AppendUnsigned(frames);
  return *this;
}

TraceLine& TraceLine::Bytes(uint64_t bytes) {
  Append(" bytes=");
  AppendUnsigned(bytes);
  return *this;
}

TraceLine& TraceLine::Operation(uint32_t id) {
  Append(" op=");
  AppendUnsigned(id);
  return *this;
}

TraceLine& TraceLine::Field(const char* name, std::string_view value) {
  Append(" ");
  Append(name);
  Append("=");
  Append(value);
  return *this;
}

void TraceLine::Append(std::string_view text) {
  // size_ never passes kMaxLine - 1, so this cannot wrap. Example: with 250 bytes used, room is 5,
  // and " frames=" is written as " fram".
  const std::size_t room = kMaxLine - 1 - size_;  // one byte stays for the newline
  const std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(text_ + size_, text.data(), n);
  size_ += n;
}

void TraceLine::AppendUnsigned(uint64_t value) {
  // 20 digits hold the largest uint64_t, 18446744073709551615.
  char digits[20];
  std::size_t n = 0;
  do {
    // Digits are filled from the end backwards, so no reversal is needed.
    digits[sizeof digits - ++n] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Append(std::string_view(digits + sizeof digits - n, n));
}

void TraceLine::AppendHex(uint64_t value) {
  // Sixteen hex digits plus the "0x" prefix.
  char digits[18];
  std::size_t n = 0;
  do {
    digits[sizeof digits - ++n] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  // The prefix goes on after the digits because the buffer fills backwards; 255 becomes "ff", then
  // "0xff".
  digits[sizeof digits - ++n] = 'x';
  digits[sizeof digits - ++n] = '0';
  Append(std::string_view(digits + sizeof digits - n, n));
}

// ------------------------------------------------------------------ carries

void TraceCarry::Begin(TraceModule module, const char* handOver, const void* header, uint64_t frames) {
  // The line is written only when this module is on, while the header is carried whenever any
  // module is on.
  if (TraceOn(module)) TraceLine(module, handOver).Header(header).Frames(frames);
  // Carrying starts after the line, so this line's own from= shows the carry that came before, if
  // any.
  Carry({TraceCarried::kHeader, reinterpret_cast<uintptr_t>(header)});
}

}  // namespace tavrel
