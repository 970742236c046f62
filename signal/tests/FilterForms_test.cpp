// The filters' published names, and their enable pins linked in form data.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/OWOperations.h"
#include "platform/classinfo.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "signal/ALCommonFilter.h"
#include "signal/SLCommonFilter.h"

namespace tavrel {
namespace {

// Collects the names in the order AllProps yields them, so the comparison below checks that order
// as well as the set of names.
std::vector<std::string> PublishedNames(const ClassInfo& ci) {
  std::vector<std::string> names;
  for (const PropInfo* p : AllProps(ci)) names.push_back(p->name);
  return names;
}

TEST(FilterPublishedNames, EachClassListsItsOwnAndItsBasesNames) {
  using Names = std::vector<std::string>;
  // TSLBasicThreadedEnableFilter and TSLBasicCommonFilter are expected to publish exactly this
  // same list.
  const Names enableFilter{"Name", "Threading", "Enabled", "EnablePin"};
  const struct {
    const ClassInfo& ci;
    Names names;
  } cases[] = {
      {TSLThreadingQueue::Class(), {"Size", "FullMode"}},
      {TSLThreading::Class(), {"Enabled", "Priority", "Queue"}},
      {TSLBasicThreadedFilter::Class(), {"Name", "Threading"}},
      {TSLBasicThreadedEnableFilter::Class(), enableFilter},
      {TSLBasicCommonFilter::Class(), enableFilter},
      {TALCommonFilter::Class(), {"Name", "Threading", "Enabled", "EnablePin", "InputPin", "OutputPin"}},
  };
  // Streaming the class name labels a failing case, since the cases share one loop.
  for (const auto& c : cases) EXPECT_EQ(PublishedNames(c.ci), c.names) << c.ci.name;
}

// A Boolean source, as a switch on another component would offer.
class TBoolOut : public TOWSourcePin {
 public:
  // Registers Submit as this pin's handler for the Boolean stream type, which is the type the
  // filter's EnablePin is linked to in the first case below.
  explicit TBoolOut(TComponent* owner) : TOWSourcePin(owner) {
    AddType(IID_IOWBoolStream, TOWSubmit::Of<&TBoolOut::Submit>(this));
  }
  ~TBoolOut() override { Disconnect(); }
  // Wraps the value in a supplied-Boolean operation and notifies through the pin, which reaches
  // the linked sink.
  void Send(bool v) { Notify(MakeRef<TOWSuppliedBoolOperation>(v).get()); }

 private:
  // When the handle yields no Boolean basic stream, a default result is returned and nothing is
  // dispatched.
  TOWNotifyResult Submit(IOWStream* h, const TDataTypeID& id, IOWNotifyOperation* op, TOWNotifyState s) {
    IOWBasicStream* b = QueryBasicStream(h, IID_IOWBoolStream);
    return b ? b->DispatchData(id, op, s) : TOWNotifyResult{};
  }
};

// Out: a Boolean source; Toggle: a Boolean state pin.
class TPinSwitch : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TPinSwitch(TComponent* owner)
      : TComponent(owner),
        FOut(std::make_unique<TBoolOut>(this)),
        FToggle(std::make_unique<TOWBoolStatePin>(this, nullptr, TOWBoolChangeEvent{})) {}
  // Both pins are released here, Out first, before the TComponent base destructor runs.
  ~TPinSwitch() override {
    FOut.reset();
    FToggle.reset();
  }
  TBoolOut* Out() const { return FOut.get(); }
  TOWBoolStatePin* Toggle() const { return FToggle.get(); }

 private:
  std::unique_ptr<TBoolOut> FOut;
  std::unique_ptr<TOWBoolStatePin> FToggle;
};

class TPinForm : public TComponent {
  TAVREL_CLASS_INFO
 public:
  using TComponent::TComponent;
};

class TPinEnableFilter : public TSLBasicThreadedEnableFilter {
  TAVREL_CLASS_INFO
 public:
  using TSLBasicThreadedEnableFilter::TSLBasicThreadedEnableFilter;
};

class TPinAudioFilter : public TALCommonFilter {
  TAVREL_CLASS_INFO
 public:
  using TALCommonFilter::TALCommonFilter;
};

// Publishing Out and Toggle as properties lets the form text below name Switch1.Out and give
// Toggle a State.
const ClassInfo& TPinSwitch::Class() {
  static const ClassInfo ci = ClassBuilder<TPinSwitch>("TPinSwitch", TComponent::Class())
                                  .prop("Out", &TPinSwitch::Out)
                                  .prop("Toggle", &TPinSwitch::Toggle)
                                  .build();
  return ci;
}
const ClassInfo& TPinForm::Class() {
  // Of the four classes, only this one is built with formRoot(); it is the root object of the
  // stored form.
  static const ClassInfo ci = ClassBuilder<TPinForm>("TPinForm", TComponent::Class()).formRoot().build();
  return ci;
}
const ClassInfo& TPinEnableFilter::Class() {
  static const ClassInfo ci =
      ClassBuilder<TPinEnableFilter>("TPinEnableFilter", TSLBasicThreadedEnableFilter::Class()).build();
  return ci;
}
const ClassInfo& TPinAudioFilter::Class() {
  static const ClassInfo ci = ClassBuilder<TPinAudioFilter>("TPinAudioFilter", TALCommonFilter::Class()).build();
  return ci;
}

// call_once registers the four classes a single time, however often the tests call this.
void RegisterPinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const ClassInfo* ci :
         {&TPinSwitch::Class(), &TPinForm::Class(), &TPinEnableFilter::Class(), &TPinAudioFilter::Class()})
      RegisterClass(*ci);
  });
}

// A stored link from a Boolean source, or a stored state link, reaches the
// filter's Enabled, for the threaded filter base and the audio filter
// alike; the form writes the link back as it was read.
TEST(FilterEnablePin, AStoredLinkSwitchesTheFilter) {
  RegisterPinClasses();
  // switchLines and filterLines are spliced into the form text. set drives the switch for the link
  // being tested.
  const struct {
    const char* link;
    const char* switchLines;
    const char* filterLines;
    void (*set)(TPinSwitch&, bool);
  } links[] = {
      {"Boolean source", "    Out.Form = Form1\n    Out.SinkPins = (\n      Form1.F1.EnablePin)\n",
       "    EnablePin.Form = Form1\n    EnablePin.SourcePin = Form1.Switch1.Out\n",
       [](TPinSwitch& sw, bool v) { sw.Out()->Send(v); }},
      {"state link", "    Toggle.Form = Form1\n    Toggle.State = 'Lights'\n",
       "    EnablePin.Form = Form1\n    EnablePin.State = 'Lights'\n",
       [](TPinSwitch& sw, bool v) { sw.Toggle()->SetValue(v); }},
  };
  // Both filter classes are read through a TSLBasicThreadedEnableFilter pointer below. If either
  // dynamic_cast yields null, ASSERT_TRUE(sw && f) ends the test.
  for (const char* filterClass : {"TPinEnableFilter", "TPinAudioFilter"}) {
    for (const auto& l : links) {
      SCOPED_TRACE(std::string(filterClass) + ", " + l.link);
      const std::vector<uint8_t> stored =
          ObjectTextToBinary(std::string("object Form1: TPinForm\n  object Switch1: TPinSwitch\n") + l.switchLines +
                             "  end\n  object F1: " + filterClass + "\n" + l.filterLines + "  end\nend\n");
      auto form = TComponent::CreateUnowned<TPinForm>();
      ReadRootComponent(*form, stored);
      auto* sw = dynamic_cast<TPinSwitch*>(form->FindComponent("Switch1"));
      auto* f = dynamic_cast<TSLBasicThreadedEnableFilter*>(form->FindComponent("F1"));
      ASSERT_TRUE(sw && f);
      // A Boolean source link leaves the pin connected, and a state link leaves it with a
      // dispatcher; either one passes this check.
      ASSERT_TRUE(f->EnablePin()->IsConnected() || f->EnablePin()->Dispatcher());
      // The order true, false, true makes each step change the value. A filter whose Enabled only
      // followed the first value would fail at false.
      for (bool v : {true, false, true}) {
        l.set(*sw, v);
        EXPECT_EQ(f->Enabled(), v);
      }
      EXPECT_TRUE(WriteRootComponent(*form) == stored);
    }
  }
}

}  // namespace
}  // namespace tavrel
