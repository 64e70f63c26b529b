// sectorix rescue: a failing disk read into an image file over as many runs
// as it takes, a map file keeping every sector's state between them.
#include <charconv>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/names.h"
#include "cli/sectorix/picture.h"
#include "cli/sectorix/transfer.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/file_names.h"
#include "rescue/rescue.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;

struct Args {
  TransferArgs disk;  // the drive, the image file, --format, --layout, --slow-step
  std::string map;
  unsigned passes = 1;
  unsigned retries = 2;
  bool reseek = false;
  bool otherDisk = false;
  std::string picture;
};

// A later run goes on in the map's format and layout unless they are named.
int TakeFromMap(Env& env, const Args& a, TransferArgs& disk) {
  std::error_code ec;
  if ((!disk.format.empty() && !disk.layout.empty()) || !fs::exists(platform::FsPath(a.map), ec)) return kExitOk;
  rescue::RescueMap map;
  std::string why;
  if (!rescue::LoadRescueMap(a.map, map, why))
    return Fail(env, "the map " + why + "; name another map file to start afresh");
  if (disk.format.empty()) {
    disk.format = FormatIdText(map.formatId) + ":" + std::to_string(map.nameIndex);
    env.err << "Format: " << FormatLabel(map.formatId, map.nameIndex) << ", the map's\n";
  }
  if (disk.layout.empty()) {
    disk.layout = std::to_string(map.layoutIndex);
    env.err << "Layout: " << LayoutLabel(map.layoutGroup, map.layoutIndex) << ", the map's\n";
  }
  return kExitOk;
}

// A file the drive keeps its disk in is neither image nor map.
std::optional<int> HoldsADisk(Env& env, const std::string& file) {
  // A zero character means that no drive keeps its disk in this file; otherwise it is the letter
  // of the drive that does.
  const char holder = platform::DriveHoldingFile(file);
  if (holder == 0) return std::nullopt;
  return BadUsage(env, "'" + file + "' holds the disk in drive " + std::string(1, holder) +
                           ": itself; reading into it would destroy that disk");
}

// Turns the outcome into messages and an exit code. Scripts can tell sectors left unreadable
// (kExitWarnings) from a run that failed or was stopped (kExitFailed). The summary is printed for
// every outcome but Failed.
int Told(Env& env, const rescue::RescueResult& r) {
  switch (r.outcome) {
    case rescue::RescueOutcome::Failed:
      ui::Refusal("Rescuing Failed", r.failure + formats::kAbandonedTail);
      return kExitFailed;
    case rescue::RescueOutcome::Stopped:
      ui::Refusal("", formats::kCancelledText);
      env.out << rescue::RescueSummary(r.map)
              << "The map holds every track read so far: run the same command again to go on.\n";
      return kExitFailed;
    case rescue::RescueOutcome::SomeRemain:
      env.out << rescue::RescueSummary(r.map)
              << "Run the same command again to read the unreadable sectors once more.\n";
      return kExitWarnings;
    case rescue::RescueOutcome::AllGood:
      env.out << rescue::RescueSummary(r.map);
      return kExitOk;
  }
  // Reached only by a value outside the enumeration; it counts as a failure.
  return kExitFailed;
}

int Run(Env& env, const Args& a) {
  const std::string driveName = DriveName(a.disk.drive);
  if (const auto code = NoDrive(env, driveName)) return *code;
  if (const auto code = HoldsADisk(env, a.disk.file)) return *code;
  if (const auto code = HoldsADisk(env, a.map)) return *code;
  for (const std::string& file : {a.disk.file, a.map})
    if (auto why = CannotCreate(file)) return Fail(env, *why);

  TransferArgs disk = a.disk;
  if (const int code = TakeFromMap(env, a, disk); code != kExitOk) return code;
  formats::TransferJob settled;
  settled.operation = formats::Operation::Read;
  settled.driveName = driveName;
  settled.devicePath = DevicePath(driveName);
  settled.fileName = disk.file;
  settled.slowStepRate = disk.slowStep;
  settled.drivePaced = true;
  if (const int code = SettleFormatAndLayout(env, disk, settled); code != kExitOk) return code;

  rescue::RescueJob job;
  job.drive = TargetOf(settled);
  job.layout = settled.layout;
  job.imageFile = disk.file;
  job.mapFile = a.map;
  job.passes = a.passes;
  job.retries = a.retries;
  job.reseek = a.reseek;
  job.otherDisk = a.otherDisk;
  if (!a.picture.empty()) job.afterPass = PictureFollower(env, a.picture, a.map);
  return Told(env, rescue::RunRescue(job));
}

// A count from `least` to 100: more than a hundred reads of one sector wear
// a disk for nothing.
CLI::Validator Count(const std::string& what, unsigned least) {
  // The lower limit is captured by value because the check is called after Count has returned. The
  // whole text must be digits: "12x" and "-1" fail, "100" passes and "101" does not.
  return IsA(what, [least](const std::string& text) {
    unsigned n = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, n);
    return ec == std::errc() && at == end && n >= least && n <= 100;
  });
}

Runner Define(CLI::App& app, Setup& setup) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->disk.drive);
  AddFileArg(app, "IMAGE", args->disk.file,
             "the image file the disk is read into, made by the first run");
  app.add_option("--map", args->map,
                 "the map of every sector's state, made by the first run and read by the next")
      ->required()
      ->type_name("MAP");
  app.add_option("--format", args->disk.format,
                 "the disk's format, a name or identifier (default: the map's, else found on the "
                 "disk)")
      ->check(FormatValue())
      ->type_name("FORMAT");
  app.add_option("--layout", args->disk.layout,
                 "the image's layout, a name or index (default: the map's, else from IMAGE's "
                 "extension)")
      ->type_name("LAYOUT");
  app.add_option("--passes", args->passes, "passes over what is left, in this run")
      ->check(Count("a number of passes from 1 to 100", 1))
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--retries", args->retries,
                 "more reads of a sector an earlier pass could not read, in each pass")
      ->check(Count("a number of retries from 0 to 100", 0))
      ->type_name("N")
      ->capture_default_str();
  app.add_flag("--reseek", args->reseek, "the heads to track 0 and back before each of those reads");
  app.add_flag("--other-disk", args->otherDisk,
               "go on with the disk in the drive though it does not read as the image has it");
  app.add_option("--picture", args->picture,
                 "a picture of the map (.png or .svg), drawn again after every pass")
      ->check(PictureFile())
      ->type_name("OUT");
  AddSlowStepOption(app, args->disk.slowStep);
  AddAnswerOptions(app, setup);
  app.footer(std::string("Each run rereads only the sectors the map does not have as good and "
                          "writes only those\ninto the image; a sector read good is never read "
                          "or written again. Exit status 3:\nsectors remain unreadable "
                          "(docs/rescue.md).\n\nExample:\n  ") +
             kRescueCommand.example);
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kRescueCommand{"rescue",
                             "read a failing disk into an image over several runs, keeping a map",
                             "sectorix rescue A: disk.img --map disk.map", false, Define};

}  // namespace sx::cli
