// Runs a built program as its own process, as a user's shell would: its
// arguments as they are, extra environment entries, optionally a file size
// limit (a full file system, with SIGXFSZ ignored as a shell's ulimit
// leaves the program to see EFBIG), and its standard output and error
// collected or read line by line. A ProgramTrace makes the emulated drives'
// request trace a pipe that the test stops draining, so that the program
// blocks at a request of its transfer until the test lets it go on: the way
// to send it a signal, or close its output, in the middle of the work.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sx::support {

struct ProcessOptions {
  std::vector<std::string> environment;  // "NAME=value", added to this process's own
  std::optional<rlim_t> fileSizeLimit;   // bytes any one file may reach
  bool streamsTogether = false;          // stderr into stdout's pipe, as 2>&1
};

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not end by exiting
  int signal = 0;     // the signal that ended it, else 0
  std::string out, err;
};

class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args,
          const ProcessOptions& options = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    std::vector<std::string> env(options.environment);
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, 0);
      ::dup2(out[1], 1);
      ::dup2(options.streamsTogether ? out[1] : err[1], 2);
      ::signal(SIGPIPE, SIG_DFL);
      if (options.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Process() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseOutput();
    if (err_ >= 0) ::close(err_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) { ::kill(pid_, signal); }

  // The next line of standard output (without its line feed); nothing at
  // its end.
  std::optional<std::string> OutputLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    if (line.empty()) return std::nullopt;
    return line;
  }
  // As `| head -1` does once it has its line.
  void CloseOutput() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  // Collects what is left of both streams and the way the program ended.
  ProcessResult Wait() {
    ProcessResult r;
    std::thread errReader([&] { r.err = Drain(err_); });
    if (out_ >= 0) r.out = Drain(out_);
    errReader.join();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
  }

 private:
  static std::string Drain(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      text.append(chunk, static_cast<std::size_t>(n));
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool waited_ = false;
};

inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const ProcessOptions& options = {}) {
  return Process(program, args, options).Wait();
}

// The request trace of the emulated drives as a pipe of one page: a program
// writing to it blocks as soon as the page is full, until Release().
class ProgramTrace {
 public:
  // `room`: the bytes the program may write before it is held (at most a
  // page); the rest of the page is taken up in advance.
  explicit ProgramTrace(const std::string& path, std::size_t room = 4096) : path_(path) {
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open " + path);
    ::fcntl(fd_, F_SETPIPE_SZ, 4096);
    if (room < 4096) {
      const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      const std::string filler(4096 - room, '#');
      if (w < 0 || ::write(w, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        throw std::runtime_error("fill " + path);
      ::close(w);
    }
  }
  ~ProgramTrace() {
    if (drainer_.joinable()) drainer_.join();
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  ProgramTrace(const ProgramTrace&) = delete;
  ProgramTrace& operator=(const ProgramTrace&) = delete;

  std::string Variable() const { return "SECTORIX_TRACE=" + path_; }

  // Waits until `pid` is held writing to the full pipe; false if it ended
  // or did not get there within the time allowed. A running process shows
  // no wait channel ("0"), like one on a kernel that hides them: only where
  // no channel was ever shown does a full page that stays still count.
  bool WaitUntilHeld(pid_t pid) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool channelsShown = false;
    int lastQueued = -1;
    int stillFor = 0;
    while (std::chrono::steady_clock::now() < limit) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0)
        return false;
      const std::string where = WaitChannel(pid);
      const int queued = Queued();
      const bool full = queued > 4096 - 512;
      if (where.find("pipe_write") != std::string::npos && full) return true;
      if (where != "0" && !where.empty()) channelsShown = true;
      stillFor = queued == lastQueued ? stillFor + 1 : 0;
      lastQueued = queued;
      if (!channelsShown && full && stillFor >= 40) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Drains the pipe from now on, so that the program runs to its end.
  void Release() {
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    drainer_ = std::thread([this] {
      char chunk[4096];
      for (ssize_t n; (n = ::read(fd_, chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno != EINTR) break;
        if (n > 0) text_.append(chunk, static_cast<std::size_t>(n));
      }
    });
  }
  // Everything the trace took, once the program has ended.
  std::string Text() {
    if (drainer_.joinable()) drainer_.join();
    return text_;
  }

 private:
  int Queued() const {
    int n = 0;
    ::ioctl(fd_, FIONREAD, &n);
    return n;
  }
  static std::string WaitChannel(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(in, where);
    return where;
  }

  std::string path_;
  int fd_ = -1;
  std::thread drainer_;
  std::string text_;
};

}  // namespace sx::support
