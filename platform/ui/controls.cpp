/*
 * Implements the base of the control tree: plain controls with bounds, coordinates and properties
 * inherited from the parent, windowed controls that hold children, and the canvases both paint
 * through. A setter stores its value and then calls Perform with a CM_ notification, which goes
 * through the virtual WndProc. The handler invalidates the control, and a windowed control also
 * passes a matching "parent changed" message to each child. Windowed controls lay out their
 * children in two ways: AlignControls docks aligned children, and AnchorChildren moves anchored
 * ones when the parent is resized. Invalidation collects a single union rectangle per window, and
 * the frame is marked dirty separately. Painting and the canvas helpers draw onto the parent
 * form's surface, shifting the viewport and clipping to each control's place.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/actions.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace tavrel {

// Only the five MK_ flags of a mouse message's wParam are mapped, so Alt and ssDouble never come
// from here. For example, MK_SHIFT | MK_LBUTTON gives ssShift | ssLeft.
TShiftState KeysToShiftState(WPARAM k) {
  TShiftState s = 0;
  if (k & MK_SHIFT) s |= ssShift;
  if (k & MK_CONTROL) s |= ssCtrl;
  if (k & MK_LBUTTON) s |= ssLeft;
  if (k & MK_RBUTTON) s |= ssRight;
  if (k & MK_MBUTTON) s |= ssMiddle;
  return s;
}

// The inverse of KeysToShiftState. Any shift flag other than Shift, Ctrl and the three buttons
// (ssAlt, ssDouble) is dropped, so a round trip can lose bits.
WPARAM ShiftStateToKeys(TShiftState s) {
  WPARAM k = 0;
  if (s & ssShift) k |= MK_SHIFT;
  if (s & ssCtrl) k |= MK_CONTROL;
  if (s & ssLeft) k |= MK_LBUTTON;
  if (s & ssRight) k |= MK_RBUTTON;
  if (s & ssMiddle) k |= MK_MBUTTON;
  return k;
}

// ---- size constraints ------------------------------------------------------

const ClassInfo& TSizeConstraints::Class() {
  // Built once, on the first call, as a function-local static. Each of the four limits declares 0
  // as its default, the value that Apply treats as no limit.
  static const ClassInfo ci = ClassBuilder<TSizeConstraints>("TSizeConstraints", TPersistent::Class())
                                  .prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight)
                                  .defaultValue(int64_t{0})
                                  .prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth)
                                  .defaultValue(int64_t{0})
                                  .prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight)
                                  .defaultValue(int64_t{0})
                                  .prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth)
                                  .defaultValue(int64_t{0})
                                  .build();
  return ci;
}

// Negative limits become 0. OnChange fires only when the stored value really changes, and TControl
// hooks it to reapply its own bounds.
void TSizeConstraints::Set(int& field, int v) {
  v = std::max(v, 0);
  if (v == field) return;
  field = v;
  if (OnChange) OnChange();
}

// A maximum of 0 means unbounded. The minimum is applied after the maximum, so it wins when the
// two conflict: with MaxWidth 100 and MinWidth 150, a width of 200 becomes 100 and then 150.
void TSizeConstraints::Apply(int& w, int& h) const {
  if (max_w_ > 0) w = std::min(w, max_w_);
  if (max_h_ > 0) h = std::min(h, max_h_);
  w = std::max(w, min_w_);
  h = std::max(h, min_h_);
}

// ---- class information -----------------------------------------------------

namespace {
const EnumInfo kAlignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
const EnumInfo kAnchorKindInfo{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
const EnumInfo kBiDiModeInfo{"TBiDiMode",
                             {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
const EnumInfo kDragKindInfo{"TDragKind", {"dkDrag", "dkDock"}};
const EnumInfo kDragModeInfo{"TDragMode", {"dmManual", "dmAutomatic"}};
const EnumInfo kBevelEdgeInfo{"TBevelEdge", {"beLeft", "beTop", "beRight", "beBottom"}};
const EnumInfo kBevelCutInfo{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const EnumInfo kBevelKindInfo{"TBevelKind", {"bkNone", "bkTile", "bkSoft", "bkFlat"}};

struct CursorName {
  TCursor cursor;
  const char* name;
};
// Searched linearly in both directions by CursorToIdent and IdentToCursor. A cursor missing from
// this table has no name when streamed.
constexpr CursorName kCursorNames[] = {
    {crDefault, "crDefault"}, {crNone, "crNone"},           {crArrow, "crArrow"},     {crCross, "crCross"},
    {crIBeam, "crIBeam"},     {crSizeNESW, "crSizeNESW"},   {crSizeNS, "crSizeNS"},   {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},       {crNoDrop, "crNoDrop"},
    {crNo, "crNo"},           {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
}  // namespace

// On an unknown cursor this returns false and leaves ident as it was.
bool CursorToIdent(TCursor cursor, std::string& ident) {
  for (const CursorName& n : kCursorNames)
    if (n.cursor == cursor) {
      ident = n.name;
      return true;
    }
  return false;
}

// The name is matched without regard to case through SameText. On no match, cursor keeps its
// previous value.
bool IdentToCursor(const std::string& ident, TCursor& cursor) {
  for (const CursorName& n : kCursorNames)
    if (SameText(n.name, ident)) {
      cursor = n.cursor;
      return true;
    }
  return false;
}

// Swaps left and right justification for mirrored layouts. taCenter is left unchanged.
void ChangeBiDiModeAlignment(TAlignment& a) {
  if (a == taLeftJustify)
    a = taRightJustify;
  else if (a == taRightJustify)
    a = taLeftJustify;
}

// A function-local static, built on first use and shared by every caller.
const EnumInfo& AlignmentInfo() {
  static const EnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
  return info;
}

const EnumInfo& BorderStyleInfo() {
  static const EnumInfo info{"TBorderStyle", {"bsNone", "bsSingle"}};
  return info;
}

const ClassInfo& TControl::Class() {
  // Properties marked unpublished are declared here so subclasses can publish them. A stored()
  // predicate decides whether the current value is written out.
  static const ClassInfo ci = ClassBuilder<TControl>("TControl", TComponent::Class())
                                  .prop("Left", &TControl::Left, &TControl::SetLeft)
                                  .prop("Top", &TControl::Top, &TControl::SetTop)
                                  .prop("Width", &TControl::Width, &TControl::SetWidth)
                                  .prop("Height", &TControl::Height, &TControl::SetHeight)
                                  .prop("Align", &TControl::Align, &TControl::SetAlign)
                                  .enumType(kAlignInfo)
                                  .defaultValue(int64_t{alNone})
                                  .prop("Caption", &TControl::Caption, &TControl::SetCaption)
                                  .stored(&TControl::IsCaptionStored)
                                  .prop("Color", &TControl::Color, &TControl::SetColor)
                                  .typeName("TColor")
                                  .prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
                                  .prop("Font", &TControl::FontObject)
                                  .prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
                                  .prop("Enabled", &TControl::Enabled, &TControl::SetEnabled)
                                  .defaultValue(true)
                                  .stored(&TControl::IsEnabledStored)
                                  .prop("Visible", &TControl::Visible, &TControl::SetVisible)
                                  .defaultValue(true)
                                  .stored(&TControl::IsVisibleStored)
                                  .prop("Hint", &TControl::Hint, &TControl::SetHint)
                                  .stored(&TControl::IsHintStored)
                                  .prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
                                  .stored(&TControl::IsShowHintStored)
                                  .prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
                                  .defaultValue(true)
                                  .unpublished()
                                  .prop("Cursor", &TControl::Cursor, &TControl::SetCursor)
                                  .typeName("TCursor")
                                  .defaultValue(int64_t{crDefault})
                                  .prop("Constraints", &TControl::ConstraintsObject)
                                  .event("OnClick", &TControl::OnClick)
                                  .event("OnDblClick", &TControl::OnDblClick)
                                  .event("OnMouseDown", &TControl::OnMouseDown)
                                  .event("OnMouseMove", &TControl::OnMouseMove)
                                  .event("OnMouseUp", &TControl::OnMouseUp)
                                  .event("OnResize", &TControl::OnResize)
                                  // Declared for the controls that publish them.
                                  .prop("Action", &TControl::Action, &TControl::SetAction)
                                  .unpublished()
                                  .prop("Anchors", &TControl::Anchors, &TControl::SetAnchors)
                                  .setOf(kAnchorKindInfo)
                                  .defaultValue(int64_t{akLeft | akTop})
                                  .unpublished()
                                  .prop("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode)
                                  .enumType(kBiDiModeInfo)
                                  .stored(&TControl::IsBiDiModeStored)
                                  .unpublished()
                                  .prop("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode)
                                  .defaultValue(true)
                                  .unpublished()
                                  .prop("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor)
                                  .typeName("TCursor")
                                  .defaultValue(int64_t{crDrag})
                                  .unpublished()
                                  .prop("DragKind", &TControl::DragKind, &TControl::SetDragKind)
                                  .enumType(kDragKindInfo)
                                  .defaultValue(int64_t{dkDrag})
                                  .unpublished()
                                  .prop("DragMode", &TControl::DragMode, &TControl::SetDragMode)
                                  .enumType(kDragModeInfo)
                                  .defaultValue(int64_t{dmManual})
                                  .unpublished()
                                  .prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
                                  .unpublished()
                                  .event("OnContextPopup", &TControl::OnContextPopup)
                                  .unpublished()
                                  .event("OnDragDrop", &TControl::OnDragDrop)
                                  .unpublished()
                                  .event("OnDragOver", &TControl::OnDragOver)
                                  .unpublished()
                                  .event("OnEndDock", &TControl::OnEndDock)
                                  .unpublished()
                                  .event("OnEndDrag", &TControl::OnEndDrag)
                                  .unpublished()
                                  .event("OnStartDock", &TControl::OnStartDock)
                                  .unpublished()
                                  .event("OnStartDrag", &TControl::OnStartDrag)
                                  .unpublished()
                                  .event("OnCanResize", &TControl::OnCanResize)
                                  .unpublished()
                                  .event("OnMouseEnter", &TControl::OnMouseEnter)
                                  .unpublished()
                                  .event("OnMouseLeave", &TControl::OnMouseLeave)
                                  .unpublished()
                                  .build();
  return ci;
}

const ClassInfo& TWinControl::Class() {
  // Adds the focus, keyboard, bevel and docking properties to TControl's, most of them declared
  // but unpublished in the same way.
  static const ClassInfo ci = ClassBuilder<TWinControl>("TWinControl", TControl::Class())
                                  .prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
                                  .defaultValue(false)
                                  .prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
                                  // Declared for the controls that publish them.
                                  .event("OnEnter", &TWinControl::OnEnter)
                                  .unpublished()
                                  .event("OnExit", &TWinControl::OnExit)
                                  .unpublished()
                                  .event("OnKeyDown", &TWinControl::OnKeyDown)
                                  .unpublished()
                                  .event("OnKeyUp", &TWinControl::OnKeyUp)
                                  .unpublished()
                                  .event("OnKeyPress", &TWinControl::OnKeyPress)
                                  .unpublished()
                                  .prop("BevelEdges", &TWinControl::BevelEdges, &TWinControl::SetBevelEdges)
                                  .setOf(kBevelEdgeInfo)
                                  .defaultValue(int64_t{beLeft | beTop | beRight | beBottom})
                                  .unpublished()
                                  .prop("BevelInner", &TWinControl::BevelInner, &TWinControl::SetBevelInner)
                                  .enumType(kBevelCutInfo)
                                  .defaultValue(int64_t{bvRaised})
                                  .unpublished()
                                  .prop("BevelOuter", &TWinControl::BevelOuter, &TWinControl::SetBevelOuter)
                                  .enumType(kBevelCutInfo)
                                  .defaultValue(int64_t{bvLowered})
                                  .unpublished()
                                  .prop("BevelKind", &TWinControl::BevelKind, &TWinControl::SetBevelKind)
                                  .enumType(kBevelKindInfo)
                                  .defaultValue(int64_t{bkNone})
                                  .unpublished()
                                  .prop("BevelWidth", &TWinControl::BevelWidth, &TWinControl::SetBevelWidth)
                                  .defaultValue(int64_t{1})
                                  .unpublished()
                                  .prop("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D)
                                  .stored(&TWinControl::IsCtl3DStored)
                                  .unpublished()
                                  .prop("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D)
                                  .defaultValue(true)
                                  .unpublished()
                                  .event("OnDockDrop", &TWinControl::OnDockDrop)
                                  .unpublished()
                                  .event("OnDockOver", &TWinControl::OnDockOver)
                                  .unpublished()
                                  .event("OnGetSiteInfo", &TWinControl::OnGetSiteInfo)
                                  .unpublished()
                                  .event("OnUnDock", &TWinControl::OnUnDock)
                                  .unpublished()
                                  .build();
  return ci;
}

const ClassInfo& TGraphicControl::Class() {
  static const ClassInfo ci = ClassBuilder<TGraphicControl>("TGraphicControl", TControl::Class()).build();
  return ci;
}

const ClassInfo& TCustomControl::Class() {
  // Adds only OnPaint on top of TWinControl. Paint raises it when it is not overridden.
  static const ClassInfo ci = ClassBuilder<TCustomControl>("TCustomControl", TWinControl::Class())
                                  .event("OnPaint", &TCustomControl::OnPaint)
                                  .build();
  return ci;
}

// ---- TControl --------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // Any font change goes through FontChanged. This clears ParentFont unless the change came from
  // the parent, and then notifies the control.
  font_.OnChange = [this] { FontChanged(); };
  // New limits take effect at once: reapplying the current bounds runs them through Apply inside
  // SetBounds.
  constraints_.OnChange = [this] { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() = default;

// The form and the application are told first so they drop any focus, capture or hover reference
// to this control. Only then does the control leave its parent's lists.
void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (TForm* f = ParentForm()) f->ControlDestroying(this);
  if (TApplication* app = Application()) app->ControlDestroying(this);
  if (parent_) parent_->RemoveControl(this);
}

// Only a windowed control can become the parent. Any other component is ignored.
void TControl::SetParentComponent(TComponent* c) {
  if (auto* w = dynamic_cast<TWinControl*>(c)) SetParent(w);
}

// After streaming, the parent-inherited font, colour, bidi mode and Ctl3D are reapplied. Sizing
// and alignment, which AdjustSize and Realign skip while loading, are then run once.
void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_) {
    if (parent_font_) ParentFontChanged();
    if (parent_color_) ParentColorChanged();
    ParentBiDiModeChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->ParentCtl3DChanged();
  }
  AdjustSize();
  RequestAlign();
}

// Walks to the root of the parent chain. The result is null when that root is not a TForm, for
// example for a control not yet placed on a form.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// Leaving the old parent first lets RemoveControl clear focus and capture held in the old form
// before InsertControl copies the new parent's inherited properties.
void TControl::SetParent(TWinControl* p) {
  if (p == parent_) return;
  if (p == this) throw EComponentError("A control cannot be its own parent");
  // A loop of parents would hang every walk up the tree.
  for (const TControl* c = p; c; c = c->parent_)
    if (c == this) throw EComponentError("A control cannot be placed inside itself");
  if (parent_) parent_->RemoveControl(this);
  if (p) p->InsertControl(this);
}

TRect TControl::ClientRect() const {
  // For example, a width of 100 with 2-pixel frames on each side gives a client width of 96. A
  // frame wider than the control gives 0, never a negative size.
  return Rect(0, 0, std::max(width_ - nc_.Left - nc_.Right, 0), std::max(height_ - nc_.Top - nc_.Bottom, 0));
}

void TControl::SetBounds(int l, int t, int w, int h) {
  // OnCanResize is consulted only for a size change, and may veto it or adjust w and h in place.
  // Constraints are applied afterwards, so they have the last word.
  if ((w != width_ || h != height_) && !CanResize(w, h)) return;
  constraints_.Apply(w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  const bool resized = w != width_ || h != height_;
  auto* wc = dynamic_cast<TWinControl*>(this);
  Invalidate();  // the old place
  // A windowed control's old area is invalidated deeply: the parent, and every windowed sibling
  // and its descendants that overlapped it, must repaint what the control uncovers.
  if (parent_) {
    if (wc)
      parent_->InvalidateRectDeep(BoundsRect());
    else
      parent_->InvalidateRect(BoundsRect());
  }
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  // While AnchorChildren moves this control, anchor_move_ is set and the remembered base is kept.
  // Any other move or resize becomes the new base for later anchoring.
  if (!anchor_move_) KeepAnchorBase();
  if (wc && resized) {
    // Only windowed controls have a frame and children. A resize recomputes the frame insets, then
    // moves anchored children, then docks aligned ones.
    wc->CalcFrame();
    wc->AnchorChildren();
    wc->Realign();
  }
  Invalidate();
  if (resized) {
    if (wc) Perform(WM_SIZE, 0, MakeMousePos(w, h));  // windows hear of their sizes
    Resize();
  }
  // The parent realigns, which may move this control again if it is aligned.
  RequestAlign();
}

void TControl::SetClientSize(int w, int h) {
  // The frame is kept and only the difference is added. With a width of 100 and a client width of
  // 96, asking for 200 gives a width of 204.
  const TRect c = ClientRect();
  SetBounds(left_, top_, width_ + (w - c.Width()), height_ + (h - c.Height()));
}

TRect TControl::FormRect() const {
  // The client origin in form coordinates, moved back by the frame insets, so the rectangle
  // includes the non-client frame.
  const TPoint p = ClientToForm({0, 0});
  return Bounds(p.X - nc_.Left, p.Y - nc_.Top, width_, height_);
}

TRect TControl::ClientFormRect() const {
  const TPoint p = ClientToForm({0, 0});
  const TRect c = ClientRect();
  return Bounds(p.X, p.Y, c.Width(), c.Height());
}

TPoint TControl::ClientToForm(TPoint p) const {
  // Each level adds its own position and frame inset. The loop stops before the root, so the
  // result is relative to the root's client origin.
  for (const TControl* c = this; c->parent_; c = c->parent_) {
    p.X += c->left_ + c->nc_.Left;
    p.Y += c->top_ + c->nc_.Top;
  }
  return p;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  // Only the root's Left and Top are added on top of the form coordinates.
  p = ClientToForm(p);
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return {p.X + c->left_, p.Y + c->top_};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  // The inverse of ClientToScreen, computed from the screen position of the client origin.
  const TPoint o = ClientToScreen({0, 0});
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  // When hiding, the control is invalidated while still visible. When showing, it is invalidated
  // after the flag is set, so both cases repaint the area.
  if (!v) Invalidate();
  visible_ = v;
  if (!v && parent_) {
    if (dynamic_cast<TWinControl*>(this))
      parent_->InvalidateRectDeep(BoundsRect());
    else
      parent_->InvalidateRect(BoundsRect());
  }
  if (v) Invalidate();
  Perform(CM_VISIBLECHANGED, v);
  // AlignControls skips hidden controls, so the parent must lay out again.
  RequestAlign();
}

// Visible only if every ancestor up the chain is. A control without a parent does not count as
// showing here.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED);
}

// A single disabled ancestor disables the whole subtree for input, even when this control's own
// Enabled is true.
bool TControl::EnabledInChain() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TControl::SetColor(TColor v) {
  // Even setting the same colour clears ParentColor, so any explicit assignment stops the control
  // from following its parent.
  if (v == color_) {
    parent_color_ = false;
    return;
  }
  color_ = v;
  parent_color_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  if (v == parent_color_) return;
  parent_color_ = v;
  if (v && parent_) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  // Does nothing unless ParentColor is on. It then copies the parent's colour and notifies only on
  // a real change.
  if (!parent_color_ || !parent_) return;
  if (color_ != parent_->Color()) {
    color_ = parent_->Color();
    Perform(CM_COLORCHANGED);
  }
}

void TControl::SetParentFont(bool v) {
  if (v == parent_font_) return;
  parent_font_ = v;
  if (v && parent_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parent_font_ || !parent_) return;
  // The flag marks the change that Assign causes as inherited, so FontChanged keeps ParentFont
  // set.
  font_from_parent_ = true;
  font_.Assign(parent_->Font());
  font_from_parent_ = false;
}

void TControl::FontChanged() {
  // A font change made from code turns ParentFont off. Children learn of any change through
  // CM_FONTCHANGED.
  if (!font_from_parent_) parent_font_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetText(const std::string& v) {
  // Assigning the same text sends no CM_TEXTCHANGED.
  if (v == text_) return;
  text_ = v;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool v) {
  // ParentShowHint is cleared before the comparison, so even an unchanged value detaches the
  // control from its parent.
  parent_show_hint_ = false;
  if (v == show_hint_) return;
  show_hint_ = v;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v) {
  if (v == parent_show_hint_) return;
  parent_show_hint_ = v;
  // Turning the flag off keeps the current value. Turning it on copies the parent's value
  // immediately.
  if (v && parent_) {
    show_hint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED);
  }
}

void TControl::SetBiDiMode(TBiDiMode v) {
  // As with ShowHint, any explicit assignment stops inheritance, even when the value is unchanged.
  parent_bidi_mode_ = false;
  if (v == bidi_mode_) return;
  bidi_mode_ = v;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool v) {
  if (v == parent_bidi_mode_) return;
  parent_bidi_mode_ = v;
  ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
  // Notifies only when following the parent and the modes actually differ.
  if (!parent_bidi_mode_ || !parent_ || bidi_mode_ == parent_->bidi_mode_) return;
  bidi_mode_ = parent_->bidi_mode_;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  // The link to the old menu stays: notifications are shared both ways,
  // and another reference between the two may still need it.
  popup_menu_ = v;
  if (v) FreeNotification(v);
}

void TControl::Notification(TComponent* c, TOperation op) {
  // Only removals matter here. The popup menu and action pointers are cleared so they never point
  // at a freed component.
  TComponent::Notification(c, op);
  if (op != TOperation::opRemove) return;
  if (c == popup_menu_) popup_menu_ = nullptr;
  if (c == action_) action_ = nullptr;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TControl::ContextMenu(TMessage& m) {
  // A position of (-1,-1) means the request came from the keyboard. The handler then receives
  // (-1,-1) unchanged, and the menu opens at the pointer's position.
  const TPoint at = MousePos(m.LParam);
  const bool byKey = at == TPoint{-1, -1};
  bool handled = false;
  DoContextPopup(byKey ? at : ScreenToClient(at), handled);
  if (handled) {
    m.Result = 1;
    return;
  }
  if (popup_menu_) {
    popup_menu_->SetPopupComponent(this);
    const TPoint p = byKey ? GetCursorPos() : at;
    popup_menu_->Popup(p.X, p.Y);
    m.Result = 1;
    return;
  }
  // When neither the handler nor a popup menu takes the request, it goes to the parent with the
  // same screen position. m.Result 1 marks it handled.
  if (parent_) m.Result = parent_->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
}

void TControl::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetAnchors(TAnchors v) {
  // Bits outside the four edges are masked off, and the current bounds become the new anchor base.
  anchors_ = v & (akLeft | akTop | akRight | akBottom);
  KeepAnchorBase();
}

void TControl::KeepAnchorBase() {
  // The parent's outer size is recorded, not its client size. AnchorChildren compares against this
  // size later.
  anchor_base_ = BoundsRect();
  anchor_parent_size_ = parent_ ? TPoint{parent_->width_, parent_->height_} : TPoint{};
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  RequestAlign();
}

void TControl::SetAutoSize(bool v) {
  if (v == auto_size_) return;
  auto_size_ = v;
  // Turning AutoSize off leaves the current size as it is.
  if (v) AdjustSize();
}

bool TControl::CanResize(int& w, int& h) {
  bool resize = true;
  // The handler may veto the resize or adjust w and h in place, and the adjusted values are the
  // ones SetBounds uses.
  if (OnCanResize) OnCanResize(this, w, h, resize);
  return resize;
}

bool TControl::CanAutoSize(int&, int&) { return true; }

void TControl::AdjustSize() {
  // CanAutoSize may change w and h. This base version accepts the current size unchanged.
  if (!auto_size_ || UpdatingLoading()) return;
  int w = width_, h = height_;
  if (CanAutoSize(w, h)) SetBounds(left_, top_, w, h);
}

void TControl::RequestAlign() {
  if (parent_) parent_->Realign();
}

bool TControl::MouseCapture() const {
  TForm* f = ParentForm();
  return f && f->CaptureControl() == this;
}

void TControl::SetMouseCapture(bool v) {
  TForm* f = ParentForm();
  if (!f) return;
  // Releasing clears capture only when this control holds it, so a release cannot take capture
  // from another control.
  if (v)
    f->SetCaptureControl(this);
  else if (f->CaptureControl() == this)
    f->SetCaptureControl(nullptr);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Synchronous: the message runs through the virtual WndProc at once, and the handler's Result is
  // returned.
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::Invalidate() {
  // The rectangle is in the parent's client coordinates. A control without a parent invalidates
  // nothing.
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Update() {
  // Paints every invalid area of the whole form, not only this control's.
  if (TForm* f = ParentForm()) f->PaintInvalid();
}

void TControl::BringToFront() {
  // Z-order is the order of the parent's controls_, painted first to last. Moving to the end puts
  // the control on top, and on a form the overlays are raised again so they stay above it.
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.push_back(this);
  if (auto* f = dynamic_cast<TForm*>(parent_)) f->RaiseOverlays();
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  // Moving to the front of the list paints the control first, under its siblings. A windowed
  // control also repaints its own client area.
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(list.begin(), this);
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->InvalidateRect(w->ClientRect());
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::MouseMessage(TMessage& m) {
  // Every handler below receives client coordinates and the shift state decoded from wParam.
  const TPoint p = MousePos(m.LParam);
  const TShiftState s = KeysToShiftState(m.WParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE: MouseMove(s, p.X, p.Y); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // In automatic drag mode, a left press starts a drag instead, without capture, click
      // tracking or OnMouseDown.
      if (drag_mode_ == dmAutomatic) {  // the press is the drag's (dragdrop.h)
        BeginDragAt(ClientToScreen(p), false, -1);
        break;
      }
      if (style_ & csCaptureMouse) SetMouseCapture(true);
      if (style_ & csClickEvents) control_state_ |= csClicked;
      control_state_ |= csLButtonDown;
      // On a double click DblClick runs first, then MouseDown with ssDouble added.
      if (m.Msg == WM_LBUTTONDBLCLK && (style_ & csDoubleClicks)) DblClick();
      MouseDown(TMouseButton::mbLeft, s | (m.Msg == WM_LBUTTONDBLCLK ? ssDouble : 0), p.X, p.Y);
      break;
    case WM_LBUTTONUP:
      if (style_ & csCaptureMouse) SetMouseCapture(false);
      control_state_ &= ~csLButtonDown;
      // Click fires only if the press was tracked and the release lands inside the client area.
      // Pressing, dragging out and releasing outside gives no click.
      if (control_state_ & csClicked) {
        control_state_ &= ~csClicked;
        if (PtInRect(ClientRect(), p)) Click();
      }
      MouseUp(TMouseButton::mbLeft, s, p.X, p.Y);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: MouseDown(TMouseButton::mbRight, s, p.X, p.Y); break;
    case WM_RBUTTONUP: {
      // A right-button release also asks for a context menu, at the pointer's screen position.
      MouseUp(TMouseButton::mbRight, s, p.X, p.Y);
      const TPoint screen = ClientToScreen(p);
      Perform(WM_CONTEXTMENU, 0, MakeMousePos(screen.X, screen.Y));
      break;
    }
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: MouseDown(TMouseButton::mbMiddle, s, p.X, p.Y); break;
    case WM_MBUTTONUP: MouseUp(TMouseButton::mbMiddle, s, p.X, p.Y); break;
  }
}

void TControl::WndProc(TMessage& m) {
  // The mouse button messages form one contiguous range from WM_MOUSEMOVE to WM_MBUTTONDBLCLK, so
  // a single range test sends them all to MouseMessage.
  if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK) {
    MouseMessage(m);
    return;
  }
  switch (m.Msg) {
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_VISIBLECHANGED: Invalidate(); break;
    case CM_FONTCHANGED:
      Invalidate();
      AdjustSize();
      break;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); break;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); break;
    case CM_BIDIMODECHANGED: Invalidate(); break;
    case CM_PARENTBIDIMODECHANGED: ParentBiDiModeChanged(); break;
    case WM_CONTEXTMENU: ContextMenu(m); break;
    case CM_PARENTSHOWHINTCHANGED:
      if (parent_show_hint_ && parent_ && show_hint_ != parent_->ShowHint()) {
        show_hint_ = parent_->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
      }
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // Passed up so containers learn which child the mouse is over.
      if (parent_) parent_->Perform(m.Msg, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
      if (m.LParam) break;  // a child's, passed up
      if (m.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
      if (m.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
      break;
    // The default hit test accepts every point in the bounds. An override returning 0 lets
    // ControlAtPos look at the controls beneath.
    case CM_HITTEST: m.Result = 1; break;
    default: break;
  }
}

// ---- TWinControl -----------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Frees the message handle if BeforeDestruction did not already free it.
  if (handle_) DeallocateHWnd(handle_);
}

void TWinControl::BeforeDestruction() {
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    RemoveControl(c);
    c->Destroy();
  }
  if (handle_) {
    DeallocateHWnd(handle_);
    handle_ = 0;
  }
  TControl::BeforeDestruction();
}

HWND TWinControl::Handle() {
  // The handle is allocated on first use, and its messages are routed into Perform.
  if (!handle_) handle_ = AllocateHWnd([this](UINT msg, WPARAM w, LPARAM l) { return Perform(msg, w, l); });
  return handle_;
}

void TWinControl::InsertControl(TControl* c) {
  // Appended, so a new child sits on top of its siblings and last in tab order.
  controls_.push_back(c);
  c->parent_ = this;
  c->KeepAnchorBase();
  if (auto* w = dynamic_cast<TWinControl*>(c)) tab_list_.push_back(w);
  // The new child takes the parent's font, colour, bidi mode and Ctl3D where it inherits them.
  // ShowHint is copied directly, without a notification.
  c->ParentFontChanged();
  c->ParentColorChanged();
  c->ParentBiDiModeChanged();
  if (auto* w = dynamic_cast<TWinControl*>(c)) w->ParentCtl3DChanged();
  if (c->parent_show_hint_ && c->show_hint_ != ShowHint()) c->show_hint_ = ShowHint();
  if (auto* f = dynamic_cast<TForm*>(this)) f->RaiseOverlays();
  c->Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(c)) w->Invalidate();
  // LParam 1 reports an insertion. RemoveControl sends 0.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 1);
  Realign();
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  // Removing a control that is not a child does nothing.
  if (it == controls_.end()) return;
  if (dynamic_cast<TWinControl*>(c))
    InvalidateRectDeep(c->BoundsRect());
  else
    c->Invalidate();
  // The form drops focus or capture held by the child while it is still attached to this window.
  if (TForm* f = ParentForm()) f->ControlDestroying(c);  // focus, capture
  controls_.erase(it);
  tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), c), tab_list_.end());
  c->parent_ = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 0);
  Realign();
}

bool TWinControl::ContainsControl(TControl* c) const {
  for (; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls) const {
  // p is in this window's client coordinates. The children are tried from the top of the z-order
  // down, so the first hit is the topmost, and the hit test gets coordinates local to the child.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->visible_ || (!allowDisabled && !c->enabled_)) continue;
    if (!PtInRect(c->BoundsRect(), p)) continue;
    const TPoint local{p.X - c->left_, p.Y - c->top_};
    if (c->Perform(CM_HITTEST, 0, MakeMousePos(local.X, local.Y)) != 0) return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& m) {
  // Stops at the first child that sets a nonzero Result, so at most one child consumes the
  // message.
  for (size_t i = 0; i < controls_.size(); ++i) {
    controls_[i]->WndProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::SetTabStop(bool v) {
  if (v == tab_stop_) return;
  tab_stop_ = v;
  Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
  // -1 without a parent, otherwise the position in the parent's tab list.
  if (!parent_) return -1;
  auto& l = parent_->tab_list_;
  return static_cast<int>(std::find(l.begin(), l.end(), this) - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) return;
  auto& l = parent_->tab_list_;
  l.erase(std::find(l.begin(), l.end(), this));
  // Clamped after the removal: with three siblings, asking for 10 places the control last, at
  // index 2.
  v = std::clamp(v, 0, static_cast<int>(l.size()));
  l.insert(l.begin() + v, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  // Depth first: each windowed child is followed immediately by its own descendants.
  for (TWinControl* c : tab_list_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

bool TWinControl::CanFocus() const {
  // Every ancestor must be visible and enabled, and the chain must end at a form.
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return ParentForm() != nullptr;
}

bool TWinControl::Focused() const {
  TForm* f = ParentForm();
  return f && f->ActiveControl() == this;
}

bool TWinControl::HasFocusedChild() const {
  TForm* f = ParentForm();
  // True only for a focused descendant, not for this window itself.
  return f && f->ActiveControl() && f->ActiveControl() != this && ContainsControl(f->ActiveControl());
}

void TWinControl::SetFocus() {
  // Outside a form this does nothing. On a form, an unfocusable control throws rather than being
  // ignored.
  if (TForm* f = ParentForm()) {
    if (!CanFocus()) throw EOWException("Cannot focus a disabled or invisible window");
    f->SetFocusedControl(this);
  }
}

void TWinControl::AlignControls(TControl*, TRect& r) {
  auto place = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->align_ == a && c->visible_) list.push_back(c);
    // Controls are sorted by their current position, so the visual stacking survives a realign.
    // stable_sort keeps list order for ties.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->top_ < y->top_;
        case alBottom: return x->top_ + x->height_ > y->top_ + y->height_;
        case alLeft: return x->left_ < y->left_;
        case alRight: return x->left_ + x->width_ > y->left_ + y->width_;
        default: return false;
      }
    });
    // Each control takes a slice from the edge of the remaining rectangle r. In a 200 by 100
    // client, a top control of height 20 gets (0,0,200,20), and a client control then gets
    // (0,20,200,100).
    for (TControl* c : list) {
      switch (a) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->height_);
          r.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_);
          r.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->width_, r.Height());
          r.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(r.Right - c->width_, r.Top, c->width_, r.Height());
          r.Right -= c->width_;
          break;
        case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  };
  // Top and bottom are placed before left and right, so side controls span only the height left
  // between them. alClient fills whatever remains.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::Realign() {
  // Child SetBounds calls RequestAlign and so re-enters Realign. The counter turns those nested
  // calls into no-ops, and alignment waits until loading ends.
  if (align_disabled_ > 0 || IsLoadingInChain()) return;
  ++align_disabled_;
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(nullptr, r);
  --align_disabled_;
}

void TWinControl::AnchorChildren() {
  struct AlignHold {
    int& n;
    explicit AlignHold(int& count) : n(count) { ++n; }
    ~AlignHold() { --n; }
    AlignHold(const AlignHold&) = delete;
    AlignHold& operator=(const AlignHold&) = delete;
  } hold(align_disabled_);
  const std::vector<TControl*> children = controls_;  // a handler may add or remove some
  for (TControl* c : children) {
    // Skips children removed by an earlier handler, and aligned children, which AlignControls
    // places instead.
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end() || c->align_ != alNone) continue;
    const TPoint was = c->anchor_parent_size_;
    if (was == TPoint{}) {  // placed before this window had a size: nothing to keep
      c->KeepAnchorBase();
      continue;
    }
    // From the remembered bounds, not the present ones: the halves of odd
    // changes would otherwise add up.
    const TRect b = c->anchor_base_;
    // For example, with a base left of 10 and width 50, and a parent grown from 200 to 260: left
    // and right anchors give a width of 110, a right anchor alone gives a left of 70, and neither
    // gives a left of 40.
    const int dw = width_ - was.X, dh = height_ - was.Y;
    int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
    const TAnchors a = c->anchors_;
    if ((a & akLeft) && (a & akRight))
      w = b.Width() + dw;
    else if (a & akRight)
      l = b.Left + dw;
    else if (!(a & akLeft))
      l = b.Left + dw / 2;
    if ((a & akTop) && (a & akBottom))
      h = b.Height() + dh;
    else if (a & akBottom)
      t = b.Top + dh;
    else if (!(a & akTop))
      t = b.Top + dh / 2;
    TFlagHold moving(c->anchor_move_);
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::Invalidate() {
  // Covers the client area. The frame is tracked only by the nc_dirty_ flag.
  InvalidateRect(ClientRect());
  if (nc_ != TRect{}) nc_dirty_ = true;  // widths, not a rectangle
}

void TWinControl::InvalidateRect(const TRect& r) {
  // A single union rectangle: two small invalid spots far apart repaint everything between them.
  const TRect part = IntersectRect(r, ClientRect());
  if (IsRectEmpty(part)) return;
  update_ = UnionRect(update_, part);
}

void TWinControl::InvalidateRectDeep(const TRect& r) {
  // r is in this window's client coordinates. For each overlapping windowed child it is shifted by
  // the child's position plus its frame inset, into that child's client coordinates.
  InvalidateRect(r);
  for (TControl* c : controls_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->Visible() || IsRectEmpty(IntersectRect(r, w->BoundsRect()))) continue;
    if (w->nc_ != TRect{}) w->nc_dirty_ = true;
    const TPoint o{w->Left() + w->nc_.Left, w->Top() + w->nc_.Top};
    w->InvalidateRectDeep(OffsetRect(r, -o.X, -o.Y));
  }
}

void TWinControl::SetCtl3D(bool v) {
  // Any explicit assignment stops Ctl3D following the parent, even when the value is unchanged.
  parent_ctl3d_ = false;
  if (v == ctl3d_) return;
  ctl3d_ = v;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool v) {
  if (v == parent_ctl3d_) return;
  parent_ctl3d_ = v;
  ParentCtl3DChanged();
}

void TWinControl::ParentCtl3DChanged() {
  // Copies the parent's Ctl3D only while inheriting it and only when the two differ.
  if (!parent_ctl3d_ || !parent_ || ctl3d_ == parent_->ctl3d_) return;
  ctl3d_ = parent_->ctl3d_;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetBevelEdges(TBevelEdges v) {
  bevel_.edges = v & (beLeft | beTop | beRight | beBottom);
  BevelChanged();
}
void TWinControl::SetBevelInner(TBevelCut v) {
  bevel_.inner = v;
  BevelChanged();
}
void TWinControl::SetBevelOuter(TBevelCut v) {
  bevel_.outer = v;
  BevelChanged();
}
void TWinControl::SetBevelKind(TBevelKind v) {
  bevel_.kind = v;
  BevelChanged();
}
void TWinControl::SetBevelWidth(int v) {
  bevel_.width = std::max(v, 1);
  BevelChanged();
}

void TWinControl::BevelChanged() {
  FrameChanged();
  if (parent_) parent_->InvalidateRectDeep(BoundsRect());  // a narrower frame uncovers the old one
}

TRect TWinControl::EdgeRect() const {
  // The right and bottom edges are clamped so bevels wider than the control give an empty
  // rectangle rather than an inverted one.
  const TRect in = BevelInsets(bevel_);
  return Rect(in.Left, in.Top, std::max(Width() - in.Right, in.Left), std::max(Height() - in.Bottom, in.Top));
}

void TWinControl::CalcFrame() {
  TRect r = EdgeRect();
  // WM_NCCALCSIZE lets a subclass shrink the rectangle for its own frame. The insets are what it
  // removed, never negative, and layout reruns only when they change.
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  const TRect insets{std::max(r.Left, 0), std::max(r.Top, 0), std::max(Width() - r.Right, 0),
                     std::max(Height() - r.Bottom, 0)};
  if (insets == nc_) return;
  nc_ = insets;
  Realign();
}

void TWinControl::FrameChanged() {
  CalcFrame();
  Invalidate();
  nc_dirty_ = true;
}

bool TWinControl::ClientEdgeMessage(TMessage& m, TBorderStyle style) {
  // A helper a subclass calls from its WndProc for a sunken client edge. It returns true when it
  // consumed the message.
  if (m.Msg == WM_NCCALCSIZE) {
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    const int e = ClientEdgeWidth(style, Ctl3D());
    *r = InflateRect(*r, -e, -e);
    return true;
  }
  if (m.Msg == WM_NCPAINT) {
    if (auto* dc = reinterpret_cast<TCanvas*>(m.WParam)) DrawClientEdge(*dc, EdgeRect(), style, Ctl3D());
    return true;
  }
  return false;
}

void TWinControl::DefaultHandler(TMessage&) {}

bool TWinControl::DialogKey(uint16_t key, TShiftState s) {
  const LRESULT code = Perform(WM_GETDLGCODE);
  // Only Tab, Enter and Escape can become dialog keys. Tab stays with a control that wants tabs,
  // and also when Ctrl or Alt is held.
  if (key == VK_TAB) {
    if ((s & (ssCtrl | ssAlt)) || (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) return false;
  } else if (key == VK_RETURN || key == VK_ESCAPE) {
    if (code & DLGC_WANTALLKEYS) return false;
  } else {
    return false;
  }
  TForm* f = ParentForm();
  // True when the form handled the key, in which case WndProc stops before KeyDown's default
  // handling.
  return f && f->Perform(CM_DIALOGKEY, key, s) != 0;
}

void TWinControl::PaintWindow(TCanvas&) {}

void TWinControl::PaintControls(TCanvas& dc) {
  const TRect clip = dc.ClipRect();
  // Windowed children paint themselves. Here each visible plain child gets the viewport moved to
  // its origin and clipping to its size, in z-order.
  for (TControl* c : controls_) {
    if (dynamic_cast<TWinControl*>(c) || !c->visible_) continue;
    if (IsRectEmpty(IntersectRect(c->BoundsRect(), clip))) continue;
    const int saved = dc.SaveDC();
    const TPoint vp = dc.ViewportOrg();
    dc.SetViewportOrg(vp.X + c->left_, vp.Y + c->top_);
    dc.IntersectClipRect(0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&dc));
    dc.RestoreDC(saved);
  }
}

void TWinControl::PaintHandler(TCanvas& dc) {
  PaintWindow(dc);
  PaintControls(dc);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::KeyDown(uint16_t& key, TShiftState s) {
  if (OnKeyDown) OnKeyDown(this, key, s);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState s) {
  if (OnKeyUp) OnKeyUp(this, key, s);
}
void TWinControl::KeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      if (auto* dc = reinterpret_cast<TCanvas*>(m.WParam)) PaintHandler(*dc);
      return;
    case WM_ERASEBKGND:
      if (auto* dc = reinterpret_cast<TCanvas*>(m.WParam); dc && Color() != clNone) {
        dc->Brush().SetColor(Color());
        dc->Brush().SetStyle(TBrushStyle::bsSolid);
        dc->FillRect(ClientRect());
      }
      // Reported as erased even when clNone skips the fill, so the area keeps whatever was drawn
      // under it.
      m.Result = 1;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Here LParam carries the shift state, not the usual key data. KeyDown may set key to 0 to
      // swallow it, or replace it.
      uint16_t key = static_cast<uint16_t>(m.WParam);
      const TShiftState s = static_cast<TShiftState>(m.LParam);
      KeyDown(key, s);
      if (key == 0 || DialogKey(key, s)) return;
      if (key == VK_F10 && (s & ssShift)) {  // the menu key's other form
        Perform(WM_CONTEXTMENU, 0, MakeMousePos(-1, -1));
        return;
      }
      m.WParam = key;
      DefaultHandler(m);
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      KeyUp(key, static_cast<TShiftState>(m.LParam));
      if (key == 0) return;
      if (key == VK_APPS) {  // the menu key asks on its release
        Perform(WM_CONTEXTMENU, 0, MakeMousePos(-1, -1));
        return;
      }
      m.WParam = key;
      DefaultHandler(m);
      return;
    }
    case WM_CHAR: {
      char32_t ch = static_cast<char32_t>(m.WParam);
      KeyPress(ch);
      if (ch == 0) return;
      m.WParam = ch;
      DefaultHandler(m);
      return;
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: DefaultHandler(m); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case CM_FOCUSCHANGED:
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY: Broadcast(m); return;
    case CM_COLORCHANGED:
      TControl::WndProc(m);
      for (TControl* c : controls_) c->Perform(CM_PARENTCOLORCHANGED);
      return;
    case CM_FONTCHANGED:
      TControl::WndProc(m);
      for (TControl* c : controls_) c->Perform(CM_PARENTFONTCHANGED);
      return;
    case CM_SHOWHINTCHANGED:
      for (TControl* c : controls_) c->Perform(CM_PARENTSHOWHINTCHANGED);
      return;
    case CM_BIDIMODECHANGED:
      TControl::WndProc(m);
      for (TControl* c : controls_) c->Perform(CM_PARENTBIDIMODECHANGED);
      return;
    case CM_CTL3DCHANGED:
      FrameChanged();
      for (TControl* c : controls_) c->Perform(CM_PARENTCTL3DCHANGED);
      return;
    case CM_PARENTCTL3DCHANGED: ParentCtl3DChanged(); return;
    case CM_ENABLEDCHANGED:
      // Disabling a window that contains the focused control takes focus off the form. The message
      // then reaches TControl, which invalidates.
      if (!Enabled())
        if (TForm* f = ParentForm(); f && f->ActiveControl() && ContainsControl(f->ActiveControl()))
          f->SetFocusedControl(nullptr);
      break;
    default: break;
  }
  TControl::WndProc(m);
}

// ---- canvases of controls --------------------------------------------------

void AttachControlCanvas(TCanvas& canvas, TControl& control, TCanvas* dc) {
  // During painting the canvas copies the caller's device context, with its viewport and clipping.
  if (dc && dc->Surface()) {
    canvas.AttachLike(*dc);
    return;
  }
  TForm* f = control.ParentForm();
  if (!f || !f->Surface()) {
    canvas.Detach();
    return;
  }
  // Outside painting: straight onto the form's surface, within the visible
  // part of the client area; kept as it is (saved states, viewport) while
  // the control stays put and no overlay covers it.
  const TRect vis = VisibleFormRect(control, control.ClientFormRect());
  const TPoint origin = control.ClientToForm({0, 0});
  f->SurfaceTouched(vis);
  const bool covered = f->CoveredAbove(control, vis);
  if (!covered && canvas.Surface() == f->Surface() && canvas.Origin() == origin && canvas.BaseClip() == vis) return;
  canvas.Attach(f->Surface(), origin, vis);
  // Overlays and other controls above this one are excluded from the clip, so drawing outside
  // painting cannot overwrite them.
  if (covered) f->ClipAbove(canvas, control);
}

void PaintParentBackground(TControl& control, TCanvas& dc) {
  TWinControl* p = control.Parent();
  if (!p) return;
  // The viewport moves back by the offset between the two client origins. With this control at
  // (50,30) and the parent at (40,20) in form coordinates, it shifts by (-10,-10).
  const TPoint mine = control.ClientToForm({0, 0}), its = p->ClientToForm({0, 0});
  const int saved = dc.SaveDC();
  const TPoint vp = dc.ViewportOrg();
  dc.SetViewportOrg(vp.X - (mine.X - its.X), vp.Y - (mine.Y - its.Y));
  dc.IntersectClipRect(p->ClientRect());
  p->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
  // The parent's erase and paint run on this control's canvas, clipped to the parent's client
  // area, so the parent's background shows through.
  p->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&dc));
  dc.RestoreDC(saved);
}

TRect VisibleFormRect(const TControl& control, TRect r) {
  // Intersects with the client rectangle of each ancestor in turn. The result may be empty for a
  // control scrolled or placed out of sight.
  for (TControl* p = control.Parent(); p; p = p->Parent()) r = IntersectRect(r, p->ClientFormRect());
  return r;
}

TWindowCanvas::TWindowCanvas(TWinControl& control) {
  TForm* f = control.ParentForm();
  if (!f || !f->Surface()) return;
  // Covers the whole control including the frame, unlike the client canvas, and is clipped against
  // what lies above it.
  const TRect vis = VisibleFormRect(control, control.FormRect());
  f->SurfaceTouched(vis);
  Attach(f->Surface(), control.FormRect().TopLeft(), vis);
  f->ClipAbove(*this, control);
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TCanvas& TGraphicControl::Canvas() {
  // Outside painting the canvas is reattached to the form surface on each call. During Paint it
  // stays on the painting context.
  if (!painting_) AttachControlCanvas(canvas_, *this, nullptr);
  return canvas_;
}

void TGraphicControl::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
    if (!dc) return;
    // The flag makes Canvas() inside Paint keep the painting context. On an exception the flag and
    // canvas are reset before rethrowing.
    painting_ = true;
    AttachControlCanvas(canvas_, *this, dc);
    try {
      Paint();
    } catch (...) {
      painting_ = false;
      canvas_.Detach();
      throw;
    }
    painting_ = false;
    canvas_.Detach();
    return;
  }
  TControl::WndProc(m);
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCanvas& TCustomControl::Canvas() {
  if (!painting_) AttachControlCanvas(canvas_, *this, nullptr);
  return canvas_;
}

void TCustomControl::PaintWindow(TCanvas& dc) {
  DrawOn(dc, [this] { Paint(); });
}

void TCustomControl::DrawOn(TCanvas& dc, const std::function<void()>& draw) {
  // Saving the previous flag allows nested DrawOn calls: the inner call restores painting_ to true
  // rather than clearing it.
  const bool nested = painting_;
  painting_ = true;
  AttachControlCanvas(canvas_, *this, &dc);
  try {
    draw();
  } catch (...) {
    painting_ = nested;
    canvas_.Detach();
    throw;
  }
  painting_ = nested;
  canvas_.Detach();
}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

}  // namespace tavrel
