// The rescue map file: what it says of every sector, read back as written,
// and the files it refuses, each with the line at fault.
#include "rescue/rescue_map.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/ids.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"

namespace sx::rescue {
namespace {

// Builds small maps in memory, writes them as text or to files, and parses them back, comparing
// the whole map each time. Parsing and loading return failure and fill an error string, so the
// refusal tests look for a telling part of that message rather than its full wording. Tracks lie
// in one vector, cylinder by cylinder with head 0 before head 1, so on a two-headed disk track 3
// is 1/1 in the text. The last test holds a map against a disk's geometry and layout type, where
// an empty answer means they agree.
const DISK_GEOMETRY kSmall = support::Geometry(2, formats::kDos144, 2, 3, 512);

// Group 0's "FLEX DSK image": its tracks 0 and 1 keep sectors 0 to 9 only.
const DISK_GEOMETRY kFlex = support::Geometry(40, 0x0F10F1E3, 2, 18, 256);

TEST(RescueMap, ANewMapHasNothingTriedAndMarksWhatTheLayoutLeavesOut) {
  const RescueMap map = NewRescueMap(kFlex, 0, formats::LayoutChoice(9, 1));
  // One entry for each cylinder and head: 40 x 2 = 80. The assertion must stop the test here, as
  // the lines below index into the vector.
  ASSERT_EQ(map.tracks.size(), 80u);
  EXPECT_EQ(map.tracks[0][9].state, SectorState::NotTried);
  // Sector indices count from 0, so index 9 is the tenth and last one kept on this track and index
  // 10 the first left out.
  EXPECT_EQ(map.tracks[0][10].state, SectorState::NotKept);
  EXPECT_EQ(map.tracks[1][17].state, SectorState::NotKept);
  EXPECT_EQ(map.tracks[2][17].state, SectorState::NotTried);
  // Sectors the layout leaves out don't count as kept: 78 full tracks of 18 and two of 10 make
  // 1424 of the disk's 1440.
  EXPECT_EQ(map.Counts().Kept(), 78u * 18 + 2 * 10);
  EXPECT_FALSE(map.Done());
}

TEST(RescueMap, TextReadsBackAsTheSameMap) {
  RescueMap map = NewRescueMap(kSmall, 1, formats::LayoutChoice(0, 22));
  // Each entry is a state and its number of reads, written as a sign and a number: these three
  // become "+1 -4 +3".
  map.tracks[0] = {{SectorState::Good, 1}, {SectorState::Unreadable, 4}, {SectorState::Good, 3}};
  map.tracks[3][2] = {SectorState::Unreadable, 2};
  // Track 0 has good sectors, so the text needs a sum for it to be read back. Track 3 has an
  // unreadable sector but no good one, and so gets no sum line.
  map.sums[0] = 0x0123456789abcdefull;
  const std::string text = RescueMapText(map);
  EXPECT_NE(text.find("\nsectorix-rescue-map 2\nformat 0x00000002:1\ngeometry 2/2/3x512\n"
                      "layout 0:22 type 4\n0/0 +1 -4 +3\n0/1 ? ? ?\n1/0 ? ? ?\n1/1 ? ? -2\n"
                      "sum 0/0 0123456789abcdef\n"),
            std::string::npos)
      << text;
  std::string error;
  const auto back = ParseRescueMap(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, map);
  const MapCounts n = back->Counts();
  // Two good and one unreadable on track 0, one unreadable on track 3: the other 8 of the 12
  // sectors are untried.
  EXPECT_EQ(n.good, 2u);
  EXPECT_EQ(n.unreadable, 2u);
  EXPECT_EQ(n.notTried, 8u);
}

// A map of the first version has no sums: it is read, and a run sums it.
TEST(RescueMap, AMapOfTheFirstVersionIsReadWithoutSums) {
  std::string error;
  const auto map = ParseRescueMap(
      "sectorix-rescue-map 1\nformat 0x2:0\ngeometry 1/1/2x512\nlayout 0:0 type 0\n0/0 +1 ?\n",
      error);
  ASSERT_TRUE(map) << error;
  // Sector 0 is good and has no sum, which version 2 refuses; here the cleared flag tells the
  // caller that sums are still to be made.
  EXPECT_FALSE(map->summed);
  EXPECT_EQ(map->tracks[0][0], (SectorEntry{SectorState::Good, 1}));
}

// A map is read no further than its disk's map can be long.
TEST(RescueMap, OneLongerThanItsDiskCanNeedIsRefusedUnread) {
  support::TempDir dir;
  const RescueMap map = NewRescueMap(kSmall, 0, formats::LayoutChoice(0, 0));
  std::string text = RescueMapText(map);
  // The padding alone is as long as the bound, so with the map's own text before it the file must
  // exceed it.
  text.append(RescueMapBound(kSmall), '#');
  support::WriteFileBytes(dir.File("long.map"), std::string_view(text));
  RescueMap back;
  std::string error;
  EXPECT_FALSE(LoadRescueMap(dir.File("long.map"), back, error));
  EXPECT_NE(error.find("larger than a rescue map of a 2/2/3x512 disk can be"), std::string::npos)
      << error;
  // This device gives zero bytes without end, so the load can return only if it stops reading by
  // itself.
  EXPECT_FALSE(LoadRescueMap("/dev/zero", back, error));
  EXPECT_NE(error.find("not a rescue map"), std::string::npos) << error;
}

TEST(RescueMap, SavedWholeAndLoadedBack) {
  support::TempDir dir;
  const std::string path = dir.File("disk.map");
  const RescueMap map = NewRescueMap(kSmall, 0, formats::LayoutChoice(0, 0));
  std::string error;
  ASSERT_TRUE(SaveRescueMap(path, map, error)) << error;
  RescueMap back;
  ASSERT_TRUE(LoadRescueMap(path, back, error)) << error;
  EXPECT_EQ(back, map);
  // Counts the folder's entries: a temporary file left behind by the save would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing but the map is left in its folder";
  EXPECT_FALSE(LoadRescueMap(dir.File("none.map"), back, error));
  EXPECT_NE(error.find("none.map"), std::string::npos) << error;
}

struct BadMap {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters the test framework accepts there.
  const char* name;
  const char* text;
  const char* message;  // part of the error
};

constexpr const char* kHead = "sectorix-rescue-map 1\nformat 0x2:0\ngeometry 1/1/2x512\nlayout 0:0 type 0\n";

class RescueMapRefuses : public ::testing::TestWithParam<BadMap> {};

TEST_P(RescueMapRefuses, SayingWhichLine) {
  std::string error;
  EXPECT_FALSE(ParseRescueMap(GetParam().text, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RescueMapRefuses,
    ::testing::Values(
        BadMap{"Empty", "", "empty"},
        BadMap{"SomethingElse", "c00h00x02MFM C00 H00 R01 N02\n", "line 1: not a rescue map"},
        BadMap{"LaterVersion", "sectorix-rescue-map 3\n", "another version"},
        BadMap{"GoodWithoutASum", "sectorix-rescue-map 2\nformat 0x2:0\ngeometry 1/1/2x512\n"
                                  "layout 0:0 type 0\n0/0 +1 ?\n", "0/0 has sectors read good but no sum"},
        BadMap{"ASumOfNothing", "sectorix-rescue-map 2\nformat 0x2:0\ngeometry 1/1/2x512\n"
                                "layout 0:0 type 0\n0/0 ? ?\nsum 0/0 0000000000000000\n", "which has no sector read good"},
        BadMap{"BadSum", "sectorix-rescue-map 2\ngeometry 1/1/2x512\nsum 0/0 12\n", "line 3: bad sum 12"},
        BadMap{"NoGeometry", "sectorix-rescue-map 1\nformat 0x2:0\n", "ends before"},
        BadMap{"BadGeometry", "sectorix-rescue-map 1\ngeometry 80/3/18x512\n", "line 2: bad geometry"},
        BadMap{"MissingTrack", "sectorix-rescue-map 1\nformat 0x2:0\ngeometry 1/2/2x512\n"
                               "layout 0:0 type 0\n0/0 +1 +1\n", "without track 0/1"},
        BadMap{"TrackTwice", "sectorix-rescue-map 1\nformat 0x2:0\ngeometry 1/1/2x512\n"
                             "layout 0:0 type 0\n0/0 +1 +1\n0/0 +1 +1\n", "line 6: track 0/0 a second time"},
        BadMap{"TrackOffTheDisk", "sectorix-rescue-map 1\ngeometry 1/1/2x512\n1/0 ? ?\n", "no track 1/0"},
        BadMap{"ShortTrack", "sectorix-rescue-map 1\ngeometry 1/1/2x512\n0/0 ?\n", "has 1 sectors, not 2"},
        BadMap{"UnknownState", "sectorix-rescue-map 1\ngeometry 1/1/2x512\n0/0 ? *1\n", "bad sector field *1"},
        BadMap{"GoodWithoutARead", "sectorix-rescue-map 1\ngeometry 1/1/2x512\n0/0 ? +\n", "bad sector field +"},
        BadMap{"UntriedWithReads", "sectorix-rescue-map 1\ngeometry 1/1/2x512\n0/0 ? ?2\n", "bad sector field ?2"},
        BadMap{"BadLayoutType", "sectorix-rescue-map 1\nlayout 0:0 type 15\n", "bad layout"},
        BadMap{"UnknownLine", "sectorix-rescue-map 1\nspeed 300\n", "line 2: unknown line"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RescueMap, AMismatchNamesWhatDiffers) {
  RescueMap map = NewRescueMap(kSmall, 0, formats::LayoutChoice(0, 0));
  EXPECT_EQ(MapMismatch(map, kSmall, 0), "");
  // Same shape as the map's disk but another media type, so the format alone must be enough to
  // tell them apart.
  EXPECT_NE(MapMismatch(map, support::Geometry(2, formats::kDos720, 2, 3, 512), 0).find("format"),
            std::string::npos);
  EXPECT_NE(MapMismatch(map, support::Geometry(3, formats::kDos144, 2, 3, 512), 0).find("3/2/3x512"),
            std::string::npos);
  // The map was made with layout choice 0, whose type is 0; the message gives the map's type
  // first, then the one asked for.
  EXPECT_NE(MapMismatch(map, kSmall, 4).find("layout type 0, not 4"), std::string::npos);
  // Geometry and layout type still agree after this, so the mismatch can be found only by
  // comparing the sectors marked as left out with those the layout leaves out.
  map.tracks[1][1].state = SectorState::NotKept;
  EXPECT_NE(MapMismatch(map, kSmall, 0).find("not those of its layout"), std::string::npos);
}

}  // namespace
}  // namespace sx::rescue
