// The programs' client of the floppy driver: one object per drive that owns
// its device handle, when it holds one, and sends every request the
// programs make of the driver and of the device (the driver's own requests,
// the volume lock, the geometry and media-type questions, reads and writes).
//
// A client that holds no handle sends each request on a query handle opened
// for it and closed again, as the driver's requests are specified; one that
// holds a handle sends them all on it. The switches a piece of work changes
// are guards (below): each puts the driver back as it found it when it goes
// out of scope, however the work ends, or earlier when its Restore() is
// called, so that a caller keeps the order its requests are known to go in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "platform/device_path.h"

namespace sx::driver {

// How a client holds its drive.
enum class OpenMode {
  Query,       // no access: requests only
  Read,        // reads, through the system's buffers
  ReadDirect,  // reads straight from the disk
  ReadShared,  // reads, sharing the drive with other readers and writers
  Write,       // writes straight to the disk, anywhere on it
  Format,      // reads, writes and formats straight to the disk
  // The drive session's own ways of holding a drive, as it has always
  // opened it: no access and no flags (the geometry question), reads shared
  // with other readers (a CD drive's geometry), and writes straight to the
  // disk, anywhere on it, without the normal-file attribute.
  Bare,
  ReadSharedWithReaders,
  WriteTracks,
};

// A device read or write: whether it went through, the bytes it moved and
// the system's error when it did not.
struct Transfer {
  bool ok = false;
  std::uint32_t done = 0;
  std::uint32_t error = 0;
};

class Client {
 public:
  // A client of the drive at `devicePath` holding no handle yet.
  explicit Client(std::string devicePath);
  // A client sending on `handle`, which its caller holds and closes (a null
  // one: on query handles); the driver's operations of requests.h are sent
  // through one.
  static Client Borrowing(std::string devicePath, HANDLE handle);
  // Closes a handle it holds.
  ~Client();
  Client(Client&& other) noexcept;
  Client& operator=(Client&& other) noexcept;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& Path() const { return path_; }

  // Holds the device in `mode` (closing one held before); false when the
  // system refuses, with LastError() saying why.
  bool Open(OpenMode mode);
  bool Held() const { return handle_ != nullptr; }
  // The held handle (null when none), which the client's requests go on;
  // nothing outside the client needs it.
  HANDLE Handle() const { return handle_; }
  // Lets go of the handle; false when the system reports, on closing, that
  // the drive could not keep what was written (LastError() says why). A
  // client that holds nothing closes nothing and succeeds.
  bool Close();

  // The system's error of the calling thread's last call.
  std::uint32_t LastError() const;
  void SetLastError(std::uint32_t error) const;

  // The driver's requests (driver/requests.h gives each one's result).
  std::optional<DriverVersion> Version() const;
  std::uint8_t BiosDriveType() const;
  unsigned ControllerKind() const;
  bool SetFormatDeduction(bool value) const;
  bool SetCustomFormatMode(bool value) const;
  bool BeginExtendedAccess(std::uint32_t clientTag) const;
  bool EndExtendedAccess() const;
  bool SelectFormat(std::uint32_t formatId) const;
  bool ReleaseFormat() const;
  bool SetFormatTimeSwitch(bool value) const;
  bool SetFormatTimeSwitchByte(std::uint8_t value) const;
  bool SetStepRate(std::uint8_t value = kSlowStepRate) const;
  bool RestoreStepRate() const;
  bool EmptyTrackReset() const;
  // The IDs found under the head, at most `room` of them; none when the
  // request fails.
  std::optional<std::vector<SectorId>> ReadSectorIds(std::uint8_t cylinder, std::uint8_t head,
                                                     std::uint32_t room) const;
  std::optional<MediaConstants> GetMediaConstants() const;
  bool SetMediaConstants(const MediaConstants& record) const;

  // The system's requests of the device.
  bool LockVolume() const;
  bool UnlockVolume() const;
  bool DismountVolume() const;
  // Whether the drive holds a disk it can read (the check-verify request).
  bool CheckVerify() const;
  // Loads the medium of a drive that loads its media itself.
  bool LoadMedia() const;
  // Lays down the tracks of cylinders and heads in the ranges given.
  bool FormatTracks(std::uint32_t formatId, std::uint32_t firstCylinder,
                    std::uint32_t lastCylinder, std::uint32_t firstHead,
                    std::uint32_t lastHead) const;
  // Lays down one track from a whole extended format record, the sector
  // numbers in it.
  bool FormatTracksEx(std::span<const std::uint8_t> record) const;
  std::optional<DISK_GEOMETRY> DriveGeometry() const;
  // The same of a CD drive, which answers its own request.
  std::optional<DISK_GEOMETRY> CdDriveGeometry() const;
  // The formats the drive takes, however many there are; empty when the
  // request fails.
  std::vector<DISK_GEOMETRY> MediaTypes() const;

  // Reads and writes on the held handle, from its position, and moves to
  // `offset` from the start.
  bool Seek(std::uint64_t offset) const;
  // The position, and a move of `bytes` from it (back when negative).
  std::uint64_t Position() const;
  void Advance(std::int64_t bytes) const;
  Transfer Read(std::span<std::uint8_t> into) const;
  Transfer Write(std::span<const std::uint8_t> from) const;

 private:
  std::string path_;
  HANDLE handle_ = nullptr;
  bool owned_ = true;  // closed by the client
};

// Extended access for the time of a piece of work: begun on construction
// with the program's client tag, ended when restored, whether or not the
// begin went through (the driver answers neither with anything the callers
// use, and a begin that failed may still have taken effect).
class ExtendedAccess {
 public:
  ExtendedAccess(const Client& client, std::uint32_t clientTag);
  ~ExtendedAccess() { Restore(); }
  ExtendedAccess(const ExtendedAccess&) = delete;
  ExtendedAccess& operator=(const ExtendedAccess&) = delete;

  bool Begun() const { return begun_; }
  // The end request's success; true when already ended.
  bool Restore();

 private:
  const Client& client_;
  bool begun_ = false;
  bool pending_ = true;
};

// The volume locked for the time of a piece of work on a held handle.
class VolumeLock {
 public:
  explicit VolumeLock(const Client& client);
  ~VolumeLock() { Restore(); }
  VolumeLock(const VolumeLock&) = delete;
  VolumeLock& operator=(const VolumeLock&) = delete;

  bool Locked() const { return locked_; }
  // The system's error when the lock was refused, else 0.
  std::uint32_t Error() const { return error_; }
  // Unlocks a volume it locked; the unlock's success, true when there is
  // nothing to unlock.
  bool Restore();

 private:
  const Client& client_;
  bool locked_ = false;
  std::uint32_t error_ = 0;
};

// One of the driver's two switches (custom-format mode, format deduction)
// set for the time of a piece of work and put back to what it was.
class Switch {
 public:
  enum class Which { CustomFormatMode, FormatDeduction };
  Switch(const Client& client, Which which, bool value);
  ~Switch() { Restore(); }
  Switch(const Switch&) = delete;
  Switch& operator=(const Switch&) = delete;

  // The setting found (false when the request failed).
  bool Previous() const { return previous_; }
  // Sends the setting found back; the request's previous-setting answer,
  // as SetCustomFormatMode gives it, or false when already restored.
  bool Restore();

 private:
  const Client& client_;
  Which which_;
  bool previous_ = false;
  bool pending_ = true;
};

// The slow step rate for the time of a piece of work, when asked for; the
// driver's own rate again when restored.
class StepRate {
 public:
  StepRate(const Client& client, bool slow);
  ~StepRate() { Restore(); }
  StepRate(const StepRate&) = delete;
  StepRate& operator=(const StepRate&) = delete;

  // The restore request's success; true when the rate was left alone.
  bool Restore();

 private:
  const Client& client_;
  bool pending_ = false;
};

// A format selected for the time of a piece of work and released again.
class SelectedFormat {
 public:
  SelectedFormat(const Client& client, std::uint32_t formatId);
  ~SelectedFormat() { Restore(); }
  SelectedFormat(const SelectedFormat&) = delete;
  SelectedFormat& operator=(const SelectedFormat&) = delete;

  // The selection's success (that of its switch-over request).
  bool Selected() const { return selected_; }
  // The release's success, or true when already released.
  bool Restore();

 private:
  const Client& client_;
  bool selected_ = false;
  bool pending_ = true;
};

}  // namespace sx::driver
