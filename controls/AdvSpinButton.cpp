/*
 * Implements the arrow pair used by the spin edit. TAdvTimerSpeedButton is a speed button that,
 * while its timer is allowed, clicks again for as long as it is held: first after 400 ms, then
 * every 100 ms. It paints with the theme, as scroll arrows, or with its glyph. TAdvSpinButton owns
 * two of them, stacks them or puts them side by side, and turns their clicks into OnUpClick or
 * OnDownClick. A left press moves focus to FocusControl or to the pair itself, and the pair tracks
 * which button shows the focus rectangle. Notification drops pointers to children, the timer and
 * the focus control when they are removed.
 */
#include "controls/AdvSpinButton.h"

#include <algorithm>

#include "platform/ui/edges.h"
#include "platform/ui/resources.h"
#include "platform/ui/theme.h"

namespace tavrel {

namespace {

// Timer intervals in milliseconds: the wait from a press to the first repeat, then the wait
// between repeats.
constexpr uint32_t kFirstDelay = 400, kRepeatDelay = 100;

const EnumInfo kButtonDirectionInfo{"TSpinDirection", {"spVertical", "spHorizontal"}};

// Loads the built-in arrow bitmaps by resource name; used when a button is created and when an
// empty glyph is set.
TBitmap DefaultGlyph(bool up) { return LoadBitmap(HInstance(), up ? "AdvSpinUp" : "AdvSpinDown"); }

}  // namespace

// ---- the repeating button ------------------------------------------------------

const ClassInfo& TAdvTimerSpeedButton::Class() {
  static const ClassInfo ci = ClassBuilder<TAdvTimerSpeedButton>("TAdvTimerSpeedButton", TSpeedButton::Class()).build();
  return ci;
}

// The platform check is taken once here; Paint uses theme drawing only when it is set and a theme
// is active.
TAdvTimerSpeedButton::TAdvTimerSpeedButton(TComponent* owner) : TSpeedButton(owner), is_win_xp_(PlatformIsXPOrLater) {}

void TAdvTimerSpeedButton::SetButtonDirection(TButtonDirection v) {
  if (v == direction_) return;
  direction_ = v;
  Invalidate();
}

void TAdvTimerSpeedButton::InvalidateParent() {
  if (Parent()) Parent()->Invalidate();
}

// The timer is created on the first press and owned by the button. Disabling it before setting the
// interval restarts the countdown, so every press waits the full first delay.
void TAdvTimerSpeedButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TSpeedButton::MouseDown(b, s, x, y);
  if (time_state_ & tbAllowTimer) {
    if (!timer_) {
      timer_ = TComponent::Create<TTimer>(this);
      timer_->SetOnTimer(TNotifyEvent([this](TObject*) { TimerExpired(); }));
    }
    timer_->SetEnabled(false);
    timer_->SetInterval(kFirstDelay);
    timer_->SetEnabled(true);
  }
  // The parent repaints so the pair around the buttons follows the press and release.
  InvalidateParent();
}

void TAdvTimerSpeedButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TSpeedButton::MouseUp(b, s, x, y);
  if (timer_) timer_->SetEnabled(false);
  InvalidateParent();
}

// The interval is shortened before the check, so every later tick comes at the repeat delay. A
// tick while the button is not down or has lost capture clicks nothing, but the timer keeps
// running until MouseUp. If Click throws, the timer is stopped before the exception goes on.
void TAdvTimerSpeedButton::TimerExpired() {
  timer_->SetInterval(kRepeatDelay);
  if (State() != TButtonState::bsDown || !MouseCapture()) return;
  try {
    Click();
  } catch (...) {
    if (timer_) timer_->SetEnabled(false);
    throw;
  }
}

void TAdvTimerSpeedButton::Notification(TComponent* c, TOperation op) {
  TSpeedButton::Notification(c, op);
  // Clears the pointer when the owned timer goes away, so MouseUp and MouseDown do not use a dead
  // timer.
  if (op == TOperation::opRemove && c == timer_) timer_ = nullptr;
}

void TAdvTimerSpeedButton::WndProc(TMessage& m) {
  // Only enter and leave messages with LParam 0 change the hover flag, which selects the hot state
  // in themed painting.
  if ((m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) && m.LParam == 0) {
    has_mouse_ = m.Msg == CM_MOUSEENTER;
    Invalidate();
  }
  TSpeedButton::WndProc(m);
}

void TAdvTimerSpeedButton::Paint() {
  const bool pressed = State() == TButtonState::bsDown;
  ThemeBinding& theme = ASXPVS();
  if (is_win_xp_ && theme.IsThemeActive()) {
    static constexpr int kPart[] = {4, 3, 1, 2};  // bdLeft, bdRight, bdUp, bdDown
    // Disabled beats pressed, which beats hover.
    const int state = !Enabled() ? 4 : pressed ? 3 : has_mouse_ ? 2 : 1;
    const ThemeHandle h = theme.OpenThemeData(Parent(), "spin");
    theme.DrawThemeBackground(h, Canvas(), kPart[direction_], state, ClientRect(), nullptr);
    theme.CloseThemeData(h);
    return;
  }
  // Without a theme, left and right buttons are drawn as scroll arrows; up and down buttons fall
  // back to glyph painting.
  if (direction_ == bdLeft || direction_ == bdRight) {
    uint32_t flags = direction_ == bdLeft ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
    if (!Enabled()) flags |= DFCS_INACTIVE;
    if (pressed) flags |= DFCS_PUSHED;
    if (Flat()) flags |= DFCS_FLAT;
    DrawFrameControl(Canvas(), ClientRect(), DFC_SCROLL, flags);
    return;
  }
  TSpeedButton::Paint();
}

// ---- the pair -------------------------------------------------------------------

const ClassInfo& TAdvSpinButton::Class() {
  static const ClassInfo ci =
      ClassBuilder<TAdvSpinButton>("TAdvSpinButton", TCustomControl::Class())
          .prop("Direction", &TAdvSpinButton::Direction, &TAdvSpinButton::SetDirection)
          .enumType(kButtonDirectionInfo)
          .defaultValue(int64_t{spVertical})
          .prop("DownGlyph", &TAdvSpinButton::DownGlyphData)
          .prop("DownNumGlyphs", &TAdvSpinButton::DownNumGlyphs, &TAdvSpinButton::SetDownNumGlyphs)
          .defaultValue(int64_t{1})
          .prop("FocusControl", &TAdvSpinButton::FocusControl, &TAdvSpinButton::SetFocusControl)
          .prop("UpGlyph", &TAdvSpinButton::UpGlyphData)
          .prop("UpNumGlyphs", &TAdvSpinButton::UpNumGlyphs, &TAdvSpinButton::SetUpNumGlyphs)
          .defaultValue(int64_t{1})
          .event("OnUpClick", &TAdvSpinButton::OnUpClick)
          .event("OnDownClick", &TAdvSpinButton::OnDownClick)
          .publish({"Anchors", "Ctl3D", "ParentCtl3D", "ParentShowHint", "DragCursor", "DragKind", "DragMode",
                    "PopupMenu", "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnStartDock", "OnStartDrag",
                    "OnEnter", "OnExit"})
          .build();
  return ci;
}

TAdvSpinButton::TAdvSpinButton(TComponent* owner) : TCustomControl(owner) {
  // The pair takes no child controls and no caption, and paints its whole area.
  style_ = (style_ & ~(csAcceptsControls | csSetCaption)) | csOpaque;
  for (bool up : {true, false}) {
    auto* b = TComponent::Create<TAdvTimerSpeedButton>(this);
    b->SetParent(this);
    b->OnClick = TNotifyEvent([this](TObject* sender) { BtnClick(sender); });
    b->OnMouseDown = TMouseEvent(
        [this](TObject* sender, TMouseButton button, TShiftState, int, int) { BtnMouseDown(sender, button); });
    b->SetTimeBtnState(tbAllowTimer);
    b->SetGlyph(DefaultGlyph(up));
    b->SetButtonDirection(up ? bdUp : bdDown);
    (up ? up_ : down_) = b;
  }
  // The up button starts as the one that can carry the focus rectangle.
  focused_ = up_;
  // This SetBounds runs Layout, so the children are placed at once.
  SetBounds(0, 0, 15, 25);
}

// Does nothing while loading; Loaded lays out again. Vertical, h=25: bh=13, up at 0..13, down at
// 13..26. Horizontal, w=20: bw=10, down at 0..10, up at 11..21.
void TAdvSpinButton::Layout(int& w, int& h) {
  if (HasState(csLoading) || !up_ || !down_) return;
  if (direction_ == spVertical) {
    w = std::max(w, 15);
    const int bh = (h + 2) / 2;
    up_->SetBounds(0, 0, w, bh);
    down_->SetBounds(0, bh, w, bh);
  } else {
    w = std::max(w, 20);
    const int bw = w / 2;
    down_->SetBounds(0, 0, bw, h);
    up_->SetBounds(bw + 1, 0, bw, h);
  }
}

// Layout may widen width by reference before the inherited call, so the pair never gets narrower
// than 15 or 20.
void TAdvSpinButton::SetBounds(int left, int top, int width, int height) {
  Layout(width, height);
  TCustomControl::SetBounds(left, top, width, height);
}

void TAdvSpinButton::Loaded() {
  TCustomControl::Loaded();
  int w = Width(), h = Height();
  Layout(w, h);
  // Resets the bounds only when Layout changed the loaded size.
  if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

void TAdvSpinButton::SetDirection(TSpinDirection v) {
  if (v == direction_) return;
  direction_ = v;
  up_->SetButtonDirection(v == spVertical ? bdUp : bdRight);
  down_->SetButtonDirection(v == spVertical ? bdDown : bdLeft);
  // Switches to that direction's default width and keeps the height.
  SetBounds(Left(), Top(), v == spVertical ? 15 : 20, Height());
  Invalidate();
}

// An empty bitmap restores the default arrow and sets the glyph count back to 1.
void TAdvSpinButton::SetButtonGlyph(TAdvTimerSpeedButton* b, const TBitmap& v, bool up) {
  if (!v.Empty()) {
    b->SetGlyph(v);
    return;
  }
  b->SetGlyph(DefaultGlyph(up));
  b->SetNumGlyphs(1);
  b->Invalidate();
}

// The old control is unregistered and the new one registered, so Notification can clear the
// pointer when it is destroyed.
void TAdvSpinButton::SetFocusControl(TWinControl* c) {
  if (c == focus_control_) return;
  if (focus_control_) focus_control_->RemoveFreeNotification(this);
  focus_control_ = c;
  if (c) c->FreeNotification(this);
}

void TAdvSpinButton::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op != TOperation::opRemove) return;
  if (c == focus_control_) focus_control_ = nullptr;
  if (c == up_) up_ = nullptr;
  if (c == down_) down_ = nullptr;
  if (c == focused_) focused_ = nullptr;
}

// Any sender other than the up button counts as down.
void TAdvSpinButton::BtnClick(TObject* sender) {
  if (sender == up_) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

void TAdvSpinButton::BtnMouseDown(TObject* sender, TMouseButton b) {
  if (b != TMouseButton::mbLeft) return;
  SetFocusBtn(static_cast<TAdvTimerSpeedButton*>(sender));
  // Focus goes to FocusControl when it can take it; otherwise the pair takes it if it is a tab
  // stop.
  if (focus_control_ && focus_control_->TabStop() && focus_control_->CanFocus() && !focus_control_->Focused())
    focus_control_->SetFocus();
  else if (TabStop() && !Focused() && CanFocus())
    SetFocus();
}

void TAdvSpinButton::SetFocusBtn(TAdvTimerSpeedButton* b) {
  // The focus rectangle is drawn only while the pair itself has focus; otherwise only the choice
  // of button moves.
  if (!TabStop() || !CanFocus() || b == focused_) return;
  if (focused_) focused_->SetTimeBtnState(focused_->TimeBtnState() & ~tbFocusRect);
  focused_ = b;
  if (Focused()) {
    b->SetTimeBtnState(b->TimeBtnState() | tbFocusRect);
    b->Invalidate();
  }
}

void TAdvSpinButton::KeyDown(uint16_t& key, TShiftState s) {
  TCustomControl::KeyDown(key, s);
  switch (key) {
    case VK_SPACE:
      if (focused_) focused_->Click();
      break;
    case VK_UP:
      SetFocusBtn(up_);
      up_->Click();
      break;
    case VK_DOWN:
      SetFocusBtn(down_);
      down_->Click();
      break;
    default: break;
  }
}

void TAdvSpinButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Asking for arrow keys keeps Up and Down out of dialog navigation so KeyDown gets them; the
    // inherited handler is skipped.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (focused_) {
        const TTimeBtnState s = focused_->TimeBtnState();
        // The focus rectangle on the chosen button follows the pair's window focus.
        focused_->SetTimeBtnState(m.Msg == WM_SETFOCUS ? s | tbFocusRect : s & ~tbFocusRect);
        focused_->Invalidate();
      }
      break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

}  // namespace tavrel
