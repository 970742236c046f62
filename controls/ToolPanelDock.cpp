// Panels dragged off a bar to float, and dropped on a bar again.
#include <algorithm>
#include <memory>

#include "controls/ToolPanelTab.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/mousetrack.h"

namespace tavrel {

namespace {

// The window a floating panel lives in; it goes once the panel has left
// it, docked again or destroyed.
class TToolPanelFloatForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& m) override {
    TForm::WndProc(m);
    if (m.Msg == CM_CONTROLLISTCHANGE && !m.LParam && ControlCount() == 0 && !released_ &&
        !(ComponentState() & csDestroying)) {
      released_ = true;
      Hide();
      Release();
    }
  }

 protected:
  bool ShowActivates() const override { return false; }

 private:
  bool released_ = false;
};

// Every tab bar inside a window, depth first.
void FindBars(TWinControl* w, std::vector<TAdvToolPanelTab*>& out) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    if (auto* bar = dynamic_cast<TAdvToolPanelTab*>(w->Controls(i))) out.push_back(bar);
    if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i))) FindBars(c, out);
  }
}

// One caption drag. Shared with the loop's entry points, so that a handler
// that ends the loop (and frees the loop object) leaves them something to
// look at on the way out.
struct PanelDrag {
  TAdvToolPanelTab* bar;
  TAdvToolPanel* panel;
  TDragDockObject own;
  TDragDockObject* source;  // a start handler's own object, or `own`
  TAdvToolPanelTab* target = nullptr;
  bool accepted = false;
  TPoint last;
  bool ended = false;
  PanelDrag(TAdvToolPanelTab* b, TAdvToolPanel* p) : bar(b), panel(p), own(p), source(&own) {}
};

// A panel dragged by its caption: dropped on a bar's dock strip (one that
// accepts it) it docks there, anywhere else it floats in a window of its own.
class TPanelDockDrag : public TMouseTracker {
 public:
  explicit TPanelDockDrag(std::shared_ptr<PanelDrag> d) : d_(std::move(d)) {}

  void Move(TPoint screen) override { Over(d_, screen); }

  void Release(TPoint screen) override {
    const std::shared_ptr<PanelDrag> d = d_;
    Over(d, screen);
    if (d->ended) return;
    d->ended = true;
    TAdvToolPanel* p = d->panel;
    TAdvToolPanelTab* target = d->accepted ? d->target : nullptr;
    if (d->target) Send(d, d->target, screen, dsDragLeave);
    if (p->HasState(csDestroying)) return;
    p->ClearMouseDown();  // the button went up outside the panel's own handling
    if (target && !target->HasState(csDestroying)) {
      const TPoint at = target->ScreenToClient(screen);
      target->DockDrop(d->source, at.X, at.Y);
      if (!p->HasState(csDestroying)) p->DoEndDock(target, at.X, at.Y);
      return;
    }
    // Floats at the drop point with the panel's size, less its caption bar.
    FloatToolPanel(p, Bounds(screen.X, screen.Y, p->Width(), p->Height() - ToolPanelCaptionHeight));
  }

  void Cancel() override {
    const std::shared_ptr<PanelDrag> d = d_;
    if (d->ended) return;
    d->ended = true;
    // A bar going away is told nothing more.
    if (d->target && !d->target->HasState(csDestroying)) Send(d, d->target, d->last, dsDragLeave);
    TAdvToolPanel* p = d->panel;
    if (p->HasState(csDestroying)) return;
    p->SetDocking(false);
    p->ClearMouseDown();
    if (!d->bar->HasState(csDestroying)) d->bar->SetPanelState(p, psOpened);
    const TPoint at = p->ScreenToClient(d->last);
    p->DoEndDock(nullptr, at.X, at.Y);
  }

  bool Uses(const TControl* c) const override {
    return !d_->ended && (c == d_->bar || c == d_->panel || c == d_->target);
  }

 private:
  static bool Send(const std::shared_ptr<PanelDrag>& d, TAdvToolPanelTab* bar, TPoint p, TDragState state) {
    const TPoint at = bar->ScreenToClient(p);
    bool accept = true;
    bar->DockOver(d->source, at.X, at.Y, state, accept);
    return accept;
  }

  // The bar whose strip lies under the pointer, of those that take docks.
  static TAdvToolPanelTab* BarAt(TPoint screen) {
    std::vector<TAdvToolPanelTab*> bars;
    if (TApplication* app = Application())
      for (TForm* f : app->Forms()) FindBars(f, bars);
    for (TAdvToolPanelTab* b : bars)
      if (b->AutoDock() && PtInRect(b->DockStrip(), screen)) return b;
    return nullptr;
  }

  static void Over(std::shared_ptr<PanelDrag> d, TPoint p) {  // a copy: the loop may end under a handler
    d->last = p;
    if (d->ended) return;
    d->source->DragPos = p;
    ChangeDragTarget(d->target, d->accepted, BarAt(p), d->ended,
                     [&](TAdvToolPanelTab* bar, TDragState st) { return Send(d, bar, p, st); });
    if (d->ended) return;
    d->source->DragTarget = d->target;
    d->source->Floating = !(d->target && d->accepted);
  }

  std::shared_ptr<PanelDrag> d_;
};

}  // namespace

void FloatToolPanel(TAdvToolPanel* p, const TRect& screen) {
  auto* host = TComponent::Create<TToolPanelFloatForm>(Application());
  host->SetBorderStyle(TFormBorderStyle::bsToolWindow);
  host->SetBoundsRect(screen);
  p->SetAlign(alNone);
  p->SetParent(host);
  p->SetAlign(alClient);
  p->SetDocking(true);
  p->SetFloating(true);
  p->Show();
  host->Show();
  const TPoint at = host->ScreenToClient(screen.TopLeft());
  p->DoEndDock(host, at.X, at.Y);
}

// ---- docking ----------------------------------------------------------------

TRect TAdvToolPanelTab::DockStrip() const {
  const int w = Width(), h = Height();
  TRect r;
  switch (position_) {
    case ppLeft: r = Rect(0, 0, 100, h); break;
    case ppRight: r = Rect(w - 100, 0, w, h); break;
    case ppTop: r = Rect(0, 0, w, 100); break;
    case ppBottom: r = Rect(0, h - 100, w, h); break;
  }
  const TPoint a = ClientToScreen(r.TopLeft()), b = ClientToScreen({r.Right, r.Bottom});
  return Rect(a.X, a.Y, b.X, b.Y);
}

void TAdvToolPanelTab::DockOver(TDragDockObject* source, int x, int y, TDragState state, bool& accept) {
  accept = source && dynamic_cast<TAdvToolPanel*>(source->Control);
  if (source) source->DockRect = DockStrip();
  TCustomPanel::DockOver(source, x, y, state, accept);
  accept = accept && source && dynamic_cast<TAdvToolPanel*>(source->Control);
}

void TAdvToolPanelTab::DockDrop(TDragDockObject* source, int x, int y) {
  auto* p = source ? dynamic_cast<TAdvToolPanel*>(source->Control) : nullptr;
  if (!p) return;
  auto* old = dynamic_cast<TAdvToolPanelTab*>(p->Tab());
  if (old && old != this) old->RemovePanel(p);
  if (PanelIndex(p) < 0) InsertPanel(p);
  p->ClearFocusLook();
  p->SetDocking(false);
  p->SetFloating(false);
  p->SetDragKind(dkDrag);
  p->SetDragMode(dmManual);
  const int ow = p->OpenWidth();
  p->SetTab(this);
  p->SetAlign(alNone);
  switch (position_) {
    case ppLeft:
      p->SetParent(Parent());
      p->SetLeft(tab_width_);
      p->SetAlign(alLeft);
      p->SetTop(Top() + 10);
      break;
    case ppRight:
      p->SetLeft(Left() - ow - 1);
      p->SetWidth(ow);
      p->SetAlign(alRight);
      p->SetParent(Parent());
      break;
    case ppTop:
      p->SetParent(Parent());
      p->SetTop(tab_width_);
      p->SetAlign(alTop);
      break;
    case ppBottom:
      p->SetTop(Top() - ow - 1);
      p->SetHeight(ow);
      p->SetAlign(alBottom);
      p->SetParent(Parent());
      break;
  }
  p->Show();
  p->SetOpenWidth(ow);
  p->SetLocked(true);
  p->SetOpenWidth(ow);
  if (Vertical())
    p->SetWidth(ow);
  else
    p->SetHeight(ow);
  if (OnDockDrop) OnDockDrop(this, source, x, y);
}

void TAdvToolPanelTab::BeginDockDrag(TAdvToolPanel* p) {
  TApplication* app = Application();
  if (!app || app->MouseTracker()) return;
  auto d = std::make_shared<PanelDrag>(this, p);
  d->last = GetCursorPos();
  // Automatic while the drag runs; its end makes it manual again.
  p->SetDragKind(dkDock);
  p->SetDragMode(dmAutomatic);
  app->BeginMouseTracking(std::make_unique<TPanelDockDrag>(d));
  TDragDockObject* given = nullptr;
  p->DoStartDock(given);
  if (given) d->source = given;
}

void TAdvToolPanelTab::CancelDockDrag(TAdvToolPanel*) {
  if (TApplication* app = Application(); app && app->MouseTracker() && app->MouseTracker()->Uses(this))
    app->CancelMouseTracking();
}

}  // namespace tavrel
