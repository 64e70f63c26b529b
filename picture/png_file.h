// Rasters as PNG files' bytes, through libpng.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/disk_picture.h"

namespace sx::picture {

// Empty, with `error` set, when libpng refuses.
std::vector<std::uint8_t> EncodePng(const Raster& raster, std::string& error);
// The raster of a PNG file's bytes, as RGB; nothing, with `error`, for bytes
// that are no PNG.
std::optional<Raster> DecodePng(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace sx::picture
