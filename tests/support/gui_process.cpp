// Child processes and their windows for tests that run programs whole.
#include "tests/support/gui_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

// Starts child processes and drives their X windows by running xdotool and import as further
// children. Spawn does the forking for both RunCommand, which collects a short command's output
// through pipes, and Program, which keeps a longer-lived child with its output in a log file. The
// window helpers are built on RunCommand: Visible finds ids, Capture turns import's output into a
// Shot, and Keys and Type send input. The waiting helpers poll these until kWindowLimit, and those
// given a Program fail early once it has ended. TurnPage compares against the Shot of the current
// page, so that page has to be captured first.
extern char** environ;

namespace sx::support {
namespace {

using Clock = std::chrono::steady_clock;

// Forks `argv` in its own process group, with `env` and in `cwd` when given.
pid_t Spawn(const std::vector<std::string>& argv, const Env* env, int outFd, int errFd,
            const char* cwd = nullptr) {
  // Both pointer arrays are built before the fork, so the child need not allocate memory between
  // fork and exec.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  std::vector<char*> envp;
  if (env) {
    for (const auto& [k, v] : *env) envText.push_back(k + "=" + v);
    // Pointers are taken only once envText is complete, since growing the vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // Nothing outlives a test that is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    // 126 marks a directory that could not be entered, 127 below a program that could not be
    // executed. _exit keeps the child from running the exit handlers it copied from the test
    // process.
    if (cwd && ::chdir(cwd) != 0) _exit(126);
    if (env) {
      ::execvpe(args[0], args.data(), envp.data());
    } else {
      ::execvp(args[0], args.data());
    }
    _exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);  // also from here, so a kill never misses it
  return pid;
}

}  // namespace

Env CurrentEnv() {
  Env env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c". An entry
    // without one is dropped.
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  return env;
}

Result RunCommand(const std::vector<std::string>& argv, const Env* env,
                  std::chrono::milliseconds limit) {
  Result r;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return r;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return r;
  }
  // The pipe ends close on exec, but their copies on descriptors 1 and 2 do not. This process must
  // close its own write ends after the fork, or the reads below would never see end of file.
  const pid_t pid = Spawn(argv, env, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return r;
  }
  const auto deadline = Clock::now() + limit;
  // Both streams are polled together, because a child blocked on one full pipe would never finish
  // while only the other was being read.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The time left is cut to whole milliseconds, so less than one counts as none. Stopping here
    // also keeps a negative timeout, which means waiting without limit, away from poll.
    if (left <= 0ms) {
      ::kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed write end may show as POLLHUP alone, so that has to lead to a read as well: it
      // returns any remaining bytes first and then 0.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips a negative descriptor and clears its revents, so the finished stream is left
        // alone while the other goes on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The flag matters when the command itself exited with 0 but a descendant held the pipes open
  // past the limit: status then stays -1. Death by a signal leaves -1 too.
  if (!killed && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

std::string Describe(const std::vector<std::string>& argv, const Result& r) {
  std::string s = "`";
  for (const std::string& a : argv) s += (s.size() > 1 ? " " : "") + a;
  return s + "` -> " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// True means only that the log was opened and the fork worked; a program that cannot be executed
// shows up later as exit code 127. A relative log path is resolved in this process's directory,
// not in cwd. Call Reset before starting again, or Ended keeps answering with the old status.
bool Program::Start(const std::vector<std::string>& argv, const Env& env, const std::string& log,
                    const std::string& cwd) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  pid_ = Spawn(argv, &env, fd, fd, cwd.empty() ? nullptr : cwd.c_str());
  ::close(fd);
  return pid_ > 0;
}

std::optional<int> Program::Ended() {
  // A child can be reaped only once, so its status is kept and later calls answer from here. It is
  // the raw wait status: on Linux an exit code of 1 reads as 256.
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_;
}

std::optional<int> Program::WaitEnd(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!Ended() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  // One more look, for a program that ended during the last sleep.
  return Ended();
}

void Program::Reset() {
  Stop();
  pid_ = -1;
  status_.reset();
}

void Program::Stop() {
  // The check on pid_ is essential: with the initial -1, the kill below would address process 1
  // instead of a group.
  if (pid_ <= 0 || Ended()) return;
  ::kill(-pid_, SIGTERM);
  if (!WaitEnd(3s)) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Kept because the child has now been reaped and Ended could not learn its status again.
    status_ = status;
  }
}

std::string Shot::Part(double x0, double y0, double x1, double y1) const {
  std::string part;
  // Fractions are cut down to whole rows and columns, and the end is exclusive. For a 640 by 480
  // shot, Heading takes 57 rows (0.12 * 480 = 57.6) of 320 columns. Fractions must stay within 0
  // to 1, or the offsets leave the image.
  const auto row = [&](double f) { return static_cast<std::size_t>(f * static_cast<double>(height)); };
  const auto col = [&](double f) { return static_cast<std::size_t>(f * static_cast<double>(width)); };
  for (std::size_t y = row(y0); y < row(y1); ++y) {
    part.append(pixels, (y * width + col(x0)) * bytesPerPixel, (col(x1) - col(x0)) * bytesPerPixel);
  }
  return part;
}

// Gives nothing when import fails or its output is incomplete; the polling callers simply try
// again.
std::optional<Shot> Capture(const std::string& window) {
  const Result r = RunCommand({"import", "-window", window, "-depth", "8", "ppm:-"}, nullptr, 20s);
  if (r.status != 0) return std::nullopt;
  std::istringstream in(r.out);
  std::string magic;
  std::size_t maxval = 0;
  Shot shot;
  in >> magic >> shot.width >> shot.height >> maxval;
  if (!in || magic != "P6" || maxval == 0) return std::nullopt;
  // Three samples a pixel, each one byte up to a maxval of 255 and two bytes above it.
  shot.bytesPerPixel = maxval < 256 ? 3 : 6;
  // For the header "P6", "640 480", "255" on three lines, tellg gives 14 after the last digit, and
  // the pixels start at 15.
  const auto start = static_cast<std::size_t>(in.tellg()) + 1;  // one blank after the header
  // Refusing short data guarantees that the offsets Part computes from width and height lie inside
  // pixels.
  if (r.out.size() < start + shot.width * shot.height * shot.bytesPerPixel) return std::nullopt;
  shot.pixels = r.out.substr(start, shot.width * shot.height * shot.bytesPerPixel);
  return shot;
}

::testing::AssertionResult Picture(const std::string& window, const std::string& file) {
  const std::vector<std::string> argv = {"import", "-window", window, file};
  const Result r = RunCommand(argv, nullptr, 20s);
  if (r.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(argv, r);
}

std::vector<std::string> Visible(const std::string& title) {
  // Exit status 1 only means none yet.
  const Result r =
      RunCommand({"xdotool", "search", "--onlyvisible", "--name", title}, nullptr, 10s);
  std::vector<std::string> ids;
  std::istringstream in(r.out);
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

std::string VisibleWindows() {
  std::string names;
  for (const std::string& id : Visible(".")) {
    std::string name = RunCommand({"xdotool", "getwindowname", id}, nullptr, 5s).out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    names += "  " + id + " \"" + name + "\"\n";
  }
  return names;
}

::testing::AssertionResult WaitForWindow(const std::string& title,
                                         const std::set<std::string>& seen, std::string& id,
                                         Program& program) {
  const auto deadline = Clock::now() + kWindowLimit;
  do {
    for (const std::string& w : Visible(title)) {
      // Callers collect seen before the action that opens the window; id is written only on
      // success.
      if (!seen.count(w)) {
        id = w;
        return ::testing::AssertionSuccess();
      }
    }
    if (auto status = program.Ended()) {
      return ::testing::AssertionFailure() << program.Name() << " ended (wait status " << *status
                                           << ") before a window " << title;
    }
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < deadline);
  return ::testing::AssertionFailure() << "no new window " << title << " within the time limit";
}

::testing::AssertionResult WaitGone(const std::string& title, const std::string& id) {
  const auto deadline = Clock::now() + kWindowLimit;
  do {
    const auto ids = Visible(title);
    // The search goes by title, so a window that is hidden or retitled counts as gone too.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < deadline);
  return ::testing::AssertionFailure() << "window " << id << " " << title << " stayed";
}

::testing::AssertionResult X(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Result r = RunCommand(argv);
  if (r.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(argv, r);
}

// One xdotool call, so that the move reaches the server before the keys.
::testing::AssertionResult Keys(const std::string& window, const std::vector<std::string>& keys) {
  // The position is relative to the window's corner, so the window must reach beyond 24 pixels
  // each way for the pointer to land on it.
  std::vector<std::string> args = {"mousemove", "--window", window, "24", "24",
                                   "key",       "--delay",  "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  return X(args);
}

::testing::AssertionResult Type(const std::string& window, const std::string& text) {
  return X({"mousemove", "--window", window, "24", "24", "type", "--delay", "30", text});
}

::testing::AssertionResult Settle(const std::string& window, Program& program, Shot& shot) {
  const auto deadline = Clock::now() + kWindowLimit;
  std::string last;
  int same = 0;
  do {
    if (auto now = Capture(window)) {
      if (!last.empty() && now->Page() == last) {
        // The first capture of a look only stores it, so two matches make three alike. With pages
        // A, B, B, B, the second capture restarts the count and the fourth succeeds. A failed
        // capture leaves the count as it is.
        if (++same == 2) {
          shot = std::move(*now);
          return ::testing::AssertionSuccess();
        }
      } else {
        last = now->Page();
        same = 0;
      }
    }
    if (program.Ended()) return ::testing::AssertionFailure() << program.Name() << " ended";
    std::this_thread::sleep_for(30ms);
  } while (Clock::now() < deadline);
  return ::testing::AssertionFailure() << "window " << window << " never stopped changing";
}

// The toolkit presses a button on the key's release or a moment later, so
// keys for the next page wait until its heading has replaced the old.
::testing::AssertionResult TurnPage(const std::string& window, const std::string& key,
                                    Program& program, Shot& page) {
  // The caller's page must show the current page. A default Shot has an empty heading, so the
  // first capture would already pass for a turned page.
  const std::string before = page.Heading();
  auto sent = Keys(window, {key});
  if (!sent) return sent;
  const auto deadline = Clock::now() + kWindowLimit;
  do {
    auto now = Capture(window);
    // Settle starts a time limit of its own and overwrites page only when it succeeds.
    if (now && now->Heading() != before) return Settle(window, program, page);
    if (program.Ended()) return ::testing::AssertionFailure() << program.Name() << " ended";
    std::this_thread::sleep_for(30ms);
  } while (Clock::now() < deadline);
  return ::testing::AssertionFailure() << key << " did not turn the page";
}

std::optional<std::string> DisplayMissing() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no display";
  const Result probe = RunCommand({"xdotool", "getdisplaygeometry"}, nullptr, 10s);
  // 127 is what the child in Spawn exits with when the program cannot be executed. It is tested
  // before the general case, which would blame the display and not fail the test.
  if (probe.status == 127) {
    ADD_FAILURE() << "xdotool is missing";
    return "xdotool is missing";
  }
  if (probe.status != 0) return std::string("display ") + display + " cannot be opened: " + probe.err;
  return std::nullopt;
}

}  // namespace sx::support
