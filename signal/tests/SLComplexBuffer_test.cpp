/*
 * Tests of the complex buffer, all drawing their buffers from the fixture's one pool. A table runs
 * in-place arithmetic, correlation and setter operations and compares each result item by item.
 * For every case it also checks that a second buffer made from the same data before the operation
 * still holds the original values. The other tests build a buffer from real and imaginary parts
 * and take it apart again. They also cover the mean, the dot product, value comparison,
 * byte-counted copying and out-of-range access.
 */
#include "signal/SLComplexBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tavrel {
namespace {

using Z = std::vector<TOWRealComplex>;

// Make and Reals copy a vector into a new buffer taken from pool_. Values reads a buffer back as
// GetSize() items from Read(), so results compare as plain vectors.
class ComplexBufferTest : public testing::Test {
 protected:
  Ref<TSLComplexBuffer> Make(const Z& v) { return TSLComplexBuffer::CreateData(v.data(), v.size(), pool_); }
  Ref<TSLRealBuffer> Reals(const std::vector<double>& v) {
    return TSLRealBuffer::CreateData(v.data(), v.size(), pool_);
  }
  static Z Values(const TSLComplexBuffer& b) { return Z(b.Read(), b.Read() + b.GetSize()); }
  static std::vector<double> Values(const TSLRealBuffer& b) { return {b.Read(), b.Read() + b.GetSize()}; }
  TSLSmartBufferManager pool_;
};

TEST_F(ComplexBufferTest, OperationTable) {
  using Op = std::function<void(TSLComplexBuffer&, TSLComplexBuffer&)>;
  // Each op gets d as the target and r as a second operand, and cases that ignore r pass it empty.
  // Two worked cases: multiply gives (1 + i)(1 + i) = 1 + 2i - 1 = 2i, and divide gives 2i / (1 +
  // i) = 2i(1 - i) / 2 = 1 + i. When r is shorter, as in the first case, d keeps its length and
  // its uncovered items.
  const struct {
    const char* name;
    Op op;
    Z d, r, expect;
  } cases[] = {
      {"add, shorter right", [](auto& a, auto& b) { a.Add(b); }, {{1, 2}, {3, 4}}, {{1, 1}}, {{2, 3}, {3, 4}}},
      {"subtract", [](auto& a, auto& b) { a.Subtract(b); }, {{1, 2}}, {{3, 5}}, {{-2, -3}}},
      {"multiply", [](auto& a, auto& b) { a.Multiply(b); }, {{1, 1}}, {{1, 1}}, {{0, 2}}},
      {"divide", [](auto& a, auto& b) { a.Divide(b); }, {{0, 2}}, {{1, 1}}, {{1, 1}}},
      {"add a constant, 0 included", [](auto& a, auto&) { a.AddValue(0, 1); }, {{1, 2}}, {}, {{1, 3}}},
      {"multiply by 1 still runs", [](auto& a, auto&) { a.MultiplyValue(1, 0); }, {{1, 2}}, {}, {{1, 2}}},
      {"set",
       [](auto& a, auto&) {
         a.SetValue({7, -7});
       },
       {{1, 2}, {0, 0}},
       {},
       {{7, -7}, {7, -7}}},
      {"zero", [](auto& a, auto&) { a.Zero(); }, {{1, 2}}, {}, {{0, 0}}},
      {"square", [](auto& a, auto&) { a.Sqr(); }, {{1, 1}}, {}, {{0, 2}}},
      {"normalize",
       [](auto& a, auto&) {
         // Subtracts the offset, then divides by the scale: (3 + 5i - (1 + i)) / 2 = 1 + 2i. The
         // next case shows that a scale of 0 leaves the data untouched.
         a.Normalize({1, 1}, 2);
       },
       {{3, 5}},
       {},
       {{1, 2}}},
      {"normalize by 0 changes nothing",
       [](auto& a, auto&) {
         a.Normalize({1, 1}, 0);
       },
       {{3, 5}},
       {},
       {{3, 5}}},
      {"threshold on the magnitude",
       [](auto& a, auto&) { a.Threshold(1.0, TSLThresholdType::ttGreaterThan); },
       {{3, 4}, {0.5, 0}},
       {},
       {{0.6, 0.8}, {0.5, 0}}},
      {"subtract a constant", [](auto& a, auto&) { a.SubtractValue(3, -1); }, {{1, 2}, {0, 0}}, {}, {{-2, 3}, {-3, 1}}},
      // (3 + i) / (1 - i) = (3 + i)(1 + i) / 2 = (2 + 4i) / 2
      {"divide by a constant", [](auto& a, auto&) { a.DivideValue(1, -1); }, {{3, 1}, {2, 0}}, {}, {{1, 2}, {1, 1}}},
      {"set one item, the sharer keeping its data",
       [](auto& a, auto&) {
         // Writes one item while the sharer holds the same data. The check after the op expects
         // the sharer still to read {1, 2}, {3, 4}.
         a.SetItem(1, {5, 6});
       },
       {{1, 2}, {3, 4}},
       {},
       {{1, 2}, {5, 6}}},
      // (2 + i)^2 = 3 + 4i, (2i)^2 = -4, (1 + i)^2 = 2i
      {"square root", [](auto& a, auto&) { a.Sqrt(); }, {{3, 4}, {-4, 0}, {0, 2}}, {}, {{2, 1}, {0, 2}, {1, 1}}},
      {"square of the shorter", [](auto& a, auto& b) { a.SqrFrom(b); }, {{9, 9}}, {{1, 2}, {0, 1}}, {{-3, 4}}},
      {"square root of the shorter",
       [](auto& a, auto& b) { a.SqrtFrom(b); },
       {{9, 9}, {9, 9}},
       {{3, 4}, {-4, 0}, {0, 2}},
       {{2, 1}, {0, 2}}},
      // Lag k: the sum over i of conj(r[i]) r[i + k] over the first three
      // of r, 1 + i, 2, 3i: 2 + 4 + 9; (1 - i) 2 + 2 (3i); (1 - i) 3i.
      {"autocorrelation",
       [](auto& a, auto& b) { a.AutoCorr(b, TSLAutoCorrType::actNormal); },
       {{0, 0}, {0, 0}, {0, 0}},
       {{1, 1}, {2, 0}, {0, 3}, {100, 100}},
       {{15, 0}, {2, 4}, {3, 3}}},
      {"autocorrelation divided by the length",
       [](auto& a, auto& b) { a.AutoCorr(b, TSLAutoCorrType::actBiased); },
       {{0, 0}, {0, 0}, {0, 0}},
       {{1, 1}, {2, 0}, {0, 3}, {100, 100}},
       {{5, 0}, {2.0 / 3, 4.0 / 3}, {1, 1}}},
      {"autocorrelation divided by the terms",
       [](auto& a, auto& b) { a.AutoCorr(b, TSLAutoCorrType::actUnbiased); },
       {{0, 0}, {0, 0}, {0, 0}},
       {{1, 1}, {2, 0}, {0, 3}, {100, 100}},
       {{5, 0}, {1, 2}, {3, 3}}},
      // Lags -1, 0, 1 of s1 = 1, i against s2 = 2, 1 + i, 3: conj(i) 2;
      // 2 + conj(i)(1 + i); (1 + i) + conj(i) 3.
      {"cross-correlation from lag -1",
       [](auto& a, auto& b) {
         a.CrossCorr(b, *TSLComplexBuffer::CreateData(Z{{2, 0}, {1, 1}, {3, 0}}.data(), 3), -1);
       },
       {{9, 9}, {9, 9}, {9, 9}},
       {{1, 0}, {0, 1}},
       {{0, -2}, {3, -1}, {1, -2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make(c.d);
    // Made from d before the operation runs, so the final check shows that no operation wrote
    // through into data another buffer still holds.
    auto sharer = TSLComplexBuffer::CreateEx(*d);
    auto r = Make(c.r);
    c.op(*d, *r);
    const Z got = Values(*d);
    // ASSERT stops this case on a length mismatch before any item is indexed. The 1e-15 tolerance
    // allows for rounding in results such as 2/3.
    ASSERT_EQ(got.size(), c.expect.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].Real, c.expect[i].Real, 1e-15) << i;
      EXPECT_NEAR(got[i].Imaginary, c.expect[i].Imaginary, 1e-15) << i;
    }
    EXPECT_EQ(Values(*sharer), c.d);
  }
}

TEST_F(ComplexBufferTest, BuiltFromPartsAndTakenApart) {
  auto z = TSLComplexBuffer::Create(pool_);
  // The real part has four items and the imaginary part three. The result has three items, so the
  // 9 is dropped.
  z->SetBuffer(*Reals({3, -1, 0, 9}), *Reals({4, -2, 1}));
  EXPECT_EQ(Values(*z), (Z{{3, 4}, {-1, -2}, {0, 1}}));
  EXPECT_EQ(Values(*z->GetReal()), (std::vector<double>{3, -1, 0}));
  EXPECT_EQ(Values(*z->GetImaginary()), (std::vector<double>{4, -2, 1}));
  // |3 + 4i| = 5 and the power is 5² = 25. The phase of the third item, i, is π/2.
  EXPECT_EQ(z->Magnitude()->GetItem(0), 5.0);
  EXPECT_EQ(z->PowerSpectrum()->GetItem(0), 25.0);
  EXPECT_NEAR(z->Phase()->GetItem(2), M_PI / 2, 1e-15);
  EXPECT_EQ(TSLComplexBuffer::Create(pool_)->GetReal()->GetSize(), 0u);
  EXPECT_EQ(Values(*TSLComplexBuffer::CreateValue({2, -1}, 3, pool_)), (Z{{2, -1}, {2, -1}, {2, -1}}));
  EXPECT_EQ(Values(*TSLComplexBuffer::CreateValue(-4, 0.5, 2, pool_)), (Z{{-4, 0.5}, {-4, 0.5}}));
}

TEST_F(ComplexBufferTest, MeanDotAndComparisons) {
  const TOWRealComplex mean = Make({{3, 4}, {-1, -2}})->Mean();
  EXPECT_EQ(mean, (TOWRealComplex{2, 3}));
  // Items are multiplied without conjugation: (1 + i)(1 + i) = 2i.
  EXPECT_EQ(Make({{1, 1}})->Dot(*Make({{1, 1}})), (TOWRealComplex{0, 2}));
  EXPECT_TRUE(Make({{1, 2}, {1, 2}})->IsEqualToValue({1, 2}));
  EXPECT_FALSE(Make({{1, 2}, {1, 3}})->IsEqualToValue({1, 2}));
  // A buffer with no items compares equal to any value.
  EXPECT_TRUE(TSLComplexBuffer::Create(pool_)->IsEqualToValue({1, 2}));
}

TEST_F(ComplexBufferTest, CopyRangeCountsBytes) {
  auto src = Make({{1, 2}, {3, 4}});
  auto dst = Make({{0, 0}, {0, 0}});
  // Offsets and length are in bytes, with 16 bytes per item. Source offset 16 is item 1, {3, 4},
  // which lands at destination item 0.
  src->CopyRange(16, *dst, 0, 16);
  EXPECT_EQ(Values(*dst), (Z{{3, 4}, {0, 0}}));
  // Index 2 is one past the end. The failed SetItem leaves both items unchanged, as the next check
  // confirms.
  EXPECT_THROW(src->GetItem(2), ERangeError);
  EXPECT_THROW(src->SetItem(2, {0, 0}), ERangeError);
  EXPECT_EQ(Values(*src), (Z{{1, 2}, {3, 4}}));
  // A one-item source against this two-item buffer makes ThresholdFrom throw ERangeError.
  EXPECT_THROW(src->ThresholdFrom(*Make({{1, 1}}), 1, TSLThresholdType::ttLessThan), ERangeError);
}

}  // namespace
}  // namespace tavrel
