// One parser for the suite's command-line programs: each command a CLI11
// subcommand with its own options, checks and help (ending in an example),
// "help COMMAND" beside "COMMAND --help", and the suite's exit codes for
// whatever the parse finds wrong.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace sx::cli {

class CommandLine {
 public:
  // `about` opens the program's help and `footer` ends it.
  CommandLine(const std::string& program, const std::string& about, const std::string& footer);

  // A command with its one-line summary and the example its help ends with.
  CLI::App& Add(const std::string& name, const std::string& summary, const std::string& example);

  // Parses `args` (without the program name). An exit code when the
  // program stops here: help printed to `out` (kExitOk), or what is wrong
  // said on `err` with where to look for help (kExitUsage). None: run the
  // command Chosen() names.
  std::optional<int> Parse(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err);

  // The command parsed; empty before.
  const std::string& Chosen() const { return chosen_; }

  // The help of `command`, or of the program for an empty name.
  std::string Help(const std::string& command);

 private:
  int Usage(std::ostream& err, const std::string& what, const std::string& command) const;
  bool Known(const std::string& command) const;
  std::vector<std::string> CommandNames() const;
  // "unknown option '--fromat' (did you mean '--format'?)" for the first
  // option of `args` that neither the program nor `command` has.
  std::optional<std::string> UnknownOption(const std::string& command,
                                           const std::vector<std::string>& args) const;

  std::string program_;
  CLI::App app_;
  std::string chosen_;
  std::string topic_;  // of "help COMMAND"
};

// One of `words`, refused otherwise with the list of them.
CLI::Validator OneOf(std::vector<std::string> words);
// A text `test` takes, refused otherwise as "'<text>' is not <what>".
CLI::Validator IsA(const std::string& what, std::function<bool(const std::string&)> test);

// "A:", "a:", "B": a drive the programs know. Checked as the value is parsed.
const CLI::Validator& DriveLetter();
// A file argument such as FILE, which must name something.
CLI::Option* AddFileArg(CLI::App& app, const std::string& name, std::string& file,
                        const std::string& help);
// The DRIVE a command works on.
CLI::Option* AddDriveArg(CLI::App& app, std::string& drive, const std::string& help = "A: or B:");
// "A:" for any spelling DriveLetter takes; the device path "\\.\A:".
std::string DriveName(const std::string& text);
std::string DevicePath(const std::string& driveName);

}  // namespace sx::cli

namespace sx::cli {

// The names of `names` nearest to `word` by edit distance, without regard to
// case (at most three, and only those near enough to be a slip); empty when
// none is.
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names);
// " (did you mean 'a' or 'b'?)", or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

}  // namespace sx::cli
