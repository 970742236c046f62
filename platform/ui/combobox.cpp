/*
 * A combo box control that holds the items, the selected index and the text. Its list box either
 * sits under the field (simple style) or is shown on the form as a popup overlay while dropped
 * down. Editable styles place a borderless edit field inside the control, and the combo box keeps
 * the focus and hands that field its keys. SyncList copies the items and selection to the list,
 * and picks come back through UserSelect or Close(true). WndProc turns CN_COMMAND messages with
 * CBN_* codes into Click, OnChange, OnDropDown and OnCloseUp. The quiet_ and typing_ flags keep
 * text the control sets itself from being reported as a user edit.
 */
#include "platform/ui/combobox.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "platform/ui/drawtext.h"
#include "platform/ui/edges.h"
#include "platform/ui/metrics.h"
#include "platform/ui/utf8.h"

namespace tavrel {

namespace {
const EnumInfo kComboStyleInfo{"TComboBoxStyle",
                               {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};
const EnumInfo kCharCaseInfo{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};

// These are the keys that step the selection: line, page, first and last. StepIndex works out the
// new index.
bool IsMoveKey(uint16_t key) {
  return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
}
}  // namespace

// The edit field of the editable styles: the combo box holds the focus and
// hands it the keys; the field shows the caret while the combo box is focused.
class TComboEdit : public TCustomEdit {
 public:
  // The field has no border, is not a tab stop, does not select all on entry and takes the combo
  // box's colour, so it looks like part of the combo box.
  TComboEdit(TComponent* owner, TCustomComboBox* combo) : TCustomEdit(owner), combo_(combo) {
    SetBorderStyle(bsNone);
    SetTabStop(false);
    SetAutoSelect(false);
    SetParentColor(true);
  }
  // The field never takes the focus itself. Focus stays on the combo box, which passes keys on
  // through DefaultHandler.
  bool CanFocus() const override { return false; }

 protected:
  bool ShowsFocus() const override { return combo_->Focused(); }
  // A click in the field moves the focus to the combo box, not to the field.
  void TakeFocus() override {
    if (combo_->CanFocus() && !combo_->Focused()) combo_->SetFocus();
  }
  // Every text change is reported to EditChanged, which ignores the changes the combo box makes
  // itself.
  void Change() override { combo_->EditChanged(); }

 private:
  TCustomComboBox* combo_;
};

// ---- the list --------------------------------------------------------------

const ClassInfo& TComboListBox::Class() {
  static const ClassInfo ci = ClassBuilder<TComboListBox>("TComboListBox", TCustomListBox::Class()).build();
  return ci;
}

// The list starts hidden. Layout shows it in the simple style, and SetDroppedDown shows it as a
// popup. It is not a tab stop, so the focus stays with the combo box.
TComboListBox::TComboListBox(TComponent* owner, TCustomComboBox* combo) : TCustomListBox(owner), combo_(combo) {
  SetTabStop(false);
  SetVisible(false);
}

// Row heights come from the combo box, so owner-drawn variable heights measured there also apply
// in the list.
int TComboListBox::RowHeight(int index) const { return combo_->ItemRowHeight(index); }

void TComboListBox::DrawItem(TCanvas& c, int index, const TRect& r, bool selected) {
  if (combo_->OwnerDraw())
    combo_->DrawListItem(c, index, r, selected);
  else
    TCustomListBox::DrawItem(c, index, r, selected);
}

// While dropped down, a click only moves the highlight, and the release picks the item. In the
// simple style a click selects at once.
void TComboListBox::SelectByUser(int index) {
  if (dropped_)
    SetItemIndex(index);  // the highlight only; the pick comes on release
  else
    combo_->UserSelect(index);
}

void TComboListBox::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  // The simple style's list gives the focus to its combo box.
  if (!dropped_ && b == TMouseButton::mbLeft && combo_->CanFocus() && !combo_->Focused()) combo_->SetFocus();
  TCustomListBox::MouseDown(b, s, x, y);
}

void TComboListBox::MouseMove(TShiftState s, int x, int y) {
  // While dropped down, the highlight follows the mouse, except during a scroll bar drag.
  if (dropped_ && !ScrollBar().Tracking())
    if (const int i = ItemAtPos({x, y}); i >= 0) SetItemIndex(i);
  TCustomListBox::MouseMove(s, x, y);
}

void TComboListBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  // Tracking is read before the base handler runs, so a release that ends a scroll bar drag is not
  // taken as a pick.
  const bool onBar = ScrollBar().Tracking();
  TCustomListBox::MouseUp(b, s, x, y);
  if (!dropped_ || b != TMouseButton::mbLeft || onBar) return;
  if (const int i = ItemAtPos({x, y}); i >= 0) {
    SetItemIndex(i);
    combo_->Close(true);
  }
}

// ---- the combo box ---------------------------------------------------------

const ClassInfo& TCustomComboBox::Class() {
  static const ClassInfo ci =
      ClassBuilder<TCustomComboBox>("TCustomComboBox", TCustomControl::Class())
          .prop("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle)
          .enumType(kComboStyleInfo)
          .defaultValue(int64_t{csDropDown})
          .prop("AutoComplete", &TCustomComboBox::AutoComplete, &TCustomComboBox::SetAutoComplete)
          .defaultValue(true)
          .prop("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase)
          .enumType(kCharCaseInfo)
          .defaultValue(int64_t{ecNormal})
          .prop("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
          .defaultValue(int64_t{8})
          .prop("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight)
          .prop("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
          .defaultValue(int64_t{0})
          .prop("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted)
          .defaultValue(false)
          .prop("Items", &TCustomComboBox::ItemsObject)
          .prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
          .defaultValue(int64_t{-1})
          .event("OnChange", &TCustomComboBox::OnChange)
          .event("OnDropDown", &TCustomComboBox::OnDropDown)
          .event("OnCloseUp", &TCustomComboBox::OnCloseUp)
          .event("OnDrawItem", &TCustomComboBox::OnDrawItem)
          .unpublished()
          .event("OnMeasureItem", &TCustomComboBox::OnMeasureItem)
          .unpublished()
          .publish(kWinControlPublished)
          .build();
  return ci;
}

const ClassInfo& TComboBox::Class() {
  static const ClassInfo ci = ClassBuilder<TComboBox>("TComboBox", TCustomComboBox::Class()).build();
  return ci;
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomControl(owner) {
  // Paint fills the whole client area, so the control is marked opaque.
  style_ = (style_ | csOpaque) & ~(csSetCaption | csClickEvents);
  // Every change to items_ goes through ItemsChanged, which adjusts the selection and the list.
  items_.OnItemsChange = [this](TItemsChange what, int index) { ItemsChanged(what, index); };
  // The edit field is created for every style. Layout hides it for the non-editable ones.
  edit_ = TComponent::Create<TComboEdit>(this, this);
  edit_->SetParent(this);
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
  // The frame is set before Layout, so Layout works from the client rectangle inside the edge.
  FrameChanged();
  Layout();
}

TCustomComboBox::~TCustomComboBox() = default;

// If the list or the edit field is destroyed elsewhere, its pointer is dropped. A list that is
// still the application's popup is cleared from it first, so the popup close callback is not left
// pointing at it.
void TCustomComboBox::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op != TOperation::opRemove) return;
  if (c == list_) {
    if (TApplication* app = Application(); app && app->Popup() == list_) app->SetPopup(nullptr, nullptr);
    list_ = nullptr;
    dropped_ = false;
  }
  if (c == edit_) edit_ = nullptr;
}

// ---- items and selection ---------------------------------------------------

int TCustomComboBox::ItemHeight() const { return item_height_ > 0 ? item_height_ : Font().Metrics().Height; }

void TCustomComboBox::SetItemHeight(int v) {
  // The value is clamped to 0..255. 0 makes ItemHeight use the font height.
  item_height_ = std::clamp(v, 0, 255);
  Layout();
}

void TCustomComboBox::ShowText(const std::string& text) {
  // quiet_ stays set while the text is written, so EditChanged ignores the edit field's Change and
  // does not reset item_index_.
  TFlagHold hold(quiet_);
  if (edit_) edit_->SetText(text);
  TCustomControl::SetText(text);
}

void TCustomComboBox::SetItemIndex(int v) {
  // While loading, the index is kept until Loaded, after the items have been read.
  if (IsLoadingInChain()) {  // form data gives the index before the items
    pending_index_ = v;
    return;
  }
  // An index outside the items clears both the selection and the text. For example, 5 with three
  // items becomes -1.
  if (v < 0 || v >= items_.Count()) v = -1;
  item_index_ = v;
  ShowText(v >= 0 ? items_.Get(v) : std::string());
  // While dropped down, the list keeps the user's highlight and is not moved here.
  if (list_ && !dropped_) list_->SetItemIndex(v);
  Invalidate();
}

void TCustomComboBox::Loaded() {
  TCustomControl::Loaded();
  // std::exchange clears the pending index, so it is applied only once.
  if (pending_index_) SetItemIndex(*std::exchange(pending_index_, std::nullopt));
}

void TCustomComboBox::SetText(const std::string& v) {
  // Non-editable styles can show only item texts. SetItemIndex turns any index outside 0..Count-1,
  // a failed IndexOf included, into no selection.
  if (!Editable()) {
    SetItemIndex(items_.IndexOf(v));
    return;
  }
  ShowText(v);
  // Editable styles take any text. The index becomes the first item that matches exactly and
  // case-sensitively, or -1. Nothing is notified.
  item_index_ = -1;
  for (int i = 0; i < items_.Count(); ++i)
    if (items_.Get(i) == v) {
      item_index_ = i;
      break;
    }
}

void TCustomComboBox::SetSorted(bool v) {
  const int selected = item_index_;
  // SortKeepingSelection returns the new position of the item that was selected before sorting.
  item_index_ = SortKeepingSelection(items_, v, selected);
  SyncList();
}

void TCustomComboBox::ItemsChanged(TItemsChange what, int index) {
  // SelectionAfter gives the index the selection moves to after the insertion, deletion or change
  // at `index`.
  const int next = SelectionAfter(item_index_, what, index);
  if (what == TItemsChange::icReordered)
    item_index_ = next;  // SetSorted finds the text again
  else if (next < 0 && item_index_ >= 0)
    SetItemIndex(-1);  // its text goes with it
  else
    item_index_ = next;
  // If the selected item's text was changed, the shown text is refreshed too.
  if (what == TItemsChange::icChanged && index == item_index_) ShowText(items_.Get(index));
  SyncList();
  Invalidate();
}

void TCustomComboBox::UserSelect(int index) {
  // -1 and the current index are ignored, so picking the same item again sends no CBN_SELCHANGE.
  if (index < 0 || index == item_index_) return;
  SetItemIndex(index);
  // In editable styles the picked text is selected, so typing replaces it.
  if (Editable() && edit_) edit_->SelectAll();
  Notify(CBN_SELCHANGE);
}

void TCustomComboBox::EditChanged() {
  // quiet_ skips text the control sets itself. typing_ holds back the notice while TypeChar runs,
  // and TypeChar then sends one notice itself.
  if (quiet_ || !edit_) return;
  TCustomControl::SetText(edit_->Text());
  item_index_ = -1;  // typed text is no item until completed
  if (!typing_) Notify(CBN_EDITCHANGE);
}

// The edit field takes the character first. Then, with AutoComplete on, the text is completed from
// the first item that starts with it.
void TCustomComboBox::TypeChar(TMessage& m) {
  if (!edit_) return;
  const std::string before = Text();
  const char32_t ch = static_cast<char32_t>(m.WParam);
  {
    TFlagHold hold(typing_);
    edit_->DefaultHandler(m);
    const std::string typed = edit_->Text();
    const int typedLength = static_cast<int>(Utf8Length(typed));
    // Completion needs a printable character, non-empty text, no selection and the caret at the
    // end. Backspace (0x08) and DEL (0x7F) are left out, so deleting does not complete the text
    // again.
    if (auto_complete_ && ch >= 0x20 && ch != 0x7F && !typed.empty() && edit_->SelLength() == 0 &&
        edit_->CaretPos() == typedLength) {
      for (int i = 0; i < items_.Count(); ++i) {
        const std::string item = items_.Get(i);
        // The prefix is compared case-insensitively, byte by byte. Caret and selection positions
        // are counted in characters through Utf8Length.
        if (item.size() < typed.size() || !SameText(item.substr(0, typed.size()), typed)) continue;
        ShowText(item);
        item_index_ = i;
        // The added tail is selected so the next key replaces it: typing "ap" with the item
        // "Apple" shows "Apple" with the selection at 2, length 3.
        edit_->SetSelStart(typedLength);
        edit_->SetSelLength(static_cast<int>(Utf8Length(item)) - typedLength);
        break;
      }
    }
  }
  if (dropped_ && list_) list_->SetItemIndex(item_index_);
  // One CBN_EDITCHANGE is sent, and only when the text actually changed.
  if (Text() != before) Notify(CBN_EDITCHANGE);
}

// ---- the list --------------------------------------------------------------

TComboListBox* TCustomComboBox::List() {
  // The list is created on first use and owned by the combo box, so Notification learns when it is
  // destroyed.
  if (!list_) list_ = TComponent::Create<TComboListBox>(this, this);
  return list_;
}

void TCustomComboBox::SyncList() {
  if (!list_) return;
  // Each sync copies the whole item list, then the selection.
  list_->Items().Assign(&items_);
  list_->SetItemIndex(item_index_);
}

int TCustomComboBox::ItemRowHeight(int index) const {
  // Variable heights apply only in csOwnerDrawVariable and only to measured rows. Every other row
  // uses ItemHeight.
  if (style_kind_ == csOwnerDrawVariable && index >= 0 && index < static_cast<int>(row_heights_.size()))
    return row_heights_[static_cast<size_t>(index)];
  return ItemHeight();
}

// Heights are measured again on each drop-down, starting from ItemHeight, and are never less than
// 1.
void TCustomComboBox::MeasureItems() {
  row_heights_.clear();
  if (style_kind_ != csOwnerDrawVariable) return;
  for (int i = 0; i < items_.Count(); ++i) {
    int h = ItemHeight();
    MeasureItem(i, h);
    row_heights_.push_back(std::max(h, 1));
  }
}

void TCustomComboBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::PrepareItemCanvas(TOwnerDrawState state) {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  // A selected row takes the highlight colours. A disabled row keeps the normal background and
  // grays only the text.
  if (state & odSelected) {
    c.Brush().SetColor(clHighlight);
    c.Font().SetColor(clHighlightText);
  } else if (state & odDisabled) {
    c.Font().SetColor(clGrayText);
  }
}

void TCustomComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // An OnDrawItem handler replaces all default drawing, including the background fill.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas& c = Canvas();
  c.FillRect(rect);
  if (index < 0 || index >= items_.Count()) return;
  c.Brush().SetStyle(TBrushStyle::bsClear);
  // The text is inset 2 pixels on each side.
  TRect text = Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom);
  DrawText(c, items_.Get(index), text, DT_SINGLELINE | DT_NOPREFIX | (UseRightToLeftAlignment() ? DT_RIGHT : 0u));
}

void TCustomComboBox::DrawListItem(TCanvas& dc, int index, const TRect& rect, bool selected) {
  // A selected row in the list is drawn as both selected and focused.
  TOwnerDrawState state = selected ? odSelected | odFocused : 0;
  if (!EnabledInChain()) state |= odDisabled;
  DrawOn(dc, [&] {
    PrepareItemCanvas(state);
    DrawItem(index, rect, state);
  });
}

int TCustomComboBox::ButtonWidth() const { return GetSystemMetrics(SM_CXVSCROLL); }

TRect TCustomComboBox::ButtonRect() const {
  const TRect c = ClientRect();
  // The button sits at the right edge with the width of a scroll bar. Its left edge is clamped to
  // 0 when the control is narrower than that.
  return Rect(std::max(c.Right - ButtonWidth(), 0), 0, c.Right, c.Bottom);
}

TRect TCustomComboBox::ContentRect() const {
  // The content area lies one pixel inside the client area and one pixel left of the button. Each
  // edge is at least 1.
  return Rect(1, 1, std::max(ButtonRect().Left - 1, 1), std::max(ClientHeight() - 1, 1));
}

void TCustomComboBox::Layout() {
  if (!edit_) return;
  const TRect c = ClientRect();
  // In the simple style, the field sits on top with a border and is ItemHeight + 8 high, and the
  // list fills the rest as a child of the control.
  if (style_kind_ == csSimple) {
    const int fieldHeight = std::min(ItemHeight() + 8, c.Height());
    edit_->SetBorderStyle(bsSingle);
    edit_->SetBounds(0, 0, c.Width(), fieldHeight);
    edit_->ResetTextRect();
    edit_->Show();
    TComboListBox* list = List();
    if (list->Parent() != this) {
      // The list may still be a form overlay left from an earlier drop-down. The overlay is
      // removed before the list is moved into the control.
      if (TForm* f = list->ParentForm()) f->SetOverlay(list, false);
      list->SetParent(this);
    }
    list->SetDropped(false);
    list->SetBorderStyle(bsSingle);
    list->SetCtl3D(true);
    list->SetItemHeight(ItemHeight());
    list->SetBounds(0, fieldHeight, c.Width(), std::max(c.Height() - fieldHeight, 0));
    list->Show();
    SyncList();
    return;
  }
  // In other styles the list is taken out of the control. It returns only as a popup.
  if (list_ && list_->Parent() == this) {
    list_->Hide();
    list_->SetParent(nullptr);
  }
  const TRect field = ContentRect();
  edit_->SetBorderStyle(bsNone);
  edit_->SetBoundsRect(field);
  // The text is centred vertically: a 19-pixel field and a 13-pixel font give top 3.
  const int top = std::max((field.Height() - Font().Metrics().Height) / 2, 0);
  edit_->SetTextRect(Rect(1, top, std::max(field.Width() - 1, 1), field.Height()));
  // The field is shown only in csDropDown. csDropDownList and the owner-draw styles paint the
  // content themselves.
  edit_->SetVisible(style_kind_ == csDropDown);
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  // Out-of-range values fall back to csDropDown.
  if (v < csDropDown || v > csOwnerDrawVariable) v = csDropDown;
  if (v == style_kind_) return;
  Close(false);
  style_kind_ = v;
  FrameChanged();
  Layout();
  // Non-editable styles can show only the selected item's text, so typed text is replaced by it.
  if (!Editable()) ShowText(item_index_ >= 0 ? items_.Get(item_index_) : std::string());
  Invalidate();
}

void TCustomComboBox::SetDroppedDown(bool v) {
  if (!v) {
    Close(false);
    return;
  }
  TForm* f = ParentForm();
  TApplication* app = Application();
  // Nothing happens when the list is already dropped, the style is simple, there is no form or
  // application, or the control is hidden or disabled.
  if (dropped_ || style_kind_ == csSimple || !f || !app || !Showing() || !EnabledInChain()) return;
  // Any other popup is closed first, so only one is open at a time.
  app->ClosePopup();
  app->CancelHint();
  // The notice is sent before the list is filled, so items added by the handler appear in it.
  Notify(CBN_DROPDOWN);  // OnDropDown may still fill the items
  TComboListBox* list = List();
  // The list becomes an overlay child of the form, so it can reach beyond the combo box.
  if (list->Parent() != f) {
    list->SetParent(f);
    f->SetOverlay(list, true);
  }
  list->SetBorderStyle(bsSingle);
  list->SetCtl3D(false);
  list->SetColor(Color());
  list->Font().Assign(Font());
  list->SetBiDiMode(BiDiMode());
  list->SetItemHeight(ItemHeight());
  MeasureItems();
  SyncList();
  list->SetDropped(true);
  // The list shows at least one row, even with no items, and at most DropDownCount rows. For
  // example, 20 items 13 pixels high with a count of 8 give 104 pixels plus the frame.
  const int rows = std::clamp(items_.Count(), 1, drop_count_);
  int rowsHeight = 0;
  for (int i = 0; i < rows; ++i) rowsHeight += ItemRowHeight(i);
  const int frame = 2 * ClientEdgeWidth(bsSingle, false);
  const int w = DroppedWidth(), h = rowsHeight + frame;
  const TRect at = FormRect();
  int y = at.Bottom;
  // The list opens below the control. It opens above only when below would run past the form's
  // bottom and above fits.
  if (y + h > f->ClientHeight() && at.Top - h >= 0) y = at.Top - h;
  // The list is shifted left to stay within the form's width. It never starts left of 0.
  const int x = std::max(std::min(at.Left, f->ClientWidth() - w), 0);
  list->SetBounds(x, y, w, h);
  list->SetItemIndex(item_index_);
  list->BringToFront();
  list->Show();
  dropped_ = true;
  // When the application closes the popup, for example on a click elsewhere, this closes the list
  // without a pick.
  app->SetPopup(list, [this] { Close(false); });
  Invalidate();
}

void TCustomComboBox::Close(bool pick) {
  if (!dropped_) return;
  dropped_ = false;
  button_down_ = false;
  // The highlighted row is read before the list is hidden. It is what Close(true) picks.
  const int hot = list_ ? list_->ItemIndex() : -1;
  if (list_) {
    list_->SetDropped(false);
    list_->Hide();
    if (TApplication* app = Application(); app && app->Popup() == list_) app->SetPopup(nullptr, nullptr);
  }
  Invalidate();
  // CBN_CLOSEUP goes out before the pick, so OnCloseUp comes before any selection change.
  // UserSelect ignores -1 and the current index.
  Notify(CBN_CLOSEUP);
  if (pick) UserSelect(hot);
}

bool TCustomComboBox::ForwardToList(TMessage& m) {
  // While dropped down with the mouse captured by the combo box, for example after a press on it,
  // mouse messages over the list are moved into the list's client coordinates and sent to the
  // list.
  if (!dropped_ || !list_ || !MouseCapture()) return false;
  const TPoint p = ClientToForm(MousePos(m.LParam));
  if (!PtInRect(list_->FormRect(), p)) return false;
  const TPoint origin = list_->ClientToForm({0, 0});
  list_->Perform(m.Msg, m.WParam, MakeMousePos(p.X - origin.X, p.Y - origin.Y));
  return true;
}

// ---- events ----------------------------------------------------------------

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DoEnter() {
  // All text is selected when the control is entered by keyboard, but not by a mouse press, so the
  // click can place the caret.
  if (Editable() && edit_ && !(ControlState() & csLButtonDown)) edit_->SelectAll();
  TCustomControl::DoEnter();
}

void TCustomComboBox::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // Non-editable styles drop down on a click anywhere. csDropDown drops down only on a click on
    // the button.
    if (!Editable() || (style_kind_ == csDropDown && PtInRect(ButtonRect(), {x, y}))) {
      button_down_ = true;
      SetDroppedDown(true);
    }
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TCustomComboBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft && button_down_) {
    button_down_ = false;
    Invalidate();
  }
  TCustomControl::MouseUp(b, s, x, y);
}

void TCustomComboBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // A drag that began on the combo box and goes on over its list.
      if (ForwardToList(m)) {
        // A release over the list ends the drag: capture is released and the button looks raised
        // again.
        if (m.Msg == WM_LBUTTONUP) {
          SetMouseCapture(false);
          button_down_ = false;
        }
        return;
      }
      break;
    case CN_COMMAND:
      // The high word carries the CBN_* code. A selection change fires Click and then Change.
      switch (m.WParam >> 16) {
        case CBN_SELCHANGE:
          Click();
          Change();
          break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
      }
      return;
    case CB_SETDROPPEDWIDTH:
      // Negative widths become 0.
      dropped_width_ = std::max(static_cast<int>(m.WParam), 0);
      m.Result = dropped_width_;
      return;
    case CB_GETDROPPEDWIDTH: m.Result = DroppedWidth(); return;
    case CB_SHOWDROPDOWN:
      SetDroppedDown(m.WParam != 0);
      m.Result = 1;
      return;
    case CB_GETDROPPEDSTATE: m.Result = dropped_; return;
    // While dropped down, the control asks for all keys, so Return and Escape reach
    // DefaultHandler.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTALLKEYS : 0); return;
    case WM_NCCALCSIZE:
      // Only the non-simple styles have a client edge. Their client rectangle is inset by its
      // width on each side.
      if (style_kind_ != csSimple) {
        auto* r = reinterpret_cast<TRect*>(m.LParam);
        const int e = ClientEdgeWidth(bsSingle, Ctl3D());
        *r = InflateRect(*r, -e, -e);
      }
      return;
    case WM_NCPAINT:
      if (auto* dc = reinterpret_cast<TCanvas*>(m.WParam); dc && style_kind_ != csSimple)
        DrawClientEdge(*dc, EdgeRect(), bsSingle, Ctl3D());
      return;
    case WM_SETFOCUS:
      // The edit field gets the focus message so that it shows its caret.
      if (edit_ && Editable()) edit_->Perform(WM_SETFOCUS);
      Invalidate();
      break;
    case WM_KILLFOCUS:
      // Losing the focus closes the list without a pick.
      Close(false);
      if (edit_) edit_->Perform(WM_KILLFOCUS);
      Invalidate();
      break;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
      if (!Enabled() || !Visible()) Close(false);
      break;
    case WM_SIZE:
    case CM_FONTCHANGED: Layout(); break;
    case CM_TEXTCHANGED: Invalidate(); return;
    case WM_MOUSEWHEEL:
      // The wheel scrolls the list only while it is dropped down. Otherwise the message is used
      // up.
      if (dropped_ && list_) list_->MouseWheel(WheelDelta(m.WParam));
      return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      // Clipboard messages go to the edit field in editable styles and are ignored otherwise.
      if (Editable() && edit_) edit_->Perform(m.Msg, m.WParam, m.LParam);
      return;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TCustomComboBox::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) {
    const uint16_t key = static_cast<uint16_t>(m.WParam);
    const TShiftState s = static_cast<TShiftState>(m.LParam);
    // F4 without Alt, or Alt with Up or Down, toggles the list. Closing it this way picks the
    // highlighted row.
    const bool toggle = (key == VK_F4 && !(s & ssAlt)) || ((s & ssAlt) && (key == VK_DOWN || key == VK_UP));
    if (toggle && style_kind_ != csSimple) {
      if (dropped_)
        Close(true);
      else
        SetDroppedDown(true);
      return;
    }
    // While dropped down, Return picks, Escape cancels and the move keys step the highlight by the
    // list's visible rows. Editable styles pass other keys to the edit field. No key reaches the
    // base handler.
    if (dropped_ && list_) {
      if (key == VK_RETURN)
        Close(true);
      else if (key == VK_ESCAPE)
        Close(false);
      else if (IsMoveKey(key))
        list_->SetItemIndex(StepIndex(list_->ItemIndex(), key, items_.Count(), list_->VisibleRows()));
      else if (Editable() && edit_)
        edit_->DefaultHandler(m);
      return;
    }
    // While closed, the move keys change the selection at once, using DropDownCount as the page
    // size. Editable styles keep Home and End for the caret.
    const bool listKey = !(s & ssAlt) && IsMoveKey(key) && (!Editable() || (key != VK_HOME && key != VK_END));
    if (listKey) {
      const int next = StepIndex(item_index_, key, items_.Count(), drop_count_);
      if (next != item_index_) UserSelect(next);
      return;
    }
    if (Editable() && edit_) edit_->DefaultHandler(m);
    return;
  }
  if (m.Msg == WM_CHAR) {
    const char32_t ch = static_cast<char32_t>(m.WParam);
    if (Editable()) {
      TypeChar(m);
      return;
    }
    // In non-editable styles control characters are ignored, and any other character jumps to the
    // next item that starts with it.
    if (ch < 0x20) return;
    if (dropped_ && list_) {
      if (const int hot = NextItemStartingWith(items_, list_->ItemIndex(), ch); hot >= 0) list_->SetItemIndex(hot);
    } else {
      UserSelect(NextItemStartingWith(items_, item_index_, ch));
    }
    return;
  }
  TCustomControl::DefaultHandler(m);
}

// ---- painting --------------------------------------------------------------

void TCustomComboBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  if (style_kind_ != csSimple) PaintButton(c);
  PaintContent(c);
}

void TCustomComboBox::PaintButton(TCanvas& c) {
  uint32_t state = DFCS_SCROLLCOMBOBOX;
  if (!EnabledInChain()) state |= DFCS_INACTIVE;
  // The button looks pushed only while the list is dropped by a press that is still held.
  if (dropped_ && button_down_) state |= DFCS_PUSHED;
  DrawFrameControl(c, ButtonRect(), DFC_SCROLL, state);
}

void TCustomComboBox::PaintContent(TCanvas& c) {
  if (Editable()) return;  // the edit field paints itself
  const TRect field = ContentRect();
  // The field shows the focus look only while the list is closed.
  const bool focusLook = Focused() && !dropped_;
  if (OwnerDraw()) {
    TOwnerDrawState state = odComboBoxEdit;
    if (focusLook) state |= odSelected | odFocused;
    if (!EnabledInChain()) state |= odDisabled;
    PrepareItemCanvas(state);
    if (item_index_ >= 0)
      DrawItem(item_index_, field, state);
    else
      c.FillRect(field);
    if (focusLook) c.DrawFocusRect(field);
    return;
  }
  c.Font().Assign(Font());
  if (focusLook) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clHighlight);
    c.FillRect(field);
    c.Font().SetColor(clHighlightText);
  } else if (!EnabledInChain()) {
    c.Font().SetColor(clGrayText);
  }
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const bool right = UseRightToLeftAlignment();
  // With right-to-left alignment the text keeps a 2-pixel margin on the right. Otherwise it runs
  // to the field's right edge.
  TRect text = Rect(field.Left + 2, field.Top, field.Right - (right ? 2 : 0), field.Bottom);
  DrawText(c, Text(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (right ? DT_RIGHT : 0u));
  if (focusLook) c.DrawFocusRect(field);
}

}  // namespace tavrel
