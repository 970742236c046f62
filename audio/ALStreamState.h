#pragma once
// The run state of a device stream, and the one function that changes it.
// Step moves a state on an event where the tables below say and returns
// true, or refuses where a cell is empty: it returns false and leaves the
// state as it was. A caller that meets a refusal does nothing more, so no
// step is ever taken that the tables do not list. Step's answer cannot be
// dropped: a caller that cannot meet a refusal says so, with
// StepInEveryState for an event every state takes (checked as it compiles)
// or Surely where it holds the lock and knows the state (a refusal is said,
// in every build).
//
//   std::lock_guard guard(*FParams);                    // the device-state lock
//   if (!FParams->Step(TALStreamEvent::Close)) return;  // not open: nothing to close
//   if (!FRun.Step(TALPlaybackEvent::Resume)) return;   // not paused: nothing to restart
//   StepInEveryState<TALPlaybackEvent::Cue>(state);     // a start: whatever the state
//
// The tables are written once, here; ALStreamState_test.cpp holds them to
// what this header says of them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/say.h"

namespace tavrel {

// Capture and playback alike keep their device's stream in the device-state
// object (TALAudioParams):
//   Closed   no handle.
//   Open     a handle, marked before the driver is asked (OpenFailed takes
//            the mark back when it refuses); the wave thread takes what
//            comes back on it.
//   Closing  the open mark is down while the handle is reset and closed:
//            what comes back meanwhile is dropped, and no other open or
//            close begins until Closed.
enum class TALStreamState : uint8_t { Closed, Open, Closing };
enum class TALStreamEvent : uint8_t { Open, OpenFailed, Close, Closed };

inline constexpr int kALStreamStates = 3;
inline constexpr int kALStreamEvents = 4;

// clang-format off
inline constexpr std::optional<TALStreamState> kALStreamSteps[kALStreamStates][kALStreamEvents] = {
    //             Open                  OpenFailed              Close                    Closed
    /* Closed  */ {TALStreamState::Open, {},                     {},                      {}},
    /* Open    */ {{},                   TALStreamState::Closed, TALStreamState::Closing, {}},
    /* Closing */ {{},                   {},                     {},                      TALStreamState::Closed},
};
// clang-format on

// Playback also keeps how far the stream it is sent has got, whether its
// device is open or not (a start met while it is closed still pauses, a
// stop still ends the stream, and Open plays on from where it was):
//   New            made, never paused: Open plays at once.
//   Prefill        a start: held until the prefill is queued.
//   Early          restarted before the prefill was queued.
//   Playing
//   Paused         a pause once playing.
//   Unpaced        opened playing (Open) and never restarted.
//   UnpacedPaused
// Each has a stopped twin (NewStopped ... UnpacedPausedStopped): the
// stream's stop was handled, so the device plays out what it holds and a
// start with the same format reopens it rather than being dropped.
enum class TALPlaybackState : uint8_t {
  New,
  Prefill,
  Early,
  Playing,
  Paused,
  Unpaced,
  UnpacedPaused,
  NewStopped,
  PrefillStopped,
  EarlyStopped,
  PlayingStopped,
  PausedStopped,
  UnpacedStopped,
  UnpacedPausedStopped,
};
// Cue is a start, an enabling or a flush; Pause and Resume the device's
// pause and restart; PrefillDone the prefill queued (or no longer waited
// for); Stop the stream's stop handled; Reopened the device opened anew for
// a new stream.
enum class TALPlaybackEvent : uint8_t { Cue, Pause, Resume, PrefillDone, Stop, Reopened };

inline constexpr int kALPlaybackStates = 14;
inline constexpr int kALPlaybackEvents = 6;

// What the code reads of a state, the same for a state and its twin:
// paused (a restart to make, pumps owed), the prefill still counted, and
// paced (a new buffer waits for a played one to come back, so the driver
// queue keeps the prefill's depth; otherwise every operation is handled as
// it comes).
struct TALPlaybackColumns {
  bool Paused, Prefilling, Paced;
};

// clang-format off
inline constexpr TALPlaybackColumns kALPlaybackColumns[kALPlaybackStates / 2] = {
    //                    paused  prefill  paced
    /* New           */ {false,  true,    false},
    /* Prefill       */ {true,   true,    false},
    /* Early         */ {false,  true,    false},
    /* Playing       */ {false,  false,   true},
    /* Paused        */ {true,   false,   true},
    /* Unpaced       */ {false,  false,   false},
    /* UnpacedPaused */ {true,   false,   false},
};

// The steps of a state on the first four events; a stopped state steps as
// its twin does and stays stopped. Stop leads every state to its stopped
// twin, Reopened to the other. What the table says, and the tests hold it to:
// - Cue leads every state to Prefill: paused, the prefill counted anew.
// - Pause is taken everywhere and pauses, keeping the prefill and the pace.
// - Resume is taken where paused, keeps the prefill, and paces once the
//   prefill is done.
// - PrefillDone is taken where the prefill is counted and keeps the pause;
//   it paces, but for a stream never paused (New), which Open plays at once.
//   Prefill forgets whether it was restarted before, since every way out
//   of it restarts the device: PrefillDone there is followed at once by
//   Resume.
// - New is only ever the first state: nothing leads to it but Reopened from
//   its own twin.
inline constexpr int kALPlaybackTableEvents = 4;
namespace stream_steps {
using enum TALPlaybackState;
inline constexpr std::optional<TALPlaybackState> kPlayback[kALPlaybackStates / 2][kALPlaybackTableEvents] = {
    //                    Cue      Pause          Resume   PrefillDone
    /* New           */ {Prefill, Prefill,       {},      Unpaced},
    /* Prefill       */ {Prefill, Prefill,       Early,   Paused},
    /* Early         */ {Prefill, Prefill,       {},      Playing},
    /* Playing       */ {Prefill, Paused,        {},      {}},
    /* Paused        */ {Prefill, Paused,        Playing, {}},
    /* Unpaced       */ {Prefill, UnpacedPaused, {},      {}},
    /* UnpacedPaused */ {Prefill, UnpacedPaused, Playing, {}},
};
}  // namespace stream_steps
inline constexpr const auto& kALPlaybackSteps = stream_steps::kPlayback;
// clang-format on

[[nodiscard]] constexpr bool Step(TALStreamState& AState, TALStreamEvent AEvent) {
  const int row = int(AState), column = int(AEvent);
  if (row >= kALStreamStates || column >= kALStreamEvents || !kALStreamSteps[row][column]) return false;
  AState = *kALStreamSteps[row][column];
  return true;
}

[[nodiscard]] constexpr bool Step(TALPlaybackState& AState, TALPlaybackEvent AEvent) {
  constexpr int kTwins = kALPlaybackStates / 2;
  const int state = int(AState), twin = state % kTwins, stopped = state - twin;
  if (state >= kALPlaybackStates) return false;
  if (AEvent == TALPlaybackEvent::Stop) {
    AState = TALPlaybackState(twin + kTwins);
  } else if (AEvent == TALPlaybackEvent::Reopened) {
    AState = TALPlaybackState(twin);
  } else {
    const int column = int(AEvent);
    if (column >= kALPlaybackTableEvents || !kALPlaybackSteps[twin][column]) return false;
    AState = TALPlaybackState(int(*kALPlaybackSteps[twin][column]) + stopped);
  }
  return true;
}

// The columns.
constexpr bool IsStopped(TALPlaybackState AState) { return int(AState) >= kALPlaybackStates / 2; }
constexpr const TALPlaybackColumns& Columns(TALPlaybackState AState) {
  return kALPlaybackColumns[int(AState) % (kALPlaybackStates / 2)];
}
constexpr bool IsPaused(TALPlaybackState AState) { return Columns(AState).Paused; }
constexpr bool IsPrefilling(TALPlaybackState AState) { return Columns(AState).Prefilling; }
constexpr bool IsPaced(TALPlaybackState AState) { return Columns(AState).Paced; }

// Whether every state takes AEvent.
constexpr bool TakenInEveryState(TALPlaybackEvent AEvent) {
  for (int s = 0; s < kALPlaybackStates; ++s)
    if (TALPlaybackState state = TALPlaybackState(s); !Step(state, AEvent)) return false;
  return true;
}

// A step no state refuses; an event some state refuses does not compile.
template <TALPlaybackEvent AEvent>
constexpr void StepInEveryState(TALPlaybackState& AState) {
  static_assert(TakenInEveryState(AEvent), "a state refuses this event: take the answer of Step");
  [[maybe_unused]] const bool stepped = Step(AState, AEvent);
}

// The names of the states and events, as the tables write them.
std::string_view NameOf(TALStreamState AState);
std::string_view NameOf(TALStreamEvent AEvent);
std::string_view NameOf(TALPlaybackState AState);
std::string_view NameOf(TALPlaybackEvent AEvent);

// Who a stream is, in what is said of it: 'input "Default"', or the side
// alone where no device is known.
struct TALStreamName {
  std::string_view Side;  // "input", "output"
  std::string_view Device;
};

// Where a device stream stands once a sure step was refused: Closed after
// Closed or OpenFailed, whose truth is that the handle is closed or was
// never made (so that the next open is taken rather than meeting a close
// still under way); as it was after any other event.
constexpr TALStreamState AfterRefusal(TALStreamState AState, TALStreamEvent AEvent) {
  return AEvent == TALStreamEvent::Closed || AEvent == TALStreamEvent::OpenFailed ? TALStreamState::Closed : AState;
}

// The answer of a step its caller has made sure of: it holds the state's
// lock and has just seen or made the state that takes the event. A refusal
// is a fault of the caller or of the table. In every build it is said: on
// standard error the first of ASaid's (later ones only counted, so that a
// refusal met on every buffer does not flood it), and in the trace (module
// audio) every one:
//
//   Tavrel: input "Default": a sure step was refused: Closed in state Open; the stream is left Closed
//   trace 8412.067321 audio [tavrel #1] step refused: side=input device=Default state=Open event=Closed now=Closed
//
// A device stream is then left where AfterRefusal says, a playback run as
// it was. True when the step was taken.
//
//   Surely(state, TALStreamEvent::OpenFailed, {"input", device}, refusals);  // open since our own Open
bool Surely(TALStreamState& AState, TALStreamEvent AEvent, const TALStreamName& AName, SaidOnce& ASaid);
bool Surely(TALPlaybackState& AState, TALPlaybackEvent AEvent, const TALStreamName& AName, SaidOnce& ASaid);

}  // namespace tavrel
