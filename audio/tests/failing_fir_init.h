#pragma once
// While it lives, every second FIR state the bound kernels are asked for
// fails to be made, as when memory runs out, so that a channel is left
// without one; the real binding comes back when it ends.
#include "math/fir.h"
#include "math/routines.h"

namespace tavrel::devicetest {

class FailingInit {
 public:
  FailingInit() {
    calls_ = 0;
    real_ = ALDispatcher::ippsFIRInitAlloc_64f;
    ALDispatcher::ippsFIRInitAlloc_64f = FailOddChannels;
  }
  ~FailingInit() { ALDispatcher::ippsFIRInitAlloc_64f = real_; }
  FailingInit(const FailingInit&) = delete;
  FailingInit& operator=(const FailingInit&) = delete;

 private:
  using Init = IppStatus (*)(kernels::FIRState**, const Ipp64f*, int, const Ipp64f*);
  static IppStatus FailOddChannels(kernels::FIRState** state, const Ipp64f* taps, int len, const Ipp64f* delay) {
    if (calls_++ % 2 == 1) return ippStsMemAllocErr;
    return real_(state, taps, len, delay);
  }
  // The binding is a plain function pointer, so what it calls lives here.
  static inline Init real_ = nullptr;
  static inline int calls_ = 0;
};

}  // namespace tavrel::devicetest
