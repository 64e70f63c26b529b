// The real page windows of one wizard, built over a stand-in drive and
// driven by the toolkit events the wizard sends them: their controls, texts,
// identifiers and what they show and store.
#include "app/contact.h"
#include "app/wx/about_box.h"
#include "app/wx/program_icon.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "tests/wizard/gui_driver.h"
#include "ui/scripted_ui.h"
#include "wizard/about.h"
#include "wizard/floppy_wizard.h"
#include "wizard/notices.h"

#include <gtest/gtest.h>

#include "tests/support/geometry.h"

#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/statbmp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace sx::wizard {
namespace {

using formats::Operation;
using testing::GuiDriver;
// Labels become UTF-8 bytes here, so a text such as "3½" compares equal to the UTF-8 literals in
// the expectations.
std::string Utf8(const wxString& s) { return s.utf8_string(); }

// Every test gets a fresh fixture. A test fills settings_, driveFormats_ or chosen_, calls Make(),
// then sends page events through GuiDriver and reads back the controls and settings_. The wizard
// works on these same members: what a page stores on leaving turns up in settings_, and a change
// made to them after Make() is seen at the page's next refresh.
class WizardPagesTest : public ::testing::Test {
 protected:
  // ui_ is declared before use_, so it is already constructed when use_ takes it and is destroyed
  // after use_.
  WizardPagesTest() : settings_(nullptr), use_(ui_) {
    // The lambda reads driveFormats_ afresh at each call and returns a copy, so a test may fill
    // the list before or after Make(), as long as it does so before the page asks for the formats.
    access_.queryFormats = [this](const std::string&) { return driveFormats_; };
    // Detection finds nothing for any drive, so a page that lists formats has only driveFormats_
    // to go by.
    access_.detect = [](const std::string&, bool) { return std::optional<DISK_GEOMETRY>(); };
  }
  // Destroy() on a top-level window only queues the deletion; ProcessIdle() carries it out.
  // Without it the wizard would outlive settings_, chosen_ and access_, which go away right after
  // this body. wizard_ is still null when a test ends before calling Make().
  ~WizardPagesTest() override {
    if (wizard_) wizard_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Call this once per test, after setting whatever the controls take at construction, such as the
  // operation, drive and file name. A second call would overwrite wizard_, and the first wizard
  // would never be destroyed.
  FloppyWizard& Make() {
    wizard_ = new FloppyWizard(kWizardTitle, settings_, chosen_, access_);
    return *wizard_;
  }

  // The labels of the page's static texts, in creation order.
  static std::vector<std::string> Texts(wxWindow* page) {
    // Only direct children are looked at, and GetLabel() keeps the mnemonic codes, so an ampersand
    // meant to be seen appears as "&&" in the expected texts.
    std::vector<std::string> texts;
    for (wxWindow* child : page->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(Utf8(text->GetLabel()));
    }
    return texts;
  }
  template <typename T>
  static T* Control(wxWindow* page, int id) {
    // The result is null both when no window has the identifier and when the one found is of
    // another class, so one null check covers both.
    return dynamic_cast<T*>(page->FindWindow(id));
  }

  WizardSettings settings_;
  ChosenFormat chosen_{};
  ui::ScriptedUi ui_;
  ui::ScopedUi use_;
  DriveAccess access_;
  std::vector<DISK_GEOMETRY> driveFormats_;
  // A plain pointer because wxWidgets deletes the window itself after Destroy(); it must not be
  // deleted directly.
  FloppyWizard* wizard_ = nullptr;
};

TEST_F(WizardPagesTest, WelcomePageTextsAndButtons) {
  WelcomePage* page = Make().Welcome();
  EXPECT_EQ(Texts(page),
            (std::vector<std::string>{
                "Welcome to the Sectorix Wizard!\n",
                "This allows you to read non-standard floppy disk formats\n"
                "on a standard PC running Windows NT/2000/XP.\n\n"
                "3½\", 5¼\", Single, Double, and High Density are supported.",
                "For the extended disk formats, you\nshould install the Sectorix disk driver.\n"}));
  const std::pair<int, const char*> buttons[] = {{101, "&About/Donate..."},
                                                 {103, "&Test installation..."}};
  for (auto [id, label] : buttons) {
    auto* button = Control<wxButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(Utf8(button->GetLabel()), label);
  }
  EXPECT_EQ(page->GetPrev(), nullptr);
  EXPECT_EQ(page->GetNext(), wizard_->Function());
}

TEST_F(WizardPagesTest, FunctionPageChoicesInThreeRowsAndDescriptions) {
  settings_.operation = Operation::Format;
  FunctionPage* page = Make().Function();
  wxRadioBox* choice = Control<wxRadioBox>(page, 104);
  ASSERT_EQ(choice, page->Choice());
  ASSERT_EQ(choice->GetCount(), 4u);
  const char* labels[] = {"Read disk", "Write disk", "Format disk", "Diagnostics"};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Utf8(choice->GetString(i)), labels[i]);
  EXPECT_EQ(Utf8(choice->GetLabel()), "");
  // Filled column by column: "Diagnostics" starts the second column.
  EXPECT_TRUE(choice->HasFlag(wxRA_SPECIFY_ROWS));
  EXPECT_EQ(choice->GetRowCount(), 3u);
  EXPECT_EQ(Texts(page), (std::vector<std::string>{
                             "What would you like to do?\n",
                             "Use the Diagnose option if your format is unrecognised."}));

  // Showing the page carries settings_ into the controls: Operation::Format selects index 2,
  // "Format disk", and the description follows that index.
  GuiDriver::ShowPage(page);
  EXPECT_EQ(choice->GetSelection(), 2);
  EXPECT_EQ(Utf8(page->Description()->GetLabel()), FunctionChoices()[2].description);
  choice->SetSelection(3);
  // The new selection reaches settings_ only when the page is left; SetSelection() by itself sends
  // no event.
  EXPECT_TRUE(GuiDriver::LeavePage(page, false));
  EXPECT_EQ(settings_.operation, Operation::Diagnostics);
}

TEST_F(WizardPagesTest, DrivePageBoxesRowsAndWhatItStores) {
  settings_.operation = Operation::Format;
  // The drive is stored as a zero-based index: 1 is the second row, "Floppy Disk Drive B:".
  settings_.drive = 1;
  settings_.skipBadSectors = false;
  settings_.verifyWhileFormat = true;
  DrivePage* page = Make().Drive();
  const char* labels[] = {"Skip &bad sectors", "&Write bad sectors as 0xFF",
                          "&Automatically detect format", "Use &slow step rate",
                          "Verify while formatting"};
  // The loop index picks both the option and its label, so a new option needs an entry here and in
  // shownForFormat below, at the same position.
  for (int i = 0; i < kDriveOptionCount; ++i) {
    EXPECT_EQ(Utf8(page->Option(i)->GetLabel()), labels[i]);
  }
  EXPECT_EQ(Control<wxCheckBox>(page, 105), page->Option(kSkipBadSectors));
  EXPECT_FALSE(page->Option(kVerifyWhileFormat)->IsEnabled());
  wxListBox* drives = page->Drives();
  ASSERT_EQ(drives->GetCount(), 2u);
  EXPECT_EQ(Utf8(drives->GetString(0)), "Floppy Disk Drive A:");
  EXPECT_EQ(Utf8(drives->GetString(1)), "Floppy Disk Drive B:");
  EXPECT_EQ(drives->GetSelection(), 1);
  EXPECT_FALSE(drives->HasMultipleSelection());
  EXPECT_GE(drives->GetMinSize().x, 100);
  EXPECT_GE(drives->GetMinSize().y, 32);
  // Before the page is shown the heading already follows the operation, while the bottom line
  // still has its wording for reading; it changes to "to format" on showing.
  EXPECT_EQ(Utf8(page->Heading()->GetLabel()), "Select a drive to format:\n");
  EXPECT_EQ(Utf8(page->Bottom()->GetLabel()), "Insert the disk to be read before clicking 'Next'.");

  GuiDriver::ShowPage(page);
  const bool shownForFormat[] = {false, false, false, true, true};
  for (int i = 0; i < kDriveOptionCount; ++i) EXPECT_EQ(page->Option(i)->IsShown(), shownForFormat[i]) << i;
  EXPECT_TRUE(page->Option(kVerifyWhileFormat)->GetValue());
  // Verifying stays greyed out even though settings_ has it ticked: the value is displayed but
  // cannot be changed here.
  EXPECT_FALSE(page->Option(kVerifyWhileFormat)->IsEnabled());
  EXPECT_FALSE(page->Option(kMarkBadSectors)->IsEnabled());
  EXPECT_EQ(Utf8(page->Bottom()->GetLabel()), "Insert the disk to format before clicking 'Next'.");

  // Ticking "Skip &bad sectors" enables its companion, without ticking it.
  page->Option(kSkipBadSectors)->SetValue(true);
  // SetValue() changes the box without sending an event, so the click is built by hand with the
  // identifier, source and checked state of a real one.
  wxCommandEvent click(wxEVT_CHECKBOX, 105);
  click.SetEventObject(page->Option(kSkipBadSectors));
  click.SetInt(1);
  page->Option(kSkipBadSectors)->ProcessWindowEvent(click);
  EXPECT_TRUE(page->Option(kMarkBadSectors)->IsEnabled());

  drives->SetSelection(1);
  EXPECT_TRUE(GuiDriver::LeavePage(page, true));
  EXPECT_EQ(settings_.drive, 1);
  EXPECT_TRUE(settings_.skipBadSectors);
  // Drive index 1 becomes the letter B, and from it the Windows device path \\.\B: is formed.
  EXPECT_EQ(wizard_->DriveName(), "B:");
  EXPECT_EQ(wizard_->DevicePath(), "\\\\.\\B:");
}

TEST_F(WizardPagesTest, FormatPageFilterListAndHint) {
  settings_.operation = Operation::Format;
  // The second argument is the format identifier. The other four multiply to the capacity: 80 × 2
  // × 18 × 512 = 1,474,560 bytes for the first and 40 × 2 × 9 × 256 = 184,320 for the TI format.
  driveFormats_ = {support::Geometry(80, 2, 2, 18, 512), support::Geometry(40, formats::kTiDsSd40, 2, 9, 256)};
  FormatPage* page = Make().Format();
  wxChoice* filter = Control<wxChoice>(page, 106);
  ASSERT_EQ(filter, page->Filter());
  const auto items = formats::NameFilter::Items();
  ASSERT_EQ(filter->GetCount(), items.size());
  for (unsigned i = 0; i < items.size(); ++i) EXPECT_EQ(Utf8(filter->GetString(i)), items[i]);
  EXPECT_EQ(filter->GetSelection(), 0);
  // One sentence is split over two static texts, so both halves are checked in creation order.
  EXPECT_EQ(Texts(page).front(), "Select a format to format this disk with (");
  EXPECT_EQ(Texts(page)[1], "formats listed):");
  EXPECT_GE(page->List()->GetMinSize().x, 350);
  EXPECT_GE(page->List()->GetMinSize().y, 150);
  EXPECT_TRUE(page->List()->HasFlag(wxLB_HSCROLL));
  EXPECT_FALSE(page->List()->HasMultipleSelection());

  GuiDriver::ShowPage(page);
  // Six names of identifier 2, then the TI format; nothing under the list.
  EXPECT_EQ(page->List()->GetCount(), 7u);
  EXPECT_FALSE(page->Hint()->IsShown());

  // Only the TI rows stay under "only TI-99/4A".
  filter->SetSelection(filter->FindString("only TI-99/4A"));
  // SetSelection() sends no event either. This one carries no index, so the page has to take the
  // chosen filter from the control itself.
  wxCommandEvent changed(wxEVT_CHOICE, 106);
  changed.SetEventObject(filter);
  filter->ProcessWindowEvent(changed);
  ASSERT_EQ(page->List()->GetCount(), 1u);
  // Refilling the list also selects a row, so the page has a current format again after the old
  // rows are gone.
  EXPECT_EQ(page->List()->GetSelection(), 0);

  // The page is not shown again here; sending the filter event is enough to rebuild the list from
  // the settings as they are now. Reading without automatic detection adds the custom row at the
  // end and brings up the hint.
  settings_.operation = Operation::Read;
  settings_.autoDetectFormat = false;
  filter->SetSelection(0);
  filter->ProcessWindowEvent(changed);
  EXPECT_EQ(Utf8(page->List()->GetString(page->List()->GetCount() - 1)),
            "Unknown uniform custom format");
  EXPECT_TRUE(page->Hint()->IsShown());
  EXPECT_EQ(Utf8(page->Hint()->GetLabel()), "Try the pre-defined formats before selecting 'custom'.");
}

TEST_F(WizardPagesTest, FilePageControlsAndTexts) {
  settings_.operation = Operation::Write;
  settings_.fileName = "C:\\Temp\\Drive.img";
  FilePage* page = Make().File();
  wxChoice* layouts = Control<wxChoice>(page, 108);
  ASSERT_EQ(layouts, page->Layouts());
  // These six entries only stand in until the page is shown, when the layouts that suit the chosen
  // geometry are filled in.
  ASSERT_EQ(layouts->GetCount(), 6u);
  const char* placeholders[] = {"one", "two", "three", "four", "five", "six"};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(Utf8(layouts->GetString(i)), placeholders[i]);
  auto* browse = Control<wxButton>(page, 107);
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(Utf8(browse->GetLabel()), "B&rowse...");
  EXPECT_FALSE(page->File()->IsMultiLine());
  EXPECT_EQ(Utf8(page->File()->GetValue()), "C:\\Temp\\Drive.img");
  EXPECT_EQ(Texts(page), (std::vector<std::string>{
                             "Select the name && format of the file to write to the disk:\n",
                             "File: ", "", "(Only file formats compatible with the disk format are shown)"}));

  // Set after Make() on purpose: the page must pick up the geometry at the moment it is shown, as
  // it does when the user has just chosen a format on the page before.
  chosen_.geometry = support::Geometry(40, formats::kTiDsSd40, 2, 9, 256);
  GuiDriver::ShowPage(page);
  EXPECT_EQ(Utf8(page->Heading()->GetLabel()),
            "Select the name && format for the file to write to the disk:\n");
  ASSERT_NE(layouts->FindString("TI-99/4A V9T9 dsk format (*.dsk)"), wxNOT_FOUND);
}

// wxGTK presses the default button (Next or Finish) for an Enter in a text
// field that nobody handles; in the wizard every field's Enter is taken.
TEST_F(WizardPagesTest, EnterInAnyTextFieldIsTakenBeforeTheDefaultButton) {
  FloppyWizard& w = Make();
  std::vector<wxTextCtrl*> fields;
  // A std::function, since the lambda has to call itself. It descends through all children, so
  // fields on pages not currently shown are collected too.
  std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(window)) fields.push_back(field);
    for (wxWindow* child : window->GetChildren()) collect(child);
  };
  collect(&w);
  // With no fields the loop below would pass without checking anything.
  ASSERT_FALSE(fields.empty());
  for (wxTextCtrl* field : fields) {
    // Without this style wxWidgets does not generate wxEVT_TEXT_ENTER for the field, and a handler
    // for it would never run.
    EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    EXPECT_TRUE(field->ProcessWindowEvent(enter));
  }
}

TEST_F(WizardPagesTest, AboutBoxHeadingLinesNoticeAndButton) {
  FloppyWizard& w = Make();
  // The box is a local child of the wizard and is never shown. It is destroyed at the end of the
  // test, before the fixture destroys its parent.
  app::AboutBox box(&w, kWizardTitle, AboutHeading(), kAboutNotice, AboutLines());
  EXPECT_EQ(Utf8(box.GetTitle()), "About Sectorix Wizard");
  EXPECT_TRUE(box.HasFlag(wxCAPTION));
  EXPECT_TRUE(box.HasFlag(wxSYSTEM_MENU));
  EXPECT_TRUE(box.HasFlag(wxRESIZE_BORDER));
  auto* ok = Control<wxButton>(&box, wxID_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(Utf8(ok->GetLabel()), "&OK");
  bool picture = false;
  // Texts() does not serve here because it returns labels with their mnemonic codes;
  // GetLabelText() gives the text as the user sees it.
  std::vector<std::string> texts;
  for (wxWindow* child : box.GetChildren()) {
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) {
      picture = bitmap->GetBitmap().GetWidth() == 32 && bitmap->GetBitmap().GetHeight() == 32;
    }
    // Shown as they are: an e-mail address or a URL has no mnemonic.
    if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(Utf8(text->GetLabelText()));
  }
  EXPECT_TRUE(picture);
  const std::string web = app::kMakerWebAddress;
  const std::vector<std::string> expected = {
      "Sectorix Wizard v2.2\nBuild ID: c",
      "GUI API: Windows (Win32)",
      "OS: Windows",
      "",
      "Download from: " + web,
      "Contact: " + std::string(app::kSupportEmail),
      "More information at: " + web,
      "",
      "Useful? PLEASE DONATE using PayPal to:",
      app::kDonationEmail,
      kAboutNotice};
  // The loop indexes expected by the position in texts, so unequal sizes must stop the test first.
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // An empty line holds a blank so that it keeps its height.
    const std::string shown = texts[i] == " " ? "" : texts[i];
    EXPECT_EQ(shown, expected[i]) << i;
  }
}

TEST_F(WizardPagesTest, ProgramIconInBothSizesOnTheWindowAndAsTheWizardsBitmap) {
  const wxIconBundle icons = app::ProgramIcons();
  ASSERT_EQ(icons.GetIconCount(), 2u);
  for (int size : {32, 16}) {
    // FALLBACK_NONE makes the bundle return an invalid icon unless this exact size is present;
    // otherwise a nearby or system size could hide a missing one.
    const wxIcon icon = icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
    ASSERT_TRUE(icon.IsOk()) << size;
    EXPECT_EQ(icon.GetWidth(), size);
  }
  FloppyWizard& w = Make();
  EXPECT_EQ(w.GetIcons().GetIconCount(), 2u);
  EXPECT_EQ(w.GetBitmap().GetWidth(), 32);
  EXPECT_EQ(w.GetBitmap().GetHeight(), 32);
}

TEST_F(WizardPagesTest, PagesHaveNoBitmapOfTheirOwnAndOneVerticalSizer) {
  FloppyWizard& w = Make();
  // The list type is spelled out because the pages are of different classes, from which no common
  // element type can be deduced.
  for (wxWizardPage* page : std::initializer_list<wxWizardPage*>{
           w.Welcome(), w.Function(), w.Drive(), w.Diagnostics(), w.Format(), w.File()}) {
    // A page without a bitmap gets the wizard's own, so the program icon appears beside each of
    // these pages.
    EXPECT_FALSE(page->GetBitmap().IsOk());
    auto* sizer = dynamic_cast<wxBoxSizer*>(page->GetSizer());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(sizer->GetOrientation(), wxVERTICAL);
  }
  EXPECT_EQ(Utf8(w.GetTitle()), "Sectorix Wizard");
  EXPECT_EQ(w.DriveName(), "A:");
  EXPECT_EQ(w.DevicePath(), "\\\\.\\A:");
  EXPECT_EQ(w.Layouts(), nullptr);
}

// Alt+letter as the toolkit hands it to the wizard before anything else.
bool PressAlt(FloppyWizard& w, char letter) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = letter;
  key.SetAltDown(true);
  key.SetEventObject(&w);
  w.ProcessWindowEvent(key);
  // A handler that does not want the key calls Skip(), so an event left unskipped means the wizard
  // took the letter.
  return !key.GetSkipped();
}

TEST_F(WizardPagesTest, AltLettersPressTheWizardsButtonsUnlessAPageControlClaimsThem) {
  FloppyWizard& w = Make();
  ASSERT_TRUE(w.ShowPage(w.Function()));
  EXPECT_TRUE(PressAlt(w, 'B'));  // "< &Back"
  EXPECT_EQ(w.GetCurrentPage(), w.Welcome());
  // The page's own letters are its own.
  EXPECT_FALSE(PressAlt(w, 'A'));  // "&About/Donate..."
  EXPECT_EQ(w.GetCurrentPage(), w.Welcome());

  // A disabled button is not pressed.
  ASSERT_TRUE(w.ShowPage(w.Function()));
  // The page stays as it is, so only the button's state differs from the Alt+B that worked above.
  w.FindWindow(wxID_BACKWARD)->Disable();
  EXPECT_FALSE(PressAlt(w, 'B'));
  EXPECT_EQ(w.GetCurrentPage(), w.Function());

  // wxWizard sets the state of Back anew when the page changes, so the refusal of Alt+B that
  // follows comes from the drive page's check box and not from the Disable() above.
  EXPECT_TRUE(PressAlt(w, 'N'));  // "&Next >"
  EXPECT_EQ(w.GetCurrentPage(), w.Drive());
  // "Skip &bad sectors" takes B before Back does.
  EXPECT_FALSE(PressAlt(w, 'B'));
  EXPECT_EQ(w.GetCurrentPage(), w.Drive());
  // Control and Alt together are not a mnemonic.
  wxKeyEvent both(wxEVT_CHAR_HOOK);
  // Built by hand because PressAlt() sets Alt alone. Windows reports AltGr as Control and Alt
  // together, so taking this key could swallow characters typed with AltGr.
  both.m_keyCode = 'N';
  both.SetAltDown(true);
  both.SetControlDown(true);
  w.ProcessWindowEvent(both);
  EXPECT_TRUE(both.GetSkipped());
  EXPECT_EQ(w.GetCurrentPage(), w.Drive());
}

}  // namespace
}  // namespace sx::wizard
