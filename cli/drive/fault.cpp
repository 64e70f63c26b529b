// sectorix-drive fault: a drive not ready, write-protected or absent, bad
// sectors and tracks that fail to format.
#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

// A bad sector must be one the drive's disk has, or it would never be met;
// with no disk (or one that cannot be read) there is nothing to check.
int CheckOnTheDisk(Context& c, char drive, const DriveConfig& d, const BadSector& b) {
  if (d.medium.empty()) return kExitOk;
  const auto medium = LoadMediumFile(ResolveMediumPath(c.ConfigPath(), d.medium), d.format);
  if (!medium || medium->Blank()) return kExitOk;
  const std::string where = std::string(1, drive) + ": the disk has no ";
  const Track* t = medium->FindTrack(b.cylinder, b.head);
  if (t == nullptr || t->Blank())
    return c.Fail(where + "track " + TrackPlaceText({b.cylinder, b.head}));
  if (t->FindRecord(b.record) != nullptr) return kExitOk;
  auto [low, high] = std::minmax_element(t->sectors.begin(), t->sectors.end(),
                                         [](const Sector& x, const Sector& y) {
                                           return x.record < y.record;
                                         });
  return c.Fail(where + "sector " + std::to_string(b.cylinder) + "/" + std::to_string(b.head) +
                "/" + std::to_string(b.record) + " (its sectors are numbered " +
                std::to_string(low->record) + " to " + std::to_string(high->record) + ")");
}

// One --option of the verb into `d`; kExitOk, else said.
int ApplyFault(Context& c, char drive, DriveConfig& d, const std::string& key,
               const std::string& value) {
  if (key == "not-ready" || key == "write-protect" || key == "absent") {
    auto b = ParseYesNo(value);
    if (!b) return c.Usage("--" + key + " takes yes or no");
    if (key == "absent") {
      d.present = !*b;
    } else {
      (key == "not-ready" ? d.notReady : d.writeProtected) = *b;
    }
  } else if (key == "bad-sector") {
    std::string text = value;
    if (auto colon = text.find(':'); colon != std::string::npos) text[colon] = ' ';
    auto b = ParseBadSector(text);
    if (!b) return c.Usage("--bad-sector takes C/H/R, C/H/R:crc or C/H/R:missing");
    if (int r = CheckOnTheDisk(c, drive, d, *b); r != kExitOk) return r;
    d.badSectors.push_back(*b);
  } else if (key == "format-fails") {
    auto t = ParseTrackPlace(value);
    if (!t) return c.Usage("--format-fails takes C/H");
    d.formatFailures.push_back(*t);
  }
  return kExitOk;
}

int Fault(Context& c) {
  int code;
  auto a = c.StartOnDrive({"not-ready", "write-protect", "bad-sector", "format-fails", "absent"},
                          {"clear"}, 1, code);
  if (!a) return code;
  DriveConfig& d = a->Drive();
  if (a->p.Get("clear")) {
    d.notReady = false;
    d.writeProtected = false;
    d.badSectors.clear();
    d.formatFailures.clear();
  }
  for (const auto& [key, value] : a->p.options) {
    if (int r = ApplyFault(c, a->drive, d, key, value); r != kExitOk) return r;
  }
  if (int r = c.Save(a->config); r != kExitOk) return r;
  c.out << a->drive << ": faults set\n";
  return kExitOk;
}

}  // namespace

const Verb kFault{
    "fault",
    "  fault A: [--not-ready yes|no] [--write-protect yes|no] [--bad-sector C/H/R[:crc|:missing]]...\n"
    "           [--format-fails C/H]... [--absent yes|no] [--clear]\n"
    "  (no driver: driver --installed no; old driver: driver --version V; no medium: eject)\n",
    Fault};

}  // namespace sx::cli::drive
