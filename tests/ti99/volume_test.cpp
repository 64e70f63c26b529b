// The volume header: what parses, what a fresh one holds byte by byte, the
// allocation bitmap, directory indexes and image offsets.
#include "ti99/volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ti99/geometry.h"

namespace sx::ti99 {
namespace {

// The header that several tests start from: 40 tracks, 2 sides, 9 sectors per track, density 1,
// which makes 720 sectors.
Sector Fresh() { return BuildVolumeHeader("DISK", 40, 2, 9, 1); }

// A change to a fresh header and what parsing then gives. Sides and density are compared only when
// it parses, and default to those of the fresh header.
struct HeaderCase {
  const char* name;
  std::function<void(Sector&)> change;
  bool parses;
  std::int32_t sides = 2;
  std::int32_t density = 1;
};

class ParseHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ParseHeader, KeepsToTheFieldLimits) {
  Sector h = Fresh();
  GetParam().change(h);
  const auto v = ParseVolumeHeader(h, 256);
  ASSERT_EQ(v.has_value(), GetParam().parses);
  // The assertion above has already settled that a failed parse was expected here.
  if (!v) return;
  EXPECT_EQ(v->sides, GetParam().sides);
  EXPECT_EQ(v->density, GetParam().density);
}

// The total is a 16-bit number, high byte first: 8192 is stored as 0x20 0x00.
void SetTotal(Sector& h, int total) {
  h[10] = static_cast<std::uint8_t>(total >> 8);
  h[11] = static_cast<std::uint8_t>(total);
}

// The cases stand at the limits: 8192 sectors in all, 81 tracks, 40 sectors per track, 2 sides,
// density 5. The fields are not checked against one another: Tracks81 parses although the total
// stays 720. Zero sides and density are read as 1, but a total of zero fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHeader,
    ::testing::Values(
        HeaderCase{"Fresh", [](Sector&) {}, true},
        HeaderCase{"TotalZero", [](Sector& h) { SetTotal(h, 0); }, false},
        HeaderCase{"Total8192", [](Sector& h) { SetTotal(h, 8192); }, true},
        HeaderCase{"Total8193", [](Sector& h) { SetTotal(h, 8193); }, false},
        HeaderCase{"Tracks81", [](Sector& h) { h[17] = 81; }, true},
        HeaderCase{"Tracks82", [](Sector& h) { h[17] = 82; }, false},
        HeaderCase{"Sectors40", [](Sector& h) { h[12] = 40; }, true},
        HeaderCase{"Sectors41", [](Sector& h) { h[12] = 41; }, false},
        HeaderCase{"SidesAndDensityZeroAreOne", [](Sector& h) { h[18] = h[19] = 0; }, true, 1, 1},
        HeaderCase{"Sides3", [](Sector& h) { h[18] = 3; }, false},
        HeaderCase{"Density5", [](Sector& h) { h[19] = 5; }, true, 2, 5},
        HeaderCase{"Density6", [](Sector& h) { h[19] = 6; }, false},
        // A floppy header without the mark still parses.
        HeaderCase{"NoMark", [](Sector& h) { h[13] = 'X'; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh header of each of the 16 geometries, written out here field by
// field: the bitmap lengths are 45, 80, 90, 160 or 180 bytes.
struct FreshCase {
  int geometry;
  std::int32_t bitmapBytes;
  std::int32_t auSectors;
};

class FreshHeader : public ::testing::TestWithParam<FreshCase> {};

TEST_P(FreshHeader, HoldsTheFieldsAndParsesWithSectorsZeroAndOneUsed) {
  // The table is in order of the geometry numbers, which start at 1.
  const Geometry& g = GeometryTable()[GetParam().geometry - 1];
  // Ten letters in mixed case: the header must hold them in capitals, with no padding.
  const Sector h = BuildVolumeHeader("kestreDisk", g.tracks, g.sides, g.sectorsPerTrack, g.density);
  const int total = g.tracks * g.sides * g.sectorsPerTrack;
  const int bitmap = GetParam().bitmapBytes;

  Sector expected;
  // Bytes past the bitmap stay 0xFF. The loop below clears bytes 20 to 55 and the bitmap, so for
  // geometry 1 the zeros end at byte 100.
  expected.fill(0xFF);
  const char name[] = "KESTREDISK";
  std::copy(name, name + 10, expected.begin());
  expected[10] = static_cast<std::uint8_t>(total >> 8);
  expected[11] = static_cast<std::uint8_t>(total & 0xFF);
  expected[12] = static_cast<std::uint8_t>(g.sectorsPerTrack);
  expected[13] = 'D';
  expected[14] = 'S';
  expected[15] = 'K';
  expected[16] = ' ';
  expected[17] = static_cast<std::uint8_t>(g.tracks);
  expected[18] = static_cast<std::uint8_t>(g.sides);
  expected[19] = static_cast<std::uint8_t>(g.density);
  for (int i = 20; i < 56 + bitmap; ++i) expected[i] = 0;
  // Up to 1600 sectors a unit is one sector, so sectors 0 and 1 take the two lowest bits; in
  // larger units both share bit 0.
  expected[56] = total <= 1600 ? 0x03 : 0x01;
  EXPECT_EQ(h, expected);

  const auto v = ParseVolumeHeader(h, 256);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->totalSectors, total);
  EXPECT_EQ(v->auSectors, GetParam().auSectors);
  EXPECT_EQ(v->bitmapBytes, bitmap);
  // Two sectors in units of one, else the one unit that holds both.
  const int used = GetParam().auSectors == 1 ? 2 : GetParam().auSectors;
  // Geometry 12 has units of 4, so its single set bit means 4 sectors used and 5760 - 4 = 5756
  // free.
  EXPECT_EQ(v->usedSectors, used);
  EXPECT_EQ(v->freeSectors, total - used);
}

// A bitmap byte covers eight units: geometry 1 needs 360 / 8 = 45 bytes, geometry 12 needs 5760 /
// (4 * 8) = 180.
INSTANTIATE_TEST_SUITE_P(AllSixteen, FreshHeader,
                         ::testing::Values(FreshCase{1, 45, 1}, FreshCase{2, 90, 1},
                                           FreshCase{3, 90, 1}, FreshCase{4, 180, 1},
                                           FreshCase{5, 180, 1}, FreshCase{6, 180, 2},
                                           FreshCase{7, 90, 1}, FreshCase{8, 180, 1},
                                           FreshCase{9, 180, 1}, FreshCase{10, 180, 2},
                                           FreshCase{11, 180, 2}, FreshCase{12, 180, 4},
                                           FreshCase{13, 80, 1}, FreshCase{14, 160, 1},
                                           FreshCase{15, 160, 1}, FreshCase{16, 160, 2}),
                         [](const auto& info) { return "Geometry" + std::to_string(info.param.geometry); });

TEST(BuildVolumeHeader, CutsALongNameAndPadsAShortOne) {
  const Sector longName = BuildVolumeHeader("my disk name", 40, 1, 9, 1);
  EXPECT_EQ(std::string(longName.begin(), longName.begin() + 10), "MY DISK NA");
  const Sector shortName = BuildVolumeHeader("a", 40, 1, 9, 1);
  EXPECT_EQ(std::string(shortName.begin(), shortName.begin() + 10), "A         ");
}

TEST(ParseVolumeHeader, FillsTheSizesOfTheVolume) {
  const auto v = ParseVolumeHeader(Fresh(), 256);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->name, "DISK      ");
  EXPECT_EQ(v->bytesPerSector, 256);
  // 9 * 256 = 2304 bytes a track, twice that for a cylinder, and 40 tracks make 92160 a side.
  EXPECT_EQ(v->bytesPerTrack, 2304);
  EXPECT_EQ(v->bytesPerCylinder, 4608);
  EXPECT_EQ(v->bytesPerSide, 92160);
  EXPECT_EQ(v->totalBytes, 184320);
  EXPECT_EQ(v->sectorsPerCylinder, 18);
  EXPECT_EQ(v->sectorsPerSide, 360);
  // The caller counts the root's files.
  EXPECT_EQ(v->files, 0);
}

// The allocation bitmap: 0x00 frees eight units, 0xFF none, any other byte
// one unit per clear bit.
struct BitmapCase {
  const char* name;
  int total;
  std::vector<std::uint8_t> bitmap;  // the rest of the bitmap is 0xFF
  std::int32_t used;
};

class Bitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(Bitmap, CountsUsedAndFreeSectors) {
  Sector h = Fresh();
  SetTotal(h, GetParam().total);
  const std::int32_t au = AllocationUnitSectors(GetParam().total);
  const std::int32_t bytes = BitmapBytes(GetParam().total, au);
  // The length follows the case's total, and the fill replaces the fresh header's bits, so that
  // only the case's own bytes can free anything.
  for (int i = 0; i < bytes; ++i) h[56 + i] = 0xFF;
  std::copy(GetParam().bitmap.begin(), GetParam().bitmap.end(), h.begin() + 56);
  const auto v = ParseVolumeHeader(h, 256);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->usedSectors, GetParam().used);
  EXPECT_EQ(v->freeSectors, GetParam().total - GetParam().used);
}

// 0x55 has four clear bits: in units of one sector they free 4, 720 - 4 = 716, and in units of
// four they free 16, 5760 - 16 = 5744.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bitmap,
    ::testing::Values(BitmapCase{"AllUsed", 720, {}, 720},
                      BitmapCase{"ZeroByteFreesEightUnits", 720, {0x00}, 712},
                      BitmapCase{"Byte55FreesFourUnits", 720, {0x55}, 716},
                      BitmapCase{"Byte55OfFourSectorUnits", 5760, {0x55}, 5744},
                      BitmapCase{"ZeroByteOfTwoSectorUnits", 2880, {0xFF, 0x00}, 2864},
                      BitmapCase{"FreshDoubleSided", 720, std::vector<std::uint8_t>(90, 0x00), 0},
                      // 8192 sectors make 1366 units of 6, the last of 2;
                      // the bitmap's last byte has bits past them.
                      BitmapCase{"UnitZeroOfTheLargestVolume", 8192,
                                 [] {
                                   // 1366 units need 171 bytes, the last using 6 of its bits. With
                                   // unit 0 used, 1364 * 6 + 2 = 8186 sectors are free, which
                                   // leaves 6 used; the two set bits past the last unit must not
                                   // add to that.
                                   std::vector<std::uint8_t> b(171, 0x00);
                                   b[0] = 0x01;
                                   b[170] = 0xC0;  // bits of units that do not exist
                                   return b;
                                 }(),
                                 6},
                      BitmapCase{"LastUnitHoldsWhatIsLeft", 8192, {}, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

// The quotient is rounded up, so one sector past a multiple of 1600 takes the next size, and 8192
// / 1600 = 5.12 gives 6.
TEST(AllocationUnits, GrowByOneEvery1600Sectors) {
  EXPECT_EQ(AllocationUnitSectors(1600), 1);
  EXPECT_EQ(AllocationUnitSectors(1601), 2);
  EXPECT_EQ(AllocationUnitSectors(3200), 2);
  EXPECT_EQ(AllocationUnitSectors(3201), 3);
  EXPECT_EQ(AllocationUnitSectors(8192), 6);
  // 8192 / 48 = 170.7; 12 / 8 = 1.5 rounds to the even 2, 20 / 8 = 2.5 to 2.
  EXPECT_EQ(BitmapBytes(8192, 6), 171);
  EXPECT_EQ(BitmapBytes(12, 1), 2);
  EXPECT_EQ(BitmapBytes(20, 1), 2);
}

TEST(DirectoryIndex, CountsTheWordsBeforeTheFirstZero) {
  Sector index{};
  EXPECT_EQ(CountDirectoryEntries(index), 0);
  // Fills the sector to its last word, so the count has to stop at 128 with no zero to end it.
  // Entry i is 0x100 + i.
  for (std::size_t i = 0; i < 128; ++i) {
    index[2 * i] = 0x01;
    index[2 * i + 1] = static_cast<std::uint8_t>(i);
  }
  EXPECT_EQ(CountDirectoryEntries(index), 128);
  // Clears word 5. The entries after it are still in the sector but lie behind the end and must
  // not be returned.
  index[10] = index[11] = 0;
  EXPECT_EQ(CountDirectoryEntries(index), 5);
  EXPECT_EQ(DirectoryEntries(index), (std::vector<std::uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104}));
  // A low byte of 0 is not the end: the word is 0x0100.
  Sector one{};
  one[0] = 0x01;
  EXPECT_EQ(CountDirectoryEntries(one), 1);
}

TEST(Subdirectories, AreTheHeaderEntriesWithAnIndexInHeaderOrder) {
  Sector h = Fresh();
  // An entry is ten bytes of blank-padded name and an index, high byte first. Three of them fill
  // bytes 20 to 55, just before the bitmap at 56, so entry must be 0 to 2.
  auto put = [&](int entry, const char* name, std::uint16_t index) {
    const int at = 20 + 12 * entry;
    std::fill(h.begin() + at, h.begin() + at + 10, ' ');
    std::copy(name, name + std::strlen(name), h.begin() + at);
    h[at + 10] = static_cast<std::uint8_t>(index >> 8);
    h[at + 11] = static_cast<std::uint8_t>(index);
  };
  // A fresh header has zeros in these bytes, hence no subdirectory.
  EXPECT_TRUE(Subdirectories(h).empty());
  put(0, "GAMES", 400);
  // An index of 0 means no subdirectory, whatever the name says, and leaves no gap in the result.
  put(1, "UNUSED", 0);
  put(2, "DOCS", 34);
  const auto dirs = Subdirectories(h);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].name, "GAMES     ");
  EXPECT_EQ(dirs[0].indexSector, 400);
  EXPECT_EQ(dirs[1].name, "DOCS      ");
  EXPECT_EQ(dirs[1].indexSector, 34);
}

// The arguments are side, track, sector, tracks per side and sectors per track.
TEST(ImageOffset, KeepsSideOneTracksInReverseOrder) {
  EXPECT_EQ(ImageOffset(0, 0, 0, 40, 9), 0u);
  EXPECT_EQ(ImageOffset(0, 1, 3, 40, 9), (9u + 3u) * 256u);
  // The first sector of side 1 in the image is its last track's.
  EXPECT_EQ(ImageOffset(1, 39, 0, 40, 9), 360u * 256u);
  // Track 0 of side 1 comes last, as track 2 * 40 - 1 = 79 of the image, but its sectors still
  // ascend: 79 * 9 + 8 = 719.
  EXPECT_EQ(ImageOffset(1, 0, 8, 40, 9), 719u * 256u);
  EXPECT_EQ(ImageOffset(1, 79, 35, 80, 36), (80u * 36u + 35u) * 256u);
}

}  // namespace
}  // namespace sx::ti99
