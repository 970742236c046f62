/*
 * Stores a matrix of doubles as one run of rows (row-major) inside a shared memory container, with
 * its row and column counts kept beside the byte size. Factory methods size or fill a new
 * container. CreateUniversal and Assign share an existing container instead, taking its shape from
 * a matrix or making one row from any other buffer. Reads go through Read. Element and row writes
 * call Modify first, so a container shared with another buffer is cloned before it changes.
 * Row-wise arithmetic walks both matrices with their own column strides over the rows and columns
 * they have in common.
 */
#include "signal/SLRealMatrixBuffer.h"

#include <algorithm>
#include <cstring>

#include "math/routines.h"

namespace tavrel {

using namespace SLDispatcher;

namespace {

uint64_t MatrixBytes(uint32_t rows, uint32_t cols) {
  // Widening rows to 64 bits before the multiply keeps a product such as 65536 × 65536 × 8 from
  // wrapping, so the size limit sees the true byte count.
  const uint64_t bytes = uint64_t(rows) * cols * sizeof(double);
  if (bytes > kMaxBufferSize) throw EOutOfMemory();
  return bytes;
}

}  // namespace

Ref<TSLRealMatrixBuffer> TSLRealMatrixBuffer::Create(TSLSmartBufferManager& pool) { return CreateSize(0, 0, pool); }

Ref<TSLRealMatrixBuffer> TSLRealMatrixBuffer::CreateSize(uint32_t ARows, uint32_t ACols, TSLSmartBufferManager& pool) {
  const uint64_t bytes = MatrixBytes(ARows, ACols);
  return MakeRef<TSLRealMatrixBuffer>(nullptr, TSLSmartBuffer::Create(bytes, TSLContainerKind::Memory, pool),
                                      uint32_t(bytes), ARows, ACols);
}

Ref<TSLRealMatrixBuffer> TSLRealMatrixBuffer::CreateData(const double* AData, uint32_t ARows, uint32_t ACols,
                                                         TSLSmartBufferManager& pool) {
  Ref<TSLRealMatrixBuffer> m = CreateSize(ARows, ACols, pool);
  // A null source or an empty shape leaves the fresh container uncopied; Write does not keep
  // contents, which is fine for a new container.
  if (AData && m->GetByteSize()) std::memcpy(m->Write(), AData, m->GetByteSize());
  return m;
}

Ref<TSLRealMatrixBuffer> TSLRealMatrixBuffer::CreateValue(double AValue, uint32_t ARows, uint32_t ACols,
                                                          TSLSmartBufferManager& pool) {
  Ref<TSLRealMatrixBuffer> m = CreateSize(ARows, ACols, pool);
  m->SetValue(AValue);
  return m;
}

Ref<TSLRealMatrixBuffer> TSLRealMatrixBuffer::CreateUniversal(const TSLData& Other) {
  // The matrix is the only buffer array, so the array reading is the first.
  if (const auto* m = dynamic_cast<const TSLRealMatrixBuffer*>(&Other)) return CreateEx(*m);
  // A buffer that is neither a matrix nor a generic buffer throws here.
  const auto& g = BufferAs<const TSLGenericBuffer>(Other);
  // The qualified call reads the stored byte count directly and skips any override; 24 bytes give
  // 1 row of 3 columns.
  const uint32_t bytes = g.TSLGenericBuffer::GetByteSize();
  return MakeRef<TSLRealMatrixBuffer>(&g, Ref<TSLSmartBuffer>(&g.DataContainer()), bytes, 1,
                                      bytes / uint32_t(sizeof(double)));
}

void TSLRealMatrixBuffer::Assign(const TSLData& OtherBuffer) {
  // The base call shares the other container and byte size first, so the shape below is read from
  // the new size.
  TSLMemoryBuffer::Assign(OtherBuffer);
  if (const auto* m = dynamic_cast<const TSLRealMatrixBuffer*>(&OtherBuffer)) {
    FRows = m->FRows;
    FCols = m->FCols;
  } else {
    FRows = 1;
    // A 40-byte non-matrix buffer becomes 1 row of 5 columns.
    FCols = FCharSize / uint32_t(sizeof(double));
  }
}

bool TSLRealMatrixBuffer::IsEqual(const TSLGenericBuffer& Other) const {
  // Only the bytes are compared, so a 2×3 and a 3×2 matrix holding the same six values are equal
  // here; IsEqualArray also compares the shape.
  return dynamic_cast<const TSLRealMatrixBuffer*>(&Other) && TSLGenericBuffer::IsEqual(Other);
}

void TSLRealMatrixBuffer::CheckRow(uint32_t Row) const {
  if (Row >= FRows) throw ERangeError(FormatRange("Row", Row));
}

void TSLRealMatrixBuffer::CheckItem(uint32_t Row, uint32_t Col) const {
  // The column is tested before the row, so when both are out of range the error names the column.
  if (Col >= FCols) throw ERangeError(FormatRange("Column", Col));
  CheckRow(Row);
}

void TSLRealMatrixBuffer::AssignArray(const TSLRealMatrixBuffer& AOther) {
  // Assigning a matrix to itself only replaces its custom items with copies of themselves; shape
  // and data stay as they are.
  if (&AOther == this) return AssignData(&AOther);
  AssignData(&AOther);
  // The size is set without keeping data, because the memcpy below overwrites every byte.
  SetSize(AOther.FRows, AOther.FCols, false);
  if (GetByteSize()) std::memcpy(Write(), AOther.Read(), GetByteSize());
}

bool TSLRealMatrixBuffer::IsEqualArray(const TSLRealMatrixBuffer& AOther) const {
  if (AOther.FRows != FRows || AOther.FCols != FCols) return false;
  const size_t n = size_t(FRows) * FCols;
  // Element-wise comparison treats a NaN as unequal to itself, whereas IsEqual compares bytes.
  return std::equal(Read(), Read() + n, AOther.Read());
}

uint32_t TSLRealMatrixBuffer::GetRowSize(uint32_t Index) const {
  CheckRow(Index);
  return FCols;
}

Ref<TSLRealBuffer> TSLRealMatrixBuffer::GetRow(uint32_t Index) const {
  CheckRow(Index);
  // Row Index begins at element Index × FCols, so row 2 of a 4-column matrix begins at element 8.
  // The copy comes from this matrix's pool.
  return TSLRealBuffer::CreateData(Read() + uint64_t(Index) * FCols, FCols, DataContainer().Pool());
}

void TSLRealMatrixBuffer::SetRow(uint32_t Index, const TSLRealBuffer& Row) {
  CheckRow(Index);
  // A row shorter than FCols leaves the remaining columns untouched, and a longer one is cut off.
  // Modify, not Write, is needed to keep those columns.
  const int m = int(std::min(FCols, Row.GetSize()));
  double* d = Modify();
  ippsCopy_64f(Row.Read(), d + uint64_t(Index) * FCols, m);
}

double TSLRealMatrixBuffer::GetItem(uint32_t Row, uint32_t Col) const {
  CheckItem(Row, Col);
  return Read()[uint64_t(Row) * FCols + Col];
}

void TSLRealMatrixBuffer::SetItem(uint32_t Row, uint32_t Col, double Value) {
  // Modify keeps every other element when a shared container is cloned.
  double* d = Modify();
  CheckItem(Row, Col);
  d[uint64_t(Row) * FCols + Col] = Value;
}

template <class F>
void TSLRealMatrixBuffer::RowByRow(const TSLRealMatrixBuffer& AOther, F combine) {
  // For a 3×4 matrix and a 2×5 other, rows 0 and 1 and columns 0 to 3 are combined, and the
  // other's row 1 starts at its element 5.
  const uint32_t k = std::min(FRows, AOther.FRows);
  const int m = int(std::min(FCols, AOther.FCols));
  if (k == 0 || m == 0) return;
  double* d = Modify();
  const double* o = AOther.Read();  // after Modify: AOther may be this matrix
  for (uint32_t r = 0; r < k; ++r) combine(o + uint64_t(r) * AOther.FCols, d + uint64_t(r) * FCols, m);
}

void TSLRealMatrixBuffer::Add(const TSLRealMatrixBuffer& AOther) { RowByRow(AOther, ippsAdd_64f_I); }
void TSLRealMatrixBuffer::Subtract(const TSLRealMatrixBuffer& AOther) { RowByRow(AOther, ippsSub_64f_I); }
void TSLRealMatrixBuffer::Multiply(const TSLRealMatrixBuffer& AOther) { RowByRow(AOther, ippsMul_64f_I); }
void TSLRealMatrixBuffer::Divide(const TSLRealMatrixBuffer& AOther) {
  RowByRow(AOther, [](const double* o, double* d, int m) {
    // Only the division-by-zero status triggers the extra pass over the row.
    if (ippsDiv_64f_I(o, d, m) == ippStsDivByZero) RealZeroDivisorPass(o, d, m);
  });
}

// Write is enough here, because every element is overwritten.
void TSLRealMatrixBuffer::SetValue(double AValue) { ippsSet_64f(AValue, Write(), Count()); }
void TSLRealMatrixBuffer::AddValue(double AValue) {
  if (AValue != 0.0) ippsAddC_64f_I(AValue, Modify(), Count());
}
void TSLRealMatrixBuffer::SubtractValue(double AValue) {
  if (AValue != 0.0) ippsSubC_64f_I(AValue, Modify(), Count());
}
void TSLRealMatrixBuffer::MultiplyValue(double AValue) {
  if (AValue != 1.0) ippsMulC_64f_I(AValue, Modify(), Count());
}
void TSLRealMatrixBuffer::DivideValue(double AValue) {
  // Dividing by zero leaves the matrix unchanged, as does dividing by one.
  if (AValue != 0.0 && AValue != 1.0) ippsDivC_64f_I(AValue, Modify(), Count());
}
void TSLRealMatrixBuffer::Zero() { ippsZero_64f(Write(), Count()); }

void TSLRealMatrixBuffer::SetSize(uint32_t ARows, uint32_t ACols, bool PreserveData) {
  // The size limit is tested before any field changes, so an oversize request leaves the matrix as
  // it was.
  const uint64_t bytes = MatrixBytes(ARows, ACols);
  // An empty shape keeps its row or column count and the container, but its byte size becomes 0.
  if (ARows == 0 || ACols == 0) {
    FCharSize = 0;
    FCols = ACols;
    FRows = ARows;
    UpdateDataPtr();
    return;
  }
  if (ACols == FCols && ARows == FRows) return;
  FCols = ACols;
  FRows = ARows;
  // Data is kept in linear order, not by position: 2×3 to 3×2 keeps all six values, read row after
  // row. The container is reused when the matrix shrinks, or when this buffer is the only owner
  // and the new size fits the allocated size.
  if (PreserveData && (GetSize() > bytes / sizeof(double) ||
                       (DataContainer().SingleOwner() && bytes <= DataContainer().AllocatedSize()))) {
    FCharSize = uint32_t(bytes);
    UpdateDataPtr();
    return;
  }
  // Otherwise a new container of the new element count takes the old bytes when PreserveData is
  // set, and the old container is released.
  Ref<TSLSmartBuffer> fresh = CreateDataContainer(bytes / sizeof(double));
  if (PreserveData) fresh->CopyFrom(DataContainer());
  ReplaceContainer(fresh);
  FCharSize = uint32_t(bytes);
  UpdateDataPtr();
}

// The real buffer's constructor from an array lives here, next to the array.
Ref<TSLRealBuffer> TSLRealBuffer::CreateBufferArray(const TSLRealMatrixBuffer& Other) {
  // Copies all rows × cols values into a flat real buffer from the matrix's pool; a 2×3 matrix
  // gives 6 elements.
  Ref<TSLRealBuffer> b =
      CreateData(Other.Read(), uint64_t(Other.GetRows()) * Other.GetCols(), Other.DataContainer().Pool());
  // The custom items of the matrix are copied onto the new buffer.
  b->AssignData(&Other);
  return b;
}

}  // namespace tavrel
