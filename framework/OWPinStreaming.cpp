/*
 * Reads and writes a pin's links as the stored properties "Form", "SinkPins", "SourcePin", "State"
 * and "StateConverter". A pin name is stored as a bare identifier when its identifier and display
 * names agree, and as a list otherwise. Each reader first takes over the links of a matching
 * placeholder (AdoptUnloadedPin) inside a TOWFormLinkReading scope. It then resolves the stored
 * names through the pin registry, which makes placeholders for pins not loaded yet. Names carry
 * the root name written in "Form" and are moved to the current root with ReRootName. A state link
 * whose sink is fed through a format converter is stored as "StateConverter", with the converter's
 * two GUIDs beside the link's name.
 */
#include "framework/OWPinStreaming.h"

#include "framework/OWConverter.h"
#include "framework/OWPinHolds.h"
#include "framework/OWPinNames.h"
#include "framework/OWStateDispatcher.h"
#include "framework/OWTypes.h"
#include "platform/exceptions.h"
#include "platform/guid.h"

namespace tavrel {

// The inverse of ReadPinNameValue: equal names give one identifier; different names give the list
// (ident 'display').
void WritePinNameValue(TWriter& Writer, const std::string& AIdentName, const std::string& ADisplayName) {
  if (AIdentName == ADisplayName) return Writer.WriteIdent(AIdentName);
  Writer.WriteListBegin();
  Writer.WriteIdent(AIdentName);
  Writer.WriteString(ADisplayName);
  Writer.WriteListEnd();
}

// A list gives both names; a bare identifier stands for both.
void ReadPinNameValue(TReader& Reader, std::string& AIdentName, std::string& ADisplayName) {
  if (Reader.NextValue() == vaList) {
    Reader.ReadListBegin();
    AIdentName = Reader.ReadIdent();
    ADisplayName = Reader.ReadString();
    Reader.ReadListEnd();
    return;
  }
  AIdentName = Reader.ReadIdent();
  ADisplayName = AIdentName;
}

// Reads an entry as WriteSinkPins writes it: a bare identifier, or a list of the identifier, an
// optional after-pin identifier and an optional display string. The two optional values are told
// apart by their value type. For example, (X.In Y.In 'x') gives ident X.In, after Y.In and display
// 'x'. The after name is cleared first, so a bare entry leaves it empty.
void ReadSinkEntry(TReader& Reader, std::string& AIdentName, std::string& ADisplayName, std::string& AAfterName) {
  AAfterName.clear();
  if (Reader.NextValue() != vaList) {
    AIdentName = Reader.ReadIdent();
    ADisplayName = AIdentName;
    return;
  }
  Reader.ReadListBegin();
  AIdentName = Reader.ReadIdent();
  if (Reader.NextValue() == vaIdent) AAfterName = Reader.ReadIdent();
  ADisplayName = AIdentName;
  if (IsStringValue(Reader.NextValue())) ADisplayName = Reader.ReadString();
  Reader.ReadListEnd();
}

// Accepts three forms: a bare identifier; a list of an identifier and a display string; or a list
// holding an inner list of a pin name value followed by the after-pin identifier. Only the last
// form yields an after name.
void ReadSourceValue(TReader& Reader, std::string& AIdentName, std::string& ADisplayName, std::string& AAfterName) {
  AAfterName.clear();
  if (Reader.NextValue() != vaList) {
    AIdentName = Reader.ReadIdent();
    ADisplayName = AIdentName;
    return;
  }
  Reader.ReadListBegin();
  if (Reader.NextValue() == vaList) {
    Reader.ReadListBegin();
    ReadPinNameValue(Reader, AIdentName, ADisplayName);
    AAfterName = Reader.ReadIdent();
    Reader.ReadListEnd();
  } else {
    AIdentName = Reader.ReadIdent();
    ADisplayName = Reader.ReadString();
  }
  Reader.ReadListEnd();
}

// The short form is just the name string. The long form is the name followed by identifiers or
// lists naming pins of other forms. Those entries are skipped here, and any other value type goes
// to CheckValue.
std::string ReadStateLinkName(TReader& Reader) {
  if (Reader.NextValue() != vaList) return Reader.ReadString();
  Reader.ReadListBegin();
  std::string name = Reader.ReadString();
  // Pins of other forms join by name when their own form is read.
  while (!Reader.EndOfList()) {
    TValueType v = Reader.NextValue();
    if (v != vaIdent && v != vaList) Reader.CheckValue(vaIdent);
    Reader.SkipValue();
  }
  Reader.ReadListEnd();
  return name;
}

// ---------------------------------------------------------------------------
// TOWPin: "Form"

std::string ReRootName(const std::string& AName, const std::string& ALoadFormName, const std::string& ARootName) {
  // For example, AName "fmOld.LP1.Out" with load form "fmOld" and root "fmMain" gives
  // "fmMain.LP1.Out". The prefix must be followed by '.', so "fmOld2.X", "fmOld" itself and any
  // name when no load form is given stay unchanged.
  if (ALoadFormName.empty()) return AName;
  if (AName.size() <= ALoadFormName.size() || AName.compare(0, ALoadFormName.size(), ALoadFormName) != 0 ||
      AName[ALoadFormName.size()] != '.')
    return AName;
  return ARootName + AName.substr(ALoadFormName.size());
}

// FLoadFormName is the root name read from "Form"; it stays empty when no "Form" value was read,
// and names then pass unchanged.
std::string TOWPin::ReRootName(const std::string& AName) {
  if (FLoadFormName.empty()) return AName;
  return tavrel::ReRootName(AName, FLoadFormName, GetRootName());
}

// "Form" is stored whenever any link is: a state link, a source with sinks or a sink with a
// source. It is defined before the link properties, which derived classes add after calling this
// method.
void TOWPin::DefineProperties(TFiler& Filer) {
  TOWPinObject::DefineProperties(Filer);
  bool state = HasStateDispatcher();
  bool store = state;
  if (auto* src = dynamic_cast<TOWSourcePin*>(this))
    store = store || src->SinkCount() > 0;
  else if (auto* sink = dynamic_cast<TOWSinkPin*>(this))
    store = store || sink->SourcePin() != nullptr;
  Filer.DefineProperty(
      "Form", [this](TReader& r) { FLoadFormName = r.ReadIdent(); },
      [this](TWriter& w) { w.WriteIdent(GetRootName()); }, store);
  // A state link through a converter is stored with the converter instead.
  Filer.DefineProperty(
      "State", [this](TReader& r) { ReadStateValue(r); }, [this](TWriter& w) { WriteStateValue(w); },
      state && !StoreStateConverter());
}

// ---------------------------------------------------------------------------
// TOWSourcePin: "SinkPins"

void TOWSourcePin::DefineProperties(TFiler& Filer) {
  // Called first so that "Form" and "State" precede "SinkPins".
  TOWPin::DefineProperties(Filer);
  Filer.DefineProperty(
      "SinkPins", [this](TReader& r) { ReadSinkPins(r); }, [this](TWriter& w) { WriteSinkPins(w); }, SinkCount() > 0);
}

// Each entry's sink and after pin are looked up or made as placeholders, with this pin's full name
// recorded as where they came from. Only sinks that are actually connected enter order, which
// OrderSinkEntries then applies.
void TOWSourcePin::ReadSinkPins(TReader& Reader) {
  // Placeholder links are adopted before the stored entries are read, so links made from the other
  // end are already present when the stored order is applied.
  TOWFormLinkReading reading;
  AdoptUnloadedPin();
  TComponent* root = GetRoot();
  std::string self = GetFullName(true);
  // Links already made from the other end come in the order they were read.
  std::vector<TOWBasicPin*> order;
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    // The whole entry is read before any name is resolved, so a broken
    // entry leaves no placeholder behind.
    std::string ident, display, afterName;
    ReadSinkEntry(Reader, ident, display, afterName);
    // The after pin is re-rooted like the sink; an empty name means no after pin.
    afterName = ReRootName(afterName);
    TOWBasicPin* after =
        afterName.empty() ? nullptr : PinGetByNameCreate(root, TOWPinType::ptSink, afterName, afterName, self);
    TOWBasicPin* sink = PinGetByNameCreate(root, TOWPinType::ptSink, ReRootName(ident), ReRootName(display), self);
    if (sink && DoConnectAfter(sink, after)) order.push_back(sink);
  }
  Reader.ReadListEnd();
  OrderSinkEntries(order);
}

// The name must equal a path from CollectLinkCandidates. That is root-relative for this pin's
// root, and prefixed with the root's name for another root. An empty name disconnects and returns
// True. An unmatched name returns False only when the collection completed; after a failed
// collection it returns True without connecting.
bool TOWSourcePin::ConnectByName(TComponent* ARoot, const std::string& AName) {
  if (AName.empty()) {
    Disconnect();
    return true;
  }
  TOWPinPaths candidates;
  bool complete = CollectLinkCandidates(this, ARoot, candidates);
  for (const TOWPinPath& c : candidates)
    if (c.Path == AName) {
      Connect(c.Pin);
      return true;
    }
  return !complete;
}

// The sink and after pins are copied under the read hold, and their names are built afterwards,
// outside it. The entry form mirrors ReadSinkEntry: a bare identifier when there is no after pin
// and the names agree, else a list.
void TOWSourcePin::WriteSinkPins(TWriter& Writer) {
  struct Entry {
    TOWBasicPin* pin;
    TOWBasicPin* after;
  };
  std::vector<Entry> entries;
  {
    ReadHold r(this);
    for (int i = 0; i < FSinkPins.Count(); ++i)
      entries.push_back({FSinkPins.Items(i)->RealPin, FSinkPins.Items(i)->NotifyAfterPin});
  }
  Writer.WriteListBegin();
  for (const Entry& e : entries) {
    std::string ident = e.pin->GetFullIdentName(true);
    std::string display = e.pin->GetFullName(true);
    if (ident == display && !e.after) {
      Writer.WriteIdent(ident);
      continue;
    }
    Writer.WriteListBegin();
    Writer.WriteIdent(ident);
    if (e.after) Writer.WriteIdent(e.after->GetFullIdentName(true));
    if (ident != display) Writer.WriteString(display);
    Writer.WriteListEnd();
  }
  Writer.WriteListEnd();
}

// ---------------------------------------------------------------------------
// TOWSinkPin: "SourcePin"

void TOWSinkPin::DefineProperties(TFiler& Filer) {
  // The two conditions exclude each other, so only one of "SourcePin" and "StateConverter" is
  // stored.
  TOWPin::DefineProperties(Filer);
  // An input pin has a source or a state link, never both; a state link
  // through a converter is stored with the converter.
  bool converter = StoreStateConverter();
  Filer.DefineProperty(
      "SourcePin", [this](TReader& r) { ReadSourcePin(r); }, [this](TWriter& w) { WriteSourcePin(w); },
      SourcePin() != nullptr && !converter);
  Filer.DefineProperty(
      "StateConverter", [this](TReader& r) { ReadStateConverter(r); }, [this](TWriter& w) { WriteStateConverter(w); },
      converter);
}

// Works like ReadSinkPins for the single source. The after pin is also resolved as a sink, and the
// result of ConnectAfter is not checked.
void TOWSinkPin::ReadSourcePin(TReader& Reader) {
  TOWFormLinkReading reading;
  AdoptUnloadedPin();
  TComponent* root = GetRoot();
  std::string self = GetFullName(true);
  std::string ident, display, afterName;
  ReadSourceValue(Reader, ident, display, afterName);
  afterName = ReRootName(afterName);
  TOWBasicPin* after =
      afterName.empty() ? nullptr : PinGetByNameCreate(root, TOWPinType::ptSink, afterName, afterName, self);
  TOWBasicPin* source = PinGetByNameCreate(root, TOWPinType::ptSource, ReRootName(ident), ReRootName(display), self);
  if (source) ConnectAfter(source, after);
}

// "nil" is what WriteSourcePin stores for no source. Any other name finds or makes a placeholder,
// so an unknown name still connects, to that placeholder.
bool TOWSinkPin::TryLinkTo(TComponent*, const std::string& Soutce, const std::string& SoutceName, bool) {
  if (Soutce == "nil") {
    Disconnect();
    return true;
  }
  TOWBasicPin* source = PinGetByNameCreate(GetRoot(), TOWPinType::ptSource, ReRootName(Soutce), ReRootName(SoutceName),
                                           GetFullName(true));
  return source && Connect(source);
}

// Writes "nil", a pin name value, or a list holding (pin name value, after identifier). The extra
// outer list lets ReadSourceValue tell the after-pin form from (ident 'display') by its first
// value being a list.
void TOWSinkPin::WriteSourcePin(TWriter& Writer) {
  TOWBasicPin* source = SourcePin();
  if (!source) return Writer.WriteIdent("nil");
  std::string ident = source->GetFullIdentName(true);
  std::string display = source->GetFullName(true);
  TOWBasicPin* after = source->GetAfterPin(this);
  if (!after) return WritePinNameValue(Writer, ident, display);
  Writer.WriteListBegin();
  Writer.WriteListBegin();
  WritePinNameValue(Writer, ident, display);
  Writer.WriteIdent(after->GetFullIdentName(true));
  Writer.WriteListEnd();
  Writer.WriteListEnd();
}

// Returns True on a new link. After a disconnect, or when nothing could be linked, it returns
// whether the pin was connected before. "(Disconnected)" is the text GetLinkDisplayName shows for
// no link.
bool TOWSinkPin::ConnectByName(TComponent* ARoot, const std::string& AName) {
  bool was = IsConnected();
  if (AName.empty() || AName == "(Disconnected)") {
    Disconnect();
    return was;
  }
  // A pin of that name first, then a design-time state link of that name.
  // Linking by an unknown name makes a placeholder for a source still to
  // come, so that is tried last: a state link's name must not become one.
  std::string name = ReRootName(AName);
  // The registry check uses the re-rooted name; TryLinkTo re-roots AName itself.
  bool named = PinGetByIdentName(GetRoot(), name) || PinGetByDisplayName(GetRoot(), name);
  if (named && TryLinkTo(ARoot, AName, AName, false)) return true;
  if (Ref<TOWStateDispatcher> d = TOWStateDispatcher::GetByName(AName, true); d && ConnectToState(d)) return true;
  if (!named && TryLinkTo(ARoot, AName, AName, false)) return true;
  return was;
}

// ---------------------------------------------------------------------------
// "State" and "StateConverter"

namespace {

// The short form, or the long form naming the members of other forms the
// first time a root writes a link that crosses forms in this saving pass.
void WriteDispatcherValue(TWriter& Writer, TOWPin* APin, TOWStateDispatcher& d) {
  TComponent* root = APin->GetRoot();
  // A saved count of zero is taken as the start of a saving pass, so the forms recorded earlier
  // are forgotten.
  if (d.CountSaved() == 0) d.ClearSavedForms();
  bool written = false;
  // Members whose root name equals this pin's are left out of the long form.
  if (d.IsCrosForm() && (!root || !d.IsFormSaved(root))) {
    Writer.WriteListBegin();
    Writer.WriteString(d.Name());
    std::string mine = APin->GetRootName();
    for (auto& m : d.Members())
      if (m.RealPin->GetRootName() != mine)
        WritePinNameValue(Writer, m.RealPin->GetFullIdentName(true), m.RealPin->GetFullName(true));
    Writer.WriteListEnd();
    written = true;
  }
  // Once every member pin counts as saved, the record is cleared for the next pass; otherwise this
  // root is recorded, so its later links use the short form.
  if (d.PinCount() == d.CountSaved())
    d.ClearSavedForms();
  else
    d.AddSavedForm(root);
  if (!written) Writer.WriteString(d.Name());
}

}  // namespace

// The dispatcher is found or made by name. A join that does not leave this pin on that dispatcher
// is also treated as bad data.
void TOWPin::ReadStateValue(TReader& Reader) {
  TOWFormLinkReading reading;
  AdoptUnloadedPin();
  std::string name = ReadStateLinkName(Reader);
  Ref<TOWStateDispatcher> d = TOWStateDispatcher::GetByNameCreate(this, name, IsDesignTime(true));
  // A link that refuses this pin (a type it cannot carry) is bad data; the
  // pin keeps the links it has.
  if (!CanJoinState(d)) throw EReadError();
  ConnectToState(d);
  if (Dispatcher() != d) throw EReadError();
}

void TOWPin::WriteStateValue(TWriter& Writer) {
  if (Ref<TOWStateDispatcher> d = Dispatcher()) WriteDispatcherValue(Writer, this, *d);
}

// True only when the connected source pin is owned by a TOWFormatConverter that this pin's
// dispatcher lists for the converter's input pin.
bool TOWSinkPin::StoreStateConverter() {
  // Only a converter the state link placed: a converter in a plain link
  // from a source is stored with the source.
  TOWBasicPin* s = ConnectionSourcePin();
  auto* conv = s ? dynamic_cast<TOWFormatConverter*>(s->Owner()) : nullptr;
  Ref<TOWStateDispatcher> d = conv ? Dispatcher() : nullptr;
  return d && d->FormatConverterOf(conv->InputPin()).Instance;
}

// Reads the list of the state link name (short or long form), the from GUID and the to GUID, all
// before anything is linked.
void TOWSinkPin::ReadStateConverter(TReader& Reader) {
  TOWFormLinkReading reading;
  AdoptUnloadedPin();
  Reader.ReadListBegin();
  std::string name = ReadStateLinkName(Reader);
  Guid from = StringToGUID(Reader.ReadString());
  Guid to = StringToGUID(Reader.ReadString());
  Reader.ReadListEnd();
  // Nothing is made for a pair no converter is registered for.
  if (!FindTypeConverter(from, to)) throw EReadError();
  if (!ConnectToStateThrough(TOWStateDispatcher::GetByNameCreate(this, name, IsDesignTime(false)), from, to))
    throw EReadError();
}

// Throws when no converter of the state link feeds this pin; otherwise it writes the list that
// ReadStateConverter reads.
void TOWSinkPin::WriteStateConverter(TWriter& Writer) {
  Ref<TOWStateDispatcher> d = Dispatcher();
  TOWBasicPin* source = ConnectionSourcePin();
  auto* conv = source ? dynamic_cast<TOWFormatConverter*>(source->Owner()) : nullptr;
  TOWStateDispatcher::Converter c =
      d && conv ? d->FormatConverterOf(conv->InputPin()) : TOWStateDispatcher::Converter{};
  if (!c.Instance) throw EWriteError("the state link of " + GetFullName(true) + " has no converter");
  Writer.WriteListBegin();
  WriteDispatcherValue(Writer, this, *d);
  Writer.WriteString(FormatGUIDText(c.FromID));
  Writer.WriteString(FormatGUIDText(c.ToID));
  Writer.WriteListEnd();
}

// make() builds a new converter for the registered GUID pair. False when the dispatcher is null or
// no converter is registered.
bool TOWSinkPin::ConnectToStateThrough(const Ref<TOWStateDispatcher>& ADispatcher, const Guid& AFromID,
                                       const Guid& AToID) {
  TOWFormatConverterClass make = FindTypeConverter(AFromID, AToID);
  if (!ADispatcher || !make) return false;
  return JoinStateThrough(ADispatcher, make(), AFromID, AToID, nullptr, nullptr);
}

// The notifications follow only a successful entry, in this order.
bool TOWSinkPin::JoinStateThrough(const Ref<TOWStateDispatcher>& ADispatcher, const Ref<IOWFormatConverter>& AConverter,
                                  const Guid& AFromID, const Guid& AToID, TOWBasicPin* NotifyAfterPin,
                                  TOWPin* ASender) {
  if (!EnterStateThrough(ADispatcher, AConverter, AFromID, AToID, NotifyAfterPin, ASender)) return false;
  BroadcastLinked(ADispatcher.get());
  BroadcastChanged();
  StateLinkChanged();
  return true;
}

// The converter's output pin becomes this sink's source, and its input pin joins the dispatcher
// after NotifyAfterPin.
bool TOWSinkPin::EnterStateThrough(const Ref<TOWStateDispatcher>& ADispatcher,
                                   const Ref<IOWFormatConverter>& AConverter, const Guid& AFromID, const Guid& AToID,
                                   TOWBasicPin* NotifyAfterPin, TOWPin* ASender) {
  // Held from the start: whatever fails below, a new converter goes.
  Ref<IOWFormatConverter> conv = AConverter;
  TOWFormatConverter* c = conv ? conv->Instance() : nullptr;
  if (!ADispatcher || !c || !c->InputPin() || !c->OutputPin()) return false;
  // Refused: the pin keeps the links it has.
  if (!CanConnectTo(c->OutputPin(), true)) return false;
  // This drops the current source or state link before the converter's output is connected.
  Disconnect();
  if (!ConnectAfter(c->OutputPin(), nullptr)) return false;
  // A converter already listed for that input pin is kept; a second entry is not added.
  if (!ADispatcher->FormatConverterOf(c->InputPin()).Instance) ADispatcher->AddFormatConverter({conv, AFromID, AToID});
  ADispatcher->AddPinAfter(c->InputPin(), this, NotifyAfterPin, ASender);
  return true;
}

}  // namespace tavrel
