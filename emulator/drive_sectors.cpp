// Where the sectors of a format lie on the medium in a drive: the head
// position of a cylinder, the disk track under it, the sectors of a byte
// range, and the IDs a track carries.
#include <algorithm>
#include <cstring>

#include "emulator/drive_state.h"

namespace sx::emulator {

// Head position of logical cylinder `c` in `f` on this drive.
unsigned EmulatedDrives::Impl::Position(const DriveState& d, const PhysicalFormat& f, unsigned c) {
  return HeadPosition(d.cfg.kind, f, c);
}

// The track of the medium under the head at `position`: a 40-track disk
// in an 80-track drive is met at every other position.
std::optional<std::uint16_t> EmulatedDrives::Impl::DiskTrack(const DriveState& d,
                                                             unsigned position) {
  return MediumTrackAt(d.cfg.kind, d.medium->wideTracks, position);
}

const BadSector* EmulatedDrives::Impl::BadSectorAt(const DriveState& d, std::uint16_t c,
                                                   std::uint8_t h, std::uint8_t r) const {
  for (const auto& b : d.cfg.badSectors) {
    if (b.cylinder == c && b.head == h && b.record == r) return &b;
  }
  return nullptr;
}

const WeakSector* EmulatedDrives::Impl::WeakSectorAt(const DriveState& d, std::uint16_t c,
                                                     std::uint8_t h, std::uint8_t r) const {
  for (const auto& w : d.cfg.weakSectors) {
    if (w.cylinder == c && w.head == h && w.record == r) return &w;
  }
  return nullptr;
}

// Finds the sectors covering [first, last] sector indexes of `f`.
void EmulatedDrives::Impl::Locate(DriveState& d, const PhysicalFormat& f, std::uint64_t first,
                                  std::uint64_t last, std::vector<Slot>& slots) {
  slots.clear();
  const std::uint64_t perTrack = f.sectors;
  const unsigned heads = f.heads;
  for (std::uint64_t k = first; k <= last;) {
    const std::uint64_t trackIndex = k / perTrack;
    const auto c = static_cast<std::uint16_t>(trackIndex / heads);
    const auto h = static_cast<std::uint8_t>(trackIndex % heads);
    const TrackLayout layout = LayoutOf(f, c, h);
    std::vector<std::uint8_t> numbers = layout.sectorNumbers;
    std::sort(numbers.begin(), numbers.end());
    Track* t = nullptr;
    const unsigned position = Position(d, f, c);
    if (auto place = DiskTrack(d, position)) t = d.medium->FindTrack(*place, h);
    const bool readable = t && !t->Blank() && SameDensity(t->rate, f.rate) &&
                          t->encoding == layout.encoding;
    // A single-density system track holds fewer sectors than the format's
    // tracks; the driver still moves it as a whole track of the format.
    const bool shortTrack = layout.sectors < perTrack;
    const std::uint64_t trackEnd = std::min(last, (trackIndex + 1) * perTrack - 1);
    for (; k <= trackEnd; ++k) {
      Slot slot;
      slot.position = position;
      slot.deletedMark = layout.deletedMarks;
      const std::uint64_t s = k % perTrack;
      Sector* sector = nullptr;
      if (readable && s < numbers.size()) {
        slot.perTrack = static_cast<unsigned>(t->sectors.size());
        slot.rate = t->rate;
        slot.encoding = t->encoding;
        for (std::size_t at = 0; at < t->sectors.size(); ++at) {
          Sector& candidate = t->sectors[at];
          // An ID the controller cannot find is no match.
          if (candidate.fault != SectorFault::Missing && candidate.record == numbers[s] &&
              candidate.sizeCode == layout.sizeCode) {
            sector = &candidate;
            slot.rotation = static_cast<unsigned>(at);
            break;
          }
        }
      }
      if (!sector && readable && shortTrack && s >= numbers.size()) {
        slot.beyondShortTrack = true;
      } else if (!sector) {
        slot.fault = SectorFault::Missing;
      } else {
        slot.fault = sector->fault;
        if (const BadSector* bad = BadSectorAt(d, t->cylinder, h, sector->record))
          slot.fault = bad->fault;
        if (slot.fault != SectorFault::Missing) slot.sector = sector;
        slot.weak = WeakSectorAt(d, t->cylinder, h, sector->record);
      }
      slots.push_back(slot);
    }
  }
}

// The sectors holding bytes [offset, offset + n) of `f`.
std::vector<Slot> EmulatedDrives::Impl::Reach(DriveState& d, const PhysicalFormat& f,
                                              std::uint64_t offset, std::uint64_t n) {
  const std::uint64_t bps = f.BytesPerSector();
  std::vector<Slot> slots;
  Locate(d, f, offset / bps, (offset + n - 1) / bps, slots);
  return slots;
}

bool EmulatedDrives::Impl::OnReadSectorIds(Request& r) {
  if (!r.NeedIn(2)) return false;
  DriveState& d = r.d;
  const std::uint8_t cylinder = r.in[0], head = r.in[1];
  if (!MediumReady(d, r.error)) return false;
  const MediaConstants c = CurrentConstants(d);
  const unsigned position = c.cylinderShift ? 2u * cylinder : cylinder;
  const Track* t = nullptr;
  if (auto place = DiskTrack(d, position)) t = d.medium->FindTrack(*place, head);
  const DataRate setting = ControllerRate(c.dataRate);
  // What the setting reads on this drive: 300 kbit/s in a 360 rpm drive
  // is the double-density 250 of a 300 rpm one.
  const bool fast = DriveRpm(d.cfg.kind) == 360;
  auto reads = [&](DataRate recorded) {
    const bool dd = recorded == DataRate::k250 || recorded == DataRate::k300;
    if (dd) return setting == (fast ? DataRate::k300 : DataRate::k250);
    return recorded == setting;
  };
  const bool found =
      t && !t->Blank() && reads(t->rate) && t->encoding == c.encoding;
  const std::size_t room = r.out ? r.outSize / kSectorIdSize : 0;
  auto put = [&](std::size_t n, const Sector& s) {
    std::uint8_t* id = r.out + n * kSectorIdSize;
    std::memset(id, 0, 4);
    id[4] = s.cylinder;
    id[5] = s.head;
    id[6] = s.record;
    id[7] = s.sizeCode;
  };
  // Room for one ID asks for the next to pass the head, as a controller's
  // READ ID does. A drive without a clock has no head angle: the head
  // stands before the index, its track's last ID just gone by, so that a
  // program starting after it starts at the first sector.
  if (room == 1 && found) {
    std::optional<std::size_t> at = ChargeNextId(d, position, *t);
    if (!d.clock) {
      for (std::size_t k = t->sectors.size(); k-- > 0 && !at;)
        if (t->sectors[k].fault != SectorFault::Missing) at = k;
    }
    if (!at) {
      r.error = ERROR_SECTOR_NOT_FOUND;
      return false;
    }
    put(0, t->sectors[*at]);
    r.returned = kSectorIdSize;
    return true;
  }
  // A listing of the track starts at the index.
  ChargeIdList(d, position, found);
  if (!found) {
    r.error = ERROR_SECTOR_NOT_FOUND;
    return false;
  }
  std::size_t n = 0;
  for (const Sector& s : t->sectors) {
    if (s.fault == SectorFault::Missing) continue;
    if (n == room) break;
    put(n++, s);
  }
  r.returned = static_cast<DWORD>(n * kSectorIdSize);
  return true;
}

}  // namespace sx::emulator
