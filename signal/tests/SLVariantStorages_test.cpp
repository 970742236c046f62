/*
 * Tests two storages. The buffer list takes data buffers one at a time or as a queue, and hands
 * out separate objects that share the bytes until one is written. It also refuses data that is not
 * a buffer and checks its indexes. The operation list counts what it holds, puts PushBack items at
 * the front and can keep only the newest. While another thread holds a stop on its lock, every
 * call does nothing.
 */
#include "signal/SLVariantStorages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrel {
namespace {

// Fills all four bytes with one value, so FirstByte can tell each buffer apart.
Ref<TSLMemoryBuffer> Bytes(uint8_t first) {
  Ref<TSLMemoryBuffer> b = TSLMemoryBuffer::CreateSize(4);
  std::memset(b->ByteWrite(), first, 4);
  return b;
}

uint8_t FirstByte(const Ref<TSLData>& d) { return dynamic_cast<TSLGenericBuffer&>(*d).ByteRead()[0]; }

// Custom data that is not a data buffer.
class TNotABuffer : public TSLData {
 public:
  // Passes as TSLData but not as a buffer, so Add must refuse it.
  Ref<TSLData> MakeCopy() const override { return MakeRef<TNotABuffer>(); }
};

TEST(SLBufferList, SingleModeKeepsTheWaitingBufferUntilItIsTaken) {
  TSLBufferList list;
  EXPECT_TRUE(list.Add(*Bytes(1), false));
  // In single mode a second Add is refused while the first buffer still waits.
  EXPECT_FALSE(list.Add(*Bytes(2), false));
  Ref<TSLData> got;
  ASSERT_TRUE(list.PopFirst(got));
  EXPECT_EQ(FirstByte(got), 1);
  EXPECT_TRUE(list.Add(*Bytes(3), false));
  ASSERT_TRUE(list.PopLast(got));
  EXPECT_EQ(FirstByte(got), 3);
}

TEST(SLBufferList, QueueModeKeepsOrderAndEmptyPopLeavesTheTargetAlone) {
  TSLBufferList list;
  for (uint8_t v : {1, 2, 3}) EXPECT_TRUE(list.Add(*Bytes(v), true));
  Ref<TSLData> got;
  for (uint8_t v : {1, 2, 3}) {
    ASSERT_TRUE(list.PopFirst(got));
    EXPECT_EQ(FirstByte(got), v);
  }
  // A failed pop must leave this object in place.
  TSLData* before = got.get();
  EXPECT_FALSE(list.PopFirst(got));
  EXPECT_FALSE(list.PopLast(got));
  EXPECT_EQ(got.get(), before);
}

TEST(SLBufferList, ClearEmptiesTheListForTheNextBuffer) {
  TSLBufferList list;
  for (uint8_t v : {1, 2, 3}) EXPECT_TRUE(list.Add(*Bytes(v), true));
  list.Clear();
  Ref<TSLData> got;
  EXPECT_FALSE(list.PopFirst(got));
  EXPECT_TRUE(list.Add(*Bytes(4), false)) << "single mode takes a buffer again";
  ASSERT_TRUE(list.PopLast(got));
  EXPECT_EQ(FirstByte(got), 4);
}

TEST(SLBufferList, HandsOutAnotherObjectSharingTheDataUntilWritten) {
  Ref<TSLMemoryBuffer> mine = Bytes(7);
  TSLBufferList list;
  list.Add(*mine, true);
  Ref<TSLData> got;
  ASSERT_TRUE(list.PopFirst(got));
  auto& theirs = dynamic_cast<TSLGenericBuffer&>(*got);
  // The popped object is a different object but shares the same data container.
  EXPECT_NE(static_cast<TSLData*>(mine.get()), got.get());
  EXPECT_EQ(&theirs.DataContainer(), &mine->DataContainer());
  mine->ByteModify()[0] = 9;
  // Writing through ByteModify gave mine its own bytes, so theirs still reads 7.
  EXPECT_EQ(theirs.ByteRead()[0], 7);
}

TEST(SLBufferList, RefusesWhatIsNotABufferAndChecksIndexes) {
  TSLBufferList list;
  EXPECT_THROW(list.Add(TNotABuffer(), true), EIntfCastError);
  // The refused Add leaves nothing behind.
  EXPECT_EQ(list.Count(), 0);
  list.Add(*Bytes(1), true);
  Ref<TSLData> got;
  EXPECT_THROW(list.GetVarItem(1, got), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tavrel

#include <thread>

#include "framework/OWLock.h"
#include "framework/OWOperations.h"
#include "platform/sync.h"

namespace tavrel {
namespace {

Ref<IOWNotifyOperation> Op() { return MakeRef<TOWNotifyOperation>(); }

TEST(SLOperationList, PushBackGoesToTheFrontAndSingleItemKeepsTheNewest) {
  TSLOperationList list;
  Ref<IOWNotifyOperation> a = Op(), b = Op(), c = Op();
  // Push returns the count after adding.
  EXPECT_EQ(list.Push(a), 1);
  EXPECT_EQ(list.Push(b), 2);
  EXPECT_EQ(list.PushBack(c), 3);
  EXPECT_EQ(list.Peek(), c);
  // PushBack put c first, and Push appended a, then b.
  for (auto& want : {c, a, b}) EXPECT_EQ(list.Pop(), want);
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Peek(), nullptr);
  EXPECT_EQ(list.ItemsCount(), 0);

  for (auto& op : {a, b, c}) list.Push(op);
  Ref<IOWNotifyOperation> newest = Op();
  // The second argument true drops the three waiting ops, so the count is 1.
  EXPECT_EQ(list.Push(newest, true), 1);
  EXPECT_EQ(list.Pop(), newest);
}

TEST(SLOperationList, RefusesWorkWhileAnotherThreadStopsTheSharedLock) {
  Ref<IOWLock> lock = MakeRef<TOWLock>();
  TSLOperationList list(lock);
  Ref<IOWNotifyOperation> waiting = Op();
  list.Push(waiting);
  Event stopped(true, false), done(true, false);
  std::thread stopper([&] {
    // The stop lasts while this section lives, which is until done is set.
    Ref<IOWLockSection> stop = lock->StopLock();
    stopped.Set();
    done.WaitFor(INFINITE);
  });
  stopped.WaitFor(INFINITE);
  // While stopped, calls return zero or null and do not touch the waiting op.
  EXPECT_EQ(list.Push(Op()), 0);
  EXPECT_EQ(list.PushBack(Op()), 0);
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Peek(), nullptr);
  EXPECT_EQ(list.ItemsCount(), 0);
  done.Set();
  stopper.join();
  EXPECT_EQ(list.ItemsCount(), 1);
  EXPECT_EQ(list.Pop(), waiting);
}

}  // namespace
}  // namespace tavrel
