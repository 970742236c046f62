/*
 * Tests the collection classes: the extended collection's ItemAdded hook and its listener
 * notifications, the editor back-reference cleared when an item is destroyed, how a TLPCollection
 * takes its lock from its constructor arguments and passes it to its items, Assign copying, and
 * interface queries on items. Trace gathers the hook and listener calls in one ordered list, and
 * both TTracedCollection and TListener write into it, so a test can check their relative order.
 * The lock tests run under WithWatchdog and read lock events through Listening to learn when
 * another thread is waiting.
 */
#include "framework/LPCollection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/tests/lock_testing.h"
#include "framework/tests/lp_fixtures.h"
#include "platform/tests/wait_until.h"

namespace tavrel {
namespace {

using lp_fixtures::TBand;
using testing::ElementsAre;
using testing_locks::Listening;
using testing_locks::WithWatchdog;

// Records the hook and listener calls in one trace.
struct Trace {
  // Entries are pushed in call order; tests clear the list between phases so they check only the
  // calls of the next step.
  std::vector<std::string> calls;
};

class TTracedCollection : public TOWExtCollection {
 public:
  // No owner, and the items are plain TOWExtCollectionItem. The trace is held by reference, so it
  // must outlive the collection.
  TTracedCollection(Trace& t) : TOWExtCollection(nullptr, ItemClassOf<TOWExtCollectionItem>()), trace(t) {}
  Trace& trace;

 protected:
  // Records the new item's index, for example "ItemAdded 1" for the second Add, which shows the
  // hook sees the item already in place.
  void ItemAdded(TCollectionItem* Item) override {
    trace.calls.push_back("ItemAdded " + std::to_string(Item->Index()));
  }
};

// When raise is set, each notification records itself and then throws: a std::runtime_error on add
// and an EOWException on remove, to show that both kinds are caught.
struct TListener : IOWCollectionListener {
  TListener(Trace& t, std::string n, bool raises) : trace(t), name(std::move(n)), raise(raises) {}
  Trace& trace;
  std::string name;
  bool raise;
  void CollectionItemAdded(TOWExtCollection*, TCollectionItem*) override {
    trace.calls.push_back(name + " added");
    if (raise) throw std::runtime_error("listener failed");
  }
  void CollectionItemRemoved(TOWExtCollection*, TCollectionItem*) override {
    trace.calls.push_back(name + " removed");
    if (raise) throw EOWException("listener failed");
  }
};

TEST(TOWExtCollection, ItemAddedRunsBeforeListenersAndAFailingListenerIsSkippedAndSaid) {
  Trace t;
  TTracedCollection coll(t);
  coll.Add();
  EXPECT_THAT(t.calls, ElementsAre("ItemAdded 0"));
  EXPECT_EQ(coll.LastIndicatedCount, -1);
  coll.AddListener(MakeRef<TListener>(t, "first", true));
  coll.AddListener(MakeRef<TListener>(t, "second", false));
  t.calls.clear();
  // Set by hand so that the check at the end shows Add or Delete resetting it to -1.
  coll.LastIndicatedCount = coll.Count();
  // A failing listener is reported on stderr, one line per failure, and the loop moves on to the
  // next listener; here the first listener fails once on add and once on remove.
  testing::internal::CaptureStderr();
  coll.Add();
  coll.Delete(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: a collection's listener failed: listener failed\n"
                                                    "Tavrel: a collection's listener failed: listener failed\n");
  // The hook runs before any listener, and the second listener is still called after the first one
  // throws.
  EXPECT_THAT(t.calls, ElementsAre("ItemAdded 1", "first added", "second added", "first removed", "second removed"));
  EXPECT_EQ(coll.LastIndicatedCount, -1);
  t.calls.clear();
  // Extract takes the item out and notifies the listeners of a removal, without running the
  // ItemAdded hook.
  auto out = coll.Extract(coll.Items(0));
  EXPECT_THAT(t.calls, ElementsAre("first removed", "second removed"));
}

TEST(TOWExtCollection, DestroyingAnItemClearsTheEditorsReference) {
  Trace t;
  TTracedCollection coll(t);
  auto* item = static_cast<TOWExtCollectionItem*>(coll.Add());
  TOWExtCollectionItem* shown = item;
  // CurrentEditorPtr points at a variable that holds the item; destroying the item writes nullptr
  // through it.
  item->CurrentEditorPtr = &shown;
  coll.Delete(0);
  EXPECT_EQ(shown, nullptr);
  // Also when the collection itself goes.
  TOWExtCollectionItem* other = nullptr;
  {
    // Destroying the collection destroys its items, which clears the pointer in the same way.
    TTracedCollection gone(t);
    other = static_cast<TOWExtCollectionItem*>(gone.Add());
    other->CurrentEditorPtr = &other;
  }
  EXPECT_EQ(other, nullptr);
}

TEST(TLPCollection, ItemsShareTheOwnersLockAndNotifyThemselves) {
  WithWatchdog([] {
    Listening listening;
    auto owner = MakeRef<TLPLock>();
    TLPCollection coll(nullptr, owner, ItemClassOf<TBand>());
    auto* band = static_cast<TBand*>(coll.Add());
    // The item's lock wraps the same TOWLock instance as the owner's lock.
    EXPECT_EQ(band->Lock()->Instance(), owner->Instance());
    Ref<IOWLockSection> held = owner->WriteLock();
    std::thread setter([&] { band->SetFreq(50); });
    // Two begin-write events mean both this thread's hold and the setter thread's request have
    // been seen, so the setter is now waiting.
    EXPECT_TRUE(
        test::WaitUntil([&] { return listening.recorder->LocksOf(TOWLockEvent::BeginWriteCreate).size() >= 2; }));
    EXPECT_EQ(band->changes, 0) << "the item's setter waits for the owner's holder";
    // Releasing the owner's section lets the setter finish, and the item's change notification
    // then runs once.
    held = nullptr;
    setter.join();
    EXPECT_EQ(band->Freq(), 50);
    EXPECT_EQ(band->changes, 1);
  });
}

TEST(TLPCollection, LocksByConstructor) {
  int ownerChanges = 0;
  auto lock = MakeRef<TLPLock>(TLPPropUpdateFunc([&] { ++ownerChanges; }));
  // Given a lock: that lock itself, notification included.
  TLPCollection shared(nullptr, lock, ItemClassOf<TBand>());
  // The collection keeps the given lock itself, not a copy of it.
  EXPECT_EQ(shared.Lock(), Ref<ILPLock>(lock));
  // Its own lock.
  TLPCollection own(nullptr, ItemClassOf<TBand>());
  // With no lock argument the collection gets a lock of its own, unrelated to the one used
  // elsewhere.
  EXPECT_NE(own.Lock()->Instance(), lock->Instance());
  // Under a sub-object or an item: a copy over their lock.
  lp_fixtures::TFormat format(nullptr, lock);
  // Owned by a sub-object, the collection's lock shares that sub-object's TOWLock instance, and
  // GetOwner reports the sub-object.
  TLPCollection underFormat(&format, ItemClassOf<TBand>());
  EXPECT_EQ(underFormat.Lock()->Instance(), lock->Instance());
  EXPECT_EQ(underFormat.GetOwner(), &format);
  auto* item = static_cast<TBand*>(own.Add());
  // Owned by an item, the collection shares the lock instance of that item's collection.
  TLPCollection underItem(item, ItemClassOf<TBand>());
  EXPECT_EQ(underItem.Lock()->Instance(), own.Lock()->Instance());
  // No setter ran here, so the given lock's notification never fired.
  EXPECT_EQ(ownerChanges, 0);
}

TEST(TLPCollection, ItemsBelongInATLPCollection) {
  // A plain TCollection refuses TBand items: Add throws and leaves no item behind.
  TCollection plain(ItemClassOf<TBand>());
  EXPECT_THROW(plain.Add(), EOWException);
  EXPECT_EQ(plain.Count(), 0);
}

TEST(TLPCollection, AssignReplacesItemsAndCopiesThem) {
  TLPCollection src(nullptr, ItemClassOf<TBand>()), dst(nullptr, ItemClassOf<TBand>());
  for (double f : {100.0, 200.0}) static_cast<TBand*>(src.Add())->SetFreq(f);
  dst.Add();
  // Assign drops the destination's one item and adds copies of the two source items, each owned by
  // the destination.
  dst.Assign(&src);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_EQ(static_cast<TBand*>(dst.Items(1))->Freq(), 200);
  EXPECT_EQ(dst.Items(0)->Collection(), &dst);
  // Items copy by published properties.
  auto* a = static_cast<TBand*>(dst.Items(0));
  // Item Assign copies the published Freq value from another item.
  a->Assign(src.Items(1));
  EXPECT_EQ(a->Freq(), 200);
}

const Guid IID_Probe = StringToGUID("{5B0C1E77-2D43-4F0A-9A51-7C3E0D2B8F10}");

class TProbeItem : public TBand {
  TAVREL_CLASS_INFO
 public:
  using TBand::TBand;
};

const ClassInfo& TProbeItem::Class() {
  // Declares the probe interface on top of TBand's class info, so that QueryInterface can answer
  // for it.
  static const ClassInfo ci = ClassBuilder<TProbeItem>("TProbeItem", TBand::Class()).implements(IID_Probe).build();
  return ci;
}

TEST(TLPCollectionItem, QueryInterfaceAnswersForDeclaredInterfaces) {
  TLPCollection coll(nullptr, ItemClassOf<TProbeItem>());
  auto* item = static_cast<TLPCollectionItem*>(coll.Add());
  TObject* obj = nullptr;
  // A declared interface answers 0 and returns the item itself; an undeclared one answers
  // E_NOINTERFACE and sets the out pointer to null.
  EXPECT_EQ(item->QueryInterface(IID_Probe, obj), 0);
  EXPECT_EQ(obj, item);
  EXPECT_EQ(item->QueryInterface(IID_ILPLock, obj), TLPCollectionItem::E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  // Pins the numeric value of E_NOINTERFACE.
  EXPECT_EQ(uint32_t(TLPCollectionItem::E_NOINTERFACE), 0x80004002u);
}

}  // namespace
}  // namespace tavrel
