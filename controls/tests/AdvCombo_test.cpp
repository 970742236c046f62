/*
 * Tests the advanced combo box through the main window's sample-rate list. It covers the defaults
 * and the button-width limits, which paint path each look takes and the border drawing it records,
 * the flat look's geometry and pixels, themed button states, hover, and the focus colour. It also
 * covers selection with its change and drop-up events, the hint, a pixel match with a native combo
 * box, and label placement. RateList builds that list in code and counts OnChange calls in
 * `changes`. Kinds turns recorded drawing operations into one letter each, so whole sequences
 * compare as strings.
 */
#include "controls/AdvCombo.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/tests/controls_test_support.h"
#include "controls/tests/theme_test_support.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/edges.h"
#include "platform/ui/theme.h"

namespace tavrel {
namespace {

using test::kLightBlue;

class ComboTest : public test::ControlsTest {
 protected:
  // One of the main window's four lists: the sample rates.
  TAdvComboBox* RateList(TForm* on) {
    auto* c = TComponent::Create<TAdvComboBox>(on);
    c->SetParent(on);
    c->SetBounds(8, 128, 153, 21);
    c->SetStyle(csDropDownList);
    c->SetColor(kLightBlue);
    c->SetHint("Interface d'entrée audio");
    c->SetShowHint(true);
    // The order of the items matters to the tests: index 4 is "44100" and index 5 is "48000".
    for (const char* rate : {"8000", "11025", "22050", "32000", "44100", "48000", "96000", "192000"})
      c->Items().Add(rate);
    // Each change event raises the fixture's counter, and the event tests compare that counter
    // with the number of changes the user made.
    c->OnChange = TNotifyEvent([this](TObject*) { ++changes; });
    return c;
  }
  // The letters of a drawing: f fill, F frame, E edge, C frame control,
  // T themed background, L line, x excluded from the clip.
  static std::string Kinds(const TComboDrawOps& ops) {
    std::string s;
    // The op kind is used as an index into the letter string, so the letters must stay in the
    // order of the kind values.
    for (const TComboDrawOp& op : ops) s += "fFECTLx"[op.kind];
    return s;
  }
  int changes = 0;
  // The recording theme that themed tests hand to ThemeScope; each theme call it receives is kept
  // as text in `calls`.
  std::shared_ptr<test::RecordingTheme> theme = std::make_shared<test::RecordingTheme>();
};

TEST_F(ComboTest, CreatedWithItsDefaults) {
  TAdvComboBox* c = RateList(form);
  EXPECT_EQ(c->Version(), "1.3.1.0");
  c->SetVersion("2.0.0.0");
  EXPECT_EQ(c->Version(), "1.3.1.0");
  EXPECT_EQ(c->ButtonWidth(), 19) << "the scroll bar's 17 pixels and 2";
  EXPECT_FALSE(c->Flat());
  EXPECT_TRUE(c->DisabledBorder());
  EXPECT_EQ(c->FocusColor(), clNone);
  EXPECT_EQ(c->FocusBorderColor(), clNone);
  EXPECT_EQ(c->DropWidth(), 0);
  EXPECT_EQ(c->ComboLabel(), nullptr);
  // Widths of 13, 33, 0 and -1 are refused and the width stays at 19, while 14 and 32, the ends of
  // the accepted range, are taken.
  for (int w : {13, 33, 0, -1}) {
    c->SetButtonWidth(w);
    EXPECT_EQ(c->ButtonWidth(), 19) << w;
  }
  for (int w : {14, 32}) {
    c->SetButtonWidth(w);
    EXPECT_EQ(c->ButtonWidth(), w);
  }
}

TEST_F(ComboTest, PaintPathAndFrameCalls) {
  // Each row sets the look, paints, then focuses and enables as asked. It checks whether the theme
  // is in use, whether the control draws its own paint, and the letters of its border drawing.
  // Every flat row draws, a focus border colour draws only while focused, and a disabled themed
  // control draws a lone frame only when DisabledBorder is off.
  struct Case {
    const char* name;
    bool flat;
    TColor focusBorderColor;
    bool focused, enabled, theme, disabledBorder, focusBorder;
    bool drawn;
    std::string borders;
  } cases[] = {
      {"the main window's lists", false, clNone, false, true, false, true, false, false, ""},
      {"focused, native", false, clNone, true, true, false, true, false, false, ""},
      {"disabled, native", false, clNone, false, false, false, true, false, false, ""},
      {"flat", true, clNone, false, true, false, true, false, true, "FFFLxfx"},
      {"flat, focused: the button's edge", true, clNone, true, true, false, true, false, true, "FFFLxEx"},
      {"flat, focus border", true, clNone, true, true, false, true, true, true, "EFFLxEx"},
      {"flat, themed: the theme draws the button", true, clNone, false, true, true, true, false, true, "FFFL"},
      {"focus border colour, unfocused", false, clRed, false, true, false, true, false, false, ""},
      {"focus border colour, focused", false, clRed, true, true, false, true, false, true, "FxEx"},
      {"disabled, themed, no disabled border", false, clNone, false, false, true, false, false, true, "F"},
      {"disabled, themed, disabled border", false, clNone, false, false, true, true, false, false, ""},
      {"disabled, unthemed, no disabled border", false, clNone, false, false, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    std::optional<test::ThemeScope> themed;
    // The optional scope lives for one pass of the loop only, so only themed rows run with the
    // theme.
    if (c.theme) themed.emplace(ACXPVS(), theme);
    TAdvComboBox* combo = RateList(form);
    combo->SetFlat(c.flat);
    combo->SetFocusBorderColor(c.focusBorderColor);
    combo->SetDisabledBorder(c.disabledBorder);
    combo->SetFocusBorder(c.focusBorder);
    Paint();
    if (c.focused) combo->SetFocus();
    combo->SetEnabled(c.enabled);
    EXPECT_EQ(combo->ThemeInUse(), c.theme) << c.name;
    EXPECT_EQ(combo->DrawnPaint(), c.drawn) << c.name;
    // The borders are drawn by the drawn paint (and its frame) only.
    EXPECT_EQ(combo->DrawnPaint() ? Kinds(combo->BorderOps()) : "", c.borders) << c.name;
    // Destroying the control each pass keeps just one combo box at these bounds on the form for
    // the next row.
    combo->Destroy();
  }
}

TEST_F(ComboTest, DrawnLookGeometry) {
  TAdvComboBox* c = RateList(form);
  c->SetFlat(true);
  const int w = 153, h = 21;
  const TColor face = clBtnFace;
  EXPECT_EQ(c->Color(), form->Color()) << "a flat combo box takes its parent's colour";
  // With w = 153 and a button of 19, the background ops are three. The whole control is filled in
  // the parent's colour. The scroll frame control goes from 153 - 19 + 3 = 137 to one pixel inside
  // the right, top and bottom edges. Finally the strip from 130 to 155 is excluded from the clip.
  EXPECT_EQ(c->BackgroundOps(),
            (TComboDrawOps{{TComboDrawOp::Fill, Rect(0, 0, w, h), form->Color()},
                           {TComboDrawOp::FrameControl, Rect(w - 19 + 3, 1, w - 1, h - 1), clNone, DFC_SCROLL, 0x4005},
                           {TComboDrawOp::ExcludeClip, Rect(w - 19 - 4, 0, w + 2, h)}}));
  // Two frames in the parent's colour come first, the outer one whole and the inner one
  // (1,1)-(133,20) stopping at the button. A frame in the control's colour (2,2)-(132,19) follows.
  // Then come a black line on row 20 ending at 153 - 2 - 19 - 1 = 131, the button's interior
  // (138,4)-(149,17) excluded, and the strip (134,3)-(150,18) filled in button face.
  const TComboDrawOps borders = c->BorderOps();
  ASSERT_EQ(borders.size(), 7u);
  EXPECT_EQ(borders[0], (TComboDrawOp{TComboDrawOp::Frame, Rect(0, 0, w, h), form->Color()}));
  EXPECT_EQ(borders[1], (TComboDrawOp{TComboDrawOp::Frame, Rect(1, 1, w - 1 - 19, h - 1), form->Color()}));
  EXPECT_EQ(borders[2], (TComboDrawOp{TComboDrawOp::Frame, Rect(2, 2, w - 2 - 19, h - 2), c->Color()}));
  EXPECT_EQ(borders[3], (TComboDrawOp{TComboDrawOp::Line, Rect(0, h - 1, w - 2 - 19 - 1, h), clBlack}));
  EXPECT_EQ(borders[4], (TComboDrawOp{TComboDrawOp::ExcludeClip, Rect(w - 19 + 4, 4, w - 4, h - 4)}));
  EXPECT_EQ(borders[5], (TComboDrawOp{TComboDrawOp::Fill, Rect(w - 19, 3, w - 3, h - 3), face}));
  c->SetEnabled(false);
  // Disabling changes only the state of the frame control; its rectangle stays the same.
  EXPECT_EQ(c->BackgroundOps()[1].b, 0x0105u) << "an inactive button when disabled";

  // What the calls draw, on the form: the frame in the parent's colour,
  // the line along the bottom row, the flat button.
  c->SetEnabled(true);
  c->SetColor(kLightBlue);
  Paint();
  const TPoint o = {8, 128};
  // ColorToRGB turns the form's colour, which may be a system colour, into the value the surface
  // holds.
  const TColor parent = static_cast<TColor>(ColorToRGB(form->Color()));
  EXPECT_EQ(Pixel(o.X, o.Y), parent);
  EXPECT_EQ(Pixel(o.X + 1, o.Y + 1), parent);
  EXPECT_EQ(Pixel(o.X + 2, o.Y + 2), kLightBlue);
  EXPECT_EQ(Pixel(o.X + 50, o.Y + 10), kLightBlue);
  EXPECT_EQ(Pixel(o.X, o.Y + h - 1), clBlack);
  // The Line rectangle's right edge is exclusive, so the bottom line covers x = 0 to 130 from the
  // control's left: 130 is black and 131 is not.
  EXPECT_EQ(Pixel(o.X + w - 2 - 19 - 2, o.Y + h - 1), clBlack);
  EXPECT_NE(Pixel(o.X + w - 2 - 19 - 1, o.Y + h - 1), clBlack);
  // The flat button's frame starts at 137, 129 on the form, three pixels into the 19-pixel strip.
  EXPECT_EQ(Pixel(o.X + w - 19 + 3, o.Y + 1), static_cast<TColor>(ColorToRGB(clBtnShadow))) << "flat button frame";
}

TEST_F(ComboTest, AFlatComboBoxTakesItsParentsColourWhileDisabled) {
  // A flat control turns ParentColor on and shows its parent's colour while it is disabled.
  // Enabling turns ParentColor off again and restores the light blue set before. A control that is
  // not flat keeps its colour when disabled.
  TAdvComboBox* c = RateList(form);
  c->SetFlat(true);
  c->SetColor(kLightBlue);
  c->SetEnabled(false);
  EXPECT_TRUE(c->ParentColor());
  EXPECT_EQ(c->Color(), form->Color());
  c->SetEnabled(true);
  EXPECT_FALSE(c->ParentColor());
  EXPECT_EQ(c->Color(), kLightBlue);
  c->SetFlat(false);
  c->SetEnabled(false);
  EXPECT_EQ(c->Color(), c->LoadedColor()) << "not flat: the colour stays";
}

TEST_F(ComboTest, FlatTurnsThePlatforms3DLookOffAndBackOn) {
  // Flat turns Ctl3D off and clears ParentCtl3D as well, so the parent's 3D setting no longer
  // applies. The client offset drops from the 2-pixel sunken frame to 1 pixel, and turning Flat
  // off brings both back.
  TAdvComboBox* c = RateList(form);
  EXPECT_TRUE(c->Ctl3D());
  EXPECT_EQ(c->ClientOffset(), (TPoint{2, 2})) << "the sunken native frame";
  c->SetFlat(true);
  EXPECT_FALSE(c->Ctl3D());
  EXPECT_FALSE(c->ParentCtl3D()) << "its own from now on";
  EXPECT_EQ(c->ClientOffset(), (TPoint{1, 1})) << "the flat one under the drawn frame";
  c->SetFlat(false);
  EXPECT_TRUE(c->Ctl3D());
  EXPECT_EQ(c->ClientOffset(), (TPoint{2, 2}));
}

TEST_F(ComboTest, ThemedButtonStates) {
  // With flat and themed on, background op 1 is a themed draw of part 1. Its state goes normal 1,
  // hot 2 with the mouse over the button, pressed 3 while the list is open, and disabled 4.
  test::ThemeScope themed(ACXPVS(), theme);
  TAdvComboBox* c = RateList(form);
  c->SetFlat(true);
  Paint();
  auto state = [&] { return c->BackgroundOps()[1].b; };
  EXPECT_EQ(c->BackgroundOps()[1].kind, TComboDrawOp::ThemeBackground);
  EXPECT_EQ(c->BackgroundOps()[1].a, 1u);
  EXPECT_EQ(state(), 1u);
  // The point 5 pixels inside the client's right edge lies on the button strip.
  Mouse(WM_MOUSEMOVE, c, c->ClientWidth() - 5, 5);
  EXPECT_EQ(state(), 2u) << "hot";
  Mouse(WM_LBUTTONDOWN, c, c->ClientWidth() - 5, 5, MK_LBUTTON);
  EXPECT_TRUE(c->DroppedDown());
  EXPECT_EQ(state(), 3u) << "pressed while the list is open";
  c->SetDroppedDown(false);
  c->SetEnabled(false);
  EXPECT_EQ(state(), 4u);
  // The paint hands the theme the combo box class, part 1, in that state.
  theme->calls.clear();
  // Only the calls of this one paint are recorded, so the expected list is the open, draw, close
  // sequence twice over.
  Paint();
  const std::vector<std::string> once{"Open combobox", "Draw 1 4", "Close"};
  std::vector<std::string> twice = once;  // under the frame, then in the client area
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(theme->calls, twice);
}

TEST_F(ComboTest, HoverOnlyStrictlyInsideTheButtonStrip) {
  TAdvComboBox* c = RateList(form);
  Paint();
  // Mouse x in window coordinates: the frame is 2 pixels wide.
  struct Case {
    int windowX;
    bool hover;
  } cases[] = {{10, false}, {153 - 19, false}, {153 - 19 + 1, true}, {152, true}, {100, false}};
  for (const Case& k : cases) {
    Mouse(WM_MOUSEMOVE, c, k.windowX - c->ClientOffset().X, 5);
    EXPECT_EQ(c->ButtonHover(), k.hover) << k.windowX;
  }
  EXPECT_TRUE(c->MouseInControl());
  // Moving the mouse to a far point of the form clears both the in-control flag and the hover.
  form->InjectMouse(WM_MOUSEMOVE, 300, 300, 0);
  EXPECT_FALSE(c->MouseInControl());
  EXPECT_FALSE(c->ButtonHover());
}

TEST_F(ComboTest, FocusColourComesAndGoesForACodeBuiltControl) {
  TAdvComboBox* c = RateList(form);
  // A second control to take the focus away from the combo box.
  auto* other = Make<TEdit>(form, Bounds(200, 10, 80, 21));
  // While focused the control shows FocusColor, and losing the focus brings back NormalColor.
  // NormalColor follows SetColor, so after SetColor(clRed) a round trip of the focus leaves red
  // rather than the earlier light blue.
  c->SetFocusColor(clYellow);
  EXPECT_EQ(c->NormalColor(), kLightBlue);
  Paint();
  c->SetFocus();
  EXPECT_TRUE(c->HasFocus());
  EXPECT_EQ(c->Color(), clYellow);
  other->SetFocus();
  EXPECT_FALSE(c->HasFocus());
  EXPECT_EQ(c->Color(), kLightBlue);
  c->SetColor(clRed);
  c->SetFocus();
  other->SetFocus();
  EXPECT_EQ(c->Color(), clRed);
}

TEST_F(ComboTest, TheStandInBehaviourTheMainWindowReliesOn) {
  TAdvComboBox* c = RateList(form);
  int dropUps = 0;
  c->OnDropUp = TNotifyEvent([&](TObject* s) { dropUps += s == c; });
  Paint();
  // Index 4 is "44100"; selecting it from code raises no OnChange.
  c->SetItemIndex(4);
  EXPECT_EQ(changes, 0) << "a selection from code fires nothing";
  EXPECT_EQ(c->Text(), "44100");
  // SelectItem matches the item text: an unknown text leaves index 4, and "8000" moves to index 0,
  // still without an event.
  c->SelectItem("12345");
  EXPECT_EQ(c->ItemIndex(), 4) << "an absent text changes nothing";
  c->SelectItem("8000");
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_EQ(changes, 0);

  c->SetFocus();
  // Down from index 0 moves to "11025" and raises one change.
  test::Type(*form, "{Down}");
  EXPECT_EQ(c->Text(), "11025");
  EXPECT_EQ(changes, 1) << "an arrow key changes once";

  Click(c, 20, 5);  // opens the list
  ASSERT_TRUE(c->DroppedDown());
  TComboListBox* list = c->ListBox();
  EXPECT_EQ(list->Width(), 153) << "DropWidth 0 keeps the control's width";
  const int row = list->ItemHeight();
  // The click goes to the middle of the sixth row, index 5, "48000". The list closes, one more
  // change is raised and OnDropUp fires once.
  Click(list, 10, 5 * row + row / 2);  // "48000"
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->Text(), "48000");
  EXPECT_EQ(changes, 2) << "a pick changes once";
  EXPECT_EQ(dropUps, 1) << "the close raises OnDropUp";

  // A DropWidth of 200 makes the list wider than the 153-pixel control. Closing with Escape raises
  // OnDropUp but no change.
  c->SetDropWidth(200);
  c->SetDroppedDown(true);
  EXPECT_EQ(c->ListBox()->Width(), 200);
  test::Type(*form, "{Esc}");
  EXPECT_EQ(dropUps, 2);
  EXPECT_EQ(changes, 2);
}

TEST_F(ComboTest, HintShowsAfterThePause) {
  TAdvComboBox* c = RateList(form);
  Paint();
  Mouse(WM_MOUSEMOVE, c, 20, 5);
  // The fake clock moves on by the application's hint pause and the messages are pumped, which
  // lets the hint appear.
  clock->Advance(app->HintPause());
  app->ProcessMessages();
  EXPECT_TRUE(app->HintShowing());
  EXPECT_EQ(app->HintText(), "Interface d'entrée audio");
}

// The drawn control is compared with a plain combo box set up the same way on a second form.
// Closed, every pixel must match. Only one list can be open at a time, so the form with the drawn
// list open is copied into a bitmap before the native list is opened.
TEST_F(ComboTest, MainWindowListLooksNativeClosedAndOpen) {
  TAdvComboBox* adv = RateList(form);
  adv->SetItemIndex(4);
  TForm* native = app->CreateForm<TForm>();
  native->SetBounds(0, 0, 440, 360);
  auto* plain = TComponent::Create<TComboBox>(native);
  plain->SetParent(native);
  plain->SetBounds(8, 128, 153, 21);
  plain->SetStyle(csDropDownList);
  plain->SetColor(kLightBlue);
  plain->Items().Assign(&adv->Items());
  plain->SetItemIndex(4);
  native->Show();
  Paint();
  EXPECT_EQ(CountDifferentPixels(form->Surface(), native->Surface()), 0) << "closed";
  EXPECT_EQ(Pixel(8 + 100, 128 + 10), kLightBlue);
  EXPECT_EQ(Pixel(8 + 3, 128 + 3), kLightBlue);

  // One list is open at a time: keep a picture of each.
  adv->SetDroppedDown(true);
  Paint();
  TBitmap open;
  open.AssignSurface(form->Surface());
  TComboListBox* list = adv->ListBox();
  const TRect listBounds = list->BoundsRect();
  // This samples the first list row: the list's top is 149, which is 128 + 21, and the point lies
  // just past half a row down.
  const TColor row0 = Pixel(8 + 100, 149 + list->ItemHeight() / 2 + 1);
  adv->SetDroppedDown(false);
  plain->SetDroppedDown(true);
  Paint();
  EXPECT_EQ(CountDifferentPixels(open.Surface(), native->Surface()), 0) << "open";
  // The list opens right under the control, 153 wide and tall enough for all eight rows plus 2
  // pixels of border.
  EXPECT_EQ(listBounds, Bounds(8, 149, 153, 8 * list->ItemHeight() + 2));
  EXPECT_EQ(row0, kLightBlue) << "the list in the combo box's colour";
}

TEST_F(ComboTest, LabelPlacesBesideTheControl) {
  TAdvComboBox* c = RateList(form);
  c->SetBounds(100, 128, 153, 21);
  c->SetLabelCaption("Fréquence");
  TLabel* l = c->ComboLabel();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(c->LabelCaption(), "Fréquence");
  EXPECT_EQ(l->Parent(), form);
  // With lpLeftTop the label's right edge sits 4 pixels before the control, at 100 - 4 = 96, with
  // the tops aligned. With lpRighBottom the label starts at 100 + 153 + 4 = 257, bottom-aligned.
  EXPECT_EQ(l->Left() + l->Width(), 96) << "lpLeftTop ends at Left less the margin";
  EXPECT_EQ(l->Top(), 128);
  c->SetLabelPosition(lpRighBottom);
  EXPECT_EQ(l->Left(), 100 + 153 + 4);
  EXPECT_EQ(l->Top(), 128 + 21 - l->Height());
  c->SetBounds(50, 50, 153, 21);
  EXPECT_EQ(l->Left(), 50 + 153 + 4) << "it follows the control";
  c->SetEnabled(false);
  EXPECT_FALSE(l->Enabled());
  c->SetEnabled(true);
  // With FocusLabel on, the label turns bold while the control has the focus and back again when
  // the focus leaves.
  c->SetFocusLabel(true);
  Paint();
  c->SetFocus();
  EXPECT_TRUE(l->Font().Style() & fsBold) << "a bold label while focused";
  form->SetFocusedControl(nullptr);
  EXPECT_FALSE(l->Font().Style() & fsBold);
  // The label's own font, once the control's is not taken.
  c->SetParentFont(false);
  c->LabelFont().SetHeight(-40);
  c->SetLabelPosition(lpLeftTop);
  EXPECT_EQ(l->Font().Height(), -40);
  EXPECT_GT(l->Height(), 21);
  c->Hide();
  EXPECT_FALSE(l->Visible());
}

TEST(LabelPlace, ThirteenPositions) {
  // A control at (100, 50), 80 x 20; a label 30 x 13 with a caption of 28
  // pixels; margin 4.
  const TRect control = Bounds(100, 50, 80, 20);
  struct Case {
    TLabelPosition p;
    TPoint at;
  } cases[] = {
      {lpLeftTop, {68, 50}},        {lpLeftCenter, {68, 53}},     {lpLeftBottom, {68, 57}},
      {lpTopLeft, {100, 33}},       {lpBottomLeft, {100, 74}},    {lpLeftTopLeft, {96, 50}},
      {lpLeftCenterLeft, {96, 53}}, {lpLeftBottomLeft, {96, 57}}, {lpTopCenter, {125, 33}},
      {lpBottomCenter, {125, 74}},  {lpRightTop, {184, 50}},      {lpRightCenter, {184, 53}},
      {lpRighBottom, {184, 57}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelPlace(c.p, control, {30, 13}, 28, 4), c.at) << LabelPositionInfo().NameOf(c.p);
  // A label taller than the control centres on it: halves round toward zero.
  EXPECT_EQ(LabelPlace(lpLeftCenter, control, {30, 25}, 28, 4).Y, 50 - 2);
  // The spin edit's position list has 10 names, against the 13 places LabelPlace takes.
  EXPECT_EQ(SpinLabelPositionInfo().names.size(), 10u);
  EXPECT_EQ(LabelPositionInfo().NameOf(lpRighBottom), "lpRighBottom");
}

}  // namespace
}  // namespace tavrel
