// The recorder's mixers over ALSA's simple mixer: the elements of the
// control device that holds a capture device's input lines.
#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "platform/wave/alsa_backend.h"
#include "platform/wave/recorder.h"

namespace tavrel {
namespace {

class AlsaMixer : public RecorderMixer {
 public:
  explicit AlsaMixer(snd_mixer_t* mixer) : mixer_(mixer) {
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e))
      if (snd_mixer_selem_is_active(e)) elems_.push_back(e);
  }
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  std::vector<Element> Elements() override {
    std::vector<Element> out;
    for (snd_mixer_elem_t* e : elems_) {
      Element el;
      el.name = snd_mixer_selem_get_name(e);
      if (snd_mixer_selem_is_enumerated(e)) {
        el.captureSource = snd_mixer_selem_is_enum_capture(e) || el.name.find("Capture Source") != std::string::npos ||
                           el.name.find("Input Source") != std::string::npos;
        int count = snd_mixer_selem_get_enum_items(e);
        for (int i = 0; i < count; ++i) {
          char item[64] = {};
          if (snd_mixer_selem_get_enum_item_name(e, i, sizeof item - 1, item) == 0) el.items.push_back(item);
        }
      }
      el.captureSwitch = snd_mixer_selem_has_capture_switch(e);
      out.push_back(std::move(el));
    }
    return out;
  }

  bool SelectItem(std::size_t element, std::size_t item) override {
    if (element >= elems_.size()) return false;
    bool any = false;
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
      unsigned current = 0;
      auto channel = snd_mixer_selem_channel_id_t(ch);
      if (snd_mixer_selem_get_enum_item(elems_[element], channel, &current) < 0) continue;
      // A control plugin may answer a change with 1, as ALSA lets it.
      any = snd_mixer_selem_set_enum_item(elems_[element], channel, unsigned(item)) >= 0 || any;
    }
    return any;
  }

  bool SetCaptureSwitch(std::size_t element, bool on) override {
    if (element >= elems_.size()) return false;
    return snd_mixer_selem_set_capture_switch_all(elems_[element], on ? 1 : 0) >= 0;
  }

 private:
  snd_mixer_t* mixer_;
  std::vector<snd_mixer_elem_t*> elems_;
};

// The control device whose mixer holds a device's input lines: its sound
// card's, or else the control the configuration defines under the device's
// own name, as ALSA's configuration pairs them (pcm.default and
// ctl.default, a sound server's PCM and control, a card's plugin). "" when
// there is none.
std::string MixerControl(const WaveDevice& device) {
  if (device.card >= 0) return "hw:" + std::to_string(device.card);
  if (device.pcm.empty() || device.pcm.find(':') != std::string::npos) return {};
  snd_config_t* top = nullptr;
  if (snd_config_update_ref(&top) < 0) return {};
  snd_config_t* control = nullptr;
  const bool defined = snd_config_search(top, ("ctl." + device.pcm).c_str(), &control) == 0;
  snd_config_unref(top);
  return defined ? device.pcm : std::string();
}

}  // namespace

std::unique_ptr<RecorderMixer> AlsaBackend::OpenMixer(const WaveDevice& device) {
  const std::string control = MixerControl(device);
  if (control.empty()) return nullptr;
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, control.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return std::make_unique<AlsaMixer>(mixer);
}

}  // namespace tavrel
