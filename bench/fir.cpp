// The single-sample FIR step at 5, 41, 255 and 1023 taps against a plain
// double loop of the same order; the block FIR's overlap-save path against its
// direct form (256 taps, 8192 samples); FFT convolution against direct sums
// (4096 x 4096). The block path's fast window sums at 41 taps (one stage of
// the program's filters) from 8 to 512 outputs a call, the buffer sizes the
// program filters in, against their plain variant.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support.h"
#include "math/convolution.h"
#include "math/fir.h"

namespace {

using namespace tavrel;
using namespace tavrel::kernels;

// Each count is registered for both FIROne and PlainLoop, and main reads the results back as
// "firone/L" and "plain/L".
constexpr int kTapCounts[] = {5, 41, 255, 1023};
// The app's worst case: 192 kHz, 2 channels, 3 filter stages.
constexpr double kWorstCallsPerSecond = 192000.0 * 2 * 3;

// Each iteration feeds in one sample and reads out one output, so the time per iteration is the
// cost of a single step at L taps.
void FIROne(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  // Fixed seeds give both sides the same taps and the same 4096 input samples.
  const auto taps = bench::RandomValues(L, 1), input = bench::RandomValues(4096, 2);
  FIRState* fir = nullptr;
  ippsFIRInitAlloc_64f(&fir, taps.data(), L, nullptr);
  std::size_t i = 0;
  double y = 0;
  for (auto _ : state) {
    // Masking with 4095 cycles through the 4096 inputs because the count is a power of two: when i
    // reaches 4096, the call reads input[0].
    ippsFIROne_64f(input[i++ & 4095], &y, fir);
    benchmark::DoNotOptimize(y);
  }
  ippsFIRFree_64f(fir);
}

// One double accumulator, taps in the same order over a doubled delay line.
void PlainLoop(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const auto taps = bench::RandomValues(L, 1), input = bench::RandomValues(4096, 2);
  // Each sample is written twice, at p and at p + L, so the last L samples always lie contiguously
  // in delay[p .. p + L - 1] and the inner loop needs no wrap test.
  std::vector<double> delay(2 * L, 0.0);
  int p = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const double x = input[i++ & 4095];
    delay[p] = x;
    delay[p + L] = x;
    // Trace for L = 5: a sample written at p = 2 also lands at 7, p becomes 3, and the window 3..7
    // holds the five newest samples, with the newest at 7.
    if (++p == L) p = 0;
    double sum = 0.0;
    // taps[0] meets the oldest sample in the window and taps[L - 1] the newest.
    for (int k = 0; k < L; ++k) sum += taps[k] * delay[p + k];
    benchmark::DoNotOptimize(sum);
  }
}

constexpr int kBlockTaps = 256, kBlockSamples = 8192;

void BlockFIR(benchmark::State& state) {
  const bool direct = state.range(0) != 0;
  const auto taps = bench::RandomValues(kBlockTaps, 3), input = bench::RandomValues(kBlockSamples, 4);
  std::vector<double> output(kBlockSamples);
  FIRState* fir = nullptr;
  ippsFIRInitAlloc_64f(&fir, taps.data(), kBlockTaps, nullptr);
  for (auto _ : state) {
    if (direct) {  // blocks under 512 samples always take the direct form
      // Chunks of 511 keep every call under 512 samples, and 8192 splits into 16 chunks of 511
      // plus a final chunk of 16, which std::min trims.
      for (int at = 0; at < kBlockSamples; at += 511)
        ippsFIR_64f(input.data() + at, output.data() + at, std::min(511, kBlockSamples - at), fir);
    } else {
      // The whole 8192-sample block goes through one call, the run that main reports as the FFT
      // path.
      ippsFIR_64f(input.data(), output.data(), kBlockSamples, fir);
    }
    benchmark::DoNotOptimize(output.data());
  }
  ippsFIRFree_64f(fir);
}

constexpr int kConvLength = 4096;

void Convolution(benchmark::State& state) {
  const bool direct = state.range(0) != 0;
  const auto a = bench::RandomValues(kConvLength, 5), b = bench::RandomValues(kConvLength, 6);
  // The full linear convolution of two 4096-point sequences has 2 * 4096 - 1 = 8191 points.
  std::vector<double> output(2 * kConvLength - 1);
  for (auto _ : state) {
    if (direct) {
      // Both branches fill the same output buffer, so only the method differs between arguments 1
      // and 0.
      ConvolveDirect(a.data(), kConvLength, b.data(), kConvLength, output.data());
    } else {
      ippsConv_64f(a.data(), kConvLength, b.data(), kConvLength, output.data());
    }
    benchmark::DoNotOptimize(output.data());
  }
}

constexpr int kNearTaps = 41;
constexpr int kNearCounts[] = {8, 16, 24, 32, 40, 64, 96, 128, 512};
// Argument 0 of the sums' benchmarks: the plain, the AVX2 and the dispatched variant.
KernelLevel NearVariant(int v) {
  // Values 0 and 1 fix a variant, and any other value takes whatever kFIRNearVariants dispatches
  // to on this machine.
  return v == 0 ? KernelLevel::Plain : v == 1 ? KernelLevel::Avx2 : kFIRNearVariants.Dispatched();
}
const char* const kNearVariantNames[] = {"plain", "avx2", "fastest"};

void NearSums(benchmark::State& state) {
  // The dispatched case calls the overload without a level, so it is timed exactly as callers
  // without a level use it.
  const bool dispatched = state.range(0) == 2;
  const KernelLevel variant = NearVariant(static_cast<int>(state.range(0)));
  const int n = static_cast<int>(state.range(1));
  const auto taps = bench::RandomValues(kNearTaps, 7);
  // Each output sums 41 window values, so n outputs need n + 40 inputs: 48 for n = 8.
  const auto window = bench::RandomValues(kNearTaps - 1 + n, 8);
  std::vector<double> sums(n);
  FIRState* fir = nullptr;
  ippsFIRInitAlloc_64f(&fir, taps.data(), kNearTaps, nullptr);
  for (auto _ : state) {
    if (dispatched)
      FIRWindowSumsNear(fir, window.data(), sums.data(), n);
    else
      FIRWindowSumsNear(fir, window.data(), sums.data(), n, variant);
    benchmark::DoNotOptimize(sums.data());
    // ClobberMemory makes the stores into sums observable, so the loop that fills them cannot be
    // removed.
    benchmark::ClobberMemory();
  }
  ippsFIRFree_64f(fir);
}

// Builds the names Google Benchmark gives the NearSums runs, such as "nearsums/1/64" for the AVX2
// variant at 64 outputs.
std::string NearName(int variant, int n) { return "nearsums/" + std::to_string(variant) + "/" + std::to_string(n); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int L : kTapCounts) {
    benchmark::RegisterBenchmark("firone", FIROne)->Arg(L);
    benchmark::RegisterBenchmark("plain", PlainLoop)->Arg(L);
  }
  // Argument 0: FFT path, 1: direct form.
  benchmark::RegisterBenchmark("blockfir", BlockFIR)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("conv", Convolution)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  // A variant that this machine cannot run is never registered.
  for (int v = 0; v < 3; ++v)
    if (kFIRNearVariants.Runs(NearVariant(v)))
      for (int n : kNearCounts) benchmark::RegisterBenchmark("nearsums", NearSums)->Args({v, n});
  tavrel::bench::RatioTable table;
  benchmark::RunSpecifiedBenchmarks(&table);

  std::printf("\nippsFIROne_64f (ordered long double sum) vs a plain double loop of the same order.\n");
  // The budget is 1e9 / (192000 * 2 * 3), about 868 ns per call.
  std::printf("Real time at 192 kHz x 2 channels x 3 stages needs under %.0f ns per call.\n",
              1e9 / kWorstCallsPerSecond);
  std::printf("%6s %12s %12s %10s %16s\n", "taps", "ns/call", "plain ns", "ratio", "real-time margin");
  for (int L : kTapCounts) {
    const double ours = table.Time("firone/" + std::to_string(L)), plain = table.Time("plain/" + std::to_string(L));
    // The margin is the budget divided by the measured time: 100 ns per call gives about 8.7x.
    std::printf("%6d %12.1f %12.1f %10.2f %15.1fx\n", L, ours, plain, ours / plain, 1e9 / kWorstCallsPerSecond / ours);
  }
  const double fftFir = table.Time("blockfir/0"), directFir = table.Time("blockfir/1");
  std::printf("\nBlock FIR, %d taps x %d samples: FFT path %.1f us, direct %.1f us, speed-up %.2fx (target >= 3)\n",
              kBlockTaps, kBlockSamples, fftFir / 1e3, directFir / 1e3, directFir / fftFir);
  const double fftConv = table.Time("conv/0"), directConv = table.Time("conv/1");
  std::printf("Convolution %d x %d: FFT path %.1f us, direct %.1f us, speed-up %.2fx (target >= 5)\n", kConvLength,
              kConvLength, fftConv / 1e3, directConv / 1e3, directConv / fftConv);
  std::printf("\nFIRWindowSumsNear, %d taps: ns per call (the fastest variant here against the plain one)\n",
              kNearTaps);
  std::printf("%8s", "outputs");
  for (const char* name : kNearVariantNames) std::printf(" %10s", name);
  std::printf(" %14s %10s\n", "fastest ns/out", "ratio");
  for (int n : kNearCounts) {
    std::printf("%8d", n);
    // For this output count, the row prints the ns per call of the plain, avx2 and fastest runs.
    for (int v = 0; v < 3; ++v) std::printf(" %10.1f", table.Time(NearName(v, n)));
    const double fastest = table.Time(NearName(2, n)), plain = table.Time(NearName(0, n));
    // The per-output cost divides the fastest time by n, and a ratio below 1 means the fastest
    // variant beats the plain one.
    std::printf(" %14.2f %10.2f\n", fastest / n, fastest / plain);
  }
  benchmark::Shutdown();
  return 0;
}
