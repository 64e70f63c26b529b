/*
 * Loads an image file or a floppy whole into memory, sets up TiFiles over that disk and writes the
 * result back. layer_ tells the two apart: null means the image, and both Disk() and Commit go by
 * it. Opening or loading has to succeed before Files() is used, because files_ is created as the
 * last step.
 */
#include "ti99/disk_files.h"

#include "driver/requests.h"
#include "platform/device_io.h"

namespace sx::ti99 {

std::string DiskFiles::OpenImage(const std::string& path) {
  path_ = path;
  layer_ = nullptr;
  if (std::string why = ti99::ReadImageFile(path, image_); !why.empty()) return why;
  files_ = std::make_unique<ti99::TiFiles>(image_.disk);
  return {};
}

std::string DiskFiles::OpenFloppy(DriveLayer& layer, const std::string& drive) {
  layer_ = &layer;
  devicePath_ = layer.DevicePath(drive);
  if (!layer.EnableExtendedDriver(devicePath_) ||
      !layer.OpenTiDisk(devicePath_, OpenMode::Catalog, true)) {
    // The layer's two flags separate a damaged header from a disk that could not be opened or read
    // that far.
    if (layer.HeaderRead() && !layer.VolumeParsed()) return "the volume header of the disk is damaged";
    return "the disk cannot be read";
  }
  return LoadFloppy(layer, drive);
}

std::string DiskFiles::LoadFloppy(DriveLayer& layer, const std::string& drive) {
  layer_ = &layer;
  devicePath_ = layer.DevicePath(drive);
  CachedDiskSectors sectors(layer);
  std::uint32_t failed = 0;
  if (!floppy_.Load(sectors, failed)) return "sector " + std::to_string(failed) + " cannot be read";
  files_ = std::make_unique<ti99::TiFiles>(floppy_);
  return {};
}

std::string DiskFiles::Commit() {
  if (!layer_) {
    std::string why = ti99::WriteImageFile(path_, image_);
    return why.empty() ? why : "the image could not be replaced: " + why;
  }
  // Comes from the geometry and volume kept since the disk was opened; opening a new handle does
  // not change them.
  const SectorLayout layout = layer_->DiskLayout();
  // The catalog's handle was opened for reading. The new one needs a lock of its own, as the old
  // lock ended with its handle.
  if (!layer_->OpenDiskHandle(devicePath_, driver::OpenMode::Write) ||
      !layer_->LockVolume(layer_->Disk())) {
    // The error text is fetched before CloseDisk, whose own calls could replace the error.
    std::string why = "the disk cannot be written: " + driver::SystemErrorString();
    layer_->CloseDisk();
    return why;
  }
  // From the last sector back: data, then descriptors, the index and the
  // header last, so that a write that stops leaves the old catalog.
  const auto& changed = floppy_.Changed();
  // The set is in ascending order, so walking it backwards writes changed sectors 0, 1, 5 and 40
  // as 40, 5, 1, 0.
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    if (layer_->WriteSector(*it, layout, floppy_.Get(*it).data(), ti99::kSectorBytes)) continue;
    layer_->CloseDisk();
    return "sector " + std::to_string(*it) + " could not be written";
  }
  layer_->CloseDisk();
  return {};
}

}  // namespace sx::ti99
