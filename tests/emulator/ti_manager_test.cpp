// What the emulated driver does for the TI-99/4A disk manager, which names
// itself by its client tag when it begins extended access.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;

constexpr std::uint32_t kOtherTag = 0x44575853;

// The disk as an archive holds it: its tracks, but no word of its format.
Medium Anonymous(std::uint32_t format) {
  const PhysicalFormat& f = TestDrives::Format(format);
  Medium m = *MediumFromRaw(TestDrives::PatternImage(f), f);
  m.formatId = 0;
  return m;
}

struct ShapeCase {
  const char* name;
  DriveKind kind;
  std::uint32_t forTiManager;
  std::uint32_t forOthers;
};

class SixteenSectorDisk : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SixteenSectorDisk, IsTheTiFormatToTheTiManagerOnly) {
  TestDrives drives;
  drives.SetDriveKind('A', GetParam().kind);
  drives.InsertMedium('A', Anonymous(formats::kTiDsDd40x16));
  DISK_GEOMETRY g;
  Device ti('A');
  ASSERT_TRUE(ti.BeginExtended(kTiManagerClientTag));
  ASSERT_TRUE(ti.Geometry(g)) << ti.error;
  EXPECT_EQ(g.MediaType, GetParam().forTiManager);
  ASSERT_TRUE(ti.EndExtended());
  Device other('A');
  ASSERT_TRUE(other.BeginExtended(kOtherTag));
  ASSERT_TRUE(other.Geometry(g)) << other.error;
  EXPECT_EQ(g.MediaType, GetParam().forOthers);
}

// The Timex format has the same 40/2/16x256 shape, its sectors numbered from 0.
INSTANTIATE_TEST_SUITE_P(
    Drives, SixteenSectorDisk,
    ::testing::Values(
        ShapeCase{"FortyTrack", DriveKind::k525DD40, formats::kTiDsDd40x16, formats::kTimexDs},
        ShapeCase{"EightyTrack", DriveKind::k525HD, formats::kTiDsDd40x16Dbl, formats::kTimexDs}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiManager, GetsFormatZeroForADiskNoFormatFits) {
  TestDrives drives;
  drives.InsertBlank('A');
  DISK_GEOMETRY g;
  Device ti('A');
  ASSERT_TRUE(ti.BeginExtended(kTiManagerClientTag));
  ASSERT_TRUE(ti.Geometry(g)) << ti.error;
  EXPECT_EQ(g.MediaType, 0);
  EXPECT_EQ(g.Cylinders.QuadPart, 0);
  EXPECT_EQ(g.TracksPerCylinder, 0u);
  EXPECT_EQ(g.SectorsPerTrack, 0u);
  EXPECT_EQ(g.BytesPerSector, 0u);
  // Reading such a disk still fails.
  Device disk('A', kRead, FILE_ATTRIBUTE_NORMAL);
  std::vector<std::uint8_t> bytes;
  DWORD done = 0;
  EXPECT_FALSE(disk.ReadAt(0, bytes, 256, done));
  EXPECT_EQ(disk.error, ERROR_UNRECOGNIZED_MEDIA);
  // Outside that access, and for other programs, the request fails.
  ASSERT_TRUE(ti.EndExtended());
  EXPECT_FALSE(ti.Geometry(g));
  EXPECT_EQ(ti.error, ERROR_UNRECOGNIZED_MEDIA);
  Device other('A');
  ASSERT_TRUE(other.BeginExtended(kOtherTag));
  EXPECT_FALSE(other.Geometry(g));
  EXPECT_EQ(other.error, ERROR_UNRECOGNIZED_MEDIA);
}

TEST(TiManager, AnEmptyDriveIsStillNotReady) {
  TestDrives drives;
  Device ti('A');
  ASSERT_TRUE(ti.BeginExtended(kTiManagerClientTag));
  DISK_GEOMETRY g;
  EXPECT_FALSE(ti.Geometry(g));
  EXPECT_EQ(ti.error, ERROR_NOT_READY);
}

// The TI manager reads one 256-byte sector at a time wherever the TI order
// puts it, and whole tracks for its catalog; a double-stepped 40-track disk
// in an 80-track drive answers both.
TEST(TiManager, ReadsSectorsAndTracksAtAnyOffset) {
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525HD);
  const PhysicalFormat& f = TestDrives::Format(formats::kTiDsSd40Dbl);
  const std::vector<std::uint8_t> image = TestDrives::PatternImage(f, 9);
  drives.InsertRaw('A', image, f.id);
  Device query('A');
  ASSERT_TRUE(query.BeginExtended(kTiManagerClientTag));
  Device disk('A', kRead, FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(disk.Open());
  struct Piece {
    std::uint64_t offset;
    DWORD size;
  };
  const Piece pieces[] = {{0, 256}, {4352, 256}, {182016, 256}, {39 * 4608 + 2304, 2304},
                          {4352 - 100, 300}, {184320 - 256, 256}};
  for (const Piece& p : pieces) {
    std::vector<std::uint8_t> bytes;
    DWORD done = 0;
    ASSERT_TRUE(disk.ReadAt(p.offset, bytes, p.size, done)) << p.offset << " " << disk.error;
    ASSERT_EQ(done, p.size) << p.offset;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(p.offset)))
        << p.offset;
  }
  std::vector<std::uint8_t> bytes;
  DWORD done = 1;
  EXPECT_TRUE(disk.ReadAt(184320, bytes, 256, done));
  EXPECT_EQ(done, 0u);
}

}  // namespace
}  // namespace sx::emulator
