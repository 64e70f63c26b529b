// sectorix-drive drive: whether a drive is there, its kind, BIOS type and
// simulated clock.
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

struct Args {
  std::string drive;
  std::string present;
  std::string kind;
  std::string clock;
  int bios = -1;
  long long turnaround = -1;
};

int Drive(Context& c, const Args& a) {
  const char letter = DriveOf(a.drive);
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(letter);
  if (!a.present.empty()) d.present = *ParseYesNo(a.present);
  if (!a.kind.empty()) {
    d.kind = *ParseDriveKind(a.kind);
    d.biosType = BiosTypeOf(d.kind);
  }
  if (!a.clock.empty()) d.clock = *ParseYesNo(a.clock);
  if (a.turnaround >= 0) d.turnaroundMicros = static_cast<std::uint32_t>(a.turnaround);
  if (a.bios >= 0) d.biosType = static_cast<std::uint8_t>(a.bios);
  if (int r = c.Save(config); r != kExitOk) return r;
  if (d.present) {
    c.out << letter << ": " << DriveKindName(d.kind) << " drive, BIOS type "
          << static_cast<unsigned>(d.biosType) << "\n";
  } else {
    c.out << letter << ": absent\n";
  }
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddYesNo(app, "--present", args->present, "whether the drive is there");
  app.add_option("--kind", args->kind, "the kind of drive")
      ->check(OneOf({"3.5hd", "3.5dd", "5.25hd", "5.25dd", "8in"}))
      ->type_name("3.5hd|3.5dd|5.25hd|5.25dd|8in");
  app.add_option("--bios", args->bios, "the BIOS drive type")
      ->check(CLI::Range(0, 255))
      ->type_name("N");
  AddYesNo(app, "--clock", args->clock, "simulated rotation and step times, in the trace");
  app.add_option("--turnaround", args->turnaround,
                 "microseconds the host takes between two requests, on the clock (default 1000)")
      ->check(CLI::Range(0LL, 10000000LL))
      ->type_name("MICROSECONDS");
  return [args](Context& c) { return Drive(c, *args); };
}

}  // namespace

const Verb kDrive{"drive", "set whether a drive is there, its kind, BIOS type and clock",
                  "sectorix-drive drive B: --kind 5.25dd", Define};

}  // namespace sx::cli::drive
