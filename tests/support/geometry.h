// DISK_GEOMETRY records as the driver reports them, built in one line.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace sx::support {

inline DISK_GEOMETRY Geometry(std::int64_t cylinders, std::uint32_t id, DWORD heads, DWORD sectors,
                              DWORD bytesPerSector) {
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = cylinders;
  g.MediaType = static_cast<MEDIA_TYPE>(id);
  g.TracksPerCylinder = heads;
  g.SectorsPerTrack = sectors;
  g.BytesPerSector = bytesPerSector;
  return g;
}

}  // namespace sx::support
