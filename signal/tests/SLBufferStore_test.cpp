#include "signal/SLBufferStore.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "math/runtime.h"
#include "platform/messages.h"
#include "platform/recycle.h"
#include "platform/sanitizers.h"
#include "platform/tests/thread_state.h"
#include "platform/tests/wait_until.h"
#include "signal/modules.h"

namespace tavrel {
namespace {

TEST(RoundUpBufferSize, PowersOfTwoFromFourUpToTheLimit) {
  const struct {
    uint64_t size;
    uint32_t block;
  } cases[] = {{0, 4},
               {1, 4},
               {4, 4},
               {5, 8},
               {100, 128},
               {4096, 4096},
               {4097, 8192},
               {kMaxBufferSize - 1, uint32_t(kMaxBufferSize)},
               {kMaxBufferSize, uint32_t(kMaxBufferSize)}};
  for (const auto& c : cases) EXPECT_EQ(RoundUpBufferSize(c.size), c.block) << c.size;
  EXPECT_THROW(RoundUpBufferSize(kMaxBufferSize + 1), EOutOfMemory);
  EXPECT_THROW(RoundUpBufferSize(uint64_t{1} << 40), EOutOfMemory);
}

class PoolTest : public testing::Test {
 protected:
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) pool_.TrimTimer();
  }
  TSLSmartBufferManager pool_;
};

TEST_F(PoolTest, HandsOutTheLastReturnedBlockFirst) {
  void* a = pool_.Allocate(64);
  void* b = pool_.Allocate(64);
  ASSERT_NE(a, b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
  pool_.Deallocate(a, 64);
  pool_.Deallocate(b, 64);
  EXPECT_EQ(pool_.FreeBlocks(64), 2u);
  EXPECT_EQ(pool_.Allocate(64), b);
  EXPECT_EQ(pool_.Allocate(64), a);
  EXPECT_EQ(pool_.HeapBlocks(), 2u);
  pool_.Deallocate(a, 64);
  pool_.Deallocate(b, 64);
}

TEST_F(PoolTest, ZeroBytesGiveNilAndNoList) {
  EXPECT_EQ(pool_.Allocate(0), nullptr);
  EXPECT_TRUE(pool_.ListSizes().empty());
}

TEST_F(PoolTest, ListsAreKeptPerExactSizeInCreationOrder) {
  void* a = pool_.Allocate(64);
  void* b = pool_.Allocate(48);
  void* c = pool_.Allocate(64);
  EXPECT_EQ(pool_.ListSizes(), (std::vector<uint32_t>{64, 48}));
  pool_.Deallocate(a, 64);
  pool_.Deallocate(b, 48);
  pool_.Deallocate(c, 64);
  EXPECT_EQ(pool_.FreeBlocks(64), 2u);
  EXPECT_EQ(pool_.FreeBlocks(48), 1u);
  // A 48-byte request never takes a 64-byte block.
  EXPECT_EQ(pool_.Allocate(48), b);
  pool_.Deallocate(b, 48);
}

TEST_F(PoolTest, OneIdleBlockStaysEightTicksAndItsListGoesAtTheNinth) {
  pool_.Deallocate(pool_.Allocate(64), 64);
  Ticks(8);
  EXPECT_EQ(pool_.FreeBlocks(64), 1u);
  EXPECT_EQ(pool_.ListSizes().size(), 1u);
  Ticks(1);
  EXPECT_TRUE(pool_.ListSizes().empty());
  EXPECT_EQ(pool_.LiveBlocks(), 0);
}

TEST_F(PoolTest, IdleBlocksLeaveOnePerTickAfterTheGrace) {
  void* blocks[3] = {pool_.Allocate(32), pool_.Allocate(32), pool_.Allocate(32)};
  for (void* b : blocks) pool_.Deallocate(b, 32);
  Ticks(8);
  EXPECT_EQ(pool_.FreeBlocks(32), 3u);
  const size_t left[] = {2, 1};
  for (size_t n : left) {
    Ticks(1);
    EXPECT_EQ(pool_.FreeBlocks(32), n);
  }
  Ticks(1);
  EXPECT_TRUE(pool_.ListSizes().empty());
  EXPECT_EQ(pool_.LiveBlocks(), 0);
}

TEST_F(PoolTest, AnAllocationPushesTheFirstFreeToTheTenthTick) {
  void* a = pool_.Allocate(16);
  void* b = pool_.Allocate(16);
  pool_.Deallocate(a, 16);
  pool_.Deallocate(b, 16);
  void* taken = pool_.Allocate(16);  // two free before, one after
  Ticks(9);
  EXPECT_EQ(pool_.FreeBlocks(16), 1u);
  Ticks(1);
  EXPECT_TRUE(pool_.ListSizes().empty());
  pool_.Deallocate(taken, 16);  // a new list
  EXPECT_EQ(pool_.ListSizes(), std::vector<uint32_t>{16});
}

TEST_F(PoolTest, AListWithAllBlocksInUseGoesWhenItsCountdownEnds) {
  void* a = pool_.Allocate(16);
  Ticks(7);
  EXPECT_EQ(pool_.ListSizes().size(), 1u);
  Ticks(1);
  EXPECT_TRUE(pool_.ListSizes().empty());
  pool_.Deallocate(a, 16);
  EXPECT_EQ(pool_.FreeBlocks(16), 1u);
}

// A stream whose buffer size changes again and again: at each size it
// starts, takes its queue of blocks and hands them all back at the stop,
// twice, a tick passing before the next change. However many changes come,
// the sizes left behind keep no more idle than the bound, while the size
// just used keeps its whole queue, so its second start takes nothing from
// the heap.
TEST_F(PoolTest, SizesLeftBehindKeepNoMoreThanTheBoundIdle) {
  constexpr int kQueue = 40;
  const uint32_t sizes[] = {4096, 65536, 512, 32768, 2048, 16384, 8192};
  const auto run = [&](uint32_t size) {
    std::vector<void*> queue;
    for (int i = 0; i < kQueue; ++i) queue.push_back(pool_.Allocate(size));
    for (void* b : queue) pool_.Deallocate(b, size);
  };
  for (int change = 1; change <= 200; ++change) {
    SCOPED_TRACE(change);
    const uint32_t size = sizes[size_t(change) % std::size(sizes)];
    run(size);
    Ticks(1);
    const uint64_t heap = pool_.HeapBlocks();
    run(size);
    ASSERT_EQ(pool_.HeapBlocks(), heap);
    Ticks(1);
    ASSERT_EQ(pool_.FreeBlocks(size), size_t(kQueue));
    uint64_t idle = 0;
    for (uint32_t s : sizes) idle += uint64_t{s} * pool_.FreeBlocks(s);
    ASSERT_EQ(pool_.IdleBytes(), idle);
    ASSERT_LE(idle - uint64_t{size} * kQueue, kMaxIdleBytes);
  }
}

// Past the bound, the list drawn from longest ago gives its blocks back
// first; the one drawn from last keeps all of its own, however many, so a
// stop and a start at the same size take nothing from the heap.
TEST_F(PoolTest, TheBoundCutsTheListDrawnFromLongestAgoFirst) {
  const auto run = [&](uint32_t size, int blocks) {
    std::vector<void*> queue;
    for (int i = 0; i < blocks; ++i) queue.push_back(pool_.Allocate(size));
    for (void* b : queue) pool_.Deallocate(b, size);
  };
  run(65536, 40);  // 2.5 MiB
  Ticks(1);
  EXPECT_EQ(pool_.FreeBlocks(65536), 40u);
  const uint64_t heap = pool_.HeapBlocks();
  run(65536, 40);
  EXPECT_EQ(pool_.HeapBlocks(), heap);

  run(32768, 8);  // 256 KiB
  run(4096, 1);   // drawn from last
  Ticks(1);
  EXPECT_EQ(pool_.FreeBlocks(4096), 1u);
  EXPECT_EQ(pool_.FreeBlocks(32768), 8u);
  EXPECT_EQ(pool_.FreeBlocks(65536), (kMaxIdleBytes - 8 * 32768) / 65536);
}

TEST_F(PoolTest, ReleaseMemoryFreesEveryPooledBlock) {
  void* a = pool_.Allocate(16);
  void* b = pool_.Allocate(1024);
  pool_.Deallocate(a, 16);
  pool_.Deallocate(b, 1024);
  pool_.ReleaseMemory();
  EXPECT_TRUE(pool_.ListSizes().empty());
  EXPECT_EQ(pool_.LiveBlocks(), 0);
}

// ---------------------------------------------------------------------------

TEST_F(PoolTest, OwnerAndTransportCounts) {
  Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(100, TSLContainerKind::Memory, pool_);
  EXPECT_EQ(c->AllocatedSize(), 128u);
  TSLSmartBuffer* raw = c.get();
  raw->AddReff(true);
  raw->AddReff(false);
  c.reset();
  EXPECT_EQ(raw->CountOwners(), 1);
  EXPECT_EQ(raw->CountTransports(), 2);
  raw->RemoveReff(false);
  EXPECT_EQ(raw->CountOwners(), 1);
  EXPECT_EQ(raw->CountTransports(), 1);
  EXPECT_EQ(pool_.FreeBlocks(128), 0u);
  raw->RemoveReff(true);  // destroys it: the block is back in the pool
  EXPECT_EQ(pool_.FreeBlocks(128), 1u);

  // The last transport decides, even with an owner not given back.
  Ref<TSLSmartBuffer> kept = TSLSmartBuffer::Create(100, TSLContainerKind::Memory, pool_);
  raw = kept.get();
  raw->AddReff(true);
  kept.reset();
  EXPECT_EQ(pool_.FreeBlocks(128), 0u);
  raw->RemoveReff(false);
  EXPECT_EQ(pool_.FreeBlocks(128), 1u);
}

// Each count steps down on its own and never below 0: a RemoveReff with no
// transport left takes none, and borrows nothing from the owners.
TEST(ContainerCounts, RemoveReffKeepsBothCountsAtZeroOrAbove) {
  using C = TSLContainerCounts;
  const struct {
    uint32_t owners, transports;
    bool ownsData;
    int wantOwners, wantTransports;
  } cases[] = {
      {1, 2, false, 1, 1}, {1, 1, true, 0, 0}, {2, 2, true, 1, 1},  {0, 1, true, 0, 0},
      {0, 0, false, 0, 0}, {0, 0, true, 0, 0}, {1, 0, false, 1, 0}, {1, 0, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owners << " owners, " << c.transports << " transports, owns " << c.ownsData);
    const uint64_t next = C::RemoveReff(C::Of(c.owners, c.transports), c.ownsData);
    EXPECT_EQ(C::Owners(next), c.wantOwners);
    EXPECT_EQ(C::Transports(next), c.wantTransports);
  }
  EXPECT_EQ(C::RemoveOwnerShip(C::Of(0, 3)), C::Of(0, 3));
  EXPECT_EQ(C::RemoveOwnerShip(C::Of(2, 3)), C::Of(1, 3));
  EXPECT_EQ(C::AddReff(C::Of(1, 1), true), C::Of(2, 2));
  EXPECT_EQ(C::AddReff(C::Of(1, 1), false), C::Of(1, 2));
}

TEST_F(PoolTest, SingleOwnerUpToOneOwner) {
  Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(8, TSLContainerKind::Memory, pool_);
  EXPECT_TRUE(c->SingleOwner());
  c->AddReff(true);
  EXPECT_TRUE(c->SingleOwner());
  c->AddReff(true);
  EXPECT_FALSE(c->SingleOwner());
  c->RemoveOwnerShip();
  EXPECT_TRUE(c->SingleOwner());
  c->RemoveOwnerShip();
  c->RemoveOwnerShip();  // never below 0
  EXPECT_EQ(c->CountOwners(), 0);
  c->RemoveReff(false);
  c->RemoveReff(false);
}

TEST_F(PoolTest, ClonesOfEachKind) {
  const struct {
    TSLContainerKind kind;
    bool preserve;
    uint32_t size;
    uint32_t copied;  // bytes from the start that must match
  } cases[] = {{TSLContainerKind::Memory, true, 64, 64},
               {TSLContainerKind::Media, true, 64, 64},
               {TSLContainerKind::Audio, true, 64, 64},
               {TSLContainerKind::Audio, false, 64, kWaveHeaderSize},
               {TSLContainerKind::Memory, false, 64, 0},
               {TSLContainerKind::Media, false, 64, 0},
               // A block smaller than a header: the header is cut to it.
               {TSLContainerKind::Audio, false, 16, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.preserve << " " << c.size);
    Ref<TSLSmartBuffer> src = TSLSmartBuffer::Create(c.size, c.kind, pool_);
    for (uint32_t i = 0; i < c.size; ++i) src->RawData()[i] = uint8_t(i + 1);
    src->SetTimeStampAvailable(true);
    src->SetTimeStampBegin(-5);
    src->SetTimeStampEnd(1234567890123);
    // Sentinels in the block the clone will get from the pool.
    void* stale = pool_.Allocate(c.size);
    std::memset(stale, 0xEE, c.size);
    pool_.Deallocate(stale, c.size);
    Ref<TSLSmartBuffer> copy = src->Clone(c.preserve);
    EXPECT_EQ(copy->RawData(), stale);
    EXPECT_EQ(copy->AllocatedSize(), c.size);
    EXPECT_EQ(copy->Kind(), c.kind);
    for (uint32_t i = 0; i < c.size; ++i) EXPECT_EQ(copy->RawData()[i], i < c.copied ? uint8_t(i + 1) : 0xEE) << i;
    const bool media = c.kind != TSLContainerKind::Memory;
    EXPECT_EQ(copy->TimeStampAvailable(), media);
    EXPECT_EQ(copy->TimeStampBegin(), media ? -5 : 0);
    EXPECT_EQ(copy->TimeStampEnd(), media ? 1234567890123 : 0);
  }
}

TEST_F(PoolTest, MediaCloneWithoutPreserveCarriesTheStamp) {
  Ref<TSLSmartBuffer> src = TSLSmartBuffer::Create(16, TSLContainerKind::Media, pool_);
  src->SetTimeStampBegin(10);
  src->SetTimeStampEnd(20);
  Ref<TSLSmartBuffer> copy = src->Clone(false);
  EXPECT_FALSE(copy->TimeStampAvailable());
  EXPECT_EQ(copy->TimeStampBegin(), 10);
  EXPECT_EQ(copy->TimeStampEnd(), 20);
}

// A part written alone keeps the other two; the whole stamp is read and
// copied as it stood.
TEST_F(PoolTest, TimeDataPartsAndWholes) {
  Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(16, TSLContainerKind::Audio, pool_);
  EXPECT_EQ(c->TimeData(), TMLTimeData{});
  c->SetTimeData(TMLTimeData{true, -3, 40});
  c->SetTimeStampBegin(7);
  EXPECT_EQ(c->TimeData(), (TMLTimeData{true, 7, 40}));
  c->SetTimeStampEnd(int64_t{1} << 50);
  EXPECT_EQ(c->TimeData(), (TMLTimeData{true, 7, int64_t{1} << 50}));
  c->SetTimeStampAvailable(false);
  EXPECT_EQ(c->TimeData(), (TMLTimeData{false, 7, int64_t{1} << 50}));
  EXPECT_FALSE(c->TimeStampAvailable());
  EXPECT_EQ(c->TimeStampBegin(), 7);
  EXPECT_EQ(c->TimeStampEnd(), int64_t{1} << 50);
  Ref<TSLSmartBuffer> other = TSLSmartBuffer::Create(16, TSLContainerKind::Media, pool_);
  other->SetTimeData(TMLTimeData{true, 1, 2});
  other->SetTimeData(*c);
  EXPECT_EQ(other->TimeData(), c->TimeData());
}

// The stamp k is (k odd, k, 3k): a reader that saw parts of two stamps
// finds it broken. One thread writes stamps whole into a source, another
// copies the source into a second container, the way a clone carries it,
// and a third reads the copy; every part of each stamp also changes from
// one stamp to the next.
TEST(TimeDataStress, NoReaderSeesPartsOfTwoStamps) {
  TSLSmartBufferManager pool;
  Ref<TSLSmartBuffer> source = TSLSmartBuffer::Create(16, TSLContainerKind::Media, pool);
  Ref<TSLSmartBuffer> copy = TSLSmartBuffer::Create(16, TSLContainerKind::Audio, pool);
  auto stamp = [](int64_t k) { return TMLTimeData{(k & 1) != 0, k, 3 * k}; };
  auto whole = [](const TMLTimeData& t) { return t.End == 3 * t.Begin && t.Available == ((t.Begin & 1) != 0); };
  constexpr int64_t kStamps = 100000;
  std::atomic<bool> done{false};
  std::atomic<int64_t> broken{0}, reads{0};
  std::thread writer([&] {
    for (int64_t k = 1; k <= kStamps; ++k) source->SetTimeData(stamp(k));
    done = true;
  });
  std::thread copier([&] {
    while (!done.load()) {
      copy->SetTimeData(*source);
      if (!whole(source->TimeData())) ++broken;
    }
  });
  std::thread reader([&] {
    while (!done.load()) {
      if (!whole(copy->TimeData())) ++broken;
      ++reads;
    }
  });
  writer.join();
  copier.join();
  reader.join();
  EXPECT_EQ(broken.load(), 0) << "of " << reads.load() << " reads";
  copy->SetTimeData(*source);
  EXPECT_EQ(copy->TimeData(), stamp(kStamps));
}

// Two threads write different parts at once: neither write loses the
// other's, so each part only ever grows and ends at its last value.
TEST(TimeDataStress, PartsWrittenAtOnceAreNotLost) {
  TSLSmartBufferManager pool;
  Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(16, TSLContainerKind::Media, pool);
  constexpr int64_t kWrites = 200000;
  std::atomic<int> writing{2};
  std::atomic<int64_t> backwards{0};
  std::thread begin([&] {
    for (int64_t k = 1; k <= kWrites; ++k) c->SetTimeStampBegin(k);
    --writing;
  });
  std::thread end([&] {
    for (int64_t k = 1; k <= kWrites; ++k) c->SetTimeStampEnd(k);
    --writing;
  });
  TMLTimeData last;
  while (writing.load() > 0) {
    const TMLTimeData now = c->TimeData();
    if (now.Begin < last.Begin || now.End < last.End) ++backwards;
    last = now;
  }
  begin.join();
  end.join();
  EXPECT_EQ(backwards.load(), 0);
  EXPECT_EQ(c->TimeData(), (TMLTimeData{false, kWrites, kWrites}));
}

// The two stamps of the interleavings below differ in every part, so any
// mix of them is broken.
const TMLTimeData kOldStamp{true, 1, 3}, kNewStamp{false, 2, 6};

std::string Described(const std::optional<TMLTimeData>& t) {
  if (!t) return "no stamp";
  return std::string(t->Available ? "{set, " : "{unset, ") + std::to_string(t->Begin) + ", " + std::to_string(t->End) +
         "}";
}

// A read at each point between a writer's stores, where another thread can
// come: it finds no stamp (a write is under way) or a whole one, the old or
// the new, never parts of both. One thread, so every run reads at the same
// points.
TEST(TimeDataInterleaved, AReadBetweenAWritersStoresSeesNoPartsOfTwoStamps) {
  TSLSmartBufferManager pool;
  Ref<TSLSmartBuffer> source = TSLSmartBuffer::Create(16, TSLContainerKind::Media, pool);
  source->SetTimeData(kNewStamp);
  using Read = std::function<void(const TMLTimeDataCell&)>;
  const struct {
    const char* name;
    void (*write)(TSLSmartBuffer& into, const TSLSmartBuffer& source, const Read& read);
  } writers[] = {
      {"a stamp",
       [](TSLSmartBuffer& into, const TSLSmartBuffer&, const Read& read) { into.SetTimeData(kNewStamp, read); }},
      {"another container's stamp",
       [](TSLSmartBuffer& into, const TSLSmartBuffer& from, const Read& read) { into.SetTimeData(from, read); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(16, TSLContainerKind::Audio, pool);
    c->SetTimeData(kOldStamp);
    bool read = false;
    w.write(*c, *source, [&read](const TMLTimeDataCell& cell) {
      read = true;
      const std::optional<TMLTimeData> seen = cell.TryLoad();
      EXPECT_TRUE(!seen || *seen == kOldStamp || *seen == kNewStamp) << Described(seen);
    });
    EXPECT_TRUE(read) << "the writer stored without stopping between its stores";
    EXPECT_EQ(c->TimeData(), kNewStamp) << Described(c->TimeData());
  }
}

// And a whole write between a reader's loads: the reader's one try finds
// no stamp or a whole one, and the next try the new one.
TEST(TimeDataInterleaved, AWriteBetweenAReadersLoadsLeavesItNoPartsOfTwoStamps) {
  TMLTimeDataCell cell;
  cell.Store(kOldStamp);
  bool written = false;
  const std::optional<TMLTimeData> seen = cell.TryLoad([&](const TMLTimeDataCell&) {
    if (!written) cell.Store(kNewStamp);
    written = true;
  });
  ASSERT_TRUE(written) << "the reader loaded without stopping between its loads";
  EXPECT_TRUE(!seen || *seen == kOldStamp || *seen == kNewStamp) << Described(seen);
  EXPECT_EQ(cell.TryLoad(), kNewStamp) << Described(cell.TryLoad());
}

TEST_F(PoolTest, CopyFromTakesTheSmallerCapacity) {
  Ref<TSLSmartBuffer> small = TSLSmartBuffer::CreateData("abcd", 4, TSLContainerKind::Memory, pool_);
  Ref<TSLSmartBuffer> big = TSLSmartBuffer::Create(8, TSLContainerKind::Memory, pool_);
  std::memset(big->RawData(), 'x', 8);
  big->CopyFrom(*small);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big->RawData()), 8), "abcdxxxx");
  std::memcpy(big->RawData(), "12345678", 8);
  small->CopyFrom(*big);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small->RawData()), 4), "1234");
}

TEST_F(PoolTest, CreateDataCopiesOnlyWhatItIsGiven) {
  void* stale = pool_.Allocate(8);
  std::memset(stale, 0xEE, 8);
  pool_.Deallocate(stale, 8);
  Ref<TSLSmartBuffer> five = TSLSmartBuffer::CreateData("abcde", 5, TSLContainerKind::Audio, pool_);
  ASSERT_EQ(five->RawData(), stale);
  EXPECT_EQ(five->AllocatedSize(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(five->RawData()), 8), "abcde\xEE\xEE\xEE");
  five.reset();
  // Nothing to copy from: a container all the same, its block as it was.
  Ref<TSLSmartBuffer> none = TSLSmartBuffer::CreateData(nullptr, 5, TSLContainerKind::Memory, pool_);
  ASSERT_EQ(none->RawData(), stale);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(none->RawData()), 8), "abcde\xEE\xEE\xEE");
}

TEST_F(PoolTest, TooLargeAContainerIsRefusedBeforeThePoolIsTouched) {
  EXPECT_THROW(TSLSmartBuffer::Create(kMaxBufferSize + 1, TSLContainerKind::Memory, pool_), EOutOfMemory);
  EXPECT_TRUE(pool_.ListSizes().empty());
}

// The heap refusing a block: "Out of memory", raised from the container's
// making too, and the pool as it was, its guard free for the next caller.
TEST(PoolFailure, ARefusedBlockRaisesOutOfMemoryAndLeavesThePoolAsItWas) {
  static bool refuse = false;
  TSLSmartBufferManager pool({[](uint32_t bytes) { return refuse ? nullptr : AlignedMalloc(bytes); },
                              [](void* block, uint32_t) { AlignedFree(block); }});
  void* kept = pool.Allocate(64);
  pool.Deallocate(kept, 64);
  refuse = true;
  try {
    pool.Allocate(128);
    ADD_FAILURE() << "no exception";
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message(), "Out of memory");
  }
  EXPECT_THROW(TSLSmartBuffer::Create(100, TSLContainerKind::Audio, pool), EOutOfMemory);
  EXPECT_EQ(pool.ListSizes(), std::vector<uint32_t>{64});
  EXPECT_EQ(pool.HeapBlocks(), 1u);
  EXPECT_EQ(pool.Allocate(64), kept);  // a pooled block needs no heap
  refuse = false;
  void* fresh = pool.Allocate(128);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(pool.ListSizes(), (std::vector<uint32_t>{64, 128}));
  pool.Deallocate(kept, 64);
  pool.Deallocate(fresh, 128);
}

// The pool is held for list steps only, and a thread that finds it held
// sleeps until it is free: the audio threads run at real-time priority, and
// one that spun would keep the thread holding it (the GUI thread, trimming)
// off its processor.

TEST(PoolGuard, AThreadThatFindsThePoolHeldSleepsUntilItIsFree) {
  TSLSmartBufferManager pool;
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    pool.WhileHeld([&] {
      held = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  });
  ASSERT_TRUE(test::WaitUntil([&] { return held.load(); }));
  std::atomic<pid_t> waiter{0};
  void* block = nullptr;
  std::thread taker([&] {
    waiter = test::CurrentTid();
    block = pool.Allocate(64);
  });
  const bool slept = test::WaitUntil([&] { return waiter != 0 && test::ThreadStateOf(waiter) == 'S'; });
  release = true;
  holder.join();
  taker.join();
  EXPECT_TRUE(slept) << "the thread waiting for the pool kept its processor";
  EXPECT_NE(block, nullptr);
  pool.Deallocate(block, 64);
}

TEST(PoolGuard, ATrimHandsItsBlocksBackWithThePoolFree) {
  static std::atomic<bool> holdFree{false}, inFree{false};
  TSLSmartBufferManager pool({[](uint32_t bytes) { return AlignedMalloc(bytes); },
                              [](void* block, uint32_t) {
                                inFree = true;
                                while (holdFree) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                AlignedFree(block);
                              }});
  pool.Deallocate(pool.Allocate(256), 256);
  for (int i = 0; i < 8; ++i) pool.TrimTimer();  // the idle block stays eight ticks
  ASSERT_EQ(pool.FreeBlocks(256), 1u);
  inFree = false;
  holdFree = true;
  std::thread trim([&] { pool.TrimTimer(); });  // the ninth hands it back, and is held there
  ASSERT_TRUE(test::WaitUntil([&] { return inFree.load(); }));
  std::atomic<bool> done{false};
  std::thread other([&] {
    pool.Deallocate(pool.Allocate(64), 64);
    done = true;
  });
  const bool meanwhile = test::WaitUntil([&] { return done.load(); });
  holdFree = false;
  trim.join();
  other.join();
  EXPECT_TRUE(meanwhile) << "the trim held the pool while the heap took its block back";
  EXPECT_EQ(pool.ListSizes(), std::vector<uint32_t>{64});
}

// A block of a page or more leaves none of its pages behind once given
// back: its range is no longer the process's (mincore refuses it), where a
// block of the C heap would stay mapped, its pages resident.
TEST(BlockHeap, ABlockOfAPageOrMoreLeavesNoPageBehind) {
#ifdef TAVREL_ASAN
  GTEST_SKIP() << "AddressSanitizer build: every block comes from the C heap, where its bounds are checked";
#endif
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  const TSLBlockHeap heap = AlignedBlockHeap();
  for (const uint32_t bytes : {uint32_t(page), uint32_t(16 * page)}) {
    SCOPED_TRACE(bytes);
    void* block = heap.Allocate(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kAlignedBlockAlignment, 0u);
    std::memset(block, 1, bytes);
    std::vector<unsigned char> resident(bytes / size_t(page));
    ASSERT_EQ(mincore(block, bytes, resident.data()), 0);
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    heap.Free(block, bytes);
    errno = 0;
    EXPECT_EQ(mincore(block, bytes, resident.data()), -1);
    EXPECT_EQ(errno, ENOMEM);
  }
}

// A container's own memory is kept for the next container, as its block is,
// so a stream of buffers costs the heap nothing.
TEST_F(PoolTest, ADroppedContainersMemoryIsKeptForTheNext) {
#ifdef TAVREL_ASAN
  GTEST_SKIP() << "AddressSanitizer build: every recycled block goes back to the heap";
#endif
  constexpr size_t kBytes = sizeof(TSLSmartBuffer);
  auto kept = [] { return RecycledThreadBlocks(kBytes) + RecycledSharedBlocks(kBytes); };
  Ref<TSLSmartBuffer> c = TSLSmartBuffer::Create(8, TSLContainerKind::Memory, pool_);
  const size_t before = kept();
  c.reset();
  EXPECT_EQ(kept(), before + 1);
}

// A speaker's value is its bit in a wave format's channel mask.
TEST(Speakers, EachPositionIsItsBitInTheChannelMask) {
  const struct {
    TALSpeaker speaker;
    TALSpeakers mask;
  } cases[] = {{TALSpeaker::spFrontLeft, 0x1},          {TALSpeaker::spFrontRight, 0x2},
               {TALSpeaker::spFrontCenter, 0x4},        {TALSpeaker::spSubwoofer, 0x8},
               {TALSpeaker::spBackLeft, 0x10},          {TALSpeaker::spBackRight, 0x20},
               {TALSpeaker::spFrontLeftOfCenter, 0x40}, {TALSpeaker::spFrontRightOfCenter, 0x80},
               {TALSpeaker::spBackCenter, 0x100},       {TALSpeaker::spSideLeft, 0x200},
               {TALSpeaker::spSideRight, 0x400},        {TALSpeaker::spTopCenter, 0x800},
               {TALSpeaker::spTopFrontLeft, 0x1000},    {TALSpeaker::spTopFrontCenter, 0x2000},
               {TALSpeaker::spTopFrontRight, 0x4000},   {TALSpeaker::spTopBackLeft, 0x8000},
               {TALSpeaker::spTopBackCenter, 0x10000},  {TALSpeaker::spTopBackRight, 0x20000}};
  static_assert(std::size(cases) == kSpeakerCount);
  for (const auto& c : cases) EXPECT_EQ(TALSpeakers{1} << uint32_t(c.speaker), c.mask) << c.mask;
}

// The pool's own timer trims every 200 ms while its thread pumps messages:
// pumped every 100 ms, it trims on every other pump.
TEST(PoolTimer, TrimsFromTheMessageLoop) {
  auto clock = std::make_shared<ManualClock>(1000);
  SetMessageClock(clock);
  {
    TSLSmartBufferManager pool;
    pool.StartTrimTimer();
    pool.Deallocate(pool.Allocate(64), 64);
    for (int pump = 1; pump <= 17; ++pump) {
      clock->Advance(100);
      ProcessMessages();
    }
    EXPECT_EQ(pool.FreeBlocks(64), 1u);  // 8 ticks in 1.7 s
    clock->Advance(100);
    ProcessMessages();
    EXPECT_TRUE(pool.ListSizes().empty());
  }
  SetMessageClock(nullptr);
}

// The store's start-up step trims the global pool from the starting
// thread's loop; its finish stops that and hands every pooled block back.
TEST(StoreModule, TrimsTheGlobalPoolWhileStartedAndEmptiesItWhenFinished) {
  const std::vector<ModuleStep> steps = SignalModules();
  const auto store =
      std::find_if(steps.begin(), steps.end(), [](const ModuleStep& s) { return s.name == "SLInternalStore"; });
  ASSERT_NE(store, steps.end());
  TSLSmartBufferManager& pool = GlobalBufferManager();
  constexpr uint32_t kSize = 12344;  // a block size no other buffer of the suite has
  auto ticks = [](ManualClock& clock, int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(200);
      ProcessMessages();
    }
  };
  // The suite's environment started it on the real clock; start it again on a test clock.
  store->finish();
  auto clock = std::make_shared<ManualClock>(1000);
  SetMessageClock(clock);
  store->start();
  pool.Deallocate(pool.Allocate(kSize), kSize);
  ticks(*clock, 8);
  EXPECT_EQ(pool.FreeBlocks(kSize), 1u);
  ticks(*clock, 1);
  EXPECT_EQ(pool.FreeBlocks(kSize), 0u);

  pool.Deallocate(pool.Allocate(kSize), kSize);
  store->finish();
  EXPECT_EQ(pool.FreeBlocks(kSize), 0u);
  pool.Deallocate(pool.Allocate(kSize), kSize);
  ticks(*clock, 10);
  EXPECT_EQ(pool.FreeBlocks(kSize), 1u) << "trimmed after the finish";
  pool.ReleaseMemory();
  SetMessageClock(nullptr);
  store->start();
}

// Several threads allocate and release mixed sizes while another trims.
TEST(PoolStress, ConcurrentAllocationReleaseAndTrimming) {
  TSLSmartBufferManager pool;
  std::atomic<bool> stop{false};
  std::thread trimmer([&] {
    while (!stop.load()) pool.TrimTimer();
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&pool, t] {
      std::mt19937 rng(t);
      const uint32_t sizes[] = {32, 64, 4096, 48};
      std::vector<Ref<TSLSmartBuffer>> held;
      for (int i = 0; i < 3000; ++i) {
        const uint32_t size = sizes[rng() % 4];
        held.push_back(TSLSmartBuffer::Create(size, TSLContainerKind::Audio, pool));
        held.back()->RawData()[size - 1] = uint8_t(i);
        if (held.size() > 8 || rng() % 3 == 0) held.erase(held.begin() + rng() % held.size());
      }
    });
  }
  for (auto& w : workers) w.join();
  stop = true;
  trimmer.join();
  pool.ReleaseMemory();
  EXPECT_EQ(pool.LiveBlocks(), 0);
}

}  // namespace
}  // namespace tavrel
