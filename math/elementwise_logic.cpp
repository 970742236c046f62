// Bitwise logic with a constant and 32-bit shifts.
#include "math/elementwise.h"

namespace tavrel::kernels {
namespace {

// Pointers are checked before the length, then op is applied to each word.
template <class Op>
IppStatus LogicC(const Ipp32u* src, Ipp32u* dst, int len, Op op) {
  if (!src || !dst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int i = 0; i < len; ++i) dst[i] = op(src[i]);
  return ippStsNoErr;
}

// The shift is done on the unsigned value, so bits moved past bit 31 are dropped and negative
// inputs are well defined. Callers pass v from 0 to 31.
Ipp32s ShiftLeft(Ipp32s x, int v) { return static_cast<Ipp32s>(static_cast<Ipp32u>(x) << v); }
// Shifting a 32-bit value by 32 or more is undefined, so those counts give the sign fill directly:
// -5 with v = 40 gives -1. Below 32, >> on a negative value is arithmetic.
Ipp32s ShiftRight(Ipp32s x, int v) { return v >= 32 ? (x < 0 ? -1 : 0) : x >> v; }

}  // namespace

IppStatus ippsAndC_32u(const Ipp32u* pSrc, Ipp32u val, Ipp32u* pDst, int len) {
  // AND with 0 is a zero fill. Only the source is checked here, and ippsZero_32s checks pDst and
  // len.
  if (val == 0) {
    if (!pSrc) return ippStsNullPtrErr;
    return ippsZero_32s(reinterpret_cast<Ipp32s*>(pDst), len);
  }
  return LogicC(pSrc, pDst, len, [val](Ipp32u x) { return x & val; });
}

IppStatus ippsOrC_32u(const Ipp32u* pSrc, Ipp32u val, Ipp32u* pDst, int len) {
  // OR with 0 is a copy, and CopyWords32 does the checks.
  if (val == 0) return CopyWords32(pSrc, pDst, len);
  return LogicC(pSrc, pDst, len, [val](Ipp32u x) { return x | val; });
}

IppStatus ippsXorC_32u(const Ipp32u* pSrc, Ipp32u val, Ipp32u* pDst, int len) {
  // XOR with 0 likewise reduces to a checked copy.
  if (val == 0) return CopyWords32(pSrc, pDst, len);
  return LogicC(pSrc, pDst, len, [val](Ipp32u x) { return x ^ val; });
}

IppStatus ippsLShiftC_32s(const Ipp32s* pSrc, int val, Ipp32s* pDst, int len) {
  if (val == 0) return CopyWords32(pSrc, pDst, len);
  // Counts of 32 or more shift every bit out, so the result is a zero fill. A negative count is
  // rejected only after the pointer and length checks.
  if (val >= 32) {
    if (!pSrc) return ippStsNullPtrErr;
    return ippsZero_32s(pDst, len);
  }
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val < 0) return ippStsShiftErr;
  // Here val is from 1 to 31.
  for (int i = 0; i < len; ++i) pDst[i] = ShiftLeft(pSrc[i], val);
  return ippStsNoErr;
}

IppStatus ippsRShiftC_32s(const Ipp32s* pSrc, int val, Ipp32s* pDst, int len) {
  if (val == 0) return CopyWords32(pSrc, pDst, len);
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val < 0) return ippStsShiftErr;
  for (int i = 0; i < len; ++i) pDst[i] = ShiftRight(pSrc[i], val);
  return ippStsNoErr;
}

IppStatus ippsLShiftC_32s_I(int val, Ipp32s* pSrcDst, int len) {
  // ippsZero_32s checks the pointer and the length for this shortcut.
  if (val >= 32) return ippsZero_32s(pSrcDst, len);
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val < 0) return ippStsShiftErr;
  for (int i = 0; i < len; ++i) pSrcDst[i] = ShiftLeft(pSrcDst[i], val);
  return ippStsNoErr;
}

IppStatus ippsRShiftC_32s_I(int val, Ipp32s* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val < 0) return ippStsShiftErr;
  // Large counts need no special case, because ShiftRight returns the sign fill itself.
  for (int i = 0; i < len; ++i) pSrcDst[i] = ShiftRight(pSrcDst[i], val);
  return ippStsNoErr;
}

}  // namespace tavrel::kernels
