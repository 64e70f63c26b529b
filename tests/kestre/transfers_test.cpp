// Reading TI floppies into images and writing images onto floppies, on the
// emulated drives, as the main window's Read and Write run them.
#include "kestre/core/transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/core/ti99_names.h"
#include "platform/replacing_file.h"
#include "ti99/catalog.h"
#include "ti99/volume.h"
#include "tests/kestre/ti_disk.h"
#include "tests/kestre/views.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using ui::Answer;
namespace fs = std::filesystem;

// One side of one 9-sector track, 2304 bytes. A two-sided raw medium puts cylinder c, side h, at
// (2 * c + h) * kTrack9, while a V9T9 image puts side 0's track c at c * kTrack9.
constexpr std::size_t kTrack9 = 9 * 256;

// The range is checked before the iterators are made, so a buffer that is too short gives false, a
// failed expectation, instead of a read past its end.
bool AllBytes(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size,
              std::uint8_t value) {
  return from + size <= bytes.size() &&
         std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + size),
                     [&](std::uint8_t b) { return b == value; });
}

// Both ranges are checked first: this form of std::equal takes the length from `a` and would run
// on past the end of a shorter `b`.
bool SameBytes(const std::vector<std::uint8_t>& a, std::size_t atA,
               const std::vector<std::uint8_t>& b, std::size_t atB, std::size_t size) {
  return atA + size <= a.size() && atB + size <= b.size() &&
         std::equal(a.begin() + static_cast<std::ptrdiff_t>(atA),
                    a.begin() + static_cast<std::ptrdiff_t>(atA + size),
                    b.begin() + static_cast<std::ptrdiff_t>(atB));
}

// The order of the members matters, as they are built from top to bottom: the layer refers to the
// rows, the window to the layer, the transfers to all three, and the image's path needs the
// folder. A new member goes below what its initializer uses.
class TransfersTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts() const { return ui_.MessageTexts(); }

  // A stamped TI disk in drive A: as the driver holds it.
  std::vector<std::uint8_t> InsertStamped(std::uint32_t id, DriveKind kind, int tracks, int sides,
                                          int perTrack, int density) {
    // The image is returned in V9T9 order but the medium gets the drive's order, so a test
    // compares a file read with the result as it is, and MediumBytes with DriveOrder of it. The
    // geometry must agree with the format `id`, as nothing here checks the two against each other.
    std::vector<std::uint8_t> v9t9 = test::StampedDisk(tracks, sides, perTrack, density);
    drives_.SetDriveKind('A', kind);
    drives_.InsertRaw('A', test::DriveOrder(v9t9, tracks, sides, perTrack), id);
    return v9t9;
  }

  // The name is the same at each call, so a second image in one test replaces the first. The path
  // is returned for DiskWrite.
  std::string SourceImage(const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_.File("source.dsk");
    support::WriteFileBytes(path, bytes);
    return path;
  }

  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  // Puts the scripted boxes in place for the length of a test; it holds a reference to ui_, so it
  // has to come after it.
  ui::ScopedUi useUi_{ui_};
  CatalogListing rows_;
  DriveLayer layer_{rows_};
  test::MainWindowStub window_{layer_};
  DiskTransfers transfers_{layer_, rows_, window_};
  support::TempDir dir_;
  // A path and not yet a file: a test that wants an earlier image there writes it itself. Its
  // initializer uses dir_, which must therefore be declared above it.
  const std::string image_ = dir_.File("read.dsk");
};

TEST_F(TransfersTest, ReadsA360SectorFloppyCleanIntoItsImage) {
  // 40 tracks * 1 side * 9 sectors = 360 sectors, and 360 * 256 = 92160 bytes, the size expected
  // below.
  const auto disk = InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  EXPECT_TRUE(transfers_.DiskRead("A:", image_));
  // One box in all: a read that meets no error asks nothing before it starts.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Read Disk");
  const auto bytes = support::ReadFileBytes(image_);
  EXPECT_EQ(bytes.size(), 92160u);
  EXPECT_EQ(bytes, disk);
  const ProgressArea& d = transfers_.Display();
  EXPECT_EQ(d.status, "Success! - Total read sectors:360");
  EXPECT_EQ(d.title, "Read Disk");
  EXPECT_FALSE(d.abortShown);
  EXPECT_FALSE(d.errorsShown);
  EXPECT_EQ(window_.imagePath, image_);
  EXPECT_EQ(window_.events, 360);  // once a sector
  // The status box named every sector as it came.
  std::vector<std::string> expected = {""};
  // With the empty text that clears the box first and the success text last, 362 statuses are
  // expected; one skipped or repeated fails the comparison.
  for (int n = 0; n < 360; ++n) expected.push_back("Reading sector " + std::to_string(n));
  expected.push_back("Success! - Total read sectors:360");
  EXPECT_EQ(window_.statuses, expected);
  // Stops the test here if the read left no volume row, since the next line dereferences it.
  ASSERT_TRUE(rows_.Volume());
  EXPECT_EQ(rows_.Volume()->totalSectors, 360);
  // The floppy is let go: another program may lock it.
  EXPECT_EQ(layer_.DiskHandle(), INVALID_HANDLE_VALUE);
}

TEST_F(TransfersTest, ReadsPastUnreadableSectorsAndRecordsThem) {
  const auto disk = InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  // Cylinder, side and sector all count from 0. On side 0 the logical number is cylinder * 9 +
  // sector: 0 * 9 + 5 = 5 here, and 1 * 9 + 8 = 17 for the next.
  drives_.AddBadSector('A', 0, 0, 5);
  drives_.AddBadSector('A', 1, 0, 8);  // logical sector 17
  ui_.QueueAnswer(Answer::Ok);  // the system's text
  ui_.QueueAnswer(Answer::Ok);  // read on
  std::vector<bool> errorsShownWhileReading;
  // The flag is off again once DiskRead returns, so it has to be sampled at each event; the last
  // sample, taken after both bad sectors, is the one checked.
  window_.atEvent = [&](int) { errorsShownWhileReading.push_back(transfers_.Display().errorsShown); };
  EXPECT_TRUE(transfers_.DiskRead("A:", image_));
  // The system's text for the first only, then the question, then Done.
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Data error (cyclic redundancy check).");
  EXPECT_EQ(texts[1],
            "Error while reading disk.\r\nPlease use Kestre in true DOS or in Windows 95/98\r\n"
            "if this disk's content is precious for you.\r\nThe underlying Sectorix driver makes it "
            "very \r\ndifficult to read a disk with errors.\r\nChoose [OK] if you want to try to "
            "read the disk\r\nanyway or [Cancel] to simply abort.\r\n\r\nCancel is strongly "
            "suggested!");
  EXPECT_EQ(ui_.Messages()[1].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(ui_.Messages()[1].caption, "TI Read Disk");
  EXPECT_EQ(texts[2], "Done");
  EXPECT_EQ(transfers_.Display().errors, "Bad Sector(s): 5, 17");
  EXPECT_TRUE(errorsShownWhileReading.back());
  EXPECT_FALSE(transfers_.Display().errorsShown);  // hidden at the end

  const auto bytes = support::ReadFileBytes(image_);
  // A read that met bad sectors adds three sectors, 768 bytes, behind the disk's 92160; the clean
  // read above adds nothing.
  ASSERT_EQ(bytes.size(), 92160u + 768u);
  for (std::size_t n = 0; n < 360; ++n) {
    // An unreadable sector is filled with 0xBA and keeps its place, so the sectors after it still
    // lie at n * 256.
    if (n == 5 || n == 17)
      EXPECT_TRUE(AllBytes(bytes, n * 256, 256, 0xBA)) << n;
    else
      EXPECT_TRUE(SameBytes(bytes, n * 256, disk, n * 256, 256)) << n;
  }
  // The record starts right behind the last sector: 20 characters of text that end in the count,
  // zeros up to byte 32, then a bitmap of the bad sectors.
  const std::size_t r = 92160;
  EXPECT_EQ(std::string(bytes.begin() + r, bytes.begin() + r + 20), "Bad Sectors:       2");
  EXPECT_TRUE(AllBytes(bytes, r + 20, 12, 0));
  // Sector n sets bit n % 8 of byte 32 + n / 8, the lowest bit first. Sector 5 is bit 5 of byte
  // 32, 0x20; sector 17 is bit 1 of byte 34, 0x02; byte 33 stands for sectors 8 to 15 and stays 0.
  EXPECT_EQ(bytes[r + 32], 0x20);
  EXPECT_EQ(bytes[r + 33], 0x00);
  EXPECT_EQ(bytes[r + 34], 0x02);
  EXPECT_TRUE(AllBytes(bytes, r + 35, 768 - 35, 0));
  // The total counts the sectors gone through, the two unreadable ones included.
  EXPECT_EQ(transfers_.Display().status, "Success! - Total read sectors:360");
}

TEST_F(TransfersTest, CancelAtTheFirstBadSectorKeepsOnlyTheSectorsBeforeIt) {
  const auto disk = InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  // 1 * 9 + 3 = 12. The disk has two sides, but side 0 comes first in logical order, so the read
  // gets here after twelve good sectors.
  drives_.AddBadSector('A', 1, 0, 3);  // logical sector 12
  ui_.QueueAnswer(Answer::Cancel);
  EXPECT_FALSE(transfers_.DiskRead("A:", image_));
  const auto bytes = support::ReadFileBytes(image_);
  // Sectors 0 to 11, 3072 bytes: the bad sector gets no filler and no record follows, unlike a
  // read that goes on past it.
  EXPECT_EQ(bytes.size(), 12u * 256u);
  EXPECT_TRUE(SameBytes(bytes, 0, disk, 0, 12 * 256));
  EXPECT_EQ(Texts().back(), "Done");
  EXPECT_EQ(transfers_.Display().status, "Cancelled at sector 12 - 12 sectors kept in " + image_);
  EXPECT_FALSE(transfers_.Display().abortShown);
}

TEST_F(TransfersTest, AbortEndsTheReadKeepingWhatWasRead) {
  InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  window_.atEvent = [&](int n) {
    // The window's count starts at 1 and the sectors at 0, so event 100 belongs to sector 99. That
    // sector is still kept, which makes 100 sectors, and unlike a write the read ends without a
    // question.
    if (n == 100) transfers_.Abort();
  };
  EXPECT_FALSE(transfers_.DiskRead("A:", image_));
  EXPECT_EQ(transfers_.Display().status,
            "Aborted while Reading sector 99 - 100 sectors kept in " + image_);
  EXPECT_EQ(support::ReadFileBytes(image_).size(), 100u * 256u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
}

// An image already there is never the price of a read that ends early: the
// sectors read go beside it under a name that says so, and the status says
// where.
TEST_F(TransfersTest, AReadThatEndsEarlyKeepsAnExistingImageAndPutsWhatItReadBeside) {
  const auto disk = InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  // As long as the image a full read would give, but with other bytes, so a replaced or partly
  // overwritten file shows in the comparison.
  const std::vector<std::uint8_t> precious(92160, 0x77);
  support::WriteFileBytes(image_, precious);
  drives_.AddBadSector('A', 0, 0, 5);
  const std::string partial = platform::PartialName(image_, 1);
  ui_.QueueAnswer(Answer::Cancel);
  EXPECT_FALSE(transfers_.DiskRead("A:", image_));
  EXPECT_EQ(support::ReadFileBytes(image_), precious);
  // Sectors 0 to 4, 1280 bytes, in the partial file; the bad sector 5 is not among them.
  EXPECT_EQ(support::ReadFileBytes(partial),
            std::vector<std::uint8_t>(disk.begin(), disk.begin() + 5 * 256));
  EXPECT_EQ(transfers_.Display().status, "Cancelled at sector 5 - 5 sectors kept in " + partial +
                                             "; " + image_ + " left as it was");

  // Aborted later, the next partial takes the next name.
  window_.atEvent = [&, start = window_.events](int n) {
    // The window's count goes on from the first read, hence the start taken above. The third event
    // of this read stops it after three sectors, before the bad sector 5 could bring up its
    // question.
    if (n == start + 3) transfers_.Abort();
  };
  EXPECT_FALSE(transfers_.DiskRead("A:", image_));
  EXPECT_EQ(support::ReadFileBytes(image_), precious);
  // The first partial still has its five sectors: the second read took number 2 instead of writing
  // over it.
  EXPECT_EQ(support::ReadFileBytes(partial).size(), 5u * 256u);
  EXPECT_EQ(support::ReadFileBytes(platform::PartialName(image_, 2)).size(), 3u * 256u);
}

// A disk is read as the drive finds it, whatever its header says: a header
// that under-states it is warned about, one that cannot be the disk's is
// refused with a word, never read as a success.
struct HeaderCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  // Offset in the image of the one header byte that is changed. It lies in sector 0, which comes
  // first in both V9T9 and drive order.
  std::size_t at;
  std::uint8_t value;
  // True where the disk is read whole with a remark in the status, false where it is refused and
  // no file is made.
  bool read;
  const char* said;  // the status's end, or the refusal's start
};

// TransfersTest gives the drives and windows, WithParamInterface the case; together they let
// TEST_P use the same fixture as the plain tests.
class ReadExtent : public TransfersTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ReadExtent, IsTheDisksOwn) {
  const HeaderCase& c = GetParam();
  std::vector<std::uint8_t> v9t9 = test::StampedDisk(40, 2, 9, 1);
  // Changed before the disk is put into drive order, so the emulated floppy really carries the odd
  // header. The floppy's format stays at 40 tracks, 2 sides and 9 sectors in every case.
  v9t9[c.at] = c.value;
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRaw('A', test::DriveOrder(v9t9, 40, 2, 9), formats::kTiDsSd40);
  EXPECT_EQ(transfers_.DiskRead("A:", image_), c.read);
  if (c.read) {
    // The image equals the disk down to the changed byte: the read does not mend the header.
    EXPECT_EQ(support::ReadFileBytes(image_), v9t9);
    EXPECT_EQ(transfers_.Display().status, "Success! - Total read sectors:720" + std::string(c.said));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
  } else {
    // A refusal comes before any image is made, not even a partial one.
    EXPECT_FALSE(fs::exists(image_));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].starts_with(c.said)) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("It is not read. Nothing was written to the file.") ||
                texts[0].ends_with("so it is not read. Nothing was written to the file."))
        << texts[0];
    EXPECT_EQ(ui_.Messages()[0].caption, "TI Read Disk");
    EXPECT_EQ(texts[1], "Done");
  }
}

// A 40-track volume written onto an 80-track floppy is read as the volume
// it is: in the disk's order its second side would be elsewhere.
TEST_F(TransfersTest, ASmallerVolumeOnALargerDiskIsReadInItsOwnOrder) {
  // The volume's row 40, sectors 360 to 368, shows the difference. For 40 tracks it is side 1 of
  // cylinder 39, as 2 * 40 - 1 - 39 = 40; for 80 tracks it would be side 0 of cylinder 40, which
  // the write never reached.
  const auto image = test::StampedDisk(40, 2, 9, 1);
  InsertStamped(formats::kTiDsSd80, DriveKind::k35DD, 80, 2, 9, 1);
  ui_.QueueAnswer(Answer::Yes);
  ASSERT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  ASSERT_TRUE(transfers_.DiskRead("A:", image_));
  EXPECT_EQ(support::ReadFileBytes(image_), image);
  EXPECT_EQ(transfers_.Display().status,
            "Success! - Total read sectors:720 (the volume's own 40 tracks, 2 sides, 9 sectors per "
            "track (720 sectors); the disk has 80 tracks, 2 sides, 9 sectors per track (1440 "
            "sectors))");
}

// The first two headers come to 360 sectors on a disk of 720, so they are read with a remark. A
// zero field gives no layout at all, and 80 * 2 * 9 = 1440 is more than the disk has, so these
// three are refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, ReadExtent,
    ::testing::Values(
        HeaderCase{"OneSideOfTwo", kSidesAt, 1, true,
                   " (the header says 40 tracks, 1 side, 9 sectors per track (360 sectors); the "
                   "disk has 40 tracks, 2 sides, 9 sectors per track (720 sectors), all read)"},
        HeaderCase{"TwentyTracks", kTracksAt, 20, true,
                   " (the header says 20 tracks, 2 sides, 9 sectors per track (360 sectors); the "
                   "disk has 40 tracks, 2 sides, 9 sectors per track (720 sectors), all read)"},
        HeaderCase{"NoSectorsPerTrack", kSectorsPerTrackAt, 0, false,
                   "The disk's header says 40 tracks, 2 sides, 0 sectors per track (0 sectors): "
                   "it does not say how the disk is laid out"},
        HeaderCase{"NoTracks", kTracksAt, 0, false,
                   "The disk's header says 0 tracks, 2 sides, 9 sectors per track (0 sectors)"},
        HeaderCase{"EightyTracks", kTracksAt, 80, false,
                   "The disk's header says 80 tracks, 2 sides, 9 sectors per track (1440 sectors), "
                   "more than the disk in the drive has: 40 tracks, 2 sides, 9 sectors per track "
                   "(720 sectors)."}),
    [](const auto& info) { return std::string(info.param.name); });

// A read into a link replaces the file the link names, as the suite's other
// writes do, and leaves the link in place.
TEST_F(TransfersTest, AReadReplacesAReadOnlyImageAndTheFileALinkNames) {
  const auto disk = InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  const std::string named = dir_.File("named.dsk");
  support::WriteFileBytes(named, std::string_view("an older image"));
  // An ordinary user cannot open this file for writing, so the read has to put a new file in its
  // place instead of rewriting the old one.
  fs::permissions(named, fs::perms::owner_read);
  EXPECT_TRUE(transfers_.DiskRead("A:", named));
  EXPECT_EQ(support::ReadFileBytes(named), disk);

  fs::create_symlink(named, image_);
  // The helper on the next line writes into the file itself and needs write access again. The
  // older content it puts back makes sure that the second read, not the first, gives the bytes
  // checked below.
  fs::permissions(named, fs::perms::owner_all);
  support::WriteFileBytes(named, std::string_view("an older image"));
  EXPECT_TRUE(transfers_.DiskRead("A:", image_));
  // is_symlink looks at the link itself; had the new image been moved over the link, a plain file
  // would be found here.
  EXPECT_TRUE(fs::is_symlink(image_));
  EXPECT_EQ(support::ReadFileBytes(named), disk);
  // The two entries are named.dsk and the link read.dsk, which the iterator lists as an entry of
  // its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator{}), 2)
      << "no temporary file is left";
}

TEST_F(TransfersTest, AnImageThatCannotBeWrittenLeavesThePreviousFileWhole) {
  // The image's writes stop at the 51st sector, as on a full disk.
  struct FullDisk : support::ForwardingIo {
    // Counts the refused write as well, so a read that stops at the first failure ends at 51.
    int writes = 0;
    BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
      // The first 50 writes reach the real file, so a partly written image exists when the failure
      // comes. The failure has the Windows form: no bytes written, an error code set and FALSE
      // returned.
      if (++writes <= 50) return ForwardingIo::WriteFile(h, b, n, w);
      *w = 0;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  } io;
  InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  const std::vector<std::uint8_t> precious(92160, 0x42);
  support::WriteFileBytes(image_, precious);
  platform::SetIo(&io);
  const bool read = transfers_.DiskRead("A:", image_);
  // `io` is a local object, so it is taken out before any check: an ASSERT that returned early
  // would otherwise leave the platform pointing at a destroyed object. The result is kept in
  // `read` for the same reason.
  platform::SetIo(nullptr);
  EXPECT_FALSE(read);
  EXPECT_EQ(io.writes, 51);
  EXPECT_EQ(support::ReadFileBytes(image_), precious);
  // The one entry is the earlier image. Unlike a read cut short by Cancel or Abort, one that fails
  // while writing keeps no partial file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator{}), 1)
      << "no partial image is left beside it";
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts().back(), "Done");
}

struct RefusedRead {
  const char* name;
  // Brings the drive into the state that stops the read; it may do nothing, which leaves the drive
  // empty.
  std::function<void(emulator::TestDrives&)> floppy;
  // Every box in order, the closing "Done" included, so an extra box fails the case too.
  std::vector<std::string> texts;
};

class AReadThatCannotStart : public TransfersTest, public ::testing::WithParamInterface<RefusedRead> {};

// What "/READ" does with the file it names: nothing, until the floppy has
// been found to be a TI disk.
TEST_P(AReadThatCannotStart, LeavesTheExistingImageUntouched) {
  GetParam().floppy(drives_);
  // Longer than a 360-sector image, so a file that was cut or emptied shows as well as one that
  // was overwritten.
  const std::vector<std::uint8_t> precious(184320, 0x42);
  support::WriteFileBytes(image_, precious);
  EXPECT_FALSE(transfers_.DiskRead("A:", image_));
  EXPECT_EQ(support::ReadFileBytes(image_), precious);
  EXPECT_EQ(Texts(), GetParam().texts);
}

// Each case stops at another point, as its text shows: no disk, a disk that is not TI's, one
// without a format, and no driver.
INSTANTIATE_TEST_SUITE_P(
    Floppies, AReadThatCannotStart,
    ::testing::Values(
        RefusedRead{"NoDisk", [](emulator::TestDrives&) {}, {"The device is not ready.", "Done"}},
        RefusedRead{"DosDisk", [](emulator::TestDrives& d) { d.InsertFormatted('A', 2); },
                    {"Invalid disk: not a TI floppy.", "Done"}},
        RefusedRead{"Unformatted", [](emulator::TestDrives& d) { d.InsertBlank('A'); },
                    {"Can't get Disk Parameters from this floppy.", "Done"}},
        RefusedRead{"NoDriver",
                    [](emulator::TestDrives& d) {
                      // The disk itself is a formatted TI one, so the refusal can come from the
                      // absent driver alone.
                      d.InsertFormatted('A', formats::kTiDsDd80);
                      d.SetDriverInstalled(false);
                    },
                    {"Incorrect function.",
                     "Failure. It was not possible to enable the Extended Sectorix Driver.", "Done"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransfersTest, ASingleSidedImageOnADoubleSidedFloppyFillsSideOneWithF7) {
  InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  const auto image = test::StampedDisk(40, 1, 9, 1);
  ui_.QueueAnswer(Answer::Yes);
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to overwrite the destination disk?", "Done"}));
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Write");
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::YesNo);
  const auto raw = drives_.MediumBytes('A');
  ASSERT_EQ(raw.size(), 184320u);
  // The raw medium alternates the sides, so side 0 of cylinder c is raw track 2 * c and side 1 the
  // next. The image has 40 tracks, all for side 0; cylinder 3, for one, has image track 3 at raw
  // track 6 and filler at raw track 7.
  for (std::size_t c = 0; c < 40; ++c) {
    EXPECT_TRUE(SameBytes(raw, 2 * c * kTrack9, image, c * kTrack9, kTrack9)) << c;
    EXPECT_TRUE(AllBytes(raw, (2 * c + 1) * kTrack9, kTrack9, 0xF7)) << c;
  }
  EXPECT_EQ(transfers_.Display().status, "Done - 40 Tracks written.");
  EXPECT_FALSE(transfers_.Display().sourceLabelsShown);
  // What was shown of the image: its volume row and its header.
  ASSERT_TRUE(rows_.Volume());
  EXPECT_EQ(rows_.Volume()->totalSectors, 360);
  // The layer holds the volume of the image, 360 sectors, and not that of the 720-sector floppy it
  // went to.
  EXPECT_EQ(layer_.ImageVolume().totalSectors, 360);
  // Checked first because the next line goes through the pointer; the dump is compared with the
  // image's sector 0.
  ASSERT_TRUE(window_.hexDump);
  EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(window_.hexDump->begin(), window_.hexDump->end()),
                        0, image, 0, 256));
  // Both sides of a cylinder go out in one step, so 80 raw tracks give 40 events, and the status
  // counts 40 tracks.
  EXPECT_EQ(window_.events, 40);  // once a cylinder
  std::vector<std::string> expected = {""};
  for (int i = 0; i < 40; ++i) expected.push_back(" Writing Track:" + std::to_string(i));
  expected.push_back("Done - 40 Tracks written.");
  EXPECT_EQ(window_.statuses, expected);
}

// An image shorter than its header says is written only when the user,
// told by how much, agrees; the disk then gets every byte the file has,
// zeros only past its end.
TEST_F(TransfersTest, AShortImageIsWrittenOnlyAfterAQuestionThatSaysByHowMuch) {
  const auto before = InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  const auto beforeRaw = drives_.MediumBytes('A');
  auto image = test::StampedDisk(40, 1, 9, 1);
  // Five sectors are left: 92160 - 1280 = 90880, the number of missing bytes the question names.
  // The header in sector 0 is whole, so the file is short and not a bad source.
  image.resize(1280);
  ui_.QueueAnswer(Answer::No);
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(image), "A:"));
  // The question and "Done": after a No the overwrite question is not reached.
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0],
            "The image is 90,880 bytes short: its header says 92,160 bytes (360 sectors), the "
            "file holds 1,280.\r\nThe disk would get zeros in place of the missing bytes."
            "\r\n\r\nDo you want to write it all the same?");
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Write");
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(drives_.MediumBytes('A'), beforeRaw) << "the disk is as it was";

  image = test::StampedDisk(40, 1, 9, 1);
  // 195 whole sectors are 49920 bytes, so 80 bytes of sector 195 are left in the file. They must
  // reach the disk, with zeros from byte 50000 on; rounding down to whole sectors would lose them.
  image.resize(50000);
  ui_.QueueAnswer(Answer::Yes);  // short, write it all the same
  ui_.QueueAnswer(Answer::Yes);  // overwrite the disk
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  const auto raw = drives_.MediumBytes('A');
  ASSERT_EQ(raw.size(), 92160u);
  EXPECT_TRUE(SameBytes(raw, 0, image, 0, 50000)) << "the last part-filled sector keeps its bytes";
  EXPECT_TRUE(AllBytes(raw, 50000, 92160 - 50000, 0));
  (void)before;
}

TEST_F(TransfersTest, A40TrackImageOnAn80TrackFloppyTakesSideOneFromItsOwnLastTrackBack) {
  const auto before = InsertStamped(formats::kTiDsSd80, DriveKind::k35DD, 80, 2, 9, 1);
  const auto image = test::StampedDisk(40, 2, 9, 1);
  ui_.QueueAnswer(Answer::Yes);
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  const auto raw = drives_.MediumBytes('A');
  ASSERT_EQ(raw.size(), 80u * 2u * kTrack9);
  // Side 1 runs back from the image's own last track, 2 * 40 - 1 = 79: cylinder 0 gets track 79
  // and cylinder 39 gets track 40. Counting from the floppy's 80 tracks would start at 159, past
  // the end of the image.
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_TRUE(SameBytes(raw, 2 * i * kTrack9, image, i * kTrack9, kTrack9)) << i;
    EXPECT_TRUE(SameBytes(raw, (2 * i + 1) * kTrack9, image, (79 - i) * kTrack9, kTrack9)) << i;
  }
  // Cylinders 40 to 79 keep what they held.
  const auto beforeRaw = test::DriveOrder(before, 80, 2, 9);
  // Raw track 80 is side 0 of cylinder 40, so this range of 80 tracks is the untouched second half
  // of the floppy.
  EXPECT_TRUE(SameBytes(raw, 80 * kTrack9, beforeRaw, 80 * kTrack9, 80 * kTrack9));
  EXPECT_EQ(transfers_.Display().status, "Done - 40 Tracks written.");
}

// The floppy's format is the image's double-step one: the sets swap.
TEST_F(TransfersTest, AFloppyInTheImagesSecondFormatTakesTheImage) {
  InsertStamped(formats::kTiDsSd40, DriveKind::k525HD, 40, 2, 9, 1);  // reported double-stepped
  const auto image = test::StampedDisk(40, 2, 9, 1);
  ui_.QueueAnswer(Answer::Yes);
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  ASSERT_TRUE(transfers_.Image());
  // The format the floppy was found in now stands first and the image's ordinary one second.
  EXPECT_EQ(transfers_.Image()->formats[0].identifier, formats::kTiDsSd40Dbl);
  EXPECT_EQ(transfers_.Image()->formats[1].identifier, formats::kTiDsSd40);
  // The double-step format changes nothing in the order of the tracks: the medium holds the same
  // bytes as with the ordinary one.
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(image, 40, 2, 9));
}

TEST_F(TransfersTest, AnUnformattedFloppyIsOfferedAFormatAndThenWritten) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  // 40 * 2 * 18 = 1440 sectors in double density, which decides the media type the formatter is
  // expected to choose.
  const auto image = test::StampedDisk(40, 2, 18, 2);
  ui_.QueueAnswer(Answer::Yes);  // format it
  ui_.QueueAnswer(Answer::Ok);   // formatted
  ui_.QueueAnswer(Answer::Yes);  // overwrite it
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Destination Floppy is not formatted as needed.\r\nDo you want to format it?",
                         "Done", "Are you sure you want to overwrite the destination disk?", "Done"}));
  EXPECT_EQ(ui_.Messages()[0].caption, "Kestre Win - Write a Floppy");
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(ui_.Messages()[1].caption, "TI Disk Formatter");
  ASSERT_TRUE(window_.formatter);
  // The formatter's window is shown once, and its choices are made from the image without the user
  // touching them.
  EXPECT_EQ(window_.formatterWindow.shown, 1);
  EXPECT_EQ(window_.formatter->Choices().Params().mediaType, formats::kTiDsDd40);
  EXPECT_FALSE(window_.formatter->Choices().Params().verify);
  EXPECT_EQ(drives_.MediumBytes('A', formats::kTiDsDd40), test::DriveOrder(image, 40, 2, 18));
  EXPECT_EQ(transfers_.Display().status, "Done - 40 Tracks written.");
}

TEST_F(TransfersTest, ADeclinedFormatOfferWritesNothing) {
  InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);  // cannot take a DS image
  const auto before = drives_.MediumBytes('A');
  ui_.QueueAnswer(Answer::No);
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(test::StampedDisk(40, 2, 9, 1)), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Destination Floppy is not formatted as needed.\r\nDo you want to format it?",
                         "Done"}));
  // The layer keeps the reason: a disk that is formatted, but with one side where the image needs
  // two. No formatter is made after the No.
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::Unsuitable);
  EXPECT_FALSE(window_.formatter);
  EXPECT_EQ(drives_.MediumBytes('A'), before);
}

TEST_F(TransfersTest, ATiFloppyWithADamagedHeaderIsWrittenWithoutAnOffer) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertFormatted('A', formats::kTiDsSd40);  // every byte 0xE5: no header
  const auto image = test::StampedDisk(40, 2, 9, 1);
  // One answer is enough: the floppy's format already suits the image, and the contents of its
  // header do not count, as the write replaces them.
  ui_.QueueAnswer(Answer::Yes);
  EXPECT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to overwrite the destination disk?", "Done"}));
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(image, 40, 2, 9));
}

TEST_F(TransfersTest, NoAtTheOverwriteQuestionWritesNothing) {
  const auto before = InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  ui_.QueueAnswer(Answer::No);
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(test::StampedDisk(40, 1, 9, 1)), "A:"));
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(before, 40, 2, 9));
  EXPECT_EQ(Texts().back(), "Done");
}

TEST_F(TransfersTest, AnUnreadableRootIndexOnTheDestinationIsSaidBeforeTheQuestion) {
  const auto before = InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  // Sector 1 holds the root index. The error is shown, but the floppy can still be written, so the
  // overwrite question follows and the No to it is what keeps the disk as it was.
  drives_.AddBadSector('A', 0, 0, 1);  // logical sector 1
  ui_.QueueAnswer(Answer::No);
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(test::StampedDisk(40, 2, 9, 1)), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Data error (cyclic redundancy check).",
                         "Are you sure you want to overwrite the destination disk?", "Done"}));
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(before, 40, 2, 9));
}

struct BadSource {
  const char* name;
  // An empty result stands for a path with no file behind it; the test then keeps the name
  // missing.dsk.
  std::function<std::vector<std::uint8_t>()> bytes;  // nothing: no file
};

class ABadSourceFile : public TransfersTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(ABadSourceFile, IsRefusedBeforeTheFloppyIsTouched) {
  const auto before = InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  std::string path = dir_.File("missing.dsk");
  if (const auto bytes = GetParam().bytes(); !bytes.empty()) path = SourceImage(bytes);
  // Switched on after the floppy is in, so the trace holds what DiskWrite does to the device; an
  // empty trace means that the source was refused without one access to the drive.
  drives_.EnableTrace();
  EXPECT_FALSE(transfers_.DiskWrite(path, "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Bad source file, please inspect it.", "Done"}));
  EXPECT_TRUE(drives_.TraceLines().empty());
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(before, 40, 2, 9));
}

std::vector<std::uint8_t> StampedWith(std::size_t at, std::uint8_t value) {
  auto bytes = test::StampedDisk(40, 2, 9, 1);
  // The rest of the image stays a valid 720-sector disk, so this one byte is the cause of the
  // refusal.
  bytes[at] = value;
  return bytes;
}

// The first three change one header byte each: no sides at 18, 12 sectors per track at 12, a wrong
// letter of the mark at 13. TooShort has 100 bytes, less than the 256-byte sector the header
// fills.
INSTANTIATE_TEST_SUITE_P(
    Files, ABadSourceFile,
    ::testing::Values(BadSource{"NoSides", [] { return StampedWith(18, 0); }},  // 40/0/9x256
                      BadSource{"TwelveSectors", [] { return StampedWith(12, 12); }},
                      BadSource{"NoMark", [] { return StampedWith(13, 'd'); }},
                      BadSource{"TooShort", [] { return std::vector<std::uint8_t>(100, 0); }},
                      BadSource{"Missing", [] { return std::vector<std::uint8_t>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// An image whose geometry is known but whose header does not hold (no
// sector count) cannot be written however the floppy is formatted: the
// floppy is not offered a format it does not need.
TEST_F(TransfersTest, AnImageWithABrokenHeaderGetsNoFormatOffer) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  auto image = test::StampedDisk(40, 2, 9, 1);
  // The sector count takes both bytes, 720 being 0x02D0, so both are cleared to make it 0. Tracks,
  // sides and sectors per track are left alone.
  image[10] = image[11] = 0;
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(image), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Bad source file, please inspect it.", "Done"}));
  EXPECT_FALSE(window_.formatter);
  // A TI floppy that would take the image: the header check stops the write.
  const auto before = InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  // The recorded boxes add up over a test; without this the texts of the first write would be in
  // the second comparison.
  ui_.ClearCalls();
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(image), "A:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Bad source file, please inspect it.", "Done"}));
  // The floppy would have taken the image, so the status differs from the Unsuitable of a floppy
  // in the wrong format.
  EXPECT_EQ(layer_.DiskStatus(), DiskStatus::NoFormat);
  EXPECT_EQ(drives_.MediumBytes('A'), test::DriveOrder(before, 40, 2, 9));
}

TEST_F(TransfersTest, AbortAsksAndOkStopsTheWriteAfterTheCylinderInHand) {
  InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  window_.atEvent = [&](int n) {
    // One event a cylinder: event 4 asks first and Cancel lets the write go on, event 10 asks
    // again and Ok ends it. Event 10 belongs to track 9, the one the last status names.
    if (n == 4 || n == 10) transfers_.Abort();
  };
  ui_.QueueAnswer(Answer::Yes);     // overwrite
  ui_.QueueAnswer(Answer::Cancel);  // do not abort
  ui_.QueueAnswer(Answer::Ok);      // abort
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(test::StampedDisk(40, 2, 9, 1)), "A:"));
  const std::string question = "Are you sure you want to abort writing to disk [OK]? \r\n";
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to overwrite the destination disk?", question,
                         question, "Done"}));
  EXPECT_EQ(ui_.Messages()[1].buttons, ui::Buttons::OkCancel);
  // The two spaces are meant: the track status itself begins with a space.
  EXPECT_EQ(transfers_.Display().status, "Aborted while  Writing Track:9");
  EXPECT_FALSE(transfers_.Display().abortShown);
}

TEST_F(TransfersTest, AWriteErrorShowsTheSystemsTextAndTheBadTrackMessage) {
  InsertStamped(formats::kTiDsSd40, DriveKind::k525DD40, 40, 2, 9, 1);
  // Protection does not stop the write before it starts: the overwrite question still comes, and
  // the error appears when the first track is to be written.
  drives_.SetWriteProtected('A', true);
  ui_.QueueAnswer(Answer::Yes);
  EXPECT_FALSE(transfers_.DiskWrite(SourceImage(test::StampedDisk(40, 2, 9, 1)), "A:"));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "The media is write protected.");
  // The bad-track box carries the formatter's caption, though it is a write that failed.
  EXPECT_EQ(ui_.Messages()[2].caption, "TI Disk Formatter");
  EXPECT_EQ(texts[2], BadTrackText());
  EXPECT_EQ(texts[3], "Done");
}

TEST_F(TransfersTest, AReadBackOfAWrittenImageGivesTheSameBytes) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  const auto image = test::StampedDisk(40, 2, 18, 2);
  // The answers for a blank floppy: format it, close the formatter's "Done", overwrite the disk.
  for (Answer a : {Answer::Yes, Answer::Ok, Answer::Yes}) ui_.QueueAnswer(a);
  ASSERT_TRUE(transfers_.DiskWrite(SourceImage(image), "A:"));
  ASSERT_TRUE(transfers_.DiskRead("A:", image_));
  // The write turns side 1 around and the read must turn it back; a mistake in one of the two
  // shows here as a difference in the second half of the image.
  EXPECT_EQ(support::ReadFileBytes(image_), image);
}

// A folder that refuses the new file (read-only, or on read-only media):
// the message names the file, not only the system's text, which alone
// would read as the floppy's.
TEST_F(TransfersTest, AnImageThatCannotBeMadeIsNamedInTheMessage) {
  struct ReadOnlyFolder : support::ForwardingIo {
    HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                       DWORD flags) override {
      // Names with ".part" are those of the new file while it is being written, so just these are
      // refused; the other opens still go through.
      if (std::string(name).find(".part") == std::string::npos)
        return ForwardingIo::CreateFileA(name, access, share, creation, flags);
      // The same error a protected floppy gives, so its text alone could not tell the folder from
      // the disk.
      SetLastError(ERROR_WRITE_PROTECT);
      return INVALID_HANDLE_VALUE;
    }
  } io;
  InsertStamped(formats::kTiSsSd40, DriveKind::k525DD40, 40, 1, 9, 1);
  platform::SetIo(&io);
  const bool read = transfers_.DiskRead("A:", image_);
  platform::SetIo(nullptr);
  EXPECT_FALSE(read);
  ASSERT_FALSE(Texts().empty());
  // rfind with position 0 can match at the very start or not at all, so this tests that the
  // message begins with the image's path; more text may follow.
  EXPECT_EQ(Texts().front().rfind(image_ + ": The media is write protected.", 0), 0u)
      << Texts().front();
  EXPECT_FALSE(fs::exists(image_));
}

}  // namespace
}  // namespace sx::kestre
