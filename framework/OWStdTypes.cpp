/*
 * Registers the standard stream type names, one send function for the data stream and the eleven
 * format converters, and implements those converters. Each converter class comes from a macro that
 * gives it class info, a factory and a constructor calling BuildPins, which wires the input pin's
 * change event to the class's ValueChanged and its dispatch event to DispatchHandler. ValueChanged
 * turns the received number into a supplied operation and SendValue hands it to the output pin.
 * RegisterStandardTypes and UnregisterStandardTypes share a mutex-guarded counter, so registration
 * runs only on the first call after start-up or after an unregistration.
 */
#include "framework/OWStdTypes.h"

#include <cstdio>
#include <mutex>

#include "framework/OWOperations.h"
#include "platform/classinfo.h"

namespace tavrel {

// Built on the first call and shared afterwards; a function-local static is initialised only once,
// even when several threads call at the same time.
const ClassInfo& TOWStdFormatConverter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TOWStdFormatConverter>("TOWStdFormatConverter", TOWFormatConverter::Class()).build();
  return ci;
}

// General format drops trailing zeros and switches to an exponent for large or small magnitudes:
// 123.0 gives "123" and 1e20 gives "1e+20". The longest result (a sign, 15 digits, a point and an
// exponent) fits well within the 64-byte buffer.
std::string FloatToText15(long double AValue) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15Lg", AValue);  // honours LC_NUMERIC
  return buf;
}

// Both branches return an empty result. A supplied value comes back unhandled so the input pin
// deals with it itself, and only through its change event can it reach the output. Any other
// operation goes to the output as it is.
TOWNotifyResult TOWStdFormatConverter::DispatchHandler(const TDataTypeID&, IOWNotifyOperation* Operation,
                                                       TOWNotifyState, bool& Handled) {
  if (OperationAs<TOWSuppliedOperation>(Operation->Instance())) {
    Handled = false;  // a value this converter does not take
    return {};
  }
  OutputPin()->Notify(Operation);
  return {};
}

// The Ref parameter keeps the operation alive while Notify uses its raw pointer.
void TOWStdFormatConverter::SendValue(Ref<IOWNotifyOperation> AOperation) { OutputPin()->Notify(AOperation.get()); }

namespace {

// Builds a converter's pins: the output pin first, then the input pin of
// class InPin, whose change event is the converter's value handler.
template <class InPin, class OutPin, class C, class... Args>
void BuildPins(C* c, void (C::*handler)(TOWPin*, Args...)) {
  auto out = std::make_unique<OutPin>(c, c->Lock(), nullptr);
  // Both lambdas hold the raw converter pointer, so they work only while the converter lives. Args
  // is deduced from the handler, so the input pin's change event must take the same parameters
  // after the sender.
  Method<void(TOWPin*, Args...)> changed([c, handler](TOWPin* sender, Args... a) { (c->*handler)(sender, a...); });
  TOWPinDispatchEvent dispatch([c](const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s, bool& handled) {
    return c->DispatchHandler(id, op, s, handled);
  });
  std::unique_ptr<InPin> in;
  // Chosen at compile time: plain sinks take the change event and then the dispatch event, while
  // ranged sinks also need a range event between them.
  if constexpr (std::is_constructible_v<InPin, TComponent*, Ref<IOWLock>, decltype(changed), TOWPinDispatchEvent>)
    in = std::make_unique<InPin>(c, c->Lock(), std::move(changed), std::move(dispatch));
  else  // a ranged input: its range event stays empty
    in = std::make_unique<InPin>(c, c->Lock(), std::move(changed), typename InPin::RangeEvent{}, std::move(dispatch));
  // The converter takes ownership of both pins here.
  c->CreatePins(std::move(in), std::move(out));
}

template <class V>
Ref<IOWNotifyOperation> AsText(V v) {
  // Integers go through std::to_string, which prints every digit whatever the locale, so
  // 9223372036854775807 appears in full. Floating values are widened to long double first, so a
  // double one third gives "0.333333333333333".
  if constexpr (std::is_integral_v<V>)
    return MakeRef<TOWSuppliedStringOperation>(std::to_string(v));
  else
    return MakeRef<TOWSuppliedStringOperation>(FloatToText15((long double)v));
}

// A ranged integer: a Real range when the ranges are filled, else a Single.
template <class V>
Ref<IOWNotifyOperation> AsRanged(V v, V min, V max, bool rangesFilled) {
  // Doubles hold integers exactly only up to 2^53, so an Int64 of 9007199254740993 arrives as
  // 9007199254740992. Without filled ranges, min and max are dropped.
  if (rangesFilled) return MakeRef<TOWSuppliedRealValueRangeOperation>(double(v), double(min), double(max));
  return MakeRef<TOWSuppliedSingleOperation>(float(v));
}

}  // namespace

// Each use defines the class info (with NewFormatConverter<C> as its creator), the constructor
// that builds the pins, and the factory that the converter registry calls.
#define TAVREL_STD_CONVERTER_IMPL(C, InPin, OutPin)                                                  \
  const ClassInfo& C::Class() {                                                                      \
    static const ClassInfo ci =                                                                      \
        ClassBuilder<C>(#C, TOWStdFormatConverter::Class()).creator(&NewFormatConverter<C>).build(); \
    return ci;                                                                                       \
  }                                                                                                  \
  C::C() { BuildPins<InPin, OutPin>(this, &C::ValueChanged); }                                       \
  Ref<IOWFormatConverter> C::CreateConverter() { return Ref<IOWFormatConverter>(new C()); }
TAVREL_STD_CONVERTER_IMPL(TOWIntToFloatFormatConverter, TOWIntegerSinkPin, TOWFloatSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWIntToRealFormatConverter, TOWIntegerSinkPin, TOWRealSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWIntToStringFormatConverter, TOWIntegerSinkPin, TOWStringSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWInt64ToFloatFormatConverter, TOWInt64SinkPin, TOWFloatSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWInt64ToRealFormatConverter, TOWInt64SinkPin, TOWRealSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWInt64ToStringFormatConverter, TOWInt64SinkPin, TOWStringSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWFloatToRealFormatConverter, TOWFloatSinkPin, TOWRealSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWFloatToStringFormatConverter, TOWFloatSinkPin, TOWStringSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWRealToStringFormatConverter, TOWRealSinkPin, TOWStringSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWIntToRealRangedFormatConverter, TOWIntAndRangedSinkPin, TOWRealRangedSourcePin)
TAVREL_STD_CONVERTER_IMPL(TOWInt64ToRealRangedFormatConverter, TOWInt64AndRangedSinkPin, TOWRealRangedSourcePin)
#undef TAVREL_STD_CONVERTER_IMPL

// Integers round to the nearest Single or double; Single widens exactly.
void TOWIntToFloatFormatConverter::ValueChanged(TOWPin*, int32_t v, bool) {
  // A Single has a 24-bit significand, so 16777217 becomes 16777216.
  SendValue(MakeRef<TOWSuppliedSingleOperation>(float(v)));
}
void TOWIntToRealFormatConverter::ValueChanged(TOWPin*, int32_t v, bool) {
  // Every 32-bit integer fits a double's 53-bit significand, so this conversion is exact.
  SendValue(MakeRef<TOWSuppliedRealOperation>(double(v)));
}
void TOWIntToStringFormatConverter::ValueChanged(TOWPin*, int32_t v, bool) { SendValue(AsText(v)); }
void TOWInt64ToFloatFormatConverter::ValueChanged(TOWPin*, int64_t v, bool) {
  SendValue(MakeRef<TOWSuppliedSingleOperation>(float(v)));
}
void TOWInt64ToRealFormatConverter::ValueChanged(TOWPin*, int64_t v, bool) {
  // Exact up to 2^53 in magnitude; above that the value rounds to the nearest double.
  SendValue(MakeRef<TOWSuppliedRealOperation>(double(v)));
}
void TOWInt64ToStringFormatConverter::ValueChanged(TOWPin*, int64_t v, bool) { SendValue(AsText(v)); }
// Exact for every Single, NaN and infinities included.
void TOWFloatToRealFormatConverter::ValueChanged(TOWPin*, float v, bool) {
  SendValue(MakeRef<TOWSuppliedRealOperation>(double(v)));
}
void TOWFloatToStringFormatConverter::ValueChanged(TOWPin*, float v, bool) { SendValue(AsText(v)); }
void TOWRealToStringFormatConverter::ValueChanged(TOWPin*, double v, bool) { SendValue(AsText(v)); }
// Min and max are used only when filled is true.
void TOWIntToRealRangedFormatConverter::ValueChanged(TOWPin*, int32_t v, int32_t min, int32_t max, bool filled, bool) {
  SendValue(AsRanged(v, min, max, filled));
}
void TOWInt64ToRealRangedFormatConverter::ValueChanged(TOWPin*, int64_t v, int64_t min, int64_t max, bool filled,
                                                       bool) {
  SendValue(AsRanged(v, min, max, filled));
}

namespace {

// The converters in their registration order, with their class names.
struct StdConverter {
  // The source and target stream IDs, the factory passed to the converter registry, and the
  // function giving the class registry entry.
  Guid from, to;
  TOWFormatConverterClass make;
  const ClassInfo& (*info)();
};
// Registration follows this order.
const StdConverter kConverters[] = {
    {IID_OWIntegerStream, IID_IOWFloatStream, &TOWIntToFloatFormatConverter::CreateConverter,
     &TOWIntToFloatFormatConverter::Class},
    {IID_OWIntegerStream, IID_OWRealStream, &TOWIntToRealFormatConverter::CreateConverter,
     &TOWIntToRealFormatConverter::Class},
    {IID_OWIntegerStream, IID_IOWStringStream, &TOWIntToStringFormatConverter::CreateConverter,
     &TOWIntToStringFormatConverter::Class},
    {IID_OWInt64Stream, IID_IOWFloatStream, &TOWInt64ToFloatFormatConverter::CreateConverter,
     &TOWInt64ToFloatFormatConverter::Class},
    {IID_OWInt64Stream, IID_OWRealStream, &TOWInt64ToRealFormatConverter::CreateConverter,
     &TOWInt64ToRealFormatConverter::Class},
    {IID_OWInt64Stream, IID_IOWStringStream, &TOWInt64ToStringFormatConverter::CreateConverter,
     &TOWInt64ToStringFormatConverter::Class},
    {IID_IOWFloatStream, IID_OWRealStream, &TOWFloatToRealFormatConverter::CreateConverter,
     &TOWFloatToRealFormatConverter::Class},
    {IID_IOWFloatStream, IID_IOWStringStream, &TOWFloatToStringFormatConverter::CreateConverter,
     &TOWFloatToStringFormatConverter::Class},
    {IID_OWRealStream, IID_IOWStringStream, &TOWRealToStringFormatConverter::CreateConverter,
     &TOWRealToStringFormatConverter::Class},
    {IID_OWRangedIntegerStream, IID_OWRangedRealStream, &TOWIntToRealRangedFormatConverter::CreateConverter,
     &TOWIntToRealRangedFormatConverter::Class},
    {IID_OWRangedInt64Stream, IID_OWRangedRealStream, &TOWInt64ToRealRangedFormatConverter::CreateConverter,
     &TOWInt64ToRealRangedFormatConverter::Class},
};

std::mutex gRegistration;
// Guarded by gRegistration; zero means nothing is registered.
int gRegistered = 0;

}  // namespace

void RegisterStandardTypes() {
  std::lock_guard hold(gRegistration);
  // The post-increment means only a call that finds zero goes on. Later calls raise the count and
  // return at once.
  if (gRegistered++ > 0) return;
  // These display names are registered for the stream IDs exactly as spelled here.
  const std::pair<Guid, const char*> names[] = {
      {IID_OWClockStream, "Clock"},
      {IID_OWIntegerStream, "32 bit Integer"},
      {IID_OWInt64Stream, "64 bit Integer"},
      {IID_IOWFloatStream, "Float"},
      {IID_OWRealStream, "Real"},
      {IID_OWRealComplexStream, "Real Complex"},
      {IID_IOWBoolStream, "Boolean"},
      {IID_OWCharStream, "Character"},
      {IID_IOWStringStream, "Sting"},
      {IID_OWRangedIntegerStream, "Ranged 32 bit Integer"},
      {IID_OWRangedInt64Stream, "Ranged 64 bit Integer"},
      {IID_OWRangedRealStream, "Ranged Real"},
      {IID_OWDateTimeStream, "Date/Time"},
  };
  for (auto& [id, name] : names) RegisterStreamTypeName(id, name);
  // A handler that does not answer the data-stream interface gets an empty result and no delivery.
  RegisterStreamTypeSendFunction(IID_IOWDataStream,
                                 [](TOWPin*, IOWStream* Handler, const TDataTypeID& DataTypeID,
                                    IOWNotifyOperation* Operation, TOWNotifyState State) -> TOWNotifyResult {
                                   IOWBasicStream* s = QueryBasicStream(Handler, IID_IOWDataStream);
                                   return s ? s->DispatchData(DataTypeID, Operation, State) : TOWNotifyResult{};
                                 });
  // Each converter is registered by its type pair and by its class name.
  for (const StdConverter& c : kConverters) {
    RegisterTypeConverter(c.from, c.to, c.make);
    RegisterClass(c.info());
  }
}

// The count drops straight to zero, however many calls were made, so the next
// RegisterStandardTypes registers again. Only the class-registry entries are removed here; type
// names, the send function and converter pairs are left as they were.
void UnregisterStandardTypes() {
  std::lock_guard hold(gRegistration);
  gRegistered = 0;
  for (const StdConverter& c : kConverters) UnRegisterClass(c.info());
}

}  // namespace tavrel
