/*
 * Registers the persisted properties of the threading settings and the filter base classes, and
 * implements a filter that processes supplied buffers either on the calling thread or on a worker
 * thread fed through a bounded queue. InputOperation, under the input lock, starts the worker on a
 * start-sample-rate operation and stops it on a stop, forwarding both and every other non-buffer
 * operation to the output pin; supplied buffers go to QueueOperation instead. The worker calls
 * ProcessQueuedOperation, which takes the output lock before processing. Queue size and full mode
 * are mirrored into atomics that the pusher and the worker read without the settings lock.
 */
#include "signal/SLCommonFilter.h"

#include <typeinfo>

#include "framework/OWLock.h"
#include "platform/classinfo.h"
#include "platform/filer.h"
#include "signal/SLStreamOperations.h"

namespace tavrel {

const EnumInfo& TSLQueueFullModeInfo() {
  static const EnumInfo info{"TSLQueueFullMode", {"fmBlock", "fmDropData"}};
  return info;
}

const EnumInfo& TThreadPriorityInfo() {
  static const EnumInfo info{"TThreadPriority",
                             {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}};
  return info;
}

const ClassInfo& TSLThreadingQueue::Class() {
  // Size defaults to 15 and FullMode to fmBlock.
  static const ClassInfo ci = ClassBuilder<TSLThreadingQueue>("TSLThreadingQueue", TLPPersistent::Class())
                                  .prop("Size", &TSLThreadingQueue::Size, &TSLThreadingQueue::SetSize)
                                  .defaultValue(Value(int64_t(15)))
                                  .prop("FullMode", &TSLThreadingQueue::FullMode, &TSLThreadingQueue::SetFullMode)
                                  .enumType(TSLQueueFullModeInfo())
                                  .defaultValue(Value(int64_t(fmBlock)))
                                  .build();
  return ci;
}

const ClassInfo& TSLThreading::Class() {
  static const ClassInfo ci = ClassBuilder<TSLThreading>("TSLThreading", TLPPersistent::Class())
                                  .prop("Enabled", &TSLThreading::Enabled, &TSLThreading::SetEnabled)
                                  .defaultValue(Value(false))
                                  .prop("Priority", &TSLThreading::Priority, &TSLThreading::SetPriority)
                                  .enumType(TThreadPriorityInfo())
                                  .defaultValue(Value(int64_t(ThreadPriority::Normal)))
                                  .prop("Queue", &TSLThreading::Queue, &TSLThreading::SetQueue)
                                  .build();
  return ci;
}

const ClassInfo& TSLBasicThreadedFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TSLBasicThreadedFilter>("TSLBasicThreadedFilter", TLPInputOutputLockComponent::Class())
          .prop("Threading", &TSLBasicThreadedFilter::Threading, &TSLBasicThreadedFilter::SetThreading)
          .build();
  return ci;
}

const ClassInfo& TSLBasicThreadedEnableFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TSLBasicThreadedEnableFilter>("TSLBasicThreadedEnableFilter", TSLBasicThreadedFilter::Class())
          .prop("Enabled", &TSLBasicThreadedEnableFilter::Enabled, &TSLBasicThreadedEnableFilter::SetEnabled)
          .defaultValue(Value(true))
          // Published so that a stored Boolean or state link switches the filter.
          .prop("EnablePin", &TSLBasicThreadedEnableFilter::EnablePin)
          .build();
  return ci;
}

const ClassInfo& TSLBasicCommonFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TSLBasicCommonFilter>("TSLBasicCommonFilter", TSLBasicThreadedEnableFilter::Class()).build();
  return ci;
}

// ---- Settings

void TSLThreadingQueue::SetSize(uint32_t v) {
  // The update copies the new size into FSizeNow, which PushOperation and the worker read without
  // taking the lock.
  FLock->Setter(FSize, v, TLPPropUpdateFunc([this] { FSizeNow.store(FSize, std::memory_order_relaxed); }));
}

TSLQueueFullMode TSLThreadingQueue::FullMode() const {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  return FFullMode;
}

void TSLThreadingQueue::SetFullMode(TSLQueueFullMode v) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FFullMode = v;
  // Mirrored inside the write section so a lock-free reader never sees a mode the settings do not
  // hold.
  FFullModeNow.store(v, std::memory_order_relaxed);
}

void TSLThreadingQueue::Assign(TPersistent* ASource) {
  auto* src = dynamic_cast<TSLThreadingQueue*>(ASource);
  // Any other source goes to the base class Assign.
  if (!src) return TLPPersistent::Assign(ASource);
  SetSize(src->Size());
  SetFullMode(src->FullMode());
}

TSLThreading::TSLThreading(TComponent* AOwner, const Ref<ILPLock>& ALock, TLPPropUpdateFunc APriorityNotify)
    : TLPPersistent(AOwner, ALock),
      FPriorityNotify(std::move(APriorityNotify)),
      FQueue(std::make_unique<TSLThreadingQueue>(this)) {}

ThreadPriority TSLThreading::Priority() const {
  Ref<IOWLockSection> hold = FLock->ReadLock();
  return FPriority;
}

void TSLThreading::SetPriority(ThreadPriority v) {
  Ref<IOWLockSection> hold = FLock->WriteLock();
  FPriority = v;
  // The notification runs while the write lock is still held, so PriorityChanged sees the new
  // priority.
  if (FPriorityNotify) FPriorityNotify();
}

void TSLThreading::Assign(TPersistent* ASource) {
  auto* src = dynamic_cast<TSLThreading*>(ASource);
  if (!src) return TLPPersistent::Assign(ASource);
  SetEnabled(src->Enabled());
  SetPriority(src->Priority());
  FQueue->Assign(src->Queue());
}

void TSLThreading::DefineProperties(TFiler& Filer) {
  TLPPersistent::DefineProperties(Filer);
  // Reads a stored QueueSize entry into the queue settings' Size.
  Filer.DefineProperty(
      "QueueSize", [this](TReader& r) { FQueue->SetSize(uint32_t(r.ReadInteger())); }, nullptr, false);
}

// ---- Worker

TSLFilterThread::TSLFilterThread(TComponent* AOwner, Ref<ILPLock> ALock, const TSLThreading& AThreading,
                                 TSLFilterThreadNotify AOwnerNotify)
    : TLPThread(TLPThread::GetComponentName(AOwner) + ".TSLFilterThread"),
      FLock(std::move(ALock)),
      FOwnerNotify(std::move(AOwnerNotify)),
      FThreading(AThreading) {
  // The thread starts with the priority configured at construction; later changes arrive through
  // SetPriority.
  Start(AThreading.Priority());
}

// Terminate also joins the thread, so no operation runs after destruction.
TSLFilterThread::~TSLFilterThread() { Terminate(); }

bool TSLFilterThread::PushOperation(const Ref<IOWNotifyOperation>& AValue) {
  const TSLThreadingQueue& settings = *FThreading.Queue();
  // With Size 15 a push waits while more than 15 are queued, so up to 16 can be queued; in
  // fmDropData the operation is refused instead.
  while (uint32_t(FOperationQueue.ItemsCount()) > settings.SizeNow()) {
    if (settings.FullModeNow() == fmDropData || Terminated()) return false;
    // Without the input lock, so that a stop can reach the filter meanwhile.
    Ref<IOWLockSection> free = FLock->UnlockAll();
    // Woken when the worker has brought the queue down to Size or below, or by Terminate.
    FProcessedEvent.WaitFor(INFINITE);
    if (Terminated()) {
      FProcessedEvent.Signal();  // the next waiting push goes too
      return false;
    }
  }
  // A push that never had to wait still refuses once the worker is terminating.
  if (Terminated()) return false;
  {
    // With the push, so that "worked off" never covers a queued operation.
    std::lock_guard hold(FEmptyGuard);
    FOperationQueue.Push(AValue);
    FQueueEmptyEvent.Reset();
  }
  FEvent.Signal();
  return true;
}

void TSLFilterThread::SetPriority(ThreadPriority APriority) {
  // The worker applies it itself; the signal wakes it even when no operation is queued.
  FWantedPriority.store(int(APriority));
  FEvent.Signal();
}

void TSLFilterThread::Execute() {
  AnnounceThreadName();
  while (!Terminated()) {
    // Each wake drains the whole queue before waiting again.
    FEvent.WaitFor(INFINITE);
    // Only the thread itself can change its scheduling.
    const int wanted = FWantedPriority.exchange(-1);
    if (wanted >= 0) SetCurrentThreadPriority(ThreadPriority(wanted));
    while (!Terminated()) {
      Ref<IOWNotifyOperation> op = FOperationQueue.Pop();
      if (!op) break;
      try {
        FOwnerNotify(op.get());
      } catch (...) {
        // One failed operation must not end the worker: pushers wait for it.
        // No one is told of it but standard error.
        ReportThreadError({}, std::current_exception());
      }
      op = nullptr;
      // Wakes one waiting pusher as soon as the queue has room again.
      if (uint32_t(FOperationQueue.ItemsCount()) <= FThreading.Queue()->SizeNow()) FProcessedEvent.Signal();
    }
    std::lock_guard hold(FEmptyGuard);
    // Checked under FEmptyGuard so a push cannot land between the count test and the signal.
    if (FOperationQueue.ItemsCount() == 0 || Terminated()) FQueueEmptyEvent.Signal();
  }
  FTerminatedEvent.Signal();
}

void TSLFilterThread::Terminate() {
  // Sets the flag first, then wakes the worker and any blocked pusher so both see it, joins the
  // thread, and only then releases those waiting for an empty queue.
  TLPThread::Terminate();
  FEvent.Signal();
  FProcessedEvent.Signal();
  WaitFor();
  FQueueEmptyEvent.Signal();
}

// ---- Threaded filter

TSLBasicThreadedFilter::TSLBasicThreadedFilter(TComponent* AOwner)
    : TLPInputOutputLockComponent(AOwner),
      FThreading(std::make_unique<TSLThreading>(this, FInputLock, TLPPropUpdateFunc([this] { PriorityChanged(); }))) {}

TSLBasicThreadedFilter::~TSLBasicThreadedFilter() {
  // The worker pointer is dropped inside the stop section.
  Ref<IOWLockSection> stop = FLock->StopLock();
  FFilterThread.reset();
}

void TSLBasicThreadedFilter::BeforeDestruction() {
  {
    Ref<IOWLockSection> stop = FLock->StopLock();
    // The worker is stopped before the base class runs its own teardown steps.
    StopProcessing();
  }
  TLPInputOutputLockComponent::BeforeDestruction();
}

void TSLBasicThreadedFilter::PriorityChanged() {
  // Called under the threading settings' lock, the input lock.
  if (FFilterThread) FFilterThread->SetPriority(FThreading->Priority());
}

std::shared_ptr<TSLFilterThread> TSLBasicThreadedFilter::FilterThread() {
  // A copy taken under the read lock, so the caller keeps the worker alive even if a stop drops
  // the filter's pointer.
  Ref<IOWLockSection> hold = FInputLock->ReadLock();
  return FFilterThread;
}

void TSLBasicThreadedFilter::ProcessQueuedOperation(IOWNotifyOperation* AOperation) {
  TOWWriteHold hold(*FOutputLock);
  // When the output lock cannot be held the operation is dropped unprocessed.
  if (!hold) return;
  ProcessBufferOperation(AOperation);
}

namespace {

// A new buffer object sharing the data of the operation's buffer.
Ref<TSLGenericBuffer> ShareSuppliedBuffer(IOWNotifyOperation* AOperation) {
  auto* op = OperationAs<TOWSuppliedBufferOperation>(AOperation);
  // Raised for anything but a supplied-buffer operation.
  if (!op) throw std::bad_cast();
  Ref<TSLData> copy = op->Buffer->MakeCopy();
  return Ref<TSLGenericBuffer>(&BufferAs<TSLGenericBuffer>(*copy));
}

}  // namespace

TOWNotifyResult TSLBasicThreadedFilter::ProcessBufferOperation(IOWNotifyOperation* AOperation) {
  return ProcessBuffer(ShareSuppliedBuffer(AOperation));
}

bool TSLBasicThreadedFilter::PushToWorker(IOWNotifyOperation* AOperation) {
  // A local reference: a stop may drop the filter's while this push waits.
  std::shared_ptr<TSLFilterThread> worker = FFilterThread;
  if (!worker) return false;
  // Reported as handed over even when the worker refuses it in drop mode or while terminating.
  worker->PushOperation(Ref<IOWNotifyOperation>(AOperation));
  return true;
}

TOWNotifyResult TSLBasicThreadedFilter::QueueOperation(IOWNotifyOperation* AOperation, TOWNotifyState) {
  // A disabled filter neither processes nor forwards a supplied buffer.
  if (!IsEnabled()) return {};
  if (PushToWorker(AOperation)) return {};
  return ProcessBufferOperation(AOperation);
}

void TSLBasicThreadedFilter::StopProcessing() {
  std::shared_ptr<TSLFilterThread> worker;
  {
    Ref<IOWLockSection> stop = FLock->StopLock();
    // Moved out and cleared inside the stop section so no new push can find this worker.
    worker = std::move(FFilterThread);
    FFilterThread.reset();
    FRunning.store(false);
  }
  // Outside the stop section: the worker may need the output lock to finish.
  if (worker) worker->Terminate();
}

void TSLBasicThreadedFilter::StartProcessing() {
  FRunning.store(true);
  // Without threading enabled no worker exists and every buffer is processed on the calling
  // thread.
  if (FThreading->Enabled() && !FFilterThread)
    FFilterThread = std::make_shared<TSLFilterThread>(this, FInputLock, *FThreading,
                                                      [this](IOWNotifyOperation* op) { ProcessQueuedOperation(op); });
}

TOWNotifyResult TSLBasicThreadedFilter::InputOperation(TOWBasicPin*, const TDataTypeID&, IOWNotifyOperation* Operation,
                                                       TOWNotifyState State) {
  TOWWriteHold hold(*FInputLock);
  // When the input lock cannot be held the operation is ignored and nothing is forwarded.
  if (!hold) return {};
  TOWNotifyOperation* op = Operation->Instance();
  if (OperationAs<TOWStartSampleRateOperation>(op)) {
    StartProcessing();
  } else if (OperationAs<TOWStopOperation>(op)) {
    StopProcessing();
  } else if (OperationAs<TOWSuppliedBufferOperation>(op)) {
    return QueueOperation(Operation, State);
  }
  return ForwardOperation(Operation);
}

TOWNotifyResult TSLBasicThreadedFilter::ForwardOperation(IOWNotifyOperation* AOperation) {
  // Nothing is forwarded from a component that is being destroyed.
  if (ComponentState() & csDestroying) return {};
  TOWPin* out = GetOutputPin();
  return out ? out->Notify(AOperation) : TOWNotifyResult{};
}

// ---- Enable filter

TSLBasicThreadedEnableFilter::TSLBasicThreadedEnableFilter(TComponent* AOwner)
    : TSLBasicThreadedFilter(AOwner),
      FEnablePin(std::make_unique<TOWBoolSinkPin>(
          this, FLock, TOWBoolChangeEvent([this](TOWPin*, bool v, bool) { SetEnabled(v); }))) {}

TSLBasicThreadedEnableFilter::~TSLBasicThreadedEnableFilter() = default;

void TSLBasicThreadedEnableFilter::DoSetEnabled(bool v) {
  // The update mirrors the flag into FEnabledNow and then calls EnabledChanged.
  FLock->Setter(FEnabled, v, TLPPropUpdateFunc([this] {
                  FEnabledNow.store(FEnabled);
                  EnabledChanged();
                }));
}

// ---- Common filter

TOWNotifyResult TSLBasicCommonFilter::QueueOperation(IOWNotifyOperation* AOperation, TOWNotifyState State) {
  // Unlike the base class, enablement is not checked here; a buffer the worker does not take is
  // processed inline under the output lock.
  if (PushToWorker(AOperation)) return {};
  TOWWriteHold hold(*FOutputLock);
  if (!hold) return {};
  // Asked of the buffer's last receiver only.
  return ProcessDeliveredBuffer(AOperation, State.Contains(nsLastIteration) && NeedsUniqueOutput());
}

TOWNotifyResult TSLBasicCommonFilter::ProcessDeliveredBuffer(IOWNotifyOperation* AOperation, bool AUniqueOutput) {
  // Two buffer objects over the same data: one read as input, one written as output.
  Ref<TSLGenericBuffer> in = ShareSuppliedBuffer(AOperation);
  Ref<TSLGenericBuffer> out = ShareSuppliedBuffer(AOperation);
  // A private copy, not a mere give-up of the ownership: an output that
  // only stopped owning the data would still write into it in place once
  // one other owner was left, under the input that ProcessBufferPair reads.
  if (AUniqueOutput) out->Unique(true);
  return ProcessBufferPair(in, out);
}

TOWNotifyResult TSLBasicCommonFilter::ProcessBuffer(const Ref<TSLGenericBuffer>& ABuffer) {
  // The copy serves as the output buffer over the same data as the input.
  Ref<TSLData> outCopy = ABuffer->MakeCopy();
  // A copy is of its original's class, so a generic buffer like it.
  TSLData& copy = *outCopy;
  const TSLGenericBuffer& original = *ABuffer;
  auto& out =
      typeid(copy) == typeid(original) ? static_cast<TSLGenericBuffer&>(copy) : BufferAs<TSLGenericBuffer>(copy);
  return ProcessBufferPair(ABuffer, Ref<TSLGenericBuffer>(&out));
}

}  // namespace tavrel
