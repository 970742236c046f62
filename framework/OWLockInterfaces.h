#pragma once
// The framework's lock as its holders see it: IOWLock hands out
// reference-counted sections, and a hold lasts while its section lives.
// What the sections do, and the lock behind them, is TOWLock's
// (framework/OWLock.h); a header that only keeps or passes a lock needs
// no more than this.
#include "platform/guid.h"
#include "platform/refcount.h"

namespace tavrel {

class TOWLock;

class IOWLockSection : public virtual RefCounted {};

class IOWLock : public virtual RefCounted {
 public:
  virtual Ref<IOWLockSection> ReadLock() = 0;
  virtual Ref<IOWLockSection> WriteLock() = 0;
  virtual Ref<IOWLockSection> StopLock() = 0;
  virtual Ref<IOWLockSection> UnlockAll() = 0;
  virtual Ref<IOWLockSection> UnlockAllLockInOrder(const Ref<IOWLock>& AFirstLock) = 0;
  virtual TOWLock* Instance() = 0;
  // The TOWLock whose read and write sections this lock's are, when it
  // takes exactly that one lock; null for a lock that takes more.
  virtual TOWLock* PlainLock() { return nullptr; }
};

inline constexpr Guid IID_IOWLockSection{0x01621A5C, 0x9936, 0x4BEB, {0xBF, 0x6F, 0x5D, 0x67, 0x54, 0xE6, 0x57, 0x86}};
inline constexpr Guid IID_IOWLock{0x66C8D1BF, 0xFA12, 0x48E8, {0xB0, 0xC9, 0x60, 0xA6, 0x52, 0xFA, 0x80, 0xD9}};

}  // namespace tavrel
