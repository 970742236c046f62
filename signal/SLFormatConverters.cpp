/*
 * Formats integers, floating-point numbers and date-times as text, and builds the converter
 * components that sit between pins of different data types. A buffer converter runs its conversion
 * function on each supplied buffer and sends the result on as a new supplied-buffer operation,
 * while every other operation passes through unchanged. A text converter's value input can consume
 * its own value operations and hands the rest to DispatchFilter. Each factory creates the
 * component, then its output pin, then its input pin, with handlers that call back into the
 * component, and the Register functions map source and target type IDs to those factories.
 */
#include "signal/SLFormatConverters.h"

#include <cmath>
#include <cstdio>

#include "framework/OWStdPins.h"
#include "signal/ALStreamTypes.h"
#include "signal/SLBlockBuffer.h"
#include "signal/SLIntegerBuffer.h"
#include "signal/SLRealBuffer.h"
#include "signal/SLRealMatrixBuffer.h"
#include "signal/SLStreamOperations.h"

namespace tavrel {

// ---- Text

std::string SLIntToText(int32_t AValue) { return std::to_string(AValue); }

std::string SLFloatToText(double AValue) {
  // NaN and the infinities get fixed spellings here, so the result does not depend on how the C
  // library prints them.
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  char raw[40];
  // %.15G gives at most 15 significant digits and an upper-case E, and it drops trailing zeros:
  // 0.1 prints as 0.1 and 1e20 as 1E+20.
  std::snprintf(raw, sizeof raw, "%.15G", AValue);
  // "1E+20" -> "1E20", "2.5E-07" -> "2.5E-7": the exponent without sign or padding.
  std::string s(raw);
  const size_t e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  // Strips leading zeros but keeps at least one digit, so "07" becomes "7". The size-1 limit also
  // covers a string of all zeros, where find_first_not_of returns npos.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::string SLDateTimeToText(TDateTime AValue) {
  // NaN and the infinities have no date, so they come out as the float text.
  if (!std::isfinite(AValue)) return SLFloatToText(AValue);
  const double day = std::floor(AValue);
  // The fraction of the day becomes rounded milliseconds. A fraction that rounds up to a whole day
  // moves to 00:00:00 of the next day.
  int64_t ms = std::llround((AValue - day) * 86400000.0);
  int64_t days = int64_t(day);
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  // Civil date of a day count, counted here from 0000-03-01.
  const int64_t z = days - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  // Splits the day count into 400-year eras of 146097 days; the subtraction makes the division
  // round down for negative counts. Within the era, yoe is the year, doy the day of a year that
  // starts in March, and mp the month counted from March, so January and February belong to the
  // next calendar year. Tracing 25569.5 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp
  // 10, which yields 1970-01-01.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char date[64], time[64];
  std::snprintf(date, sizeof date, "%04lld-%02lld-%02lld", (long long)y, (long long)m, (long long)d);
  // The time is cut to whole seconds; the leftover milliseconds are dropped.
  const int64_t secs = ms / 1000;
  std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", (long long)(secs / 3600), (long long)(secs / 60 % 60),
                (long long)(secs % 60));
  // Values in [0,1) print the time alone, so 0.5 gives 12:00:00. A time under one second prints
  // the date alone. Anything else gets both, as in "1970-01-01 12:00:00".
  if (day == 0) return time;
  if (ms / 1000 == 0) return date;
  return std::string(date) + " " + time;
}

// ---- Buffer converters

TOWNotifyResult TSLOWBufferFormatConverter::ConvertOperation(TOWBasicPin*, const TDataTypeID&,
                                                             IOWNotifyOperation* Operation, TOWNotifyState) {
  // Only supplied-buffer operations are converted: the result is wrapped in a new operation for
  // the output pin, and the original operation is not sent on. Anything else, such as a start or a
  // stop, reaches the output as it came.
  if (auto* op = OperationAs<TOWSuppliedBufferOperation>(Operation->Instance())) {
    Ref<TSLData> converted = FConversion(*op->Buffer);
    Ref<IOWNotifyOperation> out = MakeRef<TOWSuppliedBufferOperation>(*converted);
    return OutputPin()->Notify(out.get());
  }
  return OutputPin()->Notify(Operation);
}

TSLOperationEvent TSLOWBufferFormatConverter::ConversionHandler() {
  // Adapts the member to the event type the pins take; the lambda captures this without owning it.
  return TSLOperationEvent([this](TOWBasicPin* s, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st) {
    return ConvertOperation(s, id, op, st);
  });
}

TSLOperationEvent TSLOWBufferFormatConverter::UpstreamHandler() {
  return TSLOperationEvent([this](TOWBasicPin* s, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st) {
    return ForwardUpstream(s, id, op, st);
  });
}

namespace {

// ToBinary serves the integer, real, complex and audio converters alike, because each one passes
// its buffer to CreateUniversal.
Ref<TSLData> ToBinary(const TSLData& b) { return TSLBlockBuffer::CreateUniversal(b); }
Ref<TSLData> IntToReal(const TSLData& b) {
  // Views the generic buffer as integer data; the real buffer is then built from its raw integers
  // and element count.
  const auto& ints = BufferAs<const TSLIntegerBuffer>(b);
  return TSLRealBuffer::CreateIntegerData(ints.Read(), ints.GetSize());
}
Ref<TSLData> ToRealMatrix(const TSLData& b) { return TSLRealMatrixBuffer::CreateUniversal(b); }
// The audio conversions take channel 0 only; no other channel is carried over.
Ref<TSLData> AudioToInt(const TSLData& b) { return BufferAs<const TALAudioBuffer>(b).GetChannelInt(0); }
Ref<TSLData> AudioToReal(const TSLData& b) { return BufferAs<const TALAudioBuffer>(b).GetChannelReal(0); }

// Output pin first, then the input pin, as every converter does.
template <class C, class InPin, class OutPin, class... OutArgs>
Ref<IOWFormatConverter> MakeBufferConverter(OutArgs... outArgs) {
  // outArgs reach the output pin's constructor after the upstream handler; IntToReal and
  // AudioToReal pass true. The output pin gets nullptr where the input pin gets its handler, and
  // it answers upstream requests through UpstreamHandler.
  Ref<C> c = MakeRef<C>();
  auto out = std::make_unique<OutPin>(c.get(), c->Lock(), nullptr, c->UpstreamHandler(), outArgs...);
  auto in = std::make_unique<InPin>(c.get(), c->Lock(), c->ConversionHandler());
  c->CreatePins(std::move(in), std::move(out));
  return c;
}

}  // namespace

// Each use defines a constructor that stores the conversion function, plus the CreateConverter
// factory; any trailing arguments go to the output pin.
#define TAVREL_SL_BUFFER_CONVERTER_IMPL(Name, Conversion, InPin, OutPin, ...) \
  Name::Name() : TSLOWBufferFormatConverter(&Conversion) {}                   \
  Ref<IOWFormatConverter> Name::CreateConverter() { return MakeBufferConverter<Name, InPin, OutPin>(__VA_ARGS__); }

TAVREL_SL_BUFFER_CONVERTER_IMPL(TSLOWIntToBinaryFormatConverter, ToBinary, TSLOWIntegerSinkPin, TSLOWBinarySourcePin)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TSLOWRealToBinaryFormatConverter, ToBinary, TSLOWRealSinkPin, TSLOWBinarySourcePin)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TSLOWComplexToBinaryFormatConverter, ToBinary, TSLOWComplexSinkPin,
                                TSLOWBinarySourcePin)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TSLOWIntToRealFormatConverter, IntToReal, TSLOWIntegerSinkPin, TSLOWRealSourcePin, true)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TSLOWRealToRealMatrixFormatConverter, ToRealMatrix, TSLOWRealSinkPin,
                                TSLOWRealMatrixSourcePin)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TOWAudioToIntFormatConverter, AudioToInt, TALOWAudioSinkPin, TSLOWIntegerSourcePin)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TOWAudioToRealFormatConverter, AudioToReal, TALOWAudioSinkPin, TSLOWRealSourcePin, true)
TAVREL_SL_BUFFER_CONVERTER_IMPL(TOWAudioToBinaryFormatConverter, ToBinary, TALOWAudioSinkPin, TSLOWBinarySourcePin)

#undef TAVREL_SL_BUFFER_CONVERTER_IMPL

// ---- Text converters

namespace {

// A value input: its own value operation goes to OnValue, everything else
// to the dispatch filter.
class TSLValueSinkPin : public TOWStdSinkPin {
 public:
  TSLValueSinkPin(TComponent* AOwner, Ref<IOWLock> ALock, const Guid& AType, TOWPinDispatchEvent AFilter,
                  std::function<bool(IOWNotifyOperation*)> AOnValue)
      : TOWStdSinkPin(AOwner, std::move(ALock), std::move(AFilter)), FType(AType), FOnValue(std::move(AOnValue)) {
    // The pin lists AType among its types, and SupportsStreamInterface also answers true for it
    // and for the basic stream interface.
    AddType(AType);
  }
  bool SupportsStreamInterface(const Guid& IID) override {
    return IID == FType || IID == IID_IOWBasicStream || TOWStdSinkPin::SupportsStreamInterface(IID);
  }
  TOWNotifyResult DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                               TOWNotifyState State) override {
    // A handler that returns true has consumed the operation, and an empty result goes back. A
    // false answer, or no handler at all, leaves the operation to the dispatch filter.
    if (FOnValue && FOnValue(Operation)) return {};
    return Dispatch(DataTypeID, Operation, State);
  }

 private:
  Guid FType;
  std::function<bool(IOWNotifyOperation*)> FOnValue;
};

template <class C>
Ref<IOWFormatConverter> MakeTextConverter(const Guid& type, std::function<bool(C*, IOWNotifyOperation*)> onValue) {
  // With an empty onValue the wrapper lambda returns false, so every operation goes to
  // DispatchFilter; the integer and time converters are built this way.
  Ref<C> c = MakeRef<C>();
  C* self = c.get();
  // Same pin order as the buffer converters; every handler captures self, the component's raw
  // pointer.
  auto out = std::make_unique<TSLOWStringSourcePin>(
      self, c->Lock(), nullptr,
      TSLOperationEvent([self](TOWBasicPin* s, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st) {
        return self->ForwardUpstream(s, id, op, st);
      }));
  auto in = std::make_unique<TSLValueSinkPin>(
      self, c->Lock(), type,
      TOWPinDispatchEvent([self](const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st, bool& handled) {
        return self->DispatchFilter(id, op, st, handled);
      }),
      [self, onValue](IOWNotifyOperation* op) { return onValue ? onValue(self, op) : false; });
  c->CreatePins(std::move(in), std::move(out));
  return c;
}

}  // namespace

TOWNotifyResult TSLOWTextFormatConverter::DispatchFilter(const TDataTypeID&, IOWNotifyOperation* Operation,
                                                         TOWNotifyState, bool& Handled) {
  // Supplied operations are marked unhandled, given an empty result and not forwarded. All others,
  // such as a start or a stop, go straight to the output pin.
  if (OperationAs<TOWSuppliedOperation>(Operation->Instance())) {
    Handled = false;
    return {};
  }
  return OutputPin()->Notify(Operation);
}

void TSLOWTextFormatConverter::SendText(const std::string& AText) {
  // The reference keeps the string operation alive for the duration of the notify call.
  Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedStringOperation>(AText);
  OutputPin()->Notify(op.get());
}

Ref<IOWFormatConverter> TSLOWIntegerToStringFormatConverter::CreateConverter() {
  return MakeTextConverter<TSLOWIntegerToStringFormatConverter>(IID_SLIntegerValue, {});
}

Ref<IOWFormatConverter> TSLOWRealToStringFormatConverter::CreateConverter() {
  return MakeTextConverter<TSLOWRealToStringFormatConverter>(IID_SLRealValue, [](TSLOWRealToStringFormatConverter* c,
                                                                                 IOWNotifyOperation* op) {
    // A supplied real value goes to ValueChanged and counts as consumed; anything else returns
    // false and reaches DispatchFilter.
    auto* v = OperationAs<TOWSuppliedRealOperation>(op->Instance());
    if (v) c->ValueChanged(v->Value);
    return v != nullptr;
  });
}

Ref<IOWFormatConverter> TSLOWTimeToStringFormatConverter::CreateConverter() {
  return MakeTextConverter<TSLOWTimeToStringFormatConverter>(IID_SLDateTimeValue, {});
}

void RegisterSLFormatConverters() {
  // Each call pairs a source type ID with a target type ID and the factory that builds the
  // converter between them. Integer, real and complex buffers reach binary this way, and the three
  // value types reach strings.
  RegisterTypeConverter(IID_SLIntegerBuffer, IID_SLBinaryBuffer, &TSLOWIntToBinaryFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLRealBuffer, IID_SLBinaryBuffer, &TSLOWRealToBinaryFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLComplexBuffer, IID_SLBinaryBuffer, &TSLOWComplexToBinaryFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLIntegerBuffer, IID_SLRealBuffer, &TSLOWIntToRealFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLDateTimeValue, IID_SLString, &TSLOWTimeToStringFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLIntegerValue, IID_SLString, &TSLOWIntegerToStringFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLRealValue, IID_SLString, &TSLOWRealToStringFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_SLRealBuffer, IID_SLRealMatrix, &TSLOWRealToRealMatrixFormatConverter::CreateConverter);
}

void RegisterALFormatConverters() {
  // Audio sources are registered apart from the SL types; all three conversions read channel 0.
  RegisterTypeConverter(IID_ALAudioBuffer, IID_SLIntegerBuffer, &TOWAudioToIntFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_ALAudioBuffer, IID_SLRealBuffer, &TOWAudioToRealFormatConverter::CreateConverter);
  RegisterTypeConverter(IID_ALAudioBuffer, IID_SLBinaryBuffer, &TOWAudioToBinaryFormatConverter::CreateConverter);
}

}  // namespace tavrel
