// sectorix map: the sector IDs of every track of the disk in a drive into a
// disk map file.
#include <memory>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/picture.h"
#include "diagnostics/disk_map.h"

namespace sx::cli {
namespace {

struct Args {
  std::string drive;
  std::string file;
  std::string picture;
  bool slowStep = false;
};

int Run(Env& env, const Args& a) {
  if (const auto code = NoDrive(env, DriveName(a.drive))) return *code;
  if (auto why = CannotCreate(a.file)) return Fail(env, *why);
  if (!a.picture.empty())
    if (auto why = CannotCreate(a.picture)) return Fail(env, *why);
  diagnostics::DiskMapOptions options;
  options.programLine = MapProgramLine();
  options.driveName = DriveName(a.drive);
  options.devicePath = DevicePath(options.driveName);
  options.file = a.file;
  options.slowStepRate = a.slowStep;
  if (diagnostics::WriteDiskMap(options) != diagnostics::DiskMapOutcome::Succeeded)
    return kExitFailed;
  if (!a.picture.empty() && !DrawMapFile(env, a.file, a.picture)) return kExitFailed;
  return kExitOk;
}

Runner Define(CLI::App& app, Setup& setup) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddFileArg(app, "FILE", args->file, "the map file to write (an existing one is replaced)");
  app.add_option("--picture", args->picture, "a picture of the map beside it (.png or .svg)")
      ->check(PictureFile())
      ->type_name("OUT");
  AddSlowStepOption(app, args->slowStep);
  AddAnswerOptions(app, setup);
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kMapCommand{"map", "write the sector IDs of every track of a disk to a map file",
                          "sectorix map A: Disk.sxm", false, Define};

}  // namespace sx::cli
