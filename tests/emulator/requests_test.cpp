// The driver's own requests: their sizes, switches, media constants and
// sector IDs.
#include <gtest/gtest.h>

#include <array>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;

// Exercises the driver requests that carry fixed-size records or switches, through the emulated
// drives. A test typically sets up the drive and its disk in a TestDrives, opens a Device on drive
// A, sends requests, and checks the reply bytes or the error left in the Device. The media
// constants tie much of it together: the 40-byte record is first checked alone, then read from the
// driver, altered and set back, after which the sector-ID requests find a track or miss it by the
// rate, encoding and cylinder shift in force. Drive kind and disk are set before the Device that
// uses them is made.
class Requests : public ::testing::Test {
 protected:
  TestDrives drives;
};

// The single-byte fields mostly get distinct values, so two swapped fields show up as a mismatch.
// Wider fields are little-endian: motorSettleRead 0x1B1A must appear as 0x1A at offset 16 and 0x1B
// at offset 17. Offset 15 belongs to no field set here and must be encoded as 0. Checking Decode
// against the same bytes proves both directions, not just that they agree with each other.
TEST(MediaConstantsRecord, FieldsSitAtTheirOffsets) {
  MediaConstants c;
  c.formatId = formats::kTiDsDd40;
  c.specify1 = 0x11;
  c.specify2 = 0x12;
  c.motorOffDelay = 0x13;
  c.sizeCode = 3;
  c.bytesPerSector = 0x0400;
  c.sectorsPerTrack = 0x15;
  c.readWriteGap = 0x16;
  c.formatGap = 0x17;
  c.fillByte = 0x18;
  c.headSettle = 0x19;
  c.motorSettleRead = 0x1B1A;
  c.motorSettleWrite = 0x1D1C;
  c.lastCylinder = 0x1E;
  c.cylinderShift = 1;
  c.dataRate = DataRate::k250;
  c.heads = 1;
  c.dataLength = 0x21;
  c.mediaDescriptor = 0x22;
  c.driverByte26 = 0x23;
  c.driverByte27 = 0x24;
  c.encoding = Encoding::MFM;
  c.driverByte32 = 0x25;
  c.driverByte33 = 0x26;
  c.driverByte34 = 0x27;
  c.driverByte35 = 0x28;
  c.reserved36 = 0x2C2B2A29;
  const std::array<std::uint8_t, 40> expected = {
      0x46, 0x99, 0x10, 0x0F, 0x11, 0x12, 0x13, 3,    0x00, 0x04, 0x15, 0x16, 0x17, 0x18,
      0x19, 0,    0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 1,    2,    1,    0x21, 0x22, 0x23, 0x24,
      1,    0,    0,    0,    0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C};
  EXPECT_EQ(c.Encode(), expected);
  EXPECT_EQ(MediaConstants::Decode(expected), c);
}

TEST(MediaConstantsRecord, DefaultsDescribeTheDos144Disk) {
  // The defaults callers fill in before they ask: 3.5" 1.44 MB.
  const std::array<std::uint8_t, 40> defaults = {
      2, 0, 0, 0, 0xAF, 0x02, 0x25, 2, 0x00, 0x02, 18, 0x1B, 0x65, 0xF6, 15, 0, 0xF4, 0x01, 0xE8, 0x03,
      79, 0, 0, 2, 0xFF, 0xF0, 3, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(MediaConstants{}.Encode(), defaults);
  // Ties the defaults to the catalog: the constants computed for format 2 must equal a
  // default-built record, so a change to either one has to be matched in the other.
  EXPECT_EQ(ConstantsOf(TestDrives::Format(2)), MediaConstants{});
}

TEST_F(Requests, VersionRepliesInFourBytes) {
  drives.SetDriverVersion(0x02030007);
  Device d('A');
  std::uint8_t out[4] = {};
  DWORD ret = 0;
  ASSERT_TRUE(d.Ioctl(kIoctlGetDriverVersion, nullptr, 0, out, 4, &ret));
  EXPECT_EQ(ret, 4u);
  // The version is stored low byte first: 0x02030007 gives 0x07 in out[0] and 0x02 in out[3].
  EXPECT_EQ(out[0], 0x07);
  EXPECT_EQ(out[3], 0x02);
  EXPECT_FALSE(d.Ioctl(kIoctlGetDriverVersion, nullptr, 0, out, 3, &ret));
  EXPECT_EQ(d.error, ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Requests, SwitchesReplyWithTheirPreviousSetting) {
  Device d('A');
  for (DWORD code : {kIoctlSetFormatDeduction, kIoctlSetCustomFormatMode}) {
    SCOPED_TRACE(code);
    // The reply byte starts at 0xEE, a value no check expects, so a request that succeeds without
    // writing its reply is caught. Sending on, on, off, off must answer 0, 1, 1, 0, each reply
    // lagging one step behind.
    std::uint8_t on = 1, off = 0, previous = 0xEE;
    DWORD ret = 0;
    ASSERT_TRUE(d.Ioctl(code, &on, 1, &previous, 1, &ret));
    EXPECT_EQ(ret, 1u);
    EXPECT_EQ(previous, 0);
    ASSERT_TRUE(d.Ioctl(code, &on, 1, &previous, 1));
    EXPECT_EQ(previous, 1);
    ASSERT_TRUE(d.Ioctl(code, &off, 1, &previous, 1));
    EXPECT_EQ(previous, 1);
    ASSERT_TRUE(d.Ioctl(code, &off, 1, &previous, 1));
    EXPECT_EQ(previous, 0);
  }
  // The format-time switch starts at 1.
  std::uint8_t zero = 0, ff = 0xFF, previous = 0xEE;
  ASSERT_TRUE(d.Ioctl(kIoctlSetFormatTimeSwitch, &zero, 1, &previous, 1));
  EXPECT_EQ(previous, 1);
  ASSERT_TRUE(d.Ioctl(kIoctlSetFormatTimeSwitch, &ff, 1, &previous, 1));
  // The 0 comes from the request before this one; the 0xFF just sent would show only in a later
  // reply.
  EXPECT_EQ(previous, 0);
}

struct SizeCase {
  const char* name;
  DWORD code;
  // The lengths passed with the request, not the real buffer sizes, which are 64 bytes for every
  // case.
  DWORD in, out;
  DWORD error;
};

class RequestSizes : public ::testing::TestWithParam<SizeCase> {
 protected:
  TestDrives drives;
};

TEST_P(RequestSizes, ShortBuffersAreRefused) {
  drives.InsertFormatted('A', 2);
  Device d('A', kRead);
  // Both buffers are larger than any length in the table, so a request that ignores the stated
  // length by a few bytes fails the check instead of overrunning memory.
  std::vector<std::uint8_t> in(64, 1), out(64, 0);
  EXPECT_FALSE(d.Ioctl(GetParam().code, in.data(), GetParam().in, out.data(), GetParam().out));
  EXPECT_EQ(d.error, GetParam().error);
}

// Several rows are one byte short of a whole record: 39 of 40, 23 of 24, 19 of 20, 3 of 4. Too
// little input gives ERROR_INVALID_PARAMETER and too little room for the reply gives
// ERROR_INSUFFICIENT_BUFFER. FormatParams19 differs because the handle has read access only, and
// that is refused ahead of the length. CdGeometry offers a full 24 bytes, so its error is about
// the code itself.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestSizes,
    ::testing::Values(SizeCase{"BiosTypeNoRoom", kIoctlGetBiosDriveType, 0, 0, ERROR_INSUFFICIENT_BUFFER},
                      SizeCase{"DeductionNoInput", kIoctlSetFormatDeduction, 0, 1, ERROR_INVALID_PARAMETER},
                      SizeCase{"CustomModeNoRoom", kIoctlSetCustomFormatMode, 1, 0, ERROR_INSUFFICIENT_BUFFER},
                      SizeCase{"SectorIdsOneByte", kIoctlReadSectorIds, 1, 64, ERROR_INVALID_PARAMETER},
                      SizeCase{"GetConstants39", kIoctlGetMediaConstants, 0, 39, ERROR_INSUFFICIENT_BUFFER},
                      SizeCase{"SetConstants39", kIoctlSetMediaConstants, 39, 0, ERROR_INVALID_PARAMETER},
                      SizeCase{"BeginThreeBytes", kIoctlBeginExtendedAccess, 3, 0, ERROR_INVALID_PARAMETER},
                      SizeCase{"SelectThreeBytes", kIoctlSelectFormat, 3, 0, ERROR_INVALID_PARAMETER},
                      SizeCase{"StepRateNoInput", kIoctlSetStepRate, 0, 0, ERROR_INVALID_PARAMETER},
                      SizeCase{"Geometry23", IOCTL_DISK_GET_DRIVE_GEOMETRY, 0, 23, ERROR_INSUFFICIENT_BUFFER},
                      SizeCase{"FormatParams19", IOCTL_DISK_FORMAT_TRACKS, 19, 0, ERROR_ACCESS_DENIED},
                      SizeCase{"UnknownDriverCode", 0x00073FFC, 0, 0, ERROR_INVALID_FUNCTION},
                      SizeCase{"UnknownDiskCode", 0x00070FFC, 0, 0, ERROR_INVALID_FUNCTION},
                      SizeCase{"CdGeometry", IOCTL_CDROM_GET_DRIVE_GEOMETRY, 0, 24, ERROR_INVALID_FUNCTION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Requests, FormatNeedsReadAndWriteAccessAndAWholeRecord) {
  drives.InsertBlank('A');
  Device d('A', GENERIC_READ | GENERIC_WRITE);
  FORMAT_PARAMETERS p{F3_1Pt44_512, 0, 0, 0, 0};
  // The same 19 bytes that meet ERROR_ACCESS_DENIED on a read-only handle get as far as the length
  // check here.
  EXPECT_FALSE(d.Ioctl(IOCTL_DISK_FORMAT_TRACKS, &p, 19, nullptr, 0));
  EXPECT_EQ(d.error, ERROR_INVALID_PARAMETER);
  p.EndCylinderNumber = 80;  // one past the last cylinder
  // Cylinders run from 0 to 79. An end of 80 refuses the whole request rather than being cut back
  // to 79.
  EXPECT_FALSE(d.Ioctl(IOCTL_DISK_FORMAT_TRACKS, &p, sizeof p, nullptr, 0));
  EXPECT_EQ(d.error, ERROR_INVALID_PARAMETER);
  p.EndCylinderNumber = 79;
  EXPECT_TRUE(d.Ioctl(IOCTL_DISK_FORMAT_TRACKS, &p, sizeof p, nullptr, 0));
}

TEST_F(Requests, MediaConstantsDescribeTheCurrentFormatAndTakeChanges) {
  drives.InsertFormatted('A', formats::kTiDsDd80);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  ASSERT_TRUE(d.SelectFormat(formats::kTiDsDd80));
  MediaConstants c = d.GetConstants();
  EXPECT_EQ(c, ConstantsOf(TestDrives::Format(formats::kTiDsDd80)));
  EXPECT_EQ(c.sizeCode, 1);
  EXPECT_EQ(c.sectorsPerTrack, 18);
  EXPECT_EQ(c.lastCylinder, 79);
  EXPECT_EQ(c.heads, 2);

  c.dataRate = DataRate::k300;
  c.encoding = Encoding::FM;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_EQ(d.GetConstants(), c);
  // The bad record is a copy, so c still holds the last accepted settings to compare with after
  // the refusal.
  MediaConstants bad = c;
  bad.heads = 3;
  EXPECT_FALSE(d.SetConstants(bad));
  EXPECT_EQ(d.error, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(d.GetConstants(), c) << "a refused record changes nothing";
  // Releasing the format drops what was set.
  ASSERT_TRUE(d.ReleaseFormat());
  // k300 was accepted above, so k250 here can only mean that the constants no longer come from the
  // set record.
  EXPECT_EQ(d.GetConstants().dataRate, DataRate::k250);
}

// Outside extended access a TI disk stays hidden, until the program switches
// custom-format mode on (as the disk map does): then the constants describe
// the disk in the drive, double-stepped in an 80-track drive.
TEST_F(Requests, MediaConstantsOfAnExtendedDiskNeedExtendedAccessOrCustomMode) {
  struct Case {
    const char* name;
    DriveKind kind;
    bool extended, customMode;
    MediaConstants expected;
  };
  MediaConstants dd40 = ConstantsOf(TestDrives::Format(formats::kTiSsSd40));
  // The rate is put in by hand because it depends on the drive's speed: k250 in the 40-track
  // drive, k300 in the 360 rpm one.
  dd40.dataRate = DataRate::k250;
  MediaConstants hd80 = ConstantsOf(TestDrives::Format(formats::kTiSsSd40Dbl));
  hd80.dataRate = DataRate::k300;
  const Case cases[] = {
      {"plain", DriveKind::k525DD40, false, false, MediaConstants{}},
      {"custom mode", DriveKind::k525DD40, false, true, dd40},
      {"extended access", DriveKind::k525DD40, true, false, dd40},
      {"custom mode at 360 rpm", DriveKind::k525HD, false, true, hd80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drives.SetDriveKind('A', c.kind);
    drives.InsertFormatted('A', formats::kTiSsSd40);
    drives.Apply();
    Device d('A');
    if (c.extended) {
      ASSERT_TRUE(d.BeginExtended());
    }
    // Sent in every row, with 0 as well as 1, so that no row's result rests on the switch setting
    // of the row before it. The extended-access row, for one, follows a row that turned the mode
    // on.
    std::uint8_t on = c.customMode ? 1 : 0, previous = 0;
    ASSERT_TRUE(d.Ioctl(kIoctlSetCustomFormatMode, &on, 1, &previous, 1));
    EXPECT_EQ(d.GetConstants(), c.expected);
  }
}

TEST_F(Requests, SectorIdsComeInRotationOrderAtTheRightRateOnly) {
  drives.InsertFormatted('A', 2);
  Device d('A');
  const Track expected = FormattedTrack(TestDrives::Format(2), 5, 1);
  const auto ids = d.SectorIds(5, 1);
  // The loop indexes both lists together, so a difference in length has to stop the test here.
  ASSERT_EQ(ids.size(), expected.sectors.size()) << d.error;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], (Device::Id{expected.sectors[i].cylinder, expected.sectors[i].head,
                                  expected.sectors[i].record, expected.sectors[i].sizeCode}));
  }
  // Room for fewer IDs than the track has: the first ones.
  EXPECT_EQ(d.SectorIds(5, 1, 4).size(), 4u);

  MediaConstants c = d.GetConstants();
  // Rate and encoding are made wrong one at a time. The rate goes back to k500 before FM is tried,
  // and MFM is restored before cylinder 82, so each empty list has a single cause.
  c.dataRate = DataRate::k250;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_TRUE(d.SectorIds(5, 1).empty());
  EXPECT_EQ(d.error, ERROR_SECTOR_NOT_FOUND);
  c.dataRate = DataRate::k500;
  c.encoding = Encoding::FM;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_TRUE(d.SectorIds(5, 1).empty()) << "an MFM track does not answer in FM";
  c.encoding = Encoding::MFM;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_TRUE(d.SectorIds(82, 0).empty()) << "past the disk's last track";
}

struct RateCase {
  const char* name;
  DriveKind kind;
  // A track recorded at 250 for 300 rpm passes the head 360/300 = 1.2 times as fast in a 360 rpm
  // drive, so it is found there at 250 x 1.2 = 300.
  DataRate finds;  // the rate that reads a double-density track
  DataRate misses;
};

class DoubleDensityIds : public ::testing::TestWithParam<RateCase> {
 protected:
  TestDrives drives;
};

TEST_P(DoubleDensityIds, AnswerAtTheDriveSpeedsRate) {
  drives.SetDriveKind('A', GetParam().kind);
  drives.InsertFormatted('A', formats::kTiDsDd80);
  Device d('A');
  MediaConstants c = d.GetConstants();
  // Encoding and rate are both written explicitly, so the result does not depend on what the
  // constants held when read.
  c.encoding = Encoding::MFM;
  c.dataRate = GetParam().finds;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_EQ(d.SectorIds(10, 0).size(), 18u);
  c.dataRate = GetParam().misses;
  ASSERT_TRUE(d.SetConstants(c));
  EXPECT_TRUE(d.SectorIds(10, 0).empty());
}

INSTANTIATE_TEST_SUITE_P(Drives, DoubleDensityIds,
                         ::testing::Values(RateCase{"At300Rpm", DriveKind::k35DD, DataRate::k250, DataRate::k300},
                                           RateCase{"At360Rpm", DriveKind::k525HD, DataRate::k300, DataRate::k250}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Requests, AFortyTrackDiskShowsEachTrackTwiceToAnEightyTrackDrive) {
  drives.SetDriveKind('A', DriveKind::k525HD);
  drives.InsertFormatted('A', formats::kTiDsDd40Dbl);  // DS/DD 40-track, double step
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  MediaConstants c = d.GetConstants();
  EXPECT_EQ(c.cylinderShift, 1);
  EXPECT_EQ(c.dataRate, DataRate::k300) << "double density at 360 rpm";
  // With no shift, the requested cylinder is the drive's own position. Positions 6 and 7 both lie
  // over disk track 3 (6 / 2 and 7 / 2 rounded down), which is why the IDs are equal and carry
  // cylinder 3.
  c.cylinderShift = 0;
  ASSERT_TRUE(d.SetConstants(c));
  const auto at6 = d.SectorIds(6, 0);
  const auto at7 = d.SectorIds(7, 0);
  // Two empty lists would also compare equal, and at6[0] needs an element.
  ASSERT_FALSE(at6.empty());
  EXPECT_EQ(at6, at7);
  EXPECT_EQ(at6[0].c, 3);
  EXPECT_TRUE(d.SectorIds(80, 0).empty());
  c.cylinderShift = 1;
  ASSERT_TRUE(d.SetConstants(c));
  // With the shift back at 1, cylinder 3 is stepped to position 3 x 2 = 6, the track read above.
  EXPECT_EQ(d.SectorIds(3, 0), at6);
}

TEST_F(Requests, TheCustomFormatFollowsTheMediaConstants) {
  // A uniform disk of no catalog format: 80/2/5x1024, MFM at 250.
  PhysicalFormat shape = TestDrives::Format(5);
  shape.id = formats::kCustom;
  shape.sectors = 5;
  // Size code 3 means 128 << 3 = 1024 bytes per sector.
  shape.sizeCode = 3;
  const auto image = TestDrives::PatternImage(shape);
  auto medium = MediumFromRaw(image, shape);
  ASSERT_TRUE(medium);
  drives.InsertRaw('A', TestDrives::PatternImage(TestDrives::Format(5)), 5);  // placeholder file

  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  EXPECT_FALSE(d.SelectFormat(formats::kCustom)) << "only in custom-format mode";
  std::uint8_t on = 1, previous = 0;
  ASSERT_TRUE(d.Ioctl(kIoctlSetCustomFormatMode, &on, 1, &previous, 1));
  ASSERT_TRUE(d.SelectFormat(formats::kCustom));
  // The custom identifier has no shape of its own, so the geometry below must come from this
  // record: 5 sectors, 1024 bytes, and a last cylinder of 79 reported as 80 cylinders. The mode
  // has to be on before the format is selected.
  MediaConstants c = ConstantsOf(shape);
  ASSERT_TRUE(d.SetConstants(c));
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g));
  EXPECT_EQ(g.MediaType, formats::kCustom);
  EXPECT_EQ(g.SectorsPerTrack, 5u);
  EXPECT_EQ(g.BytesPerSector, 1024u);
  EXPECT_EQ(g.Cylinders.QuadPart, 80);
}

}  // namespace
}  // namespace sx::emulator
