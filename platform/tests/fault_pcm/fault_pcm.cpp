// An ALSA PCM plugin for the wave tests: a device that records numbered
// frames and takes whatever is played, as fast as it is asked, and that
// overruns, underruns or goes away on command. ALSA loads it by the type
// named in the tests' own configuration:
//
//   pcm_type.tavrel_fault { lib "<build>/libtavrel_fault_pcm.so" }
//   pcm.faulty { type tavrel_fault command "<dir>/command" }
//
// The command file holds one word, read before every transfer: "overrun"
// (capture streams) and "underrun" (playback streams) make the next one
// fail as an xrun once, and are then removed; "lost" makes every stream's
// transfers, and its recovery, fail as a device that went away. "late" and
// "slow" hold the next capture transfer up for kHeldUp before it fills its
// frames, once: "late" as a thread that cannot take a signal meanwhile (it
// comes once the transfer is done), "slow" as a device whose wait a signal
// cuts short and that waits on. Whether a signal came meanwhile is written
// beside the command file, in "<command>.cut". A second word makes the held
// up transfer speak through ALSA's error handler: "saying", a notice that
// is no failure (the frames are filled); "unfilled", that a system call of
// its read was interrupted, claiming frames it then leaves unfilled and
// unnumbered, as a file device whose read of its file was cut short.
//
// Capture frames are numbered as the device records them, one period ahead
// of what has been read; frame n holds n (to 16 bits) in every 16-bit
// sample, so a test sees what a recovery threw away as a gap.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct FaultPcm {
  snd_pcm_ioplug_t io{};
  std::string command;         // the command file
  std::uint64_t recorded = 0;  // capture frames recorded, ever
  std::uint64_t next = 0;      // the number of the next capture frame read
  int ready = -1;              // always readable and writable: the device never makes anyone wait
};

FaultPcm* Of(snd_pcm_ioplug_t* io) { return static_cast<FaultPcm*>(io->private_data); }

// The command for this stream, once: a one-shot xrun is taken from the file.
std::string Command(FaultPcm* f) {
  std::string word;
  std::ifstream(f->command) >> word;
  const bool capture = f->io.stream == SND_PCM_STREAM_CAPTURE;
  if ((word == "overrun" && capture) || (word == "underrun" && !capture)) {
    ::unlink(f->command.c_str());
    return "xrun";
  }
  return word == "lost" ? word : "";
}

constexpr long kHeldUpNs = 200'000'000;  // twice the wave layer's cut-off

struct HeldUp {
  std::string how;     // "late" or "slow"; "" for a transfer not held up
  std::string speech;  // "", "saying" or "unfilled"
};

// How the next capture transfer is held up, taken from the file.
HeldUp HoldUp(FaultPcm* f) {
  HeldUp held;
  std::ifstream(f->command) >> held.how >> held.speech;
  if (f->io.stream != SND_PCM_STREAM_CAPTURE || (held.how != "late" && held.how != "slow")) return {};
  ::unlink(f->command.c_str());
  return held;
}

// Waits kHeldUpNs whatever signal comes, and writes whether one came.
void Hold(FaultPcm* f, const std::string& how) {
  sigset_t all, before;
  sigfillset(&all);
  const bool masked = how == "late";
  if (masked) pthread_sigmask(SIG_BLOCK, &all, &before);
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += kHeldUpNs;
  until.tv_sec += until.tv_nsec / 1'000'000'000;
  until.tv_nsec %= 1'000'000'000;
  bool signalled = false;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) signalled = true;
  if (masked) {
    sigset_t pending;
    sigpending(&pending);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signalled = signalled || sigismember(&pending, s) == 1;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);  // what came is taken now, the transfer done
  }
  if (signalled) std::ofstream(f->command + ".cut") << "cut\n";
}

int Start(snd_pcm_ioplug_t* io) { return Command(Of(io)) == "lost" ? -ENODEV : 0; }
int Stop(snd_pcm_ioplug_t*) { return 0; }

// What was recorded and not read goes.
int Prepare(snd_pcm_ioplug_t* io) {
  FaultPcm* f = Of(io);
  f->next = f->recorded;
  return Command(f) == "lost" ? -ENODEV : 0;
}

// Capture: one period always waits. Playback: all that was written has
// been played.
snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io) {
  FaultPcm* f = Of(io);
  const std::string command = Command(f);
  if (command == "lost") return -ENODEV;
  if (command == "xrun") return -EPIPE;
  if (io->stream == SND_PCM_STREAM_PLAYBACK) return snd_pcm_sframes_t(io->appl_ptr % io->buffer_size);
  f->recorded = f->next + io->period_size;
  return snd_pcm_sframes_t((io->appl_ptr + io->period_size) % io->buffer_size);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size) {
  FaultPcm* f = Of(io);
  if (io->stream != SND_PCM_STREAM_CAPTURE) return snd_pcm_sframes_t(size);
  const HeldUp held = HoldUp(f);
  if (!held.how.empty()) Hold(f, held.how);
  if (held.speech == "saying") snd_lib_error(__FILE__, __LINE__, __func__, 0, "Tavrel fault PCM: a notice");
  if (held.speech == "unfilled") {
    snd_lib_error(__FILE__, __LINE__, __func__, EINTR, "Tavrel fault PCM: read failed");
    return snd_pcm_sframes_t(size);
  }
  for (snd_pcm_uframes_t n = 0; io->format == SND_PCM_FORMAT_S16_LE && n < size; ++n)
    for (unsigned c = 0; c < io->channels; ++c) {
      const snd_pcm_channel_area_t& a = areas[c];
      const auto sample = std::int16_t(f->next + n);
      std::memcpy(static_cast<char*>(a.addr) + (a.first + (offset + n) * a.step) / 8, &sample, sizeof sample);
    }
  f->next += size;
  return snd_pcm_sframes_t(size);
}

int Close(snd_pcm_ioplug_t* io) {
  std::unique_ptr<FaultPcm> f(Of(io));  // ALSA held it for us until now
  ::close(f->ready);
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t c{};
  c.start = Start;
  c.stop = Stop;
  c.pointer = Pointer;
  c.transfer = Transfer;
  c.close = Close;
  c.prepare = Prepare;
  return c;
}();

int Constrain(snd_pcm_ioplug_t* io) {
  static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  static const unsigned formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
                                     SND_PCM_FORMAT_S32_LE};
  int e = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
  if (e >= 0) e = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats);
  if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 32);
  if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 1, 384000);
  if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16, 1 << 20);
  if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
  return e;
}

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(tavrel_fault) {
  (void)root;  // the configuration's top: nothing of it is read
  std::string command;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id = nullptr;
    if (snd_config_get_id(n, &id) < 0) continue;
    const char* value = nullptr;
    if (std::strcmp(id, "command") == 0 && snd_config_get_string(n, &value) == 0) command = value;
  }
  if (command.empty()) return -EINVAL;
  auto f = std::make_unique<FaultPcm>();
  f->command = command;
  f->ready = ::eventfd(1, EFD_CLOEXEC);
  f->io.version = SND_PCM_IOPLUG_VERSION;
  f->io.name = "Tavrel fault PCM";
  f->io.callback = &kCallbacks;
  f->io.private_data = f.get();
  f->io.poll_fd = f->ready;
  f->io.poll_events = stream == SND_PCM_STREAM_CAPTURE ? POLLIN : POLLOUT;
  int e = f->ready < 0 ? -errno : snd_pcm_ioplug_create(&f->io, name, stream, mode);
  if (e < 0) {
    if (f->ready >= 0) ::close(f->ready);
    return e;
  }
  FaultPcm* owned = f.release();  // Close frees it
  if ((e = Constrain(&owned->io)) < 0) {
    snd_pcm_ioplug_delete(&owned->io);
    return e;
  }
  *pcmp = owned->io.pcm;
  return 0;
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(tavrel_fault)
}
