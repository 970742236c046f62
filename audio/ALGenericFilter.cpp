/*
 * Gives application code a filter stage whose handler sees, and may replace, each audio buffer.
 * ProcessData either runs the handler at once on the delivering thread or hands a copy of the
 * input to a main-thread buffer queue, whose callback MainThreadBuffer later runs the handler and
 * submits the result itself. Both paths go through GuardedProcessData, which turns a handler's
 * exception into OnError or a once-said message and passes the input through. The component lock
 * guards the synchronize setting, which is mirrored into an atomic for the per-buffer path, and
 * the output lock guards the handler and the output pin.
 */
#include "audio/ALGenericFilter.h"

#include <cmath>
#include <cstring>

#include "framework/OWLock.h"
#include "math/buffer_helpers.h"
#include "signal/ALStreamOperations.h"

namespace tavrel {

// The names are listed in enumerator order, so an index into this list is the enumerator's value.
const EnumInfo& TSLSynchronizeTypeInfo() {
  static const EnumInfo info{"TSLSynchronizeType", {"stNone", "stSingleBuffer", "stQueue"}};
  return info;
}

// Publishes SynchronizeType as an enum property with a default of 0, which is the first listed
// name, stNone, together with the three lifecycle events.
const ClassInfo& TALBasicGenericFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALBasicGenericFilter>("TALBasicGenericFilter", TALCommonFilter::Class())
          .prop("SynchronizeType", &TALBasicGenericFilter::SynchronizeType, &TALBasicGenericFilter::SetSynchronizeType)
          .enumType(TSLSynchronizeTypeInfo())
          .defaultValue(int64_t(0))
          .event("OnStart", &TALBasicGenericFilter::OnStart)
          .event("OnStop", &TALBasicGenericFilter::OnStop)
          .event("OnError", &TALBasicGenericFilter::OnError)
          .build();
  return ci;
}

const ClassInfo& TALSimpleGenericFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALSimpleGenericFilter>("TALSimpleGenericFilter", TALBasicGenericFilter::Class())
          .event("OnProcessData", &TALSimpleGenericFilter::OnProcessData)
          .build();
  return ci;
}

// Adds nothing of its own: it registers the concrete class under its own name.
const ClassInfo& TALGenericFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALGenericFilter>("TALGenericFilter", TALSimpleGenericFilter::Class()).build();
  return ci;
}

// The queue calls MainThreadBuffer for each buffer it delivers.
TALBasicGenericFilter::TALBasicGenericFilter(TComponent* AOwner)
    : TALCommonFilter(AOwner),
      FBufferQueue(std::make_unique<TSLMainThreadBufferQueue>(
          TSLBufferNotifyEvent([this](TObject* s, const Ref<TSLData>& b) { MainThreadBuffer(s, b); }))) {}

TALBasicGenericFilter::~TALBasicGenericFilter() {
  // Nothing may reach the handler once the filter goes.
  FBufferQueue->Close();
}

TSLSynchronizeType TALBasicGenericFilter::SynchronizeType() const {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  return FSynchronizeType;
}

void TALBasicGenericFilter::SetSynchronizeType(TSLSynchronizeType v) {
  // The update function copies the new value into FSynchronizeNow, so the next buffer ProcessData
  // handles uses the new mode.
  FLock->Setter(FSynchronizeType, v, TLPPropUpdateFunc([this] { FSynchronizeNow.store(FSynchronizeType); }));
}

// Used by both the immediate path and the deferred path. On success, OutBuffer and Send are
// whatever the handler left. On failure, the handler's changes are replaced.
void TALBasicGenericFilter::GuardedProcessData(const Ref<TALAudioBuffer>& InBuffer, Ref<TALAudioBuffer>& OutBuffer,
                                               bool& Send) {
  std::string text;
  try {
    DoProcessData(InBuffer, OutBuffer, Send);
    return;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown exception";
  }
  // Whatever the handler did to the output is dropped: the input goes on as it came.
  OutBuffer = TALAudioBuffer::CreateCopy(*InBuffer);
  Send = true;
  if (!OnError) {
    // Nobody to tell but standard error; a handler failing on every buffer
    // is said once.
    FUnreported.Say({Name(), ": OnProcessData failed: ", text});
    return;
  }
  bool handled = false;
  // The error code is always 0, and the handled flag the handler sets is not read.
  OnError(this, text, 0, handled);
}

void TALBasicGenericFilter::ProcessData(const Ref<TALAudioBuffer>& AInBuffer, Ref<TALAudioBuffer>& AOutBuffer, bool,
                                        bool& Send) {
  // The application's tap has no link on its output: the handler runs anyway.
  // The output arrives as a copy of the input, sharing its data already.
  TOWWriteHold hold(*FOutputLock);
  // If the output lock cannot be taken or no handler is set, the method returns and leaves the
  // output copy and Send as it received them.
  if (!hold || !HasProcessHandler()) return;
  const TSLSynchronizeType sync = FSynchronizeNow.load();
  // In stNone mode the handler's Send decides whether the delivering path sends the output.
  if (sync == TSLSynchronizeType::stNone) {
    GuardedProcessData(AInBuffer, AOutBuffer, Send);
    return;
  }
  hold.Release();
  {
    // A full queue waits for the GUI thread, which needs the output lock to
    // work it off: give up this thread's holds while waiting.
    Ref<IOWLockSection> away = FOutputLock->UnlockAll();
    // The second argument is true only for stQueue; that flag is the only difference between the
    // two deferred modes here.
    FBufferQueue->AddBuffer(*AInBuffer, sync == TSLSynchronizeType::stQueue);
  }
  // The delivering path sends nothing, because MainThreadBuffer submits the buffer once the GUI
  // thread has run the handler.
  Send = false;
}

void TALBasicGenericFilter::MainThreadBuffer(TObject*, const Ref<TSLData>& AData) {
  // Rebuilds an audio buffer from the queued data. The output starts as a copy, so with no handler
  // run the input passes through.
  Ref<TALAudioBuffer> buffer = TALAudioBuffer::CreateUniversal(*AData);
  Ref<TALAudioBuffer> out = TALAudioBuffer::CreateCopy(*buffer);
  Ref<IOWLockSection> hold = FOutputLock->WriteLock();
  if (!hold) return;
  bool send = true;
  // When the filter is disabled the buffer is still submitted, but unprocessed.
  if (IsEnabled()) GuardedProcessData(buffer, out, send);
  // A handler that sets Send to false, or leaves the output null, drops this buffer.
  if (send && out) FOutputPin->SubmitBuffer(*out);
}

void TALBasicGenericFilter::StartWave(TOWStartWaveOperation& AOperation) {
  if (OnStart) OnStart(this);
  TALCommonFilter::StartWave(AOperation);
}

// Buffers still waiting for the GUI thread are dropped after the base stop and before OnStop
// fires.
void TALBasicGenericFilter::StopProcessing() {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  if (!hold) return;
  TALCommonFilter::StopProcessing();
  FBufferQueue->Clear();
  if (OnStop) OnStop(this);
}

TOWNotifyResult TALBasicGenericFilter::SendCommand(IOWNotifyOperation* AOperation) {
  if (FInputPin->IsConnected()) return FInputPin->Notify(AOperation);
  return FOutputPin->Notify(AOperation);
}

void TALBasicGenericFilter::SendStartCommand(int ABitsPerSample, int AChannelsCount, double ARate) {
  Ref<IOWLockSection> hold = FOutputLock->WriteLock();
  if (!hold) return;
  TALWaveFormatExtensible& f = FWaveFormat;
  // Worked example: 2 channels at 16 bits give nBlockAlign 4; a rate of 44100 then gives
  // nAvgBytesPerSec 176400.
  f.wFormatTag = 0xFFFE;
  f.nChannels = uint16_t(AChannelsCount);
  f.wBitsPerSample = uint16_t(ABitsPerSample);
  f.nBlockAlign = uint16_t(AChannelsCount * (ABitsPerSample / 8));
  f.nSamplesPerSec = uint32_t(std::nearbyint(ARate));  // halves to even
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 22;
  f.wValidBitsPerSample = uint16_t(ABitsPerSample);
  // This sets the low AChannelsCount bits, so 2 channels give a mask of 3.
  f.dwChannelMask = uint32_t((uint64_t(1) << (unsigned(AChannelsCount) % 32)) - 1);
  std::memcpy(f.SubFormat, kPCMSubFormat, sizeof f.SubFormat);
  // The operation is given a pointer to this local copy, not to FWaveFormat.
  TALWaveFormatExtensible copy = f;
  SendCommand(MakeRef<TOWStartWaveOperation>(&copy, false).get());
}

// Pause and resume always travel down the output, whether or not the input is linked.
void TALBasicGenericFilter::SendPauseCommand() { FOutputPin->Notify(MakeRef<TOWSLPauseOperation>().get()); }

void TALBasicGenericFilter::SendResumeCommand() { FOutputPin->Notify(MakeRef<TOWSLResumeOperation>().get()); }

void TALBasicGenericFilter::SendStopCommand() {
  // If the input is linked, the stop is sent upstream as an operation. Otherwise the output pin is
  // stopped directly.
  if (FInputPin->IsConnected())
    FInputPin->Notify(MakeRef<TOWStopOperation>().get());
  else
    FOutputPin->Stop();
}

void TALBasicGenericFilter::SendEndStopCommand() { SendCommand(MakeRef<TOWEndStopOperation>().get()); }

void TALSimpleGenericFilter::DoProcessData(const Ref<TALAudioBuffer>& InBuffer, Ref<TALAudioBuffer>& OutBuffer,
                                           bool& SendOutputData) {
  // ProcessData checks for a handler first, but MainThreadBuffer does not. A handler removed while
  // buffers are queued therefore leaves those buffers passing through unchanged.
  if (OnProcessData) OnProcessData(this, InBuffer, OutBuffer, SendOutputData);
}

}  // namespace tavrel
