// What `sectorix` takes for a format, a layout and a geometry.
#include <gtest/gtest.h>

#include <string>

#include "cli/sectorix/names.h"
#include "formats/catalog.h"

namespace sx::cli {
namespace {

struct FormatCase {
  const char* text;
  std::uint32_t id;        // 0: refused
  std::uint32_t nameIndex;
};

TEST(FormatArgTest, TakesNamesAndIdentifiersWithTheirNameIndex) {
  // A colon picks one of the names that share an identifier: "2:5" is taken and "2:6" refused, so
  // 5 is the last name of format 2. 0x1F10FFFF0 has nine hex digits and does not fit 32 bits.
  const FormatCase cases[] = {
      {"ti-dsdd-40", 0x0F109946, 0}, {"0x0F109946", 0x0F109946, 0}, {"0x0f109946", 0x0F109946, 0},
      {"252746054", 0x0F109946, 0},  {"dos-35-1440:5", 2, 5},        {"2:5", 2, 5},
      {"4th-dimension", 0x0F104D80, 0},
      // The driver may know formats the catalog does not name.
      {"0x0F10FF01", 0x0F10FF01, 0},
      {"TI-DSDD-40", 0x0F109946, 0}, {"Dos-35-1440:1", 2, 1}, {"ti", 0, 0}, {"", 0, 0}, {"0", 0, 0}, {"2:6", 0, 0}, {"2:", 0, 0},
      {"-2", 0, 0}, {"0x1F10FFFF0", 0, 0}, {"ti-dsdd-40:1", 0, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const auto arg = ParseFormatArg(c.text, why);
    // The id column is also the verdict, which is why "0" itself counts as refused.
    ASSERT_EQ(arg.has_value(), c.id != 0) << why;
    if (!arg) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(arg->id, c.id);
    EXPECT_EQ(arg->nameIndex, c.nameIndex);
  }
}

TEST(FormatArgTest, EveryIdentifierReadsBackFromItsTextAndItsName) {
  for (std::uint32_t id : formats::CatalogIdentifiers()) {
    std::string why;
    EXPECT_EQ(ParseFormatArg(FormatIdText(id), why)->id, id) << why;
    EXPECT_EQ(ParseFormatArg(std::string(formats::FormatKey(id)), why)->id, id) << why;
  }
  EXPECT_EQ(FormatIdText(2), "2");
  EXPECT_EQ(FormatIdText(0x0F109946), "0x0F109946");
  EXPECT_EQ(FormatLabel(0x0F109946), "ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep)");
  // The second argument picks the name shown beside the identifier; the unlisted identifier below
  // is shown as its number alone.
  EXPECT_EQ(FormatLabel(2, 2), "dos-35-1440 (2, Roland S7xx HD-disk)");
  EXPECT_EQ(FormatLabel(0x0F10FF01), "0x0F10FF01");
}

TEST(LayoutArgTest, TakesANameOrAnIndexOfTheGroupAndListsTheGroupOtherwise) {
  std::string why;
  // An index counts within its group, so a name can be valid in one and refused in another: v9t9
  // is 17 in group 0 and unknown in group 9.
  EXPECT_EQ(ParseLayoutArg(0, "v9t9", why), 17u);
  EXPECT_EQ(ParseLayoutArg(0, "17", why), 17u);
  EXPECT_EQ(ParseLayoutArg(9, "flex", why), 1u);
  EXPECT_FALSE(ParseLayoutArg(9, "v9t9", why));
  EXPECT_EQ(why,
            "'v9t9' is not a layout of this format; its layouts are data-only, flex, img, "
            "cylinder-padded, bin (or their indexes 0 to 4)");
  // Group 9 has five layouts, 0 to 4, so 5 is the first index past its end.
  EXPECT_FALSE(ParseLayoutArg(9, "5", why));
  EXPECT_EQ(LayoutLabel(0, 17), "v9t9 (17, TI-99/4A V9T9 dsk format)");
}

TEST(GeometryArgTest, TakesTheShapesAFloppyCanHave) {
  const auto g = ParseGeometryArg("40/2/18x256");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Cylinders.QuadPart, 40);
  EXPECT_EQ(g->TracksPerCylinder, 2u);
  EXPECT_EQ(g->SectorsPerTrack, 18u);
  EXPECT_EQ(g->BytesPerSector, 256u);
  // Refused in turn: three heads, no cylinders, no sector size, x in place of the slashes, empty
  // text and a sector of zero bytes.
  for (const char* bad : {"80/3/18x512", "0/2/18x512", "80/2/18", "80x2x18x512", "", "80/2/18x0"})
    EXPECT_FALSE(ParseGeometryArg(bad)) << bad;
}

}  // namespace
}  // namespace sx::cli
