#pragma once
// The program's module start-up list: the program's run (RunProgram,
// program.h) runs it with ModuleRun, which undoes it in reverse at exit,
// and the application's tests run inside that run.
//
//   ModuleRun run(ProgramModules());
//
// Each module starts after those it uses (SignalStackModules tells the
// order): the pins, the component collection and the stream-type registry;
// the library loaders, the resize binding and the first routine bindings;
// the buffer pool and the buffer stream types; the multimedia loaders; the
// remaining routine bindings and the audio stream type; the theme bindings,
// the window layer's classes (the charts') and the controls with their
// cursor; the audio routine binding; then the audio classes the window's
// form names. The application's own modules keep no state outside the
// window, so they add no step.
#include <vector>

#include "platform/modules.h"

namespace tavrel {

std::vector<ModuleStep> ProgramModules();

}  // namespace tavrel
