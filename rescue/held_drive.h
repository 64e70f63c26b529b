// A drive held for work sector by sector: the session's switches for the
// format (extended access, the format selected, custom mode for the custom
// format), the disk's geometry, and a data handle with the volume locked,
// through which single sectors, whole tracks and sector IDs are read and
// sectors written at the places the format gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/client.h"
#include "driver/session.h"
#include "driver/track_pace.h"
#include "platform/device_buffer.h"

namespace sx::rescue {

using platform::floppy::MediaConstants;
using platform::floppy::SectorId;

// Which drive, in which format, and how the program names itself.
struct DriveTarget {
  std::string driveName = "A:";
  std::string devicePath = platform::DevicePath('A');
  // The format (its identifier is MediaType) and its shape as the drive
  // offers it; for the custom format the disk gives the shape.
  DISK_GEOMETRY geometry{};
  std::uint32_t nameIndex = 0;
  bool slowStepRate = false;
  std::uint32_t clientTag = 0;
  // Tracks read and written at the drive's pace (driver/track_pace.h), as
  // the command line does.
  bool drivePaced = false;

  std::uint32_t FormatId() const { return geometry.MediaType; }
};

// What one read or write on the data handle did.
using DeviceResult = driver::Transfer;

// Errors that say a sector could not be read or found, as opposed to a
// drive that is not there, not ready or refuses: those end the work.
bool IsMediumError(std::uint32_t error);

class HeldDrive {
 public:
  explicit HeldDrive(const DriveTarget& target);
  // Unlocks and closes the drive, then the session puts its switches back.
  ~HeldDrive();
  HeldDrive(const HeldDrive&) = delete;
  HeldDrive& operator=(const HeldDrive&) = delete;

  // The geometry of the disk in the drive, in the target's format; false
  // when the driver finds none.
  bool QueryGeometry();
  const DISK_GEOMETRY& Geometry() const { return session_->Geometry(); }
  // The system's error of a geometry query that failed.
  std::uint32_t GeometryError() const { return session_->GeometryError(); }
  // Opens the drive for reading, or for writing, and locks its volume;
  // false with StatusText saying why.
  bool Hold(bool writing);
  std::string StatusText() const { return statusText_; }

  DeviceResult ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size);
  DeviceResult WriteAt(std::uint64_t offset, const std::uint8_t* buffer, std::uint32_t size);
  // The IDs the driver finds on the track, in the order it reports them;
  // empty when it finds none.
  std::vector<SectorId> SectorIds(std::uint8_t cylinder, std::uint8_t head);
  // The error of a driver that reads no sector IDs at all (a kernel
  // floppy driver without raw commands), once a request met it; else 0.
  std::uint32_t NoSectorIdsError() const { return noIdsError_; }
  std::optional<MediaConstants> Constants();
  bool SetConstants(const MediaConstants& constants);

  // Whether the target goes at the drive's pace, and has not fallen behind.
  bool Paced() const { return target_.drivePaced && !behind_; }
  // The pacer's requests for disk track `track` of the geometry; empty when
  // the track goes whole or the target is not paced.
  std::vector<driver::TrackPiece> PlanTrack(std::uint32_t track);
  // Reads `pieces` of disk track `track` into their places in `buffer` (a
  // whole track's bytes), marking in `read` each sector that read; with
  // `singly`, a piece the medium fails is read again a sector at a time. A
  // drive that falls behind meanwhile gets the rest of the track in number
  // order. False with `failure` when the drive gives up.
  bool ReadPieces(std::uint32_t track, std::vector<driver::TrackPiece> pieces,
                  std::uint8_t* buffer, bool singly, std::vector<bool>& read,
                  DeviceResult& failure);
  // The place after the one whose ID passes the head next on (cylinder,
  // head), whose places carry `records`.
  std::optional<std::size_t> PlaceAfterNextId(std::uint32_t cylinder, std::uint32_t head,
                                              std::uint8_t sizeCode,
                                              const std::vector<int>& records);
  // A read of `piece` of disk track `track`, `timed` for the pace (the
  // sector-by-sector reads over a bad sector are not).
  DeviceResult ReadPiece(std::uint32_t track, const driver::TrackPiece& piece,
                         std::uint8_t* buffer, bool timed = true);

 private:
  // A read or write at `offset`: `call` moves the bytes.
  template <typename Call>
  DeviceResult Move(std::uint64_t offset, Call call);

  DriveTarget target_;
  std::unique_ptr<driver::DriveSession> session_;
  std::unique_ptr<driver::TrackPacer> pacer_;
  bool behind_ = false;
  // The data handle and what holding it changed, put back in reverse (the
  // step rate, the lock, the handle) before the session closes.
  driver::Client drive_;
  std::optional<driver::VolumeLock> lock_;
  std::optional<driver::StepRate> stepRate_;
  std::string statusText_;
  std::uint32_t noIdsError_ = 0;
  platform::DeviceBuffer aligned_;
};

}  // namespace sx::rescue
