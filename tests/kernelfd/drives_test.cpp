// `sectorix` on a real drive through the kernel's floppy driver, answered by
// a fake kernel: what a user reads, writes and formats, and what the user is
// told when the drive, the disk, the module or the permission is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "cli/sectorix/sectorix.h"
#include "kernelfd/drives.h"
#include "platform/device_io.h"
#include "tests/kernelfd/fake_kernel.h"
#include "tests/support/files.h"

namespace sx::kernelfd {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::FakeDisk;
using test::FakeKernel;

struct Outcome {
  int code = -1;
  std::string out, err;
};

// `sectorix` in this process, as a shell runs it with nothing typed.
Outcome RunSectorix(const std::vector<std::string>& args) {
  // The empty input stream gives end of input to anything that asks a question, which is why the
  // commands that overwrite a disk are run here with --yes.
  std::ostringstream out, err;
  std::istringstream in;
  Outcome r;
  r.code = cli::Main(args, out, err, in, ui::ConsoleOptions{});
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Callers pass out and err joined, so a test fixes the words the user sees but not the stream they
// come on.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A linear congruential sequence modulo 2^32, taking bits 16 to 23 of each state as the byte. The
// same size and seed give the same bytes, so an expected image can be rebuilt or compared without
// being stored.
Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// The arguments are the controller's codes, not plain units: Disk(2, 2, 1, 9, 2, 80) is 250
// kbit/s, 128 << 2 = 512 bytes a sector, nine sectors from number 1, two heads and 80 cylinders.
FakeDisk Disk(unsigned rate, unsigned sizeCode, unsigned first, unsigned sectors, unsigned heads,
              unsigned cylinders, unsigned step = 1, bool fm = false) {
  FakeDisk d;
  d.rate = rate;
  d.fm = fm;
  d.sizeCode = sizeCode;
  d.firstSector = first;
  d.sectors = sectors;
  d.heads = heads;
  d.cylinders = cylinders;
  d.step = step;
  // Size() multiplies the fields set above, so the data must come last. An 18-sector, 80-cylinder
  // disk gets seed 18 * 7 + 80 = 206 and 1474560 bytes.
  d.data = Pattern(d.Size(), sectors * 7 + cylinders);
  return d;
}

// Puts the fake kernel behind the process-wide device provider for one test, with A: at /dev/fd0
// and an empty path for B:. A test sets the fields of `kernel` before it runs a command. `kernel`
// is declared before drives_, so it is destroyed after the object that was built on it.
class RealDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_ = std::make_unique<KernelDrives>(kernel, DrivePaths{"/dev/fd0", ""});
    saved_ = platform::CurrentDeviceProvider();
    platform::SetDeviceProvider(drives_.get());
  }
  // Runs before the members are destroyed, so the global provider never points at a dead drives_,
  // even when an ASSERT has ended the test early.
  void TearDown() override { platform::SetDeviceProvider(saved_); }

  FakeKernel kernel;
  support::TempDir dir;

 private:
  std::unique_ptr<KernelDrives> drives_;
  platform::DeviceProvider* saved_ = nullptr;
};

// `cmos` is the drive type the fake reports for the drive, and `disk` is what lies in it; the two
// vary separately, since a drive can hold a disk of lower density.
struct ReadCase {
  const char* name;
  int cmos;
  FakeDisk disk;
  const char* format;  // the "Format:" line's start
};

class Reads : public RealDrive, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, FindTheFormatAndGiveTheDiskByteForByte) {
  const ReadCase& c = GetParam();
  kernel.cmos = c.cmos;
  // A copy, so c.disk.data remains the untouched reference for the comparison below.
  kernel.disk = c.disk;
  // No --format is given: the format has to be found by trying geometries, and the fake answers
  // EIO until rate, encoding, sector size, first sector and stepping all match.
  const auto r = RunSectorix({"read", "A:", dir.File("x.img")});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out + r.err, std::string("Format: ") + c.format)) << r.out << r.err;
  EXPECT_EQ(support::ReadFileBytes(dir.File("x.img")), c.disk.data);
  // The fake counts opens up and closes down, so zero means that no descriptor was left open.
  EXPECT_EQ(kernel.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, Reads,
    ::testing::Values(
        ReadCase{"Dos144InHdDrive", 4, Disk(0, 2, 1, 18, 2, 80), "dos-35-1440 (2"},
        // Not the 1.44 MB format, which comes first: the density tells.
        ReadCase{"Dos720InHdDrive", 4, Disk(2, 2, 1, 9, 2, 80), "dos-35-720 (5"},
        // 300 kbit/s and every other head position in a 1.2 MB drive.
        ReadCase{"Dos360In12Drive", 2, Disk(1, 2, 1, 9, 2, 40, 2), "dos-525-360 (6"},
        // 256-byte sectors numbered from 0, two to a block of the kernel.
        ReadCase{"TiSsDd40In360Drive", 1, Disk(2, 1, 0, 18, 1, 40), "ti-ssdd-40 (0x0F109944"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealDrive, AnUnreadableSectorCostsOnlyItself) {
  kernel.disk = Disk(0, 2, 1, 18, 2, 80);
  // An index counted from 0 over the whole disk: 1 * 2 * 18 sectors before cylinder 1, plus 4, is
  // 40. Sector numbers start at 1, so index 4 in the track is sector 5.
  const std::uint64_t bad = 2 * 18 + 4;  // cylinder 1, head 0, sector 5
  kernel.disk->badSectors.insert(bad);
  const auto r = RunSectorix(
      {"read", "--skip-bad", "--mark-bad", "--format", "dos-35-1440", "A:", dir.File("x.img")});
  const Bytes image = support::ReadFileBytes(dir.File("x.img"));
  // 40 + 14 = 54 sectors reach the end of the bad sector's track. The loop below takes iterators
  // up to there, so a shorter image must stop the test here.
  ASSERT_GE(image.size(), (bad + 14) * 512) << r.out << r.err;
  // Sectors 36 to 53, the whole track. The fake fails an entire request that touches a bad sector,
  // so the neighbours come through only if they are also asked for without it.
  for (std::uint64_t s = 2 * 18; s < 3 * 18; ++s) {
    const Bytes got(image.begin() + s * 512, image.begin() + (s + 1) * 512);
    const Bytes want = s == bad ? Bytes(512, 0xFF)
                                : Bytes(kernel.disk->data.begin() + s * 512,
                                        kernel.disk->data.begin() + (s + 1) * 512);
    EXPECT_EQ(got, want) << "sector " << s;
  }
}

TEST_F(RealDrive, WriteChangesTheDiskAndAReadGivesItBack) {
  kernel.disk = Disk(0, 2, 1, 18, 2, 80);
  // Seed 99 differs from the 206 the disk was filled with, so a write that changed nothing would
  // fail the comparison.
  const Bytes wanted = Pattern(kernel.disk->Size(), 99);
  support::WriteFileBytes(dir.File("in.img"), wanted);
  const auto w = RunSectorix({"write", "--yes", "A:", dir.File("in.img")});
  ASSERT_EQ(w.code, 0) << w.out << w.err;
  EXPECT_EQ(kernel.disk->data, wanted);
}

TEST_F(RealDrive, WriteProtectedDiskIsRefusedWithItsMessageAndKept) {
  kernel.disk = Disk(0, 2, 1, 18, 2, 80);
  kernel.writable = false;
  const Bytes before = kernel.disk->data;
  support::WriteFileBytes(dir.File("in.img"), Pattern(before.size(), 5));
  const auto w = RunSectorix({"write", "--yes", "A:", dir.File("in.img")});
  EXPECT_NE(w.code, 0);
  EXPECT_TRUE(Has(w.out + w.err, "The media is write protected.")) << w.out << w.err;
  EXPECT_EQ(kernel.disk->data, before);
  // The fake logs a write before refusing it, and a refused write leaves the data alone too.
  // Unchanged data is therefore not enough; the log shows that no write was even tried.
  for (const std::string& call : kernel.calls) EXPECT_NE(call, "write");
}

// `kernel.disk` is left unset, and the fake then reports FD_DISK_NEWCHANGE in the drive state, a
// flag it does not set with a disk in.
TEST_F(RealDrive, EmptyDriveSaysTheDeviceIsNotReady) {
  const auto r = RunSectorix({"read", "--no", "--format", "dos-35-1440", "A:", dir.File("x.img")});
  EXPECT_NE(r.code, 0);
  EXPECT_TRUE(Has(r.out + r.err, "The device is not ready.")) << r.out << r.err;
}

TEST_F(RealDrive, FormatLaysDownEveryTrackInTheFormatsGeometry) {
  kernel.cmos = 3;
  kernel.disk = Disk(2, 2, 1, 9, 2, 80);
  const auto r = RunSectorix({"format", "--yes", "--format", "dos-35-720", "A:"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // 80 cylinders by 2 heads. The fake records a track only when a geometry is set and exactly one
  // descriptor is open, so this count also checks that order of calls.
  ASSERT_EQ(kernel.formatted.size(), 160u);
  for (unsigned t = 0; t < 160; ++t) {
    // Both heads of a cylinder come before the next step: entry 5 is track 2, head 1.
    EXPECT_EQ(kernel.formatted[t].track, t / 2);
    EXPECT_EQ(kernel.formatted[t].head, t % 2);
  }
  ASSERT_TRUE(kernel.geometry);
  EXPECT_EQ(kernel.geometry->sect, 9u);
  EXPECT_EQ(kernel.geometry->head, 2u);
  EXPECT_EQ(kernel.geometry->track, 80u);
  // The mask keeps the data rate and the FM bit and drops the sector size code between them: 2 is
  // 250 kbit/s in MFM.
  EXPECT_EQ(kernel.geometry->rate & 0x83, 2);
}

// `error` is a positive errno, which the fake negates for every open; `module` decides whether
// /sys/module/floppy exists.
struct OpenCase {
  const char* name;
  int error;
  bool module;
  const char* said;
};

class OpenFailures : public RealDrive, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailures, EachCauseHasItsOwnMessage) {
  const OpenCase& c = GetParam();
  // A good disk is in the drive, so the failure can come only from the open.
  kernel.disk = Disk(0, 2, 1, 18, 2, 80);
  kernel.openError = c.error;
  kernel.moduleLoaded = c.module;
  // What a user starts on the drive: a read, a format, a rescue, an ImageDisk read.
  const std::vector<std::vector<std::string>> commands = {
      {"read", "--format", "dos-35-1440", "A:", dir.File("x.img")},
      {"read", "A:", dir.File("x.img")},
      {"format", "--yes", "--format", "dos-35-1440", "A:"},
      {"rescue", "--format", "dos-35-1440", "--map", dir.File("x.map"), "A:", dir.File("r.img")},
      {"read", "A:", dir.File("x.imd")},
      {"detect", "A:"},
  };
  for (const auto& command : commands) {
    const auto r = RunSectorix(command);
    EXPECT_NE(r.code, 0) << command[0];
    EXPECT_TRUE(Has(r.out + r.err, c.said)) << command[0] << "\n" << r.out << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailures,
    ::testing::Values(
        OpenCase{"NotInGroupFloppy", EACCES, true, "Join the group (sudo adduser $USER floppy)"},
        OpenCase{"NoModule", ENOENT, false, "load it with sudo modprobe floppy"},
        OpenCase{"NoDrive", ENXIO, true, "The kernel's floppy driver has no such drive"},
        OpenCase{"NoController", ENODEV, true, "found no floppy disk controller"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without raw commands the kernel reads no sector IDs: what needs them says
// so, and makes nothing that looks like a result.
TEST_F(RealDrive, WhatNeedsSectorIdsNamesTheKernelOption) {
  kernel.disk = Disk(0, 2, 1, 18, 2, 80);
  const auto map = RunSectorix({"map", "A:", dir.File("Disk.sxm")});
  EXPECT_NE(map.code, 0);
  EXPECT_TRUE(Has(map.out + map.err, "CONFIG_BLK_DEV_FD_RAWCMD")) << map.out << map.err;

  const auto imd = RunSectorix({"read", "A:", dir.File("x.imd")});
  EXPECT_NE(imd.code, 0);
  EXPECT_TRUE(Has(imd.out + imd.err, "CONFIG_BLK_DEV_FD_RAWCMD")) << imd.out << imd.err;
  // A refused read must not leave an image behind that could be taken for a good one.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.imd")));

  // Seven sectors a track: no format of the table, so only the IDs could tell.
  kernel.disk = Disk(2, 2, 1, 7, 2, 80);
  const auto detect = RunSectorix({"detect", "A:"});
  EXPECT_NE(detect.code, 0);
  EXPECT_TRUE(Has(detect.out + detect.err, "CONFIG_BLK_DEV_FD_RAWCMD"))
      << detect.out << detect.err;
}

TEST_F(RealDrive, DiskMapReadsTheSectorIdsWithRawCommands) {
  // Zero lets the fake answer READ ID; its default is -EOPNOTSUPP, as in the test above.
  kernel.rawError = 0;
  kernel.disk = Disk(2, 2, 1, 9, 2, 80);
  const auto r = RunSectorix({"map", "A:", dir.File("Disk.sxm")});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string map = support::ReadFileString(dir.File("Disk.sxm"));
  // Each track once round from wherever the head met it, at 250 kbit/s in
  // MFM, and nothing at the other settings.
  EXPECT_TRUE(Has(map, "c00h00x02MFM C00 H00 R{01 02 03 04 05 06 07 08 09} N02")) << map;
  // The fake's rotation runs on from track to track and moves with each ID read. Starting at 07
  // means the IDs read before leave a remainder of 6 by 9, so a change in how many IDs are read
  // per track changes this line. 4F is cylinder 79 in hex.
  EXPECT_TRUE(Has(map, "c4Fh01x02MFM C4F H01 R{07 08 09 01 02 03 04 05 06} N02")) << map;
  EXPECT_FALSE(Has(map, "x00MFM C")) << map;
}

TEST(DriveStatus, SaysWhichDrivesAreInUse) {
  // SECTORIX_DRIVES names a file in a fresh folder, which keeps the configuration of whoever runs
  // the tests out of the result.
  support::TempDir dir;
  ::setenv("SECTORIX_DRIVES", dir.File("drives.conf").c_str(), 1);
  struct Case {
    const char* value;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"yes", {"Drives in use: the real ones", "A: real drive /dev/fd0", "B: real drive /dev/fd1"}},
      {"A=/dev/fd1", {"Drives in use: the real ones", "A: real drive /dev/fd1", "B: absent"}},
      {"no", {"Configuration: "}},
  };
  for (const Case& c : cases) {
    ::setenv("SECTORIX_REAL_DRIVES", c.value, 1);
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunDriveTool({"status"}, out, err), 0) << err.str();
    for (const std::string& part : c.said) EXPECT_TRUE(Has(out.str(), part)) << out.str();
    // The loop above can only show that text is present; this also demands that the line is absent
    // for "no". The std::string makes it a comparison of text, not of pointers.
    EXPECT_EQ(Has(out.str(), "Drives in use"), std::string(c.value) != "no") << out.str();
  }
  ::unsetenv("SECTORIX_REAL_DRIVES");
  ::unsetenv("SECTORIX_DRIVES");
}

}  // namespace
}  // namespace sx::kernelfd
