/*
 * Checks each of the twelve fixed FFT kernels of 1 to 8 points against a long-double direct DFT
 * from the oracle, in three forms: complex interleaved, complex split and real Perm. kMembers
 * gives each table index its length, its direction and whether it applies the factor. The first
 * test walks the table, builds the expected values and requires in-place, out-of-place and split
 * calls to agree bit for bit. The second test picks kernels through FixedKernelIndex and checks
 * round trips and impulse responses. Perm order holds R0 at slot 0 and R(N/2) at slot 1, followed
 * by the real and imaginary pairs of bins 1 to N/2-1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "math/fft_engine.h"
#include "math/tests/oracle.h"

namespace tavrel::kernels {
namespace {

using oracle::LComplex;

// One entry per kernel table index: the transform length, its direction, and whether the output is
// multiplied by the factor argument.
struct Member {
  int points;
  bool inverse;
  bool scaled;
};

// Members 0..11 of each layout, in the family's order.
constexpr Member kMembers[12] = {{1, false, false}, {1, false, true}, {2, false, false}, {2, false, true},
                                 {4, false, false}, {4, true, false}, {4, false, true},  {4, true, true},
                                 {8, false, false}, {8, true, false}, {8, false, true},  {8, true, true}};

// Every kernel call in the first test receives this value, but only members with scaled set may
// apply it. An unscaled kernel that used it would miss the expected values by a factor of 0.37.
constexpr double kFactor = 0.37;

// Half spectrum of a real signal in Perm order, from full complex bins.
std::vector<double> PermOf(const std::vector<LComplex>& bins) {
  // Example for N=4: bins B0..B3 give {Re B0, Re B2, Re B1, Im B1}. The imaginary parts of B0 and
  // B(N/2) are dropped, and bins above N/2 are not stored. When N is 1 the function stops after
  // slot 0.
  const std::size_t N = bins.size();
  std::vector<double> out(N);
  out[0] = static_cast<double>(bins[0].real());
  if (N == 1) return out;
  out[1] = static_cast<double>(bins[N / 2].real());
  for (std::size_t k = 1; k < N / 2; ++k) {
    out[2 * k] = static_cast<double>(bins[k].real());
    out[2 * k + 1] = static_cast<double>(bins[k].imag());
  }
  return out;
}

// Full Hermitian spectrum from a Perm array.
std::vector<LComplex> HermitianFromPerm(const std::vector<double>& perm) {
  // Reverses PermOf. Slots 0 and 1 become the purely real bins 0 and N/2, and each pair k fills
  // bin k and its conjugate mirror N-k, so the inverse DFT of the result is real.
  const std::size_t N = perm.size();
  std::vector<LComplex> bins(N);
  bins[0] = perm[0];
  if (N == 1) return bins;
  bins[N / 2] = perm[1];
  for (std::size_t k = 1; k < N / 2; ++k) {
    bins[k] = LComplex(perm[2 * k], perm[2 * k + 1]);
    bins[N - k] = std::conj(bins[k]);
  }
  return bins;
}

TEST(FixedFFTKernels, EveryMemberMatchesTheDirectTransform) {
  for (int index = 0; index < 12; ++index) {
    const Member m = kMembers[index];
    SCOPED_TRACE(index);
    const std::size_t N = m.points;
    // Unscaled members still receive kFactor, but their expected output uses f = 1.
    const double f = m.scaled ? kFactor : 1.0;
    // The seed follows the index, so each member gets its own data. The 2N values serve as N
    // complex inputs, and the first N of them plus raw[N] are reused for the real layout.
    const auto raw = oracle::RandomVector(2 * N, 300 + index);
    // Members of 1 and 2 points serve both directions.
    for (bool inverse : {false, true}) {
      // For 1 and 2 points the forward and inverse DFT coincide because every twiddle is ±1, so
      // those members are checked in both directions. Larger members are checked only in their own
      // direction.
      if (m.points > 2 && inverse != m.inverse) continue;
      std::vector<LComplex> x(N);
      for (std::size_t k = 0; k < N; ++k) x[k] = LComplex(raw[2 * k], raw[2 * k + 1]);
      const auto expected = oracle::Dft(x, inverse);
      // Interleaved, out of place and in place.
      std::vector<Ipp64fc> src(N), dst(N), same(N);
      for (std::size_t k = 0; k < N; ++k) src[k] = same[k] = {raw[2 * k], raw[2 * k + 1]};
      kFixedComplexKernels[index](src.data(), dst.data(), kFactor);
      // The same buffer is both input and output here, so the checks further down require the
      // in-place result to match the out-of-place one bit for bit.
      kFixedComplexKernels[index](same.data(), same.data(), kFactor);
      // Split, in place.
      std::vector<double> re(N), im(N);
      for (std::size_t k = 0; k < N; ++k) {
        re[k] = raw[2 * k];
        im[k] = raw[2 * k + 1];
      }
      // The split form takes real and imaginary arrays separately; here each array is both input
      // and output.
      kFixedSplitKernels[index](re.data(), im.data(), re.data(), im.data(), kFactor);
      for (std::size_t k = 0; k < N; ++k) {
        const LComplex want = expected[k] * static_cast<long double>(f);
        EXPECT_NEAR(dst[k].re, static_cast<double>(want.real()), 1e-15);
        EXPECT_NEAR(dst[k].im, static_cast<double>(want.imag()), 1e-15);
        EXPECT_EQ(same[k].re, dst[k].re);
        EXPECT_EQ(same[k].im, dst[k].im);
        EXPECT_EQ(re[k], dst[k].re);
        EXPECT_EQ(im[k], dst[k].im);
      }
      // Real layout: forward to Perm, inverse from Perm.
      std::vector<double> real(raw.begin(), raw.begin() + N), realOut(N);
      std::vector<double> want;
      if (!inverse) {
        std::vector<LComplex> xr(N);
        for (std::size_t k = 0; k < N; ++k) xr[k] = real[k];
        want = PermOf(oracle::Dft(xr, false));
      } else {
        if (N > 1) real[1] = raw[N];  // any R(N/2)
        // The vector is read as a Perm spectrum, whose Hermitian completion has a real inverse, so
        // only the real parts of full are kept.
        const auto full = oracle::Dft(HermitianFromPerm(real), true);
        for (std::size_t k = 0; k < N; ++k) want.push_back(static_cast<double>(full[k].real()));
      }
      kFixedRealKernels[index](real.data(), realOut.data(), kFactor);
      // The second call overwrites the spectrum it reads and must equal realOut exactly.
      kFixedRealKernels[index](real.data(), real.data(), kFactor);
      for (std::size_t k = 0; k < N; ++k) {
        EXPECT_NEAR(realOut[k], want[k] * f, 1e-15) << "real " << k;
        EXPECT_EQ(real[k], realOut[k]);
      }
    }
  }
}

TEST(FixedFFTKernels, RealRoundTripAndImpulse) {
  for (int order = 0; order <= 3; ++order) {
    SCOPED_TRACE(order);
    const std::size_t N = std::size_t(1) << order;
    const auto x = oracle::RandomVector(N, 400 + order);
    std::vector<double> spectrum(N), back(N), scaledBack(N);
    // Unscaled kernels get a factor of 0.0, so any use of it would zero the output and fail the
    // checks.
    kFixedRealKernels[FixedKernelIndex(order, false, false)](x.data(), spectrum.data(), 0.0);
    kFixedRealKernels[FixedKernelIndex(order, true, false)](spectrum.data(), back.data(), 0.0);
    kFixedRealKernels[FixedKernelIndex(order, true, true)](spectrum.data(), scaledBack.data(), 1.0 / N);
    for (std::size_t k = 0; k < N; ++k) {
      // An unscaled forward followed by an unscaled inverse multiplies by N. For example, order 3
      // returns 8 * x.
      EXPECT_NEAR(back[k], N * x[k], 1e-14);
      EXPECT_NEAR(scaledBack[k], x[k], 1e-15);
    }
    std::vector<double> impulse(N, 0.0), real(N);
    impulse[0] = 1.0;
    kFixedRealKernels[FixedKernelIndex(order, false, false)](impulse.data(), real.data(), 0.0);
    // A unit impulse has 1 in every bin. In Perm order that makes slots 0 and 1 (R0 and R(N/2))
    // and every even slot 1, and every odd slot from 3 on 0. For N=8 the result is
    // {1,1,1,0,1,0,1,0}.
    for (std::size_t k = 0; k < N; ++k) EXPECT_EQ(real[k], (k < 2 || k % 2 == 0) ? 1.0 : 0.0) << k;
    std::vector<Ipp64fc> cimpulse(N, Ipp64fc{0.0, 0.0}), spectrumC(N);
    cimpulse[0].re = 1.0;
    // The complex impulse must give exactly 1+0i in every bin.
    kFixedComplexKernels[FixedKernelIndex(order, false, false)](cimpulse.data(), spectrumC.data(), 0.0);
    for (const auto& v : spectrumC) {
      EXPECT_EQ(v.re, 1.0);
      EXPECT_EQ(v.im, 0.0);
    }
  }
}

}  // namespace
}  // namespace tavrel::kernels
