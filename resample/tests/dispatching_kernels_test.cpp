// The variant test of every kernel that picks a variant at run time: each
// variant the processor runs against the plain one, kernel by kernel as
// DispatchingKernels lists them. It lives here because resample is the
// lowest library that sees them all, math's and its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "math/elementwise.h"
#include "math/fft.h"
#include "math/fft_engine.h"
#include "math/fir.h"
#include "math/processor.h"
#include "math/samples16.h"
#include "math/scaled_rows.h"
#include "math/tests/kernel_levels.h"
#include "math/tests/oracle.h"
#include "resample/tests/reference.h"

namespace tavrel {
namespace {

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The fast FIR sums: the fused variants round otherwise than the plain one,
// so each sum lies within twice the bound of the plain one (both lie within
// it of the exact sum); the levels they decide are the plain one's, also
// for sums that are no number or far outside the range.
void CheckFIRNear(KernelLevel level) {
  using namespace kernels;
  for (int taps : {5, 41, 130}) {
    SCOPED_TRACE(std::to_string(taps) + " taps");
    const int n = 300;
    const std::vector<double> h = oracle::RandomVector(taps, 70 + taps);
    std::vector<double> w = oracle::RandomVector(taps - 1 + n, 80 + taps, -32768.0, 32767.0);
    for (double& x : w) x = std::nearbyint(x);
    w[taps] = -32768.0;
    w[taps + 1] = 32767.0;
    FIRState* state = nullptr;
    ASSERT_EQ(ippsFIRInitAlloc_64f(&state, h.data(), taps, nullptr), ippStsNoErr);
    std::vector<double> plain(n), other(n, std::nan(""));
    ASSERT_EQ(FIRWindowSumsNear(state, w.data(), plain.data(), n, KernelLevel::Plain), KernelLevel::Plain);
    // Its answer is the variant that ran, where no output tells the fused
    // variants apart.
    ASSERT_EQ(FIRWindowSumsNear(state, w.data(), other.data(), n, level), level);
    const double bound = FIRNearBound(state, 32768.0);
    ippsFIRFree_64f(state);
    for (int k = 0; k < n; ++k) ASSERT_LE(std::fabs(other[k] - plain[k]), 2 * bound) << "sum " << k;

    std::vector<double> y = plain;
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 0.5, -0.5, 2.5, 32767.5, -32767.5})
      y.push_back(v);
    for (const FIRLevelRange& range : {FIRLevelRange{0.0, -32767.0, 32767.0}, FIRLevelRange{127.0, 0.0, 255.0}}) {
      std::vector<Ipp32s> plainLevels(y.size()), levels(y.size(), 0);
      FIRNearLevels(y.data(), y.size(), bound, range, plainLevels.data(), KernelLevel::Plain);
      ASSERT_EQ(FIRNearLevels(y.data(), y.size(), bound, range, levels.data(), level), level);
      ASSERT_EQ(levels, plainLevels) << "offset " << range.offset;
    }
  }
}

// 16-bit samples in and levels out, mono and interleaved, on counts around
// the vector passes: the same doubles, bytes and undecided flag.
void CheckSamples16(KernelLevel level) {
  using namespace kernels;
  std::mt19937 rng(1616);
  std::uniform_int_distribution<int> byte(0, 255), anyLevel(-40000, 40000);
  for (std::uint32_t channels : {1u, 2u, 3u})
    for (std::uint32_t frames : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 33u, 100u})
      for (std::uint32_t channel = 0; channel < channels; ++channel) {
        SCOPED_TRACE(std::to_string(frames) + " frames, channel " + std::to_string(channel) + " of " +
                     std::to_string(channels));
        const std::uint32_t step = 2 * channels;
        std::vector<Ipp8u> bytes(std::size_t(frames) * step + 8);
        for (Ipp8u& b : bytes) b = Ipp8u(byte(rng));
        std::vector<double> plainW(frames + 1, -1.0), w(frames + 1, -1.0);
        ReadSamples16(bytes.data() + 2 * channel, frames, step, plainW.data(), KernelLevel::Plain);
        ReadSamples16(bytes.data() + 2 * channel, frames, step, w.data(), level);
        ASSERT_TRUE(SameBytes(w, plainW));

        std::vector<Ipp32s> levels(frames);
        for (Ipp32s& l : levels) l = anyLevel(rng);
        if (frames > 0) levels[frames / 2] = kFIRLevelUndecided;
        std::vector<Ipp8u> plainOut = bytes, out = bytes;
        const bool plainOpen =
            WriteLevels16(plainOut.data() + 2 * channel, frames, step, levels.data(), KernelLevel::Plain);
        const bool open = WriteLevels16(out.data() + 2 * channel, frames, step, levels.data(), level);
        ASSERT_EQ(open, plainOpen);
        ASSERT_TRUE(SameBytes(out, plainOut));
      }
}

// The scaled rows of both types, every operation, scale factors that
// shift down, up and not at all, from an odd start for the vector loops'
// heads and tails.
template <class T>
void CheckScaledRowsOf(KernelLevel level) {
  using namespace kernels::scaled_rows;
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> any(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  const int n = 77;
  std::vector<T> x(n + 1), y(n + 1);
  for (T& v : x) v = T(any(rng));
  for (T& v : y) v = T(any(rng));
  for (Op op : {Op::Add, Op::Sub, Op::Mul})
    for (int sf : {-3, 0, 1, 5, 31}) {
      SCOPED_TRACE("op " + std::to_string(int(op)) + " sf " + std::to_string(sf));
      std::vector<T> plain(n + 1), other(n + 1);
      ConstRow(op, x.data() + 1, x[0], plain.data() + 1, n, sf, KernelLevel::Plain);
      ConstRow(op, x.data() + 1, x[0], other.data() + 1, n, sf, level);
      ASSERT_EQ(other, plain) << "constant";
      plain = y;
      other = y;
      BinaryRow(op, x.data() + 1, plain.data() + 1, n, sf, KernelLevel::Plain);
      BinaryRow(op, x.data() + 1, other.data() + 1, n, sf, level);
      ASSERT_EQ(other, plain) << "element";
    }
}
void CheckScaledRows(KernelLevel level) {
  CheckScaledRowsOf<Ipp8u>(level);
  CheckScaledRowsOf<Ipp16s>(level);
}

// The three fills from every element-aligned offset, counts around the
// vectors: the same bytes, those around the run included.
void CheckFills(KernelLevel level) {
  for (int offset = 0; offset < 4; ++offset)
    for (int count : {0, 1, 3, 4, 5, 8, 15, 16, 17, 33, 100, 300}) {
      SCOPED_TRACE("count " + std::to_string(count) + " offset " + std::to_string(offset));
      const std::size_t bytes = std::size_t(count) * 16 + 64;
      std::vector<Ipp8u> plain(bytes, 0xEE), other(bytes, 0xEE);
      auto at = [offset](std::vector<Ipp8u>& b, int element) { return b.data() + offset * element; };
      Fill32Kernel(reinterpret_cast<Ipp32u*>(at(plain, 4)), count, 0xA1B2C3D4u, KernelLevel::Plain);
      Fill32Kernel(reinterpret_cast<Ipp32u*>(at(other, 4)), count, 0xA1B2C3D4u, level);
      ASSERT_TRUE(SameBytes(other, plain)) << "32-bit";
      Fill64Kernel(reinterpret_cast<Ipp64f*>(at(plain, 8)), count, -1.25, KernelLevel::Plain);
      Fill64Kernel(reinterpret_cast<Ipp64f*>(at(other, 8)), count, -1.25, level);
      ASSERT_TRUE(SameBytes(other, plain)) << "64-bit";
      Fill128Kernel(reinterpret_cast<Ipp64fc*>(at(plain, 8)), count, {3.5, -0.0}, KernelLevel::Plain);
      Fill128Kernel(reinterpret_cast<Ipp64fc*>(at(other, 8)), count, {3.5, -0.0}, level);
      ASSERT_TRUE(SameBytes(other, plain)) << "128-bit";
    }
}

std::vector<Ipp64fc> RandomComplex(std::size_t n, unsigned seed) {
  const std::vector<double> flat = oracle::RandomVector(2 * n, seed);
  std::vector<Ipp64fc> out(n);
  std::memcpy(out.data(), flat.data(), flat.size() * sizeof(double));
  return out;
}

// One FFT plan of an order, freed with it.
struct Plan {
  kernels::FFTSpec* spec = nullptr;
  bool real;
  Plan(int order, bool real_) : real(real_) {
    EXPECT_EQ(real ? kernels::ippsFFTInitAlloc_R_64f(&spec, order, 8, ippAlgHintNone)
                   : kernels::ippsFFTInitAlloc_C_64fc(&spec, order, 8, ippAlgHintNone),
              ippStsNoErr);
  }
  ~Plan() {
    if (spec != nullptr) real ? kernels::ippsFFTFree_R_64f(spec) : kernels::ippsFFTFree_C_64fc(spec);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

// Runs pass(variant, inverse, data) on copies of x with the plain variant
// and the one of `level`: the same bits, both directions.
template <class T, class Pass>
void ExpectPassAsPlain(KernelLevel level, const std::vector<T>& x, Pass pass) {
  for (bool inverse : {false, true}) {
    std::vector<T> plain = x, other = x;
    pass(KernelLevel::Plain, inverse, plain.data());
    pass(level, inverse, other.data());
    ASSERT_TRUE(SameBytes(other, plain)) << (inverse ? "inverse" : "forward");
  }
}

// The passes of the radix-4, blocked and split plans and of the real
// transforms.
void CheckFFTPasses(KernelLevel level) {
  using namespace kernels;
  {
    SCOPED_TRACE("radix-4, order 6");
    Plan plan(6, false);
    ExpectPassAsPlain(level, RandomComplex(64, 61), [&](KernelLevel v, bool inverse, Ipp64fc* data) {
      FFTRadix4With(v, inverse, data, 64, plan.spec->twiddles);
    });
  }
  {
    SCOPED_TRACE("combine passes, order 10");
    Plan plan(10, false);
    ExpectPassAsPlain(level, RandomComplex(1024, 62), [&](KernelLevel v, bool inverse, Ipp64fc* data) {
      FFTCombinePassesWith(v, inverse, data, 1024, plan.spec->combineTwiddles);
    });
  }
  {
    SCOPED_TRACE("column pass, order 12");
    Plan plan(12, false);
    std::vector<Ipp64fc> work(4 * 16);
    ExpectPassAsPlain(level, RandomComplex(4096, 63), [&](KernelLevel v, bool inverse, Ipp64fc* data) {
      FFTColumnPassWith(v, inverse, data, 16, 256, plan.spec->columnTwiddles[0], plan.spec->columnRadix4[0],
                        work.data());
    });
  }
  {
    SCOPED_TRACE("real split and merge, order 6");
    Plan plan(6, true);
    const std::size_t M = 32;
    ExpectPassAsPlain(level, oracle::RandomVector(2 * M + 2, 64), [&](KernelLevel v, bool inverse, Ipp64f* data) {
      if (inverse) {
        const std::vector<double> src(data, data + 2 * M + 2);
        RealMergePassWith(v, src.data(), data, M, plan.spec->mergeTwiddles);
      } else {
        RealSplitPassWith(v, data, M, plan.spec->splitTwiddles);
      }
    });
  }
}

// The depth-first plan from a natural-order source and in place, at a
// small order and at orders that take its wide leaves.
void CheckFFTDepthFirst(KernelLevel level) {
  using namespace kernels;
  for (int order : {kFFTDepthFirstMinOrder, 9, 12}) {
    SCOPED_TRACE("order " + std::to_string(order));
    const std::size_t N = std::size_t(1) << order;
    Plan plan(order, false);
    ASSERT_NE(plan.spec->depthFirst, nullptr);
    for (bool natural : {true, false})
      ExpectPassAsPlain(level, RandomComplex(N, 500 + order), [&](KernelLevel v, bool inverse, Ipp64fc* data) {
        const std::vector<Ipp64fc> src(data, data + N);
        FFTDepthFirstWith(v, inverse, natural ? src.data() : nullptr, data, order, plan.spec->depthFirst);
      });
  }
}

// Every method, element type and channel count, down and up: the same
// source and the same operations in the same order, so bit for bit.
template <class T>
void CheckResizeOf(KernelLevel level) {
  using namespace testing_resize;
  for (int C : {1, 3, 4})
    for (int method : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_LANCZOS, IPPI_INTER_SUPER})
      for (double f : {0.23, 0.5, 0.61, 1.0, 1.37, 2.0}) {
        if (method == IPPI_INTER_SUPER && f > 1) continue;
        SCOPED_TRACE(::testing::Message() << "C" << C << " method " << method << " factor " << f);
        const Image<T> src = RandomImage<T>(77, 45, C, 51);
        Canvas<T> plain(160, 100, C), other(160, 100, C);
        const ResizeImage a{src.px.data(),  {src.w, src.h},    src.StepBytes(), {0, 0, src.w, src.h},
                            plain.Region(), plain.StepBytes(), {160, 100},      f,
                            f * 0.9};
        ResizeImage b = a;
        b.dst = other.Region();
        const ResizeOptions po{nullptr, KernelLevel::Plain}, lo{nullptr, level};
        if (method == IPPI_INTER_SUPER) {
          ASSERT_EQ(ResizeSupersample(a, ElementOf<T>(), C, po), ippStsNoErr);
          ASSERT_EQ(ResizeSupersample(b, ElementOf<T>(), C, lo), ippStsNoErr);
        } else {
          ASSERT_EQ(ResizeGeneral(a, 0, 0, ElementOf<T>(), C, method, po), ippStsNoErr);
          ASSERT_EQ(ResizeGeneral(b, 0, 0, ElementOf<T>(), C, method, lo), ippStsNoErr);
        }
        ASSERT_TRUE(SameBytes(other.px, plain.px));
      }
}
void CheckResize(KernelLevel level) {
  CheckResizeOf<Ipp8u>(level);
  CheckResizeOf<Ipp16u>(level);
  CheckResizeOf<float>(level);
}

// The check of each listed kernel: a kernel added to the list without one
// fails below.
const std::map<const KernelVariants*, void (*)(KernelLevel)>& Checks() {
  static const std::map<const KernelVariants*, void (*)(KernelLevel)> checks = {
      {&kernels::kFIRNearVariants, CheckFIRNear},
      {&kernels::kSamples16Variants, CheckSamples16},
      {&kernels::scaled_rows::kScaledRowsVariants, CheckScaledRows},
      {&kFillVariants, CheckFills},
      {&kernels::kFFTPassVariants, CheckFFTPasses},
      {&kernels::kFFTDepthFirstVariants, CheckFFTDepthFirst},
      {&kResizeVariants, CheckResize},
  };
  return checks;
}

struct Variant {
  const KernelVariants* kernel;
  KernelLevel level;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.kernel->Name() << " at " << KernelLevelName(v.level); }

// Every variant beyond the plain one of every dispatching kernel.
std::vector<Variant> EveryVariant() {
  std::vector<Variant> variants;
  for (const KernelVariants* kernel : DispatchingKernels(kResampleDispatchingKernels))
    for (KernelLevel level : kKernelLevels)
      if (level != KernelLevel::Plain && kernel->Has(level)) variants.push_back({kernel, level});
  return variants;
}

std::string TestName(const ::testing::TestParamInfo<Variant>& info) {
  std::string name = std::string(info.param.kernel->Name()) + "_" + KernelLevelName(info.param.level);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class DispatchingKernels : public ::testing::TestWithParam<Variant> {};

TEST_P(DispatchingKernels, EachVariantMatchesThePlainOne) {
  const auto [kernel, level] = GetParam();
  const auto check = Checks().find(kernel);
  ASSERT_NE(check, Checks().end()) << kernel->Name() << " is listed without a check of its variants";
  if (const std::string why = test::WhyNotRun(*kernel, level); !why.empty()) GTEST_SKIP() << why;
  check->second(level);
}

INSTANTIATE_TEST_SUITE_P(, DispatchingKernels, ::testing::ValuesIn(EveryVariant()), TestName);

// And the other way: a kernel with a check is on the list. One left off it
// would never have its variants tested, and nothing else would say so.
TEST(DispatchingKernelList, EveryKernelWithACheckIsListed) {
  const std::vector<const KernelVariants*> listed = tavrel::DispatchingKernels(kResampleDispatchingKernels);
  for (const auto& [kernel, check] : Checks())
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), kernel) != listed.end()) << kernel->Name() << " is not listed";
}

}  // namespace
}  // namespace tavrel
