/*
 * Shows a popup menu's items in a borderless stay-on-top form and runs the one clicked. TPopupList
 * draws one ItemHeight row per item inside a 1-pixel frame and tracks the row under the mouse in
 * hot. On a release over an enabled item, it closes the menu before running the item's Click.
 * TPopupMenu owns its items, creates the window on its first Popup and reuses it, sizes it to the
 * widest caption, and registers it with the application as the open popup. Notification drops
 * pointers to items, the window or the popup component when they are freed.
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/classinfo.h"

namespace tavrel {

// The window of an open popup menu: one row per item, the row under the
// mouse highlighted.
class TPopupList : public TForm {
 public:
  TPopupList(TComponent* owner, TPopupMenu* menu) : TForm(owner), menu_(menu) {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetColor(clMenu);
  }
  // The highlighted row, -1 for none. Popup resets it each time.
  int hot = -1;

 protected:
  // Showing the list does not activate it, so the focus stays where it was.
  bool ShowActivates() const override { return false; }
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetColor(clMenu);
    c.FillRect(ClientRect());
    c.Font().Assign(Font());
    for (int i = 0; i < menu_->Count(); ++i) {
      // Row i spans 1 + 20i to 1 + 20(i + 1), inside the frame that is drawn last.
      const TRect r = Rect(1, 1 + i * TPopupMenu::ItemHeight, ClientWidth() - 1, 1 + (i + 1) * TPopupMenu::ItemHeight);
      const bool lit = i == hot && menu_->Items(i)->Enabled();
      if (lit) {
        c.Brush().SetColor(clHighlight);
        c.FillRect(r);
      }
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.Font().SetColor(!menu_->Items(i)->Enabled() ? clGrayText : lit ? clHighlightText : clMenuText);
      c.TextOut(r.Left + 12, r.Top + (TPopupMenu::ItemHeight - c.TextHeight("Ag")) / 2, menu_->Items(i)->Caption());
      c.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    c.Brush().SetColor(clWindowFrame);
    c.FrameRect(ClientRect());
  }
  void MouseMove(TShiftState s, int x, int y) override {
    TForm::MouseMove(s, x, y);
    const int i = ItemAt(y);
    if (i != hot) {
      hot = i;
      Invalidate();
    }
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    TForm::MouseUp(b, s, x, y);
    const int i = ItemAt(y);
    if (i < 0 || !menu_->Items(i)->Enabled()) return;
    TMenuItem* item = menu_->Items(i);
    // Closed first, so the item's OnClick runs with the menu already hidden.
    menu_->CloseUp();
    item->Click();
  }

 private:
  int ItemAt(int y) const {
    // y 45 gives row 2. Integer division truncates toward zero, so y 0 would also give row 0; the
    // y >= 1 test sends the frame row to -1.
    const int i = (y - 1) / TPopupMenu::ItemHeight;
    return y >= 1 && i < menu_->Count() ? i : -1;
  }
  TPopupMenu* menu_;
};

const ClassInfo& TMenuItem::Class() {
  static const ClassInfo ci = ClassBuilder<TMenuItem>("TMenuItem", TComponent::Class())
                                  .prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
                                  .prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
                                  .defaultValue(true)
                                  .event("OnClick", &TMenuItem::OnClick)
                                  .build();
  return ci;
}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

const ClassInfo& TPopupMenu::Class() {
  static const ClassInfo ci =
      ClassBuilder<TPopupMenu>("TPopupMenu", TComponent::Class()).event("OnPopup", &TPopupMenu::OnPopup).build();
  return ci;
}

TMenuItem* TPopupMenu::AddItem(const std::string& caption) {
  auto* item = TComponent::Create<TMenuItem>(this);
  item->SetCaption(caption);
  // Asks to hear when the item is freed, so Notification removes it from items_.
  item->FreeNotification(this);
  items_.push_back(item);
  return item;
}

void TPopupMenu::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op != TOperation::opRemove) return;
  std::erase(items_, c);
  if (c == window_) window_ = nullptr;
  if (c == popup_component_) popup_component_ = nullptr;
}

void TPopupMenu::SetPopupComponent(TComponent* c) {
  popup_component_ = c;
  // Registered so the pointer is cleared if the component is freed.
  if (c) FreeNotification(c);
}

void TPopupMenu::Popup(int x, int y) {
  TApplication* app = Application();
  if (!app) return;
  // Another open popup closes first, while this menu's own window stays open.
  if (app->Popup() && app->Popup() != window_) app->ClosePopup();  // one drop-down at a time
  if (OnPopup) OnPopup(this);
  if (!window_) {
    window_ = TComponent::Create<TPopupList>(this, this);
    window_->FreeNotification(this);
  }
  TCanvas measure;
  measure.Font().Assign(window_->Font());
  int w = 80;
  // The width is at least 80 pixels, or the widest caption plus 30 when that is more: a 100-pixel
  // caption gives 130.
  for (TMenuItem* i : items_) w = std::max(w, measure.TextWidth(i->Caption()) + 30);
  // Two pixels are added for the frame, so three items give 62.
  const int h = Count() * ItemHeight + 2;
  const TSize screen = app->Backend().ScreenSize();
  // Moved in so the whole menu stays on screen: x 1000 with w 130 on a 1024-wide screen becomes
  // 894. A menu wider than the screen starts at 0.
  x = std::max(0, std::min(x, screen.cx - w));
  y = std::max(0, std::min(y, screen.cy - h));
  window_->hot = -1;
  window_->SetBounds(x, y, w, h);
  window_->Show();
  window_->Invalidate();
  // The callback lets the application close this menu through CloseUp.
  app->SetPopup(window_, [this] { CloseUp(); });
}

void TPopupMenu::CloseUp() {
  if (!window_ || !window_->Visible()) return;
  window_->Hide();
  // Cleared only while the application still holds this window as its popup.
  if (TApplication* app = Application(); app && app->Popup() == window_) app->SetPopup(nullptr, nullptr);
}

TForm* TPopupMenu::PopupWindow() const { return window_ && window_->Visible() ? window_ : nullptr; }

}  // namespace tavrel
