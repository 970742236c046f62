#include "math/processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "math/elementwise.h"
#include "math/fft_engine.h"
#include "math/fir.h"
#include "math/samples16.h"
#include "math/scaled_rows.h"
#include "math/tests/oracle.h"
#include "platform/dynlib.h"

namespace tavrel {
namespace {

// What dispatch uses for each value of the switch: the processor's
// features, or none.
TEST(PlainKernels, SwitchValues) {
  const ProcessorFeatures all{true, true, true, true}, avxOnly{true, false, false, false}, none{};
  struct Case {
    const char* value;
    ProcessorFeatures supported, dispatched;
  } const cases[] = {
      {"", all, all},       {"0", all, all},    {"", avxOnly, avxOnly}, {"1", all, none},
      {"1", avxOnly, none}, {"yes", all, none}, {"00", all, none},      {" ", all, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    EXPECT_EQ(KernelFeaturesFor(c.supported, c.value), c.dispatched);
  }
}

bool SwitchSet() {
  const std::string value = GetEnvironmentVariable(kPlainKernelsVariable);
  return !value.empty() && value != "0";
}

// The process's answers: under the switch (CTest runs this suite once with
// it set) dispatch uses nothing; else all the processor supports.
TEST(PlainKernels, ProbeFollowsTheSwitch) {
  const ProcessorFeatures& supported = ProcessorSupports();
  if (SwitchSet())
    EXPECT_EQ(KernelFeatures(), ProcessorFeatures{});
  else
    EXPECT_EQ(KernelFeatures(), supported);
  // Read once: the same record every time.
  EXPECT_EQ(&KernelFeatures(), &KernelFeatures());
}

std::string Name(kernels::FIRNearVariant v) {
  using kernels::FIRNearVariant;
  return v == FIRNearVariant::Avx512 ? "AVX-512" : v == FIRNearVariant::Avx2 ? "AVX2" : "plain";
}
std::string Name(kernels::FFTKernelSet s) {
  using kernels::FFTKernelSet;
  return s == FFTKernelSet::kAVX512 ? "AVX-512" : s == FFTKernelSet::kAVX ? "AVX" : "plain";
}
std::string Name(kernels::Samples16Variant v) { return v == kernels::Samples16Variant::Avx2 ? "AVX2" : "SSE2"; }
std::string Name(kernels::scaled_rows::Variant v) {
  return v == kernels::scaled_rows::Variant::Avx2 ? "AVX2" : "plain";
}
std::string FillName(bool avx2) { return avx2 ? "AVX2" : "plain"; }

// What each dispatching place runs: the fastest variant the kernel
// features allow, and so under the switch its plain one (SSE2 for the
// 16-bit samples, whose passes every x86-64 runs).
TEST(PlainKernels, EachDispatchingPlaceRunsWhatTheFeaturesAllow) {
  using namespace kernels;
  const ProcessorFeatures& f = KernelFeatures();
  struct Row {
    const char* place;
    std::string runs, allowed;
  } const rows[] = {
      {"FIR sums", Name(FIRNearDispatchedVariant()),
       f.avx512f         ? "AVX-512"
       : f.avx2 && f.fma ? "AVX2"
                         : "plain"},
      {"FFT", Name(FFTFastestKernelSet()),
       f.avx512f ? "AVX-512"
       : f.avx   ? "AVX"
                 : "plain"},
      {"16-bit samples", Name(Samples16DispatchedVariant()), f.avx2 ? "AVX2" : "SSE2"},
      {"scaled rows", Name(scaled_rows::DispatchedVariant()), f.avx2 ? "AVX2" : "plain"},
      {"fills", FillName(fill_variants::Avx2Dispatched()), f.avx2 ? "AVX2" : "plain"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.runs, row.allowed) << row.place;
  if (SwitchSet()) {
    for (const Row& row : rows) EXPECT_TRUE(row.runs == "plain" || row.runs == "SSE2") << row.place;
  }
}

// What the variant tests ask: whether the processor runs a variant, the
// switch or not.
TEST(PlainKernels, VariantTestsStillRunWhatTheProcessorSupports) {
  using namespace kernels;
  const ProcessorFeatures& p = ProcessorSupports();
  struct Row {
    const char* variant;
    bool available, supported;
  } const rows[] = {
      {"FIR sums AVX2", FIRNearVariantAvailable(FIRNearVariant::Avx2), p.avx2 && p.fma},
      {"FIR sums AVX-512", FIRNearVariantAvailable(FIRNearVariant::Avx512), p.avx512f},
      {"FFT AVX", FFTUsableKernelSet(FFTKernelSet::kAVX) == FFTKernelSet::kAVX, p.avx},
      {"FFT AVX-512", FFTUsableKernelSet(FFTKernelSet::kAVX512) == FFTKernelSet::kAVX512, p.avx512f},
      {"16-bit samples AVX2", Samples16VariantAvailable(Samples16Variant::Avx2), p.avx2},
  };
  for (const Row& row : rows) EXPECT_EQ(row.available, row.supported) << row.variant;
}

// And they really run it, where the variants' results tell them apart: the
// fused multiply-adds of the wide FIR sums round differently from the plain
// products and sums. The dispatched sums are those of the variant the
// kernel features name, bit for bit.
TEST(PlainKernels, DispatchedFIRSumsAreThoseOfTheFeaturesVariant) {
  using namespace kernels;
  const ProcessorFeatures& f = KernelFeatures();
  const FIRNearVariant expected = f.avx512f         ? FIRNearVariant::Avx512
                                  : f.avx2 && f.fma ? FIRNearVariant::Avx2
                                                    : FIRNearVariant::Plain;
  const int L = 41, n = 300;
  const std::vector<double> taps = oracle::RandomVector(L, 7);
  const std::vector<double> w = oracle::RandomVector(L - 1 + n, 8, -32768.0, 32767.0);
  FIRState* state = nullptr;
  ASSERT_EQ(ippsFIRInitAlloc_64f(&state, taps.data(), L, nullptr), ippStsNoErr);
  auto sums = [&](FIRNearVariant v) {
    std::vector<double> y(n);
    FIRWindowSumsNear(state, w.data(), y.data(), n, v);
    return y;
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  EXPECT_TRUE(same(sums(FIRNearVariant::Dispatched), sums(expected))) << Name(expected);
  // The input tells the fused sums from the plain ones, where they can run.
  if (FIRNearVariantAvailable(FIRNearVariant::Avx2)) {
    EXPECT_FALSE(same(sums(FIRNearVariant::Avx2), sums(FIRNearVariant::Plain)));
  }
  ippsFIRFree_64f(state);
}

}  // namespace
}  // namespace tavrel
