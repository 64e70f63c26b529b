/*
 * Tests the decisions behind the function, drive, format and file pages without opening a window.
 * Each logic object works on a Selection made of the settings, the chosen format and the run
 * state, so what one page stores is what a later page reads. Drive queries and detection go
 * through DriveAccess, which the fixture fills with lambdas, and message boxes, file dialogs and
 * the busy cursor go to ScriptedUi. Answers have to be queued before the call that asks for them,
 * and the recorded calls are checked afterwards.
 */
#include "wizard/page_logic.h"

#include <gtest/gtest.h>

#include "formats/ids.h"
#include "tests/support/geometry.h"

#include "ui/scripted_ui.h"
#include "app/notices.h"
#include "wizard/notices.h"

namespace sx::wizard {
namespace {

using formats::Operation;
using ui::Answer;
using ui::ScriptedUi;

// The arguments are cylinders, format id, heads, sectors per track and bytes per sector: 80 x 2 x
// 18 x 512 bytes gives the 1440kB in the list texts. The number of names matters because each name
// becomes a row of its own.
const DISK_GEOMETRY kDos144 = support::Geometry(80, 2, 2, 18, 512);       // six names
const DISK_GEOMETRY kDos720 = support::Geometry(80, 5, 2, 9, 512);        // nine names
const DISK_GEOMETRY kTiDsSd = support::Geometry(40, formats::kTiDsSd40, 2, 9, 256);
const DISK_GEOMETRY kTiSsSd = support::Geometry(40, formats::kTiSsSd40, 1, 9, 256);
const DISK_GEOMETRY kTandy = support::Geometry(35, formats::kTrsdos23, 1, 18, 256);
const DISK_GEOMETRY kBetaDisk = support::Geometry(80, formats::kBetaDisk80Ss, 1, 16, 256);  // three names

// Settings, chosen format, run state and a fake drive, as one wizard run has.
class PageFixture : public ::testing::Test {
 protected:
  // use_ is built from ui_, so ui_ has to stay declared before it; members are constructed in that
  // order and destroyed in reverse.
  PageFixture() : use_(ui_) {
    // Both lambdas read the fixture's members when called, so a test can change the drive's answer
    // between two calls. They also log each call, which lets a test prove that the drive was left
    // alone.
    access_.queryFormats = [this](const std::string& path) {
      queriedPaths_.push_back(path);
      return driveFormats_;
    };
    access_.detect = [this](const std::string& path, bool allowDeduction) {
      detections_.push_back({path, allowDeduction});
      return detected_;
    };
  }

  Selection Sel() { return {settings_, chosen_, run_}; }

  WizardSettings settings_{nullptr};
  ChosenFormat chosen_;
  RunState run_;
  ScriptedUi ui_;
  ui::ScopedUi use_;
  DriveAccess access_;
  std::vector<DISK_GEOMETRY> driveFormats_;
  // Empty means that detection recognises nothing.
  std::optional<DISK_GEOMETRY> detected_;
  std::vector<std::string> queriedPaths_;
  std::vector<std::pair<std::string, bool>> detections_;
};

// ---- Function page --------------------------------------------------------

TEST_F(PageFixture, FunctionPageSelectsStoredFunctionOrRead) {
  // Only 0 to 3 are functions. Values outside that range, negative ones included, show Read at
  // index 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {4, 0}, {99, 0}};
  for (auto [stored, shown] : cases) {
    settings_.operation = static_cast<Operation>(stored);
    EXPECT_EQ(FunctionPageLogic(Sel()).ShownChoice(), shown) << stored;
  }
  FunctionPageLogic page(Sel());
  page.Leave(2);
  EXPECT_EQ(settings_.operation, Operation::Format);
}

TEST(FunctionChoicesTest, LabelsAndDescriptions) {
  const auto choices = FunctionChoices();
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_STREQ(choices[3].label, "Diagnostics");
  EXPECT_EQ(FunctionPageLogic::DescriptionOf(2),
            "Physically format a floppy disk.\nNote that this does not write the filing system to the disk.");
  EXPECT_EQ(FunctionPageLogic::DescriptionOf(0),
            "Read the data off a floppy disk.\nThis extracts all legitimate data off the floppy.");
}

TEST(MnemonicTest, TheLetterAfterTheFirstSingleAmpersandInUpperCase) {
  // A doubled ampersand is a literal one and is skipped as a pair, so "Save && &quit" gives Q and
  // "Fish && chips" gives none. An ampersand with nothing after it gives 0 as well, and a small
  // letter comes back as a capital.
  const std::pair<const char*, char> cases[] = {
      {"&Next >", 'N'},          {"< &Back", 'B'},  {"Skip &bad sectors", 'B'},
      {"B&rowse...", 'R'},       {"Save && &quit", 'Q'}, {"Fish && chips", 0},
      {"No mnemonic", 0},        {"Trailing &", 0},  {"", 0},
  };
  for (const auto& [label, key] : cases) EXPECT_EQ(MnemonicOf(label), key) << label;
}

// ---- Drive page -----------------------------------------------------------

struct DriveCase {
  Operation operation;
  // The order is that of the option indices: skip bad sectors, mark bad sectors, detect the
  // format, slow step rate, verify while formatting. Ticks and enabled flags use the same order.
  std::array<bool, kDriveOptionCount> visible;
  const char* heading;
  const char* bottom;
};

class DrivePageTest : public PageFixture, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DrivePageTest, VisibleOptionsAndTexts) {
  const DriveCase& c = GetParam();
  settings_.operation = c.operation;
  const DriveView view = DrivePageLogic(Sel()).Show();
  EXPECT_EQ(view.visible, c.visible);
  EXPECT_EQ(view.heading, c.heading);
  EXPECT_EQ(view.bottom, c.bottom);
  // The verify box is visible for formatting but greyed out in all four functions.
  EXPECT_FALSE(view.enabled[kVerifyWhileFormat]);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, DrivePageTest,
    ::testing::Values(
        DriveCase{Operation::Read, {true, true, true, true, false}, "Select a drive to read:\n",
                  "Insert the disk to read before clicking 'Next'."},
        DriveCase{Operation::Write, {false, false, true, true, false}, "Select a drive to write:\n",
                  "Insert the disk to write before clicking 'Next'."},
        DriveCase{Operation::Format, {false, false, false, true, true}, "Select a drive to format:\n",
                  "Insert the disk to format before clicking 'Next'."},
        DriveCase{Operation::Diagnostics, {true, true, false, true, false}, "Select a drive to test:\n",
                  "Click 'Next' to choose a diagnostic function."}));

TEST_F(PageFixture, DrivePageTicksFromSettingsAndMarkFollowsSkip) {
  settings_.skipBadSectors = false;
  settings_.markBadSectors = true;
  settings_.slowStepRate = true;
  settings_.verifyWhileFormat = true;
  DriveView view = DrivePageLogic(Sel()).Show();
  // Auto-detect is not set above, so the third tick is its default. The mark box keeps its tick
  // although it is disabled while skipping is off; the setting is not lost.
  EXPECT_EQ(view.ticked, (std::array<bool, 5>{false, true, true, true, true}));
  EXPECT_FALSE(view.enabled[kMarkBadSectors]);
  settings_.skipBadSectors = true;
  view = DrivePageLogic(Sel()).Show();
  EXPECT_TRUE(view.enabled[kMarkBadSectors]);
}

TEST_F(PageFixture, DrivePageRowForStoredDrive) {
  // The list has rows 0 and 1 only, so a stored drive outside them shows row 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {-1, 0}, {2, 0}, {7, 0}};
  for (auto [stored, row] : cases) {
    settings_.drive = stored;
    EXPECT_EQ(DrivePageLogic(Sel()).Show().row, row) << stored;
  }
}

TEST_F(PageFixture, DrivePageLeaveStoresDriveNameAndPathAndHiddenBoxes) {
  DrivePageLogic page(Sel());
  // Verify is shown only for formatting, which is not the function here, yet its tick is stored
  // like the others. Row 1 becomes the name "B:" and the Win32 device path with the same letter.
  page.Leave({false, true, false, true, true}, 1);
  EXPECT_EQ(settings_.drive, 1);
  EXPECT_EQ(run_.driveName, "B:");
  EXPECT_EQ(run_.devicePath, "\\\\.\\B:");
  EXPECT_FALSE(settings_.skipBadSectors);
  EXPECT_TRUE(settings_.markBadSectors);
  EXPECT_FALSE(settings_.autoDetectFormat);
  EXPECT_TRUE(settings_.slowStepRate);
  EXPECT_TRUE(settings_.verifyWhileFormat);
  // Leaving again with another row has to replace both the name and the path, or later pages would
  // work on the earlier drive.
  page.Leave({true, true, true, false, false}, 0);
  EXPECT_EQ(run_.devicePath, "\\\\.\\A:");
  EXPECT_EQ(run_.driveName, "A:");
}

TEST(DrivePageTexts, InitialTexts) {
  EXPECT_EQ(DrivePageLogic::InitialBottom(Operation::Write), "Insert the disk to be written before clicking 'Next'.");
  EXPECT_EQ(DrivePageLogic::InitialBottom(Operation::Format), "Insert the disk to be read before clicking 'Next'.");
  EXPECT_EQ(DrivePageLogic::InitialHeading(Operation::Format), "Select a drive to format:\n");
}

// ---- Format page ----------------------------------------------------------

class FormatPageTest : public PageFixture {
 protected:
  FormatPageLogic Page() { return FormatPageLogic(Sel(), access_); }
  std::vector<std::string> Texts(const FormatPageLogic& p) {
    std::vector<std::string> t;
    for (const auto& item : p.Items()) t.push_back(item.text);
    return t;
  }
};

TEST_F(FormatPageTest, FormattingListsOnlyTheDrivesFormatsWithoutHint) {
  settings_.operation = Operation::Format;
  driveFormats_ = {kDos144, kTiDsSd};
  run_.devicePath = "\\\\.\\B:";
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  EXPECT_TRUE(detections_.empty());  // never for formatting
  EXPECT_EQ(queriedPaths_, std::vector<std::string>{"\\\\.\\B:"});
  // Six names of the first format and one of the second, with no custom row added, as there is
  // when reading.
  ASSERT_EQ(page.Items().size(), 7u);
  // A row reads cylinders/heads/sectors x bytes, then the name and the size; 40 x 2 x 9 x 256
  // bytes makes the 180kB of the last row.
  EXPECT_EQ(page.Items()[0].text, "80/2/18x512 (DOS 3.5\" 1.44MB) 1440kB");
  EXPECT_EQ(page.Items()[6].text, "40/2/9x256 (TI-99/4A DS/SD 40T SngStep) 180kB");
  EXPECT_FALSE(page.HintVisible());
  EXPECT_EQ(page.SelectedItem(), 0u);  // stored -1 matches nothing
}

TEST_F(FormatPageTest, ReadWithoutDetectionAddsCustomLast) {
  // With detection off the list comes from what the drive supports, and the custom row goes after
  // it for disks that match none of these.
  settings_.autoDetectFormat = false;
  driveFormats_ = {kTiDsSd};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  EXPECT_TRUE(detections_.empty());
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"40/2/9x256 (TI-99/4A DS/SD 40T SngStep) 180kB",
                                                   "Unknown uniform custom format"}));
  EXPECT_TRUE(page.HintVisible());
  EXPECT_EQ(page.Hint(), kFormatHintCustom);
  EXPECT_EQ(page.Heading(), "Select a format to read this disk with (");
}

TEST_F(FormatPageTest, ReadWithDetectedFormatListsItsNamesAndKeepsTheGeometry) {
  detected_ = kBetaDisk;
  // This format must not turn up in the list: once detection succeeds, the drive is not asked for
  // its formats. The rows are then bare names, since they all share the one detected geometry.
  driveFormats_ = {kDos144};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  ASSERT_EQ(detections_.size(), 1u);
  EXPECT_FALSE(detections_[0].second);  // no deduction before the format page
  EXPECT_TRUE(queriedPaths_.empty());
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"Sinclair ZX Spectrum BetaDisk 80-track SS",
                                                   "ABB/Asea Robot IRB2000 S3 PS130/6-45-P.3084",
                                                   "Gravograph VX"}));
  EXPECT_EQ(page.Hint(), kFormatHintDetected);
  page.SelectItem(2);
  ASSERT_TRUE(page.Leaving(true, ui::Parent::Of(this)));
  EXPECT_EQ(settings_.formatId, formats::kBetaDisk80Ss);
  EXPECT_EQ(settings_.formatNameIndex, 2);
  EXPECT_EQ(chosen_.nameIndex, 2);
  // The whole detected geometry has to reach the chosen format, not just its id. Cylinders is a
  // LARGE_INTEGER, hence QuadPart.
  EXPECT_EQ(chosen_.geometry.Cylinders.QuadPart, 80);
  EXPECT_EQ(chosen_.geometry.SectorsPerTrack, 16u);
  EXPECT_EQ(chosen_.geometry.BytesPerSector, 256u);
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(FormatPageTest, ReadWithNothingDetectedOffersCustom) {
  chosen_.geometry = kDos144;  // left from an earlier choice
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  // Showing the page clears the earlier geometry when detection fails; otherwise the old 1.44MB
  // format would still count as chosen. The custom id is set only on leaving.
  EXPECT_EQ(chosen_.Identifier(), 0u);
  EXPECT_EQ(Texts(page), std::vector<std::string>{"Unknown uniform custom format"});
  EXPECT_EQ(page.Hint(), kFormatHintNotDetected);
  ASSERT_TRUE(page.Leaving(true, {}));
  EXPECT_EQ(chosen_.Identifier(), formats::CustomFormat);
  EXPECT_EQ(settings_.formatId, static_cast<std::int32_t>(formats::CustomFormat));
  // Busy cursor shown around the detection and taken away again.
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::BusyBegin).size(), 1u);
  EXPECT_EQ(ui_.BusyDepth(), 0);
}

TEST_F(FormatPageTest, ReachedByBackKeepsTheList) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kDos144};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  page.SelectItem(3);
  // The drive now offers nothing, so a list rebuilt on Back would shrink to the custom row and
  // lose the selection.
  driveFormats_ = {};
  page.Shown(false, "all");
  EXPECT_EQ(queriedPaths_.size(), 1u);
  EXPECT_EQ(page.Items().size(), 7u);
  EXPECT_EQ(page.SelectedItem(), 3u);
}

TEST_F(FormatPageTest, StoredFormatIsPreselectedAndScrolledToFourthPlace) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kDos144, kDos720};
  settings_.formatId = 5;
  // The first format fills rows 0 to 5 and the second starts at row 6, so name index 4 is row 10.
  // Three rows stay above it, which puts row 7 at the top.
  settings_.formatNameIndex = 4;  // "3.5" Acorn BBC Master 512 DOS"
  FormatPageLogic page = Page();
  page.Fill("all");
  ASSERT_EQ(page.SelectedItem(), 10u);
  EXPECT_EQ(page.TopItem(), 7u);
  EXPECT_EQ(page.Items()[10].text, "80/2/9x512 (3.5\" Acorn BBC Master 512 DOS) 720kB");
  settings_.formatNameIndex = 1;
  page.Fill("all");
  EXPECT_EQ(page.SelectedItem(), 7u);
  settings_.formatId = 2;
  settings_.formatNameIndex = 2;
  page.Fill("all");
  EXPECT_EQ(page.SelectedItem(), 2u);
  // Row 2 has fewer than three rows above it, so the top stops at 0 instead of going to -1.
  EXPECT_EQ(page.TopItem(), 0u);
}

TEST_F(FormatPageTest, FamilyFilterKeepsMatchingRowsAndCommitsWhenChanged) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kDos144, kDos720};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  // FilterChanged first stores the row selected under the old filter, then builds the new list.
  // The order matters, because the stored format decides what is selected next.
  page.FilterChanged("only Roland");
  ASSERT_EQ(page.Items().size(), 2u);
  EXPECT_EQ(page.Items()[0].text, "80/2/18x512 (Roland S7xx HD-disk) 1440kB");
  EXPECT_EQ(page.Items()[0].position, 2u);  // counted over all rows
  // The position equals the name's index within its own format, hidden names included. This name
  // is index 5 of the second format, though it is row 11 of the full list.
  EXPECT_EQ(page.Items()[1].position, 5u);
  // The format just stored is not in the filtered list, so the first row is selected.
  EXPECT_EQ(page.SelectedItem(), 0u);
  // Under "all" row 0 was committed before the filter changed.
  EXPECT_EQ(settings_.formatId, 2);
  EXPECT_EQ(settings_.formatNameIndex, 0);

  page.SelectItem(1);
  page.FilterChanged("all");
  EXPECT_EQ(settings_.formatId, 5);
  EXPECT_EQ(settings_.formatNameIndex, 5);
  // 6 + 9 names and the custom row. The stored id 5 with name index 5 is found again at row 6 + 5
  // = 11, so the choice survives the change of filter although its row number differs.
  ASSERT_EQ(page.Items().size(), 16u);
  EXPECT_EQ(page.SelectedItem(), 11u);
  EXPECT_EQ(page.Items()[11].text, "80/2/9x512 (Roland S5xx, S7xx DD-disk) 720kB");
}

TEST_F(FormatPageTest, FilterMatchingNothingRefusesNextAndCommitsRowZeroOnChange) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kDos144};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  page.SelectItem(4);
  page.FilterChanged("only COMX");
  EXPECT_TRUE(page.Items().empty());
  // No selection is an empty optional, which differs from row 0. The custom row is filtered out as
  // well.
  EXPECT_FALSE(page.SelectedItem());
  EXPECT_FALSE(page.Leaving(true, ui::Parent::Of(this)));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  const ui::Call box = ui_.Messages()[0];
  EXPECT_EQ(box.caption, "No Format Chosen");
  EXPECT_EQ(box.text, "You must select a disk format to continue.");
  EXPECT_EQ(box.icon, ui::Icon::Error);
  EXPECT_EQ(box.buttons, ui::Buttons::Ok);
  EXPECT_EQ(box.parent, ui::Parent::Of(this));
  EXPECT_EQ(settings_.formatNameIndex, 4);  // the refusal changed nothing
  // With nothing selected the two ways out differ: the refused Next kept name index 4, while
  // changing the filter stores name index 0 and leaves format id 2 in place.
  page.FilterChanged("all");
  EXPECT_EQ(settings_.formatNameIndex, 0);
  EXPECT_EQ(settings_.formatId, 2);
}

TEST_F(FormatPageTest, ThirdNameIsStoredAsNameIndexTwo) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kBetaDisk};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  // Here the rows come from the drive's list, not from detection, and the index has to be stored
  // the same way in both cases.
  page.SelectItem(2);
  ASSERT_TRUE(page.Leaving(true, {}));
  EXPECT_EQ(settings_.formatNameIndex, 2);
  EXPECT_EQ(chosen_.nameIndex, 2);
  EXPECT_EQ(chosen_.Identifier(), formats::kBetaDisk80Ss);
  EXPECT_EQ(chosen_.geometry.SectorsPerTrack, 16u);
}

TEST_F(FormatPageTest, FormatConfirmation) {
  settings_.operation = Operation::Format;
  driveFormats_ = {kTiDsSd};
  run_.driveName = "B:";
  FormatPageLogic page = Page();
  page.Shown(true, "all");

  // Cancel keeps the user on the page, but the format has been stored by then. The confirmation
  // guards the move to the next page, not the choice.
  ui_.QueueAnswer(Answer::Cancel);
  EXPECT_FALSE(page.Leaving(true, ui::Parent::Of(this)));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Format B:");
  EXPECT_EQ(ui_.Messages()[0].text, kFormatConfirmText);
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(chosen_.Identifier(), formats::kTiDsSd40);  // committed before asking

  ui_.QueueAnswer(Answer::Ok);
  EXPECT_TRUE(page.Leaving(true, {}));

  // Clearing the recorded calls lets the empty checks below cover only the calls that follow.
  ui_.ClearCalls();
  settings_.displayFormatWarning = false;
  EXPECT_TRUE(page.Leaving(true, {}));
  EXPECT_TRUE(ui_.Messages().empty());
  // Going back asks nothing.
  settings_.displayFormatWarning = true;
  EXPECT_TRUE(page.Leaving(false, {}));
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(FormatPageTest, FormattingTheCustomFormatIsNotAvailable) {
  settings_.operation = Operation::Format;
  // With the warning off, the only box left to appear is the refusal.
  settings_.displayFormatWarning = false;
  driveFormats_ = {support::Geometry(80, formats::CustomFormat, 2, 9, 512)};
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  EXPECT_FALSE(page.Leaving(true, ui::Parent::Of(this)));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Invalid Function");
  EXPECT_EQ(ui_.Messages()[0].text, app::NotAvailableText());
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Error);
  // Unlike the page's own boxes, this shared notice has no parent, even though Leaving was given
  // one.
  EXPECT_EQ(ui_.Messages()[0].parent, ui::Parent::None());
}

// The long texts line by line; whether each ends with a line break.
TEST(WizardTextsTest, IntroductionWarningAndFormatConfirmation) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    bool finalBreak;
  };
  const Case cases[] = {
      {kIntroText,
       {"Welcome to Sectorix.", "",
        "\u2022 The Sectorix driver replaces the \"FLOPPY DISK DRIVE\" driver - NOT",
        "the \"Floppy disk controller\" - YOU HAVE BEEN WARNED.", "",
        "\u2022 The Corvane driver replaces the \"Floppy disk controller\" if you",
        "need to use the TRS-80 or TI-99/4A formats.", "",
        "\u2022 ANTI-VIRUS SOFTWARE CAN INTERFERE WITH THIS PROGRAM.", "",
        "\u2022 WINDOWS EXPLORER will interfere with this program if the floppy",
        "drive is selected.", "",
        "If you have problems, TURN OFF YOUR ANTI-VIRUS SOFTWARE, or,",
        "at least, TURN OFF REMOVABLE MEDIA SCANNING, and close all",
        "Windows Explorer windows."},
       true},
      {kFormatConfirmText,
       {"This will physically format the disk to the selected format.",
        "This will NOT write the filing system to this disk, i.e. catalogues,",
        "FAT tables, boot sectors etc.", "",
        "After formatting, you must use Sectorix to write a disk image of the",
        "correct format to this disk to use it with a filing system such as DOS,",
        "Acorn DFS/ADFS, Atari ST, CP/M, Amstrad DOS, or Spectrum MGT.",
        "Use the Internet if you have problems finding images.", "",
        "WARNING: Formatting will erase ALL data on this disk.",
        "To format the disk, click OK. To quit, click CANCEL."},
       false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (std::size_t i = 0; i < c.lines.size(); ++i) joined += (i ? "\n" : "") + c.lines[i];
    // Lines are joined with a break between them only, so a missing or an extra break at the end
    // of a text makes the comparison fail.
    if (c.finalBreak) joined += "\n";
    EXPECT_EQ(c.text, joined);
  }
}

TEST_F(FormatPageTest, CorvaneNoticeBeforeTandyFormat) {
  settings_.autoDetectFormat = false;
  driveFormats_ = {kTandy};
  // The function here is not formatting, so the notice depends on the chosen format and not on the
  // function. Cancel holds the page and OK lets it go.
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  ui_.QueueAnswer(Answer::Cancel);
  EXPECT_FALSE(page.Leaving(true, ui::Parent::Of(this)));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Format Requires Corvane");
  EXPECT_EQ(ui_.Messages()[0].text, formats::FormatNoticeFor(formats::kTrsdos23)->text);
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(ui_.Messages()[0].parent, ui::Parent::Of(this));
  ui_.QueueAnswer(Answer::Ok);
  EXPECT_TRUE(page.Leaving(true, {}));
}

TEST_F(FormatPageTest, DriverWithoutFormats) {
  settings_.autoDetectFormat = false;
  FormatPageLogic page = Page();
  page.Shown(true, "all");
  EXPECT_EQ(Texts(page), std::vector<std::string>{"Unknown uniform custom format"});

  settings_.operation = Operation::Format;
  settings_.formatId = 7;
  // Shown with forward set builds the list again, now for formatting. Without the custom row
  // nothing is left to list.
  page.Shown(true, "all");
  EXPECT_TRUE(page.Items().empty());
  page.Commit(page.SelectedRow());  // no rows: nothing changes
  EXPECT_EQ(settings_.formatId, 7);
  EXPECT_FALSE(page.Leaving(true, {}));
  EXPECT_EQ(ui_.Messages().back().caption, "No Format Chosen");
  // Back needs no selection, so an empty list cannot trap the user on this page.
  EXPECT_TRUE(page.Leaving(false, {}));
  EXPECT_EQ(settings_.formatId, 7);
}

// ---- File page ------------------------------------------------------------

struct ExtensionCase {
  const char* path;
  const char* extension;
  const char* result;
};

// Only a dot in the last path component counts, and not one that starts it: "dir.v2/disk" and
// "/tmp/.hidden" get the extension appended. Both kinds of slash separate components. Of several
// extensions only the last is replaced, so disk.tar.img becomes disk.tar.0, and "a." does not end
// up with two dots.
class ReplaceExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ReplaceExtensionTest, Replaces) {
  EXPECT_EQ(ReplaceExtension(GetParam().path, GetParam().extension), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReplaceExtensionTest,
    ::testing::Values(ExtensionCase{"C:\\Temp\\Drive.img", "dsk", "C:\\Temp\\Drive.dsk"},
                      ExtensionCase{"C:\\Temp\\Drive", "st", "C:\\Temp\\Drive.st"},
                      ExtensionCase{"/home/u/disk.tar.img", "0", "/home/u/disk.tar.0"},
                      ExtensionCase{"dir.v2/disk", "img", "dir.v2/disk.img"},
                      ExtensionCase{"C:\\my.dir\\disk", "fd", "C:\\my.dir\\disk.fd"},
                      ExtensionCase{"/tmp/.hidden", "dsk", "/tmp/.hidden.dsk"},
                      ExtensionCase{"a.", "img", "a.img"},
                      ExtensionCase{"", "img", ".img"}));

class FilePageTest : public PageFixture {
 protected:
  FilePageLogic Page() { return FilePageLogic(Sel(), access_); }
};

TEST_F(FilePageTest, ShowsStoredNameAndLayoutsOfTheChosenFormat) {
  chosen_.geometry = kTiDsSd;
  settings_.fileName = "C:\\Temp\\Drive.img";  // stored, and shown as stored
  settings_.fileLayout = "TI-99/4A V9T9 dsk format (*.dsk)";
  FilePageLogic page = Page();
  const FileView view = page.Shown();
  EXPECT_EQ(view.fileName, "C:\\Temp\\Drive.img");
  // The doubled ampersand is how a label shows a single one.
  EXPECT_EQ(view.heading, "Select the name && format for the file read from the disk:\n");
  ASSERT_EQ(view.layouts.size(), 24u);
  EXPECT_EQ(view.layouts[0], "Standard disk image (*.img)");
  // The selection is found by comparing the stored text with the offered layouts; this text is at
  // index 17.
  EXPECT_EQ(view.selected, 17);
  // Shown has the side effect of putting the layout set into the run state, where Leaving later
  // records the index.
  ASSERT_TRUE(run_.layouts);
  EXPECT_EQ(run_.layouts->Group(), 0);
  EXPECT_TRUE(detections_.empty());

  // The user picks another layout: only the extension changes.
  EXPECT_EQ(page.LayoutChanged(view.fileName, 20), "C:\\Temp\\Drive.0");
  EXPECT_EQ(page.LayoutChanged("C:\\Temp\\Drive", 17), "C:\\Temp\\Drive.dsk");
}

TEST_F(FilePageTest, LayoutNotOfferedSelectsFirstAndSelectionSurvivesRebuild) {
  chosen_.geometry = kTiDsSd;
  // A text that is only the start of an offered layout does not match, so index 0 is selected.
  settings_.fileLayout = "TI-99/4A V9T9 dsk format";  // not the whole text
  FilePageLogic page = Page();
  EXPECT_EQ(page.Shown().selected, 0);
  page.Leaving("x.dsk", 17, "TI-99/4A V9T9 dsk format (*.dsk)");
  EXPECT_EQ(run_.layouts->Index(), 17u);
  EXPECT_EQ(settings_.fileName, "x.dsk");
  EXPECT_EQ(settings_.fileLayout, "TI-99/4A V9T9 dsk format (*.dsk)");

  // Back, a single-sided format, Next: a new set; the stored text is offered there too.
  chosen_.geometry = kTiSsSd;
  const FileView view = page.Shown();
  EXPECT_EQ(run_.layouts->Group(), 1);
  EXPECT_EQ(view.layouts.size(), 16u);
  // The same layout is at 17 in the first set and 13 in this one. That is why the text is stored
  // and not the index alone.
  EXPECT_EQ(view.selected, 13);
  EXPECT_EQ(view.fileName, "x.dsk");
  // Preselecting entry 13 in the view does not set the index in the run state; only Leaving does
  // that.
  EXPECT_EQ(run_.layouts->Index(), 0u);  // 17 is beyond the group
}

TEST_F(FilePageTest, NoFormatOffersTheGeneralSet) {
  chosen_.SetIdentifier(0);
  const FileView view = Page().Shown();
  EXPECT_EQ(run_.layouts->Group(), formats::kNoFormatLayoutGroup);
  EXPECT_FALSE(view.layouts.empty());
}

TEST_F(FilePageTest, CustomFormatIsDetectedWithDeduction) {
  chosen_.SetIdentifier(formats::CustomFormat);
  run_.devicePath = "\\\\.\\B:";
  // The custom format stands for an unknown geometry, so the page has to find the real one before
  // it can offer layouts. Deduction is allowed here, unlike on the format page.
  detected_ = support::Geometry(40, formats::CustomFormat, 1, 10, 256);
  FilePageLogic page = Page();
  page.Shown();
  ASSERT_EQ(detections_.size(), 1u);
  EXPECT_EQ(detections_[0], (std::pair<std::string, bool>{"\\\\.\\B:", true}));
  EXPECT_EQ(chosen_.geometry.SectorsPerTrack, 10u);
  // The detected disk has one side, and its layouts are the same group that the single-sided TI
  // format gets.
  EXPECT_EQ(run_.layouts->Group(), 1);
  EXPECT_EQ(ui_.BusyDepth(), 0);

  detected_.reset();
  chosen_.geometry = support::Geometry(80, 0, 2, 18, 512);
  // When nothing is detected the custom id has to stay, so showing the page again can try once
  // more.
  chosen_.SetIdentifier(formats::CustomFormat);
  page.Shown();
  EXPECT_EQ(chosen_.Identifier(), formats::CustomFormat);

  chosen_.nameIndex = 1;
  page.Shown();
  // The count is still 2 after the third Shown: one detection that succeeded and one that found
  // nothing.
  EXPECT_EQ(detections_.size(), 2u);  // only name index 0 detects
}

TEST_F(FilePageTest, BrowseForReadIsASaveDialogAskingBeforeReplacing) {
  chosen_.geometry = kTiDsSd;
  FilePageLogic page = Page();
  page.Shown();
  ui_.QueueFile("/data/disk.dsk", 9);
  const auto result = page.Browse("C:\\Temp\\Drive.img", 17, ui::Parent::Of(this));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->fileName, "/data/disk.dsk");
  EXPECT_EQ(result->layout, 9);
  const auto calls = ui_.CallsOf(ui::CallKind::FileDialog);
  ASSERT_EQ(calls.size(), 1u);
  const ui::FileDialog& d = calls[0].file;
  EXPECT_EQ(d.kind, ui::FileDialogKind::Save);
  EXPECT_EQ(d.message, "Select Disk Image File");
  EXPECT_EQ(d.folder, ".");
  EXPECT_EQ(d.name, "C:\\Temp\\Drive.img");
  // The dialog's filters are the layouts in the same order, so a layout index can be used as a
  // filter index and back.
  EXPECT_EQ(d.filterIndex, 17);
  EXPECT_EQ(d.parent, ui::Parent::Of(this));
  EXPECT_TRUE(d.flags & ui::kOverwritePrompt);
  EXPECT_TRUE(d.flags & ui::kHideReadOnly);
  EXPECT_TRUE(d.flags & ui::kChangeDir);
  EXPECT_EQ(d.wildcard.rfind("Standard disk image (*.img)|*.img|AKAI S-series image (*.AKAI)|*.AKAI|", 0), 0u);
  EXPECT_NE(d.wildcard.find("|TI-99/4A V9T9 dsk format (*.dsk)|*.dsk|"), std::string::npos);
  // "All Files" comes after the layouts, so its filter index equals their number and is not itself
  // a valid layout index.
  EXPECT_TRUE(d.wildcard.ends_with("|All Files (*.*)|*.*"));
}

TEST_F(FilePageTest, BrowseWithAllFilesPicksTheLayoutByExtension) {
  chosen_.geometry = kTiDsSd;
  settings_.operation = Operation::Write;
  FilePageLogic page = Page();
  // Reading the index from the number of layouts keeps the test right if layouts are added.
  const int allFiles = static_cast<int>(page.Shown().layouts.size());
  // The extension decides when "All Files" was picked. For .dsk the result is 9, although the
  // layout at 17 uses that extension too. The comparison respects case, so .DSK falls back to 0,
  // as do an unknown extension and a missing one.
  const std::pair<const char*, int> cases[] = {
      {"/d/disk.dsk", 9}, {"/d/disk.fea", 8}, {"/d/disk.hcs", 19}, {"/d/disk.xyz", 0},
      {"/d/disk", 0},     {"/d/disk.DSK", 0}};
  for (auto [path, layout] : cases) {
    ui_.QueueFile(path, allFiles);
    // Layout 3 goes in as the current one, so a result of 0 shows that the fallback is the first
    // layout and not the one selected before.
    const auto result = page.Browse("x", 3, {});
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->layout, layout) << path;
  }
  // Writing a disk reads an existing image, so the dialog opens a file and has nothing to
  // overwrite.
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::FileDialog)[0].file.kind, ui::FileDialogKind::Open);
  EXPECT_FALSE(ui_.CallsOf(ui::CallKind::FileDialog)[0].file.flags & ui::kOverwritePrompt);
  ui_.QueueFileCancel();
  // A cancelled dialog gives an empty result, which lets the caller keep the name and layout it
  // had.
  EXPECT_FALSE(page.Browse("x", 3, {}));
}

}  // namespace
}  // namespace sx::wizard
