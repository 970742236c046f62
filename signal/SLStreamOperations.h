#pragma once
// The operations the signal pins (SLStreamTypes.h) carry beyond the
// framework's: a buffer downstream, a start with the exact sample rate,
// pause and resume. The code that makes or asks about them includes this;
// a header that only declares pins does without it.
//
//   Ref<IOWNotifyOperation> start = MakeRef<TOWStartSampleRateOperation>(44100.0);
//   if (auto* b = OperationAs<TOWSuppliedBufferOperation>(Operation)) use(*b->Buffer);
#include <cstdint>
#include <utility>

#include "framework/OWOperations.h"
#include "platform/refcount.h"
#include "signal/SLSimpleDataBuffer.h"

namespace tavrel {

// The class bits of the signal layer's tagged operations (OWOperations.h).
enum : uint32_t {
  kOperationBitSuppliedBuffer = kFirstLayerOperationBit << 0,
  kOperationBitStartSampleRate = kFirstLayerOperationBit << 1,
  kOperationBitSLPause = kFirstLayerOperationBit << 2,
  kOperationBitSLResume = kFirstLayerOperationBit << 3,
  kOperationBitStartWave = kFirstLayerOperationBit << 4,  // ALStreamOperations.h
};

// One buffer downstream; carries its own object sharing the given data.
class TOWSuppliedBufferOperation
    : public TOWTaggedOperation<TOWSuppliedBufferOperation, TOWSuppliedOperation, kOperationBitSuppliedBuffer> {
 public:
  explicit TOWSuppliedBufferOperation(const TSLData& ABuffer) : Buffer(ABuffer.MakeCopy()) {}
  // Takes ABuffer itself: for a buffer object nobody else holds, which the
  // copy would only replace.
  struct Adopt {};
  TOWSuppliedBufferOperation(Ref<TSLData>&& ABuffer, Adopt) : Buffer(std::move(ABuffer)) {}
  const Ref<TSLData> Buffer;
};

// A start with the sample rate at full precision (Rate holds it as float).
class TOWStartSampleRateOperation
    : public TOWTaggedOperation<TOWStartSampleRateOperation, TOWStartRateOperation, kOperationBitStartSampleRate> {
 public:
  explicit TOWStartSampleRateOperation(double ASampleRate)
      : TOWTaggedOperation(float(ASampleRate)), SampleRate(ASampleRate) {}
  const double SampleRate;
};

class TOWSLPauseOperation : public TOWTaggedOperation<TOWSLPauseOperation, TOWNotifyOperation, kOperationBitSLPause> {};
class TOWSLResumeOperation
    : public TOWTaggedOperation<TOWSLResumeOperation, TOWNotifyOperation, kOperationBitSLResume> {};

}  // namespace tavrel
