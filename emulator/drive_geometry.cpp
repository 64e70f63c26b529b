// What a drive reports of formats: the media types it takes, and the
// geometry of the disk in it, found, selected or deduced.
#include <algorithm>
#include <cstring>

#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

DISK_GEOMETRY GeometryOf(const PhysicalFormat& f) {
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = f.cylinders;
  g.MediaType = static_cast<MEDIA_TYPE>(f.id);
  g.TracksPerCylinder = f.heads;
  g.SectorsPerTrack = f.sectors;
  g.BytesPerSector = f.BytesPerSector();
  return g;
}

}  // namespace

bool EmulatedDrives::Impl::OnMediaTypes(Request& r) {
  const std::vector<PhysicalFormat> formats = AllowedFormats(Rules(r.d));
  const std::size_t room = r.out ? r.outSize / sizeof(DISK_GEOMETRY) : 0;
  if (room == 0 && !formats.empty()) {
    r.error = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  const std::size_t n = std::min(room, formats.size());
  for (std::size_t k = 0; k < n; ++k) {
    const DISK_GEOMETRY g = GeometryOf(formats[k]);
    std::memcpy(r.out + k * sizeof g, &g, sizeof g);
  }
  r.returned = static_cast<DWORD>(n * sizeof(DISK_GEOMETRY));
  if (n < formats.size()) {
    r.error = ERROR_MORE_DATA;
    return false;
  }
  return true;
}

bool EmulatedDrives::Impl::OnGeometry(Request& r) {
  if (!r.NeedOut(sizeof(DISK_GEOMETRY))) return false;
  DriveState& d = r.d;
  if (!MediumReady(d, r.error)) return false;
  std::optional<PhysicalFormat> f = SelectedFormat(d);
  if (!f) {
    const bool deducing = d.deduction && Rules(d).extendedAccess;
    f = Identify(d, deducing);
    d.mounted = f;
    if (f && d.constants && d.constants->formatId == kCustomFormat) d.constants.reset();
    if (!f && deducing) {
      // No catalog format fits: describe what the disk holds, and keep
      // that description as the current media constants.
      f = DeduceUniformFormat(*d.medium, d.cfg.kind);
      if (f) {
        d.mounted = f;
        d.customFirstSector = f->firstSector;
        d.constants = ConstantsOn(d, *f);
      }
    }
  }
  if (!f && TiManager(d)) {
    // Format 0: the TI manager offers to format such a disk.
    const DISK_GEOMETRY none{};
    std::memcpy(r.out, &none, sizeof none);
    r.returned = sizeof none;
    return true;
  }
  if (!f) {
    r.error = ERROR_UNRECOGNIZED_MEDIA;
    return false;
  }
  const DISK_GEOMETRY g = GeometryOf(*f);
  std::memcpy(r.out, &g, sizeof g);
  r.returned = sizeof g;
  return true;
}

}  // namespace sx::emulator
