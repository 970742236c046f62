// The tool panel and the tab bar as the platform's panels: a form using
// what they publish written and read back, and what each name does. Which
// names they publish is in PlatformProperties_test.cpp with the others.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/ToolPanelTab.h"
#include "controls/tests/controls_test_support.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using Log = std::vector<std::string>;
using test::At;
using test::NameOf;

// A panel and a bar with three panels on a form whose events log their
// names; the form's own handlers are published for form data.
class ToolPanelPropertiesTest : public test::ControlsTest {
 protected:
  // The base SetUp runs first because it creates `form`. The form is named before its handlers are
  // published so that the handlers Build binds are the ones that form data writes for "fmTools".
  void SetUp() override {
    ControlsTest::SetUp();
    form->SetName("fmTools");
    PublishHandlers(form);
  }
  // Wraps any callable as a Method<Sig> bound to form `f` under `name`, and publishes it there.
  // Form data can then write a handler as a name and resolve that name again on reading.
  template <class Sig, class F>
  void Publish(TForm* f, const std::string& name, F fn) {
    f->PublishMethod(name, Method<Sig>(std::move(fn), f, name));
  }
  // Dereferences the result of FindMethod without a check, so the name must already be published
  // on `form`. SetUp publishes every "Tools…" and "Bar1…" name, so Build can look up each of them.
  template <class Sig>
  Method<Sig> Handler(const std::string& name) {
    return Method<Sig>::FromRef(*form->FindMethod(name));
  }
  // One logging handler for each event the tests name.
  void PublishHandlers(TForm* f) {
    // `n` is a copy, not a reference to the initializer list, because every lambda below captures
    // it by value and is called long after this loop ends. Each prefix gets one handler per event,
    // such as "ToolsCanResize" and "Bar1CanResize".
    for (const std::string n : {"Tools", "Bar1"}) {
      // Logs the size that was asked for, for example "ToolsCanResize 300,150". It allows the
      // resize unless `refuse` is set, which is how FocusMouseAndResizeEvents checks that a
      // refused width leaves the panel at 220.
      Publish<void(TObject*, int&, int&, bool&)>(f, n + "CanResize", [this, n](TObject*, int& w, int& h, bool& ok) {
        log.push_back(n + "CanResize" + At(w, h));
        ok = !refuse;
      });
      // Setting `handled` to `refuse` marks the context popup as handled, and the menu test
      // expects that to keep the pop-up menu shut.
      Publish<void(TObject*, TPoint, bool&)>(f, n + "ContextPopup", [this, n](TObject*, TPoint p, bool& handled) {
        log.push_back(n + "ContextPopup" + At(p.X, p.Y));
        handled = refuse;
      });
      Publish<void(TObject*, TDragDockObject*, int, int)>(
          f, n + "DockDrop", [this, n](TObject*, TDragDockObject* s, int x, int y) {
            log.push_back(n + "DockDrop " + NameOf(s->Control) + At(x, y));
          });
      Publish<void(TObject*, TDragDockObject*, int, int, TDragState, bool&)>(
          f, n + "DockOver", [this, n](TObject*, TDragDockObject* s, int, int, TDragState st, bool& accept) {
            // Indexed by TDragState, so the order enter, leave, move must match the order of the
            // enum's values.
            static const char* const states[] = {"enter", "leave", "move"};
            // " refused" shows that `accept` was already false before this handler ran.
            // TheBarTakesOnlyToolPanelsAndOnlyWithAutoDock reads it to see the bar's own refusal.
            // The handler only ever clears `accept` and never sets it back to true.
            log.push_back(n + "DockOver " + states[st] + " " + NameOf(s->Control) + (accept ? "" : " refused"));
            if (refuse) accept = false;
          });
      Publish<void(TObject*, TObject*, int, int)>(f, n + "DragDrop", [this, n](TObject*, TObject* s, int x, int y) {
        log.push_back(n + "DragDrop " + NameOf(s) + At(x, y));
      });
      // Unlike DockOver, this handler accepts every drag, so a drag that ends over the panel
      // reaches DragDrop and is logged with its drop point.
      Publish<void(TObject*, TObject*, int, int, TDragState, bool&)>(
          f, n + "DragOver", [this, n](TObject*, TObject* s, int, int, TDragState st, bool& accept) {
            static const char* const states[] = {"enter", "leave", "move"};
            log.push_back(n + "DragOver " + states[st] + " " + NameOf(s));
            accept = true;
          });
      // EndDock and EndDrag share one signature, so one loop publishes both. The tests read "none"
      // where a drag ended with no target.
      for (const char* e : {"EndDock", "EndDrag"}) {
        const std::string h = n + e;
        Publish<void(TObject*, TObject*, int, int)>(f, h, [this, h](TObject*, TObject* t, int, int) {
          log.push_back(h + " " + NameOf(t));
        });
      }
      // StartDock and StartDrag only log their name. They leave the drag object untouched, so the
      // platform's own dock or drag object is used.
      Publish<void(TObject*, TDragDockObject*&)>(f, n + "StartDock", [this, n](TObject*, TDragDockObject*&) {
        log.push_back(n + "StartDock");
      });
      Publish<void(TObject*, TDragObject*&)>(f, n + "StartDrag",
                                             [this, n](TObject*, TDragObject*&) { log.push_back(n + "StartDrag"); });
      Publish<void(TObject*, TControl*, TRect&, TPoint, bool&)>(
          f, n + "GetSiteInfo",
          [this, n](TObject*, TControl* c, TRect&, TPoint, bool&) { log.push_back(n + "GetSiteInfo " + NameOf(c)); });
      // Logs the control leaving and its new site. When the control floats, the undock test
      // expects "to none".
      Publish<void(TObject*, TControl*, TWinControl*, bool&)>(
          f, n + "UnDock", [this, n](TObject*, TControl* c, TWinControl* to, bool&) {
            log.push_back(n + "UnDock " + NameOf(c) + " to " + NameOf(to));
          });
      // These four events all take only the sender, so one lambda shape serves each of them.
      for (const char* e : {"Enter", "Exit", "MouseEnter", "MouseLeave"}) {
        const std::string h = n + e;
        Publish<void(TObject*)>(f, h, [this, h](TObject*) { log.push_back(h); });
      }
    }
  }
  // The form's panel, its platform properties set and its events bound;
  // and a left bar with three panels whose items carry their own values.
  void Build() {
    // The menu is named so that form data stores the panel's and the bar's PopupMenu as "Popup1".
    // The round-trip test resolves that name on the form it reads.
    menu = TComponent::Create<TPopupMenu>(form);
    menu->SetName("Popup1");
    menu->AddItem("Ancrer");
    // The panel is 220 wide and 150 high. FocusMouseAndResizeEvents relies on both numbers: the
    // refused width stays 220 and CanResize logs a height of 150.
    tools = Make<TAdvToolPanel>(form, Bounds(200, 8, 220, 150));
    tools->SetName("Tools");
    tools->SetCaption("Outils");
    tools->SetPopupMenu(menu);
    // Each of these values differs from the platform panel default asserted in the first test.
    // That makes them non-default, so form data must write them for the round trip to bring them
    // back.
    tools->SetAlignment(taRightJustify);
    tools->SetBevelInner(bvLowered);
    tools->SetBevelOuter(bvNone);
    tools->SetBevelWidth(2);
    tools->SetBorderWidth(3);
    tools->SetBorderStyle(bsSingle);
    // Each event gets the method published under its own name. Form data therefore writes
    // "ToolsCanResize" and so on, and reading binds the same name again.
    tools->OnCanResize = Handler<void(TObject*, int&, int&, bool&)>("ToolsCanResize");
    tools->OnContextPopup = Handler<void(TObject*, TPoint, bool&)>("ToolsContextPopup");
    tools->OnDockDrop = Handler<void(TObject*, TDragDockObject*, int, int)>("ToolsDockDrop");
    tools->OnDockOver = Handler<void(TObject*, TDragDockObject*, int, int, TDragState, bool&)>("ToolsDockOver");
    tools->OnDragDrop = Handler<void(TObject*, TObject*, int, int)>("ToolsDragDrop");
    tools->OnDragOver = Handler<void(TObject*, TObject*, int, int, TDragState, bool&)>("ToolsDragOver");
    tools->OnEndDock = Handler<void(TObject*, TObject*, int, int)>("ToolsEndDock");
    tools->OnEndDrag = Handler<void(TObject*, TObject*, int, int)>("ToolsEndDrag");
    tools->OnEnter = Handler<void(TObject*)>("ToolsEnter");
    tools->OnExit = Handler<void(TObject*)>("ToolsExit");
    tools->OnGetSiteInfo = Handler<void(TObject*, TControl*, TRect&, TPoint, bool&)>("ToolsGetSiteInfo");
    tools->OnMouseEnter = Handler<void(TObject*)>("ToolsMouseEnter");
    tools->OnMouseLeave = Handler<void(TObject*)>("ToolsMouseLeave");
    tools->OnStartDock = Handler<void(TObject*, TDragDockObject*&)>("ToolsStartDock");
    tools->OnStartDrag = Handler<void(TObject*, TDragObject*&)>("ToolsStartDrag");
    tools->OnUnDock = Handler<void(TObject*, TControl*, TWinControl*, bool&)>("ToolsUnDock");
    // The bar is parented before its panels are created. SlideSpeed is set to ssInstant, which
    // differs from the default ssMedium.
    bar = TComponent::Create<TAdvToolPanelTab>(form);
    bar->SetName("Bar1");
    bar->SetParent(form);
    bar->SetSlideSpeed(ssInstant);
    bar->SetAlignment(taLeftJustify);
    bar->SetPopupMenu(menu);
    // Only the bar's two dock events are bound. The bar's checks in the round-trip test cover only
    // these two.
    bar->OnDockDrop = Handler<void(TObject*, TDragDockObject*, int, int)>("Bar1DockDrop");
    bar->OnDockOver = Handler<void(TObject*, TDragDockObject*, int, int, TDragState, bool&)>("Bar1DockOver");
    const char* captions[] = {"Premier", "Second", "Troisi\xC3\xA8me"};
    // Each value varies with i so the items can be told apart after a round trip: Tag 1, 11, 21;
    // OpenWidth 140, 150, 160; ImageIndex -1, 0, 1; State 0, 1, 2. Item 1 is hidden.
    for (int i = 0; i < 3; ++i) {
      TAdvToolPanel* p = bar->CreatePanel();
      p->SetCaption(captions[i]);
      p->SetOpenWidth(140 + 10 * i);
      p->SetImageIndex(i - 1);
      // Tag, Visible and State are set on the list's item and not on the panel. Index i is the
      // item the matching CreatePanel call just added.
      TToolPanel* item = bar->Panels().Items(i);
      item->Tag = 10 * i + 1;
      item->Visible = i != 1;
      item->State = static_cast<TPanelState>(i);
    }
  }
  // What a bar's list holds, item by item.
  static std::vector<std::string> Items(TAdvToolPanelTab* b) {
    // Builds one line per item: panel name (or "none"), Tag, Caption, visibility, ImageIndex,
    // State and OpenWidth. For example, "Bar1Panel2 11 Second hidden 0 1 150". An empty caption
    // leaves two spaces, as in "pnlB 5  hidden".
    std::vector<std::string> out;
    for (int i = 0; i < b->Panels().Count(); ++i) {
      const TToolPanel* it = b->Panels().Items(i);
      out.push_back((it->Panel() ? it->Panel()->Name() : std::string("none")) + " " + std::to_string(it->Tag) + " " +
                    it->Caption + " " + (it->Visible ? "visible" : "hidden") + " " + std::to_string(it->ImageIndex) +
                    " " + std::to_string(it->State) + " " + std::to_string(it->OpenWidth()));
    }
    return out;
  }

  // Log lines that begin with `prefix`.
  Log Only(const std::string& prefix) const {
    // `rfind(prefix, 0) == 0` is a starts-with test that keeps the log's order. Only("Tools")
    // keeps "ToolsEnter" but drops every "Bar1…" line.
    Log out;
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // Resolves system colours such as clBtnShadow to plain RGB, so they compare equal to the pixels
  // read back.
  static TColor Rgb(TColor c) { return static_cast<TColor>(ColorToRGB(c)); }

  // One log is shared by every published handler on both forms. Tests clear it between phases and
  // compare whole sequences, so order matters.
  Log log;
  // Read by the CanResize, ContextPopup and DockOver handlers at call time, so a test can flip it
  // between two actions.
  bool refuse = false;
  TPopupMenu* menu = nullptr;
  // These stay null until Build runs. Tests that use them call Build first.
  TAdvToolPanel* tools = nullptr;
  TAdvToolPanelTab* bar = nullptr;
};

// Both are the platform's panels with its defaults; a panel starts as a
// dock drag's control, dragged by hand, and a bar as a dock site.
TEST_F(ToolPanelPropertiesTest, ANewPanelAndANewBarAreThePlatformsPanels) {
  // These are made directly rather than through Build, so none of Build's non-default values hide
  // the defaults checked here.
  auto* p = TComponent::Create<TAdvToolPanel>(form);
  auto* b = TComponent::Create<TAdvToolPanelTab>(form);
  b->SetParent(form);
  // Both are viewed as TCustomPanel so the same platform-panel defaults are checked on each. The
  // scoped trace names the class on any failure.
  for (TCustomPanel* panel : {static_cast<TCustomPanel*>(p), static_cast<TCustomPanel*>(b)}) {
    SCOPED_TRACE(panel->ClassName());
    EXPECT_EQ(panel->Alignment(), taCenter);
    EXPECT_EQ(panel->BevelInner(), bvNone);
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->BevelWidth(), 1);
    EXPECT_EQ(panel->BorderWidth(), 0);
    EXPECT_EQ(panel->BorderStyle(), bsNone);
    EXPECT_EQ(panel->PopupMenu(), nullptr);
  }
  // A new panel drags by hand as a dock drag and starts neither locked, hidden, docking nor
  // attached to a bar.
  EXPECT_EQ(p->DragKind(), dkDock);
  EXPECT_EQ(p->DragMode(), dmManual);
  EXPECT_TRUE(p->AllowDocking() && p->CanSize());
  EXPECT_FALSE(p->Locked() || p->Hidden() || p->Docking() || p->Tab());
  EXPECT_TRUE(b->AutoDock() && b->DockSite());
  EXPECT_TRUE(b->Caption().empty());
  // The bar's own state after construction.
  EXPECT_EQ(b->Font().Name(), "Tahoma");
  EXPECT_EQ(b->Position(), ppLeft);
  EXPECT_EQ(b->Align(), alLeft);
  EXPECT_EQ(b->TabWidth(), 23);
  EXPECT_EQ(b->SlideSpeed(), ssMedium);
  EXPECT_EQ(b->AutoOpenCloseSpeed(), aocMedium);
  EXPECT_TRUE(b->AutoOpenOnMouseEnter());
  EXPECT_FALSE(b->AutoThemeAdapt());
  EXPECT_EQ(b->TextDirection(), tdTopToBottom);
  // Its colours: the esOffice2003Blue preset's.
  EXPECT_EQ(b->Style(), esOffice2003Blue);
  // The seven colours are compared as one vector so a failure shows them all. The constructed
  // colours, such as a white Color, differ from the declared defaults (clBtnFace), so form data
  // writes them.
  EXPECT_EQ((std::vector<TColor>{b->Color(), b->ColorTo(), b->TabColor(), b->TabColorTo(), b->TabHoverColor(),
                                 b->TabHoverColorTo(), b->TabBorderColor()}),
            (std::vector<TColor>{RGB(255, 255, 255), RGB(222, 239, 247), RGB(203, 225, 252), RGB(125, 165, 224),
                                 RGB(255, 255, 220), RGB(247, 192, 91), RGB(0, 45, 150)}));
  // An empty bar has no items, and -1 marks no panel rolled out or hovered.
  EXPECT_EQ(b->Panels().Count(), 0);
  EXPECT_EQ(b->RollOutPanel(), -1);
  EXPECT_EQ(b->HoverPanel(), -1);
  EXPECT_EQ(b->ScrollOffset(), 0);
  EXPECT_TRUE(b->TabGlyph().Empty());
  EXPECT_EQ(b->Images(), nullptr);
  // Covers every close, lock and unlock glyph in all three states: nine pictures, each empty.
  for (const TPicture* g :
       {&b->PanelGlyphs().CloseGlyphNormal(), &b->PanelGlyphs().CloseGlyphDown(), &b->PanelGlyphs().CloseGlyphHot(),
        &b->PanelGlyphs().LockGlyphNormal(), &b->PanelGlyphs().LockGlyphDown(), &b->PanelGlyphs().LockGlyphHot(),
        &b->PanelGlyphs().UnLockGlyphNormal(), &b->PanelGlyphs().UnLockGlyphDown(), &b->PanelGlyphs().UnLockGlyphHot()})
    EXPECT_TRUE(g->Empty());
  EXPECT_EQ(b->HookedForm(), form) << "its form's messages watched";
  // Its floating form, named before the bar had a name of its own.
  TToolPanelForm* f = b->FloatingForm();
  // The name "tabf" is fixed at construction, so it does not follow the bar's later name.
  EXPECT_EQ(f->Name(), "tabf");
  EXPECT_EQ(f->Owner(), b);
  EXPECT_EQ(f->BorderStyle(), TFormBorderStyle::bsNone);
  EXPECT_FALSE(f->Visible());
}

// Written, read into another form and written again: the same bytes, and
// every value and handler back on the controls read.
TEST_F(ToolPanelPropertiesTest, AFormWithAPanelAndABarRoundTripsThroughFormData) {
  // The list is asserted before writing, so a failure here points at Build and not at form data.
  Build();
  const Log items = {"Bar1Panel1 1 Premier visible -1 0 140", "Bar1Panel2 11 Second hidden 0 1 150",
                     "Bar1Panel3 21 Troisi\xC3\xA8me visible 1 2 160"};
  ASSERT_EQ(Items(bar), items);
  // Kept for the byte comparison at the end.
  const std::vector<uint8_t> written = WriteRootComponent(*form);
  form->SetName("fmBefore");  // the form read takes the stored name
  // The handlers are published on the new form before reading, so each stored handler name has a
  // method to bind to.
  TForm* again = app->CreateForm<TForm>();
  PublishHandlers(again);
  ReadRootComponent(*again, written);
  // dynamic_cast gives null if a component is missing or of another class. The ASSERT stops the
  // test before either pointer is used.
  auto* t = dynamic_cast<TAdvToolPanel*>(again->FindComponent("Tools"));
  auto* b = dynamic_cast<TAdvToolPanelTab*>(again->FindComponent("Bar1"));
  ASSERT_TRUE(t && b);
  EXPECT_EQ(t->PopupMenu(), again->FindComponent("Popup1"));
  EXPECT_EQ(t->Alignment(), taRightJustify);
  EXPECT_EQ(t->BevelInner(), bvLowered);
  EXPECT_EQ(t->BevelOuter(), bvNone);
  EXPECT_EQ(t->BevelWidth(), 2);
  EXPECT_EQ(t->BorderWidth(), 3);
  EXPECT_EQ(t->BorderStyle(), bsSingle);
  // `e + 2` skips the "On" prefix, so "OnCanResize" expects the name "ToolsCanResize".
  for (const char* e : {"OnCanResize", "OnContextPopup", "OnDockDrop", "OnDockOver", "OnDragDrop", "OnDragOver",
                        "OnEndDock", "OnEndDrag", "OnEnter", "OnExit", "OnGetSiteInfo", "OnMouseEnter", "OnMouseLeave",
                        "OnStartDock", "OnStartDrag", "OnUnDock"})
    EXPECT_EQ(ValueToMethod(GetProp(*t, e)).name, std::string("Tools") + (e + 2)) << e;
  EXPECT_EQ(b->Alignment(), taLeftJustify);
  EXPECT_EQ(b->PopupMenu(), again->FindComponent("Popup1"));
  EXPECT_EQ(ValueToMethod(GetProp(*b, "OnDockDrop")).name, "Bar1DockDrop");
  EXPECT_EQ(ValueToMethod(GetProp(*b, "OnDockOver")).name, "Bar1DockOver");
  EXPECT_EQ(Items(b), items) << "the same panels in the same order, with their items' values";
  // Every panel read back is linked to the bar through Tab, is parented on the form rather than
  // the bar, and is not visible.
  for (int i = 0; i < 3; ++i) {
    TAdvToolPanel* p = b->Panels().Items(i)->Panel();
    EXPECT_EQ(p->Tab(), b);
    EXPECT_EQ(p->Parent(), again);
    EXPECT_FALSE(p->Visible());
  }
  // The count is 3 even though item 1 is hidden.
  EXPECT_EQ(b->PanelsInTab(), 3);
  // The form read writes the same bytes as the original, so nothing was lost or added on the way.
  EXPECT_TRUE(WriteRootComponent(*again) == written);
}

// A stored list is checked against the form: an item whose panel is not
// there, is no tool panel, is named twice or is another bar's is left out;
// panels stored inside the bar join after the list's own.
TEST_F(ToolPanelPropertiesTest, AStoredListKeepsOnlyTheToolPanelsItNamesOnce) {
  // The six items name, in turn: pnlA; a missing component; a TEdit; pnlA again; pnlB with a
  // negative OpenWidth; and no panel at all. pnlC sits inside Bar1 but is not in the list, and
  // Bar2, which comes later in the text, names pnlA too.
  const std::string text = R"(object fmTools: TForm
  Width = 440
  Height = 360
  object Bar1: TAdvToolPanelTab
    TabHoverColor = clWindow
    Panels = <
      item
        Tag = 1
        Caption = 'Un'
        OpenWidth = 120
        Panel = pnlA
      end
      item
        Tag = 2
        Panel = pnlGone
      end
      item
        Tag = 3
        Panel = Edit1
      end
      item
        Tag = 4
        Panel = pnlA
      end
      item
        Tag = 5
        OpenWidth = -20
        Panel = pnlB
      end
      item
        Tag = 6
      end>
    object pnlC: TAdvToolPanel
      Caption = 'Trois'
    end
  end
  object pnlA: TAdvToolPanel
    Caption = 'Un'
  end
  object pnlB: TAdvToolPanel
    Caption = 'Deux'
  end
  object Edit1: TEdit
  end
  object Bar2: TAdvToolPanelTab
    Position = ppRight
    Panels = <
      item
        Panel = pnlA
      end>
  end
end
)";
  ReadRootComponent(*form, ObjectTextToBinary(text));
  auto* b = dynamic_cast<TAdvToolPanelTab*>(form->FindComponent("Bar1"));
  ASSERT_NE(b, nullptr);
  // pnlA keeps its stored values. pnlB keeps Tag 5 but not its panel's caption, and its OpenWidth
  // stays 0 because -20 is ignored. pnlC joins last with Tag 0, its panel's caption and an
  // OpenWidth of 150.
  const Log want = {"pnlA 1 Un hidden -1 0 120", "pnlB 5  hidden -1 0 0", "pnlC 0 Trois hidden -1 0 150"};
  EXPECT_EQ(Items(b), want) << "OpenWidth -20 ignored";
  // pnlC was stored inside the bar, yet after reading its parent is the form.
  EXPECT_EQ(b->Panels().Items(2)->Panel()->Parent(), form);
  EXPECT_EQ(b->PanelsInTab(), 3);
  EXPECT_EQ(b->TabHoverColor(), clWindow) << "colours read by name";
  auto* other = dynamic_cast<TAdvToolPanelTab*>(form->FindComponent("Bar2"));
  ASSERT_NE(other, nullptr);
  // Bar2's only item names pnlA, which Bar1 already claimed, so Bar2's list ends up empty.
  EXPECT_EQ(other->Panels().Count(), 0) << "pnlA is Bar1's";
}

// The defaults form data leaves out: a value equal to one is not written
// (so a preset's other value comes back on reading); a property without
// one is always written.
TEST(ToolPanelDefaults, FormDataLeavesOutTheValuesOfTheDefaultColumnOnly) {
  // `none` marks a property without a default, which form data always writes. `i` and `b` wrap
  // integer and boolean defaults.
  const std::optional<Value> none;
  auto i = [](int64_t v) { return std::optional<Value>(Value(v)); };
  auto b = [](bool v) { return std::optional<Value>(Value(v)); };
  struct Case {
    const ClassInfo& ci;
    const char* name;
    std::optional<Value> want;
  } cases[] = {
      {TAdvToolPanel::Class(), "AllowDocking", b(true)},
      {TAdvToolPanel::Class(), "AutoLock", b(false)},
      {TAdvToolPanel::Class(), "Background", none},
      {TAdvToolPanel::Class(), "BackgroundTransparent", none},
      {TAdvToolPanel::Class(), "BackGroundPosition", none},
      {TAdvToolPanel::Class(), "Button3D", b(true)},
      {TAdvToolPanel::Class(), "HoverButtonColor", none},
      {TAdvToolPanel::Class(), "HoverButtonColorTo", none},
      {TAdvToolPanel::Class(), "DownButtonColor", none},
      {TAdvToolPanel::Class(), "DownButtonColorTo", none},
      {TAdvToolPanel::Class(), "CaptionButton", none},
      {TAdvToolPanel::Class(), "Color", i(RGB(214, 231, 255))},
      {TAdvToolPanel::Class(), "ColorTo", none},
      {TAdvToolPanel::Class(), "GradientDirection", i(gdHorizontal)},
      {TAdvToolPanel::Class(), "DockDots", none},
      {TAdvToolPanel::Class(), "CanSize", b(true)},
      {TAdvToolPanel::Class(), "Caption", none},
      {TAdvToolPanel::Class(), "CaptionGradientDirection", none},
      {TAdvToolPanel::Class(), "ImageIndex", i(-1)},
      {TAdvToolPanel::Class(), "FocusCaptionColor", none},
      {TAdvToolPanel::Class(), "FocusCaptionColorTo", none},
      {TAdvToolPanel::Class(), "FocusCaptionFontColor", none},
      {TAdvToolPanel::Class(), "NoFocusCaptionColor", none},
      {TAdvToolPanel::Class(), "NoFocusCaptionColorTo", none},
      {TAdvToolPanel::Class(), "NoFocusCaptionFontColor", none},
      {TAdvToolPanel::Class(), "OpenWidth", i(150)},
      {TAdvToolPanel::Class(), "CloseHint", none},
      {TAdvToolPanel::Class(), "LockHint", none},
      {TAdvToolPanel::Class(), "UnlockHint", none},
      {TAdvToolPanel::Class(), "SectionImages", none},
      {TAdvToolPanel::Class(), "ShowCaption", b(true)},
      {TAdvToolPanel::Class(), "ShowCaptionBorder", b(true)},
      {TAdvToolPanel::Class(), "ShowClose", b(true)},
      {TAdvToolPanel::Class(), "ShowLock", b(true)},
      {TAdvToolPanel::Class(), "Style", i(esOffice2003Blue)},
      {TAdvToolPanel::Class(), "Version", none},
      {TAdvToolPanelTab::Class(), "AutoDock", b(true)},
      {TAdvToolPanelTab::Class(), "AutoOpenCloseSpeed", i(aocMedium)},
      {TAdvToolPanelTab::Class(), "AutoOpenOnMouseEnter", b(true)},
      {TAdvToolPanelTab::Class(), "AutoThemeAdapt", b(false)},
      {TAdvToolPanelTab::Class(), "Color", i(clBtnFace)},
      {TAdvToolPanelTab::Class(), "ColorTo", i(clNone)},
      {TAdvToolPanelTab::Class(), "Images", none},
      {TAdvToolPanelTab::Class(), "Position", none},
      {TAdvToolPanelTab::Class(), "SlideSpeed", i(ssMedium)},
      {TAdvToolPanelTab::Class(), "Style", i(esOffice2003Blue)},
      {TAdvToolPanelTab::Class(), "TabBorderColor", i(RGB(128, 128, 128))},
      {TAdvToolPanelTab::Class(), "TabColor", i(clBtnFace)},
      {TAdvToolPanelTab::Class(), "TabColorTo", i(clNone)},
      {TAdvToolPanelTab::Class(), "TabHoverColor", i(clNone)},
      {TAdvToolPanelTab::Class(), "TabHoverColorTo", i(clNone)},
      {TAdvToolPanelTab::Class(), "TabWidth", i(23)},
      {TAdvToolPanelTab::Class(), "Version", none},
      {TAdvToolPanelTab::Class(), "Alignment", i(taCenter)},
      {TAdvToolPanelTab::Class(), "ParentFont", b(true)},
      {TAdvToolPanelTab::Class(), "PopupMenu", none},
      {TAdvToolPanelTab::Class(), "Visible", b(true)},
      {TAdvToolPanelTab::Class(), "Hint", none},
  };
  // The ASSERT ends the whole test at the first property not found. The trace shows which class
  // and name it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ci.name + "." + c.name);
    const PropInfo* p = FindProp(c.ci, c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->defaultValue, c.want);
  }
}

// How many times form data names a property (a short string: its length,
// then its name).
int TimesNamed(const std::vector<uint8_t>& data, const std::string& name) {
  // The key is the length byte followed by the name. For "ParentFont", that is a byte of 10
  // followed by the ten characters.
  std::string key(1, char(name.size()));
  key += name;
  const std::string bytes(data.begin(), data.end());
  int n = 0;
  // Searching again from at + 1 counts every occurrence, including overlapping ones.
  for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) ++n;
  return n;
}

// A bar stores ParentFont only when False; forms that name it either way
// read as they say.
TEST_F(ToolPanelPropertiesTest, ABarStoresParentFontOnlyWhenFalse) {
  // Writing: with ParentFont true, only the form's own entry appears (1). With it false, the bar
  // adds a second (2).
  for (bool parentFont : {false, true}) {
    SCOPED_TRACE(parentFont ? "ParentFont True" : "ParentFont False");
    TForm* f = app->CreateForm<TForm>();
    f->SetName("fmBar");
    auto* b = TComponent::Create<TAdvToolPanelTab>(f);
    b->SetName("Bar1");
    b->SetParent(f);
    b->SetParentFont(parentFont);
    // The form's own (a form's font is its own), and the bar's when False.
    EXPECT_EQ(TimesNamed(WriteRootComponent(*f), "ParentFont"), parentFont ? 1 : 2);
    // Each form is destroyed so the next pass starts with no "Bar1" left on the application.
    f->Destroy();
  }
  // Reading: True makes the bar take the form's Arial font, while False leaves the bar's
  // constructed Tahoma.
  for (bool parentFont : {false, true}) {
    SCOPED_TRACE(parentFont ? "stored True" : "stored False");
    TForm* f = app->CreateForm<TForm>();
    const std::string text = std::string("object fmBar: TForm\n  Font.Name = 'Arial'\n") +
                             "  object Bar1: TAdvToolPanelTab\n    ParentFont = " + (parentFont ? "True" : "False") +
                             "\n  end\nend\n";
    ReadRootComponent(*f, ObjectTextToBinary(text));
    auto* b = dynamic_cast<TAdvToolPanelTab*>(f->FindComponent("Bar1"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ParentFont(), parentFont);
    EXPECT_EQ(b->Font().Name(), parentFont ? "Arial" : "Tahoma");
    f->Destroy();
  }
}

// The cases run in order on one item, so each expected value depends on the previous one.
TEST_F(ToolPanelPropertiesTest, AnItemIgnoresAnOpenWidthOfZeroOrLess) {
  Build();
  TToolPanel* item = bar->Panels().Items(0);
  struct Case {
    int set, after;
  } cases[] = {{200, 200}, {0, 200}, {-1, 200}, {1, 1}, {-500, 1}};
  for (const Case& c : cases) {
    SetProp(*item, "OpenWidth", int64_t{c.set});
    EXPECT_EQ(item->OpenWidth(), c.after) << c.set;
  }
}

// ---- what each name does on the panel ---------------------------------------------

// The platform panel paints first; the background covers it but for the
// strips its BorderWidth leaves at the left, right and bottom, where the
// bevels and the border show.
TEST_F(ToolPanelPropertiesTest, BevelsAndTheBorderShowInTheStripsTheBackgroundLeaves) {
  // The close and lock buttons are turned off before the first paint.
  auto* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  p->SetShowClose(false);
  p->SetShowLock(false);
  Paint();
  // No border: the gradient covers every bevel, as on the main window.
  for (TPoint at : {TPoint{0, 50}, TPoint{199, 50}, TPoint{100, 99}})
    EXPECT_EQ(Pixel(at.X, at.Y), Pixel(100, at.Y)) << at.X << "," << at.Y;
  // `face` is the panel's default Color, RGB(214, 231, 255), as listed in the defaults test.
  const TColor face = RGB(214, 231, 255), light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow);
  struct Case {
    TPanelBevel outer, inner;
    TColor left, right, bottom, insideRight;  // at x 0, x 199, y 99 and x 195
  } cases[] = {
      {bvRaised, bvNone, light, dark, dark, face},     {bvLowered, bvNone, dark, light, light, face},
      {bvNone, bvNone, face, face, face, face},        {bvNone, bvRaised, face, face, face, dark},
      {bvRaised, bvLowered, light, dark, dark, light},
  };
  // A BorderWidth of 4 leaves the columns 0–3 at the left, 196–199 at the right and the rows 96–99
  // at the bottom uncovered.
  p->SetBorderWidth(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outer << " " << c.inner);
    p->SetBevelOuter(c.outer);
    p->SetBevelInner(c.inner);
    Paint();
    EXPECT_EQ(Pixel(0, 50), c.left);
    EXPECT_EQ(Pixel(199, 50), c.right);
    EXPECT_EQ(Pixel(100, 99), c.bottom);
    // The inner bevel is read at x 195 with no outer bevel and at x 194 with one, since the outer
    // bevel's column pushes it one pixel further in.
    EXPECT_EQ(Pixel(c.outer == bvNone ? 195 : 194, 50), c.insideRight);
    // At x 2 the border shows in Color (`face`) with no outer bevel. With an outer bevel it
    // matches x 3, so both columns are the same border colour.
    EXPECT_EQ(Pixel(2, 50), c.outer == bvNone ? face : Pixel(3, 50)) << "the border in Color";
    EXPECT_NE(Pixel(100, 50), face) << "the gradient over the rest";
  }
}

TEST_F(ToolPanelPropertiesTest, BorderStyleFramesThePanelAndItsPaintingMovesIn) {
  auto* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  Paint();
  // This is the caption bar's colour at (1, 1) when the panel has no border.
  const TColor captionTop = RGB(89, 135, 214);
  EXPECT_EQ(Pixel(1, 1), captionTop);
  struct Case {
    bool ctl3d;
    int edge;
    TColor corner;
  } cases[] = {{true, 2, Rgb(clBtnShadow)}, {false, 1, Rgb(clWindowFrame)}};
  p->SetBorderStyle(bsSingle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctl3d);
    p->SetCtl3D(c.ctl3d);
    Paint();
    // The client area moves in by the edge on each side, giving a width of 196 with Ctl3D and 198
    // without.
    EXPECT_EQ(p->ClientOffset(), (TPoint{c.edge, c.edge}));
    EXPECT_EQ(p->ClientWidth(), 200 - 2 * c.edge);
    EXPECT_EQ(Pixel(0, 0), c.corner);
    // The caption bar starts one pixel inside the border: it is there at edge + 1 but not at x =
    // edge.
    EXPECT_EQ(Pixel(c.edge + 1, c.edge + 1), captionTop) << "the caption bar inside the border";
    EXPECT_NE(Pixel(c.edge, c.edge + 1), captionTop);
  }
  // Going back to bsNone puts the client offset and the caption bar back where they were.
  p->SetBorderStyle(bsNone);
  Paint();
  EXPECT_EQ(p->ClientOffset(), (TPoint{0, 0}));
  EXPECT_EQ(Pixel(1, 1), captionTop);
}

// The platform panel's caption goes where Alignment puts it; the background
// covers it, but for what reaches into the border's strip at the right.
TEST_F(ToolPanelPropertiesTest, AlignmentPlacesThePlatformPanelsCaption) {
  auto* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  p->SetBorderWidth(10);
  p->SetCaption("Param\xC3\xA8tres");
  const TColor face = RGB(214, 231, 255);
  // Scans rows 30–69 and columns 180–188 for any pixel that is not `face`.
  auto inkInTheRightStrip = [&] {
    for (int y = 30; y < 70; ++y)
      for (int x = 180; x < 189; ++x)
        if (Pixel(x, y) != face) return true;
    return false;
  };
  struct Case {
    TAlignment alignment;
    bool ink;
  } cases[] = {{taCenter, false}, {taRightJustify, true}, {taLeftJustify, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    p->SetAlignment(c.alignment);
    Paint();
    EXPECT_EQ(inkInTheRightStrip(), c.ink);
  }
}

// One pop-up menu: a right click and the menu key open it as on every
// control (after OnContextPopup, which may keep it shut), and the caption
// button at its left, two pixels above its bottom.
TEST_F(ToolPanelPropertiesTest, ThePanelsPopupMenuOpensOnARightClickTheMenuKeyAndTheCaptionButton) {
  Build();
  Paint();
  // Sends a right button down carrying MK_RBUTTON, then the button up, at the same point.
  auto rightClick = [&](int x, int y) {
    Mouse(WM_RBUTTONDOWN, tools, x, y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, tools, x, y);
  };
  rightClick(50, 60);
  EXPECT_EQ(Only("ToolsContextPopup"), Log{"ToolsContextPopup 50,60"});
  ASSERT_NE(menu->PopupWindow(), nullptr);
  // The menu opens at the click point, in screen coordinates, with the panel as its
  // PopupComponent.
  EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), tools->ClientToScreen({50, 60}));
  EXPECT_EQ(menu->PopupComponent(), tools);
  menu->CloseUp();
  // `refuse` makes the handler report the popup as handled, so no menu window appears.
  refuse = true;
  rightClick(50, 60);
  EXPECT_EQ(menu->PopupWindow(), nullptr) << "handled";
  refuse = false;
  log.clear();
  // The menu key goes to the focused control, so the right click must have focused the panel
  // first.
  ASSERT_EQ(form->ActiveControl(), tools) << "the click took the focus";
  PointAt(tools, 30, 40);
  form->InjectKey(WM_KEYDOWN, VK_APPS, 0);
  form->InjectKey(WM_KEYUP, VK_APPS, 0);
  // The key's context popup logs -1,-1, while the menu itself opens at the pointer PointAt placed.
  EXPECT_EQ(Only("ToolsContextPopup"), Log{"ToolsContextPopup -1,-1"});
  ASSERT_NE(menu->PopupWindow(), nullptr);
  EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), tools->ClientToScreen({30, 40})) << "at the pointer";
  menu->CloseUp();
  // The button rect has Left 8 and Bottom 23, so the menu opens at (8, 21), two pixels above the
  // bottom.
  tools->CaptionButtonClick(Rect(8, 0, 160, 23));
  ASSERT_NE(menu->PopupWindow(), nullptr);
  EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), tools->ClientToScreen({8, 21}));
  EXPECT_EQ(menu->PopupComponent(), tools);
  menu->CloseUp();
  // Without a menu the caption button has its event, and a right click the form's menu.
  Log clicks;
  // The event receives the rect already moved up: "8,21" comes from a Bottom of 23 minus 2.
  tools->OnCaptionBtnClick = TCaptionBtnClickEvent(
      [&](TObject*, TRect r) { clicks.push_back(std::to_string(r.Left) + "," + std::to_string(r.Bottom)); });
  tools->SetPopupMenu(nullptr);
  form->SetPopupMenu(menu);
  tools->CaptionButtonClick(Rect(8, 0, 160, 23));
  EXPECT_EQ(clicks, Log{"8,21"});
  EXPECT_EQ(menu->PopupWindow(), nullptr);
  // With no menu of its own, the panel's right click falls through to the form's menu, whose
  // PopupComponent is then the form.
  rightClick(50, 60);
  ASSERT_NE(menu->PopupWindow(), nullptr);
  EXPECT_EQ(menu->PopupComponent(), form);
  menu->CloseUp();
}

TEST_F(ToolPanelPropertiesTest, FocusMouseAndResizeEvents) {
  Build();
  // `edit` is inside the panel and `other` is outside it. Focusing one and then the other gives
  // ToolsEnter followed by ToolsExit.
  auto* edit = Make<TEdit>(tools, Bounds(10, 40, 80, 21));
  auto* other = Make<TEdit>(form, Bounds(10, 300, 80, 21));
  Paint();
  edit->SetFocus();
  other->SetFocus();
  // Moving from the form into the panel and back out gives MouseEnter and then MouseLeave.
  Mouse(WM_MOUSEMOVE, form, 150, 60);
  Mouse(WM_MOUSEMOVE, tools, 150, 60);
  Mouse(WM_MOUSEMOVE, form, 150, 300);
  // The refused resize is still logged with the width asked for, 300, but the panel keeps its
  // width of 220.
  refuse = true;
  tools->SetWidth(300);
  EXPECT_EQ(tools->Width(), 220) << "refused";
  refuse = false;
  tools->SetWidth(230);
  EXPECT_EQ(tools->Width(), 230);
  const Log want = {"ToolsEnter",
                    "ToolsExit",
                    "ToolsMouseEnter",
                    "ToolsMouseLeave",
                    "ToolsCanResize 300,150",
                    "ToolsCanResize 230,150"};
  EXPECT_EQ(Only("Tools"), want);
}

// The platform's mouse events reach a panel's handlers with its own
// coordinates, and the mouse and key events a bar's; neither panel
// handles them in place of the platform.
TEST_F(ToolPanelPropertiesTest, ThePlatformsMouseAndKeyEventsReachThePanelAndTheBar) {
  Build();
  // Attaches down, up and move handlers to `c`. Each logs the event name after `n`, with the
  // control's own coordinates.
  auto logMouse = [this](TControl* c, const std::string& n) {
    c->OnMouseDown = TMouseEvent(
        [this, n](TObject*, TMouseButton, TShiftState, int x, int y) { log.push_back(n + "MouseDown" + At(x, y)); });
    c->OnMouseUp = TMouseEvent(
        [this, n](TObject*, TMouseButton, TShiftState, int x, int y) { log.push_back(n + "MouseUp" + At(x, y)); });
    c->OnMouseMove =
        TMouseMoveEvent([this, n](TObject*, TShiftState, int x, int y) { log.push_back(n + "MouseMove" + At(x, y)); });
  };
  logMouse(tools, "Tools");
  logMouse(bar, "Bar1");
  tools->OnClick = TNotifyEvent([this](TObject*) { log.push_back("ToolsClick"); });
  tools->OnDblClick = TNotifyEvent([this](TObject*) { log.push_back("ToolsDblClick"); });
  bar->OnKeyDown =
      TKeyEvent([this](TObject*, uint16_t& k, TShiftState) { log.push_back("Bar1KeyDown " + std::to_string(k)); });
  bar->OnKeyPress =
      TKeyPressEvent([this](TObject*, char32_t& c) { log.push_back("Bar1KeyPress " + std::to_string(int(c))); });
  bar->OnKeyUp =
      TKeyEvent([this](TObject*, uint16_t& k, TShiftState) { log.push_back("Bar1KeyUp " + std::to_string(k)); });
  Paint();
  Click(tools, 60, 70);
  Mouse(WM_LBUTTONDBLCLK, tools, 60, 70, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, tools, 60, 70);
  const int y = bar->Height() - 20;
  Click(bar, 10, y);
  const std::string at = At(10, y);
  // Within each click, Click is logged before MouseUp. The double-click message gives DblClick
  // before its MouseDown. The bar logs no Click because it has no click handler.
  const Log mouse = {"ToolsMouseMove 60,70", "ToolsMouseDown 60,70", "ToolsClick",      "ToolsMouseUp 60,70",
                     "ToolsDblClick",        "ToolsMouseDown 60,70", "ToolsClick",      "ToolsMouseUp 60,70",
                     "Bar1MouseMove" + at,   "Bar1MouseDown" + at,   "Bar1MouseUp" + at};
  // Keeps only click and button or move lines, which drops Enter, Exit, MouseEnter and MouseLeave.
  Log seen;
  for (const std::string& l : log)
    if (l.find("Click") != std::string::npos || l.find("MouseDown") != std::string::npos ||
        l.find("MouseUp") != std::string::npos || l.find("MouseMove") != std::string::npos)
      seen.push_back(l);
  EXPECT_EQ(seen, mouse);
  log.clear();
  // The keys go to the focused control, so the bar must hold the focus. Codes 65 and 97 are 'A'
  // and 'a'.
  bar->SetFocus();
  ASSERT_EQ(form->ActiveControl(), bar);
  form->InjectKey(WM_KEYDOWN, 'A', 0);
  form->InjectKey(WM_CHAR, 'a', 0);
  form->InjectKey(WM_KEYUP, 'A', 0);
  EXPECT_EQ(Only("Bar1"), (Log{"Bar1KeyDown 65", "Bar1KeyPress 97", "Bar1KeyUp 65"}));
}

// Made a dock site, the panel hears of a control docked into it and of it
// leaving; another control's drag over it, and its own drag, raise the drag
// events.
TEST_F(ToolPanelPropertiesTest, DockAndDragEventsOnThePanel) {
  Build();
  // With no border and the panel made a dock site, the chip's dock drag can land inside the panel.
  tools->SetBorderStyle(bsNone);
  tools->SetDockSite(true);
  auto* chip = Make<TPanel>(form, Bounds(10, 250, 40, 30));
  chip->SetName("Chip");
  chip->SetDragKind(dkDock);
  chip->SetDragMode(dmAutomatic);
  Paint();
  Mouse(WM_LBUTTONDOWN, chip, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, tools, 100, 80, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, tools, 100, 80);
  EXPECT_EQ(chip->Parent(), tools);
  // The chip was grabbed 5,5 into itself, so a drop at 100,80 puts its top left at 95,75.
  EXPECT_EQ(chip->BoundsRect(), Bounds(95, 75, 40, 30));
  // GetSiteInfo comes before each DockOver, enter and move alike, and leave comes just before the
  // drop.
  const Log docked = {"ToolsGetSiteInfo Chip",   "ToolsDockOver enter Chip", "ToolsGetSiteInfo Chip",
                      "ToolsDockOver move Chip", "ToolsDockOver leave Chip", "ToolsDockDrop Chip 100,80"};
  EXPECT_EQ(Only("Tools"), docked);
  log.clear();
  // Dropped on the form's bare area, the chip floats in a TDockForm, and UnDock reports no new
  // site.
  Mouse(WM_LBUTTONDOWN, chip, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, form, 50, 320, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, form, 50, 320);
  EXPECT_NE(dynamic_cast<TDockForm*>(chip->Parent()), nullptr);
  EXPECT_EQ(Only("ToolsUnDock"), Log{"ToolsUnDock Chip to none"});

  log.clear();
  // A plain, non-dock drag of a label raises the drag events rather than the dock events.
  auto* label = Make<TLabel>(form, Bounds(10, 200, 60, 17));
  label->SetName("Label1");
  label->SetCaption("Glisser");
  label->SetDragMode(dmAutomatic);
  Paint();
  Mouse(WM_LBUTTONDOWN, label, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, tools, 60, 70, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, tools, 60, 70);
  const Log dragged = {"ToolsDragOver enter Label1", "ToolsDragOver move Label1", "ToolsDragOver leave Label1",
                       "ToolsDragDrop Label1 60,70"};
  EXPECT_EQ(Only("Tools"), dragged);
  log.clear();
  // As a plain drag with the pointer over itself, the panel is its own drag target. EndDrag(false)
  // cancels, so the target is none.
  tools->SetDragKind(dkDrag);
  PointAt(tools, 10, 10);
  tools->BeginDrag(true);
  tools->EndDrag(false);
  const Log own = {"ToolsStartDrag", "ToolsDragOver enter Tools", "ToolsDragOver leave Tools", "ToolsEndDrag none"};
  EXPECT_EQ(Only("Tools"), own) << "under the pointer it is its own target";
}

// ---- the panel's caption drag, and the bar's dock events -----------------------------

TEST_F(ToolPanelPropertiesTest, ACaptionDragRaisesTheDockEventsOfThePanelAndTheBar) {
  Build();
  // The handlers are set on the first item's panel directly rather than through the form.
  TAdvToolPanel* a = bar->Panels().Items(0)->Panel();
  a->OnStartDock = TStartDockEvent([this](TObject*, TDragDockObject*&) { log.push_back("AStartDock"); });
  a->OnEndDock = TEndDragEvent([this](TObject*, TObject* t, int, int) { log.push_back("AEndDock " + NameOf(t)); });
  bar->OpenTabPanel(0);
  Paint();
  Click(a, a->ClientWidth() - 30, 10);  // the lock button pins it beside the bar
  ASSERT_TRUE(a->Locked());
  EXPECT_EQ(a->DragKind(), dkDock);
  // Presses at 4,10 near the panel's left edge, then moves one pixel so the drag starts, then
  // moves to `to` in form coordinates.
  auto gripDrag = [&](TPoint to) {
    Mouse(WM_MOUSEMOVE, a, 4, 10);
    Mouse(WM_LBUTTONDOWN, a, 4, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, a, 5, 11, MK_LBUTTON);
    form->InjectMouse(WM_MOUSEMOVE, to.X, to.Y, MK_LBUTTON);
  };
  // Escape: it stays, and the drag ends with no target. The drag mode is
  // automatic while the drag runs, manual once it ended.
  log.clear();
  // Escape cancels the drag: the panel stays and EndDock names no target.
  gripDrag({300, 200});
  EXPECT_EQ(a->DragMode(), dmAutomatic);
  form->InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(a->DragMode(), dmManual);
  Mouse(WM_LBUTTONUP, a, 5, 11);
  EXPECT_EQ(log, (Log{"AStartDock", "AEndDock none"}));
  // Dropped away from every bar, it floats.
  log.clear();
  // Released away from any bar, the panel floats, and EndDock names its new host form.
  gripDrag({300, 200});
  form->InjectMouse(WM_LBUTTONUP, 300, 200, 0);
  ASSERT_TRUE(a->Floating());
  TForm* host = a->ParentForm();
  EXPECT_EQ(log, (Log{"AStartDock", "AEndDock " + NameOf(host)}));
  EXPECT_EQ(a->DragMode(), dmManual);
  // Dropped on the bar's strip while the bar refuses it, it floats on.
  auto dropOnBar = [&] {
    host = a->ParentForm();
    host->InjectMouse(WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
    bar->BeginDockDrag(a);
    SetCursorPos(bar->ClientToScreen({10, 50}));
    const TPoint onBar = bar->ClientToForm({10, 50});
    form->InjectMouse(WM_MOUSEMOVE, onBar.X, onBar.Y, MK_LBUTTON);
    form->InjectMouse(WM_LBUTTONUP, onBar.X, onBar.Y, 0);
  };
  log.clear();
  // Refused, the bar logs enter, move and leave but no drop, and the panel ends on a floating
  // form.
  refuse = true;
  dropOnBar();
  EXPECT_TRUE(a->Floating());
  EXPECT_NE(a->ParentForm(), form);
  const Log refused = {"AStartDock", "Bar1DockOver enter Bar1Panel1", "Bar1DockOver move Bar1Panel1",
                       "Bar1DockOver leave Bar1Panel1", "AEndDock " + NameOf(a->ParentForm())};
  EXPECT_EQ(log, refused);
  // Accepted, it docks there, locked.
  log.clear();
  refuse = false;
  dropOnBar();
  // Accepted, the panel is parented on the form beside the bar, not inside the bar, and stays
  // locked.
  EXPECT_FALSE(a->Floating());
  EXPECT_TRUE(a->Locked());
  EXPECT_EQ(a->Parent(), form);
  EXPECT_EQ(a->DragKind(), dkDrag) << "plain dragging again, by hand";
  EXPECT_EQ(a->DragMode(), dmManual);
  const Log docked = {"AStartDock",
                      "Bar1DockOver enter Bar1Panel1",
                      "Bar1DockOver move Bar1Panel1",
                      "Bar1DockOver leave Bar1Panel1",
                      "Bar1DockDrop Bar1Panel1 10,50",
                      "AEndDock Bar1"};
  EXPECT_EQ(log, docked);
}

// The bar is a dock site while AutoDock is on, and takes no other control
// than a tool panel, whatever its OnDockOver says.
TEST_F(ToolPanelPropertiesTest, TheBarTakesOnlyToolPanelsAndOnlyWithAutoDock) {
  // AutoDock is on by default, so the bar starts as a dock site.
  Build();
  EXPECT_TRUE(bar->DockSite());
  auto* chip = Make<TPanel>(form, Bounds(100, 250, 40, 30));
  chip->SetName("Chip");
  chip->SetDragKind(dkDock);
  chip->SetDragMode(dmAutomatic);
  form->SetBounds(0, 0, 440, 360);
  Paint();
  Mouse(WM_LBUTTONDOWN, chip, 5, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, bar, 10, 100, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, bar, 10, 100);
  // The plain TPanel is refused and floats instead.
  EXPECT_NE(dynamic_cast<TDockForm*>(chip->Parent()), nullptr) << "refused: it floats";
  // The " refused" suffix shows the bar had already refused the chip before OnDockOver ran.
  EXPECT_EQ(Only("Bar1DockOver enter"), Log{"Bar1DockOver enter Chip refused"});
  EXPECT_TRUE(Only("Bar1DockDrop").empty());
  // DockSite follows AutoDock both ways.
  bar->SetAutoDock(false);
  EXPECT_FALSE(bar->DockSite());
  bar->SetAutoDock(true);
  EXPECT_TRUE(bar->DockSite());
}

// A click on a tab raises its button's event and opens the panel; the
// bar's PopupMenu opens on a right click, on the strip and on a tab.
TEST_F(ToolPanelPropertiesTest, TabClicksRaiseTheirEventsAndARightClickOpensTheBarsMenu) {
  Build();
  Log tabs;
  // The tab events receive the tab's index and its panel.
  bar->OnTabLeftClick = TTabEvent(
      [&](TObject*, int i, TAdvToolPanel* p) { tabs.push_back("left " + std::to_string(i) + " " + p->Name()); });
  bar->OnTabRightClick = TTabEvent(
      [&](TObject*, int i, TAdvToolPanel* p) { tabs.push_back("right " + std::to_string(i) + " " + p->Name()); });
  Paint();
  // A left click on tab 2 opens that tab's panel and shows no menu.
  Click(bar, 10, bar->TabStart(2) + 5);
  EXPECT_EQ(bar->RollOutPanel(), 2);
  EXPECT_EQ(menu->PopupWindow(), nullptr);
  // One right click on the strip and one on tab 1. Each opens the bar's menu at the click point.
  for (TPoint at : {TPoint{10, bar->Height() - 20}, TPoint{10, bar->TabStart(1) + 5}}) {
    SCOPED_TRACE(at.Y);
    Mouse(WM_RBUTTONDOWN, bar, at.X, at.Y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, bar, at.X, at.Y);
    ASSERT_NE(menu->PopupWindow(), nullptr);
    EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), bar->ClientToScreen(at));
    EXPECT_EQ(menu->PopupComponent(), bar);
    menu->CloseUp();
  }
  // The right click on tab 1 also opened its panel. The strip click raised no tab event, so `tabs`
  // holds only two entries.
  EXPECT_EQ(bar->RollOutPanel(), 1) << "the tab's panel opens";
  EXPECT_EQ(tabs, (Log{"left 2 Bar1Panel3", "right 1 Bar1Panel2"}));
}

}  // namespace
}  // namespace tavrel
