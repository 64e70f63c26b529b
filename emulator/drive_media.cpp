// The emulated drives' configuration and media: read from their files when
// they changed, written back when the medium changed.
#include <iostream>

#include "emulator/drive_state.h"
#include "emulator/media_file.h"
#include "emulator/trace.h"

namespace sx::emulator {

const std::string& EmulatedDrives::Impl::Path() {
  if (configPath.empty()) configPath = DrivesConfigPath();
  return configPath;
}

// The stamp is taken before loading, so a change made during the load shows up as a new stamp next
// time. It is recorded after a failed load too, so a malformed file is reported once per change
// and not at each call.
void EmulatedDrives::Impl::RefreshConfig() {
  const Stamp stamp = StatFile(Path());
  if (configLoaded && stamp == configStamp) return;
  DrivesConfig c;
  std::string error;
  if (LoadDrivesConfig(Path(), c, &error)) {
    config = std::move(c);
  } else {
    Report(error + "; the drives keep their previous settings");
  }
  configStamp = stamp;
  configLoaded = true;
}

// The settings are copied at each call, so new bad sectors apply without rereading the disk. Only
// another path, format or file stamp reloads the medium.
void EmulatedDrives::Impl::RefreshDrive(DriveState& d) {
  d.cfg = config.drives[d.index];
  FollowClockSetting(d);
  const std::string path = ResolveMediumPath(Path(), d.cfg.medium);
  const Stamp stamp = StatFile(path);
  if (d.mediumLoaded && path == d.mediumPath && d.cfg.format == d.mediumFormat &&
      stamp == d.mediumStamp)
    return;
  LoadMedium(d, path, stamp);
}

void EmulatedDrives::Impl::LoadMedium(DriveState& d, const std::string& path, const Stamp& stamp) {
  if (d.dirty) Report(std::string(1, d.Letter()) + ": unsaved changes to the medium are dropped");
  d.medium.reset();
  d.broken = false;
  d.dirty = false;
  d.mediaError.clear();
  d.mounted.reset();
  d.constants.reset();
  d.mediumPath = path;
  d.mediumFormat = d.cfg.format;
  d.mediumStamp = stamp;
  // Set even when the load below fails, so a broken file is not tried again until it, its path or
  // its format changes.
  d.mediumLoaded = true;
  if (path.empty()) return;
  std::string error;
  d.medium = LoadMediumFile(path, d.cfg.format, &error);
  if (!d.medium) {
    d.broken = true;
    d.mediaError = error;
    Report(std::string(1, d.Letter()) + ": " + error);
  }
}

// The medium file the configuration names for the drive now; the one this
// process has when the file cannot be read.
std::string EmulatedDrives::Impl::ConfiguredMedium(const DriveState& d) {
  DrivesConfig now;
  if (!LoadDrivesConfig(Path(), now)) return d.mediumPath;
  return ResolveMediumPath(Path(), now.Drive(d.Letter()).medium);
}

bool EmulatedDrives::Impl::SaveMedium(DriveState& d) {
  if (!d.dirty || !d.medium) return true;
  // Another process took the disk out or put another in: what was written
  // here belongs to no file any more, and must not overwrite either.
  if (const std::string now = ConfiguredMedium(d); now != d.mediumPath) {
    const std::string error = "the medium " + d.mediumPath + " is no longer in the drive (" +
                              (now.empty() ? std::string("it was ejected") : now + " is") +
                              "): the changes made to it are not saved";
    if (d.mediaError != error) Report(std::string(1, d.Letter()) + ": " + error);
    d.mediaError = error;
    return false;
  }
  std::string path = d.mediumPath;
  std::uint32_t format = d.mediumFormat;
  std::string error;
  if (!SaveMediumFile(path, *d.medium, format, &error)) {
    // The unlock, the close and the session's retries each try again: the
    // reason is said once.
    if (d.mediaError != error) Report(std::string(1, d.Letter()) + ": " + error);
    d.mediaError = error;
    return false;
  }
  d.dirty = false;
  d.mediaError.clear();
  if (path != d.mediumPath) {
    std::string moved = std::string(1, d.Letter()) + ": " + d.mediumPath +
                        " cannot hold the medium as a raw image any more; it is now kept in " +
                        path;
    if (path != d.mediumPath + ".imd")
      moved += " (" + d.mediumPath + ".imd is another file, left as it was)";
    Report(moved);
  }
  if (path != d.mediumPath || format != d.mediumFormat) RecordMedium(d, path, format);
  d.mediumStamp = StatFile(d.mediumPath);
  return true;
}

// The medium now lives in another file or format: the configuration must
// say so too, or the next process would read the old one.
void EmulatedDrives::Impl::RecordMedium(DriveState& d, const std::string& path,
                                        std::uint32_t format) {
  // Kept because mediumPath is overwritten next, while the check against the configuration needs
  // the old value.
  const std::string oldPath = d.mediumPath;
  d.mediumPath = path;
  d.mediumFormat = format;
  d.cfg.medium = path;
  d.cfg.format = format;
  const DrivesConfigLock lock(Path());
  if (!lock.Held()) {
    Report(lock.Error());
    return;
  }
  // Loaded again under the lock, so that settings other programs saved meanwhile are kept.
  DrivesConfig fresh;
  std::string error;
  if (!LoadDrivesConfig(Path(), fresh, &error)) {
    Report(error);
    return;
  }
  DriveConfig& dc = fresh.drives[d.index];
  // If the drive has been given another medium since, that choice stands.
  if (ResolveMediumPath(Path(), dc.medium) != oldPath) return;
  // An unmoved medium keeps its path as written in the file, which may be relative.
  if (path != oldPath) dc.medium = path;
  dc.format = format;
  if (!SaveDrivesConfig(Path(), fresh, &error)) {
    Report(error);
    return;
  }
  config = fresh;
  configStamp = StatFile(Path());
}

void EmulatedDrives::Impl::Report(const std::string& message) {
  // One line each, whatever a medium's name holds; the programs' standard
  // streams escape the rest (ui/safe_output.h).
  std::string line;
  for (const char c : message) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::cerr << "sectorix emulated drives: " << line << "\n";
  TraceLine("# " + message);
}

}  // namespace sx::emulator
