// Image files: what AnalyseImageFile tells of them, and reading their
// sectors.
#include "kestre/core/ti99_names.h"
#include "ti99/image_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "ti99/bad_sectors.h"
#include "ti99/volume.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"

namespace sx::kestre {
namespace {

using support::TempDir;
using support::WriteFileBytes;

// Builds an image of the given length with a valid volume header at its start and filler behind
// it. The length is independent of the geometry, so a test can make a file that disagrees with its
// own header. Below 256 bytes the header is cut to fit: with 100 bytes its first 100 are copied.
std::vector<std::uint8_t> Image(int tracks, int sides, int perTrack, int density, std::size_t bytes) {
  std::vector<std::uint8_t> image(bytes, 0xE5);
  const Sector h = BuildVolumeHeader("IMAGE", tracks, sides, perTrack, density);
  std::copy(h.begin(), h.begin() + std::min(bytes, h.size()), image.begin());
  return image;
}

// One file length and the verdict expected for it; the name becomes the test's suffix, so it may
// hold only letters, digits and underscores.
struct SizeCase {
  const char* name;
  std::size_t bytes;
  const char* status;
};

class ImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, IsComparedWithTheHeadersSectorCount) {
  TempDir dir;
  const std::string path = dir.File("disk.dsk");
  // The header stays the same for every case, 40 x 2 x 9 = 720 sectors or 184320 bytes, and just
  // the file's length varies. The expected size must therefore come from the header and not from
  // the file.
  WriteFileBytes(path, Image(40, 2, 9, 1, GetParam().bytes));
  const ImageAnalysis a = AnalyseImageFile(path);
  EXPECT_TRUE(a.opened);
  EXPECT_TRUE(a.headerRead);
  EXPECT_EQ(a.key, "40/2/9x256");
  EXPECT_EQ(a.label, "(DS/SD 40T) 180kB");
  // Names fill ten characters on the disk and are not trimmed here.
  EXPECT_EQ(a.diskName, "IMAGE     ");
  EXPECT_EQ(a.expectedBytes, 184320);
  EXPECT_EQ(a.fileLength, static_cast<std::int64_t>(GetParam().bytes));
  EXPECT_EQ(a.sizeStatus, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSize,
    ::testing::Values(SizeCase{"Exact", 184320, "Yes"},
                      // With a bad-sector record appended.
                      SizeCase{"WithBadSectorRecord", 184320 + kBadSectorRecordBytes, "Oversized!"},
                      SizeCase{"OneSectorShort", 184064, "Undersized!"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LabelCase {
  std::int32_t sides, density, tracks;
  std::int64_t bytes;
  const char* label;
};

// The size is in units of 1024 bytes: 184320 / 1024 = 180. The function formats what it is given
// and does not check the size against the geometry.
TEST(ImageLabel, NamesSidesDensityTracksAndSize) {
  const LabelCase cases[] = {
      {2, 1, 40, 184320, "(DS/SD 40T) 180kB"},
      {1, 2, 40, 163840, "(SS/DD 40T) 160kB"},
      {2, 3, 80, 1474560, "(DS/HD 80T) 1440kB"},
      // Only 2 is double-sided; only 1 to 3 are densities.
      {3, 4, 40, 92160, "(SS/?D 40T) 90kB"},
      {0, 0, 40, 92160, "(SS/?D 40T) 90kB"},
      // 22.5 kB rounds to the even 22, 23.5 to 24.
      {1, 1, 10, 23040, "(SS/SD 10T) 22kB"},
      {1, 1, 10, 24064, "(SS/SD 10T) 24kB"},
  };
  for (const LabelCase& c : cases)
    EXPECT_EQ(ImageLabel(c.sides, c.density, c.tracks, c.bytes), c.label) << c.label;
}

TEST(AnalyseImageFile, TakesTheFieldsAsStored) {
  TempDir dir;
  const std::string path = dir.File("odd.img");
  std::vector<std::uint8_t> image = Image(40, 1, 9, 1, 92160);
  // Byte 18 holds the sides and byte 19 the density. The label still has to print something for 0
  // sides and falls back to "SS", while the field and the key keep the 0.
  image[18] = 0;  // sides 0 and density 0 stay 0 here
  image[19] = 0;
  WriteFileBytes(path, image);
  const ImageAnalysis a = AnalyseImageFile(path);
  EXPECT_EQ(a.key, "40/0/9x256");
  EXPECT_EQ(a.label, "(SS/?D 40T) 90kB");
  EXPECT_EQ(a.sides, 0);
  EXPECT_EQ(a.density, 0);
  EXPECT_EQ(a.tracks, 40);
  EXPECT_EQ(a.sectorsPerTrack, 9);
}

TEST(AnalyseImageFile, WithoutTheMarkDerivesNothingButNameAndLength) {
  TempDir dir;
  const std::string path = dir.File("dos.img");
  std::vector<std::uint8_t> image = Image(40, 2, 9, 1, 184320);
  // Byte 13 is the first letter of the disk mark, so this one change makes the header foreign and
  // leaves the name in front of it intact.
  image[13] = 'd';  // the case counts
  WriteFileBytes(path, image);
  const ImageAnalysis a = AnalyseImageFile(path);
  EXPECT_EQ(a.key, kNotV9T9Key);
  EXPECT_EQ(a.diskName, "IMAGE     ");
  EXPECT_EQ(a.fileLength, 184320);
  EXPECT_TRUE(a.label.empty());
  EXPECT_TRUE(a.sizeStatus.empty());
  EXPECT_EQ(a.expectedBytes, 0);
}

TEST(AnalyseImageFile, AMissingOrShortFileIsNoV9T9Disk) {
  TempDir dir;
  // The flags tell the two failures apart: a missing file is never opened, while a short one is
  // opened and measured but has no full header sector. Both give the same key.
  const ImageAnalysis missing = AnalyseImageFile(dir.File("none.dsk"));
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.key, kNotV9T9Key);

  const std::string path = dir.File("short.dsk");
  WriteFileBytes(path, Image(40, 2, 9, 1, 100));
  const ImageAnalysis shortFile = AnalyseImageFile(path);
  EXPECT_TRUE(shortFile.opened);
  EXPECT_FALSE(shortFile.headerRead);
  EXPECT_EQ(shortFile.fileLength, 100);
  EXPECT_EQ(shortFile.key, kNotV9T9Key);
}

TEST(AnalyseImageFile, LeavesTheFileReadableByOthersMeanwhile) {
  TempDir dir;
  const std::string path = dir.File("disk.dsk");
  WriteFileBytes(path, Image(40, 2, 9, 1, 184320));
  // The reader keeps its handle open during the analysis, which therefore has to open the file a
  // second time alongside it.
  ImageFileSectors reader(path);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(AnalyseImageFile(path).sizeStatus, "Yes");
}

TEST(ImageFileSectors, ReadsSectorsInLogicalOrderAndNothingPastTheEnd) {
  TempDir dir;
  const std::string path = dir.File("stamped.dsk");
  std::vector<std::uint8_t> image = test::StampedDisk(40, 2, 9, 1);
  // 184320 - 100 = 184220 bytes. Sector 719 starts at 719 x 256 = 184064, so just 156 of its bytes
  // are left.
  image.resize(image.size() - 100);  // the last sector cut short
  WriteFileBytes(path, image);
  ImageFileSectors file(path);
  ASSERT_TRUE(file.Open());
  EXPECT_EQ(file.Length(), 184220);
  Sector s;
  // Sector 360 comes right after the first side's 40 x 9 sectors, at offset 92160. Its stamp shows
  // that the file is read in logical order and not track by track.
  ASSERT_TRUE(file.ReadSector(360, s));
  EXPECT_TRUE(test::HasStamp(s, 360));
  ASSERT_TRUE(file.ReadSector(718, s));
  EXPECT_TRUE(test::HasStamp(s, 718));
  // A partly present sector counts as unreadable, just as one far beyond the end does.
  EXPECT_FALSE(file.ReadSector(719, s));
  EXPECT_FALSE(file.ReadSector(5000, s));
  ImageFileSectors none(dir.File("none.dsk"));
  EXPECT_FALSE(none.Open());
  // Reading after a failed Open fails as well, so a caller gets false and not stale data.
  EXPECT_FALSE(none.ReadSector(0, s));
}

}  // namespace
}  // namespace sx::kestre
