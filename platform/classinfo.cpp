/*
 * Implements the run-time side of class information: the Value conversions that property setters
 * use, property lookup and listing along a class's parent chain, reading and writing properties by
 * name, and two process-wide registries, one of classes by name and one of integer-constant name
 * mappings. Both registries share the one mutex from RegistryGuard. Integer-constant lookups copy
 * the entry under that lock and then call the mapping functions unlocked. Property lookups walk
 * from a class toward its root, so a derived class's entry for a name is met before its base's.
 * Names are compared with SameText, which is case-insensitive.
 */
#include "platform/classinfo.h"

#include <mutex>

#include "platform/text.h"

namespace tavrel {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Orders names ignoring case. When neither name is less ignoring case and SameText holds, it falls
// back to plain byte order, so "ABC" sorts before "abc". The order stays strict, and stable_sort
// gives a fixed result for names that differ only in case.
bool LessText(const std::string& a, const std::string& b) {
  bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                           [](char x, char y) { return Lower(x) < Lower(y); });
  if (less || !SameText(a, b)) return less;
  return a < b;
}

const char* KindName(const Value& v) {
  // Indexed by Value::index(), so the seven entries follow the order of the variant's
  // alternatives. A new alternative needs a name added here in the same place.
  static const char* const names[] = {"Null", "Boolean", "integer", "float", "string", "object", "method"};
  return names[v.index()];
}

[[noreturn]] void WrongKind(const Value& v, const char* wanted) {
  throw EPropertyError(std::string("a ") + KindName(v) + " value where " + wanted + " is wanted");
}

std::mutex& RegistryGuard() {
  static std::mutex m;
  return m;
}

struct IntegerConsts {
  std::string typeName;
  IdentToIntFn toInt;
  IntToIdentFn toIdent;
};

std::vector<IntegerConsts>& IntegerConstsList() {
  static std::vector<IntegerConsts> list;
  return list;
}

// A copy taken under the lock, so that the mapping runs unlocked.
std::optional<IntegerConsts> FindIntegerConsts(std::string_view typeName) {
  std::lock_guard lock(RegistryGuard());
  for (const IntegerConsts& c : IntegerConstsList())
    if (SameText(c.typeName, typeName)) return c;
  return std::nullopt;
}

}  // namespace

int64_t ValueToInt64(const Value& v) {
  // A bool becomes 0 or 1, so Boolean values can feed integer and enum setters.
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b;
  WrongKind(v, "an integer");
}

long double ValueToFloat(const Value& v) {
  if (auto* f = std::get_if<long double>(&v)) return *f;
  if (auto* i = std::get_if<int64_t>(&v)) return (long double)*i;
  WrongKind(v, "a float");
}

bool ValueToBool(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  WrongKind(v, "a Boolean");
}

const std::string& ValueToString(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  WrongKind(v, "a string");
}

TObject* ValueToObject(const Value& v) {
  if (auto* o = std::get_if<TObject*>(&v)) return *o;
  // Null reads as no object, so an unassigned value clears an object property rather than failing.
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  WrongKind(v, "an object");
}

const MethodRef& ValueToMethod(const Value& v) {
  if (auto* m = std::get_if<MethodRef>(&v)) return *m;
  // A function-local static is returned so that Null yields a reference to an empty MethodRef that
  // outlives the call.
  static const MethodRef none;
  if (std::holds_alternative<std::monostate>(v)) return none;
  WrongKind(v, "an event handler");
}

std::string EnumInfo::NameOf(int64_t value) const {
  // Negative or past-the-end values give an empty string; with names {"a","b"}, NameOf(2) returns
  // "".
  return value >= 0 && uint64_t(value) < names.size() ? names[size_t(value)] : std::string();
}

std::optional<int64_t> EnumInfo::ValueOf(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return int64_t(i);
  return std::nullopt;
}

PropInfo& ClassBuilderBase::AddProp(std::string name) {
  PropInfo& p = ci_.props.emplace_back();
  p.name = std::move(name);
  return p;
}

PropInfo& ClassBuilderBase::Last() {
  // Every modifier such as defaultValue or stored goes through here, so calling one before any
  // prop() throws instead of touching a missing element.
  if (ci_.props.empty()) throw EPropertyError("property modifier before any property");
  return ci_.props.back();
}

// Searches only the ancestors, nearest first, never this class itself. The first match is copied
// with its accessors, marked published and appended to this class's own props. FindProp then meets
// the copy before the base's declaration, and AllProps puts the copy in the base's place.
void ClassBuilderBase::Publish(std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    const PropInfo* base = nullptr;
    for (const ClassInfo* c = ci_.parent; c && !base; c = c->parent)
      for (const PropInfo& p : c->props)
        if (SameText(p.name, name)) {
          base = &p;
          break;
        }
    if (!base) throw EPropertyError("no base class of " + ci_.name + " declares " + std::string(name));
    PropInfo p = *base;
    p.published = true;
    ci_.props.push_back(std::move(p));
  }
}

// Compares by address along the parent chain; a class counts as inheriting from itself.
bool ClassInfo::inheritsFrom(const ClassInfo& ancestor) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == &ancestor) return true;
  return false;
}

bool ClassInfo::isNamedOrDerived(std::string_view className) const {
  // Uses exact, case-sensitive names, unlike the registry and the property lookups.
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c->name == className) return true;
  return false;
}

std::vector<const PropInfo*> AllProps(const ClassInfo& ci, bool sortedByName) {
  std::vector<const ClassInfo*> chain;
  // The chain is built derived-first and walked in reverse, so base properties enter the list
  // first.
  for (const ClassInfo* c = &ci; c; c = c->parent) chain.push_back(c);
  std::vector<const PropInfo*> list;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    for (const PropInfo& p : (*c)->props) {
      auto same = std::find_if(list.begin(), list.end(), [&](const PropInfo* q) { return SameText(q->name, p.name); });
      // A redeclared name replaces the pointer at the base's position. Suppose the base has A and
      // an unpublished B, and the derived class publishes B and adds C. The list is then A, the
      // derived B, C.
      if (same != list.end())
        *same = &p;
      else
        list.push_back(&p);
    }
  // Filtering runs after the merge, so a base's unpublished entry that a derived copy replaced is
  // kept through that copy.
  std::erase_if(list, [](const PropInfo* p) { return !p->published; });
  if (sortedByName)
    std::stable_sort(list.begin(), list.end(),
                     [](const PropInfo* a, const PropInfo* b) { return LessText(a->name, b->name); });
  return list;
}

const PropInfo* FindProp(const ClassInfo& ci, std::string_view name) {
  // Derived classes first: a class's published copy is met before the
  // base's unpublished declaration, which alone is not found.
  for (const ClassInfo* c = &ci; c; c = c->parent)
    for (const PropInfo& p : c->props)
      if (SameText(p.name, name)) return p.published ? &p : nullptr;
  return nullptr;
}

namespace {

const PropInfo& PropOrThrow(const TObject& obj, std::string_view name) {
  const PropInfo* p = FindProp(obj, name);
  if (!p) throw EPropertyError("Property " + std::string(name) + " does not exist in " + obj.ClassName());
  return *p;
}

}  // namespace

Value GetProp(const TObject& obj, std::string_view name) { return PropOrThrow(obj, name).get(obj); }

void SetProp(TObject& obj, std::string_view name, const Value& value) {
  SetPropValue(obj, PropOrThrow(obj, name), value);
}

void SetPropValue(TObject& obj, const PropInfo& p, const Value& value) {
  if (!p.set) throw EPropertyError("Property " + p.name + " of " + obj.ClassName() + " is read-only");
  // The range is checked only for ordinal enum properties; sets are not checked. With three enum
  // names, 3 and -1 are rejected. A value of the wrong kind throws from ValueToInt64 before the
  // setter runs.
  if (p.enumType && p.kind == PropKind::Ordinal) {
    int64_t v = ValueToInt64(value);
    if (v < 0 || uint64_t(v) >= p.enumType->names.size()) throw EPropertyError("value out of range for " + p.name);
  }
  p.set(obj, value);
}

bool IsPublishedProp(const TObject& obj, std::string_view name) { return FindProp(obj, name) != nullptr; }

ClassRegistry& ClassRegistry::Global() {
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::Register(const ClassInfo& ci) {
  std::lock_guard lock(RegistryGuard());
  for (const ClassInfo* c : classes_)
    if (SameText(c->name, ci.name)) {
      // Registering the same ClassInfo again does nothing; a different class whose name matches
      // ignoring case throws.
      if (c == &ci) return;
      throw EOWException("Class " + ci.name + " is already registered");
    }
  classes_.push_back(&ci);
}

void ClassRegistry::Unregister(const ClassInfo& ci) {
  std::lock_guard lock(RegistryGuard());
  // Removes by address, so removing a class that is not registered does nothing.
  classes_.erase(std::remove(classes_.begin(), classes_.end(), &ci), classes_.end());
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
  std::lock_guard lock(RegistryGuard());
  for (const ClassInfo* c : classes_)
    if (SameText(c->name, name)) return c;
  return nullptr;
}

void RegisterClass(const ClassInfo& ci) { ClassRegistry::Global().Register(ci); }
void UnRegisterClass(const ClassInfo& ci) { ClassRegistry::Global().Unregister(ci); }
const ClassInfo* GetClass(std::string_view name) { return ClassRegistry::Global().Find(name); }

void RegisterIntegerConsts(const std::string& typeName, IdentToIntFn toInt, IntToIdentFn toIdent) {
  std::lock_guard lock(RegistryGuard());
  for (const IntegerConsts& c : IntegerConstsList())
    if (SameText(c.typeName, typeName)) {
      // Repeating a registration with the same two functions does nothing.
      if (c.toInt == toInt && c.toIdent == toIdent) return;
      throw EOWException("Names of " + typeName + " are already registered");
    }
  IntegerConstsList().push_back({typeName, toInt, toIdent});
}

void UnRegisterIntegerConsts(std::string_view typeName) {
  std::lock_guard lock(RegistryGuard());
  std::erase_if(IntegerConstsList(), [&](const IntegerConsts& c) { return SameText(c.typeName, typeName); });
}

bool IdentToInt(std::string_view typeName, const std::string& ident, int64_t& value) {
  auto c = FindIntegerConsts(typeName);
  // Returns false when the type is unregistered or lacks that direction's function.
  return c && c->toInt && c->toInt(ident, value);
}

bool IntToIdent(std::string_view typeName, int64_t value, std::string& ident) {
  auto c = FindIntegerConsts(typeName);
  return c && c->toIdent && c->toIdent(value, ident);
}

const ClassInfo& FindClass(std::string_view name) {
  const ClassInfo* c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
  return *c;
}

}  // namespace tavrel
