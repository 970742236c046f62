// The application's filter chain through the real components and their
// stored links, loaded from the main window's form data: the capture
// component's output pin feeds the analysis tap (a TALGenericFilter whose
// handler finds each channel's minimum and maximum through GetSample, as the
// application's analysis handler does) and the low-pass, which feeds the
// band-stop (and the playback, stored disabled: it drops what it gets),
// then the band-pass and the high-pass. Stereo 16-bit buffers at 44100 Hz
// are submitted on the capture component's output pin, as its wave thread
// does for each filled buffer, here on the benchmark thread, at every
// buffer size the program offers (32 to 8192 frames; --frames=a,b,... times
// only those).
//
// An unlinked output does not filter, and the stored links leave two ends
// open: the tap's output and the high-pass's. This program links a counting
// sink to each, so every enabled stage filters.
//
// Two settings: all four filters enabled (the figure of interest), and the
// stored ones (only the low-pass enabled). Each runs next to a plain
// double-precision direct-form loop doing the same filtering and the same
// minimum and maximum. Prints, per size, us per buffer, the real-time
// factor (buffer duration / processing time), their ratio, the largest
// output difference (LSB) and the heap allocations per buffer on the
// delivering thread; then each side's cost per buffer as a fixed part plus
// a part per frame (the line through the sizes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/plain_chain.h"
#include "bench/stored_graph_bench.h"
#include "bench/support.h"

namespace {

using namespace tavrel;

constexpr uint32_t kChannels = 2, kRate = 44100;

double BufferNs(uint32_t frames) { return 1e9 * frames / kRate; }

void Graph(benchmark::State& state, bool allFour) {
  bench::GraphChain chain(allFour, uint32_t(state.range(0)));
  for (int i = 0; i < 4; ++i) chain.Submit();  // pool warm, states past their start
  const uint64_t before = bench::ThreadHeapAllocations();
  const uint64_t seen = chain.highPassEnd.buffers;
  for (auto _ : state) chain.Submit();
  state.counters["allocs/buffer"] =
      benchmark::Counter(double(bench::ThreadHeapAllocations() - before) / double(state.iterations()));
  if (chain.highPassEnd.buffers - seen != uint64_t(state.iterations()) || chain.tapEnd.buffers != chain.tap.buffers)
    state.SkipWithError("a buffer was lost");
}

// The plain loop doing the same filtering and minimum and maximum.
void Plain(benchmark::State& state, bool allFour) {
  const uint32_t frames = uint32_t(state.range(0));
  bench::GraphChain chain(allFour, frames);
  bench::PlainGraphWork(state, bench::FilteringTaps(*chain.graph, kRate), bench::ChainInput(frames), kChannels);
}

// Both sides over a few buffers of the same input: the largest difference
// at the high-pass end (LSB; the plain loop sums in double, the filters in
// long double, so a stage may differ by one near a half), and whether the
// tap saw the input's minimum and maximum.
struct Check {
  int largest = 0;
  bool tapMatches = true;
  bool filtered = false;  // the end differs from the input
};

Check Compare(bool allFour, uint32_t frames) {
  Check c;
  bench::GraphChain chain(allFour, frames);
  chain.highPassEnd.keep = true;
  std::vector<bench::PlainStage> stages;
  for (const auto& t : bench::FilteringTaps(*chain.graph, kRate)) stages.emplace_back(t, kChannels);
  const std::vector<int16_t> input = bench::ChainInput(frames);
  const bench::PlainMinMax range = bench::PlainScan(input, kChannels);
  for (int round = 0; round < 3; ++round) {
    chain.Submit();
    std::vector<int16_t> plain = input;
    bench::PlainChain(stages, plain, kChannels);
    const std::vector<int16_t>& ours = chain.highPassEnd.last;
    if (ours.size() != plain.size()) return Check{1 << 30, false, false};
    for (size_t i = 0; i < ours.size(); ++i) c.largest = std::max(c.largest, std::abs(ours[i] - plain[i]));
    c.filtered = c.filtered || ours != input;
    for (uint32_t ch = 0; ch < kChannels; ++ch)
      c.tapMatches = c.tapMatches && chain.tap.min[ch] == range.min[ch] && chain.tap.max[ch] == range.max[ch];
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<uint32_t> sizes = bench::FrameCounts(&argc, argv);
  benchmark::Initialize(&argc, argv);
  ModuleRun modules(bench::AudioProgramModules());

  for (const uint32_t frames : sizes) {
    benchmark::RegisterBenchmark("graph_chain/all_four", Graph, true)->Arg(frames);
    benchmark::RegisterBenchmark("plain_direct_form/all_four", Plain, true)->Arg(frames);
    benchmark::RegisterBenchmark("graph_chain/stored", Graph, false)->Arg(frames);
    benchmark::RegisterBenchmark("plain_direct_form/stored", Plain, false)->Arg(frames);
  }
  bench::RatioTable table;
  benchmark::RunSpecifiedBenchmarks(&table);

  std::printf("\nStored chain (tap, low-pass, band-stop, band-pass, high-pass; 41 taps, Hamming), stereo\n"
              "16-bit frames at 44100 Hz, sinks on the open ends\n");
  for (const bool allFour : {true, false}) {
    std::printf("%s (%s):\n", allFour ? "all four filters enabled" : "stored settings",
                allFour ? "tap + 4 filtering stages" : "tap + low-pass; the others pass through");
    std::printf("  %6s %14s %14s %8s %12s %6s %9s %8s %s\n", "frames", "components us", "plain loop us", "ratio",
                "real-time x", "LSB", "output", "tap", "allocs/buffer");
    std::vector<uint32_t> timed;
    std::vector<double> oursNs, plainNs;
    for (const uint32_t frames : sizes) {
      const std::string ourName = bench::SizedName(allFour ? "graph_chain/all_four" : "graph_chain/stored", frames);
      const double ours = table.Time(ourName);
      const double plain =
          table.Time(bench::SizedName(allFour ? "plain_direct_form/all_four" : "plain_direct_form/stored", frames));
      if (std::isnan(ours)) continue;  // the plain loop may be filtered out
      timed.push_back(frames);
      oursNs.push_back(ours);
      plainNs.push_back(plain);
      const Check check = Compare(allFour, frames);
      std::printf("  %6u %14.2f %14.2f %8.2f %12.1f %6d %9s %8s %.2f\n", frames, ours / 1e3, plain / 1e3, ours / plain,
                  BufferNs(frames) / ours, check.largest, check.filtered ? "filtered" : "NOT",
                  check.tapMatches ? "matches" : "DIFFERS", table.Counter(ourName, "allocs/buffer"));
    }
    const bench::Line ours = bench::FitLine(timed, oursNs), plain = bench::FitLine(timed, plainNs);
    if (!std::isnan(ours.Fixed))
      std::printf("  per buffer: components %.2f us + %.1f ns/frame; plain loop %.2f us + %.1f ns/frame\n",
                  ours.Fixed / 1e3, ours.PerFrame, plain.Fixed / 1e3, plain.PerFrame);
  }
  std::printf("(LSB: largest output difference; output: whether the end differs from the input; tap: whether\n"
              " the tap's minimum and maximum match the input's)\n");
  benchmark::Shutdown();
  return 0;
}
