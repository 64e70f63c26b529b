// The TI catalog of the fixture disks, from an emulated drive and from the
// image file alike: rows, texts, subdirectories and what a damaged or
// foreign disk gets.
#include "formats/ids.h"
#include "kestre/core/ti99_names.h"
#include "ti99/disk_catalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "tests/kestre/rows.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using emulator::TestDrives;
using test::Cells;
using test::Dir;
using test::File;
using test::kSubdirsRoot;

// ---- texts ------------------------------------------------------------------

TEST(CatalogTexts, DriveSizeInUnitsWithGroupedDigits) {
  // Geometry takes cylinders, media type, heads, sectors per track and bytes per sector, and the
  // size is the product of all but the media type: 80 * 2 * 18 * 512 = 1,474,560 bytes, which is
  // 1,440 KB.
  EXPECT_EQ(DriveSizeText(support::Geometry(80, 2, 2, 18, 512)), "1,440 KB");
  // The second argument replaces the comma between the digit groups.
  EXPECT_EQ(DriveSizeText(support::Geometry(80, 2, 2, 18, 512), "."), "1.440 KB");
  EXPECT_EQ(DriveSizeText(support::Geometry(40, formats::kTiSsSd40, 1, 9, 256)), "90 KB");
  // From 8 MB on in MB, from 1 GB in GB.
  EXPECT_EQ(DriveSizeText(support::Geometry(8192, 12, 1, 1, 1024)), "8 MB");
  // 1024 * 2048 * 512 bytes is exactly 1 GB, so the limit itself already takes the larger unit, as
  // 8192 KB does with MB above.
  EXPECT_EQ(DriveSizeText(support::Geometry(1024, 12, 1, 2048, 512)), "1 GB");
  // One KB below the 8 MB limit the text stays in KB and still needs its digits grouped.
  EXPECT_EQ(DriveSizeText(support::Geometry(1, 12, 1, 8191, 1024)), "8,191 KB");
  // A geometry of zeros gives a text like the others, not an empty one.
  EXPECT_EQ(DriveSizeText(support::Geometry(0, 0, 0, 0, 0)), "0 KB");
}

// A volume is counted in sectors of 256 bytes, four to the KB: 90 / 4 = 22.5 and 5763 / 4 =
// 1440.75. Up to two decimals appear and zeros at the end go, so 720 gives "180 KB". Unlike the
// drive size, the thousands are not grouped. Density 4 has no letter of its own in front of the D.
TEST(CatalogTexts, VolumeSizeWithoutTrailingZerosAndDensityLetters) {
  EXPECT_EQ(VolumeSizeText(90), "22.5 KB");
  EXPECT_EQ(VolumeSizeText(720), "180 KB");
  EXPECT_EQ(VolumeSizeText(1), "0.25 KB");
  EXPECT_EQ(VolumeSizeText(5763), "1440.75 KB");
  EXPECT_EQ(DensityText(1), "1 = SD");
  EXPECT_EQ(DensityText(2), "2 = DD");
  EXPECT_EQ(DensityText(3), "3 = HD");
  EXPECT_EQ(DensityText(4), "4 = D");
}

// The size cell is worked out from the geometry, 40 * 2 * 9 * 256 = 184,320 bytes or 180 KB, while
// the last cell is the name that belongs to the media type.
TEST(CatalogTexts, DriveRowShowsTheGeometryAndTheMediaType) {
  EXPECT_EQ(DriveRow("A:", support::Geometry(40, formats::kTiDsSd40, 2, 9, 256)),
            (Cells{"Drive A:", "180 KB", "40", "2", "9", "256",
                   "TI-99/4A DS/SD 40T SngStep 180kB, 9 sect/trk, 256 b/sect"}));
}

// ---- the fixture disks --------------------------------------------------------

struct Fixture {
  // The stem shared by the .dsk image and the .raw drive copy. It is also the suffix of the test's
  // name, so it must be unique and fit for a gtest name.
  const char* name;
  std::uint32_t format;  // as which the raw image goes into the drive
  DriveKind kind;
};

// Each format is paired with a drive that reports it unchanged. A 40-track disk in an 80-track
// 5.25 inch drive would be reported under a double-stepped id, and the media type check in
// DriveAndImage would fail.
constexpr Fixture kFixtures[] = {
    {"plain", formats::kTiSsSd40, DriveKind::k525DD40},
    {"subdirs", formats::kTiDsSd40, DriveKind::k525DD40},
    {"sixteen", formats::kTiDsDd40x16, DriveKind::k525DD40},
    {"eighty", formats::kTiDsDd80, DriveKind::k35HD},
};

// Takes just the visible texts of the rows. Tags and the file and directory data are left out, so
// two listings can compare equal although their rows differ in those.
std::vector<Cells> CellsOf(const CatalogListing& listing) {
  std::vector<Cells> out;
  for (const FileRow& r : listing.Files()) out.push_back(r.cells);
  return out;
}

// The catalog of one source, with the ui that saw its messages.
struct Listed {
  // The members go in reverse order of declaration, so the catalog is destroyed before the sectors
  // and the listing it was built on.
  ui::ScriptedUi ui;
  CatalogListing listing;
  std::unique_ptr<SectorSource> sectors;
  std::unique_ptr<DriveLayer> layer;
  std::unique_ptr<Catalog> catalog;
  CatalogResult result = CatalogResult::Refused;

  std::vector<std::string> Messages() const { return test::MessageTexts(ui); }
};

// The result lives on the heap because the catalog goes on filling l->listing when a test later
// calls OpenDirectory; moving a Listed would leave the catalog with the old address.
std::unique_ptr<Listed> ListImage(const std::string& path) {
  auto l = std::make_unique<Listed>();
  // What CatalogImage reports has to land in l->ui, so this comes before the image is opened.
  ui::ScopedUi use(l->ui);
  auto image = std::make_unique<ImageFileSectors>(path);
  l->catalog = std::make_unique<Catalog>(*image, l->listing);
  l->result = CatalogImage(*image, l->listing, *l->catalog);
  // Moving the pointer leaves the image object where it is, so the catalog built on it stays
  // valid. It comes after CatalogImage, which needs the concrete type and a pointer that is not
  // yet empty.
  l->sectors = std::move(image);
  return l;
}

// Lists whatever is in drive A, so the caller needs a TestDrives with its disk inserted, and must
// keep it alive as long as directories are opened.
std::unique_ptr<Listed> ListDrive() {
  auto l = std::make_unique<Listed>();
  ui::ScopedUi use(l->ui);
  l->layer = std::make_unique<DriveLayer>(l->listing);
  // The order is fixed by what each object is built on: the layer on the listing, the sectors on
  // the layer, the catalog on the sectors and the same listing.
  l->sectors = std::make_unique<CachedDiskSectors>(*l->layer);
  l->catalog = std::make_unique<Catalog>(*l->sectors, l->listing);
  l->result = CatalogDrive(*l->layer, "A:", *l->catalog);
  return l;
}

TEST(ImageCatalog, ListsADiskWithoutSubdirectoriesFromOne) {
  const auto l = ListImage(test::Fixture("plain.dsk"));
  ASSERT_EQ(l->result, CatalogResult::Listed);
  EXPECT_TRUE(l->Messages().empty());
  EXPECT_FALSE(l->listing.Drive());
  ASSERT_TRUE(l->listing.Volume());
  // The last cells agree with the files below: 5 + 3 + 4 sectors and the two sectors 0 and 1 make
  // 14 used, 360 - 14 = 346 are free. A file's sector count includes its descriptor: LOADER's 800
  // bytes fill 4 data sectors, and 1 more makes 5.
  EXPECT_EQ(VolumeRow(*l->listing.Volume()),
            (Cells{"PLAIN     ", "90 KB", "40", "1", "9", "1 = SD", "1", "360", "346", "14", "3"}));
  EXPECT_EQ(CellsOf(l->listing), (std::vector<Cells>{
                                     File("1", "LOADER", "_", "5", "800", "Program"),
                                     File("2", "README", "_", "3", "512", "Dis/Var 80"),
                                     File("3", "TABLE", "_", "4", "768", "Int/Fix 128"),
                                 }));
  // Without subdirectories the root is not entered either; on a disk that has some it comes first,
  // as sector 1.
  EXPECT_TRUE(l->catalog->Directories().empty());
}

TEST(ImageCatalog, ShowsTheSubdirectoriesOfHeaderEntriesOneAndThreeAndOpensThem) {
  const auto l = ListImage(test::Fixture("subdirs.dsk"));
  ASSERT_EQ(l->result, CatalogResult::Listed);
  EXPECT_EQ(VolumeRow(*l->listing.Volume()),
            (Cells{"SUBDIRS   ", "180 KB", "40", "2", "9", "1 = SD", "1", "720", "669", "51", "8"}));
  EXPECT_EQ(CellsOf(l->listing), kSubdirsRoot);
  // The sectors of the directory indexes, in row order: the root, header entry 1 and header entry
  // 3. The unused entry 2 takes no row, so a row number is not an entry number.
  EXPECT_EQ(l->catalog->Directories(), (std::vector<std::uint16_t>{1, 400, 60}));
  // A directory row carries its index sector as tag, the same number as in Directories(), and a
  // file row the sector of its descriptor.
  EXPECT_EQ(l->listing.Files()[1].tag, 400);
  EXPECT_EQ(l->listing.Files()[6].tag, 719);  // ODD's descriptor, the disk's last sector

  // The second directory row is header entry 3.
  ASSERT_TRUE(l->catalog->OpenDirectory(2));
  EXPECT_EQ(CellsOf(l->listing), (std::vector<Cells>{
                                     Dir("<Root>", false),
                                     Dir("GAMES", false),
                                     Dir("DOCS", true),
                                     File("1", "INDEX", "_", "2", "256", "Dis/Fix 20"),
                                     File("2", "MANUAL", "_", "7", "1536", "Dis/Var 80"),
                                 }));
  ASSERT_TRUE(l->catalog->OpenDirectory(1));
  EXPECT_EQ(CellsOf(l->listing), (std::vector<Cells>{
                                     Dir("<Root>", false),
                                     Dir("GAMES", true),
                                     Dir("DOCS", false),
                                     File("1", "CHESS", "_", "9", "1808", "Program"),
                                     File("2", "CHESSDATA", "_", "3", "512", "Int/Fix 128"),
                                     File("3", "EMPTY", "_", "1", "0", "Dis/Var 80"),
                                 }));
  // The three directory rows above the files are not counted.
  EXPECT_EQ(l->catalog->FileCount(), 3);
  // The open directory and file rows only take a check mark in the window.
  const std::vector<Cells> before = CellsOf(l->listing);
  // Row 1 is the directory already open, row 4 is the file CHESSDATA and row 99 lies past the end.
  // All three are refused and must leave the rows as they were.
  EXPECT_FALSE(l->catalog->OpenDirectory(1));
  EXPECT_FALSE(l->catalog->OpenDirectory(4));
  EXPECT_FALSE(l->catalog->OpenDirectory(99));
  EXPECT_EQ(CellsOf(l->listing), before);
  // Row 0 leads back to the root from within a subdirectory.
  ASSERT_TRUE(l->catalog->OpenDirectory(0));
  EXPECT_EQ(CellsOf(l->listing), kSubdirsRoot);
}

// The same disk in a drive and as a file lists the same, directory by
// directory.
class DriveAndImage : public ::testing::TestWithParam<Fixture> {};

// Runs once per fixture. The .raw file goes into the emulated drive and the .dsk file is read
// directly, so equal listings show that both ways of addressing reach the same sectors.
TEST_P(DriveAndImage, ListTheSameVolumeAndFiles) {
  TestDrives drives;
  drives.SetDriveKind('A', GetParam().kind);
  drives.InsertRawFile('A', test::Fixture(std::string(GetParam().name) + ".raw"), GetParam().format);
  const auto image = ListImage(test::Fixture(std::string(GetParam().name) + ".dsk"));
  const auto drive = ListDrive();
  ASSERT_EQ(image->result, CatalogResult::Listed);
  ASSERT_EQ(drive->result, CatalogResult::Listed) << testing::PrintToString(drive->Messages());
  EXPECT_TRUE(drive->Messages().empty());
  ASSERT_TRUE(drive->listing.Drive());
  // The drive has to recognise the format by itself; a wrong one here would explain every
  // difference further down.
  EXPECT_EQ(static_cast<std::uint32_t>(drive->listing.Geometry().MediaType), GetParam().format);
  EXPECT_EQ(drive->listing.Volume(), image->listing.Volume());
  EXPECT_EQ(CellsOf(drive->listing), CellsOf(image->listing));
  ASSERT_EQ(drive->catalog->Directories(), image->catalog->Directories());
  // Row 0, the root, is open already and was compared above. A disk without subdirectories has an
  // empty list, so the loop does not run for it.
  for (std::size_t row = 1; row < drive->catalog->Directories().size(); ++row) {
    // Both catalogs move to the same row before their listings are compared, since each listing
    // holds one directory at a time.
    ASSERT_TRUE(drive->catalog->OpenDirectory(row));
    ASSERT_TRUE(image->catalog->OpenDirectory(row));
    EXPECT_GT(drive->catalog->FileCount(), 0);
    EXPECT_EQ(CellsOf(drive->listing), CellsOf(image->listing)) << "directory " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DriveAndImage, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what goes wrong ------------------------------------------------------------

class BrokenDisks : public ::testing::Test {
 protected:
  // Makes a changed copy in the temporary directory and returns its path. A keep of 0 takes the
  // whole file, another value that many bytes from its start; patch lists pairs of offset and new
  // byte.
  std::string Copy(const std::string& fixture, std::size_t keep = 0,
                   const std::vector<std::pair<std::size_t, std::uint8_t>>& patch = {}) {
    return test::PatchedFixture(dir_, fixture, keep, patch);
  }
  support::TempDir dir_;
};

TEST_F(BrokenDisks, AnUnreadableDescriptorEndsTheListAtItsRow) {
  // The image ends before sector 719, ODD's descriptor.
  const auto image = ListImage(Copy("subdirs.dsk", 719 * 256));
  EXPECT_EQ(image->result, CatalogResult::Cut);
  // The six rows in front of ODD are <Root>, GAMES, DOCS and three files. The list ends at the
  // failed descriptor, so files after ODD do not appear even if theirs could be read.
  std::vector<Cells> shown(kSubdirsRoot.begin(), kSubdirsRoot.begin() + 6);
  // The list says where it ends.
  shown.push_back(test::Cut(719));
  EXPECT_EQ(CellsOf(image->listing), shown);
  // The row that marks the end is not counted as a file.
  EXPECT_EQ(image->catalog->FileCount(), 3);

  // On the floppy the same sector has a bad data field: cylinder 0, head 1,
  // the last sector of the track.
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertRawFile('A', test::Fixture("subdirs.raw"), formats::kTiDsSd40);
  // Sectors count from 0 here, so 8 is the ninth. Side 1 runs from the inner cylinder back to the
  // outer one, which puts sector 719 on cylinder 0.
  drives.AddBadSector('A', 0, 1, 8);
  const auto drive = ListDrive();
  EXPECT_EQ(drive->result, CatalogResult::Cut);
  EXPECT_EQ(CellsOf(drive->listing), shown);
  EXPECT_EQ(drive->Messages(), std::vector<std::string>{"Data error (cyclic redundancy check)."});
}

// The file list says what became of the header: one note row, no files.
std::vector<std::string> Notes(const CatalogListing& listing) {
  std::vector<std::string> out;
  for (const FileRow& r : listing.Files()) {
    // EXPECT and not ASSERT, as gtest's ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_FALSE(r.file || r.directory);
    out.push_back(r.cells[kCommentsColumn]);
  }
  return out;
}

TEST_F(BrokenDisks, ADamagedOrBlankHeaderIsSaidSoInTheFileList) {
  // Byte 17 of the header is the number of tracks, and 82 is one more than is accepted.
  const auto image = ListImage(Copy("plain.dsk", 0, {{17, 82}}));
  EXPECT_EQ(image->result, CatalogResult::DamagedHeader);
  EXPECT_TRUE(image->Messages().empty());
  EXPECT_FALSE(image->listing.Volume());
  EXPECT_EQ(Notes(image->listing), std::vector<std::string>{kDamagedHeaderText});

  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525DD40);
  std::vector<std::uint8_t> raw = support::ReadFileBytes(test::Fixture("plain.raw"));
  // Sector 0 comes first in drive order as well, so the offset is the same as in the image file.
  raw[17] = 82;
  drives.InsertRaw('A', raw, formats::kTiSsSd40);
  const auto drive = ListDrive();
  EXPECT_EQ(drive->result, CatalogResult::DamagedHeader);
  EXPECT_TRUE(drive->Messages().empty());
  // The drive row is filled before the header is judged, so it stays, while a rejected header
  // leaves no volume.
  EXPECT_TRUE(drive->listing.Drive());
  EXPECT_FALSE(drive->listing.Volume());
  EXPECT_EQ(Notes(drive->listing), std::vector<std::string>{kDamagedHeaderText});

  // A TI format whose sector 0 was never written.
  std::fill(raw.begin(), raw.begin() + 256, 0xE5);
  drives.InsertRaw('A', raw, formats::kTiSsSd40);
  const auto blank = ListDrive();
  // A blank header gives the same result as a damaged one; just the text in the note row tells
  // them apart.
  EXPECT_EQ(blank->result, CatalogResult::DamagedHeader);
  ASSERT_TRUE(blank->listing.Drive());
  EXPECT_EQ(Notes(blank->listing), std::vector<std::string>{kBlankHeaderText});
}

TEST_F(BrokenDisks, AFileWithoutTheMarkIsNotAV9T9Image) {
  // Byte 13 belongs to the mark. Without it the file is refused with a message box, whereas a bad
  // value elsewhere in a marked header ends in a note row.
  const auto l = ListImage(Copy("plain.dsk", 0, {{13, 'X'}}));
  EXPECT_EQ(l->result, CatalogResult::Refused);
  EXPECT_EQ(l->Messages(), std::vector<std::string>{"Invalid image file: not a V9T9 TI disk image."});
  EXPECT_EQ(l->ui.Messages()[0].caption, "Kestre Win");
}

TEST_F(BrokenDisks, AMissingOrShortFileIsSaidSo) {
  const auto missing = ListImage(dir_.File("none.dsk"));
  EXPECT_EQ(missing->result, CatalogResult::Refused);
  EXPECT_EQ(missing->Messages(), std::vector<std::string>{"The system cannot find the file specified."});
  // 200 bytes are less than the one sector a header needs.
  const auto shortFile = ListImage(Copy("plain.dsk", 200));
  EXPECT_EQ(shortFile->result, CatalogResult::Refused);
  EXPECT_EQ(shortFile->Messages(), std::vector<std::string>{kImageTooShortText});
  // A header alone: no root index to read.
  const auto headerOnly = ListImage(Copy("plain.dsk", 256));
  // The header can be read and gives a volume, but sector 1 is missing, so the listing counts as
  // cut and not as refused. The file count is 0 although the full disk has 3.
  EXPECT_EQ(headerOnly->result, CatalogResult::Cut);
  EXPECT_EQ(headerOnly->listing.Volume()->files, 0);
}

// ---- an outside oracle --------------------------------------------------------

// MAME's imgtool reads the fixture's directories as kestre does: the same
// files in each, with the same sizes (file sectors of 256 bytes), types and
// protection.
TEST(ImageCatalog, AgreesWithImgtoolOnTheFixture) {
  const std::string path = test::Fixture("subdirs.dsk");
  // The error output is dropped, so a shell that can't find imgtool leaves nothing to read and an
  // exit status other than 0.
  const std::string command = "imgtool dir v9t9 '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose stands first in the condition, so the pipe is closed on every path before the test is
  // skipped.
  if (::pclose(pipe) != 0 || out.empty()) GTEST_SKIP() << "imgtool is not installed";

  // imgtool's "D/V 80 R/O" is kestre's "Dis/Var 80" with "P".
  std::map<std::string, std::string> imgtool;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, size, type, extra;
    // Lines of fewer than three words, or whose second word is not a plain number, are not files:
    // headings, totals and the like.
    if (!(words >> name >> size >> type) || size.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string rest;
    while (words >> extra) rest += " " + extra;
    // The words are joined again with single spaces, so imgtool's column widths don't matter to
    // the comparison.
    imgtool[name] = size + " " + type + rest;
  }

  const auto l = ListImage(path);
  ASSERT_EQ(l->result, CatalogResult::Listed);
  std::map<std::string, std::string> kestre;
  // Adds the files of the directory open at the moment, written the way imgtool writes them. It
  // reads l->listing, so it has to run after each OpenDirectory and before the next.
  auto collect = [&](const std::string& prefix) {
    for (const FileRow& r : l->listing.Files()) {
      // Directory rows hold no descriptor, so they must be passed over before r.file is used.
      if (r.directory || r.cells[kTypeColumn] == "unknown") continue;
      const FileDescriptor& f = *r.file;
      std::string type = TypeText(f.flags);
      // Takes the first letter of each half, at 0 and 4: "Dis/Var" becomes "D/V" and "Int/Fix"
      // becomes "I/F".
      const std::string shortType = type == "Program" ? "PGM"
                                                      : std::string(1, type[0]) + "/" + type[4];
      // Whole sectors are counted here, not the bytes in the size cell, which for CHESS are 1808
      // and no multiple of 256.
      std::string text = std::to_string(FileSectors(f) * 256) + " " + shortType;
      if (f.recordLength) text += " " + std::to_string(f.recordLength);
      if (ProtectionMark(f) == "P") text += " R/O";
      std::string name = r.cells[kNameColumn];
      // Cuts blanks at the end. For a name of blanks alone find_last_not_of gives npos, npos + 1
      // is 0, and the whole name goes.
      name.erase(name.find_last_not_of(' ') + 1);
      kestre[prefix + name] = text;
    }
  };
  collect("");
  ASSERT_TRUE(l->catalog->OpenDirectory(1));
  collect("GAMES.");
  ASSERT_TRUE(l->catalog->OpenDirectory(2));
  collect("DOCS.");
  // A file that imgtool did not list yields an empty text from operator[] and so fails with its
  // name.
  for (const auto& [name, text] : kestre) EXPECT_EQ(imgtool[name], text) << name;
  // 7 files from the root, 3 from GAMES and 2 from DOCS. The count keeps the loop above from
  // passing with too few files.
  EXPECT_EQ(kestre.size(), 12u);
}

}  // namespace
}  // namespace sx::kestre
