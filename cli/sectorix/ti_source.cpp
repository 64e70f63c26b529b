/*
 * Gives the ti-* commands one disk to work on, whatever it comes from: Open loads it from a drive
 * or an image, the command changes it through Files(), and Commit writes it back. Both steps print
 * their own failure, so a caller only has to return its exit code.
 */
#include "cli/sectorix/ti_source.h"

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"

namespace sx::cli {

TiSource::TiSource() = default;

TiSource::~TiSource() {
  // The drive as it was found: no handle, no lock, no extended mode.
  if (layer_) layer_->Shutdown();
}

bool TiSource::Open(Env& env, const std::string& source) {
  std::string why;
  if (ParseDriveLetter(source)) {
    const std::string drive = DriveName(source);
    what_ = "the disk in " + drive;
    // Made before the layer, which is given a reference to it; as the earlier member it is also
    // destroyed after the layer.
    listing_ = std::make_unique<ti99::CatalogListing>();
    layer_ = std::make_unique<ti99::DriveLayer>(*listing_);
    why = files_.OpenFloppy(*layer_, drive);
  } else {
    what_ = "'" + source + "'";
    why = files_.OpenImage(source);
  }
  if (why.empty()) return true;
  Fail(env, what_ + ": " + why);
  return false;
}

bool TiSource::Commit(Env& env) {
  if (std::string why = files_.Commit(); !why.empty()) {
    Fail(env, what_ + ": " + why);
    return false;
  }
  return true;
}

}  // namespace sx::cli
