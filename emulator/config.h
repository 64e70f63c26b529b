// The emulated drives' configuration: one small text file that
// `sectorix-drive` writes and every process reads when it first opens a
// device path. Example:
//
//   [driver]
//   installed = yes
//   version = 0x02020003
//   controller = standard
//
//   [A:]
//   present = yes
//   kind = 3.5hd
//   bios = 4
//   medium = disks/work.img      (relative to the file's folder; in double
//                                 quotes with C escapes when the name holds
//                                 control characters or blanks at its ends)
//   format = 0x0F101440          (raw images only)
//   write-protected = no
//   not-ready = no
//   bad-sector = 0/0/3 crc       (cylinder/head/record, crc or missing)
//   weak-sector = 0/0/4 2        (cylinder/head/record: its first 2 reads fail)
//   format-fails = 5/1           (cylinder/head)
//   clock = no                   (yes: simulated rotation and step times)
//   turnaround = 1000            (microseconds the host takes between requests, on the clock)
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/clock.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"

namespace sx::emulator {

class FileLock;

struct BadSector {
  std::uint16_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t record = 1;
  SectorFault fault = SectorFault::DataError;
  bool operator==(const BadSector&) const = default;
};

// A marginal sector: its first `failures` reads fail their CRC, the ones
// after read its data. The reads are counted across processes, in a file
// beside the configuration (WeakReadsPath), as a disk would wear.
struct WeakSector {
  std::uint16_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t record = 1;
  std::uint32_t failures = 1;
  bool operator==(const WeakSector&) const = default;
};

struct TrackPlace {
  std::uint16_t cylinder = 0;
  std::uint8_t head = 0;
  bool operator==(const TrackPlace&) const = default;
};

using platform::floppy::ControllerKind;

struct DriveConfig {
  bool present = true;
  DriveKind kind = DriveKind::k35HD;
  std::uint8_t biosType = 4;
  std::string medium;       // file; empty: no medium in the drive
  std::uint32_t format = 0;  // of a raw image; 0 for ImageDisk files and blank media
  bool writeProtected = false;
  bool notReady = false;
  std::vector<BadSector> badSectors;
  std::vector<TrackPlace> formatFailures;
  bool clock = false;  // simulate rotation and stepping time
  std::vector<WeakSector> weakSectors;
  std::uint32_t turnaroundMicros = kDefaultTurnaroundMicros;  // on the clock
  bool operator==(const DriveConfig&) const = default;
};

struct DrivesConfig {
  bool driverInstalled = true;
  std::uint32_t driverVersion = platform::floppy::kMinimumDriverVersion.value;
  ControllerKind controller = ControllerKind::Standard;
  std::array<DriveConfig, 2> drives;  // A:, B:
  bool operator==(const DrivesConfig&) const = default;

  DriveConfig& Drive(char letter) { return drives[(letter & ~0x20) == 'B' ? 1 : 0]; }
  const DriveConfig& Drive(char letter) const { return drives[(letter & ~0x20) == 'B' ? 1 : 0]; }
};

// A: a 3.5" HD drive, B: a 5.25" HD drive, both empty; the current driver.
DrivesConfig DefaultDrivesConfig();
// The BIOS drive type a drive of `kind` reports (1 to 4; 0 for 8").
std::uint8_t BiosTypeOf(DriveKind kind);

// Drive kinds as written in the file and on the command line: "3.5hd",
// "3.5dd", "5.25hd", "5.25dd", "8in".
std::string_view DriveKindToken(DriveKind kind);
std::optional<DriveKind> ParseDriveKind(std::string_view token);
// "0x0F101440" or decimal; nothing for anything else.
std::optional<std::uint32_t> ParseNumber(std::string_view text);
// "C/H/R" with an optional " crc" or " missing" (crc when absent).
std::optional<BadSector> ParseBadSector(std::string_view text);
std::optional<TrackPlace> ParseTrackPlace(std::string_view text);
// "C/H/R N": the sector and how many of its first reads fail.
std::optional<WeakSector> ParseWeakSector(std::string_view text);
std::string BadSectorText(const BadSector& bad);
std::string WeakSectorText(const WeakSector& weak);
std::string TrackPlaceText(const TrackPlace& place);

std::optional<DrivesConfig> ParseDrivesConfig(std::string_view text, std::string* error = nullptr);
std::string FormatDrivesConfig(const DrivesConfig& config);

// SECTORIX_DRIVES, else drives.conf in the user's configuration folder
// (platform::UserConfigFolder).
std::string DrivesConfigPath();
// A missing file gives the defaults; an unreadable or malformed one fails.
bool LoadDrivesConfig(const std::string& path, DrivesConfig& config, std::string* error = nullptr);
// Written whole to a temporary file and renamed into place, so a reader never
// sees half a file. Creates the folder when needed.
bool SaveDrivesConfig(const std::string& path, const DrivesConfig& config,
                      std::string* error = nullptr);
// Holds the drives configuration for one load, change and save, so that
// programs changing it at once each keep their change: a FileLock
// (emulator/host_files.h) on "<configuration>.lock", waited for while
// another program holds it.
// Readers need none: the file is only ever replaced whole.
class DrivesConfigLock {
 public:
  explicit DrivesConfigLock(const std::string& configPath);
  ~DrivesConfigLock();
  DrivesConfigLock(const DrivesConfigLock&) = delete;
  DrivesConfigLock& operator=(const DrivesConfigLock&) = delete;

  bool Held() const;
  // Why it is not held: the folder cannot take the lock file.
  const std::string& Error() const { return error_; }

 private:
  std::unique_ptr<FileLock> lock_;
  std::string error_;
};
// The reads of drive `letter`'s weak sectors so far, for the configuration
// at `configPath`: "<configuration>.<letter>.weak". Setting the faults again
// starts the count afresh by removing it.
std::string WeakReadsPath(const std::string& configPath, char letter);
// The volume lock of drive `letter`: "<configuration>.<letter>.lock", a
// FileLock held by the process whose handle locked the volume.
std::string VolumeLockPath(const std::string& configPath, char letter);
void ForgetWeakReads(const std::string& configPath, char letter);

// A medium path from the file made absolute against the file's folder.
std::string ResolveMediumPath(const std::string& configPath, const std::string& medium);

}  // namespace sx::emulator
