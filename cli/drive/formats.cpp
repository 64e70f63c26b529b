// sectorix-drive formats: the formats the driver knows, or those a drive takes.
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

int Formats(Context& c) {
  auto p = c.Parse({}, {});
  if (!p) return kExitUsage;
  if (p->positional.size() > 1) return c.Usage("formats takes at most a drive");
  std::optional<DriveKind> kind;
  if (p->positional.size() == 1) {
    auto drive = ParseDriveLetter(p->positional[0]);
    if (!drive) return c.Usage("'" + p->positional[0] + "' is not a drive (A: or B:)");
    DrivesConfig config;
    if (!c.Load(config)) return kExitFailed;
    kind = config.Drive(*drive).kind;
  }
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (kind && !DriveCanHandle(*kind, f)) continue;
    c.out << HexText(f.id) << "  " << ShapeText(f) << "\n";
  }
  return kExitOk;
}

}  // namespace

const Verb kFormats{
    "formats",
    "  formats [A:]                        list the formats the driver knows (that the drive takes)\n",
    Formats};

}  // namespace sx::cli::drive
