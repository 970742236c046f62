#include "math/processor.h"

#include <string>

#include "platform/dynlib.h"

namespace tavrel {

const ProcessorFeatures& ProcessorSupports() {
  static const ProcessorFeatures features = [] {
    __builtin_cpu_init();
    ProcessorFeatures f;
    f.avx = __builtin_cpu_supports("avx");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.fma = __builtin_cpu_supports("fma");
    f.avx512f = __builtin_cpu_supports("avx512f");
    return f;
  }();
  return features;
}

ProcessorFeatures KernelFeaturesFor(const ProcessorFeatures& supported, std::string_view plainKernels) {
  if (plainKernels.empty() || plainKernels == "0") return supported;
  return {};
}

const ProcessorFeatures& KernelFeatures() {
  static const ProcessorFeatures features =
      KernelFeaturesFor(ProcessorSupports(), GetEnvironmentVariable(kPlainKernelsVariable));
  return features;
}

}  // namespace tavrel
