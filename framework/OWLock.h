#pragma once
// The framework's lock: an exclusive lock that its owning thread may take
// again, reached through IOWLock (OWLockInterfaces.h). Taking it gives a
// reference-counted section; the hold lasts while the section lives.
//
//   Ref<IOWLock> lock = MakeRef<TOWLock>();
//   {
//     Ref<IOWLockSection> s = lock->WriteLock();   // null: let through (below)
//     ...
//   }                                              // released here
//
// Read and write holds are the same exclusive hold; they differ only in
// the events they report. Around it:
//  - Timed tries. A read or write section tries for 1, 2 ... 20 ms and then
//    20 ms at a time without limit. Given a slave lock (a pin's owner
//    component lock), the thread's holds on it are dropped (UnlockAll) after
//    the 20th failed try and taken back when the section is released, so
//    two threads taking the two locks in opposite orders cannot block for good.
//  - Stop. A StopLock section waits without limit (1000 ms rounds) and, from
//    the moment it is asked for until it is released, lets every other
//    thread through at once: TOWLock::ReadLock/WriteLock answer null, and
//    the sections of TOWObject (OWObject.h) come back with Locked() false.
//  - UnlockAll / UnlockAllLockInOrder. The thread gives up all its holds and
//    gets a section that takes exactly those holds back when released,
//    after taking AFirstLock's write lock when one is given. Against a lock
//    another thread owns it changes nothing.
//  - Every step is reported to the registered lock listeners (events 2..19).
//
// One inner mutex and a condition variable guard the owner and all counts,
// so "held" means exactly: an owner with a hold. The owner and its ordinary
// holds also live in one atomic word, so that the steps an audio buffer
// takes most (taking a free lock, taking it again, giving a hold back,
// giving all holds up and taking them back) are one compare-and-swap each
// while no stop, let-through hold or waiting thread exists; anything else
// goes through the mutex. Each section remembers the
// thread that took it and what kind of hold it has, so a release never
// lowers another thread's counts, whichever thread drops the last reference.
//
// A section made from a TOWLock* (a stack hold of the lock's owner, such
// as a pin's) does not keep the lock alive; one made from a Ref does.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/OWLockInterfaces.h"
#include "platform/guid.h"
#include "platform/recycle.h"
#include "platform/refcount.h"
#include "platform/sync.h"

namespace tavrel {

class TOWLockSection;

inline constexpr Guid IID_IOWLockListener{0x1EDD88CA, 0xD8DC, 0x46B3, {0xB3, 0xEA, 0x42, 0xFD, 0x5D, 0xD8, 0xD1, 0xC8}};

enum class TOWLockEvent : int32_t {
  None,
  Error,
  Create,
  Destroy,
  BeginWriteCreate,
  WriteCreate,
  BeginWriteDestroy,
  WriteDestroy,
  BeginReadCreate,
  ReadCreate,
  BeginReadDestroy,
  ReadDestroy,
  BeginStopCreate,
  StopCreate,
  BeginStopDestroy,
  StopDestroy,
  BeginUnlockCreate,
  UnlockCreate,
  BeginUnlockDestroy,
  UnlockDestroy,
};
// The event's name padded with blanks to 18 characters.
const std::string& LockEventName(TOWLockEvent e);

// Hears every lock step; must not take framework locks (some events are
// reported while the lock's inner guard is held).
class IOWLockListener : public virtual RefCounted {
 public:
  virtual void LockEvent(TOWLock* lock, TOWLockSection* section, TOWLockEvent event, uint32_t threadId) = 0;
};
void AddLockListener(const Ref<IOWLockListener>& listener);
void RemoveLockListener(const Ref<IOWLockListener>& listener);
void NotifyLockListeners(TOWLock* lock, TOWLockSection* section, TOWLockEvent event, uint32_t threadId);
// How many listeners are registered; read without a lock on every lock step,
// so that a step with none to tell costs one load.
inline std::atomic<int>& LockListenerCount() {
  static constinit std::atomic<int> count{0};
  return count;
}

class TOWLock : public IOWLock {
 public:
  TOWLock();
  ~TOWLock() override;

  Ref<IOWLockSection> ReadLock() override;
  Ref<IOWLockSection> WriteLock() override;
  Ref<IOWLockSection> StopLock() override;
  Ref<IOWLockSection> UnlockAll() override;
  Ref<IOWLockSection> UnlockAllLockInOrder(const Ref<IOWLock>& AFirstLock) override;
  TOWLock* Instance() override { return this; }
  TOWLock* PlainLock() override { return this; }

  // A snapshot of the counts, for tests and diagnostics.
  struct Counts {
    uint32_t owningThread;
    int32_t countLocks, countStopLocks, countStopLocksOwner, inStopCount;
  };
  Counts GetCounts();

  // Test hook: every step of this lock goes through the mutex, as when
  // another thread waits; the counts must come out the same.
  void SetGuardedOnlyForTesting(bool v);

 private:
  friend class TOWLockSection;
  friend class TOWAccessLockSection;
  friend class TOWSimpleStopLockSection;
  friend class TOWSimpleUnlockSection;
  template <bool Write>
  friend class TOWStackHold;
  friend class TOWStackUnlock;

  using Guard = std::unique_lock<std::mutex>;

  // The word: owner in the high half, the owner's ordinary holds below the
  // slow flag. The flag sends every thread through the guard: it is set
  // while a guarded count (below) is not zero and while the guard's holder
  // works on the word.
  static constexpr uint64_t kSlow = uint64_t{1} << 31;
  static uint32_t OwnerOf(uint64_t w) { return uint32_t(w >> 32); }
  static int32_t CountOf(uint64_t w) { return int32_t(w & (kSlow - 1)); }
  static uint64_t Word(uint32_t owner, int32_t count) { return uint64_t(owner) << 32 | uint32_t(count); }
  struct State {
    uint32_t owner;
    int32_t count;
  };
  // Guard held: the owner and count, after which the word changes only
  // under the guard until Store puts them back.
  State Freeze() {
    const uint64_t w = FWord.fetch_or(kSlow, std::memory_order_acquire);
    return {OwnerOf(w), CountOf(w)};
  }
  // Guard held: the owner and count back, slow as the guarded counts say.
  void Store(State s) {
    const bool slow =
        FGuardedOnly || FCountStopLocks != 0 || FCountStopLocksOwner != 0 || FInStopCount != 0 || FWaiters != 0;
    FWord.store(Word(s.owner, s.count) | (slow ? kSlow : 0), std::memory_order_release);
  }
  uint32_t CurrentOwner() const { return OwnerOf(FWord.load(std::memory_order_relaxed)); }

  // Without the guard, false when the word is slow or changed meanwhile.
  // The first two are taken on every hold, so they stay inline.
  bool TryLockFast(uint32_t thread) {  // a free lock, or the owner's again
    uint64_t w = FWord.load(std::memory_order_relaxed);
    // Without the flag an owner has ordinary holds: a free lock is owned by none.
    if ((w & kSlow) || (OwnerOf(w) != 0 && OwnerOf(w) != thread)) return false;
    return FWord.compare_exchange_strong(w, Word(thread, CountOf(w) + 1), std::memory_order_acquire,
                                         std::memory_order_relaxed);
  }
  bool ReleaseFast(uint32_t thread) {  // one ordinary hold of the owner
    uint64_t w = FWord.load(std::memory_order_relaxed);
    if ((w & kSlow) || OwnerOf(w) != thread) return false;
    const int32_t count = CountOf(w) - 1;
    // Nobody waits while the flag is clear: the last hold just frees the lock.
    return FWord.compare_exchange_strong(w, count > 0 ? Word(thread, count) : 0, std::memory_order_release,
                                         std::memory_order_relaxed);
  }
  bool GiveUpFast(uint32_t thread, int32_t& saved);   // all the owner's holds
  bool TakeBackFast(uint32_t thread, int32_t count);  // a free lock, count holds

  bool TryLock(uint32_t milliseconds, uint32_t thread);  // one timed attempt
  void ReleaseHold(uint32_t thread);                     // one ordinary hold of thread; guard held
  void ReleaseTaken(uint32_t thread) {                   // one ordinary hold of thread, fast or guarded
    if (!ReleaseFast(thread)) ReleaseGuarded(thread);
  }
  void ReleaseGuarded(uint32_t thread);
  // count own and others let-through holds of thread back, waiting for the
  // lock, or as let-through holds while another thread stops it.
  void TakeBack(uint32_t thread, int32_t count, int32_t others);
  // Wakes the threads waiting for the lock; none are woken when none wait.
  void Changed() {
    if (FWaiters > 0) FChanged.notify_all();
  }
  // Waits on FChanged until pred holds or the time passes; guard held and
  // the word frozen.
  template <class Pred>
  bool WaitChanged(Guard& g, uint32_t milliseconds, Pred pred) {
    if (pred()) return true;
    ++FWaiters;
    const bool met = FChanged.wait_for(g, std::chrono::milliseconds(milliseconds), pred);
    --FWaiters;
    return met;
  }

  std::atomic<uint64_t> FWord{0};
  std::mutex FGuard;
  std::condition_variable FChanged;
  // Guarded counts.
  int32_t FWaiters = 0;              // threads waiting on FChanged
  int32_t FCountStopLocks = 0;       // let-through holds of other threads
  int32_t FCountStopLocksOwner = 0;  // let-through holds of the owner
  int32_t FInStopCount = 0;          // stop sections asked for or held
  bool FGuardedOnly = false;
};

class TOWLockSection : public IOWLockSection, public TRecycled {
 public:
  TOWLock* Lock() const { return FOwner; }

 protected:
  explicit TOWLockSection(Ref<IOWLock> lock);
  explicit TOWLockSection(TOWLock* lock);  // borrowed: the caller keeps the lock
  void Report(TOWLockEvent e) {
    if (LockListenerCount().load(std::memory_order_acquire) != 0)
      NotifyLockListeners(FOwner, this, e, GetCurrentThreadId());
  }

  Ref<IOWLock> FOwnerIntf;  // keeps the lock alive while the section lives; null when borrowed
  TOWLock* FOwner;
  uint32_t FThread;  // the thread that took the section
};

// Read and write sections: the same hold, different events.
class TOWAccessLockSection : public TOWLockSection {
 public:
  // True when the lock is held; false when the caller was let through.
  bool Locked() const { return FLocked; }
  ~TOWAccessLockSection() override;

 protected:
  TOWAccessLockSection(Ref<IOWLock> lock, const Ref<IOWLock>& slaveLock, TOWLockEvent beginCreate);
  TOWAccessLockSection(TOWLock* lock, const Ref<IOWLock>& slaveLock, TOWLockEvent beginCreate);

 private:
  void Take(const Ref<IOWLock>& slaveLock);

  TOWLockEvent FFirst;
  bool FLocked = false;
  bool FOwnerLetThrough = false;       // which let-through count this section raised
  Ref<IOWLockSection> FUnlockSection;  // the slave lock's dropped holds
};

class TOWSimpleReadLockSection : public TOWAccessLockSection {
 public:
  TOWSimpleReadLockSection(Ref<IOWLock> lock, const Ref<IOWLock>& slaveLock = nullptr)
      : TOWAccessLockSection(std::move(lock), slaveLock, TOWLockEvent::BeginReadCreate) {}
  TOWSimpleReadLockSection(TOWLock* lock, const Ref<IOWLock>& slaveLock = nullptr)
      : TOWAccessLockSection(lock, slaveLock, TOWLockEvent::BeginReadCreate) {}
};

class TOWSimpleWriteLockSection : public TOWAccessLockSection {
 public:
  TOWSimpleWriteLockSection(Ref<IOWLock> lock, const Ref<IOWLock>& slaveLock = nullptr)
      : TOWAccessLockSection(std::move(lock), slaveLock, TOWLockEvent::BeginWriteCreate) {}
  TOWSimpleWriteLockSection(TOWLock* lock, const Ref<IOWLock>& slaveLock = nullptr)
      : TOWAccessLockSection(lock, slaveLock, TOWLockEvent::BeginWriteCreate) {}
};

class TOWSimpleStopLockSection : public TOWLockSection {
 public:
  explicit TOWSimpleStopLockSection(Ref<IOWLock> lock);
  ~TOWSimpleStopLockSection() override;
};

class TOWSimpleUnlockSection : public TOWLockSection {
 public:
  TOWSimpleUnlockSection(Ref<IOWLock> lock, const Ref<IOWLock>& firstLock);
  TOWSimpleUnlockSection(TOWLock* lock, const Ref<IOWLock>& firstLock);
  ~TOWSimpleUnlockSection() override;

 private:
  void GiveUp();

  int32_t FCountLocks = 0;       // saved own holds
  int32_t FCountOtherLocks = 0;  // saved let-through holds
  Ref<IOWLock> FFirstLockIntf;
};

// A read or write section for one scope on a lock the caller keeps, on the
// stack. While no listener hears lock steps and the lock is free or already
// the caller's, it takes the section's one compare-and-swap without making
// the section; otherwise it is the section. Locked() as the section's.
//
//   TOWStackHold<false> read(pinLock, ownerLock);
template <bool Write>
class TOWStackHold {
 public:
  explicit TOWStackHold(TOWLock* ALock, const Ref<IOWLock>& ASlaveLock = nullptr) {
    if (LockListenerCount().load(std::memory_order_acquire) == 0) {
      const uint32_t thread = GetCurrentThreadId();
      if (ALock->TryLockFast(thread)) {
        FTaken = ALock;
        FThread = thread;
        return;
      }
    }
    FSection.emplace(ALock, ASlaveLock);
  }
  ~TOWStackHold() {
    if (FTaken) FTaken->ReleaseTaken(FThread);
  }
  TOWStackHold(const TOWStackHold&) = delete;
  TOWStackHold& operator=(const TOWStackHold&) = delete;
  bool Locked() const { return FTaken || FSection->Locked(); }

 private:
  using Section = std::conditional_t<Write, TOWSimpleWriteLockSection, TOWSimpleReadLockSection>;
  TOWLock* FTaken = nullptr;  // taken without a section
  uint32_t FThread = 0;
  std::optional<Section> FSection;
};

// UnlockAll for one scope on a lock the caller keeps, on the stack, in the
// same way: the section's fast give-up and take-back without the section
// while no listener hears them. A null lock gives up nothing; Restore()
// takes the holds back before the scope ends.
class TOWStackUnlock {
 public:
  explicit TOWStackUnlock(TOWLock* ALock) {
    if (!ALock) return;
    if (LockListenerCount().load(std::memory_order_acquire) == 0) {
      const uint32_t thread = GetCurrentThreadId();
      int32_t saved = 0;
      if (ALock->GiveUpFast(thread, saved)) {
        FGivenUp = ALock;
        FThread = thread;
        FCount = saved;
        return;
      }
    }
    FSection.emplace(ALock, nullptr);
  }
  ~TOWStackUnlock() { Restore(); }
  TOWStackUnlock(const TOWStackUnlock&) = delete;
  TOWStackUnlock& operator=(const TOWStackUnlock&) = delete;
  void Restore() {
    if (TOWLock* lock = std::exchange(FGivenUp, nullptr); lock && FCount > 0) lock->TakeBack(FThread, FCount, 0);
    FSection.reset();
  }

 private:
  TOWLock* FGivenUp = nullptr;  // given up without a section
  uint32_t FThread = 0;
  int32_t FCount = 0;
  std::optional<TOWSimpleUnlockSection> FSection;
};

// A read or write hold for one scope: what ReadLock()/WriteLock() give,
// on the stack when the lock is a plain one (no heap, no reference taken;
// the caller keeps the lock), else the lock's own section. False, holding
// nothing, where those answer null: the caller was let through during a
// stop, and the let-through hold went back at once.
//
//   TOWWriteHold hold(*FInputLock);
//   if (!hold) return {};
//   ...
//   hold.Release();   // before the scope ends, when needed
template <bool Write>
class TOWScopedHold {
 public:
  explicit TOWScopedHold(IOWLock& ALock) {
    if (TOWLock* plain = ALock.PlainLock()) {
      FLocal.emplace(plain);
      if (!FLocal->Locked()) FLocal.reset();
    } else {
      FShared = Write ? ALock.WriteLock() : ALock.ReadLock();
    }
  }
  TOWScopedHold(const TOWScopedHold&) = delete;
  TOWScopedHold& operator=(const TOWScopedHold&) = delete;
  explicit operator bool() const { return FLocal.has_value() || FShared; }
  void Release() {
    FLocal.reset();
    FShared.reset();
  }

 private:
  std::optional<TOWStackHold<Write>> FLocal;
  Ref<IOWLockSection> FShared;
};
using TOWReadHold = TOWScopedHold<false>;
using TOWWriteHold = TOWScopedHold<true>;

// Atomic operations on a 32-bit variable; Add with 0 reads it.
struct TInterlocked {
  static int32_t Increment(std::atomic<int32_t>& Target) { return InterlockedIncrement(Target); }
  static int32_t Decrement(std::atomic<int32_t>& Target) { return InterlockedDecrement(Target); }
  static int32_t Add(std::atomic<int32_t>& Target, int32_t Increment) {
    return InterlockedExchangeAdd(Target, Increment);
  }
  static int32_t Exchange(std::atomic<int32_t>& Target, int32_t Value) { return InterlockedExchange(Target, Value); }
};

}  // namespace tavrel
