#pragma once
// The store behind every data buffer: a pool of 32-byte aligned data blocks
// with one free list per exact block size, and the reference-counted data
// container that buffer objects share.
//
//   TSLSmartBufferManager pool;                        // or GlobalBufferManager()
//   Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(100, TSLContainerKind::Memory, pool);
//   c->AddReff(true);                                  // a buffer takes it as owner
//   c->RawData()[0] = 1;                               // capacity 128, not cleared
//   c->RemoveReff(true);                               // ... and lets it go
//   pool.TrimTimer();                                  // one 200 ms trimming tick
//
// Pool. Blocks go back to their list and are handed out again last in,
// first out, so a stream of equal buffers never touches the heap. Every
// allocation or return sets the list's countdown to free blocks + 8; each
// trimming tick decrements it and frees blocks down to the countdown, and
// the list goes when it reaches 0. So an idle block stays 8 ticks, then one
// block goes per tick. The global pool's trimming runs from a 200 ms timer
// on the thread that ran the module start-up (SignalModules); tests own
// private pools and tick them by hand.
//
// Idle blocks are bounded too: at each tick, while the free blocks of every
// list but the one drawn from last hold more than kMaxIdleBytes, the list
// drawn from longest ago gives its blocks back. A stream whose buffer size
// changes leaves the old size's blocks behind (its whole queue at a stop),
// and at one block a tick every size of the last minutes would stay pooled,
// spreading the heap; the size in use keeps all of its own, so a restart at
// that size still takes nothing from the heap.
//
// Container. One class for plain, media (time stamp) and audio containers
// (time stamp, and a 40-byte format header that even an empty clone
// keeps). The intrusive count (Ref) is the transport count and decides
// lifetime; the owner count decides copy-on-write. Container instances
// reuse their memory through the recycled lists (platform/recycle.h), data
// blocks through the pool. The counts are one atomic word and the time
// stamp one value read and written whole, so any thread may read them
// without a lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/recycle.h"
#include "platform/refcount.h"
#include "signal/SLErrors.h"

namespace tavrel {

class TLPTimer;

// Speaker positions; the value is the bit in a channel mask.
enum class TALSpeaker : uint32_t {
  spFrontLeft,
  spFrontRight,
  spFrontCenter,
  spSubwoofer,
  spBackLeft,
  spBackRight,
  spFrontLeftOfCenter,
  spFrontRightOfCenter,
  spBackCenter,
  spSideLeft,
  spSideRight,
  spTopCenter,
  spTopFrontLeft,
  spTopFrontCenter,
  spTopFrontRight,
  spTopBackLeft,
  spTopBackCenter,
  spTopBackRight,
};
inline constexpr int kSpeakerCount = 18;
// A set of speakers as a channel mask.
using TALSpeakers = uint32_t;

inline constexpr uint64_t kMaxBufferSize = uint64_t{1} << 30;
// The idle blocks a pool keeps beyond those of the list drawn from last.
inline constexpr uint64_t kMaxIdleBytes = uint64_t{1} << 20;

// The block size for a request: the first power of two from 4 up that is
// not below it. Above 2^30 raises EOutOfMemory.
uint32_t RoundUpBufferSize(uint64_t size);

// Where a pool's blocks come from and go back to, unless a test gives a heap
// that refuses: a block of a page or more is mapped from the system on its
// own, a smaller one is a 32-byte aligned block of the C heap
// (math/runtime.h). The C heap keeps the pages of a freed block, and blocks
// of sizes that come and go spread over its whole extent, so a program whose
// buffers change size would keep every page its largest ever touched; a
// mapped block gives its pages back as it goes. Under AddressSanitizer every
// block comes from the C heap, where its bounds are checked.
struct TSLBlockHeap {
  void* (*Allocate)(uint32_t bytes);  // nil when refused
  void (*Free)(void* block, uint32_t bytes);
};
TSLBlockHeap AlignedBlockHeap();

class TSLSmartBufferManager {
 public:
  explicit TSLSmartBufferManager(TSLBlockHeap heap = AlignedBlockHeap());
  ~TSLSmartBufferManager();  // stops the timer, frees every pooled block
  TSLSmartBufferManager(const TSLSmartBufferManager&) = delete;
  TSLSmartBufferManager& operator=(const TSLSmartBufferManager&) = delete;

  // A block of exactly ASize bytes (not cleared); nil for 0. EOutOfMemory
  // when the heap refuses, with the pool unchanged.
  void* Allocate(uint32_t ASize);
  // Takes a block back into the list of its size.
  void Deallocate(void* DataPtr, uint32_t ASize);
  // One trimming pass (see above).
  void TrimTimer();
  // Hands every pooled block back to the heap and drops every list.
  void ReleaseMemory();

  // The 200 ms timer that calls TrimTimer on the calling thread.
  void StartTrimTimer();
  void StopTrimTimer();

  // What tests observe.
  std::vector<uint32_t> ListSizes() const;  // in creation order
  size_t FreeBlocks(uint32_t ASize) const;  // 0 also when there is no list
  uint64_t HeapBlocks() const;              // blocks ever taken from the heap
  int64_t LiveBlocks() const;               // blocks taken from the heap and not given back
  uint64_t IdleBytes() const;               // in the free blocks of every list
  // Runs AWhile with the lists held, as a trim holds them: what another
  // thread that needs the pool meanwhile waits for.
  template <class F>
  void WhileHeld(F AWhile) {
    std::lock_guard lock(FListGuard);
    AWhile();
  }

 private:
  struct List {
    uint32_t size;
    std::vector<void*> free;
    uint32_t countdown = 0;
    uint64_t drawn = 0;  // when it last handed out a block, in FDraws
  };
  static uint64_t Idle(const List& list) { return uint64_t{list.size} * list.free.size(); }
  // Blocks leaving the pool, handed back to the heap once FListGuard is
  // given up.
  using Released = std::vector<std::pair<void*, uint32_t>>;
  List& FindOrAdd(uint32_t size);               // under FListGuard
  void FreeList(List& list, Released& out);     // under FListGuard
  void FreeLast(List& list, Released& out);     // its last free block; under FListGuard
  void BoundIdle(Released& out);                // under FListGuard
  void HandBack(const Released& blocks) const;  // not under FListGuard

  // Held for list steps only: blocks go to and come from the heap outside
  // it. A thread that finds it taken sleeps: the audio threads run at
  // real-time priority, and one that spun here would keep the thread
  // holding it (the GUI thread, trimming) off its processor until the
  // system's real-time limit cut in, most of a second later.
  mutable std::mutex FListGuard;
  TSLBlockHeap FHeap;
  std::vector<List> FLists;
  uint64_t FHeapBlocks = 0;
  int64_t FLiveBlocks = 0;
  uint64_t FDraws = 0;
  ComponentPtr<TLPTimer> FTimer;
};

// The process's pool. It is never destroyed, so buffers released during
// static destruction still find it.
TSLSmartBufferManager& GlobalBufferManager();

enum class TSLContainerKind { Memory, Media, Audio };

// A container's owner and transport counts as one word, owners above and
// transports below, so that a buffer object takes or gives back both in one
// atomic step. Neither count goes below 0: a RemoveReff with no transport
// left leaves the transports as they are, whatever the owners.
struct TSLContainerCounts {
  static constexpr uint64_t kTransport = 1;
  static constexpr uint64_t kOwner = uint64_t{1} << 32;

  static constexpr uint64_t Of(uint32_t owners, uint32_t transports) { return owners * kOwner + transports; }
  static constexpr int Owners(uint64_t c) { return int(uint32_t(c >> 32)); }
  static constexpr int Transports(uint64_t c) { return int(uint32_t(c)); }

  static constexpr uint64_t AddReff(uint64_t c, bool OwnsData) { return c + kTransport + (OwnsData ? kOwner : 0); }
  static constexpr uint64_t RemoveReff(uint64_t c, bool OwnsData) {
    return c - (Transports(c) > 0 ? kTransport : 0) - (OwnsData && Owners(c) > 0 ? kOwner : 0);
  }
  static constexpr uint64_t RemoveOwnerShip(uint64_t c) { return c - (Owners(c) > 0 ? kOwner : 0); }
};

// The time data of a media container: whether it is set, and the times of
// the first sample and of just after the last, in 100 ns units.
struct TMLTimeData {
  bool Available = false;
  int64_t Begin = 0;
  int64_t End = 0;
  bool operator==(const TMLTimeData&) const = default;
};

// One TMLTimeData that any thread reads or writes whole, never half of one
// and the rest of another. A writer makes the sequence odd while it stores
// and even again after; a reader that finds it odd, or changed across its
// loads, reads again. Readers write nothing and take no lock; a writer
// waits only for another writer's few stores.
//
// A test may stand between a reader's loads or a writer's stores, where
// another thread could come, by passing a `between` that is given the cell
// there: a writer's test reads it with TryLoad, a reader's writes it.
// Nothing stands there otherwise, at no cost.
class TMLTimeDataCell {
 public:
  struct NothingBetween {
    void operator()(const TMLTimeDataCell&) const noexcept {}
  };

  // One try: the value whole, or nothing while a write is under way or
  // when one came between the loads.
  template <class Between = NothingBetween>
  std::optional<TMLTimeData> TryLoad(Between between = {}) const noexcept {
    const uint32_t before = FSequence.load(std::memory_order_acquire);
    if (before & 1) return std::nullopt;
    TMLTimeData d;
    d.Available = FAvailable.load(std::memory_order_relaxed);
    between(*this);
    d.Begin = FBegin.load(std::memory_order_relaxed);
    between(*this);
    d.End = FEnd.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (FSequence.load(std::memory_order_relaxed) != before) return std::nullopt;
    return d;
  }
  TMLTimeData Load() const noexcept {
    for (;;) {
      if (const std::optional<TMLTimeData> d = TryLoad()) return *d;
      std::this_thread::yield();
    }
  }
  template <class Between = NothingBetween>
  void Store(const TMLTimeData& d, Between between = {}) noexcept {
    Update([&d](TMLTimeData& t) { t = d; }, between);
  }
  // Only while no other thread can reach the cell (a container not yet
  // handed out): no sequence needed.
  void StoreUnshared(const TMLTimeData& d) noexcept { Put(d, NothingBetween{}); }
  // Changes part of the value, the rest kept, in one write.
  template <class Change, class Between = NothingBetween>
  void Update(Change change, Between between = {}) noexcept {
    uint32_t s = FSequence.load(std::memory_order_relaxed);
    while ((s & 1) ||
           !FSequence.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      if (s & 1) {
        std::this_thread::yield();
        s = FSequence.load(std::memory_order_relaxed);
      }
    }
    // The odd sequence is seen before any of the stores below.
    std::atomic_thread_fence(std::memory_order_release);
    TMLTimeData d{FAvailable.load(std::memory_order_relaxed), FBegin.load(std::memory_order_relaxed),
                  FEnd.load(std::memory_order_relaxed)};
    change(d);
    Put(d, between);
    FSequence.store(s + 2, std::memory_order_release);
  }

 private:
  template <class Between>
  void Put(const TMLTimeData& d, Between between) noexcept {
    FAvailable.store(d.Available, std::memory_order_relaxed);
    between(*this);
    FBegin.store(d.Begin, std::memory_order_relaxed);
    between(*this);
    FEnd.store(d.End, std::memory_order_relaxed);
  }

  std::atomic<uint32_t> FSequence{0};
  std::atomic<bool> FAvailable{false};
  std::atomic<int64_t> FBegin{0};
  std::atomic<int64_t> FEnd{0};
};

inline constexpr uint32_t kWaveHeaderSize = 40;

class TSLSmartBuffer : public TRecycled {
 public:
  // A container of capacity RoundUpBufferSize(ASize), contents not cleared.
  static Ref<TSLSmartBuffer> Create(uint64_t ASize, TSLContainerKind kind,
                                    TSLSmartBufferManager& pool = GlobalBufferManager());
  // As Create, then ASize bytes copied from Data when it is not nil.
  static Ref<TSLSmartBuffer> CreateData(const void* Data, uint64_t ASize, TSLContainerKind kind,
                                        TSLSmartBufferManager& pool = GlobalBufferManager());

  // A container of the same kind, pool and capacity. With Preserve it holds
  // the whole block; without, only an audio header. Media kinds carry the
  // time stamp either way.
  Ref<TSLSmartBuffer> Clone(bool Preserve) const;
  // Copies the smaller capacity from the start of Other's block.
  void CopyFrom(const TSLSmartBuffer& Other);

  // Counts. AddReff takes a transport (and an owner); RemoveReff gives them
  // back and may destroy the container. A Ref holds a transport. Both
  // counts share one atomic word, so a buffer object takes or gives back
  // its transport and its ownership in one step.
  void AddReff(bool OwnsData) const {
    FCounts.fetch_add(TSLContainerCounts::AddReff(0, OwnsData), std::memory_order_relaxed);
  }
  void RemoveReff(bool OwnsData) const;
  void RemoveOwnerShip() const;
  bool SingleOwner() const { return TSLContainerCounts::Owners(FCounts.load(std::memory_order_acquire)) <= 1; }
  int CountOwners() const { return TSLContainerCounts::Owners(FCounts.load(std::memory_order_acquire)); }
  int CountTransports() const { return TSLContainerCounts::Transports(FCounts.load(std::memory_order_relaxed)); }
  void AddRef() const noexcept { AddReff(false); }
  void Release() const noexcept { RemoveReff(false); }

  uint8_t* RawData() const { return FDataPtr; }
  uint32_t AllocatedSize() const { return FAllocatedSize; }
  TSLContainerKind Kind() const { return FKind; }
  bool IsMedia() const { return FKind != TSLContainerKind::Memory; }
  TSLSmartBufferManager& Pool() const { return *FPool; }

  // Sequence number of the data.
  bool BufferNumberAvailable() const { return FBufferNumberAvailable.load(std::memory_order_acquire); }
  void SetBufferNumberAvailable(bool v) { FBufferNumberAvailable.store(v, std::memory_order_release); }
  int64_t BufferNumber() const { return FBufferNumber.load(std::memory_order_acquire); }
  void SetBufferNumber(int64_t v) { FBufferNumber.store(v, std::memory_order_release); }

  // Time stamp of a media container, in 100 ns units: whole, or one part
  // at a time (each part written keeps the other two).
  TMLTimeData TimeData() const { return FTimeData.Load(); }
  // (`between`: see TMLTimeDataCell.)
  template <class Between = TMLTimeDataCell::NothingBetween>
  void SetTimeData(const TMLTimeData& AValue, Between between = {}) {
    FTimeData.Store(AValue, between);
  }
  // AOther's whole stamp, as it stood at one moment.
  template <class Between = TMLTimeDataCell::NothingBetween>
  void SetTimeData(const TSLSmartBuffer& AOther, Between between = {}) {
    FTimeData.Store(AOther.FTimeData.Load(), between);
  }
  bool TimeStampAvailable() const { return TimeData().Available; }
  void SetTimeStampAvailable(bool v) {
    FTimeData.Update([v](TMLTimeData& t) { t.Available = v; });
  }
  int64_t TimeStampBegin() const { return TimeData().Begin; }
  void SetTimeStampBegin(int64_t v) {
    FTimeData.Update([v](TMLTimeData& t) { t.Begin = v; });
  }
  int64_t TimeStampEnd() const { return TimeData().End; }
  void SetTimeStampEnd(int64_t v) {
    FTimeData.Update([v](TMLTimeData& t) { t.End = v; });
  }

 protected:
  ~TSLSmartBuffer();  // the block goes back to the pool

 private:
  TSLSmartBuffer(TSLContainerKind kind, uint32_t capacity, TSLSmartBufferManager& pool);
  TSLSmartBuffer(const TSLSmartBuffer&) = delete;
  TSLSmartBuffer& operator=(const TSLSmartBuffer&) = delete;

  TSLSmartBufferManager* FPool;
  uint8_t* FDataPtr;
  uint32_t FAllocatedSize;
  TSLContainerKind FKind;
  mutable std::atomic<uint64_t> FCounts{0};  // owners above, transports below
  std::atomic<bool> FBufferNumberAvailable{false};
  std::atomic<int64_t> FBufferNumber{0};
  TMLTimeDataCell FTimeData;
};

}  // namespace tavrel
