// What the geometry request reports for media that carry no format of their
// own (ImageDisk archives): the catalog format found from the tracks, else,
// with deduction allowed, the uniform custom format with its parameters.
#include <gtest/gtest.h>

#include "emulator/identify.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;

// Puts media in emulated drives and checks which format the driver's geometry request names for
// them. The usual path: MediumFromRaw turns a pattern image into a Medium, a formatId of 0 leaves
// only its tracks to go by, it goes into drive A of the TestDrives fixture, and a Device asks for
// the geometry after BeginExtended. Where the answer must also serve for reading, a second Device
// opened with kRead fetches a track to compare with the image. KindFor picks the drive for the run
// over the whole catalog; the Deduction tests add the request that turns deduction on.
std::optional<DriveKind> KindFor(const PhysicalFormat& f) {
  // The order decides: a format that several kinds can handle goes to the first of them in this
  // list.
  for (DriveKind k : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD, DriveKind::k525DD40,
                      DriveKind::k8inch}) {
    if (DriveCanHandle(k, f)) return k;
  }
  return std::nullopt;
}

class IdentifiedFromTracks : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  TestDrives drives;
};

TEST_P(IdentifiedFromTracks, AsAFormatThatReadsItBackWhole) {
  const PhysicalFormat& f = TestDrives::Format(GetParam());
  const auto kind = KindFor(f);
  ASSERT_TRUE(kind) << "no drive takes format " << std::hex << f.id;
  const auto image = TestDrives::PatternImage(f, 13);
  auto m = MediumFromRaw(image, f);
  ASSERT_TRUE(m);
  m->formatId = 0;  // as an archive: nothing but its tracks
  drives.SetDriveKind('A', *kind);
  drives.InsertMedium('A', *m);

  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g)) << d.error;
  // The identifier need not be f.id, since catalog formats can share a shape. It only has to be in
  // the catalog and, by the comparison below, lay the medium out in the same bytes.
  const PhysicalFormat* found = FindPhysicalFormat(g.MediaType);
  ASSERT_NE(found, nullptr);
  // The same sectors as the format's own, where a track holds fewer than
  // the image has room for (a single-density track 0) too.
  EXPECT_TRUE(RawFromMedium(*m, *found) == RawFromMedium(*m, f))
      << std::hex << f.id << " taken for " << g.MediaType;
  Device disk('A', kRead);
  std::vector<std::uint8_t> back;
  DWORD done = 0;
  // Start of the last track, for format 2 1474560 - 9216 = 1465344. So far in, a wrong count of
  // heads or sectors per track would land the read elsewhere.
  const std::uint64_t last = f.TotalBytes() - f.BytesPerTrack();
  ASSERT_TRUE(disk.ReadAt(last, back, f.BytesPerTrack(), done)) << disk.error;
  EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + static_cast<std::ptrdiff_t>(last)));
}

// Every format some drive reads.
std::vector<std::uint32_t> EveryFormat() {
  std::vector<std::uint32_t> ids;
  for (const PhysicalFormat& f : PhysicalFormats())
    if (KindFor(f)) ids.push_back(f.id);
  return ids;
}

INSTANTIATE_TEST_SUITE_P(Catalog, IdentifiedFromTracks, ::testing::ValuesIn(EveryFormat()),
                         [](const auto& info) {
                           // "Id", eight hex digits and the terminator take 11 bytes: format 22
                           // becomes Id00000016.
                           char name[16];
                           std::snprintf(name, sizeof name, "Id%08X", info.param);
                           return std::string(name);
                         });

// An image made in a format is that format to every drive that may read it
// (with the driver's extended access), whatever other format shares its
// shape.
TEST(RawMediumIdentified, AsItsOwnFormatInEveryDriveThatTakesIt) {
  for (const PhysicalFormat& f : PhysicalFormats()) {
    // Here formatId stays as MediumFromRaw set it, unlike in the tests that clear it.
    const auto m = MediumFromRaw(TestDrives::PatternImage(f, 5), f);
    ASSERT_TRUE(m) << std::hex << f.id;
    for (DriveKind kind : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                           DriveKind::k525DD40, DriveKind::k8inch}) {
      const FormatRules rules{kind, true, true, 0xFFFFFFFFu};
      if (!FormatAllowed(rules, f)) continue;
      // The result may be empty, so the check tests it before reading the id, and the message then
      // prints 0.
      const auto found = IdentifyMedium(*m, rules);
      EXPECT_TRUE(found && found->id == f.id)
          << std::hex << f.id << " in drive kind " << static_cast<int>(kind) << " taken for "
          << (found ? found->id : 0u);
    }
  }
}

// Archives of a spread of machines, each in a drive that takes it: the
// identifier the driver names and the last track read back through it. A
// 40-track disk in an 80-track drive is the double-step variant; a
// double-density disk captured at 300 kbit/s (in a 360 rpm drive) is the
// one captured at 250.
struct ArchiveCase {
  const char* name;
  // Gives the tracks and pattern of the medium, and also the cylinders, heads and bytes expected
  // back.
  std::uint32_t madeAs;
  DriveKind kind;
  bool capturedAt300;
  // Differs from madeAs only where a 40-track TI disk goes into the k525HD drive.
  std::uint32_t expected;
};

class ArchiveIdentified : public ::testing::TestWithParam<ArchiveCase> {
 protected:
  TestDrives drives;
};

TEST_P(ArchiveIdentified, AsItsCatalogFormat) {
  const ArchiveCase& c = GetParam();
  const PhysicalFormat& f = TestDrives::Format(c.madeAs);
  const auto image = TestDrives::PatternImage(f, 5);
  auto m = MediumFromRaw(image, f);
  ASSERT_TRUE(m);
  m->formatId = 0;  // nothing but its tracks
  if (c.capturedAt300) {
    // Only the rate noted on each track changes; sectors and data stay as built.
    for (Track& t : m->tracks) t.rate = DataRate::k300;
  }
  drives.SetDriveKind('A', c.kind);
  drives.InsertMedium('A', *m);

  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g)) << d.error;
  EXPECT_EQ(g.MediaType, c.expected) << std::hex << g.MediaType;
  // Compared with the format the disk was made in, not the one named: a 40-track disk still
  // reports 40 cylinders when the drive double-steps.
  EXPECT_EQ(g.Cylinders.QuadPart, f.cylinders);
  EXPECT_EQ(g.TracksPerCylinder, f.heads);

  Device disk('A', kRead);
  std::vector<std::uint8_t> back;
  DWORD done = 0;
  // For kTiDsDd40 a track is 18 x 256 = 4608 bytes, so this is 368640 - 4608 = 364032: cylinder
  // 39, head 1, which a double-stepping drive finds at its own cylinder 78.
  const std::uint64_t last = f.TotalBytes() - f.BytesPerTrack();
  ASSERT_TRUE(disk.ReadAt(last, back, f.BytesPerTrack(), done)) << disk.error;
  EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + static_cast<std::ptrdiff_t>(last)));
}

// Plain numbers are catalog identifiers like the named constants. Rows that share madeAs show what
// the drive adds: kTiDsDd40 keeps its identifier in a k525DD40 drive and becomes kTiDsDd40Dbl in a
// k525HD one, whichever rate it was captured at.
INSTANTIATE_TEST_SUITE_P(
    Machines, ArchiveIdentified,
    ::testing::Values(
        ArchiveCase{"Dos144", 2, DriveKind::k35HD, false, 2},
        ArchiveCase{"Dos360", 6, DriveKind::k525DD40, false, 6},
        ArchiveCase{"Dos360In80TrackDrive", formats::kDos360, DriveKind::k525HD, false, formats::kDos360},
        ArchiveCase{"Dos360CapturedAt300", 6, DriveKind::k525DD40, true, 6},
        ArchiveCase{"Dos720CapturedAt300", 5, DriveKind::k35DD, true, 5},
        ArchiveCase{"TiSsSd40", formats::kTiSsSd40, DriveKind::k525DD40, false, formats::kTiSsSd40},
        ArchiveCase{"TiSsSd40In80TrackDrive", formats::kTiSsSd40, DriveKind::k525HD, false, formats::kTiSsSd40Dbl},
        ArchiveCase{"TiDsDd40", formats::kTiDsDd40, DriveKind::k525DD40, false, formats::kTiDsDd40},
        ArchiveCase{"TiDsDd40In80TrackDrive", formats::kTiDsDd40, DriveKind::k525HD, false, formats::kTiDsDd40Dbl},
        ArchiveCase{"TiDsDd40CapturedAt300", formats::kTiDsDd40, DriveKind::k525HD, true, formats::kTiDsDd40Dbl},
        ArchiveCase{"TiDsDd80", formats::kTiDsDd80, DriveKind::k35DD, false, formats::kTiDsDd80},
        ArchiveCase{"AcornDfs", formats::kBbcDfs80Ds, DriveKind::k35DD, false, formats::kBbcDfs80Ds},
        ArchiveCase{"AtariSt810k", formats::kAtariSte810, DriveKind::k35DD, false, formats::kAtariSte810},
        ArchiveCase{"AtariStSingleSided", formats::kAtariStSs360, DriveKind::k35HD, false, formats::kAtariStSs360},
        ArchiveCase{"AmstradSystem", formats::kAmsdosSystemSs, DriveKind::k525DD40, false, formats::kAmsdosSystemSs},
        ArchiveCase{"AmstradData", formats::kAmsdosDataSs, DriveKind::k35DD, false, formats::kAmsdosDataSs},
        ArchiveCase{"Ibm3740EightInch", 22, DriveKind::k8inch, false, 22}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk the drive cannot read (high density in a double-density drive) is
// as unknown as a blank one, deduction or not.
TEST(ArchiveUnreadable, FailsTheGeometryRequest) {
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k35DD);
  drives.InsertFormatted('A', 2);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  // Both settings are sent explicitly over one handle, so the test does not lean on the drive's
  // initial setting.
  for (std::uint8_t deduce : {0, 1}) {
    std::uint8_t previous = 0;
    ASSERT_TRUE(d.Ioctl(kIoctlSetFormatDeduction, &deduce, 1, &previous, 1));
    DISK_GEOMETRY g;
    // Widened to int because a uint8_t would be streamed as a character.
    EXPECT_FALSE(d.Geometry(g)) << int{deduce};
    EXPECT_EQ(d.error, ERROR_UNRECOGNIZED_MEDIA);
  }
}

// Odd supplies a shape outside the catalog, ExpectNoCatalogFormat proves that it is outside, and
// Switch turns deduction on over an open handle.
class Deduction : public ::testing::Test {
 protected:
  // 80/2/7x512 MFM at 250 kbit/s, sectors 1 to 7: no catalog format.
  static PhysicalFormat Odd(std::uint16_t cylinders = 80) {
    // A copy, so the changes below leave the catalog entry alone. Seven sectors of 512 bytes make
    // a track of 3584 bytes and, with 80 cylinders, a disk of 573440.
    PhysicalFormat f = TestDrives::Format(5);
    f.id = 0;
    f.cylinders = cylinders;
    f.sectors = 7;
    return f;
  }
  static void ExpectNoCatalogFormat(const Medium& m) {
    for (const PhysicalFormat& f : PhysicalFormats()) {
      // Should the catalog ever gain this shape, identification would answer first and deduction
      // would go untested. The assertion leaves only this helper; the calling test runs on,
      // already marked as failed.
      ASSERT_FALSE(MediumMatches(m, f)) << "the catalog has it: " << std::hex << f.id;
    }
  }
  // Returns whether the request succeeded, not the setting it replaced.
  bool Switch(Device& d, DWORD code, bool on) {
    std::uint8_t in = on ? 1 : 0, previous = 0;
    return d.Ioctl(code, &in, 1, &previous, 1);
  }
  TestDrives drives;
};

TEST_F(Deduction, WorksOutAUniformDiskOfNoCatalogFormat) {
  const PhysicalFormat odd = Odd();
  const auto image = TestDrives::PatternImage(odd, 2);
  const Medium m = *MediumFromRaw(image, odd);
  ExpectNoCatalogFormat(m);
  drives.InsertMedium('A', m);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  DISK_GEOMETRY g;
  // The same handle is asked again once deduction is on, so a failed request must not stick.
  EXPECT_FALSE(d.Geometry(g)) << "without deduction the disk is unknown";
  EXPECT_EQ(d.error, ERROR_UNRECOGNIZED_MEDIA);

  ASSERT_TRUE(Switch(d, kIoctlSetFormatDeduction, true));
  ASSERT_TRUE(d.Geometry(g)) << d.error;
  EXPECT_EQ(g.MediaType, kCustomFormat);
  EXPECT_EQ(g.Cylinders.QuadPart, 80);
  EXPECT_EQ(g.TracksPerCylinder, 2u);
  EXPECT_EQ(g.SectorsPerTrack, 7u);
  EXPECT_EQ(g.BytesPerSector, 512u);
  // The constants spell out what the geometry only implies: size code 2 is 128 << 2 = 512 bytes,
  // and 80 cylinders counted from 0 end at 79.
  const MediaConstants c = d.GetConstants();
  EXPECT_EQ(c.formatId, kCustomFormat);
  EXPECT_EQ(c.sizeCode, 2);
  EXPECT_EQ(c.sectorsPerTrack, 7);
  EXPECT_EQ(c.heads, 2);
  EXPECT_EQ(c.lastCylinder, 79);
  EXPECT_EQ(c.cylinderShift, 0);
  EXPECT_EQ(c.dataRate, DataRate::k250);
  EXPECT_EQ(c.encoding, Encoding::MFM);

  // And the disk reads in what was worked out.
  Device disk('A', kRead);
  std::vector<std::uint8_t> back;
  DWORD done = 0;
  // Track 7 is cylinder 3, head 1, at byte 25088. This handle never sent the deduction request, so
  // what was worked out must hold beyond the handle that did.
  ASSERT_TRUE(disk.ReadAt(3584 * 7, back, 3584, done)) << disk.error;
  EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + 3584 * 7));
}

TEST_F(Deduction, DoubleStepsAFortyTrackDiskInAnEightyTrackDrive) {
  const PhysicalFormat odd = Odd(40);
  auto m = MediumFromRaw(TestDrives::PatternImage(odd), odd);
  ASSERT_TRUE(m);
  m->wideTracks = true;
  // Checked after wideTracks is set, so that it speaks for the medium as inserted.
  ExpectNoCatalogFormat(*m);
  drives.SetDriveKind('A', DriveKind::k525HD);
  drives.InsertMedium('A', *m);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  ASSERT_TRUE(Switch(d, kIoctlSetFormatDeduction, true));
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g)) << d.error;
  EXPECT_EQ(g.Cylinders.QuadPart, 40);
  const MediaConstants c = d.GetConstants();
  // A shift of 1 doubles the cylinder number: cylinder 39 is sought at 78.
  EXPECT_EQ(c.cylinderShift, 1);
  // The tracks were made at 250 kbit/s for 300 rpm; at 360 rpm the same bits pass at 250 x 360 /
  // 300 = 300.
  EXPECT_EQ(c.dataRate, DataRate::k300) << "double density at 360 rpm";
}

TEST_F(Deduction, FailsForADiskWhoseTracksDiffer) {
  const PhysicalFormat odd = Odd();
  auto m = MediumFromRaw(TestDrives::PatternImage(odd), odd);
  ASSERT_TRUE(m);
  // One track of 160 gets nine sectors instead of seven. It lies well inside the disk, so a look
  // at the first tracks alone would miss it.
  m->TrackAt(30, 1) = FormattedTrack(TestDrives::Format(5), 30, 1);
  drives.InsertMedium('A', *m);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  ASSERT_TRUE(Switch(d, kIoctlSetFormatDeduction, true));
  DISK_GEOMETRY g;
  EXPECT_FALSE(d.Geometry(g));
  EXPECT_EQ(d.error, ERROR_UNRECOGNIZED_MEDIA);
}

TEST_F(Deduction, LeavesACatalogFormatToIdentification) {
  drives.InsertFormatted('A', 5);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  ASSERT_TRUE(Switch(d, kIoctlSetFormatDeduction, true));
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g));
  // This disk is uniform too, so deduction could describe it; the catalog identifier must win over
  // kCustomFormat.
  EXPECT_EQ(g.MediaType, 5u);
}

}  // namespace
}  // namespace sx::emulator
