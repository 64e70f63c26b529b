// What `sectorix read` and `sectorix write` share: their options, and the
// run that settles the format and the layout and hands the work to the
// engine, or to the ImageDisk work for an ImageDisk image.
#pragma once

#include <string>

#include "cli/sectorix/command.h"
#include "formats/transfer.h"
#include "rescue/held_drive.h"

namespace sx::cli {

struct TransferArgs {
  std::string drive;
  std::string file;
  std::string format;  // empty: found on the disk
  std::string layout;  // empty: from the file's extension
  bool skipBad = false;
  bool markBad = false;
  bool slowStep = false;
  bool noClobber = false;  // reading: an existing file is refused
};

// DRIVE, FILE, --format, --layout, --slow-step and the answers; `fileHelp`
// says what FILE is for this command.
void AddTransferOptions(CLI::App& app, TransferArgs& args, Setup& setup, const char* fileHelp);

int RunTransfer(Env& env, const TransferArgs& args, formats::Operation operation);

// The format (named, else found on the disk) and the layout (named, else
// from the file's extension) into `job`, whose drive is set, with what was
// taken said; kExitOk or the code of what was said.
int SettleFormatAndLayout(Env& env, const TransferArgs& args, formats::TransferJob& job);

// The drive, the format and the slow stepping of `job`, for the work that
// reads and writes sector by sector.
rescue::DriveTarget TargetOf(const formats::TransferJob& job);

// The layout name of an ImageDisk image, which no layout group holds: the
// image keeps the disk's own tracks and IDs.
inline constexpr const char* kImdLayout = "imd";

int ExitCodeFor(formats::TransferOutcome outcome);

// Why drive `driveName` does not offer format `id`: a driver that is not
// there or too old is the machine's failure; any other format the user's
// mistake.
int FormatNotOffered(Env& env, const std::string& driveName, std::uint32_t id);

}  // namespace sx::cli
