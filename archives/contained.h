// Work that a stranger's file may crash, hang or bloat, run in a child
// process: the child's memory, processor time and file sizes are limited,
// the parent waits a bounded time and takes back at most a bounded number
// of bytes. Whatever happens there, the parent goes on and says what it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archives/archives.h"

namespace sx::archives {

struct ContainedRun {
  enum class End : std::uint8_t {
    Done,        // the work returned `bytes`
    Failed,      // the work threw; `message` says why
    OutOfMemory, // it needed more memory than its limit
    Crashed,     // it was killed by `signal`
    TimedOut,    // it ran past the wall-clock or processor-time bound
    TooMuch,     // it gave back more than `maxBytes`
    NoChild,     // no child process could be started
  };
  End end = End::NoChild;
  std::vector<std::uint8_t> bytes;
  std::string message;
  int signal = 0;
};

// Runs `work` in a child process within `limits`; the child hands back what
// it returns (at most `maxBytes`) or the text of what it threw.
ContainedRun RunContained(const std::function<std::vector<std::uint8_t>()>& work,
                          const Containment& limits, std::uint64_t maxBytes);

// "LibDsk crashed (signal 11, Segmentation fault) while reading 'x.td0'":
// the end of a run that did not give its bytes, in words; `what` says what
// the work was ("LibDsk", "reading 'x.td0'").
std::string ContainedFailure(const ContainedRun& run, const std::string& who,
                             const std::string& what, const Containment& limits);

}  // namespace sx::archives
