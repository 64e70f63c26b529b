/*
 * Checks the six diagnostics a wizard page offers, first as plain logic with recording actions,
 * then with the driver's own actions on emulated drives. DiagnosticsLogic works on a stored number
 * owned by the caller: ShownChoice turns it into a selection, and Leaving writes the choice back.
 * Leaving forward runs the chosen action and returns false so the page stays, while leaving
 * backward returns true and runs nothing. The map file name passes by reference through the disk
 * map action, so a name chosen once is offered again for as long as the same logic object lives.
 */
#include "diagnostics/diagnostics_logic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/disk_map.h"
#include "emulator/testing.h"
#include "platform/scoped_io.h"
#include "tests/support/client_tag.h"
#include "tests/support/recording_io.h"
#include "ui/scripted_ui.h"

namespace sx::diagnostics {
namespace {

using support::kClientTag;

// The position in this table is the choice number that the page stores and Leaving receives, so
// reordering the entries would change what a stored number means.
TEST(DiagnosticChoices, LabelsAndDescriptionsInTheBoxOrder) {
  const std::pair<const char*, const char*> expected[] = {
      {"Test installation",
       "Test the installation of the Sectorix driver.\nLook for 'Extended formats supported' in "
       "the Summary."},
      {"Test densities",
       "Test the hardware supports the various disk densities.\nYou will need reliable disks of "
       "the correct densities."},
      {"Test BIOS drive types",
       "Get the types of floppy drives as reported by Windows.\nTo change these, change your BIOS "
       "settings."},
      {"Test disk",
       "Try to work out the format of a floppy disk.\nThis should be sent to the author to add "
       "format support."},
      {"Get disk map",
       "Scan the disk map to a file.\nNote that this can take some time (i.e. 18 mins)."},
      {"Dump disk", "Record the format and data of a disk to a file."},
  };
  const auto choices = DiagnosticChoices();
  ASSERT_EQ(choices.size(), std::size(expected));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    EXPECT_STREQ(choices[i].label, expected[i].first);
    EXPECT_STREQ(choices[i].description, expected[i].second);
    // The lookup by number has to agree with the table entry at the same index. Numbers on either
    // side of 0 to 5 give an empty text instead of reading outside the table.
    EXPECT_EQ(DiagnosticsLogic::DescriptionOf(static_cast<int>(i)), expected[i].second);
  }
  EXPECT_EQ(DiagnosticsLogic::DescriptionOf(-1), "");
  EXPECT_EQ(DiagnosticsLogic::DescriptionOf(6), "");
}

// Actions that only note what ran, and with what.
class DiagnosticsLogicTest : public ::testing::Test {
 protected:
  // The actions capture the fixture, so a logic object built from them must not outlive the test.
  DiagnosticActions Recording() {
    DiagnosticActions a;
    a.driveSummary = [this] { ran_.push_back("summary"); };
    a.biosDriveTypes = [this] { ran_.push_back("bios"); };
    a.testDisk = [this](const DiagnosticTarget& t) { ran_.push_back("test " + t.devicePath); };
    a.diskMap = [this](const DiagnosticTarget& t, std::string& mapFile) {
      ran_.push_back("map " + t.driveName + " " + mapFile);
      // Writing to the reference plays the part of a user picking a file. With nextMapFile_ empty
      // the name stays as it came in, as after a cancelled dialog.
      if (!nextMapFile_.empty()) mapFile = nextMapFile_;
    };
    a.notAvailable = [this] { ran_.push_back("not available"); };
    return a;
  }

  DiagnosticTarget target_{"B:", "\\\\.\\B:", false, ui::Parent::Of(this)};
  // The logic keeps a reference to this number: tests change it after construction and ShownChoice
  // follows, and Leaving writes into it.
  std::int32_t stored_ = 0;
  std::vector<std::string> ran_;
  std::string nextMapFile_;
};

TEST_F(DiagnosticsLogicTest, ShownChoiceComesFromTheStoredFunction) {
  DiagnosticsLogic logic(stored_, Recording());
  // 0 to 5 show themselves, a number past the last choice falls back to 0, and a negative one
  // leaves nothing selected. So 6 gives 0 but -1 gives nullopt.
  const std::pair<std::int32_t, std::optional<int>> cases[] = {
      {0, 0}, {3, 3}, {5, 5}, {6, 0}, {1000, 0}, {-1, std::nullopt}, {-77, std::nullopt}};
  for (const auto& [stored, shown] : cases) {
    stored_ = stored;
    EXPECT_EQ(logic.ShownChoice(), shown) << stored;
  }
}

TEST_F(DiagnosticsLogicTest, ForwardRunsTheChoiceAndVetoesEveryTime) {
  DiagnosticsLogic logic(stored_, Recording());
  const std::pair<int, const char*> cases[] = {
      {0, "summary"},       {1, "not available"}, {2, "bios"},
      {3, "test \\\\.\\B:"}, {4, "map B: Disk.sxm"}, {5, "not available"},
  };
  for (const auto& [choice, action] : cases) {
    ran_.clear();
    // Starting from a value that none of the cases use proves that Leaving stored the choice,
    // rather than finding it left over from the previous case.
    stored_ = -1;
    EXPECT_FALSE(logic.Leaving(true, choice, target_)) << choice;
    // The second call shows that a choice can be run again from the same page: the action is
    // recorded twice and both calls refuse to leave.
    EXPECT_FALSE(logic.Leaving(true, choice, target_)) << choice;
    EXPECT_EQ(ran_, (std::vector<std::string>{action, action})) << choice;
    EXPECT_EQ(stored_, choice);
  }
  // Outside the six: nothing runs, and the wizard still stays.
  for (int choice : {-1, 6}) {
    ran_.clear();
    EXPECT_FALSE(logic.Leaving(true, choice, target_));
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(stored_, choice);
  }
}

TEST_F(DiagnosticsLogicTest, BackStoresTheChoiceAndRunsNothing) {
  DiagnosticsLogic logic(stored_, Recording());
  EXPECT_TRUE(logic.Leaving(false, 4, target_));
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(stored_, 4);
  EXPECT_EQ(logic.ShownChoice(), 4);
}

TEST_F(DiagnosticsLogicTest, MapFileNameLastsForOneWizardRunOnly) {
  DiagnosticsLogic logic(stored_, Recording());
  EXPECT_EQ(logic.MapFileName(), "Disk.sxm");
  // The action receives the old name and then replaces it, so the new name appears in the record
  // only on the following call. That is why the test runs the map twice.
  nextMapFile_ = "first.sxm";
  logic.Leaving(true, kGetDiskMap, target_);
  EXPECT_EQ(logic.MapFileName(), "first.sxm");
  nextMapFile_.clear();
  logic.Leaving(true, kGetDiskMap, target_);
  EXPECT_EQ(ran_.back(), "map B: first.sxm");

  // The next run's page offers the default again.
  DiagnosticsLogic next(stored_, Recording());
  EXPECT_EQ(next.MapFileName(), "Disk.sxm");
}

// The driver's actions, on the emulated drives.
class DriverActionsTest : public ::testing::Test {
 protected:
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  // Declared after ui_, and so destroyed before it; useIo_ stands in the same relation to fake_.
  ui::ScopedUi useUi_{ui_};
  support::RecordingIo fake_;
  platform::ScopedIo useIo_{fake_};
  std::int32_t stored_ = 0;
  int notices_ = 0;
  // Has to follow stored_ and notices_, since it refers to the first and its callback counts in
  // the second.
  DiagnosticsLogic logic_{stored_,
                          DriverActions([this] { ++notices_; }, {kClientTag, "Sectorix Wizard v2.2c"})};
  DiagnosticTarget target_;
};

TEST_F(DriverActionsTest, FunctionsWithoutImplementationTouchNoDrive) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  for (int choice : {kTestDensities, kDumpDisk}) logic_.Leaving(true, choice, target_);
  EXPECT_EQ(notices_, 2);
  EXPECT_TRUE(fake_.Controls().empty());
  EXPECT_TRUE(ui_.Calls().empty());
}

TEST_F(DriverActionsTest, TestDiskAndDiskMapWorkOnTheTargetDrive) {
  // The two drives hold different disks on purpose, so the map's content tells which drive was
  // read.
  drives_.InsertBlank('B');
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  target_ = {"B:", "\\\\.\\B:", false, ui::Parent::Of(this)};
  logic_.Leaving(true, kTestDisk, target_);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Testing Complete");

  ui_.ClearCalls();
  // A cancelled dialog must leave the offered name as it was, which the check of MapFileName below
  // confirms before a real file is queued.
  ui_.QueueFileCancel();
  logic_.Leaving(true, kGetDiskMap, target_);
  const auto dialogs = ui_.CallsOf(ui::CallKind::FileDialog);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].file.name, "Disk.sxm");
  EXPECT_EQ(dialogs[0].parent, ui::Parent::Of(this));
  EXPECT_EQ(logic_.MapFileName(), "Disk.sxm");
  EXPECT_EQ(notices_, 0);

  const std::string file = drives_.Folder() + "/b.sxm";
  ui_.QueueFile(file);
  logic_.Leaving(true, kGetDiskMap, target_);
  EXPECT_EQ(logic_.MapFileName(), file);
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::ProgressOpen).at(0).caption, "Mapping Floppy Disk B:");
  // Drive B: holds a blank disk, drive A: a formatted one.
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // Three header lines come first, so the fourth getline yields the line for cylinder 0, head 0. A
  // scan of drive A: would list sectors there.
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  EXPECT_EQ(line, "c00h00 - Nothing found");
}

}  // namespace
}  // namespace sx::diagnostics
