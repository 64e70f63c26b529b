// The geometry table, the TI format table with its compatibility lists, and
// the media descriptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "formats/ids.h"
#include "ti99/geometry.h"
#include "ti99/ti_formats.h"

namespace sx::ti99 {
namespace {

// Each row text follows from its fields: the key padded to 15, the label,
// the size right-aligned in four, "kB  #" and the number in three.
TEST(GeometryTable, RowTextsAgreeWithTheirFields) {
  ASSERT_EQ(GeometryTable().size(), 16u);
  // Indexed by density - 1, so a row's density must be 1, 2 or 3.
  static const char* const kDensity[] = {"SD", "DD", "HD"};
  for (const Geometry& g : GeometryTable()) {
    char text[64];
    // Four sectors of 256 bytes make a kB: 40 * 1 * 9 / 4 = 90. The parts add up to the 38
    // characters checked below: 15 for the key, 11 for the bracket, 4 for the size, 5 for the text
    // after it and 3 for the number.
    std::snprintf(text, sizeof text, "%-15s(%s/%s %dT)%4dkB  #%3d",
                  GeometryKey(g.tracks, g.sides, g.sectorsPerTrack).c_str(),
                  g.sides == 2 ? "DS" : "SS", kDensity[g.density - 1], g.tracks,
                  g.tracks * g.sides * g.sectorsPerTrack / 4, g.number);
    EXPECT_EQ(g.text, text);
    EXPECT_EQ(g.text.size(), 38u);
    EXPECT_EQ(RowKey(g), GeometryKey(g.tracks, g.sides, g.sectorsPerTrack));
    // Sixteen sectors per track only with double density.
    if (g.sectorsPerTrack == 16) {
      // The rule runs one way: double density also goes with 18 sectors, as in 80/2/18x256.
      EXPECT_EQ(g.density, 2);
    }
  }
}

// What a key should give. A number of 0 stands for no match, and an identifier or index of 0 for a
// format the geometry does not have.
struct LookUpCase {
  const char* key;
  int number;
  std::uint32_t first, second;
  int firstIndex, secondIndex;
};

class LookUp : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(LookUp, FindsTheGeometryAndItsFormatsSingleStepFirst) {
  const LookUpCase& c = GetParam();
  const GeometryMatch m = LookUpGeometry(c.key);
  EXPECT_EQ(m.found, c.number != 0);
  EXPECT_EQ(m.number, c.number);
  EXPECT_EQ(m.identifier[0], c.first);
  EXPECT_EQ(m.identifier[1], c.second);
  EXPECT_EQ(m.formatIndex[0], c.firstIndex);
  EXPECT_EQ(m.formatIndex[1], c.secondIndex);
  // Index 0 is the table's empty entry, so a missing format must come with an empty description.
  EXPECT_EQ(m.description[0], FormatAt(c.firstIndex).name);
  EXPECT_EQ(m.description[1], FormatAt(c.secondIndex).name);
}

// The 40-track geometries here have a single-step and a double-step format, in that order; the
// 80-track ones have one and leave the second slot 0. The last four keys find nothing: 40/2/9x2560
// shows that a known beginning is not enough. The tests are numbered because the slashes in the
// keys could not appear in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookUp,
    ::testing::Values(LookUpCase{"40/1/9x256", 1, formats::kTiSsSd40, formats::kTiSsSd40Dbl, 1, 2},
                      LookUpCase{"40/2/9x256", 2, formats::kTiDsSd40, formats::kTiDsSd40Dbl, 3, 4},
                      LookUpCase{"40/2/36x256", 6, formats::kTiDsHd40, formats::kTiDsHd40Dbl, 11, 12},
                      LookUpCase{"80/2/18x256", 10, formats::kTiDsDd80, 0, 16, 0},
                      LookUpCase{"80/2/36x256", 12, formats::kTiDsHd80, 0, 18, 0},
                      LookUpCase{"40/1/16x256", 13, formats::kTiSsDd40x16, formats::kTiSsDd40x16Dbl, 19, 20},
                      LookUpCase{"80/2/16x256", 16, formats::kTiDsDd80x16, 0, 24, 0},
                      LookUpCase{"40/0/9x256", 0, 0, 0, 0, 0},
                      LookUpCase{"-- not a V9T9 Disk", 0, 0, 0, 0, 0},
                      LookUpCase{"40/2/9x2560", 0, 0, 0, 0, 0},
                      LookUpCase{"", 0, 0, 0, 0, 0}),
    [](const auto& info) { return "Geometry" + std::to_string(info.index); });

TEST(FormatTable, HoldsTheTwentyFourTiFormatsOnceEachAfterNone) {
  const auto table = FormatTable();
  ASSERT_EQ(table.size(), 25u);
  EXPECT_EQ(table[0].identifier, 0u);
  EXPECT_TRUE(table[0].name.empty());
  std::set<std::uint32_t> ids;
  std::set<int> geometries;
  for (int i = 1; i <= kTiFormatCount; ++i) {
    const TiFormat& f = table[i];
    ids.insert(f.identifier);
    geometries.insert(f.geometry);
    // The lookup must return the entry's own position, which a duplicate identifier would break
    // for one of the two.
    EXPECT_EQ(FormatIndexOf(f.identifier), i);
    // The name ends in the identifier, "&HF109940".
    char tail[16];
    // %X writes no leading zero, so an identifier such as 0x0F10994F would come out as &HF10994F.
    std::snprintf(tail, sizeof tail, "&H%X", static_cast<unsigned>(f.identifier));
    EXPECT_TRUE(f.name.ends_with(tail)) << f.name;
    // The stepping letter sits where the formatter looks for it.
    const Geometry& g = *GeometryNumber(f.geometry);
    // Formats with 40 tracks need the letter to tell single from double stepping; the names of
    // 80-track ones are not checked for it.
    if (g.tracks == 40) {
      EXPECT_TRUE(HasStepping(f.name, 'S') || HasStepping(f.name, 'D')) << f.name;
    }
  }
  // The sets drop repeats, so full counts show that no identifier occurs twice and that sixteen
  // different geometries have a format.
  EXPECT_EQ(ids.size(), 24u);
  EXPECT_EQ(geometries.size(), 16u);
  EXPECT_EQ(FormatIndexOf(formats::kTiDsDd80), 16);
  EXPECT_EQ(FormatIndexOf(0x0F10994F), 0);
  EXPECT_EQ(FormatIndexOf(0), 0);
  // One past the last index and a negative one both get the empty entry.
  EXPECT_EQ(FormatAt(25).identifier, 0u);
  EXPECT_EQ(FormatAt(-1).identifier, 0u);
}

// The result says which image identifier fits the disk: 1 for image1, 2 for image2, 0 for neither.
struct CompatibleCase {
  const char* name;
  std::uint32_t disk, image1, image2;
  int result;
};

class Compatible : public ::testing::TestWithParam<CompatibleCase> {};

TEST_P(Compatible, FollowsTheDisksListInOrder) {
  const CompatibleCase& c = GetParam();
  EXPECT_EQ(FindCompatibleFormat(c.disk, c.image1, c.image2), c.result);
}

// An image brings up to two identifiers, single step first. The double-step 40-track disk matches
// the double-step one and gives 2, while the 80-track disks match the single-step one and give 1.
// An image identifier of 0 must match nothing, and kTiDsDd80 is not on its own list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compatible,
    ::testing::Values(
        // Format 14 (DS/SD 80T) takes an image of geometry #1 (40/1/9).
        CompatibleCase{"DsSd80TakesSsSd40", formats::kTiDsSd80, formats::kTiSsSd40, formats::kTiSsSd40Dbl, 1},
        // Format 1 takes nothing, an 80-track image least of all.
        CompatibleCase{"SsSd40TakesNothing", formats::kTiSsSd40, formats::kTiSsSd80, 0, 0},
        CompatibleCase{"DoubleStepMatchesTheSecond", formats::kTiDsSd40Dbl, formats::kTiSsSd40, formats::kTiSsSd40Dbl, 2},
        CompatibleCase{"DsDd80TakesDsDd40SingleStep", formats::kTiDsDd80, formats::kTiDsDd40, formats::kTiDsDd40Dbl, 1},
        CompatibleCase{"DsDd80TakesSsDd80", formats::kTiDsDd80, formats::kTiSsDd80, 0, 1},
        CompatibleCase{"DsDd80TakesNotItself", formats::kTiDsDd80, formats::kTiDsDd80, 0, 0},
        CompatibleCase{"SixteenSectors", formats::kTiDsDd80x16, formats::kTiDsDd40x16, formats::kTiDsDd40x16Dbl, 1},
        CompatibleCase{"NoSixteenOnEighteen", formats::kTiDsDd80, formats::kTiDsDd40x16, formats::kTiDsDd40x16Dbl, 0},
        CompatibleCase{"NotTi", 2, formats::kTiSsSd40, formats::kTiSsSd40Dbl, 0},
        CompatibleCase{"ImageOfNoFormat", formats::kTiDsSd80, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MediaCase {
  std::uint32_t id;
  const char* text;
};

class Media : public ::testing::TestWithParam<MediaCase> {};

TEST_P(Media, DescribesTheIdentifier) { EXPECT_EQ(MediaDescription(GetParam().id), GetParam().text); }

// Identifier 26 has no text of its own and comes back in hexadecimal, &H1A. The sizes in the TI
// texts follow from the geometry: 40 * 2 * 18 / 4 = 360 kB for kTiDsDd40Dbl. Having a constant
// does not imply a description, as kDos800 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Media,
    ::testing::Values(
        MediaCase{0, "Format type 0 = unknown"},
        MediaCase{2, "MS DOS 3.5, 1.44MB, 512 bytes/sector"},
        MediaCase{19, "MS DOS 5.25, 1.23MB, 1024 bytes/sector"},
        MediaCase{25, "3.5, 32Mb Floppy"},
        MediaCase{26, "Format type &H1A ... description n/a."},
        MediaCase{formats::kTiSsSd40, "TI-99/4A SS/SD 40T SngStep 90kB, 9 sect/trk, 256 b/sect"},
        MediaCase{formats::kTiDsDd40Dbl, "TI-99/4A DS/DD 40T DblStep 360kB, 18 sect/trk, 256 b/sect"},
        MediaCase{formats::kTiSsHd80, "TI-99/4A SS/HD 80T 720kB, 36 sect/trk, 256 b/sect"},
        MediaCase{formats::kTiDsHd80, "TI-99/4A DS/HD 80T 1440kB, 36 sect/trk, 256 b/sect"},
        MediaCase{formats::kTiSsDd40x16Dbl, "TI-99/4A SS/DD 40T DblStep 160kB, 16 sect/trk, 256 b/sect"},
        MediaCase{formats::kTiDsDd80, "TI-99/4A DS/DD 80T 720kB, 18 sect/trk, 256 b/sect"},
        MediaCase{0x0F10994F, "Format type &HF10994F ... description n/a."},
        MediaCase{formats::kDos800, "Format type &HF100800 ... description n/a."}),
    [](const auto& info) { return "Id" + std::to_string(info.index); });

}  // namespace
}  // namespace sx::ti99
