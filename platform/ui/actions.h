#pragma once
// Actions: commands kept apart from the controls that show and run them.
// A TAction holds a command's Caption, Enabled, Visible, Hint and Checked
// with its OnExecute; every control linked to it (TControl::SetAction)
// shows that state whenever it changes, and a click on the control runs
// the action. A TActionList gathers actions.
//
//   auto* list = TComponent::Create<TActionList>(form);
//   auto* filter = TComponent::Create<TAction>(form);
//   filter->SetActionList(list);
//   filter->SetCaption("Filtrer");
//   filter->OnExecute = TNotifyEvent([&](TObject*) { Toggle(); });
//   filter->OnUpdate = TNotifyEvent([&](TObject*) { filter->SetEnabled(Running()); });
//   box->SetAction(filter);   // the box reads "Filtrer"; a click runs Toggle
//
// OnUpdate runs each time the application's loop goes idle (the queue
// found empty in TApplication::HandleMessage), once for every action
// linked to a control of a showing form, so an action can follow the
// program's state.
//
// In form data an action names its list (ActionList = ActionList1) and a
// control its action (Action = Action1); the action, not the control,
// keeps what it gives the control.
#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace tavrel {

class TActionList;

class TAction : public TComponent {
  TAVREL_CLASS_INFO
 public:
  using TComponent::TComponent;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* v);

  // Runs OnExecute when the action is enabled; false when nothing ran.
  virtual bool Execute();
  // Runs OnUpdate; false when there is none.
  virtual bool Update();

  // The controls linked to the action, in the order they were linked.
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  TControl* Clients(int i) const { return clients_.at(static_cast<size_t>(i)); }

  TNotifyEvent OnExecute, OnUpdate;

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  friend class TControl;
  template <class T>
  void Change(T& field, const T& v);

  std::string caption_, hint_;
  bool checked_ = false, enabled_ = true, visible_ = true;
  TActionList* list_ = nullptr;
  std::vector<TControl*> clients_;
};

class TActionList : public TComponent {
  TAVREL_CLASS_INFO
 public:
  using TComponent::TComponent;
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TAction* Actions(int i) const { return actions_.at(static_cast<size_t>(i)); }

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  friend class TAction;
  std::vector<TAction*> actions_;
};

}  // namespace tavrel
