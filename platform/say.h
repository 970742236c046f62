#pragma once
// What the program says on standard error: one line that begins "Tavrel: ",
// as every message of the program does, written whole with one write(2), so
// that lines of several threads never interleave. The line is put together
// on the calling thread's stack (cut at kMaxSaidLine bytes): saying
// allocates nothing, takes no lock and never raises, so an audio thread, a
// destructor or a catch block may say.
//
//   Say({"output \"Default\": ", "Can't close audio device."});
//
// A failure that may come again and again (once per buffer, per tick) is
// said the first time and only counted after, so that a thread meeting it
// on every buffer does not flood standard error. Its SaidOnce is kept by
// whoever meets the failure (a component, a thread), one per kind:
//
//   SaidOnce failed;
//   catch (...) { failed.Say({"ALGenericFilter1: the handler failed: "}, std::current_exception()); }
//   failed.Count();   // every failure, the first included
//
// or, where the words cost something to gather, only for the first:
//
//   if (failed.First()) Say({Where(), ": ", text});
//
// A test reads what is said by capturing file descriptor 2 (GoogleTest's
// CaptureStderr), which the write goes through.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string_view>

namespace tavrel {

inline constexpr std::size_t kMaxSaidLine = 512;

// Writes "Tavrel: ", the parts and a newline on standard error, in one write.
void Say(std::initializer_list<std::string_view> AParts) noexcept;

// Writes the bytes on standard error as they are, all of them (a write cut
// short by a signal goes on where it stopped); what the descriptor refuses
// is lost.
void WriteStandardError(std::string_view AText) noexcept;

// What an exception says of itself: what() of a std::exception, else
// "unknown exception". Valid while AError (or the exception it holds) lives.
// It rethrows to look, which may allocate: say it for the first failure,
// not for every one.
const char* ExceptionText(const std::exception_ptr& AError) noexcept;

// One kind of failure, said the first time and counted every time.
class SaidOnce {
 public:
  // Counts one; true for the first, whose line the caller then says.
  bool First() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) == 0; }
  // Counts one, and says the parts when it is the first.
  bool Say(std::initializer_list<std::string_view> AParts) noexcept;
  // The same with the exception's text after the parts (read only for the
  // first).
  bool Say(std::initializer_list<std::string_view> AParts, const std::exception_ptr& AError) noexcept;
  uint64_t Count() const noexcept { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> count_{0};
};

}  // namespace tavrel
