// The shared context of sectorix-drive's verbs.
#include "cli/drive/context.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/names.h"
#include "emulator/identify.h"
#include "kinds/image_kind.h"
#include "ui/printable.h"

namespace sx::cli::drive {

namespace fs = std::filesystem;

// Holds what the verbs share: reporting errors with an exit code, loading and saving the drives
// configuration under a lock, and turning option texts and formats into values and back. A verb
// calls Load before it edits and Save when it is done, both on the path fixed here at
// construction. The lock taken by Load lives as long as the Context, so it spans the whole read,
// edit and write.
Context::Context(std::ostream& out, std::ostream& err)
    : out(out), err(err), path_(DrivesConfigPath()) {}

int Context::Usage(const std::string& why) {
  err << "sectorix-drive: " << ui::SafeLine(why) << "\n";
  return kExitUsage;
}

int Context::Fail(const std::string& why) {
  err << "sectorix-drive: " << ui::SafeLine(why) << "\n";
  return kExitFailed;
}

bool Context::Load(DrivesConfig& c) {
  // Taken once and kept: a second Load in the same verb reuses the lock instead of asking for it
  // again.
  if (!lock_) lock_.emplace(path_);
  if (!lock_->Held()) {
    err << "sectorix-drive: " << lock_->Error() << "\n";
    return false;
  }
  std::string error;
  if (!LoadDrivesConfig(path_, c, &error)) {
    err << "sectorix-drive: " << error << "\n";
    return false;
  }
  return true;
}

int Context::Save(const DrivesConfig& c) {
  std::string error;
  if (!SaveDrivesConfig(path_, c, &error)) return Fail(error);
  return kExitOk;
}

bool Context::HoldDrive(char letter) {
  for (const auto& held : drives_)
    if (held.first == letter) return true;
  // The configuration first: drive tools wait for each other there, and
  // meet the volume lock only when a transfer holds it.
  if (!lock_) lock_.emplace(path_);
  if (!lock_->Held()) {
    err << "sectorix-drive: " << lock_->Error() << "\n";
    return false;
  }
  auto lock = std::make_unique<FileLock>(VolumeLockPath(path_, letter), false);
  if (lock->Held()) {
    drives_.emplace_back(letter, std::move(lock));
    return true;
  }
  if (lock->Failure().empty())
    err << "sectorix-drive: " << letter
        << ": is in use by another process; try again when it is done\n";
  else
    err << "sectorix-drive: " << letter << ": the drive cannot be held (" << lock->Failure()
        << ")\n";
  return false;
}

bool Context::HoldDrivesOf(const std::string& file) {
  DrivesConfig c;
  if (!LoadDrivesConfig(path_, c)) return true;  // Load says why, where it matters
  for (const char letter : {'A', 'B'}) {
    const std::string medium = c.Drive(letter).medium;
    std::error_code ec;
    if (!medium.empty() && fs::equivalent(ResolveMediumPath(path_, medium), file, ec) &&
        !HoldDrive(letter))
      return false;
  }
  return true;
}

int Context::FormatArg(const std::string& text, const PhysicalFormat*& f) {
  std::string why;
  const auto format = ParseFormatArg(text, why);
  if (!format) return Usage(why);
  const auto id = &format->id;
  f = FindPhysicalFormat(*id);
  if (f == nullptr) {
    return Fail("the driver knows no format " + HexText(*id) + " (see 'sectorix-drive formats')");
  }
  return kExitOk;
}

char DriveOf(const std::string& text) { return ParseDriveLetter(text).value_or('A'); }

std::optional<bool> ParseYesNo(std::string_view s) {
  if (s == "yes" || s == "on") return true;
  if (s == "no" || s == "off") return false;
  return std::nullopt;
}

std::string FormatText(std::uint32_t id) { return FormatLabel(id); }

std::optional<std::string> UnwritableKind(const std::string& file) {
  const auto kind = kinds::ArchiveKindOfName(file);
  if (!kind || kinds::InfoOf(*kind).written) return std::nullopt;
  const kinds::KindInfo& info = kinds::InfoOf(*kind);
  return std::string(info.name) + " files (." +
         std::string(info.extension) + ") are not written here, as " + file +
         " would be; media are ImageDisk files (.imd) and plain sector images";
}

std::string ShapeText(const PhysicalFormat& f) {
  // Whole kilobytes by integer division: 80 x 2 x 18 x 512 is 1474560 bytes, shown as 1440 kB.
  return std::to_string(f.cylinders) + "/" + std::to_string(f.heads) + "/" +
         std::to_string(f.sectors) + "x" + std::to_string(f.BytesPerSector()) + ", " +
         std::to_string(f.TotalBytes() / 1024) + " kB";
}

const char* ControllerText(ControllerKind controller) {
  return controller == ControllerKind::NEC98 ? "NEC98" : "standard";
}

std::size_t TrackCount(const Medium& m) {
  return static_cast<std::size_t>(
      std::count_if(m.tracks.begin(), m.tracks.end(), [](const Track& t) { return !t.Blank(); }));
}

std::optional<PhysicalFormat> IdentifyAnywhere(const Medium& m, DriveKind kind) {
  FormatRules rules{kind, true, true, 0xFFFFFFFFu};
  if (auto f = IdentifyMedium(m, rules)) return f;
  // The drive's own kind was tried above and wins. After it the first match in this order is
  // returned, so the order decides for a medium that several kinds would accept.
  for (DriveKind k : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD, DriveKind::k525DD40,
                      DriveKind::k8inch}) {
    rules.kind = k;
    if (auto f = IdentifyMedium(m, rules)) return f;
  }
  return std::nullopt;
}

}  // namespace sx::cli::drive
