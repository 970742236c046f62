// Pin names, placeholders and pin links read from and written to form data.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/OWPinList.h"
#include "framework/OWPinNames.h"
#include "framework/OWPinStreaming.h"
#include "framework/tests/pin_links_fixtures.h"
#include "platform/exceptions.h"
#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {
namespace {

using namespace pin_links;

// Each test starts with RegisterLinkClasses and ends by clearing the placeholder list, so a
// placeholder left by one test cannot be found or adopted by the next.
class PinLinksTest : public testing::Test {
 protected:
  void SetUp() override { RegisterLinkClasses(); }
  // ClearUnloadedPins runs before the check, so this only confirms that clearing leaves the list
  // empty. Tests that care about leftover placeholders check UnloadedPins themselves before they
  // end.
  void TearDown() override {
    ClearUnloadedPins();
    EXPECT_TRUE(UnloadedPins().empty());
  }
};

// Each pin is checked under five names: display name with and without root, identifier name with
// root, save name, and root name. A collection item shows as "Channels[3]" in display names but as
// "Channels._Item3" in identifier and save names.
TEST_F(PinLinksTest, NamesFollowThePropertyPathFromTheOwner) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* lp = TComponent::Create<TLinkFilter>(form.get());
  lp->SetName("ALLowPass1");
  auto* mixer = TComponent::Create<TLinkMixer>(form.get());
  mixer->SetName("Mix");
  // Four channels are added so that Channel(3) is the last item, index 3, and its index shows in
  // both name forms.
  for (int i = 0; i < 4; ++i) mixer->Channels()->Add();
  // A pin with no owner component reads "(No owner)" under every name form, and its root name is
  // empty.
  TOWSinkPin orphan(nullptr);
  // Made while a form is read, before it has an owner.
  TOWSinkPin loaded(nullptr);
  // Here the root and the full name come straight from SetRootAndName rather than from a property
  // walk. The save name is that name without its first segment, "fmMain.", which gives
  // "Later.InputPin".
  loaded.SetRootAndName(form.get(), "fmMain.Later.InputPin");

  // One row per pin, with the five names expected from it in the order the loop reads them.
  struct Case {
    TOWBasicPin* pin;
    std::string display, displayNoRoot, ident, save, root;
  } cases[] = {
      {lp->OutputPin(), "fmMain.ALLowPass1.OutputPin", "ALLowPass1.OutputPin", "fmMain.ALLowPass1.OutputPin",
       "OutputPin", "fmMain"},
      {mixer->Channel(3), "fmMain.Mix.Channels[3].Pin", "Mix.Channels[3].Pin", "fmMain.Mix.Channels._Item3.Pin",
       "Channels._Item3.Pin", "fmMain"},
      {&orphan, "(No owner)", "(No owner)", "(No owner)", "(No owner)", ""},
      {&loaded, "fmMain.Later.InputPin", "fmMain.Later.InputPin", "fmMain.Later.InputPin", "Later.InputPin", "fmMain"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.pin->GetFullName(true), c.display);
    EXPECT_EQ(c.pin->GetFullName(false), c.displayNoRoot);
    EXPECT_EQ(c.pin->GetFullIdentName(true), c.ident);
    EXPECT_EQ(c.pin->GetSaveName(), c.save);
    EXPECT_EQ(c.pin->GetRootName(), c.root);
  }
  // The root given to SetRootAndName is returned as is, even though the pin has no owner.
  EXPECT_EQ(loaded.GetRoot(), form.get());
  EXPECT_EQ(orphan.GetRoot(), nullptr);
  // The identifier name with root less its first and its last segment.
  EXPECT_EQ(lp->OutputPin()->GetOwnerName(), "ALLowPass1");
  // "fmMain.Mix.Channels._Item3.Pin" loses "fmMain" and "Pin", which leaves "Mix.Channels._Item3".
  EXPECT_EQ(mixer->Channel(3)->GetOwnerName(), "Mix.Channels._Item3");
  // The orphan's owner name is empty, not "(No owner)".
  EXPECT_EQ(orphan.GetOwnerName(), "");
  // "fmMain.Later.InputPin" without its first and last segments leaves "Later".
  EXPECT_EQ(loaded.GetOwnerName(), "Later");
  // A pin of a component that is the root itself carries no extra root
  // segment; its root name is its owner's.
  auto alone = TComponent::CreateUnowned<TLinkFilter>();
  alone->SetName("Solo");
  // The unowned filter is its own root, so its display name is "Solo.InputPin", not
  // "Solo.Solo.InputPin".
  EXPECT_EQ(alone->InputPin()->GetFullName(true), "Solo.InputPin");
  EXPECT_EQ(alone->InputPin()->GetRootName(), "Solo");
  // Its name has two segments only: the first goes, and no last one follows.
  EXPECT_EQ(alone->InputPin()->GetOwnerName(), "InputPin");
  // Looked up under another root, its name without the first segment is
  // its full name.
  EXPECT_EQ(PinGetByIdentName(nullptr, "fmOther.Solo.InputPin"), alone->InputPin());
}

// A collection item publishing its pin as OutputPin, so that its short
// name is not empty and its names could be held.
class TNamedChannel : public TCollectionItem {
  TAVREL_CLASS_INFO
 public:
  // The pin's owner component is the collection's owner, found with dynamic_cast. A collection
  // whose owner is not a TComponent would therefore give the pin a null owner.
  explicit TNamedChannel(TCollection* c)
      : TCollectionItem(c),
        FPin(std::make_unique<TTestSinkPin>(dynamic_cast<TComponent*>(c->GetOwner()), "channel", nullptr,
                                            std::vector<Guid>{TypeA})) {}
  // Published under the name OutputPin by Class() below, so the property walk finds the pin as
  // "Channels._ItemN.OutputPin".
  TTestSinkPin* OutputPin() const { return FPin.get(); }

 private:
  // The item owns its pin, and the pin goes when the item goes, for example on Channels()->Delete.
  std::unique_ptr<TTestSinkPin> FPin;
};
// Registers OutputPin as a property. This is what makes the pin reachable by the property walk
// that builds its names.
const ClassInfo& TNamedChannel::Class() {
  static const ClassInfo ci = ClassBuilder<TNamedChannel>("TNamedChannel", TCollectionItem::Class())
                                  .prop("OutputPin", &TNamedChannel::OutputPin)
                                  .build();
  return ci;
}
class TNamedMixer : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TNamedMixer(TComponent* owner)
      : TComponent(owner), FChannels(std::make_unique<TCollection>(ItemClassOf<TNamedChannel>(), this)) {}
  // The collection, its items and their pins are destroyed here, before the TComponent part of the
  // mixer is torn down.
  ~TNamedMixer() override { FChannels.reset(); }
  TCollection* Channels() const { return FChannels.get(); }
  // The static_cast holds because the collection is built with ItemClassOf<TNamedChannel>, so
  // every item it makes is a TNamedChannel.
  TTestSinkPin* Channel(int i) const { return static_cast<TNamedChannel*>(FChannels->Items(i))->OutputPin(); }

 private:
  std::unique_ptr<TCollection> FChannels;
};
// Publishes Channels, so names run "Channels[i].OutputPin" under the mixer.
const ClassInfo& TNamedMixer::Class() {
  static const ClassInfo ci =
      ClassBuilder<TNamedMixer>("TNamedMixer", TComponent::Class()).prop("Channels", &TNamedMixer::Channels).build();
  return ci;
}

// Counts the property walks that build names; walks on as usual.
std::atomic<int> gWalks{0};
// Installed as PinPathFinderHook. Each call adds one to gWalks, and returning false lets the
// normal walk go on.
bool CountWalk(TComponent*, std::string_view, const TObject*, bool, std::string&) {
  ++gWalks;
  return false;
}

// Counts property walks to show when a pin's names are kept and when a change forces them to be
// rebuilt.
TEST_F(PinLinksTest, NamesOnceBuiltAreKeptUntilWhatTheyComeFromChanges) {
  auto form = NamedForm("fmMain");
  auto* lp = AddNamed<TLinkFilter>(form.get(), "ALLowPass1");
  auto* other = AddNamed<TLinkFilter>(form.get(), "Other");
  auto* mixer = AddNamed<TNamedMixer>(form.get(), "Mix");
  for (int i = 0; i < 4; ++i) mixer->Channels()->Add();
  TOWPin* pin = lp->OutputPin();
  TOWBasicPin* fourth = mixer->Channel(3);
  // extra holds pins of lp under names of its own, which name the pin differently from its
  // published property.
  TOWPinList extra(lp, false);  // holds pins of lp, published nowhere
  // The hook is global, so it is reset to nullptr at the end of the test; otherwise later tests
  // would keep counting.
  PinPathFinderHook = &CountWalk;
  // Runs the given read and returns how many walks it caused.
  auto walksFor = [](const std::function<void()>& read) {
    int before = gWalks;
    read();
    return gWalks - before;
  };
  // Name and ShortName joined by one space. When both are empty the result is a single space, as
  // in the "owner that publishes it elsewhere" case.
  auto names = [](TOWBasicPin* p) { return p->Name() + " " + p->ShortName(); };

  // The first read builds and keeps the names; the next read must not walk again.
  EXPECT_EQ(names(pin), "OutputPin Out");
  EXPECT_EQ(walksFor([&] { names(pin); }), 0);  // kept
  // The cases run in order and each starts from the state the previous one left. For example,
  // "owner again" undoes "owner that publishes it elsewhere", and "out of the list" undoes "a list
  // of its owner takes it".
  struct Case {
    const char* change;
    std::function<void()> make;
    TOWBasicPin* pin;
    std::string names;
  } cases[] = {
      {"override name", [&] { pin->SetOverrideName("MainOutputPin"); }, pin, "MainOutputPin MainOutput"},
      {"override name cleared", [&] { pin->SetOverrideName(""); }, pin, "OutputPin Out"},
      {"owner lost", [&] { pin->SetOwnerComponent(nullptr); }, pin, "(No owner) (No owner)"},
      {"load name", [&] { pin->SetRootAndName(form.get(), "fmMain.Later.InputPin"); }, pin, "Later.InputPin In"},
      {"owner that publishes it elsewhere", [&] { pin->SetOwnerComponent(other); }, pin, " "},
      {"owner again", [&] { pin->SetOwnerComponent(lp); }, pin, "OutputPin Out"},
      {"a list of its owner takes it", [&] { extra.AddNamed(pin, "Side"); }, pin, ".Side .Side"},
      {"renamed in the list", [&] { extra.SetPinName(pin, "Back"); }, pin, ".Back .Back"},
      {"out of the list", [&] { extra.Remove(pin); }, pin, "OutputPin Out"},
      {"an item before it goes", [&] { mixer->Channels()->Delete(0); }, fourth, "Channels[2].OutputPin Out"},
  };
  // fourth's names are built before item 0 is deleted, so the last case shows that the index
  // changes from 3 to 2.
  EXPECT_EQ(names(fourth), "Channels[3].OutputPin Out");
  // Each case makes its change, then reads the names. The change text is streamed into a failure
  // so a broken case can be found.
  for (auto& c : cases) {
    c.make();
    EXPECT_EQ(names(c.pin), c.names) << c.change;
  }
  // Kept again once rebuilt, except where nothing would tell the pin.
  EXPECT_EQ(walksFor([&] { names(pin); }), 0);
  // fourth is still walked on every read: after its item index moved, its names are rebuilt each
  // time rather than kept.
  EXPECT_GT(walksFor([&] { names(fourth); }), 0);
  PinPathFinderHook = nullptr;
}

// An application object: the components it owns are roots of their own.
class TLinkApplication : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkApplication(TComponent* owner) : TComponent(owner) {}
};
// The application() flag in the class info is what makes components owned by a TLinkApplication
// their own roots.
const ClassInfo& TLinkApplication::Class() {
  static const ClassInfo ci =
      ClassBuilder<TLinkApplication>("TLinkApplication", TComponent::Class()).application().build();
  return ci;
}

// A component that is being destroyed is skipped by the property path walk, even for a pin of it
// that still exists.
TEST_F(PinLinksTest, AComponentBeingDestroyedIsNotWalked) {
  auto form = NamedForm("fmMain");
  auto* panel = AddNamed<TLinkFilter>(form.get(), "Panel");
  // While the panel is alive, the walk finds the output pin under the property "OutputPin".
  EXPECT_EQ(FindPinPropertyPath(panel, "TOWPin", panel->OutputPin(), false), "OutputPin");
  // Listens for pin destruction and, on the first pin's event, asks for the path of the panel's
  // output pin, which is still standing at that point.
  struct Walk : IOWPinListener {
    TLinkFilter* panel = nullptr;
    TOWBasicPin* first = nullptr;
    std::string path = "not asked";
    void PinDestroying(TOWBasicPin* p, bool) override {
      // Only the input pin's event asks, so the answer reflects a panel that is mid-destroy and
      // not one that is already gone.
      if (p == first) path = FindPinPropertyPath(panel, "TOWPin", panel->OutputPin(), false);
    }
  };
  auto walk = MakeRef<Walk>();
  walk->panel = panel;
  walk->first = panel->InputPin();  // goes first, while the output pin stands
  AddPinListener(walk);
  // The panel is taken out of its form before Destroy is called on it directly.
  form->RemoveComponent(panel);
  panel->Destroy();
  RemovePinListener(walk);
  // An empty path means the walk ran and skipped the dying panel. "not asked" would mean the
  // listener never saw the input pin go.
  EXPECT_EQ(walk->path, "");
}

// A component owned by an application object becomes the root itself, so its pins carry no root
// segment of the application.
TEST_F(PinLinksTest, AComponentOwnedByTheApplicationIsItsOwnRoot) {
  auto app = TComponent::CreateUnowned<TLinkApplication>();
  app->SetName("App");
  auto* panel = AddNamed<TLinkFilter>(app.get(), "Panel");
  TOWPin* pin = panel->OutputPin();
  // The root is the panel, not the application that owns it.
  EXPECT_EQ(pin->GetRoot(), panel);
  EXPECT_EQ(pin->GetRootName(), "Panel");
  EXPECT_EQ(pin->GetFullName(true), "Panel.OutputPin");
  // Its root was itself: away from the application it is named as before.
  app->RemoveComponent(panel);
  // ComponentPtr takes ownership of the panel once it is out of the application, so it is freed
  // when the test ends.
  ComponentPtr<TLinkFilter> alone(panel);
  EXPECT_EQ(pin->GetRootName(), "Panel");
  EXPECT_EQ(pin->GetFullName(true), "Panel.OutputPin");
}

// A placeholder made under fmA is adopted only by a pin under fmA, even if a pin of another root
// has the same name below its root.
TEST_F(PinLinksTest, APlaceholderOfOneRootIsNotAdoptedByAPinOfAnother) {
  auto a = NamedForm("fmA");
  const std::string name = "fmA.X.InputPin";
  // Makes a sink placeholder for a pin of fmA that does not exist yet.
  TOWBasicPin* p = PinGetByNameCreate(a.get(), TOWPinType::ptSink, name, name, "");
  auto* src = AddNamed<TLinkAudioIn>(a.get(), "Src");
  {
    // The link to the placeholder is made inside a TOWFormLinkReading scope, as happens while form
    // links are read.
    TOWFormLinkReading reading;
    ASSERT_TRUE(src->OutputPin()->Connect(p));
  }
  auto b = NamedForm("fmB");
  auto* x = AddNamed<TLinkFilter>(b.get(), "X");
  // X in fmB has the same name below its root, "X.InputPin", but its root differs, so adoption
  // leaves the placeholder where it is.
  x->InputPin()->AdoptUnloadedPin();
  EXPECT_EQ(x->InputPin()->SourcePin(), nullptr);
  EXPECT_EQ(UnloadedPins().size(), 1u);
  // A component named X under fmA matches the placeholder's full name, so its input pin takes over
  // the link to Src.
  auto* mine = AddNamed<TLinkFilter>(a.get(), "X");
  mine->InputPin()->AdoptUnloadedPin();
  EXPECT_EQ(mine->InputPin()->SourcePin(), src->OutputPin());
}

// A pin whose owner leaves its form still reports the form's name as root name, although GetRoot
// then returns the component itself.
TEST_F(PinLinksTest, APinWhoseOwnerLeavesItsFormKeepsTheFormsName) {
  auto form = NamedForm("fmMain");
  auto* panel = AddNamed<TLinkFilter>(form.get(), "Panel");
  TOWPin* pin = panel->OutputPin();
  EXPECT_EQ(pin->GetRootName(), "fmMain");
  form->RemoveComponent(panel);
  // alone owns the panel from here on; its release below hands the panel to another form.
  ComponentPtr<TLinkFilter> alone(panel);
  EXPECT_EQ(pin->GetRootName(), "fmMain");
  EXPECT_EQ(pin->GetFullName(true), "fmMain.Panel.OutputPin");
  EXPECT_EQ(pin->GetFullIdentName(true), "fmMain.Panel.OutputPin");
  EXPECT_EQ(pin->GetFullName(false), "Panel.OutputPin");
  // The pin keeps the old form's name as its root name, while its root object is now the panel
  // itself.
  EXPECT_EQ(pin->GetRoot(), panel);
  // A form being read names the root it gives the pin.
  auto reading = NamedForm("fmReading");
  // SetRootAndName with an empty name sets only the root, and the root name follows that root.
  pin->SetRootAndName(reading.get(), "");
  EXPECT_EQ(pin->GetRootName(), "fmReading");
  EXPECT_EQ(pin->GetRoot(), reading.get());
  // Clearing the load root lets the pin answer again from its owner chain, which the next step
  // relies on.
  pin->SetRootAndName(nullptr, "");
  // In another form it answers that one.
  auto other = NamedForm("fmOther");
  // release() passes ownership from alone to other, and the root name follows the new form.
  other->InsertComponent(alone.release());
  EXPECT_EQ(pin->GetRootName(), "fmOther");
  EXPECT_EQ(pin->GetFullName(true), "fmOther.Panel.OutputPin");
}

// A form and one component of class T in it, being designed.
template <class T>
struct DesignedForm {
  ComponentPtr<TLinkForm> form;
  // Owned by form, so it must not be used after form is reset.
  T* part;
  DesignedForm(const char* AForm, const char* APart) : form(NamedForm(AForm)) {
    form->SetDesigning(true);
    part = AddNamed<T>(form.get(), APart);
  }
};

// Pins made and pins going while a form closes.
struct LifeEvents : IOWPinListener {
  int placeholdersMade = 0;
  int linkedToPlaceholders = 0;             // input pins that took a placeholder as source
  std::vector<std::string> rootDestroying;  // pins that went with a designed root
  TOWBasicPin* watched = nullptr;           // its events, as text
  std::vector<std::string> events;
  void PinCreated(TOWBasicPin* p) override {
    // A pin whose GetIsRealPin is false is counted as a placeholder.
    if (!p->GetIsRealPin()) ++placeholdersMade;
  }
  void PinLinked(TOWBasicPin* p, TOWPinObject* o) override {
    // Counted for any pin whose other end is a placeholder, not only for the watched pin.
    if (auto* other = dynamic_cast<TOWBasicPin*>(o); other && !other->GetIsRealPin()) ++linkedToPlaceholders;
    // For the watched pin, records whether the newly linked end is a real pin or a placeholder.
    if (p == watched) events.push_back(dynamic_cast<TOWBasicPin*>(o)->GetIsRealPin() ? "linked" : "linked placeholder");
  }
  void PinUnlinked(TOWBasicPin* p, TOWPinObject*) override {
    if (p == watched) events.push_back("unlinked");
  }
  void PinChanged(TOWBasicPin* p) override {
    if (p == watched) events.push_back("changed");
  }
  void PinDestroying(TOWBasicPin* p, bool ARootDestroying) override {
    // Only destructions reported with ARootDestroying set are recorded, each by its full name at
    // that moment.
    if (ARootDestroying) rootDestroying.push_back(p->GetFullName(true));
  }
};

// When a designed form closes, links from pins of other forms to its pins are kept on named
// placeholders. Loading the form again returns those links to its new pins.
TEST_F(PinLinksTest, ADesignedFormThatClosesLeavesItsLinksToOtherFormsOnPlaceholders) {
  // In fmA, Early is made before PanelA and Near after it, so that fmA's
  // links between them are dropped from either end as it closes.
  auto fmA = NamedForm("fmA");
  fmA->SetDesigning(true);
  auto* early = AddNamed<TLinkFilter>(fmA.get(), "Early");
  auto* panelA = AddNamed<TLinkAudioIn>(fmA.get(), "PanelA");
  // Four sinks hang on PanelA's output: Early and Near inside fmA, and PanelB and PanelB2 in fmB.
  // PanelB's output in turn feeds Out in fmA.
  auto* near = AddNamed<TLinkFilter>(fmA.get(), "Near");
  auto* out = AddNamed<TLinkAudioOut>(fmA.get(), "Out");
  DesignedForm<TLinkFilter> b("fmB", "PanelB");
  auto* b2 = AddNamed<TLinkAudioOut>(b.form.get(), "PanelB2");
  ASSERT_TRUE(early->InputPin()->Connect(panelA->OutputPin()));
  ASSERT_TRUE(near->InputPin()->Connect(panelA->OutputPin()));
  ASSERT_TRUE(b.part->InputPin()->Connect(panelA->OutputPin()));
  ASSERT_TRUE(b2->InputPin()->Connect(panelA->OutputPin()));
  ASSERT_TRUE(b.part->OutputPin()->Connect(out->InputPin()));

  // fmA closes: fmB's pins keep placeholders named after fmA's; the links
  // inside fmA leave nothing.
  auto life = MakeRef<LifeEvents>();
  // Watches PanelB2's input, one of fmB's two sinks of PanelA's output.
  life->watched = b2->InputPin();
  AddPinListener(life);
  // Resetting the ComponentPtr closes fmA while the listener is registered.
  fmA.reset();
  RemovePinListener(life);
  // A sink of the closing form's output takes the placeholder and is told of the change.
  EXPECT_EQ(life->events, (std::vector<std::string>{"linked placeholder", "changed", "changed"}));
  EXPECT_EQ(life->placeholdersMade, 2);  // one for PanelA.OutputPin, whichever sink keeps it
  // The number of PinLinked events whose other end was a placeholder, across all pins.
  EXPECT_EQ(life->linkedToPlaceholders, 2);
  EXPECT_EQ(life->rootDestroying.size(), 6u);  // fmA's six pins
  // Both fmB sinks of PanelA now share one source placeholder, named after PanelA's output.
  TOWBasicPin* source = b.part->InputPin()->SourcePin();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->GetIsRealPin());
  EXPECT_EQ(source->GetFullName(true), "fmA.PanelA.OutputPin");
  EXPECT_EQ(source->GetPinType(), TOWPinType::ptSource);
  EXPECT_EQ(b2->InputPin()->SourcePin(), source);
  ASSERT_EQ(Sinks(b.part->OutputPin()).size(), 1u);
  // PanelB's output keeps its one sink, now a sink placeholder named after Out's input in fmA.
  TOWBasicPin* sink = b.part->OutputPin()->GetSinkPin(0);
  EXPECT_EQ(sink->GetFullIdentName(true), "fmA.Out.InputPin");
  EXPECT_EQ(sink->GetPinType(), TOWPinType::ptSink);
  // Two placeholders are left: one source and one sink.
  EXPECT_EQ(UnloadedPins().size(), 2u);

  // Loaded again, fmA's pins take their links back.
  DesignedForm<TLinkAudioIn> again("fmA", "PanelA");
  auto* outAgain = AddNamed<TLinkAudioOut>(again.form.get(), "Out");
  // Each real pin adopts the placeholder with its name. Once both have done so, no placeholder is
  // left.
  again.part->OutputPin()->AdoptUnloadedPin();
  outAgain->InputPin()->AdoptUnloadedPin();
  EXPECT_EQ(b.part->InputPin()->SourcePin(), again.part->OutputPin());
  EXPECT_EQ(b2->InputPin()->SourcePin(), again.part->OutputPin());
  EXPECT_EQ(Sinks(b.part->OutputPin()), std::vector<TOWBasicPin*>{outAgain->InputPin()});
  EXPECT_TRUE(UnloadedPins().empty());

  // Closing the sink's form leaves placeholders on the source's side.
  b.form.reset();
  ASSERT_EQ(Sinks(again.part->OutputPin()).size(), 2u);
  EXPECT_EQ(again.part->OutputPin()->GetSinkPin(1)->GetFullName(true), "fmB.PanelB.InputPin");
  EXPECT_EQ(outAgain->InputPin()->SourcePin()->GetFullName(true), "fmB.PanelB.OutputPin");
}

// A form that is not designing closes by dropping its links to other forms, and it reports no pin
// with ARootDestroying.
TEST_F(PinLinksTest, ARunningFormThatClosesLeavesNoPlaceholder) {
  auto a = NamedForm("fmA");
  auto* in = AddNamed<TLinkAudioIn>(a.get(), "PanelA");
  auto b = NamedForm("fmB");
  auto* f = AddNamed<TLinkFilter>(b.get(), "PanelB");
  ASSERT_TRUE(f->InputPin()->Connect(in->OutputPin()));
  auto life = MakeRef<LifeEvents>();
  AddPinListener(life);
  a.reset();
  RemovePinListener(life);
  // No pin went with ARootDestroying set, because fmA was not designing.
  EXPECT_TRUE(life->rootDestroying.empty());
  // The link is dropped, not moved to a placeholder.
  EXPECT_EQ(f->InputPin()->SourcePin(), nullptr);
  EXPECT_TRUE(UnloadedPins().empty());
}

// A form whose links are being read is not yet designed: one that closes
// then keeps nothing of its links to other forms, whichever end it holds.
TEST_F(PinLinksTest, ADesignedFormClosedWhileLinksAreReadLeavesNoPlaceholder) {
  // Runs once with the sink's form closing and once with the source's form closing.
  for (bool sinkCloses : {true, false}) {
    SCOPED_TRACE(sinkCloses ? "the sink's form" : "the source's form");
    DesignedForm<TLinkAudioIn> a("fmA", "PanelA");
    DesignedForm<TLinkFilter> b("fmB", "PanelB");
    ASSERT_TRUE(b.part->InputPin()->Connect(a.part->OutputPin()));
    {
      // The form is closed while a link-reading scope is open, which the comment above treats as
      // the form not yet being designed.
      TOWFormLinkReading reading;
      (sinkCloses ? b.form : a.form).reset();
    }
    // Neither direction leaves a placeholder, and the surviving end has no link.
    EXPECT_TRUE(UnloadedPins().empty());
    if (sinkCloses)
      EXPECT_EQ(a.part->OutputPin()->SinkCount(), 0);
    else
      EXPECT_EQ(b.part->InputPin()->SourcePin(), nullptr);
  }
}

// A placeholder linked from two outputs loses only the link that is disconnected; it stays with
// the other link until a real pin adopts it.
TEST_F(PinLinksTest, AnOutputUnlinkedFromAPlaceholderLeavesItTheOthersLinks) {
  auto form = NamedForm("fmMain");
  auto* a = AddNamed<TLinkAudioIn>(form.get(), "A");
  auto* b = AddNamed<TLinkAudioIn>(form.get(), "B");
  const std::string name = "fmMain.Later.InputPin";
  TOWBasicPin* p = PinGetByNameCreate(form.get(), TOWPinType::ptSink, name, name, "");
  {
    TOWFormLinkReading reading;
    // Both A and B link their outputs to the same sink placeholder.
    ASSERT_TRUE(a->OutputPin()->Connect(p));
    ASSERT_TRUE(b->OutputPin()->Connect(p));
  }
  // Only A's link goes, and the placeholder survives because B's link is still on it.
  a->OutputPin()->Disconnect();
  ASSERT_EQ(UnloadedPins().size(), 1u);
  EXPECT_TRUE(p->IsConnectedTo(b->OutputPin()));
  EXPECT_FALSE(p->IsConnectedTo(a->OutputPin()));
  auto* later = AddNamed<TLinkFilter>(form.get(), "Later");
  // Adoption hands over the single remaining link, so Later's input takes B's output as its
  // source.
  later->InputPin()->AdoptUnloadedPin();
  EXPECT_EQ(later->InputPin()->SourcePin(), b->OutputPin());
  EXPECT_EQ(Sinks(a->OutputPin()), std::vector<TOWBasicPin*>{});
  // A placeholder whose last link goes, goes too.
  TOWBasicPin* q = PinGetByNameCreate(form.get(), TOWPinType::ptSink, "fmMain.Never.InputPin", "", "");
  {
    TOWFormLinkReading reading;
    ASSERT_TRUE(a->OutputPin()->Connect(q));
  }
  // Dropping q's only link also removes q.
  a->OutputPin()->DisconnectFrom(q);
  EXPECT_TRUE(UnloadedPins().empty());
}

// When a link is placed after a placeholder, the after-pin reference moves to the real pin that
// adopts that placeholder.
TEST_F(PinLinksTest, LinksServedAfterAPlaceholderAreServedAfterThePinThatAdoptsIt) {
  auto form = NamedForm("fmMain");
  auto* a = AddNamed<TLinkAudioIn>(form.get(), "A");
  auto* second = AddNamed<TLinkFilter>(form.get(), "Second");
  const std::string name = "fmMain.Later.InputPin";
  TOWBasicPin* p = PinGetByNameCreate(form.get(), TOWPinType::ptSink, name, name, "");
  {
    TOWFormLinkReading reading;
    ASSERT_TRUE(a->OutputPin()->Connect(p));
    // ConnectAfter(X, Y) links X and places it after Y among A's sinks, so Second's input is
    // placed after the placeholder.
    ASSERT_TRUE(a->OutputPin()->ConnectAfter(second->InputPin(), p));
  }
  auto* later = AddNamed<TLinkFilter>(form.get(), "Later");
  later->InputPin()->AdoptUnloadedPin();
  EXPECT_TRUE(UnloadedPins().empty());
  // Second's input now follows Later's input, the pin that took the placeholder's place.
  EXPECT_EQ(a->OutputPin()->GetAfterPin(second->InputPin()), later->InputPin());
}

// When the pin that a placeholder was placed after is destroyed, the placeholder survives and both
// ends forget that after-pin.
TEST_F(PinLinksTest, APlaceholderForgetsAnAfterPinThatGoes) {
  auto form = NamedForm("fmMain");
  auto* a = AddNamed<TLinkAudioIn>(form.get(), "A");
  auto* first = AddNamed<TLinkFilter>(form.get(), "First");
  const std::string name = "fmMain.Later.InputPin";
  TOWBasicPin* p = PinGetByNameCreate(form.get(), TOWPinType::ptSink, name, name, "");
  ASSERT_TRUE(a->OutputPin()->Connect(first->InputPin()));
  // The placeholder is placed after First's input among A's sinks.
  ASSERT_TRUE(a->OutputPin()->ConnectAfter(p, first->InputPin()));
  // Seen from the sink side, GetAfterPin with the source returns the pin this one follows.
  ASSERT_EQ(p->GetAfterPin(a->OutputPin()), first->InputPin());
  form->RemoveComponent(first);
  first->Destroy();
  // The placeholder survives First's destruction because A's link still holds it.
  ASSERT_EQ(UnloadedPins().size(), 1u);
  // Neither the placeholder nor A's output still names First's input as an after-pin.
  EXPECT_EQ(p->GetAfterPin(a->OutputPin()), nullptr);
  EXPECT_EQ(a->OutputPin()->GetAfterPin(p), nullptr);
}

// A source given by both an identifier and a display name keeps both. The display form is used
// only by GetFullName(true).
TEST_F(PinLinksTest, ASourceNamedByIdentifierAndDisplayNameKeepsBoth) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  // SourcePin is written as a parenthesized pair: an identifier name, then a quoted display name.
  ReadRootComponent(*form, ObjectTextToBinary(R"(
object fmMain: TLinkForm
  object A: TLinkAudioOut
    InputPin.Form = fmMain
    InputPin.SourcePin = (
      fmMain.Mix.Outs._Item0.Pin
      'fmMain.Mix.Outs[0].Pin')
  end
end
)"));
  TOWBasicPin* s = Find<TLinkAudioOut>(form.get(), "A")->InputPin()->SourcePin();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFullIdentName(true), "fmMain.Mix.Outs._Item0.Pin");
  EXPECT_EQ(s->GetFullName(true), "fmMain.Mix.Outs[0].Pin");
  // Without root the name is built from the identifier form, not from the display form.
  EXPECT_EQ(s->GetFullName(false), "Mix.Outs._Item0.Pin");
  // A placeholder is named by the last segment of its display name.
  EXPECT_EQ(s->Name(), "Pin");
  EXPECT_EQ(s->GetSaveName(), "Pin");
  // Written again, the entry still holds the identifier followed by the display string, in the
  // same form it was read.
  EXPECT_TRUE(Contains(WriteRootComponent(*form),
                       Join({{1}, Ident("fmMain.Mix.Outs._Item0.Pin"), Str("fmMain.Mix.Outs[0].Pin"), {0}})));
  // The same inside a source value with an after-pin.
  auto after = TComponent::CreateUnowned<TLinkForm>();
  // Here the name pair is nested inside a source value that also carries an after-pin identifier.
  ReadRootComponent(*after, ObjectTextToBinary(R"(
object fmAfter: TLinkForm
  object B: TLinkAudioOut
    InputPin.Form = fmAfter
    InputPin.SourcePin = ((
      (fmAfter.Mix.Outs._Item1.Pin 'fmAfter.Mix.Outs[1].Pin')
      fmAfter.F.InputPin))
  end
end
)"));
  TLinkAudioOut* b = Find<TLinkAudioOut>(after.get(), "B");
  s = b->InputPin()->SourcePin();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFullName(true), "fmAfter.Mix.Outs[1].Pin");
  // The after-pin is resolved from the second item, placed after the name pair.
  ASSERT_NE(s->GetAfterPin(b->InputPin()), nullptr);
  EXPECT_EQ(s->GetAfterPin(b->InputPin())->GetFullName(true), "fmAfter.F.InputPin");
}

// Registry pin lists keep each pin once and look pins up by identifier or display name.
TEST_F(PinLinksTest, PinListsOfTheRegistriesHoldAPinOnceAndFindItByName) {
  auto form = NamedForm("fmMain");
  auto* lp = AddNamed<TLinkFilter>(form.get(), "ALLowPass1");
  TOWInternalPinList list;
  // Add returns the index of the pin in the list.
  EXPECT_EQ(list.Add(lp->InputPin()), 0);
  EXPECT_EQ(list.Add(lp->OutputPin()), 1);
  EXPECT_EQ(list.Add(lp->InputPin()), 0);  // held already: its index
  EXPECT_EQ(list.Pins(), (std::vector<TOWBasicPin*>{lp->InputPin(), lp->OutputPin()}));
  // The identifier lookup takes a name with root under the given root. The display lookup with a
  // null root takes a name below the root.
  EXPECT_EQ(list.GetByIdentName(form.get(), "fmMain.ALLowPass1.OutputPin"), lp->OutputPin());
  EXPECT_EQ(list.GetByDisplayName(nullptr, "ALLowPass1.InputPin"), lp->InputPin());
  // An existing pin of the list is returned, and no placeholder is made.
  EXPECT_EQ(list.GetByNameCreate(form.get(), TOWPinType::ptSink, "fmMain.ALLowPass1.InputPin", "", ""), lp->InputPin());
  // A name no pin of the list has makes a placeholder, though the pin
  // registry knows the pin.
  TOWBasicPin* made = list.GetByNameCreate(form.get(), TOWPinType::ptSource, "fmMain.ALLowPass1.OutputPinX",
                                           "fmMain.ALLowPass1.OutputPinX", "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(UnloadedPins(), std::vector<TOWUnloadedPin*>{static_cast<TOWUnloadedPin*>(made)});
  // An empty identifier name gives null, even with a display name, and no placeholder is made.
  EXPECT_EQ(list.GetByNameCreate(form.get(), TOWPinType::ptSource, "", "x", ""), nullptr);
  EXPECT_TRUE(list.Remove(lp->InputPin()));
  // The second Remove finds nothing and returns false.
  EXPECT_FALSE(list.Remove(lp->InputPin()));
  // Once the input pin is removed, the output pin moves down to index 0.
  EXPECT_EQ(list.IndexOf(lp->OutputPin()), 0);
  // An owning list destroys a pin it gives up.
  TOWPinListBasic owning(/*AOwnsPins=*/true);
  auto pin = std::make_unique<TTestSinkPin>(lp, "owned", nullptr, std::vector<Guid>{TypeA});
  TOWBasicPin* owned = pin.get();
  owning.Add(pin.release());
  EXPECT_TRUE(owning.Remove(owned));
  auto all = RegisteredPins();
  // The removed pin is gone from the registry, so it was destroyed.
  EXPECT_EQ(std::find(all.begin(), all.end(), owned), all.end());
  EXPECT_EQ(owning.Count(), 0);
}

// A name met before its pin exists makes one source placeholder. Every later lookup of that name
// returns the same placeholder until the real pin adopts it.
TEST_F(PinLinksTest, AForwardReferenceMakesOnePlaceholderThatTheRealPinAdopts) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* out = TComponent::Create<TLinkAudioOut>(form.get());
  out->SetName("ALAudioOut1");
  const std::string name = "fmMain.ALLowPass1.OutputPin";

  TOWBasicPin* p = PinGetByNameCreate(form.get(), TOWPinType::ptSource, name, name, "fmMain.ALAudioOut1.InputPin");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetPinType(), TOWPinType::ptSource);
  EXPECT_EQ(p->GetFullName(false), "ALLowPass1.OutputPin");
  EXPECT_EQ(p->GetFullIdentName(false), "ALLowPass1.OutputPin");
  EXPECT_EQ(p->GetFullIdentName(true), name);
  // Told of a link to no pin, it records none.
  p->AddSinkEntry(nullptr, nullptr);
  EXPECT_FALSE(p->IsConnected());
  // Asking again for the same name returns the same placeholder rather than a second one.
  EXPECT_EQ(PinGetByNameCreate(form.get(), TOWPinType::ptSource, name, name, "x"), p);
  // An empty identifier name gives null, even with a display name.
  EXPECT_EQ(PinGetByNameCreate(form.get(), TOWPinType::ptSource, "", name, "x"), nullptr);
  // A pin found by its display name when its identifier name is not the one given.
  EXPECT_EQ(PinGetByNameCreate(form.get(), TOWPinType::ptSink, "fmMain.ALAudioOut1.Other", "ALAudioOut1.InputPin", "x"),
            out->InputPin());
  // The display-name lookup above found a real pin, so there is still only one placeholder.
  EXPECT_EQ(UnloadedPins().size(), 1u);
  // A placeholder keeps the root that made it only when it names that root.
  EXPECT_EQ(static_cast<TOWUnloadedPin*>(p)->LoadRoot(), form.get());
  // A name under fmOther, not under the form passed in, makes a placeholder with a null LoadRoot.
  auto* elsewhere = PinGetByNameCreate(form.get(), TOWPinType::ptSink, "fmOther.X.Pin", "fmOther.X.Pin", "");
  EXPECT_EQ(static_cast<TOWUnloadedPin*>(elsewhere)->LoadRoot(), nullptr);
  // It has no links, so RemoveIfUnused takes it away and only p is left.
  elsewhere->RemoveIfUnused();
  // A placeholder accepts any link, but no place after another pin.
  EXPECT_TRUE(p->CanConnectAfter(out->InputPin(), nullptr, true));
  EXPECT_FALSE(p->CanConnectAfter(out->InputPin(), out->InputPin(), true));
  ASSERT_TRUE(out->InputPin()->Connect(p));
  EXPECT_EQ(out->InputPin()->SourcePin(), p);
  EXPECT_TRUE(p->IsConnectedTo(out->InputPin()));

  auto* lp = TComponent::Create<TLinkFilter>(form.get());
  lp->SetName("ALLowPass1");
  // Adoption moves the sink to the real pin and removes the placeholder.
  lp->OutputPin()->AdoptUnloadedPin();
  EXPECT_EQ(out->InputPin()->SourcePin(), lp->OutputPin());
  EXPECT_EQ(Sinks(lp->OutputPin()), std::vector<TOWBasicPin*>{out->InputPin()});
  EXPECT_TRUE(UnloadedPins().empty());
  auto all = RegisteredPins();
  // The placeholder is gone from the pin registry, not only from the placeholder list.
  EXPECT_EQ(std::find(all.begin(), all.end(), p), all.end());
  // The name now resolves to the real pin.
  EXPECT_EQ(PinGetByIdentName(form.get(), name), lp->OutputPin());
}

// A placeholder counts each link once, however often the same link is made. On adoption it hands
// its links over in reverse order of how they were made.
TEST_F(PinLinksTest, APlaceholderRecordsALinkOnceAndHandsItsLinksOverLastFirst) {
  auto form = NamedForm("fmMain");
  auto* s1 = AddNamed<TLinkFilter>(form.get(), "S1");
  auto* s2 = AddNamed<TLinkFilter>(form.get(), "S2");
  const std::string name = "fmMain.Later.OutputPin";
  TOWBasicPin* p = PinGetByNameCreate(form.get(), TOWPinType::ptSource, name, name, "");
  {
    TOWFormLinkReading reading;
    // The same sink is connected twice; the count below shows it is held once.
    ASSERT_TRUE(p->Connect(s1->InputPin()));
    ASSERT_TRUE(p->Connect(s1->InputPin()));
    ASSERT_TRUE(s2->InputPin()->Connect(p));
  }
  // The two links are S1's input and S2's input.
  EXPECT_EQ(p->ConnectedPinCount(), 2);
  // An output linked to a placeholder twice has one link to it.
  auto* out = AddNamed<TLinkAudioIn>(form.get(), "Out");
  TOWBasicPin* q = PinGetByNameCreate(form.get(), TOWPinType::ptSink, "fmMain.Later.InputPin", "", "");
  {
    TOWFormLinkReading reading;
    ASSERT_TRUE(out->OutputPin()->Connect(q));
    ASSERT_TRUE(out->OutputPin()->Connect(q));
  }
  EXPECT_EQ(out->OutputPin()->SinkCount(), 1);
  EXPECT_EQ(q->ConnectedPinCount(), 1);
  std::vector<std::string> linked;
  struct Linked : IOWPinListener {
    std::vector<std::string>* linked;
    void PinLinked(TOWBasicPin* pin, TOWPinObject*) override { linked->push_back(pin->GetFullName(false)); }
  };
  auto l = MakeRef<Linked>();
  l->linked = &linked;
  auto* later = AddNamed<TLinkFilter>(form.get(), "Later");
  AddPinListener(l);
  // Adoption reports S2's input first, then S1's, the reverse of the order the links were made.
  later->OutputPin()->AdoptUnloadedPin();
  RemovePinListener(l);
  EXPECT_EQ(linked, (std::vector<std::string>{"S2.InputPin", "S1.InputPin"}));
}

// While an editor holds a placeholder, it survives losing its last link. Once the editor lets go,
// it is removed because it has no links.
TEST_F(PinLinksTest, APlaceholderHeldByAnEditorStaysWithoutLinks) {
  auto form = NamedForm("fmMain");
  auto* out = AddNamed<TLinkAudioOut>(form.get(), "Out");
  auto* p = static_cast<TOWUnloadedPin*>(
      PinGetByNameCreate(form.get(), TOWPinType::ptSource, "fmMain.Gone.OutputPin", "fmMain.Gone.OutputPin", ""));
  // Marked as held by an editor before it is linked and unlinked.
  p->SetInEditor(true);
  ASSERT_TRUE(out->InputPin()->Connect(p));
  out->InputPin()->Disconnect();
  ASSERT_EQ(UnloadedPins().size(), 1u);
  // Releasing the editor hold on a placeholder with no links removes it.
  p->SetInEditor(false);
  EXPECT_TRUE(UnloadedPins().empty());
}

// Without an editor hold, the placeholder goes as soon as its last link is dropped.
TEST_F(PinLinksTest, APlaceholderWithoutLinksGoesWhenItsLastLinkIsDropped) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* out = TComponent::Create<TLinkAudioOut>(form.get());
  out->SetName("Out");
  TOWBasicPin* p =
      PinGetByNameCreate(form.get(), TOWPinType::ptSource, "fmMain.Gone.OutputPin", "fmMain.Gone.OutputPin", "");
  ASSERT_TRUE(out->InputPin()->Connect(p));
  out->InputPin()->Disconnect();
  EXPECT_TRUE(UnloadedPins().empty());
  EXPECT_EQ(out->InputPin()->SourcePin(), nullptr);
}

// The main window's graph, stored in the order the form data keeps it.
constexpr const char* kMainWindow = R"(
object fmMain: TLinkForm
  object ALAudioOut1: TLinkAudioOut
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALLowPass1.OutputPin
  end
  object ALAudioIn1: TLinkAudioIn
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (
      fmMain.ALGenericFilter1.InputPin
      fmMain.ALLowPass1.InputPin)
  end
  object ALGenericFilter1: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALAudioIn1.OutputPin
  end
  object ALBandStop1: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALLowPass1.OutputPin
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (
      fmMain.ALBandPass1.InputPin)
  end
  object ALBandPass1: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALBandStop1.OutputPin
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (
      fmMain.ALHighPass1.InputPin)
  end
  object ALLowPass1: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALAudioIn1.OutputPin
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (
      fmMain.ALBandStop1.InputPin
      fmMain.ALAudioOut1.InputPin)
  end
  object ALHighPass1: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALBandPass1.OutputPin
  end
end
)";

// Pointers to the seven components of kMainWindow, found by name in a read form.
struct MainGraph {
  TLinkAudioOut* out;
  TLinkAudioIn* in;
  TLinkFilter *generic, *bandStop, *bandPass, *lowPass, *highPass;
};

// Looks up each component of kMainWindow under the given form by its stored name.
MainGraph Graph(TComponent* form) {
  return {Find<TLinkAudioOut>(form, "ALAudioOut1"),    Find<TLinkAudioIn>(form, "ALAudioIn1"),
          Find<TLinkFilter>(form, "ALGenericFilter1"), Find<TLinkFilter>(form, "ALBandStop1"),
          Find<TLinkFilter>(form, "ALBandPass1"),      Find<TLinkFilter>(form, "ALLowPass1"),
          Find<TLinkFilter>(form, "ALHighPass1")};
}

// AInSinks: the capture's sinks in their order (the order read when empty).
void ExpectMainGraph(const MainGraph& g, std::vector<TOWBasicPin*> AInSinks = {}) {
  using V = std::vector<TOWBasicPin*>;
  // When no order is given, the capture's sinks are expected in the order stored in ALAudioIn1's
  // SinkPins: generic filter first, low-pass second.
  if (AInSinks.empty()) AInSinks = {g.generic->InputPin(), g.lowPass->InputPin()};
  EXPECT_EQ(Sinks(g.in->OutputPin()), AInSinks);
  EXPECT_EQ(Sinks(g.lowPass->OutputPin()), (V{g.bandStop->InputPin(), g.out->InputPin()}));
  EXPECT_EQ(Sinks(g.bandStop->OutputPin()), V{g.bandPass->InputPin()});
  EXPECT_EQ(Sinks(g.bandPass->OutputPin()), V{g.highPass->InputPin()});
  EXPECT_EQ(Sinks(g.highPass->OutputPin()), V{});
  EXPECT_EQ(Sinks(g.generic->OutputPin()), V{});
  EXPECT_EQ(g.out->InputPin()->SourcePin(), g.lowPass->OutputPin());
  EXPECT_EQ(g.generic->InputPin()->SourcePin(), g.in->OutputPin());
  EXPECT_EQ(g.lowPass->InputPin()->SourcePin(), g.in->OutputPin());
  EXPECT_EQ(g.bandStop->InputPin()->SourcePin(), g.lowPass->OutputPin());
  EXPECT_EQ(g.bandPass->InputPin()->SourcePin(), g.bandStop->OutputPin());
  EXPECT_EQ(g.highPass->InputPin()->SourcePin(), g.bandPass->OutputPin());
}

// Reading kMainWindow builds the whole graph with no placeholder left. Writing that form and
// reading it back gives the same graph and the same bytes.
TEST_F(PinLinksTest, TheMainWindowGraphStandsOnceItsFormDataIsRead) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form, ObjectTextToBinary(kMainWindow));
  ASSERT_EQ(form->ComponentCount(), 7);
  MainGraph g = Graph(form.get());
  ExpectMainGraph(g);
  EXPECT_TRUE(UnloadedPins().empty());
  // Every component was set up once, after loading, with its links made.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    // The cast assumes that every component class in the form derives from TLinkProbe.
    auto* c = dynamic_cast<TLinkProbe*>(form->Components(i));
    ASSERT_EQ(c->setUps.size(), 1u) << c->Name();
    EXPECT_FALSE(c->setUps[0].justCreated);
    // The capture is exempt from the linked check; every other component must have been set up
    // with its links made.
    EXPECT_TRUE(c->setUps[0].linked || c == g.in) << c->Name();
  }
  // Data runs down the graph read from the form.
  Ref<IOWNotifyOperation> op = MakeRef<TOWNotifyOperation>();
  // A notification sent from the capture's output reaches its two sinks.
  g.in->OutputPin()->Notify(op.get());
  EXPECT_EQ(g.out->InputPin()->received, 0);  // filters here do not pass data on
  EXPECT_EQ(g.lowPass->InputPin()->received, 1);
  EXPECT_EQ(g.generic->InputPin()->received, 1);

  // Written again, the form reads back into the same graph, its links in
  // the order written (delivery takes the capture's sinks in turns).
  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  // If delivery changed the order of the capture's sinks so that low-pass comes first, the copy is
  // expected to keep that new order.
  bool swapped = Sinks(g.in->OutputPin())[0] == g.lowPass->InputPin();
  auto copy = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*copy, bytes);
  MainGraph c = Graph(copy.get());
  using V = std::vector<TOWBasicPin*>;
  ExpectMainGraph(c, swapped ? V{c.lowPass->InputPin(), c.generic->InputPin()} : V{});
  // Writing the copy gives back exactly the bytes it was read from.
  EXPECT_EQ(WriteRootComponent(*copy), bytes);
  EXPECT_TRUE(UnloadedPins().empty());
}

// Link order is delivery order, so reading keeps the stored order of a
// source's sinks whichever end of each link is read first.
TEST_F(PinLinksTest, ReadingKeepsTheStoredOrderOfASourcesSinks) {
  struct Case {
    const char* what;
    const char* form;
  };
  const Case cases[] = {
      {"sinks read before the source", R"(
object fmMain: TLinkForm
  object A: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object B: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object C: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object S: TLinkAudioIn
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (fmMain.B.InputPin fmMain.C.InputPin fmMain.A.InputPin)
  end
end
)"},
      {"the source between its sinks", R"(
object fmMain: TLinkForm
  object A: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object S: TLinkAudioIn
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (fmMain.B.InputPin fmMain.C.InputPin fmMain.A.InputPin)
  end
  object B: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object C: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
end
)"},
      {"a sink that stores no link of its own", R"(
object fmMain: TLinkForm
  object A: TLinkFilter
  end
  object S: TLinkAudioIn
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (fmMain.B.InputPin fmMain.C.InputPin fmMain.A.InputPin)
  end
  object C: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
  object B: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.S.OutputPin
  end
end
)"},
  };
  auto sinkNames = [](TComponent* form) {
    std::vector<std::string> r;
    for (TOWBasicPin* p : Sinks(Find<TLinkAudioIn>(form, "S")->OutputPin())) r.push_back(p->GetFullName(false));
    return r;
  };
  // The order stored in S's SinkPins, which every case must keep on reading and after a round
  // trip.
  const std::vector<std::string> stored{"B.InputPin", "C.InputPin", "A.InputPin"};
  for (const Case& c : cases) {
    auto form = TComponent::CreateUnowned<TLinkForm>();
    ReadRootComponent(*form, ObjectTextToBinary(c.form));
    EXPECT_EQ(sinkNames(form.get()), stored) << c.what;
    EXPECT_TRUE(UnloadedPins().empty()) << c.what;
    std::vector<uint8_t> bytes = WriteRootComponent(*form);
    auto copy = TComponent::CreateUnowned<TLinkForm>();
    ReadRootComponent(*copy, bytes);
    EXPECT_EQ(sinkNames(copy.get()), stored) << c.what;
    // The rewritten copy must match the first write byte for byte.
    EXPECT_EQ(WriteRootComponent(*copy), bytes) << c.what;
  }
}

// The same data is read twice into one holder. The second form is renamed fmMain_1, and its stored
// fmMain names resolve to its own pins rather than to the first form's.
TEST_F(PinLinksTest, NamesStoredUnderOneFormNameResolveInAFormReadUnderAnother) {
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* first = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(*first, ObjectTextToBinary(kMainWindow));
  auto* second = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(*second, ObjectTextToBinary(kMainWindow));
  EXPECT_EQ(first->Name(), "fmMain");
  ASSERT_EQ(second->Name(), "fmMain_1");
  ExpectMainGraph(Graph(first));
  MainGraph g = Graph(second);
  ExpectMainGraph(g);
  // Names built after reading use the new root name, fmMain_1.
  EXPECT_EQ(g.lowPass->OutputPin()->GetFullName(true), "fmMain_1.ALLowPass1.OutputPin");
  EXPECT_TRUE(UnloadedPins().empty());
}

// A source that never appears leaves one source placeholder named as stored. Writing keeps the
// name, and the placeholder goes with its last link.
TEST_F(PinLinksTest, ASourceThatNeverAppearsLeavesTheSinkOnANamedPlaceholder) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(
object fmMain: TLinkForm
  object ALAudioOut1: TLinkAudioOut
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.ALMissing1.OutputPin
  end
end
)"));
  auto* out = Find<TLinkAudioOut>(form.get(), "ALAudioOut1");
  TOWBasicPin* s = out->InputPin()->SourcePin();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(UnloadedPins().size(), 1u);
  EXPECT_EQ(s, UnloadedPins()[0]);
  EXPECT_EQ(s->GetPinType(), TOWPinType::ptSource);
  EXPECT_EQ(s->GetFullIdentName(true), "fmMain.ALMissing1.OutputPin");
  // CreatedFrom names the pin whose link made the placeholder, here the sink that named the
  // missing source.
  EXPECT_EQ(UnloadedPins()[0]->CreatedFrom(), "fmMain.ALAudioOut1.InputPin");
  // Written again, the sink still names the missing pin.
  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  EXPECT_TRUE(Contains(bytes, Ident("fmMain.ALMissing1.OutputPin")));
  form.reset();
  EXPECT_TRUE(UnloadedPins().empty());  // the sink went, and with it the placeholder's last link
}

// Four sink entries are written: identifier only; identifier with after-pin; identifier with
// display name; and all three. The test then reads them back and checks that each link and
// after-pin returns.
TEST_F(PinLinksTest, AllFourSinkEntryEncodingsRoundTrip) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("Src");
  auto* f1 = TComponent::Create<TLinkFilter>(form.get());
  f1->SetName("F1");
  auto* f2 = TComponent::Create<TLinkFilter>(form.get());
  f2->SetName("F2");
  auto* mix = TComponent::Create<TLinkMixer>(form.get());
  mix->SetName("Mix");
  mix->Channels()->Add();
  mix->Channels()->Add();
  auto* quiet = TComponent::Create<TLinkAudioIn>(form.get());
  quiet->SetName("Quiet");
  TOWSourcePin* out = src->OutputPin();
  ASSERT_TRUE(out->Connect(f1->InputPin()));                        // identifier
  ASSERT_TRUE(out->ConnectAfter(f2->InputPin(), f1->InputPin()));   // identifier, after-pin
  ASSERT_TRUE(out->Connect(mix->Channel(0)));                       // identifier, display
  ASSERT_TRUE(out->ConnectAfter(mix->Channel(1), f2->InputPin()));  // all three

  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  // F1's entry holds only its identifier name, because its display name would be the same.
  EXPECT_TRUE(Contains(bytes, Join({{1}, Ident("fmMain.F1.InputPin")})));
  // Channel 1's entry holds its identifier, then its after-pin's identifier, then its display
  // string, because the display form differs.
  EXPECT_TRUE(Contains(bytes, Join({{1},
                                    Ident("fmMain.Mix.Channels._Item1.Pin"),
                                    Ident("fmMain.F2.InputPin"),
                                    Str("fmMain.Mix.Channels[1].Pin"),
                                    {0}})));
  // The source with an after-pin, at the sink: ((name) after-pin).
  EXPECT_TRUE(Contains(bytes, Join({{1, 1}, Ident("fmMain.Src.OutputPin"), Ident("fmMain.F1.InputPin"), {0, 0}})));
  // A source without sinks stores neither its sinks nor its form (Quiet is
  // stored last).
  std::string text(bytes.begin(), bytes.end());
  // Quiet is stored last, so no "OutputPin" after its name means it stored nothing for its pin.
  size_t at = text.find("Quiet");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find("OutputPin", at), std::string::npos);

  auto copy = TComponent::CreateUnowned<TLinkForm>();
  ReadRootComponent(*copy, bytes);
  EXPECT_TRUE(UnloadedPins().empty());
  auto* rsrc = Find<TLinkAudioIn>(copy.get(), "Src");
  auto* r1 = Find<TLinkFilter>(copy.get(), "F1");
  auto* r2 = Find<TLinkFilter>(copy.get(), "F2");
  auto* rmix = Find<TLinkMixer>(copy.get(), "Mix");
  ASSERT_EQ(rmix->Channels()->Count(), 2);
  TOWSourcePin* rout = rsrc->OutputPin();
  // Sinks come back in the order they were linked, each with its after-pin.
  EXPECT_EQ(Sinks(rout),
            (std::vector<TOWBasicPin*>{r1->InputPin(), r2->InputPin(), rmix->Channel(0), rmix->Channel(1)}));
  EXPECT_EQ(rout->GetAfterPin(r1->InputPin()), nullptr);
  EXPECT_EQ(rout->GetAfterPin(r2->InputPin()), r1->InputPin());
  EXPECT_EQ(rout->GetAfterPin(rmix->Channel(0)), nullptr);
  EXPECT_EQ(rout->GetAfterPin(rmix->Channel(1)), r2->InputPin());
  EXPECT_EQ(rmix->Channel(1)->SourcePin(), rout);
  EXPECT_EQ(Sinks(Find<TLinkAudioIn>(copy.get(), "Quiet")->OutputPin()), std::vector<TOWBasicPin*>{});
  EXPECT_EQ(WriteRootComponent(*copy), bytes);
}

// A stored name is given the new root only when it starts with the stored root name followed by a
// dot.
TEST_F(PinLinksTest, OnlyNamesUnderTheStoredRootFollowedByADotAreReRooted) {
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* first = TComponent::Create<TLinkForm>(holder.get());
  first->SetName("fmMain");
  auto* form = TComponent::Create<TLinkForm>(holder.get());
  ReadRootComponent(
      *form,
      ObjectTextToBinary("object fmMain: TLinkForm\n object A: TLinkAudioOut\n  InputPin.Form = fmMain\n end\nend\n"));
  ASSERT_EQ(form->Name(), "fmMain_1");
  TOWPin* pin = Find<TLinkAudioOut>(form, "A")->InputPin();
  // The pin keeps the form name it was stored under, fmMain, although the form was read as
  // fmMain_1.
  EXPECT_EQ(pin->LoadFormName(), "fmMain");
  // "fmMain2" starts with "fmMain" but no dot follows, and a bare "fmMain" has no dot, so both
  // stay as stored, as does a name under another root.
  const std::pair<const char*, const char*> cases[] = {
      {"fmMain.X.Pin", "fmMain_1.X.Pin"},
      {"fmMain2.X.Pin", "fmMain2.X.Pin"},
      {"fmMain", "fmMain"},
      {"Other.X.Pin", "Other.X.Pin"},
  };
  for (auto& [stored, read] : cases) EXPECT_EQ(pin->ReRootName(stored), read) << stored;
}

// Identifier and display lookups resolve a name below the root under the given root, and a name
// with root under the root it names.
TEST_F(PinLinksTest, LookUpsKeepEachRootsPinsApart) {
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* a = TComponent::Create<TLinkForm>(holder.get());
  a->SetName("fmA");
  auto* b = TComponent::Create<TLinkForm>(holder.get());
  b->SetName("fmB");
  auto* fa = TComponent::Create<TLinkFilter>(a);
  fa->SetName("F");
  auto* fb = TComponent::Create<TLinkFilter>(b);
  fb->SetName("F");
  EXPECT_EQ(PinGetByIdentName(a, "F.InputPin"), fa->InputPin());
  EXPECT_EQ(PinGetByIdentName(b, "F.InputPin"), fb->InputPin());
  // A name with another root's prefix resolves under that root, whatever root is passed.
  EXPECT_EQ(PinGetByIdentName(a, "fmB.F.InputPin"), fb->InputPin());
  EXPECT_EQ(PinGetByIdentName(b, "fmA.F.OutputPin"), fa->OutputPin());
  EXPECT_EQ(PinGetByDisplayName(b, "F.OutputPin"), fb->OutputPin());
  // An unknown name gives null; this lookup makes no placeholder.
  EXPECT_EQ(PinGetByIdentName(a, "fmA.G.InputPin"), nullptr);
}

// A link's text names the other end without root when it shares the pin's root, with root
// otherwise, and as a count when there are several links.
TEST_F(PinLinksTest, LinkTextsNameTheOtherEndWithItsRootOnlyWhenItDiffers) {
  auto holder = TComponent::CreateUnowned<TLinkForm>();
  auto* a = TComponent::Create<TLinkForm>(holder.get());
  a->SetName("fmA");
  auto* b = TComponent::Create<TLinkForm>(holder.get());
  b->SetName("fmB");
  auto* src = TComponent::Create<TLinkAudioIn>(a);
  src->SetName("In");
  auto* near = TComponent::Create<TLinkFilter>(a);
  near->SetName("Near");
  auto* far = TComponent::Create<TLinkFilter>(b);
  far->SetName("Far");
  TOWSourcePin* out = src->OutputPin();
  EXPECT_EQ(GetLinkDisplayName(out), "(Disconnected)");
  EXPECT_EQ(GetLinkDisplayName(near->InputPin()), "(Disconnected)");
  // Same root, so each end's text drops the root segment.
  ASSERT_TRUE(out->Connect(near->InputPin()));
  EXPECT_EQ(GetLinkDisplayName(out), "Near.InputPin");
  EXPECT_EQ(GetLinkDisplayName(near->InputPin()), "In.OutputPin");
  out->Disconnect();
  // Far sits under fmB, so the texts on both sides carry the other end's root.
  ASSERT_TRUE(out->Connect(far->InputPin()));
  EXPECT_EQ(GetLinkDisplayName(out), "fmB.Far.InputPin");
  EXPECT_EQ(GetLinkDisplayName(far->InputPin()), "fmA.In.OutputPin");
  // A pin of another root is linked only under its name with root.
  EXPECT_TRUE(out->IsLinkedTo("fmB.Far.InputPin"));
  EXPECT_FALSE(out->IsLinkedTo("Far.InputPin"));
  EXPECT_TRUE(far->InputPin()->IsLinkedTo("fmA.In.OutputPin"));
  EXPECT_FALSE(far->InputPin()->IsLinkedTo("In.OutputPin"));
  // out now feeds Near and Far, so its text gives the number of links.
  ASSERT_TRUE(out->Connect(near->InputPin()));
  EXPECT_EQ(GetLinkDisplayName(out), "( 2 Links )");
}

// TryLinkTo links to the pin with the given name when one exists and to a placeholder otherwise.
// "nil" unlinks.
TEST_F(PinLinksTest, ASinkLinksByNameToAPinOrAPlaceholder) {
  auto form = TComponent::CreateUnowned<TLinkForm>();
  form->SetName("fmMain");
  auto* src = TComponent::Create<TLinkAudioIn>(form.get());
  src->SetName("In");
  auto* f = TComponent::Create<TLinkFilter>(form.get());
  f->SetName("F");
  TOWSinkPin* pin = f->InputPin();
  EXPECT_TRUE(pin->TryLinkTo(nullptr, "fmMain.In.OutputPin", "fmMain.In.OutputPin", false));
  EXPECT_EQ(pin->SourcePin(), src->OutputPin());
  // No pin has this name, so the sink is linked to a new placeholder and its link to In's output
  // is dropped.
  EXPECT_TRUE(pin->TryLinkTo(nullptr, "fmMain.Later.OutputPin", "fmMain.Later.OutputPin", false));
  ASSERT_EQ(UnloadedPins().size(), 1u);
  EXPECT_EQ(pin->SourcePin(), UnloadedPins()[0]);
  EXPECT_EQ(src->OutputPin()->SinkCount(), 0);
  // Linked to a pin again, it leaves the placeholder nothing to stand for.
  EXPECT_TRUE(pin->Connect(src->OutputPin()));
  EXPECT_TRUE(UnloadedPins().empty());
  EXPECT_TRUE(pin->TryLinkTo(nullptr, "fmMain.Later.OutputPin", "fmMain.Later.OutputPin", false));
  ASSERT_EQ(UnloadedPins().size(), 1u);
  // "nil" clears the source, and the placeholder goes with its last link.
  EXPECT_TRUE(pin->TryLinkTo(nullptr, "nil", "", false));
  EXPECT_EQ(pin->SourcePin(), nullptr);
  EXPECT_TRUE(UnloadedPins().empty());
}

// Each malformed link value makes the read throw EReadError and leaves the form with no
// components.
TEST_F(PinLinksTest, BrokenLinkEntriesRaiseReadErrors) {
  const char* cases[] = {
      // an identifier where the list of sinks must start
      "object fmMain: TLinkForm\n object A: TLinkAudioIn\n  OutputPin.SinkPins = fmMain.B.InputPin\n end\nend\n",
      // a number where a pin name must be
      "object fmMain: TLinkForm\n object A: TLinkAudioOut\n  InputPin.SourcePin = 12\n end\nend\n",
      // a sink entry list without its identifier
      "object fmMain: TLinkForm\n object A: TLinkAudioIn\n  OutputPin.SinkPins = (('x'))\n end\nend\n",
      // a source list with a number for the after-pin
      ("object fmMain: TLinkForm\n object A: TLinkAudioOut\n  InputPin.SourcePin = ((fmMain.B.OutputPin 3))\n "
       "end\nend\n"),
  };
  for (const char* text : cases) {
    auto form = TComponent::CreateUnowned<TLinkForm>();
    EXPECT_THROW(ReadRootComponent(*form, ObjectTextToBinary(text)), EReadError) << text;
    // Component A, which was being read, is not kept after the error.
    EXPECT_EQ(form->ComponentCount(), 0);
    // Placeholders are cleared between cases so each case starts with none.
    ClearUnloadedPins();
  }
}

// A read that fails part way keeps the links completed before the bad entry, at both ends, and
// drops the placeholder for the name read last.
TEST_F(PinLinksTest, ABrokenEntryLeavesTheLinksReadBeforeItWholeAndNoPlaceholder) {
  auto form = NamedForm("fmMain");
  auto* src = AddNamed<TLinkAudioIn>(form.get(), "Src");
  auto* f1 = AddNamed<TLinkFilter>(form.get(), "F1");
  auto* f2 = AddNamed<TLinkFilter>(form.get(), "F2");
  struct Case {
    const char* what;
    std::vector<uint8_t> value;
    bool sinks;  // read by the source pin, else by F1's input pin
  } cases[] = {
      {"a sink entry with a number after its after-pin",
       Join({{1},
             Ident("fmMain.F2.InputPin"),
             {1},
             Ident("fmMain.F1.InputPin"),
             Ident("fmMain.Later.InputPin"),
             {2, 5},
             {0},
             {0}}),
       true},
      {"a sink list that ends too early", Join({{1}, Ident("fmMain.F2.InputPin"), {1}, Ident("fmMain.Later.InputPin")}),
       true},
      {"a source with an after-pin and a number",
       Join({{1, 1}, Ident("fmMain.Src.OutputPin"), Ident("fmMain.Later.InputPin"), {2, 3}, {0}, {0}}), false},
  };
  for (auto& c : cases) {
    // Links from the previous case are dropped first, so each case starts with Src's output
    // unlinked.
    src->OutputPin()->Disconnect();
    // The raw value is fed straight to the pin's read method, outside any form read.
    TReader reader(c.value);
    if (c.sinks)
      EXPECT_THROW(src->OutputPin()->ReadSinkPins(reader), EReadError) << c.what;
    else
      EXPECT_THROW(f1->InputPin()->ReadSourcePin(reader), EReadError) << c.what;
    // Each link is whole at both ends; the name read last made nothing.
    std::vector<TOWBasicPin*> expected;
    // Only sink lists complete an entry before the bad one, which is F2's input.
    if (c.sinks) expected.push_back(f2->InputPin());
    EXPECT_EQ(Sinks(src->OutputPin()), expected) << c.what;
    EXPECT_EQ(f2->InputPin()->SourcePin(), c.sinks ? src->OutputPin() : nullptr) << c.what;
    EXPECT_EQ(f1->InputPin()->SourcePin(), nullptr) << c.what;
    EXPECT_TRUE(UnloadedPins().empty()) << c.what;
  }
}

// A form read that fails part way keeps no component it made and no link from an existing pin to
// such a component.
TEST_F(PinLinksTest, AFormThatFailsHalfWayLeavesNoLinkToWhatItMade) {
  auto form = NamedForm("fmMain");
  auto* src = AddNamed<TLinkAudioIn>(form.get(), "Src");
  EXPECT_THROW(ReadRootComponent(*form, ObjectTextToBinary(R"(
object fmMain: TLinkForm
  object F: TLinkFilter
    InputPin.Form = fmMain
    InputPin.SourcePin = fmMain.Src.OutputPin
    OutputPin.Form = fmMain
    OutputPin.SinkPins = (
      fmMain.G.InputPin)
  end
  object G: TLinkFilter
    InputPin.SourcePin = (fmMain.F.OutputPin 12)
  end
end
)")),
               EReadError);
  // Only Src, which existed before the read, is left; F and G are gone.
  EXPECT_EQ(form->ComponentCount(), 1);
  // F's link to Src's output went with F.
  EXPECT_EQ(Sinks(src->OutputPin()), std::vector<TOWBasicPin*>{});
  EXPECT_TRUE(UnloadedPins().empty());
}

}  // namespace
}  // namespace tavrel
