// sectorix-drive: inserts, ejects, creates and inspects the media of the
// emulated drives, and sets the driver and the faults, by editing the
// drives configuration (SECTORIX_DRIVES, else the user's configuration
// folder). Programs started afterwards see the change.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sx::cli {

// Exit codes (cli/common.h): kExitOk, kExitFailed when the command failed
// (missing file, image that does not fit, ...), kExitUsage for bad
// arguments. Nothing is changed when a command fails.
int RunDriveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sx::cli
