// Link operations on state links: what each answers, which links result
// and which pin events it raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/OWStateDispatcher.h"
#include "framework/OWStdTypes.h"
#include "framework/OWValuePins.h"
#include "framework/tests/pins_testing.h"

namespace tavrel {
namespace {

using testing_pins::TTestOwner;
using testing_pins::TTestSinkPin;

// A state pin that sends values of its types to whatever stream receives
// them, and takes the types it is given besides.
class TTypedStatePin : public TOWStatePin {
 public:
  // Each id in types becomes a type this pin sends, served by Submit on this object; takes lists
  // stream interfaces the pin answers yes to besides those types. For example, R is built with
  // Integer to send and Boolean to take.
  TTypedStatePin(TComponent* owner, std::initializer_list<Guid> types, std::initializer_list<Guid> takes = {})
      : TOWStatePin(owner, nullptr), takes_(takes) {
    // Every listed type shares the one Submit handler, so M and N answer for both of their types
    // through the same function, which dispatches by the type id it is handed.
    for (const Guid& type : types) AddType(type, TOWSubmit::Of<&TTypedStatePin::Submit>(this));
  }
  // Disconnecting in the derived destructor means that any callback made while the pin leaves its
  // links still reaches this class's overrides and takes_. From the base destructor, virtual calls
  // would reach only the base class.
  ~TTypedStatePin() override { Disconnect(); }
  // Answers yes for an interface listed in takes_ and otherwise defers to the base pin. So R says
  // yes to Boolean, which it only takes, as well as to the Integer it sends.
  bool SupportsStreamInterface(const Guid& IID) override {
    return std::find(takes_.begin(), takes_.end(), IID) != takes_.end() || TOWStatePin::SupportsStreamInterface(IID);
  }

 private:
  // Filled from the constructor's takes list and never changed afterwards; empty for pins built
  // without one.
  std::vector<Guid> takes_;

  // Hands the operation to the basic stream that h offers for id. When h has no such stream, a
  // default result is returned and nothing is delivered.
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    IOWBasicStream* b = QueryBasicStream(h, id);
    return b ? b->DispatchData(id, op, s) : TOWNotifyResult{};
  }
};

// A pin that is neither source, sink nor state pin: it lists Boolean and
// takes text besides.
class TPlainPin : public TOWPin {
 public:
  // Lists Boolean as its only type. Text is accepted only through the override below, so P can
  // send Boolean and take text but never send text.
  explicit TPlainPin(TComponent* owner) : TOWPin(owner, nullptr, nullptr) { AddType(IID_IOWBoolStream); }
  // Widens what the base accepts by text alone. That is why the table expects P compatible with S
  // but not with L, whose Float it takes neither way.
  bool SupportsStreamInterface(const Guid& IID) override {
    return IID == IID_IOWStringStream || TOWPin::SupportsStreamInterface(IID);
  }
};

// A text source that has agreed no type with the pins it feeds yet.
class TUnsettledSourcePin : public TOWStringSourcePin {
 public:
  using TOWStringSourcePin::TOWStringSourcePin;
  // Reports no agreed type for any pin it is asked about. The "Unsettled to T" case uses this to
  // show T falling back to what the source would select.
  Guid GetConnectionID(TOWBasicPin*) override { return {}; }
};

// Pin events as text; pins by label, dispatchers by name. Events of pins
// without a label (a converter's) are left out.
class TEventText : public IOWPinListener {
 public:
  // Only pins that have an entry here have their pin events recorded. Pins::Label fills it, so
  // pins left out of it (S, M, R and the converter's pins) stay silent.
  std::map<TOWPinObject*, std::string> labels;
  // Events in the order the listeners heard them. The tests compare the whole vector, so the order
  // of the expected strings matters as much as their content.
  std::vector<std::string> heard;
  // For example, X joining d1 yields "linked X d1"; the object on the far side is named through
  // Name.
  void PinLinked(TOWBasicPin* p, TOWPinObject* o) override { Put(p, "linked", o); }
  void PinUnlinked(TOWBasicPin* p, TOWPinObject* o) override { Put(p, "unlinked", o); }
  // Has no far side, so only the label follows the word, as in "changed X".
  void PinChanged(TOWBasicPin* p) override { Put(p, "changed", nullptr); }
  // Dispatcher events are recorded whatever their dispatcher is, since they are not filtered
  // through labels. This is how auto-made links such as fmMainLink1 show up.
  void DispatcherCreated(TOWStateDispatcher* d) override { heard.push_back("created " + d->Name()); }
  void DispatcherDestroying(TOWStateDispatcher* d, bool) override { heard.push_back("destroying " + d->Name()); }
  void DispatcherChanged(TOWStateDispatcher* d) override { heard.push_back("dispatcher " + d->Name()); }

 private:
  // Dispatchers go by their own name and labelled pins by their label. Anything else prints "?",
  // which is how a converter's pin shows in "linked T ?".
  std::string Name(TOWPinObject* o) {
    if (auto* d = dynamic_cast<TOWStateDispatcher*>(o)) return d->Name();
    auto it = labels.find(o);
    return it == labels.end() ? "?" : it->second;
  }
  // Drops the event when p has no label. The other object is appended only when given, so
  // PinChanged's null leaves just the verb and the pin.
  void Put(TOWBasicPin* p, const char* what, TOWPinObject* other) {
    // Checked with count before labels[p], because operator[] would otherwise insert an empty
    // label for every unknown pin.
    if (!labels.count(p)) return;
    heard.push_back(std::string(what) + " " + labels[p] + (other ? " " + Name(other) : ""));
  }
};

// Publishes the pins of the tables, so they have names (fmMain.Panel.X).
class TPanel : public TComponent {
  // Declares the class-info hook whose definition, TPanel::Class, follows the class.
  TAVREL_CLASS_INFO
 public:
  // Owned by the component it is given; Pins creates it under the form.
  explicit TPanel(TComponent* owner) : TComponent(owner) {}
  // Raw pointers to pins owned by Pins; TPanel owns none of them. They stay null until the Pins
  // constructor sets them and are nulled again by Forget.
  TOWBoolStatePin *x = nullptr, *y = nullptr, *z = nullptr;
  TTypedStatePin *l = nullptr, *s = nullptr, *m = nullptr;
  TOWBoolSinkPin* b = nullptr;
  TOWStringSinkPin *t = nullptr, *u = nullptr;
  TOWStringSourcePin* text = nullptr;
  TOWFloatSourcePin* f = nullptr;
  // The getters are what Class() publishes as properties. Each returns null while its pointer is
  // unset.
  TOWBoolStatePin* X() const { return x; }
  TOWBoolStatePin* Y() const { return y; }
  TOWBoolStatePin* Z() const { return z; }
  TTypedStatePin* L() const { return l; }
  TTypedStatePin* S() const { return s; }
  TTypedStatePin* M() const { return m; }
  TOWBoolSinkPin* B() const { return b; }
  TOWStringSinkPin* T() const { return t; }
  TOWStringSinkPin* U() const { return u; }
  TOWStringSourcePin* Text() const { return text; }
  TOWFloatSourcePin* F() const { return f; }
  // Called from ~Pins after every pin has disconnected, so the panel, which the form destroys
  // later than the pins, never publishes pointers to destroyed pins.
  void Forget() { x = y = z = nullptr, l = s = m = nullptr, b = nullptr, t = u = nullptr, text = nullptr, f = nullptr; }
};
// The class info is built once, on first call, as a function-local static with TComponent's info
// as its parent. Each prop binds a published name to its getter.
const ClassInfo& TPanel::Class() {
  static const ClassInfo ci = ClassBuilder<TPanel>("TPanel", TComponent::Class())
                                  .prop("X", &TPanel::X)
                                  .prop("Y", &TPanel::Y)
                                  .prop("Z", &TPanel::Z)
                                  .prop("L", &TPanel::L)
                                  .prop("S", &TPanel::S)
                                  .prop("M", &TPanel::M)
                                  .prop("B", &TPanel::B)
                                  .prop("T", &TPanel::T)
                                  .prop("U", &TPanel::U)
                                  .prop("Text", &TPanel::Text)
                                  .prop("F", &TPanel::F)
                                  .build();
  // Returns the same static object on every call, so the builder chain runs only once per process.
  return ci;
}

// Boolean state pins X, Y, Z, W; a Float state pin L, a text state pin S
// and a state pin M of both; state pins N of Integer and Float, I of
// Integer, and R of Integer that takes Boolean besides; a Boolean sink B;
// text sinks T and U with a text source for them, one that agrees no type
// and a Float source F; a sink Q of Float and text, and a sink K that lists
// Boolean; a plain pin P; named links d1, d2 and an empty one.
struct Pins {
  // A form with no owner, named fmMain. That name is the root of full names such as
  // fmMain.Panel.Y, and expected links made by Connect are named after it, as in fmMainLink1.
  ComponentPtr<TTestOwner> form = [] {
    auto f = TComponent::CreateUnowned<TTestOwner>();
    f->SetName("fmMain");
    return f;
  }();
  // Needs form to be initialised first, which holds because form is declared before panel. The
  // lambda captures this to reach it.
  TPanel* panel = [this] {
    auto* p = TComponent::Create<TPanel>(form.get());
    p->SetName("Panel");
    return p;
  }();
  // Boolean state pins owned by the panel. Only X, Y and Z are published; W is published nowhere.
  TOWBoolStatePin X{panel, {}}, Y{panel, {}}, Z{panel, {}}, W{panel, {}};
  // L sends only Float and S only text. Neither takes anything further, so each refuses the
  // other's type.
  TTypedStatePin L{panel, {IID_IOWFloatStream}}, S{panel, {IID_IOWStringStream}};
  // Sends both Float and text. This lets M sit in a link with either L or S.
  TTypedStatePin M{panel, {IID_IOWFloatStream, IID_IOWStringStream}};
  TTypedStatePin N{panel, {IID_OWIntegerStream, IID_IOWFloatStream}}, I{panel, {IID_OWIntegerStream}};
  // Sends Integer but takes Boolean as well. This makes R and the Boolean pins compatible in one
  // direction only.
  TTypedStatePin R{panel, {IID_OWIntegerStream}, {IID_IOWBoolStream}};
  TOWBoolSinkPin B{panel, {}};
  TOWStringSinkPin T{panel, {}}, U{panel, {}};
  TOWStringSourcePin Text{panel};
  TUnsettledSourcePin Unsettled{panel};
  TOWFloatSourcePin F{panel};
  TPlainPin P{panel};
  // A sink of Float and text, used to see which of two senders in a link decides its type.
  TTestSinkPin Q{panel, "Q", nullptr, {IID_IOWFloatStream, IID_IOWStringStream}};
  // A sink listing Boolean. R accepts it, yet R sends nothing K takes, which is what the "every
  // member turns down" case exercises.
  TTestSinkPin K{panel, "K", nullptr, {IID_IOWBoolStream}};
  // Named links held by Pins itself. Because they are held here, losing every member does not
  // produce a "destroying" event for them in the expected lists.
  Ref<TOWStateDispatcher> d1 = TOWStateDispatcher::CreateNamed("d1", false);
  Ref<TOWStateDispatcher> d2 = TOWStateDispatcher::CreateNamed("d2", false);
  // Has no members when made. Several cases use it to test the first pin recorded in a link.
  Ref<TOWStateDispatcher> empty = TOWStateDispatcher::CreateNamed("empty", false);

  // Publishes the eleven pins TPanel has fields for. Pins with no field (W, S's peers N, I, R,
  // Unsettled, P, Q, K) get no property here.
  Pins() {
    panel->x = &X, panel->y = &Y, panel->z = &Z, panel->l = &L, panel->s = &S, panel->m = &M;
    panel->b = &B, panel->t = &T, panel->u = &U, panel->text = &Text, panel->f = &F;
  }

  // Each pin with the name of its link, "-" without one.
  std::string Links() {
    // Builds a line such as "X:d1 Y:d1 Z:- W:- L:- B:- T:-". Pins not in the list below never
    // appear in it, whatever their link.
    std::string r;
    // Only these seven pins are reported, so cases about S, M or Text check those pins in their op
    // instead.
    const std::pair<const char*, TOWPin*> all[] = {{"X", &X}, {"Y", &Y}, {"Z", &Z}, {"W", &W},
                                                   {"L", &L}, {"B", &B}, {"T", &T}};
    for (auto& [name, pin] : all) {
      // Null when the pin is in no link, which prints as "-".
      Ref<TOWStateDispatcher> d = pin->Dispatcher();
      r += std::string(r.empty() ? "" : " ") + name + ":" + (d ? d->Name() : "-");
    }
    return r;
  }
  // Labels the pins whose events the event table checks. S, M, N, I, R, U and the converter pins
  // are left out, so their events are absent from the expected lists.
  void Label(TEventText& e) {
    const std::pair<const char*, TOWPinObject*> all[] = {{"X", &X}, {"Y", &Y}, {"Z", &Z},       {"W", &W}, {"L", &L},
                                                         {"B", &B}, {"T", &T}, {"Text", &Text}, {"K", &K}};
    for (auto& [name, pin] : all) e.labels[pin] = name;
  }
  // Disconnects each listed pin before any member is destroyed. This removes links and converters
  // while every pin is still alive, so the per-case dispatcher count can return to its starting
  // value.
  ~Pins() {
    for (TOWPin* p : std::initializer_list<TOWPin*>{&X, &Y, &Z, &W, &L, &S, &M, &N, &I, &R, &B, &T, &U, &Text,
                                                    &Unsettled, &F, &Q, &K})
      p->Disconnect();
    // Runs only after the disconnects, so the panel's properties stay valid while pins are leaving
    // their links.
    panel->Forget();
  }
};

using Events = std::vector<std::string>;

// Each row runs its setup, then one operation under a listener, and checks the operation's answer,
// every pin's link and the exact events in order.
TEST(StateLinkOperations, AnswersLinksAndEventsTable) {
  // The type registries are reset and the standard types registered afresh. Type names and
  // converters then come from the same standard set whatever ran earlier in the process.
  ClearStreamTypeRegistries();
  UnregisterStandardTypes();
  RegisterStandardTypes();
  // before sets a case up without being heard, and op is the only step whose answer and events are
  // checked. links is compared with Pins::Links and events with TEventText::heard.
  struct Case {
    const char* what;
    std::function<void(Pins&)> before;
    std::function<bool(Pins&)> op;
    bool answer;
    std::string links;
    Events events;
  } cases[] = {
      {"join a link",
       [](Pins& p) { p.Y.ConnectToState(p.d1); },
       [](Pins& p) { return p.X.ConnectToState(p.d1); },
       true,
       "X:d1 Y:d1 Z:- W:- L:- B:- T:-",
       {"dispatcher d1", "linked X d1", "changed X"}},
      {"join the link the pin is in",
       [](Pins& p) {
         // Y is the first member of d1, so X rejoining later in the op finds itself already there;
         // the answer is False and nothing is heard.
         p.Y.ConnectToState(p.d1);
         p.X.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.X.ConnectToState(p.d1); },
       false,
       "X:d1 Y:d1 Z:- W:- L:- B:- T:-",
       {}},
      {"a sink joins the link it is in",
       [](Pins& p) {
         // B enters as a sink beside X; offering B the same link again must answer False with no
         // events.
         p.X.ConnectToState(p.d1);
         p.B.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.B.ConnectToState(p.d1); },
       false,
       "X:d1 Y:- Z:- W:- L:- B:d1 T:-",
       {}},
      {"a text sink refused by a Boolean link has dropped its source",
       [](Pins& p) {
         // X and Y make d1 a Boolean link, while T is fed directly by Text. The op's extra checks
         // return True if T kept its source or Text kept a sink.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         // This direct feed is what the refused join must undo. The events show Text changing and
         // T unlinking from it before T changes.
         p.T.Connect(&p.Text);
       },
       [](Pins& p) { return p.T.ConnectToState(p.d1) || p.T.SourcePin() || p.Text.SinkCount() != 0; },
       false,
       "X:d1 Y:d1 Z:- W:- L:- B:- T:-",
       {"changed Text", "unlinked T Text", "changed T"}},
      {"a state pin refused by a link of another type",
       [](Pins& p) { p.X.ConnectToState(p.d1); },
       [](Pins& p) { return p.L.ConnectToState(p.d1); },
       false,
       "X:d1 Y:- Z:- W:- L:- B:- T:-",
       {}},
      {"a state pin refused by a link of another type has left the link it was in",
       [](Pins& p) {
         // L and M share d2 while X alone makes d1 Boolean. When L's Float is refused by d1, L
         // leaves d2 anyway.
         p.L.ConnectToState(p.d2);
         p.M.ConnectToState(p.d2);
         // The op also checks M, because M is left alone in d2 once L has gone. M is unlabelled,
         // so only "dispatcher d2" reveals the change to d2.
         p.X.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.L.ConnectToState(p.d1) || p.M.IsStateConnected(); },
       false,
       "X:d1 Y:- Z:- W:- L:- B:- T:-",
       {"unlinked L d2", "dispatcher d2", "changed L"}},
      {"a source refused by a link of another type has left its link and its sinks",
       [](Pins& p) {
         // T's direct feed from Text must vanish along with Text's link, which the op checks
         // through T.SourcePin.
         p.T.Connect(&p.Text);
         // Text and S form d2. Text's refused offer to the Boolean d1 then costs it both d2 and
         // its sink T, giving two "changed Text" events.
         p.Text.ConnectToState(p.d2);
         p.S.ConnectToState(p.d2);
         p.X.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.Text.ConnectToState(p.d1) || p.Text.IsStateConnected() || p.T.SourcePin() != nullptr; },
       false,
       "X:d1 Y:- Z:- W:- L:- B:- T:-",
       {"unlinked Text d2", "dispatcher d2", "changed Text", "unlinked Text T", "changed Text"}},
      {"a pin taken into a link another member of which refuses it answers False",
       [](Pins& p) {
         // L (Float) and M form d2. S takes only text, which L cannot send it, so the op's
         // M.Connect(&S) answers False and d2 keeps L.
         p.L.ConnectToState(p.d2);
         p.M.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.M.Connect(&p.S); },
       false,
       "X:- Y:- Z:- W:- L:d2 B:- T:-",
       {}},
      {"a pin that joins the link of another, a member of which refuses it, answers False",
       [](Pins& p) {
         // The same link again; here S asks to join M's link, and the op also checks that S
         // entered no link on the way.
         p.L.ConnectToState(p.d2);
         p.M.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.S.Connect(&p.M) || p.S.IsStateConnected(); },
       false,
       "X:- Y:- Z:- W:- L:d2 B:- T:-",
       {}},
      {"an output linked to a state pin whose link refuses it answers False",
       [](Pins& p) {
         // The same link once more, now offered an output, which L's Float also cannot feed.
         p.L.ConnectToState(p.d2);
         p.M.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.Text.Connect(&p.M) || p.Text.IsStateConnected(); },
       false,
       "X:- Y:- Z:- W:- L:d2 B:- T:-",
       {}},
      {"a pin that cannot send to another starts no link with it",
       nullptr,
       [](Pins& p) { return p.R.Connect(&p.X) || p.R.IsStateConnected(); },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {}},
      {"a new link the other pin refuses to join goes unannounced",
       nullptr,
       [](Pins& p) { return p.X.Connect(&p.R) || p.R.IsStateConnected(); },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"created fmMainLink1", "dispatcher fmMainLink1", "dispatcher fmMainLink1", "destroying fmMainLink1"}},
      {"a state pin linked to itself answers False",
       nullptr,
       [](Pins& p) { return p.X.Connect(&p.X); },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {}},
      {"a sink refused by a link of another type has left the link it was in",
       [](Pins& p) {
         // X and B share d1, while L alone makes d2 a Float link.
         p.X.ConnectToState(p.d1);
         p.B.ConnectToState(p.d1);
         // B's Boolean is refused by d2. Leaving d1 also unlinks X, the one pin left there, and d1
         // has no "destroying" event since Pins holds it.
         p.L.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.B.ConnectToState(p.d2); },
       false,
       "X:- Y:- Z:- W:- L:d2 B:- T:-",
       {"unlinked B d1", "unlinked X d1", "dispatcher d1", "changed X", "changed B"}},
      // K accepts R (R takes the Boolean K lists), but R sends K nothing:
      // R, the only member, turns it down.
      {"a sink every member turns down has left the link it was in",
       [](Pins& p) {
         // K and X share d1, while R alone is in d2.
         p.X.ConnectToState(p.d1);
         p.K.ConnectToState(p.d1);
         // The op checks R's member count too, so a refused K must not leave a trace in R's link.
         p.R.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.K.ConnectToState(p.d2) || p.K.IsStateConnected() || p.R.PinCount() != 1; },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"unlinked K d1", "unlinked X d1", "dispatcher d1", "changed X", "changed K"}},
      {"a sink joins no link: it leaves its own",
       [](Pins& p) {
         // The op offers B no link at all. B still leaves d1, and X follows as the lone remaining
         // member; the answer is False.
         p.X.ConnectToState(p.d1);
         p.B.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.B.ConnectToState(nullptr); },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"unlinked B d1", "unlinked X d1", "dispatcher d1", "changed X", "changed B"}},
      {"a sink offered to a link of input pins only is refused and has dropped its source",
       [](Pins& p) {
         // B is recorded alone in the empty link, which then holds input pins only.
         p.B.ConnectToState(p.empty);
         // T's direct source is the one the refused join must still drop, per the three events
         // expected.
         p.T.Connect(&p.Text);
       },
       [](Pins& p) { return p.T.ConnectToState(p.empty) || p.T.SourcePin(); },
       false,
       "X:- Y:- Z:- W:- L:- B:empty T:-",
       {"changed Text", "unlinked T Text", "changed T"}},
      {"a sink into an empty link is recorded",
       nullptr,
       [](Pins& p) { return p.T.ConnectToState(p.empty); },
       false,
       "X:- Y:- Z:- W:- L:- B:- T:empty",
       {"dispatcher empty", "linked T empty", "changed T"}},
      {"a state pin into an empty link joins",
       nullptr,
       [](Pins& p) { return p.X.ConnectToState(p.empty); },
       true,
       "X:empty Y:- Z:- W:- L:- B:- T:-",
       {"dispatcher empty", "linked X empty", "changed X"}},
      {"the sink recorded first is linked by the state pin that joins",
       [](Pins& p) { p.B.ConnectToState(p.empty); },
       [](Pins& p) { return p.X.ConnectToState(p.empty); },
       true,
       "X:empty Y:- Z:- W:- L:- B:empty T:-",
       {"dispatcher empty", "linked X empty", "changed X"}},
      {"A.Connect(B) across two links: B joins A's link",
       [](Pins& p) {
         // d1 holds X and Y, and d2 holds Z and W.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         // When Z moves to X's link, W is left alone in d2 and leaves too, so every event about d2
         // comes before those about d1.
         p.Z.ConnectToState(p.d2);
         p.W.ConnectToState(p.d2);
       },
       [](Pins& p) { return p.X.Connect(&p.Z); },
       true,
       "X:d1 Y:d1 Z:d1 W:- L:- B:- T:-",
       {"unlinked Z d2", "unlinked W d2", "dispatcher d2", "changed W", "changed Z", "dispatcher d1", "linked Z d1",
        "changed Z", "changed X"}},
      {"two unlinked state pins start a link named after the form",
       nullptr,
       [](Pins& p) { return p.X.Connect(&p.Y); },
       true,
       "X:fmMainLink1 Y:fmMainLink1 Z:- W:- L:- B:- T:-",
       {"created fmMainLink1", "dispatcher fmMainLink1", "dispatcher fmMainLink1", "linked Y fmMainLink1",
        "linked X fmMainLink1", "changed Y", "changed X"}},
      {"sink to state pin, same type",
       nullptr,
       [](Pins& p) { return p.B.Connect(&p.X); },
       true,
       "X:fmMainLink1 Y:- Z:- W:- L:- B:fmMainLink1 T:-",
       {"created fmMainLink1", "dispatcher fmMainLink1", "dispatcher fmMainLink1", "linked B fmMainLink1",
        "linked X fmMainLink1", "changed B", "changed X"}},
      {"state pin to sink, same type",
       nullptr,
       [](Pins& p) { return p.X.Connect(&p.B); },
       true,
       "X:fmMainLink1 Y:- Z:- W:- L:- B:fmMainLink1 T:-",
       {"created fmMainLink1", "dispatcher fmMainLink1", "dispatcher fmMainLink1", "linked B fmMainLink1",
        "linked X fmMainLink1", "changed B", "changed X"}},
      {"a state pin starts a link with a sink that has a source: the sink drops it first",
       [](Pins& p) { p.T.Connect(&p.Text); },
       [](Pins& p) { return p.S.Connect(&p.T) && !p.T.SourcePin() && p.Text.SinkCount() == 0; },
       true,
       "X:- Y:- Z:- W:- L:- B:- T:fmMainLink1",
       {"created fmMainLink1", "dispatcher fmMainLink1", "changed Text", "unlinked T Text", "changed T",
        "dispatcher fmMainLink1", "linked T fmMainLink1", "changed T"}},
      {"sink to state pin through a converter",
       nullptr,
       [](Pins& p) { return p.T.Connect(&p.L); },
       true,
       "X:- Y:- Z:- W:- L:fmMainLink1 B:- T:fmMainLink1",
       {"created fmMainLink1", "dispatcher fmMainLink1", "linked T ?", "changed T", "dispatcher fmMainLink1",
        "linked T fmMainLink1", "linked L fmMainLink1", "changed T", "changed L"}},
      {"a sink joins a link through a converter, dropping its source",
       [](Pins& p) {
         // L makes d1 a Float link, so text-only T can join it only through a converter.
         p.L.ConnectToState(p.d1);
         // T drops Text before anything else. The "linked T ?" event that follows is T gaining the
         // converter's output as its feed.
         p.T.Connect(&p.Text);
       },
       [](Pins& p) { return p.T.ConnectToState(p.d1); },
       true,
       "X:- Y:- Z:- W:- L:d1 B:- T:d1",
       {"changed Text", "unlinked T Text", "changed T", "linked T ?", "changed T", "dispatcher d1", "linked T d1",
        "changed T", "changed L"}},
      {"an input linked by state to an output: a state link, no link of their own",
       nullptr,
       [](Pins& p) {
         // A state link replaces any direct link: T gets no source and Text no sink, yet both end
         // up in the one new link that T reports.
         return p.T.ConnectByState(&p.Text) && p.T.SourcePin() == nullptr && p.Text.SinkCount() == 0 &&
                p.Text.IsConnectedToState(p.T.Dispatcher());
       },
       true,
       "X:- Y:- Z:- W:- L:- B:- T:fmMainLink1",
       {"created fmMainLink1", "dispatcher fmMainLink1", "dispatcher fmMainLink1", "linked Text fmMainLink1",
        "linked T fmMainLink1", "changed Text", "changed T"}},
      {"a state pin linked by state to another",
       [](Pins& p) {
         // d1 is already Boolean with two members, so Z.ConnectByState(&X) joins it rather than
         // starting a link, and only Z's events are heard.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
       },
       [](Pins& p) { return p.Z.ConnectByState(&p.X); },
       true,
       "X:d1 Y:d1 Z:d1 W:- L:- B:- T:-",
       {"dispatcher d1", "linked Z d1", "changed Z"}},
      {"a state pin disconnects from a member: the member leaves",
       [](Pins& p) {
         // Three members, so removing Y through X leaves X and Z still linked in d1.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         p.Z.ConnectToState(p.d1);
       },
       [](Pins& p) {
         // DisconnectFrom gives no answer, so the op returns True. The row is checked through its
         // links and events instead.
         p.X.DisconnectFrom(&p.Y);
         return true;
       },
       true,
       "X:d1 Y:- Z:d1 W:- L:- B:- T:-",
       {"unlinked Y d1", "dispatcher d1", "changed Y"}},
      {"a sink disconnects from the state pin: a link of two dissolves",
       [](Pins& p) { p.X.Connect(&p.B); },
       [](Pins& p) {
         // A link of two made by Connect is named after the form and held only by its pins, so
         // "destroying fmMainLink1" ends the events.
         p.B.DisconnectFrom(&p.X);
         return true;
       },
       true,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"unlinked X fmMainLink1", "unlinked B fmMainLink1", "dispatcher fmMainLink1", "changed B", "changed X",
        "destroying fmMainLink1"}},
      {"a state pin disconnects from a sink fed through a converter",
       [](Pins& p) { p.L.Connect(&p.T); },
       [](Pins& p) {
         // After leaving the link, T also drops the converter's output ("unlinked T ?"), which is
         // why SourcePin is null afterwards.
         p.L.DisconnectFrom(&p.T);
         return p.T.SourcePin() == nullptr;
       },
       true,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"unlinked T fmMainLink1", "unlinked L fmMainLink1", "dispatcher fmMainLink1", "changed L", "changed T",
        "unlinked T ?", "changed T", "destroying fmMainLink1"}},
      {"a sink fed through a converter disconnects: it leaves the link, then drops the converter",
       [](Pins& p) { p.L.Connect(&p.T); },
       [](Pins& p) {
         // Checks both the logical source and the pin that actually delivered, so neither the
         // link's member nor the converter stays attached.
         p.T.Disconnect();
         return p.T.SourcePin() == nullptr && p.T.ConnectionSourcePin() == nullptr;
       },
       true,
       "X:- Y:- Z:- W:- L:- B:- T:-",
       {"unlinked T fmMainLink1", "unlinked L fmMainLink1", "dispatcher fmMainLink1", "changed L", "changed T",
        "unlinked T ?", "changed T", "destroying fmMainLink1"}},
      {"disconnecting from a pin of another link changes nothing",
       [](Pins& p) {
         // X and Y in d1, Z in d2. Disconnecting X from Z crosses links, so the expected events
         // are empty and both links are unchanged.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         p.Z.ConnectToState(p.d2);
       },
       [](Pins& p) {
         // Called only for its effect, with an empty event list as the expected result.
         p.X.DisconnectFrom(&p.Z);
         return true;
       },
       true,
       "X:d1 Y:d1 Z:d2 W:- L:- B:- T:-",
       {}},
  };
  // Each row is independent; its trace text names the failing row in gtest's output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Alive counts live dispatchers. That count includes d1, d2 and empty, which Pins makes inside
    // the block, so it can match again only if every link and converter made there has gone.
    int dispatchers = TOWStateDispatcher::Alive();
    {
      // A fresh set of pins and links for each row. Its destructor runs at the block's end, before
      // the count is compared.
      Pins p;
      // Setup runs before the listener is added, so its events never reach heard.
      if (c.before) c.before(p);
      auto events = MakeRef<TEventText>();
      // Labels must be set before listening starts, or the first events would be dropped as
      // unlabelled.
      p.Label(*events);
      AddPinListener(events);
      bool answer = c.op(p);
      // Removed before the checks and before ~Pins. The teardown's disconnects are never recorded,
      // and the listener no longer receives events once the block ends.
      RemovePinListener(events);
      EXPECT_EQ(answer, c.answer);
      EXPECT_EQ(p.Links(), c.links);
      EXPECT_EQ(events->heard, c.events);
    }
    // Every link and converter made goes with its pins.
    EXPECT_EQ(TOWStateDispatcher::Alive(), dispatchers);
  }
}

// Compatibility between a state pin and another is decided by what can travel each way. A pin's
// own link is judged apart from a link it would join.
TEST(StateLinkOperations, AStatePinLinksWithWhatBothWaysCanCarry) {
  ClearStreamTypeRegistries();
  UnregisterStandardTypes();
  RegisterStandardTypes();
  Pins p;
  // R sends Integer and takes Boolean; X sends and takes Boolean.
  EXPECT_FALSE(p.X.IsCompatible(&p.R, true));
  EXPECT_FALSE(p.R.IsCompatible(&p.X, true));
  EXPECT_TRUE(p.X.IsCompatible(&p.Y, true));
  // With an output, what the output sends decides.
  testing_pins::TTestSourcePin flag(p.panel, {IID_IOWBoolStream});
  // R takes Boolean, so it accepts the flag even though it sends nothing the flag could take. L
  // takes only Float and refuses it.
  EXPECT_TRUE(p.R.CanConnectTo(&flag, true));
  EXPECT_TRUE(p.R.IsCompatible(&flag, true));
  EXPECT_FALSE(p.L.CanConnectTo(&flag, true));
  // X may join R's link (R takes what X sends), though R could not join
  // X's: a pin's own link passes its test all the same.
  ASSERT_TRUE(p.R.ConnectToState(p.empty));
  ASSERT_TRUE(p.X.ConnectToState(p.empty));
  // R is asked about the link it already sits in. It passes although X, also there, cannot take
  // R's Integer.
  EXPECT_TRUE(p.R.CanConnectToState(p.empty));
  // Y alone in d1 cannot take R's Integer, so R may not join d1.
  ASSERT_TRUE(p.Y.ConnectToState(p.d1));
  EXPECT_FALSE(p.R.CanConnectToState(p.d1));
  p.R.Disconnect();
}

// Turns each boolean answer into the words the answer table expects.
std::string YesNo(bool b) { return b ? "yes" : "no"; }
// GetFullName(false) gives names without the form, such as "Panel.Y". A null pin prints "-".
std::string NameOf(TOWBasicPin* p) { return p ? p->GetFullName(false) : "-"; }
std::string NameOf(const Ref<TOWBasicStateDispatcher>& d) { return d ? d->Name() : "-"; }
// The registered text for a type id. The tables expect "NIL ID" for a null id.
std::string TypeOf(const Guid& id) { return DataTypeIDToText(id); }
// The class name of the converter feeding the sink, or "-" when there is none.
std::string ConverterOf(TOWSinkPin& sink) {
  Ref<IOWFormatConverter> c = sink.FormatConverter();
  return c ? std::string(c->Instance()->ClassName()) : "-";
}
// A pin by name; a converter's pins by the converter's class.
std::string PinOf(TOWBasicPin* p) {
  // Ordinary pins go by their name, while a converter's pins go by their side and the converter's
  // class, such as "input of TOWFloatToStringFormatConverter".
  if (!p || !p->IsConverterPin()) return NameOf(p);
  return (p->GetPinType() == TOWPinType::ptSink ? "input of " : "output of ") + std::string(p->Owner()->ClassName());
}
// The pin delivering to a sink.
std::string DelivererOf(TOWSinkPin& sink) { return PinOf(sink.ConnectionSourcePin()); }
// What a pin sends another over a state link, and the converter it would
// reuse or make for that.
std::string Selection(TOWPin& from, TOWBasicPin* to) {
  // The negotiation holds the chosen type and at most one way to convert: a converter the link
  // already has, or a class to create one from.
  TOWNegotiation n = from.SelectStreamType(to, true);
  std::string r = TypeOf(n.ID);
  // Reusing the link's converter prints as "through the link's TOWFloatToStringFormatConverter",
  // which is what N gets towards U.
  if (n.Converter) r += " through the link's " + std::string(n.Converter->Instance()->ClassName());
  // A class to instantiate prints as "through a new ...", which is what I's Integer gets because
  // the link's Float converter cannot take it.
  if (n.ConverterClass) r += " through a new " + std::string(n.ConverterClass()->Instance()->ClassName());
  return r;
}

// What a link editor asks of a pin, by the text of the question.
const std::map<std::string, std::function<std::string(Pins&)>>& Questions() {
  // Built once and looked up by the exact question text in the table. Questions starting with
  // d(...) call through Dispatcher() unchecked, so they are only asked in rows where that pin is
  // in a link.
  static const std::map<std::string, std::function<std::string(Pins&)>> q = {
      {"X.ConnectedDispatcherCount", [](Pins& p) { return std::to_string(p.X.ConnectedDispatcherCount()); }},
      {"X.IsStateConnected", [](Pins& p) { return YesNo(p.X.IsStateConnected()); }},
      {"X.GetIsRealPin", [](Pins& p) { return YesNo(p.X.GetIsRealPin()); }},
      {"X.GetConnectionID(Y)", [](Pins& p) { return TypeOf(p.X.GetConnectionID(&p.Y)); }},
      {"X.GetConnectionName(Y)", [](Pins& p) { return p.X.GetConnectionName(&p.Y); }},
      {"X.GetConnectionID(Z)", [](Pins& p) { return TypeOf(p.X.GetConnectionID(&p.Z)); }},
      {"X.GetPrimaryConnectionID", [](Pins& p) { return TypeOf(p.X.GetPrimaryConnectionID()); }},
      {"X.GetConnectedDispatcher(0)", [](Pins& p) { return NameOf(p.X.GetConnectedDispatcher(0)); }},
      {"X.GetConnectedDispatcher(3)", [](Pins& p) { return NameOf(p.X.GetConnectedDispatcher(3)); }},
      {"X.IsConnectedToState(d1)", [](Pins& p) { return YesNo(p.X.IsConnectedToState(p.d1)); }},
      {"X.IsConnectedToState(d2)", [](Pins& p) { return YesNo(p.X.IsConnectedToState(p.d2)); }},
      {"X.IsConnectedToState(nil)", [](Pins& p) { return YesNo(p.X.IsConnectedToState(nullptr)); }},
      {"X.IsConnectedByStateTo(Y)", [](Pins& p) { return YesNo(p.X.IsConnectedByStateTo(&p.Y)); }},
      {"X.IsConnectedByStateTo(X)", [](Pins& p) { return YesNo(p.X.IsConnectedByStateTo(&p.X)); }},
      {"X.IsConnectedByStateTo(Z)", [](Pins& p) { return YesNo(p.X.IsConnectedByStateTo(&p.Z)); }},
      {"X.IsConnectedTo(Y)", [](Pins& p) { return YesNo(p.X.IsConnectedTo(&p.Y)); }},
      {"X.IsConnectedTo(X)", [](Pins& p) { return YesNo(p.X.IsConnectedTo(&p.X)); }},
      {"X.IsConnectedAfter(X, nil)", [](Pins& p) { return YesNo(p.X.IsConnectedAfter(&p.X, nullptr)); }},
      {"X.IsConnectedAfter(Y, nil)", [](Pins& p) { return YesNo(p.X.IsConnectedAfter(&p.Y, nullptr)); }},
      {"X.IsConnectedAfter(Z, Y)", [](Pins& p) { return YesNo(p.X.IsConnectedAfter(&p.Z, &p.Y)); }},
      {"X.IsConnectedAfter(Z, nil)", [](Pins& p) { return YesNo(p.X.IsConnectedAfter(&p.Z, nullptr)); }},
      {"X.IsConnectedAfter(B, Y)", [](Pins& p) { return YesNo(p.X.IsConnectedAfter(&p.B, &p.Y)); }},
      {"X.GetAfterPin(Z)", [](Pins& p) { return NameOf(p.X.GetAfterPin(&p.Z)); }},
      {"X.PinCount", [](Pins& p) { return std::to_string(p.X.PinCount()); }},
      {"X.GetPin(0)", [](Pins& p) { return NameOf(p.X.GetPin(0)); }},
      {"X.GetPin(2)", [](Pins& p) { return NameOf(p.X.GetPin(2)); }},
      {"d(X).GetConnectionPin(2)", [](Pins& p) { return PinOf(p.X.Dispatcher()->GetConnectionPin(2)); }},
      {"d(X).GetAfterPinAt(1)", [](Pins& p) { return NameOf(p.X.Dispatcher()->GetAfterPinAt(1)); }},
      {"d(X).GetAfterPinAt(2)", [](Pins& p) { return NameOf(p.X.Dispatcher()->GetAfterPinAt(2)); }},
      {"L.PinCount", [](Pins& p) { return std::to_string(p.L.PinCount()); }},
      {"L.GetPin(1)", [](Pins& p) { return PinOf(p.L.GetPin(1)); }},
      {"d(L).GetPin(1)", [](Pins& p) { return PinOf(p.L.Dispatcher()->GetPin(1)); }},
      {"d(L).GetConnectionPin(0)", [](Pins& p) { return PinOf(p.L.Dispatcher()->GetConnectionPin(0)); }},
      {"d(L).GetConnectionPin(1)", [](Pins& p) { return PinOf(p.L.Dispatcher()->GetConnectionPin(1)); }},
      {"d(L).GetAfterPinAt(1)", [](Pins& p) { return PinOf(p.L.Dispatcher()->GetAfterPinAt(1)); }},
      {"X.IsLinkedTo(fmMain.Panel.Y)", [](Pins& p) { return YesNo(p.X.IsLinkedTo("fmMain.Panel.Y")); }},
      {"X.IsLinkedTo(Panel.Y)", [](Pins& p) { return YesNo(p.X.IsLinkedTo("Panel.Y")); }},
      {"X.IsLinkedTo(fmMain.Panel.X)", [](Pins& p) { return YesNo(p.X.IsLinkedTo("fmMain.Panel.X")); }},
      {"X.IsLinkedTo(fmMain.Panel.Z)", [](Pins& p) { return YesNo(p.X.IsLinkedTo("fmMain.Panel.Z")); }},
      {"d(X).GetAfterPinDisplayName(Z)",
       [](Pins& p) { return p.X.Dispatcher() ? p.X.Dispatcher()->GetAfterPinDisplayName(&p.Z) : "-"; }},
      {"B.ConnectedDispatcherCount", [](Pins& p) { return std::to_string(p.B.ConnectedDispatcherCount()); }},
      {"B.IsStateConnected", [](Pins& p) { return YesNo(p.B.IsStateConnected()); }},
      {"B.GetPrimaryConnectionID", [](Pins& p) { return TypeOf(p.B.GetPrimaryConnectionID()); }},
      {"B.GetConnectedDispatcher(1)", [](Pins& p) { return NameOf(p.B.GetConnectedDispatcher(1)); }},
      {"B.IsConnectedAfter(B, Y)", [](Pins& p) { return YesNo(p.B.IsConnectedAfter(&p.B, &p.Y)); }},
      {"B.GetAfterPin(B)", [](Pins& p) { return NameOf(p.B.GetAfterPin(&p.B)); }},
      {"B.DownStreamID", [](Pins& p) { return TypeOf(p.B.DownStreamID()); }},
      {"B.UpStreamLinkName", [](Pins& p) { return p.B.UpStreamLinkName(); }},
      {"B.DownStreamLinkName", [](Pins& p) { return p.B.DownStreamLinkName(); }},
      {"B.GetSourceLinkName", [](Pins& p) { return p.B.GetSourceLinkName(); }},
      {"B.IsLinkedTo()", [](Pins& p) { return YesNo(p.B.IsLinkedTo("")); }},
      {"B.IsLinkedTo(fmMain.Panel.X)", [](Pins& p) { return YesNo(p.B.IsLinkedTo("fmMain.Panel.X")); }},
      {"B.IsConnectedTo(B)", [](Pins& p) { return YesNo(p.B.IsConnectedTo(&p.B)); }},
      {"B.IsConnectedToState(nil)", [](Pins& p) { return YesNo(p.B.IsConnectedToState(nullptr)); }},
      {"T.ConnectedDispatcherCount", [](Pins& p) { return std::to_string(p.T.ConnectedDispatcherCount()); }},
      {"T.SourcePin", [](Pins& p) { return NameOf(p.T.SourcePin()); }},
      {"T.SourcePin.GetIsRealPin", [](Pins& p) { return YesNo(p.T.SourcePin() && p.T.SourcePin()->GetIsRealPin()); }},
      {"T.GetConnectedPin(0)", [](Pins& p) { return NameOf(p.T.GetConnectedPin(0)); }},
      {"T.ConnectedPinCount", [](Pins& p) { return std::to_string(p.T.ConnectedPinCount()); }},
      {"T.IsConnectedByConverterTo(L)", [](Pins& p) { return YesNo(p.T.IsConnectedByConverterTo(&p.L)); }},
      {"T.CanConnectToState(d(T))", [](Pins& p) { return YesNo(p.T.CanConnectToState(p.T.Dispatcher())); }},
      {"T.GetConnectedPin(3)", [](Pins& p) { return NameOf(p.T.GetConnectedPin(3)); }},
      {"T.IsConnectedByConverterTo(F)", [](Pins& p) { return YesNo(p.T.IsConnectedByConverterTo(&p.F)); }},
      {"T.IsConnectedByConverterTo(Text)", [](Pins& p) { return YesNo(p.T.IsConnectedByConverterTo(&p.Text)); }},
      {"T.IsConnectedByConverterTo(SourcePin)",
       [](Pins& p) { return YesNo(p.T.IsConnectedByConverterTo(p.T.SourcePin())); }},
      {"T.DependsOn(L)", [](Pins& p) { return YesNo(p.T.DependsOn(&p.L)); }},
      {"T.DependsOn(Text)", [](Pins& p) { return YesNo(p.T.DependsOn(&p.Text)); }},
      {"T.DependsOn(S)", [](Pins& p) { return YesNo(p.T.DependsOn(&p.S)); }},
      {"T.IsConnectedByConverterTo(S)", [](Pins& p) { return YesNo(p.T.IsConnectedByConverterTo(&p.S)); }},
      {"T.FormatConverter", [](Pins& p) { return ConverterOf(p.T); }},
      {"T.ConnectionSourcePin", [](Pins& p) { return DelivererOf(p.T); }},
      {"T.GetConnectionID", [](Pins& p) { return TypeOf(p.T.GetConnectionID(nullptr)); }},
      {"T.GetPrimaryConnectionID", [](Pins& p) { return TypeOf(p.T.GetPrimaryConnectionID()); }},
      {"T.DownStreamID", [](Pins& p) { return TypeOf(p.T.DownStreamID()); }},
      {"T.UpStreamLinkName", [](Pins& p) { return p.T.UpStreamLinkName(); }},
      {"T.DownStreamLinkName", [](Pins& p) { return p.T.DownStreamLinkName(); }},
      {"T.GetSourceLinkName", [](Pins& p) { return p.T.GetSourceLinkName(); }},
      {"T.IsLinkedTo(Panel.Text)", [](Pins& p) { return YesNo(p.T.IsLinkedTo("Panel.Text")); }},
      {"T.IsLinkedTo(fmMain.Panel.Text)", [](Pins& p) { return YesNo(p.T.IsLinkedTo("fmMain.Panel.Text")); }},
      {"T.IsLinkedTo(fmMain.Panel.L)", [](Pins& p) { return YesNo(p.T.IsLinkedTo("fmMain.Panel.L")); }},
      {"T.IsLinkedTo(Panel.L)", [](Pins& p) { return YesNo(p.T.IsLinkedTo("Panel.L")); }},
      {"T.IsLinkedTo()", [](Pins& p) { return YesNo(p.T.IsLinkedTo("")); }},
      {"U.SourcePin", [](Pins& p) { return NameOf(p.U.SourcePin()); }},
      {"U and T share a converter",
       [](Pins& p) { return YesNo(p.U.FormatConverter() && p.U.FormatConverter() == p.T.FormatConverter()); }},
      {"Q.DownStreamID", [](Pins& p) { return TypeOf(p.Q.DownStreamID()); }},
      {"Q.UpStreamLinkName", [](Pins& p) { return p.Q.UpStreamLinkName(); }},
      {"Q.DownStreamLinkName", [](Pins& p) { return p.Q.DownStreamLinkName(); }},
      {"L.IsConnectedByStateTo(T)", [](Pins& p) { return YesNo(p.L.IsConnectedByStateTo(&p.T)); }},
      {"L.GetConnectionID(T)", [](Pins& p) { return TypeOf(p.L.GetConnectionID(&p.T)); }},
      {"L.GetConnectionName(T)", [](Pins& p) { return p.L.GetConnectionName(&p.T); }},
      {"L.GetPrimaryConnectionID", [](Pins& p) { return TypeOf(p.L.GetPrimaryConnectionID()); }},
      {"N.SelectStreamType(U)", [](Pins& p) { return Selection(p.N, &p.U); }},
      {"I.SelectStreamType(U)", [](Pins& p) { return Selection(p.I, &p.U); }},
      {"P.GetIsRealPin", [](Pins& p) { return YesNo(p.P.GetIsRealPin()); }},
      {"P.GetConnectionID(X)", [](Pins& p) { return TypeOf(p.P.GetConnectionID(&p.X)); }},
      {"P.GetConnectionName(L)", [](Pins& p) { return p.P.GetConnectionName(&p.L); }},
      {"P.IsCompatible(R)", [](Pins& p) { return YesNo(p.P.IsCompatible(&p.R, true)); }},
      {"P.IsCompatible(X)", [](Pins& p) { return YesNo(p.P.IsCompatible(&p.X, true)); }},
      {"P.IsCompatible(L)", [](Pins& p) { return YesNo(p.P.IsCompatible(&p.L, true)); }},
      {"P.IsCompatible(S)", [](Pins& p) { return YesNo(p.P.IsCompatible(&p.S, true)); }},
      {"P.IsCompatible(B)", [](Pins& p) { return YesNo(p.P.IsCompatible(&p.B, true)); }},
      {"L.IsLinkedTo(fmMain.Panel.T)", [](Pins& p) { return YesNo(p.L.IsLinkedTo("fmMain.Panel.T")); }},
      {"L.IsLinkedTo(fmMain.Panel.L)", [](Pins& p) { return YesNo(p.L.IsLinkedTo("fmMain.Panel.L")); }},
      {"Text.IsLinkedTo(Panel.T)", [](Pins& p) { return YesNo(p.Text.IsLinkedTo("Panel.T")); }},
      {"Text.IsLinkedTo(fmMain.Panel.T)", [](Pins& p) { return YesNo(p.Text.IsLinkedTo("fmMain.Panel.T")); }},
      {"Text.IsLinkedTo(fmMain.Panel.S)", [](Pins& p) { return YesNo(p.Text.IsLinkedTo("fmMain.Panel.S")); }},
      {"Text.IsConnectedAfter(U, T)", [](Pins& p) { return YesNo(p.Text.IsConnectedAfter(&p.U, &p.T)); }},
      {"Text.IsConnectedAfter(S, nil)", [](Pins& p) { return YesNo(p.Text.IsConnectedAfter(&p.S, nullptr)); }},
      {"Text.GetConnectedAfterPin(1)", [](Pins& p) { return NameOf(p.Text.GetConnectedAfterPin(1)); }},
      {"Text.GetAfterPinDisplayName(U)", [](Pins& p) { return p.Text.GetAfterPinDisplayName(&p.U); }},
      {"Text.ConnectedDispatcherCount", [](Pins& p) { return std::to_string(p.Text.ConnectedDispatcherCount()); }},
      {"Text.IsStateConnected", [](Pins& p) { return YesNo(p.Text.IsStateConnected()); }},
      {"Text.GetConnectionID(T)", [](Pins& p) { return TypeOf(p.Text.GetConnectionID(&p.T)); }},
      {"Text.GetConnectionID(U)", [](Pins& p) { return TypeOf(p.Text.GetConnectionID(&p.U)); }},
      {"Text.GetConnectionName(B)", [](Pins& p) { return p.Text.GetConnectionName(&p.B); }},
      {"Text.GetPrimaryConnectionID", [](Pins& p) { return TypeOf(p.Text.GetPrimaryConnectionID()); }},
      {"Text.IsCompatible(S)", [](Pins& p) { return YesNo(p.Text.IsCompatible(&p.S, true)); }},
      {"Text.IsCompatible(X)", [](Pins& p) { return YesNo(p.Text.IsCompatible(&p.X, true)); }},
      {"Text.IsCompatible(T)", [](Pins& p) { return YesNo(p.Text.IsCompatible(&p.T, true)); }},
      {"Text.IsCompatible(F)", [](Pins& p) { return YesNo(p.Text.IsCompatible(&p.F, true)); }},
  };
  // The same static map on every call, so repeated lookups within one test share it.
  return q;
}

// Each row builds links and asks named questions of the pins. The answers are compared as text, so
// types, names and counts all go through the helpers above.
TEST(StateLinkOperations, QuestionsOnALinkAnswerTable) {
  ClearStreamTypeRegistries();
  UnregisterStandardTypes();
  RegisterStandardTypes();
  // A question text, which must be a key of Questions, and the exact text expected back.
  struct Answer {
    const char* question;
    std::string answer;
  };
  // make may be null, in which case the row asks its questions of the freshly made, unlinked pins.
  struct Case {
    const char* links;
    std::function<void(Pins&)> make;
    std::vector<Answer> answers;
  } cases[] = {
      {"no link",
       nullptr,
       {{"X.ConnectedDispatcherCount", "0"},
        {"X.GetConnectedDispatcher(0)", "-"},
        {"X.IsConnectedToState(d1)", "no"},
        {"X.IsConnectedToState(nil)", "yes"},
        {"X.IsConnectedByStateTo(Y)", "no"},
        {"X.IsConnectedByStateTo(X)", "no"},
        {"X.IsConnectedTo(X)", "no"},
        {"X.IsLinkedTo(fmMain.Panel.X)", "no"},
        {"X.IsConnectedAfter(Y, nil)", "no"},
        {"X.GetAfterPin(Z)", "-"},
        {"X.PinCount", "0"},
        {"X.GetPin(0)", "-"},
        {"X.IsLinkedTo(fmMain.Panel.Y)", "no"},
        {"B.ConnectedDispatcherCount", "0"},
        {"B.DownStreamID", "NIL ID"},
        {"B.UpStreamLinkName", ""},
        {"B.DownStreamLinkName", ""},
        {"B.GetSourceLinkName", ""},
        {"B.IsLinkedTo()", "yes"},
        {"B.IsLinkedTo(fmMain.Panel.X)", "no"},
        {"B.IsConnectedTo(B)", "no"},
        {"B.IsConnectedToState(nil)", "yes"},
        {"Text.IsLinkedTo(Panel.T)", "no"},
        {"Text.IsConnectedAfter(S, nil)", "no"},
        {"X.IsStateConnected", "no"},
        {"X.GetIsRealPin", "yes"},
        {"X.GetConnectionID(Y)", "NIL ID"},
        {"X.GetPrimaryConnectionID", "NIL ID"},
        {"B.IsStateConnected", "no"},
        {"B.GetPrimaryConnectionID", "NIL ID"},
        {"T.SourcePin", "-"},
        {"T.ConnectedPinCount", "0"},
        // A source asked about a pin it has no link with: what it would send it.
        {"Text.GetConnectionID(U)", "Sting"},
        {"Text.GetConnectionName(B)", ""},
        {"Text.GetPrimaryConnectionID", "NIL ID"},
        // An output can send a state pin or an input pin what it takes.
        {"Text.IsCompatible(S)", "yes"},
        {"Text.IsCompatible(X)", "no"},
        {"Text.IsCompatible(T)", "yes"},
        {"Text.IsCompatible(F)", "no"},
        {"Text.IsStateConnected", "no"},
        // A plain pin of Boolean that takes text too: either side may send.
        {"P.GetIsRealPin", "yes"},
        // What a plain pin would send, with or without a link between them.
        {"P.GetConnectionID(X)", "Boolean"},
        {"P.GetConnectionName(L)", ""},
        {"P.IsCompatible(X)", "yes"},
        // P sends R Boolean; R sends P nothing it takes.
        {"P.IsCompatible(R)", "yes"},
        {"P.IsCompatible(S)", "yes"},
        {"P.IsCompatible(L)", "no"},
        {"P.IsCompatible(B)", "no"}}},
      {"X, Y in d1",
       [](Pins& p) {
         // Two Boolean state pins share d1, and B stays outside it. The row checks both the inside
         // and outside views.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
       },
       {{"X.ConnectedDispatcherCount", "1"},   {"X.GetConnectedDispatcher(0)", "d1"},
        {"X.GetConnectedDispatcher(3)", "d1"}, {"X.IsConnectedToState(d1)", "yes"},
        {"X.IsConnectedToState(d2)", "no"},    {"X.IsConnectedToState(nil)", "no"},
        {"X.IsConnectedByStateTo(Y)", "yes"},  {"X.IsConnectedByStateTo(X)", "yes"},
        {"X.IsConnectedTo(Y)", "yes"},         {"X.IsConnectedTo(X)", "yes"},
        {"X.IsConnectedAfter(X, nil)", "yes"}, {"X.IsConnectedAfter(Y, nil)", "yes"},
        {"X.IsConnectedAfter(Z, nil)", "no"},  {"X.IsLinkedTo(fmMain.Panel.Y)", "yes"},
        {"X.IsLinkedTo(Panel.Y)", "no"},       {"X.IsLinkedTo(fmMain.Panel.X)", "yes"},
        {"X.IsConnectedByStateTo(Z)", "no"},   {"X.IsLinkedTo(fmMain.Panel.Z)", "no"},
        {"B.ConnectedDispatcherCount", "0"},   {"X.IsStateConnected", "yes"},
        {"X.GetConnectionID(Y)", "Boolean"},   {"X.GetConnectionName(Y)", "Boolean"},
        {"X.GetConnectionID(Z)", "NIL ID"},    {"X.GetPrimaryConnectionID", "Boolean"},
        {"B.IsStateConnected", "no"}}},
      {"X, Y, Z after Y in d1",
       [](Pins& p) {
         // X then Y join d1, and Z joins after Y.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         // The third argument names Y as Z's after-pin. X, which was given none, then reports Z
         // after Y but not after nothing.
         p.Z.ConnectToState(p.d1, &p.Y);
       },
       {{"X.ConnectedDispatcherCount", "1"},
        {"X.IsConnectedByStateTo(Z)", "yes"},
        {"X.IsLinkedTo(fmMain.Panel.Z)", "yes"},
        {"X.IsConnectedAfter(Z, Y)", "yes"},
        {"X.IsConnectedAfter(Z, nil)", "no"},
        {"X.IsConnectedAfter(Y, nil)", "yes"},
        {"X.GetAfterPin(Z)", "Panel.Y"},
        {"d(X).GetAfterPinDisplayName(Z)", "fmMain.Panel.Y"},
        // Members in joining order, each with its after-pin.
        {"X.PinCount", "3"},
        {"X.GetPin(2)", "Panel.Z"},
        {"d(X).GetConnectionPin(2)", "Panel.Z"},
        {"d(X).GetAfterPinAt(1)", "-"},
        {"d(X).GetAfterPinAt(2)", "Panel.Y"}}},
      {"X, Y, and B after Y in d1",
       [](Pins& p) {
         // B joins d1 after Y, so a sink's after-pin is asked both through a state pin and through
         // B itself.
         p.X.ConnectToState(p.d1);
         p.Y.ConnectToState(p.d1);
         p.B.ConnectToState(p.d1, &p.Y);
       },
       {{"X.IsConnectedAfter(B, Y)", "yes"},
        {"B.ConnectedDispatcherCount", "1"},
        {"B.GetConnectedDispatcher(1)", "d1"},
        {"B.IsConnectedAfter(B, Y)", "yes"},
        {"B.GetAfterPin(B)", "Panel.Y"},
        {"B.DownStreamID", "Boolean"},
        {"B.GetSourceLinkName", ""},
        {"B.IsLinkedTo()", "yes"},
        {"B.IsLinkedTo(fmMain.Panel.X)", "no"},
        {"B.IsConnectedTo(B)", "yes"},
        {"B.IsConnectedToState(nil)", "no"},
        {"B.IsStateConnected", "yes"},
        // No upstream type of its own: what the link's first member sends it.
        {"B.GetPrimaryConnectionID", "Boolean"}}},
      {"S and T in d2",
       [](Pins& p) {
         // S sends text to T inside d2 with no converter.
         p.S.ConnectToState(p.d2);
         // T joins second. It selects no type of its own, so its downstream type is what S selects
         // for it.
         p.T.ConnectToState(p.d2);
       },
       // T lists no type of its own, so it selects none to name; what
       // arrives is what S selects for it.
       {{"T.ConnectedDispatcherCount", "1"},
        {"T.DownStreamID", "Sting"},
        {"T.UpStreamLinkName", ""},
        {"T.DownStreamLinkName", ""},
        // S reaches T without a converter: T has no source of its own.
        {"T.SourcePin", "-"},
        {"T.ConnectedPinCount", "0"},
        {"T.IsConnectedByConverterTo(S)", "no"},
        {"T.GetSourceLinkName", ""},
        {"T.DependsOn(S)", "no"}}},
      // T is the first member: it names what it selects with the second.
      {"T recorded first, then S",
       [](Pins& p) {
         // T is the first member of the empty link and S the second, so T names what it selects
         // with S.
         p.T.ConnectToState(p.empty);
         p.S.ConnectToState(p.empty);
       },
       {{"T.DownStreamID", "Sting"}, {"T.UpStreamLinkName", ""}, {"T.DownStreamLinkName", ""}}},
      // L takes no text back, and sends T Float for a converter to turn.
      {"T recorded first, then L",
       [](Pins& p) {
         // L sends only Float, and T takes only text. The row expects T to name Float, the type
         // arriving before any conversion.
         p.T.ConnectToState(p.empty);
         p.L.ConnectToState(p.empty);
       },
       {{"T.DownStreamID", "Float"}, {"T.UpStreamLinkName", ""}, {"T.DownStreamLinkName", ""}}},
      // L is first and selects Float for Q; M, second, would select text.
      {"L, M, then Q in d1",
       [](Pins& p) {
         // L joins d1 first, so Q's type is Float even though M, joining later, could send text.
         for (TOWPin* pin : std::initializer_list<TOWPin*>{&p.L, &p.M, &p.Q}) pin->ConnectToState(p.d1);
       },
       {{"Q.DownStreamID", "Float"}, {"Q.UpStreamLinkName", "Float"}, {"Q.DownStreamLinkName", "Float"}}},
      // Q is first: it names what it selects with L, the second member.
      {"Q recorded first, then L and M",
       [](Pins& p) {
         // Q is recorded first, so its type is decided with L, the second member, rather than M.
         for (TOWPin* pin : std::initializer_list<TOWPin*>{&p.Q, &p.L, &p.M}) pin->ConnectToState(p.empty);
       },
       {{"Q.DownStreamID", "Float"}, {"Q.UpStreamLinkName", "Float"}, {"Q.DownStreamLinkName", "Float"}}},
      {"T alone",
       [](Pins& p) { p.T.ConnectToState(p.empty); },
       {{"T.ConnectedDispatcherCount", "1"},
        {"T.DownStreamID", "NIL ID"},
        {"T.UpStreamLinkName", ""},
        {"T.DownStreamLinkName", ""}}},
      // T's source is L; its data comes from the converter's output.
      {"L to T through a converter",
       [](Pins& p) { p.L.Connect(&p.T); },
       {{"L.IsConnectedByStateTo(T)", "yes"},
        {"L.IsLinkedTo(fmMain.Panel.T)", "yes"},
        {"T.ConnectedDispatcherCount", "1"},
        {"T.DownStreamID", "Sting"},
        {"T.UpStreamLinkName", "Sting"},
        {"T.DownStreamLinkName", "Sting"},
        {"T.SourcePin", "Panel.L"},
        {"T.GetConnectedPin(0)", "Panel.L"},
        {"T.GetConnectedPin(3)", "Panel.L"},
        {"T.ConnectedPinCount", "1"},
        {"T.IsConnectedByConverterTo(L)", "yes"},
        // L depends on T now, but a pin's own link passes its test.
        {"T.CanConnectToState(d(T))", "yes"},
        {"T.GetSourceLinkName", "Panel.L"},
        {"T.IsLinkedTo(Panel.L)", "yes"},
        {"T.IsLinkedTo(fmMain.Panel.L)", "no"},
        {"T.DependsOn(L)", "yes"},
        {"T.SourcePin.GetIsRealPin", "yes"},
        {"T.ConnectionSourcePin", "output of TOWFloatToStringFormatConverter"},
        {"T.GetConnectionID", "Sting"},
        {"T.GetPrimaryConnectionID", "Sting"},
        {"L.IsLinkedTo(fmMain.Panel.L)", "yes"},
        // What L sends T is what the converter makes of it.
        {"L.GetConnectionID(T)", "Sting"},
        {"L.GetConnectionName(T)", "Sting"},
        {"L.GetPrimaryConnectionID", "Float"},
        // T is the member; deliveries for it go to the converter's input.
        {"L.PinCount", "2"},
        {"L.GetPin(1)", "Panel.T"},
        {"d(L).GetPin(1)", "Panel.T"},
        {"d(L).GetConnectionPin(0)", "Panel.L"},
        {"d(L).GetConnectionPin(1)", "input of TOWFloatToStringFormatConverter"},
        {"d(L).GetAfterPinAt(1)", "-"}}},
      // Offered first to L, which places a converter; M would send text.
      {"L and M in d1, then T offered to them",
       [](Pins& p) {
         // L joins first, so T is offered to L. L places the converter and becomes T's source.
         for (TOWPin* pin : std::initializer_list<TOWPin*>{&p.L, &p.M, &p.T}) pin->ConnectToState(p.d1);
       },
       {{"T.FormatConverter", "TOWFloatToStringFormatConverter"}, {"T.SourcePin", "Panel.L"}}},
      // L placed the converter, though M, the first member, sends into it too.
      {"M and L in d1, then L to T through a converter",
       [](Pins& p) {
         // M joins d1 before L, yet L's own Connect is what places the converter, so L is T's
         // source.
         p.M.ConnectToState(p.d1);
         p.L.ConnectToState(p.d1);
         // Made after both members are in d1, so T enters d1 through a converter that L placed.
         p.L.Connect(&p.T);
       },
       {{"T.FormatConverter", "TOWFloatToStringFormatConverter"},
        {"T.SourcePin", "Panel.L"},
        {"T.GetConnectedPin(0)", "Panel.L"},
        {"T.IsConnectedByConverterTo(L)", "yes"},
        {"T.GetSourceLinkName", "Panel.L"},
        {"T.IsLinkedTo(Panel.L)", "yes"},
        {"T.DependsOn(L)", "yes"}}},
      // L reuses the converter it placed for T to reach U as well.
      {"M and L in d1, then L to T and to U through one converter",
       [](Pins& p) {
         // The same link as above, with L feeding T and then U.
         p.M.ConnectToState(p.d1);
         p.L.ConnectToState(p.d1);
         p.L.Connect(&p.T);
         // The second Connect reuses the converter placed for T, which the row checks as one
         // shared converter.
         p.L.Connect(&p.U);
       },
       {{"U and T share a converter", "yes"}, {"T.SourcePin", "Panel.L"}, {"U.SourcePin", "Panel.L"}}},
      // Once L has left, the member sending through the converter is T's source.
      {"M and L in d1, L to T through a converter, then L leaves",
       [](Pins& p) {
         // L places the converter for T and then leaves the link.
         p.M.ConnectToState(p.d1);
         p.L.ConnectToState(p.d1);
         p.L.Connect(&p.T);
         // After L leaves, the converter stays, and M, which also sends into it, is reported as
         // T's source.
         p.L.Disconnect();
       },
       {{"T.FormatConverter", "TOWFloatToStringFormatConverter"},
        {"T.SourcePin", "Panel.M"},
        {"T.GetSourceLinkName", "Panel.M"}}},
      // The converter stays for T, and M sends through it now.
      {"L, M and T in d1, then L leaves",
       [](Pins& p) {
         // T joins by ConnectToState after L and M, and L then leaves. The converter stays, with M
         // as T's source.
         for (TOWPin* pin : std::initializer_list<TOWPin*>{&p.L, &p.M, &p.T}) pin->ConnectToState(p.d1);
         p.L.Disconnect();
       },
       {{"T.FormatConverter", "TOWFloatToStringFormatConverter"},
        {"T.SourcePin", "Panel.M"},
        {"T.GetSourceLinkName", "Panel.M"}}},
      // As stored links are read: the sink and its converter come first.
      {"T joins an empty link through a converter",
       [](Pins& p) { p.T.ConnectToStateThrough(p.empty, IID_IOWFloatStream, IID_IOWStringStream); },
       {{"T.ConnectionSourcePin", "output of TOWFloatToStringFormatConverter"},
        {"T.SourcePin", "-"},
        {"T.ConnectedPinCount", "0"},
        {"T.GetSourceLinkName", ""}}},
      {"T joins an empty link through a converter, then L joins",
       [](Pins& p) {
         // The sink enters the empty link together with a Float-to-text converter, before any
         // member sends. It has a deliverer but no source yet.
         p.T.ConnectToStateThrough(p.empty, IID_IOWFloatStream, IID_IOWStringStream);
         // L's Float matches the converter waiting in the link, so L becomes T's source through
         // it.
         p.L.ConnectToState(p.empty);
       },
       {{"T.SourcePin", "Panel.L"}, {"T.GetSourceLinkName", "Panel.L"}, {"T.IsConnectedByConverterTo(L)", "yes"}}},
      // T's upstream type is what it agreed with the converter's output;
      // downstream it names what the source sends.
      {"F to T through a converter",
       [](Pins& p) { p.T.Connect(&p.F); },
       {{"T.SourcePin", "Panel.F"},
        {"T.IsConnectedByConverterTo(F)", "yes"},
        {"T.ConnectionSourcePin", "output of TOWFloatToStringFormatConverter"},
        {"T.DownStreamID", "Float"},
        {"T.UpStreamLinkName", "Sting"},
        {"T.DownStreamLinkName", "Float"}}},
      // A converter of the link serves only a pin whose data it takes: N's
      // Float goes through the one N's link placed, I's Integer needs its own.
      {"N to T through a converter, then I joins",
       [](Pins& p) {
         p.N.Connect(&p.T);
         p.I.ConnectToState(p.N.Dispatcher());
       },
       {{"T.FormatConverter", "TOWFloatToStringFormatConverter"},
        {"N.SelectStreamType(U)", "Sting through the link's TOWFloatToStringFormatConverter"},
        {"I.SelectStreamType(U)", "32 bit Integer through a new TOWIntToStringFormatConverter"}}},
      // I's Integer does not go into the Float converter that feeds T.
      {"N to T through a converter, I joins, N leaves",
       [](Pins& p) {
         p.N.Connect(&p.T);
         p.I.ConnectToState(p.N.Dispatcher());
         // The Float converter stays for T, but I's Integer cannot go into it. T therefore keeps
         // its link and converter with no source.
         p.N.Disconnect();
       },
       {{"T.ConnectedDispatcherCount", "1"},
        {"T.FormatConverter", "TOWFloatToStringFormatConverter"},
        {"T.SourcePin", "-"}}},
      {"T linked by name to a source still to come",
       [](Pins& p) { p.T.TryLinkTo(p.form.get(), "fmMain.Panel.Later", "fmMain.Panel.Later", false); },
       {{"T.SourcePin.GetIsRealPin", "no"},
        {"T.ConnectedPinCount", "1"},
        {"T.IsConnectedByConverterTo(SourcePin)", "no"}}},
      {"Text to T, and to U after T",
       [](Pins& p) {
         // T is fed directly by Text.
         p.T.Connect(&p.Text);
         // U is added after T among Text's sinks, so Text reports U after T and T as its first
         // after-pin.
         p.U.ConnectAfter(&p.Text, &p.T);
       },
       {{"T.ConnectedDispatcherCount", "0"},
        {"T.ConnectedPinCount", "1"},
        {"T.GetConnectedPin(0)", "Panel.Text"},
        {"T.DependsOn(Text)", "yes"},
        {"T.DownStreamID", "Sting"},
        {"T.UpStreamLinkName", "Sting"},
        {"T.DownStreamLinkName", "Sting"},
        {"T.GetSourceLinkName", "Panel.Text"},
        {"T.IsLinkedTo(Panel.Text)", "yes"},
        {"T.IsLinkedTo()", "no"},
        {"T.IsLinkedTo(fmMain.Panel.Text)", "no"},
        {"Text.IsLinkedTo(Panel.T)", "yes"},
        {"Text.IsLinkedTo(fmMain.Panel.T)", "yes"},
        {"Text.IsConnectedAfter(U, T)", "yes"},
        {"Text.GetConnectedAfterPin(1)", "Panel.T"},
        {"Text.GetAfterPinDisplayName(U)", "Panel.T"},
        {"Text.ConnectedDispatcherCount", "0"},
        {"T.SourcePin", "Panel.Text"},
        {"T.IsConnectedByConverterTo(Text)", "no"},
        {"Text.GetConnectionID(T)", "Sting"},
        {"Text.GetPrimaryConnectionID", "Sting"}}},
      // No agreed type from the source: T's is what the source would select for it.
      {"Unsettled to T",
       [](Pins& p) { p.T.Connect(&p.Unsettled); },
       {{"T.DownStreamID", "Sting"}, {"T.DownStreamLinkName", ""}, {"T.UpStreamLinkName", "Sting"}}},
      {"Text and S in d2",
       [](Pins& p) {
         // Text and S share d2 and Text joins first. With no link of its own, Text's primary type
         // is what it sends as the first member.
         p.Text.ConnectToState(p.d2);
         p.S.ConnectToState(p.d2);
       },
       {{"Text.ConnectedDispatcherCount", "1"},
        {"Text.IsConnectedAfter(S, nil)", "yes"},
        {"Text.IsLinkedTo(fmMain.Panel.S)", "no"},
        {"Text.IsStateConnected", "yes"},
        // No link of its own: what the link's first member, itself, sends it.
        {"Text.GetPrimaryConnectionID", "Sting"}}},
  };
  // Runs each row's questions in table order on a fresh set of pins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links);
    Pins p;
    if (c.make) c.make(p);
    for (const Answer& a : c.answers) {
      // An unknown question text makes the ASSERT stop the row, which is reported with the
      // question.
      auto q = Questions().find(a.question);
      ASSERT_NE(q, Questions().end()) << a.question;
      // Each answer is streamed with its question, so a failure names the question and not just
      // the row.
      EXPECT_EQ(q->second(p), a.answer) << a.question;
    }
  }
}

// Sets an after-pin by name and reads the name back, for a state link and for a source's sinks.
TEST(StateLinkOperations, AfterPinsByNameTable) {
  ClearStreamTypeRegistries();
  UnregisterStandardTypes();
  RegisterStandardTypes();
  // X, Y and Z join d1 in that order, with no after-pins.
  auto three = [](Pins& p) {
    // The braced pointers deduce an initializer_list of TOWBoolStatePin*, and each element
    // converts to call ConnectToState.
    for (TOWPin* pin : {&p.X, &p.Y, &p.Z}) pin->ConnectToState(p.d1);
  };
  // Text feeds T and then U, giving the source two sinks to order.
  auto twoSinks = [](Pins& p) {
    p.T.Connect(&p.Text);
    p.U.Connect(&p.Text);
  };
  struct Case {
    const char* what;
    std::function<void(Pins&)> make;
    std::function<std::string(Pins&)> op;  // answers the after-pin's name afterwards
    std::string after;
  } cases[] = {
      {"a member by its name without root", three,
       [](Pins& p) {
         // The name leaves out the form, yet it still finds Y. The display name read back includes
         // the form's name.
         p.d1->SetAfterPinByName(&p.Z, "Panel.Y");
         return p.d1->GetAfterPinDisplayName(&p.Z);
       },
       "fmMain.Panel.Y"},
      {"a member by its name with root", three,
       [](Pins& p) {
         p.d1->SetAfterPinByName(&p.Z, "fmMain.Panel.X");
         return p.d1->GetAfterPinDisplayName(&p.Z);
       },
       "fmMain.Panel.X"},
      {"a name no member has changes nothing", three,
       [](Pins& p) {
         // The first call sets X. Because W is no member, the second call leaves X in place.
         p.d1->SetAfterPinByName(&p.Z, "Panel.X");
         p.d1->SetAfterPinByName(&p.Z, "Panel.W");
         return p.d1->GetAfterPinDisplayName(&p.Z);
       },
       "fmMain.Panel.X"},
      {"a pin that is no member gets none", three,
       [](Pins& p) {
         // W is not in d1, so naming an after-pin for it sets nothing and its display name is
         // empty.
         p.d1->SetAfterPinByName(&p.W, "Panel.X");
         return p.d1->GetAfterPinDisplayName(&p.W);
       },
       ""},
      {"the name read back sets the same pin", three,
       [](Pins& p) {
         // Feeding the displayed name, which carries the form's name, back in finds the same pin
         // X.
         p.d1->SetAfterPinByName(&p.Z, "Panel.X");
         p.d1->SetAfterPinByName(&p.Z, p.d1->GetAfterPinDisplayName(&p.Z));
         return NameOf(p.d1->GetAfterPinOf(&p.Z));
       },
       "Panel.X"},
      {"a source's link by the other sink's name", twoSinks,
       [](Pins& p) {
         // Among a source's sinks, the name finds T without the form's name, and U is then
         // connected after T.
         p.Text.SetAfterPinByName(&p.U, "Panel.T");
         return p.Text.GetAfterPinDisplayName(&p.U) + (p.Text.IsConnectedAfter(&p.U, &p.T) ? " (after T)" : "");
       },
       "Panel.T (after T)"},
      {"a source's link by the name of a pin it does not feed", twoSinks,
       [](Pins& p) {
         // X is not one of Text's sinks, so the name is ignored and U keeps no after-pin.
         p.Text.SetAfterPinByName(&p.U, "Panel.X");
         return p.Text.GetAfterPinDisplayName(&p.U);
       },
       ""},
  };
  // make is never null here, so it is called without the checks the other tables use.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pins p;
    c.make(p);
    EXPECT_EQ(c.op(p), c.after);
  }
}

TEST(StateLinkOperations, ValuesTravelOverLinksMadeFromEitherSide) {
  ClearStreamTypeRegistries();
  UnregisterStandardTypes();
  RegisterStandardTypes();
  // The same links are made once from the sending side and once from the receiving side. Each way
  // must carry values the same.
  for (bool fromSink : {false, true}) {
    SCOPED_TRACE(fromSink);
    // Fresh pins each time round, so the second pass starts with no links left from the first.
    Pins p;
    // Boolean: directly.
    ASSERT_TRUE(fromSink ? p.B.Connect(&p.X) : p.X.Connect(&p.B));
    p.X.SetValue(true);
    EXPECT_TRUE(p.B.Value());
    // Float to text: through the standard converter.
    ASSERT_TRUE(fromSink ? p.T.Connect(&p.L) : p.L.Connect(&p.T));
    ASSERT_NE(p.T.FormatConverter(), nullptr);
    EXPECT_EQ(p.T.FormatConverter()->Instance()->ClassName(), "TOWFloatToStringFormatConverter");
    // A single Float value of 0.5 sent by L arrives at T as the text "0.5" once it has gone
    // through the converter.
    p.L.Notify(MakeRef<TOWSuppliedSingleOperation>(0.5f).get());
    EXPECT_EQ(p.T.Value(), "0.5");
  }
}

}  // namespace
}  // namespace tavrel
