#include "audio/ALStreamState.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace tavrel {
namespace {

const char* const kStreamStateNames[] = {"Closed", "Open", "Closing"};
const char* const kStreamEventNames[] = {"Open", "OpenFailed", "Close", "Closed"};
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

// Each cell: where the event leads, or nothing where it is refused.
template <class State, int Events>
struct StepRow {
  State from;
  std::optional<State> to[Events];
};

// Steps every state of the rows on every event: an allowed step lands where
// the row says; a refused one says so and leaves the state as it was.
template <class State, class Event, int States, int Events>
void ExpectSteps(const StepRow<State, Events> (&ARows)[States], const char* const* AStateNames,
                 const char* const* AEventNames) {
  std::set<int> covered;
  for (const StepRow<State, Events>& row : ARows) {
    covered.insert(int(row.from));
    for (int e = 0; e < Events; ++e) {
      SCOPED_TRACE(std::string(AStateNames[int(row.from)]) + " on " + AEventNames[e]);
      State state = row.from;
      const bool moved = Step(state, Event(e));
      if (row.to[e]) {
        EXPECT_TRUE(moved) << "refused";
        EXPECT_EQ(AStateNames[int(state)], std::string(AStateNames[int(*row.to[e])]));
      } else {
        EXPECT_FALSE(moved) << "allowed, to " << AStateNames[int(state)];
        EXPECT_EQ(AStateNames[int(state)], std::string(AStateNames[int(row.from)])) << "moved while refusing";
      }
    }
  }
  EXPECT_EQ(covered.size(), size_t(States)) << "every state has its one row";
}

TEST(ALStreamState, TheDeviceStreamStepsOnlyAsItsTableSays) {
  using S = TALStreamState;
  constexpr std::nullopt_t no = std::nullopt;
  // Open, OpenFailed, Close, Closed.
  const StepRow<S, kALStreamEvents> rows[] = {
      {S::Closed, {S::Open, no, no, no}},
      {S::Open, {no, S::Closed, S::Closing, no}},
      {S::Closing, {no, no, no, S::Closed}},
  };
  static_assert(std::size(rows) == kALStreamStates);
  ExpectSteps<S, TALStreamEvent>(rows, kStreamStateNames, kStreamEventNames);
}

TEST(ALStreamState, ThePlaybackRunStepsOnlyAsItsTableSays) {
  using P = TALPlaybackState;
  constexpr std::nullopt_t no = std::nullopt;
  // Cue, Pause, Resume, PrefillDone, Stop, Reopened.
  const StepRow<P, kALPlaybackEvents> rows[] = {
      {P::New, {P::Prefill, P::Prefill, no, P::Unpaced, P::NewStopped, P::New}},
      {P::Prefill, {P::Prefill, P::Prefill, P::Early, P::Paused, P::PrefillStopped, P::Prefill}},
      {P::Early, {P::Prefill, P::Prefill, no, P::Playing, P::EarlyStopped, P::Early}},
      {P::Playing, {P::Prefill, P::Paused, no, no, P::PlayingStopped, P::Playing}},
      {P::Paused, {P::Prefill, P::Paused, P::Playing, no, P::PausedStopped, P::Paused}},
      {P::Unpaced, {P::Prefill, P::UnpacedPaused, no, no, P::UnpacedStopped, P::Unpaced}},
      {P::UnpacedPaused, {P::Prefill, P::UnpacedPaused, P::Playing, no, P::UnpacedPausedStopped, P::UnpacedPaused}},
      {P::NewStopped, {P::PrefillStopped, P::PrefillStopped, no, P::UnpacedStopped, P::NewStopped, P::New}},
      {P::PrefillStopped,
       {P::PrefillStopped, P::PrefillStopped, P::EarlyStopped, P::PausedStopped, P::PrefillStopped, P::Prefill}},
      {P::EarlyStopped, {P::PrefillStopped, P::PrefillStopped, no, P::PlayingStopped, P::EarlyStopped, P::Early}},
      {P::PlayingStopped, {P::PrefillStopped, P::PausedStopped, no, no, P::PlayingStopped, P::Playing}},
      {P::PausedStopped, {P::PrefillStopped, P::PausedStopped, P::PlayingStopped, no, P::PausedStopped, P::Paused}},
      {P::UnpacedStopped, {P::PrefillStopped, P::UnpacedPausedStopped, no, no, P::UnpacedStopped, P::Unpaced}},
      {P::UnpacedPausedStopped,
       {P::PrefillStopped, P::UnpacedPausedStopped, P::PlayingStopped, no, P::UnpacedPausedStopped, P::UnpacedPaused}},
  };
  static_assert(std::size(rows) == kALPlaybackStates);
  ExpectSteps<P, TALPlaybackEvent>(rows, kPlaybackStateNames, kPlaybackEventNames);
}

}  // namespace
}  // namespace tavrel
