// `sectorix ti-catalog`: the TI catalog of a disk in an emulated drive and of
// the same disk as an image file, in text and JSON, and what a disk that
// cannot be listed gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sectorix/sectorix.h"
#include "cli/common.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/kestre/ti_disk.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using emulator::DriveKind;
using emulator::TestDrives;
using kestre::test::Fixture;
using Json = nlohmann::ordered_json;

using test::Outcome;

// Runs ti-catalog through RunSectorix and compares its exit code, standard output and standard
// error with what a disk should give. A TestDrives object sets up the emulated drives, so it has
// to exist, and hold its disk, before the command that names a drive is run. The parametrized
// cases write an image onto a floppy and demand the same listing from both, apart from the part
// that describes the drive. The failure cases alter single bytes of a copied disk or mark a sector
// bad, then check which message appears and how much of the listing survives. The last case starts
// the built program through a shell instead.
Outcome Sectorix(const std::vector<std::string>& args) { return test::RunSectorix(args); }

// The listing without its first section, the drive's.
std::string WithoutDriveSection(const std::string& text) {
  // A text that does not begin with the section comes back with a remark in front, so the
  // comparison in the caller fails and prints what was really there.
  if (text.rfind("Drive\n", 0) != 0) return "no drive section in:\n" + text;
  // The first blank line ends the section. Adding 2 steps over both newlines, so the rest starts
  // at the first letter of the next heading, as the listing of an image does.
  const auto end = text.find("\n\n");
  return end == std::string::npos ? std::string() : text.substr(end + 2);
}

// The name serves twice, as the fixture file's base name and as the suffix of the test's name, so
// it must be unique and made of letters, digits or underscores, as GoogleTest demands.
struct DiskCase {
  const char* name;
  std::uint32_t format;
  DriveKind kind;
  const char* layout;  // the wizard's V9T9 layout for the format's heads
};

class DriveAndImage : public ::testing::TestWithParam<DiskCase> {
 protected:
  // The image written onto a formatted floppy the way a user does it.
  void WriteImageOntoTheDrive() {
    drives_.SetDriveKind('A', GetParam().kind);
    drives_.InsertFormatted('A', GetParam().format);
    const Outcome write =
        Sectorix({"write", "A:", Image(), "--format", Id(), "--layout", GetParam().layout, "--yes"});
    // A failed ASSERT leaves only this helper, not the test that called it. The two outputs in the
    // message are there because the listing that follows would then fail for a less obvious
    // reason.
    ASSERT_EQ(write.code, kExitOk) << write.out << write.err;
  }
  std::string Image() const { return Fixture(std::string(GetParam().name) + ".dsk"); }
  std::string Id() const {
    // Ten characters and the closing zero fit well within 16. The eight padded upper-case digits
    // matter, because the same text is passed to --format and later compared with the JSON's
    // formatId.
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", GetParam().format);
    return id;
  }

  // GoogleTest builds a new fixture object for each parameter, so no case sees the disk another
  // one wrote.
  TestDrives drives_;
};

TEST_P(DriveAndImage, ListTheSameVolumeAndEveryDirectory) {
  WriteImageOntoTheDrive();
  const Outcome drive = Sectorix({"ti-catalog", "A:"});
  const Outcome image = Sectorix({"ti-catalog", Image()});
  ASSERT_EQ(drive.code, kExitOk) << drive.err;
  ASSERT_EQ(image.code, kExitOk) << image.err;
  EXPECT_TRUE(drive.err.empty()) << drive.err;
  EXPECT_EQ(WithoutDriveSection(drive.out), image.out);
  // Two empty outputs would also be equal, so this makes sure that there was a listing to compare.
  EXPECT_NE(image.out.find("Files of <Root>"), std::string::npos);

  const Outcome driveJson = Sectorix({"ti-catalog", "A:", "--json"});
  const Outcome imageJson = Sectorix({"ti-catalog", Image(), "--json"});
  ASSERT_EQ(driveJson.code, kExitOk) << driveJson.err;
  Json d = Json::parse(driveJson.out), i = Json::parse(imageJson.out);
  EXPECT_EQ(d["drive"]["formatId"], Id());
  EXPECT_TRUE(i["drive"].is_null());
  // Source and drive have to differ between a floppy and a file. They are taken out of both
  // documents, after the drive entries have been checked, so that the rest can be compared as a
  // whole.
  for (Json* j : {&d, &i}) {
    j->erase("source");
    j->erase("drive");
  }
  EXPECT_EQ(d, i);
}

// The drive kind has to suit the format, and the layout has to suit the image, since the write
// command is given both. A new fixture needs its .dsk file and a row here.
INSTANTIATE_TEST_SUITE_P(Fixtures, DriveAndImage,
                         ::testing::Values(DiskCase{"plain", formats::kTiSsSd40, DriveKind::k525DD40, "13"},
                                           DiskCase{"subdirs", formats::kTiDsSd40, DriveKind::k525DD40, "17"},
                                           DiskCase{"sixteen", formats::kTiDsDd40x16Dbl, DriveKind::k525HD, "17"},
                                           DiskCase{"eighty", formats::kTiDsDd80, DriveKind::k35HD, "17"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole text of one disk: the oracle the windows are checked against.
TEST(TiCatalog, PrintsTheListsOfAnImageColumnByColumn) {
  const Outcome r = Sectorix({"ti-catalog", Fixture("subdirs.dsk")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // The figures can be checked against each other. 2 sides x 40 tracks x 9 sectors make 720, and
  // 669 free plus 51 used make 720 again. File Sectors counts the descriptor too: START's 1030
  // bytes need 5 sectors, so it shows 6, and EMPTY shows 1. The 13 files take 47 sectors, and the
  // volume header and three directory indexes bring that to 51. Files says 8 because it counts the
  // root's alone. Column widths follow the longest cell of their own table, so a longer name in
  // the disk moves that table's columns.
  EXPECT_EQ(r.out,
            "Volume\n"
            "TI Diskname  Size    Tracks  Sides  Sct/Track  Density  AU-sectors  Sectors  Free  Used  Files\n"
            "SUBDIRS      180 KB  40      2      9          1 = SD   1           720      669   51    8\n"
            "\n"
            "Files of <Root>\n"
            "n       Filename  Prot.  File Sectors  File Length  File Type    Comments\n"
            "<Root>  <DIR>            <Active Dir>\n"
            "GAMES   <DIR>\n"
            "DOCS    <DIR>\n"
            "1       CATALOG   _      3             512          Dis/Fix 80\n"
            "2       LOCKED    P      4             768          Dis/Var 80\n"
            "3       NOTES     _      2             256          Dis/Var 80\n"
            "4       ODD       _      2             256          unknown\n"
            "5       RECORDS   _      3             512          Int/Var 254\n"
            "6       SCORES    _      2             256          Int/Fix 64\n"
            "7       SECRET    P      3             384          Program\n"
            "8       START     _      6             1030         Program\n"
            "\n"
            "Files of GAMES\n"
            "n       Filename   Prot.  File Sectors  File Length  File Type    Comments\n"
            "<Root>  <DIR>\n"
            "GAMES   <DIR>             <Active Dir>\n"
            "DOCS    <DIR>\n"
            "1       CHESS      _      9             1808         Program\n"
            "2       CHESSDATA  _      3             512          Int/Fix 128\n"
            "3       EMPTY      _      1             0            Dis/Var 80\n"
            "\n"
            "Files of DOCS\n"
            "n       Filename  Prot.  File Sectors  File Length  File Type   Comments\n"
            "<Root>  <DIR>\n"
            "GAMES   <DIR>\n"
            "DOCS    <DIR>            <Active Dir>\n"
            "1       INDEX     _      2             256          Dis/Fix 20\n"
            "2       MANUAL    _      7             1536         Dis/Var 80\n");
}

TEST(TiCatalog, GivesScriptsTheNumbersAsJson) {
  const Outcome r = Sectorix({"ti-catalog", Fixture("subdirs.dsk"), "--json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["source"]["image"], Fixture("subdirs.dsk"));
  EXPECT_EQ(j["volume"]["name"], "SUBDIRS");
  EXPECT_EQ(j["volume"]["free"], 669);
  EXPECT_EQ(j["volume"]["densityText"], "1 = SD");
  // The count is asserted before indexing because j is const, and reading past the end of a const
  // JSON array is undefined rather than null.
  ASSERT_EQ(j["directories"].size(), 3u);
  EXPECT_EQ(j["directories"][1]["name"], "GAMES");
  EXPECT_EQ(j["directories"][1]["indexSector"], 400);
  // JSON positions start at 0 while the text's n column starts at 1, so LOCKED, number 2 in the
  // text, is files[1] here.
  const Json& locked = j["directories"][0]["files"][1];
  EXPECT_EQ(locked["name"], "LOCKED");
  EXPECT_EQ(locked["protected"], true);
  EXPECT_EQ(locked["fileSectors"], 4);
  EXPECT_EQ(locked["fileLength"], 768);
  EXPECT_EQ(locked["fileType"], "Dis/Var 80");
  // The text's single column is also given in two parts, so that a script need not split "Dis/Var
  // 80" itself.
  EXPECT_EQ(locked["type"], "Dis/Var");
  EXPECT_EQ(locked["recordLength"], 80);
  // This is ODD, the fourth file of the root. The test of an unreadable descriptor relies on it
  // lying in sector 719.
  EXPECT_EQ(j["directories"][0]["files"][3]["descriptorSector"], 719);
  EXPECT_EQ(j["directories"][0]["files"].size(), 8u);
}

// Names are the disk's bytes: control bytes must not reach a terminal, and
// JSON must stay UTF-8.
TEST(TiCatalog, ShowsControlBytesOfNamesAsDots) {
  // The patches go into a copy in this directory, which leaves the shared fixture as it is.
  support::TempDir dir;
  // ESC and CSI (which Latin-1 would make the C1 control U+009B) in the disk
  // name, an accented letter in LOADER's name (sector 2).
  const std::string path =
      kestre::test::PatchedFixture(dir, "plain.dsk", 0, {{1, 0x1B}, {3, 0x9B}, {2 * 256 + 1, 0xE9}});
  const Outcome text = Sectorix({"ti-catalog", path});
  ASSERT_EQ(text.code, kExitOk) << text.err;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(text.out.find("\xC2\x9B"), std::string::npos);
  EXPECT_NE(text.out.find("P.A.N"), std::string::npos);
  // Byte 0xE9 replaces the O of LOADER and comes out as the two UTF-8 bytes C3 A9. The literal is
  // split because the A, D and E that follow are hex digits and would be read as part of the
  // escape.
  EXPECT_NE(text.out.find("L\xC3\xA9" "ADER"), std::string::npos);
  const Outcome json = Sectorix({"ti-catalog", path, "--json"});
  const Json j = Json::parse(json.out);
  EXPECT_EQ(j["volume"]["name"], "P.A.N");
  EXPECT_EQ(j["directories"][0]["files"][0]["name"], "L\xC3\xA9" "ADER");
}

// ---- what cannot be listed ----------------------------------------------------

class TiCatalogFailures : public ::testing::Test {
 protected:
  // Forwards to PatchedFixture with this test's own directory, so the altered copy lasts as long
  // as the fixture object.
  std::string Patched(const std::string& fixture, std::size_t keep,
                      const std::vector<std::pair<std::size_t, std::uint8_t>>& patch) {
    return kestre::test::PatchedFixture(dir_, fixture, keep, patch);
  }
  support::TempDir dir_;
};

TEST_F(TiCatalogFailures, ADosDiskShowsTheDriveRowAndTheCatalogsMessage) {
  TestDrives drives;
  drives.InsertFormatted('A', 2);
  const Outcome r = Sectorix({"ti-catalog", "A:"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.err, "Kestre Win: Invalid disk: not a TI floppy.\n");
  // The row describes the medium, not its contents: 80 x 2 x 18 x 512 bytes are 1,440 KB. It is
  // printed although the command fails, because the drive was recognized before the disk turned
  // out not to be a TI one.
  EXPECT_NE(r.out.find("Drive A:  1,440 KB  80      2      18         512     MS DOS 3.5, 1.44MB, 512 bytes/sector"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Volume"), std::string::npos);
  // The JSON on the standard output stays whole.
  const Outcome j = Sectorix({"ti-catalog", "A:", "--json"});
  EXPECT_EQ(j.code, kExitFailed);
  const Json parsed = Json::parse(j.out);
  EXPECT_EQ(parsed["drive"]["formatId"], "0x00000002");
  EXPECT_TRUE(parsed["volume"].is_null());
  // empty() is true for null as well as for an empty list, so either form passes here.
  EXPECT_TRUE(parsed["directories"].empty());
}

TEST_F(TiCatalogFailures, AnEmptyDriveOrAMissingFileIsSaidWithTheDriveOrTheFile) {
  TestDrives drives;
  // Nothing was put into B, and no drive row appears, unlike with the DOS disk above: without a
  // disk there is no medium to describe.
  const Outcome empty = Sectorix({"ti-catalog", "B:"});
  EXPECT_EQ(empty.code, kExitFailed);
  EXPECT_EQ(empty.err, "sectorix: drive B: has no disk, or is not ready\n");
  EXPECT_TRUE(empty.out.empty());
  const Outcome missing = Sectorix({"ti-catalog", dir_.File("none.dsk")});
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_EQ(missing.err, "sectorix: cannot read '" + dir_.File("none.dsk") +
                             "': The system cannot find the file specified.\n");
}

TEST_F(TiCatalogFailures, AFileThatIsNoTiDiskOrIsDamagedIsSaidSo) {
  // Byte 14 is the S of the DSK mark that starts at byte 13. With the mark broken, the file is not
  // taken for a TI image at all.
  const Outcome foreign = Sectorix({"ti-catalog", Patched("plain.dsk", 0, {{14, 'X'}})});
  EXPECT_EQ(foreign.code, kExitFailed);
  EXPECT_EQ(foreign.err, "Kestre Win: Invalid image file: not a V9T9 TI disk image.\n");
  // The mark stays whole here and only byte 12, the sectors per track, becomes 41. The file is
  // therefore accepted as a TI image and then refused for its header, with a message that names
  // the file.
  const std::string damaged = Patched("plain.dsk", 0, {{12, 41}});
  const Outcome r = Sectorix({"ti-catalog", damaged});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.err, "sectorix: the volume header of '" + damaged + "' is damaged; it lists no files\n");
  EXPECT_TRUE(r.out.empty());  std::vector<std::pair<std::size_t, std::uint8_t>> zeros;
  // Clearing all 256 bytes of sector 0 removes the mark along with everything else, so the answer
  // is the one for a foreign file, not the one for a damaged header.
  for (std::size_t at = 0; at < 256; ++at) zeros.push_back({at, 0});
  const std::string blank = Patched("plain.dsk", 0, zeros);
  const Outcome b = Sectorix({"ti-catalog", blank});
  EXPECT_EQ(b.code, kExitFailed);
  EXPECT_EQ(b.err, "Kestre Win: Invalid image file: not a V9T9 TI disk image.\n");
}

TEST_F(TiCatalogFailures, AnUnreadableDescriptorListsWhatComesBeforeIt) {
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertRawFile('A', Fixture("subdirs.raw"), formats::kTiDsSd40);
  // The second side is numbered from the innermost track outwards, so its last sectors lie on
  // cylinder 0: 360 + 39 x 9 + 8 = 719.
  drives.AddBadSector('A', 0, 1, 8);  // sector 719, ODD's descriptor
  const Outcome r = Sectorix({"ti-catalog", "A:"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.err,
            "Kestre Win: Data error (cyclic redundancy check).\n"
            "sectorix: the files of <Root> on the disk in A: end where a sector cannot be read\n");
  EXPECT_NE(r.out.find("3       NOTES"), std::string::npos);
  // The root's list stops before its fourth file, while NOTES, the third, is kept. The exit code
  // still reports failure, so a script cannot take the shortened list for a full one.
  EXPECT_EQ(r.out.find("ODD"), std::string::npos);
  // The subdirectories are listed all the same.
  EXPECT_NE(r.out.find("CHESSDATA"), std::string::npos);
}

TEST_F(TiCatalogFailures, LeavesTheDriveAsItFoundIt) {
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertRawFile('A', Fixture("subdirs.raw"), formats::kTiDsSd40);
  // Tracing starts after the disk is in, which leaves the preparation out of what is counted
  // below.
  drives.EnableTrace();
  ASSERT_EQ(Sectorix({"ti-catalog", "A:"}).code, kExitOk);
  int opens = 0, closes = 0;
  std::string lastRequest;
  for (const std::string& line : drives.TraceLines()) {
    if (line.find(": open ") != std::string::npos && line.find(" ok") != std::string::npos) ++opens;
    if (line.find(": close ok") != std::string::npos) ++closes;
    // Each match overwrites the one before, so the last request of this family remains. The first
    // 20 characters reach up to the blank after the code and drop what follows it.
    if (line.find("ioctl 0x00073C4") != std::string::npos) lastRequest = line.substr(0, 20);
  }
  EXPECT_EQ(opens, closes);
  // An empty trace would satisfy the count of opens and closes with 0 and 0, but not this line,
  // which needs a request to have been seen.
  EXPECT_EQ(lastRequest, "A: ioctl 0x00073C44 ");  // extended access ended
}

TEST(TiCatalogCommandLine, TakesADriveOrAFileAndJsonOnly) {
  TestDrives drives;
  drives.SetDriveKind('B', DriveKind::k525DD40);
  drives.InsertRawFile('B', Fixture("subdirs.raw"), 0x0F109942);
  // A lower-case letter without a colon is accepted as a drive, and the JSON gives it back in the
  // usual form, B:.
  const Outcome lower = Sectorix({"ti-catalog", "b", "--json"});
  ASSERT_EQ(lower.code, kExitOk) << lower.err;
  EXPECT_EQ(Json::parse(lower.out)["source"]["drive"], "B:");
  const struct {
    std::vector<std::string> args;
    const char* saying;
  } bad[] = {
      {{"ti-catalog"}, "SOURCE is required"},
      {{"ti-catalog", "A:", "--yes"}, "--yes"},
      {{"ti-catalog", ""}, "the file name is empty"},
  };
  // Mistakes in the command line end with the usage code, not the failure code, and leave standard
  // output empty, so a script that reads it gets nothing to misinterpret.
  for (const auto& b : bad) {
    const Outcome r = Sectorix(b.args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find(b.saying), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'sectorix help ti-catalog'."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The done-when, through the programs themselves: a disk written onto an
// emulated drive and listed there, and the image file it came from.
TEST(TiCatalogProgram, ListsTheDriveAndTheImageIdentically) {
  TestDrives drives;  // SECTORIX_DRIVES for the programs started below
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertRawFile('A', Fixture("subdirs.raw"), formats::kTiDsSd40);
  auto run = [](const std::string& args) {
    // Standard error is merged into the captured text. A failing run then shows its message in the
    // assertion, and an unexpected warning breaks the comparison of the two listings.
    const std::string command = std::string(SECTORIX_PROGRAM) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose gives 0 only if the program ended with code 0. The -1 stands for a pipe that could
    // not be opened, so that case fails the assertion too.
    const int status = pipe ? ::pclose(pipe) : -1;
    return std::make_pair(status, out);
  };
  const auto drive = run("ti-catalog A:");
  const auto image = run("ti-catalog '" + Fixture("subdirs.dsk") + "'");
  ASSERT_EQ(drive.first, 0) << drive.second;
  ASSERT_EQ(image.first, 0) << image.second;
  EXPECT_EQ(WithoutDriveSection(drive.second), image.second);
  EXPECT_NE(image.second.find("Files of DOCS"), std::string::npos);
}

}  // namespace
}  // namespace sx::cli
