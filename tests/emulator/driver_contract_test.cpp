// What programs rely on from the floppy driver, checked against the
// emulated driver through the platform layer, as a program would see it.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/identify.h"
#include "emulator/media_file.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "platform/device_buffer.h"
#include "tests/emulator/device.h"
#include "tests/support/files.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;
using test::kReadWrite;

// Puts media into an emulated drive through TestDrives, sends requests through Device handles, and
// compares results, error codes and sometimes the stored medium with the format table. A format
// selected through one handle governs transfers on other handles to the same drive, so several
// tests select through query and transfer through disk. An extended format, here an identifier of
// 0x0F100000 or above, can be selected or reported after extended access has begun and before it
// ends. Tests that check saved data close their handles first, because the medium file is written
// at the last close. The parameterized suites run one body over drive kinds, disk shapes or sector
// faults.
bool HasExtended(const std::vector<std::uint32_t>& ids) {
  return std::any_of(ids.begin(), ids.end(), [](std::uint32_t id) { return id >= 0x0F100000u; });
}
bool Contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class DriverContract : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each one starts with its own TestDrives.
  TestDrives drives;
};

// A program opens "\\.\A:", selects the disk's format and reads it track by
// track: every byte is the medium's.
TEST_F(DriverContract, ProgramReadsEveryTrackOfARawMedium) {
  const PhysicalFormat& f = TestDrives::Format(formats::kTiDsDd80);
  const auto image = TestDrives::PatternImage(f, 3);
  drives.InsertRaw('A', image, f.id);

  Device query('A');
  ASSERT_TRUE(query.Open());
  ASSERT_TRUE(query.BeginExtended());
  ASSERT_TRUE(query.SelectFormat(f.id));
  DISK_GEOMETRY g;
  ASSERT_TRUE(query.Geometry(g));
  EXPECT_EQ(g.MediaType, f.id);

  Device disk('A', kRead, FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(disk.Open());
  // The length of one side of one cylinder. The heads are not multiplied in, so the loop below
  // reads twice per cylinder on a two-sided disk.
  const DWORD track = g.SectorsPerTrack * g.BytesPerSector;
  std::vector<std::uint8_t> whole;
  std::vector<std::uint8_t> buffer(track);
  DWORD done = 0;
  // Each read continues where the last one stopped. The end of the disk shows as a read that
  // succeeds with 0 bytes, not as an error, and any other count must be a whole track.
  for (;;) {
    ASSERT_TRUE(platform::Io().ReadFile(disk.Handle(), buffer.data(), track, &done));
    if (done == 0) break;
    ASSERT_EQ(done, track);
    whole.insert(whole.end(), buffer.begin(), buffer.end());
  }
  // The size is compared by itself first, so a short or long read shows up as two numbers; the
  // byte comparison only says true or false.
  EXPECT_EQ(whole.size(), image.size());
  EXPECT_TRUE(whole == image);
}

TEST_F(DriverContract, WithoutTheDriverEveryDriverRequestFails) {
  drives.InsertRaw('A', TestDrives::PatternImage(TestDrives::Format(formats::kDos144Ext)), formats::kDos144Ext);
  // The driver is taken away before the handle opens. Opening must still succeed, since the
  // standard driver serves the drive; only the requests in the table fail.
  drives.SetDriverInstalled(false);
  struct Request {
    DWORD code;
    // Input and output byte counts passed with the request. The largest are 40 in and 296 out, so
    // the shared buffers of 64 and 512 bytes hold them all.
    DWORD in, out;
  };
  const Request requests[] = {
      {kIoctlGetDriverVersion, 0, 4},     {kIoctlGetBiosDriveType, 0, 1},
      {kIoctlGetControllerKind, 0, 1},    {kIoctlSetFormatDeduction, 1, 1},
      {kIoctlSetCustomFormatMode, 1, 1},  {kIoctlEmptyTrackReset, 0, 0},
      {kIoctlReadSectorIds, 2, 296},      {kIoctlGetMediaConstants, 0, 40},
      {kIoctlSetMediaConstants, 40, 0},   {kIoctlBeginExtendedAccess, 4, 0},
      {kIoctlEndExtendedAccess, 0, 0},    {kIoctlSelectFormat, 4, 0},
      {kIoctlApplySelectedFormat, 0, 0},  {kIoctlReleaseFormat, 0, 0},
      {kIoctlSetFormatTimeSwitch, 1, 1},  {kIoctlSetStepRate, 1, 0},
      {kIoctlRestoreStepRate, 0, 0},
  };
  Device dev('A');
  ASSERT_TRUE(dev.Open());
  std::vector<std::uint8_t> in(64, 0), out(512, 0);
  in[0] = 1;
  for (const auto& r : requests) {
    SCOPED_TRACE(r.code);
    const auto c = ConstantsOf(TestDrives::Format(formats::kDos144)).Encode();
    // The constants replace the front of the shared input buffer, including the 1 set above.
    // Requests later in the table send these bytes instead, which makes no difference to the
    // expected error.
    if (r.code == kIoctlSetMediaConstants) std::copy(c.begin(), c.end(), in.begin());
    EXPECT_FALSE(dev.Ioctl(r.code, in.data(), r.in, out.data(), r.out));
    // The code must be the one for an unknown request. A failure for another reason, such as a bad
    // parameter, would not show that the driver is absent.
    EXPECT_EQ(dev.error, ERROR_INVALID_FUNCTION);
  }
  // The standard driver still knows the DOS formats, and only those.
  const auto ids = dev.MediaTypeIds();
  EXPECT_TRUE(Contains(ids, formats::kDos144));
  EXPECT_FALSE(HasExtended(ids));
  DISK_GEOMETRY g;
  ASSERT_TRUE(dev.Geometry(g));
  // The disk went in as kDos144Ext, yet the answer is kDos144: without the driver the same shape
  // is known by its standard identifier alone.
  EXPECT_EQ(g.MediaType, formats::kDos144) << "a DOS 1.44MB disk is the standard 1.44 MB type";
}

TEST_F(DriverContract, ExtendedFormatsOnlyBetweenBeginAndEndOfExtendedAccess) {
  // The medium has an extended format, so outside extended access the drive holds a disk that no
  // standard type describes. That is why Geometry reports unrecognized media and not a missing
  // disk.
  drives.InsertRaw('A', TestDrives::PatternImage(TestDrives::Format(formats::kTiDsDd80)), formats::kTiDsDd80);
  Device dev('A');
  ASSERT_TRUE(dev.Open());
  DISK_GEOMETRY g;

  EXPECT_FALSE(HasExtended(dev.MediaTypeIds()));
  EXPECT_FALSE(dev.Geometry(g));
  EXPECT_EQ(dev.error, ERROR_UNRECOGNIZED_MEDIA);
  EXPECT_FALSE(dev.SelectFormat(formats::kTiDsDd80));

  ASSERT_TRUE(dev.BeginExtended());
  const auto inside = dev.MediaTypeIds();
  EXPECT_TRUE(Contains(inside, formats::kTiDsDd80));
  EXPECT_TRUE(Contains(inside, formats::kDos144Ext));
  ASSERT_TRUE(dev.Geometry(g));
  EXPECT_EQ(g.MediaType, formats::kTiDsDd80);
  EXPECT_TRUE(dev.SelectFormat(formats::kTiDsDd80));
  // The selection is released before extended access ends, so the failures checked below come from
  // the end of access and not from a format left selected.
  EXPECT_TRUE(dev.ReleaseFormat());

  ASSERT_TRUE(dev.EndExtended());
  EXPECT_FALSE(HasExtended(dev.MediaTypeIds()));
  EXPECT_FALSE(dev.Geometry(g));
  EXPECT_FALSE(dev.SelectFormat(formats::kTiDsDd80));
  // A standard format needs no extended access.
  EXPECT_TRUE(dev.SelectFormat(formats::kDos144));
}

TEST_F(DriverContract, SelectFormatFailsInTheSecondRequestWhenTheFirstFailed) {
  drives.InsertBlank('A');
  Device dev('A');
  ASSERT_TRUE(dev.BeginExtended());
  // Selecting takes two requests: the first names a format and the second applies it. This
  // identifier lies in the extended range, but the driver must refuse it, which leaves the second
  // request nothing to apply.
  EXPECT_FALSE(dev.Ioctl32(kIoctlSelectFormat, 0x0F10FFFE));
  EXPECT_FALSE(dev.Ioctl(kIoctlApplySelectedFormat));
  // A good first request is not carried over a failed one.
  EXPECT_TRUE(dev.Ioctl32(kIoctlSelectFormat, formats::kDos144));
  // The refused request must also drop the good choice made just before it. If kDos144 survived,
  // the apply request below would succeed with a format the caller did not ask for last.
  EXPECT_FALSE(dev.Ioctl32(kIoctlSelectFormat, 0x0F10FFFE));
  EXPECT_FALSE(dev.Ioctl(kIoctlApplySelectedFormat));
}

class MediaTypesPerDrive : public ::testing::TestWithParam<DriveKind> {
 protected:
  TestDrives drives;
};

TEST_P(MediaTypesPerDrive, ListExactlyTheFormatsTheDriveHandles) {
  // The kind is set before the handle opens, since it decides which formats the lists contain.
  drives.SetDriveKind('A', GetParam());
  Device dev('A');
  ASSERT_TRUE(dev.Open());
  ASSERT_TRUE(dev.BeginExtended());
  const auto inside = dev.MediaTypes();
  ASSERT_TRUE(dev.EndExtended());
  const auto outside = dev.MediaTypeIds();

  std::vector<std::uint32_t> all, standard;
  // The expected lists are filled in the order of the format table. They are compared as whole
  // vectors below, so a missing entry, an extra one or a different order each fails the test.
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (!DriveCanHandle(GetParam(), f)) continue;
    all.push_back(f.id);
    if (!f.Extended()) standard.push_back(f.id);
  }
  // Without this check, a kind that handles no format would pass with a drive that lists nothing.
  ASSERT_FALSE(all.empty());
  std::vector<std::uint32_t> insideIds;
  for (const auto& g : inside) {
    insideIds.push_back(g.MediaType);
    const PhysicalFormat* f = FindPhysicalFormat(g.MediaType);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(g.Cylinders.QuadPart, f->cylinders);
    EXPECT_EQ(g.TracksPerCylinder, f->heads);
    EXPECT_EQ(g.SectorsPerTrack, f->sectors);
    EXPECT_EQ(g.BytesPerSector, f->BytesPerSector());
  }
  EXPECT_EQ(insideIds, all);
  EXPECT_EQ(outside, standard);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MediaTypesPerDrive,
                         ::testing::Values(DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                                           DriveKind::k525DD40, DriveKind::k8inch));

TEST_F(DriverContract, MediaTypesAsksForMoreRoomWhenTheBufferIsShort) {
  Device dev('A');
  ASSERT_TRUE(dev.BeginExtended());
  const auto full = dev.MediaTypes();
  // The list must have more than two entries, or the buffer for two below would not be short.
  ASSERT_GT(full.size(), 2u);

  std::vector<DISK_GEOMETRY> two(2);
  DWORD ret = 0;
  EXPECT_FALSE(dev.Ioctl(IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, two.data(),
                         2 * sizeof(DISK_GEOMETRY), &ret));
  EXPECT_EQ(dev.error, ERROR_MORE_DATA);
  // The call fails but still delivers what fits: two entries of 24 bytes, so 48 bytes are
  // reported. A caller can use them and ask again with a larger buffer.
  EXPECT_EQ(ret, 2 * sizeof(DISK_GEOMETRY));
  EXPECT_EQ(two[1].MediaType, full[1].MediaType);

  // A buffer of exactly the needed size is the boundary case and must succeed, with no spare room
  // required.
  std::vector<DISK_GEOMETRY> exact(full.size());
  EXPECT_TRUE(dev.Ioctl(IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, exact.data(),
                        static_cast<DWORD>(exact.size() * sizeof(DISK_GEOMETRY)), &ret));
  EXPECT_EQ(ret, full.size() * sizeof(DISK_GEOMETRY));

  // One DISK_GEOMETRY takes 24 bytes, so 23 is one byte short of a single entry. Nothing can be
  // delivered, and the error differs from the one for a partial list.
  EXPECT_FALSE(dev.Ioctl(IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, exact.data(), 23, &ret));
  EXPECT_EQ(dev.error, ERROR_INSUFFICIENT_BUFFER);
}

struct GeometryCase {
  const char* name;
  DriveKind kind;
  // The format the disk is written in, which can differ from the one reported below.
  std::uint32_t medium;
  bool extended;
  // What Geometry must answer. It differs from the medium when the drive sees the disk another
  // way: kTiDsDd40 in an 80-track drive is reported as kTiDsDd40Dbl.
  std::uint32_t reported;
};

class GeometryReportsTheDisk : public ::testing::TestWithParam<GeometryCase> {
 protected:
  TestDrives drives;
};

TEST_P(GeometryReportsTheDisk, WithItsIdentifierAndShape) {
  const GeometryCase& c = GetParam();
  drives.SetDriveKind('A', c.kind);
  drives.InsertRaw('A', TestDrives::PatternImage(TestDrives::Format(c.medium)), c.medium);
  Device dev('A');
  if (c.extended) {
    ASSERT_TRUE(dev.BeginExtended());
  }
  DISK_GEOMETRY g;
  ASSERT_TRUE(dev.Geometry(g)) << dev.error;
  // The expected shape is taken from the reported format, not from the medium's, so the identifier
  // and the numbers must agree with each other.
  const PhysicalFormat& f = TestDrives::Format(c.reported);
  EXPECT_EQ(g.MediaType, c.reported);
  EXPECT_EQ(g.Cylinders.QuadPart, f.cylinders);
  EXPECT_EQ(g.TracksPerCylinder, f.heads);
  EXPECT_EQ(g.SectorsPerTrack, f.sectors);
  EXPECT_EQ(g.BytesPerSector, f.BytesPerSector());
}

// The last argument turns each case's name into part of the test's name. GoogleTest requires these
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Media, GeometryReportsTheDisk,
    ::testing::Values(
        GeometryCase{"Dos144", DriveKind::k35HD, formats::kDos144, false, formats::kDos144},
        GeometryCase{"Dos144ExtOutside", DriveKind::k35HD, formats::kDos144Ext, false, formats::kDos144},
        GeometryCase{"Dos144ExtInside", DriveKind::k35HD, formats::kDos144Ext, true, formats::kDos144Ext},
        GeometryCase{"Dos360In40Track", DriveKind::k525DD40, formats::kDos360, false, formats::kDos360},
        GeometryCase{"Dos360In80Track", DriveKind::k525HD, formats::kDos360, false, formats::kDos360},
        GeometryCase{"TiSngStepIn40Track", DriveKind::k525DD40, formats::kTiDsDd40, true, formats::kTiDsDd40},
        GeometryCase{"TiDblStepIn80Track", DriveKind::k525HD, formats::kTiDsDd40Dbl, true, formats::kTiDsDd40Dbl},
        GeometryCase{"Ti40TrackDiskIn80TrackDrive", DriveKind::k525HD, formats::kTiDsDd40, true,
                     formats::kTiDsDd40Dbl},
        GeometryCase{"Ti80TrackIn35", DriveKind::k35DD, formats::kTiDsDd80, true, formats::kTiDsDd80},
        GeometryCase{"TiHdDblStepIn35", DriveKind::k35HD, formats::kTiSsHd40Dbl, true,
                     formats::kTiSsHd40Dbl}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty drive and an unformatted disk must be told apart: the first is not ready, the second is
// ready but unrecognized.
TEST_F(DriverContract, GeometryFailsWithoutAReadableDisk) {
  Device dev('A');
  ASSERT_TRUE(dev.BeginExtended());
  DISK_GEOMETRY g;
  EXPECT_FALSE(dev.Geometry(g));
  EXPECT_EQ(dev.error, ERROR_NOT_READY);
  dev.Close();

  drives.InsertBlank('A');
  Device blank('A');
  ASSERT_TRUE(blank.BeginExtended());
  EXPECT_FALSE(blank.Geometry(g));
  EXPECT_EQ(blank.error, ERROR_UNRECOGNIZED_MEDIA);
}

TEST_F(DriverContract, FormatTracksUseTheSelectedFormatUntilItIsReleased) {
  drives.InsertBlank('A');
  Device query('A');
  ASSERT_TRUE(query.BeginExtended());
  ASSERT_TRUE(query.SelectFormat(formats::kTiDsDd80));
  // The selection is made through query, while formatting goes through this second handle, so the
  // test also shows that the selection belongs to the drive.
  Device disk('A', kReadWrite, FILE_FLAG_NO_BUFFERING);
  // The request names another format: the selected one is laid down.
  ASSERT_TRUE(disk.FormatTracks(formats::kDos144, 0, 0, 0, 1)) << disk.error;
  // After the release the request's own format counts again, so cylinder 1, head 0 becomes a DOS
  // track on a disk whose cylinder 0 is in the TI format.
  ASSERT_TRUE(query.ReleaseFormat());
  ASSERT_TRUE(disk.FormatTracks(formats::kDos144, 1, 1, 0, 0)) << disk.error;

  auto m = drives.CurrentMedium('A');
  ASSERT_TRUE(m);
  for (std::uint8_t h = 0; h < 2; ++h) {
    const Track* t = m->FindTrack(0, h);
    ASSERT_NE(t, nullptr);
    // The reference track is built for the same cylinder and head. Comparing record numbers
    // position by position checks the order of the sectors on the track as well as their number.
    const Track expected = FormattedTrack(TestDrives::Format(formats::kTiDsDd80), 0, h);
    ASSERT_EQ(t->sectors.size(), expected.sectors.size());
    for (std::size_t i = 0; i < t->sectors.size(); ++i) {
      EXPECT_EQ(t->sectors[i].record, expected.sectors[i].record);
      // Size code 1 means 256-byte sectors (128 shifted left by 1). The DOS track below has code
      // 2, for 512 bytes.
      EXPECT_EQ(t->sectors[i].sizeCode, 1);
    }
    EXPECT_EQ(t->encoding, Encoding::MFM);
  }
  const Track* dos = m->FindTrack(1, 0);
  ASSERT_NE(dos, nullptr);
  ASSERT_EQ(dos->sectors.size(), 18u);
  EXPECT_EQ(dos->sectors[0].sizeCode, 2);
  EXPECT_EQ(dos->rate, DataRate::k500);
}

TEST_F(DriverContract, FormatWithASectorListNumbersTheSectorsAsGiven) {
  drives.InsertBlank('A');
  Device query('A');
  ASSERT_TRUE(query.BeginExtended());
  ASSERT_TRUE(query.SelectFormat(formats::kDos800));
  Device disk('A', kReadWrite);
  // The ten numbers in the order they lie on the track. The list starts at 8 and wraps after 10,
  // so a driver that ignored it and counted from 1 would fail at the first position.
  const std::vector<std::uint16_t> order = {8, 9, 10, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(disk.FormatTrackEx(formats::kDos800, 6, 1, 50, order)) << disk.error;
  const auto ids = query.SectorIds(6, 1);
  // The lengths must match before the loop, which indexes both lists by the same position.
  ASSERT_EQ(ids.size(), order.size()) << query.error;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i].r, order[i]);
    EXPECT_EQ(ids[i].c, 6);
    EXPECT_EQ(ids[i].n, 2);
  }
  // A list whose length differs from the format's sectors is refused.
  EXPECT_FALSE(disk.FormatTrackEx(formats::kDos800, 7, 0, 50, {1, 2, 3}));
  EXPECT_EQ(disk.error, ERROR_INVALID_PARAMETER);
}

TEST_F(DriverContract, ReadingPastTheLastTrackReturnsNoBytes) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  const auto image = TestDrives::PatternImage(f, 9);
  drives.InsertRaw('A', image, f.id);
  Device disk('A', kRead);
  std::vector<std::uint8_t> buffer;
  // Starts at 1 so that the 0 checked below must have been stored by the call.
  DWORD done = 1;
  EXPECT_TRUE(disk.ReadAt(f.TotalBytes(), buffer, f.BytesPerTrack(), done));
  EXPECT_EQ(done, 0u);
  // A read that runs over the end gets what is left.
  ASSERT_TRUE(disk.ReadAt(f.TotalBytes() - 512, buffer, 4096, done));
  // The read starts 512 bytes before the end and asks for 4096, so one sector is left to return.
  // The call succeeds with the short count.
  ASSERT_EQ(done, 512u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, image.end() - 512));
}

struct FaultCase {
  const char* name;
  SectorFault fault;
  DWORD error;
};

class UnreadableSector : public ::testing::TestWithParam<FaultCase> {
 protected:
  TestDrives drives;
};

TEST_P(UnreadableSector, FailsTheWholeReadWithItsError) {
  // A kDos144 track has 18 sectors of 512 bytes, 9216 in all. Tracks alternate between heads, so
  // cylinder 0, head 1 is track 1, and record 5 is index 4 because records count from 1.
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  const auto image = TestDrives::PatternImage(f, 1);
  drives.InsertRaw('A', image, f.id);
  drives.AddBadSector('A', 0, 1, 5, GetParam().fault);  // track 1, sector index 4
  Device disk('A', kRead);
  std::vector<std::uint8_t> buffer;
  DWORD done = 99;
  EXPECT_FALSE(disk.ReadAt(f.BytesPerTrack(), buffer, f.BytesPerTrack(), done));
  EXPECT_EQ(disk.error, GetParam().error);
  // Four good sectors come before the bad one, but none of them is counted: a failed read reports
  // 0 bytes, not a partial length.
  EXPECT_EQ(done, 0u);
  // The same sector read alone, at offset 9216 + 2048 = 11264, gives the same error as the whole
  // track.
  EXPECT_FALSE(disk.ReadAt(f.BytesPerTrack() + 4 * 512, buffer, 512, done));
  EXPECT_EQ(disk.error, GetParam().error);
  // Its neighbours and the other tracks read.
  ASSERT_TRUE(disk.ReadAt(f.BytesPerTrack() + 3 * 512, buffer, 512, done));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), image.begin() + f.BytesPerTrack() + 3 * 512));
  EXPECT_TRUE(disk.ReadAt(0, buffer, f.BytesPerTrack(), done));
  EXPECT_TRUE(disk.ReadAt(2 * f.BytesPerTrack(), buffer, f.BytesPerTrack(), done));
}

INSTANTIATE_TEST_SUITE_P(Faults, UnreadableSector,
                         ::testing::Values(FaultCase{"DataError", SectorFault::DataError, ERROR_CRC},
                                           FaultCase{"Missing", SectorFault::Missing,
                                                     ERROR_SECTOR_NOT_FOUND}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sector whose ID cannot be found takes no write either: the whole write
// fails before any byte changes, whether the medium lacks the ID or the
// configuration says so.
struct LostIdCase {
  const char* name;
  bool inMedium;  // else a configured fault
};

class SectorWithoutId : public ::testing::TestWithParam<LostIdCase> {
 protected:
  TestDrives drives;
};

TEST_P(SectorWithoutId, FailsTheWholeWriteAndChangesNothing) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  const auto image = TestDrives::PatternImage(f, 3);
  if (GetParam().inMedium) {
    Medium m = *MediumFromRaw(image, f);
    // Only the fault is set; the sector's data stays in the medium. The last check relies on this
    // to see whether the write touched it.
    m.TrackAt(0, 1).FindRecord(5)->fault = SectorFault::Missing;  // track 1, sector index 4
    drives.InsertMedium('A', m);
  } else {
    drives.InsertRaw('A', image, f.id);
    drives.AddBadSector('A', 0, 1, 5, SectorFault::Missing);
  }
  // The lost sector is the middle one of three. A driver that wrote sector by sector would change
  // index 3 before failing at index 4, and the read of index 3 below would show it.
  const std::vector<std::uint8_t> bytes(3 * 512, 0x6D);  // sector indexes 3 to 5
  {
    Device disk('A', kReadWrite);
    DWORD done = 99;
    EXPECT_FALSE(disk.WriteAt(f.BytesPerTrack() + 3 * 512, bytes, done));
    EXPECT_EQ(disk.error, ERROR_SECTOR_NOT_FOUND);
    EXPECT_EQ(done, 0u);
    std::vector<std::uint8_t> back;
    EXPECT_FALSE(disk.ReadAt(f.BytesPerTrack() + 4 * 512, back, 512, done));
    EXPECT_EQ(disk.error, ERROR_SECTOR_NOT_FOUND);
    ASSERT_TRUE(disk.ReadAt(f.BytesPerTrack() + 3 * 512, back, 512, done));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + f.BytesPerTrack() + 3 * 512))
        << "the sector before it keeps its data";
  }
  const auto medium = drives.CurrentMedium('A');
  ASSERT_TRUE(medium.has_value());
  // The sector can still be looked up in the medium although the drive cannot find its ID, so its
  // stored data can be compared with the image.
  const Sector* lost = medium->FindTrack(0, 1)->FindRecord(5);
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(std::equal(lost->data.begin(), lost->data.end(),
                         image.begin() + f.BytesPerTrack() + 4 * 512))
      << "nothing was written into the sector without an ID";
}

INSTANTIATE_TEST_SUITE_P(Faults, SectorWithoutId,
                         ::testing::Values(LostIdCase{"InTheMedium", true},
                                           LostIdCase{"Configured", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverContract, ReadsFailOnTracksOfAnotherDensityOrEncoding) {
  // A TI single-density (FM) disk read as the double-density format of the
  // same shape finds nothing.
  const PhysicalFormat& sd = TestDrives::Format(formats::kTiDsSd80);  // DS/SD 80T, FM
  drives.InsertRaw('A', TestDrives::PatternImage(sd), sd.id);
  Device query('A');
  ASSERT_TRUE(query.BeginExtended());
  ASSERT_TRUE(query.SelectFormat(formats::kTiDsDd80));  // DS/DD 80T, MFM
  Device disk('A', kRead);
  std::vector<std::uint8_t> buffer;
  DWORD done = 0;
  EXPECT_FALSE(disk.ReadAt(0, buffer, 256, done));
  EXPECT_EQ(disk.error, ERROR_SECTOR_NOT_FOUND);
  // Nothing changes but the selection, and the disk handle stays open. The same read now succeeds,
  // so the earlier failure came from the chosen format and not from the medium.
  ASSERT_TRUE(query.SelectFormat(sd.id));
  EXPECT_TRUE(disk.ReadAt(0, buffer, 256, done));
}

TEST_F(DriverContract, WritesReachTheMediumFileWhenTheLastHandleCloses) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  auto image = TestDrives::PatternImage(f, 5);
  drives.InsertRaw('A', image, f.id);
  const std::string file = drives.Config().Drive('A').medium;
  std::vector<std::uint8_t> bytes(f.BytesPerTrack(), 0x5A);
  // Unaligned too, on a buffered handle: part of one sector and the start
  // of the next.
  std::vector<std::uint8_t> odd(700, 0xC3);
  {
    Device disk('A', kReadWrite, FILE_FLAG_RANDOM_ACCESS);
    DWORD done = 0;
    ASSERT_TRUE(disk.WriteAt(3 * f.BytesPerTrack(), bytes, done));
    EXPECT_EQ(done, bytes.size());
    ASSERT_TRUE(disk.WriteAt(100, odd, done));
    // Declared after disk, so it is destroyed first, and disk is the last handle to close at the
    // end of the block.
    Device other('A', kRead);
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(other.ReadAt(3 * f.BytesPerTrack(), back, f.BytesPerTrack(), done));
    EXPECT_TRUE(back == bytes) << "another handle sees the write at once";
    EXPECT_TRUE(support::ReadFileString(file) == std::string(image.begin(), image.end()))
        << "the file is written when the last handle closes";
  }
  // The same two writes are applied to the image in memory, which makes it the expected content of
  // the whole file.
  std::copy(bytes.begin(), bytes.end(), image.begin() + 3 * f.BytesPerTrack());
  std::copy(odd.begin(), odd.end(), image.begin() + 100);
  EXPECT_TRUE(support::ReadFileString(file) == std::string(image.begin(), image.end()));
  EXPECT_TRUE(drives.MediumBytes('A') == image);
}

TEST_F(DriverContract, WritesUseTheDataMarkOfTheFormat) {
  // TRSDOS 2.3 marks its directory cylinder, 17, with deleted-data marks.
  const PhysicalFormat& f = TestDrives::Format(formats::kTrsdos23);
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertFormatted('A', formats::kTrsdos23);
  {
    Device query('A');
    ASSERT_TRUE(query.BeginExtended());
    ASSERT_TRUE(query.SelectFormat(formats::kTrsdos23));
    Device disk('A', kReadWrite);
    DWORD done = 0;
    const std::vector<std::uint8_t> bytes(f.BytesPerTrack(), 0x42);
    // The format has one side, so track 17 of the disk is cylinder 17. The write names no data
    // mark; the driver must take it from the selected format.
    ASSERT_TRUE(disk.WriteAt(17 * f.BytesPerTrack(), bytes, done)) << disk.error;
    // Cylinder 16 gets the same bytes as a counterexample: if all writes used deleted-data marks,
    // the check on cylinder 17 alone would still pass.
    ASSERT_TRUE(disk.WriteAt(16 * f.BytesPerTrack(), bytes, done)) << disk.error;
  }
  auto m = drives.CurrentMedium('A');
  ASSERT_TRUE(m);
  for (const Sector& s : m->FindTrack(17, 0)->sectors) EXPECT_TRUE(s.deleted);
  for (const Sector& s : m->FindTrack(16, 0)->sectors) EXPECT_FALSE(s.deleted);
  // The marks alone could come from the formatting done on insertion, so this confirms that the
  // written data arrived.
  EXPECT_EQ(m->FindTrack(17, 0)->sectors[0].data[0], 0x42);
}

// An unbuffered handle moves whole sectors from and into memory that starts
// on a sector, as on Windows: anything else fails with
// ERROR_INVALID_PARAMETER and changes nothing. A buffered handle takes any.
TEST_F(DriverContract, UnbufferedHandlesMoveOnlyWholeAlignedSectors) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  const auto image = TestDrives::PatternImage(f, 9);
  const DWORD bps = f.BytesPerSector();
  const struct {
    const char* what;
    std::uint64_t offset;
    DWORD size;
    // A nonzero value moves the start of the transfer off its alignment while offset and size stay
    // whole sectors, so that rule is tested by itself.
    std::size_t intoBuffer;  // bytes past an aligned start
    bool unbufferedOk;
  } rows[] = {
      {"a whole track", f.BytesPerTrack(), f.BytesPerTrack(), 0, true},
      {"one sector", 5 * bps, bps, 0, true},
      {"a size short of a sector", 0, f.BytesPerTrack() - 100, 0, false},
      {"an offset inside a sector", 4608 + 100, bps, 0, false},
      {"a buffer off a sector", 0, bps, 16, false},
      {"nothing", bps, 0, 0, true},
  };
  // Holds the largest transfer, one track, with room to spare for a start shifted by 16 bytes.
  platform::DeviceBuffer memory(f.BytesPerTrack() + 2 * platform::DeviceBuffer::kAlignment, 0x6B);
  for (const auto& r : rows) {
    for (const bool unbuffered : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (unbuffered ? ", unbuffered" : ", buffered"));
      // The original image goes in again for each combination, so bytes written in one round
      // cannot satisfy or spoil the next.
      drives.InsertRaw('A', image, f.id);
      const bool ok = !unbuffered || r.unbufferedOk;
      const DWORD flags = unbuffered ? FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS : 0;
      std::uint8_t* at = memory.data() + r.intoBuffer;
      DWORD done = 99;
      {
        Device disk('A', kReadWrite, flags);
        EXPECT_EQ(disk.ReadInto(r.offset, at, r.size, done), ok);
        EXPECT_EQ(disk.error, ok ? 0u : DWORD{ERROR_INVALID_PARAMETER});
        // Replaces the 99 set above in both outcomes: the full size on success, which is 0 for the
        // empty transfer, and 0 on failure.
        EXPECT_EQ(done, ok ? r.size : 0u);
        if (ok) {
          EXPECT_TRUE(std::equal(at, at + r.size, image.begin() + r.offset));
        }
        // The read above may have filled this memory with the image's own bytes. Writing those
        // back would change nothing, so a distinct value is put in first.
        std::fill(at, at + r.size, std::uint8_t{0x6B});
        EXPECT_EQ(disk.WriteFrom(r.offset, at, r.size, done), ok);
        EXPECT_EQ(disk.error, ok ? 0u : DWORD{ERROR_INVALID_PARAMETER});
      }
      auto expected = image;
      // A refused write leaves the expected image as it was, and so does the empty transfer, since
      // it fills 0 bytes.
      if (ok) std::fill_n(expected.begin() + r.offset, r.size, std::uint8_t{0x6B});
      EXPECT_TRUE(drives.MediumBytes('A') == expected);
    }
  }
}

}  // namespace
}  // namespace sx::emulator
