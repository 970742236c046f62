#include "platform/wave/alsa_backend.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/wave/commands.h"

namespace tavrel {
namespace {

// The longest a driver thread waits on the device before it looks at its
// handle's state again.
constexpr int kWaitMs = 100;
// Periods of about 10 ms; a capture's is fitted to its headers, between 1
// and 10 ms. Playback keeps a small ring (its reserve lives in the header
// queue); capture gets a deep one, where frames wait while every header is
// taken and a late driver thread does not overrun.
constexpr unsigned kPeriodUs = 10000;
constexpr unsigned kShortestCapturePeriodUs = 1000;
constexpr unsigned kPlaybackRingUs = 30000;
constexpr unsigned kCaptureRingUs = 500000;
// How often a cancelled stream's driver thread is cut short while it closes.
constexpr std::chrono::milliseconds kCancelCutEvery{10};

// ---- ALSA's own messages

// What ALSA says while one call runs on this thread, kept to explain that
// call's failure. ALSA's messages never go to standard error: outside such
// a call nobody asked, and they are dropped. They are kept in place, so
// that a call that goes well allocates nothing for them: a file device
// past the end of its file says so on every read.
class AlsaMessages {
 public:
  AlsaMessages() : outer_(std::exchange(Current(), this)) {}
  ~AlsaMessages() { Current() = outer_; }
  AlsaMessages(const AlsaMessages&) = delete;
  AlsaMessages& operator=(const AlsaMessages&) = delete;

  // Why the call failed with `error`: what ALSA said, else the error's text.
  std::string Reason(int error) const {
    if (count_ == 0) return snd_strerror(error);
    std::string text;
    for (std::size_t i = 0; i < count_; ++i) text += (text.empty() ? "" : "; ") + std::string(lines_[i].data());
    return text;
  }

  // Whether ALSA said, during the call, that a system call of its was
  // interrupted: a signal cut it short.
  bool Interrupted() const { return interrupted_; }

  static void Say(const char* line, int error) {
    AlsaMessages* current = Current();
    if (!current) return;
    current->interrupted_ = current->interrupted_ || error == EINTR || error == -EINTR;
    if (current->count_ == kKept) return;
    for (std::size_t i = 0; i < current->count_; ++i)
      if (std::strcmp(current->lines_[i].data(), line) == 0) return;
    std::snprintf(current->lines_[current->count_++].data(), kLineBytes, "%s", line);
  }

  static constexpr std::size_t kLineBytes = 512;

 private:
  static constexpr std::size_t kKept = 4;  // a failing call says one or two things
  static AlsaMessages*& Current() {
    thread_local AlsaMessages* current = nullptr;
    return current;
  }
  AlsaMessages* outer_;
  std::array<std::array<char, kLineBytes>, kKept> lines_;  // the first count_ hold a line
  std::size_t count_ = 0;
  bool interrupted_ = false;
};

// ALSA's error handler: the message as ALSA would print it, without the
// place in its sources.
void OnAlsaMessage(const char*, int, const char*, int error, const char* format, ...) {
  char text[AlsaMessages::kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (error) {
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, ": %s", snd_strerror(error));
  }
  AlsaMessages::Say(text, error);
}

void RouteAlsaMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&OnAlsaMessage); });
}

// ---- Cutting blocked system calls short

thread_local volatile std::sig_atomic_t tCut = 0;

void OnCut(int) { tCut = 1; }

// The signal that cuts: a real-time signal nobody else handles, taken once
// with a handler that asks for no restart, so that a blocked read, write or
// open returns EINTR. 0 when every one is taken.
int CutSignal() {
  static const int signal = [] {
    for (int s = SIGRTMAX; s >= SIGRTMIN; --s) {
      struct sigaction old {};
      if (sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
      struct sigaction cut {};
      cut.sa_handler = &OnCut;
      sigemptyset(&cut.sa_mask);
      cut.sa_flags = 0;  // no SA_RESTART
      if (sigaction(s, &cut, nullptr) == 0) return s;
    }
    return 0;
  }();
  return signal;
}

// Cuts short the system calls one thread makes inside ALSA, which a file
// plugin may make on a pipe that never fills or drains: while armed, a
// signal to that thread after `first`, then every `every`, interrupts the
// call that blocks. Made on the thread it cuts; armed from any thread.
class CallCutter {
 public:
  CallCutter() : thread_(pid_t(::syscall(SYS_gettid))) {
    const int signal = CutSignal();
    if (!signal) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = thread_;
    valid_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }

  ~CallCutter() {
    if (valid_) timer_delete(timer_);
  }
  CallCutter(const CallCutter&) = delete;
  CallCutter& operator=(const CallCutter&) = delete;

  void Arm(std::chrono::milliseconds first, std::chrono::milliseconds every) {
    itimerspec when{Spec(every), Spec(first)};
    if (valid_) timer_settime(timer_, 0, &when, nullptr);
  }
  void Disarm() { Arm({}, {}); }

  // A file plugin tries an interrupted write again, so the file the thread
  // blocks on in a read or write is made non-blocking first: the call then
  // fails instead of waiting for a peer that never comes. For a stream that
  // closes; the file goes with it.
  void Unblock() {
    std::ifstream call("/proc/self/task/" + std::to_string(thread_) + "/syscall");
    long number = -1;
    std::string fd;
    if (!(call >> number >> fd) || (number != SYS_read && number != SYS_write)) return;
    const int descriptor = int(std::strtol(fd.c_str(), nullptr, 16));
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  }

  // On the cut thread: clears and gives whether a cut came since the last look.
  static bool Cut() {
    const bool cut = tCut != 0;
    tCut = 0;
    return cut;
  }

 private:
  static timespec Spec(std::chrono::milliseconds ms) {
    return {time_t(ms.count() / 1000), long(ms.count() % 1000) * 1000000L};
  }
  pid_t thread_;
  timer_t timer_{};
  bool valid_ = false;
};

std::string Hint(void* hint, const char* id) {
  char* value = snd_device_name_get_hint(hint, id);
  std::string out = value ? value : "";
  std::free(value);
  return out;
}

// The definition behind a hinted name ("name" or "name:ARGS"), if any.
snd_config_t* Definition(snd_config_t* top, const std::string& name) {
  std::string key = "pcm." + name.substr(0, name.find(':'));
  snd_config_t* node = nullptr;
  if (!top || snd_config_search(top, key.c_str(), &node) < 0) return nullptr;
  return node;
}

std::string TypeOf(snd_config_t* definition) {
  snd_config_t* type = nullptr;
  const char* value = nullptr;
  if (!definition || snd_config_search(definition, "type", &type) < 0 || snd_config_get_string(type, &value) < 0 ||
      !value)
    return {};
  return value;
}

// The card of a hinted card device ("...:CARD=name,...") or of a PCM
// defined straight on a card ("card" of its definition); -1 for none.
int CardOf(const std::string& pcm, snd_config_t* definition) {
  if (pcm.find("CARD=") != std::string::npos) return snd_card_get_index(AlsaHintCard(pcm).c_str());
  snd_config_t* card = nullptr;
  if (!definition || snd_config_search(definition, "card", &card) < 0) return -1;
  long number = -1;
  const char* text = nullptr;
  if (snd_config_get_integer(card, &number) == 0) return number >= 0 && number < 32 ? int(number) : -1;
  if (snd_config_get_string(card, &text) == 0 && text) return snd_card_get_index(text);
  return -1;
}

snd_pcm_format_t AlsaFormat(std::uint16_t container) {
  switch (container) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

MMRESULT OpenError(int e) {
  if (e == -EBUSY || e == -EAGAIN) return MMSYSERR_ALLOCATED;
  if (e == -ENOENT || e == -ENODEV || e == -ENXIO) return MMSYSERR_BADDEVICEID;
  if (e == -ENOMEM) return MMSYSERR_NOMEM;
  return MMSYSERR_ERROR;
}

std::uint32_t Frames(std::uint32_t rate, unsigned us) {
  return std::max<std::uint32_t>(1, std::uint32_t(std::uint64_t(rate) * us / 1000000u));
}

// The format, then a ring and a period near the given sizes in frames.
int SetParams(snd_pcm_t* pcm, const WavePcmFormat& format, bool convert, snd_pcm_uframes_t ring,
              snd_pcm_uframes_t period) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int e = snd_pcm_hw_params_any(pcm, hw);
  if (e >= 0) e = snd_pcm_hw_params_set_rate_resample(pcm, hw, convert ? 1 : 0);
  if (e >= 0) e = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (e >= 0) e = snd_pcm_hw_params_set_format(pcm, hw, AlsaFormat(format.containerBits));
  if (e >= 0) e = snd_pcm_hw_params_set_channels(pcm, hw, format.channels);
  if (e >= 0) e = snd_pcm_hw_params_set_rate(pcm, hw, format.rate, 0);
  if (e < 0) return -EINVAL;  // the device cannot take this format
  int dir = 0;
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &ring);
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
  e = snd_pcm_hw_params(pcm, hw);
  return e == -EINVAL ? -EIO : e;  // a failure here is not the format's
}

class AlsaPcm : public WavePcm {
 public:
  // `commands`: what setting the device up started (a file device's
  // "|command"), given their time to end on `clock`.
  AlsaPcm(snd_pcm_t* pcm, bool capture, const WavePcmFormat& format, bool convert, AlsaPacing pacing,
          std::vector<StartedCommand> commands, CommandClock clock)
      : pcm_(pcm),
        commands_(std::move(commands)),
        clock_(std::move(clock)),
        capture_(capture),
        format_(format),
        convert_(convert),
        rate_(format.rate),
        paced_(pacing == AlsaPacing::WallClock && format.rate > 0) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0 || !Configured()) {
      if (wake_ >= 0) ::close(wake_);
      throw std::bad_alloc();  // the caller closes the PCM
    }
  }
  // Closing a cancelled stream is cut short too (a file plugin writing out
  // what it holds to a pipe nobody reads), and a command the device writes
  // to that does not end once its pipe is closed is ended.
  ~AlsaPcm() override {
    CloseEndingCommands(
        commands_, [this] { snd_pcm_close(pcm_); }, clock_);
    {
      std::lock_guard lock(cutMutex_);
      cutter_.reset();
    }
    ::close(wake_);
  }

  std::uint32_t PeriodFrames() const override { return period_; }

  // A period of the headers' size, kept within 1 and 10 ms of audio, and a
  // ring that holds at least four of them.
  int Fit(std::uint32_t frames) override {
    AlsaMessages said;
    const snd_pcm_uframes_t period =
        std::clamp(frames, Frames(rate_, kShortestCapturePeriodUs), Frames(rate_, kPeriodUs));
    const snd_pcm_uframes_t ring = std::max<snd_pcm_uframes_t>(Frames(rate_, kCaptureRingUs), 4 * period);
    const ThreadChildren before;
    int e = SetParams(pcm_, format_, convert_, ring, period);
    if (e < 0) SetParams(pcm_, format_, convert_, ring_, period_);  // as it was, if it can
    for (StartedCommand& started : before.Started()) commands_.push_back(std::move(started));
    if (!Configured() && e == 0) e = -EIO;
    return Failed(said, e);
  }

  int Start() override {
    Cutter();
    AlsaMessages said;
    int e = snd_pcm_prepare(pcm_);
    if (e == 0 && capture_) e = snd_pcm_start(pcm_);
    Restart();
    return Failed(said, e);
  }

  // A file plugin writes out at the drop the ring it was given and has not
  // written yet: taken back first, it is dropped as a sound card drops it.
  void Stop() override {
    if (!capture_) {
      const snd_pcm_sframes_t held = snd_pcm_rewindable(pcm_);
      if (held > 0) snd_pcm_rewind(pcm_, snd_pcm_uframes_t(held));
    }
    snd_pcm_drop(pcm_);
  }

  // A device without a clock plays nothing by itself: a file plugin keeps
  // the last ring it was given until more comes or it closes, so the end of
  // a stream would come out only then, after whatever followed. Drained, it
  // goes out now; a drain that blocks (a pipe nobody reads) is cut short.
  bool Drain() override {
    if (capture_ || !paced_) return false;
    AlsaMessages said;  // a failure shows at the next transfer
    ArmCut(std::chrono::milliseconds(kWaitMs));
    snd_pcm_drain(pcm_);
    DisarmCut();
    CallCutter::Cut();
    return true;
  }

  // A read that blocks inside ALSA (a file plugin's read of a pipe nobody
  // writes) is cut short after a wait and gives nothing: ALSA then says a
  // system call of its read was interrupted and claims frames it never
  // filled, and the pipe keeps what comes later. A cut that meets a read
  // that did its work (a thread held up past the wait, a device slow to
  // finish) takes none of it away, whatever else ALSA said meanwhile.
  long Read(void* data, std::uint32_t frames) override {
    if (paced_ && Overrun()) return -EPIPE;
    frames = Allowed(frames);
    if (frames == 0) return 0;
    long ready = Wait();
    if (ready <= 0) return ready;
    AlsaMessages said;
    ArmCut(std::chrono::milliseconds(kWaitMs));
    long n = Moved(snd_pcm_readi(pcm_, data, frames));
    DisarmCut();
    if (CallCutter::Cut() && (n <= 0 || said.Interrupted())) return 0;
    return Count(Failed(said, n));
  }

  long Write(const void* data, std::uint32_t frames) override {
    frames = Allowed(frames);
    if (frames == 0) return 0;
    long ready = Wait();
    if (ready <= 0) return ready;
    AlsaMessages said;
    long n = Count(Failed(said, Moved(snd_pcm_writei(pcm_, data, frames))));
    if (n > 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    return n;
  }

  long Recover(int error) override {
    AlsaMessages said;
    long lost = 0;
    int e = 0;
    if (paced_ && Overrun()) {
      lost = Skip(Due(false) - moved_);  // as a card that recorded them meanwhile
    } else {
      lost = capture_ ? Unread() : 0;
      e = snd_pcm_recover(pcm_, error, 1);
      if (e == 0 && capture_) e = snd_pcm_start(pcm_);
    }
    Restart();
    return e < 0 ? Failed(said, e) : Failed(said, lost);
  }

  // Ends the current or the next wait; the count stays until a wait takes it.
  void Interrupt() override {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }

  void Cancel() override {
    {
      std::lock_guard lock(cutMutex_);
      cancelled_ = true;
      if (cutter_) {
        cutter_->Unblock();
        cutter_->Arm(kCancelCutEvery, kCancelCutEvery);
      }
    }
    Interrupt();
  }

  std::string Reason(long error) override { return failure_.empty() ? snd_strerror(int(error)) : failure_; }

 private:
  using Clock = std::chrono::steady_clock;

  // The driver thread's cutter, made on its first call; armed at once when
  // the stream was cancelled before.
  void Cutter() {
    std::lock_guard lock(cutMutex_);
    if (cutter_) return;
    cutter_ = std::make_unique<CallCutter>();
    if (cancelled_) cutter_->Arm(kCancelCutEvery, kCancelCutEvery);
  }
  void ArmCut(std::chrono::milliseconds after) {
    std::lock_guard lock(cutMutex_);
    CallCutter::Cut();  // a cut left from before is not this call's
    if (cutter_ && !cancelled_) cutter_->Arm(after, after);
  }
  void DisarmCut() {
    std::lock_guard lock(cutMutex_);
    if (cutter_ && !cancelled_) cutter_->Disarm();
  }

  // Keeps why a call failed, in ALSA's words when it said something.
  template <class N>
  N Failed(const AlsaMessages& said, N result) {
    failure_ = result < 0 ? said.Reason(int(result)) : std::string();
    return result;
  }

  // 1 when the device is ready (or has an error the transfer will give),
  // 0 after a timeout or an interrupt, or -errno.
  long Wait() {
    if (fds_.size() == 1) return TakeWake() ? 0 : 1;  // nothing to wait on: the transfer tells
    for (auto& fd : fds_) fd.revents = 0;
    int n = ::poll(fds_.data(), nfds_t(fds_.size()), kWaitMs);
    if (n < 0) return errno == EINTR ? 0 : -errno;
    if (n == 0) return 0;
    if (fds_.back().revents & POLLIN) {
      TakeWake();
      return 0;
    }
    unsigned short revents = 0;
    int e = snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), unsigned(fds_.size() - 1), &revents);
    if (e < 0) return e == -EINTR || e == -EAGAIN ? 0 : e;
    return revents & (POLLIN | POLLOUT | POLLERR | POLLHUP) ? 1 : 0;
  }

  // Waits for an interrupt at most `ms`; true when one came.
  bool Sleep(int ms) {
    pollfd fd{wake_, POLLIN, 0};
    return ::poll(&fd, 1, ms) > 0 && TakeWake();
  }

  // Takes a pending interrupt; true when there was one.
  bool TakeWake() {
    std::uint64_t count = 0;
    return ::read(wake_, &count, sizeof count) == sizeof count;
  }

  // Reads the device's period and ring (keeping the last ones it does not
  // say), and its descriptors; false when it gives none.
  bool Configured() {
    snd_pcm_uframes_t ring = 0, period = 0;
    if (snd_pcm_get_params(pcm_, &ring, &period) == 0 && period > 0 && ring >= period) {
      period_ = std::uint32_t(period);
      ring_ = std::uint32_t(ring);
    }
    int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count < 0) return false;
    // The device's descriptors, then the wake-up; filled here, reused per wait.
    fds_.resize(std::size_t(count) + 1);
    if (snd_pcm_poll_descriptors(pcm_, fds_.data(), unsigned(count)) != count) count = 0;
    fds_.resize(std::size_t(count) + 1);
    fds_.back() = {wake_, POLLIN, 0};
    return true;
  }

  // What a capture's xrun throws away: the recorded frames its ring held.
  long Unread() {
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    if (snd_pcm_status(pcm_, status) < 0) return 0;
    return long(std::min<snd_pcm_uframes_t>(snd_pcm_status_get_avail(status), ring_));
  }

  // Reads and drops `frames` frames; those it could read.
  long Skip(std::uint64_t frames) {
    std::vector<char> scrap(std::size_t(std::max(period_, 1u)) * format_.frameBytes());
    std::uint64_t skipped = 0;
    while (skipped < frames) {
      auto n = snd_pcm_uframes_t(std::min<std::uint64_t>(frames - skipped, period_));
      snd_pcm_sframes_t read = snd_pcm_readi(pcm_, scrap.data(), n);
      if (read <= 0) break;
      skipped += std::uint64_t(read);
    }
    return long(skipped);
  }

  // EAGAIN and EINTR move nothing. EPIPE is an xrun only when the stream
  // says so: a plugin whose file or pipe refused the data gives it too, and
  // that ends the stream instead of being recovered for ever.
  long Moved(long n) {
    if (n == -EAGAIN || n == -EINTR) return 0;
    if (n == -EPIPE && snd_pcm_state(pcm_) != SND_PCM_STATE_XRUN) return -EIO;
    return n;
  }

  void Restart() {
    started_ = Clock::now();
    moved_ = 0;
  }
  long Count(long n) {
    if (n > 0) moved_ += std::uint64_t(n);
    return n;
  }
  // The frames the clock has brought since the (re)start; a capture's
  // `whole` periods only.
  std::uint64_t Due(bool whole) const {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    std::uint64_t clock = std::uint64_t(elapsed) * rate_ / 1000000u;
    return whole ? clock / period_ * period_ : clock;
  }

  // A paced capture overruns as a card would: when more has been recorded
  // than its ring holds.
  bool Overrun() const { return capture_ && Due(true) > moved_ + ring_; }

  // Paced as a sound card: capture hands out whole periods once they have
  // been recorded; playback takes a whole period (or all it is given, when
  // less) one period ahead of the clock, so that its thread wakes once a
  // period, as for a card, rather than for every frame the clock brings.
  // When too little is due, waits (boundedly, or until interrupted) until
  // enough is and allows none.
  std::uint32_t Allowed(std::uint32_t frames) {
    if (!paced_) return frames;
    std::uint64_t wanted;  // the clock's frame at which enough is due
    if (capture_) {
      const std::uint64_t due = Due(true);
      if (due > moved_) return std::uint32_t(std::min<std::uint64_t>(frames, due - moved_));
      wanted = (moved_ / period_ + 1) * period_;
    } else {
      const std::uint64_t due = Due(false) + period_, whole = std::min<std::uint64_t>(frames, period_);
      if (due >= moved_ + whole) return std::uint32_t(std::min<std::uint64_t>(frames, due - moved_));
      wanted = moved_ + whole - period_;
    }
    auto next = started_ + std::chrono::microseconds(wanted * 1000000u / rate_ + 1);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    Sleep(int(std::clamp<long long>(ms, 0, kWaitMs)));
    return 0;
  }

  snd_pcm_t* pcm_;
  std::vector<StartedCommand> commands_;  // processes setting the device up started
  CommandClock clock_;
  bool capture_;
  WavePcmFormat format_;
  bool convert_;
  std::uint32_t rate_;
  bool paced_;
  std::uint32_t period_ = 256;
  std::uint32_t ring_ = 4096;
  int wake_ = -1;  // eventfd: Interrupt counts it up, a wait takes it
  std::vector<pollfd> fds_;
  Clock::time_point started_ = Clock::now();
  std::uint64_t moved_ = 0;  // frames moved since the (re)start
  std::string failure_;      // why the last failed call failed
  std::mutex cutMutex_;
  std::unique_ptr<CallCutter> cutter_;  // the driver thread's
  bool cancelled_ = false;
};

// Opens and sets up one PCM, with the processes that started (`commands`,
// given their time to end on `clock` when it fails); on failure `error`
// holds ALSA's -errno.
MMRESULT OpenPcm(const std::string& name, bool capture, const WavePcmFormat& format, bool convert, snd_pcm_t*& out,
                 std::vector<StartedCommand>& commands, const CommandClock& clock, int& error) {
  const ThreadChildren before;
  snd_pcm_t* pcm = nullptr;
  int e =
      snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  error = e;
  if (e < 0) return OpenError(e);
  e = SetParams(pcm, format, convert, Frames(format.rate, capture ? kCaptureRingUs : kPlaybackRingUs),
                Frames(format.rate, kPeriodUs));
  error = e;
  if (e < 0) {
    CloseEndingCommands(
        before.Started(), [pcm] { snd_pcm_close(pcm); }, clock);
    return e == -EINVAL ? WAVERR_BADFORMAT : OpenError(e);
  }
  out = pcm;
  commands = before.Started();
  return MMSYSERR_NOERROR;
}

// Null and file PCMs move data as fast as asked unless a card is below them.
bool HasNoClock(snd_pcm_t* pcm) {
  snd_pcm_type_t type = snd_pcm_type(pcm);
  if (type != SND_PCM_TYPE_NULL && type != SND_PCM_TYPE_FILE) return false;
  snd_pcm_info_t* info = nullptr;
  snd_pcm_info_alloca(&info);
  return snd_pcm_info(pcm, info) < 0 || snd_pcm_info_get_card(info) < 0;
}
}  // namespace

AlsaPcmKind ClassifyAlsaPcm(std::string_view name, std::string_view type, bool described) {
  if (name == "default") return AlsaPcmKind::Default;
  if (name.find("CARD=") != std::string_view::npos) {
    // Of the per-card variants only the card's own default and its digital
    // outputs are devices of their own; the rest repeat or wrap them.
    std::string_view base = name.substr(0, name.find(':'));
    for (std::string_view own : {"sysdefault", "hdmi", "iec958"})
      if (base == own) return AlsaPcmKind::Card;
    return AlsaPcmKind::Other;
  }
  for (std::string_view server : {"pulse", "pipewire", "jack"})
    if (type == server) return AlsaPcmKind::Server;
  if (type == "hw") return AlsaPcmKind::Card;
  // What ALSA and its plugin packages define besides: discarding, the old
  // sound system's bridge, converters, channel mixers, encoders.
  for (std::string_view stock :
       {"null", "oss", "lavrate", "samplerate", "speexrate", "speex", "upmix", "vdownmix", "a52", "usbstream"})
    if (name == stock) return AlsaPcmKind::Other;
  for (std::string_view plugin : {"null", "oss", "rate", "linear", "lfloat", "mulaw", "alaw", "adpcm", "speex", "upmix",
                                  "vdownmix", "a52", "usb_stream"})
    if (type == plugin) return AlsaPcmKind::Other;
  // Anything else a person defined and described is a device to them.
  return described && !type.empty() ? AlsaPcmKind::Own : AlsaPcmKind::Other;
}

std::string AlsaHintDescription(std::string_view desc) { return std::string(desc.substr(0, desc.find('\n'))); }

std::string AlsaHintCard(std::string_view pcm) {
  auto at = pcm.find("CARD=");
  if (at == std::string_view::npos) return {};
  std::string_view card = pcm.substr(at + 5);
  return std::string(card.substr(0, card.find(',')));
}

std::vector<WaveDevice> AlsaBackend::Enumerate(WaveDirection direction) {
  // "Default" is there even when no hint names it: it is what a first run
  // picks, and the device the wave mapper opens.
  std::vector<WaveDevice> devices{{"Default", "default", -1}}, cards, own;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return devices;
  snd_config_t* top = nullptr;  // the configuration the hints came from
  if (snd_config_update_ref(&top) < 0) top = nullptr;
  const char* wanted = direction == WaveDirection::In ? "Input" : "Output";
  for (void** h = hints; *h; ++h) {
    std::string name = Hint(*h, "NAME"), ioid = Hint(*h, "IOID");
    if (name.empty() || (!ioid.empty() && ioid != wanted)) continue;
    snd_config_t* definition = Definition(top, name);
    std::string desc = AlsaHintDescription(Hint(*h, "DESC"));
    AlsaPcmKind kind = ClassifyAlsaPcm(name, TypeOf(definition), !desc.empty());
    if (kind == AlsaPcmKind::Default || kind == AlsaPcmKind::Other) continue;
    auto& list = kind == AlsaPcmKind::Server ? devices : kind == AlsaPcmKind::Card ? cards : own;
    list.push_back({desc, name, CardOf(name, definition)});
  }
  if (top) snd_config_unref(top);
  snd_device_name_free_hint(hints);
  devices.insert(devices.end(), cards.begin(), cards.end());
  devices.insert(devices.end(), own.begin(), own.end());
  return devices;
}

AlsaBackend::AlsaBackend(AlsaPacing pacing) : pacing_(pacing) { RouteAlsaMessages(); }

MMRESULT AlsaBackend::Open(WaveDirection direction, const WaveDevice* device, const WavePcmFormat& format, bool convert,
                           std::unique_ptr<WavePcm>& pcm, std::string& reason) {
  AlsaMessages said;
  bool capture = direction == WaveDirection::In;
  std::string name = device ? device->pcm : "default";
  snd_pcm_t* handle = nullptr;
  std::vector<StartedCommand> commands;
  // The backend outlives its streams: each holds it.
  const CommandClock clock = [this] { return Clock(); };
  int error = 0;
  MMRESULT r = OpenPcm(name, capture, format, convert, handle, commands, clock, error);
  // Conversion allowed: let ALSA's plug plugin adapt format and channels too.
  if (r == WAVERR_BADFORMAT && convert && name.rfind("plug", 0) != 0)
    r = OpenPcm("plug:'" + name + "'", capture, format, convert, handle, commands, clock, error);
  if (r == WAVERR_BADFORMAT) {
    reason = std::to_string(format.rate) + " per second, " + std::to_string(format.channels) + " channels, " +
             std::to_string(format.validBits) + " bits: not a format the device takes";
    return r;
  }
  if (r) {
    reason = said.Reason(error);
    return r;
  }
  try {
    AlsaPacing pacing = pacing_;
    if (pacing == AlsaPacing::Clockless) pacing = HasNoClock(handle) ? AlsaPacing::WallClock : AlsaPacing::Device;
    pcm = std::make_unique<AlsaPcm>(handle, capture, format, convert, pacing, commands, clock);
  } catch (...) {
    CloseEndingCommands(
        commands, [handle] { snd_pcm_close(handle); }, clock);
    reason = snd_strerror(-ENOMEM);
    return MMSYSERR_NOMEM;
  }
  return MMSYSERR_NOERROR;
}

}  // namespace tavrel
