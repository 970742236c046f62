/*
 * Computes the Bartlett, Hamming, Hann, Blackman and Kaiser windows over double vectors, plus the
 * Jaehne vector and the Bessel I0 approximation that Kaiser uses. Each window is one template over
 * a Form (in-place real, source-to-destination or in-place complex), and the window drives it
 * through Scale, Zero and Keep per index. Weights come in mirrored pairs k and len-1-k. The cosine
 * windows take successive cosines from a CosineRotation, which works only because ApplySymmetric
 * asks for weights once per pair in increasing order. The exported functions check pointers and
 * length before any write, so an error status leaves the output untouched.
 */
#include "math/windows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "math/kernel_support.h"
#include "math/runtime.h"
#include "math/statistics.h"

namespace tavrel::kernels {
namespace {

using support::Ext;

// The three forms of every window: in place on reals, source to destination,
// in place on complex values (both parts get the weight).
struct InPlaceReal {
  Ipp64f* data;
  // The product is formed in the extended type Ext and rounded to double once.
  void Scale(int i, Ext w) const { data[i] = static_cast<double>(data[i] * w); }
  void Zero(int i) const { data[i] = 0.0; }
  // In place, the kept middle already holds its value, so Keep has nothing to write.
  void Keep(int) const {}
};
struct SourceToDest {
  const Ipp64f* src;
  Ipp64f* dst;
  void Scale(int i, Ext w) const { dst[i] = static_cast<double>(src[i] * w); }
  void Zero(int i) const { dst[i] = 0.0; }
  // Keep copies the unweighted value, so with Scale and Zero every destination index gets written.
  void Keep(int i) const { dst[i] = src[i]; }
};
struct InPlaceComplex {
  Ipp64fc* data;
  void Scale(int i, Ext w) const {
    data[i].re = static_cast<double>(data[i].re * w);
    data[i].im = static_cast<double>(data[i].im * w);
  }
  void Zero(int i) const { data[i] = {0.0, 0.0}; }
  void Keep(int) const {}
};

template <class Form>
void ScalePair(const Form& form, int len, int k, Ext w) {
  // For the extra pair of an even length, k and len-1-k are adjacent: len 6 with k 2 scales 2 and
  // 3.
  form.Scale(k, w);
  form.Scale(len - 1 - k, w);
}

// Pairs 0..M-1, the extra pair of an even length, the kept middle of an odd
// one. weight(k) is called once per pair, in increasing k.
template <class Form, class Weights>
void ApplySymmetric(const Form& form, int len, Weights&& weight) {
  // len 5 gives m 2, so pairs (0,4) and (1,3) are scaled and index 2 is kept. len 6 also gives m
  // 2, and the extra pair (2,3) takes weight(2).
  const int m = (len - 1) / 2;
  for (int k = 0; k < m; ++k) ScalePair(form, len, k, weight(k));
  if (len % 2 == 0) {
    ScalePair(form, len, m, weight(m));
  } else {
    form.Keep(m);
  }
}

template <class Form>
void Bartlett(const Form& form, int len) {
  form.Zero(0);
  form.Zero(len - 1);
  const int m = (len - 1) / 2;
  // With the ends zeroed, length 3 has only the unweighted centre left.
  if (len == 3) {
    form.Keep(1);
    return;
  }
  // Repeated addition rather than k*delta: the weights are a running sum.
  const Ext delta = 2.0L / static_cast<Ext>(len - 1);
  Ext e = 0.0L;
  // Pair k gets k*2/(len-1), reaching 1 at the centre. len 6 has delta 0.4, so (1,4) gets 0.4 and
  // the even-length pair (2,3) gets 0.8. len 5 gives (1,3) 0.5 and keeps index 2.
  for (int k = 1; k < m; ++k) {
    e += delta;
    ScalePair(form, len, k, e);
  }
  if (len % 2 == 0) {
    ScalePair(form, len, m, e + delta);
  } else {
    form.Keep(m);
  }
}

// cos(2*pi*k/(N-1)) by rotation: one cosine per call, the sine of the step
// derived from its cosine.
class CosineRotation {
 public:
  explicit CosineRotation(int len) {
    c_ = CCos(2.0 * std::numbers::pi / static_cast<double>(len - 1));
    // The non-negative root is the step's sine because the step 2*pi/(len-1) lies in (0, pi] for
    // the lengths of 3 and up that reach here.
    s_ = CSqrt(static_cast<double>(1.0L - static_cast<Ext>(c_) * c_));
  }
  Ext Next() {  // the cosine of the current angle, then one step on
    const Ext out = cos_;
    // nc must be formed before sin_ is overwritten, and sin_ from the old cos_, because both read
    // the previous angle. The k-th call therefore returns cos(2*pi*k/(len-1)).
    const Ext nc = c_ * cos_ - s_ * sin_;
    sin_ = s_ * cos_ + c_ * sin_;
    cos_ = nc;
    return out;
  }

 private:
  Ext c_, s_;
  Ext cos_ = 1.0L, sin_ = 0.0L;
};

template <class Form>
void Hamming(const Form& form, int len) {
  CosineRotation rot(len);
  // The index argument is ignored. The rotation yields the right cosine only because
  // ApplySymmetric asks for one weight per pair, in increasing k from 0.
  ApplySymmetric(form, len, [&](int) { return 0.54 - 0.46 * rot.Next(); });
}

template <class Form>
void Hann(const Form& form, int len) {
  CosineRotation rot(len);
  ApplySymmetric(form, len, [&](int) { return 0.5 - 0.5 * rot.Next(); });
}

template <class Form>
void Blackman(const Form& form, int len, double alpha) {
  if (len == 3) {
    form.Zero(0);
    form.Zero(2);
    form.Keep(1);
    return;
  }
  // The second cosine comes from cos 2x = 2c^2 - 1, giving w = (1+alpha)/2 - cos(x)/2 -
  // (alpha/2)cos(2x) from one rotation. alpha -0.16 gives a 0.42 and b -0.08, and the ends (c 1)
  // get 0.42 - 0.5 + 0.08 = 0.
  const double a = 0.5 * (1.0 + alpha);
  const double b = 0.5 * alpha;
  CosineRotation rot(len);
  ApplySymmetric(form, len, [&](int) {
    const Ext c = rot.Next();
    return a - 0.5L * c - b * (2.0L * c * c - 1.0L);
  });
}

template <class Form>
IppStatus Kaiser(const Form& form, int len, float alpha) {
  const int c = len - 1;
  // The bound is on alpha*(len-1)/2, the same argument later passed to BesselI0 for the divisor.
  // Failing here happens before any element is written.
  if (0.5 * (std::fabs(static_cast<double>(alpha)) * c) > 308.0) return ippStsHugeWinErr;
  // A single element stays unweighted: untouched in place, copied otherwise.
  if (len == 1) {
    form.Keep(0);
    return ippStsNoErr;
  }
  // Weight k is I0(alpha*sqrt(k*(c-k))) / I0(alpha*c/2), which equals I0(beta*sqrt(1-(2k/c-1)^2))
  // / I0(beta) with beta = alpha*c/2. The ends get 1/I0(beta). The centre of an odd length, where
  // k = c/2, would get exactly 1, so it is kept.
  const Ext d = BesselI0(0.5L * (static_cast<Ext>(alpha) * c));
  const Ext r = 1.0L / d;
  // k*(c-k) in 64 bits: a 32-bit product wraps once len passes about 92682.
  std::int64_t kc = 0;
  for (int k = 0; k < len / 2; ++k) {
    // kc holds k*c before its increment, so q = k*(c-k). For len 6 (c 5), q runs 0, 4, 6.
    const std::int64_t q = kc - static_cast<std::int64_t>(k) * k;
    kc += c;
    double root = static_cast<double>(q);
    ippsSqrt_64f_I(&root, 1);
    const Ext w = static_cast<Ext>(BesselI0(static_cast<Ext>(alpha) * root)) * r;
    ScalePair(form, len, k, w);
  }
  if (len % 2 == 1) form.Keep(len / 2);
  return ippStsNoErr;
}

// Argument checks shared by the fixed windows; nothing is written on failure.
inline IppStatus CheckFixed(const void* a, const void* b, int len) {
  if (a == nullptr || b == nullptr) return ippStsNullPtrErr;
  // Lengths below 3 are refused, so the cosine step 2*pi/(len-1) never divides by zero.
  if (len < 3) return ippStsSizeErr;
  return ippStsNoErr;
}

inline IppStatus CheckKaiser(const void* a, const void* b, int len) {
  if (a == nullptr || b == nullptr) return ippStsNullPtrErr;
  // Kaiser accepts lengths 1 and 2, which the fixed windows refuse.
  if (len <= 0) return ippStsSizeErr;
  return ippStsNoErr;
}

// Horner evaluation of c[0] + t*(c[1] + t*(...)) in extended precision.
template <std::size_t N>
Ext Horner(const double (&c)[N], Ext t) {
  Ext acc = c[N - 1];
  // i-- > 0 tests before decrementing, so i runs from N-2 down to 0 without an unsigned wrap.
  for (std::size_t i = N - 1; i-- > 0;) acc = c[i] + t * acc;
  return acc;
}

}  // namespace

double BesselI0(long double x) {
  static constexpr double kSmall[] = {0.9999999985, 4.0000001935, 3.9999959541, 1.777809969,
                                      0.4443189384, 0.0713758187, 0.0075942968, 0.0008267816};
  static constexpr double kLarge[] = {0.3989422809,  0.0124667783,  0.0017623668,  0.00026,      0.0022585672,
                                      -0.0128314822, 0.0495811118,  -0.1209940805, 0.1895476618, -0.1867783276,
                                      0.1113315511,  -0.0366694767, 0.0051246015};
  const Ext a = std::fabs(x);
  // I0 is even, so only |x| is used. Below 4 the result is a polynomial in (|x|/4)^2. From 4 up it
  // is a polynomial in 4/|x| times e^|x|/sqrt(|x|), with the exponential taken in double through
  // ippsExp_64f.
  if (a < 4.0L) {
    const Ext q = a * 0.25L;
    return static_cast<double>(Horner(kSmall, q * q));
  }
  const double p = static_cast<double>(Horner(kLarge, 4.0L / a));
  const double ad = static_cast<double>(a);
  double e = 0.0;
  ippsExp_64f(&ad, &e, 1);
  return static_cast<double>(static_cast<Ext>(p) * e / std::sqrt(static_cast<Ext>(ad)));
}

// Each invocation defines the in-place real, source-to-destination and in-place complex entry
// points of one window. The in-place ones pass their pointer twice to the shared check.
#define TAVREL_FIXED_WINDOW(Name, Impl)                                    \
  IppStatus ippsWin##Name##_64f_I(Ipp64f* srcDst, int len) {               \
    if (IppStatus st = CheckFixed(srcDst, srcDst, len)) return st;         \
    Impl(InPlaceReal{srcDst}, len);                                        \
    return ippStsNoErr;                                                    \
  }                                                                        \
  IppStatus ippsWin##Name##_64f(const Ipp64f* src, Ipp64f* dst, int len) { \
    if (IppStatus st = CheckFixed(src, dst, len)) return st;               \
    Impl(SourceToDest{src, dst}, len);                                     \
    return ippStsNoErr;                                                    \
  }                                                                        \
  IppStatus ippsWin##Name##_64fc_I(Ipp64fc* srcDst, int len) {             \
    if (IppStatus st = CheckFixed(srcDst, srcDst, len)) return st;         \
    Impl(InPlaceComplex{srcDst}, len);                                     \
    return ippStsNoErr;                                                    \
  }

TAVREL_FIXED_WINDOW(Bartlett, Bartlett)
TAVREL_FIXED_WINDOW(Hamming, Hamming)
TAVREL_FIXED_WINDOW(Hann, Hann)
#undef TAVREL_FIXED_WINDOW

IppStatus ippsWinBlackman_64f_I(Ipp64f* srcDst, int len, Ipp64f alpha) {
  if (IppStatus st = CheckFixed(srcDst, srcDst, len)) return st;
  Blackman(InPlaceReal{srcDst}, len, alpha);
  return ippStsNoErr;
}
IppStatus ippsWinBlackman_64f(const Ipp64f* src, Ipp64f* dst, int len, Ipp64f alpha) {
  if (IppStatus st = CheckFixed(src, dst, len)) return st;
  Blackman(SourceToDest{src, dst}, len, alpha);
  return ippStsNoErr;
}
IppStatus ippsWinBlackman_64fc_I(Ipp64fc* srcDst, int len, Ipp64f alpha) {
  if (IppStatus st = CheckFixed(srcDst, srcDst, len)) return st;
  Blackman(InPlaceComplex{srcDst}, len, alpha);
  return ippStsNoErr;
}

IppStatus ippsWinKaiser_64f_I(Ipp64f* srcDst, int len, Ipp32f alpha) {
  if (IppStatus st = CheckKaiser(srcDst, srcDst, len)) return st;
  // Kaiser's own status is returned, so ippStsHugeWinErr can still come after the argument checks
  // pass.
  return Kaiser(InPlaceReal{srcDst}, len, alpha);
}
IppStatus ippsWinKaiser_64f(const Ipp64f* src, Ipp64f* dst, int len, Ipp32f alpha) {
  if (IppStatus st = CheckKaiser(src, dst, len)) return st;
  return Kaiser(SourceToDest{src, dst}, len, alpha);
}
IppStatus ippsWinKaiser_64fc_I(Ipp64fc* srcDst, int len, Ipp32f alpha) {
  if (IppStatus st = CheckKaiser(srcDst, srcDst, len)) return st;
  return Kaiser(InPlaceComplex{srcDst}, len, alpha);
}

IppStatus ippsVectorJaehne_64f(Ipp64f* dst, int len, Ipp64f magnitude) {
  if (dst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // A zero magnitude is accepted and yields all zeros.
  if (magnitude < 0.0) return ippStsJaehneErr;
  if (len == 1) {
    dst[0] = 0.0;
    return ippStsNoErr;
  }
  // dst[n] = magnitude*sin(pi*n^2/(2*len)). n is multiplied in as a double twice, so n*n never
  // overflows an int. For len 4, q is pi/8, and n 2 gives angle pi/2, so dst[2] = magnitude.
  const double q = (std::numbers::pi / 2.0) / len;
  for (int n = 0; n < len; ++n) {
    const double angle = (q * n) * n;
    dst[n] = magnitude * CSin(angle);
  }
  return ippStsNoErr;
}

}  // namespace tavrel::kernels
