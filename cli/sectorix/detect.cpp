// sectorix detect: what format the disk in a drive has, with the name to
// pass on to the other commands, as Test disk finds it.
#include <memory>
#include <ostream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/format_rows.h"
#include "cli/sectorix/names.h"
#include "diagnostics/deduction.h"
#include "formats/catalog.h"
#include "app/contact.h"

namespace sx::cli {
namespace {

// Deduces the format of the disk in a drive and reports it as text or as one JSON object. Define
// ties the command-line options to an Args, which the returned runner shares and hands to Run. Run
// first settles that the drive exists and holds a disk, and only then starts the deduction. A
// found format goes to PrintText or into the JSON; in text mode a failure ends in the reason and
// advice on the error stream. The exit code is kExitOk only when a format was found.
struct Args {
  std::string drive;
  bool slowStep = false;
  bool json = false;
};

// Words the advice for the console, with the drive's name put into the commands so that they can
// be typed as shown. Used only when no format was found and the output is text.
diagnostics::AdviceTools ConsoleTools(const std::string& driveName) {
  diagnostics::AdviceTools tools;
  tools.installation = "• Try 'sectorix formats " + driveName +
                       "' to make sure the driver is installed: it then offers its own formats.";
  tools.biosTypes = "• Check the drive's type in the PC's BIOS setup and correct it if incorrect.";
  tools.diskMap = "• Write the disk's sector IDs with 'sectorix map " + driveName + " Disk.sxm'";
  return tools;
}

// `key` is what follows --format: a catalog key for a recognised format, or the word custom for an
// unknown one.
std::string Usable(const std::string& key, const std::string& driveName) {
  return "For example: sectorix read " + driveName + " disk.img --format " + key + "\n";
}

// Expects a report in which a format was found. A recognised format ends at the early return; the
// rest is for custom formats, and the request to register one appears only for the kind NewFormat.
void PrintText(std::ostream& out, const diagnostics::DeductionReport& r, const std::string& driveName) {
  const diagnostics::Detection& d = r.detection;
  const std::uint32_t id = d.geometry.MediaType;
  const std::string key(formats::FormatKey(id));
  // A format with a key shows it with the identifier in brackets; without a key the identifier
  // stands alone.
  out << "Format: " << (key.empty() ? FormatIdText(id) : key + " (" + FormatIdText(id) + ")") << ", "
      << d.description << "\n\n";
  if (!d.CustomFormat()) {
    out << "This format is recognised: read, write or format the disk with --format " << key
        << ".\n" << Usable(key, driveName);
    // A disk formatted as another format of the same shape reads as this one.
    std::vector<std::uint32_t> group{id};
    // The group begins with the format itself, because SameDiskNote needs both the standard format
    // and its doubles to say anything. If SameShape finds none, the group has one member and the
    // note comes back empty.
    for (const std::uint32_t other : SameShape(id)) group.push_back(other);
    if (const std::string note = SameDiskNote(group); !note.empty())
      out << "\nThe disk cannot tell these apart: " << note << "\n";
    return;
  }
  out << "This format is unknown - but still readable: read or write the disk with --format "
         "custom.\n"
      << Usable("custom", driveName);
  if (r.kind != diagnostics::DeductionReport::Kind::NewFormat) return;
  out << "\nYOU'VE DISCOVERED A NEW FORMAT!\n"
         "Please register it so proper support can be added for it in Sectorix - you'll get "
         "credit.\n\n"
         "Send the following information to "
      << app::kSupportEmail
      << ":\n"
         "• Name of format (+ your name if you want credit)\n"
         "• "
      << d.shortGeometry << " " << r.parameterReport << "\n\nMail: " << r.mailAddress << "\n";
}

int Run(Env& env, const Args& a) {
  const std::string driveName = DriveName(a.drive);
  // Asked before the disk is looked for, so that a missing drive is not reported as an empty one.
  if (const auto code = NoDrive(env, driveName)) return *code;
  // Nothing to deduce: not a failure of detection, and no advice about it.
  if (DriveIsEmpty(DevicePath(driveName))) {
    if (a.json) {
      // The reason tells this case from "no format found" below; both have detected set to false
      // and exit with kExitFailed.
      PrintJson(env.out, Json{{"drive", driveName}, {"detected", false}, {"reason", "no disk"}});
      return kExitFailed;
    }
    return Fail(env, "drive " + driveName + " has no disk, or is not ready");
  }
  const diagnostics::DeductionReport r = diagnostics::DeduceFormat(DevicePath(driveName), kClientTag, a.slowStep);
  // Anything but NotDetected counts as found, including an unknown format that can only be read as
  // custom.
  const bool found = r.kind != diagnostics::DeductionReport::Kind::NotDetected;
  if (a.json) {
    Json doc{{"drive", driveName}, {"detected", found}};
    if (!found) doc["reason"] = "no format found";
    if (found) {
      doc["format"] = FormatJson(r.detection.geometry.MediaType, r.detection.geometry);
      doc["newFormat"] = r.kind == diagnostics::DeductionReport::Kind::NewFormat;
      // The parameters are left out when there is no report of them, so a reader of the JSON has
      // to treat this member as optional.
      if (!r.parameterReport.empty()) doc["parameters"] = r.detection.shortGeometry + " " + r.parameterReport;
    }
    PrintJson(env.out, doc);
  } else if (found) {
    PrintText(env.out, r, driveName);
  } else if (const auto code = FailUnreachable(env, driveName)) {
    // An unreachable drive is reported as such, in place of advice about the disk that would not
    // help.
    return *code;
  } else {
    env.err << "Unable to deduce the format of the disk in drive " << driveName << ".\n\n";
    // The driver's own reason, if there is one, comes ahead of the general advice.
    if (!r.detection.driverReason.empty()) env.err << r.detection.driverReason << "\n\n";
    env.err << diagnostics::AdviceLines(ConsoleTools(driveName)) << "\n";
  }
  return found ? kExitOk : kExitFailed;
}

Runner Define(CLI::App& app, Setup&) {
  // The options write into these fields when the command line is parsed, after Define has
  // returned. Shared ownership by the runner keeps them alive until then and through the run.
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddSlowStepOption(app, args->slowStep);
  app.add_flag("--json", args->json, "the finding as JSON");
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kDetectCommand{"detect", "tell the format of the disk in a drive, and its name",
                             "sectorix detect A:", true, Define};

}  // namespace sx::cli
