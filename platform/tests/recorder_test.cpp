// The recorder: the wave layer's input names in the same order, lines from
// the device's mixer, selection by index.
#include "platform/wave/recorder.h"

#include <gtest/gtest.h>

#include "platform/tests/alsa_mixer_fixture.h"
#include "platform/tests/wave_alsa_test.h"
#include "platform/wave/alsa_backend.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

using Element = RecorderMixer::Element;

std::vector<std::string> WaveInNames() {
  std::vector<std::string> names;
  for (std::uint32_t i = 0, n = waveInGetNumDevs(); i < n; ++i) {
    WAVEINCAPSW caps{};
    EXPECT_EQ(waveInGetDevCapsW(i, &caps, sizeof caps), 0u);
    std::string name;
    for (const char16_t* c = caps.szPname; *c; ++c) name += char(*c);  // ASCII names here
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> RecorderNames(const TCAudioRecord& rec) {
  std::vector<std::string> names;
  for (int i = 0; i < rec.GetDeviceCount(); ++i) names.push_back(rec.GetDeviceName(i));
  return names;
}

std::vector<std::string> Lines(const TCAudioRecord& rec) {
  std::vector<std::string> lines;
  for (int i = 0; i < rec.GetDeviceLineCount(); ++i) lines.push_back(rec.GetDeviceLineName(i));
  return lines;
}

// The cases read each element as name, enumeration flag, enumeration items and capture-switch
// flag. ChooseRecorderLines picks one kind per mixer. For example, in {mic, master, source, line}
// the enumerated source wins although it comes third, and the names are its items in item order,
// not the switch names.
TEST(RecorderLines, AnEnumeratedCaptureSourceWinsOverCaptureSwitches) {
  struct Case {
    const char* what;
    std::vector<Element> elements;
    RecorderLines::Kind kind;
    std::vector<std::string> names;
  };
  // Master has neither items nor a capture switch, so it never gives a line. masterCapture, named
  // "Capture", has a switch but is treated as the gate over all lines, not as a line.
  const Element master{"Master", false, {}, false};
  const Element mic{"Mic", false, {}, true};
  const Element line{"Line", false, {}, true};
  const Element source{"Capture Source", true, {"Mic", "Line", "CD"}, false};
  const Element emptySource{"Input Source", true, {}, false};
  const Element masterCapture{"Capture", false, {}, true};
  const Case cases[] = {
      {"source after switches", {mic, master, source, line}, RecorderLines::Kind::Source, {"Mic", "Line", "CD"}},
      {"switches only", {master, mic, line}, RecorderLines::Kind::Switches, {"Mic", "Line"}},
      {"a source without items is no source", {emptySource, line}, RecorderLines::Kind::Switches, {"Line"}},
      {"the master capture switch is no line",
       {masterCapture, mic, line},
       RecorderLines::Kind::Switches,
       {"Mic", "Line"}},
      {"a master capture switch alone gives no lines", {master, masterCapture}, RecorderLines::Kind::None, {}},
      {"a source beside the master switch",
       {masterCapture, source},
       RecorderLines::Kind::Source,
       {"Mic", "Line", "CD"}},
      {"nothing to capture from", {master}, RecorderLines::Kind::None, {}},
      {"empty mixer", {}, RecorderLines::Kind::None, {}},
  };
  for (const auto& c : cases) {
    auto lines = ChooseRecorderLines(c.elements);
    EXPECT_EQ(lines.kind, c.kind) << c.what;
    EXPECT_EQ(lines.names, c.names) << c.what;
  }
  // switches holds indexes into the element list passed in, not into names. {master, mic, line}
  // gives 1 and 2 because master at 0 is skipped, and {mic, masterCapture, line} gives 0 and 2.
  auto lines = ChooseRecorderLines({master, mic, line});
  EXPECT_EQ(lines.switches, (std::vector<std::size_t>{1, 2}));
  lines = ChooseRecorderLines({mic, masterCapture, line});
  EXPECT_EQ(lines.switches, (std::vector<std::size_t>{0, 2})) << "the master is never among the switched";
}

// fake is declared before use, so the scope installs an already built backend. The constructor
// body then fills it in before any test makes a recorder. Each device entry carries a name, a PCM
// string and a card number; -1 (Loopback) is the device without a card, and therefore without a
// mixer.
class RecorderFake : public testing::Test {
 protected:
  RecorderFake() {
    // Two inputs share "Built-in Audio"; the recorder lists the second as "Built-in Audio (2)",
    // and the wave layer must report the same.
    fake->SetDevices(WaveDirection::In, {{"Built-in Audio", "sysdefault:CARD=0", 0},
                                         {"USB Microphone", "sysdefault:CARD=1", 1},
                                         {"Built-in Audio", "other", 0},
                                         {"Loopback", "loop", -1}});
    fake->SetMixer(0, {{"Master", false, {}, false},
                       {"Mic", false, {}, true},
                       {"Capture Source", true, {"Mic", "Line", "CD"}, false}});
    // The lines of card 1 are the switches at element indexes 1 to 3. "Capture" at index 4 is the
    // master, so it is never among the lines and never appears in the mixer log.
    fake->SetMixer(1, {{"PCM", false, {}, false},
                       {"Mic", false, {}, true},
                       {"Line", false, {}, true},
                       {"Aux", false, {}, true},
                       {"Capture", false, {}, true}});  // the master: gates every line
  }
  std::shared_ptr<FakeWaveBackend> fake = std::make_shared<FakeWaveBackend>();
  WaveBackendScope use{fake};
};

TEST_F(RecorderFake, DevicesAreTheWaveInputNamesInOrder) {
  TCAudioRecord rec;
  EXPECT_EQ(RecorderNames(rec), WaveInNames());
  EXPECT_EQ(RecorderNames(rec),
            (std::vector<std::string>{"Built-in Audio", "USB Microphone", "Built-in Audio (2)", "Loopback"}));
  EXPECT_EQ(rec.GetDeviceName(-1), "");
  EXPECT_EQ(rec.GetDeviceName(4), "");
}

// The mixer log records each write the recorder makes. "item 2 1" means element 2 (Capture Source)
// was set to item 1, which is Line.
TEST_F(RecorderFake, LinesComeFromTheSelectedDevicesCard) {
  TCAudioRecord rec;
  EXPECT_EQ(rec.GetDeviceLineCount(), 0) << "no device chosen yet";
  rec.SetDeviceIndex(0);
  EXPECT_EQ(Lines(rec), (std::vector<std::string>{"Mic", "Line", "CD"}));
  rec.SetDeviceLineIndex(1);
  EXPECT_EQ(rec.DeviceLineIndex(), 1);
  EXPECT_EQ(fake->MixerLog(), (std::vector<std::string>{"item 2 1"}));

  // Changing the device resets the line choice to -1 instead of carrying index 1 over to the new
  // card.
  rec.SetDeviceIndex(1);
  EXPECT_EQ(rec.DeviceIndex(), 1);
  EXPECT_EQ(rec.DeviceLineIndex(), -1);
  EXPECT_EQ(Lines(rec), (std::vector<std::string>{"Mic", "Line", "Aux"}));
  rec.SetDeviceLineIndex(2);
  EXPECT_EQ(fake->MixerLog(), (std::vector<std::string>{"item 2 1", "switch 1 off", "switch 2 off", "switch 3 on"}));

  // Device 3 has card -1, so the line count is 0. Line index 0 is then out of range and is
  // ignored, and the log stays at its four entries.
  rec.SetDeviceIndex(3);  // no card: no mixer, no lines
  EXPECT_EQ(rec.GetDeviceLineCount(), 0);
  rec.SetDeviceLineIndex(0);
  EXPECT_EQ(rec.DeviceLineIndex(), -1);
  EXPECT_EQ(fake->MixerLog().size(), 4u);
}

// For card 1 the valid lines are 0 to 2 and the valid devices are 0 to 3. Each bad value, -1
// included, leaves both indexes, the line count and the mixer log as they were.
TEST_F(RecorderFake, MinusOneAndOutOfRangeChangeNothing) {
  TCAudioRecord rec;
  rec.SetDeviceIndex(1);
  rec.SetDeviceLineIndex(0);
  auto log = fake->MixerLog();
  for (int bad : {-1, 3, 100}) {
    rec.SetDeviceLineIndex(bad);
    EXPECT_EQ(rec.DeviceLineIndex(), 0) << bad;
  }
  for (int bad : {-1, 4, 100}) {
    rec.SetDeviceIndex(bad);
    EXPECT_EQ(rec.DeviceIndex(), 1) << bad;
    EXPECT_EQ(rec.GetDeviceLineCount(), 3) << bad;
  }
  EXPECT_EQ(fake->MixerLog(), log);

  fake->FailMixerSelection(true);
  rec.SetDeviceLineIndex(2);
  EXPECT_EQ(rec.DeviceLineIndex(), 0) << "a refused selection is not taken as made";
}

// With no devices, index 0 is out of range, so DeviceIndex stays at its starting -1.
TEST_F(RecorderFake, AnEmptyDeviceListIsAllowed) {
  fake->SetDevices(WaveDirection::In, {});
  TCAudioRecord rec;
  EXPECT_EQ(rec.GetDeviceCount(), 0);
  rec.SetDeviceIndex(0);
  rec.SetDeviceIndex(-1);
  EXPECT_EQ(rec.DeviceIndex(), -1);
  EXPECT_EQ(rec.GetDeviceLineCount(), 0);
}

TEST(RecorderAlsa, SameNamesAsTheWaveLayerAndNoLinesWithoutAMixer) {
  wavetest::AlsaTestConfig config;
  WaveBackendScope use(std::make_shared<AlsaBackend>());
  TCAudioRecord rec;
  ASSERT_GT(rec.GetDeviceCount(), 0);
  EXPECT_EQ(RecorderNames(rec), WaveInNames());
  for (int i = 0; i < rec.GetDeviceCount(); ++i) {
    rec.SetDeviceIndex(i);
    EXPECT_EQ(rec.DeviceIndex(), i);
    EXPECT_EQ(rec.GetDeviceLineCount(), 0) << rec.GetDeviceName(i);
    rec.SetDeviceLineIndex(0);
    EXPECT_EQ(rec.DeviceLineIndex(), -1);
  }
}

// Cards of the tests' own, through ALSA's mixer: the default device's,
// with capture switches (and the master "Capture" and a playback switch,
// which are no lines); one whose "Capture Source" the mixer shows as
// capture switches of which one alone is on; and one with an enumerated
// input source beside a capture switch. Every line is chosen in turn, from
// a card where every capture switch is on.
TEST(RecorderAlsa, LinesOfARealMixerInItsOrderAndEachChoiceSetsThatLineAlone) {
  wavetest::AlsaTestConfig config;
  wavetest::AlsaTestMixers mixers(
      {{.pcm = "default",
        .switches = {"Master Playback Switch", "Line Capture Switch", "CD Capture Switch", "Mic Capture Switch",
                     "Aux Capture Switch", "Capture Switch"}},
       {.pcm = "tavrel_source", .description = "Tavrel Source", .enums = {{"Capture Source", {"Mic", "Line", "CD"}}}},
       {.pcm = "tavrel_input",
        .description = "Tavrel Input",
        .switches = {"Mic Capture Switch"},
        .enums = {{"Input Source", {"Front Mic", "Rear Mic", "Line"}}}}});
  using V = wavetest::AlsaMixerValues;
  // This is the starting state the test forces: every capture switch on, both channels. The
  // playback switch is off, and since it is no line, no choice touches it.
  const V allOn = {{"Master Playback Switch", {0, 0}}, {"Line Capture Switch", {1, 1}}, {"CD Capture Switch", {1, 1}},
                   {"Mic Capture Switch", {1, 1}},     {"Aux Capture Switch", {1, 1}},  {"Capture Switch", {1, 1}}};
  // This gives the expected card after choosing the line whose switch is on. The other three line
  // switches are off, while the master "Capture Switch" stays on and the playback switch stays
  // off.
  auto allOnBut = [&](const char* on) {
    V v = allOn;
    for (const char* line : {"Line Capture Switch", "CD Capture Switch", "Mic Capture Switch", "Aux Capture Switch"})
      if (std::string(line) != on) v[line] = {0, 0};
    return v;
  };
  const struct {
    const char* device;
    const char* pcm;
    std::vector<std::string> lines;
    std::vector<V> chosen;  // the card after choosing each line
  } cards[] = {
      {"Default",
       "default",
       {"Line", "CD", "Mic", "Aux"},
       {allOnBut("Line Capture Switch"), allOnBut("CD Capture Switch"), allOnBut("Mic Capture Switch"),
        allOnBut("Aux Capture Switch")}},
      {"Tavrel Source",
       "tavrel_source",
       {"Line", "CD", "Mic"},
       {{{"Capture Source", {1}}}, {{"Capture Source", {2}}}, {{"Capture Source", {0}}}}},
      {"Tavrel Input",
       "tavrel_input",
       {"Front Mic", "Rear Mic", "Line"},
       {{{"Mic Capture Switch", {1, 1}}, {"Input Source", {0}}},
        {{"Mic Capture Switch", {1, 1}}, {"Input Source", {1}}},
        {{"Mic Capture Switch", {1, 1}}, {"Input Source", {2}}}}},
  };
  WaveBackendScope use(std::make_shared<AlsaBackend>());
  TCAudioRecord rec;
  const std::vector<std::string> names = RecorderNames(rec);
  for (const auto& card : cards) {
    SCOPED_TRACE(card.device);
    const auto at = std::find(names.begin(), names.end(), card.device);
    ASSERT_NE(at, names.end());
    // Every capture switch is turned on before each card. Each choice must then switch the other
    // lines off itself rather than find them already off.
    for (const auto& [control, values] : mixers.Values(card.pcm))
      if (control.find("Capture Switch") != std::string::npos) mixers.Set(card.pcm, control, {1, 1});
    // The device index is the name's position in names, which relies on the recorder's order being
    // the same as its name list.
    rec.SetDeviceIndex(int(at - names.begin()));
    EXPECT_EQ(Lines(rec), card.lines);
    for (std::size_t line = 0; line < card.lines.size(); ++line) {
      SCOPED_TRACE(card.lines[line]);
      rec.SetDeviceLineIndex(int(line));
      EXPECT_EQ(rec.DeviceLineIndex(), int(line));
      // The whole card is compared. A write to any control beyond the expected ones fails the
      // test, not only a wrong value on the chosen line.
      EXPECT_EQ(mixers.Values(card.pcm), card.chosen[line]);
    }
  }
  // A device with neither a card nor a control of its own has no lines.
  rec.SetDeviceIndex(int(std::find(names.begin(), names.end(), "Tavrel Capture") - names.begin()));
  // Reading the name back confirms that "Tavrel Capture" was found and selected.
  EXPECT_EQ(rec.GetDeviceName(rec.DeviceIndex()), "Tavrel Capture");
  EXPECT_EQ(rec.GetDeviceLineCount(), 0);
}

}  // namespace
}  // namespace tavrel
