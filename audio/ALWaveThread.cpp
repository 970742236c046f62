#include "audio/ALWaveThread.h"

#include <algorithm>
#include <mutex>

#include "platform/trace.h"

namespace tavrel {
namespace {

// The line of a record that carries a header: written before the thread can
// take it, so that it stands before the lines of what the thread does next.
void TraceRecord(uint32_t uMsg, const WAVEHDR* AWaveHdr) {
  const bool captured = uMsg == WIM_DATA;
  TraceLine(TraceModule::Audio, "record queued")
      .Header(AWaveHdr)
      .Bytes(captured ? AWaveHdr->dwBytesRecorded : AWaveHdr->dwBufferLength)
      .Field("msg", captured           ? "WIM_DATA"
                    : uMsg == WOM_DONE ? "WOM_DONE"
                                       : "other");
}

}  // namespace

TALWaveThread::TALWaveThread(const TComponent* AOwner, TALWaveProcessMessage AOnProcess, TLPThreadError AOnError,
                             size_t ARecords)
    : TLPThread(GetComponentName(AOwner) + ".TALWaveThread"),
      FOnProcess(std::move(AOnProcess)),
      FOnError(std::move(AOnError)) {
  FRecords.Reserve(ARecords);
  Start(ThreadPriority::Highest);
}

void TALWaveThread::Reserve(size_t ARecords) {
  std::lock_guard guard(FSection);
  // Doubling: a queue that deepens a buffer at a time grows seldom.
  if (ARecords > FRecords.capacity()) FRecords.Reserve(std::max(ARecords, 2 * FRecords.capacity()));
}

TALWaveThread::~TALWaveThread() {
  Terminate();
  ClearRecords();
}

void TALWaveThread::PushRecord(uint32_t uMsg, uint64_t hwo, WAVEHDR* AWaveHdr) {
  try {
    std::lock_guard guard(FSection);
    // Checked under the section: Terminate sets the flag before the thread's
    // last look at the queue, so nothing slips in after it.
    if (Terminated()) return;
    if (AWaveHdr && TraceOn(TraceModule::Audio)) TraceRecord(uMsg, AWaveHdr);
    FRecords.push_back({uMsg, hwo, AWaveHdr});
    // A full count would strand this record behind the others: its wake-up
    // is kept and given once the thread has taken one.
    if (!FSemaphore.Increment(1)) ++FHeldWakeUps;
  } catch (...) {
    // A record that could not be queued is a buffer that never comes back.
    ReportThreadError(FOnError, std::current_exception());
  }
}

void TALWaveThread::ClearRecords() {
  std::lock_guard guard(FSection);
  FRecords.clear();
  FHeldWakeUps = 0;  // their records are gone
}

void TALWaveThread::Terminate() {
  bool first = false;
  {
    std::lock_guard guard(FSection);
    first = !Terminated();
    TLPThread::Terminate();
  }
  if (first) FSemaphore.Increment(1);
  WaitFor();
}

void TALWaveThread::Execute() {
  FThreadId.store(std::this_thread::get_id());
  AnnounceThreadName();
  while (!Terminated()) {
    FSemaphore.Decrement(INFINITE);
    if (Terminated()) break;
    Record record{};
    bool taken = false;
    {
      std::lock_guard guard(FSection);
      if (!FRecords.empty()) {
        record = FRecords.front();
        FRecords.pop_front();
        taken = true;
      }
      // The wake-up just taken left room for one that was held.
      if (FHeldWakeUps > 0 && FSemaphore.Increment(1)) --FHeldWakeUps;
      if (Terminated()) break;
    }
    if (taken) Process(record);
  }
  ClearRecords();
}

void TALWaveThread::Process(const Record& ARecord) {
  try {
    if (FOnProcess) FOnProcess(ARecord.uMsg, ARecord.hwo, ARecord.WaveHdr);
  } catch (...) {
    ReportThreadError(FOnError, std::current_exception());
  }
}

bool TALAudioParams::Step(TALStreamEvent AEvent) {
  TALStreamState state = FState.load();
  if (!tavrel::Step(state, AEvent)) return false;
  FState.store(state);
  return true;
}

void TALAudioParams::Surely(TALStreamEvent AEvent, const TALStreamName& AName) {
  TALStreamState state = FState.load();
  tavrel::Surely(state, AEvent, AName, FRefused);
  FState.store(state);
}

void TALAudioParams::SetIsOpen(bool AValue) {
  std::lock_guard guard(*this);
  // A refusal changes nothing, as said: open stays open, closing goes on.
  if (AValue) {
    if (!Step(TALStreamEvent::Open)) return;
  } else if (Step(TALStreamEvent::Close)) {
    Surely(TALStreamEvent::Closed, {"a stream with no handle", {}});  // closing since the step above, under the lock
  }
}

}  // namespace tavrel
