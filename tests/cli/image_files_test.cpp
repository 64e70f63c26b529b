// Files taken for what they are: `sectorix read` makes only what a name asks
// for and it can write, `write` and `convert` tell an input by its content,
// and `convert` takes ImageDisk files both ways as LibDsk's dsktrans reads
// and writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "kinds/image_kind.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::DriveKind;
using emulator::TestDrives;
using support::ReadFileBytes;
using support::WriteFileBytes;
using test::Outcome;
using test::Has;

class ImageFilesTest : public ::testing::Test {
 protected:
  ImageFilesTest() { drives.SetDriveKind('A', DriveKind::k35DD); }

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // LibDsk's dsktrans between a plain image of the 720 kB DOS format and
  // `type`; true when it succeeded.
  bool Dsktrans(const std::string& in, const std::string& inType, const std::string& out,
                const std::string& outType) const {
    const std::string command = "HOME='" + drives.Folder() + "' dsktrans -itype " + inType +
                                " '" + in + "' -otype " + outType + " -format ibm720 '" + out +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  Bytes InsertDos720(std::uint32_t seed) {
    Bytes image = TestDrives::PatternImage(TestDrives::Format(formats::kDos720), seed);
    drives.InsertRaw('A', image, formats::kDos720);
    return image;
  }

  TestDrives drives;
};

// A read makes a file only of a kind its name asks for and sectorix writes,
// and refuses the rest with what it can write, before or after the disk is
// read but never leaving a misnamed raw image behind.
TEST_F(ImageFilesTest, AReadIntoANameOfAKindItCannotWriteIsRefusedWithTheKindsItCan) {
  InsertDos720(1);
  const struct {
    const char* name;
    const char* said;
  } cases[] = {
      {"b.hfe", "sectorix does not write HFE (HxC floppy emulator) files (.hfe)"},
      {"b.SCP", "sectorix does not write SuperCard Pro flux files (.scp)"},
      {"b", "name it .imd (ImageDisk), .img,"},
      {"b.bin", "the extension of '"},
  };
  for (const auto& c : cases) {
    const Outcome r = test::RunSectorix({"read", "A:", Path(c.name)});
    EXPECT_EQ(r.code, kExitUsage) << c.name << r.err;
    EXPECT_TRUE(Has(r.err, c.said)) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path(c.name))) << c.name;
  }
  // --layout says what the name does not.
  const Outcome named = test::RunSectorix({"read", "A:", Path("b"), "--layout", "img"});
  EXPECT_EQ(named.code, kExitOk) << named.err;
  const Outcome imd = test::RunSectorix({"read", "A:", Path("b.IMD")});
  EXPECT_EQ(imd.code, kExitOk) << imd.err;
  EXPECT_EQ(kinds::KindOfFile(Path("b.IMD")), kinds::ImageKind::ImageDisk);
}

// A file of another tool's kind has a header, not a layout: written raw,
// its header would land on track 0. (The archives LibDsk reads are written
// as the disks they hold: tests/cli/archives_test.cpp.)
TEST_F(ImageFilesTest, AWriteOfAnArchiveItDoesNotReadIsRefusedAndTheDiskKeepsItsSectors) {
  const Bytes disk = InsertDos720(2);
  WriteFileBytes(Path("peer.img"), std::string("HXCPICFE\0\x50\x02", 11) + std::string(737269, '\0'));
  const Outcome r = test::RunSectorix({"write", "A:", Path("peer.img"), "--format", "dos-35-720"});
  EXPECT_EQ(r.code, kExitUsage) << r.err;
  EXPECT_TRUE(Has(r.err, "sectorix does not read HFE (HxC floppy emulator) files, and '" +
                             Path("peer.img") + "' is one; it reads ImageDisk (.imd) files"))
      << r.err;
  EXPECT_TRUE(drives.MediumBytes('A', formats::kDos720) == disk);
}

// An ImageDisk file goes onto the disk as one under any name, and a plain
// file named .imd is not taken for one.
TEST_F(ImageFilesTest, AWriteTellsAnImageDiskFileByItsSignatureNotItsName) {
  InsertDos720(4);
  const Bytes sectors = TestDrives::PatternImage(TestDrives::Format(formats::kDos720), 5);
  WriteFileBytes(Path("plain.img"), sectors);
  ASSERT_TRUE(Dsktrans(Path("plain.img"), "raw", Path("peer.dat"), "imd"));
  const Outcome r = test::RunSectorix({"write", "A:", Path("peer.dat")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(drives.MediumBytes('A', formats::kDos720) == sectors);

  WriteFileBytes(Path("raw.imd"), sectors);
  const Outcome plain = test::RunSectorix({"write", "A:", Path("raw.imd")});
  EXPECT_EQ(plain.code, kExitUsage);
  EXPECT_TRUE(Has(plain.err, "holds no ImageDisk signature")) << plain.err;
  const Outcome asPlain = test::RunSectorix({"write", "A:", Path("raw.imd"), "--layout", "img"});
  EXPECT_EQ(asPlain.code, kExitOk) << asPlain.err;
}

// The done-when: to and from ImageDisk, with dsktrans reading what convert
// makes and convert reading what dsktrans makes.
TEST_F(ImageFilesTest, ConvertToAndFromImageDiskRoundTripsAgainstDsktrans) {
  const Bytes sectors = TestDrives::PatternImage(TestDrives::Format(formats::kDos720), 6);
  WriteFileBytes(Path("dos.img"), sectors);

  const Outcome to = test::RunSectorix({"convert", Path("dos.img"), Path("ours.imd"), "--format",
                                        "dos-35-720"});
  ASSERT_EQ(to.code, kExitOk) << to.err;
  ASSERT_TRUE(Dsktrans(Path("ours.imd"), "imd", Path("libdsk.raw"), "raw"));
  EXPECT_TRUE(ReadFileBytes(Path("libdsk.raw")) == sectors);

  const Outcome named = test::RunSectorix({"convert", Path("dos.img"), Path("ours.bin"),
                                           "--format", "dos-35-720", "--to", "IMD"});
  ASSERT_EQ(named.code, kExitOk) << named.err;
  EXPECT_EQ(kinds::KindOfFile(Path("ours.bin")), kinds::ImageKind::ImageDisk);

  // The format is the one the ImageDisk file holds; the name says nothing.
  ASSERT_TRUE(Dsktrans(Path("dos.img"), "raw", Path("peer.dat"), "imd"));
  const Outcome from = test::RunSectorix({"convert", Path("peer.dat"), Path("back.img")});
  ASSERT_EQ(from.code, kExitOk) << from.err;
  EXPECT_TRUE(Has(from.err, "Format: dos-35-720")) << from.err;
  EXPECT_TRUE(ReadFileBytes(Path("back.img")) == sectors);
}

TEST_F(ImageFilesTest, ConvertRefusesWhatItCannotReadOrWriteAndMakesNothing) {
  const Bytes sectors = TestDrives::PatternImage(TestDrives::Format(formats::kDos720), 7);
  WriteFileBytes(Path("dos.img"), sectors);
  WriteFileBytes(Path("peer.hfe"), std::string("HXCPICFE\0\x50\x02", 11) + std::string(500, '\0'));
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"convert", Path("dos.img"), Path("out.hfe"), "--format", "dos-35-720"},
       "does not write HFE"},
      {{"convert", Path("dos.img"), Path("out"), "--format", "dos-35-720"}, "name it .imd"},
      {{"convert", Path("peer.hfe"), Path("out.img"), "--format", "dos-35-720"},
       "does not read HFE (HxC floppy emulator) files"},
      {{"convert", Path("dos.img"), Path("out.img")}, "a plain image does not say its format"},
      {{"convert", Path("dos.img"), Path("out.img"), "--format", "dos-35-720", "--from", "imd"},
       "holds no ImageDisk signature"},
  };
  for (const auto& c : cases) {
    const Outcome r = test::RunSectorix(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.args[2] << r.err;
    EXPECT_TRUE(Has(r.err, c.said)) << c.args[2] << ": " << r.err;
  }
  for (const char* name : {"out.hfe", "out", "out.img"})
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
}

}  // namespace
}  // namespace sx::cli
