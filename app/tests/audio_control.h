#pragma once
// The main window's stored graph driven as the window drives it, with no
// window around it: its audio control, and a log of what the analysis tap
// saw.
//
//   TapLog tap;
//   AudioControl audio(tap);     // the stored graph, its tap logged
//   audio.StartAudio();          // playback first, then capture
//   ASSERT_TRUE(WaitUntil([&] { return tap.Count() >= 10; }));
//   audio.SetBufferSize(1024);   // stops and starts a running audio
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/stored_graph.h"
#include "audio/tests/engine_test_support.h"
#include "platform/classinfo.h"
#include "platform/messages.h"

namespace tavrel::enginetest {

// What the analysis tap saw: per buffer, its size and the per-channel
// extremes read sample by sample with GetSample, as the window's handler
// reads them.
class TapLog {
 public:
  TStoredGraphForm::TapHandler Handler() {
    return [this](TObject*, const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>&, bool&) {
      Extremes e{std::vector<int32_t>(in->GetChannels(), INT32_MAX),
                 std::vector<int32_t>(in->GetChannels(), INT32_MIN)};
      for (uint32_t i = 0; i < in->GetSize(); ++i)
        for (uint32_t c = 0; c < in->GetChannels(); ++c) {
          int32_t v = in->GetSample(i, c);
          e.min[c] = std::min(e.min[c], v);
          e.max[c] = std::max(e.max[c], v);
        }
      std::lock_guard lock(mutex_);
      sizes_.push_back(in->GetSize());
      rates_.push_back(in->GetSampleRate());
      buffers_.push_back(std::move(e));
    };
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return buffers_.size();
  }
  std::vector<Extremes> Buffers() {
    std::lock_guard lock(mutex_);
    return buffers_;
  }
  std::vector<uint32_t> Sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }
  std::vector<uint32_t> Rates() {
    std::lock_guard lock(mutex_);
    return rates_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    buffers_.clear();
    sizes_.clear();
    rates_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Extremes> buffers_;
  std::vector<uint32_t> sizes_, rates_;
};

// The window's audio control over the stored graph; message runs stand in
// for its waits.
class AudioControl {
 public:
  explicit AudioControl(TapLog& tap) : g(LoadStoredGraph(tap.Handler())) {}

  void StartAudio() {
    SetProp(*g->ALAudioOut1(), "Enabled", true);
    ProcessMessages();
    SetProp(*g->ALAudioIn1(), "Enabled", true);
    ProcessMessages();
  }
  void StopAudio() {
    SetProp(*g->ALAudioIn1(), "Enabled", false);
    ProcessMessages();
    SetProp(*g->ALAudioOut1(), "Enabled", false);
    ProcessMessages();
  }
  bool IsAudioRunning() { return g->ALAudioIn1()->Enabled(); }
  void SetSampleRate(uint32_t rate) {
    Restarting([&] { g->ALAudioIn1()->AudioFormat()->SetSampleRate(rate); });
  }
  void SetBufferSize(uint32_t frames) {
    Restarting([&] { g->ALAudioIn1()->AudioFormat()->SetBufferSize(frames); });
  }
  // Device names take effect at the next start.
  void SelectDevices(const std::string& in, const std::string& out) {
    g->ALAudioIn1()->Device()->SetDeviceName(in);
    g->ALAudioOut1()->Device()->SetDeviceName(out);
    ProcessMessages();
  }

  ComponentPtr<TStoredGraphForm> g;

 private:
  // A format change stops running audio first and starts it again after.
  template <class F>
  void Restarting(F change) {
    bool running = IsAudioRunning();
    if (running) StopAudio();
    change();
    ProcessMessages();
    if (running) StartAudio();
  }
};

}  // namespace tavrel::enginetest
