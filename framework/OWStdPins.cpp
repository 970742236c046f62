/*
 * Implements the standard pins: class registration, a clock source that sends clock operations,
 * standard source, state and sink pins that pass disconnects and deliveries on to their owners'
 * events, and Boolean sink and state pins that keep the last Boolean value. Data moves through the
 * submit functions each constructor registers with AddType. A submit resolves the handler's pin
 * with QueryBasicStream and calls that pin's DispatchData. Boolean pins store a supplied value
 * through KeepBool and hand every other operation to Dispatch. Values are written under the pin's
 * write lock, and owner events are called after that lock is released.
 */
#include "framework/OWStdPins.h"

#include "framework/OWOperations.h"
#include "framework/OWPinHolds.h"
#include "platform/classinfo.h"

namespace tavrel {

// Each class is registered with its parent's ClassInfo, so the chain follows the inheritance. The
// static local builds it once, on the first call.
const ClassInfo& TOWClockSourcePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWClockSourcePin>("TOWClockSourcePin", TOWSourcePin::Class()).build();
  return ci;
}
const ClassInfo& TOWStdSourcePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWStdSourcePin>("TOWStdSourcePin", TOWClockSourcePin::Class()).build();
  return ci;
}
const ClassInfo& TOWStdStatePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWStdStatePin>("TOWStdStatePin", TOWStatePin::Class()).build();
  return ci;
}
const ClassInfo& TOWStdSinkPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWStdSinkPin>("TOWStdSinkPin", TOWSinkPin::Class()).build();
  return ci;
}
const ClassInfo& TOWBoolSinkPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWBoolSinkPin>("TOWBoolSinkPin", TOWStdSinkPin::Class()).build();
  return ci;
}
const ClassInfo& TOWBoolStatePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWBoolStatePin>("TOWBoolStatePin", TOWStdStatePin::Class()).build();
  return ci;
}

namespace {

// Keeps the value of a Boolean operation and reports it; false for any
// other operation.
bool KeepBool(TOWPin* pin, bool& field, const TOWBoolChangeEvent& change, IOWNotifyOperation* Operation,
              TOWNotifyState State) {
  // A failed cast means the operation is not Boolean; the false result tells the caller to fall
  // through to Dispatch.
  auto* op = OperationAs<TOWSuppliedBoolOperation>(Operation->Instance());
  if (!op) return false;
  {
    // The field is written inside this scope, so the lock is already released when the change
    // event runs.
    auto w = pin->WriteLock();
    field = op->Value;
  }
  // The last argument tells the owner whether this delivery opened a new link.
  if (change) change(pin, op->Value, State.Contains(nsNewLink));
  return true;
}

}  // namespace

// The result is null when the concrete pin does not implement IOWBasicStream.
IOWBasicStream* TOWBasicPin::BasicStream() { return dynamic_cast<IOWBasicStream*>(this); }

IOWBasicStream* QueryBasicStream(IOWStream* Handler, const Guid& IID) {
  // A null handler, or a handler pin that does not support IID, yields null, and the submit
  // functions then deliver nothing.
  if (!Handler) return nullptr;
  TOWBasicPin* pin = Handler->StreamPin();
  return pin->SupportsStreamInterface(IID) ? pin->BasicStream() : nullptr;
}

// ---------------------------------------------------------------------------
// TOWClockSourcePin

TOWClockSourcePin::TOWClockSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                     TOWClockPinNotificationEvent APinNotificationEvent)
    : TOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), 0),
      FPinNotificationEvent(std::move(APinNotificationEvent)) {
  // Deliveries of the clock stream type arrive through ClockSubmit.
  AddType(IID_OWClockStream, TOWSubmit::Of<&TOWClockSourcePin::ClockSubmit>(this));
}

void TOWClockSourcePin::Clock() {
  // Each call sends a fresh clock operation; the Ref keeps it alive until Notify returns.
  Ref<IOWNotifyOperation> op = MakeRef<TOWClockOperation>();
  Notify(op.get());
}

bool TOWClockSourcePin::SupportsStreamInterface(const Guid& IID) {
  return IID == IID_IOWBasicStream || IID == IID_OWClockStream || TOWSourcePin::SupportsStreamInterface(IID);
}

TOWNotifyResult TOWClockSourcePin::ClockSubmit(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                               IOWNotifyOperation* Operation, TOWNotifyState State) {
  // The result is always empty, whatever the receiving stream returns.
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_OWClockStream)) s->DispatchData(DataTypeID, Operation, State);
  return {};
}

TOWNotifyResult TOWClockSourcePin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                                TOWNotifyState State) {
  // Without an owner event, the delivery is dropped and the result is empty.
  return FPinNotificationEvent ? FPinNotificationEvent(this, DataTypeID, Operation, State) : TOWNotifyResult{};
}

// ---------------------------------------------------------------------------
// Standard source and state pins

namespace {

// The owner hears of each pin left; the event is read under the pin lock
// and called without it.
void TellDisconnect(TOWPin* pin, const TOWPinEvent& field, TOWBasicPin* APin) {
  // The event is copied under the read lock and called afterwards, so the owner's handler runs
  // without this pin's lock held.
  TOWPinEvent onDisconnect;
  {
    auto r = pin->ReadLock();
    onDisconnect = field;
  }
  if (onDisconnect) onDisconnect(APin);
}

}  // namespace

void TOWStdSourcePin::DoDisconnectPin(TOWBasicPin* APin) {
  // The owner is told before the base class handles the disconnect.
  TellDisconnect(this, FOnDisconnect, APin);
  TOWClockSourcePin::DoDisconnectPin(APin);
}

void TOWStdStatePin::DoDisconnectPin(TOWBasicPin* APin) {
  TellDisconnect(this, FOnDisconnect, APin);
  TOWStatePin::DoDisconnectPin(APin);
}

TOWNotifyResult TOWStdStatePin::Dispatch(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                         TOWNotifyState State) {
  // The handled flag starts as true, and whatever the event leaves in it is not read afterwards.
  if (!FOnPinDispatchEvent) return {};
  bool handled = true;
  return FOnPinDispatchEvent(DataTypeID, Operation, State, handled);
}

// ---------------------------------------------------------------------------
// Sinks

TOWNotifyResult TOWStdSinkPin::Dispatch(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                        TOWNotifyState State) {
  if (!FOnPinDispatchEvent) return {};
  bool handled = true;
  return FOnPinDispatchEvent(DataTypeID, Operation, State, handled);
}

TOWNotifyResult TOWStdSinkPin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                            TOWNotifyState State) {
  return Dispatch(DataTypeID, Operation, State);
}

bool TOWBoolSinkPin::Value() {
  ReadHold r(this);
  return FValue;
}

bool TOWBoolSinkPin::SupportsStreamInterface(const Guid& IID) {
  return IID == IID_IOWBoolStream || IID == IID_IOWBasicStream || TOWStdSinkPin::SupportsStreamInterface(IID);
}

TOWNotifyResult TOWBoolSinkPin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                             TOWNotifyState State) {
  // A Boolean operation ends here and never reaches the owner's dispatch event; any other
  // operation is passed to Dispatch.
  if (KeepBool(this, FValue, FOnDataChange, Operation, State)) return {};
  return Dispatch(DataTypeID, Operation, State);
}

// ---------------------------------------------------------------------------
// TOWBoolStatePin

TOWBoolStatePin::TOWBoolStatePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TOWBoolChangeEvent AOnDataChange,
                                 TOWPinEvent AOnDisconnect, TOWPinDispatchEvent AOnPinDispatchEvent,
                                 TObject* ACustomData)
    : TOWStdStatePin(AOwner, std::move(AOwnerLock), std::move(AOnDisconnect), std::move(AOnPinDispatchEvent),
                     ACustomData),
      FOnDataChange(std::move(AOnDataChange)) {
  // Deliveries of the Boolean stream type arrive through SubmitValue.
  AddType(IID_IOWBoolStream, TOWSubmit::Of<&TOWBoolStatePin::SubmitValue>(this));
}

bool TOWBoolStatePin::Value() {
  ReadHold r(this);
  return FValue;
}

void TOWBoolStatePin::SetValue(bool AValue) {
  // Sends only on a change. With the value false, SetValue(false) does nothing and SetValue(true)
  // stores true and notifies. Send itself always notifies.
  if (Value() != AValue) Send(AValue);
}

void TOWBoolStatePin::Send(bool AValue) {
  {
    WriteHold w(this);
    // The value is stored before Notify, so a member that reads Value during the delivery sees the
    // new value.
    FValue = AValue;
  }
  Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedBoolOperation>(AValue);
  Notify(op.get());
}

bool TOWBoolStatePin::SupportsStreamInterface(const Guid& IID) {
  return IID == IID_IOWBoolStream || IID == IID_IOWBasicStream || TOWStdStatePin::SupportsStreamInterface(IID);
}

TOWNotifyResult TOWBoolStatePin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                              TOWNotifyState State) {
  if (KeepBool(this, FValue, FOnDataChange, Operation, State)) return {};
  return Dispatch(DataTypeID, Operation, State);
}

TOWNotifyResult TOWBoolStatePin::SubmitValue(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                             IOWNotifyOperation* Operation, TOWNotifyState State) {
  // An incoming Boolean value is kept before the delivery is forwarded; any other operation leaves
  // FValue as it was.
  if (auto* op = OperationAs<TOWSuppliedBoolOperation>(Operation->Instance())) {
    WriteHold w(this);
    FValue = op->Value;
  }
  IOWBasicStream* stream = QueryBasicStream(Handler, IID_IOWBoolStream);
  if (!stream) return {};
  // The owner may take over the delivery. Leaving handled true returns its result; setting it to
  // false continues with the default forwarding below.
  if (FPinNotificationEvent) {
    bool handled = true;
    TOWNotifyResult r = FPinNotificationEvent(stream, DataTypeID, Operation, State, handled);
    if (handled) return r;
  }
  // On a new link, the stream gets a fresh Boolean operation that carries Value(), even when the
  // incoming operation is not Boolean.
  if (State.Contains(nsNewLink)) {
    // A new link gets the current value at once.
    Ref<IOWNotifyOperation> fresh = MakeRef<TOWSuppliedBoolOperation>(Value());
    stream->DispatchData(DataTypeID, fresh.get(), State);
  } else {
    stream->DispatchData(DataTypeID, Operation, State);
  }
  return {};
}

}  // namespace tavrel
