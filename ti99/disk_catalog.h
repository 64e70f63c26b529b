// The catalog of the floppy in a drive and of an image file, with the disk
// manager's messages for what cannot be listed.
#pragma once

#include <string_view>

#include "ti99/catalog.h"
#include "ti99/drive_layer.h"
#include "ti99/image_file.h"

namespace sx::ti99 {

// How listing a volume ended.
enum class CatalogResult {
  Listed,
  Refused,        // not a TI disk, or it could not be opened or read: said
  DamagedHeader,  // a TI disk whose volume header does not parse: a note row says so
  Cut,            // a directory's listing ended at a sector that cannot be read
};

// The catalog of the floppy in `drive`: the drive row, the volume row and
// the root. The disk stays open in `layer` for further directories, and the
// driver in its extended mode.
CatalogResult CatalogDrive(DriveLayer& layer, std::string_view drive, Catalog& catalog);
// The same for an image file: its volume row and the root. Refusals are
// shown as for a floppy, with the system's text when the file cannot be
// opened.
CatalogResult CatalogImage(ImageFileSectors& image, CatalogListing& listing, Catalog& catalog);

// The text shown for a file without the "DSK" mark of an image.
inline constexpr char kNotV9T9Text[] = "Invalid image file: not a V9T9 TI disk image.";
// The text shown for an image too short to hold its header and root index.
inline constexpr char kImageTooShortText[] = "The file is too short to be a TI disk image.";

}  // namespace sx::ti99
