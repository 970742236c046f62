/*
 * Implements the pool of exact-size data blocks and the reference-counted container that draws its
 * block from a pool. Allocate pops the last free block of the matching list, or takes a new one
 * from the block heap outside the list lock and only then records it; Deallocate pushes a block
 * back. TrimTimer, called by the 200 ms timer or by a test, counts each list down, gathers the
 * blocks to drop under the lock and hands them to the heap after letting it go. A container takes
 * its block at construction and returns it in its destructor, so its pool must outlive it.
 */
#include "signal/SLBufferStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "framework/LPTimer.h"
#include "math/runtime.h"
#include "platform/sanitizers.h"

namespace tavrel {

// Doubles from 4 until the request fits: 100 gives 4, 8, 16, 32, 64, 128 and returns 128; 0 to 4
// give 4; exactly 2^30 passes the check and still fits in 32 bits.
uint32_t RoundUpBufferSize(uint64_t size) {
  if (size > kMaxBufferSize) throw EOutOfMemory();
  uint64_t block = 4;
  while (block < size) block <<= 1;
  return static_cast<uint32_t>(block);
}

namespace {

// Decided by size alone, so the allocate and free lambdas make the same choice for one block: with
// 4096-byte pages a 4096-byte block is mapped and a 2048-byte one comes from the C heap.
bool MappedBlock(uint32_t bytes) {
#ifdef TAVREL_ASAN
  (void)bytes;
  return false;
#else
  static const long page = sysconf(_SC_PAGESIZE);
  return page > 0 && bytes >= uint64_t(page);
#endif
}

}  // namespace

TSLBlockHeap AlignedBlockHeap() {
  return {[](uint32_t bytes) -> void* {
            if (!MappedBlock(bytes)) return AlignedMalloc(bytes);
            // A failed mapping becomes nullptr, so Allocate raises EOutOfMemory as for a refused
            // C-heap block.
            void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            return block == MAP_FAILED ? nullptr : block;
          },
          [](void* block, uint32_t bytes) {
            // munmap needs the length; the pool passes its list size, the same size the block was
            // mapped with.
            if (MappedBlock(bytes))
              munmap(block, bytes);
            else
              AlignedFree(block);
          }};
}

// Out of line, where the timer is complete.
TSLSmartBufferManager::TSLSmartBufferManager(TSLBlockHeap heap) : FHeap(heap) {}

TSLSmartBufferManager::~TSLSmartBufferManager() {
  // The timer goes first so that no further tick reaches TrimTimer while the lists are emptied.
  StopTrimTimer();
  ReleaseMemory();
}

TSLSmartBufferManager::List& TSLSmartBufferManager::FindOrAdd(uint32_t size) {
  for (List& list : FLists)
    if (list.size == size) return list;
  // The new list's countdown of 0 never survives: Allocate and Deallocate set it right after this
  // returns.
  FLists.push_back(List{size, {}, 0});
  return FLists.back();
}

void TSLSmartBufferManager::FreeList(List& list, Released& out) {
  for (void* block : list.free) out.emplace_back(block, list.size);
  // Only free blocks leave; blocks held by containers stay counted as live.
  FLiveBlocks -= static_cast<int64_t>(list.free.size());
  list.free.clear();
}

void TSLSmartBufferManager::FreeLast(List& list, Released& out) {
  out.emplace_back(list.free.back(), list.size);
  list.free.pop_back();
  --FLiveBlocks;
}

void TSLSmartBufferManager::HandBack(const Released& blocks) const {
  for (auto [block, size] : blocks) FHeap.Free(block, size);
}

void* TSLSmartBufferManager::Allocate(uint32_t ASize) {
  if (ASize == 0) return nullptr;
  {
    std::lock_guard lock(FListGuard);
    for (List& list : FLists) {
      if (list.size != ASize || list.free.empty()) continue;
      // The countdown counts the free blocks before the pop: a list with 3 free gets 11 and keeps
      // 2.
      list.countdown = static_cast<uint32_t>(list.free.size()) + 8;
      list.drawn = ++FDraws;
      void* block = list.free.back();
      list.free.pop_back();
      return block;
    }
  }
  // A refused block leaves the pool as it was.
  void* block = FHeap.Allocate(ASize);
  // Thrown before any list is touched, so a refused block leaves no trace in the pool.
  if (!block) throw EOutOfMemory();
  std::lock_guard lock(FListGuard);
  List& list = FindOrAdd(ASize);
  // A fresh block leaves no free ones behind, so only the 8 idle ticks remain.
  list.countdown = 8;
  list.drawn = ++FDraws;
  ++FHeapBlocks;
  ++FLiveBlocks;
  return block;
}

void TSLSmartBufferManager::Deallocate(void* DataPtr, uint32_t ASize) {
  if (!DataPtr) return;
  std::lock_guard lock(FListGuard);
  List& list = FindOrAdd(ASize);
  list.free.push_back(DataPtr);
  // Returning a block to a list that then holds 2 free gives a countdown of 10.
  list.countdown = static_cast<uint32_t>(list.free.size()) + 8;
}

void TSLSmartBufferManager::TrimTimer() {
  Released released;
  {
    std::lock_guard lock(FListGuard);
    // Walks backwards so erasing list i leaves the indices still to visit valid. With countdown 10
    // and 2 free: ticks down to 2 keep both, the tick to 1 frees one, the tick to 0 frees the
    // other and erases the list.
    for (size_t i = FLists.size(); i-- > 0;) {
      List& list = FLists[i];
      if (list.countdown > 0) {
        --list.countdown;
        while (list.free.size() > list.countdown) FreeLast(list, released);
      }
      if (list.countdown == 0) {
        FreeList(list, released);
        FLists.erase(FLists.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // Runs after the countdowns, under the same lock, so its blocks go back in the same hand-back.
    BoundIdle(released);
  }
  // Heap calls, which may unmap, happen after the lock is released so Allocate and Deallocate
  // never wait on them.
  HandBack(released);
}

void TSLSmartBufferManager::BoundIdle(Released& out) {
  // The list with the highest draw ordinal is spared; draws are numbered uniquely by FDraws, so
  // only lists never drawn from tie.
  List* last = nullptr;
  for (List& list : FLists)
    if (!last || list.drawn > last->drawn) last = &list;
  if (!last) return;
  uint64_t others = 0;
  for (const List& list : FLists)
    if (&list != last) others += Idle(list);
  // With a 1 MiB limit and 1.5 MiB idle elsewhere, the oldest-drawn list gives back blocks one at
  // a time until 1 MiB or less remains, then the next oldest if it is still over.
  while (others > kMaxIdleBytes) {
    List* oldest = nullptr;
    for (List& list : FLists)
      if (&list != last && !list.free.empty() && (!oldest || list.drawn < oldest->drawn)) oldest = &list;
    if (!oldest) return;
    while (!oldest->free.empty() && others > kMaxIdleBytes) {
      FreeLast(*oldest, out);
      others -= oldest->size;
    }
  }
}

void TSLSmartBufferManager::ReleaseMemory() {
  Released released;
  {
    std::lock_guard lock(FListGuard);
    // Blocks still held by containers come back later through Deallocate, which creates their list
    // anew.
    for (List& list : FLists) FreeList(list, released);
    FLists.clear();
  }
  HandBack(released);
}

void TSLSmartBufferManager::StartTrimTimer() {
  // Idempotent; the handler captures this, so the timer must be stopped before the manager goes,
  // as the destructor does.
  if (FTimer) return;
  FTimer = TComponent::CreateUnowned<TLPTimer>();
  FTimer->SetInterval(200);
  FTimer->SetOnTimer(TNotifyEvent([this](TObject*) { TrimTimer(); }, nullptr, "TrimTimer"));
}

void TSLSmartBufferManager::StopTrimTimer() { FTimer.reset(); }

std::vector<uint32_t> TSLSmartBufferManager::ListSizes() const {
  std::lock_guard lock(FListGuard);
  std::vector<uint32_t> sizes;
  for (const List& list : FLists) sizes.push_back(list.size);
  return sizes;
}

size_t TSLSmartBufferManager::FreeBlocks(uint32_t ASize) const {
  std::lock_guard lock(FListGuard);
  for (const List& list : FLists)
    if (list.size == ASize) return list.free.size();
  return 0;
}

uint64_t TSLSmartBufferManager::HeapBlocks() const {
  std::lock_guard lock(FListGuard);
  return FHeapBlocks;
}

int64_t TSLSmartBufferManager::LiveBlocks() const {
  std::lock_guard lock(FListGuard);
  return FLiveBlocks;
}

uint64_t TSLSmartBufferManager::IdleBytes() const {
  std::lock_guard lock(FListGuard);
  uint64_t idle = 0;
  for (const List& list : FLists) idle += Idle(list);
  return idle;
}

TSLSmartBufferManager& GlobalBufferManager() {
  // Deliberately never destroyed (see the header).
  static TSLSmartBufferManager* const manager = new TSLSmartBufferManager;
  return *manager;
}

// ---------------------------------------------------------------------------

TSLSmartBuffer::TSLSmartBuffer(TSLContainerKind kind, uint32_t capacity, TSLSmartBufferManager& pool)
    : FPool(&pool), FDataPtr(static_cast<uint8_t*>(pool.Allocate(capacity))), FAllocatedSize(capacity), FKind(kind) {}

TSLSmartBuffer::~TSLSmartBuffer() { FPool->Deallocate(FDataPtr, FAllocatedSize); }

Ref<TSLSmartBuffer> TSLSmartBuffer::Create(uint64_t ASize, TSLContainerKind kind, TSLSmartBufferManager& pool) {
  // Rounds and checks the limit before any block is taken.
  const uint32_t capacity = RoundUpBufferSize(ASize);
  return Ref<TSLSmartBuffer>(new TSLSmartBuffer(kind, capacity, pool));
}

Ref<TSLSmartBuffer> TSLSmartBuffer::CreateData(const void* Data, uint64_t ASize, TSLContainerKind kind,
                                               TSLSmartBufferManager& pool) {
  Ref<TSLSmartBuffer> c = Create(ASize, kind, pool);
  // Copies ASize bytes, never more than the rounded capacity.
  if (Data && ASize) std::memcpy(c->FDataPtr, Data, ASize);
  return c;
}

Ref<TSLSmartBuffer> TSLSmartBuffer::Clone(bool Preserve) const {
  Ref<TSLSmartBuffer> c(new TSLSmartBuffer(FKind, FAllocatedSize, *FPool));
  // The clone is not yet shared, so the stamp is written without the sequence.
  if (IsMedia()) c->FTimeData.StoreUnshared(FTimeData.Load());
  // An audio container of capacity 4096 without Preserve copies its 40 header bytes, one of
  // capacity 32 copies 32, and a memory container copies nothing.
  const uint32_t keep = Preserve                           ? FAllocatedSize
                        : FKind == TSLContainerKind::Audio ? std::min(kWaveHeaderSize, FAllocatedSize)
                                                           : 0;
  if (keep) std::memcpy(c->FDataPtr, FDataPtr, keep);
  return c;
}

void TSLSmartBuffer::CopyFrom(const TSLSmartBuffer& Other) {
  if (&Other == this) return;
  std::memcpy(FDataPtr, Other.FDataPtr, std::min(FAllocatedSize, Other.FAllocatedSize));
}

void TSLSmartBuffer::RemoveReff(bool OwnsData) const {
  // A result equal to the old word means neither count could drop, so the call leaves without
  // deleting; one transport and one owner released with OwnsData true give 0, and since c held 1
  // transport before the exchange, the container is destroyed.
  uint64_t c = FCounts.load(std::memory_order_relaxed), next;
  do {
    next = TSLContainerCounts::RemoveReff(c, OwnsData);
    if (next == c) return;
  } while (!FCounts.compare_exchange_weak(c, next, std::memory_order_acq_rel, std::memory_order_relaxed));
  // Only the last transport's release destroys it.
  if (TSLContainerCounts::Transports(c) == 1) delete this;
}

void TSLSmartBuffer::RemoveOwnerShip() const {
  uint64_t c = FCounts.load(std::memory_order_acquire);
  // A failed exchange reloads c; the loop stops once no owner is left, so owners never go below 0.
  while (TSLContainerCounts::Owners(c) > 0 &&
         !FCounts.compare_exchange_weak(c, TSLContainerCounts::RemoveOwnerShip(c), std::memory_order_acq_rel)) {
  }
}

}  // namespace tavrel
