/*
 * Checks the table of physical formats against independent lists written out here: the catalog
 * identifiers, the TI geometries, and the sector orders of several machines. Lookups go through
 * FindPhysicalFormat. LayoutOf then turns a row plus a cylinder and head into the track actually
 * laid down, and DriveCanHandle decides whether a kind of drive can take the row. The last tests
 * tie that decision to the number of bytes a track holds at a given rate, encoding and spindle
 * speed. Nothing is shared between tests but the constant tables.
 */
#include "emulator/physical_formats.h"
#include "formats/ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace sx::emulator {
namespace {

// Every identifier the format catalog names, in its order.
constexpr std::uint32_t kCatalog[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
    0x0F100160, 0x0F100180, 0x0F100320, 0x0F100328, 0x0F100360, 0x0F100640, 0x0F100720,
    0x0F100729, 0x0F100800, 0x0F100801, 0x0F100913, 0x0F100B11, 0x0F100B12, 0x0F100B44,
    0x0F101000, 0x0F101024, 0x0F101200, 0x0F101215, 0x0F101230, 0x0F101232, 0x0F101245,
    0x0F101440, 0x0F101458, 0x0F101476, 0x0F101494, 0x0F101701, 0x0F101722, 0x0F101743,
    0x0F101812, 0x0F101F32, 0x0F102100, 0x0F102103, 0x0F102110, 0x0F102880, 0x0F102D5C,
    0x0F103030, 0x0F103102, 0x0F103200, 0x0F103201, 0x0F104151, 0x0F104152, 0x0F104D80,
    0x0F10560C, 0x0F105A56, 0x0F105DDC, 0x0F105DF5, 0x0F106878, 0x0F108960, 0x0F108E02,
    0x0F108E07, 0x0F109121, 0x0F109122, 0x0F109362, 0x0F109940, 0x0F109941, 0x0F109942,
    0x0F109943, 0x0F109944, 0x0F109945, 0x0F109946, 0x0F109947, 0x0F109948, 0x0F109949,
    0x0F10994A, 0x0F10994B, 0x0F10994C, 0x0F10994D, 0x0F10994E, 0x0F109950, 0x0F109951,
    0x0F109952, 0x0F109953, 0x0F109954, 0x0F109955, 0x0F109956, 0x0F109957, 0x0F10995F,
    0x0F10A161, 0x0F10A162, 0x0F10A1ED, 0x0F10A513, 0x0F10A551, 0x0F10A552, 0x0F10A55D,
    0x0F10A5D1, 0x0F10A5D2, 0x0F10A5D5, 0x0F10A5D6, 0x0F10A950, 0x0F10ABB1, 0x0F10ABB2,
    0x0F10AC00, 0x0F10AC01, 0x0F10ADF1, 0x0F10ADF2, 0x0F10ADF3, 0x0F10ADF5, 0x0F10ADFD,
    0x0F10ADFF, 0x0F10AE10, 0x0F10AE20, 0x0F10AE38, 0x0F10AE60, 0x0F10AE89, 0x0F10BA12,
    0x0F10BBC4, 0x0F10BBC5, 0x0F10BBC8, 0x0F10BBC9, 0x0F10BBCA, 0x0F10BBCB, 0x0F10BBCD,
    0x0F10BE40, 0x0F10BE41, 0x0F10BE71, 0x0F10BE7F, 0x0F10BE80, 0x0F10BE81, 0x0F10C0B0,
    0x0F10C0B1, 0x0F10C0B2, 0x0F10C0C0, 0x0F10C0C1, 0x0F10C0C2, 0x0F10C0C3, 0x0F10C0C4,
    0x0F10C0C5, 0x0F10C0C6, 0x0F10C0C7, 0x0F10C0C8, 0x0F10C0C9, 0x0F10C0CA, 0x0F10C0CB,
    0x0F10C0CC, 0x0F10C0CD, 0x0F10C0CE, 0x0F10C0CF, 0x0F10C0D0, 0x0F10C158, 0x0F10C351,
    0x0F10C352, 0x0F10C353, 0x0F10CA12, 0x0F10CB00, 0x0F10CB05, 0x0F10CB35, 0x0F10CFD1,
    0x0F10CFD2, 0x0F10CFD4, 0x0F10D15C, 0x0F10D15D, 0x0F10D5B0, 0x0F10D612, 0x0F10DAC0,
    0x0F10DC21, 0x0F10DD58, 0x0F10DD59, 0x0F10DFFF, 0x0F10E141, 0x0F10E142, 0x0F10E1E5,
    0x0F10E510, 0x0F10E511, 0x0F10E512, 0x0F10E514, 0x0F10E515, 0x0F10E516, 0x0F10E517,
    0x0F10E580, 0x0F10E581, 0x0F10E5D1, 0x0F10E640, 0x0F10F1E0, 0x0F10F1E1, 0x0F10F1E2,
    0x0F10F1E3, 0x0F10F1E4, 0x0F10F1E5, 0x0F10F1E6, 0x0F10F1E7, 0x0F10FF00, 0x0F10FFFF,
};

// Catalog identifiers that are no floppy a PC controller formats: removable
// and fixed disks, the 20.8 MB floptical, LS-120 and the magneto-optical
// disks, and the custom format whose geometry comes from the disk.
const std::set<std::uint32_t> kNotFloppy = {4, 11, 12, 13, 20, 21, formats::kCustom};

// The table and the catalog are compared in both directions, then by size. Membership alone would
// not notice a row entered twice; the size check does.
TEST(PhysicalFormatTable, HasARowForEveryCatalogFloppyAndNoOther) {
  // Pins the length of the list above, so an identifier lost or added while editing it shows up
  // here and not as a puzzling row mismatch.
  ASSERT_EQ(std::size(kCatalog), 204u);
  std::set<std::uint32_t> catalog(std::begin(kCatalog), std::end(kCatalog));
  for (std::uint32_t id : kCatalog) {
    const PhysicalFormat* f = FindPhysicalFormat(id);
    if (kNotFloppy.count(id)) {
      EXPECT_EQ(f, nullptr) << std::hex << id;
    } else {
      ASSERT_NE(f, nullptr) << std::hex << id;
      EXPECT_EQ(f->id, id);
    }
  }
  for (const PhysicalFormat& f : PhysicalFormats())
    EXPECT_TRUE(catalog.count(f.id)) << "row outside the catalog: " << std::hex << f.id;
  // The subtraction is right only while each identifier in kNotFloppy is also in the catalog and
  // the catalog has no duplicates.
  EXPECT_EQ(PhysicalFormats().size(), catalog.size() - kNotFloppy.size());
  EXPECT_EQ(FindPhysicalFormat(0), nullptr);
  // This identifier falls in a gap just after 0x0F10995F, so a lookup that returned the nearest
  // row without comparing identifiers would fail here.
  EXPECT_EQ(FindPhysicalFormat(0x0F109960), nullptr);
}

TEST(PhysicalFormatTable, RowsAscendUniquelyAndDescribeARealDisk) {
  const auto rows = PhysicalFormats();
  // The strict comparison proves two things at once: the rows are sorted, and no identifier occurs
  // twice.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].id, rows[i].id);
  for (const PhysicalFormat& f : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << f.id);
    EXPECT_GE(f.cylinders, 35);
    EXPECT_LE(f.cylinders, 83);
    EXPECT_TRUE(f.heads == 1 || f.heads == 2);
    EXPECT_GT(f.sectors, 0);
    // Code 3 is 1024 bytes, the largest sector the table may use.
    EXPECT_LE(f.sizeCode, 3);
    EXPECT_NE(f.encoding, Encoding::GCR);
    // A double-stepped format must leave room for its cylinders in 80 tracks.
    if (f.doubleStep) {
      // Double stepping puts cylinder c on drive track 2c, so the last of 42 cylinders lands on
      // track 82. That is also the last track of an 83-cylinder format, the upper bound above.
      EXPECT_LE(f.cylinders, 42);
    }
    EXPECT_FALSE(f.doubleStep && f.autoDoubleStep);
  }
}

// Every format is offered by some drive, unless a PC drive of ours cannot do
// it: 1 Mbit/s needs an ED drive, and eleven 512-byte sectors do not fit a
// double-density track in the IBM layout.
TEST(PhysicalFormatTable, EveryRowFitsSomeDriveSaveTheKnownOnes) {
  // The list works both ways: a format in it that some drive starts to accept fails the test just
  // as an unlisted one that no drive takes. Changing DriveCanHandle may therefore mean editing
  // this set.
  const std::set<std::uint32_t> noDrive = {3, formats::kAtariPowerUpPlus, formats::kDos288Ext, formats::kCmdFd4m};
  // The kinds are listed by hand, so a new DriveKind is not tried until it is added here.
  const DriveKind kinds[] = {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                             DriveKind::k525DD40, DriveKind::k8inch};
  for (const PhysicalFormat& f : PhysicalFormats()) {
    const bool any = std::any_of(std::begin(kinds), std::end(kinds),
                                 [&](DriveKind k) { return DriveCanHandle(k, f); });
    EXPECT_EQ(any, !noDrive.count(f.id)) << std::hex << f.id;
  }
}

// One expected row. The kilobytes are redundant on purpose, as a check on the geometry: 40
// cylinders x 1 head x 9 sectors x 256 bytes = 92160 = 90 x 1024.
struct TiRow {
  std::uint32_t id;
  std::uint16_t cylinders;
  std::uint8_t heads, sectors;
  std::uint32_t kilobytes;
  bool doubleStep;
};

// The TI-99/4A geometries of the catalog.
constexpr TiRow kTi[] = {
    {formats::kTiSsSd40, 40, 1, 9, 90, false},   {formats::kTiSsSd40Dbl, 40, 1, 9, 90, true},
    {formats::kTiDsSd40, 40, 2, 9, 180, false},  {formats::kTiDsSd40Dbl, 40, 2, 9, 180, true},
    {formats::kTiSsDd40, 40, 1, 18, 180, false}, {formats::kTiSsDd40Dbl, 40, 1, 18, 180, true},
    {formats::kTiDsDd40, 40, 2, 18, 360, false}, {formats::kTiDsDd40Dbl, 40, 2, 18, 360, true},
    {formats::kTiSsHd40, 40, 1, 36, 360, false}, {formats::kTiSsHd40Dbl, 40, 1, 36, 360, true},
    {formats::kTiDsHd40, 40, 2, 36, 720, false}, {formats::kTiDsHd40Dbl, 40, 2, 36, 720, true},
    {formats::kTiSsSd80, 80, 1, 9, 180, false},  {formats::kTiDsSd80, 80, 2, 9, 360, false},
    {formats::kTiSsDd80, 80, 1, 18, 360, false}, {formats::kTiDsDd80, 80, 2, 18, 720, false},
    {formats::kTiSsHd80, 80, 1, 36, 720, false}, {formats::kTiDsHd80, 80, 2, 36, 1440, false},
    {formats::kTiSsDd40x16, 40, 1, 16, 160, false}, {formats::kTiSsDd40x16Dbl, 40, 1, 16, 160, true},
    {formats::kTiDsDd40x16, 40, 2, 16, 320, false}, {formats::kTiDsDd40x16Dbl, 40, 2, 16, 320, true},
    {formats::kTiSsDd80x16, 80, 1, 16, 320, false}, {formats::kTiDsDd80x16, 80, 2, 16, 640, false},
};

TEST(PhysicalFormatTable, TiFormatsHaveTheCatalogGeometryAndDensity) {
  for (const TiRow& t : kTi) {
    SCOPED_TRACE(testing::Message() << std::hex << t.id);
    const PhysicalFormat* f = FindPhysicalFormat(t.id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cylinders, t.cylinders);
    EXPECT_EQ(f->heads, t.heads);
    EXPECT_EQ(f->sectors, t.sectors);
    EXPECT_EQ(f->BytesPerSector(), 256u);
    EXPECT_EQ(f->TotalBytes(), t.kilobytes * 1024u);
    EXPECT_EQ(f->doubleStep, t.doubleStep);
    EXPECT_EQ(f->firstSector, 0);
    // Density follows from the sector count: 9 means FM at 250 kbit/s, 36 means MFM at 500, and
    // both 16 and 18 fall through to MFM at 250. A row with another count would need its own case
    // here.
    const bool sd = t.sectors == 9, hd = t.sectors == 36;
    EXPECT_EQ(f->encoding, sd ? Encoding::FM : Encoding::MFM);
    EXPECT_EQ(f->rate, hd ? DataRate::k500 : DataRate::k250);
    // Exactly the high-density ones carry the controller-driver notice.
    EXPECT_EQ(f->needsCorvane, hd);
  }
}

TEST(PhysicalFormatTable, DosHighDensityRowsCarryTheMediaConstantDefaults) {
  // The plain identifier and the extended one name the same disk, so both rows are held to the
  // same values and must be changed together.
  for (std::uint32_t id : {2u, formats::kDos144Ext}) {
    const PhysicalFormat* f = FindPhysicalFormat(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cylinders, 80);  // last cylinder 79
    EXPECT_EQ(f->heads, 2);
    EXPECT_EQ(f->sectors, 18);
    EXPECT_EQ(f->sizeCode, 2);
    EXPECT_EQ(f->BytesPerSector(), 512u);
    EXPECT_EQ(f->rwGap, 0x1B);
    EXPECT_EQ(f->formatGap, 0x65);
    EXPECT_EQ(f->fill, 0xF6);
    EXPECT_EQ(f->rate, DataRate::k500);
    EXPECT_EQ(f->encoding, Encoding::MFM);
  }
}

TEST(PhysicalFormatTable, ThousandTwentyFourByteFormats) {
  for (std::uint32_t id : {8u, formats::kDos320x1024, 18u, 19u}) {
    const PhysicalFormat* f = FindPhysicalFormat(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->BytesPerSector(), 1024u) << id;
  }
  // The ASSERT in the loop has already ended the test if identifier 8 has no row, so the pointer
  // is not checked again.
  EXPECT_EQ(FindPhysicalFormat(8)->TotalBytes(), 320u * 1024u);
}

TEST(PhysicalFormatTable, TrsdosNeedsTheControllerDriverAndMarksItsDirectory) {
  const PhysicalFormat* f = FindPhysicalFormat(formats::kTrsdos23);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->needsCorvane);
  // The deleted marks belong to single tracks and not to the format: cylinder 17 holds the
  // directory, and its neighbour 16 must keep normal marks.
  EXPECT_TRUE(LayoutOf(*f, 17, 0).deletedMarks);
  EXPECT_FALSE(LayoutOf(*f, 16, 0).deletedMarks);
  // No other format outside the TI high-density ones needs that driver.
  for (const PhysicalFormat& g : PhysicalFormats()) {
    // The TI formats are skipped by identifier range, which relies on the high-density ones lying
    // between these two. Which TI rows need the driver is settled in the geometry test above.
    if (g.id == formats::kTrsdos23 || (g.id >= formats::kTiSsSd40 && g.id <= formats::kTiDsDd80)) continue;
    EXPECT_FALSE(g.needsCorvane) << std::hex << g.id;
  }
}

TEST(SectorNumbers, The800kFormatRotatesTenSectorsPerCylinder) {
  const PhysicalFormat* f = FindPhysicalFormat(formats::kDos800);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sectors, 10);
  EXPECT_EQ(f->formatGap, 50);
  // The first sectors run 1, 8, 6, 4, 2, 10, 8. After cylinder 0 each track starts two numbers
  // earlier than the one before, wrapping at 10, so cylinder 6 repeats cylinder 1. Cylinder 0
  // stands outside that cycle: it starts at 1 where the cycle would give 10.
  const std::vector<std::vector<std::uint8_t>> expected = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {8, 9, 10, 1, 2, 3, 4, 5, 6, 7},
      {6, 7, 8, 9, 10, 1, 2, 3, 4, 5}, {4, 5, 6, 7, 8, 9, 10, 1, 2, 3},
      {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9},
      {8, 9, 10, 1, 2, 3, 4, 5, 6, 7}};
  for (std::uint16_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(SectorNumbers(*f, c, 0), expected[c]) << "cylinder " << c;
    // Both heads of a cylinder share one order; the rotation advances per cylinder, not per track.
    EXPECT_EQ(SectorNumbers(*f, c, 1), expected[c]) << "cylinder " << c;
  }
}

// The numbers are in rotation order, as they pass the head. headId is the head value written into
// the sector headers, which need not be the physical head.
struct LayoutCase {
  const char* what;
  std::uint32_t id;
  std::uint16_t cylinder;
  std::uint8_t head;
  std::vector<std::uint8_t> numbers;
  std::uint8_t headId;
};

TEST(SectorNumbers, FollowEachMachinesNumbering) {
  // In the TI row each number is the previous plus 7, modulo 9, which puts consecutive sectors
  // four places apart: 0 at place 0, 1 at place 4, 2 at place 8. In the CPC rows they lie two
  // places apart. The TR-DOS and 1581 rows are the ones whose headId differs from the head asked
  // for.
  const LayoutCase cases[] = {
      {"TI single density interleave", formats::kTiSsSd40, 3, 0, {0, 7, 5, 3, 1, 8, 6, 4, 2}, 0},
      {"CPC data, interleave 2", formats::kAmsdosDataSs, 0, 0,
       {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, 0},
      {"CPC system/data: head 1 is data", formats::kAmsdosSystemDataDs, 5, 1,
       {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, 1},
      {"FLEX SD numbers on across sides", formats::kFlexDsSd40, 4, 1,
       {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 1},
      {"FLEX DD track 0 is single density", formats::kFlexDsDd40, 0, 1,
       {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 1},
      {"TR-DOS writes head 0 on side 1", formats::kBetaDisk80Ds, 2, 1,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
      {"1581 sides swapped", formats::kCbm1581, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
      {"Mirage short sector last", formats::kEnsoniqMirage, 7, 0, {0, 1, 2, 3, 4, 5}, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PhysicalFormat* f = FindPhysicalFormat(c.id);
    ASSERT_NE(f, nullptr);
    const TrackLayout t = LayoutOf(*f, c.cylinder, c.head);
    EXPECT_EQ(t.sectorNumbers, c.numbers);
    // The count comes from the layout and not from the row, because a track may hold fewer sectors
    // than the format's usual number, as FLEX track 0 does.
    EXPECT_EQ(t.sectors, c.numbers.size());
    EXPECT_EQ(t.headId, c.headId);
    ASSERT_EQ(t.sizeCodes.size(), c.numbers.size());
  }
  // FLEX double density changes its layout after cylinder 0. There side 1 starts at 11, after ten
  // FM sectors on side 0; from cylinder 1 on, side 0 has eighteen MFM sectors and side 1 starts at
  // 19.
  const PhysicalFormat* flex = FindPhysicalFormat(formats::kFlexDsDd40);
  EXPECT_EQ(LayoutOf(*flex, 0, 0).encoding, Encoding::FM);
  EXPECT_EQ(LayoutOf(*flex, 0, 0).sizeCode, 1);
  EXPECT_EQ(LayoutOf(*flex, 1, 1).encoding, Encoding::MFM);
  EXPECT_EQ(LayoutOf(*flex, 1, 1).sectorNumbers.front(), 19);
  const TrackLayout mirage = LayoutOf(*FindPhysicalFormat(formats::kEnsoniqMirage), 7, 0);
  // A mixed track is described by one size code per sector, in the same order as the numbers, so
  // the 512-byte sector is the last entry here.
  EXPECT_EQ(mirage.sizeCodes, (std::vector<std::uint8_t>{3, 3, 3, 3, 3, 2}));
}

// Whatever the order, each track numbers its sectors once each.
TEST(SectorNumbers, EveryTrackOfEveryFormatNumbersEachSectorOnce) {
  for (const PhysicalFormat& f : PhysicalFormats()) {
    // A sample of cylinders stands for the disk: the special first one, a few with different
    // rotation, and the last. Cylinder 7 exists in each row because the table has no format under
    // 35 cylinders.
    for (std::uint16_t c : {0, 1, 2, 7, f.cylinders - 1}) {
      for (std::uint8_t h = 0; h < f.heads; ++h) {
        const TrackLayout t = LayoutOf(f, c, h);
        std::set<std::uint8_t> seen(t.sectorNumbers.begin(), t.sectorNumbers.end());
        EXPECT_EQ(seen.size(), t.sectorNumbers.size())
            << std::hex << f.id << std::dec << " c" << c << " h" << int{h};
        // The span from lowest to highest number must equal the count, which rules out gaps. It
        // makes no assumption on the first number: 0xC1 to 0xC9 gives 9 just as 1 to 9 does.
        EXPECT_EQ(*seen.rbegin() - *seen.begin() + 1u, seen.size()) << std::hex << f.id;
      }
    }
  }
}

struct DriveCase {
  DriveKind kind;
  std::uint32_t id;
  bool handles;
  const char* why;
};

// Stepping decides most of the 40-track cases. Format 6 is taken by both 5.25" kinds, while the TI
// formats have an identifier for each: kTiSsSd40 goes to the 40-track drive and is refused by the
// 80-track one, and kTiSsSd40Dbl the other way round.
TEST(DriveCanHandle, EachDriveKindTakesWhatItsMechanismAllows) {
  using K = DriveKind;
  const DriveCase cases[] = {
      {K::k35HD, 2, true, "1.44 MB"},
      {K::k35HD, 5, true, "720 kB at 250 kbit/s"},
      {K::k35HD, 3, false, "2.88 MB needs 1 Mbit/s"},
      {K::k35HD, 1, false, "5.25\" disk"},
      {K::k35HD, formats::kDos1743, true, "83 cylinders of 21 sectors"},
      {K::k35HD, formats::kTiDsHd80, true, "TI HD 80T at 300 rpm"},
      {K::k35HD, formats::kTiDsHd40Dbl, true, "TI HD 40T double-stepped"},
      {K::k35HD, formats::kTiDsDd80, true, "TI DD 80T on 3.5\""},
      {K::k35DD, 5, true, "720 kB"},
      {K::k35DD, 2, false, "no high density"},
      {K::k35DD, formats::kTiDsHd80, false, "no high density"},
      {K::k35DD, formats::kDos800, true, "ten sectors at DD"},
      {K::k35DD, formats::kDos360Ext, true, "40 tracks single-stepped on 3.5\""},
      {K::k525HD, 1, true, "1.2 MB"},
      {K::k525HD, 6, true, "360 kB double-stepped"},
      {K::k525HD, 16, true, "96 tpi DD at 300 kbit/s"},
      {K::k525HD, 19, true, "1.23 MB fits a 360 rpm track"},
      {K::k525HD, formats::kTiSsSd40Dbl, true, "TI SS/SD DblStep"},
      {K::k525HD, formats::kTiSsSd40, false, "single-step 40-track belongs to 48 tpi drives"},
      {K::k525HD, formats::kCocoRsdosSsDbl, true, "CoCo double step"},
      {K::k525HD, formats::kCocoRsdosSsSng, false, "CoCo single step"},
      {K::k525HD, 2, false, "3.5\" disk"},
      {K::k525HD, 22, false, "8\" disk"},
      {K::k525DD40, 6, true, "360 kB"},
      {K::k525DD40, formats::kDos360Ext, true, "360 kB under its extended identifier"},
      {K::k525DD40, formats::kTiSsSd40, true, "TI SS/SD SngStep"},
      {K::k525DD40, formats::kTiSsSd40Dbl, false, "double step needs 80 tracks"},
      {K::k525DD40, 1, false, "no high density"},
      {K::k525DD40, 16, false, "80 cylinders"},
      {K::k525DD40, formats::kBbcDfs40Ds, true, "BBC DFS 40-track FM"},
      {K::k525DD40, formats::kTrsdos23, true, "35-track TRSDOS"},
      {K::k8inch, 22, true, "IBM 3740"},
      {K::k8inch, formats::kDecRx02, true, "8\" double density"},
      {K::k8inch, 6, false, "5.25\" disk"},
  };
  for (const DriveCase& c : cases) {
    const PhysicalFormat* f = FindPhysicalFormat(c.id);
    ASSERT_NE(f, nullptr) << c.why;
    EXPECT_EQ(DriveCanHandle(c.kind, *f), c.handles)
        << DriveKindName(c.kind) << ", " << std::hex << c.id << ": " << c.why;
  }
}

// The track has to hold the sectors: at 360 rpm a high-density track is a
// sixth shorter than at 300.
TEST(DriveCanHandle, RefusesFormatsWhoseTrackDoesNotFitTheSpindle) {
  // The format is built by hand under an identifier the catalog lacks, so the answer has to come
  // from the fields and not from a table lookup.
  PhysicalFormat f;
  f.id = 0x0F10EEEE;
  f.cylinders = 80;
  f.heads = 2;
  f.sizeCode = 2;
  // The encoding is left at its default, which the test depends on. An FM track at this rate and
  // 360 rpm holds 5208 bytes, too few for even the data of 15 sectors, 7680.
  f.rate = DataRate::k500;
  f.media = MediaSize::k35or525;
  // The gap of 84 bytes tips the balance. Data and gap of 18 sectors take 18 x (512 + 84) = 10728
  // bytes, more than the 10416 of a 360 rpm track but less than the 12500 at 300 rpm. With 24
  // sectors they take 14304, too many for either, though the data alone, 12288, would fit in
  // 12500.
  f.formatGap = 0x54;
  f.sectors = 15;
  EXPECT_TRUE(DriveCanHandle(DriveKind::k525HD, f));
  f.sectors = 18;
  EXPECT_FALSE(DriveCanHandle(DriveKind::k525HD, f));
  EXPECT_TRUE(DriveCanHandle(DriveKind::k35HD, f));
  f.sectors = 24;
  EXPECT_FALSE(DriveCanHandle(DriveKind::k35HD, f));
  // A zero-sized geometry is nothing a drive formats.
  f.sectors = 0;
  // No sectors take up no room, so a check of the track length alone would let this pass.
  EXPECT_FALSE(DriveCanHandle(DriveKind::k35HD, f));
}

// Capacity is the rate times the time of one turn, divided by 8: 500000 x 60 / 300 / 8 = 12500. FM
// spends half its cells on clocks and so holds half as much.
TEST(TrackCapacity, ByRateSpindleAndEncoding) {
  EXPECT_EQ(TrackCapacity(DataRate::k500, Encoding::MFM, 300), 12500u);
  // The exact value is 10416.67; the fraction is cut off, not rounded, since a partial byte cannot
  // be used.
  EXPECT_EQ(TrackCapacity(DataRate::k500, Encoding::MFM, 360), 10416u);
  // At 360 rpm, 300 kbit/s gives the same 6250 bytes as 250 kbit/s at 300 rpm, which is how a
  // faster drive handles double-density disks.
  EXPECT_EQ(TrackCapacity(DataRate::k300, Encoding::MFM, 360), 6250u);
  EXPECT_EQ(TrackCapacity(DataRate::k250, Encoding::FM, 300), 3125u);
  EXPECT_EQ(TrackCapacity(DataRate::k500, Encoding::FM, 360), 5208u);
}

}  // namespace
}  // namespace sx::emulator
