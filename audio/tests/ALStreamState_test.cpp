// The run-state tables held to what their header says of them, not to a
// copy: the device stream's life as its prose tells it, the playback run's
// steps by what each event means for the columns, the stopped twins, and
// what a refused step its caller was sure of says and leaves.
#include "audio/ALStreamState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/trace_switch.h"

namespace tavrel {
namespace {

using P = TALPlaybackState;
using E = TALPlaybackEvent;

const char* const kPlaybackStateNames[] = {"New",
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
const char* const kPlaybackEventNames[] = {"Cue", "Pause", "Resume", "PrefillDone", "Stop", "Reopened"};

std::vector<P> AllStates() {
  std::vector<P> all;
  for (int s = 0; s < kALPlaybackStates; ++s) all.push_back(P(s));
  return all;
}

// Where the event leads from the state; nothing where it is refused, which
// must leave the state as it was.
std::optional<P> After(P AState, E AEvent) {
  P state = AState;
  if (Step(state, AEvent)) return state;
  EXPECT_EQ(state, AState) << "moved while refusing";
  return std::nullopt;
}

std::string Name(P AState) { return kPlaybackStateNames[int(AState)]; }
std::string Name(P AState, E AEvent) {
  return std::string(kPlaybackStateNames[int(AState)]) + " on " + kPlaybackEventNames[int(AEvent)];
}

// Open is marked before the driver is asked and OpenFailed takes the mark
// back; Close begins the reset and close, Closed ends it; while it closes
// no other open or close begins. Each walk starts Closed: the events taken
// in turn, then the first one refused (if any), and where it stands.
TEST(ALStreamState, TheDeviceStreamOpensAndClosesOnlyInTurn) {
  using S = TALStreamState;
  using V = TALStreamEvent;
  struct Walk {
    const char* what;
    std::vector<V> events;
    size_t taken;  // the events taken before the first refusal
    S end;
  };
  const Walk walks[] = {
      {"an open the driver refused", {V::Open, V::OpenFailed}, 2, S::Closed},
      {"an open, then its close", {V::Open, V::Close, V::Closed}, 3, S::Closed},
      {"a second life", {V::Open, V::Close, V::Closed, V::Open}, 4, S::Open},
      {"nothing to close", {V::Close}, 0, S::Closed},
      {"nothing closing", {V::Closed}, 0, S::Closed},
      {"nothing opening", {V::OpenFailed}, 0, S::Closed},
      {"an open twice", {V::Open, V::Open}, 1, S::Open},
      {"closed without a close", {V::Open, V::Closed}, 1, S::Open},
      {"an open while closing", {V::Open, V::Close, V::Open}, 2, S::Closing},
      {"a close while closing", {V::Open, V::Close, V::Close}, 2, S::Closing},
      {"a failed open while closing", {V::Open, V::Close, V::OpenFailed}, 2, S::Closing},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.what);
    S state = S::Closed;
    size_t taken = 0;
    while (taken < w.events.size() && Step(state, w.events[taken])) ++taken;
    EXPECT_EQ(taken, w.taken);
    EXPECT_EQ(int(state), int(w.end));
  }
  S unknown = S(kALStreamStates);
  EXPECT_FALSE(Step(unknown, V::Open)) << "a state the table does not know";
}

// Cue is a start, an enabling or a flush: from every state to Prefill, the
// stream paused and the prefill counted anew.
TEST(ALStreamState, CueLeadsEveryStateToThePrefill) {
  for (P from : AllStates()) {
    SCOPED_TRACE(Name(from, E::Cue));
    const std::optional<P> to = After(from, E::Cue);
    ASSERT_TRUE(to);
    EXPECT_EQ(Name(*to), Name(IsStopped(from) ? P::PrefillStopped : P::Prefill));
    EXPECT_TRUE(IsPaused(*to));
    EXPECT_TRUE(IsPrefilling(*to));
    EXPECT_FALSE(IsPaced(*to));
  }
}

// Each event by what it means for the columns: which states take it, and
// what it changes and keeps of the paused, prefill and paced columns.
TEST(ALStreamState, EachEventChangesOnlyWhatItMeans) {
  struct Meaning {
    E event;
    const char* taken;
    bool (*takes)(P from);
    void (*holds)(P from, P to);
  };
  const Meaning meanings[] = {
      {E::Pause, "in every state", [](P) { return true; },
       [](P from, P to) {
         EXPECT_TRUE(IsPaused(to));
         EXPECT_EQ(IsPrefilling(to), IsPrefilling(from));
         EXPECT_EQ(IsPaced(to), IsPaced(from));
       }},
      {E::Resume, "where paused", IsPaused,
       [](P from, P to) {
         EXPECT_FALSE(IsPaused(to));
         EXPECT_EQ(IsPrefilling(to), IsPrefilling(from));
         EXPECT_EQ(IsPaced(to), !IsPrefilling(from)) << "paced once the prefill is done";
       }},
      {E::PrefillDone, "where the prefill is counted", IsPrefilling,
       [](P from, P to) {
         EXPECT_FALSE(IsPrefilling(to));
         EXPECT_EQ(IsPaused(to), IsPaused(from));
         const bool neverPaused = from == P::New || from == P::NewStopped;
         EXPECT_EQ(IsPaced(to), !neverPaused) << "paced, but for a stream Open plays at once";
       }},
  };
  for (const Meaning& m : meanings)
    for (P from : AllStates()) {
      SCOPED_TRACE(Name(from, m.event));
      const std::optional<P> to = After(from, m.event);
      EXPECT_EQ(to.has_value(), m.takes(from)) << "taken " << m.taken;
      if (to) m.holds(from, *to);
    }
}

// Stop leads every state to its stopped twin, Reopened to the other; the
// twins share their columns, and only the twins are stopped.
TEST(ALStreamState, StopAndReopenedMoveBetweenTheTwins) {
  constexpr int kTwins = kALPlaybackStates / 2;
  for (P from : AllStates()) {
    SCOPED_TRACE(Name(from));
    const P running = P(int(from) % kTwins), stopped = P(int(running) + kTwins);
    EXPECT_EQ(IsStopped(from), int(from) >= kTwins);
    EXPECT_EQ(IsPaused(running), IsPaused(stopped));
    EXPECT_EQ(IsPrefilling(running), IsPrefilling(stopped));
    EXPECT_EQ(IsPaced(running), IsPaced(stopped));
    EXPECT_EQ(After(from, E::Stop), std::optional<P>(stopped));
    EXPECT_EQ(After(from, E::Reopened), std::optional<P>(running));
  }
}

// A stopped state steps on every other event as its twin does, and stays
// stopped.
TEST(ALStreamState, AStoppedStateStepsAsItsTwinAndStaysStopped) {
  constexpr int kTwins = kALPlaybackStates / 2;
  for (int s = 0; s < kTwins; ++s)
    for (E event : {E::Cue, E::Pause, E::Resume, E::PrefillDone}) {
      const P running = P(s), stopped = P(s + kTwins);
      SCOPED_TRACE(Name(stopped, event));
      const std::optional<P> twin = After(running, event), own = After(stopped, event);
      ASSERT_EQ(own.has_value(), twin.has_value());
      if (own) {
        EXPECT_TRUE(IsStopped(*own));
        EXPECT_EQ(Name(*own), Name(P(int(*twin) + kTwins)));
      }
    }
}

// New is made, never paused: nothing leads to it or its twin but the
// moves between the two.
TEST(ALStreamState, NewIsOnlyEverTheFirstState) {
  const auto isNew = [](P state) { return state == P::New || state == P::NewStopped; };
  for (P from : AllStates())
    for (int e = 0; e < kALPlaybackEvents; ++e) {
      const E event = E(e);
      if (isNew(from) && (event == E::Stop || event == E::Reopened)) continue;
      SCOPED_TRACE(Name(from, event));
      const std::optional<P> to = After(from, event);
      EXPECT_FALSE(to && isNew(*to)) << "led to " << Name(*to);
    }
}

TEST(ALStreamState, OnlyEventsEveryStateTakesStepWithoutAnAnswer) {
  static_assert(TakenInEveryState(E::Cue) && TakenInEveryState(E::Pause) && TakenInEveryState(E::Stop) &&
                TakenInEveryState(E::Reopened));
  static_assert(!TakenInEveryState(E::Resume) && !TakenInEveryState(E::PrefillDone));
  P state = P::PlayingStopped;
  StepInEveryState<E::Pause>(state);
  EXPECT_EQ(Name(state), "PausedStopped");
  P unknown = P(kALPlaybackStates);
  EXPECT_FALSE(Step(unknown, E::Stop)) << "a state the table does not know";
}

// A refusal its caller was sure could not come is said in every build,
// the first of a stream's on standard error (later ones counted) and every
// one in the trace; a device stream is left where the refused event's
// truth puts it, Closed after Closed or OpenFailed, so that the next open
// is taken; a playback run stays as it was.
TEST(ALStreamState, ARefusedSureStepIsSaidAndLeavesTheStreamWhereItsTruthIs) {
  using S = TALStreamState;
  using V = TALStreamEvent;
  struct Case {
    std::vector<V> before;  // the steps that lead to the state
    V refused;
    const char* said;
    S left;
  };
  const Case cases[] = {
      {{V::Open}, V::Closed, "Closed in state Open; the stream is left Closed", S::Closed},
      {{V::Open, V::Close}, V::OpenFailed, "OpenFailed in state Closing; the stream is left Closed", S::Closed},
      {{}, V::Closed, "Closed in state Closed", S::Closed},
      {{}, V::OpenFailed, "OpenFailed in state Closed", S::Closed},
      {{V::Open, V::Close}, V::Close, "Close in state Closing", S::Closing},
      {{V::Open}, V::Open, "Open in state Open", S::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    S state = S::Closed;
    for (V e : c.before) ASSERT_TRUE(Step(state, e));
    const S refusing = state;
    SaidOnce refusals;
    testing::internal::CaptureStderr();
    {
      test::TraceSwitch on("audio");
      EXPECT_FALSE(Surely(state, c.refused, {"input", "Default"}, refusals));
      EXPECT_EQ(int(state), int(c.left));
      // Again from where it was left: counted, traced, not said twice.
      S again = c.left;
      Surely(again, c.refused, {"input", "Default"}, refusals);
    }
    const std::string traced = testing::internal::GetCapturedStderr();
    const std::string line = std::string("Tavrel: input \"Default\": a sure step was refused: ") + c.said + "\n";
    EXPECT_EQ(traced.find(line), traced.rfind(line)) << traced;
    EXPECT_NE(traced.find(line), std::string::npos) << traced;
    EXPECT_EQ(refusals.Count(), 2u);
    const std::string trace = "step refused: side=input device=Default state=" + std::string(NameOf(refusing)) +
                              " event=" + std::string(NameOf(c.refused)) + " now=" + std::string(NameOf(c.left));
    EXPECT_NE(traced.find(trace), std::string::npos) << traced;
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 3) << traced;
    if (c.left == S::Closed) {
      EXPECT_TRUE(Step(state, V::Open)) << "the next open";
    }
  }
  // A step taken says nothing.
  S closed = S::Closed;
  SaidOnce none;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Surely(closed, V::Open, {"input", "Default"}, none));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(int(closed), int(S::Open));
}

// A playback run's refusal leaves the run as it was; it may be met on every
// buffer, so it is said once.
TEST(ALStreamState, ARefusedSurePlaybackStepIsSaidOnceAndMovesNothing) {
  P state = P::Playing;
  SaidOnce refusals;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(Surely(state, E::PrefillDone, {"output", "Out A"}, refusals));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tavrel: output \"Out A\": a sure step was refused: PrefillDone in state Playing\n");
  EXPECT_EQ(Name(state), "Playing");
  EXPECT_EQ(refusals.Count(), 100u);
  P prefill = P::PrefillStopped;
  EXPECT_TRUE(Surely(prefill, E::PrefillDone, {"output", "Out A"}, refusals));
  EXPECT_EQ(Name(prefill), "PausedStopped");
  // What is said names every state and event as the tables do.
  for (int s = 0; s < kALPlaybackStates; ++s) EXPECT_EQ(NameOf(P(s)), kPlaybackStateNames[s]);
  for (int e = 0; e < kALPlaybackEvents; ++e) EXPECT_EQ(NameOf(E(e)), kPlaybackEventNames[e]);
}

}  // namespace
}  // namespace tavrel
