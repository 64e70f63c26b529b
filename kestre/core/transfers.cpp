// The transfers' entry points and the read of a floppy into an image.
#include "kestre/core/transfers.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "kestre/core/bad_sectors.h"
#include "kestre/core/messages.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"
#include "platform/file_names.h"

namespace sx::kestre {
namespace {

using platform::Io;

std::string FirstBadSectorText() {
  return JoinLines({"Error while reading disk.", "Please use Kestre in true DOS or in Windows 95/98",
                    "if this disk's content is precious for you.",
                    "The underlying Sectorix driver makes it very ",
                    "difficult to read a disk with errors.",
                    "Choose [OK] if you want to try to read the disk",
                    "anyway or [Cancel] to simply abort.", "", "Cancel is strongly suggested!"});
}

// The image file being read into, appended to as the sectors come. It takes
// the place of an existing file only when kept: a read that cannot write its
// image leaves the user's previous file as it was.
class ImageOut {
 public:
  explicit ImageOut(const std::string& path) { file_.Create(path, FILE_SHARE_READ); }

  bool Open() const { return file_.Open(); }
  bool Append(std::span<const std::uint8_t> bytes) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(bytes.size());
    return Io().WriteFile(file_.Handle(), bytes.data(), size, &written) && written == size;
  }
  // What was read, whole or in part, goes into place.
  bool Keep() { return file_.Commit(); }

 private:
  platform::ReplacingFile file_;
};

// Read-only files are replaced too.
void AllowReplacing(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(platform::FsPath(path), error))) return;
  fs::permissions(platform::FsPath(path), fs::perms::owner_write, fs::perm_options::add, error);
}

}  // namespace

DiskTransfers::DiskTransfers(DriveLayer& layer, CatalogRows& rows, TransferView& view)
    : layer_(layer), rows_(rows), view_(view) {}

bool DiskTransfers::Disk_Read(const std::string& drive, const std::string& imagePath) {
  return Run(kReadTitle, kReadCaption, imagePath,
             [&] { return ReadDiskToImage(drive, imagePath); });
}

bool DiskTransfers::Disk_Write(const std::string& imagePath, const std::string& drive) {
  return Run(kWriteTitle, kWriteCaption, imagePath,
             [&] { return WriteImageWithFormatOffer(imagePath, drive); });
}

bool DiskTransfers::Run(const char* label, const char* caption, const std::string& imagePath,
                        const std::function<bool()>& transfer) {
  if (busy_) return false;
  busy_ = true;
  view_.ShowImagePath(imagePath);
  Progress().title = label;
  rows_.ClearLists();
  view_.BringCatalogToFront();
  Progress().shown = true;
  Update();
  const bool done = transfer();
  // Whatever the outcome.
  ShowTitled(caption, kDoneText);
  Progress().errorsShown = Progress().sourceLabelsShown = false;
  Update();
  busy_ = false;
  return done;
}

bool DiskTransfers::ReadDiskToImage(const std::string& drive, const std::string& imagePath) {
  layer_.ClearAbort();
  Progress().shown = Progress().abortShown = true;
  SetStatus("");
  const std::string path = layer_.DevicePath(drive);
  // The image is replaced only once the floppy has been found to be a TI
  // disk: a read that cannot start leaves the file alone.
  const bool read = layer_.EnableExtendedDriver(path) &&
                    layer_.OpenTiDisk(path, OpenMode::Read, true) && ReadSectors(path, imagePath);
  layer_.CloseDisk();
  layer_.DisableExtendedDriver(path);
  Progress().abortShown = false;
  Update();
  return read;
}

bool DiskTransfers::ReadSectors(const std::string& path, const std::string& imagePath) {
  const VolumeInfo& v = layer_.DiskVolume();
  const auto total = static_cast<std::uint32_t>(v.sectorsPerTrack * v.tracks * v.sides);
  AllowReplacing(imagePath);
  ImageOut out(imagePath);
  if (!out.Open()) {
    layer_.ShowLastError();
    return false;
  }
  // Puts the image in place, with `result` unless that fails.
  auto keep = [&](bool result) {
    if (out.Keep()) return result;
    layer_.ShowLastError();
    return false;
  };
  const SectorLayout layout = layer_.DiskLayout();
  const Sector unreadable = [] {
    Sector s;
    s.fill(kUnreadableFill);
    return s;
  }();
  BadSectorRecord record;
  std::uint32_t bad = 0;
  auto aborted = [&] {
    SetStatus("Aborted while " + Progress().status);
    return keep(false);
  };
  for (std::uint32_t n = 0; n < total; ++n) {
    view_.ProcessEvents();
    SetStatus("Reading sector " + std::to_string(n));
    Sector sector;
    const bool good = layer_.ReadSector(n, layout, bad == 0, sector);
    if (!good) {
      if (++bad == 1) {
        view_.ProcessEvents();
        if (layer_.AbortRequested()) return aborted();
        // Cancel keeps the sectors read so far.
        if (ShowTitled(kReadCaption, FirstBadSectorText(), ui::Buttons::OkCancel) != ui::Answer::Ok)
          return keep(false);
        Progress().errors = "Bad Sector(s): " + std::to_string(n);
        Progress().errorsShown = true;
      } else {
        Progress().errors += ", " + std::to_string(n);
      }
      Update();
      record.Mark(n);
      // The driver is begun afresh and the drive reopened after an error;
      // what was read before a failure there is kept.
      if (!layer_.EnableExtendedDriver(path)) return keep(false);
      if (!layer_.OpenDiskHandle(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL)) {
        layer_.ShowLastError();
        return keep(false);
      }
    }
    // An image that cannot be written is dropped: the previous file stays.
    if (!out.Append(good ? sector : unreadable)) {
      layer_.ShowLastError();
      return false;
    }
    if (layer_.AbortRequested()) return aborted();
  }
  if (bad > 0 && !out.Append(record.Bytes())) {
    layer_.ShowLastError();
    return false;
  }
  if (!keep(true)) return false;
  SetStatus("Success! - Total read sectors:" + std::to_string(total));
  return true;
}

void DiskTransfers::SetStatus(const std::string& text) {
  Progress().status = text;
  Update();
}

}  // namespace sx::kestre
