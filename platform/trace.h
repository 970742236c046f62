#pragma once
// A trace that follows audio buffers from thread to thread: one line on
// standard error at every hand-over of the modules it is switched on for.
// The environment variable TAVREL_TRACE names them, separated by commas
// ("wave,audio,framework", in any case), or says "all"; unset, empty or
// naming none of them, the trace is off. The variable is read once, by the
// trace's module step (TraceModuleSteps, the first of a program's start-up
// list), into one word. Off, a hand-over costs a relaxed load of that word
// and a branch never taken (a carry, below: a branch at each end): no call,
// no clock read, nothing written.
//
//   if (TraceOn(TraceModule::Wave))
//     TraceLine(TraceModule::Wave, "capture read").Header(h).Frames(frames);
//
//   // a hand-over that goes on on this thread: its line, then every line the
//   // thread writes until the scope ends names that header (from=hdr:0x...)
//   const TraceCarry graph(TraceModule::Audio, "graph entered", h, frames);
//   { const TraceCarry carrying(op->OperationID()); sink(op); }  // from=op:17
//
// A line, written whole:
//
//   trace 8412.067321 audio [TALAudioIn.TALW #12] graph entered: hdr=0x55e4c1a0 frames=512
//
// the monotonic time in seconds, the module, the thread's system name and id
// (GetCurrentThreadId), the hand-over, then its fields: hdr= a wave header
// (the identity of one buffer while a device holds it), frames=, bytes=,
// op= an operation's id (one delivery through the graph, OWOperations.h),
// and last from= what the writing thread carries, when it carries anything:
// the header whose buffer it is taking through the graph, or the operation
// it is delivering. So one buffer is followed from its capture header
// through the operations that carry it and its copies down the graph to the
// playback header that plays it.
//
// Each line is formatted into a buffer on the writing thread's stack and
// written with one write(2) to standard error, on the thread of the
// hand-over itself, before the buffer changes hands (under the lock of the
// queue it joins, where there is one). Nothing is allocated, no lock of ours
// is taken, no thread is added, and no line is lost or reordered: lines of
// several threads never interleave (one write each, well under what a pipe
// writes whole) and stand in the order of the hand-overs. A ring drained by
// a thread of its own would spare the audio thread the system call, at the
// price of a thread to start and stop, lines lost when the ring fills, and
// an order to rebuild; a trace is switched on to look at one run, where a
// few microseconds per line are worth lines that are all there, in order.
// Fields too long for a line are cut.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/modules.h"

namespace tavrel {

enum class TraceModule : uint32_t {
  Wave = 1u << 0,       // platform/wave: capture read, playback queued (or dropped), played, handed back
  Audio = 1u << 1,      // audio/: record queued, graph entered
  Framework = 1u << 2,  // framework/: sink called
};

// What a thread carries while it takes a buffer on.
struct TraceCarried {
  enum Kind : uint8_t { kNothing, kHeader, kOperation };
  Kind kind = kNothing;
  uint64_t value = 0;
};

namespace tracestate {
inline std::atomic<uint32_t> gModules{0};  // the TraceModule bits switched on
inline thread_local TraceCarried tCarried{};
}  // namespace tracestate

inline bool TraceOn(TraceModule module) {
  return (tracestate::gModules.load(std::memory_order_relaxed) & uint32_t(module)) != 0;
}

// Reads TAVREL_TRACE (and says on standard error which names it does not
// know); StopTrace switches every module off. The module step runs them.
void StartTrace();
void StopTrace();
std::vector<ModuleStep> TraceModuleSteps();

// One line, begun by the constructor and written when it is destroyed. Make
// one only when TraceOn(module) holds.
class TraceLine {
 public:
  TraceLine(TraceModule module, const char* handOver);
  ~TraceLine();
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  TraceLine& Header(const void* header);                       // hdr=0x...
  TraceLine& Frames(uint64_t frames);                          // frames=...
  TraceLine& Bytes(uint64_t bytes);                            // bytes=...
  TraceLine& Operation(uint32_t id);                           // op=...
  TraceLine& Field(const char* name, std::string_view value);  // name=value

  static constexpr std::size_t kMaxLine = 256;

 private:
  void Append(std::string_view text);
  void AppendUnsigned(uint64_t value);
  void AppendHex(uint64_t value);

  char text_[kMaxLine];
  std::size_t size_ = 0;
};

// While it lives, the calling thread carries a header or an operation, and
// every line it writes names it (from=); the previous one comes back at the
// end of the scope. Off, it costs a branch at each end.
class TraceCarry {
 public:
  // Carries operation `operationID`, unless 0; writes nothing itself.
  explicit TraceCarry(uint32_t operationID) {
    if (operationID != 0 && tracestate::gModules.load(std::memory_order_relaxed) != 0)
      Carry({TraceCarried::kOperation, operationID});
  }
  // Writes the hand-over's line (header and frames) when `module` is on,
  // then carries the header.
  TraceCarry(TraceModule module, const char* handOver, const void* header, uint64_t frames) {
    if (tracestate::gModules.load(std::memory_order_relaxed) != 0) Begin(module, handOver, header, frames);
  }
  ~TraceCarry() {
    if (active_) tracestate::tCarried = saved_;
  }
  TraceCarry(const TraceCarry&) = delete;
  TraceCarry& operator=(const TraceCarry&) = delete;

 private:
  void Carry(TraceCarried carried) {
    saved_ = tracestate::tCarried;
    tracestate::tCarried = carried;
    active_ = true;
  }
  void Begin(TraceModule module, const char* handOver, const void* header, uint64_t frames);

  TraceCarried saved_;
  bool active_ = false;
};

}  // namespace tavrel
