/*
 * Implements the in-process test backend around one State shared through shared_ptr by the
 * backend, every FakePcm and every FakeMixer. One mutex guards State. The test's setters change
 * State and notify its condition variable, and blocked Read, Write and Open calls re-check their
 * wait conditions on each notification. Each FakePcm registers its Stream in State while it lives,
 * so Advance, InjectXrun and LoseDevices reach every open stream. Pending faults sit as flags on a
 * Stream until the next transfer or recovery consumes them.
 */
#include "platform/wave/fake_backend.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace tavrel {

namespace {

// A playback device's ring: fixed once the stream opens, so that moving
// audio through it costs no allocation on the driver thread.
class FakeRing {
 public:
  // Capacity is fixed here and the bytes are zero-filled. Data positions wrap modulo capacity from
  // head_.
  void Reserve(std::size_t capacity) { bytes_.assign(capacity, 0); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return bytes_.size(); }
  void clear() { head_ = size_ = 0; }
  // Appends what fits.
  void Put(const char* in, std::size_t n) {
    // Bytes beyond the free room are dropped. With capacity 0, n becomes 0, so the modulo in the
    // loop never runs.
    n = std::min(n, capacity() - size_);
    for (std::size_t k = 0; k < n; ++k) bytes_[(head_ + size_ + k) % capacity()] = in[k];
    size_ += n;
  }
  // Takes up to n bytes from the front onto `out`.
  void Take(std::size_t n, std::vector<char>& out) {
    n = std::min(n, size_);
    for (std::size_t k = 0; k < n; ++k) out.push_back(bytes_[(head_ + k) % capacity()]);
    // The max with 1 keeps the modulo defined for capture streams, which never reserve a ring;
    // there n is 0 and head_ stays 0.
    head_ = (head_ + n) % std::max<std::size_t>(capacity(), 1);
    size_ -= n;
  }

 private:
  std::vector<char> bytes_;
  std::size_t head_ = 0, size_ = 0;
};

}  // namespace

// Every field is read and written only while State::mutex is held, whether by the stream's own
// methods or by the backend's setters.
struct FakeWaveBackend::Stream {
  bool capture = false;
  std::uint32_t frameBytes = 1;
  bool started = false;
  std::uint64_t available = 0;  // capture frames ready to read
  std::uint64_t position = 0;   // capture bytes delivered so far
  FakeRing ring;                // playback bytes not yet played
  bool xrun = false;
  std::uint32_t xrunLoss = 0;  // capture frames the recovery throws away
  bool lost = false;
  bool interrupted = false;
  bool cancelled = false;
};

// Arrays of two are indexed 0 for capture (In) and 1 for playback (Out). The shared_ptr keeps
// State alive for as long as any stream or mixer holds it.
struct FakeWaveBackend::State {
  // The fits are logged on the driver threads, which allocate nothing once
  // running.
  explicit State(std::uint32_t period) : periodFrames(period) { fits.reserve(256); }
  const std::uint32_t periodFrames;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WaveDevice> devices[2];
  std::map<int, std::vector<RecorderMixer::Element>> mixers;
  std::vector<std::string> mixerLog;
  bool failMixer = false;
  struct Failure {
    std::string function;
    MMRESULT result;
    int times;
    std::int64_t device;
  };
  std::vector<Failure> failures;
  MMRESULT failOpen = 0;
  std::string failOpenReason;
  bool holdOpens = false;
  // Open calls currently blocked while holdOpens is set.
  int opensWaiting = 0;
  bool stalled[2] = {false, false};  // capture, playback
  bool moving[2] = {true, true};
  bool unfilled = false;
  // The time clock moves only through AdvanceTime. now counts frames added by Advance, whether or
  // not any stream moved them.
  std::chrono::milliseconds time{0};
  std::uint64_t clockReads = 0;
  std::vector<Stream*> streams;
  std::uint64_t now = 0;
  std::vector<WaveCall> calls;
  std::vector<std::string> reports;
  std::vector<char> played;
  int recoveries = 0;
  std::vector<std::uint32_t> fits;
  std::uint64_t transfers = 0;
  // Read and Write calls currently blocked inside their wait.
  int waiting = 0;
  std::vector<WavePcmFormat> opened;
};

namespace {

using State = FakeWaveBackend::State;
using Stream = FakeWaveBackend::Stream;

class FakePcm : public WavePcm {
 public:
  FakePcm(std::shared_ptr<State> state, bool capture, std::uint32_t frameBytes) : state_(std::move(state)) {
    stream_.capture = capture;
    stream_.frameBytes = frameBytes;
    // The playback ring holds kRingPeriods periods. With the default 64 frames and 4-byte frames
    // that is 64 * 3 * 4 = 768 bytes.
    if (!capture) stream_.ring.Reserve(std::size_t(state_->periodFrames) * FakeWaveBackend::kRingPeriods * frameBytes);
    std::lock_guard lock(state_->mutex);
    // The stream is registered under the lock so that the backend's setters can reach it from then
    // on.
    state_->streams.push_back(&stream_);
  }

  ~FakePcm() override {
    std::lock_guard lock(state_->mutex);
    auto& list = state_->streams;
    // The stream is unregistered before it is destroyed, so no setter touches a dead Stream.
    list.erase(std::remove(list.begin(), list.end(), &stream_), list.end());
  }

  std::uint32_t PeriodFrames() const override { return state_->periodFrames; }

  // Only the requested size is recorded; the stream itself is not changed, and the call always
  // succeeds.
  int Fit(std::uint32_t frames) override {
    std::lock_guard lock(state_->mutex);
    state_->fits.push_back(frames);
    return 0;
  }

  int Start() override {
    std::lock_guard lock(state_->mutex);
    if (stream_.lost) return -ENODEV;
    stream_.started = true;
    return 0;
  }

  // Stopping discards capture frames not yet read and any playback bytes not yet played.
  void Stop() override {
    std::lock_guard lock(state_->mutex);
    stream_.started = false;
    stream_.available = 0;
    stream_.ring.clear();
  }

  long Read(void* data, std::uint32_t frames) override {
    std::unique_lock lock(state_->mutex);
    ++state_->waiting;
    const auto since = state_->time;
    // A stall blocks regardless of anything else, even a cancel. Otherwise the wait ends on
    // available frames, any wake flag, or any move of the time clock since entry.
    state_->changed.wait(lock,
                         [&] { return !Stalled() && (stream_.available > 0 || Woken() || state_->time != since); });
    --state_->waiting;
    ++state_->transfers;
    // After waking by time or by an interrupt alone, the read can return 0 frames.
    if (long e = Event()) return e;
    auto n = std::uint32_t(std::min<std::uint64_t>(frames, stream_.available));
    auto* out = static_cast<std::uint8_t*>(data);
    // position advances even while reads are unfilled, so the byte pattern continues past them.
    // With 4-byte frames and position 0, two frames get CaptureByte(0..7), which is 1, 8, 15, and
    // so on.
    for (std::size_t k = 0; k < std::size_t(n) * stream_.frameBytes; ++k, ++stream_.position)
      if (!state_->unfilled) out[k] = FakeWaveBackend::CaptureByte(stream_.position);
    stream_.available -= n;
    return n;
  }

  long Write(const void* data, std::uint32_t frames) override {
    // Capacity is read before taking the lock because it is fixed once the constructor has run.
    const std::size_t capacity = stream_.ring.capacity();
    std::unique_lock lock(state_->mutex);
    ++state_->waiting;
    const auto since = state_->time;
    state_->changed.wait(lock, [&] {
      return !Stalled() && (stream_.ring.size() < capacity || Woken() || state_->time != since);
    });
    --state_->waiting;
    ++state_->transfers;
    if (long e = Event()) return e;
    // Room is counted in whole frames. With capacity 768, 760 bytes held and 4-byte frames, room
    // is 2 frames.
    std::size_t room = (capacity - stream_.ring.size()) / stream_.frameBytes;
    auto n = std::uint32_t(std::min<std::size_t>(frames, room));
    const char* in = static_cast<const char*>(data);
    stream_.ring.Put(in, std::size_t(n) * stream_.frameBytes);
    return n;
  }

  long Recover(int) override {
    std::lock_guard lock(state_->mutex);
    if (stream_.lost) return -ENODEV;
    ++state_->recoveries;
    // The loss is consumed and capped at what is available, and position skips the dropped bytes
    // so later reads stay on the pattern. For example, xrunLoss 100 with 60 frames available and
    // 4-byte frames drops 60 frames, adds 240 to position and returns 60.
    const auto lost = std::uint32_t(std::min<std::uint64_t>(std::exchange(stream_.xrunLoss, 0), stream_.available));
    stream_.available -= lost;
    stream_.position += std::uint64_t(lost) * stream_.frameBytes;
    return long(lost);
  }

  void Interrupt() override {
    std::lock_guard lock(state_->mutex);
    stream_.interrupted = true;
    state_->changed.notify_all();
  }

  // A stall stands for a device the system cannot interrupt: it holds even
  // a cancelled transfer.
  void Cancel() override {
    std::lock_guard lock(state_->mutex);
    // cancelled is never cleared, so every later wait on this stream ends at once unless the
    // stream is stalled.
    stream_.cancelled = true;
    state_->changed.notify_all();
  }

 private:
  bool Woken() const { return stream_.interrupted || stream_.cancelled || stream_.xrun || stream_.lost; }
  bool Stalled() const { return state_->stalled[stream_.capture ? 0 : 1]; }

  // A pending fault or interruption, consumed; 0 when there is none.
  long Event() {
    // A lost device wins over an xrun, and an xrun over an interrupt. The xrun and interrupt flags
    // are consumed here; cancelled is left set.
    if (stream_.lost) return -ENODEV;
    if (std::exchange(stream_.xrun, false)) return -EPIPE;
    stream_.interrupted = false;
    return 0;
  }

  std::shared_ptr<State> state_;
  Stream stream_;
};

class FakeMixer : public RecorderMixer {
 public:
  FakeMixer(std::shared_ptr<State> state, int card) : state_(std::move(state)), card_(card) {}

  std::vector<Element> Elements() override {
    std::lock_guard lock(state_->mutex);
    // operator[] gives an empty list for a card that has none.
    return state_->mixers[card_];
  }

  bool SelectItem(std::size_t element, std::size_t item) override {
    return Log("item " + std::to_string(element) + " " + std::to_string(item));
  }

  bool SetCaptureSwitch(std::size_t element, bool on) override {
    return Log("switch " + std::to_string(element) + (on ? " on" : " off"));
  }

 private:
  bool Log(std::string entry) {
    std::lock_guard lock(state_->mutex);
    // While failMixer is set, both selection calls return false and log nothing.
    if (state_->failMixer) return false;
    state_->mixerLog.push_back(std::move(entry));
    return true;
  }

  std::shared_ptr<State> state_;
  int card_;
};

}  // namespace

FakeWaveBackend::FakeWaveBackend(std::uint32_t periodFrames)
    : state_(std::make_shared<State>(std::max<std::uint32_t>(periodFrames, 1))) {}
FakeWaveBackend::~FakeWaveBackend() = default;

void FakeWaveBackend::SetDevices(WaveDirection direction, std::vector<WaveDevice> devices) {
  std::lock_guard lock(state_->mutex);
  state_->devices[direction == WaveDirection::In ? 0 : 1] = std::move(devices);
}

void FakeWaveBackend::SetMixer(int card, std::vector<RecorderMixer::Element> elements) {
  std::lock_guard lock(state_->mutex);
  state_->mixers[card] = std::move(elements);
}

std::vector<std::string> FakeWaveBackend::MixerLog() {
  std::lock_guard lock(state_->mutex);
  return state_->mixerLog;
}

void FakeWaveBackend::FailCall(const std::string& function, MMRESULT result, int times, std::int64_t device) {
  std::lock_guard lock(state_->mutex);
  state_->failures.push_back({function, result, times, device});
}

void FakeWaveBackend::FailOpen(MMRESULT result, std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->failOpen = result;
  state_->failOpenReason = std::move(reason);
}

void FakeWaveBackend::HoldOpens(bool hold) {
  std::lock_guard lock(state_->mutex);
  state_->holdOpens = hold;
  state_->changed.notify_all();
}

int FakeWaveBackend::OpensWaiting() {
  std::lock_guard lock(state_->mutex);
  return state_->opensWaiting;
}

void FakeWaveBackend::LeaveReadsUnfilled(bool leave) {
  std::lock_guard lock(state_->mutex);
  state_->unfilled = leave;
}

void FakeWaveBackend::InjectXrun(std::uint32_t lostFrames) {
  std::lock_guard lock(state_->mutex);
  // Only streams open now are affected. A playback xrun carries no loss.
  for (Stream* s : state_->streams) {
    s->xrun = true;
    if (s->capture) s->xrunLoss = lostFrames;
  }
  state_->changed.notify_all();
}

void FakeWaveBackend::LoseDevices(std::optional<WaveDirection> only) {
  std::lock_guard lock(state_->mutex);
  for (Stream* s : state_->streams)
    if (!only || s->capture == (*only == WaveDirection::In)) s->lost = true;
  state_->changed.notify_all();
}

void FakeWaveBackend::StallTransfers(bool stall, std::optional<WaveDirection> only) {
  std::lock_guard lock(state_->mutex);
  // An empty optional compares unequal to both directions, so with no direction given both flags
  // are set.
  if (only != WaveDirection::Out) state_->stalled[0] = stall;
  if (only != WaveDirection::In) state_->stalled[1] = stall;
  state_->changed.notify_all();
}

void FakeWaveBackend::MoveFrames(WaveDirection direction, bool move) {
  std::lock_guard lock(state_->mutex);
  state_->moving[direction == WaveDirection::In ? 0 : 1] = move;
}

void FakeWaveBackend::FailMixerSelection(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failMixer = fail;
}

void FakeWaveBackend::Advance(std::uint32_t frames) {
  std::lock_guard lock(state_->mutex);
  state_->now += frames;
  for (Stream* s : state_->streams) {
    // Frames skipped here still count toward now but are never delivered later.
    if (!state_->moving[s->capture ? 0 : 1]) continue;
    if (s->capture) {
      s->available += frames;
    } else {
      // Playback drains into played in the order the bytes were written.
      s->ring.Take(std::size_t(frames) * s->frameBytes, state_->played);
    }
  }
  state_->changed.notify_all();
}

void FakeWaveBackend::AdvanceTime(std::chrono::milliseconds by) {
  std::lock_guard lock(state_->mutex);
  // Every blocked Read or Write sees time differ from its entry value and returns.
  state_->time += by;
  state_->changed.notify_all();
}

std::uint64_t FakeWaveBackend::ClockReads() {
  std::lock_guard lock(state_->mutex);
  return state_->clockReads;
}

std::chrono::milliseconds FakeWaveBackend::Clock() {
  std::lock_guard lock(state_->mutex);
  ++state_->clockReads;
  return state_->time;
}

std::vector<WaveCall> FakeWaveBackend::Calls() {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

void FakeWaveBackend::ClearCalls() {
  std::lock_guard lock(state_->mutex);
  state_->calls.clear();
}

std::vector<std::string> FakeWaveBackend::Reports() {
  std::lock_guard lock(state_->mutex);
  return state_->reports;
}

void FakeWaveBackend::Report(const std::string& line) {
  std::lock_guard lock(state_->mutex);
  state_->reports.push_back(line);
}

std::vector<char> FakeWaveBackend::Played() {
  std::lock_guard lock(state_->mutex);
  return state_->played;
}

int FakeWaveBackend::OpenStreams() {
  std::lock_guard lock(state_->mutex);
  return int(state_->streams.size());
}

std::vector<std::uint32_t> FakeWaveBackend::Fits() {
  std::lock_guard lock(state_->mutex);
  return state_->fits;
}

int FakeWaveBackend::Recoveries() {
  std::lock_guard lock(state_->mutex);
  return state_->recoveries;
}

std::uint64_t FakeWaveBackend::Transfers() {
  std::lock_guard lock(state_->mutex);
  return state_->transfers;
}

int FakeWaveBackend::TransfersWaiting() {
  std::lock_guard lock(state_->mutex);
  return state_->waiting;
}

std::vector<WavePcmFormat> FakeWaveBackend::OpenedFormats() {
  std::lock_guard lock(state_->mutex);
  return state_->opened;
}

std::vector<WaveDevice> FakeWaveBackend::Enumerate(WaveDirection direction) {
  std::lock_guard lock(state_->mutex);
  return state_->devices[direction == WaveDirection::In ? 0 : 1];
}

MMRESULT FakeWaveBackend::Open(WaveDirection direction, const WaveDevice*, const WavePcmFormat& format, bool,
                               std::unique_ptr<WavePcm>& pcm, std::string& reason) {
  {
    std::unique_lock lock(state_->mutex);
    ++state_->opensWaiting;
    // holdOpens can make Open block, and opensWaiting lets the test see that it is blocked.
    state_->changed.wait(lock, [&] { return !state_->holdOpens; });
    --state_->opensWaiting;
    // An injected open failure applies once, and its reason is consumed with it. A failed open
    // records no format.
    if (MMRESULT r = std::exchange(state_->failOpen, 0)) {
      reason = std::exchange(state_->failOpenReason, {});
      return r;
    }
    state_->opened.push_back(format);
  }
  // The stream is built after the lock is released because the FakePcm constructor locks the same
  // non-recursive mutex.
  pcm = std::make_unique<FakePcm>(state_, direction == WaveDirection::In, format.frameBytes());
  return MMSYSERR_NOERROR;
}

std::unique_ptr<RecorderMixer> FakeWaveBackend::OpenMixer(const WaveDevice& device) {
  std::lock_guard lock(state_->mutex);
  // A negative card, or one never given to SetMixer, has no mixer.
  if (device.card < 0 || !state_->mixers.count(device.card)) return nullptr;
  return std::make_unique<FakeMixer>(state_, device.card);
}

MMRESULT FakeWaveBackend::Fault(const WaveCall& call) {
  std::lock_guard lock(state_->mutex);
  // The first entry that matches with times not 0 decides the result. A times of -1 stays negative
  // and fails forever, and a device of -1 matches any device. For example, FailCall("waveInOpen",
  // r, 2) fails two calls, after which the entry is skipped.
  for (auto& f : state_->failures) {
    if (f.times == 0 || f.function != call.function) continue;
    if (f.device >= 0 && std::uint32_t(f.device) != call.device) continue;
    if (f.times > 0) --f.times;
    return f.result;
  }
  return MMSYSERR_NOERROR;
}

void FakeWaveBackend::Trace(const WaveCall& call) {
  std::lock_guard lock(state_->mutex);
  state_->calls.push_back(call);
}

}  // namespace tavrel
