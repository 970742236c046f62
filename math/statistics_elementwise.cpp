// Element-wise members of the statistics family: abs, sqr, sqrt, ln, the
// 16-bit conversion, the 32-bit logic operations and the complex routines.
#include <bit>
#include <cmath>
#include <cstdint>

#include "math/elementwise.h"
#include "math/fft.h"
#include "math/kernel_support.h"
#include "math/runtime.h"
#include "math/statistics.h"

namespace tavrel::kernels {
namespace {

using support::Ext;

// Written for a negative ln argument and for negative sqrt arguments (and, in the out-of-place
// sqrt, for NaN); the header names this invalid NaN.
const double kInvalidNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u});
// Written by Ln for positive elements caught by the high-word mask, in place of a CLog call.
const double kPositiveNaN = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000u});

// Returns the upper 32 bits of the double's representation: the sign, the exponent and the leading
// significand bits.
inline std::uint32_t HighWord(double x) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32); }

// Shared driver for the one-to-one routines: the null check, then the length check, then f applied
// to each element in order. The in-place forms pass one pointer twice, which works because element
// i is read before dst[i] is written and no other element is touched.
template <class In, class Out, class F>
IppStatus Map(const In* src, Out* dst, int len, F f) {
  if (src == nullptr || dst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int i = 0; i < len; ++i) dst[i] = f(src[i]);
  return ippStsNoErr;
}

// ln with the problems recorded: the first one decides the status.
IppStatus Ln(const Ipp64f* src, Ipp64f* dst, int len) {
  if (src == nullptr || dst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // Only the first problem sets the status; later problems still write their NaN or -inf. Example
  // {0, -1}: dst becomes {-inf, NaN} and the status is ippStsLnZeroArg.
  IppStatus first = ippStsNoErr;
  for (int i = 0; i < len; ++i) {
    const double x = src[i];
    // signbit also catches -0.0 and negative NaN, so -0.0 gives the invalid NaN and ippStsLnNegArg
    // rather than -inf.
    if (std::signbit(x)) {
      dst[i] = kInvalidNaN;
      if (first == ippStsNoErr) first = ippStsLnNegArg;
    } else if ((HighWord(x) & 0x7FF80000u) == 0x7FF80000u) {
      dst[i] = kPositiveNaN;
    } else if (x == 0.0) {
      dst[i] = -HUGE_VAL;
      if (first == ippStsNoErr) first = ippStsLnZeroArg;
    } else {
      dst[i] = CLog(x);
    }
  }
  return first;
}

Ipp64fc ComplexSqrt(Ipp64fc z) {
  // The function works with halves, a = re/2 and b = im/2, so m is half of |z|.
  const Ext a = 0.5L * z.re;
  const Ext b = 0.5L * z.im;
  const Ext m = std::sqrt(a * a + b * b);
  // For re > 0, the real part is sqrt((re + |z|)/2) and the imaginary part is im divided by twice
  // that. Example (3, 4): a = 1.5, b = 2, m = 2.5 and u = 2, giving (2, 1).
  if (a > 0.0L) {
    const Ext u = std::sqrt(a + m);
    return {static_cast<double>(u), static_cast<double>(b / u)};
  }
  // For re < 0, the imaginary part carries the magnitude and takes the sign of b, and the real
  // part is b / v. Example (-4, 0): a = -2, m = 2 and v = 2, giving (0, 2).
  if (a < 0.0L) {
    Ext v = std::sqrt(m - a);
    if (b < 0.0L) v = -v;
    return {static_cast<double>(b / v), static_cast<double>(v)};
  }
  // For re = 0, both parts have magnitude sqrt(|im|/2). For (0, -2), b = -1 gives (1, -1).
  if (b < 0.0L) {
    const double r = static_cast<double>(std::sqrt(-b));
    return {r, -r};
  }
  const double r = static_cast<double>(std::sqrt(b));
  return {r, r};
}

Ipp64fc ComplexSqr(Ipp64fc z) {
  const Ext re = z.re, im = z.im;
  // (re - im)(re + im) equals re squared minus im squared; it is formed in Ext before narrowing.
  return {static_cast<double>((re - im) * (re + im)), static_cast<double>(2.0L * re * im)};
}

}  // namespace

IppStatus ippsAbs_64f_I(Ipp64f* srcDst, int len) { return ippsAbs_64f(srcDst, srcDst, len); }
IppStatus ippsAbs_64f(const Ipp64f* src, Ipp64f* dst, int len) {
  return Map(src, dst, len, [](double x) { return std::fabs(x); });
}

IppStatus ippsSqr_64f_I(Ipp64f* srcDst, int len) { return ippsSqr_64f(srcDst, srcDst, len); }
IppStatus ippsSqr_64f(const Ipp64f* src, Ipp64f* dst, int len) {
  return Map(src, dst, len, [](double x) { return x * x; });
}

IppStatus ippsSqrt_64f_I(Ipp64f* srcDst, int len) {
  if (srcDst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // std::isless is false for NaN, so unlike the out-of-place form a NaN element never sets the
  // warning.
  bool negative = false;
  for (int i = 0; i < len; ++i) {
    const double x = srcDst[i];
    if (std::isless(x, 0.0)) {
      srcDst[i] = kInvalidNaN;
      negative = true;
    } else if (x != 0.0) {  // NaN passes through sqrt quietly; both zeros stay as they are
      srcDst[i] = std::sqrt(x);
    }
  }
  // Every negative element has already been replaced; the warning is returned only after the whole
  // array is done.
  return negative ? ippStsSqrtNegArg : ippStsNoErr;
}

IppStatus ippsSqrt_64f(const Ipp64f* src, Ipp64f* dst, int len) {
  if (src == nullptr || dst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  bool invalid = false;
  for (int i = 0; i < len; ++i) {
    const double x = src[i];
    // std::isgreaterequal is false for NaN, so NaN falls to the else branch and counts as invalid.
    if (std::isgreaterequal(x, 0.0)) {
      dst[i] = std::sqrt(x);
    } else {  // negative or NaN
      dst[i] = kInvalidNaN;
      invalid = true;
    }
  }
  return invalid ? ippStsSqrtNegArg : ippStsNoErr;
}

IppStatus ippsLn_64f_I(Ipp64f* srcDst, int len) { return Ln(srcDst, srcDst, len); }
IppStatus ippsLn_64f(const Ipp64f* src, Ipp64f* dst, int len) { return Ln(src, dst, len); }

IppStatus ippsConvert_16s64f_Sfs(const Ipp16s* src, Ipp64f* dst, int len, int scaleFactor) {
  // With no scaling, each value is only widened.
  if (scaleFactor == 0) return Map(src, dst, len, [](Ipp16s x) { return static_cast<double>(x); });
  // The clamp keeps the factor within 2^-1022 for sf 1022 and 2^1008 for sf -1008. Example: sf 3
  // gives factor 0.125, so 10 becomes 1.25.
  const int sf = scaleFactor < -1008 ? -1008 : (scaleFactor > 1022 ? 1022 : scaleFactor);
  const double factor = std::ldexp(1.0, -sf);
  return Map(src, dst, len, [factor](Ipp16s x) { return x * factor; });
}

IppStatus ippsAndC_32u_I(Ipp32u value, Ipp32u* srcDst, int len) {
  // A zero mask clears the array through ippsZero_32s, which sees the same storage as Ipp32s.
  if (value == 0) return ippsZero_32s(reinterpret_cast<Ipp32s*>(srcDst), len);
  return Map(srcDst, srcDst, len, [value](Ipp32u x) { return x & value; });
}
IppStatus ippsOrC_32u_I(Ipp32u value, Ipp32u* srcDst, int len) {
  return Map(srcDst, srcDst, len, [value](Ipp32u x) { return x | value; });
}
IppStatus ippsXorC_32u_I(Ipp32u value, Ipp32u* srcDst, int len) {
  return Map(srcDst, srcDst, len, [value](Ipp32u x) { return x ^ value; });
}

namespace {
template <class Op>
IppStatus Logic(const Ipp32u* src, Ipp32u* srcDst, int len, Op op) {
  if (src == nullptr || srcDst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // srcDst[i] is the left operand; for &, | and ^ the order does not change the result.
  for (int i = 0; i < len; ++i) srcDst[i] = op(srcDst[i], src[i]);
  return ippStsNoErr;
}
}  // namespace

IppStatus ippsAnd_32u_I(const Ipp32u* src, Ipp32u* srcDst, int len) {
  return Logic(src, srcDst, len, [](Ipp32u a, Ipp32u b) { return a & b; });
}
IppStatus ippsOr_32u_I(const Ipp32u* src, Ipp32u* srcDst, int len) {
  return Logic(src, srcDst, len, [](Ipp32u a, Ipp32u b) { return a | b; });
}
IppStatus ippsXor_32u_I(const Ipp32u* src, Ipp32u* srcDst, int len) {
  return Logic(src, srcDst, len, [](Ipp32u a, Ipp32u b) { return a ^ b; });
}

IppStatus ippsPowerSpectr_64fc(const Ipp64fc* src, Ipp64f* dst, int len) {
  return Map(src, dst, len, [](Ipp64fc z) {
    // The imaginary square plus the real square, summed in Ext and narrowed once.
    return static_cast<double>(static_cast<Ext>(z.im) * z.im + static_cast<Ext>(z.re) * z.re);
  });
}
IppStatus ippsPhase_64fc(const Ipp64fc* src, Ipp64f* dst, int len) {
  // CAtan2 takes the imaginary part first, in atan2(y, x) order.
  return Map(src, dst, len, [](Ipp64fc z) { return CAtan2(z.im, z.re); });
}
IppStatus ippsMagnitude_64fc(const Ipp64fc* src, Ipp64f* dst, int len) {
  // The sum of squares stays in extended precision so large parts do not overflow.
  return Map(src, dst, len, [](Ipp64fc z) {
    return static_cast<double>(std::sqrt(static_cast<Ext>(z.re) * z.re + static_cast<Ext>(z.im) * z.im));
  });
}
// ComplexSqr and ComplexSqrt take the element by value, so the in-place forms through Map read the
// whole element before it is overwritten.
IppStatus ippsSqr_64fc(const Ipp64fc* src, Ipp64fc* dst, int len) { return Map(src, dst, len, ComplexSqr); }
IppStatus ippsSqr_64fc_I(Ipp64fc* srcDst, int len) { return Map(srcDst, srcDst, len, ComplexSqr); }
IppStatus ippsSqrt_64fc(const Ipp64fc* src, Ipp64fc* dst, int len) { return Map(src, dst, len, ComplexSqrt); }
IppStatus ippsSqrt_64fc_I(Ipp64fc* srcDst, int len) { return Map(srcDst, srcDst, len, ComplexSqrt); }

}  // namespace tavrel::kernels
