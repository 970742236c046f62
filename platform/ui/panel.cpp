/*
 * Declares the panel's properties and implements its setters, client-area inset and painting. Each
 * setter first brings its value into range and returns early when nothing changes. Bevel and
 * border width changes go through Changed, which realigns children and repaints. A border style
 * change refreshes the frame, and an alignment change only repaints. AdjustClientRect and Paint
 * share one layering: outer bevel, border band, inner bevel, then the interior.
 */
#include "platform/ui/panel.h"

#include <algorithm>

#include "platform/ui/drawtext.h"
#include "platform/ui/edges.h"

namespace tavrel {

namespace {
const EnumInfo kBevelInfo{"TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};

// Out-of-range values fall back to bvNone, e.g. the integer 7 cast to TPanelBevel becomes bvNone.
TPanelBevel Checked(TPanelBevel v) { return v >= bvNone && v <= bvSpace ? v : bvNone; }
}  // namespace

const ClassInfo& TCustomPanel::Class() {
  // Each property gets the same default as its member initializer and is left unpublished; TPanel
  // publishes them by name from kPanelPublished.
  static const ClassInfo ci = ClassBuilder<TCustomPanel>("TCustomPanel", TCustomControl::Class())
                                  .prop("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
                                  .enumType(AlignmentInfo())
                                  .defaultValue(int64_t{taCenter})
                                  .unpublished()
                                  .prop("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
                                  .enumType(kBevelInfo)
                                  .defaultValue(int64_t{bvNone})
                                  .unpublished()
                                  .prop("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
                                  .enumType(kBevelInfo)
                                  .defaultValue(int64_t{bvRaised})
                                  .unpublished()
                                  .prop("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
                                  .defaultValue(int64_t{1})
                                  .unpublished()
                                  .prop("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
                                  .defaultValue(int64_t{0})
                                  .unpublished()
                                  .prop("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle)
                                  .enumType(BorderStyleInfo())
                                  .defaultValue(int64_t{bsNone})
                                  .unpublished()
                                  .build();
  return ci;
}

const ClassInfo& TPanel::Class() {
  // Built on TCustomPanel's class info, so the properties are inherited and only published here.
  static const ClassInfo ci = ClassBuilder<TPanel>("TPanel", TCustomPanel::Class())
                                  .publish(kPanelPublished)
                                  .publish(kWinControlPublished)
                                  .build();
  return ci;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  style_ |= csAcceptsControls | csOpaque | csReplicatable;
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::Changed() {
  // Realign comes first so children are placed in the new inset area before the repaint.
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel v) {
  v = Checked(v);
  if (v == bevel_inner_) return;
  bevel_inner_ = v;
  Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel v) {
  v = Checked(v);
  if (v == bevel_outer_) return;
  bevel_outer_ = v;
  Changed();
}

void TCustomPanel::SetBevelWidth(int v) {
  // Widths below 1 become 1, e.g. 0 or -3 both give 1; a bevel set to bvNone adds nothing whatever
  // the width.
  v = std::max(v, 1);
  if (v == bevel_width_) return;
  bevel_width_ = v;
  Changed();
}

void TCustomPanel::SetBorderWidth(int v) {
  // Negative widths become 0.
  v = std::max(v, 0);
  if (v == border_width_) return;
  border_width_ = v;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  // Any style other than bsNone is stored as bsSingle. FrameChanged, not Changed, is called
  // because this border lies outside the area AdjustClientRect insets.
  if (v != bsNone) v = bsSingle;
  if (v == border_style_) return;
  border_style_ = v;
  FrameChanged();
}

void TCustomPanel::SetAlignment(TAlignment v) {
  // Anything but left or right justify is stored as centred; layout does not depend on it, so only
  // a repaint follows.
  if (v != taLeftJustify && v != taRightJustify) v = taCenter;
  if (v == alignment_) return;
  alignment_ = v;
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& r) const {
  // Example: BorderWidth 2, BevelWidth 3, both bevels not bvNone gives an inset of 2+3+3 = 8, so a
  // 185x41 rect becomes 169x25 starting at (8,8).
  int inset = border_width_;
  if (bevel_outer_ != bvNone) inset += bevel_width_;
  if (bevel_inner_ != bvNone) inset += bevel_width_;
  r = InflateRect(r, -inset, -inset);
}

void TCustomPanel::WndProc(TMessage& m) {
  // When ClientEdgeMessage handles a message for the border style, it is not passed on.
  if (ClientEdgeMessage(m, border_style_)) return;
  // Paint draws the caption, so a text change needs a repaint; the message still reaches the base
  // class.
  if (m.Msg == CM_TEXTCHANGED) Invalidate();
  TCustomControl::WndProc(m);
}

void TCustomPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  auto bevel = [&](TPanelBevel b) {
    if (b == bvNone) return;
    // Lowered swaps the highlight and shadow of raised; bvSpace draws its band in the panel's own
    // colour.
    const TColor light = b == bvLowered ? clBtnShadow : b == bvRaised ? clBtnHighlight : Color();
    const TColor dark = b == bvLowered ? clBtnHighlight : b == bvRaised ? clBtnShadow : Color();
    Frame3D(c, r, light, dark, bevel_width_);
  };
  bevel(bevel_outer_);
  // The border is a flat band in the panel colour, between the outer and inner bevels, in the same
  // order as the insets of AdjustClientRect.
  Frame3D(c, r, Color(), Color(), border_width_);
  bevel(bevel_inner_);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(r);
  if (Caption().empty()) return;
  c.Font().Assign(Font());
  // A panel that is disabled itself or through its chain draws its caption in gray.
  if (!EnabledInChain()) c.Font().SetColor(clGrayText);
  // A clear brush lets the text go over the fill without a background of its own.
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const uint32_t align = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
  // One line, vertically centred in the interior left inside the bevels and border, with tabs
  // expanded.
  DrawText(c, Caption(), r, DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | align);
}

}  // namespace tavrel
