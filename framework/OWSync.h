#pragma once
// The framework's synchronisation objects: each owns one platform object,
// created by the constructor and released by the destructor. Nothing here
// raises and nothing is reference-counted; the creator frees the object.
//
//   TOWEvent done(/*AManualReset=*/true, /*AInitialState=*/false);
//   done.Signal();                 // any thread
//   if (done.WaitFor(INFINITE)) ...
//
//   TOWMutex mutex;                // recursive, owned by one thread
//   if (mutex.Acquire(100)) { ...; mutex.Release(); }   // false only on time-out
//
//   TOWSemaphore slots(600, 600);
//   slots.Decrement(INFINITE); ...; slots.Increment(1);
//
//   TOWCriticalSection section;     // in OWCriticalSection.h
//   { std::lock_guard hold(section); ... }
//
// Time-outs are milliseconds; INFINITE (0xFFFFFFFF, also what -1 converts
// to) waits without limit.
#include <cstdint>

#include "framework/OWCriticalSection.h"
#include "platform/object.h"
#include "platform/sync.h"

namespace tavrel {

class TOWEvent : public TObject {
  TAVREL_CLASS_INFO
 public:
  TOWEvent(bool AManualReset, bool AInitialState) : FHandle(AManualReset, AInitialState) {}

  void Signal() { FHandle.Set(); }
  void Reset() { FHandle.Reset(); }
  // True only when the event was signalled within the time-out.
  bool WaitFor(uint32_t Timeout) { return FHandle.WaitFor(Timeout); }
  Event& GetHandle() { return FHandle; }

 private:
  Event FHandle;
};

// A mutex whose owner thread ended without releasing it is obtained by the
// next Acquire, with a fresh count. Waits cannot fail: misuse of the
// platform primitives throws std::system_error and is never "obtained".
class TOWMutex : public TObject {
  TAVREL_CLASS_INFO
 public:
  // With AInitialOwner the creating thread holds the mutex once.
  explicit TOWMutex(bool AInitialOwner = false) : FHandle(AInitialOwner) {}

  // False only when the time-out passed.
  bool Acquire(uint32_t Milliseconds) { return FHandle.Acquire(Milliseconds) != WaitResult::TimedOut; }
  // False when the calling thread does not hold the mutex.
  bool Release() { return FHandle.Release(); }

 private:
  OwnedMutex FHandle;
};

class TOWSemaphore : public TObject {
  TAVREL_CLASS_INFO
 public:
  TOWSemaphore(int32_t AInitialCount, int32_t AMaximumCount) : FHandle(AInitialCount, AMaximumCount) {}

  // False, with the count unchanged, when it would pass the maximum.
  bool Increment(int32_t ACount) { return FHandle.Increment(ACount); }
  // True when a count was taken within the time-out.
  bool Decrement(uint32_t AMilliseconds) { return FHandle.Decrement(AMilliseconds); }
  Semaphore& GetHandle() { return FHandle; }

 private:
  Semaphore FHandle;
};

}  // namespace tavrel
