// Pin lists: entries and their reports, placeholders held in a list, names
// of list pins, and the lists' links in form data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/OWPinList.h"
#include "framework/OWPinNames.h"
#include "framework/OWPinStreaming.h"
#include "framework/OWStateDispatcher.h"
#include "framework/OWStdPins.h"
#include "framework/tests/pin_links_fixtures.h"
#include "platform/exceptions.h"
#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {
namespace {

using namespace pin_links;

// A component whose pins sit in lists: three inputs, two outputs and two
// state pins, each list owning its pins.
class TListMixer : public TLPComponent {
  TAVREL_CLASS_INFO
 public:
  // Each of the three lists is built with true, so it owns the pins put in it. The lists exist
  // before the loops below fill them.
  explicit TListMixer(TComponent* owner, int inputs = 3)
      : TLPComponent(owner),
        FInputs(std::make_unique<TOWPinList>(this, true)),
        FOutputs(std::make_unique<TOWPinList>(this, true)),
        FStates(std::make_unique<TOWPinList>(this, true)) {
    // The inputs count defaults to three. TLateMixer and TBareMixer pass zero, so their input
    // lists start empty.
    for (int i = 0; i < inputs; ++i) AddInput();
    for (int i = 0; i < 2; ++i) FOutputs->Add(std::make_unique<TTestSourcePin>(this, std::vector<Guid>{TypeA}));
    for (int i = 0; i < 2; ++i) FStates->Add(std::make_unique<TOWBoolStatePin>(this, nullptr, TOWBoolChangeEvent{}));
  }
  // Resets the lists, and with them the pins they own, inside the destructor body: states, then
  // outputs, then inputs. This happens before the TLPComponent base is destroyed.
  ~TListMixer() override {
    FStates.reset();
    FOutputs.reset();
    FInputs.reset();
  }
  TOWPinList* Inputs() const { return FInputs.get(); }
  TOWPinList* Outputs() const { return FOutputs.get(); }
  TOWPinList* States() const { return FStates.get(); }
  // These accessors cast without checking. They are right only while every entry of that list has
  // the type the constructor and AddInput give it.
  TTestSinkPin* Input(int i) const { return static_cast<TTestSinkPin*>(FInputs->GetPin(i)); }
  TTestSourcePin* Output(int i) const { return static_cast<TTestSourcePin*>(FOutputs->GetPin(i)); }
  TOWStatePin* State(int i) const { return static_cast<TOWStatePin*>(FStates->GetPin(i)); }
  // The returned pointer stays owned by the list. When the list holds a placeholder, the new pin
  // takes the first placeholder's entry, as the placeholder tests show.
  TTestSinkPin* AddInput() {
    return FInputs->Add(std::make_unique<TTestSinkPin>(this, "in", nullptr, std::vector<Guid>{TypeA}));
  }

 private:
  std::unique_ptr<TOWPinList> FInputs, FOutputs, FStates;
};

// Its inputs appear only once loading is done, so the links read for them
// wait in placeholders.
class TLateMixer : public TListMixer {
  TAVREL_CLASS_INFO
 public:
  // Starts with no inputs. The two inputs appear only when SetUp runs with false, so entries read
  // before then wait in placeholders.
  explicit TLateMixer(TComponent* owner) : TListMixer(owner, 0) {}
  void SetUp(bool AJustCreated) override {
    if (!AJustCreated)
      for (int i = 0; i < 2; ++i) AddInput();
  }
};

// A mixer whose lists stay empty.
class TBareMixer : public TListMixer {
  TAVREL_CLASS_INFO
 public:
  // Passes zero inputs and has no SetUp, so every entry read for its inputs lands beyond the
  // list's end.
  explicit TBareMixer(TComponent* owner) : TListMixer(owner, 0) {}
};

// Publishes the three lists as properties named Inputs, Outputs and States. Form text addresses
// them by these names (Inputs.Pins, Inputs.Form), and each list reports that name from GetName.
const ClassInfo& TListMixer::Class() {
  static const ClassInfo ci = ClassBuilder<TListMixer>("TListMixer", TLPComponent::Class())
                                  .prop("Inputs", &TListMixer::Inputs)
                                  .prop("Outputs", &TListMixer::Outputs)
                                  .prop("States", &TListMixer::States)
                                  .build();
  return ci;
}
// Built on TListMixer's class, so the list properties carry over.
const ClassInfo& TBareMixer::Class() {
  static const ClassInfo ci = ClassBuilder<TBareMixer>("TBareMixer", TListMixer::Class()).build();
  return ci;
}
// Also built on TListMixer's class, so form text can set Inputs.Pins on a TLateMixer.
const ClassInfo& TLateMixer::Class() {
  static const ClassInfo ci = ClassBuilder<TLateMixer>("TLateMixer", TListMixer::Class()).build();
  return ci;
}

class PinListTest : public testing::Test {
 protected:
  // Runs before every test, so each class is registered only if it is not yet known by name.
  void SetUp() override {
    RegisterLinkClasses();
    for (const ClassInfo* ci : {&TListMixer::Class(), &TLateMixer::Class(), &TBareMixer::Class()})
      if (!GetClass(ci->name)) RegisterClass(*ci);
  }
  // Drops any placeholder a test left behind. The expectation then checks the registry is empty,
  // so no test sees another's placeholders.
  void TearDown() override {
    ClearUnloadedPins();
    EXPECT_TRUE(UnloadedPins().empty());
  }
};

// Takes the list's pins by index into a vector, so a whole list can be compared with an expected
// vector in one step.
std::vector<TOWBasicPin*> Entries(TOWPinList& list) {
  std::vector<TOWBasicPin*> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list.GetPin(i));
  return r;
}

// True when p is among the placeholders currently in the unloaded-pin registry.
bool IsUnloaded(TOWBasicPin* p) {
  auto all = UnloadedPins();
  return std::find(all.begin(), all.end(), p) != all.end();
}

// Writes the pin-event reports it hears into a shared log, naming pins by label.
class Recorder : public IOWPinListener {
 public:
  // Keeps references to the log and the label map, so both must outlive the recorder. An empty tag
  // writes reports without a prefix.
  Recorder(std::string tag, std::vector<std::string>& log, std::map<TOWBasicPin*, std::string>& labels)
      : tag_(std::move(tag)), log_(log), labels_(labels) {}
  void PinChanged(TOWBasicPin* p) override { Put("Changed " + Label(p)); }
  void PinListCreated(TOWPinList*) override { Put("ListCreated"); }
  void PinListDestroying(TOWPinList*) override { Put("ListDestroying"); }
  void PinListChanged(TOWPinList*) override { Put("ListChanged"); }
  void PinListPinAdded(TOWPinList*, TOWBasicPin* p, int i) override { Put("Added " + At(p, i)); }
  void PinListPinRemoved(TOWPinList*, TOWBasicPin* p, int i) override { Put("Removed " + At(p, i)); }
  void PinListPinsSwapped(TOWPinList*, TOWBasicPin* p1, int i1, TOWBasicPin* p2, int i2) override {
    Put("Swapped " + At(p1, i1) + " " + At(p2, i2));
  }

 private:
  // Uses count before operator[], so asking for a pin that was never labelled returns "?" without
  // adding it to the map.
  std::string Label(TOWBasicPin* p) { return labels_.count(p) ? labels_[p] : "?"; }
  std::string At(TOWBasicPin* p, int i) { return Label(p) + "@" + std::to_string(i); }
  // A non-empty tag is joined to the report with a colon, as in "1:ListCreated".
  void Put(const std::string& s) { log_.push_back(tag_.empty() ? s : tag_ + ":" + s); }
  std::string tag_;
  std::vector<std::string>& log_;
  std::map<TOWBasicPin*, std::string>& labels_;
};

// Registers listeners for the scope of a test.
struct Listening {
  // Adds each listener in the constructor and removes each one in the destructor. Reports are
  // heard only while this object lives.
  std::vector<Ref<IOWPinListener>> listeners;
  explicit Listening(std::vector<Ref<IOWPinListener>> l) : listeners(std::move(l)) {
    for (auto& x : listeners) AddPinListener(x);
  }
  ~Listening() {
    for (auto& x : listeners) RemovePinListener(x);
  }
};

using Reports = std::vector<std::string>;

// Walks one owning list through every kind of edit. Each step checks the reports heard, the
// entries after the step, and whether the editor's mark was cleared.
TEST_F(PinListTest, EachChangeOfAnOwningListIsReportedInOrder) {
  auto owner = TComponent::CreateUnowned<TLinkForm>();
  std::map<TOWBasicPin*, std::string> labels;
  Reports log;
  // The listener is added before the list is made, so the list's creation is heard.
  Listening on({MakeRef<Recorder>("", log, labels)});
  auto list = std::make_unique<TOWPinList>(owner.get(), true);
  EXPECT_EQ(log, Reports{"ListCreated"});

  // Each pin belongs to the form, not to the list, and gets a label so the Recorder can name it in
  // reports.
  auto make = [&](const char* label) {
    auto p = std::make_unique<TTestSinkPin>(owner.get(), label, nullptr, std::vector<Guid>{TypeA});
    labels[p.get()] = label;
    return p;
  };
  auto a = make("a"), b = make("b"), c = make("c"), d = make("d");
  // Raw pointers are kept because the unique_ptrs are moved or released into the list by the
  // steps.
  TTestSinkPin *pa = a.get(), *pb = b.get(), *pc = c.get(), *pd = d.get();
  // Every change of the names clears LastIndicatedCount (an editor's mark
  // of the names it showed); a step that changes none leaves it.
  struct Step {
    const char* what;
    std::function<void()> run;
    Reports heard;
    std::vector<TOWBasicPin*> after;
    bool namesChanged = true;
  } steps[] = {
      {"Add", [&] { list->Add(std::move(a)); }, {"Changed a", "ListChanged", "Added a@0", "Changed a"}, {pa}},
      {"AddNamed", [&] { list->Add(std::move(b), "Left"); }, {"Changed b", "ListChanged", "Added b@1"}, {pa, pb}},
      {"Insert",
       [&] { list->Insert(0, c.release()); },
       {"Changed c", "ListChanged", "Added c@0", "Changed c"},
       {pc, pa, pb}},
      {"Swap", [&] { list->Swap(0, 2); }, {"Swapped c@0 b@2", "ListChanged"}, {pb, pa, pc}},
      {"rename", [&] { list->SetPinNameAt(1, "Mid"); }, {"Changed a"}, {pb, pa, pc}},
      {"same name", [&] { list->SetPinNameAt(1, "Mid"); }, {}, {pb, pa, pc}, false},
      {"rename by pin", [&] { list->SetPinName(pc, "Right"); }, {"Changed c"}, {pb, pa, pc}},
      {"same name by pin", [&] { list->SetPinName(pc, "Right"); }, {}, {pb, pa, pc}, false},
      {"rename a pin not listed", [&] { list->SetPinName(pd, "Right"); }, {}, {pb, pa, pc}, false},
      {"Delete", [&] { list->Delete(0); }, {"Removed b@0", "ListChanged"}, {pa, pc}},
      {"default name by pin", [&] { list->SetPinName(pc, "Pin [1]"); }, {"Changed c"}, {pa, pc}},
      {"Remove", [&] { list->Remove(pc); }, {"Removed c@1", "ListChanged"}, {pa}},
      {"Insert beyond the end",
       [&] { list->Insert(7, d.release()); },
       {"Changed d", "ListChanged", "Added d@1", "Changed d"},
       {pa, pd}},
  };
  // Before each step the log is emptied and the mark is set to the current count. After the step,
  // a mark of -1 means the step changed the names, and an untouched mark means it did not. For
  // example, renaming entry 1 to its own name "Mid" leaves the mark at 3 and produces no report,
  // while Insert(7, d) on [a] appends d at index 1 and clears the mark.
  for (auto& s : steps) {
    log.clear();
    list->SetLastIndicatedCount(list->Count());
    s.run();
    EXPECT_EQ(log, s.heard) << s.what;
    EXPECT_EQ(Entries(*list), s.after) << s.what;
    EXPECT_EQ(list->LastIndicatedCount(), s.namesChanged ? -1 : list->Count()) << s.what;
  }
  // Entry 0 is a, renamed "Mid" at index 1 and moved to 0 when Delete(0) removed b. The name went
  // with the entry.
  EXPECT_EQ(list->GetPinName(0), "Mid");
  EXPECT_EQ(pa->OwnerPinList(), list.get());
  log.clear();
  list.reset();  // the list goes with the pins it owns
  // Destroying the list reports ListDestroying then ListChanged. No Removed report is given for
  // the pins it still owned.
  EXPECT_EQ(log, (Reports{"ListDestroying", "ListChanged"}));
  auto all = RegisteredPins();
  // None of the four pins is registered any longer, including b and c, which left the owning list
  // through Delete and Remove.
  for (TOWBasicPin* p : {pa, pb, pc, pd}) EXPECT_EQ(std::find(all.begin(), all.end(), p), all.end());
}

// A list built with false holds pins without owning them. Deleting, removing or clearing leaves
// each pin alive.
TEST_F(PinListTest, ANonOwningListLeavesItsPinsAliveAndForgetsThem) {
  auto owner = TComponent::CreateUnowned<TLinkForm>();
  auto other = TComponent::CreateUnowned<TLinkForm>();
  std::map<TOWBasicPin*, std::string> labels;
  Reports log;
  Listening on({MakeRef<Recorder>("", log, labels)});
  TOWPinList list(owner.get(), false);
  TTestSinkPin mine(owner.get(), "m", nullptr, {TypeA});
  TTestSinkPin foreign(other.get(), "f", nullptr, {TypeA});
  labels = {{&mine, "m"}, {&foreign, "f"}};
  list.Add(&mine);
  list.Add(&foreign);
  // Only a pin whose component is the list's owner gets the list as its owner list.
  EXPECT_EQ(mine.OwnerPinList(), &list);
  EXPECT_EQ(foreign.OwnerPinList(), nullptr);  // owned by another component

  log.clear();
  list.Delete(0);
  // Deleting m reports Removed, then a change of m as its owner list is cleared, then ListChanged.
  // Deleting f gives no change report, because f never had the list as its owner.
  EXPECT_EQ(log, (Reports{"Removed m@0", "Changed m", "ListChanged"}));
  EXPECT_EQ(mine.OwnerPinList(), nullptr);
  log.clear();
  list.Delete(0);
  EXPECT_EQ(log, (Reports{"Removed f@0", "ListChanged"}));

  // A pin destroyed elsewhere leaves every list that holds it.
  {
    TTestSinkPin brief(owner.get(), "b", nullptr, {TypeA});
    list.Add(&mine);
    list.Add(&brief);
    list.Add(&brief);
  }
  // The destroyed pin was held twice, and both of its entries are gone. Only mine remains, at
  // index 0.
  EXPECT_EQ(Entries(list), std::vector<TOWBasicPin*>{&mine});
  // Removing a pin removes every line that holds it; putting one in a
  // line is a change of that pin.
  list.Add(&foreign);
  list.Add(&foreign);
  // Removing foreign takes out both of its duplicate entries in one call.
  list.Remove(&foreign);
  EXPECT_EQ(Entries(list), std::vector<TOWBasicPin*>{&mine});
  log.clear();
  list.SetPin(0, &foreign);
  // SetPin gives only pin reports, for the pin leaving and the pin coming, and no list report.
  EXPECT_EQ(log, (Reports{"Changed m", "Changed f"}));  // m leaves the list, f comes
  list.SetPin(0, &mine);
  list.SetLastIndicatedCount(1);
  // Clear also resets the mark to -1 and clears the owner list of the pins that had it.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.LastIndicatedCount(), -1);
  EXPECT_EQ(mine.OwnerPinList(), nullptr);
  // Handing it a pin to own is refused.
  EXPECT_THROW(list.Add(std::make_unique<TTestSinkPin>(owner.get(), "o", nullptr, std::vector<Guid>{TypeA})),
               EOWException);
  // The refused Add leaves the list as it was.
  EXPECT_EQ(list.Count(), 0);
}

// Listener 1 is registered before listener 2: a forward report reaches 1
// first, a backward one 2 first.
TEST_F(PinListTest, ListenersHearEachListReportForwardOrBackward) {
  auto owner = TComponent::CreateUnowned<TLinkForm>();
  std::map<TOWBasicPin*, std::string> labels;
  Reports log;
  // Both recorders write into one log, so the log's order shows which listener heard each report
  // first.
  Listening on({MakeRef<Recorder>("1", log, labels), MakeRef<Recorder>("2", log, labels)});
  // These pins have no component. Adding them gives no pin-change reports, only list reports.
  TTestSinkPin p(nullptr, "p", nullptr, {TypeA}), q(nullptr, "q", nullptr, {TypeA});
  labels[&p] = "p";
  labels[&q] = "q";
  // The list is held by pointer so that its creation and its destruction can be steps of the
  // table.
  std::unique_ptr<TOWPinList> list;
  const struct {
    const char* what;
    std::function<void()> run;
    Reports heard;
  } steps[] = {
      {"made", [&] { list = std::make_unique<TOWPinList>(owner.get(), false); }, {"1:ListCreated", "2:ListCreated"}},
      {"a pin added",
       [&] { list->AddNamed(&p, "x"); },
       {"1:ListChanged", "2:ListChanged", "2:Added p@0", "1:Added p@0"}},
      {"another added",
       [&] { list->AddNamed(&q, "y"); },
       {"1:ListChanged", "2:ListChanged", "2:Added q@1", "1:Added q@1"}},
      {"swapped",
       [&] { list->Swap(0, 1); },
       {"2:Swapped p@0 q@1", "1:Swapped p@0 q@1", "1:ListChanged", "2:ListChanged"}},
      {"deleted", [&] { list->Delete(0); }, {"2:Removed q@0", "1:Removed q@0", "1:ListChanged", "2:ListChanged"}},
      {"destroyed", [&] { list.reset(); }, {"2:ListDestroying", "1:ListDestroying", "1:ListChanged", "2:ListChanged"}},
  };
  // In each step, ListCreated and ListChanged reach listener 1 first. Added, Swapped, Removed and
  // ListDestroying reach listener 2 first. ListChanged comes before Added, but after Swapped,
  // Removed and ListDestroying.
  for (const auto& s : steps) {
    log.clear();
    s.run();
    EXPECT_EQ(log, s.heard) << s.what;
  }
}

// Works with an input list only through its TOWBasicPinList base, both by reflection and by direct
// calls.
TEST_F(PinListTest, AListAnswersAsTheBasicListItDerivesFrom) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* mix = TComponent::Create<TListMixer>(form.get());
  mix->SetName("Mix");
  TOWBasicPinList& basic = *mix->Inputs();
  EXPECT_TRUE(basic.ClassType().isNamedOrDerived("TOWBasicPinList"));
  // Count is published by the basic list, for every list.
  ASSERT_NE(FindProp(TOWBasicPinList::Class(), "Count"), nullptr);
  const PropInfo* count = FindProp(basic, "Count");
  ASSERT_NE(count, nullptr);
  // The property getter returns a variant. For three inputs it holds the int64_t value 3.
  EXPECT_EQ(std::get<int64_t>(count->get(basic)), 3);
  EXPECT_EQ(basic.Count(), 3);
  basic.SetPinNameAt(1, "Mid");
  EXPECT_EQ(basic.GetPinName(1), "Mid");
  auto made = std::make_unique<TTestSinkPin>(mix, "fresh", nullptr, std::vector<Guid>{TypeA});
  TTestSinkPin* fresh = made.get();
  // SetPin takes a raw pointer. The owning list then holds the new pin in place of the third
  // input.
  basic.SetPin(2, made.release());  // the list owns its pins
  EXPECT_EQ(basic.GetPin(2), fresh);
  EXPECT_EQ(basic.Owner(), mix);
  // The list's name is the property name under which TListMixer published it.
  EXPECT_EQ(basic.GetName(), "Inputs");
}

// Checks each form of a list pin's name. Display names use the entry's name, or the default text
// "Pin [i]" when it has none. Identifier and save names always use "_Pin" and the index.
TEST_F(PinListTest, ListPinsAreNamedAfterTheListAndFoundByThoseNames) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* mix = TComponent::Create<TListMixer>(form.get());
  mix->SetName("Mix");
  TOWPinList* in = mix->Inputs();
  in->SetPinNameAt(0, "Left");
  // Setting the default text for entry 2 keeps the entry unnamed, so its text keeps following its
  // index.
  in->SetPinNameAt(2, "Pin [2]");  // the default text stays an empty name
  EXPECT_EQ(in->GetName(), "Inputs");

  // The case table below expects MainOutput as this pin's short name, while Left and Pin [2] come
  // through whole.
  mix->Outputs()->SetPinNameAt(0, "MainOutputPin");
  struct Case {
    TOWBasicPin* pin;
    std::string display, displayNoRoot, ident, save, name, shortName;
  } cases[] = {
      {mix->Input(0), "fmMain.Mix.Inputs.Left", "Mix.Inputs.Left", "fmMain.Mix.Inputs._Pin0", "Inputs._Pin0",
       "Inputs.Left", "Left"},
      {mix->Input(2), "fmMain.Mix.Inputs.Pin [2]", "Mix.Inputs.Pin [2]", "fmMain.Mix.Inputs._Pin2", "Inputs._Pin2",
       "Inputs.Pin [2]", "Pin [2]"},
      {mix->Output(0), "fmMain.Mix.Outputs.MainOutputPin", "Mix.Outputs.MainOutputPin", "fmMain.Mix.Outputs._Pin0",
       "Outputs._Pin0", "Outputs.MainOutputPin", "MainOutput"},
      {mix->Output(1), "fmMain.Mix.Outputs.Pin [1]", "Mix.Outputs.Pin [1]", "fmMain.Mix.Outputs._Pin1", "Outputs._Pin1",
       "Outputs.Pin [1]", "Pin [1]"},
  };
  // For every case, a lookup by the rooted identifier name and a lookup by the unrooted display
  // name must both return the same pin.
  for (auto& c : cases) {
    EXPECT_EQ(c.pin->Name(), c.name);
    EXPECT_EQ(c.pin->ShortName(), c.shortName);
    EXPECT_FALSE(c.pin->NamesValid());  // a list pin's names follow its entry
    EXPECT_EQ(c.pin->GetFullName(true), c.display);
    EXPECT_EQ(c.pin->GetFullName(false), c.displayNoRoot);
    EXPECT_EQ(c.pin->GetFullIdentName(true), c.ident);
    EXPECT_EQ(c.pin->GetSaveName(), c.save);
    EXPECT_EQ(c.pin->GetRootName(), "fmMain");
    EXPECT_EQ(PinGetByIdentName(form.get(), c.ident), c.pin) << c.ident;
    EXPECT_EQ(PinGetByDisplayName(form.get(), c.displayNoRoot), c.pin) << c.displayNoRoot;
  }
  EXPECT_EQ(in->GetPinName(2), "Pin [2]");
  // Names follow the entries.
  in->Swap(0, 2);
  EXPECT_EQ(mix->Input(0)->GetFullIdentName(true), "fmMain.Mix.Inputs._Pin0");
  EXPECT_EQ(mix->Input(2)->GetFullName(false), "Mix.Inputs.Left");
  // The pin given the default text has no name: its text follows its index.
  EXPECT_EQ(in->GetPinName(0), "Pin [0]");
  EXPECT_EQ(mix->Input(0)->GetFullName(false), "Mix.Inputs.Pin [0]");
  // A stored link names a list pin, and reaches it.
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("Src");
  // A pin that already exists under both the identifier and the display name is returned as is. No
  // placeholder is made.
  TOWBasicPin* found =
      PinGetByNameCreate(form.get(), TOWPinType::ptSink, "fmMain.Mix.Inputs._Pin1", "fmMain.Mix.Inputs.Pin [1]", "");
  EXPECT_EQ(found, mix->Input(1));
  EXPECT_TRUE(UnloadedPins().empty());
}

// A pin may go on any thread, which changes the names; an editor reads and
// sets its mark meanwhile on its own.
TEST_F(PinListTest, TheIndicatedCountIsSafeWhilePinsGoOnAnotherThread) {
  auto owner = TComponent::CreateUnowned<TLinkForm>();
  TOWPinList list(owner.get(), false);
  std::atomic<bool> done{false};
  // Each of the 200 pins is added and then destroyed at the end of its iteration, leaving the list
  // on its own.
  std::thread going([&] {
    for (int i = 0; i < 200; ++i) {
      TTestSinkPin brief(owner.get(), "b", nullptr, {TypeA});
      list.Add(&brief);
    }
    done = true;
  });
  while (!done) {
    list.SetLastIndicatedCount(7);
    (void)list.LastIndicatedCount();
  }
  going.join();
  // Every pin the thread added has gone, so nothing is left.
  EXPECT_EQ(list.Count(), 0);
  // A pin's going clears the mark.
  list.SetLastIndicatedCount(7);
  {
    TTestSinkPin brief(owner.get(), "b", nullptr, {TypeA});
    list.Add(&brief);
    // The mark is set after the add, and the pin's destruction at the end of the block still
    // clears it to -1.
    list.SetLastIndicatedCount(1);
  }
  EXPECT_EQ(list.LastIndicatedCount(), -1);
}

// Links each of the three lists to a different partner. It then checks that disconnecting one list
// drops only that list's links and keeps its pins.
TEST_F(PinListTest, DisconnectDropsEveryLinkOfTheListsPinsAndNoOther) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* mix = TComponent::Create<TListMixer>(form.get());
  mix->SetName("Mix");
  TTestSourcePin feed(form.get(), {TypeA});
  TTestSinkPin out(form.get(), "out", nullptr, {TypeA});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(mix->Input(i)->Connect(&feed));
  ASSERT_TRUE(out.Connect(mix->Output(1)));
  // The two state pins are linked to each other, both inside the States list.
  ASSERT_TRUE(mix->State(0)->Connect(mix->State(1)));
  ASSERT_EQ(feed.SinkCount(), 3);

  mix->Inputs()->Disconnect();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mix->Input(i)->SourcePin(), nullptr) << i;
  // The feed loses all three sinks, while the link of Output(1) and the state link stay.
  EXPECT_EQ(feed.SinkCount(), 0);
  EXPECT_EQ(mix->Inputs()->Count(), 3);  // the pins stay in the list
  EXPECT_EQ(out.SourcePin(), mix->Output(1));
  EXPECT_TRUE(mix->State(0)->IsStateConnected());

  mix->Outputs()->Disconnect();
  mix->States()->Disconnect();
  EXPECT_EQ(out.SourcePin(), nullptr);
  EXPECT_EQ(mix->Output(1)->SinkCount(), 0);
  EXPECT_FALSE(mix->State(0)->IsStateConnected());
  EXPECT_FALSE(mix->State(1)->IsStateConnected());
}

// A placeholder made for a name, as form data would make it.
TOWBasicPin* Placeholder(TComponent* root, const std::string& name, TOWPinType type = TOWPinType::ptSink) {
  TOWBasicPin* p = PinGetByNameCreate(root, type, name, name, "");
  EXPECT_TRUE(IsUnloaded(p)) << name;
  return p;
}

// While the owner is being designed, or its form is loading, Count reports 0 and the placeholders
// stay. Once neither holds, the next Count drops them.
TEST_F(PinListTest, PlaceholdersStayWhileTheOwnerLoadsOrIsDesignedAndGoAtTheNextCount) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* mix = TComponent::Create<TListMixer>(form.get(), 0);
  mix->SetName("Mix");
  TOWPinList* in = mix->Inputs();
  // The owning list takes the placeholders as raw pointers. Count then stays at 0, and
  // UnloadedCount tells how many it holds.
  in->Add(Placeholder(form.get(), "fmMain.Mix.Inputs._Pin0"));
  in->Add(Placeholder(form.get(), "fmMain.Mix.Inputs._Pin1"));

  mix->SetDesigning(true);
  EXPECT_EQ(in->Count(), 0);
  EXPECT_EQ(in->UnloadedCount(), 2);
  mix->SetDesigning(false);
  form->BeginLoading();
  EXPECT_EQ(in->Count(), 0);
  EXPECT_EQ(in->UnloadedCount(), 2);
  EXPECT_EQ(UnloadedPins().size(), 2u);
  // AbortLoading balances BeginLoading, so the form is no longer loading.
  form->AbortLoading();
  // Neither loading nor designed: the first access drops them, through the registry.
  EXPECT_EQ(in->Count(), 0);
  EXPECT_EQ(in->UnloadedCount(), 0);
  EXPECT_TRUE(UnloadedPins().empty());

  in->Add(Placeholder(form.get(), "fmMain.Mix.Inputs._Pin0"));
  // The real pin takes the placeholder's entry, which leaves the list with one entry and an empty
  // registry.
  TTestSinkPin* real = mix->AddInput();  // takes the placeholder's entry
  EXPECT_EQ(in->UnloadedCount(), 0);
  EXPECT_EQ(Entries(*in), std::vector<TOWBasicPin*>{real});
  EXPECT_TRUE(UnloadedPins().empty());
}

// Runs one case per way an entry can leave the list. In each, the placeholder must leave the
// registry and lose its link, whether the list owns it or not.
TEST_F(PinListTest, APlaceholderInAListGoesOnceWhicheverWayItLeaves) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("Src");
  struct Case {
    const char* way;
    bool owning;
    std::function<void(std::unique_ptr<TOWPinList>&, TOWBasicPin*)> leave;
  } cases[] = {
      {"Delete, owning", true, [](auto& l, TOWBasicPin*) { l->Delete(0); }},
      {"Delete", false, [](auto& l, TOWBasicPin*) { l->Delete(0); }},
      {"Remove, owning", true, [](auto& l, TOWBasicPin* p) { l->Remove(p); }},
      {"Clear, owning", true, [](auto& l, TOWBasicPin*) { l->Clear(); }},
      {"list destroyed, owning", true, [](auto& l, TOWBasicPin*) { l.reset(); }},
      {"list destroyed", false, [](auto& l, TOWBasicPin*) { l.reset(); }},
      {"registry cleared first", true,
       [](auto& l, TOWBasicPin*) {
         ClearUnloadedPins();
         EXPECT_EQ(l->UnloadedCount(), 0);
         l.reset();
       }},
      {"replaced by SetPin, owning", true, [](auto& l, TOWBasicPin*) { l->SetPin(0, nullptr); }},
  };
  for (auto& c : cases) {
    // Loading keeps the placeholder in the list until the case removes it. Each iteration ends
    // with AbortLoading.
    form->BeginLoading();  // keeps placeholders in the list
    auto list = std::make_unique<TOWPinList>(src, c.owning);
    // The same name is used in every iteration. This works only because the previous case's
    // placeholder is gone, as the expectation after each leave checks.
    TOWBasicPin* p = Placeholder(form.get(), "fmMain.Src.Later.Pin");
    ASSERT_TRUE(src->OutputPin()->Connect(p));
    list->Add(p);
    // Held by the list, it stays even without links.
    src->OutputPin()->Disconnect();
    EXPECT_TRUE(IsUnloaded(p)) << c.way;
    ASSERT_TRUE(src->OutputPin()->Connect(p));
    c.leave(list, p);
    EXPECT_FALSE(IsUnloaded(p)) << c.way;
    EXPECT_EQ(src->OutputPin()->SinkCount(), 0) << c.way;
    // Resetting again does nothing for the cases that already destroyed the list.
    list.reset();
    form->AbortLoading();
  }
}

// Pins added to a list holding placeholders take the placeholders' entries from the first one on.
// Each also takes over that placeholder's link and its place among the source's sinks.
TEST_F(PinListTest, APinAddedToTheListTakesTheFirstPlaceholdersEntryAndLinks) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("Src");
  auto* mix = TComponent::Create<TListMixer>(form.get(), 0);
  mix->SetName("Mix");
  form->BeginLoading();
  TOWPinList* in = mix->Inputs();
  TOWBasicPin* p0 = Placeholder(form.get(), "fmMain.Mix.Inputs._Pin0");
  TOWBasicPin* p1 = Placeholder(form.get(), "fmMain.Mix.Inputs._Pin1");
  in->Add(p0);
  in->Add(p1);
  // p1 is linked from the source's side before p0 is linked from the sink's side. That order
  // decides the sink order checked below.
  ASSERT_TRUE(src->OutputPin()->Connect(p1));
  ASSERT_TRUE(p0->Connect(src->OutputPin()));  // recorded on either side
  // Records only the index each Added report gives. It is registered after the two placeholders
  // are added, so those two adds are not recorded.
  struct AddedAt : IOWPinListener {
    std::vector<int> at;
    void PinListPinAdded(TOWPinList*, TOWBasicPin*, int i) override { at.push_back(i); }
  };
  auto added = MakeRef<AddedAt>();
  Listening on({added});

  TTestSinkPin* first = mix->AddInput();
  EXPECT_EQ(in->IndexOf(first), 0);
  EXPECT_EQ(first->SourcePin(), src->OutputPin());
  EXPECT_FALSE(IsUnloaded(p0));
  TTestSinkPin* second = mix->AddInput();
  EXPECT_EQ(in->IndexOf(second), 1);
  EXPECT_EQ(second->SourcePin(), src->OutputPin());
  // Each takes its placeholder's place among the source's links (p1 was linked first).
  EXPECT_EQ(Sinks(src->OutputPin()), (std::vector<TOWBasicPin*>{second, first}));
  EXPECT_TRUE(UnloadedPins().empty());
  // Inserted at the end, a pin is added: it takes a placeholder's entry too.
  TOWBasicPin* p2 = Placeholder(form.get(), "fmMain.Mix.Inputs._Pin2");
  in->Add(p2);
  // The placeholder p2 is held but not counted, so the end of the list is index 2.
  ASSERT_EQ(in->Count(), 2);
  auto made = std::make_unique<TTestSinkPin>(mix, "third", nullptr, std::vector<Guid>{TypeA});
  TTestSinkPin* third = made.get();
  // Inserting at index 2, the end, counts as adding, so the pin takes p2's entry.
  in->InsertNamed(2, made.release(), "Third");  // the list owns its pins
  EXPECT_EQ(in->IndexOf(third), 2);
  // An added pin is reported at the last entry, whichever entry it took.
  EXPECT_EQ(added->at, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_TRUE(UnloadedPins().empty());
  form->AbortLoading();
}

// A form holding list pins linked every way an entry can store. Sources
// come before their sinks, so links are made in the sources' order.
constexpr const char* kListForm = R"(
object fmMain: TLinkForm
  object Src: TLinkAudioIn
  end
  object Lists: TListMixer
  end
  object F1: TLinkFilter
  end
  object Mix: TLinkMixer
    Channels = <
      item
      end>
  end
  object Quiet: TListMixer
  end
end
)";

// Links list pins every way an entry can be stored, then writes the form and checks the stored
// entries. It reads them into a new form and checks the same links return, then writes again.
TEST_F(PinListTest, ListsWithEveryEntryKindReadBackToTheSameLinks) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form, ObjectTextToBinary(kListForm));
  auto* src = Find<TLinkAudioIn>(form.get(), "Src");
  auto* f1 = Find<TLinkFilter>(form.get(), "F1");
  auto* mix = Find<TLinkMixer>(form.get(), "Mix");
  auto* lists = Find<TListMixer>(form.get(), "Lists");
  auto* quiet = Find<TListMixer>(form.get(), "Quiet");
  // Inputs: nil, a source by identifier, a source keeping an after-pin,
  // and (in the other mixer) a source whose two names differ.
  ASSERT_TRUE(lists->Input(1)->Connect(src->OutputPin()));
  // Places Input(2) after Input(1) among the source's sinks, so the stored entry keeps an
  // after-pin.
  ASSERT_TRUE(src->OutputPin()->ConnectAfter(lists->Input(2), lists->Input(1)));
  ASSERT_TRUE(quiet->Input(0)->Connect(lists->Output(1)));
  // Outputs: a source with sinks in all four entry encodings.
  TOWSourcePin* out = lists->Output(0);
  ASSERT_TRUE(out->Connect(f1->InputPin()));
  ASSERT_TRUE(out->ConnectAfter(quiet->Input(1), f1->InputPin()));
  ASSERT_TRUE(out->Connect(mix->Channel(0)));
  ASSERT_TRUE(out->ConnectAfter(quiet->Input(2), mix->Channel(0)));
  // States: a state link between the two state pins.
  ASSERT_TRUE(lists->State(0)->Connect(lists->State(1)));
  // The state link's generated name is taken here, because the stored data and the read copy are
  // both checked against it.
  std::string link = lists->State(0)->Dispatcher()->Name();

  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  // Lists.Inputs: nil, a plain name, a source with an after-pin, nil.
  const std::vector<uint8_t> inputs = Join({PropName("Inputs.Pins"),
                                            {1, 13},
                                            Ident("fmMain.Src.OutputPin"),
                                            {1, 1},
                                            Ident("fmMain.Src.OutputPin"),
                                            Ident("fmMain.Lists.Inputs._Pin1"),
                                            {0, 0, 0}});
  EXPECT_TRUE(Contains(bytes, inputs));
  EXPECT_TRUE(Contains(bytes, Join({PropName("Outputs.Pins"),
                                    {1},
                                    Ident("Sinks"),
                                    {1},
                                    Ident("fmMain.F1.InputPin"),
                                    {1},
                                    Ident("fmMain.Quiet.Inputs._Pin1"),
                                    Ident("fmMain.F1.InputPin"),
                                    Str("fmMain.Quiet.Inputs.Pin [1]"),
                                    {0}})));
  EXPECT_TRUE(Contains(bytes, Join({PropName("States.Pins"),
                                    {1},
                                    Ident("State"),
                                    {1},
                                    Str(link),
                                    {0},
                                    Ident("State"),
                                    {1},
                                    Str(link),
                                    {0, 0}})));
  // Each list also stores the name of its root form.
  EXPECT_TRUE(Contains(bytes, Join({PropName("Inputs.Form"), Ident("fmMain")})));

  form.reset();
  // Once the form is destroyed, no dispatcher by that name is left. Reading the copy must make one
  // again under the same name.
  ASSERT_EQ(TOWStateDispatcher::GetByName(link, false), nullptr);
  auto copy = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*copy, bytes);
  EXPECT_TRUE(UnloadedPins().empty());
  src = Find<TLinkAudioIn>(copy.get(), "Src");
  f1 = Find<TLinkFilter>(copy.get(), "F1");
  mix = Find<TLinkMixer>(copy.get(), "Mix");
  lists = Find<TListMixer>(copy.get(), "Lists");
  quiet = Find<TListMixer>(copy.get(), "Quiet");
  EXPECT_EQ(lists->Input(0)->SourcePin(), nullptr);
  EXPECT_EQ(Sinks(src->OutputPin()), (std::vector<TOWBasicPin*>{lists->Input(1), lists->Input(2)}));
  EXPECT_EQ(src->OutputPin()->GetAfterPin(lists->Input(2)), lists->Input(1));
  EXPECT_EQ(quiet->Input(0)->SourcePin(), lists->Output(1));
  out = lists->Output(0);
  // The order of links made while reading follows the order the sinks'
  // components are read; the links and their after-pins are the same.
  std::vector<TOWBasicPin*> sinks = Sinks(out),
                            expected{f1->InputPin(), quiet->Input(1), mix->Channel(0), quiet->Input(2)};
  std::sort(sinks.begin(), sinks.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sinks, expected);
  EXPECT_EQ(out->GetAfterPin(f1->InputPin()), nullptr);
  EXPECT_EQ(out->GetAfterPin(quiet->Input(1)), f1->InputPin());
  EXPECT_EQ(out->GetAfterPin(mix->Channel(0)), nullptr);
  EXPECT_EQ(out->GetAfterPin(quiet->Input(2)), mix->Channel(0));
  EXPECT_EQ(quiet->Input(2)->SourcePin(), out);
  EXPECT_EQ(mix->Channel(0)->SourcePin(), out);
  ASSERT_NE(lists->State(0)->Dispatcher(), nullptr);
  EXPECT_EQ(lists->State(0)->Dispatcher(), lists->State(1)->Dispatcher());
  EXPECT_EQ(lists->State(0)->Dispatcher()->Name(), link);
  // Written again, the lists store the same entries.
  std::vector<uint8_t> again = WriteRootComponent(*copy);
  // The second write must match the first in size and hold the same Inputs entries.
  EXPECT_EQ(again.size(), bytes.size());
  EXPECT_TRUE(Contains(again, inputs));
}

// Late's entries are read while it has no inputs, and Src comes after it in the text. So both the
// nil entry and the link to Src's output wait in placeholders until SetUp adds the two inputs.
TEST_F(PinListTest, EntriesReadBeforeTheListsPinsExistWaitInPlaceholders) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(
object fmMain: TLinkForm
  object Late: TLateMixer
    Inputs.Form = fmMain
    Inputs.Pins = (nil fmMain.Src.OutputPin)
  end
  object Src: TLinkAudioIn
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (fmMain.Late.Inputs._Pin1)
  end
end
)"));
  auto* late = Find<TLateMixer>(form.get(), "Late");
  auto* src = Find<TLinkAudioIn>(form.get(), "Src");
  ASSERT_EQ(late->Inputs()->Count(), 2);
  EXPECT_EQ(late->Input(0)->SourcePin(), nullptr);
  EXPECT_EQ(late->Input(1)->SourcePin(), src->OutputPin());
  // The link appears in both Late's entries and Src's sink list, but Src ends with a single sink.
  EXPECT_EQ(Sinks(src->OutputPin()), std::vector<TOWBasicPin*>{late->Input(1)});
  EXPECT_TRUE(UnloadedPins().empty());
}

// Reads State entries in the Inputs and States lists of M, which holds its indexes, and of L,
// which does not yet. The links listed after each state value must be read too.
TEST_F(PinListTest, AStateEntryIsFollowedByTheEntrysOtherLinks) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(
object fmMain: TLinkForm
  object Src: TLinkAudioIn
  end
  object M: TListMixer
    Inputs.Form = fmMain
    Inputs.Pins = (
      State ('fmMainLink7' fmMain.Src.OutputPin)
      nil
      State (('fmMainLink7' fmOther.X.Pin) (fmMain.Src.OutputPin 'fmMain.Src.OutputPin')))
    States.Form = fmMain
    States.Pins = (State ('fmMainLink7') State ('fmMainLink7'))
  end
  object L: TLateMixer
    Inputs.Form = fmMain
    Inputs.Pins = (State ('fmMainLink9' Sinks ()) State ('fmMainLink9' fmMain.Src.OutputPin))
  end
end
)"));
  auto* src = Find<TLinkAudioIn>(form.get(), "Src");
  auto* m = Find<TListMixer>(form.get(), "M");
  auto* l = Find<TLateMixer>(form.get(), "L");
  // Held indexes: the links after the state value are read.
  EXPECT_EQ(m->Input(0)->SourcePin(), src->OutputPin());
  EXPECT_EQ(m->Input(2)->SourcePin(), src->OutputPin());
  EXPECT_EQ(m->Input(1)->SourcePin(), nullptr);
  // Both state pins of M join the dispatcher named in the text.
  ASSERT_NE(m->State(0)->Dispatcher(), nullptr);
  EXPECT_EQ(m->State(0)->Dispatcher()->Name(), "fmMainLink7");
  EXPECT_EQ(m->State(0)->Dispatcher(), m->State(1)->Dispatcher());
  // Indexes not held yet: the same, through the placeholders.
  ASSERT_EQ(l->Inputs()->Count(), 2);
  EXPECT_EQ(l->Input(1)->SourcePin(), src->OutputPin());
  // The sinks are in read order: M's two inputs, then L's input, which took its placeholder's
  // entry.
  EXPECT_EQ(Sinks(src->OutputPin()), (std::vector<TOWBasicPin*>{m->Input(0), m->Input(2), l->Input(1)}));
  EXPECT_TRUE(UnloadedPins().empty());
}

// Each case puts one entry at index 2 of a list with no pins. The placeholder made for that index
// takes the kind of pin the entry describes, and is linked to a placeholder of the opposite kind
// for Src's output.
TEST_F(PinListTest, EntriesBeyondTheListAppendPlaceholdersOfTheEntrysKind) {
  struct Case {
    const char* entry;
    TOWPinType type;       // of the placeholder at the entry's index
    TOWPinType otherType;  // of the pin it is linked to
  } cases[] = {
      {"fmMain.Src.OutputPin", TOWPinType::ptSink, TOWPinType::ptSource},
      {"(fmMain.Src.OutputPin 'fmMain.Src.Output Pin')", TOWPinType::ptSink, TOWPinType::ptSource},
      {"((fmMain.Src.OutputPin fmMain.Other.InputPin))", TOWPinType::ptSink, TOWPinType::ptSource},
      {"Sinks (fmMain.Src.OutputPin)", TOWPinType::ptSource, TOWPinType::ptSink},
      {"Sources (fmMain.Src.OutputPin)", TOWPinType::ptMultiSink, TOWPinType::ptSource},
      {"State ('fmMainLink3' fmMain.Src.OutputPin)", TOWPinType::ptState, TOWPinType::ptSource},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto form = TComponent::CreateUnowned<TLinkForm>();
    // Nothing named exists yet: every name makes a placeholder.
    ASSERT_NO_THROW(
        ReadRootComponent(*form, ObjectTextToBinary(std::string("object fmMain: TLinkForm\n object M: TBareMixer\n"
                                                                "  Inputs.Pins = (nil nil ") +
                                                    c.entry + ")\n end\nend\n")));
    auto* m = Find<TListMixer>(form.get(), "M");
    EXPECT_EQ(m->Inputs()->UnloadedCount(), 3) << c.entry;
    // Searches the registry for a placeholder by its rooted identifier name, returning nullptr
    // when there is none.
    auto named = [](const std::string& name) -> TOWBasicPin* {
      for (TOWBasicPin* p : UnloadedPins())
        if (p->GetFullIdentName(true) == name) return p;
      return nullptr;
    };
    ASSERT_NE(named("fmMain.M.Inputs._Pin0"), nullptr) << c.entry;
    ASSERT_NE(named("fmMain.M.Inputs._Pin1"), nullptr) << c.entry;
    TOWBasicPin* p = named("fmMain.M.Inputs._Pin2");
    ASSERT_NE(p, nullptr) << c.entry;
    EXPECT_EQ(p->GetPinType(), c.type) << c.entry;
    ASSERT_EQ(p->ConnectedPinCount(), 1) << c.entry;
    TOWBasicPin* other = p->GetConnectedPin(0);
    EXPECT_EQ(other->GetPinType(), c.otherType) << c.entry;
    EXPECT_EQ(other->GetFullIdentName(true), "fmMain.Src.OutputPin") << c.entry;
    // Loaded and not designed: the first count drops them.
    EXPECT_EQ(m->Inputs()->Count(), 0) << c.entry;
    EXPECT_EQ(named("fmMain.M.Inputs._Pin2"), nullptr) << c.entry;
    form.reset();
    // Drops the placeholder left for Src's output before the next case reads a fresh form.
    ClearUnloadedPins();
  }
}

// A State entry read for an index the list does not hold yet keeps its dispatcher name in the
// placeholder. The pin that later takes that entry joins the same dispatcher.
TEST_F(PinListTest, PendingStateLinksJoinThePinThatTakesThePlaceholdersEntry) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* m = TComponent::Create<TListMixer>(form.get(), 0);
  m->SetName("M");
  TOWBoolStatePin other(m, {});
  // Makes the dispatcher named fmMainLink5 exist before the entry naming it is read.
  ASSERT_TRUE(other.ConnectToStateName("fmMainLink5"));
  // Writes one entry list holding a single State entry with the link name and nothing after it.
  TWriter w;
  w.WriteListBegin();
  w.WriteIdent("State");
  w.WriteListBegin();
  w.WriteString("fmMainLink5");
  w.WriteListEnd();
  w.WriteListEnd();
  // A separate owning list, owned by m, that starts empty.
  TOWPinList list(m, true);
  // Loading keeps the placeholder read below in the list, where Count would otherwise drop it.
  form->BeginLoading();
  TReader r(w.Data());
  list.ReadPins(r);
  EXPECT_EQ(list.UnloadedCount(), 1);
  // The new pin takes the placeholder's entry and its pending state link.
  auto* pin = list.Add(std::make_unique<TOWBoolStatePin>(m, nullptr, TOWBoolChangeEvent{}));
  form->AbortLoading();
  ASSERT_NE(pin->Dispatcher(), nullptr);
  EXPECT_EQ(pin->Dispatcher(), other.Dispatcher());
  list.Clear();
}

// The first form already holds the name fmMain, so the form read next is renamed fmMain_1. Its
// list keeps the stored name fmMain as LoadFormName.
TEST_F(PinListTest, OnlyNamesUnderTheStoredRootFollowedByADotFollowTheNewRoot) {
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* first = TComponent::Create<TLinkForm>(holder.get());
  first->SetName("fmMain");
  auto* form = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(*form, ObjectTextToBinary(
                               "object fmMain: TLinkForm\n object M: TListMixer\n  Inputs.Form = fmMain\n end\nend\n"));
  ASSERT_EQ(form->Name(), "fmMain_1");
  TOWPinList* list = Find<TListMixer>(form, "M")->Inputs();
  EXPECT_EQ(list->LoadFormName(), "fmMain");
  const std::pair<const char*, const char*> cases[] = {
      {"fmMain.X.Pin", "fmMain_1.X.Pin"},
      {"fmMain2.X.Pin", "fmMain2.X.Pin"},
      {"fmMainX", "fmMainX"},
      {"fmMain", "fmMain"},
      {"Other.fmMain.Pin", "Other.fmMain.Pin"},
  };
  // Only a name that starts with the stored root followed by a dot gets the new root. fmMain2,
  // fmMainX, bare fmMain and an fmMain later in the name come back unchanged.
  for (auto& [stored, read] : cases) EXPECT_EQ(list->ReRootName(stored), read) << stored;
}

TEST_F(PinListTest, ListLinksStoredUnderOneFormNameResolveInAFormReadUnderAnother) {
  constexpr const char* text = R"(
object fmMain: TLinkForm
  object Src: TLinkAudioIn
  end
  object M: TListMixer
    Inputs.Form = fmMain
    Inputs.Pins = (fmMain.Src.OutputPin)
  end
end
)";
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* first = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(*first, ObjectTextToBinary(text));
  auto* second = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(*second, ObjectTextToBinary(text));
  // The second copy of the same text is renamed because its sibling already holds fmMain. Its list
  // links must still resolve inside itself.
  ASSERT_EQ(second->Name(), "fmMain_1");
  for (TComponent* f : {static_cast<TComponent*>(first), static_cast<TComponent*>(second)})
    EXPECT_EQ(Find<TListMixer>(f, "M")->Input(0)->SourcePin(), Find<TLinkAudioIn>(f, "Src")->OutputPin()) << f->Name();
  EXPECT_TRUE(UnloadedPins().empty());
}

// PinsOwner is accepted when read but changes nothing. The inputs list still owns its three pins,
// and the property is never written.
TEST_F(PinListTest, AStoredPinsOwnerIsReadAndDropped) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form,
                    ObjectTextToBinary("object fmMain: TLinkForm\n object M: TListMixer\n  Inputs.PinsOwner = False\n"
                                       "  Outputs.PinsOwner = True\n end\nend\n"));
  auto* m = Find<TListMixer>(form.get(), "M");
  EXPECT_TRUE(m->Inputs()->PinsOwner());
  EXPECT_EQ(m->Inputs()->Count(), 3);
  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("PinsOwner"), std::string::npos);
  // Nothing linked: each list stores its form only.
  EXPECT_EQ(text.find("Pins\x01"), std::string::npos);
  // The form name is still written for the lists.
  EXPECT_NE(text.find("Inputs.Form"), std::string::npos);
}

TEST_F(PinListTest, BrokenListEntriesRaiseReadErrors) {
  const char* cases[] = {
      // an identifier where the list of entries must start
      "Inputs.Pins = fmMain.Src.OutputPin",
      // a number as an entry
      "Inputs.Pins = (12)",
      // an identifier where the list of sinks must start
      "Outputs.Pins = (Sinks fmMain.F.InputPin)",
      // a state entry without its list
      "States.Pins = (State 'fmMainLink1')",
      // a number for the state link's name
      "States.Pins = (State (3))",
      // a source list with a number for its display name
      "Inputs.Pins = ((fmMain.Src.OutputPin 3))",
      // a string for PinsOwner
      "Inputs.PinsOwner = 'yes'",
      // a number for the root name
      "Inputs.Form = 4",
  };
  // Each text puts one broken entry on M after Src. The read must raise EReadError and leave the
  // form with no components.
  for (const char* entry : cases) {
    std::string text = std::string("object fmMain: TLinkForm\n object Src: TLinkAudioIn\n end\n"
                                   " object M: TListMixer\n  ") +
                       entry + "\n end\nend\n";
    auto form = TComponent::CreateUnowned<TLinkForm>();
    EXPECT_THROW(ReadRootComponent(*form, ObjectTextToBinary(text)), EReadError) << entry;
    EXPECT_EQ(form->ComponentCount(), 0);
    // Drops placeholders made before the error, so the next case starts with an empty registry.
    ClearUnloadedPins();
  }
}

// Reads directly through ReadPins. The first entry links Input(0) to Src's output, and the second
// opens a source value whose integer raises the error.
TEST_F(PinListTest, ABrokenEntryLeavesTheLinksReadBeforeItWhole) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("Src");
  auto* m = TComponent::Create<TListMixer>(form.get());
  m->SetName("M");
  TWriter w;
  w.WriteListBegin();
  w.WriteIdent("fmMain.Src.OutputPin");
  w.WriteListBegin();  // a source value cut short
  w.WriteIdent("fmMain.Src.OutputPin");
  w.WriteInteger(5);
  w.WriteListEnd();
  w.WriteListEnd();
  TReader r(w.Data());
  EXPECT_THROW(m->Inputs()->ReadPins(r), EReadError);
  // The link read before the broken entry stays whole on both sides. Input(1) is left unlinked and
  // no placeholder remains.
  EXPECT_EQ(m->Input(0)->SourcePin(), src->OutputPin());
  EXPECT_EQ(Sinks(src->OutputPin()), std::vector<TOWBasicPin*>{m->Input(0)});
  EXPECT_EQ(m->Input(1)->SourcePin(), nullptr);
  EXPECT_TRUE(UnloadedPins().empty());
}

}  // namespace
}  // namespace tavrel
