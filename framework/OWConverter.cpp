/*
 * Implements TOWFormatConverter: its own TOWLock, the wiring of its two pins, the forwarding of
 * operations to the input pin, creation by class name, and teardown when the last reference goes.
 */
#include "framework/OWConverter.h"

#include "framework/OWLock.h"
#include "platform/classinfo.h"

namespace tavrel {

const ClassInfo& TOWFormatConverter::Class() {
  static const ClassInfo ci = ClassBuilder<TOWFormatConverter>("TOWFormatConverter", TComponent::Class()).build();
  return ci;
}

TOWFormatConverter::TOWFormatConverter() : TComponent(nullptr), FLock(MakeRef<TOWLock>()) {}

Ref<IOWFormatConverter> TOWFormatConverter::CreateConverter() { return MakeRef<TOWFormatConverter>(); }

void TOWFormatConverter::CreatePins(std::unique_ptr<TOWSinkPin> AInputPin, std::unique_ptr<TOWSourcePin> AOutputPin) {
  FInputPin = std::move(AInputPin);
  FOutputPin = std::move(AOutputPin);
  // The two pins are linked only when both are given.
  if (FInputPin && FOutputPin) FOutputPin->FunctionSources().Add(FInputPin.get());
}

TOWNotifyResult TOWFormatConverter::ForwardUpstream(IOWStream*, const TDataTypeID&, IOWNotifyOperation* Operation,
                                                    TOWNotifyState) {
  // Without an input pin, the result is a default TOWNotifyResult.
  return FInputPin ? FInputPin->Notify(Operation) : TOWNotifyResult{};
}

Ref<IOWFormatConverter> CreateConverterByName(std::string_view AClassName) {
  const ClassInfo* ci = GetClass(AClassName);
  if (!ci || !ci->inheritsFrom(TOWFormatConverter::Class()) || !ci->create) return nullptr;
  // No owner is passed, since NewFormatConverter refuses one; the cast gives null when the creator
  // returns another class.
  return Ref<IOWFormatConverter>(dynamic_cast<TOWFormatConverter*>(ci->create(nullptr)));
}

// Runs when the last IOWFormatConverter reference goes, on that thread.
TOWFormatConverter::~TOWFormatConverter() {
  {
    // The input pin is disconnected first while the lock's holds are given up; they come back when
    // free goes at the block's end.
    Ref<IOWLockSection> free = FLock->UnlockAll();
    if (FInputPin) FInputPin->Disconnect();
  }
  Destroying();
  // The stop section lasts to the end of the destructor, covering both disconnects and the freeing
  // of the pins.
  Ref<IOWLockSection> stop = FLock->StopLock();
  if (FInputPin) FInputPin->Disconnect();
  if (FOutputPin) FOutputPin->Disconnect();
  FInputPin.reset();
  FOutputPin.reset();
}

}  // namespace tavrel
