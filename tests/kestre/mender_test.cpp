// The image mender without a window: the report's rows and ticks, fixing
// the length of image files, changing their geometry, and every file that
// cannot be mended left as it was and named.
#include "kestre/core/mender_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kestre/core/ti99_names.h"
#include "platform/device_io.h"
#include "tests/kestre/chosen_images.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "ti99/bad_sectors.h"
#include "ti99/geometry.h"
#include "ti99/messages.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using support::ReadFileBytes;
using support::TempDir;
using support::WriteFileBytes;
using ui::Answer;

// The geometry a test disk is stamped with, in the order StampedDisk takes it. The image's length
// follows from the first three at 256 bytes a sector: 40 * 2 * 9 * 256 = 184320 for kDsSd40 and 40
// * 2 * 18 * 256 = 368640 for kDsDd40.
struct Shape {
  int tracks, sides, perTrack, density;
};
constexpr Shape kDsSd40{40, 2, 9, 1};     // #2, 180 kB
constexpr Shape kDsDd40{40, 2, 18, 2};    // #4, 360 kB

// What a scripted user does in the change-geometry dialog.
using DialogScript = std::function<void(GeometryChange&)>;

// Gives a test an empty folder, a scripted UI in place of message boxes and room for one report.
// The order of the members matters: use_ is built from ui_, so it must be declared after it, and
// it is then destroyed before it.
class MenderTest : public ::testing::Test {
 protected:
  MenderTest() : use_(ui_) {}

  // A stamped image of `shape`, cut or extended by `extra` bytes.
  std::string Image(const std::string& name, Shape s, std::ptrdiff_t extra = 0) {
    std::vector<std::uint8_t> bytes = test::StampedDisk(s.tracks, s.sides, s.perTrack, s.density);
    // The sum is done in signed numbers so that a negative `extra` shortens the image: -256 gives
    // 184064 bytes from 184320. Added bytes are 0xBA, while the header keeps stating the stamped
    // size, which is how a file comes to be over or under length.
    bytes.resize(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(bytes.size()) + extra), 0xBA);
    WriteFileBytes(dir_.File(name), bytes);
    return dir_.File(name);
  }
  std::string Other(const std::string& name) {
    // 4096 bytes of 'x' carry no disk header, so the report lists the file but has no geometry for
    // it.
    WriteFileBytes(dir_.File(name), std::string(4096, 'x'));
    return dir_.File(name);
  }
  // Lists the files as they are on disk at this moment, so a test writes its images first and
  // spoils them afterwards. A second call destroys the earlier report, and a reference taken from
  // it must not be used for the old rows.
  MenderReport& Report(const std::vector<std::string>& names) {
    report_.emplace(test::Chosen(dir_.Path().string(), names));
    return *report_;
  }
  std::vector<std::uint8_t> Bytes(const std::string& name) { return ReadFileBytes(dir_.File(name)); }
  // The cells of a row as text, without the tick, which tests read through Ticked. It reads
  // report_ directly, so Report must have been called before.
  std::vector<std::string> Row(std::size_t row) const {
    std::vector<std::string> cells;
    for (const ColumnHeading& c : ReportColumns())
      if (c.column != Column::Tick) cells.push_back(report_->Cell(row, c.column));
    return cells;
  }

  TempDir dir_;
  ui::ScriptedUi ui_;
  ui::ScopedUi use_;
  std::optional<MenderReport> report_;
};

// A dialog that records what it offered and then picks option `pick`
// (after the platform's opening notification), or does nothing when -1.
DialogScript Pick(std::vector<std::vector<std::string>>& offered, int pick) {
  // `offered` is held by reference and has to outlive the dialog; it gains one list of captions
  // per dialog opened, so its size also tells how many were. The captions are read before any
  // click, as a change could alter what is on offer.
  return [&offered, pick](GeometryChange& change) {
    std::vector<std::string> captions;
    for (const GeometryChange::Option& o : change.Options()) captions.push_back(o.caption);
    offered.push_back(captions);
    // This first click is swallowed. Without it the real pick below would be taken for the opening
    // notification and no question would be asked.
    change.OptionClicked(0);  // the notification as the dialog opens
    if (pick >= 0) change.OptionClicked(pick);
  };
}

// Takes a geometry's number in the table, which must exist, as the result is used unchecked. The
// first 34 characters end just before the number: 15 for "40/2/9x256" and its padding, 11 for
// "(DS/SD 40T)", then a blank, "180kB" and two blanks.
std::string Caption(int geometry) { return std::string(GeometryNumber(geometry)->text.substr(0, 34)); }

TEST_F(MenderTest, ReportRowsShowWhatTheHeadersSayAndStartTicked) {
  // The header asks for 184320 bytes; the extra record of 768 makes the actual length 185088,
  // hence "Oversized!" in the row below.
  Image("bad.dsk", kDsSd40, kBadSectorRecordBytes);
  Other("notes.txt");
  MenderReport& r = Report({"bad.dsk", "notes.txt"});
  EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "bad.dsk", "40/2/9x256", "(DS/SD 40T) 180kB",
                                              "184320", "185088", "Oversized!"}));
  // A file that is no image still gets a row: its right length is 0 and its verdict stays empty,
  // yet it starts ticked and counts towards both totals.
  EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "notes.txt", kNotV9T9Key, "", "0", "4096", ""}));
  EXPECT_TRUE(r.Ticked(0) && r.Ticked(1));
  EXPECT_EQ(r.TotalFiles(), "2");
  EXPECT_EQ(r.TotalSize(), std::to_string(185088 + 4096));
}

TEST_F(MenderTest, FixLengthCutsAndExtendsTickedImagesAndLeavesTheRest) {
  const std::vector<std::uint8_t> whole = test::StampedDisk(40, 2, 9, 1);
  // Three lengths around the right one of 184320: 185088 to be cut, 184064 to be extended and
  // 184832 that must stay because its tick is taken off.
  Image("bad.dsk", kDsSd40, kBadSectorRecordBytes);
  Image("short.dsk", kDsSd40, -256);
  Image("unticked.dsk", kDsSd40, 512);
  Other("notes.txt");
  MenderReport& r = Report({"bad.dsk", "short.dsk", "unticked.dsk", "notes.txt"});
  // Selection and ticks are separate states: this selects row 2 alone, and the next call clears
  // the tick of what is selected. notes.txt keeps its tick, so it is the lack of a header that
  // protects it from the resizing.
  r.SelectOnly(2);
  r.TickSelected(false);

  r.FixLength();

  EXPECT_EQ(Bytes("bad.dsk"), whole);
  const std::vector<std::uint8_t> extended = Bytes("short.dsk");
  ASSERT_EQ(extended.size(), 184320u);
  // Compares the first 184064 bytes, which is all that short.dsk held before; extending must
  // append and not move them.
  EXPECT_TRUE(std::equal(whole.begin(), whole.end() - 256, extended.begin()));
  EXPECT_EQ(Bytes("unticked.dsk").size(), 184320u + 512);
  EXPECT_EQ(Bytes("notes.txt").size(), 4096u);
  // A row that was mended is brought up to date in place, without listing the folder again, and
  // loses its tick, so a second run would pass it over.
  for (std::size_t row : {0u, 1u}) {
    EXPECT_EQ(r.Cell(row, Column::ActualLength), "184320");
    EXPECT_EQ(r.Cell(row, Column::RightSize), "Yes");
    EXPECT_FALSE(r.Ticked(row));
  }
  EXPECT_EQ(r.Cell(2, Column::RightSize), "Oversized!");
  // The plain text alone: neither the unticked image nor the ticked text file is reported as left
  // alone.
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{kResized});
  EXPECT_EQ(ui_.Messages()[0].caption, kProgramTitle);
}

TEST_F(MenderTest, FixLengthWithNothingToDoSaysNothing) {
  Other("notes.txt");
  Image("disk.dsk", kDsSd40);
  MenderReport& r = Report({"notes.txt", "disk.dsk"});
  // With no row ticked there is neither a success nor a failure to tell of, so not even an empty
  // report box may appear.
  r.TickAll(false);
  r.FixLength();
  EXPECT_TRUE(ui_.Messages().empty());
}

// Each way a listed file can become unfit before it is mended; a handle
// the spoiling keeps open is closed when the test ends.
struct SpoilCase {
  // Becomes the end of the test's name, where GoogleTest allows letters, digits and underscores
  // but no blanks.
  const char* name;
  // Returns a handle that must stay open for the file to remain unfit, or INVALID_HANDLE_VALUE
  // when there is nothing to close.
  std::function<HANDLE(const std::string& path)> spoil;
  std::string reason;
};

// Runs each way of spoiling against both changes. The good image beside the bad one shows, when
// resizing, that one failure does not stop the work on the other file.
class SpoiltFile : public MenderTest, public ::testing::WithParamInterface<SpoilCase> {
 protected:
  // Lists a good and a bad image, then spoils the bad one.
  MenderReport& Spoilt() {
    Image("good.dsk", kDsSd40, kBadSectorRecordBytes);
    const std::string bad = Image("bad.dsk", kDsSd40, kBadSectorRecordBytes);
    MenderReport& r = Report({"good.dsk", "bad.dsk"});
    // The order counts: the report has already read the file in its sound state, and before_ is
    // taken after the spoiling, so the later comparison is with the spoilt file and not with the
    // image first written. An empty before_ stands for a file that is gone.
    held_ = GetParam().spoil(bad);
    before_ = std::filesystem::exists(bad) ? Bytes("bad.dsk") : std::vector<std::uint8_t>{};
    rowBefore_ = Row(1);
    return r;
  }
  void ExpectBadLeftAlone() {
    const std::string bad = dir_.File("bad.dsk");
    // Catches a mend that opens its target in a way that creates it: a vanished file must still be
    // missing afterwards.
    EXPECT_EQ(std::filesystem::exists(bad), !before_.empty()) << "no file is made";
    if (!before_.empty()) {
      EXPECT_EQ(Bytes("bad.dsk"), before_);
    }
    // A failed change must not touch the row either: it goes on showing what was listed, and its
    // tick stays so that the user can try again.
    EXPECT_EQ(Row(1), rowBefore_);
    EXPECT_TRUE(report_->Ticked(1));
  }
  // Runs before the base class's members are destroyed, so the handle is closed before the
  // temporary folder goes.
  ~SpoiltFile() override {
    if (held_ != INVALID_HANDLE_VALUE) platform::Io().CloseHandle(held_);
  }
  std::vector<std::uint8_t> before_;
  std::vector<std::string> rowBefore_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_P(SpoiltFile, IsLeftAsItWasAndNamedWhenResizing) {
  MenderReport& r = Spoilt();
  r.FixLength();
  ExpectBadLeftAlone();
  EXPECT_EQ(Bytes("good.dsk").size(), 184320u);
  EXPECT_EQ(r.Cell(0, Column::RightSize), "Yes");
  // With one success and one failure the box holds both parts, parted by a blank line. When
  // nothing was resized the text begins with kLeftAlone, as the tests further down expect.
  const std::string text = std::string(kResized) + kLineBreak + kLineBreak + kLeftAlone +
                           kLineBreak + "bad.dsk: " + GetParam().reason;
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{text});
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Exclamation);
}

TEST_P(SpoiltFile, IsLeftAsItWasAndNamedWhenChangingGeometry) {
  MenderReport& r = Spoilt();
  // Takes the tick off good.dsk so that the dialog opens for bad.dsk alone and the single queued
  // Yes goes to it.
  r.SelectOnly(0);
  r.TickSelected(false);
  ui_.QueueAnswer(Answer::Yes);
  std::vector<std::vector<std::string>> offered;
  r.ChangeTickedGeometry(Pick(offered, 1));
  ExpectBadLeftAlone();
  // Message 0 is the question and message 1 the refusal: the dialog works from what was listed,
  // and the file's state comes to light after the user has said Yes.
  ASSERT_EQ(ui_.MessageTexts().size(), 2u);
  EXPECT_EQ(ui_.Messages()[1].caption, kAssignCaption);
  EXPECT_EQ(ui_.MessageTexts()[1], std::string("The Disk Geometry of bad.dsk was not changed.") + kLineBreak +
                            GetParam().reason);
}

// Held open unshared, as by a program writing it: the way a file cannot be
// opened for writing even by root, whom permissions would not stop.
HANDLE Lock(const std::string& path) {
  return platform::Io().CreateFileA(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
}
HANDLE Remove(const std::string& path) {
  std::filesystem::remove(path);
  return INVALID_HANDLE_VALUE;
}
// 100 bytes are less than a single 256-byte sector, so the file still exists and opens but is too
// short to mend.
HANDLE CutTo100Bytes(const std::string& path) {
  std::filesystem::resize_file(path, 100);
  return INVALID_HANDLE_VALUE;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltFile,
    ::testing::Values(
        SpoilCase{"Vanished", Remove, "The system cannot find the file specified."},
        SpoilCase{"InUseElsewhere", Lock,
                  "The process cannot access the file because it is being used by another process."},
        SpoilCase{"CutTo100Bytes", CutTo100Bytes, kTooShort}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenderTest, AFileWhoseHeaderChangedSinceListingIsNotCut) {
  const std::string path = Image("disk.dsk", kDsSd40, kBadSectorRecordBytes);
  MenderReport& r = Report({"disk.dsk"});
  // Another program rewrote it as a 360 kB disk meanwhile.
  WriteFileBytes(path, test::StampedDisk(40, 2, 18, 2));
  // The listing said 184320 bytes. Cutting to that length now would throw away the second half of
  // a sound image of 368640 bytes, so the header has to be read again before the cut.
  r.FixLength();
  EXPECT_EQ(Bytes("disk.dsk").size(), 368640u);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{std::string(kLeftAlone) + kLineBreak +
                                              "disk.dsk: " + kHeaderChanged});
}

// Every change is made only to the file that was listed: one replaced or
// grown since is left as it is, whichever change is asked for.
TEST_F(MenderTest, AFileChangedSinceListingIsLeftAsItIsByEveryChange) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* reason;
  } changes[] = {
      {"replaced by a 360 kB image",
       [](const std::string& path) { WriteFileBytes(path, test::StampedDisk(40, 2, 18, 2)); },
       kHeaderChanged},
      {"grown by a bad-sector record",
       [](const std::string& path) {
         std::vector<std::uint8_t> bytes = support::ReadFileBytes(path);
         // Leaves the header alone, so the length is the one thing that differs from the listing:
         // 184321 + 768 = 185089 bytes.
         bytes.resize(bytes.size() + kBadSectorRecordBytes, 0);
         WriteFileBytes(path, bytes);
       },
       kLengthChanged},
  };
  for (const auto& c : changes) {
    for (const bool geometry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (geometry ? ", Change Geometry" : ", Fix Length"));
      // The message counts below are per pass, so the calls recorded by the pass before must go.
      ui_.ClearCalls();
      // Listed a byte longer than its header asks, so that Fix Length has
      // something to do.
      const std::string path = Image("disk.dsk", kDsSd40, 1);
      MenderReport& r = Report({"disk.dsk"});
      // Has to come after Report, as it is the difference from the listed state that must be
      // noticed.
      c.change(path);
      const std::vector<std::uint8_t> changed = Bytes("disk.dsk");
      if (geometry) {
        ui_.QueueAnswer(Answer::Yes);
        std::vector<std::vector<std::string>> offered;
        r.ChangeTickedGeometry(Pick(offered, 1));
        ASSERT_EQ(ui_.MessageTexts().size(), 2u);
        EXPECT_EQ(ui_.MessageTexts()[1], std::string("The Disk Geometry of disk.dsk was not "
                                                     "changed.") + kLineBreak + c.reason);
      } else {
        r.FixLength();
        EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{std::string(kLeftAlone) +
                                                               kLineBreak + "disk.dsk: " + c.reason});
      }
      EXPECT_EQ(Bytes("disk.dsk"), changed);
    }
  }
}

TEST_F(MenderTest, AHeaderWithoutASectorCountNeverCutsItsFileToNothing) {
  const std::string path = Image("disk.dsk", kDsSd40);
  std::vector<std::uint8_t> bytes = Bytes("disk.dsk");
  // The count is two bytes long, and both are cleared. The right length works out as 0, so a Fix
  // Length that trusted it would cut the file to nothing.
  bytes[kTotalSectorsAt] = bytes[kTotalSectorsAt + 1] = 0;
  WriteFileBytes(path, bytes);
  MenderReport& r = Report({"disk.dsk"});
  EXPECT_EQ(r.Cell(0, Column::RightLength), "0");
  r.FixLength();
  EXPECT_EQ(Bytes("disk.dsk"), bytes);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{std::string(kLeftAlone) + kLineBreak +
                                              "disk.dsk: " + kNoSectorCount});
}

TEST_F(MenderTest, A180kBImageChangesToSingleSidedDoubleDensityByteForByte) {
  Image("disk.dsk", kDsSd40);
  std::vector<std::uint8_t> expected = Bytes("disk.dsk");
  // Four header bytes describe the geometry: 9 sectors per track become 18, the tracks stay at 40,
  // 2 sides become 1 and density 1 becomes 2. 40 * 2 * 9 and 40 * 1 * 18 are both 720 sectors, so
  // the length stays, and the rest of the image must not be rearranged.
  expected[12] = 18;
  expected[17] = 40;
  expected[18] = 1;
  expected[19] = 2;
  MenderReport& r = Report({"disk.dsk"});
  ui_.QueueAnswer(Answer::Yes);
  std::vector<std::vector<std::string>> offered;

  r.ChangeTickedGeometry(Pick(offered, 1));

  // The 180 kB geometries are #7, #2 and #3; the disk's own #2 is left out, so option 1 is #3.
  EXPECT_EQ(offered, (std::vector<std::vector<std::string>>{{Caption(7), Caption(3)}}));
  EXPECT_EQ(Bytes("disk.dsk"), expected);
  EXPECT_EQ(r.Cell(0, Column::DiskGeometry), "40/1/18x256");
  EXPECT_EQ(r.Cell(0, Column::TiInfo), "(SS/DD 40T) 180kB");
  EXPECT_FALSE(r.Ticked(0));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  const ui::Call ask = ui_.Messages()[0];
  EXPECT_EQ(ask.caption, "Assign a new Disk Geometry");
  // The question quotes the chosen option's caption in full, its two trailing blanks included.
  EXPECT_EQ(ask.text, "Proceed with the selected change?\r\n40/1/18x256    (SS/DD 40T) 180kB  ");
  EXPECT_EQ(ask.buttons, ui::Buttons::YesNoCancel);
}

TEST_F(MenderTest, AChangedRowCanBeChangedAgainInTheSameReport) {
  Image("disk.dsk", kDsSd40);
  MenderReport& r = Report({"disk.dsk"});
  std::vector<std::vector<std::string>> offered;
  ui_.QueueAnswer(Answer::Yes);
  ui_.QueueAnswer(Answer::Yes);
  // Makes row 0 the current one, which ChangeCurrentGeometry then acts on; it stays current for
  // the second change.
  r.RightClick(0);
  r.ChangeCurrentGeometry(Pick(offered, 0));  // to #7
  EXPECT_EQ(r.Cell(0, Column::DiskGeometry), "80/1/9x256");
  // Works only if the first change also updated what the report remembers of the file. With the
  // old data, #2 would be left out instead of #7, and the check against the listed header would
  // refuse the write.
  r.ChangeCurrentGeometry(Pick(offered, 0));  // found as #7, back to #2
  EXPECT_EQ(offered, (std::vector<std::vector<std::string>>{{Caption(7), Caption(3)},
                                                            {Caption(2), Caption(3)}}));
  EXPECT_EQ(r.Cell(0, Column::DiskGeometry), "40/2/9x256");
  EXPECT_EQ(r.Cell(0, Column::TiInfo), "(DS/SD 40T) 180kB");
  EXPECT_EQ(Bytes("disk.dsk"), test::StampedDisk(40, 2, 9, 1));
  EXPECT_TRUE(r.Ticked(0)) << "the pop-up menu's change leaves the tick";
}

TEST_F(MenderTest, OffersTheOtherGeometriesOfTheSameCapacityInTableOrder) {
  struct {
    Shape shape;
    std::vector<int> offered;
  } cases[] = {
      {kDsDd40, {8, 9, 5}},
      {{80, 1, 9, 1}, {2, 3}},
      {{40, 2, 16, 2}, {15}},
      {{80, 1, 36, 3}, {6, 10}},
  };
  for (const auto& c : cases) {
    Image("disk.dsk", c.shape);
    MenderReport& r = Report({"disk.dsk"});
    std::vector<std::vector<std::string>> offered;
    // With -1 no option is picked, so no question is asked and no answer needs queueing; the test
    // looks at the offer alone.
    r.ChangeTickedGeometry(Pick(offered, -1));
    std::vector<std::string> expected;
    for (int n : c.offered) expected.push_back(Caption(n));
    EXPECT_EQ(offered, std::vector<std::vector<std::string>>{expected}) << c.shape.perTrack;
  }
}

TEST_F(MenderTest, AHeaderAtOddsWithItsGeometryIsOfferedAllFourOf360kB) {
  const std::string path = Image("disk.dsk", kDsDd40);
  std::vector<std::uint8_t> bytes = Bytes("disk.dsk");
  // The capacity comes from the sector count, 1440 * 256 bytes = 360 kB, and not from 40 * 2 * 9.
  // Geometry #2 is not among those of 360 kB, so nothing is left out and all four are offered.
  bytes[kSectorsPerTrackAt] = 9;  // says 40/2/9x256 (#2) but holds 1440 sectors
  WriteFileBytes(path, bytes);
  MenderReport& r = Report({"disk.dsk"});
  std::vector<std::vector<std::string>> offered;
  r.ChangeTickedGeometry(Pick(offered, -1));
  EXPECT_EQ(offered, (std::vector<std::vector<std::string>>{
                         {Caption(8), Caption(9), Caption(4), Caption(5)}}));
  // Four is the longest list, and the dialog must have a place for each of its options.
  EXPECT_LE(offered[0].size(), kOptionPlaces);
}

TEST_F(MenderTest, CapacitiesWithoutAlternativesAndUnknownKeysAreRefused) {
  struct {
    Shape shape;
    const char* message;
  } cases[] = {
      {{40, 1, 9, 1}, kNoChangePossible},    // 90 kB
      {{40, 1, 16, 2}, kNoChangePossible},   // 160 kB
      {{80, 2, 16, 2}, kNoChangePossible},   // 640 kB
      {{80, 2, 36, 3}, kNoChangePossible},   // 1440 kB
      {{40, 2, 10, 1}, kUnknownDiskType},    // no such geometry
  };
  for (const auto& c : cases) {
    Image("disk.dsk", c.shape);
    const std::vector<std::uint8_t> before = Bytes("disk.dsk");
    MenderReport& r = Report({"disk.dsk"});
    ui_.ClearCalls();
    bool shown = false;
    // The script stands for the dialog, so `shown` staying false proves that the refusal came
    // before any dialog was opened.
    r.ChangeTickedGeometry([&](GeometryChange&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui_.Messages()[0].caption, kProgramTitle);
    EXPECT_EQ(Bytes("disk.dsk"), before);
  }
}

TEST_F(MenderTest, NoOrCancelChangesNothingAndTheDialogStays) {
  Image("disk.dsk", kDsSd40);
  const std::vector<std::uint8_t> before = Bytes("disk.dsk");
  MenderReport& r = Report({"disk.dsk"});
  ui_.QueueAnswer(Answer::No);
  ui_.QueueAnswer(Answer::Cancel);
  std::vector<bool> done;
  r.ChangeTickedGeometry([&](GeometryChange& change) {
    // Marks the opening as over, so that the click on option 0 counts as the user's own and uses
    // up the queued No.
    change.Opened();
    change.OptionClicked(0);
    done.push_back(change.Done());
    change.eXecDiskGeomChange(1);  // Execute
    done.push_back(change.Done());
    change.eXecDiskGeomChange(-1);  // Execute with nothing selected: not even asked
  });
  EXPECT_EQ(done, (std::vector<bool>{false, false}));
  // One question for the click and one for Execute; a third would mean that the call with -1 had
  // asked as well.
  EXPECT_EQ(ui_.Messages().size(), 2u);
  EXPECT_EQ(Bytes("disk.dsk"), before);
  EXPECT_EQ(r.Cell(0, Column::DiskGeometry), "40/2/9x256");
  EXPECT_FALSE(r.Ticked(0)) << "unticked once the dialog closed";
}

TEST_F(MenderTest, OnlyTheNotificationAsTheDialogOpensIsPassedOver) {
  Image("disk.dsk", kDsSd40);
  MenderReport& r = Report({"disk.dsk"});
  std::vector<std::size_t> asked;
  r.ChangeTickedGeometry([&](GeometryChange& change) {
    change.OptionClicked(0);  // raised by the platform while opening
    asked.push_back(ui_.Messages().size());
    change.OptionClicked(0);
    asked.push_back(ui_.Messages().size());
  });
  // The row lost its tick when the first dialog closed, and without a new one no second dialog
  // would open.
  r.TickAll(true);
  r.ChangeTickedGeometry([&](GeometryChange& change) {
    change.Opened();  // no notification came while opening
    change.OptionClicked(1);
    asked.push_back(ui_.Messages().size());
  });
  // These are running totals over both dialogs: 0 after the swallowed click, 1 after the same
  // option is clicked again, and 2 after the first click of a dialog that was told it had opened.
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(MenderTest, TheButtonOpensTheDialogForEachTickedImageInRowOrder) {
  for (const char* name : {"a.dsk", "b.dsk", "c.dsk", "d.dsk"}) Image(name, kDsSd40);
  Other("e.txt");
  MenderReport& r = Report({"d.dsk", "a.dsk", "e.txt", "c.dsk", "b.dsk"});
  // Row 3 is c.dsk, as rows follow the order of the list given to Report and not the alphabet.
  r.SelectOnly(3);
  r.TickSelected(false);
  std::vector<std::string> seen;
  std::vector<std::size_t> current;
  r.ChangeTickedGeometry([&](GeometryChange& change) {
    seen.push_back(change.FileName());
    // The current row moves along with the dialogs, so code that acts on the current row changes
    // the file whose name is shown.
    current.push_back(r.CurrentRow());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"d.dsk", "a.dsk", "b.dsk"}));
  EXPECT_EQ(current, (std::vector<std::size_t>{0, 1, 4}));
  // Row 2 is e.txt: it was ticked but got no dialog, so its tick is left. The three images lost
  // theirs as their dialogs closed, and c.dsk had none.
  for (std::size_t row = 0; row < r.Rows(); ++row) EXPECT_EQ(r.Ticked(row), row == 2) << row;
}

TEST_F(MenderTest, AFailedHeaderWriteLeavesTheFileAsItWas) {
  // The write stops after 13 bytes, as on a full or failing disk.
  struct FailingWrite : support::ForwardingIo {
    int writes = 0;
    // Fails the first write and lets later ones through, so that the old header can be put back.
    // 13 bytes reach offset 12, where 9 has already become 18: without the second write the file
    // would differ from `before`.
    BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
      if (++writes > 1) return ForwardingIo::WriteFile(h, b, n, w);
      ForwardingIo::WriteFile(h, b, 13, w);
      // Set after the forwarded write, which may change the last error itself; the message at the
      // end is the text of this code.
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  } io;
  Image("disk.dsk", kDsSd40);
  const std::vector<std::uint8_t> before = Bytes("disk.dsk");
  MenderReport& r = Report({"disk.dsk"});
  ui_.QueueAnswer(Answer::Yes);
  // Put in place after the listing and the queueing, so the counter sees the writes of the change
  // alone. It must be taken out again before `io`, a local, goes out of scope.
  platform::SetIo(&io);
  bool done = false;
  r.ChangeTickedGeometry([&](GeometryChange& change) {
    change.Opened();
    change.OptionClicked(1);
    done = change.Done();
  });
  platform::SetIo(nullptr);
  EXPECT_EQ(io.writes, 2);
  EXPECT_EQ(Bytes("disk.dsk"), before);
  EXPECT_TRUE(done) << "nothing more to do for that file";
  EXPECT_EQ(r.Cell(0, Column::DiskGeometry), "40/2/9x256");
  // Unlike after No or Cancel, the tick survives a failed write, so the file is still marked for
  // another try.
  EXPECT_TRUE(r.Ticked(0));
  ASSERT_EQ(ui_.MessageTexts().size(), 2u);
  EXPECT_EQ(ui_.MessageTexts()[1], std::string("The Disk Geometry of disk.dsk was not changed.") + kLineBreak +
                            "The system cannot write to the specified device.");
}

TEST_F(MenderTest, TheTickHeadingFlipsEveryRowByTheFirstAndOtherHeadingsDoNothing) {
  Image("a.dsk", kDsSd40);
  Image("b.dsk", kDsSd40);
  MenderReport& r = Report({"a.dsk", "b.dsk"});
  // Starts from one ticked and one unticked row. The first row decides for both: it is ticked, so
  // all are cleared, where flipping each row by itself would have given false and true.
  r.CheckBoxClicked(1, false);
  auto ticks = [&] { return std::vector<bool>{r.Ticked(0), r.Ticked(1)}; };
  r.HeadingClicked(Column::Tick);
  EXPECT_EQ(ticks(), (std::vector<bool>{false, false}));
  r.HeadingClicked(Column::Tick);
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true}));
  r.HeadingClicked(Column::Filename);
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true}));
}

TEST_F(MenderTest, ACheckBoxSelectsItsRowAloneAndTickSelectedActsOnTheSelection) {
  for (const char* name : {"a.dsk", "b.dsk", "c.dsk"}) Image(name, kDsSd40);
  MenderReport& r = Report({"a.dsk", "b.dsk", "c.dsk"});
  // Select adds to the selection, so rows 0 and 2 are both selected here, whereas a click on a
  // check box drops the others and leaves its own row selected.
  r.Select(0, true);
  r.Select(2, true);
  r.TickSelected(false);
  EXPECT_EQ((std::vector<bool>{r.Ticked(0), r.Ticked(1), r.Ticked(2)}),
            (std::vector<bool>{false, true, false}));
  r.CheckBoxClicked(1, false);
  EXPECT_EQ((std::vector<bool>{r.Selected(0), r.Selected(1), r.Selected(2)}),
            (std::vector<bool>{false, true, false}));
  r.Select(0, true);
  // Rows 0 and 1 are selected by now; row 2 fell out of the selection with the check box click and
  // therefore stays unticked.
  r.TickSelected(true);
  EXPECT_EQ((std::vector<bool>{r.Ticked(0), r.Ticked(1), r.Ticked(2)}),
            (std::vector<bool>{true, true, false}));
  r.TickAll(false);
  EXPECT_FALSE(r.Ticked(0) || r.Ticked(1) || r.Ticked(2));
}

TEST_F(MenderTest, RightClickMenuOnlyForImagesAndBelowTheRowsMeansTheFirst) {
  Image("a.dsk", kDsSd40);
  Other("b.txt");
  Image("c.dsk", kDsSd40);
  MenderReport& r = Report({"a.dsk", "b.txt", "c.dsk"});
  EXPECT_TRUE(r.RightClick(2));
  EXPECT_EQ(r.CurrentRow(), 2u);
  EXPECT_TRUE(r.Selected(2) && !r.Selected(0));
  // A text file gets no menu, yet it becomes the current row; the selection still rests on row 2.
  EXPECT_FALSE(r.RightClick(1));
  EXPECT_EQ(r.CurrentRow(), 1u);
  EXPECT_TRUE(r.Selected(2)) << "a refused right click leaves the selection";
  EXPECT_TRUE(r.RightClick(std::nullopt));
  EXPECT_EQ(r.CurrentRow(), 0u);
  // With no rows at all there is no first one to fall back on, so the click must be refused and
  // not reach for row 0.
  MenderReport none(ImageSelection{dir_.Path().string(), {}});
  EXPECT_FALSE(none.RightClick(std::nullopt));
}

TEST(WorkOutParms, ReadsEveryGeometryRowAsItsTableFields) {
  // Parses each table row's text back into numbers, so a row whose text and fields disagree, or
  // whose layout the parser cannot follow, shows up by its text.
  for (const Geometry& g : GeometryTable()) {
    const HeaderGeometry h = WorkOutParms(g.text);
    EXPECT_EQ(h, (HeaderGeometry{static_cast<std::uint8_t>(g.tracks),
                                 static_cast<std::uint8_t>(g.sides),
                                 static_cast<std::uint8_t>(g.sectorsPerTrack),
                                 static_cast<std::uint8_t>(g.density)}))
        << g.text;
  }
  // The row of #2 with X in place of the S of its density: it reads as 4, where "SD" gives 1.
  EXPECT_EQ(WorkOutParms("40/2/9x256     (DS/XD 40T) 180kB  #  2").density, 4);
}

// The full lists, the disk's own geometry included; the dialog leaves that one out and keeps this
// order. An empty list is what makes a change impossible, as for 90, 160, 640 and 1440 kB.
TEST(AlternativesFor, CapacitiesAndTheirGeometries) {
  auto list = [](std::int64_t kb) {
    const auto a = AlternativesFor(kb);
    return std::vector<int>(a.begin(), a.end());
  };
  EXPECT_EQ(list(180), (std::vector<int>{7, 2, 3}));
  EXPECT_EQ(list(320), (std::vector<int>{14, 15}));
  EXPECT_EQ(list(360), (std::vector<int>{8, 9, 4, 5}));
  EXPECT_EQ(list(720), (std::vector<int>{6, 10, 11}));
  for (std::int64_t kb : {0, 90, 160, 640, 1440}) EXPECT_TRUE(list(kb).empty()) << kb;
}

}  // namespace
}  // namespace sx::kestre
