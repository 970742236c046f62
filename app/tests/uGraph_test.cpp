#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/app_test_support.h"
#include "app/tests/history_fixture.h"
#include "app/uGraph.h"

namespace tavrel {
namespace {

using apptest::HistoryFixture;
using apptest::InputSeries;
using apptest::Values;

// Interleaved stereo frames as a buffer of the given width.
Ref<TALAudioBuffer> Stereo(uint32_t bits, const std::vector<int32_t>& samples) {
  const uint32_t frames = uint32_t(samples.size() / 2);
  auto b = TALAudioBuffer::CreateSize(44100, bits, 2, frames);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < 2; ++c) b->SetSample(i, c, samples[i * 2 + c]);
  return b;
}

// The scan of one buffer, and the fill column it gives before the 100 %
// stacking (Series1..Series5 from the bottom).
struct ScanCase {
  const char* name;
  uint32_t bits;
  std::vector<int32_t> samples;  // L, R, L, R ...
  int stopBefore;                // frame at which Busy is found set; -1 never
  THistoryEntry entry;
  std::array<double, 5> column;
};

const ScanCase kScanCases[] = {
    {"silent 16-bit", 16, {0, 0, 0, 0, 0, 0}, -1, {0, 0, 0, 0}, {65535, 0, 131070, 0, 65535}},
    {"full scale 16-bit",
     16,
     {-32768, 32767, 32767, -32768},
     -1,
     {-32768, 32767, -32768, 32767},
     {0, 65535, 0, 65535, 0}},
    {"one side only: the minimum stays 0",
     16,
     {100, 300, 2000, 40},
     -1,
     {0, 2000, 0, 300},
     {65235, 300, 128770, 2000, 63535}},
    {"8-bit raw bytes", 8, {127, 130, 200, 10, 3, 127}, -1, {0, 200, 0, 130}, {65405, 130, 130740, 200, 65335}},
    {"empty buffer", 16, {}, -1, {0, 0, 0, 0}, {65535, 0, 131070, 0, 65535}},
    {"Busy from the third frame: what came before",
     16,
     {-10, 20, 30, -40, -30000, 30000},
     2,
     {-10, 30, -40, 20},
     {65475, 60, 130970, 40, 65495}},
    // Beyond 32-bit integers: the headrooms and spans are real numbers.
    {"full scale 32-bit",
     32,
     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
     -1,
     {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
     {-4294901760.0, 4294967295.0, -8589803520.0, 4294967295.0, -4294901760.0}},
};

class History : public HistoryFixture {};

TEST_F(History, ScanAndFillColumn) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.name);
    Ref<TALAudioBuffer> b = Stereo(c.bits, c.samples);
    int frame = 0;
    THistoryEntry e = ScanBuffer(*b, [&] { return c.stopBefore >= 0 && frame++ >= c.stopBefore; });
    EXPECT_EQ(e, c.entry);

    history->PushHistory(e.MinL, e.MaxL, e.MinR, e.MaxR);
    InputSeries s = Input();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.bars[k].back(), c.column[size_t(k)]) << "Series" << k + 1;
  }
}

TEST_F(History, LengthFollowsTheRateAndKeepsTheNewestAtTheRight) {
  // 300 distinct columns: entry n has MaxL = n + 1.
  for (int32_t n = 0; n < 300; ++n) history->PushHistory(0, n + 1, 0, 0);
  struct Step {
    int rate, len;
  };
  const Step steps[] = {{11025, 64}, {48000, 64}, {22050, 128}, {8000, 128}, {192000, 128}, {44100, 256}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rate);
    history->SetHistorySampleRate(step.rate);
    EXPECT_EQ(history->HistoryLen(), step.len);
    EXPECT_EQ(history->Queue().Capacity(), step.len);
    for (TChart* chart : {charts.GraphAudioIn, charts.GraphAudioOut}) {
      EXPECT_EQ(chart->BottomAxis()->Minimum(), 0);
      EXPECT_EQ(chart->BottomAxis()->Maximum(), step.len);
      EXPECT_TRUE(chart->Enabled());
    }
    // The newest at the right edge, the ones before it to its left, shown at once.
    EXPECT_EQ(history->Entry(step.len - 1).MaxL, 300);
    EXPECT_EQ(history->Entry(0).MaxL, 300 - step.len + 1);
    InputSeries s = Input();
    ASSERT_EQ(s.bars[3].size(), size_t(step.len));
    EXPECT_EQ(s.bars[3].back(), 300);
    EXPECT_EQ(s.bars[3].front(), 300 - step.len + 1);
    // The output chart, never fed, holds the zero columns of this length
    // alone, however many changes came before.
    for (size_t k = 5; k < 10; ++k)
      EXPECT_EQ(Values(charts.Bars[k]), std::vector<double>(size_t(step.len), 0.0)) << "Series" << k + 1;
  }
}

TEST_F(History, ThreePushesInFillMode) {
  history->PushHistory(-100, 200, -1000, 3000);
  history->PushHistory(-32768, 32767, 0, 0);
  history->PushHistory(-5, 6, -7, 8);
  InputSeries s = Input();
  const std::vector<std::array<double, 5>> last3 = {
      {61535, 4000, 126770, 300, 65235},
      {65535, 0, 65535, 65535, 0},
      {65520, 15, 131044, 11, 65524},
  };
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("Series" + std::to_string(k + 1));
    ASSERT_EQ(s.bars[k].size(), 256u);
    // The 253 older columns are still the silent start.
    const double silent[5] = {65535, 0, 131070, 0, 65535};
    for (size_t i = 0; i < 253; ++i) ASSERT_EQ(s.bars[k][i], silent[k]) << i;
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(s.bars[k][253 + j], last3[j][size_t(k)]) << j;
  }
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(s.lines[k].empty());
  // The output chart keeps its zero columns.
  for (size_t k = 5; k < 10; ++k) EXPECT_EQ(Values(charts.Bars[k]), std::vector<double>(256, 0.0));
}

TEST_F(History, ThreePushesInLineMode) {
  history->SetWaveFormFill(false);
  history->PushHistory(-100, 200, -1000, 3000);
  history->PushHistory(-32768, 32767, 0, 0);
  history->PushHistory(-5, 6, -7, 8);
  InputSeries s = Input();
  const std::vector<std::array<double, 4>> last3 = {
      {32900, 33200, -34000, -30000},
      {232, 65767, -33000, -33000},
      {32995, 33006, -33007, -32992},
  };
  const double silent[4] = {33000, 33000, -33000, -33000};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("Series" + std::to_string(k + 11));
    ASSERT_EQ(s.lines[k].size(), 256u);
    for (size_t i = 0; i < 253; ++i) ASSERT_EQ(s.lines[k][i], silent[k]) << i;
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(s.lines[k][253 + j], last3[j][size_t(k)]) << j;
  }
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(s.bars[k].empty());
  for (size_t k = 4; k < 8; ++k) EXPECT_EQ(charts.Lines[k]->Count(), 0);
}

// WaveFormFill reads back as set, and the next push fills that mode's
// series alone, shown, and empties the other mode's: from fill (the start)
// to lines, back, and again.
TEST_F(History, WaveFormFillChoosesTheSeriesAPushFills) {
  EXPECT_TRUE(history->WaveFormFill());
  for (bool fill : {false, true, false}) {
    SCOPED_TRACE(fill ? "fill" : "line");
    history->SetWaveFormFill(fill);
    EXPECT_EQ(history->WaveFormFill(), fill);
    history->PushHistory(-5, 6, -7, 8);
    const InputSeries s = Input();
    for (size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(s.bars[k].size(), fill ? 256u : 0u) << "Series" << k + 1;
      EXPECT_EQ(charts.Bars[k]->Visible(), fill) << "Series" << k + 1;
    }
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(s.lines[k].size(), fill ? 0u : 256u) << "Series" << k + 11;
      EXPECT_EQ(charts.Lines[k]->Visible(), !fill) << "Series" << k + 11;
    }
  }
}

// Entries a capture thread queued, taken by the GUI in one go, give the
// same series as the same entries pushed one at a time, in both modes.
TEST_F(History, EntriesDrainedAtOnceEqualSinglePushes) {
  // A second history on charts of its own, fed one entry at a time.
  TAudioFlags singleFlags;
  THistoryCharts singleCharts = apptest::MakeCharts(form, "single");
  TInputHistory single(singleCharts, singleFlags);
  single.InitCharts();
  flags.Active = true;
  for (bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill" : "line");
    history->SetWaveFormFill(fill);
    single.SetWaveFormFill(fill);

    std::vector<Ref<TALAudioBuffer>> buffers;
    for (int32_t n = 1; n <= 7; ++n) buffers.push_back(Stereo(16, {-n * 100, n * 300, n * 7, -n * 2000}));
    std::thread capture([&] {
      for (auto& b : buffers) Tap(b);
    });
    capture.join();
    EXPECT_EQ(history->Queue().Count(), 7);
    app->ProcessMessages();  // the notification: one drain of all seven
    EXPECT_EQ(history->Queue().Count(), 0);

    for (auto& b : buffers) {
      THistoryEntry e = ScanBuffer(*b, [] { return false; });
      single.PushHistory(e.MinL, e.MaxL, e.MinR, e.MaxR);
    }
    EXPECT_EQ(Input(), apptest::InputOf(singleCharts));
    EXPECT_EQ(history->Entry(255), (THistoryEntry{-700, 49, -14000, 2100}));
  }
}

TEST_F(History, AFullQueueDropsTheOldest) {
  THistoryQueue q(3);
  for (int32_t n = 1; n <= 5; ++n) q.Push({0, n, 0, 0});
  std::vector<THistoryEntry> out;
  q.TakeAll(out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].MaxL, 3);
  EXPECT_EQ(out[2].MaxL, 5);
  EXPECT_EQ(q.Count(), 0);

  // A shorter history shortens the queue from its old end.
  for (int32_t n = 1; n <= 3; ++n) q.Push({0, n, 0, 0});
  q.SetCapacity(2);
  q.TakeAll(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].MaxL, 2);

  // Through the window's path: at 11025 (64 columns) a GUI that falls 70
  // buffers behind shows the newest 64.
  history->SetHistorySampleRate(11025);
  flags.Active = true;
  for (int32_t n = 1; n <= 70; ++n) Tap(Stereo(16, {n, 0}));
  EXPECT_EQ(history->Queue().Count(), 64);
  app->ProcessMessages();
  EXPECT_EQ(history->Queue().Count(), 0);
  EXPECT_EQ(history->Entry(0).MaxL, 7);
  EXPECT_EQ(history->Entry(63).MaxL, 70);
}

// Only a running window that is neither closing nor changing its format
// adds columns; Closing is read first.
TEST_F(History, TheFlagsGateTheAnalysis) {
  struct FlagCase {
    bool active, closing, busy, adds;
  };
  const FlagCase cases[] = {
      {true, false, false, true}, {false, false, false, false}, {true, true, false, false},
      {true, false, true, false}, {true, true, true, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " closing " << c.closing << " busy " << c.busy);
    flags.Active = c.active;
    flags.Closing = c.closing;
    flags.Busy = c.busy;
    // A column no scan gives, so that a column of zeros shows as added.
    const THistoryEntry before{-3, 3, -3, 3};
    history->PushHistory(before.MinL, before.MaxL, before.MinR, before.MaxR);
    Ref<TALAudioBuffer> b = Stereo(16, {-5, 9, 1, 2});
    Ref<TALAudioBuffer> out = b;
    bool send = true;
    history->ALGenericFilter1ProcessData(nullptr, b, out, send);
    app->ProcessMessages();
    EXPECT_EQ(history->Entry(255), (c.adds ? THistoryEntry{-5, 1, 0, 9} : before));
    // The buffer goes on as it came.
    EXPECT_EQ(out.get(), b.get());
    EXPECT_TRUE(send);
  }
}

// The window's handler itself stops its scan when Busy comes up during a
// buffer, and hands over what it gathered. Busy is raised from another
// thread while the handler scans a long ramp, so where it lands varies:
// the handler may meet it before the scan (no column) or after it (the
// whole buffer); the test looks until a column shows a cut ramp.
TEST_F(History, BusyRaisedDuringABufferCutsTheHandlersScan) {
  constexpr uint32_t kFrames = 1 << 21;
  auto ramp = TALAudioBuffer::CreateSize(44100, 16, 2, kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    ramp->SetSample(i, 0, int32_t(i >> 6));  // the maximum so far tells how far the scan came
    ramp->SetSample(i, 1, 0);
  }
  const int32_t whole = int32_t((kFrames - 1) >> 6);
  bool cut = false;
  for (int attempt = 0; attempt < 200 && !cut; ++attempt) {
    flags.Active = true;
    flags.Busy = false;
    std::atomic<bool> started{false};
    std::thread capture([&] {
      Ref<TALAudioBuffer> out = ramp;
      bool send = true;
      started = true;
      history->ALGenericFilter1ProcessData(nullptr, ramp, out, send);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (attempt % 8)));
    flags.Busy = true;
    capture.join();
    std::vector<THistoryEntry> taken;
    history->Queue().TakeAll(taken);
    // A cut scan still hands over what it had.
    cut = taken.size() == 1 && taken[0].MaxL < whole;
  }
  flags.Busy = false;
  EXPECT_TRUE(cut) << "Busy never stopped a scan under way";
}

// Through the window's handler: a buffer that cannot be scanned (one
// channel) adds no column and raises nothing (it is said, once); an empty
// one adds zeros.
TEST_F(History, AMonoBufferAddsNoColumnAndAnEmptyOneAColumnOfZeros) {
  flags.Active = true;
  history->PushHistory(-5, 5, -5, 5);
  auto mono = TALAudioBuffer::CreateSize(44100, 16, 1, 4);
  mono->SetSample(0, 0, 1234);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(Tap(mono));
  EXPECT_NO_THROW(Tap(mono));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tavrel: the input history shows two channels: Channel out of range = 1\n");
  EXPECT_EQ(history->Unscanned(), 2u);
  EXPECT_EQ(history->Queue().Count(), 0);
  Tap(TALAudioBuffer::CreateSize(44100, 16, 2, 0));
  app->ProcessMessages();
  EXPECT_EQ(history->Entry(255), THistoryEntry{});
  EXPECT_EQ(history->Entry(254), (THistoryEntry{-5, 5, -5, 5}));
}

// InitCharts leaves HistoryLen zero columns in each of the ten bar series,
// whatever they held, and sets both bottom axes; EnableCharts switches both
// charts; a push leaves the input chart repainting by itself again.
TEST_F(History, ChartsArePreparedAndSwitchedTogether) {
  history->PushHistory(-100, 200, -1000, 3000);
  EXPECT_TRUE(charts.GraphAudioIn->AutoRepaint());
  charts.Bars[9]->Add(7);
  history->InitCharts();
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(Values(charts.Bars[k]), std::vector<double>(256, 0.0)) << "Series" << k + 1;
  for (TFastLineSeries* s : charts.Lines) EXPECT_EQ(s->Count(), 0);
  for (TChart* chart : {charts.GraphAudioIn, charts.GraphAudioOut}) {
    EXPECT_EQ(chart->BottomAxis()->Minimum(), 0);
    EXPECT_EQ(chart->BottomAxis()->Maximum(), 256);
  }
  for (bool on : {false, true, false}) {
    history->EnableCharts(on);
    EXPECT_EQ(charts.GraphAudioIn->Enabled(), on);
    EXPECT_EQ(charts.GraphAudioOut->Enabled(), on);
  }
}

// A chart that refuses to be enabled.
class TRefusingChart : public TChart {
 public:
  explicit TRefusingChart(TComponent* owner) : TChart(owner) {}
  void SetEnabled(bool v) override {
    if (v) throw EOWException("refused");
    TChart::SetEnabled(v);
  }
};

// A rate change raises nothing of what preparing and enabling the charts
// raise, and says it.
TEST_F(History, ChartErrorsInARateChangeAreSaidAndGoNoFurther) {
  THistoryCharts refusing = charts;
  refusing.GraphAudioOut = TComponent::Create<TRefusingChart>(form);
  TInputHistory h(refusing, flags);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(h.SetHistorySampleRate(22050));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: the input history could not be drawn anew: refused\n");
  EXPECT_EQ(h.HistoryLen(), 128);
  EXPECT_EQ(charts.GraphAudioIn->BottomAxis()->Maximum(), 128);
}

// On a display of 60 pictures a second, on a fake clock: the first buffer
// after a quiet spell wakes the GUI thread, the ones that follow wait until
// the next refresh, where they are pushed in order and shown in one
// picture of the last; then, with nothing more coming, the loop sleeps.
class PacedHistory : public HistoryFixture {
 protected:
  void SetUp() override {
    SetMessageClock(clock);
    backend->refresh_rate = 60;
    HistoryFixture::SetUp();
    timers = LiveTimerCount();
    form->Show();
    app->ProcessMessages();  // the first picture, at 1000 ms: refresh 60
    window = OffscreenWindowOf(*form);
    flags.Active = true;
  }
  void TearDown() override {
    HistoryFixture::TearDown();
    SetMessageClock(nullptr);
  }
  // The newest column of the input chart, `y` pixels below its top.
  TColor Newest(int y) { return PixelToColor(SurfacePixel(form->Surface(), 24 + 408, 32 + y)); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  OffscreenWindow* window = nullptr;
  size_t timers = 0;
};

TEST_F(PacedHistory, BuffersBetweenTwoRefreshesGiveOnePictureOfTheLast) {
  const int shown = window->presents;
  const THistoryEntry full{-32768, 32767, -32768, 32767};  // half lime, half red
  ASSERT_EQ(Newest(5), clBlack);
  clock->Advance(10);  // within refresh 60, which has its picture
  Tap(Stereo(16, {-32768, -32768, 32767, 32767}));
  app->ProcessMessages();
  EXPECT_EQ(history->Entry(255), full) << "pushed as it came";
  for (int32_t n = 2; n <= 19; ++n) {
    Tap(Stereo(16, {-n, -n, n, n}));
    app->ProcessMessages();
  }
  Tap(Stereo(16, {-32768, -32768, 32767, 32767}));
  app->ProcessMessages();
  EXPECT_EQ(history->Queue().Count(), 19) << "waiting for the refresh";
  EXPECT_EQ(window->presents, shown);
  EXPECT_EQ(Newest(5), clBlack) << "nothing painted before the refresh";

  clock->Advance(7);  // 1017 ms: refresh 61
  app->ProcessMessages();
  EXPECT_EQ(history->Queue().Count(), 0);
  EXPECT_EQ(window->presents, shown + 1);
  EXPECT_EQ(history->Entry(236), full);
  for (int32_t n = 2; n <= 19; ++n) EXPECT_EQ(history->Entry(235 + n), (THistoryEntry{-n, n, -n, n})) << n;
  EXPECT_EQ(history->Entry(255), full);
  EXPECT_EQ(Newest(5), clLime);
  EXPECT_EQ(Newest(50), clRed);

  // Buffers keep coming: the GUI thread, back at each refresh, is not woken.
  clock->Advance(3);
  for (int32_t n = 1; n <= 2; ++n) {
    Tap(Stereo(16, {-n, -n, n, n}));
    app->ProcessMessages();
  }
  EXPECT_EQ(history->Queue().Count(), 2);
  clock->Advance(14);  // 1034 ms: refresh 62
  app->ProcessMessages();
  EXPECT_EQ(history->Queue().Count(), 0);
  EXPECT_EQ(window->presents, shown + 2);
  EXPECT_EQ(Newest(5), clBlack);

  // Nothing more: the next collection finds none and arms nothing.
  clock->Advance(17);
  app->ProcessMessages();
  EXPECT_EQ(window->presents, shown + 2);
  EXPECT_FALSE(app->RefreshWait());
  EXPECT_EQ(LiveTimerCount(), timers);
  // The next buffer wakes the GUI thread again, and a quiet display shows it at once.
  Tap(Stereo(16, {-7, -7, 7, 7}));
  app->ProcessMessages();
  EXPECT_EQ(history->Entry(255), (THistoryEntry{-7, 7, -7, 7}));
  EXPECT_EQ(window->presents, shown + 3);
}

// Buffers slower than the display (8192 frames last 186 ms) each wake the
// GUI thread, are shown at once, and leave no timer behind them.
TEST_F(PacedHistory, BuffersSlowerThanTheDisplayAreShownAsTheyCome) {
  int shown = window->presents;
  for (int32_t n = 1; n <= 3; ++n) {
    clock->Advance(186);
    Tap(Stereo(16, {-n, -n, n, n}));
    app->ProcessMessages();
    EXPECT_EQ(history->Entry(255), (THistoryEntry{-n, n, -n, n})) << n;
    EXPECT_EQ(window->presents, ++shown) << n;
    EXPECT_EQ(LiveTimerCount(), timers) << n;
  }
}

// With every timer taken the GUI thread cannot come back by itself: each
// buffer still reaches the histories, brought by a message.
TEST_F(PacedHistory, WithoutATimerEveryBufferStillArrives) {
  const size_t limit = TimerLimit();
  SetTimerLimit(LiveTimerCount());
  for (int32_t n = 1; n <= 3; ++n) {
    Tap(Stereo(16, {-n, -n, n, n}));
    app->ProcessMessages();
    EXPECT_EQ(history->Entry(255), (THistoryEntry{-n, n, -n, n})) << n;
  }
  SetTimerLimit(limit);
}

// Entries still waiting when the history goes are dropped: its pending
// notification and its collection timer go with it.
TEST_F(PacedHistory, EntriesWaitingWhenTheHistoryGoesAreDropped) {
  for (int rate : {0, 60}) {
    SCOPED_TRACE(rate);
    backend->refresh_rate = rate;
    history = std::make_unique<TInputHistory>(charts, flags);
    Tap(Stereo(16, {-1, -1, 1, 1}));
    app->ProcessMessages();  // at 60 a second, the collection timer now runs
    Tap(Stereo(16, {-2, -2, 2, 2}));
    history.reset();
    clock->Advance(17);
    app->ProcessMessages();
    EXPECT_EQ(LiveTimerCount(), timers);
  }
}

// The window prepares its charts as it starts, after its preferences:
// both bottom axes 0..256, 256 zero columns in each of the ten bar series
// (shown: the stored fill mode), the line series empty and hidden.
using HistoryInTheWindow = apptest::MainWindowTest;

TEST_F(HistoryInTheWindow, StartUpPreparesBothCharts) {
  Create();
  const THistoryCharts& c = fm->History->Charts();
  for (TChart* chart : {c.GraphAudioIn, c.GraphAudioOut}) {
    EXPECT_EQ(chart->BottomAxis()->Minimum(), 0);
    EXPECT_EQ(chart->BottomAxis()->Maximum(), 256);
  }
  for (TBarSeries* s : c.Bars) {
    EXPECT_EQ(Values(s), std::vector<double>(256, 0.0)) << s->Name();
    EXPECT_TRUE(s->Visible()) << s->Name();
  }
  for (TFastLineSeries* s : c.Lines) {
    EXPECT_EQ(s->Count(), 0) << s->Name();
    EXPECT_FALSE(s->Visible()) << s->Name();
  }
}

// The charts as the window stores them: 409 x 57, black, no margins,
// hidden axes; the bar series black but Series4 (lime), Series2 outlined
// in red, and the output chart's the same; the lines lime, then red.
TEST_F(HistoryInTheWindow, TheChartsLookAsStored) {
  Create();
  const THistoryCharts& c = fm->History->Charts();
  const TPoint at[2] = {{24, 32}, {24, 96}};
  for (int k = 0; k < 2; ++k) {
    TChart* chart = k == 0 ? c.GraphAudioIn : c.GraphAudioOut;
    SCOPED_TRACE(chart->Name());
    EXPECT_EQ(chart->BoundsRect(), Bounds(at[k].X, at[k].Y, 409, 57));
    EXPECT_EQ(chart->Color(), clBlack);
    EXPECT_EQ(chart->ChartRect(), Rect(0, 0, 409, 57)) << "no margins";
    EXPECT_FALSE(chart->LeftAxis()->Visible());
    EXPECT_FALSE(chart->BottomAxis()->Visible());
    EXPECT_EQ(chart->LeftAxis()->Minimum(), 0);
    EXPECT_EQ(chart->LeftAxis()->Maximum(), 100);
  }
  const TColor bars[5] = {clBlack, clBlack, clBlack, clLime, clBlack};
  for (size_t i = 0; i < c.Bars.size(); ++i) {
    SCOPED_TRACE(c.Bars[i]->Name());
    EXPECT_EQ(c.Bars[i]->SeriesColor(), bars[i % 5]);
    EXPECT_EQ(c.Bars[i]->BarPen()->Visible(), i % 5 == 1);
    if (i % 5 == 1) {
      EXPECT_EQ(c.Bars[i]->BarPen()->Color(), clRed);
    }
  }
  for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(c.Lines[i]->SeriesColor(), i % 4 < 2 ? clLime : clRed) << i;
}

// Starting the audio again enables the charts last, once capture has had
// its pause: no pause of the start finds them on.
TEST_F(HistoryInTheWindow, TheChartsComeOnAfterCapture) {
  Create();
  fm->SetActivateChecked(false);
  fm->btnActivateClick(fm);
  ASSERT_FALSE(fm->GraphAudioIn->Enabled());
  moments.clear();
  fm->SetActivateChecked(true);
  fm->btnActivateClick(fm);
  ASSERT_TRUE(std::any_of(moments.begin(), moments.end(), [](const apptest::Moment& m) { return m.capture; }));
  EXPECT_TRUE(std::none_of(moments.begin(), moments.end(), [](const apptest::Moment& m) { return m.charts; }));
  EXPECT_TRUE(fm->GraphAudioIn->Enabled());
  EXPECT_TRUE(fm->GraphAudioOut->Enabled());
}

TEST_F(History, ChartsAreFoundByTheirNames) {
  THistoryCharts found = THistoryCharts::Find(*form);
  EXPECT_EQ(found.GraphAudioIn, charts.GraphAudioIn);
  EXPECT_EQ(found.GraphAudioOut, charts.GraphAudioOut);
  EXPECT_EQ(found.Bars, charts.Bars);
  EXPECT_EQ(found.Lines, charts.Lines);
  charts.Lines[7]->Destroy();
  EXPECT_THROW(THistoryCharts::Find(*form), EComponentError);
}

}  // namespace
}  // namespace tavrel
