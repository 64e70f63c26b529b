// Starting a program as a user's shell would, and what the kernel counted
// for it: wall time, CPU time and peak resident memory.
#pragma once

#include <string>
#include <vector>

#include "bench/paired.h"

namespace sx::bench {

struct ProcessRun {
  Cost cost;         // cpu: the child's user and system time
  int exitStatus = -1;
};

// Runs `argv` (argv[0] found on PATH unless it holds a slash) with the
// standard streams on /dev/null and waits for it. A program that cannot be
// started, is killed or ends with a status other than 0 ends the benchmark.
ProcessRun RunOk(const std::vector<std::string>& argv);

// The peak resident memory in KiB of `argv` run to a successful end,
// measured through the peak_rss helper.
long PeakKiB(const std::vector<std::string>& argv, const std::string& reportFile);

}  // namespace sx::bench
