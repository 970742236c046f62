#pragma once
// The signal folder's module start-up lists, and the whole list of a
// program built on the signal layer.
//
//   ModuleRun run(SignalStackModules());
//
// SLClockGen records the calling thread as the GUI thread. SLInternalStore
// starts the global pool's 200 ms trimming timer on that thread (which must
// pump messages for it to tick); its finish stops the timer and hands every
// pooled block back to the heap. SLStreamTypes registers the buffer stream
// types, ALStreamTypes the audio one.
#include <vector>

#include "platform/modules.h"

namespace tavrel {

// SLClockGen, SLInternalStore, SLStreamTypes: after the first routine
// bindings (math/binding.h).
std::vector<ModuleStep> SignalModules();
// ALStreamTypes: after the media buffer's routine binding.
std::vector<ModuleStep> AudioStreamTypeModules();

// Every step of a program built on the signal layer, each module after
// those it uses: the trace's switch (platform/trace.h); the pins, the
// component collection and the standard stream types; the library loaders,
// `resampleSteps` (the resize binding) and the first routine bindings; the
// buffer pool and the buffer stream types; the multimedia loaders; the
// media buffer and norm bindings and the audio stream type; `windowSteps`
// (the theme bindings, the window layer's classes with the charts', the
// controls and their cursor); the audio routine binding last.
std::vector<ModuleStep> SignalStackModules(std::vector<ModuleStep> resampleSteps = {},
                                           std::vector<ModuleStep> windowSteps = {});

}  // namespace tavrel
