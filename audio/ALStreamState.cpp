#include "audio/ALStreamState.h"

#include <optional>

namespace tavrel {

namespace {

using SS = TALStreamState;
using PS = TALPlaybackState;

// clang-format off
// Rows in the order of the states, columns in the order of the events; an
// empty cell is a refusal.
constexpr std::optional<SS> kStreamSteps[kALStreamStates][kALStreamEvents] = {
    /* Closed  */ {SS::Open, {}, {}, {}},
    /* Open    */ {{}, SS::Closed, SS::Closing, {}},
    /* Closing */ {{}, {}, {}, SS::Closed},
};

// Cue, Pause, Resume, PrefillDone, Stop, Reopened.
constexpr std::optional<PS> kPlaybackSteps[kALPlaybackStates][kALPlaybackEvents] = {
    /* New           */ {PS::Prefill, PS::Prefill, {}, PS::Unpaced, PS::NewStopped, PS::New},
    /* Prefill       */ {PS::Prefill, PS::Prefill, PS::Early, PS::Paused, PS::PrefillStopped, PS::Prefill},
    /* Early         */ {PS::Prefill, PS::Prefill, {}, PS::Playing, PS::EarlyStopped, PS::Early},
    /* Playing       */ {PS::Prefill, PS::Paused, {}, {}, PS::PlayingStopped, PS::Playing},
    /* Paused        */ {PS::Prefill, PS::Paused, PS::Playing, {}, PS::PausedStopped, PS::Paused},
    /* Unpaced       */ {PS::Prefill, PS::UnpacedPaused, {}, {}, PS::UnpacedStopped, PS::Unpaced},
    /* UnpacedPaused */ {PS::Prefill, PS::UnpacedPaused, PS::Playing, {}, PS::UnpacedPausedStopped, PS::UnpacedPaused},
    /* NewStopped           */ {PS::PrefillStopped, PS::PrefillStopped, {}, PS::UnpacedStopped, PS::NewStopped, PS::New},
    /* PrefillStopped       */ {PS::PrefillStopped, PS::PrefillStopped, PS::EarlyStopped, PS::PausedStopped,
                                PS::PrefillStopped, PS::Prefill},
    /* EarlyStopped         */ {PS::PrefillStopped, PS::PrefillStopped, {}, PS::PlayingStopped, PS::EarlyStopped,
                                PS::Early},
    /* PlayingStopped       */ {PS::PrefillStopped, PS::PausedStopped, {}, {}, PS::PlayingStopped, PS::Playing},
    /* PausedStopped        */ {PS::PrefillStopped, PS::PausedStopped, PS::PlayingStopped, {}, PS::PausedStopped,
                                PS::Paused},
    /* UnpacedStopped       */ {PS::PrefillStopped, PS::UnpacedPausedStopped, {}, {}, PS::UnpacedStopped,
                                PS::Unpaced},
    /* UnpacedPausedStopped */ {PS::PrefillStopped, PS::UnpacedPausedStopped, PS::PlayingStopped, {},
                                PS::UnpacedPausedStopped, PS::UnpacedPaused},
};
// clang-format on

// The columns of the playback table, for a state and its stopped twin.
struct TALPlaybackFacts {
  bool Paused, Prefilling, Paced;
};
constexpr TALPlaybackFacts kPlaybackFacts[kALPlaybackStates / 2] = {
    /* New           */ {false, true, false},
    /* Prefill       */ {true, true, false},
    /* Early         */ {false, true, false},
    /* Playing       */ {false, false, true},
    /* Paused        */ {true, false, true},
    /* Unpaced       */ {false, false, false},
    /* UnpacedPaused */ {true, false, false},
};

template <class State, class Event, int N, int M>
bool StepBy(const std::optional<State> (&ATable)[N][M], State& AState, Event AEvent) {
  const auto row = size_t(AState), column = size_t(AEvent);
  if (row >= size_t(N) || column >= size_t(M) || !ATable[row][column]) return false;
  AState = *ATable[row][column];
  return true;
}

const TALPlaybackFacts& Facts(TALPlaybackState AState) {
  return kPlaybackFacts[size_t(AState) % (kALPlaybackStates / 2)];
}

}  // namespace

bool Step(TALStreamState& AState, TALStreamEvent AEvent) { return StepBy(kStreamSteps, AState, AEvent); }

bool Step(TALPlaybackState& AState, TALPlaybackEvent AEvent) { return StepBy(kPlaybackSteps, AState, AEvent); }

bool IsPaused(TALPlaybackState AState) { return Facts(AState).Paused; }
bool IsPrefilling(TALPlaybackState AState) { return Facts(AState).Prefilling; }
bool IsPaced(TALPlaybackState AState) { return Facts(AState).Paced; }
bool IsStopped(TALPlaybackState AState) { return size_t(AState) >= kALPlaybackStates / 2; }

}  // namespace tavrel
