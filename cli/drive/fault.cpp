// sectorix-drive fault: a drive not ready, write-protected or absent, bad
// sectors and tracks that fail to format.
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

// One --option of the verb into `d`; kExitOk, else said.
int ApplyFault(Context& c, DriveConfig& d, const std::string& key, const std::string& value) {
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
    if (int r = ApplyFault(c, d, key, value); r != kExitOk) return r;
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
