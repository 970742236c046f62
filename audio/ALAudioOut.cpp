#include "audio/ALAudioOut.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "audio/ALDeviceCommon.h"
#include "framework/OWLock.h"
#include "framework/OWOperations.h"
#include "platform/classinfo.h"
#include "platform/filer.h"
#include "platform/trace.h"
#include "signal/ALStreamOperations.h"

namespace tavrel {

namespace {

// Mono, 11025 Hz, 16 bits: can the device open at all?
TALWaveFormatExtensible ProbeFormat() {
  TALWaveFormatExtensible f = DefaultWaveFormat();
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 22050;
  f.dwChannelMask = 1;
  return f;
}

bool SameFormat(const TALWaveFormatExtensible& a, const TALWaveFormatExtensible& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// One buffer on the driver; dwUser points back at it.
class TALAudioOut::TALWaveBuffer : public TALQueuedWaveBuffer {
 public:
  explicit TALWaveBuffer(Ref<TALAudioBuffer> AData) : Data(std::move(AData)) {
    Data->Unique(true);  // the driver reads it while the graph goes on
    WaveHdr.lpData = reinterpret_cast<char*>(const_cast<uint8_t*>(Data->Read()));
    WaveHdr.dwBufferLength = Data->GetByteSize();
    WaveHdr.dwUser = reinterpret_cast<uintptr_t>(this);
  }
  WAVEHDR WaveHdr{};
  Ref<TALAudioBuffer> Data;
};

const ClassInfo& TALAudioOut::Class() {
  static const ClassInfo ci =
      ClassBuilder<TALAudioOut>("TALAudioOut", TALBasicAudioOut::Class())
          .prop("PrefillInterval", &TALAudioOut::PrefillInterval, &TALAudioOut::SetPrefillInterval)
          .defaultValue(int64_t(300))
          .prop("Device", &TALAudioOut::Device, &TALAudioOut::SetDevice)
          .event("OnError", &TALAudioOut::OnError)
          .event("OnWarning", &TALAudioOut::OnWarning)
          .prop("OnQueueEmpty", &TALAudioOut::OnQueueEmpty, &TALAudioOut::SetOnQueueEmpty)
          .build();
  return ci;
}

TALAudioOut::TALAudioOut(TComponent* AOwner) : TALBasicAudioOut(AOwner), FParams(new TALAudioParams) {
  const bool designing = ComponentState() & csDesigning;
  FFailure = std::make_unique<TALDeviceFailure>(
      this, *FLock, OnError, "output", *FParams, FChosenDevice, designing ? std::function<void()>{} : [this] {
        SetEnabled(false);  // what arrives is dropped until enabled again
        FBufferQueue->Clear();
        Close();  // which reports it
      });
  if (!designing) {
    FProcessNotify = std::make_unique<TSLMainThreadNotify>(TNotifyEvent([this](TObject*) { ProcessQueue(false); }));
    FMainThreadQueueEmpty = std::make_unique<TSLMainThreadNotify>(TNotifyEvent([this](TObject*) {
      TNotifyEvent event = OnQueueEmpty();
      if (event) event(this);
    }));
    FNotifyThread = std::make_unique<TSLNotifyThread>(this, TNotifyEvent{}, ThreadError());
  }
  FDevice = std::make_unique<TALAudioOutDevice>(this, FLock, [this](const std::string& text, MMRESULT code) {
    DoWarning(text, code);
  });
  FBufferQueue = std::make_unique<TSLOperationList>(FLock);
}

TALAudioOut::~TALAudioOut() {
  Ref<IOWLockSection> stop = FLock->StopLock();
  try {
    if (std::optional<TALDeviceError> error = CloseDevice(true)) FFailure->Say(*error);
  } catch (...) {  // nobody is left to take it
    FFailure->Say(std::current_exception(), kALCantClose);
  }
  if (FNotifyThread) FNotifyThread->Terminate();
  FNotifyThread.reset();
  FProcessNotify.reset();
  FMainThreadQueueEmpty.reset();
  FBufferQueue.reset();
  FDevice.reset();
  FFailure.reset();  // after every thread that could report
}

void TALAudioOut::BeforeDestruction() {
  {
    Ref<IOWLockSection> stop = FLock->StopLock();
    FInputPin->Disconnect();
    try {
      if (std::optional<TALDeviceError> error = CloseDevice(true)) FFailure->Say(*error);
    } catch (...) {  // nobody is left to take it
      FFailure->Say(std::current_exception(), kALCantClose);
    }
  }
  TALBasicAudioOut::BeforeDestruction();
}

void TALAudioOut::DefineProperties(TFiler& Filer) {
  TALBasicAudioOut::DefineProperties(Filer);
  Filer.DefineProperty(
      "PreFillEnabled", [](TReader& r) { r.ReadBoolean(); }, {}, false);
}

TNotifyEvent TALAudioOut::OnQueueEmpty() const {
  std::lock_guard guard(const_cast<TOWCriticalSection&>(FOnQueueEmptySection));
  return FOnQueueEmpty;
}

void TALAudioOut::SetOnQueueEmpty(TNotifyEvent AValue) {
  std::lock_guard guard(FOnQueueEmptySection);
  FOnQueueEmpty = std::move(AValue);
}

void TALAudioOut::WaveOutCallback(HWAVEOUT hwo, uint32_t uMsg, uintptr_t dwInstance, uintptr_t dwParam1, uintptr_t) {
  if (dwInstance)
    reinterpret_cast<TALWaveThread*>(dwInstance)->PushRecord(uMsg, uint64_t(hwo), reinterpret_cast<WAVEHDR*>(dwParam1));
}

bool TALAudioOut::Open() {
  std::optional<TALWaveFormatExtensible> format = WaveFormat();
  if (FParams->GetIsOpen() || !format) return false;
  TALWaveResult result;
  {
    std::lock_guard guard(*FParams);
    result = OpenHandle(*format);
  }
  if (result.Failed()) {
    if (FParams->State() == TALStreamState::Closed) FWaveThread.reset();  // not another's that is closing
    DoError(result.As(kALCantOpen));
    return false;
  }
  ProcessQueue(false);
  return true;
}

void TALAudioOut::Close() {
  if (std::optional<TALDeviceError> error = CloseDevice(true)) DoError(*error);
}

void TALAudioOut::Flush() {
  FBufferQueue->Clear();
  TALWaveResult reset, paused;
  {
    std::lock_guard guard(*FParams);
    if (!FParams->GetIsOpen()) return;
    FRun.StepInEveryState<TALPlaybackEvent::Cue>();
    reset = WaveResult(waveOutReset(HOut));
    if (!reset.Failed()) paused = WaveResult(waveOutPause(HOut));
  }
  // A reset that fails leaves buffers on the driver, a pause that fails
  // plays what comes next at once: both said.
  if (reset.Failed())
    DoError(reset.As(kALCantRestart));
  else if (paused.Failed())
    DoError(paused.As(kALCantPause));
}

TOWNotifyResult TALAudioOut::OperationReceived(IOWNotifyOperation* Op) {
  TOWWriteHold hold(*FLock);
  if (!hold) return {};
  TOWNotifyOperation* op = Op->Instance();
  if (OperationAs<TOWSLResumeOperation>(op)) {
    ResumeDevice();
  } else if (FEnabled) {
    if (OperationAs<TOWStopOperation>(op)) {
      bool cutPrefill;
      {
        std::lock_guard guard(*FParams);
        ++FRun.Stopping;
        // A stream shorter than the prefill still plays.
        cutPrefill = IsPrefilling(FRun.State) && IsPaused(FRun.State) && FRun.Step(TALPlaybackEvent::PrefillDone);
      }
      if (cutPrefill) ResumeDevice();
    } else if (OperationAs<TOWStartWaveOperation>(op)) {
      std::lock_guard guard(*FParams);
      ++FRun.Stopping;
    }
    FBufferQueue->Push(Ref<IOWNotifyOperation>(Op));
  } else {
    if (auto* start = OperationAs<TOWStartWaveOperation>(op))
      SetWaveFormat(start->WaveFormat);
    else if (OperationAs<TOWStopOperation>(op))
      ClearWaveFormat();
    return {};
  }
  bool starting;
  {
    std::lock_guard guard(*FParams);
    starting = !IsPaced(FRun.State);
  }
  if (starting) ProcessQueue(false);
  {
    std::lock_guard guard(*FParams);
    // Once playing, a buffer waits for a played one to come back; but no
    // more than the prefill waits here: beyond it, an output that takes
    // nothing would hold ever more, so it goes to the driver, whose queue
    // is bounded.
    if (FRun.Stopping <= 0 && FParams->GetList().size() > 1 && !WaitingBeyondPrefill(op)) return {};
  }
  ProcessQueue(false);
  return {};
}

bool TALAudioOut::WaitingBeyondPrefill(TOWNotifyOperation* AOp) {
  auto* supplied = OperationAs<TOWSuppliedBufferOperation>(AOp);
  auto* buffer = supplied ? dynamic_cast<const TALAudioBuffer*>(supplied->Buffer.get()) : nullptr;
  if (!buffer) return false;
  // The buffers of a stream have one size and rate.
  const uint64_t waiting = uint64_t(std::max(FBufferQueue->ItemsCount(), 0)) * buffer->GetSize();
  return waiting * 1000 > uint64_t(FPrefillInterval) * buffer->GetSampleRate();
}

void TALAudioOut::ProcessQueue(bool AFromWaveThread) {
  TOWWriteHold hold(*FLock);
  if (!hold) return;
  while (Ref<IOWNotifyOperation> op = FBufferQueue->Pop())
    if (!ProcessOperation(op, AFromWaveThread)) break;
}

bool TALAudioOut::ProcessOperation(const Ref<IOWNotifyOperation>& Op, bool AFromWaveThread) {
  TOWWriteHold hold(*FLock);
  if (!hold) return false;
  TOWNotifyOperation* op = Op->Instance();
  if (auto* start = OperationAs<TOWStartWaveOperation>(op)) {
    bool open, stopped;
    {
      std::lock_guard guard(*FParams);
      --FRun.Stopping;
      FRun.StepInEveryState<TALPlaybackEvent::Cue>();
      open = FParams->GetIsOpen();
      stopped = IsStopped(FRun.State);
    }
    // A new format must reopen even a running device, or it plays at the
    // wrong speed.
    const bool sameFormat = FWaveFormat && SameFormat(*FWaveFormat, start->WaveFormat);
    if (open && !stopped && sameFormat) return false;
    // Also a start sent from the wave thread (a sink of the clock pin or
    // the pump's source answering there): the close waits for that thread.
    if (AFromWaveThread || (FWaveThread && FWaveThread->IsCurrent())) {
      FBufferQueue->PushBack(Op);
      {
        std::lock_guard guard(*FParams);
        ++FRun.Stopping;
      }
      if (FProcessNotify) FProcessNotify->Notify(true);
      return false;
    }
    Reopen(start->WaveFormat);
    return true;
  }
  if (OperationAs<TOWStopOperation>(op)) {
    {
      std::lock_guard guard(*FParams);
      --FRun.Stopping;
      FRun.StepInEveryState<TALPlaybackEvent::Stop>();
    }
    if (!OperationAs<TOWEndStopOperation>(op) && FNotifyThread) FNotifyThread->Notify();
    return true;
  }
  if (OperationAs<TOWSLPauseOperation>(op)) {
    PauseDevice();
    return true;
  }
  if (auto* request = OperationAs<TOWPumpRequestOperation>(op)) {
    ClaimPump(*request);
    return true;
  }
  if (auto* supplied = OperationAs<TOWSuppliedBufferOperation>(op)) {
    { std::lock_guard wait(*FParams); }                  // lets a running done-handler finish
    const TraceCarry carrying(supplied->OperationID());  // named by the playback header's line
    QueueBuffer(TALAudioBuffer::CreateUniversal(*supplied->Buffer));
    bool prefilling;
    {
      std::lock_guard guard(*FParams);
      prefilling = IsPrefilling(FRun.State);
    }
    if (FMasterPumping->Enabled() && prefilling) FInputPin->MasterPump(this);
    return true;
  }
  return true;
}

void TALAudioOut::ClaimPump(TOWPumpRequestOperation& ARequest) {
  if (!FMasterPumping->Enabled()) return;
  const int32_t priority = FMasterPumping->Priority();
  if (ARequest.PumpType == TOWPumpType::ptHardware && ARequest.PumpPriority >= priority) return;
  const uint32_t id = FDevice->GetDeviceID();
  const WAVEFORMATEXTENSIBLE probe = ToWaveFormat(ProbeFormat());
  HWAVEOUT h{};
  if (waveOutOpen(&h, id, &probe.Format, &WaveOutCallback, 0, WaveOpenFlags(id)) != MMSYSERR_NOERROR) {
    FParams->SetIsPump(false);
    return;
  }
  ARequest.Pump = this;
  ARequest.PumpPriority = priority;
  ARequest.PumpType = TOWPumpType::ptHardware;
  FParams->SetIsPump(true);
  if (const TALWaveResult closed = WaveResult(waveOutClose(h)); closed.Failed()) DoError(closed.As(kALCantClose));
}

TALWaveResult TALAudioOut::OpenHandle(const TALWaveFormatExtensible& AFormat) {
  if (!FParams->Step(TALStreamEvent::Open)) return {MMSYSERR_ALLOCATED, {}};  // a close is under way
  try {
    FWaveThread = std::make_unique<TALWaveThread>(
        this, [this](uint32_t msg, uint64_t h, WAVEHDR* hdr) { ProcessWaveMessage(msg, h, hdr); }, ThreadError());
  } catch (const std::exception& e) {
    // Open since the step above; no thread, nothing opened.
    FParams->Surely(TALStreamEvent::OpenFailed, {"output", FChosenDevice});
    return {MMSYSERR_NOMEM, e.what()};
  }
  const uint32_t id = FDevice->GetDeviceID(FChosenDevice);
  const WAVEFORMATEXTENSIBLE wfx = ToWaveFormat(AFormat);
  HOut = HWAVEOUT{};
  const TALWaveResult result = WaveResult(waveOutOpen(
      &HOut, id, &wfx.Format, &WaveOutCallback, reinterpret_cast<uintptr_t>(FWaveThread.get()), WaveOpenFlags(id)));
  if (result.Failed()) FParams->Surely(TALStreamEvent::OpenFailed, {"output", FChosenDevice});  // nothing to close
  return result;
}

void TALAudioOut::OpenDevice(const TALWaveFormatExtensible& AFormat) {
  if (!FEnabled) return;
  if (FParams->GetIsOpen())
    if (std::optional<TALDeviceError> error = CloseDevice(false)) DoError(*error);
  TALWaveResult result;
  const char* failure = kALCantOpen;
  {
    std::lock_guard guard(*FParams);
    result = OpenHandle(AFormat);
    SetWaveFormat(AFormat);
    if (!result.Failed()) {
      result = WaveResult(waveOutPause(HOut));
      failure = kALCantPause;
    }
  }
  if (result.Failed()) {
    if (FParams->State() == TALStreamState::Closed) FWaveThread.reset();  // terminates it
    DoError(result.As(failure));
  }
}

void TALAudioOut::Reopen(const TALWaveFormatExtensible& AFormat) {
  // Always after a Cue: Prefill has no earlier restart to forget.
  OpenDevice(AFormat);
  std::lock_guard guard(*FParams);
  FRun.StepInEveryState<TALPlaybackEvent::Reopened>();
}

std::optional<TALDeviceError> TALAudioOut::CloseDevice(bool AClearPump) {
  Ref<IOWLockSection> stop = FLock->StopLock();
  HWAVEOUT h;
  {
    std::lock_guard guard(*FParams);
    if (!FParams->Step(TALStreamEvent::Close)) return std::nullopt;  // not open
    FWaveThread->ClearRecords();
    if (AClearPump) FParams->SetIsPump(false);
    h = HOut;
  }
  // The played-out headers come back before the reset returns; while
  // closing the wave thread drops them.
  const TALWaveResult reset = WaveResult(waveOutReset(h));
  FWaveThread->Terminate();
  TALWaveResult closed;
  {
    std::lock_guard guard(*FParams);
    for (auto& b : FParams->GetList()) {
      auto* item = static_cast<TALWaveBuffer*>(b.get());
      waveOutUnprepareHeader(h, &item->WaveHdr, sizeof item->WaveHdr);
    }
    // Closed even when its driver thread had to be left behind: that
    // thread holds no buffer of ours, so they may go.
    closed = WaveResult(waveOutClose(h));
    FParams->GetList().clear();
    HOut = HWAVEOUT{};
    // Closing since the Close above: no other step moves a closing stream.
    FParams->Surely(TALStreamEvent::Closed, {"output", FChosenDevice});
  }
  FWaveThread.reset();
  return FFailure->CloseReport({reset}, closed);
}

void TALAudioOut::QueueBuffer(const Ref<TALAudioBuffer>& ABuffer) {
  if (!FEnabled) return;
  const uint32_t frames = ABuffer->GetSize();
  const uint32_t rate = ABuffer->GetSampleRate();
  TALWaveResult result;
  bool prefilled = false;
  {
    std::lock_guard guard(*FParams);
    // Written under the lock, so a close cannot free the header in between.
    if (!FParams->GetIsOpen()) return;
    auto item = std::make_unique<TALWaveBuffer>(ABuffer);
    result = WaveResult(waveOutPrepareHeader(HOut, &item->WaveHdr, sizeof item->WaveHdr));
    if (!result.Failed()) {
      // Room for its record before the driver can hand it back: the
      // driver's thread then never allocates to queue one.
      FWaveThread->Reserve(FParams->GetList().size() + 1 + TALWaveThread::kDeviceRecords);
      TALWaveBuffer* raw = item.get();
      FParams->GetList().push_back(std::move(item));
      result = WaveResult(waveOutWrite(HOut, &raw->WaveHdr, sizeof raw->WaveHdr));
      // One the driver refused never comes back: not listed, and freed.
      if (result.Failed()) {
        waveOutUnprepareHeader(HOut, &raw->WaveHdr, sizeof raw->WaveHdr);
        FParams->GetList().pop_back();
      }
    }
    if (!result.Failed() && IsPrefilling(FRun.State)) {
      // Counted in frames: a per-buffer millisecond count would stay 0 for
      // buffers shorter than a millisecond.
      FRun.StartFrames += frames;
      if (FRun.StartFrames * 1000 > uint64_t(FPrefillInterval) * rate) {
        prefilled = IsPaused(FRun.State);
        FRun.Surely(TALPlaybackEvent::PrefillDone, {"output", FChosenDevice});  // the prefill is counted: seen above
      }
    }
  }
  // A refused buffer is audio lost, and how a lost device shows while it plays.
  if (result.Failed()) {
    DeviceFailure(result.As(kALDeviceFailed));
    return;
  }
  if (prefilled) ResumeDevice();
}

void TALAudioOut::PauseDevice() {
  HWAVEOUT h;
  {
    std::lock_guard guard(*FParams);
    FRun.StepInEveryState<TALPlaybackEvent::Pause>();
    h = HOut;
  }
  waveOutPause(h);
}

void TALAudioOut::ResumeDevice() {
  if (!FEnabled) return;
  HWAVEOUT h;
  {
    std::lock_guard guard(*FParams);
    if (!FRun.Step(TALPlaybackEvent::Resume)) return;  // not paused
    // A closed device has nothing to restart (a link going away sends a stop).
    if (!FParams->GetIsOpen()) return;
    h = HOut;
  }
  if (const TALWaveResult restarted = WaveResult(waveOutRestart(h)); restarted.Failed())
    DoError(restarted.As(kALCantRestart));
  for (;;) {
    {
      std::lock_guard guard(*FParams);
      if (FRun.MissedPumps <= 0) break;
      --FRun.MissedPumps;
    }
    FInputPin->MasterPump(this);
  }
}

void TALAudioOut::StartOutput() {
  if (!FEnabled) return;
  // What waited here was sent before the disabling; the reopen drops the
  // rest of that audio from the driver, so it goes too.
  FBufferQueue->Clear();
  {
    std::lock_guard guard(*FParams);
    FRun.StepInEveryState<TALPlaybackEvent::Cue>();
  }
  if (FWaveFormat)
    Reopen(*FWaveFormat);
  else
    PauseDevice();
}

void TALAudioOut::ProcessWaveMessage(uint32_t uMsg, uint64_t hwo, WAVEHDR* AWaveHdr) {
  if (uMsg == WOM_DONE) BufferDone(hwo, AWaveHdr);
}

void TALAudioOut::BufferDone(uint64_t hwo, WAVEHDR* AWaveHdr) {
  bool ranDry;
  {
    std::unique_lock guard(*FParams);
    if (!FParams->GetIsOpen() || hwo != uint64_t(HOut) || !AWaveHdr) return;
    auto& list = FParams->GetList();
    auto find = [&] {
      return std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TALQueuedWaveBuffer>& b) {
        return &static_cast<TALWaveBuffer*>(b.get())->WaveHdr == AWaveHdr;
      });
    };
    auto it = find();
    if (it == list.end()) return;
    const bool pump = FParams->GetIsPump();
    if (pump || FClockOutputPin->IsConnected()) {
      if (IsPaused(FRun.State)) ++FRun.MissedPumps;
      guard.unlock();
      FClockOutputPin->Clock();
      if (pump) FInputPin->MasterPump(this);
      guard.lock();
      if (!FParams->GetIsOpen()) return;
      // The list may have changed while the lock was given up.
      it = find();
      if (it == list.end()) return;
    }
    if (const TALWaveResult unprepared = WaveResult(waveOutUnprepareHeader(HOut, AWaveHdr, sizeof *AWaveHdr));
        unprepared.Failed()) {
      guard.unlock();
      DeviceFailure(unprepared.As(kALDeviceFailed));  // kept listed: the close frees it
      return;
    }
    list.erase(it);
    if (list.empty()) {
      std::lock_guard section(FOnQueueEmptySection);
      if (FOnQueueEmpty && FMainThreadQueueEmpty) FMainThreadQueueEmpty->Notify(true);
    }
    if (IsStopped(FRun.State) && list.empty() && FNotifyThread) FNotifyThread->Notify();
    ranDry = list.empty() && !IsPaused(FRun.State);
  }
  ProcessQueue(true);
  if (!ranDry) return;
  TALWaveResult running;
  {
    std::lock_guard guard(*FParams);
    // A queue that runs dry while playing is an underrun, or a device that
    // went away and handed every buffer back: asking it to run on (nothing
    // for one that runs) tells which, even when no more audio comes.
    if (FParams->GetIsOpen() && uint64_t(HOut) == hwo && FParams->GetList().empty() && !IsPaused(FRun.State))
      running = WaveResult(waveOutRestart(HOut));
  }
  if (running.Failed()) DeviceFailure(running.As(kALDeviceFailed));
}

void TALAudioOut::DoError(const std::string& AErrorText, MMRESULT AErrorCode) {
  DoError(TALDeviceError{AErrorText, AErrorCode, {}});
}

void TALAudioOut::DoError(const TALDeviceError& AError) {
  // Off the GUI thread a raise would reach nobody (the wave thread, or the
  // capture thread, whose submit drops it): the GUI thread closes the
  // device and reports.
  FFailure->Error(AError);
}

void TALAudioOut::DeviceFailure(const TALDeviceError& AError) { FFailure->Report(AError); }

TLPThreadError TALAudioOut::ThreadError() {
  return [this](std::exception_ptr e) { DeviceFailure(DescribeException(e, kALDeviceFailed)); };
}

void TALAudioOut::DoWarning(const std::string& AErrorText, MMRESULT AErrorCode) {
  FireDeviceWarning(*FLock, this, OnWarning, AErrorText, AErrorCode);
}

}  // namespace tavrel
