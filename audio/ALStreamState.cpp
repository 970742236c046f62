/*
 * Names the stream and playback states and events for messages, and reports refused sure steps.
 * Surely tries Step. When the step is refused, Surely moves a device stream to where AfterRefusal
 * puts it, leaves a playback state unchanged, and reports the refusal. The trace receives every
 * refusal, while standard error receives only the first one counted by the caller's SaidOnce.
 */
#include "audio/ALStreamState.h"

#include "platform/trace.h"

namespace tavrel {
namespace {

// Each list is in the order of its enum, indexed by the enumerator's value.
constexpr std::string_view kStreamStateNames[kALStreamStates] = {"Closed", "Open", "Closing"};
constexpr std::string_view kStreamEventNames[kALStreamEvents] = {"Open", "OpenFailed", "Close", "Closed"};
constexpr std::string_view kPlaybackStateNames[kALPlaybackStates] = {"New",
                                                                     "Prefill",
                                                                     "Early",
                                                                     "Playing",
                                                                     "Paused",
                                                                     "Unpaced",
                                                                     "UnpacedPaused",
                                                                     "NewStopped",
                                                                     "PrefillStopped",
                                                                     "EarlyStopped",
                                                                     "PlayingStopped",
                                                                     "PausedStopped",
                                                                     "UnpacedStopped",
                                                                     "UnpacedPausedStopped"};
constexpr std::string_view kPlaybackEventNames[kALPlaybackEvents] = {"Cue",         "Pause", "Resume",
                                                                     "PrefillDone", "Stop",  "Reopened"};

// A value outside the table yields "?", so TALStreamState(7) is named "?".
template <class T, std::size_t N>
std::string_view NameIn(const std::string_view (&names)[N], T value) {
  return std::size_t(value) < N ? names[std::size_t(value)] : std::string_view("?");
}

// The refusal, said (the first of ASaid's) and traced; ANow is where the
// stream was left.
void SayRefused(const TALStreamName& AName, std::string_view AState, std::string_view AEvent, std::string_view ANow,
                SaidOnce& ASaid) {
  // The trace line is written for every refusal, before SaidOnce decides whether this one is said.
  if (TraceOn(TraceModule::Audio))
    TraceLine(TraceModule::Audio, "step refused")
        .Field("side", AName.Side)
        .Field("device", AName.Device)
        .Field("state", AState)
        .Field("event", AEvent)
        .Field("now", ANow);
  if (!ASaid.First()) return;
  // An empty device drops the quotes, and a state that did not move drops the "left" suffix. For
  // example, "input" with "Default", Open, Closed, Closed reads: input "Default": a sure step was
  // refused: Closed in state Open; the stream is left Closed.
  const bool device = !AName.Device.empty();
  const bool moved = ANow != AState;
  Say({AName.Side, device ? " \"" : "", AName.Device, device ? "\"" : "", ": a sure step was refused: ", AEvent,
       " in state ", AState, moved ? "; the stream is left " : "", moved ? ANow : ""});
}

}  // namespace

std::string_view NameOf(TALStreamState AState) { return NameIn(kStreamStateNames, AState); }
std::string_view NameOf(TALStreamEvent AEvent) { return NameIn(kStreamEventNames, AEvent); }
std::string_view NameOf(TALPlaybackState AState) { return NameIn(kPlaybackStateNames, AState); }
std::string_view NameOf(TALPlaybackEvent AEvent) { return NameIn(kPlaybackEventNames, AEvent); }

bool Surely(TALStreamState& AState, TALStreamEvent AEvent, const TALStreamName& AName, SaidOnce& ASaid) {
  if (Step(AState, AEvent)) return true;
  // The refusing state is kept before AfterRefusal overwrites it, so the message can show both.
  // For example, Open with Closed refused becomes Closed.
  const TALStreamState refusing = AState;
  AState = AfterRefusal(AState, AEvent);
  SayRefused(AName, NameOf(refusing), NameOf(AEvent), NameOf(AState), ASaid);
  return false;
}

bool Surely(TALPlaybackState& AState, TALPlaybackEvent AEvent, const TALStreamName& AName, SaidOnce& ASaid) {
  if (Step(AState, AEvent)) return true;
  // A refused playback step leaves the state as it was, so the state is passed as both before and
  // after and the message carries no "left" suffix.
  SayRefused(AName, NameOf(AState), NameOf(AEvent), NameOf(AState), ASaid);
  return false;
}

}  // namespace tavrel
