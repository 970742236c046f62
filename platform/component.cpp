/*
 * Implements component ownership, naming, free notifications, published methods and the loading
 * list. An owner keeps raw pointers to its components in components_ and destroys them, last
 * first, from Destroy or its destructor. InsertComponent and RemoveComponent keep owner_ and that
 * list in step. Free-notification links are kept on both sides, so either end can drop them when
 * it goes. A loading root holds loaded_, which InsertComponent extends through JoinLoading and
 * which EndLoading or AbortLoading empties; a component that leaves early turns its entry into
 * null rather than shortening the list.
 */
#include "platform/component.h"

#include <algorithm>

#include "platform/classinfo.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// Removes every occurrence of c; a c that is not in the list leaves it unchanged.
void Erase(std::vector<TComponent*>& list, TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

// The first character must be an ASCII letter or '_', and the rest letters, digits or '_'. "_a1"
// passes; "1a" and "" fail.
bool IsValidIdent(std::string_view name) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// ComponentPtr uses this, so an unowned component goes through Destroy and is never deleted
// directly; a null pointer does nothing.
void ComponentDeleter::operator()(TComponent* c) const {
  if (c) c->Destroy();
}

// Registers Name as a property reached through Name and SetName, and marks it stored(false).
const ClassInfo& TComponent::Class() {
  static const ClassInfo info = ClassBuilder<TComponent>("TComponent", TPersistent::Class())
                                    .prop("Name", &TComponent::Name, &TComponent::SetName)
                                    .stored(false)
                                    .build();
  return info;
}

// The new component's name is still empty here, so InsertComponent's duplicate-name check cannot
// refuse it.
TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Reached through Destroy, or when a constructor further down threw.
  LeaveLoading();
  DestroyComponents();
  // After Destroy, freeNotifies_ is already empty and owner_ is null, so these steps matter only
  // when a constructor threw.
  for (TComponent* other : freeNotifies_) Erase(other->freeNotifies_, this);
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroy() {
  BeforeDestruction();
  // Set again after BeforeDestruction because an override may skip Destroying.
  state_ |= csDestroying;
  // The list is moved out first, so each partner's Notification can call RemoveFreeNotification
  // back and find no link left on this side.
  auto notifies = std::move(freeNotifies_);
  freeNotifies_.clear();
  for (TComponent* other : notifies) {
    Erase(other->freeNotifies_, this);
    other->Notification(this, TOperation::opRemove);
  }
  LeaveLoading();
  DestroyComponents();
  // A root destroyed while loading drops its list, so no Loaded calls follow.
  loaded_.reset();
  // RemoveComponent sends the owner's opRemove notification while this object is still alive.
  if (owner_) owner_->RemoveComponent(this);
  delete this;
}

void TComponent::DestroyComponents() {
  // Takes from the back and clears owner_ before Destroy, so the child's Destroy does not call
  // RemoveComponent; the list shrinks only here.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    c->Destroy();
  }
}

void TComponent::SetName(const std::string& name) {
  // An unchanged name returns before any check, so setting the same name again never throws.
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
  // Names need to be unique only among the owner's components; an unowned component may take any
  // valid name.
  if (owner_ && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this) throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  return int(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // An empty name never matches, so unnamed components cannot be found.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // Check before leaving the old owner, so a refusal changes nothing.
  if (!component->name_.empty() && FindComponent(component->name_) && component->owner_ != this)
    throw EComponentError("A component named " + component->name_ + " already exists");
  // Inserting into the same owner again does nothing and sends no notification.
  if (component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  // A new child takes the design flag. When an owner up the chain is a loading root, the child
  // also joins that root's list, before the opInsert notification goes out.
  if (state_ & csDesigning) component->SetDesigning(true);
  if (TComponent* root = LoadingRoot()) component->JoinLoading(root);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // A component of another owner is ignored.
  if (component->owner_ != this) return;
  Notification(component, TOperation::opRemove);
  // Once it leaves the loaded list, EndLoading will not call Loaded on it.
  component->LeaveLoading();
  Erase(components_, component);
  component->owner_ = nullptr;
}

void TComponent::SetDesigning(bool designing) {
  if (designing)
    state_ |= csDesigning;
  else
    state_ &= ~csDesigning;
  for (TComponent* c : components_) c->SetDesigning(designing);
}

bool TComponent::IsLoadingInChain() const {
  for (const TComponent* c = this; c; c = c->owner_)
    if (c->state_ & csLoading) return true;
  return false;
}

void TComponent::FreeNotification(TComponent* component) {
  // Links are two-way and never duplicated; a null or self argument is ignored.
  if (!component || component == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
    freeNotifies_.push_back(component);
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end())
    component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  Erase(freeNotifies_, component);
  Erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // On opRemove the link to the departing component is dropped first, so this component no longer
  // points at it.
  if (operation == TOperation::opRemove) RemoveFreeNotification(component);
  // A child may destroy siblings from its handler; walk a copy.
  auto children = components_;
  // A child is skipped when it is the subject of the notification or has already left the live
  // list.
  for (TComponent* c : children)
    if (c != component && std::find(components_.begin(), components_.end(), c) != components_.end())
      c->Notification(component, operation);
}

void TComponent::PublishMethod(const std::string& name, MethodRef method) {
  // Names compare ignoring case. Publishing the same name again replaces the method but keeps the
  // first spelling as the table key.
  method.name = name;
  for (auto& [n, m] : methods_)
    if (SameText(n, name)) {
      m = std::move(method);
      return;
    }
  methods_.emplace_back(name, std::move(method));
}

const MethodRef* TComponent::FindMethod(std::string_view name) const {
  for (auto& [n, m] : methods_)
    if (SameText(n, name)) return &m;
  return nullptr;
}

// Returns the nearest component up the owner chain, this one included, that holds a loaded list.
TComponent* TComponent::LoadingRoot() const {
  for (const TComponent* c = this; c; c = c->owner_)
    if (c->loaded_) return const_cast<TComponent*>(c);
  return nullptr;
}

void TComponent::JoinLoading(TComponent* root) {
  state_ |= csLoading;
  root->loaded_->push_back(this);
  loadingRoot_ = root;
}

void TComponent::LeaveLoading() {
  if (!loadingRoot_) return;
  if (loadingRoot_->loaded_)
    std::replace(loadingRoot_->loaded_->begin(), loadingRoot_->loaded_->end(), this, (TComponent*)nullptr);
  loadingRoot_ = nullptr;
}

void TComponent::BeginLoading() {
  // A root that is already loading cannot begin loading again.
  if (loaded_) throw EReadError("component " + name_ + " is already loading");
  state_ |= csLoading | csReading;
  loaded_ = std::make_unique<std::vector<TComponent*>>();
  loaded_->push_back(this);
}

void TComponent::EndLoading() {
  if (!loaded_) return;
  // Entries of components destroyed meanwhile are null; components created
  // by a Loaded call join the end of the list and are loaded too.
  for (size_t i = 0; loaded_ && i < loaded_->size(); ++i) {
    TComponent* c = (*loaded_)[i];
    if (!c) continue;
    // csReading is cleared here and csLoading by the base Loaded, so an override that skips the
    // base leaves csLoading set.
    c->state_ &= ~csReading;
    c->loadingRoot_ = nullptr;
    c->Loaded();
  }
  loaded_.reset();
  // The root's own flags are cleared even when its Loaded override kept them.
  state_ &= ~(csLoading | csReading);
}

void TComponent::AbortLoading() {
  if (!loaded_) return;
  for (TComponent* c : *loaded_)
    if (c) {
      c->state_ &= ~(csLoading | csReading);
      c->loadingRoot_ = nullptr;
    }
  loaded_.reset();
  state_ &= ~(csLoading | csReading);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Only the root it is asked about reports children. A copy is walked, so proc may add or remove
  // components.
  if (root != this) return;
  auto children = components_;
  for (TComponent* c : children) proc(c);
}

void TComponent::Loaded() { state_ &= ~csLoading; }

bool TComponent::IsFormRoot() const {
  // Walks the class chain, so a marker on any ancestor class counts.
  for (const ClassInfo* ci = &ClassType(); ci; ci = ci->parent)
    if (ci->formRoot) return true;
  return false;
}

bool TComponent::IsApplicationObject() const {
  for (const ClassInfo* ci = &ClassType(); ci; ci = ci->parent)
    if (ci->application) return true;
  return false;
}

}  // namespace tavrel
