// The real wizard program on emulated drives, driven from inside its modal
// loop: settings in a temporary home, the introduction warning, a TI-99/4A
// disk read into a V9T9 image with automatic detection.
#include "app/wx/config_store.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "tests/wizard/gui_driver.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"
#include "ui/wx/wx_ui.h"
#include "wizard/command_line.h"
#include "wizard/notices.h"
#include "wizard/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace sx::wizard {
namespace {

using testing::GuiDriver;

// A file that can't be opened gives an empty vector, which the size check in the caller then
// reports.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own home folder, so the default store starts out absent, and an emulated
// drive A: holding a patterned TI-99/4A disk. Tests queue steps on a GuiDriver, run the whole
// program, and then look at the message boxes, the transfer results, the disk and the stored
// settings.
class WizardProgramTest : public ::testing::Test {
 protected:
  WizardProgramTest() {
    // The earlier HOME is copied before it is replaced, for the destructor to put back.
    const char* home = std::getenv("HOME");
    if (home) savedHome_ = home;
    ::setenv("HOME", home_.Path().c_str(), 1);
    ui::SetCurrent(&ui_);
    drives_.SetDriveKind('A', emulator::DriveKind::k525DD40);
    // The pattern number makes images differ: tests use 7 for the disk here and others, such as 55
    // and 99, for contents that must be told apart from it.
    disk_ = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kTiDsSd40), 7);
    drives_.InsertRaw('A', disk_, formats::kTiDsSd40);
    drives_.Apply();
  }
  ~WizardProgramTest() override {
    // Clears the current UI before the member ui_ is destroyed, so that no pointer to it is left
    // behind.
    ui::SetCurrent(nullptr);
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
  }

  // The program as sectorix-wizard runs it, over the default store.
  void RunProgram(const std::vector<std::string>& args = {"sectorix-wizard"}) {
    RunProgramWith(driver_, args);
  }
  // Runs the program to its end with a given driver. The program object is local, so it is
  // destroyed before this returns and the callers can check what it saved.
  void RunProgramWith(GuiDriver& driver,
                      const std::vector<std::string>& args = {"sectorix-wizard"}) {
    WizardProgram program(app::OpenDefaultStore(kStoreAppName));
    // Called for each wizard run within the program, so pagesSeen_ gets one entry per run and the
    // driver is attached to each run's wizard anew.
    program.beforeRun = [this, &driver](FloppyWizard& w) {
      pagesSeen_.push_back(w.GetCurrentPage());
      driver.Attach(w);
    };
    program.afterTransfer = [this](const formats::TransferResult& r) { results_.push_back(r); };
    program.Run(args);
  }

  // Opens the file by its path rather than through OpenDefaultStore, so it also checks where the
  // default store puts it. A missing key gives nullopt, which differs from a stored 0.
  std::optional<std::int32_t> Stored(const std::string& key) {
    auto store = app::OpenFileStore(StoreFile());
    store->SetPath(kSettingsPath);
    std::int32_t v = 0;
    if (!store->ReadNumber(key, v)) return std::nullopt;
    return v;
  }
  std::optional<std::string> StoredText(const std::string& key) {
    auto store = app::OpenFileStore(StoreFile());
    store->SetPath(kSettingsPath);
    std::string v;
    if (!store->ReadText(key, v)) return std::nullopt;
    return v;
  }
  // The default store is a hidden file in the home folder: a dot followed by the application name.
  std::string StoreFile() const { return home_.File(std::string(".") + kStoreAppName); }

  sx::support::TempDir home_;
  std::optional<std::string> savedHome_;
  emulator::TestDrives drives_;
  std::vector<std::uint8_t> disk_;
  ui::WxUi ui_;
  GuiDriver driver_;
  // The page at which each run started. Tests use only how many there are, as the pages themselves
  // may be gone once the program has ended.
  std::vector<wxWindow*> pagesSeen_;
  std::vector<formats::TransferResult> results_;
};

// Follows one read from the welcome page to the finished image, then checks the boxes, the byte
// order and the saved settings. A step returns false while its page is not yet showing and is
// tried again; true moves on to the next step.
TEST_F(WizardProgramTest, ReadsTiDiskIntoV9T9ImageWithDetection) {
  const std::string image = home_.File("disk.img");
  std::string fieldAfterLayout;
  std::vector<std::string> formatRows;
  bool finishOnFilePage = false;

  driver_.AddRun({
      GuiDriver::OnPage(&FloppyWizard::Welcome, &GuiDriver::Next),
      [](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Function()) return false;
        // Entry 0 is Read; the stored Defaults/Function is checked against the same number at the
        // end.
        GuiDriver::Choose(w.Function()->Choice(), 0);
        GuiDriver::Next(w);
        return true;
      },
      [](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Drive()) return false;
        w.Drive()->Drives()->SetSelection(0);
        w.Drive()->Option(kAutoDetect)->SetValue(true);
        GuiDriver::Next(w);
        return true;
      },
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Format()) return false;
        // The rows are copied now, while the page exists; they are compared after the program has
        // ended.
        for (unsigned i = 0; i < w.Format()->List()->GetCount(); ++i) {
          formatRows.push_back(w.Format()->List()->GetString(i).utf8_string());
        }
        GuiDriver::Next(w);
        return true;
      },
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.File()) return false;
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        w.File()->File()->ChangeValue(wxString::FromUTF8(image));
        wxChoice* layouts = w.File()->Layouts();
        const int v9t9 = layouts->FindString("TI-99/4A V9T9 dsk format (*.dsk)");
        // Without this layout the step never completes, and the StepsLeft check after the run
        // reports it.
        if (v9t9 == wxNOT_FOUND) return false;
        GuiDriver::Choose(layouts, v9t9);
        // Read after the layout was chosen: by then the name must have gone from disk.img to
        // disk.dsk.
        fieldAfterLayout = w.File()->File()->GetValue().utf8_string();
        auto* forward = dynamic_cast<wxButton*>(w.FindWindow(wxID_FORWARD));
        // The label is taken before Next is pressed, since this press ends the wizard run.
        finishOnFilePage = forward && forward->GetLabel().Contains("Finish");
        GuiDriver::Next(w);  // Finish
        return true;
      },
  });
  // After a finished operation the wizard runs again, now from the function page. Cancelling there
  // ends the program.
  driver_.AddRun({GuiDriver::OnPage(&FloppyWizard::Function, &GuiDriver::Cancel)});

  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);

  // The introduction warning came first, then only the final message.
  ASSERT_EQ(driver_.Boxes().size(), 2u);
  EXPECT_EQ(driver_.Boxes()[0].caption, "Welcome to Sectorix");
  EXPECT_EQ(driver_.Boxes()[0].text, kIntroText);
  EXPECT_TRUE(driver_.Boxes()[0].style & wxICON_EXCLAMATION);
  EXPECT_EQ(driver_.Boxes()[1].caption, "Sectorix Wizard");
  EXPECT_EQ(driver_.Boxes()[1].text, "Reading completed successfully.");
  EXPECT_TRUE(driver_.Boxes()[1].style & wxICON_INFORMATION);

  // Detection named the disk; the user's layout choice set the extension.
  EXPECT_EQ(formatRows, std::vector<std::string>{"TI-99/4A DS/SD 40T SngStep"});
  const std::string dsk = home_.File("disk.dsk");
  EXPECT_EQ(fieldAfterLayout, dsk);
  EXPECT_TRUE(finishOnFilePage);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].outcome, formats::TransferOutcome::Succeeded);

  // V9T9 order: head 0 outwards, then head 1 inwards from the last cylinder.
  const std::vector<std::uint8_t> file = ReadFile(dsk);
  ASSERT_EQ(file.size(), disk_.size());
  // Bytes in a track: 9 sectors of 256 make 2304, and 80 such tracks make the 184320 bytes of the
  // image.
  const std::size_t track = 9 * 256;
  // Compares track by track. The disk image alternates heads, so cylinder c, head h is its track
  // 2c + h. File tracks 0 and 39 are disk tracks 0 and 78; file track 40 is cylinder 39 on head 1,
  // disk track 79; file track 79 is cylinder 0 on head 1, disk track 1.
  for (std::size_t n = 0; n < 80; ++n) {
    const std::size_t cylinder = n < 40 ? n : 79 - n;
    const std::size_t head = n < 40 ? 0 : 1;
    const std::size_t diskTrack = cylinder * 2 + head;
    ASSERT_TRUE(std::equal(file.begin() + n * track, file.begin() + (n + 1) * track,
                           disk_.begin() + diskTrack * track))
        << "file track " << n;
  }

  // Both runs: the welcome page first, then the function page.
  ASSERT_EQ(pagesSeen_.size(), 2u);

  // What the program left in the store at exit.
  EXPECT_EQ(Stored("Options/DisplayIntroWarning"), 0);
  EXPECT_EQ(Stored("Options/DisplayFormatWarning"), 1);
  EXPECT_EQ(Stored("Options/SaveSettingsOnExit"), 1);
  EXPECT_EQ(Stored("Options/RestoreSettingsOnStartup"), 1);
  EXPECT_EQ(Stored("Defaults/Function"), 0);
  EXPECT_EQ(Stored("Defaults/Drive"), 0);
  // The ID comes from the detection, as no format was stored before the run.
  EXPECT_EQ(Stored("Defaults/FormatID"), static_cast<std::int32_t>(formats::kTiDsSd40));
  EXPECT_EQ(Stored("Defaults/FormatDescrIndex"), 0);
  // The name is saved with the extension the layout gave it, not as it was typed.
  EXPECT_EQ(StoredText("Defaults/Filename"), dsk);
  EXPECT_EQ(StoredText("Defaults/FileFormat"), "TI-99/4A V9T9 dsk format (*.dsk)");
  EXPECT_EQ(Stored("Defaults/AutoDetectFormat"), 1);
}

// Started and cancelled at the welcome page: what the introduction warning
// and the store look like afterwards, for the store's earlier contents.
TEST_F(WizardProgramTest, CancelledAtTheWelcomePageTheStoreFollowsTheLoadAndSaveRules) {
  using Keys = std::map<std::string, std::optional<std::int32_t>>;
  // Expected store after a first start that is cancelled at once. Every number key is present,
  // since saving writes the defaults too, and DisplayIntroWarning is already 0 because the warning
  // has been shown.
  const Keys defaults = {
      {"Options/RestoreSettingsOnStartup", 1}, {"Options/SaveSettingsOnExit", 1},
      {"Options/DisplayFormatWarning", 1},     {"Options/DisplayIntroWarning", 0},
      {"Defaults/Function", 0},                {"Defaults/DiagFunction", 0},
      {"Defaults/Drive", 0},                   {"Defaults/FormatID", -1},
      {"Defaults/FormatDescrIndex", 0},        {"Defaults/SkipBadSectors", 1},
      {"Defaults/MarkBadSectors", 1},          {"Defaults/SlowStepRate", 0},
      {"Defaults/AutoDetectFormat", 1},        {"Defaults/VerifyWhileFormat", 0},
  };
  Keys nowarn = defaults;
  nowarn["Options/DisplayFormatWarning"] = 0;
  Keys noRestore = defaults;
  noRestore["Options/RestoreSettingsOnStartup"] = 0;
  // Expected when saving is off: each key must be absent, apart from the seeded switch itself.
  Keys unsaved;
  for (const auto& [key, value] : defaults) unsaved[key] = std::nullopt;
  unsaved["Options/SaveSettingsOnExit"] = 0;
  // One start of the program: what the store holds before, the arguments after the program name,
  // whether the introduction shows, and the keys afterwards. In stored, nullopt means that the key
  // must not exist.
  struct Case {
    const char* what;
    std::map<std::string, std::int32_t> seed;
    std::vector<std::string> args;
    bool introShown;
    Keys stored;
  };
  // With both switches given, -W before -w, the format warning stays at 1. In the last case the
  // seeded drive 1 and format 7 are not restored, so the defaults 0 and -1 are saved over them.
  const Case cases[] = {
      {"first start", {}, {}, true, defaults},
      {"second start", {{"Options/DisplayIntroWarning", 0}}, {}, false, defaults},
      {"nowarn lasts", {}, {"-w"}, true, nowarn},
      {"both switches", {}, {"-W", "-w"}, true, defaults},
      {"nothing saved",
       {{"Options/SaveSettingsOnExit", 0}},
       {"--nowarn"},
       true,
       unsaved},
      {"defaults not restored but saved",
       {{"Options/RestoreSettingsOnStartup", 0}, {"Defaults/Drive", 1}, {"Defaults/FormatID", 7}},
       {},
       true,
       noRestore},
  };
  for (const Case& c : cases) {
    // Each case must start without the file of the one before. Removing a file that isn't there is
    // no error.
    std::filesystem::remove(StoreFile());
    // An empty seed leaves the file uncreated, so that the first start really finds none.
    if (!c.seed.empty()) {
      auto store = app::OpenDefaultStore(kStoreAppName);
      store->SetPath(kSettingsPath);
      for (const auto& [key, value] : c.seed) store->WriteNumber(key, value);
      store->Flush();
    }
    GuiDriver driver;  // no steps: the welcome page is cancelled
    std::vector<wxWindow*> firstPages;
    {
      WizardProgram program(app::OpenDefaultStore(kStoreAppName));
      program.beforeRun = [&](FloppyWizard& w) {
        driver.Attach(w);
        firstPages.push_back(w.GetCurrentPage());
      };
      std::vector<std::string> args = {"sectorix-wizard"};
      // The program name stays first in the list, and the switches of the case follow it.
      args.insert(args.end(), c.args.begin(), c.args.end());
      program.Run(args);
    }
    // Cancelling the welcome page must end the program with no second run.
    EXPECT_EQ(firstPages.size(), 1u) << c.what;
    std::vector<std::string> captions;
    for (const auto& box : driver.Boxes()) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.introShown ? std::vector<std::string>{"Welcome to Sectorix"}
                                     : std::vector<std::string>{})
        << c.what;
    for (const auto& [key, value] : c.stored) EXPECT_EQ(Stored(key), value) << c.what << ": " << key;
    // One ordinary key tells whether this case saved at all, and that decides if the two texts
    // must be present. If so, the file name is the default one in the temporary home.
    const bool saved = c.stored.at("Defaults/Function").has_value();
    EXPECT_EQ(StoredText("Defaults/Filename"),
              saved ? std::optional<std::string>(home_.File("Drive.img")) : std::nullopt)
        << c.what;
    EXPECT_EQ(StoredText("Defaults/FileFormat"), saved ? std::optional<std::string>("") : std::nullopt)
        << c.what;
  }
}

// Walks from the welcome page to the diagnostics page and all the way back, then cancels. The
// stored function 3 is what makes the drive page lead to the diagnostics page.
TEST_F(WizardProgramTest, SecondStartSkipsTheWarningAndBackLeadsToWelcome) {
  {
    auto store = app::OpenDefaultStore(kStoreAppName);
    store->SetPath(kSettingsPath);
    store->WriteNumber("Options/DisplayIntroWarning", 0);
    store->WriteNumber("Defaults/Function", 3);
    store->Flush();
  }
  bool backEnabled = false;
  std::string forwardLabel;
  driver_.AddRun({
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Welcome()) return false;
        GuiDriver::Next(w);
        return true;
      },
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Function()) return false;
        EXPECT_EQ(w.Function()->Choice()->GetSelection(), 3);
        GuiDriver::Next(w);
        return true;
      },
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Drive()) return false;
        EXPECT_EQ(w.Drive()->Bottom()->GetLabel(), "Click 'Next' to choose a diagnostic function.");
        GuiDriver::Next(w);
        return true;
      },
      [&](FloppyWizard& w) {
        if (w.GetCurrentPage() != w.Diagnostics()) return false;
        // Read here because the same button has another text on other pages.
        forwardLabel = w.FindWindow(wxID_FORWARD)->GetLabel().utf8_string();
        GuiDriver::Choose(w.Diagnostics()->Choice(), 5);  // not available
        GuiDriver::Next(w);  // runs it and stays
        EXPECT_EQ(w.GetCurrentPage(), w.Diagnostics());
        // Three presses go back through the drive and function pages to the welcome page.
        GuiDriver::Back(w);
        GuiDriver::Back(w);
        GuiDriver::Back(w);
        backEnabled = w.FindWindow(wxID_BACKWARD)->IsEnabled();
        return true;
      },
      GuiDriver::OnPage(&FloppyWizard::Welcome, &GuiDriver::Cancel),
  });
  // Started at the function page only from the second run on; the first
  // run of a program always starts at the welcome page.
  RunProgram({"sectorix-wizard", "-w"});
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  // Only the box from the unavailable diagnostic function: the introduction would have been a
  // second one, and its stored 0 holds it back.
  ASSERT_EQ(driver_.Boxes().size(), 1u);
  EXPECT_EQ(driver_.Boxes()[0].caption, "Invalid Function");
  EXPECT_NE(forwardLabel.find("Finish"), std::string::npos);
  EXPECT_FALSE(backEnabled);  // the welcome page has no previous page
  EXPECT_EQ(Stored("Options/DisplayFormatWarning"), 0);
  // The chosen diagnostic function is saved even though it couldn't run and the wizard was
  // cancelled.
  EXPECT_EQ(Stored("Defaults/DiagFunction"), 5);
  EXPECT_EQ(Stored("Defaults/Function"), 3);
}

// Steps up to a page, pressing Next on the way.
GuiDriver::Step NextUntil(wxWindow* (*page)(FloppyWizard&), std::function<void(FloppyWizard&)> then) {
  // Captures by copy, since the step outlives this call. On any other page it presses Next and
  // returns false, so it is tried again on the page that follows. On the wanted page it calls then
  // once; leaving that page is up to then.
  return [=](FloppyWizard& w) {
    if (w.GetCurrentPage() == page(w)) {
      then(w);
      return true;
    }
    GuiDriver::Next(w);
    return false;
  };
}
// These give NextUntil the plain function it takes, with each page returned as a wxWindow to
// compare with the current one.
wxWindow* FunctionOf(FloppyWizard& w) { return w.Function(); }
wxWindow* DriveOf(FloppyWizard& w) { return w.Drive(); }
wxWindow* FormatOf(FloppyWizard& w) { return w.Format(); }
wxWindow* FileOf(FloppyWizard& w) { return w.File(); }
// Cancels at whatever page the run shows, without checking which one it is.
GuiDriver::Step CancelRun() {
  return [](FloppyWizard& w) {
    GuiDriver::Cancel(w);
    return true;
  };
}

// From the second run on a run starts at the function page, whose Back
// leads to the welcome page. There Back is off, and pressed all the same it
// must not end the run as Finish and repeat the last operation on the disk
// now in the drive.
TEST_F(WizardProgramTest, BackOnTheWelcomePageOfALaterRunRepeatsNothing) {
  const std::string image = home_.File("last.img");
  // Contents unlike both the first disk (7) and the prepared image file (99), so a repeated
  // operation would show either in the file or on the disk.
  const std::vector<std::uint8_t> other =
      emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kTiDsSd40), 55);
  using formats::Operation;
  struct Case {
    const char* what;
    Operation operation;
  };
  for (const Case& c : {Case{"read", Operation::Read}, Case{"write", Operation::Write},
                        Case{"format", Operation::Format}}) {
    SCOPED_TRACE(c.what);
    // Each operation starts like a first run, with no function or file name left from the one
    // before.
    std::filesystem::remove(StoreFile());
    support::WriteFileBytes(
        image, emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kTiDsSd40), 99));
    // The previous case left the other disk in the drive, so the first one is put back.
    drives_.InsertRaw('A', disk_, formats::kTiDsSd40);
    drives_.Apply();
    results_.clear();

    GuiDriver driver;
    // The first run carries the operation out; its last step depends on the operation.
    std::vector<GuiDriver::Step> first = {NextUntil(FunctionOf, [&](FloppyWizard& w) {
      // The function page lists the operations in their order.
      GuiDriver::Choose(w.Function()->Choice(), static_cast<int>(c.operation));
      GuiDriver::Next(w);
    })};
    // Formatting needs no image file, so that run finishes on the format page. Read and write go
    // on to the file page.
    if (c.operation == Operation::Format) {
      first.push_back(NextUntil(FormatOf, [](FloppyWizard& w) {
        wxListBox* list = w.Format()->List();
        list->SetSelection(list->FindString("40/2/9x256 (TI-99/4A DS/SD 40T SngStep) 180kB"));
        GuiDriver::Next(w);  // Finish, after "Format A:"
      }));
    } else {
      first.push_back(NextUntil(FileOf, [&](FloppyWizard& w) {
        w.File()->File()->ChangeValue(wxString::FromUTF8(image));
        GuiDriver::Next(w);  // Finish
      }));
    }
    driver.AddRun(first);

    // Each starts with the opposite of what is expected below, or with a value that can't match,
    // so a step that did not run fails the test.
    bool backOnFunction = false, backOnWelcome = true, stayed = false;
    int shownFunction = -1;
    std::vector<std::uint8_t> imageBefore;
    driver.AddRun({
        [&](FloppyWizard& w) {
          if (w.GetCurrentPage() != w.Function()) return false;
          backOnFunction = w.FindWindow(wxID_BACKWARD)->IsEnabled();
          shownFunction = w.Function()->Choice()->GetSelection();
          // The file as the first run left it, the reference for the check that the second run
          // does not touch it.
          imageBefore = support::ReadFileBytes(image);
          drives_.InsertRaw('A', other, formats::kTiDsSd40);  // another disk in A:
          drives_.Apply();
          GuiDriver::Back(w);
          return true;
        },
        [&](FloppyWizard& w) {
          if (w.GetCurrentPage() != w.Welcome()) return false;
          backOnWelcome = w.FindWindow(wxID_BACKWARD)->IsEnabled();
          // Pressed although the button is disabled; the run must neither end nor move to another
          // page.
          GuiDriver::Back(w);
          stayed = w.GetCurrentPage() == w.Welcome();
          return true;
        },
        GuiDriver::OnPage(&FloppyWizard::Welcome, &GuiDriver::Cancel),
    });
    RunProgramWith(driver);

    EXPECT_EQ(driver.StepsLeft(), 0u);
    // Exactly one transfer across both runs: the second run must have started none.
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0].outcome, formats::TransferOutcome::Succeeded);
    EXPECT_TRUE(backOnFunction);
    // The function page of the later run still shows the operation that was carried out last.
    EXPECT_EQ(shownFunction, static_cast<int>(c.operation));
    EXPECT_FALSE(backOnWelcome);
    EXPECT_TRUE(stayed);
    if (c.operation == Operation::Read) {
      EXPECT_EQ(imageBefore, disk_);  // the first layout keeps the disk's order
    }
    // A repeated read would have put the second disk's bytes into the file.
    EXPECT_EQ(support::ReadFileBytes(image), imageBefore);
    // A repeated write or format would have replaced the contents of the disk now in the drive.
    EXPECT_EQ(drives_.MediumBytes('A', formats::kTiDsSd40), other);
  }
}

TEST_F(WizardProgramTest, WritesAV9T9ImageBackOntoTheDisk) {
  // The image: the disk's own bytes in V9T9 order, with a different pattern.
  const std::vector<std::uint8_t> wanted =
      emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kTiDsSd40), 99);
  const std::size_t track = 9 * 256;
  std::vector<std::uint8_t> v9t9;
  // Builds the file in the order the read test checks: even disk tracks 0 to 78 for head 0, then
  // odd ones from 79 down to 1 for head 1. For n = 40 this gives 2 * 39 + 1 = 79.
  for (std::size_t n = 0; n < 80; ++n) {
    const std::size_t diskTrack = n < 40 ? 2 * n : 2 * (79 - n) + 1;
    v9t9.insert(v9t9.end(), wanted.begin() + diskTrack * track,
                wanted.begin() + (diskTrack + 1) * track);
  }
  const std::string image = home_.File("back.dsk");
  {
    std::ofstream out(image, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v9t9.data()), static_cast<std::streamsize>(v9t9.size()));
  }
  driver_.AddRun({
      NextUntil(FunctionOf, [](FloppyWizard& w) {
        // Entry 1 is Write.
        GuiDriver::Choose(w.Function()->Choice(), 1);
        GuiDriver::Next(w);
      }),
      NextUntil(FileOf, [&](FloppyWizard& w) {
        w.File()->File()->ChangeValue(wxString::FromUTF8(image));
        wxChoice* layouts = w.File()->Layouts();
        // SetSelection changes the control without sending a choice event, which a user's own pick
        // would do.
        w.File()->Layouts()->SetSelection(layouts->FindString("TI-99/4A V9T9 dsk format (*.dsk)"));
        GuiDriver::Next(w);
      }),
  });
  driver_.AddRun({CancelRun()});
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].outcome, formats::TransferOutcome::Succeeded);
  // Stops here if there are no boxes, because calling back() on an empty list is undefined.
  ASSERT_FALSE(driver_.Boxes().empty());
  EXPECT_EQ(driver_.Boxes().back().text, "Writing completed successfully.");
  // The medium is compared in the disk's own track order, so the match shows that the V9T9 order
  // was undone while writing.
  EXPECT_EQ(drives_.MediumBytes('A', formats::kTiDsSd40), wanted);
}

TEST_F(WizardProgramTest, FormatsTheDiskAfterTheConfirmation) {
  // Takes the place of the patterned disk from the constructor, so that what is read at the end
  // comes from the formatting.
  drives_.InsertBlank('A');
  drives_.Apply();
  std::string forwardLabel;
  driver_.AddRun({
      NextUntil(FunctionOf, [](FloppyWizard& w) {
        GuiDriver::Choose(w.Function()->Choice(), 2);
        GuiDriver::Next(w);
      }),
      NextUntil(FormatOf, [&](FloppyWizard& w) {
        wxListBox* list = w.Format()->List();
        // For formatting, a row also gives the geometry: 40 cylinders, 2 heads and 9 sectors of
        // 256 bytes make 184320 bytes, or 180 kB.
        const int row = list->FindString("40/2/9x256 (TI-99/4A DS/SD 40T SngStep) 180kB");
        // ASSERT works here because this lambda returns nothing. On failure it returns before Next
        // is pressed, but NextUntil still counts the step as done.
        ASSERT_NE(row, wxNOT_FOUND);
        list->SetSelection(row);
        forwardLabel = w.FindWindow(wxID_FORWARD)->GetLabel().utf8_string();
        EXPECT_FALSE(w.Format()->Hint()->IsShown());
        GuiDriver::Next(w);  // Finish, after "Format A:"
      }),
  });
  driver_.AddRun({CancelRun()});
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  EXPECT_NE(forwardLabel.find("Finish"), std::string::npos);
  std::vector<std::string> captions;
  for (const auto& box : driver_.Boxes()) captions.push_back(box.caption);
  // The confirmation stands between the introduction and the final message, so it was asked before
  // the end was reported.
  EXPECT_EQ(captions, (std::vector<std::string>{"Welcome to Sectorix", "Format A:", "Sectorix Wizard"}));
  EXPECT_EQ(driver_.Boxes().back().text, "Formatting completed successfully.");
  ASSERT_EQ(results_.size(), 1u);
  // 40 cylinders with 2 heads each.
  EXPECT_EQ(results_[0].tracksDone, 80u);
  // The disk now reads as the chosen format, every sector filled.
  EXPECT_EQ(drives_.MediumBytes('A', formats::kTiDsSd40).size(), 80u * 9 * 256);
}

// Runs without a driver: first the installation test on the welcome page, then Next, Back and Next
// again, so that the page is left twice.
TEST_F(WizardProgramTest, WelcomePageChecksTheDriverOnAOnEveryLeaving) {
  drives_.SetDriverInstalled(false);
  drives_.Apply();
  {
    auto store = app::OpenDefaultStore(kStoreAppName);
    store->SetPath(kSettingsPath);
    store->WriteNumber("Options/DisplayIntroWarning", 0);
    // The stored drive is the second one, so the check on A: can't simply come from the drive
    // selected.
    store->WriteNumber("Defaults/Drive", 1);
    store->Flush();
  }
  int listsWhileOnWelcome = 0;
  // Counts each dialog shown; the second step waits on this number.
  driver_.onDialog = [&](wxDialog&) { ++listsWhileOnWelcome; };
  bool stayed = false;
  driver_.AddRun({
      [](FloppyWizard& w) {
        // The button opens dialogs of its own, so the press is put off and this step can return
        // first.
        GuiDriver::PressLater(w, 103);  // "&Test installation..."
        return true;
      },
      [&](FloppyWizard& w) {
        // Waits until all three dialogs have come up before looking at the page and moving on.
        if (listsWhileOnWelcome < 3) return false;
        stayed = w.GetCurrentPage() == w.Welcome();
        GuiDriver::Next(w);
        return true;
      },
      GuiDriver::OnPage(&FloppyWizard::Function, &GuiDriver::Back),
      GuiDriver::OnPage(&FloppyWizard::Welcome, &GuiDriver::Next),
      GuiDriver::OnPage(&FloppyWizard::Function, &GuiDriver::Cancel),
  });
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(listsWhileOnWelcome, 3);  // A:, B:, the summary
  std::vector<std::string> captions;
  for (const auto& box : driver_.Boxes()) captions.push_back(box.caption);
  // One from the installation test, one for each leaving of the welcome page.
  EXPECT_EQ(captions, (std::vector<std::string>{"No Sectorix Driver", "No Sectorix Driver",
                                                "No Sectorix Driver"}));
}

TEST_F(WizardProgramTest, PageAreaIsTheLargestPageAndKeepsItsSize) {
  std::vector<wxSize> sizes;
  // A lower bound to start from; IncTo then raises width and height separately, so the two may
  // come from different pages.
  wxSize largest(50, 100);
  auto record = [&](FloppyWizard& w) { sizes.push_back(w.GetCurrentPage()->GetSize()); };
  driver_.AddRun({
      [&](FloppyWizard& w) {
        // All six pages are measured, including the diagnostics page, which this run does not
        // visit. The list type is spelled out because the pages have different classes.
        for (wxWindow* page : std::initializer_list<wxWindow*>{w.Welcome(), w.Function(), w.Drive(),
                                                               w.Diagnostics(), w.Format(), w.File()}) {
          largest.IncTo(page->GetSizer()->GetMinSize());
        }
        record(w);
        GuiDriver::Next(w);
        return true;
      },
      NextUntil(FunctionOf, [&](FloppyWizard& w) { record(w); GuiDriver::Next(w); }),
      NextUntil(DriveOf, [&](FloppyWizard& w) { record(w); GuiDriver::Next(w); }),
      NextUntil(FormatOf, [&](FloppyWizard& w) { record(w); GuiDriver::Next(w); }),
      NextUntil(FileOf, [&](FloppyWizard& w) { record(w); GuiDriver::Cancel(w); }),
  });
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  // One size for each page visited: welcome, function, drive, format and file.
  ASSERT_EQ(sizes.size(), 5u);
  for (const wxSize& size : sizes) {
    // All pages must match the first, so the area doesn't change on moving from page to page.
    EXPECT_EQ(size, sizes[0]);
    EXPECT_GE(size.x, largest.x);
    EXPECT_GE(size.y, largest.y);
  }
}

// The window can be made larger, the lists growing with it, but never
// smaller than the page area the largest page asks for.
TEST_F(WizardProgramTest, TheWizardGrowsWithItsListsButNotBelowItsFirstSize) {
  wxSize window, list, grownList, shrunk;
  bool resizable = false;
  int ticks = 0;
  const wxSize more(160, 240);
  driver_.AddRun({
      NextUntil(FormatOf,
                [&](FloppyWizard& w) {
                  resizable = w.HasFlag(wxRESIZE_BORDER);  // what the window manager goes by
                  window = w.GetSize();
                  list = w.Format()->List()->GetSize();
                  w.SetSize(window + more);
                }),
      [&](FloppyWizard& w) {
        // The new layout may arrive later than SetSize, so the step waits for the list to change.
        // The counter runs only while it has not; the 50th try goes on regardless, and the size
        // check at the end then fails.
        if (w.Format()->List()->GetSize() == list && ++ticks < 50) return false;
        grownList = w.Format()->List()->GetSize();
        // Asks for 100 less than the first size in each direction, which the wizard must not
        // grant.
        w.SetSize(window - wxSize(100, 100));
        ticks = 0;
        return true;
      },
      [&](FloppyWizard& w) {
        // Waits a fixed number of tries, reading the size on the fifth, to let the resize settle
        // first.
        if (++ticks < 5) return false;
        shrunk = w.GetSize();
        GuiDriver::Cancel(w);
        return true;
      },
  });
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  EXPECT_TRUE(resizable);
  // The list takes up the whole increase, 160 wide and 240 high, with nothing left over for the
  // parts around it.
  EXPECT_EQ(grownList, list + more);
  EXPECT_EQ(shrunk, window);
}

TEST_F(WizardProgramTest, AboutBoxStartsItsChimeAndShowsTheProgram) {
  // Stands in for ui_ during this test, so the chime is recorded as a call that can be examined.
  // It is declared before the scope object, which is therefore destroyed first.
  ui::ScriptedUi scripted;
  ui::ScopedUi use(scripted);
  std::string title;
  bool hasOk = false;
  // The title and button are copied out while the dialog exists, for the checks after the run.
  driver_.onDialog = [&](wxDialog& d) {
    title = d.GetTitle().utf8_string();
    auto* ok = dynamic_cast<wxButton*>(d.FindWindow(wxID_OK));
    hasOk = ok && ok->GetLabel() == "&OK";
  };
  driver_.AddRun({
      [](FloppyWizard& w) {
        GuiDriver::PressLater(w, 101);  // "&About/Donate..."
        return true;
      },
      [&](FloppyWizard& w) {
        // An empty title means that the dialog has not been seen yet, so the wizard is not
        // cancelled too early.
        if (title.empty()) return false;
        GuiDriver::Cancel(w);
        return true;
      },
  });
  RunProgram();
  EXPECT_EQ(driver_.StepsLeft(), 0u);
  EXPECT_EQ(title, "About Sectorix Wizard");
  EXPECT_TRUE(hasOk);
  const auto sounds = scripted.CallsOf(ui::CallKind::Sound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].text, "ding.wav");
  EXPECT_EQ(sounds[0].sound, ui::SoundKind::File);
}

TEST_F(WizardProgramTest, HelpShowsTheUsageAndEndsWithoutWarningOrWizard) {
  // Each argument is a separate run of the program and yields one box; the last is a switch the
  // program doesn't know.
  for (const char* help : {"-?", "-h", "--help", "--bogus"}) {
    RunProgram({"sectorix-wizard", help});
  }
  // No run got as far as showing a wizard, as beforeRun would have added its page.
  EXPECT_TRUE(pagesSeen_.empty());
  ASSERT_EQ(driver_.Boxes().size(), 4u);
  for (const auto& box : driver_.Boxes()) {
    EXPECT_EQ(box.caption, "Sectorix Wizard");
    // rfind with position 0 looks only at the start, so this means that the text begins with the
    // logo.
    EXPECT_EQ(box.text.rfind(CommandLineLogo(), 0), 0u) << box.text;
    EXPECT_TRUE(box.fixedWidth);  // the option columns line up
  }
  // The fourth box belongs to --bogus and must name the switch that was not understood.
  EXPECT_NE(driver_.Boxes()[3].text.find("bogus"), std::string::npos);
  // The settings are still saved at the end; the warning is still to come.
  EXPECT_EQ(Stored("Options/DisplayIntroWarning"), 1);
  // The key exists although nothing was seeded, so the save at the end took place.
  EXPECT_EQ(Stored("Defaults/FormatID"), -1);
}

}  // namespace
}  // namespace sx::wizard
