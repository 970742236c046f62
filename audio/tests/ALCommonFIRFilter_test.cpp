/*
 * Tests the common FIR filter components by running wave buffers through a filter graph and
 * comparing what reaches the sink with a separately opened TALFIRChannels reference fed the same
 * bytes in the same order. The FIRGraph fixture links a filter from one of the kKinds makers,
 * starts the wave in a chosen sample width and submits buffers. ParamsOf reads the published
 * properties back into TALFIRParams so CalculateFIRTaps can design the expected taps. Further
 * tests cover pass-through, deferred redesign, settings changed during threaded filtering, a
 * failing channel init reported through OnError, setter clamping and form-data round trips.
 */
#include "audio/ALCommonFIRFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/tests/failing_fir_init.h"
#include "math/routines.h"
#include "platform/classinfo.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "signal/tests/filter_graph.h"

namespace tavrel {
namespace {

using namespace testing_streams;
using Bytes = std::vector<uint8_t>;

// Derives block align and byte rate from width and channels; for example 24 bits stereo gives
// nBlockAlign 2*24/8 = 6 and nAvgBytesPerSec 44100*6 = 264600. Valid bits always equal the
// container bits.
TALWaveFormatExtensible StreamFormat(uint32_t bits, uint32_t channels = 2, uint32_t rate = 44100) {
  TALWaveFormatExtensible f = DefaultWaveFormat();
  f.nChannels = uint16_t(channels);
  f.nSamplesPerSec = rate;
  f.nBlockAlign = uint16_t(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = uint16_t(bits);
  f.wValidBitsPerSample = uint16_t(bits);
  return f;
}

// Each byte is the low 8 bits of one generator draw, so the same seed always yields the same input
// and every failure is reproducible.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// A low-pass on the common filter's plain road: an output object made for
// every buffer, then replaced by the filtered input.
class TPlainRoadLowPass : public TALLowPass {
 public:
  using TALLowPass::TALLowPass;

 protected:
  // This override is the only difference from TALLowPass, so listing both in kKinds checks that
  // the two roads give identical bytes.
  bool HandsInputOn() const override { return false; }
};

using Maker = std::function<TALCommonFIRFilter*(TComponent*)>;
// Pairs a label for SCOPED_TRACE with a maker that creates the filter owned by the given
// component.
struct Kind {
  const char* name;
  Maker make;
};
// Order matters: the other fixture tests take kKinds[0] as the plain low-pass.
const Kind kKinds[] = {
    {"TALLowPass", [](TComponent* o) -> TALCommonFIRFilter* { return TComponent::Create<TALLowPass>(o); }},
    {"TALHighPass", [](TComponent* o) -> TALCommonFIRFilter* { return TComponent::Create<TALHighPass>(o); }},
    {"TALBandPass", [](TComponent* o) -> TALCommonFIRFilter* { return TComponent::Create<TALBandPass>(o); }},
    {"TALBandStop", [](TComponent* o) -> TALCommonFIRFilter* { return TComponent::Create<TALBandStop>(o); }},
    {"TALLowPass, plain road",
     [](TComponent* o) -> TALCommonFIRFilter* { return TComponent::Create<TPlainRoadLowPass>(o); }},
};

// The class name picks the kind, and the final branch takes every name not matched earlier.
// Frequency is read only where it is published, and FreqHigh only alongside a published FreqLow,
// so each kind fills just its own fields.
TALFIRParams ParamsOf(const TALCommonFIRFilter& f) {
  TALFIRParams p;
  const std::string cls = f.ClassType().name;
  p.Kind = cls == "TALLowPass"    ? TALFIRKind::LowPass
           : cls == "TALHighPass" ? TALFIRKind::HighPass
           : cls == "TALBandPass" ? TALFIRKind::BandPass
                                  : TALFIRKind::BandStop;
  p.NumTaps = int(ValueToInt64(GetProp(f, "NumTaps")));
  p.WindowType = TSLWindowType(ValueToInt64(GetProp(f, "WindowType")));
  p.Alpha = double(ValueToFloat(GetProp(f, "Alpha")));
  if (IsPublishedProp(f, "Frequency")) p.Frequency = double(ValueToFloat(GetProp(f, "Frequency")));
  if (IsPublishedProp(f, "FreqLow")) {
    p.FreqLow = double(ValueToFloat(GetProp(f, "FreqLow")));
    p.FreqHigh = double(ValueToFloat(GetProp(f, "FreqHigh")));
  }
  return p;
}

class FIRGraph : public FilterGraph<TALCommonFIRFilter> {
 protected:
  // Mirrors the running stream; Send and Frames read the block align from it, so Start must run
  // before either.
  TALWaveFormatExtensible format = StreamFormat(16);

  // With linkOutput false the filter's output stays unlinked, which the pass-through test uses.
  void Build(const Maker& make, bool linkOutput = true) { Link(make(form.get()), linkOutput); }
  void Start(uint32_t bits = 16) {
    format = StreamFormat(bits);
    StartWave(format);
  }
  // Sends the bytes as one buffer of the running format.
  void Send(const Bytes& bytes) {
    // A trailing partial frame is dropped: 42 bytes at 24-bit stereo is 42/6 = 7 frames.
    const uint32_t frames = uint32_t(bytes.size() / format.nBlockAlign);
    capture.SubmitBuffer(*TALAudioBuffer::CreateData(bytes.data(), format.nSamplesPerSec, format.wBitsPerSample,
                                                     format.nChannels, frames));
  }
  Bytes Frames(uint32_t frames, unsigned seed) { return RandomBytes(size_t(frames) * format.nBlockAlign, seed); }
};

// The same frames through a channel filter of its own, as the reference.
Bytes Filtered(TALFIRChannels& fir, Bytes bytes, uint32_t frameBytes) {
  // The bytes arrive by value, so the reference filters a copy in place and the caller's buffer
  // stays unfiltered; the reference keeps its delay line between calls, so later buffers depend on
  // earlier ones.
  fir.ProcessFrames(bytes.data(), uint32_t(bytes.size() / frameBytes));
  return bytes;
}

TEST_F(FIRGraph, EveryKindFiltersLikeItsChannelFiltersInEveryWidth) {
  for (const Kind& k : kKinds) {
    for (uint32_t bits : {8u, 16u, 24u, 32u}) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(bits));
      ClearReceived();
      Build(k.make);
      Start(bits);
      // A freshly made filter designs 41 taps on start.
      ASSERT_EQ(filter->Taps().size(), 41u);
      TSLAReal taps;
      CalculateFIRTaps(ParamsOf(*filter), 44100.0, taps);
      EXPECT_EQ(filter->Taps(), taps);
      TALFIRChannels ref;
      ASSERT_TRUE(ref.Open(format, taps).empty());
      std::vector<Bytes> sent;
      // Buffers of 512, 7 and 100 frames include one shorter than the tap count, so filter state
      // must carry across buffer edges.
      for (uint32_t frames : {512u, 7u, 100u}) {
        // The seed frames + bits gives each buffer and width its own input.
        sent.push_back(Frames(frames, frames + bits));
        Send(sent.back());
      }
      ASSERT_EQ(received.size(), 3u);
      for (size_t i = 0; i < sent.size(); ++i) {
        const Bytes want = Filtered(ref, sent[i], format.nBlockAlign);
        // Guards against a comparison that passes only because neither side changed the bytes.
        EXPECT_NE(want, sent[i]) << "the reference must change something";
        EXPECT_EQ(receivedBytes[i], want) << "buffer " << i;
      }
      EXPECT_EQ(filter->Channels().DelayPosition(), 20u);
      // Disconnecting both ends lets the next iteration build and link a fresh filter.
      filter->InputPin()->Disconnect();
      sink.Disconnect();
    }
  }
}

TEST_F(FIRGraph, SwitchedOffOrUnlinkedPassesTheBytesUnchanged) {
  for (bool linked : {true, false}) {
    // Linked, the disabled filter must forward its input to the sink; unlinked, no sink output is
    // checked, only that the filter ran nothing.
    SCOPED_TRACE(linked ? "disabled" : "unlinked output");
    ClearReceived();
    Build(kKinds[0].make, linked);
    Start();
    if (linked) filter->SetEnabled(false);
    const Bytes in = Frames(256, 3);
    Send(in);
    if (linked) {
      ASSERT_EQ(received.size(), 1u);
      EXPECT_EQ(receivedBytes[0], in);
    }
    // Nothing was filtered: the ring never saw the frames.
    EXPECT_EQ(filter->Channels().DelayPosition(), 0u);
    filter->InputPin()->Disconnect();
    sink.Disconnect();
  }
}

TEST_F(FIRGraph, PropertyChangeRedesignsBeforeTheNextBuffer) {
  Build(kKinds[0].make);
  // Kaiser makes Alpha part of the design, which the later ASSERT_NE on the taps relies on.
  filter->SetWindowType(wtKaiser);
  Start();
  TALFIRParams p = ParamsOf(*filter);
  TSLAReal oldTaps, newTaps;
  CalculateFIRTaps(p, 44100.0, oldTaps);
  TALFIRChannels ref;
  ref.Open(format, oldTaps);
  const Bytes first = Frames(512, 1), second = Frames(300, 2);
  Send(first);
  // The setter only marks a redesign; the taps change when the next buffer is processed.
  filter->SetAlpha(4.0);
  EXPECT_TRUE(filter->NeedsRecalc());
  EXPECT_EQ(filter->Taps(), oldTaps) << "no design on the setting thread";
  Send(second);
  EXPECT_FALSE(filter->NeedsRecalc());
  p.Alpha = 4.0;
  CalculateFIRTaps(p, 44100.0, newTaps);
  ASSERT_NE(newTaps, oldTaps);
  EXPECT_EQ(filter->Taps(), newTaps);
  ASSERT_EQ(received.size(), 2u) << "the priming output never reaches the pin";
  // Block align 4 is 16-bit stereo, the width Start uses by default.
  EXPECT_EQ(receivedBytes[0], Filtered(ref, first, 4));
  // The reference is redesigned between the buffers to mirror the graph, keeping its delay line.
  ref.Redesign(newTaps);
  EXPECT_EQ(receivedBytes[1], Filtered(ref, second, 4));
  // While stopped a change waits for the next start.
  capture.Stop();
  filter->SetNumTaps(11);
  // While stopped the change is not flagged, yet the next Start designs with 11 taps.
  EXPECT_FALSE(filter->NeedsRecalc());
  Start();
  EXPECT_EQ(filter->Taps().size(), 11u);
}

// Settings change on another thread while a worker filters: every buffer
// comes through whole, and the next start designs from the last values.
TEST_F(FIRGraph, SettingsChangeWhileAWorkerFilters) {
  Build(kKinds[0].make);
  // With threading on, buffers are filtered by the filter's worker rather than the sending thread.
  filter->Threading()->SetEnabled(true);
  filter->SetWindowType(wtKaiser);
  Start();
  const Bytes in = Frames(64, 11);
  std::thread setter([this] {
    for (int i = 0; i < 200; ++i) {
      // The last iteration, i = 199, leaves Alpha 1 + 199 % 4 = 4 and, as 199 is odd, NumTaps 41,
      // which the checks after the restart expect.
      filter->SetAlpha(1.0 + i % 4);
      filter->SetNumTaps(i % 2 ? 41 : 31);
    }
  });
  for (int i = 0; i < 60; ++i) Send(in);
  setter.join();
  // Waits for the worker's queue to drain so received holds every buffer before the stream stops.
  filter->FilterThread()->GetQueueEvent().WaitFor(INFINITE);
  capture.Stop();
  EXPECT_FALSE(received.empty());
  // A buffer cut or stretched by a redesign mid-buffer would show here as a changed size.
  for (const Bytes& b : receivedBytes) ASSERT_EQ(b.size(), in.size());
  Start();
  TSLAReal taps;
  CalculateFIRTaps(ParamsOf(*filter), 44100.0, taps);
  EXPECT_EQ(filter->Alpha(), 4.0);
  EXPECT_EQ(filter->NumTaps(), 41);
  EXPECT_EQ(filter->Taps(), taps);
}

TEST_F(FIRGraph, ChannelWithoutStateGoesToOnErrorAndPassesThrough) {
  Build(kKinds[0].make);
  struct Report {
    std::string text;
    int32_t code;
  };
  std::vector<Report> reports;
  TObject* sender = nullptr;
  filter->OnError = TSLErrorEvent([&](TObject* s, const std::string& text, int32_t code, bool&) {
    sender = s;
    reports.push_back({text, code});
  });
  {
    // The failing init lasts only for this Start, so only the design at start time is affected.
    devicetest::FailingInit failing;  // every second channel gets no state
    Start();
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "ippsFIRInitAlloc_64f");
  // The reported text and status are those of the failed allocation, with the filter as sender.
  EXPECT_EQ(reports[0].code, ippStsMemAllocErr);
  EXPECT_EQ(sender, filter);
  const Bytes in = Frames(128, 9);
  Send(in);
  ASSERT_EQ(received.size(), 1u);
  const auto* got = reinterpret_cast<const int16_t*>(receivedBytes[0].data());
  const auto* sent = reinterpret_cast<const int16_t*>(in.data());
  bool leftChanged = false;
  for (size_t n = 0; n < 128; ++n) {
    // In interleaved 16-bit stereo, index 2n+1 is the right channel of frame n; that channel has
    // no state and must pass unchanged while the left is still filtered.
    ASSERT_EQ(got[2 * n + 1], sent[2 * n + 1]) << "frame " << n;
    leftChanged |= got[2 * n] != sent[2 * n];
  }
  EXPECT_TRUE(leftChanged);
}

TEST(ALCommonFIRFilter, DefaultsAndSetterRules) {
  ComponentPtr<TComponent> form = Owner("Form");
  auto* lp = TComponent::Create<TALLowPass>(form.get());
  auto* hp = TComponent::Create<TALHighPass>(form.get());
  auto* bs = TComponent::Create<TALBandStop>(form.get());
  EXPECT_EQ(lp->NumTaps(), 41);
  EXPECT_EQ(lp->WindowType(), wtHamming);
  EXPECT_EQ(lp->Alpha(), 1.0);
  EXPECT_EQ(lp->Frequency(), 1500.0);
  EXPECT_EQ(hp->Frequency(), 3500.0);
  EXPECT_EQ(bs->FreqLow(), 1500.0);
  EXPECT_EQ(bs->FreqHigh(), 3500.0);

  // Counts below 5 become 5 and even counts round up to the next odd, so 40 is stored as 41.
  const struct { int32_t in, stored; } taps[] = {{4, 5}, {-3, 5}, {5, 5}, {40, 41}, {41, 41}};
  for (auto c : taps) {
    lp->SetNumTaps(c.in);
    EXPECT_EQ(lp->NumTaps(), c.stored) << c.in;
  }
  lp->SetFrequency(-5.0);
  // A negative frequency is clamped to 0.
  EXPECT_EQ(lp->Frequency(), 0.0);

  // Band setters keep low below high: setting low 4000 above high 3500 raises high to
  // 4000/0.99999, and a value of 0 or below leaves both bounds unchanged.
  const struct {
    const char* what;
    double low, high;  // starting values
    bool setLow;
    double value;
    double wantLow, wantHigh;
  } bands[] = {
      {"low above high pushes high", 1500, 3500, true, 4000, 4000, 4000 / 0.99999},
      {"high below low pushes low", 1500, 3500, false, 1000, 1000 * 0.99999, 1000},
      {"low of 0 is ignored", 1500, 3500, true, 0, 1500, 3500},
      {"negative low is ignored", 1500, 3500, true, -1, 1500, 3500},
      {"negative high is ignored", 1500, 3500, false, -1, 1500, 3500},
      {"low within the band", 1500, 3500, true, 2000, 2000, 3500},
  };
  for (auto c : bands) {
    auto* b = TComponent::Create<TALBandPass>(form.get());
    if (c.setLow)
      b->SetFreqLow(c.value);
    else
      b->SetFreqHigh(c.value);
    EXPECT_EQ(b->FreqLow(), c.wantLow) << c.what;
    EXPECT_EQ(b->FreqHigh(), c.wantHigh) << c.what;
  }
}

TEST_F(FIRGraph, DesignGuardLeavesThePropertyAlone) {
  Build(kKinds[0].make);
  auto* lp = static_cast<TALLowPass*>(filter);
  // 30000 Hz lies above half of 44100; the design is expected to use 44100*0.49999 instead while
  // the stored property keeps 30000.
  lp->SetFrequency(30000.0);
  Start();
  TALFIRParams p = ParamsOf(*filter);
  p.Frequency = 44100.0 * 0.49999;
  TSLAReal taps;
  CalculateFIRTaps(p, 44100.0, taps);
  EXPECT_EQ(filter->Taps(), taps);
  EXPECT_EQ(lp->Frequency(), 30000.0);
}

// Reads a text form, checks it, writes it to binary and reads that into a fresh root, which must
// pass the same checks.
TEST(ALCommonFIRFilter, PropertiesRoundTripThroughFormData) {
  auto form = TComponent::CreateUnowned<TComponent>();
  ReadRootComponent(*form, ObjectTextToBinary(R"(object Form1: TComponent
  object ALLowPass1: TALLowPass
    WindowType = wtKaiser
    Alpha = 2.5
    NumTaps = 31
    Frequency = 1200.0
  end
  object ALBandStop1: TALBandStop
    Enabled = False
    FreqLow = 1000.0
    FreqHigh = 2000.0
  end
  object ALHighPass1: TALHighPass
    Frequency = 5000.0
  end
end
)"));
  auto check = [](TComponent& root) {
    auto* lp = dynamic_cast<TALLowPass*>(root.FindComponent("ALLowPass1"));
    auto* bs = dynamic_cast<TALBandStop*>(root.FindComponent("ALBandStop1"));
    auto* hp = dynamic_cast<TALHighPass*>(root.FindComponent("ALHighPass1"));
    ASSERT_TRUE(lp && bs && hp);
    EXPECT_EQ(lp->WindowType(), wtKaiser);
    EXPECT_EQ(lp->Alpha(), 2.5);
    EXPECT_EQ(lp->NumTaps(), 31);
    EXPECT_EQ(lp->Frequency(), 1200.0);
    EXPECT_FALSE(bs->Enabled());
    EXPECT_EQ(bs->FreqLow(), 1000.0);
    EXPECT_EQ(bs->FreqHigh(), 2000.0);
    // NumTaps was not listed for the band-stop, so the default 41 must survive both reads.
    EXPECT_EQ(bs->NumTaps(), 41);
    EXPECT_EQ(hp->Frequency(), 5000.0);
  };
  check(*form);
  const std::vector<uint8_t> bytes = WriteRootComponent(*form);
  auto copy = TComponent::CreateUnowned<TComponent>();
  ReadRootComponent(*copy, bytes);
  check(*copy);
}

}  // namespace
}  // namespace tavrel
