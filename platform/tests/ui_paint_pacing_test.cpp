// Painting on a display of 60 pictures a second, on the fake clock: marks
// made between two refreshes are painted once, after every message waiting,
// and reach the window at most once per refresh; a loop with nothing marked
// arms nothing that would wake it.
#include <gtest/gtest.h>

#include "platform/tests/ui_form_fixture.h"

namespace tavrel {
namespace {

// Fills itself with its colour; counts its paints.
class Swatch : public TCustomControl {
 public:
  explicit Swatch(TComponent* owner) : TCustomControl(owner) { style_ |= csOpaque; }
  void Show(TColor c) {
    colour = c;
    Invalidate();
  }
  TColor colour = clBlack;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas().Brush().SetColor(colour);
    Canvas().FillRect(ClientRect());
  }
};

class PacedPaint : public test::FormFixture {
 protected:
  void SetUp() override {
    backend->refresh_rate = 60;  // refresh n begins at ceil(n * 1000 / 60) ms
    FormFixture::SetUp();
    swatch = Make<Swatch>(form, Rect(10, 10, 50, 30));
    timers = LiveTimerCount();
    Show();  // the first picture, at 1000 ms: refresh 60
    window = OffscreenWindowOf(*form);
    shown = window->presents;
  }
  TColor Shown() { return test::FormPixel(*form, 20, 20); }

  Swatch* swatch = nullptr;
  OffscreenWindow* window = nullptr;
  size_t timers = 0;
  int shown = 0;
};

TEST_F(PacedPaint, MarksBetweenTwoRefreshesGiveOnePaintOfTheLast) {
  const int paints = swatch->paints;
  // A posted message per mark, each taken by a turn of the loop, as the
  // audio's hand-overs come.
  const HWND poster = AllocateHWnd([&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
    if (m == WM_APP) swatch->Show(TColor(wp));
    return 0;
  });
  for (TColor c : {clRed, clLime, clBlue, clYellow}) {
    PostMessage(poster, WM_APP, WPARAM(c), 0);
    Pump();
  }
  EXPECT_EQ(swatch->paints, paints);
  EXPECT_EQ(window->presents, shown);
  EXPECT_EQ(Shown(), clBlack);
  EXPECT_EQ(app->RefreshWait(), 17u) << "refresh 61 begins at 1017 ms";
  clock->Advance(16);
  Pump();
  EXPECT_EQ(swatch->paints, paints);

  // At the refresh three more marks wait: painted once, after all of them.
  clock->Advance(1);
  for (TColor c : {clAqua, clFuchsia, clWhite}) PostMessage(poster, WM_APP, WPARAM(c), 0);
  Pump();
  EXPECT_EQ(swatch->paints, paints + 1);
  EXPECT_EQ(window->presents, shown + 1);
  EXPECT_EQ(Shown(), clWhite);
  DeallocateHWnd(poster);
}

TEST_F(PacedPaint, OnlyAMarkWaitingForItsRefreshArmsAWake) {
  Pump();
  EXPECT_FALSE(app->RefreshWait());
  EXPECT_EQ(LiveTimerCount(), timers);

  swatch->Show(clRed);
  Pump();
  EXPECT_TRUE(app->RefreshWait());
  EXPECT_EQ(LiveTimerCount(), timers + 1);
  EXPECT_EQ(Shown(), clBlack);

  clock->Advance(17);
  Pump();
  EXPECT_EQ(Shown(), clRed);
  EXPECT_FALSE(app->RefreshWait());
  EXPECT_EQ(LiveTimerCount(), timers) << "painted: nothing left to wake for";

  // A mark after a quiet refresh is shown at once.
  const int paints = swatch->paints;
  clock->Advance(1000);
  swatch->Show(clBlue);
  Pump();
  EXPECT_EQ(swatch->paints, paints + 1);
  EXPECT_EQ(window->presents, shown + 2);
  EXPECT_EQ(LiveTimerCount(), timers);
}

// Update paints into the surface at once, as a program reading its own
// pixels expects; the window takes the picture at the refresh.
TEST_F(PacedPaint, UpdatePaintsAtOnceAndPresentsAtTheRefresh) {
  swatch->Show(clRed);
  swatch->Update();
  EXPECT_EQ(Shown(), clRed);
  EXPECT_EQ(window->presents, shown);
  EXPECT_TRUE(form->NeedsPaint()) << "drawn, not presented";
  const int paints = swatch->paints;
  clock->Advance(17);
  Pump();
  EXPECT_EQ(window->presents, shown + 1);
  EXPECT_EQ(swatch->paints, paints) << "only presented";
  EXPECT_FALSE(form->NeedsPaint());
}

// With every timer taken the mark cannot wait for its refresh: it is shown
// at once rather than at some later wake.
TEST_F(PacedPaint, WithoutATimerAMarkIsShownAtOnce) {
  const size_t limit = TimerLimit();
  SetTimerLimit(LiveTimerCount());
  swatch->Show(clRed);
  Pump();
  SetTimerLimit(limit);
  EXPECT_EQ(Shown(), clRed);
  EXPECT_EQ(window->presents, shown + 1);
  EXPECT_FALSE(app->RefreshWait());
}

// A display without a rate takes every picture at once.
TEST_F(PacedPaint, ADisplayWithoutARateTakesEveryPicture) {
  backend->refresh_rate = 0;
  for (TColor c : {clRed, clLime, clBlue}) {
    swatch->Show(c);
    Pump();
    EXPECT_EQ(Shown(), c);
  }
  EXPECT_EQ(window->presents, shown + 3);
  EXPECT_EQ(LiveTimerCount(), timers);
}

}  // namespace
}  // namespace tavrel
