/*
 * Tests the reflection layer built by ClassBuilder chains: property kinds and type names, list
 * order, getting and setting by name through Value, publishing of inherited properties, the class
 * registry, enum names and named integer constants. TPart and TTestForm from classes_fixtures.h
 * supply a property of each kind, and the local classes here redeclare or publish inherited
 * properties to show how a derived class's list is formed. Each test makes its own root form with
 * CreateUnowned, and the parts made under it with Create go when it goes. The registry tests add
 * entries to shared tables and remove them again before they end, so later lookups find them gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tests/classes_fixtures.h"

namespace tavrel {
namespace {

using test::TPart;
using test::TTestForm;

// Each row gives the kind and type name a TPart accessor pair should map to. Both double and float
// become Float, while int, bool and the enum become Ordinal. Stamp is a double but reports
// TDateTime because TPart::Class sets its typeName. Computed has only a getter, so it is the one
// row that is not writable.
TEST(ClassInfo, KindsFollowThePropertyTypes) {
  struct Case {
    const char* name;
    PropKind kind;
    const char* typeName;
    bool writable;
  } cases[] = {
      {"Name", PropKind::String, "string", true},      {"Frequency", PropKind::Float, "Double", true},
      {"Gain", PropKind::Float, "Single", true},       {"Count", PropKind::Ordinal, "Integer", true},
      {"Big", PropKind::Int64, "Int64", true},         {"Caption", PropKind::String, "string", true},
      {"Active", PropKind::Ordinal, "Boolean", true},  {"Mode", PropKind::Ordinal, "TMode", true},
      {"Style", PropKind::Set, "set of TStyle", true}, {"Peer", PropKind::Class, "", true},
      {"Stamp", PropKind::Float, "TDateTime", true},   {"Computed", PropKind::Ordinal, "Integer", false},
      {"OnChange", PropKind::Method, "", true},        {"Extra", PropKind::Variant, "Variant", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FindProp returns null for an unknown name, and ASSERT ends this case before the null is
    // dereferenced.
    const PropInfo* p = FindProp(TPart::Class(), c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, c.kind);
    EXPECT_EQ(p->typeName, c.typeName);
    EXPECT_EQ(p->writable(), c.writable);
  }
  // Float alone does not tell a float setter from a double one, so the record also keeps the
  // width.
  EXPECT_EQ(FindProp(TPart::Class(), "Gain")->fkind, FloatKind::Single);
  // The class type comes from SetPeer's TPart* parameter, which is what lets a write of another
  // class be refused in the bad-access test.
  EXPECT_EQ(FindProp(TPart::Class(), "Peer")->classType(), &TPart::Class());
  // Name is declared by TComponent, not by TPart's builder, so this checks that a flag set in a
  // base class reaches the derived class's list.
  EXPECT_TRUE(FindProp(TPart::Class(), "Name")->storedConstFalse);
}

// Without the flag, the base class's properties come first (Name from TComponent), then each
// builder's in declaration order. With true the same fourteen are sorted alphabetically.
TEST(ClassInfo, ListsBaseFirstOrSortedByName) {
  std::vector<std::string> names;
  for (const PropInfo* p : AllProps(TPart::Class())) names.push_back(p->name);
  EXPECT_THAT(names, testing::ElementsAre("Name", "Frequency", "Gain", "Count", "Big", "Caption", "Active", "Mode",
                                          "Style", "Peer", "Stamp", "Computed", "OnChange", "Extra"));
  names.clear();
  for (const PropInfo* p : AllProps(TPart::Class(), true)) names.push_back(p->name);
  EXPECT_THAT(names, testing::ElementsAre("Active", "Big", "Caption", "Computed", "Count", "Extra", "Frequency", "Gain",
                                          "Mode", "Name", "OnChange", "Peer", "Stamp", "Style"));
}

// Redeclares TPart's Count with a default of 5 instead of 0.
class TRedeclared : public TPart {
  TAVREL_CLASS_INFO
 public:
  using TPart::TPart;
};
const ClassInfo& TRedeclared::Class() {
  // Giving an existing name with TPart's own getter and setter redeclares the property rather than
  // adding one.
  static const ClassInfo ci = ClassBuilder<TRedeclared>("TRedeclared", TPart::Class())
                                  .prop("Count", &TPart::Count, &TPart::SetCount)
                                  .defaultValue(int64_t(5))
                                  .build();
  return ci;
}

TEST(ClassInfo, RedeclaredPropertyKeepsItsPlaceWithTheNewInformation) {
  // The redeclared Count replaces the base entry at index 3 (Name 0, Frequency 1, Gain 2, Count 3)
  // instead of being appended, so the count stays 14. The lowercase lookup returns that same
  // record.
  auto props = AllProps(TRedeclared::Class());
  EXPECT_EQ(props.size(), AllProps(TPart::Class()).size());
  EXPECT_EQ(props[3]->name, "Count");
  EXPECT_EQ(std::get<int64_t>(*props[3]->defaultValue), 5);
  EXPECT_EQ(FindProp(TRedeclared::Class(), "count"), props[3]);
}

// A base that declares two properties for derived classes to publish, one
// class that publishes one of them, and one below it that publishes none.
class TDeclaring : public TPart {
  TAVREL_CLASS_INFO
 public:
  using TPart::TPart;
  int Hidden() const { return hidden_; }
  void SetHidden(int v) { hidden_ = v; }
  int Other() const { return other_; }
  void SetOther(int v) { other_ = v; }

 private:
  int hidden_ = 0, other_ = 0;
};
class TPublishing : public TDeclaring {
  TAVREL_CLASS_INFO
 public:
  using TDeclaring::TDeclaring;
  int mine = 0;
};
class TPublishingMore : public TPublishing {
  TAVREL_CLASS_INFO
 public:
  using TPublishing::TPublishing;
};
const ClassInfo& TDeclaring::Class() {
  // Both properties are marked unpublished, so FindProp, AllProps and SetProp do not see them on
  // this class. Hidden's default of 7 is still recorded for any class that later publishes it.
  static const ClassInfo ci = ClassBuilder<TDeclaring>("TDeclaring", TPart::Class())
                                  .prop("Hidden", &TDeclaring::Hidden, &TDeclaring::SetHidden)
                                  .defaultValue(int64_t(7))
                                  .unpublished()
                                  .prop("Other", &TDeclaring::Other, &TDeclaring::SetOther)
                                  .unpublished()
                                  .build();
  return ci;
}
const ClassInfo& TPublishing::Class() {
  // publish matches names ignoring case, so "hidden" finds Hidden, and the property keeps its
  // declared spelling and default. Mine is TPublishing's only own property.
  static const ClassInfo ci = ClassBuilder<TPublishing>("TPublishing", TDeclaring::Class())
                                  .field("Mine", &TPublishing::mine)
                                  .publish({"hidden"})
                                  .build();
  return ci;
}
const ClassInfo& TPublishingMore::Class() {
  // Adds nothing, to show that a publication made by the parent class is inherited.
  static const ClassInfo ci = ClassBuilder<TPublishingMore>("TPublishingMore", TPublishing::Class()).build();
  return ci;
}

TEST(ClassInfo, UnpublishedPropertiesExistOnlyWhereAClassPublishesThem) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  auto* declaring = TComponent::Create<TDeclaring>(form.get());
  auto* publishing = TComponent::Create<TPublishing>(form.get());
  auto* inheriting = TComponent::Create<TPublishingMore>(form.get());
  const size_t base = AllProps(TPart::Class()).size();
  struct Case {
    TComponent* obj;
    bool hidden, other;
    size_t own;  // properties of its own
  } cases[] = {{declaring, false, false, 0}, {publishing, true, false, 1}, {inheriting, true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obj->ClassName());
    const auto props = AllProps(*c.obj);
    EXPECT_EQ(props.size(), base + c.hidden + c.own);
    EXPECT_EQ(FindProp(*c.obj, "Hidden") != nullptr, c.hidden);
    EXPECT_EQ(IsPublishedProp(*c.obj, "Other"), c.other);
    // Other is never published, so writing it fails on every class even though TDeclaring has a
    // setter for it.
    EXPECT_THROW(SetProp(*c.obj, "Other", int64_t(3)), EPropertyError);
    if (!c.hidden) {
      EXPECT_THROW(GetProp(*c.obj, "Hidden"), EPropertyError);
      continue;
    }
    // Published as declared: in the base's place (before the publishing
    // class's own), with its exact name and default, through the base.
    EXPECT_EQ(props[base]->name, "Hidden");
    EXPECT_EQ(props[base + 1]->name, "Mine");
    EXPECT_EQ(std::get<int64_t>(*props[base]->defaultValue), 7);
    // Upper case still finds the property, and the write goes through TDeclaring's setter, as the
    // cast below confirms.
    SetProp(*c.obj, "HIDDEN", int64_t(42));
    EXPECT_EQ(static_cast<TDeclaring*>(c.obj)->Hidden(), 42);
    EXPECT_EQ(std::get<int64_t>(GetProp(*c.obj, "Hidden")), 42);
  }
  // The builder throws as soon as publish names a property that no base declares, before build is
  // reached.
  EXPECT_THROW(ClassBuilder<TPublishing>("TBad", TDeclaring::Class()).publish({"Nowhere"}), EPropertyError);
}

// Each row writes a Value and reads it back, with out showing the conversion. An int64 of 12 into
// a double reads back as 12.0L, true into an int reads back as 1, and 0 into a bool reads back as
// false. A monostate written to the class property clears it to a null TObject*. Float properties
// read back as long double.
TEST(ClassInfo, GetAndSetByNameForEveryKind) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  auto* part = TComponent::Create<TPart>(form.get());
  auto* other = TComponent::Create<TPart>(form.get());
  int fired = 0;
  // The name "PartChange" travels with the method reference and is what GetProp hands back for
  // OnChange.
  TNotifyEvent handler([&](TObject*) { ++fired; }, form.get(), "PartChange");
  struct Case {
    const char* name;
    Value in;
    Value out;
  } cases[] = {
      {"frequency", 440.5L, 440.5L},
      {"Frequency", int64_t(12), 12.0L},
      {"Gain", 0.25L, 0.25L},
      {"Count", int64_t(-7), int64_t(-7)},
      {"Count", true, int64_t(1)},
      {"Big", int64_t(1) << 40, int64_t(1) << 40},
      {"Caption", std::string("Écoute"), std::string("Écoute")},
      {"Active", true, true},
      {"Active", int64_t(0), false},
      {"Mode", int64_t(2), int64_t(2)},
      {"Style", int64_t(5), int64_t(5)},
      {"Peer", static_cast<TObject*>(other), static_cast<TObject*>(other)},
      {"Peer", std::monostate{}, static_cast<TObject*>(nullptr)},
      {"Extra", std::string("x"), std::string("x")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetProp(*part, c.name, c.in);
    EXPECT_EQ(GetProp(*part, c.name), c.out);
  }
  // The Mode row wrote 2, which is mdFast, the third enumerator.
  EXPECT_EQ(part->Mode(), test::TMode::mdFast);
  SetProp(*part, "OnChange", handler.ToRef());
  ASSERT_TRUE(part->OnChange);
  part->OnChange(part);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(ValueToMethod(GetProp(*part, "OnChange")).name, "PartChange");
  // An empty MethodRef clears the event.
  SetProp(*part, "OnChange", MethodRef{});
  EXPECT_FALSE(part->OnChange);
}

// The rejected writes are an unknown name, the read-only Computed, a string into an int, an int
// into a string, 3 outside TMode's range 0..2, a form into a TPart* slot, and a handler whose
// signature is not TNotifyEvent's. The checks after them expect the values set earlier to be
// unchanged.
TEST(ClassInfo, BadAccessRaisesPropertyErrorAndChangesNothing) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  auto* part = TComponent::Create<TPart>(form.get());
  part->SetCount(3);
  part->SetCaption("keep");
  EXPECT_THROW(GetProp(*part, "Missing"), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Missing", int64_t(1)), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Computed", int64_t(1)), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Count", std::string("1")), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Caption", int64_t(1)), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Mode", int64_t(3)), EPropertyError);
  EXPECT_THROW(SetProp(*part, "Peer", static_cast<TObject*>(form.get())), EPropertyError);
  EXPECT_THROW(SetProp(*part, "OnChange", Method<int(int)>([](int i) { return i; }).ToRef()), EPropertyError);
  EXPECT_EQ(part->Count(), 3);
  EXPECT_EQ(part->Caption(), "keep");
  EXPECT_EQ(part->Mode(), test::TMode::mdOff);
  EXPECT_EQ(part->Peer(), nullptr);
  // A getter asked of an object of another class is refused, not misread.
  EXPECT_THROW(FindProp(TPart::Class(), "Count")->get(*form), EPropertyError);
}

TEST(ClassRegistry, FindsClassesByNameAndCreatesThem) {
  // Registration is keyed by class name ignoring case. The same ClassInfo twice is accepted, but a
  // different ClassInfo under a taken name throws.
  RegisterClass(TPart::Class());
  RegisterClass(TPart::Class());  // twice is harmless
  EXPECT_EQ(GetClass("tpart"), &TPart::Class());
  EXPECT_EQ(GetClass("TNothing"), nullptr);
  EXPECT_THROW(FindClass("TNothing"), EClassNotFound);
  // Shares TPart's name but is a separate record with TComponent as its parent.
  ClassInfo impostor("TPart", &TComponent::Class());
  EXPECT_THROW(RegisterClass(impostor), EOWException);

  auto form = TComponent::CreateUnowned<TTestForm>();
  // create builds an instance under the given owner, so it becomes the form's first component.
  TObject* made = FindClass("TPart").create(form.get());
  ASSERT_NE(dynamic_cast<TPart*>(made), nullptr);
  EXPECT_EQ(form->Components(0), made);
  EXPECT_TRUE(made->InheritsFrom(TComponent::Class()));
  EXPECT_FALSE(made->InheritsFrom(TTestForm::Class()));
  EXPECT_FALSE(TPersistent::Class().create);  // not a component
  // After unregistering, lookup by name returns null again.
  UnRegisterClass(TPart::Class());
  EXPECT_EQ(GetClass("TPart"), nullptr);
}

// NameOf gives the enumerator name at an index and an empty string outside 0..2. ValueOf ignores
// case and returns nullopt for an unknown name.
TEST(EnumInfo, NamesAndValues) {
  const EnumInfo& e = test::ModeInfo();
  EXPECT_EQ(e.NameOf(1), "mdSlow");
  EXPECT_EQ(e.NameOf(3), "");
  EXPECT_EQ(e.NameOf(-1), "");
  EXPECT_EQ(e.ValueOf("MDFAST"), 2);
  EXPECT_EQ(e.ValueOf("mdNone"), std::nullopt);
}

// Converters for a TLevel type with one named constant, lvHigh = 90. Each returns false for input
// it does not know and leaves the out-parameter alone.
bool LevelIdentToInt(const std::string& ident, int64_t& v) {
  if (ident != "lvHigh") return false;
  v = 90;
  return true;
}
bool LevelIntToIdent(int64_t v, std::string& ident) {
  if (v != 90) return false;
  ident = "lvHigh";
  return true;
}
// Always fails. It serves only as a converter that differs from LevelIdentToInt.
bool OtherIdentToInt(const std::string&, int64_t&) { return false; }

// Constants are registered per type name ignoring case. Repeating the same pair is accepted, but a
// different converter under "tlevel" throws. Lookups fail for unknown identifiers, for types never
// registered such as Integer, and for every name after UnRegisterIntegerConsts.
TEST(IntegerConsts, NamesFollowTheTypeUntilUnregistered) {
  int64_t v = 0;
  std::string ident;
  EXPECT_FALSE(IdentToInt("TLevel", "lvHigh", v));
  RegisterIntegerConsts("TLevel", LevelIdentToInt, LevelIntToIdent);
  RegisterIntegerConsts("TLevel", LevelIdentToInt, LevelIntToIdent);  // the same again is harmless
  EXPECT_THROW(RegisterIntegerConsts("tlevel", OtherIdentToInt, LevelIntToIdent), EOWException);
  EXPECT_TRUE(IdentToInt("tlevel", "lvHigh", v));
  EXPECT_EQ(v, 90);
  EXPECT_FALSE(IdentToInt("TLevel", "lvLow", v));
  EXPECT_FALSE(IdentToInt("Integer", "lvHigh", v));
  EXPECT_TRUE(IntToIdent("TLevel", 90, ident));
  EXPECT_EQ(ident, "lvHigh");
  EXPECT_FALSE(IntToIdent("TLevel", 91, ident));
  UnRegisterIntegerConsts("TLevel");
  EXPECT_FALSE(IdentToInt("TLevel", "lvHigh", v));
  EXPECT_FALSE(IntToIdent("TLevel", 90, ident));
}

}  // namespace
}  // namespace tavrel
