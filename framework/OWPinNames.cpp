/*
 * Keeps two process-wide pin registries, answers name lookups against them, builds pins' dotted
 * names by walking published class properties, and implements the placeholder pin (TOWUnloadedPin)
 * that records links for a pin that form data names before it exists. Every registry access goes
 * through one recursive mutex (PinStructureSection), and a thread-local flag marks form-link
 * reading. A placeholder comes from Create (directly or through GetByNameCreate / UnloadedPinFor)
 * and records links through ConnectAfter or AddSinkEntry. Once the real pin exists,
 * AdoptUnloadedPin finds the placeholder by name, and PopulatePinAndDestroy moves its links and
 * sink order onto the real pin before Release destroys it. Name lookups, path building and
 * candidate collection all rely on the property walks in PathSearch and PinCollector.
 */
#include "framework/OWPinNames.h"

#include "framework/OWPinList.h"
#include "framework/OWStateDispatcher.h"

#include <algorithm>

#include "platform/classinfo.h"
#include "platform/collection.h"
#include "platform/exceptions.h"
#include "platform/say.h"

namespace tavrel {

// ---------------------------------------------------------------------------
// Registries

namespace {

// The mutex is recursive because the list methods lock it themselves and also call one another
// while holding it (Add calls IndexOf, GetByNameCreate calls both lookups and Create).
struct PinRegistries {
  std::recursive_mutex section;
  // Remove only takes a pin out of this registry; it never deletes it.
  TOWInternalPinList pins;                       // not owned
  // Remove on this registry deletes the placeholder. Only TOWUnloadedPin::Create adds to it.
  TOWPinListBasic unloaded{/*AOwnsPins=*/true};  // placeholders
};

// A function-local static, so it is built on first use, and the language makes that first
// construction thread-safe.
PinRegistries& Registries() {
  static PinRegistries r;
  return r;
}

// Each thread has its own flag, so one thread reading form links does not change IsDesignTime
// answers on another.
thread_local bool tReadingFormLinks = false;

// Drops the root segment: "fmMain.Mixer1.Inputs._Pin0" gives "Mixer1.Inputs._Pin0". A name without
// a dot comes back unchanged.
std::string WithoutFirstSegment(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// "fmMain.Mixer1" gives "fmMain". A name without a dot gives an empty string, not the name.
std::string FirstSegment(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// Matches the display name either with or without its root segment.
bool HasDisplayName(TOWBasicPin* APin, const std::string& AName) {
  return APin->GetFullName(false) == AName || APin->GetFullName(true) == AName;
}

}  // namespace

std::recursive_mutex& PinStructureSection() { return Registries().section; }

// ---------------------------------------------------------------------------
// TOWPinListBasic, TOWInternalPinList

TOWPinListBasic::TOWPinListBasic(bool AOwnsPins) : FOwnsPins(AOwnsPins) {}

// Adding a pin that is already held adds no second entry; it returns the existing index.
int TOWPinListBasic::Add(TOWBasicPin* APin) {
  std::lock_guard hold(PinStructureSection());
  if (int i = IndexOf(APin); i >= 0) return i;
  FPins.push_back(APin);
  return int(FPins.size()) - 1;
}

// Returns false and deletes nothing when the pin is absent. An owning list erases the entry before
// deleting, so the pin's destructor no longer finds itself here.
bool TOWPinListBasic::Remove(TOWBasicPin* APin) {
  std::lock_guard hold(PinStructureSection());
  auto it = std::find(FPins.begin(), FPins.end(), APin);
  if (it == FPins.end()) return false;
  FPins.erase(it);
  if (FOwnsPins) delete APin;
  return true;
}

int TOWPinListBasic::IndexOf(const TOWBasicPin* APin) {
  std::lock_guard hold(PinStructureSection());
  auto it = std::find(FPins.begin(), FPins.end(), APin);
  return it == FPins.end() ? -1 : int(it - FPins.begin());
}

int TOWPinListBasic::Count() {
  std::lock_guard hold(PinStructureSection());
  return int(FPins.size());
}

// An index out of range gives nullptr instead of failing, which callers rely on when the list
// shrinks under them.
TOWBasicPin* TOWPinListBasic::Items(int Index) {
  std::lock_guard hold(PinStructureSection());
  return Index >= 0 && size_t(Index) < FPins.size() ? FPins[size_t(Index)] : nullptr;
}

// Returns a copy, so callers can iterate and call into pins without holding the section.
std::vector<TOWBasicPin*> TOWPinListBasic::Pins() {
  std::lock_guard hold(PinStructureSection());
  return FPins;
}

// APinName is a rooted ident name. For APinName "fmMain.Mixer1.Inputs._Pin0", shortName is
// "Mixer1.Inputs._Pin0", so a pin whose rooted name is only that shorter form still matches.
TOWBasicPin* TOWPinListBasic::GetByIdentName(TComponent* ARoot, const std::string& APinName) {
  const std::string shortName = WithoutFirstSegment(APinName);
  std::lock_guard hold(PinStructureSection());
  for (TOWBasicPin* p : FPins) {
    TComponent* root = p->GetRoot();
    if (root && ARoot && root != ARoot) {
      // A pin under a different root than ARoot matches only by its full rooted ident name, and
      // only when its root name differs from ARoot's.
      if (p->GetRootName() != ARoot->Name() && p->GetFullIdentName(true) == APinName) return p;
      continue;
    }
    // Otherwise the unrooted ident name is tried, but only for pins under ARoot's name (or for any
    // pin when ARoot is null).
    if ((!ARoot || p->GetRootName() == ARoot->Name()) && p->GetFullIdentName(false) == APinName) return p;
    std::string full = p->GetFullIdentName(true);
    if (full == APinName || full == shortName) return p;
  }
  return nullptr;
}

// Unlike the ident lookup, pins under a different root than ARoot are skipped outright.
TOWBasicPin* TOWPinListBasic::GetByDisplayName(TComponent* ARoot, const std::string& APinName) {
  std::lock_guard hold(PinStructureSection());
  for (TOWBasicPin* p : FPins) {
    TComponent* root = p->GetRoot();
    if (root && ARoot && root != ARoot) continue;
    if (HasDisplayName(p, APinName)) return p;
  }
  return nullptr;
}

// An empty ident name gives nullptr and creates nothing. The section is held from the lookups
// through Create, so two threads asking the same unknown name cannot both create a placeholder.
TOWBasicPin* TOWInternalPinList::GetByNameCreate(TComponent* ARoot, TOWPinType AType, const std::string& APinIdentName,
                                                 const std::string& APinDisplayName, const std::string& ACreatedFrom) {
  if (APinIdentName.empty()) return nullptr;
  std::lock_guard hold(PinStructureSection());
  if (TOWBasicPin* p = GetByIdentName(ARoot, APinIdentName)) return p;
  if (TOWBasicPin* p = GetByDisplayName(ARoot, APinDisplayName)) return p;
  return TOWUnloadedPin::Create(ARoot, AType, APinIdentName, APinDisplayName, ACreatedFrom);
}

// ---------------------------------------------------------------------------
// Registries

void EnterPinRegistry(TOWBasicPin* APin) { Registries().pins.Add(APin); }

// Only a pin that was actually registered and is asked to be forgotten makes the remaining pins
// drop their references to it.
void LeavePinRegistry(TOWBasicPin* APin, bool AForget) {
  TOWInternalPinList& pins = Registries().pins;
  std::lock_guard hold(PinStructureSection());
  if (!pins.Remove(APin) || !AForget) return;
  // A pin asked may make others go: each index is looked at once more.
  for (int i = pins.Count(); i-- > 0;)
    if (TOWBasicPin* p = pins.Items(i)) p->RemovePinReferences(APin);
}

// Looks through every registered pin, placeholders included.
TOWBasicPin* PinGetByIdentName(TComponent* ARoot, const std::string& APinName) {
  return Registries().pins.GetByIdentName(ARoot, APinName);
}

// Null entries are skipped. The first pin whose display name matches with or without its root
// wins.
TOWBasicPin* FirstPinNamed(const std::vector<TOWBasicPin*>& APins, const std::string& AName) {
  for (TOWBasicPin* p : APins)
    if (p && HasDisplayName(p, AName)) return p;
  return nullptr;
}

TOWBasicPin* PinGetByDisplayName(TComponent* ARoot, const std::string& APinName) {
  return Registries().pins.GetByDisplayName(ARoot, APinName);
}

TOWBasicPin* PinGetByNameCreate(TComponent* ARoot, TOWPinType AType, const std::string& APinIdentName,
                                const std::string& APinDisplayName, const std::string& ACreatedFrom) {
  return Registries().pins.GetByNameCreate(ARoot, AType, APinIdentName, APinDisplayName, ACreatedFrom);
}

// The cast holds because only Create adds to this registry.
TOWUnloadedPin* UnloadedGetByIdentName(TComponent* ARoot, const std::string& APinName) {
  // The unloaded-pin registry holds placeholders only.
  return static_cast<TOWUnloadedPin*>(Registries().unloaded.GetByIdentName(ARoot, APinName));
}

// The placeholder is rooted at AFrom's root, not APin's. The names are computed before the section
// is taken, and an existing placeholder with the same rooted ident name is reused.
TOWUnloadedPin* UnloadedPinFor(TOWPinType AType, TOWBasicPin* APin, TOWBasicPin* AFrom) {
  TComponent* root = AFrom->GetRoot();
  std::string ident = APin->GetFullIdentName(true);
  std::string display = APin->GetFullName(true);
  std::string from = AFrom->GetFullName(true);
  std::lock_guard hold(Registries().section);
  if (TOWUnloadedPin* p = UnloadedGetByIdentName(root, ident)) return p;
  return TOWUnloadedPin::Create(root, AType, ident, display, from);
}

std::vector<TOWBasicPin*> RegisteredPins() { return Registries().pins.Pins(); }

// Each entry is a placeholder, since only Create adds to this registry.
std::vector<TOWUnloadedPin*> UnloadedPins() {
  std::vector<TOWUnloadedPin*> r;
  for (TOWBasicPin* p : Registries().unloaded.Pins()) r.push_back(static_cast<TOWUnloadedPin*>(p));
  return r;
}

// The section is held only long enough to pick the last placeholder. Release runs after the
// section is dropped, and the placeholder leaving the registry inside Release is what moves the
// loop on until the registry is empty.
void ClearUnloadedPins() {
  TOWPinListBasic& unloaded = Registries().unloaded;
  for (;;) {
    TOWBasicPin* p;
    {
      std::lock_guard hold(Registries().section);
      if (unloaded.Count() == 0) return;
      p = unloaded.Items(unloaded.Count() - 1);
    }
    static_cast<TOWUnloadedPin*>(p)->Release();
  }
}

bool IsReadingFormLinks() { return tReadingFormLinks; }
// Keeps the previous flag and restores it in the destructor, so nested reading scopes unwind
// correctly.
TOWFormLinkReading::TOWFormLinkReading() : FOld(tReadingFormLinks) { tReadingFormLinks = true; }
TOWFormLinkReading::~TOWFormLinkReading() { tReadingFormLinks = FOld; }

// ---------------------------------------------------------------------------
// Names

TComponent* ComponentRoot(TComponent* AComponent) {
  // Climbs owners until the next one is the application object or the component itself is a form
  // root. A component without an owner is its own root, and nullptr stays nullptr.
  TComponent* c = AComponent;
  while (c && c->Owner() && !c->Owner()->IsApplicationObject() && !c->IsFormRoot()) c = c->Owner();
  return c;
}

namespace {

// Depth-first search of an object's class-valued published properties for target, building the
// dotted path that leads to it. identMode picks "_Pin<i>" / "._Item<j>" steps over entry names /
// "[j]".
struct PathSearch {
  std::string_view className;
  const TObject* target;
  bool identMode;
  std::vector<const TObject*> visited;

  bool Search(const TObject* obj, const std::string& prefix, std::string& result) {
    for (const PropInfo* p : AllProps(*obj)) {
      if (p->kind != PropKind::Class) continue;
      TObject* value = ValueToObject(p->get(*obj));
      if (!value) continue;
      // A direct property hit: the path ends with that property's name.
      if (value == target) {
        result = prefix + p->name;
        return true;
      }
      // Inside a pin list the target is found by index, and it counts only if its class is
      // className or derived from it. Example: "Inputs._Pin0" in ident mode, "Inputs.Left" in
      // display mode.
      if (auto* list = dynamic_cast<TOWPinList*>(value)) {
        int i = list->IndexOf(dynamic_cast<const TOWBasicPin*>(target));
        if (i < 0 || !target->ClassType().isNamedOrDerived(className)) continue;
        result = prefix + p->name + "." + (identMode ? "_Pin" + std::to_string(i) : list->GetPinName(i));
        return true;
      }
      // Components are not descended into, and neither are objects that are not TPersistent.
      if (dynamic_cast<TComponent*>(value) || !dynamic_cast<TPersistent*>(value)) continue;
      // The visited list stops property cycles and shared objects from being walked twice.
      if (std::find(visited.begin(), visited.end(), value) != visited.end()) continue;
      visited.push_back(value);
      // A collection is searched first through its own properties, then item by item, for example
      // "Items._Item2." in ident mode or "Items[2]." otherwise.
      if (Search(value, prefix + p->name + ".", result)) return true;
      if (auto* coll = dynamic_cast<TCollection*>(value)) {
        for (int j = 0; j < coll->Count(); ++j) {
          TCollectionItem* item = coll->Items(j);
          visited.push_back(item);
          std::string step =
              identMode ? p->name + "._Item" + std::to_string(j) : p->name + "[" + std::to_string(j) + "]";
          if (Search(item, prefix + step + ".", result)) return true;
        }
      }
    }
    return false;
  }
};

}  // namespace

namespace {

// Gathers every pin of a wanted class reachable through published properties, with its path. It
// uses the same stepping rules as PathSearch but keeps walking after each find.
struct PinCollector {
  std::string_view className;
  bool identMode;
  TOWPinPaths& list;
  std::vector<const TObject*> visited;
  // Levels run from 0, so properties are followed at most 21 objects deep.
  static constexpr int kMaxLevel = 20;

  bool IsWanted(TObject* value) const { return value->ClassType().isNamedOrDerived(className); }

  void Collect(const TObject* obj, const std::string& prefix, int level) {
    if (level > kMaxLevel) return;
    for (const PropInfo* p : AllProps(*obj)) {
      if (p->kind != PropKind::Class) continue;
      TObject* value = ValueToObject(p->get(*obj));
      if (!value) continue;
      // A wanted object is never descended into. A wanted object that is not a pin is skipped
      // without being recorded.
      if (IsWanted(value)) {
        if (auto* pin = dynamic_cast<TOWBasicPin*>(value)) list.push_back({prefix + p->name, pin});
        continue;
      }
      // Null entries and entries of an unwanted class are left out. Pin lists are not descended
      // into further.
      if (auto* pins = dynamic_cast<TOWPinList*>(value)) {
        for (int i = 0; i < pins->Count(); ++i)
          if (TOWBasicPin* pin = pins->GetPin(i); pin && IsWanted(pin))
            list.push_back(
                {prefix + p->name + "." + (identMode ? "_Pin" + std::to_string(i) : pins->GetPinName(i)), pin});
        continue;
      }
      if (dynamic_cast<TComponent*>(value) || !dynamic_cast<TPersistent*>(value)) continue;
      if (std::find(visited.begin(), visited.end(), value) != visited.end()) continue;
      visited.push_back(value);
      // Here collection items are walked before the collection's own properties, and the items are
      // not added to visited.
      if (auto* coll = dynamic_cast<TCollection*>(value))
        for (int j = 0; j < coll->Count(); ++j) {
          std::string step =
              identMode ? p->name + "._Item" + std::to_string(j) : p->name + "[" + std::to_string(j) + "]";
          Collect(coll->Items(j), prefix + step + ".", level + 1);
        }
      Collect(value, prefix + p->name + ".", level + 1);
    }
  }
};

}  // namespace

// An installed hook is tried first. The atomics let a hook be set while walks run on other
// threads.
std::atomic<TOWPinPathFinder> PinPathFinderHook{nullptr};
std::atomic<TOWPinCollector> PinCollectorHook{nullptr};

// A null or destroying component adds nothing and counts as complete. A hook that answers false
// leaves the built-in walk to run.
bool CollectPinPaths(TComponent* AComponent, std::string_view AClassName, bool IdentMode, TOWPinPaths& AList) {
  if (TOWPinCollector hook = PinCollectorHook.load(); hook && hook(AComponent, AClassName, IdentMode, AList))
    return true;
  if (!AComponent || AComponent->HasState(csDestroying)) return true;
  PinCollector c{AClassName, IdentMode, AList, {}};
  try {
    c.Collect(AComponent, "", 0);
    return true;
  } catch (...) {
    // Anything already appended to AList stays there.
    return false;  // a failing getter ends the walk, which the answer says; what was found stays
  }
}

// Recurses through every owned component. It keeps only pins owned by the component whose
// properties led to them, so a nested component's pins are listed under that component's own name.
bool CollectCandidatePins(TOWPinPaths& AList, TComponent* AComponent, TOWBasicPin* APin, int Flags,
                          const std::string& APrefix, const std::string& ASeparator) {
  if (!AComponent || !APin) return true;
  bool complete = true;
  for (int i = 0; i < AComponent->ComponentCount(); ++i) {
    TComponent* comp = AComponent->Components(i);
    TOWPinPaths found;
    if (!CollectPinPaths(comp, "TOWPin", false, found)) complete = false;
    for (const TOWPinPath& f : found) {
      if (f.Pin->Owner() != comp) continue;
      // Flag 1 asks for compatibility, and flag 4 (which only counts together with flag 1) also
      // rejects pins APin directly depends on. Without flag 1, CanConnectTo decides.
      bool accept = (Flags & 1) ? APin->IsCompatible(f.Pin, true) && (!(Flags & 4) || !APin->DirectDependsOn(f.Pin))
                                : APin->CanConnectTo(f.Pin, true);
      if (!accept) continue;
      // With prefix "fmMain", separator "." and path "Inputs.Left" on Mixer1, the entry becomes
      // "fmMain.Mixer1.Inputs.Left".
      std::string name = comp->Name() + ASeparator + f.Path;
      AList.push_back({APrefix.empty() ? name : APrefix + ASeparator + name, f.Pin});
    }
    // A failed walk in one subtree marks the whole answer incomplete, but the remaining components
    // are still collected.
    if (!CollectCandidatePins(AList, comp, APin, Flags, APrefix, ASeparator)) complete = false;
  }
  return complete;
}

// Candidates under another root carry that root's name as a prefix; those under APin's own root
// have none.
bool CollectLinkCandidates(TOWBasicPin* APin, TComponent* ARoot, TOWPinPaths& AList) {
  TComponent* own = APin->GetRoot();
  if (ARoot && ARoot != own) return CollectCandidatePins(AList, ARoot, APin, 1, ARoot->Name(), ".");
  return CollectCandidatePins(AList, own, APin, 1, "", ".");
}

// A hook answering false leaves the built-in search to run. A null or destroying owner gives an
// empty path.
std::string FindPinPropertyPath(TComponent* AComponent, std::string_view AClassName, const TObject* ATarget,
                                bool IdentMode) {
  if (TOWPinPathFinder hook = PinPathFinderHook.load()) {
    std::string path;
    if (hook(AComponent, AClassName, ATarget, IdentMode, path)) return path;
  }
  if (!AComponent || AComponent->HasState(csDestroying)) return {};
  try {
    PathSearch s{AClassName, ATarget, IdentMode, {}};
    std::string result;
    return s.Search(AComponent, "", result) ? result : std::string();
  } catch (...) {
    // A failing getter means "not found", which would name the pin wrongly unsaid.
    Say({AComponent->Name(),
         ": a property failed while a pin's path was sought: ", ExceptionText(std::current_exception())});
    return {};
  }
}

TComponent* TOWBasicPin::GetRoot() { return ComponentRoot(FOwner); }

// Assembles owner name plus property path, then optionally the root. For root fmMain, owner Mixer1
// and entry 0 "Left" of its Inputs list, the ident form with root is "fmMain.Mixer1.Inputs._Pin0"
// and the display form is "fmMain.Mixer1.Inputs.Left".
static std::string BuildFullName(TOWBasicPin* pin, TComponent* owner, bool ident, bool withRoot) {
  auto* real = dynamic_cast<TOWPin*>(pin);
  // A real pin without an owner answers with the name it was loaded under, if it has one.
  if (!owner) return real && !real->LoadName().empty() ? real->LoadName() : "(No owner)";
  std::string path;
  if (owner->HasState(csDestroying)) {
    // Its properties cannot be walked any more: the path it last had.
    path = pin->LastPath(ident);
  } else {
    TOWPinList* list = pin->OwnerPinList();
    std::string found;
    // Only a list belonging to the pin's own owner names the pin by list entry. Any other pin is
    // sought as a property of its owner.
    if (int i = list && list->Owner() == owner ? list->IndexOf(pin) : -1; i >= 0) {
      found = FindPinPropertyPath(owner, "TOWPinList", list, ident);
      path = found + "." + (ident ? "_Pin" + std::to_string(i) : list->GetPinName(i));
    } else {
      path = found = FindPinPropertyPath(owner, "TOWPin", pin, ident);
    }
    // The path is remembered only when the search found something, and that cached path serves
    // once the owner is destroying.
    if (!found.empty()) pin->RememberPath(ident, path);
  }
  std::string name = owner->Name() + "." + path;
  if (!withRoot) return name;
  TComponent* root = pin->GetRoot();
  // When the owner is its own root, the root is not repeated.
  if (root && root != owner) return root->Name() + "." + name;
  // An owner that has lost its own owner still names the root it had.
  if (std::string lost = real ? real->LostRootName() : std::string(); !lost.empty()) return lost + "." + name;
  return name;
}

std::string TOWBasicPin::GetFullName(bool IncludeRootForm) {
  return BuildFullName(this, FOwner, false, IncludeRootForm);
}

std::string TOWBasicPin::GetFullIdentName(bool IncludeRootForm) {
  return BuildFullName(this, FOwner, true, IncludeRootForm);
}

// The first segment of the rooted ident name; empty when that name has no dot.
std::string TOWBasicPin::GetRootName() { return FirstSegment(GetFullIdentName(true)); }

// "Mixer1.Inputs._Pin0" becomes "Inputs._Pin0": the path within the owner.
std::string TOWPin::GetSaveName() { return WithoutFirstSegment(GetFullIdentName(false)); }

// "fmMain.Mixer1.Inputs._Pin0" gives "Mixer1.Inputs". A name without a dot gives an empty string.
std::string TOWBasicPin::GetOwnerName() {
  std::string name = GetFullIdentName(true);
  if (name.find('.') == std::string::npos) return {};
  name = WithoutFirstSegment(name);
  size_t last = name.rfind('.');
  return last == std::string::npos ? name : name.substr(0, last);
}

// Loops because several placeholders may carry this pin's name under different forms. Each
// PopulatePinAndDestroy releases the one found, so the next turn finds another or stops. The root
// is re-read every turn.
void TOWBasicPin::AdoptUnloadedPin() {
  try {
    for (;;) {
      TComponent* root = GetRoot();
      TOWUnloadedPin* found = nullptr;
      for (const std::string& n :
           {GetFullName(true), GetFullName(false), GetFullIdentName(true), GetFullIdentName(false)})
        if ((found = UnloadedGetByIdentName(root, n))) break;
      if (!found) return;
      found->PopulatePinAndDestroy(this);
    }
  } catch (const Exception&) {
    // Adoption is best effort: the links read next still resolve by name.
  }
}

namespace {

// Two members: the other one's name; otherwise the link's name.
std::string StateLinkText(TOWBasicPin* APin, TOWStateDispatcher& d) {
  if (d.PinCount() != 2) return d.Name();
  TOWBasicPin* first = d.GetPin(0);
  // The pins are compared by rooted ident name, not by pointer. A missing second member falls back
  // to the link's name.
  TOWBasicPin* other = first->GetFullIdentName(true) == APin->GetFullIdentName(true) ? d.GetPin(1) : first;
  return other ? other->GetFullName(true) : d.Name();
}

}  // namespace

// A dispatcher without members counts as no state link. With 2 sinks and a dispatcher of 3 pins, a
// source reads "( 4 Links )". A single sink alone is shown by its name, rooted only when its root
// differs.
std::string GetLinkDisplayName(TOWBasicPin* APin) {
  const std::string none = "(Disconnected)";
  auto* pin = dynamic_cast<TOWPin*>(APin);
  Ref<TOWStateDispatcher> d = pin ? pin->Dispatcher() : nullptr;
  if (d && d->PinCount() == 0) d = nullptr;
  if (auto* src = dynamic_cast<TOWSourcePin*>(APin)) {
    int n = src->SinkCount();
    if (n > 0 && d) return "( " + std::to_string(n + d->PinCount() - 1) + " Links )";
    if (n > 1) return "( " + std::to_string(n) + " Links )";
    if (n == 1) {
      TOWBasicPin* sink = src->GetSinkPin(0);
      return sink->GetFullName(sink->GetRootName() != APin->GetRootName());
    }
  }
  if (auto* sink = dynamic_cast<TOWSinkPin*>(APin))
    if (std::string source = sink->GetSourceLinkName(); !source.empty()) return source;
  return d ? StateLinkText(APin, *d) : none;
}

// An empty name disconnects. When the candidate walk was incomplete, the answer is true even if no
// candidate matched or Connect failed.
bool TOWStatePin::TryLinkTo(TComponent* Root, const std::string& SinkName) {
  if (SinkName.empty()) {
    Disconnect();
    return true;
  }
  TOWPinPaths candidates;
  bool complete = CollectLinkCandidates(this, Root, candidates);
  // Candidates under the pin's own root carry no prefix, so "fmMain.Mixer1.Inputs.Left" matches
  // path "Mixer1.Inputs.Left" when the own root is fmMain.
  const std::string rooted = GetRootName() + ".";
  for (const TOWPinPath& c : candidates)
    if (c.Path == SinkName || rooted + c.Path == SinkName) return Connect(c.Pin) || !complete;
  return !complete;
}

bool TOWStatePin::ConnectByName(TComponent* ARoot, const std::string& AName) {
  // "(Disconnected)" is the text GetLinkDisplayName shows for no link, so reading it back
  // disconnects.
  if (AName.empty() || AName == "(Disconnected)") {
    Disconnect();
    return true;
  }
  // A state link of that name is tried first. Only when none is found or joining it fails is the
  // name resolved as a pin.
  if (Ref<TOWStateDispatcher> d = TOWStateDispatcher::GetByName(AName, true); d && ConnectToState(d)) return true;
  return TryLinkTo(ARoot, AName);
}

// ---------------------------------------------------------------------------
// TOWUnloadedPin

const ClassInfo& TOWUnloadedPin::Class() {
  // Built once, with TOWBasicPin as its base class.
  static const ClassInfo ci = ClassBuilder<TOWUnloadedPin>("TOWUnloadedPin", TOWBasicPin::Class()).build();
  return ci;
}

TOWUnloadedPin::TOWUnloadedPin(TComponent* ARoot, TOWPinType AType, const std::string& APinIdentName,
                               const std::string& APinDisplayName, const std::string& ACreatedFrom)
    : TOWBasicPin(nullptr, nullptr),
      FDisplayName(APinDisplayName),
      FIdentName(APinIdentName),
      FType(AType),
      FCreatedFrom(ACreatedFrom) {
  // FRoot is kept only when the root's name is the ident name's first segment. Design time follows
  // the root's csDesigning state.
  if (ARoot) {
    FDesignTime = ARoot->HasState(csDesigning);
    if (ARoot->Name() == FirstSegment(FIdentName)) FRoot = ARoot;
  }
}

TOWUnloadedPin::~TOWUnloadedPin() = default;

TOWUnloadedPin* TOWUnloadedPin::Create(TComponent* ARoot, TOWPinType AType, const std::string& APinIdentName,
                                       const std::string& APinDisplayName, const std::string& ACreatedFrom) {
  // The registry owns the new placeholder from here on; Release is how it goes.
  std::lock_guard hold(Registries().section);
  auto* p = new TOWUnloadedPin(ARoot, AType, APinIdentName, APinDisplayName, ACreatedFrom);
  Registries().unloaded.Add(p);
  return p;
}

std::string TOWUnloadedPin::GetFullName(bool IncludeRootForm) {
  // The rooted form is the stored display name. The unrooted form comes from the ident name, not
  // from the display name.
  return IncludeRootForm ? FDisplayName : WithoutFirstSegment(FIdentName);
}

// The last segment of the display name, for example "Left" from "fmMain.Mixer1.Inputs.Left".
std::string TOWUnloadedPin::BuildName() {
  size_t dot = FDisplayName.rfind('.');
  return dot == std::string::npos ? FDisplayName : FDisplayName.substr(dot + 1);
}

std::string TOWUnloadedPin::GetFullIdentName(bool IncludeRootForm) {
  return IncludeRootForm ? FIdentName : WithoutFirstSegment(FIdentName);
}

// False only while form links are being read on this thread and AEvenWhileLoading is false.
bool TOWUnloadedPin::IsDesignTime(bool AEvenWhileLoading) { return !(IsReadingFormLinks() && !AEvenWhileLoading); }

// A copy, taken under the guard, for callers that then call into other pins.
std::vector<TOWUnloadedPin::Link> TOWUnloadedPin::Links() {
  std::lock_guard hold(FLinksGuard);
  return FConnectedPins;
}

// Null or itself is refused, and a pin already linked answers true with no further change. The
// link is recorded under the guard, and the other pin is told only after the guard is released: a
// source gets a sink entry, while a sink drops its source and takes the placeholder instead.
bool TOWUnloadedPin::ConnectAfter(TOWBasicPin* OtherPin, TOWBasicPin* NotifyAfterPin) {
  if (!OtherPin || OtherPin == this) return false;
  {
    std::lock_guard hold(FLinksGuard);
    for (auto& l : FConnectedPins)
      if (l.Pin == OtherPin) return true;
    FConnectedPins.push_back({OtherPin, NotifyAfterPin});
  }
  if (dynamic_cast<TOWSourcePin*>(OtherPin)) {
    OtherPin->AddSinkEntry(this, NotifyAfterPin);
  } else if (auto* sink = dynamic_cast<TOWSinkPin*>(OtherPin)) {
    sink->Disconnect();
    sink->TakeUnloadedSource(this);
  }
  return true;
}

// Unlike ConnectAfter this neither checks for duplicates nor tells APin.
void TOWUnloadedPin::AddSinkEntry(TOWBasicPin* APin, TOWBasicPin* AAfterPin) {
  if (!APin) return;
  std::lock_guard hold(FLinksGuard);
  FConnectedPins.push_back({APin, AAfterPin});
}

// Only the first link to APin goes. The second argument is ignored.
void TOWUnloadedPin::RemoveConnection(TOWBasicPin* APin, bool) {
  std::lock_guard hold(FLinksGuard);
  for (auto it = FConnectedPins.begin(); it != FConnectedPins.end(); ++it)
    if (it->Pin == APin) {
      FConnectedPins.erase(it);
      return;
    }
}

// Every link to APin goes, not only the first.
void TOWUnloadedPin::RemovePinReferences(TOWBasicPin* APin) {
  std::lock_guard hold(FLinksGuard);
  std::erase_if(FConnectedPins, [&](const Link& l) { return l.Pin == APin; });
  // A link recorded after APin is served after none once APin has gone.
  for (Link& l : FConnectedPins)
    if (l.After == APin) l.After = nullptr;
}

void TOWUnloadedPin::ReplacePinReferences(TOWBasicPin* AOldPin, TOWBasicPin* ANewPin) {
  std::lock_guard hold(FLinksGuard);
  for (auto& l : FConnectedPins) {
    if (l.Pin == AOldPin) l.Pin = ANewPin;
    if (l.After == AOldPin) l.After = ANewPin;
  }
}

// Only the placeholder's record is cleared; the linked pins are not told.
void TOWUnloadedPin::Disconnect() {
  std::lock_guard hold(FLinksGuard);
  FConnectedPins.clear();
}

bool TOWUnloadedPin::IsConnected() {
  std::lock_guard hold(FLinksGuard);
  return !FConnectedPins.empty();
}

bool TOWUnloadedPin::IsConnectedTo(TOWBasicPin* OtherPin) {
  std::lock_guard hold(FLinksGuard);
  for (auto& l : FConnectedPins)
    if (l.Pin == OtherPin) return true;
  return false;
}

int TOWUnloadedPin::ConnectedPinCount() {
  std::lock_guard hold(FLinksGuard);
  return int(FConnectedPins.size());
}

TOWBasicPin* TOWUnloadedPin::GetConnectedPin(int Index) {
  std::lock_guard hold(FLinksGuard);
  return Index >= 0 && size_t(Index) < FConnectedPins.size() ? FConnectedPins[size_t(Index)].Pin : nullptr;
}

// The After of the first link to APin, or nullptr when there is none.
TOWBasicPin* TOWUnloadedPin::GetAfterPin(TOWBasicPin* APin) {
  std::lock_guard hold(FLinksGuard);
  for (auto& l : FConnectedPins)
    if (l.Pin == APin) return l.After;
  return nullptr;
}

void TOWUnloadedPin::SetInEditor(bool Value) {
  FInEditor = Value;
  if (!Value) RemoveIfUnused();
}

// FInRemove makes calls made while the placeholder is being released or populated return at once.
void TOWUnloadedPin::RemoveIfUnused() {
  if (FInRemove || FInEditor || FOwnedByList || IsConnected()) return;
  Release();
}

// FInRemove is set first so that any RemoveIfUnused call made during the disconnects below returns
// at once. The loop runs over a copy of the links.
void TOWUnloadedPin::Release() {
  FInRemove = true;
  // Pins still linked to the placeholder drop that link first; the others
  // drop their references when it leaves the pin registry.
  for (const Link& l : Links()) {
    // A sink is disconnected only while its source is still this placeholder.
    if (auto* src = dynamic_cast<TOWSourcePin*>(l.Pin))
      src->RemoveConnection(this, false);
    else if (auto* sink = dynamic_cast<TOWSinkPin*>(l.Pin); sink && sink->SourcePin() == this)
      sink->Disconnect();
  }
  // The registry owns the placeholder: taken out, it is destroyed.
  if (!Registries().unloaded.Remove(this)) delete this;
}

// Every other registered pin first points at APin instead of the placeholder. Each linked source's
// sink order is captured with APin in the placeholder's place, the links are moved onto APin, and
// then the captured orders are applied.
void TOWUnloadedPin::PopulatePinAndDestroy(TOWBasicPin* APin) {
  // Stops the disconnects below from releasing the placeholder before its links have moved.
  FInRemove = true;
  for (TOWBasicPin* p : RegisteredPins())
    if (p != this) p->ReplacePinReferences(this, APin);
  std::vector<Link> links = Links();
  // Link order is delivery order: the real pin takes the placeholder's place
  // among a source's sinks, and a real source keeps the placeholder's order.
  struct Order {
    TOWSourcePin* Source;
    std::vector<TOWBasicPin*> Sinks;
  };
  std::vector<Order> orders;
  std::vector<TOWBasicPin*> own;
  for (const Link& l : links) {
    // own keeps the placeholder's link order, which an APin that is a source gets as its sink
    // order.
    own.push_back(l.Pin);
    auto* src = dynamic_cast<TOWSourcePin*>(l.Pin);
    if (!src || l.Pin == APin) continue;
    Order o{src, {}};
    for (int i = 0; i < src->SinkCount(); ++i) {
      TOWBasicPin* p = src->GetSinkPin(i);
      o.Sinks.push_back(p == this ? APin : p);
    }
    orders.push_back(std::move(o));
  }
  // Links are moved last-recorded first, each with the After it was recorded with. The order
  // sources deliver in is set afterwards by the OrderSinkEntries calls.
  for (size_t i = links.size(); i-- > 0;) {
    const Link& l = links[i];
    if (l.Pin == APin) continue;
    APin->ConnectAfter(l.Pin, l.After);
    l.Pin->DisconnectFrom(this);
    // When DisconnectFrom left the link in place, the connection to the placeholder is removed
    // directly.
    if (l.Pin->IsConnectedTo(this)) l.Pin->RemoveConnection(this, false);
  }
  for (const Order& o : orders) o.Source->OrderSinkEntries(o.Sinks);
  if (auto* src = dynamic_cast<TOWSourcePin*>(APin)) src->OrderSinkEntries(own);
  // The placeholder leaves the unloaded registry, which destroys it, so it must not be used after
  // this call.
  Release();
}

}  // namespace tavrel
