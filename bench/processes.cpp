// posix_spawn and wait4.
#include "bench/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "bench/bench.h"

// Starts programs, waits for them and reads back what they cost. RunOk does the spawning and takes
// wall time from its own clock and CPU time from the child's usage record; PeakKiB goes through
// RunOk to start the helper and then reads the peak from the helper's report. Failures end in Fail
// with the command line in the message where a program had started. The environment declared here
// is passed on unchanged.
extern char** environ;

namespace sx::bench {
namespace {

// For messages only: words are joined by spaces without quoting, so the result can't be split back
// into the same arguments.
std::string CommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& w : argv) line += (line.empty() ? "" : " ") + w;
  return line;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

ProcessRun RunOk(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  // The pointers lead into the caller's strings, which must stay as they are until the spawn. The
  // cast is there because posix_spawnp takes pointers to non-const characters.
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  // The argument list has to end in a null pointer.
  words.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // Started after the preparations, so the wall time covers the spawn, the run and the wait.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so the message is made from that and not from
  // errno.
  if (spawned != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(spawned));

  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, so children that ran earlier don't enter the
  // figure.
  if (::wait4(pid, &status, 0, &usage) != pid) Fail("lost " + CommandLine(argv));
  ProcessRun run;
  run.cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  // The exit status has a meaning only if the program ended by itself, so this comes before it is
  // read.
  if (!WIFEXITED(status)) Fail(CommandLine(argv) + ": killed");
  run.exitStatus = WEXITSTATUS(status);
  if (run.exitStatus != 0) Fail(CommandLine(argv) + ": exit status " + std::to_string(run.exitStatus));
  return run;
}

long PeakKiB(const std::vector<std::string>& argv, const std::string& reportFile) {
  std::vector<std::string> words = {PEAK_RSS_PROGRAM, reportFile};
  words.insert(words.end(), argv.begin(), argv.end());
  // Checks the helper's own exit status; that of the measured program is in the report and is
  // checked below.
  RunOk(words);
  std::ifstream report(reportFile);
  long kib = 0;
  int status = -1;
  // Both numbers must be there, in the order the helper writes them: the peak, then the status.
  if (!(report >> kib >> status)) Fail("no report from peak_rss for " + CommandLine(argv));
  if (status != 0) Fail(CommandLine(argv) + ": exit status " + std::to_string(status));
  return kib;
}

}  // namespace sx::bench
