/*
 * Test components shaped like an audio graph, used to check how pin links are stored and restored.
 * Each probe component creates its pins in its constructor, owns them through unique_ptr and
 * releases them in its destructor; every SetUp call is logged with whether its pins were connected
 * at that moment. The mixer keeps its sink pins in collection items, the form class is marked as a
 * form root, and each ClassInfo exposes the pins through getter properties. Helpers create named
 * components and forms, build expected runs of form bytes, and look components up by name.
 */
#pragma once
// Components shaped like the main window's audio graph, for reading and
// writing pin links: a capture-like source, a playback-like sink, a filter
// with an input and an output pin, a mixer whose sink pins sit in the items
// of a collection (so their identifier and display names differ), and a
// form class.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/LPComponent.h"
#include "framework/OWPinNames.h"
#include "framework/tests/pins_testing.h"
#include "platform/classinfo.h"
#include "platform/collection.h"

namespace tavrel::pin_links {

using testing_pins::TTestSinkPin;
using testing_pins::TTestSourcePin;
using testing_pins::TypeA;

// Records each SetUp with whether the component's pins were linked then.
class TLinkProbe : public TLPComponent {
 public:
  using TLPComponent::TLPComponent;
  // One entry per SetUp call, in call order. It holds the flag SetUp received and what Linked()
  // returned at that moment, so a test can tell whether links were restored before SetUp ran.
  struct SetUpCall {
    bool justCreated;
    bool linked;
  };
  std::vector<SetUpCall> setUps;
  virtual bool Linked() = 0;
  void SetUp(bool AJustCreated) override { setUps.push_back({AJustCreated, Linked()}); }
};

class TLinkAudioIn : public TLinkProbe {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkAudioIn(TComponent* owner)
      : TLinkProbe(owner), FOutput(std::make_unique<TTestSourcePin>(this, std::vector<Guid>{TypeA})) {}
  ~TLinkAudioIn() override { FOutput.reset(); }
  TTestSourcePin* OutputPin() const { return FOutput.get(); }
  bool Linked() override { return FOutput->IsConnected(); }

 private:
  std::unique_ptr<TTestSourcePin> FOutput;
};

class TLinkAudioOut : public TLinkProbe {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkAudioOut(TComponent* owner)
      : TLinkProbe(owner), FInput(std::make_unique<TTestSinkPin>(this, "out", nullptr, std::vector<Guid>{TypeA})) {}
  ~TLinkAudioOut() override { FInput.reset(); }
  TTestSinkPin* InputPin() const { return FInput.get(); }
  bool Linked() override { return FInput->IsConnected(); }

 private:
  std::unique_ptr<TTestSinkPin> FInput;
};

class TLinkFilter : public TLinkProbe {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkFilter(TComponent* owner)
      : TLinkProbe(owner),
        FOutput(std::make_unique<TTestSourcePin>(this, std::vector<Guid>{TypeA})),
        FInput(std::make_unique<TTestSinkPin>(this, "in", nullptr, std::vector<Guid>{TypeA})) {}
  // The input is released before the output; the reverse of member declaration order would give
  // the same sequence.
  ~TLinkFilter() override {
    FInput.reset();
    FOutput.reset();
  }
  TTestSinkPin* InputPin() const { return FInput.get(); }
  TTestSourcePin* OutputPin() const { return FOutput.get(); }
  // Only the input pin counts as linked, so an unconnected output leaves the recorded SetUp state
  // unchanged.
  bool Linked() override { return FInput->IsConnected(); }

 private:
  std::unique_ptr<TTestSourcePin> FOutput;
  std::unique_ptr<TTestSinkPin> FInput;
};

class TLinkChannel : public TCollectionItem {
  TAVREL_CLASS_INFO
 public:
  // The pin's owner is the collection's owner cast to TComponent, so a channel's pin is owned by
  // the mixer but reached through the item. If the owner is not a TComponent, the cast yields
  // null.
  explicit TLinkChannel(TCollection* c)
      : TCollectionItem(c),
        FPin(std::make_unique<TTestSinkPin>(dynamic_cast<TComponent*>(c->GetOwner()), "channel", nullptr,
                                            std::vector<Guid>{TypeA})) {}
  TTestSinkPin* Pin() const { return FPin.get(); }

 private:
  std::unique_ptr<TTestSinkPin> FPin;
};

class TLinkMixer : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkMixer(TComponent* owner)
      : TComponent(owner), FChannels(std::make_unique<TCollection>(ItemClassOf<TLinkChannel>(), this)) {}
  ~TLinkMixer() override { FChannels.reset(); }
  TCollection* Channels() const { return FChannels.get(); }
  // The static_cast relies on the collection having been created with TLinkChannel as its item
  // class. The index goes straight to Items with no range check here.
  TTestSinkPin* Channel(int i) const { return static_cast<TLinkChannel*>(FChannels->Items(i))->Pin(); }

 private:
  std::unique_ptr<TCollection> FChannels;
};

class TLinkForm : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TLinkForm(TComponent* owner) : TComponent(owner) {}
};

// Each Class() builds its ClassInfo once, on first call, as a function-local static. It derives
// from the named base class info and adds each pin through its getter.
inline const ClassInfo& TLinkAudioIn::Class() {
  static const ClassInfo ci = ClassBuilder<TLinkAudioIn>("TLinkAudioIn", TLPComponent::Class())
                                  .prop("OutputPin", &TLinkAudioIn::OutputPin)
                                  .build();
  return ci;
}
inline const ClassInfo& TLinkAudioOut::Class() {
  static const ClassInfo ci = ClassBuilder<TLinkAudioOut>("TLinkAudioOut", TLPComponent::Class())
                                  .prop("InputPin", &TLinkAudioOut::InputPin)
                                  .build();
  return ci;
}
inline const ClassInfo& TLinkFilter::Class() {
  static const ClassInfo ci = ClassBuilder<TLinkFilter>("TLinkFilter", TLPComponent::Class())
                                  .prop("InputPin", &TLinkFilter::InputPin)
                                  .prop("OutputPin", &TLinkFilter::OutputPin)
                                  .build();
  return ci;
}
inline const ClassInfo& TLinkChannel::Class() {
  static const ClassInfo ci =
      ClassBuilder<TLinkChannel>("TLinkChannel", TCollectionItem::Class()).prop("Pin", &TLinkChannel::Pin).build();
  return ci;
}
inline const ClassInfo& TLinkMixer::Class() {
  static const ClassInfo ci =
      ClassBuilder<TLinkMixer>("TLinkMixer", TComponent::Class()).prop("Channels", &TLinkMixer::Channels).build();
  return ci;
}
inline const ClassInfo& TLinkForm::Class() {
  // formRoot() marks only this class as the root of a form.
  static const ClassInfo ci = ClassBuilder<TLinkForm>("TLinkForm", TComponent::Class()).formRoot().build();
  return ci;
}

// A component of class T named AName, owned by AOwner.
template <class T, class... Args>
T* AddNamed(TComponent* AOwner, const char* AName, Args&&... args) {
  auto* c = TComponent::Create<T>(AOwner, std::forward<Args>(args)...);
  c->SetName(AName);
  return c;
}

// The form is unowned and held by ComponentPtr, so the test's scope decides its lifetime; it
// serves as the owner passed to AddNamed.
inline ComponentPtr<TLinkForm> NamedForm(const char* AName) {
  auto f = TComponent::CreateUnowned<TLinkForm>();
  f->SetName(AName);
  return f;
}

// Pieces of form data, to check what a writer stored.
inline std::vector<uint8_t> Ident(const std::string& s) {
  // The layout is a marker byte (7 here, 6 in Str), a length byte, then the characters, so
  // Ident("Pin") is 5 bytes.
  std::vector<uint8_t> r(2 + s.size());
  r[0] = 7;
  r[1] = uint8_t(s.size());
  std::copy(s.begin(), s.end(), r.begin() + 2);
  return r;
}
inline std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> r(2 + s.size());
  r[0] = 6;
  r[1] = uint8_t(s.size());
  std::copy(s.begin(), s.end(), r.begin() + 2);
  return r;
}
// A property name as the form stores it: a bare short string.
inline std::vector<uint8_t> PropName(const std::string& s) {
  // Unlike Ident and Str there is no marker byte: PropName("Pin") is the four bytes 3, 'P', 'i',
  // 'n'.
  std::vector<uint8_t> r(1 + s.size());
  r[0] = uint8_t(s.size());
  std::copy(s.begin(), s.end(), r.begin() + 1);
  return r;
}
// The parts are joined in the given order, so a Contains check on the result needs the pieces
// adjacent and in that order.
inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> r;
  for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
// Returns true when needle occurs as one contiguous run; an empty needle matches any non-empty
// hay.
inline bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A stored component of the expected class, or a test failure.
template <class T>
T* Find(TComponent* form, const char* name) {
  // Because of the dynamic_cast, a component of another class counts as missing too. EXPECT_NE
  // lets the test go on, so callers can still receive null.
  auto* c = dynamic_cast<T*>(form->FindComponent(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Takes a snapshot of the sink pins in index order at call time; later linking does not change the
// returned vector.
inline std::vector<TOWBasicPin*> Sinks(TOWSourcePin* p) {
  std::vector<TOWBasicPin*> r;
  for (int i = 0; i < p->SinkCount(); ++i) r.push_back(p->GetSinkPin(i));
  return r;
}

// Only names not yet registered are registered, so calling this from several tests registers each
// class once. TLinkChannel is not in the list.
inline void RegisterLinkClasses() {
  for (const ClassInfo* ci : {&TLinkAudioIn::Class(), &TLinkAudioOut::Class(), &TLinkFilter::Class(),
                              &TLinkMixer::Class(), &TLinkForm::Class()})
    if (!GetClass(ci->name)) RegisterClass(*ci);
}

}  // namespace tavrel::pin_links
