// The faults tests and users can set on the emulated drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "emulator/drives.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"
#include "tests/support/files.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;
using test::kReadWrite;
using formats::kDos144;

// Sets faults on emulated drives through TestDrives, then sends requests through Device handles
// and checks the result, the error code and what is left on the medium. The fault is set before
// the handle that should meet it is used. Where the saved medium or the configuration is examined,
// the handle's inner block ends first, because changes are saved when the last handle closes. The
// parameterized fixtures run one test body over a table of requests, kinds of change or drive
// kinds.
class Faults : public ::testing::Test {
 protected:
  void InsertDos() {
    image = TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 11);
    drives.InsertRaw('A', image, formats::kDos144);
  }
  TestDrives drives;
  std::vector<std::uint8_t> image;
};

TEST_F(Faults, AnAbsentDriveCannotBeOpenedAndIsNoDrive) {
  drives.SetDrivePresent('B', false);
  Device b('B');
  EXPECT_FALSE(b.Open());
  EXPECT_EQ(b.OpenError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::Io().GetDriveTypeA("B:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(platform::Io().GetDriveTypeA("A:\\"), DRIVE_REMOVABLE);
  // Bit 0 of the mask is A: and bit 1 is B:, so masking with 3 leaves other drive letters out.
  // With B: absent the result is 1, with both present it is 3.
  EXPECT_EQ(platform::Io().GetLogicalDrives() & 3u, 1u);
  drives.SetDrivePresent('B', true);
  EXPECT_EQ(platform::Io().GetLogicalDrives() & 3u, 3u);
  EXPECT_TRUE(Device('B').Open());
}

// Every request that needs the disk, and what it must give when the drive
// has none or is not ready.
struct MediumRequest {
  const char* name;
  // Returns whether the request succeeded. SectorIds gives a list instead of a bool, so its row
  // judges by the error code.
  std::function<bool(Device&)> send;
};

const MediumRequest kMediumRequests[] = {
    {"Geometry", [](Device& d) { DISK_GEOMETRY g; return d.Geometry(g); }},
    {"CheckVerify", [](Device& d) { return d.Ioctl(IOCTL_STORAGE_CHECK_VERIFY); }},
    {"DiskCheckVerify", [](Device& d) { return d.Ioctl(IOCTL_DISK_CHECK_VERIFY); }},
    {"Read", [](Device& d) { std::vector<std::uint8_t> b; DWORD n; return d.ReadAt(0, b, 512, n); }},
    {"Write", [](Device& d) { DWORD n; return d.WriteAt(0, std::vector<std::uint8_t>(512), n); }},
    {"Format", [](Device& d) { return d.FormatTracks(formats::kDos144, 0, 0, 0, 0); }},
    {"SectorIds", [](Device& d) { d.SectorIds(0, 0); return d.error == 0; }},
};

class WithoutAReadyDisk : public ::testing::TestWithParam<MediumRequest> {
 protected:
  TestDrives drives;
};

// Runs one request in three states: no disk, a disk in a drive that is not ready, and the same
// disk once ready. The last state shows that the request itself is valid, so the earlier failures
// come from the state of the drive and not from bad arguments.
TEST_P(WithoutAReadyDisk, RequestsNeedingTheDiskFailNotReady) {
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(d.Open()) << "a drive without a disk still opens";
    EXPECT_FALSE(GetParam().send(d));
    EXPECT_EQ(d.error, ERROR_NOT_READY);
  }
  drives.InsertFormatted('A', formats::kDos144);
  drives.SetNotReady('A', true);
  {
    Device d('A', kReadWrite);
    EXPECT_FALSE(GetParam().send(d));
    EXPECT_EQ(d.error, ERROR_NOT_READY);
    // The driver itself still answers.
    std::uint32_t version = 0;
    EXPECT_TRUE(d.Ioctl(kIoctlGetDriverVersion, nullptr, 0, &version, 4));
  }
  // Clears the fault without inserting anything again, so the disk must have stayed in the drive
  // throughout.
  drives.SetNotReady('A', false);
  Device d('A', kReadWrite);
  EXPECT_TRUE(GetParam().send(d)) << d.error;
}

// The names from the table become test name suffixes, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Requests, WithoutAReadyDisk, ::testing::ValuesIn(kMediumRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, AWriteProtectedDiskReadsButTakesNoWritesOrFormats) {
  InsertDos();
  drives.SetWriteProtected('A', true);
  {
    Device d('A', kReadWrite);
    // Starts at a value other than 0, so the check below proves that the failed write set the
    // count.
    DWORD n = 7;
    EXPECT_FALSE(d.WriteAt(0, std::vector<std::uint8_t>(512, 0), n));
    EXPECT_EQ(d.error, ERROR_WRITE_PROTECT);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(d.FormatTracks(formats::kDos144, 0, 0, 0, 0));
    EXPECT_EQ(d.error, ERROR_WRITE_PROTECT);
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(d.ReadAt(0, b, 512, n));
  }
  EXPECT_TRUE(drives.MediumBytes('A') == image);
}

// A marginal sector fails its first reads with a CRC error, whichever
// process makes them, and reads its data after that. A read counts when it
// reaches the sector: one that stops at a bad sector before it does not.
TEST_F(Faults, AWeakSectorFailsItsFirstReadsInAnyProcessThenReads) {
  InsertDos();
  drives.AddBadSector('A', 1, 0, 2);
  drives.AddWeakSector('A', 1, 0, 5, 2);
  // Two heads of 18 sectors of 512 bytes make 18432 bytes per cylinder, so cylinder 1 starts
  // there.
  constexpr std::uint64_t kTrack = 2 * 18 * 512;   // cylinder 1, head 0
  // Sector numbers start at 1, so sector 5 lies four sectors in, at 18432 + 2048 = 20480.
  constexpr std::uint64_t kWeak = kTrack + 4 * 512;  // its sector 5
  std::vector<std::uint8_t> b;
  DWORD n = 0;
  {
    Device d('A', kRead);
    // A read of the whole track meets bad sector 2 first, so it uses up neither of the two
    // failures set for sector 5.
    EXPECT_FALSE(d.ReadAt(kTrack, b, 18 * 512, n));
    EXPECT_EQ(d.error, ERROR_CRC) << "stopped at sector 2";
    // Starts at sector 3, past the bad one, and runs to sector 18. It reaches sector 5 and uses
    // its first failure.
    EXPECT_FALSE(d.ReadAt(kTrack + 2 * 512, b, 16 * 512, n)) << "read 1 of sector 5";
    EXPECT_EQ(d.error, ERROR_CRC);
    EXPECT_TRUE(d.ReadAt(kTrack + 2 * 512, b, 2 * 512, n)) << "sectors 3 and 4 are not it";
    EXPECT_EQ(d.SectorIds(1, 0).size(), 18u) << "its ID reads all along";
  }
  TheEmulatedDrives().Forget();  // as another process
  Device d('A', kRead);
  // One failure must still be left after Forget, so the count cannot live just in the state that
  // Forget drops.
  EXPECT_FALSE(d.ReadAt(kWeak, b, 512, n)) << "read 2";
  EXPECT_EQ(d.error, ERROR_CRC);
  ASSERT_TRUE(d.ReadAt(kWeak, b, 512, n)) << d.error;
  EXPECT_TRUE(std::equal(b.begin(), b.end(), image.begin() + kWeak));
  EXPECT_TRUE(d.ReadAt(kWeak, b, 512, n)) << "and every read after";
}

TEST_F(Faults, AnOldDriverReportsItsVersionAndLacksTheTiFormats) {
  drives.InsertFormatted('A', formats::kTiDsDd80);
  drives.SetDriverVersion(0x02020002);
  Device d('A');
  std::uint32_t version = 0;
  DWORD ret = 0;
  ASSERT_TRUE(d.Ioctl(kIoctlGetDriverVersion, nullptr, 0, &version, 4, &ret));
  EXPECT_EQ(ret, 4u);
  EXPECT_EQ(version, 0x02020002u);
  ASSERT_TRUE(d.BeginExtended());
  const auto ids = d.MediaTypeIds();
  // Also shows that the list is not empty; the none_of check below would pass on an empty one.
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), formats::kDos144Ext) != ids.end());
  EXPECT_TRUE(std::none_of(ids.begin(), ids.end(),
                           [](std::uint32_t id) { return id >= formats::kTiSsSd40 && id <= formats::kTiDsDd80; }));
  EXPECT_FALSE(d.SelectFormat(formats::kTiDsDd80));
  // The disk is unknown to it, or taken for a non-TI format of the same
  // layout (BBC DDOS has one).
  DISK_GEOMETRY g;
  if (d.Geometry(g)) {
    EXPECT_FALSE(g.MediaType >= formats::kTiSsSd40 && g.MediaType <= formats::kTiDsDd80) << std::hex << g.MediaType;
  } else {
    EXPECT_EQ(d.error, ERROR_UNRECOGNIZED_MEDIA);
  }
}

TEST_F(Faults, ATrackThatFailsToFormatStopsTheRequestThere) {
  drives.InsertBlank('A');
  // The disk starts blank, so a track that FindTrack does not find later was never formatted.
  drives.AddFormatFailure('A', 2, 0);
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(d.SelectFormat(formats::kDos144));
    EXPECT_TRUE(d.FormatTracks(formats::kDos144, 0, 1, 0, 1));
    // Asks for cylinders 2 to 3 on head 0. Cylinder 2 fails, and the missing track at cylinder 3
    // below shows that the request went no further.
    EXPECT_FALSE(d.FormatTracks(formats::kDos144, 2, 3, 0, 0));
    EXPECT_EQ(d.error, ERROR_WRITE_FAULT);
    EXPECT_TRUE(d.FormatTracks(formats::kDos144, 2, 2, 1, 1)) << "the other head of the cylinder formats";
  }
  auto m = drives.CurrentMedium('A');
  ASSERT_TRUE(m);
  EXPECT_NE(m->FindTrack(1, 1), nullptr);
  EXPECT_NE(m->FindTrack(2, 1), nullptr);
  EXPECT_EQ(m->FindTrack(2, 0), nullptr);
  EXPECT_EQ(m->FindTrack(3, 0), nullptr);
}

// ---- Media that cannot be saved -------------------------------------------

struct SaveCase {
  const char* name;
  bool format;  // else a write
};

class MediumThatCannotBeSaved : public ::testing::TestWithParam<SaveCase> {
 protected:
  // The medium in its own folder, which is replaced by a plain file while
  // the drive is open: the new medium file has nowhere to go.
  void SetUp() override {
    folder = drives.Folder() + "/media";
    std::filesystem::create_directories(folder);
    image = TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 3);
    file = folder + "/dos.img";
    support::WriteFileBytes(file, image);
    drives.InsertRawFile('A', file, formats::kDos144);
  }
  // The rename keeps the original image intact under another name. The plain file that takes the
  // folder's name then makes every path below it unusable.
  void BreakFolder() {
    std::filesystem::rename(folder, folder + ".kept");
    support::WriteFileBytes(folder, std::vector<std::uint8_t>{1});
  }
  // The plain file has to go first, since a folder cannot be renamed onto it. Run this before
  // reading the image at its usual path.
  void MendFolder() {
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".kept", folder);
  }
  // Success means that the drive accepted the change, not that it reached the file. Saving comes
  // later, at an unlock or the last close.
  bool Change(Device& d) {
    if (GetParam().format)
      return d.SelectFormat(formats::kDos144) && d.FormatTracks(formats::kDos144, 0, 0, 0, 1);
    DWORD n = 0;
    return d.WriteAt(512, std::vector<std::uint8_t>(512, 0x5E), n);
  }

  TestDrives drives;
  std::string folder, file;
  std::vector<std::uint8_t> image;
};

TEST_P(MediumThatCannotBeSaved, FailsTheUnlockAndTheCloseAndKeepsTheFile) {
  Device d('A', kReadWrite);
  ASSERT_TRUE(d.Ioctl(FSCTL_LOCK_VOLUME));
  ASSERT_TRUE(Change(d));
  BreakFolder();
  EXPECT_FALSE(d.Ioctl(FSCTL_UNLOCK_VOLUME));
  EXPECT_EQ(d.error, ERROR_WRITE_FAULT);
  // The lock stays until the close, so nobody takes the drive in between.
  Device other('A', kRead);
  EXPECT_FALSE(other.Ioctl(FSCTL_LOCK_VOLUME));
  // Must close before d does: with another handle open, d's close would save nothing and succeed.
  other.Close();
  // The failed unlock did not drop the change, so the close tries to save it again and fails too.
  EXPECT_FALSE(d.Close());
  EXPECT_EQ(d.error, ERROR_WRITE_FAULT);
  EXPECT_NE(TheEmulatedDrives().MediaError('A'), "");
  MendFolder();
  EXPECT_EQ(support::ReadFileBytes(file), image);
  EXPECT_TRUE(Device('A').Ioctl(FSCTL_LOCK_VOLUME)) << "the close let the drive go";
}

TEST_P(MediumThatCannotBeSaved, TheLastCloseFailsAlsoWhenAnotherHandleMadeTheChange) {
  // Opened for reading and never used to write, yet its close comes last and so has to report the
  // failed save.
  Device keep('A', kRead);
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(Change(d));
    BreakFolder();
    EXPECT_TRUE(d.Close()) << "another handle is open: nothing is saved yet";
  }
  EXPECT_FALSE(keep.Close());
  MendFolder();
  EXPECT_EQ(support::ReadFileBytes(file), image);
}

INSTANTIATE_TEST_SUITE_P(Changes, MediumThatCannotBeSaved,
                         ::testing::Values(SaveCase{"Write", false}, SaveCase{"Format", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A raw image that can no longer hold the medium moves it to an ImageDisk
// file beside it, never over another file.
TEST_F(Faults, AMediumMovedToImageDiskLeavesAnotherFileOfThatNameAlone) {
  InsertDos();
  const std::string raw = drives.Folder() + "/A.img";
  const std::vector<std::uint8_t> other{'m', 'i', 'n', 'e'};
  // Takes the first name the move would choose, which forces the drive on to the .2.imd name.
  support::WriteFileBytes(raw + ".imd", other);
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(d.SelectFormat(5));  // 720 kB on track 0: no 1.44 MB raw image holds that
    ASSERT_TRUE(d.FormatTracks(5, 0, 0, 0, 0));
  }
  EXPECT_EQ(support::ReadFileBytes(raw + ".imd"), other);
  EXPECT_TRUE(std::filesystem::exists(raw + ".2.imd"));
  EXPECT_EQ(support::ReadFileBytes(raw), image) << "the raw image stays as it was";
  // Loaded from the file on disk, to show that the drive's entry was saved with the new path and
  // not just changed in memory.
  DrivesConfig c;
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  EXPECT_EQ(c.Drive('A').medium, raw + ".2.imd");
}

struct KindCase {
  DriveKind kind;
  std::uint8_t bios;
};

class BiosType : public ::testing::TestWithParam<KindCase> {
 protected:
  TestDrives drives;
};

TEST_P(BiosType, FollowsTheDriveKind) {
  drives.SetDriveKind('B', GetParam().kind);
  Device d('B');
  // No drive kind in the table expects this value, so a byte the driver left unwritten fails the
  // test. Starting at 0 would hide that for the 8-inch drive, whose answer is 0.
  std::uint8_t type = 0xEE;
  DWORD ret = 0;
  ASSERT_TRUE(d.Ioctl(kIoctlGetBiosDriveType, nullptr, 0, &type, 1, &ret));
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(type, GetParam().bios);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BiosType,
                         ::testing::Values(KindCase{DriveKind::k525DD40, 1}, KindCase{DriveKind::k525HD, 2},
                                           KindCase{DriveKind::k35DD, 3}, KindCase{DriveKind::k35HD, 4},
                                           KindCase{DriveKind::k8inch, 0}));

TEST_F(Faults, ControllerKindIsTheConfiguredOne) {
  std::uint8_t kind = 0xEE;
  ASSERT_TRUE(Device('A').Ioctl(kIoctlGetControllerKind, nullptr, 0, &kind, 1));
  EXPECT_EQ(kind, 0);
  // The next request uses a new handle. The variable still holds 0 from the first answer, so
  // reading 1 proves that it was written again.
  drives.SetController(ControllerKind::NEC98);
  ASSERT_TRUE(Device('A').Ioctl(kIoctlGetControllerKind, nullptr, 0, &kind, 1));
  EXPECT_EQ(kind, 1);
}

}  // namespace
}  // namespace sx::emulator
