#pragma once
// The framework's module start-up list, in order; a program runs it with
// ModuleRun (platform/modules.h), which undoes it in reverse at exit.
//
//   ModuleRun run(FrameworkModules());
//
// Order: the pin module comes first (its registries and critical sections
// must exist before any pin), the graphics start-up right after it, the
// standard stream types next, and the multimedia loaders last, in the order
// DirectDraw, DirectSound, Direct3D 9, DirectShow.
//
// A program that starts other modules between the two halves (the
// program's list starts the loaders after the buffer stream types) takes
// them apart: FrameworkModules() is FrameworkCoreModules() followed by
// DirectXLoaderModules().
#include <vector>

#include "platform/modules.h"

namespace tavrel {

std::vector<ModuleStep> FrameworkModules();
// The pins, the graphics start-up and the standard stream types.
std::vector<ModuleStep> FrameworkCoreModules();
// The multimedia loaders.
std::vector<ModuleStep> DirectXLoaderModules();

}  // namespace tavrel
