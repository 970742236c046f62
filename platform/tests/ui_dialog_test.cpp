/*
 * Tests modal dialogs and the window layer's standard controls, using a form fixture that injects
 * mouse and key input and reads pixels back. ListDialog is built in code: a list above a bottom
 * panel, with OK and Cancel in that panel's right part. UiDialog shows a main form with one
 * counted button, and that form owns each dialog. Modal tests queue callbacks on the backend
 * before calling ShowModal; the modal loop runs them in order and returns once a button, key or
 * close request sets a result. Other tests check alignment arithmetic, list box keys, mouse and
 * scrolling, button and panel painting, and loading the same controls from form data.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/combobox.h"
#include "platform/ui/module.h"
#include "platform/ui/panel.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using test::Click;
using test::DoubleClick;
using test::FormPixel;
using test::Type;

// A list dialog: the list above a bottom panel whose right part holds OK
// and Cancel.
class ListDialog : public TForm {
 public:
  // The bottom panel takes 41 rows at the bottom, and the list, aligned alClient, fills the 330 by
  // 211 above it. The list has tab order 0, so it holds focus when the dialog opens. Enter then
  // reaches OK through SetDefault, and Escape reaches Cancel through SetCancel.
  explicit ListDialog(TComponent* owner) : TForm(owner) {
    SetCaption("Devices");
    SetClientSize(330, 252);
    SetPosition(TPosition::poOwnerFormCenter);
    Constraints().SetMinWidth(200);
    Constraints().SetMinHeight(160);
    bottom = TComponent::Create<TPanel>(this);
    bottom->SetParent(this);
    bottom->SetHeight(41);
    bottom->SetAlign(alBottom);
    right = TComponent::Create<TPanel>(this);
    right->SetParent(bottom);
    // A width of 185 holds OK at 8 and Cancel at 96, each 75 wide, so the buttons end at 171.
    right->SetWidth(185);
    right->SetAlign(alRight);
    right->SetBevelOuter(bvNone);
    ok = TComponent::Create<TButton>(this);
    ok->SetParent(right);
    ok->SetBounds(8, 8, 75, 25);
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = TComponent::Create<TButton>(this);
    cancel->SetParent(right);
    cancel->SetBounds(96, 8, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    list = TComponent::Create<TListBox>(this);
    list->SetParent(this);
    list->SetAlign(alClient);
    list->SetItemHeight(13);
    list->SetTabOrder(0);
    // A double click ends the modal loop with mrOk. The double-click case shows the gesture also
    // selects the item under the pointer: one OnClick, index 3.
    list->OnDblClick = TNotifyEvent([this](TObject*) { SetModalResult(mrOk); });
    for (const char* s : {"None", "Default", "hw:0,0", "hw:1,0", "pulse"}) list->Items().Add(s);
    // Selecting from code starts every dialog on None. The modal cases rely on index 0 meaning
    // that no input moved the selection.
    list->SetItemIndex(0);
  }
  TPanel* bottom;
  TPanel* right;
  TButton* ok;
  TButton* cancel;
  TListBox* list;
};

class UiDialog : public test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    form->SetBounds(100, 100, 400, 300);
    // The button sits at 10,10 and is 75 by 25, so the form point 20,20 used by later clicks falls
    // on it.
    mainButton = Make<TButton>(form, Bounds(10, 10, 75, 25));
    mainButton->OnClick = TNotifyEvent([this](TObject*) { ++mainClicks; });
    Show();
  }
  // The main form owns the dialog, and poOwnerFormCenter centres the dialog on that owner.
  ListDialog* NewDialog() { return TComponent::Create<ListDialog>(form); }
  // The form point inside a control.
  static TPoint At(TControl* c, int x = 10, int y = 6) { return c->ClientToForm({x, y}); }

  TButton* mainButton = nullptr;
  int mainClicks = 0;
};

TEST_F(UiDialog, PanelsAndListLayOutByAlignment) {
  ListDialog* d = NewDialog();
  EXPECT_EQ(d->ClientWidth(), 330);
  // The bottom panel's top is 252 minus its height of 41, which gives 211.
  EXPECT_EQ(d->bottom->BoundsRect(), Bounds(0, 211, 330, 41));
  // The right panel keeps its width of 185 but sits one pixel in from the bottom panel's right and
  // top edges. So its left is 330 - 1 - 185 = 144 and its height is 41 - 2 = 39.
  EXPECT_EQ(d->right->BoundsRect(), Bounds(330 - 1 - 185, 1, 185, 39)) << "inside the outer bevel";
  EXPECT_EQ(d->list->BoundsRect(), Rect(0, 0, 330, 211));
  // The edge takes two pixels on each side: 330 - 4 = 326 and 211 - 4 = 207.
  EXPECT_EQ(d->list->ClientRect(), Rect(0, 0, 326, 207)) << "a sunken edge round the list";
  // The constraints raise the requested 100 by 100 to the minimum of 200 by 160.
  d->SetBounds(0, 0, 100, 100);
  EXPECT_EQ(d->Width(), 200) << "minimum width";
  EXPECT_EQ(d->Height(), 160);
  d->bottom->SetBorderWidth(3);
  d->bottom->SetBevelInner(bvLowered);
  // The right panel moves down by the border width plus the outer and inner bevels, each one pixel
  // at the default bevel width: 3 + 1 + 1 = 5.
  EXPECT_EQ(d->right->Top(), 3 + 1 + 1);
}

TEST_F(UiDialog, ShowModalReturnsTheResultOfTheInput) {
  struct Case {
    const char* name;
    std::function<void(ListDialog&)> input;
    TModalResult want;
    int selected;  // the list's item afterwards
  };
  // Each case gives its input and the result ShowModal must return. selected is nonzero only when
  // the input moved the selection, and that move must raise OnClick exactly once.
  const std::vector<Case> cases = {
      {"click OK", [](ListDialog& d) { Click(d, At(d.ok).X, At(d.ok).Y); }, mrOk, 0},
      {"click Cancel", [](ListDialog& d) { Click(d, At(d.cancel).X, At(d.cancel).Y); }, mrCancel, 0},
      {"Escape", [](ListDialog& d) { Type(d, "{Esc}"); }, mrCancel, 0},
      {"Enter reaches the default button", [](ListDialog& d) { Type(d, "{Down}{Enter}"); }, mrOk, 1},
      {"double click on an item",
       [](ListDialog& d) {
         // This is item 3's rectangle in list client coordinates; the offset of 5,4 lands the
         // pointer inside it.
         const TRect r = d.list->ItemRect(3);
         const TPoint p = d.list->ClientToForm({r.Left + 5, r.Top + 4});
         DoubleClick(d, p.X, p.Y);
       },
       mrOk, 3},
      {"Enter on the focused Cancel button", [](ListDialog& d) { Type(d, "{Tab}{Tab}{Enter}"); }, mrCancel, 0},
      {"Space on the focused OK button", [](ListDialog& d) { Type(d, "{Tab}{Space}"); }, mrOk, 0},
      {"the accelerator", [](ListDialog& d) { d.InjectChar(U'o', ssAlt); }, mrOk, 0},
      {"closing the window", [](ListDialog& d) { d.InjectCloseRequest(); }, mrCancel, 0},
  };
  // Each case gets a new dialog, so focus and selection from one case do not carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListDialog* d = NewDialog();
    int listClicks = 0;
    d->list->OnClick = TNotifyEvent([&](TObject*) { ++listClicks; });
    // Queued callbacks run in order from inside the modal loop. The first one therefore sees the
    // dialog already showing and modal, and the second delivers the case's input.
    backend->QueueInput([&] { EXPECT_TRUE(d->Showing() && d->Modal()); });
    backend->QueueInput([&] { c.input(*d); });
    EXPECT_EQ(d->ShowModal(), c.want);
    EXPECT_FALSE(d->Showing());
    EXPECT_FALSE(d->Modal());
    EXPECT_EQ(d->list->ItemIndex(), c.selected);
    // The selection set in the constructor raised no OnClick; only user input raises it.
    EXPECT_EQ(listClicks, c.selected == 0 ? 0 : 1);
    // Every queued callback must have been used before the modal loop returned.
    EXPECT_FALSE(backend->InputPending());
    d->Destroy();
  }
}

TEST_F(UiDialog, OtherFormsTakeNoInputWhileModalAndTheFocusComesBack) {
  mainButton->SetFocus();
  ListDialog* d = NewDialog();
  // The point 20,20 is on mainButton. Neither this click nor the Space typed at the main form
  // during the modal run may raise its OnClick.
  backend->QueueInput([&] { Click(*form, 20, 20); });
  backend->QueueInput([&] { Type(*form, "{Space}"); });
  backend->QueueInput([&] { EXPECT_TRUE(d->list->Focused()) << "the first control in tab order"; });
  backend->QueueInput([&] { Type(*d, "{Esc}"); });
  EXPECT_EQ(d->ShowModal(), mrCancel);
  EXPECT_EQ(mainClicks, 0);
  // After the modal run the owner is active again, and the control that had focus before ShowModal
  // has it back.
  EXPECT_TRUE(form->Active());
  EXPECT_TRUE(mainButton->Focused());
  Click(*form, 20, 20);
  EXPECT_EQ(mainClicks, 1) << "input again once the dialog is gone";
}

TEST_F(UiDialog, DialogIsCentredOnItsOwnerAndClosingMayBeRefused) {
  ListDialog* d = NewDialog();
  int asked = 0;
  // The handler refuses the first request (asked becomes 1, which is not above 1) and allows every
  // later one. So Escape leaves the dialog open and the OK click closes it.
  d->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& can) { can = ++asked > 1; });
  backend->QueueInput([&] { Type(*d, "{Esc}"); });
  backend->QueueInput([&] { EXPECT_TRUE(d->Showing()) << "the first close was refused"; });
  backend->QueueInput([&] { Click(*d, At(d->ok).X, At(d->ok).Y); });
  EXPECT_EQ(d->ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  // The dialog is centred on the owner's bounds 100,100,400,300: 100 + 70/2 = 135 across and 100 +
  // 48/2 = 124 down.
  EXPECT_EQ(d->Left(), 100 + (400 - 330) / 2);
  EXPECT_EQ(d->Top(), 100 + (300 - 252) / 2);
  // Without an owner form: the main form; with none at all, the screen.
  auto* loose = TComponent::Create<ListDialog>(app.get());
  // The application owns this dialog, so no form lies under it. poScreenCenter centres it on the
  // 1024-wide screen: (1024 - 330) / 2 = 347.
  loose->SetPosition(TPosition::poScreenCenter);
  backend->QueueInput([&] { Type(*loose, "{Esc}"); });
  loose->ShowModal();
  EXPECT_EQ(loose->Left(), (1024 - 330) / 2);
  // ShowModal on a showing form is refused.
  d->Show();
  // d was closed by its modal run, and Show makes it showing again; ShowModal on a showing form
  // throws Exception.
  EXPECT_THROW(d->ShowModal(), Exception);
}

TEST_F(UiDialog, ListBoxKeysAndMouseChooseWithOneClickEach) {
  // A height of 4 * 13 + 4 gives four 13-pixel rows inside two-pixel edges. That is fewer rows
  // than the 10 items, so the scroll bar shows.
  auto* list = Make<TListBox>(form, Bounds(100, 10, 120, 4 * 13 + 4));
  for (int i = 0; i < 10; ++i) list->Items().Add("item " + std::to_string(i));
  std::vector<int> clicks;
  list->OnClick = TNotifyEvent([&](TObject*) { clicks.push_back(list->ItemIndex()); });
  list->SetItemIndex(2);
  EXPECT_TRUE(clicks.empty()) << "from code: no OnClick";
  list->SetFocus();
  EXPECT_EQ(list->VisibleRows(), 4);
  ASSERT_TRUE(list->ScrollBarVisible());
  // Starting at 2, Down, Down, Up give 3, 4, 3. End gives 9 and Home gives 0. Each PgDn moves
  // three, to 3 and then 6. Typing i moves on to 7, since every caption starts with it. Four Ups
  // end on 3. Each move raises one OnClick.
  Type(*form, "{Down}{Down}{Up}{End}{Home}{PgDn}{PgDn}i{Up}{Up}{Up}{Up}");
  EXPECT_EQ(clicks, (std::vector<int>{3, 4, 3, 9, 0, 3, 6, 7, 6, 5, 4, 3}));
  EXPECT_EQ(list->TopIndex(), 3) << "the selection kept in view";
  clicks.clear();
  const TRect r = list->ItemRect(5);
  const TPoint p = list->ClientToForm({r.Left + 5, r.Top + 4});
  Click(*form, p.X, p.Y);
  EXPECT_EQ(clicks, std::vector<int>{5});
  Click(*form, p.X, p.Y);
  EXPECT_EQ(clicks.size(), 1u) << "the same item again";
  const TPoint wheel = list->ClientToForm({10, 10});
  // One notch down moves the top from 3 to 6, which is also the largest top for ten items in four
  // rows. The selection stays on 5.
  form->InjectWheel(wheel.X, wheel.Y, -WHEEL_DELTA, 0);
  EXPECT_EQ(list->TopIndex(), 6);
  EXPECT_EQ(list->ItemIndex(), 5);
  const TRect down = list->ScrollBar().DownRect();
  const TPoint arrow = list->ClientToForm({down.Left + 4, down.Top + 4});
  DoubleClick(*form, arrow.X, arrow.Y);
  EXPECT_EQ(list->TopIndex(), 6) << "already at the end";
  // Two notches up bring the top from 6 back to 0.
  form->InjectWheel(wheel.X, wheel.Y, 2 * WHEEL_DELTA, 0);
  EXPECT_EQ(list->TopIndex(), 0);
  // Each click on the down arrow scrolls one row, so two clicks take the top from 0 to 2.
  // Scrolling raises no OnClick.
  Click(*form, arrow.X, arrow.Y);
  Click(*form, arrow.X, arrow.Y);
  EXPECT_EQ(list->TopIndex(), 2);
  EXPECT_EQ(clicks.size(), 1u);
  // Item 1 lies above the selection at 5, so deleting it shifts the selection to 4. Deleting item
  // 4 then removes the selected item itself, which leaves -1.
  list->Items().Delete(1);
  EXPECT_EQ(list->ItemIndex(), 4) << "follows its item";
  list->Items().Delete(4);
  EXPECT_EQ(list->ItemIndex(), -1);

  // Its scroll bar: black arrows and a thumb (its white inner edge in the
  // track) while the list is enabled; disabled, grey arrows and no thumb.
  const TVertScrollBar& bar = list->ScrollBar();
  // Counts the pixels of one colour in a rectangle given in list client coordinates. Each point is
  // mapped to the form and read from the form's surface.
  auto count = [&](const TRect& r, TColor colour) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const TPoint f = list->ClientToForm({x, y});
        n += FormPixel(*form, f.X, f.Y) == colour;
      }
    return n;
  };
  // The track is the bar's column between the bottom of the up arrow and the top of the down
  // arrow.
  const TRect track = Rect(bar.Bounds().Left, bar.UpRect().Bottom, bar.Bounds().Right, bar.DownRect().Top);
  const TColor text = static_cast<TColor>(ColorToRGB(clBtnText)), white = RGB(255, 255, 255);
  // Enabling again after disabling checks that the arrows and thumb are painted back. Pump lets
  // the repaint happen before the pixels are read.
  for (bool enabled : {true, false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    list->SetEnabled(enabled);
    Pump();
    EXPECT_EQ(count(bar.UpRect(), text) > 0, enabled);
    EXPECT_EQ(count(bar.DownRect(), text) > 0, enabled);
    EXPECT_EQ(count(track, white) > 0, enabled);
  }
}

TEST_F(UiDialog, ButtonLooksAndClicks) {
  auto* other = Make<TButton>(form, Bounds(100, 10, 75, 25));
  mainButton->SetDefault(true);
  Pump();
  const TPoint o = mainButton->FormRect().TopLeft();
  const TPoint p = other->FormRect().TopLeft();
  // Only the default button has a black frame at its top-left corner.
  EXPECT_EQ(FormPixel(*form, o.X, o.Y), clBlack) << "the default button's frame";
  EXPECT_NE(FormPixel(*form, p.X, p.Y), clBlack);
  other->SetFocus();
  Pump();
  EXPECT_EQ(FormPixel(*form, p.X, p.Y), clBlack) << "the focused button takes the default look";
  EXPECT_NE(FormPixel(*form, o.X, o.Y), clBlack);
  // Pressed while the mouse holds it over the button; released outside: no click.
  const TPoint in = At(mainButton);
  // Pressing shows the button down. Moving to 300,200 with the button held, off the button, lifts
  // it, and releasing there raises no OnClick.
  form->InjectMouse(WM_LBUTTONDOWN, in.X, in.Y, MK_LBUTTON);
  EXPECT_TRUE(mainButton->Pressed());
  form->InjectMouse(WM_MOUSEMOVE, 300, 200, MK_LBUTTON);
  EXPECT_FALSE(mainButton->Pressed());
  form->InjectMouse(WM_LBUTTONUP, 300, 200, 0);
  EXPECT_EQ(mainClicks, 0);
  Click(*form, in.X, in.Y);
  EXPECT_EQ(mainClicks, 1);
  // Enter typed at the form must not click the disabled button, so the count stays 1.
  mainButton->SetEnabled(false);
  Type(*form, "{Enter}");
  EXPECT_EQ(mainClicks, 1) << "a disabled default button";
}

TEST_F(UiDialog, PanelBevelsAndCaption) {
  auto* panel = Make<TPanel>(form, Bounds(100, 100, 60, 30));
  Pump();
  const TColor light = static_cast<TColor>(ColorToRGB(clBtnHighlight));
  const TColor dark = static_cast<TColor>(ColorToRGB(clBtnShadow));
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
  // The default is a raised bevel of width 1. Highlight is on the top-left pixel and shadow on the
  // bottom-right one at 100 + 60 - 1, 100 + 30 - 1, with button face just inside.
  EXPECT_EQ(FormPixel(*form, 100, 100), light);
  EXPECT_EQ(FormPixel(*form, 159, 129), dark);
  EXPECT_EQ(FormPixel(*form, 101, 101), face);
  panel->SetBevelOuter(bvLowered);
  panel->SetBevelInner(bvRaised);
  panel->SetBevelWidth(2);
  Pump();
  // At width 2 the lowered outer bevel covers pixels 100 and 101, with shadow at the top-left. The
  // raised inner bevel starts at 102 with highlight. Its bottom-right shadow reaches 157,127, two
  // in from 159,129.
  EXPECT_EQ(FormPixel(*form, 101, 101), dark);
  EXPECT_EQ(FormPixel(*form, 102, 102), light);
  EXPECT_EQ(FormPixel(*form, 157, 127), dark);
  panel->SetCaption("Panel");
  Pump();
  bool ink = false;
  // Scans the area inside both bevels, 104 to 155 across and 104 to 125 down, for any black
  // caption pixel.
  for (int x = 104; x < 156; ++x)
    for (int y = 104; y < 126; ++y) ink = ink || FormPixel(*form, x, y) == clBlack;
  EXPECT_TRUE(ink);
}

// The window layer's own controls read their published properties from form
// data: enumerations, dotted paths, string lists, an index read before its
// items, and alignment done once the form is loaded.
TEST_F(UiDialog, TheControlsLoadFromFormData) {
  ModuleRun classes(UiModuleSteps());
  auto* d = TComponent::Create<TForm>(app.get());
  // The object text is converted to binary and read into d. d takes the root's properties and
  // becomes the owner that FindComponent searches for the named children.
  ReadRootComponent(*d, ObjectTextToBinary(R"(
object Chooser: TForm
  ClientWidth = 280
  ClientHeight = 200
  Position = poScreenCenter
  Constraints.MinHeight = 120
  object Tools: TPanel
    Height = 33
    Align = alTop
    BevelOuter = bvLowered
    object Actions: TPanel
      Width = 90
      Align = alLeft
      BevelOuter = bvNone
      object Go: TButton
        Left = 4
        Top = 4
        Width = 40
        Height = 23
        Caption = 'Go'
        Default = True
        ModalResult = 6
      end
      object Stop: TButton
        Left = 46
        Top = 4
        Width = 40
        Height = 23
        Caption = 'Stop'
        Cancel = True
        ModalResult = 7
      end
    end
  end
  object Choices: TListBox
    Align = alClient
    ItemHeight = 16
    Items.Strings = (
      'one'
      'two'
      'three')
  end
  object Sizes: TComboBox
    Style = csDropDownList
    ItemIndex = 2
    Items.Strings = (
      'small'
      'medium'
      'large')
  end
end)"));
  auto* tools = dynamic_cast<TPanel*>(d->FindComponent("Tools"));
  auto* actions = dynamic_cast<TPanel*>(d->FindComponent("Actions"));
  auto* go = dynamic_cast<TButton*>(d->FindComponent("Go"));
  auto* stop = dynamic_cast<TButton*>(d->FindComponent("Stop"));
  auto* choices = dynamic_cast<TListBox*>(d->FindComponent("Choices"));
  auto* sizes = dynamic_cast<TComboBox*>(d->FindComponent("Sizes"));
  ASSERT_TRUE(tools && actions && go && stop && choices && sizes);
  EXPECT_EQ(d->ClientWidth(), 280);
  EXPECT_EQ(d->Position(), TPosition::poScreenCenter);
  EXPECT_EQ(d->Constraints().MinHeight(), 120);
  EXPECT_EQ(tools->BevelOuter(), bvLowered);
  EXPECT_EQ(tools->BoundsRect(), Rect(0, 0, 280, 33));
  EXPECT_EQ(actions->BevelOuter(), bvNone);
  // Actions is aligned left inside the one-pixel outer bevel of Tools, so its height is 33 - 2 =
  // 31.
  EXPECT_EQ(actions->BoundsRect(), Bounds(1, 1, 90, 31)) << "inside the outer bevel";
  EXPECT_TRUE(go->Default());
  // The ModalResult values 6 and 7 in the text read back as mrYes and mrNo.
  EXPECT_EQ(go->ModalResult(), mrYes);
  EXPECT_TRUE(stop->Cancel());
  EXPECT_EQ(stop->ModalResult(), mrNo);
  EXPECT_EQ(choices->ItemHeight(), 16);
  EXPECT_EQ(choices->Items().Count(), 3);
  EXPECT_EQ(choices->Items()[2], "three");
  // Choices fills the client area below the 33-row Tools panel.
  EXPECT_EQ(choices->BoundsRect(), Rect(0, 33, 280, 200));
  EXPECT_EQ(sizes->Style(), csDropDownList);
  EXPECT_EQ(sizes->ItemIndex(), 2) << "the index read before its items";
  EXPECT_EQ(sizes->Text(), "large");
  // Enter reaches Go, the default button, and Escape reaches Stop, the cancel button. Both modal
  // runs use the same loaded form.
  backend->QueueInput([&] { Type(*d, "{Enter}"); });
  EXPECT_EQ(d->ShowModal(), mrYes);
  backend->QueueInput([&] { Type(*d, "{Esc}"); });
  EXPECT_EQ(d->ShowModal(), mrNo);
}

}  // namespace
}  // namespace tavrel
