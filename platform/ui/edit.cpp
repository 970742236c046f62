/*
 * A single-line text box with caret, mouse and keyboard selection, clipboard commands, case
 * folding and a length limit, painted directly on the canvas. The text lives in the base control.
 * Positions are character indices held in anchor_ and caret_, and bounds_ caches the pixel width
 * of every prefix, which lets TextOrigin, ScrollToCaret, PosFromChar and CharFromPos turn indices
 * into x positions and back. Keys and characters reach EditKey and EditChar through WndProc and
 * DefaultHandler. Edits then flow through InsertText or DeleteRange into ReplaceText, which sets
 * the base text while holding editing_; the CM_TEXTCHANGED handler re-measures, scrolls to the
 * caret, raises OnChange, and resets the caret only for text set from outside.
 */
#include "platform/ui/edit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/forms.h"
#include "platform/ui/metrics.h"
#include "platform/ui/utf8.h"

namespace tavrel {

namespace {

// Timer id for caret blinking; WM_TIMER checks it so that other timers fall through to the base
// control.
constexpr uintptr_t kCaretTimer = 1;

const EnumInfo kEditCharCaseInfo{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) out += NextUTF8(s, pos);
  return out;
}

// Case of ASCII and Latin-1 letters.
char32_t ToUpper(char32_t c) {
  // Latin-1 letters sit 0x20 apart, as ASCII letters do. 0xF7 and 0xD7 are the division and
  // multiplication signs, and 0xFF has no upper case inside Latin-1, so these stay unchanged.
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  return c;
}
char32_t ToLower(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

}  // namespace

const ClassInfo& TCustomEdit::Class() {
  static const ClassInfo ci =
      ClassBuilder<TCustomEdit>("TCustomEdit", TCustomControl::Class())
          .prop("Text", static_cast<const std::string& (TCustomEdit::*)() const>(&TCustomEdit::Text),
                &TCustomEdit::SetText)
          .prop("Alignment", &TCustomEdit::Alignment, &TCustomEdit::SetAlignment)
          .enumType(AlignmentInfo())
          .defaultValue(int64_t{taLeftJustify})
          .prop("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
          .defaultValue(true)
          .prop("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
          .enumType(BorderStyleInfo())
          .defaultValue(int64_t{bsSingle})
          .prop("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase)
          .enumType(kEditCharCaseInfo)
          .defaultValue(int64_t{ecNormal})
          .publish({"Ctl3D"})
          .prop("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
          .defaultValue(int64_t{0})
          .prop("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
          .defaultValue(false)
          .event("OnChange", &TCustomEdit::OnChange)
          .publish(kWinControlPublished)
          .build();
  return ci;
}

const ClassInfo& TEdit::Class() {
  static const ClassInfo ci = ClassBuilder<TEdit>("TEdit", TCustomEdit::Class()).build();
  return ci;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner) {
  style_ = (style_ | csOpaque) & ~csSetCaption;
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
  FrameChanged();
  // MeasureText has to run before TextOrigin or ScrollToCaret are used, because both read
  // bounds_.back(), which needs at least the single zero entry that empty text gets.
  MeasureText();
}

// ---- properties ------------------------------------------------------------

void TCustomEdit::SetText(const std::string& v) { TCustomControl::SetText(v); }

void TCustomEdit::SetReadOnly(bool v) {
  if (v == read_only_) return;
  read_only_ = v;
  Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  // Unknown values fall back to ecNormal. Turning a case on converts the current text, while going
  // back to ecNormal leaves the text as it is.
  if (v != ecUpperCase && v != ecLowerCase) v = ecNormal;
  if (v == char_case_) return;
  char_case_ = v;
  if (v != ecNormal) SetText(Cased(Text()));
}

void TCustomEdit::SetAlignment(TAlignment v) {
  // Any value other than right or centre becomes left; the origin moves, so the scroll is
  // recomputed before repainting.
  if (v != taRightJustify && v != taCenter) v = taLeftJustify;
  if (v == alignment_) return;
  alignment_ = v;
  ScrollToCaret();
  Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v != bsNone) v = bsSingle;
  if (v == border_style_) return;
  border_style_ = v;
  FrameChanged();
}

std::string TCustomEdit::Cased(const std::string& s) const {
  if (char_case_ == ecNormal) return s;
  std::string out;
  // Works per code point, so multi-byte letters stay valid UTF-8 after the change.
  for (char32_t c : Decode(s)) AppendUTF8(out, char_case_ == ecUpperCase ? ToUpper(c) : ToLower(c));
  return out;
}

// ---- selection -------------------------------------------------------------

void TCustomEdit::SetSelection(int anchor, int caret) {
  // Both ends are clamped to the text; the anchor may lie after the caret, which makes a backward
  // selection.
  anchor_ = std::clamp(anchor, 0, Length());
  caret_ = std::clamp(caret, 0, Length());
  ScrollToCaret();
  RestartCaret();
  Invalidate();
}

void TCustomEdit::SetSelStart(int v) { SetSelection(v, v); }

void TCustomEdit::SetSelLength(int v) {
  const int start = SelStart();
  SetSelection(start, start + v);
}

void TCustomEdit::SelectAll() { SetSelection(0, Length()); }

std::string TCustomEdit::SelText() const {
  const std::string& t = Text();
  const size_t a = Utf8Offset(t, SelStart()), b = Utf8Offset(t, SelStart() + SelLength());
  return t.substr(a, b - a);
}

void TCustomEdit::SetSelText(const std::string& v) {
  const std::string& t = Text();
  const int start = SelStart();
  const size_t a = Utf8Offset(t, start), b = Utf8Offset(t, start + SelLength());
  // The caret goes after the inserted text. Unlike InsertText, this applies no case, length or
  // read-only rule and leaves modified_ alone; holding editing_ keeps the text-change handler from
  // resetting the caret.
  const std::string text = t.substr(0, a) + v + t.substr(b);
  const int caret = start + static_cast<int>(Utf8Length(v));
  anchor_ = caret_ = caret;
  TFlagHold hold(editing_);
  TCustomControl::SetText(text);
}

void TCustomEdit::MoveCaret(int to, bool extend) { SetSelection(extend ? anchor_ : to, to); }

// ---- geometry --------------------------------------------------------------

void TCustomEdit::MeasureText() {
  const std::string& t = Text();
  const int n = static_cast<int>(Utf8Length(t));
  bounds_.assign(static_cast<size_t>(n) + 1, 0);
  // bounds_[i] is the width of the first i characters measured as one string, so it has n+1
  // entries starting at 0. E.g. if "a" measures 7 and "ab" measures 13, bounds_ is {0, 7, 13}.
  for (int i = 1; i <= n; ++i) bounds_[static_cast<size_t>(i)] = FontTextWidth(Font(), t.substr(0, Utf8Offset(t, i)));
}

TRect TCustomEdit::TextRect() const {
  if (custom_rect_) return text_rect_;
  const TRect c = ClientRect();
  // The default text area is the client area inset by one pixel, with right and bottom kept at 1
  // or more.
  return Rect(1, 1, std::max(c.Right - 1, 1), std::max(c.Bottom - 1, 1));
}

void TCustomEdit::SetTextRect(const TRect& r) {
  text_rect_ = r;
  custom_rect_ = true;
  ScrollToCaret();
  Invalidate();
}

void TCustomEdit::ResetTextRect() {
  custom_rect_ = false;
  ScrollToCaret();
  Invalidate();
}

int TCustomEdit::TextOrigin() const {
  const TRect r = TextRect();
  // E.g. a room of 99 with centred text 40 wide gives an origin of Left + 29. Text wider than the
  // room ignores alignment and scrolls instead.
  const int width = bounds_.back(), room = r.Width() - 1;  // the last column holds the caret
  TAlignment a = alignment_;
  if (UseRightToLeftAlignment()) ChangeBiDiModeAlignment(a);
  if (width > room || a == taLeftJustify) return r.Left - scroll_;
  if (a == taRightJustify) return r.Left + room - width;
  return r.Left + (room - width) / 2;
}

void TCustomEdit::ScrollToCaret() {
  const TRect r = TextRect();
  const int width = bounds_.back(), room = std::max(r.Width() - 1, 0);
  // The clamps keep both ends valid after the text has shrunk, because bounds_ is indexed by
  // caret_ below.
  caret_ = std::clamp(caret_, 0, Length());
  anchor_ = std::clamp(anchor_, 0, Length());
  if (width <= room) {
    scroll_ = 0;
    return;
  }
  const int x = bounds_[static_cast<size_t>(caret_)];
  // Keeps the caret's x inside [scroll_, scroll_ + room] and never scrolls past the end of the
  // text. E.g. room 100, width 300, caret at 250 and scroll 0 give scroll 150.
  if (x - scroll_ > room) scroll_ = x - room;
  if (x < scroll_) scroll_ = x;
  scroll_ = std::clamp(scroll_, 0, width - room);
}

int TCustomEdit::PosFromChar(int index) const {
  return TextOrigin() + bounds_[static_cast<size_t>(std::clamp(index, 0, Length()))];
}

int TCustomEdit::CharFromPos(int x) const {
  const int rel = x - TextOrigin();
  // Finds the first boundary at or right of x, then steps back one when the previous boundary is
  // strictly nearer. E.g. bounds {0, 7, 13} with rel 9 gives 1, and points left of the text give
  // 0.
  auto it = std::lower_bound(bounds_.begin(), bounds_.end(), rel);
  if (it == bounds_.end()) return Length();
  int i = static_cast<int>(it - bounds_.begin());
  if (i > 0 && rel - bounds_[static_cast<size_t>(i) - 1] < bounds_[static_cast<size_t>(i)] - rel) --i;
  return i;
}

void TCustomEdit::SelectWordAt(int x) {
  const std::u32string chars = Decode(Text());
  if (chars.empty()) return;
  const int rel = x - TextOrigin();
  // upper_bound minus one is the character whose cell holds x. The run of blanks or non-blanks
  // around it is selected, so double-clicking a gap selects the whole gap.
  int i = static_cast<int>(std::upper_bound(bounds_.begin(), bounds_.end(), rel) - bounds_.begin()) - 1;
  i = std::clamp(i, 0, Length() - 1);
  const bool blank = IsBlank(chars[static_cast<size_t>(i)]);
  int a = i, b = i + 1;
  while (a > 0 && IsBlank(chars[static_cast<size_t>(a) - 1]) == blank) --a;
  while (b < Length() && IsBlank(chars[static_cast<size_t>(b)]) == blank) ++b;
  SetSelection(a, b);
}

// ---- caret -----------------------------------------------------------------

bool TCustomEdit::CaretShowing() const { return caret_on_ && ShowsFocus() && EnabledInChain(); }

void TCustomEdit::RestartCaret() {
  // Without focus the blink timer is stopped and the caret hidden. With focus the caret is shown
  // at once and the blink timer is set again.
  if (!ShowsFocus()) {
    if (HandleAllocated()) KillTimer(Handle(), kCaretTimer);
    caret_on_ = false;
    return;
  }
  caret_on_ = true;
  SetTimer(Handle(), kCaretTimer, GetCaretBlinkTime());
  Invalidate();
}

// ---- editing ---------------------------------------------------------------

void TCustomEdit::ReplaceText(const std::string& text, int caret) {
  // Identical text sends no change and leaves modified_ as it is; only the caret moves.
  if (text == Text()) {  // typed over itself: the caret still moves on
    SetSelection(caret, caret);
    return;
  }
  modified_ = true;
  // The caret is placed before SetText so that the text-change handler, seeing editing_, scrolls
  // to it instead of resetting it. The inner block ends the hold before the caret restarts.
  anchor_ = caret_ = caret;
  {
    TFlagHold hold(editing_);
    TCustomControl::SetText(text);
  }
  RestartCaret();
}

void TCustomEdit::DeleteRange(int from, int to) {
  if (read_only_) {
    MessageBeep(0);
    return;
  }
  if (from >= to) return;
  std::string t = Text();
  const size_t a = Utf8Offset(t, from), b = Utf8Offset(t, to);
  ReplaceText(t.erase(a, b - a), from);
}

bool TCustomEdit::InsertText(std::string s) {
  if (read_only_) {
    MessageBeep(0);
    return false;
  }
  if (s.empty()) return false;
  s = Cased(s);
  const std::string& t = Text();
  const int start = SelStart(), end = SelStart() + SelLength();
  const size_t a = Utf8Offset(t, start), b = Utf8Offset(t, end);
  if (max_length_ > 0) {
    // MaxLength counts UTF-16 units. The text outside the selection uses some of them, and each
    // inserted character takes one unit, or two for a 4-byte UTF-8 sequence. E.g. with MaxLength
    // 5, text "abcd" and no selection, pasting "xy" keeps "x" and beeps.
    const size_t used = Utf16Length(t) - Utf16Length(t.substr(a, b - a));
    size_t room = static_cast<size_t>(max_length_) > used ? static_cast<size_t>(max_length_) - used : 0;
    size_t keep = 0;
    while (keep < s.size()) {
      const size_t len = Utf8CharLength(static_cast<unsigned char>(s[keep]));
      const size_t units = len == 4 ? 2 : 1;
      if (units > room) break;
      room -= units;
      keep += len;
    }
    if (keep < s.size()) {
      MessageBeep(0);
      s.resize(keep);
      if (s.empty()) return false;
    }
  }
  ReplaceText(t.substr(0, a) + s + t.substr(b), start + static_cast<int>(Utf8Length(s)));
  return true;
}

void TCustomEdit::EditKey(uint16_t key, TShiftState s) {
  if (s & ssAlt) return;
  const bool shift = s & ssShift, ctrl = s & ssCtrl;
  const std::u32string chars = Decode(Text());
  auto blank = [&](int i) { return IsBlank(chars[static_cast<size_t>(i)]); };
  // wordLeft skips blanks and then a word, landing on that word's start; wordRight skips the rest
  // of a word and then blanks, landing on the next word's start.
  auto wordLeft = [&](int i) {
    while (i > 0 && blank(i - 1)) --i;
    while (i > 0 && !blank(i - 1)) --i;
    return i;
  };
  auto wordRight = [&](int i) {
    while (i < Length() && !blank(i)) ++i;
    while (i < Length() && blank(i)) ++i;
    return i;
  };
  const int selEnd = SelStart() + SelLength();
  switch (key) {
    case VK_LEFT:
      // With a selection and no modifiers, Left collapses the selection to its start instead of
      // moving. caret_ - 1 may be -1, which SetSelection clamps.
      if (!shift && !ctrl && SelLength() > 0)
        MoveCaret(SelStart(), false);
      else
        MoveCaret(ctrl ? wordLeft(caret_) : caret_ - 1, shift);
      break;
    case VK_RIGHT:
      if (!shift && !ctrl && SelLength() > 0)
        MoveCaret(selEnd, false);
      else
        MoveCaret(ctrl ? wordRight(caret_) : caret_ + 1, shift);
      break;
    case VK_HOME: MoveCaret(0, shift); break;
    case VK_END: MoveCaret(Length(), shift); break;
    case VK_DELETE:
      // Shift+Delete cuts; otherwise the selection is removed, or else the character after the
      // caret.
      if (shift)
        Perform(WM_CUT);
      else if (SelLength() > 0)
        DeleteRange(SelStart(), selEnd);
      else if (read_only_)
        MessageBeep(0);
      else
        DeleteRange(caret_, caret_ + 1);
      break;
    case VK_INSERT:
      if (ctrl)
        Perform(WM_COPY);
      else if (shift)
        Perform(WM_PASTE);
      break;
    case 'A':
      if (ctrl) SelectAll();
      break;
    case 'C':
      if (ctrl) Perform(WM_COPY);
      break;
    case 'X':
      if (ctrl) Perform(WM_CUT);
      break;
    case 'V':
      if (ctrl) Perform(WM_PASTE);
      break;
    default: break;
  }
}

void TCustomEdit::EditChar(char32_t ch) {
  if (ch == U'\b') {
    if (SelLength() > 0)
      DeleteRange(SelStart(), SelStart() + SelLength());
    else if (read_only_)
      MessageBeep(0);
    else if (caret_ > 0)
      DeleteRange(caret_ - 1, caret_);
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  std::string s;
  AppendUTF8(s, ch);
  InsertText(s);
}

void TCustomEdit::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    // LParam carries the shift state here, which is what EditKey expects.
    case WM_SYSKEYDOWN: EditKey(static_cast<uint16_t>(m.WParam), static_cast<TShiftState>(m.LParam)); return;
    case WM_CHAR: EditChar(static_cast<char32_t>(m.WParam)); return;
    case WM_COPY:
      if (SelLength() > 0) Clipboard().SetAsText(SelText());
      return;
    case WM_CUT:
      if (SelLength() == 0 || read_only_) return;
      Clipboard().SetAsText(SelText());
      DeleteRange(SelStart(), SelStart() + SelLength());
      return;
    case WM_CLEAR:
      if (SelLength() > 0 && !read_only_) DeleteRange(SelStart(), SelStart() + SelLength());
      return;
    case WM_PASTE: {
      if (read_only_) return;
      std::string text = Clipboard().AsText();
      // Only text up to the first CR or LF is pasted; with neither present, find returns npos and
      // the whole text is kept.
      text = text.substr(0, text.find_first_of("\r\n"));  // one line
      InsertText(text);
      return;
    }
    // Start goes in the low 16 bits and end above them; e.g. start 3 with length 2 gives 3 | 5 <<
    // 16.
    case EM_GETSEL: m.Result = SelStart() | (SelStart() + SelLength()) << 16; return;
    case EM_SETSEL: {
      const int anchor = static_cast<int>(static_cast<intptr_t>(m.WParam));
      const int caret = static_cast<int>(m.LParam);
      // A negative anchor keeps the caret and drops the selection; a negative caret means the end
      // of the text.
      if (anchor < 0)
        SetSelection(caret_, caret_);
      else
        SetSelection(anchor, caret < 0 ? Length() : caret);
      return;
    }
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<TRect*>(m.LParam)) *r = TextRect();
      return;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (auto* r = reinterpret_cast<const TRect*>(m.LParam))
        SetTextRect(*r);
      else
        ResetTextRect();
      return;
    case EM_GETMODIFY: m.Result = modified_; return;
    case EM_SETMODIFY: modified_ = m.WParam != 0; return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<int>(m.WParam)); return;
    case EM_GETLIMITTEXT: m.Result = max_length_; return;
    case EM_SETREADONLY:
      SetReadOnly(m.WParam != 0);
      m.Result = 1;
      return;
    default: TCustomControl::DefaultHandler(m);
  }
}

// ---- messages --------------------------------------------------------------

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::TakeFocus() {
  if (CanFocus() && !Focused()) SetFocus();
}

void TCustomEdit::DoEnter() {
  // Select-all on entry is skipped while the left button is down, so focusing with a click leaves
  // the caret where the click puts it.
  if (auto_select_ && !(ControlState() & csLButtonDown)) SelectAll();
  TCustomControl::DoEnter();
}

void TCustomEdit::WndProc(TMessage& m) {
  // EM_ messages skip the border handling and the switch below and go straight to DefaultHandler.
  if (m.Msg >= EM_GETSEL && m.Msg <= EM_GETLIMITTEXT) {
    DefaultHandler(m);
    return;
  }
  if (ClientEdgeMessage(m, border_style_)) return;
  switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; return;
    case CM_TEXTCHANGED:
      MeasureText();
      // Text set from outside resets the caret, scroll and modified_, while edits made here hold
      // editing_ and keep their caret. Either way, EN_CHANGE goes out through CN_COMMAND, whose
      // handler calls Change.
      if (!editing_) {
        anchor_ = caret_ = 0;
        scroll_ = 0;
        modified_ = false;
      }
      ScrollToCaret();
      Invalidate();
      Perform(CN_COMMAND, EN_CHANGE << 16);
      return;
    case CN_COMMAND:
      if ((m.WParam >> 16) == EN_CHANGE) Change();
      return;
    case CM_FONTCHANGED:
      // Character widths change with the font, so bounds_ is rebuilt before the message goes on to
      // the base control.
      MeasureText();
      ScrollToCaret();
      break;
    case WM_SIZE: ScrollToCaret(); break;
    case WM_SETFOCUS:
      RestartCaret();
      Invalidate();
      break;
    case WM_KILLFOCUS:
      dragging_ = false;
      caret_on_ = false;
      KillTimer(Handle(), kCaretTimer);
      Invalidate();
      break;
    case WM_TIMER:
      if (m.WParam == kCaretTimer) {
        // While focused, the caret toggles on each tick; otherwise RestartCaret stops the timer.
        if (ShowsFocus())
          caret_on_ = !caret_on_;
        else
          RestartCaret();
        Invalidate();
        return;
      }
      break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TCustomEdit::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    TakeFocus();
    // A double-click selects a word. A single click places the caret, Shift extends the selection,
    // and a drag begins.
    if (s & ssDouble) {
      SelectWordAt(x);
    } else {
      MoveCaret(CharFromPos(x), s & ssShift);
      dragging_ = true;
    }
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TCustomEdit::MouseMove(TShiftState s, int x, int y) {
  if (dragging_ && (s & ssLeft)) MoveCaret(CharFromPos(x), true);
  TCustomControl::MouseMove(s, x, y);
}

void TCustomEdit::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) dragging_ = false;
  TCustomControl::MouseUp(b, s, x, y);
}

// ---- painting --------------------------------------------------------------

void TCustomEdit::Paint() {
  TCanvas& c = Canvas();
  PaintBackground(c);
  PaintContent(c);
}

void TCustomEdit::PaintBackground(TCanvas& c) {
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
}

void TCustomEdit::PaintContent(TCanvas& c) {
  c.Font().Assign(Font());
  if (!EnabledInChain()) c.Font().SetColor(clGrayText);
  const TRect r = TextRect();
  const int x0 = TextOrigin(), h = c.Font().Metrics().Height;
  const int saved = c.SaveDC();
  c.IntersectClipRect(r);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(x0, r.Top, Text());
  if (ShowsFocus() && SelLength() > 0) {
    // The selected part is drawn a second time, clipped to the selection, in highlight colours at
    // the same origin so its glyphs line up with the first pass; RestoreDC(-1) drops only that
    // nested clip.
    const TRect sel = Rect(PosFromChar(SelStart()), r.Top, PosFromChar(SelStart() + SelLength()), r.Top + h);
    c.SaveDC();
    c.IntersectClipRect(sel);
    c.Brush().SetColor(clHighlight);
    c.FillRect(sel);
    c.Font().SetColor(clHighlightText);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(x0, r.Top, Text());
    c.RestoreDC(-1);
  }
  if (CaretShowing()) {
    // The caret inverts what lies under it, as the platform's caret does.
    const int x = PosFromChar(caret_);
    // XOR with 0xFFFFFF inverts each RGB channel down a one-pixel column as tall as the font.
    for (int y = r.Top; y < r.Top + h; ++y) c.SetPixel(x, y, static_cast<TColor>(c.PixelRGB(x, y) ^ 0xFFFFFF));
  }
  c.RestoreDC(saved);
}

}  // namespace tavrel
