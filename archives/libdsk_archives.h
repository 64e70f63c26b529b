// What LibDsk does for archives/archives.h, where the build has it; where it
// has not (no_libdsk.cpp), each call throws the words for that.
#pragma once

#include <string>
#include <vector>

#include "archives/archives.h"

namespace sx::archives::detail {

imd::ImdFile LibDskRead(const std::string& path, const ArchiveFormat& format,
                        const Containment& limits);
std::vector<std::uint8_t> LibDskWrite(const imd::ImdFile& disk, const ArchiveFormat& format,
                                      const Containment& limits);

}  // namespace sx::archives::detail
