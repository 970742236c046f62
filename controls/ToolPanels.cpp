/*
 * Implements the tool panel: a captioned panel with close and lock buttons, collapsible sections
 * of items, and a place on a tab bar reached through tab_. The class info built below lists the
 * properties and events that form data stores. Each setter that changes what the bar shows
 * (caption, picture, open width, hidden, locked) reports to tab_ when there is one. Mouse handling
 * splits the work: MouseDown marks the press, MouseMove can start a dock drag from the caption,
 * and MouseUp decides between close, lock, caption button and item click. WndProc adds edge
 * sizing, pauses the bar's away count during a move, shows hints and drops removed children from
 * the sections.
 */
#include "controls/ToolPanels.h"

#include <algorithm>

#include "platform/ui/forms.h"
#include "platform/ui/resources.h"

namespace tavrel {

namespace {

// Names in the order of the TTPBackGroundPosition values, so BackGroundPosition is stored by name.
const EnumInfo kBackGroundPositionInfo{"TTPBackGroundPosition",
                                       {"bpTopLeft", "bpTopRight", "bpBottomLeft", "bpBottomRight", "bpTiled",
                                        "bpStretched", "bpCenter"}};

// Packs one version part into each byte, most significant first, for ToolPanelVersionText.
constexpr uint32_t kVersion = 0x01050200;

}  // namespace

// Built once, on the first call. Each defaultValue, enumType or typeName applies to the prop just
// before it; the Color default matches the colour the constructor sets.
const ClassInfo& TAdvToolPanel::Class() {
  using P = TAdvToolPanel;
  static const ClassInfo ci =
      ClassBuilder<P>("TAdvToolPanel", TCustomPanel::Class())
          .prop("AllowDocking", &P::AllowDocking, &P::SetAllowDocking)
          .defaultValue(true)
          .prop("AutoLock", &P::AutoLock, &P::SetAutoLock)
          .defaultValue(false)
          .prop("Background", &P::BackgroundData)
          .prop("BackgroundTransparent", &P::BackgroundTransparent, &P::SetBackgroundTransparent)
          .prop("BackGroundPosition", &P::BackGroundPosition, &P::SetBackGroundPosition)
          .enumType(kBackGroundPositionInfo)
          .prop("Button3D", &P::Button3D, &P::SetButton3D)
          .defaultValue(true)
          .prop("HoverButtonColor", &P::HoverButtonColor, &P::SetHoverButtonColor)
          .typeName("TColor")
          .prop("HoverButtonColorTo", &P::HoverButtonColorTo, &P::SetHoverButtonColorTo)
          .typeName("TColor")
          .prop("DownButtonColor", &P::DownButtonColor, &P::SetDownButtonColor)
          .typeName("TColor")
          .prop("DownButtonColorTo", &P::DownButtonColorTo, &P::SetDownButtonColorTo)
          .typeName("TColor")
          .prop("CaptionButton", &P::CaptionButton, &P::SetCaptionButton)
          .prop("Color", &P::Color, &P::SetColor)
          .typeName("TColor")
          .defaultValue(int64_t{RGB(214, 231, 255)})
          .prop("ColorTo", &P::ColorTo, &P::SetColorTo)
          .typeName("TColor")
          .prop("GradientDirection", &P::GradientDirection, &P::SetGradientDirection)
          .enumType(GradientDirectionInfo())
          .defaultValue(int64_t{gdHorizontal})
          .prop("DockDots", &P::DockDots, &P::SetDockDots)
          .prop("CanSize", &P::CanSize, &P::SetCanSize)
          .defaultValue(true)
          .prop("CaptionGradientDirection", &P::CaptionGradientDirection, &P::SetCaptionGradientDirection)
          .enumType(GradientDirectionInfo())
          .prop("ImageIndex", &P::ImageIndex, &P::SetImageIndex)
          .defaultValue(int64_t{-1})
          .prop("FocusCaptionColor", &P::FocusCaptionColor, &P::SetFocusCaptionColor)
          .typeName("TColor")
          .prop("FocusCaptionColorTo", &P::FocusCaptionColorTo, &P::SetFocusCaptionColorTo)
          .typeName("TColor")
          .prop("FocusCaptionFontColor", &P::FocusCaptionFontColor, &P::SetFocusCaptionFontColor)
          .typeName("TColor")
          .prop("NoFocusCaptionColor", &P::NoFocusCaptionColor, &P::SetNoFocusCaptionColor)
          .typeName("TColor")
          .prop("NoFocusCaptionColorTo", &P::NoFocusCaptionColorTo, &P::SetNoFocusCaptionColorTo)
          .typeName("TColor")
          .prop("NoFocusCaptionFontColor", &P::NoFocusCaptionFontColor, &P::SetNoFocusCaptionFontColor)
          .typeName("TColor")
          .prop("OpenWidth", &P::OpenWidth, &P::SetOpenWidth)
          .defaultValue(int64_t{150})
          .prop("CloseHint", &P::CloseHint, &P::SetCloseHint)
          .prop("LockHint", &P::LockHint, &P::SetLockHint)
          .prop("UnlockHint", &P::UnlockHint, &P::SetUnlockHint)
          .prop("Sections", &P::Sections)
          .prop("SectionLayout", &P::SectionLayout)
          .prop("SectionImages", &P::SectionImages, &P::SetSectionImages)
          .prop("ShowCaption", &P::ShowCaption, &P::SetShowCaption)
          .defaultValue(true)
          .prop("ShowCaptionBorder", &P::ShowCaptionBorder, &P::SetShowCaptionBorder)
          .defaultValue(true)
          .prop("ShowClose", &P::ShowClose, &P::SetShowClose)
          .defaultValue(true)
          .prop("ShowLock", &P::ShowLock, &P::SetShowLock)
          .defaultValue(true)
          .prop("Style", &P::Style, &P::SetStyle)
          .enumType(ToolPanelStyleInfo())
          .defaultValue(int64_t{esOffice2003Blue})
          .prop("Version", &P::Version, &P::SetVersion)
          .event("OnCaptionBtnClick", &P::OnCaptionBtnClick)
          .event("OnItemClick", &P::OnItemClick)
          .event("OnNodeExpand", &P::OnNodeExpand)
          .event("OnNodeCollapse", &P::OnNodeCollapse)
          .event("OnLock", &P::OnLock)
          .event("OnUnlock", &P::OnUnlock)
          .publish(kPanelPublished)
          .publish({"PopupMenu", "ParentShowHint", "OnCanResize", "OnContextPopup", "OnDockDrop", "OnDockOver",
                    "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter", "OnExit", "OnGetSiteInfo",
                    "OnMouseEnter", "OnMouseLeave", "OnStartDock", "OnStartDrag", "OnUnDock"})
          .implements(IID_IStyleSetter)
          .build();
  return ci;
}

// Each glyph property is bound through Data to the member that holds that picture.
const ClassInfo& TToolPanelGlyphs::Class() {
  using G = TToolPanelGlyphs;
  static const ClassInfo ci = ClassBuilder<G>("TToolPanelGlyphs", TPersistent::Class())
                                  .prop("CloseGlyphNormal", &G::Data<&G::close_normal_>)
                                  .prop("CloseGlyphDown", &G::Data<&G::close_down_>)
                                  .prop("CloseGlyphHot", &G::Data<&G::close_hot_>)
                                  .prop("LockGlyphNormal", &G::Data<&G::lock_normal_>)
                                  .prop("LockGlyphDown", &G::Data<&G::lock_down_>)
                                  .prop("LockGlyphHot", &G::Data<&G::lock_hot_>)
                                  .prop("UnLockGlyphNormal", &G::Data<&G::unlock_normal_>)
                                  .prop("UnLockGlyphDown", &G::Data<&G::unlock_down_>)
                                  .prop("UnLockGlyphHot", &G::Data<&G::unlock_hot_>)
                                  .build();
  return ci;
}

// The caption and button colours are copied from the blue preset here because SetStyle returns
// before setting any colour when a preset lookup fails; these copies are then what remains.
TAdvToolPanel::TAdvToolPanel(TComponent* owner) : TCustomPanel(owner) {
  close_glyph_ = LoadBitmap(HInstance(), "KIV_CLOSEBTN");
  locked_glyph_ = LoadBitmap(HInstance(), "KIV_LOCKPIN");
  unlocked_glyph_ = LoadBitmap(HInstance(), "KIV_UNLOCKPIN");
  SetTabStop(true);
  const TToolPanelColors& blue = *ToolPanelPreset(esOffice2003Blue);
  focus_caption_color_ = blue.FocusCaptionColor;
  focus_caption_color_to_ = blue.FocusCaptionColorTo;
  focus_caption_font_color_ = blue.FocusCaptionFontColor;
  nofocus_caption_color_ = blue.NoFocusCaptionColor;
  nofocus_caption_color_to_ = blue.NoFocusCaptionColorTo;
  nofocus_caption_font_color_ = blue.NoFocusCaptionFontColor;
  hover_button_color_ = blue.HoverButtonColor;
  hover_button_color_to_ = blue.HoverButtonColorTo;
  down_button_color_ = blue.DownButtonColor;
  down_button_color_to_ = blue.DownButtonColorTo;
  // Lets the platform's dock drag move the panel, which DoStartDock and DoEndDock then follow.
  SetDragKind(dkDock);
  // The sections and their layout must exist before the SetStyle call below, which dereferences
  // section_layout_.
  sections_ = std::make_unique<TAdvToolPanelSections>(this);
  section_layout_ = std::make_unique<TSectionLayout>();
  section_layout_->OnChange = TNotifyEvent([this](TObject*) { SectionLayoutChanged(); });
  SetColor(RGB(214, 231, 255));
  // Set directly; SetStyle replaces it through SetColorTo when its presets are found.
  color_to_ = RGB(82, 123, 198);
  SetBounds(0, 0, 180, 300);
  // The preset turns Button3D and ShowCaptionBorder off again.
  SetStyle(esOffice2003Blue);
}

std::string TAdvToolPanel::Version() const { return ToolPanelVersionText(); }

std::string ToolPanelVersionText() {
  return std::to_string(kVersion >> 24) + "." + std::to_string((kVersion >> 16) & 0xFF) + "." +
         std::to_string((kVersion >> 8) & 0xFF) + "." + std::to_string(kVersion & 0xFF);
}

// The preset is recorded even when a lookup fails, but then no colour or layout value changes.
void TAdvToolPanel::SetStyle(TToolPanelStyle v) {
  style_preset_ = v;
  const TToolPanelColors* p = ToolPanelPreset(v);
  const TSectionLayoutColors* s = SectionLayoutPreset(v);
  if (!p || !s) return;
  SetColor(p->Color);
  SetColorTo(p->ColorTo);
  SetFocusCaptionColor(p->FocusCaptionColor);
  SetFocusCaptionColorTo(p->FocusCaptionColorTo);
  SetFocusCaptionFontColor(p->FocusCaptionFontColor);
  SetNoFocusCaptionColor(p->NoFocusCaptionColor);
  SetNoFocusCaptionColorTo(p->NoFocusCaptionColorTo);
  SetNoFocusCaptionFontColor(p->NoFocusCaptionFontColor);
  SetHoverButtonColor(p->HoverButtonColor);
  SetHoverButtonColorTo(p->HoverButtonColorTo);
  SetDownButtonColor(p->DownButtonColor);
  SetDownButtonColorTo(p->DownButtonColorTo);
  TSectionLayout& l = *section_layout_;
  l.SetCaptionColor(s->CaptionColor);
  l.SetCaptionColorTo(s->CaptionColorTo);
  l.SetCaptionGradientDir(s->CaptionGradientDir);
  l.SetCaptionFontColor(s->CaptionFontColor);
  l.SetBackGroundColor(s->BackGroundColor);
  l.SetBackGroundColorTo(s->BackGroundColorTo);
  l.SetBorderColor(s->BorderColor);
  l.SetItemFontColor(s->ItemFontColor);
  // What every preset sets alike.
  SetGradientDirection(gdVertical);
  SetCaptionGradientDirection(gdVertical);
  l.SetBackGroundGradientDir(gdVertical);
  // Hovered items keep the item font colour, so the underline set next is the only visible hover
  // change.
  l.SetItemHoverTextColor(l.ItemFontColor());
  l.SetItemHoverUnderline(true);
  l.SetBorderWidth(1);
  SetShowCaptionBorder(false);
  SetButton3D(false);
}

// ---- properties -------------------------------------------------------------

void TAdvToolPanel::SetBackground(const TPicture& v) {
  // The picture is copied into background_, so the caller keeps its own.
  background_.Assign(v);
  Invalidate();
}

void TAdvToolPanel::SetBackgroundTransparent(bool v) { Store(background_transparent_, v); }

void TAdvToolPanel::SetBackGroundPosition(TTPBackGroundPosition v) {
  background_position_ = v;
  Invalidate();
}

// Example: a width of 180 becomes 181 and then 180 again, and each change makes the children align
// again.
void TAdvToolPanel::RunLayoutAgain() {
  // One pixel wider and back: the children are laid out again even when
  // nothing else changed.
  const int w = Width();
  SetWidth(w + 1);
  SetWidth(w);
}

// The parent repaints because the bar draws the caption on a tab; UpdatePanel lets the bar refresh
// its copy of the caption.
void TAdvToolPanel::SetText(const std::string& v) {
  TCustomPanel::SetText(v);
  if (Parent()) Parent()->Invalidate();
  RunLayoutAgain();
  if (tab_) tab_->UpdatePanel(this);
}

// Same steps as SetText, so the tab's picture and its length follow the new index.
void TAdvToolPanel::SetImageIndex(int v) {
  image_index_ = v;
  if (Parent()) Parent()->Invalidate();
  RunLayoutAgain();
  if (tab_) tab_->UpdatePanel(this);
}

// Only the bar's copy is updated; no layout runs, since the width is used the next time the panel
// slides out.
void TAdvToolPanel::SetOpenWidth(int v) {
  open_width_ = v;
  if (tab_) tab_->UpdatePanel(this);
}

// Free notification is moved to the new list so Notification can clear the pointer if the list is
// destroyed.
void TAdvToolPanel::SetSectionImages(TImageList* v) {
  if (v == section_images_) return;
  if (section_images_) section_images_->RemoveFreeNotification(this);
  section_images_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TAdvToolPanel::Notification(TComponent* c, TOperation op) {
  TCustomPanel::Notification(c, op);
  if (op == TOperation::opRemove && c == section_images_) section_images_ = nullptr;
}

// The bar is told even when the value is unchanged, so it always rebuilds its tabs.
void TAdvToolPanel::SetHidden(bool v) {
  hidden_ = v;
  if (tab_) tab_->PanelHiddenChanged(this);
}

// A panel that is not shown is slid out before locked_ changes, so RollOut still sees an unlocked
// panel; ApplyLockState then pins it beside the bar.
void TAdvToolPanel::SetLocked(bool v) {
  if (tab_ && v && !Visible()) tab_->RollOut(this);
  locked_ = v;
  InvalidateRect(ButtonArea());
  if (tab_) tab_->ApplyLockState(this);
}

void TAdvToolPanel::SetDocking(bool v) {
  docking_ = v;
  if (tab_) tab_->RepaintTabs();
}

// AlignControls reserves the caption only when not floating, so a change realigns the children.
void TAdvToolPanel::SetFloating(bool v) {
  if (v == floating_) return;
  floating_ = v;
  Realign();
  Invalidate();
}

// The rectangle loses 2 pixels at the bottom so a popup opens just under the caption. A popup menu
// is shown instead of the event whenever one is set.
void TAdvToolPanel::CaptionButtonClick(TRect r) {
  r.Bottom -= 2;
  if (TPopupMenu* menu = PopupMenu()) {
    const TPoint p = ClientToScreen({r.Left, r.Bottom});
    menu->SetPopupComponent(this);
    menu->Popup(p.X, p.Y);
  } else if (OnCaptionBtnClick) {
    OnCaptionBtnClick(this, r);
  }
}

// Setting each Autosize to its own value makes every section measure itself again with the new
// layout.
void TAdvToolPanel::SectionLayoutChanged() {
  for (int i = 0; i < sections_->Count(); ++i) {
    TAdvToolPanelSection* s = sections_->Items(i);
    s->SetAutosize(s->Autosize());
  }
  Invalidate();
}

void TAdvToolPanel::Loaded() {
  TCustomPanel::Loaded();
  // Autosize values read from the form data are measured now.
  SectionLayoutChanged();
}

// ---- layout -----------------------------------------------------------------

void TAdvToolPanel::AlignControls(TControl* changed, TRect& r) {
  // r is already inside the border and the bevels (AdjustClientRect).
  if (show_caption_ && !floating_) r.Top = std::max(r.Top, ToolPanelCaptionHeight);
  TCustomPanel::AlignControls(changed, r);
}

// Resizing counts as activity, so a panel that has slid out does not slide back while it is being
// sized.
void TAdvToolPanel::Resize() {
  if (tab_) tab_->RestartAwayCount();
  TCustomPanel::Resize();
}

// ---- focus and mouse --------------------------------------------------------

void TAdvToolPanel::DoEnter() {
  // active_ records focus for painting; DoExit and ClearFocusLook clear it again.
  active_ = true;
  Invalidate();
  TCustomPanel::DoEnter();
}

void TAdvToolPanel::ClearFocusLook() {
  active_ = false;
  Invalidate();
}

void TAdvToolPanel::DoExit() {
  active_ = false;
  Invalidate();
  TCustomPanel::DoExit();
}

// 21 pixels tall: the whole caption when it acts as a button, or else only the 42 pixels at the
// right that hold the close and lock buttons.
TRect TAdvToolPanel::ButtonArea() const {
  const int w = ClientWidth();
  return caption_button_ ? Rect(0, 0, w, 21) : Rect(w - 42, 0, w, 21);
}

TRect TAdvToolPanel::CloseRect() const {
  const int w = ClientWidth();
  return Rect(w - 20, 2, w - 5, 18);
}

TRect TAdvToolPanel::LockRect() const {
  const int w = ClientWidth();
  // With the close button hidden, the lock button takes its place.
  return show_close_ ? Rect(w - 40, 2, w - 21, 18) : CloseRect();
}

TPoint TAdvToolPanel::CursorInClient() const { return ScreenToClient(GetCursorPos()); }

// A click toggles at most one section, the first whose node rectangle holds the point. mouse_down_
// is what MouseUp later checks before acting.
void TAdvToolPanel::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TCustomPanel::MouseDown(b, s, x, y);
  // Below a shown caption bar only; without one the first box sits near the top.
  if (y >= ToolPanelCaptionHeight || floating_ || !show_caption_) {
    for (int i = 0; i < sections_->Count(); ++i)
      if (PtInRect(SectionNodeRect(i), {x, y})) {
        TAdvToolPanelSection* sec = sections_->Items(i);
        sec->SetExpanded(!sec->Expanded());
        break;
      }
  }
  mouse_down_ = true;
  if (CanFocus()) SetFocus();
  if (PtInRect(ButtonArea(), {x, y})) InvalidateRect(ButtonArea());
}

void TAdvToolPanel::MouseMove(TShiftState s, int x, int y) {
  TCustomPanel::MouseMove(s, x, y);
  if (tab_ && Screen()) {
    // The drag zone is the 8-pixel dot strip when DockDots is on, and otherwise the whole caption
    // except the 40 pixels of buttons.
    const bool dragZone = dock_dots_ ? x < 8 : x < ClientWidth() - 40;
    // Only a locked panel on a bar with AutoDock, allowing docking, starts a drag, and only while
    // the button is held. The cursor is restored only if it is the sizing cursor.
    if (locked_ && tab_->AutoDock() && allow_docking_ && y < ToolPanelCaptionHeight && !floating_ && dragZone) {
      Screen()->SetCursor(crSizeAll);
      if (mouse_down_) tab_->BeginDockDrag(this);
    } else if (Screen()->Cursor() == crSizeAll) {
      Screen()->SetCursor(Cursor());
    }
  }
  if (PtInRect(ButtonArea(), {x, y})) InvalidateRect(ButtonArea());
  TrackItemHover(x, y);
}

void TAdvToolPanel::ClearMouseDown() {
  mouse_down_ = false;
  InvalidateRect(ButtonArea());
}

void TAdvToolPanel::ItemClick() {
  if (OnItemClick && hover_section_ >= 0 && hover_item_ >= 0) OnItemClick(this, hover_section_, hover_item_);
}

// A dock drag still open is ended here. Without a bar, only the item click runs.
void TAdvToolPanel::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TCustomPanel::MouseUp(b, s, x, y);
  if (dock_dragging_ && tab_) {
    tab_->CancelDockDrag(this);
    dock_dragging_ = false;
    docking_ = false;
  }
  if (Screen() && Screen()->Cursor() == crSizeAll) Screen()->SetCursor(Cursor());
  if (!tab_) {
    ItemClick();  // alone: the pressed look stays until the mouse leaves
    return;
  }
  // A release with no matching press in this panel does nothing.
  if (!mouse_down_) return;
  const TPanelPosition pos = tab_->Position();
  // Keeps the current size along the bar's direction: the height for top and bottom bars, the
  // width for left and right ones.
  SetOpenWidth(pos == ppTop || pos == ppBottom ? Height() : Width());
  mouse_down_ = false;
  const TPoint p{x, y};
  // OnAllowTabHide can veto closing. If allowed, the panel is marked hidden, the slide-out form is
  // hidden when it holds the panel, and the tabs are laid out again without it.
  if (PtInRect(CloseRect(), p) && show_close_ && !floating_) {
    if (!tab_->AllowTabHide(this)) return;
    tab_->TabHide(this);
    if (TWinControl* form = tab_->PanelForm(); form && Parent() == form) form->Hide();
    SetHidden(true);
    tab_->UpdatePanels();
    Hide();
    return;
  }
  // OnLock or OnUnlock fires after the state has changed.
  if (PtInRect(LockRect(), p) && show_lock_ && !floating_) {
    SetLocked(!locked_);
    if (locked_ && OnLock) OnLock(this);
    if (!locked_ && OnUnlock) OnUnlock(this);
    return;
  }
  // The caption button runs from after the dot strip to the lock button's left edge.
  const TRect captionButton = Rect(dock_dots_ ? 8 : 0, 0, LockRect().Left, ToolPanelCaptionHeight);
  if (caption_button_ && !floating_ && show_caption_ && PtInRect(captionButton, p)) CaptionButtonClick(captionButton);
  ItemClick();
}

// Returns early while the same item stays hovered, so nothing repaints. Otherwise the old and new
// item rectangles repaint, and the hint is cancelled so the new item's hint can show.
void TAdvToolPanel::TrackItemHover(int x, int y) {
  int item = -1, section = -1;
  TRect r;
  if (SectionItemAt(x, y, item, section, r)) {
    if (item == hover_item_ && section == hover_section_) return;
    if (section_layout_->ItemHoverUnderline() && Screen()) Screen()->SetCursor(crHandPoint);
    InvalidateRect(hover_rect_);
    hover_section_ = section;
    hover_item_ = item;
    hover_rect_ = r;
    if (Application()) Application()->CancelHint();
    InvalidateRect(r);
  } else if (hover_item_ != -1) {
    if (Screen()) Screen()->SetCursor(Cursor());
    InvalidateRect(hover_rect_);
    hover_section_ = hover_item_ = -1;
    hover_rect_ = {-1, -1, -1, -1};
  }
}

// Later checks override earlier ones: an item's hint wins over a button's. These hint rectangles
// reach down to 21, a little lower than CloseRect and LockRect.
void TAdvToolPanel::HintShow(THintInfo& info) {
  const TPoint p = info.CursorPos;
  const int w = ClientWidth();
  if (show_close_ && PtInRect(Rect(w - 21, 2, w - 5, 21), p)) info.HintStr = close_hint_;
  const TRect lockHint = show_close_ ? Rect(w - 42, 2, w - 23, 21) : Rect(w - 21, 2, w - 5, 21);
  if (show_lock_ && PtInRect(lockHint, p)) info.HintStr = locked_ ? unlock_hint_ : lock_hint_;
  int item = -1, section = -1;
  TRect r;
  if (SectionItemAt(p.X, p.Y, item, section, r))
    info.HintStr = sections_->Items(section)->SectionItems()->Items(item)->Hint();
}

// Only reached with a bar (see WndProc). Example on a left bar with client width 180: x from 178
// to 180 answers HTRIGHT, so the platform sizes from that edge. Right and bottom panels size only
// while locked.
LRESULT TAdvToolPanel::SizingHitTest(TPoint screen) {
  if (!locked_) tab_->RestartAwayCount();
  const TPoint p = ScreenToClient(screen);
  const int w = ClientWidth(), h = ClientHeight();
  switch (tab_->Position()) {
    case ppLeft:
      if (can_size_ && p.X >= w - 2 && p.X < w + 1) return HTRIGHT;
      break;
    case ppRight:
      if (can_size_ && locked_ && p.X >= 0 && p.X <= 2) return HTLEFT;
      break;
    case ppTop:
      if (can_size_ && p.Y >= h - 2 && p.Y <= h + 2) return HTBOTTOM;
      break;
    case ppBottom:
      if (can_size_ && locked_ && p.Y >= -2 && p.Y <= 2) return HTTOP;
      break;
  }
  return HTCLIENT;
}

// ---- docking ----------------------------------------------------------------

void TAdvToolPanel::DoStartDock(TDragDockObject*& dragObject) {
  TCustomPanel::DoStartDock(dragObject);
  if (!tab_) return;
  const TPanelPosition pos = tab_->Position();
  SetOpenWidth(pos == ppTop || pos == ppBottom ? Height() : Width());
  tab_->SetPanelState(this, psDocked);
  dock_dragging_ = true;
  SetDocking(true);
  const TPoint c = CursorInClient();
  if (!(c.Y < ToolPanelCaptionHeight && c.X < ClientWidth() - 40)) {
    tab_->CancelDockDrag(this);
    dock_dragging_ = false;
    SetDocking(false);
  }
}

// Example: on becoming floating each child moves up by ToolPanelCaptionHeight into the caption's
// room, and moves back down on docking again. old_floating_ makes the shift happen once per
// change.
void TAdvToolPanel::DoEndDock(TObject* target, int x, int y) {
  TCustomPanel::DoEndDock(target, x, y);
  dock_dragging_ = false;
  if (Screen() && Screen()->Cursor() == crSizeAll) Screen()->SetCursor(Cursor());
  if (floating_ != old_floating_) {
    old_floating_ = floating_;
    // A floating panel has no caption bar: its children move up into that room.
    const int d = floating_ ? -ToolPanelCaptionHeight : ToolPanelCaptionHeight;
    if (show_caption_)
      for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetTop(Controls(i)->Top() + d);
    if (!floating_ && tab_) tab_->SetPanelState(this, psOpened);
  }
  if (tab_) tab_->ReapplyLockedSizes();
  // Back to manual, so a later drag starts only through the caption code.
  SetDragMode(dmManual);
}

// ---- messages ---------------------------------------------------------------

void TAdvToolPanel::WndProc(TMessage& m) {
  // Each case either answers and returns or falls through to the platform panel.
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 1;  // Paint covers everything
      return;
    case WM_NCHITTEST:
      if (tab_ && !floating_) {
        // Hit testing decides the edge sizing of a panel on a bar; a floating panel uses the
        // platform's own.
        m.Result = SizingHitTest(MousePos(m.LParam));
        return;
      }
      break;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      // The away count stops while the panel is moved or sized and resumes afterwards.
      if (tab_) tab_->EnableAwayCount(m.Msg == WM_EXITSIZEMOVE);
      break;
    case CM_MOUSELEAVE:
      // Clears the pressed look only when LParam is zero.
      if (!m.LParam) ClearMouseDown();
      break;
    case CM_HINTSHOW:
      if (auto* info = reinterpret_cast<THintInfo*>(m.LParam)) HintShow(*info);
      m.Result = 0;  // always allowed
      return;
    case CM_CONTROLLISTCHANGE:
      // Every occurrence of the leaving child is erased from each section's list.
      if (!m.LParam) {  // a child left: no section may hold on to it
        auto* gone = reinterpret_cast<TControl*>(m.WParam);
        for (int i = 0; i < sections_->Count(); ++i) {
          auto& list = sections_->Items(i)->control_list_;
          list.erase(std::remove(list.begin(), list.end(), gone), list.end());
        }
      }
      break;
    default: break;
  }
  TCustomPanel::WndProc(m);
}

}  // namespace tavrel
