/*
 * Implements the pin base classes: a process-wide registry of listeners that tools use to hear pin
 * events, the naming, locking and data-type bookkeeping of TOWBasicPin and TOWPin, the recursion
 * guard of the data-type walk, link negotiation, and the lists a source pin keeps of its links and
 * of the sinks it depends on. A pin enters the pin registry and is announced in its constructor,
 * and Leave reports and unregisters it once, whichever destructor runs it first. Every broadcast
 * holds one recursive mutex for its whole loop, so a listener may broadcast again on the same
 * thread. NegotiateDataType tries a direct type first, then a source pin's own converters, then
 * registered converter classes.
 */
#include "framework/OWPins.h"
#include "framework/OWStateDispatcher.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "framework/OWConverter.h"
#include "framework/OWPinHolds.h"
#include "framework/OWPinList.h"
#include "framework/OWPinNames.h"
#include "platform/classinfo.h"
#include "platform/exceptions.h"
#include "platform/say.h"

namespace tavrel {

// ---------------------------------------------------------------------------
// Pin-event listeners

namespace {

// Recursive: a listener may change links, and hear of that change itself.
struct PinListeners {
  std::recursive_mutex guard;
  // Registration order is broadcast order; backward broadcasts walk it from the end.
  std::vector<Ref<IOWPinListener>> list;
};

// A function-local static, built on first use, so the registry exists before the first pin or
// listener needs it.
PinListeners& Listeners() {
  static PinListeners listeners;
  return listeners;
}

template <class F>
void Broadcast(F call, bool backward = false) {
  PinListeners& l = Listeners();
  std::lock_guard hold(l.guard);
  // The count is read once before the loop, so a listener added during a broadcast is not called
  // by that broadcast; backward maps k to n-1-k.
  for (size_t n = l.list.size(), k = 0; k < n; ++k) {
    try {
      call(*l.list[backward ? n - 1 - k : k]);
    } catch (...) {
      // A tool's listener must not break the pin operation that reports to it.
      Say({"a pin listener failed: ", ExceptionText(std::current_exception())});
    }
  }
}

}  // namespace

void BroadcastPinEvent(const std::function<void(IOWPinListener&)>& call, bool Backward) { Broadcast(call, Backward); }

void AddPinListener(const Ref<IOWPinListener>& listener) {
  std::lock_guard hold(Listeners().guard);
  Listeners().list.push_back(listener);
}

// Only the first matching entry goes, so a listener added twice must be removed twice; an unknown
// listener is ignored.
void RemovePinListener(const Ref<IOWPinListener>& listener) {
  std::lock_guard hold(Listeners().guard);
  auto& l = Listeners().list;
  auto it = std::find(l.begin(), l.end(), listener);
  if (it != l.end()) l.erase(it);
}

// ---------------------------------------------------------------------------
// TOWBasicPin

const ClassInfo& TOWPinObject::Class() {
  static const ClassInfo ci = ClassBuilder<TOWPinObject>("TOWPinObject", TOWObject::Class()).build();
  return ci;
}
const ClassInfo& TOWBasicPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWBasicPin>("TOWBasicPin", TOWPinObject::Class()).build();
  return ci;
}
const ClassInfo& TOWPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWPin>("TOWPin", TOWBasicPin::Class()).build();
  return ci;
}
const ClassInfo& TOWStreamPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWStreamPin>("TOWStreamPin", TOWPin::Class()).build();
  return ci;
}
const ClassInfo& TOWSourcePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWSourcePin>("TOWSourcePin", TOWStreamPin::Class()).build();
  return ci;
}
const ClassInfo& TOWBasicSinkPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWBasicSinkPin>("TOWBasicSinkPin", TOWStreamPin::Class()).build();
  return ci;
}
const ClassInfo& TOWSinkPin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWSinkPin>("TOWSinkPin", TOWBasicSinkPin::Class()).build();
  return ci;
}

// The pin is in the registry before listeners hear PinCreated, so a listener can already look it
// up.
TOWBasicPin::TOWBasicPin(TComponent* AOwner, TObject* ACustomData)
    : FOwner(AOwner), FCustomData(ACustomData), FDestroyLock(MakeRef<TOWDestroyLock>(this)) {
  EnterPinRegistry(this);
  Broadcast([&](IOWPinListener& l) { l.PinCreated(this); });
}

// When a derived destructor already ran Leave, this call returns at once; the editor's pointer is
// cleared after the pin has left.
TOWBasicPin::~TOWBasicPin() {
  // A placeholder, or a pin whose own classes did not leave already.
  Leave(false);
  if (CurrentEditorPtr) *CurrentEditorPtr = nullptr;
}

void TOWBasicPin::Leave(bool ARootDestroying) {
  // std::exchange sets FLeft and answers the old value, so only the first call goes on.
  if (std::exchange(FLeft, true)) return;
  // The pin leaves the pin lists before listeners hear of it; the registry is left last.
  ForgetPinInPinLists(this);
  // Tools hear of it while the pin can still be found by name.
  Broadcast([&](IOWPinListener& l) { l.PinDestroying(this, ARootDestroying); }, true);
  // A converter's pins have no name another pin could keep; they may go on
  // a delivering thread, where no other pin is asked.
  LeavePinRegistry(this, !IsConverterPin());
}

void TOWBasicPin::RememberNames() {
  GetFullName(false);
  GetFullIdentName(false);
}

// FLastPath is indexed by the flag: false the display path, true the identifier path; the string
// is copied out under FPathGuard.
std::string TOWBasicPin::LastPath(bool IdentMode) {
  std::lock_guard hold(FPathGuard);
  return FLastPath[IdentMode];
}

void TOWBasicPin::RememberPath(bool IdentMode, const std::string& APath) {
  std::lock_guard hold(FPathGuard);
  FLastPath[IdentMode] = APath;
}

void TOWBasicPin::BroadcastLinked(TOWPinObject* AOther) {
  Broadcast([&](IOWPinListener& l) { l.PinLinked(this, AOther); });
}
void TOWBasicPin::BroadcastUnlinked(TOWPinObject* AOther) {
  Broadcast([&](IOWPinListener& l) { l.PinUnlinked(this, AOther); }, true);
}
void TOWBasicPin::BroadcastChanged() {
  Broadcast([&](IOWPinListener& l) { l.PinChanged(this); }, true);
}

// The override name wins; otherwise the first segment goes, e.g. "Comp.OutputPin" gives
// "OutputPin" and "Comp.Inputs.Left" gives "Inputs.Left"; a name without "." is kept whole.
std::string TOWBasicPin::BuildName() {
  if (!FOverrideName.empty()) return FOverrideName;
  // The display name without root, less its owner segment.
  std::string name = GetFullName(false);
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

void TOWBasicPin::SetOverrideName(const std::string& name) {
  auto w = WriteLock();
  FOverrideName = name;
  ForgetNames();
}

void TOWBasicPin::UpdateNames() {
  auto w = WriteLock();
  // The exchange consumes a pending change even when it returns early; names are rebuilt when a
  // change was pending or the held names are not valid.
  if (!FNamesChanged.exchange(false, std::memory_order_acq_rel) && NamesValid()) return;
  FName = BuildName();
  FShortName = FName;
  if (FOwnerPinList) {
    // A list pin is short-named by its entry: Inputs.Left is Left.
    std::string list = FOwnerPinList->GetName();
    // With list "Inputs" and name "Inputs.Left", the list name and its "." (7 characters) are
    // erased, leaving "Left".
    if (!list.empty() && FShortName.compare(0, list.size(), list) == 0) FShortName.erase(0, list.size() + 1);
  } else if (size_t dot = FShortName.rfind('.'); dot != std::string::npos) {
    // Without a pin list only the last segment stays: "Comp.Sub.OutputPin" gives "OutputPin".
    FShortName.erase(0, dot + 1);
  }
  // Only the first "Pin" is looked at, and it is stripped only when it ends the name: "OutputPin"
  // becomes "Output", then "Out" below.
  size_t pin = FShortName.find("Pin");
  if (pin != std::string::npos && pin + 3 == FShortName.size()) FShortName.erase(pin);
  if (FShortName == "Output")
    FShortName = "Out";
  else if (FShortName == "Input")
    FShortName = "In";
}

// A pin in a pin list never answers valid, so its names are rebuilt on each read.
bool TOWBasicPin::NamesValid() {
  auto r = ReadLock();
  // A display path through a collection item holds "[".
  return !FOwnerPinList && !FName.empty() && !FShortName.empty() && FName.find('[') == std::string::npos;
}

std::string TOWBasicPin::Name() {
  UpdateNames();
  auto r = ReadLock();
  return FName;
}

std::string TOWBasicPin::ShortName() {
  UpdateNames();
  auto r = ReadLock();
  return FShortName;
}

bool TOWBasicPin::IsOwnerLoading() { return FOwner && FOwner->IsLoadingInChain(); }

// A pin without owner is no converter pin.
bool TOWBasicPin::IsConverterPin() const { return dynamic_cast<TOWFormatConverter*>(FOwner) != nullptr; }

bool TOWBasicPin::CanConnectTo(TOWBasicPin* OtherPin, bool UseConverters) {
  return InternalCanConnectTo(OtherPin, UseConverters);
}

// The base class refuses every link; pin classes override this test.
bool TOWBasicPin::InternalCanConnectTo(TOWBasicPin*, bool) { return false; }

// A named after-pin makes the base refuse; otherwise the plain link test decides.
bool TOWBasicPin::CanConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin, bool UseConverters) {
  // After-pins outside a source's own links belong to state links.
  return NotifyAfterPin ? false : CanConnectTo(OtherPin, UseConverters);
}

// The base implements only the generic stream interface.
bool TOWBasicPin::SupportsStreamInterface(const Guid& IID) { return IID == IID_IOWStream; }

HRESULT TOWBasicPin::QueryStreamInterface(const Guid& IID) {
  return SupportsStreamInterface(IID) ? S_OK : E_NOINTERFACE;
}

bool DesignMismatch(TOWBasicPin* a, TOWBasicPin* b) {
  // A converter's pins link across the design/run boundary; other pairs differ only when exactly
  // one side is designing.
  if (a->IsConverterPin() || b->IsConverterPin()) return false;
  return a->IsDesignTime(false) != b->IsDesignTime(false);
}

// ---------------------------------------------------------------------------
// TOWPin

TOWPin::TOWPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TObject* ACustomData)
    : TOWBasicPin(AOwner, ACustomData), FOwnerLock(std::move(AOwnerLock)) {
  // The root name cache, filled without building names: the owner is
  // usually still being made.
  if (FOwner && FOwner->Owner())
    if (TComponent* root = ComponentRoot(FOwner)) FLastRootName = root->Name();
}

// The state link is left and the dispatcher forgets the pin before Leave, and the root-destroying
// flag is computed while the root can still be found.
TOWPin::~TOWPin() {
  LeaveStateLink();
  // Members of a link this pin left may still be served after it.
  TOWStateDispatcher::ForgetPin(this);
  Leave(IsDesignTime(false) && IsDestroying());
}

// Setting the same owner does nothing and broadcasts nothing; otherwise listeners hear the pin go
// and come back, bracketing the change.
void TOWPin::SetOwnerComponent(TComponent* AComponent) {
  WriteHold w(this);
  if (AComponent == FOwner) return;
  Broadcast([&](IOWPinListener& l) { l.PinDestroying(this, false); }, true);
  FOwner = AComponent;
  // Only a non-null owner clears the root and load name a form read gave; setting null keeps them.
  if (FOwner) {
    FRoot = nullptr;
    FLoadName.clear();
  }
  ForgetNames();
  Broadcast([&](IOWPinListener& l) { l.PinCreated(this); });
}

// ForgetNames makes the next read build the names from the new load name.
void TOWPin::SetRootAndName(TComponent* ARoot, const std::string& AName) {
  FRoot = ARoot;
  FLoadName = AName;
  ForgetNames();
}

TComponent* TOWPin::GetRoot() { return FRoot ? FRoot : TOWBasicPin::GetRoot(); }

// FLastRootName is refreshed from FRoot, or from the owner's root while the owner still has an
// owner; otherwise the last seen name stands.
std::string TOWPin::GetRootName() {
  if (FRoot) return FLastRootName = FRoot->Name();
  if (!FOwner) return TOWBasicPin::GetRootName();
  if (FOwner->Owner())
    if (TComponent* root = GetRoot()) FLastRootName = root->Name();
  // A pin of a root that never had an owner has seen no other root.
  return FLastRootName.empty() ? TOWBasicPin::GetRootName() : FLastRootName;
}

std::string TOWPin::LostRootName() {
  // Empty when a root was given, there is no owner, the owner still has an owner, or the
  // remembered name is the owner's own (the owner was itself the root).
  if (FRoot || !FOwner || FOwner->Owner() || FLastRootName == FOwner->Name()) return {};
  return FLastRootName;
}

bool TOWPin::IsDesignTime(bool AEvenWhileLoading) {
  ReadHold r(this);
  // While a form's links are read the pin counts as running unless the caller asks otherwise.
  if (IsReadingFormLinks() && !AEvenWhileLoading) return false;
  return FOwner && FOwner->HasState(csDesigning);
}

bool TOWPin::IsDestroying() {
  WriteHold w(this);
  TComponent* root = GetRoot();
  return root && root->HasState(csDestroying);
}

// Each call makes a new section object on the heap; ReadHold and WriteHold are the stack forms.
Ref<IOWLockSection> TOWPin::ReadLock() { return MakeRef<TOWSimpleReadLockSection>(FIntLock, FOwnerLock); }
Ref<IOWLockSection> TOWPin::WriteLock() { return MakeRef<TOWSimpleWriteLockSection>(FIntLock, FOwnerLock); }

int32_t TOWPin::InSending() {
  ReadHold r(this);
  return FInSending;
}

void TOWPin::AddType(const Guid& ID, TOWSubmit SubmitFunction) {
  WriteHold w(this);
  StreamType.AddType(ID, SubmitFunction);
}

std::string TOWPin::GetConnectionName(TOWBasicPin* OtherPin) {
  Guid id = GetConnectionID(OtherPin);
  return id.isNil() ? std::string() : DataTypeIDToText(id);
}

TOWSubmit TOWPin::GetTypeSubmitFunction(const Guid& ID) {
  // A NIL or unlisted type answers an empty submit; a listed type without its own function falls
  // back to DefaultNotifyDispatcher bound to this pin.
  if (ID.isNil()) return {};
  ReadHold r(this);
  int i = StreamType.IndexOf(ID);
  if (i < 0) return {};
  TOWSubmit f = StreamType.GetSubmitFunc(i);
  return f ? f : TOWSubmit::Of<&TOWPin::DefaultNotifyDispatcher>(this);
}

TOWNotifyResult TOWPin::DefaultNotifyDispatcher(IOWStream* Handler, const TDataTypeID& DataTypeID,
                                                IOWNotifyOperation* Operation, TOWNotifyState State) {
  // The registry is written only during start-up: no pin hold per delivery.
  TOWGlobalSubmit send = nullptr;
  // A linear search; the first registry entry with the ID wins, and no match yields a default
  // result, so the delivery is dropped.
  for (auto& e : StreamTypeRegistry())
    if (e.ID == DataTypeID) {
      send = e.SendFunction;
      break;
    }
  return send ? send(this, Handler, DataTypeID, Operation, State) : TOWNotifyResult{};
}

bool TOWPin::SupportsStreamInterface(const Guid& IID) {
  // A pin implements the stream interfaces of the data types it lists.
  if (IID == IID_IOWStream) return true;
  ReadHold r(this);
  return StreamType.IndexOf(IID) >= 0;
}

bool TOWPin::ListsType(const Guid& ID) {
  ReadHold r(this);
  return StreamType.IndexOf(ID) >= 0;
}

void TOWPin::OrderByPreference(TOWPinTypeRestricted& AList) {
  // Ordered makes a second call on the same list do nothing.
  if (AList.Ordered) return;
  ReadHold r(this);
  int front = 0;
  // Own types are pulled to the front in the pin's order: own [A,B], list [C,B,A] gives [A,B,C];
  // candidates the pin does not list follow.
  for (auto& own : StreamType.Types)
    for (int i = front; i < AList.Count(); ++i)
      if (AList.GetID(i) == own.ID) {
        AList.SwapPosition(i, front++);
        break;
      }
  AList.Ordered = true;
}

void TOWPin::KeepListedTypes(TOWPinTypeRestricted& AList) {
  // Walking from the end keeps indices not yet visited valid after an erase.
  for (int i = AList.Count() - 1; i >= 0; --i)
    if (!ListsType(AList.GetID(i))) AList.Types.erase(AList.Types.begin() + i);
}

void TOWPin::KeepAcceptedTypes(TOWPinTypeRestricted& AList) {
  for (int i = AList.Count() - 1; i >= 0; --i)
    if (QueryStreamInterface(AList.GetID(i)) != S_OK) AList.Types.erase(AList.Types.begin() + i);
}

void TOWPin::CollectStreamTypes(TOWPinTypeRestricted& AList, TOWBasicPin*) {
  ReadHold r(this);
  for (auto& t : StreamType.Types) AList.AddType(t.ID, t.SubmitFunction);
}

void TOWPin::CollectUpstreamStreamTypes(TOWPinTypeRestricted& AList, TOWBasicPin* ARequester) {
  // The qualified call skips any override, so only the pin's own types are added.
  TOWPin::CollectStreamTypes(AList, ARequester);
}

// ---------------------------------------------------------------------------
// The data-type walk

TOWTypeWalk::Step::Step(TOWTypeWalk& AWalk, const TOWBasicPin* APin, TStep AStep)
    : FWalk(AWalk), FPin(APin), FStep(AStep), FOuter(AWalk.FInside), FEntered(true) {
  // The chain of running steps is searched; a match leaves FInside unchanged and the step reports
  // not entered.
  for (const Step* s = FOuter; s; s = s->FOuter)
    if (s->FPin == APin && s->FStep == AStep) FEntered = false;
  if (FEntered) FWalk.FInside = this;
}

TOWTypeWalk::Step::~Step() {
  // Only an entered step pops itself; steps must end in reverse order of creation, as stack frames
  // do.
  if (FEntered) FWalk.FInside = FOuter;
}

// ---------------------------------------------------------------------------
// Negotiation

TOWNegotiation::TOWNegotiation() = default;
TOWNegotiation::~TOWNegotiation() = default;
TOWNegotiation::TOWNegotiation(const TOWNegotiation&) = default;
TOWNegotiation& TOWNegotiation::operator=(const TOWNegotiation&) = default;

TOWNegotiation NegotiateDataType(TOWBasicPin* Source, TOWBasicSinkPin* Sink, bool UseConverters,
                                 bool UseRegisteredConverters) {
  TOWNegotiation n;
  if (!Source || !Sink) return n;
  // The source's read lock is held for the whole negotiation, including the nested calls for
  // converters.
  auto hold = Source->ReadLock();
  TOWPinTypeRestricted candidates;
  Source->CollectStreamTypes(candidates, Source);
  // Candidates are tried last first; the first the sink accepts wins with no converter.
  for (int i = candidates.Count() - 1; i >= 0; --i)
    if (Sink->QueryStreamInterface(candidates.GetID(i)) == S_OK) {
      n.ID = candidates.GetID(i);
      return n;
    }
  if (!UseConverters) return n;
  // Only a source pin offers converters of its own; they are tried newest first.
  if (auto* src = dynamic_cast<TOWSourcePin*>(Source)) {
    const auto& convs = src->FormatConvertersForNegotiation();
    for (size_t k = convs.size(); k-- > 0;) {
      TOWFormatConverter* c = convs[k]->Instance();
      // The nested calls pass false twice, so a converter is never chained behind another.
      Guid t = NegotiateDataType(c->OutputPin(), Sink, false, false).ID;
      if (!t.isNil() && Sink->QueryStreamInterface(t) == S_OK) {
        n.ID = NegotiateDataType(Source, c->InputPin(), false, false).ID;
        n.Converter = convs[k];
        return n;
      }
    }
  }
  if (!UseRegisteredConverters) return n;
  const auto& reg = TypeConverterRegistry();
  // Registered converters are tried newest first, each against every candidate last first; the
  // converter class is recorded for the caller to make.
  for (size_t k = reg.size(); k-- > 0;)
    for (int i = candidates.Count() - 1; i >= 0; --i)
      if (candidates.GetID(i) == reg[k].InputID && Sink->QueryStreamInterface(reg[k].OutputID) == S_OK) {
        n.ID = reg[k].InputID;
        n.ConverterClass = reg[k].ConverterClass;
        return n;
      }
  // Nothing fits: ID stays NIL and no converter is set.
  return n;
}

// ---------------------------------------------------------------------------
// Lists

TOWPinEntry* TOWPinEntryList::Add() {
  FList.push_back(std::make_unique<TOWPinEntry>());
  // Counted follows every change of size, so SharedCount tracks the list.
  Counted();
  return FList.back().get();
}

// Answers the removed entry's former index, or -1 when it is not listed.
int TOWPinEntryList::Remove(TOWPinEntry* Item) {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == Item) {
      FList.erase(FList.begin() + long(i));
      Counted();
      return int(i);
    }
  return -1;
}

TOWPinEntry* TOWPinEntryList::GetItemByPin(TOWBasicPin* APin) const {
  for (auto& e : FList)
    if (e->RealPin == APin) return e.get();
  return nullptr;
}

// The size does not change, so no recount; To is an index into the list after the removal.
void TOWPinEntryList::Move(int From, int To) {
  auto item = std::move(FList[size_t(From)]);
  FList.erase(FList.begin() + From);
  FList.insert(FList.begin() + To, std::move(item));
}

int TOWSinkPinList::Count() {
  auto r = FOwner->ReadLock();
  return int(FList.size());
}

TOWBasicSinkPin* TOWSinkPinList::Items(int Index) {
  auto r = FOwner->ReadLock();
  return FList.at(size_t(Index));
}

// A copy, taken under the owner's read lock.
std::vector<TOWBasicSinkPin*> TOWSinkPinList::Pins() {
  auto r = FOwner->ReadLock();
  return FList;
}

bool TOWSinkPinList::Contains(TOWBasicPin* APin) {
  auto r = FOwner->ReadLock();
  return std::find(FList.begin(), FList.end(), APin) != FList.end();
}

// Null is ignored; a pin already listed is added again.
void TOWSinkPinList::Add(TOWBasicSinkPin* APin) {
  if (!APin) return;
  auto w = FOwner->WriteLock();
  FList.push_back(APin);
}

void TOWSinkPinList::Remove(TOWBasicSinkPin* APin) {
  auto w = FOwner->WriteLock();
  auto it = std::find(FList.begin(), FList.end(), APin);
  if (it != FList.end()) FList.erase(it);
}

TOWDependantSinkPinList::~TOWDependantSinkPinList() {
  // The owner is unregistered from every sink still listed.
  for (auto* p : FList) (p->*FRemove)(FOwner);
}

void TOWDependantSinkPinList::Add(TOWBasicSinkPin* APin) {
  if (!APin) return;
  // The sink is listed first, then registers the owner through the bound member function.
  auto w = FOwner->WriteLock();
  TOWSinkPinList::Add(APin);
  (APin->*FAdd)(FOwner);
}

void TOWDependantSinkPinList::Remove(TOWBasicSinkPin* APin) {
  if (!APin) return;
  auto w = FOwner->WriteLock();
  // An unlisted pin is neither removed nor told to drop the owner.
  if (!Contains(APin)) return;
  TOWSinkPinList::Remove(APin);
  (APin->*FRemove)(FOwner);
}

// Binds the function-dependency registration methods of the sink.
TOWFunctionSinkPinList::TOWFunctionSinkPinList(TOWSourcePin* AOwner)
    : TOWDependantSinkPinList(AOwner, &TOWBasicSinkPin::AddFunctionDependant,
                              &TOWBasicSinkPin::RemoveFunctionDependant) {}

// Binds the data-type-dependency registration methods of the sink.
TOWDataTypeSinkPinList::TOWDataTypeSinkPinList(TOWSourcePin* AOwner)
    : TOWDependantSinkPinList(AOwner, &TOWBasicSinkPin::AddDataTypeDependant,
                              &TOWBasicSinkPin::RemoveDataTypeDependant) {}

}  // namespace tavrel
