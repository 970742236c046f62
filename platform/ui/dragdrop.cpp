#include "platform/ui/dragdrop.h"

#include <cstdlib>

#include "platform/ui/mousetrack.h"

namespace tavrel {

namespace {

// The enabled control under a screen point, on the showing form that
// takes input there, the last made first (the one on top).
TControl* ControlAtScreen(TPoint p) {
  TApplication* app = Application();
  if (!app) return nullptr;
  TForm* modal = app->ModalForm();
  const std::vector<TForm*> forms = app->Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    TForm* f = *it;
    if (!f->Showing() || !f->Enabled() || (modal && f != modal) || !PtInRect(f->BoundsRect(), p)) continue;
    return f->ControlAtFormPoint({p.X - f->Left(), p.Y - f->Top()});
  }
  return nullptr;
}

bool Inside(const TControl* c, const TControl* container) {
  for (; c; c = c->Parent())
    if (c == container) return true;
  return false;
}

// One drag or dock. The state is shared with the loop's entry points, so
// that a handler that ends the loop (and frees the loop object) leaves
// them something to look at on the way out.
struct DragState {
  TControl* source;
  bool dock;
  int threshold;
  TPoint start;  // where the press was, screen coordinates
  TPoint grab;   // the press relative to the source's top left
  TPoint last;   // the pointer as the loop last saw it
  bool started = false;
  bool ended = false;
  TObject* dragged = nullptr;    // what targets see as the source
  TDragObject* given = nullptr;  // a start handler's own object
  std::unique_ptr<TDragDockObject> dockObject;
  TControl* target = nullptr;
  bool accepted = false;
  TCursor savedCursor = crDefault;
};

class TDragLoop : public TMouseTracker {
 public:
  TDragLoop(TControl& source, TPoint start, int threshold) : s_(std::make_shared<DragState>()) {
    s_->source = &source;
    s_->dock = source.DragKind() == dkDock;
    s_->threshold = threshold;
    s_->start = start;
    s_->last = start;
    s_->grab = {start.X - source.ClientToScreen({0, 0}).X, start.Y - source.ClientToScreen({0, 0}).Y};
  }
  TControl* Source() const { return s_->ended ? nullptr : s_->source; }

  static void Start(const std::shared_ptr<DragState>& s) {
    s->started = true;
    TControl* src = s->source;
    if (s->dock) {
      TDragDockObject* obj = nullptr;
      src->DoStartDock(obj);
      if (s->ended) return;
      if (!obj) {
        s->dockObject = std::make_unique<TDragDockObject>(src);
        obj = s->dockObject.get();
      }
      s->given = obj;
      s->dragged = obj;
    } else {
      TDragObject* obj = nullptr;
      src->DoStartDrag(obj);
      if (s->ended) return;
      s->given = obj;
      s->dragged = obj ? static_cast<TObject*>(obj) : src;
    }
    if (TScreen* screen = Screen()) s->savedCursor = screen->Cursor();
  }

  void Move(TPoint p) override { Move(s_, p, false); }

  // The pointer moved to p (or the drag is to start now): starts the drag
  // once the threshold is passed, then finds the target.
  static void Move(std::shared_ptr<DragState> s, TPoint p, bool now) {  // a copy: the loop may end under a handler
    s->last = p;
    if (s->ended) return;
    if (!s->started) {
      const bool far = std::abs(p.X - s->start.X) >= s->threshold || std::abs(p.Y - s->start.Y) >= s->threshold;
      if (!now && !far) return;
      Start(s);
    }
    if (!s->ended) Over(s, p);
  }

  void Release(TPoint p) override {
    const std::shared_ptr<DragState> s = s_;
    s->last = p;
    if (!s->started || s->ended) {
      s->ended = true;
      return;
    }
    Over(s, p);
    if (s->ended) return;
    if (s->dock) {
      Dock(s, p);
      return;
    }
    TControl* target = s->target;
    const bool drop = s->accepted;
    if (target) Send(s, target, p, dsDragLeave);
    if (!s->ended && target && drop) {
      const TPoint at = target->ScreenToClient(p);
      target->DragDrop(s->dragged, at.X, at.Y);
    }
    Finish(s, drop ? target : nullptr, p);
  }

  void Cancel() override {
    const std::shared_ptr<DragState> s = s_;
    if (!s->started || s->ended) {
      s->ended = true;
      return;
    }
    // A target going away is told nothing more.
    if (s->target && !s->target->HasState(csDestroying)) {
      if (s->dock)
        SendDock(s, static_cast<TWinControl*>(s->target), s->last, dsDragLeave);
      else
        Send(s, s->target, s->last, dsDragLeave);
    }
    if (!s->ended) Finish(s, nullptr, s->last);
  }

  bool Uses(const TControl* c) const override { return !s_->ended && (c == s_->source || c == s_->target); }

 private:
  static bool Send(const std::shared_ptr<DragState>& s, TControl* target, TPoint p, TDragState state) {
    const TPoint at = target->ScreenToClient(p);
    bool accept = true;
    target->DragOver(s->dragged, at.X, at.Y, state, accept);
    return accept;
  }

  // The dock site under the pointer that will take the source: not the
  // source nor a control inside it; a site that declines leaves it to the
  // sites around it.
  static TWinControl* DockSiteAt(const std::shared_ptr<DragState>& s, TPoint p) {
    TControl* c = ControlAtScreen(p);
    while (c && Inside(c, s->source)) c = s->source->Parent();
    for (; c; c = c->Parent()) {
      auto* w = dynamic_cast<TWinControl*>(c);
      if (!w || !w->DockSite()) continue;
      const TPoint o = w->ClientToScreen({0, 0});
      const TPoint in = w->ClientOffset();
      TRect influence = Bounds(o.X - in.X, o.Y - in.Y, w->Width(), w->Height());
      bool canDock = true;
      w->GetSiteInfo(s->source, influence, p, canDock);
      if (s->ended || s->source->HasState(csDestroying)) return nullptr;
      if (canDock && PtInRect(influence, p)) return w;
    }
    return nullptr;
  }

  // Tells a dock site of the source over it; its answer.
  static bool SendDock(const std::shared_ptr<DragState>& s, TWinControl* site, TPoint p, TDragState state) {
    const TPoint at = site->ScreenToClient(p);
    bool accept = true;
    site->DockOver(static_cast<TDragDockObject*>(s->given), at.X, at.Y, state, accept);
    return accept;
  }

  static void Over(const std::shared_ptr<DragState>& s, TPoint p) {
    if (s->given) s->given->DragPos = p;
    if (s->dock) {
      auto* obj = static_cast<TDragDockObject*>(s->given);
      const TRect carried = Bounds(p.X - s->grab.X, p.Y - s->grab.Y, s->source->Width(), s->source->Height());
      TWinControl* site = DockSiteAt(s, p);
      if (s->ended) return;
      ChangeDragTarget<TControl>(s->target, s->accepted, site, s->ended, [&](TControl* t, TDragState st) {
        obj->DockRect = carried;  // where the control would go, which the site may change
        return SendDock(s, static_cast<TWinControl*>(t), p, st);
      });
      if (s->ended) return;
      obj->DragTarget = s->target;
      obj->Floating = !(s->target && s->accepted);
      ShowCursor(s->source->DragCursor());
      return;
    }
    ChangeDragTarget<TControl>(s->target, s->accepted, ControlAtScreen(p), s->ended,
                               [&](TControl* t, TDragState st) { return Send(s, t, p, st); });
    if (s->ended) return;
    if (s->given) s->given->DragTarget = s->target;
    ShowCursor(s->target && s->accepted ? s->source->DragCursor() : crNoDrop);
  }

  static void ShowCursor(TCursor c) {
    if (TScreen* screen = Screen()) screen->SetCursor(c);
  }

  static void Dock(const std::shared_ptr<DragState>& s, TPoint p) {
    TControl* c = s->source;
    auto* obj = static_cast<TDragDockObject*>(s->given);
    auto* site = s->accepted ? static_cast<TWinControl*>(s->target) : nullptr;
    if (site) {
      SendDock(s, site, p, dsDragLeave);
      if (s->ended) return;
    }
    // A site the control was docked in may keep it.
    TWinControl* host = c->Parent();
    if (host && host != site && host->DockSite() && !host->DoUnDock(site, c)) {
      if (!s->ended) Finish(s, nullptr, p);
      return;
    }
    if (s->ended) return;
    if (site) {
      const TPoint at = site->ScreenToClient(p);
      site->DockDrop(obj, at.X, at.Y);
      if (!s->ended) Finish(s, site, p);
      return;
    }
    // Floats where the pointer carried it: in the form it floats in
    // already, or in a new one.
    const TPoint topLeft{p.X - s->grab.X, p.Y - s->grab.Y};
    auto* form = dynamic_cast<TDockForm*>(c->Parent());
    TApplication* app = Application();
    if (!form && app) form = TComponent::Create<TDockForm>(app);
    if (form) {
      form->SetBounds(topLeft.X, topLeft.Y, c->Width(), c->Height());
      c->SetParent(form);
      c->SetBounds(0, 0, c->Width(), c->Height());
      form->Show();
    }
    Finish(s, form, p);
  }

  static void Finish(const std::shared_ptr<DragState>& s, TControl* target, TPoint p) {
    s->ended = true;
    ShowCursor(s->savedCursor);
    TControl* src = s->source;
    if (src->HasState(csDestroying)) return;
    const TPoint at = (target ? target : src)->ScreenToClient(p);
    if (s->dock)
      src->DoEndDock(target, at.X, at.Y);
    else
      src->DoEndDrag(target, at.X, at.Y);
  }

  std::shared_ptr<DragState> s_;

 public:
  const std::shared_ptr<DragState>& State() const { return s_; }
};

TDragLoop* RunningDrag() {
  TApplication* app = Application();
  return app ? dynamic_cast<TDragLoop*>(app->MouseTracker()) : nullptr;
}

}  // namespace

// ---- the control's side -----------------------------------------------------------

void TControl::BeginDrag(bool immediate, int threshold) { BeginDragAt(GetCursorPos(), immediate, threshold); }

void TControl::BeginDragAt(TPoint screen, bool immediate, int threshold) {
  TApplication* app = Application();
  if (!app || Dragging()) return;
  control_state_ &= ~(csLButtonDown | csClicked);  // the press is the drag's now
  auto loop = std::make_unique<TDragLoop>(*this, screen, threshold < 0 ? kDragThreshold : threshold);
  const std::shared_ptr<DragState> state = loop->State();
  app->BeginMouseTracking(std::move(loop));
  if (immediate) TDragLoop::Move(state, state->last, true);
}

void TControl::EndDrag(bool drop) {
  TApplication* app = Application();
  if (!app || !Dragging()) return;
  if (drop)
    app->EndMouseTracking(RunningDrag()->State()->last);
  else
    app->CancelMouseTracking();
}

bool TControl::Dragging() const {
  const TDragLoop* loop = RunningDrag();
  return loop && loop->Source() == this;
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::DoStartDock(TDragDockObject*& dragObject) {
  if (OnStartDock) OnStartDock(this, dragObject);
}

void TControl::DoEndDock(TObject* target, int x, int y) {
  if (OnEndDock) OnEndDock(this, target, x, y);
}

// ---- the dock site's side ---------------------------------------------------------

void TWinControl::GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, client, influenceRect, mousePos, canDock);
}

void TWinControl::DockOver(TDragDockObject* source, int x, int y, TDragState state, bool& accept) {
  if (OnDockOver) OnDockOver(this, source, x, y, state, accept);
}

void TWinControl::DockDrop(TDragDockObject* source, int x, int y) {
  TControl* c = source->Control;
  const TRect r = source->DockRect;
  const TPoint at = ScreenToClient(r.TopLeft());
  c->SetParent(this);
  c->SetBounds(at.X, at.Y, r.Width(), r.Height());
  if (OnDockDrop) OnDockDrop(this, source, x, y);
}

bool TWinControl::DoUnDock(TWinControl* newTarget, TControl* client) {
  bool allow = true;
  if (OnUnDock) OnUnDock(this, client, newTarget, allow);
  return allow;
}

// ---- the floating form ----------------------------------------------------------------

const ClassInfo& TDockForm::Class() {
  static const ClassInfo ci = ClassBuilder<TDockForm>("TDockForm", TForm::Class()).build();
  return ci;
}

TDockForm::TDockForm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  SetFormStyle(TFormStyle::fsStayOnTop);
}

void TDockForm::WndProc(TMessage& m) {
  if (m.Msg == CM_RELEASE && ControlCount() > 0) return;  // it has a control again: still needed
  TForm::WndProc(m);
  // Empty once its control went elsewhere: it has nothing left to float.
  if (m.Msg == CM_CONTROLLISTCHANGE && m.LParam == 0 && ControlCount() == 0 && !HasState(csDestroying)) Release();
}

}  // namespace tavrel
