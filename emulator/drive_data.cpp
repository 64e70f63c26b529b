// Reads and writes on a drive's data handles: the bytes of a range taken
// from, or put into, the sectors that hold them in the drive's format.
#include <algorithm>
#include <cstring>

#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

// Walks bytes [offset, offset + n) a sector at a time: piece(slot,
// inSector, at, take) stands for `take` bytes from `inSector` in the slot's
// sector, which are bytes `at` onwards of the range.
template <typename Piece>
void EachPiece(const PhysicalFormat& f, std::uint64_t offset, std::uint64_t n,
               const std::vector<Slot>& slots, Piece piece) {
  const std::uint64_t bps = f.BytesPerSector();
  std::size_t i = 0;
  for (std::uint64_t pos = offset; pos < offset + n; ++i) {
    const std::uint64_t inSector = pos % bps;
    const std::uint64_t take = std::min(bps - inSector, offset + n - pos);
    piece(slots[i], inSector, pos - offset, take);
    pos += take;
  }
}

DWORD ErrorOf(SectorFault fault) {
  return fault == SectorFault::DataError ? ERROR_CRC : ERROR_SECTOR_NOT_FOUND;
}

}  // namespace

bool EmulatedDrives::Impl::Read(DriveState& d, std::uint64_t offset, std::uint8_t* buffer,
                                DWORD size, DWORD& done, DWORD& error) {
  done = 0;
  ChargeTurnaround(d);
  if (!MediumReady(d, error)) return false;
  auto f = AddressingFormat(d, error);
  if (!f) return false;
  const std::uint64_t total = f->TotalBytes();
  if (offset >= total || size == 0) return true;  // past the last track: nothing, no error
  const std::uint64_t n = std::min<std::uint64_t>(size, total - offset);
  const std::vector<Slot> slots = Reach(d, *f, offset, n);
  // The controller stops at the first sector it cannot read; the sectors
  // after it are not read at all.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    DWORD failure = 0;
    if (s.fault != SectorFault::None) {
      failure = ErrorOf(s.fault);
    } else if (s.weak && WeakReadFails(d, *s.weak)) {
      failure = ERROR_CRC;
    }
    if (failure) {
      ChargeTransfer(d, slots, i + 1, false);
      error = failure;
      return false;
    }
  }
  ChargeTransfer(d, slots, slots.size(), false);
  auto copyOut = [&](const Slot& slot, std::uint64_t inSector, std::uint64_t into,
                     std::uint64_t take) {
    if (slot.beyondShortTrack) {
      std::memset(buffer + into, kNoSectorFill, take);
      return;
    }
    // A data field shorter than its size code reads back padded with zeros.
    const std::vector<std::uint8_t>& data = slot.sector->data;
    const std::uint64_t have = inSector < data.size() ? std::min<std::uint64_t>(take, data.size() - inSector) : 0;
    if (have) std::memcpy(buffer + into, data.data() + inSector, have);
    if (have < take) std::memset(buffer + into + have, 0, take - have);
  };
  EachPiece(*f, offset, n, slots, copyOut);
  done = static_cast<DWORD>(n);
  return true;
}

bool EmulatedDrives::Impl::Write(DriveState& d, std::uint64_t offset, const std::uint8_t* buffer,
                                 DWORD size, DWORD& done, DWORD& error) {
  done = 0;
  ChargeTurnaround(d);
  ChargeTurnaround(d);
  if (!MediumReady(d, error)) return false;
  if (WriteProtected(d)) {
    error = ERROR_WRITE_PROTECT;
    return false;
  }
  auto f = AddressingFormat(d, error);
  if (!f) return false;
  if (size == 0) return true;
  const std::uint64_t total = f->TotalBytes();
  if (offset >= total) {
    error = ERROR_SECTOR_NOT_FOUND;
    return false;
  }
  const std::uint64_t n = std::min<std::uint64_t>(size, total - offset);
  const std::vector<Slot> slots = Reach(d, *f, offset, n);
  // All or nothing: a sector that cannot be found stops the write before
  // anything is changed.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].sector && !slots[i].beyondShortTrack) {
      ChargeTransfer(d, slots, i + 1, true);
      error = ERROR_SECTOR_NOT_FOUND;
      return false;
    }
  }
  ChargeTransfer(d, slots, slots.size(), true);
  auto copyIn = [&](const Slot& slot, std::uint64_t inSector, std::uint64_t from,
                    std::uint64_t take) {
    if (slot.beyondShortTrack) return;
    Sector& s = *slot.sector;
    if (s.data.size() < s.SizeFromCode()) s.data.resize(s.SizeFromCode(), 0);
    const std::uint64_t room = s.data.size() - std::min<std::uint64_t>(inSector, s.data.size());
    const std::uint64_t fit = std::min<std::uint64_t>(take, room);
    std::memcpy(s.data.data() + inSector, buffer + from, fit);
    // A fresh data field: its CRC is good again, its mark the format's.
    if (s.fault == SectorFault::DataError) s.fault = SectorFault::None;
    s.deleted = slot.deletedMark;
  };
  EachPiece(*f, offset, n, slots, copyIn);
  d.dirty = true;
  done = static_cast<DWORD>(n);
  return true;
}

}  // namespace sx::emulator
