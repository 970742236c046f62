/*
 * Keeps a list box's selection, top row and scroll bar in step with its string items and with the
 * user's mouse, wheel and keys. TListItems reports every change after the base list makes it, and
 * ItemsChanged moves the selection by SelectionAfter and clamps the top row again. Layout is
 * measured row by row through RowHeight from top_, so ItemAtPos, ItemRect, VisibleRows and LastTop
 * all follow rows of their own heights. User actions go through SelectByUser, which raises OnClick
 * only for a new item, while SetItemIndex selects silently. The scroll bar is drawn inside the
 * client area and resynced by SyncBar before painting and hit tests.
 */
#include "platform/ui/listbox.h"

#include <algorithm>

#include "platform/ui/forms.h"
#include "platform/ui/metrics.h"
#include "platform/utf8codec.h"

namespace tavrel {

// ---- items -----------------------------------------------------------------

TListItems::TListItems() { SetDuplicates(TDuplicates::dupAccept); }

// Each override notifies after the base list has changed, so the handler sees the new contents.
void TListItems::Put(int index, const std::string& s) {
  TStringList::Put(index, s);
  Tell(TItemsChange::icChanged, index);
}

void TListItems::InsertObject(int index, const std::string& s, TObject* object) {
  TStringList::InsertObject(index, s, object);
  Tell(TItemsChange::icInserted, index);
}

void TListItems::Delete(int index) {
  TStringList::Delete(index);
  Tell(TItemsChange::icDeleted, index);
}

void TListItems::Clear() {
  TStringList::Clear();
  Tell(TItemsChange::icCleared, -1);
}

int TListItems::AddObject(const std::string& s, TObject* object) {
  const int before = Count();
  const int index = TStringList::AddObject(s, object);
  // Notified only when the count grew, so a call that added nothing leaves the selection where it
  // was.
  if (Count() != before) Tell(TItemsChange::icInserted, index);
  return index;
}

void TListItems::SetSortedItems(bool sorted) {
  if (sorted == Sorted()) return;
  SetSorted(sorted);
  // Turning sorting on reorders the items and drops the selection. Turning it off keeps the order
  // and tells nothing.
  if (sorted) Tell(TItemsChange::icReordered, -1);
}

namespace {
// Folds only ASCII letters. Other characters compare as they are.
char32_t FoldCase(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
}  // namespace

int SelectionAfter(int selected, TItemsChange what, int at) {
  switch (what) {
    // With selected 3, an insert at 2 or 3 gives 4 and an insert at 5 keeps 3. A delete at 3 gives
    // -1 and a delete at 1 gives 2.
    case TItemsChange::icInserted: return selected >= at ? selected + 1 : selected;
    case TItemsChange::icDeleted: return selected == at ? -1 : selected > at ? selected - 1 : selected;
    case TItemsChange::icCleared:
    case TItemsChange::icReordered: return -1;
    case TItemsChange::icChanged: return selected;
  }
  return selected;
}

int SortKeepingSelection(TListItems& items, bool sorted, int selected) {
  // The text is taken before sorting, because the icReordered change clears the selection. IndexOf
  // then finds it again, and it decides which item is meant when several share the text.
  const std::string text = selected >= 0 ? items.Get(selected) : std::string();
  items.SetSortedItems(sorted);
  return selected >= 0 ? items.IndexOf(text) : -1;
}

int NextItemStartingWith(const TStrings& items, int from, char32_t ch) {
  const int n = items.Count();
  const char32_t want = FoldCase(ch);
  for (int k = 1; k <= n; ++k) {
    // Starts just after `from` (at 0 when none is selected) and wraps: with 4 items and from 2 it
    // tries 3, 0, 1 and 2. An empty list never enters the loop, so there is no modulo by zero.
    const int i = ((from < 0 ? -1 : from) + k) % n;
    const std::string s = items.Get(i);
    size_t pos = 0;
    // Only the first code point of each text is compared.
    if (!s.empty() && FoldCase(NextUTF8(s, pos)) == want) return i;
  }
  return -1;
}

int StepIndex(int index, uint16_t key, int count, int page) {
  if (count <= 0) return index;
  // A page moves one row less than it shows, keeping one row in view. With page 10, PageDown from
  // 5 lands on 14, clamped to the last item.
  const int step = std::max(page - 1, 1);
  switch (key) {
    // With no selection, Up and PageUp go to the first item, and Down reaches index 0 too through
    // -1 + 1.
    case VK_UP: return index < 0 ? 0 : std::max(index - 1, 0);
    case VK_DOWN: return std::min(index + 1, count - 1);
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    case VK_PRIOR: return index < 0 ? 0 : std::max(index - step, 0);
    case VK_NEXT: return std::min(std::max(index, 0) + step, count - 1);
    default: return index;
  }
}

// ---- the list box ----------------------------------------------------------

const ClassInfo& TCustomListBox::Class() {
  static const ClassInfo ci = ClassBuilder<TCustomListBox>("TCustomListBox", TCustomControl::Class())
                                  .prop("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle)
                                  .enumType(BorderStyleInfo())
                                  .defaultValue(int64_t{bsSingle})
                                  .publish({"Ctl3D"})
                                  .prop("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight)
                                  .prop("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted)
                                  .defaultValue(false)
                                  .prop("Items", &TCustomListBox::ItemsObject)
                                  .publish(kWinControlPublished)
                                  .build();
  return ci;
}

const ClassInfo& TListBox::Class() {
  static const ClassInfo ci = ClassBuilder<TListBox>("TListBox", TCustomListBox::Class()).build();
  return ci;
}

TCustomListBox::TCustomListBox(TComponent* owner) : TCustomControl(owner) {
  style_ = (style_ | csOpaque) & ~(csSetCaption | csClickEvents);  // OnClick is the user's selection
  // Every change to the items comes back through ItemsChanged.
  items_.OnItemsChange = [this](TItemsChange what, int index) { ItemsChanged(what, index); };
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
  FrameChanged();
}

void TCustomListBox::ItemsChanged(TItemsChange what, int index) {
  item_index_ = SelectionAfter(item_index_, what, index);
  if (what == TItemsChange::icCleared) top_ = 0;
  // The item count changes LastTop, so the top row is clamped again.
  SetTopIndex(top_);
  Invalidate();
}

void TCustomListBox::SetItemIndex(int v) {
  if (v < 0 || v >= items_.Count()) v = -1;
  if (v != item_index_) {
    item_index_ = v;
    Invalidate();
  }
  // The item is brought into view even when its index was already selected.
  if (v >= 0) MakeVisible(v);
}

void TCustomListBox::SetItemHeight(int v) {
  // At least 1, because VisibleRows divides by it.
  v = std::clamp(v, 1, 255);
  if (v == item_height_) return;
  item_height_ = v;
  SetTopIndex(top_);
  Invalidate();
}

int TCustomListBox::VisibleRows() const {
  int rows = 0;
  // Counts rows that fit whole. With a 40-pixel client and 13-pixel rows, bottoms of 13, 26 and 39
  // fit and 52 does not, giving 3.
  for (int i = top_, y = 0; i < items_.Count() && (y += RowHeight(i)) <= ClientHeight(); ++i) ++rows;
  // Past the last item, rows of ItemHeight.
  if (top_ + rows >= items_.Count()) {
    // When the list ends inside the client area, the free space counts too. Two 13-pixel items in
    // 40 pixels leave 14 pixels, one more row, for 3 in all.
    int y = 0;
    for (int i = top_; i < items_.Count(); ++i) y += RowHeight(i);
    rows += std::max(ClientHeight() - y, 0) / item_height_;
  }
  return std::max(rows, 1);
}

int TCustomListBox::LastTop() const {
  int top = items_.Count();
  // Walks back from the end while the rows still fit: ten 13-pixel items in 40 pixels stop at 7.
  // When all items fit, the result is 0 and the scroll bar hides. A client shorter than one row
  // leaves Count, cut to the last index, and an empty list gives 0.
  for (int y = 0; top > 0 && (y += RowHeight(top - 1)) <= ClientHeight();) --top;
  return std::min(top, std::max(items_.Count() - 1, 0));
}

void TCustomListBox::SetTopIndex(int v) {
  v = std::clamp(v, 0, LastTop());
  if (v == top_) return;
  top_ = v;
  Invalidate();
}

void TCustomListBox::MakeVisible(int index) {
  if (index < 0) return;
  if (index < top_) {
    SetTopIndex(index);
  } else if (ItemRect(index).Bottom > ClientHeight()) {
    int top = index;  // the highest top that still shows the whole row
    // Walks up from the item while the rows above it still fit, so the item ends at the bottom
    // edge.
    for (int y = RowHeight(index); top > 0 && (y += RowHeight(top - 1)) <= ClientHeight();) --top;
    SetTopIndex(top);
  }
}

void TCustomListBox::SetSorted(bool v) {
  const int selected = item_index_;
  // Read before sorting, since the reorder notice sets item_index_ to -1 through ItemsChanged.
  SetItemIndex(SortKeepingSelection(items_, v, selected));
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  // Any style other than bsNone is taken as bsSingle.
  if (v != bsNone && v != bsSingle) v = bsSingle;
  if (v == border_style_) return;
  border_style_ = v;
  FrameChanged();
}

int TCustomListBox::ItemsWidth() const {
  // The scroll bar's width is kept off the item rows while the bar shows.
  return ScrollBarVisible() ? std::max(ClientWidth() - GetSystemMetrics(SM_CXVSCROLL), 0) : ClientWidth();
}

int TCustomListBox::ItemAtPos(TPoint p) const {
  if (p.X < 0 || p.X >= ItemsWidth() || p.Y < 0 || p.Y >= ClientHeight()) return -1;
  // Row bottoms accumulate from the top row. A point below the last item gives -1.
  for (int i = top_, y = 0; i < items_.Count(); ++i)
    if ((y += RowHeight(i)) > p.Y) return i;
  return -1;
}

TRect TCustomListBox::ItemRect(int index) const {
  int y = 0;
  // Only one loop runs. Rows between top_ and the item add, and rows above top_ subtract, so an
  // item scrolled off the top gets a negative Top.
  for (int i = top_; i < index; ++i) y += RowHeight(i);
  for (int i = index; i < top_; ++i) y -= RowHeight(i);
  return Rect(0, y, ItemsWidth(), y + RowHeight(index));
}

void TCustomListBox::SyncBar() const {
  // The bar fills the strip to the right of the items and pages by VisibleRows.
  bar_.SetBounds(Rect(ItemsWidth(), 0, ClientWidth(), ClientHeight()));
  bar_.SetRange(items_.Count(), VisibleRows());
  bar_.SetPosition(top_);
}

const TVertScrollBar& TCustomListBox::ScrollBar() const {
  SyncBar();
  return bar_;
}

void TCustomListBox::SelectByUser(int index) {
  // A point on no item, or on the current item, raises no OnClick. The current item is still
  // scrolled into view.
  if (index < 0 || index == item_index_) {
    if (index >= 0) MakeVisible(index);
    return;
  }
  SetItemIndex(index);
  Click();
}

void TCustomListBox::DrawItem(TCanvas& c, int index, const TRect& r, bool selected) {
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(selected ? clHighlight : Color());
  c.FillRect(r);
  c.Font().SetColor(!EnabledInChain() ? clGrayText : selected ? clHighlightText : Font().Color());
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const std::string text = items_.Get(index);
  // Text keeps a 2-pixel margin from whichever side the reading direction starts at.
  const int x = UseRightToLeftAlignment() ? r.Right - 2 - c.TextWidth(text) : r.Left + 2;
  c.TextRect(r, x, r.Top, text);
}

void TCustomListBox::Paint() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  const int width = ItemsWidth();
  int y = 0;
  // Stops at the bottom edge. A last row cut off by that edge is still drawn.
  for (int i = top_; i < items_.Count() && y < ClientHeight(); ++i) {
    const TRect r = Rect(0, y, width, y + RowHeight(i));
    DrawItem(c, i, r, i == item_index_);
    if (i == item_index_ && Focused()) c.DrawFocusRect(r);
    y = r.Bottom;
  }
  if (y < ClientHeight()) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(Rect(0, y, width, ClientHeight()));
  }
  if (ScrollBarVisible()) {
    SyncBar();
    bar_.Paint(c, EnabledInChain());
  }
}

void TCustomListBox::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    if (FocusOnClick() && CanFocus() && !Focused()) SetFocus();
    // Synced first so the bar's bounds and range match the current size before the hit test.
    SyncBar();
    if (ScrollBarVisible() && PtInRect(bar_.Bounds(), {x, y})) {
      if (bar_.MouseDown({x, y})) SetTopIndex(bar_.Position());
      Invalidate();
    } else {
      tracking_ = true;
      SelectByUser(ItemAtPos({x, y}));
    }
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TCustomListBox::MouseMove(TShiftState s, int x, int y) {
  if (bar_.Tracking()) {
    if (bar_.MouseMove({x, y})) SetTopIndex(bar_.Position());
  } else if (tracking_ && (s & ssLeft)) {
    // The point is clamped into the item area, so a drag above, below or beside the list selects
    // the edge row instead of nothing. Below the last item, ItemAtPos still gives -1 and
    // SelectByUser ignores it.
    const int row = std::clamp(y, 0, std::max(ClientHeight() - 1, 0));
    SelectByUser(ItemAtPos({std::clamp(x, 0, std::max(ItemsWidth() - 1, 0)), row}));
  }
  TCustomControl::MouseMove(s, x, y);
}

void TCustomListBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    if (bar_.Tracking()) Invalidate();
    bar_.MouseUp();
    tracking_ = false;
  }
  TCustomControl::MouseUp(b, s, x, y);
}

// A positive delta scrolls toward the first item. Integer division turns part of a notch into
// fewer rows.
void TCustomListBox::MouseWheel(int delta) { SetTopIndex(top_ - delta * 3 / WHEEL_DELTA); }

void TCustomListBox::WndProc(TMessage& m) {
  // Messages taken by the border handling stop here.
  if (ClientEdgeMessage(m, border_style_)) return;
  switch (m.Msg) {
    // Asking for arrows and characters keeps them from the dialog's own navigation.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_LBUTTONDBLCLK: {
      // Only a double click on an item is one; on the scroll bar it scrolls again.
      SyncBar();
      const TPoint p = MousePos(m.LParam);
      if (ItemAtPos(p) < 0) {
        // A double click anywhere else is handled as a plain press.
        m.Msg = WM_LBUTTONDOWN;
        TCustomControl::WndProc(m);
        return;
      }
      break;
    }
    case WM_MOUSEWHEEL: MouseWheel(WheelDelta(m.WParam)); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED: Invalidate(); break;
    // A new client height changes LastTop, so the top row is clamped again.
    case WM_SIZE: SetTopIndex(top_); break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TCustomListBox::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_KEYDOWN) {
    // The visible rows serve as the page size for PageUp and PageDown.
    const int next = StepIndex(item_index_, static_cast<uint16_t>(m.WParam), items_.Count(), VisibleRows());
    if (next != item_index_) SelectByUser(next);
    return;
  }
  // Characters below 0x20 are control characters and go on to the base handler.
  if (m.Msg == WM_CHAR && m.WParam >= 0x20) {
    const int next = NextItemStartingWith(items_, item_index_, static_cast<char32_t>(m.WParam));
    if (next >= 0) SelectByUser(next);
    return;
  }
  TCustomControl::DefaultHandler(m);
}

}  // namespace tavrel
