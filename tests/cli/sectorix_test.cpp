// `sectorix` as a user runs it on the emulated drives: reading and writing
// with and without naming the format and the layout, what goes to which
// stream, the failures a user meets, the listings and the help.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/common.h"
#include "cli/sectorix/sectorix.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "formats/layouts.h"
#include "kinds/image_kind.h"
#include "platform/scoped_io.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::DriveKind;
using emulator::TestDrives;
using Json = nlohmann::ordered_json;

using formats::kDos144;
using formats::kTiDsDd40;

using support::ReadFileBytes;
using support::WriteFileBytes;

// The engine's closing line of a transfer that went well.
std::string Completed(const std::string& progressive) {
  return progressive + " completed successfully.";
}

// Trailing newlines are dropped first, since otherwise the last line of a finished stream would be
// the empty one after its final newline. "a\nb\n" gives "b", a text of a single line gives that
// line, and an empty text gives an empty string.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

using test::Has;

// The search goes on one character after each hit, not after its end, so overlapping hits count
// separately: "aa" is found twice in "aaa". The tests count whole message headings, which cannot
// overlap themselves.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using test::Outcome;
using test::RunSectorix;

// Tests run the command against emulated drives and then look at three things: the two streams
// with the exit code, the files in the drives' folder, and the bytes left on the medium. gtest
// builds a new fixture for each test, so drive kinds, faults and write protection are set up again
// every time.
class SectorixTest : public ::testing::Test {
 protected:
  // Drive A starts as the kind in which the TI disk is found as ti-dsdd-40. In a k525HD drive the
  // same disk is reported as ti-dsdd-40-dbl, so tests that need another kind set it themselves
  // before inserting a disk.
  SectorixTest() { drives.SetDriveKind('A', DriveKind::k525DD40); }

  // The options are the default ones, under which nobody sits at a terminal. A test that needs
  // answers read from the input has to call Main itself with interactive set.
  Outcome Sectorix(std::vector<std::string> args, const std::string& input = {}) {
    return RunSectorix(args, input);
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // Returns the bytes it put on the disk, so that a test can compare a file or the medium with
  // them later. They run cylinder by cylinder, head 0 before head 1, which is also the order of
  // the img layout. A different seed gives a disk with other contents.
  Bytes InsertPattern(std::uint32_t id, std::uint32_t seed = 0, char drive = 'A') {
    Bytes image = TestDrives::PatternImage(TestDrives::Format(id), seed);
    drives.InsertRaw(drive, image, id);
    return image;
  }
  Bytes InsertTiPattern(std::uint32_t seed = 0) { return InsertPattern(kTiDsDd40, seed); }

  TestDrives drives;
};

// TI logical sector L of a 40-cylinder double-sided disk of 18 sectors: side
// 0 from the outside in, then side 1 from the inside out.
std::size_t RawSectorOfTiLogical(std::size_t logical) {
  // Sectors on one side: 40 * 18 = 720. Logical sectors 0 to 719 therefore lie on side 0 and 720
  // to 1439 on side 1; a larger number would make the cylinder below wrap around, so callers stay
  // under 1440.
  const std::size_t perSide = 40 * 18;
  std::size_t cylinder, head, sector = logical % 18;
  if (logical < perSide) {
    cylinder = logical / 18;
    head = 0;
  } else {
    // Side 1 is numbered back from the innermost cylinder: logical 720 is on cylinder 39, logical
    // 738 on cylinder 38, and logical 1439 on cylinder 39 - 719 / 18 = 0.
    cylinder = 39 - (logical - perSide) / 18;
    head = 1;
  }
  // The raw image alternates the heads, so a track's index is cylinder * 2 + head. Logical 720
  // becomes (39 * 2 + 1) * 18 + 0 = 1422, right behind logical 719 at 1421, while logical 1439
  // becomes raw sector 35.
  return (cylinder * 2 + head) * 18 + sector;
}

// The done-when: a TI disk read as a new user types it becomes the V9T9
// image, and the command says which format and layout it took.
TEST_F(SectorixTest, ReadingATiDiskIntoADskFileWritesTheV9T9ImageAndSaysSo) {
  // The pattern differs from place to place, so a sector put in the wrong position shows up in the
  // comparison below; a uniformly filled disk would pass in whatever order it was written.
  const Bytes image = InsertTiPattern(5);
  const std::string file = Path("disk.dsk");
  const Outcome r = Sectorix({"read", "A:", file});
  // The rest of the test needs the file, so a failed read ends it here with both streams shown.
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, Completed("Reading") + "\n");
  EXPECT_TRUE(Has(r.err, "Format: ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep), found on "
                         "the disk in drive A:\n"))
      << r.err;
  EXPECT_TRUE(Has(r.err, "Layout: v9t9 (17, TI-99/4A V9T9 dsk format), from the file's "
                         "extension\n"))
      << r.err;

  const Bytes dsk = ReadFileBytes(file);
  // The loop below indexes both buffers up to 1440 * 256 = 368640 bytes, so the sizes must agree
  // before it starts.
  ASSERT_EQ(dsk.size(), image.size());
  for (std::size_t l = 0; l < 1440; ++l) {
    const std::size_t raw = RawSectorOfTiLogical(l);
    ASSERT_TRUE(std::equal(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256,
                           image.begin() + raw * 256))
        << "logical sector " << l;
  }

  // Written back the same way, the disk is what it was.
  drives.InsertFormatted('A', kTiDsDd40);
  // The disk was replaced by a freshly formatted one, so the pattern can only come back through
  // this write. It must undo the V9T9 order, since the medium is compared with the raw image and
  // not with the file.
  const Outcome write = Sectorix({"write", "A:", file});
  EXPECT_EQ(write.code, kExitOk) << write.out << write.err;
  EXPECT_EQ(write.out, Completed("Writing") + "\n");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// One disk and the names a run without options should settle on for it. The name member becomes
// part of the gtest test name, so it must be unique in the list and hold only letters, digits and
// underscores.
struct FamilyCase {
  const char* name;
  std::uint32_t id;
  DriveKind kind;
  const char* file;    // what a user of the family calls the image
  const char* format;  // what the disk is found to be
  const char* layout;  // what the extension asks for
};

class ReadAndWriteByDefault : public SectorixTest,
                              public ::testing::WithParamInterface<FamilyCase> {};

// Without --format and --layout, read and write give exactly what naming the
// format and layout they report gives.
TEST_P(ReadAndWriteByDefault, GiveWhatTheExplicitFormGives) {
  const FamilyCase& c = GetParam();
  // Replaces the kind the fixture chose, because what a disk is found to be depends on the drive
  // as well as on the disk.
  drives.SetDriveKind('A', c.kind);
  const Bytes image = InsertPattern(c.id, 9);
  // The prefix leaves the extension alone, so both runs write to the same sort of file name and
  // differ only in the options.
  const std::string found = Path(c.file), named = Path(std::string("named-") + c.file);

  const Outcome byDefault = Sectorix({"read", "A:", found});
  ASSERT_EQ(byDefault.code, kExitOk) << byDefault.err;
  EXPECT_TRUE(Has(byDefault.err, std::string("Format: ") + c.format + " (")) << byDefault.err;
  EXPECT_TRUE(Has(byDefault.err, std::string("Layout: ") + c.layout + " (")) << byDefault.err;
  // The names expected in the report are fed back as options, which also proves that the command
  // accepts the names it prints.
  const Outcome explicitly =
      Sectorix({"read", "A:", named, "--format", c.format, "--layout", c.layout});
  ASSERT_EQ(explicitly.code, kExitOk) << explicitly.err;
  EXPECT_FALSE(Has(explicitly.err, "Format: ")) << "said only when found";
  EXPECT_EQ(ReadFileBytes(found), ReadFileBytes(named));

  // An empty disk of the same format takes the place of the pattern, so that the write has to find
  // the format again by itself and then restore every byte.
  drives.InsertFormatted('A', c.id);
  const Outcome write = Sectorix({"write", "A:", found});
  ASSERT_EQ(write.code, kExitOk) << write.err;
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// TiDsdd and TiDsddIn80Tracks put the same disk into two kinds of drive and expect two different
// formats. The .dsk extension does not settle the layout alone either: it means v9t9 for the TI
// disks but img for the Amstrad one.
INSTANTIATE_TEST_SUITE_P(
    Families, ReadAndWriteByDefault,
    ::testing::Values(
        FamilyCase{"Dos144", kDos144, DriveKind::k35HD, "dos.img", "dos-35-1440", "img"},
        FamilyCase{"TiDsdd", kTiDsDd40, DriveKind::k525DD40, "ti.dsk", "ti-dsdd-40", "v9t9"},
        FamilyCase{"TiDsddIn80Tracks", kTiDsDd40, DriveKind::k525HD, "ti.dsk", "ti-dsdd-40-dbl",
                   "v9t9"},
        FamilyCase{"AtariSt", formats::kDos720, DriveKind::k35HD, "atari.st", "dos-35-720", "st"},
        FamilyCase{"Amstrad", formats::kAmsdosDataSs, DriveKind::k35HD, "cpc.dsk", "amsdos-data-ss", "img"},
        FamilyCase{"Cbm1581", formats::kCbm1581, DriveKind::k35HD, "disk.d81", "cbm1581", "d81"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs a read that succeeds, a read that fails and a listing, and checks each time which stream
// got what. A script that takes only the standard output must see results and nothing else.
TEST_F(SectorixTest, ResultsGoToTheOutputAndEverythingElseToTheErrorStream) {
  InsertTiPattern();
  const Outcome read = Sectorix({"read", "A:", Path("ti.dsk"), "--format", "ti-dsdd-40"});
  EXPECT_EQ(read.out, Completed("Reading") + "\n");
  // No layout is named, so .dsk selects v9t9, which stores all of side 0 first. Half way, 40
  // tracks of 4608 bytes are done, 180 of 360 kB, and the next track is the first of side 1, which
  // that layout starts at cylinder 39.
  EXPECT_TRUE(Has(read.err, "Reading Floppy Disk A: (50%): cyl 39 head 1, 180kB/360kB\n"))
      << read.err;
  // The error stream must end with the progress line: the closing sentence belongs to the other
  // stream and must not be repeated here.
  EXPECT_TRUE(read.err.ends_with("Reading Floppy Disk A: (100%)\n")) << read.err;

  // A failure and its question are no result.
  drives.Eject('A');
  // The format is named, so the command does not have to find it on a disk that is no longer there
  // and gets as far as the transfer and its question.
  const Outcome failed = Sectorix({"read", "A:", Path("ti.dsk"), "--format", "ti-dsdd-40"});
  EXPECT_EQ(failed.code, kExitFailed);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(Has(failed.err, "Floppy Disk Drive A: Error\nThe media in the drive cannot be read."));

  // A listing keeps the output to itself.
  const Outcome listing = Sectorix({"formats", "--search", "ti-dsdd-40"});
  EXPECT_EQ(listing.code, kExitOk);
  EXPECT_EQ(listing.err, "");
  EXPECT_TRUE(listing.out.starts_with("NAME ")) << listing.out;
}

// The console says what to answer and which command to try, never what to
// click or which menu to open.
TEST_F(SectorixTest, QuestionsAndReportsSpeakInTheConsolesTerms) {
  // An empty drive brings up the media question, and a blank disk the formatting question and a
  // detection that finds nothing. All three outcomes are kept and searched together at the end.
  drives.Eject('A');
  const Outcome media = Sectorix({"read", "A:", Path("x.img"), "--format", "ti-dsdd-40"});
  drives.InsertBlank('A');
  const Outcome format = Sectorix({"format", "A:", "--format", "ti-dsdd-40"});
  const Outcome detect = Sectorix({"detect", "A:"});
  EXPECT_TRUE(Has(media.err, "Answer ok to try again, or cancel to stop.\n\nIf you cannot see "
                             "anything wrong, 'sectorix detect A:' tells what the driver finds"))
      << media.err;
  EXPECT_TRUE(Has(format.err, "Answer ok to format it, or cancel to leave it as it is.")) << format.err;
  EXPECT_TRUE(Has(format.err, "('sectorix write A: FILE')")) << format.err;
  EXPECT_TRUE(Has(detect.err, "'sectorix map A: Disk.sxm'")) << detect.err;
  // Both streams are searched, so a phrase meant for windows and buttons is caught wherever it is
  // printed.
  for (const Outcome* r : {&media, &format, &detect}) {
    const std::string all = r->out + r->err;
    for (const char* wizardish : {"Click", "click", "CANCEL", "Diag/", "Diagnostics (", "Read/Write"})
      EXPECT_FALSE(Has(all, wizardish)) << wizardish << " in:\n" << all;
  }
}

TEST_F(SectorixTest, AFormatThatDoesNotReadTheDiskPointsToDetect) {
  InsertTiPattern();
  // The named format is wrong for the disk, so the very first read fails. The message has to say
  // that the file got nothing and to name the command that finds the right format.
  const Outcome r = Sectorix({"read", "A:", Path("x.img"), "--format", "dos-525-360"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_TRUE(Has(r.err, "Reading Failed: Failed to read from the disk. Nothing was written to "
                         "the file. The operation was abandoned.\nIf the disk has another format, "
                         "'sectorix detect A:' tells which.\n"))
      << r.err;

  const Outcome detect = Sectorix({"detect", "A:"});
  EXPECT_EQ(detect.code, kExitOk);
  // The geometry reads cylinders/heads/sectors x bytes: 40 * 2 * 18 * 256 = 368640 bytes, which is
  // the 360kB at the end of the line.
  EXPECT_TRUE(detect.out.starts_with("Format: ti-dsdd-40 (0x0F109946), 40/2/18x256 (TI-99/4A "
                                     "DS/DD 40T SngStep) 360kB\n"))
      << detect.out;
  EXPECT_TRUE(Has(detect.out, "--format ti-dsdd-40")) << detect.out;
  // In this JSON the id is a hexadecimal string, as on the text line, whereas the formats listing
  // gives its identifier as a number. A program that reads both must expect the two types.
  const Json json = Json::parse(Sectorix({"detect", "A:", "--json"}).out);
  EXPECT_EQ(json["format"]["name"], "ti-dsdd-40");
  EXPECT_EQ(json["format"]["id"], "0x0F109946");
}

TEST_F(SectorixTest, AnImageFileThatCannotBeMadeOrReadIsSaidWithItsPathAndReason) {
  const Bytes image = InsertTiPattern();
  // Tracing has to be on before the first command, because the check at the end relies on the
  // lines showing every opening of drive A.
  drives.EnableTrace();
  const std::string nowhere = Path("missing/folder/disk.dsk");
  const Outcome read = Sectorix({"read", "A:", nowhere});
  EXPECT_EQ(read.code, kExitFailed);
  EXPECT_EQ(read.out, "");
  // The whole stream is compared, not a part of it. A "Format:" line in front would mean that the
  // disk had been examined before the path was found to be useless.
  EXPECT_EQ(read.err, "sectorix: cannot create '" + nowhere +
                          "': The system cannot find the path specified.\n");
  // An existing folder is a case of its own: the path is there, but no file can be made under that
  // name, and the reason given is the command's own.
  const Outcome folder = Sectorix({"read", "A:", drives.Folder()});
  EXPECT_EQ(folder.err, "sectorix: cannot create '" + drives.Folder() + "': it is a folder\n");

  const std::string absent = Path("absent.dsk");
  const Outcome write = Sectorix({"write", "A:", absent});
  EXPECT_EQ(write.code, kExitFailed);
  EXPECT_EQ(write.err,
            "sectorix: cannot read '" + absent + "': The system cannot find the file specified.\n");
  // Said before the drive was touched, and nothing left behind.
  for (const std::string& line : drives.TraceLines()) EXPECT_FALSE(Has(line, "A: open")) << line;
  EXPECT_FALSE(std::filesystem::exists(absent));
  // Neither the two reads nor the write that had no input may have changed the disk.
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// The check that the output can be written comes before the disk is read, so it must leave no
// mark: an old file keeps its bytes and a new name does not come into being when the read then
// fails.
TEST_F(SectorixTest, AnExistingOutputIsCheckedWithoutBeingChanged) {
  drives.Eject('A');
  const std::string file = Path("old.dsk");
  // A short file of one repeated value: truncating it, writing to it or replacing it would all
  // show in the comparison after the failed read.
  WriteFileBytes(file, Bytes(100, 7));
  // The read fails at the disk, before the file is made anew.
  EXPECT_EQ(Sectorix({"read", "A:", file, "--format", "ti-dsdd-40"}).code, kExitFailed);
  EXPECT_EQ(ReadFileBytes(file), Bytes(100, 7));
  const std::string fresh = Path("fresh.dsk");
  EXPECT_EQ(Sectorix({"read", "A:", fresh, "--format", "ti-dsdd-40"}).code, kExitFailed);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(SectorixTest, TiDiskWithUnreadableSectorsIsReadToTheEndWithTheWarning) {
  const Bytes image = InsertTiPattern();
  // TI sectors are numbered from 0, so sector 4 is the fifth of its track and sector 17 the last
  // of 18. The DOS formats number from 1, which matters when a fault is copied from one test to
  // another.
  drives.AddBadSector('A', 2, 0, 4);
  // A second kind of fault on the other side, at the end of its track. Both kinds must be counted
  // alike and be replaced by the same filler.
  drives.AddBadSector('A', 30, 1, 17, emulator::SectorFault::Missing);
  const std::string file = Path("ti.dsk");
  const Outcome r = Sectorix({"read", "A:", file, "--skip-bad", "--mark-bad"});
  EXPECT_EQ(r.code, kExitWarnings) << r.out << r.err;
  // A read with warnings has no closing line on the standard output; its summary goes to the error
  // stream, and the exit code tells a script that the image is incomplete.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(LastLine(r.err),
            "Reading Completed with Warnings: 2 sectors could not be read. The image holds 0xFF "
            "bytes in their place. Apart from this, the operation completed OK.");
  EXPECT_TRUE(Has(r.err, "Reading Floppy Disk A: (100%)")) << r.err;

  Bytes dsk = ReadFileBytes(file);
  ASSERT_EQ(dsk.size(), image.size());
  // Logical sectors: cylinder 2 head 0 is side 0's third track; cylinder 30
  // head 1 is side 1's track 39 - 30 = 9.
  for (std::size_t l : {2u * 18 + 4, 720u + 9 * 18 + 17}) {
    // The two positions are 2 * 18 + 4 = 40 and 720 + 9 * 18 + 17 = 899. Each must hold one whole
    // sector of 256 filler bytes.
    EXPECT_EQ(Bytes(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256), Bytes(256, 0xFF)) << l;
    // Once checked, the filler is overwritten with the true sector, so that the loop below can
    // compare the entire disk without exceptions. It would fail if a neighbour of a bad sector had
    // been damaged or moved.
    std::memcpy(dsk.data() + l * 256, image.data() + RawSectorOfTiLogical(l) * 256, 256);
  }
  for (std::size_t l = 0; l < 1440; ++l)
    ASSERT_TRUE(std::equal(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256,
                           image.begin() + RawSectorOfTiLogical(l) * 256))
        << l;
}

TEST_F(SectorixTest, ExitStatusesOfFailureCancelAndWarning) {
  const Bytes image = InsertTiPattern();
  const std::string file = Path("ti.img");
  // The same arguments serve for the bad sector, the empty drive and the cancelled run, so only
  // the state of the drive and who answers differ between them.
  const std::vector<std::string> read = {"read", "A:", file, "--format", "ti-dsdd-40",
                                         "--layout", "img"};

  // In the img layout the tracks before cylinder 3, head 0 are 3 * 2 + 0 = 6, hence the 6 of 80
  // tracks in the expected message.
  drives.AddBadSector('A', 3, 0, 1);
  Outcome failed = Sectorix(read);
  EXPECT_EQ(failed.code, kExitFailed);
  EXPECT_EQ(LastLine(failed.err),
            "Reading Failed: Failed to read from the disk. The image holds 6 of 80 tracks. The "
            "operation was abandoned.");
  // The fault goes before the next part, so that the failures that follow come from the empty
  // drive alone.
  drives.ClearFaults('A');

  // Nobody to answer the media question: it fails saying why, and is not
  // retried for ever.
  const std::string notReady =
      "Reading Failed: The device is not ready. This usually means the drive door is open, the "
      "media is invalid (e.g. wrong density), or the media is damaged. The operation was "
      "abandoned.";
  drives.Eject('A');
  Outcome unanswered = Sectorix(read);
  EXPECT_EQ(unanswered.code, kExitFailed);
  EXPECT_EQ(LastLine(unanswered.err), notReady);
  // --yes retries, but not without end.
  std::vector<std::string> retry = read;
  retry.push_back("--yes");
  Outcome retried = Sectorix(retry);
  EXPECT_EQ(retried.code, kExitFailed);
  EXPECT_EQ(LastLine(retried.err), notReady);
  // Counting the question's heading shows how often the drive was tried. Without an answer there
  // is one question and the run ends; with --yes there are four, the first and three retries, and
  // then the run gives up with the same message.
  EXPECT_EQ(Count(unanswered.err, "Floppy Disk Drive A: Error\n"), 1u);
  EXPECT_EQ(Count(retried.err, "Floppy Disk Drive A: Error\n"), 4u);

  // Someone at the terminal who says cancel has cancelled.
  ui::ConsoleOptions person;
  // Only with this set is the input read as somebody's answers, which is why Main is called here
  // directly: RunSectorix passes default options.
  person.interactive = true;
  std::ostringstream out, err;
  std::istringstream in("cancel\n");
  // A cancelled run has the same exit code as a failed one; only its last line tells them apart.
  EXPECT_EQ(Main(read, out, err, in, person), kExitFailed);
  EXPECT_EQ(LastLine(err.str()), "The operation was cancelled.");
  EXPECT_EQ(out.str(), "");

  drives.InsertFormatted('A', kTiDsDd40);
  Bytes longer = image;
  // One byte more than the disk's 368640 is enough for the warning. The disk itself is written in
  // full, as the comparison at the end shows.
  longer.push_back(1);
  WriteFileBytes(file, longer);
  // The layout can be given by its number in the format's group as well as by its name; 0 is img
  // here.
  Outcome warned = Sectorix({"write", "A:", file, "--format", "ti-dsdd-40", "--layout", "0"});
  EXPECT_EQ(warned.code, kExitWarnings);
  EXPECT_EQ(LastLine(warned.err),
            "Writing Completed with Warnings: The file is bigger than the disk - some data has been "
            "ignored. Apart from this, the operation completed OK.");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// Files that fail underneath the program: reads of one file after some
// bytes, and the close of files of one name.
class FailingFiles : public support::ForwardingIo {
 public:
  std::string readName;       // reads of this file fail ...
  DWORD readsBefore = 0;      // ... after this many bytes
  std::string closeNamePart;  // closes of files whose name holds this fail
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    // The real file is opened first and its handle remembered, since the later calls carry a
    // handle and no name. readName has to match the whole path, closeNamePart only a piece of it,
    // which suits a file whose full name the test cannot know.
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (readName == name) reading_ = h;
    // Every string contains the empty string, so without the first test an unset closeNamePart
    // would make the close of each file fail.
    if (!closeNamePart.empty() && std::string(name).find(closeNamePart) != std::string::npos)
      closing_ = h;
    return h;
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    // A read that would cross the limit fails as a whole and delivers nothing. With a limit of 100
    // and 90 bytes read, a request for 20 fails, while one for 10 still succeeds.
    if (h == reading_ && read_ + n > readsBefore) {
      *r = 0;
      inner_.SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    const BOOL ok = inner_.ReadFile(h, b, n, r);
    // Adds what was delivered and not what was asked for, as a read at the end of the file may
    // return less. The count is of bytes read in total, so going back and reading the first bytes
    // again uses up the limit too.
    if (h == reading_) read_ += *r;
    return ok;
  }
  BOOL CloseHandle(HANDLE h) override {
    // The real close comes first, so the handle is released even though the caller is told
    // otherwise. That is how a full disk can show itself: the writes were accepted and the error
    // appears only at the close.
    const BOOL ok = inner_.CloseHandle(h);
    if (h != closing_) return ok;
    // Set after the real close, which could otherwise replace the error code before the caller
    // asks for it.
    inner_.SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }

 private:
  HANDLE reading_ = nullptr, closing_ = nullptr;
  DWORD read_ = 0;
};

TEST_F(SectorixTest, AnImageThatCannotBeReadFailsTheWriteInsteadOfWarning) {
  const Bytes image = InsertTiPattern(6);
  const std::string file = Path("in.dsk");
  WriteFileBytes(file, Bytes(image.size(), 0x3C));
  FailingFiles io;
  io.readName = file;
  // The look at its first bytes that tells its kind, then a third of the disk.
  io.readsBefore = kinds::kHeadBytes + 30 * 18 * 256;
  // The replacement is declared after io and so is undone before io is destroyed; in the other
  // order calls could still reach an object that is gone.
  platform::ScopedIo scoped(io);
  const Outcome r = Sectorix({"write", "A:", file, "--format", "ti-dsdd-40", "--layout", "img"});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  // Thirty tracks of 18 * 256 = 4608 bytes pass and the next request crosses the limit. The
  // message must count those 30 and report a failure, since a read error taken for the end of the
  // file would only give the short-file warning.
  EXPECT_EQ(LastLine(r.err),
            "Writing Failed: The file could not be accessed. 30 of 80 tracks of the disk had been "
            "written. The operation was abandoned.");
}

TEST_F(SectorixTest, AnImageThatCannotBeClosedFailsTheReadAndKeepsTheEarlierOne) {
  InsertTiPattern(7);
  const std::string file = Path("out.dsk");
  WriteFileBytes(file, Bytes(10, 0x44));
  FailingFiles io;
  // The dots on both sides keep the earlier image out of it: its path ends in "/out.dsk" and does
  // not contain this text, so only the temporary file's close fails.
  io.closeNamePart = ".out.dsk.";  // the new image beside it
  platform::ScopedIo scoped(io);
  const Outcome r = Sectorix({"read", "A:", file, "--format", "ti-dsdd-40", "--layout", "img"});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  EXPECT_EQ(LastLine(r.err),
            "Reading Failed: Failed to write to the file. Nothing was written to the file. The "
            "operation was abandoned.");
  // The old file may be replaced only after the new one has been closed without error, so here it
  // still has its ten bytes.
  EXPECT_EQ(ReadFileBytes(file), Bytes(10, 0x44));
  // Counts everything in the folder: a fifth entry would be the unfinished image left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.Folder()),
                          std::filesystem::directory_iterator()),
            4) << "the configuration, its lock, the disk and the earlier image";
}

// FLEX double-density disks keep a single-density track 0 (and, on two
// heads, track 1) of ten sectors, OS-9 Universal disks one on head 0: every
// layout offered for them must carry a disk there and back.
struct ShortTrackCase {
  const char* name;
  std::uint32_t format;
  DriveKind kind;
  int group;
  std::size_t shortTracks;  // tracks the data-only layout leaves out
};

// gtest finds this by overload when it prints a parameter; without it a failing case would be
// shown as a dump of the struct's bytes.
void PrintTo(const ShortTrackCase& c, std::ostream* os) { *os << c.name; }

class ShortSystemTrack : public SectorixTest,
                         public ::testing::WithParamInterface<ShortTrackCase> {};

TEST_P(ShortSystemTrack, EveryLayoutOfTheGroupCarriesADiskThereAndBack) {
  const ShortTrackCase& c = GetParam();
  const auto& f = TestDrives::Format(c.format);
  drives.SetDriveKind('A', c.kind);
  const std::string format(formats::FormatKey(c.format));
  // The position of a layout in this list is the number that --layout takes, so a layout added to
  // the group is tested without a change here.
  const auto layouts = formats::LayoutGroupAt(c.group);
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(formats::LayoutText(layouts[i]));
    drives.InsertRaw('A', TestDrives::PatternImage(f, 5), c.format);
    // The reference is read back from the medium instead of taken from the pattern, so both sides
    // of the later comparison come from a disk through the same function.
    const Bytes disk = drives.MediumBytes('A');
    const std::string image = Path("image"), again = Path("again");
    const std::string layout = std::to_string(i);
    // Both the format and the layout are named, because the file is called just "image" and has no
    // extension from which a layout could be chosen.
    const Outcome read = Sectorix({"read", "A:", image, "--format", format, "--layout", layout});
    EXPECT_EQ(read.out, Completed("Reading") + "\n") << read.err;

    drives.InsertFormatted('A', c.format);
    const Outcome write = Sectorix({"write", "A:", image, "--format", format, "--layout", layout});
    EXPECT_EQ(write.out, Completed("Writing") + "\n") << write.err;
    // The data-only layout of OS-9 Universal keeps nothing of tracks 0 and 1.
    const std::size_t kept = layouts[i].type == 14 ? c.shortTracks * f.BytesPerTrack() : 0;
    // kept is the number of bytes at the start that the comparison skips. It is 0 except for
    // layout type 14, where two short tracks make it 2 * BytesPerTrack(); the rest must match up
    // to the end.
    const Bytes written = drives.MediumBytes('A');
    EXPECT_TRUE(std::equal(written.begin() + static_cast<std::ptrdiff_t>(kept), written.end(),
                           disk.begin() + static_cast<std::ptrdiff_t>(kept), disk.end()));

    // A second read of the rewritten disk must give the same file again. This holds for the
    // data-only layout as well, since the tracks it leaves out are in neither file.
    EXPECT_EQ(Sectorix({"read", "A:", again, "--format", format, "--layout", layout}).code,
              kExitOk);
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(image));
  }
}

// The group follows the heads: the one-sided FLEX formats use 10 with one short track, the
// two-sided ones 9 with two. OS-9 Universal has group 14, whose data-only layout drops two tracks.
INSTANTIATE_TEST_SUITE_P(
    Formats, ShortSystemTrack,
    ::testing::Values(
        ShortTrackCase{"FlexSsdd40", formats::kFlexSsDd40, DriveKind::k525DD40, 10, 1},
        ShortTrackCase{"FlexDsdd40", formats::kFlexDsDd40, DriveKind::k525DD40, 9, 2},
        ShortTrackCase{"FlexSsdd80", formats::kFlexSsDd80, DriveKind::k35DD, 10, 1},
        ShortTrackCase{"FlexDsdd80", formats::kFlexDsDd80, DriveKind::k35DD, 9, 2},
        ShortTrackCase{"Os9Universal", formats::kOs9Universal, DriveKind::k35DD, 14, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The file's contents differ from those of the disk, so even a single track written in spite of
// the protection would show when the medium is compared.
TEST_F(SectorixTest, AWriteOntoAWriteProtectedDiskSaysSo) {
  const Bytes image = InsertTiPattern(8);
  drives.SetWriteProtected('A', true);
  const std::string file = Path("in.dsk");
  WriteFileBytes(file, Bytes(image.size(), 0x19));
  const Outcome r = Sectorix({"write", "A:", file, "--format", "ti-dsdd-40", "--layout", "img"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(LastLine(r.err),
            "Writing Failed: Failed to write to the disk. The media is write protected. No track "
            "of the disk had been written. The operation was abandoned.");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// The drive's write handle takes whole sectors only: an image that ends
// inside a sector has that sector finished with zeros, what comes after is
// left as it was, and the user is told the file was short.
TEST_F(SectorixTest, AnImageEndingInsideASectorIsWrittenToItsEndWithTheShortFileWarning) {
  const Bytes disk = InsertTiPattern(4);
  // The first file ends 100 bytes before the end of the disk, inside its last sector. The second
  // lacks another 4608 bytes, one track, so there is also an untouched rest to check.
  for (const std::size_t shortBy : {std::size_t{100}, std::size_t{4608 + 100}}) {
    SCOPED_TRACE(shortBy);
    // The previous round wrote to the disk, so the pattern has to be put back before the next one.
    drives.InsertRaw('A', disk, kTiDsDd40);
    const std::string file = Path("short.dsk");
    const Bytes image(disk.size() - shortBy, 0x3C);
    WriteFileBytes(file, image);
    const Outcome r = Sectorix({"write", "A:", file, "--format", "ti-dsdd-40", "--layout", "img"});
    EXPECT_EQ(r.code, kExitWarnings) << r.err;
    EXPECT_TRUE(Has(r.err, "The file is smaller than the disk - not all of the disk has been "
                           "written."))
        << r.err;
    Bytes expected = disk;
    std::copy(image.begin(), image.end(), expected.begin());
    // Rounds up to the end of the sector the file stops in. For 368640 - 4708 = 363932 bytes it
    // gives (1421 + 1) * 256 = 364032, so 100 zeros follow and the last track stays as it was. The
    // formula needs a size that is no multiple of 256, as both are.
    const std::size_t sectorEnd = (image.size() / 256 + 1) * 256;
    std::fill(expected.begin() + image.size(), expected.begin() + sectorEnd, 0);
    EXPECT_TRUE(drives.MediumBytes('A') == expected);
  }
}

class SectorixWithoutDriveB : public SectorixTest,
                              public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SectorixWithoutDriveB, FailsSayingTheDriveIsNotThere) {
  drives.SetDrivePresent('B', false);
  std::vector<std::string> args = GetParam();
  // The parameters are made before the fixture and its folder exist, so FILE stands in for the
  // path and is exchanged here.
  for (auto& a : args)
    if (a == "FILE") a = Path("b.img");
  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitFailed);
  // The whole error stream is this one line: no question, no progress and no attempt to find a
  // format, whichever command was given.
  EXPECT_EQ(r.err, "sectorix: there is no drive B:\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(Path("b.img")));
}

// The command word doubles as the test's name, so each command can appear only once in this list.
INSTANTIATE_TEST_SUITE_P(
    Commands, SectorixWithoutDriveB,
    ::testing::Values(std::vector<std::string>{"formats", "B:"},
                      std::vector<std::string>{"read", "B:", "FILE"},
                      std::vector<std::string>{"write", "B:", "FILE"},
                      std::vector<std::string>{"format", "B:", "--format", "2", "--yes"},
                      std::vector<std::string>{"detect", "B:"},
                      std::vector<std::string>{"map", "B:", "FILE"}),
    [](const auto& info) { return info.param[0]; });

// The saying is a part of the message and not all of it, which leaves room for the hint that the
// test looks for separately.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // FILE stands for a file in the folder
  const char* saying;
};

class SectorixUsageTest : public SectorixTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SectorixUsageTest, BadArgumentsExitTwoWithAMessageAndTouchNothing) {
  // A disk is in the drive in every case, so a command that ran in spite of its bad arguments
  // would have something to read or to destroy.
  const Bytes image = InsertTiPattern();
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args)
    if (a == "FILE") a = Path("out.dsk");
  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_TRUE(Has(r.err, GetParam().saying)) << r.err;
  // Whatever the mistake, the message must end up pointing to the help, which is why the common
  // beginning of the hint is checked here and not in each case.
  EXPECT_TRUE(Has(r.err, "Try 'sectorix help")) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(Path("out.dsk")));
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// Near misses such as "raed" or "dos-35-1400" must bring a suggestion, and words far from every
// name a search command. In "2:6" the part after the colon picks one of the format's names,
// counted from 0, so 5 is the last of six. Formats that the drive does not offer are judged
// against the fixture's k525DD40.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorixUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"OnlyTheEndOfOptions", {"--"}, "no command given"},
        UsageCase{"Unknown", {"erase", "A:"}, "unknown command 'erase'"},
        UsageCase{"HelpOfUnknown", {"help", "erase"}, "unknown command 'erase'"},
        UsageCase{"DriveC", {"formats", "C:"}, "'C:' is not a drive (A: or B:)"},
        UsageCase{"MissingFile", {"read", "A:"}, "FILE is required"},
        UsageCase{"ExtraWord", {"detect", "A:", "B:"}, "not expected: B:"},
        UsageCase{"OptionOfOtherCommand", {"write", "A:", "FILE", "--skip-bad"}, "--skip-bad"},
        UsageCase{"FormatNotAName", {"read", "A:", "FILE", "--format", "dos"},
                  "'dos' is no format name or identifier (see 'sectorix formats --search dos')"},
        UsageCase{"FormatASlipAway", {"read", "A:", "FILE", "--format", "dos-35-1400"},
                  "'dos-35-1400' is no format name or identifier (did you mean 'dos-35-1440' or "
                  "'dos-35-1200'?)"},
        UsageCase{"FormatOfAnotherMaker", {"read", "A:", "FILE", "--format", "ibm1440"},
                  "(see 'sectorix formats --search 1440')"},
        UsageCase{"CommandASlipAway", {"raed", "A:", "FILE"},
                  "unknown command 'raed' (did you mean 'read'?)"},
        UsageCase{"OptionASlipAway", {"read", "A:", "FILE", "--fromat", "ti-dsdd-40"},
                  "unknown option '--fromat' (did you mean '--format'?)"},
        UsageCase{"LayoutASlipAway",
                  {"read", "A:", "FILE", "--format", "ti-dsdd-40", "--layout", "v9t8"},
                  "'v9t8' is not a layout of this format (did you mean 'v9t9'?)"},
        UsageCase{"FormatZero", {"read", "A:", "FILE", "--format", "0"}, "0 is no format"},
        UsageCase{"NameIndexBeyondNames", {"read", "A:", "FILE", "--format", "2:6"},
                  "format 2 has 6 names; '6' is not one of them (0 to 5)"},
        UsageCase{"FormatNotOffered", {"read", "A:", "FILE", "--format", "brandil"},
                  "drive A: does not offer format brandil (0x0F10FF00, Brandil format "
                  "(unnamed)); 'sectorix formats A:' lists those it does"},
        UsageCase{"LayoutNameOutOfGroup",
                  {"read", "A:", "FILE", "--format", "ti-dsdd-40", "--layout", "adl"},
                  "'adl' is not a layout of this format; its layouts are img, akai, st, d81"},
        UsageCase{"LayoutIndexOutOfGroup",
                  {"read", "A:", "FILE", "--format", "ti-dsdd-40", "--layout", "24"},
                  "'24' is not a layout of this format"},
        UsageCase{"MarkWithoutSkip", {"read", "A:", "FILE", "--mark-bad"}, "--mark-bad requires --skip-bad"},
        UsageCase{"YesAndNo", {"format", "A:", "--format", "2", "--yes", "--no"}, "--yes excludes --no"},
        UsageCase{"FormatCustom", {"format", "A:", "--format", "custom", "--yes"},
                  "cannot be laid down"},
        UsageCase{"FormatNotOfferedForFormatting", {"format", "A:", "--format", "dos-35-1440", "--yes"},
                  "does not offer format dos-35-1440"},
        UsageCase{"ConvertSameFile", {"convert", "FILE", "FILE", "--format", "ti-dsdd-40"},
                  "is not a file"},
        UsageCase{"BadGeometry", {"layouts", "custom", "--geometry", "80/3/18x512"},
                  "not a geometry"},
        UsageCase{"LayoutsUnknownHeads", {"layouts", "custom"}, "give --geometry"},
        UsageCase{"EmptyFileName", {"read", "A:", ""}, "the file name is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectorixTest, EveryCommandHasItsHelpWithAnExampleBothWays) {
  const Outcome all = Sectorix({"help"});
  ASSERT_EQ(all.code, kExitOk);
  EXPECT_TRUE(all.out.starts_with("sectorix reads the disk")) << all.out;
  EXPECT_EQ(all.out, Sectorix({"--help"}).out);
  for (const char* command : {"formats", "layouts", "detect", "read", "write", "format", "convert",
                              "map", "ti-catalog", "ti-get", "ti-put", "ti-rm", "ti-rename",
                              "ti-protect", "ti-new", "ti-check", "help"}) {
    SCOPED_TRACE(command);
    // The space after the command matters: without it the line of "formats" would satisfy the
    // search for "format".
    EXPECT_TRUE(Has(all.out, std::string("\n  ") + command + " ")) << "listed";
    const Outcome help = Sectorix({"help", command});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(Has(help.out, std::string("Usage: sectorix ") + command + " ")) << help.out;
    EXPECT_TRUE(Has(help.out, std::string("Example:\n  sectorix ") + command + " ")) << help.out;
    // Asking with the option must give the same text as the help command, word for word, and must
    // not run the command, although its required arguments are missing.
    const Outcome dashed = Sectorix({command, "--help"});
    EXPECT_EQ(dashed.code, kExitOk);
    EXPECT_EQ(dashed.out, help.out);
  }
  EXPECT_TRUE(Has(Sectorix({"help", "read"}).out, "--layout LAYOUT"));
}

TEST_F(SectorixTest, FormatsListsTheCatalogOrADrivesFormatsInColumnsAndFilters) {
  const Outcome drive = Sectorix({"formats", "A:"});
  EXPECT_EQ(drive.code, kExitOk);
  EXPECT_TRUE(drive.out.starts_with("NAME   ")) << drive.out;
  EXPECT_TRUE(Has(drive.out, "\nti-dsdd-40 ")) << drive.out;
  // The entry for a geometry of one's own closes the list of a drive, after the formats of the
  // catalog.
  EXPECT_EQ(LastLine(drive.out).substr(0, 6), "custom");
  // A 5.25" 360 kB drive cannot take the 3.5" 1.44 MB disk.
  EXPECT_FALSE(Has(drive.out, "1.44MB"));

  // Capitals match themselves only: the TI formats, not Atari's.
  const Outcome ti = Sectorix({"formats", "--search", "TI"});
  EXPECT_TRUE(Has(ti.out, "\nti-dsdd-40          0x0F109946  40/2/18x256  360kB   TI-99/4A DS/DD 40T "
                          "SngStep\n"))
      << ti.out;
  EXPECT_FALSE(Has(ti.out, "Atari"));
  EXPECT_TRUE(Has(Sectorix({"formats", "--search", "ti"}).out, "Atari"));
  // Every row is as wide as the heading says.
  const std::size_t column = ti.out.find("IDENTIFIER");
  // The heading is the first line, so the offset of IDENTIFIER in the whole text is also its
  // column in each row. The first getline takes the heading away into a string that is thrown away
  // at once.
  std::istringstream lines(ti.out);
  std::getline(lines, *std::make_unique<std::string>());
  // Each row must have its hexadecimal identifier exactly below the heading. A name too long for
  // its column would push it to the right and be caught here.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.substr(column, 2), "0x") << line;

  const Outcome none = Sectorix({"formats", "--search", "nothing-like-it"});
  // A search without a match is a failure and not a usage error: the arguments were fine, there
  // was just nothing to list.
  EXPECT_EQ(none.code, kExitFailed);
  EXPECT_EQ(none.err, "sectorix: no format matches 'nothing-like-it'\n");

  const Json json = Json::parse(Sectorix({"formats", "--json"}).out);
  // The key is present even when no drive was named, with null as its value, so a program can read
  // it without first asking whether it is there.
  EXPECT_TRUE(json["drive"].is_null());
  ASSERT_EQ(json["formats"].size(), formats::CatalogIdentifiers().size());
  const Json& dos = json["formats"][1];
  EXPECT_EQ(dos["name"], "dos-35-1440");
  EXPECT_EQ(dos["identifier"], 2);
  EXPECT_EQ(dos["geometry"]["sectorsPerTrack"], 18);
  // 80 cylinders * 2 heads * 18 sectors * 512 bytes = 1474560. The six names on the next line are
  // the ones that 2:0 to 2:5 select.
  EXPECT_EQ(dos["bytes"], 1474560);
  EXPECT_EQ(dos["names"].size(), 6u);
}

TEST_F(SectorixTest, LayoutsOfAFormatNeedNoDrive) {
  // With both drives gone, a command that asked a drive for anything would fail, so the success
  // below shows that the catalog alone answers.
  drives.SetDrivePresent('A', false);
  drives.SetDrivePresent('B', false);
  const Outcome ti = Sectorix({"layouts", "ti-dsdd-40"});
  ASSERT_EQ(ti.code, kExitOk) << ti.err;
  EXPECT_TRUE(ti.out.starts_with("Layouts of ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep), "
                                 "40/2/18x256:\nNAME "))
      << ti.out;
  EXPECT_TRUE(Has(ti.out, "\nv9t9                  17     .dsk       TI-99/4A V9T9 dsk format\n"))
      << ti.out;
  EXPECT_TRUE(Has(ti.out, "Standard disk image (the standard image)"));

  // A single-sided format gets the single-sided group from its own heads.
  const Json single = Json::parse(Sectorix({"layouts", "22", "--json"}).out);
  // The same layout can have another number in another group: v9t9 is 17 for the two-sided TI
  // format but 13 here. Numbers are therefore good only together with a format, while the name
  // holds in both.
  EXPECT_EQ(single["group"], 1);
  EXPECT_EQ(single["layouts"][13]["name"], "v9t9");
  // Groups of their own, and a geometry for the format that has none.
  EXPECT_EQ(Json::parse(Sectorix({"layouts", "os9", "--json"}).out)["group"], 13);
  // The custom format says nothing of its heads, and without --geometry the command refuses. The 1
  // in 80/1/9x512 gives it the group of the single-sided formats.
  EXPECT_EQ(
      Json::parse(Sectorix({"layouts", "custom", "--geometry", "80/1/9x512", "--json"}).out)["group"],
      1);
}

TEST_F(SectorixTest, FormatAsksFirstAndOnlyYesFormats) {
  drives.InsertBlank('A');
  // Neither --yes nor a terminal is there, so the question is printed and counts as declined. The
  // disk must still be blank afterwards.
  const Outcome declined = Sectorix({"format", "A:", "--format", "ti-dsdd-40"});
  EXPECT_EQ(declined.code, kExitFailed);
  EXPECT_TRUE(Has(declined.err, "Format A:\nThis will physically format the disk in drive A: as "
                                "ti-dsdd-40"))
      << declined.err;
  EXPECT_EQ(LastLine(declined.err), "sectorix: the disk was not formatted");
  EXPECT_TRUE(drives.CurrentMedium('A')->Blank());

  // An empty line waits in the input, which could pass for accepting a default. It must not start
  // a formatting that destroys what is on the disk.
  const Outcome typed = Sectorix({"format", "A:", "--format", "ti-dsdd-40"}, "\n");
  EXPECT_EQ(typed.code, kExitFailed);  // nobody at a terminal: input is not read

  // The format is given by its hexadecimal identifier this time, and --yes is the only thing that
  // lets the work begin.
  const Outcome formatted = Sectorix({"format", "A:", "--format", "0x0F109946", "--yes"});
  EXPECT_EQ(formatted.code, kExitOk) << formatted.err;
  EXPECT_EQ(formatted.out, Completed("Formatting") + "\n");
  const Bytes disk = drives.MediumBytes('A', kTiDsDd40);
  ASSERT_EQ(disk.size(), 368640u);
  // Every one of the 368640 bytes must be the format's own fill value, so a track left out or
  // filled with something else lowers the count.
  EXPECT_EQ(std::count(disk.begin(), disk.end(), TestDrives::Format(kTiDsDd40).fill),
            static_cast<std::ptrdiff_t>(disk.size()));
}

TEST_F(SectorixTest, ConvertMovesAnImageBetweenLayoutsWithoutTheDrive) {
  const Bytes image = InsertTiPattern(2);
  const std::string dsk = Path("ti.dsk"), img = Path("ti.img"), back = Path("back.dsk");
  ASSERT_EQ(Sectorix({"read", "A:", dsk}).code, kExitOk);
  // From here on the drive is empty, so the conversions can work only from the files.
  drives.Eject('A');

  const Outcome toStandard =
      Sectorix({"convert", dsk, img, "--format", "ti-dsdd-40", "--to", "img"});
  EXPECT_EQ(toStandard.code, kExitOk) << toStandard.err;
  EXPECT_EQ(toStandard.out, "Converting completed successfully.\n");
  EXPECT_TRUE(Has(toStandard.err, "From: v9t9 (17, TI-99/4A V9T9 dsk format), from the file's "
                                  "extension\n"))
      << toStandard.err;
  EXPECT_EQ(ReadFileBytes(img), image);

  // The way back uses numbers where the first conversion used names and the extension: 0 is img
  // and 17 is v9t9. The result must equal the file that was read from the disk.
  EXPECT_EQ(Sectorix({"convert", img, back, "--format", "0x0F109946", "--from", "0", "--to", "17"})
                .code,
            kExitOk);
  EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(dsk));

  // One head cannot make a whole disk: the rest is zero and it says so.
  const std::string head0 = Path("head0.0");
  // No --to is given, so the output's extension .0 selects the layout with head 0 alone. That is
  // half the disk, 184320 of 368640 bytes.
  EXPECT_EQ(Sectorix({"convert", img, head0, "--format", "ti-dsdd-40", "--from", "img"}).code,
            kExitOk);
  EXPECT_EQ(ReadFileBytes(head0).size(), image.size() / 2);
  // The input's layout comes from its extension .0 in the same way. Head 1 is nowhere in the file,
  // hence the warning, but the output still gets the full size.
  const Outcome widened =
      Sectorix({"convert", head0, back, "--format", "ti-dsdd-40", "--to", "img"});
  EXPECT_EQ(widened.code, kExitWarnings);
  EXPECT_TRUE(Has(LastLine(widened.err), "Converting Completed with Warnings"));
  EXPECT_EQ(ReadFileBytes(back).size(), image.size());

  // A short input is filled out and flagged.
  WriteFileBytes(dsk, Bytes(image.begin(), image.end() - 1000));
  // 367640 of 368640 bytes are there, far more than half, so the conversion goes ahead and ends
  // with a warning.
  EXPECT_EQ(Sectorix({"convert", dsk, img, "--format", "ti-dsdd-40", "--to", "img"}).code,
            kExitWarnings);
  // One that is a small part of what the geometry makes only when asked to.
  WriteFileBytes(dsk, Bytes(image.begin(), image.begin() + 1000));
  // Taken before the refused run, because the output already exists and must come out of it
  // unchanged.
  const Bytes before = ReadFileBytes(img);
  const Outcome refused = Sectorix({"convert", dsk, img, "--format", "ti-dsdd-40", "--to", "img"});
  EXPECT_EQ(refused.code, kExitUsage);
  EXPECT_TRUE(Has(refused.err, "format ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep) as "
                               "40/2/18x256 makes an image of 368640 bytes, more than twice the "
                               "1000 bytes of"))
      << refused.err;
  EXPECT_EQ(ReadFileBytes(img), before);
  // The same 1000 bytes are accepted once --pad asks for it. The result is a full-sized image, and
  // the exit code still says that most of the input was not there.
  EXPECT_EQ(
      Sectorix({"convert", dsk, img, "--format", "ti-dsdd-40", "--to", "img", "--pad"}).code,
      kExitWarnings);
  EXPECT_EQ(ReadFileBytes(img).size(), image.size());
}

// An odd number of tracks leaves the last one without a partner; the
// reordering layouts must still carry it.
TEST_F(SectorixTest, ConvertKeepsTheLastTrackOfAnOddTrackCountInEveryReorderingLayout) {
  constexpr std::uint32_t kTrack = 10 * 512, kTracks = 81;
  Bytes image(kTrack * kTracks);
  // The sum makes tracks differ from one another, so one that is moved, swapped or lost is
  // noticed. The largest value is 80 + 6 = 86, so nothing is cut off by the cast to a byte.
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i / kTrack + i % 7);
  const std::string in = Path("odd.img");
  WriteFileBytes(in, image);
  // Group 6 (ADFS L, whatever the heads): CBM1581 D81 (type 1), Head 0 then
  // Head 1 (type 4). Type 5 is only offered for two heads, so never meets an
  // odd count here.
  for (const char* layout : {"d81", "head0-then-head1"}) {
    SCOPED_TRACE(layout);
    const std::string out = Path("odd.out"), back = Path("odd.back");
    // The geometry given overrides the format's own: 81 cylinders with one head are 81 tracks of
    // 5120 bytes, 414720 in all. The last one, track 80, has no track 81 beside it.
    const Outcome there = Sectorix({"convert", in, out, "--format", "adfs-l-35", "--geometry",
                                    "81/1/10x512", "--from", "img", "--to", layout});
    EXPECT_EQ(there.code, kExitOk) << there.err;
    EXPECT_EQ(ReadFileBytes(out).size(), image.size());
    // The reordered file is turned back and compared with the original. The size check above alone
    // would not notice a last track that was zero or a copy of another.
    const Outcome again = Sectorix({"convert", out, back, "--format", "adfs-l-35", "--geometry",
                                    "81/1/10x512", "--from", layout, "--to", "img"});
    EXPECT_EQ(again.code, kExitOk) << again.err;
    EXPECT_EQ(ReadFileBytes(back), image);
  }
  // Single-sided head 0 (index 8) holds the even tracks, the last one
  // included; head 1 (index 9) the odd ones.
  for (std::uint32_t head : {0u, 1u}) {
    SCOPED_TRACE("head " + std::to_string(head));
    const std::string out = Path("odd.head"), layout = std::to_string(8 + head);
    // For an input with one head, "head" means every second track. Head 0 gets tracks 0, 2 to 80,
    // 41 of them, and head 1 gets 1, 3 to 79, only 40, so the two outputs differ in length.
    const Outcome r = Sectorix({"convert", in, out, "--format", "adfs-l-35", "--geometry",
                                "81/1/10x512", "--from", "img", "--to", layout});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    Bytes expected;
    for (std::uint32_t t = head; t < kTracks; t += 2)
      expected.insert(expected.end(), image.begin() + t * kTrack, image.begin() + (t + 1) * kTrack);
    EXPECT_EQ(ReadFileBytes(out), expected);
  }
}

// Convert reaches each track of the input where its layout keeps it, so its
// output is the file reading the disk in the output's layout makes.
struct ConvertCase {
  const char* name;
  std::uint32_t id;
  DriveKind kind;
  const char* from;
  const char* to;
};

class ConvertLayouts : public SectorixTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertLayouts, GivesWhatReadingTheDiskInTheOtherLayoutGives) {
  const ConvertCase& c = GetParam();
  drives.SetDriveKind('A', c.kind);
  InsertPattern(c.id, 3);
  // All three files end in .img, which would suggest the standard layout. The layouts are
  // therefore always named, and the extension has no say.
  const std::string id = std::to_string(c.id), from = Path("from.img"), direct = Path("direct.img"),
                    converted = Path("converted.img");
  ASSERT_EQ(Sectorix({"read", "A:", from, "--format", id, "--layout", c.from}).code, kExitOk);
  ASSERT_EQ(Sectorix({"read", "A:", direct, "--format", id, "--layout", c.to}).code, kExitOk);
  // direct was read from the disk in the target layout and so is the reference; convert sees only
  // from. If both had the same mistake in writing a layout they would still agree, which is why
  // the TI tests compare with the raw image too.
  const Outcome r = Sectorix({"convert", from, converted, "--format", id, "--from", c.from, "--to", c.to});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(converted), ReadFileBytes(direct));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConvertLayouts,
    ::testing::Values(
        // Whole tracks, heads swapped into head 0 out and head 1 back.
        ConvertCase{"D81ToFeat", kDos144, DriveKind::k35HD, "d81", "feat"},
        // Head 0 then head 1, into head 1 only.
        ConvertCase{"HeadsInTurnToHeadOne", kDos144, DriveKind::k35HD, "hcs", "head1"},
        // Into a file whose last track is shorter than the rest.
        ConvertCase{"PaddedToFourthDimension", formats::kFourthDimension, DriveKind::k35HD, "4d", "data-only"},
        // Into half sectors on tracks 0, 2 and 4.
        ConvertCase{"PaddedToSlogger", formats::kSloggerDdcpm, DriveKind::k35HD, "img", "no-padding"},
        ConvertCase{"TiV9T9ToHeadZero", kTiDsDd40, DriveKind::k525DD40, "17", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectorixTest, ConvertOfALongerInputWarnsThatTheRestIsIgnored) {
  const Bytes image = InsertTiPattern(6);
  const std::string img = Path("ti.img"), dsk = Path("ti.dsk");
  Bytes longer = image;
  longer.push_back(0x42);
  WriteFileBytes(img, longer);
  const Outcome r = Sectorix({"convert", img, dsk, "--format", "ti-dsdd-40", "--from", "img"});
  EXPECT_EQ(r.code, kExitWarnings);
  EXPECT_EQ(LastLine(r.err),
            "Converting Completed with Warnings: The input file is bigger than its layout - some "
            "data has been ignored. Apart from this, the operation completed OK.");
  // The extra byte must be dropped and not carried over: the output has exactly the size of the
  // disk.
  EXPECT_EQ(ReadFileBytes(dsk).size(), image.size());
}

// Reads of one file fail after the first few, as on a medium going bad.
class FailingReads final : public support::ForwardingIo {
 public:
  // good is the number of read calls that succeed, whatever their size, unlike the limit in bytes
  // of FailingFiles.
  FailingReads(std::string name, int good) : name_(std::move(name)), good_(good) {}
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (name_ == name) watched_ = h;
    return h;
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    // The handle is compared first, so reads of other files do not use up the count. With good at
    // 10 the calls see 10 down to 1 and pass; the eleventh sees 0 and fails, as does each one
    // after it.
    if (h == watched_ && good_-- <= 0) {
      inner_.SetLastError(ERROR_CRC);
      return FALSE;
    }
    return inner_.ReadFile(h, b, n, r);
  }

 private:
  std::string name_;
  int good_;
  // A value that no opened file can have, so nothing is watched until the named file is opened.
  HANDLE watched_ = INVALID_HANDLE_VALUE;
};

TEST_F(SectorixTest, ConvertThatCannotReadItsInputToTheEndLeavesAnOldOutputAsItWas) {
  const Bytes image = InsertTiPattern(7);
  const std::string img = Path("ti.img"), dsk = Path("ti.dsk");
  WriteFileBytes(img, image);
  const Bytes old(1000, 0x55);
  WriteFileBytes(dsk, old);
  Outcome r;
  {
    // The input has 80 tracks and fails after ten reads. The failing layer lives only inside these
    // braces, so the checks that follow are made without it.
    FailingReads io(img, 10);
    platform::ScopedIo scoped(io);
    r = Sectorix({"convert", img, dsk, "--format", "ti-dsdd-40", "--from", "img"});
  }
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(LastLine(r.err),
            "Converting Failed: The file could not be accessed. The operation was abandoned.");
  // The old output is complete and unchanged, since the new one is built beside it under a name
  // containing .part. The loop below checks that this file is gone as well.
  EXPECT_EQ(ReadFileBytes(dsk), old);
  for (const auto& entry : std::filesystem::directory_iterator(drives.Folder()))
    EXPECT_FALSE(Has(entry.path().string(), ".part")) << entry.path();
}

// The output is replaced as a read replaces its image: a link stays a link
// and its file gets the new image with the mode it had.
TEST_F(SectorixTest, ConvertOntoALinkReplacesTheFileItNamesAndKeepsTheLink) {
  namespace fs = std::filesystem;
  const Bytes image = InsertTiPattern(8);
  const std::string img = Path("ti.img"), target = Path("kept.dsk"), link = Path("link.dsk");
  WriteFileBytes(img, image);
  WriteFileBytes(target, Bytes(10, 1));
  // Readable and writable by the owner alone is narrower than what a new file usually gets, so a
  // replacement that forgot to copy the mode would be noticed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, link);
  const Outcome r = Sectorix({"convert", img, link, "--format", "ti-dsdd-40", "--from", "img"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Renaming a new file over the path given would turn the link into a plain file. The command has
  // to follow the link and replace what it points to.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(target).size(), image.size());
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A file the user may not write is not replaced behind their back.
  if (::geteuid() == 0) return;  // root writes anywhere
  fs::permissions(target, fs::perms::owner_read);
  const Bytes before = ReadFileBytes(target);
  // The folder itself is writable, so a rename could replace the read-only file without the system
  // objecting. The refusal must therefore come from a check of the file's own mode.
  const Outcome refused =
      Sectorix({"convert", img, target, "--format", "ti-dsdd-40", "--from", "img", "--to", "img"});
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_TRUE(Has(refused.err, "cannot create '" + target + "'")) << refused.err;
  EXPECT_EQ(ReadFileBytes(target), before);
  for (const auto& entry : fs::directory_iterator(drives.Folder()))
    EXPECT_FALSE(Has(entry.path().string(), ".part")) << entry.path();
}

TEST_F(SectorixTest, CustomFormatTakesTheGeometryTheDriverWorksOutFromTheDisk) {
  // Seven sectors a track: no format of the catalog.
  drives.SetDriveKind('A', DriveKind::k35HD);
  // Starts from a known format and changes two things: id 0 detaches it from the catalog and seven
  // sectors make its tracks fit no entry there.
  emulator::PhysicalFormat odd = TestDrives::Format(formats::kDos720);
  odd.id = 0;
  odd.sectors = 7;
  const Bytes image = TestDrives::PatternImage(odd, 4);
  // InsertRaw takes the id of a catalog format, which this disk has not, so the medium is built
  // from the description itself and put in directly.
  drives.InsertMedium('A', *emulator::MediumFromRaw(image, odd));
  const std::string file = Path("odd.img");
  EXPECT_EQ(Sectorix({"read", "A:", file}).code, kExitFailed) << "no catalog format fits";

  // The file name is the same as in the failed attempt, so only the option makes the difference:
  // the geometry is worked out from the disk instead of being looked up.
  const Outcome r = Sectorix({"read", "A:", file, "--format", "custom"});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(file), image);
  EXPECT_TRUE(Has(r.err, "Layout: img (0, Standard disk image), from the file's extension")) << r.err;
}

TEST_F(SectorixTest, AStopAskedForBySignalIsTakenWithoutAQuestionAndEndsCancelled) {
  InsertTiPattern();
  const std::string file = Path("stopped.dsk");
  // --no answers the questions, not the stop the user asked for.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--no"}}) {
    SCOPED_TRACE(extra.empty() ? "no policy" : extra[0]);
    std::vector<std::string> args = {"read", "A:", file};
    args.insert(args.end(), extra.begin(), extra.end());
    // The request is made before the command starts and waits for it, which makes the moment of
    // the stop the same in every run. The command uses it up, so each round of the loop has to ask
    // again.
    ui::ConsoleUi::RequestStop();
    const Outcome r = Sectorix(args);
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_TRUE(Has(r.err, "Stopping.\n")) << r.err;
    // The stop came from the user, so asking whether it was meant would be pointless, and with
    // --no the question would even be answered against it.
    EXPECT_FALSE(Has(r.err, "Are you sure")) << r.err;
    EXPECT_EQ(LastLine(r.err), "The operation was cancelled. Nothing was written to the file.");
    // Nothing had been transferred, so not even an empty file may be left under the name, just as
    // the last line of the report says.
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
}  // namespace sx::cli
