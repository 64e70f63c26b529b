// A tour of kestre for docs/screenshots: the main window on emulated drives
// (a TI-99/4A disk with subdirectories in A:) with its splash screen, the
// catalog, an open directory, the about and options windows, and the
// formatter window. Run by
// scripts/screenshots.sh under Xvfb:
//   kestre_tour OUTPUT_FOLDER
#include "app/wx/program_icon.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "kestre/form1.h"
#include "kestre/main_transfers.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "tests/support/screenshot.h"
#include "ui/wx/wx_ui.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

namespace {

class TourApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Lets the window paint itself before it is pictured.
void Settle() {
  for (int i = 0; i < 25; ++i) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TourApp);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestre_tour OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = std::filesystem::absolute(argv[1]).string();
  sx::support::TempDir home;
  sx::support::UseTourHome(home.Path());
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  int failures = 0;
  {
    sx::emulator::TestDrives drives;
    drives.SetDriveKind('A', sx::emulator::DriveKind::k525DD40);
    drives.InsertRawFile('A', sx::kestre::test::Fixture("subdirs.raw"), sx::formats::kTiDsSd40);
    sx::ui::WxUi ui;
    ui.SetProgramIcons(sx::app::ProgramIcons());
    sx::ui::SetCurrent(&ui);

    auto* form = new sx::kestre::Form1(home.Path() / "Kestre Win.ini");
    form->SetIcons(sx::app::ProgramIcons());
    form->Show();
    int shots = 0;
    const auto shoot = [&](wxWindow& window, const std::string& name) {
      Settle();
      const std::string path = folder + "/kestre-" + std::to_string(++shots) + "-" + name + ".png";
      if (!sx::support::ShootWindow(window, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++failures;
        return;
      }
      std::printf("%s\n", path.c_str());
    };
    sx::kestre::MainLogic& logic = form->Logic();
    logic.Start("");
    shoot(*form, "main");
    logic.Toolbar(sx::kestre::MainCommand::Catalog);
    shoot(*form, "catalog");
    logic.ActivateFileRow(1);
    shoot(*form, "directory");
    // The fixture as an image, a text file shown in the hex box.
    // Named from the tour's folder, so that no folder of this machine shows.
    std::filesystem::current_path(home.Path());
    std::filesystem::copy_file(sx::kestre::test::Fixture("subdirs.dsk"), "subdirs.dsk");
    logic.GetImageCatalog("subdirs.dsk");
    logic.ActivateFileRow(5);  // NOTES, Dis/Var 80
    shoot(*form, "image");
    logic.Menu(sx::kestre::MainCommand::About);
    shoot(*form->AboutDialog(), "about");
    form->AboutDialog()->Hide();
    logic.Menu(sx::kestre::MainCommand::Options);
    shoot(*form->OptionsDialog(), "options");
    form->OptionsDialog()->Hide();
    // The formatter keeps its choices in the current folder.
    std::filesystem::current_path(home.Path());
    logic.SetActions(sx::kestre::TransferActions(logic));
    logic.Toolbar(sx::kestre::MainCommand::Format);
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* formatter = dynamic_cast<sx::kestre::frmFormatter*>(w)) shoot(*formatter, "formatter");
    form->Destroy();
    Settle();
    sx::ui::SetCurrent(nullptr);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return failures == 0 ? 0 : 1;
}
