#pragma once
// Row loops of the 8-bit and 16-bit scaled arithmetic. The exact value of
// every such operation fits in 32 bits, so the scale factor is turned once
// per call into a shift and a bias and the loops stay branch-free (the
// compiler vectorises them). A vector variant is picked at run time.
//
//   scaled_rows::ConstRow(scaled_rows::Op::Mul, x, Ipp16s{3}, d, n, sf);  // d[i] = x[i]*3, scaled
//   scaled_rows::BinaryRow(scaled_rows::Op::Add, x, y, n, sf);            // y[i] = y[i]+x[i], scaled
//
// Results are those of SfsRound (math/sfs.h) for every scale factor.
#include "math/processor.h"
#include "math/types.h"

namespace tavrel::kernels::scaled_rows {

enum class Op { Add, Sub, Mul };
// The variants, picked at run time (math/processor.h); the forms that name
// a level run the variant kScaledRowsVariants.Runnable gives.
inline constexpr KernelVariants kScaledRowsVariants{"scaled rows", {KernelLevel::Avx2}};

// d[i] = x[i] op v, scaled and saturated; x may be d (in place).
void ConstRow(Op op, const Ipp8u* x, Ipp8u v, Ipp8u* d, int n, int sf);
void ConstRow(Op op, const Ipp16s* x, Ipp16s v, Ipp16s* d, int n, int sf);
void ConstRow(Op op, const Ipp8u* x, Ipp8u v, Ipp8u* d, int n, int sf, KernelLevel variant);
void ConstRow(Op op, const Ipp16s* x, Ipp16s v, Ipp16s* d, int n, int sf, KernelLevel variant);
// y[i] = y[i] op x[i], scaled and saturated.
void BinaryRow(Op op, const Ipp8u* x, Ipp8u* y, int n, int sf);
void BinaryRow(Op op, const Ipp16s* x, Ipp16s* y, int n, int sf);
void BinaryRow(Op op, const Ipp8u* x, Ipp8u* y, int n, int sf, KernelLevel variant);
void BinaryRow(Op op, const Ipp16s* x, Ipp16s* y, int n, int sf, KernelLevel variant);

}  // namespace tavrel::kernels::scaled_rows
