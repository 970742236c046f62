/*
 * Tests for a matrix of doubles stored row after row in one block, whose data container can be
 * shared between matrices until one of them writes. A fixture builds each matrix from a vector
 * through one shared pool and flattens its storage back into a vector for comparison. The tests
 * cover shape and bounds checks, rows taken out as copies, element-wise and scalar arithmetic,
 * equality, constructors that share or copy data, assignment and resizing. Several tests keep a
 * second matrix on the same container to check when a change detaches the data and when it does
 * not.
 */
#include "signal/SLRealMatrixBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel {
namespace {

using D = std::vector<double>;

class MatrixBufferTest : public testing::Test {
 protected:
  Ref<TSLRealMatrixBuffer> Make(uint32_t rows, uint32_t cols, const D& v) {
    return TSLRealMatrixBuffer::CreateData(v.data(), rows, cols, pool_);
  }
  // Reads the block in storage order, so for a 2x3 matrix built from {1..6}, item (1,2) is the
  // sixth value.
  static D Values(const TSLRealMatrixBuffer& m) { return D(m.Read(), m.Read() + m.GetSize()); }
  static D Values(const TSLRealBuffer& b) { return D(b.Read(), b.Read() + b.GetSize()); }
  TSLSmartBufferManager pool_;
};

TEST_F(MatrixBufferTest, ShapeAndItemChecksColumnFirst) {
  auto m = TSLRealMatrixBuffer::CreateValue(1.5, 2, 3, pool_);
  EXPECT_EQ(m->GetRows(), 2u);
  EXPECT_EQ(m->GetCols(), 3u);
  EXPECT_EQ(Values(*m), D(6, 1.5));
  const struct {
    uint32_t row, col;
    const char* message;
  } cases[] = {{7, 5, "Column out of range = 5"}, {2, 0, "Row out of range = 2"}, {0, 3, "Column out of range = 3"}};
  for (const auto& c : cases) {
    try {
      m->GetItem(c.row, c.col);
      ADD_FAILURE() << c.message;
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  auto sharer = TSLRealMatrixBuffer::CreateEx(*m);
  // This call throws, yet the check below expects m to be on its own container already, so the
  // detach happens before the bounds check.
  EXPECT_THROW(m->SetItem(2, 2, 0), ERangeError);
  EXPECT_NE(&m->DataContainer(), &sharer->DataContainer());  // made private before the checks
  m->SetItem(1, 2, 9);
  EXPECT_EQ(m->GetItem(1, 2), 9.0);
  EXPECT_EQ(sharer->GetItem(1, 2), 1.5);
}

TEST_F(MatrixBufferTest, RowsComeOutAsCopiesAndGoBackInPart) {
  auto m = Make(2, 3, {1, 2, 3, 4, 5, 6});
  auto row = m->GetRow(1);
  EXPECT_EQ(Values(*row), (D{4, 5, 6}));
  row->SetItem(0, 40);
  // The row is a copy, so changing it leaves m's item (1,0) at 4.
  EXPECT_EQ(m->GetItem(1, 0), 4.0);
  const D five = {7, 8, 9, 10, 11}, two = {-1, -2};
  // SetRow writes only as many values as both the row and the source have: five values fill the
  // three columns with 7, 8, 9, and two values change only the first two columns of row 1, leaving
  // 6.
  m->SetRow(0, *TSLRealBuffer::CreateData(five.data(), 5, pool_));
  m->SetRow(1, *TSLRealBuffer::CreateData(two.data(), 2, pool_));
  EXPECT_EQ(Values(*m), (D{7, 8, 9, -1, -2, 6}));
  EXPECT_THROW(m->GetRow(2), ERangeError);
  EXPECT_THROW(m->GetRowSize(2), ERangeError);
  EXPECT_EQ(m->GetRowSize(1), 3u);
}

TEST_F(MatrixBufferTest, RowByRowOverTheSmallerShape) {
  using Op = void (TSLRealMatrixBuffer::*)(const TSLRealMatrixBuffer&);
  const struct {
    const char* name;
    Op op;
    D expect;
  } cases[] = {
      {"add", &TSLRealMatrixBuffer::Add, {11, 22, 3, 34, 45, 6}},
      {"subtract", &TSLRealMatrixBuffer::Subtract, {-9, -18, 3, -26, -35, 6}},
      {"multiply", &TSLRealMatrixBuffer::Multiply, {10, 40, 3, 120, 200, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Make(2, 3, {1, 2, 3, 4, 5, 6});
    auto sharer = TSLRealMatrixBuffer::CreateEx(*m);
    ((*m).*c.op)(*Make(3, 2, {10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(Values(*m), c.expect);
    EXPECT_EQ(Values(*sharer), (D{1, 2, 3, 4, 5, 6})) << "the data detached first";
  }
  auto d = Make(2, 2, {8, 8, 5, -5});
  d->Divide(*Make(2, 2, {2, 4, 0, 0}));
  // The expected results for a zero divisor are finite, and the next case expects 0 divided by 0
  // to give 0.
  EXPECT_EQ(Values(*d), (D{4, 2, 1e15, -1e14}));
  auto z = Make(1, 2, {0, 1});
  z->Divide(*Make(1, 2, {0, 1}));
  EXPECT_EQ(Values(*z), (D{0, 1}));
}

TEST_F(MatrixBufferTest, EqualityOfArrays) {
  auto a = Make(2, 2, {1, 2, 3, 4});
  EXPECT_TRUE(a->IsEqualArray(*Make(2, 2, {1, 2, 3, 4})));
  EXPECT_FALSE(a->IsEqualArray(*Make(2, 2, {1, 2, 3, 5})));
  // A different shape makes the arrays unequal even though the leading values match.
  EXPECT_FALSE(a->IsEqualArray(*Make(1, 2, {1, 2})));
  auto b = TSLRealMatrixBuffer::Create(pool_);
  b->AssignArray(*a);
  EXPECT_TRUE(b->IsEqualArray(*a));
  EXPECT_EQ(b->GetRows(), 2u);
}

TEST_F(MatrixBufferTest, CreateUniversalSharesData) {
  const D eight = {1, 2, 3, 4, 5, 6, 7, 8};
  auto reals = TSLRealBuffer::CreateData(eight.data(), 8, pool_);
  // From a plain buffer of 8 reals this gives one row of 8 columns over the same memory. From a
  // matrix, the shape is kept.
  auto row = TSLRealMatrixBuffer::CreateUniversal(*reals);
  EXPECT_EQ(row->GetRows(), 1u);
  EXPECT_EQ(row->GetCols(), 8u);
  EXPECT_EQ(row->Read(), reals->Read());
  auto m = Make(2, 4, eight);
  auto shared = TSLRealMatrixBuffer::CreateUniversal(*m);
  EXPECT_EQ(shared->GetRows(), 2u);
  EXPECT_EQ(shared->Read(), m->Read());
  auto back = TSLRealBuffer::CreateBufferArray(*m);
  EXPECT_EQ(Values(*back), eight);
  // CreateBufferArray copies the values into a new block.
  EXPECT_NE(back->Read(), m->Read());
}

TEST_F(MatrixBufferTest, AssignTakesTheShape) {
  auto m = Make(1, 1, {0});
  m->Assign(*Make(2, 3, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m->GetRows(), 2u);
  EXPECT_EQ(m->GetItem(1, 2), 6.0);
  const D three = {7, 8, 9};
  // Assigning a plain buffer of 3 reals makes the matrix 1x3.
  m->Assign(*TSLRealBuffer::CreateData(three.data(), 3, pool_));
  EXPECT_EQ(m->GetRows(), 1u);
  EXPECT_EQ(m->GetCols(), 3u);
  EXPECT_EQ(m->GetItem(0, 2), 9.0);
}

TEST_F(MatrixBufferTest, SetSizeKeepsTheLinearOrder) {
  auto m = Make(2, 3, {1, 2, 3, 4, 5, 6});
  // With preserve set, the linear data is kept and only the shape changes, so item (1,0) of the
  // 3x2 matrix is linear index 2, the value 3.
  m->SetSize(3, 2, true);
  EXPECT_EQ(m->GetRows(), 3u);
  EXPECT_EQ(m->GetCols(), 2u);
  EXPECT_EQ(Values(*m), (D{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m->GetItem(1, 0), 3.0);
  // Zero rows leave no bytes but still record 4 columns.
  m->SetSize(0, 4, true);
  EXPECT_EQ(m->GetByteSize(), 0u);
  EXPECT_EQ(m->GetCols(), 4u);
  auto g = Make(1, 2, {1, 2});
  auto sharer = TSLRealMatrixBuffer::CreateEx(*g);
  g->SetSize(1, 3, true);  // shared: a new container with the old values
  EXPECT_EQ(g->GetItem(0, 1), 2.0);
  EXPECT_NE(&g->DataContainer(), &sharer->DataContainer());
  // 65536 rows by 4096 columns is 268,435,456 values. The request fails with EOutOfMemory and
  // leaves the 1x3 shape as it was.
  EXPECT_THROW(g->SetSize(1u << 16, 1u << 12, false), EOutOfMemory);
  EXPECT_EQ(g->GetCols(), 3u);
}

TEST_F(MatrixBufferTest, NeutralConstants) {
  auto m = Make(1, 2, {2, 4});
  auto sharer = TSLRealMatrixBuffer::CreateEx(*m);
  // Adding 0, multiplying by 1 and dividing by 0 are treated as no change: the container stays
  // shared.
  m->AddValue(0);
  m->MultiplyValue(1);
  m->DivideValue(0);
  EXPECT_EQ(&m->DataContainer(), &sharer->DataContainer());
  m->SubtractValue(0);
  EXPECT_EQ(&m->DataContainer(), &sharer->DataContainer());
  // Real changes detach the data, so the sharer keeps {2, 4} while m becomes {1, 2} and then {-2,
  // -1}.
  m->DivideValue(2);
  EXPECT_EQ(Values(*m), (D{1, 2}));
  m->SubtractValue(3);
  EXPECT_EQ(Values(*m), (D{-2, -1}));
  EXPECT_EQ(Values(*sharer), (D{2, 4}));
  // Zero clears the values but keeps the 1x2 shape.
  m->Zero();
  EXPECT_EQ(Values(*m), (D{0, 0}));
  EXPECT_EQ(m->GetRows(), 1u);
  EXPECT_EQ(m->GetCols(), 2u);
}

TEST_F(MatrixBufferTest, CreateCopySharesTheDataAndTakesTheShape) {
  auto m = Make(2, 3, {1, 2, 3, 4, 5, 6});
  auto copy = TSLRealMatrixBuffer::CreateCopy(*m);
  EXPECT_EQ(&copy->DataContainer(), &m->DataContainer());
  EXPECT_EQ(copy->GetRows(), 2u);
  EXPECT_EQ(copy->GetCols(), 3u);
  copy->SetItem(1, 2, 60);
  EXPECT_EQ(m->GetItem(1, 2), 6.0) << "a write detaches the copy";
}

}  // namespace
}  // namespace tavrel
