// Lines said on standard error: whole, prefixed, cut to fit, and a failure
// that repeats said once and counted.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/say.h"

namespace tavrel {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Say, ALineIsPrefixedAndEndedAndALongOneIsCutToFit) {
  const std::string longest(kMaxSaidLine, 'x');
  struct Case {
    std::function<void()> say;
    std::string said;
  } cases[] = {
      {[] {
         Say({"output \"Default\": ", "Can't close audio device."});
       },
       "Tavrel: output \"Default\": Can't close audio device.\n"},
      {[] { Say({}); }, "Tavrel: \n"},
      {[] {
         Say({"a", "", "b"});
       },
       "Tavrel: ab\n"},
      // The newline always fits, whatever was cut.
      {[&] {
         Say({"abc", longest});
       },
       "Tavrel: abc" + std::string(kMaxSaidLine - 1 - 11, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said.substr(0, 40));
    testing::internal::CaptureStderr();
    c.say();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
}

// Each line is one write: lines of several threads saying at once stand
// whole, each on its own.
TEST(Say, LinesOfSeveralThreadsNeverInterleave) {
  constexpr int kThreads = 8, kLines = 200;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      const std::string mine(40, char('a' + t));
      for (int i = 0; i < kLines; ++i) Say({"thread ", mine, " line ", mine});
    });
  for (std::thread& t : threads) t.join();
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  for (const std::string& line : lines) {
    const std::string mine(40, line.size() > 15 ? line[15] : '?');
    EXPECT_EQ(line, "Tavrel: thread " + mine + " line " + mine);
  }
}

// The first failure of a kind is said, with its exception's text; every
// one is counted; several threads meeting it at once still say it once.
TEST(SaidOnce, TheFirstFailureIsSaidAndEveryOneCounted) {
  struct Case {
    const char* what;
    std::exception_ptr error;
    std::string said;
  } cases[] = {
      {"a standard exception", std::make_exception_ptr(std::runtime_error("Channel out of range = 1")),
       "Tavrel: the tap failed: Channel out of range = 1\n"},
      {"anything else", std::make_exception_ptr(42), "Tavrel: the tap failed: unknown exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaidOnce failed;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 250; ++i) failed.Say({"the tap ", "failed: "}, c.error);
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(failed.Count(), 1000u);
  }
  SaidOnce plain;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(plain.Say({"once"}));
  EXPECT_FALSE(plain.Say({"twice"}));
  EXPECT_FALSE(plain.First());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tavrel: once\n");
  EXPECT_EQ(plain.Count(), 3u);
}

}  // namespace
}  // namespace tavrel
