// Floating-point arithmetic on 64f, 32f and 64fc vectors.
#include <bit>
#include <cmath>

#include "math/elementwise.h"

namespace tavrel::kernels {
namespace {

// The quiet NaN a zero dividend over a zero divisor gives.
const Ipp64f kDivNaN = std::bit_cast<Ipp64f>(0xFFF8000000000000ull);

// Checks all three pointers, then the length, then writes d[i] = op(a[i], b[i]). In-place callers
// pass the destination as b. Their lambdas therefore see (source, destination) and must order the
// operands themselves.
template <class T, class Op>
IppStatus Binary(const T* a, const T* b, T* d, int len, Op op) {
  if (!a || !b || !d) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int i = 0; i < len; ++i) d[i] = op(a[i], b[i]);
  return ippStsNoErr;
}

// Same checks and loop as Binary, with the constant captured in op.
template <class T, class Op>
IppStatus WithConstant(const T* src, T* dst, int len, Op op) {
  if (!src || !dst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int i = 0; i < len; ++i) dst[i] = op(src[i]);
  return ippStsNoErr;
}

// Complex values as long double pairs: one rounding per part on store.
struct Wide {
  long double re, im;
};
Wide Widen(Ipp64fc v) { return {v.re, v.im}; }
// Each part is rounded once, to double.
Ipp64fc Narrow(Wide w) { return {static_cast<Ipp64f>(w.re), static_cast<Ipp64f>(w.im)}; }
Ipp64fc Times(Ipp64fc a, Ipp64fc b) {
  const Wide x = Widen(a), y = Widen(b);
  // Computes (a.re·b.re − a.im·b.im) + i(a.im·b.re + a.re·b.im). No intermediate product is
  // rounded to double before the subtraction or addition.
  return Narrow({x.re * y.re - x.im * y.im, x.im * y.re + x.re * y.im});
}

}  // namespace

IppStatus ippsAdd_64f(const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len) {
  return Binary(pSrc1, pSrc2, pDst, len, [](Ipp64f x, Ipp64f y) { return x + y; });
}
IppStatus ippsAdd_64f_I(const Ipp64f* pSrc, Ipp64f* pSrcDst, int len) {
  // The destination is also the second source. Element i is read before it is overwritten, so
  // in-place use is well defined.
  return Binary(pSrc, static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [](Ipp64f x, Ipp64f y) { return x + y; });
}

// The complex sums test their length before the pointers.
IppStatus ippsAdd_64fc(const Ipp64fc* pSrc1, const Ipp64fc* pSrc2, Ipp64fc* pDst, int len) {
  if (len < 1) return ippStsSizeErr;
  // Because the length test comes first, null pointers with len 0 give ippStsSizeErr rather than
  // ippStsNullPtrErr.
  return Binary(pSrc1, pSrc2, pDst, len, [](Ipp64fc x, Ipp64fc y) { return Ipp64fc{x.re + y.re, x.im + y.im}; });
}
IppStatus ippsAdd_64fc_I(const Ipp64fc* pSrc, Ipp64fc* pSrcDst, int len) {
  // The in-place sum inherits the length-first order by passing pSrcDst as both the second source
  // and the destination.
  return ippsAdd_64fc(pSrc, pSrcDst, pSrcDst, len);
}

IppStatus ippsSub_64f_I(const Ipp64f* pSrc, Ipp64f* pSrcDst, int len) {
  // The lambda gets (source, destination), so y - x is destination minus source.
  return Binary(pSrc, static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [](Ipp64f x, Ipp64f y) { return y - x; });
}
IppStatus ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return Binary(pSrc, static_cast<const Ipp32f*>(pSrcDst), pSrcDst, len, [](Ipp32f x, Ipp32f y) { return y - x; });
}
IppStatus ippsSub_64fc_I(const Ipp64fc* pSrc, Ipp64fc* pSrcDst, int len) {
  if (len < 1) return ippStsSizeErr;
  return Binary(pSrc, static_cast<const Ipp64fc*>(pSrcDst), pSrcDst, len, [](Ipp64fc x, Ipp64fc y) {
    return Ipp64fc{y.re - x.re, y.im - x.im};
  });
}

IppStatus ippsMul_64f(const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len) {
  return Binary(pSrc1, pSrc2, pDst, len, [](Ipp64f x, Ipp64f y) { return x * y; });
}
IppStatus ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
  return Binary(pSrc1, pSrc2, pDst, len, [](Ipp32f x, Ipp32f y) { return x * y; });
}
IppStatus ippsMul_64f_I(const Ipp64f* pSrc, Ipp64f* pSrcDst, int len) {
  return Binary(pSrc, static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [](Ipp64f x, Ipp64f y) { return x * y; });
}
IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return Binary(pSrc, static_cast<const Ipp32f*>(pSrcDst), pSrcDst, len, [](Ipp32f x, Ipp32f y) { return x * y; });
}
IppStatus ippsMul_64fc_I(const Ipp64fc* pSrc, Ipp64fc* pSrcDst, int len) {
  return Binary(pSrc, static_cast<const Ipp64fc*>(pSrcDst), pSrcDst, len,
                [](Ipp64fc x, Ipp64fc y) { return Times(y, x); });
}

IppStatus ippsDiv_64f_I(const Ipp64f* pSrc, Ipp64f* pSrcDst, int len) {
  if (!pSrc || !pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  IppStatus status = ippStsNoErr;
  for (int i = 0; i < len; ++i) {
    const Ipp64f x = pSrc[i], y = pSrcDst[i];
    // -0.0 compares equal to 0.0, so a negative zero divisor also takes this branch. For example,
    // y = 3 with x = -0.0 gives +HUGE_VAL. std::isgreater and std::isless are quiet on a NaN
    // dividend.
    if (x == 0.0) {
      // The divisor's sign is ignored; NaN and zero dividends give NaN.
      pSrcDst[i] = std::isgreater(y, 0.0) ? HUGE_VAL : std::isless(y, 0.0) ? -HUGE_VAL : kDivNaN;
      // Only a status is recorded here. The loop goes on, and later elements are divided normally.
      status = ippStsDivByZero;
    } else {
      pSrcDst[i] = y / x;
    }
  }
  return status;
}

IppStatus ippsDiv_64fc_I(const Ipp64fc* pSrc, Ipp64fc* pSrcDst, int len) {
  if (!pSrc || !pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  IppStatus status = ippStsNoErr;
  for (int i = 0; i < len; ++i) {
    const Wide x = Widen(pSrc[i]), y = Widen(pSrcDst[i]);
    // Extended range keeps m finite and non-zero for every non-zero double.
    const long double m = x.re * x.re + x.im * x.im;
    // Only a divisor with both parts zero gets here.
    if (m == 0.0L) {
      pSrcDst[i] = {kDivNaN, kDivNaN};
      status = ippStsDivByZero;
    } else {
      const long double r = 1.0L / m;
      // This is y·conj(x)/|x|². For example, y = 1+2i and x = 1+1i give m = 2, re = (1·1 + 1·2)/2
      // = 1.5 and im = (1·2 − 1·1)/2 = 0.5, so the result is 1.5+0.5i.
      pSrcDst[i] = Narrow({r * (x.im * y.im + x.re * y.re), r * (x.re * y.im - x.im * y.re)});
    }
  }
  return status;
}

IppStatus ippsAddC_64f(const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len) {
  if (val == 0.0) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (len <= 0) return ippStsSizeErr;
    // Adding zero reduces to a byte copy of len·8 bytes, counted in 64 bits so it cannot overflow
    // int.
    CopyBytesKernel(pSrc, pDst, std::int64_t{len} * 8);
    return ippStsNoErr;
  }
  return WithConstant(pSrc, pDst, len, [val](Ipp64f x) { return x + val; });
}

IppStatus ippsAddC_64f_I(Ipp64f val, Ipp64f* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // The checks come before the shortcut, so a zero val still reports bad arguments.
  if (val == 0.0) return ippStsNoErr;
  return WithConstant(static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [val](Ipp64f y) { return y + val; });
}

IppStatus ippsSubC_64f(const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len) {
  // ippsCopy_64f does its own pointer and length checks for the shortcut.
  if (val == 0.0) return ippsCopy_64f(pSrc, pDst, len);
  return WithConstant(pSrc, pDst, len, [val](Ipp64f x) { return x - val; });
}

IppStatus ippsSubC_64f_I(Ipp64f val, Ipp64f* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val == 0.0) return ippStsNoErr;
  return WithConstant(static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [val](Ipp64f y) { return y - val; });
}

IppStatus ippsSubCRev_64f(const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len) {
  // There is no zero shortcut, since val - x is not a copy.
  return WithConstant(pSrc, pDst, len, [val](Ipp64f x) { return val - x; });
}

IppStatus ippsMulC_64f(const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // val = 1 copies and val = 0 zero-fills without reading the source. Non-finite inputs therefore
  // also give 0 in the second case.
  if (val == 1.0) return ippsCopy_64f(pSrc, pDst, len);
  if (val == 0.0) return ippsZero_64f(pDst, len);
  return WithConstant(pSrc, pDst, len, [val](Ipp64f x) { return val * x; });
}

IppStatus ippsMulC_64f_I(Ipp64f val, Ipp64f* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val == 1.0) return ippStsNoErr;
  if (val == 0.0) return ippsZero_64f(pSrcDst, len);
  return WithConstant(static_cast<const Ipp64f*>(pSrcDst), pSrcDst, len, [val](Ipp64f y) { return val * y; });
}

IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val == 1.0f) return ippStsNoErr;
  if (val == 0.0f) return ippsZero_32f(pSrcDst, len);
  return WithConstant(static_cast<const Ipp32f*>(pSrcDst), pSrcDst, len, [val](Ipp32f y) { return val * y; });
}

IppStatus ippsDivC_64f(const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // The return comes before any write, so the destination keeps its contents on this error.
  if (val == 0.0) return ippStsDivByZeroErr;
  // Divides by multiplying with the rounded reciprocal. For val = 4 the factor is 0.25. If val is
  // 1, the factor is 1 and MulC takes its copy path.
  return ippsMulC_64f(pSrc, 1.0 / val, pDst, len);
}

IppStatus ippsDivC_64f_I(Ipp64f val, Ipp64f* pSrcDst, int len) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  if (val == 0.0) return ippStsDivByZeroErr;
  return ippsMulC_64f_I(1.0 / val, pSrcDst, len);
}

IppStatus ippsAddC_64fc(const Ipp64fc* pSrc, Ipp64fc val, Ipp64fc* pDst, int len) {
  // The complex constant forms have no shortcuts and go straight through WithConstant.
  return WithConstant(pSrc, pDst, len, [val](Ipp64fc x) { return Ipp64fc{x.re + val.re, x.im + val.im}; });
}
// The in-place form passes one array as both source and destination.
IppStatus ippsAddC_64fc_I(Ipp64fc val, Ipp64fc* pSrcDst, int len) { return ippsAddC_64fc(pSrcDst, val, pSrcDst, len); }
IppStatus ippsSubC_64fc(const Ipp64fc* pSrc, Ipp64fc val, Ipp64fc* pDst, int len) {
  return WithConstant(pSrc, pDst, len, [val](Ipp64fc x) { return Ipp64fc{x.re - val.re, x.im - val.im}; });
}
IppStatus ippsSubC_64fc_I(Ipp64fc val, Ipp64fc* pSrcDst, int len) { return ippsSubC_64fc(pSrcDst, val, pSrcDst, len); }
IppStatus ippsSubCRev_64fc(const Ipp64fc* pSrc, Ipp64fc val, Ipp64fc* pDst, int len) {
  return WithConstant(pSrc, pDst, len, [val](Ipp64fc x) { return Ipp64fc{val.re - x.re, val.im - x.im}; });
}
IppStatus ippsMulC_64fc(const Ipp64fc* pSrc, Ipp64fc val, Ipp64fc* pDst, int len) {
  return WithConstant(pSrc, pDst, len, [val](Ipp64fc x) { return Times(val, x); });
}
IppStatus ippsMulC_64fc_I(Ipp64fc val, Ipp64fc* pSrcDst, int len) { return ippsMulC_64fc(pSrcDst, val, pSrcDst, len); }

IppStatus ippsDivC_64fc(const Ipp64fc* pSrc, Ipp64fc val, Ipp64fc* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  const Wide v = Widen(val);
  // m = |val|². Its zero test catches only a constant with both parts zero.
  const long double m = v.re * v.re + v.im * v.im;
  if (m == 0.0L) return ippStsDivByZeroErr;
  const long double r = 1.0L / m;
  // The reciprocal is conj(val)/|val|², rounded to double once and then used as a MulC factor. For
  // val = 2i, m = 4, so each x is multiplied by -0.5i.
  return ippsMulC_64fc(pSrc, Narrow({v.re * r, -v.im * r}), pDst, len);
}

IppStatus ippsDivC_64fc_I(Ipp64fc val, Ipp64fc* pSrcDst, int len) { return ippsDivC_64fc(pSrcDst, val, pSrcDst, len); }

}  // namespace tavrel::kernels
