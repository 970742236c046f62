#include "math/processor.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "math/binding.h"
#include "math/fir.h"
#include "math/tests/kernel_levels.h"
#include "math/tests/oracle.h"
#include "platform/dynlib.h"
#include "platform/modules.h"

// gtest defines this flag (--gtest_death_test_use_fork) without declaring it.
namespace testing {
extern bool FLAGS_gtest_death_test_use_fork;
}

namespace tavrel {
namespace {

using L = KernelLevel;

// A level needs its own extensions and those of every level below it.
TEST(KernelLevels, ProcessorLevelFromItsFeatures) {
  struct Case {
    ProcessorFeatures features;
    KernelLevel level;
  } const cases[] = {
      {{false, false, false, false}, L::Sse2}, {{true, false, false, false}, L::Avx},
      {{true, true, false, false}, L::Avx},    {{true, false, true, false}, L::Avx},
      {{true, true, true, false}, L::Avx2},    {{true, true, true, true}, L::Avx512},
      {{true, true, false, true}, L::Avx},     {{false, true, true, true}, L::Sse2},
  };
  for (const Case& c : cases) {
    const ProcessorFeatures& f = c.features;
    SCOPED_TRACE(testing::Message() << "avx " << f.avx << " avx2 " << f.avx2 << " fma " << f.fma << " avx512f "
                                    << f.avx512f);
    EXPECT_EQ(ProcessorLevelOf(f), c.level);
  }
}

// What dispatch takes for each value of the switch, and whether it says
// so: a lower level as named, a higher one clamped, an unknown name refused.
TEST(KernelLevels, SwitchValues) {
  struct Case {
    KernelLevel processor;
    const char* value;
    KernelLevel level;
    const char* said;  // a part of the message, or "" for none
  } const cases[] = {
      {L::Avx512, "", L::Avx512, ""},
      {L::Avx512, "plain", L::Plain, ""},
      {L::Avx512, "sse2", L::Sse2, ""},
      {L::Avx512, "avx", L::Avx, ""},
      {L::Avx512, "avx2", L::Avx2, ""},
      {L::Avx512, "avx512", L::Avx512, ""},
      {L::Sse2, "", L::Sse2, ""},
      {L::Sse2, "plain", L::Plain, ""},
      {L::Avx2, "avx2", L::Avx2, ""},
      {L::Avx2, "avx512", L::Avx2, "TAVREL_KERNELS=avx512: this processor runs avx2 at most; the kernels take avx2"},
      {L::Sse2, "avx", L::Sse2, "this processor runs sse2 at most"},
      {L::Avx, "avx2", L::Avx, "this processor runs avx at most"},
      {L::Avx2, "AVX2", L::Avx2, "TAVREL_KERNELS=AVX2: not a level (plain, sse2, avx, avx2, avx512)"},
      {L::Avx512, "1", L::Avx512, "TAVREL_KERNELS=1: not a level"},
      {L::Avx512, "avx-512", L::Avx512, "the kernels take the processor's own, avx512"},
      {L::Avx, " sse2", L::Avx, "not a level"},
      {L::Avx, "0", L::Avx, "not a level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KernelLevelName(c.processor)) + " \"" + c.value + "\"");
    const KernelLevelChoice choice = ChooseKernelLevel(c.processor, c.value);
    EXPECT_EQ(choice.level, c.level);
    if (*c.said == '\0') {
      EXPECT_EQ(choice.message, "");
    } else {
      // Said as every message of the program is: after its name, naming the switch.
      EXPECT_EQ(choice.message.rfind("Tavrel: TAVREL_KERNELS=" + std::string(c.value) + ": ", 0), 0u) << choice.message;
      EXPECT_NE(choice.message.find(c.said), std::string::npos) << choice.message;
    }
  }
}

// The process's answer: the level the switch names where the processor runs
// it, else the processor's own. Read once.
TEST(KernelLevels, DispatchFollowsTheSwitch) {
  const std::string value = GetEnvironmentVariable(kKernelsVariable);
  bool named = false;
  for (KernelLevel level : kKernelLevels)
    if (value == KernelLevelName(level) && level <= ProcessorLevel()) named = true;
  if (named)
    EXPECT_EQ(KernelLevelName(DispatchLevel()), value);
  else
    EXPECT_EQ(DispatchLevel(), ProcessorLevel());
  EXPECT_LE(DispatchLevel(), ProcessorLevel());
  EXPECT_GE(ProcessorLevel(), L::Sse2);  // every x86-64 processor
}

// A kernel serves a level with the highest variant it has at or below it,
// plain at least.
TEST(KernelVariants, ServeALevelWithTheHighestVariantAtOrBelowIt) {
  constexpr KernelVariants plainOnly{"plain only", {}}, avx2{"avx2", {L::Avx2}},
      sse2Avx2{"sse2 avx2", {L::Sse2, L::Avx2}}, avxAvx512{"avx avx512", {L::Avx, L::Avx512}};
  struct Case {
    const KernelVariants& kernel;
    KernelLevel served[5];  // for plain, sse2, avx, avx2, avx512
  } const cases[] = {
      {plainOnly, {L::Plain, L::Plain, L::Plain, L::Plain, L::Plain}},
      {avx2, {L::Plain, L::Plain, L::Plain, L::Avx2, L::Avx2}},
      {sse2Avx2, {L::Plain, L::Sse2, L::Sse2, L::Avx2, L::Avx2}},
      {avxAvx512, {L::Plain, L::Plain, L::Avx, L::Avx, L::Avx512}},
  };
  for (const Case& c : cases)
    for (KernelLevel level : kKernelLevels) {
      SCOPED_TRACE(std::string(c.kernel.Name()) + " at " + KernelLevelName(level));
      EXPECT_EQ(c.kernel.Serving(level), c.served[static_cast<int>(level)]);
      EXPECT_EQ(c.kernel.Has(level), c.kernel.Serving(level) == level);
    }
}

// Every listed kernel, under the switch or not: dispatch runs a variant it
// has at or below the dispatch level, and a call that names a level never
// runs one the processor lacks.
TEST(KernelVariants, EveryListedKernelRunsOnlyWhatTheProcessorRuns) {
  std::set<std::string> names;
  for (const KernelVariants* kernel : DispatchingKernels()) {
    SCOPED_TRACE(kernel->Name());
    EXPECT_TRUE(names.insert(kernel->Name()).second) << "listed twice";
    EXPECT_NE(kernel->Serving(L::Avx512), L::Plain) << "a kernel with no variant but the plain one";
    EXPECT_TRUE(kernel->Has(kernel->Dispatched()));
    EXPECT_LE(kernel->Dispatched(), DispatchLevel());
    for (KernelLevel level : kKernelLevels) {
      SCOPED_TRACE(KernelLevelName(level));
      const KernelLevel runs = kernel->Runnable(level);
      EXPECT_TRUE(kernel->Has(runs));
      EXPECT_LE(runs, level);
      EXPECT_LE(runs, ProcessorLevel());
      EXPECT_EQ(kernel->Runs(level), runs == level);
    }
  }
}

// The list takes the kernels of the libraries above after math's own.
TEST(KernelVariants, TheListEndsWithTheKernelsHandedIn) {
  static constexpr KernelVariants above{"a kernel above", {L::Avx2}};
  const KernelVariants* const handed[] = {&above};
  const std::vector<const KernelVariants*> own = DispatchingKernels(), all = DispatchingKernels(handed);
  ASSERT_EQ(all.size(), own.size() + 1);
  EXPECT_EQ(all.back(), &above);
}

// And the kernels really run what the dispatch level allows. The fused
// multiply-adds of the wide FIR sums round differently from the plain
// products and sums; the AVX2 and AVX-512 variants take each sum's fused
// products in the same order and agree bit for bit, so no output tells
// those two apart: the kernel answers the variant that ran.
TEST(KernelLevels, DispatchedFIRSumsAreThoseOfTheDispatchLevel) {
  using namespace kernels;
  const KernelLevel level = DispatchLevel();
  const KernelLevel expected = level >= L::Avx512 ? L::Avx512 : level >= L::Avx2 ? L::Avx2 : L::Plain;
  const int taps = 41, n = 300;
  const std::vector<double> h = oracle::RandomVector(taps, 7);
  const std::vector<double> w = oracle::RandomVector(taps - 1 + n, 8, -32768.0, 32767.0);
  FIRState* state = nullptr;
  ASSERT_EQ(ippsFIRInitAlloc_64f(&state, h.data(), taps, nullptr), ippStsNoErr);
  auto sums = [&](KernelLevel variant) {
    std::vector<double> y(n);
    EXPECT_EQ(FIRWindowSumsNear(state, w.data(), y.data(), n, variant), variant);
    return y;
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  std::vector<double> dispatched(n);
  EXPECT_EQ(FIRWindowSumsNear(state, w.data(), dispatched.data(), n), expected);
  EXPECT_TRUE(same(dispatched, sums(expected))) << KernelLevelName(expected);
  std::vector<Ipp32s> levels(n);
  EXPECT_EQ(FIRNearLevels(dispatched.data(), n, FIRNearBound(state, 32768.0), {0.0, -32767.0, 32767.0}, levels.data()),
            expected);
  // The input tells the fused sums from the plain ones, where they can run.
  if (kFIRNearVariants.Runs(L::Avx2)) {
    EXPECT_FALSE(same(sums(L::Avx2), sums(L::Plain)));
  }
  ippsFIRFree_64f(state);
}

// Each child runs the test program anew, from its start, as a program
// starts. It is started by fork(), which the sanitizers' runtimes prepare
// for, since the hang watch has a thread of its own.
void UseFreshChildProcesses() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GTEST_FLAG_SET(death_test_use_fork, true);
}

// The level a child process exits with, or one that is none ("?") when it
// ended otherwise.
KernelLevel LevelOfExit(int status) { return static_cast<KernelLevel>(WIFEXITED(status) ? WEXITSTATUS(status) : 0xFF); }

// The level is settled once, by the start-up list, on the thread that
// runs it: a switch changed after start-up changes nothing for a kernel
// that asks later on another thread (an audio thread reads no environment).
TEST(KernelLevelsDeathTest, TheLevelIsSettledAtStartUp) {
  UseFreshChildProcesses();
  const struct {
    const char *atStartUp, *after;
    KernelLevel level;
  } cases[] = {{"sse2", "plain", L::Sse2}, {"plain", "sse2", L::Plain}, {"", "plain", ProcessorLevel()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.atStartUp + "\" at start-up, \"" + c.after + "\" after");
    KernelLevel asked = L::Plain;
    EXPECT_EXIT(
        {
          SetEnvironmentVariable(kKernelsVariable, c.atStartUp);
          ModuleRun run(MathModuleSteps());
          SetEnvironmentVariable(kKernelsVariable, c.after);
          KernelLevel level = L::Plain;
          std::thread([&level] { level = DispatchLevel(); }).join();
          std::_Exit(static_cast<int>(level));
        },
        [&asked](int status) {
          asked = LevelOfExit(status);
          return true;
        },
        "");
    EXPECT_EQ(asked, c.level);
  }
}

// The FIR near sums and levels at each level the switch names, in a process
// started with it: the highest of their variants (plain, AVX2, AVX-512) at
// or below the level, which the process's own level cannot show for the
// levels below the processor's.
struct FIRAtLevel {
  KernelLevel level, runs;
};
void PrintTo(const FIRAtLevel& c, std::ostream* os) { *os << KernelLevelName(c.level); }

// In a child: starts as a program started under the switch at `level`,
// runs the FIR near sums and levels dispatched, and exits with the
// variants that ran, the sums' in the upper bits of the status.
[[noreturn]] void ExitWithTheDispatchedFIRVariants(KernelLevel level) {
  using namespace kernels;
  SetEnvironmentVariable(kKernelsVariable, KernelLevelName(level));
  ModuleRun run(MathModuleSteps());
  const int taps = 41, n = 100;
  const std::vector<double> h = oracle::RandomVector(taps, 9);
  const std::vector<double> w = oracle::RandomVector(taps - 1 + n, 10, -32768.0, 32767.0);
  FIRState* state = nullptr;
  if (ippsFIRInitAlloc_64f(&state, h.data(), taps, nullptr) != ippStsNoErr) std::_Exit(0xFF);
  std::vector<double> y(n);
  std::vector<Ipp32s> levels(n);
  const KernelLevel sums = FIRWindowSumsNear(state, w.data(), y.data(), n);
  const KernelLevel decided = FIRNearLevels(y.data(), n, 1.0, {0.0, -32767.0, 32767.0}, levels.data());
  std::_Exit(8 * static_cast<int>(sums) + static_cast<int>(decided));
}

class DispatchedFIRDeathTest : public testing::TestWithParam<FIRAtLevel> {};

TEST_P(DispatchedFIRDeathTest, RunsTheVariantOfTheSwitchsLevel) {
  const auto [level, runs] = GetParam();
  if (level > ProcessorLevel())
    GTEST_SKIP() << "this processor runs " << KernelLevelName(ProcessorLevel()) << " at most: no process here runs "
                 << KernelLevelName(level) << " kernels";
  UseFreshChildProcesses();
  int ran = -1;
  EXPECT_EXIT(
      ExitWithTheDispatchedFIRVariants(level),
      [&ran](int status) {
        ran = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      },
      "");
  ASSERT_GE(ran, 0) << "the child ended without an exit status";
  EXPECT_EQ(static_cast<KernelLevel>(ran / 8), runs) << "the sums";
  EXPECT_EQ(static_cast<KernelLevel>(ran % 8), runs) << "the levels";
}

INSTANTIATE_TEST_SUITE_P(, DispatchedFIRDeathTest,
                         testing::Values(FIRAtLevel{L::Plain, L::Plain}, FIRAtLevel{L::Sse2, L::Plain},
                                         FIRAtLevel{L::Avx, L::Plain}, FIRAtLevel{L::Avx2, L::Avx2},
                                         FIRAtLevel{L::Avx512, L::Avx512}),
                         [](const testing::TestParamInfo<FIRAtLevel>& info) {
                           return std::string(KernelLevelName(info.param.level));
                         });

}  // namespace
}  // namespace tavrel
