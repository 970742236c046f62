#include "framework/OWLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace tavrel {

// ---------------------------------------------------------------------------
// Lock events and their listeners

const std::string& LockEventName(TOWLockEvent e) {
  static const std::array<std::string, 20> names = [] {
    const char* plain[] = {"None", "Error", "Create", "Destroy", "BeginWriteCreate", "WriteCreate",
                           "BeginWriteDestroy", "WriteDestroy", "BeginReadCreate", "ReadCreate",
                           "BeginReadDestroy", "ReadDestroy", "BeginStopCreate", "StopCreate",
                           "BeginStopDestroy", "StopDestroy", "BeginUnlockCreate", "UnlockCreate",
                           "BeginUnlockDestroy", "UnlockDestroy"};
    std::array<std::string, 20> padded;
    for (size_t i = 0; i < padded.size(); ++i) {
      padded[i] = plain[i];
      padded[i].resize(18, ' ');
    }
    return padded;
  }();
  static const std::string empty;
  size_t i = size_t(e);
  return i < names.size() ? names[i] : empty;
}

namespace {

struct Listeners {
  std::mutex guard;
  std::vector<Ref<IOWLockListener>> list;
};

Listeners& LockListeners() {
  static Listeners listeners;
  return listeners;
}

}  // namespace

void AddLockListener(const Ref<IOWLockListener>& listener) {
  Listeners& l = LockListeners();
  std::lock_guard hold(l.guard);
  l.list.push_back(listener);
  LockListenerCount() = int(l.list.size());
}

void RemoveLockListener(const Ref<IOWLockListener>& listener) {
  Listeners& l = LockListeners();
  std::lock_guard hold(l.guard);
  l.list.erase(std::remove(l.list.begin(), l.list.end(), listener), l.list.end());
  LockListenerCount() = int(l.list.size());
}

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
  Guard g(guard_);
  const uint64_t w = word_.load(std::memory_order_acquire);
  return {OwnerOf(w), CountOf(w), countStopLocks_, countStopLocksOwner_, inStopCount_};
}

void TOWLock::SetGuardedOnlyForTesting(bool v) {
  Guard g(guard_);
  State s = Freeze();
  guardedOnly_ = v;
  Store(s);
}

bool TOWLock::TryLockFast(uint32_t thread) {
  uint64_t w = word_.load(std::memory_order_relaxed);
  // Without the flag an owner has ordinary holds: a free lock is owned by none.
  if ((w & kSlow) || (OwnerOf(w) != 0 && OwnerOf(w) != thread)) return false;
  return word_.compare_exchange_strong(w, Word(thread, CountOf(w) + 1), std::memory_order_acquire,
                                       std::memory_order_relaxed);
}

bool TOWLock::ReleaseFast(uint32_t thread) {
  uint64_t w = word_.load(std::memory_order_relaxed);
  if ((w & kSlow) || OwnerOf(w) != thread) return false;
  const int32_t count = CountOf(w) - 1;
  // Nobody waits while the flag is clear: the last hold just frees the lock.
  return word_.compare_exchange_strong(w, count > 0 ? Word(thread, count) : 0, std::memory_order_release,
                                       std::memory_order_relaxed);
}

bool TOWLock::GiveUpFast(uint32_t thread, int32_t& saved) {
  uint64_t w = word_.load(std::memory_order_relaxed);
  if (w & kSlow) return false;
  saved = 0;
  // A free lock, or another thread's: nothing of this thread's to give up.
  if (OwnerOf(w) != thread) return true;
  saved = CountOf(w);
  return word_.compare_exchange_strong(w, 0, std::memory_order_release, std::memory_order_relaxed);
}

bool TOWLock::TakeBackFast(uint32_t thread, int32_t count) {
  uint64_t free = 0;
  return word_.compare_exchange_strong(free, Word(thread, count), std::memory_order_acquire,
                                       std::memory_order_relaxed);
}

bool TOWLock::TryLock(uint32_t milliseconds, uint32_t thread) {
  if (TryLockFast(thread)) return true;
  Guard g(guard_);
  State s = Freeze();
  if (s.owner == thread && s.count > 0) {
    ++s.count;
    Store(s);
    return true;
  }
  // A stop asked for by another thread: give up at once, the caller is let through.
  auto free = [&] { return inStopCount_ > 0 || CurrentOwner() == 0; };
  const bool met = WaitChanged(g, milliseconds, free);
  // The flag stayed set while this thread waited: the word is as the guard left it.
  s = {CurrentOwner(), CountOf(word_.load(std::memory_order_relaxed))};
  const bool taken = met && inStopCount_ == 0;
  if (taken) s = {thread, 1};
  Store(s);
  return taken;
}

void TOWLock::ReleaseHold(uint32_t thread) {
  State s = Freeze();
  if (s.owner == thread && s.count > 0) {
    if (--s.count == 0 && countStopLocksOwner_ == 0) {
      s.owner = 0;
      Changed();
    }
  } else if (countStopLocks_ > 0) {
    // Holds that were taken back as let-through during a stop.
    --countStopLocks_;
  }
  Store(s);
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

Ref<IOWLockSection> TOWLock::StopLock() { return MakeRef<TOWSimpleStopLockSection>(Ref<IOWLock>(this)); }

Ref<IOWLockSection> TOWLock::UnlockAll() {
  return MakeRef<TOWSimpleUnlockSection>(Ref<IOWLock>(this), nullptr);
}

Ref<IOWLockSection> TOWLock::UnlockAllLockInOrder(const Ref<IOWLock>& AFirstLock) {
  return MakeRef<TOWSimpleUnlockSection>(Ref<IOWLock>(this), AFirstLock);
}

// ---------------------------------------------------------------------------
// Sections

TOWLockSection::TOWLockSection(Ref<IOWLock> lock)
    : ownerIntf_(std::move(lock)), owner_(ownerIntf_->Instance()), thread_(GetCurrentThreadId()) {}

TOWLockSection::TOWLockSection(TOWLock* lock) : owner_(lock), thread_(GetCurrentThreadId()) {}

TOWAccessLockSection::TOWAccessLockSection(Ref<IOWLock> lock, const Ref<IOWLock>& slaveLock,
                                           TOWLockEvent beginCreate)
    : TOWLockSection(std::move(lock)), first_(beginCreate) {
  Take(slaveLock);
}

TOWAccessLockSection::TOWAccessLockSection(TOWLock* lock, const Ref<IOWLock>& slaveLock, TOWLockEvent beginCreate)
    : TOWLockSection(lock), first_(beginCreate) {
  Take(slaveLock);
}

void TOWAccessLockSection::Take(const Ref<IOWLock>& slaveLock) {
  const auto created = TOWLockEvent(int(first_) + 1);
  Report(first_);
  for (uint32_t t = 1;;) {
    if (owner_->TryLock(t, thread_)) {
      Report(created);
      locked_ = true;
      return;
    }
    {
      TOWLock::Guard g(owner_->guard_);
      if (owner_->inStopCount_ > 0) {
        TOWLock::State s = owner_->Freeze();
        ownerLetThrough_ = s.owner == thread_;
        ++(ownerLetThrough_ ? owner_->countStopLocksOwner_ : owner_->countStopLocks_);
        owner_->Store(s);
        Report(created);
        return;
      }
    }
    if (t < 20)
      ++t;
    else if (slaveLock && !unlockSection_)
      unlockSection_ = slaveLock->UnlockAll();
  }
}

TOWAccessLockSection::~TOWAccessLockSection() {
  Report(TOWLockEvent(int(first_) + 2));
  if (!locked_ || !owner_->ReleaseFast(thread_)) {
    TOWLock::Guard g(owner_->guard_);
    if (locked_) {
      owner_->ReleaseHold(thread_);
    } else {
      TOWLock::State s = owner_->Freeze();
      if (ownerLetThrough_ && owner_->countStopLocksOwner_ > 0) {
        if (--owner_->countStopLocksOwner_ == 0 && s.count == 0 && s.owner == thread_) {
          s.owner = 0;
          owner_->Changed();
        }
      } else if (owner_->countStopLocks_ > 0) {
        --owner_->countStopLocks_;
      }
      owner_->Store(s);
    }
  }
  Report(TOWLockEvent(int(first_) + 3));
  unlockSection_.reset();  // takes the slave lock back after this one is free
}

TOWSimpleStopLockSection::TOWSimpleStopLockSection(Ref<IOWLock> lock) : TOWLockSection(std::move(lock)) {
  Report(TOWLockEvent::BeginStopCreate);
  {
    TOWLock::Guard g(owner_->guard_);
    TOWLock::State s = owner_->Freeze();
    ++owner_->inStopCount_;  // from now on other threads are let through
    owner_->Changed();
    if (s.owner == thread_ && s.count > 0) {
      ++s.count;
    } else {
      while (!owner_->WaitChanged(g, 1000, [&] { return owner_->CurrentOwner() == 0; })) {
      }
      s = {thread_, 1};
    }
    owner_->Store(s);
  }
  Report(TOWLockEvent::StopCreate);
}

TOWSimpleStopLockSection::~TOWSimpleStopLockSection() {
  Report(TOWLockEvent::BeginStopDestroy);
  {
    TOWLock::Guard g(owner_->guard_);
    --owner_->inStopCount_;
    owner_->ReleaseHold(thread_);
    owner_->Changed();
  }
  Report(TOWLockEvent::StopDestroy);
}

TOWSimpleUnlockSection::TOWSimpleUnlockSection(Ref<IOWLock> lock, const Ref<IOWLock>& firstLock)
    : TOWLockSection(std::move(lock)), firstLockIntf_(firstLock) {
  GiveUp();
}

TOWSimpleUnlockSection::TOWSimpleUnlockSection(TOWLock* lock, const Ref<IOWLock>& firstLock)
    : TOWLockSection(lock), firstLockIntf_(firstLock) {
  GiveUp();
}

void TOWSimpleUnlockSection::GiveUp() {
  // Listeners hear these steps under the guard.
  if (LockListenerCount().load(std::memory_order_acquire) == 0 && owner_->GiveUpFast(thread_, countLocks_)) return;
  TOWLock::Guard g(owner_->guard_);
  Report(TOWLockEvent::BeginUnlockCreate);
  TOWLock::State s = owner_->Freeze();
  if (s.owner == 0 || s.owner == thread_) {
    countLocks_ = s.count + owner_->countStopLocksOwner_;
    countOtherLocks_ = owner_->countStopLocks_;
    s = {0, 0};
    owner_->countStopLocks_ = owner_->countStopLocksOwner_ = 0;
    owner_->Changed();
  }
  owner_->Store(s);
  Report(TOWLockEvent::UnlockCreate);
}

TOWSimpleUnlockSection::~TOWSimpleUnlockSection() {
  Report(TOWLockEvent::BeginUnlockDestroy);
  Ref<IOWLockSection> first;
  if (firstLockIntf_) first = firstLockIntf_->WriteLock();
  if (countLocks_ > 0) {
    if (countOtherLocks_ != 0 || !owner_->TakeBackFast(thread_, countLocks_)) {
      for (;;) {
        if (owner_->TryLock(1, thread_)) {
          TOWLock::Guard g(owner_->guard_);
          TOWLock::State s = owner_->Freeze();
          s.count += countLocks_ - 1;
          owner_->countStopLocks_ += countOtherLocks_;
          owner_->Store(s);
          break;
        }
        TOWLock::Guard g(owner_->guard_);
        if (owner_->inStopCount_ > 0) {
          // Another thread stops the lock: the holds come back as let-through
          // holds, which the thread's outer sections give back one by one.
          TOWLock::State s = owner_->Freeze();
          owner_->countStopLocks_ += countLocks_ + countOtherLocks_;
          owner_->Store(s);
          break;
        }
      }
    }
  } else if (countOtherLocks_ > 0) {
    TOWLock::Guard g(owner_->guard_);
    TOWLock::State s = owner_->Freeze();
    owner_->countStopLocks_ += countOtherLocks_;
    owner_->Store(s);
  }
  Report(TOWLockEvent::UnlockDestroy);
  first.reset();
}

}  // namespace tavrel
