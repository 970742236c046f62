#pragma once
// Drag and drop between the controls of the program, and docking.
//
//   source->SetDragMode(dmAutomatic);        // a left press that moves drags it
//   target->OnDragOver = TDragOverEvent([](TObject*, TObject* src, int, int, TDragState, bool& accept) {
//     accept = dynamic_cast<TLabel*>(src) != nullptr;
//   });
//   target->OnDragDrop = TDragDropEvent([](TObject*, TObject* src, int x, int y) { Take(src, x, y); });
//
// A drag starts by hand (TControl::BeginDrag, usually from OnMouseDown) or,
// with DragMode dmAutomatic, once the left button pressed on the control
// has moved the drag threshold (5 pixels) away; that press does not reach
// the control itself, and a release before the threshold ends it quietly.
// While it runs the mouse belongs to the drag (a mouse tracking loop,
// mousetrack.h):
//  - the source gets OnStartDrag first; the handler may give a drag object
//    of its own, which targets then see as the source instead of the control;
//  - the enabled control under the pointer, on any showing form, is the
//    target: OnDragOver with dsDragEnter when the pointer reaches it,
//    dsDragMove as it moves over it (the release point included), and
//    dsDragLeave when the pointer leaves it or the drag ends over it. A
//    control accepts when it has an OnDragOver that leaves `accept` true;
//  - the pointer shows the source's DragCursor over an accepting target,
//    else crNoDrop (through TScreen::Cursor, given back at the end);
//  - the release drops on an accepting target (OnDragDrop after its
//    dsDragLeave); Escape, EndDrag(false) or a control of the drag going
//    away ends it without a drop;
//  - the source always gets OnEndDrag last, with the target it was dropped
//    on, or null.
// x and y are the pointer in the target's client coordinates (in the
// source's when there is no target).
//
// Docking: the same gesture with DragKind dkDock. The source gets
// OnStartDock (DoStartDock). The dock site is the window control under the
// pointer that is a dock site (TWinControl::DockSite; not the control
// itself or one inside it) and takes the control: GetSiteInfo
// (OnGetSiteInfo) may decline it or narrow the influence rectangle the
// pointer must lie in, and the sites around it are asked next. The site
// gets DockOver (OnDockOver) with dsDragEnter, dsDragMove and dsDragLeave
// as for a drag target, `accept` coming in true, with the drag object's
// DockRect where the control would go (its size, its top left where the
// pointer carried it), which DockOver may change. On release over a site
// that accepts, the site the control is docked in now, if any, is asked
// to let it go (DoUnDock, OnUnDock: a refusal leaves it there and ends
// the dock with no target); then the new site's DockDrop puts it at
// DockRect and raises OnDockDrop. Over no accepting site it floats in a
// form of its own (TDockForm) placed where the pointer carried it, after
// the same DoUnDock with no new site. OnEndDock (DoEndDock) follows with
// the control's new parent (null after Escape or a refusal, the control
// left where it was). Drag targets see no drag events, and the pointer
// shows DragCursor throughout.
#include <memory>

#include "platform/ui/forms.h"

namespace tavrel {

// The platform's drag threshold in pixels.
inline constexpr int kDragThreshold = 5;

// What a drag carries, when a start handler gives one of its own.
class TDragObject : public TObject {
 public:
  TDragObject() = default;
  TPoint DragPos;                  // the pointer, screen coordinates
  TControl* DragTarget = nullptr;  // the control under it now
};

// What a dock drag carries: the control and where it would land.
class TDragDockObject : public TDragObject {
 public:
  explicit TDragDockObject(TControl* control) : Control(control) {}
  TControl* Control;
  TRect DockRect;         // screen rectangle the control would take
  bool Floating = false;  // no dock site under the pointer
};

// Moves a drag to the target under the pointer now: the old target hears
// dsDragLeave and the new one dsDragEnter, or the same one dsDragMove.
// `ask` tells one target of the state and answers whether it accepts; it
// may end the drag, which sets `ended` (held by the caller) and stops here.
template <class Target, class Ask>
void ChangeDragTarget(Target*& target, bool& accepted, Target* now, const bool& ended, Ask&& ask) {
  if (now != target) {
    if (Target* old = target) {
      target = nullptr;
      accepted = false;
      ask(old, dsDragLeave);
      if (ended) return;
    }
    target = now;
    if (now) accepted = ask(now, dsDragEnter);
  } else if (now) {
    accepted = ask(now, dsDragMove);
  }
}

// The form a control floats in after a dock drag that ended over no dock
// site; released once the control leaves it.
class TDockForm : public TForm {
  TAVREL_CLASS_INFO
 public:
  explicit TDockForm(TComponent* owner);
  void WndProc(TMessage& m) override;
};

}  // namespace tavrel
