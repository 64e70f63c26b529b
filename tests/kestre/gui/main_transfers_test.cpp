// The main window's Read, Write and Format as the program wires them, under
// a display on emulated drives: the command line's "/READ" and "/WRITE",
// the toolbar's Read and Format, and closing the window during a read.
#include "kestre/main_transfers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/form1.h"
#include "tests/kestre/gui/form1_events.h"
#include "tests/kestre/ti_disk.h"
#include "tests/kestre/views.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using ui::Answer;

// The form is made in the constructor body, after the emulated drives, the scripted dialogs and
// the temporary folder are in place, and the destructor body takes it down before any of them go.
// A test that builds the form earlier or keeps it longer would run it without its drives or its
// answers.
class MainTransfersTest : public ::testing::Test {
 protected:
  MainTransfersTest() {
    // The formatter keeps FormatParms.ini in the current folder.
    std::filesystem::current_path(dir_.Path());
    form_ = new Form1(dir_.Path() / kSettingsFileName);
    // The transfers need the form's own logic, so they can be wired only once the form exists, and
    // before a command is started.
    form_->Logic().SetActions(TransferActions(form_->Logic()));
    form_->Show();
    Idle();
  }
  ~MainTransfersTest() override {
    // The command line's transfers close the window themselves.
    if (form_) form_->Destroy();
    // Destroy on a top-level window only schedules the deletion, so the events have to run here,
    // while the drives and the scripted dialogs still exist.
    Idle();
    // Leaves the temporary folder before dir_ removes it, since a process's current folder cannot
    // be deleted on Windows.
    std::filesystem::current_path(folder_);
  }

  static void Idle() { test::Idle(); }
  void Tool(MainCommand command) { test::ClickTool(*form_, command); }
  // Puts a stamped disk in drive A: and returns the same data in the image's sector order. The
  // medium gets the bytes in the drive's track order, so a read that forgot to reorder them would
  // not match the returned image.
  std::vector<std::uint8_t> InsertStamped(int tracks, int sides, int perTrack, int density,
                                          std::uint32_t id) {
    auto v9t9 = test::StampedDisk(tracks, sides, perTrack, density);
    drives_.SetDriveKind('A', DriveKind::k525DD40);
    drives_.InsertRaw('A', test::DriveOrder(v9t9, tracks, sides, perTrack), id);
    return v9t9;
  }
  std::vector<std::string> Texts() const { return ui_.MessageTexts(); }

  // Member initialisers run before the constructor body, so this holds the folder from before the
  // change to the temporary one.
  const std::filesystem::path folder_ = std::filesystem::current_path();
  support::TempDir dir_;
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  // A weak reference, because wxWidgets deletes the window itself. It turns null when that
  // happens, which is how the tests see that the program has ended.
  wxWeakRef<Form1> form_;
  const std::string image_ = dir_.File("disk.dsk");
};

// "/READ" used to delete the named image before anything had looked at the
// floppy: with no disk in the drive the user's file was gone.
TEST_F(MainTransfersTest, ReadFromTheCommandLineWithNoDiskLeavesTheImageAlone) {
  // 92160 bytes are 360 sectors of 256, a plausible whole image rather than a stub.
  const std::vector<std::uint8_t> precious(92160, 0x42);
  support::WriteFileBytes(image_, precious);
  form_->Logic().Start("A: " + image_ + " /READ");
  Idle();
  EXPECT_EQ(support::ReadFileBytes(image_), precious);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The device is not ready.", "Done"}));
  EXPECT_FALSE(form_);  // the program ends after the read
}

TEST_F(MainTransfersTest, ReadFromTheCommandLineReplacesTheImageWithTheFloppy) {
  // 40 tracks x 2 sides x 9 sectors x 256 bytes make 184320 bytes, while the old file has 10, so
  // equality shows that both its content and its length were replaced.
  const auto disk = InsertStamped(40, 2, 9, 1, formats::kTiDsSd40);
  support::WriteFileBytes(image_, std::vector<std::uint8_t>(10, 0x42));
  form_->Logic().Start("A: " + image_ + " /READ");
  Idle();
  EXPECT_EQ(support::ReadFileBytes(image_), disk);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
  EXPECT_FALSE(form_);
}

TEST_F(MainTransfersTest, WriteFromTheCommandLineFormatsTheFloppyWhenAskedAndWritesIt) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  const auto image = test::StampedDisk(40, 2, 18, 2);
  support::WriteFileBytes(image_, image);
  // The answers are used in the order of the boxes: Yes to formatting, Ok to the formatter's
  // "Done", Yes to overwriting. The last "Done" has no answer queued, as in the read tests above.
  for (Answer a : {Answer::Yes, Answer::Ok, Answer::Yes}) ui_.QueueAnswer(a);
  form_->Logic().Start("\"" + image_ + "\" A: /WRITE");
  Idle();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Destination Floppy is not formatted as needed.\r\nDo you want to format it?",
                         "Done", "Are you sure you want to overwrite the destination disk?", "Done"}));
  // The medium is looked up under the double-density format and compared in track order, which
  // covers the formatting and the writing at once.
  EXPECT_EQ(drives_.MediumBytes('A', formats::kTiDsDd40), test::DriveOrder(image, 40, 2, 18));
  EXPECT_FALSE(form_);
}

TEST_F(MainTransfersTest, TheToolbarsReadShowsItsProgressInTheMainWindow) {
  const auto disk = InsertStamped(40, 1, 9, 1, formats::kTiSsSd40);
  ui_.QueueFile(image_);
  std::vector<std::string> seen;
  // The call is queued before the read starts and runs when the read lets events through. Tool
  // returns after the read has ended, so this is the one look at the window while it works, and
  // the captured vector outlives it.
  form_->CallAfter([&] {
    seen.push_back(form_->StatusBox()->GetValue().utf8_string());
    seen.push_back(form_->AbortButton()->IsShown() ? "abort shown" : "abort hidden");
  });
  Tool(MainCommand::Read);
  EXPECT_EQ(support::ReadFileBytes(image_), disk);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "abort shown"}));
  // 40 tracks x 1 side x 9 sectors give the 360.
  EXPECT_EQ(form_->StatusBox()->GetValue().utf8_string(), "Success! - Total read sectors:360");
  EXPECT_EQ(form_->ReadWriteTitle()->GetLabel().utf8_string(), "Read Disk");
  EXPECT_FALSE(form_->AbortButton()->IsShown());
  EXPECT_EQ(form_->PathBox()->GetValue().utf8_string(), image_);
}

// The read lets events through; what would start a second piece of work on
// the drive waits for it.
TEST_F(MainTransfersTest, WhileAReadRunsTheToolbarMenusAndFormatterWait) {
  InsertStamped(40, 1, 9, 1, formats::kTiSsSd40);
  Tool(MainCommand::Format);
  wxWindow* formatter = nullptr;
  // The formatter is a top-level window of its own, so it is found in the wxWidgets list and not
  // among the form's children.
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<frmFormatter*>(w)) formatter = w;
  ASSERT_TRUE(formatter);
  ui_.QueueFile(image_);
  std::vector<bool> enabled;
  form_->CallAfter([&] {
    // Sampled in the middle of the read; the same three are checked again afterwards to show that
    // they come back.
    enabled = {form_->GetToolBar()->IsEnabled(), form_->GetMenuBar()->IsEnabledTop(0),
               formatter->IsEnabled()};
  });
  Tool(MainCommand::Read);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(form_->GetToolBar()->IsEnabled());
  EXPECT_TRUE(form_->GetMenuBar()->IsEnabledTop(0));
  EXPECT_TRUE(formatter->IsEnabled());
  EXPECT_EQ(form_->StatusBox()->GetValue().utf8_string(), "Success! - Total read sectors:360");
}

TEST_F(MainTransfersTest, AbortInTheMainWindowStopsARead) {
  InsertStamped(40, 2, 9, 1, formats::kTiDsSd40);
  ui_.QueueFile(image_);
  // The click waits in the event queue and is handled at the read's first chance to process
  // events, which is why the outcome is fixed at sector 0.
  form_->CallAfter([this] {
    wxCommandEvent click(wxEVT_BUTTON, form_->AbortButton()->GetId());
    click.SetEventObject(form_->AbortButton());
    form_->AbortButton()->ProcessWindowEvent(click);
  });
  Tool(MainCommand::Read);
  EXPECT_EQ(form_->StatusBox()->GetValue().utf8_string(),
            "Aborted while Reading sector 0 - 1 sector kept in " + image_);
  // One sector was already written when the abort was noticed, and it stays in the file: 1 x 256
  // bytes.
  EXPECT_EQ(support::ReadFileBytes(image_).size(), 256u);
}

TEST_F(MainTransfersTest, ClosingTheMainWindowDuringAReadStopsTheReadAndKeepsTheWindow) {
  InsertStamped(40, 2, 9, 1, formats::kTiDsSd40);
  ui_.QueueFile(image_);
  form_->CallAfter([this] { form_->Close(); });
  Tool(MainCommand::Read);
  // Nothing below may touch the form if the close went through, so this has to stop the test.
  ASSERT_TRUE(form_);
  EXPECT_TRUE(form_->IsShown());
  EXPECT_EQ(form_->StatusBox()->GetValue().utf8_string(),
            "Aborted while Reading sector 0 - 1 sector kept in " + image_);
}

// The formatter's drive is the program's: the main window shows it, so that
// a later Read or Write goes where the user sees it go.
TEST_F(MainTransfersTest, TheFormattersDriveChoiceShowsInTheMainWindow) {
  Tool(MainCommand::Format);
  // Looked up afresh on each call. A window marked for deletion stays in the wxWidgets list until
  // it is really gone, so those are left out of the count.
  auto formatters = [] {
    std::vector<frmFormatter*> found;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* f = dynamic_cast<frmFormatter*>(w); f && !f->IsBeingDeleted()) found.push_back(f);
    return found;
  };
  ASSERT_EQ(formatters().size(), 1u);
  frmFormatter* window = formatters()[0];
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(window->GetTitle().utf8_string(), kFormatterCaption);
  window->DriveOption(kDriveOptionB)->SetValue(true);
  // Setting the value of a radio button from code sends no event, so the click is sent by hand to
  // reach the handler that passes the drive on.
  wxCommandEvent click(wxEVT_RADIOBUTTON, window->DriveOption(kDriveOptionB)->GetId());
  click.SetEventObject(window->DriveOption(kDriveOptionB));
  window->DriveOption(kDriveOptionB)->ProcessWindowEvent(click);
  EXPECT_EQ(form_->Logic().SelectedDrive(), "B:");
  EXPECT_TRUE(form_->Option(1)->GetValue());
  EXPECT_FALSE(form_->Option(0)->GetValue());
  // A second Format shows the same window again.
  Tool(MainCommand::Format);
  EXPECT_EQ(formatters().size(), 1u);
}

}  // namespace
}  // namespace sx::kestre
