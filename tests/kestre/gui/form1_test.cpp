// kestre's main window under a display: its menus, toolbar, controls and
// initial texts, the catalog from the toolbar with a double-click on a
// directory row, the splash screen, the proportional resizing, and the
// options and about windows.
#include "kestre/form1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/about_window.h"
#include "kestre/model_list.h"
#include "kestre/options_window.h"
#include "tests/kestre/gui/form1_events.h"
#include "tests/kestre/named_windows.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace sx::kestre {
namespace {

using emulator::DriveKind;

// Drives a real main window on emulated drives with a scripted user interface and checks what its
// controls show. A test puts a disk in a drive, sends an event through Tool, MenuItem or Activate
// or calls the window's logic directly, then reads texts, visibility and geometry back from the
// controls. The fixture builds a new window for each test, with the settings file in a temporary
// folder, so settings don't pass from one test to the next. Row, Column and Headers turn list
// contents into plain strings that can be compared whole.
class Form1Test : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the drives and the scripted interface are in place
  // by the time the window is made. Idle then handles the events that showing it has queued.
  Form1Test() {
    form_ = new Form1(dir_.Path() / kSettingsFileName);
    form_->Show();
    Idle();
  }
  // wxWidgets puts off deleting a destroyed top-level window until idle time. Idle has to run
  // here, while the drives, the scripted interface and the folder still exist, because the members
  // are destroyed after this body.
  ~Form1Test() override {
    form_->Destroy();
    Idle();
  }

  static void Idle() { test::Idle(); }
  void Tool(MainCommand command) { test::ClickTool(*form_, command); }
  void MenuItem(MainCommand command) { test::ClickMenu(*form_, command); }
  // Sends the event of a double-click without moving a mouse. The row travels in m_itemIndex,
  // counted from 0, and the event starts at the list, so it reaches handlers there or further up
  // the parent chain as a real one would.
  void Activate(long row) {
    wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, kIdFileList);
    e.SetEventObject(form_->FileList());
    e.m_itemIndex = row;
    form_->FileList()->ProcessWindowEvent(e);
    Idle();
  }
  // Cells keep their padding, so a disk name is compared as "SUBDIRS   " with its trailing blanks.
  static std::vector<std::string> Row(const ModelList& list, long row) {
    std::vector<std::string> cells;
    for (int c = 0; c < list.GetColumnCount(); ++c) cells.push_back(list.Cell(row, c).utf8_string());
    return cells;
  }
  static std::vector<std::string> Column(const ModelList& list, int column) {
    std::vector<std::string> cells;
    for (long r = 0; r < list.GetItemCount(); ++r) cells.push_back(list.Cell(r, column).utf8_string());
    return cells;
  }
  static std::vector<std::string> Headers(const ModelList& list) {
    std::vector<std::string> heads;
    for (int c = 0; c < list.GetColumnCount(); ++c) {
      wxListItem item;
      // GetColumn fills in just the fields the mask asks for; without the text flag the heading
      // would come back empty.
      item.SetMask(wxLIST_MASK_TEXT);
      list.GetColumn(c, item);
      heads.push_back(item.GetText().utf8_string());
    }
    return heads;
  }

  support::TempDir dir_;
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  // Declared after ui_ so that it is destroyed first: the scripted interface stops being the
  // current one before it goes away.
  ui::ScopedUi useUi_{ui_};
  // The window is deleted through Destroy, not by an owning pointer. A test that closes the window
  // itself must put a new one here for the destructor.
  Form1* form_ = nullptr;
};

TEST_F(Form1Test, CarriesTheProgramIconInBothSizes) {
  EXPECT_EQ(form_->GetIcons().GetIconCount(), 2u);
}

TEST_F(Form1Test, HasTheMenusOfItsFunctionsWithTheirShortcuts) {
  wxMenuBar* bar = form_->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&Menu");
  EXPECT_EQ(bar->GetMenuLabel(1), "&TI Files");
  EXPECT_EQ(bar->GetMenuLabel(2), "&Advanced");
  EXPECT_EQ(bar->GetMenuLabel(3), "&Help");
  std::vector<std::string> items;
  // GetItemLabel keeps the ampersands and the shortcut after the tab, so this checks mnemonics and
  // accelerators too. Separators become "-", which pins down their positions.
  for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
    items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  EXPECT_EQ(items, (std::vector<std::string>{"&TI Disk Format\tCtrl+F", "&Read  TI Disk\tCtrl+R",
                                             "&Write TI Disk\tCtrl+W", "&TI Disk Catalog\tCtrl+D",
                                             "Splash Screen", "-", "&Program Exit\tCtrl+E", "-"}));
  items.clear();
  for (wxMenuItem* item : bar->GetMenu(1)->GetMenuItems())
    items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  EXPECT_EQ(items, (std::vector<std::string>{"&Open TI Disk Image...\tCtrl+O",
                                             "&New TI Disk Image...\tCtrl+N", "-",
                                             "&Get File (TIFILES)...\tCtrl+G",
                                             "&Put File (TIFILES)...\tCtrl+P", "&View File",
                                             "&Rename File...", "Protect / &Unprotect File",
                                             "&Delete File", "-", "Rename the Dis&k...",
                                             "&Check Disk Bitmap"}));
  EXPECT_EQ(bar->GetMenu(2)->FindItemByPosition(0)->GetItemLabel(), "&Options");
  EXPECT_EQ(bar->GetMenu(3)->FindItemByPosition(0)->GetItemLabel(), "&Help\tCtrl+H");
  EXPECT_EQ(bar->GetMenu(3)->FindItemByPosition(1)->GetItemLabel(), "&About\tCtrl+A");
}

TEST_F(Form1Test, HasTheSixToolbarButtonsWithCaptionsAndToolTips) {
  wxToolBar* bar = form_->GetToolBar();
  // The count is asserted first, so that the loop doesn't ask the bar for a position it lacks. The
  // buttons must stand in the order of kToolbarButtons.
  ASSERT_EQ(bar->GetToolsCount(), std::size(kToolbarButtons));
  for (std::size_t i = 0; i < std::size(kToolbarButtons); ++i) {
    const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
    EXPECT_EQ(tool->GetId(), ToolId(kToolbarButtons[i].command));
    EXPECT_EQ(tool->GetLabel(), kToolbarButtons[i].caption);
    EXPECT_EQ(tool->GetShortHelp(), kToolbarButtons[i].toolTip);
    EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << kToolbarButtons[i].key;
  }
}

TEST_F(Form1Test, StartsWithItsInitialTextsAndHiddenAreas) {
  EXPECT_EQ(form_->GetTitle(), "Kestre Win");
  EXPECT_EQ(form_->PathBox()->GetValue(), "C:\\temp\\Kestre.img");
  EXPECT_TRUE(form_->Option(0)->GetValue());
  EXPECT_EQ(form_->Option(0)->GetLabel(), "A:");
  EXPECT_EQ(form_->Option(1)->GetLabel(), "B:");
  EXPECT_TRUE(form_->Option(0)->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
  EXPECT_EQ(Headers(*form_->DriveList()), (std::vector<std::string>{kDriveColumns.begin(), kDriveColumns.end()}));
  EXPECT_EQ(Headers(*form_->VolumeList()), (std::vector<std::string>{kVolumeColumns.begin(), kVolumeColumns.end()}));
  EXPECT_EQ(Headers(*form_->FileList()), (std::vector<std::string>{kFileColumns.begin(), kFileColumns.end()}));
  EXPECT_TRUE(form_->FileList()->HasCheckBoxes());
  EXPECT_FALSE(form_->HexBox()->IsShown());
  EXPECT_FALSE(form_->ProgressPanel()->IsShown());
  EXPECT_EQ(form_->ReadWriteTitle()->GetLabel(), "Read Disk");
  EXPECT_FALSE(form_->ErrorsBox()->IsShown());
  EXPECT_FALSE(form_->AbortButton()->IsShown());
}

TEST_F(Form1Test, TheWindowAndItsControlsAreFoundByTheirNames) {
  // One name may belong to several controls: both drive options are called "Option1", so that row
  // expects two windows. A new control that reuses a name from this table has to be added to its
  // row.
  const struct {
    const char* name;
    std::vector<wxWindow*> controls;
  } cases[] = {
      {"Form1", {form_}},
      {"Toolbar1", {form_->GetToolBar()}},
      {"Option1", {form_->Option(0), form_->Option(1)}},
      {"Text4", {form_->PathBox()}},
      {"ListView1", {form_->DriveList()}},
      {"ListView3", {form_->VolumeList()}},
      {"ListView2", {form_->FileList()}},
      {"Text1", {form_->HexBox()}},
      {"Frame2", {form_->ProgressPanel()}},
      {"lblReadWrite", {form_->ReadWriteTitle()}},
      {"Text2", {form_->StatusBox()}},
      {"txtErrors", {form_->ErrorsBox()}},
      {"cmdAbort", {form_->AbortButton()}},
      {"Frame3", {form_->SplashPanel()}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test::WindowsNamed(*form_, c.name), test::Sorted(c.controls)) << c.name;
  // The loop above searches with the test helper; this checks that the toolkit's own lookup by
  // name finds the control as well.
  EXPECT_EQ(wxWindow::FindWindowByName("lblReadWrite", form_), form_->ReadWriteTitle());
}

TEST_F(Form1Test, TheCatalogButtonListsTheDiskAndADoubleClickOpensADirectory) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRawFile('A', test::Fixture("subdirs.raw"), formats::kTiDsSd40);
  form_->Logic().Start("");
  // Asserted before the click, since the check that the catalog button hides the splash screen
  // would mean nothing if it had not been showing.
  ASSERT_TRUE(form_->SplashPanel()->IsShown());
  Tool(MainCommand::Catalog);
  EXPECT_FALSE(form_->SplashPanel()->IsShown());
  EXPECT_TRUE(form_->FileList()->IsShown());
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(Row(*form_->DriveList(), 0)[0], "Drive A:");
  // The numbers hang together: 40 tracks, 2 sides and 9 sectors make 720 sectors, which at 256
  // bytes are 184320 bytes or 180 KB, and 669 and 51 add up to the same 720.
  EXPECT_EQ(Row(*form_->VolumeList(), 0),
            (std::vector<std::string>{"SUBDIRS   ", "180 KB", "40", "2", "9", "1 = SD", "1", "720",
                                      "669", "51", "8"}));
  EXPECT_EQ(Column(*form_->FileList(), 0),
            (std::vector<std::string>{"<Root>", "GAMES     ", "DOCS      ", "1", "2", "3", "4", "5",
                                      "6", "7", "8"}));
  // Row 1 is GAMES, as the first column has just shown. Opening it keeps the three directory rows
  // on top and puts that directory's three files in place of the eight numbered rows.
  Activate(1);
  EXPECT_EQ(Column(*form_->FileList(), 1),
            (std::vector<std::string>{"<DIR>", "<DIR>", "<DIR>", "CHESS     ", "CHESSDATA ",
                                      "EMPTY     "}));
  // The open directory is marked twice, by the text in its sectors cell and by its check box. The
  // root's box is checked as well, to show that the mark has left it.
  EXPECT_EQ(form_->FileList()->Cell(1, kSectorsColumn), "<Active Dir>");
  EXPECT_TRUE(form_->FileList()->IsItemChecked(1));
  EXPECT_FALSE(form_->FileList()->IsItemChecked(0));
}

TEST_F(Form1Test, MenuItemsLeaveTheSplashScreenAndToolbarButtonsHideIt) {
  form_->Logic().Start("");
  EXPECT_TRUE(form_->SplashPanel()->IsShown());
  EXPECT_FALSE(form_->FileList()->IsShown());
  // The same command is sent by both routes, so the different outcome comes from the route and not
  // from Help itself: the menu leaves the splash screen up, the toolbar replaces it with the file
  // list.
  MenuItem(MainCommand::Help);
  EXPECT_TRUE(form_->SplashPanel()->IsShown());
  Tool(MainCommand::Help);
  EXPECT_FALSE(form_->SplashPanel()->IsShown());
  EXPECT_TRUE(form_->FileList()->IsShown());
  MenuItem(MainCommand::SplashScreen);
  EXPECT_TRUE(form_->SplashPanel()->IsShown());
}

TEST_F(Form1Test, ControlsKeepTheirFractionsOfTheWindowAndFontsScaleWithItsWidth) {
  const wxSize before = form_->GetClientSize();
  const wxRect list = form_->FileList()->GetRect();
  const double points = form_->FileList()->GetFont().GetFractionalPointSize();
  form_->SetClientSize(before.x * 2, before.y * 2);
  Idle();
  const wxSize after = form_->GetClientSize();
  // A small display may not grant the doubled size. Below one and a half times the old width, for
  // example under 1200 from 800, the changes would be too small to judge, so the test is skipped.
  if (after.x < before.x * 3 / 2) GTEST_SKIP() << "the screen has no room to grow the window";
  const wxRect grown = form_->FileList()->GetRect();
  // Uses the width really granted rather than assuming 2. If 800 became 1600 the factor is 2.0,
  // and a list at x = 10 has to land at 20, give or take 2 pixels for rounding. The font is held
  // to this same factor.
  const double wide = static_cast<double>(after.x) / before.x;
  EXPECT_NEAR(grown.x, list.x * wide, 2.0);
  EXPECT_NEAR(grown.width, list.width * wide, 3.0);
  EXPECT_GT(grown.height, list.height * 3 / 2);
  EXPECT_NEAR(form_->FileList()->GetFont().GetFractionalPointSize(), points * wide, 0.6);
}

// Every heading and cell fits its column at the normal size, and the
// columns grow with the window as the fonts do.
TEST_F(Form1Test, ColumnsHoldTheirTextsAndGrowWithTheWindow) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRaw('A', support::ReadFileBytes(test::Fixture("subdirs.raw")), formats::kTiDsSd40);
  Tool(MainCommand::Catalog);
  // The catalog has to be on show before this, as row 1 exists just in the filled list.
  Activate(1);  // GAMES, with the longest names
  // Takes the widest of the heading and the cells, measured in the list's current font, and
  // requires the column to be strictly wider. Run again after the resize, it therefore measures
  // the enlarged font.
  const auto fits = [&](ModelList& list) {
    const std::vector<std::string> heads = Headers(list);
    for (int c = 0; c < list.GetColumnCount(); ++c) {
      int widest = list.GetTextExtent(wxString::FromUTF8(heads[static_cast<std::size_t>(c)])).x;
      for (long r = 0; r < list.GetItemCount(); ++r) widest = std::max(widest, list.GetTextExtent(list.Cell(r, c)).x);
      EXPECT_GT(list.GetColumnWidth(c), widest) << heads[static_cast<std::size_t>(c)];
    }
  };
  std::vector<ModelList*> lists{form_->DriveList(), form_->VolumeList(), form_->FileList()};
  // Widths at the normal size, by list and then by column. They must be taken before the resize,
  // as the last loop compares against them.
  std::vector<std::vector<int>> widths;
  for (ModelList* list : lists) {
    fits(*list);
    widths.emplace_back();
    for (int c = 0; c < list->GetColumnCount(); ++c) widths.back().push_back(list->GetColumnWidth(c));
  }
  const wxSize before = form_->GetClientSize();
  form_->SetClientSize(before.x * 2, before.y * 2);
  Idle();
  const double wide = static_cast<double>(form_->GetClientSize().x) / before.x;
  if (wide < 1.5) GTEST_SKIP() << "the screen has no room to grow the window";
  // Growth is checked with a tenth of slack: a column of 100 pixels in a window that doubled must
  // reach at least 180. The fit is checked separately, because a column can grow and still be too
  // narrow for its text.
  for (std::size_t l = 0; l < lists.size(); ++l) {
    fits(*lists[l]);
    for (int c = 0; c < lists[l]->GetColumnCount(); ++c)
      EXPECT_GE(lists[l]->GetColumnWidth(c), widths[l][static_cast<std::size_t>(c)] * wide * 0.9) << l << " " << c;
  }
}

TEST_F(Form1Test, TheHexBoxAndTheProgressAreaTakeTheirPlaceBelowTheFileList) {
  // Measured while the hex box and the progress area are hidden, as the height the list has to
  // give up part of.
  const int fullHeight = form_->FileList()->GetSize().y;
  form_->Logic().ShowHexDump(BuildVolumeHeader("KESTRE", 40, 2, 9, 1));
  Idle();
  ASSERT_TRUE(form_->HexBox()->IsShown());
  EXPECT_TRUE(form_->HexBox()->GetValue().StartsWith(" Hex content  00 01 02"));
  // The text ends in a line break, and the control counts the empty line after it.
  EXPECT_EQ(form_->HexBox()->GetNumberOfLines(), 19) << "18 lines and the last line break";
  EXPECT_LT(form_->FileList()->GetSize().y, fullHeight);
  EXPECT_GE(form_->HexBox()->GetRect().y, form_->FileList()->GetRect().GetBottom());

  // This is a reference into the logic's own state. Setting the fields changes the state, and
  // ProgressChanged is the call that brings it to the controls.
  ProgressArea& p = form_->Logic().Progress();
  p.shown = p.abortShown = true;
  p.status = "Reading sector 5";
  form_->Logic().ProgressChanged();
  Idle();
  EXPECT_TRUE(form_->ProgressPanel()->IsShown());
  EXPECT_TRUE(form_->AbortButton()->IsShown());
  EXPECT_EQ(form_->StatusBox()->GetValue(), "Reading sector 5");
  EXPECT_GE(form_->ProgressPanel()->GetRect().y, form_->HexBox()->GetRect().GetBottom());
  // Abort sets the flag the transfers poll.
  wxCommandEvent press(wxEVT_BUTTON, kIdAbort);
  form_->AbortButton()->ProcessWindowEvent(press);
  EXPECT_TRUE(form_->Logic().Layer().AbortRequested());
}

TEST_F(Form1Test, TheDriveOptionsSelectTheDrive) {
  // SetValue moves the radio button without sending an event, so the click that tells the logic is
  // sent by hand. The last two lines go the other way, from the logic to the button.
  form_->Option(1)->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, kIdOptionB);
  click.SetEventObject(form_->Option(1));
  form_->Option(1)->ProcessWindowEvent(click);
  EXPECT_EQ(form_->Logic().SelectedDrive(), "B:");
  form_->Logic().SelectDrive("A:");
  EXPECT_TRUE(form_->Option(0)->GetValue());
}

TEST_F(Form1Test, TheOptionsAndAboutWindowsShowTheirTexts) {
  MenuItem(MainCommand::Options);
  auto* options = dynamic_cast<OptionsWindow*>(form_->OptionsDialog());
  // The cast gives null if the window is missing or of another type, so the test stops here before
  // using it. The same holds for the about window below.
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->IsShown());
  EXPECT_EQ(options->GetTitle(), "Form2");
  EXPECT_EQ(options->GetName(), "frmOptions");
  EXPECT_EQ(options->Warnings()->GetLabel(), "Enable Warnings");
  EXPECT_EQ(options->Option(0)->GetLabel(), "Option1");
  EXPECT_EQ(options->Option(1)->GetLabel(), "Option2");

  MenuItem(MainCommand::About);
  auto* about = dynamic_cast<AboutWindow*>(form_->AboutDialog());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->GetTitle(), "Kestre Win - About");
  EXPECT_EQ(about->GetName(), "frmAbout");
  const wxString text = about->Text()->GetValue();
  EXPECT_TRUE(text.StartsWith("Kestre Win ver. 1.0\n(To read, write, format a TI99-4A disk on "
                              "Windows XP, Vista and 7)\nSeptember 2009\n"));
  EXPECT_TRUE(text.Contains("Needs MSCOMCTL.OCX to run. Please read the ReadMe.txt file about it."));
  EXPECT_TRUE(about->Text()->HasFlag(wxTE_READONLY));
  EXPECT_TRUE(about->Text()->HasFlag(wxTE_CENTRE));
}

// The window keeps drive A: open after a catalog, so a second layer can't open it until the window
// closes. Closing frees the drive at once: there is no Idle between Close and the next attempt,
// and the lock must succeed too.
TEST_F(Form1Test, ClosingTheWindowGivesTheDriveBack) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRawFile('A', test::Fixture("plain.raw"), formats::kTiSsSd40);
  Tool(MainCommand::Catalog);
  ASSERT_EQ(form_->FileList()->GetItemCount(), 3);
  CatalogListing rows;
  DriveLayer other(rows);
  EXPECT_FALSE(other.OpenDiskHandle(other.DevicePath("A:"), GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
  form_->Close(true);
  ASSERT_TRUE(other.OpenDiskHandle(other.DevicePath("A:"), GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(other.LockVolume(other.DiskHandle()));
  // The destructor calls Destroy on form_, so a new window takes the place of the closed one.
  form_ = new Form1(dir_.Path() / kSettingsFileName);
}

}  // namespace
}  // namespace sx::kestre
