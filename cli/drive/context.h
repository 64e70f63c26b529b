// What every verb of sectorix-drive works over: its output, the drives
// configuration it edits, and the checks and texts verbs share. The verbs'
// options are parsed by CLI11 (cli/command_line.h) before they run.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "cli/common.h"
#include "emulator/config.h"
#include "emulator/host_files.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"

namespace sx::cli::drive {

using namespace sx::emulator;
using namespace sx::platform::floppy;

class Context {
 public:
  Context(std::ostream& out, std::ostream& err);

  std::ostream& out;
  std::ostream& err;

  const std::string& ConfigPath() const { return path_; }

  // Says why and gives the exit code.
  int Usage(const std::string& why);
  int Fail(const std::string& why);

  // The configuration, held from here to the end of the verb so that no
  // other program changes it in between; false, said, when it cannot be
  // held or read.
  bool Load(DrivesConfig& c);
  int Save(const DrivesConfig& c);

  // The format `text` names into `f`; kExitUsage or kExitFailed, said, when
  // there is none.
  int FormatArg(const std::string& text, const PhysicalFormat*& f);

  // Drive `letter` kept from every other process to the end of the verb:
  // its volume lock, which a transfer holds while it works on the disk.
  // False, said, when another process has it. Holds the configuration too.
  bool HoldDrive(char letter);
  // The same for every drive whose medium is `file`.
  bool HoldDrivesOf(const std::string& file);

 private:
  std::string path_;
  std::optional<DrivesConfigLock> lock_;
  // Given up before the configuration: the next drive tool, which waits
  // for the configuration, then finds the drive free.
  std::vector<std::pair<char, std::unique_ptr<FileLock>>> drives_;
};

// "A:", "a" ...: 'A' or 'B'; the drive validator of the command line has
// checked the text already.
char DriveOf(const std::string& text);
std::optional<bool> ParseYesNo(std::string_view s);
// "ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep)": the name sectorix
// takes first, or the number alone for a format the catalog does not name.
std::string FormatText(std::uint32_t id);
// Why a medium file cannot be made under the name `file`: its extension
// names an archive kind the drives do not write. None otherwise.
std::optional<std::string> UnwritableKind(const std::string& file);
// "80/2/18x512, 1440 kB"
std::string ShapeText(const PhysicalFormat& f);
// "NEC98" or "standard".
const char* ControllerText(ControllerKind controller);
// Tracks that are not blank.
std::size_t TrackCount(const Medium& m);
// The format the driver would find on `m` in a drive of `kind`, else in a
// drive of any kind, with every format allowed.
std::optional<PhysicalFormat> IdentifyAnywhere(const Medium& m, DriveKind kind);

}  // namespace sx::cli::drive
