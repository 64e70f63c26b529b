// sectorix-drive eject: the medium out of a drive.
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

int Eject(Context& c, char drive) {
  DrivesConfig config;
  if (!c.HoldDrive(drive) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (d.medium.empty()) {
    c.out << drive << ": no medium\n";
    return kExitOk;
  }
  d.medium.clear();
  d.format = 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << drive << ": ejected\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto drive = std::make_shared<std::string>();
  AddDriveArg(app, *drive);
  return [drive](Context& c) { return Eject(c, DriveOf(*drive)); };
}

}  // namespace

const Verb kEject{"eject", "take the medium out of a drive", "sectorix-drive eject A:", Define};

}  // namespace sx::cli::drive
