/*
 * Implements TLPTimer with one window timer on a hidden window. The constructor allocates the
 * window, each setter stores its value and calls UpdateTimer, and the window procedure turns
 * WM_TIMER into a call of Timer. UpdateTimer always kills the timer first and sets it again only
 * when all three conditions hold.
 */
#include "framework/LPTimer.h"

#include "platform/classinfo.h"

namespace tavrel {
namespace {
// The window carries only this timer, so its id is fixed.
constexpr uintptr_t TimerId = 1;
}

TLPTimer::TLPTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindowHandle = AllocateHWnd([this](UINT m, WPARAM w, LPARAM l) { return WndProc(m, w, l); });
}

TLPTimer::~TLPTimer() {
  // Clearing FEnabled first makes UpdateTimer only kill the timer before the window is freed.
  FEnabled = false;
  UpdateTimer();
  DeallocateHWnd(FWindowHandle);
}

void TLPTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TLPTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TLPTimer::SetOnTimer(TNotifyEvent Value) {
  // There is no equality test here, so every assignment restarts the timer.
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TLPTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

void TLPTimer::UpdateTimer() {
  // Killing first restarts a running timer from zero and leaves it stopped when SetTimer fails.
  KillTimer(FWindowHandle, TimerId);
  if (FInterval != 0 && FEnabled && FOnTimer && SetTimer(FWindowHandle, TimerId, FInterval) == 0)
    throw EOutOfResources("Not enough timers available");
}

LRESULT TLPTimer::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Messages other than WM_TIMER go to the default window procedure.
  if (Msg != WM_TIMER) return DefWindowProc(FWindowHandle, Msg, WParam, LParam);
  try {
    Timer();
  } catch (...) {
    // A failing handler must not stop the message loop; the next tick calls it again.
    FFailures.Say({Name(), ": the timer's handler failed: "}, std::current_exception());
  }
  return 0;
}

const ClassInfo& TLPTimer::Class() {
  static const ClassInfo ci = ClassBuilder<TLPTimer>("TLPTimer", TComponent::Class())
                                  .prop("Enabled", &TLPTimer::Enabled, &TLPTimer::SetEnabled)
                                  .defaultValue(true)
                                  .prop("Interval", &TLPTimer::Interval, &TLPTimer::SetInterval)
                                  .defaultValue(int64_t(1000))
                                  .prop("OnTimer", &TLPTimer::OnTimer, &TLPTimer::SetOnTimer)
                                  .build();
  return ci;
}

}  // namespace tavrel
