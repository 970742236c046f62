/*
 * Tests the double-precision buffer: factories from other numeric types, reading another buffer's
 * bytes, element arithmetic, constants and when they leave a shared container alone, math
 * functions in place or from a source, correlation, convolution, narrowing conversions, extrema
 * over clamped ranges, range copies and item checks. Most cases take a MakeCopy sharer first and
 * check that it kept its values afterwards, so every write must copy shared data before changing
 * it. Every buffer draws its storage from the fixture's pool_.
 */
#include "signal/SLRealBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "signal/SLBlockBuffer.h"
#include "signal/SLComplexBuffer.h"
#include "signal/SLIntegerBuffer.h"

namespace tavrel {
namespace {

using D = std::vector<double>;

class RealBufferTest : public testing::Test {
 protected:
  // Builds a buffer from the vector's elements using the fixture's pool.
  Ref<TSLRealBuffer> Make(const D& v) { return TSLRealBuffer::CreateData(v.data(), v.size(), pool_); }
  // Copies exactly GetSize elements, so a size change shows in every comparison.
  static D Values(const TSLRealBuffer& b) { return D(b.Read(), b.Read() + b.GetSize()); }
  TSLSmartBufferManager pool_;
};

TEST_F(RealBufferTest, ConstructorShapes) {
  EXPECT_EQ(TSLRealBuffer::Create(pool_)->GetSize(), 0u);
  EXPECT_EQ(Values(*TSLRealBuffer::CreateValue(2.5, 3, pool_)), (D{2.5, 2.5, 2.5}));
  const uint16_t words[] = {0, 65535};
  EXPECT_EQ(Values(*TSLRealBuffer::CreateWordData(words, 2, pool_)), (D{0, 65535}));
  const int16_t shorts[] = {-32768, 7};
  EXPECT_EQ(Values(*TSLRealBuffer::CreateSmallIntData(shorts, 2, pool_)), (D{-32768, 7}));
  const uint32_t cards[] = {4294967295u, 1};
  EXPECT_EQ(Values(*TSLRealBuffer::CreateCardinalData(cards, 2, pool_)), (D{4294967295.0, 1}));
  const int32_t ints[] = {INT32_MIN, -1};
  EXPECT_EQ(Values(*TSLRealBuffer::CreateIntegerData(ints, 2, pool_)), (D{-2147483648.0, -1}));
  const int64_t longs[] = {(int64_t{1} << 53) + 1, -3};
  // 2^53 + 1 has no exact double, so it rounds to 2^53 = 9007199254740992.
  EXPECT_EQ(Values(*TSLRealBuffer::CreateInt64Data(longs, 2, pool_)), (D{9007199254740992.0, -3}));
  const uint64_t ulongs[] = {UINT64_MAX};
  // UINT64_MAX rounds up to 2^64, the nearest double.
  EXPECT_EQ(Values(*TSLRealBuffer::CreateUInt64Data(ulongs, 1, pool_)), (D{18446744073709551616.0}));
  const float singles[] = {0.5f, -1.25f};
  EXPECT_EQ(Values(*TSLRealBuffer::CreateSingleData(singles, 2, pool_)), (D{0.5, -1.25}));
  // A request for 2^27 + 1 elements is refused with EOutOfMemory instead of being allocated.
  EXPECT_THROW(TSLRealBuffer::CreateSize((uint64_t{1} << 27) + 1, pool_), EOutOfMemory);
}

// Six 32-bit integers are 24 bytes, read as three doubles from the same memory, as the equal Read
// pointers show.
TEST_F(RealBufferTest, CreateUniversalReadsAnotherBuffersBytes) {
  auto ints = TSLIntegerBuffer::CreateSize(6, pool_);
  auto reals = TSLRealBuffer::CreateUniversal(*ints);
  EXPECT_EQ(reals->GetSize(), 3u);
  EXPECT_EQ(reinterpret_cast<const void*>(reals->Read()), reinterpret_cast<const void*>(ints->Read()));
  // IsEqual is false even over identical bytes because the classes differ.
  EXPECT_FALSE(reals->IsEqual(*ints));  // same bytes, another class
}

// As with integers, only the first min(sizes) elements change: the 4 and 5 have no partner in the
// shorter right buffer. Zero divisors are handled in a separate pass rather than yielding
// infinities, and the table fixes what that pass gives, including 0 / 0 = 0 and the NaN case. Dot
// is 1*3 + 2*4 = 11 and writes nothing.
TEST_F(RealBufferTest, ArithmeticTable) {
  using Op = std::function<void(TSLRealBuffer&, const TSLRealBuffer&)>;
  const struct {
    const char* name;
    Op op;
    D d, r, expect;
  } cases[] = {
      {"add, shorter right", [](auto& a, auto& b) { a.Add(b); }, {1, 2, 3, 4, 5}, {10, 10, 10}, {11, 12, 13, 4, 5}},
      {"subtract", [](auto& a, auto& b) { a.Subtract(b); }, {1, 2}, {3, 5, 7}, {-2, -3}},
      {"multiply", [](auto& a, auto& b) { a.Multiply(b); }, {1.5, -2}, {2, 4}, {3, -8}},
      {"divide with the zero-divisor pass",
       [](auto& a, auto& b) { a.Divide(b); },
       {5, -5, 0, 6},
       {0, 0, 0, 3},
       {1e15, -1e14, 0.0, 2}},
      {"divide by NaN during the pass", [](auto& a, auto& b) { a.Divide(b); }, {1, 4}, {0, NAN}, {1e15, 0.0}},
      {"dot is not a write", [](auto& a, auto& b) { EXPECT_EQ(a.Dot(b), 11.0); }, {1, 2}, {3, 4, 5}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make(c.d);
    // The sharer holds the same container as d until one of them writes.
    auto sharer = RefCast<TSLRealBuffer>(d->MakeCopy());
    c.op(*d, *Make(c.r));
    EXPECT_EQ(Values(*d), c.expect);
    EXPECT_EQ(Values(*sharer), c.d);
  }
}

// Each case starts from {2, -2}. Neutral constants, including DivideValue(0.0) and Normalize with
// a zero divisor, must leave the values and the shared container untouched; unlike the integer
// buffer, subtracting 0 does not copy. Normalize(1, 2) subtracts 1, then divides by 2: (2 - 1) / 2
// = 0.5 and (-2 - 1) / 2 = -1.5. ttGreaterThan replaces values above the level with it, ttLessThan
// values below it.
TEST_F(RealBufferTest, NeutralConstantsKeepASharedContainerShared) {
  using Op = std::function<void(TSLRealBuffer&)>;
  const struct {
    const char* name;
    Op op;
    D expect;  // empty: unchanged and still shared
  } cases[] = {
      {"add 0", [](auto& b) { b.AddValue(0.0); }, {}},
      {"subtract 0", [](auto& b) { b.SubtractValue(0.0); }, {}},
      {"multiply 1", [](auto& b) { b.MultiplyValue(1.0); }, {}},
      {"divide 1", [](auto& b) { b.DivideValue(1.0); }, {}},
      {"divide 0", [](auto& b) { b.DivideValue(0.0); }, {}},
      {"normalize by 0", [](auto& b) { b.Normalize(1.0, 0.0); }, {}},
      {"add 1", [](auto& b) { b.AddValue(1.0); }, {3, -1}},
      {"subtract 1", [](auto& b) { b.SubtractValue(1.0); }, {1, -3}},
      {"multiply 3", [](auto& b) { b.MultiplyValue(3.0); }, {6, -6}},
      {"divide 4", [](auto& b) { b.DivideValue(4.0); }, {0.5, -0.5}},
      {"set", [](auto& b) { b.SetValue(7.0); }, {7, 7}},
      {"zero", [](auto& b) { b.Zero(); }, {0, 0}},
      {"normalize", [](auto& b) { b.Normalize(1.0, 2.0); }, {0.5, -1.5}},
      {"threshold greater", [](auto& b) { b.Threshold(0.0, TSLThresholdType::ttGreaterThan); }, {0, -2}},
      {"threshold less", [](auto& b) { b.Threshold(0.0, TSLThresholdType::ttLessThan); }, {2, 0}},
      {"sqr", [](auto& b) { b.Sqr(); }, {4, 4}},
      {"abs", [](auto& b) { b.Abs(); }, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Make({2, -2});
    auto sharer = RefCast<TSLRealBuffer>(b->MakeCopy());
    c.op(*b);
    // An empty expectation marks a case that must not write at all.
    if (c.expect.empty()) {
      EXPECT_EQ(&b->DataContainer(), &sharer->DataContainer());
      EXPECT_EQ(Values(*b), (D{2, -2}));
    } else {
      EXPECT_EQ(Values(*b), c.expect);
      // Any real change must have detached b from the sharer first.
      EXPECT_NE(&b->DataContainer(), &sharer->DataContainer());
    }
    EXPECT_EQ(Values(*sharer), (D{2, -2}));
  }
}

// In place over the whole buffer (its shared data copied first), or from a
// source over the smaller of the two sizes.
TEST_F(RealBufferTest, ElementFunctionsInPlaceAndFromASource) {
  using InPlace = void (TSLRealBuffer::*)();
  using From = void (TSLRealBuffer::*)(const TSLRealBuffer&);
  // Each case pairs the in-place and From members with a reference function that gives the
  // expected values.
  const struct {
    const char* name;
    InPlace inPlace;
    From from;
    double (*f)(double);
    D in;
  } cases[] = {
      {"sqr", &TSLRealBuffer::Sqr, &TSLRealBuffer::SqrFrom, [](double x) { return x * x; }, {-3, 0.5, 4}},
      {"sqrt", &TSLRealBuffer::Sqrt, &TSLRealBuffer::SqrtFrom, [](double x) { return std::sqrt(x); }, {9, 0.25, 2}},
      {"abs", &TSLRealBuffer::Abs, &TSLRealBuffer::AbsFrom, [](double x) { return std::fabs(x); }, {-3, 0.5, -0.0}},
      {"exp", &TSLRealBuffer::Exp, &TSLRealBuffer::ExpFrom, [](double x) { return std::exp(x); }, {0, 1, -2.5}},
      {"ln", &TSLRealBuffer::Ln, &TSLRealBuffer::LnFrom, [](double x) { return std::log(x); }, {1, 10, 0.125}},
  };
  // The tolerance is 1e-14 relative to the expected value, or absolute below magnitude 1;
  // EXPECT_NEAR also treats fabs(-0.0) and 0.0 as equal.
  auto expectNear = [](const D& got, const D& in, double (*f)(double), size_t n) {
    ASSERT_GE(got.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], f(in[i]), 1e-14 * std::max(1.0, std::fabs(f(in[i])))) << i;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Make(c.in);
    auto sharer = RefCast<TSLRealBuffer>(b->MakeCopy());
    ((*b).*c.inPlace)();
    // In place covers all three elements.
    expectNear(Values(*b), c.in, c.f, 3);
    EXPECT_EQ(Values(*sharer), c.in);
    // A destination of two keeps its size and gets only two computed elements from the
    // three-element source.
    auto shorter = Make({7, 7});
    ((*shorter).*c.from)(*Make(c.in));
    EXPECT_EQ(shorter->GetSize(), 2u);
    expectNear(Values(*shorter), c.in, c.f, 2);
    // A destination of four takes three results; its fourth element is not checked.
    auto longer = Make({7, 7, 7, 7});
    ((*longer).*c.from)(*Make(c.in));
    expectNear(Values(*longer), c.in, c.f, 3);
  }
}

// Terms whose index falls outside either source are skipped, and the output keeps the
// destination's size of three. With LoLag -1: k = 0 gives 2*2 = 4, k = 1 gives 1*2 + 2*1 = 4, k =
// 2 gives 1*1 + 2*3 = 7. With LoLag 0 the last is 1*3 = 3.
TEST_F(RealBufferTest, CrossCorrelationAndStandardDeviation) {
  // Element k: the sum of Src1[i] * Src2[i + k + LoLag].
  auto b = Make({9, 9, 9});
  b->CrossCorr(*Make({1, 2}), *Make({2, 1, 3}), -1);
  EXPECT_EQ(Values(*b), (D{4, 4, 7}));
  b->CrossCorr(*Make({1, 2}), *Make({2, 1, 3}), 0);
  EXPECT_EQ(Values(*b), (D{4, 7, 3}));
  // Sample deviation: the mean is 5, the squared deviations sum to 32, divided by n - 1 = 7.
  EXPECT_NEAR(Make({2, 4, 4, 4, 5, 5, 7, 9})->StdDev(), std::sqrt(32.0 / 7), 1e-14);
  // One element or none gives 0 rather than dividing by zero.
  EXPECT_EQ(Make({3})->StdDev(), 0.0);
  EXPECT_EQ(TSLRealBuffer::Create(pool_)->StdDev(), 0.0);
}

// Every typed buffer's CreateCopy shares the other's container and byte size.
TEST_F(RealBufferTest, CreateCopySharesTheContainerInEveryTypedBuffer) {
  // For each buffer class, CreateCopy must give a distinct object over the same container with the
  // same sizes.
  auto check = [](const auto& made) {
    auto copy = std::decay_t<decltype(*made)>::CreateCopy(*made);
    EXPECT_EQ(&copy->DataContainer(), &made->DataContainer());
    EXPECT_EQ(copy->GetByteSize(), made->GetByteSize());
    EXPECT_EQ(copy->GetSize(), made->GetSize());
    EXPECT_NE(copy.get(), made.get());
  };
  check(TSLRealBuffer::CreateSize(3, pool_));
  check(TSLIntegerBuffer::CreateSize(5, pool_));
  check(TSLComplexBuffer::CreateSize(2, pool_));
  check(TSLBlockBuffer::CreateSize(7, pool_));
}

TEST_F(RealBufferTest, FromOperationsReadTheSourceEvenWhenItIsThisBuffer) {
  auto src = Make({4, 9, 16});
  auto d = Make({0, 0});
  // The two-element destination takes only the first two square roots.
  d->SqrtFrom(*src);
  EXPECT_EQ(Values(*d), (D{2, 3}));
  // Reading the source while writing the same buffer still gives every square root.
  src->SqrtFrom(*src);
  EXPECT_EQ(Values(*src), (D{2, 3, 4}));
  auto a = Make({1, 2, 3});
  // Lag 0: 1 + 4 + 9 = 14; lag 1: 1*2 + 2*3 = 8; lag 2: 1*3 = 3.
  a->AutoCorr(*a, TSLAutoCorrType::actNormal);
  EXPECT_EQ(Values(*a), (D{14, 8, 3}));
  auto t = Make({0, 0, 0});
  // ttGreaterThan at 2 clamps only the 5.
  t->ThresholdFrom(*Make({1, 5, -3}), 2.0, TSLThresholdType::ttGreaterThan);
  EXPECT_EQ(Values(*t), (D{1, 2, -3}));
  // Each of these sources has fewer elements than the three-element destination, which raises
  // ERangeError.
  EXPECT_THROW(t->ThresholdFrom(*Make({1, 2}), 2.0, TSLThresholdType::ttLessThan), ERangeError);
  EXPECT_THROW(t->AutoCorr(*Make({1}), TSLAutoCorrType::actBiased), ERangeError);
  EXPECT_THROW(t->Norm(*Make({1}), TSLNormType::ntL1Norm), ERangeError);
  // The norm is taken over the difference {-3, 4}: L1 gives 3 + 4 = 7, CNorm the largest
  // magnitude, 4.
  EXPECT_EQ(Make({1, 2})->Norm(*Make({4, -2}), TSLNormType::ntL1Norm), 7.0);
  EXPECT_EQ(Make({1, 2})->Norm(*Make({4, -2}), TSLNormType::ntCNorm), 4.0);
}

TEST_F(RealBufferTest, Conversions) {
  auto b = Make({2.5, 3.5, -2.5, -1.9, 40000, -40000, NAN});
  int16_t shorts[7];
  // Rounding goes half to even (2.5 to 2, 3.5 to 4, -2.5 to -2), out-of-range values saturate to
  // the 16-bit limits, and NaN becomes 0.
  b->ToShort(shorts, true);
  const int16_t rounded[] = {2, 4, -2, -2, 32767, -32768, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shorts[i], rounded[i]) << i;
  // Without rounding, values truncate toward zero: 3.5 gives 3, -1.9 gives -1.
  b->ToShort(shorts, false);
  const int16_t truncated[] = {2, 3, -2, -1, 32767, -32768, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shorts[i], truncated[i]) << i;
  auto c = Make({2.5, 1e10});
  int32_t ints[2];
  c->ToInt(ints, true);
  EXPECT_EQ(ints[0], 2);
  // 1e10 saturates to INT32_MAX.
  EXPECT_EQ(ints[1], INT32_MAX);
  const int16_t in[] = {-5, 6};
  // The From conversions overwrite the buffer's existing two elements.
  c->FromShort(in);
  EXPECT_EQ(Values(*c), (D{-5, 6}));
  const int32_t wide[] = {INT32_MIN, 7};
  c->FromInt(wide);
  EXPECT_EQ(Values(*c), (D{-2147483648.0, 7}));
  const float singles[] = {0.1f, -2.5f};
  c->FromSingle(singles);
  EXPECT_EQ(Values(*c), (D{double(0.1f), -2.5}));
  auto d = Make({0.1, -1e39});
  float out[2];
  d->ToSingle(out);
  EXPECT_EQ(out[0], 0.1f);
  // -1e39 lies beyond the float range and is clamped to -FLT_MAX rather than becoming -infinity.
  EXPECT_EQ(out[1], -std::numeric_limits<float>::max()) << "saturated to the float range";
}

// End is exclusive: 0..3 covers 5, 3 and 8. An empty range gives 0, bounds are clamped to the
// buffer, a begin beyond the buffer takes the last element, and a begin above the end gives 0.
TEST_F(RealBufferTest, MinimaAndMaximaOverClampedRanges) {
  auto b = Make({5, 3, 8, 1, 9, 2, 7, 4, 6, 0.5});
  const struct {
    int begin, end;
    double min, max;
  } cases[] = {{2, 2, 0.0, 0.0}, {-5, 100, 0.5, 9},  {0, 3, 3, 8},
               {4, 5, 9, 9},     {20, 30, 0.5, 0.5}, {5, 3, 0, 0}};  // a begin past the end takes the last
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    EXPECT_EQ(b->GetMin(c.begin, c.end), c.min);
    EXPECT_EQ(b->GetMax(c.begin, c.end), c.max);
  }
  EXPECT_EQ(b->GetMinValue(), 0.5);
  EXPECT_EQ(b->GetMaxValue(), 9.0);
  auto empty = TSLRealBuffer::Create(pool_);
  EXPECT_EQ(empty->GetMin(0, 5), 0.0);
  EXPECT_EQ(empty->GetMinValue(), 0.0);
  EXPECT_EQ(empty->GetMaxValue(), 0.0);
  int index = 7;
  // On an empty buffer GetMinIndex returns 0 and resets index to 0.
  EXPECT_EQ(empty->GetMinIndex(index), 0.0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(b->GetMaxIndex(index), 9.0);
  // 9 sits at index 4.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(empty->Mean(), 0.0);
}

// Elements of ±1.7e308 are skipped as markers. Over 0..4, only 1 and 3 count besides the marker,
// so the minimum is 1.
TEST_F(RealBufferTest, RestrictedExtremaSkipTheMarkers) {
  auto b = Make({1.0, 1.7e308, 3.0, -1.7e308, 2.0, 0.5, 4.0, 1.5, 2.5, 3.5});
  EXPECT_EQ(b->GetMaxRestricted(0, 9), 4.0);
  EXPECT_EQ(b->GetMinRestricted(0, 9), 0.5);
  EXPECT_EQ(b->GetMinRestricted(0, 4), 1.0);
  // A marker first: start from the first other value, not from 0.0.
  auto m = Make({-1.7e308, 5.0, 6.0, 1.7e308});
  EXPECT_EQ(m->GetMinRestricted(0, 3), 5.0);
  EXPECT_EQ(m->GetMaxRestricted(-3, 30), 6.0);
  // With only markers in range the result is 0.
  EXPECT_EQ(Make({1.7e308, -1.7e308})->GetMaxRestricted(0, 1), 0.0);
  // A begin above the end also gives 0.
  EXPECT_EQ(m->GetMinRestricted(3, 1), 0.0);
}

// Full convolution: the result has 4 + 3 - 1 = 6 elements, replacing the single-element buffer.
TEST_F(RealBufferTest, ConvolveResizes) {
  auto b = Make({0});
  b->Convolve(*Make({1, 2, 3, 4}), *Make({1, 1, 1}));
  EXPECT_EQ(Values(*b), (D{1, 3, 6, 9, 7, 4}));
  // Convolving with {2} doubles every value, even with b as its own source.
  b->Convolve(*b, *Make({2}));  // from itself
  EXPECT_EQ(Values(*b), (D{2, 6, 12, 18, 14, 8}));
  // An empty source leaves an empty result.
  b->Convolve(*Make({}), *Make({1, 2}));
  EXPECT_EQ(b->GetSize(), 0u);
}

TEST_F(RealBufferTest, CopyRangeCountsDoublesIntoRealBuffers) {
  auto src = Make({1, 2, 3, 4, 5});
  auto dst = Make({0, 0, 0, 0, 0, 0});
  // For a real destination the offsets and count are in doubles: elements 1..3 go to 2..4.
  src->CopyRange(1, *dst, 2, 3);
  EXPECT_EQ(Values(*dst), (D{0, 0, 2, 3, 4, 0}));
  // Start 3 plus count 3 runs past the five-element source.
  EXPECT_THROW(src->CopyRange(3, *dst, 0, 3), ERangeError);
  auto block = TSLBlockBuffer::CreateValue(16, 0, pool_);
  // Into a block buffer the same numbers count bytes: source bytes 1..3 land at block bytes 2..4.
  src->CopyRange(1, *block, 2, 3);  // bytes into another class
  const uint8_t* from = reinterpret_cast<const uint8_t*>(src->Read());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block->Read()[i], i >= 2 && i < 5 ? from[i - 1] : 0) << i;
}

TEST_F(RealBufferTest, ItemsAreRangeChecked) {
  auto b = Make({1, 2});
  auto sharer = RefCast<TSLRealBuffer>(b->MakeCopy());
  EXPECT_EQ(b->GetItem(1), 2.0);
  EXPECT_THROW(b->GetItem(2), ERangeError);
  EXPECT_THROW(b->GetItem(-1), ERangeError);
  try {
    b->SetItem(2, 5.0);
    FAIL();
  } catch (const ERangeError& e) {
    // The message carries the offending index.
    EXPECT_EQ(e.Message(), "Index out of range = 2");
  }
  EXPECT_NE(&b->DataContainer(), &sharer->DataContainer());
  EXPECT_TRUE(b->IsEqualToValue(1.0) == false);
  // An empty buffer counts as equal to any value.
  EXPECT_TRUE(TSLRealBuffer::Create(pool_)->IsEqualToValue(3.0));
}

TEST_F(RealBufferTest, VectorJaehneWithANegativeMagnitudeChangesNothing) {
  auto b = Make({1, 2, 3, 4});
  auto sharer = RefCast<TSLRealBuffer>(b->MakeCopy());
  // A negative magnitude returns without writing, so the buffer stays shared.
  b->VectorJaehne(-1.0);
  EXPECT_EQ(Values(*b), (D{1, 2, 3, 4}));
  b->VectorJaehne(2.0);
  // The first element becomes 0, and the sharer below still holds the inputs.
  EXPECT_EQ(b->GetItem(0), 0.0);
  EXPECT_NEAR(b->GetItem(2), 2.0 * std::sin(M_PI * 4 / 8), 1e-12);
  EXPECT_EQ(Values(*sharer), (D{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tavrel
