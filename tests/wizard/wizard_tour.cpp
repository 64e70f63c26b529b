// A tour of the wizard for docs/screenshots: the real program on emulated
// drives, driven like the GUI tests, saving a picture of every page and
// dialog on the way. Run by scripts/screenshots.sh under Xvfb:
//   wizard_tour OUTPUT_FOLDER [HOME]
// HOME, an empty folder, is the home folder the pictures show (in the file
// name offered); by default a fresh one in the temporary folder.
#include "app/wx/config_store.h"
#include "app/wx/program_icon.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/wizard/gui_driver.h"
#include "tests/support/files.h"
#include "tests/support/screenshot.h"
#include "ui/wx/wx_ui.h"
#include "wizard/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/utils.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using sx::testing::GuiDriver;
using sx::wizard::FloppyWizard;

class TourApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

std::string g_folder;
int g_shots = 0;
int g_failures = 0;

std::string Slug(const std::string& text) {
  std::string s;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
    else if (c >= 'A' && c <= 'Z') s += static_cast<char>(c - 'A' + 'a');
    else if (!s.empty() && s.back() != '-') s += '-';
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  return s;
}

// The window's picture, numbered in the order taken.
void Shoot(wxWindow& window, const std::string& name) {
  const int shot = ++g_shots;
  const std::string prefix = (shot < 10 ? "0" : "") + std::to_string(shot) + "-";
  const std::string path = g_folder + "/" + prefix + name + ".png";
  if (!sx::support::ShootWindow(window, path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
    return;
  }
  std::printf("%s\n", path.c_str());
}

// A key press that changes nothing, with the pointer over the window, which
// then has the keyboard (there is no window manager).
void ShowFocus(wxWindow& window) {
  wxUIActionSimulator keys;
  keys.MouseMove(window.GetScreenPosition() + wxPoint(24, 24));
  keys.KeyDown(WXK_SHIFT);
  keys.KeyUp(WXK_SHIFT);
}

// Waits a few ticks on `page` so that it is painted, then shoots it (unless
// `name` is empty) and runs `then`.
GuiDriver::Step At(wxWindow* (*page)(FloppyWizard&), std::string name,
                   std::function<void(FloppyWizard&)> then) {
  auto ticks = std::make_shared<int>(0);
  return [=](FloppyWizard& w) {
    if (w.GetCurrentPage() != page(w)) return false;
    if (++*ticks < 4) return false;
    if (!name.empty()) Shoot(w, name);
    then(w);
    return true;
  };
}

wxWindow* Welcome(FloppyWizard& w) { return w.Welcome(); }
wxWindow* Function(FloppyWizard& w) { return w.Function(); }
wxWindow* Drive(FloppyWizard& w) { return w.Drive(); }
wxWindow* Format(FloppyWizard& w) { return w.Format(); }
wxWindow* File(FloppyWizard& w) { return w.File(); }
wxWindow* Diagnostics(FloppyWizard& w) { return w.Diagnostics(); }

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TourApp);

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: wizard_tour OUTPUT_FOLDER [HOME]\n");
    return 2;
  }
  g_folder = std::filesystem::absolute(argv[1]).string();
  std::optional<sx::support::TempDir> scratch;
  if (argc == 2) scratch.emplace();
  const std::filesystem::path home = argc == 3 ? std::filesystem::path(argv[2]) : scratch->Path();
  // The image is made there and named relative to it.
  sx::support::UseTourHome(home);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  {
    sx::emulator::TestDrives drives;
    drives.SetDriveKind('A', sx::emulator::DriveKind::k525DD40);
    const std::uint32_t ti = sx::formats::kTiDsSd40;
    drives.InsertRaw('A', sx::emulator::TestDrives::PatternImage(sx::emulator::TestDrives::Format(ti)), ti);
    drives.InsertFormatted('B', sx::formats::kDos144Ext);
    drives.Apply();

    sx::ui::WxUi ui;
    ui.SetProgramIcons(sx::app::ProgramIcons());
    sx::ui::SetCurrent(&ui);
    GuiDriver driver;
    driver.onDialog = [](wxDialog& d) { Shoot(d, "dialog-" + Slug(d.GetTitle().utf8_string())); };
    const std::string image = "tour.img";

    driver.AddRun({
        // GTK draws the focus only once a key was pressed: a Shift shows
        // where Enter goes.
        At(Welcome, "", [](FloppyWizard& w) { ShowFocus(w); }),
        At(Welcome, "welcome", [](FloppyWizard& w) { GuiDriver::PressLater(w, 101); }),  // About box
        At(Welcome, "", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Function, "", [](FloppyWizard& w) { GuiDriver::Choose(w.Function()->Choice(), 0); }),
        At(Function, "function-read", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Drive, "drive-read", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Format, "format-detected", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(File, "file", [&](FloppyWizard& w) {
          w.File()->File()->ChangeValue(wxString::FromUTF8(image));
          wxChoice* layouts = w.File()->Layouts();
          GuiDriver::Choose(layouts, layouts->FindString("TI-99/4A V9T9 dsk format (*.dsk)"));
        }),
        At(File, "file-v9t9", [](FloppyWizard& w) { GuiDriver::Next(w); }),
    });
    driver.AddRun({
        At(Function, "", [](FloppyWizard& w) { GuiDriver::Choose(w.Function()->Choice(), 2); }),
        At(Function, "function-format", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Drive, "drive-format", [](FloppyWizard& w) {
          w.Drive()->Drives()->SetSelection(1);
          GuiDriver::Next(w);
        }),
        // The window made larger: the list shows more rows.
        At(Format, "format-list",
           [](FloppyWizard& w) { w.SetSize(w.GetSize() + wxSize(160, 320)); }),
        At(Format, "format-list-larger", [](FloppyWizard& w) { GuiDriver::Back(w); }),
        At(Drive, "", [](FloppyWizard& w) { GuiDriver::Back(w); }),
        At(Function, "", [](FloppyWizard& w) { GuiDriver::Choose(w.Function()->Choice(), 3); }),
        At(Function, "function-diagnostics", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Drive, "drive-diagnostics", [](FloppyWizard& w) { GuiDriver::Next(w); }),
        At(Diagnostics, "diagnostics", [](FloppyWizard& w) { GuiDriver::PressLater(w, wxID_FORWARD); }),  // drive summary
        At(Diagnostics, "", [](FloppyWizard& w) { GuiDriver::Cancel(w); }),
    });

    sx::wizard::WizardProgram program(sx::app::OpenDefaultStore(sx::wizard::kStoreAppName));
    program.beforeRun = [&](FloppyWizard& w) { driver.Attach(w); };
    program.Run({"sectorix-wizard"});
    // The command-line usage, in its own start of the program.
    sx::wizard::WizardProgram help(sx::app::OpenDefaultStore(sx::wizard::kStoreAppName));
    help.Run({"sectorix-wizard", "--help"});
    if (driver.StepsLeft() != 0) {
      std::fprintf(stderr, "the tour stopped early (%zu steps left)\n", driver.StepsLeft());
      ++g_failures;
    }
    sx::ui::SetCurrent(nullptr);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return g_failures == 0 ? 0 : 1;
}
