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

// The motor settle time before reading of the default media constants.
constexpr std::uint64_t kSpinUpMicros = 500000;
constexpr std::uint64_t kT = kDefaultTurnaroundMicros;

constexpr DriveTiming kNoTurnaround{300, 3000, 15000, 0};
// Nine slots after the gap that follows the index.
constexpr TrackTiming kNine{9, 2000, 300};

TEST(DriveClockModel, WaitsForEachSectorToComeRound) {
  DriveClock clock(kNoTurnaround);
  ASSERT_EQ(clock.RevolutionMicros(), 200000u);
  // Nine sectors in a row from the index: the gap after it, then the rest
  // of the revolution.
  clock.Transfer({0, 1, 2, 3, 4, 5, 6, 7, 8}, kNine);
  EXPECT_EQ(clock.Now(), 2000u + 9 * 22000);
  // The same sectors backwards: each one has just gone by.
  DriveClock backwards(kNoTurnaround);
  backwards.Transfer({8, 7, 6, 5, 4, 3, 2, 1, 0}, kNine);
  EXPECT_GT(backwards.Now(), 7 * backwards.RevolutionMicros());
}

TEST(DriveClockModel, ATurnaroundBetweenTwoRequestsMissesTheNextSector) {
  DriveClock clock({300, 3000, 15000, 1000});
  clock.Transfer({0}, kNine);
  clock.Transfer({1}, kNine);
  EXPECT_EQ(clock.Now(), 2000u + 2 * 22000) << "one request after the other, no time between";
  clock.Turnaround();
  clock.Transfer({2}, kNine);
  EXPECT_EQ(clock.Now(), 200000u + 2000 + 3 * 22000) << "sector 2 had begun: a revolution lost";
  clock.Turnaround();
  clock.Transfer({4}, kNine);
  EXPECT_EQ(clock.Now(), 200000u + 2000 + 5 * 22000) << "one sector apart, the turnaround fits";
}

TEST(DriveClockModel, ReadIdWaitsForTheNextIdFieldOnly) {
  DriveClock clock(kNoTurnaround);
  clock.Transfer({3}, kNine);
  EXPECT_EQ(clock.NextId(kNine), 4u);
  EXPECT_EQ(clock.Now(), 2000u + 4 * 22000 + 300);
  // Past the last sector the next ID is the first after the index.
  clock.Transfer({8}, kNine);
  EXPECT_EQ(clock.NextId(kNine), 0u);
  EXPECT_EQ(clock.Now(), 200000u + 2000 + 300);
}

TEST(DriveClockModel, TheMotorSpinsUpOnce) {
  DriveClock clock(kNoTurnaround);
  clock.SpinUp(500000);
  clock.SpinUp(500000);
  EXPECT_EQ(clock.Now(), 500000u);
}

TEST(DriveClockModel, StepsAndSettles) {
  DriveClock clock({360, 6000, 15000, 0});
  clock.Seek(0);
  EXPECT_EQ(clock.Now(), 0u) << "no move, no cost";
  clock.Seek(10);
  EXPECT_EQ(clock.Now(), 10u * 6000 + 15000);
  clock.Seek(4, 15000);
  EXPECT_EQ(clock.Now(), 10u * 6000 + 15000 + 6u * 15000 + 15000);
  EXPECT_EQ(clock.Position(), 4u);
}

TEST(DriveClockModel, TheGapsOfATrackFollowItsRateAndEncoding) {
  // 12500 bytes a revolution at 500 kbit/s MFM; 146 of them after the index.
  const TrackTiming hd = TimingOfTrack(18, DataRate::k500, Encoding::MFM, 300);
  EXPECT_EQ(hd.postIndexMicros, 200000u * 146 / 12500);
  EXPECT_EQ(hd.idMicros, 200000u * 22 / 12500);
  // FM at the 250 setting: 3125 bytes, 73 of them after the index.
  const TrackTiming sd = TimingOfTrack(9, DataRate::k250, Encoding::FM, 300);
  EXPECT_EQ(sd.postIndexMicros, 200000u * 73 / 3125);
  // A double-density disk in a 360 rpm drive passes at 300 kbit/s: the same
  // share of a shorter revolution.
  const TrackTiming fast = TimingOfTrack(9, DataRate::k250, Encoding::MFM, 360);
  EXPECT_EQ(fast.postIndexMicros, 166666u * 146 / 6250);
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
  EXPECT_EQ(*drives.ClockMicros('A') - start,
            kDefaultTurnaroundMicros + kSpinUpMicros + 2 * (60000000u / 360));
}

TEST_F(DriveClockOnDrives, ReadIdGivesTheNextIdToPassTheHeadAfterTheTurnaround) {
  struct Case {
    std::uint32_t turnaround;
    std::uint8_t next;  // R after reading sector 3
  };
  for (const Case c : {Case{0, 4}, Case{1000, 5}}) {
    TestDrives fresh;
    fresh.InsertFormatted('A', 2);  // 18 sectors of 512 bytes, numbered from 1
    fresh.SetClock('A', true);
    fresh.SetTurnaround('A', c.turnaround);
    Device d('A', kRead);
    ASSERT_TRUE(d.BeginExtended());
    ASSERT_TRUE(d.SelectFormat(2));
    std::vector<std::uint8_t> b;
    DWORD n = 0;
    ASSERT_TRUE(d.ReadAt(2 * 512, b, 512, n));
    const std::vector<Device::Id> ids = d.SectorIds(0, 0, 1);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].r, c.next) << "turnaround " << c.turnaround;
    // A listing of the whole track still starts at the index.
    const std::vector<Device::Id> all = d.SectorIds(0, 0);
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all[0].r, 1);
  }
}

TEST_F(DriveClockOnDrives, ABadSectorEndsTheRequestWhereTheControllerStops) {
  // The time a whole-track read of track 0 takes to fail at sector `r`.
  auto failingAt = [](std::uint8_t r) {
    TestDrives fresh;
    fresh.InsertFormatted('A', 2);
    fresh.SetClock('A', true);
    fresh.AddBadSector('A', 0, 0, r);
    Device d('A', kRead);
    EXPECT_TRUE(d.BeginExtended());
    EXPECT_TRUE(d.SelectFormat(2));
    std::vector<std::uint8_t> b;
    DWORD n = 0;
    const std::uint64_t start = *fresh.ClockMicros('A');
    EXPECT_FALSE(d.ReadAt(0, b, 18 * 512, n));
    return *fresh.ClockMicros('A') - start;
  };
  const std::uint64_t early = failingAt(3), late = failingAt(18);
  const std::uint64_t slot = (200000 - 200000 * 146 / 12500) / 18;
  EXPECT_EQ(late - early, 15 * slot);
  EXPECT_LT(early, kSpinUpMicros + 200000 + 4 * slot) << "at most a revolution's wait for sector 1";
}

TEST_F(DriveClockOnDrives, TheSpecifiedStepRateIsHonoured) {
  drives.InsertBlank('A');
  drives.SetClock('A', true);
  Device d('A');
  // The time to step ten cylinders in and fail to find IDs there.
  auto tenCylindersOn = [&](std::uint8_t specify, std::uint8_t cylinder) {
    MediaConstants c;
    c.specify1 = specify;
    EXPECT_TRUE(d.SetConstants(c));
    const std::uint64_t start = *drives.ClockMicros('A');
    EXPECT_TRUE(d.SectorIds(cylinder, 0).empty());
    return *drives.ClockMicros('A') - start - kT - 2 * 200000;
  };
  d.SectorIds(0, 0);  // the motor up to speed
  // The high nibble counts down from 16 steps of 1 ms at 500 kbit/s.
  EXPECT_EQ(tenCylindersOn(0xDF, 10), 10u * 3000 + 15000);
  EXPECT_EQ(tenCylindersOn(0x8F, 20), 10u * 8000 + 15000);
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
  EXPECT_EQ(GeometryMicros(d, found), kT + kSpinUpMicros + 4 * kRevolution + kStepOut);
  EXPECT_TRUE(found);
  // The driver finds out again on every request, the disk may have changed:
  // back from the last cylinder first.
  EXPECT_EQ(GeometryMicros(d, found), kT + kStepOut + 4 * kRevolution + kStepOut);
}

TEST_F(IdentifyingOnTheClock, ADoubleDensityDiskInAHighDensityDriveCostsTheHighDensityTryFirst) {
  drives.InsertFormatted('A', 5);  // 720 kB
  drives.SetClock('A', true);
  Device d('A');
  bool found = false;
  EXPECT_EQ(GeometryMicros(d, found),
            kT + kSpinUpMicros + 2 * kRevolution + 4 * kRevolution + kStepOut);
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
  EXPECT_EQ((took - kT - kSpinUpMicros) % (2 * kRevolution), 0u);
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
  EXPECT_EQ(GeometryMicros(d, found), kT) << "the request itself, no more";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sx::emulator
