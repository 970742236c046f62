#pragma once
// The program from its start to its end: main's whole body.
//
//   int main() { return tavrel::RunProgram(); }
//
// First the display: without one there is nothing to show and no way to
// stop the program, so it says so before anything starts. Then every
// module's start-up step in order (ProgramModules, modules.h), the main
// window made from its form data and its message loop until the window
// closes, and the steps finished in reverse. The result is main's: 0 once
// the window closed, 1 after saying why on standard error (no display, a
// start that failed, the display lost).
//
// The application's tests run inside the same run, their whole run in
// place of the window (tests/main.cpp): the modules they run among are
// the ones the program starts, in the order it starts them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/sdl_backend.h"

namespace tavrel {

int RunProgram();

// The two ends of a run. `OpenDisplay` comes before anything starts and
// throws when there is no display; left empty, the run has none. `Run`
// runs while every module is started, given the display and the names of
// the steps started, in order; its result is the run's.
struct ProgramParts {
  std::function<std::shared_ptr<SdlBackend>()> OpenDisplay;
  std::function<int(const std::shared_ptr<SdlBackend>& display, const std::vector<std::string>& started)> Run;
};
int RunProgram(const ProgramParts& parts);

}  // namespace tavrel
