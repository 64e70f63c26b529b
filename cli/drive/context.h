// What every verb of sectorix-drive works over: its arguments, its output,
// the drives configuration it edits, and the checks and texts verbs share.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/common.h"
#include "emulator/config.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"

namespace sx::cli::drive {

using namespace sx::emulator;
using namespace sx::platform::floppy;

// The positional arguments and --options of a verb (after its name).
struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  // The last value given for --`name`.
  std::optional<std::string> Get(std::string_view name) const;
};

// A verb on one drive as it starts: its options, the drive, and the
// configuration as read.
struct DriveArgs {
  Parsed p;
  char drive = 'A';
  DrivesConfig config;
  DriveConfig& Drive() { return config.Drive(drive); }
};

class Context {
 public:
  Context(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

  std::ostream& out;
  std::ostream& err;

  const std::string& Verb() const { return args_[0]; }
  const std::string& ConfigPath() const { return path_; }

  // Says why and gives the exit code: with the usage text, or alone.
  int Usage(const std::string& why);
  int Fail(const std::string& why);

  // The configuration, held from here to the end of the verb so that no
  // other program changes it in between; false, said, when it cannot be
  // held or read.
  bool Load(DrivesConfig& c);
  int Save(const DrivesConfig& c);

  // Every option takes one value except those in `flags`; nothing, said,
  // for an option of neither kind or one without its value.
  std::optional<Parsed> Parse(std::initializer_list<std::string_view> valued,
                              std::initializer_list<std::string_view> flags);
  // The drive that opens `count` positional arguments; nothing, said, if not.
  std::optional<char> DriveArg(const Parsed& p, std::size_t count);
  // The format `text` names into `f`; kExitUsage or kExitFailed, said, when
  // there is none.
  int FormatArg(const std::string& text, const PhysicalFormat*& f);
  // Parse, DriveArg and Load in turn; nothing, said, with `code` the exit
  // code, when one fails.
  std::optional<DriveArgs> StartOnDrive(std::initializer_list<std::string_view> valued,
                                        std::initializer_list<std::string_view> flags,
                                        std::size_t count, int& code);
  // Option --`name` (yes or no) into `value` when given; false, said, when
  // it is neither.
  bool YesNoOption(const Parsed& p, std::string_view name, bool& value);

 private:
  const std::vector<std::string>& args_;
  std::string path_;
  std::optional<DrivesConfigLock> lock_;
};

std::optional<bool> ParseYesNo(std::string_view s);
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
