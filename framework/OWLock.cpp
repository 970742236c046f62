/*
 * Implements the framework lock: a recursive exclusive lock whose owner and ordinary hold count
 * sit in one atomic word, with a mutex and condition variable for stops, let-through holds and
 * waiters. Sections try the compare-and-swap paths first. Otherwise they take FGuard, Freeze the
 * word (setting the slow flag so every fast path fails), change the owner, the count and the
 * guarded counts, and Store the word back with the flag worked out again. Each Freeze under the
 * guard is paired with a Store before the guard is dropped. Every step can be reported to a
 * process-wide listener registry.
 */
#include "framework/OWLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace tavrel {

// ---------------------------------------------------------------------------
// Lock events and their listeners

const std::string& LockEventName(TOWLockEvent e) {
  // Built once, on the first call; resize pads each name to 18 characters, e.g. "Create" gets 12
  // blanks, and the longest name, BeginUnlockDestroy, is exactly 18.
  static const std::array<std::string, 20> names = [] {
    const char* plain[] = {"None",
                           "Error",
                           "Create",
                           "Destroy",
                           "BeginWriteCreate",
                           "WriteCreate",
                           "BeginWriteDestroy",
                           "WriteDestroy",
                           "BeginReadCreate",
                           "ReadCreate",
                           "BeginReadDestroy",
                           "ReadDestroy",
                           "BeginStopCreate",
                           "StopCreate",
                           "BeginStopDestroy",
                           "StopDestroy",
                           "BeginUnlockCreate",
                           "UnlockCreate",
                           "BeginUnlockDestroy",
                           "UnlockDestroy"};
    std::array<std::string, 20> padded;
    for (size_t i = 0; i < padded.size(); ++i) {
      padded[i] = plain[i];
      padded[i].resize(18, ' ');
    }
    return padded;
  }();
  static const std::string empty;
  // A value outside the table gets a reference to the static empty string instead of an index past
  // the array.
  size_t i = size_t(e);
  return i < names.size() ? names[i] : empty;
}

namespace {

struct Listeners {
  std::mutex guard;
  std::vector<Ref<IOWLockListener>> list;
};

// A function-local static, so the registry exists on first use whatever the order of static
// initialisation.
Listeners& LockListeners() {
  static Listeners listeners;
  return listeners;
}

}  // namespace

void AddLockListener(const Ref<IOWLockListener>& listener) {
  Listeners& l = LockListeners();
  std::lock_guard hold(l.guard);
  l.list.push_back(listener);
  // The count is mirrored into the atomic under the guard, so callers can skip the mutex while it
  // is zero.
  LockListenerCount() = int(l.list.size());
}

void RemoveLockListener(const Ref<IOWLockListener>& listener) {
  Listeners& l = LockListeners();
  std::lock_guard hold(l.guard);
  // Removes every equal entry, so a listener added twice goes with one call.
  l.list.erase(std::remove(l.list.begin(), l.list.end(), listener), l.list.end());
  LockListenerCount() = int(l.list.size());
}

// Listeners run under l.guard, so a listener that adds or removes listeners would block on this
// non-recursive mutex.
void NotifyLockListeners(TOWLock* lock, TOWLockSection* section, TOWLockEvent event, uint32_t threadId) {
  if (LockListenerCount().load(std::memory_order_acquire) == 0) return;
  Listeners& l = LockListeners();
  std::lock_guard hold(l.guard);
  for (auto& listener : l.list) listener->LockEvent(lock, section, event, threadId);
}

// ---------------------------------------------------------------------------
// TOWLock

TOWLock::TOWLock() { NotifyLockListeners(this, nullptr, TOWLockEvent::Create, GetCurrentThreadId()); }

TOWLock::~TOWLock() { NotifyLockListeners(this, nullptr, TOWLockEvent::Destroy, GetCurrentThreadId()); }

TOWLock::Counts TOWLock::GetCounts() {
  Guard g(FGuard);
  const uint64_t w = FWord.load(std::memory_order_acquire);
  return {OwnerOf(w), CountOf(w), FCountStopLocks, FCountStopLocksOwner, FInStopCount};
}

// The Freeze/Store pair makes the slow flag take the new FGuardedOnly at once.
void TOWLock::SetGuardedOnlyForTesting(bool v) {
  Guard g(FGuard);
  State s = Freeze();
  FGuardedOnly = v;
  Store(s);
}

// Returns true with saved 0 when the lock is free or another thread's. A failed swap returns
// false, and the caller goes through the guard.
bool TOWLock::GiveUpFast(uint32_t thread, int32_t& saved) {
  uint64_t w = FWord.load(std::memory_order_relaxed);
  if (w & kSlow) return false;
  saved = 0;
  // A free lock, or another thread's: nothing of this thread's to give up.
  if (OwnerOf(w) != thread) return true;
  saved = CountOf(w);
  return FWord.compare_exchange_strong(w, 0, std::memory_order_release, std::memory_order_relaxed);
}

// Succeeds only on a word of exactly 0, free and not slow; e.g. thread 7 with 3 holds stores
// 7<<32|3.
bool TOWLock::TakeBackFast(uint32_t thread, int32_t count) {
  uint64_t free = 0;
  return FWord.compare_exchange_strong(free, Word(thread, count), std::memory_order_acquire, std::memory_order_relaxed);
}

bool TOWLock::TryLock(uint32_t milliseconds, uint32_t thread) {
  if (TryLockFast(thread)) return true;
  Guard g(FGuard);
  State s = Freeze();
  if (s.owner == thread && s.count > 0) {
    ++s.count;
    Store(s);
    return true;
  }
  // A stop asked for by another thread: give up at once, the caller is let through.
  auto free = [&] { return FInStopCount > 0 || CurrentOwner() == 0; };
  // Returns at once if a stop is already asked for or the owner is 0; otherwise it waits up to
  // milliseconds.
  const bool met = WaitChanged(g, milliseconds, free);
  // The flag stayed set while this thread waited: the word is as the guard left it.
  s = {CurrentOwner(), CountOf(FWord.load(std::memory_order_relaxed))};
  // A wait that ended because of a stop takes nothing, so the caller can count itself let through.
  const bool taken = met && FInStopCount == 0;
  if (taken) s = {thread, 1};
  Store(s);
  return taken;
}

void TOWLock::ReleaseHold(uint32_t thread) {
  State s = Freeze();
  if (s.owner == thread && s.count > 0) {
    // The owner's last ordinary hold frees the lock only when it has no let-through holds left;
    // otherwise the owner stays recorded.
    if (--s.count == 0 && FCountStopLocksOwner == 0) {
      s.owner = 0;
      Changed();
    }
  } else if (FCountStopLocks > 0) {
    // Holds that were taken back as let-through during a stop.
    --FCountStopLocks;
  }
  Store(s);
}

void TOWLock::ReleaseGuarded(uint32_t thread) {
  Guard g(FGuard);
  ReleaseHold(thread);
}

// With others 0 and a free lock, one swap restores all holds. Otherwise each 1 ms TryLock that
// succeeds adds count-1 more, e.g. count 3 gives 1+2.
void TOWLock::TakeBack(uint32_t thread, int32_t count, int32_t others) {
  if (others == 0 && TakeBackFast(thread, count)) return;
  for (;;) {
    if (TryLock(1, thread)) {
      Guard g(FGuard);
      State s = Freeze();
      s.count += count - 1;
      FCountStopLocks += others;
      Store(s);
      return;
    }
    // The try failed: if a stop is the cause, the holds become let-through holds; if not, the loop
    // tries again.
    Guard g(FGuard);
    if (FInStopCount > 0) {
      // Another thread stops the lock: the holds come back as let-through
      // holds, which the thread's outer sections give back one by one.
      State s = Freeze();
      FCountStopLocks += count + others;
      Store(s);
      return;
    }
  }
}

Ref<IOWLockSection> TOWLock::ReadLock() {
  Ref<TOWAccessLockSection> s = MakeRef<TOWSimpleReadLockSection>(Ref<IOWLock>(this));
  if (!s->Locked()) return nullptr;  // the let-through hold goes back with s
  return s;
}

Ref<IOWLockSection> TOWLock::WriteLock() {
  Ref<TOWAccessLockSection> s = MakeRef<TOWSimpleWriteLockSection>(Ref<IOWLock>(this));
  if (!s->Locked()) return nullptr;
  return s;
}

// Blocks until the stop is held.
Ref<IOWLockSection> TOWLock::StopLock() { return MakeRef<TOWSimpleStopLockSection>(Ref<IOWLock>(this)); }

Ref<IOWLockSection> TOWLock::UnlockAll() { return MakeRef<TOWSimpleUnlockSection>(Ref<IOWLock>(this), nullptr); }

Ref<IOWLockSection> TOWLock::UnlockAllLockInOrder(const Ref<IOWLock>& AFirstLock) {
  return MakeRef<TOWSimpleUnlockSection>(Ref<IOWLock>(this), AFirstLock);
}

// ---------------------------------------------------------------------------
// Sections

TOWLockSection::TOWLockSection(Ref<IOWLock> lock)
    : FOwnerIntf(std::move(lock)), FOwner(FOwnerIntf->Instance()), FThread(GetCurrentThreadId()) {}

// Borrowed: FOwnerIntf stays null, so the caller must keep the lock alive.
TOWLockSection::TOWLockSection(TOWLock* lock) : FOwner(lock), FThread(GetCurrentThreadId()) {}

TOWAccessLockSection::TOWAccessLockSection(Ref<IOWLock> lock, const Ref<IOWLock>& slaveLock, TOWLockEvent beginCreate)
    : TOWLockSection(std::move(lock)), FFirst(beginCreate) {
  Take(slaveLock);
}

TOWAccessLockSection::TOWAccessLockSection(TOWLock* lock, const Ref<IOWLock>& slaveLock, TOWLockEvent beginCreate)
    : TOWLockSection(lock), FFirst(beginCreate) {
  Take(slaveLock);
}

void TOWAccessLockSection::Take(const Ref<IOWLock>& slaveLock) {
  // Relies on the event order: BeginReadCreate(8)+1 is ReadCreate(9), and the destructor uses +2
  // and +3 for 10 and 11.
  const auto created = TOWLockEvent(int(FFirst) + 1);
  Report(FFirst);
  for (uint32_t t = 1;;) {
    if (FOwner->TryLock(t, FThread)) {
      Report(created);
      FLocked = true;
      return;
    }
    {
      TOWLock::Guard g(FOwner->FGuard);
      if (FOwner->FInStopCount > 0) {
        TOWLock::State s = FOwner->Freeze();
        FOwnerLetThrough = s.owner == FThread;
        // The owner's let-through holds are counted apart, so its destructor can free the lock
        // once its holds reach zero.
        ++(FOwnerLetThrough ? FOwner->FCountStopLocksOwner : FOwner->FCountStopLocks);
        FOwner->Store(s);
        Report(created);
        return;
      }
    }
    // Tries wait 1, 2 ... 20 ms, then 20 ms each. Once the 20th try fails, after about 210 ms, the
    // slave lock's holds are dropped once.
    if (t < 20)
      ++t;
    else if (slaveLock && !FUnlockSection)
      FUnlockSection = slaveLock->UnlockAll();
  }
}

TOWAccessLockSection::~TOWAccessLockSection() {
  Report(TOWLockEvent(int(FFirst) + 2));
  if (FLocked) {
    FOwner->ReleaseTaken(FThread);
  } else {
    TOWLock::Guard g(FOwner->FGuard);
    TOWLock::State s = FOwner->Freeze();
    if (FOwnerLetThrough && FOwner->FCountStopLocksOwner > 0) {
      if (--FOwner->FCountStopLocksOwner == 0 && s.count == 0 && s.owner == FThread) {
        s.owner = 0;
        FOwner->Changed();
      }
    } else if (FOwner->FCountStopLocks > 0) {
      --FOwner->FCountStopLocks;
    }
    FOwner->Store(s);
  }
  Report(TOWLockEvent(int(FFirst) + 3));
  // The slave lock is taken back only after this lock is released.
  FUnlockSection.reset();  // takes the slave lock back after this one is free
}

TOWSimpleStopLockSection::TOWSimpleStopLockSection(Ref<IOWLock> lock) : TOWLockSection(std::move(lock)) {
  Report(TOWLockEvent::BeginStopCreate);
  {
    TOWLock::Guard g(FOwner->FGuard);
    TOWLock::State s = FOwner->Freeze();
    // Raised before waiting and followed by Changed, so threads already waiting in TryLock wake,
    // see the stop and are let through.
    ++FOwner->FInStopCount;  // from now on other threads are let through
    FOwner->Changed();
    if (s.owner == FThread && s.count > 0) {
      ++s.count;
    } else {
      // Waits only for the owner to reach 0; let-through holds of other threads do not delay the
      // stop.
      while (!FOwner->WaitChanged(g, 1000, [&] { return FOwner->CurrentOwner() == 0; })) {
      }
      s = {FThread, 1};
    }
    FOwner->Store(s);
  }
  Report(TOWLockEvent::StopCreate);
}

TOWSimpleStopLockSection::~TOWSimpleStopLockSection() {
  Report(TOWLockEvent::BeginStopDestroy);
  {
    TOWLock::Guard g(FOwner->FGuard);
    // The stop's own hold is dropped through ReleaseHold; Changed then wakes waiters even when the
    // lock stays owned.
    --FOwner->FInStopCount;
    FOwner->ReleaseHold(FThread);
    FOwner->Changed();
  }
  Report(TOWLockEvent::StopDestroy);
}

TOWSimpleUnlockSection::TOWSimpleUnlockSection(Ref<IOWLock> lock, const Ref<IOWLock>& firstLock)
    : TOWLockSection(std::move(lock)), FFirstLockIntf(firstLock) {
  GiveUp();
}

TOWSimpleUnlockSection::TOWSimpleUnlockSection(TOWLock* lock, const Ref<IOWLock>& firstLock)
    : TOWLockSection(lock), FFirstLockIntf(firstLock) {
  GiveUp();
}

void TOWSimpleUnlockSection::GiveUp() {
  // Listeners hear these steps under the guard.
  if (LockListenerCount().load(std::memory_order_acquire) == 0 && FOwner->GiveUpFast(FThread, FCountLocks)) return;
  TOWLock::Guard g(FOwner->FGuard);
  Report(TOWLockEvent::BeginUnlockCreate);
  TOWLock::State s = FOwner->Freeze();
  if (s.owner == 0 || s.owner == FThread) {
    // The owner's let-through holds come back as ordinary holds, e.g. 2 ordinary and 1 owner
    // let-through save 3, while others' let-through holds are kept apart.
    FCountLocks = s.count + FOwner->FCountStopLocksOwner;
    FCountOtherLocks = FOwner->FCountStopLocks;
    s = {0, 0};
    FOwner->FCountStopLocks = FOwner->FCountStopLocksOwner = 0;
    FOwner->Changed();
  }
  FOwner->Store(s);
  Report(TOWLockEvent::UnlockCreate);
}

TOWSimpleUnlockSection::~TOWSimpleUnlockSection() {
  Report(TOWLockEvent::BeginUnlockDestroy);
  Ref<IOWLockSection> first;
  // AFirstLock's write lock is taken before this lock's holds come back and released after them,
  // so the two are always taken in that order.
  if (FFirstLockIntf) first = FFirstLockIntf->WriteLock();
  if (FCountLocks > 0) {
    FOwner->TakeBack(FThread, FCountLocks, FCountOtherLocks);
  } else if (FCountOtherLocks > 0) {
    TOWLock::Guard g(FOwner->FGuard);
    TOWLock::State s = FOwner->Freeze();
    FOwner->FCountStopLocks += FCountOtherLocks;
    FOwner->Store(s);
  }
  Report(TOWLockEvent::UnlockDestroy);
  first.reset();
}

}  // namespace tavrel
