// The commands of `sectorix`, and the program that parses and runs them.
#include "cli/sectorix/sectorix.h"

#include <memory>
#include <ostream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "driver/client.h"
#include "driver/session.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "ui/printable.h"
#include "ui/safe_output.h"

namespace sx::cli {
namespace {

// In the order the help lists them.
constexpr const Command* kCommands[] = {
    &kFormatsCommand, &kLayoutsCommand, &kDetectCommand, &kReadCommand,     &kWriteCommand,
    &kRescueCommand,  &kFormatCommand,  &kConvertCommand, &kMapCommand,     &kPictureCommand,
    &kTiCatalogCommand, &kTiGetCommand, &kTiPutCommand,   &kTiRmCommand,    &kTiRenameCommand,
    &kTiProtectCommand, &kTiNewCommand, &kTiCheckCommand,
};

constexpr const char* kAbout =
    "sectorix reads the disk in a floppy drive into an image file, writes an image\n"
    "file back onto a disk, formats disks and tells what is on them, for the\n"
    "formats of many machines.\n";

constexpr const char* kFooter =
    "A format is named by its name (ti-dsdd-40), or by its identifier in\n"
    "hexadecimal (0x0F109946) or decimal; 'sectorix formats --search TEXT' finds\n"
    "it. A layout is the byte order of an image file, named by its name (v9t9) or\n"
    "its index; 'sectorix layouts FORMAT' lists those of a format, and imd is an\n"
    "ImageDisk image of the disk's own tracks. Read and write find the format on\n"
    "the disk, and the layout from the file's extension, when they are not given.\n"
    "\n"
    "Exit status: 0 success, 1 failed or cancelled, 2 bad usage, 3 completed with\n"
    "warnings.";

// The program's commands, each with its runner.
struct Program {
  CommandLine line{"sectorix", kAbout, kFooter};
  // Option callbacks set the answer policy in here during parsing. They hold a reference to it, so
  // a Program must stay where it was built until Parse is done.
  Setup setup;
  std::vector<std::pair<const Command*, Runner>> runners;

  // Each define adds its options to its own subcommand and hands back a runner, which is only
  // stored here. Main calls one of them after parsing, when the options hold their values.
  Program() {
    for (const Command* command : kCommands) {
      CLI::App& app = line.Add(command->name, command->summary, command->example);
      runners.emplace_back(command, command->define(app, setup));
    }
  }
};

}  // namespace

std::span<const Command* const> Commands() { return kCommands; }

int Fail(Env& env, const std::string& why) {
  env.err << "sectorix: " << ui::SafeLine(why) << "\n";
  return kExitFailed;
}

int BadUsage(Env& env, const std::string& why) {
  env.err << "sectorix: " << ui::SafeLine(why) << "\nTry 'sectorix help " << env.command << "'.\n";
  return kExitUsage;
}

// An empty result means go on. A value is the exit code of a failure already written to err, so
// the caller returns it without a message of its own.
std::optional<int> NoDrive(Env& env, const std::string& driveName) {
  // A drive that is not there is a failure of the machine, not of the
  // command line.
  if (driver::DriveTypeOf(DevicePath(driveName)) != DRIVE_NO_ROOT_DIR) return std::nullopt;
  return Fail(env, "there is no drive " + driveName);
}

std::optional<std::string> DriveUnreachable(const std::string& driveName) {
  driver::Client drive(DevicePath(driveName));
  if (drive.Open(driver::OpenMode::Query)) return std::nullopt;
  // Bit 29: a code of the device's own, not one of the system's.
  const std::uint32_t error = drive.LastError();
  if ((error & 0x20000000u) == 0) return std::nullopt;
  return "drive " + driveName + " cannot be used: " + formats::SystemErrorText(error);
}

std::optional<int> FailUnreachable(Env& env, const std::string& driveName) {
  if (auto why = DriveUnreachable(driveName)) return Fail(env, *why);
  return std::nullopt;
}

// The callbacks write to setup during parsing, so it must outlive the parse. With neither option
// given, the policy keeps its initial value.
void AddAnswerOptions(CLI::App& app, Setup& setup) {
  CLI::Option* yes = app.add_flag_callback(
      "--yes", [&setup] { setup.policy = ui::AnswerPolicy::Yes; },
      "answer yes (OK) to every question");
  CLI::Option* no = app.add_flag_callback(
      "--no", [&setup] { setup.policy = ui::AnswerPolicy::No; },
      "answer no (cancel) to every question");
  // Giving both is a parse error, so the order of the two never decides the answer.
  yes->excludes(no);
}

void AddSlowStepOption(CLI::App& app, bool& slowStep) {
  app.add_flag("--slow-step", slowStep, "step the drive's heads slowly");
}

int Main(const std::vector<std::string>& args, std::ostream& rawOut, std::ostream& rawErr,
         std::istream& in, ui::ConsoleOptions console) {
  // Every message, whoever words it, reaches the terminal escaped.
  ui::SafeOutput safeOut(rawOut), safeErr(rawErr);
  std::ostream& out = safeOut.Stream();
  std::ostream& err = safeErr.Stream();
  Program program;
  if (const auto stop = program.line.Parse(args, out, err)) return *stop;
  console.policy = program.setup.policy;
  console.unaskedHint = "--yes answers yes, --no no";
  for (auto& [command, run] : program.runners) {
    if (command->name != program.line.Chosen()) continue;
    ui::ConsoleUi consoleUi(command->listing ? err : out, err, in, console);
    ui::ScopedUi use(consoleUi);
    Env env{out, err, command->name,
            console.policy != ui::AnswerPolicy::Ask || !console.interactive};
    const int code = run(env);
    // A listing that could not be said was not given; work on a drive or a
    // file is in its result whoever reads what it says.
    const bool unsaid = !out.flush() || !err.flush();
    const bool lost = unsaid && command->listing;
    return lost && (code == kExitOk || code == kExitWarnings) ? kExitFailed : code;
  }
  return kExitUsage;
}

std::string HelpText(const std::string& command) {
  Program program;
  return program.line.Help(command);
}

}  // namespace sx::cli
