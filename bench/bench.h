// What the benchmark's sections share: the disks they move, the transfer
// jobs that move them, the files and programs they use, and giving up with
// a reason when a piece of work does not succeed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/physical_formats.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "formats/transfer.h"

namespace sx::bench {

struct Disk {
  const char* name;
  std::uint32_t id;
  emulator::DriveKind kind;
  // Two layouts of the disk's group that `convert` moves between; `toLayout`
  // reorders the tracks where the group has such a layout.
  std::size_t fromLayout;
  std::size_t toLayout;

  const emulator::PhysicalFormat& Format() const;
  DISK_GEOMETRY Geometry() const;
  std::uint32_t Tracks() const;
  std::uint32_t BytesPerTrack() const;
  std::string IdText() const;  // as the command line takes it
};

inline constexpr Disk kDos144{"DOS 1.44 MB", 2, emulator::DriveKind::k35HD, 0, 19};
// A double-density disk in a high-density drive, which tries the
// high-density setting first.
inline constexpr Disk kDos720{"DOS 720 kB, HD drive", 5, emulator::DriveKind::k35HD, 0, 19};
inline constexpr Disk kDos360{"DOS 360 kB", 6, emulator::DriveKind::k525DD40, 0, 19};
inline constexpr Disk kTiDsdd40{"TI-99/4A DS/DD 40-track", formats::kTiDsDd40,
                                emulator::DriveKind::k525DD40, 17, 0};
inline constexpr Disk kTiSssd40{"TI-99/4A SS/SD 40-track", formats::kTiSsSd40,
                                emulator::DriveKind::k525DD40, 17, 0};
inline constexpr Disk kTiDsdd80{"TI-99/4A DS/DD 80-track", formats::kTiDsDd80,
                                emulator::DriveKind::k35HD, 17, 0};
inline constexpr Disk kIbm3740{"8\" IBM 3740 SS/SD", 22, emulator::DriveKind::k8inch, 0, 1};

struct Options {
  int rounds = 200;        // in-process pairs
  int processRounds = 100;  // whole-process pairs
};

// Drive A: of a fresh set of emulated drives holds `disk` as the raw image
// "A.img", and the same bytes lie in "source.img" beside it.
class DiskInDrive {
 public:
  explicit DiskInDrive(const Disk& disk, bool clock = false);

  emulator::TestDrives& Drives() { return drives_; }
  std::string File(const std::string& name) const { return drives_.Folder() + "/" + name; }
  std::string Source() const { return File("source.img"); }
  std::string Medium() const { return File("A.img"); }

 private:
  emulator::TestDrives drives_;
};

// A job on drive A: for `disk`: 0 read into `file`, 1 write `file`, 2 format.
formats::TransferJob JobFor(const Disk& disk, formats::Operation operation,
                            const std::string& file);
// The sectorix command lines of the same works, without the program name.
std::vector<std::string> ReadWords(const Disk& disk, const std::string& file);
std::vector<std::string> WriteWords(const Disk& disk, const std::string& file);
std::vector<std::string> FormatWords(const Disk& disk);
std::vector<std::string> ConvertWords(const Disk& disk, const std::string& in, const std::string& out);
// Runs the job; anything but success ends the benchmark.
void Transfer(const formats::TransferJob& job);
// `sectorix` in-process with these words; anything but exit status 0 ends
// the benchmark.
void Sectorix(const std::vector<std::string>& args);

// The built programs.
std::string SectorixProgram();

// Copies `from` into a new `to`, `chunk` bytes at a time.
void CopyFile(const std::string& from, const std::string& to, std::size_t chunk);

// The folder the benchmark's files go to (TMPDIR, else /tmp) and the kind of
// file system it is on, for the header.
std::string FilesNote();

[[noreturn]] void Fail(const std::string& why);

// The sections, each printing its own table.
void HostSection(const Options& options);
void ProcessSection(const Options& options);
void DriveSection();
void MemorySection();
void KestreSection();

}  // namespace sx::bench
