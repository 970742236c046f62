/*
 * Tests the control layer on an offscreen backend driven by a manual clock, covering input
 * routing, focus, messages, painting, layout, inherited settings, hints, menus and form streaming.
 * Probe and GraphicProbe write tagged lines into the fixture's shared log as messages arrive, and
 * each test compares that log with the sequence it expects. The fixture installs the clock before
 * it creates the application and clears it only after the application is gone. Show processes
 * pending messages and then clears the log, so a test checks only the messages its own steps
 * cause.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/tests/ui_test_support.h"
#include "platform/ui/gradient.h"
#include "platform/ui/menus.h"
#include "platform/ui/module.h"
#include "platform/ui/offscreen.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using Log = std::vector<std::string>;

// A windowed control that logs the messages the tests look at.
class Probe : public TCustomControl {
 public:
  Probe(TComponent* owner, std::string tag, Log* log) : TCustomControl(owner), tag_(std::move(tag)), log_(log) {}
  // Counts Paint calls; tests compare these counts to tell which controls repainted.
  int paints = 0;
  // Optional drawing run inside Paint with the control's canvas.
  std::function<void(TCanvas&)> draw;
  // When set, the WM_APP + 1 case throws after logging.
  bool throws = false;

  // Logs the messages of interest as they arrive, before the base class handles them, then passes
  // each one on. The exception is CM_HINTSHOW, which returns at once and, for the tag mute, sets
  // Result to 1; the hint test shows this refuses the hint. Enter and leave are logged only when
  // LParam is zero. A throw from WM_APP + 1 leaves before the base class runs.
  void WndProc(TMessage& m) override {
    // MousePos unpacks a point from LParam for every message, but it is used only in the mouse
    // cases.
    const TPoint p = MousePos(m.LParam);
    switch (m.Msg) {
      case WM_LBUTTONDOWN: Add("down " + Pos(p)); break;
      case WM_LBUTTONUP: Add("up " + Pos(p)); break;
      case WM_MOUSEMOVE: Add("move " + Pos(p)); break;
      case CM_MOUSEENTER:
        if (!m.LParam) Add("enter");
        break;
      case CM_MOUSELEAVE:
        if (!m.LParam) Add("leave");
        break;
      case CM_ENTER: Add("DoEnter"); break;
      case CM_EXIT: Add("DoExit"); break;
      case WM_SETFOCUS: Add("setfocus"); break;
      case WM_KILLFOCUS: Add("killfocus"); break;
      case WM_TIMER: Add("timer " + std::to_string(m.WParam)); break;
      case CM_HINTSHOW:
        if (tag_ == "mute") m.Result = 1;
        return;
      case WM_APP + 1:
        Add("posted " + std::to_string(m.WParam));
        if (throws) throw std::runtime_error("boom in " + tag_);
        break;
      default: break;
    }
    TCustomControl::WndProc(m);
  }

 protected:
  void Paint() override {
    ++paints;
    if (draw) draw(Canvas());
  }
  // Logs before the base Click, so "click" comes ahead of anything the base class triggers.
  void Click() override {
    Add("click");
    TCustomControl::Click();
  }

 private:
  static std::string Pos(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }
  // A null log turns logging off; each line is the tag, a space, then the event.
  void Add(const std::string& s) {
    if (log_) log_->push_back(tag_ + " " + s);
  }
  std::string tag_;
  Log* log_;
};

// A windowless control that logs mouse messages and paints.
class GraphicProbe : public TGraphicControl {
 public:
  GraphicProbe(TComponent* owner, std::string tag, Log* log)
      : TGraphicControl(owner), tag_(std::move(tag)), log_(log) {}
  int paints = 0;
  // Logs the X of a press in its own client coordinates, and enter and leave when LParam is zero,
  // then hands every message to the base class.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_LBUTTONDOWN) log_->push_back(tag_ + " down " + std::to_string(MousePos(m.LParam).X));
    if (m.Msg == CM_MOUSEENTER && !m.LParam) log_->push_back(tag_ + " enter");
    if (m.Msg == CM_MOUSELEAVE && !m.LParam) log_->push_back(tag_ + " leave");
    TGraphicControl::WndProc(m);
  }

 protected:
  // Fills red so tests can find its pixels on the form.
  void Paint() override {
    ++paints;
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(ClientRect());
  }

 private:
  std::string tag_;
  Log* log_;
};

class UiControls : public testing::Test {
 protected:
  // The clock is installed before the application is made, and TearDown destroys the application
  // before clearing the clock, so the application exists only while the clock is set.
  void SetUp() override {
    SetMessageClock(clock);
    app = TComponent::CreateUnowned<TApplication>(backend);
    form = app->CreateForm<TForm>();
    form->SetBounds(0, 0, 200, 150);
  }
  void TearDown() override {
    app.reset();
    SetMessageClock(nullptr);
  }
  // Creates the control owned by the form, with a tag and the shared log, then parents and places
  // it; the owner and the parent may differ.
  template <class T = Probe>
  T* Make(TWinControl* parent, const std::string& tag, TRect r) {
    T* c = TComponent::Create<T>(form, tag, &log);
    c->SetParent(parent);
    c->SetBoundsRect(r);
    return c;
  }
  // Processes the messages from showing, then clears the log so each test sees only what it
  // causes.
  void Show() {
    form->Show();
    app->ProcessMessages();
    log.clear();
  }

  // The manual clock starts at 1000 and moves only by Advance, so timers and hint pauses fire at
  // exact times.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  std::shared_ptr<OffscreenBackend> backend = std::make_shared<OffscreenBackend>();
  ComponentPtr<TApplication> app;
  TForm* form = nullptr;
  Log log;
};

TEST_F(UiControls, HitTestingFindsTheDeepestVisibleEnabledControl) {
  Probe* outer = Make(form, "outer", Bounds(10, 10, 100, 100));
  Probe* inner = Make(outer, "inner", Bounds(20, 20, 50, 50));
  GraphicProbe* dot = Make<GraphicProbe>(inner, "dot", Bounds(5, 5, 10, 10));
  Show();
  // outer covers form 10 to 110, inner 30 to 80 and dot 35 to 45. A control owns its left and top
  // edges but not its right and bottom ones, so (35, 35) is dot, (45, 45) is inner, (109, 109) is
  // outer and (110, 110) is the form.
  struct Case {
    TPoint p;
    TControl* want;
  } cases[] = {
      {{36, 36}, dot},   {{35, 35}, dot}, {{45, 45}, inner},   {{31, 31}, inner},
      {{29, 29}, outer}, {{5, 5}, form},  {{109, 109}, outer}, {{110, 110}, form},
  };
  for (const Case& c : cases) EXPECT_EQ(form->ControlAtFormPoint(c.p), c.want) << c.p.X << "," << c.p.Y;
  // Form x 36 is 1 inside dot, which begins at 35, so the press is logged at X 1.
  form->InjectMouse(WM_LBUTTONDOWN, 36, 36, MK_LBUTTON);
  form->InjectMouse(WM_LBUTTONUP, 36, 36, 0);
  EXPECT_EQ(log.front(), "dot down 1") << "client coordinates of the target";
  dot->SetVisible(false);
  EXPECT_EQ(form->ControlAtFormPoint({36, 36}), inner);
  inner->SetEnabled(false);
  EXPECT_EQ(form->ControlAtFormPoint({36, 36}), outer) << "disabled controls do not take the mouse";
  // No control goes inside itself: the tree stays as it was.
  for (TWinControl* p : {static_cast<TWinControl*>(outer), static_cast<TWinControl*>(inner)}) {
    // Parenting outer to itself or to its own child throws and leaves both parents unchanged.
    EXPECT_THROW(outer->SetParent(p), EComponentError);
    EXPECT_EQ(outer->Parent(), form);
  }
  EXPECT_EQ(inner->Parent(), outer);
}

TEST_F(UiControls, CaptureKeepsMouseMessagesOnTheCapturingControl) {
  Probe* a = Make(form, "a", Bounds(0, 0, 50, 50));
  Make(form, "b", Bounds(100, 0, 50, 50));
  Show();
  // a spans x 0 to 50 and b spans 100 to 150. The press captures the mouse for a, so the move and
  // the release at 120 still reach a, in a's coordinates, while enter and leave follow the pointer
  // to b.
  form->InjectMouse(WM_MOUSEMOVE, 10, 10, 0);
  form->InjectMouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  EXPECT_TRUE(a->MouseCapture());
  EXPECT_TRUE(OffscreenWindowOf(*form)->captured);
  form->InjectMouse(WM_MOUSEMOVE, 120, 10, MK_LBUTTON);
  form->InjectMouse(WM_LBUTTONUP, 120, 10, 0);
  // After the release, the next move goes to b, at its client X 21; no click is logged because the
  // button came up outside a.
  form->InjectMouse(WM_MOUSEMOVE, 121, 10, 0);
  const Log want = {"a enter", "a move 10,10",  "a down 10,10", "a leave",
                    "b enter", "a move 120,10", "a up 120,10",  "b move 21,10"};
  EXPECT_EQ(log, want) << "released outside: no click";
  EXPECT_FALSE(a->MouseCapture());
  EXPECT_FALSE(OffscreenWindowOf(*form)->captured);
  log.clear();
  // Pressing and releasing on b, even a pixel apart, gives b a click, logged after the up.
  form->InjectMouse(WM_LBUTTONDOWN, 120, 10, MK_LBUTTON);
  form->InjectMouse(WM_LBUTTONUP, 121, 11, 0);
  const Log click = {"b down 20,10", "b up 21,11", "b click"};  // logged as the message arrives
  EXPECT_EQ(log, click);
}

TEST_F(UiControls, EnterAndLeaveFollowTheControlUnderTheMouse) {
  Probe* outer = Make(form, "outer", Bounds(10, 10, 100, 100));
  Make(outer, "inner", Bounds(20, 20, 30, 30));
  Make<GraphicProbe>(outer, "g", Bounds(60, 60, 10, 10));
  Show();
  // In form coordinates, outer covers 10 to 110, inner 30 to 60 and g 70 to 80. Entering a child
  // leaves its parent, and coming back out enters the parent again; after the form is left, no
  // control is under the mouse.
  const TPoint path[] = {{5, 5}, {15, 15}, {35, 35}, {40, 40}, {15, 15}, {75, 75}, {5, 5}};
  for (TPoint p : path) form->InjectMouse(WM_MOUSEMOVE, p.X, p.Y, 0);
  form->InjectMouseLeave();
  Log enters;
  for (auto& s : log)
    if (s.find("enter") != std::string::npos || s.find("leave") != std::string::npos) enters.push_back(s);
  const Log want = {"outer enter", "outer leave", "inner enter", "inner leave",
                    "outer enter", "outer leave", "g enter",     "g leave"};
  EXPECT_EQ(enters, want);
  EXPECT_EQ(app->MouseControl(), nullptr);
}

TEST_F(UiControls, TabTraversalAndEnterExitOnTheSubtree) {
  Probe* e1 = Make(form, "e1", Bounds(0, 0, 20, 20));
  Probe* panel = Make(form, "panel", Bounds(0, 30, 100, 50));
  Probe* p1 = Make(panel, "p1", Bounds(0, 0, 20, 20));
  Probe* p2 = Make(panel, "p2", Bounds(30, 0, 20, 20));
  Probe* e2 = Make(form, "e2", Bounds(0, 90, 20, 20));
  Probe* off = Make(form, "off", Bounds(0, 120, 20, 20));
  // The panel has no tab stop and off is disabled, so neither is visited.
  for (Probe* p : {e1, p1, p2, e2, off}) p->SetTabStop(true);
  off->SetEnabled(false);
  p2->SetTabOrder(0);  // p2 before p1 inside the panel
  Show();
  e1->SetFocus();
  log.clear();
  std::vector<TWinControl*> visited;
  for (int i = 0; i < 5; ++i) {
    form->InjectKey(WM_KEYDOWN, VK_TAB, 0);
    visited.push_back(form->ActiveControl());
  }
  // From e1, Tab goes into the panel at p2 (tab order 0), then p1, out to e2, past off, wraps to
  // e1 and reaches p2 again; Shift+Tab then goes back to e1.
  const std::vector<TWinControl*> want = {p2, p1, e2, e1, p2};
  EXPECT_EQ(visited, want) << "panel has no tab stop, disabled control skipped, wraps round";
  form->InjectKey(WM_KEYDOWN, VK_TAB, ssShift);
  EXPECT_EQ(form->ActiveControl(), e1);
  // e1 -> p2: enter the panel, then p2; p2 -> p1 stays in the panel;
  // p1 -> e2 leaves it.
  const Log firstMoves = {"e1 killfocus", "e1 DoExit",    "panel DoEnter", "p2 DoEnter",  "p2 setfocus",
                          "p2 killfocus", "p2 DoExit",    "p1 DoEnter",    "p1 setfocus", "p1 killfocus",
                          "p1 DoExit",    "panel DoExit", "e2 DoEnter",    "e2 setfocus"};
  // Only the first fourteen entries are compared. The old control's killfocus and DoExit come
  // first, the panel's DoEnter comes before p2's, and the panel's DoExit comes after p1's.
  EXPECT_EQ(Log(log.begin(), log.begin() + firstMoves.size()), firstMoves);
  EXPECT_TRUE(panel->TabStop() == false && !panel->Focused());
  p1->SetFocus();
  EXPECT_TRUE(panel->HasFocusedChild());
  EXPECT_FALSE(e1->HasFocusedChild());
  // A disabled control refuses the focus with an exception.
  EXPECT_THROW(off->SetFocus(), Exception);
  // OnEnter and OnExit come with them: once for the panel as the focus
  // passes through it.
  e1->SetFocus();
  Log events;
  panel->OnEnter = TNotifyEvent([&](TObject*) { events.push_back("panel OnEnter"); });
  panel->OnExit = TNotifyEvent([&](TObject*) { events.push_back("panel OnExit"); });
  p2->SetFocus();
  p1->SetFocus();
  e2->SetFocus();
  EXPECT_EQ(events, (Log{"panel OnEnter", "panel OnExit"}));
  // The handlers hold the local events by reference, so they are cleared before it goes out of
  // scope.
  panel->OnEnter = panel->OnExit = {};
}

TEST_F(UiControls, PostedMessageAndControlTimerArriveOnTheGuiThreadByTheFakeClock) {
  Probe* p = Make(form, "p", Bounds(0, 0, 20, 20));
  Show();
  ASSERT_TRUE(PostMessage(p->Handle(), WM_APP + 1, 7, 0));
  EXPECT_TRUE(log.empty()) << "posted, not sent";
  // A timer with id 500 and a 40 ms interval; SetTimer returns the id.
  ASSERT_EQ(SetTimer(p->Handle(), 500, 40), 500u);
  app->ProcessMessages();
  EXPECT_EQ(log, Log{"p posted 7"});
  // At 39 of 40 ms nothing fires; one more millisecond fires the timer, and another 40 fire it
  // again, for three log lines in all.
  clock->Advance(39);
  app->ProcessMessages();
  EXPECT_EQ(log.size(), 1u);
  clock->Advance(1);
  app->ProcessMessages();
  EXPECT_EQ(log.back(), "p timer 500");
  clock->Advance(40);
  app->ProcessMessages();
  EXPECT_EQ(log.back(), "p timer 500");
  EXPECT_EQ(log.size(), 3u);
  KillTimer(p->Handle(), 500);
  // After KillTimer, 400 ms bring nothing.
  clock->Advance(400);
  app->ProcessMessages();
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(UiControls, ExceptionsFromMessagesGoToTheApplicationHook) {
  Probe* p = Make(form, "p", Bounds(0, 0, 20, 20));
  Show();
  p->throws = true;
  std::vector<std::string> caught;
  // Both posted messages throw. The hook receives each exception's text, and processing goes on to
  // the second message.
  app->OnException = TExceptionEvent([&](TObject*, const std::exception& e) { caught.push_back(e.what()); });
  PostMessage(p->Handle(), WM_APP + 1, 1, 0);
  PostMessage(p->Handle(), WM_APP + 1, 2, 0);
  app->ProcessMessages();
  EXPECT_EQ(caught, (std::vector<std::string>{"boom in p", "boom in p"}));
  EXPECT_EQ(log, (Log{"p posted 1", "p posted 2"})) << "the loop goes on after the hook";
}

TEST_F(UiControls, InvalidationRepaintsOnlyWhatChanged) {
  Probe* panel = Make(form, "panel", Bounds(10, 10, 120, 100));
  Probe* child = Make(panel, "child", Bounds(10, 10, 30, 30));
  GraphicProbe* g = Make<GraphicProbe>(panel, "g", Bounds(60, 10, 20, 20));
  Show();
  // Paint counts for panel, child and g, in that order; Show paints each once.
  auto counts = [&] { return std::vector<int>{panel->paints, child->paints, g->paints}; };
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1}));
  app->ProcessMessages();
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1})) << "nothing invalid, nothing painted";
  child->Invalidate();
  app->ProcessMessages();
  EXPECT_EQ(counts(), (std::vector<int>{1, 2, 1}));
  // The dirty rectangle is in form coordinates: the panel's 10 plus the child's 10.
  EXPECT_EQ(OffscreenWindowOf(*form)->last_dirty, Bounds(20, 20, 30, 30));
  g->Invalidate();  // windowless: its parent repaints that part
  app->ProcessMessages();
  // g has no window, so its parent repaints that part and paints g again; the dirty area is g's,
  // at form x 70.
  EXPECT_EQ(counts(), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(OffscreenWindowOf(*form)->last_dirty, Bounds(70, 20, 20, 20));
  EXPECT_EQ(form->Canvas().Pixel(75, 25), clRed);
  panel->Invalidate();  // the windowed child clips its parent and is not repainted
  app->ProcessMessages();
  EXPECT_EQ(counts(), (std::vector<int>{3, 2, 3}));
  child->SetLeft(50);  // moving: the old place shows the parent again
  app->ProcessMessages();
  // The child now covers panel x 50 to 80, which takes in g at 60 to 80, so only the panel and the
  // child repaint.
  EXPECT_EQ(counts(), (std::vector<int>{4, 3, 3})) << "g is now wholly under the child";
  child->SetLeft(10);
  app->ProcessMessages();
  EXPECT_EQ(counts(), (std::vector<int>{5, 4, 4})) << "g uncovered";
  EXPECT_EQ(form->Canvas().Pixel(75, 25), clRed);
}

TEST_F(UiControls, TransparentChildShowsItsParentsGradient) {
  Probe* panel = Make(form, "panel", Bounds(0, 0, 130, 60));
  // The panel draws a white-to-navy gradient across its client rect.
  panel->draw = [&](TCanvas& c) { DrawGradientRect(c, clWhite, clNavy, gdHorizontal, panel->ClientRect(), 128); };
  Probe* box = Make(panel, "box", Bounds(40, 10, 50, 30));
  box->SetColor(clLime);
  // The check box's way: the parent paints its own content into the
  // child's canvas, moved by the child's position and clipped to the parent.
  box->draw = [&](TCanvas& c) {
    const int saved = c.SaveDC();
    // Moving the origin back by the box's position puts the panel's drawing where it belongs on
    // the box, and the clip keeps it within the panel. RestoreDC undoes both before the box's
    // canvas is used again.
    c.SetViewportOrg(c.ViewportOrg().X - box->Left(), c.ViewportOrg().Y - box->Top());
    c.IntersectClipRect(0, 0, panel->ClientWidth(), panel->ClientHeight());
    panel->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&c));
    panel->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&c));
    c.RestoreDC(saved);
  };
  Show();
  TBitmap alone = test::WhiteBitmap(130, 60);
  DrawGradientRect(alone.Canvas(), clWhite, clNavy, gdHorizontal, Rect(0, 0, 130, 60), 128);
  int checked = 0;
  // Every pixel of the panel, the box's area included, must match the gradient drawn alone, so the
  // box's lime shows nowhere.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 130; ++x, ++checked)
      ASSERT_EQ(form->Canvas().Pixel(x, y), alone.Canvas().Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(checked, 130 * 60);
  EXPECT_EQ(panel->paints, 2) << "once itself, once into the child";
}

TEST_F(UiControls, AlignAndAnchors) {
  Probe* top = Make(form, "top", Bounds(0, 0, 10, 23));
  Probe* left = Make(form, "left", Bounds(0, 0, 40, 10));
  Probe* client = Make(form, "client", Bounds(0, 0, 10, 10));
  Probe* corner = Make(client, "corner", Bounds(100, 70, 20, 10));
  top->SetAlign(alTop);
  left->SetAlign(alLeft);
  client->SetAlign(alClient);
  corner->SetAnchors(akRight | akBottom);
  // The form is 200 by 150. The top control takes the full width at its height of 23, the left one
  // the remaining height at width 40, and the client one whatever is left.
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 23));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 23, 40, 150));
  EXPECT_EQ(client->BoundsRect(), Rect(40, 23, 200, 150));
  // The form grows by 50 across and 20 down, and corner, anchored right and bottom in client,
  // moves by the same: 100 + 50 and 70 + 20.
  form->SetBounds(0, 0, 250, 170);
  EXPECT_EQ(client->BoundsRect(), Rect(40, 23, 250, 170));
  EXPECT_EQ(corner->BoundsRect(), Bounds(150, 90, 20, 10)) << "kept its distance to right and bottom";
  top->SetVisible(false);
  // With the top control hidden, the left one takes the full height.
  EXPECT_EQ(left->BoundsRect(), Rect(0, 0, 40, 170));
}

TEST_F(UiControls, AnchorsKeepTheDistancesToTheAnchoredSides) {
  struct Case {
    TAnchors anchors;
    TRect after;  // the parent grows by 40 x 20
  } cases[] = {
      {akLeft | akTop, Bounds(20, 10, 30, 20)},
      {akRight | akTop, Bounds(60, 10, 30, 20)},
      {akLeft | akRight | akTop, Bounds(20, 10, 70, 20)},
      {akLeft | akTop | akBottom, Bounds(20, 10, 30, 40)},
      {akRight | akBottom, Bounds(60, 30, 30, 20)},
      {akLeft | akTop | akRight | akBottom, Bounds(20, 10, 70, 40)},
      {0, Bounds(40, 20, 30, 20)},  // none: the middle stays the middle
  };
  // Each kid starts at (20, 10), 30 by 20, in a 100 by 60 panel that grows to 140 by 80. Anchoring
  // right moves a kid by 40, and anchoring both sides widens it by 40. With no anchor on an axis,
  // the kid moves by half the growth: 20 across and 10 down.
  Probe* panel = Make(form, "panel", Bounds(0, 0, 100, 60));
  std::vector<Probe*> kids;
  for (const Case& c : cases) {
    kids.push_back(Make(panel, "kid", Bounds(20, 10, 30, 20)));
    kids.back()->SetAnchors(c.anchors);
  }
  panel->SetBounds(0, 0, 140, 80);
  for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->BoundsRect(), cases[i].after) << int(cases[i].anchors);
}

// Whatever way a parent came back to a size, every child stands where it
// stood at that size: odd 1-pixel changes whose halves round away, a
// shrink below the child's own size, nothing at all, and growing.
TEST_F(UiControls, AnchorsPutEveryControlBackWhenItsParentReturnsToASize) {
  const TRect start = Bounds(21, 11, 31, 19), innerStart = Bounds(3, 4, 10, 5);
  Probe* panel = Make(form, "panel", Bounds(0, 0, 101, 61));
  std::vector<Probe*> kids;
  // Kids are indexed by their anchor value, which the lookups below rely on.
  for (TAnchors a = 0; a < 16; ++a) {
    kids.push_back(Make(panel, "kid", start));
    kids.back()->SetAnchors(a);
  }
  // One level down, inside the child that stretches both ways.
  Probe* inner = Make(kids[akLeft | akTop | akRight | akBottom], "inner", innerStart);
  inner->SetAnchors(akRight | akBottom);
  // The sizes come back to 101 by 61 and other sizes after odd one-pixel steps, a shrink to 20 by
  // 10 and to 0 by 0, and a growth to 160 by 90.
  const TPoint sizes[] = {{100, 61}, {99, 61},  {98, 60}, {101, 61}, {97, 58}, {98, 59},  {99, 60},
                          {100, 61}, {101, 61}, {20, 10}, {101, 61}, {0, 0},   {101, 61}, {160, 90},
                          {101, 61}, {100, 60}, {99, 59}, {100, 60}, {98, 58}, {101, 61}};
  std::vector<std::pair<TPoint, std::vector<TRect>>> seen;
  auto places = [&] {
    std::vector<TRect> r;
    for (Probe* k : kids) r.push_back(k->BoundsRect());
    r.push_back(inner->BoundsRect());
    return r;
  };
  // The first visit to a size records every place, and each later visit must give the same places.
  for (TPoint size : sizes) {
    SCOPED_TRACE(testing::Message() << size.X << "x" << size.Y);
    panel->SetBounds(0, 0, size.X, size.Y);
    const std::vector<TRect> now = places();
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == size; });
    if (it == seen.end()) {
      seen.emplace_back(size, now);
      continue;
    }
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], it->second[i]) << "control " << i;
  }
  // The list ends at 101 by 61, the starting size, so every control is back at its start.
  for (Probe* k : kids) EXPECT_EQ(k->BoundsRect(), start) << int(k->Anchors());
  EXPECT_EQ(inner->BoundsRect(), innerStart);
  // The halves are taken of the whole change since then: 3 narrower is one
  // pixel left, not none.
  panel->SetBounds(0, 0, 98, 61);
  // kids[akTop] has no horizontal anchor, so it moves by half of -3, rounded to one pixel: 21
  // becomes 20.
  EXPECT_EQ(kids[akTop]->Left(), 20);
  // A control moved by hand starts again from where it was put.
  Probe* right = kids[akRight | akTop];
  // Placed by hand at Left 40 while the panel is 98 wide, the control moves 3 right when the panel
  // grows by 3, ending at 43.
  right->SetBounds(40, 11, 31, 19);
  panel->SetBounds(0, 0, 101, 61);
  EXPECT_EQ(right->BoundsRect(), Bounds(43, 11, 31, 19));
  right->SetAnchors(akLeft | akTop);
  panel->SetBounds(0, 0, 140, 61);
  EXPECT_EQ(right->Left(), 43) << "anchors set anew keep it where it is";
  // Placed in a window that has no size yet, a control stays put when the
  // window gets its first one.
  Probe* empty = Make(form, "empty", Bounds(0, 0, 0, 0));
  Probe* early = Make(empty, "early", Bounds(5, 6, 7, 8));
  early->SetAnchors(akRight | akBottom);
  // A window's first size moves nothing inside it. Growing from 50 by 40 to 60 by 45 then moves
  // the right-and-bottom anchored control by 10 and 5.
  empty->SetBounds(0, 0, 50, 40);
  EXPECT_EQ(early->BoundsRect(), Bounds(5, 6, 7, 8));
  empty->SetBounds(0, 0, 60, 45);
  EXPECT_EQ(early->BoundsRect(), Bounds(15, 11, 7, 8));
}

// OnCanResize hears of size changes only, may change the size, and a
// refusal leaves the bounds as they were.
TEST_F(UiControls, OnCanResizeMayChangeOrRefuseASize) {
  Probe* c = Make(form, "c", Bounds(10, 10, 50, 40));
  Log asked;
  int resizes = 0;
  c->OnResize = TNotifyEvent([&](TObject*) { ++resizes; });
  // Records each size asked for, refuses widths over 100, and raises the height to at least 20.
  c->OnCanResize = TCanResizeEvent([&](TObject*, int& w, int& h, bool& resize) {
    asked.push_back(std::to_string(w) + "x" + std::to_string(h));
    if (w > 100) resize = false;
    h = std::max(h, 20);
  });
  c->SetBounds(12, 10, 50, 40);
  EXPECT_TRUE(asked.empty()) << "a move is no resize";
  // Asked for 60 by 10, the handler raises the height to 20.
  c->SetBounds(12, 10, 60, 10);
  EXPECT_EQ(c->BoundsRect(), Bounds(12, 10, 60, 20));
  // Width 120 is refused, so the move requested with it is dropped too; OnResize ran once, for the
  // accepted change.
  c->SetBounds(0, 0, 120, 40);
  EXPECT_EQ(c->BoundsRect(), Bounds(12, 10, 60, 20)) << "refused, the move with it";
  EXPECT_EQ(asked, (Log{"60x10", "120x40"}));
  EXPECT_EQ(resizes, 1);
}

// OnMouseEnter and OnMouseLeave are the control's own: a child's do not
// reach its parent's handlers.
TEST_F(UiControls, OnMouseEnterAndLeaveFollowTheMouseOntoTheControlItself) {
  Probe* outer = Make(form, "outer", Bounds(10, 10, 100, 100));
  Probe* inner = Make(outer, "inner", Bounds(20, 20, 30, 30));
  Show();
  Log events;
  // Each handler captures its own name by value and the event list by reference.
  for (Probe* p : {outer, inner}) {
    const std::string n = p == outer ? "outer" : "inner";
    p->OnMouseEnter = TNotifyEvent([&events, n](TObject*) { events.push_back(n + " OnMouseEnter"); });
    p->OnMouseLeave = TNotifyEvent([&events, n](TObject*) { events.push_back(n + " OnMouseLeave"); });
  }
  // The pointer goes through outer into inner and back out to the form, and each control hears
  // only its own entering and leaving.
  for (TPoint p : {TPoint{15, 15}, TPoint{35, 35}, TPoint{15, 15}, TPoint{5, 5}})
    form->InjectMouse(WM_MOUSEMOVE, p.X, p.Y, 0);
  const Log want = {"outer OnMouseEnter", "outer OnMouseLeave", "inner OnMouseEnter",
                    "inner OnMouseLeave", "outer OnMouseEnter", "outer OnMouseLeave"};
  EXPECT_EQ(events, want);
}

TEST_F(UiControls, ReadingOrder3DLookAndShowHintFollowTheParentUntilSetOwn) {
  Probe* panel = Make(form, "panel", Bounds(0, 0, 100, 100));
  Probe* child = Make(panel, "child", Bounds(0, 0, 50, 50));
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(panel);
  // Setting the panel's own values clears its Parent flags. The child and the label still inherit,
  // so they take right-to-left, the flat look and hints from the panel.
  panel->SetBiDiMode(bdRightToLeft);
  panel->SetCtl3D(false);
  panel->SetShowHint(true);
  EXPECT_FALSE(panel->ParentBiDiMode());
  EXPECT_FALSE(panel->ParentCtl3D());
  EXPECT_FALSE(panel->ParentShowHint());
  for (TControl* c : {static_cast<TControl*>(child), static_cast<TControl*>(label)}) {
    EXPECT_EQ(c->BiDiMode(), bdRightToLeft);
    EXPECT_TRUE(c->ParentBiDiMode());
    EXPECT_TRUE(c->UseRightToLeftAlignment());
    EXPECT_TRUE(c->ShowHint());
    EXPECT_TRUE(c->ParentShowHint());
  }
  EXPECT_FALSE(child->Ctl3D());
  EXPECT_TRUE(child->ParentCtl3D());

  // Their own values hold against the parent's next change, until given back.
  child->SetBiDiMode(bdLeftToRight);
  child->SetCtl3D(true);
  child->SetShowHint(true);
  panel->SetBiDiMode(bdRightToLeftReadingOnly);
  // Turning 3D on and off again sends a change to the child, whose own true value must hold.
  panel->SetCtl3D(true);
  panel->SetCtl3D(false);
  panel->SetShowHint(false);
  EXPECT_EQ(child->BiDiMode(), bdLeftToRight);
  EXPECT_TRUE(child->Ctl3D());
  EXPECT_TRUE(child->ShowHint());
  EXPECT_EQ(label->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_TRUE(label->UseRightToLeftReading());
  EXPECT_FALSE(label->UseRightToLeftAlignment()) << "only bdRightToLeft mirrors";
  EXPECT_FALSE(label->ShowHint());
  // Handing back the Parent flags takes the panel's current values at once.
  child->SetParentBiDiMode(true);
  child->SetParentCtl3D(true);
  child->SetParentShowHint(true);
  EXPECT_EQ(child->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_FALSE(child->Ctl3D());
  EXPECT_FALSE(child->ShowHint());

  // Moved under another parent, an inheriting control takes that one's.
  Probe* other = Make(form, "other", Bounds(0, 100, 50, 50));
  other->SetShowHint(true);
  // Under other, the inheriting child takes other's settings: left-to-right, 3D and hints on.
  child->SetParent(other);
  EXPECT_EQ(child->BiDiMode(), bdLeftToRight);
  EXPECT_TRUE(child->Ctl3D());
  EXPECT_TRUE(child->ShowHint());

  TAlignment a = taLeftJustify;
  // Swaps left and right justification and leaves centred text alone.
  ChangeBiDiModeAlignment(a);
  EXPECT_EQ(a, taRightJustify);
  ChangeBiDiModeAlignment(a);
  EXPECT_EQ(a, taLeftJustify);
  a = taCenter;
  ChangeBiDiModeAlignment(a);
  EXPECT_EQ(a, taCenter);
}

TEST_F(UiControls, BevelTakesItsRoomOutsideTheClientAreaAndDrawsItsCuts) {
  const TColor shadow = static_cast<TColor>(ColorToRGB(clBtnShadow)),
               light = static_cast<TColor>(ColorToRGB(clBtnHighlight)),
               face = static_cast<TColor>(ColorToRGB(clBtnFace)), dark = static_cast<TColor>(ColorToRGB(cl3DDkShadow)),
               light3d = static_cast<TColor>(ColorToRGB(cl3DLight));
  struct Ring {
    TColor topLeft, bottomRight;
  };
  // insets is the bevel's room on each edge, in Left, Top, Right, Bottom order. rings holds the
  // pixel colours at each depth from the top-left and bottom-right corners, and clNone skips the
  // bottom-right check.
  struct Case {
    const char* what;
    TBevel bevel;
    TRect insets;
    std::vector<Ring> rings;  // outermost first
  } cases[] = {
      {"no kind, no bevel", {}, {}, {}},
      {"tile: lowered outside, raised inside",
       {beLeft | beTop | beRight | beBottom, bvRaised, bvLowered, bkTile, 1},
       {2, 2, 2, 2},
       {{shadow, light}, {light, shadow}}},
      {"soft, raised outside only, two wide",
       {beLeft | beTop | beRight | beBottom, bvNone, bvRaised, bkSoft, 2},
       {2, 2, 2, 2},
       {{light, dark}, {light, dark}}},
      {"soft raised inside",
       {beLeft | beTop | beRight | beBottom, bvRaised, bvNone, bkSoft, 1},
       {1, 1, 1, 1},
       {{light3d, shadow}}},
      {"flat: a shadow line, then a space",
       {beLeft | beTop | beRight | beBottom, bvSpace, bvLowered, bkFlat, 1},
       {2, 2, 2, 2},
       {{shadow, shadow}, {face, face}}},
      {"left and top only",
       {beLeft | beTop, bvNone, bvLowered, bkTile, 3},
       {3, 3, 0, 0},
       {{shadow, clNone}, {shadow, clNone}, {shadow, clNone}}},
  };
  Probe* p = Make(form, "p", Bounds(10, 10, 60, 40));
  p->SetColor(clRed);
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->SetBevelEdges(c.bevel.edges);
    p->SetBevelInner(c.bevel.inner);
    p->SetBevelOuter(c.bevel.outer);
    p->SetBevelWidth(c.bevel.width);
    p->SetBevelKind(c.bevel.kind);
    app->ProcessMessages();
    // In these cases each bevelled edge takes the width times the number of cuts not set to
    // bvNone: tile 1 × 2, soft outer only 2 × 1, flat with a space inside 1 × 2, left and top 3 ×
    // 1.
    EXPECT_EQ(p->ClientOffset(), (TPoint{c.insets.Left, c.insets.Top}));
    EXPECT_EQ(p->ClientRect(), Rect(0, 0, 60 - c.insets.Left - c.insets.Right, 40 - c.insets.Top - c.insets.Bottom));
    EXPECT_EQ(p->EdgeRect(), Rect(c.insets.Left, c.insets.Top, 60 - c.insets.Right, 40 - c.insets.Bottom));
    // The probe covers form 10 to 70 by 10 to 50, so ring i is read at (10 + i, 10 + i) and (69 -
    // i, 49 - i).
    for (size_t i = 0; i < c.rings.size(); ++i) {
      const int d = static_cast<int>(i);
      EXPECT_EQ(test::FormPixel(*form, 10 + d, 10 + d), c.rings[i].topLeft) << "ring " << i;
      if (c.rings[i].bottomRight != clNone) {
        EXPECT_EQ(test::FormPixel(*form, 69 - d, 49 - d), c.rings[i].bottomRight) << "ring " << i;
      }
    }
    // Inside the bevel: the client area.
    EXPECT_EQ(test::FormPixel(*form, 10 + c.insets.Left, 10 + c.insets.Top), clRed);
    EXPECT_EQ(test::FormPixel(*form, 69 - c.insets.Right, 49 - c.insets.Bottom), clRed);
  }
}

TEST_F(UiControls, RightReleaseOrMenuKeyAsksOnContextPopupThenOpensTheMenu) {
  Probe* panel = Make(form, "panel", Bounds(20, 20, 120, 100));
  Probe* inner = Make(panel, "inner", Bounds(10, 10, 40, 40));
  auto* menu = TComponent::Create<TPopupMenu>(form);
  menu->AddItem("Un");
  panel->SetPopupMenu(menu);
  // When true, the OnContextPopup handlers report the request handled, and no menu opens.
  bool handle = false;
  // Installs a handler on who that logs its name and the point it is asked with.
  auto asks = [&](Probe* who) {
    who->OnContextPopup = TContextPopupEvent([&, who](TObject*, TPoint p, bool& handled) {
      log.push_back(who->Name() + " asks " + std::to_string(p.X) + "," + std::to_string(p.Y));
      handled = handle;
    });
  };
  panel->SetName("panel");
  inner->SetName("inner");
  asks(panel);
  Show();
  auto rightClick = [&](int x, int y) {
    form->InjectMouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    form->InjectMouse(WM_RBUTTONUP, x, y, 0);
  };
  // panel is at form (20, 20) and inner at (30, 30), and the form sits at the screen origin. A
  // right release at (100, 90) therefore asks the panel at (80, 70) and opens the menu at (100,
  // 90). inner has no menu, so after its own handler the panel is asked at its own point. The
  // keyboard ways pass (-1, -1) and open the menu at the cursor.
  struct Case {
    const char* what;
    std::function<void()> act;
    Log asked;
    bool opens;
    TPoint at;  // where the menu opens, screen coordinates
  } cases[] = {
      {"right release on the control", [&] { rightClick(100, 90); }, {"panel asks 80,70"}, true, {100, 90}},
      {"handled: no menu",
       [&] {
         handle = true;
         rightClick(100, 90);
       },
       {"panel asks 80,70"},
       false,
       {}},
      {"a child without a menu asks its parent",
       [&] {
         asks(inner);
         rightClick(35, 35);
       },
       {"inner asks 5,5", "panel asks 15,15"},
       true,
       {35, 35}},
      {"a left click asks nothing", [&] { test::Click(*form, 35, 35); }, {}, false, {}},
      {"the menu key, at the pointer",
       [&] {
         SetCursorPos({60, 70});
         panel->SetFocus();
         form->InjectKey(WM_KEYDOWN, VK_APPS, 0);
         form->InjectKey(WM_KEYUP, VK_APPS, 0);
       },
       {"panel asks -1,-1"},
       true,
       {60, 70}},
      {"Shift+F10",
       [&] {
         SetCursorPos({61, 71});
         inner->SetFocus();
         form->InjectKey(WM_KEYDOWN, VK_F10, ssShift);
       },
       {"panel asks -1,-1"},
       true,
       {61, 71}},
  };
  // Each case starts clean: log cleared, not handled, no handler on inner, and the menu closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    handle = false;
    inner->OnContextPopup = nullptr;
    menu->CloseUp();
    c.act();
    Log asked;
    for (const std::string& s : log)
      if (s.find(" asks ") != std::string::npos) asked.push_back(s);
    EXPECT_EQ(asked, c.asked);
    ASSERT_EQ(menu->PopupWindow() != nullptr, c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), c.at);
    // The menu reports the panel, which holds it, even when the request started in inner.
    EXPECT_EQ(menu->PopupComponent(), panel);
  }
  // Destroying the menu clears the panel's reference, and a right click afterwards runs with no
  // menu.
  menu->Destroy();
  EXPECT_EQ(panel->PopupMenu(), nullptr);
  rightClick(100, 90);
}

TEST_F(UiControls, FontAndColourFollowTheParentUntilSetOwn) {
  Probe* panel = Make(form, "panel", Bounds(0, 0, 100, 100));
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(panel);
  panel->Font().SetHeight(-16);
  EXPECT_EQ(label->Font().Height(), -16);
  EXPECT_TRUE(label->ParentFont());
  // Changing the label's own font style clears ParentFont, so the panel's next height change no
  // longer reaches the label.
  label->Font().SetStyle(fsBold);
  EXPECT_FALSE(label->ParentFont());
  panel->Font().SetHeight(-20);
  EXPECT_EQ(label->Font().Height(), -16);
  panel->SetColor(clYellow);
  EXPECT_EQ(label->Color(), clYellow) << "labels take their parent's colour";
  label->SetColor(clRed);
  panel->SetColor(clGreen);
  EXPECT_EQ(label->Color(), clRed);
}

TEST_F(UiControls, LabelSizesToItsCaptionAndItsAcceleratorFocuses) {
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(form);
  label->SetBounds(8, 8, 65, 17);
  // The ampersand marks F as the accelerator and is not drawn, so the width is that of the text
  // without it.
  label->SetCaption("&Fréquence");
  TCanvas measure;
  measure.Font().Assign(label->Font());
  EXPECT_EQ(label->Width(), measure.TextWidth("Fréquence"));
  EXPECT_EQ(label->Height(), measure.TextHeight("F"));
  Probe* target = Make(form, "target", Bounds(80, 8, 40, 20));
  label->SetFocusControl(target);
  Show();
  // Alt+x matches nothing; Alt+f, in lower case, focuses the label's FocusControl.
  form->InjectChar(U'x', ssAlt);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  form->InjectChar(U'f', ssAlt);
  EXPECT_EQ(form->ActiveControl(), target);
  // Destroying the target clears the label's link and the form's active control.
  target->Destroy();
  EXPECT_EQ(label->FocusControl(), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(UiControls, EditTakesTypedCharactersAndReportsChanges) {
  auto* edit = TComponent::Create<TEdit>(form);
  edit->SetParent(form);
  int changes = 0;
  edit->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
  Show();
  // The edit is given no bounds, and a click at (5, 5) focuses it.
  form->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  form->InjectMouse(WM_LBUTTONUP, 5, 5, 0);
  EXPECT_TRUE(edit->Focused());
  // h, é and é, then Backspace, leave hé; Home and > then make >hé with the caret after >. Each of
  // the five edits fires OnChange.
  for (char32_t c : std::u32string(U"héé")) form->InjectChar(c, 0);
  form->InjectChar(U'\b', 0);
  form->InjectKey(WM_KEYDOWN, VK_HOME, 0);
  form->InjectChar(U'>', 0);
  EXPECT_EQ(edit->Text(), ">hé");
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(changes, 5);
  edit->SetMaxLength(3);
  // With the maximum set to 3, a further character is refused.
  form->InjectChar(U'x', 0);
  EXPECT_EQ(edit->Text(), ">hé");
}

TEST_F(UiControls, HintShowsAfterThePauseAndControlsMayRefuse) {
  Probe* p = Make(form, "p", Bounds(10, 10, 50, 50));
  // Only the part before | shows in the tooltip.
  p->SetHint("Gain|Gain of the filter");
  p->SetShowHint(true);
  Show();
  backend->SetCursorPos({30, 30});
  form->InjectMouse(WM_MOUSEMOVE, 30, 30, 0);
  // One millisecond short of the pause shows nothing; the last millisecond shows the hint.
  clock->Advance(app->HintPause() - 1);
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
  clock->Advance(1);
  app->ProcessMessages();
  EXPECT_TRUE(app->HintShowing());
  EXPECT_EQ(app->HintText(), "Gain");
  THintWindow* tip = app->HintWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Showing());
  EXPECT_EQ(tip->Top(), 50) << "below the cursor";
  EXPECT_EQ(tip->Left(), 30);
  app->ProcessMessages();
  TBitmap shot;
  shot.AssignSurface(tip->Surface());
  // Some pixel differs from the info background, so text was drawn.
  EXPECT_NE(test::InkBounds(shot, static_cast<TColor>(ColorToRGB(clInfoBk))), TRect{});
  EXPECT_EQ(shot.Canvas().Pixel(0, 0), clBlack) << "framed";
  // After the hide pause, both the hint and its window are gone.
  clock->Advance(app->HintHidePause());
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
  EXPECT_FALSE(tip->Showing());
  // Leaving and coming back starts a new wait.
  form->InjectMouse(WM_MOUSEMOVE, 5, 5, 0);
  form->InjectMouse(WM_MOUSEMOVE, 30, 30, 0);
  form->InjectMouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);  // a click cancels the pending hint
  clock->Advance(app->HintPause());
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
  // A hint without ShowHint does not show.
  auto* quiet = Make(form, "quiet", Bounds(140, 10, 30, 30));
  quiet->SetHint("quiet");
  form->InjectMouse(WM_MOUSEMOVE, 150, 20, 0);
  clock->Advance(app->HintPause());
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
  form->InjectMouse(WM_MOUSEMOVE, 5, 5, 0);
  // The control may refuse its hint, and so may the application's handler.
  auto* mute = Make(form, "mute", Bounds(100, 10, 30, 30));
  mute->SetHint("muted");
  mute->SetShowHint(true);
  form->InjectMouse(WM_MOUSEMOVE, 110, 20, 0);
  clock->Advance(app->HintPause());
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
  form->InjectMouse(WM_MOUSEMOVE, 5, 5, 0);
  // The application's handler refuses the text Gain, so p's hint stays hidden as well.
  app->OnShowHint = TShowHintEvent([](std::string& s, bool& can, THintInfo&) { can = s != "Gain"; });
  form->InjectMouse(WM_MOUSEMOVE, 30, 30, 0);
  clock->Advance(app->HintPause());
  app->ProcessMessages();
  EXPECT_FALSE(app->HintShowing());
}

TEST_F(UiControls, ScreenCursorOverridesTheControlCursor) {
  Probe* p = Make(form, "p", Bounds(10, 10, 50, 50));
  p->SetCursor(crHandPoint);
  Show();
  form->InjectMouse(WM_MOUSEMOVE, 20, 20, 0);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crHandPoint);
  // A screen cursor other than crDefault wins over the control's. Back at crDefault, the form's
  // own area shows the arrow.
  app->Screen().SetCursor(crHourGlass);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crHourGlass);
  app->Screen().SetCursor(crDefault);
  form->InjectMouse(WM_MOUSEMOVE, 100, 100, 0);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crArrow);

  // A positive cursor is an index into the program's table.
  struct Entry {
    // The destructor puts slot 99 back when the test ends, even early, as SetCursors is static and
    // its table outlives the test.
    ~Entry() { TScreen::SetCursors(99, crDefault); }
  } entry;
  p->SetCursor(99);
  form->InjectMouse(WM_MOUSEMOVE, 20, 20, 0);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crArrow) << "nothing at 99 yet";
  TScreen::SetCursors(99, crSizeAll);
  EXPECT_EQ(TScreen::Cursors(99), crSizeAll);
  EXPECT_EQ(app->Screen().Cursors(98), crDefault);
  form->InjectMouse(WM_MOUSEMOVE, 21, 20, 0);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crSizeAll);
  TScreen::SetCursors(99, crDefault);
  EXPECT_EQ(TScreen::Cursors(99), crDefault);
}

TEST_F(UiControls, FormObserversSeeMessagesAndCloseEndsTheMainForm) {
  Show();
  Log seen;
  // The observer returns true only for WM_USER, which swallows it. It records close, paint, and
  // the width from WM_SIZE, read out of LParam with MousePos.
  form->AddMessageObserver(form, [&](TMessage& m) {
    if (m.Msg == WM_CLOSE) seen.push_back("close");
    if (m.Msg == WM_SIZE) seen.push_back("size " + std::to_string(MousePos(m.LParam).X));
    if (m.Msg == WM_PAINT) seen.push_back("paint");
    return m.Msg == WM_USER;  // swallowed
  });
  form->SetWidth(250);
  app->ProcessMessages();
  form->SetBorderStyle(TFormBorderStyle::bsNone);
  form->Perform(WM_USER);
  // Run returns once a posted close ends the main form.
  PostMessage(form->Handle(), WM_CLOSE, 0, 0);
  app->Run();
  EXPECT_EQ(seen, (Log{"size 250", "paint", "close"}));
  EXPECT_TRUE(app->Terminated());
  EXPECT_FALSE(form->Showing());
  // The observer is removed before the form goes away.
  form->RemoveMessageObserver(form);
}

TEST_F(UiControls, DestroyingAControlClearsFocusCaptureAndMouse) {
  Probe* p = Make(form, "p", Bounds(10, 10, 50, 50));
  Probe* q = Make(p, "q", Bounds(5, 5, 10, 10));
  Show();
  q->SetFocus();
  // The press at (16, 16) lands on q, at p's (10, 10) plus q's (5, 5), and captures the mouse.
  form->InjectMouse(WM_LBUTTONDOWN, 16, 16, MK_LBUTTON);
  EXPECT_EQ(form->CaptureControl(), q);
  p->Destroy();  // takes its child along
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  EXPECT_EQ(app->MouseControl(), nullptr);
  EXPECT_EQ(form->ControlCount(), 0);
  // A move where q was must find no destroyed control.
  form->InjectMouse(WM_MOUSEMOVE, 16, 16, 0);
  app->ProcessMessages();
}

TEST_F(UiControls, FormRendersToPng) {
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(form);
  label->SetBounds(10, 10, 10, 10);
  label->SetCaption("Tavrel");
  Show();
  // The process id keeps the file name apart from other runs sharing the temp directory.
  const std::string path = testing::TempDir() + "tavrel_form_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(SaveFormPNG(*form, path));
  TPicture pic;
  pic.LoadFromFile(path);
  EXPECT_EQ(pic.Width(), 200);
  // The saved file must match the form's surface in RGB; (5, 5) shows the form's face colour, and
  // the caption's box holds black text.
  EXPECT_TRUE(SameRGB(pic.Bitmap().Surface(), form->Surface()));
  EXPECT_EQ(pic.Bitmap().Canvas().Pixel(5, 5), static_cast<TColor>(ColorToRGB(clBtnFace)));
  bool dark = false;
  for (int y = 10; y < 10 + label->Height(); ++y)
    for (int x = 10; x < 10 + label->Width(); ++x) dark = dark || pic.Bitmap().Canvas().Pixel(x, y) == clBlack;
  EXPECT_TRUE(dark) << "the caption is drawn";
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(UiControls, FormDataBuildsControlsWithTheirFontsAndColours) {
  // Held for the test's whole scope, around the streaming calls below.
  ModuleRun classes(UiModuleSteps());
  TColor c = 0;
  // Colour names are matched regardless of case and given back in their set spelling, clInfoBk.
  ASSERT_TRUE(IdentToColor("clbtnface", c));
  EXPECT_EQ(c, clBtnFace);
  std::string name;
  ASSERT_TRUE(ColorToIdent(clInfoBk, name));
  EXPECT_EQ(name, "clInfoBk");
  EXPECT_FALSE(IdentToColor("clNoSuch", c));

  auto root = TComponent::CreateUnowned<TForm>();
  // The object text is turned into the binary form and read into a new form; #233 is a character
  // code between the quoted parts of the caption.
  ReadRootComponent(*root, ObjectTextToBinary(R"(
object fmMain: TForm
  Width = 300
  object Label1: TLabel
    Left = 8
    Top = 12
    Caption = 'Fr'#233'quence'
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = [fsBold, fsUnderline]
    ParentFont = False
    Alignment = taCenter
  end
  object Edit1: TEdit
    Left = 80
    Top = 8
    TabOrder = 0
    Text = '1000'
  end
end)"));
  auto* label = dynamic_cast<TLabel*>(root->FindComponent("Label1"));
  auto* edit = dynamic_cast<TEdit*>(root->FindComponent("Edit1"));
  ASSERT_NE(label, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(label->Parent(), root.get());
  EXPECT_EQ(edit->Parent(), root.get());
  EXPECT_EQ(label->Caption(), "Fréquence");
  EXPECT_EQ(label->Font().Height(), -16);
  EXPECT_EQ(label->Font().Name(), "Tahoma");
  EXPECT_EQ(label->Font().Style(), fsBold | fsUnderline);
  EXPECT_FALSE(label->ParentFont());
  EXPECT_EQ(label->Alignment(), taCenter);
  EXPECT_EQ(edit->Text(), "1000");
  EXPECT_EQ(label->Width(), FontTextWidth(label->Font(), "Fréquence")) << "sized after loading";
}

// The bytes of `Name = ident` as the writer stores them.
std::vector<uint8_t> IdentProperty(const std::string& name, const std::string& ident) {
  // Layout: a length byte, the name, the vaIdent tag, a length byte and the identifier, so the
  // vector holds 1 + name + 2 + ident bytes.
  std::vector<uint8_t> b(1 + name.size() + 2 + ident.size());
  b[0] = uint8_t(name.size());
  auto at = std::copy(name.begin(), name.end(), b.begin() + 1);
  *at++ = vaIdent;
  *at++ = uint8_t(ident.size());
  std::copy(ident.begin(), ident.end(), at);
  return b;
}

// True when part appears as one unbroken run inside data.
bool Contains(const std::vector<uint8_t>& data, const std::vector<uint8_t>& part) {
  return std::search(data.begin(), data.end(), part.begin(), part.end()) != data.end();
}

TEST_F(UiControls, ColourNamesReadIntoColourPropertiesAndAreWrittenBack) {
  ModuleRun classes(UiModuleSteps());
  auto root = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*root, ObjectTextToBinary(R"(
object fmMain: TForm
  Color = clBtnFace
  object Label1: TLabel
    Color = $00C0FFEE
    Font.Color = clhighlighttext
  end
end)"));
  auto* label = dynamic_cast<TLabel*>(root->FindComponent("Label1"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(root->Color(), clBtnFace);
  // A $ value with no colour name is read as the plain number 0x00C0FFEE.
  EXPECT_EQ(label->Color(), 0x00C0FFEE);
  EXPECT_EQ(label->Font().Color(), clHighlightText);

  // Named colours are written by name in their set spelling, and the plain number is not turned
  // into a name.
  std::vector<uint8_t> bytes = WriteRootComponent(*root);
  EXPECT_TRUE(Contains(bytes, IdentProperty("Color", "clBtnFace")));
  EXPECT_TRUE(Contains(bytes, IdentProperty("Font.Color", "clHighlightText")));
  EXPECT_FALSE(Contains(bytes, IdentProperty("Color", "clC0FFEE")));
  auto copy = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*copy, bytes);
  EXPECT_EQ(copy->Color(), clBtnFace);
  EXPECT_EQ(dynamic_cast<TLabel*>(copy->FindComponent("Label1"))->Color(), 0x00C0FFEE);

  // A name that is no colour, or a name where the type has none, is refused.
  for (const char* text :
       {"object fmMain: TForm\n  Color = clNoSuch\nend", "object fmMain: TForm\n  Width = clBtnFace\nend"}) {
    SCOPED_TRACE(text);
    auto other = TComponent::CreateUnowned<TForm>();
    EXPECT_THROW(ReadRootComponent(*other, ObjectTextToBinary(text)), EReadError);
  }
}

// A windowed control that publishes the platform's inherited settings.
class TInheriting : public TCustomControl {
  TAVREL_CLASS_INFO
 public:
  using TCustomControl::TCustomControl;
};
// Builds the class record once, on the first call, as a static local. It holds the name,
// TCustomControl's record as parent, and the four published properties the stream may read and
// write.
const ClassInfo& TInheriting::Class() {
  static const ClassInfo ci = ClassBuilder<TInheriting>("TInheriting", TCustomControl::Class())
                                  .publish({"BiDiMode", "ParentBiDiMode", "Ctl3D", "ParentCtl3D"})
                                  .build();
  return ci;
}

// BiDiMode and Ctl3D, like ShowHint below, are stored only when they are the
// control's own, so a value taken from the parent stays the parent's.
TEST_F(UiControls, ReadingOrderAnd3DLookAreStoredOnlyWhenTheControlsOwn) {
  ModuleRun classes(UiModuleSteps());
  // Registered so the reader can create TInheriting objects, and unregistered at the end of the
  // test.
  RegisterClass(TInheriting::Class());
  auto root = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*root, ObjectTextToBinary(R"(
object fmMain: TForm
  object Own: TInheriting
    BiDiMode = bdRightToLeft
    Ctl3D = False
  end
  object Inherited: TInheriting
  end
end)"));
  auto* own = dynamic_cast<TInheriting*>(root->FindComponent("Own"));
  auto* inherited = dynamic_cast<TInheriting*>(root->FindComponent("Inherited"));
  ASSERT_TRUE(own && inherited);
  EXPECT_FALSE(own->ParentBiDiMode());
  EXPECT_FALSE(own->ParentCtl3D());
  root->SetBiDiMode(bdRightToLeftNoAlign);  // the form's, which the other follows
  root->SetCtl3D(false);
  // Own's right-to-left is written, but the form's mode is not.
  const std::vector<uint8_t> bytes = WriteRootComponent(*root);
  EXPECT_TRUE(Contains(bytes, IdentProperty("BiDiMode", "bdRightToLeft")));
  EXPECT_FALSE(Contains(bytes, IdentProperty("BiDiMode", "bdRightToLeftNoAlign")));
  auto copy = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*copy, bytes);
  auto* again = dynamic_cast<TInheriting*>(copy->FindComponent("Inherited"));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->ParentBiDiMode());
  EXPECT_TRUE(again->ParentCtl3D());
  EXPECT_EQ(again->BiDiMode(), bdLeftToRight) << "the new form's";
  EXPECT_TRUE(again->Ctl3D());
  // Writing the copy gives the same bytes, so the Parent flags survive a round trip.
  EXPECT_TRUE(WriteRootComponent(*copy) == bytes);
  UnRegisterClass(TInheriting::Class());
}

// ShowHint is stored only when it is the control's own: one taken from the
// parent is not, so that reading it back does not make it the control's.
TEST_F(UiControls, ShowHintIsStoredOnlyWhenItIsTheControlsOwn) {
  ModuleRun classes(UiModuleSteps());
  auto root = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*root, ObjectTextToBinary(R"(
object fmMain: TForm
  object Own: TLabel
    ShowHint = True
  end
  object Inherited: TLabel
  end
end)"));
  // A boolean property: a length byte, the name, then vaTrue or vaFalse in place of a value.
  auto boolProperty = [](const std::string& name, bool v) {
    std::vector<uint8_t> b(1 + name.size() + 1);
    b[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), b.begin() + 1);
    b.back() = v ? vaTrue : vaFalse;
    return b;
  };
  const std::vector<uint8_t> bytes = WriteRootComponent(*root);
  const std::vector<uint8_t> own = boolProperty("ShowHint", true), off = boolProperty("ShowHint", false);
  EXPECT_TRUE(Contains(bytes, own));
  EXPECT_FALSE(Contains(bytes, off)) << "neither the form's nor the second label's";
  // Own also stores ParentShowHint False next to its ShowHint True.
  EXPECT_TRUE(Contains(bytes, boolProperty("ParentShowHint", false)));
  auto copy = TComponent::CreateUnowned<TForm>();
  ReadRootComponent(*copy, bytes);
  auto* inherited = dynamic_cast<TLabel*>(copy->FindComponent("Inherited"));
  ASSERT_NE(inherited, nullptr);
  EXPECT_TRUE(inherited->ParentShowHint());
  EXPECT_TRUE(WriteRootComponent(*copy) == bytes);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(UiControls, DrawingOutsidePaintingKeepsTheCanvasState) {
  Probe* p = Make(form, "p", Bounds(20, 10, 40, 30));
  Show();
  // p is at form (20, 10), so the viewport moved 5 right puts the first fill at x 25.
  const int saved = p->Canvas().SaveDC();
  p->Canvas().SetViewportOrg(5, 0);
  p->Canvas().Brush().SetColor(clRed);
  p->Canvas().FillRect(Rect(0, 0, 2, 2));  // at (25, 10) on the form
  EXPECT_TRUE(p->Canvas().RestoreDC(saved)) << "the saved state survives between calls";
  p->Canvas().FillRect(Rect(0, 0, 100, 100));  // clipped to the control
  // After RestoreDC the origin is back, so the large fill covers p exactly: form 20 to 59 by 10 to
  // 39, while (60, 40) keeps the form's face colour.
  EXPECT_EQ(form->Canvas().Pixel(25, 10), clRed);
  EXPECT_EQ(form->Canvas().Pixel(59, 39), clRed);
  EXPECT_EQ(form->Canvas().Pixel(60, 40), static_cast<TColor>(ColorToRGB(clBtnFace)));
  // Drawing outside Paint changes the surface at once and is presented by the next round of
  // message processing.
  const int presents = OffscreenWindowOf(*form)->presents;
  app->ProcessMessages();
  EXPECT_EQ(OffscreenWindowOf(*form)->presents, presents + 1) << "shown on the window too";
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A container whose children start below a 23-pixel caption.
class CaptionPanel : public Probe {
 public:
  using Probe::Probe;
  // Moves the top of the client rect down 23, so aligned children start at y 23.
  void AdjustClientRect(TRect& r) const override { r.Top += 23; }
};

TEST_F(UiControls, ClientOffsetAndZOrder) {
  auto* panel = Make<CaptionPanel>(form, "panel", Bounds(0, 0, 100, 100));
  Probe* body = Make(panel, "body", Bounds(0, 0, 10, 10));
  body->SetAlign(alClient);
  EXPECT_EQ(body->BoundsRect(), Rect(0, 23, 100, 100));
  Probe* a = Make(form, "a", Bounds(120, 0, 40, 40));
  Probe* b = Make(form, "b", Bounds(130, 10, 40, 40));
  Show();
  EXPECT_EQ(form->ControlAtFormPoint({135, 15}), b) << "the later one is on top";
  // BringToFront puts a over b at (135, 15), and SendToBack puts it under again.
  a->BringToFront();
  EXPECT_EQ(form->ControlAtFormPoint({135, 15}), a);
  a->SendToBack();
  EXPECT_EQ(form->ControlAtFormPoint({135, 15}), b);
  app->ProcessMessages();
  b->draw = [](TCanvas& c) {
    c.Brush().SetColor(clBlue);
    c.FillRect(Rect(0, 0, 40, 40));
  };
  a->draw = [](TCanvas& c) {
    c.Brush().SetColor(clRed);
    c.FillRect(Rect(0, 0, 40, 40));
  };
  a->Invalidate();  // under b: its paint stays out of b's area
  b->Invalidate();
  app->ProcessMessages();
  // a repaints alone while under b, so b's pixel at (135, 15) stays blue and a's own part at (125,
  // 5) is red.
  a->Invalidate();
  app->ProcessMessages();
  EXPECT_EQ(form->Canvas().Pixel(135, 15), clBlue);
  EXPECT_EQ(form->Canvas().Pixel(125, 5), clRed);
}

}  // namespace
}  // namespace tavrel
