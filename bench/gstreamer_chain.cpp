// Our two filter chains against GStreamer's time-domain windowed-sinc
// elements on the same buffers (ChainInput(): stereo 16-bit frames at
// 44100 Hz, at every buffer size the program offers, 32 to 8192 frames;
// --frames=a,b,... times only those):
//   appsrc ! audioconvert ! F64 ! audiowsinclimit (low-pass 1500 Hz)
//     ! audiowsincband (band-reject 1000-2000 Hz) ! audiowsincband (band-pass
//     1000-2000 Hz) ! audiowsinclimit (high-pass 5000 Hz) ! audioconvert
//     ! S16 ! appsink
// each filter with 41 taps, the Hamming window and low-latency=true (the
// direct convolution), and the same pipeline without the four filters.
// Each GStreamer iteration pushes one buffer from the application thread,
// waits for it at the appsink and counts the CPU time of both threads that
// work on it: the application thread (making and filling the buffer,
// pushing it, taking the sample) and appsrc's streaming thread (its queue,
// both conversions, the filters, the sink). Ours is the CPU time of the
// thread that submits, which does all of our work.
// Per size, the stored graph with all four filters enabled (graph_chain's
// figure: capture pin, tap, the four components, sinks on the open ends)
// against GStreamer's four filters (the pipeline less the pipeline without
// the filters): the graph's whole road of a buffer against the filters
// alone, the figure that must stay below 1 at every size. Then two
// comparisons, each like against like:
//   - filters against filters: the four FIR stages alone (fir_chain's
//     figure) against GStreamer's four filters;
//   - whole against whole: the stored graph against the whole pipeline.
// Prints our time / GStreamer's time for each, and each side's cost per
// buffer as a fixed part plus a part per frame (the line through the sizes),
// from the medians of nine repetitions interleaved across every benchmark.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <string>
#include <utility>

#include "bench/fir_chain_bench.h"
#include "bench/stored_graph_bench.h"
#include "bench/support.h"

#ifdef TAVREL_HAVE_GSTREAMER
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#endif

namespace {

using namespace tavrel;

void Graph(benchmark::State& state) {
  bench::GraphChain chain(true, uint32_t(state.range(0)));
  for (int i = 0; i < 4; ++i) chain.Submit();
  for (auto _ : state) chain.Submit();
}

void FourStages(benchmark::State& state) {
  bench::FourStages chain(uint32_t(state.range(0)));
  for (auto _ : state) chain.Run();
}

#ifdef TAVREL_HAVE_GSTREAMER

class Pipeline {
 public:
  Pipeline(bool filters, uint32_t frames) : filters_(filters) {
    const std::string description =
        std::string("appsrc name=src format=time is-live=false block=true "
                    "caps=audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved "
                    "! audioconvert ! audio/x-raw,format=F64LE ") +
        (filters ? "! audiowsinclimit name=lowpass ! audiowsincband name=bandstop ! audiowsincband name=bandpass "
                   "! audiowsinclimit name=highpass "
                 : "") +
        "! audioconvert dithering=none ! audio/x-raw,format=S16LE ! appsink name=sink sync=false";
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
      problem_ = error->message;
      g_error_free(error);
      return;
    }
    if (filters) {
      Set("lowpass", "low-pass", "1500", nullptr);
      Set("bandstop", "band-reject", "1000", "2000");
      Set("bandpass", "band-pass", "1000", "2000");
      Set("highpass", "high-pass", "5000", nullptr);
    }
    if (!problem_.empty()) return;
    src_ = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink*, gpointer self) {
      static_cast<Pipeline*>(self)->thread_.store(pthread_self(), std::memory_order_relaxed);
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) problem_ = "cannot play";
    // The filters keep back the first samples of their output (their
    // latency), so small buffers would come out late or in part: one large
    // buffer first takes the pipeline past them, and from then on each
    // buffer comes out whole as soon as it went in.
    samples_ = bench::ChainInput(kPrimingFrames);
    if (problem_.empty() && !Buffer()) problem_ = "the first buffer did not come out";
    samples_ = bench::ChainInput(frames);
  }
  ~Pipeline() {
    if (src_ != nullptr) gst_app_src_end_of_stream(GST_APP_SRC(src_));
    if (pipeline_ != nullptr) gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (src_ != nullptr) gst_object_unref(src_);
    if (sink_ != nullptr) gst_object_unref(sink_);
    if (pipeline_ != nullptr) gst_object_unref(pipeline_);
  }
  const std::string& Problem() const { return problem_; }
  // The last checked buffer came out as long as it went in, changed by the
  // filters, unchanged without them.
  bool AsExpected() const { return expected_; }

  // One buffer through; false when it did not come out. `check` compares
  // what came out with what went in (not part of the pipeline's work).
  bool Buffer(bool check = false) {
    const gsize bytes = samples_.size() * sizeof(int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, samples_.data(), bytes);
    GST_BUFFER_PTS(buffer) = pts_;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(samples_.size() / 2, GST_SECOND, 44100);
    pts_ += GST_BUFFER_DURATION(buffer);
    if (gst_app_src_push_buffer(GST_APP_SRC(src_), buffer) != GST_FLOW_OK) return false;
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 10 * GST_SECOND);
    if (sample == nullptr) return false;
    GstMapInfo map;
    GstBuffer* out = gst_sample_get_buffer(sample);
    if (check && out != nullptr && gst_buffer_map(out, &map, GST_MAP_READ)) {
      expected_ = map.size == bytes && (std::memcmp(map.data, samples_.data(), bytes) != 0) == filters_;
      gst_buffer_unmap(out, &map);
    }
    gst_sample_unref(sample);
    return true;
  }
  std::optional<bench::ThreadCpuClock> StreamingThread() const {
    return bench::ThreadCpuClock::Of(thread_.load(std::memory_order_relaxed));
  }

 private:
  // Properties by their names and value nicks; a missing plug-in or
  // property is reported instead of half-applied.
  void Set(const char* name, const char* mode, const char* low, const char* high) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    const std::pair<const char*, const char*> values[] = {{"mode", mode},
                                                          {"length", "41"},
                                                          {"window", "hamming"},
                                                          {"low-latency", "true"},
                                                          {high ? "lower-frequency" : "cutoff", low},
                                                          {"upper-frequency", high}};
    for (const auto& [property, value] : values) {
      if (value == nullptr) continue;
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(e), property) == nullptr) {
        problem_ = std::string(name) + " has no " + property;
        break;
      }
      gst_util_set_object_arg(G_OBJECT(e), property, value);
    }
    gst_object_unref(e);
  }

  static constexpr uint32_t kPrimingFrames = 4096;

  const bool filters_;
  GstElement* pipeline_ = nullptr;
  GstElement* src_ = nullptr;
  GstElement* sink_ = nullptr;
  std::atomic<pthread_t> thread_{};
  std::vector<int16_t> samples_;
  GstClockTime pts_ = 0;
  std::string problem_;
  bool expected_ = false;
};

// The pipeline with or without the filters; CPU time of the application
// thread and the streaming thread per buffer.
void GStreamer(benchmark::State& state, bool filters) {
  Pipeline pipeline(filters, uint32_t(state.range(0)));
  if (!pipeline.Problem().empty()) {
    state.SkipWithError(pipeline.Problem().c_str());
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (!pipeline.Buffer(true)) {
      state.SkipWithError("no buffer came out");
      return;
    }
  const auto streaming = pipeline.StreamingThread();
  const auto application = bench::ThreadCpuClock::Of(pthread_self());
  if (!pipeline.AsExpected()) {
    state.SkipWithError(filters ? "the pipeline did not filter" : "the pipeline without filters changed the buffer");
    return;
  }
  if (!streaming || !application) {
    state.SkipWithError("no thread clock");
    return;
  }
  auto both = [&] { return streaming->Nanoseconds() + application->Nanoseconds(); };
  for (auto _ : state) {
    const uint64_t before = both();
    if (!pipeline.Buffer()) {
      state.SkipWithError("a buffer was lost");
      break;
    }
    state.SetIterationTime(double(both() - before) * 1e-9);
  }
}

#endif

}  // namespace

// Nine of these per benchmark, taken in turns across all of them.
constexpr double kRepetitionTime = 0.1;

int main(int argc, char** argv) {
  const std::vector<uint32_t> sizes = bench::FrameCounts(&argc, argv);
  bench::InterleavedRepetitions args(argc, argv, 9);
  benchmark::Initialize(args.Count(), args.Values());
#ifdef TAVREL_HAVE_GSTREAMER
  char** rest = args.Values();
  gst_init(args.Count(), &rest);
#endif
  ModuleRun modules(bench::AudioProgramModules());
  for (const uint32_t frames : sizes) {
    benchmark::RegisterBenchmark("graph_chain/all_four", Graph)->Arg(frames)->MinTime(kRepetitionTime);
    benchmark::RegisterBenchmark("fir_chain", FourStages)->Arg(frames)->MinTime(kRepetitionTime);
#ifdef TAVREL_HAVE_GSTREAMER
    benchmark::RegisterBenchmark("gstreamer/wsinc_four", GStreamer, true)
        ->Arg(frames)
        ->UseManualTime()
        ->MinTime(kRepetitionTime);
    benchmark::RegisterBenchmark("gstreamer/no_filters", GStreamer, false)
        ->Arg(frames)
        ->UseManualTime()
        ->MinTime(kRepetitionTime);
#endif
  }
  bench::RatioTable table;
  benchmark::RunSpecifiedBenchmarks(&table);

  std::printf("\nFour 41-tap filters on stereo 16-bit frames at 44100 Hz, us per buffer\n");
#ifdef TAVREL_HAVE_GSTREAMER
  std::vector<uint32_t> timed;
  std::vector<double> graphNs, stagesNs, filtersNs, wholeNs;
  for (const uint32_t frames : sizes) {
    const double graph = table.Time(bench::SizedName("graph_chain/all_four", frames));
    const double stages = table.Time(bench::SizedName("fir_chain", frames));
    const double whole = table.Time(bench::SizedName("gstreamer/wsinc_four", frames, true));
    const double bare = table.Time(bench::SizedName("gstreamer/no_filters", frames, true));
    if (std::isnan(graph) || std::isnan(stages) || std::isnan(whole) || std::isnan(bare)) continue;
    timed.push_back(frames);
    graphNs.push_back(graph);
    stagesNs.push_back(stages);
    filtersNs.push_back(whole - bare);
    wholeNs.push_back(whole);
  }
  std::printf("  %6s %22s %24s %7s\n", "frames", "ours (stored graph)", "GStreamer's four filters", "ratio");
  for (size_t i = 0; i < timed.size(); ++i)
    std::printf("  %6u %22.2f %24.2f %7.2f\n", timed[i], graphNs[i] / 1e3, filtersNs[i] / 1e3,
                graphNs[i] / filtersNs[i]);
  std::printf("  (ours: the stored graph with all four filters enabled, its whole road of a buffer; GStreamer's\n"
              "   four filters: its pipeline less the same pipeline without them)\n");
  std::printf("Like against like:\n");
  std::printf("  %6s %16s %8s %20s %8s\n", "frames", "four FIR stages", "ratio", "GStreamer pipeline", "ratio");
  for (size_t i = 0; i < timed.size(); ++i)
    std::printf("  %6u %16.2f %8.2f %20.2f %8.2f\n", timed[i], stagesNs[i] / 1e3, stagesNs[i] / filtersNs[i],
                wholeNs[i] / 1e3, graphNs[i] / wholeNs[i]);
  std::printf("  (four FIR stages / GStreamer's four filters, filters against filters; stored graph / the\n"
              "   GStreamer pipeline with the filters, whole against whole)\n");
  const auto line = [&](const char* what, const std::vector<double>& ns) {
    const bench::Line l = bench::FitLine(timed, ns);
    if (!std::isnan(l.Fixed))
      std::printf("  %-36s %8.2f us fixed + %7.2f ns per frame\n", what, l.Fixed / 1e3, l.PerFrame);
  };
  std::printf("Per buffer, the line through the sizes:\n");
  line("stored graph, all four enabled", graphNs);
  line("four FIR stages", stagesNs);
  line("GStreamer's four filters", filtersNs);
  line("GStreamer pipeline with the filters", wholeNs);
#else
  for (const uint32_t frames : sizes)
    std::printf("  %6u frames: stored graph %10.2f us, four FIR stages %10.2f us\n", frames,
                table.Time(bench::SizedName("graph_chain/all_four", frames)) / 1e3,
                table.Time(bench::SizedName("fir_chain", frames)) / 1e3);
  std::printf("  GStreamer was not found at configure time: no ratio\n");
#endif
  benchmark::Shutdown();
  return 0;
}
