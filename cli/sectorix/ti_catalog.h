// `sectorix ti-catalog`: the TI-99/4A catalog of the floppy in a drive or of
// a V9T9 image file, as kestre's three lists show it (the file list once
// for the root and once for each subdirectory), in text or as JSON.
#pragma once

#include <iosfwd>
#include <string>

namespace sx::cli {

struct TiCatalogArgs {
  std::string driveName;  // "A:"; empty for an image file
  std::string file;
  bool json = false;
};

// The listing goes to `out`, notes on what could not be listed to `err`;
// the catalog's own messages through ui::Current(). 0 when everything was
// listed, else 1.
int RunTiCatalog(const TiCatalogArgs& args, std::ostream& out, std::ostream& err);

}  // namespace sx::cli
