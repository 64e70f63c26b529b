// Programs under test as processes of their own, and their windows on the X
// display, found, pictured and driven from outside with xdotool and
// ImageMagick the way a keyboard user would.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sx::support {

using namespace std::chrono_literals;

using Env = std::map<std::string, std::string>;
Env CurrentEnv();

struct Result {
  int status = -1;  // exit code; -1 when killed or not started
  std::string out, err;
};

// Runs a short command to its end; one that outlives `limit` is killed.
Result RunCommand(const std::vector<std::string>& argv, const Env* env = nullptr,
                  std::chrono::milliseconds limit = 30s);
// The command line, its exit code and what it printed, for a failure message.
std::string Describe(const std::vector<std::string>& argv, const Result& r);

// A program under test; stopped (its whole process group) on every way out.
class Program {
 public:
  explicit Program(std::string name) : name_(std::move(name)) {}
  ~Program() { Stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Its output and errors go to the file `log`; it runs in `cwd` when given.
  bool Start(const std::vector<std::string>& argv, const Env& env, const std::string& log,
             const std::string& cwd = {});
  // The wait status once it has ended.
  std::optional<int> Ended();
  std::optional<int> WaitEnd(std::chrono::milliseconds limit);
  void Stop();
  // Forgets a program that has ended, so that another can be started.
  void Reset();
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A window's pixels, as ImageMagick reads them off the screen.
struct Shot {
  std::size_t width = 0, height = 0, bytesPerPixel = 0;
  std::string pixels;

  // The part from (x0, y0) to (x1, y1), as fractions of the size.
  std::string Part(double x0, double y0, double x1, double y1) const;
  // A wizard's page above its buttons, whose pressed look is left out.
  std::string Page() const { return Part(0, 0, 1, 0.8); }
  // The left of a wizard's heading row: a different text on every page, and
  // nothing a key on the page can change.
  std::string Heading() const { return Part(0, 0, 0.5, 0.12); }
};

std::optional<Shot> Capture(const std::string& window);
// The window as a PNG file.
::testing::AssertionResult Picture(const std::string& window, const std::string& file);

// Generous: other tests may be running beside these on a loaded machine.
inline constexpr std::chrono::milliseconds kWindowLimit = 45s;

// The ids of the visible windows whose title matches the regular expression.
std::vector<std::string> Visible(const std::string& title);
// Every visible window with its title, one a line, for a failure message.
std::string VisibleWindows();
// Polls for a visible window titled `title` that is none of `seen` (a
// program and its messages may share a title); fails early if `program`
// ends meanwhile.
::testing::AssertionResult WaitForWindow(const std::string& title,
                                         const std::set<std::string>& seen, std::string& id,
                                         Program& program);
::testing::AssertionResult WaitGone(const std::string& title, const std::string& id);

// xdotool with these arguments.
::testing::AssertionResult X(const std::vector<std::string>& args);
// Keys and text for the window: without a window manager the window under
// the pointer gets them.
::testing::AssertionResult Keys(const std::string& window, const std::vector<std::string>& keys);
::testing::AssertionResult Type(const std::string& window, const std::string& text);
// Polls until the window's page has looked the same three times in a row.
::testing::AssertionResult Settle(const std::string& window, Program& program, Shot& shot);
// Sends `key` and waits until the page's heading has changed and the new
// page has settled.
::testing::AssertionResult TurnPage(const std::string& window, const std::string& key,
                                    Program& program, Shot& page);

// Why windows cannot be driven here (no display, or one that cannot be
// opened), nothing when they can. A missing xdotool fails the test as well:
// it is a fault of the machine's set-up, not a reason to skip.
std::optional<std::string> DisplayMissing();

}  // namespace sx::support
