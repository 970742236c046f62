#include "platform/ui/dragdrop.h"

#include <gtest/gtest.h>

#include "platform/tests/ui_form_fixture.h"

namespace tavrel {
namespace {

using Log = std::vector<std::string>;

using test::At;
using test::NameOf;

// A source, a target beside it and a dock site below them; every drag
// event writes to the log.
class UiDragDrop : public test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    src = Make<TCustomControl>(form, Bounds(10, 10, 40, 30));
    src->SetName("Src");
    dst = Make<TCustomControl>(form, Bounds(100, 10, 60, 40));
    dst->SetName("Dst");
    site = Make<TCustomControl>(form, Bounds(10, 100, 150, 100));
    site->SetName("Site");
    site->SetDockSite(true);
    src->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); });
    src->OnStartDrag = TStartDragEvent([this](TObject*, TDragObject*& o) {
      log.push_back("start");
      o = given;
    });
    src->OnEndDrag = TEndDragEvent(
        [this](TObject*, TObject* target, int x, int y) { log.push_back("end " + NameOf(target) + At(x, y)); });
    src->OnStartDock = TStartDockEvent([this](TObject*, TDragDockObject*&) { log.push_back("start dock"); });
    src->OnEndDock = TEndDragEvent(
        [this](TObject*, TObject* target, int x, int y) { log.push_back("end dock " + NameOf(target) + At(x, y)); });
    dst->OnDragOver = TDragOverEvent([this](TObject*, TObject* source, int x, int y, TDragState st, bool& accept) {
      static const char* const states[] = {"enter", "leave", "move"};
      log.push_back(std::string("over ") + states[st] + At(x, y) + " from " + NameOf(source));
      accept = accepts;
    });
    dst->OnDragDrop = TDragDropEvent([this](TObject*, TObject* source, int x, int y) {
      log.push_back("drop" + At(x, y) + " from " + NameOf(source));
    });
    Show();
  }
  // Mouse input at form points, the left button held between press and release.
  void Press(int x, int y) { form->InjectMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
  void MoveTo(int x, int y) { form->InjectMouse(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
  void Release(int x, int y) { form->InjectMouse(WM_LBUTTONUP, x, y, 0); }
  TCursor Cursor() const { return Screen()->Cursor(); }

  TCustomControl *src = nullptr, *dst = nullptr, *site = nullptr;
  Log log;
  bool accepts = true;
  TDragObject* given = nullptr;
};

TEST_F(UiDragDrop, AutomaticDragFromOneControlToAnotherRaisesEachEventInOrder) {
  src->SetDragMode(dmAutomatic);
  src->SetDragCursor(crHandPoint);
  struct Step {
    const char* what;
    std::function<void()> act;
    Log more;  // what the step adds to the log
    TCursor cursor;
    bool dragging;
  } steps[] = {
      {"press: the drag's, not the control's", [&] { Press(20, 20); }, {}, crDefault, true},
      {"under the threshold", [&] { MoveTo(24, 16); }, {}, crDefault, true},
      {"past it, over the source that takes nothing", [&] { MoveTo(25, 20); }, {"start"}, crNoDrop, true},
      {"onto the target", [&] { MoveTo(110, 20); }, {"over enter 10,10 from Src"}, crHandPoint, true},
      {"over it", [&] { MoveTo(120, 25); }, {"over move 20,15 from Src"}, crHandPoint, true},
      {"off it", [&] { MoveTo(200, 25); }, {"over leave 100,15 from Src"}, crNoDrop, true},
      {"back", [&] { MoveTo(130, 30); }, {"over enter 30,20 from Src"}, crHandPoint, true},
      {"release",
       [&] { Release(131, 31); },
       {"over move 31,21 from Src", "over leave 31,21 from Src", "drop 31,21 from Src", "end Dst 31,21"},
       crDefault,
       false},
  };
  Log expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    expected.insert(expected.end(), s.more.begin(), s.more.end());
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Cursor(), s.cursor);
    EXPECT_EQ(src->Dragging(), s.dragging);
  }
  EXPECT_EQ(app->MouseTracker(), nullptr);
}

TEST_F(UiDragDrop, RefusalsCancellationsAndDragsByHand) {
  TDragObject carried;
  struct Case {
    const char* what;
    std::function<void()> act;
    Log log;
  } cases[] = {
      {"the target refuses: no drop, the source hears of no target",
       [&] {
         accepts = false;
         Press(20, 20);
         MoveTo(110, 20);
         Release(110, 20);
       },
       {"start", "over enter 10,10 from Src", "over move 10,10 from Src", "over leave 10,10 from Src",
        "end none 100,10"}},
      {"released before the threshold: nothing at all",
       [&] {
         Press(20, 20);
         MoveTo(22, 22);
         Release(22, 22);
       },
       {}},
      {"Escape over the target",
       [&] {
         Press(20, 20);
         MoveTo(110, 20);
         form->InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
         Release(110, 20);
       },
       {"start", "over enter 10,10 from Src", "over leave 10,10 from Src", "end none 100,10"}},
      {"BeginDrag at once, EndDrag dropping where the pointer is",
       [&] {
         src->BeginDrag(true);
         MoveTo(115, 30);
         src->EndDrag(true);
       },
       {"start", "over enter 15,20 from Src", "over move 15,20 from Src", "over leave 15,20 from Src",
        "drop 15,20 from Src", "end Dst 15,20"}},
      {"EndDrag without a drop",
       [&] {
         src->BeginDrag(false, 2);
         MoveTo(115, 30);
         src->EndDrag(false);
       },
       {"start", "over enter 15,20 from Src", "over leave 15,20 from Src", "end none 105,20"}},
      {"a drag object of the start handler's own is what targets see",
       [&] {
         given = &carried;
         Press(20, 20);
         MoveTo(110, 20);
         Release(110, 20);
       },
       {"start", "over enter 10,10 from object", "over move 10,10 from object", "over leave 10,10 from object",
        "drop 10,10 from object", "end Dst 10,10"}},
  };
  src->SetDragMode(dmAutomatic);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    accepts = true;
    given = nullptr;
    SetCursorPos({20, 20});
    c.act();
    EXPECT_EQ(log, c.log);
    EXPECT_FALSE(src->Dragging());
    EXPECT_EQ(Cursor(), crDefault);
  }
  EXPECT_EQ(carried.DragPos, (TPoint{110, 20}));
  EXPECT_EQ(carried.DragTarget, dst);
}

TEST_F(UiDragDrop, AManualControlTakesItsPressAndAControlOfTheDragGoingAwayEndsIt) {
  Press(20, 20);
  MoveTo(110, 20);
  Release(110, 20);
  EXPECT_EQ(log, (Log{"down"})) << "dmManual: an ordinary press";
  log.clear();
  src->SetDragMode(dmAutomatic);
  Press(20, 20);
  MoveTo(110, 20);
  dst->Destroy();  // the target
  EXPECT_EQ(log, (Log{"start", "over enter 10,10 from Src", "end none 100,10"}));
  EXPECT_FALSE(src->Dragging());
  EXPECT_EQ(Cursor(), crDefault);
  Release(110, 20);
  log.clear();
  Press(20, 20);
  MoveTo(200, 20);
  src->Destroy();  // the source: told nothing more
  EXPECT_EQ(log, (Log{"start"}));
  EXPECT_EQ(app->MouseTracker(), nullptr);
  EXPECT_EQ(Cursor(), crDefault);
  Release(200, 20);
}

TEST_F(UiDragDrop, DockingPlacesTheControlInADockSiteOrFloatsIt) {
  src->SetDragKind(dkDock);
  src->SetDragMode(dmAutomatic);
  // Grabbed 10,10 from its top left, dropped over the site: its top left lands 10,10 up-left of the pointer.
  Press(20, 20);
  MoveTo(60, 150);
  EXPECT_EQ(Cursor(), crDrag) << "docking shows DragCursor throughout";
  Release(60, 150);
  EXPECT_EQ(log, (Log{"start dock", "end dock Site 50,50"})) << "targets see no drag events";
  EXPECT_EQ(src->Parent(), site);
  EXPECT_EQ(src->BoundsRect(), Bounds(40, 40, 40, 30));
  EXPECT_EQ(Cursor(), crDefault);

  // Off every form: it floats in a form of its own where the pointer put it.
  log.clear();
  Press(55, 145);
  MoveTo(600, 400);
  Release(600, 400);
  auto* host = dynamic_cast<TDockForm*>(src->Parent());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(log, (Log{"start dock", "end dock TDockForm 5,5"}));
  EXPECT_TRUE(host->Showing());
  EXPECT_EQ(host->BoundsRect(), Bounds(595, 395, 40, 30));
  EXPECT_EQ(src->BoundsRect(), Bounds(0, 0, 40, 30));

  // Dragged on its own form it moves that form; Escape leaves it be.
  host->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  host->InjectMouse(WM_MOUSEMOVE, 205, 105, MK_LBUTTON);
  host->InjectMouse(WM_LBUTTONUP, 205, 105, 0);
  EXPECT_EQ(src->Parent(), host);
  EXPECT_EQ(host->BoundsRect(), Bounds(795, 495, 40, 30));
  log.clear();
  host->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  host->InjectMouse(WM_MOUSEMOVE, 50, 50, MK_LBUTTON);
  host->InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(log, (Log{"start dock", "end dock none 50,50"})) << "x, y in the control's own coordinates";
  EXPECT_EQ(host->BoundsRect(), Bounds(795, 495, 40, 30));
  host->InjectMouse(WM_LBUTTONUP, 50, 50, 0);

  // Over a window control that is no dock site it floats still ...
  host->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  host->InjectMouse(WM_MOUSEMOVE, 130 - 795, 30 - 495, MK_LBUTTON);
  host->InjectMouse(WM_LBUTTONUP, 130 - 795, 30 - 495, 0);
  EXPECT_EQ(src->Parent(), host) << "not in the target below it";
  EXPECT_EQ(host->BoundsRect(), Bounds(125, 25, 40, 30));

  // ... and over one inside a dock site that site takes it; the empty
  // floating form goes, unless it has a control again by then.
  auto* inside = Make<TCustomControl>(site, Bounds(100, 50, 40, 40));
  host->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  host->InjectMouse(WM_MOUSEMOVE, 120 - 125, 160 - 25, MK_LBUTTON);
  host->InjectMouse(WM_LBUTTONUP, 120 - 125, 160 - 25, 0);
  EXPECT_EQ(src->Parent(), site) << "not in the control below it";
  EXPECT_EQ(src->BoundsRect(), Bounds(105, 55, 40, 30));
  inside->SetParent(host);
  Pump();
  std::vector<TForm*> forms = app->Forms();
  EXPECT_NE(std::find(forms.begin(), forms.end(), host), forms.end());
  inside->SetParent(site);
  Pump();
  forms = app->Forms();
  EXPECT_EQ(std::find(forms.begin(), forms.end(), host), forms.end());

  // A dock site dragged by its own gesture never lands in itself nor in a
  // dock site inside it: over either it floats.
  inside->SetDockSite(true);
  site->SetDragKind(dkDock);
  site->SetDragMode(dmAutomatic);
  Press(20, 110);
  MoveTo(40, 130);
  Release(40, 130);
  auto* own = dynamic_cast<TDockForm*>(site->Parent());
  ASSERT_NE(own, nullptr) << "over itself";
  EXPECT_EQ(own->BoundsRect(), Bounds(30, 120, 150, 100));
  own->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  own->InjectMouse(WM_MOUSEMOVE, 101, 88, MK_LBUTTON);  // on it, below the docked control
  ASSERT_EQ(own->ControlAtFormPoint({101, 88}), inside);
  own->InjectMouse(WM_LBUTTONUP, 101, 88, 0);
  EXPECT_EQ(site->Parent(), own) << "over the dock site inside it";
  EXPECT_EQ(inside->Parent(), site);
  EXPECT_EQ(own->BoundsRect(), Bounds(126, 203, 150, 100));
}

// What a dock drag asks of the dock sites on its way: GetSiteInfo of each
// under the pointer, DockOver as the pointer enters, moves and leaves,
// DockDrop from the site that accepted it, and DoUnDock from the site it
// leaves, which may keep it.
TEST_F(UiDragDrop, DockSitesAreAskedAndMayDeclineRefuseOrKeep) {
  src->SetDragKind(dkDock);
  src->SetDragMode(dmAutomatic);
  auto* inner = Make<TCustomControl>(site, Bounds(100, 50, 40, 40));
  inner->SetName("Inner");
  inner->SetDockSite(true);
  bool innerDocks = false, siteAccepts = true, siteKeeps = false;
  TRect dockRect;  // what the site's DockOver makes of the dock rectangle; empty: as it is
  for (TWinControl* w : {static_cast<TWinControl*>(site), static_cast<TWinControl*>(inner)}) {
    const std::string n = w->Name();
    w->OnGetSiteInfo =
        TGetSiteInfoEvent([this, n, w, &innerDocks](TObject*, TControl* client, TRect& r, TPoint at, bool& canDock) {
          const TPoint o = w->ClientToScreen({0, 0});
          log.push_back(n + " info " + NameOf(client) + At(at.X - o.X, at.Y - o.Y) + At(r.Left - o.X, r.Top - o.Y) +
                        At(r.Width(), r.Height()));
          if (w->Name() == "Inner") canDock = innerDocks;
          if (w->Name() == "Site") r.Bottom -= 30;  // only its top 70 rows take docks
        });
    w->OnDockOver = TDockOverEvent(
        [this, n, &siteAccepts, &dockRect](TObject*, TDragDockObject* s, int x, int y, TDragState st, bool& accept) {
          static const char* const states[] = {"enter", "leave", "move"};
          log.push_back(n + " over " + states[st] + At(x, y) + " " + NameOf(s->Control));
          accept = siteAccepts;
          if (dockRect != TRect{}) s->DockRect = dockRect;
        });
    w->OnDockDrop = TDockDropEvent([this, n](TObject*, TDragDockObject* s, int x, int y) {
      log.push_back(n + " drop" + At(x, y) + " " + NameOf(s->Control));
    });
    w->OnUnDock = TUnDockEvent([this, n, &siteKeeps](TObject*, TControl* c, TWinControl* to, bool& allow) {
      log.push_back(n + " undock " + NameOf(c) + " to " + NameOf(to));
      allow = !siteKeeps;
    });
  }
  auto only = [&](const std::string& prefix) {
    Log out;
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0 || l.rfind("end dock", 0) == 0) out.push_back(l);
    return out;
  };

  // Over Inner, which declines: the site around it is asked and takes it.
  Press(20, 20);  // grabbed 10,10 from its top left
  MoveTo(120, 160);
  MoveTo(122, 162);
  Release(122, 162);
  const Log first = {"start dock",
                     "Inner info Src 10,10 0,0 40,40",
                     "Site info Src 110,60 0,0 150,100",
                     "Site over enter 110,60 Src",
                     "Inner info Src 12,12 0,0 40,40",
                     "Site info Src 112,62 0,0 150,100",
                     "Site over move 112,62 Src",
                     "Inner info Src 12,12 0,0 40,40",
                     "Site info Src 112,62 0,0 150,100",
                     "Site over move 112,62 Src",
                     "Site over leave 112,62 Src",
                     "Site drop 112,62 Src",
                     "end dock Site 112,62"};
  EXPECT_EQ(log, first) << "no undock: it came from the form, no dock site";
  EXPECT_EQ(src->Parent(), site);
  EXPECT_EQ(src->BoundsRect(), Bounds(102, 52, 40, 30)) << "at the dock rectangle: the grab kept";

  // Out of the site's narrowed influence: it floats, and the site lets it go
  // to no new site; Inner, now willing, takes it next time, moving its
  // dock rectangle.
  log.clear();
  const TPoint on = src->ClientToForm({5, 5});
  Press(on.X, on.Y);
  MoveTo(50, 190);  // the site's bottom rows
  Release(50, 190);
  ASSERT_NE(dynamic_cast<TDockForm*>(src->Parent()), nullptr);
  EXPECT_EQ(only("Site undock"), (Log{"Site undock Src to none", "end dock TDockForm 5,5"}));
  EXPECT_TRUE(only("Site over").size() == 1) << "never over it";
  log.clear();
  innerDocks = true;
  dockRect = Bounds(form->ClientToScreen({0, 0}).X + 112, form->ClientToScreen({0, 0}).Y + 152, 20, 25);
  TForm* host = src->ParentForm();
  host->InjectMouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  const TPoint over = inner->ClientToScreen({10, 10});
  host->InjectMouse(WM_MOUSEMOVE, over.X - host->Left(), over.Y - host->Top(), MK_LBUTTON);
  host->InjectMouse(WM_LBUTTONUP, over.X - host->Left(), over.Y - host->Top(), 0);
  EXPECT_EQ(src->Parent(), inner);
  EXPECT_EQ(src->BoundsRect(), Bounds(2, 2, 20, 25)) << "where DockOver put the rectangle";
  EXPECT_EQ(only("Inner drop"), (Log{"Inner drop 10,10 Src", "end dock Inner 10,10"}));
  EXPECT_TRUE(only("Site").size() == 1) << "the site around it is not asked once Inner takes it";
  dockRect = {};

  // A site that keeps its control: the drag ends with no target and the
  // control stays; a refusing site lets it float instead.
  log.clear();
  siteKeeps = true;
  Press(inner->ClientToForm({5, 5}).X, inner->ClientToForm({5, 5}).Y);
  MoveTo(30, 110);
  Release(30, 110);
  EXPECT_EQ(src->Parent(), inner);
  const TPoint kept = src->ScreenToClient(form->ClientToScreen({30, 110}));
  EXPECT_EQ(only("Inner undock"), (Log{"Inner undock Src to Site", "end dock none" + At(kept.X, kept.Y)}));
  siteKeeps = false;
  siteAccepts = false;
  log.clear();
  Press(inner->ClientToForm({5, 5}).X, inner->ClientToForm({5, 5}).Y);
  MoveTo(30, 110);
  Release(30, 110);
  EXPECT_NE(dynamic_cast<TDockForm*>(src->Parent()), nullptr) << "refused by the site: floats";
  EXPECT_EQ(only("Inner undock"), (Log{"Inner undock Src to none", "end dock TDockForm 3,3"})) << "grabbed 3,3";
}

}  // namespace
}  // namespace tavrel
