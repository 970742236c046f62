/*
 * Tests TCollection's ownership of items and its notifications, then TStringList's object slots,
 * sorting, duplicate control and name=value text. TDevice is an item that can record its name into
 * a shared vector when destroyed and can refuse to be copied. TWatched logs each Notify call with
 * the item's index at that moment. Together they show when items are detached, destroyed or left
 * alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/classes.h"
#include "platform/collection.h"

namespace tavrel {
namespace {

using testing::ElementsAre;

class TDevice : public TCollectionItem {
  TAVREL_CLASS_INFO
 public:
  explicit TDevice(TCollection* c) : TCollectionItem(c) {}
  // Records destruction, so tests can tell an extracted item from a deleted one and see the order
  // items die.
  ~TDevice() override {
    if (gone) gone->push_back(name);
  }
  std::string name;
  bool refuse = false;
  std::vector<std::string>* gone = nullptr;
  // Copies the name from another TDevice, or throws EConvertError when that source has refuse set.
  // Any other source goes to the base Assign.
  void Assign(TPersistent* source) override {
    auto* d = dynamic_cast<TDevice*>(source);
    if (!d) return TCollectionItem::Assign(source);
    if (d->refuse) throw EConvertError("refused");
    name = d->name;
  }
  std::string GetDisplayName() const override { return name; }
};
const ClassInfo& TDevice::Class() {
  static const ClassInfo ci = ClassBuilder<TDevice>("TDevice", TCollectionItem::Class()).build();
  return ci;
}

class TWatched : public TCollection {
 public:
  // Fixes the item class, so Add and Insert create TDevice objects.
  TWatched() : TCollection(ItemClassOf<TDevice>()) {}
  // Clears while the TWatched part still exists, so any Notify calls Clear makes reach this
  // override. Once the base destructor runs, virtual calls resolve to TCollection's.
  ~TWatched() override { Clear(); }
  std::vector<std::string> log;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // Indexed by int(action), so the names must follow TCollectionNotification's enumerator order.
    static const char* names[] = {"added", "extracting", "deleting"};
    log.push_back(std::string(names[int(action)]) + " " + std::to_string(item->Index()) + " " +
                  static_cast<TDevice*>(item)->name);
  }
};

TDevice* AddDevice(TCollection& c, const std::string& name) {
  // Add returns a TCollectionItem*, and the cast relies on the collection's item class being
  // TDevice.
  auto* d = static_cast<TDevice*>(c.Add());
  d->name = name;
  return d;
}

// Add and Insert notify before the test sets a name, hence "added 0 " with nothing after it.
// Extracting is logged while b still sits at index 1, and the extracted item is left detached with
// index -1 but not destroyed, which is why gone holds only a.
TEST(Collection, NotifiesAddedExtractingAndDeletingWithTheItemInPlace) {
  std::vector<std::string> gone;
  TWatched list;
  auto* a = AddDevice(list, "");
  a->name = "a";
  a->gone = &gone;
  auto* b = static_cast<TDevice*>(list.Insert(0));
  b->name = "b";
  b->gone = &gone;
  EXPECT_EQ(list.Items(0), b);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(a->Collection(), &list);
  EXPECT_EQ(a->GetOwner(), &list);
  a->SetIndex(0);
  EXPECT_EQ(list.Items(0), a);
  auto out = list.Extract(b);
  EXPECT_EQ(out->Collection(), nullptr);
  EXPECT_EQ(out->Index(), -1);
  list.Delete(0);
  EXPECT_THAT(list.log, ElementsAre("added 0 ", "added 0 ", "extracting 1 b", "deleting 0 a"));
  EXPECT_THAT(gone, ElementsAre("a"));
  EXPECT_EQ(list.Count(), 0);
  // On an empty collection Items(0) is out of range, and Insert(1) is past the only valid
  // position, 0.
  EXPECT_THROW(list.Items(0), EOWException);
  EXPECT_THROW(list.Insert(1), EOWException);
}

// Assign first deletes the target's items, then adds copies. When a copy is refused, the test
// expects the target to keep x and y and no Notify call to be made at all.
TEST(Collection, AssignReplacesItemsByCopiesOrChangesNothing) {
  TWatched target;
  AddDevice(target, "old");
  TCollection source(ItemClassOf<TDevice>());
  AddDevice(source, "x");
  AddDevice(source, "y");
  target.log.clear();
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(static_cast<TDevice*>(target.Items(1))->name, "y");
  EXPECT_NE(target.Items(0), source.Items(0));
  EXPECT_THAT(target.log, ElementsAre("deleting 0 old", "added 0 x", "added 1 y"));

  static_cast<TDevice*>(source.Items(1))->refuse = true;
  target.log.clear();
  EXPECT_THROW(target.Assign(&source), EConvertError);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(static_cast<TDevice*>(target.Items(0))->name, "x");
  EXPECT_TRUE(target.log.empty());

  // A string list is not a collection, so Assign refuses it.
  TStringList notACollection;
  EXPECT_THROW(target.Assign(&notACollection), EConvertError);
}

TEST(Collection, DestroysItsItems) {
  std::vector<std::string> gone;
  {
    // Destroying the collection destroys each item. Only membership is checked, not order.
    TCollection list(ItemClassOf<TDevice>());
    for (const char* n : {"p", "q"}) AddDevice(list, n)->gone = &gone;
  }
  EXPECT_THAT(gone, testing::UnorderedElementsAre("p", "q"));
}

// IndexOf ignores case until SetCaseSensitive(true). Move(1, 0) after Exchange puts c1 back first.
// Get(2) on two lines, Delete(-1) and Insert(3) past the end all throw.
TEST(StringList, KeepsObjectsBesideStrings) {
  TStringList list;
  TCollection c1(ItemClassOf<TDevice>()), c2(ItemClassOf<TDevice>());
  list.AddObject("fmMain.ALLowPass1.OutputPin", &c1);
  list.AddObject("fmMain.ALHighPass1.InputPin", &c2);
  EXPECT_EQ(list.IndexOf("FMMAIN.allowpass1.outputpin"), 0);
  EXPECT_EQ(list.IndexOfObject(&c2), 1);
  list.Exchange(0, 1);
  EXPECT_EQ(list.GetObject(0), &c2);
  EXPECT_EQ(list[0], "fmMain.ALHighPass1.InputPin");
  list.Move(1, 0);
  EXPECT_EQ(list.GetObject(0), &c1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("FMMAIN.allowpass1.outputpin"), -1);
  EXPECT_THROW(list.Get(2), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
}

// Sorted adds ignore case, so Beta lands between alpha and gamma, and "beta" counts as a duplicate
// of it. dupIgnore drops it, dupAccept inserts it before Beta, and dupError throws and leaves
// three lines. Find("delta") fails but sets index to the insertion point before gamma: 2 for three
// lines, 3 under dupAccept. Inserting at a position is refused on a sorted list.
TEST(StringList, SortedListsInsertInOrderAndControlDuplicates) {
  struct Case {
    TDuplicates dup;
    std::vector<std::string> expected;
    bool raises;
  } cases[] = {
      {TDuplicates::dupIgnore, {"alpha", "Beta", "gamma"}, false},
      {TDuplicates::dupAccept, {"alpha", "beta", "Beta", "gamma"}, false},
      {TDuplicates::dupError, {"alpha", "Beta", "gamma"}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.dup));
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.dup);
    for (const char* s : {"gamma", "Beta", "alpha"}) list.Add(s);
    if (c.raises)
      EXPECT_THROW(list.Add("beta"), EStringListError);
    else
      list.Add("beta");
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list[i]);
    EXPECT_EQ(got, c.expected);
    int index;
    EXPECT_TRUE(list.Find("BETA", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("delta", index));
    EXPECT_EQ(index, int(c.expected.size()) - 1);
    EXPECT_THROW(list.Insert(0, "zeta"), EStringListError);
  }
}

// SetText splits on \r\n, \n and a lone \r, giving four lines. Names is empty for a line with no
// '=', and Values ignores case. SetValue replaces an existing value, appends a new pair, and
// removes the line when the value is empty. Text joins with \n and ends with one.
TEST(StringList, NamesValuesAndText) {
  TStringList list;
  list.SetText("InDevice=USB\r\nOutDevice=HDA\nplain\r=empty");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Values("indevice"), "USB");
  EXPECT_EQ(list.Names(1), "OutDevice");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(3), "empty");
  list.SetValue("OutDevice", "Null");
  list.SetValue("Line", "Mic");
  list.SetValue("InDevice", "");
  EXPECT_EQ(list.Text(), "OutDevice=Null\nplain\n=empty\nLine=Mic\n");
  TStringList copy;
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(list));
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
}

// With OwnsObjects set, Delete destroys that line's object at once, and destroying the list
// destroys the rest in line order.
TEST(StringList, OwnedObjectsGoWithTheirLines) {
  std::vector<std::string> gone;
  TCollection holder(ItemClassOf<TDevice>());
  {
    TStringList list;
    list.SetOwnsObjects(true);
    for (const char* n : {"one", "two", "three"}) {
      // Made with no collection, so the list is the only thing that frees it.
      auto* d = new TDevice(nullptr);
      d->name = n;
      d->gone = &gone;
      list.AddObject(n, d);
    }
    list.Delete(1);
    EXPECT_THAT(gone, ElementsAre("two"));
  }
  EXPECT_THAT(gone, ElementsAre("two", "one", "three"));
}

}  // namespace
}  // namespace tavrel
