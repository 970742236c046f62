// The wave calls over a backend: header queue, flags, callbacks and the
// driver thread of each open handle.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/recycle_queue.h"
#include "platform/say.h"
#include "platform/thread.h"
#include "platform/trace.h"
#include "platform/wave/alsa_backend.h"
#include "platform/wave/commands.h"
#include "platform/wave/wave_backend.h"

namespace tavrel {

std::string WavePcm::Reason(long error) { return std::generic_category().message(int(-error)); }

int WavePcm::Fit(std::uint32_t) { return 0; }

bool WavePcm::Drain() { return false; }

std::chrono::milliseconds WaveBackend::Clock() { return SteadyMilliseconds(); }

void WaveBackend::Report(const std::string& line) {
  // One write per line: driver threads may report at the same moment.
  const std::string text = "Tavrel: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// ---------------------------------------------------------------- registry

// One open under way on a thread of its own.
struct WavePendingOpen {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;     // the device's open has returned
  bool givenUp = false;  // the caller stopped waiting: the opener closes what it gets
  MMRESULT result = MMSYSERR_ERROR;
  std::unique_ptr<WavePcm> pcm;
  std::string reason;
};

namespace {

thread_local bool tOnWatch = false;  // on the registry's watch thread

}  // namespace

WaveRegistry& WaveRegistry::Instance() {
  static WaveRegistry registry;
  return registry;
}

std::shared_ptr<WaveBackend> WaveRegistry::Backend() {
  std::lock_guard lock(mutex_);
  if (!backend_) backend_ = std::make_shared<AlsaBackend>(AlsaPacing::Clockless);
  return backend_;
}

void WaveRegistry::SetBackend(std::shared_ptr<WaveBackend> backend) {
  std::lock_guard lock(mutex_);
  backend_ = std::move(backend);
  listed_[0] = listed_[1] = false;  // the lists belonged to the other backend
  devices_[0].clear();
  devices_[1].clear();
}

std::vector<WaveDeviceEntry> WaveRegistry::RefreshDevices(WaveDirection direction) {
  auto backend = Backend();
  auto named = NameDevices(backend->Enumerate(direction));
  std::lock_guard lock(mutex_);
  int d = direction == WaveDirection::In ? 0 : 1;
  if (backend_ == backend) {
    devices_[d] = named;
    listed_[d] = true;
  }
  return named;
}

std::vector<WaveDeviceEntry> WaveRegistry::Devices(WaveDirection direction) {
  int d = direction == WaveDirection::In ? 0 : 1;
  {
    std::lock_guard lock(mutex_);
    if (listed_[d]) return devices_[d];
  }
  return RefreshDevices(direction);
}

std::size_t WaveRegistry::OpenHandleCount() {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

std::uint64_t WaveRegistry::AddStream(std::shared_ptr<WaveStream> stream) {
  std::unique_lock lock(mutex_);
  std::uint64_t handle = ++lastHandle_;
  streams_.emplace(handle, std::move(stream));
  while (!watching_) {
    if (watch_.joinable()) {
      EndWatch(lock);  // one the last close could not wait for
      continue;        // another stream may have started the next meanwhile
    }
    watching_ = true;
    watch_ = std::thread([this, run = ++watchRuns_] { WatchMain(run); });
  }
  return handle;
}

std::shared_ptr<WaveStream> WaveRegistry::FindStream(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second;
}

void WaveRegistry::RemoveStream(std::uint64_t handle) {
  std::shared_ptr<WaveStream> last;  // destroyed outside the lock
  std::unique_lock lock(mutex_);
  auto it = streams_.find(handle);
  if (it == streams_.end()) return;
  last = std::move(it->second);
  streams_.erase(it);
  if (!streams_.empty()) return;
  watching_ = false;
  watchWake_.notify_all();
  // From inside one of the watch's callbacks it cannot wait for itself: the
  // next stream, or the end of the process, joins it.
  if (!tOnWatch) EndWatch(lock);
}

WaveRegistry::~WaveRegistry() {
  std::unique_lock lock(mutex_);
  watching_ = false;
  watchWake_.notify_all();
  EndWatch(lock);
}

void WaveRegistry::EndWatch(std::unique_lock<std::mutex>& lock) {
  if (!watch_.joinable()) return;
  std::thread ending = std::move(watch_);
  lock.unlock();
  ending.join();
  lock.lock();
}

std::shared_ptr<WavePendingOpen> WaveRegistry::BeginOpen(const std::string& device,
                                                         std::shared_ptr<WavePendingOpen> open) {
  std::lock_guard lock(mutex_);
  auto& pending = opens_[device];
  if (pending) {
    std::lock_guard returned(pending->mutex);
    if (!pending->done) return pending;
  }
  pending = std::move(open);
  return nullptr;
}

void WaveRegistry::EndOpen(const std::string& device, const WavePendingOpen* open) {
  std::lock_guard lock(mutex_);
  auto it = opens_.find(device);
  if (it != opens_.end() && it->second.get() == open) opens_.erase(it);
}

WaveBackendScope::WaveBackendScope(std::shared_ptr<WaveBackend> backend)
    : previous_(WaveRegistry::Instance().Backend()) {
  WaveRegistry::Instance().SetBackend(std::move(backend));
}

WaveBackendScope::~WaveBackendScope() { WaveRegistry::Instance().SetBackend(previous_); }

// ------------------------------------------------------------------ stream

namespace {

// How long closing a handle waits for its driver thread. A thread still
// inside the device after that (one the system cannot interrupt) is left
// behind.
constexpr auto kDriverCloseWait = std::chrono::seconds(2);
// How often the watch looks at the open streams.
constexpr auto kWatchEvery = std::chrono::milliseconds(100);

std::atomic<std::size_t>& DriversLeftBehindCount() {
  static std::atomic<std::size_t> count{0};  // trivially destroyed: safe at exit
  return count;
}

std::atomic<std::size_t>& OpensLeftBehindCount() {
  static std::atomic<std::size_t> count{0};
  return count;
}

std::string Seconds(std::chrono::milliseconds limit) { return std::to_string(limit.count() / 1000) + " s"; }

// "1 overrun", "3 overruns".
std::string Counted(std::uint64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// A reader that went away makes a write raise SIGPIPE in the writing
// thread; blocked here, the write fails with EPIPE instead.
void BlockBrokenPipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

std::size_t WaveRegistry::DriversLeftBehind() { return DriversLeftBehindCount().load(); }
std::size_t WaveRegistry::OpensLeftBehind() { return OpensLeftBehindCount().load(); }

// The driver thread holds its stream, so a thread left behind by Close
// still has the stream (and the device) to end with; the device is closed
// by the driver thread itself as it ends, never by the closing one.
class WaveStream : public std::enable_shared_from_this<WaveStream> {
 public:
  // `where` names the stream in its reports: 'input "Default"'.
  WaveStream(WaveDirection direction, std::shared_ptr<WaveBackend> backend, std::unique_ptr<WavePcm> pcm,
             const WavePcmFormat& format, WaveInProc inProc, WaveOutProc outProc, std::uintptr_t instance,
             std::string where)
      : direction_(direction),
        backend_(std::move(backend)),
        pcm_(std::move(pcm)),
        format_(format),
        inProc_(inProc),
        outProc_(outProc),
        instance_(instance),
        where_(std::move(where)),
        running_(direction == WaveDirection::Out) {}  // playback opens running

  // Only the ending driver thread may be the last holder of a running stream.
  ~WaveStream() {
    if (driver_.joinable()) driver_.detach();
  }

  WaveBackend& Backend() { return *backend_; }

  void Launch(std::uint64_t handle) {
    handle_ = handle;
    Resize(pcm_->PeriodFrames());
    done_.reserve(64);
    name_ = (Capture() ? "waveIn " : "waveOut ") + std::to_string(handle);
    driver_ = std::thread([self = shared_from_this()] { self->DriverMain(); });
  }

  bool Closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // Why the device went away; "" while it is there.
  std::string LossReason() {
    std::lock_guard lock(mutex_);
    return lossReason_;
  }

  void Opened() { Notify(Capture() ? WIM_OPEN : WOM_OPEN, nullptr); }

  MMRESULT Prepare(WAVEHDR* h, std::uint32_t size, WaveCall& call) {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    if (!h || size < sizeof(WAVEHDR) || !h->lpData) return MMSYSERR_INVALPARAM;
    h->dwFlags |= WHDR_PREPARED;
    call.headerFlags = h->dwFlags;
    return MMSYSERR_NOERROR;
  }

  MMRESULT Unprepare(WAVEHDR* h, std::uint32_t size, WaveCall& call) {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->dwFlags &= ~WHDR_PREPARED;
    call.headerFlags = h->dwFlags;
    return MMSYSERR_NOERROR;
  }

  // Add (capture) or write (playback): queue only, never wait for the device.
  // A playback queue that already holds its bound hands the header back
  // done at once, unplayed, and counts its frames as dropped.
  MMRESULT Queue(WAVEHDR* h, std::uint32_t size, WaveCall& call) {
    bool dropped = false;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
      if (!h || size < sizeof(WAVEHDR) || !h->lpData || h->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
      if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
      if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
      if (lost_) return MMSYSERR_NODRIVER;
      h->dwBytesRecorded = 0;
      h->lpNext = nullptr;
      dropped = !Capture() && Full();
      if (!Capture() && TraceOn(TraceModule::Wave))
        TraceHeader(dropped ? "playback dropped" : "playback queued", h, h->dwBufferLength);
      if (dropped) {
        h->dwFlags |= WHDR_DONE;
        dropped_ += h->dwBufferLength / format_.frameBytes();
      } else {
        h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        queue_.push_back(h);
        queuedBytes_ += h->dwBufferLength;
      }
      call.headerFlags = h->dwFlags;
    }
    if (dropped && InCallback()) {
      Notify(WOM_DONE, h);  // this thread delivers already
    } else if (dropped) {
      std::lock_guard delivering(delivery_);
      Notify(WOM_DONE, h);
    } else {
      wake_.notify_all();
    }
    return MMSYSERR_NOERROR;
  }

  // Start or restart (run = true), pause (run = false).
  MMRESULT Run(bool run) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
      if (lost_) return MMSYSERR_NODRIVER;
      if (running_ != run) since_.reset();  // a wait for the device begins anew
      running_ = run;
    }
    wake_.notify_all();
    return MMSYSERR_NOERROR;
  }

  // Stops (capture) or drops the device's ring (playback) and hands back
  // every queued header, in order, before returning.
  MMRESULT Reset() {
    if (InCallback()) return MMSYSERR_ERROR;  // it would wait for itself
    std::lock_guard delivering(delivery_);
    TRecycledQueue<WAVEHDR*> taken;
    MMRESULT result;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
      if (Capture()) running_ = false;
      dropPending_ = true;  // what the device holds goes, even if started again at once
      taken = TakeQueue();
      result = lost_ ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
      pcm_->Interrupt();  // under the lock: a racing Close may not have released it
    }
    wake_.notify_all();
    HandBack(taken);
    Say(std::nullopt);
    return result;
  }

  MMRESULT Close() {
    if (InCallback()) return MMSYSERR_ERROR;  // it would wait for itself
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
      if (!queue_.empty()) return WAVERR_STILLPLAYING;
      closed_ = true;
    }
    const bool ended = StopDriver();
    {
      std::lock_guard delivering(delivery_);  // after a Reset still calling back
      Notify(Capture() ? WIM_CLOSE : WOM_CLOSE, nullptr);
    }
    Say(std::nullopt);
    return ended ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }

  // The watch's look: a stream that should move frames and has moved none
  // for its bound has lost its device (a transfer stuck in it ends when the
  // handle closes); what the stream recovered from is said once the pace
  // allows.
  void Watch() {
    const std::chrono::milliseconds now = backend_->Clock();
    const std::chrono::milliseconds limit = Capture() ? kWaveCaptureSilenceLimit : kWavePlaybackStallLimit;
    // The reason is built only for a stream found quiet: the watch looks ten times a second.
    if (QuietSince(now - limit))
      LoseDevice((Capture() ? "nothing recorded for " : "nothing played for ") + Seconds(limit), now - limit);
    Say(now);
  }

 private:
  bool Capture() const { return direction_ == WaveDirection::In; }
  // True inside one of this handle's callbacks on the calling thread.
  bool InCallback() const { return inCallbackOf_ == this; }

  // Should move frames and has moved none since `since`.
  bool QuietSinceLocked(std::chrono::milliseconds since) const { return WantsIo() && since_ && *since_ <= since; }
  bool QuietSince(std::chrono::milliseconds since) {
    std::lock_guard lock(mutex_);
    return !lost_ && !closed_ && QuietSinceLocked(since);
  }

  // A capture with no header to fill reads nothing: what arrives meanwhile
  // waits in the device, as in a sound card's ring, rather than being lost.
  bool WantsIo() const { return running_ && !lost_ && !queue_.empty(); }
  bool CaptureHalts() const { return Capture() && (!running_ || lost_); }

  // Frames the queued capture headers can take, at least one; under mutex_.
  std::uint32_t Room() const {
    return std::uint32_t(std::clamp<std::size_t>((queuedBytes_ - offset_) / format_.frameBytes(), 1, UINT32_MAX));
  }

  // A playback queue holds no more than kWavePlaybackQueueLimit of audio,
  // unless that is fewer than kFewestQueued headers; under mutex_.
  bool Full() const {
    constexpr std::size_t kFewestQueued = 4;
    const std::uint64_t limit = std::uint64_t(format_.rate) * kWavePlaybackQueueLimit.count() / 1000;
    return queue_.size() >= kFewestQueued && queuedBytes_ / format_.frameBytes() >= limit;
  }

  // The front header leaves the queue; under mutex_. With the last one the
  // stream waits for nothing until more come.
  WAVEHDR* PopFront() {
    WAVEHDR* h = queue_.front();
    queue_.pop_front();
    queuedBytes_ -= h->dwBufferLength;
    offset_ = 0;
    if (queue_.empty()) since_.reset();
    return h;
  }

  void Resize(std::uint32_t period) {
    period_ = std::max<std::uint32_t>(1, period);
    buffer_.resize(std::size_t(period_) * format_.frameBytes());
  }

  // Drops the transfer in flight and hands back every queued header marked
  // done, the front one with what it holds so far; under mutex_.
  TRecycledQueue<WAVEHDR*> TakeQueue() {
    ++epoch_;
    TRecycledQueue<WAVEHDR*> taken;
    taken.swap(queue_);
    if (Capture() && !taken.empty()) taken.front()->dwBytesRecorded = offset_;
    offset_ = 0;
    queuedBytes_ = 0;
    since_.reset();
    for (WAVEHDR* h : taken) h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    return taken;
  }

  // Asks the driver thread to end and waits for it, boundedly. True when it
  // ended; false when it was left behind, still inside the device.
  bool StopDriver() {
    if (!driver_.joinable()) return true;
    bool ended;
    {
      std::unique_lock lock(mutex_);
      quit_ = true;
      if (pcm_) pcm_->Cancel();  // also a transfer that blocks inside the device
      wake_.notify_all();
      ended = driverEnded_.wait_for(lock, kDriverCloseWait, [&] { return driverDone_; });
      if (!ended) {
        leftBehind_ = true;
        ++DriversLeftBehindCount();
      }
    }
    if (ended)
      driver_.join();
    else
      driver_.detach();
    return ended;
  }

  void DriverMain() {
    SetCurrentThreadName(name_);
    SetCurrentThreadPriority(ThreadPriority::Highest);
    BlockBrokenPipe();
    DriverLoop();
    std::unique_ptr<WavePcm> pcm;
    {
      std::lock_guard lock(mutex_);
      pcm = std::move(pcm_);
    }
    pcm.reset();  // closing may still write out what the device holds
    std::lock_guard lock(mutex_);
    driverDone_ = true;
    if (leftBehind_) --DriversLeftBehindCount();
    driverEnded_.notify_all();
  }

  // A header's line: `bytes` of it in frames.
  void TraceHeader(const char* handOver, const WAVEHDR* h, std::size_t bytes) const {
    TraceLine(TraceModule::Wave, handOver).Header(h).Frames(bytes / format_.frameBytes());
  }

  // Headers a reset or a lost device hands back: a capture's with what it
  // recorded, a playback's unplayed.
  void HandBack(const TRecycledQueue<WAVEHDR*>& taken) {
    for (WAVEHDR* h : taken) {
      if (TraceOn(TraceModule::Wave)) TraceHeader("handed back", h, Capture() ? h->dwBytesRecorded : h->dwBufferLength);
      Notify(Capture() ? WIM_DATA : WOM_DONE, h);
    }
  }

  void Notify(std::uint32_t msg, WAVEHDR* h) {
    const WaveStream* outer = std::exchange(inCallbackOf_, this);
    try {
      auto param = reinterpret_cast<std::uintptr_t>(h);
      if (Capture() && inProc_)
        inProc_(HWAVEIN{handle_}, msg, instance_, param, 0);
      else if (!Capture() && outProc_)
        outProc_(HWAVEOUT{handle_}, msg, instance_, param, 0);
    } catch (...) {
      // A callback's failure must not end the driver thread or the caller;
      // one failing on every header is said once.
      if (callbackFailed_.First())
        tavrel::Say({where_, ": the wave callback failed: ", ExceptionText(std::current_exception())});
    }
    inCallbackOf_ = outer;
  }

  void DriverLoop() {
    try {
      bool started = false;
      for (;;) {
        bool quit, drop, want, halt;
        std::uint64_t epoch;
        std::uint32_t room = 0, fit = 0;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [&] { return quit_ || dropPending_ || WantsIo() || (started && CaptureHalts()); });
          quit = quit_;
          drop = std::exchange(dropPending_, false);
          want = WantsIo();
          halt = CaptureHalts();
          epoch = epoch_;
          if (want && Capture()) {
            room = Room();
            fit = queue_.front()->dwBufferLength / format_.frameBytes();
          }
        }
        // A reset's drop comes before the close that may follow at once:
        // what the device held must not come out as it closes.
        if (started && (drop || halt)) {
          pcm_->Stop();
          started = false;
        }
        if (quit) break;
        if (!want) continue;
        if (!started) {
          int e = Capture() && fit != fitted_ ? Fit(fit) : 0;
          if (e == 0) e = pcm_->Start();
          if (e < 0) {
            LoseDevice(pcm_->Reason(e));
            continue;
          }
          started = true;
        }
        Progress(false);
        long moved = Capture() ? CaptureOnce(epoch, room) : PlayOnce(epoch);
        if (moved == -EPIPE || moved == -ESTRPIPE)
          Recovered(int(moved));
        else if (moved < 0)
          LoseDevice(pcm_->Reason(moved));
        else if (moved > 0)
          Progress(true);
        if (!Capture() && moved > 0 && RanDry() && pcm_->Drain()) started = false;
      }
    } catch (const std::exception& e) {
      LoseDevice(e.what());
    } catch (...) {
      LoseDevice("");
    }
  }

  // Playback with nothing more to write, and no reset or close pending.
  bool RanDry() {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !dropPending_ && !quit_;
  }

  // The device's period fitted to capture headers of `frames` frames.
  int Fit(std::uint32_t frames) {
    const int e = pcm_->Fit(std::max<std::uint32_t>(frames, 1));
    if (e < 0) return e;
    fitted_ = frames;
    Resize(pcm_->PeriodFrames());
    return 0;
  }

  // Since when the stream has waited for the device: from its first
  // transfer, and again from every one that moved frames, while it still
  // waits (the last header may just have gone).
  void Progress(bool moved) {
    {
      std::lock_guard lock(mutex_);
      if (!WantsIo() || (since_ && !moved)) return;
    }
    const std::chrono::milliseconds now = backend_->Clock();
    std::lock_guard lock(mutex_);
    if (WantsIo()) since_ = now;
  }

  // An xrun the device recovered from: counted, and said when the pace
  // allows; one it cannot recover from ends the stream.
  void Recovered(int error) {
    const long lost = pcm_->Recover(error);
    if (lost < 0) {
      LoseDevice(pcm_->Reason(lost));
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (error == -EPIPE) ++(Capture() ? overruns_ : underruns_);
      dropped_ += std::uint64_t(lost);
    }
    Say(backend_->Clock());
  }

  // What the stream recovered from since it last said so, on the backend's
  // report line: at `now` when kWaveReportEvery has passed since then, or
  // at once (nullopt) when the stream stops.
  void Say(std::optional<std::chrono::milliseconds> now) {
    std::string line;
    {
      std::lock_guard lock(mutex_);
      if (overruns_ == 0 && underruns_ == 0 && dropped_ == 0) return;
      if (now && reported_ && *now - *reported_ < kWaveReportEvery) return;
      if (now) reported_ = now;
      for (auto [n, what] : {std::pair{overruns_, "overrun"}, {underruns_, "underrun"}})
        if (n) line += (line.empty() ? "" : ", ") + Counted(n, what) + " recovered";
      if (dropped_) line += (line.empty() ? "" : ", ") + Counted(dropped_, "frame") + " dropped";
      overruns_ = underruns_ = dropped_ = 0;
    }
    backend_->Report(where_ + ": " + line);
  }

  long CaptureOnce(std::uint64_t epoch, std::uint32_t room) {
    // Frames a device claims without filling them (a file plugin past the
    // end of its file) are silence, never the period read before.
    std::memset(buffer_.data(), format_.containerBits == 8 ? 0x80 : 0, buffer_.size());
    long frames = pcm_->Read(buffer_.data(), std::min(room, period_));
    if (frames <= 0) return frames;
    std::lock_guard delivering(delivery_);
    done_.clear();
    {
      std::lock_guard lock(mutex_);
      if (epoch != epoch_ || !running_) return frames;  // read before a reset: dropped
      std::size_t bytes = std::size_t(frames) * format_.frameBytes();
      const char* from = buffer_.data();
      // Headers were only added since the room was measured, so all that
      // was read finds one; only queued headers holding less than a frame
      // in all leave the rest of that frame over.
      while (bytes > 0 && !queue_.empty()) {
        WAVEHDR* h = queue_.front();
        std::size_t n = std::min<std::size_t>(bytes, h->dwBufferLength - offset_);
        std::memcpy(h->lpData + offset_, from, n);
        from += n;
        bytes -= n;
        offset_ += n;
        if (offset_ == h->dwBufferLength) {
          h->dwBytesRecorded = h->dwBufferLength;
          h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
          done_.push_back(PopFront());
        }
      }
    }
    for (WAVEHDR* h : done_) {
      if (TraceOn(TraceModule::Wave)) TraceHeader("capture read", h, h->dwBytesRecorded);
      Notify(WIM_DATA, h);
    }
    return frames;
  }

  long PlayOnce(std::uint64_t epoch) {
    std::uint32_t frames;
    std::size_t touched = 0;  // headers the copy reached
    {
      // Copy out under the lock: a Reset may hand the headers back meanwhile.
      std::lock_guard lock(mutex_);
      if (epoch != epoch_) return 0;
      std::size_t want = std::size_t(period_) * format_.frameBytes(), got = 0, offset = offset_;
      for (auto it = queue_.begin(); it != queue_.end() && got < want; ++it, ++touched) {
        std::size_t n = std::min<std::size_t>(want - got, (*it)->dwBufferLength - offset);
        std::memcpy(buffer_.data() + got, (*it)->lpData + offset, n);
        got += n;
        offset = 0;
      }
      frames = std::uint32_t(got / format_.frameBytes());
    }
    long written = frames ? pcm_->Write(buffer_.data(), frames) : 0;
    if (written < 0) return written;
    std::lock_guard delivering(delivery_);
    done_.clear();
    {
      std::lock_guard lock(mutex_);
      if (epoch != epoch_) return written;
      auto complete = [&] {
        queue_.front()->dwFlags = (queue_.front()->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        done_.push_back(PopFront());
      };
      if (frames == 0) {
        // Less than one frame was queued: it can never play, so its headers are done.
        for (; touched > 0 && !queue_.empty(); --touched) complete();
      } else {
        std::size_t bytes = std::size_t(written) * format_.frameBytes();
        while (bytes > 0 && !queue_.empty()) {
          std::size_t n = std::min<std::size_t>(bytes, queue_.front()->dwBufferLength - offset_);
          bytes -= n;
          offset_ += n;
          if (offset_ < queue_.front()->dwBufferLength) break;
          complete();
        }
      }
    }
    for (WAVEHDR* h : done_) {
      if (TraceOn(TraceModule::Wave)) TraceHeader("played", h, h->dwBufferLength);
      Notify(WOM_DONE, h);
    }
    return written;
  }

  // The device is gone: the stream ends, its headers come back, and every
  // later call on the handle says so, and why. The driver then only waits
  // for close. With `quietSince`, only a stream that should move frames and
  // has moved none since then.
  void LoseDevice(std::string reason, std::optional<std::chrono::milliseconds> quietSince = std::nullopt) {
    {
      std::lock_guard delivering(delivery_);
      TRecycledQueue<WAVEHDR*> taken;
      {
        std::lock_guard lock(mutex_);
        if (lost_ || closed_) return;
        if (quietSince && !QuietSinceLocked(*quietSince)) return;
        lost_ = true;
        lossReason_ = std::move(reason);
        taken = TakeQueue();
      }
      HandBack(taken);
    }
    Say(std::nullopt);
  }

  const WaveDirection direction_;
  const std::shared_ptr<WaveBackend> backend_;
  std::unique_ptr<WavePcm> pcm_;
  const WavePcmFormat format_;
  const WaveInProc inProc_;
  const WaveOutProc outProc_;
  const std::uintptr_t instance_;
  const std::string where_;
  std::uint64_t handle_ = 0;
  std::uint32_t period_ = 1;
  std::uint32_t fitted_ = 0;    // capture header frames the device was fitted to
  std::vector<char> buffer_;    // driver thread only
  std::vector<WAVEHDR*> done_;  // driver thread only
  std::string name_;
  std::thread driver_;
  static thread_local const WaveStream* inCallbackOf_;  // set while a callback runs
  SaidOnce callbackFailed_;

  std::mutex delivery_;  // keeps callbacks in order; taken before mutex_
  std::mutex mutex_;
  std::condition_variable wake_;
  TRecycledQueue<WAVEHDR*> queue_;
  std::size_t queuedBytes_ = 0;  // what the queued headers hold
  std::size_t offset_ = 0;       // bytes already moved in the front header
  std::uint64_t epoch_ = 0;      // counts resets, so stale transfers are dropped
  bool running_;
  bool dropPending_ = false;
  bool lost_ = false;
  std::string lossReason_;
  bool closed_ = false;
  bool quit_ = false;
  // Since when the stream has waited for the device, on the backend's
  // clock: unset whenever it stops waiting (no header queued, paused or
  // started anew) until its next transfer.
  std::optional<std::chrono::milliseconds> since_;
  // Recovered since the last report, and when that was.
  std::uint64_t overruns_ = 0, underruns_ = 0, dropped_ = 0;
  std::optional<std::chrono::milliseconds> reported_;
  std::condition_variable driverEnded_;
  bool driverDone_ = false;  // the driver thread has closed the device and ends
  bool leftBehind_ = false;  // Close stopped waiting for it
};

thread_local const WaveStream* WaveStream::inCallbackOf_ = nullptr;

void WaveRegistry::WatchMain(std::uint64_t run) {
  SetCurrentThreadName("waveWatch");
  tOnWatch = true;
  std::unique_lock lock(mutex_);
  std::vector<std::shared_ptr<WaveStream>> streams;
  for (;;) {
    watchWake_.wait_for(lock, kWatchEvery, [&] { return !watching_ || watchRuns_ != run; });
    if (!watching_ || watchRuns_ != run) break;
    for (auto& [handle, stream] : streams_) streams.push_back(stream);
    lock.unlock();
    for (auto& stream : streams) stream->Watch();
    streams.clear();  // may be a closed stream's last holder: outside the lock
    lock.lock();
  }
}

// --------------------------------------------------------------- the calls

MMRESULT DecodeWaveFormat(const WAVEFORMATEX* wfx, WavePcmFormat& out) {
  if (!wfx) return MMSYSERR_INVALPARAM;
  WavePcmFormat f;
  f.rate = wfx->nSamplesPerSec;
  f.channels = wfx->nChannels;
  f.containerBits = wfx->wBitsPerSample;
  f.validBits = f.containerBits;
  if (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    if (wfx->cbSize < 22) return WAVERR_BADFORMAT;
    WAVEFORMATEXTENSIBLE ext;
    std::memcpy(static_cast<void*>(&ext), wfx, sizeof ext);  // the caller passed the whole record
    Guid sub;
    std::memcpy(&sub, &ext.SubFormat, sizeof sub);
    if (sub != KSDATAFORMAT_SUBTYPE_PCM) return WAVERR_BADFORMAT;
    if (ext.wValidBitsPerSample) f.validBits = ext.wValidBitsPerSample;
  } else if (wfx->wFormatTag != WAVE_FORMAT_PCM) {
    return WAVERR_BADFORMAT;
  }
  bool container = f.containerBits == 8 || f.containerBits == 16 || f.containerBits == 24 || f.containerBits == 32;
  if (!container || f.validBits > f.containerBits || f.channels < 1 || f.channels > 32 || f.rate == 0 ||
      f.rate > kWaveMaxSampleRate || wfx->nBlockAlign != f.frameBytes())
    return WAVERR_BADFORMAT;
  out = f;
  return MMSYSERR_NOERROR;
}

namespace {

// How often a caller waiting on the backend's clock looks at it again.
constexpr auto kClockLook = std::chrono::milliseconds(10);

std::string& LastErrorReason() {
  thread_local std::string reason;
  return reason;
}

// Runs one call between the backend's fault hook and its trace, and keeps
// why it failed for WaveLastErrorReason.
template <class Body>
MMRESULT Traced(WaveBackend& backend, WaveCall call, Body&& body) {
  MMRESULT result = backend.Fault(call);
  try {
    if (result == MMSYSERR_NOERROR) result = body(call);
  } catch (const std::exception& e) {  // out of memory or threads; no exception leaves a wave call
    result = MMSYSERR_NOMEM;
    call.reason = e.what();
  } catch (...) {
    result = MMSYSERR_NOMEM;
  }
  call.result = result;
  if (result == MMSYSERR_NOERROR) call.reason.clear();
  LastErrorReason() = call.reason;
  backend.Trace(call);
  return result;
}

// A call on an open handle; the stream stays alive for the call's duration.
template <class Handle, class Body>
MMRESULT OnHandle(const char* function, Handle h, const WAVEHDR* header, Body&& body) {
  auto stream = WaveRegistry::Instance().FindStream(std::uint64_t(h));
  auto backend = stream ? std::shared_ptr<WaveBackend>() : WaveRegistry::Instance().Backend();
  WaveCall call;
  call.function = function;
  call.handle = std::uint64_t(h);
  call.header = header;
  return Traced(stream ? stream->Backend() : *backend, call, [&](WaveCall& c) -> MMRESULT {
    if (!stream) return MMSYSERR_INVALHANDLE;
    MMRESULT result = body(*stream, c);
    if (result == MMSYSERR_NODRIVER) c.reason = stream->LossReason();
    return result;
  });
}

template <class Caps>
MMRESULT GetCaps(const char* function, WaveDirection direction, std::uintptr_t id, Caps* caps, std::uint32_t size) {
  auto backend = WaveRegistry::Instance().Backend();
  WaveCall call;
  call.function = function;
  call.device = std::uint32_t(id);
  return Traced(*backend, call, [&](WaveCall&) -> MMRESULT {
    auto devices = WaveRegistry::Instance().Devices(direction);
    if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
    if (!caps) return MMSYSERR_INVALPARAM;
    Caps filled{};
    std::u16string name = ToUtf16(devices[id].name);
    std::copy(name.begin(), name.end(), filled.szPname);
    filled.wChannels = 2;
    std::memcpy(caps, &filled, std::min<std::size_t>(size, sizeof filled));
    return MMSYSERR_NOERROR;
  });
}

// Opens on a thread of its own, so that a device whose open blocks (a file
// plugin reading a pipe nobody writes, a network device) holds the caller
// for kWaveOpenLimit of the backend's clock at most. A device that opens
// after that is closed at once by the thread that opened it, which then
// ends; until then `key`, the device, opens no more.
MMRESULT OpenWithin(const std::shared_ptr<WaveBackend>& backend, const std::string& key, WaveDirection direction,
                    std::optional<WaveDevice> device, const WavePcmFormat& format, bool convert,
                    std::unique_ptr<WavePcm>& pcm, std::string& reason) {
  const std::string late = "the device did not open within " + Seconds(kWaveOpenLimit);
  auto pending = std::make_shared<WavePendingOpen>();
  if (auto earlier = WaveRegistry::Instance().BeginOpen(key, pending)) {
    std::lock_guard lock(earlier->mutex);
    reason = earlier->givenUp ? late : "the device is still opening";
    return MMSYSERR_ERROR;
  }
  const std::chrono::milliseconds deadline = backend->Clock() + kWaveOpenLimit;
  std::thread opener;
  try {
    opener = std::thread([pending, backend, direction, device = std::move(device), format, convert] {
      SetCurrentThreadName("waveOpen");
      std::unique_ptr<WavePcm> opened;
      std::string why;
      MMRESULT result;
      try {
        result = backend->Open(direction, device ? &*device : nullptr, format, convert, opened, why);
      } catch (...) {
        result = MMSYSERR_NOMEM;  // the open's answer, which its caller reports
      }
      std::unique_lock lock(pending->mutex);
      pending->done = true;
      if (pending->givenUp) {
        lock.unlock();
        opened.reset();
        --OpensLeftBehindCount();
        return;
      }
      pending->result = result;
      pending->pcm = std::move(opened);
      pending->reason = std::move(why);
      pending->finished.notify_all();
    });
  } catch (...) {
    WaveRegistry::Instance().EndOpen(key, pending.get());
    throw;
  }
  for (;;) {
    {
      std::unique_lock lock(pending->mutex);
      if (pending->finished.wait_for(lock, kClockLook, [&] { return pending->done; })) break;
    }
    if (backend->Clock() < deadline) continue;
    std::lock_guard lock(pending->mutex);
    if (pending->done) break;
    pending->givenUp = true;  // stays the device's open until it returns
    ++OpensLeftBehindCount();
    opener.detach();
    reason = late;
    return MMSYSERR_ERROR;
  }
  opener.join();
  WaveRegistry::Instance().EndOpen(key, pending.get());
  pcm = std::move(pending->pcm);
  reason = std::move(pending->reason);
  return pending->result;
}

template <class Handle, class Proc>
MMRESULT Open(const char* function, WaveDirection direction, Handle* handle, std::uint32_t id, const WAVEFORMATEX* wfx,
              Proc proc, std::uintptr_t instance, std::uint32_t flags) {
  auto backend = WaveRegistry::Instance().Backend();
  WaveCall call;
  call.function = function;
  call.device = id;
  call.flags = flags;
  WavePcmFormat format;
  MMRESULT decoded = DecodeWaveFormat(wfx, format);
  call.format = format;
  return Traced(*backend, call, [&](WaveCall& c) -> MMRESULT {
    if (!handle) return MMSYSERR_INVALPARAM;
    std::uint32_t callback = flags & CALLBACK_TYPEMASK;
    if (callback != CALLBACK_FUNCTION && callback != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    if (callback == CALLBACK_FUNCTION && !proc) return MMSYSERR_INVALPARAM;
    if (callback == CALLBACK_NULL) proc = nullptr;
    if (decoded) return decoded;
    std::optional<WaveDevice> device;
    std::string name = "Default";  // the mapper's, as the lists show it
    if (id != WAVE_MAPPER) {
      std::vector<WaveDeviceEntry> devices = WaveRegistry::Instance().Devices(direction);
      if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
      device = devices[id].device;
      name = devices[id].name;
    }
    const bool capture = direction == WaveDirection::In;
    const std::string key = (capture ? "in " : "out ") + (device ? device->pcm : std::string());
    bool convert = id == WAVE_MAPPER || (flags & WAVE_MAPPED);
    std::unique_ptr<WavePcm> pcm;
    MMRESULT opened = OpenWithin(backend, key, direction, std::move(device), format, convert, pcm, c.reason);
    if (opened) return opened;
    if (!pcm) return MMSYSERR_ERROR;
    const std::string where = (capture ? "input \"" : "output \"") + name + "\"";
    std::shared_ptr<WaveStream> stream;
    if constexpr (std::is_same_v<Handle, HWAVEIN>)
      stream = std::make_shared<WaveStream>(direction, backend, std::move(pcm), format, proc, nullptr, instance, where);
    else
      stream = std::make_shared<WaveStream>(direction, backend, std::move(pcm), format, nullptr, proc, instance, where);
    std::uint64_t h = WaveRegistry::Instance().AddStream(stream);
    try {
      stream->Launch(h);
    } catch (...) {
      WaveRegistry::Instance().RemoveStream(h);
      throw;
    }
    *handle = Handle{h};
    stream->Opened();
    return MMSYSERR_NOERROR;
  });
}

template <class Handle>
MMRESULT CloseHandle(const char* function, Handle h) {
  bool closed = false;  // also when its driver thread was left behind
  MMRESULT result = OnHandle(function, h, nullptr, [&](WaveStream& s, WaveCall&) {
    MMRESULT r = s.Close();
    closed = s.Closed() && r != MMSYSERR_INVALHANDLE;
    return r;
  });
  if (closed) WaveRegistry::Instance().RemoveStream(std::uint64_t(h));
  return result;
}

}  // namespace

std::uint32_t waveInGetNumDevs() {
  return std::uint32_t(WaveRegistry::Instance().RefreshDevices(WaveDirection::In).size());
}

std::uint32_t waveOutGetNumDevs() {
  return std::uint32_t(WaveRegistry::Instance().RefreshDevices(WaveDirection::Out).size());
}

MMRESULT waveInGetDevCapsW(std::uintptr_t id, WAVEINCAPSW* caps, std::uint32_t size) {
  return GetCaps("waveInGetDevCapsW", WaveDirection::In, id, caps, size);
}

MMRESULT waveOutGetDevCapsW(std::uintptr_t id, WAVEOUTCAPSW* caps, std::uint32_t size) {
  return GetCaps("waveOutGetDevCapsW", WaveDirection::Out, id, caps, size);
}

MMRESULT waveInOpen(HWAVEIN* h, std::uint32_t id, const WAVEFORMATEX* wfx, WaveInProc proc, std::uintptr_t instance,
                    std::uint32_t flags) {
  return Open("waveInOpen", WaveDirection::In, h, id, wfx, proc, instance, flags);
}

MMRESULT waveOutOpen(HWAVEOUT* h, std::uint32_t id, const WAVEFORMATEX* wfx, WaveOutProc proc, std::uintptr_t instance,
                     std::uint32_t flags) {
  return Open("waveOutOpen", WaveDirection::Out, h, id, wfx, proc, instance, flags);
}

#define TAVREL_WAVE_HEADER_CALL(name, H, method)                                                        \
  MMRESULT name(H h, WAVEHDR* hdr, std::uint32_t size) {                                                \
    return OnHandle(#name, h, hdr, [&](WaveStream& s, WaveCall& c) { return s.method(hdr, size, c); }); \
  }
TAVREL_WAVE_HEADER_CALL(waveInPrepareHeader, HWAVEIN, Prepare)
TAVREL_WAVE_HEADER_CALL(waveInUnprepareHeader, HWAVEIN, Unprepare)
TAVREL_WAVE_HEADER_CALL(waveInAddBuffer, HWAVEIN, Queue)
TAVREL_WAVE_HEADER_CALL(waveOutPrepareHeader, HWAVEOUT, Prepare)
TAVREL_WAVE_HEADER_CALL(waveOutUnprepareHeader, HWAVEOUT, Unprepare)
TAVREL_WAVE_HEADER_CALL(waveOutWrite, HWAVEOUT, Queue)
#undef TAVREL_WAVE_HEADER_CALL

MMRESULT waveInStart(HWAVEIN h) {
  return OnHandle("waveInStart", h, nullptr, [](WaveStream& s, WaveCall&) { return s.Run(true); });
}

MMRESULT waveOutPause(HWAVEOUT h) {
  return OnHandle("waveOutPause", h, nullptr, [](WaveStream& s, WaveCall&) { return s.Run(false); });
}

MMRESULT waveOutRestart(HWAVEOUT h) {
  return OnHandle("waveOutRestart", h, nullptr, [](WaveStream& s, WaveCall&) { return s.Run(true); });
}

MMRESULT waveInReset(HWAVEIN h) {
  return OnHandle("waveInReset", h, nullptr, [](WaveStream& s, WaveCall&) { return s.Reset(); });
}

MMRESULT waveOutReset(HWAVEOUT h) {
  return OnHandle("waveOutReset", h, nullptr, [](WaveStream& s, WaveCall&) { return s.Reset(); });
}

MMRESULT waveInClose(HWAVEIN h) { return CloseHandle("waveInClose", h); }
MMRESULT waveOutClose(HWAVEOUT h) { return CloseHandle("waveOutClose", h); }

std::string WaveLastErrorReason() { return LastErrorReason(); }

}  // namespace tavrel
