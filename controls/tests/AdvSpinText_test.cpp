/*
 * Tests the free conversion routines that turn calendar serials, dates, times, floats, integers
 * and hex texts into text and back under a TFormatSettings locale. Locale builds a settings value
 * holding only a short date format and three separators, so each case fixes exactly the separators
 * it depends on. Most tests are tables of cases run in a loop, and each failing case's inputs are
 * streamed into the failure message. Readers return an empty optional for text that does not parse
 * as a whole, and each test compares that optional directly with the expected one.
 */
#include "controls/AdvSpinText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace tavrel {
namespace {

// Only the date format and the date separator vary in most tests; the decimal separator defaults
// to '.' and the time separator to ':', so only the cases that change them pass them.
TFormatSettings Locale(const std::string& dateFormat, char32_t dateSep, char32_t dec = U'.', char32_t time = U':') {
  TFormatSettings fs;
  fs.ShortDateFormat = dateFormat;
  fs.DateSeparator = dateSep;
  fs.DecimalSeparator = dec;
  fs.TimeSeparator = time;
  return fs;
}

// Meant only for dates the tests know are valid, since the result of EncodeDate is unwrapped
// without a check.
TDateTime Date(int y, int m, int d) { return EncodeDate(y, m, d).value(); }

// Day 0 is 30 December 1899, so 1 January 1900 is day 2; the serials run from year 1 to year 9999,
// and an invalid day, an invalid month or year 10000 is refused.
TEST(AdvSpinText, CalendarDaysCountFromTheEndOf1899) {
  EXPECT_EQ(Date(1899, 12, 30), 0);
  EXPECT_EQ(Date(1900, 1, 1), 2);
  EXPECT_EQ(Date(2024, 2, 29), 45351);
  EXPECT_EQ(Date(1, 1, 1), -693593);
  EXPECT_EQ(Date(9999, 12, 31), 2958465);
  EXPECT_FALSE(EncodeDate(2023, 2, 29));
  EXPECT_FALSE(EncodeDate(2024, 13, 1));
  EXPECT_FALSE(EncodeDate(10000, 1, 1));
  int y = 0, m = 0, d = 0;
  // The .75 is a time of day; DecodeDate uses only the whole-day part, so 45351.75 still decodes
  // to 29 February 2024.
  DecodeDate(45351.75, y, m, d);
  EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{2024, 2, 29}));
  DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);  // no undefined conversion
  // A serial far past the range decodes to the last supported year instead of overflowing the year
  // field.
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y, 9999);
}

TEST(AdvSpinText, DatesReadAndWriteInTheLocalesFieldOrder) {
  // The text is read with the case's locale and must give the expected date; a text that reads is
  // then written back, and must give the text itself unless "written" holds a normalised form.
  struct Case {
    std::string format;
    char32_t sep;
    std::string text;
    std::optional<TDateTime> date;
    std::string written;  // what the date writes back; the text when empty
  } cases[] = {
      {"dd/MM/yyyy", U'/', "31/01/2024", Date(2024, 1, 31), ""},
      {"dd/MM/yyyy", U'/', " 1/2/2024 ", Date(2024, 2, 1), "01/02/2024"},
      {"M/d/yyyy", U'/', "1/31/2024", Date(2024, 1, 31), ""},
      {"MM.dd.yy", U'.', "02.29.2024", Date(2024, 2, 29), "02.29.24"},
      {"yyyy-MM-dd", U'-', "2024-02-29", Date(2024, 2, 29), ""},
      {"'Day' d/M/yyyy", U'/', "29/2/2024", Date(2024, 2, 29), "Day 29/2/2024"},
      {"dd/MM/yyyy", U'/', "31/02/2024", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "31-01-2024", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "31/01/2024/1", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "31/01/20245", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "31", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "", std::nullopt, ""},
      {"dd/MM/yyyy", U'/', "x1/01/2024", std::nullopt, ""},
  };
  // Worked examples: " 1/2/2024 " reads despite the spaces and single digits but writes
  // "01/02/2024", because dd and MM pad to two digits; "MM.dd.yy" accepts a four-digit year yet
  // writes "24"; a quoted literal such as 'Day' is written but not required when reading. The
  // refused texts are 31 February, the wrong separator, an extra field, a five-digit year, a
  // single number, empty text and a non-digit.
  for (const Case& c : cases) {
    const TFormatSettings fs = Locale(c.format, c.sep);
    EXPECT_EQ(TextToDate(c.text, fs), c.date) << c.format << " " << c.text;
    if (c.date) {
      EXPECT_EQ(DateToText(*c.date, fs), c.written.empty() ? c.text : c.written) << c.format;
    }
  }
  // Two numbers take the current year; two-digit years stay within 50 years of it.
  const TFormatSettings fs = Locale("dd/MM/yyyy", U'/');
  // The current year comes from DateTimeNow, so the expectations hold in any year the test runs.
  int y = 0, m = 0, d = 0, nowYear = 0;
  DecodeDate(DateTimeNow(), nowYear, m, d);
  // With only day and month given, "5/6" in dd/MM order is 5 June of the current year.
  DecodeDate(TextToDate("5/6", fs).value(), y, m, d);
  EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{nowYear, 6, 5}));
  // The current year's last two digits must map back to the current year, not to one a century
  // away.
  DecodeDate(TextToDate("5/6/" + std::to_string(nowYear % 100), fs).value(), y, m, d);
  EXPECT_EQ(y, nowYear);
}

// Each case steps by years when years is non-zero, otherwise by months. A day past the end of the
// target month falls back to that month's last day: 31 January plus one month is 29 February in
// 2024 but 28 February in 2023. IncMonth keeps the time of day, while AddYears drops it. A step
// that would leave years 1 to 9999 returns the date unchanged.
TEST(AdvSpinText, MonthAndYearStepsKeepTheMonthEnd) {
  struct Case {
    const char* name;
    TDateTime from;
    int months, years;
    TDateTime to;
  } cases[] = {
      {"31 January + 1 month, leap year", Date(2024, 1, 31) + 0.5, 1, 0, Date(2024, 2, 29) + 0.5},
      {"31 January + 1 month", Date(2023, 1, 31), 1, 0, Date(2023, 2, 28)},
      {"31 March - 1 month", Date(2024, 3, 31), -1, 0, Date(2024, 2, 29)},
      {"December + 1 month", Date(2024, 12, 15), 1, 0, Date(2025, 1, 15)},
      {"January - 1 month", Date(2024, 1, 15), -1, 0, Date(2023, 12, 15)},
      {"- 25 months", Date(2024, 1, 31), -25, 0, Date(2021, 12, 31)},
      {"past year 9999", Date(9999, 12, 1), 1, 0, Date(9999, 12, 1)},
      {"29 February + 1 year", Date(2024, 2, 29) + 0.25, 0, 1, Date(2025, 2, 28)},
      {"29 February - 1 year", Date(2024, 2, 29), 0, -1, Date(2023, 2, 28)},
      {"29 February + 4 years", Date(2024, 2, 29), 0, 4, Date(2028, 2, 29)},
      {"31 January + 1 year, time dropped", Date(2024, 1, 31) + 0.75, 0, 1, Date(2025, 1, 31)},
      {"before year 1", Date(1, 6, 1), 0, -1, Date(1, 6, 1)},
  };
  for (const Case& c : cases) {
    // years takes precedence, so a case with years 0 tests IncMonth, including a zero-month step.
    const TDateTime got = c.years ? AddYears(c.from, c.years) : IncMonth(c.from, c.months);
    EXPECT_EQ(got, c.to) << c.name;
  }
}

// Hours are written without padding, minutes and seconds always with two digits, and the separator
// comes from the locale.
TEST(AdvSpinText, TimesReadAndWriteHoursMinutesAndSeconds) {
  const TFormatSettings colon = Locale("dd/MM/yyyy", U'/');
  const TFormatSettings dot = Locale("dd/MM/yyyy", U'/', U',', U'.');
  EXPECT_EQ(TimeToText(EncodeTime(9, 5, 7), true, colon), "9:05:07");
  EXPECT_EQ(TimeToText(EncodeTime(9, 5, 7), false, colon), "9:05");
  EXPECT_EQ(TimeToText(EncodeTime(23, 59, 59), true, dot), "23.59.59");
  // Only the time of day is written; a whole day in the value adds nothing to the text.
  EXPECT_EQ(TimeToText(Date(2024, 1, 1) + EncodeTime(0, 0, 1), true, colon), "0:00:01") << "the day is not shown";
  TDateTime t = 0;
  // Adding one second 3601 times builds up floating-point error; writing must still give 1:00:01,
  // so TimeToText rounds to the nearest second.
  for (int i = 0; i < 3601; ++i) t += EncodeTime(0, 0, 1);  // sums of steps do not lose a second
  EXPECT_EQ(TimeToText(t, true, colon), "1:00:01");

  // Reading takes h:mm or h:mm:ss with surrounding spaces; hour 24, minute or second 60, a lone
  // number, four fields, an empty field, a three-digit hour and empty text are all refused.
  struct Case {
    const char* text;
    std::optional<TDateTime> time;
  } cases[] = {
      {"1:02:03", EncodeTime(1, 2, 3)},
      {" 23:59 ", EncodeTime(23, 59, 0)},
      {"0:00:00", 0.0},
      {"24:00", std::nullopt},
      {"1:60", std::nullopt},
      {"1:02:60", std::nullopt},
      {"12", std::nullopt},
      {"1:02:03:00", std::nullopt},
      {"1::03", std::nullopt},
      {"123:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToTime(c.text, colon), c.time) << c.text;
  // With the time separator set to '.', "1.02" reads as 1:02.
  EXPECT_EQ(TextToTime("1.02", dot), EncodeTime(1, 2, 0));
}

// Every text is read under a '.' and a ',' decimal locale: only the locale's own separator is
// taken, so "1.5E-7" fails under ','. Exponents and signs read in both, while a group separator, a
// lone separator, a dangling exponent and an overflowing "1e999" are refused.
TEST(AdvSpinText, FloatsReadWithTheLocalesDecimalSeparator) {
  const TFormatSettings point = Locale("dd/MM/yyyy", U'/');
  const TFormatSettings comma = Locale("dd/MM/yyyy", U'/', U',');
  struct Case {
    const char* text;
    std::optional<double> point, comma;
  } cases[] = {
      {"1.25", 1.25, std::nullopt},
      {"1,25", std::nullopt, 1.25},
      {" -3 ", -3.0, -3.0},
      {"+2", 2.0, 2.0},
      {"1e3", 1000.0, 1000.0},
      {"1.5E-7", 1.5e-7, std::nullopt},
      {".5", 0.5, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"1,000.5", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToFloat(c.text, point), c.point) << c.text;
    EXPECT_EQ(TextToFloat(c.text, comma), c.comma) << c.text;
  }
}

// Precision 0 writes up to 15 significant digits and switches to exponent form from 1e15 upward
// and below 0.00001 (0.00001 stays, 0.000001 becomes 1E-6). Precision -1 keeps four significant
// digits, so 1234 stays and 12346 becomes 1.235E4. A positive precision fixes that many decimals,
// so -0.001 rounds to "0.00" with no sign, yet 2e15 still takes exponent form.
TEST(AdvSpinText, FloatsWriteByPrecision) {
  const TFormatSettings point = Locale("dd/MM/yyyy", U'/');
  struct Case {
    double v;
    int precision;
    const char* text;
  } cases[] = {
      {0.1, 0, "0.1"},
      {1.0 / 3, 0, "0.333333333333333"},
      {-1.5, 0, "-1.5"},
      {0, 0, "0"},
      {123456789012345.0, 0, "123456789012345"},
      {1e15, 0, "1E15"},
      {1.5e-7, 0, "1.5E-7"},
      {0.00001, 0, "0.00001"},
      {0.000001, 0, "1E-6"},
      {2.5, -1, "2.5"},
      {12346.0, -1, "1.235E4"},
      {1234.0, -1, "1234"},
      {1.25, 2, "1.25"},
      {1.0 / 3, 2, "0.33"},
      {-0.001, 2, "0.00"},
      {2.0, 3, "2.000"},
      {2e15, 2, "2E15"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.v, c.precision, point), c.text) << c.v << " " << c.precision;
  // The decimal separator of the locale is used when writing as well.
  EXPECT_EQ(FloatToText(1.25, 0, Locale("dd/MM/yyyy", U'/', U',')), "1,25");
}

// TextToInt reads a signed 32-bit decimal with an optional sign and surrounding spaces; a value
// one past INT32_MAX, a bare sign, trailing letters, an inner space and a decimal point are
// refused.
TEST(AdvSpinText, IntegersAndHexTexts) {
  struct IntCase {
    const char* text;
    std::optional<int32_t> v;
  } ints[] = {
      {"512", 512},
      {" -7 ", -7},
      {"+3", 3},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1a", std::nullopt},
      {"1 2", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const IntCase& c : ints) EXPECT_EQ(TextToInt(c.text), c.v) << c.text;

  // Any length: what matters past 32 bits is the sign.
  EXPECT_EQ(TextToWideInt(" 99999999999 "), 99999999999);
  // For 26 digits only the size and sign of the result are checked, not an exact value.
  EXPECT_GT(TextToWideInt("99999999999999999999999999").value_or(0), int64_t{1} << 40);
  EXPECT_LT(TextToWideInt("-99999999999999999999999999").value_or(0), -(int64_t{1} << 40));
  EXPECT_EQ(TextToWideInt("9x"), std::nullopt);

  // HexToInt needs a lowercase "0x" prefix with no leading space, takes digits in either case and
  // at most eight of them, and reads them as a 32-bit pattern, so 0xFFFFFFFF is -1 and 0x80000000
  // is INT32_MIN.
  struct HexCase {
    const char* text;
    std::optional<int32_t> v;
  } hexes[] = {
      {"0x1F", 31},
      {"0x1f", 31},
      {"0xFFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"0x0", 0},
      {"0x123456789", std::nullopt},
      {"0x", std::nullopt},
      {"0X1F", std::nullopt},
      {"1F", std::nullopt},
      {"0x1G", std::nullopt},
      {" 0x1F", std::nullopt},
      {"", std::nullopt},
  };
  for (const HexCase& c : hexes) EXPECT_EQ(HexToInt(c.text), c.v) << c.text;
  // Writing shows the unsigned 32-bit pattern in uppercase with no zero padding.
  EXPECT_EQ(IntToHexText(-1), "0xFFFFFFFF");
  EXPECT_EQ(IntToHexText(0), "0x0");
  EXPECT_EQ(IntToHexText(31), "0x1F");
}

}  // namespace
}  // namespace tavrel
