#pragma once
// The start operation of an audio stream: it tells every stage the stream's
// wave format, and whether the stream starts paused.
//
//   Ref<IOWNotifyOperation> start = MakeRef<TOWStartWaveOperation>(&format, /*APaused=*/false);
//   if (auto* w = OperationAs<TOWStartWaveOperation>(Operation)) use(w->WaveFormat, w->Paused);
#include "platform/refcount.h"
#include "signal/ALAudioBuffer.h"
#include "signal/SLStreamOperations.h"

namespace tavrel {

struct TWaveFormatEx;

class TOWStartWaveOperation
    : public TOWTaggedOperation<TOWStartWaveOperation, TOWStartSampleRateOperation, kOperationBitStartWave> {
 public:
  // Without a format (null) the default one.
  TOWStartWaveOperation(const TALWaveFormatExtensible* AWaveFormat, bool APaused);
  // From a plain format: SampleRate carries ABufferRate, the channel mask
  // names the first nChannels speakers.
  static Ref<TOWStartWaveOperation> CreateWave(float ABufferRate, const TWaveFormatEx* AWaveFormat, bool APaused);

  const TALWaveFormatExtensible WaveFormat;
  const bool Paused;

 private:
  TOWStartWaveOperation(double ARate, const TALWaveFormatExtensible& AFormat, bool APaused)
      : TOWTaggedOperation(ARate), WaveFormat(AFormat), Paused(APaused) {}
};

}  // namespace tavrel
