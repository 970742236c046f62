/*
 * Places a caption label around a control and keeps it placed. LabelPlace works out the label's
 * top left corner from a position, the control's bounds, the label's size, the caption width and a
 * margin. TControlLabel creates the TLabel with the first caption, owned by the control and
 * parented on the control's parent. After each setting change it calls Place, which reapplies
 * transparency, font, position and visibility together. The control passes removal notices to
 * Forget. Two enum tables share one name list, and the spin edit's table holds only the first 10
 * names.
 */
#include "controls/AdvLabel.h"

namespace tavrel {

namespace {
// The entries follow the TLabelPosition declaration order one for one, and each name is used
// exactly as written, so reordering either the list or the enum mismatches the two.
const std::vector<std::string> kPositionNames = {"lpLeftTop",        "lpLeftCenter",     "lpLeftBottom",
                                                 "lpTopLeft",        "lpBottomLeft",     "lpLeftTopLeft",
                                                 "lpLeftCenterLeft", "lpLeftBottomLeft", "lpTopCenter",
                                                 "lpBottomCenter",   "lpRightTop",       "lpRightCenter",
                                                 "lpRighBottom"};
}  // namespace

const EnumInfo& LabelPositionInfo() {
  static const EnumInfo info{"TLabelPosition", kPositionNames};
  return info;
}

const EnumInfo& SpinLabelPositionInfo() {
  static const EnumInfo info{"TLabelPosition",
                             std::vector<std::string>(kPositionNames.begin(), kPositionNames.begin() + 10)};
  return info;
}

TPoint LabelPlace(TLabelPosition position, const TRect& control, TSize label, int captionWidth, int margin) {
  const int l = control.Left, t = control.Top, w = control.Width(), h = control.Height();
  // Uses the measured caption width rather than the label's width. A control at left 100 with a
  // 40-pixel caption and margin 4 puts the label at x 56, so the caption ends 4 pixels before the
  // control.
  const int beside = l - captionWidth - margin;  // left of the control, ending at the margin
  // With top 20, height 21 and a label 14 high, middle is 20 + 7 / 2 = 23, because the integer
  // division drops the half.
  const int middle = t + (h - label.cy) / 2, bottom = t + h - label.cy;
  const int above = t - label.cy - margin, below = t + h + margin;
  const int centred = l + (w - label.cx) / 2, right = l + w + margin;
  switch (position) {
    case lpLeftTop: return {beside, t};
    case lpLeftCenter: return {beside, middle};
    case lpLeftBottom: return {beside, bottom};
    case lpTopLeft: return {l, above};
    case lpBottomLeft: return {l, below};
    // In these three positions the label's left edge, not its right, sits margin pixels to the
    // left of the control.
    case lpLeftTopLeft: return {l - margin, t};
    case lpLeftCenterLeft: return {l - margin, middle};
    case lpLeftBottomLeft: return {l - margin, bottom};
    case lpTopCenter: return {centred, above};
    case lpBottomCenter: return {centred, below};
    case lpRightTop: return {right, t};
    case lpRightCenter: return {right, middle};
    case lpRighBottom: return {right, bottom};
  }
  // Reached only for a value outside the 13 enumerators; the label then goes to the control's own
  // top left corner.
  return {l, t};
}

TControlLabel::TControlLabel(TControl& control) : control_(control) {
  // A change to the label's own font re-places the label, because the caption width and the label
  // size depend on it.
  font_.OnChange = [this] { Place(); };
}

std::string TControlLabel::Caption() const { return label_ ? label_->Caption() : std::string(); }

void TControlLabel::SetCaption(const std::string& v) {
  if (!label_) {
    // Until this first caption, Label is null, Caption reads empty and Place returns at once.
    label_ = TComponent::Create<TLabel>(&control_);
    label_->SetParent(control_.Parent());
    // The label gets a focus control only when the control is a TWinControl.
    if (auto* w = dynamic_cast<TWinControl*>(&control_)) label_->SetFocusControl(w);
    label_->Font().Assign(font_);
    label_->SetParentFont(control_.ParentFont());
  }
  label_->SetCaption(v);
  Place();
}

void TControlLabel::SetPosition(TLabelPosition v) {
  position_ = v;
  Place();
}

void TControlLabel::SetMargin(int v) {
  margin_ = v;
  Place();
}

void TControlLabel::SetTransparent(bool v) {
  transparent_ = v;
  Place();
}

void TControlLabel::SetAlwaysEnabled(bool v) {
  always_enabled_ = v;
  // Turning the flag off leaves the label enabled; only a later FollowEnabled brings back the
  // control's state.
  if (v && label_) label_->SetEnabled(true);
  Place();
}

void TControlLabel::Place() {
  if (!label_) return;
  label_->SetTransparent(transparent_);
  // The font is settled before the caption is measured, so captionWidth matches the font that will
  // actually be shown.
  if (control_.ParentFont())
    label_->Font().Assign(control_.Font());
  else
    label_->Font().Assign(font_);
  const int captionWidth = FontTextWidth(label_->Font(), label_->Caption());
  const TPoint at =
      LabelPlace(position_, control_.BoundsRect(), {label_->Width(), label_->Height()}, captionWidth, margin_);
  // Only moves the label; its width and height are kept as they are.
  label_->SetBounds(at.X, at.Y, label_->Width(), label_->Height());
  label_->SetVisible(control_.Visible());
}

void TControlLabel::FollowEnabled() {
  // With AlwaysEnabled set, the control's enabled state is ignored.
  if (label_ && !always_enabled_) label_->SetEnabled(control_.Enabled());
}

void TControlLabel::FollowParent() {
  // Re-placed after the move, because LabelPlace works in the parent's coordinates.
  if (label_) label_->SetParent(control_.Parent());
  Place();
}

void TControlLabel::SetBold(bool bold) {
  if (!label_) return;
  const TFontStyles s = label_->Font().Style();
  // Toggles only fsBold and keeps the other styles, so the focus highlight can be undone exactly.
  label_->Font().SetStyle(bold ? s | fsBold : s & ~fsBold);
}

}  // namespace tavrel
