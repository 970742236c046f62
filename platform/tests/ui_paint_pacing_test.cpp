// Painting on a display of 60 pictures a second, on the fake clock: marks
// made between two refreshes are painted once, after every message waiting,
// and reach the window at most once per refresh; a loop with nothing marked
// arms nothing that would wake it.
#include <gtest/gtest.h>

#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/edit.h"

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

// Draws a line along its top with the pen its erase message comes with,
// then leaves that pen red.
class PenUser : public TCustomControl {
 public:
  explicit PenUser(TComponent* owner) : TCustomControl(owner) {}
  void WndProc(TMessage& m) override {
    if (m.Msg != WM_ERASEBKGND) return TCustomControl::WndProc(m);
    auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
    dc->MoveTo(0, 0);
    dc->LineTo(ClientWidth(), 0);
    dc->Pen().SetColor(clRed);
    m.Result = 1;
  }
};

// The form paints every control with one canvas of its own, kept between
// paints; each control still gets it with the tools of a new one.
using FormPaint = test::FormFixture;

TEST_F(FormPaint, EachControlIsPaintedWithTheToolsOfANewCanvas) {
  Make<PenUser>(form, Rect(10, 10, 30, 20));
  Make<PenUser>(form, Rect(40, 10, 60, 20));
  Show();
  EXPECT_EQ(test::FormPixel(*form, 12, 10), clBlack);
  EXPECT_EQ(test::FormPixel(*form, 42, 10), clBlack) << "the first control's pen came along";
}

// Paints another control from inside its own erase message, then draws.
class Nester : public TCustomControl {
 public:
  explicit Nester(TComponent* owner) : TCustomControl(owner) {}
  Swatch* other = nullptr;
  void WndProc(TMessage& m) override {
    if (m.Msg != WM_ERASEBKGND) return TCustomControl::WndProc(m);
    auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
    other->Show(clRed);
    other->Update();
    dc->MoveTo(0, 0);
    dc->LineTo(ClientWidth(), 0);
    m.Result = 1;
  }
};

TEST_F(FormPaint, APaintFromInsideAPaintHasACanvasOfItsOwn) {
  auto* other = Make<Swatch>(form, Rect(40, 10, 60, 20));
  auto* nester = Make<Nester>(form, Rect(10, 10, 30, 20));
  nester->other = other;
  Show();
  EXPECT_EQ(test::FormPixel(*form, 45, 15), clRed);
  EXPECT_EQ(test::FormPixel(*form, 12, 10), clBlack) << "the outer paint lost its canvas";
}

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

  // A mark whose form is hidden before its refresh leaves nothing to wake for.
  swatch->Show(clLime);
  Pump();
  EXPECT_EQ(LiveTimerCount(), timers + 1);
  form->Hide();
  Pump();
  EXPECT_FALSE(app->RefreshWait());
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

// A control whose frame is all there is of it: its frame alone waits for
// the refresh as a mark does.
TEST_F(PacedPaint, AFrameAloneWaitsForItsRefreshToo) {
  auto* frame = Make<TEdit>(form, Bounds(60, 10, 4, 4));
  clock->Advance(17);
  Pump();
  ASSERT_TRUE(IsRectEmpty(frame->ClientRect()));
  ASSERT_FALSE(frame->FrameNeedsPaint());
  frame->Invalidate();
  ASSERT_TRUE(frame->FrameNeedsPaint());
  Pump();
  EXPECT_TRUE(app->RefreshWait());
  clock->Advance(17);
  Pump();
  EXPECT_FALSE(frame->FrameNeedsPaint());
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
