// The formatter window under a display, on emulated drives: its controls
// and texts, the rules as the lists show them, a run started and aborted
// through its buttons, and a floppy formatted, written and read back with
// the window doing the formatting.
#include "kestre/formatter_window.h"

#include <gtest/gtest.h>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/core/ti99_names.h"
#include "ti99/catalog.h"
#include "kestre/core/transfers.h"
#include "tests/kestre/named_windows.h"
#include "tests/kestre/ti_disk.h"
#include "tests/kestre/views.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

namespace sx::kestre {
namespace {

using emulator::DriveKind;
using L = FormatterList;

// Works the formatter window through events sent to its own controls and checks the lists, the
// result boxes, the saved choices and the disk that comes out. Clicking Start doesn't return until
// the run has ended, so whatever should happen during a run has to be queued with CallAfter
// beforehand; the window handles it when the run lets events through. Answers to questions are
// queued in the same way before the click. Choices flow from the lists to the logic, back to the
// boxes and out to the parameter file.
std::string Utf8(const wxString& s) { return s.utf8_string(); }

// The window works on members of this fixture: it gets the layer, the drive name and the parameter
// file's path, and a choice of drive in the window shows up in drive_.
class FormatterWindowTest : public ::testing::Test {
 protected:
  FormatterWindowTest()
      : window_(new frmFormatter(nullptr, layer_, drive_, parms_, false)) {
    window_->Show();
  }
  // The idle pass deletes the destroyed window while the layer and the drive name it was given
  // still exist.
  ~FormatterWindowTest() override {
    window_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // SetSelection alone sends no event, so the rules would not run. The event that follows carries
  // the position as a user's choice would.
  void Choose(L list, int position) {
    wxChoice* choice = window_->List(list);
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    choice->ProcessWindowEvent(event);
  }
  static void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
  }
  std::vector<std::string> Texts() const { return ui_.MessageTexts(); }

  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi use_{ui_};
  CatalogListing rows_;
  DriveLayer layer_{rows_};
  std::string drive_ = "A:";
  support::TempDir dir_;
  // Built from dir_, so it has to be declared after it.
  const std::string parms_ = dir_.File(kFormatParmsFile);
  // Declared last because the constructor's initializer hands the members above to the new window,
  // and members are initialized in the order of declaration.
  frmFormatter* window_;
};

TEST_F(FormatterWindowTest, ShowsItsChoicesAndTheirResultWithTheProgressHidden) {
  EXPECT_EQ(Utf8(window_->GetTitle()), "Kestre Win - Disk Formatter");
  const std::vector<std::vector<std::string>> items = {
      {"SS = Single Side", "DS = Double Side"},
      {"SD = Single Density", "DD = Double Density", "HD = High Density"},
      {"40", "80"},
      {"Normal", "Low: 16 Sect/Track"},
      {"Single Step", "Double Step"},
      {"Yes", "No"}};
  // Positions in the rows above: double side, double density, 40 tracks, normal sectors, single
  // step, verify on. Both tables follow the order of FormatterList, since the loop casts its index
  // to that type.
  const int defaults[] = {1, 1, 0, 0, 0, 0};
  for (std::size_t k = 0; k < kFormatterListCount; ++k) {
    wxChoice* list = window_->List(static_cast<L>(k));
    std::vector<std::string> shown;
    for (const wxString& s : list->GetStrings()) shown.push_back(Utf8(s));
    EXPECT_EQ(shown, items[k]) << k;
    EXPECT_EQ(list->GetSelection(), defaults[k]) << k;
  }
  EXPECT_EQ(Utf8(window_->DiskNameBox()->GetValue()), "KESTREDISK");
  EXPECT_TRUE(window_->DriveOption(kDriveOptionA)->GetValue());
  EXPECT_EQ(Utf8(window_->SectorsPerTrackBox()->GetValue()), "18");
  EXPECT_EQ(Utf8(window_->KbPerDiskBox()->GetValue()), "360");
  // 40 tracks, 2 sides and 18 sectors give 1440 sectors, and 1440 times 256 bytes is 360 KB.
  EXPECT_EQ(Utf8(window_->SectorsPerDiskBox()->GetValue()), "1440");
  EXPECT_EQ(Utf8(window_->ResultingFormatBox()->GetValue()),
            "FX_TI994A_DSDD40S_360 = TI-99/4A DS/DD 40T SngStep 360kB: 40/2/18x256");
  for (wxTextCtrl* box : {window_->SectorsPerTrackBox(), window_->KbPerDiskBox(),
                          window_->SectorsPerDiskBox(), window_->ResultingFormatBox()})
    EXPECT_FALSE(box->IsEditable());
  // Asserted first because the next line reads the text through this pointer.
  ASSERT_TRUE(window_->SectorsLabel()->GetToolTip());
  EXPECT_EQ(Utf8(window_->SectorsLabel()->GetToolTip()->GetTip()), kSectorsTip);
  ASSERT_TRUE(window_->List(L::SectorsPerTrack)->GetToolTip());
  ASSERT_TRUE(window_->List(L::Stepping)->GetToolTip());
  EXPECT_EQ(Utf8(window_->List(L::Stepping)->GetToolTip()->GetTip()), kSteppingTip);
  EXPECT_FALSE(window_->CurrentTrackLabel()->IsShown());
  EXPECT_FALSE(window_->CurrentTrackBox()->IsShown());
  EXPECT_FALSE(window_->AbortButton()->IsShown());
  EXPECT_FALSE(window_->ErrorsBox()->IsShown());
  EXPECT_EQ(Utf8(window_->StartButton()->GetLabel()), "Start Formatting");
  // The defaults went to FormatParms.ini.
  EXPECT_EQ(support::ReadFileString(parms_), "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
}

TEST_F(FormatterWindowTest, TheWindowAndItsControlsAreFoundByTheirNames) {
  // The lists share the name "Combo1", so they are expected as one group.
  std::vector<wxWindow*> lists;
  for (std::size_t k = 0; k < kFormatterListCount; ++k) lists.push_back(window_->List(static_cast<L>(k)));
  const struct {
    const char* name;
    std::vector<wxWindow*> controls;
  } cases[] = {
      {"frmFormatter", {window_}},
      {"Option1", {window_->DriveOption(kDriveOptionA), window_->DriveOption(kDriveOptionB)}},
      {"Text3", {window_->DiskNameBox()}},
      {"Combo1", lists},
      {"txtSectorsTrack", {window_->SectorsPerTrackBox()}},
      {"txtKBDisk", {window_->KbPerDiskBox()}},
      {"txtSectorsDisk", {window_->SectorsPerDiskBox()}},
      {"txtRsltngFrmat", {window_->ResultingFormatBox()}},
      {"lblCurrentTrack", {window_->CurrentTrackLabel()}},
      {"txtCurrentTrack", {window_->CurrentTrackBox()}},
      {"txtErrors", {window_->ErrorsBox()}},
      {"Command1", {window_->StartButton()}},
      {"cmdAbortFormtr", {window_->AbortButton()}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test::WindowsNamed(*window_, c.name), test::Sorted(c.controls)) << c.name;
  EXPECT_EQ(wxWindow::FindWindowByName("txtRsltngFrmat", window_), window_->ResultingFormatBox());
}

TEST_F(FormatterWindowTest, TheListsFollowTheRulesAndTheOtherControlsReachTheChoices) {
  Choose(L::SectorsPerTrack, kLowSectors);
  EXPECT_EQ(Utf8(window_->SectorsPerTrackBox()->GetValue()), "16");
  // High density is refused while 16 sectors are chosen: the list goes back to double density and
  // one message says why.
  Choose(L::Density, kHighDensity);
  EXPECT_EQ(window_->List(L::Density)->GetSelection(), kDoubleDensity);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text.rfind("Please disable 16 sector format", 0), 0u);
  // Double stepping hides its label and changes the letter after the track count from S to D. The
  // size comes from the 16 sectors: 40 x 2 x 16 x 256 bytes is 320 KB.
  Choose(L::Stepping, kDoubleStep);
  EXPECT_FALSE(window_->SteppingLabel()->IsShown());
  EXPECT_EQ(Utf8(window_->ResultingFormatBox()->GetValue()),
            "FX_TI994A_DSDD40D_320 = TI-99/4A DS/DD 40T DblStep 320kB: 40/2/16x256");
  Choose(L::Stepping, kSingleStep);
  EXPECT_TRUE(window_->SteppingLabel()->IsShown());
  window_->DriveOption(kDriveOptionB)->SetValue(true);
  Click(window_->DriveOption(kDriveOptionB), wxEVT_RADIOBUTTON);
  EXPECT_EQ(drive_, "B:");
  // SetValue on a text box does send a change event, so the logic has the name without further
  // help. There it is padded to ten characters; the file below holds it without the blanks.
  window_->DiskNameBox()->SetValue("typed");
  EXPECT_EQ(window_->Logic().Choices().Params().diskName, "typed     ");
  // Closing keeps the window and saves what was chosen.
  window_->Close();
  EXPECT_FALSE(window_->IsShown());
  // After the name comes a number that is 2 with drive A: and 3 with B:, then the six list
  // positions in FormatterList order. Here the fourth of these is 1 for the low sector count, and
  // stepping is back at 0.
  EXPECT_EQ(support::ReadFileString(parms_), "typed\r\n 3\r\n 1\r\n 1\r\n 0\r\n 1\r\n 0\r\n 0\r\n");
}

TEST_F(FormatterWindowTest, StartFormattingShowsTheProgressAndEndsWithDone) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  Choose(L::Verify, kVerifyNo);
  std::vector<std::string> progress;
  std::vector<bool> startEnabled;
  // What the window shows between tracks, as the user sees it.
  std::function<void()> watch = [&] {
    progress.push_back(Utf8(window_->CurrentTrackBox()->GetValue()));
    startEnabled.push_back(window_->StartButton()->IsEnabled());
  };
  // Queued once and not renewed, so it takes a single snapshot, at the first moment the run
  // handles events. That is why one entry is expected, and why it names track 0, side 1.
  window_->CallAfter(watch);
  Click(window_->StartButton());
  EXPECT_EQ(Texts(), std::vector<std::string>{"Done"});
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0], " Formatting Track: 0 - Side: 1");
  EXPECT_FALSE(startEnabled[0]);
  EXPECT_TRUE(window_->StartButton()->IsEnabled());
  EXPECT_TRUE(window_->CurrentTrackBox()->IsShown());
  EXPECT_TRUE(window_->AbortButton()->IsShown());
  EXPECT_EQ(Utf8(window_->CurrentTrackBox()->GetValue()),
            "Success! -  Formatting Track: 39 - Side: 2");
  // The name typed in the window is also the first ten bytes on the disk. The size is asserted
  // first so that the range below stays inside the data.
  const auto raw = drives_.MediumBytes('A', formats::kTiDsDd40);
  ASSERT_GE(raw.size(), 10u);
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + 10), "KESTREDISK");
}

TEST_F(FormatterWindowTest, AbortPressedWhileFormattingStopsTheRunAfterTheQuestion) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  // The answer must be waiting before the run starts, because the question comes up inside the
  // click on Start.
  ui_.QueueAnswer(ui::Answer::Ok);
  window_->CallAfter([this] { Click(window_->AbortButton()); });
  Click(window_->StartButton());
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to abort formatting the disk  [OK]? \r\n", "Done"}));
  // The status is the word for the outcome put before the last progress text, which starts with a
  // blank of its own; hence the two blanks.
  EXPECT_EQ(Utf8(window_->CurrentTrackBox()->GetValue()),
            "Aborted while  Formatting Track: 0 - Side: 1");
}

TEST_F(FormatterWindowTest, ClosingTheWindowDuringARunAsksToAbortInstead) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  ui_.QueueAnswer(ui::Answer::Ok);
  window_->CallAfter([this] { window_->Close(); });
  Click(window_->StartButton());
  // A close during a run is turned into the abort question and the window stays, whereas a close
  // with no run going hides it.
  EXPECT_TRUE(window_->IsShown());
  EXPECT_EQ(Utf8(window_->CurrentTrackBox()->GetValue()),
            "Aborted while  Formatting Track: 0 - Side: 1");
}

// The sequence a user goes through: a floppy formatted in the window, an
// image of another geometry written onto it (the window formats it again,
// preset from the image), and the floppy read back.
TEST_F(FormatterWindowTest, AFloppyFormattedHereTakesAnImageAndReadsBackToItsBytes) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertBlank('A');
  // One side here against two in the image written later, so the disk can't take the image as it
  // is and has to be formatted again.
  Choose(L::Sides, kSingleSide);
  Click(window_->StartButton());
  ASSERT_EQ(Texts(), std::vector<std::string>{"Done"});

  test::MainWindowStub main(layer_);
  // Gives the transfer the logic of the window under test, so the second formatting runs in this
  // window and leaves its choices there to be checked.
  main.formatterWindowOf = [this]() -> Formatter& { return window_->Logic(); };
  DiskTransfers transfers(layer_, rows_, main);
  const auto image = test::StampedDisk(40, 2, 18, 2);
  const std::string source = dir_.File("source.dsk");
  support::WriteFileBytes(source, image);
  // Drops the "Done" of the first formatting, so that the first text below is the question asked
  // by the write.
  ui_.ClearCalls();
  for (ui::Answer a : {ui::Answer::Yes, ui::Answer::Ok, ui::Answer::Yes}) ui_.QueueAnswer(a);
  ASSERT_TRUE(transfers.DiskWrite(source, "A:"));
  EXPECT_EQ(Texts()[0], "Destination Floppy is not formatted as needed.\r\nDo you want to format it?");
  // Two sides and the name come from the image. Verify is off although this test didn't touch it
  // and it starts as Yes, so the preset has changed it as well.
  EXPECT_EQ(window_->List(L::Sides)->GetSelection(), kDoubleSide);
  EXPECT_EQ(window_->List(L::Verify)->GetSelection(), kVerifyNo);
  EXPECT_EQ(Utf8(window_->DiskNameBox()->GetValue()), "STAMPED   ");

  const std::string back = dir_.File("back.dsk");
  ASSERT_TRUE(transfers.DiskRead("A:", back));
  // Compares the whole image, so one sector written to or read from the wrong place would fail
  // here.
  EXPECT_EQ(support::ReadFileBytes(back), image);
}

}  // namespace
}  // namespace sx::kestre
