// The transfers' entry points and the read of a floppy into an image.
#include "kestre/core/transfers.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "kestre/core/ti99_names.h"
#include "platform/device_io.h"
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#include "ti99/bad_sectors.h"
#include "ti99/messages.h"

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
// the place of an existing file only when the read completes: a read that
// cannot write its image leaves the user's previous file as it was, and one
// that ends early keeps what it read beside it.
class ImageOut {
 public:
  explicit ImageOut(const std::string& path) : path_(path) { file_.Create(path, FILE_SHARE_READ); }

  bool Open() const { return file_.Open(); }
  bool Append(std::span<const std::uint8_t> bytes) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(bytes.size());
    if (!Io().WriteFile(file_.Handle(), bytes.data(), size, &written) || written != size)
      return false;
    sectors_ += static_cast<std::uint32_t>(size / kSectorBytes);
    return true;
  }
  // The whole image goes into place.
  bool Keep() { return file_.Commit(); }
  // What was read goes into place, or beside the existing file.
  bool KeepPartial() { return file_.CommitPartial(); }
  // " - 5 sectors kept in keep.partial.dsk; keep.dsk left as it was".
  std::string KeptText() const {
    const std::string kept =
        " - " + std::to_string(sectors_) + (sectors_ == 1 ? " sector kept in " : " sectors kept in ");
    if (file_.KeptPath() == path_ || file_.KeptPath().empty()) return kept + path_;
    return kept + file_.KeptPath() + "; " + path_ + " left as it was";
  }

 private:
  std::string path_;
  platform::ReplacingFile file_;
  std::uint32_t sectors_ = 0;
};

// "40 tracks, 2 sides, 9 sectors per track (720 sectors)".
std::string ExtentText(std::uint32_t tracks, std::uint32_t sides, std::uint32_t sectors) {
  return std::to_string(tracks) + (tracks == 1 ? " track, " : " tracks, ") +
         std::to_string(sides) + (sides == 1 ? " side, " : " sides, ") +
         std::to_string(sectors) + " sectors per track (" +
         std::to_string(tracks * sides * sectors) + " sectors)";
}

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

bool DiskTransfers::DiskRead(const std::string& drive, const std::string& imagePath) {
  return Run(kReadTitle, kReadCaption, imagePath,
             [&] { return ReadDiskToImage(drive, imagePath); });
}

bool DiskTransfers::DiskWrite(const std::string& imagePath, const std::string& drive) {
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

SectorLayout DiskTransfers::ReadExtent(std::string& warning) {
  const VolumeInfo& v = layer_.DiskVolume();
  const DISK_GEOMETRY& g = layer_.DiskGeometry();
  SectorLayout disk = layer_.DiskLayout();
  disk.tracks = static_cast<std::uint32_t>(g.Cylinders.QuadPart);
  disk.sides = g.TracksPerCylinder;
  const auto tracks = static_cast<std::uint32_t>(v.tracks);
  const auto sides = static_cast<std::uint32_t>(v.sides);
  const auto sectors = static_cast<std::uint32_t>(v.sectorsPerTrack);
  const std::string said = "The disk's header says " + ExtentText(tracks, sides, sectors);
  // The header tells the TI what it holds; the drive tells how much there
  // is to read. A header that says nothing or more than there is cannot
  // be the disk's.
  if (tracks == 0 || sectors == 0) {
    ShowTitled(kReadCaption, said + ": it does not say how the disk is laid out, so it is not "
                                    "read. Nothing was written to the file.");
    return {};
  }
  const std::string has = ExtentText(disk.tracks, disk.sides, disk.sectorsPerTrack);
  if (tracks > disk.tracks || sides > disk.sides || sectors > disk.sectorsPerTrack) {
    ShowTitled(kReadCaption, said + ", more than the disk in the drive has: " + has +
                                 ". It is not read. Nothing was written to the file.");
    return {};
  }
  if (tracks * sides * sectors == disk.tracks * disk.sides * disk.sectorsPerTrack) return disk;
  // A volume that says what it is (its sector count agrees) and is laid on
  // a larger disk, as a 40-track image written onto an 80-track floppy: read
  // in the disk's order its second side would land elsewhere in the image.
  if (static_cast<std::int32_t>(tracks * sides * sectors) == v.totalSectors &&
      sectors == disk.sectorsPerTrack) {
    warning = " (the volume's own " + ExtentText(tracks, sides, sectors) + "; the disk has " +
              has + ")";
    return layer_.DiskLayout();
  }
  warning = " (the header says " + ExtentText(tracks, sides, sectors) + "; the disk has " + has +
            ", all read)";
  return disk;
}

bool DiskTransfers::ReadSectors(const std::string& path, const std::string& imagePath) {
  std::string warning;
  const SectorLayout layout = ReadExtent(warning);
  const std::uint32_t total = layout.tracks * layout.sides * layout.sectorsPerTrack;
  if (total == 0) return false;
  AllowReplacing(imagePath);
  ImageOut out(imagePath);
  if (!out.Open()) {
    layer_.ShowLastError(imagePath);
    return false;
  }
  // Puts what was read in place (beside an existing file), says where, and
  // gives false.
  auto keepPartial = [&](const std::string& status) {
    if (!out.KeepPartial()) {
      layer_.ShowLastError();
      return false;
    }
    SetStatus(status + out.KeptText());
    return false;
  };
  const Sector unreadable = [] {
    Sector s;
    s.fill(kUnreadableFill);
    return s;
  }();
  BadSectorRecord record;
  std::uint32_t bad = 0;
  auto aborted = [&] { return keepPartial("Aborted while " + Progress().status); };
  for (std::uint32_t n = 0; n < total; ++n) {
    view_.ProcessEvents();
    SetStatus("Reading sector " + std::to_string(n));
    Sector sector;
    const bool good = layer_.ReadSector(n, layout, bad == 0, sector);
    if (!good) {
      if (++bad == 1) {
        view_.ProcessEvents();
        if (layer_.AbortRequested()) return aborted();
        // Cancel keeps the sectors read so far, and stops as Abort does.
        if (ShowTitled(kReadCaption, FirstBadSectorText(), ui::Buttons::OkCancel) != ui::Answer::Ok) {
          layer_.RequestAbort();
          return keepPartial("Cancelled at sector " + std::to_string(n));
        }
        Progress().errors = "Bad Sector(s): " + std::to_string(n);
        Progress().errorsShown = true;
      } else {
        Progress().errors += ", " + std::to_string(n);
      }
      Update();
      record.Mark(n);
      // The driver is begun afresh and the drive reopened after an error;
      // what was read before a failure there is kept.
      const std::string stopped = "Stopped at sector " + std::to_string(n);
      if (!layer_.EnableExtendedDriver(path)) return keepPartial(stopped);
      if (!layer_.OpenDiskHandle(path, driver::OpenMode::Read)) {
        layer_.ShowLastError();
        return keepPartial(stopped);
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
  if (!out.Keep()) {
    layer_.ShowLastError();
    return false;
  }
  SetStatus("Success! - Total read sectors:" + std::to_string(total) + warning);
  return true;
}

void DiskTransfers::SetStatus(const std::string& text) {
  Progress().status = text;
  Update();
}

}  // namespace sx::kestre
