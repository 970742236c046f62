/*
 * Builds the ordered start-up list: the theme, UI and control steps, joined as the window part, go
 * to SignalStackModules with the resample steps, and the audio modules are appended last.
 */
#include "app/modules.h"

#include "audio/modules.h"
#include "controls/modules.h"
#include "platform/ui/module.h"
#include "platform/ui/theme.h"
#include "resample/resize_binding.h"
#include "signal/modules.h"

namespace tavrel {

std::vector<ModuleStep> ProgramModules() {
  std::vector<ModuleStep> windowSteps;
  for (auto&& part : {ThemeModuleSteps(), UiModuleSteps(), ControlsModules()})
    windowSteps.insert(windowSteps.end(), part.begin(), part.end());
  std::vector<ModuleStep> steps = SignalStackModules(ResampleModuleSteps(), std::move(windowSteps));
  for (ModuleStep& step : AudioModules()) steps.push_back(std::move(step));
  return steps;
}

}  // namespace tavrel
