// kestre's command line: up to four words, a drive, an image file and a
// switch that runs a read, a write or a catalog without the user.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sx::kestre {

inline constexpr char kReadSwitch[] = "/READ";
inline constexpr char kWriteSwitch[] = "/WRITE";
inline constexpr char kDirSwitch[] = "/DIR";
inline constexpr char kMenuSwitch[] = "/MENU";

enum class StartSwitch { None, Read, Write, Dir, Menu, Other };

// How the program ends after a command line's read, write or catalog: the
// work completed, failed, or was cancelled (Cancel, Abort, No to a
// question, SIGINT or SIGTERM).
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitCancelled = 2;

struct CommandWords {
  // Words 1 to 4; after the moves word 3 is the switch.
  std::array<std::string, 4> words;

  const std::string& Word(int n) const { return words[static_cast<std::size_t>(n - 1)]; }
  // The switch, compared exactly: "/dir" is no switch.
  StartSwitch Switch() const;
  bool Empty() const;
};

// Words of `line`: a quoted part stays one word without its quotes, and an
// opening quote without a partner makes the rest of the line one word. A
// first or second word that begins with a slash becomes word 3.
CommandWords ParseCommandLine(std::string_view line);

// The command line a program was given as separate arguments (the program
// itself not among them), an argument with a space in quotes.
std::string CommandLineOf(const std::vector<std::string>& arguments);

}  // namespace sx::kestre
