/*
 * Checks the scaled integer row kernels against a 64-bit exact result rounded by SfsRound, for
 * Ipp8u and Ipp16s elements. Each test loops over Variants(), so every kernel level this processor
 * runs is checked beside the dispatched call, together with ScaleFactors(), the three ops and the
 * Values() set. Const and Binary route each call to the level-taking overload or the plain one, so
 * all cases share one code path. Constant rows are checked out of place and in place behind guard
 * cells, element rows over every ordered pair of values, and zero or negative lengths must write
 * nothing.
 */
#include "math/scaled_rows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "math/sfs.h"
#include "math/tests/kernel_levels.h"

namespace tavrel::kernels::scaled_rows {
namespace {

// Every scale factor the row loops treat differently, and the far ends.
std::vector<int> ScaleFactors() {
  // Five far-end factors, then each scale from -40 to 40, 86 factors in all.
  std::vector<int> sfs = {INT_MIN, INT_MIN + 1, -1000, INT_MAX, 1000};
  for (int sf = -40; sf <= 40; ++sf) sfs.push_back(sf);
  return sfs;
}

// Each variant this processor runs, and (none) the dispatched one.
using Variant = std::optional<KernelLevel>;
std::vector<Variant> Variants() {
  // The empty optional comes first; Name prints it as "dispatched".
  std::vector<Variant> v = {Variant()};
  for (KernelLevel level : test::RunningVariants(kScaledRowsVariants)) v.push_back(level);
  return v;
}

const char* Name(Variant v) { return v ? KernelLevelName(*v) : "dispatched"; }

template <class T>
void Const(Op op, const T* x, T v, T* d, int n, int sf, Variant variant) {
  // An engaged optional passes its level to the level-taking overload, and an empty one calls the
  // overload without a level.
  variant ? ConstRow(op, x, v, d, n, sf, *variant) : ConstRow(op, x, v, d, n, sf);
}
template <class T>
void Binary(Op op, const T* x, T* y, int n, int sf, Variant variant) {
  variant ? BinaryRow(op, x, y, n, sf, *variant) : BinaryRow(op, x, y, n, sf);
}

std::int64_t Exact(Op op, std::int64_t a, std::int64_t b) {
  // Anything that is not Add or Sub is taken as Mul. 64 bits hold every 16-bit product exactly,
  // since 32768 * 32768 is 2^30.
  return op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b;
}

// Boundary values of the type, its small values and a spread of the rest.
template <class T>
std::vector<T> Values() {
  // The limits are held as int so the fixed list, which reaches below 0 and past 255, can be
  // range-checked before narrowing. For Ipp8u 15 listed entries survive, duplicates kept; for
  // Ipp16s all 27 do.
  constexpr int lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  std::vector<T> v;
  for (int x : {lo, lo + 1, lo + 2, -257, -256, -255, -129, -128, -127,  -3,    -2,     -1,     0, 1,
                2,  3,      127,    128,  129,  254,  255,  256,  16383, 16384, hi - 2, hi - 1, hi})
    if (x >= lo && x <= hi) v.push_back(static_cast<T>(x));
  // The fixed seed gives the same 100 spread values on each run, so a failure repeats.
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> any(lo, hi);
  for (int i = 0; i < 100; ++i) v.push_back(static_cast<T>(any(rng)));
  return v;
}

// Each variant of the constant rows, in place and not, from an odd start so
// the vector loops meet a head, a body and a tail, against SfsRound.
template <class T>
void CheckConstRows() {
  const std::vector<T> values = Values<T>();
  const int n = static_cast<int>(values.size());
  for (Variant variant : Variants())
    for (Op op : {Op::Add, Op::Sub, Op::Mul})
      for (int sf : ScaleFactors())
        for (std::size_t k = 0; k < values.size(); k += 7) {
          const T v = values[k];
          SCOPED_TRACE(std::string(Name(variant)) + " op " + std::to_string(int(op)) + " sf " + std::to_string(sf) +
                       " v " + std::to_string(v));
          // out has a 0x55 guard cell on each side, so a write before or after the row shows. src
          // and inPlace carry one spare leading cell, so the row starts one element in.
          std::vector<T> src(n + 1, T{0}), out(n + 2, T{0x55}), inPlace(n + 1, T{0});
          std::copy(values.begin(), values.end(), src.begin() + 1);
          std::copy(values.begin(), values.end(), inPlace.begin() + 1);
          Const(op, src.data() + 1, v, out.data() + 1, n, sf, variant);
          Const(op, inPlace.data() + 1, v, inPlace.data() + 1, n, sf, variant);
          for (int i = 0; i < n; ++i) {
            // The row element is the left operand, so Sub expects values[i] - v.
            const T want = SfsRound<T>(Exact(op, values[i], v), sf);
            ASSERT_EQ(out[i + 1], want) << values[i];
            ASSERT_EQ(inPlace[i + 1], want) << values[i];
          }
          ASSERT_EQ(out[0], T{0x55});
          ASSERT_EQ(out[n + 1], T{0x55});
        }
}

// Every pair of values through the element rows.
template <class T>
void CheckBinaryRows() {
  const std::vector<T> values = Values<T>();
  std::vector<T> xs, ys;
  // ys takes the outer loop and xs the inner one, so position i pairs values[i / size] with
  // values[i % size]: 13225 pairs for Ipp8u, 16129 for Ipp16s.
  for (T y : values)
    for (T x : values) {
      ys.push_back(y);
      xs.push_back(x);
    }
  const int n = static_cast<int>(xs.size());
  for (Variant variant : Variants())
    for (Op op : {Op::Add, Op::Sub, Op::Mul})
      for (int sf : ScaleFactors()) {
        SCOPED_TRACE(std::string(Name(variant)) + " op " + std::to_string(int(op)) + " sf " + std::to_string(sf));
        // y is refilled from ys for each case because the kernel overwrites it.
        std::vector<T> y = ys;
        Binary(op, xs.data(), y.data(), n, sf, variant);
        // The destination is the left operand, so Sub expects ys[i] - xs[i].
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(y[i], SfsRound<T>(Exact(op, ys[i], xs[i]), sf)) << ys[i] << " op " << xs[i];
      }
}

TEST(ScaledRows, ConstantRowsOfEachVariantMatchTheScaledRule8u) { CheckConstRows<Ipp8u>(); }
TEST(ScaledRows, ConstantRowsOfEachVariantMatchTheScaledRule16s) { CheckConstRows<Ipp16s>(); }
TEST(ScaledRows, ElementRowsOfEachVariantMatchTheScaledRule8u) { CheckBinaryRows<Ipp8u>(); }
TEST(ScaledRows, ElementRowsOfEachVariantMatchTheScaledRule16s) { CheckBinaryRows<Ipp16s>(); }

TEST(ScaledRows, EmptyRowsWriteNothing) {
  Ipp16s d = 7;
  for (Variant variant : Variants()) {
    // d is both source and destination. A length of 0 here and -1 below must leave it at 7 for
    // every variant, even at scale 40.
    Const(Op::Add, &d, Ipp16s{1}, &d, 0, 0, variant);
    Binary(Op::Mul, &d, &d, -1, 40, variant);
  }
  EXPECT_EQ(d, 7);
}

}  // namespace
}  // namespace tavrel::kernels::scaled_rows
