// Laying tracks down: the standard format-tracks requests, with the
// driver's own sector order or with the caller's sector list.
#include <algorithm>

#include "emulator/drive_state.h"

namespace sx::emulator {

bool EmulatedDrives::Impl::OnFormatTracks(Request& r) {
  if (!r.NeedIn(sizeof(FORMAT_PARAMETERS))) return false;
  return FormatTracks(r.d, r.in, {}, r.error);
}

// FORMAT_PARAMETERS, then the gap and the count of sector numbers (16 bits
// each), then the numbers.
bool EmulatedDrives::Impl::OnFormatTracksEx(Request& r) {
  // The first 24 bytes must be there before the count at offset 22 can be read. A list of 18
  // numbers then needs 24 + 36 = 60 bytes in all.
  if (!r.NeedIn(24)) return false;
  const std::uint16_t count = Get16(r.in + 22);
  if (count == 0 || !r.NeedIn(24u + 2u * count)) {
    r.error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::vector<std::uint16_t> numbers(count);
  for (std::uint16_t k = 0; k < count; ++k) numbers[k] = Get16(r.in + 24 + 2 * k);
  return FormatTracks(r.d, r.in, numbers, r.error);
}

// A format already selected on the drive wins; the request's media type is looked up only when
// there is none, and must be one the drive's rules allow.
bool EmulatedDrives::Impl::FormatTracks(DriveState& d, const std::uint8_t* in,
                                        std::span<const std::uint16_t> numbers, DWORD& error) {
  const std::uint32_t mediaType = Get32(in);
  const std::uint32_t c0 = Get32(in + 4), c1 = Get32(in + 8), h0 = Get32(in + 12),
                      h1 = Get32(in + 16);
  if (!MediumReady(d, error)) return false;
  if (WriteProtected(d)) {
    error = ERROR_WRITE_PROTECT;
    return false;
  }
  std::optional<PhysicalFormat> f = SelectedFormat(d);
  if (!f) {
    const PhysicalFormat* known = FindPhysicalFormat(mediaType);
    if (known && FormatAllowed(Rules(d), *known)) f = *known;
  }
  // Both ranges are inclusive and count from zero, so 80 cylinders allow c1 up to 79. An empty
  // list means the driver's own sector order.
  if (!f || c0 > c1 || c1 >= f->cylinders || h0 > h1 || h1 >= f->heads ||
      (!numbers.empty() && numbers.size() != f->sectors)) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  Medium& m = *d.medium;
  // Decided before the loop, while the medium is still blank. Cylinder 1 landing on position 2
  // means the format steps two positions per cylinder.
  if (m.Blank()) {
    const bool doubled = Position(d, *f, 1) == 2;
    m.wideTracks = d.cfg.kind == DriveKind::k525DD40 || doubled;
  }
  for (std::uint32_t c = c0; c <= c1; ++c) {
    for (std::uint32_t h = h0; h <= h1; ++h) {
      auto place = DiskTrack(d, Position(d, *f, c));
      const TrackPlace where{static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h)};
      // Tracks laid before a failure stay: formatting 4/0 to 5/1 with 5/1 set to fail leaves 4/0,
      // 4/1 and 5/0 changed, and the mounted format untouched.
      if (!place || std::find(d.cfg.formatFailures.begin(), d.cfg.formatFailures.end(), where) !=
                        d.cfg.formatFailures.end()) {
        error = ERROR_WRITE_FAULT;
        return false;
      }
      ChargeTrackFormat(d, Position(d, *f, c));
      Track t = FormattedTrack(*f, static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h),
                               numbers);
      t.cylinder = *place;
      m.TrackAt(*place, static_cast<std::uint8_t>(h)) = std::move(t);
      m.formatId = f->id;
      d.dirty = true;
    }
  }
  d.mounted = f;
  return true;
}

}  // namespace sx::emulator
