#pragma once
// Sets TAVREL_TRACE inside the test program and runs the trace's start-up
// step, which reads it as the program does; the program's own value, and
// the trace as it had it, come back at the end.
//
//   TraceSwitch on("all");   // every module traced until the scope ends
#include <string>

#include "platform/dynlib.h"
#include "platform/trace.h"

namespace tavrel::test {

class TraceSwitch {
 public:
  explicit TraceSwitch(const std::string& value) : saved_(GetEnvironmentVariable("TAVREL_TRACE")) {
    SetEnvironmentVariable("TAVREL_TRACE", value);
    StartTrace();
  }
  ~TraceSwitch() {
    SetEnvironmentVariable("TAVREL_TRACE", saved_);
    StartTrace();
  }
  TraceSwitch(const TraceSwitch&) = delete;
  TraceSwitch& operator=(const TraceSwitch&) = delete;

 private:
  std::string saved_;
};

}  // namespace tavrel::test
