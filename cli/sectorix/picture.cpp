// sectorix picture: a rescue map, an ImageDisk image or the disk in a drive
// drawn as a picture, one row per cylinder and a cell per sector coloured by
// its state.
#include "cli/sectorix/picture.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "diagnostics/disk_map.h"
#include "picture/sources.h"
#include "platform/file_names.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;

struct Args {
  std::string source;
  std::string out;
  bool slowStep = false;
};

// A fresh sector-ID map of the disk in the drive, drawn.
std::optional<picture::DiskPicture> PictureOfDrive(const Args& a, std::string& error) {
  const std::string driveName = DriveName(a.source);
  std::error_code ec;
  const fs::path scratch = fs::temp_directory_path(ec) / platform::FsPath(a.out).filename();
  const std::string mapFile = platform::PathText(scratch) + ".sxm";
  diagnostics::DiskMapOptions options;
  options.programLine = MapProgramLine();
  options.driveName = driveName;
  options.devicePath = DevicePath(driveName);
  options.file = mapFile;
  options.slowStepRate = a.slowStep;
  const auto outcome = diagnostics::WriteDiskMap(options);
  std::optional<picture::DiskPicture> drawn;
  if (outcome == diagnostics::DiskMapOutcome::Succeeded)
    drawn = picture::PictureOfFile(mapFile, error);
  else
    error = "the sector IDs of the disk in drive " + driveName + " could not be read";
  fs::remove(platform::FsPath(mapFile), ec);
  if (drawn) drawn->source = "drive " + driveName;
  return drawn;
}

int Run(Env& env, const Args& a) {
  if (auto why = CannotCreate(a.out)) return Fail(env, *why);
  std::string error;
  std::optional<picture::DiskPicture> drawn;
  if (ParseDriveLetter(a.source)) {
    if (const auto code = NoDrive(env, DriveName(a.source))) return *code;
    drawn = PictureOfDrive(a, error);
  } else {
    drawn = picture::PictureOfFile(a.source, error);
  }
  if (!drawn) return Fail(env, error);
  if (!picture::WritePicture(*drawn, a.out, error)) return Fail(env, error);
  env.out << PictureSummary(*drawn) << "Picture: " << a.out << "\n";
  return kExitOk;
}

Runner Define(CLI::App& app, Setup& setup) {
  auto args = std::make_shared<Args>();
  app.add_option("SOURCE", args->source,
                 "a rescue map, an ImageDisk image, a sector-ID map, or a drive (A: or B:) whose "
                 "disk's sector IDs are read now")
      ->required();
  AddFileArg(app, "OUT", args->out, "the picture to write, .png or .svg (an existing one is replaced)")
      ->check(PictureFile());
  AddSlowStepOption(app, args->slowStep);
  AddAnswerOptions(app, setup);
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

std::string PictureSummary(const picture::DiskPicture& drawn) {
  const auto counts = drawn.Counts();
  std::string out = drawn.title + ":";
  const char* sep = " ";
  for (const picture::CellState s : drawn.legend) {
    out += sep + std::to_string(counts[static_cast<std::size_t>(s)]) + " " +
           picture::StateName(s);
    sep = ", ";
  }
  return out + ".\n";
}

CLI::Validator PictureFile() {
  return IsA("a picture file, ending in .png or .svg",
             [](const std::string& text) { return picture::PictureKindOf(text).has_value(); });
}

bool DrawMapFile(Env& env, const std::string& mapFile, const std::string& out) {
  std::string error;
  const auto drawn = picture::PictureOfFile(mapFile, error);
  if (!drawn || !picture::WritePicture(*drawn, out, error)) {
    env.err << "sectorix: the picture was not drawn: " << error << "\n";
    return false;
  }
  env.out << PictureSummary(*drawn) << "Picture: " << out << "\n";
  return true;
}

std::function<void(const rescue::RescueMap&)> PictureFollower(Env& env, const std::string& out,
                                                              const std::string& mapFile) {
  auto failed = std::make_shared<bool>(false);
  const std::string source = platform::PathText(platform::FsPath(mapFile).filename());
  return [&env, out, source, failed](const rescue::RescueMap& map) {
    std::string error;
    if (picture::WritePicture(picture::PictureOfRescueMap(map, source), out, error)) return;
    // Once: the rescue goes on without its picture.
    if (!*failed) env.err << "sectorix: the picture was not drawn: " << error << "\n";
    *failed = true;
  };
}

const Command kPictureCommand{
    "picture", "draw a rescue map, an ImageDisk image or a disk's sector IDs as a picture",
    "sectorix picture saved.map saved.png", false, Define};

}  // namespace sx::cli
