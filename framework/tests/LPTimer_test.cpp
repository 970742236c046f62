/*
 * Tests the low-priority timer against a manual clock: each test configures a TLPTimer, then uses
 * After to move the clock and pump this thread's messages, counting how often the handler ran. The
 * fixture installs the clock in SetUp. TearDown destroys the timer before removing the clock, then
 * restores the timer limit that one test lowers to 0. A tick is expected only when the timer is
 * enabled, has a nonzero interval and has a handler. Changes restart the interval, and failures of
 * the handler or of timer creation are checked for how they are reported.
 */
#include "framework/LPTimer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/classinfo.h"

namespace tavrel {
namespace {

// A timer on this thread with a manual clock: time moves only when the test
// advances it, and ticks arrive only when the test pumps.
class TimerTest : public testing::Test {
 protected:
  void SetUp() override { SetMessageClock(clock_); }
  void TearDown() override {
    // The timer goes first, while the manual clock is still the message clock.
    timer_.reset();
    SetMessageClock(nullptr);
    // This also restores the limit when a test fails before putting it back itself.
    SetTimerLimit(savedLimit_);
  }

  TNotifyEvent Handler() {
    return TNotifyEvent(
        [this](TObject* sender) {
          ++ticks_;
          lastSender_ = sender;
        },
        nullptr, "Tick");
  }
  // Moves the clock and pumps; the ticks that arrived.
  int After(uint64_t ms) {
    clock_->Advance(ms);
    const int before = ticks_;
    ProcessMessages();
    // Only ticks delivered by this pump are counted: 3 before and 4 after gives 1.
    return ticks_ - before;
  }

  // This is read before any test changes the limit, so TearDown has the original.
  const size_t savedLimit_ = TimerLimit();
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(1000);
  ComponentPtr<TLPTimer> timer_ = TComponent::CreateUnowned<TLPTimer>();
  int ticks_ = 0;
  TObject* lastSender_ = nullptr;
};

TEST_F(TimerTest, DefaultsTickOnceASecondWithTheTimerAsSender) {
  EXPECT_TRUE(timer_->Enabled());
  EXPECT_EQ(timer_->Interval(), 1000u);
  EXPECT_FALSE(timer_->OnTimer());
  // The timer is enabled with 1000 ms, yet nothing arrives without a handler. The interval counts
  // from SetOnTimer, so 999 ms give no tick and the next 1 ms gives one.
  EXPECT_EQ(After(5000), 0);  // no handler, no timer
  timer_->SetOnTimer(Handler());
  EXPECT_EQ(After(999), 0);
  EXPECT_EQ(After(1), 1);
  EXPECT_EQ(lastSender_, timer_.get());
  EXPECT_EQ(After(1000), 1);
}

TEST_F(TimerTest, TicksOnlyWhenAllThreeConditionsHold) {
  const struct {
    bool enabled;
    uint32_t interval;
    bool handler;
    bool ticks;
  } cases[] = {
      {true, 100, true, true},   {false, 100, true, false}, {true, 0, true, false},
      {true, 100, false, false}, {false, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.interval << " " << c.handler);
    auto timer = TComponent::CreateUnowned<TLPTimer>();
    timer->SetEnabled(c.enabled);
    timer->SetInterval(c.interval);
    timer->SetOnTimer(c.handler ? Handler() : TNotifyEvent());
    // Each case's timer is made at the current clock time, so each 100 ms pump is exactly one
    // interval and yields one tick or none.
    EXPECT_EQ(After(100), c.ticks ? 1 : 0);
    EXPECT_EQ(After(100), c.ticks ? 1 : 0);
  }
}

TEST_F(TimerTest, UnchangedEnabledOrIntervalKeepsTheRunningInterval) {
  timer_->SetInterval(100);
  timer_->SetOnTimer(Handler());
  EXPECT_EQ(After(60), 0);
  timer_->SetEnabled(true);
  timer_->SetInterval(100);
  // Setting the same values does not restart the interval, so 60 + 40 reaches the first 100 ms.
  EXPECT_EQ(After(40), 1);  // due as first armed
}

TEST_F(TimerTest, EveryChangeAndEveryHandlerAssignmentRestartsTheInterval) {
  const std::function<void()> changes[] = {
      [this] { timer_->SetOnTimer(Handler()); },  // the same handler again
      [this] {
        timer_->SetInterval(99);
        timer_->SetInterval(100);
      },
      [this] {
        timer_->SetEnabled(false);
        timer_->SetEnabled(true);
      },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    timer_->SetInterval(100);
    timer_->SetOnTimer(Handler());
    EXPECT_EQ(After(60), 0);
    changes[i]();
    // At the change, 60 ms had passed. Forty more make 100 since the first arming but give
    // nothing; sixty more make 100 since the change.
    EXPECT_EQ(After(40), 0);
    EXPECT_EQ(After(60), 1);  // one full interval after the change
  }
}

TEST_F(TimerTest, IntervalZeroStopsAndTheOldIntervalStartsAgain) {
  timer_->SetInterval(100);
  timer_->SetOnTimer(Handler());
  // Interval 0 stops the timer. Setting 100 again counts from that moment, not from the first
  // arming.
  timer_->SetInterval(0);
  EXPECT_EQ(After(500), 0);
  timer_->SetInterval(100);
  EXPECT_EQ(After(99), 0);
  EXPECT_EQ(After(1), 1);
}

TEST_F(TimerTest, UnassigningTheHandlerStopsTheTicks) {
  timer_->SetInterval(100);
  timer_->SetOnTimer(Handler());
  EXPECT_EQ(After(100), 1);
  timer_->SetOnTimer(nullptr);
  EXPECT_EQ(After(500), 0);
}

// The first failure is said, naming the timer; the others, one per tick,
// only counted.
TEST_F(TimerTest, AHandlerThatRaisesIsCalledAgainOnTheNextTickAndSaidOnce) {
  timer_->SetName("TrimTimer");
  timer_->SetInterval(100);
  timer_->SetOnTimer(TNotifyEvent([this](TObject*) {
    ++ticks_;
    // The throw does not stop the timer: each later tick calls the handler again.
    throw std::runtime_error("handler failed");
  }));
  testing::internal::CaptureStderr();
  EXPECT_EQ(After(100), 1);
  EXPECT_EQ(After(100), 1);
  EXPECT_EQ(After(100), 1);
  // The one line holds the timer's name and the exception's what() text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: TrimTimer: the timer's handler failed: handler failed\n");
  EXPECT_EQ(timer_->HandlerFailures(), 3u);
}

TEST_F(TimerTest, NoTicksWithoutPumpingAndOneAfterALongGap) {
  timer_->SetInterval(100);
  timer_->SetOnTimer(Handler());
  // This is a hundred intervals with no pump. The next pump delivers a single tick, and a second
  // pump at the same time delivers none.
  clock_->Advance(10000);
  EXPECT_EQ(ticks_, 0);  // nothing arrives while the thread does not pump
  EXPECT_EQ(After(0), 1);
  EXPECT_EQ(After(0), 0);
}

TEST_F(TimerTest, WithoutTimersLeftSettingTheHandlerRaisesAndTheTimerStaysStopped) {
  timer_->SetInterval(100);
  // With a limit of 0, no window timer can be created, so arming on handler assignment fails.
  SetTimerLimit(0);
  try {
    timer_->SetOnTimer(Handler());
    FAIL() << "no exception";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "Not enough timers available");
  }
  // Restoring the limit alone arms nothing; only toggling Enabled does.
  SetTimerLimit(savedLimit_);
  EXPECT_EQ(After(500), 0);
  timer_->SetEnabled(false);  // the handler is kept: re-enabling starts it
  timer_->SetEnabled(true);
  EXPECT_EQ(After(100), 1);
}

TEST_F(TimerTest, DestroyingTheTimerEndsItsWindowTimer) {
  const size_t before = LiveTimerCount();
  timer_->SetOnTimer(Handler());
  // Assigning the handler is what creates the window timer.
  EXPECT_EQ(LiveTimerCount(), before + 1);
  timer_.reset();
  EXPECT_EQ(LiveTimerCount(), before);
  EXPECT_EQ(After(5000), 0);
}

TEST_F(TimerTest, PublishedPropertiesGoThroughTheSetters) {
  timer_->SetOnTimer(Handler());
  // The published property takes an int64_t, and the write goes through SetInterval, so the
  // interval restarts at 100.
  SetProp(*timer_, "Interval", int64_t(100));
  EXPECT_EQ(GetProp(*timer_, "Interval"), Value(int64_t(100)));
  EXPECT_EQ(After(100), 1);
  SetProp(*timer_, "Enabled", false);
  EXPECT_EQ(After(500), 0);
  EXPECT_EQ(timer_->ClassName(), "TLPTimer");
}

}  // namespace
}  // namespace tavrel
