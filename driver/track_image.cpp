/*
 * Moves track bytes between memory and the image file at the file's current position, so the order
 * of the calls alone decides where each track lands.
 */
#include "driver/track_image.h"

#include "platform/device_io.h"

namespace sx::driver {
namespace {

// Type 0: the file holds the disk's tracks one after another, as read.
class PassThrough final : public TrackImage {
 public:
  bool Write(const TrackImageContext& ctx, int, std::uint32_t, std::uint32_t,
             const std::uint8_t* bytes, std::uint32_t count, std::uint32_t& accounted) override {
    accounted = 0;
    if (count == 0) return true;
    DWORD written = 0;
    const bool ok = platform::Io().WriteFile(ctx.file, bytes, count, &written) != FALSE;
    // Handed back whatever the result, so the caller can compare it with the count it asked for.
    accounted = written;
    return ok;
  }
  bool Read(const TrackImageContext& ctx, int, std::uint32_t, std::uint8_t* buffer,
            std::uint32_t count, std::uint32_t& accounted) override {
    accounted = 0;
    if (count == 0) return true;
    DWORD read = 0;
    const bool ok = platform::Io().ReadFile(ctx.file, buffer, count, &read) != FALSE;
    // A read at the end of a file succeeds with a count of 0, so true alone does not mean the
    // buffer was filled.
    accounted = read;
    return ok;
  }
};

}  // namespace

TrackImage& PassThroughTrackImage() {
  static PassThrough instance;
  return instance;
}

}  // namespace sx::driver
