// The running program's cost per captured buffer: the real main window
// (its form data, its audio graph, its input history and its two charts)
// on the offscreen backend over the fake wave backend, at 44.1 kHz with
// 512-frame buffers (--frames=N for another size), in each drawing mode of
// the charts (bars, lines).
//
// A pacing thread stands for the sound card: every 10 ms, the period the
// ALSA backend asks for, it moves the fake clock by one 441-frame period,
// waiting until the capture and playback streams have moved their frames.
// The GUI thread runs the application's message loop as the program does,
// so every buffer costs what it costs in the program: one history column,
// and the input chart marked for painting; the offscreen display, like a
// real one, takes 60 pictures a second (kDisplayRate), so the chart is
// painted and presented at most that often.
//
// With --devices=null or --devices=files the wave calls go to the real
// ALSA backend instead, paced as the program paces devices without a clock
// of their own, over the ALSA configuration the tests write (ALSA's null
// PCM, or file PCMs that capture from a file and play into one; never the
// machine's own configuration). Nothing stands for the sound card then: the
// backend's wall clock paces both streams, and a round is the time of its
// buffers.
//
// For every thread of the process but the pacing thread (the sound card)
// it prints the CPU time, the heap allocations and the times the thread was
// put on a CPU (its wakes, mostly) per buffer and per second, then all of
// them together as a fraction of one core. The wave layer's stream threads
// (waveIn, waveOut) are the program's own and counted; only the backend
// under them is the fake. The stored graph alone (capture, analysis tap,
// filters, playback: what bench_capture_graph times), paced the same way,
// gives the reference for the capture wave thread, and all its threads
// together for the window's.
//
// The stored graph and each setting take turns round by round, each round
// after its own warm-up, and the capture thread's ratio is taken round by
// round: this machine's speed drifts over seconds, and pairing keeps the
// ratio meaningful through it. The ratio is printed as the median of the
// rounds' ratios with their spread (least, quartiles, most).
//
// With --gaps (fake devices only; 20 rounds unless --rounds says) it also
// paces the stored graph alone with shorter times between periods (a
// quarter and a twentieth of the period's duration) and back to back (each
// period as soon as the last has moved, as bench_capture_graph feeds it):
// what the capture wave thread costs only because it sleeps between
// buffers, as every thread fed by a sound card does. Beside it, a thread
// that does nothing but wake at the same gaps, reading a block of its own
// memory each time: what a wake and the caches lost while asleep cost on
// this machine, with no code of the program's.
//
// With --display it runs the window once more on the X display (SDL's X11
// window, as the program shows it; under Xvfb, say), where a repaint also
// reaches the window system; the X server's own work is not counted.
//
//   bench_program [--buffers=N] [--rounds=N] [--frames=N] [--display] [--gaps]
//                 [--devices=fake|null|files]
//                 [--only=stored|offscreen-bars|offscreen-lines|display-bars|display-lines]
//   (stored: the stored graph alone, no window)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frmMain.h"
#include "app/modules.h"
#include "bench/alloc_counter.h"
#include "bench/counting_backend.h"
#include "bench/main_window.h"
#include "bench/stored_graph_bench.h"
#include "bench/support.h"
#include "platform/sync.h"
#include "platform/tests/wave_alsa_test.h"
#include "platform/thread.h"
#include "platform/ui/offscreen.h"
#include "platform/ui/sdl_backend.h"
#include "platform/wave/alsa_backend.h"

namespace {

using namespace tavrel;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
// A sound card's 10 ms period, as the ALSA backend asks for.
constexpr uint32_t kPeriod = 441;
constexpr auto kPeriodTime = std::chrono::nanoseconds(uint64_t(1e9 * kPeriod / kRate));
using Gap = std::chrono::nanoseconds;
// The capture component's wave thread, by its name cut to 15 bytes.
const std::string kCaptureThread = "TALAudioIn.TALW";
// How long the streams on ALSA devices run before a round is measured.
constexpr auto kAlsaWarmUp = std::chrono::seconds(1);
// The offscreen display's pictures per second, as a common screen's.
constexpr int kDisplayRate = 60;

// What the wave calls go to: the fake backend paced by the benchmark, or
// ALSA over the tests' own configuration.
enum class Devices { Fake, Null, Files };

// What every round runs with.
struct Setup {
  uint32_t frames = 512;  // per buffer
  int buffers = 250;      // per measured round
  Devices devices = Devices::Fake;
  double BufferNs() const { return 1e9 * frames / kRate; }
};

// The ALSA backend as the program makes it (pacing the PCMs that have no
// clock), counting the calls the measure waits on, keeping what its
// streams report.
using CountingAlsa = bench::CountingCalls<wavetest::ReportingAlsaBackend>;

// The tests' ALSA configuration and the backend over it, for one run.
struct AlsaDevices {
  explicit AlsaDevices(Devices devices)
      : config({.routes = devices == Devices::Files ? wavetest::AlsaRoutes::Files : wavetest::AlsaRoutes::Null}) {}
  wavetest::AlsaTestConfig config;
  std::shared_ptr<CountingAlsa> backend = std::make_shared<CountingAlsa>(AlsaPacing::Clockless);
  WaveBackendScope use{backend};
};

// One thread's CPU time, allocations and runs on a CPU at one moment.
struct ThreadSample {
  std::string name;
  uint64_t cpuNs = 0, allocations = 0, runs = 0;
};
using Snapshot = std::map<pid_t, ThreadSample>;

Snapshot TakeSnapshot() {
  Snapshot s;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    const pid_t tid = pid_t(std::strtol(entry.path().filename().c_str(), nullptr, 10));
    ThreadSample& t = s[tid];
    std::ifstream comm(entry.path() / "comm");
    std::getline(comm, t.name);
    t.cpuNs = bench::ThreadCpuClock::OfId(tid).Nanoseconds();
    t.allocations = bench::ThreadHeapAllocationsOf(tid);
    // The scheduler's third figure: how many times the thread ran.
    std::ifstream schedstat(entry.path() / "schedstat");
    uint64_t onCpuNs = 0, waitNs = 0;
    schedstat >> onCpuNs >> waitNs >> t.runs;
  }
  return s;
}

// A thread's name without the serial number the wave layer's stream
// threads carry ("waveIn 4"), so that rounds name the same thread alike.
std::string WithoutSerial(std::string name) {
  const size_t space = name.find_last_of(' ');
  if (space != std::string::npos && space + 1 < name.size() &&
      name.find_first_not_of("0123456789", space + 1) == std::string::npos)
    name.erase(space);
  return name;
}

// Per-buffer figures of one thread over one round.
struct ThreadCost {
  double cpuNs = 0, allocations = 0, runs = 0;
};
using RoundCosts = std::map<std::string, ThreadCost>;

// Every thread's figures between two snapshots but the pacer's, divided by
// `buffers`.
RoundCosts Costs(const Snapshot& before, const Snapshot& after, double buffers) {
  RoundCosts costs;
  for (const auto& [tid, a] : after) {
    if (a.name == "pacer") continue;
    const auto b = before.find(tid);
    const ThreadSample from = b == before.end() ? ThreadSample{} : b->second;
    ThreadCost& c = costs[tid == getpid() ? "GUI (main)" : WithoutSerial(a.name)];
    c.cpuNs += double(a.cpuNs - from.cpuNs) / buffers;
    c.allocations += double(a.allocations - from.allocations) / buffers;
    c.runs += double(a.runs - from.runs) / buffers;
  }
  return costs;
}

// The sound card: moves the fake clock one period every period's duration.
class Pacer {
 public:
  // `gap`: the time from one period to the next; a sound card's is the
  // period's duration.
  Pacer(bench::CountingBackend& backend, Gap gap, uint32_t frames)
      : backend_(backend), gap_(gap), frames_(frames), restarts_(backend.restarts.load()) {}

  // Whether playback has run since the pacer began (a stop may restart it
  // before the streams start again).
  bool Playing() const { return backend_.restarts.load() > restarts_; }

  // One period's frames; false when the streams stopped moving.
  bool Period() {
    const uint64_t moves = Playing() ? 2 : 1;  // capture read, playback write
    const uint64_t before = backend_.Transfers();
    backend_.Advance(kPeriod);
    return bench::WaitFor([&] { return backend_.Transfers() >= before + moves; }, std::chrono::microseconds(20));
  }

  // Runs `buffers` buffers' worth of frames at the sound's rate; false
  // when it stalled.
  bool Run(int buffers) {
    for (uint64_t end = paced_ + uint64_t(buffers) * frames_; paced_ < end; paced_ += kPeriod) {
      next_ += gap_;
      std::this_thread::sleep_until(next_);
      if (!Period()) {
        return false;
      }
    }
    return true;
  }
  void Restart() { next_ = Clock::now(); }

 private:
  bench::CountingBackend& backend_;
  const Gap gap_;
  const uint32_t frames_;
  const uint64_t restarts_;
  Clock::time_point next_ = Clock::now();
  uint64_t paced_ = 0;
};

// What one setting measured: per round, per thread name, per-buffer costs.
struct Measured {
  std::vector<RoundCosts> rounds;
  uint64_t buffers = 0;              // paced and measured
  double bufferTimes = 0;            // the measured time in buffers' durations
  uint64_t presents = 0;             // the window's presents over the measured buffers (program only)
  uint64_t failures = 0;             // wave calls that failed while measured
  std::vector<std::string> reports;  // what the streams said (ALSA devices)
  bool stalled = false;
};

// Paces one round of `buffers` buffers after a warm-up and measures every
// thread but the pacer. `phase` goes to 1 when the measured round begins
// and to 2 when it ends.
Measured Pace(bench::CountingBackend& backend, const Setup& setup, std::atomic<int>& phase, Gap gap = kPeriodTime) {
  Measured m;
  SetCurrentThreadName("pacer");
  Pacer pacer(backend, gap, setup.frames);
  // Once both streams are open: through the playback prefill to steady
  // playback, then a warm-up.
  if (!bench::WaitFor([&] { return backend.OpenStreams() >= 2; }, std::chrono::milliseconds(1))) {
    m.stalled = true;
    return m;
  }
  while (!pacer.Playing())
    if (!pacer.Period()) {
      m.stalled = true;
      return m;
    }
  pacer.Restart();
  if (!pacer.Run(100)) {
    m.stalled = true;
    return m;
  }
  const uint64_t failures = backend.failures.load();
  phase = 1;
  const Snapshot before = TakeSnapshot();
  if (!pacer.Run(setup.buffers)) {
    m.stalled = true;
    return m;
  }
  const Snapshot after = TakeSnapshot();
  m.rounds.push_back(Costs(before, after, setup.buffers));
  m.buffers = uint64_t(setup.buffers);
  m.bufferTimes = setup.buffers;
  m.failures = backend.failures.load() - failures;
  phase = 2;
  return m;
}

// On ALSA devices the backend's clock paces the streams: once playback
// runs, and after a warm-up, measures every thread but this one over the
// time of `buffers` buffers. `phase` as for Pace.
Measured Watch(CountingAlsa& backend, const Setup& setup, std::atomic<int>& phase) {
  Measured m;
  SetCurrentThreadName("pacer");
  if (!bench::WaitFor([&] { return backend.restarts.load() > 0; }, std::chrono::milliseconds(1))) {
    m.stalled = true;
    return m;
  }
  std::this_thread::sleep_for(kAlsaWarmUp);
  const uint64_t failures = backend.failures.load(), adds = backend.captureAdds.load();
  phase = 1;
  const Snapshot before = TakeSnapshot();
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::nanoseconds(int64_t(setup.BufferNs() * setup.buffers)));
  const Snapshot after = TakeSnapshot();
  const double elapsed = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - from).count());
  // Per buffer of the time that passed, so that a figure per second is the
  // figure per buffer at the buffers' rate.
  m.rounds.push_back(Costs(before, after, elapsed / setup.BufferNs()));
  m.buffers = uint64_t(setup.buffers);
  m.bufferTimes = elapsed / setup.BufferNs();
  m.failures = backend.failures.load() - failures;
  // A capture that queued no buffer again in the whole round stalled.
  m.stalled = backend.captureAdds.load() == adds;
  phase = 2;
  return m;
}

// The median over the rounds of one thread's figures.
ThreadCost MedianCost(const Measured& m, const std::string& name) {
  std::vector<double> cpu, allocs, runs;
  for (const auto& round : m.rounds) {
    const auto it = round.find(name);
    const ThreadCost c = it == round.end() ? ThreadCost{} : it->second;
    cpu.push_back(c.cpuNs);
    allocs.push_back(c.allocations);
    runs.push_back(c.runs);
  }
  return {bench::Median(cpu), bench::Median(allocs), bench::Median(runs)};
}

// All threads' CPU time per buffer in one round.
double TotalCpuNs(const RoundCosts& round) {
  double t = 0;
  for (const auto& [name, c] : round) t += c.cpuNs;
  return t;
}

// The median over the rounds of all threads together.
double MedianTotal(const Measured& m) {
  std::vector<double> totals;
  for (const auto& round : m.rounds) totals.push_back(TotalCpuNs(round));
  return bench::Median(totals);
}

void PrintThreads(const Measured& m, const Setup& setup) {
  if (m.rounds.empty()) return;
  const double perSecond = 1e9 / setup.BufferNs();
  std::printf("  %-18s %14s %18s %12s %10s\n", "thread", "CPU us/buffer", "allocations/buffer", "runs/buffer",
              "runs/s");
  for (const auto& [name, unused] : m.rounds.back()) {
    const ThreadCost c = MedianCost(m, name);
    std::printf("  %-18s %14.1f %18.2f %12.2f %10.0f\n", name.c_str(), c.cpuNs / 1e3, c.allocations, c.runs,
                c.runs * perSecond);
  }
  const double total = MedianTotal(m);
  std::printf("  %-18s %14.1f   = %.2f %% of one core\n", "all threads", total / 1e3, 100 * total / setup.BufferNs());
}

// The CPU time per wake of a thread woken every `gap` that reads `bytes`
// of its own memory, a cache line at a time, each time it wakes.
double BareWakeNs(Gap gap, size_t bytes) {
  constexpr int kWarmUp = 50, kWakes = 400;
  Semaphore wake(0, 1);
  std::atomic<bool> stop{false};
  double perWake = 0;
  std::thread sleeper([&] {
    std::vector<unsigned char> memory(bytes, 1);
    const auto clock = bench::ThreadCpuClock::Of(pthread_self());
    unsigned sum = 0;
    uint64_t from = 0;
    int n = 0;
    for (; wake.Decrement(10000) && !stop.load(); ++n) {
      if (n == kWarmUp) from = clock->Nanoseconds();
      for (size_t i = 0; i < bytes; i += 64) sum += memory[i];
    }
    if (n > kWarmUp) perWake = double(clock->Nanoseconds() - from) / (n - kWarmUp);
    benchmark::DoNotOptimize(sum);
  });
  auto next = Clock::now();
  for (int n = 0; n < kWarmUp + kWakes; ++n) {
    next += gap;
    std::this_thread::sleep_until(next);
    wake.Increment(1);
  }
  // The last wake is measured only once its reading is done.
  std::this_thread::sleep_for(gap);
  stop = true;
  wake.Increment(1);
  sleeper.join();
  return perWake;
}

// What the wave calls go to for one run, and how a round is measured on it.
class WaveDevices {
 public:
  // `named`: the fake lists one capture and one playback device, as the
  // window's lists want.
  WaveDevices(const Setup& setup, bool named) : setup_(setup) {
    if (setup.devices != Devices::Fake) {
      alsa_.emplace(setup.devices);
      return;
    }
    fake_ = std::make_shared<bench::CountingBackend>(kPeriod);
    if (named) {
      fake_->SetDevices(WaveDirection::In, {{"Mic", "mic", 0}});
      fake_->SetDevices(WaveDirection::Out, {{"Out", "out", -1}});
    }
    useFake_.emplace(fake_);
  }

  // On the measuring thread, once the streams are being started.
  Measured Measure(std::atomic<int>& phase, Gap gap) {
    return fake_ ? Pace(*fake_, setup_, phase, gap) : Watch(*alsa_->backend, setup_, phase);
  }
  // What the streams said, once they have stopped.
  std::vector<std::string> Reports() { return alsa_ ? alsa_->backend->Reports() : fake_->Reports(); }

 private:
  const Setup& setup_;
  std::shared_ptr<bench::CountingBackend> fake_;
  std::optional<WaveBackendScope> useFake_;
  std::optional<AlsaDevices> alsa_;
};

// The stored graph alone, its tap doing the same minimum and maximum.
Measured StoredGraph(const Setup& setup, Gap gap = kPeriodTime) {
  WaveDevices devices(setup, false);
  bench::TapResult tap;
  auto graph = LoadStoredGraph(
      [&](TObject*, const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>&, bool&) { bench::Analyse(*in, tap); });
  graph->ALAudioIn1()->AudioFormat()->SetBufferSize(setup.frames);
  Measured m;
  std::atomic<int> phase{0};
  std::thread pacing([&] { m = devices.Measure(phase, gap); });
  graph->ALAudioOut1()->SetEnabled(true);  // playback first, then capture, as the window starts them
  graph->ALAudioIn1()->SetEnabled(true);
  pacing.join();
  graph->ALAudioIn1()->SetEnabled(false);
  graph->ALAudioOut1()->SetEnabled(false);
  m.reports = devices.Reports();
  return m;
}

// The main window as the program runs it, its charts in bars or lines, on
// the offscreen backend or on the X display.
Measured Program(bool bars, bool onDisplay, const Setup& setup) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrel-bench-program-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tavrel.ini") << "[Misc]\nWaveFormFill=" << (bars ? 1 : 0) << "\n";
  WaveDevices devices(setup, true);
  std::shared_ptr<TWindowBackend> display;
  if (onDisplay)
    display = std::make_shared<SdlBackend>();
  else {
    auto offscreen = std::make_shared<OffscreenBackend>();
    offscreen->refresh_rate = kDisplayRate;
    display = offscreen;
  }
  Measured m;
  {
    bench::MainWindow window(display, dir);
    TfmMain* fm = window.fm;
    TApplication* app = window.app.get();
    // Another size as a person sets it: the audio stops and starts again.
    if (fm->ALAudioIn1->AudioFormat()->BufferSize() != setup.frames) fm->edInputBufferSize->SetValue(int(setup.frames));
    OffscreenWindow* offscreen = OffscreenWindowOf(*fm);
    std::atomic<int> phase{0};
    std::atomic<bool> done{false};
    std::thread pacing([&] {
      m = devices.Measure(phase, kPeriodTime);
      done = true;
      PostMessage(fm->Handle(), WM_NULL, 0, 0);
    });
    // The presents over the measured round, noted as the GUI thread sees
    // them begin and end (it wakes for every buffer).
    int seen = 0, presentsFrom = 0, presentsTo = 0;
    while (!done.load()) {
      app->HandleMessage();
      const int now = phase.load();
      if (now == seen) continue;
      if (seen == 0) presentsFrom = offscreen ? offscreen->presents : 0;
      if (now == 2) presentsTo = offscreen ? offscreen->presents : 0;
      seen = now;
    }
    pacing.join();
    m.presents = uint64_t(std::max(presentsTo - presentsFrom, 0));
    if (fm->ALAudioIn1->AudioFormat()->BufferSize() != setup.frames) m.stalled = true;
    if (!window.errors.str().empty()) std::printf("  the window said: %s", window.errors.str().c_str());
  }
  m.reports = devices.Reports();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return m;
}

// Adds the rounds and counts of `more` to `m`.
void Append(Measured& m, Measured more) {
  for (auto& round : more.rounds) m.rounds.push_back(std::move(round));
  m.buffers += more.buffers;
  m.bufferTimes += more.bufferTimes;
  m.presents += more.presents;
  m.failures += more.failures;
  for (auto& line : more.reports) m.reports.push_back(std::move(line));
  m.stalled = m.stalled || more.stalled;
}

// One thread's CPU time in `m` against `reference`, round by round (the
// rounds ran in turn).
std::vector<double> Ratios(const Measured& m, const Measured& reference, const std::string& name) {
  std::vector<double> ratios;
  for (size_t r = 0; r < std::min(m.rounds.size(), reference.rounds.size()); ++r) {
    const auto a = m.rounds[r].find(name), b = reference.rounds[r].find(name);
    if (a != m.rounds[r].end() && b != reference.rounds[r].end() && b->second.cpuNs > 0)
      ratios.push_back(a->second.cpuNs / b->second.cpuNs);
  }
  return ratios;
}

// All threads' CPU time together in `m` against `reference`, round by round.
std::vector<double> TotalRatios(const Measured& m, const Measured& reference) {
  std::vector<double> ratios;
  for (size_t r = 0; r < std::min(m.rounds.size(), reference.rounds.size()); ++r)
    if (const double b = TotalCpuNs(reference.rounds[r]); b > 0) ratios.push_back(TotalCpuNs(m.rounds[r]) / b);
  return ratios;
}

// The value below which a fraction `p` of the sorted `v` lies, between
// neighbours.
double Quantile(const std::vector<double>& v, double p) {
  if (v.empty()) return std::nan("");
  const double at = p * double(v.size() - 1);
  const size_t below = size_t(at);
  const size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (at - double(below)) * (v[above] - v[below]);
}

// "1.05 (least 0.80, quartiles 0.95 1.20, most 3.10, of 20 rounds)": the
// median and how the rounds spread around it.
std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char text[160];
  std::snprintf(text, sizeof text, "%.2f (least %.2f, quartiles %.2f %.2f, most %.2f, of %zu rounds)", Quantile(v, 0.5),
                Quantile(v, 0), Quantile(v, 0.25), Quantile(v, 0.75), Quantile(v, 1), v.size());
  return text;
}

std::string SettingName(const std::pair<bool, bool>& setting) {
  return std::string(setting.second ? "display" : "offscreen") + (setting.first ? "-bars" : "-lines");
}

using bench::Flag;
using bench::Switch;
using bench::Text;

}  // namespace

int main(int argc, char** argv) {
  const bool gaps = Switch(argc, argv, "gaps");
  Setup setup;
  setup.buffers = std::max(10, Flag(argc, argv, "buffers", 250));
  setup.frames = uint32_t(std::clamp(Flag(argc, argv, "frames", 512), 32, 8192));
  const std::string devices = Text(argc, argv, "devices");
  if (devices == "null")
    setup.devices = Devices::Null;
  else if (devices == "files")
    setup.devices = Devices::Files;
  else if (!devices.empty() && devices != "fake") {
    std::fprintf(stderr, "bench_program: --devices=fake, null or files\n");
    return 2;
  }
  const bool fake = setup.devices == Devices::Fake;
  const int rounds = std::max(1, Flag(argc, argv, "rounds", gaps && fake ? 20 : 5));
  ModuleRun modules(ProgramModules());

  std::vector<std::pair<bool, bool>> settings = {{true, false}, {false, false}};
  if (Switch(argc, argv, "display")) settings.insert(settings.end(), {{true, true}, {false, true}});
  const std::string only = Text(argc, argv, "only");
  std::erase_if(settings, [&](const std::pair<bool, bool>& s) { return !only.empty() && only != SettingName(s); });

  const char* on =
      setup.devices == Devices::Null    ? "ALSA's null PCM (the tests' configuration), paced by its wall clock"
      : setup.devices == Devices::Files ? "ALSA's file PCMs (the tests' configuration), paced by their wall clock"
                                        : "the fake wave backend, paced at that rate";
  std::printf("The program at %u Hz, %u-frame stereo 16-bit buffers (%.2f ms each), on %s;\n"
              "medians of %d rounds of %d buffers, each after a warm-up of %s, the stored graph alone\n"
              "and each setting taking turns round by round.\n\n",
              kRate, setup.frames, setup.BufferNs() / 1e6, on, rounds, setup.buffers,
              fake ? "100 buffers" : "a second");
  if (gaps && !fake) std::printf("(--gaps paces the fake wave backend only: left out.)\n\n");
  // Round by round in turn, so that a drift in the machine's speed reaches
  // the reference and the program alike.
  Measured stored;
  std::vector<Measured> measured(settings.size());
  // With --gaps, the stored graph alone also with its periods closer
  // together than a sound card's, the last back to back.
  const std::vector<Gap> shorterGaps = {kPeriodTime / 4, kPeriodTime / 20, Gap(0)};
  std::vector<Measured> byGap(gaps && fake ? shorterGaps.size() : 0);
  for (int r = 0; r < rounds; ++r) {
    Append(stored, StoredGraph(setup));
    for (size_t i = 0; i < byGap.size(); ++i) Append(byGap[i], StoredGraph(setup, shorterGaps[i]));
    for (size_t i = 0; i < settings.size(); ++i)
      Append(measured[i], Program(settings[i].first, settings[i].second, setup));
  }
  const auto said = [](const Measured& m) {
    if (m.stalled) std::printf("  stalled\n");
    // Each kind of line once, with how often: the streams say it each time they stop.
    std::map<std::string, int> lines;
    for (const auto& line : m.reports) ++lines[line];
    for (const auto& [line, n] : lines) std::printf("  the streams said (%d times): %s\n", n, line.c_str());
  };
  std::printf("Stored graph alone (the capture benchmark's graph, its tap doing the same scan):\n");
  said(stored);
  PrintThreads(stored, setup);
  if (!byGap.empty()) {
    std::printf("\nThe stored graph's capture wave thread by the time from one %u-frame period to the next\n"
                "(a sound card's: %.1f ms), median us per buffer; the rounds took turns:\n",
                kPeriod, kPeriodTime.count() / 1e6);
    std::printf("  %12.2f ms: %7.1f\n", kPeriodTime.count() / 1e6, MedianCost(stored, kCaptureThread).cpuNs / 1e3);
    for (size_t i = 0; i < byGap.size(); ++i) {
      const double us = MedianCost(byGap[i], kCaptureThread).cpuNs / 1e3;
      if (shorterGaps[i].count() == 0)
        std::printf("  %15s: %7.1f\n", "back to back", us);
      else
        std::printf("  %12.2f ms: %7.1f\n", shorterGaps[i].count() / 1e6, us);
    }
    const std::vector<size_t> blocks = {0, 64 << 10, 256 << 10};
    std::printf("\nA thread that only wakes at those gaps and reads a block of its own memory each time,\n"
                "us of CPU time per wake, by the block's size:\n  %9s",
                "gap");
    for (const size_t b : blocks) std::printf(" %7zu KB", b >> 10);
    std::printf("\n");
    for (const Gap g : {kPeriodTime, kPeriodTime / 4, kPeriodTime / 20}) {
      std::printf("  %6.2f ms", g.count() / 1e6);
      for (const size_t b : blocks) std::printf(" %10.1f", BareWakeNs(g, b) / 1e3);
      std::printf("\n");
    }
  }
  for (size_t i = 0; i < settings.size(); ++i) {
    const auto [bars, onDisplay] = settings[i];
    const Measured& m = measured[i];
    std::printf("\nMain window %s, charts in %s:\n", onDisplay ? "on the X display" : "offscreen",
                bars ? "bars (stored setting)" : "lines");
    said(m);
    PrintThreads(m, setup);
    std::printf("  all threads: program / stored graph alone, the rounds' ratios: %s\n",
                Spread(TotalRatios(m, stored)).c_str());
    std::printf("  capture wave thread: program / stored graph alone, the rounds' ratios: %s\n",
                Spread(Ratios(m, stored, kCaptureThread)).c_str());
    if (!byGap.empty())
      std::printf("  capture wave thread: program / stored graph back to back, the rounds' ratios: %s\n",
                  Spread(Ratios(m, byGap.back(), kCaptureThread)).c_str());
    if (!onDisplay)
      std::printf("  window presents: %.3f per buffer (a %d Hz display takes %.3f)\n",
                  m.bufferTimes > 0 ? double(m.presents) / m.bufferTimes : 0.0, kDisplayRate,
                  kDisplayRate * setup.BufferNs() / 1e9);
    std::printf("  failed wave calls: %llu\n", static_cast<unsigned long long>(m.failures));
  }
  return 0;
}
