// The list of math/'s kernels that pick a variant at run time.
#include "math/elementwise.h"
#include "math/fft_engine.h"
#include "math/fir.h"
#include "math/processor.h"
#include "math/samples16.h"
#include "math/scaled_rows.h"

namespace tavrel {

std::vector<const KernelVariants*> DispatchingKernels(std::span<const KernelVariants* const> above) {
  std::vector<const KernelVariants*> list = {
      &kernels::kFIRNearVariants,
      &kernels::kSamples16Variants,
      &kernels::scaled_rows::kScaledRowsVariants,
      &kFillVariants,
      &kernels::kFFTPassVariants,
      &kernels::kFFTDepthFirstVariants,
  };
  list.insert(list.end(), above.begin(), above.end());
  return list;
}

}  // namespace tavrel
