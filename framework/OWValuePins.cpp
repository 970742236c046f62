/*
 * Implements the value pins declared in the header. A source stores its value under its own write
 * hold, then notifies through the base pin. SubmitValue is registered once per data type with
 * AddType and runs once for each linked sink. It finds the sink's stream interface, gives the
 * optional notification event the first chance, and otherwise delivers the current value on a new
 * link, a narrowed single to a Float-only sink, or the operation unchanged. A sink's DispatchData
 * keeps any value its ValueOf recognises and passes every other operation to the base Dispatch.
 */
#include "framework/OWValuePins.h"

#include <cmath>

#include "framework/OWOperations.h"
#include "framework/OWPinHolds.h"
#include "platform/classinfo.h"

namespace tavrel {

// Each Class() builds its ClassInfo once, as a function-local static, chained to the base class's
// info.
#define TAVREL_PIN_CLASS(C, Base)                                           \
  const ClassInfo& C::Class() {                                             \
    static const ClassInfo ci = ClassBuilder<C>(#C, Base::Class()).build(); \
    return ci;                                                              \
  }
TAVREL_PIN_CLASS(TOWFloatSourcePin, TOWStdSourcePin)
TAVREL_PIN_CLASS(TOWRealSourcePin, TOWStdSourcePin)
TAVREL_PIN_CLASS(TOWStringSourcePin, TOWStdSourcePin)
TAVREL_PIN_CLASS(TOWRealRangedSourcePin, TOWStdSourcePin)
TAVREL_PIN_CLASS(TOWFloatSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWRealSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWStringSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWIntegerSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWInt64SinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWDateTimeSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWIntAndRangedSinkPin, TOWStdSinkPin)
TAVREL_PIN_CLASS(TOWInt64AndRangedSinkPin, TOWStdSinkPin)
#undef TAVREL_PIN_CLASS

namespace {

// SetValue, SetMin and SetMax use this to decide whether to send. With 1.0 held and NaN given the
// result is true, so nothing goes out; once NaN is held, SetValue never sends and only Send does.
template <class T>
bool SameValue(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>)
    return a == b || std::isnan(a) || std::isnan(b);  // NaN on either side is no change
  else
    return a == b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sources

template <class T>
T TOWValueSourcePin<T>::Value() {
  ReadHold r(this);
  return FValue;
}

template <class T>
void TOWValueSourcePin<T>::SetValue(T AValue) {
  // Value() takes and releases its own read hold before Send takes the write hold, so the two
  // holds never overlap here.
  if (!SameValue(Value(), AValue)) Send(std::move(AValue));
}

template <class T>
void TOWValueSourcePin<T>::Send(T AValue) {
  {
    // The hold ends at the closing brace, so the operation is built and Notify runs with no hold
    // of this pin taken here.
    WriteHold w(this);
    FValue = AValue;
  }
  // MakeOperation is the subclass's; the ranged pin's version takes a read hold, which is possible
  // only because the write hold has already ended.
  Ref<IOWNotifyOperation> op = MakeOperation(std::move(AValue));
  Notify(op.get());
}

template <class T>
TOWNotifyResult TOWValueSourcePin<T>::SubmitValue(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                                  IOWNotifyOperation* Operation, TOWNotifyState State) {
  // The first interface of this pin's list that the sink answers.
  Guid iid;
  // The first entry of FInterfaces that QueryBasicStream answers decides iid. If none answers, the
  // default result is returned and this sink gets nothing.
  IOWBasicStream* stream = nullptr;
  for (const Guid& i : FInterfaces)
    if ((stream = QueryBasicStream(Handler, i))) {
      iid = i;
      break;
    }
  if (!stream) return {};
  TOWPinNotificationEvent notify;
  {
    ReadHold r(this);
    // The event is copied under the read hold and called after it ends.
    notify = FPinNotificationEvent;
  }
  if (notify) {
    bool handled = true;
    // handled starts true, so an event that leaves it alone replaces the default delivery; setting
    // it false falls through.
    TOWNotifyResult result = notify(stream, DataTypeID, Operation, State, handled);
    if (handled) return result;
  }
  // Operation is ignored here. A Real source facing a Float-only sink asks for Real, then Float;
  // the sink answers Float, so MakeOperationFor builds a single from Value().
  if (State.Contains(nsNewLink)) {
    // A new link hears the current value at once.
    Ref<IOWNotifyOperation> fresh = MakeOperationFor(iid, Value());
    stream->DispatchData(DataTypeID, fresh.get(), State);
    return {};
  }
  // A double value facing a Float-only sink goes rounded to single.
  auto* real = OperationAs<TOWSuppliedRealOperation>(Operation->Instance());
  if (real && iid == IID_IOWFloatStream) {
    Ref<IOWNotifyOperation> single = MakeRef<TOWSuppliedSingleOperation>(float(real->Value));
    stream->DispatchData(DataTypeID, single.get(), State);
    return {};
  }
  // Single, string, range and ranged-value operations, and Real operations to a Real sink, pass
  // through untouched.
  stream->DispatchData(DataTypeID, Operation, State);
  return {};
}

// Only these three value types are built, matching the Float, Real, String and ranged Real
// sources.
template class TOWValueSourcePin<float>;
template class TOWValueSourcePin<double>;
template class TOWValueSourcePin<std::string>;

TOWFloatSourcePin::TOWFloatSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                     TOWPinNotificationEvent APinNotificationEvent, TOWPinEvent AOnDisconnect)
    : TOWValueSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(APinNotificationEvent),
                        std::move(AOnDisconnect), {IID_IOWFloatStream}) {
  AddType(IID_IOWFloatStream, TOWSubmit::Of<&TOWFloatSourcePin::SubmitValue>(this));
}

Ref<IOWNotifyOperation> TOWFloatSourcePin::MakeOperation(float AValue) {
  return MakeRef<TOWSuppliedSingleOperation>(AValue);
}

Ref<IOWNotifyOperation> TOWFloatSourcePin::MakeOperationFor(const Guid&, float AValue) { return MakeOperation(AValue); }

TOWStringSourcePin::TOWStringSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                       TOWPinNotificationEvent APinNotificationEvent, TOWPinEvent AOnDisconnect)
    : TOWValueSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(APinNotificationEvent),
                        std::move(AOnDisconnect), {IID_IOWStringStream}) {
  AddType(IID_IOWStringStream, TOWSubmit::Of<&TOWStringSourcePin::SubmitValue>(this));
}

Ref<IOWNotifyOperation> TOWStringSourcePin::MakeOperation(std::string AValue) {
  return MakeRef<TOWSuppliedStringOperation>(std::move(AValue));
}

Ref<IOWNotifyOperation> TOWStringSourcePin::MakeOperationFor(const Guid&, std::string AValue) {
  return MakeOperation(std::move(AValue));
}

// Real is added last, so negotiation prefers it; Float lets a Float-only
// sink link without a converter.
TOWRealSourcePin::TOWRealSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                   TOWPinNotificationEvent APinNotificationEvent, TOWPinEvent AOnDisconnect)
    : TOWValueSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(APinNotificationEvent),
                        std::move(AOnDisconnect), {IID_OWRealStream, IID_IOWFloatStream}) {
  // Both entries bind the same SubmitValue on this object; only the data type ID passed to it
  // differs.
  AddType(IID_IOWFloatStream, TOWSubmit::Of<&TOWRealSourcePin::SubmitValue>(this));
  AddType(IID_OWRealStream, TOWSubmit::Of<&TOWRealSourcePin::SubmitValue>(this));
}

Ref<IOWNotifyOperation> TOWRealSourcePin::MakeOperation(double AValue) {
  return MakeRef<TOWSuppliedRealOperation>(AValue);
}

Ref<IOWNotifyOperation> TOWRealSourcePin::MakeOperationFor(const Guid& AInterface, double AValue) {
  // A new link through Float gets the double narrowed; any other interface gets the exact Real
  // operation.
  if (AInterface == IID_IOWFloatStream) return MakeRef<TOWSuppliedSingleOperation>(float(AValue));
  return MakeOperation(AValue);
}

// Real is preferred here too: a Real sink gets the exact double.
TOWRealRangedSourcePin::TOWRealRangedSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock,
                                               Ref<IOWLock> AInputOwnerLock,
                                               TOWPinNotificationEvent APinNotificationEvent, TOWPinEvent AOnDisconnect)
    : TOWValueSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(APinNotificationEvent),
                        std::move(AOnDisconnect), {IID_OWRealStream, IID_IOWFloatStream, IID_OWRangedRealStream}) {
  // Added in this order, Real ends up last, behind Float and Ranged Real.
  AddType(IID_IOWFloatStream, TOWSubmit::Of<&TOWRealRangedSourcePin::SubmitValue>(this));
  AddType(IID_OWRangedRealStream, TOWSubmit::Of<&TOWRealRangedSourcePin::SubmitValue>(this));
  AddType(IID_OWRealStream, TOWSubmit::Of<&TOWRealRangedSourcePin::SubmitValue>(this));
}

double TOWRealRangedSourcePin::Min() {
  ReadHold r(this);
  return FMin;
}

double TOWRealRangedSourcePin::Max() {
  ReadHold r(this);
  return FMax;
}

void TOWRealRangedSourcePin::SetMin(double AMin) {
  // The other bound is read fresh. With Min 0 and Max 10, SetMin(2) calls SubmitRange(2, 10).
  if (!SameValue(Min(), AMin)) SubmitRange(AMin, Max());
}

void TOWRealRangedSourcePin::SetMax(double AMax) {
  if (!SameValue(Max(), AMax)) SubmitRange(Min(), AMax);
}

// The bounds are stored before Send, so MakeOperation reads the new range. Value 5 with bounds 0
// and 10 sends a ranged-value operation carrying 5, 0 and 10.
void TOWRealRangedSourcePin::SubmitValueRange(double AValue, double AMin, double AMax) {
  {
    WriteHold w(this);
    FMin = AMin;
    FMax = AMax;
  }
  Send(AValue);
}

void TOWRealRangedSourcePin::SubmitRange(double AMin, double AMax) {
  {
    WriteHold w(this);
    FMin = AMin;
    FMax = AMax;
  }
  // A range operation leaves FValue untouched.
  Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedRealRangeOperation>(AMin, AMax);
  Notify(op.get());
}

Ref<IOWNotifyOperation> TOWRealRangedSourcePin::MakeOperation(double AValue) {
  // The bounds are read under the hold, so a concurrent SubmitRange is seen either whole or not at
  // all.
  ReadHold r(this);
  return MakeRef<TOWSuppliedRealValueRangeOperation>(AValue, FMin, FMax);
}

// Only the ranged interface, or any unlisted one, falls to MakeOperation and carries the range;
// Float and Real sinks get the bare value.
Ref<IOWNotifyOperation> TOWRealRangedSourcePin::MakeOperationFor(const Guid& AInterface, double AValue) {
  if (AInterface == IID_IOWFloatStream) return MakeRef<TOWSuppliedSingleOperation>(float(AValue));
  if (AInterface == IID_OWRealStream) return MakeRef<TOWSuppliedRealOperation>(AValue);
  return MakeOperation(AValue);
}

// ---------------------------------------------------------------------------
// Sinks

template <class T>
T TOWValueSinkPin<T>::Value() {
  ReadHold r(this);
  return FValue;
}

template <class T>
TOWNotifyResult TOWValueSinkPin<T>::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                                 TOWNotifyState State) {
  // v starts value-initialised. When ValueOf recognises nothing, the base Dispatch handles the
  // operation and FValue keeps its old value.
  T v{};
  if (!ValueOf(Operation, v)) return Dispatch(DataTypeID, Operation, State);
  {
    WriteHold w(this);
    FValue = v;
  }
  // The event runs after the hold ends and gets the copy v; AOnConnect is true when the delivery
  // came from a new link.
  if (FOnDataChange) FOnDataChange(this, v, State.Contains(nsNewLink));
  return {};
}

template class TOWValueSinkPin<float>;
template class TOWValueSinkPin<double>;
template class TOWValueSinkPin<std::string>;
// The int32_t and int64_t forms serve the Integer, Int64 and Date/Time sinks, whose ValueOf always
// returns false.
template class TOWValueSinkPin<int32_t>;
template class TOWValueSinkPin<int64_t>;

template <class T, const Guid& R, const Guid& P>
T TOWRangedValueSinkPin<T, R, P>::Value() {
  ReadHold r(this);
  return FValue;
}

template class TOWRangedValueSinkPin<int32_t, IID_OWRangedIntegerStream, IID_OWIntegerStream>;
template class TOWRangedValueSinkPin<int64_t, IID_OWRangedInt64Stream, IID_OWInt64Stream>;

bool TOWFloatSinkPin::ValueOf(IOWNotifyOperation* Operation, float& AValue) {
  auto* op = OperationAs<TOWSuppliedSingleOperation>(Operation->Instance());
  if (!op) return false;
  AValue = op->Value;
  return true;
}

// Real is tried first. A single is widened exactly, so 0.1f arrives as 0.10000000149011612, not as
// 0.1.
bool TOWRealSinkPin::ValueOf(IOWNotifyOperation* Operation, double& AValue) {
  TOWNotifyOperation* o = Operation->Instance();
  if (auto* real = OperationAs<TOWSuppliedRealOperation>(o)) {
    AValue = real->Value;
    return true;
  }
  if (auto* single = OperationAs<TOWSuppliedSingleOperation>(o)) {
    AValue = double(single->Value);
    return true;
  }
  return false;
}

// The operation's string is copied into AValue; the operation keeps its own.
bool TOWStringSinkPin::ValueOf(IOWNotifyOperation* Operation, std::string& AValue) {
  auto* op = OperationAs<TOWSuppliedStringOperation>(Operation->Instance());
  if (!op) return false;
  AValue = op->Value;
  return true;
}

}  // namespace tavrel
