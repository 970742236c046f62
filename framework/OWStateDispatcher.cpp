/*
 * Implements state links: a dispatcher holds a list of member pins, each with its connection pin,
 * real pin, optional "after" pin and sender, plus the format converters that feed members through
 * a type change. Each dispatcher registers itself in one of two process-wide registries,
 * design-time or run-time, guarded by one mutex, and can be found there by name. Pins join through
 * ConnectByStateAfter or ConnectToStateAfter, which reach AddPinAfter, and leave through
 * LeaveStateLink, which reaches RemovePin; a link left with one member dissolves. Traffic flows
 * through NotifyDispatcher, which submits an operation to each other member's connection pin using
 * the stream type negotiated by SelectStreamType.
 */
#include "framework/OWStateDispatcher.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "framework/OWOperations.h"
#include "framework/OWPinHolds.h"
#include "framework/OWPinNames.h"
#include "platform/classinfo.h"

namespace tavrel {

namespace {

// Raw pointers to live dispatchers, split by design-time flag. Each dispatcher adds itself in its
// constructor and removes itself in its destructor, both under section, so the lists hold no
// references of their own.
struct DispatcherRegistries {
  std::mutex section;
  std::vector<TOWStateDispatcher*> designTime, runTime;
  std::vector<TOWStateDispatcher*>& List(bool designTime_) { return designTime_ ? designTime : runTime; }
};

// A function-local static is built on first use, so registration works whatever order static
// objects in other units are constructed in.
DispatcherRegistries& Dispatchers() {
  static DispatcherRegistries r;
  return r;
}

// Count of dispatchers constructed and not yet destroyed, across both registries.
std::atomic<int> gAlive{0};

}  // namespace

// Each Class() builds its type record once, on first call, naming its parent record: TOWPin above
// TOWStatePin, and TOWPinObject above TOWBasicStateDispatcher above TOWStateDispatcher.
const ClassInfo& TOWStatePin::Class() {
  static const ClassInfo ci = ClassBuilder<TOWStatePin>("TOWStatePin", TOWPin::Class()).build();
  return ci;
}
const ClassInfo& TOWBasicStateDispatcher::Class() {
  static const ClassInfo ci =
      ClassBuilder<TOWBasicStateDispatcher>("TOWBasicStateDispatcher", TOWPinObject::Class()).build();
  return ci;
}
const ClassInfo& TOWStateDispatcher::Class() {
  static const ClassInfo ci =
      ClassBuilder<TOWStateDispatcher>("TOWStateDispatcher", TOWBasicStateDispatcher::Class()).build();
  return ci;
}

// ---------------------------------------------------------------------------
// Registries and names

TOWStateDispatcher::TOWStateDispatcher(const std::string& AName, bool ADesignTime)
    : FName(AName), FDesignTime(ADesignTime) {
  ++gAlive;
  // FDesignTime is fixed here, so the destructor erases from the same list it was pushed to.
  std::lock_guard hold(Dispatchers().section);
  Dispatchers().List(FDesignTime).push_back(this);
}

TOWStateDispatcher::~TOWStateDispatcher() {
  // Listeners may look at the dispatcher but must not hold it.
  BroadcastPinEvent([&](IOWPinListener& l) { l.DispatcherDestroying(this, false); }, true);
  {
    // Taking section before erasing means ForgetPin, which walks the lists under the same mutex,
    // sees this dispatcher either with its members intact or not at all.
    std::lock_guard hold(Dispatchers().section);
    auto& v = Dispatchers().List(FDesignTime);
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  --gAlive;
}

// Counts both registries together.
int TOWStateDispatcher::Alive() { return gAlive; }

// No uniqueness check: a duplicate name is allowed, and GetByName then returns the earlier
// registered one. Listeners are told only after registration, while d holds a reference.
Ref<TOWStateDispatcher> TOWStateDispatcher::CreateNamed(const std::string& AName, bool ADesignTime) {
  Ref<TOWStateDispatcher> d(new TOWStateDispatcher(AName, ADesignTime));
  BroadcastPinEvent([&](IOWPinListener& l) { l.DispatcherCreated(d.get()); });
  return d;
}

// A null owner gives a run-time dispatcher named "Link1", "Link2" and so on.
Ref<TOWStateDispatcher> TOWStateDispatcher::Create(TComponent* AOwnerForm) {
  return CreateNamed(GetUniqueName(AOwnerForm), AOwnerForm && AOwnerForm->HasState(csDesigning));
}

// A dispatcher whose count is zero may still be listed until its destructor reaches the erase; it
// is skipped so no new reference revives it.
Ref<TOWStateDispatcher> TOWStateDispatcher::GetByName(const std::string& AName, bool ADesignTime) {
  std::lock_guard hold(Dispatchers().section);
  for (TOWStateDispatcher* d : Dispatchers().List(ADesignTime))
    if (d->FName == AName && d->RefCount() > 0) return Ref<TOWStateDispatcher>(d);
  return nullptr;
}

// When no live dispatcher has the name, the pin is asked to create it, so the pin decides what is
// built; without a pin a plain dispatcher is made.
Ref<TOWStateDispatcher> TOWStateDispatcher::GetByNameCreate(TOWPin* APin, const std::string& AName, bool ADesignTime) {
  if (Ref<TOWStateDispatcher> d = GetByName(AName, ADesignTime)) return d;
  return APin ? APin->CreateNamedStateDispatcher(AName, ADesignTime) : CreateNamed(AName, ADesignTime);
}

// Clears AfterPin and Sender entries naming APin in every dispatcher of both registries;
// membership itself is untouched.
void TOWStateDispatcher::ForgetPin(TOWBasicPin* APin) {
  // Inside the section: no reference is taken, so a dispatcher whose last
  // one goes meanwhile waits here in its destructor, members intact.
  std::lock_guard hold(Dispatchers().section);
  for (bool design : {true, false})
    for (TOWStateDispatcher* d : Dispatchers().List(design)) d->RemovePinReferences(APin);
}

// Unlike GetByName, a dispatcher with no references left still counts, so its name is not reused
// while it is being destroyed.
bool TOWStateDispatcher::IsUniqueName(const std::string& AName, bool ADesignTime) {
  std::lock_guard hold(Dispatchers().section);
  for (TOWStateDispatcher* d : Dispatchers().List(ADesignTime))
    if (d->FName == AName) return false;
  return true;
}

// For form "Main" at design time, tries "MainLink1", "MainLink2", and so on, returning the first
// name free in the design-time list.
std::string TOWStateDispatcher::GetUniqueName(TComponent* AOwnerForm) {
  std::string base = (AOwnerForm ? AOwnerForm->Name() : std::string()) + "Link";
  bool design = AOwnerForm && AOwnerForm->HasState(csDesigning);
  for (int n = 1;; ++n)
    if (IsUniqueName(base + std::to_string(n), design)) return base + std::to_string(n);
}

// ---------------------------------------------------------------------------
// Members

std::vector<TOWStateDispatcher::Member> TOWStateDispatcher::Members() {
  // A copy, so callers can walk the members and call into pins without holding this lock.
  auto r = ReadLock();
  return FPins;
}

int TOWStateDispatcher::PinCount() {
  auto r = ReadLock();
  return int(FPins.size());
}

// A negative or too-large index gives nullptr rather than failing.
TOWBasicPin* TOWStateDispatcher::GetPin(int Index) {
  auto r = ReadLock();
  return Index >= 0 && size_t(Index) < FPins.size() ? FPins[size_t(Index)].RealPin : nullptr;
}

TOWBasicPin* TOWStateDispatcher::GetConnectionPin(int Index) {
  auto r = ReadLock();
  return Index >= 0 && size_t(Index) < FPins.size() ? FPins[size_t(Index)].ConnectionPin : nullptr;
}

TOWBasicPin* TOWStateDispatcher::GetAfterPinAt(int Index) {
  auto r = ReadLock();
  return Index >= 0 && size_t(Index) < FPins.size() ? FPins[size_t(Index)].AfterPin : nullptr;
}

// Also nullptr when APin is not a member.
TOWBasicPin* TOWStateDispatcher::GetAfterPinOf(TOWBasicPin* APin) {
  auto r = ReadLock();
  for (auto& m : FPins)
    if (m.RealPin == APin) return m.AfterPin;
  return nullptr;
}

bool TOWStateDispatcher::IsConnectedTo(TOWBasicPin* APin) {
  auto r = ReadLock();
  for (auto& m : FPins)
    if (m.RealPin == APin) return true;
  return false;
}

// If either pin is already a real pin of a member, nothing is added and nothing is broadcast;
// callers detect that by reading the pin's dispatcher back. Each pin's FDispatcher is set
// afterwards under that pin's own lock, so the dispatcher's and a pin's locks are never held
// together. When both pins are the same, it is set twice.
void TOWStateDispatcher::AddPinAfter(TOWPin* AConnectionPin, TOWPin* ARealPin, TOWBasicPin* NotifyAfterPin,
                                     TOWPin* ASender) {
  {
    auto w = WriteLock();
    for (auto& m : FPins)
      if (m.RealPin == AConnectionPin || m.RealPin == ARealPin) return;
    FPins.push_back({AConnectionPin, ARealPin, NotifyAfterPin, ASender});
  }
  for (TOWPin* p : {AConnectionPin, ARealPin}) {
    auto w = p->WriteLock();
    p->FDispatcher = Ref<TOWStateDispatcher>(this);
  }
  BroadcastPinEvent([&](IOWPinListener& l) { l.DispatcherChanged(this); });
}

std::vector<TOWBasicStateDispatcher::Converter> TOWBasicStateDispatcher::FormatConverters() {
  auto r = ReadLock();
  return FFormatConverters;
}

void TOWBasicStateDispatcher::AddFormatConverter(const Converter& AConverter) {
  auto w = WriteLock();
  FFormatConverters.push_back(AConverter);
}

// An empty Converter when no converter takes AInputPin as input.
TOWBasicStateDispatcher::Converter TOWBasicStateDispatcher::FormatConverterOf(TOWBasicPin* AInputPin) {
  auto r = ReadLock();
  for (auto& c : FFormatConverters)
    if (c.Instance->Instance()->InputPin() == AInputPin) return c;
  return {};
}

int TOWBasicStateDispatcher::FormatConverterCount() {
  auto r = ReadLock();
  return int(FFormatConverters.size());
}

// keep holds the dispatcher alive while the members' references to it are dropped below.
void TOWStateDispatcher::RemovePin(TOWBasicPin* APin) {
  Ref<TOWStateDispatcher> keep(this);  // goes after this call, not inside it
  std::vector<TOWPin*> leaving;
  TOWPin* dissolved = nullptr;                    // the last member of a link that dissolves
  std::vector<Ref<IOWFormatConverter>> released;  // go once no lock is held
  {
    auto w = WriteLock();
    auto it = std::find_if(FPins.begin(), FPins.end(), [&](const Member& m) { return m.RealPin == APin; });
    if (it == FPins.end()) return;
    Member gone = *it;
    // The member's pins go on the leaving list; their references to this dispatcher are dropped
    // later, outside this lock.
    FPins.erase(it);
    leaving.push_back(gone.RealPin);
    leaving.push_back(gone.ConnectionPin);
    for (auto& m : FPins)
      if (m.AfterPin == gone.AfterPin) {
        m.AfterPin = nullptr;
        break;
      }
    // Later members that named the leaver as their sender lose it.
    for (auto& m : FPins)
      if (m.Sender == gone.RealPin) m.Sender = nullptr;
    // A single remaining member cannot form a link, so it leaves too and the list empties. From
    // three members, removing one leaves two; removing another dissolves the link.
    if (FPins.size() == 1) {
      dissolved = FPins[0].RealPin;
      leaving.push_back(FPins[0].RealPin);
      leaving.push_back(FPins[0].ConnectionPin);
      FPins.clear();
    }
    // A converter that fed the member that left has nobody to feed, unless
    // it feeds another member too.
    bool shared =
        std::any_of(FPins.begin(), FPins.end(), [&](const Member& m) { return m.ConnectionPin == gone.ConnectionPin; });
    // Only a member joined through a converter, where the connection pin differs from the real
    // pin, can strand one. After a dissolve the list is empty, so shared is false.
    if (gone.ConnectionPin != gone.RealPin && !shared)
      for (auto c = FFormatConverters.begin(); c != FFormatConverters.end(); ++c)
        if (c->Instance->Instance()->InputPin() == gone.ConnectionPin) {
          // Moved out so the converter is destroyed with released, once every lock is gone; the
          // loop stops because erase invalidates c.
          released.push_back(std::move(c->Instance));
          FFormatConverters.erase(c);
          break;
        }
  }
  // The last member hears it is unlinked while its FDispatcher still points here.
  if (dissolved) dissolved->BroadcastUnlinked(this);
  // A pin already in another link keeps it. Since dropped is declared before w, the reference is
  // released after the pin's lock is. A pin listed twice is a no-op the second time.
  for (TOWPin* p : leaving) {
    Ref<TOWBasicStateDispatcher> dropped;
    auto w = p->WriteLock();
    if (p->FDispatcher.get() == this) dropped = std::move(p->FDispatcher);
  }
  BroadcastPinEvent([&](IOWPinListener& l) { l.DispatcherChanged(this); });
  if (dissolved) dissolved->BroadcastChanged();
}

// Each pass removes the first member. Three members: A leaves, then B leaves and C is dissolved
// with it, then the empty list ends the loop.
void TOWStateDispatcher::DisconnectAll() {
  Ref<TOWStateDispatcher> keep(this);
  for (;;) {
    TOWPin* first;
    {
      auto r = ReadLock();
      if (FPins.empty()) return;
      first = FPins[0].RealPin;
    }
    first->Disconnect();
    // A member whose Disconnect keeps its state link still leaves.
    RemovePin(first);
  }
}

// Walks the after-chain from NotifyAfterPin. It fails when the chain reaches OtherPin, which would
// make a cycle, or a pin that is not a member, and succeeds at the chain's end. With B after A: X
// after B passes; A after B fails. The lock is released before recursing.
bool TOWStateDispatcher::CanConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin, bool UseConverters) {
  if (!NotifyAfterPin) return true;
  if (OtherPin == NotifyAfterPin) return false;
  TOWBasicPin* after;
  {
    auto r = ReadLock();
    auto it = std::find_if(FPins.begin(), FPins.end(), [&](const Member& m) { return m.RealPin == NotifyAfterPin; });
    if (it == FPins.end()) return false;
    after = it->AfterPin;
  }
  if (!after) return true;
  return CanConnectAfter(OtherPin, after, UseConverters);
}

// If any member is a source pin, the first one alone announces the new link. Otherwise every
// member that is not a sink announces. An announcer that is APin sends to all other members; any
// other announcer sends only to APin.
void TOWStateDispatcher::StateLinkChanged(TOWPin* APin) {
  Ref<TOWStateDispatcher> keep(this);
  std::vector<Member> members = Members();
  auto announce = [&](TOWPin* from) {
    Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
    from->NotifyDispatcher(op.get(), {nsNewLink}, from == APin ? nullptr : APin);
  };
  for (auto& m : members)
    if (dynamic_cast<TOWSourcePin*>(static_cast<TOWBasicPin*>(m.RealPin))) return announce(m.RealPin);
  for (auto& m : members)
    if (!dynamic_cast<TOWBasicSinkPin*>(static_cast<TOWBasicPin*>(m.RealPin))) announce(m.RealPin);
}

// Membership is unchanged; only references to APin as after pin or sender go.
void TOWStateDispatcher::RemovePinReferences(TOWBasicPin* APin) {
  auto w = WriteLock();
  for (auto& m : FPins) {
    if (m.AfterPin == APin) m.AfterPin = nullptr;
    if (m.Sender == APin) m.Sender = nullptr;
  }
}

// If no member has the name, or APin is not a member, nothing changes.
void TOWStateDispatcher::SetAfterPinByName(TOWBasicPin* APin, const std::string& AName) {
  std::vector<TOWBasicPin*> pins;
  for (auto& m : Members()) pins.push_back(m.RealPin);
  // Names are built without the dispatcher's lock: they ask the pins.
  TOWBasicPin* after = FirstPinNamed(pins, AName);
  if (!after) return;
  auto w = WriteLock();
  for (auto& m : FPins)
    if (m.RealPin == APin) {
      m.AfterPin = after;
      return;
    }
}

// An empty string when APin has no after pin or is not a member.
std::string TOWStateDispatcher::GetAfterPinDisplayName(TOWBasicPin* APin) {
  TOWBasicPin* after = GetAfterPinOf(APin);
  return after ? after->GetFullName(true) : std::string();
}

// True when members come from more than one root: roots "Form1", "Form1", "Form2" give true. Fewer
// than two members give false.
bool TOWStateDispatcher::IsCrosForm() {
  std::vector<Member> members = Members();
  if (members.size() < 2) return false;
  std::string first = members[0].RealPin->GetRootName();
  for (auto& m : members)
    if (m.RealPin->GetRootName() != first) return true;
  return false;
}

// Matches a member's root name against the component's name.
bool TOWStateDispatcher::ConnectedToForm(TComponent* AOwnerComponent) {
  if (!AOwnerComponent) return false;
  for (auto& m : Members())
    if (m.RealPin->GetRootName() == AOwnerComponent->Name()) return true;
  return false;
}

void TOWStateDispatcher::ClearSavedForms() {
  auto w = WriteLock();
  FSavedForms.clear();
  FCountSaved = 0;
}

// The form list stays distinct, but the count grows on every call: adding one form twice gives one
// entry and a count of 2.
void TOWStateDispatcher::AddSavedForm(TComponent* AForm) {
  auto w = WriteLock();
  if (std::find(FSavedForms.begin(), FSavedForms.end(), AForm) == FSavedForms.end()) FSavedForms.push_back(AForm);
  ++FCountSaved;
}

bool TOWStateDispatcher::IsFormSaved(TComponent* AForm) {
  auto r = ReadLock();
  return std::find(FSavedForms.begin(), FSavedForms.end(), AForm) != FSavedForms.end();
}

int TOWStateDispatcher::CountSaved() {
  auto r = ReadLock();
  return FCountSaved;
}

// ---------------------------------------------------------------------------
// TOWPin: the state link

Ref<TOWBasicStateDispatcher> TOWPin::StateDispatcher() {
  // Read under this pin's lock, which AddPinAfter and RemovePin also take when changing it.
  ReadHold r(this);
  return FDispatcher;
}

// A second reference to the same object, typed as TOWStateDispatcher.
Ref<TOWStateDispatcher> TOWPin::Dispatcher() {
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return Ref<TOWStateDispatcher>(static_cast<TOWStateDispatcher*>(d.get()));
}

bool TOWPin::IsStateConnected() { return StateDispatcher() != nullptr; }

// The first member's ID for a connection with this pin; a nil Guid when unlinked or the link is
// empty.
Guid TOWPin::GetPrimaryConnectionID() {
  Ref<TOWStateDispatcher> d = Dispatcher();
  TOWBasicPin* first = d ? d->GetPin(0) : nullptr;
  return first ? first->GetConnectionID(this) : Guid{};
}

// A basic pin has no state link; the index is ignored in both versions.
Ref<TOWBasicStateDispatcher> TOWBasicPin::GetConnectedDispatcher(int) { return nullptr; }

Ref<TOWBasicStateDispatcher> TOWPin::GetConnectedDispatcher(int) { return StateDispatcher(); }

Ref<TOWStateDispatcher> TOWPin::CreateStateDispatcher(TComponent* AOwnerForm) {
  return TOWStateDispatcher::Create(AOwnerForm);
}

Ref<TOWStateDispatcher> TOWPin::CreateNamedStateDispatcher(const std::string& AName, bool ADesignTime) {
  return TOWStateDispatcher::CreateNamed(AName, ADesignTime);
}

// With a null argument this is true exactly when the pin is unlinked.
bool TOWPin::IsConnectedToState(const Ref<TOWStateDispatcher>& ADispatcher) {
  return StateDispatcher().get() == ADispatcher.get();
}

bool TOWPin::IsConnectedByStateTo(TOWBasicPin* OtherPin) {
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return d && OtherPin && d->IsConnectedTo(OtherPin);
}

bool TOWPin::IsConnectedTo(TOWBasicPin* OtherPin) { return IsConnectedByStateTo(OtherPin); }

// A null NotifyAfterPin matches only a member with no after pin.
bool TOWPin::IsConnectedByStateAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  Ref<TOWStateDispatcher> d = Dispatcher();
  if (!d || !OtherPin) return false;
  for (auto& m : d->Members())
    if (m.RealPin == OtherPin && m.AfterPin == NotifyAfterPin) return true;
  return false;
}

// Compares full names of every member, this pin included.
bool TOWPin::IsLinkedTo(const std::string& PinName) {
  Ref<TOWStateDispatcher> d = Dispatcher();
  if (!d) return false;
  for (auto& m : d->Members())
    if (m.RealPin->GetFullName(true) == PinName) return true;
  return false;
}

TOWBasicPin* TOWPin::GetAfterPin(TOWBasicPin* APin) {
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return d && APin ? d->GetAfterPinOf(APin) : nullptr;
}

// Only a state pin, with a negotiable stream type, or an unloaded pin, asked from its own side,
// can be connected to.
bool TOWPin::InternalCanConnectTo(TOWBasicPin* OtherPin, bool UseConverters) {
  if (!OtherPin || OtherPin == this || DesignMismatch(this, OtherPin)) return false;
  if (dynamic_cast<TOWStatePin*>(OtherPin)) return !SelectStreamType(OtherPin, UseConverters).ID.isNil();
  if (dynamic_cast<TOWUnloadedPin*>(OtherPin)) return OtherPin->CanConnectTo(this, UseConverters);
  return false;
}

// Compatible when a type can be negotiated in either direction.
bool TOWPin::IsCompatible(TOWBasicPin* OtherPin, bool UseConverters) {
  auto* state = dynamic_cast<TOWStatePin*>(OtherPin);
  if (!state) return false;
  return !SelectStreamType(state, UseConverters).ID.isNil() || !state->SelectStreamType(this, UseConverters).ID.isNil();
}

// Without an after pin this is the plain connection check; with one, this pin must already be
// linked and the chain check must pass.
bool TOWPin::CanConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin, bool UseConverters) {
  if (!NotifyAfterPin) return CanConnectTo(OtherPin, UseConverters);
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return d && d->CanConnectAfter(OtherPin, NotifyAfterPin, UseConverters);
}

bool TOWPin::ConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  if (OtherPin == this) return false;
  return ConnectByStateAfter(OtherPin, NotifyAfterPin);
}

// Tries three stages and returns the first hit; an empty negotiation has a nil ID.
TOWNegotiation TOWPin::SelectStreamType(TOWBasicPin* OtherPin, bool UseConverters) {
  TOWNegotiation n;
  if (!OtherPin) return n;
  // Copied out: the other pin is asked without this pin's lock.
  std::vector<Guid> own;
  {
    ReadHold r(this);
    for (auto& t : StreamType.Types) own.push_back(t.ID);
  }
  // This pin's types are tried last to first, so later entries in StreamType.Types win.
  for (size_t i = own.size(); i-- > 0;)
    if (OtherPin->QueryStreamInterface(own[i]) == S_OK) {
      n.ID = own[i];
      return n;
    }
  auto* sink = dynamic_cast<TOWBasicSinkPin*>(OtherPin);
  TOWPinType type = OtherPin->GetPinType();
  // Converters are only considered with UseConverters and for a sink pin whose type is ptSink or
  // ptMultiSink.
  if (!UseConverters || !sink || (type != TOWPinType::ptSink && type != TOWPinType::ptMultiSink)) return n;
  auto feeds = [&](TOWBasicPin* input) {
    for (const Guid& id : own)
      if (input->QueryStreamInterface(id) == S_OK) return true;
    return false;
  };
  // Converters already in this pin's link, newest first; a hit sets Converter, so the caller
  // reuses it.
  if (Ref<TOWStateDispatcher> d = Dispatcher()) {
    std::vector<TOWStateDispatcher::Converter> convs = d->FormatConverters();
    for (size_t k = convs.size(); k-- > 0;) {
      TOWFormatConverter* c = convs[k].Instance->Instance();
      // A converter of the link serves this pin only when it can feed it.
      if (!feeds(c->InputPin())) continue;
      Guid t = NegotiateDataType(c->OutputPin(), sink, false, false).ID;
      if (!t.isNil() && sink->QueryStreamInterface(t) == S_OK) {
        n.Converter = convs[k].Instance;
        n.ID = t;
        return n;
      }
    }
  }
  // Registered converter kinds, newest first: the input must be one of this pin's types and the
  // sink must take the output. A hit sets ConverterClass, so the caller builds a new converter.
  const auto& reg = TypeConverterRegistry();
  for (size_t k = reg.size(); k-- > 0;)
    for (size_t i = own.size(); i-- > 0;)
      if (own[i] == reg[k].InputID && sink->QueryStreamInterface(reg[k].OutputID) == S_OK) {
        n.ID = reg[k].InputID;
        n.ConverterClass = reg[k].ConverterClass;
        n.ConverterOutputID = reg[k].OutputID;
        return n;
      }
  return n;
}

// True when already in the link, or when this pin can connect to every other member; an empty link
// accepts any pin.
bool TOWPin::InternalCanConnectToState(const Ref<TOWStateDispatcher>& ADispatcher, bool UseConverters) {
  if (!ADispatcher) return false;
  if (Dispatcher() == ADispatcher) return true;
  for (auto& m : ADispatcher->Members())
    if (m.RealPin != this && !InternalCanConnectTo(m.RealPin, UseConverters)) return false;
  return true;
}

// Being already in ADispatcher returns false, not true. On success the link is announced before
// the linked and changed broadcasts.
bool TOWPin::ConnectToStateAfter(const Ref<TOWStateDispatcher>& ADispatcher, TOWBasicPin* NotifyAfterPin) {
  Ref<TOWStateDispatcher> current = Dispatcher();
  if (current == ADispatcher) return false;
  // The current link goes first, so a pin the new link refuses has none.
  if (current) {
    Disconnect();      // a source pin drops its links to input pins too
    LeaveStateLink();  // a pin whose Disconnect keeps its state link leaves here
  }
  // Qualified so a subclass's EnterStateLink is not called here.
  if (!TOWPin::EnterStateLink(ADispatcher, NotifyAfterPin)) return false;
  StateLinkChanged();
  BroadcastLinked(ADispatcher.get());
  BroadcastChanged();
  return true;
}

// AddPinAfter refuses duplicates silently, so success is confirmed by reading this pin's
// dispatcher back.
bool TOWPin::EnterStateLink(const Ref<TOWStateDispatcher>& ADispatcher, TOWBasicPin* NotifyAfterPin) {
  if (!ADispatcher || !CanConnectToState(ADispatcher)) return false;
  ADispatcher->AddPinAfter(this, this, NotifyAfterPin);
  return Dispatcher() == ADispatcher;
}

// Creates a dispatcher with that name when none is live in this pin's design-time or run-time
// registry.
bool TOWPin::ConnectToStateName(const std::string& AName) {
  return ConnectToState(TOWStateDispatcher::GetByNameCreate(this, AName, IsDesignTime(true)));
}

// Same link: true. This pin linked: the other joins and announces it. Only the other linked: this
// pin joins that link with no after pin. Neither: a new link holds this pin first, then the other
// enters silently, and one announcement follows.
bool TOWPin::ConnectByStateAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  auto* other = dynamic_cast<TOWPin*>(OtherPin);
  if (!other || other == this || !InternalCanConnectTo(OtherPin, true)) return false;
  // Only an input pin is reached through a converter.
  auto* sink = dynamic_cast<TOWSinkPin*>(OtherPin);
  TOWNegotiation via;
  if (sink) via = SelectStreamType(sink, true);
  bool converted = via.Converter || via.ConverterClass;
  // OtherPin into link d, announcing it itself, or only entering it when
  // this pin announces the link it starts.
  auto join = [&](const Ref<TOWStateDispatcher>& d, bool announced) {
    if (!converted)
      return announced ? other->ConnectToStateAfter(d, NotifyAfterPin) : other->EnterStateLink(d, NotifyAfterPin);
    Ref<IOWFormatConverter> conv = via.Converter;
    Guid from = via.ID, to = via.ConverterOutputID;
    if (conv) {
      // An existing converter keeps the FromID and ToID recorded with it in the link.
      TOWStateDispatcher::Converter known = d->FormatConverterOf(conv->Instance()->InputPin());
      from = known.FromID;
      to = known.ToID;
    } else {
      // Reached when no converter was found in a link. SelectStreamType only looks in this pin's
      // own link, and the new-link path has none, so there a converter is always built here.
      conv = via.ConverterClass();
    }
    return announced ? sink->JoinStateThrough(d, conv, from, to, NotifyAfterPin, this)
                     : sink->EnterStateThrough(d, conv, from, to, NotifyAfterPin, this);
  };
  Ref<TOWStateDispatcher> mine = Dispatcher(), theirs = other->Dispatcher();
  if (mine && mine == theirs) return true;
  if (mine) {
    if (!join(mine, true)) return false;
    // The link this pin is in changed: it is told again from here.
    StateLinkChanged();
    BroadcastChanged();
    return true;
  }
  if (theirs) return ConnectToStateAfter(theirs, nullptr);
  Ref<TOWStateDispatcher> d = CreateStateDispatcher(GetRoot());
  d->AddPin(this, this);
  // A single member removed leaves an empty list, not one of one, so nothing dissolves or is
  // announced; the dispatcher goes when d does.
  if (!join(d, false)) {
    // Never announced: the pin goes as it came.
    d->RemovePin(this);
    return false;
  }
  StateLinkChanged();
  other->BroadcastLinked(d.get());
  BroadcastLinked(d.get());
  other->BroadcastChanged();
  BroadcastChanged();
  return true;
}

// Pairwise links to every other member are cut both ways before RemovePin, which may dissolve the
// link.
void TOWPin::LeaveStateLink() {
  Ref<TOWStateDispatcher> d = Dispatcher();
  if (!d) return;
  BroadcastUnlinked(d.get());
  for (auto& m : d->Members()) {
    if (m.RealPin == this) continue;
    DoDisconnectPin(m.RealPin);
    m.RealPin->DoDisconnectPin(this);
  }
  d->RemovePin(this);
  BroadcastChanged();
}

// Only a member of this pin's own link is removed, and it is the other pin that leaves.
void TOWPin::DisconnectFrom(TOWBasicPin* OtherPin) {
  Ref<TOWStateDispatcher> d = Dispatcher();
  auto* other = dynamic_cast<TOWPin*>(OtherPin);
  if (!d || !other || !d->IsConnectedTo(other)) return;
  // The other member leaves; this pin stays with the rest (a link left
  // with one member dissolves).
  other->LeaveStateLink();
}

// Targets are the distinct connection pins of other members, or only ATarget's. Each gets its own
// negotiated type and submit function; targets with no submit function are skipped.
TOWNotifyResult TOWPin::NotifyDispatcher(IOWNotifyOperation* Operation, TOWNotifyState State, TOWBasicPin* ATarget) {
  Ref<IOWNotifyOperation> keepOp(Operation);
  Ref<TOWStateDispatcher> d = Dispatcher();
  if (!d) return {};
  // A converter input that feeds several members gets the operation once.
  std::vector<TOWPin*> targets;
  for (auto& m : d->Members())
    if (m.RealPin != this && (!ATarget || m.RealPin == ATarget) &&
        std::find(targets.begin(), targets.end(), m.ConnectionPin) == targets.end())
      targets.push_back(m.ConnectionPin);
  for (size_t i = 0; i < targets.size(); ++i) {
    TOWPin* to = targets[i];
    Guid id = SelectStreamType(to, false).ID;
    TOWSubmit submit = GetTypeSubmitFunction(id);
    if (!submit) continue;
    TOWNotifyState s = State;
    // With three targets, only the third gets nsLastIteration.
    if (i + 1 == targets.size()) s += nsLastIteration;
    // A converter in the link stays while it works.
    Ref<IOWFormatConverter> conv;
    if (to->IsConverterPin()) conv = Ref<IOWFormatConverter>(dynamic_cast<TOWFormatConverter*>(to->Owner()));
    // The submit happens only if this pin's destroy lock grants use.
    TOWDestroyUse use(*FDestroyLock->Instance());
    if (use.Granted()) submit(to, id, Operation, s);
  }
  return {};
}

// Hands the announcing choice to the dispatcher, naming this pin.
void TOWStatePin::StateLinkChanged() {
  if (Ref<TOWBasicStateDispatcher> d = StateDispatcher()) d->StateLinkChanged(this);
}

void TOWSinkPin::StateLinkChanged() {
  if (Ref<TOWBasicStateDispatcher> d = StateDispatcher()) d->StateLinkChanged(this);
}

// A source pin always announces to all other members itself.
void TOWSourcePin::StateLinkChanged() {
  if (!IsStateConnected()) return;
  Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
  NotifyDispatcher(op.get(), {nsNewLink}, nullptr);
}

// ---------------------------------------------------------------------------
// TOWStatePin

TOWStatePin::~TOWStatePin() { Disconnect(); }

// Zero when unlinked.
int TOWStatePin::PinCount() {
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return d ? d->PinCount() : 0;
}

// nullptr when unlinked or the index is out of range.
TOWBasicPin* TOWStatePin::GetPin(int Index) {
  Ref<TOWBasicStateDispatcher> d = StateDispatcher();
  return d ? d->GetPin(Index) : nullptr;
}

// A null pin means disconnect, which counts as success.
bool TOWStatePin::ConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  if (!OtherPin) {
    Disconnect();
    return true;
  }
  return TOWPin::ConnectAfter(OtherPin, NotifyAfterPin);
}

// For a source, the source's types are offered toward this pin; otherwise this pin's types are
// offered toward the other.
bool TOWStatePin::InternalCanConnectTo(TOWBasicPin* OtherPin, bool UseConverters) {
  if (!OtherPin || OtherPin == this || DesignMismatch(this, OtherPin)) return false;
  if (auto* src = dynamic_cast<TOWSourcePin*>(OtherPin)) return !src->SelectStreamType(this, UseConverters).ID.isNil();
  return !SelectStreamType(OtherPin, UseConverters).ID.isNil();
}

// A null pin is compatible. State pins need a type both ways, unlike TOWPin::IsCompatible, where
// either way is enough. A sink is checked from this pin, a source from its side.
bool TOWStatePin::IsCompatible(TOWBasicPin* OtherPin, bool UseConverters) {
  if (!OtherPin) return true;
  if (OtherPin == this) return false;
  if (auto* state = dynamic_cast<TOWStatePin*>(OtherPin))
    return !SelectStreamType(state, UseConverters).ID.isNil() &&
           !state->SelectStreamType(this, UseConverters).ID.isNil();
  if (dynamic_cast<TOWBasicSinkPin*>(OtherPin)) return !SelectStreamType(OtherPin, UseConverters).ID.isNil();
  if (auto* src = dynamic_cast<TOWSourcePin*>(OtherPin)) return !src->SelectStreamType(this, UseConverters).ID.isNil();
  return false;
}

// A nil Guid when OtherPin is not in this pin's link.
Guid TOWStatePin::GetConnectionID(TOWBasicPin* OtherPin) {
  return IsConnectedTo(OtherPin) ? NegotiateStreamType(OtherPin) : Guid{};
}

// Qualified to reach the free function rather than this member.
std::string TOWStatePin::GetLinkDisplayName() { return ::tavrel::GetLinkDisplayName(this); }

}  // namespace tavrel
