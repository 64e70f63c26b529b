// peak_rss REPORT PROGRAM [ARGS...]: runs the program and writes its peak
// resident memory in KiB and its exit status to REPORT.
//
// A child's ru_maxrss is never below the resident size of the process it was
// forked from, so the benchmark (itself several MiB) starts programs through
// this small one to see their own peak. Plain libc only, to stay small.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: peak_rss REPORT PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    perror(argv[2]);
    return 127;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  FILE* report = fopen(argv[1], "w");
  if (report == nullptr) return 127;
  fprintf(report, "%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return fclose(report) == 0 ? 0 : 127;
}
