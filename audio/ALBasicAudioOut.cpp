/*
 * Registers the base output component's published properties and builds its four pins, all sharing
 * the component lock. The input pin hands each arriving operation to the derived
 * OperationReceived, while both the Enabled property and the enable pin lead through SetEnabled to
 * StartOutput. The clock pin answers every notification with an empty result. The wave format is a
 * lock-guarded optional that derived classes set, read and clear.
 */
#include "audio/ALBasicAudioOut.h"

#include "platform/classinfo.h"
#include "platform/filer.h"

namespace tavrel {

const ClassInfo& TALBasicAudioOut::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALBasicAudioOut>("TALBasicAudioOut", TLPComponent::Class())
          .prop("Enabled", &TALBasicAudioOut::Enabled, &TALBasicAudioOut::SetEnabled)
          .defaultValue(true)
          .prop("MasterPumping", &TALBasicAudioOut::MasterPumping, &TALBasicAudioOut::SetMasterPumping)
          .prop("InputPin", &TALBasicAudioOut::InputPin)
          .prop("EnablePin", &TALBasicAudioOut::EnablePin)
          .prop("ClockOutputPin", &TALBasicAudioOut::ClockOutputPin)
          .build();
  return ci;
}

TALBasicAudioOut::TALBasicAudioOut(TComponent* AOwner) : TLPComponent(AOwner) {
  // Every pin gets the same lock as the component, so pin traffic and property access serialize on
  // one lock.
  FMasterPumping = std::make_unique<TLPMasterPumping>(this, FLock);
  FInputPin = std::make_unique<TALOWAudioSinkPin>(
      this, FLock, TSLOperationEvent([this](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState) {
        // The pin, data type and state are dropped; only the operation reaches the derived class.
        return OperationReceived(op);
      }));
  FEnablePin = std::make_unique<TOWBoolStatePin>(
      this, FLock, TOWBoolChangeEvent([this](TOWPin*, bool value, bool) { SetEnabled(value); }));
  FClockOutputPin = std::make_unique<TOWClockSourcePin>(
      this, FLock, nullptr,
      TOWClockPinNotificationEvent(
          [](TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState) { return TOWNotifyResult{}; }));
}

TALBasicAudioOut::~TALBasicAudioOut() {
  // The stop lock is held until the destructor returns, across the release of all four pins.
  Ref<IOWLockSection> stop = FLock->StopLock();
  FClockOutputPin.reset();
  FInputPin.reset();
  FEnablePin.reset();
  FMasterPumping.reset();
}

void TALBasicAudioOut::SetEnabled(bool AValue) {
  // StartOutput is passed as the update to run for the new value; the pin is then given the same
  // value.
  FLock->Setter(FEnabled, AValue, TLPPropUpdateFunc([this] { StartOutput(); }));
  FEnablePin->SetValue(AValue);
}

void TALBasicAudioOut::DefineProperties(TFiler& Filer) {
  TLPComponent::DefineProperties(Filer);
  // Both definitions only read older form data and forward it to the master pumping's Priority and
  // Enabled; the empty writer means nothing is written back.
  Filer.DefineProperty(
      "PumpPriority", [this](TReader& r) { SetProp(*FMasterPumping, "Priority", int64_t(r.ReadInteger())); }, {},
      false);
  Filer.DefineProperty(
      "EnableMasterPumping", [this](TReader& r) { SetProp(*FMasterPumping, "Enabled", r.ReadBoolean()); }, {}, false);
}

std::optional<TALWaveFormatExtensible> TALBasicAudioOut::WaveFormat() const {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  // Returns a copy taken under the read lock, empty until SetWaveFormat has run or after
  // ClearWaveFormat.
  return FWaveFormat;
}

void TALBasicAudioOut::SetWaveFormat(const TALWaveFormatExtensible& AFormat) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FWaveFormat = AFormat;
}

void TALBasicAudioOut::ClearWaveFormat() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FWaveFormat.reset();
}

}  // namespace tavrel
