// sectorix-drive driver: whether the driver is installed, its version and
// the controller behind the drives.
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

int Driver(Context& c) {
  auto p = c.Parse({"installed", "version", "controller"}, {});
  if (!p) return kExitUsage;
  if (!p->positional.empty()) return c.Usage("driver takes options only");
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  if (!c.YesNoOption(*p, "installed", config.driverInstalled)) return kExitUsage;
  if (auto v = p->Get("version")) {
    auto n = ParseNumber(*v);
    if (!n) return c.Usage("--version takes a number such as 0x02020003");
    config.driverVersion = *n;
  }
  if (auto v = p->Get("controller")) {
    if (*v == "standard") {
      config.controller = ControllerKind::Standard;
    } else if (*v == "nec98") {
      config.controller = ControllerKind::NEC98;
    } else {
      return c.Usage("--controller takes standard or nec98");
    }
  }
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << "Driver: "
        << (config.driverInstalled
                ? "installed, " + VersionText(DriverVersion{config.driverVersion})
                : "not installed")
        << ", " << ControllerText(config.controller) << " controller\n";
  return kExitOk;
}

}  // namespace

const Verb kDriver{
    "driver",
    "  driver [--installed yes|no] [--version V] [--controller standard|nec98]\n",
    Driver};

}  // namespace sx::cli::drive
