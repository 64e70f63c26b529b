// The benchmark: host figures (paired against file copies), drive figures
// (on the simulated clock, against the drive's limit) and memory figures.
//
//   transfer_bench [--rounds N] [--process-rounds N] [host|process|drive|memory|kestre]...
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "bench/bench.h"

namespace {

// Turns the command line into options and a set of section names, then runs the wanted sections in
// a fixed order, whatever order they were named in. Counts of rounds pass through Count, where
// text that does not start with a number becomes 0 and is refused along with zero and negative
// counts. The whole line is read before any section starts, so a mistake at its end costs no
// measuring time.
int Count(const char* text) {
  const int n = std::atoi(text);
  if (n < 1) sx::bench::Fail(std::string("not a count of rounds: ") + text);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  sx::bench::Options options;
  std::set<std::string> sections;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its number, fails this test and ends at the usage message.
    if (a == "--rounds" && i + 1 < argc) {
      options.rounds = Count(argv[++i]);
    } else if (a == "--process-rounds" && i + 1 < argc) {
      options.processRounds = Count(argv[++i]);
    } else if (a == "host" || a == "process" || a == "drive" || a == "memory" ||
               a == "kestre") {
      // Being a set, it runs a section once even if it is named twice.
      sections.insert(a);
    } else {
      std::fprintf(stderr,
                   "usage: transfer_bench [--rounds N] [--process-rounds N] "
                   "[host|process|drive|memory|kestre]...\n");
      return 2;
    }
  }
  std::printf("transfer_bench: files in %s; set TMPDIR to choose.\n", sx::bench::FilesNote().c_str());
  // Naming no section means all of them.
  auto wanted = [&](const char* s) { return sections.empty() || sections.count(s) > 0; };
  if (wanted("host")) sx::bench::HostSection(options);
  if (wanted("process")) sx::bench::ProcessSection(options);
  if (wanted("drive")) sx::bench::DriveSection();
  if (wanted("memory")) sx::bench::MemorySection();
  if (wanted("kestre")) sx::bench::KestreSection();
  return 0;
}
