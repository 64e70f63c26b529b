// The seam between the drive session and the image layouts: the session moves
// whole tracks (or single sectors over bad spots) and hands them to a
// TrackImage, which decides where in the image file their bytes go.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace sx::driver {

struct TrackImageContext {
  HANDLE file;                 // the image file, positioned where the next bytes go or come from
  DISK_GEOMETRY geometry;      // the disk's geometry
};

class TrackImage {
 public:
  virtual ~TrackImage() = default;
  // Stores `count` bytes of disk track `track`, beginning at sector index
  // `firstSector`. Returns success; `accounted` is the count the layout
  // accounts for (the session compares it with `count`).
  virtual bool Write(const TrackImageContext& ctx, int layoutType, std::uint32_t track,
                     std::uint32_t firstSector, const std::uint8_t* bytes, std::uint32_t count,
                     std::uint32_t& accounted) = 0;
  // Fills `buffer` with up to `count` bytes of disk track `track` from the
  // file. Returns success; `accounted` is the count delivered.
  virtual bool Read(const TrackImageContext& ctx, int layoutType, std::uint32_t track,
                    std::uint8_t* buffer, std::uint32_t count, std::uint32_t& accounted) = 0;
};

// Every layout type as type 0: bytes pass through unchanged.
TrackImage& PassThroughTrackImage();

}  // namespace sx::driver
