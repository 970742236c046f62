// The buffer trace's switch and its lines, written on standard error.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "platform/tests/trace_switch.h"
#include "platform/thread.h"
#include "platform/trace.h"

namespace tavrel {
namespace {

using test::TraceSwitch;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What TAVREL_TRACE switches on, and what it says of names it does not know.
struct SwitchCase {
  const char* value;
  bool wave, audio, framework;
  const char* complaint;  // the line it writes, "" for none
};
constexpr SwitchCase kSwitchCases[] = {
    {"", false, false, false, ""},
    {"wave", true, false, false, ""},
    {"audio,framework", false, true, true, ""},
    {" wave , Audio ", true, true, false, ""},
    {"all", true, true, true, ""},
    {"ALL", true, true, true, ""},
    {"wave,,framework,", true, false, true, ""},
    {"wave,bogus", true, false, false,
     "Tavrel: TAVREL_TRACE names no module \"bogus\" (wave, audio, framework or all)"},
    {"1", false, false, false, "Tavrel: TAVREL_TRACE names no module \"1\" (wave, audio, framework or all)"},
};

TEST(Trace, TheVariableSwitchesTheModulesItNames) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(std::string("TAVREL_TRACE=\"") + c.value + "\"");
    testing::internal::CaptureStderr();
    std::string said;
    {
      TraceSwitch on(c.value);
      said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(TraceOn(TraceModule::Wave), c.wave);
      EXPECT_EQ(TraceOn(TraceModule::Audio), c.audio);
      EXPECT_EQ(TraceOn(TraceModule::Framework), c.framework);
    }
    EXPECT_EQ(said, *c.complaint ? std::string(c.complaint) + "\n" : std::string());
  }
  // The module step's finish switches everything off.
  TraceSwitch on("all");
  StopTrace();
  EXPECT_FALSE(TraceOn(TraceModule::Wave) || TraceOn(TraceModule::Audio) || TraceOn(TraceModule::Framework));
}

// A line names the time, the module, the thread by its system name and
// id, the hand-over and its fields, and last what the thread carries; a
// carry ends with its scope, giving back the one before.
TEST(Trace, ALineNamesModuleThreadHandOverFieldsAndWhatTheThreadCarries) {
  TraceSwitch on("wave,audio,framework");
  int header = 0, copy = 0;
  uint32_t thread = 0;
  testing::internal::CaptureStderr();
  std::thread([&] {
    SetCurrentThreadName("trace test");
    thread = GetCurrentThreadId();
    TraceLine(TraceModule::Wave, "capture read").Header(&header).Frames(512);
    {
      const TraceCarry graph(TraceModule::Audio, "graph entered", &header, 512);
      TraceLine(TraceModule::Framework, "sink called").Operation(17).Field("pin", "ALAudioIn1");
      {
        const TraceCarry carrying(17);
        TraceLine(TraceModule::Wave, "playback queued").Header(&copy).Bytes(2048);
      }
      const TraceCarry nothing(0);  // no operation: the header stays carried
      TraceLine(TraceModule::Framework, "sink called").Operation(18);
    }
    TraceLine(TraceModule::Wave, "played").Header(&copy).Frames(512);
  }).join();
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());

  auto hex = [](const void* p) {
    std::ostringstream s;
    s << std::hex << "0x" << reinterpret_cast<uintptr_t>(p);
    return s.str();
  };
  const std::string who = "\\[trace test #" + std::to_string(thread) + "\\] ";
  const std::string time = "trace [0-9]+\\.[0-9]{6} ";
  const std::string h = hex(&header), c = hex(&copy);
  const std::vector<std::string> expected = {
      time + "wave " + who + "capture read: hdr=" + h + " frames=512",
      time + "audio " + who + "graph entered: hdr=" + h + " frames=512",
      time + "framework " + who + "sink called: op=17 pin=ALAudioIn1 from=hdr:" + h,
      time + "wave " + who + "playback queued: hdr=" + c + " bytes=2048 from=op:17",
      time + "framework " + who + "sink called: op=18 from=hdr:" + h,
      time + "wave " + who + "played: hdr=" + c + " frames=512",
  };
  ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
}

// A module switched off writes nothing, and a carry made while the trace
// is off names nothing once it is on.
TEST(Trace, ModulesSwitchedOffWriteNothing) {
  testing::internal::CaptureStderr();
  {
    TraceSwitch off("");
    const TraceCarry graph(TraceModule::Audio, "graph entered", &off, 512);
    const TraceCarry carrying(17);
    TraceSwitch wave("wave");
    if (TraceOn(TraceModule::Audio)) TraceLine(TraceModule::Audio, "record queued");
    TraceLine(TraceModule::Wave, "played").Frames(1);
  }
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("trace .* wave \\[.*\\] played: frames=1"))) << lines[0];
}

// A line too long for its buffer is cut, and still ends its line.
TEST(Trace, ALongLineIsCutAndEnded) {
  TraceSwitch on("framework");
  const std::string name(3 * TraceLine::kMaxLine, 'x');
  testing::internal::CaptureStderr();
  TraceLine(TraceModule::Framework, "sink called").Field("sink", name);
  TraceLine(TraceModule::Framework, "sink called").Operation(2);
  const std::string text = testing::internal::GetCapturedStderr();
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size() + 1, TraceLine::kMaxLine);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 10), std::string(10, 'x'));
  EXPECT_NE(lines[1].find("sink called: op=2"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace tavrel
