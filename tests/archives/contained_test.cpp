// Work run in a contained child process: what it returns comes back, and a
// crash, a hang, a processor hog, a runaway allocation or a flood of output
// ends in words while the test's own process goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <list>
#include <stdexcept>
#include <thread>

#include "archives/contained.h"

namespace sx::archives {
namespace {

using End = ContainedRun::End;
using Bytes = std::vector<std::uint8_t>;

// Short bounds, so that the hostile cases end soon.
Containment Tight() {
  Containment c;
  c.wallSeconds = 2;
  c.cpuSeconds = 1;
  c.memoryBytes = std::uint64_t{256} << 20;
  return c;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(Contained, WhatTheWorkReturnsComesBackWhole) {
  Bytes big(300000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const ContainedRun run = RunContained([&] { return big; }, Tight(), big.size());
  ASSERT_EQ(run.end, End::Done) << run.message;
  EXPECT_EQ(run.bytes, big);
}

TEST(Contained, WhatTheWorkThrowsComesBackAsItsWords) {
  const ContainedRun run = RunContained(
      []() -> Bytes { throw std::runtime_error("the header is cut short"); }, Tight(), 100);
  EXPECT_EQ(run.end, End::Failed);
  EXPECT_EQ(ContainedFailure(run, "LibDsk", "reading 'x'", Tight()), "the header is cut short");
}

struct HostileCase {
  const char* name;
  std::function<Bytes()> work;
  End end;
  const char* words;  // part of what is said
};

TEST(Contained, HostileWorkEndsInWordsAndTheProgramGoesOn) {
  const HostileCase cases[] = {
      {"crash",
       []() -> Bytes {
         raise(SIGSEGV);
         return {};
       },
       End::Crashed, "LibDsk crashed while reading 'x.td0' ("},
      {"hang",
       []() -> Bytes {
         for (;;) pause();
       },
       End::TimedOut, "took more than 2 s while reading 'x.td0'"},
      {"processor hog",
       []() -> Bytes {
         volatile unsigned long n = 0;
         for (;;) n = n + 1;
       },
       End::TimedOut, "took more than 1 s of processor time"},
      {"flood", [] { return Bytes(5000, 1); }, End::TooMuch, "more than a floppy holds"},
      {"silent exit",
       []() -> Bytes {
         _exit(3);
       },
       End::Crashed, "ended without an answer"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const ContainedRun run = RunContained(c.work, Tight(), 1000);
    EXPECT_EQ(run.end, c.end);
    EXPECT_NE(ContainedFailure(run, "LibDsk", "reading 'x.td0'", Tight()).find(c.words),
              std::string::npos)
        << ContainedFailure(run, "LibDsk", "reading 'x.td0'", Tight());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  }
}

TEST(Contained, ARunawayAllocationMeetsTheMemoryLimit) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory lifts the limit";
  const ContainedRun run = RunContained(
      []() -> Bytes {
        // Bounded, so that a limit that did not hold would not take the machine.
        std::list<Bytes> heap;
        for (int i = 0; i < 64; ++i) heap.emplace_back(std::size_t{16} << 20, std::uint8_t{1});
        return {};
      },
      Tight(), 1000);
  EXPECT_EQ(run.end, End::OutOfMemory);
  EXPECT_NE(ContainedFailure(run, "LibDsk", "reading 'x'", Tight()).find("needed more than 256 MB"),
            std::string::npos);
}

}  // namespace
}  // namespace sx::archives
