// A command of `sectorix`: its name, its line in the list of commands, the
// example its help ends with, and the function that gives it its options
// and returns what runs it. Each command is one file of cli/sectorix/, and
// kCommands (sectorix.cpp) lists them in the order the help shows them.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "app/contact.h"
#include "platform/floppy_driver.h"
#include "ui/console_ui.h"

namespace sx::cli {

// The command line names itself to the driver as the wizard does, and its
// map files say the same program made them: to the driver and to whoever
// reads the files, both are one program.
inline constexpr std::uint32_t kClientTag = platform::floppy::kWizardClientTag;
// "Sectorix Wizard v2.2c", as the wizard writes it.
inline std::string MapProgramLine() { return "Sectorix Wizard " + app::VersionLine(); }

// Where a command writes: what it produced to `out`, notes on the way and
// problems to `err`. Its messages go through ui::Current().
struct Env {
  std::ostream& out;
  std::ostream& err;
  std::string command;  // the command's name, for where its help is
  // Nobody at a terminal answers the questions (or the answer options do):
  // a question declined is the work's failure, not the user's cancel.
  bool unattended = false;
};

// How the command's Ui is set up; filled in as its options are parsed.
struct Setup {
  ui::AnswerPolicy policy = ui::AnswerPolicy::Ask;
};

using Runner = std::function<int(Env&)>;

struct Command {
  const char* name;
  const char* summary;
  const char* example;
  // The output is a listing or a report: every message goes to the error
  // stream.
  bool listing;
  // Adds the options to `app`, bound to what the runner returned reads.
  Runner (*define)(CLI::App& app, Setup& setup);
};

extern const Command kFormatsCommand;
extern const Command kLayoutsCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kRescueCommand;
extern const Command kFormatCommand;
extern const Command kConvertCommand;
extern const Command kDetectCommand;
extern const Command kMapCommand;
extern const Command kPictureCommand;
extern const Command kTiCatalogCommand;
extern const Command kTiGetCommand;
extern const Command kTiPutCommand;
extern const Command kTiRmCommand;
extern const Command kTiRenameCommand;
extern const Command kTiProtectCommand;
extern const Command kTiNewCommand;
extern const Command kTiCheckCommand;
// Every command, in the order the help lists them.
std::span<const Command* const> Commands();

// "sectorix: <why>" on the error stream, with the exit code: failed (the
// command could not do its work) or bad usage (nothing was touched; said
// with where the command's help is).
int Fail(Env& env, const std::string& why);
int BadUsage(Env& env, const std::string& why);
// The failure of a command on a drive that is not there; none when it is.
std::optional<int> NoDrive(Env& env, const std::string& driveName);
// Why the drive cannot be opened at all, when the device says so in words
// of its own (the real drives on Linux: the floppy group, the kernel's
// module, controller or drive); none otherwise. Asked after a failure, so
// that the user learns the cause rather than its consequence.
std::optional<std::string> DriveUnreachable(const std::string& driveName);
// Fail with that cause when there is one.
std::optional<int> FailUnreachable(Env& env, const std::string& driveName);

// --yes and --no, which answer the questions a command asks.
void AddAnswerOptions(CLI::App& app, Setup& setup);
// --slow-step.
void AddSlowStepOption(CLI::App& app, bool& slowStep);

}  // namespace sx::cli
