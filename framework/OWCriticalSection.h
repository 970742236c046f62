#pragma once
// TOWCriticalSection, the one synchronisation object that components and
// pins hold by value; the others are in OWSync.h, which includes this one.
//
//   TOWCriticalSection section;
//   { std::lock_guard hold(section); ... }
#include "platform/object.h"
#include "platform/sync.h"

namespace tavrel {

// Recursive: a thread may enter again and must leave as often as it entered.
class TOWCriticalSection : public TObject {
  TAVREL_CLASS_INFO
 public:
  void Enter() { FSection.Enter(); }
  void Leave() { FSection.Leave(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  CriticalSection FSection;
};

}  // namespace tavrel
