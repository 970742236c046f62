// State links: names, delivery to the other members, dissolution, order
// checks and the "State" value in form data.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/OWPinNames.h"
#include "framework/OWStateDispatcher.h"
#include "framework/OWStdPins.h"
#include "framework/tests/lock_testing.h"
#include "framework/tests/pin_links_fixtures.h"
#include "framework/tests/pins_testing.h"
#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {
namespace {

using testing_pins::TTestOwner;
using testing_pins::TypeA;

// A state pin that logs what reaches it, by name; it sends to state pins
// and to the test pins' receivers (sinks, a converter's input).
class TLogStatePin : public TOWStatePin, public IOWBasicStream, public testing_pins::ITestReceiver {
 public:
  TLogStatePin(TComponent* owner, std::string name, std::vector<std::string>* log)
      : TOWStatePin(owner, nullptr), name_(std::move(name)), log_(log) {
    AddType(TypeA, TOWSubmit::Of<&TLogStatePin::Submit>(this));
  }
  const std::string& Label() const { return name_; }
  TOWNotifyResult DispatchData(const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState s) override {
    log_->push_back(name_ + (s.Contains(nsLastIteration) ? "*" : "") + (s.Contains(nsNewLink) ? "+" : ""));
    return {};
  }
  TOWNotifyResult Receive(const Guid& id, IOWNotifyOperation* op, TOWNotifyState s) override {
    return DispatchData(id, op, s);
  }

 private:
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    if (auto* b = dynamic_cast<IOWBasicStream*>(h)) return b->DispatchData(id, op, s);
    auto* r = dynamic_cast<testing_pins::ITestReceiver*>(h);
    return r ? r->Receive(id, op, s) : TOWNotifyResult{};
  }
  std::string name_;
  std::vector<std::string>* log_;
};

class StateLinksTest : public testing::Test {
 protected:
  ComponentPtr<TTestOwner> form = [] {
    auto f = TComponent::CreateUnowned<TTestOwner>();
    f->SetName("fmMain");
    return f;
  }();
  std::vector<std::string> log;
};

// A joining input pin is offered to the members in the link's order,
// input pins too (they turn it down), until one takes it.
TEST_F(StateLinksTest, AJoiningInputPinIsOfferedToEveryMemberInTurn) {
  struct Asked : testing_pins::TTestSinkPin {
    using TTestSinkPin::TTestSinkPin;
    bool InternalCanConnectTo(TOWBasicPin* OtherPin, bool UseConverters) override {
      offers.push_back(OtherPin);
      return TTestSinkPin::InternalCanConnectTo(OtherPin, UseConverters);
    }
    std::vector<TOWBasicPin*> offers;
  };
  Asked r(form.get(), "R", nullptr, {TypeA});
  TLogStatePin m(form.get(), "M", &log);
  testing_pins::TTestSinkPin t(form.get(), "T", nullptr, {TypeA});
  Ref<TOWStateDispatcher> d = TOWStateDispatcher::CreateNamed("d", false);
  EXPECT_FALSE(r.ConnectToState(d));  // recorded in a link without members
  ASSERT_TRUE(m.ConnectToState(d));
  ASSERT_EQ(d->Members().front().RealPin, &r);
  r.offers.clear();
  EXPECT_TRUE(t.ConnectToState(d));
  EXPECT_EQ(r.offers, (std::vector<TOWBasicPin*>{&t}));
  EXPECT_EQ(t.Dispatcher(), d);
  EXPECT_EQ(d->PinCount(), 3);
}

// An input pin leaves its state link while it is held for its
// disconnection, as it drops its source: no delivery runs through it then.
TEST_F(StateLinksTest, AnInputPinLeavesItsStateLinkWhileHeldForItsDisconnection) {
  TLogStatePin m(form.get(), "M", &log);
  testing_pins::TTestSinkPin t(form.get(), "T", nullptr, {TypeA});
  ASSERT_TRUE(m.Connect(&t));
  ASSERT_NE(t.Dispatcher(), nullptr);
  struct Leaving : IOWPinListener {
    TOWBasicPin* pin;
    int holds = -1;
    void PinUnlinked(TOWBasicPin* p, TOWPinObject* other) override {
      if (p == pin && dynamic_cast<TOWStateDispatcher*>(other)) holds = pin->DestroyLockObject().Destroying();
    }
  };
  auto heard = MakeRef<Leaving>();
  heard->pin = &t;
  AddPinListener(heard);
  t.Disconnect();
  RemovePinListener(heard);
  EXPECT_EQ(t.Dispatcher(), nullptr);
  EXPECT_EQ(heard->holds, 1);
}

TEST_F(StateLinksTest, UnnamedLinksAreNamedAfterTheFormWithTheSmallestFreeNumber) {
  Ref<TOWStateDispatcher> d1 = TOWStateDispatcher::Create(form.get());
  Ref<TOWStateDispatcher> d2 = TOWStateDispatcher::Create(form.get());
  EXPECT_EQ(d1->Name(), "fmMainLink1");
  EXPECT_EQ(d2->Name(), "fmMainLink2");
  d1.reset();
  EXPECT_EQ(TOWStateDispatcher::Create(form.get())->Name(), "fmMainLink1");
  // Design-time and run-time links are apart; a name may exist in both.
  Ref<TOWStateDispatcher> design = TOWStateDispatcher::CreateNamed("fmMainLink2", true);
  EXPECT_EQ(TOWStateDispatcher::GetByName("fmMainLink2", true), design);
  EXPECT_EQ(TOWStateDispatcher::GetByName("fmMainLink2", false), d2);
  EXPECT_EQ(TOWStateDispatcher::GetByName("fmMainLink9", false), nullptr);
  Ref<TOWStateDispatcher> designOnly = TOWStateDispatcher::CreateNamed("DesignOnly", true);
  Ref<TOWStateDispatcher> runOnly = TOWStateDispatcher::CreateNamed("RunOnly", false);
  EXPECT_EQ(TOWStateDispatcher::GetByName("DesignOnly", false), nullptr);
  EXPECT_EQ(TOWStateDispatcher::GetByName("RunOnly", true), nullptr);
  EXPECT_EQ(TOWStateDispatcher::GetByName("RunOnly", false), runOnly);
  EXPECT_EQ(TOWStateDispatcher::GetByName("runonly", false), nullptr);  // names are compared exactly
  // A designed form's link is numbered among the design-time links only.
  Ref<TOWStateDispatcher> running = TOWStateDispatcher::CreateNamed("fmMainLink1", false);
  form->SetDesigning(true);
  EXPECT_EQ(TOWStateDispatcher::GetUniqueName(form.get()), "fmMainLink1");
  Ref<TOWStateDispatcher> designed = TOWStateDispatcher::Create(form.get());
  EXPECT_EQ(designed->Name(), "fmMainLink1");
  EXPECT_TRUE(designed->DesignTime());
  form->SetDesigning(false);
}

// A link is a design-time link when it was made so, or made for a form
// being designed; it stays in that registry.
TEST_F(StateLinksTest, ALinkKnowsWhetherItIsADesignTimeLink) {
  const struct {
    const char* what;
    bool designing;  // the form's state, for Create
    std::function<Ref<TOWStateDispatcher>(TComponent*)> make;
    bool designTime;
  } cases[] = {
      {"named, design time", false, [](TComponent*) { return TOWStateDispatcher::CreateNamed("d", true); }, true},
      {"named, run time", true, [](TComponent*) { return TOWStateDispatcher::CreateNamed("d", false); }, false},
      {"for a designed form", true, [](TComponent* f) { return TOWStateDispatcher::Create(f); }, true},
      {"for a running form", false, [](TComponent* f) { return TOWStateDispatcher::Create(f); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form->SetDesigning(c.designing);
    Ref<TOWStateDispatcher> d = c.make(form.get());
    EXPECT_EQ(d->DesignTime(), c.designTime);
    EXPECT_EQ(TOWStateDispatcher::GetByName(d->Name(), c.designTime), d);
    EXPECT_EQ(TOWStateDispatcher::GetByName(d->Name(), !c.designTime), nullptr);
  }
  form->SetDesigning(false);
}

// A new name is taken as given, even one another link has; look-ups and
// the free names follow it.
TEST_F(StateLinksTest, ARenamedLinkIsFoundByItsNewNameOnly) {
  Ref<TOWStateDispatcher> first = TOWStateDispatcher::Create(form.get());
  Ref<TOWStateDispatcher> second = TOWStateDispatcher::Create(form.get());
  ASSERT_EQ(second->Name(), "fmMainLink2");
  first->SetName("Renamed");
  EXPECT_EQ(first->Name(), "Renamed");
  EXPECT_EQ(TOWStateDispatcher::GetByName("Renamed", false), first);
  EXPECT_EQ(TOWStateDispatcher::GetByName("fmMainLink1", false), nullptr);
  EXPECT_EQ(TOWStateDispatcher::GetUniqueName(form.get()), "fmMainLink1");
  first->SetName("fmMainLink2");  // the other's name: both keep it
  EXPECT_EQ(first->Name(), "fmMainLink2");
  EXPECT_EQ(second->Name(), "fmMainLink2");
  EXPECT_TRUE(TOWStateDispatcher::IsUniqueName("Renamed", false));
}

TEST_F(StateLinksTest, AnOperationReachesEveryOtherMemberOnceInJoiningOrderOrOnlyTheOneNamed) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  TLogStatePin outsider(form.get(), "x", &log);
  ASSERT_TRUE(a.Connect(&b));
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  EXPECT_EQ(a.Dispatcher()->Name(), "fmMainLink1");
  struct Case {
    TLogStatePin* sender;
    TLogStatePin* target;  // NotifyPin; nil: Notify
    std::vector<std::string> heard;
  } cases[] = {
      {&a, nullptr, {"b", "c*"}}, {&b, nullptr, {"a", "c*"}}, {&c, nullptr, {"a", "b*"}},
      {&a, &b, {"b*"}},           {&a, &c, {"c*"}},           {&b, &b, {}},
      {&a, &outsider, {}},
  };
  for (auto& k : cases) {
    log.clear();
    Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
    if (k.target)
      k.sender->NotifyPin(k.target, op.get());
    else
      k.sender->Notify(op.get());
    EXPECT_EQ(log, k.heard) << k.sender->Label() << " to " << (k.target ? k.target->Label() : "all");
  }
}

TEST_F(StateLinksTest, AnOutputInAStateLinkSendsToItsMembersAndToItsSinks) {
  testing_pins::Log sinks;
  testing_pins::TTestSourcePin src(form.get(), {TypeA});
  TLogStatePin l(form.get(), "l", &log);
  testing_pins::TTestSinkPin m(form.get(), "m", &sinks, {TypeA}), s(form.get(), "s", &sinks, {TypeA});
  ASSERT_TRUE(l.Connect(&src));
  ASSERT_TRUE(m.ConnectToState(l.Dispatcher()));
  ASSERT_TRUE(s.Connect(&src));
  ASSERT_EQ(l.PinCount(), 3);
  struct Case {
    const char* what;
    TOWBasicPin* target;
    std::vector<std::string> members, linked;
  } cases[] = {
      // The members first, each once (m last of them), then the sink.
      {"everyone", nullptr, {"l"}, {"m*", "s*"}},
      // A pin named: every member all the same, then that link only.
      {"a member", &m, {"l"}, {"m*"}},
      {"a sink", &s, {"l"}, {"m*", "s*"}},
  };
  for (const Case& c : cases) {
    log.clear();
    sinks.Clear();
    Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
    src.NotifyPin(c.target, op.get());
    EXPECT_EQ(log, c.members) << c.what;
    EXPECT_EQ(sinks.Order(), c.linked) << c.what;
  }
  // Its state link is one of its links.
  EXPECT_TRUE(m.IsConnected());
  s.Disconnect();
  EXPECT_TRUE(src.IsConnected());
  EXPECT_TRUE(src.IsConnectedTo(&l));
  EXPECT_FALSE(src.IsConnectedTo(&s));
  // A member it disconnects from leaves the link; the others stay.
  src.DisconnectFrom(&m);
  EXPECT_FALSE(m.IsStateConnected());
  EXPECT_TRUE(src.IsConnectedTo(&l));
  ASSERT_TRUE(s.Connect(&src));
  src.Disconnect();
  EXPECT_FALSE(src.IsConnected());
  EXPECT_EQ(src.Dispatcher(), nullptr);
  EXPECT_EQ(s.SourcePin(), nullptr);
  l.Disconnect();
  m.Disconnect();
}

TEST_F(StateLinksTest, AnOutputThatMovesToAnotherLinkDropsItsSinks) {
  testing_pins::Log sinks;
  testing_pins::TTestSourcePin src(form.get(), {TypeA});
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log);
  testing_pins::TTestSinkPin s(form.get(), "s", &sinks, {TypeA});
  Ref<TOWStateDispatcher> first = TOWStateDispatcher::CreateNamed("First", false);
  Ref<TOWStateDispatcher> second = TOWStateDispatcher::CreateNamed("Second", false);
  ASSERT_TRUE(a.ConnectToState(first));
  ASSERT_TRUE(b.ConnectToState(second));
  ASSERT_TRUE(src.ConnectToState(first));
  ASSERT_TRUE(s.Connect(&src));
  // Joining the link it is in already changes nothing.
  EXPECT_FALSE(src.ConnectToState(first));
  EXPECT_EQ(s.SourcePin(), &src);
  ASSERT_TRUE(src.ConnectToState(second));
  EXPECT_EQ(s.SourcePin(), nullptr);
  EXPECT_EQ(src.SinkCount(), 0);
  EXPECT_EQ(a.Dispatcher(), nullptr);  // left alone, first dissolved
  EXPECT_EQ(src.Dispatcher(), second);
  src.Disconnect();
  b.Disconnect();
}

TEST_F(StateLinksTest, TwoMembersOfOneLinkAreLinkedAlready) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  Ref<TOWStateDispatcher> d = a.Dispatcher();
  EXPECT_TRUE(b.Connect(&c));
  EXPECT_EQ(b.Dispatcher(), d);
  EXPECT_EQ(d->PinCount(), 3);
  // A pin is always acceptable to the link it is in.
  EXPECT_TRUE(a.CanConnectToState(d));
  // Without an after-pin, a place in a state link is the link test itself.
  struct Other : TOWStatePin {
    explicit Other(TComponent* o) : TOWStatePin(o, nullptr) { AddType(testing_pins::TypeB); }
  } other(form.get());
  EXPECT_FALSE(a.CanConnectAfter(&other, nullptr, true));
  EXPECT_TRUE(a.CanConnectAfter(&c, nullptr, true));
}

TEST_F(StateLinksTest, DispatcherReportsGoForwardExceptTheLast) {
  std::vector<std::string> heard;
  struct Named : IOWPinListener {
    Named(std::string n, std::vector<std::string>* h) : name(std::move(n)), heard(h) {}
    std::string name;
    std::vector<std::string>* heard;
    void DispatcherCreated(TOWStateDispatcher*) override { heard->push_back(name + " created"); }
    void DispatcherChanged(TOWStateDispatcher*) override { heard->push_back(name + " changed"); }
    void DispatcherDestroying(TOWStateDispatcher*, bool) override { heard->push_back(name + " destroying"); }
  };
  auto x = MakeRef<Named>("x", &heard), y = MakeRef<Named>("y", &heard);
  AddPinListener(x);
  AddPinListener(y);
  {
    TLogStatePin a(form.get(), "a", &log);
    Ref<TOWStateDispatcher> d = TOWStateDispatcher::CreateNamed("Reported", false);
    a.ConnectToState(d);
  }
  RemovePinListener(x);
  RemovePinListener(y);
  EXPECT_EQ(heard, (std::vector<std::string>{"x created", "y created", "x changed", "y changed", "x changed",
                                             "y changed", "y destroying", "x destroying"}));
}

TEST_F(StateLinksTest, ALinkNamedWhileADesignedFormIsReadIsADesignTimeLink) {
  form->SetDesigning(true);
  TOWBoolStatePin a(form.get(), {});
  {
    TOWFormLinkReading reading;
    ASSERT_FALSE(a.IsDesignTime(false));
    a.ConnectToStateName("Designed");
  }
  EXPECT_NE(TOWStateDispatcher::GetByName("Designed", true), nullptr);
  EXPECT_EQ(TOWStateDispatcher::GetByName("Designed", false), nullptr);
  a.Disconnect();
}

// An input pin that could send over a state link, and logs what it sends.
class TSpeakingSink : public testing_pins::TTestSinkPin {
 public:
  TSpeakingSink(TComponent* owner, std::vector<std::string>* said)
      : TTestSinkPin(owner, "speaker", nullptr, {TypeA}), said_(said) {
    AddType(TypeA, TOWSubmit::Of<&TSpeakingSink::Say>(this));
  }

 private:
  TOWNotifyResult Say(IOWStream*, const TDataTypeID&, IOWNotifyOperation*, TOWNotifyState) {
    said_->push_back("speaker");
    return {};
  }
  std::vector<std::string>* said_;
};

TEST_F(StateLinksTest, WhoTellsAJoiningPin) {
  // Without an output, the state pins speak and input pins listen; with
  // one, the output alone speaks.
  testing_pins::Log sinks;
  std::vector<std::string> said;
  TLogStatePin a(form.get(), "a", &log), c(form.get(), "c", &log);
  TSpeakingSink speaker(form.get(), &said);
  ASSERT_TRUE(a.Connect(&speaker));
  log.clear();
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"c*+", "a+"}));
  testing_pins::TTestSourcePin src(form.get(), {TypeA});
  ASSERT_TRUE(src.ConnectToState(a.Dispatcher()));
  testing_pins::TTestSinkPin m(form.get(), "m", &sinks, {TypeA});
  log.clear();
  ASSERT_TRUE(m.ConnectToState(a.Dispatcher()));
  EXPECT_EQ(sinks.Announcements().size(), 1u);  // from the output only
  // a took m in, so the link is told again from a: the output tells a.
  EXPECT_EQ(log, std::vector<std::string>{"a*+"});
  for (TOWPin* p : std::initializer_list<TOWPin*>{&m, &src, &speaker, &c, &a}) p->Disconnect();
}

TEST_F(StateLinksTest, ALinkCrossesFormsWhenItsMembersRootsDiffer) {
  auto other = TComponent::CreateUnowned<TTestOwner>();
  other->SetName("fmOther");
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(other.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  EXPECT_FALSE(a.Dispatcher()->IsCrosForm());
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  EXPECT_TRUE(a.Dispatcher()->IsCrosForm());
  // A state pin unlinked by nil leaves its link.
  EXPECT_TRUE(c.Connect(nullptr));
  EXPECT_EQ(c.Dispatcher(), nullptr);
  EXPECT_FALSE(a.Dispatcher()->IsCrosForm());
}

TEST_F(StateLinksTest, AnOutputThatJoinsTellsEveryOtherMember) {
  testing_pins::Log sinks;
  testing_pins::TTestSourcePin src(form.get(), {TypeA});
  TLogStatePin l(form.get(), "l", &log);
  testing_pins::TTestSinkPin m(form.get(), "m", &sinks, {TypeA});
  ASSERT_TRUE(l.Connect(&m));
  log.clear();
  sinks.Clear();
  ASSERT_TRUE(src.ConnectToState(l.Dispatcher()));
  EXPECT_EQ(log, std::vector<std::string>{"l+"});
  ASSERT_EQ(sinks.Announcements().size(), 1u);
  EXPECT_TRUE(sinks.Announcements()[0].last);
  l.Disconnect();
  m.Disconnect();
}

TEST_F(StateLinksTest, MembersFedThroughOneConverterGetOneDeliveryBetweenThem) {
  ClearStreamTypeRegistries();
  RegisterTypeConverter(TypeA, testing_pins::TypeB, &testing_pins::TAToBConverter::CreateConverter);
  testing_pins::TAToBConverter::calls = 0;
  testing_pins::Log sinks;
  TLogStatePin p(form.get(), "p", &log), q(form.get(), "q", &log);
  testing_pins::TTestSinkPin b1(form.get(), "b1", &sinks, {testing_pins::TypeB});
  testing_pins::TTestSinkPin b2(form.get(), "b2", &sinks, {testing_pins::TypeB});
  ASSERT_TRUE(p.Connect(&q));
  ASSERT_TRUE(p.Connect(&b1));
  ASSERT_TRUE(p.Connect(&b2));
  ASSERT_EQ(p.Dispatcher()->FormatConverterCount(), 1);
  log.clear();
  Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
  p.Notify(op.get());
  EXPECT_EQ(log, std::vector<std::string>{"q"});
  EXPECT_EQ(testing_pins::TAToBConverter::calls, 1);
  EXPECT_EQ(b1.received, 1);
  EXPECT_EQ(b2.received, 1);
  for (TOWPin* pin : std::initializer_list<TOWPin*>{&b1, &b2, &p, &q}) pin->Disconnect();
  ClearStreamTypeRegistries();
}

TEST_F(StateLinksTest, ALinkAnswersAsTheBasicDispatcherItDerivesFrom) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  // A pin hands out its link as a basic dispatcher; every question and
  // change goes through that class's operations.
  Ref<TOWBasicStateDispatcher> d = a.GetConnectedDispatcher(0);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->ClassType().isNamedOrDerived("TOWBasicStateDispatcher"));
  EXPECT_EQ(d.get(), b.StateDispatcher().get());
  d->SetName("shared");
  EXPECT_EQ(d->Name(), "shared");
  d->AddPinAfter(&c, &c, &b);
  EXPECT_EQ(c.StateDispatcher().get(), d.get());
  EXPECT_EQ(d->PinCount(), 3);
  EXPECT_EQ(d->GetPin(2), &c);
  EXPECT_EQ(d->GetConnectionPin(2), &c);
  EXPECT_EQ(d->GetAfterPinAt(2), &b);
  EXPECT_EQ(d->GetAfterPinOf(&c), &b);
  EXPECT_TRUE(d->IsConnectedTo(&c));
  EXPECT_FALSE(d->CanConnectAfter(&b, &c, true));  // c is served after b
  EXPECT_EQ(d->FormatConverterCount(), 0);
  d->RemovePin(&c);
  EXPECT_EQ(c.StateDispatcher(), nullptr);
  d->DisconnectAll();
  EXPECT_EQ(a.StateDispatcher(), nullptr);
  EXPECT_EQ(d->PinCount(), 0);
}

TEST_F(StateLinksTest, AMemberAddedAgainChangesNothing) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  Ref<TOWStateDispatcher> d = a.Dispatcher();
  struct Changed : IOWPinListener {
    int count = 0;
    void DispatcherChanged(TOWStateDispatcher*) override { ++count; }
  };
  auto changed = MakeRef<Changed>();
  AddPinListener(changed);
  d->AddPinAfter(&b, &b, &a);
  d->AddPinAfter(&a, &c, nullptr);  // a connection pin that is a member already
  // A member reached through another pin: listed twice, it would keep the
  // link after its first entry left, its own dispatcher cleared.
  d->AddPinAfter(&c, &b, nullptr);
  RemovePinListener(changed);
  EXPECT_EQ(changed->count, 0);
  EXPECT_EQ(d->PinCount(), 2);
  EXPECT_EQ(d->GetAfterPinOf(&b), nullptr);
  EXPECT_EQ(c.Dispatcher(), nullptr);
}

TEST_F(StateLinksTest, ALinkKnowsTheFormsOfItsMembersByNameAndCountsEverySave) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log);
  ASSERT_TRUE(a.Connect(&b));
  Ref<TOWStateDispatcher> d = a.Dispatcher();
  auto namesake = TComponent::CreateUnowned<TTestOwner>();
  namesake->SetName("fmMain");
  auto other = TComponent::CreateUnowned<TTestOwner>();
  other->SetName("fmOther");
  EXPECT_TRUE(d->ConnectedToForm(form.get()));
  EXPECT_TRUE(d->ConnectedToForm(namesake.get()));  // forms are told apart by name
  EXPECT_FALSE(d->ConnectedToForm(other.get()));
  EXPECT_FALSE(d->ConnectedToForm(nullptr));
  // Any member's form counts, not only the first's.
  TLogStatePin c(other.get(), "c", &log);
  ASSERT_TRUE(c.ConnectToState(d));
  EXPECT_TRUE(d->ConnectedToForm(other.get()));
  d->AddSavedForm(form.get());
  d->AddSavedForm(form.get());
  EXPECT_EQ(d->CountSaved(), 2);
  EXPECT_TRUE(d->IsFormSaved(form.get()));
  EXPECT_FALSE(d->IsFormSaved(other.get()));
  d->ClearSavedForms();
  EXPECT_EQ(d->CountSaved(), 0);
  EXPECT_FALSE(d->IsFormSaved(form.get()));
}

TEST_F(StateLinksTest, ALinkLeftWithOneMemberDissolvesAndItsDispatcherGoes) {
  int before = TOWStateDispatcher::Alive();
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  EXPECT_EQ(TOWStateDispatcher::Alive(), before + 1);
  b.Disconnect();
  EXPECT_EQ(a.PinCount(), 2);
  a.Disconnect();
  EXPECT_EQ(c.Dispatcher(), nullptr);
  EXPECT_EQ(a.Dispatcher(), nullptr);
  EXPECT_EQ(TOWStateDispatcher::Alive(), before);
  EXPECT_EQ(c.GetLinkDisplayName(), "(Disconnected)");
}

// A pin of no class of its own leaves its link as it goes.
TEST_F(StateLinksTest, APinThatGoesLeavesItsLink) {
  struct Plain : TOWPin {
    explicit Plain(TComponent* o) : TOWPin(o, nullptr, nullptr) { AddType(TypeA); }
  };
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log);
  ASSERT_TRUE(a.Connect(&b));
  {
    Plain p(form.get());
    ASSERT_TRUE(p.ConnectToState(a.Dispatcher()));
    ASSERT_EQ(a.PinCount(), 3);
  }
  EXPECT_EQ(a.PinCount(), 2);
  log.clear();
  a.Notify(MakeRef<TOWNotifyOperation>().get());
  EXPECT_EQ(log, std::vector<std::string>{"b*"});
  a.Disconnect();
}

// While another thread destroys or disconnects a member, what that member
// sends over its link reaches nobody.
TEST_F(StateLinksTest, AMemberThatIsGoingSendsNothing) {
  testing_locks::WithWatchdog([&] {
    TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log);
    ASSERT_TRUE(a.Connect(&b));
    std::promise<void> held, done;
    std::thread going([&] {
      auto hold = a.DestroyLockObject().DestroyLock();
      held.set_value();
      done.get_future().wait();
    });
    held.get_future().wait();
    log.clear();
    a.Notify(MakeRef<TOWNotifyOperation>().get());
    EXPECT_TRUE(log.empty());
    done.set_value();
    going.join();
    a.Notify(MakeRef<TOWNotifyOperation>().get());
    EXPECT_EQ(log, std::vector<std::string>{"b*"});
    a.Disconnect();
  });
}

TEST_F(StateLinksTest, DisconnectAllEndsTheLink) {
  int before = TOWStateDispatcher::Alive();
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  a.Dispatcher()->DisconnectAll();
  for (auto* p : {&a, &b, &c}) EXPECT_EQ(p->Dispatcher(), nullptr);
  EXPECT_EQ(TOWStateDispatcher::Alive(), before);
}

TEST_F(StateLinksTest, AfterPinsMayNotCloseAChain) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  TLogStatePin outsider(form.get(), "x", &log);
  ASSERT_TRUE(a.Connect(&b));
  Ref<TOWStateDispatcher> d = a.Dispatcher();
  ASSERT_TRUE(c.ConnectToState(d, &b));
  EXPECT_FALSE(d->CanConnectAfter(&a, &a, true));
  EXPECT_FALSE(d->CanConnectAfter(&a, &outsider, true));
  EXPECT_TRUE(d->CanConnectAfter(&a, &b, true));
  EXPECT_FALSE(d->CanConnectAfter(&b, &c, true));  // c is served after b
  EXPECT_TRUE(d->CanConnectAfter(&a, &c, true));
}

// Members a, b, c, d joining in that order, each after the pin named in
// its entry ("b:a" is b after a); one leaves.
TEST_F(StateLinksTest, LeavingTable) {
  struct Case {
    const char* what;
    std::vector<std::string> members;
    std::string leaver;
    std::string after;  // each remaining member's after-pin
  } cases[] = {
      {"the first member left that shared the leaver's after-pin gets none; those after the leaver keep it",
       {"a", "b:a", "c:a", "d:b"},
       "b",
       "a:- c:- d:b"},
      {"only the first of those that shared it", {"a", "b:a", "c:a", "d:a"}, "c", "a:- b:- d:a"},
      {"a leaver after none changes nobody", {"a", "b", "c:a", "d:b"}, "a", "b:- c:a d:b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::unique_ptr<TLogStatePin>> pins;
    for (const char* n : {"a", "b", "c", "d"}) pins[n] = std::make_unique<TLogStatePin>(form.get(), n, &log);
    Ref<TOWStateDispatcher> d = TOWStateDispatcher::CreateNamed("Order", false);
    for (const std::string& m : c.members) {
      TOWBasicPin* after = m.size() > 2 ? pins[m.substr(2)].get() : nullptr;
      ASSERT_TRUE(pins[m.substr(0, 1)]->ConnectToState(d, after)) << m;
    }
    TLogStatePin* leaver = pins[c.leaver].get();
    leaver->Disconnect();
    auto afterPins = [&] {
      std::string r;
      for (auto& m : d->Members()) {
        std::string after = "-";
        for (auto& [name, pin] : pins)
          if (pin.get() == m.AfterPin) after = name;
        r += std::string(r.empty() ? "" : " ") + dynamic_cast<TLogStatePin*>(m.RealPin)->Label() + ":" + after;
      }
      return r;
    };
    EXPECT_EQ(afterPins(), c.after);
    // A reference kept to the pin that left goes when that pin goes.
    pins[c.leaver].reset();
    for (auto& m : d->Members()) EXPECT_NE(m.AfterPin, leaver);
    d->DisconnectAll();
  }
}

// A pin class may make the links its joins start.
class TFactoryPin : public TLogStatePin {
 public:
  using TLogStatePin::TLogStatePin;
  std::vector<std::string> made;
  Ref<TOWStateDispatcher> CreateStateDispatcher(TComponent* AOwnerForm) override {
    made.push_back("for " + AOwnerForm->Name());
    return TOWStateDispatcher::CreateNamed("Made", false);
  }
  Ref<TOWStateDispatcher> CreateNamedStateDispatcher(const std::string& AName, bool ADesignTime) override {
    made.push_back(AName + (ADesignTime ? " (design)" : ""));
    return TLogStatePin::CreateNamedStateDispatcher(AName, ADesignTime);
  }
};

TEST_F(StateLinksTest, JoinsMakeNewLinksThroughThePinsFactories) {
  TFactoryPin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  EXPECT_EQ(a.made, std::vector<std::string>{"for fmMain"});
  EXPECT_EQ(a.Dispatcher()->Name(), "Made");
  EXPECT_EQ(b.Dispatcher(), a.Dispatcher());
  EXPECT_TRUE(b.made.empty());
  // By name: made only when no link has that name yet.
  ASSERT_TRUE(c.ConnectToStateName("Named"));
  ASSERT_TRUE(b.ConnectToStateName("Named"));
  EXPECT_EQ(c.made, std::vector<std::string>{"Named"});
  EXPECT_TRUE(b.made.empty());
  EXPECT_EQ(b.Dispatcher(), c.Dispatcher());
}

TEST_F(StateLinksTest, AJoiningPinHearsTheOthersAndTheyHearIt) {
  TLogStatePin a(form.get(), "a", &log), b(form.get(), "b", &log), c(form.get(), "c", &log);
  ASSERT_TRUE(a.Connect(&b));
  log.clear();
  ASSERT_TRUE(c.ConnectToState(a.Dispatcher()));
  // a and b each tell c; c tells a and b.
  EXPECT_EQ(log, (std::vector<std::string>{"c*+", "c*+", "a+", "b*+"}));
  EXPECT_EQ(a.GetLinkDisplayName(), "fmMainLink1");
}

// Who hears a link announced (each entry one delivery to that pin) as two
// pins link, a first and b second; c is in a link with a already.
TEST_F(StateLinksTest, ALinkMadeBetweenTwoPinsIsAnnouncedFromTheFirst) {
  const struct Case {
    const char* what;
    bool withC;  // a and c in a link first
    const char *first, *second;
    std::vector<std::string> heard;
  } cases[] = {
      // A new link: each tells the other.
      {"a new link", false, "a", "b", {"b*+", "a*+"}},
      // b joins, hearing a and c and telling them; then the link is told
      // again from a: a tells c and b, they tell a.
      {"b taken into the first one's link", true, "a", "b", {"b*+", "b*+", "a+", "c*+", "c+", "b*+", "a*+", "a*+"}},
      // The second's link: b joins it and is heard as any pin that joins.
      {"b joins the second one's link", true, "b", "a", {"b*+", "b*+", "a+", "c*+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::unique_ptr<TLogStatePin>> pins;
    for (const char* n : {"a", "b", "c"}) pins[n] = std::make_unique<TLogStatePin>(form.get(), n, &log);
    if (c.withC) {
      ASSERT_TRUE(pins["a"]->Connect(pins["c"].get()));
    }
    log.clear();
    ASSERT_TRUE(pins[c.first]->Connect(pins[c.second].get()));
    EXPECT_EQ(log, c.heard);
    EXPECT_EQ(pins["a"]->Dispatcher(), pins["b"]->Dispatcher());
  }
}

TEST_F(StateLinksTest, BooleanStatePinsShareTheirValue) {
  std::vector<bool> heard;
  TOWBoolStatePin a(form.get(), {});
  TOWBoolStatePin b(form.get(), nullptr, TOWBoolChangeEvent([&](TOWPin*, bool v, bool) { heard.push_back(v); }));
  ASSERT_TRUE(a.Connect(&b));
  heard.clear();
  a.SetValue(true);
  EXPECT_TRUE(b.Value());
  EXPECT_EQ(heard, std::vector<bool>{true});
  a.SetValue(true);  // no change, nothing sent
  EXPECT_EQ(heard.size(), 1u);
}

// A component with one Boolean pin of class P.
template <class P>
class TOneBoolPin : public TComponent {
 public:
  explicit TOneBoolPin(TComponent* owner)
      : TComponent(owner), FPin(std::make_unique<P>(this, nullptr, TOWBoolChangeEvent{})) {}
  ~TOneBoolPin() override { FPin.reset(); }
  P* Pin() const { return FPin.get(); }

 private:
  std::unique_ptr<P> FPin;
};
class TSwitch : public TOneBoolPin<TOWBoolStatePin> {
  TAVREL_CLASS_INFO
 public:
  using TOneBoolPin::TOneBoolPin;
  TOWBoolStatePin* EnablePin() const { return Pin(); }
};
class TLamp : public TOneBoolPin<TOWBoolSinkPin> {
  TAVREL_CLASS_INFO
 public:
  using TOneBoolPin::TOneBoolPin;
  TOWBoolSinkPin* LitPin() const { return Pin(); }
};
const ClassInfo& TSwitch::Class() {
  static const ClassInfo ci =
      ClassBuilder<TSwitch>("TSwitch", TComponent::Class()).prop("EnablePin", &TSwitch::EnablePin).build();
  return ci;
}
const ClassInfo& TLamp::Class() {
  static const ClassInfo ci = ClassBuilder<TLamp>("TLamp", TComponent::Class()).prop("LitPin", &TLamp::LitPin).build();
  return ci;
}
class TSwitchForm : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TSwitchForm(TComponent* owner) : TComponent(owner) {}
};
const ClassInfo& TSwitchForm::Class() {
  static const ClassInfo ci = ClassBuilder<TSwitchForm>("TSwitchForm", TComponent::Class()).formRoot().build();
  return ci;
}

TEST(StateLinksForm, StateLinksRoundTripThroughFormData) {
  for (const ClassInfo* ci : {&TSwitch::Class(), &TSwitchForm::Class()})
    if (!GetClass(ci->name)) RegisterClass(*ci);
  std::vector<uint8_t> bytes;
  {
    auto form = TComponent::CreateUnowned<TSwitchForm>();
    form->SetName("fmMain");
    auto* a = TComponent::Create<TSwitch>(form.get());
    a->SetName("A");
    auto* b = TComponent::Create<TSwitch>(form.get());
    b->SetName("B");
    auto* lone = TComponent::Create<TSwitch>(form.get());
    lone->SetName("Lone");
    ASSERT_TRUE(a->EnablePin()->Connect(b->EnablePin()));
    bytes = WriteRootComponent(*form);
  }
  // The short form: the link's name as a string, after the root name.
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(std::string("\x0f"
                                  "EnablePin.State\x06\x0b"
                                  "fmMainLink1")),
            std::string::npos);
  EXPECT_EQ(text.find("EnablePin", text.find("Lone")), std::string::npos);  // unlinked: nothing stored

  auto copy = TComponent::CreateUnowned<TSwitchForm>();
  ReadRootComponent(*copy, bytes);
  auto* a = dynamic_cast<TSwitch*>(copy->FindComponent("A"));
  auto* b = dynamic_cast<TSwitch*>(copy->FindComponent("B"));
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->EnablePin()->Dispatcher(), nullptr);
  EXPECT_EQ(a->EnablePin()->Dispatcher(), b->EnablePin()->Dispatcher());
  EXPECT_EQ(a->EnablePin()->Dispatcher()->Name(), "fmMainLink1");
  a->EnablePin()->SetValue(true);
  EXPECT_TRUE(b->EnablePin()->Value());
}

// Input pins read before the state pin of their link (stored first, or in
// a form read first) wait in the link for it.
TEST(StateLinksForm, InputPinsReadBeforeTheirStatePinWaitInTheLink) {
  for (const ClassInfo* ci : {&TSwitch::Class(), &TLamp::Class(), &TSwitchForm::Class()})
    if (!GetClass(ci->name)) RegisterClass(*ci);
  std::vector<uint8_t> bytes;
  {
    auto form = TComponent::CreateUnowned<TSwitchForm>();
    form->SetName("fmMain");
    // Stored, and so read, in this order.
    auto* lamp1 = pin_links::AddNamed<TLamp>(form.get(), "Lamp1");
    auto* lamp2 = pin_links::AddNamed<TLamp>(form.get(), "Lamp2");
    auto* sw = pin_links::AddNamed<TSwitch>(form.get(), "Switch");
    ASSERT_TRUE(sw->EnablePin()->ConnectToStateName("Lights"));
    ASSERT_TRUE(lamp1->LitPin()->ConnectToStateName("Lights"));
    ASSERT_TRUE(lamp2->LitPin()->ConnectToStateName("Lights"));
    bytes = WriteRootComponent(*form);
  }
  auto copy = TComponent::CreateUnowned<TSwitchForm>();
  ASSERT_NO_THROW(ReadRootComponent(*copy, bytes));
  auto* sw = dynamic_cast<TSwitch*>(copy->FindComponent("Switch"));
  auto* lamp1 = dynamic_cast<TLamp*>(copy->FindComponent("Lamp1"));
  auto* lamp2 = dynamic_cast<TLamp*>(copy->FindComponent("Lamp2"));
  ASSERT_TRUE(sw && lamp1 && lamp2);
  EXPECT_EQ(sw->EnablePin()->PinCount(), 3);
  sw->EnablePin()->SetValue(true);
  EXPECT_TRUE(lamp1->LitPin()->Value());
  EXPECT_TRUE(lamp2->LitPin()->Value());
  // Outside reading, a link of input pins only takes no other.
  TOWBoolSinkPin lone(copy.get(), {});
  sw->EnablePin()->Disconnect();
  EXPECT_FALSE(lone.ConnectToStateName("Lights"));
  EXPECT_EQ(lone.Dispatcher(), nullptr);
}

}  // namespace
}  // namespace tavrel
