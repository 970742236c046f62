/*
 * Draws a caption turned to any angle onto the control's image canvas, in one of four styles and
 * optionally filled with a bitmap. Property setters store a value and ask for a repaint only when
 * it changes; angle, font and caption changes go through AdjustAutoSize. Paint measures the
 * unturned caption, turns the canvas font, finds the top-left origin with CalcTextOrigin and hands
 * it to the drawing routines. CanAutoSize measures the same way and lets CalcAutoSize size the
 * control to the turned text plus a 2-pixel margin on each side.
 */
#include "controls/VrLabel.h"

#include <cmath>
#include <numbers>

#include "controls/VrSysUtils.h"

namespace tavrel {

namespace {

// Truncates toward zero, so 39.9 becomes 39 and -3.7 becomes -3; pixel values below are cut this
// way rather than rounded.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
double Radians(int angle) { return angle * std::numbers::pi / 180.0; }

// Names in the order of TVrLabelStyle's values, so Style's stored integer maps back to the
// matching name.
const EnumInfo kStyleInfo{"TVrLabelStyle", {"lsNone", "lsRaised", "lsLowered", "lsShadow"}};

}  // namespace

// Works from the turned box: ac*w + as*h is its width and ac*h + as*w its height, and (dx, dy)
// places the origin inside it, since the text turns about that corner. For a 40 by 16 caption at
// 90 degrees, dx is 0 and dy is 40, so top-left layout gives (2, 42). Centred in 17 by 57, x =
// Trunc(8.5 - 8) = 0, raised to 2, and y = Trunc(28.5 + 20) = 48.
TPoint CalcTextOrigin(TSize text, int a, TAlignment alignment, TTextLayout layout, TSize client) {
  const double w = text.cx, h = text.cy;
  // In doubles the cosine of 90 degrees is a tiny nonzero value, not 0; the Trunc calls drop it
  // from pixel sizes.
  const double c = std::cos(Radians(a)), s = std::sin(Radians(a));
  const double ac = std::fabs(c), as = std::fabs(s);
  // How far the origin lies right of / below the turned box's top-left corner.
  const int dx = (a > 90 && a < 270 ? Trunc(ac * w) : 0) + (a > 180 ? Trunc(as * h) : 0);
  const int dy = (a < 180 ? Trunc(as * w) : 0) + (a > 90 && a < 270 ? Trunc(ac * h) : 0);

  const int x0 = 2 + dx;
  int x = x0;
  if (alignment == taRightJustify)
    x = client.cx - (Trunc(ac * w + as * h) + 2) + dx;
  else if (alignment == taCenter)
    x = Trunc(client.cx / 2.0 - c * w / 2 - s * h / 2);
  // Only x is clamped: a caption wider than the client area starts at the left-justified place,
  // while y may still fall outside a client area that is too short.
  x = MaxOfTwo(x0, x);

  int y = 2 + dy;
  if (layout == tlCenter)
    y = Trunc(client.cy / 2.0 - c * h / 2 + s * w / 2);
  else if (layout == tlBottom)
    y = client.cy - (Trunc(ac * h + as * w) + 2) + dy;
  return {x, y};
}

// Each size is the turned box plus 4, 2 pixels per side: 40 by 16 at 0 degrees gives 44 by 20, at
// 90 degrees 20 by 44. For any other align value neither reference is written, so the caller's
// values stay.
void CalcAutoSize(TSize text, int angle, TAlign align, int& width, int& height) {
  const double ac = std::fabs(std::cos(Radians(angle))), as = std::fabs(std::sin(Radians(angle)));
  if (align == alNone || align == alLeft || align == alRight) width = Trunc(ac * text.cx + as * text.cy) + 4;
  if (align == alNone || align == alTop || align == alBottom) height = Trunc(ac * text.cy + as * text.cx) + 4;
}

const ClassInfo& TVrLabel::Class() {
  // The defaults registered here equal the member initialisers, so a new label's values match
  // them. Bitmap has only a getter; form data reach SetBitmap through bitmap_data_'s own setter.
  static const ClassInfo ci = ClassBuilder<TVrLabel>("TVrLabel", TVrGraphicImageControl::Class())
                                  .prop("Alignment", &TVrLabel::Alignment, &TVrLabel::SetAlignment)
                                  .enumType(AlignmentInfo())
                                  .defaultValue(int64_t{taCenter})
                                  .prop("Layout", &TVrLabel::Layout, &TVrLabel::SetLayout)
                                  .enumType(TextLayoutInfo())
                                  .defaultValue(int64_t{tlCenter})
                                  .prop("ColorHighlight", &TVrLabel::ColorHighlight, &TVrLabel::SetColorHighlight)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clWhite})
                                  .prop("ColorShadow", &TVrLabel::ColorShadow, &TVrLabel::SetColorShadow)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clGray})
                                  .prop("Style", &TVrLabel::Style, &TVrLabel::SetStyle)
                                  .enumType(kStyleInfo)
                                  .defaultValue(int64_t{lsRaised})
                                  .prop("ShadowDepth", &TVrLabel::ShadowDepth, &TVrLabel::SetShadowDepth)
                                  .defaultValue(int64_t{2})
                                  .prop("Bitmap", &TVrLabel::BitmapData)
                                  .prop("Angle", &TVrLabel::Angle, &TVrLabel::SetAngle)
                                  .defaultValue(int64_t{0})
                                  .prop("Transparent", &TVrLabel::Transparent, &TVrLabel::SetTransparent)
                                  .defaultValue(false)
                                  .prop("AutoSize", &TVrLabel::AutoSize, &TVrLabel::SetAutoSize)
                                  .defaultValue(false)
                                  .publish({"Anchors", "BiDiMode", "ParentBiDiMode", "ParentShowHint", "DragCursor",
                                            "DragKind", "DragMode", "PopupMenu", "OnContextPopup", "OnDragDrop",
                                            "OnDragOver", "OnEndDock", "OnEndDrag", "OnStartDock", "OnStartDrag"})
                                  .build();
  return ci;
}

TVrLabel::TVrLabel(TComponent* owner) : TVrGraphicImageControl(owner) {
  // Opaque from the start; SetTransparent clears and restores this flag.
  style_ |= csSetCaption | csOpaque;
  SetBounds(0, 0, 100, 25);
  SetColor(clBtnFace);
  Font().SetName("Arial");
  Font().SetSize(14);
  // Any change to the held picture, including the Assign in SetBitmap, asks for a repaint.
  bitmap_.OnChange = [this] { RequestRepaint(); };
}

template <class T>
void TVrLabel::Store(T& field, T v) {
  // Equal values return early, so setting a property to its current value costs no repaint.
  if (field == v) return;
  field = v;
  RequestRepaint();
}

void TVrLabel::SetAlignment(TAlignment v) { Store(alignment_, v); }
void TVrLabel::SetLayout(TTextLayout v) { Store(layout_, v); }
void TVrLabel::SetColorHighlight(TColor v) { Store(color_highlight_, v); }
void TVrLabel::SetColorShadow(TColor v) { Store(color_shadow_, v); }
void TVrLabel::SetStyle(TVrLabelStyle v) { Store(label_style_, v); }
void TVrLabel::SetShadowDepth(int v) { Store(shadow_depth_, v); }

void TVrLabel::SetBitmap(const TBitmap& v) {
  // Unlike Store there is no equality check: every call copies the picture and repaints.
  bitmap_.Assign(v);
  RequestRepaint();
}

void TVrLabel::SetAngle(TVrTextAngle v) {
  // Reduced before comparing, so 360 counts as 0 and 450 as 90. A change here goes only to
  // AdjustAutoSize, not to RequestRepaint.
  v %= 360;
  if (v == angle_) return;
  angle_ = v;
  AdjustAutoSize();
}

void TVrLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  if (v)
    style_ &= ~csOpaque;
  else
    style_ |= csOpaque;
  if (IsDesigning())
    Invalidate();
  else
    RequestRepaint();
}

void TVrLabel::MeasureCaption() {
  // The control font is copied first so the extent uses the font the caption is drawn in. This
  // replaces the whole canvas font, which is why Paint turns it only afterwards.
  ImageCanvas().Font().Assign(Font());
  text_size_ = MeasureText(ImageCanvas(), Caption());
}

bool TVrLabel::CanAutoSize(int& w, int& h) {
  MeasureCaption();
  CalcAutoSize(text_size_, angle_, Align(), w, h);
  // Always agrees to resize; which of w and h change depends on Align(), as CalcAutoSize decides.
  return true;
}

void TVrLabel::DoFontChanged() {
  AdjustAutoSize();
  TVrGraphicImageControl::DoFontChanged();
}

void TVrLabel::DoTextChanged() {
  AdjustAutoSize();
  TVrGraphicImageControl::DoTextChanged();
}

void TVrLabel::Paint() {
  PrepareBackground();
  TCanvas& ic = ImageCanvas();
  MeasureCaption();
  SetCanvasFontAngle(ic, angle_);
  TAlignment alignment = alignment_;
  // A local copy is swapped under right-to-left reading, so alignment_ keeps its stored value.
  if (UseRightToLeftAlignment()) ChangeBiDiModeAlignment(alignment);
  const TPoint o = CalcTextOrigin(text_size_, angle_, alignment, layout_, {ClientWidth(), ClientHeight()});
  const std::string& text = Caption();
  switch (label_style_) {
    case lsNone:
      // Only the plain style sets the brush: a solid one fills the text cell behind the glyphs, a
      // clear one lets the background show. The other styles clear the brush themselves.
      ic.Brush().SetStyle(transparent_ ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
      ic.TextOut(o.X, o.Y, text);
      break;
    // Raised passes the highlight as the up-left copy and the shadow as the down-right one;
    // lowered swaps them.
    case lsRaised: DrawEmbossedText(ic, o.X, o.Y, text, color_highlight_, color_shadow_); break;
    case lsLowered: DrawEmbossedText(ic, o.X, o.Y, text, color_shadow_, color_highlight_); break;
    case lsShadow: DrawShadowedText(ic, o.X, o.Y, text, color_shadow_, shadow_depth_, shadow_depth_); break;
  }
  // The fill goes over whatever the style drew, inside the glyphs at the same origin and angle,
  // across the whole client rectangle.
  if (!bitmap_.Empty()) DrawBitmapFilledText(ic, ClientRect(), o.X, o.Y, text, bitmap_, angle_);
  TVrGraphicImageControl::Paint();
}

}  // namespace tavrel
