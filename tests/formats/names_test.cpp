// The short names of formats and layouts that command lines take, and the
// layout a file's extension asks for.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "emulator/physical_formats.h"
#include "formats/catalog.h"
#include "formats/layouts.h"

namespace sx::formats {
namespace {

// Lower case, digits and single dashes between them.
bool WellFormed(std::string_view key) {
  // The empty test comes first because front() and back() on an empty view are undefined.
  if (key.empty() || key.front() == '-' || key.back() == '-') return false;
  // A key such as "a--b" passes the test on its ends and the one on its characters, so the double
  // dash needs its own search.
  if (key.find("--") != std::string_view::npos) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

TEST(FormatNamesTest, EveryIdentifierHasOneWellFormedNameThatLeadsBackToIt) {
  // insert() reports false in its second member for a name already held, which is how two
  // identifiers sharing one name show up.
  std::set<std::string_view> seen;
  for (std::uint32_t id : CatalogIdentifiers()) {
    const std::string_view key = FormatKey(id);
    EXPECT_TRUE(WellFormed(key)) << std::hex << id << " '" << key << "'";
    EXPECT_TRUE(seen.insert(key).second) << "'" << key << "' named twice";
    EXPECT_EQ(FormatWithKey(key), id) << key;
  }
  // The count is pinned, so a format added to the catalog or taken out of it has to change this
  // number too.
  EXPECT_EQ(seen.size(), 204u);
}

TEST(FormatNamesTest, NamesAUserWouldGuess) {
  const std::map<std::string, std::uint32_t> expected = {
      {"dos-35-1440", 2},          {"dos-1440", 0x0F101440},   {"dos-35-720", 5},
      {"ti-dsdd-40", 0x0F109946},  {"ti-dsdd-40-dbl", 0x0F109947},
      {"ti-dsdd-40-16s", 0x0F109954}, {"amsdos-data-ss", 0x0F10A5D1},
      {"cbm1581", 0x0F10C158},     {"custom", CustomFormat},
  };
  for (const auto& [key, id] : expected) EXPECT_EQ(FormatWithKey(key), id) << key;
  // Keys match exactly: capitals, a missing dash or the identifier written as a number find
  // nothing. Nor does the empty key, although FormatKey answers an unknown identifier with it.
  for (std::string_view unknown : {"", "DOS-1440", "dos1440", "0x0F101440"})
    EXPECT_FALSE(FormatWithKey(unknown)) << unknown;
  for (std::uint32_t outside : {0u, 23u, 0x0F10FFFEu}) EXPECT_EQ(FormatKey(outside), "");
}

// The shape the catalog notes is the one the driver lays the format down in.
TEST(FormatNamesTest, CatalogGeometryIsTheDriversShape) {
  for (std::uint32_t id : CatalogIdentifiers()) {
    const auto g = CatalogGeometry(id);
    const emulator::PhysicalFormat* f = emulator::FindPhysicalFormat(id);
    // Both sides must know the format or neither. After this assertion a non-null f also means
    // that g holds a value, so the lines below may dereference it.
    ASSERT_EQ(g.has_value(), f != nullptr) << std::hex << id;
    if (!f) continue;
    EXPECT_EQ(g->Cylinders.QuadPart, f->cylinders) << std::hex << id;
    EXPECT_EQ(g->TracksPerCylinder, f->heads) << std::hex << id;
    EXPECT_EQ(g->SectorsPerTrack, f->sectors) << std::hex << id;
    EXPECT_EQ(g->BytesPerSector, f->BytesPerSector()) << std::hex << id;
    EXPECT_EQ(static_cast<std::uint32_t>(g->MediaType), id);
  }
  // "custom" has a name that leads to CustomFormat, but no fixed shape goes with it.
  EXPECT_FALSE(CatalogGeometry(CustomFormat));
  EXPECT_FALSE(CatalogGeometry(0));
}

TEST(LayoutNamesTest, EveryLayoutHasANameUniqueInItsGroupAndEveryGroupAPlainImage) {
  for (int group = 0; group < kLayoutGroupCount; ++group) {
    // A new set for each group: names may recur between groups, as "img" does in all of them.
    std::set<std::string_view> seen;
    const LayoutGroup layouts = LayoutGroupAt(group);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      EXPECT_TRUE(WellFormed(layouts[i].key)) << group << "/" << i;
      EXPECT_TRUE(seen.insert(layouts[i].key).second) << group << ": " << layouts[i].key;
      EXPECT_EQ(FindLayout(group, layouts[i].key), i);
    }
    // The plain image need not come first in its group, so its index is asked for and then checked
    // by both name and type.
    const std::size_t standard = StandardLayout(group);
    EXPECT_EQ(FindLayout(group, "img"), standard) << group;
    EXPECT_EQ(layouts[standard].type, 0) << group;
    EXPECT_FALSE(FindLayout(group, "nonesuch"));
  }
  // An index means something only together with its group: "v9t9" is 17 in group 0 but 13 in group
  // 1.
  EXPECT_EQ(FindLayout(0, "v9t9"), 17u);
  EXPECT_EQ(FindLayout(0, "d81"), 3u);
  EXPECT_EQ(FindLayout(1, "v9t9"), 13u);
}

struct FileCase {
  const char* format;
  const char* file;
  const char* layout;
  // True when the extension settled the layout, false when the plain image was the fallback.
  // "disk.img" and "disk.xyz" both give "img" for dos-1440 and differ only here.
  bool byExtension;
};

class LayoutForFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(LayoutForFileTest, TakesTheLayoutTheExtensionNames) {
  const FileCase& c = GetParam();
  const auto id = FormatWithKey(c.format);
  // An assertion, not an expectation, because the next lines dereference the result.
  ASSERT_TRUE(id) << c.format;
  const auto geometry = CatalogGeometry(*id);
  ASSERT_TRUE(geometry);
  const int group = LayoutGroupFor(*geometry);
  const LayoutFromName chosen = LayoutForFile(group, *id, c.file);
  EXPECT_EQ(LayoutGroupAt(group)[chosen.index].key, c.layout) << c.format << " " << c.file;
  EXPECT_EQ(chosen.byExtension, c.byExtension);
}

// Cases are named by number because a test name may not hold the dashes of the format names. The
// last two cases show that a dot in a folder name, or one that starts the file name, begins no
// extension.
INSTANTIATE_TEST_SUITE_P(
    Files, LayoutForFileTest,
    ::testing::Values(
        // Four layouts end in .dsk; the TI one is the TI format's own.
        FileCase{"ti-dsdd-40", "disk.dsk", "v9t9", true},
        FileCase{"ti-dsdd-40", "disk.img", "ti-img", true},
        FileCase{"ti-ssdd-40", "disk.DSK", "v9t9", true},
        // For others the .dsk layouts disagree: the plain image.
        FileCase{"dos-35-1440", "disk.dsk", "img", false},
        FileCase{"dos-35-1440", "disk.img", "img", true},
        FileCase{"dos-35-720", "disk.st", "st", true},
        FileCase{"cbm1581", "disk.d81", "d81", true},
        // Two layouts, one arrangement.
        FileCase{"dos-1440", "disk.hcs", "hcs", true},
        // Single-sided: every .dsk layout is the plain image.
        FileCase{"amsdos-data-ss", "disk.dsk", "img", true},
        FileCase{"flex-dsdd-40", "disk.dsk", "flex", true},
        FileCase{"flex-dsdd-40", "disk.img", "img", true},
        FileCase{"adfs-s", "games/ADFS.ADF", "adf", true},
        FileCase{"bbc-dfs-40-ss", "elite.ssd", "ssd", true},
        FileCase{"dos-1440", "disk.xyz", "img", false},
        FileCase{"dos-1440", "images.d/disk", "img", false},
        FileCase{"dos-1440", ".img", "img", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace sx::formats
