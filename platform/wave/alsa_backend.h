#pragma once
// The wave layer's backend over ALSA: devices from the PCM name hints, one
// PCM per open handle (non-blocking, waited on with poll and a bounded
// timeout that Interrupt ends at once), and the recorder's mixers
// (alsa_mixer.cpp): a device's card's, or for a PCM the configuration
// defines, the control it defines under the same name.
//
//   WaveBackendScope use(std::make_shared<AlsaBackend>());  // the default anyway
//   auto paced = std::make_shared<AlsaBackend>(AlsaPacing::WallClock);
//
// The lists hold what a person records from or plays to: "Default" first,
// always (ALSA's default PCM, the same device the wave mapper opens), then
// the sound servers' PCMs (pulse, pipewire, jack), then the cards' devices:
// each card's own default ("sysdefault"), its HDMI and S/PDIF outputs, and
// PCMs defined straight on a card ("type hw"); last the PCMs a person
// defined in their own configuration (~/.asoundrc, /etc/asound.conf) and
// described in its hint, whatever plugin they use. Left out: the variants
// that only repeat a card's device (front, surround, dmix, dsnoop, hw,
// plughw ...), and what ALSA and its plugin packages define besides: "null",
// the OSS bridge, rate and format converters, channel mixers, encoders. A
// device is listed for a direction when its hint allows that direction; its
// name is the first line of the hint's description (or the PCM name).
//
// A system call that blocks inside ALSA (a file plugin's read of a pipe
// nobody writes, its write to one nobody reads) is cut short by a signal to
// the driver thread: a read after a bounded wait, so that it gives nothing
// rather than frames it never filled (a read that did its work before the
// cut came keeps them), and any call once the stream is
// cancelled, closing included (the file a write waits on is then made
// non-blocking, since the plugin tries an interrupted write again). ALSA's
// own messages never reach standard error: they become the reason of the
// failure they explain. A file device that writes to a command ("|command")
// does not close before that command has ended: given the end of its
// input, it has kCommandEndWait of the backend's clock to end by itself,
// and what still runs of it then is ended, all it started included
// (commands.h).
//
// Null and file PCMs have no clock of their own: they move data as fast as
// it is asked for, so a capture outruns its reader and drops frames. With
// AlsaPacing::WallClock every stream moves no more frames than its rate
// allows since it started, as a sound card would: capture gets each period
// once it has been recorded, playback takes a whole period at a time, one
// period ahead, so either wakes once a period; and a capture read more than
// its ring behind the clock overruns, its recovery skipping what was
// recorded meanwhile. A file plugin keeps the last ring it was given until
// more comes: a paced playback that runs dry drains it, and a reset takes
// it back before the drop, so that it comes out in its turn or never.
//
// A capture's period is fitted to its headers (WavePcm::Fit): their size,
// kept within 1 and 10 ms of audio, in a ring of half a second at least,
// where frames wait while every header is taken. An xrun's recovery counts
// what it throws away: the frames the capture's ring held.
// AlsaPacing::Clockless (the program's) paces only the PCMs that have no
// clock: null, or a file plugin with no card below it, so a file PCM a
// user configures records and plays in real time.
#include <string>
#include <string_view>

#include "platform/wave/wave_backend.h"

namespace tavrel {

// What a hinted PCM is to the device lists, from its name, the type of its
// definition ("" when it has none of its own) and whether its hint has a
// description.
enum class AlsaPcmKind { Default, Server, Card, Own, Other };
AlsaPcmKind ClassifyAlsaPcm(std::string_view name, std::string_view type, bool described);
// What the lists show of a hint's description: its first line.
std::string AlsaHintDescription(std::string_view desc);
// The card a hinted card device names ("...:CARD=name,..."); "" for none.
std::string AlsaHintCard(std::string_view pcm);

enum class AlsaPacing { Device, WallClock, Clockless };

class AlsaBackend : public WaveBackend {
 public:
  // Routes ALSA's own messages into the failures they explain (never to
  // standard error), once for the process.
  explicit AlsaBackend(AlsaPacing pacing = AlsaPacing::Device);

  std::vector<WaveDevice> Enumerate(WaveDirection direction) override;
  MMRESULT Open(WaveDirection direction, const WaveDevice* device, const WavePcmFormat& format, bool convert,
                std::unique_ptr<WavePcm>& pcm, std::string& reason) override;
  std::unique_ptr<RecorderMixer> OpenMixer(const WaveDevice& device) override;

 private:
  AlsaPacing pacing_;
};

}  // namespace tavrel
