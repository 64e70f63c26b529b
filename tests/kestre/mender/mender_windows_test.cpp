// The image mender's windows under a display: the report and the geometry
// dialog as the user sees them, driven by mouse clicks, the pop-up menu's
// keys and the menus, over image files in a scratch folder.
#include "kestre/mender_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kestre/core/settings.h"
#include "kestre/core/ti99_names.h"
#include "kestre/form1.h"
#include "kestre/mender_look.h"
#include "kestre/program_actions.h"
#include "tests/kestre/chosen_images.h"
#include "tests/kestre/mender/dialog_player.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "ti99/bad_sectors.h"
#include "ti99/geometry.h"
#include "ti99/messages.h"
#include "ui/scripted_ui.h"

#include <wx/display.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

namespace sx::kestre {
namespace {

using support::ReadFileBytes;
using support::TempDir;
using support::WriteFileBytes;
using test::Click;
using test::ClickAt;
using test::DialogPlayer;
using test::WaitUntil;
using ui::Answer;

// 40 tracks * 2 sides * 9 sectors * 256 bytes = 184320, the length of what Image180 writes before
// any extra bytes.
constexpr std::size_t kImageBytes = 184320;  // a 40/2/9x256 image

std::string Utf8(const wxString& s) { return s.utf8_string(); }

// Searches `in` and its descendants by window name. The result is null both when no window has the
// name and when the one found is not a T, so a caller has to check it before use or know that the
// control exists.
template <typename T>
T* Find(wxWindow& in, const char* name) {
  return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &in));
}
// A missing control yields "(none)", so a comparison fails with a readable text instead of the
// test crashing on a null pointer.
std::string LabelOf(wxWindow& in, const char* name) {
  wxWindow* w = wxWindow::FindWindowByName(name, &in);
  return w ? Utf8(w->GetLabel()) : "(none)";
}

// Picks `item` (1 for the first) of an open pop-up menu with the keys a
// user presses, from a timer, since the menu holds the event loop.
void PopUpAndChoose(wxWindow& window, wxMenu& menu, int item) {
  // PopupMenu returns only once the menu is gone, so the keys have to come from timer events
  // handled while it is open. The timer and the counter are locals captured by reference, which
  // works because this function outlives the menu.
  wxTimer keys;
  int step = 0;
  keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxUIActionSimulator sim;
    // One key goes out per tick. For item 5, ticks 0 to 4 send Down and tick 5 sends Return; later
    // ticks send nothing, so no stray key reaches a window the choice has opened.
    if (step < item) sim.Char(WXK_DOWN);
    if (step == item) sim.Char(WXK_RETURN);
    ++step;
  });
  keys.Start(100);
  window.PopupMenu(&menu);
  keys.Stop();
}

// Fixture for the window tests. Each test writes images into its own scratch folder, opens the
// report over them with Open or Track, drives it with clicks and menu events, then compares the
// list, the files and the messages kept by the scripted UI. The report may be destroyed in the
// middle of a test, so `report_` follows its lifetime.
class MenderWindowsTest : public ::testing::Test {
 protected:
  MenderWindowsTest() : use_(ui_) {
    main_ = new wxFrame(nullptr, wxID_ANY, kProgramTitle);
    main_->Show();
  }
  ~MenderWindowsTest() override {
    // `report_` is null if the test has already closed the report. Destroy on a top-level window
    // only queues the deletion, and ProcessIdle carries it out. That has to happen here in the
    // body, while the members used by the report's destroy handler still exist.
    if (report_) report_->Destroy();
    main_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Writes a stamped image followed by `extra` bytes of 0xBA and returns its full path. With
  // `extra` above zero the file is longer than its geometry allows, which the report calls
  // "Oversized!". A file of the same name is replaced.
  std::string Image(const std::string& name, int tracks, int sides, int perTrack, int density,
                    std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes = test::StampedDisk(tracks, sides, perTrack, density);
    bytes.resize(bytes.size() + extra, 0xBA);
    WriteFileBytes(dir_.File(name), bytes);
    return dir_.File(name);
  }
  std::string Image180(const std::string& name, std::size_t extra = 0) {
    return Image(name, 40, 2, 9, 1, extra);
  }
  // 1000 bytes of 'x' carry no disk header, so the report lists the file as "-- not a V9T9 Disk"
  // with a right length of 0.
  void Other(const std::string& name) { WriteFileBytes(dir_.File(name), std::string(1000, 'x')); }
  std::vector<std::uint8_t> Bytes(const std::string& name) { return ReadFileBytes(dir_.File(name)); }

  // As the main window's Geometry button does with the chosen files. The
  // pop-up menu is recorded instead of shown unless `realPopUp`.
  frmListFiles& Open(const std::vector<std::string>& names, bool realPopUp = false) {
    const std::string folder = dir_.Path().string();
    Track(OpenImageMender(main_, test::Chosen(folder, names)));
    // A real pop-up would hold the event loop and block the test. The recorded pointers are only
    // compared, never owned, and must not be used after the report is gone.
    if (!realPopUp) report_->showRightClickMenu = [this](wxMenu& menu) { popUps_.push_back(&menu); };
    return *report_;
  }
  // The report the tests work on, until it is gone.
  void Track(frmListFiles* report) {
    report_ = report;
    // Destroy events are command events and travel up from child windows, so the handler checks
    // that the report itself is going before it clears the pointer. Skip lets the other handlers
    // see the event as well.
    report_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == report_) report_ = nullptr;
      e.Skip();
    });
    WaitUntil([this] { return report_->IsShown(); });
  }
  // Goes through `report_`, so this and the helpers built on it may be used only while a report is
  // open.
  wxListCtrl& List() { return *report_->FileList(); }
  std::string Text(long row, Column column) {
    return Utf8(List().GetItemText(row, static_cast<int>(column)));
  }
  // One flag per row, top to bottom, so a comparison checks the number of rows too.
  std::vector<bool> Checks() {
    std::vector<bool> checks;
    for (long row = 0; row < List().GetItemCount(); ++row) checks.push_back(List().IsItemChecked(row));
    return checks;
  }
  std::vector<bool> Selection() {
    std::vector<bool> selected;
    for (long row = 0; row < List().GetItemCount(); ++row)
      selected.push_back(List().GetItemState(row, wxLIST_STATE_SELECTED) != 0);
    return selected;
  }
  // A point in the list's client pixels: on row `row`, `x` from the left.
  wxPoint OnRow(long row, int x) {
    // The rectangle gives the row's place in the list, and half its height is added so the click
    // lands mid-row: a row at y 24 and 20 high gives y 34. The row must exist, since the result of
    // GetItemRect is not checked.
    wxRect rect;
    List().GetItemRect(row, rect);
    return {rect.x + x, rect.y + rect.height / 2};
  }
  // The offsets are in device-independent pixels and scaled by FromDip, so they hit the same spot
  // at other display scales: 8 falls on the check box at the left, 250 well clear of it.
  void ClickCheckBox(long row) { ClickAt(List(), OnRow(row, FromDip(8))); }
  void RightClickRow(long row) { ClickAt(List(), OnRow(row, FromDip(250)), true); }
  // A height of 10 lies within the heading line above the rows, and `x` picks the column.
  void ClickHeading(int x) { ClickAt(List(), {FromDip(x), FromDip(10)}); }
  int FromDip(int d) { return List().FromDIP(d); }
  // A menu item chosen, from the menu bar or the pop-up menu.
  void Menu(int id) {
    // The event goes straight to the report without opening a menu and is handled before this
    // returns, so a test can check the result on the next line.
    wxCommandEvent chosen(wxEVT_MENU, id);
    report_->ProcessWindowEvent(chosen);
  }
  void Press(const char* button) {
    auto* b = Find<wxButton>(*report_, button);
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_NE(b, nullptr) << button;
    Click(*b);
  }

  TempDir dir_;
  // `ui_` has to stay declared before `use_`, which is built from it and must be destroyed first.
  ui::ScriptedUi ui_;
  ui::ScopedUi use_;
  wxFrame* main_;
  // Null before a report is tracked and again once it is destroyed; tests wait for the latter to
  // learn that it has closed.
  frmListFiles* report_ = nullptr;
  std::vector<wxMenu*> popUps_;
};

// Separators come out as "-", and GetItemLabelText drops mnemonics and shortcut keys, so a whole
// menu can be compared with a plain list of captions.
std::vector<std::string> MenuTexts(const wxMenu& menu) {
  std::vector<std::string> texts;
  for (const wxMenuItem* item : menu.GetMenuItems())
    texts.push_back(item->IsSeparator() ? "-" : Utf8(item->GetItemLabelText()));
  return texts;
}

TEST_F(MenderWindowsTest, TheReportShowsItsControlsAndOneRowPerFile) {
  Image180("bad.dsk", kBadSectorRecordBytes);
  Other("notes.txt");
  frmListFiles& r = Open({"bad.dsk", "notes.txt"});

  EXPECT_EQ(Utf8(r.GetTitle()), "Kestre_Image_Mender - Selected Files Analysis Report");
  EXPECT_FALSE(main_->IsShown());
  // Twips are 1/1440 inch, so at 96 dpi this is 725 by 403 pixels.
  EXPECT_EQ(r.GetSize(), TwipsToPixels(r, 10875, 6045));
  // The whole report on the screen.
  EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(r.GetScreenRect())) << r.GetScreenRect().x << "," << r.GetScreenRect().y;
  EXPECT_EQ(LabelOf(r, "Frame1"), "TI-99/4A Disk Geometry - Right click to menu");
  // Both totals include the file that is no image: 2 files, and 184320 + 768 + 1000 = 186088
  // bytes.
  for (const auto& [name, text] : std::vector<std::pair<const char*, std::string>>{
           {"Label6", "Total Files: "},
           {"Label2", "2"},
           {"Label5", "Total Files Size:"},
           {"Label7", std::to_string(kImageBytes + kBadSectorRecordBytes + 1000)},
           {"Label1", "Folder:"},
           {"Label3", dir_.Path().string()}})
    EXPECT_EQ(LabelOf(r, name), text) << name;
  const struct {
    const char* name;
    const char* caption;
    const char* tip;
  } buttons[] = {{"Command1", "Cancel Operation", "Cancel operation"},
                 {"Command2", "Fix Length of Ticked Files!", "Resize ticked files"},
                 {"Command3", "Change Disk Geometry", "Change Ticked File Geometry"}};
  for (const auto& b : buttons) {
    auto* button = Find<wxButton>(r, b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(Utf8(button->GetLabel()), b.caption);
    EXPECT_EQ(Utf8(button->GetToolTipText()), b.tip);
    EXPECT_EQ(button->GetBackgroundColour(), wxColour(212, 212, 255));
  }
  EXPECT_EQ(r.FileList()->GetParent()->GetBackgroundColour(), wxColour(233, 234, 248));

  ASSERT_EQ(List().GetColumnCount(), 8);
  const std::vector<std::pair<const char*, int>> columns{
      {"", 400},          {"Index", 600},        {"Filename", 2800},      {"Disk Geometry", 1400},
      {"TI Info", 1800},  {"Right Length", 1200}, {"Actual Length", 1200}, {"Right Size", 1600}};
  for (int c = 0; c < 8; ++c) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    List().GetColumn(c, heading);
    EXPECT_EQ(Utf8(heading.GetText()), columns[static_cast<std::size_t>(c)].first);
    // The design's width at most, but never narrower than the texts.
    EXPECT_LE(List().GetColumnWidth(c),
              std::max(TwipsToPixels(r, columns[static_cast<std::size_t>(c)].second),
                       List().GetTextExtent(heading.GetText()).x + 40));
    // The check box column has no heading and no cell texts, so there is nothing it must be wide
    // enough for.
    if (c == 0) continue;
    EXPECT_GT(List().GetColumnWidth(c), List().GetTextExtent(heading.GetText()).x) << c;
    for (long row = 0; row < List().GetItemCount(); ++row) {
      EXPECT_GT(List().GetColumnWidth(c), List().GetTextExtent(List().GetItemText(row, c)).x) << c;
    }
  }
  // 185088 is 184320 plus the 768 bytes of the bad sector record. Cells start at column 1, hence
  // the `c - 1` in the comparison below.
  const std::vector<std::vector<std::string>> rows{
      {"1", "bad.dsk", "40/2/9x256", "(DS/SD 40T) 180kB", "184320", "185088", "Oversized!"},
      {"2", "notes.txt", "-- not a V9T9 Disk", "", "0", "1000", ""}};
  ASSERT_EQ(List().GetItemCount(), 2);
  for (long row = 0; row < 2; ++row)
    for (int c = 1; c < 8; ++c)
      EXPECT_EQ(Text(row, static_cast<Column>(c)), rows[static_cast<std::size_t>(row)][c - 1]);
  // Every row starts ticked, the one that is no image included.
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true}));

  wxMenuBar* bar = r.GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 1u);
  EXPECT_EQ(Utf8(bar->GetMenuLabelText(0)), "File");
  EXPECT_EQ(MenuTexts(*bar->GetMenu(0)),
            (std::vector<std::string>{"Tick All", "Untick All", "Execute Resizing",
                                      "Change Disk Geometry", "Cancel Operation", "Exit"}));
  EXPECT_EQ(MenuTexts(*r.RightClickMenu()),
            (std::vector<std::string>{"Tick Selected", "Untick Selected", "Tick All", "Untick All",
                                      "-", "Change Disk Geometry", "-", "Exit"}));
}

// Every way out of the report brings the main window back.
class LeavingTheReport : public MenderWindowsTest, public ::testing::WithParamInterface<int> {};

// The parameter names the way out: 0 is the Cancel button, 1 the close box, and any other value is
// the id of a menu item.
TEST_P(LeavingTheReport, ShowsTheMainWindowAgain) {
  Image180("a.dsk");
  frmListFiles& r = Open({"a.dsk"});
  ASSERT_FALSE(main_->IsShown());
  switch (const int way = GetParam()) {
    case 0: Press("Command1"); break;
    case 1: r.Close(); break;  // the close box
    default: Menu(way); break;
  }
  // The report is deleted some time after it is told to close, so the test waits for the destroy
  // handler to clear `report_`. `r` dangles from then on.
  EXPECT_TRUE(WaitUntil([this] { return report_ == nullptr; }));
  EXPECT_TRUE(main_->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTheReport,
                         ::testing::Values(0, 1, frmListFiles::mnuCancelOperation,
                                           frmListFiles::mnuExit, frmListFiles::mnuExit2));

TEST_F(MenderWindowsTest, TheListKeepsItsShareOfTheWindowWhenResized) {
  Image180("a.dsk");
  frmListFiles& r = Open({"a.dsk"});
  for (const wxSize size : {wxSize(900, 640), wxSize(640, 420)}) {
    r.SetSize(size);
    // The window manager may apply a new size later, so the list is measured only once the size
    // has arrived.
    WaitUntil([&] { return r.GetSize() == size; });
    const wxSize inside = List().GetParent()->GetClientSize();
    // The list takes 96% of its parent's width and 60% of its height: a parent 900 wide gives 864.
    // One pixel is allowed for rounding.
    EXPECT_NEAR(List().GetSize().x, 0.96 * inside.x, 1.0);
    EXPECT_NEAR(List().GetSize().y, 0.6 * inside.y, 1.0);
  }
}

TEST_F(MenderWindowsTest, HeadingsAndCheckBoxesTickAsTheUserClicks) {
  for (const char* name : {"a.dsk", "b.dsk", "c.dsk"}) Image180(name);
  Open({"a.dsk", "b.dsk", "c.dsk"});
  // By the design widths, at 96 dpi the tick column spans about 0 to 27 pixels, "Index" runs to
  // about 67 and "Filename" to about 253, so 10 and 150 hit the headings meant.
  ClickHeading(10);  // "Tick", while row 1 is ticked
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
  ClickHeading(10);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true}));
  ClickHeading(150);  // "Filename"
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true}));

  // A click on a check box also makes its row the only selected one, which is what "Tick Selected"
  // acts on further down.
  ClickCheckBox(1);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
  ClickCheckBox(2);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
  // Only the selected row 2 is ticked; row 1 stays unticked, and row 0 keeps its tick though it is
  // not selected.
  Menu(frmListFiles::mnuTickSelected);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
  Menu(frmListFiles::mnuUntickAll);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
  Menu(frmListFiles::mnuPUTickAll);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true}));
}

TEST_F(MenderWindowsTest, RightClickOffersTheMenuForImagesOnly) {
  Image180("a.dsk");
  Other("b.txt");
  Image180("c.dsk");
  frmListFiles& r = Open({"a.dsk", "b.txt", "c.dsk"});
  // The right click selects the row before the menu opens, so the menu's "Selected" items act on
  // the row under the mouse.
  RightClickRow(2);
  ASSERT_EQ(popUps_.size(), 1u);
  EXPECT_EQ(popUps_[0], r.RightClickMenu());
  EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
  Menu(frmListFiles::mnuUntickSelected);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, false}));

  // The count stays at 1, so no menu was offered for this row.
  RightClickRow(1);  // "-- not a V9T9 Disk"
  EXPECT_EQ(popUps_.size(), 1u);
  // Below the rows counts as the first row.
  ClickAt(List(), OnRow(2, FromDip(250)) + wxPoint(0, FromDip(80)), true);
  EXPECT_EQ(popUps_.size(), 2u);
  EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
}

TEST_F(MenderWindowsTest, FixLengthResizesTheTickedImagesAndNamesTheOneItCannot) {
  Image180("bad.dsk", kBadSectorRecordBytes);
  Image180("gone.dsk", kBadSectorRecordBytes);
  Image180("kept.dsk", kBadSectorRecordBytes);
  Open({"bad.dsk", "gone.dsk", "kept.dsk"});
  // Unticks kept.dsk, which shows that an oversized file is left alone unless ticked.
  ClickCheckBox(2);
  // Removed after the report has read it, so the row is still there but the resize fails on the
  // missing file.
  std::filesystem::remove(dir_.File("gone.dsk"));
  Press("Command2");

  EXPECT_EQ(Bytes("bad.dsk").size(), kImageBytes);
  // The failed resize must not create an empty file under the old name.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("gone.dsk")));
  EXPECT_EQ(Bytes("kept.dsk").size(), kImageBytes + kBadSectorRecordBytes);
  EXPECT_EQ(Text(0, Column::ActualLength), "184320");
  EXPECT_EQ(Text(0, Column::RightSize), "Yes");
  EXPECT_EQ(Text(1, Column::ActualLength), "185088");
  EXPECT_EQ(Text(1, Column::RightSize), "Oversized!");
  // A file that was resized loses its tick, while the one that failed keeps it, so the remaining
  // ticks show what is still to be done.
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  // One message covers the whole run: the success text, then a line naming each file left alone
  // and the reason.
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{std::string(kResized) + kLineBreak + kLineBreak +
                                              kLeftAlone + kLineBreak +
                                              "gone.dsk: The system cannot find the file specified."});
  EXPECT_EQ(ui_.Messages()[0].parent, ui::Parent::Of(report_));
}

TEST_F(MenderWindowsTest, TheGeometryDialogShowsTheFileAndItsOptions) {
  // An & in a name is the name's, not a mnemonic.
  Image180("R&D.dsk");
  const std::vector<std::uint8_t> before = Bytes("R&D.dsk");
  Open({"R&D.dsk"});
  DialogPlayer player;
  // The script is only queued here. It runs inside the dialog's modal loop after
  // Press("Command3"), so the locals it captures must live until then.
  player.Add([&](frmChangeGeometry& d) {
    EXPECT_EQ(Utf8(d.GetTitle()), "Kestre_Image_Mender - Actually Change Disk Geom.");
    // The design size is a lower bound, as the dialog may grow to fit its options.
    EXPECT_GE(d.GetClientSize().x, TwipsToPixels(d, 6195));
    EXPECT_GE(d.GetClientSize().y, TwipsToPixels(d, 3930));
    EXPECT_EQ(LabelOf(d, "Label2"), "Change Disk Geometry");
    auto* heading = Find<wxStaticText>(d, "Label2");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_DOUBLE_EQ(heading->GetFont().GetFractionalPointSize(), 9.75);
    // The first 34 characters are enough to recognise the text, the last of them being the space
    // after "have".
    EXPECT_EQ(Utf8(Find<wxStaticText>(d, "Label1")->GetLabelText()).substr(0, 34),
              "Some TI Disk Image Files can have ");
    // GetLabelText strips mnemonics, so the name reads "R&D.dsk" only if the dialog escaped the &
    // when it set the label.
    EXPECT_EQ(Utf8(Find<wxStaticText>(d, "Label7")->GetLabelText()), "R&D.dsk");
    EXPECT_EQ(Find<wxStaticText>(d, "Label7")->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(LabelOf(d, "Label8"), "40/2/9x256");
    EXPECT_EQ(LabelOf(d, "Label9"), "(DS/SD 40T) 180kB");
    EXPECT_EQ(LabelOf(d, "Label11"), "Available Disk Geometries (please select one):");
    EXPECT_EQ(LabelOf(d, "Command1"), "Execute");
    // The options keep the number of sectors: 40*2*9, 80*1*9 and 40*1*18 are all 720. The file's
    // own geometry is not offered, and the trailing spaces belong to the captions.
    const std::vector<std::string> captions{"80/1/9x256     (SS/SD 80T) 180kB  ",
                                            "40/1/18x256    (SS/DD 40T) 180kB  "};
    // The places beyond the two options exist but stay hidden, so Option(i) can be called for all
    // of them.
    for (std::size_t i = 0; i < kOptionPlaces; ++i) {
      EXPECT_EQ(d.Option(i)->IsShown(), i < 2) << i;
      EXPECT_FALSE(d.Option(i)->GetValue()) << "none selected at first";
      if (i < 2) {
        EXPECT_EQ(Utf8(d.Option(i)->GetLabel()), captions[i]);
        // Sized to its options, the first dialog too, and inside the screen.
        EXPECT_TRUE(d.GetScreenRect().Contains(d.Option(i)->GetScreenRect())) << i;
      }
    }
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(screen.Contains(d.GetScreenRect()));
    EXPECT_EQ(d.SelectedOptionIndex(), -1);
  });  // then the close box
  Press("Command3");
  EXPECT_TRUE(WaitUntil([&] { return player.ScriptsLeft() == 0; }));
  EXPECT_EQ(player.Seen(), std::vector<std::string>{"R&D.dsk"});
  EXPECT_TRUE(ui_.Messages().empty());
  // Closing with the close box leaves the file as it was, yet the row is unticked once its dialog
  // has been shown.
  EXPECT_EQ(Bytes("R&D.dsk"), before);
  EXPECT_EQ(Checks(), std::vector<bool>{false});
}

TEST_F(MenderWindowsTest, TheTickedImagesGetTheDialogInRowOrderAndOnlyYesChanges) {
  Image180("b.dsk");
  Other("c.txt");
  Image180("a.dsk");
  const std::vector<std::uint8_t> before = Bytes("a.dsk");
  Open({"b.dsk", "c.txt", "a.dsk"});
  DialogPlayer player;
  player.Add([&](frmChangeGeometry& d) {
    Click(*Find<wxButton>(d, "Command1"));  // Execute with nothing selected
    EXPECT_TRUE(ui_.Messages().empty());
    // The answer is queued before the click because choosing an option asks for confirmation at
    // once.
    ui_.QueueAnswer(Answer::No);
    Click(*d.Option(1));
    EXPECT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(d.IsModal()) << "No leaves the dialog open";
    // After the No the option is still selected, so Execute asks about it again; this time the
    // answer is Yes and the dialog closes itself.
    ui_.QueueAnswer(Answer::Yes);
    Click(*Find<wxButton>(d, "Command1"));  // Execute, #3 selected
    EXPECT_TRUE(WaitUntil([&] { return !d.IsModal(); }));
  });
  // The second dialog opens only after the first is finished, so the first row can be checked here
  // in its new state.
  player.Add([&](frmChangeGeometry& d) {
    EXPECT_EQ(Text(0, Column::DiskGeometry), "40/1/18x256") << "the first row already shows it";
    ui_.QueueAnswer(Answer::Cancel);
    Click(*d.Option(0));
  });  // then the close box
  Press("Command3");
  EXPECT_TRUE(WaitUntil([&] { return player.ScriptsLeft() == 0; }));
  EXPECT_EQ(player.Seen(), (std::vector<std::string>{"b.dsk", "a.dsk"}));
  std::vector<std::uint8_t> changed = before;
  // From 40/2/9 to 40/1/18, sectors per track, sides and density change and the track count does
  // not. Comparing the whole file shows that no other byte was touched.
  changed[kSectorsPerTrackAt] = 18;
  changed[kSidesAt] = 1;
  changed[kDensityAt] = 2;
  EXPECT_EQ(Bytes("b.dsk"), changed);
  EXPECT_EQ(Bytes("a.dsk"), before);
  EXPECT_EQ(Text(0, Column::TiInfo), "(SS/DD 40T) 180kB");
  EXPECT_EQ(Text(2, Column::DiskGeometry), "40/2/9x256");
  // Both images lose their ticks, even a.dsk, which was cancelled; c.txt got no dialog and keeps
  // its own.
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  // Three questions, answered No, Yes and Cancel; Execute without a selection asked nothing.
  EXPECT_EQ(ui_.Messages().size(), 3u);
}

TEST_F(MenderWindowsTest, AHeaderAtOddsWithItsGeometryGetsAllFourPlaces) {
  // 40*2*18 = 1440 sectors are written, then the header is altered to 9 per track, which accounts
  // for only 720. The options follow the length of the file, as 40/1/36 is 1440 sectors too.
  const std::string path = Image("odd.dsk", 40, 2, 18, 2);
  std::vector<std::uint8_t> bytes = Bytes("odd.dsk");
  bytes[kSectorsPerTrackAt] = 9;  // 40/2/9x256 over 1440 sectors
  WriteFileBytes(path, bytes);
  Open({"odd.dsk"});
  DialogPlayer player;
  player.Add([&](frmChangeGeometry& d) {
    const wxRect inside(wxPoint(0, 0), d.GetClientSize());
    for (std::size_t i = 0; i < kOptionPlaces; ++i) {
      EXPECT_TRUE(d.Option(i)->IsShown()) << i;
      // The option's position is taken through screen coordinates, so the check holds whether it
      // sits directly on the dialog or inside a box.
      const wxRect shown(d.ScreenToClient(d.Option(i)->GetScreenPosition()), d.Option(i)->GetSize());
      EXPECT_TRUE(inside.Contains(shown)) << i << " lies outside the dialog";
    }
    EXPECT_EQ(Utf8(d.Option(3)->GetLabel()), "40/1/36x256    (SS/HD 40T) 360kB  ");
  });
  Press("Command3");
  EXPECT_TRUE(WaitUntil([&] { return player.ScriptsLeft() == 0; }));
}

// The real program's main window with the program's own actions: two
// images chosen through the Geometry button, one's length fixed, the other's
// geometry changed from the pop-up menu, both files checked, and back to
// the main window.
TEST_F(MenderWindowsTest, TheGeometryButtonMendsTwoChosenImages) {
  Image180("cut.dsk", kBadSectorRecordBytes);
  Image("big.dsk", 40, 2, 18, 2);
  std::vector<std::uint8_t> big = Bytes("big.dsk");
  // The settings path lies in the scratch folder, which keeps the test away from a user's own
  // settings. The form is a top-level window and is released with Destroy at the end.
  auto* form = new Form1(dir_.Path() / kSettingsFileName);
  form->Logic().SetActions(ProgramActions(*form));
  form->Show();
  // Queued before the button's event, whose handler asks for the files while it runs.
  ui_.QueueFiles({dir_.File("cut.dsk"), dir_.File("big.dsk")});
  wxCommandEvent geometry(wxEVT_TOOL, ToolId(MainCommand::Geometry));
  form->GetToolBar()->ProcessWindowEvent(geometry);
  // The report is opened by the program here and not by Open, so it is looked up by name among all
  // windows and then tracked for the clean-up and the helpers.
  auto* report = dynamic_cast<frmListFiles*>(wxWindow::FindWindowByName("frmListFiles"));
  ASSERT_NE(report, nullptr);
  Track(report);
  EXPECT_FALSE(form->IsShown());
  EXPECT_EQ(Text(0, Column::Filename), "cut.dsk");
  EXPECT_EQ(Text(1, Column::Filename), "big.dsk");

  // Unticks big.dsk so that only cut.dsk is resized.
  ClickCheckBox(1);
  Press("Command2");
  // Equal to a freshly stamped image, so only the tail went and the contents before it are intact.
  EXPECT_EQ(Bytes("cut.dsk"), test::StampedDisk(40, 2, 9, 1));
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{kResized});

  DialogPlayer player;
  player.Add([&](frmChangeGeometry& d) {
    ui_.QueueAnswer(Answer::Yes);
    Click(*d.Option(0));  // #8, 80/2/9x256
    WaitUntil([&] { return !d.IsModal(); });
  });
  // The fifth choice, as Down passes over the separator: four tick items, then "Change Disk
  // Geometry". The hook is replaced before the right click, so the real menu opens and is worked
  // with keys.
  report->showRightClickMenu = [report](wxMenu& menu) { PopUpAndChoose(*report, menu, 5); };  // "Change Disk Geometry"
  RightClickRow(1);
  EXPECT_TRUE(WaitUntil([&] { return player.ScriptsLeft() == 0; }));
  // 80*2*9 = 1440 sectors, as many as the 40*2*18 before. Sides stay at 2, so just these three
  // header bytes may differ.
  big[kSectorsPerTrackAt] = 9;
  big[kTracksAt] = 80;
  big[kDensityAt] = 1;
  EXPECT_EQ(Bytes("big.dsk"), big);
  EXPECT_EQ(Bytes("cut.dsk").size(), kImageBytes);
  EXPECT_EQ(Text(1, Column::DiskGeometry), "80/2/9x256");
  EXPECT_EQ(Text(1, Column::TiInfo), "(DS/SD 80T) 360kB");

  Press("Command1");
  EXPECT_TRUE(WaitUntil([this] { return report_ == nullptr; }));
  EXPECT_TRUE(form->IsShown());
  form->Destroy();
}

}  // namespace
}  // namespace sx::kestre
