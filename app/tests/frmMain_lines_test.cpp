// The "Entrée audio" list on a real mixer: the window with the program's
// own recorder over ALSA, on sound cards of the tests' own whose mixers an
// ALSA control plugin presents (platform/tests/alsa_mixer_fixture.h): the
// default device's, with capture switches beside the master "Capture", and
// one with an enumerated input source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tests/app_test_support.h"
#include "platform/tests/alsa_mixer_fixture.h"
#include "platform/tests/wave_alsa_test.h"
#include "platform/wave/alsa_backend.h"

namespace tavrel {
namespace {

using namespace apptest;
using testing::ElementsAre;
using Values = wavetest::AlsaMixerValues;

// The default card with every capture switch off but `on`'s (and the
// master's, which is never a line).
Values DefaultCardWith(const std::string& on) {
  Values v{{"Capture Switch", {1, 1}}};
  for (const char* line : {"Line", "CD", "Mic"}) v[line + std::string(" Capture Switch")] = {0, 0};
  v[on + " Capture Switch"] = {1, 1};
  return v;
}

class MixerWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* s : {"Line Capture Switch", "CD Capture Switch", "Mic Capture Switch", "Capture Switch"})
      mixers.Set("default", s, {1, 1});
  }

  // The window as the program makes it, with its own recorder.
  void CreateOverAlsa() {
    TfmMainServices s;
    s.Clock = clock;
    s.Errors = &errors;
    s.ProgramPath = (dir / "tavrel").string();
    fm = TComponent::Create<TfmMain>(app.get(), s);
  }
  // The user's pick in a list.
  void Pick(TCustomComboBox* list, const std::string& item) {
    const std::vector<std::string> items = Items(list);
    const auto at = std::find(items.begin(), items.end(), item);
    ASSERT_NE(at, items.end()) << item;
    list->SetItemIndex(int(at - items.begin()));
    list->OnChange(list);
  }
  std::string Selected(TCustomComboBox* list) {
    return list->ItemIndex() < 0 ? "<none>" : list->Items()[list->ItemIndex()];
  }
  // Closed through its close button: saved, stopped, gone.
  void Close() {
    bool can = false;
    fm->FormCloseQuery(fm, can);
    fm->Destroy();
    fm = nullptr;
  }

  wavetest::AlsaTestConfig alsa;
  wavetest::AlsaTestMixers mixers{
      {{.pcm = "default",
        .switches = {"Line Capture Switch", "CD Capture Switch", "Mic Capture Switch", "Capture Switch"}},
       {.pcm = "tavrel_input",
        .description = "Tavrel Input",
        .enums = {{"Input Source", {"Front Mic", "Rear Mic", "Line"}}}}}};
  // Paced as the program paces the null devices, so the audio runs at its rate.
  WaveBackendScope alsaBackend{std::make_shared<AlsaBackend>(AlsaPacing::Clockless)};
};

// Nothing saved yet: the list shows the default card's lines in the
// mixer's order with none selected, the first line was set as the list
// filled, and closing saves an empty line. The next start selects the
// saved device and, for the empty line, no line: the card keeps the line
// the filling set, and the empty line is saved again.
TEST_F(MixerWindowTest, AFirstRunShowsTheLinesAndSavesAnEmptyLine) {
  CreateOverAlsa();
  ASSERT_EQ(Selected(fm->lstInDevices), "<none>");
  EXPECT_EQ(Items(fm->lstInDevices).front(), "Default");
  EXPECT_THAT(Items(fm->lstInDeviceLines), ElementsAre("Line", "CD", "Mic"));
  EXPECT_EQ(Selected(fm->lstInDeviceLines), "<none>");
  EXPECT_EQ(mixers.Values("default"), DefaultCardWith("Line"));
  Close();
  TUserPrefs saved = LoadPrefs((dir / "tavrel.ini").string());
  EXPECT_EQ(saved.InDevice, "Default");
  EXPECT_EQ(saved.InDeviceLine, "");

  mixers.Set("default", "CD Capture Switch", {1, 1});  // another program's change
  CreateOverAlsa();
  EXPECT_EQ(Selected(fm->lstInDevices), "Default");
  EXPECT_THAT(Items(fm->lstInDeviceLines), ElementsAre("Line", "CD", "Mic"));
  EXPECT_EQ(Selected(fm->lstInDeviceLines), "<none>");
  EXPECT_EQ(mixers.Values("default"), DefaultCardWith("Line"));
  Close();
  saved = LoadPrefs((dir / "tavrel.ini").string());
  EXPECT_EQ(saved.InDevice, "Default");
  EXPECT_EQ(saved.InDeviceLine, "");
}

// A line the user picks is the one line on, is saved, and is set again at
// the next start, whatever another program did to the card meanwhile.
TEST_F(MixerWindowTest, APickedLineIsSetAloneSavedAndSetAgainAtTheNextStart) {
  const struct {
    const char* device;
    const char* pcm;
    std::vector<std::string> lines;
    const char* line;
    Values picked;                                      // the card once the line is picked
    std::pair<const char*, std::vector<long>> changed;  // what another program changes
  } cases[] = {
      {"Default", "default", {"Line", "CD", "Mic"}, "Mic", DefaultCardWith("Mic"), {"Line Capture Switch", {1, 1}}},
      {"Tavrel Input",
       "tavrel_input",
       {"Front Mic", "Rear Mic", "Line"},
       "Rear Mic",
       {{"Input Source", {1}}},
       {"Input Source", {2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    CreateOverAlsa();
    Pick(fm->lstInDevices, c.device);
    EXPECT_EQ(Items(fm->lstInDeviceLines), c.lines);
    Pick(fm->lstInDeviceLines, c.line);
    EXPECT_EQ(mixers.Values(c.pcm), c.picked);
    Close();
    const TUserPrefs saved = LoadPrefs((dir / "tavrel.ini").string());
    EXPECT_EQ(saved.InDevice, c.device);
    EXPECT_EQ(saved.InDeviceLine, c.line);

    mixers.Set(c.pcm, c.changed.first, c.changed.second);
    CreateOverAlsa();
    EXPECT_EQ(Selected(fm->lstInDevices), c.device);
    EXPECT_EQ(Selected(fm->lstInDeviceLines), c.line);
    EXPECT_EQ(mixers.Values(c.pcm), c.picked);
    Close();
  }
}

}  // namespace
}  // namespace tavrel
