/*
 * Gives the two root classes their class information and TPersistent its default copying: Assign
 * passes a non-null source to the source's AssignTo, whose default raises EConvertError naming
 * both classes.
 */
#include "platform/object.h"

#include "platform/classinfo.h"
#include "platform/exceptions.h"

namespace tavrel {

const ClassInfo& TObject::Class() {
  static const ClassInfo info("TObject", nullptr);
  return info;
}

const std::string& TObject::ClassName() const { return ClassType().name; }

bool TObject::InheritsFrom(const ClassInfo& ancestor) const { return ClassType().inheritsFrom(ancestor); }

const ClassInfo& TPersistent::Class() {
  static const ClassInfo info = ClassBuilder<TPersistent>("TPersistent", TObject::Class()).build();
  return info;
}

// Either side can supply the copy: this class by overriding Assign, the source by overriding
// AssignTo.
void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

TPersistent* TPersistent::GetOwner() { return nullptr; }

}  // namespace tavrel
