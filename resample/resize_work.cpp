// Checks, clipping and work blocks shared by the resize drivers.
#include "resample/resize_work.h"

#include <cmath>
#include <iterator>

#include "math/runtime.h"

namespace tavrel {
namespace {

// Any request above kAlignedMallocMax gets null before the size is narrowed to the signed 64-bit
// count AlignedMalloc takes, so a huge size_t cannot wrap negative. The context is ignored.
void* DefaultAllocate(void*, std::size_t bytes) {
  return bytes > static_cast<std::size_t>(kAlignedMallocMax) ? nullptr
                                                             : AlignedMalloc(static_cast<std::int64_t>(bytes));
}
void DefaultRelease(void*, void* block) { AlignedFree(block); }

// Used whenever a WorkBlocks was given a null allocator.
const ResizeAllocator kDefaultAllocator{DefaultAllocate, DefaultRelease, nullptr};

// Written as !(f > 0.0) so NaN fails along with zero and negatives; infinity fails the isfinite
// test.
bool BadFactor(double f) { return !(f > 0.0) || !std::isfinite(f); }

}  // namespace

IppStatus CheckResizeArguments(const ResizeImage& m) {
  if (!m.src || !m.dst) return ippStsNullPtrErr;
  return CheckResizeSizes(m.srcSize, m.srcRoi, m.dstRoiSize, m.xFactor, m.yFactor);
}

// The order fixes which status wins: sizes and origin sign, then origin outside the image, then
// destination size, then factors. A region running past the image edge passes; ClipRegion trims
// it.
IppStatus CheckResizeSizes(IppiSize srcSize, IppiRect roi, IppiSize dstSize, double fx, double fy) {
  if (srcSize.width <= 0 || srcSize.height <= 0 || roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0)
    return ippStsSizeErr;
  if (roi.x >= srcSize.width || roi.y >= srcSize.height) return ippStsWrongIntersectROI;
  if (dstSize.width <= 0 || dstSize.height <= 0) return ippStsSizeErr;
  if (BadFactor(fx) || BadFactor(fy)) return ippStsResizeFactorErr;
  return ippStsNoErr;
}

// Relies on the checks: the origin lies inside the image, so each clipped extent is at least 1.
// Width 100, x 90, width 20 gives width 10.
IppiRect ClipRegion(const ResizeImage& m) {
  IppiRect r = m.srcRoi;
  if (r.width > m.srcSize.width - r.x) r.width = m.srcSize.width - r.x;
  if (r.height > m.srcSize.height - r.y) r.height = m.srcSize.height - r.y;
  return r;
}

// Clipped 10 at factor 0.25 gives whole 2, so a request of 5 becomes 2; at 0.06 whole is 0 but
// scaled is 0.6, so 1; at 0.04 it fails. Requests not above whole stay.
bool EffectiveLength(int requested, int clipped, double factor, int& length) {
  const double scaled = clipped * factor + kResizeTolerance;
  const double whole = std::trunc(scaled);
  length = requested;
  if (static_cast<double>(requested) > whole) {
    if (whole > 0.0)
      length = static_cast<int>(whole);
    else if (scaled >= 0.5)
      length = 1;
    else
      return false;
  }
  return true;
}

// Releases in reverse order through the allocator chosen the same way TakeBytes chose it.
WorkBlocks::~WorkBlocks() {
  const ResizeAllocator* a = allocator_ ? allocator_ : &kDefaultAllocator;
  for (int i = count_; i-- > 0;) a->release(a->context, blocks_[i]);
}

// Null both when all twelve slots are used and when allocation fails; a failed allocation takes no
// slot. Zero bytes asks for one.
void* WorkBlocks::TakeBytes(std::size_t bytes) {
  const ResizeAllocator* a = allocator_ ? allocator_ : &kDefaultAllocator;
  if (count_ == static_cast<int>(std::size(blocks_))) return nullptr;
  void* p = a->allocate(a->context, bytes == 0 ? 1 : bytes);
  if (p) blocks_[count_++] = p;
  return p;
}

}  // namespace tavrel
