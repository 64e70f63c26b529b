// sectorix-drive status: the driver, the drives, their media and faults.
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line.size() > 70 ? line.substr(0, 70) + "..." : line;
}

void ShowDriver(Context& c, const DrivesConfig& config) {
  if (config.driverInstalled) {
    c.out << "Driver: installed, " << VersionText(DriverVersion{config.driverVersion});
    if (DriverVersion{config.driverVersion} < kMinimumDriverVersion)
      c.out << " (old: no TI-99/4A formats)";
  } else {
    c.out << "Driver: not installed (standard DOS formats only)";
  }
  c.out << ", " << ControllerText(config.controller) << " controller\n";
}

void ShowMedium(Context& c, const DriveConfig& d) {
  if (d.medium.empty()) {
    c.out << "    no medium\n";
    return;
  }
  const std::string file = ResolveMediumPath(c.ConfigPath(), d.medium);
  c.out << "    medium: " << file << "\n";
  std::string error;
  auto m = LoadMediumFile(file, d.format, &error);
  if (!m) {
    c.out << "    unreadable: " << error << "\n";
  } else if (m->Blank()) {
    c.out << "    blank (unformatted)\n";
  } else if (IsImdPath(file)) {
    c.out << "    ImageDisk, " << TrackCount(*m) << " tracks, " << m->Cylinders() << " cylinders, "
          << static_cast<unsigned>(m->Heads()) << " heads";
    if (auto found = IdentifyAnywhere(*m, d.kind)) c.out << ", format " << HexText(found->id);
    c.out << "\n";
    if (!m->comment.empty()) c.out << "    comment: " << FirstLine(m->comment) << "\n";
  } else if (const PhysicalFormat* f = FindPhysicalFormat(d.format)) {
    c.out << "    raw image, format " << HexText(f->id) << " (" << ShapeText(*f) << ")";
    if (!DriveCanHandle(d.kind, *f)) c.out << ", which this drive cannot read";
    c.out << "\n";
  }
}

void ShowFaults(Context& c, const DriveConfig& d) {
  std::string faults;
  auto add = [&](const std::string& s) { faults += (faults.empty() ? "" : ", ") + s; };
  if (d.writeProtected) add("write-protected");
  if (d.notReady) add("not ready");
  for (const auto& b : d.badSectors) add("bad sector " + BadSectorText(b));
  for (const auto& t : d.formatFailures) add("track " + TrackPlaceText(t) + " fails to format");
  if (!faults.empty()) c.out << "    faults: " << faults << "\n";
}

int Status(Context& c) {
  auto p = c.Parse({}, {});
  if (!p) return kExitUsage;
  if (!p->positional.empty()) return c.Usage("status takes no arguments");
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  c.out << "Configuration: " << c.ConfigPath()
        << (fs::exists(c.ConfigPath()) ? "" : " (not written yet: defaults)") << "\n";
  ShowDriver(c, config);
  for (int i = 0; i < 2; ++i) {
    const DriveConfig& d = config.drives[i];
    const char letter = static_cast<char>('A' + i);
    if (!d.present) {
      c.out << letter << ": absent\n";
      continue;
    }
    c.out << letter << ": " << DriveKindName(d.kind) << " drive, BIOS type "
          << static_cast<unsigned>(d.biosType) << "\n";
    ShowMedium(c, d);
    ShowFaults(c, d);
  }
  return kExitOk;
}

}  // namespace

const Verb kStatus{
    "status",
    "  status                              show the driver, the drives and their media\n",
    Status};

}  // namespace sx::cli::drive
