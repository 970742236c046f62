#pragma once
// The variants a test can run of a dispatching kernel (math/processor.h).
#include <ostream>
#include <string>
#include <vector>

#include "math/processor.h"

namespace tavrel {
// Levels by name in the tests' messages.
inline void PrintTo(KernelLevel level, std::ostream* os) { *os << KernelLevelName(level); }
}  // namespace tavrel

namespace tavrel::test {

// Every variant of the kernel this processor runs, plain first.
inline std::vector<KernelLevel> RunningVariants(const KernelVariants& kernel) {
  std::vector<KernelLevel> levels;
  for (KernelLevel level : kKernelLevels)
    if (kernel.Runs(level)) levels.push_back(level);
  return levels;
}

// Why the variant of `level` cannot run here, or "" when it can.
inline std::string WhyNotRun(const KernelVariants& kernel, KernelLevel level) {
  if (!kernel.Has(level)) return std::string(kernel.Name()) + " has no " + KernelLevelName(level) + " variant";
  if (!kernel.Runs(level))
    return std::string("this processor runs ") + KernelLevelName(ProcessorLevel()) + " at most: the " +
           KernelLevelName(level) + " variant of " + kernel.Name() + " cannot run here";
  return "";
}

}  // namespace tavrel::test
