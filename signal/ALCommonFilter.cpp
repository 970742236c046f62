#include "signal/ALCommonFilter.h"

#include <typeinfo>

#include "framework/OWLock.h"
#include "math/buffer_helpers.h"
#include "platform/classinfo.h"
#include "signal/ALStreamOperations.h"

namespace tavrel {

const ClassInfo& TALCommonFilter::Class() {
  // Published so that links stored in form data reach every filter's pins.
  static const ClassInfo ci = ClassBuilder<TALCommonFilter>("TALCommonFilter", TSLBasicCommonFilter::Class())
                                  .prop("InputPin", &TALCommonFilter::InputPin)
                                  .prop("OutputPin", &TALCommonFilter::OutputPin)
                                  .build();
  return ci;
}

TALCommonFilter::TALCommonFilter(TComponent* AOwner) : TSLBasicCommonFilter(AOwner) {
  FInputPin = std::make_unique<TALOWAudioSinkPin>(
      this, FInputLock,
      TSLOperationEvent([this](TOWBasicPin* s, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st) {
        return InputOperation(s, id, op, st);
      }));
  FOutputPin = std::make_unique<TALOWAudioSourcePin>(
      this, FOutputLock, FInputLock,
      TSLOperationEvent([this](TOWBasicPin* s, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState st) {
        return OutputOperation(s, id, op, st);
      }));
  // The output's data type follows the input's.
  FOutputPin->FunctionSources().Add(FInputPin.get());
}

TALCommonFilter::~TALCommonFilter() {
  Ref<IOWLockSection> stop = FLock->StopLock();
  FOutputPin->FunctionSources().Remove(FInputPin.get());
  FInputPin.reset();
  FOutputPin.reset();
}

void TALCommonFilter::BeforeDestruction() {
  {
    Ref<IOWLockSection> stop = FLock->StopLock();
    FInputPin->Disconnect();
  }
  TSLBasicCommonFilter::BeforeDestruction();
}

TOWNotifyResult TALCommonFilter::InputOperation(TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* Operation,
                                                TOWNotifyState State) {
  TOWWriteHold hold(*FInputLock);
  if (!hold) return {};
  TOWNotifyOperation* op = Operation->Instance();
  if (auto* start = OperationAs<TOWStartWaveOperation>(op)) {
    StartWave(*start);
    return {};
  }
  if (OperationAs<TOWStopOperation>(op)) {
    StopProcessing();
    return FOutputPin->Notify(Operation);
  }
  if (OperationAs<TOWPumpRequestOperation>(op)) {
    ForwardPumpRequest(Operation);
    return {};
  }
  if (auto* supplied = OperationAs<TOWSuppliedBufferOperation>(op)) {
    auto& audio = BufferAs<TALAudioBuffer>(*supplied->Buffer);
    TMLTimeStamp stamp = audio.GetTimeStamp();
    if (const TMLTimeData time = stamp.TimeData(); time.Available) {
      FCurrentTime = time.End;
    } else {
      const uint32_t rate = audio.GetSampleRate();
      // Checked before anything changes: a foreign header may carry rate 0.
      if (rate == 0) throw EDivByZero();
      const int64_t begin = FCurrentTime;
      FCurrentTime += int64_t(uint64_t(audio.GetSize()) * 10000000u / rate);
      // The stamp lives in the shared container, so the operation as it
      // came carries it on.
      stamp.SetTimeData({true, begin, FCurrentTime});
    }
    return QueueOperation(Operation, State);
  }
  return FOutputPin->Notify(Operation);
}

void TALCommonFilter::StartWave(TOWStartWaveOperation& AOperation) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FCurrentTime = 0;
  FWaveFormat = AOperation.WaveFormat;
  // Running before the start goes on, so that no buffer the start brings
  // downstream finds this filter idle.
  FRunning.store(true);
  if (ForwardsStart()) {
    FStartSent.store(true);
    FOutputPin->Notify(&AOperation);
  }
  StartProcessing();
}

void TALCommonFilter::StopProcessing() {
  TSLBasicCommonFilter::StopProcessing();
  FStartSent.store(false);
  FCurrentTime = 0;
}

template <class Input, class Output>
TOWNotifyResult TALCommonFilter::ProcessAudioPair(Input In, Output Out, bool AUniqueOutput) {
  bool send = true;
  Ref<TALAudioBuffer> out;
  auto output = [&](Ref<TALAudioBuffer> made) {
    out = std::move(made);
    if (AUniqueOutput) out->Unique(true);
  };
  // Not running: a filter that missed its start has nothing to process with.
  if (IsEnabled() && FRunning.load()) {
    const bool allowed = FOutputPin->IsConnected() || !SkipWhenUnconnected();
    if (allowed && HandsInputOn()) {
      output(In());
      ProcessData(out, out, allowed, send);
    } else {
      output(Out());
      ProcessData(In(), out, allowed, send);
    }
  } else {
    output(Out());
  }
  if (!send || !out) return {};
  return FOutputPin->SubmitBuffer(std::move(out));
}

namespace {

// The operation's buffer as a new audio buffer object of this filter's own.
Ref<TALAudioBuffer> SuppliedAudio(IOWNotifyOperation* AOperation) {
  auto* op = OperationAs<TOWSuppliedBufferOperation>(AOperation);
  if (!op) throw std::bad_cast();
  return TALAudioBuffer::CreateUniversal(*op->Buffer);
}

}  // namespace

TOWNotifyResult TALCommonFilter::ProcessAudioBuffer(Ref<TALAudioBuffer> AInBuffer, bool AUniqueOutput) {
  // The input is handed over, so that an output that is the input is held
  // by the output alone. The output starts as a copy sharing its data.
  return ProcessAudioPair([&] { return std::move(AInBuffer); }, [&] { return TALAudioBuffer::CreateEx(*AInBuffer); },
                          AUniqueOutput);
}

TOWNotifyResult TALCommonFilter::ProcessBufferOperation(IOWNotifyOperation* AOperation) {
  return ProcessAudioBuffer(SuppliedAudio(AOperation), false);
}

TOWNotifyResult TALCommonFilter::ProcessDeliveredBuffer(IOWNotifyOperation* AOperation, bool AUniqueOutput) {
  return ProcessAudioBuffer(SuppliedAudio(AOperation), AUniqueOutput);
}

TOWNotifyResult TALCommonFilter::ProcessBuffer(const Ref<TSLGenericBuffer>& ABuffer) {
  return ProcessAudioBuffer(Ref<TALAudioBuffer>(&BufferAs<TALAudioBuffer>(*ABuffer)), false);
}

TOWNotifyResult TALCommonFilter::ProcessBufferPair(const Ref<TSLGenericBuffer>& AInBuffer,
                                                   const Ref<TSLGenericBuffer>& AOutBuffer) {
  return ProcessAudioPair([&] { return Ref<TALAudioBuffer>(&BufferAs<TALAudioBuffer>(*AInBuffer)); },
                          [&] { return Ref<TALAudioBuffer>(&BufferAs<TALAudioBuffer>(*AOutBuffer)); }, false);
}

void TALCommonFilter::ProcessData(const Ref<TALAudioBuffer>& AInBuffer, Ref<TALAudioBuffer>& AOutBuffer, bool Allowed,
                                  bool& Send) {
  if (Allowed) ProcessAudio(AInBuffer, AOutBuffer, Send);
}

TOWNotifyResult TALCommonFilter::SendUpstream(IOWNotifyOperation* AOperation) {
  // Input first when the holds come back, as everywhere else.
  Ref<IOWLockSection> free = FLock->UnlockAllLockInOrder(nullptr);
  return FInputPin->Notify(AOperation);
}

void TALCommonFilter::PumpUpstream(IOWNotifyOperation* AOperation) { SendUpstream(AOperation); }

TOWNotifyResult TALCommonFilter::OutputOperation(TOWBasicPin* Sender, const TDataTypeID& DataTypeID,
                                                 IOWNotifyOperation* Operation, TOWNotifyState State) {
  if (OperationAs<TOWMasterPumpOperation>(Operation->Instance())) {
    PumpUpstream(Operation);
    return {};
  }
  if (FInputPin->IsConnected()) return SendUpstream(Operation);
  return InputOperation(Sender, DataTypeID, Operation, State);
}

}  // namespace tavrel
