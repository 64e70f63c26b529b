/*
 * Formats a floppy through the driver one track at a time, then, if chosen, writes the two sectors
 * that make it an empty TI disk and reads it back. GoFormat copies the choices and runs
 * BeginFormatting, which switches the driver over and locks the volume, then FormatTracks, which
 * ends with InitialiseAndVerify. The format handle and the abort request live in the layer, so a
 * run has to give back what it took: handle, format selection, time switch and extended mode.
 * Progress reaches the window through display_ and Update.
 */
#include "kestre/core/formatter.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "driver/client.h"
#include "kestre/core/ti99_names.h"
#include "platform/device_buffer.h"
#include "platform/device_io.h"
#include "ti99/messages.h"
#include "ti99/volume.h"

namespace sx::kestre {
namespace {

using platform::Io;

// The driver's format-time switch: off while formatting, on again after.
constexpr std::uint8_t kTimeSwitchOff = 0x00;
constexpr std::uint8_t kTimeSwitchOn = 0xFF;

std::string NotReadyText() {
  return JoinLines({"The device is not ready.", "This usually means the drive door is open,",
                    "the media is invalid (e.g. wrong density),", "or the media is damaged."});
}

std::string DefectiveSectorText(std::uint32_t n) {
  return JoinLines({"Sector # " + std::to_string(n) + " has been found defective. ",
                    "This sector is vital for a TI disk. This makes this disk unusable.",
                    "The verifying process will be aborted. Please don't use this disk."});
}

std::string AbortQuestion(const std::string& what) {
  return "Are you sure you want to abort " + what + " the disk  [OK]? " + kLineBreak;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string BadTrackText() {
  return JoinLines({"At least one sector has been found bad on this track.",
                    "A disk with bad sectors is useless with Kestre.",
                    "No bad sector will be marked, but don't use this disk.",
                    "This task will now be aborted.", ""});
}

Formatter::Formatter(DriveLayer& layer, std::string& selectedDrive, FormatterView& view)
    : layer_(layer), view_(view), selectedDrive_(selectedDrive), choices_(selectedDrive) {
  choices_.SetWarnings(layer_.Warnings());
}

bool Formatter::Select(FormatterList list, int position) {
  if (!choices_.Select(list, position)) return false;
  display_.errors.clear();
  display_.errorsShown = false;
  Update();
  return true;
}

bool Formatter::SelectDrive(int option) { return choices_.SelectDrive(option); }

void Formatter::SetDiskName(const std::string& name) { choices_.SetDiskName(name); }

void Formatter::Load(const std::string& paramsPath) {
  paramsPath_ = paramsPath;
  display_.progressLabel = kCurrentTrackLabel;
  display_.progressShown = display_.abortShown = false;
  choices_.LoadFormatParms(paramsPath_);
  Update();
}

void Formatter::Close(bool commandLine) {
  // A command line run leaves the user's saved choices as they were, and before Load there is no
  // path to save to.
  if (!commandLine && !paramsPath_.empty()) choices_.SaveFormatParms(paramsPath_);
}

bool Formatter::GoFormat() {
  // A second start from inside the first run's event processing.
  if (display_.running) return false;
  display_.running = true;
  display_.progressLabel = kCurrentTrackLabel;
  display_.progressShown = true;
  Update();
  // A copy: the choices may change while the run lets the window work.
  const FormatParams params = choices_.Params();
  const bool formatted = FormatDisk(selectedDrive_, params);
  ShowTitled(kFormatterTitle, kDoneText);
  // Cleared after the closing message, so a start made while it is open is refused as well.
  display_.running = false;
  Update();
  return formatted;
}

void Formatter::PresetFormatter(const std::string& drive, const ImageInfo& image) {
  view_.ShowWindow();
  choices_.Preset(drive, image);
  display_.errors.clear();
  display_.errorsShown = false;
  Update();
}

bool Formatter::FormatDisk(const std::string& drive, const FormatParams& params) {
  // Each step ends the driver's extended mode itself when it fails.
  return BeginFormatting(drive, params.mediaType) && FormatTracks(drive, params);
}

// Prepares the drive in a fixed order: extended mode, format selection, time switch, then the
// handle that stays open for the tracks. Once the extended mode is on, a failure goes through
// FormatFailed, which undoes these steps.
bool Formatter::BeginFormatting(const std::string& drive, std::uint32_t identifier) {
  CloseFormatHandle();
  const std::string path = layer_.DevicePath(drive);
  // It says why not itself.
  if (!layer_.EnableExtendedDriver(path)) return false;
  const driver::Client requests(path);
  if (!requests.SelectFormat(identifier)) return FormatFailed(path);
  requests.SetFormatTimeSwitchByte(kTimeSwitchOff);
  // Locked until the format ends (EndFormatting unlocks it).
  if (!OpenFormatHandle(path) || !layer_.FormatDrive().LockVolume() ||
      !layer_.FormatDrive().DismountVolume())
    return FormatFailed(path);
  return true;
}

// Formats track by track and asks about an abort between tracks. Both exits call EndFormatting
// before the extended mode is switched off, since unlocking and releasing the format still use the
// driver.
bool Formatter::FormatTracks(const std::string& drive, const FormatParams& params) {
  const std::string path = layer_.DevicePath(drive);
  layer_.ClearAbort();
  display_.errors.clear();
  display_.errorsShown = false;
  display_.abortShown = true;
  view_.BringForward();
  Update();
  // All of side 0 before side 1.
  for (std::int32_t h = params.firstHead; h <= params.lastHead; ++h) {
    for (std::int32_t c = params.firstCylinder; c <= params.lastCylinder; ++c) {
      SetCurrentTrack(" Formatting Track: " + std::to_string(c) + " - Side: " + std::to_string(h + 1));
      const auto cu = static_cast<std::uint32_t>(c), hu = static_cast<std::uint32_t>(h);
      // Cylinder and head are given as first and last, so one request covers one track and the
      // window gets a turn after it.
      bool stop = !FormatOneTrack(params.mediaType, cu, cu, hu, hu);
      if (!stop) {
        view_.ProcessEvents();
        stop = layer_.AbortRequested() && AbortConfirmed(AbortQuestion("formatting"));
        if (stop) SetCurrentTrack("Aborted while " + display_.currentTrack);
      }
      if (stop) {
        EndFormatting(drive);
        layer_.DisableExtendedDriver(path);
        return false;
      }
    }
  }
  SetCurrentTrack("Success! - " + display_.currentTrack);
  EndFormatting(drive);
  layer_.DisableExtendedDriver(path);
  // Waits until the format handle is closed and the extended mode is off, because it opens the
  // disk anew for plain writes. Its result is not passed on: true tells that the tracks were
  // formatted.
  if (params.initialise) InitialiseAndVerify(drive, params);
  return true;
}

bool Formatter::FormatOneTrack(std::uint32_t identifier, std::uint32_t firstCylinder,
                               std::uint32_t lastCylinder, std::uint32_t firstHead,
                               std::uint32_t lastHead) {
  const driver::Client& format = layer_.FormatDrive();
  if (!format.Held()) return false;
  if (format.FormatTracks(identifier, firstCylinder, lastCylinder, firstHead, lastHead))
    return true;
  // Shown whatever the warnings switch says: the run ends here.
  const bool notReady = format.LastError() == ERROR_NOT_READY;
  ShowTitled(kFormatterTitle, notReady ? NotReadyText() : driver::SystemErrorString(257));
  return false;
}

// Unlocks and closes what BeginFormatting left open and restores the driver's switches, on failure
// too. The result tells whether the unlock worked.
bool Formatter::EndFormatting(const std::string& drive) {
  const std::string path = layer_.DevicePath(drive);
  // As the system's drive list is asked again after a format.
  Io().GetLogicalDrives();
  if (!layer_.FormatDrive().Held() && !OpenFormatHandle(path)) {
    layer_.ShowLastError();
    RestoreDriverSwitches(path);
    return false;
  }
  const bool unlocked = layer_.FormatDrive().UnlockVolume();
  if (!unlocked) layer_.ShowLastError();
  CloseFormatHandle();
  RestoreDriverSwitches(path);
  Io().GetLogicalDrives();
  return unlocked;
}

// Writes the header and an empty index, then, if asked, reads the disk through a second handle
// opened for reading. A failure after an open closes the disk before it returns.
bool Formatter::InitialiseAndVerify(const std::string& drive, const FormatParams& params) {
  const std::string path = layer_.DevicePath(drive);
  layer_.CloseDisk();
  if (!layer_.OpenDiskHandle(path, driver::OpenMode::Write)) {
    layer_.ShowLastError();
    return false;
  }
  if (!layer_.LockVolume(layer_.Disk()) || !WriteHeaderAndRoot(params)) {
    layer_.CloseDisk();
    return false;
  }
  layer_.CloseDisk();
  if (!params.verify) return true;
  if (!layer_.OpenDiskHandle(path, driver::OpenMode::Read)) {
    layer_.ShowLastError();
    return false;
  }
  const bool verified = layer_.LockVolume(layer_.Disk()) && VerifyTracks(params);
  layer_.CloseDisk();
  return verified;
}

// Sector 0 gets the volume header and sector 1 zeros, which stand for an index without files. The
// parameters hold last numbers, so 1 is added for counts: last cylinder 39 and last head 1 make 40
// tracks and 2 sides.
bool Formatter::WriteHeaderAndRoot(const FormatParams& params) {
  const Sector header = BuildVolumeHeader(Upper(params.diskName), params.lastCylinder + 1,
                                          params.lastHead + 1, params.sectorsPerTrack,
                                          params.density);
  const Sector root{};
  const auto sides = static_cast<std::uint32_t>(params.lastHead + 1);
  const SectorLayout layout{static_cast<std::uint32_t>(params.lastCylinder + 1),
                            static_cast<std::uint32_t>(params.sectorsPerTrack), sides, sides,
                            kSectorBytes};
  const Sector* sectors[] = {&header, &root};
  for (std::uint32_t n = 0; n < 2; ++n) {
    // WriteSector has shown the system's text already.
    if (layer_.WriteSector(n, layout, sectors[n]->data(), kSectorBytes)) continue;
    ShowTitled(kFormatterTitle, DefectiveSectorText(n));
    return false;
  }
  return true;
}

// Reads one track at a time into the same buffer and stops at the first that fails. With 40
// cylinders side 0 runs from 0 to 39 and side 1 from 39 to 0, so step 0 of side 1 reads cylinder
// 39.
bool Formatter::VerifyTracks(const FormatParams& params) {
  display_.progressLabel = kVerifyingLabel;
  Update();
  const auto perTrack = static_cast<std::uint32_t>(params.sectorsPerTrack);
  const auto lastHead = static_cast<std::uint32_t>(params.lastHead);
  const auto lastCylinder = static_cast<std::uint32_t>(params.lastCylinder);
  platform::DeviceBuffer track(perTrack * kSectorBytes);
  // Side 1 from the last cylinder down, the way the TI numbers it.
  for (std::uint32_t s = 0; s <= lastHead; ++s) {
    for (std::uint32_t l = 0; l <= lastCylinder; ++l) {
      const std::uint32_t cylinder = s == 0 ? l : lastCylinder - l;
      if (!layer_.SeekDevice(layer_.Disk(), TrackOffset(cylinder, s, lastHead, perTrack))) {
        ShowTitled(kFormatterTitle, DefectiveSectorText(l));
        return false;
      }
      const driver::Transfer read = layer_.Disk().Read({track.data(), track.size()});
      // A short read counts as bad. The result is kept while events are handled, so a confirmed
      // abort ends the run before a bad track is reported.
      const bool ok = read.ok && read.done == track.size();
      view_.ProcessEvents();
      if (layer_.AbortRequested() && AbortConfirmed(AbortQuestion("verifying"))) {
        SetCurrentTrack("Aborted at " + display_.currentTrack);
        return false;
      }
      // Set before the result is judged, so the display names the failed track while its message
      // is open.
      SetCurrentTrack("Current Track: " + std::to_string(cylinder) + " - Side: " +
                      std::to_string(s + 1));
      if (!ok) {
        ShowTitled(kFormatterTitle, BadTrackText());
        return false;
      }
    }
  }
  SetCurrentTrack("Success! - " + std::to_string((lastHead + 1) * (lastCylinder + 1)) +
                  " tracks verified.");
  return true;
}

// Closes the old client before it is replaced, then binds a new one to this path in the layer,
// where FormatOneTrack and EndFormatting find it.
bool Formatter::OpenFormatHandle(const std::string& path) {
  CloseFormatHandle();
  layer_.FormatDrive() = driver::Client(path);
  return layer_.FormatDrive().Open(driver::OpenMode::Format);
}

void Formatter::CloseFormatHandle() {
  layer_.FormatDrive().Close();
}

// Undoes the time switch and format selection of BeginFormatting. It uses a client of its own
// because EndFormatting and FormatFailed no longer hold the format handle by then.
void Formatter::RestoreDriverSwitches(const std::string& path) {
  const driver::Client drive(path);
  drive.SetFormatTimeSwitchByte(kTimeSwitchOn);
  drive.ReleaseFormat();
}

bool Formatter::FormatFailed(const std::string& path) {
  // Shown first, before the cleanup calls below can replace the system's last error.
  layer_.ShowLastError();
  CloseFormatHandle();
  // A format left selected would be what the drive reports from now on.
  RestoreDriverSwitches(path);
  layer_.DisableExtendedDriver(path);
  return false;
}

// Cancel clears the request, so that the next track does not ask again; OK leaves it set.
bool Formatter::AbortConfirmed(const std::string& question) {
  if (ShowTitled(kFormatterTitle, question, ui::Buttons::OkCancel) == ui::Answer::Ok) return true;
  layer_.ClearAbort();
  return false;
}

void Formatter::SetCurrentTrack(const std::string& text) {
  display_.currentTrack = text;
  Update();
}

}  // namespace sx::kestre
