// sectorix-drive: the verb a command line names, run over the shared context.
#include "cli/drive/drive_tool.h"

#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli {

namespace drive {

namespace {

// In the order the usage text lists them.
constexpr const Verb* kVerbs[] = {&kStatus, &kInsert, &kEject,  &kBlank,    &kNew,    &kExport,
                                  &kDriver, &kDrive,  &kFault, &kIdentify, &kFormats};

}  // namespace

std::string UsageText() {
  std::string text = "usage: sectorix-drive COMMAND ...\n";
  for (const Verb* verb : kVerbs) text += verb->usage;
  return text + "Format identifiers are hexadecimal (0x0F101440) or decimal (2).\n";
}

}  // namespace drive

int RunDriveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  drive::Context c(args, out, err);
  if (args.empty()) return c.Usage("no command given");
  const std::string& cmd = args[0];
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    out << drive::UsageText();
    return kExitOk;
  }
  for (const drive::Verb* verb : drive::kVerbs) {
    if (cmd == verb->name) return verb->run(c);
  }
  return c.Usage("unknown command '" + cmd + "'");
}

}  // namespace sx::cli
