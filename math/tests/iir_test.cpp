/*
 * Tests the 32-bit float IIR kernels: direct-form states allocated by ippsIIRInitAlloc_32f, biquad
 * cascades built in a caller's buffer by ippsIIRInit_BiQuad_32f, in-place and out-of-place
 * filtering, and freeing. Every use follows the same order: initialise a state, filter one or more
 * blocks through it, then free it. The state carries the delay line from one call to the next, so
 * split calls must match one long call. Outputs are checked against exact impulse responses and
 * against a long double recursion over random stable filters. IirCheckRows exposes the same entry
 * points to the shared check_order harness.
 */
#include "math/iir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "math/tests/check_order.h"

namespace tavrel::kernels {
namespace {

using check_order::CheckRow;
using check_order::Probe;

// Owns a state from ippsIIRInitAlloc_32f and frees it on destruction. The destructor frees only a
// non-null pointer, because a failed init leaves st null (see InitErrorsAndFree).
struct DirectState {
  IppsIIRState_32f* st = nullptr;
  DirectState(const std::vector<float>& taps, int order) {
    EXPECT_EQ(ippsIIRInitAlloc_32f(&st, taps.data(), order, nullptr), ippStsNoErr);
  }
  ~DirectState() {
    if (st) {
      EXPECT_EQ(ippsIIRFree_32f(st), ippStsNoErr);
    }
  }
};

// x is taken by value, so the in-place kernel filters a copy while the caller's vector stays
// intact; the delay line inside st still advances with each call.
std::vector<float> Filter(IppsIIRState_32f* st, std::vector<float> x) {
  EXPECT_EQ(ippsIIR_32f_I(x.data(), int(x.size()), st), ippStsNoErr);
  return x;
}

std::vector<float> Impulse(int n) {
  std::vector<float> x(n, 0.0f);
  x[0] = 1.0f;
  return x;
}

TEST(Iir, ImpulseResponses) {
  {
    // Taps are the order+1 b coefficients followed by the order+1 a coefficients. Here y[n] = x[n]
    // + 0.5 y[n-1], so the impulse response is 0.5^i; each power of two is exact in float, which
    // is why exact equality holds.
    DirectState f({1, 0, 1, -0.5f}, 1);
    const std::vector<float> y = Filter(f.st, Impulse(10));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(y[i], std::ldexp(1.0f, -i)) << i;
  }
  {
    // With order 0 the taps are b0 = 3 and a0 = 2, so y = 1.5 x: 1 gives 1.5, -2 gives -3 and 4
    // gives 6.
    DirectState f({3, 2}, 0);  // b0 / a0 scales every sample
    const std::vector<float> y = Filter(f.st, {1, -2, 4});
    EXPECT_EQ(y, (std::vector<float>{1.5f, -3.0f, 6.0f}));
  }
  {
    // 128 bytes is the state size published for two sections, and the +3 offset hands the kernel a
    // misaligned start. Each section has the six taps b0 b1 b2 a0 a1 a2; {1,0,0,1,0,0} passes
    // input through, so the output must equal x.
    std::vector<Ipp8u> buffer(128 + 16);
    IppsIIRState_32f* st = nullptr;
    const float taps[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    ASSERT_EQ(ippsIIRInit_BiQuad_32f(&st, taps, 2, nullptr, buffer.data() + 3), ippStsNoErr);
    const std::vector<float> x = {0.5f, -1, 3, 7};
    EXPECT_EQ(Filter(st, x), x);
  }
}

// Reference: the same transposed direct form in long double, no float rounding.
std::vector<long double> Reference(const std::vector<double>& b, const std::vector<double>& a,
                                   const std::vector<float>& x) {
  // n is the filter order. d has n+1 slots, and d[n] is never written and stays zero, so d[j + 1]
  // at j = n - 1 reads zero. For b = {1, 0} and a = {1, -0.5}, input 1 gives y = 1 and d[0] = 0.5,
  // and the next input 0 gives y = 0.5.
  const int n = int(b.size()) - 1;
  std::vector<long double> d(n + 1, 0.0L), y;
  for (float xi : x) {
    const long double yi = b[0] * xi / a[0] + d[0];
    for (int j = 0; j < n; ++j) d[j] = d[j + 1] + (b[j + 1] * xi - a[j + 1] * yi) / a[0];
    y.push_back(yi);
  }
  return y;
}

TEST(Iir, RandomStableFiltersMatchALongDoubleRecursion) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int order = 1; order <= 6; ++order) {
    SCOPED_TRACE(order);
    // Poles inside the unit circle: a real pole or conjugate pairs of radius <= 0.8.
    std::vector<double> a = {1.0};
    // a starts as the polynomial 1 and is multiplied by one factor per pole or pole pair. A
    // quadratic factor 1 - 2r cos(th) z^-1 + r^2 z^-2 puts a conjugate pair at radius r in [0.3,
    // 0.8]. A linear factor has its pole at most 0.8 from the origin.
    int left = order;
    while (left > 0) {
      std::vector<double> factor;
      if (left >= 2) {
        const double r = 0.3 + 0.5 * std::fabs(u(rng)), th = 3.0 * std::fabs(u(rng));
        factor = {1.0, -2 * r * std::cos(th), r * r};
        left -= 2;
      } else {
        factor = {1.0, -0.8 * u(rng)};
        left -= 1;
      }
      // Polynomial product by convolution: an m-term by k-term product has m + k - 1 terms.
      std::vector<double> next(a.size() + factor.size() - 1, 0.0);
      for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < factor.size(); ++j) next[i + j] += a[i] * factor[j];
      a = next;
    }
    // The coefficients are rounded to float here and for b below, so the float taps handed to the
    // kernel and the doubles used by Reference hold the same values. Only float arithmetic then
    // separates the two outputs.
    for (double& c : a) c = static_cast<float>(c * 2.0);  // a0 = 2 exercises the normalisation
    std::vector<double> b(order + 1);
    for (double& c : b) c = static_cast<float>(u(rng));
    std::vector<float> taps;
    for (double c : b) taps.push_back(static_cast<float>(c));
    for (double c : a) taps.push_back(static_cast<float>(c));
    std::vector<float> x(200);
    for (float& v : x) v = static_cast<float>(u(rng));
    DirectState f(taps, order);
    const std::vector<float> y = Filter(f.st, x);
    const std::vector<long double> ref = Reference(b, a, x);
    // Absolute tolerance over 200 samples, so errors in the delay line must stay bounded rather
    // than grow with time.
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], ref[i], 2e-5) << i;
  }
}

TEST(Iir, SplitCallsGiveOneCallsOutput) {
  const std::vector<float> taps = {0.2f, 0.3f, -0.1f, 0.05f, 1.0f, -0.6f, 0.3f, -0.05f};
  std::vector<float> x(18);
  for (int i = 0; i < 18; ++i) x[i] = std::sin(0.7f * i) + (i % 3 == 0 ? 1.0f : 0.0f);
  // Two states with identical taps. whole filters out of place in one call, and split filters in
  // place in pieces of 1, 2, 3, 5 and 7 samples (18 in all). Matching results show that the delay
  // line carries across calls and that both entry points agree.
  DirectState whole(taps, 3), split(taps, 3);
  std::vector<float> out(18, 0.0f);
  ASSERT_EQ(ippsIIR_32f(x.data(), out.data(), 18, whole.st), ippStsNoErr);
  std::vector<float> parts;
  int at = 0;
  for (int size : {1, 2, 3, 5, 7}) {
    std::vector<float> piece(x.begin() + at, x.begin() + at + size);
    for (float v : Filter(split.st, piece)) parts.push_back(v);
    at += size;
  }
  ASSERT_EQ(parts.size(), out.size());
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(parts[i], out[i], 1e-6) << i;
}

TEST(Iir, InitErrorsAndFree) {
  IppsIIRState_32f* st = nullptr;
  // Taps b = {1, 0} and a = {0, 0.5} with order 1 give a zero a0. The same taps with order -1 fail
  // on the order instead.
  const float zeroA0[] = {1, 0, 0, 0.5f};
  EXPECT_EQ(ippsIIRInitAlloc_32f(&st, zeroA0, 1, nullptr), ippStsDivByZeroErr);
  EXPECT_EQ(st, nullptr);  // nothing left to free (ASan would see a leak otherwise)
  EXPECT_EQ(ippsIIRInitAlloc_32f(&st, zeroA0, -1, nullptr), ippStsIIROrderErr);

  int size = 0;
  ASSERT_EQ(ippsIIRGetStateSize_BiQuad_32f(1, &size), ippStsNoErr);
  // The exact sizes are checked because callers allocate buffers from them; the loop below relies
  // on them being enough at any alignment.
  EXPECT_EQ(size, 112);
  ASSERT_EQ(ippsIIRGetStateSize_BiQuad_32f(2, &size), ippStsNoErr);
  EXPECT_EQ(size, 128);
  EXPECT_EQ(ippsIIRGetStateSize_BiQuad_32f(0, &size), ippStsIIROrderErr);
  EXPECT_EQ(ippsIIRGetStateSize_BiQuad_32f(1, nullptr), ippStsNullPtrErr);

  // Every misalignment of the caller's buffer fits the published size; the
  // buffer ends exactly at the allocation's end, so ASan sees any overrun.
  for (int offset = 0; offset < 16; ++offset) {
    for (int n : {1, 2, 3, 7}) {
      ASSERT_EQ(ippsIIRGetStateSize_BiQuad_32f(n, &size), ippStsNoErr);
      // Allocating exactly size + offset bytes and starting the state at raw + offset puts the
      // buffer's end at the allocation's end for every offset from 0 to 15.
      auto raw = std::make_unique<Ipp8u[]>(size + offset);
      std::vector<float> taps;
      for (int k = 0; k < n; ++k) taps.insert(taps.end(), {1, 0.5f, 0.25f, 1, -0.2f, 0.1f});
      // Two delay values per section, all set to 0.5.
      std::vector<float> dly(2 * n, 0.5f);
      ASSERT_EQ(ippsIIRInit_BiQuad_32f(&st, taps.data(), n, dly.data(), raw.get() + offset), ippStsNoErr);
      std::vector<float> x = {1, 2, 3};
      EXPECT_EQ(ippsIIR_32f_I(x.data(), 3, st), ippStsNoErr);
      EXPECT_EQ(ippsIIRFree_32f(st), ippStsNoErr);  // not owned: nothing released
    }
  }

  // 112 bytes is one section's published size. The first call expects a zero b0 to be rejected;
  // after resizing to two sections' size, the second expects a zero a0 in the second section to be
  // rejected. With order 0 the third call fails on the order.
  std::vector<Ipp8u> buffer(112);
  const float zeroB0[] = {0, 1, 0, 1, 0, 0};
  const float zeroSecondA0[] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(ippsIIRInit_BiQuad_32f(&st, zeroB0, 1, nullptr, buffer.data()), ippStsDivByZeroErr);
  buffer.resize(128);
  EXPECT_EQ(ippsIIRInit_BiQuad_32f(&st, zeroSecondA0, 2, nullptr, buffer.data()), ippStsDivByZeroErr);
  EXPECT_EQ(ippsIIRInit_BiQuad_32f(&st, zeroB0, 0, nullptr, buffer.data()), ippStsIIROrderErr);

  // A block whose first word is not a state tag: both free and filtering must reject it with
  // ippStsContextMatchErr, and free of null reports a null pointer instead.
  std::uint32_t notAState[16] = {0x12345678u};
  auto* bogus = reinterpret_cast<IppsIIRState_32f*>(notAState);
  float x = 1;
  EXPECT_EQ(ippsIIRFree_32f(bogus), ippStsContextMatchErr);
  EXPECT_EQ(ippsIIR_32f_I(&x, 1, bogus), ippStsContextMatchErr);
  EXPECT_EQ(ippsIIRFree_32f(nullptr), ippStsNullPtrErr);
}

TEST(Iir, InitialDelayLine) {
  IppsIIRState_32f* st = nullptr;
  // y = x + d with d starting at 5 from dly. The first output is 1 + 5 = 6; b1 and a1 are zero, so
  // d becomes zero and the second output is 1.
  const float taps[] = {1, 0, 1, 0};
  const float dly[] = {5};
  ASSERT_EQ(ippsIIRInitAlloc_32f(&st, taps, 1, dly), ippStsNoErr);
  float x[2] = {1, 1};
  ASSERT_EQ(ippsIIR_32f_I(x, 2, st), ippStsNoErr);
  EXPECT_EQ(x[0], 6);
  EXPECT_EQ(x[1], 1);
  EXPECT_EQ(ippsIIRFree_32f(st), ippStsNoErr);
}

}  // namespace

// Each row names a kernel, calls it with arguments taken from the probe and lists the statuses
// that follow.
std::vector<check_order::CheckRow> IirCheckRows() {
  // The state's tag check is the filters' own: the probe's bytes are no state.
  return {
      {"ippsIIR_32f", [](Probe& p) { return ippsIIR_32f(p.F32(0), p.F32(1), p.Len(4), p.Ptr<IppsIIRState_32f>(2)); },
       ippStsContextMatchErr},
      {"ippsIIR_32f_I", [](Probe& p) { return ippsIIR_32f_I(p.F32(0), p.Len(4), p.Ptr<IppsIIRState_32f>(1)); },
       ippStsContextMatchErr},
      {"ippsIIRFree_32f", [](Probe& p) { return ippsIIRFree_32f(p.Ptr<IppsIIRState_32f>(0)); }, ippStsContextMatchErr,
       ippStsNoErr},
      {"ippsIIRInitAlloc_32f",
       [](Probe& p) {
         IppsIIRState_32f** out = p.Ptr<IppsIIRState_32f*>(0);
         const IppStatus st = ippsIIRInitAlloc_32f(out, p.F32(1), p.Own(1, -1), nullptr);
         // A successful InitAlloc allocates a state, so the row frees it to keep the run from
         // leaking.
         if (st == ippStsNoErr) ippsIIRFree_32f(*out);
         return st;
       },
       ippStsIIROrderErr, ippStsNoErr},
      {"ippsIIRInit_BiQuad_32f",
       [](Probe& p) {
         return ippsIIRInit_BiQuad_32f(p.Ptr<IppsIIRState_32f*>(0), p.F32(1), p.Own(1, 0), nullptr, p.Ptr<Ipp8u>(2));
       },
       ippStsIIROrderErr, ippStsNoErr},
      {"ippsIIRGetStateSize_BiQuad_32f",
       [](Probe& p) { return ippsIIRGetStateSize_BiQuad_32f(p.Own(1, 0), p.Ptr<int>(0)); }, ippStsIIROrderErr,
       ippStsNoErr},
  };
}

}  // namespace tavrel::kernels
