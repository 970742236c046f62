/*
 * Names the kernel levels, reduces the processor's reported features to one level, and settles the
 * dispatch level by weighing the TAVREL_KERNELS value against that level. ProcessorLevel probes
 * the processor once and DispatchLevel reads the variable once. Each caches its answer in a
 * function-local static, so every later call sees the same level and any message reaches standard
 * error a single time.
 */
#include "math/processor.h"

#include <cstdio>
#include <string>

#include "platform/dynlib.h"

namespace tavrel {

const char* KernelLevelName(KernelLevel level) {
  switch (level) {
    case KernelLevel::Plain: return "plain";
    case KernelLevel::Sse2: return "sse2";
    case KernelLevel::Avx: return "avx";
    case KernelLevel::Avx2: return "avx2";
    case KernelLevel::Avx512: return "avx512";
  }
  return "?";
}

KernelLevel ProcessorLevelOf(const ProcessorFeatures& f) {
  // Each level needs every level below it. A processor that reports avx512f but not avx therefore
  // stops at sse2, which is the floor.
  if (!f.avx) return KernelLevel::Sse2;
  if (!f.avx2 || !f.fma) return KernelLevel::Avx;
  if (!f.avx512f) return KernelLevel::Avx2;
  return KernelLevel::Avx512;
}

KernelLevel ProcessorLevel() {
  static const KernelLevel level = [] {
    __builtin_cpu_init();
    ProcessorFeatures f;
    f.avx = __builtin_cpu_supports("avx");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.fma = __builtin_cpu_supports("fma");
    f.avx512f = __builtin_cpu_supports("avx512f");
    return ProcessorLevelOf(f);
  }();
  return level;
}

KernelLevelChoice ChooseKernelLevel(KernelLevel processor, std::string_view value) {
  if (value.empty()) return {processor, ""};
  const std::string said = "Tavrel: " + std::string(kKernelsVariable) + "=" + std::string(value) + ": ";
  for (KernelLevel level : kKernelLevels) {
    if (value != KernelLevelName(level)) continue;
    // A named level at or below the processor's is taken as it is. For example, plain on an avx2
    // processor gives plain with no message.
    if (level <= processor) return {level, ""};
    return {processor, said + "this processor runs " + KernelLevelName(processor) + " at most; the kernels take " +
                           KernelLevelName(processor)};
  }
  return {processor, said + "not a level (plain, sse2, avx, avx2, avx512); the kernels take the processor's own, " +
                         KernelLevelName(processor)};
}

KernelLevel DispatchLevel() {
  static const KernelLevel level = [] {
    const KernelLevelChoice choice = ChooseKernelLevel(ProcessorLevel(), GetEnvironmentVariable(kKernelsVariable));
    if (!choice.message.empty()) std::fprintf(stderr, "%s\n", choice.message.c_str());
    return choice.level;
  }();
  return level;
}

}  // namespace tavrel
