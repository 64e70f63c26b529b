// A peer's disk into an emulated drive with one command, as a user coming
// from other tools brings one in: sectorix-drive inserts a copy, and
// sectorix reads the disk back byte for byte while the user's file stays as
// it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/drive/drive_tool.h"
#include "emulator/drives.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::DriveKind;
using emulator::TestDrives;
using support::ReadFileBytes;
using support::ReadFileString;
using support::WriteFileBytes;
using test::Outcome;
using test::Has;

class PeerDiskTest : public ::testing::Test {
 protected:
  PeerDiskTest() {
    drives.SetDriveKind('A', DriveKind::k525DD40);
    drives.SetDriveKind('B', DriveKind::k35HD);
  }

  Outcome Tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome r;
    r.code = RunDriveTool(args, out, err);
    emulator::TheEmulatedDrives().Forget();
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  TestDrives drives;
};

// The done-when: a V9T9 image keeps the TI's own sector order, which is not
// the drive's; it goes in with one command and reads back as it was, and
// what is later done to the disk leaves the file alone.
TEST_F(PeerDiskTest, AV9T9ImageGoesInWithOneCommandAndReadsBackWhileTheFileStaysAsItWas) {
  const Bytes v9t9 = TestDrives::PatternImage(TestDrives::Format(formats::kTiDsDd40), 11);
  WriteFileBytes(Path("peer.dsk"), v9t9);
  const Outcome in = Tool({"insert", "A:", Path("peer.dsk"), "--format", "TI-DSDD-40"});
  ASSERT_EQ(in.code, kExitOk) << in.err;
  EXPECT_TRUE(Has(in.out, "from the layout v9t9")) << in.out;

  const Outcome back = test::RunSectorix({"read", "A:", Path("back.dsk")});
  ASSERT_EQ(back.code, kExitOk) << back.err;
  EXPECT_TRUE(ReadFileBytes(Path("back.dsk")) == v9t9);
  // The drive holds the sectors in its own order, so they are not the file's.
  EXPECT_FALSE(drives.MediumBytes('A', formats::kTiDsDd40) == v9t9);

  const Outcome format = test::RunSectorix({"format", "A:", "--format", "ti-dsdd-40", "--yes"});
  ASSERT_EQ(format.code, kExitOk) << format.err;
  EXPECT_TRUE(ReadFileBytes(Path("peer.dsk")) == v9t9);
}

// A 3.5" disk written double-stepped has its tracks at every other place:
// an image of one goes in, reads back whole in its own format, and a second
// run of the read, after the drive itself has formatted and written it,
// gives the same.
TEST_F(PeerDiskTest, ADoubleSteppedThreeInchImageReadsBackWholeInItsOwnFormat) {
  const Bytes image = TestDrives::PatternImage(TestDrives::Format(formats::kTiSsHd40Dbl), 14);
  WriteFileBytes(Path("dbl.img"), image);
  const Outcome in = Tool({"insert", "B:", Path("dbl.img"), "--format", "ti-sshd-40-dbl"});
  ASSERT_EQ(in.code, kExitOk) << in.err;

  const Outcome detect = test::RunSectorix({"detect", "B:"});
  EXPECT_TRUE(Has(detect.out, "ti-sshd-40-dbl")) << detect.out;
  const Outcome back =
      test::RunSectorix({"read", "B:", Path("back.img"), "--format", "ti-sshd-40-dbl"});
  ASSERT_EQ(back.code, kExitOk) << back.err;
  EXPECT_TRUE(ReadFileBytes(Path("back.img")) == image);

  const Outcome format =
      test::RunSectorix({"format", "B:", "--format", "ti-sshd-40-dbl", "--yes"});
  ASSERT_EQ(format.code, kExitOk) << format.err;
  const Outcome write =
      test::RunSectorix({"write", "B:", Path("dbl.img"), "--format", "ti-sshd-40-dbl"});
  ASSERT_EQ(write.code, kExitOk) << write.err;
  const Outcome again =
      test::RunSectorix({"read", "B:", Path("again.img"), "--format", "ti-sshd-40-dbl"});
  ASSERT_EQ(again.code, kExitOk) << again.err;
  EXPECT_TRUE(ReadFileBytes(Path("again.img")) == image);
}

// An ImageDisk file made by LibDsk, under a name that does not say so.
TEST_F(PeerDiskTest, AnImageDiskFileGoesInWithOneCommandAndReadsBackWhileTheFileStaysAsItWas) {
  const Bytes sectors = TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 12);
  WriteFileBytes(Path("dos.img"), sectors);
  const std::string command = "HOME='" + drives.Folder() + "' dsktrans -itype raw '" +
                              Path("dos.img") + "' -otype imd -format ibm1440 '" +
                              Path("peer.archive") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string before = ReadFileString(Path("peer.archive"));

  const Outcome in = Tool({"insert", "B:", Path("peer.archive")});
  ASSERT_EQ(in.code, kExitOk) << in.err;
  EXPECT_TRUE(Has(in.out, "ImageDisk, 160 tracks")) << in.out;
  const Outcome back = test::RunSectorix({"read", "B:", Path("back.img")});
  ASSERT_EQ(back.code, kExitOk) << back.err;
  EXPECT_TRUE(ReadFileBytes(Path("back.img")) == sectors);

  WriteFileBytes(Path("other.img"), Bytes(sectors.size(), 0x5A));
  const Outcome write = test::RunSectorix({"write", "B:", Path("other.img")});
  ASSERT_EQ(write.code, kExitOk) << write.err;
  EXPECT_TRUE(ReadFileString(Path("peer.archive")) == before);
}

// A 1,474,560-byte image needs no --format when its boot sector says what
// it is, and one that says nothing gets the names that fit.
TEST_F(PeerDiskTest, APlainImagesFormatIsToldByItsSizeWhereOneFitsAndOtherwiseTheCandidatesAreNamed) {
  Bytes dos = TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 13);
  const Bytes bpb = {0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0', 0x00, 0x02, 1, 1, 0,
                     2,    0xE0, 0,    0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2, 0};
  std::copy(bpb.begin(), bpb.end(), dos.begin());
  WriteFileBytes(Path("fat.img"), dos);
  const Outcome told = Tool({"insert", "B:", Path("fat.img")});
  ASSERT_EQ(told.code, kExitOk) << told.err;
  EXPECT_TRUE(Has(told.out, "Format: dos-35-1440 (2, DOS 3.5\" 1.44MB), of 1474560 bytes and the "
                            "shape its DOS boot sector gives"))
      << told.out;
  EXPECT_TRUE(drives.MediumBytes('B', formats::kDos144) == dos);

  WriteFileBytes(Path("noise.img"), Bytes(1474560, 0x11));
  const std::string config = ReadFileString(drives.ConfigPath());
  const Outcome untold = Tool({"insert", "B:", Path("noise.img")});
  EXPECT_EQ(untold.code, kExitUsage);
  EXPECT_TRUE(Has(untold.err, "hold 1474560 bytes (dos-35-1440, dos-1440, ti-dshd-80): name one "
                              "with --format"))
      << untold.err;
  EXPECT_EQ(ReadFileString(drives.ConfigPath()), config);
}

TEST_F(PeerDiskTest, ArchivesTheDrivesDoNotTakeAreRefusedWithWhatTheyTake) {
  const struct {
    const char* name;
    std::string bytes;
    const char* kind;
  } cases[] = {
      {"peer.hfe", std::string("HXCPICFE\0\x50\x02", 11) + std::string(500, '\0'), "HFE"},
      {"peer.woz", std::string("WOZ2\xFF\n\r\n", 8) + std::string(500, '\0'), "WOZ"},
  };
  const std::string config = ReadFileString(drives.ConfigPath());
  for (const auto& c : cases) {
    WriteFileBytes(Path(c.name), c.bytes);
    const Outcome r = Tool({"insert", "A:", Path(c.name), "--format", "ti-dsdd-40"});
    EXPECT_EQ(r.code, kExitUsage) << c.name;
    EXPECT_TRUE(Has(r.err, std::string("the drives do not take ") + c.kind)) << r.err;
    EXPECT_TRUE(Has(r.err, "they take ImageDisk (.imd) files and plain sector images")) << r.err;
    EXPECT_EQ(ReadFileString(drives.ConfigPath()), config);
  }
}

// In place, the drive works on the file itself, as before copies.
TEST_F(PeerDiskTest, InPlaceTheDriveWritesTheFileItself) {
  WriteFileBytes(Path("disk.raw"), TestDrives::PatternImage(TestDrives::Format(formats::kDos144), 14));
  ASSERT_EQ(Tool({"insert", "B:", Path("disk.raw"), "--format", "dos-35-1440", "--in-place"}).code,
            kExitOk);
  WriteFileBytes(Path("other.img"), Bytes(1474560, 0x5A));
  ASSERT_EQ(test::RunSectorix({"write", "B:", Path("other.img")}).code, kExitOk);
  EXPECT_TRUE(ReadFileBytes(Path("disk.raw")) == Bytes(1474560, 0x5A));
  // A layout other than the drive's own order cannot be worked on in place.
  const Outcome v9t9 = Tool({"insert", "A:", Path("disk.dsk"), "--format", "ti-dsdd-40", "--in-place"});
  EXPECT_NE(v9t9.code, kExitOk);
}

}  // namespace
}  // namespace sx::cli
