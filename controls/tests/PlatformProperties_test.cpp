// The platform's properties and events that the controls publish: which
// control lists which, a form text setting all of them read and written
// back byte for byte, and what each does on the controls read from it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/AdvCombo.h"
#include "controls/AdvSpin.h"
#include "controls/AdvSpinButton.h"
#include "controls/ToolPanelTab.h"
#include "controls/VrLabel.h"
#include "controls/htmlbtns.h"
#include "controls/tests/controls_test_support.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/actions.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/menus.h"
#include "platform/ui/panel.h"
#include "platform/ui/resources.h"

namespace tavrel {
namespace {

using Log = std::vector<std::string>;

// What each control lists of the platform's properties and events, and
// some it does not list (which it must not carry in form data).
TEST(PlatformProperties, EachControlPublishesWhatItListsAndNoMoreOfThem) {
  // Each entry pairs a control's class info with two name lists; the loop below requires FindProp
  // to find every listed name and no unlisted one, so adding or removing a published property or
  // event changes which list it belongs in.
  struct Case {
    const ClassInfo& ci;
    // unlisted names are platform properties and events the control is checked not to publish,
    // chosen per control, so the same name can sit in one control's listed set and another's
    // unlisted set (Action, BiDiMode, BevelKind).
    std::vector<const char*> listed, unlisted;
  } cases[] = {
      {TVrLabel::Class(),
       {"Align",      "Anchors",        "AutoSize",       "BiDiMode",   "Constraints", "Color",
        "Caption",    "Font",           "DragCursor",     "DragMode",   "DragKind",    "ParentColor",
        "ParentFont", "ParentShowHint", "ParentBiDiMode", "PopupMenu",  "ShowHint",    "Visible",
        "OnClick",    "OnContextPopup", "OnDblClick",     "OnDragDrop", "OnDragOver",  "OnEndDock",
        "OnEndDrag",  "OnMouseDown",    "OnMouseMove",    "OnMouseUp",  "OnStartDock", "OnStartDrag"},
       {"Action", "Ctl3D", "ParentCtl3D", "BevelKind", "OnKeyDown", "OnEnter"}},
      {THTMLCheckBox::Class(),
       {"Action",     "Anchors", "Constraints", "Color",       "DragCursor", "DragKind",  "DragMode",
        "Enabled",    "Font",    "ParentFont",  "ParentColor", "PopupMenu",  "ShowHint",  "TabOrder",
        "TabStop",    "Visible", "OnClick",     "OnDragDrop",  "OnDragOver", "OnEndDrag", "OnKeyDown",
        "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp"},
       {"BiDiMode", "ParentBiDiMode", "Ctl3D", "BevelKind", "OnContextPopup", "OnStartDrag", "OnStartDock", "OnEndDock",
        "OnEnter", "OnExit", "ParentShowHint"}},
      {TAdvComboBox::Class(),
       {"Align",       "CharCase",    "Ctl3D",       "Font",        "ItemIndex",     "ItemHeight", "Items",
        "MaxLength",   "ParentColor", "ParentFont",  "Sorted",      "TabOrder",      "TabStop",    "Text",
        "OnChange",    "OnClick",     "OnDropDown",  "OnDrawItem",  "OnMeasureItem", "OnEnter",    "OnExit",
        "OnKeyDown",   "OnKeyPress",  "OnKeyUp",     "DragCursor",  "DragKind",      "DragMode",   "OnDragDrop",
        "OnDragOver",  "OnEndDrag",   "OnStartDrag", "OnStartDock", "OnEndDock",     "Anchors",    "BiDiMode",
        "Constraints", "BevelEdges",  "BevelInner",  "BevelOuter",  "BevelKind",     "BevelWidth"},
       {"Action", "ParentBiDiMode", "ParentCtl3D", "PopupMenu", "OnContextPopup"}},
      {TAdvSpinEdit::Class(),
       {"Align",      "Anchors",   "Constraints",    "Ctl3D",      "Font",        "ParentColor", "ParentCtl3D",
        "ParentFont", "TabOrder",  "TabStop",        "OnChange",   "OnClick",     "OnDblClick",  "OnEnter",
        "OnExit",     "OnKeyDown", "OnKeyPress",     "OnKeyUp",    "OnMouseDown", "OnMouseMove", "OnMouseUp",
        "DragCursor", "DragKind",  "DragMode",       "OnDragDrop", "OnDragOver",  "OnEndDrag",   "OnStartDrag",
        "Hint",       "ShowHint",  "ParentShowHint", "PopupMenu"},
       {"Action", "BiDiMode", "BevelKind", "OnStartDock", "OnEndDock", "OnContextPopup", "OnDrawItem"}},
      {TAdvSpinButton::Class(),
       {"Align",     "Anchors", "Constraints", "Ctl3D",          "DragCursor", "DragKind",
        "DragMode",  "Enabled", "ParentCtl3D", "ParentShowHint", "PopupMenu",  "ShowHint",
        "TabOrder",  "TabStop", "Visible",     "OnDragDrop",     "OnDragOver", "OnEndDock",
        "OnEndDrag", "OnEnter", "OnExit",      "OnStartDock",    "OnStartDrag"},
       {"Action", "BiDiMode", "BevelKind", "OnContextPopup", "OnKeyDown", "OnKeyUp", "OnKeyPress"}},
      {TAdvToolPanel::Class(),
       {"AllowDocking",
        "AutoLock",
        "Background",
        "BackgroundTransparent",
        "BackGroundPosition",
        "Button3D",
        "HoverButtonColor",
        "HoverButtonColorTo",
        "DownButtonColor",
        "DownButtonColorTo",
        "CaptionButton",
        "Color",
        "ColorTo",
        "GradientDirection",
        "DockDots",
        "CanSize",
        "Caption",
        "CaptionGradientDirection",
        "ImageIndex",
        "FocusCaptionColor",
        "FocusCaptionColorTo",
        "FocusCaptionFontColor",
        "NoFocusCaptionColor",
        "NoFocusCaptionColorTo",
        "NoFocusCaptionFontColor",
        "OpenWidth",
        "CloseHint",
        "LockHint",
        "UnlockHint",
        "Sections",
        "SectionLayout",
        "SectionImages",
        "ShowCaption",
        "ShowCaptionBorder",
        "ShowClose",
        "ShowLock",
        "Style",
        "Version",
        "Align",
        "Alignment",
        "BevelInner",
        "BevelOuter",
        "BevelWidth",
        "BorderStyle",
        "BorderWidth",
        "Cursor",
        "Hint",
        "PopupMenu",
        "Font",
        "ShowHint",
        "OnCaptionBtnClick",
        "OnItemClick",
        "OnNodeExpand",
        "OnNodeCollapse",
        "OnLock",
        "OnUnlock",
        "OnClick",
        "OnDblClick",
        "OnCanResize",
        "OnContextPopup",
        "OnDockDrop",
        "OnDockOver",
        "OnDragDrop",
        "OnDragOver",
        "OnEndDock",
        "OnEndDrag",
        "OnEnter",
        "OnExit",
        "OnGetSiteInfo",
        "OnMouseDown",
        "OnMouseUp",
        "OnMouseMove",
        "OnMouseLeave",
        "OnMouseEnter",
        "OnResize",
        "OnStartDock",
        "OnStartDrag",
        "OnUnDock"},
       {"OnKeyDown", "OnKeyUp", "OnKeyPress", "Action", "BevelKind", "BevelEdges"}},
      {TAdvToolPanelTab::Class(),
       {"AutoDock",
        "AutoOpenCloseSpeed",
        "AutoOpenOnMouseEnter",
        "AutoThemeAdapt",
        "Color",
        "ColorTo",
        "Font",
        "Images",
        "PanelGlyphs",
        "Persist",
        "Position",
        "SlideSpeed",
        "Style",
        "TabBorderColor",
        "TabColor",
        "TabColorTo",
        "TabHoverColor",
        "TabHoverColorTo",
        "TabWidth",
        "TabGlyph",
        "Version",
        "Alignment",
        "ParentFont",
        "PopupMenu",
        "Visible",
        "Hint",
        "Panels",
        "OnTabEnter",
        "OnTabLeave",
        "OnTabLeftClick",
        "OnTabRightClick",
        "OnTabSlideOut",
        "OnTabSlideIn",
        "OnTabSlideOutDone",
        "OnTabSlideInDone",
        "OnTabHide",
        "OnAllowTabHide",
        "OnDockOver",
        "OnDockDrop",
        "OnMouseDown",
        "OnMouseUp",
        "OnMouseMove",
        "OnKeyDown",
        "OnKeyUp",
        "OnKeyPress"},
       {"TextDirection", "BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "BorderStyle", "OnEnter", "OnExit",
        "OnContextPopup", "OnStartDock", "OnEndDock", "OnStartDrag", "OnDragDrop", "OnDragOver", "OnCanResize",
        "OnGetSiteInfo", "OnUnDock", "OnMouseEnter", "OnMouseLeave"}},
      {TToolPanel::Class(), {"Tag", "Caption", "Visible", "ImageIndex", "State", "OpenWidth"}, {"Panel"}},
  };
  // Every case is checked even after a failure, and the trace names the class, so one run reports
  // all missing or extra names across the controls.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ci.name);
    // EXPECT rather than ASSERT, with the name streamed, so each wrong name is reported on its own
    // instead of stopping at the first.
    for (const char* name : c.listed) EXPECT_NE(FindProp(c.ci, name), nullptr) << name;
    for (const char* name : c.unlisted) EXPECT_EQ(FindProp(c.ci, name), nullptr) << name;
  }
}

// Sets every one of those properties and events on the five controls,
// listing everything in the order the writer writes it (floats as the
// extended values form data keeps: the double 0.1 in full).
const char* const kFormText = R"(object fmPlatform: TForm
  Left = 0
  Top = 0
  Width = 440
  Height = 360
  Color = clBtnFace
  ParentColor = False
  Font.Charset = 1
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  ParentFont = False
  Visible = False
  TabOrder = -1
  KeyPreview = False
  object Popup1: TPopupMenu
  end
  object Actions: TActionList
  end
  object Filter: TAction
    ActionList = Actions
    Caption = 'Filtrer'
    Checked = True
    Hint = 'Passe-bas'
    OnExecute = FilterExecute
    OnUpdate = FilterUpdate
  end
  object Site: TPanel
    Left = 8
    Top = 200
    Width = 200
    Height = 100
    Color = clBtnFace
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = True
    TabOrder = 0
  end
  object Label1: TVrLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 25
    Caption = 'Entr'#233'e'
    Color = clBtnFace
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -19
    Font.Name = 'Arial'
    Font.Style = []
    ParentFont = False
    ShowHint = True
    ParentShowHint = False
    Anchors = [akTop, akRight]
    BiDiMode = bdRightToLeft
    ParentBiDiMode = False
    DragCursor = crHandPoint
    DragKind = dkDock
    DragMode = dmAutomatic
    PopupMenu = Popup1
    OnContextPopup = Label1ContextPopup
    OnDragDrop = Label1DragDrop
    OnDragOver = Label1DragOver
    OnEndDock = Label1EndDock
    OnEndDrag = Label1EndDrag
    OnStartDock = Label1StartDock
    OnStartDrag = Label1StartDrag
    Alignment = taLeftJustify
    Style = lsNone
  end
  object Check1: THTMLCheckBox
    Left = 8
    Top = 40
    Width = 98
    Height = 20
    Color = clWindow
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = True
    ShowHint = True
    Action = Filter
    Anchors = [akLeft, akBottom]
    DragCursor = crNo
    DragKind = dkDock
    DragMode = dmAutomatic
    PopupMenu = Popup1
    OnDragDrop = Check1DragDrop
    OnDragOver = Check1DragOver
    OnEndDrag = Check1EndDrag
    TabOrder = 1
    OnKeyDown = Check1KeyDown
    OnKeyUp = Check1KeyUp
    OnKeyPress = Check1KeyPress
    ReturnIsTab = False
    Version = '1.5.4.0'
  end
  object Combo1: TAdvComboBox
    Left = 120
    Top = 8
    Width = 145
    Height = 21
    Color = clWindow
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = True
    Hint = 'Interface d'#39'entr'#233'e audio'
    ShowHint = True
    ParentShowHint = False
    Anchors = [akLeft, akTop, akRight]
    BiDiMode = bdRightToLeft
    DragCursor = crCross
    DragKind = dkDock
    DragMode = dmAutomatic
    OnDragDrop = Combo1DragDrop
    OnDragOver = Combo1DragOver
    OnEndDock = Combo1EndDock
    OnEndDrag = Combo1EndDrag
    OnStartDock = Combo1StartDock
    OnStartDrag = Combo1StartDrag
    TabStop = True
    TabOrder = 2
    OnEnter = Combo1Enter
    OnExit = Combo1Exit
    OnKeyDown = Combo1KeyDown
    OnKeyUp = Combo1KeyUp
    OnKeyPress = Combo1KeyPress
    BevelEdges = [beLeft, beTop, beRight]
    BevelInner = bvSpace
    BevelOuter = bvRaised
    BevelKind = bkFlat
    BevelWidth = 2
    Ctl3D = False
    Style = csOwnerDrawVariable
    ItemHeight = 13
    Items.Strings = (
      'un'
      'deux'
      'trois')
    OnDrawItem = Combo1DrawItem
    OnMeasureItem = Combo1MeasureItem
    DropWidth = 0
    LabelFont.Charset = 1
    LabelFont.Color = clWindowText
    LabelFont.Height = -11
    LabelFont.Name = 'MS Sans Serif'
    LabelFont.Style = []
    Version = '1.3.1.0'
  end
  object Spin1: TAdvSpinEdit
    Left = 120
    Top = 40
    Width = 121
    Height = 22
    Caption = '512'
    Color = clWindow
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = True
    Hint = 'Taille|Taille du bloc'
    ShowHint = True
    ParentShowHint = False
    Cursor = crIBeam
    Anchors = [akRight, akBottom]
    DragCursor = crSizeAll
    DragKind = dkDock
    DragMode = dmAutomatic
    PopupMenu = Popup1
    OnDragDrop = Spin1DragDrop
    OnDragOver = Spin1DragOver
    OnEndDrag = Spin1EndDrag
    OnStartDrag = Spin1StartDrag
    TabStop = True
    TabOrder = 3
    OnEnter = Spin1Enter
    OnExit = Spin1Exit
    OnKeyDown = Spin1KeyDown
    OnKeyUp = Spin1KeyUp
    OnKeyPress = Spin1KeyPress
    Ctl3D = False
    ParentCtl3D = False
    Text = '512'
    Value = 512
    FloatValue = 512.0
    HexValue = 0
    IncrementFloat = 0.1000000000000000055511151231257827021181583404541015625
    IncrementFloatPage = 1.0
    LabelFont.Charset = 1
    LabelFont.Color = clWindowText
    LabelFont.Height = -11
    LabelFont.Name = 'MS Sans Serif'
    LabelFont.Style = []
    Version = '1.4.5.2'
  end
  object SpinButton1: TAdvSpinButton
    Left = 280
    Top = 8
    Width = 15
    Height = 25
    Color = clWindow
    ParentColor = False
    Font.Charset = 1
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = True
    ShowHint = True
    ParentShowHint = False
    Anchors = [akLeft, akRight, akBottom]
    DragCursor = crHandPoint
    DragKind = dkDock
    DragMode = dmAutomatic
    PopupMenu = Popup1
    OnDragDrop = SpinButton1DragDrop
    OnDragOver = SpinButton1DragOver
    OnEndDock = SpinButton1EndDock
    OnEndDrag = SpinButton1EndDrag
    OnStartDock = SpinButton1StartDock
    OnStartDrag = SpinButton1StartDrag
    TabOrder = 4
    OnEnter = SpinButton1Enter
    OnExit = SpinButton1Exit
    Ctl3D = False
    ParentCtl3D = False
)";

// The spin button writes its glyphs, its default ones too.
std::string FormText() {
  // kFormText stops inside SpinButton1's object with no closing lines, so this appends the two
  // glyph properties and then both ends; the result is the full text the byte-for-byte test
  // compares against.
  std::string text = kFormText;
  // Down before Up must match the order the writer emits them, or the written bytes differ from
  // the stored ones.
  for (const char* glyph : {"Down", "Up"}) {
    // The glyphs are the program's own bitmap resources named AdvSpinDown and AdvSpinUp, so the
    // text carries the same default pictures the button holds without being told.
    const TBitmap picture = LoadBitmap(HInstance(), std::string("AdvSpin") + glyph);
    text += std::string("    ") + glyph + "Glyph.Data = {";
    // The bitmap's saved bytes go through test::BitmapRecord and then as hex between the braces,
    // the same shape Picture.Data takes in form text.
    text += test::HexText(test::BitmapRecord(picture.SaveToBytes()));
    text += "}\n";
  }
  // Two spaces close SpinButton1, none closes the form's root object.
  text += "  end\nend\n";
  return text;
}

using test::At;
using test::InkColumns;

// Fixture whose form carries a handler for every event name the form text refers to, each
// appending a line to log, so tests compare the order of events as strings.
class PlatformPropertiesTest : public test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Named as the text's root object, and given its handlers, before any read, so the event
    // references such as Label1DragDrop resolve while the text is read.
    form->SetName("fmPlatform");
    PublishHandlers();
  }
  template <class Sig, class F>
  void Publish(const std::string& name, F f) {
    // Sig must be given explicitly, since a lambda's type cannot say which event signature it
    // stands for; the Method is tied to the form and stored under the name form text uses.
    form->PublishMethod(name, Method<Sig>(std::move(f), form, name));
  }
  // Handlers for every event the form names: each logs its name and what it got.
  void PublishHandlers() {
    // Handlers are published for every event on every control, including pairs the text never
    // assigns (Check1ContextPopup, Label1Enter), so an unexpected assignment would still log
    // rather than fail to resolve.
    for (const char* c : {"Label1", "Check1", "Combo1", "Spin1", "SpinButton1"}) {
      // Copied into a string so each lambda captures its own name by value; the loop variable
      // would not outlive the loop.
      const std::string n = c;
      Publish<void(TObject*, TPoint, bool&)>(n + "ContextPopup", [this, n](TObject*, TPoint p, bool& handled) {
        // At formats the point as in the expectations below: a right click at 10,5 on Label1 logs
        // "Label1ContextPopup 10,5".
        log.push_back(n + "ContextPopup" + At(p.X, p.Y));
        // When a case sets handleContextPopup, the handler reports the event as handled and the
        // menu must not open.
        handled = handleContextPopup;
      });
      Publish<void(TObject*, TObject*, int, int)>(n + "DragDrop", [this, n](TObject*, TObject* s, int x, int y) {
        log.push_back(n + "DragDrop " + test::NameOf(s) + At(x, y));
      });
      Publish<void(TObject*, TObject*, int, int, TDragState, bool&)>(
          n + "DragOver", [this, n](TObject*, TObject* s, int x, int y, TDragState st, bool& accept) {
            // Indexed by the TDragState value, so this order must follow the enum's order for the
            // logged words to be right.
            static const char* const states[] = {"enter", "leave", "move"};
            log.push_back(n + "DragOver " + states[st] + " " + test::NameOf(s) + At(x, y));
            // Every control accepts whatever is dragged over it, which lets the drop on the combo
            // box in the drag case complete.
            accept = true;
          });
      // EndDock and EndDrag share one signature, the second object being the target, logged by
      // name: a dock into the panel logs "Combo1EndDock Site 40,30".
      for (const char* e : {"EndDock", "EndDrag"}) {
        const std::string h = n + e;
        Publish<void(TObject*, TObject*, int, int)>(h, [this, h](TObject*, TObject* t, int x, int y) {
          log.push_back(h + " " + test::NameOf(t) + At(x, y));
        });
      }
      // Only the event's name is logged; the drag object out parameter is left as it came.
      Publish<void(TObject*, TDragDockObject*&)>(n + "StartDock", [this, n](TObject*, TDragDockObject*&) {
        log.push_back(n + "StartDock");
      });
      Publish<void(TObject*, TDragObject*&)>(n + "StartDrag",
                                             [this, n](TObject*, TDragObject*&) { log.push_back(n + "StartDrag"); });
      for (const char* e : {"Enter", "Exit"}) {
        const std::string h = n + e;
        Publish<void(TObject*)>(h, [this, h](TObject*) { log.push_back(h); });
      }
      for (const char* e : {"KeyDown", "KeyUp"}) {
        const std::string h = n + e;
        // Keys log as numbers: Tab 9, Space 32 and the digit 7 as 55.
        Publish<void(TObject*, uint16_t&, TShiftState)>(h, [this, h](TObject*, uint16_t& key, TShiftState) {
          log.push_back(h + " " + std::to_string(key));
        });
      }
      Publish<void(TObject*, char32_t&)>(n + "KeyPress", [this, n](TObject*, char32_t& ch) {
        // The character is logged as its integer code, so a Space press logs "Check1KeyPress 32".
        log.push_back(n + "KeyPress " + std::to_string(static_cast<int>(ch)));
      });
    }
    // The action's OnExecute, reached from the check box through its Action link.
    Publish<void(TObject*)>("FilterExecute", [this](TObject*) { log.push_back("FilterExecute"); });
    // OnUpdate runs with the action as sender, hence the cast; it renames the action only while
    // updateCaption is set, and the linked check box then shows the new caption.
    Publish<void(TObject*)>("FilterUpdate", [this](TObject* a) {
      log.push_back("FilterUpdate");
      if (updateCaption)
        static_cast<TAction*>(a)->SetCaption("Mis "
                                             "\xC3\xA0"
                                             " jour");
    });
    // Heights grow with the index, 14, 18 and 22, so rows stack at tops 0, 14 and 32, the numbers
    // the owner-drawn case expects.
    Publish<void(TWinControl*, int, int&)>("Combo1MeasureItem", [this](TWinControl*, int i, int& h) {
      log.push_back("Combo1MeasureItem " + std::to_string(i));
      h = 14 + 4 * i;
    });
    Publish<void(TWinControl*, int, TRect, TOwnerDrawState)>("Combo1DrawItem", [this](TWinControl* c, int i, TRect r,
                                                                                      TOwnerDrawState st) {
      // Logs index, top and height, and marks with " field" the draw of the edit field so list
      // rows can be told apart from it.
      log.push_back("Combo1DrawItem " + std::to_string(i) + At(r.Top, r.Height()) +
                    (st & odComboBoxEdit ? " field" : ""));
      auto* combo = static_cast<TAdvComboBox*>(c);
      // Row 1 is lime and the others fuchsia, so one pixel inside row 1 proves the handler's
      // painting reached the screen.
      combo->Canvas().Brush().SetColor(i == 1 ? clLime : clFuchsia);
      combo->Canvas().FillRect(r);
    });
  }
  // Log lines that begin with `prefix`.
  Log Only(const std::string& prefix) const {
    Log out;
    for (const std::string& s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  // On a missing or wrongly typed component this records a failure but still returns null, which
  // is why callers then ASSERT all results together.
  template <class T>
  T* Find(const char* name) {
    auto* c = dynamic_cast<T*>(form->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // Shared by every handler and every case; the case loop clears it before each case.
  Log log;
  // Off by default so right clicks open the menu unless a case asks otherwise.
  bool handleContextPopup = false;
  // Off while the text is read, so an update during reading cannot change the action's caption.
  bool updateCaption = false;
};

TEST_F(PlatformPropertiesTest, FormTextReadsAndIsWrittenBackByteForByte) {
  // The text is turned into the binary form data once and kept, so the written form can be
  // compared with exactly these bytes.
  const std::vector<uint8_t> stored = ObjectTextToBinary(FormText());
  ReadRootComponent(*form, stored);
  auto* label = Find<TVrLabel>("Label1");
  auto* check = Find<THTMLCheckBox>("Check1");
  auto* combo = Find<TAdvComboBox>("Combo1");
  auto* spin = Find<TAdvSpinEdit>("Spin1");
  auto* button = Find<TAdvSpinButton>("SpinButton1");
  auto* menu = Find<TPopupMenu>("Popup1");
  auto* action = Find<TAction>("Filter");
  ASSERT_TRUE(label && check && combo && spin && button && menu && action);
  // References to other components are stored by name and resolved during the read, as are the
  // menu and action links below.
  EXPECT_EQ(action->ActionList(), form->FindComponent("Actions"));
  EXPECT_EQ(label->Anchors(), akTop | akRight);
  EXPECT_EQ(label->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(label->DragCursor(), crHandPoint);
  EXPECT_EQ(label->PopupMenu(), menu);
  EXPECT_TRUE(label->OnContextPopup && label->OnStartDrag && label->OnEndDock);
  EXPECT_EQ(check->Action(), action);
  // The text stores no Caption for Check1; the box takes it from the linked action.
  EXPECT_EQ(check->Caption(), "Filtrer") << "from the action, not stored with the box";
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->OnKeyPress && check->OnDragOver);
  EXPECT_EQ(combo->BevelEdges(), beLeft | beTop | beRight);
  EXPECT_EQ(combo->BevelKind(), bkFlat);
  EXPECT_FALSE(combo->Ctl3D());
  EXPECT_EQ(combo->Style(), csOwnerDrawVariable);
  EXPECT_TRUE(combo->OnDrawItem && combo->OnMeasureItem && combo->OnEnter);
  EXPECT_EQ(spin->DragKind(), dkDock);
  EXPECT_FALSE(spin->ParentCtl3D());
  EXPECT_EQ(button->DragMode(), dmAutomatic);
  EXPECT_TRUE(button->OnStartDock && button->OnExit);

  const std::vector<uint8_t> written = WriteRootComponent(*form);
  // Comparing sizes first gives a readable failure before the whole-buffer comparison.
  EXPECT_EQ(written.size(), stored.size());
  EXPECT_TRUE(written == stored);
}

// The cases run in order on the one form read from the text, so later cases depend on what earlier
// ones leave; several restore bounds, hint and BiDi settings for that reason.
TEST_F(PlatformPropertiesTest, EachPropertyHasItsEffectOnTheControlsRead) {
  ReadRootComponent(*form, ObjectTextToBinary(FormText()));
  auto* label = Find<TVrLabel>("Label1");
  auto* check = Find<THTMLCheckBox>("Check1");
  auto* combo = Find<TAdvComboBox>("Combo1");
  auto* spin = Find<TAdvSpinEdit>("Spin1");
  auto* button = Find<TAdvSpinButton>("SpinButton1");
  auto* menu = Find<TPopupMenu>("Popup1");
  auto* action = Find<TAction>("Filter");
  auto* site = Find<TPanel>("Site");
  ASSERT_TRUE(label && check && combo && spin && button && menu && action && site);
  // The panel becomes a dock site here, so the dock case can drop the combo box into it.
  site->SetDockSite(true);
  menu->AddItem("Copier");
  Paint();
  // System colours are resolved to RGB because pixels read from the surface are plain colours.
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace)), shadow = static_cast<TColor>(ColorToRGB(clBtnShadow)),
               frame = static_cast<TColor>(ColorToRGB(clWindowFrame));
  // Press carries MK_RBUTTON and release carries none; the pop-up case expects the menu after the
  // release.
  auto rightClick = [&](TControl* c, int x, int y) {
    Mouse(WM_RBUTTONDOWN, c, x, y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, c, x, y);
  };
  // One turn of the message loop; the action case expects exactly one FilterUpdate after it.
  auto idle = [&] {
    PostMessage(app->Handle(), WM_APP, 0, 0);  // something to do, so the loop does not wait
    app->HandleMessage();
  };
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"anchors on resize",
       [&] {
         // The form grows 40 each way, so each anchor set moves or stretches by 40: Label1 8 to
         // 48, Check1 top 40 to 80, Combo1 width 145 to 185, Spin1 to 160,80, SpinButton1 width 15
         // to 55 and top 8 to 48.
         form->SetBounds(0, 0, 480, 400);
         EXPECT_EQ(label->BoundsRect(), Bounds(48, 8, 100, 25)) << "top and right";
         EXPECT_EQ(check->BoundsRect(), Bounds(8, 80, 98, 20)) << "left and bottom";
         EXPECT_EQ(combo->BoundsRect(), Bounds(120, 8, 185, 21)) << "left, top and right";
         EXPECT_EQ(spin->BoundsRect(), Bounds(160, 80, 121, 22)) << "right and bottom";
         EXPECT_EQ(button->BoundsRect(), Bounds(280, 48, 55, 25)) << "left, right and bottom";
         // Shrinking back restores the original bounds, which later cases use for their
         // coordinates.
         form->SetBounds(0, 0, 440, 360);
         EXPECT_EQ(button->BoundsRect(), Bounds(280, 8, 15, 25));
       }},
      {"pop-up on right release",
       [&] {
         rightClick(label, 10, 5);
         // The handler gets client coordinates, and the menu then opens with its top-left at the
         // click's screen point.
         EXPECT_EQ(log, (Log{"Label1ContextPopup 10,5"}));
         ASSERT_NE(menu->PopupWindow(), nullptr);
         EXPECT_EQ(menu->PopupWindow()->BoundsRect().TopLeft(), label->ClientToScreen({10, 5}));
         EXPECT_EQ(menu->PopupComponent(), label);
         menu->CloseUp();
         // With the event handled the second click opens no menu.
         handleContextPopup = true;
         rightClick(label, 10, 5);
         EXPECT_EQ(menu->PopupWindow(), nullptr) << "handled";
         handleContextPopup = false;
         // These three name Popup1 in the text; Combo1 does not, and neither does the form, so the
         // last click opens nothing.
         for (TControl* c : std::initializer_list<TControl*>{check, spin, button}) {
           SCOPED_TRACE(c->Name());
           rightClick(c, 3, 3);  // on the pair, over its up button: the pair's menu
           ASSERT_NE(menu->PopupWindow(), nullptr);
           EXPECT_EQ(menu->PopupComponent(), c);
           menu->CloseUp();
         }
         rightClick(combo, 20, 5);
         EXPECT_EQ(menu->PopupWindow(), nullptr) << "the combo box has no menu, nor has the form";
       }},
      {"action state and click",
       [&] {
         EXPECT_EQ(check->Caption(), "Filtrer");
         EXPECT_EQ(check->Hint(), "Passe-bas");
         EXPECT_TRUE(check->Checked());
         // Enabled follows the action both ways.
         action->SetEnabled(false);
         EXPECT_FALSE(check->Enabled());
         action->SetEnabled(true);
         check->SetFocus();
         // Space on the focused box logs key down and key press before the action runs, and key up
         // after it.
         test::Type(*form, "{Space}");
         EXPECT_EQ(log, (Log{"Check1KeyDown 32", "Check1KeyPress 32", "FilterExecute", "Check1KeyUp 32"}));
         EXPECT_FALSE(check->Checked()) << "the box toggles itself";
         log.clear();
         // The next idle turn runs OnUpdate, which renames the action and so the box's caption.
         updateCaption = true;
         idle();
         EXPECT_EQ(log, (Log{"FilterUpdate"}));
         EXPECT_EQ(check->Caption(), "Mis "
                                     "\xC3\xA0"
                                     " jour");
       }},
      {"key, enter and exit events",
       [&] {
         // Tab goes through the controls that are tab stops: the combo box, then
         // the spin edit; a key's release goes where the key moved the focus.
         check->SetFocus();
         // From Check1, Tab goes down on Check1 but up on Combo1; 7 logs 55 on Combo1; the second
         // Tab exits Combo1 and releases on Spin1. Focusing the button then the box adds
         // Spin1Exit, SpinButton1Enter and SpinButton1Exit; Check1 logs no Enter, as its text
         // assigns none.
         test::Type(*form, "{Tab}7{Tab}");
         button->SetFocus();
         check->SetFocus();
         const Log keys = {"Check1KeyDown 9",   "Combo1Enter",    "Combo1KeyUp 9",   "Combo1KeyDown 55",
                           "Combo1KeyPress 55", "Combo1KeyUp 55", "Combo1KeyDown 9", "Combo1Exit",
                           "Spin1Enter",        "Spin1KeyUp 9",   "Spin1Exit",       "SpinButton1Enter",
                           "SpinButton1Exit"};
         EXPECT_EQ(log, keys);
       }},
      {"hints",
       [&] {
         // What shows after the pause over each control, each time from
         // somewhere without a hint: its own, the action's, or none.
         auto hintOver = [&](TControl* c) {
           // Moving to the form's far corner, which has no hint, and waiting HintHidePause clears
           // any hint left from the previous call, so each control is judged alone.
           form->InjectMouse(WM_MOUSEMOVE, 430, 350, 0);
           clock->Advance(app->HintHidePause());
           app->ProcessMessages();
           Mouse(WM_MOUSEMOVE, c, 5, 5);
           clock->Advance(app->HintPause());
           app->ProcessMessages();
           return app->HintShowing() ? app->HintText() : std::string("none");
         };
         EXPECT_EQ(hintOver(combo), "Interface d'entr"
                                    "\xC3\xA9"
                                    "e audio");
         // Spin1's hint is 'Taille|Taille du bloc'; only the part before the bar shows.
         EXPECT_EQ(hintOver(spin), "Taille");
         EXPECT_EQ(hintOver(check), "Passe-bas");
         // Label1 has ShowHint on but no Hint and no action, so nothing shows.
         EXPECT_EQ(hintOver(label), "none");
         spin->SetShowHint(false);
         EXPECT_EQ(hintOver(spin), "none");
         spin->SetParentShowHint(true);  // the form's: off
         EXPECT_EQ(hintOver(spin), "none");
         // With the form's ShowHint on, the spin edit's own hint shows again through
         // ParentShowHint.
         form->SetShowHint(true);
         EXPECT_EQ(hintOver(spin), "Taille");
         // Hides the hint and puts the form's and the spin edit's hint settings back for the cases
         // that follow.
         form->InjectMouse(WM_MOUSEMOVE, 430, 350, 0);
         clock->Advance(app->HintHidePause());
         app->ProcessMessages();
         form->SetShowHint(false);
         spin->SetShowHint(true);
       }},
      {"mirrored text",
       [&] {
         const TRect r = label->BoundsRect();
         // InkColumns gives the first and last column inside r whose colour differs from the
         // button face; the label is first measured as read, right to left.
         const auto [rtlFirst, rtlLast] = InkColumns(*form, r, face);
         label->SetBiDiMode(bdLeftToRight);
         Paint();
         const auto [ltrFirst, ltrLast] = InkColumns(*form, r, face);
         ASSERT_GE(rtlFirst, 0);
         ASSERT_GE(ltrFirst, 0);
         EXPECT_LE(ltrFirst, r.Left + 4) << "taLeftJustify read left to right";
         EXPECT_GE(rtlLast, r.Right - 5) << "taLeftJustify read right to left";
         // Equal ink width both ways shows the text is moved, not clipped or changed.
         EXPECT_EQ(rtlLast - rtlFirst, ltrLast - ltrFirst);
         label->SetBiDiMode(bdRightToLeft);
         // BiDiMode from the text also reaches the combo box's alignment.
         EXPECT_TRUE(combo->UseRightToLeftAlignment());
       }},
      {"3-D border and bevel",
       [&] {
         const TRect s = spin->FormRect();
         const int bw = spin->Button()->Width();
         // Ctl3D and ParentCtl3D are both off in the text, so the edit is flat: a one-pixel
         // frame-coloured border and the button at x = 121 - bw - 1, y 2, height 19.
         EXPECT_EQ(spin->ClientOffset(), (TPoint{1, 1})) << "flat";
         EXPECT_EQ(Pixel(s.Left, s.Top), frame);
         EXPECT_EQ(spin->Button()->BoundsRect(), Bounds(121 - bw - 1, 2, bw, 22 - 3)) << "the flat edit's place";
         // Now the form's Ctl3D applies: a two-pixel border, a shadow-coloured corner, and the
         // button at x = 121 - bw - 4, y 0, height 17.
         spin->SetParentCtl3D(true);  // the form's sunken look
         Paint();
         EXPECT_EQ(spin->ClientOffset(), (TPoint{2, 2}));
         EXPECT_EQ(Pixel(s.Left, s.Top), shadow);
         EXPECT_EQ(spin->Button()->BoundsRect(), Bounds(121 - bw - 5 + 1, 0, bw, 22 - 5)) << "the sunken edit's";
         EXPECT_FALSE(button->Ctl3D()) << "its own";
         // Flat raised bevel two wide, a space two wide, then the flat border.
         const TRect c = combo->FormRect();
         // Offset 5 is bevel 2 plus space 2 plus the one-pixel border; the edge rectangle is inset
         // 4 on the left, top and right but not the bottom, which BevelEdges leaves out.
         EXPECT_EQ(combo->ClientOffset(), (TPoint{5, 5}));
         EXPECT_EQ(combo->EdgeRect(), Rect(4, 4, combo->Width() - 4, combo->Height()));
         const TColor diagonal[] = {shadow, shadow, face, face, frame};
         // Down the diagonal from the corner: two bevel pixels, two space pixels, then the border.
         for (int i = 0; i < 5; ++i) EXPECT_EQ(Pixel(c.Left + i, c.Top + i), diagonal[i]) << i;
         EXPECT_EQ(Pixel(c.Left + 20, c.Bottom - 1), frame) << "no bevel at the bottom";
       }},
      {"owner-drawn items measured and drawn",
       [&] {
         combo->SetFocus();
         // F4 drops the list of the focused combo box; the list is then painted so its rows are
         // measured and drawn.
         test::Type(*form, "{F4}");
         ASSERT_TRUE(combo->DroppedDown());
         Paint();
         // Measured once per item, in index order.
         const Log measured = {"Combo1MeasureItem 0", "Combo1MeasureItem 1", "Combo1MeasureItem 2"};
         EXPECT_EQ(Only("Combo1MeasureItem"), measured);
         const Log rows = {"Combo1DrawItem 0 0,14", "Combo1DrawItem 1 14,18", "Combo1DrawItem 2 32,22"};
         Log drawn;
         for (const std::string& s : Only("Combo1DrawItem"))
           if (s.find("field") == std::string::npos) drawn.push_back(s);
         EXPECT_EQ(drawn, rows);
         // Client point 10,20 of the list falls in row 1, which spans 14 to 31, so it must be
         // lime.
         const TPoint second = combo->ListBox()->ClientToForm({10, 20});
         EXPECT_EQ(Pixel(second.X, second.Y), clLime);
         // Exactly one Enter: the focus given before F4, not repeated by the drop-down.
         EXPECT_EQ(Only("Combo1Enter"), Log{"Combo1Enter"});
         test::Type(*form, "{Down}{Enter}");
         Paint();
         // Down then Enter picks item 0, and the last draw is the edit field showing it.
         EXPECT_EQ(combo->ItemIndex(), 0);
         const Log draws = Only("Combo1DrawItem");
         ASSERT_FALSE(draws.empty());
         EXPECT_EQ(draws.back().rfind("Combo1DrawItem 0 ", 0), 0u);
         EXPECT_NE(draws.back().find("field"), std::string::npos) << "the field shows the pick";
       }},
      {"a drag from one control to another",
       [&] {
         // The text sets DragKind to dkDock; switching to dkDrag makes the automatic drag a drag
         // instead of a dock.
         label->SetDragKind(dkDrag);
         Mouse(WM_LBUTTONDOWN, label, 50, 10, MK_LBUTTON);
         Mouse(WM_MOUSEMOVE, label, 60, 10, MK_LBUTTON);
         Mouse(WM_MOUSEMOVE, combo, 30, 5, MK_LBUTTON);
         // The cursor over the combo box is the dragged label's DragCursor.
         EXPECT_EQ(Screen()->Cursor(), crHandPoint);
         Mouse(WM_MOUSEMOVE, combo, 40, 6, MK_LBUTTON);
         Mouse(WM_LBUTTONUP, combo, 40, 6);
         // The label's leave point is in its own coordinates: combo left 120 plus client offset 5
         // plus 30, minus label left 8, gives 147, and 8 + 5 + 5 - 8 gives 10.
         const Log order = {"Label1StartDrag",
                            "Label1DragOver enter Label1 60,10",
                            "Label1DragOver leave Label1 " + std::to_string(combo->Left() + 5 + 30 - label->Left()) +
                                ",10",
                            "Combo1DragOver enter Label1 30,5",
                            "Combo1DragOver move Label1 40,6",
                            "Combo1DragOver move Label1 40,6",
                            "Combo1DragOver leave Label1 40,6",
                            "Combo1DragDrop Label1 40,6",
                            "Label1EndDrag Combo1 40,6"};
         EXPECT_EQ(log, order);
         EXPECT_EQ(Screen()->Cursor(), crDefault);
       }},
      {"a dock and a float",
       [&] {
         // The combo box by its own gesture into the dock site, grabbed at 10,5 ...
         Mouse(WM_LBUTTONDOWN, combo, 10, 5, MK_LBUTTON);
         // Combo1 is dmAutomatic with dkDock, so pressing on it and releasing over the dock site
         // docks it there.
         Mouse(WM_MOUSEMOVE, site, 40, 30, MK_LBUTTON);
         Mouse(WM_LBUTTONUP, site, 40, 30);
         EXPECT_EQ(combo->Parent(), site);
         EXPECT_EQ(log, (Log{"Combo1StartDock", "Combo1EndDock Site 40,30"}));
         // ... the spin button by hand out of every form: it floats.
         log.clear();
         // The grab point is 2,2 on the button, which the float below keeps.
         SetCursorPos(button->ClientToScreen({2, 2}));
         // true starts the drag at once, with no move threshold.
         button->BeginDrag(true);
         // 700,500 lies outside every form, so ending the drag there floats the button.
         form->InjectMouse(WM_MOUSEMOVE, 700, 500, MK_LBUTTON);
         button->EndDrag(true);
         ASSERT_NE(dynamic_cast<TDockForm*>(button->Parent()), nullptr);
         EXPECT_TRUE(button->Parent()->Showing());
         // The floating form's corner is the drop point less the 2,2 grab offset: 698,498.
         EXPECT_EQ(button->Parent()->BoundsRect().TopLeft(), (TPoint{698, 498}));
         EXPECT_EQ(log, (Log{"SpinButton1StartDock", "SpinButton1EndDock TDockForm 2,2"}));
       }},
  };
  // Each case starts with an empty log and ends with a repaint, so the next case reads pixels of
  // the current state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    c.run();
    Paint();
  }
}

}  // namespace
}  // namespace tavrel
