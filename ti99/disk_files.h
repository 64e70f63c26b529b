// A TI disk held whole while its files change: an image file, or the floppy
// the drive layer opened. What changed goes back at once: an image is
// replaced whole, a floppy's changed sectors are written through the drive
// layer as its writes are, data first and the header last.
#pragma once

#include <memory>
#include <string>

#include "ti99/disk.h"
#include "ti99/drive_layer.h"
#include "ti99/files.h"

namespace sx::ti99 {

class DiskFiles {
 public:
  // Empty when the image is read, else why not.
  std::string OpenImage(const std::string& path);
  // The floppy in `drive`, opened as the catalog opens it (which shows its
  // messages); empty when it is read, else why not.
  std::string OpenFloppy(DriveLayer& layer, const std::string& drive);
  // The floppy the layer has open already (its catalog listed), through
  // its track cache.
  std::string LoadFloppy(DriveLayer& layer, const std::string& drive);

  ti99::Disk& Disk() { return layer_ ? floppy_ : image_.disk; }
  ti99::TiFiles& Files() { return *files_; }
  // Empty when the changes are written, else why not.
  std::string Commit();

 private:
  std::string path_;
  ti99::ImageFile image_;
  DriveLayer* layer_ = nullptr;
  std::string devicePath_;
  ti99::Disk floppy_;
  std::unique_ptr<ti99::TiFiles> files_;
};

}  // namespace sx::ti99
