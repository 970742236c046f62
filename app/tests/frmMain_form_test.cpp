// The main window as its form data stores it, and the handlers of its
// lists, its "Bypass" box and its charts, on the offscreen backend over the
// fake wave backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/tests/app_test_support.h"
#include "app/uMultimedia.h"
#include "platform/tests/ui_form_fixture.h"

namespace tavrel {
namespace {

using namespace apptest;
using testing::ElementsAre;

TEST_F(MainWindowTest, TheWindowAndItsControlsStandAsStored) {
  Create();
  EXPECT_EQ(fm->Caption(), "Tavrel");
  EXPECT_EQ(fm->BorderStyle(), TFormBorderStyle::bsSingle);
  EXPECT_EQ(int(fm->BorderIcons()), biSystemMenu | biMinimize);
  EXPECT_EQ(fm->ClientWidth(), 440);
  EXPECT_EQ(fm->ClientHeight(), 360);
  EXPECT_EQ(fm->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(fm->Font().Height(), -11);
  EXPECT_EQ(fm->OnCreate.name, "FormCreate");
  EXPECT_EQ(fm->OnCloseQuery.name, "FormCloseQuery");

  TWinControl* const top = fm->pnlAudioRec1;
  TWinControl* const bottom = fm->pnlInOut;
  const struct {
    TControl* control;
    TWinControl* parent;
    int left, top, width, height;  // 0: not stored
    const char* caption;           // nullptr: none to check
  } places[] = {
      {fm->pnlAudioRec1, fm, 0, 0, 441, 201, "Paramètres"},
      {fm->Label3, top, 8, 32, 0, 0, "Interface audio d'entrée"},
      {fm->lstInDevices, top, 8, 48, 265, 0, nullptr},
      {fm->lblDeviceLine, top, 280, 32, 0, 0, "Entrée audio"},
      {fm->lstInDeviceLines, top, 280, 48, 153, 0, nullptr},
      {fm->Label4, top, 8, 72, 0, 0, "Interface audio de sortie"},
      {fm->lstOutDevices, top, 8, 88, 289, 0, nullptr},
      {fm->Label6, top, 304, 72, 0, 0, "Taille buffer d'entrée"},
      {fm->edInputBufferSize, top, 304, 88, 129, 0, nullptr},
      {fm->Label2, top, 8, 112, 0, 0, "Fréquence échantillonnage"},
      {fm->lstSampleRate, top, 8, 128, 153, 0, nullptr},
      {fm->cbFilterLowPass, top, 9, 155, 0, 0, "Passe-bas"},
      {fm->cbFilterBandStop, top, 102, 155, 0, 0, "Rejecteur"},
      {fm->cbFilterBandPass, top, 198, 155, 0, 0, "Passe-bande"},
      {fm->cbFilterHighPass, top, 304, 155, 0, 0, "Passe-haut"},
      {fm->btnActivate, top, 9, 174, 0, 0, "Activer"},
      {fm->cbBypass, top, 102, 174, 0, 0, "Bypass"},
      {fm->Label1, top, 198, 181, 0, 0, "Filtrage :"},
      {fm->lblFilter, top, 244, 181, 0, 0, "LP"},
      // Its caption follows "Bypass" (GUI_Refresh).
      {fm->pnlInOut, fm, 0, 200, 441, 161, nullptr},
      {fm->VrLabel1, bottom, 4, 32, 0, 0, "Entrée"},
      {fm->VrLabel2, bottom, 4, 96, 0, 0, "Sortie"},
      {fm->GraphAudioIn, bottom, 24, 32, 409, 57, nullptr},
      {fm->GraphAudioOut, bottom, 24, 96, 409, 57, nullptr},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.control->Name());
    EXPECT_EQ(p.control->Parent(), p.parent);
    EXPECT_EQ(p.control->Left(), p.left);
    EXPECT_EQ(p.control->Top(), p.top);
    if (p.width) {
      EXPECT_EQ(p.control->Width(), p.width);
    }
    if (p.height) {
      EXPECT_EQ(p.control->Height(), p.height);
    }
    if (p.caption) {
      EXPECT_EQ(p.control->Caption(), p.caption);
    }
  }
  EXPECT_TRUE(fm->lblFilter->Font().Style() & fsBold);
  for (TVrLabel* l : {fm->VrLabel1, fm->VrLabel2}) EXPECT_EQ(l->Angle(), 90) << l->Name();

  // The four lists: drop-down lists with one hint, each with its handler.
  const struct {
    TAdvComboBox* list;
    const char* handler;
  } lists[] = {{fm->lstInDevices, "lstInDevicesChange"},
               {fm->lstInDeviceLines, "lstInDeviceLinesChange"},
               {fm->lstOutDevices, "lstOutDevicesChange"},
               {fm->lstSampleRate, "lstSampleRateChange"}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.list->Name());
    EXPECT_EQ(l.list->Style(), csDropDownList);
    EXPECT_EQ(l.list->Hint(), "Interface d'entrée audio");
    EXPECT_TRUE(l.list->ShowHint());
    EXPECT_EQ(l.list->OnChange.name, l.handler);
  }
  EXPECT_THAT(Items(fm->lstSampleRate),
              ElementsAre("8000", "11025", "22050", "32000", "44100", "48000", "96000", "192000"));

  EXPECT_EQ(fm->edInputBufferSize->MinValue(), 32);
  EXPECT_EQ(fm->edInputBufferSize->MaxValue(), 8192);
  EXPECT_EQ(fm->edInputBufferSize->Value(), 512);
  EXPECT_EQ(fm->edInputBufferSize->Direction(), spHorizontal);
  EXPECT_EQ(fm->edInputBufferSize->OnChange.name, "edInputBufferSizeChange");

  // The boxes, in the Windows XP look. "Activer" is checked by the
  // start-up as well as stored so.
  const struct {
    THTMLCheckBox* box;
    bool checked, enabled;
    const char* handler;
  } boxes[] = {{fm->cbFilterLowPass, true, true, "cbFilterLowPassClick"},
               {fm->cbFilterBandStop, false, true, "cbFilterLowPassClick"},
               {fm->cbFilterBandPass, false, true, "cbFilterLowPassClick"},
               {fm->cbFilterHighPass, false, true, "cbFilterLowPassClick"},
               {fm->btnActivate, true, true, "btnActivateClick"},
               {fm->cbBypass, false, false, "cbBypassClick"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box->Name());
    EXPECT_EQ(b.box->ButtonType(), btWinXP);
    EXPECT_EQ(b.box->Checked(), b.checked);
    EXPECT_EQ(b.box->Enabled(), b.enabled);
    EXPECT_EQ(b.box->OnClick.name, b.handler);
  }
}

// The start-up's own settings: its paths, its exception handler, and the
// charts it prepared: each bar series HistoryLen zero points, in place of
// what the series held, on a bottom axis of HistoryLen.
TEST_F(MainWindowTest, StartUpSetsThePathsTheHandlerAndTheCharts) {
  Create();
  EXPECT_FALSE(fm->Initializing);
  EXPECT_EQ(fm->AppPath, dir.string() + "/");
  EXPECT_EQ(fm->IniFileName, (dir / "tavrel.ini").string());
  EXPECT_TRUE(Application()->OnException);
  EXPECT_EQ(Application()->OnException.obj, fm);

  const int len = fm->History->HistoryLen();
  ASSERT_EQ(len, 256);
  for (TChart* chart : {fm->GraphAudioIn, fm->GraphAudioOut}) {
    EXPECT_EQ(chart->BottomAxis()->Minimum(), 0);
    EXPECT_EQ(chart->BottomAxis()->Maximum(), len);
  }
  const auto& bars = fm->History->Charts().Bars;
  for (TBarSeries* s : bars) {
    SCOPED_TRACE(s->Name());
    ASSERT_EQ(s->Count(), len);
    for (int i = 0; i < len; ++i) ASSERT_EQ(s->YValue(i), 0) << i;
  }
  // Prepared again (a rate change does it), each holds the zero columns
  // of the history's length alone.
  bars[0]->Add(7);
  bars[9]->Add(7);
  fm->History->InitCharts();
  for (TBarSeries* s : bars) {
    SCOPED_TRACE(s->Name());
    ASSERT_EQ(s->Count(), len);
    for (int i = 0; i < len; ++i) ASSERT_EQ(s->YValue(i), 0) << i;
  }
}

// The user's pick in "Interface audio de sortie" becomes the playback's
// device and the saved name; the running audio goes on as it was, and the
// next start opens the chosen device.
TEST_F(MainWindowTest, AnOutputDevicePickedReachesPlaybackAndIsSaved) {
  Create();
  fm->Show();
  ASSERT_TRUE(fm->ALAudioOut1->Enabled());
  auto opens = [&] {
    std::vector<uint32_t> devices;
    for (const WaveCall& c : fake->Calls())
      if (std::string(c.function) == "waveOutOpen") devices.push_back(c.device);
    return devices;
  };
  ASSERT_THAT(opens(), ElementsAre(0u)) << "the first device, at start-up";

  fm->lstOutDevices->SetFocus();
  const uint64_t before = clock->NowMs();
  test::Type(*fm, "{End}");
  EXPECT_GE(clock->NowMs(), before + 50) << "a pause follows the choice";
  EXPECT_EQ(fm->lstOutDevices->ItemIndex(), 1);
  EXPECT_EQ(fm->ALAudioOut1->Device()->DeviceName(), "Out B");
  EXPECT_EQ(fm->UserPrefs.OutDevice, "Out B");
  EXPECT_THAT(opens(), ElementsAre(0u)) << "the running audio is not restarted";
  EXPECT_TRUE(fm->ALAudioOut1->Enabled());

  Click(fm->btnActivate);
  Click(fm->btnActivate);
  ASSERT_TRUE(fm->ALAudioOut1->Enabled());
  EXPECT_THAT(opens(), ElementsAre(0u, 1u));

  bool can = false;
  fm->FormCloseQuery(fm, can);
  EXPECT_EQ(LoadPrefs(fm->IniFileName).OutDevice, "Out B");
}

// Started again after a stop, the charts come on last, once both devices
// are.
TEST_F(MainWindowTest, StartingAgainEnablesTheChartsLast) {
  Create();
  fm->SetActivateChecked(false);
  fm->btnActivateClick(fm);
  ASSERT_FALSE(fm->GraphAudioIn->Enabled());
  ASSERT_FALSE(fm->GraphAudioOut->Enabled());
  moments.clear();
  fm->SetActivateChecked(true);
  fm->btnActivateClick(fm);
  ASSERT_FALSE(moments.empty());
  for (const Moment& m : moments) EXPECT_FALSE(m.charts) << "at " << m.at;
  EXPECT_TRUE(moments.back().capture && moments.back().playback);
  EXPECT_TRUE(fm->GraphAudioIn->Enabled());
  EXPECT_TRUE(fm->GraphAudioOut->Enabled());
}

// The "Bypass" box tells the history panel which signal it shows.
TEST_F(MainWindowTest, BypassNamesTheSignalTheHistoryShows) {
  Create();
  EXPECT_EQ(fm->pnlInOut->Caption(), "Historique Entrée / Sortie (signal filtré)");
  for (bool bypass : {true, false}) {
    fm->cbBypass->SetChecked(bypass);
    fm->cbBypass->OnClick(fm->cbBypass);  // disabled: no user can click it
    EXPECT_EQ(fm->pnlInOut->Caption(),
              bypass ? "Historique Entrée / Sortie (signal direct)" : "Historique Entrée / Sortie (signal filtré)");
  }
}

// A rate change whose restart fails leaves the audio stopped, and the
// buffer size may be changed again.
TEST_F(MainWindowTest, ARateChangeWhoseRestartFailsFreesTheSizeField) {
  Create();
  ASSERT_FALSE(fm->edInputBufferSize->Enabled());
  fake->FailCall("waveInOpen", MMSYSERR_ALLOCATED, -1);
  fm->lstSampleRate->SetItemIndex(2);
  fm->lstSampleRateChange(fm->lstSampleRate);
  EXPECT_FALSE(fm->ALAudioIn1->Enabled());
  EXPECT_TRUE(fm->edInputBufferSize->Enabled());
}

// Without a recorder the input lists are empty, and a change in either
// asks nothing of a recorder that is not there.
TEST_F(MainWindowTest, WithoutRecorderTheInputListsChangeNothing) {
  recorder->failCreate = true;
  Create();
  ASSERT_EQ(fm->rec, nullptr);
  fm->lstInDevices->OnChange(fm->lstInDevices);
  fm->lstInDeviceLines->OnChange(fm->lstInDeviceLines);
  EXPECT_EQ(fm->ALAudioIn1->Device()->DeviceName(), "Default");
  EXPECT_EQ(fm->UserPrefs.InDevice, "");
  EXPECT_EQ(fm->UserPrefs.InDeviceLine, "");
  EXPECT_TRUE(fm->ALAudioIn1->Enabled());
}

// A line picked by the user is the recorder's line and the saved one.
TEST_F(MainWindowTest, AnInputLinePickedReachesTheRecorderAndThePreferences) {
  Create();
  fm->Show();
  fm->lstInDevices->SetFocus();
  const uint64_t picked = clock->NowMs();
  test::Type(*fm, "{Down}");
  ASSERT_EQ(fm->lstInDevices->ItemIndex(), 0);
  EXPECT_GE(clock->NowMs(), picked + 50 + 50) << "a pause after the device, and one after its first line";
  recorder->log.clear();
  fm->lstInDeviceLines->SetFocus();
  const uint64_t before = clock->NowMs();
  test::Type(*fm, "{End}");
  EXPECT_GE(clock->NowMs(), before + 50) << "a pause follows the choice";
  EXPECT_THAT(recorder->log, ElementsAre("line 1"));
  EXPECT_EQ(recorder->line, 1);
  EXPECT_EQ(fm->UserPrefs.InDeviceLine, "Micro");
}

// The positions of names in the three lists, by exact match.
TEST_F(MainWindowTest, IndexesOfNamesInTheLists) {
  Create();
  EXPECT_EQ(IndexOfInDevice(*fm, "Mic B"), 1);
  EXPECT_EQ(IndexOfInDevice(*fm, "mic b"), -1);
  EXPECT_EQ(IndexOfInDeviceLine(*fm, "Micro"), 1);
  EXPECT_EQ(IndexOfInDeviceLine(*fm, "Aux"), -1) << "a line of the other device";
  EXPECT_EQ(IndexOfOutDevice(*fm, "Out A"), 0);
  EXPECT_EQ(IndexOfOutDevice(*fm, "Out"), -1);
}

// A pause runs what waits at least once, lasts its time, and goes on
// past a handler that throws.
TEST(Delay, RunsTheMessagesForItsTimeWhateverTheyThrow) {
  std::vector<int> ran;
  HWND window = AllocateHWnd([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
    ran.push_back(int(w));
    if (msg == WM_USER && w == 1) throw std::runtime_error("a handler failed");
    return 0;
  });
  StepClock clock;
  const uint64_t start = clock.NowMs();
  PostMessage(window, WM_USER, 1, 0);
  PostMessage(window, WM_USER, 2, 0);
  Delay(clock, 35);
  EXPECT_THAT(ran, ElementsAre(1, 2));
  EXPECT_GE(clock.NowMs(), start + 35);
  PostMessage(window, WM_USER, 3, 0);
  const uint64_t now = clock.NowMs();
  Delay(clock, 0);
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
  EXPECT_EQ(clock.NowMs(), now);
  DeallocateHWnd(window);
}

}  // namespace
}  // namespace tavrel
