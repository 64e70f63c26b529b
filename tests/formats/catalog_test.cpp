/*
 * Tests the floppy format catalog from its tables up to the live drive query. The first tests hold
 * the identifiers, name lists and per-format notes against exact counts and texts. The middle ones
 * follow a geometry through its size text and description into list rows, and the rows through the
 * name filter. The last group runs QueryDriveFormats against MediaTypesDriver, which scripts the
 * reply to each open and request, while RecordingIo wraps it and keeps the calls for the checks.
 * The total of 275 names recurs in several tests, so adding a name to the table means updating
 * them together.
 */
#include "formats/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/requests.h"
#include "formats/ids.h"
#include "platform/device_io.h"
#include "platform/scoped_io.h"
#include "tests/support/client_tag.h"
#include "tests/support/geometry.h"
#include "tests/support/recording_io.h"

namespace sx::formats {
namespace {

using support::Geometry;
using support::kClientTag;

// DISK_GEOMETRY is a plain C struct without an equality operator, so the fields are compared one
// by one. The cylinder count goes through QuadPart so that all 64 bits take part.
bool Same(const DISK_GEOMETRY& a, const DISK_GEOMETRY& b) {
  return a.Cylinders.QuadPart == b.Cylinders.QuadPart && a.MediaType == b.MediaType &&
         a.TracksPerCylinder == b.TracksPerCylinder && a.SectorsPerTrack == b.SectorsPerTrack &&
         a.BytesPerSector == b.BytesPerSector;
}

// Copies the list into owned strings so that gtest can compare and print it as one vector. An
// unlisted identifier needs no special handling, because it yields the single name "Unknown".
std::vector<std::string> Names(std::uint32_t id) {
  const auto names = FormatNames(id);
  return {names.begin(), names.end()};
}

// ---- Name table -----------------------------------------------------------

// Properties of the transcribed table: a dropped, doubled or misplaced row, or
// a list split at the wrong place, changes one of them.
TEST(NameTable, HoldsEveryIdentifierOnceInAscendingOrderWithAllNames) {
  const auto ids = CatalogIdentifiers();
  ASSERT_EQ(ids.size(), 204u);
  // The search stops at the first neighbouring pair whose left side is greater than or equal to
  // its right side. Reaching the end therefore rules out both a wrong order and a duplicate.
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end())
      << "identifiers must be strictly ascending (and so unique)";

  std::size_t names = 0;
  for (std::uint32_t id : ids) {
    const auto list = FormatNames(id);
    names += list.size();
    for (std::string_view name : list) {
      EXPECT_FALSE(name.empty()) << std::hex << id;
      // A semicolon or an outer blank left inside a name is the trace of a list that was split at
      // the wrong place.
      EXPECT_EQ(name.find(';'), std::string_view::npos) << name;
      EXPECT_NE(name.front(), ' ') << name;
      EXPECT_NE(name.back(), ' ') << name;
    }
    // "Unknown" alone is the answer for unlisted identifiers, so a listed one must give something
    // else. Whole lists are compared, so a real name such as "Unknown (Ensoniq SQ80?)" still
    // passes.
    EXPECT_NE(Names(id), std::vector<std::string>{"Unknown"}) << std::hex << id;
  }
  // Counts list entries, not distinct names: a list shared by two identifiers is added twice. The
  // total exceeds 204 because one identifier can carry several names.
  EXPECT_EQ(names, 275u);

  // The standard media types 1 to 22 are all named; everything else is extended.
  for (std::uint32_t id = 1; id <= 22; ++id) EXPECT_EQ(ids[id - 1], id);
  // Index 22 is the 23rd entry, the first one after the standard types 1 to 22.
  EXPECT_EQ(ids[22], kDos160Ext);
  EXPECT_EQ(ids.back(), CustomFormat);
}

TEST(NameTable, UnknownIdentifiersHaveTheSingleNameUnknown) {
  // 0 and 23 lie directly outside the standard types 1 to 22, and 0xFFFFFFFF is the largest 32-bit
  // identifier. The others fall between or beside extended ones.
  for (std::uint32_t id : {0u, 23u, 0x0F10FFFEu, 0x0F10994Fu, 0x0F100000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Names(id), std::vector<std::string>{"Unknown"}) << std::hex << id;
  }
}

TEST(NameTable, IdentifiersMayShareOneNameList) {
  // This comparison alone would also pass if both lookups fell back to "Unknown"; the next one
  // rules that out by fixing the text.
  EXPECT_EQ(Names(kTiSsDd40x16), Names(kTiSsDd40));
  EXPECT_EQ(Names(kTiSsDd40), std::vector<std::string>{"TI-99/4A SS/DD 40T SngStep"});
}

// One lookup to check: the identifier must have exactly count names, and the one at the zero-based
// index must read as name. Keep index below count, because the count is the only bound the test
// checks.
struct NameCase {
  std::uint32_t id;
  std::size_t count;
  std::size_t index;
  const char* name;
};
// gtest prints parameters through this operator and would otherwise dump the bytes of the struct.
// std::hex stays in force on a stream, so std::dec has to come before the index: NameCase{2, 6, 5}
// prints as 0x2[5].
std::ostream& operator<<(std::ostream& os, const NameCase& c) {
  return os << std::hex << "0x" << c.id << std::dec << "[" << c.index << "]";
}

class NameSpotCheck : public testing::TestWithParam<NameCase> {};

TEST_P(NameSpotCheck, MatchesTheCatalogText) {
  const NameCase& c = GetParam();
  const auto names = FormatNames(c.id);
  // Must be fatal, because a list shorter than expected would let the index below run past its
  // end.
  ASSERT_EQ(names.size(), c.count) << std::hex << c.id;
  EXPECT_EQ(names[c.index], c.name);
}

// A row with an index above 0 fixes a position as well as a length. Identifier 5, for example,
// must have 9 names with "Didaktik (Spectrum) D80" as the last, at index 8.
INSTANTIATE_TEST_SUITE_P(
    Table, NameSpotCheck,
    testing::Values(NameCase{1, 1, 0, "DOS 5.25\" 1.2MB"},
                    NameCase{2, 6, 0, "DOS 3.5\" 1.44MB"},
                    NameCase{2, 6, 5, "E-mu ESi"},
                    NameCase{5, 9, 8, "Didaktik (Spectrum) D80"},
                    NameCase{8, 1, 0, "DOS 5.25\" 320kB (1024-byte sectors)"},
                    NameCase{11, 1, 0, "Removable disk"},
                    NameCase{12, 1, 0, "Fixed disk"},
                    NameCase{16, 8, 1, "5.25\" Atari ST DSDD"},
                    NameCase{22, 1, 0, "DOS 8\" 256kB"},
                    NameCase{kDos800, 7, 3, "Ensoniq EPS, ASR-10 & compatibles DD-disk"},
                    NameCase{kDos320x1024, 1, 0, "DOS 320kB (1024 bytes/sector)"},
                    NameCase{kHp2100, 1, 0, "8\" HP-2100"},
                    NameCase{kHeathH89Part, 1, 0, "Heath H-89 HDOS (**part format**)"},
                    NameCase{kTiDsDd80, 1, 0, "TI-99/4A DS/DD 80T"},
                    NameCase{kAkaiHd, 4, 3, "GEM S2/S3 Synthesizer"},
                    NameCase{kAkaiS950Hd, 1, 0, "AKAI S950 HD-disk [unconfirmed]"},
                    NameCase{kAbbIrbL6, 1, 0, "ABB/Asea Robot IRB L6/0293 3.5\""},
                    NameCase{kAdfsS, 2, 1, "Timex 2048 FDD3000 SS"},
                    NameCase{kBbcMaster512DosPlus, 5, 4, "CP/M 2.2"},
                    NameCase{kBetaDisk80Ss, 3, 1, "ABB/Asea Robot IRB2000 S3 PS130/6-45-P.3084"},
                    NameCase{kTrsdos23, 1, 0, "Tandy TRSDOS 2.3"},
                    NameCase{kCpm80, 8, 7, "Heath H-89 HDOS"},
                    NameCase{kEnsoniqEps16Dd, 5, 4, "Hector CP/M"},
                    NameCase{kEnsoniqSq80, 1, 0, "Unknown (Ensoniq SQ80?)"},
                    NameCase{kBrandil, 1, 0, "Brandil format (unnamed)"},
                    NameCase{kCustom, 1, 0, "Unknown uniform custom format"}));

// ---- Per-format notes -----------------------------------------------------

TEST(FormatNotes, OnlyDos800kHasAnExplicitSectorOrder) {
  for (std::uint32_t id : CatalogIdentifiers()) {
    // Comparing with the condition covers both directions in one pass: kDos800 has to answer true
    // and each other catalog identifier false.
    EXPECT_EQ(HasExplicitSectorOrder(id), id == kDos800) << std::hex << id;
  }
  // Ties the driver's constant to the catalog. If the two numberings drift apart, the first name
  // found under the driver's value is no longer this one.
  EXPECT_EQ(FormatNames(driver::kSectorListFormat)[0], "DOS 800kB");
}

TEST(FormatNotes, TiFormatsAreExactlyTheTiNamedIdentifiers) {
  std::size_t ti = 0;
  for (std::uint32_t id : CatalogIdentifiers()) {
    // Only the first name of each list is looked at, and the prefix includes the blank after
    // "TI-99/4A".
    const bool named = FormatNames(id)[0].starts_with("TI-99/4A ");
    EXPECT_EQ(IsTiFormat(id), named) << std::hex << id;
    ti += named;
  }
  // The loop would also pass if no name had the prefix and IsTiFormat always answered false; the
  // count excludes that. Each match adds 1, since a bool converts to 0 or 1.
  EXPECT_EQ(ti, 24u);
  // Whole identifiers, not the range they sit in.
  EXPECT_FALSE(IsTiFormat(0x0F10994F));
  EXPECT_FALSE(IsTiFormat(0x0F109960));
}

// Compared as a whole, so the blank lines and the final newline are part of the expected text.
constexpr std::string_view kTrsdosText =
    "To use this format you MUST HAVE THE Corvane DRIVER INSTALLED.\n\n"
    "The Corvane driver replaces the \"Floppy disk controller\" on your system.\n\n"
    "THE PC HARDWARE CANNOT WRITE AN IDENTICAL COPY OF THIS FORMAT.\n\n"
    "• Original equipment may not be able to read this format without modification.\n"
    "• The PC will use a DDAM of 0xF8 on track 17.\n"
    "• The PC will use a DAM of 0xFB on all other tracks.\n"
    "• The original format used a DDAM of 0xFA.\n";

// Shares its first two paragraphs with kTrsdosText; a change to that common wording has to be made
// in both constants.
constexpr std::string_view kDdamText =
    "To use this format you MUST HAVE THE Corvane DRIVER INSTALLED.\n\n"
    "The Corvane driver replaces the \"Floppy disk controller\" on your system.\n\n"
    "YOUR PC HARDWARE MUST SUPPORT DDAMs FOR THIS FORMAT TO WORK.\n";

TEST(FormatNotes, CorvaneNoticesGoExactlyToTrsdosAndTheTiHighDensityFormats) {
  const std::set<std::uint32_t> tiHd = {kTiSsHd40, kTiSsHd40Dbl, kTiDsHd40,
                                        kTiDsHd40Dbl, kTiSsHd80, kTiDsHd80};
  std::size_t notices = 0;
  for (std::uint32_t id : CatalogIdentifiers()) {
    const FormatNotice* notice = FormatNoticeFor(id);
    if (id == kTrsdos23) {
      // Fatal, because the next line dereferences the pointer.
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->text, kTrsdosText);
    } else if (tiHd.contains(id)) {
      ASSERT_NE(notice, nullptr) << std::hex << id;
      EXPECT_EQ(notice->text, kDdamText);
    } else {
      EXPECT_EQ(notice, nullptr) << std::hex << id;
      // Formats without a notice skip the title check and the count below, which both need a
      // notice that exists.
      continue;
    }
    EXPECT_EQ(notice->title, "Format Requires Corvane");
    ++notices;
  }
  // One for kTrsdos23 plus the six in tiHd. The count also proves that all seven identifiers occur
  // in the catalog, which the loop alone would not notice.
  EXPECT_EQ(notices, 7u);
  EXPECT_EQ(FormatNoticeFor(0), nullptr);
  // The bullet is kept as UTF-8 until the toolkit converts it.
  EXPECT_NE(FormatNoticeFor(kTrsdos23)->text.find("\xE2\x80\xA2 The PC"), std::string_view::npos);
}

// ---- Texts ----------------------------------------------------------------

struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};
std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.bytes; }

class SizeTextTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTest, FollowsTheUnitBoundaries) {
  EXPECT_EQ(SizeText(GetParam().bytes), GetParam().text);
}

// The rows sit on both sides of each unit change: bytes below 1024, kB below 2^30, MB below 2^40,
// and GB from there on. Each unit divides by its own power of 1024, so 256256 / 1024 gives
// 250.25kB, and 2^30 / 2^20 makes the first MB value 1024, not 1.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeTextTest,
    testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1000, "1000 bytes"},
                    SizeCase{1023, "1023 bytes"}, SizeCase{1024, "1kB"},
                    SizeCase{1025, "1.00098kB"},  // six significant digits
                    SizeCase{92160, "90kB"}, SizeCase{256256, "250.25kB"},
                    SizeCase{1474560, "1440kB"},
                    // Below a gigabyte everything stays in kB, in %g's exponent form.
                    SizeCase{(std::uint64_t{1} << 30) - 1, "1.04858e+06kB"},
                    SizeCase{std::uint64_t{1} << 30, "1024MB"},
                    SizeCase{(std::uint64_t{1} << 40) - 1, "1.04858e+06MB"},
                    SizeCase{std::uint64_t{1} << 40, "1024GB"},
                    SizeCase{UINT64_MAX, "1.71799e+10GB"}));

TEST(GeometryQuantities, DeriveTrackCylinderAndTotalSizes) {
  // The arguments are cylinders, media type, tracks per cylinder, sectors per track and bytes per
  // sector. So 18 x 512 = 9216 bytes per track, 80 x 2 = 160 tracks, 2 x 9216 = 18432 bytes per
  // cylinder, and 80 x 18432 = 1474560 in total.
  const DISK_GEOMETRY g = Geometry(80, 2, 2, 18, 512);
  EXPECT_EQ(BytesPerTrack(g), 9216u);
  EXPECT_EQ(TrackCount(g), 160u);
  EXPECT_EQ(BytesPerCylinder(g), 18432u);
  EXPECT_EQ(TotalBytes(g), 1474560u);
  // The total is 64-bit even where cylinders x bytes per cylinder overflows 32 bits.
  EXPECT_EQ(TotalBytes(Geometry(std::int64_t{1} << 32, 2, 1, 1, 256)), std::uint64_t{1} << 40);
}

struct DescriptionCase {
  DISK_GEOMETRY geometry;
  const char* name;
  const char* text;
};
std::ostream& operator<<(std::ostream& os, const DescriptionCase& c) { return os << c.text; }

class FormatDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(FormatDescriptionTest, WritesGeometryNameAndSize) {
  EXPECT_EQ(FormatDescription(GetParam().geometry, GetParam().name), GetParam().text);
}

// The text is cylinders/heads/sectors x bytes, the name in brackets, then the size: 77 x 2 x 18 x
// 256 = 709632 bytes, or 693kB. With zero cylinders or zero sectors the total is 0 and the size
// reads "(Unknown size)". An empty name empties the whole text, even for a valid geometry.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDescriptionTest,
    testing::Values(
        DescriptionCase{Geometry(80, kDos144Ext, 2, 18, 512), "DOS 1.44MB",
                        "80/2/18x512 (DOS 1.44MB) 1440kB"},
        DescriptionCase{Geometry(0, kDos144Ext, 2, 18, 512), "DOS 1.44MB",
                        "0/2/18x512 (DOS 1.44MB) (Unknown size)"},
        DescriptionCase{Geometry(40, kTiSsSd40, 1, 0, 256), "TI-99/4A SS/SD 40T SngStep",
                        "40/1/0x256 (TI-99/4A SS/SD 40T SngStep) (Unknown size)"},
        DescriptionCase{Geometry(40, kTiSsSd40, 1, 9, 256), "TI-99/4A SS/SD 40T SngStep",
                        "40/1/9x256 (TI-99/4A SS/SD 40T SngStep) 90kB"},
        DescriptionCase{Geometry(77, kNewdos80Ds77, 2, 18, 256),
                        "Tandy TRS-80 Model 1 NEWDOS/80 v2.0 77-track DS",
                        "77/2/18x256 (Tandy TRS-80 Model 1 NEWDOS/80 v2.0 77-track DS) 693kB"},
        // Cylinders are printed as an unsigned 64-bit number.
        DescriptionCase{Geometry(std::int64_t{1} << 32, 2, 1, 1, 256), "big",
                        "4294967296/1/1x256 (big) 1024GB"},
        DescriptionCase{Geometry(80, 2, 2, 18, 512), "", ""}));

TEST(FormatDescriptionAt, UsesTheNameAtTheIndexAndIsEmptyPastTheLast) {
  const DISK_GEOMETRY g = Geometry(80, kDos800, 2, 10, 512);
  EXPECT_EQ(FormatDescriptionAt(g, 0), "80/2/10x512 (DOS 800kB) 800kB");
  // kDos800 has seven names, so 6 is the last valid index and 7 the first that gives an empty
  // text.
  EXPECT_EQ(FormatDescriptionAt(g, 6), "80/2/10x512 (E-mu EIII) 800kB");
  EXPECT_EQ(FormatDescriptionAt(g, 7), "");
  // An unlisted identifier still has one name at index 0, so it gets a full description instead of
  // an empty one.
  EXPECT_EQ(FormatDescriptionAt(Geometry(80, 0x0F10FFFE, 2, 18, 512), 0),
            "80/2/18x512 (Unknown) 1440kB");
}

// ---- Format lists ---------------------------------------------------------

TEST(AddDriveEntries, GivesOneRowPerNameWithTheGeometryCopied) {
  const DISK_GEOMETRY dos800 = Geometry(80, kDos800, 2, 10, 512);
  FormatList list;
  // One reported geometry becomes seven rows, one per name of kDos800, and the return value counts
  // rows, not geometries.
  ASSERT_EQ(AddDriveEntries(list, std::span(&dos800, 1)), 7u);
  ASSERT_EQ(list.size(), 7u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].identifier, kDos800);
    EXPECT_EQ(list[i].nameIndex, i);
    ASSERT_TRUE(list[i].geometry.has_value());
    EXPECT_TRUE(Same(*list[i].geometry, dos800));
  }
  EXPECT_EQ(list.front().text, "80/2/10x512 (DOS 800kB) 800kB");
  EXPECT_EQ(list.back().text, "80/2/10x512 (E-mu EIII) 800kB");
}

TEST(AddDriveEntries, AppendsInTheDriversOrderAndCountsOnlyItsOwnRows) {
  FormatList list;
  // Puts a row in the list first, so that a return value equal to the list size (7) can be told
  // from the number of rows added (6).
  AddNameOnlyEntries(list, CustomFormat);
  const std::vector<DISK_GEOMETRY> reported = {Geometry(80, 0x0F10FFFE, 2, 18, 512),
                                               Geometry(80, kAkaiHd, 2, 10, 1024),
                                               Geometry(80, 1, 2, 15, 512)};
  // One row for the unlisted identifier, four for the names of kAkaiHd and one for type 1. The
  // input is not in identifier order, which shows that the rows are not sorted.
  EXPECT_EQ(AddDriveEntries(list, reported), 6u);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].text, "Unknown uniform custom format");
  EXPECT_EQ(list[1].text, "80/2/18x512 (Unknown) 1440kB");
  EXPECT_EQ(list[1].identifier, 0x0F10FFFEu);
  EXPECT_EQ(list[2].text, "80/2/10x1024 (AKAI S-series HD-disk) 1600kB");
  EXPECT_EQ(list[5].text, "80/2/10x1024 (GEM S2/S3 Synthesizer) 1600kB");
  EXPECT_EQ(list[5].nameIndex, 3u);
  EXPECT_EQ(list[6].text, "80/2/15x512 (DOS 5.25\" 1.2MB) 1200kB");
  EXPECT_EQ(list[6].nameIndex, 0u);
  // An empty report is valid input: it adds nothing and leaves the earlier rows in place.
  EXPECT_EQ(AddDriveEntries(list, {}), 0u);
  EXPECT_EQ(list.size(), 7u);
}

TEST(AddNameOnlyEntries, GivesBareNamesWithoutGeometry) {
  FormatList list;
  EXPECT_EQ(AddNameOnlyEntries(list, kAkaiHd), 4u);
  // Identifier 0 is not in the catalog, yet it still adds a row, named "Unknown".
  EXPECT_EQ(AddNameOnlyEntries(list, 0), 1u);
  ASSERT_EQ(list.size(), 5u);
  const char* texts[] = {"AKAI S-series HD-disk", "Korg T-series", "Korg DSM-1",
                         "GEM S2/S3 Synthesizer", "Unknown"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].text, texts[i]);
    EXPECT_FALSE(list[i].geometry.has_value());
    // The name index restarts at 0 for each call: rows 0 to 3 are the names of kAkaiHd, and row 4
    // is the only name of identifier 0.
    EXPECT_EQ(list[i].nameIndex, i < 4 ? i : 0);
    EXPECT_EQ(list[i].identifier, i < 4 ? kAkaiHd : 0u);
  }
}

// ---- Name filter ----------------------------------------------------------

TEST(NameFilter, OffersTheFamiliesInThePagesOrder) {
  const std::vector<std::string> expected = {
      "all",           "only TI-99/4A",   "only Ensoniq", "only E-mu",      "only Tandy",
      "only Atari",    "only COMX",       "only DOS",     "only FLEX",      "only Acorn",
      "only BBC",      "only Osbourne",   "only HP",      "only Balzer",    "only Sinclair",
      "only Amstrad",  "only Spectrum",   "only RadioShack", "only CoCo",   "only Tatung",
      "only Gravograph", "only ABB/Asea", "only Didaktik", "only OS-9",     "only Apple",
      "only Roland",   "only AKAI",       "only Korg",    "only Robot"};
  // The vectors are compared element by element, so moving an item fails just as a missing one
  // does.
  const auto items = NameFilter::Items();
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), expected);
}

TEST(NameFilter, WordIsTheTextAfterTheFirstBlank) {
  // Without a blank there is no word, and an empty word is what makes "all" keep every row. Only
  // the first blank splits, so later ones stay in the word.
  EXPECT_EQ(NameFilter("all").Word(), "");
  EXPECT_EQ(NameFilter("only TI-99/4A").Word(), "TI-99/4A");
  EXPECT_EQ(NameFilter("only two words").Word(), "two words");
  EXPECT_EQ(NameFilter("").Word(), "");
}

TEST(NameFilter, MatchesCaseSensitivelyAnywhereInTheRowText) {
  const std::string row = "80/2/10x512 (Automatix RobotControl RAIL) 800kB";
  // The word need not stand alone: "Robot" is found inside "RobotControl".
  EXPECT_TRUE(NameFilter("only Robot").Keeps(row));
  EXPECT_FALSE(NameFilter("only robot").Keeps(row));
  EXPECT_TRUE(NameFilter("only 800kB").Keeps(row));  // size text counts too
  EXPECT_TRUE(NameFilter("all").Keeps(row));
  EXPECT_TRUE(NameFilter("all").Keeps(""));
}

// The whole catalog as the format page would list it, one geometry per
// identifier, so that every name is a row.
class FilterOverCatalog : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<DISK_GEOMETRY> all;
    // The geometry is the same for each identifier and adds only "80/2/9x512" and "720kB" to the
    // row text. Neither contains a word used by the tests below, so a match comes from the name.
    for (std::uint32_t id : CatalogIdentifiers()) all.push_back(Geometry(80, id, 2, 9, 512));
    // A fatal failure in SetUp makes gtest skip the test body, so the filter tests never run on an
    // incomplete list.
    ASSERT_EQ(AddDriveEntries(list_, all), 275u);
  }

  // The names of the rows the item keeps, in list order.
  std::vector<std::string> Kept(std::string_view item) const {
    const NameFilter filter(item);
    std::vector<std::string> names;
    for (const FormatEntry& row : list_) {
      // The filter sees the full row text, but the result holds the bare name, looked up again
      // through the row's identifier and nameIndex. A wrong nameIndex would therefore show up here
      // as a wrong name.
      if (filter.Keeps(row.text)) names.emplace_back(FormatNames(row.identifier)[row.nameIndex]);
    }
    return names;
  }

  FormatList list_;
};

TEST_F(FilterOverCatalog, OnlyHpKeepsTheHpRows) {
  EXPECT_EQ(Kept("only HP"),
            (std::vector<std::string>{"HP-1000", "8\" HP-2100", "3.5\" HP-2100",
                                      "HP-9000 Series 310 256-byte", "HP-9121", "HP-9121 DS",
                                      "HP-9000 Model 362"}));
}

TEST_F(FilterOverCatalog, OnlyRobotKeepsRobotAnywhereInAName) {
  EXPECT_EQ(Kept("only Robot"),
            (std::vector<std::string>{"Puma 560c Robot Arm Controller",
                                      "ABB/Asea Robot IRB L6/0293 41-track",
                                      "ABB/Asea Robot IRB L6/0293 3.5\"",
                                      "Automatix RobotControl RAIL",
                                      "ABB/Asea Robot IRB2000 S3 PS130/6-45-P.3084",
                                      "ABB/Asea Robot"}));
}

TEST_F(FilterOverCatalog, OnlyDosFiltersRowsNotIdentifiers) {
  const auto kept = Kept("only DOS");
  // The match is a plain substring, so names with "AMSDOS" or "ZDOS" count towards the 74 as well.
  EXPECT_EQ(kept.size(), 74u);
  const auto has = [&](std::string_view name) {
    return std::find(kept.begin(), kept.end(), name) != kept.end();
  };
  EXPECT_TRUE(has("Acorn BBC Master 512 DOS Plus"));
  EXPECT_TRUE(has("Zenith ZDS ZDOS"));
  EXPECT_TRUE(has("Amstrad AMSDOS Data SS"));
  EXPECT_TRUE(has("DOS 3.5\" 1.44MB"));
  // Same identifier as the row above, but its own text has no DOS.
  EXPECT_FALSE(has("Apple Macintosh 1.44MB HD HFS"));
  EXPECT_FALSE(has("AKAI S-series DD-disk"));
}

TEST_F(FilterOverCatalog, AllKeepsEveryRow) { EXPECT_EQ(Kept("all").size(), 275u); }

// ---- QueryDriveFormats ----------------------------------------------------

// Answers the media-types request from a list of formats, the way the driver
// does: more-data while the buffer is too small. A request on a handle that
// is not open fails.
class MediaTypesDriver : public platform::DeviceIo {
 public:
  std::vector<DISK_GEOMETRY> formats;
  DWORD extraBytes = 0;           // appended to the reply after the records
  bool alwaysMoreData = false;
  DWORD mediaTypesError = 0;      // non-zero: the request fails with it
  int failOpenNumber = 0;         // 1-based; 0: every open works
  bool failAllOpens = false;

  HANDLE CreateFileA(const char*, DWORD, DWORD, DWORD, DWORD) override {
    ++opens_;
    // opens_ was raised just before, so the first open has number 1 and the default failOpenNumber
    // of 0 never matches.
    if (failAllOpens || opens_ == failOpenNumber) {
      error_ = ERROR_FILE_NOT_FOUND;
      return INVALID_HANDLE_VALUE;
    }
    // Each open gets a new value, 0x1000 for the first and 0x1001 for the second, and a failed
    // open uses up its number too. As no value returns after a close, the tests can tell handles
    // apart by value alone.
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + opens_ - 1));
    open_.insert(h);
    return h;
  }

  BOOL DeviceIoControl(HANDLE h, DWORD code, const void*, DWORD, void* out, DWORD outSize,
                       DWORD* returned) override {
    // Cleared before any check, so a failing request reports zero bytes.
    if (returned) *returned = 0;
    if (h == INVALID_HANDLE_VALUE || !IsOpen(h)) return Fail(ERROR_INVALID_HANDLE);
    if (code == driver::kIoctlBeginExtendedAccess || code == driver::kIoctlEndExtendedAccess)
      return TRUE;
    if (code != IOCTL_STORAGE_GET_MEDIA_TYPES) return Fail(ERROR_INVALID_FUNCTION);
    if (mediaTypesError != 0) return Fail(mediaTypesError);
    const DWORD records = static_cast<DWORD>(formats.size() * sizeof(DISK_GEOMETRY));
    // Nothing is copied unless the whole reply fits, including extraBytes. A reply of exactly
    // outSize bytes succeeds: 16 records of 24 bytes fit into 384.
    if (alwaysMoreData || outSize < records + extraBytes) return Fail(ERROR_MORE_DATA);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (records) std::memcpy(out, formats.data(), records);
    // Fills the tail after the records with a non-zero pattern, so that a partial record wrongly
    // taken as a format would not look like an empty one.
    std::memset(static_cast<unsigned char*>(out) + records, 0xEE, extraBytes);
    if (returned) *returned = records + extraBytes;
    return TRUE;
  }

  BOOL CloseHandle(HANDLE h) override {
    // erase returns 0 for a handle that is unknown or already closed, so a second close fails with
    // ERROR_INVALID_HANDLE.
    return open_.erase(h) != 0 ? TRUE : Fail(ERROR_INVALID_HANDLE);
  }
  DWORD GetLastError() override { return error_; }
  void SetLastError(DWORD error) override { error_ = error; }

  BOOL ReadFile(HANDLE, void*, DWORD, DWORD*) override { return Fail(ERROR_INVALID_FUNCTION); }
  BOOL WriteFile(HANDLE, const void*, DWORD, DWORD*) override {
    return Fail(ERROR_INVALID_FUNCTION);
  }
  DWORD SetFilePointer(HANDLE, LONG, LONG*, DWORD) override {
    error_ = ERROR_INVALID_FUNCTION;
    return INVALID_SET_FILE_POINTER;
  }
  BOOL SetEndOfFile(HANDLE) override { return Fail(ERROR_INVALID_FUNCTION); }
  BOOL MoveFileExA(const char*, const char*, DWORD) override {
    return Fail(ERROR_INVALID_FUNCTION);
  }
  BOOL DeleteFileA(const char*) override { return Fail(ERROR_INVALID_FUNCTION); }
  DWORD GetFileAttributesA(const char*) override {
    error_ = ERROR_FILE_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD FormatMessageA(DWORD, DWORD, DWORD, char*, DWORD) override { return 0; }
  UINT GetDriveTypeA(const char*) override { return DRIVE_REMOVABLE; }
  UINT SetErrorMode(UINT) override { return 0; }
  DWORD GetLogicalDrives() override { return 1; }

 private:
  // Sets the error that GetLastError returns next, then yields FALSE so that callers can fail in
  // one statement.
  BOOL Fail(DWORD error) {
    error_ = error;
    return FALSE;
  }
  bool IsOpen(HANDLE h) const { return open_.count(h) != 0; }

  int opens_ = 0;
  std::set<HANDLE> open_;
  DWORD error_ = 0;
};

class QueryDriveFormatsTest : public testing::Test {
 protected:
  // Formats with distinct, deliberately unsorted identifiers.
  static std::vector<DISK_GEOMETRY> Reported(std::size_t count) {
    // Walks the catalog from its last identifier backwards and wraps round after 204. The cylinder
    // count grows with i, so no two records are equal and a swapped or repeated one is noticed.
    std::vector<DISK_GEOMETRY> out;
    const auto ids = CatalogIdentifiers();
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(Geometry(40 + static_cast<std::int64_t>(i), ids[ids.size() - 1 - i % ids.size()],
                             2, 9 + static_cast<DWORD>(i % 10), 512));
    return out;
  }

  std::vector<HANDLE> Closed() const {
    std::vector<HANDLE> closed;
    for (const auto& c : io_.Of(support::DeviceCall::Kind::Close)) closed.push_back(c.handle);
    return closed;
  }
  std::vector<DWORD> MediaTypeSizes() const { return io_.OutSizes(IOCTL_STORAGE_GET_MEDIA_TYPES); }

  // Every handle that opened was closed exactly once, and nothing else was closed.
  void ExpectHandlesBalanced() const {
    const std::vector<HANDLE> closes = Closed();
    // Multisets keep duplicates, so a handle closed twice differs from one closed once.
    std::multiset<HANDLE> opened, closed(closes.begin(), closes.end());
    for (const auto& o : io_.Of(support::DeviceCall::Kind::Open))
      if (o.handle != INVALID_HANDLE_VALUE) opened.insert(o.handle);
    EXPECT_EQ(opened, closed);
  }

  // The query is bracketed by begin and end of extended access.
  void ExpectExtendedAccessBracket() const {
    const auto codes = io_.Codes();
    // front and back are undefined on an empty vector, so this check has to be fatal.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), driver::kIoctlBeginExtendedAccess);
    EXPECT_EQ(codes.back(), driver::kIoctlEndExtendedAccess);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), driver::kIoctlBeginExtendedAccess), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), driver::kIoctlEndExtendedAccess), 1);
  }

  // The order matters: io_ refers to driver_ and scoped_ to io_, and members are destroyed in
  // reverse, so neither reference outlives its target.
  MediaTypesDriver driver_;
  support::RecordingIo io_{driver_};
  platform::ScopedIo scoped_{io_};
};

TEST_F(QueryDriveFormatsTest, RetriesWithRoomFor32AfterMoreData) {
  driver_.formats = Reported(20);
  const auto got = QueryDriveFormats("\\\\.\\A:", kClientTag);

  ASSERT_EQ(got.size(), 20u);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], driver_.formats[i])) << i;
  // A record takes 24 bytes, so the first buffer holds 16 records (384 bytes) and the second 32
  // (768). Twenty formats need 480 bytes, which only the second can take.
  EXPECT_EQ(MediaTypeSizes(), (std::vector<DWORD>{384, 768}));
  ExpectExtendedAccessBracket();
  ExpectHandlesBalanced();

  // Both media-types requests go on one query handle, opened after extended
  // access began and closed before it ends.
  HANDLE query = nullptr;
  const auto requests = io_.Controls();
  for (const auto& r : requests)
    if (r.code == IOCTL_STORAGE_GET_MEDIA_TYPES) {
      if (!query) query = r.handle;
      EXPECT_EQ(r.handle, query);
    }
  const auto opens = io_.Of(support::DeviceCall::Kind::Open);
  const auto open =
      std::find_if(opens.begin(), opens.end(), [&](const auto& o) { return o.handle == query; });
  ASSERT_NE(open, opens.end());
  EXPECT_EQ(open->name, "\\\\.\\A:");
  EXPECT_EQ(open->access, 0u);
  EXPECT_EQ(open->share, 0u);
  EXPECT_EQ(open->creation, static_cast<DWORD>(OPEN_EXISTING));
  EXPECT_EQ(open->flags, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
  // Searching from the back finds the last request made on the query handle. It has to be a
  // media-types request, while the final request of all, the end of extended access, goes to
  // another handle.
  const auto lastRequest = std::find_if(requests.rbegin(), requests.rend(),
                                        [&](const auto& r) { return r.handle == query; });
  ASSERT_NE(lastRequest, requests.rend());
  EXPECT_EQ(lastRequest->code, static_cast<DWORD>(IOCTL_STORAGE_GET_MEDIA_TYPES));
  EXPECT_NE(requests.back().handle, query);
}

struct RetryCase {
  std::size_t formats;
  DWORD extraBytes;
  std::vector<DWORD> sizes;
};
std::ostream& operator<<(std::ostream& os, const RetryCase& c) {
  return os << c.formats << " formats + " << c.extraBytes << " bytes";
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class QueryRetry : public QueryDriveFormatsTest,
                   public testing::WithParamInterface<RetryCase> {};

TEST_P(QueryRetry, DoublesTheRoomUntilTheReplyFits) {
  driver_.formats = Reported(GetParam().formats);
  driver_.extraBytes = GetParam().extraBytes;
  const auto got = QueryDriveFormats("\\\\.\\B:", kClientTag);
  EXPECT_EQ(MediaTypeSizes(), GetParam().sizes);
  // A trailing partial record is not a record.
  ASSERT_EQ(got.size(), GetParam().formats);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], driver_.formats[i])) << i;
  ExpectExtendedAccessBracket();
  ExpectHandlesBalanced();
}

// Sizes follow from 24 bytes per record. 33 formats need 792 bytes and so pass 768 for 1536; 100
// need 2400 and end at 3072. 15 formats plus 23 bytes make 383 and still fit into 384, while 16
// plus 1 make 385 and force a retry, after which the odd byte is dropped.
INSTANTIATE_TEST_SUITE_P(Table, QueryRetry,
                         testing::Values(RetryCase{0, 0, {384}}, RetryCase{16, 0, {384}},
                                         RetryCase{17, 0, {384, 768}},
                                         RetryCase{32, 0, {384, 768}},
                                         RetryCase{33, 0, {384, 768, 1536}},
                                         RetryCase{100, 0, {384, 768, 1536, 3072}},
                                         RetryCase{15, 23, {384}},
                                         RetryCase{16, 1, {384, 768}}));

TEST_F(QueryDriveFormatsTest, DriveThatCannotBeOpenedGivesNoFormats) {
  driver_.formats = Reported(3);
  driver_.failOpenNumber = 2;  // the first open is extended access's own query handle
  EXPECT_TRUE(QueryDriveFormats("\\\\.\\A:", kClientTag).empty());
  // Without a query handle no media-types request may be sent, yet extended access must still be
  // ended, as the bracket check below confirms.
  EXPECT_TRUE(MediaTypeSizes().empty());
  const auto closed = Closed();
  EXPECT_EQ(std::count(closed.begin(), closed.end(), INVALID_HANDLE_VALUE), 0);
  ExpectExtendedAccessBracket();
  ExpectHandlesBalanced();
}

TEST_F(QueryDriveFormatsTest, NoDriveAtAllGivesNoFormats) {
  driver_.formats = Reported(3);
  // The bracket is not checked here: with every open failing, there is no handle on which extended
  // access could begin.
  driver_.failAllOpens = true;
  EXPECT_TRUE(QueryDriveFormats("\\\\.\\C:", kClientTag).empty());
  EXPECT_TRUE(MediaTypeSizes().empty());
  const auto closed = Closed();
  EXPECT_EQ(std::count(closed.begin(), closed.end(), INVALID_HANDLE_VALUE), 0);
}

TEST_F(QueryDriveFormatsTest, OtherFailureGivesNoFormatsWithoutRetrying) {
  driver_.formats = Reported(20);
  driver_.mediaTypesError = ERROR_NOT_READY;
  EXPECT_TRUE(QueryDriveFormats("\\\\.\\A:", kClientTag).empty());
  // Only ERROR_MORE_DATA leads to a larger buffer. Any other error ends the query after the first
  // request, even though 20 formats would have needed a second.
  EXPECT_EQ(MediaTypeSizes(), (std::vector<DWORD>{384}));
  ExpectExtendedAccessBracket();
  ExpectHandlesBalanced();
}

TEST_F(QueryDriveFormatsTest, DriverThatAlwaysWantsMoreStillEnds) {
  driver_.alwaysMoreData = true;
  EXPECT_TRUE(QueryDriveFormats("\\\\.\\A:", kClientTag).empty());
  const auto sizes = MediaTypeSizes();
  // At least four attempts are required, the number that the 100-format case above needs. The
  // upper limit is left open; the test only demands that the doubling stops.
  ASSERT_GE(sizes.size(), 4u);
  // 384 << i gives 384, 768, 1536, 3072 and so on, so each attempt must ask for exactly twice the
  // previous size.
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], 384u << i) << i;
  ExpectExtendedAccessBracket();
  ExpectHandlesBalanced();
}

}  // namespace
}  // namespace sx::formats
