/*
 * Builds named lists of start and finish steps for the signal layer's modules. SignalStackModules
 * joins those lists with the framework's, the math library's and the callers' own lists in one
 * fixed order. The order is chosen so that each module starts after the modules it uses.
 */
#include "signal/modules.h"

#include "framework/modules.h"
#include "math/binding.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "signal/ALStreamTypes.h"
#include "signal/SLBufferStore.h"
#include "signal/SLMainThreadNotify.h"

namespace tavrel {

std::vector<ModuleStep> SignalModules() {
  return {
      // The GUI thread: the one that starts the program.
      {"SLClockGen", [] { SetMainThreadID(GetCurrentThreadId()); }, [] {}},
      {"SLInternalStore", [] { GlobalBufferManager().StartTrimTimer(); },
       [] {
         // The trimming timer stops before ReleaseMemory runs.
         GlobalBufferManager().StopTrimTimer();
         GlobalBufferManager().ReleaseMemory();
       }},
      {"SLStreamTypes", &SLStreamTypesStart, &SLStreamTypesFinish},
  };
}

// The empty braces give ALStreamTypes no finish step.
std::vector<ModuleStep> AudioStreamTypeModules() { return {{"ALStreamTypes", &ALStreamTypesStart, {}}}; }

std::vector<ModuleStep> SignalStackModules(std::vector<ModuleStep> resampleSteps, std::vector<ModuleStep> windowSteps) {
  std::vector<ModuleStep> steps;
  // The parts are appended in this order. The callers' resampleSteps and windowSteps are moved
  // into their fixed places between the library lists.
  for (auto&& part : {TraceModuleSteps(), FrameworkCoreModules(), MathLoaderSteps(), std::move(resampleSteps),
                      MathDispatcherSteps(), SignalModules(), DirectXLoaderModules(), MathBufferSteps(),
                      AudioStreamTypeModules(), std::move(windowSteps), MathAudioSteps()})
    steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

}  // namespace tavrel
