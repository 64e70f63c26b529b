// sectorix-drive eject: the medium out of a drive.
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

int Eject(Context& c) {
  int code;
  auto a = c.StartOnDrive({}, {}, 1, code);
  if (!a) return code;
  DriveConfig& d = a->Drive();
  if (d.medium.empty()) {
    c.out << a->drive << ": no medium\n";
    return kExitOk;
  }
  d.medium.clear();
  d.format = 0;
  if (int r = c.Save(a->config); r != kExitOk) return r;
  c.out << a->drive << ": ejected\n";
  return kExitOk;
}

}  // namespace

const Verb kEject{
    "eject", "  eject A:                            take the medium out\n", Eject};

}  // namespace sx::cli::drive
