// Fills, copies and moves, and the shared byte and word kernels.
#include <bit>
#include <cstdint>
#include <cstring>

#include "math/elementwise.h"
#include "math/processor.h"

namespace tavrel {

// Non-positive byte counts do nothing, so the size_t conversion only sees positive values.
void CopyBytesKernel(const void* src, void* dst, std::int64_t bytes) {
  // memmove: a caller that passes the same array twice stays defined.
  if (bytes > 0) std::memmove(dst, src, static_cast<std::size_t>(bytes));
}

void ZeroBytesKernel(void* dst, std::int64_t bytes) {
  if (bytes > 0) std::memset(dst, 0, static_cast<std::size_t>(bytes));
}

void FillBytesKernel(void* dst, std::int64_t bytes, Ipp8u value) {
  if (bytes > 0) std::memset(dst, value, static_cast<std::size_t>(bytes));
}

namespace {

// The fills store whole vectors where the processor allows; the plain
// variant serves every other machine and is the reference of the tests.
template <class T>
inline void FillLoop(T* dst, std::int64_t count, T value) {
  // This is the one loop body behind both fill variants.
  for (std::int64_t i = 0; i < count; ++i) dst[i] = value;
}

template <class T>
__attribute__((target("avx2"))) void FillAvx2(T* dst, std::int64_t count, T value) {
  FillLoop(dst, count, value);
}

template <class T>
void FillPlain(T* dst, std::int64_t count, T value) {
  FillLoop(dst, count, value);
}

template <class T>
void FillVariant(KernelLevel variant, T* dst, std::int64_t count, T value) {
  // Any level other than Avx2 uses the plain loop.
  if (variant == KernelLevel::Avx2)
    FillAvx2(dst, count, value);
  else
    FillPlain(dst, count, value);
}

// Long 64-bit fills use the string store, which like memset skips reading
// the destination lines before writing them.
constexpr std::int64_t kStringStoreFrom = 256;

template <class T>
void Fill(T* dst, std::int64_t count, T value) {
#if defined(__x86_64__)
  if constexpr (sizeof(T) == 8) {
    // The threshold is 256 elements, that is 2048 bytes.
    if (count >= kStringStoreFrom) {
      std::uint64_t pattern;
      // The bits of value are copied into the integer loaded into RAX for the store.
      std::memcpy(&pattern, &value, 8);
      // rep stosq stores RAX count times at RDI, advancing RDI and counting RCX down. Both are
      // therefore read-write operands, and the memory clobber keeps the compiler from caching dst
      // contents across the store.
      __asm__ volatile("rep stosq" : "+D"(dst), "+c"(count) : "a"(pattern) : "memory");
      return;
    }
  }
#endif
  // Shorter fills, and element sizes other than 8 bytes, use the variant the dispatcher reports.
  FillVariant(kFillVariants.Dispatched(), dst, count, value);
}

}  // namespace

void Fill32Kernel(Ipp32u* dst, std::int64_t count, Ipp32u value) { Fill(dst, count, value); }
void Fill64Kernel(Ipp64f* dst, std::int64_t count, Ipp64f value) {
  // The double is filled by its bit pattern, so -0.0 and NaN payloads are stored unchanged.
  Fill(reinterpret_cast<Ipp64u*>(dst), count, std::bit_cast<Ipp64u>(value));
}
// 16-bit values up to an 8-byte boundary, then four per 64-bit word (the
// long fill runs as the 64-bit one does), then the rest.
void Fill16Kernel(Ipp16s* dst, std::int64_t count, Ipp16s value) {
  // Single values are stored until dst reaches an 8-byte boundary.
  while (count > 0 && reinterpret_cast<std::uintptr_t>(dst) % 8 != 0) {
    *dst++ = value;
    --count;
  }
  if (count <= 0) return;
  const std::int64_t words = count / 4;
  if (words > 0) {
    // The cast to uint16_t keeps a negative value from sign-extending. -1 becomes 0xFFFF, and
    // 0x1234 spreads to 0x1234123412341234.
    const std::uint64_t one = static_cast<std::uint16_t>(value);
    Fill<Ipp64u>(reinterpret_cast<Ipp64u*>(dst), words, one * 0x0001000100010001ull);
    dst += words * 4;
  }
  // The tail takes what the words left over. For example, 10 values give 2 words (8 values) and 2
  // single stores.
  for (std::int64_t i = 0; i < count % 4; ++i) dst[i] = value;
}
// The 16-byte element never takes the string-store path, so it always goes through the dispatched
// variant.
void Fill128Kernel(Ipp64fc* dst, std::int64_t count, Ipp64fc value) { Fill(dst, count, value); }

void Fill32Kernel(Ipp32u* dst, std::int64_t count, Ipp32u value, KernelLevel variant) {
  // These overloads skip the string store and run the variant given by kFillVariants.Runnable for
  // the requested level.
  FillVariant(kFillVariants.Runnable(variant), dst, count, value);
}
void Fill64Kernel(Ipp64f* dst, std::int64_t count, Ipp64f value, KernelLevel variant) {
  FillVariant(kFillVariants.Runnable(variant), dst, count, value);
}
void Fill128Kernel(Ipp64fc* dst, std::int64_t count, Ipp64fc value, KernelLevel variant) {
  FillVariant(kFillVariants.Runnable(variant), dst, count, value);
}

IppStatus ZeroWords32(void* dst, int count) {
  if (!dst) return ippStsNullPtrErr;
  if (count <= 0) return ippStsSizeErr;
  // The byte count is formed in 64 bits.
  ZeroBytesKernel(dst, std::int64_t{count} * 4);
  return ippStsNoErr;
}

IppStatus CopyWords32(const void* src, void* dst, int count) {
  if (!src || !dst) return ippStsNullPtrErr;
  if (count <= 0) return ippStsSizeErr;
  // This goes through memmove, so overlapping ranges are handled.
  CopyBytesKernel(src, dst, std::int64_t{count} * 4);
  return ippStsNoErr;
}

namespace kernels {
namespace {

template <class T>
IppStatus ZeroElements(T* dst, int len) {
  if (!dst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // len·sizeof(T) is computed in 64 bits and so cannot overflow int.
  ZeroBytesKernel(dst, std::int64_t{len} * std::int64_t{sizeof(T)});
  return ippStsNoErr;
}

template <class T>
IppStatus CopyElements(const T* src, T* dst, int len) {
  if (!src || !dst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  CopyBytesKernel(src, dst, std::int64_t{len} * std::int64_t{sizeof(T)});
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsZero_8u(Ipp8u* pDst, int len) { return ZeroElements(pDst, len); }
IppStatus ippsZero_16s(Ipp16s* pDst, int len) { return ZeroElements(pDst, len); }
IppStatus ippsZero_32s(Ipp32s* pDst, int len) { return ZeroElements(pDst, len); }
IppStatus ippsZero_32f(Ipp32f* pDst, int len) { return ZeroElements(pDst, len); }
IppStatus ippsZero_64f(Ipp64f* pDst, int len) { return ZeroElements(pDst, len); }
IppStatus ippsZero_64fc(Ipp64fc* pDst, int len) { return ZeroElements(pDst, len); }

IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // Each element is one byte, so len is the byte count.
  FillBytesKernel(pDst, len, val);
  return ippStsNoErr;
}

IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // The signed value is stored by its 32-bit pattern.
  Fill32Kernel(reinterpret_cast<Ipp32u*>(pDst), len, static_cast<Ipp32u>(val));
  return ippStsNoErr;
}

IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // The float is stored by its bit pattern, so -0.0 and NaN payloads are kept.
  Fill32Kernel(reinterpret_cast<Ipp32u*>(pDst), len, std::bit_cast<Ipp32u>(val));
  return ippStsNoErr;
}

IppStatus ippsSet_64f(Ipp64f val, Ipp64f* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  Fill64Kernel(pDst, len, val);
  return ippStsNoErr;
}

IppStatus ippsSet_64fc(Ipp64fc val, Ipp64fc* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  Fill128Kernel(pDst, len, val);
  return ippStsNoErr;
}

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) { return CopyElements(pSrc, pDst, len); }
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return CopyElements(pSrc, pDst, len); }
IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return CopyElements(pSrc, pDst, len); }
// Move shares CopyElements with Copy. Since that ends in memmove, overlapping arrays are handled.
IppStatus ippsMove_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return CopyElements(pSrc, pDst, len); }

IppStatus ippiCopy_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (roiSize.width <= 0 || roiSize.height <= 0) return ippStsSizeErr;
  auto* from = reinterpret_cast<const Ipp8u*>(pSrc);
  auto* to = reinterpret_cast<Ipp8u*>(pDst);
  // Only width·4 bytes are copied per row. Bytes between the end of a row and the next step are
  // not touched.
  const std::int64_t rowBytes = std::int64_t{roiSize.width} * 4;
  for (int y = 0; y < roiSize.height; ++y)
    CopyBytesKernel(from + std::int64_t{y} * srcStep, to + std::int64_t{y} * dstStep, rowBytes);
  return ippStsNoErr;
}

}  // namespace kernels
}  // namespace tavrel
