/*
 * Gives framework objects a lock of their own and implements TOWDestroyLock, a count of use tokens
 * that lets a destroyer wait until no delivery runs through an object. The low 32 bits of FWord
 * count the tokens, and two flag bits above them mirror FDestroying and FDestroyWaiters.
 * TOWDestroyUse takes its token with one compare-and-swap and records it in a thread-local table.
 * Lock, tokens that overflow that table and tokens taken during a destroy are counted per thread
 * under FSection. DestroyLock sets the destroying flag, drops the owner's lock holds and sleeps on
 * FReleased until the count is zero; a token end that sees a waiter notifies.
 */
#include "framework/OWObject.h"

#include "framework/OWLock.h"
#include "platform/classinfo.h"
#include "platform/exceptions.h"

namespace tavrel {

const ClassInfo& TOWObject::Class() {
  static const ClassInfo ci = ClassBuilder<TOWObject>("TOWObject", TPersistent::Class()).build();
  return ci;
}

TOWObject::TOWObject() : FIntLock(MakeRef<TOWLock>()) {}

Ref<IOWLockSection> TOWObject::ReadLock() { return MakeRef<TOWSimpleReadLockSection>(FIntLock); }
Ref<IOWLockSection> TOWObject::WriteLock() { return MakeRef<TOWSimpleWriteLockSection>(FIntLock); }
Ref<IOWLockSection> TOWObject::UnlockAll() { return FIntLock->UnlockAll(); }

namespace {

// The tokens this thread took by TOWDestroyUse, per lock: one per pin its
// deliveries pass through at once. A thread that passes through more pins
// at once records the rest under their locks' sections.
struct OwnTokens {
  static constexpr int kPlaces = 32;
  const TOWDestroyLock* locks[kPlaces];
  int32_t counts[kPlaces];
  int n;

  int Find(const TOWDestroyLock* lock) const {
    for (int i = n - 1; i >= 0; --i)
      if (locks[i] == lock) return i;
    return -1;
  }
  // Returns false only for a lock not yet in the table when all 32 places are taken. A repeated
  // lock just raises its count, so passing through the same pin again uses no new place.
  bool Add(const TOWDestroyLock* lock) {
    if (int i = Find(lock); i >= 0) {
      ++counts[i];
      return true;
    }
    if (n == kPlaces) return false;
    locks[n] = lock;
    counts[n++] = 1;
    return true;
  }
  // A lock not in the table is ignored. When a count reaches zero the last place moves into the
  // freed one: with n = 3, removing place 0 copies place 2 there and leaves n = 2.
  void Remove(const TOWDestroyLock* lock) {
    const int i = Find(lock);
    if (i < 0 || --counts[i] > 0) return;
    --n;
    locks[i] = locks[n];
    counts[i] = counts[n];
  }
};
thread_local constinit OwnTokens tOwnTokens{};

}  // namespace

// A use token.
class TOWDestroyLockSection : public IOWDestroyLockSection {
 public:
  TOWDestroyLockSection(TOWDestroyLock* lock, uint32_t thread) : FLock(lock), FThread(thread) {}
  // Ends the record of the thread that took the token, which need not be the thread that drops the
  // section. FLock keeps the destroy lock alive until then.
  ~TOWDestroyLockSection() override { FLock->Instance()->EndRecorded(FThread); }

 private:
  Ref<IOWDestroyLock> FLock;
  uint32_t FThread;
};

// A destroy hold.
class TOWDestroyLockLockSection : public IOWDestroyLockSection {
 public:
  explicit TOWDestroyLockLockSection(TOWDestroyLock* lock) : FLock(lock), FKeep(lock) {}
  ~TOWDestroyLockLockSection() override {
    std::lock_guard hold(FLock->FSection);
    // FThreadID is the thread that TakeRecorded lets through while destroy holds exist; it is
    // cleared only with the last hold.
    if (--FLock->FDestroying == 0) FLock->FThreadID = 0;
    FLock->UpdateFlags();
  }

 private:
  TOWDestroyLock* FLock;
  Ref<IOWDestroyLock> FKeep;  // the object may go while its hold is out
};

// Destroy holds set aside.
class TOWDestroyLockUnlockSection : public IOWDestroyLockSection {
 public:
  TOWDestroyLockUnlockSection(TOWDestroyLock* lock, int32_t count) : FLock(lock), FCount(count) {}
  ~TOWDestroyLockUnlockSection() override {
    std::lock_guard hold(FLock->FSection);
    FLock->FDestroying += FCount;
    FLock->UpdateFlags();
  }

 private:
  TOWDestroyLock* FLock;
  int32_t FCount;
};

// Caller holds FSection. A thread seen for the first time gets an entry at zero.
int32_t& TOWDestroyLock::Tokens(uint32_t thread) {
  for (auto& [t, n] : FTokens)
    if (t == thread) return n;
  FTokens.emplace_back(thread, 0);
  return FTokens.back().second;
}

void TOWDestroyLock::UpdateFlags() {
  const uint64_t flags = (FDestroying != 0 ? kDestroying : 0) | (FDestroyWaiters > 0 ? kWaiting : 0);
  uint64_t w = FWord.load(std::memory_order_relaxed);
  // Loops because TryUse and EndUse change the count bits without the section. Only the flag bits
  // are replaced; the count is carried over.
  while (!FWord.compare_exchange_weak(w, (w & kCount) | flags, std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
}

// Checks both places a token may be recorded, since TryUse may have put it in either.
bool TOWDestroyLock::HeldByCaller(uint32_t thread) { return Tokens(thread) > 0 || tOwnTokens.Find(this) >= 0; }

bool TOWDestroyLock::TryUse(bool& Own) {
  uint64_t w = FWord.load(std::memory_order_relaxed);
  if (!(w & kDestroying) &&
      FWord.compare_exchange_strong(w, w + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    if (tOwnTokens.Add(this)) {
      Own = true;
      return true;
    }
    // No room to record it here: recorded under the section instead.
    std::lock_guard hold(FSection);
    ++Tokens(GetCurrentThreadId());
    Own = false;
    return true;
  }
  Own = false;
  return TakeRecorded(GetCurrentThreadId());
}

void TOWDestroyLock::EndUse(bool Own) {
  if (!Own) return EndRecorded(GetCurrentThreadId());
  tOwnTokens.Remove(this);
  // fetch_sub returns the word before the decrement. Notifying under FSection keeps the wake from
  // landing between a waiter's check and its sleep.
  if (FWord.fetch_sub(1, std::memory_order_acq_rel) & kWaiting) {
    std::lock_guard hold(FSection);
    FReleased.notify_all();
  }
}

bool TOWDestroyLock::TakeRecorded(uint32_t thread) {
  std::lock_guard hold(FSection);
  // During a destroy, only the thread holding the destroy hold gets tokens, so it can still
  // deliver through the object it destroys.
  if (FDestroying != 0 && thread != FThreadID) return false;
  FWord.fetch_add(1, std::memory_order_acquire);
  ++Tokens(thread);
  return true;
}

void TOWDestroyLock::EndRecorded(uint32_t thread) {
  std::lock_guard hold(FSection);
  FWord.fetch_sub(1, std::memory_order_acq_rel);
  for (size_t i = 0; i < FTokens.size(); ++i)
    if (FTokens[i].first == thread) {
      // Threads come and go: keep the list short, without freeing its room.
      if (--FTokens[i].second == 0 && FTokens.size() > 8) {
        FTokens[i] = FTokens.back();
        FTokens.pop_back();
      }
      break;
    }
  if (FDestroyWaiters > 0) FReleased.notify_all();
}

Ref<IOWDestroyLockSection> TOWDestroyLock::Lock() {
  const uint32_t thread = GetCurrentThreadId();
  if (!TakeRecorded(thread)) return nullptr;
  return MakeRef<TOWDestroyLockSection>(this, thread);
}

Ref<IOWDestroyLockSection> TOWDestroyLock::DestroyLock() {
  uint32_t thread = GetCurrentThreadId();
  {
    std::lock_guard hold(FSection);
    // Checked before anything changes, so the throw leaves FDestroying and the flags as they were.
    // A wait here would never end, because the caller's own token would never be given back.
    if (HeldByCaller(thread))
      throw EOWException("An object cannot be destroyed from inside a notification that passes through it");
    // The flag is set before the wait, so TryUse and TakeRecorded refuse new tokens to other
    // threads.
    ++FDestroying;
    UpdateFlags();
  }
  {
    // The owner's lock holds are given up for the wait, so a delivery blocked on that lock can
    // finish and end its token. They come back when dropped goes at the end of this block.
    Ref<IOWLockSection> dropped = FOwner ? FOwner->UnlockAll() : nullptr;
    std::unique_lock hold(FSection);
    ++FDestroyWaiters;
    UpdateFlags();
    // The predicate is checked under FSection. For example, a word of kDestroying | kWaiting | 2
    // keeps waiting until two token ends bring the low bits to 0.
    FReleased.wait(hold, [&] { return (FWord.load(std::memory_order_acquire) & kCount) == 0; });
    --FDestroyWaiters;
    UpdateFlags();
  }  // the dropped holds are taken back here
  std::lock_guard hold(FSection);
  // Set only after the wait; from here on TakeRecorded lets this thread through.
  FThreadID = thread;
  return MakeRef<TOWDestroyLockLockSection>(this);
}

Ref<IOWDestroyLockSection> TOWDestroyLock::DestroyUnlockLock() {
  std::lock_guard hold(FSection);
  // For example, two destroy holds give old = 2 and FDestroying = 0, which clears kDestroying
  // until the section adds the 2 back.
  int32_t old = FDestroying;
  FDestroying = 0;
  UpdateFlags();
  return MakeRef<TOWDestroyLockUnlockSection>(this, old);
}

int32_t TOWDestroyLock::LockCounter() { return int32_t(FWord.load(std::memory_order_acquire) & kCount); }

int32_t TOWDestroyLock::Destroying() {
  std::lock_guard hold(FSection);
  return FDestroying;
}

}  // namespace tavrel
