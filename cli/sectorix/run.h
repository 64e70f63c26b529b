// Running `sectorix` commands over the catalog, the layouts and the engine.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/sectorix/command_line.h"
#include "formats/transfer.h"
#include "ui/console_ui.h"

namespace sx::cli {

// The command speaks as the wizard does: the same engine tells the same
// outcome in the same words, names itself to the driver by the same tag and
// writes the same map files.
inline constexpr const char* kCaption = "Sectorix Wizard";
inline constexpr std::uint32_t kClientTag = 0x44575853;  // "SXWD"
inline constexpr const char* kMapProgramLine = "Sectorix Wizard v2.2c";

int ExitCodeFor(formats::TransferOutcome outcome);

// Runs a parsed command. Listings go to `out`, usage problems found on the
// way (a format the drive does not offer, a layout index out of range) to
// `err` with kExitUsage, before anything is touched. Everything else is
// shown through ui::Current().
int RunCommand(const Command& command, std::ostream& out, std::ostream& err);

// The program: parses `args` (without the program name), shows bad usage,
// and runs the command under a ConsoleUi made from `console` and the
// command's answer policy.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         std::istream& in, ui::ConsoleOptions console);

}  // namespace sx::cli
