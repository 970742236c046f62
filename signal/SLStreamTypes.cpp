/*
 * Implements the signal pins and registers the buffer stream types. A source pin keeps the last
 * start operation in FStartOperation, guarded by FLPDataSection. It replays that start to each
 * newly linked sink and sends a stop to a sink before its link is removed. While a buffer is
 * delivered, the source pin contains, counts and reports any exception a sink raises. Sink pins
 * and typed pins bind extra stream IDs to submit functions, which route data to a handler's stream
 * interface. SLStreamTypesStart fills the process-wide registries: names, send functions, buffer
 * factories and converters; SLStreamTypesFinish empties the factory table.
 */
#include "signal/SLStreamTypes.h"

#include <mutex>

#include "platform/classinfo.h"
#include "signal/SLBlockBuffer.h"
#include "signal/SLComplexBuffer.h"
#include "signal/SLFormatConverters.h"
#include "signal/SLIntegerBuffer.h"
#include "signal/SLRealBuffer.h"
#include "signal/SLStreamOperations.h"

namespace tavrel {

const ClassInfo& TSLOWSourcePin::Class() {
  // Built once, on the first call, with TOWSourcePin's class info as its parent.
  static const ClassInfo ci = ClassBuilder<TSLOWSourcePin>("TSLOWSourcePin", TOWSourcePin::Class()).build();
  return ci;
}

const ClassInfo& TSLOWSinkPin::Class() {
  static const ClassInfo ci = ClassBuilder<TSLOWSinkPin>("TSLOWSinkPin", TOWStdSinkPin::Class()).build();
  return ci;
}

namespace {

// A link being made from the source's side on this thread: the source
// replays there, after the link is complete, and AddSinkEntry stays quiet.
struct ConnectAfterMark {
  // The source pin whose DoConnectAfter pushed this mark.
  TSLOWSourcePin* pin;
  // The pin being linked; AddSinkEntry matches both pin and sink, so a different link made
  // meanwhile is still replayed normally.
  TOWBasicPin* sink;
  // Set by AddSinkEntry when it met this exact link, so DoConnectAfter knows the replay is its own
  // job.
  bool linked;
  // The enclosing mark, so nested connects on one thread form a stack searched from the innermost
  // outward.
  ConnectAfterMark* outer;
};
// Top of this thread's mark stack; thread-local, so a link made on another thread at the same time
// never matches it.
thread_local ConnectAfterMark* tConnectAfter = nullptr;

// SubmitStream uses this to wrap only buffer deliveries in the failure containment.
bool IsBufferOperation(IOWNotifyOperation* Operation) {
  return Operation && OperationAs<TOWSuppliedBufferOperation>(Operation->Instance());
}

}  // namespace

TOWNotifyResult SLDispatchToEvent(TOWBasicPin* Pin, const TSLOperationEvent& Event, const TDataTypeID& DataTypeID,
                                  IOWNotifyOperation* Operation, TOWNotifyState State) {
  // With no event set, the operation is dropped and the default result returned.
  return Event ? Event(Pin, DataTypeID, Operation, State) : TOWNotifyResult{};
}

// ---- Source pin

TSLOWSourcePin::TSLOWSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                               TSLOperationEvent AOperationEvent, int AMaxConnections, TOWPinEvent AOnConnect)
    : TOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), AMaxConnections),
      FOnConnect(std::move(AOnConnect)),
      FOperationEvent(std::move(AOperationEvent)) {
  // Both submit functions are bound to this pin, so the typed pins' AddType calls add to these two
  // rather than replace them.
  AddType(IID_OWClockStream, TOWSubmit::Of<&TSLOWSourcePin::SubmitClock>(this));
  AddType(IID_SLUniversalBuffer, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(this));
}

bool TSLOWSourcePin::SupportsStreamInterface(const Guid& IID) {
  return IID == IID_ISLStream || IID == IID_IOWBasicStream || TOWSourcePin::SupportsStreamInterface(IID);
}

TOWNotifyResult TSLOWSourcePin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                             TOWNotifyState State) {
  return SLDispatchToEvent(this, FOperationEvent, DataTypeID, Operation, State);
}

// Operation must be non-null because it is dereferenced at once. A start is kept as the caller's
// own object, a stop clears it, and any other operation returns before the lock. A second start
// replaces the first.
void TSLOWSourcePin::Remember(IOWNotifyOperation* Operation) {
  TOWNotifyOperation* op = Operation->Instance();
  const bool start = OperationAs<TOWStartOperation>(op);
  // Buffers pass here too: no lock for what is not kept.
  if (!start && !OperationAs<TOWStopOperation>(op)) return;
  std::lock_guard hold(FLPDataSection);
  FStartOperation = start ? Ref<IOWNotifyOperation>(Operation) : nullptr;
}

TOWNotifyResult TSLOWSourcePin::SubmitOperation(const Ref<TOWSuppliedBufferOperation>& Operation) {
  // Notify without its own reference: this one lasts the whole delivery.
  Remember(Operation.get());
  // Remember is called even though a buffer never gets past its first check, so a derived Remember
  // can still see buffers.
  return NotifyHeld(nullptr, Operation.get());
}

TOWNotifyResult TSLOWSourcePin::Notify(IOWNotifyOperation* Operation) {
  // A null operation is neither remembered nor sent.
  if (!Operation) return {};
  // Before the send: a sink linked while it runs is not served by it, so
  // it must find the start already remembered.
  Remember(Operation);
  return TOWSourcePin::Notify(Operation);
}

TOWNotifyResult TSLOWSourcePin::SubmitBuffer(const TSLData& Buffer) {
  // The copy is made inside the try, so a failure in MakeCopy is contained just like a failure
  // during delivery.
  try {
    return SubmitOperation(MakeRef<TOWSuppliedBufferOperation>(Buffer));
  } catch (const std::exception& e) {
    ContainFailure(e.what());
  } catch (...) {
    ContainFailure("unknown exception");
  }
  return {};
}

TOWNotifyResult TSLOWSourcePin::SubmitBuffer(Ref<TSLData>&& Buffer) {
  // A null reference sends nothing and returns [].
  if (!Buffer) return {};
  // A count above 1 means another holder shares the object; for example, a caller that also keeps
  // it in a member has count 2 and goes through the copying overload.
  if (Buffer->RefCount() != 1) return SubmitBuffer(*Buffer);
  try {
    // With count 1 the operation takes over the caller's object through Adopt, and the caller's
    // reference is left empty by the move.
    return SubmitOperation(MakeRef<TOWSuppliedBufferOperation>(std::move(Buffer), TOWSuppliedBufferOperation::Adopt{}));
  } catch (const std::exception& e) {
    ContainFailure(e.what());
  } catch (...) {
    ContainFailure("unknown exception");
  }
  return {};
}

void TSLOWSourcePin::ContainFailure(const char* what) {
  // Counted before any reporting, so SubmitErrorCount includes failures whose handler itself
  // raised.
  FSubmitErrors.fetch_add(1);
  if (OnSubmitError) {
    try {
      OnSubmitError(this, what);
      // A handler that returns normally has taken the failure, and nothing is said.
      return;
    } catch (...) {
      // The reporting must not end the delivery either: said as untold.
    }
  }
  TComponent* owner = Owner();
  // Reached without a handler or when it raised; a pin with no owner is named "a pin".
  FUnreported.Say({owner ? std::string_view(owner->Name()) : "a pin", ": a buffer was not delivered: ", what});
}

void TSLOWSourcePin::Stop() {
  // Sent through Notify, so Remember forgets the start before any sink gets the stop.
  Ref<IOWNotifyOperation> op = MakeRef<TOWStopOperation>();
  Notify(op.get());
}

void TSLOWSourcePin::EndStop() {
  Ref<IOWNotifyOperation> op = MakeRef<TOWEndStopOperation>();
  Notify(op.get());
}

void TSLOWSourcePin::FileEndNoStop() {
  Ref<IOWNotifyOperation> op = MakeRef<TOWFileEndNoStopOperation>();
  Notify(op.get());
}

void TSLOWSourcePin::AddSinkEntry(TOWBasicPin* ASinkPin, TOWBasicPin* ANotifyAfterPin) {
  // The base registers the link first, so the NotifyPin below can reach the sink.
  TOWSourcePin::AddSinkEntry(ASinkPin, ANotifyAfterPin);
  for (ConnectAfterMark* m = tConnectAfter; m; m = m->outer)
    if (m->pin == this && m->sink == ASinkPin) {
      // DoConnectAfter on this thread is making this very link: it does the replay after the base
      // finishes, so nothing is sent here.
      m->linked = true;
      return;
    }
  Ref<IOWNotifyOperation> start;
  TOWPinEvent connected;
  {
    std::lock_guard hold(FLPDataSection);
    start = FStartOperation;
    connected = FOnConnect;
  }
  // Order on this path: start, then connect event, then ReplayAfterStart.
  if (start) NotifyPin(ASinkPin, start.get());
  if (connected) connected(this);
  ReplayAfterStart(ASinkPin);
}

bool TSLOWSourcePin::DoConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  // The mark lives on this stack frame, so it is popped on both the throwing and the normal exit
  // before the frame ends.
  ConnectAfterMark mark{this, OtherPin, false, tConnectAfter};
  tConnectAfter = &mark;
  bool linked;
  try {
    linked = TOWSourcePin::DoConnectAfter(OtherPin, NotifyAfterPin);
  } catch (...) {
    tConnectAfter = mark.outer;
    throw;
  }
  tConnectAfter = mark.outer;
  // Nothing is replayed when the base failed to link, or linked without passing through
  // AddSinkEntry for this sink.
  if (!linked || !mark.linked) return linked;
  Ref<IOWNotifyOperation> start;
  TOWPinEvent connected;
  {
    std::lock_guard hold(FLPDataSection);
    start = FStartOperation;
    connected = FOnConnect;
  }
  // On this path the connect event fires before the start, and ReplayAfterStart is not called.
  if (connected) connected(this);
  if (start) NotifyPin(OtherPin, start.get());
  return linked;
}

void TSLOWSourcePin::RemoveConnection(TOWBasicPin* APin, bool AKeepUnloaded) {
  // The stop goes out while the link still exists; a null or unlinked pin goes straight to the
  // base.
  if (APin && IsConnectedTo(APin)) {
    Ref<IOWNotifyOperation> stop = MakeRef<TOWStopOperation>();
    NotifyPin(APin, stop.get());
  }
  TOWSourcePin::RemoveConnection(APin, AKeepUnloaded);
}

TOWNotifyResult TSLOWSourcePin::SubmitStream(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                             IOWNotifyOperation* Operation, TOWNotifyState State) {
  // Link announcements reach no handler.
  if (State.Contains(nsNewLink)) return {};
  // Tries ISLStream, then IOWDataStream, then SubmitOtherStream, which returns [] unless
  // overridden.
  auto deliver = [&]() -> TOWNotifyResult {
    if (IOWBasicStream* s = QueryBasicStream(Handler, IID_ISLStream))
      return s->DispatchData(DataTypeID, Operation, State);
    if (IOWBasicStream* s = QueryBasicStream(Handler, IID_IOWDataStream))
      return s->DispatchData(DataTypeID, Operation, State);
    return SubmitOtherStream(Handler, DataTypeID, Operation, State);
  };
  // Exceptions from non-buffer operations propagate to the caller unchanged.
  if (!IsBufferOperation(Operation)) return deliver();
  // One failing sink must not keep the buffer from the others.
  try {
    // A contained failure returns [] for this handler only, so the remaining sinks still get the
    // buffer.
    return deliver();
  } catch (const std::exception& e) {
    ContainFailure(e.what());
  } catch (...) {
    ContainFailure("unknown exception");
  }
  return {};
}

TOWNotifyResult TSLOWSourcePin::SubmitClock(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                            IOWNotifyOperation* Operation, TOWNotifyState State) {
  // The handler's result is discarded, and a clock delivery always returns [].
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_OWClockStream)) s->DispatchData(DataTypeID, Operation, State);
  return {};
}

// ---- Sink pin

TSLOWSinkPin::TSLOWSinkPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TSLOperationEvent AOperationEvent,
                           TOWPinDispatchEvent AOnPinDispatchEvent, TOWPinEvent AOnConnect, TOWPinEvent AOnDisconnect)
    : TOWStdSinkPin(AOwner, std::move(AOwnerLock), std::move(AOnPinDispatchEvent)),
      FOperationEvent(std::move(AOperationEvent)),
      FOnConnect(std::move(AOnConnect)),
      FOnDisconnect(std::move(AOnDisconnect)) {
  SetIgnoreUpstream(true);
  // SinkSubmit is bound to this pin; typed sinks add their buffer IDs to the same function.
  AddType(IID_SLUniversalBuffer, TOWSubmit::Of<&TSLOWSinkPin::SinkSubmit>(this));
}

bool TSLOWSinkPin::SupportsStreamInterface(const Guid& IID) {
  return IID == IID_ISLStream || IID == IID_IOWBasicStream || TOWStdSinkPin::SupportsStreamInterface(IID);
}

TOWNotifyResult TSLOWSinkPin::DispatchData(const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                                           TOWNotifyState State) {
  return SLDispatchToEvent(this, FOperationEvent, DataTypeID, Operation, State);
}

TOWNotifyResult TSLOWSinkPin::MasterPump(TObject* Sender) {
  // Goes upstream through Notify, carrying Sender.
  Ref<IOWNotifyOperation> op = MakeRef<TOWMasterPumpOperation>(Sender);
  return Notify(op.get());
}

void TSLOWSinkPin::AddSinkEntry(TOWBasicPin* ASourcePin, TOWBasicPin* ANotifyAfterPin) {
  TOWStdSinkPin::AddSinkEntry(ASourcePin, ANotifyAfterPin);
  // The connect event fires only after the base has recorded the link.
  if (FOnConnect) FOnConnect(this);
}

void TSLOWSinkPin::DoDisconnect() {
  TOWStdSinkPin::DoDisconnect();
  // The disconnect event fires after the base has removed the link.
  if (FOnDisconnect) FOnDisconnect(this);
}

TOWNotifyResult TSLOWSinkPin::SinkSubmit(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                         IOWNotifyOperation* Operation, TOWNotifyState State) {
  if (State.Contains(nsNewLink)) return {};
  // A handler without ISLStream receives nothing and yields [].
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_ISLStream))
    return s->DispatchData(DataTypeID, Operation, State);
  return {};
}

// ---- Typed pins

TSLOWBinarySourcePin::TSLOWBinarySourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                           TSLOperationEvent AOperationEvent)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent)) {
  // The cast gives Of a pointer of the class that declares SubmitStream.
  AddType(IID_SLBinaryBuffer, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

TSLOWIntegerSourcePin::TSLOWIntegerSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                             TSLOperationEvent AOperationEvent)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent)) {
  AddType(IID_SLIntegerBuffer, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

TSLOWRealSourcePin::TSLOWRealSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                       TSLOperationEvent AOperationEvent, bool AUseFloat, TOWPinEvent AOnConnect)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent), 0,
                     std::move(AOnConnect)) {
  // The float value stream is added only on request and is registered before the real buffer type.
  if (AUseFloat) AddType(IID_SLFloatValue, TOWSubmit::Of<&TSLOWRealSourcePin::NotificationSingle>(this));
  AddType(IID_SLRealBuffer, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

TOWNotifyResult TSLOWRealSourcePin::NotificationSingle(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                                       IOWNotifyOperation* Operation, TOWNotifyState State) {
  if (State.Contains(nsNewLink)) return {};
  // Operation is dereferenced without a null check; anything that is not a supplied buffer yields
  // [].
  auto* op = OperationAs<TOWSuppliedBufferOperation>(Operation->Instance());
  if (!op) return {};
  const auto& buffer = BufferAs<const TSLRealBuffer>(*op->Buffer);
  // An empty buffer sends no value.
  if (buffer.GetSize() == 0) return {};
  // Only the last element is sent; for a buffer {0.1, 0.5, 0.9} that is 0.9.
  const double last = buffer.Read()[buffer.GetSize() - 1];
  // A real-value handler gets the full double; only without one does a float-value handler get
  // float(last).
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_SLRealValue)) {
    Ref<IOWNotifyOperation> value = MakeRef<TOWSuppliedRealOperation>(last);
    s->DispatchData(DataTypeID, value.get(), State);
  } else if (IOWBasicStream* f = QueryBasicStream(Handler, IID_SLFloatValue)) {
    Ref<IOWNotifyOperation> value = MakeRef<TOWSuppliedSingleOperation>(float(last));
    f->DispatchData(DataTypeID, value.get(), State);
  }
  return {};
}

TSLOWStringSourcePin::TSLOWStringSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                           TSLOperationEvent AOperationEvent)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent)) {
  AddType(IID_SLStringValue, TOWSubmit::Of<&TSLOWStringSourcePin::NotificationString>(this));
  AddType(IID_SLString, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

TOWNotifyResult TSLOWStringSourcePin::NotificationString(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                                         IOWNotifyOperation* Operation, TOWNotifyState State) {
  // Only supplied operations are forwarded, as the same object; starts and stops are not.
  if (State.Contains(nsNewLink) || !OperationAs<TOWSuppliedOperation>(Operation->Instance())) return {};
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_SLStringValue)) s->DispatchData(DataTypeID, Operation, State);
  return {};
}

TSLOWRealMatrixSourcePin::TSLOWRealMatrixSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock,
                                                   Ref<IOWLock> AInputOwnerLock, TSLOperationEvent AOperationEvent)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent)) {
  AddType(IID_SLRealMatrix, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

namespace {

template <const Guid& ID>
struct TypedSink {
  // One instantiation per ID, binding that ID to SinkSubmit on the given pin.
  static void Add(TSLOWSinkPin* pin) { pin->AddType(ID, TOWSubmit::Of<&TSLOWSinkPin::SinkSubmit>(pin)); }
};

}  // namespace

TSLOWIntegerSinkPin::TSLOWIntegerSinkPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TSLOperationEvent AOperationEvent,
                                         TOWPinDispatchEvent AOnPinDispatchEvent)
    : TSLOWSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), std::move(AOnPinDispatchEvent)) {
  TypedSink<IID_SLIntegerBuffer>::Add(this);
}

TSLOWRealSinkPin::TSLOWRealSinkPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TSLOperationEvent AOperationEvent,
                                   TOWPinDispatchEvent AOnPinDispatchEvent)
    : TSLOWSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), std::move(AOnPinDispatchEvent)) {
  TypedSink<IID_SLRealBuffer>::Add(this);
}

TSLOWComplexSinkPin::TSLOWComplexSinkPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TSLOperationEvent AOperationEvent,
                                         TOWPinDispatchEvent AOnPinDispatchEvent)
    : TSLOWSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), std::move(AOnPinDispatchEvent)) {
  TypedSink<IID_SLComplexBuffer>::Add(this);
}

// ---- Send function

TOWNotifyResult SLBufferSend(TOWPin*, IOWStream* Handler, const TDataTypeID& DataTypeID, IOWNotifyOperation* Operation,
                             TOWNotifyState State) {
  // A null operation or a link announcement sends nothing.
  if (State.Contains(nsNewLink) || !Operation) return {};
  // Only the first of the two buffer handlers found gets a new operation with the divided rate;
  // 44100 becomes 5512.5 for a real handler and 11025 for an integer one. With neither, the
  // original start falls through to ISLStream.
  if (auto* start = OperationAs<TOWStartSampleRateOperation>(Operation->Instance())) {
    // 8 and 4: the element sizes of the two buffer types.
    for (auto [id, divisor] : {std::pair{IID_SLRealBuffer, 8.0}, std::pair{IID_SLIntegerBuffer, 4.0}})
      if (IOWBasicStream* s = QueryBasicStream(Handler, id)) {
        Ref<IOWNotifyOperation> op = MakeRef<TOWStartSampleRateOperation>(start->SampleRate / divisor);
        return s->DispatchData(DataTypeID, op.get(), State);
      }
  }
  if (IOWBasicStream* s = QueryBasicStream(Handler, IID_ISLStream))
    return s->DispatchData(DataTypeID, Operation, State);
  return {};
}

// ---- Buffer factories

namespace {

std::vector<TSLOWStreamTypeEntry>& Factories() {
  // A function-local static is built on first use, so a registration made during another static
  // initialiser still finds a constructed table.
  static std::vector<TSLOWStreamTypeEntry> table;
  return table;
}

void NoUpdate(TSLGenericBuffer&, IOWNotifyOperation*) {}

template <class B>
Ref<TSLGenericBuffer> CreateOf(int32_t ASize) {
  // A negative size is clamped to zero; for example, -5 creates a buffer of size 0.
  return B::CreateSize(uint64_t(ASize < 0 ? 0 : ASize));
}

}  // namespace

void RegisterStreamType(const Guid& ID, int32_t SampleSize, TSLOWCreateBufferFunction CreateFunction,
                        TSLOWUpdateBufferFunction UpdateFunction) {
  // The lookup is linear by GUID, so each ID has at most one entry.
  for (auto& e : Factories())
    if (e.ID == ID) {
      e.CreateFunction = CreateFunction;
      e.UpdateFunction = UpdateFunction;
      return;
    }
  Factories().push_back({ID, SampleSize, CreateFunction, UpdateFunction});
}

// Returns the live table, so a reference taken earlier also sees later registrations and the
// clear.
const std::vector<TSLOWStreamTypeEntry>& StreamTypeFactories() { return Factories(); }
void ClearStreamTypeFactories() { Factories().clear(); }

void SLStreamTypesStart() {
  const std::pair<Guid, const char*> names[] = {
      {IID_SLBinaryBuffer, "SL binary buffer"},       {IID_SLRealBuffer, "SL real buffer"},
      {IID_SLIntegerBuffer, "SL integer buffer"},     {IID_SLComplexBuffer, "SL complex buffer"},
      {IID_SLUniversalBuffer, "SL Universal buffer"}, {IID_SLGenericBuffer, "SL Generic buffer"},
      {IID_SLPairedBuffers, "SL Paired Buffers"},     {IID_SLString, "SL String"},
      {IID_SLRealMatrix, "SL Real Matrix"},           {IID_SLUserControl, "User control"},
  };
  // Ten names are registered, including the universal buffer and user control.
  for (auto& [id, name] : names) RegisterStreamTypeName(id, name);
  // Only eight types get SLBufferSend; the universal buffer and user control are left out.
  for (const Guid& id : {IID_SLBinaryBuffer, IID_SLRealBuffer, IID_SLIntegerBuffer, IID_SLComplexBuffer, IID_SLString,
                         IID_SLGenericBuffer, IID_SLPairedBuffers, IID_SLRealMatrix})
    RegisterStreamTypeSendFunction(id, &SLBufferSend);
  // Generic and binary types both create block buffers with element size 1. Calling Start twice
  // replaces these entries rather than adding duplicates.
  RegisterStreamType(IID_SLGenericBuffer, 1, &CreateOf<TSLBlockBuffer>, &NoUpdate);
  RegisterStreamType(IID_SLBinaryBuffer, 1, &CreateOf<TSLBlockBuffer>, &NoUpdate);
  RegisterStreamType(IID_SLRealBuffer, 8, &CreateOf<TSLRealBuffer>, &NoUpdate);
  RegisterStreamType(IID_SLIntegerBuffer, 4, &CreateOf<TSLIntegerBuffer>, &NoUpdate);
  RegisterStreamType(IID_SLComplexBuffer, 16, &CreateOf<TSLComplexBuffer>, &NoUpdate);
  RegisterSLFormatConverters();
}

// Only the factory table is cleared here; the names and send functions registered in Start are
// left as they are.
void SLStreamTypesFinish() { ClearStreamTypeFactories(); }

}  // namespace tavrel
