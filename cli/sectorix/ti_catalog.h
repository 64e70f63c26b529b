// `sectorix ti-catalog`: the TI-99/4A catalog of the floppy in a drive or of
// a V9T9 image file, as kestre's three lists show it (the file list once
// for the root and once for each subdirectory), in text or as JSON.
#pragma once

#include <iosfwd>

#include "cli/sectorix/command_line.h"

namespace sx::cli {

// The listing goes to `out`, notes on what could not be listed to `err`;
// the catalog's own messages through ui::Current(). 0 when everything was
// listed, else 1.
int RunTiCatalog(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace sx::cli
