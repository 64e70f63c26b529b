// The TI disk the ti-* commands work on: the floppy in a drive or a V9T9
// image file, held whole while a command works on it (a DiskFiles).
#pragma once

#include <memory>
#include <string>

#include "ti99/disk_files.h"

namespace sx::cli {

struct Env;

class TiSource {
 public:
  TiSource();
  ~TiSource();
  TiSource(const TiSource&) = delete;
  TiSource& operator=(const TiSource&) = delete;

  // "A:" or an image's path. False, with the failure said on `env`, when
  // it cannot be read.
  bool Open(Env& env, const std::string& source);
  ti99::Disk& Disk() { return files_.Disk(); }
  ti99::TiFiles& Files() { return files_.Files(); }
  // Writes what changed; false, with the failure said, when it could not.
  bool Commit(Env& env);
  // "'disk.dsk'" or "the disk in A:".
  const std::string& What() const { return what_; }

 private:
  std::string what_;
  std::unique_ptr<ti99::CatalogListing> listing_;
  std::unique_ptr<ti99::DriveLayer> layer_;
  ti99::DiskFiles files_;
};

}  // namespace sx::cli
