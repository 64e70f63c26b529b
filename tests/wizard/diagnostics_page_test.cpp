// The diagnostics page window, driven by the toolkit events the wizard sends
// it. The diagnostics themselves are stand-ins; their own tests are in
// tests/diagnostics.
#include "wizard/diagnostics_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/notices.h"
#include "tests/wizard/gui_driver.h"
#include "ui/scripted_ui.h"

#include <wx/app.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

namespace sx::wizard {

using diagnostics::DiagnosticActions;
using diagnostics::DiagnosticChoices;
using diagnostics::DiagnosticTarget;
using testing::GuiDriver;

namespace {

class DiagnosticsPageTest : public ::testing::Test {
 protected:
  DiagnosticsPageTest() : settings_(nullptr) {
    wizard_ = new wxWizard(nullptr, wxID_ANY, "Sectorix Wizard");
    drivePage_ = new wxWizardPageSimple(wizard_);
  }
  ~DiagnosticsPageTest() override {
    // Destroy only queues a top-level window for deletion, and idle processing then deletes it
    // with its child pages. Doing both here removes the page while the settings and vectors its
    // actions refer to still exist.
    wizard_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // The wizard is the page's parent and deletes it, so callers must not.
  DiagnosticsPage* MakePage() {
    DiagnosticActions a;
    a.driveSummary = [this] { ran_.push_back("summary"); };
    a.biosDriveTypes = [this] { ran_.push_back("bios"); };
    a.testDisk = [this](const DiagnosticTarget& t) {
      ran_.push_back("test");
      targets_.push_back(t);
    };
    // The map name goes in and out: the incoming name is logged before it is overwritten, which
    // lets a test see whether the page keeps "chosen.sxm" for the next run.
    a.diskMap = [this](const DiagnosticTarget& t, std::string& mapFile) {
      ran_.push_back("map " + mapFile);
      targets_.push_back(t);
      mapFile = "chosen.sxm";
    };
    a.notAvailable = [this] { ran_.push_back("not available"); };
    return new DiagnosticsPage(wizard_, Sel(), drivePage_, std::move(a));
  }
  // The tests change settings_ and run_ after the page is built and expect it to notice, so the
  // selection has to refer to these members and not hold copies.
  Selection Sel() { return {settings_, chosen_, run_}; }

  static std::string Description(DiagnosticsPage* page) {
    return page->Description()->GetLabel().utf8_string();
  }

  WizardSettings settings_;
  ChosenFormat chosen_;
  RunState run_;
  wxWizard* wizard_;
  wxWizardPageSimple* drivePage_;
  std::vector<std::string> ran_;
  std::vector<DiagnosticTarget> targets_;
};

TEST_F(DiagnosticsPageTest, BuiltWithSixFunctionsInTwoColumns) {
  DiagnosticsPage* page = MakePage();
  wxRadioBox* box = page->Choice();
  EXPECT_EQ(box->GetId(), 113);
  ASSERT_EQ(box->GetCount(), 6u);
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_EQ(box->GetString(i).utf8_string(), DiagnosticChoices()[i].label);
  // Three rows, so indices 0 to 2 fill the first column.
  EXPECT_TRUE(box->HasFlag(wxRA_SPECIFY_ROWS));
  EXPECT_EQ(box->GetRowCount(), 3u);
  EXPECT_EQ(Description(page),
            "Test the installation of the Sectorix driver.\nLook for 'Extended formats supported'.");
  EXPECT_EQ(page->GetPrev(), drivePage_);
  // With no next page the wizard ends here, so Next has nowhere to go and can serve to run the
  // function.
  EXPECT_EQ(page->GetNext(), nullptr);
  EXPECT_NE(page->GetSizer(), nullptr);
}

TEST_F(DiagnosticsPageTest, ShownWithTheStoredFunctionAndItsDescription) {
  DiagnosticsPage* page = MakePage();
  // Index 9 is past the six choices and falls back to 0. It comes after 4, so the box must really
  // be moved back to 0 and not just keep its first selection.
  const std::pair<std::int32_t, int> cases[] = {{4, 4}, {9, 0}, {5, 5}};
  for (const auto& [stored, selected] : cases) {
    settings_.diagFunction = stored;
    GuiDriver::ShowPage(page);
    EXPECT_EQ(page->Choice()->GetSelection(), selected) << stored;
    EXPECT_EQ(Description(page), DiagnosticChoices()[selected].description) << stored;
  }
  // A negative value leaves the box as it was.
  GuiDriver::Choose(page->Choice(), 2);
  // The box was moved from 5 to 2 first, so neither a fallback to 0 nor a leftover 5 could pass.
  settings_.diagFunction = -3;
  GuiDriver::ShowPage(page);
  EXPECT_EQ(page->Choice()->GetSelection(), 2);
  EXPECT_EQ(Description(page), DiagnosticChoices()[2].description);
}

TEST_F(DiagnosticsPageTest, ChoosingAFunctionShowsItsDescription) {
  DiagnosticsPage* page = MakePage();
  GuiDriver::ShowPage(page);
  for (int choice : {3, 5, 0}) {
    GuiDriver::Choose(page->Choice(), choice);
    EXPECT_EQ(Description(page), DiagnosticChoices()[choice].description);
  }
  // Choosing only changes the text; an action waits for Next.
  EXPECT_TRUE(ran_.empty());
}

TEST_F(DiagnosticsPageTest, ForwardRunsTheFunctionAndStaysBackLeaves) {
  DiagnosticsPage* page = MakePage();
  GuiDriver::ShowPage(page);
  GuiDriver::Choose(page->Choice(), 3);
  // Drive and step rate are set after the page was shown, so the target has to be put together
  // when Next is pressed.
  run_.driveName = "B:";
  run_.devicePath = "\\\\.\\B:";
  settings_.slowStepRate = true;
  // False means the page vetoed the move: the wizard stays, and the same function can be run
  // again.
  EXPECT_FALSE(GuiDriver::LeavePage(page, true));
  EXPECT_FALSE(GuiDriver::LeavePage(page, true));
  EXPECT_EQ(ran_, (std::vector<std::string>{"test", "test"}));
  EXPECT_EQ(settings_.diagFunction, 3);
  ASSERT_EQ(targets_.size(), 2u);
  EXPECT_EQ(targets_[0].driveName, "B:");
  EXPECT_EQ(targets_[0].devicePath, "\\\\.\\B:");
  EXPECT_TRUE(targets_[0].slowStepRate);
  EXPECT_EQ(targets_[0].parent, ui::Parent::Of(static_cast<wxWindow*>(page)));

  GuiDriver::Choose(page->Choice(), 4);
  EXPECT_FALSE(GuiDriver::LeavePage(page, true));
  EXPECT_FALSE(GuiDriver::LeavePage(page, true));
  // Entries 0 and 1 are the two disk tests. The first map run gets the default name, the second
  // the name the first one wrote back.
  EXPECT_EQ(ran_[2], "map Disk.sxm");
  EXPECT_EQ(ran_[3], "map chosen.sxm");

  ran_.clear();
  GuiDriver::Choose(page->Choice(), 1);
  // Back is allowed and runs nothing, yet the choice is still stored.
  EXPECT_TRUE(GuiDriver::LeavePage(page, false));
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(settings_.diagFunction, 1);
}

TEST_F(DiagnosticsPageTest, DriverPageShowsTheSharedNoticeForMissingFunctions) {
  // The scripted UI must outlive the scope that installs it, hence this order. The page is built
  // without an action set here, so its own default actions answer.
  ui::ScriptedUi ui;
  ui::ScopedUi use(ui);
  auto* page = new DiagnosticsPage(wizard_, Sel(), drivePage_);
  GuiDriver::ShowPage(page);
  GuiDriver::Choose(page->Choice(), 5);
  EXPECT_FALSE(GuiDriver::LeavePage(page, true));
  const auto boxes = ui.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Invalid Function");
  EXPECT_EQ(boxes[0].text, app::NotAvailableText());
  EXPECT_EQ(boxes[0].icon, ui::Icon::Error);
  EXPECT_EQ(boxes[0].parent, ui::Parent::None());
}

}  // namespace
}  // namespace sx::wizard
