/*
 * Tests the 32-bit integer buffer's element-wise operations with another buffer and with a
 * constant, its divide-by-zero handling, extrema, item access and range copies. Each table case
 * builds a buffer from the pool, takes a MakeCopy sharer that holds the same container, runs the
 * operation and then checks both the result and that the sharer kept its old values. Every write
 * must therefore copy shared data first. The constant table also records whether an operation
 * detached at all, so neutral constants are seen to leave the container shared.
 */
#include "signal/SLIntegerBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "math/buffer_helpers.h"

namespace tavrel {
namespace {

using I = std::vector<int32_t>;

class IntegerBufferTest : public testing::Test {
 protected:
  // Every buffer comes from the fixture's pool_.
  Ref<TSLIntegerBuffer> Make(const I& v) { return TSLIntegerBuffer::CreateData(v.data(), v.size(), pool_); }
  // Copies exactly GetSize elements, so a wrong size also fails the comparison.
  static I Values(const TSLIntegerBuffer& b) { return I(b.Read(), b.Read() + b.GetSize()); }
  TSLSmartBufferManager pool_;
};

// Only the first min(sizes) elements change: in "add saturates" the third element 5 has no partner
// and stays. INT_MAX + 1 saturates to INT_MAX. 65536 * 65536 = 2^32 saturates, while 3 * -3 = -9.
// Remainders take the dividend's sign: -7 mod 3 = -1 and 7 mod -3 = 1. Shift counts keep their low
// 5 bits, so 33 shifts by 1 and 32 by 0. RShift is logical: -8 >> 1 gives 0x7FFFFFFC = 2147483644.
// Dot sums 1*3 + 2*4 = 11 over the shorter length.
TEST_F(IntegerBufferTest, OperationTable) {
  using Op = std::function<void(TSLIntegerBuffer&, TSLIntegerBuffer&)>;
  const struct {
    const char* name;
    Op op;
    I d, r, expect;
  } cases[] = {
      {"add saturates", [](auto& a, auto& b) { a.Add(b); }, {INT_MAX, 1, 5}, {1, -1}, {INT_MAX, 0, 5}},
      {"subtract", [](auto& a, auto& b) { a.Subtract(b); }, {INT_MIN, 5}, {1, 7}, {INT_MIN, -2}},
      {"multiply saturates", [](auto& a, auto& b) { a.Multiply(b); }, {65536, 3}, {65536, -3}, {INT_MAX, -9}},
      {"divide", [](auto& a, auto& b) { a.Divide(b); }, {12, -12}, {4, 5}, {3, -2}},
      {"mod signs", [](auto& a, auto& b) { a.ModBuffer(b); }, {-7, 7, INT_MIN}, {3, -3, -1}, {-1, 1, 0}},
      {"and", [](auto& a, auto& b) { a.AndBuffer(b); }, {0xF0, -1}, {0x3C, 5}, {0x30, 5}},
      {"or", [](auto& a, auto& b) { a.OrBuffer(b); }, {0xF0, 0}, {0x0F, 0}, {0xFF, 0}},
      {"xor", [](auto& a, auto& b) { a.XorBuffer(b); }, {0xFF, -1}, {0x0F, -1}, {0xF0, 0}},
      {"left shift, low 5 bits of the count",
       [](auto& a, auto& b) { a.LShift(b); },
       {1, 1, 3},
       {33, 32, 2},
       {2, 1, 12}},
      {"right shift is logical", [](auto& a, auto& b) { a.RShift(b); }, {-8, -8}, {1, 32}, {2147483644, -8}},
      {"dot, not a write", [](auto& a, auto& b) { EXPECT_EQ(a.Dot(b), 11); }, {1, 2}, {3, 4, 5}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make(c.d);
    // The sharer holds the same container as d until one of them writes.
    auto sharer = RefCast<TSLIntegerBuffer>(d->MakeCopy());
    auto r = Make(c.r);
    c.op(*d, *r);
    EXPECT_EQ(Values(*d), c.expect);
    // The sharer still reading the inputs proves the operation copied before writing.
    EXPECT_EQ(Values(*sharer), c.d);
  }
}

// Neutral constants return before touching the container (detaches false), except
// SubtractValue(0), which still copies. Division truncates toward zero (-7 / 2 = -3), INT_MIN / -1
// saturates to INT_MAX, and INT_MIN mod -1 gives 0. Unlike RShift on a buffer, RShiftValue is
// arithmetic: -8 >> 1 = -4.
TEST_F(IntegerBufferTest, ConstantTable) {
  using Op = std::function<void(TSLIntegerBuffer&)>;
  const struct {
    const char* name;
    Op op;
    I in, expect;
    bool detaches;
  } cases[] = {
      {"add 0 does nothing", [](auto& b) { b.AddValue(0); }, {1, 2}, {1, 2}, false},
      {"subtract 0 still runs", [](auto& b) { b.SubtractValue(0); }, {1, 2}, {1, 2}, true},
      {"multiply 1 does nothing", [](auto& b) { b.MultiplyValue(1); }, {1, 2}, {1, 2}, false},
      {"divide 0 does nothing", [](auto& b) { b.DivideValue(0); }, {1, 2}, {1, 2}, false},
      {"divide 1 does nothing", [](auto& b) { b.DivideValue(1); }, {1, 2}, {1, 2}, false},
      {"add saturates", [](auto& b) { b.AddValue(1); }, {INT_MAX, 2}, {INT_MAX, 3}, true},
      {"divide truncates", [](auto& b) { b.DivideValue(2); }, {-7, 7}, {-3, 3}, true},
      {"INT_MIN / -1", [](auto& b) { b.DivideValue(-1); }, {INT_MIN, 5}, {INT_MAX, -5}, true},
      {"mod", [](auto& b) { b.ModValue(-3); }, {7, -7}, {1, -1}, true},
      {"INT_MIN mod -1", [](auto& b) { b.ModValue(-1); }, {INT_MIN, 5}, {0, 0}, true},
      {"and", [](auto& b) { b.AndValue(6); }, {3, 12}, {2, 4}, true},
      {"or", [](auto& b) { b.OrValue(0x0C); }, {7, -1}, {15, -1}, true},
      {"xor", [](auto& b) { b.XorValue(-1); }, {0, -1}, {-1, 0}, true},
      {"arithmetic right shift", [](auto& b) { b.RShiftValue(1); }, {-8, 8}, {-4, 4}, true},
      {"left shift", [](auto& b) { b.LShiftValue(3); }, {1, -1}, {8, -8}, true},
      {"zero", [](auto& b) { b.Zero(); }, {5, 6, 7}, {0, 0, 0}, true},
      {"set", [](auto& b) { b.SetValue(-9); }, {5, 6}, {-9, -9}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Make(c.in);
    auto sharer = RefCast<TSLIntegerBuffer>(b->MakeCopy());
    c.op(*b);
    EXPECT_EQ(Values(*b), c.expect);
    // Different container addresses mean the buffer was given its own copy.
    EXPECT_EQ(&b->DataContainer() != &sharer->DataContainer(), c.detaches);
    EXPECT_EQ(Values(*sharer), c.in);
    // The same on a buffer of its own.
    auto own = Make(c.in);
    c.op(*own);
    EXPECT_EQ(Values(*own), c.expect);
  }
}

// A zero anywhere in the divisor, here the second element, throws EDivByZero before the first
// element is reduced. The unchanged values and the still-shared container show the check runs
// before detaching.
TEST_F(IntegerBufferTest, ZeroDivisorsRaiseBeforeAnythingChanges) {
  auto b = Make({7, 8, 9});
  auto sharer = RefCast<TSLIntegerBuffer>(b->MakeCopy());
  EXPECT_THROW(b->ModBuffer(*Make({2, 0, 1})), EDivByZero);
  EXPECT_THROW(b->ModValue(0), EDivByZero);
  EXPECT_EQ(Values(*b), (I{7, 8, 9}));
  EXPECT_EQ(&b->DataContainer(), &sharer->DataContainer());
  // Element division by zero: the routine saturates by the dividend's sign.
  b->Divide(*Make({0, 0, 1}));
  // 7 / 0 and 8 / 0 have positive dividends, so both give INT_MAX; 9 / 1 = 9.
  EXPECT_EQ(Values(*b), (I{INT_MAX, INT_MAX, 9}));
  // An empty buffer has nothing to divide, so ModValue(0) does not throw.
  Make({})->ModValue(0);  // nothing to divide
}

TEST_F(IntegerBufferTest, ItemsExtremaAndCopies) {
  auto b = Make({5, -2, 9});
  EXPECT_EQ(b->GetMinValue(), -2);
  EXPECT_EQ(b->GetMaxValue(), 9);
  // An empty buffer reports 0 as its minimum.
  EXPECT_EQ(Make({})->GetMinValue(), 0);
  // Index 3 is one past the last of three elements.
  EXPECT_THROW(b->GetItem(3), ERangeError);
  EXPECT_THROW(b->SetItem(-1, 0), ERangeError);
  b->SetItem(2, 4);
  EXPECT_EQ(b->GetItem(2), 4);
  EXPECT_TRUE(Make({3, 3})->IsEqualToValue(3));
  EXPECT_FALSE(b->IsEqualToValue(5));
  auto dst = TSLIntegerBuffer::CreateValue(0, 4, pool_);
  // Copies two elements from index 1, the -2 and the 4 just set, into dst from index 0; the rest
  // of dst stays 0.
  b->CopyRange(1, *dst, 0, 2);
  EXPECT_EQ(Values(*dst), (I{-2, 4, 0, 0}));
}

}  // namespace
}  // namespace tavrel
