/*
 * Builds each message in a fixed buffer on the stack and writes it to standard error, with
 * SaidOnce saying a repeated failure only the first time. SaidLine puts "Tavrel: " first, drops
 * whatever overflows, then adds the newline and hands the whole line to WriteStandardError. Both
 * Say forms fill a SaidLine; the exception form adds ExceptionText.
 */
#include "platform/say.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrel {
namespace {

// The line, "Tavrel: " first and the newline last, cut to fit.
class SaidLine {
 public:
  SaidLine() { Append("Tavrel: "); }
  void Append(std::string_view AText) {
    // size_ never passes kMaxSaidLine - 1, so room cannot wrap below zero; with 512 bytes, at most
    // 511 of text fit and later parts are cut or dropped.
    const std::size_t room = kMaxSaidLine - 1 - size_;  // one byte stays for the newline
    const std::size_t n = AText.size() < room ? AText.size() : room;
    std::memcpy(text_ + size_, AText.data(), n);
    size_ += n;
  }
  void Write() {
    text_[size_++] = '\n';
    WriteStandardError(std::string_view(text_, size_));
  }

 private:
  char text_[kMaxSaidLine];
  std::size_t size_ = 0;
};

}  // namespace

void WriteStandardError(std::string_view AText) noexcept {
  const char* text = AText.data();
  std::size_t size = AText.size();
  // A short write moves on by n; a failure other than EINTR, or a zero-byte write, ends the loop
  // rather than spinning.
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= std::size_t(n);
  }
}

void Say(std::initializer_list<std::string_view> AParts) noexcept {
  SaidLine line;
  for (std::string_view part : AParts) line.Append(part);
  line.Write();
}

const char* ExceptionText(const std::exception_ptr& AError) noexcept {
  if (!AError) return "no exception";
  try {
    // Rethrowing is the only way to reach what() through an exception_ptr.
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

bool SaidOnce::Say(std::initializer_list<std::string_view> AParts) noexcept {
  if (!First()) return false;
  tavrel::Say(AParts);
  return true;
}

bool SaidOnce::Say(std::initializer_list<std::string_view> AParts, const std::exception_ptr& AError) noexcept {
  if (!First()) return false;
  SaidLine line;
  for (std::string_view part : AParts) line.Append(part);
  // The exception text goes on the same line, so it is cut with the parts when the line is full.
  line.Append(ExceptionText(AError));
  line.Write();
  return true;
}

}  // namespace tavrel
