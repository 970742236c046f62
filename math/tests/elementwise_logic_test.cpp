/*
 * Checks the 32-bit shift routines and the unsigned constant logic operations against hand-traced
 * tables. The shift table gives, for each count, the expected left and right results on kData. The
 * in-place routines are wrapped to copy the source into the destination first, so one table serves
 * both forms. A negative count must return ippStsShiftErr and leave the destination unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "math/elementwise.h"

namespace tavrel::kernels {
namespace {

// Mixes odd, negative and high-bit words with INT_MIN, so both the bits shifted out and the sign
// fill show in the results.
const std::vector<Ipp32s> kData = {1, -1, 0x40000001, INT_MIN, -6};

TEST(Shifts, EveryRoutineAtTheInterestingCounts) {
  using Shift = std::function<IppStatus(int count, const Ipp32s* src, Ipp32s* dst)>;
  struct Routine {
    const char* name;
    Shift call;
    bool left;
    bool inPlace = false;
  };
  const Routine routines[] = {
      {"LShiftC_32s", [](int v, const Ipp32s* s, Ipp32s* d) { return ippsLShiftC_32s(s, v, d, 5); }, true},
      {"RShiftC_32s", [](int v, const Ipp32s* s, Ipp32s* d) { return ippsRShiftC_32s(s, v, d, 5); }, false},
      {"LShiftC_32s_I",
       [](int v, const Ipp32s* s, Ipp32s* d) {
         std::copy(s, s + 5, d);
         return ippsLShiftC_32s_I(v, d, 5);
       },
       true, true},
      {"RShiftC_32s_I",
       [](int v, const Ipp32s* s, Ipp32s* d) {
         std::copy(s, s + 5, d);
         return ippsRShiftC_32s_I(v, d, 5);
       },
       false, true},
  };
  struct Count {
    int v;
    std::vector<Ipp32s> left, right;
  };
  // Traced: shifting left by 1 turns 0x40000001 into 0x80000002 = INT_MIN + 2, and INT_MIN loses
  // its only bit. By 31, only words with bit 0 set become INT_MIN on the left. Right shifts fill
  // with the sign, so negative words become -1. Counts of 32 and 40 keep those fills.
  const Count counts[] = {
      {0, kData, kData},
      {1, {2, -2, INT_MIN + 2, 0, -12}, {0, -1, 0x20000000, INT_MIN / 2, -3}},
      {31, {INT_MIN, INT_MIN, INT_MIN, 0, 0}, {0, -1, 0, -1, -1}},
      {32, {0, 0, 0, 0, 0}, {0, -1, 0, -1, -1}},
      {40, {0, 0, 0, 0, 0}, {0, -1, 0, -1, -1}},
  };
  for (const auto& r : routines) {
    for (const auto& c : counts) {
      // The destination starts at 77, so any element left unwritten shows in the comparison.
      std::vector<Ipp32s> dst(5, 77);
      EXPECT_EQ(r.call(c.v, kData.data(), dst.data()), ippStsNoErr) << r.name << " " << c.v;
      EXPECT_EQ(dst, r.left ? c.left : c.right) << r.name << " by " << c.v;
    }
    std::vector<Ipp32s> dst(5, 77);
    // The in-place lambdas copy kData before the call, so after a rejected count the destination
    // must equal kData. The two-array forms must leave the 77s in place.
    const std::vector<Ipp32s> before = r.inPlace ? kData : dst;
    EXPECT_EQ(r.call(-1, kData.data(), dst.data()), ippStsShiftErr) << r.name;
    EXPECT_EQ(dst, before) << r.name;
  }
}

TEST(Shifts, CountsOf32AndMoreZeroFillBeforeTheOtherChecks) {
  // The left shifts by 32 or more only need the destination (and the
  // source pointer for the two-array form).
  Ipp32s data[2] = {5, 6};
  // At a count of 32 the argument checks still run: a null pointer or a zero length reports an
  // error, and only valid arguments receive the zero fill.
  EXPECT_EQ(ippsLShiftC_32s_I(32, nullptr, 2), ippStsNullPtrErr);
  EXPECT_EQ(ippsLShiftC_32s_I(32, data, 0), ippStsSizeErr);
  EXPECT_EQ(ippsLShiftC_32s_I(33, data, 2), ippStsNoErr);
  EXPECT_EQ(data[1], 0);
  Ipp32s dst[2] = {5, 6};
  EXPECT_EQ(ippsLShiftC_32s(kData.data(), 32, dst, 2), ippStsNoErr);
  EXPECT_EQ(dst[0] | dst[1], 0);
  EXPECT_EQ(ippsLShiftC_32s(nullptr, 32, dst, 2), ippStsNullPtrErr);
}

TEST(Logic, ConstantOperations) {
  const Ipp32u src[] = {0xF0F0F0F0u, 0x0000FFFFu, 0u};
  Ipp32u dst[3];
  struct Case {
    const char* name;
    IppStatus (*kernel)(const Ipp32u*, Ipp32u, Ipp32u*, int);
    Ipp32u v;
    std::vector<Ipp32u> expected;
  };
  const Case cases[] = {
      {"AndC", ippsAndC_32u, 0xFF00FF00u, {0xF000F000u, 0x0000FF00u, 0u}},
      {"AndC 0", ippsAndC_32u, 0u, {0u, 0u, 0u}},
      {"OrC", ippsOrC_32u, 0x0F000001u, {0xFFF0F0F1u, 0x0F00FFFFu, 0x0F000001u}},
      {"OrC 0", ippsOrC_32u, 0u, {0xF0F0F0F0u, 0x0000FFFFu, 0u}},
      {"XorC", ippsXorC_32u, 0xFFFFFFFFu, {0x0F0F0F0Fu, 0xFFFF0000u, 0xFFFFFFFFu}},
      {"XorC 0", ippsXorC_32u, 0u, {0xF0F0F0F0u, 0x0000FFFFu, 0u}},
  };
  for (const auto& c : cases) {
    // Refilled before each case, so each operation must write all three elements.
    std::fill(dst, dst + 3, 0x12345678u);
    EXPECT_EQ(c.kernel(src, c.v, dst, 3), ippStsNoErr) << c.name;
    EXPECT_EQ(std::vector<Ipp32u>(dst, dst + 3), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tavrel::kernels
