/*
 * Implements a push button drawn as a graphic control, with a glyph bitmap cut into one to four
 * equal images side by side for the up, disabled, down and exclusive states. A left press starts a
 * drag that shows bsDown. Moves during the drag switch between down and up as the pointer leaves
 * or re-enters the client rect, and the release returns to up. Every setter repaints only on a
 * real change. Paint draws a framed button, or for a flat one a face fill and an edge, and then
 * lays the glyph over it.
 */
#include "platform/ui/speedbutton.h"

#include "platform/ui/edges.h"

namespace tavrel {

const ClassInfo& TSpeedButton::Class() {
  static const ClassInfo ci = ClassBuilder<TSpeedButton>("TSpeedButton", TGraphicControl::Class())
                                  .prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
                                  .defaultValue(false)
                                  .prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs)
                                  .defaultValue(int64_t{1})
                                  .prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent)
                                  .defaultValue(false)
                                  .publish({"ParentShowHint"})
                                  .build();
  return ci;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  // The default size is 23 x 22 pixels.
  SetBounds(0, 0, 23, 22);
  // Any change to the glyph bitmap repaints the button.
  glyph_.OnChange = [this] { Invalidate(); };
}

void TSpeedButton::SetNumGlyphs(int v) {
  // Values outside 1..4 are ignored, since DrawGlyph has at most four state images to pick from.
  if (v < 1 || v > 4 || v == num_glyphs_) return;
  num_glyphs_ = v;
  Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  // csOpaque is always the opposite of Transparent.
  if (v)
    style_ &= ~csOpaque;
  else
    style_ |= csOpaque;
  Invalidate();
}

void TSpeedButton::SetState(TButtonState v) {
  if (v == state_) return;
  state_ = v;
  Invalidate();
}

void TSpeedButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_ENABLEDCHANGED:
      dragging_ = false;
      // Dropping the drag here keeps a later MouseUp from setting bsUp over bsDisabled.
      SetState(Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled);
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      if (m.LParam == 0) {  // our own, not one passed up by a child
        mouse_in_ = m.Msg == CM_MOUSEENTER;
        // Only flat buttons draw anything that depends on hovering, so only they repaint.
        if (flat_) Invalidate();
      }
      break;
    default: break;
  }
  // Every message, handled above or not, still goes on to the base class.
  TGraphicControl::WndProc(m);
}

void TSpeedButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseDown(b, s, x, y);
  if (b == TMouseButton::mbLeft && Enabled()) {
    dragging_ = true;
    SetState(TButtonState::bsDown);
  }
}

void TSpeedButton::MouseMove(TShiftState s, int x, int y) {
  TGraphicControl::MouseMove(s, x, y);
  // The hit test uses client coordinates: dragging out of the button lifts it, and dragging back
  // in presses it again.
  if (dragging_) SetState(PtInRect(ClientRect(), {x, y}) ? TButtonState::bsDown : TButtonState::bsUp);
}

void TSpeedButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseUp(b, s, x, y);
  if (b == TMouseButton::mbLeft && dragging_) {
    dragging_ = false;
    if (Enabled()) SetState(TButtonState::bsUp);
  }
}

void TSpeedButton::DrawGlyph(TCanvas& c, const TRect& r) {
  if (glyph_.Empty()) return;
  TBitmap& g = glyph_;
  // Each image is a slice of the bitmap width: a 64-pixel-wide glyph with NumGlyphs 4 gives
  // 16-pixel images. A bitmap narrower than NumGlyphs gives 0, and nothing is drawn.
  const int gw = g.Width() / num_glyphs_, gh = g.Height();
  if (gw <= 0) return;
  const bool down = state_ == TButtonState::bsDown || state_ == TButtonState::bsExclusive;
  int image = 0;
  switch (state_) {
    case TButtonState::bsUp: image = 0; break;
    case TButtonState::bsDisabled: image = 1; break;
    case TButtonState::bsDown: image = 2; break;
    case TButtonState::bsExclusive: image = 3; break;
  }
  // A disabled button with only one image draws that image embossed instead of using a disabled
  // image.
  const bool embossed = state_ == TButtonState::bsDisabled && num_glyphs_ < 2;
  // A missing state image falls back to the first: NumGlyphs 2 in bsDown asks for image 2, which
  // becomes image 0.
  if (image >= num_glyphs_) image = 0;
  // Centres the glyph, with +1 rounding an odd gap up. For a width of 23 and gw 16 the offset is
  // (23-16+1)/2 = 4. A pressed button shifts the glyph one pixel right and down.
  const int x = r.Left + (r.Width() - gw + 1) / 2 + (down ? 1 : 0);
  const int y = r.Top + (r.Height() - gh + 1) / 2 + (down ? 1 : 0);
  const TColor key = g.TransparentColor();
  for (int v = 0; v < gh; ++v)
    for (int u = 0; u < gw; ++u) {
      const TColor p = g.Canvas().Pixel(image * gw + u, v);
      // Pixels of the bitmap's transparent colour are left unpainted.
      if (p == key) continue;
      if (embossed) {
        c.SetPixel(x + u + 1, y + v + 1, clBtnHighlight);
      } else {
        c.SetPixel(x + u, y + v, p);
      }
    }
  if (!embossed) return;
  // The second pass paints the shadow unshifted over the highlight drawn one pixel down and right,
  // so the highlight shows only along the lower right edges.
  for (int v = 0; v < gh; ++v)
    for (int u = 0; u < gw; ++u)
      if (g.Canvas().Pixel(u, v) != key) c.SetPixel(x + u, y + v, clBtnShadow);
}

void TSpeedButton::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  const bool down = state_ == TButtonState::bsDown || state_ == TButtonState::bsExclusive;
  if (!flat_) {
    DrawFrameControl(c, r, DFC_BUTTON, down ? DFCS_BUTTONPUSH | DFCS_PUSHED : DFCS_BUTTONPUSH);
  } else {
    // A transparent flat button fills its face only while pressed.
    if (!transparent_ || down) {
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(clBtnFace);
      c.FillRect(r);
    }
    // The edge appears sunken while pressed and raised while the pointer is over an enabled
    // button.
    if (down || (mouse_in_ && Enabled())) {
      TRect edge = r;
      DrawEdge(c, edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
  }
  DrawGlyph(c, r);
}

}  // namespace tavrel
