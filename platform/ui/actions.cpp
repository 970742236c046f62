/*
 * Keeps actions, their lists and their controls linked both ways. The published properties and
 * events are registered in ClassInfo. An action's setters go through Change, which pushes the new
 * state to each control still linked to it through ActionChange. The Notification overrides drop a
 * freed list, action or control from the other side. TControl::Click gives a linked action
 * precedence, and TApplication::UpdateActions runs OnUpdate once for each action linked to a
 * control of a showing form.
 */
#include "platform/ui/actions.h"

#include <algorithm>

#include "platform/ui/forms.h"

namespace tavrel {

const ClassInfo& TAction::Class() {
  // Built once, on the first call, as a function-local static.
  static const ClassInfo ci = ClassBuilder<TAction>("TAction", TComponent::Class())
                                  .prop("ActionList", &TAction::ActionList, &TAction::SetActionList)
                                  .prop("Caption", &TAction::Caption, &TAction::SetCaption)
                                  .prop("Checked", &TAction::Checked, &TAction::SetChecked)
                                  .defaultValue(false)
                                  .prop("Enabled", &TAction::Enabled, &TAction::SetEnabled)
                                  .defaultValue(true)
                                  .prop("Hint", &TAction::Hint, &TAction::SetHint)
                                  .prop("Visible", &TAction::Visible, &TAction::SetVisible)
                                  .defaultValue(true)
                                  .event("OnExecute", &TAction::OnExecute)
                                  .event("OnUpdate", &TAction::OnUpdate)
                                  .build();
  return ci;
}

const ClassInfo& TActionList::Class() {
  static const ClassInfo ci = ClassBuilder<TActionList>("TActionList", TComponent::Class()).build();
  return ci;
}

template <class T>
void TAction::Change(T& field, const T& v) {
  // Setting an equal value notifies no control.
  if (field == v) return;
  field = v;
  // A client may unlink itself while it takes the change.
  const auto clients = clients_;
  for (TControl* c : clients)
    if (c->Action() == this) c->ActionChange(*this);
}

void TAction::SetCaption(const std::string& v) { Change(caption_, v); }
void TAction::SetChecked(bool v) { Change(checked_, v); }
void TAction::SetEnabled(bool v) { Change(enabled_, v); }
void TAction::SetHint(const std::string& v) { Change(hint_, v); }
void TAction::SetVisible(bool v) { Change(visible_, v); }

void TAction::SetActionList(TActionList* v) {
  if (v == list_) return;
  // Leaves the old list's actions_ before joining the new one, so an action sits in at most one
  // list.
  if (list_) std::erase(list_->actions_, this);
  list_ = v;
  if (v) {
    v->actions_.push_back(this);
    // Together with the Notification overrides, this lets a freed list clear list_ here, and a
    // freed action leave actions_ there.
    FreeNotification(v);
  }
}

bool TAction::Execute() {
  // A disabled action, or one without a handler, runs nothing and returns false.
  if (!enabled_ || !OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TAction::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op != TOperation::opRemove) return;
  // The removed component may be the list, a client control, or neither; erasing a pointer that is
  // absent changes nothing.
  if (c == list_) list_ = nullptr;
  std::erase(clients_, c);
}

void TActionList::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == TOperation::opRemove) std::erase(actions_, c);
}

// ---- the control's side ---------------------------------------------------------

void TControl::SetAction(TAction* v) {
  if (v == action_) return;
  // Unlinks from the old action before linking the new one, so the control sits in one action's
  // clients_.
  if (action_) std::erase(action_->clients_, this);
  action_ = v;
  if (!v) return;
  v->clients_.push_back(this);
  FreeNotification(v);
  // The control takes the action's state at once, without waiting for the next change.
  ActionChange(*v);
}

void TControl::ActionChange(TAction& a) {
  SetCaption(a.Caption());
  SetEnabled(a.Enabled());
  SetHint(a.Hint());
  SetVisible(a.Visible());
}

void TControl::Click() {
  // Handlers are told apart by object and name: an OnClick that is the
  // action's own OnExecute, or none, lets the action run.
  if (action_ && (!OnClick || OnClick.ToRef() == action_->OnExecute.ToRef())) {
    action_->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

// ---- idle updates -----------------------------------------------------------------

namespace {
void CollectActions(const TWinControl& parent, std::vector<TAction*>& actions) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    // An action shared by several controls is collected once.
    if (TAction* a = c->Action(); a && std::find(actions.begin(), actions.end(), a) == actions.end())
      actions.push_back(a);
    // Recurses into windowed children, so controls nested in panels are found too.
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectActions(*w, actions);
  }
}
}  // namespace

void TApplication::UpdateActions() {
  // An OnUpdate may free controls or actions: the list is taken again
  // before each action runs, and each runs once.
  std::vector<TAction*> done;
  // Example: with actions A and B, the first round runs A. The second round collects again, skips
  // A and runs B. The third finds none left and returns.
  for (;;) {
    // The forms walked in place: this runs on every turn of the loop, and
    // a window without actions allocates nothing here.
    std::vector<TAction*> linked;
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* f = dynamic_cast<TForm*>(Components(i)); f && f->Showing()) CollectActions(*f, linked);
    auto next = std::find_if(linked.begin(), linked.end(),
                             [&](TAction* a) { return std::find(done.begin(), done.end(), a) == done.end(); });
    if (next == linked.end()) return;
    // Recorded before OnUpdate runs, so an action can never run twice in one pass.
    done.push_back(*next);
    (*next)->Update();
  }
}

}  // namespace tavrel
