/*
 * Implements a combo box that can draw its own frame and drop-down button: flat, etched, with a
 * focus border or focus colour, or with a fixed frame when disabled under a theme, plus an
 * attached label. WndProc tracks focus, mouse presence, colour and enabled changes and
 * invalidates. Paint and the WM_NCPAINT branch then build lists of drawing steps with
 * BackgroundOps and BorderOps and play them with RunOps. Background steps run before the inherited
 * painting, so their clip exclusions keep it off the button; border steps run after it. Three
 * colours are kept: loaded_color_ (the colour while loading), normal_color_ (the colour focus
 * gives way to) and old_color_ (the colour saved when a flat control is disabled).
 */
#include "controls/AdvCombo.h"

#include "controls/versiontext.h"
#include "platform/ui/edges.h"
#include "platform/ui/metrics.h"
#include "platform/ui/theme.h"

namespace tavrel {

namespace {

// The frame of a themed combo box that is disabled without DisabledBorder.
constexpr TColor kThemedDisabledFrame = RGB(127, 157, 185);

// Moves every side inward by `by`: (0,0,121,21) with 1 becomes (1,1,120,20).
TRect Shrunk(TRect r, int by) { return InflateRect(r, -by, -by); }

}  // namespace

const ClassInfo& TAdvCustomCombo::Class() {
  static const ClassInfo ci = ClassBuilder<TAdvCustomCombo>("TAdvCustomCombo", TCustomComboBox::Class()).build();
  return ci;
}

const ClassInfo& TAdvComboBox::Class() {
  using C = TAdvComboBox;
  static const ClassInfo ci =
      ClassBuilder<C>("TAdvComboBox", TAdvCustomCombo::Class())
          // A combo box's caption is its Text, stored once, under that name.
          .prop("Caption", &C::Caption, &C::SetCaption)
          .stored(false)
          .prop("AutoFocus", &C::AutoFocus, &C::SetAutoFocus)
          .defaultValue(false)
          .prop("ButtonWidth", &C::ButtonWidth, &C::SetButtonWidth)
          .defaultValue(int64_t{19})
          .prop("DisabledBorder", &C::DisabledBorder, &C::SetDisabledBorder)
          .defaultValue(true)
          .prop("Flat", &C::Flat, &C::SetFlat)
          .defaultValue(false)
          .prop("FlatLineColor", &C::FlatLineColor, &C::SetFlatLineColor)
          .typeName("TColor")
          .defaultValue(int64_t{clBlack})
          .prop("FlatParentColor", &C::FlatParentColor, &C::SetFlatParentColor)
          .defaultValue(true)
          .prop("Etched", &C::Etched, &C::SetEtched)
          .defaultValue(false)
          .prop("FocusBorder", &C::FocusBorder, &C::SetFocusBorder)
          .defaultValue(false)
          .prop("FocusBorderColor", &C::FocusBorderColor, &C::SetFocusBorderColor)
          .typeName("TColor")
          .defaultValue(int64_t{clNone})
          .prop("FocusColor", &C::FocusColor, &C::SetFocusColor)
          .typeName("TColor")
          .defaultValue(int64_t{clNone})
          .prop("FocusLabel", &C::FocusLabel, &C::SetFocusLabel)
          .defaultValue(false)
          .prop("DropWidth", &C::DropWidth, &C::SetDropWidth)
          .prop("LabelCaption", &C::LabelCaption, &C::SetLabelCaption)
          .prop("LabelPosition", &C::LabelPosition, &C::SetLabelPosition)
          .enumType(LabelPositionInfo())
          .defaultValue(int64_t{lpLeftTop})
          .prop("LabelMargin", &C::LabelMargin, &C::SetLabelMargin)
          .defaultValue(int64_t{4})
          .prop("LabelTransparent", &C::LabelTransparent, &C::SetLabelTransparent)
          .defaultValue(false)
          .prop("LabelAlwaysEnabled", &C::LabelAlwaysEnabled, &C::SetLabelAlwaysEnabled)
          .defaultValue(false)
          .prop("LabelFont", &C::LabelFontObject)
          .prop("Text", &TControl::Text, &TControl::SetText)  // virtual: the combo box's own runs
          .prop("Version", &C::Version, &C::SetVersion)
          .event("OnDropUp", &C::OnDropUp)
          .publish({"Anchors", "BiDiMode", "Ctl3D", "BevelEdges", "BevelInner", "BevelOuter", "BevelKind", "BevelWidth",
                    "DragCursor", "DragKind", "DragMode", "OnDrawItem", "OnMeasureItem", "OnDragDrop", "OnDragOver",
                    "OnEndDock", "OnEndDrag", "OnStartDock", "OnStartDrag"})
          .build();
  return ci;
}

// The button starts at the system's scroll bar width plus 2. is_themed_ only records a common
// controls major version above 5; ThemeInUse also asks, at each call, whether a theme is active.
TAdvCustomCombo::TAdvCustomCombo(TComponent* owner)
    : TCustomComboBox(owner),
      button_width_(GetSystemMetrics(SM_CXVSCROLL) + 2),
      is_win_xp_(PlatformIsXPOrLater),
      is_themed_(CommonControlsMajorVersion > 5) {
  // The colour the focus colour gives way to, from the start: a control
  // built in code has no end of loading to record it.
  normal_color_ = Color();
}

std::string TAdvCustomCombo::Version() const { return VersionText(VersionNumber()); }

void TAdvCustomCombo::Loaded() {
  TCustomComboBox::Loaded();
  label_.Place();
  // Sent again once loading is done, for a width set while loading.
  if (drop_width_ > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(drop_width_));
  old_color_ = loaded_color_;
  // The loaded colour is put back unless FlatParentColor is on and Flat is off.
  if (!(flat_parent_color_ && !flat_)) SetColor(loaded_color_);
  if (ComboLabel() && !LabelAlwaysEnabled()) ComboLabel()->SetEnabled(Enabled());
  // Recorded after every colour change above, as the colour FocusLeft restores.
  normal_color_ = Color();
}

// ---- properties ------------------------------------------------------------------

void TAdvCustomCombo::SetButtonWidth(int v) {
  // A width outside 14..32 leaves the width as it was, with no error.
  if (v < 14 || v > 32) return;
  button_width_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetDisabledBorder(bool v) {
  disabled_border_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  SetCtl3D(!v);
  // Turning Flat on with FlatParentColor takes the parent's colour, or keeps the colour when there
  // is no parent; any other change, turning Flat off included, returns to the colour recorded
  // while loading.
  if (flat_parent_color_ && v) {
    if (Parent()) SetColor(Parent()->Color());
  } else {
    SetColor(loaded_color_);
  }
  Invalidate();
}

void TAdvCustomCombo::SetFlatLineColor(TColor v) {
  flat_line_color_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetFlatParentColor(bool v) {
  flat_parent_color_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetEtched(bool v) {
  if (v == etched_) return;
  etched_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetFocusBorder(bool v) {
  focus_border_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetFocusBorderColor(TColor v) {
  focus_border_color_ = v;
  Invalidate();
}

void TAdvCustomCombo::SetDropWidth(int v) {
  drop_width_ = v;
  // A zero or negative width is kept but not sent, so the list keeps its own width.
  if (v > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(v));
}

void TAdvCustomCombo::SelectItem(const std::string& text) {
  const int i = Items().IndexOf(text);
  // A text that is not in the list leaves the selection alone.
  if (i >= 0) SetItemIndex(i);
}

void TAdvCustomCombo::SetEnabled(bool v) {
  // Read before the inherited call, which makes Enabled() equal v. The label follows only a real
  // change made outside loading and design.
  const bool changed = v != Enabled();
  TCustomComboBox::SetEnabled(v);
  if (!changed || HasState(csLoading) || HasState(csDesigning)) return;
  label_.FollowEnabled();
  label_.Place();
}

void TAdvCustomCombo::SetBounds(int left, int top, int width, int height) {
  TCustomComboBox::SetBounds(left, top, width, height);
  if (!HasState(csDestroying)) label_.Place();
}

void TAdvCustomCombo::SetParent(TWinControl* p) {
  TCustomComboBox::SetParent(p);
  label_.FollowParent();
}

void TAdvCustomCombo::Notification(TComponent* c, TOperation op) {
  TCustomComboBox::Notification(c, op);
  if (op == TOperation::opRemove) label_.Forget(c);
}

// ---- state -------------------------------------------------------------------------

bool TAdvCustomCombo::ThemeInUse() const { return is_themed_ && ACXPVS().IsThemeActive(); }

bool TAdvCustomCombo::HotLook() const {
  // At design time the button looks hot whenever the control is enabled; at run time, while the
  // mouse is in or the control is the screen's active one.
  if (HasState(csDesigning)) return Enabled();
  return mouse_in_ || (Screen() && Screen()->ActiveControl() == this);
}

bool TAdvCustomCombo::FocusLook() const {
  return focus_border_ && !HasState(csDesigning) && (mouse_in_ || (Screen() && Screen()->ActiveControl() == this));
}

bool TAdvCustomCombo::DrawnPaint() const {
  // The control draws its own look when it is flat, when it is focused and has a focus border
  // colour, or when it is disabled under an active theme without DisabledBorder.
  return flat_ || (focus_border_color_ != clNone && Focused()) || (!Enabled() && ThemeInUse() && !disabled_border_);
}

void TAdvCustomCombo::MouseMove(TShiftState s, int x, int y) {
  const int wx = x + ClientOffset().X;  // the look measures from the window's edge
  // With Width 121 and a 19-pixel button, window x from 103 to 120 counts as over the button; a
  // repaint happens only when this changes.
  const bool hover = wx > Width() - button_width_ && wx < Width();
  if (hover != button_hover_) {
    button_hover_ = hover;
    Invalidate();
  }
  TCustomComboBox::MouseMove(s, x, y);
}

void TAdvCustomCombo::FocusArrived() {
  if (HasState(csDesigning)) return;
  has_focus_ = true;
  Invalidate();
  if (focus_color_ != clNone) {
    // The flag held around SetColor, and focus_color_showing_, keep any colour message this change
    // raises from replacing normal_color_.
    TFlagHold hold(switching_color_);
    focus_color_showing_ = true;
    SetColor(focus_color_);
  }
  if (focus_label_) label_.SetBold(true);
}

void TAdvCustomCombo::FocusLeft() {
  if (HasState(csDesigning)) return;
  has_focus_ = false;
  // Nothing is restored when normal_color_ is clNone. focus_color_showing_ is cleared only after
  // SetColor, so the restore is not taken as a new normal colour.
  if (focus_color_ != clNone && normal_color_ != clNone) {
    TFlagHold hold(switching_color_);
    SetColor(normal_color_);
  }
  focus_color_showing_ = false;
  if (focus_label_) label_.SetBold(false);
  Invalidate();
}

void TAdvCustomCombo::EnabledChanged() {
  // Only a flat control changes colour with its enabled state, and not while loading. Enabling
  // sets the saved colour first and the saved ParentColor flag after it.
  if (!flat_ || HasState(csLoading)) return;
  if (!Enabled()) {
    old_parent_color_ = ParentColor();
    old_color_ = Color();
    SetParentColor(true);
  } else {
    SetColor(old_color_);
    SetParentColor(old_parent_color_);
  }
}

void TAdvCustomCombo::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      TCustomComboBox::WndProc(m);
      FocusArrived();
      return;
    case WM_KILLFOCUS:
      TCustomComboBox::WndProc(m);
      FocusLeft();
      return;
    case CM_COLORCHANGED:
      // During loading, each colour change becomes the colour that Loaded and SetFlat return to.
      if (HasState(csLoading)) loaded_color_ = Color();
      // The colour to come back to follows every colour but the focus colour.
      if (!switching_color_ && !focus_color_showing_) normal_color_ = Color();
      break;
    case CM_ENABLEDCHANGED:
      TCustomComboBox::WndProc(m);
      EnabledChanged();
      return;
    case CM_VISIBLECHANGED:
      TCustomComboBox::WndProc(m);
      label_.Place();
      return;
    case CM_PARENTFONTCHANGED:
      TCustomComboBox::WndProc(m);
      if (ParentFont()) label_.Place();
      return;
    case CM_MOUSEENTER:
      // With AutoFocus, and not at design time, focus is taken only when there is no form or the
      // form is active, the control can take focus and does not already have it.
      if (!mouse_in_ && Enabled()) {
        mouse_in_ = true;
        Invalidate();
        if (auto_focus_ && !HasState(csDesigning)) {
          TForm* f = ParentForm();
          if ((!f || f->Active()) && CanFocus() && !Focused()) SetFocus();
        }
      }
      break;
    case CM_MOUSELEAVE:
      if (mouse_in_ && Enabled()) {
        mouse_in_ = false;
        // Leaving also clears the button hover, since MouseMove no longer reports once the mouse
        // is outside.
        button_hover_ = false;
        Invalidate();
      }
      break;
    case CN_COMMAND: {
      // The notification code sits in the high word of WParam.
      const WPARAM code = m.WParam >> 16;
      TCustomComboBox::WndProc(m);
      // The button shows the list's state; part of it lies in the frame.
      if (code == CBN_DROPDOWN || code == CBN_CLOSEUP) Invalidate();
      if (code == CBN_CLOSEUP && OnDropUp) OnDropUp(this);
      return;
    }
    case WM_NCPAINT: {
      auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
      // With no canvas the message goes straight to the inherited handler.
      if (!dc) break;
      const bool drawn = DrawnPaint() && Style() != csSimple;
      // The DC is saved, so the background steps' clip exclusions hold only while the inherited
      // frame is painted.
      const int saved = dc->SaveDC();
      if (drawn) RunOps(*dc, BackgroundOps());  // what lies under the frame in the drawn look
      TCustomComboBox::WndProc(m);
      dc->RestoreDC(saved);
      if (flat_ || (!Enabled() && ThemeInUse() && !disabled_border_)) RunOps(*dc, BorderOps());
      if (focus_border_color_ != clNone && Focused()) RunOps(*dc, BorderOps());
      return;
    }
    default: break;
  }
  TCustomComboBox::WndProc(m);
}

// ---- the drawn look ------------------------------------------------------------------

TComboDrawOps TAdvCustomCombo::BackgroundOps() const {
  // The button area is (w-bw+2,0,w,h) shrunk by 1: with w 121 and bw 19 it is (105,1,120,h-1).
  const int w = Width(), h = Height(), bw = button_width_;
  TComboDrawOps ops;
  ops.push_back({TComboDrawOp::Fill, Rect(0, 0, w, h), Color()});
  const TRect button = Shrunk(Rect(w - bw + 2, 0, w, h), 1);
  if (ThemeInUse()) {
    const bool left = GetKeyState(VK_LBUTTON) < 0, right = GetKeyState(VK_RBUTTON) < 0;
    // State 4 when disabled, 3 when a mouse button is down with the list dropped, 2 when hovered
    // with no button down and the list closed, else 1.
    int state = 1;
    if (!Enabled())
      state = 4;
    else if ((left || right) && DroppedDown())
      state = 3;
    else if (!left && !right && button_hover_ && !DroppedDown())
      state = 2;
    ops.push_back({TComboDrawOp::ThemeBackground, button, clNone, 1, static_cast<uint32_t>(state)});
  } else {
    ops.push_back({TComboDrawOp::FrameControl, button, clNone, DFC_SCROLL,
                   Enabled() ? DFCS_SCROLLCOMBOBOX | DFCS_FLAT : DFCS_SCROLLCOMBOBOX | DFCS_INACTIVE});
  }
  // The button and four pixels to its left, (98,0,123,h) in the example, are cut from the clip, so
  // later painting leaves them as drawn.
  ops.push_back({TComboDrawOp::ExcludeClip, Rect(w - bw - 4, 0, w + 2, h)});
  return ops;
}

TComboDrawOps TAdvCustomCombo::BorderOps() const {
  // An enabled control that is not flat and has no focus border colour gets no border steps.
  if (Enabled() && !flat_ && focus_border_color_ == clNone) return {};
  const int w = Width(), h = Height(), bw = button_width_;
  TComboDrawOps ops;
  TRect r = Rect(0, 0, w, h);
  // The control's frame.
  if (!Enabled() && is_themed_ && !disabled_border_) {
    // This tests is_themed_ rather than ThemeInUse, so a flat, disabled control takes this frame
    // even when no theme is active.
    ops.push_back({TComboDrawOp::Frame, r, kThemedDisabledFrame});
  } else if (focus_border_color_ != clNone) {
    // With a focus border colour, the frame is drawn only while has_focus_.
    if (has_focus_) ops.push_back({TComboDrawOp::Frame, r, focus_border_color_});
  } else {
    const TColor outer = FocusLook() ? clBtnFace : Parent() ? Parent()->Color() : clBtnFace;
    const TColor inner = Color();
    if (FocusLook()) {
      ops.push_back({TComboDrawOp::Edge, r, clNone, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST});
      r = Shrunk(r, 1);
      ops.push_back({TComboDrawOp::Frame, r, outer});
      r = Shrunk(r, 1);
      ops.push_back({TComboDrawOp::Frame, r, inner});
    } else {
      // With w 121, h 21 and bw 19, the rings are (0,0,121,21), (1,1,101,20) and (2,2,100,19), and
      // r is left as (2,2,119,19).
      ops.push_back({TComboDrawOp::Frame, r, outer});
      r = Shrunk(r, 1);
      r.Right -= bw;
      ops.push_back({TComboDrawOp::Frame, r, outer});
      r = Shrunk(r, 1);
      ops.push_back({TComboDrawOp::Frame, r, inner});
      r.Right += bw;
    }
    // A line along the bottom row from r.Left-2 to r.Right-bw-1: x 0 to 99 in the example, in
    // either look.
    if (flat_ && flat_line_color_ != clNone)
      ops.push_back({TComboDrawOp::Line, Rect(r.Left - 2, h - 1, r.Right - bw - 1, h), flat_line_color_});
  }
  // The button's edge, unless the theme draws the button.
  if (Style() != csSimple && (!is_win_xp_ || !ThemeInUse())) {
    // The button's face is cut out first, so the edge or fill below covers only a ring. In the
    // example the cut is (106,4,117,17) and b is (102,2,119,19).
    ops.push_back({TComboDrawOp::ExcludeClip, Rect(w - bw + 4, 4, w - 4, h - 4)});
    TRect b = Shrunk(Rect(w - bw - 2, 0, w, h), 2);
    if (HotLook()) {
      ops.push_back({TComboDrawOp::Edge, b, clNone, etched_ ? EDGE_ETCHED : EDGE_RAISED,
                     BF_RECT | (DroppedDown() ? BF_FLAT : 0u)});
    } else {
      // When not hot, b loses a pixel at the top, right and bottom, giving (102,3,118,18).
      b = Rect(b.Left, b.Top + 1, b.Right - 1, b.Bottom - 1);
      ops.push_back({TComboDrawOp::Fill, b, clBtnFace});
    }
    ops.push_back({TComboDrawOp::ExcludeClip, b});
  }
  return ops;
}

void TAdvCustomCombo::RunOps(TCanvas& c, const TComboDrawOps& ops) {
  ThemeBinding& theme = ACXPVS();
  for (const TComboDrawOp& op : ops) {
    switch (op.kind) {
      case TComboDrawOp::Fill:
      case TComboDrawOp::Frame:
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Brush().SetColor(op.color);
        if (op.kind == TComboDrawOp::Fill)
          c.FillRect(op.rect);
        else
          c.FrameRect(op.rect);
        break;
      case TComboDrawOp::Edge: {
        // A local copy, so an edge call that adjusts its rectangle leaves the op itself unchanged.
        TRect r = op.rect;
        DrawEdge(c, r, op.a, op.b);
        break;
      }
      case TComboDrawOp::FrameControl: DrawFrameControl(c, op.rect, op.a, op.b); break;
      case TComboDrawOp::ThemeBackground: {
        // The theme data is opened and closed for each themed step; op.a and op.b carry the part
        // and the state.
        const ThemeHandle h = theme.OpenThemeData(this, "combobox");
        theme.DrawThemeBackground(h, c, static_cast<int>(op.a), static_cast<int>(op.b), op.rect, nullptr);
        theme.CloseThemeData(h);
        break;
      }
      case TComboDrawOp::Line:
        c.Pen().SetStyle(TPenStyle::psSolid);
        c.Pen().SetWidth(1);
        c.Pen().SetColor(op.color);
        // Only rect.Top is used as the line's height.
        c.MoveTo(op.rect.Left, op.rect.Top);
        c.LineTo(op.rect.Right, op.rect.Top);
        break;
      case TComboDrawOp::ExcludeClip:
        // Exclusions stay on the canvas after RunOps returns; callers restore the DC where the
        // clip must not last.
        c.ExcludeClipRect(op.rect.Left, op.rect.Top, op.rect.Right, op.rect.Bottom);
        break;
    }
  }
}

void TAdvCustomCombo::Paint() {
  if (!DrawnPaint()) {
    TCustomComboBox::Paint();
    return;
  }
  TCanvas& c = Canvas();
  const int saved = c.SaveDC();
  // A simple-style combo box gets no background steps.
  if (Style() != csSimple) {
    // The look measures from the window's corner; the clip it leaves stays.
    const TPoint vp = c.ViewportOrg(), o = ClientOffset();
    c.SetViewportOrg(vp.X - o.X, vp.Y - o.Y);
    RunOps(c, BackgroundOps());
    c.SetViewportOrg(vp.X, vp.Y);
  }
  // Runs inside the clip left by the background steps, so it leaves the button alone; RestoreDC
  // then drops that clip.
  TCustomComboBox::Paint();
  c.RestoreDC(saved);
  // Borders are drawn through a canvas of the whole window, since they lie outside the client
  // area.
  TWindowCanvas window(*this);
  RunOps(window, BorderOps());
}

}  // namespace tavrel
