#include "framework/OWLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "framework/LPLock.h"
#include "framework/OWObject.h"
#include "framework/OWSync.h"
#include "framework/tests/lock_testing.h"
#include "platform/exceptions.h"
#include "platform/tests/wait_until.h"

namespace tavrel {
namespace {

using testing::ElementsAre;
using E = TOWLockEvent;

using testing_locks::Holds;
using testing_locks::Listening;
using testing_locks::Owner;
using testing_locks::Recorder;
using testing_locks::WithWatchdog;

TEST(TOWLock, OwnerTakesItAgainAndOthersWaitForTheLastRelease) {
  WithWatchdog([] {
    for (bool readFirst : {false, true}) {
      SCOPED_TRACE(readFirst ? "read then write" : "write then write");
      Ref<IOWLock> lock = MakeRef<TOWLock>();
      auto take = [&] { return readFirst ? lock->ReadLock() : lock->WriteLock(); };
      Ref<IOWLockSection> s1 = take(), s2 = take(), s3 = take();
      ASSERT_TRUE(s1 && s2 && s3);
      EXPECT_EQ(Owner(lock), GetCurrentThreadId());
      EXPECT_EQ(Holds(lock), 3);
      std::atomic<bool> released{false}, entered{false}, sawReleased{false};
      std::thread other([&] {
        Ref<IOWLockSection> s = lock->WriteLock();
        sawReleased = released.load();
        entered = true;
      });
      s1.reset();
      s2.reset();
      EXPECT_EQ(Holds(lock), 1);
      EXPECT_FALSE(entered);
      released = true;
      s3.reset();
      other.join();
      EXPECT_TRUE(sawReleased);
      EXPECT_EQ(Owner(lock), 0u);
    }
  });
}

TEST(TOWLock, APinLockThatCannotBeHadDropsTheComponentLockUntilItIsReleased) {
  WithWatchdog([] {
    Ref<IOWLock> component = MakeRef<TOWLock>(), pin = MakeRef<TOWLock>();
    TOWEvent aHoldsComponent(true, false), bHoldsPin(true, false);
    uint32_t a = 0, ownerWhileInPin = 0;
    int32_t holdsAfterPin = 0;
    std::atomic<bool> bGotComponent{false};
    std::thread threadA([&] {
      a = GetCurrentThreadId();
      Ref<IOWLockSection> c1 = component->WriteLock(), c2 = component->WriteLock();
      aHoldsComponent.Signal();
      bHoldsPin.WaitFor(INFINITE);
      {
        Ref<IOWLockSection> p = MakeRef<TOWSimpleWriteLockSection>(pin, component);
        ownerWhileInPin = Owner(component);
      }
      holdsAfterPin = component->Instance()->GetCounts().owningThread == a ? Holds(component) : -1;
    });
    std::thread threadB([&] {
      Ref<IOWLockSection> p = pin->WriteLock();
      bHoldsPin.Signal();
      aHoldsComponent.WaitFor(INFINITE);
      Ref<IOWLockSection> c = component->WriteLock();  // only once A drops it
      bGotComponent = true;
    });
    threadA.join();
    threadB.join();
    EXPECT_TRUE(bGotComponent);
    EXPECT_NE(ownerWhileInPin, a);
    EXPECT_EQ(holdsAfterPin, 2);  // A held the component lock again, twice
    EXPECT_EQ(Owner(component), 0u);
    EXPECT_EQ(Owner(pin), 0u);
  });
}

TEST(TOWLock, DuringAStopOtherThreadsAreLetThrough) {
  WithWatchdog([] {
    TOWObject obj;
    Ref<IOWLock> lock = obj.Lock();
    TOWEvent stopHeld(true, false), endStop(true, false);
    uint32_t stopper = 0;
    std::thread s([&] {
      stopper = GetCurrentThreadId();
      Ref<IOWLockSection> stop = lock->StopLock();
      stopHeld.Signal();
      endStop.WaitFor(INFINITE);
    });
    stopHeld.WaitFor(INFINITE);
    EXPECT_EQ(lock->WriteLock(), nullptr);
    EXPECT_EQ(lock->ReadLock(), nullptr);
    Ref<IOWLockSection> through = obj.WriteLock();
    auto* access = dynamic_cast<TOWAccessLockSection*>(through.get());
    ASSERT_NE(access, nullptr);
    EXPECT_FALSE(access->Locked());
    auto counts = lock->Instance()->GetCounts();
    EXPECT_EQ(counts.owningThread, stopper);
    EXPECT_EQ(counts.inStopCount, 1);
    EXPECT_EQ(counts.countStopLocks, 1);
    through.reset();
    EXPECT_EQ(lock->Instance()->GetCounts().countStopLocks, 0);
    endStop.Signal();
    s.join();
    counts = lock->Instance()->GetCounts();
    EXPECT_EQ(counts.owningThread, 0u);
    EXPECT_EQ(counts.countLocks + counts.countStopLocks + counts.countStopLocksOwner + counts.inStopCount, 0);
    std::thread third([&] {
      Ref<IOWLockSection> w = obj.WriteLock();
      EXPECT_TRUE(dynamic_cast<TOWAccessLockSection*>(w.get())->Locked());
      EXPECT_EQ(Owner(lock), GetCurrentThreadId());
    });
    third.join();
  });
}

TEST(TOWLock, AStopWaitsForTheOwnerAndTheOwnerMayStopItsOwnLock) {
  WithWatchdog([] {
    Ref<IOWLock> lock = MakeRef<TOWLock>();
    Ref<IOWLockSection> held = lock->WriteLock();
    {
      Ref<IOWLockSection> stop = lock->StopLock();  // the owner: taken at once
      EXPECT_EQ(Holds(lock), 2);
    }
    std::atomic<bool> released{false}, sawReleased{false};
    std::thread stopper([&] {
      Ref<IOWLockSection> stop = lock->StopLock();
      sawReleased = released.load();
    });
    EXPECT_TRUE(test::WaitUntil([&] { return lock->Instance()->GetCounts().inStopCount != 0; }));
    released = true;
    held.reset();
    stopper.join();
    EXPECT_TRUE(sawReleased);
    EXPECT_EQ(Owner(lock), 0u);
  });
}

TEST(TOWLock, UnlockAllGivesUpEveryHoldAndTakesThemBack) {
  WithWatchdog([] {
    Listening listening;
    Ref<IOWLock> lock = MakeRef<TOWLock>();
    TOWLock* l = lock->Instance();
    Ref<IOWLockSection> s1 = lock->WriteLock(), s2 = lock->WriteLock(), s3 = lock->WriteLock();
    Ref<IOWLockSection> unlocked = lock->UnlockAll();
    EXPECT_EQ(Owner(lock), 0u);
    std::thread other([&] {
      Ref<IOWLockSection> w = lock->WriteLock();
      EXPECT_TRUE(w);
    });
    other.join();
    unlocked.reset();
    EXPECT_EQ(Owner(lock), GetCurrentThreadId());
    EXPECT_EQ(Holds(lock), 3);
    s1.reset();
    s2.reset();
    EXPECT_EQ(Owner(lock), GetCurrentThreadId());
    s3.reset();
    EXPECT_EQ(Owner(lock), 0u);
    EXPECT_THAT(listening.recorder->Codes(l),
                ElementsAre(2, 4, 5, 4, 5, 4, 5, 16, 17, 4, 5, 6, 7, 18, 19, 6, 7, 6, 7, 6, 7));
  });
}

TEST(TOWLock, UnlockAllAgainstAnotherOwnerChangesNothingButTakesTheFirstLock) {
  WithWatchdog([] {
    Listening listening;
    Ref<IOWLock> lock = MakeRef<TOWLock>(), first = MakeRef<TOWLock>();
    TOWEvent held(true, false), done(true, false);
    uint32_t b = 0;
    std::thread owner([&] {
      b = GetCurrentThreadId();
      Ref<IOWLockSection> s = lock->WriteLock();
      held.Signal();
      done.WaitFor(INFINITE);
    });
    held.WaitFor(INFINITE);
    {
      Ref<IOWLockSection> u = lock->UnlockAllLockInOrder(first);
      EXPECT_EQ(Owner(lock), b);
      EXPECT_EQ(Holds(lock), 1);
    }
    EXPECT_EQ(Owner(lock), b);
    EXPECT_EQ(Owner(first), 0u);
    done.Signal();
    owner.join();
    // The first lock is taken while the holds come back, and let go after.
    std::vector<std::pair<TOWLock*, int>> order;
    for (auto& [l, e] : listening.recorder->events)
      if ((l == lock->Instance() && int(e) >= 16) || l == first->Instance()) order.emplace_back(l, int(e));
    TOWLock *L = lock->Instance(), *F = first->Instance();
    EXPECT_THAT(order,
                ElementsAre(std::pair{F, 2}, std::pair{L, 16}, std::pair{L, 17}, std::pair{L, 18}, std::pair{F, 4},
                            std::pair{F, 5}, std::pair{L, 19}, std::pair{F, 6}, std::pair{F, 7}));
  });
}

// Each script runs step by step on two locks, one of which takes the
// guarded road for every step, as when another thread waits: the counts
// must agree after every step. W/R take a write or read section, U an
// unlock-all section, S a stop section; w/r/u the same as stack holds,
// which on the guarded road are those sections; P gives back the last
// hold, F the first one still held, T the last one on another thread.
TEST(TOWLock, EveryStepCountsAlikeOnTheGuardedRoad) {
  const char* scripts[] = {
      "WWRPPP", "WUWPPP", "UWPP",   "WWUPWPPP", "UUPP", "WSPP",     "SWWPPP", "WWWFPP", "WRTP",
      "WUTP",   "SURPPP", "wwrPPP", "wuwPPP",   "uwPP", "WwUPrPPP", "uUPP",   "wSPP",   "SwwPPP",
      "wwWFPP", "wrTP",   "wuTP",   "SurPPP",   "UwPP", "wUrPPP",   "RuTrPP",
  };
  // A hold of either kind, and whether it holds (a section may be null).
  struct Held {
    std::shared_ptr<void> hold;
    bool holds;
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    WithWatchdog([script] {
      Ref<IOWLock> fast = MakeRef<TOWLock>(), guarded = MakeRef<TOWLock>();
      guarded->Instance()->SetGuardedOnlyForTesting(true);
      std::vector<Held> heldFast, heldGuarded;
      auto section = [](Ref<IOWLockSection> s) {
        const bool holds = bool(s);
        return Held{std::make_shared<Ref<IOWLockSection>>(std::move(s)), holds};
      };
      auto step = [&](IOWLock& lock, std::vector<Held>& held, char c) {
        switch (c) {
          case 'W': held.push_back(section(lock.WriteLock())); break;
          case 'R': held.push_back(section(lock.ReadLock())); break;
          case 'U': held.push_back(section(lock.UnlockAll())); break;
          case 'S': held.push_back(section(lock.StopLock())); break;
          case 'w': {
            auto h = std::make_shared<TOWStackHold<true>>(lock.Instance());
            held.push_back({h, h->Locked()});
            break;
          }
          case 'r': {
            auto h = std::make_shared<TOWStackHold<false>>(lock.Instance());
            held.push_back({h, h->Locked()});
            break;
          }
          case 'u': held.push_back({std::make_shared<TOWStackUnlock>(lock.Instance()), true}); break;
          case 'P': held.pop_back(); break;
          case 'F': held.erase(held.begin()); break;
          case 'T': {
            Held last = std::move(held.back());
            held.pop_back();
            std::thread([&] { last.hold.reset(); }).join();
            break;
          }
        }
      };
      for (const char* c = script; *c; ++c) {
        step(*fast, heldFast, *c);
        step(*guarded, heldGuarded, *c);
        const auto a = fast->Instance()->GetCounts(), b = guarded->Instance()->GetCounts();
        const int at = int(c - script);
        EXPECT_EQ(a.owningThread, b.owningThread) << script << " step " << at;
        EXPECT_EQ(a.countLocks, b.countLocks) << script << " step " << at;
        EXPECT_EQ(a.countStopLocks, b.countStopLocks) << script << " step " << at;
        EXPECT_EQ(a.countStopLocksOwner, b.countStopLocksOwner) << script << " step " << at;
        EXPECT_EQ(a.inStopCount, b.inStopCount) << script << " step " << at;
        EXPECT_EQ(heldFast.empty() || heldFast.back().holds, heldGuarded.empty() || heldGuarded.back().holds)
            << script << " step " << at;
      }
      ASSERT_TRUE(heldFast.empty() && heldGuarded.empty()) << script << " gives back what it takes";
      EXPECT_EQ(Owner(fast), 0u) << script;
      // A lock freed on the fast road is free for another thread at once.
      std::thread([&] { EXPECT_TRUE(fast->WriteLock()); }).join();
    });
  }
}

// Threads taking the lock on every road at once (a free lock, again,
// giving everything up and back, against waiters and stops) never hold it
// together: a plain count changed only under the lock comes out exact, and
// the thread sanitizer sees no race on it.
TEST(TOWLock, HoldersExcludeEachOtherOnEveryRoad) {
  WithWatchdog([] {
    Ref<IOWLock> lock = MakeRef<TOWLock>();
    constexpr int kThreads = 4, kRounds = 2000;
    int64_t count = 0;  // changed only while the lock is held
    std::atomic<int64_t> letThrough{0};
    auto work = [&](int id) {
      for (int i = 0; i < kRounds; ++i) {
        Ref<IOWLockSection> outer = lock->WriteLock();
        if (!outer) {
          ++letThrough;  // a stop was on: nothing held, the count not touched
          continue;
        }
        ++count;
        {
          Ref<IOWLockSection> again = lock->ReadLock();
          ++count;
          --count;
          // Another thread may take it meanwhile; during a stop the holds
          // come back only as let-through holds, so the count is left alone.
          if (i % 7 == id) Ref<IOWLockSection> away = lock->UnlockAll();
        }
        if (id == 0 && i % 100 == 0) Ref<IOWLockSection> stop = lock->StopLock();  // the owner stops its own lock
      }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    std::thread stopper([&] {
      for (int i = 0; i < 20; ++i) Ref<IOWLockSection> stop = lock->StopLock();
    });
    for (auto& t : threads) t.join();
    stopper.join();
    EXPECT_EQ(count + letThrough.load(), int64_t(kThreads) * kRounds);
    // Let-through holds are counted for no thread in particular: an owner's
    // unlock-all takes along those another thread still holds, so they need
    // not come back to 0. Nothing is owned or stopped any more.
    const auto counts = lock->Instance()->GetCounts();
    EXPECT_EQ(counts.owningThread, 0u);
    EXPECT_EQ(counts.countLocks, 0);
    EXPECT_EQ(counts.inStopCount, 0);
    std::thread([&] { EXPECT_TRUE(lock->WriteLock()); }).join();
  });
}

// A scoped hold is what WriteLock() gives, kept on the stack for a plain
// lock and a component lock over one, and the lock's own section for a
// lock that takes two.
TEST(TOWScopedHold, HoldsWhatWriteLockHoldsAndNothingWhenLetThrough) {
  WithWatchdog([] {
    Ref<IOWLock> plain = MakeRef<TOWLock>();
    Ref<TLPLock> component = MakeRef<TLPLock>(), first = MakeRef<TLPLock>(), second = MakeRef<TLPLock>();
    Ref<TLPPairedLock> pair = MakeRef<TLPPairedLock>(first, second);
    const uint32_t me = GetCurrentThreadId();
    for (IOWLock* lock : {plain.get(), static_cast<IOWLock*>(component.get()), static_cast<IOWLock*>(pair.get())}) {
      TOWLock* inner = lock->Instance();
      {
        TOWWriteHold hold(*lock);
        EXPECT_TRUE(hold);
        EXPECT_EQ(inner->GetCounts().owningThread, me);
        EXPECT_EQ(inner->GetCounts().countLocks, 1);
        if (lock == pair.get()) {
          EXPECT_EQ(second->Instance()->GetCounts().owningThread, me);
        }
        TOWReadHold again(*lock);
        EXPECT_EQ(inner->GetCounts().countLocks, 2);
        again.Release();
        EXPECT_EQ(inner->GetCounts().countLocks, 1);
      }
      EXPECT_EQ(inner->GetCounts().owningThread, 0u);
      EXPECT_EQ(second->Instance()->GetCounts().owningThread, 0u);
    }
    // During another thread's stop: nothing held, as WriteLock() answers null.
    TOWEvent stopped(true, false), done(true, false);
    std::thread stopper([&] {
      Ref<IOWLockSection> stop = component->StopLock();
      stopped.Signal();
      done.WaitFor(INFINITE);
    });
    stopped.WaitFor(INFINITE);
    EXPECT_EQ(component->WriteLock(), nullptr);
    {
      TOWWriteHold hold(*component);
      EXPECT_FALSE(hold);
      EXPECT_EQ(component->Instance()->GetCounts().countStopLocks, 0);
    }
    done.Signal();
    stopper.join();
  });
}

TEST(TOWLock, EverySectionKindReportsItsEvents) {
  // Each takes its hold and gives it back. A listener hears the stack
  // holds as the sections they stand for.
  struct Case {
    const char* kind;
    void (*take)(IOWLock&);
    std::vector<int> codes;
  } cases[] = {
      {"write", [](IOWLock& l) { l.WriteLock(); }, {4, 5, 6, 7}},
      {"read", [](IOWLock& l) { l.ReadLock(); }, {8, 9, 10, 11}},
      {"stop", [](IOWLock& l) { l.StopLock(); }, {12, 13, 14, 15}},
      {"unlock", [](IOWLock& l) { l.UnlockAll(); }, {16, 17, 18, 19}},
      {"stack write", [](IOWLock& l) { TOWStackHold<true> h(l.Instance()); }, {4, 5, 6, 7}},
      {"stack read", [](IOWLock& l) { TOWStackHold<false> h(l.Instance()); }, {8, 9, 10, 11}},
      {"stack unlock", [](IOWLock& l) { TOWStackUnlock u(l.Instance()); }, {16, 17, 18, 19}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Listening listening;
    TOWLock* raw;
    {
      Ref<IOWLock> lock = MakeRef<TOWLock>();
      raw = lock->Instance();
      c.take(*lock);
    }
    std::vector<int> expected = {2};
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
    expected.push_back(3);
    EXPECT_EQ(listening.recorder->Codes(raw), expected);
  }
  Ref<Recorder> silent = MakeRef<Recorder>();
  AddLockListener(silent);
  RemoveLockListener(silent);
  {
    Ref<IOWLock> lock = MakeRef<TOWLock>();
    lock->WriteLock();
    lock->StopLock();
  }
  EXPECT_TRUE(silent->events.empty());
  EXPECT_EQ(LockEventName(E::Create), "Create            ");
  EXPECT_EQ(LockEventName(E::BeginUnlockDestroy), "BeginUnlockDestroy");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(LockEventName(TOWLockEvent(i)).size(), 18u);
}

// A use token taken either way: as a section (Lock) or for a scope on the
// delivery path (TOWDestroyUse), which takes another road through the lock.
class Token {
 public:
  Token(TOWDestroyLock& lock, bool delivery) {
    if (delivery)
      use_.emplace(lock);
    else
      section_ = lock.Lock();
  }
  bool Granted() const { return use_ ? use_->Granted() : bool(section_); }

 private:
  std::optional<TOWDestroyUse> use_;
  Ref<IOWDestroyLockSection> section_;
};

TEST(TOWDestroyLock, DestroyWaitsForTokensOfOtherThreadsAndRefusesNewOnes) {
  for (bool delivery : {false, true}) {
    SCOPED_TRACE(delivery ? "delivery tokens" : "token sections");
    WithWatchdog([delivery] {
      TOWObject obj;
      Ref<IOWDestroyLock> guard = MakeRef<TOWDestroyLock>(&obj);
      TOWEvent tokenTaken(true, false), letGo(true, false);
      std::atomic<bool> destroyed{false}, ownTokenAfter{false};
      int32_t holdsAfter = 0;
      std::thread user([&] {
        Token token(*guard->Instance(), delivery);
        ASSERT_TRUE(token.Granted());
        tokenTaken.Signal();
        letGo.WaitFor(INFINITE);
        // Finishing the delivery needs the object's lock, which the
        // destroying thread holds: it must have dropped it while waiting.
        Ref<IOWLockSection> s = obj.WriteLock();
      });
      tokenTaken.WaitFor(INFINITE);
      std::thread destroyer([&] {
        Ref<IOWLockSection> w1 = obj.WriteLock(), w2 = obj.WriteLock();
        Ref<IOWDestroyLockSection> d = guard->DestroyLock();
        destroyed = true;
        holdsAfter = Holds(obj.Lock());
        ownTokenAfter = Token(*guard->Instance(), delivery).Granted();
      });
      EXPECT_TRUE(test::WaitUntil([&] { return guard->Instance()->Destroying() != 0; }));
      EXPECT_FALSE(destroyed);  // the user's token is still out
      EXPECT_EQ(guard->Instance()->LockCounter(), 1);
      std::thread third([&] {
        EXPECT_FALSE(Token(*guard->Instance(), delivery).Granted());
        EXPECT_FALSE(Token(*guard->Instance(), !delivery).Granted());
      });
      third.join();
      letGo.Signal();
      user.join();
      destroyer.join();
      EXPECT_TRUE(destroyed);
      EXPECT_TRUE(ownTokenAfter);
      EXPECT_EQ(holdsAfter, 2);
      EXPECT_EQ(guard->Instance()->Destroying(), 0);
      EXPECT_EQ(guard->Instance()->LockCounter(), 0);
    });
  }
}

TEST(TOWDestroyLock, DestroyingFromInsideOwnDeliveryRaisesInsteadOfHanging) {
  for (bool delivery : {false, true}) {
    SCOPED_TRACE(delivery ? "delivery token" : "token section");
    WithWatchdog([delivery] {
      TOWObject obj;
      Ref<IOWDestroyLock> guard = MakeRef<TOWDestroyLock>(&obj);
      {
        Token token(*guard->Instance(), delivery);
        EXPECT_THROW(guard->DestroyLock(), EOWException);
        EXPECT_EQ(guard->Instance()->Destroying(), 0);
        std::thread other([&] { EXPECT_TRUE(Token(*guard->Instance(), delivery).Granted()); });
        other.join();
      }
      EXPECT_TRUE(guard->DestroyLock());  // given back: nothing of this thread's is out
    });
  }
}

TEST(TOWDestroyLock, ADeliveryThroughManyPinsAtOnceKeepsTrackOfEveryToken) {
  // More pins than a thread records on its own: the rest are recorded under
  // their locks, and every one of them still refuses its own destruction.
  WithWatchdog([] {
    std::vector<Ref<IOWDestroyLock>> guards;
    std::vector<std::unique_ptr<TOWDestroyUse>> uses;
    for (int i = 0; i < 40; ++i) {
      guards.push_back(MakeRef<TOWDestroyLock>(nullptr));
      uses.push_back(std::make_unique<TOWDestroyUse>(*guards.back()->Instance()));
      ASSERT_TRUE(uses.back()->Granted());
    }
    uses.push_back(std::make_unique<TOWDestroyUse>(*guards.front()->Instance()));  // the first one again
    for (auto& g : guards) {
      EXPECT_EQ(g->Instance()->LockCounter(), g == guards.front() ? 2 : 1);
      EXPECT_THROW(g->DestroyLock(), EOWException);
    }
    uses.clear();
    for (auto& g : guards) {
      EXPECT_EQ(g->Instance()->LockCounter(), 0);
      EXPECT_TRUE(g->DestroyLock());
    }
  });
}

TEST(TOWDestroyLock, UnlockSetsTheDestroyHoldAsideUntilReleased) {
  WithWatchdog([] {
    Ref<IOWDestroyLock> guard = MakeRef<TOWDestroyLock>(nullptr);
    auto otherGets = [&] {
      bool got = false;
      std::thread([&] { got = bool(guard->Lock()); }).join();
      return got;
    };
    Ref<IOWDestroyLockSection> d = guard->DestroyLock();
    EXPECT_FALSE(otherGets());
    {
      Ref<IOWDestroyLockSection> aside = guard->DestroyUnlockLock();
      EXPECT_TRUE(otherGets());
    }
    EXPECT_FALSE(otherGets());
    d.reset();
    EXPECT_TRUE(otherGets());
  });
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(LockInterfaces, IdentifiersMatchTheirText) {
  EXPECT_EQ(FormatGUIDText(IID_IOWLock), "{66C8D1BF-FA12-48E8-B0C9-60A652FA80D9}");
  EXPECT_EQ(FormatGUIDText(IID_IOWLockSection), "{01621A5C-9936-4BEB-BF6F-5D6754E65786}");
  EXPECT_EQ(FormatGUIDText(IID_IOWLockListener), "{1EDD88CA-D8DC-46B3-B3EA-42FD5DD8D1C8}");
  EXPECT_EQ(FormatGUIDText(IID_IOWDestroyLock), "{941BEB02-70F3-4FC6-ACAA-0754D6CB8A0A}");
  EXPECT_EQ(FormatGUIDText(IID_IOWDestroyLockSection), "{913E5C19-E2E0-4937-8435-3A8838AE90C4}");
}

TEST(TInterlocked, IncrementAndDecrementAnswerTheNewValueAddAndExchangeTheOld) {
  std::atomic<int32_t> target{5};
  const struct {
    const char* what;
    int32_t (*step)(std::atomic<int32_t>&);
    int32_t answer, after;
  } cases[] = {
      {"Increment", [](std::atomic<int32_t>& t) { return TInterlocked::Increment(t); }, 6, 6},
      {"Decrement", [](std::atomic<int32_t>& t) { return TInterlocked::Decrement(t); }, 5, 5},
      {"Add", [](std::atomic<int32_t>& t) { return TInterlocked::Add(t, 10); }, 5, 15},
      {"Add 0 reads", [](std::atomic<int32_t>& t) { return TInterlocked::Add(t, 0); }, 15, 15},
      {"Add a negative", [](std::atomic<int32_t>& t) { return TInterlocked::Add(t, -20); }, 15, -5},
      {"Exchange", [](std::atomic<int32_t>& t) { return TInterlocked::Exchange(t, 42); }, -5, 42},
      {"Decrement below zero",
       [](std::atomic<int32_t>& t) {
         TInterlocked::Exchange(t, 0);
         return TInterlocked::Decrement(t);
       },
       -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.step(target), c.answer) << c.what;
    EXPECT_EQ(target.load(), c.after) << c.what;
  }
}

// Each step is one atomic operation: threads racing on one counter lose no
// step, and no two increments answer the same value.
TEST(TInterlocked, ThreadsRacingOnOneCounterLoseNoStep) {
  constexpr int kThreads = 4, kSteps = 20000;
  std::atomic<int32_t> counter{0}, total{0};
  std::vector<std::vector<int32_t>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      answers[size_t(t)].reserve(kSteps);
      for (int i = 0; i < kSteps; ++i) {
        answers[size_t(t)].push_back(TInterlocked::Increment(counter));
        TInterlocked::Add(total, 3);
        TInterlocked::Decrement(total);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(TInterlocked::Add(counter, 0), kThreads * kSteps);
  EXPECT_EQ(TInterlocked::Exchange(total, 0), 2 * kThreads * kSteps);
  std::vector<int32_t> all;
  for (auto& a : answers) all.insert(all.end(), a.begin(), a.end());
  std::sort(all.begin(), all.end());
  std::vector<int32_t> each(all.size());
  std::iota(each.begin(), each.end(), 1);
  EXPECT_EQ(all, each);
}

}  // namespace
}  // namespace tavrel
