// The child process of archives/contained.h: fork, limits, a pipe, a clock.
#include "archives/contained.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <new>

// Present only in a sanitizer's runtime.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace sx::archives {
namespace {

// AddressSanitizer reserves terabytes of address space for its shadow, so
// under it the child runs without a memory limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the child sends first.
enum Tag : std::uint8_t { kBytes = 'B', kMessage = 'M', kNoMemory = 'N' };

void SetLimit(int resource, std::uint64_t value) {
  rlimit r{};
  r.rlim_cur = r.rlim_max = static_cast<rlim_t>(value);
  setrlimit(resource, &r);
}

void WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Send(int fd, Tag tag, const void* data, std::size_t size) {
  WriteAll(fd, &tag, 1);
  WriteAll(fd, data, size);
}

// A crash in the child is the child's death, for the parent to see: the
// handlers the process had would take it for their own. A sanitizer's
// interceptors catch LibDsk's bad copies too, and a fuzzer would record
// them as its findings through the sanitizer's death callback.
void DefaultCrashSignals() {
  for (const int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGXCPU, SIGXFSZ, SIGPIPE})
    signal(s, SIG_DFL);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
}

[[noreturn]] void Child(int fd, const std::function<std::vector<std::uint8_t>()>& work,
                        const Containment& limits) {
  DefaultCrashSignals();
  if (!kAddressSanitizer) SetLimit(RLIMIT_AS, limits.memoryBytes);
  SetLimit(RLIMIT_CPU, limits.cpuSeconds);
  SetLimit(RLIMIT_FSIZE, limits.fileBytes);
  SetLimit(RLIMIT_CORE, 0);
  // The library's chatter (and its C library's last words) is not the
  // program's: what happened is said by the parent.
  if (const int null = open("/dev/null", O_RDWR); null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  setenv("LIBC_FATAL_STDERR_", "1", 1);  // glibc's abort messages go to the terminal otherwise
  try {
    const std::vector<std::uint8_t> bytes = work();
    Send(fd, kBytes, bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    Send(fd, kNoMemory, nullptr, 0);
  } catch (const std::exception& e) {
    Send(fd, kMessage, e.what(), std::strlen(e.what()));
  }
  close(fd);
  _exit(0);
}

using Clock = std::chrono::steady_clock;

// Reads the child's answer until it closes the pipe, the bound passes or
// the answer grows past `maxBytes` (plus its tag); false on the bound.
bool ReadAnswer(int fd, Clock::time_point deadline, std::uint64_t maxBytes,
                std::vector<std::uint8_t>& out, bool& tooMuch) {
  std::uint8_t buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    if (out.size() + static_cast<std::size_t>(n) > maxBytes + 1) {
      tooMuch = true;
      return true;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
}

// The child's status, waiting for it at most until `deadline`; it is killed
// then (or at once when `kill`).
int Reap(pid_t pid, Clock::time_point deadline, bool killNow, bool& timedOut) {
  int status = 0;
  if (!killNow) {
    while (Clock::now() < deadline) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) return status;
      if (r < 0 && errno != EINTR) return 0;
      usleep(2000);
    }
    timedOut = true;
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

ContainedRun Interpret(std::vector<std::uint8_t> answer, int status) {
  ContainedRun run;
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
    // The processor-time limit sends SIGXCPU, and SIGKILL past its hard limit.
    run.end = run.signal == SIGXCPU || run.signal == SIGKILL ? ContainedRun::End::TimedOut
                                                              : ContainedRun::End::Crashed;
    return run;
  }
  if (answer.empty()) {
    run.end = ContainedRun::End::Crashed;
    run.message = "it ended without an answer";
    return run;
  }
  const std::uint8_t tag = answer.front();
  answer.erase(answer.begin());
  if (tag == kBytes) {
    run.end = ContainedRun::End::Done;
    run.bytes = std::move(answer);
  } else if (tag == kNoMemory) {
    run.end = ContainedRun::End::OutOfMemory;
  } else {
    run.end = ContainedRun::End::Failed;
    run.message.assign(answer.begin(), answer.end());
  }
  return run;
}

}  // namespace

ContainedRun RunContained(const std::function<std::vector<std::uint8_t>()>& work,
                          const Containment& limits, std::uint64_t maxBytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {ContainedRun::End::NoChild, {}, std::strerror(errno), 0};
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    return {ContainedRun::End::NoChild, {}, std::strerror(error), 0};
  }
  if (pid == 0) {
    close(fds[0]);
    Child(fds[1], work, limits);
  }
  close(fds[1]);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
  std::vector<std::uint8_t> answer;
  bool tooMuch = false;
  const bool inTime = ReadAnswer(fds[0], deadline, maxBytes, answer, tooMuch);
  close(fds[0]);
  bool timedOut = !inTime;
  const int status = Reap(pid, deadline, !inTime || tooMuch, timedOut);
  if (tooMuch) return {ContainedRun::End::TooMuch, {}, {}, 0};
  if (timedOut) return {ContainedRun::End::TimedOut, {}, {}, 0};
  return Interpret(std::move(answer), status);
}

std::string ContainedFailure(const ContainedRun& run, const std::string& who,
                             const std::string& what, const Containment& limits) {
  switch (run.end) {
    case ContainedRun::End::Done: return {};
    case ContainedRun::End::Failed: return run.message;
    case ContainedRun::End::OutOfMemory:
      return who + " needed more than " + std::to_string(limits.memoryBytes >> 20) +
             " MB while " + what + " and was stopped";
    case ContainedRun::End::Crashed:
      return who + " crashed while " + what +
             (run.signal ? " (signal " + std::to_string(run.signal) + ", " +
                               strsignal(run.signal) + ")"
                         : " (" + run.message + ")");
    case ContainedRun::End::TimedOut:
      return who + " took more than " +
             (run.signal ? std::to_string(limits.cpuSeconds) + " s of processor time"
                         : std::to_string(limits.wallSeconds) + " s") +
             " while " + what + " and was stopped";
    case ContainedRun::End::TooMuch:
      return who + " gave back more than a floppy holds while " + what + " and was stopped";
    case ContainedRun::End::NoChild: return "no process could be started for " + what + ": " + run.message;
  }
  return {};
}

}  // namespace sx::archives
