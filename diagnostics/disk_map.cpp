#include "diagnostics/disk_map.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "diagnostics/drive_reports.h"
#include "driver/client.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"

// GCC 12 at -O3 warns wrongly about overlapping copies inside std::string
// assignments (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace sx::diagnostics {
namespace {

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // Room for one short piece of a line; anything past 63 characters is cut. Longer lines are
  // joined from pieces, as IdItems does.
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The sector number is left out, since it is what varies inside the braces of a group.
bool SameGroup(const driver::SectorId& a, const driver::SectorId& b) {
  return a.cylinder == b.cylinder && a.head == b.head && a.sizeCode == b.sizeCode;
}

// The map file: bytes as they are, no line-end translation. It is written
// beside its name and put in place when the scan ends, so that an earlier
// map stays when this one cannot be written; the first write that fails
// ends the writing.
class MapFile {
 public:
  explicit MapFile(const std::string& path) : open_(file_.Create(path, FILE_SHARE_READ)) {}
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  bool Open() const { return open_; }
  bool Failed() const { return error_ != ERROR_SUCCESS; }
  DWORD Error() const { return error_; }
  // Each line goes straight to the file, so a scan cut short keeps every
  // finished track.
  void Line(const std::string& text) {
    // After the first failure nothing more is written, so error_ keeps the cause of that failure.
    if (!open_ || Failed()) return;
    const std::string line = text + '\n';
    DWORD written = 0;
    auto& io = platform::Io();
    // A short write counts as a failure even when the call itself reports success.
    if (!io.WriteFile(file_.Handle(), line.data(), static_cast<DWORD>(line.size()), &written) ||
        written != line.size())
      Fail(io.GetLastError());
  }
  // Puts the map in place, or keeps the earlier one when this one failed.
  void Close() {
    if (!open_) return;
    // Makes a second Close, or a Line after it, do nothing.
    open_ = false;
    if (Failed()) {
      file_.Abandon();
    } else if (!file_.Commit()) {
      Fail(platform::Io().GetLastError());
    }
  }

 private:
  // A short write may leave no error code, and zero would read as "not failed"; a full disk stands
  // in for it.
  void Fail(DWORD error) { error_ = error != ERROR_SUCCESS ? error : ERROR_DISK_FULL; }

  // Must stay declared before open_, whose initialiser calls Create on it: members are built in
  // the order of declaration.
  platform::ReplacingFile file_;
  bool open_;
  DWORD error_ = ERROR_SUCCESS;
};

bool ConfirmStop(const DiskMapOptions& options) {
  ui::MessageBox box;
  box.caption = "Mapping Floppy Disk " + options.driveName;
  box.text = kMapStopQuestion;
  box.buttons = ui::Buttons::YesNo;
  // No is the default, so a careless Enter carries on with the scan.
  box.defaultButton = ui::Answer::No;
  box.icon = ui::Icon::Exclamation;
  box.centre = true;
  box.parent = options.parent;
  return ui::Current().ShowMessage(box) == ui::Answer::Yes;
}

void ShowOutcome(bool succeeded, const std::string& failure) {
  ui::MessageBox box;
  box.caption = kMapCaption;
  box.text = succeeded ? kMapSucceeded : failure;
  box.buttons = ui::Buttons::Ok;
  box.icon = succeeded ? ui::Icon::Information : ui::Icon::Error;
  box.parent = ui::Parent::None();
  ui::Current().ShowMessage(box);
}

std::string WriteFailedText(DWORD error, bool scanStopped) {
  // The driver and file calls made since the failure may have replaced the last error, so the
  // saved one is set again before its text is fetched.
  platform::Io().SetLastError(error);
  std::string text = kMapWriteFailed + driver::SystemErrorString();
  if (scanStopped) text += kMapWriteStopped;
  return text;
}

}  // namespace

std::string DriverVersionLine(const std::optional<driver::DriverVersion>& version) {
  if (!version) return "Sectorix Driver - unknown";
  return "Sectorix Driver " + driver::VersionText(*version);
}

// `cylinders` is a count, not the last number: a last cylinder of 82 gives 83, printed as "#53".
// The full 256 takes three digits, "#100".
std::string ScanHeaderLine(unsigned controllerKind, unsigned biosType, unsigned cylinders,
                           unsigned heads) {
  return Printf("A%c D%02X #%02X H%01X", driver::ControllerKindName(controllerKind)[0], biosType, cylinders,
                heads);
}

// Cylinder 10, head 1, rate 2 in MFM gives "c0Ah01x02MFM ", with the space that parts it from the
// IDs.
std::string TrackLinePrefix(unsigned cylinder, unsigned head, unsigned dataRate,
                            driver::Encoding encoding) {
  return Printf("c%02Xh%02Xx%02X%s ", cylinder, head, dataRate,
                encoding == driver::Encoding::FM ? "FM" : "MFM");
}

std::string NothingFoundLine(unsigned cylinder, unsigned head) {
  return Printf("c%02Xh%02X - Nothing found", cylinder, head);
}

// Joins neighbouring IDs that differ only in the sector number: sectors 1, 2, 3 of cylinder 0,
// head 0, size 2 become "C00 H00 R{01 02 03} N02 ", and a lone sector 1 "C00 H00 R01 N02 ". The
// order read is kept, duplicates included, and equal groups with something else between them stay
// apart.
std::string IdItems(std::span<const driver::SectorId> ids) {
  std::string out;
  std::size_t i = 0;
  while (i < ids.size()) {
    const driver::SectorId& first = ids[i];
    if (i + 1 < ids.size() && SameGroup(ids[i + 1], first)) {
      out += Printf("C%02X H%02X R{%02X", unsigned{first.cylinder}, unsigned{first.head},
                    unsigned{first.sector});
      std::size_t j = i + 1;
      for (; j < ids.size() && SameGroup(ids[j], ids[j - 1]); ++j)
        out += Printf(" %02X", unsigned{ids[j].sector});
      out += Printf("} N%02X ", unsigned{ids[j - 1].sizeCode});
      // j is the first ID outside the group, and the next item starts there.
      i = j;
    } else {
      out += Printf("C%02X H%02X R%02X N%02X ", unsigned{first.cylinder}, unsigned{first.head},
                    unsigned{first.sector}, unsigned{first.sizeCode});
      ++i;
    }
  }
  return out;
}

// A format ending at cylinder 79 is scanned to 82, one ending at 253 only to 255.
unsigned ScanLastCylinder(std::uint8_t formatLastCylinder) {
  // A one-byte sum would wrap for 253 and up, and a one-byte counter could
  // never pass 255: stop at the last cylinder a request can name.
  return std::min(unsigned{formatLastCylinder} + 3u, 255u);
}

DiskMapOutcome WriteDiskMap(const DiskMapOptions& options) {
  const std::string& path = options.devicePath;
  MapFile file(options.file);
  if (!file.Open()) {
    ui::Refusal(kMapCreateCaption, kMapCreateText, ui::Parent::None());
    return DiskMapOutcome::NoFile;
  }

  // Preparing the driver.
  const driver::Client drive(path);
  driver::Switch customMode(drive, driver::Switch::Which::CustomFormatMode, true);
  driver::StepRate stepRate(drive, options.slowStepRate);
  driver::SelectedFormat custom(drive, driver::kCustomFormat);
  driver::MediaConstants constants =
      drive.GetMediaConstants().value_or(driver::DefaultMediaConstants());
  const unsigned lastCylinder = ScanLastCylinder(constants.lastCylinder);
  constants.lastCylinder = static_cast<std::uint8_t>(lastCylinder);
  const unsigned cylinders = lastCylinder + 1;
  const unsigned heads = constants.heads;

  file.Line(options.programLine);
  file.Line(DriverVersionLine(drive.Version()));
  // Asked one after the other, in the order the line gives them.
  const unsigned controllerKind = drive.ControllerKind();
  const unsigned biosType = drive.BiosDriveType();
  file.Line(ScanHeaderLine(controllerKind, biosType, cylinders, heads));

  ui::Ui& ui = ui::Current();
  const std::string title = "Mapping Floppy Disk " + options.driveName;
  auto message = [&](unsigned cylinder) {
    return Printf("Scanning cylinder %u of %u", cylinder, cylinders);
  };
  ui::ProgressOptions window;
  window.title = title;
  window.message = message(0);
  window.maximum = static_cast<int>(cylinders);
  window.canStop = true;
  window.appModal = true;
  window.showTimes = true;
  window.programIcon = true;
  window.parent = ui::Parent::None();
  std::unique_ptr<ui::Progress> progress = ui.OpenProgress(window);
  progress->SetTitle(title);

  bool goOn = true;
  bool anyFound = false;
  // A driver that cannot read sector IDs at all (a kernel floppy driver
  // without raw commands) says so once: no track would tell more.
  std::uint32_t noIdsError = 0;
  for (unsigned cylinder = 0; goOn && noIdsError == 0 && cylinder <= lastCylinder; ++cylinder) {
    // The one point where the user can stop: between cylinders.
    progress->ProcessEvents();
    if (!progress->Update(static_cast<int>(cylinder), message(cylinder)) ||
        progress->StopPressed()) {
      if (ConfirmStop(options)) {
        goOn = false;
        break;
      }
      progress->Resume();
    }

    ui::BusyCursor busy;
    unsigned head = 0;
    do {
      bool found = false;
      // Every rate, each in MFM and then in FM.
      for (const driver::DataRate rate : driver::kDataRates) {
        for (const driver::Encoding encoding : {driver::Encoding::MFM, driver::Encoding::FM}) {
          if (!goOn || noIdsError != 0) break;
          constants.dataRate = rate;
          constants.encoding = encoding;
          goOn = drive.SetMediaConstants(constants) && goOn;
          const auto ids = drive.ReadSectorIds(static_cast<std::uint8_t>(cylinder),
                                               static_cast<std::uint8_t>(head), kMapIdRoom);
          if (!ids && drive.LastError() == ERROR_SX_NO_RAW_COMMANDS)
            noIdsError = ERROR_SX_NO_RAW_COMMANDS;
          if (ids && !ids->empty()) {
            file.Line(TrackLinePrefix(cylinder, head, driver::CodeOf(rate), encoding) +
                      IdItems(*ids));
            found = true;
          }
        }
      }
      if (!found) {
        file.Line(NothingFoundLine(cylinder, head));
        drive.EmptyTrackReset();
      }
      anyFound = anyFound || found;
      ++head;
    } while (goOn && noIdsError == 0 && head < heads);
    // A map that cannot be written is no use: scanning on would only take
    // the time.
    if (file.Failed()) goOn = false;
  }

  progress->Close();
  const bool writeFailed = file.Failed();
  if (!goOn) file.Line(kMapAborted);
  file.Close();

  // The driver back as it was, in the order its switches are known to go.
  const bool released = custom.Restore();
  const bool customModeBack = customMode.Restore();
  stepRate.Restore();

  std::string failure = kMapFailed;
  if (file.Failed()) {
    failure = WriteFailedText(file.Error(), writeFailed);
  } else if (goOn && !anyFound) {
    failure = kMapNothingFound;
  }
  const bool nothingFound = failure == kMapNothingFound;
  if (nothingFound && noIdsError != 0) {
    drive.SetLastError(noIdsError);
    failure += "\n\n" + driver::SystemErrorString();
  }
  const bool succeeded = goOn && released && customModeBack && failure == kMapFailed;
  ShowOutcome(succeeded, failure);
  if (succeeded) return DiskMapOutcome::Succeeded;
  return nothingFound ? DiskMapOutcome::NothingFound : DiskMapOutcome::Errors;
}

void GetDiskMap(DiskMapOptions options, std::string& mapFile) {
  ui::FileDialog dialog;
  dialog.kind = ui::FileDialogKind::Save;
  dialog.parent = options.parent;
  dialog.message = kMapDialogMessage;
  dialog.folder = ".";
  dialog.name = mapFile;
  dialog.wildcard = kMapWildcard;
  dialog.flags = ui::kOverwritePrompt | ui::kHideReadOnly | ui::kChangeDir;
  const std::optional<ui::FileChoice> chosen = ui::Current().ChooseFile(dialog);
  // Cancelling leaves the remembered name as it was.
  if (!chosen) return;
  // Remembered before the scan, so the name is offered again even if the map fails.
  mapFile = chosen->path;
  options.file = mapFile;
  WriteDiskMap(options);
}

}  // namespace sx::diagnostics
