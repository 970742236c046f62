/*
 * Copies published properties between objects, and streams float properties whose value is zero or
 * NaN under the extra property _Floats. A copy first reads every value from the source into a
 * PublishedValues, then sets the plain values on the destination, then lets each owned sub-object
 * assign itself. Only after that does it raise an error for a property the source lacked. _Floats
 * is a list of name and value pairs written by WriteFloats and read back by ReadFloats, which
 * skips names the object does not have.
 */
#include "framework/LPProperties.h"

#include <cmath>

#include "framework/OWObject.h"
#include "platform/say.h"

namespace tavrel {

bool IsStringValue(TValueType ValueType) {
  return ValueType == vaString || ValueType == vaLString || ValueType == vaWString || ValueType == vaUTF8String;
}

namespace {

const PropInfo& SourceProp(const TPersistent& source, const std::string& name) {
  const PropInfo* p = FindProp(source, name);
  // Raised when the source lacks a property the destination has; ReadPublishedProperties catches
  // it.
  if (!p) throw EPropertyError("Unknown property: '" + name + "' in " + source.ClassName());
  return *p;
}

}  // namespace

PublishedValues ReadPublishedProperties(TPersistent& ADest, TPersistent& ASource, bool ASkipName) {
  PublishedValues out;
  // The destination's properties drive the copy; each one is looked up in the source by name.
  for (const PropInfo* p : AllProps(ADest, true)) {
    if (ASkipName && p->name == "Name") continue;
    if (p->storedConstFalse) continue;
    try {
      if (p->kind == PropKind::Class) {
        auto* dest = dynamic_cast<TPersistent*>(ValueToObject(p->get(ADest)));
        auto* src = dynamic_cast<TPersistent*>(ValueToObject(SourceProp(ASource, p->name).get(ASource)));
        // Only owned sub-objects: references to components and pins stay.
        if (dest && src && !dynamic_cast<TComponent*>(dest) && !dynamic_cast<TOWObject*>(dest))
          out.entries.push_back({p, {}, dest, src});
      } else if (p->writable()) {
        out.entries.push_back({p, SourceProp(ASource, p->name).get(ASource)});
      }
    } catch (const EPropertyError& e) {
      // The first missing property ends the read. Entries gathered before it are still applied,
      // and the error is raised at the end of ApplyPublishedObjects.
      out.missing = e;
      break;
    }
  }
  return out;
}

void ApplyPublishedValues(TPersistent& ADest, const PublishedValues& values) {
  for (auto& e : values.entries)
    if (!e.destObject) SetPropValue(ADest, *e.prop, e.value);
}

void ApplyPublishedObjects(const PublishedValues& values) {
  for (auto& e : values.entries)
    if (e.destObject) e.destObject->Assign(e.sourceObject);
  if (values.missing) throw *values.missing;
}

void CopyPublishedProperties(TPersistent* ADest, TPersistent* ASource, bool ASkipName) {
  if (!ADest || !ASource) throw EConvertError("Cannot copy published properties of nil");
  PublishedValues values = ReadPublishedProperties(*ADest, *ASource, ASkipName);
  ApplyPublishedValues(*ADest, values);
  ApplyPublishedObjects(values);
}

void AssignPublished(TPersistent& ADest, ILPLock& ADestLock, TPersistent& ASource, ILPLock& ASourceLock,
                     bool ASkipName) {
  PublishedValues values;
  {
    // Reading and writing sit in separate blocks, so the source's read lock is released before the
    // destination's write lock is taken, and the two are never held together.
    Ref<IOWLockSection> reading = ASourceLock.ReadLock();
    values = ReadPublishedProperties(ADest, ASource, ASkipName);
  }
  {
    Ref<IOWLockSection> writing = ADestLock.WriteLock();
    ApplyPublishedValues(ADest, values);
  }
  // Sub-objects assign themselves after both sections are gone, outside both locks.
  ApplyPublishedObjects(values);
}

// ---------------------------------------------------------------------------
// _Floats

bool IsFloatsProperty(const PropInfo& prop) {
  // TDateTime, TDate and TTime are float-kinded but are not counted.
  return prop.kind == PropKind::Float && prop.typeName != "TDateTime" && prop.typeName != "TDate" &&
         prop.typeName != "TTime";
}

namespace {

// Zero as the form writer sees it: converted to a double, NaN included.
bool IsZeroFloat(const TPersistent& obj, const PropInfo& prop) {
  double d = double(ValueToFloat(prop.get(obj)));
  return std::isnan(d) || d == 0;
}

}  // namespace

bool HasZeroFloats(const TPersistent& obj) {
  for (const PropInfo* p : AllProps(obj))
    if (IsFloatsProperty(*p) && IsZeroFloat(obj, *p)) return true;
  return false;
}

void WriteFloats(TWriter& Writer, const TPersistent& obj) {
  bool opened = false;
  for (const PropInfo* p : AllProps(obj, true)) {
    if (!IsFloatsProperty(*p)) continue;
    long double v = ValueToFloat(p->get(obj));
    // Only zero and NaN are written: with Gain 0, Rate 44100 and Pan NaN, the list holds Gain and
    // Pan.
    if (!(std::isnan(double(v)) || double(v) == 0)) continue;
    // The outer list is opened at the first match, so with no match nothing at all is written.
    if (!opened) Writer.WriteListBegin();
    opened = true;
    Writer.WriteListBegin();
    Writer.WriteIdent(p->name);
    Writer.WriteFloat(v);
    Writer.WriteListEnd();
  }
  if (opened) Writer.WriteListEnd();
}

void ReadFloats(TReader& Reader, TPersistent& obj) {
  Reader.ReadListBegin();
  // Each entry is a nested list, and the loop stops at the first value that is not a list.
  while (Reader.NextValue() == vaList) {
    Reader.ReadListBegin();
    std::string name = Reader.ReadIdent();
    // The stored value is narrowed to a double before it is set.
    double value = double(Reader.ReadFloat());
    // Names the object does not have are read past and dropped.
    if (const PropInfo* p = FindProp(obj, name)) {
      try {
        SetPropValue(obj, *p, Value((long double)value));
      } catch (const std::exception& e) {
        // A property that refuses the value keeps its own; the rest is read.
        const auto* c = dynamic_cast<const TComponent*>(&obj);
        // The message names the component when it has a name, and the class otherwise.
        const std::string owner = c && !c->Name().empty() ? c->Name() : std::string(obj.ClassName());
        Say({owner, ".", name, " keeps its value, the stored one refused: ", e.what()});
      }
    }
    Reader.ReadListEnd();
  }
  Reader.ReadListEnd();
}

void DefineFloatsProperty(TFiler& Filer, TPersistent& obj) {
  // HasZeroFloats(obj) is given as the last argument, so _Floats depends on at least one float
  // being zero or NaN. The lambdas hold a reference to obj, so obj must outlive the filer's use of
  // them.
  Filer.DefineProperty(
      "_Floats", [&obj](TReader& r) { ReadFloats(r, obj); }, [&obj](TWriter& w) { WriteFloats(w, obj); },
      HasZeroFloats(obj));
}

}  // namespace tavrel
