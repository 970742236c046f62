/*
 * Gives TLPLock its two ways to get a TOWLock and TLPPairedLock its lock operations. Each paired
 * operation takes the first lock's section, then the second's, and wraps both in a
 * TLPPairedLockSection, which releases them in reverse order when it is released.
 */
#include "framework/LPLock.h"

#include "framework/OWLock.h"
#include "platform/exceptions.h"

namespace tavrel {

// A new TOWLock shared with nothing; only CreateCopy makes two locks share one.
TLPLock::TLPLock(TLPPropUpdateFunc ANotify) : TLPBasicLock(std::move(ANotify)), FLock(MakeRef<TOWLock>()) {}

Ref<TLPLock> TLPLock::CreateCopy(const Ref<ILPLock>& ALock, TLPPropUpdateFunc ANotify) {
  if (!ALock) throw EOWException("TLPLock.CreateCopy needs a lock to share");
  // Instance() of a paired lock is its first lock's, so a copy made from a pair guards with that
  // lock alone.
  return Ref<TLPLock>(new TLPLock(Ref<IOWLock>(ALock->Instance()), std::move(ANotify)));
}

TLPPairedLock::TLPPairedLock(Ref<ILPLock> AFirstLock, Ref<ILPLock> ASecondLock, TLPPropUpdateFunc ANotify)
    : TLPBasicLock(std::move(ANotify)), FFirstLock(std::move(AFirstLock)), FSecondLock(std::move(ASecondLock)) {
  // Every operation below uses both locks without any further check.
  if (!FFirstLock || !FSecondLock) throw EOWException("TLPPairedLock needs two locks");
}

Ref<IOWLockSection> TLPPairedLock::ReadLock() {
  Ref<IOWLockSection> first = FFirstLock->ReadLock();
  // The first section is stored before the second lock is asked for, so the two locks are always
  // taken in the same order.
  return MakeRef<TLPPairedLockSection>(std::move(first), FSecondLock->ReadLock());
}

Ref<IOWLockSection> TLPPairedLock::WriteLock() {
  Ref<IOWLockSection> first = FFirstLock->WriteLock();
  return MakeRef<TLPPairedLockSection>(std::move(first), FSecondLock->WriteLock());
}

Ref<IOWLockSection> TLPPairedLock::StopLock() {
  Ref<IOWLockSection> first = FFirstLock->StopLock();
  return MakeRef<TLPPairedLockSection>(std::move(first), FSecondLock->StopLock());
}

Ref<IOWLockSection> TLPPairedLock::UnlockAll() {
  Ref<IOWLockSection> first = FFirstLock->UnlockAll();
  return MakeRef<TLPPairedLockSection>(std::move(first), FSecondLock->UnlockAll());
}

Ref<IOWLockSection> TLPPairedLock::UnlockAllLockInOrder(const Ref<IOWLock>& AFirstLock) {
  // The pair releases its second section first: the first lock's holds
  // come back first.
  Ref<IOWLockSection> second = FSecondLock->UnlockAllLockInOrder(AFirstLock);
  return MakeRef<TLPPairedLockSection>(std::move(second), FFirstLock->UnlockAllLockInOrder(AFirstLock));
}

}  // namespace tavrel
