// A state link that reaches a sink pin through a format converter, and its
// "StateConverter" value in form data.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/OWStateDispatcher.h"
#include "framework/OWStdPins.h"
#include "framework/OWStdTypes.h"
#include "framework/OWTypes.h"
#include "framework/OWValuePins.h"
#include "framework/tests/pin_links_fixtures.h"
#include "platform/exceptions.h"
#include "platform/formdata.h"

namespace tavrel {
namespace {

using namespace pin_links;
using testing_pins::ITestReceiver;
using testing_pins::TAToBConverter;
using testing_pins::TypeB;

// A state pin that sends values of one type to whatever receives them.
class TValueStatePin : public TOWStatePin {
 public:
  // The owner is passed on; the second base argument is left null, and the one stream type is
  // bound to this pin's own Submit, which delivers each value it sends.
  TValueStatePin(TComponent* owner, Guid type) : TOWStatePin(owner, nullptr) {
    // AddType binds Submit as the handler for this type. Later AddType calls made without a
    // handler, as the selection test does, add further types the pin advertises.
    AddType(type, TOWSubmit::Of<&TValueStatePin::Submit>(this));
  }
  // Leaves any link or state link while the derived object still exists. This lets the dispatcher
  // and converter counts checked in TearDown return to their starting values.
  ~TValueStatePin() override { Disconnect(); }

 private:
  // Delivers one notification to the receiving stream. A basic stream (such as a link's
  // dispatcher) is tried first, then a test receiver. Anything else yields a default result, so an
  // unknown receiver silently gets nothing.
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    if (auto* b = dynamic_cast<IOWBasicStream*>(h)) return b->DispatchData(id, op, s);
    if (auto* r = dynamic_cast<ITestReceiver*>(h)) return r->Receive(id, op, s);
    return {};
  }
};

// A state pin that sends one type and takes another besides.
class TTakingStatePin : public TValueStatePin {
 public:
  // Sends `sends` like its base, but also reports `takes` as a stream interface it supports,
  // without ever sending that type.
  TTakingStatePin(TComponent* owner, Guid sends, Guid takes) : TValueStatePin(owner, sends), takes_(takes) {}
  // Answering yes for `takes_` lets a link see this pin as accepting that type. The "deaf" case
  // relies on this: such a pin can sit in a Boolean link yet give its input pins nothing.
  bool SupportsStreamInterface(const Guid& IID) override {
    return IID == takes_ || TValueStatePin::SupportsStreamInterface(IID);
  }

 private:
  Guid takes_;
};

// Exposes one state pin as the published property "Level", so form data names its state link
// "Level.State".
class TLevel : public TComponent {
  TAVREL_CLASS_INFO
 public:
  // Float is the default type; tests that need a converter from TypeA pass that type instead.
  explicit TLevel(TComponent* owner, Guid type = IID_IOWFloatStream)
      : TComponent(owner), pin(std::make_unique<TValueStatePin>(this, type)) {}
  // Destroys the pin, which disconnects itself, while the component is still whole rather than
  // during base destruction.
  ~TLevel() override { pin.reset(); }
  TValueStatePin* Level() const { return pin.get(); }
  std::unique_ptr<TValueStatePin> pin;
};
const ClassInfo& TLevel::Class() {
  // The property name registered here becomes the prefix of the pin's stored values, for example
  // "Level.State".
  static const ClassInfo ci = ClassBuilder<TLevel>("TLevel", TComponent::Class()).prop("Level", &TLevel::Level).build();
  return ci;
}

// Exposes a string sink pin as the property "Text", whose stored values appear as "Text.State",
// "Text.SourcePin" or "Text.StateConverter".
class TText : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TText(TComponent* owner)
      : TComponent(owner), pin(std::make_unique<TOWStringSinkPin>(this, nullptr, TOWStringChangeEvent{})) {}
  ~TText() override { pin.reset(); }
  TOWStringSinkPin* Text() const { return pin.get(); }
  std::unique_ptr<TOWStringSinkPin> pin;
};
const ClassInfo& TText::Class() {
  static const ClassInfo ci = ClassBuilder<TText>("TText", TComponent::Class()).prop("Text", &TText::Text).build();
  return ci;
}

// Each test starts from the standard stream types plus one TypeA-to-TypeB converter. Teardown
// checks that no converter instance or state dispatcher outlives the test.
class StateConverterTest : public testing::Test {
 protected:
  void SetUp() override {
    // Class registries outlive a single test, so the two test components are registered only when
    // absent, avoiding a second registration.
    RegisterLinkClasses();
    for (const ClassInfo* ci : {&TLevel::Class(), &TText::Class()})
      if (!GetClass(ci->name)) RegisterClass(*ci);
    // Restarting must precede the converter registration below, since clearing the registries
    // would drop it.
    RestartTypes();
    RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
    // Reset so the teardown check counts only converters made by this test.
    TAToBConverter::alive = 0;
    // Snapshot of live dispatchers; teardown expects the same number, so every link a test creates
    // must be gone by then.
    dispatchers = TOWStateDispatcher::Alive();
  }
  // Other tests empty the registries; start from what start-up registers.
  static void RestartTypes() {
    ClearStreamTypeRegistries();
    UnregisterStandardTypes();
    RegisterStandardTypes();
  }
  // Restoring the standard types removes the test's TypeA-to-TypeB converter before the next test
  // runs.
  void TearDown() override {
    RestartTypes();
    ClearUnloadedPins();
    // Every converter a link created must have been released along with the link.
    EXPECT_EQ(TAToBConverter::alive, 0);
    EXPECT_EQ(TOWStateDispatcher::Alive(), dispatchers);
  }
  // Wraps one float in a supplied operation and notifies through the pin. The Ref keeps the
  // operation alive for the whole call.
  void Send(TOWPin* pin, float v) {
    Ref<IOWNotifyOperation> op = MakeRef<TOWSuppliedSingleOperation>(v);
    pin->Notify(op.get());
  }
  int dispatchers = 0;
};

const std::string kFloat = "{67F6997B-7EB4-4E2F-8320-4A512B5F2BC7}";
const std::string kSting = "{25C048B4-89D4-4277-AA98-A835EB29F5C1}";

TEST_F(StateConverterTest, AFloatStateReachesAStringSinkAndTheLinkRoundTripsToTheSameBytes) {
  // Filled inside the block, so the original form and its pins are destroyed before the copy is
  // read.
  std::vector<uint8_t> bytes;
  {
    auto form = TComponent::CreateUnowned<TLinkForm>();
    form->SetName("fmMain");
    TValueStatePin* level = AddNamed<TLevel>(form.get(), "Level1")->Level();
    TOWStringSinkPin* text = AddNamed<TText>(form.get(), "Text1")->Text();
    // The state pin creates the named link "Levels" and joins it.
    ASSERT_TRUE(level->ConnectToStateName("Levels"));
    // The string sink joins the same dispatcher through a Float-to-String converter instead of
    // taking the link's type directly.
    ASSERT_TRUE(text->ConnectToStateThrough(level->Dispatcher(), IID_IOWFloatStream, IID_IOWStringStream));
    EXPECT_EQ(text->Dispatcher(), level->Dispatcher());
    // True means the sink's link is written as a "StateConverter" value rather than a plain state
    // value.
    EXPECT_TRUE(text->StoreStateConverter());
    // The float 0.5f passes through the converter and arrives at the sink as the text "0.5".
    Send(level, 0.5f);
    EXPECT_EQ(text->Value(), "0.5");
    // Its source is the state pin, named as a source of its own root is.
    EXPECT_EQ(GetLinkDisplayName(text), "Level1.Level");
    // Written while the form is whole; reading happens after the block has destroyed it.
    bytes = WriteRootComponent(*form);
  }
  // The expected layout is an opening byte 1, the link name, the from-type GUID text, the to-type
  // GUID text, and a closing 0 — the same shape ConverterValue builds by hand.
  EXPECT_TRUE(
      Contains(bytes, Join({PropName("Text.StateConverter"), {1}, Str("Levels"), Str(kFloat), Str(kSting), {0}})));
  EXPECT_TRUE(Contains(bytes, Join({PropName("Level.State"), Str("Levels")})));
  // The link is stored once, with its converter, not as a plain state
  // link or a source as well.
  std::string text(bytes.begin(), bytes.end());
  // The trailing byte keeps this search from matching the prefix of "Text.StateConverter", whose
  // next character differs.
  EXPECT_EQ(text.find("Text.State\x06"), std::string::npos);
  EXPECT_EQ(text.find("Text.SourcePin"), std::string::npos);

  auto copy = TComponent::CreateUnowned<TLinkForm>();
  // Reading must rebuild the named link and its converter purely from the stored values.
  ReadRootComponent(*copy, bytes);
  auto* level = dynamic_cast<TLevel*>(copy->FindComponent("Level1"))->Level();
  auto* sink = dynamic_cast<TText*>(copy->FindComponent("Text1"))->Text();
  ASSERT_NE(sink->Dispatcher(), nullptr);
  EXPECT_EQ(sink->Dispatcher(), level->Dispatcher());
  EXPECT_EQ(sink->Dispatcher()->Name(), "Levels");
  // One converter shows the sink rejoined through a converter, not as a plain member.
  EXPECT_EQ(sink->Dispatcher()->FormatConverterCount(), 1);
  Send(level, 0.25f);
  // 0.25f arrives as "0.25", so the rebuilt converter really delivers.
  EXPECT_EQ(sink->Value(), "0.25");
  // Byte-for-byte equality proves that writing after reading loses and adds nothing.
  EXPECT_EQ(WriteRootComponent(*copy), bytes);
}

TEST_F(StateConverterTest, TheConverterGoesWithTheMemberItFeeds) {
  // The four ways the converter's user can go: the sink disconnects, the sink is destroyed, both
  // state pins leave, or the dispatcher drops everyone at once.
  enum Leaver { kSink, kSinkDestroyed, kStatePins, kAllAtOnce };
  for (Leaver who : {kSink, kSinkDestroyed, kStatePins, kAllAtOnce}) {
    auto form = TComponent::CreateUnowned<TLinkForm>();
    form->SetName("fmMain");
    // Both state pins send TypeA, so the TypeB-only sink can join only through the test converter.
    TValueStatePin* a = TComponent::Create<TLevel>(form.get(), TypeA)->Level();
    TValueStatePin* c = TComponent::Create<TLevel>(form.get(), TypeA)->Level();
    auto* holder = TComponent::Create<TLinkFilter>(form.get());
    // Held by unique_ptr so the kSinkDestroyed case can destroy the sink mid-pass.
    auto sink = std::make_unique<TTestSinkPin>(holder, "b", nullptr, std::vector<Guid>{TypeB});
    ASSERT_TRUE(a->ConnectToStateName("AB"));
    ASSERT_TRUE(sink->ConnectToStateThrough(a->Dispatcher(), TypeA, TypeB));
    ASSERT_TRUE(c->ConnectToState(a->Dispatcher()));
    // The link made exactly one converter instance for the sink.
    EXPECT_EQ(TAToBConverter::alive, 1);
    Send(a, 1);
    EXPECT_EQ(sink->received, 1);
    // When only the sink leaves, a and c remain in the link, so a still reports two members.
    bool linkStays = who == kSink || who == kSinkDestroyed;
    switch (who) {
      case kSink: sink->Disconnect(); break;
      case kSinkDestroyed: sink.reset(); break;
      case kStatePins:
        a->Disconnect();
        c->Disconnect();
        break;
      case kAllAtOnce: a->Dispatcher()->DisconnectAll(); break;
    }
    // In every case the converter dies with the membership it fed.
    EXPECT_EQ(TAToBConverter::alive, 0) << who;
    EXPECT_EQ(a->PinCount(), linkStays ? 2 : 0) << who;
    // Null after kSinkDestroyed; the remaining cases check that the sink holds neither a link nor
    // a source.
    if (sink) {
      EXPECT_EQ(sink->Dispatcher(), nullptr) << who;
      EXPECT_EQ(sink->SourcePin(), nullptr) << who;
    }
    if (linkStays) {
      // The surviving link keeps no converter once its only converted member is gone.
      EXPECT_EQ(a->Dispatcher()->FormatConverterCount(), 0) << who;
      Send(c, 2);  // reaches a only
    }
    // Each pass must end with no link named "AB", since the next pass creates a fresh one under
    // the same name.
    a->Disconnect();
    EXPECT_EQ(TOWStateDispatcher::GetByName("AB", false), nullptr) << who;
  }
}

TEST_F(StateConverterTest, ASinkIsInAStateLinkOrLinkedToASourceNeverBothAndFormDataKeepsWhichever) {
  std::vector<uint8_t> bytes;
  {
    auto form = NamedForm("fmMain");
    auto* in = AddNamed<TLinkAudioIn>(form.get(), "In");
    auto* f = AddNamed<TLinkFilter>(form.get(), "F");
    auto* g = AddNamed<TLinkFilter>(form.get(), "G");
    auto* h = AddNamed<TLinkFilter>(form.get(), "H");
    // All three filters start as sinks of the same source pin.
    ASSERT_TRUE(f->InputPin()->Connect(in->OutputPin()));
    ASSERT_TRUE(g->InputPin()->Connect(in->OutputPin()));
    ASSERT_TRUE(h->InputPin()->Connect(in->OutputPin()));
    // A link without members records an input pin (nobody there speaks
    // yet); the source link goes. A link of input pins only has nobody to
    // take another: g drops its source to join, is refused, and has neither.
    EXPECT_FALSE(f->InputPin()->ConnectToStateName("Shared"));
    // g also drops its source, but is refused because "Shared" has no state pin to send another
    // input pin anything.
    EXPECT_FALSE(g->InputPin()->ConnectToStateName("Shared"));
    EXPECT_EQ(f->InputPin()->SourcePin(), nullptr);
    EXPECT_EQ(g->InputPin()->Dispatcher(), nullptr);
    EXPECT_EQ(g->InputPin()->SourcePin(), nullptr);
    // Only h remains a sink of the source.
    EXPECT_EQ(Sinks(in->OutputPin()), (std::vector<TOWBasicPin*>{h->InputPin()}));
    ASSERT_NE(f->InputPin()->Dispatcher(), nullptr);
    // The recorded f is the link's only member.
    EXPECT_EQ(f->InputPin()->Dispatcher()->PinCount(), 1);
    // No converter was involved, so f is stored as a plain state value.
    EXPECT_FALSE(f->InputPin()->StoreStateConverter());
    bytes = WriteRootComponent(*form);
  }
  auto copy = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*copy, bytes);
  auto* in = dynamic_cast<TLinkAudioIn*>(copy->FindComponent("In"));
  auto* f = dynamic_cast<TLinkFilter*>(copy->FindComponent("F"));
  auto* g = dynamic_cast<TLinkFilter*>(copy->FindComponent("G"));
  auto* h = dynamic_cast<TLinkFilter*>(copy->FindComponent("H"));
  // After reading, each filter has exactly what was stored: f a state link, g nothing, h its
  // source.
  EXPECT_EQ(f->InputPin()->SourcePin(), nullptr);
  EXPECT_EQ(g->InputPin()->SourcePin(), nullptr);
  EXPECT_EQ(g->InputPin()->Dispatcher(), nullptr);
  EXPECT_EQ(h->InputPin()->SourcePin(), in->OutputPin());
  ASSERT_NE(f->InputPin()->Dispatcher(), nullptr);
  EXPECT_EQ(f->InputPin()->Dispatcher()->Name(), "Shared");
  EXPECT_EQ(WriteRootComponent(*copy), bytes);
  // Linking to a source leaves the state link; a link left without
  // members goes.
  ASSERT_TRUE(f->InputPin()->Connect(in->OutputPin()));
  EXPECT_EQ(f->InputPin()->Dispatcher(), nullptr);
  EXPECT_EQ(TOWStateDispatcher::GetByName("Shared", false), nullptr);
  EXPECT_EQ(f->InputPin()->SourcePin(), in->OutputPin());
}

// A state pin of each from-type of the standard converters and a sink of
// each to-type that takes nothing else, so every pair needs its converter.
class TOnlySink : public TOWStdSinkPin {
 public:
  // The base gets an empty type list and then exactly one type, so any state pin of another type
  // must reach it through a converter.
  TOnlySink(TComponent* owner, Guid type) : TOWStdSinkPin(owner, {}) { AddType(type); }
  // Leaves its link before destruction, like the state pins above.
  ~TOnlySink() override { Disconnect(); }
};
class TConverterBench : public TComponent {
  TAVREL_CLASS_INFO
 public:
  // The index order in both vectors is what the accessors below rely on; reordering the lists
  // would re-wire every named property.
  explicit TConverterBench(TComponent* owner) : TComponent(owner) {
    for (const Guid& t : {IID_OWIntegerStream, IID_OWInt64Stream, IID_IOWFloatStream, IID_OWRealStream,
                          IID_OWRangedIntegerStream, IID_OWRangedInt64Stream})
      states.push_back(std::make_unique<TValueStatePin>(this, t));
    for (const Guid& t : {IID_IOWFloatStream, IID_OWRealStream, IID_IOWStringStream, IID_OWRangedRealStream})
      sinks.push_back(std::make_unique<TOnlySink>(this, t));
  }
  // Sinks are destroyed first, then the state pins. Each pin disconnects in its destructor, so the
  // links empty out in that order.
  ~TConverterBench() override {
    sinks.clear();
    states.clear();
  }
  TValueStatePin* IntegerState() const { return states[0].get(); }
  TValueStatePin* Int64State() const { return states[1].get(); }
  TValueStatePin* FloatState() const { return states[2].get(); }
  TValueStatePin* RealState() const { return states[3].get(); }
  TValueStatePin* RangedIntState() const { return states[4].get(); }
  TValueStatePin* RangedInt64State() const { return states[5].get(); }
  TOnlySink* FloatIn() const { return sinks[0].get(); }
  TOnlySink* RealIn() const { return sinks[1].get(); }
  TOnlySink* StringIn() const { return sinks[2].get(); }
  TOnlySink* RangedRealIn() const { return sinks[3].get(); }
  std::vector<std::unique_ptr<TValueStatePin>> states;
  std::vector<std::unique_ptr<TOnlySink>> sinks;
};
const ClassInfo& TConverterBench::Class() {
  // Each accessor becomes a property named after it, so stored values read like
  // "IntegerState.State" within the bench.
  static const ClassInfo ci = ClassBuilder<TConverterBench>("TConverterBench", TComponent::Class())
                                  .prop("IntegerState", &TConverterBench::IntegerState)
                                  .prop("Int64State", &TConverterBench::Int64State)
                                  .prop("FloatState", &TConverterBench::FloatState)
                                  .prop("RealState", &TConverterBench::RealState)
                                  .prop("RangedIntState", &TConverterBench::RangedIntState)
                                  .prop("RangedInt64State", &TConverterBench::RangedInt64State)
                                  .prop("FloatIn", &TConverterBench::FloatIn)
                                  .prop("RealIn", &TConverterBench::RealIn)
                                  .prop("StringIn", &TConverterBench::StringIn)
                                  .prop("RangedRealIn", &TConverterBench::RangedRealIn)
                                  .build();
  return ci;
}

TEST_F(StateConverterTest, FormDataNamingEachConverterReadsBackTheSameLink) {
  // Registered only once, since the class registry persists across tests.
  if (!GetClass("TConverterBench")) RegisterClass(TConverterBench::Class());
  using State = TValueStatePin* (TConverterBench::*)() const;
  using Sink = TOnlySink* (TConverterBench::*)() const;
  // One converter class name with the state pin that sends its input and the sink that takes only
  // its output.
  struct Row {
    const char* converter;
    State from;
    Sink to;
  } rows[] = {
      {"TOWIntToFloatFormatConverter", &TConverterBench::IntegerState, &TConverterBench::FloatIn},
      {"TOWIntToRealFormatConverter", &TConverterBench::IntegerState, &TConverterBench::RealIn},
      {"TOWIntToStringFormatConverter", &TConverterBench::IntegerState, &TConverterBench::StringIn},
      {"TOWInt64ToFloatFormatConverter", &TConverterBench::Int64State, &TConverterBench::FloatIn},
      {"TOWInt64ToRealFormatConverter", &TConverterBench::Int64State, &TConverterBench::RealIn},
      {"TOWInt64ToStringFormatConverter", &TConverterBench::Int64State, &TConverterBench::StringIn},
      {"TOWFloatToRealFormatConverter", &TConverterBench::FloatState, &TConverterBench::RealIn},
      {"TOWFloatToStringFormatConverter", &TConverterBench::FloatState, &TConverterBench::StringIn},
      {"TOWRealToStringFormatConverter", &TConverterBench::RealState, &TConverterBench::StringIn},
      {"TOWIntToRealRangedFormatConverter", &TConverterBench::RangedIntState, &TConverterBench::RangedRealIn},
      {"TOWInt64ToRealRangedFormatConverter", &TConverterBench::RangedInt64State, &TConverterBench::RangedRealIn},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.converter);
    std::vector<uint8_t> bytes;
    {
      auto form = NamedForm("fmMain");
      auto* bench = AddNamed<TConverterBench>(form.get(), "Bench");
      // Pointer-to-member calls pick the row's pins. Connecting a state pin to a sink forms a
      // state link that needs exactly the row's converter.
      ASSERT_TRUE(((*bench).*row.from)()->Connect(((*bench).*row.to)()));
      Ref<IOWFormatConverter> c = ((*bench).*row.to)()->FormatConverter();
      ASSERT_NE(c, nullptr);
      // The link chose the named converter class, not merely some converter.
      EXPECT_EQ(c->Instance()->ClassName(), row.converter);
      bytes = WriteRootComponent(*form);
    }
    auto copy = TComponent::CreateUnowned<TLinkForm>();
    ReadRootComponent(*copy, bytes);
    auto* bench = dynamic_cast<TConverterBench*>(copy->FindComponent("Bench"));
    ASSERT_NE(bench, nullptr);
    TValueStatePin* from = ((*bench).*row.from)();
    TOnlySink* to = ((*bench).*row.to)();
    ASSERT_NE(to->Dispatcher(), nullptr);
    EXPECT_EQ(to->Dispatcher(), from->Dispatcher());
    // After reading back, the link again holds both the state pin and the sink.
    EXPECT_EQ(from->PinCount(), 2);
    Ref<IOWFormatConverter> c = to->FormatConverter();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Instance()->ClassName(), row.converter);
    EXPECT_EQ(WriteRootComponent(*copy), bytes);
  }
}

// The data type a state pin sends an input pin over a state link: its own
// types from the last added, then a converter already in its link (the
// last placed first), then a registered one (the last registered first).
TEST_F(StateConverterTest, AStatePinSelectsItsLastTypeThenTheLastConverterThatFits) {
  struct Case {
    const char* what;
    // The first type goes to the constructor; the rest are added later in this order.
    std::vector<Guid> stateTypes;  // in the order added
    bool useConverters;
    // Guid{} means no type could be selected.
    Guid id;                // what SelectStreamType gives
    // nullptr skips connecting; "" means connecting must use no converter.
    const char* converter;  // the converter the link gets; "" for none
  } cases[] = {
      {"Integer to Real: int-to-float fits too, int-to-real came later",
       {IID_OWIntegerStream},
       true,
       IID_OWIntegerStream,
       "TOWIntToRealFormatConverter"},
      {"Int64 to Real", {IID_OWInt64Stream}, true, IID_OWInt64Stream, "TOWInt64ToRealFormatConverter"},
      {"Float then Real: Real, added last", {IID_IOWFloatStream, IID_OWRealStream}, true, IID_OWRealStream, ""},
      {"Real then Float: Float, added last", {IID_OWRealStream, IID_IOWFloatStream}, true, IID_IOWFloatStream, ""},
      {"Integer, no converters", {IID_OWIntegerStream}, false, Guid{}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = NamedForm("fmMain");
    TValueStatePin state(form.get(), c.stateTypes[0]);
    // Types added here come after the constructor's, so the last listed ranks highest.
    for (size_t i = 1; i < c.stateTypes.size(); ++i) state.AddType(c.stateTypes[i]);
    TOWRealSinkPin real(form.get(), {});  // takes Real and Float
    // Example: an Integer state pin and a sink taking Real and Float. Both int-to-float and
    // int-to-real fit, and int-to-real was registered later, so it wins. The ID stays Integer,
    // because the state pin still sends its own type and the converter changes it.
    EXPECT_EQ(state.SelectStreamType(&real, c.useConverters).ID, c.id);
    if (!c.converter) continue;
    ASSERT_TRUE(state.Connect(&real));
    Ref<IOWFormatConverter> conv = real.FormatConverter();
    // A missing converter compares as "", so the two Float/Real cases pass only when no converter
    // was used.
    EXPECT_EQ(conv ? conv->Instance()->ClassName() : "", c.converter);
    real.Disconnect();
  }
  // Two converters of the link fit a third sink: the one placed last serves it.
  auto form = NamedForm("fmMain");
  // The single sink takes only Float and the dbl sink only Real, so each needs its own converter
  // from Integer.
  TValueStatePin count(form.get(), IID_OWIntegerStream);
  TOnlySink single(form.get(), IID_IOWFloatStream), dbl(form.get(), IID_OWRealStream);
  TOWRealSinkPin real(form.get(), {});
  ASSERT_TRUE(count.Connect(&single));
  ASSERT_TRUE(count.Connect(&dbl));
  // Both existing converters fit a sink taking Real and Float; the one placed last, dbl's
  // int-to-real, is chosen.
  TOWNegotiation n = count.SelectStreamType(&real, true);
  EXPECT_EQ(n.ID, IID_OWRealStream);
  EXPECT_EQ(n.Converter, dbl.FormatConverter());
  ASSERT_TRUE(count.Connect(&real));
  // The new sink shares dbl's converter instead of getting a third one.
  EXPECT_EQ(real.FormatConverter(), dbl.FormatConverter());
  EXPECT_EQ(count.Dispatcher()->FormatConverterCount(), 2);
  // Disconnecting the state pin clears the link so no dispatcher survives the test.
  count.Disconnect();
}

// An input pin in a state link is sent what the link's first state pin
// selects for it, even when an input pin that would choose otherwise joined
// before it.
TEST_F(StateConverterTest, AnInputPinInAStateLinkNamesWhatTheFirstStatePinSendsIt) {
  auto form = NamedForm("fmMain");
  // Float is added first and Real second, so on its own this sink would rank Real higher.
  TOnlySink first(form.get(), IID_IOWFloatStream);  // Float, then Real
  first.AddType(IID_OWRealStream);
  TValueStatePin state(form.get(), IID_IOWFloatStream);
  TOWRealSinkPin real(form.get(), {});  // takes Real and Float
  Ref<TOWStateDispatcher> d = TOWStateDispatcher::CreateNamed("Mixed", false);
  // Returns false because the link has no state pin yet, but first is still recorded as a member.
  EXPECT_FALSE(first.ConnectToState(d));  // recorded
  ASSERT_TRUE(state.ConnectToState(d));
  ASSERT_TRUE(real.ConnectToState(d));
  ASSERT_EQ(d->PinCount(), 3);
  // Both input pins get Float, the only type the first state pin sends, whatever they would
  // prefer.
  EXPECT_EQ(real.DownStreamID(), IID_IOWFloatStream);
  EXPECT_EQ(first.DownStreamID(), IID_IOWFloatStream);
  // The Ref keeps the dispatcher alive, so its members are removed explicitly here.
  d->DisconnectAll();
}

// A pin in link "Own" with a partner reads a "State" value naming another
// link: one it can join takes it; one that would leave it out is bad data,
// and the pin stays where it was.
TEST_F(StateConverterTest, AStateValueNamingALinkThatWouldLeaveThePinOutChangesNothing) {
  using Make = std::function<std::unique_ptr<TOWPin>(TComponent*)>;
  // An input pin that takes only Boolean.
  Make boolSink = [](TComponent* o) {
    return std::make_unique<testing_pins::TTestSinkPin>(o, "sink", nullptr, std::vector<Guid>{IID_IOWBoolStream});
  };
  Make boolState = [](TComponent* o) { return std::make_unique<TOWBoolStatePin>(o, TOWBoolChangeEvent{}); };
  Make floatState = [](TComponent* o) { return std::make_unique<TValueStatePin>(o, IID_IOWFloatStream); };
  // It takes the Boolean that input pin lists, and sends it nothing.
  Make deaf = [](TComponent* o) {
    // Sends Integer, but reports Boolean as a type it takes.
    return std::make_unique<TTakingStatePin>(o, IID_OWIntegerStream, IID_IOWBoolStream);
  };
  const struct Case {
    const char* what;
    Make pin, partner, member;  // member: the named link's
    bool joins;
  } cases[] = {
      {"an input pin the link's speaker sends its type", boolSink, boolState, boolState, true},
      {"an input pin the link's only speaker sends nothing", boolSink, boolState, deaf, false},
      {"a state pin of the link's type", floatState, floatState, floatState, true},
      {"a state pin of another type", floatState, floatState, boolState, false},
  };
  auto form = NamedForm("fmMain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh pins each pass, destroyed in reverse order at the pass's end, which disconnects them.
    std::unique_ptr<TOWPin> partner = c.partner(form.get()), pin = c.pin(form.get()), member = c.member(form.get());
    Ref<TOWStateDispatcher> own = TOWStateDispatcher::CreateNamed("Own", false);
    Ref<TOWStateDispatcher> named = TOWStateDispatcher::CreateNamed("Named", false);
    ASSERT_TRUE(partner->ConnectToState(own));
    ASSERT_TRUE(pin->ConnectToState(own));
    ASSERT_TRUE(member->ConnectToState(named));
    // A link name encoded as a stored string value, as form data holds it.
    const std::vector<uint8_t> value = Str("Named");
    TReader reader(value);
    if (c.joins) {
      // Accepted: the pin leaves "Own" and joins "Named".
      EXPECT_NO_THROW(pin->ReadStateValue(reader));
      EXPECT_EQ(pin->Dispatcher(), named);
    } else {
      // Refused: the error is thrown before anything moves, so both links keep their members.
      EXPECT_THROW(pin->ReadStateValue(reader), EReadError);
      EXPECT_EQ(pin->Dispatcher(), own);
      EXPECT_EQ(own->PinCount(), 2);
      EXPECT_EQ(named->PinCount(), 1);
    }
  }
}

// A "StateConverter" value written by hand, read by a sink pin of a form.
std::vector<uint8_t> ConverterValue(std::vector<uint8_t> inner) { return Join({{1}, inner, {0}}); }

TEST_F(StateConverterTest, AStateValueNamingALinkThatRefusesThePinIsAReadError) {
  auto form = NamedForm("fmMain");
  // Two Boolean state pins share "Bools".
  TOWBoolStatePin a(form.get(), {}), b(form.get(), {});
  ASSERT_TRUE(a.ConnectToStateName("Bools"));
  ASSERT_TRUE(b.ConnectToStateName("Bools"));
  TOWStringSourcePin source(form.get());
  TOWStringSinkPin text(form.get(), {});
  // The string sink starts linked to a source.
  ASSERT_TRUE(text.Connect(&source));
  const std::vector<uint8_t> bools = Str("Bools"), floats = Str("Floats");
  TReader reader(bools);
  // The Boolean link has nothing to send a string sink, so reading its name fails.
  EXPECT_THROW(text.ReadStateValue(reader), EReadError);
  EXPECT_EQ(text.Dispatcher(), nullptr);
  // The refused read leaves the sink's existing source link in place.
  EXPECT_EQ(text.SourcePin(), &source);  // refused: its link stays
  EXPECT_EQ(a.PinCount(), 2);
  // A Float link takes the same sink through a converter.
  TValueStatePin level(form.get(), IID_IOWFloatStream);
  ASSERT_TRUE(level.ConnectToStateName("Floats"));
  TReader floatsReader(floats);
  // A plain state value naming a Float link still joins it through a converter.
  EXPECT_NO_THROW(text.ReadStateValue(floatsReader));
  EXPECT_EQ(text.Dispatcher(), level.Dispatcher());
  // Once joined through a converter, the sink is stored as a "StateConverter" value.
  EXPECT_TRUE(text.StoreStateConverter());
  text.Disconnect();
  level.Disconnect();
}

TEST_F(StateConverterTest, ABadConverterValueLeavesThePinWithoutAStateLinkAndMakesNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> value;
    const char* message;
  } cases[] = {
      {"no converter for the pair", ConverterValue(Join({Str("Bad"), Str(kSting), Str(kFloat)})),
       "invalid property value"},
      {"a converter whose output the sink does not take",
       ConverterValue(Join({Str("Bad"), Str(FormatGUIDText(TypeA)), Str(FormatGUIDText(TypeB))})),
       "invalid property value"},
      {"a malformed GUID", ConverterValue(Join({Str("Bad"), Str("{67F6997B-7EB4-4E2F-8320}"), Str(kSting)})),
       "is not a valid GUID value"},
      {"an identifier where the list starts", {7, 3, 'B', 'a', 'd'}, "invalid property value"},
      {"the to-GUID missing", ConverterValue(Join({Str("Bad"), Str(kFloat)})), "invalid property value"},
      {"a long dispatcher value with a number inside",
       ConverterValue(Join({{1}, Str("Bad"), {2, 5}, {0}, Str(kFloat), Str(kSting)})), "invalid property value"},
  };
  for (auto& c : cases) {
    auto form = TComponent::CreateUnowned<TLinkForm>();
    form->SetName("fmMain");
    TOWStringSinkPin* text = AddNamed<TText>(form.get(), "Text1")->Text();
    TValueStatePin* level = AddNamed<TLevel>(form.get(), "Level1")->Level();
    // Every case names "Bad", a link that exists and holds one member.
    ASSERT_TRUE(level->ConnectToStateName("Bad"));
    TReader reader(c.value);
    try {
      // Every case must throw. Reaching the next line marks the case failed.
      text->ReadStateConverter(reader);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
    }
    // A failed read leaves no link, no source, and no stray converter; case two would otherwise
    // have created one.
    EXPECT_EQ(text->Dispatcher(), nullptr) << c.what;
    EXPECT_EQ(text->SourcePin(), nullptr) << c.what;
    EXPECT_EQ(level->PinCount(), 1) << c.what;  // the link it did not join is as it was
    EXPECT_EQ(TAToBConverter::alive, 0) << c.what;
  }
  // Through the form reader the same value is a read error of the property.
  auto form = TComponent::CreateUnowned<TLinkForm>();
  std::vector<uint8_t> bytes;
  {
    auto source = TComponent::CreateUnowned<TLinkForm>();
    source->SetName("fmMain");
    TValueStatePin* level = AddNamed<TLevel>(source.get(), "Level1")->Level();
    TOWStringSinkPin* text = AddNamed<TText>(source.get(), "Text1")->Text();
    ASSERT_TRUE(level->ConnectToStateName("Levels"));
    ASSERT_TRUE(text->ConnectToStateThrough(level->Dispatcher(), IID_IOWFloatStream, IID_IOWStringStream));
    bytes = WriteRootComponent(*source);
  }
  // The two GUID texts have equal length, so overwriting in place keeps every length prefix in the
  // bytes valid.
  std::vector<uint8_t> from(kFloat.begin(), kFloat.end()), to(kSting.begin(), kSting.end());
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(at, bytes.end());
  // Only the first occurrence is replaced, which is the from-type inside "Text.StateConverter".
  std::copy(to.begin(), to.end(), at);  // Sting to Sting: no converter
  try {
    // Reading the whole form raises EReadError, whose message names the failing property.
    ReadRootComponent(*form, bytes);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Text.StateConverter"), std::string::npos) << e.Message();
  }
  // The failed read leaves the target form without components.
  EXPECT_EQ(form->ComponentCount(), 0);
}

}  // namespace
}  // namespace tavrel
