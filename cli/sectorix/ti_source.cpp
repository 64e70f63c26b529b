#include "cli/sectorix/ti_source.h"

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "kestre/core/drive_layer.h"
#include "platform/device_io.h"

namespace sx::cli {

// The floppy, opened as the catalog opens it; the disk handle stays open.
struct TiSource::Floppy {
  kestre::CatalogListing listing;
  kestre::DriveLayer layer{listing};
  std::string path;
  ~Floppy() { layer.Shutdown(); }
};

TiSource::TiSource() = default;
TiSource::~TiSource() = default;

ti99::Disk& TiSource::Disk() { return floppy_ ? floppyDisk_ : image_.disk; }

bool TiSource::Open(Env& env, const std::string& source) {
  source_ = source;
  if (ParseDriveLetter(source)) {
    const std::string drive = DriveName(source);
    what_ = "the disk in " + drive;
    floppy_ = std::make_unique<Floppy>();
    floppy_->path = floppy_->layer.DevicePath(drive);
    if (!floppy_->layer.EnableExtendedDriver(floppy_->path) ||
        !floppy_->layer.OpenTiDisk(floppy_->path, kestre::OpenMode::Catalog, true)) {
      if (floppy_->layer.HeaderRead() && !floppy_->layer.VolumeParsed())
        Fail(env, "the volume header of " + what_ + " is damaged");
      else
        env.err.flush();
      return false;
    }
    kestre::CachedDiskSectors sectors(floppy_->layer);
    std::uint32_t failed = 0;
    if (!floppyDisk_.Load(sectors, failed)) {
      Fail(env, "sector " + std::to_string(failed) + " of " + what_ + " cannot be read");
      return false;
    }
  } else {
    what_ = "'" + source + "'";
    if (std::string why = ti99::ReadImageFile(source, image_); !why.empty()) {
      Fail(env, what_ + ": " + why);
      return false;
    }
  }
  files_ = std::make_unique<ti99::TiFiles>(Disk());
  return true;
}

bool TiSource::Commit(Env& env) {
  if (!floppy_) {
    if (std::string why = ti99::WriteImageFile(source_, image_); !why.empty()) {
      Fail(env, what_ + " could not be replaced: " + why);
      return false;
    }
    return true;
  }
  kestre::DriveLayer& layer = floppy_->layer;
  const kestre::SectorLayout layout = layer.DiskLayout();
  constexpr DWORD kWriteFlags = FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL;
  if (!layer.OpenDiskHandle(floppy_->path, GENERIC_WRITE, kWriteFlags)) {
    layer.ShowLastError();
    return false;
  }
  if (!layer.LockVolume(layer.DiskHandle())) return false;
  // From the last sector back: data, then descriptors, the index and the
  // header last, so that a write that stops leaves the old catalog.
  for (auto it = floppyDisk_.Changed().rbegin(); it != floppyDisk_.Changed().rend(); ++it) {
    const std::uint32_t n = *it;
    if (!layer.WriteSector(n, layout, floppyDisk_.Get(n).data(), ti99::kSectorBytes)) {
      Fail(env, "sector " + std::to_string(n) + " of " + what_ + " could not be written");
      return false;
    }
  }
  layer.CloseDisk();
  return true;
}

}  // namespace sx::cli
