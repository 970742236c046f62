#pragma once
// Sound cards of the tests' own for the input lines: ALSA's control plugin
// built from fixtures/tavrel_alsa_mixer.cpp presents each card's mixer, and
// the tests' ALSA configuration names it under the name of the capture
// device it belongs to, as ALSA's configuration pairs a PCM and its
// control.
//
//   wavetest::AlsaTestConfig alsa;                    // the devices, first
//   wavetest::AlsaTestMixers mixers({
//       {.pcm = "default", .switches = {"Mic Capture Switch", "Capture Switch"}},
//       {.pcm = "tavrel_lines", .description = "Tavrel Lines",
//        .enums = {{"Input Source", {"Front Mic", "Line"}}}}});
//   mixers.Set("default", "Mic Capture Switch", {1, 1});
//   mixers.Values("default");   // {{"Capture Switch", {0, 0}}, {"Mic Capture Switch", {1, 1}}}
//
// A card other than the default's comes with a capture device the lists
// show (a file PCM on "null" with that description, paced as the program
// paces file devices). Switches are stereo and off
// at first, enumerated controls at their first item; the values live in
// files of the fixture's, so every handle opened on a card sees the same
// mixer. The configuration is added to the one in use while the fixture
// lives; what was in use before comes back after.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/wave_alsa_test.h"

namespace tavrel::wavetest {

struct AlsaMixerCard {
  std::string pcm;            // the device it belongs to ("default": the default device)
  std::string description{};  // a device of its own: the name the lists show
  std::vector<std::string> switches{};
  std::vector<std::pair<std::string, std::vector<std::string>>> enums{};  // name, items
};

using AlsaMixerValues = std::map<std::string, std::vector<long>>;

class AlsaTestMixers {
 public:
  explicit AlsaTestMixers(const std::vector<AlsaMixerCard>& cards) {
    EXPECT_NE(*kAlsaMixerPlugin, '\0') << "the test program names no mixer plugin";
    dir_ = std::filesystem::temp_directory_path() /
           ("tavrel-mixers-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::ofstream conf(dir_ / "mixers.conf");
    conf << "ctl_type.tavrel_mixer { lib \"" << kAlsaMixerPlugin << "\" }\n";
    for (const AlsaMixerCard& card : cards) {
      if (card.pcm != "default")
        conf << "pcm." << card.pcm << " { type file slave.pcm \"null\" file \"/dev/null\" hint { show on description \""
             << card.description << "\" } }\n";
      conf << "ctl.!" << card.pcm << " { type tavrel_mixer state \"" << (dir_ / (card.pcm + ".state")).string()
           << "\" switches [";
      for (const std::string& s : card.switches) conf << " \"" << s << "\"";
      conf << " ] enums [";
      for (const auto& [name, items] : card.enums) {
        conf << " { name \"" << name << "\" items [";
        for (const std::string& item : items) conf << " \"" << item << "\"";
        conf << " ] }";
      }
      conf << " ] }\n";
    }
    conf.close();
    const char* before = std::getenv("ALSA_CONFIG_PATH");
    before_ = before ? before : "";
    ::setenv("ALSA_CONFIG_PATH", (before_.empty() ? "" : before_ + ":").append((dir_ / "mixers.conf").string()).c_str(),
             1);
    snd_config_update_free_global();
  }

  ~AlsaTestMixers() {
    if (before_.empty())
      ::unsetenv("ALSA_CONFIG_PATH");
    else
      ::setenv("ALSA_CONFIG_PATH", before_.c_str(), 1);
    snd_config_update_free_global();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  AlsaTestMixers(const AlsaTestMixers&) = delete;
  AlsaTestMixers& operator=(const AlsaTestMixers&) = delete;

  // Every control of a card and its values, through ALSA's control interface.
  AlsaMixerValues Values(const std::string& pcm) const {
    AlsaMixerValues values;
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, pcm.c_str(), 0) < 0) {
      ADD_FAILURE() << "no card " << pcm;
      return values;
    }
    snd_ctl_elem_list_t* list = nullptr;
    snd_ctl_elem_list_alloca(&list);
    EXPECT_EQ(snd_ctl_elem_list(ctl, list), 0);
    EXPECT_EQ(snd_ctl_elem_list_alloc_space(list, snd_ctl_elem_list_get_count(list)), 0);
    EXPECT_EQ(snd_ctl_elem_list(ctl, list), 0);
    for (unsigned i = 0; i < snd_ctl_elem_list_get_used(list); ++i) {
      snd_ctl_elem_value_t* value = nullptr;
      snd_ctl_elem_info_t* info = nullptr;
      snd_ctl_elem_value_alloca(&value);
      snd_ctl_elem_info_alloca(&info);
      snd_ctl_elem_info_set_numid(info, snd_ctl_elem_list_get_numid(list, i));
      snd_ctl_elem_value_set_numid(value, snd_ctl_elem_list_get_numid(list, i));
      EXPECT_EQ(snd_ctl_elem_info(ctl, info), 0);
      EXPECT_EQ(snd_ctl_elem_read(ctl, value), 0);
      std::vector<long>& v = values[snd_ctl_elem_list_get_name(list, i)];
      const bool enumerated = snd_ctl_elem_info_get_type(info) == SND_CTL_ELEM_TYPE_ENUMERATED;
      for (unsigned c = 0; c < snd_ctl_elem_info_get_count(info); ++c)
        v.push_back(enumerated ? long(snd_ctl_elem_value_get_enumerated(value, c))
                               : snd_ctl_elem_value_get_boolean(value, c));
    }
    snd_ctl_elem_list_free_space(list);
    snd_ctl_close(ctl);
    return values;
  }

  // Sets one control of a card, as another program would.
  void Set(const std::string& pcm, const std::string& control, const std::vector<long>& v) const {
    snd_ctl_t* ctl = nullptr;
    ASSERT_EQ(snd_ctl_open(&ctl, pcm.c_str(), 0), 0) << pcm;
    snd_ctl_elem_value_t* value = nullptr;
    snd_ctl_elem_value_alloca(&value);
    snd_ctl_elem_value_set_interface(value, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_value_set_name(value, control.c_str());
    EXPECT_EQ(snd_ctl_elem_read(ctl, value), 0) << control;
    snd_ctl_elem_info_t* info = nullptr;
    snd_ctl_elem_info_alloca(&info);
    snd_ctl_elem_info_set_interface(info, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_info_set_name(info, control.c_str());
    EXPECT_EQ(snd_ctl_elem_info(ctl, info), 0) << control;
    const bool enumerated = snd_ctl_elem_info_get_type(info) == SND_CTL_ELEM_TYPE_ENUMERATED;
    for (unsigned c = 0; c < v.size(); ++c) {
      if (enumerated)
        snd_ctl_elem_value_set_enumerated(value, c, unsigned(v[c]));
      else
        snd_ctl_elem_value_set_boolean(value, c, v[c]);
    }
    EXPECT_GE(snd_ctl_elem_write(ctl, value), 0) << control;
    snd_ctl_close(ctl);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string before_;
};

}  // namespace tavrel::wavetest
