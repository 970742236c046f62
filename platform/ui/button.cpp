/*
 * Implements a push button. It registers Cancel, Default and ModalResult, and starts at 75×25,
 * opaque, focusable by Tab and without double clicks. Active decides both whether Enter clicks the
 * button and whether it gets the dark frame. pressed_ follows the space key and the left mouse
 * button, and Paint draws from it. Click hands a non-zero modal result to the parent form before
 * running the inherited click.
 */
#include "platform/ui/button.h"

#include "platform/ui/drawtext.h"
#include "platform/ui/edges.h"

namespace tavrel {

const ClassInfo& TButton::Class() {
  static const ClassInfo ci = ClassBuilder<TButton>("TButton", TCustomControl::Class())
                                  .prop("Cancel", &TButton::Cancel, &TButton::SetCancel)
                                  .defaultValue(false)
                                  .prop("Default", &TButton::Default, &TButton::SetDefault)
                                  .defaultValue(false)
                                  .prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
                                  .defaultValue(int64_t{mrNone})
                                  .publish(kWinControlPublished)
                                  .build();
  return ci;
}

TButton::TButton(TComponent* owner) : TCustomControl(owner) {
  style_ = (style_ | csOpaque) & ~csDoubleClicks;
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  Invalidate();
}

void TButton::Click() {
  // The form's modal result is set before TCustomControl::Click runs the handler or action.
  if (TForm* f = ParentForm(); f && modal_result_ != mrNone) f->SetModalResult(modal_result_);
  TCustomControl::Click();
}

// A focused button is always active. A default button is active when there is no parent form, or
// when the form's active control is not a button. Example: with focus in an edit, the default OK
// is active; with focus on Cancel, only Cancel is.
bool TButton::Active() const {
  if (Focused()) return true;
  if (!default_) return false;
  TForm* f = ParentForm();
  return !f || !dynamic_cast<TButton*>(f->ActiveControl());
}

void TButton::SetPressed(bool v) {
  if (v == pressed_) return;
  pressed_ = v;
  Invalidate();
}

void TButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Reports a default-push look while Active, so Enter reaches this button.
    case WM_GETDLGCODE: m.Result = DLGC_BUTTON | (Active() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); return;
    case CM_DIALOGKEY:
      // Enter needs Active and Escape needs Cancel; both need the button visible and enabled along
      // its parent chain. Result 1 marks the key as taken.
      if (((m.WParam == VK_RETURN && Active()) || (m.WParam == VK_ESCAPE && cancel_)) && Visible() &&
          EnabledInChain()) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_DIALOGCHAR:
      // The character must match the caption's accelerator, and the button must be able to take
      // focus.
      if (IsAccel(static_cast<char32_t>(m.WParam), Caption()) && CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_FOCUSCHANGED:  // the default look follows the focus
    case CM_TEXTCHANGED:
    // These cases only repaint and then continue to the inherited WndProc.
    case WM_SETFOCUS: Invalidate(); break;
    case WM_KILLFOCUS:
      // Clears the space state so a key-up that arrives after focus has moved clicks nothing.
      space_down_ = false;
      SetPressed(false);
      Invalidate();
      break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TButton::DefaultHandler(TMessage& m) {
  if (m.WParam == VK_SPACE && (m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP)) {
    const bool down = m.Msg == WM_KEYDOWN;
    if (down) {
      space_down_ = true;
      SetPressed(true);
    } else if (space_down_) {
      space_down_ = false;
      SetPressed(false);
      Click();
    }
    // Space key messages never reach the inherited handler.
    return;
  }
  TCustomControl::DefaultHandler(m);
}

void TButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    // Takes focus before showing as pressed.
    if (CanFocus() && !Focused()) SetFocus();
    SetPressed(true);
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TButton::MouseMove(TShiftState s, int x, int y) {
  // While the mouse is captured with the left button held, the button shows pressed only when the
  // pointer is inside it; dragging out releases the look.
  if (MouseCapture() && (s & ssLeft)) SetPressed(PtInRect(ClientRect(), {x, y}));
  TCustomControl::MouseMove(s, x, y);
}

void TButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) SetPressed(false);
  TCustomControl::MouseUp(b, s, x, y);
}

void TButton::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  if (Active()) {  // the dark frame of the button Enter would click
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clWindowFrame);
    c.FrameRect(r);
    // The face is drawn one pixel inside the dark frame.
    r = InflateRect(r, -1, -1);
  }
  if (pressed_) {
    c.Brush().SetColor(clBtnShadow);
    c.FrameRect(r);
    c.Brush().SetColor(Color());
    c.FillRect(InflateRect(r, -1, -1));
  } else {
    DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  c.Font().Assign(Font());
  c.Brush().SetStyle(TBrushStyle::bsClear);
  // The caption shifts one pixel down and right while pressed.
  TRect text = pressed_ ? OffsetRect(r, 1, 1) : r;
  const uint32_t flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // When disabled, the caption is drawn twice: a highlight copy one pixel down and right, then the
  // shadow-coloured text over it.
  if (!EnabledInChain()) {
    TRect shadow = OffsetRect(text, 1, 1);
    c.Font().SetColor(clBtnHighlight);
    DrawText(c, Caption(), shadow, flags);
    c.Font().SetColor(clBtnShadow);
  }
  DrawText(c, Caption(), text, flags);
  // The focus rectangle sits 4 pixels inside the client area.
  if (Focused()) c.DrawFocusRect(InflateRect(ClientRect(), -4, -4));
}

}  // namespace tavrel
