// Sum, extremes, complex dot product, complex threshold and normalisation.
#include <cfloat>
#include <cmath>

#include "math/elementwise.h"

namespace tavrel::kernels {

IppStatus ippsSum_64f(const Ipp64f* pSrc, int len, Ipp64f* pSum) {
  // Pointers are checked before the length, so a null pointer with len 0 reports ippStsNullPtrErr
  // rather than ippStsSizeErr.
  if (!pSrc || !pSum) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // Two long double accumulators take alternate elements: a gets even positions and b odd ones, in
  // groups of four. They are added only at the end, so the result is rounded to double once. For
  // len 6, a sums elements 0, 2, 4 and 5, and b sums 1 and 3.
  long double a = 0.0L, b = 0.0L;
  int i = 0;
  for (; len - i >= 4; i += 4) {
    a += pSrc[i];
    b += pSrc[i + 1];
    a += pSrc[i + 2];
    b += pSrc[i + 3];
  }
  // The up to three leftover elements all go into a.
  for (; i < len; ++i) a += pSrc[i];
  *pSum = static_cast<Ipp64f>(a + b);
  return ippStsNoErr;
}

IppStatus ippsMax_64f(const Ipp64f* pSrc, int len, Ipp64f* pMax) {
  if (!pSrc || !pMax) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  Ipp64f m = pSrc[0];
  // std::isgreater is false when either operand is NaN, so a NaN after the first element is never
  // taken. A NaN in pSrc[0] stays the result. Equal values keep the earliest.
  for (int i = 1; i < len; ++i)
    if (std::isgreater(pSrc[i], m)) m = pSrc[i];
  *pMax = m;
  return ippStsNoErr;
}

IppStatus ippsMin_64f(const Ipp64f* pSrc, int len, Ipp64f* pMin) {
  if (!pSrc || !pMin) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  Ipp64f m = pSrc[0];
  // !std::isgreaterequal is also true when either operand is NaN, so a NaN element replaces m. Any
  // element after it replaces m in turn.
  for (int i = 1; i < len; ++i)
    if (!std::isgreaterequal(pSrc[i], m)) m = pSrc[i];
  *pMin = m;
  return ippStsNoErr;
}

IppStatus ippsDotProd_64fc(const Ipp64fc* pSrc1, const Ipp64fc* pSrc2, int len, Ipp64fc* pDp) {
  if (!pSrc1 || !pSrc2 || !pDp) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  long double re = 0.0L, im = 0.0L;
  for (int n = 0; n < len; ++n) {
    const long double ar = pSrc1[n].re, ai = pSrc1[n].im, br = pSrc2[n].re, bi = pSrc2[n].im;
    // This is the plain product sum with no conjugation, kept in long double. The real part adds
    // ar*br and then subtracts ai*bi.
    re = (re + ar * br) - ai * bi;
    im = (im + ar * bi) + ai * br;
  }
  *pDp = {static_cast<Ipp64f>(re), static_cast<Ipp64f>(im)};
  return ippStsNoErr;
}

namespace {

// One element of the magnitude threshold; nothing is written when the
// element passes unchanged unless `copy`.
void ThresholdOne(const Ipp64fc& x, Ipp64fc& d, long double level, long double limit, bool greater, bool copy,
                  bool inPlace) {
  const long double re = x.re, im = x.im;
  // The squared magnitude is compared with limit, which is level squared, so no square root is
  // taken unless an element is rescaled.
  const long double m = re * re + im * im;
  const bool scale = greater ? m > limit : (m < limit && m != 0.0L);
  if (scale) {
    // f is level/|x|, so the phase is kept and the magnitude becomes level. With x = (3, 4) and
    // level 2: m = 25 > 4, f = 0.4, and the result is (1.2, 1.6).
    const long double f = std::sqrt(limit / m);
    d = {static_cast<Ipp64f>(re * f), static_cast<Ipp64f>(im * f)};
  } else if (!greater && m == 0.0L && limit > 0.0L) {
    d.re = static_cast<Ipp64f>(level);
    if (!inPlace) d.im = 0.0;
  } else if (copy) {
    d = x;
  }
}

}  // namespace

IppStatus ippsThreshold_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len, Ipp64f level, IppCmpOp relOp) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // std::isless is false for a NaN level, so only a negative level is refused here.
  if (std::isless(level, 0.0)) return ippStsThreshNegLevelErr;
  const long double limit = static_cast<long double>(level) * level;
  for (int i = 0; i < len; ++i) ThresholdOne(pSrc[i], pDst[i], level, limit, relOp == ippCmpGreater, true, false);
  return ippStsNoErr;
}

IppStatus ippsThreshold_64fc_I(Ipp64fc* pSrcDst, int len, Ipp64f level, IppCmpOp relOp) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (std::isless(level, 0.0)) return ippStsThreshNegLevelErr;
  const long double limit = static_cast<long double>(level) * level;
  for (int i = 0; i < len; ++i) {
    const Ipp64fc x = pSrcDst[i];
    ThresholdOne(x, pSrcDst[i], level, limit, relOp == ippCmpGreater, false, true);
  }
  return ippStsNoErr;
}

IppStatus ippsNormalize_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len, Ipp64fc vSub, Ipp64f vDiv) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // Quiet test: NaN and subnormal divisors are refused without a flag.
  if (!std::isgreaterequal(std::fabs(vDiv), DBL_MIN)) return ippStsDivByZeroErr;
  // The reciprocal is taken once, and each difference is multiplied by it. With vDiv = 4, r =
  // 0.25.
  const long double r = 1.0L / vDiv;
  for (int i = 0; i < len; ++i)
    pDst[i] = {static_cast<Ipp64f>((pSrc[i].re - static_cast<long double>(vSub.re)) * r),
               static_cast<Ipp64f>((pSrc[i].im - static_cast<long double>(vSub.im)) * r)};
  return ippStsNoErr;
}

}  // namespace tavrel::kernels
