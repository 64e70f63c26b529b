// The field's archives through the command line, against LibDsk's dsktrans:
// archives it makes of disks the suite also reads convert into the same
// bytes, raw and V9T9; what the suite writes dsktrans reads back to the same
// sectors; archives go onto emulated disks and into emulated drives; and
// LibDsk's own crash leaves the suite with words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archives/archives.h"
#include "archives/libdsk_archives.h"
#include "cli/common.h"
#include "cli/drive/drive_tool.h"
#include "emulator/imd.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::TestDrives;
using support::ReadFileBytes;
using support::WriteFileBytes;
using test::RunSectorix;
using test::Has;

// The disks of the peer tests: each a format the suite reads and a name for
// messages.
struct SourceDisk {
  const char* name;
  std::uint32_t id;
  bool ti;  // also compared as a V9T9 image
};

constexpr SourceDisk kDisks[] = {
    {"dos-525-360", formats::kDos360, false}, {"dos-35-1440", formats::kDos144, false},
    {"ti-sssd-40", formats::kTiSsSd40, true}, {"ti-dssd-40", formats::kTiDsSd40, true},
    {"ti-dsdd-40", formats::kTiDsDd40, true}, {"dos-8in-256", 22, false},
};

// The same formats for dsktrans, named as the suite names them.
constexpr const char* kLibDskRc =
    "[dos-525-360]\nsides = alt\ncylinders = 40\nheads = 2\nsectors = 9\nsecbase = 1\n"
    "secsize = 512\ndatarate = SD\nfm = N\n"
    "[dos-35-1440]\nsides = alt\ncylinders = 80\nheads = 2\nsectors = 18\nsecbase = 1\n"
    "secsize = 512\ndatarate = HD\nfm = N\n"
    "[ti-sssd-40]\nsides = alt\ncylinders = 40\nheads = 1\nsectors = 9\nsecbase = 0\n"
    "secsize = 256\ndatarate = SD\nfm = Y\n"
    "[ti-dssd-40]\nsides = alt\ncylinders = 40\nheads = 2\nsectors = 9\nsecbase = 0\n"
    "secsize = 256\ndatarate = SD\nfm = Y\n"
    "[ti-dsdd-40]\nsides = alt\ncylinders = 40\nheads = 2\nsectors = 18\nsecbase = 0\n"
    "secsize = 256\ndatarate = SD\nfm = N\n"
    "[dos-8in-256]\nsides = alt\ncylinders = 77\nheads = 1\nsectors = 26\nsecbase = 1\n"
    "secsize = 128\ndatarate = HD\nfm = Y\n";

// LibDsk's driver names of the archives dsktrans writes that the suite reads,
// and whether LibDsk keeps disks other than DOS ones in them (its QRST
// driver refuses FM and 256-byte sectors).
struct PeerType {
  const char* type;
  bool all;
};
constexpr PeerType kPeerTypes[] = {{"tele", true}, {"copyqm", true}, {"edsk", true},
                                   {"dsk", true},  {"ldbs", true},   {"qrst", false}};

bool IsFm(const SourceDisk& d) { return d.ti && d.id != formats::kTiDsDd40 ? true : d.id == 22; }

class Archives : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir.File(name); }

  // A raw image of the disk's format holding a pattern of its own, in
  // "source.img".
  Bytes MakeSource(const SourceDisk& d) {
    const auto& f = TestDrives::Format(d.id);
    Bytes raw(f.TotalBytes());
    std::mt19937 random(d.id);
    for (auto& b : raw) b = static_cast<std::uint8_t>(random());
    WriteFileBytes(Path("source.img"), raw);
    return raw;
  }

  // dsktrans's archive of type `type` made of "source.img".
  int MakeArchive(const SourceDisk& d, const std::string& type, const std::string& archive) {
    return Shell("dsktrans -itype raw -format " + std::string(d.name) + " '" + Path("source.img") +
                 "' -otype " + type + " '" + archive + "'");
  }

  int Shell(const std::string& command) {
    WriteFileBytes(Path(".libdskrc"), std::string(kLibDskRc));
    return std::system(("HOME='" + dir.Path().string() + "' " + command + " >/dev/null 2>&1").c_str());
  }

  support::TempDir dir{"sx-archives"};
};

TEST_F(Archives, DsktransArchivesConvertToTheSourcesBytes) {
  for (const SourceDisk& d : kDisks) {
    const Bytes raw = MakeSource(d);
    Bytes v9t9;
    if (d.ti) {
      ASSERT_EQ(RunSectorix({"convert", Path("source.img"), Path("source.dsk"), "--format", d.name, "--from", "img"}).code, 0);
      v9t9 = ReadFileBytes(Path("source.dsk"));
    }
    for (const auto& [type, all] : kPeerTypes) {
      if (!all && (d.ti || d.id == 22)) continue;
      SCOPED_TRACE(std::string(d.name) + " as " + type);
      const std::string archive = Path(std::string("disk.") + type);
      ASSERT_EQ(MakeArchive(d, type, archive), 0);
      // No format named: the archive's tracks tell it.
      const auto r = RunSectorix({"convert", archive, Path("out.img"), "--to", "img"});
      EXPECT_EQ(r.code, 0) << r.err;
      if (r.code != 0) continue;
      EXPECT_TRUE(Has(r.err, std::string("Format: ") + d.name)) << r.err;
      EXPECT_TRUE(ReadFileBytes(Path("out.img")) == raw);
      if (d.ti) {
        ASSERT_EQ(RunSectorix({"convert", archive, Path("out.dsk")}).code, 0);
        EXPECT_TRUE(ReadFileBytes(Path("out.dsk")) == v9t9);
      }
    }
  }
}

TEST_F(Archives, WhatTheSuiteWritesDsktransReadsToTheSameSectors) {
  const char* written[][2] = {{"edsk", "edsk"}, {"teledisk", "tele"}, {"copyqm", "copyqm"},
                              {"cpcdsk", "dsk"}};
  for (const SourceDisk& d : kDisks) {
    const Bytes raw = MakeSource(d);
    for (const auto& [name, type] : written) {
      // CopyQM keeps no encoding, and LibDsk reads it back only as MFM.
      if (IsFm(d) && std::string(name) == "copyqm") continue;
      SCOPED_TRACE(std::string(d.name) + " as " + name);
      const std::string archive = Path(std::string("made.") + type);
      const auto r = RunSectorix(
          {"convert", Path("source.img"), archive, "--format", d.name, "--from", "img", "--to", name});
      ASSERT_EQ(r.code, 0) << r.err;
      ASSERT_EQ(Shell(std::string("dsktrans -itype ") + type + " -format " + d.name + " '" +
                      archive + "' -otype raw '" + Path("back.img") + "'"),
                0);
      EXPECT_TRUE(ReadFileBytes(Path("back.img")) == raw);
    }
  }
}

TEST_F(Archives, AnExtendedDskIsWrittenByExtensionAndAnAmbiguousOneIsNot) {
  const Bytes raw = MakeSource(kDisks[0]);
  ASSERT_EQ(RunSectorix({"convert", Path("source.img"), Path("a.edsk"), "--format", "dos-525-360"}).code, 0);
  EXPECT_EQ(archives::RecogniseArchiveFile(Path("a.edsk")), archives::ArchiveKind::ExtendedDsk);
  ASSERT_EQ(RunSectorix({"convert", Path("source.img"), Path("a.td0"), "--format", "dos-525-360"}).code, 0);
  EXPECT_EQ(archives::RecogniseArchiveFile(Path("a.td0")), archives::ArchiveKind::TeleDisk);
  // .dsk is also the plain image of several machines: it names layouts, not
  // an archive, and of this format more than one.
  const auto dsk = RunSectorix({"convert", Path("source.img"), Path("a.dsk"), "--format", "dos-525-360"});
  EXPECT_EQ(dsk.code, 2);
  EXPECT_NE(dsk.err.find("names several layouts"), std::string::npos) << dsk.err;
  ASSERT_EQ(RunSectorix({"convert", Path("source.img"), Path("a.dsk"), "--format", "dos-525-360",
                         "--to", "img"}).code, 0);
  EXPECT_FALSE(archives::RecogniseArchiveFile(Path("a.dsk")));
}

TEST_F(Archives, AnImageDiskFileAndAnExtendedDskConvertIntoEachOtherKeepingSectorStates) {
  const Bytes raw = MakeSource(kDisks[4]);
  emulator::Medium m = *emulator::MediumFromRaw(raw, TestDrives::Format(formats::kTiDsDd40));
  m.TrackAt(3, 1).sectors[2].fault = emulator::SectorFault::DataError;
  m.TrackAt(7, 0).sectors[5].fault = emulator::SectorFault::Missing;
  m.TrackAt(7, 0).sectors[5].data.clear();
  emulator::SaveImd(m, Path("source.imd"));

  const auto there = RunSectorix({"convert", Path("source.imd"), Path("disk.edsk")});
  ASSERT_EQ(there.code, 0) << there.err;
  const auto back = RunSectorix({"convert", Path("disk.edsk"), Path("back.imd")});
  ASSERT_EQ(back.code, 0) << back.err;
  const emulator::Medium got = emulator::LoadImd(Path("back.imd"));
  for (const emulator::Track& want : m.tracks) {
    const emulator::Track* t = got.FindTrack(want.cylinder, want.head);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sectors.size(), want.sectors.size());
    for (std::size_t k = 0; k < want.sectors.size(); ++k) {
      EXPECT_EQ(t->sectors[k].record, want.sectors[k].record);
      EXPECT_EQ(t->sectors[k].fault, want.sectors[k].fault);
      EXPECT_TRUE(t->sectors[k].data == want.sectors[k].data);
    }
  }

  // Into a plain image: the bad sector's data as recorded, the missing one
  // filled, and both said.
  const auto plain = RunSectorix({"convert", Path("disk.edsk"), Path("plain.img"), "--to", "img"});
  EXPECT_EQ(plain.code, kExitWarnings);
  EXPECT_TRUE(Has(plain.err, "1 sector of the format is not in the file - it is 0xE5 bytes.")) << plain.err;
  EXPECT_TRUE(Has(plain.err, "1 sector is recorded with a data error - its data is as recorded.")) << plain.err;
  Bytes expected = raw;
  const std::size_t missing = ((7 * 2 + 0) * 18 + m.TrackAt(7, 0).sectors[5].record) * 256;
  std::fill(expected.begin() + static_cast<long>(missing),
            expected.begin() + static_cast<long>(missing + 256), std::uint8_t{0xE5});
  EXPECT_TRUE(ReadFileBytes(Path("plain.img")) == expected);
}

TEST_F(Archives, LibDsksCrashingWriterEndsInWords) {
  // LibDsk's APRIDISK writer crashes on an ordinary 360 KB disk; the suite
  // does not offer it, but the containment is the same for every call.
  const Bytes raw = MakeSource(kDisks[0]);
  const imd::ImdFile disk =
      emulator::ImdFromMedium(*emulator::MediumFromRaw(raw, TestDrives::Format(formats::kDos360)),
                              "IMD 1.18: 01/01/2020 00:00:00");
  ASSERT_NE(MakeArchive(kDisks[0], "apridisk", Path("x.apd")), 0)
      << "dsktrans's own APRIDISK writer no longer crashes";
  try {
    archives::detail::LibDskWrite(disk, archives::FormatOf(archives::ArchiveKind::ApriDisk), {});
    ADD_FAILURE() << "no error";
  } catch (const archives::ArchiveError& e) {
    EXPECT_TRUE(Has(e.what(), "LibDsk crashed while writing the APRIDISK archive ("))
        << e.what();
  }
}

class ArchivesOnDrives : public Archives {
 protected:
  TestDrives drives;
};

TEST_F(ArchivesOnDrives, AnArchiveWritesOntoADiskThatReadsBackTheSame) {
  for (const SourceDisk& d : {kDisks[0], kDisks[2], kDisks[4]}) {
    const Bytes raw = MakeSource(d);
    for (const char* type : {"tele", "copyqm", "edsk"}) {
      SCOPED_TRACE(std::string(d.name) + " as " + type);
      // Named as a user might have it: the content says what it is.
      const std::string archive = Path(std::string("disk-") + type + ".bin");
      ASSERT_EQ(MakeArchive(d, type, archive), 0);
      drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
      drives.InsertFormatted('A', d.id);
      const auto w = RunSectorix({"write", "A:", archive, "--yes"});
      ASSERT_EQ(w.code, 0) << w.err;
      EXPECT_TRUE(Has(w.err, std::string("Format: ") + d.name)) << w.err;
      EXPECT_TRUE(drives.MediumBytes('A', d.id) == raw);
      const auto r = RunSectorix({"read", "A:", Path("back.img"), "--layout", "img"});
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(ReadFileBytes(Path("back.img")) == raw);
    }
  }
}

TEST_F(ArchivesOnDrives, AnArchiveThatNoOfferedFormatFitsIsRefusedWithWhatItHolds) {
  MakeSource(kDisks[1]);
  ASSERT_EQ(MakeArchive(kDisks[1], "copyqm", Path("hd.cqm")), 0);
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertFormatted('A', formats::kDos360);
  const Bytes before = drives.MediumBytes('A', formats::kDos360);
  const auto w = RunSectorix({"write", "A:", Path("hd.cqm"), "--yes"});
  EXPECT_NE(w.code, 0);
  EXPECT_TRUE(Has(w.err, "holds 80 cylinders, 2 heads, 18 sectors of 512 bytes a track")) << w.err;
  EXPECT_TRUE(Has(w.err, "which drive A: does not offer")) << w.err;
  EXPECT_TRUE(drives.MediumBytes('A', formats::kDos360) == before);
}

TEST_F(ArchivesOnDrives, ReadingIntoAnExtendedDskKeepsUnreadableSectorsAsSuch) {
  const Bytes image = TestDrives::PatternImage(TestDrives::Format(formats::kTiDsDd40), 3);
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertRaw('A', image, formats::kTiDsDd40);
  drives.AddBadSector('A', 5, 1, 7);
  const auto r = RunSectorix({"read", "A:", Path("disk.edsk"), "--yes"});
  EXPECT_EQ(r.code, kExitWarnings) << r.err;
  // Read back through LibDsk: the sector is there without data, the rest as read.
  const imd::ImdFile back =
      archives::ReadArchive(Path("disk.edsk"), archives::ArchiveKind::ExtendedDsk);
  std::size_t unavailable = 0, sectors = 0;
  for (const imd::ImdTrack& t : back.tracks)
    for (const imd::ImdSector& s : t.sectors) {
      ++sectors;
      if (!imd::ImdRecordHasData(s.type)) {
        ++unavailable;
        EXPECT_EQ(t.cylinder, 5);
        EXPECT_EQ(t.head, 1);
        EXPECT_EQ(s.record, 7);
      }
    }
  EXPECT_EQ(sectors, 40u * 2 * 18);
  EXPECT_EQ(unavailable, 1u);
}

TEST_F(ArchivesOnDrives, AnArchiveGoesIntoADriveAsACopyAndReadsBack) {
  const Bytes raw = MakeSource(kDisks[2]);
  ASSERT_EQ(MakeArchive(kDisks[2], "edsk", Path("ti.edsk")), 0);
  const Bytes archive = ReadFileBytes(Path("ti.edsk"));
  std::ostringstream out, err;
  ASSERT_EQ(RunDriveTool({"insert", "A:", Path("ti.edsk")}, out, err), 0) << err.str();
  EXPECT_TRUE(Has(out.str(), "read from the extended DSK archive")) << out.str();
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  const auto r = RunSectorix({"read", "A:", Path("back.img"), "--format", "ti-sssd-40", "--layout", "img"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ReadFileBytes(Path("back.img")) == raw);
  EXPECT_TRUE(ReadFileBytes(Path("ti.edsk")) == archive);
}

}  // namespace
}  // namespace sx::cli
