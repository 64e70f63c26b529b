// The archives library on its own: kinds told by their first bytes, the
// extended DSK the suite writes read back through LibDsk with every track's
// encoding and every sector's state, and damaged archives refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "archives/archives.h"
#include "tests/support/files.h"

namespace sx::archives {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(ArchiveKinds, EachKindIsToldByItsFirstBytesAndOtherFilesAreNot) {
  Bytes teledisk = Text(std::string("TD\0\0\x15\x02\0\0\0\x02\0\0", 12));
  Bytes sap = Text("\x01SYSTEME D'ARCHIVAGE PUKALL S.A.P.");
  const struct {
    Bytes head;
    std::optional<ArchiveKind> kind;
  } cases[] = {
      {Text("EXTENDED CPC DSK File\r\nDisk-Info\r\n"), ArchiveKind::ExtendedDsk},
      {Text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n"), ArchiveKind::CpcDsk},
      {Text(std::string("CQ\x14\0\x02", 5)), ArchiveKind::CopyQm},
      {teledisk, ArchiveKind::TeleDisk},
      {Text(std::string("td\0\0\x15\x02\0\0\0\x02\0\0", 12)), ArchiveKind::TeleDisk},
      {Text("ACT Apricot disk image\x1a\x04"), ArchiveKind::ApriDisk},
      {Text("QRST\0\0"), ArchiveKind::Qrst},
      {Text(std::string("LBS\x01" "DSK\x02", 8)), ArchiveKind::Ldbs},
      {sap, ArchiveKind::Sap},
      {Text("<CPM_Disk>"), ArchiveKind::Ydsk},
      // ImageDisk is the suite's own, a boot sector a plain image.
      {Text("IMD 1.18: 01/01/2020 00:00:00\r\n"), std::nullopt},
      {Text("\xEB\x3C\x90MSDOS5.0"), std::nullopt},
      // Other kinds of image are no archive of these.
      {Text(std::string("HXCPICFE\0\x50", 10)), std::nullopt},
      // "TD" at the start of a plain image is not enough.
      {Text(std::string("TD\0\0\xC8\x02\0\0\0\x02\0\0", 12)), std::nullopt},
      {Text("TD"), std::nullopt},
      {Bytes{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.head.begin(), c.head.end()));
    EXPECT_EQ(RecogniseArchive(c.head), c.kind);
  }
}

TEST(ArchiveKinds, NamesAndExtensionsChooseWhatIsWritten) {
  EXPECT_EQ(ArchiveKindNamed("EDSK"), ArchiveKind::ExtendedDsk);
  EXPECT_EQ(ArchiveKindNamed("td0"), ArchiveKind::TeleDisk);
  EXPECT_EQ(ArchiveKindNamed("v9t9"), std::nullopt);
  EXPECT_EQ(ArchiveKindForFile("disk.TD0"), ArchiveKind::TeleDisk);
  EXPECT_EQ(ArchiveKindForFile("disk.cqm"), ArchiveKind::CopyQm);
  EXPECT_EQ(ArchiveKindForFile("disk.edsk"), ArchiveKind::ExtendedDsk);
  // A TI-99/4A image as much as a CPCEMU one.
  EXPECT_EQ(ArchiveKindForFile("disk.dsk"), std::nullopt);
  EXPECT_EQ(WritableArchiveNames(), "teledisk, copyqm, cpcdsk, edsk");
}

imd::ImdSector SectorOf(unsigned c, unsigned h, unsigned r, std::uint16_t size, imd::ImdRecord type) {
  imd::ImdSector s;
  s.cylinder = static_cast<std::uint8_t>(c);
  s.head = static_cast<std::uint8_t>(h);
  s.record = static_cast<std::uint8_t>(r);
  s.size = size;
  s.type = type;
  if (imd::ImdRecordHasData(type))
    for (unsigned i = 0; i < size; ++i) s.data.push_back(static_cast<std::uint8_t>(c * 31 + r * 7 + i));
  return s;
}

// A FLEX-like disk: a single-density track 0, double density after it, with
// sectors in an interleaved order, and each state a sector can be in.
imd::ImdFile MixedDisk() {
  imd::ImdFile disk;
  for (unsigned c = 0; c < 4; ++c) {
    imd::ImdTrack t;
    t.cylinder = static_cast<std::uint8_t>(c);
    t.mode = c == 0 ? imd::ImdModeOf(2, false) : imd::ImdModeOf(2, true);
    t.sizeCode = 1;
    const unsigned count = c == 0 ? 10 : 18;
    for (unsigned k = 0; k < count; ++k)
      t.sectors.push_back(SectorOf(c, 0, 1 + (k * 5) % count, 256, imd::ImdRecord::Normal));
    disk.tracks.push_back(t);
  }
  disk.tracks[1].sectors[3].type = imd::ImdRecord::Deleted;
  disk.tracks[2].sectors[4] = SectorOf(2, 0, disk.tracks[2].sectors[4].record, 256, imd::ImdRecord::Error);
  disk.tracks[3].sectors[5] = SectorOf(3, 0, disk.tracks[3].sectors[5].record, 256, imd::ImdRecord::Unavailable);
  // An ID whose cylinder is not the track's.
  disk.tracks[3].sectors[0].cylinder = 9;
  return disk;
}

class ArchiveFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (!LibDskAvailable()) GTEST_SKIP() << "this build has no LibDsk";
  }
  std::string Path(const std::string& name) const { return dir.File(name); }
  support::TempDir dir{"sx-archive-files"};
};

TEST_F(ArchiveFiles, TheSuitesExtendedDskReadsBackWithEveryTracksEncodingAndSectorsState) {
  const imd::ImdFile disk = MixedDisk();
  support::WriteFileBytes(Path("mixed.edsk"), SerializeEdsk(disk, "test"));
  const imd::ImdFile back = ReadArchive(Path("mixed.edsk"), ArchiveKind::ExtendedDsk);
  ASSERT_EQ(back.tracks.size(), disk.tracks.size());
  for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
    SCOPED_TRACE(t);
    const imd::ImdTrack& want = disk.tracks[t];
    const imd::ImdTrack& got = back.tracks[t];
    EXPECT_EQ(got.mode, want.mode);
    ASSERT_EQ(got.sectors.size(), want.sectors.size());
    for (std::size_t k = 0; k < want.sectors.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(got.sectors[k].record, want.sectors[k].record);
      EXPECT_EQ(got.sectors[k].cylinder, want.sectors[k].cylinder);
      // LibDsk's reader of extended DSK does not report the deleted mark,
      // which the file keeps (below).
      EXPECT_EQ(got.sectors[k].type,
                want.sectors[k].type == imd::ImdRecord::Deleted ? imd::ImdRecord::Normal
                                                                 : want.sectors[k].type);
      EXPECT_TRUE(got.sectors[k].data == want.sectors[k].data);
    }
  }
}

// A disk whose tracks are all alike, each sector read as it is.
imd::ImdFile UniformDisk() {
  imd::ImdFile disk = MixedDisk();
  disk.tracks.erase(disk.tracks.begin());
  for (imd::ImdTrack& t : disk.tracks) {
    t.cylinder = static_cast<std::uint8_t>(t.cylinder - 1);
    for (imd::ImdSector& s : t.sectors) s = SectorOf(t.cylinder, 0, s.record, 256, imd::ImdRecord::Normal);
  }
  return disk;
}

// What each kind the suite writes keeps, read back through LibDsk: the IDs
// in their order and the data always; each track's encoding where the kind
// records it; shapes other than one alike on every track only in some.
TEST_F(ArchiveFiles, EachKindTheSuiteWritesKeepsWhatItClaims) {
  const struct {
    ArchiveKind kind;
    bool mixed;  // keeps a disk whose tracks differ (FM track 0, 10 sectors)
    bool order;  // keeps the sectors' order on a track, not just their numbers
  } cases[] = {{ArchiveKind::ExtendedDsk, true, true},
               {ArchiveKind::TeleDisk, true, true},
               {ArchiveKind::CopyQm, false, false},
               {ArchiveKind::CpcDsk, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatOf(c.kind).name);
    if (!c.mixed) {
      try {
        ArchiveBytes(MixedDisk(), c.kind, "test");
        ADD_FAILURE() << "a disk of unlike tracks was written";
      } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("write edsk, which keeps any disk"), std::string::npos);
      }
    }
    imd::ImdFile disk = c.mixed ? MixedDisk() : UniformDisk();
    // Only the suite's own writer marks a sector's state; the others get data.
    for (imd::ImdTrack& t : disk.tracks) {
      for (imd::ImdSector& s : t.sectors)
        if (c.kind != ArchiveKind::ExtendedDsk || s.type == imd::ImdRecord::Deleted)
          s = SectorOf(s.cylinder, 0, s.record, 256, imd::ImdRecord::Normal);
      if (!c.order)
        std::sort(t.sectors.begin(), t.sectors.end(),
                  [](const auto& a, const auto& b) { return a.record < b.record; });
    }
    const std::string path = Path(std::string("kept.") + FormatOf(c.kind).name);
    support::WriteFileBytes(path, ArchiveBytes(disk, c.kind, "test"));
    EXPECT_EQ(RecogniseArchiveFile(path), c.kind);
    const imd::ImdFile back = ReadArchive(path, c.kind);
    ASSERT_EQ(back.tracks.size(), disk.tracks.size());
    for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(back.tracks[t].mode, disk.tracks[t].mode);
      ASSERT_EQ(back.tracks[t].sectors.size(), disk.tracks[t].sectors.size());
      for (std::size_t k = 0; k < disk.tracks[t].sectors.size(); ++k) {
        const imd::ImdSector& want = disk.tracks[t].sectors[k];
        const imd::ImdSector& got = back.tracks[t].sectors[k];
        EXPECT_EQ(got.record, want.record);
        EXPECT_EQ(got.type, want.type);
        EXPECT_TRUE(got.data == want.data);
      }
    }
  }
}

TEST(ExtendedDsk, EachSectorsStateIsInTheControllersStatusBytes) {
  const imd::ImdFile disk = MixedDisk();
  const Bytes edsk = SerializeEdsk(disk, "test");
  // The sector entries of track t start at its block's 0x18; blocks follow
  // the disk's 256 bytes at the sizes its table gives.
  auto entry = [&](std::size_t track, std::size_t k) {
    std::size_t at = 256;
    for (std::size_t t = 0; t < track; ++t) at += std::size_t{edsk[0x34 + t]} * 256;
    return std::span(edsk).subspan(at + 0x18 + 8 * k, 8);
  };
  const struct {
    std::size_t track, k;
    std::uint8_t st1, st2;
    unsigned length;
  } cases[] = {
      {1, 2, 0x00, 0x00, 256},  // read as it is
      {1, 3, 0x00, 0x40, 256},  // deleted
      {2, 4, 0x20, 0x20, 256},  // a data error, with the data as read
      {3, 5, 0x01, 0x01, 0},    // no data field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track * 100 + c.k);
    const auto e = entry(c.track, c.k);
    EXPECT_EQ(e[2], disk.tracks[c.track].sectors[c.k].record);
    EXPECT_EQ(e[4], c.st1);
    EXPECT_EQ(e[5], c.st2);
    EXPECT_EQ(e[6] | (e[7] << 8), c.length);
  }
  // Track 0 is single density (FM, encoding byte 1), the others MFM (2).
  EXPECT_EQ(edsk[256 + 0x13], 1);
  EXPECT_EQ(edsk[256 + edsk[0x34] * 256 + 0x13], 2);
}

TEST_F(ArchiveFiles, ADamagedArchiveIsRefusedInWordsThatNameIt) {
  const Bytes whole = SerializeEdsk(MixedDisk(), "test");
  const struct {
    const char* name;
    Bytes bytes;
    ArchiveKind kind;
    const char* words;
  } cases[] = {
      {"cut.edsk", Bytes(whole.begin(), whole.begin() + 40), ArchiveKind::ExtendedDsk, "LibDsk"},
      {"cut.td0", Text(std::string("TD\0\0\x15\x02\0\0\0\x02\0\0", 12)), ArchiveKind::TeleDisk,
       "LibDsk cannot read it as TeleDisk"},
      {"empty.cqm", Text(std::string("CQ\x14", 3)), ArchiveKind::CopyQm, "LibDsk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::WriteFileBytes(Path(c.name), c.bytes);
    try {
      ReadArchive(Path(c.name), c.kind);
      ADD_FAILURE() << "read";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(Path(c.name)), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST_F(ArchiveFiles, AnArchiveThatCrashesLibDsksReaderEndsInWords) {
  // Found by fuzz/archive_fuzz.cpp: a TeleDisk file on which LibDsk's reader
  // overruns a buffer on its stack (a segmentation fault, or the stack
  // protector's abort).
  const std::string path = SX_ARCHIVE_FIXTURES "/teledisk-crash.td0";
  try {
    ReadArchive(path, ArchiveKind::TeleDisk);
    ADD_FAILURE() << "read";
  } catch (const ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("LibDsk crashed while reading '" + path + "' ("),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace sx::archives
