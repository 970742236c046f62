#pragma once
// Operations: everything that travels over a pin link. A sender makes one,
// hands it to a pin's Notify and drops its reference when Notify returns;
// every receiver of that delivery sees the same object.
//
//   Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedRealOperation>(0.5);
//   pin->Notify(op.get());
//   // in a receiver: the kind is a class test, descendants included
//   if (auto* v = OperationAs<TOWSuppliedRealOperation>(Operation)) use(v->Value);
//
// OperationAs<T> answers what dynamic_cast<T*>(Operation->Instance())
// answers. The classes every delivery asks about (buffers, starts, stops,
// pumps) carry a bit of their own, which their constructor sets in the
// object, so that the question costs one test of a word on every buffer;
// other classes are asked by dynamic_cast. The framework's classes take
// bits below kFirstLayerOperationBit, the layers above number theirs from
// it.
//
// Each operation takes a process-wide OperationID (1, 2, ... wrapping at
// 2^32) from an atomic counter. Value fields are fixed once built; only the
// pump request is written back by its receivers (the sender reads Pump
// after Notify returns to learn whether it kept the pump role).
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/OWNotifyTypes.h"
#include "platform/recycle.h"
#include "platform/refcount.h"

namespace tavrel {

class TObject;

// The class bits of the framework's tagged operation classes.
enum : uint32_t {
  kOperationBitSupplied = 1u << 0,
  kOperationBitStart = 1u << 1,
  kOperationBitStop = 1u << 2,
  kOperationBitEndStop = 1u << 3,
  kOperationBitPumpRequest = 1u << 4,
  kOperationBitMasterPump = 1u << 5,
};
inline constexpr uint32_t kFirstLayerOperationBit = 1u << 16;

// A plain operation is also the link announcement (sent with nsNewLink).
class TOWNotifyOperation : public IOWNotifyOperation, public TRecycled {
 public:
  TOWNotifyOperation();
  TOWNotifyOperation* Instance() final { return this; }
  uint32_t OperationID() const { return FOperationID; }
  // The bits of the tagged classes this object is one of.
  uint32_t ClassBits() const { return FClassBits; }

 protected:
  // A tagged class's constructor: objects of it and its descendants carry ABit.
  void MarkClass(uint32_t ABit) { FClassBits |= ABit; }

 private:
  uint32_t FOperationID;
  uint32_t FClassBits = 0;
};

// The base of a tagged class Self derived from Base: objects of Self and of
// its descendants carry Bit. A descendant that is not tagged itself names
// its base as TTagged, so asking for it takes the cast.
//
//   class TOWStopOperation : public TOWTaggedOperation<TOWStopOperation, TOWNotifyOperation, kOperationBitStop> {};
template <class Self, class Base, uint32_t Bit>
class TOWTaggedOperation : public Base {
 public:
  using TTagged = Self;
  static constexpr uint32_t kClassBit = Bit;

 protected:
  template <class... Args>
  explicit TOWTaggedOperation(Args&&... AArgs) : Base(std::forward<Args>(AArgs)...) {
    this->MarkClass(Bit);
  }
};

template <class T>
concept TaggedOperation = std::is_same_v<typename T::TTagged, T>;

// dynamic_cast<T*>(AOperation), by the class bit when T has one.
template <class T>
T* OperationAs(TOWNotifyOperation* AOperation) {
  if constexpr (TaggedOperation<T>)
    return AOperation && (AOperation->ClassBits() & T::kClassBit) ? static_cast<T*>(AOperation) : nullptr;
  else
    return dynamic_cast<T*>(AOperation);
}
template <class T>
T* OperationAs(IOWNotifyOperation* AOperation) {
  return AOperation ? OperationAs<T>(AOperation->Instance()) : nullptr;
}

// Test hook: the next operation gets ID next.
void SetNextOperationIDForTesting(uint32_t next);

class TOWClockOperation : public TOWNotifyOperation {};
class TOWSuppliedOperation : public TOWTaggedOperation<TOWSuppliedOperation, TOWClockOperation, kOperationBitSupplied> {
};

class TOWSuppliedSingleOperation : public TOWSuppliedOperation {
 public:
  explicit TOWSuppliedSingleOperation(float AValue) : Value(AValue) {}
  const float Value;
};

class TOWSuppliedBoolOperation : public TOWSuppliedOperation {
 public:
  explicit TOWSuppliedBoolOperation(bool AValue) : Value(AValue) {}
  const bool Value;
};

class TOWSuppliedStringOperation : public TOWSuppliedOperation {
 public:
  explicit TOWSuppliedStringOperation(std::string AValue) : Value(std::move(AValue)) {}
  const std::string Value;
};

class TOWSuppliedRealOperation : public TOWSuppliedOperation {
 public:
  explicit TOWSuppliedRealOperation(double AValue) : Value(AValue) {}
  const double Value;
};

class TOWSuppliedRealValueRangeOperation : public TOWSuppliedRealOperation {
 public:
  TOWSuppliedRealValueRangeOperation(double AValue, double AMin, double AMax)
      : TOWSuppliedRealOperation(AValue), Min(AMin), Max(AMax) {}
  const double Min;
  const double Max;
};

class TOWSuppliedRealRangeOperation : public TOWSuppliedOperation {
 public:
  TOWSuppliedRealRangeOperation(double AMin, double AMax) : Min(AMin), Max(AMax) {}
  const double Min;
  const double Max;
};

class TOWStartOperation : public TOWTaggedOperation<TOWStartOperation, TOWNotifyOperation, kOperationBitStart> {};

class TOWStartRateOperation : public TOWStartOperation {
 public:
  explicit TOWStartRateOperation(float ARate) : Rate(ARate) {}
  const float Rate;
};

class TOWStopOperation : public TOWTaggedOperation<TOWStopOperation, TOWNotifyOperation, kOperationBitStop> {};
class TOWEndStopOperation : public TOWTaggedOperation<TOWEndStopOperation, TOWStopOperation, kOperationBitEndStop> {};
class TOWFileEndNoStopOperation : public TOWNotifyOperation {};

enum class TOWPumpType : uint8_t { ptNone, ptSlave, ptMaster, ptHardware };

// Distinct argument types, so that CreateEx's arguments cannot be swapped.
struct TOWPumpPriority {
  int32_t Value;
};
struct TOWDesiredRate {
  float Value;
};

// An in/out request: receivers that can drive the graph write themselves in.
class TOWPumpRequestOperation
    : public TOWTaggedOperation<TOWPumpRequestOperation, TOWNotifyOperation, kOperationBitPumpRequest> {
 public:
  TOWPumpRequestOperation() = default;
  static Ref<TOWPumpRequestOperation> CreateEx(TObject* APump, TOWPumpType APumpType, TOWPumpPriority APumpPriority,
                                               TOWDesiredRate ADesiredRate);
  TObject* Pump = nullptr;
  TOWPumpType PumpType = TOWPumpType::ptNone;
  int32_t PumpPriority = 0;
  float DesiredRate = 0;
};

class TOWMasterPumpOperation
    : public TOWTaggedOperation<TOWMasterPumpOperation, TOWNotifyOperation, kOperationBitMasterPump> {
 public:
  explicit TOWMasterPumpOperation(TObject* APump) : Pump(APump) {}
  TObject* const Pump;
};

}  // namespace tavrel
