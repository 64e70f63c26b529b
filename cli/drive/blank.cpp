// sectorix-drive blank: a new unformatted medium in a drive.
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"
#include "platform/file_names.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

// Makes a new blank medium file and puts it in a drive's configuration entry. Define binds the
// options into a shared Args, and the runner it returns calls Blank after the parse. Blank checks
// the file, the drive and the folder before it writes anything, then saves an empty Medium and
// only after that records its path, so the configuration is not pointed at a file that could not
// be written.
struct Args {
  std::string drive;
  std::string file;
  bool force = false;
};

int Blank(Context& c, const Args& a) {
  const char drive = DriveOf(a.drive);
  const std::string& file = a.file;
  if (auto why = UnwritableKind(file)) return c.Usage(*why);
  std::error_code ec;
  if (fs::exists(platform::FsPath(file), ec) && !a.force) {
    return c.Fail(file + " exists; use --force to replace it with a blank medium");
  }
  DrivesConfig config;
  if (!c.HoldDrive(drive) || !c.HoldDrivesOf(file) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  const fs::path parent = fs::absolute(platform::FsPath(file)).parent_path();
  if (!fs::is_directory(parent, ec))
    return c.Fail(platform::PathText(parent) + ": no such folder");
  std::string error;
  std::string written = file;
  std::uint32_t format = 0;
  if (!SaveMediumFile(written, Medium{}, format, &error)) return c.Fail(error);
  d.medium = platform::PathText(fs::absolute(platform::FsPath(file)).lexically_normal());
  d.format = 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << drive << ": blank medium " << ui::SafeLine(d.medium) << " inserted\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddFileArg(app, "FILE", args->file, "the medium file to make (ImageDisk when it ends in .imd)");
  app.add_flag("--force", args->force, "replace FILE when it exists");
  return [args](Context& c) { return Blank(c, *args); };
}

}  // namespace

const Verb kBlank{"blank", "make a file a blank (unformatted) medium in a drive",
                  "sectorix-drive blank A: blank.imd", Define};

}  // namespace sx::cli::drive
