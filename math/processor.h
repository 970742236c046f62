#pragma once
// The one processor probe, the levels of the kernels' vector variants, and
// the list of every kernel that picks a variant at run time.
//
// Each such kernel names the levels it has a variant for in one
// KernelVariants record beside its declaration, runs the highest of them
// the dispatch level allows, and is listed by DispatchingKernels:
//
//   inline constexpr KernelVariants kFillVariants{"fills", {KernelLevel::Avx2}};
//   if (kFillVariants.Dispatched() == KernelLevel::Avx2) FillAvx2(...); else FillPlain(...);
//   if (!kFillVariants.Runs(KernelLevel::Avx2)) GTEST_SKIP() << "no AVX2 here";   // a variant test
//
// The levels, each running everything the ones below it run:
//   plain   no code written for a vector extension: the reference every
//           variant is tested against
//   sse2    passes written for SSE2, which every x86-64 processor runs
//   avx     AVX
//   avx2    AVX2 with fused multiply-add
//   avx512  AVX-512F
//
// Dispatch takes the processor's own level unless TAVREL_KERNELS names
// another: TAVREL_KERNELS=plain runs every kernel's plain variant, sse2 what
// a processor with nothing beyond x86-64's baseline runs, and so on, to
// tell whether a fault lies in a vector variant or to run the test suites
// on a level. Unset or empty, the processor's level. A level above the
// processor's is clamped to it and a name that is no level is refused (the
// processor's level serves); either is said once on standard error. The
// variable is read once, at the first question, so it must be set before
// the program starts. It changes what dispatch picks, never what the
// processor runs: the variant tests still run every variant they can.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

enum class KernelLevel : std::uint8_t { Plain, Sse2, Avx, Avx2, Avx512 };
inline constexpr KernelLevel kKernelLevels[] = {KernelLevel::Plain, KernelLevel::Sse2, KernelLevel::Avx,
                                                KernelLevel::Avx2, KernelLevel::Avx512};
// "plain", "sse2", "avx", "avx2", "avx512": the switch's values.
const char* KernelLevelName(KernelLevel level);

// What the processor reports, and the system saves the registers of.
struct ProcessorFeatures {
  bool avx = false;
  bool avx2 = false;
  bool fma = false;
  bool avx512f = false;
};
// The highest level whose extensions, and those of every level below it,
// the features hold (at least sse2).
KernelLevel ProcessorLevelOf(const ProcessorFeatures& features);
// This processor's level, asked once per process.
KernelLevel ProcessorLevel();

// The switch, and what dispatch takes on a processor of level `processor`
// when the switch reads `value` ("" when unset), with what it says on
// standard error ("" for nothing).
inline constexpr const char* kKernelsVariable = "TAVREL_KERNELS";
struct KernelLevelChoice {
  KernelLevel level;
  std::string message;
};
KernelLevelChoice ChooseKernelLevel(KernelLevel processor, std::string_view value);
// The level the dispatching kernels take in this process.
KernelLevel DispatchLevel();

// A kernel's variants: plain, and one for each level named.
class KernelVariants {
 public:
  constexpr KernelVariants(const char* name, std::initializer_list<KernelLevel> levels) : name_(name) {
    for (KernelLevel level : levels) mask_ |= Bit(level);
  }
  constexpr const char* Name() const { return name_; }
  constexpr bool Has(KernelLevel level) const { return (mask_ & Bit(level)) != 0; }
  // The variant that serves `level`: the highest it has at or below it.
  constexpr KernelLevel Serving(KernelLevel level) const {
    const unsigned below = mask_ & ((Bit(level) << 1) - 1u);
    return static_cast<KernelLevel>(std::bit_width(below) - 1);
  }
  // The variant dispatch runs.
  KernelLevel Dispatched() const { return Serving(DispatchLevel()); }
  // Whether the variant of `level` exists and this processor runs it.
  bool Runs(KernelLevel level) const { return Has(level) && level <= ProcessorLevel(); }
  // The variant a call that names `level` runs: never one the processor
  // lacks.
  KernelLevel Runnable(KernelLevel level) const { return Serving(level < ProcessorLevel() ? level : ProcessorLevel()); }

 private:
  static constexpr unsigned Bit(KernelLevel level) { return 1u << static_cast<unsigned>(level); }
  const char* name_;
  unsigned mask_ = Bit(KernelLevel::Plain);
};

// Every dispatching kernel of math/, then those of the libraries above it
// that hand theirs in, as the start-up list takes their steps:
//   DispatchingKernels(kResampleDispatchingKernels)   // resample/resize_engine.h
// A kernel that picks a variant at run time is listed here, so that the
// variant test runs each of its variants against its plain one.
std::vector<const KernelVariants*> DispatchingKernels(std::span<const KernelVariants* const> above = {});

}  // namespace tavrel
