/*
 * Registers the FIR filter classes and the window names for form data, and runs the design cycle.
 * StartWave designs taps for the stream's rate and opens the channel states. StopProcessing closes
 * them. A setter only marks the taps stale, and only while channels are open; ProcessAudio then
 * redesigns them before the next buffer. Per-channel creation failures go to OnError, and the
 * filter never raises for them.
 */
#include "audio/ALCommonFIRFilter.h"

#include "platform/classinfo.h"
#include "signal/ALStreamOperations.h"

namespace tavrel {

const EnumInfo& TSLWindowTypeInfo() {
  static const EnumInfo info{"TSLWindowType",
                             {"wtRect", "wtBartlett", "wtBlackman", "wtHamming", "wtHanning", "wtKaiser"}};
  return info;
}

const ClassInfo& TALCommonFIRFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALCommonFIRFilter>("TALCommonFIRFilter", TALCommonFilter::Class())
          .prop("WindowType", &TALCommonFIRFilter::WindowType, &TALCommonFIRFilter::SetWindowType)
          .enumType(TSLWindowTypeInfo())
          .defaultValue(int64_t(wtHamming))
          .prop("Alpha", &TALCommonFIRFilter::Alpha, &TALCommonFIRFilter::SetAlpha)
          .stored(true)
          .prop("NumTaps", &TALCommonFIRFilter::NumTaps, &TALCommonFIRFilter::SetNumTaps)
          .defaultValue(int64_t(41))
          .event("OnError", &TALCommonFIRFilter::OnError)
          .build();
  return ci;
}

const ClassInfo& TALLowPass::Class() {
  static const ClassInfo ci = ClassBuilder<TALLowPass>("TALLowPass", TALCommonFIRFilter::Class())
                                  .prop("Frequency", &TALLowPass::Frequency, &TALLowPass::SetFrequency)
                                  .stored(true)
                                  .build();
  return ci;
}

const ClassInfo& TALHighPass::Class() {
  // No property of its own: Frequency comes from TALLowPass, and only the kind passed by the
  // constructor differs.
  static const ClassInfo ci = ClassBuilder<TALHighPass>("TALHighPass", TALLowPass::Class()).build();
  return ci;
}

const ClassInfo& TALBandFilter::Class() {
  static const ClassInfo ci = ClassBuilder<TALBandFilter>("TALBandFilter", TALCommonFIRFilter::Class())
                                  .prop("FreqLow", &TALBandFilter::FreqLow, &TALBandFilter::SetFreqLow)
                                  .stored(true)
                                  .prop("FreqHigh", &TALBandFilter::FreqHigh, &TALBandFilter::SetFreqHigh)
                                  .stored(true)
                                  .build();
  return ci;
}

const ClassInfo& TALBandStop::Class() {
  // As with TALHighPass, only the kind differs from the registered base.
  static const ClassInfo ci = ClassBuilder<TALBandStop>("TALBandStop", TALBandFilter::Class()).build();
  return ci;
}

const ClassInfo& TALBandPass::Class() {
  static const ClassInfo ci = ClassBuilder<TALBandPass>("TALBandPass", TALBandFilter::Class()).build();
  return ci;
}

TALCommonFIRFilter::TALCommonFIRFilter(TComponent* AOwner, TALFIRKind AKind) : TALCommonFilter(AOwner) {
  // Kind selects the response the taps are designed for; the frequencies are set by the derived
  // constructors.
  FParams.Kind = AKind;
}

TALCommonFIRFilter::~TALCommonFIRFilter() {
  Ref<IOWLockSection> stop = FLock->StopLock();
  // Frees the channel states under the stop lock.
  FChannels.Close();
}

void TALCommonFIRFilter::SetNumTaps(int32_t v) {
  // For example, 4 becomes 5, 40 becomes 41, and 41 stays as it is, so the count always has a
  // middle tap.
  if (v < 5) v = 5;
  if (v % 2 == 0) ++v;
  FLock->Setter(FParams.NumTaps, v, Recalc());
}

TSLWindowType TALCommonFIRFilter::WindowType() const {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  return FParams.WindowType;
}

void TALCommonFIRFilter::SetWindowType(TSLWindowType v) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  // An unchanged value returns early and leaves the taps as they are.
  if (FParams.WindowType == v) return;
  FParams.WindowType = v;
  RequestRecalc();
}

void TALCommonFIRFilter::SetAlpha(double v) { FLock->Setter(FParams.Alpha, v, Recalc()); }

void TALCommonFIRFilter::RequestRecalc() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  // While stopped, nothing is marked, because the next StartWave designs from FParams anyway.
  if (FChannels.Opened()) FNeedsRecalc.store(true);
}

void TALCommonFIRFilter::CalculateTaps() {
  // The caller holds the output lock, which every setter takes too, so no
  // setter changes half the design. Taking the component lock here would
  // take the input lock after the output lock on a worker: a deadlock with
  // a setter.
  CalculateFIRTaps(FParams, double(FWaveFormat.nSamplesPerSec), FTaps);
}

void TALCommonFIRFilter::ReportFailures(const std::vector<TALFIRChannels::Failure>& AFailures) {
  for (const TALFIRChannels::Failure& f : AFailures) {
    // Handled is not looked at: each failing channel is reported once, and processing goes on
    // either way.
    bool handled = false;
    if (OnError) OnError(this, "ippsFIRInitAlloc_64f", int32_t(f.Status), handled);
  }
}

void TALCommonFIRFilter::StartWave(TOWStartWaveOperation& AOperation) {
  // The base start runs first, and only then are FWaveFormat and the channel count read for the
  // design.
  TALCommonFilter::StartWave(AOperation);
  Ref<IOWLockSection> hold = FLock->WriteLock();
  // Cleared before designing, so a flag left over from an earlier run does not redesign the fresh
  // taps again on the first buffer.
  FNeedsRecalc.store(false);
  CalculateTaps();
  // Failures from opening are reported on the thread that delivered the start.
  ReportFailures(FChannels.Open(FWaveFormat, FTaps));
}

void TALCommonFIRFilter::StopProcessing() {
  TALCommonFilter::StopProcessing();
  // Both locks: a worker may be filtering a buffer under the output lock.
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FChannels.Close();
  FNeedsRecalc.store(false);
}

void TALCommonFIRFilter::ProcessAudio(const Ref<TALAudioBuffer>& AInBuffer, Ref<TALAudioBuffer>& AOutBuffer, bool&) {
  // Read first: the exchange alone would be a locked step on every buffer.
  if (FNeedsRecalc.load(std::memory_order_relaxed) && FNeedsRecalc.exchange(false)) {
    CalculateTaps();
    // A redesign reports its failures the same way as a start.
    ReportFailures(FChannels.Redesign(FTaps));
  }
  // Filters the buffer's samples in place, channel by channel.
  FChannels.Process(*AInBuffer);
  // Mostly the same reference already (HandsInputOn).
  if (AOutBuffer != AInBuffer) AOutBuffer = AInBuffer;
}

TALLowPass::TALLowPass(TComponent* AOwner, TALFIRKind AKind, double AFrequency) : TALCommonFIRFilter(AOwner, AKind) {
  // The public constructors pass 1500 Hz for the low-pass and 3500 Hz for the high-pass.
  FParams.Frequency = AFrequency;
}

void TALLowPass::SetFrequency(double v) { FLock->SetterMin(FParams.Frequency, v, 0.0, Recalc()); }

TALBandFilter::TALBandFilter(TComponent* AOwner, TALFIRKind AKind) : TALCommonFIRFilter(AOwner, AKind) {}

void TALBandFilter::SetFreqLow(double v) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  // Zero, negative and NaN values all fail the test v > 0 and are ignored, as is an unchanged
  // value.
  if (v == FParams.FreqLow || !(v > 0)) return;
  FParams.FreqLow = v;
  // For example, with FreqHigh 1000, setting FreqLow 1200 moves FreqHigh to 1200 / 0.99999, about
  // 1200.012, just above the new low edge.
  if (FParams.FreqLow >= FParams.FreqHigh) FParams.FreqHigh = FParams.FreqLow / 0.99999;
  RequestRecalc();
}

void TALBandFilter::SetFreqHigh(double v) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (v == FParams.FreqHigh || !(v > 0)) return;
  FParams.FreqHigh = v;
  // For example, with FreqLow 2000, setting FreqHigh 1800 moves FreqLow to 1800 * 0.99999, about
  // 1799.982, just below the new high edge.
  if (FParams.FreqHigh <= FParams.FreqLow) FParams.FreqLow = FParams.FreqHigh * 0.99999;
  RequestRecalc();
}

}  // namespace tavrel
