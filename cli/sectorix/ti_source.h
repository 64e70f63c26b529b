// The TI disk the ti-* commands work on: the floppy in a drive or a V9T9
// image file, held whole in memory while a command works on it. A change
// goes back at once: the image is replaced whole, the floppy's changed
// sectors are written through kestre's drive layer as its writes are.
#pragma once

#include <memory>
#include <string>

#include "ti99/disk.h"
#include "ti99/files.h"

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
  ti99::Disk& Disk();
  ti99::TiFiles& Files() { return *files_; }
  // Writes what changed; false, with the failure said, when it could not.
  bool Commit(Env& env);
  // "'disk.dsk'" or "the disk in A:".
  const std::string& What() const { return what_; }

 private:
  struct Floppy;
  std::string source_;
  std::string what_;
  ti99::ImageFile image_;
  ti99::Disk floppyDisk_;
  std::unique_ptr<Floppy> floppy_;
  std::unique_ptr<ti99::TiFiles> files_;
};

}  // namespace sx::cli
