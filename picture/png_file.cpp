/*
 * Converts between a Raster and the bytes of a PNG file with libpng's simplified interface. Both
 * ways use 8-bit RGB with unpadded rows, which is the layout Raster itself has, and both report a
 * failure as an empty result with a message in `error`, which is left alone on success.
 */
#include "picture/png_file.h"

#include <png.h>

#include <cstring>

namespace sx::picture {
namespace {

// Nothing larger is drawn; a larger file is no picture of ours.
constexpr png_uint_32 kMaxSide = 16384;

std::string Reason(const png_image& image) {
  return image.message[0] ? std::string(image.message) : std::string("libpng gave no reason");
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::string& error) {
  png_image image;
  // libpng expects the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, raster.rgb.data(), 0, nullptr)) {
    error = "The picture could not be encoded: " + Reason(image);
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.rgb.data(), 0, nullptr)) {
    error = "The picture could not be encoded: " + Reason(image);
    png_image_free(&image);
    return {};
  }
  // `size` now holds the bytes really written.
  bytes.resize(size);
  return bytes;
}

std::optional<Raster> DecodePng(std::span<const std::uint8_t> bytes, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = "not a PNG file: " + Reason(image);
    return std::nullopt;
  }
  // Only the header has been read so far, so this check comes before memory is taken for pixels:
  // at most 16384 * 16384 * 3 = 805306368 bytes.
  if (image.width > kMaxSide || image.height > kMaxSide) {
    error = "the PNG file is larger than any picture of a disk";
    png_image_free(&image);
    return std::nullopt;
  }
  // Overrides the file's own format, so libpng converts grey and palette images too. Transparent
  // pixels blend onto the zeroed buffer, that is, onto black.
  image.format = PNG_FORMAT_RGB;
  Raster raster;
  raster.width = static_cast<int>(image.width);
  raster.height = static_cast<int>(image.height);
  raster.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, raster.rgb.data(), 0, nullptr)) {
    error = "the PNG file is damaged: " + Reason(image);
    png_image_free(&image);
    return std::nullopt;
  }
  return raster;
}

}  // namespace sx::picture
