/*
 * Implements the extended collection, which passes add and remove notifications on to its
 * listeners. It also implements the lock-aware collection and item. An item's lock is a copy of
 * its TLPCollection's lock, with a callback to the item's PropertyChanged. A collection's lock is
 * new, given, or copied from its owner's lock. Assign copies published properties with both
 * objects' locks before the base class copies the items.
 */
#include "framework/LPCollection.h"

#include <algorithm>

#include "framework/LPPersistent.h"
#include "framework/LPProperties.h"
#include "platform/classinfo.h"
#include "platform/say.h"

namespace tavrel {

const ClassInfo& TOWExtCollectionItem::Class() {
  static const ClassInfo ci =
      ClassBuilder<TOWExtCollectionItem>("TOWExtCollectionItem", TCollectionItem::Class()).build();
  return ci;
}

const ClassInfo& TOWExtCollection::Class() {
  static const ClassInfo ci = ClassBuilder<TOWExtCollection>("TOWExtCollection", TCollection::Class()).build();
  return ci;
}

const ClassInfo& TLPCollectionItem::Class() {
  static const ClassInfo ci =
      ClassBuilder<TLPCollectionItem>("TLPCollectionItem", TOWExtCollectionItem::Class()).build();
  return ci;
}

const ClassInfo& TLPCollection::Class() {
  static const ClassInfo ci = ClassBuilder<TLPCollection>("TLPCollection", TOWExtCollection::Class()).build();
  return ci;
}

TOWExtCollectionItem::~TOWExtCollectionItem() {
  // The variable CurrentEditorPtr points at is set to null, so its holder no longer refers to this
  // item once it is destroyed.
  if (CurrentEditorPtr) *CurrentEditorPtr = nullptr;
}

TOWExtCollection::TOWExtCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : TCollection(std::move(ItemClass), AOwner) {}

TOWExtCollection::~TOWExtCollection() { FNotifyList.reset(); }

void TOWExtCollection::AddListener(const Ref<IOWCollectionListener>& AListener) {
  // The list is created on the first AddListener, and a listener added twice is told twice.
  if (!FNotifyList) FNotifyList = std::make_unique<std::vector<Ref<IOWCollectionListener>>>();
  FNotifyList->push_back(AListener);
}

void TOWExtCollection::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // Added items get ItemAdded before listeners hear of them; every action other than cnAdded
  // reaches listeners as a removal.
  TCollection::Notify(Item, Action);
  if (Action == TCollectionNotification::cnAdded) {
    ItemAdded(Item);
    NotifyAdded(Item);
  } else {
    NotifyRemoved(Item);
  }
  LastIndicatedCount = -1;
}

namespace {

// A listener may add listeners while it is told: walk a copy.
template <class Call>
void TellListeners(const std::unique_ptr<std::vector<Ref<IOWCollectionListener>>>& list, Call call) {
  if (!list) return;
  // Because the walk uses a copy, listeners added during it are not told about this change.
  auto listeners = *list;
  for (auto& l : listeners) {
    try {
      call(*l);
    } catch (const std::exception& e) {
      // One failing listener does not keep the others from hearing.
      Say({"a collection's listener failed: ", e.what()});
    }
  }
}

}  // namespace

void TOWExtCollection::NotifyAdded(TCollectionItem* Item) {
  TellListeners(FNotifyList, [&](IOWCollectionListener& l) { l.CollectionItemAdded(this, Item); });
}

void TOWExtCollection::NotifyRemoved(TCollectionItem* Item) {
  TellListeners(FNotifyList, [&](IOWCollectionListener& l) { l.CollectionItemRemoved(this, Item); });
}

// ---------------------------------------------------------------------------

namespace {

Ref<ILPLock> CollectionLock(TCollection* Collection) {
  // Any other collection, or a null one, throws, since dynamic_cast of null yields null.
  auto* lp = dynamic_cast<TLPCollection*>(Collection);
  if (!lp) throw EOWException("A TLPCollectionItem belongs in a TLPCollection");
  return lp->Lock();
}

}  // namespace

TLPCollectionItem::TLPCollectionItem(TCollection* Collection) : TLPCollectionItem(Collection, nullptr) {}

TLPCollectionItem::TLPCollectionItem(TCollection* Collection, Ref<ILPLock> ALock)
    : TOWExtCollectionItem(Collection), FLock(std::move(ALock)) {
  // Without a given lock, the item copies its collection's lock with a callback to its own
  // PropertyChanged.
  if (!FLock)
    FLock = TLPLock::CreateCopy(CollectionLock(Collection),
                                TLPPropUpdateFunc([this] { PropertyChanged(); }, this, "PropertyChanged"));
}

void TLPCollectionItem::Assign(TPersistent* ASource) {
  auto* src = dynamic_cast<TLPCollectionItem*>(ASource);
  // A source that is not a TLPCollectionItem, null included, falls back to the base Assign.
  if (!src) return TOWExtCollectionItem::Assign(ASource);
  AssignPublished(*this, *FLock, *src, *src->FLock, true);
}

void TLPCollectionItem::DefineProperties(TFiler& Filer) {
  TOWExtCollectionItem::DefineProperties(Filer);
  DefineFloatsProperty(Filer, *this);
}

int32_t TLPCollectionItem::QueryInterface(const Guid& IID, TObject*& Obj) {
  // The walk runs from the actual class up through each parent, so an interface listed on any
  // ancestor matches and hands back this object with 0.
  for (const ClassInfo* c = &ClassType(); c; c = c->parent)
    if (std::find(c->interfaces.begin(), c->interfaces.end(), IID) != c->interfaces.end()) {
      Obj = this;
      return 0;
    }
  Obj = nullptr;
  return E_NOINTERFACE;
}

TLPCollection::TLPCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : TOWExtCollection(AOwner, std::move(ItemClass)), FLock(MakeRef<TLPLock>()) {}

TLPCollection::TLPCollection(TPersistent* AOwner, Ref<ILPLock> ALock, TCollectionItemClass ItemClass)
    : TOWExtCollection(AOwner, std::move(ItemClass)), FLock(std::move(ALock)) {}

TLPCollection::TLPCollection(TLPPersistent* AOwner, TCollectionItemClass ItemClass)
    : TOWExtCollection(AOwner, std::move(ItemClass)),
      FLock(TLPLock::CreateCopy(AOwner ? AOwner->Lock() : nullptr, PropertyChangedFunc())) {}

TLPCollection::TLPCollection(TLPCollectionItem* AOwner, TCollectionItemClass ItemClass)
    : TOWExtCollection(AOwner, std::move(ItemClass)),
      FLock(TLPLock::CreateCopy(AOwner ? AOwner->Lock() : nullptr, PropertyChangedFunc())) {}

TLPPropUpdateFunc TLPCollection::PropertyChangedFunc() {
  return TLPPropUpdateFunc([this] { PropertyChanged(); }, this, "PropertyChanged");
}

void TLPCollection::Assign(TPersistent* ASource) {
  // Self-assignment and non-TLPCollection sources skip the property copy, but TCollection::Assign
  // below still runs.
  if (auto* src = dynamic_cast<TLPCollection*>(ASource); src && src != this) {
    if (FLock && src->FLock) {
      AssignPublished(*this, *FLock, *src, *src->FLock, true);
    } else {
      // `writing` holds this collection's write section, when it has a lock, until the end of this
      // block.
      Ref<IOWLockSection> writing = FLock ? FLock->WriteLock() : nullptr;
      CopyPublishedProperties(this, src, true);
    }
  }
  // The items' own Assign copies each item under the items' locks.
  TCollection::Assign(ASource);
}

}  // namespace tavrel
