// The simulated drive clock: requests cost what the disk's rotation and the
// head's stepping make them cost.
#include <gtest/gtest.h>

#include "emulator/clock.h"
#include "emulator/testing.h"
#include "tests/emulator/device.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;

TEST(DriveClockModel, WaitsForEachSectorToComeRound) {
  DriveClock clock(300, 3000, 15000);
  ASSERT_EQ(clock.RevolutionMicros(), 200000u);
  // Nine sectors in a row from the index: one revolution.
  clock.Transfer({0, 1, 2, 3, 4, 5, 6, 7, 8}, 9);
  EXPECT_EQ(clock.Now(), 199998u);  // nine slots of 22222 us
  // The same sectors backwards: each one has just gone by.
  DriveClock backwards(300, 3000, 15000);
  backwards.Transfer({8, 7, 6, 5, 4, 3, 2, 1, 0}, 9);
  EXPECT_GT(backwards.Now(), 7 * backwards.RevolutionMicros());
}

TEST(DriveClockModel, StepsAndSettles) {
  DriveClock clock(360, 6000, 15000);
  clock.Seek(0);
  EXPECT_EQ(clock.Now(), 0u) << "no move, no cost";
  clock.Seek(10);
  EXPECT_EQ(clock.Now(), 10u * 6000 + 15000);
  clock.Seek(4, 15000);
  EXPECT_EQ(clock.Now(), 10u * 6000 + 15000 + 6u * 15000 + 15000);
  EXPECT_EQ(clock.Position(), 4u);
}

class DriveClockOnDrives : public ::testing::Test {
 protected:
  TestDrives drives;
};

TEST_F(DriveClockOnDrives, IsOffUnlessAsked) {
  drives.InsertFormatted('A', 2);
  EXPECT_FALSE(drives.ClockMicros('A'));
  drives.EnableTrace();
  {
    Device d('A', kRead);
    std::vector<std::uint8_t> b;
    DWORD n = 0;
    d.ReadAt(0, b, 512, n);
  }
  for (const auto& line : drives.TraceLines()) EXPECT_EQ(line.find(" t="), std::string::npos) << line;
}

TEST_F(DriveClockOnDrives, ReadingADiskTakesAtLeastOneRevolutionPerTrack) {
  const PhysicalFormat& f = TestDrives::Format(2);
  drives.InsertFormatted('A', f.id);
  drives.SetClock('A', true);
  drives.EnableTrace();
  const std::uint64_t revolution = 200000;  // 300 rpm
  {
    Device d('A', kRead);
    std::vector<std::uint8_t> b;
    DWORD n = 0;
    const std::uint64_t start = *drives.ClockMicros('A');
    for (unsigned t = 0; t < 10; ++t) ASSERT_TRUE(d.ReadAt(t * f.BytesPerTrack(), b, f.BytesPerTrack(), n));
    const std::uint64_t took = *drives.ClockMicros('A') - start;
    EXPECT_GE(took, 10 * revolution * 17 / 18);
    EXPECT_LE(took, 10 * 2 * revolution + 5 * (3000 + 15000));
    // Another track on the same cylinder needs no step; a far one does.
    const std::uint64_t before = *drives.ClockMicros('A');
    ASSERT_TRUE(d.ReadAt(79 * 2 * f.BytesPerTrack(), b, 512, n));
    EXPECT_GE(*drives.ClockMicros('A') - before, (79u - 4u) * 3000 + 15000);
  }
  const auto lines = drives.TraceLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[1].find(" t="), std::string::npos) << lines[1];
}

TEST_F(DriveClockOnDrives, ASectorIdSearchThatFindsNothingCostsTwoRevolutions) {
  drives.SetDriveKind('A', DriveKind::k525HD);  // 360 rpm
  drives.InsertBlank('A');
  drives.SetClock('A', true);
  Device d('A');
  const std::uint64_t start = *drives.ClockMicros('A');
  EXPECT_TRUE(d.SectorIds(0, 0).empty());
  EXPECT_EQ(*drives.ClockMicros('A') - start, 2 * (60000000u / 360));
}

}  // namespace
}  // namespace sx::emulator
