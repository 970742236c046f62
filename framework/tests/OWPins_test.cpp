// Links, negotiation and synchronous delivery between pins.
#include "framework/OWPins.h"

#include <gtest/gtest.h>

#include "framework/OWPinNames.h"
#include "framework/OWStateDispatcher.h"
#include "framework/OWStdPins.h"

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include "framework/tests/lock_testing.h"
#include "framework/tests/pins_testing.h"
#include "platform/exceptions.h"

namespace tavrel {
namespace {

using namespace testing_pins;
using testing_locks::Holds;
using testing_locks::Owner;

class OWPins : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStreamTypeRegistries();
    TAToBConverter::alive = 0;
    TAToBConverter::calls = 0;
    TAToBConverter2::made = 0;
  }
  void TearDown() override { ClearStreamTypeRegistries(); }

  std::unique_ptr<TTestSinkPin> Sink(const std::string& name, std::vector<Guid> types = {TypeA}) {
    return std::make_unique<TTestSinkPin>(owner.get(), name, &log, std::move(types));
  }
  std::unique_ptr<TTestSourcePin> Source(std::vector<Guid> types = {TypeA}, int max = 0) {
    return std::make_unique<TTestSourcePin>(owner.get(), std::move(types), nullptr, nullptr, max);
  }
  void Deliver(TOWBasicPin& pin) { pin.Notify(MakeRef<TOWNotifyOperation>().get()); }
  // A filter of A and B whose output's types follow its input's.
  auto Follower(const std::string& name) {
    auto f = TComponent::CreateUnowned<TTestFilter>(name, &log);
    f->Input->AddType(TypeB);
    f->Output->AddType(TypeB);
    f->Output->DataTypeSources().Add(f->Input.get());
    return f;
  }

  ComponentPtr<TTestOwner> owner = TComponent::CreateUnowned<TTestOwner>();
  Log log;
};

// Records pin events as text.
struct EventRecorder : IOWPinListener {
  std::mutex m;
  std::vector<std::string> events;
  void Add(std::string e) {
    std::lock_guard hold(m);
    events.push_back(std::move(e));
  }
  // Names given by the test (a pin being destroyed no longer knows its class).
  std::map<TOWBasicPin*, std::string> names;
  std::string N(TOWBasicPin* p) {
    if (auto it = names.find(p); it != names.end()) return it->second;
    auto* s = dynamic_cast<TTestSinkPin*>(p);
    return s ? s->PinName() : "src";
  }
  std::string N(TOWPinObject* o) { return N(dynamic_cast<TOWBasicPin*>(o)); }
  void PinLinked(TOWBasicPin* p, TOWPinObject* o) override { Add("linked " + N(p) + "-" + N(o)); }
  void PinUnlinked(TOWBasicPin* p, TOWPinObject* o) override { Add("unlinked " + N(p) + "-" + N(o)); }
  void PinChanged(TOWBasicPin* p) override { Add("changed " + N(p)); }
  void PinDestroying(TOWBasicPin* p, bool) override { Add("destroying " + N(p)); }
};

std::vector<TOWBasicPin*> SinksOf(TOWSourcePin& APin) {
  std::vector<TOWBasicPin*> r;
  for (int i = 0; i < APin.SinkCount(); ++i) r.push_back(APin.GetSinkPin(i));
  return r;
}

struct ListenerScope {
  explicit ListenerScope(Ref<IOWPinListener> l) : listener(std::move(l)) { AddPinListener(listener); }
  ~ListenerScope() { RemovePinListener(listener); }
  Ref<IOWPinListener> listener;
};

// ---------------------------------------------------------------------------
// Names and connection tests

TEST_F(OWPins, ShortNameTable) {
  struct Case {
    const char* name;
    const char* shortName;
  } cases[] = {
      {"OutputPin", "Out"},        {"InputPin", "In"},       {"MyOutputPin", "MyOutput"}, {"Pin", ""},
      {"Filter.OutputPin", "Out"}, {"PinOfPin", "PinOfPin"}, {"output", "output"},        {"Output", "Out"},
      {"Outputs", "Outputs"},      {"InputsPin", "Inputs"},  {"XInput", "XInput"},        {"A.B.OutputPin", "Out"},
  };
  auto pin = Sink("x");
  EXPECT_FALSE(pin->NamesValid());  // nothing read yet
  for (auto& c : cases) {
    pin->SetOverrideName(c.name);
    EXPECT_EQ(pin->Name(), c.name);
    EXPECT_EQ(pin->ShortName(), c.shortName) << c.name;
    // Held once read, unless the short name is empty.
    EXPECT_EQ(pin->NamesValid(), *c.shortName != 0) << c.name;
  }
}

TEST_F(OWPins, EveryPinAnswersItsKind) {
  EXPECT_EQ(int(TOWPinType::ptSource), 0);
  EXPECT_EQ(int(TOWPinType::ptDispatcher), 4);
  TOWBoolStatePin state(owner.get(), {});
  EXPECT_EQ(Source()->GetPinType(), TOWPinType::ptSource);
  EXPECT_EQ(Sink("s")->GetPinType(), TOWPinType::ptSink);
  EXPECT_EQ(state.GetPinType(), TOWPinType::ptState);
  // A placeholder is of the kind it was made for.
  for (TOWPinType t : {TOWPinType::ptSource, TOWPinType::ptMultiSink, TOWPinType::ptState}) {
    TOWBasicPin* p = PinGetByNameCreate(nullptr, t, "fmGone.X.Pin", "fmGone.X.Pin", "");
    EXPECT_EQ(p->GetPinType(), t);
    p->RemoveIfUnused();
  }
  EXPECT_TRUE(UnloadedPins().empty());
}

TEST_F(OWPins, ADesignedPinNeverLinksWithARunningPinUnlessOneBelongsToAConverter) {
  auto designed = TComponent::CreateUnowned<TTestOwner>();
  designed->SetDesigning(true);
  TTestSourcePin src(designed.get(), {TypeA});
  auto sink = Sink("s");
  EXPECT_FALSE(sink->CanConnectTo(&src, true));
  EXPECT_FALSE(src.CanConnectTo(sink.get(), true));
  EXPECT_FALSE(sink->Connect(&src));

  Ref<IOWFormatConverter> conv = TAToBConverter::CreateConverter();
  TTestSinkPin designedSink(designed.get(), "d", &log, {TypeB});
  EXPECT_TRUE(designedSink.CanConnectTo(conv->Instance()->OutputPin(), true));
  // An output spares only the pins of its own converter.
  EXPECT_FALSE(src.CanConnectTo(conv->Instance()->InputPin(), true));

  // State pins and pins of no kind follow the same rule: a converter on
  // either side spares it.
  struct StateOf : TOWStatePin {
    StateOf(TComponent* o, const Guid& type) : TOWStatePin(o, nullptr) { AddType(type); }
  };
  struct Plain : TOWPin {
    explicit Plain(TComponent* o) : TOWPin(o, nullptr, nullptr) { AddType(TypeA); }
  };
  StateOf designedState(designed.get(), TypeA), runningState(owner.get(), TypeA);
  Plain plain(owner.get());
  EXPECT_FALSE(plain.CanConnectTo(&designedState, true));
  EXPECT_TRUE(plain.CanConnectTo(&runningState, true));
  EXPECT_FALSE(runningState.CanConnectTo(&designedState, true));
  EXPECT_TRUE(designedState.CanConnectTo(conv->Instance()->InputPin(), true));
}

TEST_F(OWPins, WhileLinksAreReadAPinIsAtDesignTimeOnlyWhenAskedEvenThen) {
  auto designed = TComponent::CreateUnowned<TTestOwner>();
  designed->SetDesigning(true);
  TTestSourcePin src(designed.get(), {TypeA});
  auto sink = Sink("s");
  EXPECT_TRUE(src.IsDesignTime(false));
  {
    TOWFormLinkReading reading;
    EXPECT_FALSE(src.IsDesignTime(false));
    EXPECT_TRUE(src.IsDesignTime(true));
    EXPECT_FALSE(sink->IsDesignTime(true));
    // Links stored in a designed form are made whatever runs beside it.
    EXPECT_TRUE(sink->CanConnectTo(&src, true));
  }
  EXPECT_TRUE(src.IsDesignTime(false));
  EXPECT_FALSE(sink->CanConnectTo(&src, true));
}

// ---------------------------------------------------------------------------
// Negotiation

TEST_F(OWPins, NegotiationTable) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  struct Case {
    const char* name;
    std::vector<Guid> source, sink;
    bool useConverters;
    Guid id;
    bool converterClass;
  } cases[] = {
      {"last direct type wins", {TypeA, TypeB, TypeC}, {TypeA, TypeC}, true, TypeC, false},
      {"direct before converter", {TypeA, TypeB}, {TypeB}, true, TypeB, false},
      {"registered converter", {TypeA}, {TypeB}, true, TypeA, true},
      {"no converters allowed", {TypeA}, {TypeB}, false, Guid{}, false},
      {"nothing fits", {TypeC}, {TypeB}, true, Guid{}, false},
  };
  for (auto& c : cases) {
    auto src = Source(c.source);
    auto sink = Sink("s", c.sink);
    TOWNegotiation n = NegotiateDataType(src.get(), sink.get(), c.useConverters, true);
    EXPECT_EQ(n.ID, c.id) << c.name;
    EXPECT_EQ(n.ConverterClass != nullptr, c.converterClass) << c.name;
  }
}

TEST_F(OWPins, AddTypeOfAListedTypeKeepsItsPreference) {
  auto src = Source({TypeA, TypeC});
  src->AddType(TypeA);  // already listed: stays first, so C is still preferred
  auto sink = Sink("s", {TypeA, TypeC});
  EXPECT_EQ(NegotiateDataType(src.get(), sink.get(), true, true).ID, TypeC);
}

TEST_F(OWPins, TheLaterRegisteredConverterIsChosen) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  RegisterTypeConverter(TypeA, TypeC, &TAToBConverter2::CreateConverter);
  auto src = Source({TypeA});
  auto sink = Sink("s", {TypeB, TypeC});
  EXPECT_EQ(NegotiateDataType(src.get(), sink.get(), true, true).ConverterClass, &TAToBConverter2::CreateConverter);
}

TEST_F(OWPins, AConverterAlreadyInTheLinksIsReusedBeforeANewOne) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto src = Source({TypeA});
  auto s1 = Sink("s1", {TypeB});
  auto s2 = Sink("s2", {TypeB});
  ASSERT_TRUE(s1->Connect(src.get()));
  EXPECT_EQ(TAToBConverter::alive, 1);
  // A later registration would win among registered converters ...
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter2::CreateConverter);
  TOWNegotiation n = NegotiateDataType(src.get(), s2.get(), true, true);
  EXPECT_TRUE(n.Converter);
  EXPECT_EQ(n.ConverterClass, nullptr);
  EXPECT_EQ(n.ID, TypeA);
  // ... but the link reuses the converter already there.
  ASSERT_TRUE(s2->Connect(src.get()));
  EXPECT_EQ(TAToBConverter2::made, 0);
  EXPECT_EQ(src->ConverterCount(), 1);
  EXPECT_EQ(TAToBConverter::alive, 1);
  EXPECT_EQ(s1->FormatConverter(), s2->FormatConverter());
}

TEST_F(OWPins, ConvertersAlreadyInTheLinksAreTriedLastAddedFirst) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  RegisterTypeConverter(TypeA, TypeC, &TAToCConverter::CreateConverter);
  auto src = Source({TypeA});
  auto b = Sink("b", {TypeB});
  auto c = Sink("c", {TypeC});
  ASSERT_TRUE(b->Connect(src.get()));
  ASSERT_TRUE(c->Connect(src.get()));
  ASSERT_EQ(src->ConverterCount(), 2);
  // Both converters fit a sink of B and C: the one placed last serves it.
  auto both = Sink("both", {TypeB, TypeC});
  TOWNegotiation n = NegotiateDataType(src.get(), both.get(), true, false);
  ASSERT_TRUE(n.Converter);
  EXPECT_EQ(n.Converter, c->FormatConverter());
  ASSERT_TRUE(both->Connect(src.get()));
  EXPECT_EQ(both->FormatConverter(), c->FormatConverter());
  EXPECT_EQ(both->UpStreamID(), TypeC);
}

TEST_F(OWPins, TheFirstPinToOrderACandidateListDecidesItsOrder) {
  auto first = Source({TypeB, TypeC});
  auto second = Source({TypeC, TypeA});
  TOWPinTypeRestricted list;
  for (const Guid& t : {TypeA, TypeB, TypeC}) list.AddType(t, {});
  first->OrderByPreference(list);
  EXPECT_TRUE(list.Ordered);
  second->OrderByPreference(list);
  std::vector<Guid> order;
  for (int i = 0; i < list.Count(); ++i) order.push_back(list.GetID(i));
  EXPECT_EQ(order, (std::vector<Guid>{TypeB, TypeC, TypeA}));
}

TEST_F(OWPins, ALinkNobodyCanCarryIsRefused) {
  auto src = Source({TypeC});
  auto sink = Sink("s", {TypeB});
  EXPECT_FALSE(sink->Connect(src.get()));
  EXPECT_FALSE(src->Connect(sink.get()));
  EXPECT_EQ(src->SinkCount(), 0);
}

TEST_F(OWPins, IgnoreUpstreamAcceptsAnySourceThatCanNegotiate) {
  // The sink lists A, but the source implements no interface to take A back.
  struct SendOnly : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    bool SupportsStreamInterface(const Guid& IID) override { return IID == IID_IOWStream; }
  };
  SendOnly src(owner.get(), {TypeA});
  auto sink = Sink("s");
  EXPECT_FALSE(sink->CanConnectTo(&src, true));
  sink->SetIgnoreUpstream(true);
  EXPECT_TRUE(sink->Connect(&src));
}

TEST_F(OWPins, ASinkWithoutTypesOfItsOwnIgnoresWhatLiesUpstream) {
  struct SendOnly : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    bool SupportsStreamInterface(const Guid& IID) override { return IID == IID_IOWStream; }
  };
  SendOnly src(owner.get(), {TypeA});
  auto typeless = Sink("t", {});
  auto typed = Sink("s");
  EXPECT_TRUE(typeless->IsUpstreamIgnored());
  EXPECT_FALSE(typed->IsUpstreamIgnored());
  EXPECT_TRUE(typeless->CanAcceptFrom(&src, true));
  EXPECT_FALSE(typed->CanAcceptFrom(&src, true));
}

TEST_F(OWPins, DataTypeSourcesRestrictTheCandidatesUpstream) {
  // X passes its input's type on: its output lists A, B and C, but sends
  // only what reaches its input.
  auto x = TComponent::CreateUnowned<TTestFilter>("x", &log);
  x->Output->AddType(TypeB);
  x->Output->AddType(TypeC);
  x->Input->AddType(TypeB);
  x->Input->AddType(TypeC);
  x->Output->DataTypeSources().Add(x->Input.get());
  auto z = Sink("z", {TypeA, TypeB, TypeC});

  // Unlinked input: its own preference and acceptance decide, so C still wins.
  EXPECT_EQ(NegotiateDataType(x->Output.get(), z.get(), true, true).ID, TypeC);
  // Linked to a source of B and A: C cannot arrive, and the source's order
  // decides what is left (its last type, A, is preferred).
  auto up = Source({TypeB, TypeA});
  ASSERT_TRUE(x->Input->Connect(up.get()));
  EXPECT_EQ(NegotiateDataType(x->Output.get(), z.get(), true, true).ID, TypeA);
  auto upB = Source({TypeB});
  ASSERT_TRUE(x->Input->Connect(upB.get()));
  EXPECT_EQ(NegotiateDataType(x->Output.get(), z.get(), true, true).ID, TypeB);
  // A link keeps the type agreed for it; a state link would carry C.
  ASSERT_TRUE(z->Connect(x->Output.get()));
  EXPECT_EQ(x->Output->GetConnectionID(z.get()), TypeB);
  EXPECT_EQ(x->Output->NegotiateStreamType(z.get()), TypeC);
  z->Disconnect();
  // The output refuses, for upstream traffic, a type its input does not list.
  auto y = TComponent::CreateUnowned<TTestFilter>("y", &log);
  y->Output->AddType(TypeB);
  y->Output->DataTypeSources().Add(y->Input.get());
  EXPECT_EQ(y->Output->QueryStreamInterface(TypeA), S_OK);
  EXPECT_EQ(y->Output->QueryStreamInterface(TypeB), E_NOINTERFACE);
}

TEST_F(OWPins, AnInputPinTakesOnlyWhatTheOtherInputsOfItsDependantCanBringToo) {
  // A mixer: its output follows both inputs, so whatever type the first
  // input takes the second must be able to bring as well.
  struct Case {
    const char* what;
    std::vector<Guid> second;          // the second input's types
    std::vector<Guid> upstream;        // the source feeding it; none: unlinked
    std::vector<Guid> upstreamsOther;  // another input that source feeds
    HRESULT takesB;
    Guid agreed;  // with a source of A and B
  } cases[] = {
      {"second input unlinked, lists A", {TypeA}, {}, {}, E_NOINTERFACE, TypeA},
      {"second input unlinked, lists A and B", {TypeA, TypeB}, {}, {}, S_OK, TypeB},
      {"its source sends A only", {TypeA, TypeB}, {TypeA}, {}, E_NOINTERFACE, TypeA},
      {"its source sends B too, to an input that takes A only",
       {TypeA, TypeB},
       {TypeA, TypeB},
       {TypeA},
       E_NOINTERFACE,
       TypeA},
      {"its source sends B too, to inputs that take it", {TypeA, TypeB}, {TypeA, TypeB}, {TypeA, TypeB}, S_OK, TypeB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mix = TComponent::CreateUnowned<TTestFilter>("mix", &log);
    mix->Input->AddType(TypeB);
    mix->Output->AddType(TypeB);
    auto second = Sink("second", c.second);
    mix->Output->DataTypeSources().Add(mix->Input.get());
    mix->Output->DataTypeSources().Add(second.get());
    std::unique_ptr<TTestSourcePin> up;
    std::unique_ptr<TTestSinkPin> other;
    if (!c.upstream.empty()) {
      up = Source(c.upstream);
      ASSERT_TRUE(second->Connect(up.get()));
      if (!c.upstreamsOther.empty()) {
        other = Sink("other", c.upstreamsOther);
        ASSERT_TRUE(other->Connect(up.get()));
      }
    }
    EXPECT_EQ(mix->Input->QueryStreamInterface(TypeA), S_OK);
    EXPECT_EQ(mix->Input->QueryStreamInterface(TypeB), c.takesB);
    auto src = Source({TypeA, TypeB});
    ASSERT_TRUE(mix->Input->Connect(src.get()));
    EXPECT_EQ(src->GetConnectionID(mix->Input.get()), c.agreed);
  }
}

TEST_F(OWPins, AnOutputPinTakesBackOnlyWhatEveryBranchOfItsInputCanTake) {
  // y's output and a second output follow y's input; the second output
  // feeds z, whose output follows its input and feeds a last sink. What y's
  // output takes back must get through all of that.
  for (bool lastTakesB : {false, true}) {
    SCOPED_TRACE(lastTakesB);
    auto y = TComponent::CreateUnowned<TTestFilter>("y", &log);
    auto z = TComponent::CreateUnowned<TTestFilter>("z", &log);
    for (TTestFilter* f : {y.get(), z.get()}) {
      f->Input->AddType(TypeB);
      f->Output->AddType(TypeB);
      f->Output->DataTypeSources().Add(f->Input.get());
    }
    auto branch = Source({TypeA, TypeB});
    branch->DataTypeSources().Add(y->Input.get());
    ASSERT_TRUE(z->Input->Connect(branch.get()));
    auto last = Sink("last", lastTakesB ? std::vector<Guid>{TypeA, TypeB} : std::vector<Guid>{TypeA});
    ASSERT_TRUE(last->Connect(z->Output.get()));
    EXPECT_EQ(y->Output->QueryStreamInterface(TypeA), S_OK);
    EXPECT_EQ(y->Output->QueryStreamInterface(TypeB), lastTakesB ? S_OK : E_NOINTERFACE);
    last->Disconnect();
    z->Input->Disconnect();
  }
}

TEST_F(OWPins, AnInputPinsUpstreamTypeIsOneThePinsAboveCanTakeBack) {
  // The sink takes A only. It sends upstream to a filter's output, which
  // hands that on through the filter's input to the source above, which
  // sends A and B but may take only B back.
  struct TakesBackB : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    bool SupportsStreamInterface(const Guid& IID) override { return IID == TypeB || IID == IID_IOWStream; }
  };
  for (bool onlyB : {false, true}) {
    SCOPED_TRACE(onlyB);
    auto f = Follower("f");
    std::unique_ptr<TTestSourcePin> up =
        onlyB ? std::make_unique<TakesBackB>(owner.get(), std::vector<Guid>{TypeA, TypeB}) : Source({TypeA, TypeB});
    ASSERT_TRUE(f->Input->Connect(up.get()));
    auto sink = Sink("sink", {TypeA});
    ASSERT_TRUE(sink->Connect(f->Output.get()));
    EXPECT_EQ(sink->DownStreamID(), TypeA);
    EXPECT_EQ(sink->UpStreamID(), onlyB ? TypeB : TypeA);
    sink->Disconnect();
    f->Input->Disconnect();
  }
  // The type agreed downstream cannot come back up: of those that can, the
  // one the source lists last.
  struct TakesBackAB : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    bool SupportsStreamInterface(const Guid& IID) override {
      return IID == TypeA || IID == TypeB || IID == IID_IOWStream;
    }
  };
  TakesBackAB up(owner.get(), {TypeA, TypeB, TypeC});
  auto sink = Sink("sink", {TypeA, TypeB, TypeC});
  ASSERT_TRUE(sink->Connect(&up));
  EXPECT_EQ(sink->DownStreamID(), TypeC);
  EXPECT_EQ(sink->UpStreamID(), TypeB);
  sink->Disconnect();
}

TEST_F(OWPins, ALoopOfDataTypeDependenciesEndsTheWalkWhereItCloses) {
  // f's input is fed by g's output and g's input by f's output; each output
  // follows its own input. Asking down or up the loop comes back round.
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  auto g = TComponent::CreateUnowned<TTestFilter>("g", &log);
  f->Output->DataTypeSources().Add(f->Input.get());
  g->Output->DataTypeSources().Add(g->Input.get());
  ASSERT_TRUE(g->Input->Connect(f->Output.get()));
  ASSERT_TRUE(f->Input->Connect(g->Output.get()));
  auto sink = Sink("sink");
  ASSERT_TRUE(sink->Connect(g->Output.get()));
  EXPECT_EQ(sink->UpStreamID(), TypeA);
  EXPECT_EQ(g->Output->QueryStreamInterface(TypeA), S_OK);
  EXPECT_EQ(f->Input->QueryStreamInterface(TypeA), S_OK);
  // A change carried down the loop stops where it started.
  f->Output->UpdateLinks(TypeA);
  f->Output->RenegotiateLinks(TypeA);
  EXPECT_EQ(sink->UpStreamID(), TypeA);
  sink->Disconnect();
  f->Input->Disconnect();
}

// An input pin that can take B without listing it among its own types.
struct TakesBWithoutListingIt : TTestSinkPin {
  using TTestSinkPin::TTestSinkPin;
  bool SupportsStreamInterface(const Guid& IID) override {
    return IID == TypeB || TTestSinkPin::SupportsStreamInterface(IID);
  }
};

// A state pin of the given types, for links through a converter.
class TTestStatePin : public TOWStatePin {
 public:
  TTestStatePin(TComponent* owner, const std::vector<Guid>& types) : TOWStatePin(owner, nullptr) {
    for (const Guid& t : types) AddType(t);
  }
  ~TTestStatePin() override { Disconnect(); }
};

TEST_F(OWPins, WhatAnOutputPinSendsIsWhatItsInputAndTheInputsBesideItTake) {
  // x's output lists A, B and C and follows x's input. Where the types
  // originate (x's input unlinked, or the pin delivering to it), every
  // input pin on the way removes what it does not take; a sink beside x's
  // input on the same source counts too. Through a converter the types
  // originate at the converter's output, whoever sends into it.
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  struct Case {
    const char* what;
    std::vector<Guid> input;   // x's input, besides x's own type
    std::vector<Guid> up;      // the pin feeding it; none: unlinked
    std::vector<Guid> beside;  // another input pin that source feeds; none: no such pin
    Guid sent;                 // x's output to a sink of A, B and C
    Guid own = TypeA;          // x's own type
    bool byState = false;      // the pin feeding it is a state pin
  } cases[] = {
      {"unlinked input of A, B and C", {TypeA, TypeB, TypeC}, {}, {}, TypeC},
      {"unlinked input of A and B", {TypeA, TypeB}, {}, {}, TypeB},
      // Its own order decides among what the output lists.
      {"unlinked input of A, C and B", {TypeA, TypeC, TypeB}, {}, {}, TypeB},
      {"fed with B and A", {TypeA, TypeB, TypeC}, {TypeB, TypeA}, {}, TypeA},
      {"fed with B and A beside a pin of B", {TypeA, TypeB, TypeC}, {TypeB, TypeA}, {TypeB}, TypeB},
      // Not A, which the source sends, nor C, which only x's input lists.
      {"input of B and C fed with A through a converter", {TypeC}, {TypeA}, {}, TypeB, TypeB},
      {"input of B and C sent A by a state pin through a converter", {TypeC}, {TypeA}, {}, TypeB, TypeB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = TComponent::CreateUnowned<TTestFilter>("x", &log, c.own);
    for (const Guid& t : {TypeA, TypeB, TypeC}) x->Output->AddType(t);
    for (const Guid& t : c.input) x->Input->AddType(t);
    x->Output->DataTypeSources().Add(x->Input.get());
    std::unique_ptr<TTestSourcePin> up;
    std::unique_ptr<TTestStatePin> state;
    std::unique_ptr<TTestSinkPin> beside;
    if (c.byState) {
      state = std::make_unique<TTestStatePin>(owner.get(), c.up);
      ASSERT_TRUE(state->Connect(x->Input.get()));
    } else if (!c.up.empty()) {
      up = Source(c.up);
      ASSERT_TRUE(x->Input->Connect(up.get()));
      if (!c.beside.empty()) {
        beside = Sink("beside", c.beside);
        ASSERT_TRUE(beside->Connect(up.get()));
      }
    }
    ASSERT_EQ(x->Input->FormatConverter() != nullptr, c.own == TypeB);
    auto z = Sink("z", {TypeA, TypeB, TypeC});
    EXPECT_EQ(NegotiateDataType(x->Output.get(), z.get(), true, true).ID, c.sent);
  }
}

TEST_F(OWPins, WhatAnInputPinSendsUpIsWhatTheInputsBesideTheOneAboveItList) {
  // The sink takes A and B from f's output, which follows f's input, fed
  // by a source of A and B. That source feeds another input pin too, which
  // takes B but lists only A: B may come down, but only A goes back up.
  for (bool besideListsB : {false, true}) {
    SCOPED_TRACE(besideListsB);
    auto f = Follower("f");
    auto up = Source({TypeA, TypeB});
    ASSERT_TRUE(f->Input->Connect(up.get()));
    std::unique_ptr<TTestSinkPin> beside =
        besideListsB ? Sink("beside", {TypeA, TypeB})
                     : std::make_unique<TakesBWithoutListingIt>(owner.get(), "beside", &log, std::vector<Guid>{TypeA});
    ASSERT_TRUE(beside->Connect(up.get()));
    auto sink = Sink("sink", {TypeA, TypeB});
    ASSERT_TRUE(sink->Connect(f->Output.get()));
    EXPECT_EQ(sink->DownStreamID(), TypeB);
    EXPECT_EQ(sink->UpStreamID(), besideListsB ? TypeB : TypeA);
    sink->Disconnect();
    beside->Disconnect();
    f->Input->Disconnect();
  }
}

TEST_F(OWPins, WhatAnOutputPinTakesBackIsAskedAllTheWayUp) {
  // g's output follows g's input, which f's output feeds; f's output
  // follows f's input, which nothing feeds. Whether g's output takes B back
  // is decided two components up.
  struct Case {
    const char* what;
    std::vector<Guid> fInput, fOutput;
    HRESULT takesB;
  } cases[] = {
      {"both of f's pins list B", {TypeA, TypeB}, {TypeA, TypeB}, S_OK},
      {"f's input does not list B", {TypeA}, {TypeA, TypeB}, E_NOINTERFACE},
      {"f's output does not take B", {TypeA, TypeB}, {TypeA}, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
    auto g = TComponent::CreateUnowned<TTestFilter>("g", &log);
    for (const Guid& t : c.fInput) f->Input->AddType(t);  // A is there already
    for (const Guid& t : c.fOutput) f->Output->AddType(t);
    g->Input->AddType(TypeB);
    g->Output->AddType(TypeB);
    for (TTestFilter* x : {f.get(), g.get()}) x->Output->DataTypeSources().Add(x->Input.get());
    ASSERT_TRUE(g->Input->Connect(f->Output.get()));
    EXPECT_EQ(g->Output->QueryStreamInterface(TypeA), S_OK);
    EXPECT_EQ(g->Output->QueryStreamInterface(TypeB), c.takesB);
    g->Input->Disconnect();
  }
}

TEST_F(OWPins, AnInputPinsOwnTypesForAWalkAreWhatItsDependantListsOrTakesBack) {
  // i lists A and B; d follows i. Down, d keeps what it lists; up, what it
  // takes back, unless i ignores what comes from upstream.
  struct Case {
    const char* what;
    std::vector<Guid> dependant;
    bool ignoreUpstream;
    std::vector<Guid> down, up;
  } cases[] = {
      {"a dependant of A", {TypeA}, false, {TypeA}, {TypeA}},
      {"a dependant of A and B", {TypeA, TypeB}, false, {TypeA, TypeB}, {TypeA, TypeB}},
      {"a dependant of A, upstream ignored", {TypeA}, true, {TypeA}, {TypeA, TypeB}},
  };
  auto ids = [](const TOWPinTypeRestricted& l) {
    std::vector<Guid> r;
    for (int k = 0; k < l.Count(); ++k) r.push_back(l.GetID(k));
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto i = Sink("i", {TypeA, TypeB});
    i->SetIgnoreUpstream(c.ignoreUpstream);
    auto d = Source(c.dependant);
    d->DataTypeSources().Add(i.get());
    TOWPinTypeRestricted down, up;
    i->CollectStreamTypes(down, i.get());
    i->CollectUpstreamStreamTypes(up, i.get());
    EXPECT_EQ(ids(down), c.down);
    EXPECT_EQ(ids(up), c.up);
  }
}

TEST_F(OWPins, ALinkFollowsWhatTheOutputAboveItCanSendNow) {
  // up -> x (whose output follows its input) -> z.
  auto upB = Source({TypeB});
  auto upA = Source({TypeA});
  auto x = Follower("x");
  auto z = Sink("z", {TypeA, TypeB});
  ASSERT_TRUE(x->Input->Connect(upB.get()));
  ASSERT_TRUE(z->Connect(x->Output.get()));
  ASSERT_EQ(x->Output->GetConnectionID(z.get()), TypeB);
  auto announced = [&] {
    std::vector<std::string> r;
    for (auto& c : log.Announcements()) r.push_back(c.pin + (c.id == TypeA ? " A" : " B"));
    return r;
  };
  // Fed by an output of A only, x's output agrees A with z and tells it.
  log.Clear();
  ASSERT_TRUE(x->Input->Connect(upA.get()));
  EXPECT_EQ(announced(), (std::vector<std::string>{"x A", "z A"}));
  EXPECT_EQ(x->Output->GetConnectionID(z.get()), TypeA);
  EXPECT_EQ(z->UpStreamID(), TypeA);
  // Asked again, links that keep their type are not announced again.
  log.Clear();
  x->Output->RenegotiateLinks(TypeB);
  upA->RenegotiateLinks(TypeA);
  EXPECT_EQ(announced(), std::vector<std::string>{});
  z->Disconnect();
  x->Input->Disconnect();
}

TEST_F(OWPins, RenegotiationGoesUpToWhereTheTypesComeFromAndLeavesAgreedLinks) {
  // A sink whose taste can change after it was linked.
  struct Picky : TTestSinkPin {
    using TTestSinkPin::TTestSinkPin;
    std::vector<Guid> takes{TypeA, TypeB};
    HRESULT QueryStreamInterface(const Guid& IID) override {
      return std::find(takes.begin(), takes.end(), IID) != takes.end() ? TTestSinkPin::QueryStreamInterface(IID)
                                                                       : E_NOINTERFACE;
    }
  };
  // up feeds x (whose output follows its input) and p.
  auto up = Source({TypeA, TypeB});
  auto x = Follower("x");
  Picky p(owner.get(), "p", &log, {TypeA, TypeB});
  ASSERT_TRUE(x->Input->Connect(up.get()));
  ASSERT_TRUE(p.Connect(up.get()));
  ASSERT_EQ(up->GetConnectionID(&p), TypeB);
  p.takes = {TypeA};
  // Asked for the type p's link has, nothing is agreed again.
  log.Clear();
  up->RenegotiateLinks(TypeB);
  EXPECT_EQ(up->GetConnectionID(&p), TypeB);
  EXPECT_TRUE(log.Announcements().empty());
  // A sink of A below x: the request goes up through x's input to up, which
  // agrees its links again; p's now carries A, and p is told.
  auto zA = Sink("zA", {TypeA});
  ASSERT_TRUE(zA->Connect(x->Output.get()));
  EXPECT_EQ(up->GetConnectionID(&p), TypeA);
  bool told = false;
  for (auto& c : log.Announcements()) told = told || (c.pin == "p" && c.id == TypeA);
  EXPECT_TRUE(told);
  zA->Disconnect();
  p.Disconnect();
  x->Input->Disconnect();
}

TEST_F(OWPins, DependencyChainsBranchAtEveryFunctionSourceAfterTheFirst) {
  auto up1 = Source();
  auto up2 = Source();
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  auto second = Sink("second");
  f->Output->FunctionSources().Add(f->Input.get());
  f->Output->FunctionSources().Add(second.get());
  ASSERT_TRUE(f->Input->Connect(up1.get()));
  ASSERT_TRUE(second->Connect(up2.get()));
  std::vector<std::vector<TOWBasicPin*>> chains(1);
  f->Output->CollectDependencyChain(chains, 0);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[0], (std::vector<TOWBasicPin*>{f->Output.get(), f->Input.get(), up1.get()}));
  EXPECT_EQ(chains[1], (std::vector<TOWBasicPin*>{second.get(), up2.get()}));
}

// ---------------------------------------------------------------------------
// Linking and unlinking

TEST_F(OWPins, RelinkingDropsTheOldSourceFirst) {
  auto a = Source();
  auto b = Source();
  auto s = Sink("s");
  ASSERT_TRUE(s->Connect(a.get()));
  auto rec = MakeRef<EventRecorder>();
  ListenerScope scope(rec);
  ASSERT_TRUE(s->Connect(b.get()));
  EXPECT_EQ(a->SinkCount(), 0);
  EXPECT_EQ(b->SinkCount(), 1);
  EXPECT_EQ(s->SourcePin(), b.get());
  auto unlinked = std::find(rec->events.begin(), rec->events.end(), "unlinked s-src");
  auto linked = std::find(rec->events.begin(), rec->events.end(), "linked s-src");
  ASSERT_NE(unlinked, rec->events.end());
  ASSERT_NE(linked, rec->events.end());
  EXPECT_LT(unlinked, linked);
}

TEST_F(OWPins, LinkingAgainToTheSameSourceChangesNothing) {
  auto a = Source();
  auto s = Sink("s");
  ASSERT_TRUE(a->Connect(s.get()));
  auto rec = MakeRef<EventRecorder>();
  ListenerScope scope(rec);
  EXPECT_TRUE(s->Connect(a.get()));
  EXPECT_TRUE(a->Connect(s.get()));
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(a->SinkCount(), 1);
  EXPECT_FALSE(s->Connect(s.get()));
  EXPECT_FALSE(a->Connect(a.get()));
}

TEST_F(OWPins, RelinkingToTheCurrentSourceMovesOnlyALinkThroughAConverter) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source();
  auto s1 = Sink("s1");
  auto s = Sink("s");
  auto b = Sink("b", {TypeB});
  ASSERT_TRUE(s1->Connect(a.get()));
  ASSERT_TRUE(s->Connect(a.get()));
  ASSERT_TRUE(b->Connect(a.get()));
  TOWBasicPin* out = b->ConnectionSourcePin();
  ASSERT_NE(out, a.get());
  auto rec = MakeRef<EventRecorder>();
  ListenerScope scope(rec);
  // A sink linked to the pin that delivers to it has nothing to do; one
  // whose data comes through a converter moves after the pin it names.
  struct Step {
    const char* what;
    TTestSinkPin* sink;
    TOWBasicPin* to;
    TOWBasicPin* after;
    bool relinked;
    TOWBasicPin* afterNow;
  } steps[] = {
      {"direct, after s1", s.get(), a.get(), s1.get(), false, nullptr},
      {"through the converter, after none", b.get(), a.get(), nullptr, false, nullptr},
      {"through the converter, after s1", b.get(), a.get(), s1.get(), true, s1.get()},
      {"through the converter, after s1 again", b.get(), a.get(), s1.get(), false, s1.get()},
      {"to the converter's output", b.get(), nullptr, s.get(), false, s1.get()},
  };
  for (const Step& st : steps) {
    rec->events.clear();
    TOWBasicPin* to = st.to ? st.to : st.sink->ConnectionSourcePin();
    EXPECT_TRUE(st.sink->ConnectAfter(to, st.after)) << st.what;
    EXPECT_EQ(a->GetAfterPin(st.sink), st.afterNow) << st.what;
    // The sink answers what its source keeps for it.
    EXPECT_EQ(st.sink->GetAfterPin(a.get()), st.afterNow) << st.what;
    EXPECT_EQ(!rec->events.empty(), st.relinked) << st.what;
    EXPECT_EQ(st.sink->SourcePin(), a.get()) << st.what;
    EXPECT_EQ(a->SinkCount(), 3) << st.what;
    // Every link still carries.
    log.Clear();
    Deliver(*a);
    EXPECT_EQ(log.Deliveries().size(), 3u) << st.what;
  }
}

TEST_F(OWPins, AnInputAnswersForItsSourceLink) {
  auto a = Source();
  auto s = Sink("s");
  auto stranger = Sink("x");
  EXPECT_TRUE(s->CanConnectAfter(nullptr, nullptr, true));  // unlinking is always possible
  // The source decides on the place: after a pin it does not feed, none.
  EXPECT_FALSE(s->CanConnectAfter(a.get(), stranger.get(), true));
  EXPECT_EQ(s->GetPrimaryConnectionID(), Guid{});
  ASSERT_TRUE(s->Connect(a.get()));
  EXPECT_TRUE(stranger->CanConnectAfter(a.get(), s.get(), true));
  EXPECT_EQ(s->GetPrimaryConnectionID(), TypeA);
  EXPECT_FALSE(s->DirectDependsOn(stranger.get()));
  // Disconnecting from its source unlinks it; from another pin, nothing.
  s->DisconnectFrom(stranger.get());
  EXPECT_EQ(s->SourcePin(), a.get());
  s->DisconnectFrom(a.get());
  EXPECT_EQ(s->SourcePin(), nullptr);
  EXPECT_EQ(a->SinkCount(), 0);
  // Told that a pin goes, the sink forgets it as a dependant, and unlinks
  // when it is its source.
  ASSERT_TRUE(s->Connect(a.get()));
  a->FunctionSources().Add(s.get());
  a->DataTypeSources().Add(s.get());
  s->RemovePinReferences(stranger.get());
  EXPECT_EQ(s->SourcePin(), a.get());
  EXPECT_EQ(s->FunctionDependantCount(), 1);
  s->RemovePinReferences(a.get());
  EXPECT_EQ(s->SourcePin(), nullptr);
  EXPECT_EQ(a->SinkCount(), 0);
  EXPECT_EQ(s->FunctionDependantCount(), 0);
  EXPECT_TRUE(s->DataTypeDependants().empty());
  a->FunctionSources().Remove(s.get());
  a->DataTypeSources().Remove(s.get());
}

TEST_F(OWPins, AnInputHearsThatItWasLinkedThroughItsOwnHook) {
  struct Hooked : TTestSinkPin {
    using TTestSinkPin::TTestSinkPin;
    std::vector<std::pair<TOWBasicPin*, TOWBasicPin*>> entries;
    void AddSinkEntry(TOWBasicPin* ASource, TOWBasicPin* AAfter) override { entries.emplace_back(ASource, AAfter); }
  };
  auto a = Source();
  auto first = Sink("first");
  Hooked s(owner.get(), "s", &log, {TypeA});
  ASSERT_TRUE(first->Connect(a.get()));
  ASSERT_TRUE(s.ConnectAfter(a.get(), first.get()));
  EXPECT_EQ(s.entries, (std::vector<std::pair<TOWBasicPin*, TOWBasicPin*>>{{a.get(), first.get()}}));
}

TEST_F(OWPins, ConnectNilUnlinksAndReportsOnlyWhenThereWasALink) {
  auto a = Source();
  auto s = Sink("s");
  auto rec = MakeRef<EventRecorder>();
  ListenerScope scope(rec);
  EXPECT_TRUE(s->Connect(nullptr));  // nothing to do
  EXPECT_TRUE(rec->events.empty());
  ASSERT_TRUE(s->Connect(a.get()));
  rec->events.clear();
  EXPECT_TRUE(s->Connect(nullptr));
  EXPECT_FALSE(s->IsConnected());
  EXPECT_EQ(s->UpStreamID(), Guid{});
  EXPECT_EQ(a->SinkCount(), 0);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"changed src", "unlinked s-src", "changed s"}));
}

// Whether an output is linked is answered without its lock; every change
// of its links must show in that answer at once.
TEST_F(OWPins, AnOutputIsConnectedExactlyWhileItHasALink) {
  auto a = Source({TypeA}, 2);
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  auto s3 = Sink("s3");
  const struct {
    const char* step;
    std::function<void()> change;
  } steps[] = {
      {"linked from the output", [&] { ASSERT_TRUE(a->Connect(s1.get())); }},
      {"linked after another", [&] { ASSERT_TRUE(a->ConnectAfter(s2.get(), s1.get())); }},
      {"a third drops the first", [&] { ASSERT_TRUE(s3->Connect(a.get())); }},
      {"unlinked from the sink", [&] { s2->Connect(nullptr); }},
      {"relinked", [&] { ASSERT_TRUE(s2->Connect(a.get())); }},
      {"a linked sink destroyed", [&] { s3.reset(); }},
      {"every link dropped", [&] { a->Disconnect(); }},
      {"linked again", [&] { ASSERT_TRUE(a->Connect(s1.get())); }},
      {"the last one unlinked", [&] { s1->Disconnect(); }},
  };
  EXPECT_FALSE(a->IsConnected());
  for (const auto& st : steps) {
    st.change();
    EXPECT_EQ(a->IsConnected(), a->SinkCount() > 0) << st.step;
  }
  EXPECT_FALSE(a->IsConnected());
}

// The entry list's count as read without the pin lock follows every change.
TEST(TOWPinEntryList, TheSharedCountFollowsEveryChange) {
  TOWPinEntryList list;
  std::vector<TOWPinEntry*> added;
  const struct {
    const char* step;
    std::function<void()> change;
  } steps[] = {
      {"add", [&] { added.push_back(list.Add()); }},
      {"add again", [&] { added.push_back(list.Add()); }},
      {"a third", [&] { added.push_back(list.Add()); }},
      {"remove by entry", [&] { EXPECT_EQ(list.Remove(added[1]), 1); }},
      {"remove an entry not listed", [&] { EXPECT_EQ(list.Remove(added[1]), -1); }},
      {"move", [&] { list.Move(0, 1); }},
      {"delete by index", [&] { list.Delete(0); }},
      {"clear", [&] { list.Clear(); }},
  };
  EXPECT_EQ(list.SharedCount(), 0);
  for (const auto& st : steps) {
    st.change();
    EXPECT_EQ(list.SharedCount(), list.Count()) << st.step;
  }
}

// A delivery gives up the pin's own holds only to drop the converters of
// its links: a listener hears the pin's lock given up for a link through a
// converter, and not for a direct one.
TEST_F(OWPins, ADeliveryGivesUpItsPinOnlyToLetConvertersGo) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  for (bool throughConverter : {true, false}) {
    SCOPED_TRACE(throughConverter ? "through a converter" : "direct");
    auto a = Source({TypeA});
    auto s = Sink("s", {throughConverter ? TypeB : TypeA});
    ASSERT_TRUE(a->Connect(s.get()));
    ASSERT_EQ(a->ConverterCount(), throughConverter ? 1 : 0);
    TOWLock* pinLock = dynamic_cast<TOWLockSection&>(*a->ReadLock()).Lock();
    auto rec = MakeRef<testing_locks::Recorder>();
    AddLockListener(rec);
    Deliver(*a);
    RemoveLockListener(rec);
    EXPECT_EQ(s->received, 1);
    const auto given = rec->LocksOf(TOWLockEvent::UnlockCreate);
    EXPECT_EQ(std::count(given.begin(), given.end(), pinLock), throughConverter ? 1 : 0);
  }
}

TEST_F(OWPins, AssigningASinkTakesTheOtherSinksSource) {
  auto a = Source();
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  ASSERT_TRUE(s1->Connect(a.get()));
  s2->Assign(s1.get());
  EXPECT_EQ(s2->SourcePin(), a.get());
  EXPECT_EQ(a->SinkCount(), 2);
  s2->Assign(nullptr);
  EXPECT_FALSE(s2->IsConnected());
  auto owner2 = TComponent::CreateUnowned<TTestOwner>();
  EXPECT_THROW(s2->Assign(owner2.get()), EConvertError);
}

TEST_F(OWPins, ALinkIsAnnouncedOnceWithNewLinkAndLastIteration) {
  auto a = Source();
  auto s = Sink("s");
  ASSERT_TRUE(s->Connect(a.get()));
  auto ann = log.Announcements();
  ASSERT_EQ(ann.size(), 1u);
  EXPECT_TRUE(ann[0].last);
  EXPECT_EQ(ann[0].id, TypeA);
  EXPECT_EQ(a->InSending(), 0);
}

TEST_F(OWPins, ASourceThatDependsOnTheSinkIsRefused) {
  // f's output depends on f's input; linking f's input to f's output would loop.
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  f->Output->FunctionSources().Add(f->Input.get());
  EXPECT_TRUE(f->Output->DependsOn(f->Input.get()));
  EXPECT_FALSE(f->Input->Connect(f->Output.get()));
  // Also through a component in between.
  auto g = TComponent::CreateUnowned<TTestFilter>("g", &log);
  g->Output->FunctionSources().Add(g->Input.get());
  ASSERT_TRUE(g->Input->Connect(f->Output.get()));
  EXPECT_TRUE(g->Output->DependsOn(f->Input.get()));
  EXPECT_FALSE(g->Output->DirectDependsOn(f->Input.get()));
  EXPECT_TRUE(g->Output->DirectDependsOn(g->Input.get()));
  EXPECT_TRUE(g->Input->DependsOn(f->Output.get()));
  // An input depends directly on what its source depends on directly.
  EXPECT_TRUE(g->Input->DirectDependsOn(f->Input.get()));
  EXPECT_FALSE(g->Input->DirectDependsOn(g->Input.get()));
  EXPECT_FALSE(f->Input->Connect(g->Output.get()));
}

TEST_F(OWPins, ADependencyQuestionEndsWhereItComesBack) {
  // Two filters feeding each other, linked before their outputs declared
  // that they follow their inputs.
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  auto g = TComponent::CreateUnowned<TTestFilter>("g", &log);
  ASSERT_TRUE(g->Input->Connect(f->Output.get()));
  ASSERT_TRUE(f->Input->Connect(g->Output.get()));
  f->Output->FunctionSources().Add(f->Input.get());
  g->Output->FunctionSources().Add(g->Input.get());
  auto stranger = Sink("x");
  EXPECT_FALSE(f->Output->DependsOn(stranger.get()));
  EXPECT_TRUE(f->Output->DependsOn(g->Input.get()));
  f->Input->Disconnect();
  g->Input->Disconnect();
}

TEST_F(OWPins, MaxConnectionsOneDropsTheFirstLinkButKeepsARelinkedSink) {
  auto a = Source({TypeA}, 1);
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  ASSERT_TRUE(a->Connect(s1.get()));
  {
    auto rec = MakeRef<EventRecorder>();
    ListenerScope scope(rec);
    ASSERT_TRUE(a->Connect(s1.get()));
    EXPECT_TRUE(rec->events.empty());
  }
  EXPECT_EQ(a->SinkCount(), 1);
  ASSERT_TRUE(s2->Connect(a.get()));
  EXPECT_EQ(a->SinkCount(), 1);
  EXPECT_EQ(a->GetSinkPin(0), s2.get());
  EXPECT_FALSE(s1->IsConnected());
  // A state link is a link too: the full pin gives up its first link for
  // one, and keeps everything when linked to the state pin again.
  struct StateA : TOWStatePin {
    explicit StateA(TComponent* o) : TOWStatePin(o, nullptr) { AddType(TypeA); }
  } st(owner.get());
  ASSERT_TRUE(a->Connect(&st));
  EXPECT_EQ(a->SinkCount(), 0);
  EXPECT_FALSE(s2->IsConnected());
  EXPECT_TRUE(a->IsConnectedTo(&st));
  ASSERT_TRUE(s1->Connect(a.get()));
  EXPECT_TRUE(a->Connect(&st));
  EXPECT_EQ(SinksOf(*a), std::vector<TOWBasicPin*>{s1.get()});
  a->Disconnect();
}

TEST_F(OWPins, AFullPinGivesUpTheLinkThatStandsFirst) {
  auto a = Source({TypeA}, 2);
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  auto s3 = Sink("s3");
  ASSERT_TRUE(s1->Connect(a.get()));
  ASSERT_TRUE(s2->Connect(a.get()));
  Deliver(*a);  // two links of equal level change places
  ASSERT_EQ(a->GetSinkPin(0), s2.get());
  ASSERT_TRUE(a->Connect(s3.get()));
  EXPECT_EQ(SinksOf(*a), (std::vector<TOWBasicPin*>{s1.get(), s3.get()}));
  EXPECT_FALSE(s2->IsConnected());
}

TEST_F(OWPins, AnOutputsPrimaryTypeIsTheTypeOfTheLinkThatStandsFirst) {
  auto a = Source({TypeA, TypeB});
  auto sa = Sink("sa", {TypeA});
  auto sb = Sink("sb", {TypeB});
  EXPECT_EQ(a->GetPrimaryConnectionID(), Guid{});
  ASSERT_TRUE(sa->Connect(a.get()));
  ASSERT_TRUE(sb->Connect(a.get()));
  for (int round = 0; round < 2; ++round) {
    TOWBasicPin* first = a->GetSinkPin(0);
    EXPECT_EQ(a->GetPrimaryConnectionID(), first == sa.get() ? TypeA : TypeB) << round;
    Deliver(*a);  // the two links change places
  }
}

TEST_F(OWPins, AnOutputLinksOnlyToInputStateAndPlaceholderPins) {
  auto a = Source();
  auto other = Source();
  // A pin of no kind an output links to is not even asked to make the link.
  struct Plain : TOWPin {
    explicit Plain(TComponent* o) : TOWPin(o, nullptr, nullptr) { AddType(TypeA); }
    int asked = 0;
    bool ConnectAfter(TOWBasicPin*, TOWBasicPin*) override { return ++asked > 0; }
  } plain(owner.get());
  for (TOWBasicPin* p : std::initializer_list<TOWBasicPin*>{other.get(), &plain}) {
    EXPECT_FALSE(a->CanConnectTo(p, true));
    EXPECT_FALSE(a->DoConnectAfter(p, nullptr));
    EXPECT_FALSE(a->Connect(p));
  }
  EXPECT_EQ(plain.asked, 0);
  EXPECT_FALSE(a->IsCompatible(&plain, true));
  EXPECT_FALSE(a->IsCompatible(other.get(), true));
  // A placeholder accepts every link; it counts as designed, except while
  // links are read.
  TOWBasicPin* p = PinGetByNameCreate(nullptr, TOWPinType::ptSink, "fmGone.X.InputPin", "fmGone.X.InputPin", "");
  EXPECT_FALSE(a->CanConnectTo(p, true));
  EXPECT_FALSE(a->Connect(p));
  {
    TOWFormLinkReading reading;
    EXPECT_TRUE(a->CanConnectTo(p, true));
    EXPECT_TRUE(plain.CanConnectTo(p, true));
  }
  EXPECT_FALSE(p->DependsOn(a.get()));
  p->RemoveIfUnused();
  EXPECT_EQ(a->SinkCount(), 0);
  // An after-pin that is none of the output's links is no place to link.
  auto s = Sink("s");
  auto elsewhere = Sink("e");
  EXPECT_FALSE(a->CanConnectAfter(s.get(), elsewhere.get(), true));
  EXPECT_FALSE(plain.CanConnectAfter(s.get(), elsewhere.get(), true));
  EXPECT_FALSE(a->ConnectAfter(s.get(), elsewhere.get()));
  EXPECT_FALSE(s->IsConnected());
}

TEST_F(OWPins, DestroyingALinkedPinClearsEveryReferenceToIt) {
  auto a = Source();
  auto b = Source();
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->ConnectAfter(s2.get(), s1.get()));
  EXPECT_EQ(a->GetAfterPin(s2.get()), s1.get());
  // An editor may order a link after a pin of another output.
  auto s3 = Sink("s3");
  b->SetInEditor(true);
  ASSERT_TRUE(b->ConnectAfter(s3.get(), s1.get()));
  b->SetInEditor(false);
  ASSERT_EQ(b->GetAfterPin(s3.get()), s1.get());
  a->FunctionSources().Add(s1.get());
  TOWBasicPin* editor = s1.get();
  s1->CurrentEditorPtr = &editor;
  auto rec = MakeRef<EventRecorder>();
  rec->names[s1.get()] = "s1";
  // Tools hear that the pin goes before the pins still registered drop
  // their references to it (a listener must not take the registry's
  // section: reports are made inside it).
  struct StillKnown : IOWPinListener {
    TOWBasicPin* watched = nullptr;
    std::function<bool()> known;
    bool heard = false;
    void PinDestroying(TOWBasicPin* p, bool) override {
      if (p == watched) heard = known();
    }
  };
  auto still = MakeRef<StillKnown>();
  still->watched = s1.get();
  still->known = [&, s1p = s1.get()] { return b->GetAfterPin(s3.get()) == s1p; };
  {
    ListenerScope scope(rec), look(still);
    s1.reset();
  }
  EXPECT_TRUE(still->heard);
  EXPECT_EQ(editor, nullptr);
  EXPECT_EQ(a->SinkCount(), 1);
  EXPECT_EQ(a->GetAfterPin(s2.get()), nullptr);
  EXPECT_EQ(b->GetAfterPin(s3.get()), nullptr);
  EXPECT_EQ(a->FunctionSources().Count(), 0);
  // Every link was gone before the pin reported that it goes.
  ASSERT_FALSE(rec->events.empty());
  EXPECT_EQ(rec->events.back(), "destroying s1");
  EXPECT_NE(std::find(rec->events.begin(), rec->events.end(), "unlinked s1-src"), rec->events.end());
}

TEST_F(OWPins, LinksLeftForAPinThatGoesAreDroppedAsLinksAre) {
  auto a = Source();
  auto s1 = Sink("s1");
  ASSERT_TRUE(a->Connect(s1.get()));
  // A pin an output recorded as linked without the pin knowing: its own
  // Disconnect leaves those links.
  struct Unaware : TOWPin {
    explicit Unaware(TComponent* o) : TOWPin(o, nullptr, nullptr) {}
  };
  auto unaware = std::make_unique<Unaware>(owner.get());
  a->AddSinkEntry(unaware.get(), nullptr);
  a->AddSinkEntry(unaware.get(), s1.get());
  ASSERT_EQ(a->SinkCount(), 3);
  auto rec = MakeRef<EventRecorder>();
  rec->names[unaware.get()] = "unaware";
  {
    ListenerScope scope(rec);
    unaware.reset();
  }
  EXPECT_EQ(SinksOf(*a), std::vector<TOWBasicPin*>{s1.get()});
  // Each link went as links go: the output reports each change.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"destroying unaware", "changed src", "changed src"}));
}

TEST_F(OWPins, ThePinsStillRegisteredAreAskedLastFirst) {
  std::vector<std::string> asked;
  struct Asked : TTestSinkPin {
    Asked(TComponent* o, const std::string& n, std::vector<std::string>* a)
        : TTestSinkPin(o, n, nullptr, {TypeA}), asked(a) {}
    std::vector<std::string>* asked;
    TOWBasicPin* going = nullptr;
    void RemovePinReferences(TOWBasicPin* APin) override {
      if (APin == going) asked->push_back(PinName());
      TTestSinkPin::RemovePinReferences(APin);
    }
  };
  auto gone = Sink("gone");
  Asked first(owner.get(), "first", &asked), second(owner.get(), "second", &asked);
  first.going = second.going = gone.get();
  gone.reset();
  EXPECT_EQ(asked, (std::vector<std::string>{"second", "first"}));
}

TEST_F(OWPins, ListenersHearForwardOrBackwardAndAFailingOneStopsNoOther) {
  // A, a listener that fails at every report, then B: whichever way a
  // report goes, the listener after the failing one still hears it.
  std::vector<std::string> heard;
  struct Named : IOWPinListener {
    Named(std::string n, std::vector<std::string>* h) : name(std::move(n)), heard(h) {}
    std::string name;
    std::vector<std::string>* heard;
    void Put(const char* what) {
      heard->push_back(name + " " + what);
      if (name == "T") throw std::runtime_error("listener");
    }
    void PinCreated(TOWBasicPin*) override { Put("created"); }
    void PinDestroying(TOWBasicPin*, bool) override { Put("destroying"); }
    void PinChanged(TOWBasicPin*) override { Put("changed"); }
    void PinLinked(TOWBasicPin*, TOWPinObject*) override { Put("linked"); }
    void PinUnlinked(TOWBasicPin*, TOWPinObject*) override { Put("unlinked"); }
  };
  auto a = Source();
  auto s = Sink("s");
  ListenerScope la(MakeRef<Named>("A", &heard)), lt(MakeRef<Named>("T", &heard)), lb(MakeRef<Named>("B", &heard));
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> act;
    V heard;
  } cases[] = {
      {"a pin is made and goes",
       [&] { Sink("x"); },
       {"A created", "T created", "B created", "B destroying", "T destroying", "A destroying"}},
      {"a link is made",
       [&] { ASSERT_TRUE(s->Connect(a.get())); },
       {"B changed", "T changed", "A changed", "A linked", "T linked", "B linked", "B changed", "T changed",
        "A changed"}},
      {"a link is dropped",
       [&] { EXPECT_NO_THROW(s->Connect(nullptr)); },
       {"B changed", "T changed", "A changed", "B unlinked", "T unlinked", "A unlinked", "B changed", "T changed",
        "A changed"}},
  };
  for (const Case& c : cases) {
    heard.clear();
    c.act();
    EXPECT_EQ(heard, c.heard) << c.what;
  }
}

TEST_F(OWPins, AListenerMayChangeLinksAndHearOfIt) {
  testing_locks::WithWatchdog([&] {
    auto a = Source();
    auto s = Sink("s");
    auto t = Sink("t");
    // Whenever s is linked, t follows it to the same source.
    struct Follower : IOWPinListener {
      TTestSinkPin *leader = nullptr, *follower = nullptr;
      int heard = 0;
      void PinLinked(TOWBasicPin* p, TOWPinObject* o) override {
        ++heard;
        if (p == leader) follower->Connect(dynamic_cast<TOWBasicPin*>(o));
      }
    };
    auto f = MakeRef<Follower>();
    f->leader = s.get();
    f->follower = t.get();
    ListenerScope scope(f);
    ASSERT_TRUE(s->Connect(a.get()));
    EXPECT_EQ(t->SourcePin(), a.get());
    EXPECT_EQ(f->heard, 2);
  });
}

TEST_F(OWPins, ANewOwnerIsReportedAsThePinGoingAndComingAgain) {
  auto other = TComponent::CreateUnowned<TTestOwner>();
  auto s = Sink("s");
  auto rec = MakeRef<EventRecorder>();
  struct Created : IOWPinListener {
    int count = 0;
    void PinCreated(TOWBasicPin*) override { ++count; }
  };
  auto created = MakeRef<Created>();
  ListenerScope scope(rec), scope2(created);
  s->SetOwnerComponent(owner.get());  // the owner it has
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(created->count, 0);
  s->SetRootAndName(other.get(), "fmOther.Panel.InputPin");
  s->SetOwnerComponent(other.get());
  EXPECT_EQ(rec->events, std::vector<std::string>{"destroying s"});
  EXPECT_EQ(created->count, 1);
  EXPECT_EQ(s->Owner(), other.get());
  // An owner clears what a form being read gave the pin.
  EXPECT_EQ(s->LoadName(), "");
  s->SetOwnerComponent(nullptr);
  EXPECT_EQ(s->GetFullName(true), "(No owner)");
  EXPECT_EQ(s->GetRoot(), nullptr);
}

TEST_F(OWPins, SinkListsIgnoreNilAndAbsentPinsAndRegisterDependants) {
  auto a = Source();
  auto s = Sink("s");
  a->FunctionSources().Add(nullptr);
  a->FunctionSources().Remove(s.get());
  EXPECT_EQ(a->FunctionSources().Count(), 0);
  a->FunctionSources().Add(s.get());
  EXPECT_EQ(s->FunctionDependantCount(), 1);
  EXPECT_TRUE(a->DirectDependsOn(s.get()));
  a->FunctionSources().Remove(s.get());
  EXPECT_EQ(s->FunctionDependantCount(), 0);
  TOWPinEntryList entries;
  EXPECT_EQ(entries.GetItemByPin(s.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Delivery order, flags and re-ordering

TEST_F(OWPins, TheGraphCarriesOperationsSynchronouslyInLinkOrder) {
  // capture -> {tap, lowpass}; lowpass -> {playback, bandstop};
  // bandstop -> bandpass -> highpass.
  TTestSourcePin capture(owner.get(), {TypeA});
  auto tap = TComponent::CreateUnowned<TTestFilter>("tap", &log);
  auto lowpass = TComponent::CreateUnowned<TTestFilter>("lowpass", &log);
  auto playback = Sink("playback");
  auto bandstop = TComponent::CreateUnowned<TTestFilter>("bandstop", &log);
  auto bandpass = TComponent::CreateUnowned<TTestFilter>("bandpass", &log);
  auto highpass = TComponent::CreateUnowned<TTestFilter>("highpass", &log);
  ASSERT_TRUE(capture.Connect(tap->Input.get()));
  ASSERT_TRUE(capture.Connect(lowpass->Input.get()));
  ASSERT_TRUE(lowpass->Output->Connect(playback.get()));
  ASSERT_TRUE(lowpass->Output->Connect(bandstop->Input.get()));
  ASSERT_TRUE(bandstop->Output->Connect(bandpass->Input.get()));
  ASSERT_TRUE(bandpass->Output->Connect(highpass->Input.get()));

  Deliver(capture);
  EXPECT_EQ(log.Order(),
            (std::vector<std::string>{"tap", "lowpass*", "playback", "bandstop*", "bandpass*", "highpass*"}));
  log.Clear();
  // Links of equal level take turns.
  Deliver(capture);
  EXPECT_EQ(log.Order(),
            (std::vector<std::string>{"lowpass", "bandstop", "bandpass*", "highpass*", "playback*", "tap*"}));
  // One operation object reaches every sink.
  auto d = log.Deliveries();
  for (auto& c : d) EXPECT_EQ(c.operation, d[0].operation);
}

// Names of the links of a pin, in delivery order.
std::vector<std::string> LinkOrder(TOWSourcePin& pin) {
  std::vector<std::string> r;
  for (int i = 0; i < pin.SinkCount(); ++i) r.push_back(static_cast<TTestSinkPin*>(pin.GetSinkPin(i))->PinName());
  return r;
}

TEST_F(OWPins, ReorderingTable) {
  using V = std::vector<std::string>;
  auto a = Source();
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  auto s3 = Sink("3");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->Connect(s2.get()));
  Deliver(*a);
  EXPECT_EQ(LinkOrder(*a), (V{"2", "1"}));
  Deliver(*a);
  EXPECT_EQ(LinkOrder(*a), (V{"1", "2"}));

  ASSERT_TRUE(a->Connect(s3.get()));
  Deliver(*a);
  EXPECT_EQ(LinkOrder(*a), (V{"3", "2", "1"}));
  Deliver(*a);
  EXPECT_EQ(LinkOrder(*a), (V{"1", "2", "3"}));

  // A sink that changed data moves behind the others and decays by 1.
  s1->reaction = [](IOWNotifyOperation*, TOWNotifyState) { return TOWNotifyResult{nrDataChanged}; };
  Deliver(*a);
  EXPECT_EQ(a->ModificationLevel(s1.get()), 3);
  EXPECT_EQ(LinkOrder(*a).back(), "1");
  s1->reaction = nullptr;
  Deliver(*a);
  EXPECT_EQ(a->ModificationLevel(s1.get()), 2);
  EXPECT_EQ(LinkOrder(*a).back(), "1");
  Deliver(*a);
  Deliver(*a);
  EXPECT_EQ(a->ModificationLevel(s1.get()), 0);
  // A link that always changes data rises to 10000 and no further.
  s1->reaction = [](IOWNotifyOperation*, TOWNotifyState) { return TOWNotifyResult{nrDataChanged}; };
  for (int i = 0; i < 4000; ++i) Deliver(*a);
  EXPECT_GE(a->ModificationLevel(s1.get()), 9999);
  EXPECT_LE(a->ModificationLevel(s1.get()), 10003);
}

TEST_F(OWPins, MoreLinksThanTheSnapshotKeepsOnTheStack) {
  auto a = Source();
  std::vector<std::unique_ptr<TTestSinkPin>> sinks;
  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) {
    sinks.push_back(Sink(std::to_string(i)));
    ASSERT_TRUE(a->Connect(sinks.back().get()));
    want.push_back(std::to_string(i));
  }
  want.back() += "*";
  Deliver(*a);
  EXPECT_EQ(log.Order(), want);
}

TEST_F(OWPins, ALinkWithAnAfterPinIsServedAfterThatPin) {
  auto a = Source();
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  auto s3 = Sink("3");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->ConnectAfter(s2.get(), s1.get()));
  ASSERT_TRUE(a->Connect(s3.get()));
  EXPECT_TRUE(a->IsConnectedAfter(s2.get(), s1.get()));
  EXPECT_FALSE(a->IsConnectedAfter(s2.get(), nullptr));
  EXPECT_TRUE(a->IsConnectedAfter(s3.get(), nullptr));
  for (int i = 0; i < 4; ++i) {
    Deliver(*a);
    auto order = LinkOrder(*a);
    EXPECT_LT(std::find(order.begin(), order.end(), "1"), std::find(order.begin(), order.end(), "2")) << i;
  }
  // Unlinked, s1 orders nothing any more.
  s1->Connect(nullptr);
  EXPECT_EQ(a->GetAfterPin(s2.get()), nullptr);
  EXPECT_FALSE(a->IsConnectedAfter(s2.get(), s1.get()));
}

// A link served after another moves to that link's place; the links
// between move up one place each.
TEST_F(OWPins, ALinkMovesBehindItsAfterPinAndTheLinksBetweenMoveUp) {
  using V = std::vector<std::string>;
  auto a = Source();
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  auto s3 = Sink("3");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->Connect(s3.get()));
  ASSERT_TRUE(a->ConnectAfter(s2.get(), s1.get()));
  ASSERT_EQ(LinkOrder(*a), (V{"1", "3", "2"}));
  Deliver(*a);  // equal levels reversed: 2 3 1; then 2 goes behind 1
  EXPECT_EQ(LinkOrder(*a), (V{"3", "1", "2"}));
}

TEST_F(OWPins, APlaceAfterAPinFollowsTheChainOfAfterPins) {
  auto a = Source();
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  auto s3 = Sink("3");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->ConnectAfter(s2.get(), s1.get()));
  struct Case {
    const char* what;
    TTestSinkPin *pin, *after;
    bool can;
  } cases[] = {
      {"a new pin after the end of a chain", s3.get(), s2.get(), true},
      {"a pin after a link after it", s1.get(), s2.get(), false},
      {"a pin after itself", s2.get(), s2.get(), false},
  };
  for (bool editor : {false, true}) {
    a->SetInEditor(editor);
    for (const Case& c : cases) {
      if (editor && c.pin != c.after) continue;  // an editor places any link anywhere else
      EXPECT_EQ(a->CanConnectAfter(c.pin, c.after, true), c.can) << c.what << editor;
    }
    // In an editor, any place but after itself.
    EXPECT_FALSE(a->CanConnectAfter(s2.get(), s2.get(), true)) << editor;
  }
  a->SetInEditor(false);
  // While the owner loads, a link may stand after a pin read later.
  auto elsewhere = Sink("e");
  EXPECT_FALSE(a->CanConnectAfter(s3.get(), elsewhere.get(), true));
  owner->BeginLoading();
  EXPECT_TRUE(a->CanConnectAfter(s3.get(), elsewhere.get(), true));
  owner->AbortLoading();
}

TEST_F(OWPins, NotifyPinCallsOnlyThatLinkWithTheFlagOnlyWhenItIsLast) {
  auto a = Source();
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  ASSERT_TRUE(a->Connect(s1.get()));
  ASSERT_TRUE(a->Connect(s2.get()));
  a->NotifyPin(s1.get(), MakeRef<TOWNotifyOperation>().get());  // [1, 2]: 1 is first
  EXPECT_EQ(log.Order(), std::vector<std::string>{"1"});
  log.Clear();
  a->NotifyPin(s1.get(), MakeRef<TOWNotifyOperation>().get());  // [2, 1]: 1 is last
  EXPECT_EQ(log.Order(), std::vector<std::string>{"1*"});
  log.Clear();
  a->NotifyPin(s1.get(), MakeRef<TOWNotifyOperation>().get());  // back to [1, 2]: no call carries the flag
  EXPECT_EQ(log.Order(), std::vector<std::string>{"1"});
}

TEST_F(OWPins, AnUnlinkedOrTypelessDeliveryIsASilentNoOp) {
  auto a = Source();
  EXPECT_NO_THROW(Deliver(*a));
  // A link whose type nobody carries receives nothing.
  a->AddType(TypeB);  // listed, without a function and without a registered one
  auto s = Sink("s", {TypeB});
  s->SetIgnoreUpstream(true);
  ASSERT_TRUE(s->Connect(a.get()));
  Deliver(*a);
  EXPECT_TRUE(log.Deliveries().empty());
  // A link without a function is announced to nobody and reported to no tool.
  log.Clear();
  auto rec = MakeRef<EventRecorder>();
  {
    ListenerScope scope(rec);
    a->NotifyNewLink(s.get(), TOWSubmit{});
  }
  EXPECT_TRUE(rec->events.empty());
  EXPECT_TRUE(log.Announcements().empty());
  EXPECT_EQ(a->InSending(), 0);
}

// ---------------------------------------------------------------------------
// Locks, depth and failures

// Heard by a listener the owner's locks are given up as sections, else on
// the stack: either way the same holds go and come back.
TEST_F(OWPins, ASubmitFunctionRunsWithoutTheSendersLocksWhichComeBackInputFirst) {
  for (bool listened : {true, false})
    testing_locks::WithWatchdog([&] {
      SCOPED_TRACE(listened ? "listened" : "silent");
      auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
      auto s = Sink("s");
      ASSERT_TRUE(f->Output->Connect(s.get()));
      uint32_t self = GetCurrentThreadId();
      bool probed = false;
      uint32_t ownerDuring = 1;
      s->reaction = [&](IOWNotifyOperation*, TOWNotifyState) {
        ownerDuring = Owner(f->InputLock) | Owner(f->OutputLock);
        std::thread probe([&] {
          auto i = f->InputLock->WriteLock();
          auto o = f->OutputLock->WriteLock();
          probed = i && o;
        });
        probe.join();
        return TOWNotifyResult{};
      };
      auto in1 = f->InputLock->WriteLock();
      auto in2 = f->InputLock->ReadLock();
      auto out1 = f->OutputLock->WriteLock();
      auto rec = MakeRef<testing_locks::Recorder>();
      if (listened) AddLockListener(rec);
      Deliver(*f->Output);
      if (listened) RemoveLockListener(rec);
      EXPECT_TRUE(probed);
      EXPECT_EQ(ownerDuring, 0u);
      EXPECT_EQ(Owner(f->InputLock), self);
      EXPECT_EQ(Holds(f->InputLock), 2);
      EXPECT_EQ(Owner(f->OutputLock), self);
      EXPECT_EQ(Holds(f->OutputLock), 1);
      if (!listened) return;
      auto back = rec->LocksOf(TOWLockEvent::UnlockDestroy);
      std::vector<TOWLock*> owners;
      for (TOWLock* l : back)
        if (l == f->InputLock->Instance() || l == f->OutputLock->Instance()) owners.push_back(l);
      EXPECT_EQ(owners, (std::vector<TOWLock*>{f->InputLock->Instance(), f->OutputLock->Instance()}));
    });
}

// A link announced while the thread holds the output's component reaches
// the sink without those locks, and leaves them held again.
TEST_F(OWPins, AnAnnouncementRunsWithoutTheSendersLocks) {
  testing_locks::WithWatchdog([&] {
    struct Heard : TTestSinkPin {
      using TTestSinkPin::TTestSinkPin;
      std::function<void()> onNewLink;
      TOWNotifyResult Receive(const Guid& id, IOWNotifyOperation* op, TOWNotifyState st) override {
        if (st.Contains(nsNewLink) && onNewLink) onNewLink();
        return TTestSinkPin::Receive(id, op, st);
      }
    };
    auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
    Heard s(owner.get(), "s", &log, {TypeA});
    uint32_t ownerDuring = 1;
    s.onNewLink = [&] { ownerDuring = Owner(f->InputLock) | Owner(f->OutputLock); };
    auto in = f->InputLock->WriteLock();
    auto out = f->OutputLock->WriteLock();
    ASSERT_TRUE(s.Connect(f->Output.get()));
    EXPECT_EQ(ownerDuring, 0u);
    EXPECT_EQ(Owner(f->InputLock), GetCurrentThreadId());
    EXPECT_EQ(Holds(f->InputLock), 1);
    EXPECT_EQ(Owner(f->OutputLock), GetCurrentThreadId());
    EXPECT_EQ(Holds(f->OutputLock), 1);
    s.Disconnect();
  });
}

TEST_F(OWPins, ADeliveryReturningToItsPinIsRefusedAtDepth201) {
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  auto s = Sink("s");
  ASSERT_TRUE(f->Output->Connect(s.get()));
  s->reaction = [&](IOWNotifyOperation* op, TOWNotifyState) { return f->Output->Notify(op); };
  auto out = f->OutputLock->WriteLock();
  try {
    Deliver(*f->Output);
    FAIL() << "no exception";
  } catch (const EOWException& e) {
    EXPECT_STREQ(e.what(), "The pin depends on itself. Please protect with functional dependency.");
  }
  EXPECT_EQ(s->received, 201);
  EXPECT_EQ(f->Output->InSending(), 0);
  EXPECT_EQ(Holds(f->OutputLock), 1);
  EXPECT_EQ(Owner(f->OutputLock), GetCurrentThreadId());
  EXPECT_EQ(Holds(f->Output->Lock()), 0);
  // The pin still works.
  s->reaction = nullptr;
  s->received = 0;
  Deliver(*f->Output);
  EXPECT_EQ(s->received, 1);
}

TEST_F(OWPins, ALinkAnnouncementReturningToItsPinIsRefusedAtDepth11) {
  struct Echo : TTestSinkPin {
    using TTestSinkPin::TTestSinkPin;
    TOWSourcePin* source = nullptr;
    int announcements = 0;
    TOWNotifyResult Receive(const Guid& id, IOWNotifyOperation* op, TOWNotifyState s) override {
      if (s.Contains(nsNewLink) && source) {
        ++announcements;
        source->NotifyNewLinkTo(this);
      }
      return TTestSinkPin::Receive(id, op, s);
    }
  };
  auto a = Source();
  Echo s(owner.get(), "s", &log, {TypeA});
  ASSERT_TRUE(s.Connect(a.get()));
  s.source = a.get();
  EXPECT_THROW(a->NotifyNewLinkTo(&s), EOWException);
  EXPECT_EQ(s.announcements, 11);
  EXPECT_EQ(a->InSending(), 0);
  // Announcements still work afterwards.
  s.source = nullptr;
  EXPECT_NO_THROW(a->NotifyNewLinkTo(&s));
}

TEST_F(OWPins, ARaisingSinkStopsTheRemainingLinksAndTheExceptionReachesTheCaller) {
  auto f = TComponent::CreateUnowned<TTestFilter>("f", &log);
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  ASSERT_TRUE(f->Output->Connect(s1.get()));
  ASSERT_TRUE(f->Output->Connect(s2.get()));
  s1->reaction = [](IOWNotifyOperation*, TOWNotifyState) -> TOWNotifyResult { throw std::runtime_error("sink"); };
  auto in = f->InputLock->WriteLock();
  EXPECT_THROW(Deliver(*f->Output), std::runtime_error);
  EXPECT_EQ(s2->received, 0);
  EXPECT_EQ(f->Output->InSending(), 0);
  EXPECT_EQ(Holds(f->InputLock), 1);
  EXPECT_EQ(Holds(f->Output->Lock()), 0);
  EXPECT_EQ(f->Output->DestroyLockObject().LockCounter(), 0);
}

// ---------------------------------------------------------------------------
// Upstream

struct UpstreamSink : TTestSinkPin {
  UpstreamSink(TComponent* owner, Ref<IOWLock> lock, std::vector<Guid> types = {TypeA})
      : TTestSinkPin(owner, "up", nullptr, {}, std::move(lock)) {
    for (auto& t : types) AddType(t, TOWSubmit::Of<&UpstreamSink::Up>(this));
  }
  TOWNotifyResult Up(IOWStream* handler, const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState s) {
    ++calls;
    last = s.Contains(nsLastIteration);
    target = handler->StreamPin();
    ownerFree = !OwnerLock() || OwnerLock()->Instance()->GetCounts().owningThread != GetCurrentThreadId();
    return {nrDataChanged};
  }
  int calls = 0;
  bool last = false, ownerFree = false;
  TOWBasicPin* target = nullptr;
};

TEST_F(OWPins, UpstreamNotifyReachesTheSourceOnceWithoutTheOwnersLock) {
  Ref<IOWLock> lock = MakeRef<TOWLock>();
  UpstreamSink s(owner.get(), lock);
  auto op = MakeRef<TOWNotifyOperation>();
  EXPECT_EQ(s.Notify(op.get()), TOWNotifyResult{});
  EXPECT_EQ(s.calls, 0);

  auto a = Source();
  ASSERT_TRUE(s.Connect(a.get()));
  auto held = lock->WriteLock();
  EXPECT_EQ(s.Notify(op.get()), TOWNotifyResult{nrDataChanged});
  EXPECT_EQ(s.calls, 1);
  EXPECT_TRUE(s.last);
  EXPECT_TRUE(s.ownerFree);
  EXPECT_EQ(s.target, a.get());
  EXPECT_EQ(Holds(lock), 1);
  held = nullptr;

  // While another thread stops the owner's lock, nothing is sent.
  std::promise<void> stopped, done;
  std::thread stopper([&] {
    auto stop = lock->StopLock();
    stopped.set_value();
    done.get_future().wait();
  });
  stopped.get_future().wait();
  EXPECT_EQ(s.Notify(op.get()), TOWNotifyResult{});
  EXPECT_EQ(s.calls, 1);
  done.set_value();
  stopper.join();

  // Nor while another thread stops the pin's own lock, or holds the pin
  // for its destruction.
  for (bool destroying : {false, true}) {
    SCOPED_TRACE(destroying ? "destroy hold" : "pin lock stopped");
    testing_locks::WithWatchdog([&] {
      std::promise<void> held, release;
      std::thread other([&] {
        auto stop = destroying ? nullptr : s.Lock()->StopLock();
        auto hold = destroying ? s.DestroyLockObject().DestroyLock() : nullptr;
        held.set_value();
        release.get_future().wait();
      });
      held.get_future().wait();
      EXPECT_EQ(s.Notify(op.get()), TOWNotifyResult{});
      EXPECT_EQ(s.calls, 1);
      release.set_value();
      other.join();
    });
  }
}

// Its upstream type and submit function are set before the link is
// announced, so a sink may answer the announcement upstream.
TEST_F(OWPins, ASinkMaySendUpstreamWhileItsLinkIsAnnounced) {
  struct Answering : UpstreamSink {
    using UpstreamSink::UpstreamSink;
    TOWNotifyResult Receive(const Guid& id, IOWNotifyOperation* op, TOWNotifyState s) override {
      if (s.Contains(nsNewLink)) Notify(op);
      return UpstreamSink::Receive(id, op, s);
    }
  };
  Answering s(owner.get(), nullptr);
  auto a = Source();
  ASSERT_TRUE(s.Connect(a.get()));
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.target, a.get());
  s.Disconnect();
  // To a source that takes nothing back the sink has no type to send with.
  struct SendOnly : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    bool SupportsStreamInterface(const Guid& IID) override { return IID == IID_IOWStream; }
  };
  SendOnly b(owner.get(), {TypeA});
  Answering t(owner.get(), nullptr);
  t.SetIgnoreUpstream(true);
  ASSERT_TRUE(t.Connect(&b));
  EXPECT_EQ(t.calls, 0);
  EXPECT_EQ(t.UpStreamID(), Guid{});
  t.Disconnect();
}

TEST_F(OWPins, UpstreamThroughAConverterReachesTheConvertersOutputPin) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source({TypeA});
  UpstreamSink b(owner.get(), nullptr, {TypeB});
  ASSERT_TRUE(b.Connect(a.get()));
  ASSERT_TRUE(b.FormatConverter());
  TOWSourcePin* convOut = b.FormatConverter()->Instance()->OutputPin();
  EXPECT_EQ(b.ConnectionSourcePin(), convOut);
  EXPECT_EQ(b.SourcePin(), a.get());
  EXPECT_TRUE(a->IsConnectedByConverterTo(&b));
  EXPECT_TRUE(b.IsConnectedByConverterTo(a.get()));
  EXPECT_EQ(b.UpStreamID(), TypeB);
  b.Notify(MakeRef<TOWNotifyOperation>().get());
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(b.target, convOut);
}

// ---------------------------------------------------------------------------
// Converters in links

TEST_F(OWPins, AConverterIsPlacedWhenNoTypeIsShared) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source({TypeA});
  auto b = Sink("b", {TypeB});
  auto direct = Sink("direct", {TypeA});
  ASSERT_TRUE(a->Connect(b.get()));
  ASSERT_TRUE(a->Connect(direct.get()));
  EXPECT_EQ(a->ConverterCount(), 1);
  EXPECT_TRUE(a->IsConnectedByConverterTo(b.get()));
  EXPECT_FALSE(a->IsConnectedByConverterTo(direct.get()));
  EXPECT_FALSE(a->IsConnectedByConverterTo(Sink("unlinked").get()));
  EXPECT_EQ(a->GetConnectionID(b.get()), TypeA);
  EXPECT_EQ(b->DownStreamID(), TypeA);
  RegisterStreamTypeName(TypeA, "A");
  // Asked of any input pin.
  TOWBasicSinkPin* input = b.get();
  EXPECT_EQ(input->DownStreamLinkName(), "A");
  input = direct.get();
  EXPECT_EQ(input->UpStreamLinkName(), "A");
  EXPECT_EQ(Sink("unlinked")->UpStreamLinkName(), "");
  Deliver(*a);
  EXPECT_EQ(TAToBConverter::calls, 1);
  auto d = log.Deliveries();
  ASSERT_EQ(d.size(), 2u);
  // The converter's output carries B to the sink.
  auto it = std::find_if(d.begin(), d.end(), [](const Call& c) { return c.pin == "b"; });
  ASSERT_NE(it, d.end());
  EXPECT_EQ(it->id, TypeB);
  // A sink linked to the converter's output by hand has no link of the
  // output's own, so it is not linked to it by converter either.
  auto byHand = Sink("byHand", {TypeB});
  ASSERT_TRUE(byHand->Connect(b->ConnectionSourcePin()));
  EXPECT_FALSE(a->IsConnectedByConverterTo(byHand.get()));
  byHand->Disconnect();
}

// The type an announcement carries.
struct AnnouncedType {
  Guid id = TypeC;
  TOWNotifyResult Take(IOWStream*, const TDataTypeID& AID, IOWNotifyOperation*, TOWNotifyState) {
    id = AID;
    return {};
  }
};

// An announcement agrees the type again without making a converter: a sink
// only a new converter could feed is told of a link of no type.
TEST_F(OWPins, AnAnnouncementReusesConvertersButMakesNone) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source({TypeA});
  auto b = Sink("b", {TypeB});
  AnnouncedType heard;
  a->NotifyNewLink(b.get(), TOWSubmit::Of<&AnnouncedType::Take>(&heard));
  EXPECT_EQ(heard.id, Guid{});
  EXPECT_EQ(TAToBConverter::alive, 0);
}

// While another thread destroys or disconnects an output, a delivery on it
// reaches none of its sinks.
TEST_F(OWPins, ADeliveryOnAnOutputThatIsGoingReachesNoSink) {
  testing_locks::WithWatchdog([&] {
    auto a = Source();
    auto s = Sink("s");
    ASSERT_TRUE(s->Connect(a.get()));
    std::promise<void> held, done;
    std::thread going([&] {
      auto hold = a->DestroyLockObject().DestroyLock();
      held.set_value();
      done.get_future().wait();
    });
    held.get_future().wait();
    Deliver(*a);
    EXPECT_EQ(s->received, 0);
    done.set_value();
    going.join();
    Deliver(*a);
    EXPECT_EQ(s->received, 1);
  });
}

TEST_F(OWPins, TwoLinksThroughOneConverterMakeOneConverterCallPerDelivery) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source({TypeA});
  auto b1 = Sink("b1", {TypeB});
  auto b2 = Sink("b2", {TypeB});
  ASSERT_TRUE(a->Connect(b1.get()));
  ASSERT_TRUE(a->Connect(b2.get()));
  ASSERT_EQ(TAToBConverter::alive, 1);
  Deliver(*a);
  EXPECT_EQ(TAToBConverter::calls, 1);
  EXPECT_EQ(b1->received, 1);
  EXPECT_EQ(b2->received, 1);
}

TEST_F(OWPins, AConverterLivesExactlyAsLongAsItsReferences) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  auto a = Source({TypeA});
  auto b1 = Sink("b1", {TypeB});
  auto b2 = Sink("b2", {TypeB});
  ASSERT_TRUE(a->Connect(b1.get()));
  ASSERT_TRUE(a->Connect(b2.get()));
  Ref<IOWFormatConverter> extra = b1->FormatConverter();
  b1->Connect(nullptr);
  EXPECT_EQ(a->ConverterCount(), 1);  // b2 still goes through it
  b2->Connect(nullptr);
  EXPECT_EQ(a->ConverterCount(), 0);
  EXPECT_EQ(TAToBConverter::alive, 1);  // the extra reference
  EXPECT_FALSE(extra->Instance()->OutputPin()->IsConnected());
  extra = nullptr;
  EXPECT_EQ(TAToBConverter::alive, 0);
}

TEST_F(OWPins, ConverterPinsAndTheBaseConverter) {
  Ref<IOWFormatConverter> base = TOWFormatConverter::CreateConverter();
  EXPECT_EQ(base->Instance()->InputPin(), nullptr);
  EXPECT_EQ(base->Instance()->OutputPin(), nullptr);

  Ref<IOWFormatConverter> c = TAToBConverter::CreateConverter();
  TOWFormatConverter* conv = c->Instance();
  EXPECT_EQ(conv->Owner(), nullptr);
  EXPECT_TRUE(conv->OutputPin()->DependsOn(conv->InputPin()));
  // Anything the input depends on, the output depends on.
  auto a = Source({TypeA});
  ASSERT_TRUE(conv->InputPin()->Connect(a.get()));
  EXPECT_TRUE(conv->OutputPin()->DependsOn(a.get()));
  EXPECT_EQ(conv->ForwardUpstream(nullptr, TypeB, MakeRef<TOWNotifyOperation>().get(), {}), TOWNotifyResult{});
  c = nullptr;
  EXPECT_EQ(a->SinkCount(), 0);
}

// A source that notes, for each RemoveConnection it gets, whether the link
// was still there.
class TWatchingSource : public TTestSourcePin {
 public:
  using TTestSourcePin::TTestSourcePin;
  std::vector<std::pair<TOWBasicPin*, bool>> removals;
  void RemoveConnection(TOWBasicPin* APin, bool AKeepUnloaded) override {
    removals.emplace_back(APin, IsConnectedTo(APin));
    TTestSourcePin::RemoveConnection(APin, AKeepUnloaded);
  }
};

// An input pin drops its source while it holds that source for the
// disconnection, as it holds itself: no delivery through either runs then.
TEST_F(OWPins, AnInputHoldsItsSourceWhileItDropsIt) {
  TTestSourcePin src(owner.get(), {TypeA});
  TTestSinkPin sink(owner.get(), "sink", nullptr, {TypeA});
  ASSERT_TRUE(sink.Connect(&src));
  struct Dropping : IOWPinListener {
    TOWBasicPin *pin = nullptr, *source = nullptr;
    int sourceHolds = -1, ownHolds = -1;
    void PinUnlinked(TOWBasicPin* p, TOWPinObject* other) override {
      if (p != pin || other != source) return;
      sourceHolds = source->DestroyLockObject().Destroying();
      ownHolds = pin->DestroyLockObject().Destroying();
    }
  };
  auto heard = MakeRef<Dropping>();
  heard->pin = &sink;
  heard->source = &src;
  AddPinListener(heard);
  sink.Disconnect();
  RemovePinListener(heard);
  EXPECT_EQ(sink.SourcePin(), nullptr);
  EXPECT_EQ(heard->sourceHolds, 1);
  EXPECT_EQ(heard->ownHolds, 1);
}

// A tool's listener that raises does not break the link it hears of, nor
// keep the next listener from hearing; what it raised is said.
TEST_F(OWPins, AListenerThatRaisesIsSaidAndTheLinkHolds) {
  struct Raising : IOWPinListener {
    void PinLinked(TOWBasicPin*, TOWPinObject*) override { throw std::runtime_error("tool broke"); }
  };
  struct Counting : IOWPinListener {
    int linked = 0;
    void PinLinked(TOWBasicPin*, TOWPinObject*) override { ++linked; }
  };
  TTestSourcePin src(owner.get(), {TypeA});
  TTestSinkPin sink(owner.get(), "sink", nullptr, {TypeA});
  auto counting = MakeRef<Counting>();
  ListenerScope raising(MakeRef<Raising>()), heard(counting);
  testing::internal::CaptureStderr();
  const bool linked = sink.Connect(&src);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(linked);
  EXPECT_EQ(sink.SourcePin(), &src);
  EXPECT_GE(counting->linked, 1);
  EXPECT_NE(said.find("Tavrel: a pin listener failed: tool broke\n"), std::string::npos) << said;
}

TEST_F(OWPins, EachUnlinkRunsEveryDisconnectHookOnce) {
  std::vector<std::string> hooks;
  bool listening = false;
  struct HookedSource : TTestSourcePin {
    HookedSource(TComponent* o, std::vector<std::string>* h, bool* on) : TTestSourcePin(o, {TypeA}), hooks(h), on(on) {}
    std::vector<std::string>* hooks;
    bool* on;
    void DoDisconnect() override {
      if (*on) hooks->push_back("src.DoDisconnect");
    }
    void DoDisconnectPin(TOWBasicPin* p) override {
      if (*on) hooks->push_back("src.DoDisconnectPin " + dynamic_cast<TTestSinkPin*>(p)->PinName());
    }
  };
  struct HookedSink : TTestSinkPin {
    HookedSink(TComponent* o, const std::string& n, std::vector<std::string>* h, bool* on)
        : TTestSinkPin(o, n, nullptr, {TypeA}), hooks(h), on(on) {}
    std::vector<std::string>* hooks;
    bool* on;
    void DoDisconnect() override {
      if (*on) hooks->push_back(PinName() + ".DoDisconnect");
    }
    void DoDisconnectPin(TOWBasicPin*) override {
      if (*on) hooks->push_back(PinName() + ".DoDisconnectPin src");
    }
  };
  HookedSource a(owner.get(), &hooks, &listening);
  HookedSink s1(owner.get(), "s1", &hooks, &listening), s2(owner.get(), "s2", &hooks, &listening);
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> act;
    V hooks;
  } cases[] = {
      {"the output drops every link, the last first",
       [&] { a.Disconnect(); },
       {"src.DoDisconnect", "src.DoDisconnectPin s2", "s2.DoDisconnect", "src.DoDisconnectPin s1", "s1.DoDisconnect"}},
      {"the output drops one link", [&] { a.DisconnectFrom(&s1); }, {"src.DoDisconnect", "src.DoDisconnectPin s1"}},
      {"the input drops its link",
       [&] { s1.Disconnect(); },
       {"s1.DoDisconnect", "s1.DoDisconnectPin src", "src.DoDisconnect"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s1.Connect(&a));
    ASSERT_TRUE(s2.Connect(&a));
    hooks.clear();
    listening = true;
    c.act();
    listening = false;
    EXPECT_EQ(hooks, c.hooks) << c.what;
    EXPECT_FALSE(s1.IsConnected()) << c.what;
    a.Disconnect();
  }
}

// A source that says goodbye to a link it drops (a signal source sends its
// stop) does not re-order its links with that delivery.
TEST_F(OWPins, AGoodbyeSentWhileALinkIsDroppedLeavesTheOrderAlone) {
  using V = std::vector<std::string>;
  struct Polite : TTestSourcePin {
    using TTestSourcePin::TTestSourcePin;
    void RemoveConnection(TOWBasicPin* APin, bool AKeepUnloaded) override {
      if (IsConnectedTo(APin)) NotifyPin(APin, MakeRef<TOWNotifyOperation>().get());
      TTestSourcePin::RemoveConnection(APin, AKeepUnloaded);
    }
  } a(owner.get(), {TypeA});
  auto s1 = Sink("1");
  auto s2 = Sink("2");
  auto s3 = Sink("3");
  for (auto* s : {s1.get(), s2.get(), s3.get()}) ASSERT_TRUE(a.Connect(s));
  a.DisconnectFrom(s3.get());
  EXPECT_EQ(log.Order(), V{"3*"});
  EXPECT_EQ(LinkOrder(a), (V{"1", "2"}));
}

TEST_F(OWPins, DropSinkLinkDropsOneLinkAtBothEndsAndASubclassSeesItFirst) {
  RegisterTypeConverter(TypeA, TypeB, &TAToBConverter::CreateConverter);
  TWatchingSource a(owner.get(), {TypeA});
  auto s1 = Sink("s1");
  auto s2 = Sink("s2");
  auto b = Sink("b", {TypeB});  // through a converter
  ASSERT_TRUE(a.Connect(s1.get()));
  ASSERT_TRUE(a.Connect(s2.get()));
  ASSERT_TRUE(a.Connect(b.get()));
  ASSERT_EQ(a.ConverterCount(), 1);
  auto rec = MakeRef<EventRecorder>();
  rec->names[&a] = "src";
  {
    TOWFormatConverter* conv = b->FormatConverter()->Instance();
    rec->names[conv->InputPin()] = "conv.in";
    rec->names[conv->OutputPin()] = "conv.out";
  }
  struct Case {
    TTestSinkPin* sink;
    std::vector<std::string> events;
    std::vector<TOWBasicPin*> left;
  } cases[] = {
      {s1.get(), {"unlinked src-s1", "changed src"}, {s2.get(), b.get()}},
      // The converter's output drops its side, then the converter goes.
      {b.get(),
       {"unlinked src-b", "changed conv.out", "destroying conv.in", "destroying conv.out", "changed src"},
       {s2.get()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sink->PinName());
    a.removals.clear();
    rec->events.clear();
    {
      ListenerScope listening(rec);
      a.DropSinkLink(c.sink);
    }
    // The subclass heard of the link once, while it still stood (a
    // signal source sends its stop then); the entry went by the base.
    ASSERT_EQ(a.removals.size(), 1u);
    EXPECT_EQ(a.removals[0], std::make_pair(static_cast<TOWBasicPin*>(c.sink), true));
    EXPECT_EQ(c.sink->SourcePin(), nullptr);
    EXPECT_EQ(c.sink->GetPrimaryConnectionID(), Guid{});  // unlinked, it has no type
    EXPECT_FALSE(a.IsConnectedTo(c.sink));
    std::vector<TOWBasicPin*> left;
    for (int i = 0; i < a.SinkCount(); ++i) left.push_back(a.GetSinkPin(i));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(rec->events, c.events);
  }
  // The converter went with its last link; the remaining link still carries.
  EXPECT_EQ(a.ConverterCount(), 0);
  EXPECT_EQ(TAToBConverter::alive, 0);
  log.Clear();
  Deliver(a);
  EXPECT_EQ(log.Order(), std::vector<std::string>{"s2*"});
  EXPECT_EQ(s1->received, 0);
}

}  // namespace
}  // namespace tavrel
