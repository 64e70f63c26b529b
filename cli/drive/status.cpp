// sectorix-drive status: the driver, the drives, their media and faults, as
// text or as JSON.
#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "cli/drive/verbs.h"
#include "formats/catalog.h"
#include "emulator/media_file.h"
#include "ui/printable.h"

#ifdef SECTORIX_KERNEL_DRIVES
#include <cstdlib>

#include "kernelfd/drives.h"
#endif

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// What a drive holds, as far as the medium file tells.
struct MediumView {
  // The order matters: MediumJson uses the value as an index into its table of names.
  enum class Kind { None, Unreadable, Blank, Imd, Raw } kind = Kind::None;
  std::string file;
  std::string error;      // Unreadable
  std::size_t tracks = 0;  // Imd
  unsigned cylinders = 0, heads = 0;
  // May be null for Imd, when no known format is recognised; never null for Raw.
  const PhysicalFormat* format = nullptr;  // found on an ImageDisk file, or the raw image's
  bool driveCanRead = true;               // Raw
  std::string comment;                    // Imd
};

// The first case that fits wins. Blank is tested before the file name, so an ImageDisk file
// without a formatted track shows as blank, with no track count or comment. The file is loaded
// anew at each call.
MediumView ViewOf(const Context& c, const DriveConfig& d) {
  MediumView v;
  if (d.medium.empty()) return v;
  v.file = ResolveMediumPath(c.ConfigPath(), d.medium);
  auto m = LoadMediumFile(v.file, d.format, &v.error);
  if (!m) {
    v.kind = MediumView::Kind::Unreadable;
  } else if (m->Blank()) {
    v.kind = MediumView::Kind::Blank;
  } else if (IsImdPath(v.file)) {
    v.kind = MediumView::Kind::Imd;
    v.tracks = TrackCount(*m);
    v.cylinders = m->Cylinders();
    v.heads = m->Heads();
    // Two steps can each leave the format null: nothing is identified on the disk, or the
    // identifier has no entry among the physical formats.
    if (auto found = IdentifyAnywhere(*m, d.kind)) v.format = FindPhysicalFormat(found->id);
    v.comment = m->comment;
  } else if ((v.format = FindPhysicalFormat(d.format)) != nullptr) {
    // The assignment in the condition looks the format up and tests it at once, so a Raw view
    // always has one and ShowMedium can dereference it.
    v.kind = MediumView::Kind::Raw;
    v.driveCanRead = DriveCanHandle(d.kind, *v.format);
  }
  return v;
}

// Without a line break the search gives npos and substr takes the whole text. A line of 70 bytes
// stays whole; one of 71 is cut to 70 and gets "...".
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line.size() > 70 ? line.substr(0, 70) + "..." : line;
}

// Shared by the text and the JSON output, so a change of wording here changes both.
std::vector<std::string> Faults(const DriveConfig& d) {
  std::vector<std::string> faults;
  if (d.writeProtected) faults.push_back("write-protected");
  if (d.notReady) faults.push_back("not ready");
  for (const auto& b : d.badSectors) faults.push_back("bad sector " + BadSectorText(b));
  for (const auto& w : d.weakSectors)
    faults.push_back("weak sector " + WeakSectorText(w) +
                     (w.failures == 1 ? " failing read" : " failing reads"));
  for (const auto& t : d.formatFailures) faults.push_back("track " + TrackPlaceText(t) + " fails to format");
  return faults;
}

// The version is given only for an installed driver, the controller in either case.
std::string DriverText(const DrivesConfig& config) {
  std::string text;
  if (config.driverInstalled) {
    text = "installed, " + VersionText(DriverVersion{config.driverVersion});
    if (DriverVersion{config.driverVersion} < kMinimumDriverVersion) text += " (old: no TI-99/4A formats)";
  } else {
    text = "not installed (standard DOS formats only)";
  }
  return text + ", " + ControllerText(config.controller) + " controller";
}

void ShowMedium(Context& c, const MediumView& v) {
  using K = MediumView::Kind;
  // Returning here means the lines below can count on a file name, and the None case in the switch
  // is there only for completeness.
  if (v.kind == K::None) {
    c.out << "    no medium\n";
    return;
  }
  // File names, load errors and disk comments come from outside the program, so they pass through
  // Printable before they reach the terminal.
  c.out << "    medium: " << ui::Printable(v.file) << "\n";
  switch (v.kind) {
    case K::Unreadable: c.out << "    unreadable: " << ui::Printable(v.error) << "\n"; break;
    case K::Blank: c.out << "    blank (unformatted)\n"; break;
    case K::Imd:
      c.out << "    ImageDisk, " << v.tracks << " tracks, " << v.cylinders << " cylinders, "
            << v.heads << " heads";
      if (v.format) c.out << ", format " << FormatText(v.format->id);
      c.out << "\n";
      if (!v.comment.empty()) c.out << "    comment: " << ui::Printable(FirstLine(v.comment)) << "\n";
      break;
    case K::Raw:
      c.out << "    raw image, format " << FormatText(v.format->id) << ", " << ShapeText(*v.format) << (v.driveCanRead ? "" : ", which this drive cannot read") << "\n";
      break;
    case K::None: break;
  }
}

// The real drives the programs use instead of the emulated ones, when
// SECTORIX_REAL_DRIVES chooses them.
std::optional<std::array<std::string, 2>> RealDrives() {
#ifdef SECTORIX_KERNEL_DRIVES
  // getenv gives null for an unset variable, hence the empty string passed on in its place.
  const char* value = std::getenv("SECTORIX_REAL_DRIVES");
  std::string error;
  auto paths = kernelfd::ParseRealDrives(value ? value : "", error);
  // A value that does not parse still counts as choosing real drives, but with both paths empty,
  // so both show as absent instead of the emulated ones being reported as in use. No paths and no
  // error means the emulated drives.
  if (!paths && !error.empty()) paths = kernelfd::DrivePaths{};
  return paths;
#else
  return std::nullopt;
#endif
}

std::string RealDriveText(const std::string& path) {
  return path.empty() ? "absent" : "real drive " + path + " (the kernel's floppy driver)";
}

// The emulated drives are listed even when real ones are in use, which is why the first line says
// which set counts.
void PrintText(Context& c, const DrivesConfig& config) {
  if (const auto real = RealDrives()) {
    c.out << "Drives in use: the real ones (SECTORIX_REAL_DRIVES), not the emulated ones below\n";
    for (int i = 0; i < 2; ++i)
      c.out << static_cast<char>('A' + i) << ": " << ui::Printable(RealDriveText((*real)[i]))
            << "\n";
  }
  c.out << "Configuration: " << ui::Printable(c.ConfigPath())
        << (fs::exists(c.ConfigPath()) ? "" : " (not written yet: defaults)") << "\n";
  c.out << "Driver: " << DriverText(config) << "\n";
  for (int i = 0; i < 2; ++i) {
    const DriveConfig& d = config.drives[i];
    const char letter = static_cast<char>('A' + i);
    if (!d.present) {
      c.out << letter << ": absent\n";
      continue;
    }
    // The cast makes the BIOS type print as a number even if its field is a byte type.
    c.out << letter << ": " << DriveKindName(d.kind) << " drive, BIOS type "
          << static_cast<unsigned>(d.biosType) << "\n";
    ShowMedium(c, ViewOf(c, d));
    std::string faults;
    for (const std::string& f : Faults(d)) faults += (faults.empty() ? "" : ", ") + f;
    if (!faults.empty()) c.out << "    faults: " << faults << "\n";
  }
}

// Keys depend on the kind: a drive without a medium gives null, and "error", the track counts and
// "driveCanRead" appear only where they apply.
Json MediumJson(const MediumView& v) {
  using K = MediumView::Kind;
  if (v.kind == K::None) return nullptr;
  // Must follow the order of MediumView::Kind entry by entry; a kind added there needs its name at
  // the same place here.
  const char* kinds[] = {"none", "unreadable", "blank", "imagedisk", "raw"};
  Json j{{"file", v.file}, {"kind", kinds[static_cast<int>(v.kind)]}};
  if (v.kind == K::Unreadable) j["error"] = v.error;
  if (v.kind == K::Imd) {
    j["tracks"] = v.tracks;
    j["cylinders"] = v.cylinders;
    j["heads"] = v.heads;
    j["comment"] = v.comment;
  }
  // Tests the pointer, not the kind, so it serves a raw image and a recognised ImageDisk file
  // alike; an unrecognised one has neither key.
  if (v.format) {
    j["format"] = HexText(v.format->id);
    j["formatName"] = std::string(formats::FormatKey(v.format->id));
  }
  if (v.kind == K::Raw) j["driveCanRead"] = v.driveCanRead;
  return j;
}

// An absent drive keeps its place in the array with only "drive" and "present", so the array has
// two entries, A: first.
void PrintJson(Context& c, const DrivesConfig& config) {
  Json drives = Json::array();
  for (int i = 0; i < 2; ++i) {
    const DriveConfig& d = config.drives[i];
    Json j{{"drive", std::string(1, static_cast<char>('A' + i)) + ":"}, {"present", d.present}};
    if (d.present) {
      j["kind"] = DriveKindName(d.kind);
      j["biosType"] = d.biosType;
      j["medium"] = MediumJson(ViewOf(c, d));
      j["faults"] = Faults(d);
    }
    drives.push_back(j);
  }
  // With real drives, an empty string for a letter means that drive is absent.
  Json inUse{{"kind", "emulated"}};
  if (const auto real = RealDrives())
    inUse = Json{{"kind", "real"}, {"A:", (*real)[0]}, {"B:", (*real)[1]}};
  const Json doc{{"inUse", inUse},
                 {"configuration", c.ConfigPath()},
                 {"written", fs::exists(c.ConfigPath())},
                 {"driver",
                  {{"installed", config.driverInstalled},
                   {"version", VersionText(DriverVersion{config.driverVersion})},
                   {"old", DriverVersion{config.driverVersion} < kMinimumDriverVersion},
                   {"controller", ControllerText(config.controller)}}},
                 {"drives", drives}};
  // File names and comments need not be valid UTF-8, and dump throws on such bytes by default; the
  // replace handler puts a replacement character there instead.
  c.out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

VerbRun Define(CLI::App& app) {
  auto json = std::make_shared<bool>(false);
  app.add_flag("--json", *json, "as JSON");
  return [json](Context& c) {
    DrivesConfig config;
    // Loaded once and handed to either printer, so both describe the same configuration.
    if (!c.Load(config)) return kExitFailed;
    if (*json) {
      PrintJson(c, config);
    } else {
      PrintText(c, config);
    }
    return kExitOk;
  };
}

}  // namespace

const Verb kStatus{"status", "show the driver, the drives and their media",
                   "sectorix-drive status --json", Define};

}  // namespace sx::cli::drive
