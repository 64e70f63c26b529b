// sectorix-drive driver: whether the driver is installed, its version and
// the controller behind the drives.
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"

namespace sx::cli::drive {

namespace {

// Edits the settings of the driver, which belong to the configuration as a whole and not to one
// drive. Driver loads the configuration, applies just the options that were given, saves it and
// prints the resulting state. With no options it therefore shows the current settings, after
// saving them unchanged.
struct Args {
  std::string installed;
  std::string version;
  std::string controller;
};

int Driver(Context& c, const Args& a) {
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  if (!a.installed.empty()) config.driverInstalled = *ParseYesNo(a.installed);
  // The --version check has parsed this same text with ParseNumber already, so the result holds a
  // value here.
  if (!a.version.empty()) config.driverVersion = *ParseNumber(a.version);
  // An empty text matches neither name, which leaves the controller as it was.
  if (a.controller == "standard") config.controller = ControllerKind::Standard;
  if (a.controller == "nec98") config.controller = ControllerKind::NEC98;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << "Driver: "
        << (config.driverInstalled
                ? "installed, " + VersionText(DriverVersion{config.driverVersion})
                : "not installed")
        << ", " << ControllerText(config.controller) << " controller\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  // Shared because CLI11 writes through references to these fields after Define has returned, and
  // the runner reads them later still.
  auto args = std::make_shared<Args>();
  AddYesNo(app, "--installed", args->installed, "whether the driver is installed");
  app.add_option("--version", args->version, "the driver's version, such as 0x02020003")
      ->check(IsA("a number such as 0x02020003",
                  [](const std::string& text) { return ParseNumber(text).has_value(); }))
      ->type_name("V");
  app.add_option("--controller", args->controller, "the floppy controller")
      ->check(OneOf({"standard", "nec98"}))
      ->type_name("standard|nec98");
  return [args](Context& c) { return Driver(c, *args); };
}

}  // namespace

const Verb kDriver{"driver", "set whether the driver is installed, its version and controller",
                   "sectorix-drive driver --installed no", Define};

}  // namespace sx::cli::drive
