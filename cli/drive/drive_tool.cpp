// sectorix-drive: the verb a command line names, parsed and run.
#include "cli/drive/drive_tool.h"

#include "cli/names.h"

#include <ostream>
#include <utility>
#include <vector>

#include "cli/drive/verbs.h"
#include "ui/safe_output.h"

namespace sx::cli {

namespace drive {

namespace {

// In the order the help lists them.
constexpr const Verb* kVerbs[] = {&kStatus, &kInsert, &kEject,  &kBlank,    &kNew,    &kExport,
                                  &kDriver, &kDrive,  &kFault, &kIdentify, &kFormats};

constexpr const char* kAbout =
    "sectorix-drive inserts, ejects, creates and inspects the media of the emulated\n"
    "drives A: and B:, and sets their driver and faults, by editing the drives\n"
    "configuration (SECTORIX_DRIVES, else the user's configuration folder).\n";

constexpr const char* kFooter =
    "Format identifiers are hexadecimal (0x0F101440) or decimal (2).\n"
    "\n"
    "Exit status: 0 success, 1 failed, 2 bad usage.";

}  // namespace

// An option left out keeps value as it was, which the verbs read as "no change" when it is empty.
// The four words accepted here are exactly those ParseYesNo knows, so a verb may dereference its
// result once value is not empty. Keep the two lists in step.
CLI::Option* AddYesNo(CLI::App& app, const std::string& name, std::string& value,
                      const std::string& help) {
  return app.add_option(name, value, help)
      ->check(OneOf({"yes", "no", "on", "off"}))
      ->type_name("yes|no");
}

CLI::Option* AddFormat(CLI::App& app, std::string& value, const std::string& help) {
  return app.add_option("--format", value, help + ": a name or identifier, as sectorix takes them")
      ->check(FormatValue())
      ->type_name("FORMAT");
}

}  // namespace drive

int RunDriveTool(const std::vector<std::string>& args, std::ostream& rawOut,
                 std::ostream& rawErr) {
  // Every message and echo, whoever words it, reaches the terminal escaped.
  ui::SafeOutput safeOut(rawOut), safeErr(rawErr);
  std::ostream& out = safeOut.Stream();
  std::ostream& err = safeErr.Stream();
  CommandLine line("sectorix-drive", drive::kAbout, drive::kFooter);
  std::vector<std::pair<std::string, drive::VerbRun>> runners;
  for (const drive::Verb* verb : drive::kVerbs)
    runners.emplace_back(verb->name,
                         verb->define(line.Add(verb->name, verb->summary, verb->example)));
  if (const auto stop = line.Parse(args, out, err)) return *stop;
  drive::Context c(out, err);
  for (auto& [name, run] : runners)
    if (name == line.Chosen()) return run(c);
  return kExitUsage;
}

}  // namespace sx::cli
