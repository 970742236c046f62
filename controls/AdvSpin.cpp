/*
 * A text edit with a child up/down button, where the value lives only in the text and is read as
 * an integer, float, date, time or hex number according to SpinType. Each reader parses the
 * current text, and each writer clamps to its range and formats the text back. The button, arrow
 * keys, page keys and smart increments all read the value, add an increment chosen by type and
 * caret position, and write it back while keeping the caret. KeyPress filters characters by type,
 * focus changes swap the colour and the label's bold style, and leaving the control applies the
 * range. Loaded replays the text and the type, since the writers leave the text alone while
 * loading.
 */
#include "controls/AdvSpin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/versiontext.h"
#include "platform/ui/forms.h"
#include "platform/ui/utf8.h"

namespace tavrel {

namespace {

const EnumInfo kSpinTypeInfo{"TAdvSpinType", {"sptNormal", "sptFloat", "sptDate", "sptTime", "sptHex"}};
const EnumInfo kEditAlignInfo{"TEditAlign", {"eaLeft", "eaRight", "eaCenter"}};
const EnumInfo kDirectionInfo{"TSpinDirection", {"spVertical", "spHorizontal"}};

// Clamps a 64-bit sum into int32, so 2147483647 + 1 gives 2147483647 rather than wrapping.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Decodes UTF-8 into code points, so separator positions count characters rather than bytes.
std::u32string Chars(const std::string& s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) out += NextUTF8(s, pos);
  return out;
}

// Strips spaces only, not tabs; text made only of spaces becomes empty.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// 1-based place of the first `c` at or after the 1-based place `from`; 0 when absent.
int PosFrom(const std::u32string& s, char32_t c, int from = 1) {
  // A start below 1 counts as 1. For U"ab:cd:ef" and ':', the result is 3 from the start and 6
  // when searching from 4.
  if (from < 1) from = 1;
  const size_t i = s.find(c, static_cast<size_t>(from - 1));
  return i == std::u32string::npos ? 0 : static_cast<int>(i) + 1;
}

bool IsDigitChar(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsSignedNumberChar(char32_t c) { return IsDigitChar(c) || c == U'-' || c == U'+'; }
bool IsHexNumberChar(char32_t c) { return IsDigitChar(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f'); }

int64_t Pow10(int k) {
  int64_t v = 1;
  // Capped at 10^18 so the product stays inside int64; any k above 18 gives 10^18.
  for (int i = 0; i < std::min(k, 18); ++i) v *= 10;
  return v;
}

constexpr char32_t kBackspace = 8, kReturn = 13, kEscape = 27;

}  // namespace

const ClassInfo& TAdvSpinEdit::Class() {
  using E = TAdvSpinEdit;
  // Registers the published properties with their defaults and enum tables. LabelPosition uses the
  // 10-name spin table, and the value properties carry no default.
  static const ClassInfo ci = ClassBuilder<E>("TAdvSpinEdit", TCustomEdit::Class())
                                  .prop("AllowNullValue", &E::AllowNullValue, &E::SetAllowNullValue)
                                  .defaultValue(true)
                                  .prop("AutoFocus", &E::AutoFocus, &E::SetAutoFocus)
                                  .defaultValue(false)
                                  .prop("Direction", &E::Direction, &E::SetDirection)
                                  .enumType(kDirectionInfo)
                                  .defaultValue(int64_t{spVertical})
                                  .prop("ReturnIsTab", &E::ReturnIsTab, &E::SetReturnIsTab)
                                  .defaultValue(false)
                                  .prop("Precision", &E::Precision, &E::SetPrecision)
                                  .defaultValue(int64_t{0})
                                  .prop("SpinType", &E::SpinType, &E::SetSpinType)
                                  .enumType(kSpinTypeInfo)
                                  .defaultValue(int64_t{sptNormal})
                                  .prop("Value", &E::Value, &E::SetValue)
                                  .prop("FloatValue", &E::FloatValue, &E::SetFloatValue)
                                  .prop("TimeValue", &E::TimeValue, &E::SetTimeValue)
                                  .typeName("TDateTime")
                                  .prop("DateValue", &E::DateValue, &E::SetDateValue)
                                  .typeName("TDateTime")
                                  .prop("HexValue", &E::HexValue, &E::SetHexValue)
                                  .prop("Flat", &E::Flat, &E::SetFlat)
                                  .defaultValue(false)
                                  .prop("FlatLineColor", &E::FlatLineColor, &E::SetFlatLineColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clBlack})
                                  .prop("SpinFlat", &E::SpinFlat, &E::SetSpinFlat)
                                  .defaultValue(false)
                                  .prop("SpinTransparent", &E::SpinTransparent, &E::SetSpinTransparent)
                                  .defaultValue(false)
                                  .prop("AutoSize", &E::AutoSize, &E::SetAutoSize)
                                  .defaultValue(true)
                                  .prop("EditAlign", &E::EditAlign, &E::SetEditAlign)
                                  .enumType(kEditAlignInfo)
                                  .defaultValue(int64_t{eaLeft})
                                  .prop("EditorEnabled", &E::EditorEnabled, &E::SetEditorEnabled)
                                  .defaultValue(true)
                                  .prop("FocusBorderColor", &E::FocusBorderColor, &E::SetFocusBorderColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clNone})
                                  .prop("FocusColor", &E::FocusColor, &E::SetFocusColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clWindow})
                                  .prop("FocusLabel", &E::FocusLabel, &E::SetFocusLabel)
                                  .defaultValue(false)
                                  .prop("Increment", &E::Increment, &E::SetIncrement)
                                  .defaultValue(int64_t{1})
                                  .prop("IncrementFloat", &E::IncrementFloat, &E::SetIncrementFloat)
                                  .prop("IncrementPage", &E::IncrementPage, &E::SetIncrementPage)
                                  .defaultValue(int64_t{10})
                                  .prop("IncrementFloatPage", &E::IncrementFloatPage, &E::SetIncrementFloatPage)
                                  .prop("IncrementSmart", &E::IncrementSmart, &E::SetIncrementSmart)
                                  .defaultValue(false)
                                  .prop("IncrementMinutes", &E::IncrementMinutes, &E::SetIncrementMinutes)
                                  .defaultValue(int64_t{1})
                                  .prop("IncrementHours", &E::IncrementHours, &E::SetIncrementHours)
                                  .defaultValue(int64_t{1})
                                  .prop("LabelAlwaysEnabled", &E::LabelAlwaysEnabled, &E::SetLabelAlwaysEnabled)
                                  .defaultValue(false)
                                  .prop("LabelCaption", &E::LabelCaption, &E::SetLabelCaption)
                                  .prop("LabelPosition", &E::LabelPosition, &E::SetLabelPosition)
                                  .enumType(SpinLabelPositionInfo())
                                  .defaultValue(int64_t{lpLeftTop})
                                  .prop("LabelMargin", &E::LabelMargin, &E::SetLabelMargin)
                                  .defaultValue(int64_t{4})
                                  .prop("LabelTransparent", &E::LabelTransparent, &E::SetLabelTransparent)
                                  .defaultValue(false)
                                  .prop("LabelFont", &E::LabelFontObject)
                                  .prop("MaxValue", &E::MaxValue, &E::SetMaxValue)
                                  .defaultValue(int64_t{0})
                                  .prop("MinValue", &E::MinValue, &E::SetMinValue)
                                  .defaultValue(int64_t{0})
                                  .prop("MinFloatValue", &E::MinFloatValue, &E::SetMinFloatValue)
                                  .prop("MaxFloatValue", &E::MaxFloatValue, &E::SetMaxFloatValue)
                                  .prop("MinDateValue", &E::MinDateValue, &E::SetMinDateValue)
                                  .typeName("TDateTime")
                                  .prop("MaxDateValue", &E::MaxDateValue, &E::SetMaxDateValue)
                                  .typeName("TDateTime")
                                  .prop("Signed", &E::Signed, &E::SetSigned)
                                  .defaultValue(false)
                                  .prop("ShowSeconds", &E::ShowSeconds, &E::SetShowSeconds)
                                  .defaultValue(true)
                                  .prop("Transparent", &E::Transparent, &E::SetTransparent)
                                  .defaultValue(false)
                                  .prop("Version", &E::Version, &E::SetVersion)
                                  .event("OnUpClick", &E::OnUpClick)
                                  .event("OnDownClick", &E::OnDownClick)
                                  .publish({"Anchors", "ParentCtl3D", "DragCursor", "DragKind", "DragMode", "PopupMenu",
                                            "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"})
                                  .build();
  return ci;
}

TAdvSpinEdit::TAdvSpinEdit(TComponent* owner) : TCustomEdit(owner) {
  // The button is owned by the edit and is its child. Its clicks go to StepUp and StepDown, so
  // button clicks and arrow keys share the same Step logic.
  button_ = TComponent::Create<TAdvSpinButton>(this);
  button_->SetBounds(0, 0, 15, 17);
  button_->SetParent(this);
  button_->SetFocusControl(this);
  button_->OnUpClick = TNotifyEvent([this](TObject*) { StepUp(); });
  button_->OnDownClick = TNotifyEvent([this](TObject*) { StepDown(); });
  // The edit starts with the text "0", so a control created in code reads as 0 before anything is
  // written.
  SetText("0");
  style_ &= ~csSetCaption;
  SetAutoSize(true);
  // The colour the focus colour gives way to, from the start: a control
  // built in code has no end of loading to record it.
  normal_color_ = Color();
  PlaceButton();
  ApplyTextRect();
}

std::string TAdvSpinEdit::Version() const { return VersionText(VersionNumber()); }

void TAdvSpinEdit::Loaded() {
  TCustomEdit::Loaded();
  // block_change_ is held for the rest of Loaded, so Change does not pass the rewrites below on.
  TFlagHold hold(block_change_);
  normal_color_ = Color();
  // The date, time and hex writers leave the text alone while loading.
  switch (spin_type_) {
    case sptDate: SetText(DateToText(date_value_, Locale())); break;
    case sptTime: SetText(TimeToText(time_value_, show_seconds_, Locale())); break;
    case sptHex: SetText(IntToHexText(hex_value_)); break;
    default: break;
  }
  // Re-reads the text through the reader for the stored type and writes it back formatted and
  // clamped.
  SetSpinType(spin_type_);
  // Flipping flat_ first means SetFlat receives a value different from the stored one and runs its
  // full change, ending with the loaded setting.
  flat_ = !flat_;
  SetFlat(!flat_);
  RedrawFrame();
  UpdateUSDates();
  // The label is disabled only when the control is disabled and LabelAlwaysEnabled is off.
  if (SpinLabel() && !Enabled() && !LabelAlwaysEnabled()) SpinLabel()->SetEnabled(false);
}

void TAdvSpinEdit::Change() {
  if (!block_change_) TCustomEdit::Change();
}

// ---- clamps ------------------------------------------------------------------

int TAdvSpinEdit::ClampValue(int64_t v) const {
  // While loading, or with both bounds at 0, values are only saturated. With min 0 and max 100,
  // 150 gives 100 and -5 gives 0. With max below min, only the minimum applies.
  if (Loading() || (min_value_ == 0 && max_value_ == 0)) return Saturate(v);
  if (v < min_value_) return min_value_;
  if (max_value_ >= min_value_ && v > max_value_) return max_value_;
  return Saturate(v);
}

double TAdvSpinEdit::ClampFloat(double v) const {
  // Equal bounds of any value mean no range, not just both at zero.
  if (Loading() || min_float_ == max_float_) return v;
  if (v < min_float_) return min_float_;
  if (max_float_ > min_float_ && v > max_float_) return max_float_;
  return v;
}

TDateTime TAdvSpinEdit::ClampDate(TDateTime v) const {
  if (Loading() || min_date_ == max_date_) return v;
  if (v < min_date_) return min_date_;
  if (max_date_ > min_date_ && v > max_date_) return max_date_;
  return v;
}

// ---- values --------------------------------------------------------------------

int TAdvSpinEdit::Value() const {
  // Empty text reads as 0, while text that does not parse reads as MinValue.
  const std::string t = Trimmed(Text());
  if (t.empty()) return 0;
  return TextToInt(t).value_or(min_value_);
}

void TAdvSpinEdit::SetValue(int v) {
  SetText(std::to_string(ClampValue(v)));
  // With the editor disabled and AutoSelect on, every write leaves the whole text selected.
  if (!editor_enabled_ && AutoSelect()) SelectAll();
}

double TAdvSpinEdit::FloatValue() const {
  const std::string t = Trimmed(Text());
  if (t.empty()) return 0;
  return TextToFloat(t, Locale()).value_or(min_float_);
}

void TAdvSpinEdit::SetFloatValue(double v) { SetText(FloatToText(ClampFloat(v), precision_, Locale())); }

TDateTime TAdvSpinEdit::DateValue() const {
  // Empty text or the text "0" reads as the current date and time, not as a date parsed from the
  // text.
  if (Text().empty() || Text() == "0") return DateTimeNow();
  const std::optional<TDateTime> date = TextToDate(Text(), Locale());
  if (!date) return min_date_;
  // Takes the date from the text and the time of day from date_value_, so a stored time of day
  // survives stepping and editing.
  return *date >= 0 ? *date + TimePart(date_value_) : *date - TimePart(date_value_);
}

void TAdvSpinEdit::SetTextKeepCaret(const std::string& text) {
  // Restoring the caret matters because StepDate and StepTime choose the field to change from
  // SelStart.
  const int caret = SelStart();
  SetText(text);
  SetSelStart(caret);
}

void TAdvSpinEdit::SetDateValue(TDateTime v) {
  // While loading, the value is stored unclamped and the text is left alone; Loaded writes the
  // text later.
  date_value_ = v;
  if (Loading()) return;
  date_value_ = ClampDate(v);
  SetTextKeepCaret(DateToText(date_value_, Locale()));
}

TDateTime TAdvSpinEdit::TimeValue() const {
  std::string t = Trimmed(Text());
  if (t.empty()) return 0;
  // Without seconds the text has only hours and minutes, so "9:30" becomes "9:30:00" (with ':' as
  // the separator) before parsing.
  if (!show_seconds_) {
    AppendUTF8(t, Locale().TimeSeparator);
    t += "00";
  }
  const std::optional<TDateTime> time = TextToTime(t, Locale());
  // Keeps the date part of time_value_; text that does not parse reads as 0.
  return time ? *time + DatePart(time_value_) : 0;
}

void TAdvSpinEdit::SetTimeValue(TDateTime v) {
  time_value_ = v;
  if (Loading()) return;
  time_value_ = ClampDate(v);
  SetTextKeepCaret(TimeToText(time_value_, show_seconds_, Locale()));
}

// Parses the raw text without trimming; failure reads as MinValue.
int TAdvSpinEdit::HexValue() const { return HexToInt(Text()).value_or(min_value_); }

void TAdvSpinEdit::SetHexValue(int v) {
  const std::string text = IntToHexText(v);
  // A value whose hex text would exceed MaxLength in UTF-16 units is rejected outright, leaving
  // both the value and the text unchanged.
  if (MaxLength() > 0 && static_cast<int>(Utf16Length(text)) > MaxLength()) return;
  hex_value_ = v;
  if (!Loading()) SetText(text);
}

void TAdvSpinEdit::WriteHex(int64_t v) { SetHexValue(Saturate(v)); }

void TAdvSpinEdit::SetSpinType(TAdvSpinType v) {
  spin_type_ = v;
  if (Loading()) return;
  // The current text is read by the new type's reader and written back in the new type's format,
  // with Change blocked.
  TFlagHold quiet(block_change_);
  switch (v) {
    case sptNormal: SetValue(Value()); break;
    case sptFloat: SetFloatValue(FloatValue()); break;
    case sptDate: SetDateValue(DateValue()); break;
    case sptTime: SetTimeValue(TimeValue()); break;
    case sptHex: SetHexValue(HexValue()); break;
  }
}

void TAdvSpinEdit::SetPrecision(int v) {
  precision_ = v;
  // Reformats the float text with the new number of decimals.
  if (spin_type_ == sptFloat && !Loading()) SetFloatValue(FloatValue());
}

void TAdvSpinEdit::SetShowSeconds(bool v) {
  // Ignored for every type but time, so show_seconds_ changes only while SpinType is sptTime.
  if (spin_type_ != sptTime) return;
  // The time is read before show_seconds_ changes, because TimeValue's parsing depends on it.
  const TDateTime t = Loading() ? time_value_ : TimeValue();
  show_seconds_ = v;
  SetTimeValue(t);
}

void TAdvSpinEdit::UpdateUSDates() {
  std::string f;
  // Uppercases ASCII letters, then compares where the first M and the first D appear. "M/d/yyyy"
  // gives true and "dd.MM.yyyy" gives false; a format with M and no D also gives true.
  for (char c : Locale().ShortDateFormat) f += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  const size_t m = f.find('M'), d = f.find('D');
  us_dates_ = m != std::string::npos && (d == std::string::npos || m < d);
}

// ---- steps ---------------------------------------------------------------------

void TAdvSpinEdit::StepUp() { Step(+1); }
void TAdvSpinEdit::StepDown() { Step(-1); }

void TAdvSpinEdit::Step(int sign) {
  // Caret, selection and text are saved first so that they can be restored and compared after the
  // write.
  const int caret = SelStart(), selection = SelLength();
  const std::string old = Text();
  UpdateUSDates();
  if (ReadOnly()) {
    // A read-only edit only beeps. The caret restore still runs, and so does the up or down event.
    MessageBeep(0);
  } else {
    switch (spin_type_) {
      case sptNormal:
        if (increment_smart_)
          SmartStep(sign);
        else
          WriteValue(int64_t{Value()} + int64_t{sign} * increment_);
        break;
      case sptFloat:
        if (increment_smart_)
          SmartStep(sign);
        else
          SetFloatValue(FloatValue() + sign * increment_float_);
        break;
      case sptDate: StepDate(sign); break;
      case sptTime: StepTime(sign); break;
      case sptHex: WriteHex(int64_t{HexValue()} + int64_t{sign} * increment_); break;
    }
  }
  const bool hadMinus = old.find('-') != std::string::npos;
  const bool hasMinus = Text().find('-') != std::string::npos;
  // Shifts the caret by one when a step adds or removes a minus sign. With increment 2, stepping
  // "1" down gives "-1" and moves a caret at 1 to 2.
  SetSelStart(caret - (hadMinus && !hasMinus) + (!hadMinus && hasMinus));
  SetSelLength(selection);
  // An up step that changes the text length, such as "99" to "100", extends the selection from the
  // caret over the text's full length. This is not done for dates or times.
  if (sign > 0 && Text().size() != old.size() && spin_type_ != sptDate && spin_type_ != sptTime)
    SetSelLength(static_cast<int>(Utf8Length(Text())));
  if (Text() != old) SetModified(true);
  // The event fires on every step, including ones that change nothing, after the caret and
  // selection are settled.
  const TNotifyEvent& event = sign > 0 ? OnUpClick : OnDownClick;
  if (event) event(this);
}

void TAdvSpinEdit::StepDate(int sign) {
  const std::u32string t = Chars(Text());
  const char32_t sep = Locale().DateSeparator;
  // s1 and s2 are the 1-based places of the first two date separators. With separators at 3 and 6,
  // a caret at 0 to 2 picks the first field, 3 to 5 the second and 6 or more the year. US order
  // swaps day and month in the first two fields.
  const int s1 = PosFrom(t, sep), s2 = s1 ? PosFrom(t, sep, s1 + 1) : 0;
  const int p = SelStart();
  enum { day, month, year } field = year;
  if (p < s1)
    field = us_dates_ ? month : day;
  else if (p < s2)
    field = us_dates_ ? day : month;
  const TDateTime d = DateValue();
  TDateTime next = d;
  switch (field) {
    case day: next = d + sign; break;
    case month: next = IncMonth(d, sign); break;
    case year: next = AddYears(d, sign); break;
  }
  // Days beyond the calendar's years stay where they are.
  SetDateValue(InDateRange(next) ? next : d);
}

void TAdvSpinEdit::StepTime(int sign) {
  const std::u32string t = Chars(Text());
  const char32_t sep = Locale().TimeSeparator;
  const int t1 = PosFrom(t, sep), t2 = t1 ? PosFrom(t, sep, t1 + 1) : 0;
  const int p = SelStart();
  // The step defaults to the minute increment. A caret before the first separator steps by hours
  // unless IncrementHours is 0. A caret past the second separator steps one second, but only when
  // seconds are shown.
  int64_t seconds = int64_t{increment_minutes_} * 60;
  if (p < t1) {
    if (increment_hours_ != 0) seconds = int64_t{increment_hours_} * 3600;
  } else if (p >= t2 && show_seconds_) {
    seconds = 1;
  }
  // A duration: any number of hours or minutes, never below 0:00:00.
  const TDateTime now = TimeValue();
  const TDateTime step = EncodeTime(0, 0, seconds);
  if (sign > 0)
    SetTimeValue(now + step);
  else if (std::round(now * 86400000.0) >= static_cast<double>(seconds) * 1000)
    SetTimeValue(now - step);
}

void TAdvSpinEdit::StepPage(int sign) {
  // With smart increments and no selection, page keys behave like the arrows. Otherwise only
  // number types react; date, time and hex ignore page keys.
  if (increment_smart_ && SelLength() == 0) {
    SmartStep(sign);
    return;
  }
  if (spin_type_ == sptNormal)
    WriteValue(int64_t{Value()} + int64_t{sign} * increment_page_);
  else if (spin_type_ == sptFloat)
    SetFloatValue(FloatValue() + sign * increment_float_page_);
}

void TAdvSpinEdit::SmartStep(int sign) {
  if (spin_type_ != sptNormal && spin_type_ != sptFloat) return;
  const std::u32string t = Chars(Text());
  const int l = static_cast<int>(t.size()), p = SelStart();
  const int d = PosFrom(t, Locale().DecimalSeparator);
  // A caret at the start, or just after a minus sign, steps by the plain increment.
  if (p == 0 || (t.find(U'-') != std::u32string::npos && p == 1)) {
    if (spin_type_ == sptNormal)
      WriteValue(int64_t{Value()} + int64_t{sign} * increment_);
    else
      SetFloatValue(FloatValue() + sign * increment_float_);
    return;
  }
  // right counts the characters after the caret, and decimals counts those after the decimal
  // separator, or -1 without one. In "1234" with the caret at 2, k is 2 - (-1) - 1 = 2, so the
  // step is 100: the digit left of the caret changes.
  const int right = l - p, decimals = d > 0 ? l - d : -1;
  if (right >= decimals) {
    // In "12.345" the caret at 1 gives k = 5 - 3 - 1 = 1, a step of 10. A caret right after the
    // separator gives k = -1, raised to 0, a step of 1.
    const int k = std::max(right - decimals - 1, 0);
    if (spin_type_ == sptNormal)
      WriteValue(int64_t{Value()} + sign * Pow10(k));
    else
      SetFloatValue(FloatValue() + sign * std::pow(10.0, k));
  } else if (spin_type_ == sptFloat) {
    // Caret inside the decimals: in "12.345" with the caret at 5, right is 1 and decimals is 3, so
    // the step is 10^-2 = 0.01.
    SetFloatValue(FloatValue() + sign * std::pow(10.0, -(decimals - right)));
  }
}

// ---- keys and characters -----------------------------------------------------------

void TAdvSpinEdit::KeyDown(uint16_t& key, TShiftState s) {
  // The base key handling runs first; caret, selection and text are then saved so that step keys
  // can restore them.
  TCustomEdit::KeyDown(key, s);
  const int caret = SelStart(), selection = SelLength();
  const std::string old = Text();
  bool restore = true;
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      const int sign = key == VK_UP ? 1 : -1;
      // Smart arrows call SmartStep directly, so they skip Step's caret adjustment and never fire
      // OnUpClick or OnDownClick.
      if (increment_smart_ && selection == 0 && (spin_type_ == sptNormal || spin_type_ == sptFloat))
        SmartStep(sign);
      else
        Step(sign);
      break;
    }
    case VK_PRIOR: StepPage(+1); break;
    case VK_NEXT: StepPage(-1); break;
    case VK_DELETE:
      // Delete is swallowed when the editor is disabled, or for hex within the first two
      // characters, which CharAllowed also keeps from being typed or erased.
      if (!editor_enabled_ || (spin_type_ == sptHex && caret < 2)) {
        key = 0;
        restore = false;
      }
      break;
    case VK_RETURN:
      // Ctrl+Return posts an up-arrow key, so the value steps up once that message arrives.
      if (s & ssCtrl) PostMessage(Handle(), WM_KEYDOWN, VK_UP, 0);
      if (return_is_tab_) {
        // The posted Tab moves the focus; this Return goes no further.
        PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
        key = 0;
        restore = false;
      }
      break;
    // Other keys leave the caret where the edit put it.
    default: restore = false; break;
  }
  if (restore) {
    SetSelStart(caret);
    SetSelLength(selection);
  }
  if (Text() != old) SetModified(true);
}

void TAdvSpinEdit::ToggleSign() {
  const int caret = SelStart(), selection = SelLength();
  const std::string& t = Text();
  if (!t.empty() && t[0] == '-') {
    SetText(t.substr(1));
    // Removing the minus moves the caret back one place, never below 0; adding it moves the caret
    // forward one.
    SetSelStart(std::max(caret - 1, 0));
  } else {
    SetText("-" + t);
    SetSelStart(caret + 1);
  }
  SetSelLength(selection);
}

void TAdvSpinEdit::KeyPress(char32_t& key) {
  // '+' is dropped before the base KeyPress runs, so no handler sees it.
  if (key == U'+') {
    key = 0;
    return;
  }
  // Unless '-' is the date separator of a date edit, it never enters the text; it toggles the sign
  // only when Signed.
  if (key == U'-' && !(spin_type_ == sptDate && Locale().DateSeparator == U'-')) {
    if (signed_) ToggleSign();
    TCustomEdit::KeyPress(key);  // OnKeyPress sees it; nothing is inserted
    key = 0;
    return;
  }
  // Return is reported to the base handling and then cleared, so it is never inserted and never
  // beeps.
  if (key == kReturn) {
    TCustomEdit::KeyPress(key);
    key = 0;
    return;
  }
  if (!CharAllowed(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TCustomEdit::KeyPress(key);
}

// key is taken by reference and may be rewritten: the thousand separator becomes the decimal
// separator in floats, and ',' or '.' become the time separator in times.
bool TAdvSpinEdit::CharAllowed(char32_t& key) {
  const TFormatSettings& fs = Locale();
  const char32_t dec = fs.DecimalSeparator, thousand = fs.ThousandSeparator, time = fs.TimeSeparator,
                 date = fs.DateSeparator;
  const auto separator = [&](char32_t c) { return c == dec || c == thousand || c == time || c == date; };
  // A separator that is also a number character stays allowed for numbers.
  const auto numeric = [&](char32_t sep) {
    return (sep == dec || sep == thousand || sep == U'-' || sep == U'+') &&
           (spin_type_ == sptNormal || spin_type_ == sptFloat);
  };
  // Starts from separators, digits, signs and control characters other than Return; letters are
  // rejected here.
  bool ok = separator(key) || IsSignedNumberChar(key) || (key < 32 && key != kReturn);
  // Integers refuse every separator, leaving digits, signs and control characters.
  if (spin_type_ == sptNormal && separator(key)) ok = false;
  // The time separator is allowed only in times, unless it is also a decimal, thousand or sign
  // character in a number type. A locale using '.' for both time and decimals keeps '.' in floats.
  if (key == time && spin_type_ != sptTime && !numeric(time)) ok = false;
  if (key == date && spin_type_ != sptDate && !numeric(date)) ok = false;

  const std::u32string t = Chars(Text());
  const int p = SelStart(), selection = SelLength();
  if (spin_type_ == sptFloat && key != kEscape && key != kReturn && key != kBackspace) {
    if (key == thousand) key = dec;
    const int d = PosFrom(t, dec);
    if (key == dec) {
      // The decimal separator may replace a fully selected text. Otherwise it is rejected when one
      // is already present or Precision is 0.
      if (selection == static_cast<int>(t.size()))
        ok = true;
      else if (d > 0 || precision_ == 0)
        ok = false;
    }
    // With the caret past the separator and no selection, input stops at Precision decimals: with
    // Precision 2, "1.25" takes no more characters there.
    if (precision_ > 0 && d > 0 && p >= d && selection == 0 && static_cast<int>(t.size()) - d >= precision_) ok = false;
  }
  if (spin_type_ == sptTime) {
    if (key == U',' || key == U'.') key = time;
    // A time separator is refused once the text already contains one.
    if (key == time && t.find(time) != std::u32string::npos) ok = false;
  }
  if (spin_type_ == sptHex) {
    // For hex this result replaces all the earlier checks: only hex digits and control characters
    // other than Return are allowed, and only at caret 2 or beyond.
    ok = (IsHexNumberChar(key) || (key < 32 && key != kReturn)) && p >= 2;
    // Backspace at caret 2 is refused, so the first two characters cannot be erased.
    if (key == kBackspace && p == 2) ok = false;
  }
  // With the editor disabled, printable characters and Backspace are refused, while other control
  // characters still pass.
  if (!editor_enabled_ && (key >= 32 || key == kBackspace)) ok = false;
  return ok;
}

// ---- focus ------------------------------------------------------------------------

void TAdvSpinEdit::DoEnter() {
  // Selects all on entry, except when the edit is entered by a left mouse press with the editor
  // enabled, so that the click can place the caret.
  if (AutoSelect() && !((ControlState() & csLButtonDown) && editor_enabled_)) SelectAll();
  TCustomEdit::DoEnter();
}

void TAdvSpinEdit::FocusArrived() {
  if (focus_border_color_ != clNone) Invalidate();
  if (focus_color_ != clNone) {
    // switching_color_ and focus_color_showing_ are set before SetColor, so CM_COLORCHANGED does
    // not record the focus colour as the normal colour.
    TFlagHold hold(switching_color_);
    focus_color_showing_ = true;
    SetColor(focus_color_);
    RedrawFrame();
  }
  if (focus_label_) label_.SetBold(true);
}

void TAdvSpinEdit::FocusLeft() {
  // The normal colour is restored only when both colours are set; focus_color_showing_ stays true
  // until after SetColor for the same reason as on arrival.
  if (focus_color_ != clNone && normal_color_ != clNone) {
    TFlagHold hold(switching_color_);
    SetColor(normal_color_);
  }
  focus_color_showing_ = false;
  if (focus_label_) label_.SetBold(false);
  // Empty text is filled only when leaving the control, so typing can pass through an empty text.
  FillNullValue();
  RedrawFrame();
}

void TAdvSpinEdit::FillNullValue() {
  // Nothing is filled when null is allowed or the text is not empty; equal bounds also leave the
  // text empty.
  if (allow_null_ || !Text().empty()) return;
  switch (spin_type_) {
    case sptNormal:
      if (min_value_ != max_value_) SetValue(min_value_);
      break;
    case sptFloat:
      if (min_float_ != max_float_) SetFloatValue(min_float_);
      break;
    case sptDate:
      if (min_date_ != max_date_) SetDateValue(min_date_);
      break;
    case sptTime:  // each kind shows its own minimum
      if (min_date_ != max_date_) SetTimeValue(min_date_);
      break;
    case sptHex:
      if (min_value_ != max_value_) SetHexValue(min_value_);
      break;
  }
}

void TAdvSpinEdit::ClampOnExit() {
  // An allowed empty text is left empty rather than forced into range.
  if (allow_null_ && Text().empty()) return;
  switch (spin_type_) {
    case sptNormal: {
      // A number too long for the value still says which end of the range
      // it is beyond; Value alone would read it as MinValue.
      const int64_t v = TextToWideInt(Text()).value_or(Value());
      // The text is rewritten only when it is out of range: with min 0 and max 100, "250" becomes
      // "100".
      if (ClampValue(v) != v) SetValue(ClampValue(v));
      break;
    }
    // Floats are always rewritten, which also reformats them to Precision.
    case sptFloat: SetFloatValue(ClampFloat(FloatValue())); break;
    case sptDate: {
      const TDateTime d = DateValue();
      // SetDateValue clamps internally, so passing the unclamped value still stores the clamped
      // one; the same applies to times.
      if (ClampDate(d) != d) SetDateValue(d);
      break;
    }
    case sptTime: {
      const TDateTime t = TimeValue();
      if (ClampDate(t) != t) SetTimeValue(t);
      break;
    }
    // Hex values are clamped through the same integer range as Value.
    case sptHex: SetHexValue(ClampValue(HexValue())); break;
  }
}

void TAdvSpinEdit::DoExit() {
  // The range is applied before the base exit handling runs.
  ClampOnExit();
  TCustomEdit::DoExit();
}

void TAdvSpinEdit::Notification(TComponent* c, TOperation op) {
  TCustomEdit::Notification(c, op);
  if (op != TOperation::opRemove) return;
  // Removal notices clear the label pointer and the button pointer, so neither is used after its
  // component goes.
  label_.Forget(c);
  if (c == button_) button_ = nullptr;
}

void TAdvSpinEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PASTE:
    case WM_CUT:
      // Paste and cut are dropped without reaching the edit when the editor is disabled or the
      // edit is read-only.
      if (!editor_enabled_ || ReadOnly()) return;
      break;
    case WM_SETFOCUS:
      // The base handles the focus message first; the colour and label changes follow.
      TCustomEdit::WndProc(m);
      FocusArrived();
      return;
    case WM_KILLFOCUS:
      TCustomEdit::WndProc(m);
      FocusLeft();
      return;
    case CM_COLORCHANGED:
      // The colour to come back to follows every colour but the focus colour.
      if (!switching_color_ && !focus_color_showing_) normal_color_ = Color();
      break;
    case CM_MOUSEENTER:
      // Takes focus on mouse entry only with AutoFocus, outside design time and with LParam 0, and
      // only when the form is active or absent.
      if (auto_focus_ && m.LParam == 0 && !HasState(csDesigning)) {
        TForm* f = ParentForm();
        if ((!f || f->Active()) && CanFocus() && !Focused()) SetFocus();
      }
      break;
    default: break;
  }
  // Messages that returned early, meaning blocked paste or cut and focus changes, never reach
  // WndProcLook.
  WndProcLook(m);
}

}  // namespace tavrel
