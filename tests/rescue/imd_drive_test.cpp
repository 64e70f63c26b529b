// ImageDisk images read from emulated drives: record for record the archive
// the medium was made from (sector IDs, rates, order), read back by the
// peers' tools to the same sectors, and written back onto a formatted disk.
#include "rescue/imd_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "emulator/imd.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"
#include "ui/scripted_ui.h"

namespace sx::rescue {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Outcome = formats::TransferOutcome;
using emulator::Medium;
using emulator::TestDrives;
using support::ReadFileBytes;

constexpr std::uint32_t kFlexSsdd = 0x0F10F1E2;  // FLEX 40 tracks, a single-density track 0

DISK_GEOMETRY GeometryOf(std::uint32_t id) {
  const auto& f = TestDrives::Format(id);
  return support::Geometry(f.cylinders, id, f.heads, f.sectors, f.BytesPerSector());
}

// A disk of the format whose sectors all differ, but for a few of one byte
// value, which an archive holds compressed.
Medium ArchivedDisk(std::uint32_t id) {
  Medium m = emulator::FormattedMedium(TestDrives::Format(id));
  for (emulator::Track& t : m.tracks) {
    for (emulator::Sector& s : t.sectors) {
      for (std::size_t i = 0; i < s.data.size(); ++i)
        s.data[i] = static_cast<std::uint8_t>(t.cylinder * 7 + t.head * 3 + s.record * 11 + i / 3);
    }
  }
  m.tracks[2].sectors[1].data.assign(m.tracks[2].sectors[1].data.size(), 0xE5);
  m.tracks[5].sectors[0].data.assign(m.tracks[5].sectors[0].data.size(), 0x00);
  m.comment = "archived elsewhere\r\n";
  return m;
}

// The sectors of every track in the order of their numbers: what tools
// that convert to plain sector files give.
Bytes SectorsInOrder(const Medium& m) {
  Bytes out;
  Medium sorted = m;
  sorted.Normalise();
  for (const emulator::Track& t : sorted.tracks) {
    std::vector<const emulator::Sector*> sectors;
    for (const emulator::Sector& s : t.sectors) sectors.push_back(&s);
    std::sort(sectors.begin(), sectors.end(), [](auto* a, auto* b) { return a->record < b->record; });
    for (const emulator::Sector* s : sectors) out.insert(out.end(), s->data.begin(), s->data.end());
  }
  return out;
}

std::string Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return status == 0 ? "" : "failed: " + command;
}

struct ArchiveCase {
  const char* name;
  std::uint32_t format;
  const char* driveKind;
  const char* floptool;  // its name of the plain sector file
  // LibDsk formats for the tracks (of its own, or of `libdskrc`), each with
  // the dsktrans options that pick the tracks it fits and the bytes its
  // file holds before them.
  struct LibDsk {
    const char* format;
    const char* options;
    std::size_t skip;
  };
  std::vector<LibDsk> libdsk;
  const char* libdskrc;
};

class ImdDriveTest : public ::testing::Test {
 protected:
  ImdDriveTest() : use_(ui) {}
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  ImdJob Job(const std::string& file, std::uint32_t format = formats::kDos144) {
    ImdJob job;
    job.drive.devicePath = "\\\\.\\A:";
    job.drive.geometry = GeometryOf(format);
    job.drive.clientTag = support::kClientTag;
    job.fileName = Path(file);
    job.program = "Sectorix 2.2.0";
    job.caption = "Sectorix Wizard";
    return job;
  }

  TestDrives drives;
  ui::ScriptedUi ui;
  ui::ScopedUi use_;
};

class ImdDrive : public ImdDriveTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ImdDrive, TheImageIsTheArchiveRecordForRecordAndThePeersReadIt) {
  const ArchiveCase& c = GetParam();
  drives.SetDriveKind('A', *emulator::ParseDriveKind(c.driveKind));
  const Medium disk = ArchivedDisk(c.format);
  drives.InsertMedium('A', disk);
  const emulator::ImdFile archive = emulator::ParseImd(ReadFileBytes(Path("A.imd")), "archive");

  const ImdResult r = ReadImdFromDrive(Job("read.imd", c.format));
  ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.finalMessage.text;
  EXPECT_EQ(r.finalMessage.text, "Reading completed successfully.");
  const emulator::ImdFile image = emulator::ParseImd(ReadFileBytes(Path("read.imd")), "read");
  EXPECT_EQ(image.signature.rfind("IMD 1.18: ", 0), 0u) << image.signature;
  EXPECT_EQ(image.comment.rfind("Sectorix 2.2.0 read drive A: on ", 0), 0u) << image.comment;
  ASSERT_EQ(image.tracks.size(), archive.tracks.size());
  for (std::size_t t = 0; t < archive.tracks.size(); ++t) {
    const emulator::ImdTrack& want = archive.tracks[t];
    const emulator::ImdTrack& got = image.tracks[t];
    SCOPED_TRACE(::testing::Message() << "cylinder " << int{want.cylinder} << " head " << int{want.head});
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.cylinder, want.cylinder);
    EXPECT_EQ(got.head, want.head);
    EXPECT_EQ(got.sizeCode, want.sizeCode);
    EXPECT_EQ(got.cylinderMap, want.cylinderMap);
    EXPECT_EQ(got.headMap, want.headMap);
    ASSERT_EQ(got.sectors.size(), want.sectors.size());
    for (std::size_t k = 0; k < want.sectors.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "sector " << int{want.sectors[k].record});
      EXPECT_EQ(got.sectors[k].record, want.sectors[k].record);
      EXPECT_EQ(got.sectors[k].cylinder, want.sectors[k].cylinder);
      EXPECT_EQ(got.sectors[k].head, want.sectors[k].head);
      EXPECT_EQ(got.sectors[k].size, want.sectors[k].size);
      EXPECT_EQ(got.sectors[k].type, want.sectors[k].type);
      EXPECT_TRUE(got.sectors[k].data == want.sectors[k].data);
    }
  }

  // MAME's floptool and LibDsk's dsktrans read the same sectors from it.
  const Bytes sectors = SectorsInOrder(disk);
  ASSERT_EQ(Shell(std::string("floptool flopconvert imd ") + c.floptool + " '" + Path("read.imd") +
                "' '" + Path("floptool.out") + "'"),
            "");
  EXPECT_TRUE(ReadFileBytes(Path("floptool.out")) == sectors) << "floptool";
  support::WriteFileBytes(Path(".libdskrc"), std::string(c.libdskrc));
  Bytes libdsk;
  for (const ArchiveCase::LibDsk& l : c.libdsk) {
    std::filesystem::remove(Path("libdsk.out"));
    ASSERT_EQ(Shell("HOME='" + drives.Folder() + "' dsktrans -itype imd '" + Path("read.imd") +
                    "' -otype raw -format " + l.format + " " + l.options + " '" + Path("libdsk.out") +
                    "'"),
              "");
    const Bytes part = ReadFileBytes(Path("libdsk.out"));
    ASSERT_GE(part.size(), l.skip);
    libdsk.insert(libdsk.end(), part.begin() + static_cast<std::ptrdiff_t>(l.skip), part.end());
  }
  EXPECT_TRUE(libdsk == sectors) << "dsktrans";
}

// Written back onto a disk freshly formatted in its format, the image gives
// the disk its sectors again.
TEST_P(ImdDrive, WrittenBackOntoAFormattedDiskItGivesTheSameSectors) {
  const ArchiveCase& c = GetParam();
  drives.SetDriveKind('A', *emulator::ParseDriveKind(c.driveKind));
  const Medium disk = ArchivedDisk(c.format);
  drives.InsertMedium('A', disk);
  ASSERT_EQ(ReadImdFromDrive(Job("read.imd", c.format)).outcome, Outcome::Succeeded);

  drives.InsertFormatted('A', c.format);
  const ImdResult r = WriteImdToDrive(Job("read.imd", c.format));
  ASSERT_EQ(r.outcome, Outcome::Succeeded) << r.finalMessage.text;
  EXPECT_EQ(r.finalMessage.text, "Writing completed successfully.");
  const auto written = drives.CurrentMedium('A');
  ASSERT_TRUE(written);
  EXPECT_TRUE(SectorsInOrder(*written) == SectorsInOrder(disk));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ImdDrive,
    ::testing::Values(
        ArchiveCase{"Dos", formats::kDos144, "3.5hd", "pc", {{"ibm1440", "", 0}}, ""},
        ArchiveCase{"TiSingleSided", formats::kTiSsSd40, "5.25dd", "ti99", {{"tisssd", "", 0}},
                    "[tisssd]\nsides = alt\ncylinders = 40\nheads = 1\nsectors = 9\nsecbase = 0\n"
                    "secsize = 256\ndatarate = DD\nfm = Y\n"},
        ArchiveCase{"FlexMixedDensity", kFlexSsdd, "5.25dd", "flex",
                    // Track 0 alone, then the others after the place of track 0.
                    {{"flexsd", "", 0}, {"flexdd", "-first 1", 18 * 256}},
                    "[flexsd]\nsides = alt\ncylinders = 1\nheads = 1\nsectors = 10\nsecbase = 1\n"
                    "secsize = 256\ndatarate = DD\nfm = Y\n"
                    "[flexdd]\nsides = alt\ncylinders = 40\nheads = 1\nsectors = 18\nsecbase = 1\n"
                    "secsize = 256\ndatarate = DD\nfm = N\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class ImdDriveDos : public ImdDriveTest {
 protected:
  const emulator::ImdTrack& TrackOf(const emulator::ImdFile& f, unsigned c, unsigned h) {
    for (const emulator::ImdTrack& t : f.tracks)
      if (t.cylinder == c && t.head == h) return t;
    throw std::runtime_error("no such track");
  }
};

// A sector whose data fails is recorded by its ID as unavailable; one whose
// ID is lost is not seen at all, and the others of its track still come
// from their own places.
TEST_F(ImdDriveDos, UnreadableSectorsAreRecordedUnavailableAndTheRestInPlace) {
  Medium disk = ArchivedDisk(formats::kDos144);
  emulator::Track* lost = disk.FindTrack(3, 1);
  ASSERT_TRUE(lost);
  lost->FindRecord(1)->fault = emulator::SectorFault::Missing;
  drives.InsertMedium('A', disk);
  drives.AddBadSector('A', 10, 0, 7);

  const ImdResult r = ReadImdFromDrive(Job("read.imd"));
  ASSERT_EQ(r.outcome, Outcome::CompletedWithWarnings) << r.finalMessage.text;
  EXPECT_EQ(r.finalMessage.caption, "Reading Completed with Warnings");
  EXPECT_EQ(r.finalMessage.text,
            "1 sector could not be read; the image records it as unavailable.\n\n"
            "Apart from this, the operation completed OK.");
  const emulator::ImdFile image = emulator::ParseImd(ReadFileBytes(Path("read.imd")), "read");
  const emulator::ImdTrack& crc = TrackOf(image, 10, 0);
  ASSERT_EQ(crc.sectors.size(), 18u);
  for (const emulator::ImdSector& sector : crc.sectors)
    EXPECT_EQ(sector.type == emulator::ImdRecord::Unavailable, sector.record == 7) << int{sector.record};

  const emulator::ImdTrack& missing = TrackOf(image, 3, 1);
  ASSERT_EQ(missing.sectors.size(), 17u);
  for (const emulator::ImdSector& sector : missing.sectors) {
    EXPECT_NE(sector.record, 1);
    EXPECT_TRUE(sector.data == lost->FindRecord(sector.record)->data) << int{sector.record};
  }
}

TEST_F(ImdDriveDos, ADiskOfAnotherFormatIsNotWrittenAtAll) {
  drives.InsertMedium('A', ArchivedDisk(formats::kDos144));
  ASSERT_EQ(ReadImdFromDrive(Job("read.imd")).outcome, Outcome::Succeeded);
  // Fifteen sectors a track: the image's sector 16 has no place on it.
  drives.InsertFormatted('A', 17);
  const Bytes before = drives.MediumBytes('A');
  const ImdJob job = Job("read.imd", 17);
  const ImdResult r = WriteImdToDrive(job);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.finalMessage.text.find("cylinder 0 head 0 of the disk in drive A: does not carry "
                                     "sector 16 of the image"),
            std::string::npos)
      << r.finalMessage.text;
  EXPECT_TRUE(drives.MediumBytes('A') == before);
}

// A stranger's file that claims to be an image and is larger than any is
// refused before it is read whole, and the disk is not touched.
TEST_F(ImdDriveDos, AnImageLargerThanAnyDiskIsRefusedUnread) {
  drives.InsertFormatted('A', 2);
  const Bytes before = drives.MediumBytes('A');
  const std::string huge = Path("huge.imd");
  support::WriteFileBytes(huge, std::string_view("IMD "));
  std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);  // sparse
  const ImdResult r = WriteImdToDrive(Job("huge.imd"));
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.finalMessage.text,
            huge + ": too large for an ImageDisk file (more than 8388608 bytes)\n\n"
            "The operation was abandoned.");
  EXPECT_TRUE(drives.MediumBytes('A') == before);
}

TEST_F(ImdDriveDos, RecordsWithoutDataLeaveTheDiskAsItWasThere) {
  drives.InsertMedium('A', ArchivedDisk(formats::kDos144));
  drives.AddBadSector('A', 0, 1, 2);
  ASSERT_EQ(ReadImdFromDrive(Job("read.imd")).outcome, Outcome::CompletedWithWarnings);
  drives.ClearFaults('A');
  drives.InsertFormatted('A', formats::kDos144);
  const ImdResult r = WriteImdToDrive(Job("read.imd"));
  ASSERT_EQ(r.outcome, Outcome::CompletedWithWarnings) << r.finalMessage.text;
  EXPECT_EQ(r.leftOut, 1u);
  EXPECT_NE(r.finalMessage.text.find("1 sector of the image holds no data"), std::string::npos)
      << r.finalMessage.text;
  const auto m = drives.CurrentMedium('A');
  ASSERT_TRUE(m);
  const emulator::Sector* kept = m->FindTrack(0, 1)->FindRecord(2);
  EXPECT_TRUE(std::all_of(kept->data.begin(), kept->data.end(), [](std::uint8_t b) { return b == 0xF6; }))
      << "the format's fill stays";
}

// Stopped with part of the image written (it goes to its file as the tracks
// come): the earlier file stays, and nothing of the new one is left beside it.
TEST_F(ImdDriveDos, AStoppedReadLeavesNoImage) {
  drives.InsertMedium('A', ArchivedDisk(formats::kDos144));
  support::WriteFileBytes(Path("read.imd"), Bytes{9, 9});
  auto names = [&] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(drives.Folder()))
      if (e.path().filename().string().find("read") != std::string::npos)
        found.insert(e.path().filename().string());
    return found;
  };
  const std::set<std::string> before = names();
  ui.StopAtProgress(260);
  ui.QueueAnswer(ui::Answer::Yes);
  const ImdResult r = ReadImdFromDrive(Job("read.imd"));
  EXPECT_EQ(r.outcome, Outcome::Cancelled);
  EXPECT_EQ(r.finalMessage.text, "The operation was cancelled.");
  EXPECT_EQ(ReadFileBytes(Path("read.imd")), (Bytes{9, 9})) << "an earlier file stays";
  EXPECT_EQ(names(), before);
}

TrackIds Ids(std::uint8_t head, std::vector<std::uint8_t> records, std::uint8_t n = 2,
             std::uint8_t mode = 5) {
  return TrackIds{head, mode, records, std::vector<std::uint8_t>(records.size(), n)};
}

// How each track's sectors are placed: from its lowest sector, unless the
// tracks like it start lower; a sector of another size follows the others.
TEST(FirstRecords, FollowTheTracksOfTheSameHeadModeAndSize) {
  const std::vector<TrackIds> tracks = {
      Ids(0, {1, 2, 3}),
      Ids(1, {19, 20, 21}),
      Ids(0, {2, 3}),                 // its sector 1 lost
      Ids(1, {11, 12}, 1, 2),         // a single-density track numbered apart
      Ids(0, {}),                     // blank
      Ids(0, {0, 1, 2}, 3),           // of another size
      {0, 5, {5, 0, 1, 2, 3, 4}, {2, 3, 3, 3, 3, 3}},  // five sectors and a tail
      Ids(1, {20, 21}),
  };
  EXPECT_EQ(FirstRecords(tracks), (std::vector<int>{1, 19, 1, 11, -1, 0, 0, 19}));
}

}  // namespace
}  // namespace sx::rescue
