/*
 * Tests value pins, which are typed source and sink pins that link, pass values and hand notify
 * operations to each other through their streams. Each test builds pins on one unowned test owner
 * and links a sink to a source with Connect. It then drives the source by SetValue, Send, Notify,
 * Clock or the range setters, and checks what the sink's change or dispatch event heard and which
 * value the sink keeps. Every test unlinks its pins before they go out of scope, and the helper
 * pin classes also unlink in their destructors. Table-driven cases run each variant under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "framework/OWValuePins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/LPLock.h"
#include "framework/tests/pins_testing.h"

namespace tavrel {
namespace {

using testing_pins::TTestOwner;

// Pins declared in a test body are destroyed before this member, so the owner they are given
// always outlives them.
class OWValuePins : public ::testing::Test {
 protected:
  ComponentPtr<TTestOwner> owner = TComponent::CreateUnowned<TTestOwner>();
};

// A source of one stream type that hands each operation to the sink's stream.
class TTypedSource : public TOWSourcePin {
 public:
  // Passes null for both events and zero for the last argument, then registers exactly one stream
  // type, with Submit as its handler.
  TTypedSource(TComponent* owner, const Guid& type) : TOWSourcePin(owner, nullptr, nullptr, 0) {
    AddType(type, TOWSubmit::Of<&TTypedSource::Submit>(this));
  }
  // Unlinks while the derived object is still whole, so a linked sink is not left pointing at a
  // source that is being torn down.
  ~TTypedSource() override { Disconnect(); }

 private:
  // Looks up the basic stream that the linked sink exposes for this type and lets it dispatch the
  // operation; if the lookup yields null, it returns an empty result and the operation is dropped.
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    IOWBasicStream* b = QueryBasicStream(h, id);
    return b ? b->DispatchData(id, op, s) : TOWNotifyResult{};
  }
};

// A source's notification event sees every SetValue first, with handled preset to true. Leaving it
// true replaces the source's own delivery, so the sink's change event hears nothing. Setting it
// false lets the value through to the sink.
TEST_F(OWValuePins, ANotificationEventThatKeepsHandledReplacesTheDelivery) {
  struct Case {
    bool leaveHandled;
    size_t deliveries;  // to the sink, for one SetValue
  } cases[] = {{true, 0}, {false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaveHandled);
    std::vector<float> got;
    // Records each value the sink's change event reports, so the size of got counts deliveries.
    TOWFloatSinkPin sink(owner.get(), nullptr, TOWFloatChangeEvent([&](TOWPin*, float v, bool) { got.push_back(v); }));
    int heard = 0;
    IOWBasicStream* heardStream = nullptr;
    TOWFloatSourcePin src(owner.get(),
                          TOWPinNotificationEvent([&](IOWBasicStream* h, const TDataTypeID& id, IOWNotifyOperation*,
                                                      TOWNotifyState, bool& handled) {
                            EXPECT_TRUE(handled);  // preset
                            EXPECT_EQ(id, IID_IOWFloatStream);
                            heardStream = h;
                            handled = c.leaveHandled;
                            ++heard;
                            return TOWNotifyResult{};
                          }),
                          TOWPinEvent{});
    ASSERT_TRUE(sink.Connect(&src));
    // Connecting already sends the current value over the new link, so both counters are reset
    // here to measure only the SetValue below.
    got.clear();
    heard = 0;
    src.SetValue(1.5f);
    EXPECT_EQ(heard, 1);
    // The stream handed to the event is the sink itself, seen as a basic stream.
    EXPECT_EQ(heardStream, static_cast<IOWBasicStream*>(&sink));
    EXPECT_EQ(got.size(), c.deliveries);
    sink.Disconnect();
  }
}

// Reads a sink's value through its concrete class and widens it to double, so one table can
// compare integer, 64-bit and date-time sinks. The static_cast checks nothing, so APin must really
// be a Pin.
template <class Pin>
double ValueOf(TOWStdSinkPin* APin) {
  return double(static_cast<Pin*>(APin)->Value());
}

// A value source is made with or without its owner's locks, and with or
// without a notification event; each form keeps what it was given.
TEST_F(OWValuePins, EachFormOfAValueSourceKeepsWhatItIsGiven) {
  // Two distinct locks; the owner lock is the first of the two passed to the locking constructors,
  // and that is the one OwnerLock must report.
  Ref<IOWLock> lock = MakeRef<TLPLock>(), input = MakeRef<TLPLock>();
  int notified = 0;
  std::vector<TOWBasicPin*> left;
  TOWPinNotificationEvent notify(
      [&](IOWBasicStream*, const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState, bool& handled) {
        handled = false;
        ++notified;
        return TOWNotifyResult{};
      });
  // Collects every pin that the source's disconnect event names.
  TOWPinEvent onDisconnect([&](TOWBasicPin* p) { left.push_back(p); });
  using Make = std::function<std::unique_ptr<TOWRealSourcePin>()>;
  struct Case {
    const char* form;
    Make make;
    bool locked, notifies;
  } cases[] = {
      {"Create", [&] { return std::make_unique<TOWRealSourcePin>(owner.get(), onDisconnect); }, false, false},
      {"CreateLock", [&] { return std::make_unique<TOWRealSourcePin>(owner.get(), lock, input, onDisconnect); }, true,
       false},
      {"CreateEx", [&] { return std::make_unique<TOWRealSourcePin>(owner.get(), notify, onDisconnect); }, false, true},
      {"CreateLockEx",
       [&] { return std::make_unique<TOWRealSourcePin>(owner.get(), lock, input, notify, onDisconnect); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    notified = 0;
    left.clear();
    auto src = c.make();
    // Only the two locking forms report an owner lock; the plain forms report null.
    EXPECT_EQ(src->OwnerLock(), c.locked ? lock : nullptr);
    TOWRealSinkPin sink(owner.get(), nullptr, TOWRealChangeEvent{});
    ASSERT_TRUE(sink.Connect(src.get()));
    src->Send(1.5);
    EXPECT_EQ(notified, c.notifies ? 2 : 0);  // the new link's value, then the one sent
    src->Disconnect();
    // Disconnecting the source fires its disconnect event exactly once, naming the one sink that
    // was linked.
    EXPECT_EQ(left, (std::vector<TOWBasicPin*>{&sink}));
  }
}

// Builds a sink of class Pin with an empty change event. The locking constructor is used only when
// ALock is non-null, so the null case exercises the lock-free constructor rather than a null lock.
template <class Pin, class Event>
std::unique_ptr<TOWStdSinkPin> MakeSink(TComponent* AOwner, Ref<IOWLock> ALock) {
  if (ALock) return std::make_unique<Pin>(AOwner, ALock, Event{});
  return std::make_unique<Pin>(AOwner, Event{});
}

// A value sink lists no stream type of its own: it answers the interfaces
// of its class, and a link takes the type its source brings. Each is made
// with its owner's lock or without one.
TEST_F(OWValuePins, ValueSinksListNoTypeOfTheirOwnAndAnswerTheirClassesInterfaces) {
  struct Case {
    const char* name;
    std::unique_ptr<TOWStdSinkPin> (*make)(TComponent*, Ref<IOWLock>);
    std::vector<Guid> answers;
  } cases[] = {
      {"Float", &MakeSink<TOWFloatSinkPin, TOWFloatChangeEvent>, {IID_IOWFloatStream}},
      {"Real", &MakeSink<TOWRealSinkPin, TOWRealChangeEvent>, {IID_OWRealStream, IID_IOWFloatStream}},
      {"String", &MakeSink<TOWStringSinkPin, TOWStringChangeEvent>, {IID_IOWStringStream}},
      {"Boolean", &MakeSink<TOWBoolSinkPin, TOWBoolChangeEvent>, {IID_IOWBoolStream}},
      {"Integer", &MakeSink<TOWIntegerSinkPin, TOWIntegerChangeEvent>, {IID_OWIntegerStream}},
      {"Int64", &MakeSink<TOWInt64SinkPin, TOWInt64ChangeEvent>, {IID_OWInt64Stream}},
      {"DateTime", &MakeSink<TOWDateTimeSinkPin, TOWDateTimeChangeEvent>, {IID_OWDateTimeStream}},
      {"ranged Integer",
       &MakeSink<TOWIntAndRangedSinkPin, TOWIntValueRangeChangeEvent>,
       {IID_OWRangedIntegerStream, IID_OWIntegerStream}},
      {"ranged Int64",
       &MakeSink<TOWInt64AndRangedSinkPin, TOWInt64ValueRangeChangeEvent>,
       {IID_OWRangedInt64Stream, IID_OWInt64Stream}},
  };
  // Every stream type id probed; a sink must answer exactly those ids in its case's answers list
  // and refuse all the others.
  const Guid all[] = {IID_OWClockStream,   IID_OWIntegerStream,       IID_OWInt64Stream,       IID_IOWFloatStream,
                      IID_OWRealStream,    IID_OWRealComplexStream,   IID_IOWBoolStream,       IID_OWCharStream,
                      IID_IOWStringStream, IID_OWRangedIntegerStream, IID_OWRangedInt64Stream, IID_OWRangedRealStream,
                      IID_OWDateTimeStream};
  Ref<IOWLock> lock = MakeRef<TLPLock>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pin = c.make(owner.get(), nullptr);
    EXPECT_EQ(pin->OwnerLock(), nullptr);
    // A second, temporary pin made with the lock; it is destroyed at the end of this statement.
    EXPECT_EQ(c.make(owner.get(), lock)->OwnerLock(), lock);
    EXPECT_TRUE(pin->IsUpstreamIgnored());  // no type of its own
    for (const Guid& id : all) {
      bool answers = std::find(c.answers.begin(), c.answers.end(), id) != c.answers.end();
      // The id's text is streamed into the failure message, so a wrong answer names the type.
      EXPECT_EQ(pin->QueryStreamInterface(id) == S_OK, answers) << DataTypeIDToText(id);
    }
    // Linked, the pin's upstream type is the one its source brings.
    TTypedSource src(owner.get(), c.answers.back());
    // The source offers only the last type in answers, which the sink accepts, so Connect succeeds
    // without the sink listing any type of its own.
    ASSERT_TRUE(pin->Connect(&src));
    EXPECT_EQ(pin->UpStreamID(), c.answers.back());
    pin->Disconnect();
  }
}

// No operation of this system carries their values: each stays at zero.
TEST_F(OWValuePins, DispatchOnlySinksHandEveryOperationToTheirEventOrDropIt) {
  using Make = std::function<std::unique_ptr<TOWStdSinkPin>(TComponent*, TOWPinDispatchEvent)>;
  using Value = double (*)(TOWStdSinkPin*);
  // Each case pairs a stream type with a sink that is built with only a dispatch event, plus a
  // reader for that sink's value.
  struct Case {
    const char* name;
    Guid type;
    Make make;
    Value value;
  } cases[] = {
      {"Integer", IID_OWIntegerStream,
       [](TComponent* o, TOWPinDispatchEvent e) { return std::make_unique<TOWIntegerSinkPin>(o, nullptr, nullptr, e); },
       &ValueOf<TOWIntegerSinkPin>},
      {"Int64", IID_OWInt64Stream,
       [](TComponent* o, TOWPinDispatchEvent e) { return std::make_unique<TOWInt64SinkPin>(o, nullptr, nullptr, e); },
       &ValueOf<TOWInt64SinkPin>},
      {"DateTime", IID_OWDateTimeStream,
       [](TComponent* o, TOWPinDispatchEvent e) {
         return std::make_unique<TOWDateTimeSinkPin>(o, nullptr, nullptr, e);
       },
       &ValueOf<TOWDateTimeSinkPin>},
      {"ranged Integer", IID_OWRangedIntegerStream,
       [](TComponent* o, TOWPinDispatchEvent e) {
         return std::make_unique<TOWIntAndRangedSinkPin>(o, nullptr, nullptr, nullptr, e);
       },
       &ValueOf<TOWIntAndRangedSinkPin>},
      {"Integer into ranged", IID_OWIntegerStream,
       [](TComponent* o, TOWPinDispatchEvent e) {
         return std::make_unique<TOWIntAndRangedSinkPin>(o, nullptr, nullptr, nullptr, e);
       },
       &ValueOf<TOWIntAndRangedSinkPin>},
      {"ranged Int64", IID_OWRangedInt64Stream,
       [](TComponent* o, TOWPinDispatchEvent e) {
         return std::make_unique<TOWInt64AndRangedSinkPin>(o, nullptr, nullptr, nullptr, e);
       },
       &ValueOf<TOWInt64AndRangedSinkPin>},
      {"Int64 into ranged", IID_OWInt64Stream,
       [](TComponent* o, TOWPinDispatchEvent e) {
         return std::make_unique<TOWInt64AndRangedSinkPin>(o, nullptr, nullptr, nullptr, e);
       },
       &ValueOf<TOWInt64AndRangedSinkPin>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without an event, the sink has nowhere to hand operations and drops them. With one, each
    // operation arrives with handled preset to true and the source's type id.
    for (bool withEvent : {true, false}) {
      SCOPED_TRACE(withEvent);
      TTypedSource src(owner.get(), c.type);
      std::vector<IOWNotifyOperation*> seen;
      TOWPinDispatchEvent e;
      if (withEvent)
        e = TOWPinDispatchEvent([&](const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState, bool& handled) {
          EXPECT_TRUE(handled);
          EXPECT_EQ(id, c.type);
          seen.push_back(op);
          // Answers that data changed, yet the value checks below show the sink's value still does
          // not move.
          return TOWNotifyResult{nrDataChanged};
        });
      auto sink = c.make(owner.get(), e);
      EXPECT_EQ(c.value(sink.get()), 0.0);
      ASSERT_TRUE(sink->Connect(&src));
      // Drops whatever the link itself delivered, so seen holds only the two operations notified
      // below.
      seen.clear();
      // A real-valued operation and a start operation; neither sets an integer, 64-bit or
      // date-time value, so the value stays 0.
      Ref<IOWNotifyOperation> real = MakeRef<TOWSuppliedRealOperation>(2.0);
      Ref<IOWNotifyOperation> start = MakeRef<TOWStartOperation>();
      src.Notify(real.get());
      src.Notify(start.get());
      std::vector<IOWNotifyOperation*> expected;
      if (withEvent) expected = {real.get(), start.get()};
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(c.value(sink.get()), 0.0);
      sink->Disconnect();
    }
  }
}

// Custom data is the owner's, carried by the pin: given to the
// constructor, read and replaced at will, never freed by the pin (the data
// lives on the stack here: a pin that freed it would bring the test down).
TEST_F(OWValuePins, EveryPinKeepsTheCustomDataItWasGivenWithoutOwningIt) {
  using Make = std::function<std::unique_ptr<TOWBasicPin>(TComponent*, TObject*)>;
  // Each case builds one pin class and passes the custom data as its final constructor argument.
  struct Case {
    const char* name;
    Make make;
  } cases[] = {
      {"TOWSinkPin", [](TComponent* o, TObject* d) { return std::make_unique<TOWSinkPin>(o, d); }},
      {"TOWStdStatePin",
       [](TComponent* o, TObject* d) {
         return std::make_unique<TOWStdStatePin>(o, nullptr, TOWPinEvent{}, TOWPinDispatchEvent{}, d);
       }},
      {"TOWStdSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWStdSinkPin>(o, nullptr, TOWPinDispatchEvent{}, d); }},
      {"TOWBoolSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWBoolSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWBoolStatePin",
       [](TComponent* o, TObject* d) {
         return std::make_unique<TOWBoolStatePin>(o, nullptr, nullptr, nullptr, nullptr, d);
       }},
      {"TOWFloatSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWFloatSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWRealSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWRealSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWStringSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWStringSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWIntegerSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWIntegerSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWInt64SinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWInt64SinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWDateTimeSinkPin",
       [](TComponent* o, TObject* d) { return std::make_unique<TOWDateTimeSinkPin>(o, nullptr, nullptr, nullptr, d); }},
      {"TOWIntAndRangedSinkPin",
       [](TComponent* o, TObject* d) {
         return std::make_unique<TOWIntAndRangedSinkPin>(o, nullptr, nullptr, nullptr, nullptr, d);
       }},
      {"TOWInt64AndRangedSinkPin",
       [](TComponent* o, TObject* d) {
         return std::make_unique<TOWInt64AndRangedSinkPin>(o, nullptr, nullptr, nullptr, nullptr, d);
       }},
  };
  // A local TObject subclass, so the data objects live on this test's stack.
  struct TData : TObject {};
  TData data, other;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pin made with null data reports null; this temporary pin is destroyed within the
    // statement.
    EXPECT_EQ(c.make(owner.get(), nullptr)->CustomData(), nullptr);
    auto pin = c.make(owner.get(), &data);
    EXPECT_EQ(pin->CustomData(), &data);
    pin->SetCustomData(&other);
    EXPECT_EQ(pin->CustomData(), &other);
    pin->SetCustomData(nullptr);
    EXPECT_EQ(pin->CustomData(), nullptr);
    // Puts the stack object back, so each pin is also destroyed while it still carries custom
    // data.
    pin->SetCustomData(&data);
  }
}

// A source's disconnect event fires once for each sink that is removed, whether the sink is
// dropped singly by DisconnectFrom or together with the rest by Disconnect.
TEST_F(OWValuePins, OnDisconnectHearsEachPinLeft) {
  std::vector<TOWBasicPin*> left;
  TOWRealSourcePin src(owner.get(), TOWPinEvent([&](TOWBasicPin* p) { left.push_back(p); }));
  TOWRealSinkPin a(owner.get(), {});
  TOWRealSinkPin b(owner.get(), {});
  TOWRealSinkPin c(owner.get(), {});
  ASSERT_TRUE(a.Connect(&src));
  ASSERT_TRUE(b.Connect(&src));
  ASSERT_TRUE(c.Connect(&src));
  // Only b leaves; a and c stay linked until the full Disconnect below.
  src.DisconnectFrom(&b);
  EXPECT_EQ(left, (std::vector<TOWBasicPin*>{&b}));
  left.clear();
  src.Disconnect();  // last linked first
  EXPECT_EQ(left, (std::vector<TOWBasicPin*>{&c, &a}));
  EXPECT_FALSE(a.IsConnected());
  EXPECT_FALSE(c.IsConnected());

  // A Boolean state pin hears each other member of the link it leaves.
  // x is made with the owner's lock, y without.
  std::vector<TOWBasicPin*> xLeft, yLeft;
  // x and y have disconnect events; z has none.
  TOWBoolStatePin x(owner.get(), nullptr, {}, TOWPinEvent([&](TOWBasicPin* p) { xLeft.push_back(p); }));
  TOWBoolStatePin y(owner.get(), {}, TOWPinEvent([&](TOWBasicPin* p) { yLeft.push_back(p); }));
  TOWBoolStatePin z(owner.get(), {});
  ASSERT_TRUE(x.Connect(&y));
  // z links to x, so x now shares one link with both y and z.
  ASSERT_TRUE(z.Connect(&x));
  x.Disconnect();
  EXPECT_EQ(xLeft.size(), 2u);
  // The order in which x hears y and z is not checked, only that each is heard once.
  EXPECT_NE(std::find(xLeft.begin(), xLeft.end(), &y), xLeft.end());
  EXPECT_NE(std::find(xLeft.begin(), xLeft.end(), &z), xLeft.end());
  EXPECT_EQ(yLeft, (std::vector<TOWBasicPin*>{&x}));
  // When x leaves, y and z stay linked to each other.
  EXPECT_TRUE(y.IsConnectedTo(&z));
  y.Disconnect();
  z.Disconnect();
}

// Every operation that reaches a sink, by kind, with its numbers.
struct Heard {
  // One text entry per operation heard, in arrival order.
  std::vector<std::string> ops;
  // Returns a dispatch event that logs each operation and answers with an empty result.
  TOWPinDispatchEvent Event() {
    return TOWPinDispatchEvent([this](const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState s, bool&) {
      Add(op, s);
      return TOWNotifyResult{};
    });
  }
  void Add(IOWNotifyOperation* operation, TOWNotifyState s) {
    // Instance gives the concrete operation object, so dynamic_cast can tell the kinds apart.
    TOWNotifyOperation* op = operation->Instance();
    std::string text;
    char buf[96];
    // Kinds are tried in this order and the first match names the entry. %.17g prints a double
    // with enough digits to round-trip it, and %.9g does the same for a float; so 0.1 appears as
    // 0.10000000000000001.
    if (auto* v = dynamic_cast<TOWSuppliedRealValueRangeOperation*>(op))
      std::snprintf(buf, sizeof buf, "value-range %.17g [%.17g, %.17g]", v->Value, v->Min, v->Max);
    else if (auto* r = dynamic_cast<TOWSuppliedRealRangeOperation*>(op))
      std::snprintf(buf, sizeof buf, "range [%.17g, %.17g]", r->Min, r->Max);
    else if (auto* d = dynamic_cast<TOWSuppliedRealOperation*>(op))
      std::snprintf(buf, sizeof buf, "real %.17g", d->Value);
    else if (auto* f = dynamic_cast<TOWSuppliedSingleOperation*>(op))
      std::snprintf(buf, sizeof buf, "single %.9g", double(f->Value));
    else
      std::snprintf(buf, sizeof buf, "other");
    // A trailing " +" marks an operation that arrived as part of a new link.
    ops.push_back(std::string(buf) + (s.Contains(nsNewLink) ? " +" : ""));
  }
};

// A sink that takes only the ranged Real type and logs what arrives.
class TRangedProbe : public TOWStdSinkPin {
 public:
  // Accepts the ranged Real type and, when takesReal is set, plain Real as well, logging every
  // operation it receives into heard.
  TRangedProbe(TComponent* owner, Heard* heard, bool takesReal = false)
      : TOWStdSinkPin(owner, nullptr, heard->Event()) {
    AddType(IID_OWRangedRealStream);
    if (takesReal) AddType(IID_OWRealStream);
  }
  ~TRangedProbe() override { Disconnect(); }
};

TEST_F(OWValuePins, TheRangedRealSourceSendsExactDoublesAndItsRangeToEachKindOfSink) {
  TOWRealRangedSourcePin src(owner.get());
  // Sets a value and a range before any sink links, so each sink's first delivery carries them.
  src.SubmitValueRange(0.1, -1, 1);
  Heard real, single, ranged;
  std::vector<double> realValues;
  TOWRealSinkPin realSink(owner.get(), nullptr, TOWRealChangeEvent([&](TOWPin*, double v, bool onConnect) {
                            realValues.push_back(v);
                            real.ops.push_back(onConnect ? "value +" : "value");
                          }),
                          real.Event());
  TOWFloatSinkPin floatSink(owner.get(), nullptr, TOWFloatChangeEvent([&](TOWPin*, float v, bool) {
                              single.ops.push_back("value " + std::to_string(v));
                            }),
                            single.Event());
  TRangedProbe probe(owner.get(), &ranged);
  // Each links without a converter and hears the current value at once.
  ASSERT_TRUE(realSink.Connect(&src));
  ASSERT_TRUE(floatSink.Connect(&src));
  ASSERT_TRUE(probe.Connect(&src));
  // All three sinks link directly, with no converter in between.
  EXPECT_EQ(src.ConverterCount(), 0);
  EXPECT_EQ(src.GetConnectionID(&realSink), IID_OWRealStream);
  EXPECT_EQ(realValues, std::vector<double>{0.1});  // the double itself, no Float on the way
  // The float sink holds 0.1 narrowed to float.
  EXPECT_EQ(floatSink.Value(), 0.1f);
  // The probe gets the value together with the range, in a single operation marked as arriving on
  // the link.
  EXPECT_EQ(ranged.ops, std::vector<std::string>{"value-range 0.10000000000000001 [-1, 1] +"});
  // Real is asked before Ranged Real: a sink that takes both gets the plain value.
  Heard both;
  TRangedProbe realToo(owner.get(), &both, true);
  ASSERT_TRUE(realToo.Connect(&src));
  EXPECT_EQ(both.ops, std::vector<std::string>{"real 0.10000000000000001 +"});
  realToo.Disconnect();

  // Each step lists what the Real sink and the ranged probe log. A value or a bound equal to the
  // current one sends nothing, and so does a NaN Min. A new value reaches the probe together with
  // the range already in place. A range change reaches both sinks as a range operation.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> real, ranged;
  } steps[] = {
      {"SubmitValueRange",
       [&] { src.SubmitValueRange(0.3, -2, 2); },
       {"value"},
       {"value-range 0.29999999999999999 [-2, 2]"}},
      {"the same Value", [&] { src.SetValue(0.3); }, {}, {}},
      {"a new Value keeps the range",
       [&] { src.SetValue(0.7); },
       {"value"},
       {"value-range 0.69999999999999996 [-2, 2]"}},
      {"SubmitRange", [&] { src.SubmitRange(-5, 5); }, {"range [-5, 5]"}, {"range [-5, 5]"}},
      {"the same Min", [&] { src.SetMin(-5); }, {}, {}},
      {"a new Max", [&] { src.SetMax(7); }, {"range [-5, 7]"}, {"range [-5, 7]"}},
      {"a NaN Min", [&] { src.SetMin(std::nan("")); }, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    real.ops.clear();
    ranged.ops.clear();
    step.act();
    EXPECT_EQ(real.ops, step.real);
    EXPECT_EQ(ranged.ops, step.ranged);
  }
  // After all steps, the NaN Min has not replaced -5.
  EXPECT_EQ(realSink.Value(), 0.7);
  EXPECT_EQ(floatSink.Value(), 0.7f);
  EXPECT_EQ(src.Min(), -5);
  EXPECT_EQ(src.Max(), 7);
  realSink.Disconnect();
  floatSink.Disconnect();
  probe.Disconnect();
}

// What a sink answers a value is not passed back to the source.
TEST_F(OWValuePins, ASourceKeepsNoAnswerOfItsSinks) {
  // A sink that answers every operation with a fixed result.
  struct Probe : TOWStdSinkPin {
    Probe(TComponent* o, TOWNotifyResult answer)
        : TOWStdSinkPin(o, nullptr,
                        TOWPinDispatchEvent([answer](const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState, bool&) {
                          return answer;
                        })) {
      AddType(IID_IOWFloatStream);
    }
    ~Probe() override { Disconnect(); }
  };
  TOWFloatSourcePin src(owner.get());
  Probe changed(owner.get(), {nrDataChanged}), quiet(owner.get(), {});
  ASSERT_TRUE(changed.Connect(&src));
  ASSERT_TRUE(quiet.Connect(&src));
  src.Send(1.5f);
  // One sink answers changed and the other answers nothing, yet the source records the same level
  // for both.
  EXPECT_EQ(src.ModificationLevel(&changed), src.ModificationLevel(&quiet));
}

TEST_F(OWValuePins, ValueSourcesAreClockSources) {
  // A sink that takes only clock ticks links to a Float source by the
  // Clock type and hears its ticks and its values.
  TOWFloatSourcePin src(owner.get());
  int ticks = 0, values = 0;
  testing_pins::TClockSink clock(
      owner.get(), TOWPinDispatchEvent([&](const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s, bool&) {
        EXPECT_EQ(id, IID_OWClockStream);
        // Skips what arrives on the new link, so the counters cover only the Clock and SetValue
        // calls below.
        if (s.Contains(nsNewLink)) return TOWNotifyResult{};
        // The float value reaches the clock-only sink as a single-precision operation.
        if (dynamic_cast<TOWSuppliedSingleOperation*>(op->Instance()))
          ++values;
        else if (dynamic_cast<TOWClockOperation*>(op->Instance()))
          ++ticks;
        return TOWNotifyResult{};
      }));
  ASSERT_TRUE(clock.Connect(&src));
  // The link is made under the Clock type, because that is the only type the sink takes.
  EXPECT_EQ(src.GetConnectionID(&clock), IID_OWClockStream);
  src.Clock();
  src.SetValue(1.5f);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(values, 1);
  clock.Disconnect();
}

}  // namespace
}  // namespace tavrel
