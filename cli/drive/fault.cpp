// sectorix-drive fault: a drive not ready, write-protected or absent, bad
// and weak sectors and tracks that fail to format.
#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

// Sets up the faults that a drive is to show. Define's checks run the same parsers that Fault uses
// again later, which is why Fault may dereference their results. Fault edits a loaded copy of the
// configuration: first the clearing, then the yes/no settings, then the lists. A bad sector is
// also compared with the disk in the drive, and a refusal there returns before the save, so none
// of the command's changes are stored.
struct Args {
  std::string drive;
  std::string notReady;
  std::string writeProtect;
  std::string absent;
  std::vector<std::string> badSectors;
  std::vector<std::string> weakSectors;
  std::vector<std::string> formatFails;
  bool clear = false;
};

// "C/H/R:crc" as the configuration spells it, "C/H/R crc".
std::optional<BadSector> ParseBadSectorArg(std::string text) {
  // Only the first colon is replaced: "3/0/1:crc" becomes "3/0/1 crc", and "3/0/1" goes through
  // unchanged.
  if (auto colon = text.find(':'); colon != std::string::npos) text[colon] = ' ';
  return ParseBadSector(text);
}

// "C/H/R:N", the configuration's "C/H/R N".
std::optional<WeakSector> ParseWeakSectorArg(std::string text) {
  if (auto colon = text.find(':'); colon != std::string::npos) text[colon] = ' ';
  return ParseWeakSector(text);
}

// A bad sector must be one the drive's disk has, or it would never be met;
// with no disk (or one that cannot be read) there is nothing to check.
int CheckOnTheDisk(Context& c, char drive, const DriveConfig& d, const BadSector& b) {
  // Here and below, kExitOk means "no objection", which includes the cases where no check is
  // possible.
  if (d.medium.empty()) return kExitOk;
  const auto medium = LoadMediumFile(ResolveMediumPath(c.ConfigPath(), d.medium), d.format);
  if (!medium || medium->Blank()) return kExitOk;
  const std::string where = std::string(1, drive) + ": the disk has no ";
  const Track* t = medium->FindTrack(b.cylinder, b.head);
  if (t == nullptr || t->Blank())
    return c.Fail(where + "track " + TrackPlaceText({b.cylinder, b.head}));
  if (t->FindRecord(b.record) != nullptr) return kExitOk;
  // Finds the numbers to name in the message, since sectors need not be stored in order. For a
  // track holding 1 to 9, asking for 3/0/12 says that its sectors are numbered 1 to 9.
  auto [low, high] = std::minmax_element(t->sectors.begin(), t->sectors.end(),
                                         [](const Sector& x, const Sector& y) {
                                           return x.record < y.record;
                                         });
  return c.Fail(where + "sector " + std::to_string(b.cylinder) + "/" + std::to_string(b.head) +
                "/" + std::to_string(b.record) + " (its sectors are numbered " +
                std::to_string(low->record) + " to " + std::to_string(high->record) + ")");
}

int Fault(Context& c, const Args& a) {
  DrivesConfig config;
  const char drive = DriveOf(a.drive);
  if (!c.HoldDrive(drive) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (a.clear) {
    d.notReady = false;
    d.writeProtected = false;
    d.badSectors.clear();
    d.weakSectors.clear();
    d.formatFailures.clear();
  }
  if (!a.notReady.empty()) d.notReady = *ParseYesNo(a.notReady);
  if (!a.writeProtect.empty()) d.writeProtected = *ParseYesNo(a.writeProtect);
  if (!a.absent.empty()) d.present = !*ParseYesNo(a.absent);
  for (const std::string& text : a.badSectors) {
    const BadSector b = *ParseBadSectorArg(text);
    if (int r = CheckOnTheDisk(c, drive, d, b); r != kExitOk) return r;
    d.badSectors.push_back(b);
  }
  for (const std::string& text : a.weakSectors) {
    const WeakSector w = *ParseWeakSectorArg(text);
    // One count of failing reads per sector: the new one replaces the old.
    std::erase_if(d.weakSectors, [&](const WeakSector& x) {
      return x.cylinder == w.cylinder && x.head == w.head && x.record == w.record;
    });
    d.weakSectors.push_back(w);
  }
  for (const std::string& t : a.formatFails) d.formatFailures.push_back(*ParseTrackPlace(t));
  if (int r = c.Save(config); r != kExitOk) return r;
  // Weak sectors set again start out with none of their reads made.
  if (a.clear || !a.weakSectors.empty()) ForgetWeakReads(c.ConfigPath(), drive);
  c.out << drive << ": faults set\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddYesNo(app, "--not-ready", args->notReady, "the drive answers not ready");
  AddYesNo(app, "--write-protect", args->writeProtect, "the medium is write-protected");
  AddYesNo(app, "--absent", args->absent, "the drive is not there");
  // A vector option in CLI11 would otherwise go on taking the words after it, a DRIVE included.
  // With extra arguments off, each --bad-sector takes one value and is repeated for more; the two
  // list options below work the same way.
  app.add_option("--bad-sector", args->badSectors, "a sector whose data cannot be read")
      ->check(IsA("C/H/R, C/H/R:crc or C/H/R:missing",
                  [](const std::string& text) { return ParseBadSectorArg(text).has_value(); }))
      ->allow_extra_args(false)
      ->type_name("C/H/R[:crc|:missing]");
  app.add_option("--weak-sector", args->weakSectors,
                 "a sector that fails its first N reads, in whichever program, then reads")
      ->check(IsA("C/H/R:N, N the reads that fail before it reads",
                  [](const std::string& text) { return ParseWeakSectorArg(text).has_value(); }))
      ->allow_extra_args(false)
      ->type_name("C/H/R:N");
  app.add_option("--format-fails", args->formatFails, "a track that fails to format")
      ->check(IsA("C/H", [](const std::string& text) { return ParseTrackPlace(text).has_value(); }))
      ->allow_extra_args(false)
      ->type_name("C/H");
  app.add_flag("--clear", args->clear, "clear the faults first");
  // CLI11 keeps one footer text for a command and this call replaces it, so the example is spelled
  // out again here. Change it together with the one in kFault.
  app.footer(
      "No driver: 'driver --installed no'; an old driver: 'driver --version V'; no medium: "
      "'eject'.\n\nExample:\n  sectorix-drive fault A: --bad-sector 3/0/1:crc");
  return [args](Context& c) { return Fault(c, *args); };
}

}  // namespace

const Verb kFault{"fault", "set the faults of a drive: not ready, write-protected, bad sectors",
                  "sectorix-drive fault A: --bad-sector 3/0/1:crc", Define};

}  // namespace sx::cli::drive
