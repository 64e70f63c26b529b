// Emulated drives for one test: a fresh temporary folder with its own drives
// configuration, SECTORIX_DRIVES pointing at it for this process, and the
// emulated driver installed into the platform layer. Everything is put back
// when the object goes. Link sx_emulator_testing.
//
//   sx::emulator::TestDrives drives;
//   drives.InsertRaw('A', bytes, 0x0F101440);
//   drives.EnableTrace();
//   ... open "\\.\A:" through sx::platform::Io() ...
//   EXPECT_EQ(drives.MediumBytes('A'), expected);
//
// Setup failures (a file that cannot be written, an unknown format) throw
// std::runtime_error, which fails the test with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/config.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "platform/device_io.h"

namespace sx::emulator {

class TestDrives {
 public:
  // A: 3.5" HD, B: 5.25" HD, both empty; the current driver, installed.
  TestDrives();
  ~TestDrives();
  TestDrives(const TestDrives&) = delete;
  TestDrives& operator=(const TestDrives&) = delete;

  // The temporary folder (removed at the end) and the configuration in it.
  const std::string& Folder() const { return folder_; }
  std::string ConfigPath() const;
  // The configuration as written (and as the drives changed it: a medium
  // moved to an ImageDisk file); change it and call Apply().
  DrivesConfig& Config() { return config_; }
  // Writes the configuration and makes the drives read it afresh (driver
  // state too, as in a new process).
  void Apply();

  // Media. Raw images are written into the folder as "<drive>.img".
  void InsertRaw(char drive, std::span<const std::uint8_t> image, std::uint32_t formatId);
  void InsertRawFile(char drive, const std::string& path, std::uint32_t formatId);
  // A medium formatted in `formatId` throughout, every byte the fill byte.
  void InsertFormatted(char drive, std::uint32_t formatId);
  void InsertBlank(char drive);
  // Any medium, kept in the folder as the ImageDisk file "<drive>.imd".
  void InsertMedium(char drive, const Medium& medium);
  void Eject(char drive);

  // Driver and drives.
  void SetDriverInstalled(bool installed);
  void SetDriverVersion(std::uint32_t version);
  void SetController(ControllerKind controller);
  void SetDriveKind(char drive, DriveKind kind);  // the BIOS type follows the kind
  void SetDrivePresent(char drive, bool present);
  // The simulated clock of the drive (off by default), and its time in
  // microseconds (nothing while off).
  void SetClock(char drive, bool on);
  // The host's time between two requests on that clock.
  void SetTurnaround(char drive, std::uint32_t micros);
  std::optional<std::uint64_t> ClockMicros(char drive);

  // Faults.
  void SetNotReady(char drive, bool notReady);
  void SetWriteProtected(char drive, bool writeProtected);
  void AddBadSector(char drive, std::uint16_t cylinder, std::uint8_t head, std::uint8_t record,
                    SectorFault fault = SectorFault::DataError);
  // A sector whose first `failures` reads fail their CRC, counted afresh.
  void AddWeakSector(char drive, std::uint16_t cylinder, std::uint8_t head, std::uint8_t record,
                     std::uint32_t failures);
  void AddFormatFailure(char drive, std::uint16_t cylinder, std::uint8_t head);
  void ClearFaults(char drive);

  // Holds the drive's volume lock as another process would, until the
  // object goes: the program under test finds the disk in use.
  class HeldLock {
   public:
    HeldLock(const TestDrives& drives, char drive);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

   private:
    int fd_;
  };
  HeldLock HoldVolumeLock(char drive) const { return HeldLock(*this, drive); }

  // The request trace: EnableTrace() points SECTORIX_TRACE at a fresh file
  // in the folder; TraceLines() gives its lines so far.
  void EnableTrace();
  std::vector<std::string> TraceLines() const;
  void ClearTrace();

  // The medium as the drive holds it now (unsaved changes included).
  std::optional<Medium> CurrentMedium(char drive);
  // Its raw sector image in `formatId` (0: the medium's own format); empty
  // when there is no medium or no such format.
  std::vector<std::uint8_t> MediumBytes(char drive, std::uint32_t formatId = 0);

  // A raw image of `format` in which every sector is told apart: its bytes
  // are (logical sector + byte index + seed) mod 251.
  static std::vector<std::uint8_t> PatternImage(const PhysicalFormat& format,
                                                std::uint32_t seed = 0);
  // The format's entry, throwing for an unknown identifier.
  static const PhysicalFormat& Format(std::uint32_t formatId);

 private:
  std::string folder_;
  std::string trace_;
  int traceCount_ = 0;
  DrivesConfig config_;
  std::optional<DrivesConfig> written_;
  std::optional<std::string> savedDrives_;
  std::optional<std::string> savedTrace_;
  platform::DeviceProvider* savedProvider_ = nullptr;
};

}  // namespace sx::emulator
