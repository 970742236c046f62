/*
 * Runs the program: opens the display, starts every module in order and runs the application
 * inside that module run. A failure to open the display or to start a module is reported through
 * Say and gives exit code 1.
 */
#include "app/program.h"

#include <exception>
#include <utility>

#include "app/frmMain.h"
#include "app/modules.h"
#include "platform/say.h"

namespace tavrel {

namespace {

int Said(const char* why) {
  Say({why});
  return 1;
}

}  // namespace

int RunProgram(const ProgramParts& parts) {
  std::shared_ptr<SdlBackend> display;
  if (parts.OpenDisplay) {
    try {
      display = parts.OpenDisplay();
    } catch (const std::exception& e) {
      return Said(e.what());
    }
  }
  try {
    std::vector<std::string> started;
    std::vector<ModuleStep> steps = ProgramModules();
    for (ModuleStep& step : steps)
      step.start = [&started, name = step.name, start = std::move(step.start)] {
        if (start) start();
        started.push_back(name);
      };
    ModuleRun modules(std::move(steps));
    return parts.Run(display, started);
  } catch (const std::exception& e) {
    return Said(e.what());
  }
}

int RunProgram() {
  return RunProgram({.OpenDisplay = [] { return std::make_shared<SdlBackend>(); },
                     .Run =
                         [](const std::shared_ptr<SdlBackend>& display, const std::vector<std::string>&) {
                           {
                             // The inner scope destroys the application and its window before the
                             // display is checked, and before ModuleRun undoes the modules.
                             auto app = TComponent::CreateUnowned<TApplication>(display);
                             app->CreateForm<TfmMain>();
                             app->Run();
                           }
                           // The window closed itself (audio stopped, choices
                           // saved) when its display went; the user did not ask
                           // for it.
                           return display->DisplayLost() ? Said(SdlBackend::kDisplayLost) : 0;
                         }});
}

}  // namespace tavrel
