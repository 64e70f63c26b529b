// Rescue reads on emulated drives with bad and weak sectors: what each pass
// reads, what it writes into the image and what the map keeps of it.
#include "rescue/rescue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "formats/transfer.h"
#include "platform/scoped_io.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/geometry.h"
#include "tests/support/recording_io.h"
#include "ui/scripted_ui.h"

namespace sx::rescue {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::TestDrives;
using support::DeviceCall;
using support::ReadFileBytes;

constexpr const char* kPathA = "\\\\.\\A:";
constexpr std::uint32_t kSector = 512, kSectors = 18;

DISK_GEOMETRY GeometryOf(std::uint32_t id) {
  const auto& f = TestDrives::Format(id);
  return support::Geometry(f.cylinders, id, f.heads, f.sectors, f.BytesPerSector());
}

std::uint64_t OffsetOf(std::uint32_t track, std::uint32_t sector) {
  return (std::uint64_t{track} * kSectors + sector) * kSector;
}

class RescueTest : public ::testing::Test {
 protected:
  RescueTest() : use_(ui) {}

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  void InsertDos() {
    disk = TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 7);
    drives.InsertRaw('A', disk, formats::kDos144);
  }

  RescueJob Job(std::uint32_t id = formats::kDos144, std::size_t layout = 0) {
    RescueJob job;
    job.drive.devicePath = kPathA;
    job.drive.geometry = GeometryOf(id);
    job.drive.clientTag = support::kClientTag;
    job.layout = formats::LayoutChoice(formats::LayoutGroupFor(job.drive.geometry), layout);
    job.imageFile = Path("disk.img");
    job.mapFile = Path("disk.map");
    return job;
  }

  RescueMap MapOnDisk() const {
    RescueMap map;
    std::string error;
    EXPECT_TRUE(LoadRescueMap(Path("disk.map"), map, error)) << error;
    return map;
  }

  TestDrives drives;
  ui::ScriptedUi ui;
  ui::ScopedUi use_;
  Bytes disk;
};

TEST_F(RescueTest, ACleanDiskIsAllGoodAfterOnePassOfWholeTracks) {
  InsertDos();
  support::RecordingIo io;
  platform::ScopedIo scoped(io);
  const RescueResult r = RunRescue(Job());
  ASSERT_EQ(r.outcome, RescueOutcome::AllGood) << r.failure;
  EXPECT_EQ(r.readGood, 2880u);
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
  const RescueMap map = MapOnDisk();
  EXPECT_EQ(map, r.map);
  for (const auto& track : map.tracks)
    for (const SectorEntry& e : track) EXPECT_EQ(e, (SectorEntry{SectorState::Good, 1}));
  EXPECT_EQ(RescueSummary(map), "2880 of 2880 sectors read good, 0 unreadable.\n");
  // One read a track, and nothing else asked of the disk.
  std::size_t reads = 0;
  for (const DeviceCall& c : io.Of(DeviceCall::Kind::Read)) {
    if (c.size == kSector * kSectors) ++reads;
  }
  EXPECT_EQ(reads, 160u);
}

// Three bad sectors on two tracks and one that reads at its third read.
// The first run leaves all four in the map; the second reads only them,
// recovers the marginal one and writes nothing but it into the image.
TEST_F(RescueTest, ASecondPassRecoversTheMarginalSectorAndWritesOnlyIt) {
  InsertDos();
  drives.AddBadSector('A', 2, 0, 4);
  drives.AddBadSector('A', 2, 0, 8);
  drives.AddBadSector('A', 5, 1, 2);
  drives.AddWeakSector('A', 7, 0, 5, 2);
  constexpr std::uint32_t kBadTrack = 4, kOtherBadTrack = 11, kWeakTrack = 14;
  const std::set<std::uint64_t> unreadable = {OffsetOf(kBadTrack, 3), OffsetOf(kBadTrack, 7),
                                              OffsetOf(kOtherBadTrack, 1), OffsetOf(kWeakTrack, 4)};

  RescueResult first = RunRescue(Job());
  ASSERT_EQ(first.outcome, RescueOutcome::SomeRemain) << first.failure;
  RescueMap map = MapOnDisk();
  EXPECT_EQ(map.Counts().unreadable, 4u);
  EXPECT_EQ(map.tracks[kBadTrack][3], (SectorEntry{SectorState::Unreadable, 2}));
  EXPECT_EQ(map.tracks[kBadTrack][0], (SectorEntry{SectorState::Good, 2}))
      << "read whole, then alone";
  EXPECT_EQ(map.tracks[kWeakTrack][4], (SectorEntry{SectorState::Unreadable, 2}));
  EXPECT_EQ(map.tracks[0][0], (SectorEntry{SectorState::Good, 1}));
  EXPECT_EQ(RescueSummary(map),
            "2876 of 2880 sectors read good, 4 unreadable.\n"
            "  cylinder 2 head 0: sectors 4 and 8 unreadable\n"
            "  cylinder 5 head 1: sector 2 unreadable\n"
            "  cylinder 7 head 0: sector 5 unreadable\n");
  // The image holds the rest, and 0xFF where nothing could be read.
  Bytes expected = disk;
  for (std::uint64_t at : unreadable) std::fill_n(expected.begin() + at, kSector, 0xFF);
  Bytes image = ReadFileBytes(Path("disk.img"));
  ASSERT_TRUE(image == expected);

  // The places of the sectors not read spoilt on purpose (the good ones the
  // run checks): what the second run does not write stays so.
  for (std::uint64_t at : unreadable)
    for (std::uint64_t i = at; i < at + kSector; ++i) image[i] = static_cast<std::uint8_t>(i);
  support::WriteFileBytes(Path("disk.img"), image);
  support::RecordingIo io;
  RescueResult second;
  {
    platform::ScopedIo scoped(io);
    second = RunRescue(Job());
  }
  ASSERT_EQ(second.outcome, RescueOutcome::SomeRemain) << second.failure;
  EXPECT_EQ(second.readGood, 1u);
  map = MapOnDisk();
  EXPECT_EQ(map.tracks[kWeakTrack][4], (SectorEntry{SectorState::Good, 3}));
  EXPECT_EQ(map.tracks[kBadTrack][3], (SectorEntry{SectorState::Unreadable, 5}))
      << "one read and two retries more";
  EXPECT_EQ(map.Counts().unreadable, 3u);

  // Nothing reread that was good but track 0, which tells the disk is the
  // image's; nothing written but the sector recovered. (The map is written
  // whole under names of its own.)
  HANDLE device = nullptr, file = nullptr;
  std::set<HANDLE> maps;
  for (const DeviceCall& c : io.Of(DeviceCall::Kind::Open)) {
    if (c.name == kPathA && c.access == GENERIC_READ) device = c.handle;
    if (c.name == Path("disk.img")) file = c.handle;
    if (c.name.find("disk.map") != std::string::npos) maps.insert(c.handle);
  }
  int imageWrites = 0;
  for (const DeviceCall& c : io.calls) {
    if (c.kind == DeviceCall::Kind::Read && c.handle == device) {
      EXPECT_EQ(c.size, kSector);
      EXPECT_TRUE(unreadable.count(c.offset) || c.offset < OffsetOf(1, 0)) << "read at " << c.offset;
    }
    if (c.kind == DeviceCall::Kind::Write && !maps.count(c.handle)) {
      ++imageWrites;
      EXPECT_EQ(c.handle, file);
      EXPECT_EQ(c.offset, OffsetOf(kWeakTrack, 4));
      EXPECT_EQ(c.size, kSector);
    }
  }
  EXPECT_EQ(imageWrites, 1);
  const Bytes after = ReadFileBytes(Path("disk.img"));
  ASSERT_EQ(after.size(), image.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool recovered = i >= OffsetOf(kWeakTrack, 4) && i < OffsetOf(kWeakTrack, 5);
    if (after[i] != (recovered ? disk[i] : image[i])) {
      ADD_FAILURE() << "byte " << i << " of the image";
      break;
    }
  }
}

// The passes of one run after the first are the later runs' passes.
TEST_F(RescueTest, ASecondPassInTheSameRunGoesAfterWhatTheFirstLeft) {
  InsertDos();
  drives.AddWeakSector('A', 7, 0, 5, 2);
  drives.AddBadSector('A', 9, 1, 1);
  RescueJob job = Job();
  job.passes = 3;
  job.retries = 0;
  const RescueResult r = RunRescue(job);
  ASSERT_EQ(r.outcome, RescueOutcome::SomeRemain) << r.failure;
  EXPECT_EQ(r.readGood, 2879u);
  EXPECT_EQ(r.map.tracks[14][4], (SectorEntry{SectorState::Good, 3}));
  EXPECT_EQ(r.map.tracks[19][0], (SectorEntry{SectorState::Unreadable, 4})) << "2, then 1 a pass";
}

// Each retry of a sector may first send the heads to track 0 and back.
TEST_F(RescueTest, RetriesReseekFromTrackZeroWhenAsked) {
  InsertDos();
  drives.AddBadSector('A', 40, 1, 9);
  ASSERT_EQ(RunRescue(Job()).outcome, RescueOutcome::SomeRemain);
  RescueJob job = Job();
  job.retries = 3;
  job.reseek = true;
  support::RecordingIo io;
  {
    platform::ScopedIo scoped(io);
    ASSERT_EQ(RunRescue(job).outcome, RescueOutcome::SomeRemain);
  }
  HANDLE device = nullptr;
  for (const DeviceCall& c : io.Of(DeviceCall::Kind::Open))
    if (c.name == kPathA && c.access == GENERIC_READ) device = c.handle;
  std::vector<std::string> sequence;
  for (const DeviceCall& c : io.calls) {
    // (Reads of track 0 check that the disk is the image's.)
    if (c.kind == DeviceCall::Kind::Read && c.handle == device && c.size == kSector &&
        c.offset >= OffsetOf(1, 0))
      sequence.push_back(c.offset == OffsetOf(81, 8) ? "read" : "read elsewhere");
    if (c.kind == DeviceCall::Kind::Control && c.code == platform::floppy::kIoctlReadSectorIds)
      sequence.push_back(c.in == Bytes{0, 0} ? "track 0" : "other IDs");
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"read", "track 0", "read", "track 0", "read",
                                                "track 0", "read"}));
  EXPECT_EQ(MapOnDisk().tracks[81][8], (SectorEntry{SectorState::Unreadable, 6}));
}

// Stopped between tracks, a run leaves a map of the tracks it finished;
// the next run reads the others and the image comes out whole.
TEST_F(RescueTest, AStoppedRunGoesOnFromItsMapWithNothingLost) {
  InsertDos();
  ui.StopAtProgress(60);
  ui.QueueAnswer(ui::Answer::Yes);
  RescueResult r = RunRescue(Job());
  ASSERT_EQ(r.outcome, RescueOutcome::Stopped) << r.failure;
  RescueMap map = MapOnDisk();
  EXPECT_EQ(map.Counts().good, 60u * kSectors);
  EXPECT_EQ(map.Counts().notTried, 100u * kSectors);
  EXPECT_EQ(RescueSummary(map), "1080 of 2880 sectors read good, 0 unreadable, 1800 not tried yet.\n");

  support::RecordingIo io;
  {
    platform::ScopedIo scoped(io);
    r = RunRescue(Job());
  }
  ASSERT_EQ(r.outcome, RescueOutcome::AllGood) << r.failure;
  EXPECT_EQ(r.readGood, 100u * kSectors);
  for (const DeviceCall& c : io.Of(DeviceCall::Kind::Read)) {
    if (c.size == kSector * kSectors) {
      EXPECT_GE(c.offset, OffsetOf(60, 0));
    }
  }
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
}

// A drive that stops answering is no bad sector: the run ends, the track it
// was on stays untried and every track before it is kept.
class DriveGoesAway : public support::ForwardingIo {
 public:
  explicit DriveGoesAway(int reads) : left_(reads) {}
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (n == kSector * kSectors && left_-- <= 0) {
      inner_.SetLastError(ERROR_NOT_READY);
      *r = 0;
      return FALSE;
    }
    return inner_.ReadFile(h, b, n, r);
  }

 private:
  int left_;
};

TEST_F(RescueTest, ADriveThatFailsEndsTheRunWithoutCountingSectorsUnreadable) {
  InsertDos();
  DriveGoesAway io(10);
  RescueResult r;
  {
    platform::ScopedIo scoped(io);
    r = RunRescue(Job());
  }
  ASSERT_EQ(r.outcome, RescueOutcome::Failed);
  EXPECT_NE(r.failure.find("The device is not ready."), std::string::npos) << r.failure;
  const RescueMap map = MapOnDisk();
  EXPECT_EQ(map.Counts().good, 10u * kSectors);
  EXPECT_EQ(map.Counts().unreadable, 0u);
  EXPECT_EQ(map.tracks[10][0], (SectorEntry{SectorState::NotTried, 0}));
  ASSERT_EQ(RunRescue(Job()).outcome, RescueOutcome::AllGood);
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
}

// Whatever the layout, a rescue gives the file a read that marks bad
// sectors gives: the map addresses the disk, the layout places its sectors.
struct LayoutCase {
  const char* name;
  std::uint32_t format;
  std::size_t layout;  // in the format's group
  const char* driveKind;
  emulator::BadSector bad[2];
  std::uint32_t unreadable;  // of them, those the layout keeps
};

class RescueLayouts : public RescueTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RescueLayouts, GiveTheFileAMarkingReadGives) {
  const LayoutCase& c = GetParam();
  const auto& f = TestDrives::Format(c.format);
  drives.SetDriveKind('A', *emulator::ParseDriveKind(c.driveKind));
  drives.InsertRaw('A', TestDrives::PatternImage(f, 3), c.format);
  for (const emulator::BadSector& b : c.bad) drives.AddBadSector('A', b.cylinder, b.head, b.record);

  formats::TransferJob read;
  read.operation = formats::Operation::Read;
  read.devicePath = kPathA;
  read.geometry = GeometryOf(c.format);
  read.layout = formats::LayoutChoice(formats::LayoutGroupFor(read.geometry), c.layout);
  read.fileName = Path("read.img");
  read.skipBadSectors = read.markBadSectors = true;
  read.clientTag = support::kClientTag;
  ASSERT_EQ(formats::RunTransfer(read).outcome, formats::TransferOutcome::CompletedWithWarnings);

  RescueJob job = Job(c.format, c.layout);
  const RescueResult r = RunRescue(job);
  ASSERT_EQ(r.outcome, RescueOutcome::SomeRemain) << r.failure;
  EXPECT_EQ(r.map.Counts().unreadable, c.unreadable);
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == ReadFileBytes(Path("read.img")));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RescueLayouts,
    ::testing::Values(
        LayoutCase{"Standard", formats::kDos144, 0, "3.5hd", {{0, 0, 1}, {2, 1, 3}}, 2},
        LayoutCase{"TiV9t9", formats::kTiDsDd40, 17, "5.25dd", {{0, 0, 0}, {39, 1, 2}}, 2},
        // Head 1 numbers its sectors from 19, on track 0 from 11.
        LayoutCase{"FlexPadded", 0x0F10F1E3, 1, "5.25dd", {{0, 1, 11}, {2, 1, 21}}, 2},
        LayoutCase{"HeadOneOnly", formats::kDos720, 21, "3.5hd", {{0, 0, 1}, {2, 1, 3}}, 1},
        LayoutCase{"Os9DataOnly", 0x0F10C0D0, 0, "3.5dd", {{0, 0, 0}, {2, 1, 2}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What a run refuses before it touches the drive or a file.
TEST_F(RescueTest, ItRefusesToOverwriteOrToMixMapsAndImages) {
  InsertDos();
  support::WriteFileBytes(Path("disk.img"), Bytes{1, 2, 3});
  RescueResult r = RunRescue(Job());
  EXPECT_EQ(r.outcome, RescueOutcome::Failed);
  EXPECT_NE(r.failure.find("has no map"), std::string::npos) << r.failure;
  EXPECT_EQ(ReadFileBytes(Path("disk.img")), (Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(Path("disk.map")));

  RescueJob same = Job();
  same.mapFile = same.imageFile;
  EXPECT_NE(RunRescue(same).failure.find("cannot be the image"), std::string::npos);

  std::filesystem::remove(Path("disk.img"));
  ASSERT_EQ(RunRescue(Job()).outcome, RescueOutcome::AllGood);
  const std::string mapBefore = support::ReadFileString(Path("disk.map"));
  RescueJob otherLayout = Job(formats::kDos144, 22);
  r = RunRescue(otherLayout);
  EXPECT_EQ(r.outcome, RescueOutcome::Failed);
  EXPECT_NE(r.failure.find("layout type 0, not 4"), std::string::npos) << r.failure;
  EXPECT_EQ(support::ReadFileString(Path("disk.map")), mapBefore);

  std::filesystem::rename(Path("disk.img"), Path("moved.img"));
  r = RunRescue(Job());
  EXPECT_NE(r.failure.find("which is not there"), std::string::npos) << r.failure;
}

}  // namespace
}  // namespace sx::rescue
