/*
 * Implements the tab bar that holds tool panels, together with the collection items that name its
 * panels, the borderless floating form a panel slides out into, and the persistence settings.
 * Loaded turns stored panel names into panels, hides them and moves them onto the bar's parent;
 * after that InsertPanel, RemovePanel and UpdatePanels keep the list, the index fields and the
 * bar's thickness in step. The index fields roll_out_panel_, roll_in_candidate_, mouse_panel_,
 * hover_panel_ and design_view_panel_ are positions in panels_, with -1 for none. The bar observes
 * its parent form's messages to clamp panel sizes, save state on close and keep the floating form
 * against the bar. One timer with id kTimerId drives the auto-open ticks, and WndProc hands every
 * other timer id to the slide steps.
 */
#include "controls/ToolPanelTab.h"

#include <algorithm>

#include "platform/classinfo.h"
#include "platform/ui/resources.h"

namespace tavrel {

namespace {
// WndProc compares WM_TIMER ids with this one: a match goes to TimerTick and any other id goes to
// NextSlideStep.
constexpr uintptr_t kTimerId = 500;

// Value names handed to the streaming system for each property registered below with enumType.
const EnumInfo kPositionInfo{"TPanelPosition", {"ppLeft", "ppRight", "ppTop", "ppBottom"}};
const EnumInfo kSlideSpeedInfo{"TSlideSpeed", {"ssSlow", "ssMedium", "ssFast", "ssInstant"}};
const EnumInfo kOpenCloseInfo{"TAutoOpenCloseSpeed", {"aocSlow", "aocMedium", "aocFast", "aocVerySlow", "aocVeryFast"}};
const EnumInfo kLocationInfo{"TPanelPersistLocation", {"pplINIFile", "pplRegistry"}};
const EnumInfo kPanelStateInfo{"TPanelState", {"psClosed", "psOpened", "psDocked"}};
}  // namespace

// Pause per slide step for a speed. ssInstant, and any value not listed, gives 0; for example
// ssMedium gives 9.
int SlidePause(TSlideSpeed s) {
  switch (s) {
    case ssSlow: return 18;
    case ssMedium: return 9;
    case ssFast: return 3;
    default: return 0;
  }
}

// Interval that StartTimer passes to SetTimer. aocMedium, and any value not listed, gives 200. The
// ordinals are not in speed order: aocVerySlow (3) is the slowest at 1500.
int OpenCloseInterval(TAutoOpenCloseSpeed s) {
  switch (s) {
    case aocSlow: return 500;
    case aocFast: return 75;
    case aocVerySlow: return 1500;
    case aocVeryFast: return 40;
    default: return 200;
  }
}

// ---- TToolPanel and TToolPanels ----------------------------------------------

const ClassInfo& TToolPanel::Class() {
  using T = TToolPanel;
  // Built once, on the first call, and returned by every later call. State is streamed under the
  // names in kPanelStateInfo, and OpenWidth is written through SetOpenWidth.
  static const ClassInfo ci = ClassBuilder<T>("TToolPanel", TCollectionItem::Class())
                                  .field("Tag", &T::Tag)
                                  .field("Caption", &T::Caption)
                                  .field("Visible", &T::Visible)
                                  .field("ImageIndex", &T::ImageIndex)
                                  .field("State", &T::State)
                                  .enumType(kPanelStateInfo)
                                  .prop("OpenWidth", &T::OpenWidth, &T::SetOpenWidth)
                                  .build();
  return ci;
}

// Copies every field, the panel pointer included, so afterwards both items name the same panel;
// Move relies on this. A source that is not a TToolPanel goes to the base class.
void TToolPanel::Assign(TPersistent* source) {
  auto* o = dynamic_cast<TToolPanel*>(source);
  if (!o) return TCollectionItem::Assign(source);
  Tag = o->Tag;
  panel_ = o->panel_;
  Caption = o->Caption;
  Visible = o->Visible;
  ImageIndex = o->ImageIndex;
  State = o->State;
  open_width_ = o->open_width_;
  stored_panel_ = o->stored_panel_;
}

// "Panel" is written as the panel's name, and only when a named panel is set. Reading it fills
// stored_panel_, which Loaded then looks up in the owner; an item with no name stored is dropped
// there.
void TToolPanel::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  const bool named = panel_ && !panel_->Name().empty();
  filer.DefineProperty(
      "Panel", [this](TReader& r) { stored_panel_ = r.ReadIdent(); },
      [this](TWriter& w) { w.WriteIdent(panel_->Name()); }, named);
}

const ClassInfo& TToolPanels::Class() {
  static const ClassInfo ci = ClassBuilder<TToolPanels>("TToolPanels", TCollection::Class()).build();
  return ci;
}

// owner_ is the bar, which Move repaints.
TToolPanels::TToolPanels(TAdvToolPanelTab* owner) : TCollection(ItemClassOf<TToolPanel>(), nullptr), owner_(owner) {}

// The copy is inserted before the original is extracted, so a move towards the end lands one place
// short. With A,B,C, Move(0,2) inserts at 2 to give A,B,A',C and then drops A, leaving B,A',C with
// A' at index 1. A to beyond Count is clamped, so it appends.
void TToolPanels::Move(int from, int to) {
  TToolPanel* moved = Items(from);
  TToolPanel* copy = Insert(std::clamp(to, 0, Count()));
  copy->Assign(moved);
  Extract(moved);  // by identity: inserting below it shifted its index
  owner_->Invalidate();
}

// ---- TToolPanelForm ---------------------------------------------------------

const ClassInfo& TToolPanelForm::Class() {
  static const ClassInfo ci = ClassBuilder<TToolPanelForm>("TToolPanelForm", TForm::Class()).build();
  return ci;
}

// bar_ stays null when the owner is not a tool panel tab, and WndProc then adds nothing. The form
// starts with zero bounds.
TToolPanelForm::TToolPanelForm(TComponent* owner) : TForm(owner), bar_(dynamic_cast<TAdvToolPanelTab*>(owner)) {
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetName("tabf" + (owner ? owner->Name() : std::string()));
  SetBounds(0, 0, 0, 0);
}

// While a sizable panel is rolled out, the 2-pixel edge of this form that faces away from the bar
// reports a resize border: the left edge for ppRight and the top edge for ppBottom. Bars on the
// left or top get the default hit test.
void TToolPanelForm::WndProc(TMessage& m) {
  if (m.Msg == WM_NCHITTEST && bar_ && bar_->roll_out_panel_ >= 0) {
    TAdvToolPanel* p = bar_->PanelAt(bar_->roll_out_panel_);
    const TPoint c = ScreenToClient(MousePos(m.LParam));
    if (p && p->CanSize()) {
      if (bar_->position_ == ppRight && c.X < 2) {
        m.Result = HTLEFT;
        return;
      }
      if (bar_->position_ == ppBottom && c.Y < 2) {
        m.Result = HTTOP;
        return;
      }
    }
  }
  TForm::WndProc(m);
}

// ---- TPanelPersistence ------------------------------------------------------

const ClassInfo& TPanelPersistence::Class() {
  using P = TPanelPersistence;
  // Loaded reads AutoLoad, and the form's WM_CLOSE reads AutoSave. Location is stored under the
  // names in kLocationInfo.
  static const ClassInfo ci = ClassBuilder<P>("TPanelPersistence", TPersistent::Class())
                                  .prop("AutoSave", &P::AutoSave, &P::SetAutoSave)
                                  .defaultValue(false)
                                  .prop("AutoLoad", &P::AutoLoad, &P::SetAutoLoad)
                                  .defaultValue(false)
                                  .prop("INIFile", &P::INIFile, &P::SetINIFile)
                                  .prop("Location", &P::Location, &P::SetLocation)
                                  .enumType(kLocationInfo)
                                  .defaultValue(int64_t{pplINIFile})
                                  .prop("RegistryUserKey", &P::RegistryUserKey, &P::SetRegistryUserKey)
                                  .build();
  return ci;
}

// ---- TAdvToolPanelTab -------------------------------------------------------

const ClassInfo& TAdvToolPanelTab::Class() {
  using B = TAdvToolPanelTab;
  // Registers the streamed properties with their defaults, the tab events, some inherited
  // properties to publish, and IID_IStyleSetter. The Style names come from ToolPanelStyleInfo.
  static const ClassInfo ci = ClassBuilder<B>("TAdvToolPanelTab", TCustomPanel::Class())
                                  .prop("AutoDock", &B::AutoDock, &B::SetAutoDock)
                                  .defaultValue(true)
                                  .prop("AutoOpenCloseSpeed", &B::AutoOpenCloseSpeed, &B::SetAutoOpenCloseSpeed)
                                  .enumType(kOpenCloseInfo)
                                  .defaultValue(int64_t{aocMedium})
                                  .prop("AutoOpenOnMouseEnter", &B::AutoOpenOnMouseEnter, &B::SetAutoOpenOnMouseEnter)
                                  .defaultValue(true)
                                  .prop("AutoThemeAdapt", &B::AutoThemeAdapt, &B::SetAutoThemeAdapt)
                                  .defaultValue(false)
                                  .prop("Color", &B::Color, &B::SetColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clBtnFace})
                                  .prop("ColorTo", &B::ColorTo, &B::SetColorTo)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clNone})
                                  .prop("Images", &B::Images, &B::SetImages)
                                  .prop("PanelGlyphs", &B::PanelGlyphsObject)
                                  .prop("Panels", &B::PanelsObject)
                                  .prop("Persist", &B::PersistObject)
                                  .prop("Position", &B::Position, &B::SetPosition)
                                  .enumType(kPositionInfo)
                                  .prop("SlideSpeed", &B::SlideSpeed, &B::SetSlideSpeed)
                                  .enumType(kSlideSpeedInfo)
                                  .defaultValue(int64_t{ssMedium})
                                  .prop("TabBorderColor", &B::TabBorderColor, &B::SetTabBorderColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{RGB(128, 128, 128)})
                                  .prop("TabColor", &B::TabColor, &B::SetTabColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clBtnFace})
                                  .prop("TabColorTo", &B::TabColorTo, &B::SetTabColorTo)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clNone})
                                  .prop("TabHoverColor", &B::TabHoverColor, &B::SetTabHoverColor)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clNone})
                                  .prop("TabHoverColorTo", &B::TabHoverColorTo, &B::SetTabHoverColorTo)
                                  .typeName("TColor")
                                  .defaultValue(int64_t{clNone})
                                  .prop("Style", &B::Style, &B::SetStyle)
                                  .enumType(ToolPanelStyleInfo())
                                  .defaultValue(int64_t{esOffice2003Blue})
                                  .prop("TabWidth", &B::TabWidth, &B::SetTabWidth)
                                  .defaultValue(int64_t{23})
                                  .prop("TabGlyph", &B::TabGlyphData)
                                  .prop("Version", &B::Version, &B::SetVersion)
                                  // Stored only when False; forms that store True still read.
                                  .prop("ParentFont", &B::ParentFont, &B::SetParentFont)
                                  .defaultValue(true)
                                  .event("OnTabEnter", &B::OnTabEnter)
                                  .event("OnTabLeave", &B::OnTabLeave)
                                  .event("OnTabLeftClick", &B::OnTabLeftClick)
                                  .event("OnTabRightClick", &B::OnTabRightClick)
                                  .event("OnTabSlideOut", &B::OnTabSlideOut)
                                  .event("OnTabSlideIn", &B::OnTabSlideIn)
                                  .event("OnTabSlideOutDone", &B::OnTabSlideOutDone)
                                  .event("OnTabSlideInDone", &B::OnTabSlideInDone)
                                  .event("OnTabHide", &B::OnTabHide)
                                  .event("OnAllowTabHide", &B::OnAllowTabHide)
                                  .publish({"Alignment", "PopupMenu", "ParentShowHint", "OnDockDrop", "OnDockOver",
                                            "OnKeyDown", "OnKeyUp", "OnKeyPress"})
                                  .implements(IID_IStyleSetter)
                                  .build();
  return ci;
}

// panels_ and panel_form_ exist before SetBounds and SetStyle run, because both of them reach the
// panel list. SetStyle(esOffice2003Blue) has a preset row, so it replaces the clInfoBk set just
// before it.
TAdvToolPanelTab::TAdvToolPanelTab(TComponent* owner)
    : TCustomPanel(owner), panels_(std::make_unique<TToolPanels>(this)) {
  panel_form_ = TComponent::Create<TToolPanelForm>(this);
  up_down_ = LoadBitmap(HInstance(), "KIV_UPDOWN");
  up_down_.SetTransparent(true);  // keyed on its white
  SetAlign(alLeft);
  SetBounds(0, 0, 23, 200);
  SetColor(clInfoBk);
  SetDockSite(true);
  SetStyle(esOffice2003Blue);
  Font().SetName("Tahoma");
}

// Also makes the bar a dock site or not, so with AutoDock false it takes no docked controls.
void TAdvToolPanelTab::SetAutoDock(bool v) {
  auto_dock_ = v;
  SetDockSite(v);
}

// destroying_ is set first, so UpdatePanels and SetParent, reached through the calls below, return
// early. Each panel loses its tab link and free notification before the list is cleared, so
// freeing a panel later does not call back into this bar.
void TAdvToolPanelTab::BeforeDestruction() {
  destroying_ = true;
  CancelSlides(nullptr);
  StopTimer();
  UnHookParent();
  // Panels sliding in the floating form go back to the bar's form first,
  // or they would go with the floating form.
  for (int i = 0; i < panels_->Count(); ++i) {
    TAdvToolPanel* p = panels_->Items(i)->Panel();
    if (!p) continue;
    p->SetTab(nullptr);
    p->RemoveFreeNotification(this);
    if (p->Parent() == panel_form_) {
      p->Hide();
      p->SetParent(Parent());
    }
  }
  panels_->Clear();
  TCustomPanel::BeforeDestruction();
}

std::string TAdvToolPanelTab::Version() const { return ToolPanelVersionText(); }

// Without a row (esCustom) the current colours stay, but the style still goes to every listed
// panel. For some styles auto_theme_adapt_ is cleared directly on the field, not through its
// setter.
void TAdvToolPanelTab::SetStyle(TToolPanelStyle v) {
  style_preset_ = v;
  if (const TTabBarColors* t = TabBarPreset(v)) {
    Font().SetColor(t->FontColor);
    SetTabColor(t->TabColor);
    SetTabColorTo(t->TabColorTo);
    SetTabHoverColor(t->TabHoverColor);
    SetTabHoverColorTo(t->TabHoverColorTo);
    SetTabBorderColor(t->TabBorderColor);
    SetColor(t->Color);
    SetColorTo(t->ColorTo);
  }
  if (StyleClearsAutoThemeAdapt(v)) auto_theme_adapt_ = false;
  for (int i = 0; i < panels_->Count(); ++i)
    if (TAdvToolPanel* p = panels_->Items(i)->Panel()) p->SetStyle(v);
  Invalidate();
}

// Called from Loaded and from WM_THEMECHANGED when auto_theme_adapt_ is set; for example scheme 0
// gives esOffice2003Classic.
void TAdvToolPanelTab::AdaptToDesktopScheme() { SetStyle(DesktopSchemeStyle(XPColorScheme())); }

// An unchanged value returns before registering, so the list is never registered twice. The free
// notification lets Notification clear images_ when the list is freed.
void TAdvToolPanelTab::SetImages(TImageList* v) {
  if (v == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TAdvToolPanelTab::SetTabGlyph(const TPicture& v) {
  tab_glyph_.Assign(v);
  Invalidate();
}

// Slides are cancelled and every panel and the floating form are hidden before the alignment
// changes, so nothing stays rolled out on the old side. align is indexed by the ordinal, which
// must be 0 to 3 in ppLeft..ppBottom order.
void TAdvToolPanelTab::SetPosition(TPanelPosition v) {
  CancelSlides(nullptr);
  position_ = v;
  for (int i = 0; i < panels_->Count(); ++i)
    if (TAdvToolPanel* p = panels_->Items(i)->Panel()) p->Hide();
  panel_form_->Hide();
  roll_out_panel_ = -1;
  static const TAlign align[] = {alLeft, alRight, alTop, alBottom};
  SetAlign(align[v]);
  if (Vertical())
    SetWidth(tab_width_);
  else
    SetHeight(tab_width_);
  UpdatePanels(-1);
}

// Width for a vertical bar and height otherwise; KeepOutermost then keeps locked panels from
// sliding between the bar and the form's edge.
void TAdvToolPanelTab::SetThickness(int v) {
  if (Vertical())
    SetWidth(v);
  else
    SetHeight(v);
  KeepOutermost();
}

void TAdvToolPanelTab::KeepOutermost() {
  // The form aligns controls of one side by their position, and a locked
  // panel level with the bar (an empty bar, or a panel moved up against
  // it) could be put between the bar and the form's edge. Moving it one
  // pixel inwards lets the alignment put it back beside the bar. An empty
  // bar is level with the panel beside it whatever it does, so it goes
  // behind them: of controls level with each other the one further back
  // is aligned first. No panel slides out of an empty bar.
  if (Thickness() == 0 && Parent()) {
    SendToBack();
    Parent()->Realign();
  }
  for (int i = 0; panels_ && i < panels_->Count(); ++i) {
    TAdvToolPanel* q = panels_->Items(i)->Panel();
    // Only locked panels that are not docking and share the bar's parent and alignment are moved.
    if (!q || !q->Locked() || q->Docking() || q->Parent() != Parent() || q->Align() != Align()) continue;
    switch (position_) {
      case ppLeft:
        // Example: with the bar at Left 0, a panel at Left 0 goes to 1.
        if (q->Left() <= Left()) q->SetLeft(Left() + 1);
        break;
      case ppRight:
        // Example: a bar at Left 500, Width 23 ends at 523; a 200-wide panel ending there, at Left
        // 323, goes to 322.
        if (q->Left() + q->Width() >= Left() + Width()) q->SetLeft(Left() + Width() - q->Width() - 1);
        break;
      case ppTop:
        if (q->Top() <= Top()) q->SetTop(Top() + 1);
        break;
      case ppBottom:
        if (q->Top() + q->Height() >= Top() + Height()) q->SetTop(Top() + Height() - q->Height() - 1);
        break;
    }
  }
}

// Any index out of range, -1 included, gives null, so callers pass the index fields unchecked.
TAdvToolPanel* TAdvToolPanelTab::PanelAt(int index) const {
  return index >= 0 && index < panels_->Count() ? panels_->Items(index)->Panel() : nullptr;
}

void TAdvToolPanelTab::Fire(const TTabEvent& e, TAdvToolPanel* p) {
  // Nothing happens without a handler. The index is PanelIndex(p), which is -1 for a panel that is
  // not listed.
  if (e) e(this, PanelIndex(p), p);
}

// ---- panels -----------------------------------------------------------------

void TAdvToolPanelTab::Loaded() {
  TCustomPanel::Loaded();
  // The stored list names its panels; one that is not there, not a tool
  // panel, named twice or another bar's leaves its item out.
  TComponent* names = Owner();
  // i advances only when the item stays, since Delete moves the later items down one place.
  for (int i = 0; i < panels_->Count();) {
    TToolPanel* item = panels_->Items(i);
    if (!item->Panel()) {
      auto* p = names ? dynamic_cast<TAdvToolPanel*>(names->FindComponent(item->StoredPanelName())) : nullptr;
      // PanelIndex(p) >= 0 catches a name given twice: an earlier item already holds that panel.
      if (!p || PanelIndex(p) >= 0 || (p->Tab() && p->Tab() != this)) {
        panels_->Delete(i);
        continue;
      }
      item->SetPanel(p);
    }
    ++i;
  }
  // Listed panels come first, then the panels that form data placed on the bar itself, which have
  // no item yet.
  std::vector<TAdvToolPanel*> joining;
  for (int i = 0; i < panels_->Count(); ++i) joining.push_back(panels_->Items(i)->Panel());
  // Panels placed on the bar in the form data join it after them.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* p = dynamic_cast<TAdvToolPanel*>(Controls(i)); p && PanelIndex(p) < 0) joining.push_back(p);
  for (TAdvToolPanel* p : joining) {
    p->Hide();
    p->SetTab(this);
    // Panels live beside the bar on its parent, not inside it.
    p->SetParent(Parent());
    // Unlisted panels get an item and a free notification through InsertPanel; listed ones only
    // need the notification.
    if (PanelIndex(p) < 0)
      InsertPanel(p);
    else
      p->FreeNotification(this);
  }
  // Saved state and the desktop scheme are applied only after every panel has joined, since both
  // reach the panels.
  SetThickness(tab_width_);
  BringToFront();
  if (persist_.AutoLoad()) RestoreState();
  if (auto_theme_adapt_) AdaptToDesktopScheme();
}

// The item copies the panel's caption, image index and open width. UpdatePanels(-1) then fixes the
// thickness and clears design_view_panel_.
void TAdvToolPanelTab::InsertPanel(TAdvToolPanel* p) {
  TToolPanel* item = panels_->Add();
  item->SetPanel(p);
  item->Caption = p->Caption();
  item->ImageIndex = p->ImageIndex();
  item->SetOpenWidth(p->OpenWidth());
  p->FreeNotification(this);
  UpdatePanels(-1);
}

// A null p removes nothing but still resizes the locked panels and updates the bar.
void TAdvToolPanelTab::RemovePanel(TAdvToolPanel* p) {
  if (p) {
    CancelSlides(p);
    const int i = PanelIndex(p);
    if (i >= 0) {
      // Only roll_out_panel_ is shifted. For example, with it at 3, removing index 1 makes it 2.
      // The other fields are reset only when they name the removed index.
      if (roll_out_panel_ == i)
        roll_out_panel_ = -1;
      else if (roll_out_panel_ > i)
        --roll_out_panel_;
      if (roll_in_candidate_ == i) roll_in_candidate_ = -1;
      if (mouse_panel_ == i) mouse_panel_ = -1;
      if (hover_panel_ == i) hover_panel_ = -1;
      p->RemoveFreeNotification(this);
      panels_->Delete(i);
    }
  }
  for (int i = 0; i < panels_->Count(); ++i) {
    TAdvToolPanel* q = panels_->Items(i)->Panel();
    if (!q || !q->Locked() || q->Docking()) continue;
    // Each remaining locked, non-docking panel is set back to its open width along the bar's axis.
    if (Vertical())
      q->SetWidth(q->OpenWidth());
    else
      q->SetHeight(q->OpenWidth());
  }
  // A bar on the right is moved to the parent's right client edge before the update.
  if (position_ == ppRight && Parent()) SetLeft(Parent()->ClientWidth());
  UpdatePanels(-1);
}

// Copies the panel's caption, image index and open width back into its item; an unlisted panel is
// ignored.
void TAdvToolPanelTab::UpdatePanel(TAdvToolPanel* p) {
  const int i = PanelIndex(p);
  if (i < 0) return;
  TToolPanel* item = panels_->Items(i);
  item->Caption = p->Caption();
  item->ImageIndex = p->ImageIndex();
  item->SetOpenWidth(p->OpenWidth());
  Invalidate();
}

// The owner is the bar's parent if there is one, and otherwise the bar's owner.
TAdvToolPanel* TAdvToolPanelTab::CreatePanel() {
  TWinControl* host = Parent();
  TComponent* owner = host ? static_cast<TComponent*>(host) : Owner();
  auto* p = TComponent::Create<TAdvToolPanel>(owner);
  // A name of its own, so its saved state comes back to it.
  const std::string base = (Name().empty() ? std::string("Tab") : Name()) + "Panel";
  // Takes the first free number: a bar named Bar1 gives Bar1Panel1, or Bar1Panel2 if that is
  // taken, and an unnamed bar gives TabPanel1. Without an owner the first candidate is used.
  for (int n = 1;; ++n) {
    const std::string name = base + std::to_string(n);
    if (owner && owner->FindComponent(name)) continue;
    p->SetName(name);
    break;
  }
  p->SetTab(this);
  p->SetParent(host);
  p->Hide();
  InsertPanel(p);
  return p;
}

// Linear search. A null p matches the first item that has no panel.
int TAdvToolPanelTab::PanelIndex(const TAdvToolPanel* p) const {
  for (int i = 0; i < panels_->Count(); ++i)
    if (panels_->Items(i)->Panel() == p) return i;
  return -1;
}

TAdvToolPanel* TAdvToolPanelTab::PanelByName(const std::string& name) const {
  for (int i = 0; i < panels_->Count(); ++i)
    if (TAdvToolPanel* p = panels_->Items(i)->Panel(); p && p->Name() == name) return p;
  return nullptr;
}

// Items without a panel and panels whose tab is not visible are not counted; UpdatePanels uses
// this to collapse the bar.
int TAdvToolPanelTab::PanelsInTab() const {
  int n = 0;
  for (int i = 0; i < panels_->Count(); ++i)
    if (TAdvToolPanel* p = panels_->Items(i)->Panel(); p && p->IsTabVisible()) ++n;
  return n;
}

int TAdvToolPanelTab::NumPanelsLocked() const {
  int n = 0;
  for (int i = 0; i < panels_->Count(); ++i)
    if (TAdvToolPanel* p = panels_->Items(i)->Panel(); p && p->Locked()) ++n;
  return n;
}

// Does nothing during destruction. With no tab to show, the bar collapses to 0, except while
// loading. Once a tab shows again, the bar reopens at 23.
void TAdvToolPanelTab::UpdatePanels(int index) {
  if (destroying_) return;
  if (PanelsInTab() == 0) {
    if (!IsLoadingInChain()) SetThickness(0);
  } else if (Thickness() == 0) {
    SetThickness(23);  // this number, whatever TabWidth says
  }
  // Most callers pass -1; NextPanel and PrevPanel step this index.
  design_view_panel_ = index;
  if (panel_form_->Visible()) {
    // The floating form is stretched to the bar's length for right and bottom bars.
    if (position_ == ppRight) panel_form_->SetHeight(Height());
    if (position_ == ppBottom) panel_form_->SetWidth(Width());
  }
  Invalidate();
}

void TAdvToolPanelTab::NextPanel() {
  const int n = panels_->Count();
  // From -1 it goes to 0, and it stops at the last item: with 3 items, 2 stays 2.
  if (n > 0) UpdatePanels(design_view_panel_ < 0 ? 0 : std::min(design_view_panel_ + 1, n - 1));
}

void TAdvToolPanelTab::PrevPanel() {
  const int n = panels_->Count();
  // From -1 it goes to 0, and it stops at 0.
  if (n > 0) UpdatePanels(design_view_panel_ < 0 ? 0 : std::max(design_view_panel_ - 1, 0));
}

void TAdvToolPanelTab::PanelHiddenChanged(TAdvToolPanel* p) {
  // Forgets the rolled-out panel if it is the one whose visibility changed.
  if (PanelIndex(p) == roll_out_panel_) roll_out_panel_ = -1;
  UpdatePanels(-1);
}

void TAdvToolPanelTab::SetPanelState(TAdvToolPanel* p, TPanelState s) {
  // An unlisted panel is ignored.
  if (int i = PanelIndex(p); i >= 0) panels_->Items(i)->State = s;
}

bool TAdvToolPanelTab::AllowTabHide(TAdvToolPanel* p) {
  // Hiding is allowed unless the handler sets allow to false through its reference.
  bool allow = true;
  if (OnAllowTabHide) OnAllowTabHide(this, PanelIndex(p), p, allow);
  return allow;
}

void TAdvToolPanelTab::TabHide(TAdvToolPanel* p) { Fire(OnTabHide, p); }

// Only the base call runs while loading or while panels_ is null.
void TAdvToolPanelTab::SetBounds(int l, int t, int w, int h) {
  const int oldLeft = Left();
  TCustomPanel::SetBounds(l, t, w, h);
  if (IsLoadingInChain() || !panels_) return;
  for (int i = 0; i < panels_->Count(); ++i) {
    TAdvToolPanel* p = panels_->Items(i)->Panel();
    // Visible panels that are not docking are kept as long as the bar.
    if (!p || !p->Visible() || p->Docking()) continue;
    if (Vertical())
      p->SetHeight(Height());
    else
      p->SetWidth(Width());
  }
  // The floating form follows the bar by the same amount: a bar moving from Left 500 to 480 moves
  // a form at Left 300 to 280.
  if (position_ == ppRight && panel_form_->Visible() && Left() != oldLeft)
    panel_form_->SetLeft(panel_form_->Left() + Left() - oldLeft);
}

void TAdvToolPanelTab::Resize() {
  // A resize drops the tab scroll offset back to 0.
  paint_offset_ = 0;
  UpdatePanels(-1);
  TCustomPanel::Resize();
}

void TAdvToolPanelTab::Notification(TComponent* c, TOperation op) {
  TCustomPanel::Notification(c, op);
  if (op != TOperation::opRemove) return;
  // The pointers freed here are cleared, so they are not used after the object is gone. A listed
  // panel goes through RemovePanel, which keeps the index fields in step.
  if (c == images_) images_ = nullptr;
  if (c == hooked_form_) hooked_form_ = nullptr;
  if (auto* p = dynamic_cast<TAdvToolPanel*>(c); p && PanelIndex(p) >= 0) {
    RemovePanel(p);
    Invalidate();
  }
}

// ---- mouse ------------------------------------------------------------------

void TAdvToolPanelTab::MouseMove(TShiftState s, int x, int y) {
  TCustomPanel::MouseMove(s, x, y);
  mouse_in_control_ = true;
  const int t = TabAt(x, y);
  // Leave fires for the old tab before enter fires for the new one.
  if (t != mouse_panel_) {
    if (mouse_panel_ >= 0) Fire(OnTabLeave, PanelAt(mouse_panel_));
    mouse_panel_ = t;
    if (t >= 0) Fire(OnTabEnter, PanelAt(t));
  }
  // Hover repaints happen only when a hover colour is set; with clNone they are skipped.
  if (t != hover_panel_ && tab_hover_color_ != clNone) {
    hover_panel_ = t;
    Invalidate();
  }
  if (auto_open_) UpdateCandidate(x, y);
}

void TAdvToolPanelTab::UpdateCandidate(int x, int y) {
  const int across = Vertical() ? x : y;
  const TPoint p{x, y};
  // across is the coordinate across the bar. It counts only past Thickness() - tab_width_: with
  // both at 23, any across above 0 counts, and with a thickness of 30 only above 7. The candidate
  // is also cleared during a roll and while the pointer has not moved.
  if (across <= Thickness() - tab_width_ || roll_in_out_ || p == last_mouse_pos_) {
    roll_in_candidate_ = -1;
  } else if (const int t = TabAt(x, y); t != roll_in_candidate_) {
    roll_in_candidate_ = t;
    // A new candidate restarts its roll-in count.
    timer_roll_in_ = 0;
  }
  last_mouse_pos_ = p;
}

void TAdvToolPanelTab::MouseLeave() {
  if (mouse_panel_ >= 0) Fire(OnTabLeave, PanelAt(mouse_panel_));
  mouse_in_control_ = false;
  // The bar's own cursor comes back if the screen cursor was left at crSizeAll.
  if (Screen() && Screen()->Cursor() == crSizeAll) Screen()->SetCursor(Cursor());
  mouse_panel_ = hover_panel_ = -1;
  Invalidate();
}

void TAdvToolPanelTab::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TCustomPanel::MouseDown(b, s, x, y);
  // A set roll_in_busy_ skips all click handling, scrolling included.
  if (roll_in_busy_) return;
  {
    TFlagHold busy(roll_in_busy_);
    const int t = TabAt(x, y);
    if (t < 0) {
      TAdvToolPanel* out = PanelAt(roll_out_panel_);
      // A click beside the tabs rolls the rolled-out panel back in, unless that panel has AutoLock
      // set.
      if (out && !out->AutoLock()) RollIn(out);
    } else {
      if (b == TMouseButton::mbLeft) Fire(OnTabLeftClick, PanelAt(t));
      if (b == TMouseButton::mbRight) Fire(OnTabRightClick, PanelAt(t));
      OpenTabPanel(t);
    }
  }
  const int total = TotalTabLength();
  // A click in the bottom 10 pixels of an overflowing vertical bar scrolls by 10 when x is below
  // 12 (back) or between 12 and 24 (forward). With Height 200 and total 260, paint_offset_ stays
  // between -60 and 0. An x of exactly 12 scrolls neither way.
  if (Vertical() && total > Height() && y > Height() - 10) {
    if (x < 12 && paint_offset_ < 0)
      paint_offset_ += 10;
    else if (x > 12 && x < 24 && paint_offset_ > Height() - total)
      paint_offset_ -= 10;
    Invalidate();
  }
}

// ---- the parent form's messages ---------------------------------------------

void TAdvToolPanelTab::SetParent(TWinControl* parent) {
  TCustomPanel::SetParent(parent);
  // During destruction only the base call runs.
  if (destroying_) return;
  // Re-hooks only when the parent form has changed. The timer runs only while the bar has a
  // parent.
  if (ParentForm() != hooked_form_) {
    UnHookParent();
    HookParent();
  }
  if (parent)
    StartTimer();
  else
    StopTimer();
}

void TAdvToolPanelTab::HookParent() {
  TForm* f = ParentForm();
  if (!f || f == hooked_form_) return;
  hooked_form_ = f;
  f->FreeNotification(this);
  // The free notification lets Notification clear hooked_form_ when the form is freed.
  f->AddMessageObserver(this, [this](TMessage& m) { return FormMessage(m); });
}

void TAdvToolPanelTab::UnHookParent() {
  if (!hooked_form_) return;
  hooked_form_->RemoveMessageObserver(this);
  hooked_form_->RemoveFreeNotification(this);
  hooked_form_ = nullptr;
}

// Returns false for every message once it has acted on it.
bool TAdvToolPanelTab::FormMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE: {
      // No panel stays longer than the form's client area.
      const int limit = Vertical() ? hooked_form_->ClientHeight() : hooked_form_->ClientWidth();
      for (int i = 0; i < panels_->Count(); ++i) {
        TAdvToolPanel* p = panels_->Items(i)->Panel();
        if (!p || p->Docking()) continue;
        if (Vertical() && p->Height() > limit) p->SetHeight(limit);
        if (!Vertical() && p->Width() > limit) p->SetWidth(limit);
      }
      break;
    }
    case WM_CLOSE:
      // AutoSave stores state while the form closes, and the floating form is hidden with it.
      if (persist_.AutoSave()) SaveState();
      if (panel_form_->Visible()) panel_form_->Hide();
      break;
    case WM_MOVING:
    case WM_PAINT:
      // Moving the floating form over the form leaves marks on it.
      if (KeepFormInPlace(false)) hooked_form_->Invalidate();
      break;
    case WM_SYSCOMMAND: {
      const WPARAM cmd = m.WParam;
      // For the listed commands the floating form is put back against the bar, and 0xF030 also
      // rolls in every unlocked panel.
      if (cmd == 0xF012 || cmd == 0xF020 || cmd == 0xF030 || cmd == 0xF032 || cmd == 0xF120 || cmd == 0xF122) {
        KeepFormInPlace(true);
        if (cmd == 0xF030)
          for (int i = 0; i < panels_->Count(); ++i)
            if (TAdvToolPanel* p = panels_->Items(i)->Panel(); p && !p->Locked()) RollIn(p);
      }
      break;
    }
    case WM_THEMECHANGED:
      if (auto_theme_adapt_) AdaptToDesktopScheme();
      break;
    default: break;
  }
  return false;
}

bool TAdvToolPanelTab::KeepFormInPlace(bool resize) {
  // Acts only on right and bottom bars with a panel rolled out into a visible form.
  if (roll_out_panel_ < 0 || !panel_form_->Visible() || (position_ != ppRight && position_ != ppBottom)) return false;
  const TRect before = panel_form_->BoundsRect();
  const TPoint o = ClientToScreen({0, 0});
  if (position_ == ppRight) {
    // The form's right edge goes to the bar's left edge: with the bar's origin at (800,100) and a
    // form 200 wide, the form goes to (600,100). resize also matches the bar's height.
    panel_form_->SetBounds(o.X - panel_form_->Width(), o.Y, panel_form_->Width(),
                           resize ? Height() : panel_form_->Height());
  } else {
    panel_form_->SetBounds(o.X, o.Y - panel_form_->Height(), panel_form_->Width(), panel_form_->Height());
  }
  // The form keeps the keyboard while the floating form follows it.
  if (hooked_form_->Showing() && !hooked_form_->Active()) hooked_form_->InjectActivate(true);
  // True when the form moved, which tells the caller to repaint the form.
  return panel_form_->BoundsRect() != before;
}

// ---- own messages -----------------------------------------------------------

void TAdvToolPanelTab::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_TIMER:
      TCustomPanel::WndProc(m);
      // The base class sees the timer first, then the id chooses between the auto-open tick and a
      // slide step.
      if (m.WParam == kTimerId)
        TimerTick();
      else
        NextSlideStep();
      return;
    case CM_MOUSELEAVE:
      TCustomPanel::WndProc(m);
      // MouseLeave runs only for a zero LParam.
      if (!m.LParam) MouseLeave();
      return;
    // Reporting the background as erased, without calling the base class, leaves all drawing to
    // the paint code.
    case WM_ERASEBKGND: m.Result = 1; return;
    default: break;
  }
  TCustomPanel::WndProc(m);
}

void TAdvToolPanelTab::StartTimer() {
  if (timer_running_) return;
  // A second start does nothing. timer_running_ becomes true only if SetTimer succeeds, and the
  // interval comes from open_close_speed_ at that moment.
  timer_running_ = SetTimer(Handle(), kTimerId, static_cast<UINT>(OpenCloseInterval(open_close_speed_))) != 0;
}

void TAdvToolPanelTab::StopTimer() {
  // KillTimer is called only while a handle exists; the flag is cleared either way.
  if (timer_running_ && HandleAllocated()) KillTimer(Handle(), kTimerId);
  timer_running_ = false;
}

}  // namespace tavrel
