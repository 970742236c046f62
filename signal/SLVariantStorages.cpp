/*
 * Implements the two lists declared in the header. TSLBufferList guards each public method with
 * the critical section FSection through a lock_guard. The private CheckIndex and the unlocked
 * GetVarItem are called from inside those locked methods. TSLOperationList asks its IOWLock for a
 * read or write section on every call and treats a null section as a refusal. Its destructor holds
 * the stop section while it releases the items.
 */
#include "signal/SLVariantStorages.h"

#include <mutex>
#include <string>

#include "framework/OWLock.h"

namespace tavrel {

bool TSLBufferList::Add(const TSLData& AValue, bool Queue) {
  std::lock_guard hold(FSection);
  // In mailbox mode an item already waiting wins, and the newcomer is dropped before anything is
  // copied.
  if (!Queue && !FList.empty()) return false;
  Ref<TSLData> copy = AValue.MakeCopy();
  // The cast runs before push_back, so a throw leaves FList as it was.
  Ref<TSLGenericBuffer> buffer(&BufferAs<TSLGenericBuffer>(*copy));
  FList.push_back(std::move(buffer));
  return true;
}

void TSLBufferList::CheckIndex(int Index) const {
  // The thrown message carries the index, e.g. "List index out of bounds (5)" for index 5 in a
  // list of five.
  if (Index < 0 || size_t(Index) >= FList.size())
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TSLBufferList::GetVarItem(int Index, Ref<TSLData>& Item) const {
  CheckIndex(Index);
  Item = FList[size_t(Index)];
}

void TSLBufferList::Delete(int Index) {
  std::lock_guard hold(FSection);
  CheckIndex(Index);
  FList.erase(size_t(Index));
}

bool TSLBufferList::PopFirst(Ref<TSLData>& AValue) {
  std::lock_guard hold(FSection);
  if (FList.empty()) return false;
  // Runs with FSection already held, which is why GetVarItem takes no lock. Index 0 cannot fail
  // after the empty check, and the item is read before pop_front releases its slot.
  GetVarItem(0, AValue);
  FList.pop_front();
  return true;
}

bool TSLBufferList::PopLast(Ref<TSLData>& AValue) {
  std::lock_guard hold(FSection);
  if (FList.empty()) return false;
  // The empty check above keeps this index from being -1.
  GetVarItem(int(FList.size()) - 1, AValue);
  FList.pop_back();
  return true;
}

void TSLBufferList::Clear() {
  std::lock_guard hold(FSection);
  FList.clear();
}

int TSLBufferList::Count() {
  std::lock_guard hold(FSection);
  return int(FList.size());
}

}  // namespace tavrel

namespace tavrel {

TSLOperationList::TSLOperationList(Ref<IOWLock> ALock)
    : FLock(ALock ? std::move(ALock) : Ref<IOWLock>(MakeRef<TOWLock>())) {}

TSLOperationList::~TSLOperationList() {
  // `stop` lives to the end of the destructor, so the items are released inside the stop section.
  Ref<IOWLockSection> stop = FLock->StopLock();
  FList.clear();
}

int TSLOperationList::Push(const Ref<IOWNotifyOperation>& AValue, bool SingleItem) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  // A null section means the lock is refusing work. The list stays unchanged and the caller sees
  // 0.
  if (!hold) return 0;
  FList.push_back(AValue);
  // The new item sits at the back, so dropping from the front leaves only it, and the call returns
  // 1.
  if (SingleItem)
    while (FList.size() > 1) FList.pop_front();
  return int(FList.size());
}

int TSLOperationList::PushBack(const Ref<IOWNotifyOperation>& AValue) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (!hold) return 0;
  // Going to the front puts this operation ahead of the ones already queued for the next Pop.
  FList.push_front(AValue);
  return int(FList.size());
}

Ref<IOWNotifyOperation> TSLOperationList::Pop() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (!hold || FList.empty()) return nullptr;
  // Moved out before pop_front, so the slot no longer holds the reference when it is reused.
  Ref<IOWNotifyOperation> front = std::move(FList.front());
  FList.pop_front();
  return front;
}

Ref<IOWNotifyOperation> TSLOperationList::Peek() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (!hold || FList.empty()) return nullptr;
  // The front stays queued. The caller gets a second reference to it.
  return FList.front();
}

int TSLOperationList::ItemsCount() {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  return hold ? int(FList.size()) : 0;
}

void TSLOperationList::Clear() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (hold) FList.clear();
}

}  // namespace tavrel
