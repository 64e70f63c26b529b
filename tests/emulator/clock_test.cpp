// The simulated drive clock: requests cost what the disk's rotation and the
// head's stepping make them cost.
#include <gtest/gtest.h>

#include "emulator/clock.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "platform/floppy_driver.h"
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
    // Found out first, with the head back at cylinder 0 after it.
    DISK_GEOMETRY g;
    ASSERT_TRUE(d.Geometry(g));
    ASSERT_TRUE(d.ReadAt(0, b, 512, n));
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

// A geometry request that finds the format reads the disk's IDs as a driver
// must, and the clock shows it.
class IdentifyingOnTheClock : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kRevolution = 200000;  // 3.5" at 300 rpm
  static constexpr std::uint64_t kStepOut = 79 * 3000 + 15000;

  // The time one geometry request takes on drive A; `found` whether it
  // reported a format.
  std::uint64_t GeometryMicros(Device& d, bool& found) {
    const std::uint64_t start = *drives.ClockMicros('A');
    DISK_GEOMETRY g;
    found = d.Geometry(g);
    return *drives.ClockMicros('A') - start;
  }
  bool Switch(Device& d, DWORD code, bool on) {
    std::uint8_t in = on ? 1 : 0, previous = 0;
    return d.Ioctl(code, &in, 1, &previous, 1);
  }
  TestDrives drives;
};

TEST_F(IdentifyingOnTheClock, ReadsTheIdsOfEveryHeadOnTheFirstAndTheLastCylinder) {
  drives.InsertFormatted('A', 2);
  drives.SetClock('A', true);
  Device d('A');
  bool found = false;
  EXPECT_EQ(GeometryMicros(d, found), 4 * kRevolution + kStepOut);
  EXPECT_TRUE(found);
  // The driver finds out again on every request, the disk may have changed:
  // back from the last cylinder first.
  EXPECT_EQ(GeometryMicros(d, found), kStepOut + 4 * kRevolution + kStepOut);
}

TEST_F(IdentifyingOnTheClock, ADoubleDensityDiskInAHighDensityDriveCostsTheHighDensityTryFirst) {
  drives.InsertFormatted('A', 5);  // 720 kB
  drives.SetClock('A', true);
  Device d('A');
  bool found = false;
  EXPECT_EQ(GeometryMicros(d, found), 2 * kRevolution + 4 * kRevolution + kStepOut);
  EXPECT_TRUE(found);
}

TEST_F(IdentifyingOnTheClock, ABlankDiskCostsTwoRevolutionsAtEverySettingTried) {
  drives.InsertBlank('A');
  drives.SetClock('A', true);
  Device d('A');
  bool found = true;
  const std::uint64_t took = GeometryMicros(d, found);
  EXPECT_FALSE(found);
  EXPECT_GE(took, 2 * 2 * kRevolution) << "high and double density at least";
  EXPECT_EQ(took % (2 * kRevolution), 0u);
}

TEST_F(IdentifyingOnTheClock, WorkingOutAUniformFormatReadsEveryTrack) {
  PhysicalFormat odd = TestDrives::Format(5);  // 80/2/7x512: no catalog format
  odd.id = 0;
  odd.sectors = 7;
  drives.InsertMedium('A', *MediumFromRaw(TestDrives::PatternImage(odd), odd));
  drives.SetClock('A', true);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  bool found = true;
  EXPECT_LT(GeometryMicros(d, found), 160 * kRevolution) << "without deduction the driver stops at cylinder 0";
  EXPECT_FALSE(found);
  ASSERT_TRUE(Switch(d, kIoctlSetFormatDeduction, true));
  EXPECT_GE(GeometryMicros(d, found), 160 * kRevolution + kStepOut);
  EXPECT_TRUE(found);
}

TEST_F(IdentifyingOnTheClock, ASelectedFormatIsReportedWithoutReadingTheDisk) {
  drives.InsertFormatted('A', 2);
  drives.SetClock('A', true);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  ASSERT_TRUE(d.SelectFormat(2));
  bool found = false;
  EXPECT_EQ(GeometryMicros(d, found), 0u);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sx::emulator
