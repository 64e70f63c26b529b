// Files replaced whole (platform/replacing_file.h): written beside their
// place under another name and moved over the old one, so that a reader (or
// a run cut short) finds either the old file or the new one, never half.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sx::rescue {

// False with `error` (naming the file and the system's reason) when the new
// file could not be written or moved into place; the old one is then kept.
bool ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes,
                     std::string& error);

}  // namespace sx::rescue
