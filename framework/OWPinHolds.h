#pragma once
// TOWPin's stack holds, for the pin code that takes them: the pin lock with
// the owner's lock as slave, on the lock's inline fast path. They live here,
// with the lock, so that a header that only declares pins does without it.
//
//   Ref<TOWBasicStateDispatcher> TOWPin::StateDispatcher() {
//     ReadHold r(this);
//     return FDispatcher;
//   }
#include "framework/OWLock.h"
#include "framework/OWPins.h"

namespace tavrel {

struct TOWPin::ReadHold : TOWStackHold<false> {
  explicit ReadHold(TOWPin* p) : TOWStackHold<false>(p->FIntLock->Instance(), p->FOwnerLock) {}
};
struct TOWPin::WriteHold : TOWStackHold<true> {
  explicit WriteHold(TOWPin* p) : TOWStackHold<true>(p->FIntLock->Instance(), p->FOwnerLock) {}
};

}  // namespace tavrel
