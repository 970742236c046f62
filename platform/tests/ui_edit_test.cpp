/*
 * Tests for the single-line edit control, driven through a form fixture with keystrokes typed as
 * text, injected mouse messages, pixels read back from the form's surface and a fake clock for the
 * caret. The fixture puts a GuardedEdit and a second plain TEdit on the form, counts the first
 * edit's OnChange calls and shows the form. Start brings the edit to a known state before each
 * scenario. The edit is shared by every row of the key table, so each row first undoes anything an
 * earlier row's setup may have changed. Two small subclasses check that a WndProc override can
 * refuse paste and cut, and that a PaintBackground override can show the parent through the
 * control.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tests/ui_form_fixture.h"
#include "platform/tests/ui_test_support.h"
#include "platform/ui/edit.h"
#include "platform/ui/metrics.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/utf8.h"

namespace tavrel {
namespace {

using test::Click;
using test::DoubleClick;
using test::FormPixel;
using test::Type;

// An edit whose paste and cut can be refused, as a subclass does by not
// passing the messages on.
class GuardedEdit : public TEdit {
 public:
  using TEdit::TEdit;
  // When true, WM_PASTE and WM_CUT return here and never reach TEdit::WndProc, so the text and the
  // clipboard stay as they were.
  bool refuse = false;
  // Every paste and cut message is counted, refused or not, because the count comes before the
  // refusal check.
  int pastes = 0, cuts = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_PASTE || m.Msg == WM_CUT) {
      (m.Msg == WM_PASTE ? pastes : cuts)++;
      if (refuse) return;
    }
    // All other messages, and clipboard messages while refuse is false, get the normal handling.
    TEdit::WndProc(m);
  }
};

class UiEdit : public test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // A 121 by 21 box; the sunken 3D border leaves a 117 by 17 client area, which a later test
    // checks.
    edit = Make<GuardedEdit>(form, Bounds(10, 10, 121, 21));
    other = Make<TEdit>(form, Bounds(10, 40, 121, 21));
    // Counts every OnChange so tests can tell a real change of the text from a caret move or a
    // refused edit.
    edit->OnChange = TNotifyEvent([this](TObject*) { ++changes; });
    Show();
  }
  // The edit focused with its text, the caret at the end and the counts cleared.
  void Start(const std::string& text) {
    // SetText puts the caret at the start, so the caret is moved to the end afterwards and not
    // before.
    edit->SetText(text);
    edit->SetFocus();
    // Utf8Length counts characters, not bytes: "h" plus two "é" is five bytes but a caret index of
    // 3.
    edit->SetSelStart(static_cast<int>(Utf8Length(text)));
    // Cleared after SetText and SetFocus so that only the scenario's own changes are counted.
    changes = 0;
    backend->beeps = 0;
  }
  // Form x of a character boundary.
  int FormX(int index) const { return edit->ClientToForm({edit->PosFromChar(index), 0}).X; }
  // A form y three pixels below the text rectangle's top, which lands on the first line of text
  // for clicks and pixel reads.
  int FormY() const { return edit->ClientToForm({0, edit->TextRect().Top + 3}).Y; }

  GuardedEdit* edit = nullptr;
  TEdit* other = nullptr;
  int changes = 0;
};

// One scenario: keys uses brace names such as {S+Left}, where C+ and S+ add Ctrl and Shift;
// positions are counted in characters.
struct KeyCase {
  const char* name;
  std::string text;                         // the text before, the caret at its end
  std::function<void(GuardedEdit&)> setup;  // may be empty
  std::string keys;
  std::string want;
  int selStart, selLength;
  int caret;  // the end of the selection the caret sits at
  // The number of beeps the keys should cause; a refused character or a change to a read-only edit
  // beeps.
  int beeps = 0;
};

TEST_F(UiEdit, KeySequencesGiveTextCaretAndSelection) {
  // Worked row, shift back over the anchor: the caret goes from 6 to 4, S+Right selects 4..5,
  // S+Left empties it again and the next S+Left selects 3..4 with the caret at 3. Worked row, max
  // length counts UTF-16 units: the emoji takes two units, so "a" plus the emoji fills a limit of
  // 3 and "b" beeps, leaving 2 characters.
  const std::vector<KeyCase> cases = {
      {"typing", "", {}, "abc", "abc", 3, 0, 3},
      {"typing replaces the selection", "hello world", {}, "{C+A}x", "x", 1, 0, 1},
      {"left and right", "abc", {}, "{Left}{Left}X{Right}Y", "aXbYc", 4, 0, 4},
      {"home and end", "abc", {}, "{Home}X{End}Y", "XabcY", 5, 0, 5},
      {"shift extends from the caret", "abcdef", {}, "{S+Left}{S+Left}", "abcdef", 4, 2, 4},
      {"typing over a shift selection", "abcdef", {}, "{S+Left}{S+Left}Z", "abcdZ", 5, 0, 5},
      {"typing a selection over itself", "abcdef", {}, "{S+Left}f", "abcdef", 6, 0, 6},
      {"shift+home", "abcdef", {}, "{Left}{Left}{Left}{S+Home}", "abcdef", 0, 3, 0},
      {"shift back over the anchor", "abcdef", {}, "{Left}{Left}{S+Right}{S+Left}{S+Left}", "abcdef", 3, 1, 3},
      {"left collapses a selection to its start", "abcdef", {}, "{C+A}{Left}", "abcdef", 0, 0, 0},
      {"right collapses a selection to its end", "abcdef", {}, "{Home}{S+Right}{S+Right}{Right}", "abcdef", 2, 0, 2},
      {"ctrl+left by words", "one two three", {}, "{C+Left}{C+Left}X", "one Xtwo three", 5, 0, 5},
      {"ctrl+right skips the word and its spaces", "one two three", {}, "{Home}{C+Right}X", "one Xtwo three", 5, 0, 5},
      {"ctrl+shift+left selects a word", "one two three", {}, "{C+S+Left}", "one two three", 8, 5, 8},
      {"backspace", "abc", {}, "{BS}", "ab", 2, 0, 2},
      {"backspace deletes the selection only", "abcd", {}, "{S+Left}{S+Left}{BS}", "ab", 2, 0, 2},
      {"backspace at the start", "abc", {}, "{Home}{BS}", "abc", 0, 0, 0},
      {"delete", "abc", {}, "{Home}{Del}", "bc", 0, 0, 0},
      {"delete at the end", "abc", {}, "{Del}", "abc", 3, 0, 3},
      {"characters, not bytes", "h\xC3\xA9\xC3\xA9", {}, "{Left}{BS}", "h\xC3\xA9", 1, 0, 1},
      {"copy then paste", "abc", {}, "{C+A}{C+C}{End}{C+V}", "abcabc", 6, 0, 6},
      {"cut then paste twice", "hello", {}, "{S+Home}{C+X}{C+V}{C+V}", "hellohello", 10, 0, 10},
      {"shift+del cuts, shift+ins pastes", "ab", {}, "{S+Left}{S+Del}{Home}{S+Ins}", "ba", 1, 0, 1},
      {"ctrl+ins copies", "ab", {}, "{C+A}{C+Ins}{End}{S+Ins}", "abab", 4, 0, 4},
      {"paste takes the first line only", "", [](GuardedEdit&) { Clipboard().SetAsText("one\ntwo"); }, "{C+V}", "one",
       3, 0, 3},
      {"max length stops typing", "", [](GuardedEdit& e) { e.SetMaxLength(3); }, "abcd", "abc", 3, 0, 3, 1},
      {"max length counts what the selection frees", "abc", [](GuardedEdit& e) { e.SetMaxLength(3); }, "{S+Left}xy",
       "abx", 3, 0, 3, 1},
      {"max length cuts a paste", "a",
       [](GuardedEdit& e) {
         // "a" plus "12345" under a limit of 4 keeps only "123" of the paste and beeps once.
         e.SetMaxLength(4);
         Clipboard().SetAsText("12345");
       },
       "{C+V}", "a123", 4, 0, 4, 1},
      {"max length counts UTF-16 units", "a", [](GuardedEdit& e) { e.SetMaxLength(3); },
       "\xF0\x9F\x98\x80"
       "b",
       "a\xF0\x9F\x98\x80", 2, 0, 2, 1},
      {"read-only refuses changes and beeps", "abc", [](GuardedEdit& e) { e.SetReadOnly(true); }, "x{BS}{Del}{C+V}",
       "abc", 3, 0, 3, 3},
      {"read-only still moves and selects", "abc", [](GuardedEdit& e) { e.SetReadOnly(true); }, "{S+Home}", "abc", 0, 3,
       0},
      {"a key-down handler swallows Delete", "abc",
       [](GuardedEdit& e) {
         // Setting the key code to zero before the edit acts on it makes the edit ignore Delete,
         // so "abc" stays whole.
         e.OnKeyDown = TKeyEvent([](TObject*, uint16_t& k, TShiftState) {
           if (k == VK_DELETE) k = 0;
         });
       },
       "{Home}{Del}", "abc", 0, 0, 0},
      {"a key-down handler turns Home into End", "abc",
       [](GuardedEdit& e) {
         // The key code is rewritten in place, so the edit moves to the end and "x" goes there,
         // not at the start.
         e.OnKeyDown = TKeyEvent([](TObject*, uint16_t& k, TShiftState) {
           if (k == VK_HOME) k = VK_END;
         });
       },
       "{Left}{Home}x", "abcx", 4, 0, 4},
      {"a key-press handler changes a character", "",
       [](GuardedEdit& e) {
         // The handler gets the character by reference and its change is what gets inserted.
         e.OnKeyPress = TKeyPressEvent([](TObject*, char32_t& c) {
           if (c == U',') c = U'.';
         });
       },
       "1,5", "1.5", 3, 0, 3},
      {"a key-press handler swallows a character", "",
       [](GuardedEdit& e) {
         // A zeroed character inserts nothing, so "+1+2" leaves "12".
         e.OnKeyPress = TKeyPressEvent([](TObject*, char32_t& c) {
           if (c == U'+') c = 0;
         });
       },
       "+1+2", "12", 2, 0, 2},
      {"a refused paste changes nothing", "ab",
       [](GuardedEdit& e) {
         // C+V and S+Ins are refused, S+Left still selects "b" at 1..2, and C+X and S+Del are
         // refused, so that selection stays.
         e.refuse = true;
         Clipboard().SetAsText("zz");
       },
       "{C+V}{S+Ins}{S+Left}{C+X}{S+Del}", "ab", 1, 1, 1},
      {"upper case", "", [](GuardedEdit& e) { e.SetCharCase(ecUpperCase); }, "ab\xC3\xA9", "AB\xC3\x89", 3, 0, 3},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every property any row's setup can touch goes back to its default, because the same edit
    // serves every row.
    edit->SetMaxLength(0);
    edit->SetReadOnly(false);
    edit->SetCharCase(ecNormal);
    edit->refuse = false;
    edit->OnKeyDown = {};
    edit->OnKeyPress = {};
    // An empty clipboard keeps a copy or cut from an earlier row out of this row's pastes.
    Clipboard().SetAsText("");
    Start(c.text);
    // Setup runs after Start, so the starting text is already in place whatever limit or handler
    // it sets.
    if (c.setup) c.setup(*edit);
    // Start already cleared the beeps, but setup ran after it, so they are cleared again and only
    // the typed keys count.
    backend->beeps = 0;
    Type(*form, c.keys);
    EXPECT_EQ(edit->Text(), c.want);
    EXPECT_EQ(edit->SelStart(), c.selStart);
    EXPECT_EQ(edit->SelLength(), c.selLength);
    EXPECT_EQ(edit->CaretPos(), c.caret);
    EXPECT_EQ(backend->beeps, c.beeps);
  }
}

// The three pastes are C+V, S+Ins and the direct PasteFromClipboard call, which also reaches
// WndProc as a message; the two cuts are C+X and S+Del. After C+A selected "ab", the clipboard
// still holds "zz".
TEST_F(UiEdit, TheRefusedClipboardMessagesReachedTheSubclass) {
  Start("ab");
  edit->refuse = true;
  Clipboard().SetAsText("zz");
  Type(*form, "{C+V}{S+Ins}{C+A}{C+X}{S+Del}");
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->pastes, 3);
  EXPECT_EQ(edit->cuts, 2);
  EXPECT_EQ(Clipboard().AsText(), "zz") << "a refused cut leaves the clipboard";
  EXPECT_EQ(changes, 0);
}

// Any change of the text fires OnChange, whether from code or from the user. Only the user's
// changes set Modified, and setting the same text again is no change.
TEST_F(UiEdit, OnChangeFollowsEveryChangeOfTheTextAndModifiedTheUsersOnly) {
  Start("");
  edit->SetText("512");
  EXPECT_EQ(changes, 1) << "a write from code";
  EXPECT_FALSE(edit->Modified());
  EXPECT_EQ(edit->SelStart(), 0) << "a new text puts the caret at the start";
  edit->SetText("512");
  EXPECT_EQ(changes, 1) << "the same text again";
  edit->SetSelStart(3);
  // A negative length selects backwards from 3 to 1, so typing "9" replaces "12" and "512" becomes
  // "59".
  edit->SetSelLength(-2);
  EXPECT_EQ(changes, 1) << "moving the caret";
  Type(*form, "9");
  EXPECT_EQ(edit->Text(), "59");
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(edit->Modified());
  Type(*form, "{Left}{Right}{S+Home}");
  EXPECT_EQ(changes, 2);
  // S+Home had selected "59" from the caret back to 0, so SetSelText replaces all of it.
  edit->SetSelText("7");
  EXPECT_EQ(edit->Text(), "7");
  EXPECT_EQ(changes, 3);
  // A write from code clears Modified; this is the fourth change.
  edit->SetText("1");
  EXPECT_FALSE(edit->Modified());
  edit->SetMaxLength(1);
  // With MaxLength 1 and the text "1", the typed "2" is refused, so the count stays at 4 and
  // EM_GETMODIFY reports 0.
  Type(*form, "{End}2");
  EXPECT_EQ(changes, 4) << "a refused character changes nothing";
  EXPECT_EQ(edit->Perform(EM_GETMODIFY), 0);
}

TEST_F(UiEdit, KeyboardFocusSelectsAllAndAClickPlacesTheCaret) {
  edit->SetText("hello world");
  other->SetFocus();
  bool leftDown = true;
  // GetKeyState sets its high bit, making the value negative, while the button is down; this shows
  // whether focus came from a click.
  edit->OnEnter = TNotifyEvent([&](TObject*) { leftDown = GetKeyState(VK_LBUTTON) < 0; });
  // Shift+Tab from the other edit lands on this one, which is keyboard entry, so AutoSelect
  // selects all 11 characters.
  Type(*form, "{S+Tab}");
  ASSERT_TRUE(edit->Focused());
  EXPECT_FALSE(leftDown);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 11) << "AutoSelect on keyboard entry";
  other->SetFocus();
  form->InjectMouse(WM_LBUTTONDOWN, FormX(2), FormY(), MK_LBUTTON);
  EXPECT_TRUE(leftDown) << "the left button is down as the click brings the focus";
  form->InjectMouse(WM_LBUTTONUP, FormX(2), FormY(), 0);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 0) << "a click brings the caret, not a selection";
  // With AutoSelect off, even keyboard-style focusing leaves no selection.
  edit->SetAutoSelect(false);
  other->SetFocus();
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(UiEdit, MousePlacesDragsAndSelectsWords) {
  Start("one two three");
  // A click goes to the nearest boundary: left of a glyph's middle before it.
  const int mid = (edit->PosFromChar(5) + edit->PosFromChar(6)) / 2;
  struct Place {
    int clientX;
    int want;
  } places[] = {
      {edit->PosFromChar(5), 5}, {mid - 1, 5}, {edit->PosFromChar(6), 6}, {-1, 0}, {edit->PosFromChar(13) + 40, 13}};
  for (const Place& p : places) {
    const TPoint f = edit->ClientToForm({p.clientX, edit->TextRect().Top + 3});
    Click(*form, f.X, f.Y);
    EXPECT_EQ(edit->SelStart(), p.want) << p.clientX;
    EXPECT_EQ(edit->SelLength(), 0);
  }
  // Drag right, then back over the anchor.
  form->InjectMouse(WM_LBUTTONDOWN, FormX(4), FormY(), MK_LBUTTON);
  form->InjectMouse(WM_MOUSEMOVE, FormX(7), FormY(), MK_LBUTTON);
  EXPECT_EQ(edit->SelStart(), 4);
  EXPECT_EQ(edit->SelLength(), 3);
  form->InjectMouse(WM_MOUSEMOVE, FormX(1), FormY(), MK_LBUTTON);
  form->InjectMouse(WM_LBUTTONUP, FormX(1), FormY(), 0);
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 3);
  EXPECT_EQ(edit->CaretPos(), 1);
  form->InjectMouse(WM_MOUSEMOVE, FormX(9), FormY(), 0);
  EXPECT_EQ(edit->SelLength(), 3) << "moving without the button selects nothing";
  // Shift+click extends from the anchor.
  Click(*form, FormX(2), FormY());
  form->InjectMouse(WM_LBUTTONDOWN, FormX(9), FormY(), MK_LBUTTON | MK_SHIFT);
  form->InjectMouse(WM_LBUTTONUP, FormX(9), FormY(), MK_SHIFT);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 7);
  // A double click selects the word under the pointer.
  struct Word {
    int inside;  // a character in it
    int start, length;
  } words[] = {{5, 4, 3}, {0, 0, 3}, {12, 8, 5}, {3, 3, 1}};
  for (const Word& w : words) {
    // The middle of the character, so the click cannot fall on a boundary.
    const int x = (FormX(w.inside) + FormX(w.inside + 1)) / 2;
    DoubleClick(*form, x, FormY());
    EXPECT_EQ(edit->SelStart(), w.start) << w.inside;
    EXPECT_EQ(edit->SelLength(), w.length) << w.inside;
  }
}

// Glyphs drawn from the caret positions land where the whole text puts
// them: the edit's positions are the canvas's own measurement.
TEST_F(UiEdit, CaretPositionsAgreeWithTheDrawnGlyphs) {
  // Each literal becomes a std::string copy so that substr and Utf8Offset can work on it.
  for (const std::string text : {"Wavy fill.", "Fr\xC3\xA9quence 44100 Hz", "iiIlWWmm"}) {
    SCOPED_TRACE(text);
    edit->SetText(text);
    const int n = static_cast<int>(Utf8Length(text));
    TBitmap whole = test::WhiteBitmap(200, 20);
    whole.Canvas().Font().Assign(edit->Font());
    // A clear brush stops the second piece's background from painting over ink from the first
    // piece that reaches past the split.
    whole.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    whole.Canvas().TextOut(0, 0, text);
    for (int i = 1; i < n; ++i) {
      TBitmap split = test::WhiteBitmap(200, 20);
      TCanvas& c = split.Canvas();
      c.Font().Assign(edit->Font());
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.TextOut(0, 0, text.substr(0, Utf8Offset(text, i)));
      // The offset is taken from boundary 0, so the edit's own alignment and padding cancel out;
      // zero differing pixels means PosFromChar matches where the canvas itself puts each glyph.
      c.TextOut(edit->PosFromChar(i) - edit->PosFromChar(0), 0, text.substr(Utf8Offset(text, i)));
      ASSERT_EQ(CountDifferentPixels(whole.Surface(), split.Surface()), 0) << "split at " << i;
    }
  }
}

TEST_F(UiEdit, SelectionIsPaintedBetweenTheCaretPositionsWhileFocused) {
  Start("abcdef");
  edit->SetSelStart(1);
  edit->SetSelLength(3);
  Pump();
  const int y = FormY();
  const TColor highlight = static_cast<TColor>(ColorToRGB(clHighlight));
  // The range runs from one pixel before the text to two past it, so the selection's edges are
  // checked on both sides.
  for (int x = FormX(0) - 1; x < FormX(6) + 2; ++x) {
    // The selection 1..4 covers the pixels from boundary 1 up to, but not including, boundary 4.
    const bool inside = x >= FormX(1) && x < FormX(4);
    // Inside, every pixel is highlight or highlighted text; outside none is highlight.
    const TColor p = FormPixel(*form, x, edit->ClientToForm({0, edit->TextRect().Top}).Y);
    EXPECT_EQ(p == highlight, inside) << x << " at " << y;
  }
  // Without the focus, the same columns show no highlight.
  other->SetFocus();
  Pump();
  for (int x = FormX(1); x < FormX(4); ++x)
    EXPECT_NE(FormPixel(*form, x, edit->ClientToForm({0, edit->TextRect().Top}).Y), highlight)
        << "no selection shown without the focus";
}

TEST_F(UiEdit, CaretBlinksOnTheFakeClockOnlyWhileFocused) {
  Start("ab");
  Pump();
  const int x = FormX(2), y = FormY();
  const TColor white = static_cast<TColor>(ColorToRGB(clWindow));
  ASSERT_TRUE(edit->CaretShowing());
  EXPECT_NE(FormPixel(*form, x, y), white) << "the caret column is inverted";
  // The caret stays visible through half - 1 milliseconds, hides at exactly half, and shows again
  // after one more half.
  const uint32_t half = GetCaretBlinkTime();
  clock->Advance(half - 1);
  Pump();
  EXPECT_TRUE(edit->CaretShowing());
  clock->Advance(1);
  Pump();
  EXPECT_FALSE(edit->CaretShowing());
  EXPECT_EQ(FormPixel(*form, x, y), white);
  clock->Advance(half);
  Pump();
  EXPECT_TRUE(edit->CaretShowing());
  // Typing shows the caret at once and starts the period again.
  clock->Advance(half - 10);
  Pump();
  // Typing at half - 10 starts the period again. Without that, the caret would hide 10 ms later;
  // here it still shows half - 1 later.
  Type(*form, "c");
  clock->Advance(half - 1);
  Pump();
  EXPECT_TRUE(edit->CaretShowing());
  // The caret goes to the other edit, and this one stays hidden through three further periods.
  other->SetFocus();
  Pump();
  EXPECT_FALSE(edit->CaretShowing());
  EXPECT_TRUE(other->CaretShowing());
  EXPECT_EQ(FormPixel(*form, FormX(3), y), white);
  for (int i = 0; i < 3; ++i) {
    clock->Advance(half);
    Pump();
    EXPECT_FALSE(edit->CaretShowing());
  }
}

TEST_F(UiEdit, LongTextScrollsToKeepTheCaretInTheTextRectangle) {
  // 60 pixels is too narrow for the 43-character text, so the view must scroll.
  edit->SetWidth(60);
  Start("the quick brown fox jumps over the lazy dog");
  const TRect r = edit->TextRect();
  auto inside = [&] {
    const int x = edit->PosFromChar(edit->CaretPos());
    return x >= r.Left && x <= r.Right - 1;
  };
  EXPECT_TRUE(inside()) << "at the end";
  // At the end, the caret sits on the last column of the rectangle, r.Right - 1, and not deeper.
  EXPECT_EQ(edit->PosFromChar(edit->CaretPos()), r.Right - 1) << "scrolled no further than needed";
  // 43 Lefts take the caret from 43 to 0, and the view must follow at every step.
  for (int i = 0; i < 43; ++i) {
    Type(*form, "{Left}");
    ASSERT_TRUE(inside()) << i;
  }
  EXPECT_EQ(edit->PosFromChar(0), r.Left);
  Type(*form, "{End}xyz");
  EXPECT_TRUE(inside());
  // After select-all, backspace and "ab", the short text starts at the rectangle's left again.
  Type(*form, "{C+A}{BS}ab");
  EXPECT_EQ(edit->PosFromChar(0), r.Left) << "short again: no scrolling left";
}

TEST_F(UiEdit, AlignmentAndTextRectanglePlaceTheText) {
  Start("ab");
  const TRect r = edit->TextRect();
  const int w = edit->PosFromChar(2) - edit->PosFromChar(0);
  // One column stays kept, the same r.Right - 1 limit the caret keeps when scrolling.
  const int room = r.Width() - 1;
  struct Case {
    TAlignment a;
    int first;
  } cases[] = {{taLeftJustify, r.Left}, {taRightJustify, r.Left + room - w}, {taCenter, r.Left + (room - w) / 2}};
  for (const Case& c : cases) {
    edit->SetAlignment(c.a);
    EXPECT_EQ(edit->PosFromChar(0), c.first) << c.a;
    // A point 5 pixels past the end of "ab" maps to boundary 2 under every alignment.
    EXPECT_EQ(edit->CharFromPos(c.first + w + 5), 2);
  }
  edit->SetAlignment(taLeftJustify);
  EXPECT_EQ(edit->ClientRect(), Rect(0, 0, 117, 17)) << "the sunken edge is the frame";
  TRect set = Rect(0, 4, 40, 18);
  // EM_SETRECTNP sets the formatting rectangle without repainting; EM_GETRECT must return it
  // unchanged.
  edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&set));
  TRect got;
  edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, set);
  // With the rectangle's left at 0, the first character starts at client x 0.
  EXPECT_EQ(edit->PosFromChar(0), 0);
  // Thirty W's reach past 40 pixels, so the drawing must be clipped at the rectangle's right.
  edit->SetText(std::string(30, 'W'));
  Pump();
  TBitmap shot;
  shot.AssignSurface(form->Surface());
  const TPoint o = edit->ClientToForm({0, 0});
  TBitmap inner = test::WhiteBitmap(edit->ClientWidth(), edit->ClientHeight());
  inner.Canvas().CopyRect(Rect(0, 0, inner.Width(), inner.Height()), shot.Canvas(),
                          Bounds(o.X, o.Y, inner.Width(), inner.Height()));
  const TRect ink = test::InkBounds(inner, static_cast<TColor>(ColorToRGB(clWindow)));
  EXPECT_GE(ink.Top, 4) << "text from the rectangle's top";
  EXPECT_LE(ink.Right, 40) << "clipped at its right";
  // A zero lParam restores the default rectangle, one pixel inside the 117 by 17 client area.
  edit->Perform(EM_SETRECT, 0, 0);
  EXPECT_EQ(edit->TextRect(), Rect(1, 1, 116, 16)) << "back to the default";
}

TEST_F(UiEdit, BorderStylesDrawInTheFrame) {
  Pump();
  const TPoint o = edit->FormRect().TopLeft();
  // The 3D frame has a shadow outer edge and a dark-shadow inner edge at the top left, and a
  // highlight at (120, 20), the last pixel of the 121 by 21 box.
  EXPECT_EQ(FormPixel(*form, o.X, o.Y), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(FormPixel(*form, o.X + 1, o.Y + 1), static_cast<TColor>(ColorToRGB(cl3DDkShadow)));
  EXPECT_EQ(FormPixel(*form, o.X + 120, o.Y + 20), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
  // The flat border is one black pixel wide, which leaves a 119 by 19 client area.
  edit->SetCtl3D(false);
  Pump();
  EXPECT_EQ(edit->ClientRect(), Rect(0, 0, 119, 19));
  EXPECT_EQ(FormPixel(*form, o.X, o.Y), clBlack);
  EXPECT_EQ(FormPixel(*form, o.X + 1, o.Y + 1), static_cast<TColor>(ColorToRGB(clWindow)));
  // With no border, the client area fills the whole box and starts at its corner.
  edit->SetBorderStyle(bsNone);
  Pump();
  EXPECT_EQ(edit->ClientRect(), Rect(0, 0, 121, 21));
  EXPECT_EQ(FormPixel(*form, o.X, o.Y), static_cast<TColor>(ColorToRGB(clWindow)));
  EXPECT_EQ(edit->ClientToForm({0, 0}), o);
}

TEST_F(UiEdit, PostedKeyDownsRunTheKeyRoad) {
  Start("abc");
  std::vector<uint16_t> seen;
  edit->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& k, TShiftState) { seen.push_back(k); });
  // A posted message waits in the queue, so the caret does not move until Pump dispatches it.
  PostMessage(edit->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(edit->CaretPos(), 3) << "posted, not sent";
  Pump();
  EXPECT_EQ(edit->CaretPos(), 2);
  // A posted Tab moves the focus to the other edit, and both posted keys pass through OnKeyDown.
  PostMessage(edit->Handle(), WM_KEYDOWN, VK_TAB, 0);
  Pump();
  EXPECT_TRUE(other->Focused()) << "a posted Tab moves the focus";
  EXPECT_EQ(seen, (std::vector<uint16_t>{VK_LEFT, VK_TAB}));
}

// An edit that draws no background of its own shows its parent, windowless
// controls included, exactly where they lie under its client area.
class SeeThroughEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  // Draws the parent's pixels, windowless controls included, instead of the edit's own background.
  void PaintBackground(TCanvas& c) override { PaintParentBackground(*this, c); }
};

TEST_F(UiEdit, AControlCanShowItsParentBehindIt) {
  // A yellow panel holding a windowless label, so the parent background has more than one colour
  // behind the edit.
  auto* panel = Make<TCustomControl>(form, Bounds(150, 80, 150, 60));
  panel->SetColor(clYellow);
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(panel);
  label->SetBounds(15, 15, 10, 10);
  label->SetCaption("WWWW");
  auto* see = Make<SeeThroughEdit>(panel, Bounds(10, 10, 80, 30));
  // The snapshot is taken with the edit hidden, showing exactly what lies under its client area.
  see->SetVisible(false);
  Pump();
  TBitmap before;
  before.AssignSurface(form->Surface());
  see->SetVisible(true);
  Pump();
  const TRect client = see->ClientFormRect();
  int compared = 0;
  for (int y = client.Top; y < client.Bottom; ++y)
    for (int x = client.Left; x < client.Right; ++x, ++compared)
      ASSERT_EQ(FormPixel(*form, x, y), before.Canvas().Pixel(x, y)) << x << "," << y;
  // An 80 by 30 box less the 2-pixel sunken frame on each side gives 76 by 26 client pixels.
  EXPECT_EQ(compared, 76 * 26);
  EXPECT_NE(FormPixel(*form, client.Left - 1, client.Top - 1), clYellow) << "its own frame";
  see->SetText("ab");
  Pump();
  int changed = 0;
  for (int y = client.Top; y < client.Bottom; ++y)
    for (int x = client.Left; x < client.Right; ++x) {
      // Only pixels that differ from the snapshot are counted and checked.
      if (FormPixel(*form, x, y) == before.Canvas().Pixel(x, y)) continue;
      ++changed;
      const int cx = x - client.Left;
      // Changes may fall between boundaries 0 and 2, plus one column past the end.
      EXPECT_TRUE(cx >= see->PosFromChar(0) && cx < see->PosFromChar(2) + 1) << "only the text differs: " << x;
    }
  EXPECT_GT(changed, 10) << "its text over the parent";
}

}  // namespace
}  // namespace tavrel
