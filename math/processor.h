#pragma once
// What the processor offers the kernels' vector variants, asked once per
// process. Every kernel with variants dispatches on KernelFeatures; a test
// that holds a named variant against the plain one asks ProcessorSupports
// whether that variant can run here at all.
//
//   if (KernelFeatures().avx2) FillAvx2(...); else FillPlain(...);   // dispatch
//   if (!ProcessorSupports().avx2) GTEST_SKIP() << "no AVX2 here";   // a variant test
//
// TAVREL_PLAIN_KERNELS=1 in the environment makes every dispatching kernel
// take its plain path, the one a processor with nothing beyond x86-64's
// baseline (SSE2) takes: to tell whether a fault lies in a vector variant,
// and to run the test suites on the plain kernels. Unset, empty or "0", the
// kernels take the fastest variant the processor runs; any other value
// counts as set. The variable is read once, at the first question, so it
// must be set before the program starts. It changes what dispatch picks,
// never what the processor supports: the variant tests still run every
// variant they can.
#include <string_view>

namespace tavrel {

// The instruction sets beyond SSE2 that some variant needs.
struct ProcessorFeatures {
  bool avx = false;
  bool avx2 = false;
  bool fma = false;
  bool avx512f = false;
  friend bool operator==(const ProcessorFeatures&, const ProcessorFeatures&) = default;
};

// What this processor (and the system, which must save the wide registers)
// runs.
const ProcessorFeatures& ProcessorSupports();
// What the dispatching kernels use: ProcessorSupports, or nothing when
// TAVREL_PLAIN_KERNELS is set.
const ProcessorFeatures& KernelFeatures();

// The name of the switch, and what dispatch uses on a processor that
// supports `supported` when the switch's value is `plainKernels` ("" when
// unset).
inline constexpr const char* kPlainKernelsVariable = "TAVREL_PLAIN_KERNELS";
ProcessorFeatures KernelFeaturesFor(const ProcessorFeatures& supported, std::string_view plainKernels);

}  // namespace tavrel
