// Formatting TI floppies on the emulated drives: every kind of geometry,
// the header and root it leaves, the verify pass and its order, a track
// that cannot be read back, a drive that is not ready, Abort, and the
// driver's switches after a run that could not start.
#include "kestre/core/formatter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/core/ti99_names.h"
#include "ti99/catalog.h"
#include "tests/kestre/views.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using L = FormatterList;

class FormatterTest : public ::testing::Test {
 protected:
  // Tracing has to be on before anything runs, since Reads and Requests work from the trace. The
  // window can be tied to the formatter only here, because the formatter is built after it.
  void SetUp() override {
    drives_.EnableTrace();
    window_.Watch(formatter_);
  }

  std::vector<std::string> Texts() const { return ui_.MessageTexts(); }

  // Density goes before the sectors because 16 sectors are accepted only at double density.
  // Clearing the calls at the end drops the single-density notice, so a test sees just the
  // messages of the run itself.
  void Choose(int sides, int density, int tracks, int sectors, int stepping, int verify) {
    formatter_.Select(L::Density, density);
    formatter_.Select(L::Sides, sides);
    formatter_.Select(L::Tracks, tracks);
    formatter_.Select(L::SectorsPerTrack, sectors);
    formatter_.Select(L::Stepping, stepping);
    formatter_.Select(L::Verify, verify);
    ui_.ClearCalls();
  }

  // What the driver reports of the floppy now, to a program that asks afresh.
  std::uint32_t ReportedFormat() {
    CatalogListing rows;
    DriveLayer other(rows);
    const std::string path = other.DevicePath("A:");
    if (!other.EnableExtendedDriver(path) || !other.CheckDestinationDisk(path)) return 0;
    const auto id = static_cast<std::uint32_t>(other.DiskGeometry().MediaType);
    other.Shutdown();
    return id;
  }

  // The reads in the order they happened, each as "offset/length" in bytes.
  std::vector<std::string> Reads() const { return test::DriveReads(drives_.TraceLines()); }

  // Counts trace lines containing the code, so it must be spelled as the trace prints it, with 0x
  // and eight digits.
  int Requests(const std::string& code) const {
    const auto lines = drives_.TraceLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find("ioctl " + code) != std::string::npos;
    }));
  }

  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  CatalogListing rows_;
  DriveLayer layer_{rows_};
  test::FormatterWindowStub window_;
  std::string drive_ = "A:";
  Formatter formatter_{layer_, drive_, window_};
};

// sides to stepping are list positions to choose; the ints after id are the real numbers expected
// in the header. bitmapBytes is the part of the allocation bitmap that the disk uses.
struct GeometryCase {
  const char* name;
  DriveKind kind;
  int sides, density, tracks, sectors, stepping;
  std::uint32_t id;
  int tracksPerSide, sidesCount, perTrack, densityCode, bitmapBytes;
};

class FormatsEveryGeometry : public FormatterTest,
                             public ::testing::WithParamInterface<GeometryCase> {};

// The header and root, byte by byte, as a TI reads them.
TEST_P(FormatsEveryGeometry, WithAFreshHeaderAnEmptyRootAndTheFormatTheDriveReports) {
  const GeometryCase& c = GetParam();
  drives_.SetDriveKind('A', c.kind);
  drives_.InsertBlank('A');
  Choose(c.sides, c.density, c.tracks, c.sectors, c.stepping, kVerifyYes);
  // Eleven characters in lower case: the header must hold the first ten in upper case, without the
  // exclamation mark.
  formatter_.SetDiskName("fresh disk!");
  EXPECT_TRUE(formatter_.GoFormat());
  const int tracks = c.tracksPerSide * c.sidesCount;
  // Even a successful run ends with a box, and it is the only one.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
  EXPECT_EQ(formatter_.Display().currentTrack,
            "Success! - " + std::to_string(tracks) + " tracks verified.");
  EXPECT_EQ(formatter_.Display().progressLabel, "Verifying:");
  EXPECT_FALSE(formatter_.Display().running);
  EXPECT_EQ(window_.events, 2 * tracks);  // once a track formatted, once a track verified

  const std::vector<std::uint8_t> raw = drives_.MediumBytes('A', c.id);
  // Stops the test on a short medium, as the checks below read 512 bytes through a bare pointer.
  ASSERT_GE(raw.size(), 512u);
  const std::uint8_t* h = raw.data();
  EXPECT_EQ(std::string(h, h + 10), "FRESH DISK");
  const int total = tracks * c.perTrack;
  // The total is stored high byte first: 1440 is 5 * 256 + 160.
  EXPECT_EQ(h[10] * 256 + h[11], total);
  EXPECT_EQ(h[12], c.perTrack);
  EXPECT_EQ(std::string(h + 13, h + 17), "DSK ");
  EXPECT_EQ(h[17], c.tracksPerSide);
  EXPECT_EQ(h[18], c.sidesCount);
  EXPECT_EQ(h[19], c.densityCode);
  EXPECT_TRUE(std::all_of(h + 20, h + 56, [](std::uint8_t b) { return b == 0; }));
  // Bits 0 and 1 mark the two sectors the format itself fills. The 200 bytes from 56 to 255 hold
  // 1600 bits, so a larger disk needs one bit for several sectors and bit 0 alone covers both.
  EXPECT_EQ(h[56], total <= 1600 ? 0x03 : 0x01);
  EXPECT_TRUE(std::all_of(h + 57, h + 56 + c.bitmapBytes, [](std::uint8_t b) { return b == 0; }));
  // Bits beyond the end of the disk are set, so they read as taken. With 360 sectors the bitmap
  // uses 45 bytes, and bytes 101 to 255 are 0xFF.
  EXPECT_TRUE(std::all_of(h + 56 + c.bitmapBytes, h + 256, [](std::uint8_t b) { return b == 0xFF; }));
  // The second sector is all zeros: a root without files.
  EXPECT_TRUE(std::all_of(h + 256, h + 512, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(ReportedFormat(), c.id);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, FormatsEveryGeometry,
    ::testing::Values(
        GeometryCase{"SsSd40", DriveKind::k525DD40, kSingleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, formats::kTiSsSd40, 40, 1, 9, 1, 45},
        GeometryCase{"SsDd40Sixteen", DriveKind::k525DD40, kSingleSide, kDoubleDensity, k40Tracks, kLowSectors, kSingleStep, formats::kTiSsDd40x16, 40, 1, 16, 2, 80},
        GeometryCase{"DsDd40DoubleStep", DriveKind::k525HD, kDoubleSide, kDoubleDensity, k40Tracks, kNormalSectors, kDoubleStep, formats::kTiDsDd40Dbl, 40, 2, 18, 2, 180},
        GeometryCase{"DsHd40", DriveKind::k35HD, kDoubleSide, kHighDensity, k40Tracks, kNormalSectors, kSingleStep, formats::kTiDsHd40, 40, 2, 36, 3, 180},
        // Every other position of the 3.5" drive's head: found where it lies.
        GeometryCase{"SsHd40DoubleStep", DriveKind::k35HD, kSingleSide, kHighDensity, k40Tracks, kNormalSectors, kDoubleStep, formats::kTiSsHd40Dbl, 40, 1, 36, 3, 180},
        GeometryCase{"DsHd40DoubleStep", DriveKind::k35HD, kDoubleSide, kHighDensity, k40Tracks, kNormalSectors, kDoubleStep, formats::kTiDsHd40Dbl, 40, 2, 36, 3, 180},
        GeometryCase{"DsSd80", DriveKind::k35DD, kDoubleSide, kSingleDensity, k80Tracks, kNormalSectors, kSingleStep, formats::kTiDsSd80, 80, 2, 9, 1, 180},
        GeometryCase{"SsDd80Sixteen", DriveKind::k35DD, kSingleSide, kDoubleDensity, k80Tracks, kLowSectors, kSingleStep, formats::kTiSsDd80x16, 80, 1, 16, 2, 160},
        GeometryCase{"DsHd80", DriveKind::k35HD, kDoubleSide, kHighDensity, k80Tracks, kNormalSectors, kDoubleStep, formats::kTiDsHd80, 80, 2, 36, 3, 180}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the order twice, by the texts shown to the user and by the reads that reached the drive,
// since either could change without the other.
TEST_F(FormatterTest, FormatsSideZeroFirstAndVerifiesSideOneFromTheLastCylinderDown) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(kDoubleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyYes);
  ASSERT_TRUE(formatter_.GoFormat());
  // The progress as the user saw it: side 0's tracks, then side 1's.
  const auto& seen = window_.currentTracks;
  // Gives the place where a text first appeared, so two texts can be compared by when they were
  // shown.
  auto at = [&](const std::string& text) {
    return std::find(seen.begin(), seen.end(), text) - seen.begin();
  };
  // In these texts tracks count from 0 but sides from 1: "Side: 2" is head 1.
  EXPECT_LT(at(" Formatting Track: 39 - Side: 1"), at(" Formatting Track: 0 - Side: 2"));
  EXPECT_LT(at(" Formatting Track: 39 - Side: 2"), at("Success! -  Formatting Track: 39 - Side: 2"));
  EXPECT_LT(at("Current Track: 39 - Side: 1"), at("Current Track: 39 - Side: 2"));
  EXPECT_LT(at("Current Track: 39 - Side: 2"), at("Current Track: 0 - Side: 2"));
  // The reads of the verify: one track each, side 1 from cylinder 39 to 0.
  std::vector<std::string> expected;
  // The two heads of a cylinder lie next to each other in the image, so head 1 of cylinder 39 is
  // track 79, at 79 * 2304 = 182016. A track of 9 sectors is 2304 bytes.
  auto track = [](int c, int h) { return std::to_string((c * 2 + h) * 9 * 256) + "/2304"; };
  for (int c = 0; c < 40; ++c) expected.push_back(track(c, 0));
  for (int c = 40; c-- > 0;) expected.push_back(track(c, 1));
  // The whole list is compared, so it also shows that formatting reads nothing and that no track
  // is read twice.
  EXPECT_EQ(Reads(), expected);
  EXPECT_EQ(formatter_.Display().currentTrack, "Success! - 80 tracks verified.");
}

TEST_F(FormatterTest, ATrackThatCannotBeReadBackEndsTheVerifyWithTheBadTrackMessage) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  // Cylinder 5, head 1, sector 3. The fault is on side 1 so that the verify meets it on its way
  // back down.
  drives_.AddBadSector('A', 5, 1, 3);
  Choose(kDoubleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyYes);
  formatter_.GoFormat();
  ASSERT_EQ(ui_.Messages().size(), 2u);
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Formatter");
  EXPECT_EQ(ui_.Messages()[0].text,
            "At least one sector has been found bad on this track.\r\n"
            "A disk with bad sectors is useless with Kestre.\r\n"
            "No bad sector will be marked, but don't use this disk.\r\n"
            "This task will now be aborted.\r\n");
  EXPECT_EQ(ui_.Messages()[1].text, "Done");
  // Side 1 is verified from cylinder 39 down: 5 is its 35th track.
  EXPECT_EQ(formatter_.Display().currentTrack, "Current Track: 5 - Side: 2");
  // All 40 tracks of side 0, then cylinders 39 to 5 of side 1. The read that fails is counted and
  // none follows it, so a bad track is not tried again.
  EXPECT_EQ(Reads().size(), 40u + 35u);
  // The floppy stays formatted, with its header.
  EXPECT_EQ(ReportedFormat(), formats::kTiDsSd40);
}

TEST_F(FormatterTest, WithoutVerifyTheHeaderIsWrittenAndNothingReadBack) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(kSingleSide, kDoubleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyNo);
  EXPECT_TRUE(formatter_.GoFormat());
  // The last formatting text is kept and "Success! - " put before it. That text starts with a
  // space of its own, hence the two spaces.
  EXPECT_EQ(formatter_.Display().currentTrack, "Success! -  Formatting Track: 39 - Side: 1");
  EXPECT_TRUE(Reads().empty());
  EXPECT_EQ(ReportedFormat(), formats::kTiSsDd40);
}

TEST_F(FormatterTest, ADriveThatIsNotReadyRefusesTheFormatWithTheNotReadyText) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  drives_.SetNotReady('A', true);
  formatter_.GoFormat();
  // The failure has its own text in place of the system's, and "Done" still follows: that box
  // means the run is over, not that it succeeded.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The device is not ready.\r\n"
                                               "This usually means the drive door is open,\r\n"
                                               "the media is invalid (e.g. wrong density),\r\n"
                                               "or the media is damaged.",
                                               "Done"}));
  // The progress stays on the very first track, so the run gave up there instead of trying the
  // others.
  EXPECT_EQ(formatter_.Display().currentTrack, " Formatting Track: 0 - Side: 1");
  // The driver's format and time switch are put back, its extended mode ended.
  EXPECT_EQ(Requests("0x00073D4C"), 1);
  EXPECT_EQ(Requests("0x00073C44"), 1);
  EXPECT_EQ(layer_.FormatHandle(), INVALID_HANDLE_VALUE);
}

TEST_F(FormatterTest, ATrackTheDriveCannotFormatShowsTheSystemsText) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  // The failure is set for cylinder 7, head 0, so the run gets well under way before it stops.
  drives_.AddFormatFailure('A', 7, 0);
  formatter_.GoFormat();
  ASSERT_EQ(ui_.Messages().size(), 2u);
  // rfind with position 0 looks only at the start of the text, so npos means that it does not
  // begin with the not-ready message.
  EXPECT_EQ(ui_.Messages()[0].text.rfind("The device is not ready.", 0), std::string::npos);
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Formatter");
  EXPECT_EQ(formatter_.Display().currentTrack, " Formatting Track: 7 - Side: 1");
}

TEST_F(FormatterTest, AbortAsksAndACancelGoesOn) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(kSingleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyNo);
  // Abort is called from inside the window's event, while GoFormat is still running. Formatting
  // gives one event a track, so the third and tenth events are two separate requests.
  window_.atEvent = [&](int n) {
    if (n == 3 || n == 10) formatter_.Abort();
  };
  // The answers are used in the order queued: the third event gets Cancel and the run goes on, the
  // tenth gets Ok and it stops.
  ui_.QueueAnswer(ui::Answer::Cancel);
  ui_.QueueAnswer(ui::Answer::Ok);
  EXPECT_FALSE(formatter_.GoFormat());
  const std::string question = "Are you sure you want to abort formatting the disk  [OK]? \r\n";
  EXPECT_EQ(Texts(), (std::vector<std::string>{question, question, "Done"}));
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Formatter");
  // Tracks 0 to 9 were formatted; the abort came after the tenth.
  EXPECT_EQ(formatter_.Display().currentTrack, "Aborted while  Formatting Track: 9 - Side: 1");
  // An aborted run gives the driver its own format back as well.
  EXPECT_EQ(Requests("0x00073D4C"), 1);
}

TEST_F(FormatterTest, AbortDuringTheVerifyStopsIt) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(kSingleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyYes);
  window_.atEvent = [&](int n) {
    // The first 40 events belong to formatting, so the 45th falls in the verify, where the
    // question speaks of verifying instead of formatting.
    if (n == 45) formatter_.Abort();
  };
  ui_.QueueAnswer(ui::Answer::Ok);
  formatter_.GoFormat();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to abort verifying the disk  [OK]? \r\n", "Done"}));
  EXPECT_EQ(formatter_.Display().currentTrack, "Aborted at Current Track: 3 - Side: 1");
  // Stopping in the middle of the verify must still close the disk.
  EXPECT_EQ(layer_.DiskHandle(), INVALID_HANDLE_VALUE);
}

// A run that cannot start must not leave its format selected: the drive
// would report that format for whatever disk is in it from then on.
TEST_F(FormatterTest, ARunThatCannotLockTheVolumeLeavesTheDriverAsItWas) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  // Media type 6 is not a TI format, so a TI format still selected in the driver would show up in
  // the checks at the end.
  drives_.InsertFormatted('A', 6);
  {
    // The lock is held only inside this block. It has to be released before the fresh layer looks
    // at the disk, or that layer could be refused as well.
    const auto held = drives_.HoldVolumeLock('A');
    formatter_.GoFormat();
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Access is denied.", "Done"}));
  EXPECT_EQ(ui_.Messages()[0].caption, "Kestre Win");
  CatalogListing rows;
  DriveLayer fresh(rows);
  const std::string path = fresh.DevicePath("A:");
  ASSERT_TRUE(fresh.EnableExtendedDriver(path));
  // The check is expected to fail: the disk must be seen as the foreign one it is, with type 6 and
  // the status NotTi.
  EXPECT_FALSE(fresh.CheckDestinationDisk(path));
  EXPECT_EQ(rows.Geometry().MediaType, 6);
  EXPECT_EQ(fresh.DiskStatus(), DiskStatus::NotTi);
  fresh.Shutdown();
}

TEST_F(FormatterTest, TheWindowLoadsItsChoicesAndSavesThemWhenItClosesUnlessStartedWithACommandLine) {
  support::TempDir dir;
  const std::string parms = dir.File(kFormatParmsFile);
  // There is no file yet, so loading takes the defaults and writes them, which gives the later
  // checks a known content.
  formatter_.Load(parms);
  EXPECT_FALSE(formatter_.Display().progressShown);
  EXPECT_EQ(support::ReadFileString(parms), "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
  formatter_.Select(L::Tracks, k80Tracks);
  // true stands for a start with a command line: the new track choice is in force but must not
  // reach the file.
  formatter_.Close(true);
  EXPECT_EQ(support::ReadFileString(parms), "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
  formatter_.Close(false);
  // Only the fourth number has changed, from 0 to 1: the tracks, now 80.
  EXPECT_EQ(support::ReadFileString(parms), "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n");
}

TEST_F(FormatterTest, TheDiskNameIsTakenAfreshWhenFormattingStarts) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(kSingleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, kVerifyNo);
  formatter_.SetDiskName("second");
  ASSERT_TRUE(formatter_.GoFormat());
  const auto raw = drives_.MediumBytes('A');
  ASSERT_GE(raw.size(), 10u);
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + 10), "SECOND    ");
  // A second run from the same window formats again from the start.
  window_.currentTracks.clear();
  // The same formatter is used again without new choices, so only the name differs between the two
  // disks.
  formatter_.SetDiskName("third");
  ASSERT_TRUE(formatter_.GoFormat());
  ASSERT_GE(window_.currentTracks.size(), 2u);
  // Entry 1 holds the first track's text, hence the size check above. Starting at track 0 shows
  // that nothing of the finished run's position was kept.
  EXPECT_EQ(window_.currentTracks[1], " Formatting Track: 0 - Side: 1");
  EXPECT_EQ(formatter_.Display().progressLabel, "Current Track:");
  const auto again = drives_.MediumBytes('A');
  EXPECT_EQ(std::string(again.begin(), again.begin() + 10), "THIRD     ");
}

}  // namespace
}  // namespace sx::kestre
