#pragma once
// The run state of a device stream, and the one function that changes it.
// Step moves a state on an event where the tables below say and returns
// true, or refuses where they say "-": it returns false and leaves the state
// as it was. A caller that meets a refusal does nothing more, so no step is
// ever taken that the tables do not list.
//
//   std::lock_guard guard(*FParams);                    // the device-state lock
//   if (!FParams->Step(TALStreamEvent::Close)) return;  // not open: nothing to close
//   if (!FRun.Step(TALPlaybackEvent::Resume)) return;   // not paused: nothing to restart
//
// Capture and playback alike keep their device's stream in the device-state
// object (TALAudioParams):
//
//   state \ event  Open   OpenFailed  Close    Closed
//   Closed         Open   -           -        -
//   Open           -      Closed      Closing  -
//   Closing        -      -           -        Closed
//
//   Closed   no handle.
//   Open     a handle, marked before the driver is asked (OpenFailed takes
//            the mark back when it refuses); the wave thread takes what
//            comes back on it.
//   Closing  the open mark is down while the handle is reset and closed:
//            what comes back meanwhile is dropped, and no other open or
//            close begins until Closed.
//
// Playback also keeps how far the stream it is sent has got, whether its
// device is open or not (a start met while it is closed still pauses, a
// stop still ends the stream, and Open plays on from where it was):
//
//   state          paused  prefill  paced  what it is
//   New            no      counted  no     made, never paused: Open plays at once
//   Prefill        yes     counted  no     a start: held until the prefill is queued
//   Early          no      counted  no     restarted before the prefill was queued
//   Playing        no      done     yes
//   Paused         yes     done     yes    a pause once playing
//   Unpaced        no      done     no     opened playing (Open) and never restarted
//   UnpacedPaused  yes     done     no
//
// "paced": a new buffer waits for a played one to come back, so the driver
// queue keeps the prefill's depth; otherwise every operation is handled as
// it comes. Each state has a stopped twin (NewStopped ... UnpacedPausedStopped):
// the stream's stop was handled, so the device plays out what it holds and
// a start with the same format reopens it rather than being dropped.
//
//   state \ event  Cue      Pause          Resume   PrefillDone
//   New            Prefill  Prefill        -        Unpaced
//   Prefill        Prefill  Prefill        Early    Paused
//   Early          Prefill  Prefill        -        Playing
//   Playing        Prefill  Paused         -        -
//   Paused         Prefill  Paused         Playing  -
//   Unpaced        Prefill  UnpacedPaused  -        -
//   UnpacedPaused  Prefill  UnpacedPaused  Playing  -
//
// A stopped state steps as its twin does and stays stopped. Two more events
// move between the twins, from every state: Stop (the stream's stop was
// handled) to the stopped one, Reopened (the device opened anew for a new
// stream) to the other. Cue is a start, an enabling or a flush: paused, the
// prefill counted anew. Prefill forgets whether it was restarted before,
// since every way out of it restarts the device: PrefillDone there is
// followed at once by Resume.
#include <cstdint>

namespace tavrel {

enum class TALStreamState : uint8_t { Closed, Open, Closing };
enum class TALStreamEvent : uint8_t { Open, OpenFailed, Close, Closed };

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
enum class TALPlaybackEvent : uint8_t { Cue, Pause, Resume, PrefillDone, Stop, Reopened };

inline constexpr int kALStreamStates = 3;
inline constexpr int kALStreamEvents = 4;
inline constexpr int kALPlaybackStates = 14;
inline constexpr int kALPlaybackEvents = 6;

bool Step(TALStreamState& AState, TALStreamEvent AEvent);
bool Step(TALPlaybackState& AState, TALPlaybackEvent AEvent);

// The columns of the playback table.
bool IsPaused(TALPlaybackState AState);
bool IsPrefilling(TALPlaybackState AState);  // the prefill is still counted
bool IsPaced(TALPlaybackState AState);
bool IsStopped(TALPlaybackState AState);

}  // namespace tavrel
