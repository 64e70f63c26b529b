// TI floppy access on the emulated drives: device paths, addressing, the
// extended driver, opening TI disks of every kind of geometry and drive,
// and what is shown when a disk is not one.
#include "formats/ids.h"
#include "ti99/drive_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "kestre/core/ti99_names.h"
#include "platform/scoped_io.h"
#include "tests/kestre/rows.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/forwarding_io.h"
#include "ti99/catalog.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using emulator::TestDrives;

// With the escapes resolved this is \\.\A:, the Windows path of the drive as a device.
const std::string kA = "\\\\.\\A:";

// A short name is put in capitals and completed, and the layer remembers the result as its last
// path. A path that already has the device prefix passes unchanged, which the small b of the last
// check shows.
TEST(DevicePath, UpperCasesAddsTheColonAndKeepsAFullPath) {
  CatalogListing rows;
  DriveLayer layer(rows);
  EXPECT_EQ(layer.DevicePath("b:"), "\\\\.\\B:");
  EXPECT_EQ(layer.LastDevicePath(), "\\\\.\\B:");
  EXPECT_EQ(layer.DevicePath("a"), "\\\\.\\A:");
  EXPECT_EQ(layer.DevicePath("\\\\.\\A:"), "\\\\.\\A:");
  EXPECT_EQ(MakeDevicePath("\\\\.\\b:"), "\\\\.\\b:");
}

// The layout gives tracks, sectors per track, sides of the disk, heads of the drive and bytes per
// sector. Side 0 is numbered from track 0 inward and side 1 back outward, while the device stores
// both heads of a cylinder together. Sector 9 is thus cylinder 1, head 0: 2 * 9 * 256 = 4608.
TEST(SectorOffset, FollowsTheTiOrderOnTheDevicesCylinders) {
  const SectorLayout dsOnTwoHeads{40, 9, 2, 2, 256};
  EXPECT_EQ(SectorOffset(0, dsOnTwoHeads), 0u);
  EXPECT_EQ(SectorOffset(9, dsOnTwoHeads), 4608u);
  // The first sector of side 1 lies on the inner cylinder: (39 * 2 + 1) * 9 * 256 = 182,016.
  EXPECT_EQ(SectorOffset(360, dsOnTwoHeads), 182016u);
  // The last sector is back on cylinder 0, head 1, ninth place: (9 + 8) * 256 = 4352.
  EXPECT_EQ(SectorOffset(719, dsOnTwoHeads), 4352u);
  // 40 * 2 * 9 = 720 sectors are numbered 0 to 719. Past the end there is no offset at all, which
  // is not the same as the valid offset 0.
  EXPECT_FALSE(SectorOffset(720, dsOnTwoHeads));
  // A single-sided disk on a two-headed drive: cylinder t, head 0.
  const SectorLayout ssOnTwoHeads{40, 9, 1, 2, 256};
  // The unused head 1 still takes up its place on the device, hence the factor 2.
  EXPECT_EQ(SectorOffset(9 * 7, ssOnTwoHeads), 7u * 2u * 9u * 256u);
  // On a one-headed drive the sectors follow each other.
  const SectorLayout ssOnOneHead{40, 9, 1, 1, 256};
  EXPECT_EQ(SectorOffset(9 * 7 + 3, ssOnOneHead), (9u * 7u + 3u) * 256u);
  // A header without sectors per track addresses nothing.
  EXPECT_FALSE(SectorOffset(1, SectorLayout{40, 0, 2, 2, 256}));
}

// The third argument is the highest head number, not the number of heads: 1 gives two tracks per
// cylinder, 0 gives one. Cylinder 39, head 1 gives 79 * 9 * 256 = 182,016, the same place
// SectorOffset finds for sector 360.
TEST(TrackOffset, CountsCylindersOfTheDisksHeads) {
  EXPECT_EQ(TrackOffset(0, 0, 1, 9), 0u);
  EXPECT_EQ(TrackOffset(39, 1, 1, 9), (39u * 2u + 1u) * 9u * 256u);
  EXPECT_EQ(TrackOffset(5, 0, 0, 18), 5u * 18u * 256u);
}

class DriveLayerTest : public ::testing::Test {
 protected:
  // Tracing starts before a disk goes in, so the header reads of the open are in the trace as well
  // and count in Reads().
  void SetUp() override { drives_.EnableTrace(); }

  // Takes the disk in logical sector order, as in an image file, and rearranges it to the order of
  // the drive. Tests also call it a second time to change the disk.
  void Insert(std::uint32_t id, DriveKind kind, const std::vector<std::uint8_t>& v9t9, int tracks,
              int sides, int perTrack) {
    drives_.SetDriveKind('A', kind);
    drives_.InsertRaw('A', test::DriveOrder(v9t9, tracks, sides, perTrack), id);
  }

  // Makes the path, turns on extended mode and opens the disk, in that order. When extended mode
  // fails, the && leaves the disk unopened. A failed open has by then set the layer's status or
  // shown its message, which the tests look at.
  bool Open(OpenMode mode, bool showMessages = true) {
    const std::string path = layer_.DevicePath("A:");
    return layer_.EnableExtendedDriver(path) && layer_.OpenTiDisk(path, mode, showMessages);
  }

  std::vector<std::string> MessageTexts() const { return ui_.MessageTexts(); }
  // Reads of the device in the trace, as "offset/size".
  std::vector<std::string> Reads() const { return test::DriveReads(drives_.TraceLines()); }

  // The members are built from top to bottom: useUi_ needs ui_, and layer_ fills rows_. In
  // reverse, layer_ is destroyed first, while the emulated drives still exist.
  TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  CatalogListing rows_;
  DriveLayer layer_{rows_};
};

struct DiskCase {
  const char* name;
  std::uint32_t inserted;  // the raw image's format
  DriveKind kind;
  std::uint32_t reported;  // what the driver makes of it in that drive
  // The shape of the disk itself, not of the drive: tracks * sides * perTrack is its number of
  // sectors, also when the drive has more cylinders or heads.
  int tracks, sides, perTrack, density;
};

class EveryKindOfTiDisk : public DriveLayerTest, public ::testing::WithParamInterface<DiskCase> {
 protected:
  // The base's SetUp has to run first, or the trace would be off and the catalog test would count
  // no reads.
  void SetUp() override {
    DriveLayerTest::SetUp();
    const DiskCase& c = GetParam();
    Insert(c.inserted, c.kind, test::StampedDisk(c.tracks, c.sides, c.perTrack, c.density), c.tracks,
           c.sides, c.perTrack);
  }
  // One more than the last valid sector number: 40 * 2 * 18 gives 1440, so sectors 0 to 1439.
  std::uint32_t Total() const {
    return static_cast<std::uint32_t>(GetParam().tracks * GetParam().sides * GetParam().perTrack);
  }
};

TEST_P(EveryKindOfTiDisk, OpensForReadingAndReadsEverySectorInLogicalOrder) {
  const DiskCase& c = GetParam();
  ASSERT_TRUE(Open(OpenMode::Read)) << testing::PrintToString(MessageTexts());
  EXPECT_TRUE(ui_.Messages().empty());
  // The reported id differs from the inserted one where a 40-track disk lies in an 80-track drive,
  // which reports the double-stepped format.
  EXPECT_EQ(static_cast<std::uint32_t>(layer_.DiskGeometry().MediaType), c.reported);
  ASSERT_TRUE(rows_.Drive());
  EXPECT_EQ(*rows_.Drive(), "A:");
  ASSERT_TRUE(rows_.Volume());
  EXPECT_EQ(rows_.Volume()->totalSectors, static_cast<std::int32_t>(Total()));
  EXPECT_EQ(rows_.Volume()->name, "STAMPED   ");
  EXPECT_EQ(rows_.Volume()->files, 0);
  EXPECT_TRUE(layer_.Disk().Held());
  const SectorLayout layout = layer_.DiskLayout();
  // Sectors 0 and 1 hold the header and the file index instead of a stamp, so the check begins at
  // 2. A wrong turn from side 0 to side 1 would show as the stamp of another sector.
  for (std::uint32_t n = 2; n < Total(); ++n) {
    Sector s;
    ASSERT_TRUE(layer_.ReadSector(n, layout, true, s)) << n;
    ASSERT_TRUE(test::HasStamp(s, n)) << "sector " << n;
  }
}

TEST_P(EveryKindOfTiDisk, CatalogReadsEachWholeTrackOnceThroughTheCache) {
  ASSERT_TRUE(Open(OpenMode::Catalog)) << testing::PrintToString(MessageTexts());
  // One read covers one side of one cylinder: 9 * 256 = 2304 bytes on a single density disk.
  const std::uint32_t trackBytes = static_cast<std::uint32_t>(GetParam().perTrack) * 256;
  // The second pass asks for the same sectors again and must be served from the cache without a
  // new read.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint32_t n = 2; n < Total(); ++n) {
      Sector s;
      ASSERT_TRUE(layer_.GetCachedSector(n, s)) << n;
      ASSERT_TRUE(test::HasStamp(s, n)) << "sector " << n;
    }
  }
  const std::vector<std::string> reads = Reads();
  // One read per track and side, 80 for a disk of 40 tracks and two sides. Track 0 is included
  // although the open already needed its header, so the open too must fill the cache with the
  // whole track.
  EXPECT_EQ(reads.size(), static_cast<std::size_t>(GetParam().tracks * GetParam().sides));
  for (const std::string& r : reads) EXPECT_TRUE(r.ends_with("/" + std::to_string(trackBytes))) << r;
  // Total() is the first number past the end. The reads were collected before, so this call can't
  // disturb their count.
  Sector beyond;
  EXPECT_FALSE(layer_.GetCachedSector(Total(), beyond));
}

// One row per disk and drive, where the first format is inserted and the second is expected back.
// The name becomes part of the test's name and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Geometries, EveryKindOfTiDisk,
    ::testing::Values(
        DiskCase{"SsSd40", formats::kTiSsSd40, DriveKind::k525DD40, formats::kTiSsSd40, 40, 1, 9, 1},
        DiskCase{"SsSd40DoubleStepped", formats::kTiSsSd40, DriveKind::k525HD, formats::kTiSsSd40Dbl, 40, 1, 9, 1},
        DiskCase{"DsSd40", formats::kTiDsSd40, DriveKind::k525DD40, formats::kTiDsSd40, 40, 2, 9, 1},
        DiskCase{"DsDd40DoubleStepped", formats::kTiDsDd40, DriveKind::k525HD, formats::kTiDsDd40Dbl, 40, 2, 18, 2},
        DiskCase{"DsHd40", formats::kTiDsHd40, DriveKind::k35HD, formats::kTiDsHd40, 40, 2, 36, 3},
        DiskCase{"SsSd80", formats::kTiSsSd80, DriveKind::k35DD, formats::kTiSsSd80, 80, 1, 9, 1},
        DiskCase{"DsDd80", formats::kTiDsDd80, DriveKind::k35HD, formats::kTiDsDd80, 80, 2, 18, 2},
        DiskCase{"DsHd80", formats::kTiDsHd80, DriveKind::k35HD, formats::kTiDsHd80, 80, 2, 36, 3},
        DiskCase{"SsDd40Sixteen", formats::kTiSsDd40x16, DriveKind::k525DD40, formats::kTiSsDd40x16, 40, 1, 16, 2},
        DiskCase{"DsDd40SixteenDoubleStepped", formats::kTiDsDd40x16, DriveKind::k525HD, formats::kTiDsDd40x16Dbl, 40, 2, 16, 2},
        DiskCase{"DsDd80Sixteen", formats::kTiDsDd80x16, DriveKind::k35DD, formats::kTiDsDd80x16, 80, 2, 16, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A 40-track image written onto an 80-track floppy of the same sectors: its
// side 1 lies on cylinders 0 to 39 of head 1, where ReadSector finds it,
// and the catalog's cache must turn back at the disk's last track too.
TEST_F(DriveLayerTest, CacheFollowsTheDisksOwnTracksOnALargerFloppy) {
  std::vector<std::uint8_t> small = test::StampedDisk(40, 2, 9, 1);
  std::vector<std::uint8_t> raw = test::DriveOrder(small, 40, 2, 9);
  // The 184,320 bytes of the small disk fill the first 40 cylinders, and the rest doubles the
  // medium to the 368,640 bytes of an 80-track format.
  raw.resize(80 * 2 * 9 * 256, 0xE5);  // cylinders 40 to 79 as formatted
  drives_.SetDriveKind('A', DriveKind::k35DD);
  drives_.InsertRaw('A', raw, formats::kTiDsSd80);
  ASSERT_TRUE(Open(OpenMode::Catalog)) << testing::PrintToString(MessageTexts());
  // Chosen around the turn: 359 ends side 0 on cylinder 39, 360 begins side 1 on the same
  // cylinder, and 719 is back on cylinder 0. With the floppy's 80 tracks as the turning point, 360
  // would be looked for on cylinder 40, where there is just the 0xE5 filling.
  for (std::uint32_t n : {2u, 359u, 360u, 500u, 719u}) {
    Sector cached, direct;
    ASSERT_TRUE(layer_.GetCachedSector(n, cached)) << n;
    EXPECT_TRUE(test::HasStamp(cached, n)) << n;
    ASSERT_TRUE(layer_.ReadSector(n, layer_.DiskLayout(), true, direct)) << n;
    // The cached and the direct way work out the place separately, so they are compared with each
    // other as well as with the stamp.
    EXPECT_EQ(cached, direct) << n;
  }
}

TEST_F(DriveLayerTest, ADamagedHeaderEndsTheOpenSilentlyAfterTheDriveRow) {
  std::vector<std::uint8_t> disk = test::StampedDisk(40, 2, 9, 1);
  // The header keeps the total as two bytes at 10 and 11, high byte first; both have to be cleared
  // to make it 0.
  disk[10] = disk[11] = 0;  // total sectors 0
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, disk, 40, 2, 9);
  EXPECT_FALSE(Open(OpenMode::Catalog));
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_TRUE(rows_.Drive());
  EXPECT_FALSE(rows_.Volume());
  // Reading and judging the header are separate steps: the sector arrived, but its values were
  // rejected. After that the disk is not kept open.
  EXPECT_TRUE(layer_.HeaderRead());
  EXPECT_FALSE(layer_.VolumeParsed());
  EXPECT_FALSE(layer_.Disk().Held());
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::None);
  // Without messages the status tells why.
  EXPECT_FALSE(Open(OpenMode::Read, false));
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::BadHeader);
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DriveLayerTest, ADosDiskIsNotATiFloppy) {
  // The number is the media type, 2, and comes back in the geometry below. The drive row is filled
  // although the disk is refused.
  drives_.InsertFormatted('A', 2);
  EXPECT_FALSE(Open(OpenMode::Catalog));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Invalid disk: not a TI floppy."});
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Kestre Win");
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::Ok);
  ASSERT_TRUE(rows_.Drive());
  EXPECT_EQ(rows_.Geometry().MediaType, 2);
  EXPECT_FALSE(rows_.Volume());
  // Without messages: status 1 and nothing shown.
  EXPECT_FALSE(Open(OpenMode::Catalog, false));
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::NotTi);
  // Still the one message of the first open, so the second added none.
  EXPECT_EQ(ui_.Messages().size(), 1u);
}

TEST_F(DriveLayerTest, AnUnformattedDiskHasNoFormat) {
  // A blank medium gives media type 0, so there is a drive row but no known format.
  drives_.InsertBlank('A');
  EXPECT_FALSE(Open(OpenMode::Read));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can't get Disk Parameters from this floppy."});
  ASSERT_TRUE(rows_.Drive());
  EXPECT_EQ(rows_.Geometry().MediaType, 0);
  // About to be written: status 4, which gets the offer to format it.
  ASSERT_TRUE(layer_.EnableExtendedDriver(kA));
  EXPECT_FALSE(layer_.CheckDestinationDisk(kA));
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::NoFormat);
  EXPECT_EQ(ui_.Messages().size(), 1u);
}

// No disk is inserted here. Without one there is no geometry, hence no drive row, unlike with a
// foreign or a blank disk.
TEST_F(DriveLayerTest, AnEmptyDriveShowsTheSystemsText) {
  EXPECT_FALSE(Open(OpenMode::Catalog));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The device is not ready."});
  EXPECT_FALSE(rows_.Drive());
}

// Two messages in a fixed order: first the system's text for the error, then the layer's own.
TEST_F(DriveLayerTest, WithoutTheDriverExtendedModeFailsWithBothTexts) {
  drives_.InsertFormatted('A', formats::kTiDsDd80);
  drives_.SetDriverInstalled(false);
  EXPECT_FALSE(layer_.EnableExtendedDriver(layer_.DevicePath("A:")));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                "Incorrect function.",
                                "Failure. It was not possible to enable the Extended Sectorix Driver."}));
}

TEST_F(DriveLayerTest, AnAbsentDriveFailsExtendedModeWithoutASystemText) {
  // The drive itself is gone here, not the driver, and the layer's own text stands alone.
  drives_.SetDrivePresent('B', false);
  EXPECT_FALSE(layer_.EnableExtendedDriver(layer_.DevicePath("B:")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "Failure. It was not possible to enable the Extended Sectorix Driver."});
}

TEST_F(DriveLayerTest, TheWarningsSwitchSilencesSystemTextsOnly) {
  // The drive is empty, so the open fails with a system error, the kind of message this switch
  // holds back.
  layer_.SetWarnings(false);
  EXPECT_FALSE(Open(OpenMode::Catalog));
  EXPECT_TRUE(ui_.Messages().empty());
  platform::Io().SetLastError(0);
  // The result tells whether there was an error, not whether a message appeared: error 0 gives
  // false, and ERROR_NOT_READY gives true even while warnings are off.
  EXPECT_FALSE(layer_.ShowLastError());
  platform::Io().SetLastError(ERROR_NOT_READY);
  EXPECT_TRUE(layer_.ShowLastError());
  EXPECT_TRUE(ui_.Messages().empty());
}

// The catalog keeps the disk open and the volume locked for the directories
// still to come; closing the disk lets others lock it again.
TEST_F(DriveLayerTest, AnOpenDiskHoldsTheVolumeLock) {
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  ASSERT_TRUE(Open(OpenMode::Catalog));
  // Tries to lock the volume through a handle of its own and tells whether that worked. Closing
  // the handle gives up a lock it got, so the probe leaves nothing behind for the next step.
  auto lockFromElsewhere = [] {
    HANDLE other = platform::Io().CreateFileA(kA.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
    DWORD returned = 0;
    const bool locked =
        platform::Io().DeviceIoControl(other, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned);
    platform::Io().CloseHandle(other);
    return locked;
  };
  EXPECT_FALSE(lockFromElsewhere());
  // CloseDisk has to give up the lock as well as the handle, or the second probe would fail like
  // the first.
  layer_.CloseDisk();
  EXPECT_TRUE(lockFromElsewhere());
}

TEST_F(DriveLayerTest, ExtendedModeIsTheDriversUntilShutdown) {
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  ASSERT_TRUE(Open(OpenMode::Catalog));
  // Shutdown closes the disk that the catalog had kept open and then ends extended mode.
  layer_.Shutdown();
  EXPECT_FALSE(layer_.Disk().Held());
  // Begin with kestre's tag, and the end for the same drive.
  std::vector<std::string> requests;
  for (const std::string& line : drives_.TraceLines()) {
    if (line.find("ioctl 0x00073C40") != std::string::npos) requests.push_back("begin");
    if (line.find("ioctl 0x00073C44") != std::string::npos) requests.push_back("end");
  }
  // Exactly one begin and one end: opening the disk must not begin extended mode a second time,
  // and shutdown must end what was begun.
  EXPECT_EQ(requests, (std::vector<std::string>{"begin", "end"}));
}

// A driver that reports three heads: the catalog cannot place a track.
class ThreeHeads final : public support::ForwardingIo {
 public:
  // The real call runs first and fills the caller's buffer; then just the head count in a
  // successful geometry answer is changed. Other requests and failures pass through untouched.
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) override {
    const BOOL ok = inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
    if (ok && code == IOCTL_DISK_GET_DRIVE_GEOMETRY) static_cast<DISK_GEOMETRY*>(out)->TracksPerCylinder = 3;
    return ok;
  }
};

TEST_F(DriveLayerTest, ADriveOfNeitherOneNorTwoHeadsStopsACachedRead) {
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  ThreeHeads io;
  // From here on the layer's calls go through io. The disk went in before that, so the medium
  // itself is an ordinary one.
  platform::ScopedIo use(io);
  ASSERT_TRUE(Open(OpenMode::Catalog));  // track 0 lies at the start whatever the heads
  Sector s;
  // Sector 1 is on track 0, whose place needs no head count. Sector 9 begins the next track, where
  // the count matters, so the read stops with the message.
  EXPECT_TRUE(layer_.GetCachedSector(1, s));
  EXPECT_FALSE(layer_.GetCachedSector(9, s));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"40: Unexpected value as Disk_Geometry.TracksPerCylinder"});
}

TEST_F(DriveLayerTest, CheckDestinationDiskSetsTheStatus) {
  drives_.InsertFormatted('A', 2);
  const std::string path = layer_.DevicePath("A:");
  // The check reports through the status and shows no message, as the last line of the test
  // confirms for all three disks.
  EXPECT_FALSE(layer_.CheckDestinationDisk(path));
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::NotTi);

  std::vector<std::uint8_t> bad = test::StampedDisk(40, 2, 9, 1);
  bad[17] = 90;  // tracks beyond 81
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, bad, 40, 2, 9);
  // After each change of disk, extended mode is requested again before the check.
  ASSERT_TRUE(layer_.EnableExtendedDriver(path));
  EXPECT_FALSE(layer_.CheckDestinationDisk(path));
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::BadHeader);

  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  ASSERT_TRUE(layer_.EnableExtendedDriver(path));
  EXPECT_TRUE(layer_.CheckDestinationDisk(path));
  // A good disk must clear the BadHeader left by the one before, and its volume is then at hand:
  // 40 * 2 * 9 = 720 sectors.
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::None);
  EXPECT_EQ(layer_.DiskVolume().totalSectors, 720);
  EXPECT_TRUE(ui_.Messages().empty()) << testing::PrintToString(MessageTexts());
}

TEST_F(DriveLayerTest, WriteSectorPutsTheBytesAtTheirLogicalPlace) {
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  const std::string path = layer_.DevicePath("A:");
  ASSERT_TRUE(layer_.EnableExtendedDriver(path));
  // Writing needs a handle opened for it and then a lock on the volume, in this order, as the lock
  // is taken on the open handle.
  ASSERT_TRUE(layer_.OpenDiskHandle(path, driver::OpenMode::Write));
  ASSERT_TRUE(layer_.LockVolume(layer_.Disk()));
  Sector bytes;
  bytes.fill(0x5A);
  const SectorLayout layout{40, 9, 2, 2, 256};
  ASSERT_TRUE(layer_.WriteSector(719, layout, bytes.data(), 256));
  // 720 is the first number past the end. It has no offset, so nothing is written, and no message
  // is shown for it.
  EXPECT_FALSE(layer_.WriteSector(720, layout, bytes.data(), 256));
  // The disk is closed before the medium is examined, so the bytes are looked at after the layer
  // has finished with it.
  layer_.CloseDisk();
  const std::vector<std::uint8_t> raw = drives_.MediumBytes('A');
  ASSERT_EQ(raw.size(), 184320u);
  // Sector 719 is the last of track 0 on side 1: cylinder 0, head 1.
  const std::size_t at = (9 + 8) * 256;
  EXPECT_TRUE(std::all_of(raw.begin() + at, raw.begin() + at + 256, [](std::uint8_t b) { return b == 0x5A; }));
  // Sector 718 lies directly before 719 on the same track. Its stamp is its number, high byte
  // first: 0x02CE = 718. If it is whole, the write did not start too early.
  EXPECT_EQ(raw[at - 256], 0x02);  // sector 718 as it was
  EXPECT_EQ(raw[at - 255], 0xCE);
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DriveLayerTest, AFailedWriteShowsTheSystemsText) {
  Insert(formats::kTiDsSd40, DriveKind::k525DD40, test::StampedDisk(40, 2, 9, 1), 40, 2, 9);
  drives_.SetWriteProtected('A', true);
  const std::string path = layer_.DevicePath("A:");
  ASSERT_TRUE(layer_.EnableExtendedDriver(path));
  // Opening for writing succeeds even on a protected disk; the error comes with the first write.
  ASSERT_TRUE(layer_.OpenDiskHandle(path, driver::OpenMode::Write));
  Sector bytes{};
  EXPECT_FALSE(layer_.WriteSector(0, SectorLayout{40, 9, 2, 2, 256}, bytes.data(), 256));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The media is write protected."});
}

}  // namespace
}  // namespace sx::kestre
