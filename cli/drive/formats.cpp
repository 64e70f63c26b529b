// sectorix-drive formats: the formats the driver knows, or those a drive takes.
#include <iomanip>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "formats/catalog.h"

namespace sx::cli::drive {

namespace {

// With no drive named, `kind` stays empty, so the filter passes each format and the configuration
// is not loaded. A named drive filters by its configured kind, whatever disk it holds.
int Formats(Context& c, const std::string& driveText) {
  std::optional<DriveKind> kind;
  if (!driveText.empty()) {
    DrivesConfig config;
    if (!c.Load(config)) return kExitFailed;
    kind = config.Drive(DriveOf(driveText)).kind;
  }
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (kind && !DriveCanHandle(*kind, f)) continue;
    const std::string_view name = formats::FormatKey(f.id);
    // A format without a catalog key shows as "-", so the padded columns still line up.
    c.out << std::left << std::setw(20) << (name.empty() ? "-" : std::string(name)) << "  "
          << HexText(f.id) << "  " << ShapeText(f) << "\n";
  }
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  // Parsing writes into this string after Define has returned; the returned callable shares
  // ownership and so must live until parsing is done.
  auto drive = std::make_shared<std::string>();
  app.add_option("DRIVE", *drive, "only the formats this drive takes")
      ->check(DriveLetter())
      ->type_name("");
  return [drive](Context& c) { return Formats(c, *drive); };
}

}  // namespace

const Verb kFormats{"formats", "list the formats the driver knows (that a drive takes)",
                    "sectorix-drive formats A:", Define};

}  // namespace sx::cli::drive
