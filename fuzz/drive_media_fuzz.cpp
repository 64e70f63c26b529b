// Whole runs of the emulated drive over a stranger's ImageDisk file: the
// drive identifies the disk, reads every track of what it reports, maps its
// sector IDs and takes a write that it saves, and a sector written reads
// back after the drive saved and loaded the medium again.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "emulator/drives.h"
#include "emulator/testing.h"
#include "fuzz/fuzz_support.h"
#include "tests/emulator/device.h"
#include "tests/support/files.h"

using namespace sx::emulator;
using sx::fuzz::Check;
using test::Device;

namespace {

constexpr DriveKind kKinds[] = {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                                DriveKind::k525DD40, DriveKind::k8inch};
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

TestDrives& Drives() {
  static TestDrives* drives = new TestDrives;
  return *drives;
}

// Every track of the disk as the driver reports it; reads may fail as a
// damaged disk's do.
void ReadDisk(Device& d, const DISK_GEOMETRY& g) {
  const std::uint64_t track = std::uint64_t{g.SectorsPerTrack} * g.BytesPerSector;
  const std::uint64_t tracks = static_cast<std::uint64_t>(g.Cylinders.QuadPart) * g.TracksPerCylinder;
  Check(track > 0 && track <= 1u << 20 && tracks <= 2 * 256, "a geometry is one a floppy can have");
  std::vector<std::uint8_t> buffer;
  for (std::uint64_t t = 0; t < tracks; ++t) {
    DWORD done = 0;
    if (d.ReadAt(t * track, buffer, static_cast<DWORD>(track), done)) Check(done <= track, "a read stays within its request");
  }
}

void MapDisk(Device& d) {
  for (unsigned c = 0; c < 90; ++c)
    for (std::uint8_t h = 0; h < 2; ++h) d.SectorIds(static_cast<std::uint8_t>(c), h);
}

// A sector written through the drive is there after the medium was saved
// to its file and loaded from it again.
void CheckWriteSurvivesSave(const DISK_GEOMETRY& g, std::uint8_t value) {
  const std::vector<std::uint8_t> sector(g.BytesPerSector, value);
  {
    Device d('A', kReadWrite);
    if (!d.BeginExtended() || !d.SelectFormat(g.MediaType)) return;
    DWORD done = 0;
    if (!d.WriteAt(0, sector, done) || done != sector.size()) return;
    d.Close();
  }
  std::string error;
  Check(TheEmulatedDrives().Flush(&error), "a medium written to is saved");
  TheEmulatedDrives().Forget();
  Device d('A', GENERIC_READ);
  Check(d.BeginExtended() && d.SelectFormat(g.MediaType), "the saved medium takes its format again");
  std::vector<std::uint8_t> back;
  DWORD done = 0;
  Check(d.ReadAt(0, back, static_cast<DWORD>(sector.size()), done) && back == sector,
        "a written sector reads back after the medium was saved");
}

}  // namespace

// Input: the drive kind and the switches (1 byte), then the ImageDisk file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sx::fuzz::Input in = sx::fuzz::Bytes(data, size);
  const std::uint32_t bits = sx::fuzz::TakeNumber(in, 1);
  TestDrives& drives = Drives();
  drives.Eject('A');
  drives.SetDriveKind('A', kKinds[bits % 5]);
  const std::string path = drives.Folder() + "/fuzz.imd";
  sx::support::WriteFileBytes(path, in);
  try {
    drives.InsertRawFile('A', path, 0);
  } catch (const std::runtime_error&) {
    return 0;  // refused with a message, as sectorix-drive would
  }

  DISK_GEOMETRY g{};
  {
    Device d('A', GENERIC_READ);
    d.MediaTypes();
    d.Geometry(g);
    if (d.BeginExtended()) {
      const std::uint8_t deduce = (bits >> 3) & 1;
      d.Ioctl(kIoctlSetFormatDeduction, &deduce, 1, nullptr, 0);
      if (d.Geometry(g)) ReadDisk(d, g);
      d.GetConstants();
      if (bits & 0x10) MapDisk(d);
      d.EndExtended();
    }
  }
  if (g.BytesPerSector > 0 && g.MediaType != 0 && (bits & 0x20))
    CheckWriteSurvivesSave(g, static_cast<std::uint8_t>(bits ^ 0x5A));
  return 0;
}
