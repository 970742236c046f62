/*
 * Tests component behaviour on the fixture classes: when SetUp runs and with which argument, the
 * _Floats extra property that carries zero floats in form data, Assign copying published
 * properties under locks, the pairing of input and output locks, TLPPersistent's need for a lock,
 * and a full write-and-read round trip of a form. The helpers Ext, Cat and ShortString build the
 * expected writer output by hand, and DefinedBytes captures what DefineProperties writes for one
 * object. Each test starts with the fixture classes registered, because reading form data creates
 * components from them.
 */
#include "framework/LPComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/LPProperties.h"
#include "framework/tests/lp_fixtures.h"
#include "platform/formdata.h"

namespace tavrel {
namespace {

using namespace lp_fixtures;

class LPComponentTest : public testing::Test {
 protected:
  // Registers the fixture classes before each test, since reading form data creates components
  // from them.
  void SetUp() override { RegisterFixtureClasses(); }
};

// Collects the justCreated flag of each recorded SetUp call, in call order, so a test sees both
// how many calls ran and with which argument.
std::vector<bool> SetUpArgs(const TProbe& p) {
  std::vector<bool> args;
  for (auto& c : p.setUps) args.push_back(c.justCreated);
  return args;
}

TEST_F(LPComponentTest, SetUpOnceTrueInCodeFalseAfterLoading) {
  // Created in code, with and without an owner.
  auto alone = TComponent::CreateUnowned<TProbe>();
  // Created in code with no owner: one SetUp call, with true.
  EXPECT_EQ(SetUpArgs(*alone), std::vector<bool>{true});
  auto form = TComponent::CreateUnowned<TTestForm>();
  form->SetName("Form1");
  auto* p1 = TComponent::Create<TProbe>(form.get());
  p1->SetName("P1");
  p1->SetLevel(7);
  auto* p2 = TComponent::Create<TProbe>(form.get());
  p2->SetName("P2");
  p2->SetPartner(p1);
  auto* maker = TComponent::Create<TMaker>(form.get());
  maker->SetName("M1");
  EXPECT_EQ(SetUpArgs(*p1), std::vector<bool>{true});
  // A component that another component creates in code also gets true.
  EXPECT_EQ(SetUpArgs(*maker->inner), std::vector<bool>{true});

  // Read from form data: once, false, after its properties and links; the
  // maker's own probe is created in code while its owner loads: false only.
  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  auto copy = TComponent::CreateUnowned<TTestForm>();
  // Reading the bytes back creates the components from form data, and each one gets a single SetUp
  // call, with false.
  ReadRootComponent(*copy, bytes);
  auto* r1 = dynamic_cast<TProbe*>(copy->FindComponent("P1"));
  auto* r2 = dynamic_cast<TProbe*>(copy->FindComponent("P2"));
  auto* rm = dynamic_cast<TMaker*>(copy->FindComponent("M1"));
  ASSERT_TRUE(r1 && r2 && rm);
  ASSERT_EQ(r1->setUps.size(), 1u);
  EXPECT_FALSE(r1->setUps[0].justCreated);
  // SetUp already sees the Level that was read, so properties are applied before it runs.
  EXPECT_EQ(r1->setUps[0].level, 7);
  ASSERT_EQ(r2->setUps.size(), 1u);
  EXPECT_EQ(r2->setUps[0].partner, r1) << "links are resolved before SetUp";
  EXPECT_EQ(SetUpArgs(*rm->inner), std::vector<bool>{false});

  // Created in code by hand while the owner loads.
  auto loading = TComponent::CreateUnowned<TTestForm>();
  // Between BeginLoading and EndLoading a new child gets no SetUp; EndLoading then calls it, with
  // false.
  loading->BeginLoading();
  auto* late = TComponent::Create<TProbe>(loading.get());
  EXPECT_TRUE(late->setUps.empty());
  loading->EndLoading();
  EXPECT_EQ(SetUpArgs(*late), std::vector<bool>{false});

  // Designing: never.
  auto design = TComponent::CreateUnowned<TTestForm>();
  // A designing owner suppresses SetUp, both at creation and at the end of loading.
  design->SetDesigning(true);
  auto* designed = TComponent::Create<TProbe>(design.get());
  design->BeginLoading();
  design->EndLoading();
  EXPECT_TRUE(designed->setUps.empty());
}

// Copies the first ten bytes of the long double's storage, the size that the expected float
// entries use.
std::vector<uint8_t> Ext(long double v) {
  std::vector<uint8_t> b(10);
  std::memcpy(b.data(), &v, 10);
  return b;
}

// Joins the byte pieces in order to spell out an expected stream.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One length byte followed by the characters. The length byte holds the size modulo 256; every
// name used here is short.
std::vector<uint8_t> ShortString(const std::string& s) {
  std::vector<uint8_t> b(1 + s.size());
  b[0] = uint8_t(s.size());
  std::copy(s.begin(), s.end(), b.begin() + 1);
  return b;
}

// Holds only what DefineProperties writes, so published properties stored the normal way are not
// in the result.
std::vector<uint8_t> DefinedBytes(TPersistent& obj) {
  TWriter w;
  obj.DefineProperties(w);
  return w.Data();
}

TEST_F(LPComponentTest, FloatsWritesExactlyTheZeroFloats) {
  auto f = TComponent::CreateUnowned<TFilterLike>();
  // All floats non-zero, and the only zero a TDateTime: nothing.
  EXPECT_TRUE(DefinedBytes(*f).empty());
  // Setting Level to zero produces one _Floats list holding a Level entry with a zero ten-byte
  // value.
  f->SetLevel(0);
  EXPECT_EQ(DefinedBytes(*f),
            Cat({ShortString("_Floats"), {0x01, 0x01, 0x07}, ShortString("Level"), {0x05}, Ext(0), {0x00, 0x00}}));
  // With two zeros, both entries go into one _Floats list, Gain's entry before Level's.
  f->SetGain(0);
  EXPECT_EQ(DefinedBytes(*f), Cat({ShortString("_Floats"),
                                   {0x01, 0x01, 0x07},
                                   ShortString("Gain"),
                                   {0x05},
                                   Ext(0),
                                   {0x00},
                                   {0x01, 0x07},
                                   ShortString("Level"),
                                   {0x05},
                                   Ext(0),
                                   {0x00, 0x00}}));
  // Sub-objects and items carry their own.
  f->Format()->SetRate(0);  // refused by the minimum: stays 1
  // The refused rate leaves Format with no zero float, so Format defines nothing.
  EXPECT_TRUE(DefinedBytes(*f->Format()).empty());
  auto* band = static_cast<TBand*>(f->Tones()->Add());
  band->SetFreq(0);
  // A collection item writes its own _Floats entry for a zero Freq.
  EXPECT_EQ(DefinedBytes(*band),
            Cat({ShortString("_Floats"), {0x01, 0x01, 0x07}, ShortString("Freq"), {0x05}, Ext(0), {0x00, 0x00}}));
}

TEST_F(LPComponentTest, FloatsReadBackAndSkipBadEntries) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  auto* f = TComponent::Create<TFilterLike>(form.get());
  f->SetName("F1");
  f->SetGain(0);
  f->SetLevel(0);
  static_cast<TBand*>(f->Tones()->Add())->SetFreq(0);
  // The written form holds float entries for Gain and Level and one inside the band item.
  std::vector<uint8_t> bytes = WriteRootComponent(*form);

  // Each case gives a four-letter name that replaces Gain in the first _Floats entry, and the Gain
  // value that must then be read.
  struct Case {
    const char* gainName;  // what the first entry names instead of Gain
    double gain;
  } cases[] = {{"Gain", 0}, {"Nope", 2}, {"Name", 2}};  // missing; refuses a float
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gainName);
    std::vector<uint8_t> patched = bytes;
    // The byte before the name, the name with its length byte, and the byte after it, as the
    // written Gain entry has them.
    std::vector<uint8_t> entry = Cat({{0x07}, ShortString("Gain"), {0x05}});
    auto at = std::search(patched.begin(), patched.end(), entry.begin(), entry.end());
    ASSERT_NE(at, patched.end());
    // at+1 is the length byte, so the name's characters start at at+2. Every case name has four
    // characters, so the length byte stays correct. With Nope or Name the entry is skipped and
    // Gain keeps its default of 2.
    std::copy_n(c.gainName, 4, at + 2);
    auto copy = TComponent::CreateUnowned<TTestForm>();
    ReadRootComponent(*copy, patched);
    auto* r = dynamic_cast<TFilterLike*>(copy->FindComponent("F1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Gain(), c.gain);
    EXPECT_EQ(r->Level(), 0.0f) << "the next entry is still applied";
    ASSERT_EQ(r->Tones()->Count(), 1);
    EXPECT_EQ(static_cast<TBand*>(r->Tones()->Items(0))->Freq(), 0.0);
  }
}

TEST_F(LPComponentTest, FloatsAcceptsOtherNumberEncodingsAndRejectsABrokenList) {
  auto f = TComponent::CreateUnowned<TFilterLike>();
  struct Case {
    std::vector<uint8_t> payload;
    bool ok;
  } cases[] = {
      {Cat({{0x01, 0x01, 0x07}, ShortString("Level"), {0x02, 0x00, 0x00, 0x00}}), true},  // vaInt8 0
      {Cat({{0x01, 0x01, 0x07}, ShortString("Level"), {0x05}, Ext(0), {0x01}}), false},   // no inner end
      {{0x07}, false},                                                                    // no list
  };
  for (const Case& c : cases) {
    // Level is reset to 1 in each case, so a successful read shows up as the change to 0.
    f->SetLevel(1);
    TReader r(c.payload);
    if (c.ok) {
      // The reader starts at the bytes that follow the _Floats name in a stream.
      ReadFloats(r, *f);
      EXPECT_EQ(f->Level(), 0.0f);
    } else {
      // A missing inner end or a missing list raises EReadError rather than being skipped.
      EXPECT_THROW(ReadFloats(r, *f), EReadError);
    }
  }
}

TEST_F(LPComponentTest, AssignCopiesWritablePublishedPropertiesButName) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  auto* src = TComponent::Create<TFilterLike>(form.get());
  auto* dst = TComponent::Create<TFilterLike>(form.get());
  src->SetName("Src");
  dst->SetName("Dst");
  src->SetCount(4);
  src->SetEnabled(true);
  src->SetGain(0.5);
  src->SetLevel(0);
  src->SetStamp(45000.5);
  src->SetTitle("Bass");
  src->SetSecret(9);
  src->SetPartner(form.get());
  src->OnTick = TNotifyEvent([](TObject*) {}, nullptr, "Tick");
  src->Format()->SetRate(48000);
  src->Format()->SetChannels(6);
  SetProp(*src->Pumping(), "Enabled", true);
  SetProp(*src->Pumping(), "Priority", int64_t(3));
  static_cast<TBand*>(src->Tones()->Add())->SetLabel("Low");
  dst->SetPartner(dst);
  // Gives dst the source's lock to watch; the checks below show that this lock is not held while
  // dst changes.
  dst->watched = src->Lock();

  // Assign copies each writable published property except Name. A value that is never stored, such
  // as Secret, and a component reference, such as Partner, are left alone.
  dst->Assign(src);
  EXPECT_EQ(dst->Name(), "Dst");
  EXPECT_EQ(dst->Count(), 4);
  EXPECT_TRUE(dst->Enabled());
  EXPECT_EQ(dst->Gain(), 0.5);
  EXPECT_EQ(dst->Level(), 0.0f);
  EXPECT_EQ(dst->Stamp(), 45000.5);
  EXPECT_EQ(dst->Title(), "Bass");
  EXPECT_EQ(dst->Secret(), 0) << "never stored: not copied";
  EXPECT_EQ(dst->Partner(), dst) << "component references stay";
  EXPECT_EQ(dst->OnTick.name, "Tick");
  EXPECT_EQ(dst->Format()->Rate(), 48000);
  EXPECT_EQ(dst->Format()->Channels(), 6);
  // Setting Rate and then Channels each fires Format's own notification, which gives two entries,
  // both naming Format.
  EXPECT_EQ(dst->formatSenders, std::vector<TObject*>(2, dst->Format())) << "the sub-object's own notification";
  EXPECT_TRUE(dst->Pumping()->Enabled());
  EXPECT_EQ(dst->Pumping()->Priority(), 3);
  ASSERT_EQ(dst->Tones()->Count(), 1);
  EXPECT_EQ(static_cast<TBand*>(dst->Tones()->Items(0))->Label(), "Low");
  EXPECT_FALSE(dst->watchedHeld) << "the source's lock is not held while the destination changes";
  EXPECT_TRUE(dst->bothHeld) << "every change under the input and the output lock";
  EXPECT_GT(dst->changes, 0);
}

TEST_F(LPComponentTest, AssignFromAClassLackingAPropertyRaisesAfterAPartialCopy) {
  // TSmaller lacks some of TFilterLike's properties, Format among them.
  auto small = TComponent::CreateUnowned<TSmaller>();
  auto dst = TComponent::CreateUnowned<TFilterLike>();
  // Sorted: Computed (read-only), Count, Enabled, Format (missing) ... Gain.
  EXPECT_THROW(dst->Assign(small.get()), EPropertyError);
  // The properties that come before Format in name order were already copied when the error was
  // raised.
  EXPECT_EQ(dst->Count(), 5);
  EXPECT_TRUE(dst->Enabled());
  EXPECT_EQ(dst->Gain(), 2) << "nothing after the missing property";
  // Another kind of source: the library's refusal.
  auto plain = TComponent::CreateUnowned<TTestForm>();
  // A source of an unrelated class is refused with EConvertError.
  EXPECT_THROW(dst->Assign(plain.get()), EConvertError);
}

TEST_F(LPComponentTest, InputOutputLockComponentPairsItsLocks) {
  auto f = TComponent::CreateUnowned<TFilterLike>();
  // The two locks are separate instances, and the component's Lock is the input lock.
  EXPECT_NE(f->InputLock()->Instance(), f->OutputLock()->Instance());
  EXPECT_EQ(f->Lock()->Instance(), f->InputLock()->Instance());
  // One setter call gives one change, made while both locks are held.
  f->SetTitle("x");
  EXPECT_EQ(f->changes, 1);
  EXPECT_TRUE(f->bothHeld);
  // The sub-objects share the input lock only.
  EXPECT_EQ(f->Format()->Lock()->Instance(), f->InputLock()->Instance());
}

TEST_F(LPComponentTest, PersistentNeedsALockAndNotifiesItself) {
  try {
    // A TLPPersistent built with no lock throws this message from its constructor.
    TLPPersistent p;
    FAIL() << "created without a lock";
  } catch (const EOWException& e) {
    EXPECT_STREQ(e.what(), "Calling TLPPersistent.Create without lock!");
  }
  auto f = TComponent::CreateUnowned<TFilterLike>();
  // A nested sub-object takes its owner's lock, which leads back to the component's input lock.
  TFormat nested(static_cast<TLPPersistent*>(f->Format()), TNotifyEvent{});
  EXPECT_EQ(nested.GetOwner(), f->Format());
  EXPECT_EQ(nested.Lock()->Instance(), f->InputLock()->Instance());
  // Channels is clamped, so 20 is stored as 8. The change goes to Format's sender list, not to the
  // component's PropertyChanged.
  f->Format()->SetChannels(20);
  EXPECT_EQ(f->Format()->Channels(), 8);
  EXPECT_EQ(f->changes, 0) << "the owner's PropertyChanged is not the sub-object's notification";
  EXPECT_EQ(f->formatSenders.size(), 1u);
  EXPECT_EQ(f->Format()->GetOwner(), f.get());
}

TEST_F(LPComponentTest, FormWithComponentsRoundTrips) {
  auto form = TComponent::CreateUnowned<TTestForm>();
  form->SetName("Main");
  // The method must also be published on the reading form, so that the event reference can be
  // resolved by its name when read back.
  form->PublishMethod("Tick", TNotifyEvent([](TObject*) {}));
  auto* a = TComponent::Create<TFilterLike>(form.get());
  a->SetName("A");
  auto* b = TComponent::Create<TFilterLike>(form.get());
  b->SetName("B");
  a->SetCount(-3);
  // A UTF-8 string, checked byte for byte after the read.
  a->SetTitle("caf\xc3\xa9");
  a->SetGain(0);
  a->SetStamp(1.25);
  a->SetPartner(b);
  a->OnTick = TNotifyEvent([](TObject*) {}, form.get(), "Tick");
  a->Format()->SetRate(22050);
  SetProp(*a->Pumping(), "Priority", int64_t(-2));
  for (const char* label : {"Low", "High"}) {
    auto* band = static_cast<TBand*>(a->Tones()->Add());
    band->SetLabel(label);
    // Low gets a zero Freq, so it goes through the item's _Floats entry; High is stored the normal
    // way.
    band->SetFreq(label[0] == 'L' ? 0 : 8000);
  }
  b->SetEnabled(true);
  b->SetLevel(0);

  std::vector<uint8_t> bytes = WriteRootComponent(*form);
  auto copy = TComponent::CreateUnowned<TTestForm>();
  copy->PublishMethod("Tick", TNotifyEvent([](TObject*) {}));
  ReadRootComponent(*copy, bytes);
  ASSERT_EQ(copy->ComponentCount(), 2);
  auto* ra = dynamic_cast<TFilterLike*>(copy->Components(0));
  auto* rb = dynamic_cast<TFilterLike*>(copy->Components(1));
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->Name(), "A");
  EXPECT_EQ(rb->Name(), "B");
  EXPECT_EQ(ra->Count(), -3);
  EXPECT_EQ(ra->Title(), "caf\xc3\xa9");
  EXPECT_EQ(ra->Gain(), 0);
  EXPECT_EQ(ra->Stamp(), 1.25);
  // Partner refers to a sibling and resolves to the newly read B.
  EXPECT_EQ(ra->Partner(), rb);
  EXPECT_EQ(ra->OnTick.name, "Tick");
  EXPECT_EQ(ra->Format()->Rate(), 22050);
  EXPECT_EQ(ra->Pumping()->Priority(), -2);
  ASSERT_EQ(ra->Tones()->Count(), 2);
  auto* low = static_cast<TBand*>(ra->Tones()->Items(0));
  auto* high = static_cast<TBand*>(ra->Tones()->Items(1));
  EXPECT_EQ(low->Label(), "Low");
  EXPECT_EQ(low->Freq(), 0);
  EXPECT_EQ(high->Freq(), 8000);
  EXPECT_TRUE(rb->Enabled());
  EXPECT_EQ(rb->Level(), 0.0f);
  // Gain keeps its default, since b never changed it.
  EXPECT_EQ(rb->Gain(), 2);
  // Written again, the same bytes.
  EXPECT_EQ(WriteRootComponent(*copy), bytes);
}

// Among the value kinds up to vaDouble, only kinds 6, 12, 18 and 20 count as string values.
TEST(LPProperties, StringValueKinds) {
  for (int v = 0; v <= vaDouble; ++v)
    EXPECT_EQ(IsStringValue(TValueType(v)), v == 6 || v == 12 || v == 18 || v == 20) << v;
}

}  // namespace
}  // namespace tavrel
