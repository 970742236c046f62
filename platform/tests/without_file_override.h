#pragma once
// Root reads and writes any file whatever its mode, and CI runs the tests
// as root. For as long as one of these lives, the calling thread gives up
// the capabilities that let it (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so
// a file of mode 000 or a folder of mode 555 keeps root out as it keeps
// out anyone else; for any other user it changes nothing. Capabilities
// belong to a thread: only what runs on this one, while the guard lives,
// is held to the modes.
//
//   test::WithoutFileOverride asAnyone;
//   ASSERT_TRUE(asAnyone.Holds());
//   ::chmod(folder, 0555);   // now refuses this thread a new file, root or not
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavrel::test {

class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((saved_[0].effective & kOverrides) == 0) {
      holds_ = true;  // never had them
      return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~kOverrides;
    lowered_ = holds_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFileOverride() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

  // True when this thread is now held to the file modes.
  bool Holds() const { return holds_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};  // 0: this thread
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
  bool holds_ = false;
};

}  // namespace tavrel::test
