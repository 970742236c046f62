/*
 * Runs each form as a top-level window: the form owns a backend window and an off-screen cairo
 * surface. It paints its control tree into that surface and presents the changed part no more than
 * once per display refresh. Mouse, key, character, activation and resize events from the backend
 * come in through the Inject methods and are routed to the capture, the focused or the pointed-at
 * control. The one TApplication, reached through g_application, runs the message loop and the hint
 * timers, and tracks popups, mouse tracking, modal forms, pressed keys and the refresh timer on
 * its hidden window. Forms, controls and the application tell each other through ControlDestroying
 * when a control goes, so none of them keeps a pointer to it.
 */
#include "platform/ui/forms.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/ui/drawtext.h"
#include "platform/ui/mousetrack.h"

namespace tavrel {

namespace {
// The running application: the one registry of the window layer.
TApplication* g_application = nullptr;

// Timer ids on the application's hidden window. WndProc tells the timers apart by id, and
// KillTimer stops each one alone.
constexpr uintptr_t kHintShowTimer = 1;
constexpr uintptr_t kHintHideTimer = 2;
constexpr uintptr_t kRefreshTimer = 3;

// The part of a hint before its first '|', or the whole hint when it has none (find gives npos):
// "Save|Saves the file" gives "Save".
std::string ShortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }
}  // namespace

TApplication* Application() { return g_application; }
// Null while no application exists, like every other use of g_application below.
TScreen* Screen() { return g_application ? &g_application->Screen() : nullptr; }

// Without an application, reading the pointer gives the origin and setting it does nothing.
TPoint GetCursorPos() { return g_application ? g_application->Backend().CursorPos() : TPoint{}; }
void SetCursorPos(TPoint p) {
  if (g_application) g_application->Backend().SetCursorPos(p);
}

// ---- TForm -----------------------------------------------------------------

namespace {
// The names are listed in the order of the enumerators, so an enumerator's value is its index
// here.
const EnumInfo kPositionInfo{"TPosition",
                             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                              "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
const EnumInfo kFormBorderStyleInfo{"TFormBorderStyle",
                                    {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const EnumInfo kBorderIconInfo{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
}  // namespace

const ClassInfo& TForm::Class() {
  // ClientWidth and ClientHeight are published but not stored: the size is kept through the form's
  // bounds. Each defaultValue matches the value the constructor or the member leaves unset.
  static const ClassInfo ci = ClassBuilder<TForm>("TForm", TCustomControl::Class())
                                  .prop("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth)
                                  .stored(false)
                                  .prop("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight)
                                  .stored(false)
                                  .prop("Position", &TForm::Position, &TForm::SetPosition)
                                  .enumType(kPositionInfo)
                                  .defaultValue(int64_t{static_cast<int>(TPosition::poDesigned)})
                                  .prop("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle)
                                  .enumType(kFormBorderStyleInfo)
                                  .defaultValue(int64_t{static_cast<int>(TFormBorderStyle::bsSizeable)})
                                  .prop("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons)
                                  .setOf(kBorderIconInfo)
                                  .defaultValue(int64_t{biSystemMenu | biMinimize | biMaximize})
                                  .prop("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview)
                                  .event("OnCreate", &TForm::OnCreate)
                                  .event("OnShow", &TForm::OnShow)
                                  .event("OnHide", &TForm::OnHide)
                                  .event("OnActivate", &TForm::OnActivate)
                                  .event("OnDeactivate", &TForm::OnDeactivate)
                                  .event("OnDestroy", &TForm::OnDestroy)
                                  .event("OnClose", &TForm::OnClose)
                                  .event("OnCloseQuery", &TForm::OnCloseQuery)
                                  .publish(kWinControlPublished)
                                  .formRoot()
                                  .build();
  return ci;
}

// A new form starts hidden, with the button-face colour and its own font, and at 320 by 240 at the
// origin. It accepts child controls at design and at run time.
TForm::TForm(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  style_ |= csAcceptsControls;
  SetBounds(0, 0, 320, 240);
  // The first form constructed inside the CreateForm that makes the main
  // form is that form: its own base comes before anything it builds.
  if (TApplication* app = Application(); app && owner == app && app->making_main_ && !app->main_being_made_)
    app->main_being_made_ = this;
}

TForm::~TForm() = default;

void TForm::AfterConstruction() {
  // The backend window is made here, after the form is constructed, and at once given the form's
  // bounds. OnCreate runs after that, so its handlers can already move or show a windowed form.
  // Without an application the form has no window, and every window_ call below is skipped.
  TCustomControl::AfterConstruction();
  if (TApplication* app = Application()) {
    window_ = app->Backend().CreateWindow(*this);
    if (window_) window_->SetBounds(BoundsRect());
  }
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  // WM_DESTROY and OnDestroy run while the children still exist, before the base class takes them
  // down.
  Perform(WM_DESTROY);
  if (OnDestroy) OnDestroy(this);
  TCustomControl::BeforeDestruction();
  // The screen's active form is cleared so it cannot point at a form being destroyed. The backend
  // window is released last.
  if (TScreen* s = Screen(); s && s->active_form_ == this) s->active_form_ = nullptr;
  window_.reset();
}

void TForm::ControlDestroying(TControl* c) {
  // Drops every reference to c or to anything inside it: its overlay entry, the focus when c is or
  // holds the active control, and the capture. The application then clears its own references.
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), c), overlays_.end());
  if (active_ &&
      (active_ == c || (dynamic_cast<TWinControl*>(c) && static_cast<TWinControl*>(c)->ContainsControl(active_))))
    active_ = nullptr;
  if (capture_ &&
      (capture_ == c || (dynamic_cast<TWinControl*>(c) && static_cast<TWinControl*>(c)->ContainsControl(capture_))))
    SetCaptureControl(nullptr);
  if (TApplication* app = Application()) app->ControlDestroying(c);
}

void TForm::SetBounds(int l, int t, int w, int h) {
  TCustomControl::SetBounds(l, t, w, h);
  // The backend window follows each change of bounds. The surface is only reallocated once the
  // form has been shown.
  if (window_) window_->SetBounds(BoundsRect());
  if (shown_) EnsureSurface();
}

void TForm::SetFormStyle(TFormStyle v) {
  form_style_ = v;
  // Only fsStayOnTop keeps the window above others; any other style lets it go back to normal
  // stacking.
  if (window_) window_->SetStayOnTop(v == TFormStyle::fsStayOnTop);
}

namespace {
// Windowless children are not walked: they paint inside their parent's client area, which is
// already invalid.
void InvalidateTree(TWinControl* c) {
  c->InvalidateRect(c->ClientRect());
  for (int i = 0; i < c->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) InvalidateTree(w);
}
bool TreeNeedsPaint(const TWinControl* c) {
  // A hidden control reports nothing for its whole subtree, just as PaintTree skips it.
  if (!c->Visible()) return false;
  if (!IsRectEmpty(c->UpdateRect()) || c->FrameNeedsPaint()) return true;
  for (int i = 0; i < c->ControlCount(); ++i)
    if (auto* w = dynamic_cast<const TWinControl*>(c->Controls(i)); w && TreeNeedsPaint(w)) return true;
  return false;
}
}  // namespace

void TForm::EnsureSurface() {
  // The surface is at least 1 by 1, so a zero client size still has one. It is rebuilt only when
  // the size differs: going from 300x200 to 310x200 makes a new surface filled with Color(), and
  // the whole tree is invalidated to paint over it.
  const int w = std::max(ClientWidth(), 1), h = std::max(ClientHeight(), 1);
  if (surface_ && cairo_image_surface_get_width(surface_.get()) == w &&
      cairo_image_surface_get_height(surface_.get()) == h)
    return;
  surface_ = NewSurface(w, h, Color());
  InvalidateTree(this);
}

void TForm::PlaceForShow() {
  // Placement happens once per form, on its first Show; later shows keep wherever the form has
  // been moved.
  if (placed_) return;
  placed_ = true;
  TApplication* app = Application();
  TRect around;
  switch (position_) {
    case TPosition::poOwnerFormCenter:
    case TPosition::poMainFormCenter: {
      // poOwnerFormCenter tries the owning form first, then falls back to the main form. A form
      // never centres on itself.
      TForm* other = position_ == TPosition::poOwnerFormCenter ? dynamic_cast<TForm*>(Owner()) : nullptr;
      if (!other && app) other = app->MainForm();
      if (other && other != this) around = other->BoundsRect();
      break;
    }
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: break;
    // poDesigned and the other default positions keep the form's own bounds.
    default: return;
  }
  // When no other form is found, the screen is used. On a 1024x768 screen a 320x240 form goes to
  // left 352, top 264.
  if (IsRectEmpty(around) && app) around = Rect(0, 0, app->Screen().Width(), app->Screen().Height());
  if (IsRectEmpty(around)) return;
  SetBounds(around.Left + (around.Width() - Width()) / 2, around.Top + (around.Height() - Height()) / 2, Width(),
            Height());
}

void TForm::Show() {
  // A second Show only raises the window. The first one places the form, builds the surface,
  // invalidates everything, shows the window, runs OnShow, and then activates the form when
  // ShowActivates says so.
  SetVisible(true);
  if (shown_) {
    if (window_) window_->Raise();
    return;
  }
  PlaceForShow();
  shown_ = true;
  EnsureSurface();
  InvalidateTree(this);
  if (window_) window_->SetVisible(true);
  if (OnShow) OnShow(this);
  if (ShowActivates()) InjectActivate(true);
}

void TForm::Hide() {
  if (!shown_) return;
  shown_ = false;
  SetVisible(false);
  if (window_) window_->SetVisible(false);
  // A hidden form gives up activation before OnHide runs.
  if (active_form_) InjectActivate(false);
  if (OnHide) OnHide(this);
}

bool TForm::CloseQuery() {
  // With no OnCloseQuery handler the form may always close.
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  // During ShowModal a close only sets the result. The modal loop then runs CloseQuery and OnClose
  // itself.
  if (modal_) {  // the modal loop closes it
    modal_result_ = mrCancel;
    return;
  }
  // A request arriving while one is handled (a handler's message run meets
  // a second event of the same click) is that same request.
  if (closing_) return;
  TApplication* app = Application();
  // The main form still being made: its close waits until it is whole, so
  // that its handlers meet it as they do any close of the main form.
  if (app && app->main_being_made_ == this) {
    // The held close is run by MakingMainForm::Made once the main form is complete.
    app->close_held_ = true;
    return;
  }
  closing_ = true;
  // The guard clears closing_ on every way out: the early returns after a refusal, and any
  // exception from a handler.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{closing_};
  if (!CloseQuery()) return;
  // The main form defaults to caFree and any other form to caHide; OnClose may change this.
  TCloseAction action = app && app->MainForm() == this ? TCloseAction::caFree : TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  // Closing the main form with any action other than caNone ends the application and hides the
  // form. It does not free it.
  if (app && app->MainForm() == this) {
    app->Terminate();
    Hide();
    return;
  }
  if (action == TCloseAction::caHide || action == TCloseAction::caMinimize)
    Hide();
  else if (action == TCloseAction::caFree)
    Release();
}

// Freeing goes through the queue: CM_RELEASE reaches WndProc, which calls Destroy only after the
// handler that asked for it has returned.
void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

TModalResult TForm::ShowModal() {
  TApplication* app = Application();
  if (!app) throw EOWException("ShowModal needs an application");
  // A form already modal or already showing cannot start a modal loop.
  if (modal_ || Showing()) throw EOWException("Cannot make a visible window modal");
  app->CancelHint();
  app->ClosePopup();
  TWinControl* focusBefore = Screen() ? Screen()->ActiveControl() : nullptr;
  TForm* formBefore = Screen() ? Screen()->ActiveForm() : nullptr;
  modal_ = true;
  modal_result_ = mrNone;
  app->modal_.push_back(this);
  // The guard takes the form off the modal stack even when a handler inside the loop throws.
  struct Leave {  // on every way out, exceptions from handlers included
    TForm* f;
    TApplication* app;
    ~Leave() {
      app->modal_.erase(std::remove(app->modal_.begin(), app->modal_.end(), f), app->modal_.end());
      f->modal_ = false;
    }
  } leave{this, app};
  // The previous form is deactivated before this one shows, so only one form is active at a time.
  if (formBefore) formBefore->InjectActivate(false);
  Show();
  // The first control in tab order takes the focus, as a dialog opens.
  if (!ActiveControl()) SelectNext(nullptr, true, true);
  // Each turn runs the queued messages. A Close, a ModalResult set by a control, or the end of the
  // application (mrCancel) ends the wait. A refusal from CloseQuery or an OnClose of caNone sets
  // the result back to mrNone, and the loop waits again.
  while (modal_result_ == mrNone) {
    app->HandleMessage();
    if (app->Terminated()) modal_result_ = mrCancel;
    if (modal_result_ == mrNone) continue;
    // Closing may be refused: CloseQuery, or OnClose with caNone.
    if (!CloseQuery()) {
      modal_result_ = mrNone;
      continue;
    }
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::caNone) modal_result_ = mrNone;
  }
  // The previous form gets activation back, and its old focus is restored only if that form is
  // still showing and the control is still inside it and can take focus.
  const TModalResult result = modal_result_;
  Hide();
  if (formBefore && formBefore->Showing()) {
    formBefore->InjectActivate(true);
    if (focusBefore && formBefore->ContainsControl(focusBefore) && focusBefore->CanFocus())
      formBefore->SetFocusedControl(focusBefore);
  }
  return result;
}

void TForm::SetOverlay(TWinControl* c, bool on) {
  // Turning off an overlay that was never set does nothing.
  auto it = std::find(overlays_.begin(), overlays_.end(), c);
  if (!on) {
    if (it != overlays_.end()) overlays_.erase(it);
    return;
  }
  // Only a direct child can be an overlay, because RaiseOverlays only reorders the form's own
  // children.
  if (c->Parent() != this) throw EOWException("An overlay must be a child of its form");
  if (it == overlays_.end()) overlays_.push_back(c);
  RaiseOverlays();
}

bool TForm::IsOverlay(const TControl* c) const {
  return std::find(overlays_.begin(), overlays_.end(), c) != overlays_.end();
}

void TForm::RaiseOverlays() {
  // A stable partition moves the overlays to the end of the child list and keeps the order within
  // each group: [A, O, B] with O an overlay becomes [A, B, O]. Later siblings count as above
  // earlier ones.
  auto& list = controls_;
  auto notOverlay = [this](TControl* c) { return !IsOverlay(c); };
  std::stable_partition(list.begin(), list.end(), notOverlay);
}

// Calls f with the form rectangle of every visible window that clips c:
// windowed siblings above it and above each of its parents; for a windowless
// control every windowed sibling, since those clip the parent it paints on.
template <class F>
void TForm::ForEachAbove(const TControl& c, F&& f) const {
  // At the first level a windowless control starts with above set, so every windowed sibling clips
  // it, even the earlier ones. At the levels further up, only the siblings after the ancestor
  // count.
  const bool windowless = !dynamic_cast<const TWinControl*>(&c);
  for (const TControl* x = &c; x->Parent(); x = x->Parent()) {
    const TWinControl* p = x->Parent();
    bool above = windowless && x == &c;
    for (int i = 0; i < p->ControlCount(); ++i) {
      const TControl* s = p->Controls(i);
      if (s == x) {
        above = true;
        continue;
      }
      if (above && s->Visible() && dynamic_cast<const TWinControl*>(s)) f(s->FormRect());
    }
  }
}

bool TForm::CoveredAbove(const TControl& c, const TRect& formRect) const {
  // True when any window above c overlaps formRect; a rectangle that only touches it does not
  // count.
  bool covered = false;
  ForEachAbove(c, [&](const TRect& r) { covered = covered || !IsRectEmpty(IntersectRect(r, formRect)); });
  return covered;
}

void TForm::ClipAbove(TCanvas& dc, const TControl& c) const {
  // The form rectangles are moved into the canvas's own coordinates by subtracting both the canvas
  // origin and its viewport origin.
  const TPoint o = dc.Origin();
  ForEachAbove(c, [&](const TRect& r) {
    const TRect local = OffsetRect(r, -o.X - dc.ViewportOrg().X, -o.Y - dc.ViewportOrg().Y);
    dc.ExcludeClipRect(local.Left, local.Top, local.Right, local.Bottom);
  });
}

void TForm::SetActiveControl(TWinControl* c) {
  // A control that is not inside this form is ignored. Null is allowed and clears the focus.
  if (c && !ContainsControl(c)) return;
  SetFocusedControl(c);
}

bool TForm::SetFocusedControl(TWinControl* c) {
  // The steps are: WM_KILLFOCUS to the old control, CM_EXIT up from the old control to the deepest
  // common container, CM_ENTER down to the new one, and then WM_SETFOCUS. Any handler may move the
  // focus again, so each step checks that active_ is still c. The result tells whether c ended up
  // focused.
  if (c == active_) return true;
  TWinControl* old = active_;
  active_ = c;
  if (old) old->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(c));
  // The deepest control holding both: exits stop below it, enters start below it.
  TWinControl* common = nullptr;
  // Moving focus from Edit1 in Panel1 to Edit2 in Panel2 gives the form as the common container.
  // So Edit1 and Panel1 get CM_EXIT, then Panel2 and Edit2 get CM_ENTER.
  for (TWinControl* a = old; a && !common; a = a->Parent())
    if (c && a->ContainsControl(c)) common = a;
  for (TWinControl* x = old; x && x != common && active_ == c; x = x->Parent()) x->Perform(CM_EXIT);
  std::vector<TWinControl*> path;
  for (TWinControl* x = c; x && x != common; x = x->Parent()) path.push_back(x);
  for (auto it = path.rbegin(); it != path.rend() && active_ == c; ++it) (*it)->Perform(CM_ENTER);
  if (c && active_ == c) c->Perform(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(active_));
  return active_ == c;
}

void TForm::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return;
  const int n = static_cast<int>(list.size());
  int i = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
  // A current control that is not in the list starts at the end when going forward or at 0 when
  // going back. The first step then wraps: with three controls going forward, 3 becomes 2 and the
  // first one tried is index 0.
  if (i == n) i = forward ? n - 1 : 0;
  for (int k = 0; k < n; ++k) {
    i = forward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[i];
    // Coming back to current without finding a control that can take focus leaves the focus where
    // it is.
    if (c == current) break;
    if (c->CanFocus() && (!checkTabStop || c->TabStop())) {
      SetFocusedControl(c);
      return;
    }
  }
}

namespace {

// The display's refresh at `now` (message clock ms), counted from the
// clock's 0, at `rate` refreshes per second.
uint64_t RefreshAt(uint64_t now, int rate) { return now * uint64_t(rate) / 1000; }

// Milliseconds from `now` until the next refresh begins: 1 at least.
uint32_t ToNextRefresh(uint64_t now, int rate) {
  // The first whole millisecond of the next refresh. At 60 Hz and now = 1000, refresh 60 is
  // running, refresh 61 begins at 61059 / 60 = 1017, and the wait is 17. Because now lies before
  // the next refresh's start, the wait is at least 1.
  const uint64_t next = ((RefreshAt(now, rate) + 1) * 1000 + uint64_t(rate) - 1) / uint64_t(rate);
  return static_cast<uint32_t>(next - now);
}

}  // namespace

// A form needs painting while some control's update region or frame is invalid, or while painted
// pixels are still waiting to be presented.
bool TForm::NeedsPaint() const { return Showing() && (TreeNeedsPaint(this) || !IsRectEmpty(presented_dirty_)); }

void TForm::PaintInvalid() {
  if (!Showing()) return;
  EnsureSurface();
  // The surface is painted on every call. Presenting waits until the refresh after the last one
  // presented, and the dirty rectangle grows in the meantime.
  PaintTree(this);
  if (IsRectEmpty(presented_dirty_) || RefreshDueIn() > 0) return;
  cairo_surface_flush(surface_.get());
  if (window_) window_->Present(surface_.get(), presented_dirty_);
  presented_dirty_ = {};
  const TApplication* app = Application();
  // The refresh number of this present is recorded, and RefreshDueIn holds back further presents
  // during that same refresh.
  if (const int rate = app ? app->Backend().RefreshRate() : 0; rate > 0)
    presented_refresh_ = RefreshAt(MessageClockNowMs(), rate);
}

uint32_t TForm::RefreshDueIn() const {
  const TApplication* app = Application();
  const int rate = app ? app->Backend().RefreshRate() : 0;
  // 0 means the form may present now: there is no refresh rate, nothing has been presented yet, or
  // ScheduleRefresh is painting without pacing.
  if (rate <= 0 || !presented_refresh_ || app->unpaced_) return 0;
  const uint64_t now = MessageClockNowMs();
  // Any other refresh may take a picture, an earlier one too: a clock
  // installed anew may start below the last.
  if (RefreshAt(now, rate) != *presented_refresh_) return 0;
  return ToNextRefresh(now, rate);
}

uint32_t TApplication::NextRefreshIn() const {
  const int rate = backend_->RefreshRate();
  // 0 when the backend gives no refresh rate.
  return rate > 0 ? ToNextRefresh(MessageClockNowMs(), rate) : 0;
}

template <class F>
void TForm::WithPaintCanvas(F&& paint) {
  // A paint started inside another paint gets a fresh canvas of its own, so the outer one's
  // attachment and clipping stay as they are.
  if (paint_dc_busy_) {
    TCanvas dc;
    paint(dc);
    return;
  }
  // The guard detaches the shared canvas and frees it on every exit, including an exception from
  // the paint.
  struct Use {
    TForm& f;
    ~Use() {
      f.paint_dc_.Detach();
      f.paint_dc_busy_ = false;
    }
  } use{*this};
  paint_dc_busy_ = true;
  // As a new device context: the last step's pen, brush and font are gone.
  paint_dc_.ResetTools();
  paint(paint_dc_);
}

void TForm::PaintTree(TWinControl* c) {
  // The frame is drawn first with the client area excluded. Then comes the invalid part of the
  // client area, minus windowed children and the windows above. The children are painted last, so
  // they draw over their parent.
  if (!c->Visible()) return;
  const TRect window = c->FormRect();
  const TRect client = c->ClientFormRect();
  const TRect visible = VisibleFormRect(*c, window);
  if (c->FrameNeedsPaint() && !IsRectEmpty(visible)) {
    WithPaintCanvas([&](TCanvas& dc) {
      dc.Attach(surface_.get(), window.TopLeft(), visible);
      const TRect inner = OffsetRect(client, -window.Left, -window.Top);
      dc.ExcludeClipRect(inner.Left, inner.Top, inner.Right, inner.Bottom);
      ClipAbove(dc, *c);
      c->Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&dc));
      c->PaintBevel(dc);
    });
    presented_dirty_ = UnionRect(presented_dirty_, visible);
  }
  const TRect update = c->UpdateRect();
  // The update region is cleared before painting, so anything a paint handler invalidates stays
  // for the next pass.
  c->ClearUpdate();
  // The update region is in client coordinates: an update of (0,0,10,10) with the client at form
  // (5,5) becomes (5,5,15,15), which is then clipped to the visible client area.
  const TRect dirty = IntersectRect(OffsetRect(update, client.Left, client.Top), IntersectRect(visible, client));
  if (!IsRectEmpty(dirty)) {
    WithPaintCanvas([&](TCanvas& dc) {
      dc.Attach(surface_.get(), client.TopLeft(), dirty);
      // Windowed children and the windows above clip this control.
      for (int i = 0; i < c->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i)); w && w->Visible())
          dc.ExcludeClipRect(w->Left(), w->Top(), w->Left() + w->Width(), w->Top() + w->Height());
      ClipAbove(dc, *c);
      // The background is erased before WM_PAINT, on the same canvas and clip.
      c->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&dc));
    });
    presented_dirty_ = UnionRect(presented_dirty_, dirty);
  }
  for (int i = 0; i < c->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) PaintTree(w);
}

TControl* TForm::ControlAtFormPoint(TPoint p) const {
  // Walks down through windowed children, changing the point to each child's client coordinates.
  // It returns the deepest windowless control under the point, a windowed control when the point
  // is on its frame, or the innermost container when nothing lies there.
  const TWinControl* w = this;
  TPoint local = p;
  for (;;) {
    TControl* c = w->ControlAtPos(local, false, true);
    if (!c) return const_cast<TWinControl*>(w);
    auto* cw = dynamic_cast<TWinControl*>(c);
    if (!cw) return c;
    local = {local.X - c->Left() - cw->ClientOffset().X, local.Y - c->Top() - cw->ClientOffset().Y};
    if (!PtInRect(cw->ClientRect(), local)) return cw;  // on its frame
    w = cw;
  }
}

void TForm::SetCaptureControl(TControl* c) {
  // The backend window holds the pointer grab only while some control has the capture. The
  // previous holder is told after the change, with the new holder in lParam.
  if (c == capture_) return;
  TControl* old = capture_;
  capture_ = c;
  if (window_) window_->SetCapture(c != nullptr);
  if (old) old->Perform(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(c));
}

bool TForm::TakesInput() const {
  // While a modal form is open, only that form takes input.
  if (!Showing() || !Enabled()) return false;
  TApplication* app = Application();
  TForm* modal = app ? app->ModalForm() : nullptr;
  return !modal || modal == this;
}

void TForm::InjectMouse(UINT msg, int x, int y, WPARAM keys) {
  TApplication* app = Application();
  if (app) {
    // Button and shift state are noted before the input check, so GetKeyState stays right even for
    // a form that refuses the event.
    app->NoteShiftState(KeysToShiftState(keys));
    app->NoteKeyState(VK_LBUTTON, keys & MK_LBUTTON);
    app->NoteKeyState(VK_RBUTTON, keys & MK_RBUTTON);
    app->NoteKeyState(VK_MBUTTON, keys & MK_MBUTTON);
  }
  if (!TakesInput()) return;
  const TPoint p{x, y};
  // While mouse tracking runs it takes every mouse event. A button release drops the capture and
  // ends the tracking at that screen point.
  if (app && app->MouseTracker()) {
    const TPoint screen = ClientToScreen(p);
    if (msg == WM_MOUSEMOVE) {
      app->MouseTracker()->Move(screen);
    } else if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) {
      SetCaptureControl(nullptr);
      app->EndMouseTracking(screen);
    }
    return;
  }
  TControl* under = ControlAtFormPoint(p);
  const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                     msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
  // A press outside the open popup closes it and goes no further. A press inside the popup
  // continues as normal.
  if (app && press && app->Popup()) {
    auto* popup = dynamic_cast<TWinControl*>(app->Popup());
    if (!popup || !popup->ContainsControl(under)) {
      app->ClosePopup();  // the press that closes a drop-down does nothing else
      return;
    }
  }
  if (app) {
    // A move updates the control under the pointer, which drives hints and the cursor shape. Any
    // other event cancels the hint.
    if (msg == WM_MOUSEMOVE)
      app->SetMouseControl(under, ClientToScreen(p));
    else
      app->CancelHint();
  }
  // The capture, when set, gets every event, wherever the pointer is.
  TControl* target = capture_ ? capture_ : under;
  if (window_ && Screen()) window_->SetCursorShape(Screen()->CurrentCursor());
  if (!target) return;
  if (msg == WM_LBUTTONDOWN && !capture_) {
    // A press on a window's sizing border starts its move-or-size loop.
    TControl* hit = target;
    while (hit && !dynamic_cast<TWinControl*>(hit)) hit = hit->Parent();
    if (auto* w = static_cast<TWinControl*>(hit)) {
      const TPoint screen = ClientToScreen(p);
      const LRESULT code = w->Perform(WM_NCHITTEST, 0, MakeMousePos(screen.X, screen.Y));
      // When the sizing border takes the press, no control receives it.
      if (BeginSizeMove(*w, code, screen)) return;
    }
  }
  const TPoint origin = target->ClientToForm({0, 0});
  // The position is sent in the target's client coordinates.
  target->Perform(msg, keys, MakeMousePos(x - origin.X, y - origin.Y));
}

void TForm::InjectWheel(int x, int y, int delta, WPARAM keys) {
  if (!TakesInput()) return;
  TApplication* app = Application();
  if (app) app->CancelHint();
  // The wheel goes to the focused control, or to the form, and not to the control under the
  // pointer, unless the pointer is over the open popup.
  TControl* target = FocusTarget();
  if (app && app->Popup()) {
    auto* popup = dynamic_cast<TWinControl*>(app->Popup());
    if (popup && popup->ContainsControl(ControlAtFormPoint({x, y}))) target = popup;
  }
  const TPoint origin = target->ClientToForm({0, 0});
  target->Perform(WM_MOUSEWHEEL, MakeWheelParam(delta, keys), MakeMousePos(x - origin.X, y - origin.Y));
}

void TForm::InjectMouseLeave() {
  // Only this form's controls lose the mouse-control state when the pointer leaves its window.
  if (TApplication* app = Application(); app && app->MouseControl() && ContainsControl(app->MouseControl()))
    app->SetMouseControl(nullptr, {});
}

TWinControl* TForm::FocusTarget() const { return active_ ? active_ : const_cast<TForm*>(this); }

void TForm::InjectKey(UINT msg, uint16_t key, TShiftState shift) {
  if (TApplication* app = Application()) {
    app->NoteShiftState(shift);
    app->NoteKeyState(key, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
  }
  if (!TakesInput()) return;
  if (TApplication* app = Application()) {
    app->CancelHint();
    // While mouse tracking runs, every key is swallowed, and Escape cancels the tracking.
    if (app->MouseTracker()) {
      if (msg == WM_KEYDOWN && key == VK_ESCAPE) app->CancelMouseTracking();
      return;
    }
  }
  TWinControl* target = FocusTarget();
  // With KeyPreview on, the form's KeyDown and KeyUp see the key first. Setting it to 0 there
  // keeps it from the focused control.
  if (key_preview_ && target != this && (msg == WM_KEYDOWN || msg == WM_KEYUP)) {
    if (msg == WM_KEYDOWN)
      KeyDown(key, shift);
    else
      KeyUp(key, shift);
    if (key == 0) return;
  }
  target->Perform(msg, key, shift);
}

void TForm::InjectChar(char32_t ch, TShiftState shift) {
  if (!TakesInput()) return;
  // Alt with a character is sent to the form as CM_DIALOGCHAR to find an accelerator, and the
  // focused control never gets it.
  if (shift & ssAlt) {  // accelerator: the first control that takes it
    Perform(CM_DIALOGCHAR, ch, 0);
    return;
  }
  TWinControl* target = FocusTarget();
  // With KeyPreview on, the form's KeyPress may change the character or set it to 0 to swallow it.
  if (key_preview_ && target != this) {
    KeyPress(ch);
    if (ch == 0) return;
  }
  target->Perform(WM_CHAR, ch, shift);
}

void TForm::InjectActivate(bool active) {
  // Repeated calls with the same state do nothing, so handlers run once per change.
  if (active == active_form_) return;
  active_form_ = active;
  TScreen* s = Screen();
  if (active) {
    // One window is active at a time.
    if (s && s->active_form_ && s->active_form_ != this) s->active_form_->InjectActivate(false);
    if (s) s->active_form_ = this;
    Perform(CM_ACTIVATE);
    if (OnActivate) OnActivate(this);
  } else {
    if (s && s->active_form_ == this) s->active_form_ = nullptr;
    if (TApplication* app = Application()) {
      app->CancelHint();
      // A popup inside this form is closed when the form loses activation; a popup in another form
      // stays open.
      if (auto* popup = dynamic_cast<TWinControl*>(app->Popup()); popup && ContainsControl(popup)) app->ClosePopup();
    }
    Perform(CM_DEACTIVATE);
    if (OnDeactivate) OnDeactivate(this);
  }
}

void TForm::InjectResize(int width, int height) {
  // The base SetBounds is used, not TForm's, so a size the backend window reported is not sent
  // back to it.
  TCustomControl::SetBounds(Left(), Top(), width, height);
  if (shown_) EnsureSurface();
}

void TForm::InjectCloseRequest() { Perform(WM_CLOSE); }

void TForm::AddMessageObserver(TObject* who, TMessageObserver obs) { observers_.emplace_back(who, std::move(obs)); }

void TForm::RemoveMessageObserver(TObject* who) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [who](auto& o) { return o.first == who; }),
                   observers_.end());
}

void TForm::WndProc(TMessage& m) {
  // Observers see each message before the form and consume it by returning true. The list is
  // copied, so an observer can remove itself while it runs.
  const auto observers = observers_;  // an observer may remove itself
  for (auto& [who, obs] : observers)
    if (obs(m)) return;
  switch (m.Msg) {
    case WM_CLOSE: Close(); return;
    case CM_RELEASE: Destroy(); return;
    case CM_DIALOGKEY:
      // Tab moves to the next control and Shift+Tab to the previous one. The key counts as handled
      // even when the form takes no input.
      if (m.WParam == VK_TAB) {
        if (TakesInput()) SelectNext(active_, !(static_cast<TShiftState>(m.LParam) & ssShift), true);
        m.Result = 1;
        return;
      }
      break;
    case CM_TEXTCHANGED:
      // The window title follows the caption.
      if (window_) window_->SetTitle(Caption());
      break;
    // The form answers HTCLIENT for every point.
    case WM_NCHITTEST: m.Result = HTCLIENT; return;
    default: break;
  }
  TCustomControl::WndProc(m);
}

// ---- TApplication ----------------------------------------------------------

const ClassInfo& TApplication::Class() {
  static const ClassInfo ci = ClassBuilder<TApplication>("TApplication", TComponent::Class()).application().build();
  return ci;
}

TApplication::TApplication(TComponent* owner, std::shared_ptr<TWindowBackend> backend)
    : TComponent(owner), backend_(std::move(backend)), screen_(std::make_unique<TScreen>(*this)) {
  // Only one application may exist at a time, and a second one throws before it becomes the
  // global.
  if (g_application) throw EComponentError("An application is already running");
  g_application = this;
  // The hidden window receives the hint and refresh timers through WndProc.
  hidden_window_ = AllocateHWnd([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
    WndProc(m, w, l);
    return 0;
  });
  handle_ = hidden_window_;
}

TApplication::~TApplication() {
  if (hidden_window_) DeallocateHWnd(hidden_window_);
  // The global is cleared only when it still points at this application.
  if (g_application == this) g_application = nullptr;
}

// Leaving the scope without Made still clears the main-form flags.
TApplication::MakingMainForm::~MakingMainForm() { End(); }

bool TApplication::MakingMainForm::End() {
  app_.making_main_ = false;
  app_.main_being_made_ = nullptr;
  // Tells whether a close was held while the main form was being made, and clears that flag.
  return std::exchange(app_.close_held_, false);
}

void TApplication::MakingMainForm::Made(TForm* form) {
  app_.main_form_ = form;
  // Forms the close makes are made as any other.
  if (!End()) return;
  // As the message that asked for it would have run: an error goes to the
  // application's handler.
  try {
    form->Close();
  } catch (...) {
    app_.HandleException(form);
  }
}

void TApplication::BeforeDestruction() {
  // The tracker is dropped before the owned forms are destroyed.
  tracker_.reset();  // the windows it tracks are going
  TComponent::BeforeDestruction();
  main_form_ = nullptr;
}

std::vector<TForm*> TApplication::Forms() const {
  // Only forms owned directly by the application are listed, not forms owned by other components.
  std::vector<TForm*> forms;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TForm*>(Components(i))) forms.push_back(f);
  return forms;
}

namespace {

// Every form owned below `owner`, itself painted before the forms it owns,
// when its window may take a picture now; `wait` is lowered to the time
// until the first of those held back may. By index, without a list made
// per call (this runs once per wake): a paint that adds or frees a
// component moves the count, checked each step, and one freed by its own
// paint is not walked into.
void PaintFormsOwnedBy(const TComponent& owner, std::optional<uint32_t>& wait) {
  // The count is read again at every step, so components added or removed by a paint are handled.
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* c = owner.Components(i);
    if (auto* f = dynamic_cast<TForm*>(c)) {
      if (const uint32_t due = f->RefreshDueIn(); due == 0)
        f->PaintInvalid();
      else if (f->NeedsPaint())
        wait = std::min(wait.value_or(due), due);
    }
    // The recursion into c happens only while c still sits at index i, so a component freed by its
    // own paint is never walked into.
    if (i < owner.ComponentCount() && owner.Components(i) == c) PaintFormsOwnedBy(*c, wait);
  }
}

}  // namespace

void TApplication::RepaintForms() {
  // A form is a window whoever owns it: a menu's list, a bar's panel window.
  std::optional<uint32_t> wait;
  // Forms that must wait lower wait to the soonest refresh at which one of them can present.
  PaintFormsOwnedBy(*this, wait);
  ScheduleRefresh(wait);
}

void TApplication::ScheduleRefresh(std::optional<uint32_t> wait) {
  // With nothing waiting, the refresh timer is stopped.
  if (!wait) {
    if (refresh_due_) KillTimer(hidden_window_, kRefreshTimer);
    refresh_due_.reset();
    return;
  }
  const uint64_t due = MessageClockNowMs() + *wait;
  if (refresh_due_ == due) return;  // armed already: most wakes of a busy loop
  // On success refresh_due_ remembers the due time. A later call with the same due time then does
  // not arm the timer again.
  if (SetTimer(hidden_window_, kRefreshTimer, *wait)) {
    refresh_due_ = due;
    return;
  }
  // No timer to be had: shown at once rather than at some later wake.
  refresh_due_.reset();
  // While unpaced_ is set, RefreshDueIn returns 0, so this pass presents every form at once. The
  // guard resets the flag after the pass.
  unpaced_ = true;
  struct Unpaced {
    bool& on;
    ~Unpaced() { on = false; }
  } unpaced{unpaced_};
  std::optional<uint32_t> none;
  PaintFormsOwnedBy(*this, none);
}

std::optional<uint32_t> TApplication::RefreshWait() const {
  if (!refresh_due_) return std::nullopt;
  const uint64_t now = MessageClockNowMs();
  // 0 once the due time has passed.
  return static_cast<uint32_t>(*refresh_due_ > now ? *refresh_due_ - now : 0);
}

void TApplication::ProcessMessages() {
  backend_->PumpEvents();
  for (;;) {
    // An exception from one message goes to HandleException, and the loop goes on with the
    // messages still queued. A false result from the queue means the application quits.
    try {
      if (!tavrel::ProcessMessages()) terminated_ = true;
      break;
    } catch (...) {
      HandleException(this);  // then carry on with what is still queued
    }
  }
  try {
    RepaintForms();
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Pending input is checked before processing. The loop waits for new messages only when nothing
  // was pending at the start.
  const bool pending = backend_->InputPending() || PeekMessage(msg, false);
  ProcessMessages();
  try {
    UpdateActions();  // the queue is empty now: the loop goes idle
    RepaintForms();   // what the updates changed shows before the wait
  } catch (...) {
    HandleException(this);
  }
  if (!pending && !terminated_) WaitMessage();
}

void TApplication::Run() {
  if (terminated_) return;
  // Run returns once the application ends, the main form goes, or the main form is hidden.
  if (main_form_ && !main_form_->Showing()) main_form_->Show();
  while (!terminated_ && main_form_ && main_form_->Showing()) HandleMessage();
}

void TApplication::NoteShiftState(TShiftState s) {
  NoteKeyState(VK_SHIFT, s & ssShift);
  NoteKeyState(VK_CONTROL, s & ssCtrl);
  NoteKeyState(VK_MENU, s & ssAlt);
}

void TApplication::NoteKeyState(uint16_t vk, bool down) {
  // Each key appears at most once in the list: a second press adds nothing, and a release of a key
  // not in the list does nothing.
  auto it = std::find(keys_down_.begin(), keys_down_.end(), vk);
  if (down && it == keys_down_.end()) keys_down_.push_back(vk);
  if (!down && it != keys_down_.end()) keys_down_.erase(it);
}

bool TApplication::KeyDownNow(uint16_t vk) const {
  return std::find(keys_down_.begin(), keys_down_.end(), vk) != keys_down_.end();
}

void TApplication::HandleException(TObject* sender) {
  // Must be called from inside a catch block: it rethrows the exception being handled. Anything
  // that is not a std::exception is reported as "unknown exception".
  try {
    throw;
  } catch (const std::exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    const std::runtime_error unknown("unknown exception");
    if (OnException)
      OnException(sender, unknown);
    else
      std::fprintf(stderr, "%s\n", unknown.what());
  }
}

void TApplication::SetMouseControl(TControl* c, TPoint screenPos) {
  // The position is updated on every move, so the hint appears where the pointer is when its timer
  // fires.
  hint_pos_ = screenPos;
  if (c == mouse_control_) return;
  TControl* old = mouse_control_;
  mouse_control_ = c;
  CancelHint();
  if (old) old->Perform(CM_MOUSELEAVE);
  // The CM_MOUSELEAVE handler may change the mouse control again, so c is checked once more before
  // it gets CM_MOUSEENTER.
  if (c && mouse_control_ == c) {
    c->Perform(CM_MOUSEENTER);
    // The show timer starts only for a control that wants hints and has hint text.
    if (c->ShowHint() && !c->Hint().empty()) {
      hint_control_ = c;
      SetTimer(hidden_window_, kHintShowTimer, static_cast<UINT>(kHintPause));
    }
  }
}

void TApplication::CancelHint() {
  KillTimer(hidden_window_, kHintShowTimer);
  KillTimer(hidden_window_, kHintHideTimer);
  hint_control_ = nullptr;
  hint_showing_ = false;
  hint_text_.clear();
  if (hint_window_) hint_window_->Hide();
}

void TApplication::ActivateHint(TPoint screenPos) {
  // When no hint control is set, the control currently under the mouse is used.
  TControl* c = hint_control_ ? hint_control_ : mouse_control_;
  if (!c) return;
  THintInfo info;
  info.HintControl = c;
  info.CursorPos = c->ScreenToClient(screenPos);
  info.CursorRect = c->ClientRect();
  info.HintStr = ShortHint(c->Hint());
  info.HideTimeout = kHintHidePause;
  // A nonzero answer to CM_HINTSHOW cancels the hint. OnShowHint may change the text or refuse the
  // hint.
  if (c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) return;
  bool canShow = true;
  if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
  if (!canShow || info.HintStr.empty()) return;
  hint_control_ = c;
  hint_showing_ = true;
  hint_text_ = info.HintStr;
  // The hint window is made on first use and owned by the application, so RepaintForms paints it
  // like any other form.
  if (!hint_window_) hint_window_ = TComponent::Create<THintWindow>(this);
  // Below the cursor, as the platform places tooltips.
  const TRect size = hint_window_->CalcHintRect(screen_->Width() > 0 ? screen_->Width() / 2 : 400, hint_text_);
  hint_window_->ActivateHint(OffsetRect(size, screenPos.X, screenPos.Y + 20), hint_text_);
  // A HideTimeout of 0 or less keeps the hint showing until it is cancelled.
  if (info.HideTimeout > 0) SetTimer(hidden_window_, kHintHideTimer, static_cast<UINT>(info.HideTimeout));
}

void TApplication::WndProc(UINT msg, WPARAM wp, LPARAM) {
  if (msg != WM_TIMER) return;
  if (wp == kHintShowTimer) {
    KillTimer(hidden_window_, kHintShowTimer);
    ActivateHint(hint_pos_);
  } else if (wp == kHintHideTimer) {
    KillTimer(hidden_window_, kHintHideTimer);
    hint_showing_ = false;
    hint_text_.clear();
    if (hint_window_) hint_window_->Hide();
  } else if (wp == kRefreshTimer) {
    // The loop paints once every message and timer due now has run.
    KillTimer(hidden_window_, kRefreshTimer);
    refresh_due_.reset();
  }
}

void TApplication::SetPopup(TControl* popup, std::function<void()> close) {
  popup_ = popup;
  close_popup_ = std::move(close);
}

void TApplication::ClosePopup() {
  // The callback is taken out and the state cleared before it runs. So a callback that opens a new
  // popup, or closes one again, does not run twice.
  auto close = std::move(close_popup_);
  popup_ = nullptr;
  close_popup_ = nullptr;
  if (close) close();
}

void TApplication::BeginMouseTracking(std::unique_ptr<TMouseTracker> tracker) {
  // A new tracker first cancels any tracker already running.
  CancelMouseTracking();
  tracker_ = std::move(tracker);
}

void TApplication::CancelMouseTracking() {
  // The tracker is taken out before Cancel runs, so calls made during Cancel see no tracker
  // running.
  if (std::unique_ptr<TMouseTracker> t = std::move(tracker_)) t->Cancel();
}

void TApplication::EndMouseTracking(TPoint screen) {
  // The same for Release: the tracker is gone before it runs.
  if (std::unique_ptr<TMouseTracker> t = std::move(tracker_)) t->Release(screen);
}

void TApplication::ControlDestroying(TControl* c) {
  if (tracker_ && tracker_->Uses(c)) CancelMouseTracking();
  if (hint_window_ == c) hint_window_ = nullptr;
  if (popup_ == c) {
    popup_ = nullptr;
    close_popup_ = nullptr;
  }
  if (mouse_control_ == c) mouse_control_ = nullptr;
  // A hint for the destroyed control is cancelled, which also stops its timers.
  if (hint_control_ == c) CancelHint();
  if (main_form_ == c) main_form_ = nullptr;
  if (main_being_made_ == c) main_being_made_ = nullptr;
  modal_.erase(std::remove(modal_.begin(), modal_.end(), c), modal_.end());
}

// ---- THintWindow ----------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TForm(owner) {
  // The hint window is borderless, stays on top, and uses the platform's tooltip colours.
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(clInfoBk);
  Font().SetColor(clInfoText);
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& text) const {
  TCanvas measure;
  measure.Font().Assign(Font());
  TRect r = Rect(0, 0, maxWidth, 0);
  DrawText(measure, text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // The text is measured with word breaks within maxWidth. Then 6 pixels of width and 2 of height
  // are added, to match the 3-pixel side and 1-pixel top and bottom insets that Paint uses.
  return Rect(0, 0, r.Right + 6, r.Bottom + 2);
}

void THintWindow::ActivateHint(const TRect& screenRect, const std::string& text) {
  SetCaption(text);
  SetBoundsRect(screenRect);
  Invalidate();
  Show();
}

void THintWindow::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(clWindowFrame);
  // A one-pixel frame goes around the whole client area, and the text is drawn with a clear brush
  // over the window's colour.
  c.FrameRect(ClientRect());
  c.Font().Assign(Font());
  c.Brush().SetStyle(TBrushStyle::bsClear);
  TRect r = Rect(3, 1, ClientWidth() - 3, ClientHeight() - 1);
  DrawText(c, Caption(), r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---- key state, beep, clipboard --------------------------------------------

int16_t GetKeyState(int vk) {
  // A pressed key reads negative, with the high bit set. No toggle state is reported.
  return g_application && g_application->KeyDownNow(static_cast<uint16_t>(vk)) ? int16_t(-128) : int16_t(0);
}

void MessageBeep(UINT) {
  // The beep type is ignored: every type makes the backend's one beep.
  if (g_application) g_application->Backend().Beep();
}

std::string TClipboard::AsText() const {
  // Without an application, reading the clipboard gives empty text and writing to it does nothing.
  return g_application ? g_application->Backend().ClipboardText() : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
  if (g_application) g_application->Backend().SetClipboardText(text);
}

TClipboard Clipboard() { return {}; }

// ---- TScreen ---------------------------------------------------------------

void TScreen::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  // A change is pushed at once to every form's window owned by the application.
  for (TForm* f : app_.Forms())
    if (f->Window()) f->Window()->SetCursorShape(CurrentCursor());
}

TCursor TScreen::CurrentCursor() const {
  // A screen cursor other than crDefault overrides all controls. Otherwise the first non-default
  // cursor found walking up from the control under the mouse is used.
  TCursor shape = cursor_;
  for (TControl* c = app_.MouseControl(); c && shape == crDefault; c = c->Parent()) shape = c->Cursor();
  // Positive values are indices into the table of added cursors. If control Cursor 3 is not in the
  // table, the lookup gives crDefault, and the result is the arrow.
  if (shape > 0) shape = Cursors(shape);
  return shape == crDefault ? crArrow : shape;
}

TWinControl* TScreen::ActiveControl() const { return active_form_ ? active_form_->ActiveControl() : nullptr; }

int TScreen::Width() const { return app_.Backend().ScreenSize().cx; }
int TScreen::Height() const { return app_.Backend().ScreenSize().cy; }

namespace {
std::map<int, TCursor>& CursorTable() {
  static std::map<int, TCursor> table;
  return table;
}
}  // namespace

void TScreen::SetCursors(int index, TCursor shape) {
  // Setting crDefault removes the entry, so looking up that index gives crDefault again.
  if (shape == crDefault)
    CursorTable().erase(index);
  else
    CursorTable()[index] = shape;
}

TCursor TScreen::Cursors(int index) {
  // Indices of zero or less are returned unchanged.
  if (index <= 0) return index;
  const auto it = CursorTable().find(index);
  return it == CursorTable().end() ? crDefault : it->second;
}

}  // namespace tavrel
