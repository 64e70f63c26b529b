// sectorix-drive drive: whether a drive is there, its kind, BIOS type and
// simulated clock.
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

int Drive(Context& c) {
  int code;
  auto a = c.StartOnDrive({"present", "kind", "bios", "clock"}, {}, 1, code);
  if (!a) return code;
  DriveConfig& d = a->Drive();
  if (!c.YesNoOption(a->p, "present", d.present)) return kExitUsage;
  if (auto v = a->p.Get("kind")) {
    auto k = ParseDriveKind(*v);
    if (!k) return c.Usage("--kind takes 3.5hd, 3.5dd, 5.25hd, 5.25dd or 8in");
    d.kind = *k;
    d.biosType = BiosTypeOf(*k);
  }
  if (!c.YesNoOption(a->p, "clock", d.clock)) return kExitUsage;
  if (auto v = a->p.Get("bios")) {
    auto n = ParseNumber(*v);
    if (!n || *n > 255) return c.Usage("--bios takes a number from 0 to 255");
    d.biosType = static_cast<std::uint8_t>(*n);
  }
  if (int r = c.Save(a->config); r != kExitOk) return r;
  if (d.present) {
    c.out << a->drive << ": " << DriveKindName(d.kind) << " drive, BIOS type "
          << static_cast<unsigned>(d.biosType) << "\n";
  } else {
    c.out << a->drive << ": absent\n";
  }
  return kExitOk;
}

}  // namespace

const Verb kDrive{
    "drive",
    "  drive A: [--present yes|no] [--kind 3.5hd|3.5dd|5.25hd|5.25dd|8in] [--bios N]\n"
    "           [--clock yes|no]               (simulated rotation and step times, in the trace)\n",
    Drive};

}  // namespace sx::cli::drive
