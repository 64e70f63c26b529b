// sectorix-drive blank: a new unformatted medium in a drive.
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

int Blank(Context& c) {
  auto p = c.Parse({}, {"force"});
  if (!p) return kExitUsage;
  auto drive = c.DriveArg(*p, 2);
  if (!drive) return kExitUsage;
  const std::string file = p->positional[1];
  std::error_code ec;
  if (fs::exists(file, ec) && !p->Get("force")) {
    return c.Fail(file + " exists; use --force to replace it with a blank medium");
  }
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(*drive);
  if (!d.present) return c.Fail(std::string(1, *drive) + ": there is no such drive");
  const fs::path parent = fs::absolute(file).parent_path();
  if (!fs::is_directory(parent, ec)) return c.Fail(parent.string() + ": no such folder");
  std::string error;
  std::string written = file;
  std::uint32_t format = 0;
  if (!SaveMediumFile(written, Medium{}, format, &error)) return c.Fail(error);
  d.medium = fs::absolute(file).lexically_normal().string();
  d.format = 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << *drive << ": blank medium " << d.medium << " inserted\n";
  return kExitOk;
}

}  // namespace

const Verb kBlank{
    "blank",
    "  blank A: FILE [--force]             make FILE a blank (unformatted) medium in the drive\n"
    "                                      (an ImageDisk file when FILE ends in .imd)\n",
    Blank};

}  // namespace sx::cli::drive
