#pragma once
// What the device tests ask of the fake wave backend's call record, and the
// wait they share for what a device thread does.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/tests/wait_until.h"
#include "platform/wave/fake_backend.h"

namespace tavrel::devicetest {

inline std::size_t CountOf(const std::vector<WaveCall>& calls, const std::string& f) {
  std::size_t n = 0;
  for (auto& c : calls) n += f == c.function;
  return n;
}

// Until done() holds or the hang guard ends the wait; with pumpMessages the
// window messages that carry a device's reports are handled meanwhile.
template <class F>
bool Eventually(F done, bool pumpMessages = false) {
  return test::WaitUntil(done, [pumpMessages] {
    if (pumpMessages) ProcessMessages();
  });
}

}  // namespace tavrel::devicetest
