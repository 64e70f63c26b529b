/*
 * Holds a drive open and locked, moves sectors through it, and tells a bad spot on the disk from a
 * drive that gives up. The session made by the constructor supplies the geometry; Hold opens and
 * locks the separate handle that carries the data. Piece reads compute their offsets from the
 * geometry, so both QueryGeometry and Hold must succeed first. ReadPieces goes down through
 * ReadPiece, ReadAt and Move, and a slow read on the way sets `behind_`, which ends pacing for the
 * rest of the object's life.
 */
#include "rescue/held_drive.h"

#include <algorithm>
#include <cstring>

#include "platform/device_io.h"

namespace sx::rescue {
namespace {

using platform::Io;

// Room for every ID a track can carry.
constexpr std::uint32_t kIdRoom = 64;

driver::SessionOptions OptionsFor(const DriveTarget& t) {
  // As the transfer engine opens its sessions for the format.
  const bool custom = t.FormatId() == platform::floppy::kCustomFormat;
  driver::SessionOptions options;
  options.extendedAccessTag = t.clientTag;
  options.allowDeduction = custom && t.nameIndex == 0;
  options.customMode = custom;
  if (!custom) options.formatId = t.FormatId();
  options.slowStepRate = t.slowStepRate;
  return options;
}

}  // namespace

bool IsMediumError(std::uint32_t error) {
  switch (error) {
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_FLOPPY_ID_MARK_NOT_FOUND:
    case ERROR_FLOPPY_WRONG_CYLINDER:
    case ERROR_FLOPPY_UNKNOWN_ERROR:
    case ERROR_FLOPPY_BAD_REGISTERS: return true;
    // ReadPieces stops at a code not listed here, while a listed one only leaves its sectors
    // unread.
    default: return false;
  }
}

HeldDrive::HeldDrive(const DriveTarget& target)
    : target_(target),
      session_(driver::OpenSession(target.devicePath, OptionsFor(target))),
      drive_(target.devicePath) {}

// The order of the members does the work: they are destroyed last to first, so `stepRate_` and
// `lock_` must stay declared after `drive_`, and `drive_` after `session_`.
HeldDrive::~HeldDrive() = default;

bool HeldDrive::QueryGeometry() {
  // An answer with zero tracks or empty tracks counts as no geometry, even though the query itself
  // succeeded.
  return session_->QueryGeometry() && session_->Tracks() > 0 && session_->BytesPerTrack() > 0;
}

bool HeldDrive::Hold(bool writing) {
  // A repeated Hold first undoes the earlier one, step rate before lock, while the handle both
  // were made on is still the current one.
  stepRate_.reset();
  lock_.reset();
  if (!drive_.Open(writing ? driver::OpenMode::Write : driver::OpenMode::Read)) {
    statusText_ = driver::SessionStatusText(driver::SessionStatus::CannotAccessDisk);
    return false;
  }
  lock_.emplace(drive_);
  if (!lock_->Locked()) {
    // The lock object goes before its handle closes, so a failed Hold leaves neither behind.
    lock_.reset();
    drive_.Close();
    statusText_ = driver::SessionStatusText(driver::SessionStatus::DiskInUseByProcess);
    return false;
  }
  stepRate_.emplace(drive_, target_.slowStepRate);
  return true;
}

template <typename Call>
DeviceResult HeldDrive::Move(std::uint64_t offset, Call call) {
  if (!drive_.Seek(offset)) return {false, 0, drive_.LastError()};
  return call();
}

// Through memory that starts on a sector, which the unbuffered handle needs.
DeviceResult HeldDrive::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size) {
  if (aligned_.size() < size && !aligned_.Assign(size))
    return {false, 0, ERROR_NOT_ENOUGH_MEMORY};
  DeviceResult r = Move(offset, [&] { return drive_.Read({aligned_.data(), size}); });
  // Bytes that arrived before an error or a short end are still handed over; the minimum keeps the
  // copy inside `buffer`.
  std::memcpy(buffer, aligned_.data(), std::min(r.done, size));
  return r;
}

DeviceResult HeldDrive::WriteAt(std::uint64_t offset, const std::uint8_t* buffer,
                                std::uint32_t size) {
  if (aligned_.size() < size && !aligned_.Assign(size))
    return {false, 0, ERROR_NOT_ENOUGH_MEMORY};
  std::memcpy(aligned_.data(), buffer, size);
  return Move(offset, [&] { return drive_.Write({aligned_.data(), size}); });
}

std::vector<SectorId> HeldDrive::SectorIds(std::uint8_t cylinder, std::uint8_t head) {
  std::optional<std::vector<SectorId>> ids = drive_.ReadSectorIds(cylinder, head, kIdRoom);
  if (!ids) {
    // Once set it stays, so a caller can tell a driver that cannot read IDs from a track that has
    // none.
    if (drive_.LastError() == ERROR_SX_NO_RAW_COMMANDS) noIdsError_ = ERROR_SX_NO_RAW_COMMANDS;
    return {};
  }
  return std::move(*ids);
}

std::optional<MediaConstants> HeldDrive::Constants() { return drive_.GetMediaConstants(); }

bool HeldDrive::SetConstants(const MediaConstants& constants) {
  return drive_.SetMediaConstants(constants);
}

std::vector<driver::TrackPiece> HeldDrive::PlanTrack(std::uint32_t track) {
  if (!Paced()) return {};
  const DISK_GEOMETRY& g = Geometry();
  // Made at the first paced track from the geometry of that moment, then kept for the later ones.
  if (!pacer_)
    pacer_ = std::make_unique<driver::TrackPacer>(g.TracksPerCylinder, g.SectorsPerTrack,
                                                  g.BytesPerSector);
  return pacer_->Plan(drive_, track);
}

DeviceResult HeldDrive::ReadPiece(std::uint32_t track, const driver::TrackPiece& piece,
                                  std::uint8_t* buffer, bool timed) {
  const DISK_GEOMETRY& g = Geometry();
  // With 18 sectors of 512 bytes, track 3 and first sector 4 give (3 * 18 + 4) * 512 = 29696 on
  // the disk, but 4 * 512 = 2048 in `buffer`, which holds one track. The 64-bit factor keeps the
  // product from wrapping.
  const std::uint64_t offset =
      (std::uint64_t{track} * g.SectorsPerTrack + piece.first) * g.BytesPerSector;
  const std::uint64_t start = platform::ElapsedMicros();
  const DeviceResult r = ReadAt(offset, buffer + std::size_t{piece.first} * g.BytesPerSector,
                                piece.count * g.BytesPerSector);
  const std::uint64_t end = platform::ElapsedMicros();
  // A request that failed says nothing of the pace: it searched.
  if (r.ok && timed && driver::FellBehind(end > start ? end - start : 0, piece.count, g.SectorsPerTrack))
    behind_ = true;
  return r;
}

bool HeldDrive::ReadPieces(std::uint32_t track, std::vector<driver::TrackPiece> pieces,
                           std::uint8_t* buffer, bool singly, std::vector<bool>& read,
                           DeviceResult& failure) {
  const std::uint32_t bps = Geometry().BytesPerSector;
  // Marks sectors asked for, whether they read or not. `read` must already have an entry for each
  // sector the pieces name, since it is indexed by sector number.
  std::vector<bool> tried(read.size(), false);
  bool wasBehind = behind_;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const driver::TrackPiece piece = pieces[k];
    const DeviceResult r = ReadPiece(track, piece, buffer);
    if (!r.ok && !IsMediumError(r.error)) {
      failure = r;
      return false;
    }
    // A short read counts as failed even when the call succeeded: three sectors of 512 bytes must
    // bring all 1536.
    const bool whole = r.ok && r.done == piece.count * bps;
    for (std::uint32_t s = piece.first; s < piece.first + piece.count; ++s) {
      tried[s] = true;
      if (whole) read[s] = true;
    }
    if (!whole && singly && piece.count > 1) {
      for (std::uint32_t s = piece.first; s < piece.first + piece.count; ++s) {
        const DeviceResult one = ReadPiece(track, {s, 1}, buffer, false);
        if (!one.ok && !IsMediumError(one.error)) {
          failure = one;
          return false;
        }
        read[s] = one.ok && one.done == bps;
      }
    }
    if (behind_ && !wasBehind) {
      wasBehind = true;
      // The k + 1 pieces already done stay, and the untried sectors replace the rest; the loop
      // checks the size on each pass and so runs on into them. Sectors that failed count as tried
      // and are not asked for again here.
      pieces.resize(k + 1);
      for (const driver::TrackPiece& rest : driver::Unmoved(tried)) pieces.push_back(rest);
    }
  }
  return true;
}

std::optional<std::size_t> HeldDrive::PlaceAfterNextId(std::uint32_t cylinder, std::uint32_t head,
                                                       std::uint8_t sizeCode,
                                                       const std::vector<int>& records) {
  // Without pacing the drive is not asked, and the caller must choose the starting place itself.
  if (!Paced()) return std::nullopt;
  return driver::PlaceAfterNextId(drive_, cylinder, head, sizeCode, records);
}

}  // namespace sx::rescue
