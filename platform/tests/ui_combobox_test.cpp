/*
 * Drives a combo box on a test form through the mouse, the keyboard and code, and checks the
 * events it raises, the item it picks and the pixels it paints. The fixture places the combo box
 * inside a top panel and fills it with eight sample rates. Below that is a yellow panel holding a
 * button. OnChange, OnClick, OnDropDown and OnCloseUp all write to one log in the order they fire.
 * Tests clear or read that log, and they find form points through Row, Field and Button, where Row
 * is only called while the list is open.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tests/ui_form_fixture.h"
#include "platform/tests/ui_test_support.h"
#include "platform/ui/combobox.h"
#include "platform/ui/metrics.h"
#include "platform/ui/panel.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using test::Click;
using test::FormPixel;
using test::InkColumns;
using test::Type;
using Log = std::vector<std::string>;

// Index order matters to the worked traces below: 0 8000, 1 11025, 2 22050, 3 32000, 4 44100, 5
// 48000, 6 96000, 7 192000.
const char* const kRates[] = {"8000", "11025", "22050", "32000", "44100", "48000", "96000", "192000"};

class UiComboBox : public test::FormFixture {
 protected:
  // The combo box sits at form (8, 20) inside the top panel, so its bottom edge is at y 41, where
  // the tests expect a dropped list to begin. The handlers are set before Show, and the focus is
  // given last so that keys typed by every test reach the combo box.
  void SetUp() override {
    FormFixture::SetUp();
    top = Make<TPanel>(form, Bounds(0, 0, 200, 60));
    combo = Make<TComboBox>(top, Bounds(8, 20, 153, 21));
    combo->SetStyle(csDropDownList);
    for (const char* r : kRates) combo->Items().Add(r);
    below = Make<TPanel>(form, Bounds(0, 60, 320, 120));
    below->SetColor(clYellow);
    button = Make<TButton>(below, Bounds(200, 10, 75, 25));
    button->OnClick = TNotifyEvent([this](TObject*) { log.push_back("button"); });
    combo->OnChange = TNotifyEvent([this](TObject*) { log.push_back("change " + combo->Text()); });
    combo->OnClick = TNotifyEvent([this](TObject*) { log.push_back("click"); });
    combo->OnDropDown = TNotifyEvent([this](TObject*) { log.push_back("dropdown"); });
    combo->OnCloseUp = TNotifyEvent([this](TObject*) { log.push_back("closeup"); });
    Show();
    combo->SetFocus();
  }
  // Counts log entries that start with "change": rfind from position 0 can only match at the
  // front.
  int Changes() const {
    int n = 0;
    for (auto& s : log) n += s.rfind("change", 0) == 0;
    return n;
  }
  // The form point of the middle of a row of the open list.
  TPoint Row(int index) {
    TComboListBox* list = combo->ListBox();
    const TRect r = list->ItemRect(index);
    // The point is ten pixels into the row and halfway down it, turned from list client
    // coordinates into the form coordinates that Click and InjectMouse take.
    return list->ClientToForm({r.Left + 10, (r.Top + r.Bottom) / 2});
  }
  // A point 20 pixels into the text part of the combo box, and one 5 pixels inside its drop-down
  // button, both in form coordinates.
  TPoint Field() { return combo->ClientToForm({20, 8}); }
  TPoint Button() { return combo->ClientToForm({combo->ButtonRect().Left + 5, 8}); }

  TPanel* top = nullptr;
  TPanel* below = nullptr;
  TComboBox* combo = nullptr;
  TButton* button = nullptr;
  // Filled by the SetUp handlers in firing order; tests clear it before the steps they check.
  Log log;
};

TEST_F(UiComboBox, OpensEachWayWithDropDownFirst) {
  struct Way {
    const char* name;
    TComboBoxStyle style;
    std::function<void()> open;
  };
  // The field click needs csDropDownList, as the end of this test shows; each other way is tried
  // on one style.
  const Way ways[] = {
      {"click on the list style", csDropDownList, [&] { Click(*form, Field().X, Field().Y); }},
      {"click on the button", csDropDown, [&] { Click(*form, Button().X, Button().Y); }},
      {"Alt+Down", csDropDownList, [&] { Type(*form, "{A+Down}"); }},
      {"F4", csDropDown, [&] { Type(*form, "{F4}"); }},
      {"from code", csDropDownList, [&] { combo->Perform(CB_SHOWDROPDOWN, 1); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    combo->SetStyle(w.style);
    log.clear();
    w.open();
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->Perform(CB_GETDROPPEDSTATE), 1);
    EXPECT_EQ(log, Log{"dropdown"});
    TComboListBox* list = combo->ListBox();
    EXPECT_TRUE(form->IsOverlay(list));
    // Left 8 and top 41 put the list right under the combo box (20 + 21). The height is eight rows
    // plus 2 for a one-pixel frame at top and bottom, and the width is the control's 153.
    EXPECT_EQ(list->FormRect(), Bounds(8, 41, 153, 8 * combo->ItemHeight() + 2)) << "below the combo box";
    EXPECT_FALSE(list->ScrollBarVisible());
    // Escape closes without picking, so only closeup follows dropdown: no click and no change.
    Type(*form, "{Esc}");
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(log, (Log{"dropdown", "closeup"}));
  }
  // A click in the field of the editable style goes to the edit, not the list.
  combo->SetStyle(csDropDown);
  Click(*form, Field().X, Field().Y);
  EXPECT_FALSE(combo->DroppedDown());
  // The items OnDropDown adds are in the list it opens.
  combo->SetStyle(csDropDownList);
  // This replaces the logging handler; the ninth item it adds must already be in the list that
  // opens.
  combo->OnDropDown = TNotifyEvent([this](TObject*) { combo->Items().Add("384000"); });
  Type(*form, "{F4}");
  EXPECT_EQ(combo->ListBox()->Items().Count(), 9);
  EXPECT_TRUE(combo->ListBox()->ScrollBarVisible()) << "more rows than DropDownCount";
  // Nine items, but the list is still eight rows high.
  EXPECT_EQ(combo->ListBox()->Height(), 8 * combo->ItemHeight() + 2);
}

TEST_F(UiComboBox, ListWidthIsAtLeastTheControlsAndTheDroppedWidth) {
  struct Case {
    int dropWidth, want;
  } cases[] = {{0, 153}, {100, 153}, {200, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(combo->Perform(CB_SETDROPPEDWIDTH, c.dropWidth), c.dropWidth);
    EXPECT_EQ(combo->Perform(CB_GETDROPPEDWIDTH), c.want);
    combo->SetDroppedDown(true);
    EXPECT_EQ(combo->ListBox()->Width(), c.want);
    combo->SetDroppedDown(false);
  }
  // Four items: four rows. A combo box low in the form drops its list upwards.
  combo->Items().Clear();
  for (int i = 0; i < 4; ++i) combo->Items().Add(std::to_string(i));
  combo->SetDroppedDown(true);
  // Four items give a list 4 × ItemHeight + 2 high, under the eight-row cap.
  EXPECT_EQ(combo->ListBox()->Height(), 4 * combo->ItemHeight() + 2);
  combo->SetDroppedDown(false);
  // Moving the top panel down to y 200 makes the open list end exactly at the combo box's top
  // edge.
  top->SetTop(200);
  combo->SetDroppedDown(true);
  EXPECT_EQ(combo->ListBox()->FormRect().Bottom, combo->FormRect().Top);
}

TEST_F(UiComboBox, HoverHighlightsAndAClickPicksOnce) {
  combo->SetItemIndex(0);
  // The field click of the list style opens the list with the current choice, item 0, highlighted.
  Click(*form, Field().X, Field().Y);
  TComboListBox* list = combo->ListBox();
  EXPECT_EQ(list->ItemIndex(), 0) << "the selection is highlighted at first";
  // A move with no button down only moves the list's highlight; the combo box's ItemIndex stays 0
  // until a click.
  form->InjectMouse(WM_MOUSEMOVE, Row(4).X, Row(4).Y, 0);
  EXPECT_EQ(list->ItemIndex(), 4);
  EXPECT_EQ(combo->ItemIndex(), 0) << "hovering chooses nothing";
  Click(*form, Row(4).X, Row(4).Y);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 4);
  EXPECT_EQ(combo->Text(), "44100");
  // A pick fires closeup first, then click, then change, and the change handler already sees the
  // new text.
  EXPECT_EQ(log, (Log{"dropdown", "closeup", "click", "change 44100"}));
  // A press on the combo box dragged onto a row and released there picks it.
  log.clear();
  // The press opens the list, the held move highlights row 2, and the release there picks it,
  // giving the same four events as a click.
  form->InjectMouse(WM_LBUTTONDOWN, Field().X, Field().Y, MK_LBUTTON);
  form->InjectMouse(WM_MOUSEMOVE, Row(2).X, Row(2).Y, MK_LBUTTON);
  EXPECT_EQ(combo->ListBox()->ItemIndex(), 2);
  form->InjectMouse(WM_LBUTTONUP, Row(2).X, Row(2).Y, 0);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(log, (Log{"dropdown", "closeup", "click", "change 22050"}));
  // Picking the selected item again changes nothing.
  log.clear();
  Click(*form, Field().X, Field().Y);
  Click(*form, Row(2).X, Row(2).Y);
  // Reopening and clicking row 2, which is already chosen, logs only dropdown and closeup.
  EXPECT_EQ(log, (Log{"dropdown", "closeup"}));
}

TEST_F(UiComboBox, ArrowsInTheOpenListMoveTheHighlightAndEnterPicks) {
  combo->SetItemIndex(1);
  // Trace: F4 opens with item 1 highlighted, three Downs reach 4 and Up goes back to 3; the choice
  // stays 1 while the list is open.
  Type(*form, "{F4}{Down}{Down}{Down}{Up}");
  EXPECT_EQ(combo->ListBox()->ItemIndex(), 3);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // End, PgUp, Home and PgDn end on 7. Typing 9 then moves to 96000, the only rate starting with
  // 9, at index 6, and no change fires before the pick.
  Type(*form, "{End}{PgUp}{Home}{PgDn}9");
  EXPECT_EQ(combo->ListBox()->ItemIndex(), 6) << "type-ahead moves the highlight too";
  EXPECT_EQ(Changes(), 0);
  Type(*form, "{Enter}");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 6);
  EXPECT_EQ(log, (Log{"dropdown", "closeup", "click", "change 96000"}));
  // F4 closes with the highlighted item too.
  log.clear();
  // The list opens on 6, Up highlights 5, and the second F4 closes the list and picks 5, with one
  // change.
  Type(*form, "{F4}{Up}{F4}");
  EXPECT_EQ(combo->ItemIndex(), 5);
  EXPECT_EQ(Changes(), 1);
}

TEST_F(UiComboBox, EscapeAndAClickElsewhereLeaveTheChoice) {
  combo->SetItemIndex(3);
  // Escape after moving the highlight to 5 keeps the choice at 3.
  Type(*form, "{F4}{Down}{Down}{Esc}");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
  Type(*form, "{F4}{Down}");
  // A click on the lower panel's button while the list is open only closes the list; the button's
  // handler does not run.
  const TPoint b = button->ClientToForm({10, 10});
  Click(*form, b.X, b.Y);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(log, (Log{"dropdown", "closeup", "dropdown", "closeup"}))
      << "the click that closes the list reaches nothing else";
  // Losing the focus closes it as well.
  Type(*form, "{F4}");
  button->SetFocus();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
}

TEST_F(UiComboBox, EnterAndEscapeBelongToTheOpenListElseToTheFormsButtons) {
  // The button is both default and cancel, so Enter and Escape each log "button" once the list is
  // closed.
  button->SetDefault(true);
  button->SetCancel(true);
  // SetUp chooses no item, so Down in the open list highlights item 0 and Enter picks it: change
  // 8000.
  Type(*form, "{F4}{Down}{Enter}");
  EXPECT_EQ(combo->ItemIndex(), 0);
  Type(*form, "{F4}{Esc}");
  EXPECT_EQ(log, (Log{"dropdown", "closeup", "click", "change 8000", "dropdown", "closeup"}));
  Type(*form, "{Enter}{Esc}");
  // Six entries from the two openings, plus one "button" each for Enter and Escape, make eight.
  EXPECT_EQ(log.back(), "button");
  EXPECT_EQ(log.size(), 8u) << "closed: Enter and Escape reach the default and cancel button";
}

TEST_F(UiComboBox, KeysWhileClosedChangeTheSelectionOneEventEach) {
  // Steps run in order, each starting where the last left off. From no choice, Down gives 0. End
  // gives 7, and Down there changes nothing; Home gives 0, and Up there changes nothing. Typing 4
  // gives 44100 (4), again gives 48000 (5), and again wraps to 44100. Typing 1 from 4 searches on
  // to 192000 (7) rather than back to 11025. 9 finds 96000 (6), x matches nothing and raises
  // nothing, and 2 finds 22050.
  struct Step {
    std::string keys;
    int want;
    int changes;  // OnChange (and OnClick) raised
  } steps[] = {
      {"{Down}", 0, 1}, {"{Down}{Down}", 2, 2},
      {"{Up}", 1, 1},   {"{End}", 7, 1},
      {"{Down}", 7, 0}, {"{Home}", 0, 1},
      {"{Up}", 0, 0},   {"{PgDn}", 7, 1},
      {"{PgUp}", 0, 1}, {"4", 4, 1},
      {"4", 5, 1},      {"4", 4, 1},
      {"1", 7, 1},      {"9", 6, 1},
      {"x", 6, 0},      {"2", 2, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    log.clear();
    Type(*form, s.keys);
    EXPECT_EQ(combo->ItemIndex(), s.want);
    EXPECT_EQ(combo->Text(), kRates[s.want]);
    EXPECT_EQ(Changes(), s.changes);
    // Each change logs two entries, click and change, so the log length is twice the change count.
    EXPECT_EQ(static_cast<int>(log.size()), 2 * s.changes) << "OnClick with each OnChange";
  }
}

TEST_F(UiComboBox, ChangesFromCodeRaiseNothing) {
  combo->SetItemIndex(4);
  EXPECT_EQ(combo->Text(), "44100");
  // Text that matches an item selects it: 96000 is item 6.
  combo->SetText("96000");
  EXPECT_EQ(combo->ItemIndex(), 6);
  // Text matching no item clears both the choice and the text.
  combo->SetText("nothing");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(2);
  // Inserting at 0 shifts item 2 to 3, and the choice follows it; deleting that item then clears
  // the choice.
  combo->Items().Insert(0, "4000");
  EXPECT_EQ(combo->ItemIndex(), 3) << "the selection follows its item";
  combo->Items().Delete(3);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(1);
  combo->Items().Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
  // The message after << is built only when the check fails, so log.front() is never read from an
  // empty log.
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(UiComboBox, SortedKeepsTheSelectedItem) {
  combo->SetItemIndex(4);
  // Sorting compares strings, not numbers, so 192000 comes before 22050 and 8000 before 96000;
  // 44100 happens to stay at index 4.
  combo->SetSorted(true);
  std::vector<std::string> order;
  for (int i = 0; i < combo->Items().Count(); ++i) order.push_back(combo->Items()[i]);
  EXPECT_EQ(order, (std::vector<std::string>{"11025", "192000", "22050", "32000", "44100", "48000", "8000", "96000"}));
  EXPECT_EQ(combo->Text(), "44100");
  EXPECT_EQ(combo->ItemIndex(), 4);
  // 10000 sorts first, so the chosen 44100 moves to 5.
  combo->Items().Add("10000");
  EXPECT_EQ(combo->Items()[0], "10000");
  EXPECT_EQ(combo->ItemIndex(), 5);
}

TEST_F(UiComboBox, WheelAndScrollBarScrollTheOpenList) {
  combo->Items().Clear();
  for (int i = 0; i < 20; ++i) combo->Items().Add("item " + std::to_string(i));
  combo->SetItemIndex(0);
  // Twenty items of 13 pixels in an eight-row list let the top index run from 0 to 12.
  combo->SetItemHeight(13);
  Type(*form, "{F4}");
  TComboListBox* list = combo->ListBox();
  ASSERT_TRUE(list->ScrollBarVisible());
  const TPoint over = Row(1);
  // One notch down scrolls three rows, 0 to 3. Five notches would reach 18 but stop at 12; one
  // notch up then gives 9, and the up arrow one row less, 8.
  form->InjectWheel(over.X, over.Y, -WHEEL_DELTA, 0);
  EXPECT_EQ(list->TopIndex(), 3);
  form->InjectWheel(over.X, over.Y, -5 * WHEEL_DELTA, 0);
  EXPECT_EQ(list->TopIndex(), 12) << "no further than the last page";
  form->InjectWheel(over.X, over.Y, WHEEL_DELTA, 0);
  EXPECT_EQ(list->TopIndex(), 9);
  const TRect up = list->ScrollBar().UpRect();
  const TPoint arrow = list->ClientToForm({up.Left + 5, up.Top + 5});
  Click(*form, arrow.X, arrow.Y);
  EXPECT_EQ(list->TopIndex(), 8);
  EXPECT_TRUE(combo->DroppedDown()) << "the scroll bar picks nothing";
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(Changes(), 0);

  // Eight rows of 13 pixels: a bar 104 high, arrows of 17, a track of 70
  // from y 17; 20 items show 8 at a time, so the thumb is 70 * 8 / 20 = 28
  // long and moves over 42 pixels for the 12 positions.
  const TRect bar = list->ScrollBar().Bounds();
  ASSERT_EQ(bar.Height(), 104);
  const int x = (bar.Left + bar.Right) / 2;
  // The thumb's rows in the painted track: its inner edge is white at the
  // top and its outer edge dark grey at the bottom.
  auto thumb = [&] {
    Pump();
    std::string rows;
    // Scans the track from y 17 to 86. A white pixel at y means the thumb's top is at y - 1, and a
    // dark grey one means its bottom is at y + 1.
    for (int y = 17; y < 87; ++y) {
      const TPoint f = list->ClientToForm({x, y});
      const TColor c = FormPixel(*form, f.X, f.Y);
      if (c == RGB(255, 255, 255)) rows += "top " + std::to_string(y - 1) + " ";
      if (c == RGB(64, 64, 64)) rows += "bottom " + std::to_string(y + 1);
    }
    return rows;
  };
  EXPECT_EQ(thumb(), "top 45 bottom 73") << "position 8: 17 + 42 * 8 / 12";
  // A drag of the thumb, taken 5 pixels below its top.
  const TPoint grab = list->ClientToForm({x, 50});
  form->InjectMouse(WM_LBUTTONDOWN, grab.X, grab.Y, MK_LBUTTON);
  // Grabbed at 50, 5 below the top at 45, so moving 14 down puts the top at 59, which is 17 + 42,
  // position 12.
  form->InjectMouse(WM_MOUSEMOVE, grab.X, grab.Y + 14, MK_LBUTTON);
  EXPECT_EQ(list->TopIndex(), 12) << "the track's end";
  EXPECT_EQ(thumb(), "top 59 bottom 87");
  // Eight above the grab puts the top at 37, 20 pixels into the track: 20 × 12 / 42 is 5.7,
  // rounded to 6, and the thumb is then drawn at 17 + 42 × 6 / 12 = 38.
  form->InjectMouse(WM_MOUSEMOVE, grab.X, grab.Y - 8, MK_LBUTTON);
  EXPECT_EQ(list->TopIndex(), 6) << "20 of 42 pixels: 5.7 of 12 positions, to the nearest";
  EXPECT_EQ(thumb(), "top 38 bottom 66");
  form->InjectMouse(WM_MOUSEMOVE, grab.X, grab.Y - 300, MK_LBUTTON);
  EXPECT_EQ(list->TopIndex(), 0) << "no further than the top";
  form->InjectMouse(WM_LBUTTONUP, grab.X, grab.Y - 300, 0);
  // After the release, a move with no button drags nothing, and the thumb at position 0 spans 17
  // to 45.
  form->InjectMouse(WM_MOUSEMOVE, grab.X, grab.Y + 14, 0);
  EXPECT_EQ(list->TopIndex(), 0) << "released";
  EXPECT_EQ(thumb(), "top 17 bottom 45");
  // An arrow held down is drawn pushed, flat, without its white inner edge.
  const TRect down = list->ScrollBar().DownRect();
  auto arrowEdge = [&] {
    Pump();
    const TPoint f = list->ClientToForm({x, down.Top + 1});
    return FormPixel(*form, f.X, f.Y);
  };
  // Eight pixels into the down arrow; arrowEdge reads the pixel just below its top, which is white
  // when the arrow is raised.
  const TPoint arrowDown = list->ClientToForm({x, down.Top + 8});
  EXPECT_EQ(arrowEdge(), RGB(255, 255, 255));
  form->InjectMouse(WM_LBUTTONDOWN, arrowDown.X, arrowDown.Y, MK_LBUTTON);
  // The press scrolls one row at once, and the arrow stays drawn pushed until the release; the
  // list stays open and nothing is picked.
  EXPECT_EQ(list->TopIndex(), 1);
  EXPECT_EQ(arrowEdge(), static_cast<TColor>(ColorToRGB(clBtnFace)));
  form->InjectMouse(WM_LBUTTONUP, arrowDown.X, arrowDown.Y, 0);
  EXPECT_EQ(arrowEdge(), RGB(255, 255, 255));
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(Changes(), 0);
}

TEST_F(UiComboBox, TheOpenListIsDrawnAboveTheSiblingPanelAndUnclipped) {
  const TColor yellow = clYellow, white = static_cast<TColor>(ColorToRGB(clWindow));
  Pump();
  const TPoint probe{150, 130};  // inside the list to be, over the lower panel
  ASSERT_EQ(FormPixel(*form, probe.X, probe.Y), yellow);
  combo->SetItemIndex(0);
  Type(*form, "{F4}");
  Pump();
  TComboListBox* list = combo->ListBox();
  const TRect r = list->FormRect();
  // The probe lies inside the open list, which also reaches below the top panel, so the list is
  // not clipped to its parent.
  ASSERT_TRUE(PtInRect(r, probe));
  EXPECT_GT(r.Bottom, top->FormRect().Bottom) << "reaches past the combo box's parent";
  EXPECT_EQ(FormPixel(*form, probe.X, probe.Y), white);
  EXPECT_EQ(FormPixel(*form, r.Left, r.Bottom - 1), clBlack) << "the list's frame";
  EXPECT_EQ(FormPixel(*form, r.Right - 1, 130), clBlack);
  // The rows' text is in the image.
  TBitmap shot;
  shot.AssignSurface(form->Surface());
  // Copies the inside of the frame and scans from ItemHeight down. This skips row 0, the chosen
  // and highlighted item, so any black found is the text of later rows.
  TBitmap rows = test::WhiteBitmap(r.Width() - 2, r.Height() - 2);
  rows.Canvas().CopyRect(Rect(0, 0, rows.Width(), rows.Height()), shot.Canvas(),
                         Bounds(r.Left + 1, r.Top + 1, rows.Width(), rows.Height()));
  bool black = false;
  for (int y = combo->ItemHeight(); y < rows.Height(); ++y)
    for (int x = 0; x < rows.Width(); ++x) black = black || rows.Canvas().Pixel(x, y) == clBlack;
  EXPECT_TRUE(black) << "item text below the highlighted first row";
  // Controls below repainting stay below it.
  below->Invalidate();
  button->Invalidate();
  Pump();
  EXPECT_EQ(FormPixel(*form, probe.X, probe.Y), white);
  // Closed, the panel shows again.
  Type(*form, "{Esc}");
  Pump();
  EXPECT_EQ(FormPixel(*form, probe.X, probe.Y), yellow);
}

TEST_F(UiComboBox, EditableStyleCompletesTypedText) {
  combo->SetStyle(csDropDown);
  combo->SetItemIndex(-1);
  log.clear();
  // Each step continues from the last. 4 completes to 44100 with the added 4100 selected (start 1,
  // length 4). 8 replaces the selection and completes to 48000 (start 2, length 3). Backspace
  // removes the selected tail, leaving 48 and no item, and x gives 48x. Home and three Deletes
  // empty the field, and 7 matches nothing.
  struct Step {
    std::string keys;
    std::string text;
    int selStart, selLength, index;
  } steps[] = {
      {"4", "44100", 1, 4, 4},
      {"8", "48000", 2, 3, 5},
      {"{BS}", "48", 2, 0, -1},
      {"x", "48x", 3, 0, -1},
      {"{Home}{Del}{Del}{Del}7", "7", 1, 0, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    Type(*form, s.keys);
    EXPECT_EQ(combo->Text(), s.text);
    EXPECT_EQ(combo->SelStart(), s.selStart);
    EXPECT_EQ(combo->SelLength(), s.selLength);
    EXPECT_EQ(combo->ItemIndex(), s.index);
  }
  // One change each for 4, 8, Backspace and x, three for the Deletes and one for 7 make eight.
  EXPECT_EQ(Changes(), 8) << "one OnChange per change of the text";
  combo->SetAutoComplete(false);
  // With completion off and the field cleared, 4 stays 4.
  combo->SetText("");
  Type(*form, "4");
  EXPECT_EQ(combo->Text(), "4");
  // Up and Down still choose items, and the field shows them selected.
  log.clear();
  // 4 matches no item, so Down picks item 0 and selects all four characters of its text.
  Type(*form, "{Down}");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "8000");
  EXPECT_EQ(combo->SelLength(), 4);
  EXPECT_EQ(log, (Log{"click", "change 8000"}));
  // Home and End belong to the field.
  Type(*form, "{End}{Home}");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->SelStart(), 0);
}

TEST_F(UiComboBox, SimpleStyleShowsItsListBelowTheField) {
  combo->SetParent(form);
  combo->SetStyle(csSimple);
  combo->SetHeight(120);
  // The simple style keeps its list as a visible child of the combo box, right under an edit field
  // ItemHeight + 8 high; F4 opens nothing.
  TComboListBox* list = combo->ListBox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Parent(), combo);
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(combo->EditField()->Height(), combo->ItemHeight() + 8);
  EXPECT_EQ(list->Top(), combo->EditField()->Height());
  Type(*form, "{F4}");
  EXPECT_FALSE(combo->DroppedDown());
  const TRect row = list->ItemRect(3);
  const TPoint p = list->ClientToForm({row.Left + 5, row.Top + 3});
  // A click on row 3 picks it at once, with click and change but no dropdown or closeup, and the
  // focus stays on the combo box; Down then moves the list's row too.
  Click(*form, p.X, p.Y);
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(combo->Text(), "32000");
  EXPECT_EQ(log, (Log{"click", "change 32000"}));
  EXPECT_TRUE(combo->Focused());
  Type(*form, "{Down}");
  EXPECT_EQ(list->ItemIndex(), 4);
}

// A subclass paints the button and frame itself around the native content.
class DrawnCombo : public TComboBox {
 public:
  using TComboBox::TComboBox;

 protected:
  // Fills the client area red and the button blue, then lets the base class draw its content with
  // PaintContent. After that it frames the whole window, border included, in lime through a window
  // canvas. The order matters, because each layer covers the one before it.
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetColor(clRed);
    c.FillRect(ClientRect());
    c.Brush().SetColor(clBlue);
    c.FillRect(ButtonRect());
    PaintContent(c);
    TWindowCanvas window(*this);
    window.Brush().SetColor(clLime);
    window.FrameRect(Rect(0, 0, Width(), Height()));
  }
};

TEST_F(UiComboBox, PaintSplitLetsASubclassDrawButtonAndFrame) {
  auto* drawn = Make<DrawnCombo>(below, Bounds(8, 60, 153, 21));
  drawn->SetStyle(csDropDownList);
  drawn->Items().Add("44100");
  drawn->SetItemIndex(0);
  Pump();
  const TRect w = drawn->FormRect();
  const TPoint c = drawn->ClientToForm({0, 0});
  EXPECT_EQ(FormPixel(*form, w.Left, w.Top), clLime) << "drawn over the frame";
  EXPECT_EQ(FormPixel(*form, w.Right - 1, w.Bottom - 1), clLime);
  EXPECT_EQ(FormPixel(*form, c.X + drawn->ButtonRect().Left + 3, c.Y + 5), clBlue);
  // Black text pixels are searched in the field's left part, 3 to 40 pixels across and 2 to 15
  // down; red at x 100 shows the background fill survived PaintContent.
  bool text = false;
  for (int x = c.X + 3; x < c.X + 40; ++x)
    for (int y = c.Y + 2; y < c.Y + 15; ++y) text = text || FormPixel(*form, x, y) == clBlack;
  EXPECT_TRUE(text) << "the native content on the subclass's background";
  EXPECT_EQ(FormPixel(*form, c.X + 100, c.Y + 8), clRed);
}

TEST_F(UiComboBox, HintShowsAfterTheDelayButNotOverTheOpenList) {
  // The text is split into two literals because a hex escape takes every hex digit that follows
  // it, and the next letter is one; the comparison below uses the same split.
  combo->SetHint("Interface d'entr\xC3\xA9"
                 "e audio");
  combo->SetShowHint(true);
  const TPoint f = Field();
  backend->SetCursorPos(f);
  form->InjectMouse(WM_MOUSEMOVE, f.X, f.Y, 0);
  // After exactly the hint pause the hint shows, without taking the active control away.
  clock->Advance(app->HintPause());
  Pump();
  EXPECT_TRUE(app->HintShowing());
  EXPECT_EQ(app->HintText(), "Interface d'entr\xC3\xA9"
                             "e audio");
  EXPECT_EQ(app->Screen().ActiveControl(), combo) << "the tooltip takes no activation";
  // The click that opens the list hides the hint, and resting over a row of the open list for
  // another pause shows none.
  Click(*form, f.X, f.Y);
  EXPECT_FALSE(app->HintShowing());
  ASSERT_TRUE(combo->DroppedDown());
  form->InjectMouse(WM_MOUSEMOVE, Row(3).X, Row(3).Y, 0);
  clock->Advance(app->HintPause());
  Pump();
  EXPECT_FALSE(app->HintShowing());
}

TEST_F(UiComboBox, OwnerDrawnItemsAreMeasuredAndDrawnByTheHandlers) {
  struct Draw {
    int index;
    TRect rect;
    TOwnerDrawState state;
  };
  std::vector<Draw> draws;
  std::vector<int> measured;
  const TColor stripes[] = {clRed, clBlue};
  // The fixed style must not call this handler. The variable style asks once per item, passing
  // ItemHeight in, and gets 10 + 2 × index back: 10, 12 and so on up to 24.
  combo->OnMeasureItem = TMeasureItemEvent([&](TWinControl* c, int i, int& h) {
    EXPECT_EQ(c, combo);
    EXPECT_EQ(h, combo->ItemHeight()) << "asked from the fixed height";
    measured.push_back(i);
    h = 10 + 2 * i;
  });
  // Records each draw and checks the prepared brush: highlight for the selected state, otherwise
  // the combo box's colour. Selected rows are filled lime and the others red and blue in turn, so
  // pixels identify the rows.
  combo->OnDrawItem = TDrawItemEvent([&](TWinControl*, int i, TRect r, TOwnerDrawState st) {
    draws.push_back({i, r, st});
    EXPECT_EQ(combo->Canvas().Brush().Color(), st & odSelected ? clHighlight : combo->Color()) << "prepared";
    combo->Canvas().Brush().SetColor(st & odSelected ? clLime : stripes[i % 2]);
    combo->Canvas().FillRect(r);
  });
  struct Case {
    TComboBoxStyle style;
    bool variable;
  } cases[] = {{csOwnerDrawFixed, false}, {csOwnerDrawVariable, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable ? "variable" : "fixed");
    combo->SetStyle(c.style);
    combo->SetItemIndex(2);
    draws.clear();
    measured.clear();
    Pump();
    // The field: the selected item, focused.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].index, 2);
    EXPECT_EQ(draws[0].state, odComboBoxEdit | odSelected | odFocused);
    EXPECT_EQ(FormPixel(*form, Field().X, Field().Y), clLime);

    draws.clear();
    Type(*form, "{F4}");
    ASSERT_TRUE(combo->DroppedDown());
    Pump();
    std::vector<int> heights, asked;
    for (int i = 0; i < 8; ++i) {
      heights.push_back(c.variable ? 10 + 2 * i : combo->ItemHeight());
      if (c.variable) asked.push_back(i);
    }
    EXPECT_EQ(measured, asked);
    TComboListBox* list = combo->ListBox();
    // In the variable style the rows are 10 to 24 high, 136 in all, so the list is 138 with its
    // frame; in the fixed style it is 8 × ItemHeight + 2.
    int sum = 0;
    for (int h : heights) sum += h;
    EXPECT_EQ(list->Height(), sum + 2) << "every row shows";
    std::vector<Draw> rows;
    // Draws of the field while the list is open must carry only odComboBoxEdit; the remaining
    // draws are rows, and there must be eight of them.
    for (const Draw& d : draws) {
      if (!(d.state & odComboBoxEdit)) {
        rows.push_back(d);
        continue;
      }
      EXPECT_EQ(d.state, odComboBoxEdit) << "the field of an open list shows no focus";
    }
    ASSERT_EQ(rows.size(), 8u);
    int top = 0;
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i].index, i);
      // Rows stack from y 0 across the client width. A point on a row's last pixel line still maps
      // to that row, and row 2 alone is selected and focused.
      EXPECT_EQ(rows[i].rect, Rect(0, top, list->ClientWidth(), top + heights[i]));
      EXPECT_EQ(rows[i].state, i == 2 ? odSelected | odFocused : 0);
      EXPECT_EQ(list->ItemAtPos({5, top + heights[i] - 1}), i);
      const TPoint mid = list->ClientToForm({20, top + heights[i] / 2});
      EXPECT_EQ(FormPixel(*form, mid.X, mid.Y), i == 2 ? clLime : stripes[i % 2]);
      top += heights[i];
    }
    // A pick by the mouse on a measured row.
    Click(*form, Row(5).X, Row(5).Y);
    EXPECT_EQ(combo->ItemIndex(), 5);
  }
  // Without a handler the item's text is drawn.
  combo->OnDrawItem = nullptr;
  combo->Invalidate();
  Pump();
  bool text = false;
  // The field shows the chosen item 5 selected and focused, so its text is expected in the
  // highlight text colour near the field point.
  const TColor ink = static_cast<TColor>(ColorToRGB(clHighlightText));
  for (int x = Field().X - 15; x < Field().X + 30; ++x)
    for (int y = Field().Y - 6; y < Field().Y + 6; ++y) text = text || FormPixel(*form, x, y) == ink;
  EXPECT_TRUE(text);
}

TEST_F(UiComboBox, RightToLeftPutsTheTextOfFieldAndListAtTheRight) {
  combo->SetItemIndex(4);
  // A 300-pixel dropped width makes list rows wide enough for left and right placement to differ
  // clearly.
  combo->Perform(CB_SETDROPPEDWIDTH, 300);
  button->SetFocus();  // the field without the highlight
  const TColor white = static_cast<TColor>(ColorToRGB(clWindow));
  const TPoint o = combo->ClientToForm({0, 0});
  // The inside of the field: one pixel in from the left, two from the top and bottom, ending one
  // pixel before the button.
  const TRect field = Rect(o.X + 1, o.Y + 2, o.X + combo->ButtonRect().Left - 1, o.Y + combo->ClientHeight() - 2);
  auto listRow = [&](int i) {
    const TRect r = combo->ListBox()->ItemRect(i);
    const TPoint lo = combo->ListBox()->ClientToForm({0, 0});
    return OffsetRect(r, lo.X, lo.Y);
  };
  struct Case {
    TComboBoxStyle style;
    TBiDiMode mode;
    bool right;
  } cases[] = {{csDropDownList, bdLeftToRight, false},
               {csDropDownList, bdRightToLeft, true},
               {csDropDownList, bdRightToLeftReadingOnly, false},
               {csDropDown, bdRightToLeft, true},
               {csDropDown, bdLeftToRight, false},
               {csOwnerDrawFixed, bdRightToLeft, true},  // drawn by the control's own DrawItem
               {csOwnerDrawFixed, bdLeftToRight, false}};
  // bdRightToLeftReadingOnly is expected on the left, like bdLeftToRight; only bdRightToLeft puts
  // the text at the right.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.mode));
    combo->SetStyle(c.style);
    combo->SetBiDiMode(c.mode);
    Pump();
    // InkColumns gives the first and last columns whose pixels differ from white. Right-aligned
    // text must start more than 40 pixels in and end within 6 of the right edge, and left-aligned
    // text the reverse.
    const auto [first, last] = InkColumns(*form, field, white);
    ASSERT_GE(first, 0);
    if (c.right) {
      EXPECT_GT(first, field.Left + 40);
      EXPECT_GE(last, field.Right - 6);
    } else {
      EXPECT_LE(first, field.Left + 6);
      EXPECT_LT(last, field.Right - 40);
    }
    // The editable style is not dropped here; the other styles also check row 0 of the open list.
    if (c.style == csDropDown) continue;
    combo->SetDroppedDown(true);
    Pump();
    const TRect row = listRow(0);
    const auto [lfirst, llast] = InkColumns(*form, row, white);
    ASSERT_GE(lfirst, 0);
    if (c.right) {
      EXPECT_GE(llast, row.Right - 6);
    } else {
      EXPECT_LE(lfirst, row.Left + 6);
    }
    combo->SetDroppedDown(false);
  }
}

TEST_F(UiComboBox, Ctl3DChoosesTheSunkenOrTheFlatBorder) {
  const TColor shadow = static_cast<TColor>(ColorToRGB(clBtnShadow)),
               dark = static_cast<TColor>(ColorToRGB(cl3DDkShadow)),
               frame = static_cast<TColor>(ColorToRGB(clWindowFrame)),
               white = static_cast<TColor>(ColorToRGB(clWindow));
  // Cases run in order, and each keeps the settings of those before it. The third gives the combo
  // box its own 3D look under a flat parent; the fourth sets the parent back to 3D and the combo
  // box flat.
  struct Case {
    const char* what;
    std::function<void()> set;
    int edge;
    TColor corner, inside;  // at the window's top left and one pixel in
  } cases[] = {
      {"sunken by default", [] {}, 2, shadow, dark},
      {"the parent's flat look", [&] { top->SetCtl3D(false); }, 1, frame, white},
      {"its own sunken one against the parent's", [&] { combo->SetCtl3D(true); }, 2, shadow, dark},
      {"its own flat one",
       [&] {
         top->SetCtl3D(true);
         combo->SetCtl3D(false);
       },
       1, frame, white},
  };
  // Moving the focus away keeps the field from being highlighted while pixels are read.
  button->SetFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    Pump();
    // A sunken border is two pixels wide, shadow then dark shadow from the top left, with the
    // window colour at the bottom right; a flat border is one frame-coloured line all round.
    EXPECT_EQ(combo->ClientOffset(), (TPoint{c.edge, c.edge}));
    const TRect w = combo->FormRect();
    EXPECT_EQ(FormPixel(*form, w.Left, w.Top), c.corner);
    EXPECT_EQ(FormPixel(*form, w.Left + 1, w.Top + 1), c.inside);
    EXPECT_EQ(FormPixel(*form, w.Right - 1, w.Bottom - 1), c.edge == 2 ? white : frame);
  }
}

TEST_F(UiComboBox, DestroyedWhileOpenLeavesNoPopup) {
  Type(*form, "{F4}");
  ASSERT_NE(app->Popup(), nullptr);
  // Destroying the control while its list is open also removes the application's popup. A click
  // where the list was then reaches no handler, so the last entry is still dropdown.
  combo->Destroy();
  EXPECT_EQ(app->Popup(), nullptr);
  Click(*form, 150, 130);
  Pump();
  EXPECT_EQ(log.back(), "dropdown");
}

}  // namespace
}  // namespace tavrel
