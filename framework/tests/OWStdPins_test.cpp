/*
 * Tests the standard pins: a clock source and the sinks it ticks, a standard sink whose dispatch
 * event decides its answer, a Boolean sink and a Boolean state pin that keep the last value they
 * receive, and how every pin answers as a basic stream. Each test builds pins on the fixture's
 * unowned owner, connects them, and pushes operations through Clock, Notify, DispatchData or
 * SubmitValue. It then checks the counters and value lists that the events recorded. Dispatched
 * stands in for a pin's dispatch event and counts link announcements apart from ordinary
 * deliveries.
 */
#include "framework/OWStdPins.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <typeinfo>

#include "framework/tests/pins_testing.h"

namespace tavrel {
namespace {

using testing_pins::TClockSink;

using testing_pins::TTestOwner;

// Gives each test its own owner component. The pins are locals of the test body, so they are
// destroyed before this member.
class OWStdPins : public ::testing::Test {
 protected:
  ComponentPtr<TTestOwner> owner = TComponent::CreateUnowned<TTestOwner>();
};

struct Dispatched {
  int calls = 0;
  int announcements = 0;
  bool lastWasClock = false;
  // Builds a dispatch event bound to this object, so the object must outlive the pin that holds
  // the event. The event checks that Handled arrives set and writes leaveHandled back. It counts
  // nsNewLink deliveries as announcements and all others as calls, records whether the operation
  // is a clock tick, and always answers nrDataChanged.
  TOWPinDispatchEvent Event(bool leaveHandled = true) {
    return TOWPinDispatchEvent(
        [this, leaveHandled](const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState s, bool& handled) {
          EXPECT_TRUE(handled);  // preset
          handled = leaveHandled;
          (s.Contains(nsNewLink) ? announcements : calls)++;
          // Instance() yields the concrete operation, so the dynamic_cast tells a clock tick from
          // any other operation.
          lastWasClock = dynamic_cast<TOWClockOperation*>(op->Instance()) != nullptr;
          return TOWNotifyResult{nrDataChanged};
        });
  }
};

// Connecting announces the link to the sink once, and Clock then reaches the sink as one ordinary
// call carrying a clock operation. A stop operation that the sink sends upstream reaches the
// clock's notification event, and Notify returns that event's answer.
TEST_F(OWStdPins, AClockSourceTicksItsSinksAndHearsWhatTheySendBack) {
  int back = 0;
  TOWClockSourcePin clock(owner.get(), TOWClockPinNotificationEvent([&](TOWBasicPin* sender, const TDataTypeID& id,
                                                                        IOWNotifyOperation*, TOWNotifyState s) {
                            EXPECT_EQ(sender, &clock);
                            EXPECT_EQ(id, IID_OWClockStream);
                            EXPECT_TRUE(s.Contains(nsLastIteration));
                            ++back;
                            return TOWNotifyResult{nrDataChanged};
                          }));
  Dispatched d;
  TClockSink sink(owner.get(), d.Event());
  ASSERT_TRUE(sink.Connect(&clock));
  EXPECT_EQ(d.announcements, 1);
  clock.Clock();
  EXPECT_EQ(d.calls, 1);
  EXPECT_TRUE(d.lastWasClock);
  EXPECT_EQ(sink.Notify(MakeRef<TOWStopOperation>().get()), TOWNotifyResult{nrDataChanged});
  EXPECT_EQ(back, 1);
}

// With an empty dispatch event, a tick reaching the sink does not throw, and a direct DispatchData
// gives the empty result.
TEST_F(OWStdPins, AStandardSinkWithoutDispatchEventDropsWhatItGets) {
  TOWClockSourcePin clock(owner.get());
  TClockSink sink(owner.get(), {});
  ASSERT_TRUE(sink.Connect(&clock));
  EXPECT_NO_THROW(clock.Clock());
  EXPECT_EQ(sink.DispatchData(IID_OWClockStream, MakeRef<TOWClockOperation>().get(), {}), TOWNotifyResult{});
  // With one, what the event answers is the answer.
  TClockSink answering(owner.get(), TOWPinDispatchEvent([](const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState,
                                                           bool&) { return TOWNotifyResult{nrDataChanged}; }));
  EXPECT_EQ(answering.DispatchData(IID_OWClockStream, MakeRef<TOWClockOperation>().get(), {}),
            TOWNotifyResult{nrDataChanged});
}

// A Boolean source for the sink tests.
class TBoolSource : public TOWSourcePin {
 public:
  explicit TBoolSource(TComponent* owner) : TOWSourcePin(owner) {
    AddType(IID_IOWBoolStream, TOWSubmit::Of<&TBoolSource::Submit>(this));
  }

 private:
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    IOWBasicStream* b = QueryBasicStream(h, IID_IOWBoolStream);
    return b ? b->DispatchData(id, op, s) : TOWNotifyResult{};
  }
};

// A Boolean sink with no type list of its own connects to any Boolean source. Supplied Boolean
// operations set its value and raise the change event, while other operations, such as stop, go to
// its dispatch event.
TEST_F(OWStdPins, ABoolSinkKeepsTheValueAndPassesOtherOperationsToItsEvent) {
  std::vector<std::pair<bool, bool>> changes;
  Dispatched d;
  TOWBoolSinkPin sink(owner.get(), nullptr, TOWBoolChangeEvent([&](TOWPin* sender, bool v, bool onConnect) {
                        EXPECT_EQ(sender, &sink);
                        changes.emplace_back(v, onConnect);
                      }),
                      d.Event());
  TBoolSource src(owner.get());
  // No type of its own: it takes any source that sends Booleans.
  ASSERT_TRUE(sink.Connect(&src));
  // It lists no type, so it has nothing to send upstream.
  EXPECT_EQ(sink.Notify(MakeRef<TOWStopOperation>().get()), TOWNotifyResult{});
  src.Notify(MakeRef<TOWSuppliedBoolOperation>(true).get());
  EXPECT_TRUE(sink.Value());
  EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, false}}));
  // Delivered with nsNewLink, the value is reported as heard on connecting: the change list gets
  // (false, true), the answer is empty and the dispatch event is not called.
  EXPECT_EQ(sink.DispatchData(IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(false).get(), {nsNewLink}),
            TOWNotifyResult{});
  EXPECT_EQ(changes.back(), std::make_pair(false, true));
  EXPECT_EQ(d.calls, 0);
  // Stop carries no Boolean, so it reaches the dispatch event as one call, and the kept value
  // stays false.
  src.Notify(MakeRef<TOWStopOperation>().get());
  EXPECT_EQ(d.calls, 1);
  EXPECT_FALSE(sink.Value());
}

// The state pin both keeps values and forwards them. SubmitValue stores an arriving value and
// passes it to the given handler, and it sends the current value when the delivery announces a new
// link. It yields to a notification event that leaves Handled set, and gives nothing to a handler
// without a Boolean stream.
TEST_F(OWStdPins, TheBoolStatePinKeepsArrivingValuesAndSendsItsValueToANewLink) {
  std::vector<bool> changes;
  TOWBoolStatePin state(owner.get(), nullptr, TOWBoolChangeEvent([&](TOWPin*, bool v, bool) { changes.push_back(v); }));
  std::vector<bool> received;
  TOWBoolSinkPin sink(owner.get(), nullptr, TOWBoolChangeEvent([&](TOWPin*, bool v, bool) { received.push_back(v); }));

  state.SetValue(true);
  EXPECT_TRUE(state.Value());
  // An arriving value is kept, then passed to the handler.
  state.SubmitValue(&sink, IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(false).get(), {});
  EXPECT_FALSE(state.Value());
  EXPECT_EQ(received, std::vector<bool>{false});
  // A new link gets a fresh operation of the current value.
  state.Send(true);
  // The announcing operation carries no value, yet the sink receives true, the value Send left on
  // the pin.
  state.SubmitValue(&sink, IID_IOWBoolStream, MakeRef<TOWNotifyOperation>().get(), {nsNewLink});
  EXPECT_EQ(received, (std::vector<bool>{false, true}));
  // A notification event that leaves Handled set takes the delivery instead.
  state.SetPinNotificationEvent(TOWBoolPinNotificationEvent([](IOWBasicStream*, const TDataTypeID&, IOWNotifyOperation*,
                                                               TOWNotifyState, bool&) { return TOWNotifyResult{}; }));
  state.SubmitValue(&sink, IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(false).get(), {});
  // Still two entries: the handler above returned without clearing Handled, so the false never
  // reached the sink.
  EXPECT_EQ(received.size(), 2u);
  // Its own stream interface keeps and reports the value.
  state.DispatchData(IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(true).get(), {});
  EXPECT_TRUE(state.Value());
  // By this point the change event has fired once, with true.
  EXPECT_EQ(changes, std::vector<bool>{true});
  // A handler that takes no Booleans gets nothing.
  TOWClockSourcePin other(owner.get());
  EXPECT_EQ(state.SubmitValue(&other, IID_IOWBoolStream, MakeRef<TOWSuppliedBoolOperation>(true).get(), {}),
            TOWNotifyResult{});
}

// A receiver that does not answer BasicStream itself.
class TPlainReceiverPin : public TOWSinkPin, public IOWBasicStream {
 public:
  using TOWSinkPin::TOWSinkPin;
  // Answers every delivery with the empty result; the test below needs only that the pin is an
  // IOWBasicStream.
  TOWNotifyResult DispatchData(const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState) override { return {}; }
};

// Every pin answers BasicStream as the cast answers, receivers or not, and
// QueryBasicStream finds the receiver through it.
TEST_F(OWStdPins, PinsAnswerAsReceiversAsTheCastAnswers) {
  TOWClockSourcePin clock(owner.get());
  TClockSink clockSink(owner.get(), {});
  TOWBoolSinkPin boolSink(owner.get(), nullptr, TOWBoolChangeEvent{});
  TOWBoolStatePin boolState(owner.get(), nullptr, TOWBoolChangeEvent{});
  TOWSourcePin source(owner.get());
  TOWSinkPin sink(owner.get());
  TPlainReceiverPin plain(owner.get());
  for (TOWBasicPin* pin :
       std::initializer_list<TOWBasicPin*>{&clock, &clockSink, &boolSink, &boolState, &source, &sink, &plain}) {
    // typeid puts the dynamic type of a failing pin into the message.
    EXPECT_EQ(pin->BasicStream(), dynamic_cast<IOWBasicStream*>(pin)) << typeid(*pin).name();
    // Passing the pin as a plain IOWStream makes QueryBasicStream find the receiver from the
    // handler side.
    IOWStream* handler = pin;
    EXPECT_EQ(QueryBasicStream(handler, IID_IOWStream), dynamic_cast<IOWBasicStream*>(pin)) << typeid(*pin).name();
  }
  EXPECT_EQ(QueryBasicStream(&clock, IID_IOWBoolStream), nullptr);  // a type it does not answer
  // A null handler gives null rather than failing.
  EXPECT_EQ(QueryBasicStream(nullptr, IID_IOWStream), nullptr);
}

}  // namespace
}  // namespace tavrel
