// What the program keeps of each sample-rate and buffer-size change: its
// resident set after 20 and after 200 changes of each kind, with the C
// heap's and the buffer pool's own figures beside it, so that memory left
// behind by a change shows, and where it sits.
//
// It runs the real main window (its form data, its stored audio graph, its
// audio control, its input history and charts) on the offscreen backend,
// over ALSA with the configuration the tests write (ALSA's null PCM both
// ways, or its file PCMs with --devices=files; never the machine's own
// configuration), paced as the program paces devices without a clock of
// their own. Each change is the window's own handler, as a pick in
// "Fréquence échantillonnage" or a new value in "Taille buffer d'entrée"
// runs it, with the audio running: the audio stops, the format changes, the
// audio starts again. The window's message loop then runs for --settle
// milliseconds (250 by default), so buffers flow at the new format and the
// pool's trimming timer ticks as in the program. The rates go round the
// window's list, the sizes round ten values from 32 to 8192 frames.
//
// With --graph the window's stored graph alone goes through the same
// changes under the audio control the app's tests use
// (app/tests/audio_control.h), without the window.
//
// Each kind runs in a process of its own (--kind=size or --kind=rate runs
// one), so that neither starts from what the other left. Columns: the
// resident set (VmRSS); the C heap's arenas and what is allocated in them
// (mallinfo2: arena + hblkhd, uordblks + hblkhd); the heaps malloc_info
// lists (the main arena's and the threads' arenas'); the process's threads;
// the buffer pool's blocks taken and not given back, and those of them
// idle in its free lists.
//
//   bench_format_changes [--graph] [--devices=null|files] [--settle=MS] [--changes=N] [--kind=size|rate]
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "app/modules.h"
#include "app/tests/audio_control.h"
#include "app/uMisc.h"
#include "bench/main_window.h"
#include "bench/support.h"
#include "platform/tests/wave_alsa_test.h"
#include "platform/ui/offscreen.h"
#include "platform/wave/alsa_backend.h"
#include "signal/SLBufferStore.h"

extern char** environ;

namespace {

using namespace tavrel;
using bench::Flag;
using bench::Switch;
using bench::Text;

// The window's list, and sizes of every block class from 32 to 8192 frames.
const std::vector<uint32_t> kRates = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000};
const std::vector<uint32_t> kSizes = {32, 64, 100, 256, 441, 512, 1000, 2048, 4096, 8192};

struct Memory {
  double rssMb = 0;
  double arenasMb = 0, inUseMb = 0;  // the C heap's
  int heaps = 0;
  int threads = 0;
  int64_t poolBlocks = 0;
  double poolIdleMb = 0;
};

// A "Key: value" line of /proc/self/status, as a number (kB for sizes).
long Status(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return 0;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

Memory Measure() {
  constexpr double kMb = 1 << 20;
  Memory m;
  m.rssMb = double(Status("VmRSS")) * 1024 / kMb;
  m.threads = int(Status("Threads"));
  const struct mallinfo2 info = mallinfo2();
  m.arenasMb = double(info.arena + info.hblkhd) / kMb;
  m.inUseMb = double(info.uordblks + info.hblkhd) / kMb;
  char* text = nullptr;
  size_t size = 0;
  if (FILE* f = open_memstream(&text, &size)) {
    malloc_info(0, f);
    std::fclose(f);
    m.heaps = Occurrences(std::string(text, size), "<heap nr=");
    std::free(text);
  }
  m.poolBlocks = GlobalBufferManager().LiveBlocks();
  m.poolIdleMb = double(GlobalBufferManager().IdleBytes()) / kMb;
  return m;
}

void Header(const char* what, const std::string& devices, int settleMs) {
  std::printf("%s over ALSA's %s (the tests' configuration), %d ms of running audio after each change:\n", what,
              devices.c_str(), settleMs);
  std::printf("  %-12s %4s %8s %10s %10s %6s %8s %12s %10s\n", "kind", "n", "RSS MB", "arenas MB", "in use MB", "heaps",
              "threads", "pool blocks", "idle MB");
}

void Row(const char* kind, int changes, const Memory& m) {
  std::printf("  %-12s %4d %8.1f %10.1f %10.1f %6d %8d %12lld %10.2f\n", kind, changes, m.rssMb, m.arenasMb, m.inUseMb,
              m.heaps, m.threads, static_cast<long long>(m.poolBlocks), m.poolIdleMb);
  std::fflush(stdout);
}

// `changes` changes of one kind, each followed by `settle`; rows after the
// first, the 20th and the last, and how far the last is from the 20th.
void Run(const char* kind, int changes, const std::function<void(int)>& change, const std::function<void()>& settle) {
  Memory at20;
  for (int i = 1; i <= changes; ++i) {
    change(i);
    settle();
    if (i != 1 && i != 20 && i != changes) continue;
    const Memory m = Measure();
    Row(kind, i, m);
    if (i == 20) at20 = m;
    if (i == changes && changes > 20)
      std::printf("  %s: the resident set after %d changes is %+.1f MB from where 20 left it\n", kind, changes,
                  m.rssMb - at20.rssMb);
  }
}

struct Options {
  std::string kind;  // "size" or "rate"
  int changes = 200;
  int settleMs = 250;
  std::string devices;
};

// The main window on the offscreen backend, its own handlers changing the
// format while the audio runs.
void Window(const Options& o) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrel-bench-changes-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    bench::MainWindow window(std::make_shared<OffscreenBackend>(), dir);
    TfmMain* fm = window.fm;
    TRealDelayClock clock;
    const auto settle = [&] { Delay(clock, uint32_t(o.settleMs)); };
    settle();
    Header("The main window, offscreen,", o.devices, o.settleMs);
    if (o.kind == "size")
      Run(
          "buffer size", o.changes,
          [&](int i) { fm->edInputBufferSize->SetValue(int(kSizes[size_t(i) % kSizes.size()])); }, settle);
    else
      Run(
          "sample rate", o.changes,
          [&](int i) {
            fm->lstSampleRate->SetItemIndex(i % int(kRates.size()));
            fm->lstSampleRateChange(fm->lstSampleRate);
          },
          settle);
    if (!fm->ALAudioIn1->Enabled()) std::printf("  the audio was not running at the end\n");
    if (!window.errors.str().empty()) std::printf("  the window said: %s", window.errors.str().c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The stored graph alone under the app tests' audio control.
void Graph(const Options& o) {
  enginetest::TapLog tap;
  enginetest::AudioControl audio(tap);
  TRealDelayClock clock;
  const auto settle = [&] {
    Delay(clock, uint32_t(o.settleMs));
    tap.Clear();
  };
  audio.StartAudio();
  settle();
  Header("The stored graph under the audio control,", o.devices, o.settleMs);
  if (o.kind == "size")
    Run(
        "buffer size", o.changes, [&](int i) { audio.SetBufferSize(kSizes[size_t(i) % kSizes.size()]); }, settle);
  else
    Run(
        "sample rate", o.changes, [&](int i) { audio.SetSampleRate(kRates[size_t(i) % kRates.size()]); }, settle);
  if (!audio.IsAudioRunning()) std::printf("  the audio was not running at the end\n");
  audio.StopAudio();
}

// This program again with `kind`, its exit status.
int RunKind(int argc, char** argv, const std::string& kind) {
  std::vector<std::string> args(argv, argv + argc);
  args.push_back("--kind=" + kind);
  std::vector<char*> values;
  for (std::string& a : args) values.push_back(a.data());
  values.push_back(nullptr);
  std::fflush(stdout);
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, values.data(), environ) != 0) return 1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.kind = Text(argc, argv, "kind");
  o.changes = std::max(20, Flag(argc, argv, "changes", 200));
  o.settleMs = std::max(0, Flag(argc, argv, "settle", 250));
  const std::string devices = Text(argc, argv, "devices");
  if ((!devices.empty() && devices != "null" && devices != "files") ||
      (!o.kind.empty() && o.kind != "size" && o.kind != "rate")) {
    std::fprintf(stderr, "bench_format_changes: --devices=null or files, --kind=size or rate\n");
    return 2;
  }
  if (o.kind.empty()) {
    const int sizes = RunKind(argc, argv, "size");
    std::printf("\n");
    const int rates = RunKind(argc, argv, "rate");
    return sizes != 0 ? sizes : rates;
  }
  const bool files = devices == "files";
  o.devices = files ? "file PCMs" : "null PCM";
  ModuleRun modules(ProgramModules());
  wavetest::AlsaTestConfig alsa({.routes = files ? wavetest::AlsaRoutes::Files : wavetest::AlsaRoutes::Null});
  // As the program makes it: devices with no clock of their own are paced.
  WaveBackendScope use(std::make_shared<AlsaBackend>(AlsaPacing::Clockless));
  if (Switch(argc, argv, "graph"))
    Graph(o);
  else
    Window(o);
  return 0;
}
