/*
 * Tests TAdvSpinEdit on a test form: clamping to its bounds, reading and writing each spin kind,
 * stepping by keys, calls and buttons, character filtering, clipboard use, and the rewrite done
 * when the focus leaves. SpinTest adds a second edit as a place to move the focus to, and puts
 * back the process-wide format settings after each test, because some tests change the locale.
 * Most tests build a fresh spin for each case and Destroy it at the end of the loop, so no state
 * passes between cases. Keystrokes go to the form through test::Type, so a test focuses the spin
 * before typing.
 */
#include "controls/AdvSpin.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/tests/controls_test_support.h"
#include "platform/tests/ui_form_fixture.h"

namespace tavrel {
namespace {

class SpinTest : public test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The locale is saved before any test changes it, and TearDown puts it back.
    saved_locale_ = FormatSettings();
    // other is the control that tests focus to make the spin lose the focus, which fires its exit
    // handling.
    other = Make<TEdit>(form, Bounds(8, 8, 100, 21));
  }
  void TearDown() override {
    SetFormatSettings(saved_locale_);
    ControlsTest::TearDown();
  }
  // The main window's buffer-size field.
  TAdvSpinEdit* MainSpin() {
    // Bounded to 32..8192 and starting at 512, with no focus colour. OnChange is attached after
    // SetValue, so the starting value adds nothing to changes, which counts every later change.
    auto* e = Make<TAdvSpinEdit>(form, Bounds(304, 88, 129, 22));
    e->SetDirection(spHorizontal);
    e->SetColor(16771030);
    e->SetFocusColor(clNone);
    e->SetMinValue(32);
    e->SetMaxValue(8192);
    e->SetValue(512);
    e->OnChange = TNotifyEvent([this](TObject*) { ++changes; });
    return e;
  }
  // Each call places a new spin at the same bounds, so callers destroy the previous one first when
  // looping.
  TAdvSpinEdit* Spin(TAdvSpinType kind = sptNormal) {
    auto* e = Make<TAdvSpinEdit>(form, Bounds(10, 100, 129, 22));
    e->SetSpinType(kind);
    return e;
  }
  void Focus(TWinControl* c) {
    Paint();
    c->SetFocus();
  }
  // Text, caret and selection as the user would leave them.
  static void Place(TAdvSpinEdit* e, const std::string& text, int caret, int selection = 0) {
    // SelStart is set before SelLength, as the length counts from the start; setting the text
    // first keeps it from moving the caret afterwards.
    e->SetText(text);
    e->SetSelStart(caret);
    e->SetSelLength(selection);
  }
  void Type(const std::string& keys) { test::Type(*form, keys); }
  // Only the date format and separator are filled in; every other setting keeps its default.
  void UseLocale(const std::string& dateFormat, char32_t dateSep) {
    TFormatSettings fs;
    fs.ShortDateFormat = dateFormat;
    fs.DateSeparator = dateSep;
    SetFormatSettings(fs);
  }

  TEdit* other = nullptr;
  int changes = 0;

 private:
  TFormatSettings saved_locale_;
};

// SetVersion is ignored, so the version stays read-only. The button is 15 pixels wide and points
// its FocusControl back at the edit.
TEST_F(SpinTest, CreatedWithItsDefaults) {
  TAdvSpinEdit* e = Spin();
  EXPECT_EQ(e->Text(), "0");
  EXPECT_EQ(e->Version(), "1.4.5.2");
  e->SetVersion("9.9.9.9");
  EXPECT_EQ(e->Version(), "1.4.5.2");
  EXPECT_EQ(e->Increment(), 1);
  EXPECT_EQ(e->IncrementPage(), 10);
  EXPECT_DOUBLE_EQ(e->IncrementFloat(), 0.1);
  EXPECT_EQ(e->FocusColor(), clWindow);
  EXPECT_TRUE(e->AllowNullValue());
  EXPECT_EQ(e->Button()->Width(), 15);
  EXPECT_EQ(e->Button()->FocusControl(), e);
}

// ---- clamps ---------------------------------------------------------------------

TEST_F(SpinTest, IntegerClampFollowsTheBoundsThatAreSet) {
  // Both bounds zero means no bounds at all; a maximum below the minimum leaves only the minimum;
  // otherwise the value is clamped to min..max, even when the two are equal (5..5 turns 7 into 5).
  // The input is 64-bit, and values outside int saturate at INT_MAX or INT_MIN.
  struct Case {
    int min, max;
    int64_t in;
    int out;
  } cases[] = {
      {0, 0, -5, -5},
      {0, 0, 1000000000, 1000000000},
      {32, 8192, 9999, 8192},
      {32, 8192, 5, 32},
      {32, 8192, 512, 512},
      {0, 100, -5, 0},
      {0, 100, 200, 100},
      {5, 5, 7, 5},
      // Only a minimum, or an inverted range: the minimum alone applies.
      {10, 0, 5, 10},
      {10, 0, 20, 20},
      {100, 10, 50, 100},
      {100, 10, 500, 500},
      {0, 0, int64_t{INT_MAX} + 1, INT_MAX},
      {0, 0, int64_t{INT_MIN} - 1, INT_MIN},
  };
  TAdvSpinEdit* e = Spin();
  for (const Case& c : cases) {
    e->SetMinValue(c.min);
    e->SetMaxValue(c.max);
    EXPECT_EQ(e->ClampValue(c.in), c.out) << c.min << ".." << c.max << " " << c.in;
    // SetValue takes an int, so only inputs that fit are written, and the text must then show the
    // clamped value.
    if (c.in >= INT_MIN && c.in <= INT_MAX) {
      e->SetValue(static_cast<int>(c.in));
      EXPECT_EQ(e->Text(), std::to_string(c.out));
    }
  }
}

// Float and date clamps share one rule that differs from the integer one: equal bounds, such as
// 1.5..1.5, mean no bounds, so 7 passes unchanged. An inverted pair keeps only the minimum, so
// with 2..1 a 5 stays while 0 becomes 2.
TEST_F(SpinTest, FloatAndDateClampsNeedDifferentBounds) {
  struct Case {
    double min, max, in, out;
  } cases[] = {
      {0, 0, -7.5, -7.5}, {1.5, 1.5, 7, 7}, {1, 2, 3, 2},
      {1, 2, 0, 1},       {1, 2, 1.5, 1.5}, {2, 1, 5, 5},  // inverted: the minimum alone
      {2, 1, 0, 2},
  };
  TAdvSpinEdit* e = Spin(sptFloat);
  for (const Case& c : cases) {
    e->SetMinFloatValue(c.min);
    e->SetMaxFloatValue(c.max);
    EXPECT_EQ(e->ClampFloat(c.in), c.out) << c.min << ".." << c.max << " " << c.in;
    e->SetMinDateValue(c.min);
    e->SetMaxDateValue(c.max);
    EXPECT_EQ(e->ClampDate(c.in), c.out) << "date " << c.min << ".." << c.max << " " << c.in;
  }
}

// ---- reading and writing ----------------------------------------------------------

TEST_F(SpinTest, TextsReadPerKindAndFallBackWhenTheyDoNotRead) {
  const TDateTime jan31 = EncodeDate(2024, 1, 31).value();
  // An empty text reads as 0 for normal, float and time, but as the minimum for hex; any other
  // text that does not read falls back to the kind's minimum: 32 for normal and hex, -2.5 for
  // float and 40000 for date. An unreadable time reads as 0.
  struct Case {
    TAdvSpinType kind;
    const char* text;
    double value;
  } cases[] = {
      {sptNormal, "512", 512},
      {sptNormal, " 7 ", 7},
      {sptNormal, "", 0},
      {sptNormal, "12a", 32},
      {sptNormal, "99999999999", 32},
      {sptFloat, "1.5", 1.5},
      {sptFloat, "", 0},
      {sptFloat, "1.5x", -2.5},
      {sptHex, "0x1F", 31},
      {sptHex, "0x123456789", 32},
      {sptHex, "0x1Z", 32},
      {sptHex, "", 32},
      {sptHex, "0xFFFFFFFF", -1},
      {sptTime, "1:02:03", EncodeTime(1, 2, 3)},
      {sptTime, "", 0},
      {sptTime, "25:00:00", 0},
      {sptDate, "31/01/2024", jan31},
      {sptDate, "31/02/2024", 40000},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(c.kind);
    e->SetMinValue(32);
    e->SetMinFloatValue(-2.5);
    e->SetMinDateValue(40000);
    e->SetText(c.text);
    double got = 0;
    switch (c.kind) {
      case sptNormal: got = e->Value(); break;
      case sptFloat: got = e->FloatValue(); break;
      case sptHex: got = e->HexValue(); break;
      case sptTime: got = e->TimeValue(); break;
      // DatePart drops the time of day, so only the calendar day is compared.
      case sptDate: got = DatePart(e->DateValue()); break;
    }
    EXPECT_EQ(got, c.value) << c.kind << " '" << c.text << "'";
    e->Destroy();
  }
  // A date read keeps the time of day last written.
  TAdvSpinEdit* e = Spin(sptDate);
  // The text shows only the date, while the 0.25 time of day stays in the value, and reading
  // 01/02/2024 keeps it: jan31 + 1.25.
  e->SetDateValue(jan31 + 0.25);
  EXPECT_EQ(e->Text(), "31/01/2024");
  e->SetText("01/02/2024");
  EXPECT_EQ(e->DateValue(), jan31 + 1.25);
}

TEST_F(SpinTest, WritersFormatPerKind) {
  TAdvSpinEdit* e = Spin(sptHex);
  e->SetHexValue(-1);
  EXPECT_EQ(e->Text(), "0xFFFFFFFF");
  e->SetHexValue(31);
  EXPECT_EQ(e->Text(), "0x1F");
  e->SetMaxLength(4);
  // "0x1F0" has five characters against a MaxLength of 4, so the text and the value both keep
  // 0x1F.
  e->SetHexValue(0x1F0);
  EXPECT_EQ(e->Text(), "0x1F") << "a text longer than MaxLength is not written";
  EXPECT_EQ(e->HexValue(), 31);

  TAdvSpinEdit* f = Spin(sptFloat);
  struct Case {
    int precision;
    double v;
    const char* text;
  } floats[] = {{0, 1.0 / 3, "0.333333333333333"}, {-1, 1.0 / 3, "0.3333"}, {2, 1.0 / 3, "0.33"}, {2, 2, "2.00"}};
  for (const Case& c : floats) {
    // Precision -1 gives four significant digits, here "0.3333", while 0 gives the full 15.
    f->SetPrecision(c.precision);
    f->SetFloatValue(c.v);
    EXPECT_EQ(f->Text(), c.text) << c.precision;
  }
  f->SetPrecision(3);
  EXPECT_EQ(f->Text(), "2.000") << "a new precision rewrites the value";

  TAdvSpinEdit* t = Spin(sptTime);
  t->SetTimeValue(EncodeTime(1, 2, 3));
  EXPECT_EQ(t->Text(), "1:02:03");
  // Turning seconds off rewrites the text as 1:02; turning them back on gives 1:02:00, so the
  // earlier seconds do not come back.
  t->SetShowSeconds(false);
  EXPECT_EQ(t->Text(), "1:02");
  t->SetShowSeconds(true);
  EXPECT_EQ(t->Text(), "1:02:00");
  TAdvSpinEdit* n = Spin();
  n->SetEditorEnabled(false);
  n->SetValue(12);
  EXPECT_EQ(n->SelLength(), 2) << "a field the user cannot edit shows its value selected";
  n->SetShowSeconds(false);
  EXPECT_TRUE(n->ShowSeconds()) << "ignored by the other kinds";

  // A new kind reads the value in that kind and writes it back.
  n->SetSpinType(sptFloat);
  // "12" reads as the float 12 and is written back unchanged.
  EXPECT_EQ(n->Text(), "12");
  n->SetSpinType(sptHex);
  EXPECT_EQ(n->Text(), "0x0") << "\"12\" is no hex text: the minimum";
}

// ---- keys ----------------------------------------------------------------------------

TEST_F(SpinTest, KeysStepTheIntegerWithinItsBounds) {
  // Up and Down step by Increment (1), PgUp and PgDn by IncrementPage (10), and holding Ctrl
  // changes neither. A step past a bound stops at it, so 8190 plus 10 gives 8192. With 100..10
  // only the minimum holds, so 150 can step up; with no bounds the steps stop at the int limits.
  struct Case {
    int min, max;
    std::string text;
    const char* keys;
    std::string result;
  } cases[] = {
      {32, 8192, "512", "{Up}", "513"},
      {32, 8192, "512", "{Down}", "511"},
      {32, 8192, "512", "{PgUp}", "522"},
      {32, 8192, "512", "{PgDn}", "502"},
      {32, 8192, "512", "{C+Up}", "513"},
      {32, 8192, "512", "{C+PgDn}", "502"},
      {32, 8192, "8192", "{Up}", "8192"},
      {32, 8192, "8190", "{PgUp}", "8192"},
      {32, 8192, "32", "{Down}", "32"},
      {32, 8192, "35", "{PgDn}", "32"},
      {100, 10, "150", "{Up}", "151"},
      {100, 10, "100", "{Down}", "100"},
      {0, 0, "-5", "{Down}", "-6"},
      {0, 0, "2147483647", "{Up}", "2147483647"},
      {0, 0, "-2147483648", "{PgDn}", "-2147483648"},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin();
    e->SetMinValue(c.min);
    e->SetMaxValue(c.max);
    // The spin is focused before Place because entering the field selects all its text, and Place
    // then sets the caret that the step must put back.
    Focus(e);
    Place(e, c.text, 1);
    Type(c.keys);
    EXPECT_EQ(e->Text(), c.result) << c.min << ".." << c.max << " " << c.text << " " << c.keys;
    EXPECT_EQ(e->SelStart(), 1) << "the caret is put back";
    // Modified is set only when the step really changed the text; a step held at a bound leaves it
    // unset.
    EXPECT_EQ(e->Modified(), c.result != c.text);
    e->Destroy();
  }
}

// A step that makes the text gain or lose its "-" moves the caret with the
// digits it stood by; a step up that shortens the text selects from the
// caret to the end.
TEST_F(SpinTest, TheCaretFollowsTheDigitsWhenAStepAddsOrRemovesTheSign) {
  struct Case {
    std::string text;
    int caret;
    bool up;
    std::string result;
    int caretAfter, selection;
  } cases[] = {
      {"0", 1, false, "-1", 2, 0}, {"0", 0, false, "-1", 1, 0}, {"-1", 2, true, "0", 1, 0},
      {"-1", 1, true, "0", 0, 1},  {"1", 1, false, "0", 1, 0},  {"-5", 2, false, "-6", 2, 0},
      {"-3", 2, true, "-2", 2, 0},
  };
  // For example "-1" with the caret at 1 stepped up gives "0": the caret moves back one to 0 with
  // the digit, and because a step up shortened the text, the one character after the caret is
  // selected.
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin();
    Place(e, c.text, c.caret);
    if (c.up)
      e->StepUp();
    else
      e->StepDown();
    EXPECT_EQ(e->Text(), c.result) << c.text << (c.up ? " up" : " down");
    EXPECT_EQ(e->SelStart(), c.caretAfter) << c.text << " caret " << c.caret << (c.up ? " up" : " down");
    EXPECT_EQ(e->SelLength(), c.selection) << c.text << " caret " << c.caret << (c.up ? " up" : " down");
    e->Destroy();
  }
}

// Float steps by IncrementFloat (0.1) and pages by 1. Hex steps by 1 with no bounds, so 0x0 down
// wraps to 0xFFFFFFFF, and its page keys change nothing; the page keys leave time unchanged too.
TEST_F(SpinTest, KeysStepEachKind) {
  struct Case {
    TAdvSpinType kind;
    std::string text;
    const char* keys;
    std::string result;
  } cases[] = {
      {sptFloat, "1.5", "{Up}", "1.6"},   {sptFloat, "1.5", "{PgDn}", "0.5"},
      {sptHex, "0x1F", "{Up}", "0x20"},   {sptHex, "0x0", "{Down}", "0xFFFFFFFF"},
      {sptHex, "0x1F", "{PgUp}", "0x1F"}, {sptTime, "1:00:00", "{PgUp}", "1:00:00"},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(c.kind);
    Focus(e);
    Place(e, c.text, 0);
    Type(c.keys);
    EXPECT_EQ(e->Text(), c.result) << c.kind << " " << c.text << " " << c.keys;
    e->Destroy();
  }
}

// The caret picks the place value that changes: in "123" the caret at 1 changes the hundreds (+100
// gives 223, -100 gives 23), while the caret at 0 or at the end changes the ones. In "123.45" with
// precision 2 the caret after the point changes the ones, and carets 5 and 6 change tenths and
// hundredths, while caret 0 steps by IncrementFloat. In "-12" the caret after the sign changes the
// ones, so up gives -11. A step that would pass INT_MAX leaves the text alone.
TEST_F(SpinTest, SmartStepChangesTheDigitLeftOfTheCaret) {
  struct Case {
    TAdvSpinType kind;
    std::string text;
    int caret;
    std::string up, down;
  } cases[] = {
      {sptNormal, "123", 3, "124", "122"},
      {sptNormal, "123", 1, "223", "23"},
      {sptNormal, "123", 0, "124", "122"},
      {sptNormal, "-12", 1, "-11", "-13"},
      {sptNormal, "-12", 2, "-2", "-22"},
      {sptFloat, "123.45", 0, "123.55", "123.35"},
      {sptFloat, "123.45", 1, "223.45", "23.45"},
      {sptFloat, "123.45", 2, "133.45", "113.45"},
      {sptFloat, "123.45", 3, "124.45", "122.45"},
      {sptFloat, "123.45", 4, "124.45", "122.45"},
      {sptFloat, "123.45", 5, "123.55", "123.35"},
      {sptFloat, "123.45", 6, "123.46", "123.44"},
      {sptNormal, "2147483647", 1, "2147483647", "1147483647"},
  };
  // By the arrow keys, and by IncSmart and DecSmart themselves.
  for (const Case& c : cases) {
    // Every case runs four times: up and down, each by arrow key and by a direct IncSmart or
    // DecSmart call, and all four must agree.
    for (bool up : {true, false})
      for (bool keys : {true, false}) {
        TAdvSpinEdit* e = Spin(c.kind);
        e->SetIncrementSmart(true);
        e->SetPrecision(c.kind == sptFloat ? 2 : 0);
        Focus(e);
        Place(e, c.text, c.caret);
        if (keys)
          Type(up ? "{Up}" : "{Down}");
        else if (up)
          e->IncSmart();
        else
          e->DecSmart();
        EXPECT_EQ(e->Text(), up ? c.up : c.down)
            << c.text << " caret " << c.caret << (up ? " up" : " down") << (keys ? " by key" : "");
        e->Destroy();
      }
  }
  // Page keys step smart too while nothing is selected; with a selection they page.
  TAdvSpinEdit* e = Spin();
  e->SetIncrementSmart(true);
  Focus(e);
  Place(e, "123", 1);
  Type("{PgUp}");
  EXPECT_EQ(e->Text(), "223");
  // With one character selected, PgUp pages by IncrementPage instead, giving 133.
  Place(e, "123", 1, 1);
  Type("{PgUp}");
  EXPECT_EQ(e->Text(), "133");
}

// The field under the caret is the one that steps. In dd/MM/yyyy, caret 0 adds a day, so 31/01
// becomes 01/02; carets 3 and 4 step the month with IncMonth's month-end rule; carets 8 and 10
// step the year with AddYears. In M/d/yyyy the month comes first, USDates is set, and a year step
// past 9999 changes nothing.
TEST_F(SpinTest, DateStepsTakeTheFieldUnderTheCaret) {
  struct Case {
    const char* format;
    std::string text;
    int caret;
    bool up;
    std::string result;
  } cases[] = {
      {"dd/MM/yyyy", "31/01/2024", 0, true, "01/02/2024"},  // day
      {"dd/MM/yyyy", "31/01/2024", 4, true, "29/02/2024"},  // month keeps the month end
      {"dd/MM/yyyy", "31/03/2024", 3, false, "29/02/2024"},
      {"dd/MM/yyyy", "31/01/2024", 8, true, "31/01/2025"},  // year
      {"dd/MM/yyyy", "29/02/2024", 8, true, "28/02/2025"},
      {"dd/MM/yyyy", "29/02/2024", 10, false, "28/02/2023"},
      {"M/d/yyyy", "1/31/2024", 0, true, "2/29/2024"},  // month first
      {"M/d/yyyy", "1/31/2024", 3, true, "2/1/2024"},   // then the day
      {"M/d/yyyy", "2/29/2024", 6, true, "2/28/2025"},
      {"M/d/yyyy", "12/31/9999", 8, true, "12/31/9999"},  // no year 10000
  };
  for (const Case& c : cases) {
    // The locale is set before the spin is created in each case.
    UseLocale(c.format, U'/');
    TAdvSpinEdit* e = Spin(sptDate);
    Focus(e);
    Place(e, c.text, c.caret);
    Type(c.up ? "{Up}" : "{Down}");
    EXPECT_EQ(e->Text(), c.result) << c.format << " " << c.text << " at " << c.caret;
    EXPECT_EQ(e->USDates(), std::string(c.format)[0] == 'M');
    // The caret is put back where it was after the step.
    EXPECT_EQ(e->SelStart(), c.caret);
    e->Destroy();
  }
}

// The caret field picks the amount: hours add IncrementHours, minutes add IncrementMinutes, and
// seconds add one second. A step down that would go below zero leaves the value unchanged, so
// "0:00:30" stepped down by a minute stays. With IncrementHours at 0 the hours field steps by the
// minutes increment instead. The text shows only the time of day, so 25 hours shows as 1:00:00 and
// one second past 23:59:59 shows 0:00:00.
TEST_F(SpinTest, TimeStepsAreDurationsAndStayAboveZero) {
  struct Case {
    std::string text;
    int caret;
    bool up;
    int hours, minutes;
    bool seconds;
    std::string result;
  } cases[] = {
      {"0:00:00", 0, true, 1, 1, true, "1:00:00"},
      {"0:00:00", 3, true, 1, 1, true, "0:01:00"},
      {"0:00:00", 6, true, 1, 1, true, "0:00:01"},
      {"0:00:00", 3, false, 1, 1, true, "0:00:00"},
      {"0:00:00", 6, false, 1, 1, true, "0:00:00"},
      {"0:00:30", 3, false, 1, 1, true, "0:00:30"},
      {"1:00:00", 3, false, 1, 1, true, "0:59:00"},
      {"0:00:00", 0, true, 0, 5, true, "0:05:00"},
      // Increments beyond a day or an hour are durations, not errors.
      {"0:00:00", 0, true, 25, 1, true, "1:00:00"},
      {"0:00:00", 3, true, 1, 90, true, "1:30:00"},
      {"0:00", 4, true, 1, 1, false, "0:01"},
      {"23:59:59", 7, true, 1, 1, true, "0:00:00"},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(sptTime);
    e->SetShowSeconds(c.seconds);
    e->SetIncrementHours(c.hours);
    e->SetIncrementMinutes(c.minutes);
    Focus(e);
    Place(e, c.text, c.caret);
    Type(c.up ? "{Up}" : "{Down}");
    EXPECT_EQ(e->Text(), c.result) << c.text << " at " << c.caret << (c.up ? " up" : " down");
    e->Destroy();
  }
}

// In hex, Del at caret 0 or 1 would delete part of "0x" and is swallowed, while at caret 2 it
// removes the first digit; with the editor off, Del is always swallowed.
TEST_F(SpinTest, DeleteIsSwallowedWhereItWouldBreakTheField) {
  struct Case {
    TAdvSpinType kind;
    bool editor;
    std::string text;
    int caret;
    std::string result;
  } cases[] = {
      {sptHex, true, "0x1F", 0, "0x1F"},   {sptHex, true, "0x1F", 1, "0x1F"}, {sptHex, true, "0x1F", 2, "0xF"},
      {sptNormal, false, "512", 0, "512"}, {sptNormal, true, "512", 0, "12"},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(c.kind);
    e->SetEditorEnabled(c.editor);
    Focus(e);
    Place(e, c.text, c.caret);
    Type("{Del}");
    EXPECT_EQ(e->Text(), c.result) << c.text << " at " << c.caret;
    e->Destroy();
  }
}

TEST_F(SpinTest, ReturnCanActAsTabAndCtrlReturnStepsUp) {
  TAdvSpinEdit* e = MainSpin();
  Focus(e);
  // Ctrl+Return posts an Up, so the form is painted to deliver it before the text is checked.
  Type("{C+Enter}");
  Paint();  // the posted Up arrives
  EXPECT_EQ(e->Text(), "513");
  EXPECT_TRUE(e->Focused());
  e->SetReturnIsTab(true);
  // With ReturnIsTab set, a plain Return moves the focus on without stepping.
  Type("{Enter}");
  Paint();
  EXPECT_TRUE(other->Focused()) << "the focus moved on";
  EXPECT_EQ(e->Text(), "513");
  std::vector<char32_t> pressed;
  e->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& c) { pressed.push_back(c); });
  Focus(e);
  Type("{C+Enter}");
  Paint();
  EXPECT_EQ(e->Text(), "514") << "Ctrl+Return steps besides moving on";
  EXPECT_FALSE(e->Focused());
  // Only the Ctrl+Return typed after the handler was attached is recorded, and it reaches
  // OnKeyPress as '\r'.
  EXPECT_EQ(pressed, std::vector<char32_t>{U'\r'}) << "OnKeyPress sees Return, nothing is inserted";
}

// A read-only spin refuses the step with one beep, but OnUpClick is still raised with the spin as
// sender.
TEST_F(SpinTest, ReadOnlyStepsBeepAndChangeNothing) {
  TAdvSpinEdit* e = MainSpin();
  int ups = 0;
  e->OnUpClick = TNotifyEvent([&](TObject* s) { ups += s == e; });
  e->SetReadOnly(true);
  e->StepUp();
  EXPECT_EQ(e->Text(), "512");
  EXPECT_EQ(backend->beeps, 1);
  EXPECT_EQ(ups, 1);
}

// ---- characters ------------------------------------------------------------------------

TEST_F(SpinTest, CharAllowedByKind) {
  // CharAllowed takes the key by reference and may rewrite it: ',' becomes '.' for float here, and
  // ',' or '.' becomes ':' for time even when refused. Normal takes only digits and backspace (8),
  // not Return (13). Float with precision 2 refuses a digit that would make three decimals unless
  // a selection replaces one, and refuses a second point unless the selection covers the first;
  // precision 0 takes a point only in empty text. Hex refuses a digit inside the prefix and a
  // backspace at caret 2, which would delete 'x'.
  struct Case {
    TAdvSpinType kind;
    int precision;
    std::string text;
    int caret, selection;
    char32_t key;
    bool allowed;
    char32_t becomes;
  } cases[] = {
      {sptNormal, 0, "12", 2, 0, U'5', true, U'5'},   {sptNormal, 0, "12", 2, 0, U'.', false, U'.'},
      {sptNormal, 0, "12", 2, 0, U',', false, U','},  {sptNormal, 0, "12", 2, 0, U':', false, U':'},
      {sptNormal, 0, "12", 2, 0, U'/', false, U'/'},  {sptNormal, 0, "12", 2, 0, U'a', false, U'a'},
      {sptNormal, 0, "12", 2, 0, 8, true, 8},         {sptNormal, 0, "12", 2, 0, 13, false, 13},
      {sptFloat, 2, "1.25", 4, 0, U'3', false, U'3'}, {sptFloat, 2, "1.25", 1, 0, U'3', true, U'3'},
      {sptFloat, 2, "1.25", 3, 0, U'3', false, U'3'}, {sptFloat, 2, "1.25", 3, 1, U'3', true, U'3'},
      {sptFloat, 2, "1.25", 4, 0, U'.', false, U'.'}, {sptFloat, 2, "1.25", 0, 4, U'.', true, U'.'},
      {sptFloat, 2, "12", 2, 0, U'.', true, U'.'},    {sptFloat, 2, "12", 2, 0, U',', true, U'.'},
      {sptFloat, 0, "12", 2, 0, U'.', false, U'.'},   {sptFloat, 0, "", 0, 0, U'.', true, U'.'},
      {sptFloat, 2, "1.25", 4, 0, 8, true, 8},        {sptFloat, 2, "12", 2, 0, U':', false, U':'},
      {sptTime, 0, "1", 1, 0, U',', true, U':'},      {sptTime, 0, "1:02", 4, 0, U'.', false, U':'},
      {sptTime, 0, "1:02", 4, 0, U'/', false, U'/'},  {sptTime, 0, "1:02", 4, 0, U'5', true, U'5'},
      {sptDate, 0, "1", 1, 0, U'/', true, U'/'},      {sptDate, 0, "1", 1, 0, U':', false, U':'},
      {sptHex, 0, "0x1F", 4, 0, U'a', true, U'a'},    {sptHex, 0, "0x1F", 4, 0, U'g', false, U'g'},
      {sptHex, 0, "0x1F", 1, 0, U'5', false, U'5'},   {sptHex, 0, "0x1F", 2, 0, 8, false, 8},
      {sptHex, 0, "0x1F", 3, 0, 8, true, 8},          {sptHex, 0, "0x1F", 4, 0, 27, true, 27},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(c.kind);
    e->SetPrecision(c.precision);
    Place(e, c.text, c.caret, c.selection);
    // The key goes through a local copy because CharAllowed may rewrite it.
    char32_t key = c.key;
    EXPECT_EQ(e->CharAllowed(key), c.allowed)
        << c.kind << " '" << c.text << "' at " << c.caret << "+" << c.selection << " key " << uint32_t(c.key);
    EXPECT_EQ(key, c.becomes) << c.kind << " key " << uint32_t(c.key);
    e->Destroy();
  }
  // With the editor off only the other control characters pass.
  TAdvSpinEdit* e = Spin();
  e->SetEditorEnabled(false);
  // Digits, backspace and space are all refused while the editor is off.
  for (char32_t key : {U'5', char32_t{8}, U' '}) EXPECT_FALSE(e->CharAllowed(key)) << uint32_t(key);
  // Escape passes even with the editor off; it goes through a variable because CharAllowed takes a
  // non-const reference.
  char32_t escape = 27;
  EXPECT_TRUE(e->CharAllowed(escape));
}

// A refused 'a' beeps and '+' is dropped silently; neither reaches OnKeyPress. A '-' reaches
// OnKeyPress even when Signed is off and nothing is inserted. With Signed on, '-' toggles a
// leading sign wherever the caret is, and the caret and selection shift with the digits: "12" with
// caret 1 and selection 1 becomes "-12" with caret 2 and selection 1.
TEST_F(SpinTest, TypedCharactersThroughTheFilter) {
  TAdvSpinEdit* e = MainSpin();
  std::vector<char32_t> pressed;
  e->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& c) { pressed.push_back(c); });
  Focus(e);
  Place(e, "12", 2);
  Type("a");
  EXPECT_EQ(e->Text(), "12");
  EXPECT_EQ(backend->beeps, 1) << "a refused character beeps";
  Type("+");
  EXPECT_EQ(e->Text(), "12");
  EXPECT_EQ(backend->beeps, 1) << "'+' is dropped quietly";
  Type("-");
  EXPECT_EQ(e->Text(), "12") << "not Signed: no sign";
  e->SetSigned(true);
  Place(e, "12", 1, 1);
  Type("-");
  EXPECT_EQ(e->Text(), "-12");
  EXPECT_EQ(e->SelStart(), 2) << "the caret follows the sign";
  EXPECT_EQ(e->SelLength(), 1);
  Type("-");
  EXPECT_EQ(e->Text(), "12");
  EXPECT_EQ(e->SelStart(), 1);
  Place(e, "12", 2);
  Type("3");
  EXPECT_EQ(e->Text(), "123");
  EXPECT_EQ(pressed, (std::vector<char32_t>{U'-', U'-', U'-', U'3'})) << "'a' and '+' never reach OnKeyPress";
}

TEST_F(SpinTest, PasteAndCutOnlyWhileEditable) {
  TAdvSpinEdit* e = MainSpin();
  Focus(e);
  // A paste replaces the whole selected "512", and the text is not filtered by CharAllowed.
  Clipboard().SetAsText("12a");
  Place(e, "512", 0, 3);
  Type("{C+V}");
  EXPECT_EQ(e->Text(), "12a") << "paste bypasses the character filter";
  EXPECT_EQ(e->Value(), 32) << "and the text reads as the minimum";
  other->SetFocus();
  EXPECT_EQ(e->Text(), "12a") << "the minimum is in range: nothing to rewrite";

  TAdvSpinEdit* hex = Spin(sptHex);
  Focus(hex);
  Clipboard().SetAsText("0x123456789");
  Place(hex, "0x1", 0, 3);
  Type("{C+V}");
  // Nine hex digits do not read, so the value falls back to the minimum, here 0.
  EXPECT_EQ(hex->HexValue(), 0) << "nine digits read as the minimum";

  struct Case {
    bool editor, readOnly;
  } blocked[] = {{false, false}, {true, true}};
  // With the editor off, or with it on but read-only, paste and cut both do nothing, and the
  // clipboard keeps "77" because the cut took no text.
  for (const Case& c : blocked) {
    e->SetEditorEnabled(c.editor);
    e->SetReadOnly(c.readOnly);
    Focus(e);
    Clipboard().SetAsText("77");
    Place(e, "512", 0, 3);
    Type("{C+V}");
    EXPECT_EQ(e->Text(), "512");
    Type("{C+X}");
    EXPECT_EQ(e->Text(), "512");
    EXPECT_EQ(Clipboard().AsText(), "77");
  }
}

// ---- focus, exit and the main window ---------------------------------------------------------

TEST_F(SpinTest, MainWindowFieldClampsWhenLeft) {
  // Typing replaces the text selected on entry, and each keystroke fires OnChange once. On exit, a
  // value above or below the range is rewritten as the bound it passed, which adds one more
  // change. Eleven nines are past 32 bits but still count as above the range, giving 8192 after 12
  // changes. Deleting leaves an empty text reading as 0 with no rewrite, since nulls are allowed
  // by default.
  struct Case {
    const char* typed;
    std::string shown;
    int value;
    int changes;  // one per keystroke, one more for the rewrite on exit
  } cases[] = {
      {"9999", "8192", 8192, 5}, {"99999999999", "8192", 8192, 12},  // beyond 32 bits: still above the range
      {"5", "32", 32, 2},        {"{Del}", "", 0, 1},
      {"700", "700", 700, 3},
  };
  for (const Case& c : cases) {
    TAdvSpinEdit* e = MainSpin();
    changes = 0;
    Focus(e);
    EXPECT_EQ(e->SelLength(), 3) << "entering selects all";
    Type(c.typed);
    Type("{Tab}");
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(e->Text(), c.shown) << c.typed;
    EXPECT_EQ(e->Value(), c.value) << c.typed;
    EXPECT_EQ(changes, c.changes) << c.typed;
    e->Destroy();
  }
}

// With nulls off, an empty text is replaced on exit by the kind's minimum: 32, then 1.5, 0x20 for
// hex, noon for time and the minimum date.
TEST_F(SpinTest, WithoutNullValuesAnEmptyFieldTakesTheMinimum) {
  struct Case {
    TAdvSpinType kind;
    std::string shown;
  } cases[] = {{sptNormal, "32"}, {sptFloat, "1.5"}, {sptHex, "0x20"}, {sptTime, "12:00:00"}, {sptDate, "01/01/2024"}};
  for (const Case& c : cases) {
    TAdvSpinEdit* e = Spin(c.kind);
    e->SetAllowNullValue(false);
    e->SetMinValue(32);
    e->SetMaxValue(64);
    e->SetMinFloatValue(1.5);
    e->SetMaxFloatValue(2);
    const TDateTime jan1 = EncodeDate(2024, 1, 1).value();
    // Time takes its bounds from the date bounds, so 0.5 is noon, shown as 12:00:00.
    e->SetMinDateValue(c.kind == sptTime ? 0.5 : jan1);
    e->SetMaxDateValue(jan1 + 10);
    Focus(e);
    e->SetText("");
    other->SetFocus();
    EXPECT_EQ(e->Text(), c.shown) << c.kind;
    e->Destroy();
  }
}

// On exit the text is rewritten at the precision, so "1.5" becomes "1.50", and a value above the
// maximum is clamped first, so "12.5" becomes "10.00".
TEST_F(SpinTest, FloatFieldIsRewrittenOnExit) {
  TAdvSpinEdit* e = Spin(sptFloat);
  e->SetPrecision(2);
  e->SetMinFloatValue(0);
  e->SetMaxFloatValue(10);
  Focus(e);
  e->SetText("1.5");
  other->SetFocus();
  EXPECT_EQ(e->Text(), "1.50");
  e->SetFocus();
  e->SetText("12.5");
  other->SetFocus();
  EXPECT_EQ(e->Text(), "10.00");
}

// NormalColor holds the colour to restore when the focus leaves; a SetColor made while unfocused
// replaces it, so clRed comes back after the next focus.
TEST_F(SpinTest, FocusColourComesAndGoesForACodeBuiltControl) {
  TAdvSpinEdit* e = Spin();
  e->SetColor(RGB(214, 231, 255));
  e->SetFocusColor(clYellow);
  EXPECT_EQ(e->NormalColor(), RGB(214, 231, 255));
  Focus(e);
  EXPECT_EQ(e->Color(), clYellow);
  other->SetFocus();
  EXPECT_EQ(e->Color(), RGB(214, 231, 255)) << "the colour before the focus, not an undefined one";
  // A colour written while the focus colour is not showing is the one to come back to.
  e->SetColor(clRed);
  e->SetFocus();
  EXPECT_EQ(e->Color(), clYellow);
  other->SetFocus();
  EXPECT_EQ(e->Color(), clRed);
}

TEST_F(SpinTest, AutoFocusTakesTheFocusWhenTheMouseEnters) {
  TAdvSpinEdit* e = MainSpin();
  Paint();
  // The form is made active before the mouse moves are sent.
  form->InjectActivate(true);
  Mouse(WM_MOUSEMOVE, e, 20, 5);
  EXPECT_FALSE(e->Focused());
  // Moving over the other edit first makes the next move over the spin a fresh entry once
  // AutoFocus is on.
  Mouse(WM_MOUSEMOVE, other, 5, 5);
  e->SetAutoFocus(true);
  Mouse(WM_MOUSEMOVE, e, 20, 5);
  EXPECT_TRUE(e->Focused());
}

// Each click on a button half steps by Increment, focuses the edit, raises its event with the edit
// as sender and sets Modified. Disabling the edit disables both halves, and enabling it enables
// them again.
TEST_F(SpinTest, ButtonClicksStepAndRaiseTheirEvents) {
  TAdvSpinEdit* e = MainSpin();
  std::vector<std::string> events;
  e->OnUpClick = TNotifyEvent([&](TObject* s) { events.push_back(s == e ? "up" : "?"); });
  e->OnDownClick = TNotifyEvent([&](TObject* s) { events.push_back(s == e ? "down" : "?"); });
  Paint();
  TAdvSpinButton* pair = e->Button();
  Click(pair->UpButton(), 3, 3);
  EXPECT_EQ(e->Text(), "513");
  EXPECT_TRUE(e->Focused()) << "a press focuses the edit";
  Click(pair->DownButton(), 3, 3);
  Click(pair->DownButton(), 3, 3);
  EXPECT_EQ(e->Text(), "511");
  EXPECT_EQ(events, (std::vector<std::string>{"up", "down", "down"}));
  EXPECT_TRUE(e->Modified());
  e->SetEnabled(false);
  EXPECT_FALSE(pair->UpButton()->Enabled());
  EXPECT_FALSE(pair->DownButton()->Enabled());
  e->SetEnabled(true);
  EXPECT_TRUE(pair->UpButton()->Enabled());
}

}  // namespace
}  // namespace tavrel
